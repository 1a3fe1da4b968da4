/* libpax transport layer: framing master (Modbus-RTU-shaped frames with a custom function 70),
 * connection objects, the serial line and the CRCs. These lower layers are exported for
 * applications that need them; most applications only use the pax_ calls.
 *
 * Result codes: 0 success, 1 no socket, 2 bad argument, 3 time-out (or the connection closed
 * while waiting), 6 no resource (socket, option or thread), 7 serial port failed, 9 connection
 * not open, 10 send failed (a TCP connection is then closed), 501 frame not built (bad
 * argument), 502 wait ended without reply, 503 reply message error, 504 byte skipped or CRC
 * mismatch, 505 more bytes than announced, 510 wrong function code in reply, 520 + x Modbus
 * exception x (521 illegal function, 522 illegal data address, ...).
 *
 * Threading: the ModbusM_ calls work on one master and are not synchronised against each
 * other except through the connection object; call them on a master you own, or through the
 * ModbusMConnect_ calls, which any number of threads may use on one connection (exchanges
 * run one after the other). Opening and closing a connection must not race with each other. */
#ifndef PAX_TRANSPORT_H
#define PAX_TRANSPORT_H

#include <stdbool.h>
#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* Opaque to C callers: the framing master and the connection object. */
typedef struct strModbusMaster strModbusMaster;
typedef struct strModbusMConnect strModbusMConnect;

/* The first bytes of a custom frame, used to match a reply with its request. */
typedef struct __attribute__((packed)) strModbusCustomPackageHead {
  uint8_t address;
  uint8_t function;
  uint16_t length;  /* packet length, little-endian */
  uint16_t command; /* command code, little-endian */
} strModbusCustomPackageHead;

/* ---- CRCs ---- */

/* CRC-16/XMODEM of a file image (polynomial 0x1021, initial 0); 0 for length <= 0 or a
 * null buffer. */
PAX_API uint16_t CRC16Ex(const uint8_t* buffer, int length);
/* Writes CRC16Ex(buffer, length) behind the first length bytes, high byte first; the buffer
 * must hold length + 2 bytes. Returns 0, or 501 for a null buffer or negative length. */
PAX_API int AddCrcEx(uint8_t* buffer, int length);

/* ---- Framing master ---- */

/* Library-wide handle counter stamped into every custom frame sent with a reply (wraps). */
PAX_API extern uint16_t uicurhandle;

/* Resets the master: address 8, flags, lengths, counters and hooks cleared. 501 if null. */
PAX_API int ModbusM_Init(strModbusMaster* master);
/* Sets the address of sent frames; 0 or a null master gives 501. */
PAX_API int ModbusM_SetSlaveID(strModbusMaster* master, uint8_t address);
/* Clears the waiting and reply-held flags. */
PAX_API int ModbusM_ClearReceived(strModbusMaster* master);
/* One custom exchange: packet (its own u16 length field, at most 2044) out with a fresh
 * handle, wait up to timeout_ms, copy the reply packet into reply (at least 2044 bytes).
 * 501 for a null argument or a packet length below 6 or above 2044; send-hook codes; 3
 * time-out; 502; 503; 510; 520 + x. */
PAX_API int ModbusM_SendCustom(strModbusMaster* master, const uint8_t* packet, uint8_t* reply, uint32_t timeout_ms);
/* One custom frame without waiting; the handle in the packet is sent as it is. */
PAX_API int ModbusM_SendCustomNoAck(strModbusMaster* master, const uint8_t* packet);
/* Coils: one coil uses function 5 (bit 0 of bits[0]), several function 15 (at most 1968). */
PAX_API int ModbusM_Set0x(strModbusMaster* master, uint16_t address, uint16_t count, const uint8_t* bits, uint32_t timeout_ms);
/* Reads count coils (function 1, at most 2040) into bits[(count + 7) / 8]; bits beyond count
 * in the last byte are cleared. 503 when the reply's byte count is not (count + 7) / 8. */
PAX_API int ModbusM_Get0x(strModbusMaster* master, uint16_t address, uint16_t count, uint8_t* bits, uint32_t timeout_ms);
/* Reads count holding registers (function 3, at most 127) into values[count], host order.
 * 503 (nothing copied) when the reply's byte count is not 2 x count. */
