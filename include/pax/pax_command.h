/* libpax command layer: the command packet exchange and its typed senders, the text
 * exchange, message read-out and the system commands.
 *
 * A command packet is little-endian: u16 length (head included), u16 command code,
 * u16 handle (stamped by the framing layer), payload. A reply carries the same head, an i32
 * result at bytes 6..9 and its payload from byte 10. Packets are at most 2044 bytes.
 *
 * Every sender returns: 9 when connect_no is above 254 or not open; a transport code
 * (1, 2, 3, 10, 501..505, 510, 520 + x) unchanged; else the controller's i32 result
 * (0 done, 17 not supported, ...). 2 when the payload does not fit the request buffer;
 * 503 when the reply is too short for what the sender reads. Outputs are written only on
 * result 0 and only where a pointer is given; on any failure they keep their contents.
 * Senders keep no state: any thread may call them; exchanges on one connection run one
 * after the other under its request lock. */
#ifndef PAX_COMMAND_H
#define PAX_COMMAND_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* One exchange: packet out (its own length field says how long), reply into a buffer of
 * 2048 bytes. 2 for a null packet; 503 for a reply shorter than its 10-byte head. */
PAX_API int RVPAX_SendMessage(uint16_t connect_no, const uint8_t* packet, uint8_t* reply);
/* One frame without waiting for a reply, under the request lock. */
PAX_API int RVPAX_SendMessageNoAck(uint16_t connect_no, const uint8_t* packet);
/* Raw bytes, unframed, through the connection's send path, under the request lock (so they
 * never land inside another exchange); no reply. */
PAX_API int RVPAX_SendMessageChars(uint16_t connect_no, const uint8_t* bytes, uint32_t length);

/* Senders without reply data. */
PAX_API int RVPAX_SendNoDataMsg(uint16_t connect_no, uint16_t command);
PAX_API int RVPAX_SendData8Msg(uint16_t connect_no, uint16_t command, uint8_t value);
PAX_API int RVPAX_SendData16Msg(uint16_t connect_no, uint16_t command, uint16_t value);
PAX_API int RVPAX_SendData32Msg(uint16_t connect_no, uint16_t command, uint32_t value);
PAX_API int RVPAX_SendData64Msg(uint16_t connect_no, uint16_t command, uint64_t value);
PAX_API int RVPAX_SendDataFMsg(uint16_t connect_no, uint16_t command, float value);
PAX_API int RVPAX_SendData16NMsg(uint16_t connect_no, uint16_t command, const uint16_t* values, uint16_t count);
PAX_API int RVPAX_SendData32NMsg(uint16_t connect_no, uint16_t command, const uint32_t* values, uint16_t count);
PAX_API int RVPAX_SendDataNMsg(uint16_t connect_no, uint16_t command, const uint8_t* bytes, uint16_t length);
PAX_API int RVPAX_Send32DataNMsg(uint16_t connect_no, uint16_t command, uint32_t value, const uint8_t* bytes, uint16_t length);
PAX_API int RVPAX_Send32Data32NMsg(uint16_t connect_no, uint16_t command, uint32_t value, const uint32_t* values, uint16_t count);
PAX_API int RVPAX_Send16DataDoubleMsg(uint16_t connect_no, uint16_t command, uint16_t value, const double* values, int count);

/* Senders with one reply value at reply byte 10. */
PAX_API int RVPAX_SendGetData8Msg(uint16_t connect_no, uint16_t command, uint8_t* out);
PAX_API int RVPAX_Send8GetData8Msg(uint16_t connect_no, uint16_t command, uint8_t value, uint8_t* out);
PAX_API int RVPAX_SendGetData16Msg(uint16_t connect_no, uint16_t command, uint16_t* out);
PAX_API int RVPAX_Send8GetData16Msg(uint16_t connect_no, uint16_t command, uint8_t value, uint16_t* out);
PAX_API int RVPAX_Send16GetData16Msg(uint16_t connect_no, uint16_t command, uint16_t value, uint16_t* out);
PAX_API int RVPAX_SendGetData32Msg(uint16_t connect_no, uint16_t command, uint32_t* out);
PAX_API int RVPAX_Send8GetData32Msg(uint16_t connect_no, uint16_t command, uint8_t value, uint32_t* out);
PAX_API int RVPAX_Send16GetData32Msg(uint16_t connect_no, uint16_t command, uint16_t value, uint32_t* out);
PAX_API int RVPAX_SendGetData64Msg(uint16_t connect_no, uint16_t command, uint64_t* out);
PAX_API int RVPAX_SendGetDataFMsg(uint16_t connect_no, uint16_t command, float* out);

