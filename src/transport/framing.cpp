// Framing master: CRC tables, frame builders, the custom and register exchanges, and the
// receive state machine that assembles, checks and matches reply frames.
#include "transport/framing.h"

#include <array>
#include <algorithm>
#include <cstring>

uint16_t uicurhandle = 0;

namespace {

struct ModbusCrcTables {
  std::array<uint8_t, 256> hi{};
  std::array<uint8_t, 256> lo{};
};

// The two classic byte tables of CRC-16/MODBUS (reflected 0xA001): entry i holds the CRC
// of the single byte i, split into the byte sent first (hi) and second (lo).
constexpr ModbusCrcTables make_modbus_tables() {
  ModbusCrcTables t;
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    t.hi[i] = static_cast<uint8_t>(crc & 0xFF);
    t.lo[i] = static_cast<uint8_t>(crc >> 8);
  }
  return t;
}

constexpr ModbusCrcTables kModbusTables = make_modbus_tables();
constexpr const std::array<uint8_t, 256>& auchCRCHi = kModbusTables.hi;
constexpr const std::array<uint8_t, 256>& auchCRCLo = kModbusTables.lo;
static_assert(auchCRCHi[1] == 0xC1 && auchCRCLo[1] == 0xC0 && auchCRCHi[255] == 0x40 &&
              auchCRCLo[255] == 0x40);

// CRC-16/XMODEM table (polynomial 0x1021, not reflected) for file images.
constexpr std::array<uint16_t, 256> make_xmodem_table() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    t[i] = static_cast<uint16_t>(crc);
  }
  return t;
}

constexpr std::array<uint16_t, 256> crc16tab = make_xmodem_table();
static_assert(crc16tab[1] == 0x1021 && crc16tab[255] == 0x1EF0);

// Frames whose covered part is longer than this travel with FF FF instead of a CRC.
constexpr uint32_t kCrcCoveredMax = 128;
constexpr uint32_t kExceptionFrame = 5;
constexpr uint32_t kEchoFrame = 8;

uint16_t get_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void put_le16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put_be16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

strModbusCustomPackageHead head_of(const uint8_t* frame) {
  strModbusCustomPackageHead h;
  std::memcpy(&h, frame, sizeof h);
  return h;
}

void reset_receive(strModbusMaster* m) {
  m->m_uiRecvCount = 0;
  m->m_uiRecvExpect = 0;
}

void clear_flags(strModbusMaster* m) {
  m->m_bIfWaitAck.store(0, std::memory_order_release);
  m->m_bIfReceiveValid.store(0, std::memory_order_release);
}

// Ends an exchange. Taken under the ack lock so the receive thread's last look at the
// buffers happens before the caller builds the next request.
void finish_exchange(strModbusMaster* m) {
  std::lock_guard lock(m->m_AckLock);
  clear_flags(m);
}

// Starts an exchange: under the ack lock a leftover reply is dropped, build() fills the send
// buffer and the request is marked as awaited, so the receive thread sees either nothing
// awaited or the finished new request.
template <class Build>
int begin_exchange(strModbusMaster* m, Build build) {
  std::lock_guard lock(m->m_AckLock);
  clear_flags(m);
  if (int rc = build(); rc != kMbOk) return rc;
  m->m_bIfWaitAck.store(1, std::memory_order_release);
  return kMbOk;
}

// Builds, sends and waits; on success the accepted reply lies in m_AckBuf and the caller
// reads it, then calls finish_exchange. On failure both flags are already clear.
template <class Build>
int run_exchange(strModbusMaster* m, uint32_t timeout_ms, Build build) {
  if (int rc = begin_exchange(m, build); rc != kMbOk) return rc;
  int rc = m->m_pSendFunc ? m->m_pSendFunc(m, m->m_SendBuf, m->m_uiSendLen) : kMbBadArg;
  if (rc != kMbOk) {
    finish_exchange(m);
    return rc;
  }
  return ModbusM_WaitReceive(m, timeout_ms);
}

