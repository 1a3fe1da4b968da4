// Modbus slave: the request receive machine, the register and custom services behind the
// application's hooks, exception replies and unsolicited frames.
#include "pax/pax_slave.h"

#include <cstring>
#include <mutex>

#include "transport/framing.h"

uint8_t ModbusS_m_AutoUpBuff[PAX_SLAVE_BUFFER];

namespace {

static_assert(PAX_SLAVE_BUFFER == kModbusFrameMax);

// Largest reads one reply can carry: the reply's byte count is one byte.
constexpr uint16_t kSlaveMaxReadCoils = 2039;
constexpr uint16_t kSlaveMaxReadRegisters = 127;
constexpr uint32_t kRequestFixed = 8;        // functions 1 to 6
constexpr uint32_t kMultiHead = 7;           // functions 15, 16 up to their byte count
constexpr uint32_t kCustomHead = 4;          // address, function, packet length
constexpr uint32_t kReplyEcho = 8;           // replies to 5, 6, 15, 16
constexpr uint32_t kAddressSpace = 0x10000;

constexpr uint8_t kExIllegalFunction = 1;
constexpr uint8_t kExIllegalAddress = 2;
constexpr uint8_t kExIllegalValue = 3;
constexpr uint8_t kExDeviceFailure = 4;

// Guards ModbusS_m_AutoUpBuff, which every slave of the process shares.
std::mutex g_auto_up_lock;

uint16_t get_be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint16_t get_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void put_be16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

void reset(strModbusSlave* s) {
  s->m_uiRecvCount = 0;
  s->m_uiRecvExpect = 0;
}

// A packet carries at least its own head and, framed, fits one frame.
bool packet_length_ok(uint32_t length) {
  return length >= kModbusPacketHead && length + kCustomHead <= kModbusFrameMax;
}

// Replies go back to the address the request used (it may be the common address 8).
uint8_t reply_address(const strModbusSlave* s) { return s->m_RecvBuf[0] ? s->m_RecvBuf[0] : s->m_ucSlaveID; }

uint16_t request_start(const strModbusSlave* s) { return get_be16(s->m_RecvBuf + 2); }
uint16_t request_word(const strModbusSlave* s) { return get_be16(s->m_RecvBuf + 4); }
uint8_t request_byte_count(const strModbusSlave* s) { return s->m_RecvBuf[6]; }

// The checks a request over count addresses passes before any hook runs: the exception
// code to answer, or 0 to serve it. Addresses must not wrap past 65535 onto address 0.

uint8_t refusal(uint16_t start, uint32_t count, bool count_ok, uint8_t count_code, bool has_hook) {
  if (!count_ok) return count_code;
  if (start + count > kAddressSpace) return kExIllegalAddress;
  if (!has_hook) return kExIllegalFunction;
  return 0;
}

// Frames the first len bytes of the send buffer (address and function are written here) and
// sends them.
int send_reply(strModbusSlave* s, uint8_t function, uint32_t len) {
  if (!s->m_pSendFunc) return kMbBadArg;
  s->m_SendBuf[0] = reply_address(s);
  s->m_SendBuf[1] = function;
  pax::put_frame_crc(s->m_SendBuf, len);
  return s->m_pSendFunc(s, s->m_SendBuf, len);
}

// Replies to 5, 6, 15 and 16: address, function, the request's bytes 2 to 5, CRC.
int send_echo(strModbusSlave* s, uint8_t word_lo) {
  std::memcpy(s->m_SendBuf + 2, s->m_RecvBuf + 2, 3);
  s->m_SendBuf[5] = word_lo;
  return send_reply(s, s->m_RecvBuf[1], kReplyEcho);
}

// Hunting: any address but 0 starts a request, so frames to other slaves keep the machine
// in step; the address is judged once the request is complete.
int take_address(strModbusSlave* s, uint8_t byte) {
  if (byte == 0) return kMbSkipped;
  s->m_RecvBuf[0] = byte;
  s->m_uiRecvCount = 1;
  s->m_uiRecvExpect = 0;
  return kMbOk;
}

int take_function(strModbusSlave* s, uint8_t byte) {
  switch (byte) {
    case 1: case 2: case 3: case 4: case 5: case 6:
      s->m_uiRecvExpect = kRequestFixed;
      break;
    case kFnWriteCoils: case kFnWriteRegisters: case kFnCustom:
      s->m_uiRecvExpect = 0;
      break;
    default:
      reset(s);
      return kMbOk;
  }
  s->m_RecvBuf[1] = byte;
  s->m_uiRecvCount = 2;
  return kMbOk;
}

// Learns the request length from its own fields once they are in.
int learn_length(strModbusSlave* s) {
  const uint32_t c = s->m_uiRecvCount;
  const uint8_t fn = s->m_RecvBuf[1];
  if ((fn == kFnWriteCoils || fn == kFnWriteRegisters) && c == kMultiHead) {
    s->m_uiRecvExpect = request_byte_count(s) + 9u;
  } else if (fn == kFnCustom && c == kCustomHead) {
    const uint32_t length = get_le16(s->m_RecvBuf + 2);
    if (!packet_length_ok(length)) {
      reset(s);
      return kMbBadReply;
    }
    s->m_uiRecvExpect = length + kCustomHead;
  }
  return kMbOk;
}

int serve(strModbusSlave* s) {
  switch (s->m_RecvBuf[1]) {
    case kFnReadCoils: return ModbusS_ProcessFD1(s);
    case kFnReadRegisters: return ModbusS_ProcessFD3(s);
    case kFnWriteCoil: return ModbusS_ProcessFD5(s);
    case kFnWriteRegister: return ModbusS_ProcessFD6(s);
    case kFnWriteCoils: return ModbusS_ProcessFD15(s);
    case kFnWriteRegisters: return ModbusS_ProcessFD16(s);
    case kFnCustom: return ModbusS_ProcessCustom(s);
    default: return ModbusS_SendErrAck(s, s->m_RecvBuf[1], kExIllegalFunction);
  }
}

int complete(strModbusSlave* s) {
  const uint32_t len = s->m_uiRecvCount;
  // Reset first: the request stays in m_RecvBuf while it is served, and the machine is
  // already hunting again whatever a hook does.
  reset(s);
  const uint8_t address = s->m_RecvBuf[0];
  if (address != s->m_ucSlaveID && address != kModbusSlaveId) return kMbOk;
  if (!pax::frame_crc_ok(s->m_RecvBuf, len)) return kMbSkipped;
  return serve(s);
}

}  // namespace

