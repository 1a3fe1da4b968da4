/* libpax register access: the controller's coils ("0x") and holding registers ("4x") by
 * address, 32-bit values as register pairs, and the controller's persistent register memory.
 *
 * Coil data are packed 8 to a byte, the first coil in bit 0 of the first byte; a read returns
 * (count + 7) / 8 bytes with the bits above the last coil cleared. Register data are u16 in
 * host order. A 32-bit value occupies two registers: its low half at the lower address.
 *
 * Persistent memory is addressed by byte: bytes 0x0000.. (index 0..32767), floats 0x8000 + 4 i
 * (i 0..8191), integers 0x10000 + 4 i (i 0..8191), shorts 0x18000 + 2 i (i 0..16383); at most
 * 1024 bytes per call.
 *
 * Results: 0 done; 2 a data pointer missing while count > 0, a count or index outside its
 * range; 3 no reply in time; 9 connect_no above 254 or not open; 100 a persistent read whose
 * reply carries more than asked; 501 too many coils (above 1968) or registers (above 123)
 * for one frame; 503 a reply of the wrong size; 510 a reply with another function code;
 * 520 + x a Modbus exception x; any other value is the controller's result. A count of 0
 * returns 0 without traffic. Outputs are written only on 0.
 *
 * Any thread may call; exchanges on one connection run one after the other. */
#ifndef PAX_MODBUS_H
#define PAX_MODBUS_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* Command layer: one register exchange on the connection of connect_no. */
PAX_API int RVPAXModbus_Set0x(uint16_t connect_no, uint16_t start, uint16_t count, const uint8_t* bits);
PAX_API int RVPAXModbus_Get0x(uint16_t connect_no, uint16_t start, uint16_t count, uint8_t* bits);
PAX_API int RVPAXModbus_Set4x(uint16_t connect_no, uint16_t start, uint16_t count, const uint16_t* values);
PAX_API int RVPAXModbus_Get4x(uint16_t connect_no, uint16_t start, uint16_t count, uint16_t* values);

/* Coils: pdata holds (inum + 7) / 8 bytes. The setter writes a trace line. */
PAX_API uint16_t pax_set_modbus_0x(uint16_t connect_no, uint16_t start, uint16_t inum, const char* pdata);
PAX_API uint16_t pax_get_modbus_0x(uint16_t connect_no, uint16_t start, uint16_t inum, uint8_t* pdata);
/* Holding registers: pdata holds inum values. The setter writes a trace line. */
PAX_API uint16_t pax_set_modbus_4x(uint16_t connect_no, uint16_t start, uint16_t inum, const int16_t* pdata);
PAX_API uint16_t pax_get_modbus_4x(uint16_t connect_no, uint16_t start, uint16_t inum, int16_t* pdata);

/* 32-bit values as register pairs from start: count at most 49 (50 or more: 2). */
PAX_API uint16_t pax_set_modbus_4x_float(uint16_t connect_no, uint16_t start, uint16_t count, const float* values);
PAX_API uint16_t pax_get_modbus_4x_float(uint16_t connect_no, uint16_t start, uint16_t count, float* values);
PAX_API uint16_t pax_set_modbus_4x_int(uint16_t connect_no, uint16_t start, uint16_t count, const int32_t* values);
PAX_API uint16_t pax_get_modbus_4x_int(uint16_t connect_no, uint16_t start, uint16_t count, int32_t* values);

/* Reinterpret a 32-bit image (no conversion): 0, or 2 for a missing pointer. */
PAX_API uint16_t convert_to_float(const int32_t* src, float* dst);
PAX_API uint16_t convert_to_int(const float* src, int32_t* dst);

/* Persistent memory by byte address (an address above 0xFFFFFFFF gives 2); n at most 1024. */
PAX_API uint16_t pax_set_persistent_reg(uint16_t connect_no, uint64_t address, uint64_t n, const void* data);
/* The reply must carry exactly n bytes (more: 100, fewer: 503). */
PAX_API uint16_t pax_get_persistent_reg(uint16_t connect_no, uint64_t address, uint64_t n, uint8_t* data);
/* Typed areas: index and count of elements, both inside the area. */
PAX_API uint16_t pax_set_persistent_reg_byte(uint16_t connect_no, uint64_t index, uint64_t count, const uint8_t* data);
PAX_API uint16_t pax_get_persistent_reg_byte(uint16_t connect_no, uint64_t index, uint64_t count, uint8_t* data);
PAX_API uint16_t pax_set_persistent_reg_float(uint16_t connect_no, uint64_t index, uint64_t count, const float* data);
PAX_API uint16_t pax_get_persistent_reg_float(uint16_t connect_no, uint64_t index, uint64_t count, float* data);
PAX_API uint16_t pax_set_persistent_reg_int(uint16_t connect_no, uint64_t index, uint64_t count, const int32_t* data);
PAX_API uint16_t pax_get_persistent_reg_int(uint16_t connect_no, uint64_t index, uint64_t count, int32_t* data);
PAX_API uint16_t pax_set_persistent_reg_short(uint16_t connect_no, uint64_t index, uint64_t count, const int16_t* data);
PAX_API uint16_t pax_get_persistent_reg_short(uint16_t connect_no, uint64_t index, uint64_t count, int16_t* data);

PAX_EXTERN_C_END

#endif