int finish_frame(strModbusMaster* m, uint32_t len) {
  pax::put_frame_crc(m->m_SendBuf, len);
  m->m_uiSendLen = len;
  return kMbOk;
}

int combine_address_word(strModbusMaster* m, uint8_t fn, uint16_t address, uint16_t word) {
  if (!m) return kMbBadArg;
  m->m_SendBuf[0] = m->m_ucSlaveID;
  m->m_SendBuf[1] = fn;
  put_be16(m->m_SendBuf + 2, address);
  put_be16(m->m_SendBuf + 4, word);
  return finish_frame(m, kEchoFrame);
}

// Lays a packet of length len into the send buffer as a custom frame, CRC not yet written.
void combine_custom(strModbusMaster* m, const uint8_t* packet, uint32_t len) {
  m->m_SendBuf[0] = m->m_ucSlaveID;
  m->m_SendBuf[1] = kFnCustom;
  std::memcpy(m->m_SendBuf + 2, packet, len);
}

// A packet shorter than its own head could not carry a handle; one longer than a frame
// holds would overrun it.
bool packet_length_ok(const uint8_t* packet, uint32_t& len) {
  len = get_le16(packet);
  return len >= kModbusPacketHead && len <= kModbusPacketMax;
}

uint16_t next_handle() { return __atomic_fetch_add(&uicurhandle, uint16_t{1}, __ATOMIC_RELAXED); }

// Length of the frame whose function code is fn: 0 = learnt later from the frame itself,
// kUnknownFunction = not a frame this master takes.
constexpr uint32_t kUnknownFunction = ~0u;
uint32_t expected_length(uint8_t fn) {
  switch (fn) {
    case 1: case 2: case 3: case 4: case kFnCustom: case kFnUnsolicited:
      return 0;
    case kFnWriteCoil: case kFnWriteRegister: case kFnWriteCoils: case kFnWriteRegisters:
      return kEchoFrame;
    default:
      return fn > kFnException ? kExceptionFrame : kUnknownFunction;
  }
}

// Length learnt from the bytes so far (c of them): 0 = not yet, kUnknownFunction = the
// announced length cannot be a frame.
uint32_t learnt_length(const uint8_t* frame, uint32_t c) {
  uint8_t fn = frame[1];
  if (fn <= 4) return c == 3 ? frame[2] + 5u : 0;
  if (c != 4) return 0;
  uint32_t packet = get_le16(frame + 2);
  if (packet < kModbusPacketHead || packet + 4 > kModbusFrameMax) return kUnknownFunction;
  return packet + 4;
}

// Remembers the handle of a request that timed out; the oldest goes when the ring is full.
void remember_late(strModbusMaster* m, uint16_t handle) {
  if (m->m_ucLateCount == kLateHandles) {
    std::memmove(m->m_LateHandles, m->m_LateHandles + 1, (kLateHandles - 1) * sizeof(uint16_t));
    --m->m_ucLateCount;
  }
  m->m_LateHandles[m->m_ucLateCount++] = handle;
}

// True (and the handle forgotten) when a reply carries the handle of a timed-out request.
bool take_late(strModbusMaster* m, uint16_t handle) {
  for (uint32_t k = 0; k < m->m_ucLateCount; ++k) {
    if (m->m_LateHandles[k] != handle) continue;
    std::memmove(m->m_LateHandles + k, m->m_LateHandles + k + 1, (m->m_ucLateCount - k - 1) * sizeof(uint16_t));
    --m->m_ucLateCount;
    return true;
  }
  return false;
}