/* Senders with a counted reply: u32 count at byte 10, then count u32 values. A count above
 * capacity, or above what the reply carries, gives 2. */
PAX_API int RVPAX_SendGetData32NMsg(uint16_t connect_no, uint16_t command, uint32_t* out, uint32_t capacity, uint32_t* out_count);
PAX_API int RVPAX_Send8GetData32NMsg(uint16_t connect_no, uint16_t command, uint8_t value, uint32_t* out, uint32_t capacity, uint32_t* out_count);
PAX_API int RVPAX_Send16GetData32NMsg(uint16_t connect_no, uint16_t command, uint16_t value, uint32_t* out, uint32_t capacity, uint32_t* out_count);
/* capacity 0 = no limit (out must then hold whatever the reply can carry: 508 values). */
PAX_API int RVPAX_Send32GetData32NMsg(uint16_t connect_no, uint16_t command, uint32_t value, uint32_t* out, uint32_t capacity, uint32_t* out_count);

/* Senders with a byte-run reply (reply bytes 10 .. end). capacity in bytes, 0 = no limit
 * (out must then hold 2034 bytes); more data than capacity gives 100, nothing copied. */
PAX_API int RVPAX_SendGetDataNMsg(uint16_t connect_no, uint16_t command, uint8_t* out, uint16_t capacity, uint16_t* out_len);
PAX_API int RVPAX_Send8GetDataNMsg(uint16_t connect_no, uint16_t command, uint8_t value, uint8_t* out, uint16_t capacity, uint16_t* out_len);
PAX_API int RVPAX_Send16GetDataNMsg(uint16_t connect_no, uint16_t command, uint16_t value, uint8_t* out, uint16_t capacity, uint16_t* out_len);
PAX_API int RVPAX_SendNGetDataNMsg(uint16_t connect_no, uint16_t command, const uint8_t* bytes, uint16_t length, uint8_t* out, uint16_t capacity, uint16_t* out_len);
PAX_API int RVPAX_Send32NGetDataNMsg(uint16_t connect_no, uint16_t command, const uint32_t* values, uint16_t count, uint8_t* out, uint16_t capacity, uint16_t* out_len);
/* Data from reply byte 6 (the result field included); capacity 0: out must hold 2038 bytes. */
PAX_API int RVPAX_SendGetDataNMsgEx(uint16_t connect_no, uint16_t command, uint8_t* out, uint16_t capacity, uint16_t* out_len);
/* Copies min(n, capacity) bytes; bytes and out must not be NULL (2). */
PAX_API int RVPAX_SendDataNGetDataNMsg(uint16_t connect_no, uint16_t command, const uint8_t* bytes, uint16_t length, uint8_t* out, uint16_t capacity);
/* capacity counts u16 values (0: room for none); more data gives 100, nothing copied;
 * *out_count = values copied. */
PAX_API int RVPAX_Send16GetData16NMsg(uint16_t connect_no, uint16_t command, uint16_t value, uint16_t* out, uint16_t capacity, uint16_t* out_count);
/* capacity counts u16 values (0: room for none); more data gives 100, nothing copied;
 * *out_len = bytes copied. */
PAX_API int RVPAX_Send16NGetData16NMsg(uint16_t connect_no, uint16_t command, const uint16_t* values, uint16_t count, uint16_t* out, uint16_t capacity, uint16_t* out_len);
/* count doubles from reply byte 10; the reply must carry them all (503). */
PAX_API int RVPAX_Send16GetDataDoulbeMsg(uint16_t connect_no, uint16_t command, uint16_t value, double* out, int count);

/* Text exchange: length bytes out (at most 2040), reply data into out (capacity 0: only the
 * length is reported). */
PAX_API int RVPAX_SendAndReceiveString(uint16_t connect_no, uint16_t command, const uint8_t* bytes, uint16_t length, uint8_t* out, uint16_t capacity, uint16_t* out_len);