int ModbusS_Init(strModbusSlave* slave) {
  if (!slave) return kMbBadArg;
  std::memset(slave, 0, sizeof *slave);
  slave->m_ucSlaveID = kModbusSlaveId;
  return kMbOk;
}

int ModbusS_SetID(strModbusSlave* slave, uint8_t address) {
  if (!slave || address == 0) return kMbBadArg;
  slave->m_ucSlaveID = address;
  return kMbOk;
}

int ModbusS_OnReceive(strModbusSlave* slave, const uint8_t* bytes, uint32_t length) {
  if (!slave || (!bytes && length > 0)) return kMbBadArg;
  if (slave->m_pIfDelayTimerEndFunc && slave->m_pIfDelayTimerEndFunc(slave)) reset(slave);
  if (slave->m_pStartDelayTimerFunc) slave->m_pStartDelayTimerFunc(slave);
  for (uint32_t i = 0; i < length; ++i) ModbusS_OnReceiveOneByte(slave, bytes[i]);
  return kMbOk;
}

int ModbusS_OnReceiveOneByte(strModbusSlave* slave, uint8_t byte) {
  if (!slave) return kMbBadArg;
  const uint32_t c = slave->m_uiRecvCount;
  const uint32_t e = slave->m_uiRecvExpect;
  if (c == 0) return take_address(slave, byte);
  if (c == 1) return take_function(slave, byte);
  // The record is the application's: never trust its counters to stay inside the buffer.
  if (c >= kModbusFrameMax || e > kModbusFrameMax || (e != 0 && c >= e)) {
    reset(slave);
    return kMbOverrun;
  }
  slave->m_RecvBuf[c] = byte;
  slave->m_uiRecvCount = c + 1;
  if (e == 0) {
    if (int rc = learn_length(slave); rc != kMbOk) return rc;
  }
  if (slave->m_uiRecvCount == slave->m_uiRecvExpect) return complete(slave);
  return kMbOk;
}