// Step 4.4 to 4.6 of a complete frame: hand it to the waiting caller if it answers the
// request. Returns true when it was taken.
bool accept_reply(strModbusMaster* m, uint32_t len) {
  std::lock_guard lock(m->m_AckLock);
  const uint8_t* f = m->m_RecvBuf;
  if (f[1] == kFnCustom && take_late(m, get_le16(f + 6))) return false;  // answers a timed-out request
  if (m->m_bIfWaitAck.load(std::memory_order_acquire) == 0 ||
      m->m_bIfReceiveValid.load(std::memory_order_acquire) != 0)
    return false;
  strModbusCustomPackageHead sent = head_of(m->m_SendBuf), got = head_of(f);
  if (!ModbusM_IfAckMatch(&sent, &got)) return false;
  std::memcpy(m->m_AckBuf, f, len);
  m->m_uiAckLen = len;
  m->m_ucLateCount = 0;
  m->m_bIfReceiveValid.store(1, std::memory_order_release);
  return true;
}

int complete_frame(strModbusMaster* m) {
  uint32_t len = m->m_uiRecvCount;
  reset_receive(m);
  const uint8_t* f = m->m_RecvBuf;
  if (f[0] != m->m_ucSlaveID && f[0] != kModbusSlaveId) return kMbOk;
  if (!pax::frame_crc_ok(f, len)) return kMbSkipped;
  if (f[1] == kFnUnsolicited) {
    if (m->m_pAutoUpGate) m->m_pAutoUpGate(m, f + 2);
    else if (m->m_pAutoUpFunc) m->m_pAutoUpFunc(m, f + 2);
    return kMbOk;
  }
  if (accept_reply(m, len) && m->m_pReplyReadyFunc) m->m_pReplyReadyFunc(m);
  return kMbOk;
}

// Common tail of the register reads: a reply whose byte count is not `bytes` is refused.
int check_byte_count(strModbusMaster* m, uint32_t bytes) {
  if (m->m_uiAckLen != bytes + 5 || m->m_AckBuf[2] != bytes) {
    finish_exchange(m);
    return kMbBadReply;
  }
  return kMbOk;
}

}  // namespace

namespace pax {

uint16_t crc16_modbus(const uint8_t* data, uint32_t n) {
  uint8_t a = 0xFF, b = 0xFF;
  for (uint32_t k = 0; k < n; ++k) {
    uint8_t i = a ^ data[k];
    a = b ^ auchCRCHi[i];
    b = auchCRCLo[i];
  }
  return static_cast<uint16_t>(a | b << 8);
}

void put_frame_crc(uint8_t* frame, uint32_t frame_len) {
  if (frame_len < 2) return;
  uint32_t covered = frame_len - 2;
  uint16_t crc = (covered >= 1 && covered <= kCrcCoveredMax) ? crc16_modbus(frame, covered) : 0xFFFF;
  put_le16(frame + covered, crc);
}

bool frame_crc_ok(const uint8_t* frame, uint32_t frame_len) {
  if (frame_len < 3) return false;
  uint32_t covered = frame_len - 2;
  uint16_t want = covered <= kCrcCoveredMax ? crc16_modbus(frame, covered) : 0xFFFF;
  return get_le16(frame + covered) == want;
}

}  // namespace pax

uint16_t CRC16Ex(const uint8_t* buffer, int length) {
  if (!buffer || length <= 0) return 0;
  uint16_t crc = 0;
  for (int k = 0; k < length; ++k)
    crc = static_cast<uint16_t>(crc << 8) ^ crc16tab[((crc >> 8) ^ buffer[k]) & 0xFF];
  return crc;
}

int AddCrcEx(uint8_t* buffer, int length) {
  if (!buffer || length < 0) return kMbBadArg;
  put_be16(buffer + length, CRC16Ex(buffer, length));
  return kMbOk;
}

