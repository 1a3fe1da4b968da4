/* libpax board start-up: opening a connection and learning what the controller is (model,
 * versions, axis and IO counts, capability levels) into its card record, closing it, the
 * resets, and the total-count queries of the controller and its fieldbus.
 *
 * Result codes: 0 done; 2 a missing address text or a link type other than 1 or 2; 3 TCP
 * connect not made within 5 s; 6 no socket or thread; 7 serial port failure; 9 connect_no
 * above 254 or not open; 11 the number is already open (the open connection is left as it
 * is); a transport code (1, 3, 10, 501..505, 510, 520 + x) or the controller's result.
 * A non-zero result whose low 16 bits are 0 comes back as 65535.
 *
 * Threading: init and close write the card record that every other call reads without
 * locks: do not init or close a connect_no while other threads use it. */
#ifndef PAX_INIT_H
#define PAX_INIT_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* Link-type bits of pax_board_init's type. */
#define PAX_LINK_SERIAL 1
#define PAX_LINK_TCP 2
#define PAX_INIT_NO_DISCOVERY 0x80    /* open only, nothing sent */
#define PAX_INIT_SHORT_DISCOVERY 0x8000 /* axis count and software id only */

/* 0 at load; board discovery sets it to 0, the ENI and mapping-file generators merge their
 * catalogue while it is 0 and then set it to 1. */
PAX_API extern uint8_t DeviceInfoListIfLoad;

/* Opens connect_no (type bits 0..6 the link, 0x80 no discovery, 0x8000 short discovery;
 * pconnectstring the dotted IPv4 address, optionally "a.b.c.d:port", or the serial device)
 * and fills its card record. The record (and the extension-module flag) starts zeroed.
 * When a discovery step that asks for the controller's identity fails with a transport
 * code, the connection is closed again, the slot freed and that code returned; a controller
 * that does not answer a query keeps the model defaults and init returns 0. The short
 * discovery closes, frees and returns the code on any failure of its software-id query.
 * Axis counts from the controller are capped at 64. */
PAX_API uint16_t pax_board_init(uint16_t connect_no, uint16_t type, const char* pconnectstring, uint32_t dwBaudRate);
/* As pax_board_init with the serial line's data bits, parity and stop bits; looks for the
 * extension module whatever the type bits; 0x8000 has no meaning. */
PAX_API uint16_t pax_board_init_ex(uint16_t connect_no, uint16_t type, const char* pconnectstring, uint32_t dwBaudRate,
                                   uint32_t dwByteSize, uint32_t dwParity, uint32_t dwStopBits);
/* Closes the connection and frees the card record slot when it is in use; traces the close's
 * own result and returns 0 (9 above 254). */
PAX_API uint16_t pax_board_close(uint16_t connect_no);
/* Command 82 (pax_board_reset) or 80 (pax_soft_reset), then pax_board_close; returns the
 * command's result. */
PAX_API uint16_t pax_board_reset(uint16_t connect_no);
PAX_API uint16_t pax_soft_reset(uint16_t connect_no);
/* Fieldbus restarts (command 247 with 0, 2, 4); CANopen falls back to command 80 on 17. */
PAX_API uint16_t zels_reset_canopen(uint16_t connect_no);
PAX_API uint16_t zels_reset_etc(uint16_t connect_no);
PAX_API uint16_t zels_reset_rtex(uint16_t connect_no);

/* Card discovery of an open connect_no: fills its card record (counts start at the model
 * table's defaults). Returns the first failure of the identity queries (commands 74, 73,
 * 75), else 0 whatever the later queries answered. */
PAX_API int GetCardInf(uint16_t connect_no);

/* Controller totals. */
/* Axes of the controller (command 76); count written on success when given. */
PAX_API uint16_t pax_get_total_axes(uint16_t connect_no, uint64_t* count);
/* Inputs and outputs (settings 70 and 71); 65535 is delivered for a count that cannot be
 * read, and the result is the code of the first read that failed. */
PAX_API uint16_t pax_get_total_ionum(uint16_t connect_no, uint16_t* in, uint16_t* out);
/* Analog inputs and outputs (command 228); a count the reply does not carry is 0. */
PAX_API uint16_t pax_get_total_adcnum(uint16_t connect_no, uint16_t* ad, uint16_t* da);

/* Fieldbus totals. The counts are always written when given. */
/* Bus axes (command 1000, or 76 when it is not supported) plus "g_AxisNumNet"; returns the
 * result of reading that variable. */
PAX_API uint16_t zels_get_total_axes(uint16_t connect_no, uint64_t* count);
/* Bus inputs and outputs (command 1002, or settings 70/71 at 255) plus "g_InputNumNet" and
 * "g_OutputNumNet"; the sums stop at 65535. Returns 0 when out is given and was read,
 * else the result of command 1002. */
PAX_API uint16_t zels_get_total_ionum(uint16_t connect_no, uint16_t* in, uint16_t* out);
PAX_API uint16_t zels_get_total_adcnum(uint16_t connect_no, int16_t* ad, int16_t* da);
PAX_API uint16_t rvzel_get_total_axes(uint16_t connect_no, uint64_t* count);
PAX_API uint16_t rvzel_get_total_ionum(uint16_t connect_no, uint16_t* in, uint16_t* out);
PAX_API uint16_t rvzel_get_total_adcnum(uint16_t connect_no, int16_t* ad, int16_t* da);

PAX_EXTERN_C_END

#endif
