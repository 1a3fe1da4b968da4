/* libpax controller variables and arrays: named variables and arrays of the program the
 * controller runs, read and written by name.
 *
 * Every element is a 64-bit two's complement fixed-point number with 32 fractional bits
 * (raw = value x 2^32). The raw calls move these 8-byte elements unchanged; the _ex calls
 * convert: double to raw multiplies by 4294967296.0 and truncates toward zero (NaN,
 * infinity or a product outside the i64 range gives 2, nothing sent), raw to double
 * multiplies by 2^-32. Names are NUL-terminated and matched by the controller unchanged.
 *
 * Result codes: 0 done; 2 a required pointer missing, a count above its limit, a name too
 * long for one packet or a value that cannot be converted; 9 connect_no above 254 or not
 * open; 13 a name longer than 1024 characters (chunked write); 503 a reply whose count
 * promises more elements than it carries; transport codes and controller results
 * unchanged. Outputs are written only on 0.
 *
 * Read buffers: one reply carries at most 254 elements, so a buffer that receives a
 * variable or an array read must hold 254 elements (raw or double).
 *
 * Threading: any thread may call; exchanges on one connection run one after the other. */
#ifndef PAX_VARS_H
#define PAX_VARS_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* Most elements one read reply can carry. */
#define PAX_VAR_READ_MAX 254

/* Command layer. */
/* Command 335: *count = elements read (0 when the reply has none); raw must hold 254. */
PAX_API int RVPAX_ReadVar(uint16_t connect_no, const char* name, int64_t* raw, int32_t* count);
/* Command 336: count elements (0 sends nothing and returns 0; negative gives 2). */
PAX_API int RVPAX_ModifyVar(uint16_t connect_no, const char* name, const int64_t* raw, int32_t count);
/* Command 337: the name's type and a second word (second may be NULL). */
PAX_API int RVPAX_GetStringType(uint16_t connect_no, const char* name, int32_t* type, uint32_t* second);
/* Command 338. */
PAX_API int RVPAX_ReadStructSet(uint16_t connect_no, const char* name);
/* Command 339: elements from start; raw must hold 254. */
PAX_API int RVPAX_ReadStruct(uint16_t connect_no, const char* name, uint32_t start, int64_t* raw, uint32_t* count);
/* Command 340: count (1 or more) elements from start in one packet of at most 2048 bytes. */
PAX_API int RVPAX_ModifyStruct(uint16_t connect_no, const char* name, uint32_t start, const int64_t* raw, int32_t count);
/* Command 341, chunked: an opening packet with the name, then packets of 250 elements (25 on
 * a serial link) whose element indexes start at start; start + count must not exceed 65536
 * (2). The connection's progress runs from 0 toward 1 and is 0 again at the end. */
PAX_API int RVPAXModifyStruct(uint16_t connect_no, const char* name, const int64_t* raw, uint32_t start, uint32_t count);

/* API. */
PAX_API uint16_t pax_read_var(uint16_t ConnectNo, const char* name, int64_t* raw, int32_t* count);
/* values must hold 254; *count = values converted (0 after a failure), when given. */
PAX_API uint16_t pax_read_var_ex(uint16_t ConnectNo, const char* name, double* values, uint32_t* count);
/* At most 64 elements. */
PAX_API uint16_t pax_modify_var(uint16_t ConnectNo, const char* name, const int64_t* raw, int32_t count);
PAX_API uint16_t pax_modify_var_ex(uint16_t ConnectNo, const char* varstring, const double* values, int32_t count);
/* Elements from index; raw / values must hold 254. */
PAX_API uint16_t pax_read_array(uint16_t ConnectNo, const char* name, uint32_t index, int64_t* raw, uint32_t* count);
PAX_API uint16_t pax_read_array_ex(uint16_t ConnectNo, const char* name, uint32_t index, double* values, int32_t* count);
/* One packet, 1 to 250 elements from index. */
PAX_API uint16_t pax_modify_array(uint16_t ConnectNo, const char* name, uint32_t index, const int64_t* raw, int32_t count);
PAX_API uint16_t pax_modify_array_ex(uint16_t ConnectNo, const char* name, uint32_t index, const double* values, int32_t count);
/* Chunked, 1 to 250 elements from start. */
PAX_API uint16_t pax_write_array(uint16_t ConnectNo, const char* name, uint32_t start, const int64_t* raw, int32_t count);
PAX_API uint16_t pax_write_array_ex(uint16_t ConnectNo, const char* name, uint32_t start, const double* values, int32_t count);
/* The name is upper-cased (a to z) before sending; at most 95 characters (else 2). */
PAX_API uint16_t pax_get_stringtype(uint16_t ConnectNo, const char* name, int32_t* type, uint32_t* second);
/* Obsolete: returns 24 and sends nothing. */
PAX_API uint16_t pax_set_array(uint16_t ConnectNo);

PAX_EXTERN_C_END

#endif