int ModbusM_Init(strModbusMaster* m) {
  if (!m) return kMbBadArg;
  // Field by field: the record holds a mutex and atomics that must not be overwritten.
  m->m_ucSlaveID = kModbusSlaveId;
  m->m_ucLinkType = 0;
  m->m_uiSendLen = 0;
  std::memset(m->m_SendBuf, 0, sizeof m->m_SendBuf);
  m->m_uiAckLen = 0;
  std::memset(m->m_AckBuf, 0, sizeof m->m_AckBuf);
  reset_receive(m);
  std::memset(m->m_RecvBuf, 0, sizeof m->m_RecvBuf);
  m->m_pSendFunc = nullptr;
  m->m_pStartTimerFunc = nullptr;
  m->m_pWaitTimerEndFunc = nullptr;
  m->m_pStartDelayTimerFunc = nullptr;
  m->m_pIfDelayTimerEndFunc = nullptr;
  m->m_pAutoUpFunc = nullptr;
  m->m_pReplyReadyFunc = nullptr;
  m->m_pOwner = nullptr;
  clear_flags(m);
  m->m_ucLateCount = 0;
  m->m_pAutoUpGate = nullptr;
  return kMbOk;
}

int ModbusM_SetSlaveID(strModbusMaster* m, uint8_t address) {
  if (!m || address == 0) return kMbBadArg;
  m->m_ucSlaveID = address;
  return kMbOk;
}

int ModbusM_ClearReceived(strModbusMaster* m) {
  if (!m) return kMbBadArg;
  finish_exchange(m);
  return kMbOk;
}

int ModbusM_CombineFD1(strModbusMaster* m, uint16_t address, uint16_t count) {
  return combine_address_word(m, kFnReadCoils, address, count);
}

int ModbusM_CombineFD3(strModbusMaster* m, uint16_t address, uint16_t count) {
  return combine_address_word(m, kFnReadRegisters, address, count);
}

int ModbusM_CombineFD5(strModbusMaster* m, uint16_t address, uint16_t on) {
  return combine_address_word(m, kFnWriteCoil, address, on ? 0xFF00 : 0x0000);
}

int ModbusM_CombineFD6(strModbusMaster* m, uint16_t address, uint16_t value) {
  return combine_address_word(m, kFnWriteRegister, address, value);
}

int ModbusM_CombineFD15(strModbusMaster* m, uint16_t address, uint16_t count, const uint8_t* bits) {
  if (!m || count > kMaxWriteCoils || (count && !bits)) return kMbBadArg;
  uint32_t bytes = (count + 7u) / 8u;
  combine_address_word(m, kFnWriteCoils, address, count);
  m->m_SendBuf[6] = static_cast<uint8_t>(bytes);
  if (bytes) std::memcpy(m->m_SendBuf + 7, bits, bytes);
  if (count % 8) m->m_SendBuf[6 + bytes] &= static_cast<uint8_t>((1u << (count % 8)) - 1);
  return finish_frame(m, bytes + 9);
}

int ModbusM_CombineFD16(strModbusMaster* m, uint16_t address, uint16_t count, const uint16_t* values) {
  if (!m || 2u * count + 9 > kMaxRegisterFrame || (count && !values)) return kMbBadArg;
  combine_address_word(m, kFnWriteRegisters, address, count);
  m->m_SendBuf[6] = static_cast<uint8_t>(2 * count);
  for (uint16_t k = 0; k < count; ++k) put_be16(m->m_SendBuf + 7 + 2 * k, values[k]);
  return finish_frame(m, 2u * count + 9);
}

bool ModbusM_IfAckMatch(const strModbusCustomPackageHead* sent, const strModbusCustomPackageHead* got) {
  if (!sent || !got) return false;
  // An exception reply carries no command code: the function code alone matches it.
  if (got->function == sent->function + kFnException) return true;
  if (got->function != sent->function) return false;
  return sent->function != kFnCustom || got->command == sent->command;
}

int ModbusM_CheckAck(strModbusMaster* m) {
  if (!m) return kMbBadArg;
  const uint8_t sent = m->m_SendBuf[1], got = m->m_AckBuf[1];
  if (got == sent + kFnException) return kMbException + m->m_AckBuf[2];
  if (got != sent) return kMbWrongFunction;
  if (sent == kFnCustom && get_le16(m->m_AckBuf + 4) != get_le16(m->m_SendBuf + 4)) return kMbBadReply;
  return kMbOk;
}

