/* libpax transport layer: framing master (Modbus-RTU-shaped frames with a custom function 70),
 * connection objects, the serial line and the CRCs. These lower layers are exported for
 * applications that need them; most applications only use the pax_ calls.
 *
 * Result codes: 0 success, 1 no socket, 2 bad argument, 3 time-out, 6 no resource,
 * 7 serial port failed, 9 connection not open, 10 TCP send failed (connection closed),
 * 501 frame not built, 502 wait ended without reply, 503 reply message error,
 * 510 wrong function code in reply, 520 + x Modbus exception x. */
#ifndef PAX_TRANSPORT_H
#define PAX_TRANSPORT_H

#include <stdbool.h>
#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* Opaque to C callers: the framing master and the connection object. */
typedef struct strModbusMaster strModbusMaster;
typedef struct strModbusMConnect strModbusMConnect;

PAX_EXTERN_C_END

#endif
