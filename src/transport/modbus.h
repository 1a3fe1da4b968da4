// Framing master: Modbus-RTU-shaped frames, the custom packet exchange (function 70), the
// standard register functions, both CRCs and the byte-at-a-time receive state machine.
#ifndef PAX_TRANSPORT_MODBUS_H
#define PAX_TRANSPORT_MODBUS_H

#include <atomic>
#include <cstdint>
#include <mutex>

#include "pax/pax_transport.h"

inline constexpr uint32_t kModbusFrameMax = 2048;   // whole frame: address .. CRC
inline constexpr uint32_t kModbusPacketMax = 2044;  // command packet inside a custom frame
inline constexpr uint8_t kModbusSlaveId = 8;
inline constexpr uint8_t kFnCustom = 70;
inline constexpr uint8_t kFnUnsolicited = 71;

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
  void* m_pOwner;
  // Shared between the caller and the receive thread: the reply copy is published by
  // m_bIfReceiveValid (release), read only after seeing it (acquire).
  std::atomic<uint8_t> m_bIfWaitAck;
  std::atomic<uint8_t> m_bIfReceiveValid;
  // Serialises the receive thread's match-copy-publish against the caller's clear-and-rebuild.
  std::mutex m_AckLock;
  // Handle of the request that timed out last; one late reply carrying it is dropped.
  bool m_bHasLateHandle;
  uint16_t m_usLateHandle;
};

#endif
