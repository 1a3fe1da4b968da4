// Framing master: Modbus-RTU-shaped frames, the custom packet exchange (function 70), the
// standard register functions, both CRCs and the byte-at-a-time receive state machine.
#ifndef PAX_TRANSPORT_FRAMING_H
#define PAX_TRANSPORT_FRAMING_H

#include <atomic>
#include <cstdint>
#include <mutex>

#include "pax/pax_transport.h"

inline constexpr uint32_t kModbusFrameMax = 2048;   // whole frame: address .. CRC
inline constexpr uint32_t kModbusPacketMax = 2044;  // command packet inside a custom frame
inline constexpr uint32_t kModbusPacketHead = 6;    // length, command, handle
inline constexpr uint8_t kModbusSlaveId = 8;
inline constexpr uint8_t kFnReadCoils = 1;
inline constexpr uint8_t kFnReadRegisters = 3;
inline constexpr uint8_t kFnWriteCoil = 5;
inline constexpr uint8_t kFnWriteRegister = 6;
inline constexpr uint8_t kFnWriteCoils = 15;
inline constexpr uint8_t kFnWriteRegisters = 16;
inline constexpr uint8_t kFnCustom = 70;
inline constexpr uint8_t kFnUnsolicited = 71;
inline constexpr uint8_t kFnException = 128;  // added to the function code of an exception reply

// Largest reads one reply frame can carry (its byte count is one byte).
inline constexpr uint16_t kMaxReadRegisters = 127;
inline constexpr uint16_t kMaxReadCoils = 2040;
inline constexpr uint16_t kMaxWriteCoils = 1968;
inline constexpr uint32_t kMaxRegisterFrame = 255;
inline constexpr uint32_t kLateHandles = 32;  // timed-out handles remembered for late replies

// Result codes of the framing layer.
inline constexpr int kMbOk = 0;
inline constexpr int kMbTimeout = 3;
inline constexpr int kMbBadArg = 501;
inline constexpr int kMbNoReply = 502;
inline constexpr int kMbBadReply = 503;
inline constexpr int kMbSkipped = 504;
inline constexpr int kMbOverrun = 505;
inline constexpr int kMbWrongFunction = 510;
inline constexpr int kMbException = 520;

using ModbusSendFunc = int (*)(strModbusMaster*, const uint8_t*, uint32_t);
using ModbusStartTimerFunc = int (*)(strModbusMaster*, uint32_t);
using ModbusMasterFunc = int (*)(strModbusMaster*);
using ModbusIfDelayEndFunc = bool (*)(strModbusMaster*);
using ModbusAutoUpFunc = int (*)(strModbusMaster*, const uint8_t*);

struct strModbusMaster {
  uint8_t m_ucSlaveID;
  uint8_t m_ucLinkType;
  uint32_t m_uiSendLen;
  uint8_t m_SendBuf[kModbusFrameMax];
  uint32_t m_uiAckLen;
  uint8_t m_AckBuf[kModbusFrameMax];
  uint32_t m_uiRecvCount;
  uint32_t m_uiRecvExpect;
  uint8_t m_RecvBuf[kModbusFrameMax + 4];
  ModbusSendFunc m_pSendFunc;
  ModbusStartTimerFunc m_pStartTimerFunc;
  ModbusMasterFunc m_pWaitTimerEndFunc;
  ModbusMasterFunc m_pStartDelayTimerFunc;
  ModbusIfDelayEndFunc m_pIfDelayTimerEndFunc;
  ModbusAutoUpFunc m_pAutoUpFunc;
  // Called by the receive thread right after it has published a reply, so a blocked wait
  // wakes at once; may be null (the wait then only sees the flag).
  ModbusMasterFunc m_pReplyReadyFunc;
  void* m_pOwner;
  // Shared between the caller and the receive thread: the reply copy is published by
  // m_bIfReceiveValid (release), read only after seeing it (acquire).
  std::atomic<uint8_t> m_bIfWaitAck;
  std::atomic<uint8_t> m_bIfReceiveValid;
  // Serialises the receive thread's match-copy-publish against the caller's clear-and-rebuild,
  // so a reply is never matched against a half-built request.
  std::mutex m_AckLock;
  // Handles of the requests that timed out since the last accepted reply (the most recent
  // kLateHandles of them): a reply carrying one is dropped, once. Under m_AckLock.
  uint16_t m_LateHandles[kLateHandles];
  uint8_t m_ucLateCount;
  // When set, unsolicited packets go here instead of straight to m_pAutoUpFunc, so the owner
  // can run the hook later (never while a thread that feeds holds a lock the hook may need).
  ModbusAutoUpFunc m_pAutoUpGate;
};

namespace pax {

// CRC-16/MODBUS as sent: the low byte of the result goes first on the wire.
uint16_t crc16_modbus(const uint8_t* data, uint32_t n);
// Writes the two CRC bytes at the end of a frame of frame_len bytes: the real CRC when the
// covered part is 1..128 bytes, FF FF beyond that.
void put_frame_crc(uint8_t* frame, uint32_t frame_len);
// True when the last two bytes of the frame are what put_frame_crc would write.
bool frame_crc_ok(const uint8_t* frame, uint32_t frame_len);

}  // namespace pax

#endif