int ModbusM_WaitReceive(strModbusMaster* m, uint32_t timeout_ms) {
  if (!m) return kMbBadArg;
  m->m_bIfWaitAck.store(1, std::memory_order_release);
  int rc = m->m_pStartTimerFunc ? m->m_pStartTimerFunc(m, timeout_ms) : kMbOk;
  bool have_reply;
  {
    std::lock_guard lock(m->m_AckLock);
    m->m_bIfWaitAck.store(0, std::memory_order_release);
    // A reply accepted in the instant the wait gave up still counts.
    have_reply = m->m_bIfReceiveValid.load(std::memory_order_acquire) != 0;
    if (have_reply) rc = kMbOk;
    else if (rc == kMbOk) rc = m->m_pStartTimerFunc ? kMbNoReply : kMbTimeout;
    if (rc != kMbOk) clear_flags(m);
  }
  if (rc != kMbOk) return rc;
  rc = ModbusM_CheckAck(m);
  if (rc != kMbOk) finish_exchange(m);
  return rc;
}

int ModbusM_SendCustom(strModbusMaster* m, const uint8_t* packet, uint8_t* reply, uint32_t timeout_ms) {
  uint32_t len = 0;
  if (!m || !packet || !reply || !packet_length_ok(packet, len)) return kMbBadArg;
  uint16_t handle = 0;
  int rc = run_exchange(m, timeout_ms, [&] {
    combine_custom(m, packet, len);
    handle = next_handle();
    put_le16(m->m_SendBuf + 6, handle);
    return finish_frame(m, len + 4);
  });
  if (rc == kMbTimeout) {
    std::lock_guard lock(m->m_AckLock);
    remember_late(m, handle);
  }
  if (rc != kMbOk) return rc;
  // The receive machine only accepts custom frames whose length field matches the frame.
  uint32_t n = get_le16(m->m_AckBuf + 2);
  if (n > m->m_uiAckLen - 4) n = m->m_uiAckLen - 4;
  std::memcpy(reply, m->m_AckBuf + 2, n);
  finish_exchange(m);
  return kMbOk;
}

int ModbusM_SendCustomNoAck(strModbusMaster* m, const uint8_t* packet) {
  uint32_t len = 0;
  if (!m || !packet || !packet_length_ok(packet, len)) return kMbBadArg;
  {
    std::lock_guard lock(m->m_AckLock);
    combine_custom(m, packet, len);
    finish_frame(m, len + 4);
  }
  return m->m_pSendFunc ? m->m_pSendFunc(m, m->m_SendBuf, m->m_uiSendLen) : kMbBadArg;
}

int ModbusM_Set0x(strModbusMaster* m, uint16_t address, uint16_t count, const uint8_t* bits, uint32_t timeout_ms) {
  if (count == 0) return kMbOk;
  if (!m || !bits || count > kMaxWriteCoils) return kMbBadArg;
  int rc = run_exchange(m, timeout_ms, [&] {
    return count == 1 ? ModbusM_CombineFD5(m, address, bits[0] & 1) : ModbusM_CombineFD15(m, address, count, bits);
  });
  if (rc == kMbOk) finish_exchange(m);
  return rc;
}

int ModbusM_Get0x(strModbusMaster* m, uint16_t address, uint16_t count, uint8_t* bits, uint32_t timeout_ms) {
  if (count == 0) return kMbOk;
  if (!m || !bits || count > kMaxReadCoils) return kMbBadArg;
  int rc = run_exchange(m, timeout_ms, [&] { return ModbusM_CombineFD1(m, address, count); });
  if (rc != kMbOk) return rc;
  uint32_t bytes = (count + 7u) / 8u;
  if (int bad = check_byte_count(m, bytes); bad != kMbOk) return bad;
  std::memcpy(bits, m->m_AckBuf + 3, bytes);
  if (count % 8) bits[bytes - 1] &= static_cast<uint8_t>((1u << (count % 8)) - 1);
  finish_exchange(m);
  return kMbOk;
}