int ModbusS_AutoUp(strModbusSlave* slave, const uint8_t* packet) {
  if (!slave || !packet || !slave->m_pSendFunc) return kMbBadArg;
  const uint32_t length = get_le16(packet);
  if (!packet_length_ok(length)) return kMbBadArg;
  std::lock_guard lock(g_auto_up_lock);
  ModbusS_m_AutoUpBuff[0] = kModbusSlaveId;
  ModbusS_m_AutoUpBuff[1] = kFnUnsolicited;
  std::memcpy(ModbusS_m_AutoUpBuff + 2, packet, length);
  pax::put_frame_crc(ModbusS_m_AutoUpBuff, length + kCustomHead);
  return slave->m_pSendFunc(slave, ModbusS_m_AutoUpBuff, length + kCustomHead);
}

int ModbusS_ProcessFD1(strModbusSlave* slave) {
  if (!slave) return kMbBadArg;
  const uint16_t start = request_start(slave);
  const uint16_t count = request_word(slave);
  if (uint8_t ex = refusal(start, count, count <= kSlaveMaxReadCoils, kExDeviceFailure, slave->m_pGet0xFunc))
    return ModbusS_SendErrAck(slave, kFnReadCoils, ex);
  const uint32_t n = (count + 7u) / 8u;
  uint8_t* bits = slave->m_SendBuf + 3;
  std::memset(bits, 0, n);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t on = 0;
    if (slave->m_pGet0xFunc(static_cast<uint16_t>(start + i), &on) != 0)
      return ModbusS_SendErrAck(slave, kFnReadCoils, kExIllegalAddress);
    if (on) bits[i / 8] = static_cast<uint8_t>(bits[i / 8] | 1u << (i % 8));
  }
  slave->m_SendBuf[2] = static_cast<uint8_t>(n);
  return send_reply(slave, kFnReadCoils, n + 5);
}

int ModbusS_ProcessFD3(strModbusSlave* slave) {
  if (!slave) return kMbBadArg;
  const uint16_t start = request_start(slave);
  const uint16_t count = request_word(slave);
  if (uint8_t ex = refusal(start, count, count <= kSlaveMaxReadRegisters, kExDeviceFailure, slave->m_pGet4xFunc))
    return ModbusS_SendErrAck(slave, kFnReadRegisters, ex);
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t value = 0;
    if (slave->m_pGet4xFunc(static_cast<uint16_t>(start + i), &value) != 0)
      return ModbusS_SendErrAck(slave, kFnReadRegisters, kExIllegalAddress);
    put_be16(slave->m_SendBuf + 3 + 2 * i, value);
  }
  slave->m_SendBuf[2] = static_cast<uint8_t>(2 * count);
  return send_reply(slave, kFnReadRegisters, 2u * count + 5);
}

int ModbusS_ProcessFD5(strModbusSlave* slave) {
  if (!slave) return kMbBadArg;
  if (!slave->m_pSet0xFunc) return ModbusS_SendErrAck(slave, kFnWriteCoil, kExIllegalFunction);
  const uint8_t state = slave->m_RecvBuf[4];
  if (slave->m_pSet0xFunc(request_start(slave), state != 0 ? 1 : 0) != 0)
    return ModbusS_SendErrAck(slave, kFnWriteCoil, kExIllegalAddress);
  return send_echo(slave, 0);
}

