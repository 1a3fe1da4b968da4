// Fuzz target for the Modbus slave: any byte stream, in any chunking and with partial requests
// ended by the gap now and then, is assembled inside the slave's buffers, and every frame the
// slave sends is sound (a served function or an exception, a length that matches its own
// fields, a good CRC). A mode fixes up the CRC of each frame so mutations reach the serving.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pax/pax_slave.h"
#include "transport/framing.h"

namespace {

// The register hooks fail on addresses whose low byte is 0xEE, so exception 2 gets exercised.
constexpr uint8_t kFailingLow = 0xEE;
uint16_t g_registers[65536];
uint8_t g_coils[65536];

int set0x(uint16_t a, uint8_t v) {
  if (v > 1) std::abort();  // the slave hands on 0 or 1 only
  if ((a & 0xFF) == kFailingLow) return 1;
  g_coils[a] = v;
  return 0;
}
int get0x(uint16_t a, uint8_t* v) {
  if ((a & 0xFF) == kFailingLow) return 1;
  *v = g_coils[a];
  return 0;
}
int set4x(uint16_t a, uint16_t v) {
  if ((a & 0xFF) == kFailingLow) return 1;
  g_registers[a] = v;
  return 0;
}
int get4x(uint16_t a, uint16_t* v) {
  if ((a & 0xFF) == kFailingLow) return 1;
  *v = g_registers[a];
  return 0;
}

// Custom requests: the first payload byte picks the answer: an echo, no reply, a failure, or
// a reply of a length taken from the request (sometimes outside 6..2044).
int custom(strModbusSlave*, const uint8_t* request, uint8_t* reply) {
  uint16_t len = 0;
  std::memcpy(&len, request, 2);
  if (len < kModbusPacketHead || len > kModbusPacketMax) std::abort();
  const uint8_t pick = len > kModbusPacketHead ? request[kModbusPacketHead] : 0;
  switch (pick % 4) {
    case 0: std::memcpy(reply, request, len); return 0;
    case 1: return PAX_SLAVE_NO_REPLY;
    case 2: return 7;
    default: {
      uint16_t out = 0;
      if (len >= kModbusPacketHead + 3) std::memcpy(&out, request + kModbusPacketHead + 1, 2);
      std::memcpy(reply, &out, 2);
      return 0;
    }
  }
}

void check_frame(const uint8_t* f, uint32_t n) {
  if (n < 5 || n > kModbusFrameMax || !pax::frame_crc_ok(f, n)) std::abort();
  const uint8_t fn = f[1];
  if (fn == kFnCustom || fn == kFnUnsolicited) {
    const uint32_t len = f[2] | f[3] << 8;
    if (len + 4 != n || len < kModbusPacketHead || len > kModbusPacketMax) std::abort();
  } else if (fn & kFnException) {
    if (n != 5 || f[2] < 1 || f[2] > 4) std::abort();
  } else if (fn == kFnReadCoils || fn == kFnReadRegisters) {
    if (uint32_t{f[2]} + 5 != n) std::abort();
  } else if (fn == kFnWriteCoil || fn == kFnWriteRegister || fn == kFnWriteCoils || fn == kFnWriteRegisters) {
    if (n != 8) std::abort();
  } else {
    std::abort();
  }
}

int send(strModbusSlave*, const uint8_t* bytes, uint32_t length) {
  check_frame(bytes, length);
  return 0;
}

bool g_gap_ends = false;
bool gap_end(strModbusSlave*) { return g_gap_ends; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static strModbusSlave slave;
  ModbusS_Init(&slave);
  slave.m_pSendFunc = send;
  slave.m_pIfDelayTimerEndFunc = gap_end;
  slave.m_pCustomFunc = custom;
  slave.m_pSet0xFunc = set0x;
  slave.m_pGet0xFunc = get0x;
  slave.m_pSet4xFunc = set4x;
  slave.m_pGet4xFunc = get4x;
  const uint8_t mode = data[0];
  if (mode & 0x80) ModbusS_SetID(&slave, static_cast<uint8_t>(1 + data[1] % 247));
  const size_t chunk = 1 + data[1] % 64;
  std::vector<uint8_t> stream;
  if (mode & 1) {
    // CRC fix-up: the rest is [frame length][frame bytes without CRC] ..., each frame closed
    // with the CRC the slave checks (FF FF for long frames).
    for (size_t at = 2; at < size;) {
      const size_t n = std::min<size_t>(data[at] | (mode & 2 ? data[at + 1 < size ? at + 1 : at] << 8 : 0), 2046);
      at += mode & 2 ? 2 : 1;
      const size_t take = std::min(n, size > at ? size - at : 0);
      const size_t start = stream.size();
      stream.insert(stream.end(), data + at, data + at + take);
      stream.resize(start + n + 2);
      pax::put_frame_crc(stream.data() + start, static_cast<uint32_t>(n + 2));
      at += take;
    }
  } else {
    stream.assign(data + 2, data + size);
  }
  for (size_t at = 0, k = 0; at < stream.size(); at += chunk, ++k) {
    const size_t n = std::min(chunk, stream.size() - at);
    g_gap_ends = (mode & 4) && k % 3 == 2;
    ModbusS_OnReceive(&slave, stream.data() + at, static_cast<uint32_t>(n));
    if (slave.m_uiRecvCount > PAX_SLAVE_BUFFER || slave.m_uiRecvExpect > PAX_SLAVE_BUFFER) std::abort();
  }
  return 0;
}
