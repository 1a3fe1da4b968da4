/* libpax result codes: one number space shared by the library and the controller, and the
 * (informational) error text table.
 *
 * Every call returns its code; none keeps a last-error value. The pax_ calls return the code
 * as a 16-bit value: a controller result passes in its low 16 bits, and a non-zero result
 * whose low 16 bits are 0 comes back as 65535 so that a failure never reads as success. */
#ifndef PAX_ERRORS_H
#define PAX_ERRORS_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

enum {
  PAX_OK = 0,
  PAX_ERR_NO_SOCKET = 1,          /* the TCP send path found no socket */
  PAX_ERR_ARG = 2,                /* bad argument: a bug in the caller, or data too long for a packet */
  PAX_ERR_TIMEOUT = 3,            /* no accepted reply in time; connect not made in time */
  PAX_ERR_AXIS_BUSY = 4,          /* the call needs a stopped axis */
  PAX_ERR_RESOURCE = 6,           /* socket, option, lock, thread, memory or file read failed */
  PAX_ERR_SERIAL = 7,             /* opening or setting up the serial port failed */
  PAX_ERR_NO_CONNECTION = 9,      /* connect_no above 254, or its connection is not open */
  PAX_ERR_SEND = 10,              /* a TCP send failed; the connection has been closed */
  PAX_ERR_ALREADY_OPEN = 11,      /* this connection number is already open */
  PAX_ERR_FILE_CHECK = 12,        /* a program file failed its integrity check */
  PAX_ERR_NAME_TOO_LONG = 13,     /* a file name longer than 1024 characters */
  PAX_ERR_WRONG_CONTROLLER = 14,  /* a program file made for another controller */
  PAX_ERR_BUFFER_SMALL = 15,      /* the caller's buffer is too small for the data read */
  PAX_ERR_NOT_SUPPORTED = 17,     /* the controller does not know the command */
  PAX_ERR_AXIS_STATE = 22,        /* the axis state refuses the operation */
  PAX_ERR_OBSOLETE = 24,          /* the function is not supported (obsolete entry point) */
  PAX_ERR_TOO_MUCH_DATA = 100,    /* the reply carries more data than the caller's capacity */
  PAX_ERR_FRAME = 501,            /* frame not built: bad argument, too long, too many registers */
  PAX_ERR_NO_REPLY = 502,         /* a wait ended without an accepted reply */
  PAX_ERR_REPLY = 503,            /* reply message error: wrong byte count, command code or length */
  PAX_ERR_BYTE = 504,             /* byte not accepted or CRC mismatch (receive machine only) */
  PAX_ERR_OVERRUN = 505,          /* more bytes than the frame announced (receive machine only) */
  PAX_ERR_FUNCTION = 510,         /* the reply's function code differs from the request's */
  PAX_ERR_EXCEPTION = 520,        /* 520 + x: Modbus exception reply with exception code x */
  PAX_ERR_CONTROLLER_WIDE = 65535 /* a non-zero result whose low 16 bits are 0 */
};

/* One record of the error text table. */
typedef struct strErrString {
  int32_t code;
  char text[256];
} strErrString;

/* Two records: 0 "NO ERR", 1 "UNKOWN ERR". Informational; the library does not read it. */
PAX_API extern const strErrString command_m_errstring[2];

/* The controller keeps no error texts the library could ask for: returns 0 and, when
 * description is given, leaves it an empty string (description must hold 1 byte). */
PAX_API int RVPAXGetErrcodeDescription(int errcode, char* description);

PAX_EXTERN_C_END

#endif
