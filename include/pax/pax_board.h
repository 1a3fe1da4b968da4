/* libpax connections and board-wide calls: opening and closing the connection of a
 * connect_no, its time-outs and state, and the identification, serial number, address,
 * clock, CPU and memory state, password and controller serial port calls.
 *
 * connect_no is 0 to 254; above 254 gives 9 (the state queries answer 0). Unless a comment
 * says otherwise a call returns: 0 success; 2 a missing required pointer or a bad
 * argument; 9 connect_no above 254 or not open; 503 a reply shorter than its fields; a
 * transport code (1, 3, 10, 501..505, 510, 520 + x); or the controller's result (17 not
 * supported, ...). A non-zero result whose low 16 bits are 0 is returned as 65535. Outputs
 * are written only on success and only where a pointer is given.
 *
 * Threading: the calls on one connection may run on any threads (their exchanges run one
 * after the other); opening or closing a connect_no must not race with other calls on it. */
#ifndef PAX_BOARD_H
#define PAX_BOARD_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* ---- Command layer: connections ---- */

/* Opens the connection object of connect_no. type bits 0..6: 1 serial (address = device
 * path; baud, data bits, parity 1 odd / 2 even / else none, stop bits 2 = two), 2 TCP
 * (address = "a.b.c.d" or "a.b.c.d:port"); bit 7 (0x80): nothing is sent to the controller.
 * Without bit 7 command 76 asks for the axis count; its failure closes the connection
 * again and is returned. 9 above 254, 2 null address or bad link type, 11 already open (the
 * open connection is left as it is), 3 TCP connect not made within 5 s, 6 no socket or
 * thread, 7 serial port failure. The request time-out starts at 5000 ms. */
PAX_API int RVPAXOpen(uint8_t type, const char* address, int32_t baud, int32_t data_bits, int32_t parity,
                      int32_t stop_bits, uint16_t connect_no);
/* RVPAXOpen with type 2 and no serial parameters. */
PAX_API int RVPAXOpenEth(const char* address, uint16_t connect_no);
/* The IPv4 address as a u32 in network byte order (first octet in the lowest byte). */
PAX_API int RVPAXOpenEth2(uint32_t address, uint16_t connect_no);
/* Closes the connection: 0, or 9 when it is not open. */
PAX_API int RVPAXClose(uint16_t connect_no);
/* Request time-out of an open connection in ms (applies from the next exchange); 2 for a
 * negative value. The getter skips a NULL output. */
PAX_API int RVPAXSetTimeOut(uint16_t connect_no, int32_t ms);
PAX_API int RVPAXGetTimeOut(uint16_t connect_no, int32_t* ms);
/* Stored only (g_uiConnectTimeOutms, g_uiSendTimeOutms, g_uiRecvTimeOutms); nothing reads
 * them. 0, or 2 for a negative value. */
PAX_API int RVPAXSetConnectTimeOut(int32_t ms);
PAX_API int RVPAXSetSendRecvTimeOut(int32_t send_ms, int32_t recv_ms);
/* 1 when the connection object is open, else 0 (also above 254). No traffic. */
PAX_API int RVPAXGetConnectStatus(uint16_t connect_no);
PAX_API int RVPAXGetConnectState(uint16_t connect_no);
/* Progress of the running file transfer (0 .. 1); 0 when not open. */
PAX_API float RVPAXGetProgress(uint16_t connect_no);
/* Axis count the controller reported when the connection was opened; 0 when not open. */
PAX_API int RVPAXGetAxises(uint16_t connect_no);

/* ---- Connections and time-outs ---- */

PAX_API uint16_t pax_set_timeout(uint16_t connect_no, int32_t ms);
PAX_API uint16_t pax_set_connect_timeout(int32_t ms);
PAX_API uint16_t pax_set_send_recv_timeout(int32_t send_ms, int32_t recv_ms);
/* Probes the link with command 76 (a failed send closes the connection), then returns 1
 * when the connection is open, else 0. */
PAX_API uint16_t pax_get_connect_status(uint16_t connect_no);
/* Returns 0. */
PAX_API uint16_t pax_ping_ip_status(void);
/* Sends the connection debug time (command 0 with an i32) without waiting for a reply. */
PAX_API uint16_t pax_set_connect_debug_time(uint16_t connect_no, int32_t time);
/* File-transfer progress of the connection (0 when not open); returns 0. */
PAX_API uint16_t pax_get_progress(uint16_t connect_no, float* progress);
/* Lists the open card records in slot order: list[k] = firmware id (low 16 bits) +
 * bus kind x 65536, types[k] = link type; *count = k (also stored in m_CardNum). list and
 * types must hold 255 entries; any NULL pointer gives 2. */
