/* libpax fieldbus: object dictionaries of the bus master and its slave nodes, drive power
 * stage and drive words, error codes, the PDO trace, bus diagnostics, PDO buffers, and bus
 * management (master parameters, timing, node lists, NMT, EtherCAT slave states and
 * registers, bus axes, remote IO, RTEX slaves, PDO extras).
 *
 * Unless a comment says otherwise a call returns: 0 success; 2 a bad argument (a missing
 * required pointer, a number too wide for the field it travels in: above 255 for a one-byte
 * field, above 127 for a remote IO port); 9 connect_no above 254 or not open; 100 a reply
 * longer than the capacity the call gives it; 503 a reply shorter than the fields the call
 * reads, or a count in the reply larger than the data behind it; a transport code (1, 3,
 * 10, 501..505, 510, 520 + x); or the controller's result (17 not supported, ...). A
 * non-zero result whose low 16 bits are 0 is returned as 65535. Outputs are written only on
 * success and only where a pointer is given; a failed call leaves them as they were.
 * Numeric object values travel as 32 bits; 64-bit outputs receive them zero-extended.
 *
 * Every rvzel_ name (and the _extern names of the remote IO calls) forwards its arguments
 * to the zels_ call of the same name unchanged and returns its result.
 *
 * Threading: any thread may call; the exchanges of one connection run one after the other.
 * The calls made of several exchanges (zels_set_alarm_clear, zels_read_pdo_trace_data,
 * zels_set_home_profile, ...) are not atomic against other callers on the connection. */
#ifndef PAX_FIELDBUS_H
#define PAX_FIELDBUS_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* ==== Object dictionary ==== */

/* Master object Index:SubIndex of PortNum (command 101 / 102); ValLength is the size in
 * bits (8, 16, 32). */
PAX_API uint16_t zels_set_manager_od(uint16_t connect_no, uint16_t PortNum, uint16_t Index, uint16_t SubIndex,
                                     uint16_t ValLength, int32_t Value);
PAX_API uint16_t zels_get_manager_od(uint16_t connect_no, uint16_t PortNum, uint16_t Index, uint16_t SubIndex,
                                     uint16_t ValLength, uint64_t* Value);
/* Slave node object (command 103 / 104): the low 32 bits of Value travel. A null Value
 * still sends the read and returns its result. */
PAX_API uint16_t zels_set_node_od(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                  uint16_t SubIndex, uint16_t ValLength, uint64_t Value);
PAX_API uint16_t zels_get_node_od(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                  uint16_t SubIndex, uint16_t ValLength, uint64_t* Value);
/* The same objects holding an IEEE 754 single: its 32-bit pattern travels. */
PAX_API uint16_t zels_set_node_od_float(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                        uint16_t SubIndex, uint16_t ValLength, float Value);
PAX_API uint16_t zels_get_node_od_float(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                        uint16_t SubIndex, uint16_t ValLength, float* Value);
/* Byte-block objects of Bytes bytes (at most 200, else 2; Data must not be NULL when Bytes
 * is above 0, else 2). Command 1075 writes Data; command 1076 reads and copies the first
 * Bytes bytes of the reply to Data (a reply above 200 bytes gives 100, one shorter than
 * Bytes gives 503). Each writes one trace line. */
PAX_API uint16_t zels_set_node_od_pbyte(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                        uint16_t SubIndex, uint16_t Bytes, const uint8_t* Data);
PAX_API uint16_t zels_get_node_od_pbyte(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                        uint16_t SubIndex, uint16_t Bytes, uint8_t* Data);

/* ==== Drive shortcuts on the slave's objects ==== */

/* Fault reset of the drive at NodeNum: reads the status word 0x6041. With its fault bit (3)
 * clear nothing is written and the result is 1 when its low three bits are all set, else
 * 0. With the fault bit set it writes 128 to the control word 0x6040, reads 0x6041 again
 * and returns 0. A failing exchange ends the call with its code. */