/* Message read-out (command 325): the controller's pending text, chunk by chunk, into buffer
 * (size bytes), NUL-terminated; *out_total = text bytes. 2 for a null buffer; 15 when the text
 * and its terminator do not fit, or for an empty chunk. Reading stops at a chunk whose flag
 * is set or that carries no text, or when less than 2048 bytes of room remain. */
PAX_API int RVPAXReadMessage(uint16_t connect_no, char* buffer, uint32_t size, uint32_t* out_total);
/* Text command (316): text with its terminator out, the reply text into out, NUL-terminated
 * within capacity (100 when it does not fit; capacity 0: nothing is written). */
PAX_API int RVPAXCommand(uint16_t connect_no, const char* text, char* out, uint16_t capacity);
/* Program file check (311): *exists = 0 when the controller answers -1, else 1 and the answer
 * goes to *info when given. 2 for a null name or exists; 503 unless the reply is one i32. */
PAX_API int RVPAXCheckProgramFile(uint16_t connect_no, const char* name, uint8_t* exists, int32_t* info);

/* System commands. */
PAX_API int RVPAXResetController(uint16_t connect_no);
PAX_API int RVPAXStartHardwareTest(uint16_t connect_no);
PAX_API int RVPAXTestSoftware(uint16_t connect_no);
PAX_API int RVPAXLowFormatNand(uint16_t connect_no);
PAX_API int RVPAXPause(uint16_t connect_no, uint8_t arg);
PAX_API int RVPAXStop(uint16_t connect_no, uint8_t arg);
PAX_API int RVPAXContinueRun(uint16_t connect_no, uint8_t arg);
PAX_API int RVPAXRemoveAllProgramFiles(uint16_t connect_no);
/* Runs program file name (sent with its NUL; "" runs the selected program); task is not used. 2 for a null name. */
PAX_API int RVPAXRunProgramFile(uint16_t connect_no, uint8_t task, const char* name);
PAX_API int RVPAXSelectProgramFile(uint16_t connect_no, const char* name);
PAX_API int RVPAXDeleteProgramFile(uint16_t connect_no, const char* name);
PAX_API int RVPAXDeleteProgramFile_Basic(uint16_t connect_no);
PAX_API int RVPAXDeleteFile(uint16_t connect_no, const char* name);
PAX_API int RVPAXCheckRemainProgramSpace(uint16_t connect_no, uint32_t* space);
PAX_API int RVPAXSetControllerID(uint16_t connect_no, uint32_t id);
PAX_API int RVPAXGetControllerID(uint16_t connect_no, uint32_t* id);
PAX_API int RVPAXGetSoftwareId(uint16_t connect_no, uint32_t* id);
PAX_API int RVPAXGetHardwareId(uint16_t connect_no, uint32_t* id);
PAX_API int RVPAXGetSoftwareVersion(uint16_t connect_no, uint32_t* version);
PAX_API int RVPAXGetClientId(uint16_t connect_no, uint16_t* id);
PAX_API int RVPAXReadEMGState(uint16_t connect_no, uint8_t* state);
/* On failure *count becomes 2 and the result is 1. */
PAX_API int RVPAX_GetTotalLinerNum(uint16_t connect_no, uint8_t* count);
PAX_API int RVPAX_GetTotalAxises(uint16_t connect_no, uint8_t* count);
PAX_API int RVPAXGetState(uint16_t connect_no, uint8_t selector, uint8_t* state);
/* Address texts: out must hold 20 (current), 16 (configured) and 14 (MAC) bytes; the text is
 * always NUL-terminated within them (a longer text gives 100). */
PAX_API int RVPAXGetCurIpAddr(uint16_t connect_no, char* out);
PAX_API int RVPAXGetIpAddr(uint16_t connect_no, char* out);
PAX_API int RVPAXGetMac(uint16_t connect_no, char* out);
PAX_API int RVPAXSetIpAddr(uint16_t connect_no, const char* addr);
PAX_API int RVPAXSetMac(uint16_t connect_no, const char* mac);
/* Passwords: at most 15 characters (else, or missing, 2); never traced, and no request
 * buffer keeps the text after the exchange. */
PAX_API int RVPAXEnterPassword(uint16_t connect_no, const char* text);
PAX_API int RVPAXModifyPassword(uint16_t connect_no, const char* old_text, const char* new_text);

PAX_EXTERN_C_END

#endif
