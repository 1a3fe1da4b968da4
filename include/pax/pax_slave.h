/* libpax Modbus slave: the answering side of the controller's frame protocol, for an
 * application that plays a device on a link it drives itself. The slave owns no link and no
 * thread: the application feeds received bytes in and sends through its own hook.
 *
 * Served requests: read coils (1), read holding registers (3), write single coil (5), write
 * single register (6), write multiple coils (15), write multiple registers (16) through the
 * register hooks, and custom frames (70) through the custom hook. Functions 2 and 4, and a
 * served function whose hook is not installed, get exception 1. A request addressed to
 * neither the slave's address nor 8, or with a bad CRC, gets no reply.
 *
 * Exception codes sent: 1 function not served; 2 a hook failed, or start + count runs past
 * address 65535; 3 a write request whose byte count does not match its count (15: (count +
 * 7) / 8, 16: 2 x count); 4 a read of more than 2039 coils or 127 registers.
 *
 * Result codes: 0 done; 501 bad argument (a null pointer, address 0, a packet length below 6
 * or above 2044, no send hook: a bug in the caller); 503 a request announcing a custom
 * packet below 6 or above 2044 bytes; 504 a byte 0 where an address was expected, or a CRC
 * mismatch; 505 more bytes than announced, or a custom reply that was not sent (the custom
 * hook failed or built a packet below 6 or above 2044 bytes); any other value is the send
 * hook's own result.
 *
 * Threading: one slave record is used by one thread at a time (feeding, serving, SetID);
 * all hooks run on that thread, and must not feed the same slave again. ModbusS_AutoUp may
 * run on any thread: it only reads the slave's send hook (which must then tolerate being
 * called from two threads) and builds in the shared ModbusS_m_AutoUpBuff under a
 * library-wide lock, so a send hook must not call ModbusS_AutoUp itself. */
#ifndef PAX_SLAVE_H
#define PAX_SLAVE_H

#include <stdbool.h>
#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

enum {
  PAX_SLAVE_BUFFER = 2048,   /* bytes of every slave buffer: the largest frame */
  PAX_SLAVE_NO_REPLY = 506   /* custom hook result: the request wants no reply */
};

typedef struct strModbusSlave strModbusSlave;

/* Puts one frame on the link; 0 = sent. */
typedef int (*ModbusSSendFunc)(strModbusSlave* slave, const uint8_t* bytes, uint32_t length);
/* Called for every received chunk, to restart the application's gap timer. */
typedef int (*ModbusSGapRestartFunc)(strModbusSlave* slave);
/* True when the pause since the previous chunk ends a partial request. */
typedef bool (*ModbusSGapEndFunc)(strModbusSlave* slave);
/* Serves a custom request. request: the request packet (its u16 length first, then command
 * code and handle), valid during the call. reply: a zeroed reply packet of capacity 2044
 * bytes; write a packet of 6 to 2044 bytes there, its u16 length first (the handle is filled
 * in after). A shorter or longer one is not sent (505).
 * Return 0 to send it, PAX_SLAVE_NO_REPLY to send nothing, anything else to fail. */
typedef int (*ModbusSCustomFunc)(strModbusSlave* slave, const uint8_t* request, uint8_t* reply);
/* Register hooks: 0 = done; anything else fails the request with exception 2. */
typedef int (*ModbusSSet0xFunc)(uint16_t address, uint8_t value);   /* value 0 or 1 */
typedef int (*ModbusSGet0xFunc)(uint16_t address, uint8_t* value);  /* non-zero = on */
typedef int (*ModbusSSet4xFunc)(uint16_t address, uint16_t value);
typedef int (*ModbusSGet4xFunc)(uint16_t address, uint16_t* value);

/* The slave record; the application allocates it and installs the hooks it serves. */
struct strModbusSlave {
  uint8_t m_ucSlaveID;                          /* own address (8 after ModbusS_Init) */
  uint8_t m_SendBuf[PAX_SLAVE_BUFFER];          /* the reply frame being built */
  ModbusSSendFunc m_pSendFunc;                  /* required */
  ModbusSGapRestartFunc m_pStartDelayTimerFunc; /* optional */
  ModbusSGapEndFunc m_pIfDelayTimerEndFunc;     /* optional */
  ModbusSCustomFunc m_pCustomFunc;
  ModbusSSet0xFunc m_pSet0xFunc;
  ModbusSGet0xFunc m_pGet0xFunc;
  ModbusSSet4xFunc m_pSet4xFunc;
  ModbusSGet4xFunc m_pGet4xFunc;
  uint32_t m_uiRecvCount;                       /* bytes assembled; 0 = waiting for an address */
  uint32_t m_uiRecvExpect;                      /* length of the request; 0 = not known yet */
  uint8_t m_RecvBuf[PAX_SLAVE_BUFFER];          /* the request being assembled */
  void* m_pOwner;                               /* free for the application (hooks reach it) */
};

/* The unsolicited frame being sent by ModbusS_AutoUp; one for the whole library. */
PAX_API extern uint8_t ModbusS_m_AutoUpBuff[PAX_SLAVE_BUFFER];

/* Clears the record (hooks, counts, buffers, owner) and sets the address to 8: 0, or 501 for
 * a null slave. */
PAX_API int ModbusS_Init(strModbusSlave* slave);
/* Sets the slave's own address: 0, or 501 for address 0 or a null slave. */
PAX_API int ModbusS_SetID(strModbusSlave* slave, uint8_t address);
/* Feeds one received chunk (length bytes): drops a partial request when the gap hook says
 * so, calls the gap restart hook, then steps the receive machine for every byte; complete
 * requests are served on the way. 0, or 501 for a null slave or null bytes with length > 0. */
PAX_API int ModbusS_OnReceive(strModbusSlave* slave, const uint8_t* bytes, uint32_t length);
/* One step of the receive machine: 0 (also for a request dropped for its address or an
 * unknown function), 503, 504, 505, or the result of serving a completed request. */
PAX_API int ModbusS_OnReceiveOneByte(strModbusSlave* slave, uint8_t byte);
/* Sends packet (its own u16 length L, 6 to 2044) as an unsolicited frame (address 8,
 * function 71): 501 for a bad argument or no send hook, else the send hook's result. */
PAX_API int ModbusS_AutoUp(strModbusSlave* slave, const uint8_t* packet);
/* Serve the request lying in m_RecvBuf and send the reply (or exception reply): 0 or the
 * send hook's result; 501 for a null slave or no send hook; ModbusS_ProcessCustom also 505
 * (see the custom hook) and 0 without sending when the hook answered PAX_SLAVE_NO_REPLY. */
PAX_API int ModbusS_ProcessFD1(strModbusSlave* slave);
PAX_API int ModbusS_ProcessFD3(strModbusSlave* slave);
PAX_API int ModbusS_ProcessFD5(strModbusSlave* slave);
PAX_API int ModbusS_ProcessFD6(strModbusSlave* slave);
PAX_API int ModbusS_ProcessFD15(strModbusSlave* slave);
PAX_API int ModbusS_ProcessFD16(strModbusSlave* slave);
PAX_API int ModbusS_ProcessCustom(strModbusSlave* slave);
/* Sends the 5-byte exception reply: the request's address (the own address when none was
 * received), function | 128, code. 0, 501 or the send hook's result. */
PAX_API int ModbusS_SendErrAck(strModbusSlave* slave, uint8_t function, uint8_t code);

PAX_EXTERN_C_END

#endif