int ModbusS_ProcessFD6(strModbusSlave* slave) {
  if (!slave) return kMbBadArg;
  if (!slave->m_pSet4xFunc) return ModbusS_SendErrAck(slave, kFnWriteRegister, kExIllegalFunction);
  if (slave->m_pSet4xFunc(request_start(slave), request_word(slave)) != 0)
    return ModbusS_SendErrAck(slave, kFnWriteRegister, kExIllegalAddress);
  return send_echo(slave, slave->m_RecvBuf[5]);
}

int ModbusS_ProcessFD15(strModbusSlave* slave) {
  if (!slave) return kMbBadArg;
  const uint16_t start = request_start(slave);
  const uint16_t count = request_word(slave);
  // The data bytes read are then exactly the announced ones, which the frame carried.
  // A count of 0 or beyond what one frame can carry is no request the master builds.
  const bool bytes_ok = count >= 1 && count <= kMaxWriteCoils && request_byte_count(slave) == (count + 7u) / 8u;
  if (uint8_t ex = refusal(start, count, bytes_ok, kExIllegalValue, slave->m_pSet0xFunc))
    return ModbusS_SendErrAck(slave, kFnWriteCoils, ex);
  const uint8_t* bits = slave->m_RecvBuf + kMultiHead;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t on = (bits[i / 8] >> (i % 8)) & 1u;
    if (slave->m_pSet0xFunc(static_cast<uint16_t>(start + i), on) != 0)
      return ModbusS_SendErrAck(slave, kFnWriteCoils, kExIllegalAddress);
  }
  return send_echo(slave, slave->m_RecvBuf[5]);
}

int ModbusS_ProcessFD16(strModbusSlave* slave) {
  if (!slave) return kMbBadArg;
  const uint16_t start = request_start(slave);
  const uint16_t count = request_word(slave);
  const bool bytes_ok = request_byte_count(slave) == 2u * count;
  if (uint8_t ex = refusal(start, count, bytes_ok, kExIllegalValue, slave->m_pSet4xFunc))
    return ModbusS_SendErrAck(slave, kFnWriteRegisters, ex);
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t value = get_be16(slave->m_RecvBuf + kMultiHead + 2 * i);
    if (slave->m_pSet4xFunc(static_cast<uint16_t>(start + i), value) != 0)
      return ModbusS_SendErrAck(slave, kFnWriteRegisters, kExIllegalAddress);
  }
  return send_echo(slave, slave->m_RecvBuf[5]);
}

int ModbusS_ProcessCustom(strModbusSlave* slave) {
  if (!slave) return kMbBadArg;
  if (!slave->m_pCustomFunc) return ModbusS_SendErrAck(slave, kFnCustom, kExIllegalFunction);
  uint8_t* reply = slave->m_SendBuf + 2;
  std::memset(reply, 0, kModbusFrameMax - 2);
  const int rc = slave->m_pCustomFunc(slave, slave->m_RecvBuf + 2, reply);
  if (rc == PAX_SLAVE_NO_REPLY) return kMbOk;
  if (rc != kMbOk) return kMbOverrun;
  const uint32_t length = get_le16(reply);
  if (!packet_length_ok(length)) return kMbOverrun;
  std::memcpy(reply + 4, slave->m_RecvBuf + 6, 2);  // the request's handle
  return send_reply(slave, kFnCustom, length + kCustomHead);
}

int ModbusS_SendErrAck(strModbusSlave* slave, uint8_t function, uint8_t code) {
  if (!slave) return kMbBadArg;
  slave->m_SendBuf[2] = code;
  return send_reply(slave, static_cast<uint8_t>(function | kFnException), 5);
}