PAX_API int ModbusM_Get4x(strModbusMaster* master, uint16_t address, uint16_t count, uint16_t* values, uint32_t timeout_ms);
/* Registers: one uses function 6, several function 16 (at most 123). */
PAX_API int ModbusM_Set4x(strModbusMaster* master, uint16_t address, uint16_t count, const uint16_t* values, uint32_t timeout_ms);
/* Feeds one received chunk to the receive state machine (receive thread only); returns 0. */
PAX_API int ModbusM_OnReceive(strModbusMaster* master, const uint8_t* bytes, uint32_t length);
/* One step of the receive state machine: 0, or 503/504/505 for a dropped byte or frame. */
PAX_API int ModbusM_OnReceiveOneByte(strModbusMaster* master, uint8_t byte);
/* Waits for the reply of the frame just sent and checks it (0, 3, 502, CheckAck codes). */
PAX_API int ModbusM_WaitReceive(strModbusMaster* master, uint32_t timeout_ms);
/* Checks the accepted reply against the sent frame: 0, 503, 510 or 520 + x. */
PAX_API int ModbusM_CheckAck(strModbusMaster* master);
/* True when the received frame answers the sent one. */
PAX_API bool ModbusM_IfAckMatch(const strModbusCustomPackageHead* sent, const strModbusCustomPackageHead* received);
/* Build the request of that function code in the master's send buffer; 501 for a null
 * master or a count the frame cannot carry. */
PAX_API int ModbusM_CombineFD1(strModbusMaster* master, uint16_t address, uint16_t count);
PAX_API int ModbusM_CombineFD3(strModbusMaster* master, uint16_t address, uint16_t count);
PAX_API int ModbusM_CombineFD5(strModbusMaster* master, uint16_t address, uint16_t on);
PAX_API int ModbusM_CombineFD6(strModbusMaster* master, uint16_t address, uint16_t value);
PAX_API int ModbusM_CombineFD15(strModbusMaster* master, uint16_t address, uint16_t count, const uint8_t* bits);
PAX_API int ModbusM_CombineFD16(strModbusMaster* master, uint16_t address, uint16_t count, const uint16_t* values);

/* ---- Connection object ---- */

/* The TCP connection object that last started a custom exchange; not read by the library. */
PAX_API extern strModbusMConnect* pCurNetModbusMConnect;
/* Stored by the time-out setters; no transport path reads them. */
PAX_API extern uint32_t g_uiConnectTimeOutms;
PAX_API extern uint32_t g_uiSendTimeOutms;
PAX_API extern uint32_t g_uiRecvTimeOutms;

/* Milliseconds of the monotonic clock; wraps at 2^32. */
PAX_API uint32_t GetTickCount(void);

/* Opens a connection object. link_type 1: serial, address = device path (serial parameters
 * stored in the object beforehand); 2: TCP, address = "a.b.c.d" (port 502) or
 * "a.b.c.d:port" (1..65535). Results: 0; 2 null object, bad link type, bad address text or
 * a text of 1024 characters or more (nothing is connected); 3 connect refused or not made
 * within 5 s (the object stays closed); 6 socket, option or thread failure; 7 serial port
 * failure. A previous link of the object is closed first. Not to be called while other
 * threads use the object. */
PAX_API int ModbusMConnect_Init(int link_type, const char* address, strModbusMConnect* connect);
/* Opens the link of a prepared object and starts its threads (used by Init). */
PAX_API int ModbusMConnect_Connect(strModbusMConnect* connect);
/* Closes the connection: 0 (also when already closed: closing is idempotent), 9 for null.
 * Wakes a waiting exchange (it returns 3), stops and joins the connection's threads and
 * closes the descriptor. Called on one of the connection's own threads it only marks the
 * object closed; the threads are joined at the next close or open of the object. */
PAX_API int ModbusMConnect_Exit(strModbusMConnect* connect);
/* 1 when the object is open, else 0 (also for null). Any thread. */
PAX_API int ModbusMConnect_IfValid(const strModbusMConnect* connect);
/* One custom exchange under the request lock with the object's time-out; reply must hold
 * 2048 bytes. 9 when not open, else the codes of ModbusM_SendCustom. */