int ModbusM_Get4x(strModbusMaster* m, uint16_t address, uint16_t count, uint16_t* values, uint32_t timeout_ms) {
  if (count == 0) return kMbOk;
  if (!m || !values || count > kMaxReadRegisters) return kMbBadArg;
  int rc = run_exchange(m, timeout_ms, [&] { return ModbusM_CombineFD3(m, address, count); });
  if (rc != kMbOk) return rc;
  if (int bad = check_byte_count(m, 2u * count); bad != kMbOk) return bad;
  for (uint16_t k = 0; k < count; ++k)
    values[k] = static_cast<uint16_t>(m->m_AckBuf[3 + 2 * k] << 8 | m->m_AckBuf[4 + 2 * k]);
  finish_exchange(m);
  return kMbOk;
}

int ModbusM_Set4x(strModbusMaster* m, uint16_t address, uint16_t count, const uint16_t* values, uint32_t timeout_ms) {
  if (count == 0) return kMbOk;
  if (!m || !values || 2u * count + 9 > kMaxRegisterFrame) return kMbBadArg;
  int rc = run_exchange(m, timeout_ms, [&] {
    return count == 1 ? ModbusM_CombineFD6(m, address, values[0]) : ModbusM_CombineFD16(m, address, count, values);
  });
  if (rc == kMbOk) finish_exchange(m);
  return rc;
}

int ModbusM_OnReceiveOneByte(strModbusMaster* m, uint8_t byte) {
  if (!m) return kMbBadArg;
  uint32_t c = m->m_uiRecvCount;
  if (c == 0) {
    if (byte != m->m_ucSlaveID && byte != kModbusSlaveId) return kMbSkipped;
    m->m_RecvBuf[0] = byte;
    m->m_uiRecvCount = 1;
    m->m_uiRecvExpect = 0;
    return kMbOk;
  }
  if (c == 1) {
    uint32_t e = expected_length(byte);
    if (e == kUnknownFunction) {
      reset_receive(m);
      return kMbOk;
    }
    m->m_RecvBuf[1] = byte;
    m->m_uiRecvCount = 2;
    m->m_uiRecvExpect = e;
    return kMbOk;
  }
  if (c >= kModbusFrameMax) {  // cannot happen: every learnt length is at most a frame
    reset_receive(m);
    return kMbOverrun;
  }
  m->m_RecvBuf[c++] = byte;
  m->m_uiRecvCount = c;
  uint32_t e = m->m_uiRecvExpect;
  if (e == 0) {
    e = learnt_length(m->m_RecvBuf, c);
    if (e == kUnknownFunction) {
      reset_receive(m);
      return kMbBadReply;
    }
    m->m_uiRecvExpect = e;
    return kMbOk;
  }
  if (c == e) return complete_frame(m);
  if (c > e) {
    reset_receive(m);
    return kMbOverrun;
  }
  return kMbOk;
}

int ModbusM_OnReceive(strModbusMaster* m, const uint8_t* bytes, uint32_t length) {
  if (!m || !bytes) return kMbOk;
  if (m->m_pIfDelayTimerEndFunc && m->m_pIfDelayTimerEndFunc(m)) reset_receive(m);
  if (m->m_pStartDelayTimerFunc) m->m_pStartDelayTimerFunc(m);
  for (uint32_t k = 0; k < length;) {
    // Inside a frame whose length is known the body needs no decision per byte: take all but
    // its last byte in one copy and let the machine see that one, which completes the frame.
    const uint32_t c = m->m_uiRecvCount;
    const uint32_t e = m->m_uiRecvExpect;
    if (c >= 2 && e > c + 1 && e <= kModbusFrameMax) {
      const uint32_t n = std::min(e - c - 1, length - k);
      std::memcpy(m->m_RecvBuf + c, bytes + k, n);
      m->m_uiRecvCount = c + n;
      k += n;
      continue;
    }
    ModbusM_OnReceiveOneByte(m, bytes[k++]);
  }
  return kMbOk;
}
