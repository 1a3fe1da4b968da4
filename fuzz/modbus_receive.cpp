// Fuzz target for the framing master's receive path: any byte stream, in any chunking, with
// or without a request awaiting its reply, leaves the machine inside its buffers, and an
// accepted reply is always a whole frame that answers the request sent. A mode fixes up the
// CRC of each frame, so mutations get past it to the checks behind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "transport/framing.h"

namespace {

int send_nothing(strModbusMaster*, const uint8_t*, uint32_t) { return 0; }
int auto_up(strModbusMaster*, const uint8_t* packet) {
  // An unsolicited packet handed on must carry at least its own head.
  uint16_t len = 0;
  std::memcpy(&len, packet, 2);
  if (len < 6 || len > kModbusPacketMax) std::abort();
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  auto m = std::make_unique<strModbusMaster>();
  ModbusM_Init(m.get());
  m->m_pSendFunc = send_nothing;
  m->m_pAutoUpFunc = auto_up;
  // The first byte picks the request awaited: a custom packet for command 66 or a register read.
  const bool custom = data[0] & 1;
  if (custom) {
    uint8_t packet[8] = {8, 0, 66, 0, 0, 0, 3, 0};
    std::memcpy(m->m_SendBuf + 2, packet, sizeof packet);
    m->m_SendBuf[0] = 8;
    m->m_SendBuf[1] = kFnCustom;
    m->m_uiSendLen = 12;
  } else {
    ModbusM_CombineFD3(m.get(), 0, 4);
  }
  m->m_bIfWaitAck = (data[0] & 2) ? 1 : 0;
  // CRC fix-up: the rest is [frame length lo][hi][frame bytes without CRC] ..., each frame
  // closed with the CRC the master checks (FF FF for long frames).
  std::vector<uint8_t> stream;
  if (data[0] & 4) {
    for (size_t at = 2; at + 2 <= size;) {
      const size_t n = std::min<size_t>(data[at] | data[at + 1] << 8, kModbusFrameMax);
      at += 2;
      const size_t take = std::min(n, size - at);
      const size_t start = stream.size();
      stream.insert(stream.end(), data + at, data + at + take);
      stream.resize(start + n + 2);
      pax::put_frame_crc(stream.data() + start, static_cast<uint32_t>(n + 2));
      at += take;
    }
  } else {
    stream.assign(data + 2, data + size);
  }
  // The second byte sets the chunk size, so every split of the stream gets exercised.
  const size_t chunk = 1 + data[1] % 64;
  for (size_t at = 0; at < stream.size(); at += chunk) {
    const size_t n = std::min(chunk, stream.size() - at);
    ModbusM_OnReceive(m.get(), stream.data() + at, static_cast<uint32_t>(n));
    if (m->m_uiRecvCount > kModbusFrameMax) std::abort();
    if (m->m_bIfReceiveValid) {
      if (m->m_uiAckLen < 5 || m->m_uiAckLen > kModbusFrameMax) std::abort();
      if ((m->m_AckBuf[1] & 0x7F) != m->m_SendBuf[1]) std::abort();
      if (ModbusM_CheckAck(m.get()) == 0 && custom && m->m_AckBuf[4] != 66) std::abort();
      m->m_bIfReceiveValid = 0;
    }
  }
  return 0;
}
