/* libpax data trace and acquisition: the controller records data on its own and hands the
 * record over afterwards. Three recorders: the object trace (configured objects, a trigger,
 * a cycle; started, stopped, polled and fetched as bytes), the axis trace (a list of axes,
 * read back as records of four values) and the acquisition buffer (raw bytes). Types,
 * triggers, conditions, sources and record words are the controller's and pass through.
 *
 * Result codes (16-bit): 0 success; 2 a bad argument (a missing buffer or array the call must
 * write, more than 18 axes for the axis trace); 9 connect_no above 254 (the object trace and
 * acquisition calls refuse it before sending; the axis trace calls get it from the command
 * layer) or not open; 100 more data than the caller's size (a size of 0 takes no data at all),
 * nothing copied; 503 a reply shorter than the words or records the call reads, outputs
 * untouched; 2 also for a counted reply whose count exceeds the room the call gives; a
 * transport code (1, 3, 10, 501..505, 510, 520 + x); the controller's result (17, ...).
 * A non-zero result whose low 16 bits are 0 is returned as 65535.
 * Outputs are written on success only, and only where a pointer is given.
 *
 * Traces: the object trace and acquisition calls write one trace line when the trace mode
 * asks for it; the axis trace calls write none.
 *
 * Threading: any thread may call; exchanges on one connection run one after the other. */
#ifndef PAX_TRACE_DAQ_H
#define PAX_TRACE_DAQ_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* ---- object trace ---- */
/* The five 16-bit values travel sign-extended to 32 bits, condition as two words (low first). */
PAX_API uint16_t pax_trace_set_config(uint16_t ConnectNo, int16_t trace_cycle, int16_t lost_handle,
                                      int16_t trace_type, int16_t trigger_object_index, int16_t trigger_type,
                                      int32_t mask, uint64_t condition);
/* The condition is not read back. */
PAX_API uint16_t pax_trace_get_config(uint16_t ConnectNo, int16_t* trace_cycle, int16_t* lost_handle,
                                      int16_t* trace_type, int16_t* trigger_object_index, int16_t* trigger_type,
                                      int32_t* mask);
PAX_API uint16_t pax_trace_reset_config_object(uint16_t ConnectNo);
PAX_API uint16_t pax_trace_add_config_object(uint16_t ConnectNo, int16_t data_type, uint32_t data_index,
                                             uint32_t data_sub_index, int16_t slave_id, int16_t data_bytes);
PAX_API uint16_t pax_trace_get_config_object(uint16_t ConnectNo, int16_t object_index, int16_t* data_type,
                                             int32_t* data_index, int32_t* data_sub_index, int16_t* slave_id,
                                             int16_t* data_bytes);
PAX_API uint16_t pax_trace_data_start(uint16_t ConnectNo);
PAX_API uint16_t pax_trace_data_stop(uint16_t ConnectNo);
PAX_API uint16_t pax_trace_get_flag(uint16_t ConnectNo, int16_t* start_flag, int16_t* triggered_flag,
                                    int16_t* lost_flag);
PAX_API uint16_t pax_trace_get_state(uint16_t ConnectNo, int32_t* valid_num, int32_t* free_num,
                                     int32_t* object_total_bytes, int32_t* object_total_num);
/* The recorded bytes into buffer (bufsize bytes; must be given when bufsize is not 0);
 * *byte_size = the bytes copied. */
PAX_API uint16_t pax_trace_get_data(uint16_t ConnectNo, uint16_t bufsize, uint8_t* buffer, int32_t* byte_size);
PAX_API uint16_t pax_trace_reset_lost_flag(uint16_t ConnectNo);
PAX_API uint16_t pax_trace_data_reset(uint16_t ConnectNo);

/* ---- axis trace ---- */
PAX_API uint16_t pax_trace_set_source(uint16_t ConnectNo, uint8_t source);
/* count axes of axis_list, at most 18 (more: 2; axis_list must be given when count is not 0). */
PAX_API uint16_t pax_trace_start(uint16_t ConnectNo, uint16_t count, const int16_t* axis_list);
PAX_API uint16_t pax_trace_stop(uint16_t ConnectNo);
/* Up to count records: each array (count doubles, all four must be given when count is not
 * 0) receives one value per record, min(count, records held) in all; *records = the records
 * the controller holds. */
PAX_API uint16_t pax_read_trace_data(uint16_t ConnectNo, uint8_t selector, uint32_t count, double* data1,
                                     double* data2, double* data3, double* data4, uint64_t* records);

/* ---- acquisition buffer ---- */
/* The recorded bytes into buffer (buf_size bytes; must be given when buf_size is not 0);
 * *length = the bytes copied. The smaller form asks the controller for its smaller record. */
PAX_API uint16_t pax_daq_get_data(uint16_t ConnectNo, uint16_t buf_size, uint8_t* buffer, uint64_t* length);
PAX_API uint16_t pax_daq_get_data_smaller(uint16_t ConnectNo, uint16_t buf_size, uint8_t* buffer, uint64_t* length);

PAX_EXTERN_C_END

#endif