PAX_API uint16_t zels_set_alarm_clear(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum);
/* Restores the drive's default parameters (object 0x1011:4 = "load"). */
PAX_API uint16_t zels_reset_to_factory(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum);
/* Stores the drive's parameters (object 0x1010:4 = "save"). */
PAX_API uint16_t zels_write_to_pci(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum);

/* ==== Power stage and drive words ==== */

PAX_API uint16_t zels_set_axis_enable(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t zels_set_axis_disable(uint16_t connect_no, uint16_t axis);
/* Command 105 with the 8 bytes at data, which must not be NULL (2). */
PAX_API uint16_t zels_enable_axis(uint16_t connect_no, const uint8_t* data);
/* Control word and control mode: settings 67 and 68 at index axis; read back with commands
 * 1012 and 1014 (16 bits, zero-extended). */
PAX_API uint16_t zels_set_axis_contrlword(uint16_t connect_no, uint16_t axis, int32_t value);
PAX_API uint16_t zels_get_axis_contrlword(uint16_t connect_no, uint16_t axis, uint64_t* value);
PAX_API uint16_t zels_set_axis_contrlmode(uint16_t connect_no, uint16_t axis, int32_t mode);
PAX_API uint16_t zels_get_axis_contrlmode(uint16_t connect_no, uint16_t axis, uint64_t* mode);
/* Status word of a controller axis (2 for an axis not below axis_count, nothing sent). */
PAX_API uint16_t zels_get_axis_statusword(uint16_t connect_no, uint16_t axis, uint16_t* statusword);
PAX_API uint16_t zels_clear_alarm_fieldbus(uint16_t connect_no, uint16_t PortNum);
PAX_API uint16_t zels_driver_reset(uint16_t connect_no, uint16_t axis);
/* Servo enable: without a fieldbus (bus_kind 3) the axis's servo-on pin, level inverted
 * (on_off 1 writes level 0); with one the bus enable or disable. The getter reads the pin:
 * 1 for level 0 and 0 otherwise without a fieldbus, the level itself with one; it returns
 * the read's result and writes on_off only on success. */
PAX_API uint16_t pax_set_sevon_enable(uint16_t connect_no, uint16_t axis, uint16_t on_off);
PAX_API uint16_t pax_get_sevon_enable(uint16_t connect_no, uint16_t axis, int16_t* on_off);

/* ==== Error codes ==== */

/* The bus error code of PortNum (255: the controller's). A controller answering 17 is asked
 * with the older command 106 (byte 255) and its 16-bit code is stored. */
PAX_API uint16_t zels_get_errcode(uint16_t connect_no, uint16_t PortNum, uint64_t* errcode);
PAX_API uint16_t zels_get_card_errcode(uint16_t connect_no, uint64_t* errcode);
/* The first error code of axis (0 when the controller lists none). On 17 the older command
 * 106 with the axis as its byte (axis above 255 then gives 2). */
PAX_API uint16_t zels_get_axis_errcode(uint16_t connect_no, uint16_t axis, uint64_t* errcode);
PAX_API uint16_t zels_clear_errcode(uint16_t connect_no, uint16_t PortNum);
PAX_API uint16_t zels_clear_card_errcode(uint16_t connect_no);
PAX_API uint16_t zels_clear_axis_errcode(uint16_t connect_no, uint16_t axis);

/* ==== PDO trace ==== */

/* A trace is addressed by a port (one byte) and a channel of it. */

/* Starts recording count objects (at most 507, else 2), given as pairs first[i], second[i];
 * both lists are required (2). */
PAX_API uint16_t zels_start_pdo_trace(uint16_t connect_no, uint16_t port, int16_t channel, uint16_t count,
                                      int32_t period, const int16_t* first, const int16_t* second);
/* The configured objects: first and second must hold 507 entries; every pointer is
 * required (2). */
PAX_API uint16_t zels_get_pdo_trace(uint16_t connect_no, uint16_t port, int16_t channel, uint16_t* count,
                                    uint32_t* period, int16_t* first, int16_t* second);
/* Trigger parameters, passed through as the controller defines them; the last travels in
 * one byte. Every pointer of the getter is required (2). */
PAX_API uint16_t zels_set_pdo_trace_trig_para(uint16_t connect_no, uint16_t port, int16_t channel, int16_t para1,
                                              int16_t para2, int32_t para3, uint16_t para4);
PAX_API uint16_t zels_get_pdo_trace_trig_para(uint16_t connect_no, uint16_t port, int16_t channel, int16_t* para1,
                                              int16_t* para2, int32_t* para3, int16_t* para4);
PAX_API uint16_t zels_stop_pdo_trace(uint16_t connect_no, uint16_t port, int16_t channel);
PAX_API uint16_t zels_clear_pdo_trace_data(uint16_t connect_no, uint16_t port, int16_t channel);
/* Recorded records and bytes per record; records is required (2), record_size may be NULL. */
PAX_API uint16_t zels_get_pdo_trace_num(uint16_t connect_no, uint16_t port, int16_t channel, int32_t* records,
                                        uint32_t* record_size);
PAX_API uint16_t zels_get_pdo_trace_state(uint16_t connect_no, uint16_t port, int16_t channel, int16_t* state);
/* Reads min(recorded, wanted) records (a negative number reads none) in chunks of 19 into
 * buffer, which must hold wanted x record size bytes; *bytes = the bytes read. Each chunk's
 * reply must carry exactly its records x record size bytes (else 503); the first failing
 * chunk ends the call with its code (*bytes untouched; earlier chunks stay in buffer).
 * reserved is not used. bytes and buffer are required (2). */
PAX_API uint16_t zels_read_pdo_trace_data(uint16_t connect_no, uint16_t port, int16_t channel, int32_t reserved,
                                          int32_t wanted, uint64_t* bytes, uint8_t* buffer);

/* ==== Bus diagnostics ==== */

/* The current error of a bus channel; every pointer is required (2). Traced under the name
 * zels_get_current_fieldbus_errorcode, which is also exported as a forwarder. */
PAX_API uint16_t zels_get_current_fieldbus_state_info(uint16_t connect_no, uint16_t Channel, uint16_t* Axis,
                                                      uint16_t* ErrorType, uint16_t* SlaveAddr,
                                                      uint64_t* ErrorFieldbusCode);
PAX_API uint16_t zels_get_current_fieldbus_errorcode(uint16_t connect_no, uint16_t Channel, uint16_t* Axis,
                                                     uint16_t* ErrorType, uint16_t* SlaveAddr,
                                                     uint64_t* ErrorFieldbusCode);
/* The detailed error records of a channel: *first, *count, and count records spread over
 * the four lists, which must hold 202 entries each. Every pointer is required (2). */
PAX_API uint16_t zels_get_detail_fieldbus_state_info(uint16_t connect_no, uint16_t channel, int32_t selector,
                                                     int32_t* first, uint32_t* count, int16_t* list1,
                                                     int16_t* list2, int16_t* list3, int32_t* list4);
/* Error reporting switch of a channel. */
PAX_API uint16_t zels_set_fieldbus_error_switch(uint16_t connect_no, uint16_t channel, uint16_t on_off);
PAX_API uint16_t zels_get_fieldbus_error_switch(uint16_t connect_no, uint16_t channel, int16_t* on_off);
/* Position offset of a bus axis in user units (sent in thousandths, rounded half away from
 * zero). 2 for connect_no above 254, an axis not below axis_count, an axis_count above 64,
 * or an offset that is not finite or out of range. The getter stores 0.0 on any failure. */
PAX_API uint16_t zels_set_offset_pos(uint16_t connect_no, uint16_t axis, double offset);
PAX_API uint16_t zels_get_offset_pos(uint16_t connect_no, uint16_t axis, double* offset);

/* ==== PDO buffer ==== */

/* Queues of raw 32-bit values played out per bus cycle. Each call writes one trace line. */
PAX_API uint16_t pax_pdo_buffer_enter(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_pdo_buffer_stop(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_pdo_buffer_clear(uint16_t connect_no, uint16_t axis);
/* The four run-state words; the reply must count exactly 4 (more: 100, fewer: 503). */
PAX_API uint16_t pax_pdo_buffer_run_state(uint16_t connect_no, uint16_t axis, int32_t* state0, int32_t* state1,
                                          int32_t* state2, int32_t* state3);
/* count values (at most 508, else 2; data required when count is above 0). */
PAX_API uint16_t pax_pdo_buffer_add_data(uint16_t connect_no, uint16_t axis, uint32_t count, const int32_t* data);
/* The axes of AxisList (AxisNum entries) as a 64-bit mask of bit (axis & 63); States
 * (AxisNum entries) receives bit (AxisList[i] & 63) of the reply's mask. Both lists are
 * required when AxisNum is above 0 (2). */
PAX_API uint16_t pax_pdo_buffer_start_multi(uint16_t connect_no, uint16_t AxisNum, const int16_t* AxisList,
                                            int16_t* States);
PAX_API uint16_t pax_pdo_buffer_pause_multi(uint16_t connect_no, uint16_t AxisNum, const int16_t* AxisList,
                                            int16_t* States);
PAX_API uint16_t pax_pdo_buffer_stop_multi(uint16_t connect_no, uint16_t AxisNum, const int16_t* AxisList,
                                           int16_t* States);
/* count values (at most 506, else 2; data required when count is above 0) for the axes
 * of the mask. */
PAX_API uint16_t pax_pdo_buffer_add_data_multi(uint16_t connect_no, uint16_t AxisNum, const int16_t* AxisList,
                                               uint32_t count, const int32_t* data);

/* ==== Master parameters and bus timing ==== */

/* Three master values of PortNum (one byte, u16, one byte); the getter's pointers may be NULL. */
PAX_API uint16_t zels_set_master_para(uint16_t connect_no, uint16_t PortNum, uint16_t para1, uint16_t para2,
                                      uint16_t para3);
PAX_API uint16_t zels_get_master_para(uint16_t connect_no, uint16_t PortNum, int16_t* para1, uint64_t* para2,
                                      int16_t* para3);
/* Manager parameter: settings 65 (u32) and 66 (one byte) at index ParaNum; the setter
 * returns the first failing write. The getter always returns 0: a failed read shows as
 * 4294967295 (Value) and 255 (ByteValue). */
PAX_API uint16_t zels_set_manager_para(uint16_t connect_no, uint16_t ParaNum, uint32_t Value, uint16_t ByteValue);
PAX_API uint16_t zels_get_manager_para(uint16_t connect_no, uint16_t ParaNum, uint64_t* Value, int16_t* ByteValue);
/* Bus cycle time and command cycle ratio; PortNum is not sent. */
PAX_API uint16_t zels_set_cycletime(uint16_t connect_no, uint16_t PortNum, uint32_t CycleTime);
PAX_API uint16_t zels_get_cycletime(uint16_t connect_no, uint16_t PortNum, uint32_t* CycleTime);
PAX_API uint16_t zels_set_cmdcycletime(uint16_t connect_no, uint16_t PortNum, uint32_t CycleRatio);
PAX_API uint16_t zels_get_cmdcycletime(uint16_t connect_no, uint16_t PortNum, uint32_t* CycleRatio);
/* Average and maximum cycle time and the cycle count; all three pointers are required (2).
 * PortNum is not sent. */
PAX_API uint16_t zels_get_consume_time_fieldbus(uint16_t connect_no, uint16_t PortNum, uint64_t* Average_time,
                                                uint64_t* Max_time, uint64_t* Cycles);
PAX_API uint16_t zels_clear_consume_time_fieldbus(uint16_t connect_no);
/* The same three figures for a selector; all three pointers are required (2). */
PAX_API uint16_t zels_get_perline_time(uint16_t connect_no, uint16_t selector, uint64_t* Average_time,
                                       uint64_t* Max_time, uint64_t* Cycles);
PAX_API uint16_t zels_get_controller_workmode(uint16_t connect_no, uint16_t* mode);
PAX_API uint16_t zels_set_controller_workmode(uint16_t connect_no, uint16_t mode);
PAX_API uint16_t zels_stop_etc(uint16_t connect_no, uint16_t* state);
/* One-byte settings 500 and 511; the getters always return 0 (255 after a failed read). */
PAX_API uint16_t zels_set_slave_output_retain(uint16_t connect_no, uint16_t enable);
PAX_API uint16_t zels_get_slave_output_retain(uint16_t connect_no, uint16_t* enable);
PAX_API uint16_t zels_set_dcm_mode(uint16_t connect_no, uint16_t mode);
PAX_API uint16_t zels_get_dcm_mode(uint16_t connect_no, uint16_t* mode);
/* Setting 512 in microseconds; the getter requires offset_us (2) and writes 4294967295
 * there when the read fails. */
PAX_API uint16_t zels_set_data_offset_time(uint16_t connect_no, int32_t offset_us);
PAX_API uint16_t zels_get_data_offset_time(uint16_t connect_no, uint32_t* offset_us);
/* Setting 5000 at index channel; the getter always returns 0 (4294967295 after a failed read). */
PAX_API uint16_t zels_set_error_checktimes(uint16_t connect_no, uint16_t channel, uint32_t enable);
PAX_API uint16_t zels_get_error_checktimes(uint16_t connect_no, uint16_t channel, uint64_t* enable);
/* Stop mode of a bus axis at its limit switches; para passes through. 2 for a diff_pos that
 * is not finite. */
PAX_API uint16_t zels_set_etc_el_stop_mode(uint16_t connect_no, uint16_t axis, uint16_t el_control_mode,
                                           int32_t para, double diff_pos);

/* ==== Nodes, NMT and monitoring lists ==== */

/* Node list of PortNum for a selector (one byte each): NodeList must hold 16 entries, one per
 * reply byte; *count = entries (count may be NULL). */
PAX_API uint16_t zels_get_slave_nodes(uint16_t connect_no, uint16_t PortNum, uint16_t selector, int16_t* NodeList,
                                      uint16_t* count);
PAX_API uint16_t zels_get_total_slaves(uint16_t connect_no, uint16_t PortNum, uint16_t* count);
PAX_API uint16_t zels_SendNmtCommand(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t NmtCommand);
/* Nodes whose heartbeat was lost: NodeList must hold 256 entries; count may be NULL. */
PAX_API uint16_t zels_get_LostHeartbeat_Nodes(uint16_t connect_no, uint16_t PortNum, int16_t* NodeList,
                                              uint16_t* count);
/* Emergency messages: List must hold 64 entries, each a big-endian 32-bit entry of the
 * reply; a reply that is not a whole number of entries gives 100. count may be NULL. */
PAX_API uint16_t zels_get_EmergeneyMessege_Nodes(uint16_t connect_no, uint16_t PortNum, uint64_t* List,
                                                 int16_t* count);

/* ==== EtherCAT slave state and registers ==== */

PAX_API uint16_t zels_set_slave_state(uint16_t connect_no, uint16_t SlaveId, uint16_t SlaveState);
PAX_API uint16_t zels_get_slave_state(uint16_t connect_no, uint16_t SlaveId, uint16_t* SlaveState);
/* Register read of wLen bytes (at most 1000, else 2; data required when wLen is above 0)
 * into data; a reply above 1000 bytes gives 100, one shorter than wLen 503. */
PAX_API uint16_t zels_ecat_read_slave_register(uint16_t CardNo, uint16_t wSlaveAddress, uint16_t wRegisterOffset,
                                               uint16_t wLen, uint8_t* data);
/* Register write of wLen bytes (at most 500, else 2; data required when wLen is above 0). */
PAX_API uint16_t zels_ecat_write_slave_register(uint16_t CardNo, uint16_t wSlaveAddress, uint16_t wRegisterOffset,
                                                uint16_t wLen, const uint8_t* data);

/* ==== Axes on the bus ==== */

/* Type and state machine of an axis into value[0]; axis 255: of every axis, value must hold
 * axis_count entries (a reply with fewer gives 503). 9 for a NULL value. */
PAX_API uint16_t zels_get_axis_type(uint16_t connect_no, uint16_t axis, uint16_t* value);
PAX_API uint16_t zels_get_axis_state_machine(uint16_t connect_no, uint16_t axis, uint16_t* value);
/* Bus port and node address of an axis; axis 255: of every axis, both lists must hold
 * axis_count entries (a reply with fewer than 2 x axis_count words gives 503). Both pointers
 * are required (2). */
PAX_API uint16_t zels_get_axis_node_address(uint16_t connect_no, uint16_t axis, int16_t* PortList,
                                            int16_t* NodeList);
/* Synchronous move of AxisNum axes (at most 33) to PosList (as f32) with ModeList (low byte).
 * 2 for an axis not below axis_count, an axis listed twice, or a position beyond f32. */
PAX_API uint16_t zels_syn_move_unit(uint16_t connect_no, uint16_t AxisNum, const uint16_t* AxisList,
                                    const double* PosList, const uint16_t* ModeList);
/* Homing profile of a bus axis through the homing calls: mode, speeds and times, then the
 * home position offset; the first failing call ends it with its code. The getter writes its
 * outputs only when all three reads succeed. */
PAX_API uint16_t zels_set_home_profile(uint16_t connect_no, uint16_t axis, uint16_t home_mode, double High_Vel,
                                       double Low_Vel, double Tacc, double Tdec, double offset);
PAX_API uint16_t zels_get_home_profile(uint16_t connect_no, uint16_t axis, uint16_t* home_mode, double* High_Vel,
                                       double* Low_Vel, double* Tacc, double* Tdec, double* offset);
PAX_API uint16_t zels_home_move(uint16_t connect_no, uint16_t axis);
/* The axis's IO word itself (not a result code): 9 for connect_no above 254, 0 when the
 * read fails. */
PAX_API uint32_t zels_get_axis_io_out(uint16_t connect_no, uint16_t axis);
PAX_API uint32_t zels_get_axis_io_in(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t zels_set_axis_io_out(uint16_t connect_no, uint16_t axis, uint32_t value);
/* Command 1024: the output word of an axis. */
PAX_API int RVPAXWriteAxisOutPort(uint16_t connect_no, uint32_t axis, uint32_t value);
/* Not provided: returns 24 and sends nothing. */
PAX_API uint16_t zels_axis_io_status(uint16_t connect_no, uint16_t axis);

/* ==== Remote IO nodes ==== */

/* PortNum above 127 gives 2. A bit value travels as its low 16 bits. */
PAX_API uint16_t zels_write_outbit(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                   uint32_t IoValue);
PAX_API uint16_t zels_read_outbit(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                  int16_t* IoValue);
PAX_API uint16_t zels_read_inbit(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                 int16_t* IoValue);
PAX_API uint16_t zels_write_outport(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                    uint32_t IoValue);
PAX_API uint16_t zels_read_outport(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                   uint64_t* IoValue);
PAX_API uint16_t zels_read_inport(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                  uint64_t* IoValue);
/* Analog channels (one byte) of a remote node; readings are 16 bits, zero-extended. */
PAX_API uint16_t zels_set_da_output(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t channel,
                                    int32_t Value);
PAX_API uint16_t zels_get_da_output(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t channel,
                                    uint64_t* Value);
PAX_API uint16_t zels_get_ad_input(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t channel,
                                   uint64_t* Value);

/* ==== RTEX slaves, drive parameters and logs; the bus scan ==== */

/* Command 1037 with selector: *count and the data behind it (data must hold 2032 bytes).
 * A reply without payload gives count 0 and two zero bytes at data. Selector 2 is the bus
 * scan: count records of 24 bytes (vendor id at 4, product code at 8, revision at 12,
 * station address at 20); a count whose records the data does not hold gives 503. For
 * other selectors a count above the data bytes gives 503. Either pointer may be NULL. */
PAX_API uint16_t zels_start_connect(uint16_t connect_no, uint16_t selector, uint8_t* data, uint16_t* count);
/* Texts of a node (text must hold 1000 bytes; it is NUL-terminated, cut to fit): *count
 * the controller's count (at most the text bytes that came, else 503). Both pointers are
 * required (2). The type, name and version texts come back as "0" with count 0 (result 0)
 * when the controller sends no text or more than 1000 bytes. */
PAX_API uint16_t zels_get_vendor_info(uint16_t connect_no, uint16_t node, char* text, int16_t* count);
PAX_API uint16_t zels_get_slave_type_info(uint16_t connect_no, uint16_t node, char* text, int16_t* count);
PAX_API uint16_t zels_get_slave_name_info(uint16_t connect_no, uint16_t node, char* text, int16_t* count);
PAX_API uint16_t zels_get_slave_version_info(uint16_t connect_no, uint16_t node, char* text, int16_t* count);
/* Drive parameters; selectors and values pass through. Reads are sign-extended. */
PAX_API uint16_t zels_write_parameter(uint16_t connect_no, uint16_t selector1, uint16_t selector2,
                                      uint16_t selector3, int32_t value);
PAX_API uint16_t zels_read_parameter(uint16_t connect_no, uint16_t selector1, uint16_t selector2, uint16_t selector3,
                                     int64_t* value);
PAX_API uint16_t zels_read_parameter_attributes(uint16_t connect_no, uint16_t selector1, uint16_t selector2,
                                                uint16_t selector3, int64_t* value);
PAX_API uint16_t zels_write_slave_eeprom(uint16_t connect_no, uint16_t value);
PAX_API uint16_t zels_config_atuo_log(uint16_t connect_no, uint16_t para1, uint16_t para2, uint16_t para3,
                                      uint16_t para4, uint16_t para5, uint32_t para6);
PAX_API uint16_t zels_start_log(uint16_t connect_no, uint16_t para1, uint16_t para2, uint16_t para3);
/* 32 log bytes into data (required, 2). */
PAX_API uint16_t zels_get_log(uint16_t connect_no, uint16_t para1, uint16_t para2, uint8_t* data);
PAX_API uint16_t zels_get_log_state(uint16_t connect_no, uint16_t selector, uint32_t* state);

/* ==== PDO extras ==== */

/* Value's low 16 bits when DataLength is below 2, else its low 32 bits. */
PAX_API uint16_t zels_write_rxpdo_extra(uint16_t connect_no, uint16_t PortNum, uint16_t Address, uint16_t DataLength,
                                        uint64_t Value);
/* 2 x DataLength bytes into data when it is given. */
PAX_API uint16_t zels_read_rxpdo_extra(uint16_t connect_no, uint16_t PortNum, uint16_t Address, uint16_t DataLength,
                                       uint8_t* data);
PAX_API uint16_t zels_read_txpdo_extra(uint16_t connect_no, uint16_t PortNum, uint16_t Address, uint16_t DataLength,
                                       uint8_t* data);

/* ==== Forwarding names ==== */

PAX_API uint16_t rvzel_set_manager_od(uint16_t connect_no, uint16_t PortNum, uint16_t Index, uint16_t SubIndex,
                                      uint16_t ValLength, int32_t Value);
PAX_API uint16_t rvzel_get_manager_od(uint16_t connect_no, uint16_t PortNum, uint16_t Index, uint16_t SubIndex,
                                      uint16_t ValLength, uint64_t* Value);
PAX_API uint16_t rvzel_set_node_od(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                   uint16_t SubIndex, uint16_t ValLength, uint64_t Value);
PAX_API uint16_t rvzel_get_node_od(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                   uint16_t SubIndex, uint16_t ValLength, uint64_t* Value);
PAX_API uint16_t rvzel_set_axis_enable(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t rvzel_set_axis_disable(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t rvzel_set_alarm_clear(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum);
PAX_API uint16_t rvzel_reset_to_factory(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum);
PAX_API uint16_t rvzel_write_to_pci(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum);
PAX_API uint16_t rvzel_get_errcode(uint16_t connect_no, uint16_t PortNum, uint64_t* errcode);
PAX_API uint16_t rvzel_get_card_errcode(uint16_t connect_no, uint64_t* errcode);
PAX_API uint16_t rvzel_get_axis_errcode(uint16_t connect_no, uint16_t axis, uint64_t* errcode);
PAX_API uint16_t rvzel_clear_errcode(uint16_t connect_no, uint16_t PortNum);
PAX_API uint16_t rvzel_clear_card_errcode(uint16_t connect_no);
PAX_API uint16_t rvzel_clear_axis_errcode(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t rvzel_enable_axis(uint16_t connect_no, const uint8_t* data);
PAX_API uint16_t rvzel_set_axis_contrlword(uint16_t connect_no, uint16_t axis, int32_t value);
PAX_API uint16_t rvzel_get_axis_contrlword(uint16_t connect_no, uint16_t axis, uint64_t* value);
PAX_API uint16_t rvzel_set_axis_contrlmode(uint16_t connect_no, uint16_t axis, int32_t mode);
PAX_API uint16_t rvzel_get_axis_contrlmode(uint16_t connect_no, uint16_t axis, uint64_t* mode);
PAX_API uint16_t rvzel_get_axis_statusword(uint16_t connect_no, uint16_t axis, uint16_t* statusword);
PAX_API uint16_t rvzel_set_manager_para(uint16_t connect_no, uint16_t ParaNum, uint32_t Value, uint16_t ByteValue);
PAX_API uint16_t rvzel_get_manager_para(uint16_t connect_no, uint16_t ParaNum, uint64_t* Value, int16_t* ByteValue);
PAX_API uint16_t rvzel_get_LostHeartbeat_Nodes(uint16_t connect_no, uint16_t PortNum, int16_t* NodeList,
                                               uint16_t* count);
PAX_API uint16_t rvzel_get_EmergeneyMessege_Nodes(uint16_t connect_no, uint16_t PortNum, uint64_t* List,
                                                  int16_t* count);
PAX_API uint16_t rvzel_SendNmtCommand(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t NmtCommand);
PAX_API uint16_t rvzel_syn_move_unit(uint16_t connect_no, uint16_t AxisNum, const uint16_t* AxisList,
                                     const double* PosList, const uint16_t* ModeList);
PAX_API uint16_t rvzel_axis_io_status(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t rvzel_set_master_para(uint16_t connect_no, uint16_t PortNum, uint16_t para1, uint16_t para2,
                                       uint16_t para3);
PAX_API uint16_t rvzel_get_master_para(uint16_t connect_no, uint16_t PortNum, int16_t* para1, uint64_t* para2,
                                       int16_t* para3);
PAX_API uint16_t rvzel_set_da_output(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t channel,
                                     int32_t Value);
PAX_API uint16_t rvzel_get_da_output(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t channel,
                                     uint64_t* Value);
PAX_API uint16_t rvzel_get_ad_input(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t channel,
                                    uint64_t* Value);
PAX_API uint16_t rvzel_get_slave_nodes(uint16_t connect_no, uint16_t PortNum, uint16_t selector, int16_t* NodeList,
                                       uint16_t* count);
PAX_API uint16_t rvzel_get_consume_time_fieldbus(uint16_t connect_no, uint16_t PortNum, uint64_t* Average_time,
                                                 uint64_t* Max_time, uint64_t* Cycles);
PAX_API uint16_t rvzel_write_outbit(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                    uint32_t IoValue);
PAX_API uint16_t rvzel_read_outbit(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                   int16_t* IoValue);
PAX_API uint16_t rvzel_read_inbit(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                  int16_t* IoValue);
PAX_API uint16_t rvzel_write_outport(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                     uint32_t IoValue);
PAX_API uint16_t rvzel_read_outport(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                    uint64_t* IoValue);
PAX_API uint16_t rvzel_read_inport(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                   uint64_t* IoValue);
PAX_API uint16_t zels_write_outbit_extern(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                          uint32_t IoValue);
PAX_API uint16_t zels_read_outbit_extern(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                         int16_t* IoValue);
PAX_API uint16_t zels_read_inbit_extern(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                        int16_t* IoValue);
PAX_API uint16_t zels_write_outport_extern(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                           uint32_t IoValue);
PAX_API uint16_t zels_read_outport_extern(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                          uint64_t* IoValue);
PAX_API uint16_t zels_read_inport_extern(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                         uint64_t* IoValue);

PAX_EXTERN_C_END

#endif