PAX_API uint16_t pax_get_CardInfList(uint16_t* count, uint64_t* list, uint16_t* types);

/* ---- Identification ---- */

/* Hardware id (command 74). */
PAX_API uint16_t pax_get_card_version(uint16_t connect_no, uint64_t* version);
/* FirmID = firmware number from the software id (command 73), SubFirmID = software version
 * (command 75). Returns the result of command 73. */
PAX_API uint16_t pax_get_card_soft_version(uint16_t connect_no, uint64_t* FirmID, uint64_t* SubFirmID);
/* Release text (command 210) into ReleaseVersion, which must hold 100 bytes; always
 * NUL-terminated, empty on failure; 100 when the text does not fit; NULL gives 2. */
PAX_API uint16_t pax_get_release_version(uint16_t connect_no, char* ReleaseVersion);
/* The library's version date, 20221117; returns 0. */
PAX_API uint16_t pax_get_card_lib_version(uint64_t* version);
/* Number of coordinate systems (command 71); 2 is delivered when the command fails, and
 * the result is the exchange's. */
PAX_API uint16_t pax_get_total_liners(uint16_t connect_no, uint64_t* count);

/* Controller limits (command 324), fields in the controller's order; their meaning is the
 * controller's. */
typedef struct PaxSysMaxInfo {
  uint16_t word16_a[4];
  uint32_t word32_a;
  uint16_t word16_b[6];
  uint32_t word32_b[2];
} PaxSysMaxInfo;
/* NULL max_info gives 2; a reply shorter than the 32 bytes of the record gives 503. */
PAX_API uint16_t pax_get_sys_max_info(uint16_t connect_no, PaxSysMaxInfo* max_info);

/* ---- Serial number ---- */

PAX_API uint16_t pax_write_sn(uint16_t connect_no, uint64_t sn);
PAX_API uint16_t pax_read_sn(uint16_t connect_no, uint64_t* sn);
/* digits[16]: entry i is hexadecimal digit i of the number (entry 0 the lowest), a value
 * 0 to 15 (not a character). NULL, or an entry above 15, gives 2 before anything is sent. */
PAX_API uint16_t pax_write_sn_numstring(uint16_t connect_no, const char* digits);
PAX_API uint16_t pax_read_sn_numstring(uint16_t connect_no, char* digits);

/* ---- Addresses, flash ---- */

/* Configured IPv4 address text with its NUL (command 501); NULL gives 2. */
PAX_API uint16_t pax_set_ipaddr(uint16_t connect_no, const char* ipaddr);
/* Configured address text (command 502) into ipaddr, which must hold 16 bytes; NULL gives 2. */
PAX_API uint16_t pax_get_ipaddr(uint16_t connect_no, char* ipaddr);
/* Formats the controller's flash (command 319, 10 s time-out for this exchange). */
PAX_API uint16_t pax_format_flash(uint16_t connect_no);

/* ---- Controller serial ports (values passed through; their meaning is the controller's) ---- */

PAX_API uint16_t pax_set_com(uint16_t connect_no, uint16_t port, int32_t rate, uint16_t code1, uint16_t code2,
                             uint16_t code3);
/* Words the reply does not carry are 0; on failure every given output is 0. */
PAX_API uint16_t pax_get_com(uint16_t connect_no, uint8_t port, uint64_t* rate, int16_t* code1, int16_t* code2,
                             int16_t* code3);

/* ---- Passwords (at most 15 characters; never traced) ---- */

PAX_API uint16_t pax_enter_password(uint16_t connect_no, const char* text);
PAX_API uint16_t pax_modify_password(uint16_t connect_no, const char* old_text, const char* new_text);

/* ---- Clock, CPU and memory ---- */

/* The controller's clock as six values (command 382); a reply with fewer than six gives
 * 503. Each output is skipped when NULL. */
PAX_API uint16_t pax_rtc_get_time(uint16_t connect_no, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                                  int32_t* minute, int32_t* second);
PAX_API uint16_t pax_rtc_set_time(uint16_t connect_no, int32_t year, int32_t month, int32_t day, int32_t hour,
                                  int32_t minute, int32_t second);
/* CPU load and memory use (command 5420); a reply shorter than 8 bytes gives 503; on
 * failure every given output is 0. */
PAX_API uint16_t pax_get_cpu_mem_state(uint16_t connect_no, float* cpu_used, int32_t* mem_used);

PAX_EXTERN_C_END

#endif