PAX_API int ModbusMConnect_SendCustom(strModbusMConnect* connect, const uint8_t* packet, uint8_t* reply);
/* One custom frame without a reply, under the request lock. 9, 501, 1, 10. */
PAX_API int ModbusMConnect_SendNoAck(strModbusMConnect* connect, const uint8_t* packet);
/* Register exchanges of the framing master under the request lock (9 when not open). */
PAX_API int ModbusMConnect_SendSet0x(strModbusMConnect* connect, uint16_t address, uint16_t count, const uint8_t* bits);
PAX_API int ModbusMConnect_SendGet0x(strModbusMConnect* connect, uint16_t address, uint16_t count, uint8_t* bits);
PAX_API int ModbusMConnect_SendGet4x(strModbusMConnect* connect, uint16_t address, uint16_t count, uint16_t* values);
PAX_API int ModbusMConnect_SendSet4x(strModbusMConnect* connect, uint16_t address, uint16_t count, const uint16_t* values);
/* The master's send hook: puts the bytes on the link. TCP: every byte within the send
 * time-out, else the connection is closed and 10; 1 without socket. Serial: 10 on a short
 * write. 2 for a bad link type, 9 when the owner is not open. Callers hold the request lock. */
PAX_API int ModbusMConnect_Send(strModbusMaster* master, const uint8_t* bytes, uint32_t length);
/* The master's wait hook, on the calling thread. Over TCP the caller reads its own reply from
 * the socket and feeds the master (in slices of at most 20 ms, so StopTimer from another
 * thread or closing ends the wait soon); over a serial line it blocks until the reader thread
 * has accepted the reply. 0 when a reply was accepted or the wait was ended early, 3 on
 * time-out or when the connection closed meanwhile. */
PAX_API int ModbusMConnect_StartTimer(strModbusMaster* master, uint32_t timeout_ms);
/* Ends a pending wait early (the exchange then returns 502 unless a reply is there). */
PAX_API int ModbusMConnect_StopTimer(strModbusMaster* master);
/* Gap timer between received chunks: note this chunk / has more than 999 ms passed. */
PAX_API int ModbusMConnect_StartDelayTimer(strModbusMaster* master);
PAX_API bool ModbusMConnect_GetIfDelayTimerEnd(strModbusMaster* master);
/* Unsolicited-frame hook: does nothing, returns 0. A connection's unsolicited packets reach the
 * master's hook on the thread that read them, once it holds neither the request lock nor the
 * link, in order of arrival (up to 4096 bytes of them wait; beyond that they are dropped). */
PAX_API int ModbusMConnect_AutoUp(strModbusMaster* master, const uint8_t* packet);
/* Thread bodies of a connection, started by Init: the TCP receive thread (reads only while no
 * exchange waits: frames on an idle link, late replies, the peer's close), the serial reader
 * (feeds every byte; stops at a hung-up line) and the heartbeat. */
PAX_API void* ModbusMConnect_EthTask(void* connect);
PAX_API void* ModbusMConnect_ComTask(void* connect);
PAX_API void* ModbusMConnect_HeartTask(void* connect);
/* Prints "net shut down!!!" on standard output; no handler is installed by the library. */
PAX_API void custom_handle(int signal_number);

/* ---- Serial line ---- */

/* Descriptor of the serial port opened last; -1 when none. */
PAX_API extern int uart_fd1;

/* Opens and sets up a serial port as uart_fd1: baud 2400..230400 (others 9600), data bits
 * 7 or 8 (others 5), parity 1 odd, 2 even, else none; stop 2 = two stop bits. 0 or -1. */
PAX_API int uart_init(const char* path, int baud, int data_bits, int parity, int stop_bits);
/* Opens a port for reading and writing (no controlling terminal, blocking): fd or -1. */
PAX_API int open_port(const char* path);
/* Raw mode, speed, size, parity letter (N/E/O, either case) and stop bits: 0 or -1. */
PAX_API int set_opt(int fd, int baud, int data_bits, char parity, int stop_bits);
/* Reads what is waiting (up to size bytes) without blocking: bytes read, 0 when none. */
PAX_API int read_serial(uint8_t* buffer, int size);
PAX_API int read_tty(int fd, uint8_t* buffer, int size);
/* Writes all bytes (bounded wait when the port is full): bytes written. */
PAX_API int write_serial(const uint8_t* bytes, int length);
PAX_API int write_tty(int fd, const uint8_t* bytes, int length);
/* Closes uart_fd1 when it was opened by uart_init (a connection's port is closed by closing
 * the connection); uart_fd1 becomes -1. */
PAX_API int close_port(void);
/* Applies set_opt to uart_fd1 and stores the values on success: 0 or -1. */
PAX_API int set_serial_opt(int baud, int data_bits, char parity, int stop_bits);
/* Reads back the values stored last (each output skipped when null). Returns 0. */
PAX_API int get_serial_opt(int* baud, int* data_bits, char* parity, int* stop_bits);

PAX_EXTERN_C_END

#endif
