// Modbus slave: served functions and their exception replies, custom requests, unsolicited
// frames and the request receive machine, with frames built by the fake controller's own
// encoder so the slave's CRC is checked against an independent one.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <thread>

#include "fixtures/fake_controller.h"
#include "pax/pax_slave.h"
#include "pax/pax_transport.h"
#include "transport/framing.h"

namespace {

using paxtest::Bytes;
using paxtest::frame_plain;
using paxtest::le;

// What the register hooks see; the hooks are plain C pointers, so they share one world.
struct World {
  // Reads go through operator[], so an address that no test has set reads as 0 and is added to the
  // table.
  std::map<uint16_t, uint16_t> regs;
  std::map<uint16_t, uint8_t> coils;
  std::vector<std::pair<uint16_t, uint16_t>> writes;  // address, value, in call order
  // An int rather than uint16_t, so that -1 matches no 16-bit address and the default fails
  // nowhere.
  int fail_at = -1;                                   // a hook at this address fails
  // The slave's custom hook is a plain pointer and cannot capture; it forwards here, so a test can
  // install a lambda that uses its locals. Set it before a 0x46 request arrives, as calling an
  // empty std::function throws.
  std::function<int(const uint8_t*, uint8_t*)> custom;
  int gap_restarts = 0;
  bool gap_over = false;
};
// Outlives the single test, so SetUp replaces it; otherwise table values, fail_at and recorded
// writes would leak into the next test.
World g;

// Register hooks over one of the world's tables; a hook at fail_at fails.
template <class T, std::map<uint16_t, T> World::*Table>
int read_hook(uint16_t a, T* v) {
  if (a == g.fail_at) return 1;
  *v = (g.*Table)[a];
  return 0;
}
// A failing write returns before the table and the log change, so g.writes lists accepted writes
// alone. Coil values are widened to 16 bits and share that list with register values.
template <class T, std::map<uint16_t, T> World::*Table>
int write_hook(uint16_t a, T v) {
  if (a == g.fail_at) return 1;
  (g.*Table)[a] = v;
  g.writes.emplace_back(a, v);
  return 0;
}

// Collects every frame a slave sends (m_pOwner points at the vector).
int collect(strModbusSlave* s, const uint8_t* bytes, uint32_t n) {
  // Copies the bytes, since the sender may reuse its buffer for the next frame, as happens with
  // the shared unsolicited-frame buffer.
  static_cast<std::vector<Bytes>*>(s->m_pOwner)->emplace_back(bytes, bytes + n);
  return 0;
}

// Plain Modbus fields go high byte first, 0x1234 as 12 34, whereas custom packets are built with
// le, low byte first.
Bytes be16(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Here b is the count for reads and multiple writes, and the value for single writes; tail holds
// the byte count and data of functions 15 and 16. request(8, 3, 10, 2) gives 08 03 00 0A 00 02
// plus two check bytes. Without a tail it doubles as the expected reply to a successful write,
// which echoes those six bytes.
Bytes request(uint8_t address, uint8_t fn, uint16_t a, uint16_t b, const Bytes& tail = {}) {
  return frame_plain(cat({{address, fn}, be16(a), be16(b), tail}));
}

class Slave : public ::testing::Test {
 protected:
  void SetUp() override {
    g = World{};
    ASSERT_EQ(ModbusS_Init(&s), 0);
    s.m_pOwner = &sent;
    s.m_pSendFunc = collect;
    s.m_pGet0xFunc = read_hook<uint8_t, &World::coils>;
    s.m_pSet0xFunc = write_hook<uint8_t, &World::coils>;
    s.m_pGet4xFunc = read_hook<uint16_t, &World::regs>;
    s.m_pSet4xFunc = write_hook<uint16_t, &World::regs>;
    s.m_pCustomFunc = [](strModbusSlave*, const uint8_t* req, uint8_t* reply) { return g.custom(req, reply); };
  }
  // Feeds bytes one at a time; returns the result of the last step.
  int feed(const Bytes& bytes) {
    // An error on an earlier byte is overwritten by the next result, so a test must end its input
    // on the byte whose result it wants.
    int rc = 0;
    for (uint8_t b : bytes) rc = ModbusS_OnReceiveOneByte(&s, b);
    return rc;
  }
  // Feeds one request and returns the single frame it produced (empty when none).
  Bytes exchange(const Bytes& req) {
    // Dropping earlier frames makes an empty result mean that this very request drew no reply.
    sent.clear();
    EXPECT_EQ(ModbusS_OnReceive(&s, req.data(), static_cast<uint32_t>(req.size())), 0);
    EXPECT_LE(sent.size(), 1u);
    return sent.empty() ? Bytes{} : sent.back();
  }
  strModbusSlave s;
  std::vector<Bytes> sent;
};

TEST_F(Slave, CustomGoldenExchangeEchoesTheHandle) {
  // Address 08, function 46, then the packet: length 8, command 0x42, handle 5, value 3, and last
  // the two check bytes.
  const Bytes golden_request{0x08, 0x46, 0x08, 0x00, 0x42, 0x00, 0x05, 0x00, 0x03, 0x00, 0xE5, 0x36};
  const Bytes golden_reply{0x08, 0x46, 0x0B, 0x00, 0x42, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x8C, 0xD3};
  Bytes seen;
  g.custom = [&](const uint8_t* req, uint8_t* reply) {
    // The hook gets the packet without address and function, starting at its length. Reading the
    // low length byte alone is enough for these 8 bytes.
    seen.assign(req, req + req[0]);
    // The hook leaves the handle at 0, yet the golden reply carries 5 there: the slave itself
    // copies the request's handle into the reply.
    const Bytes packet = le(uint16_t{11}, uint16_t{66}, uint16_t{0}, int32_t{0}, uint8_t{1});
    std::copy(packet.begin(), packet.end(), reply);
    return 0;
  };
  EXPECT_EQ(exchange(golden_request), golden_reply);
  EXPECT_EQ(seen, Bytes(golden_request.begin() + 2, golden_request.end() - 2));
}

TEST_F(Slave, CustomHookResults) {
  struct Case {
    const char* what;
    int rc;
    // Packet length the hook writes into its reply, which excludes address, function and check
    // bytes.
    uint16_t length;
    int expect_rc;
    bool sends;
  };
  // A frame holds 2048 bytes and four of them surround the packet, so 2044 is the longest reply
  // that fits and 2045 fails. The lower limit is the 6-byte head of length, command and handle,
  // hence the failure at 5.
  const Case cases[] = {
      {"no reply wanted", PAX_SLAVE_NO_REPLY, 10, 0, false},
      {"hook failed", 7, 10, 505, false},
      {"reply shorter than its head", 0, 5, 505, false},
      {"reply longer than a frame", 0, 2045, 505, false},
      {"largest reply", 0, 2044, 0, true},
  };
  const Bytes req = paxtest::frame_custom(70, le(uint16_t{6}, uint16_t{9}, uint16_t{0x0102}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.custom = [&](const uint8_t*, uint8_t* reply) {
      reply[0] = static_cast<uint8_t>(c.length);
      reply[1] = static_cast<uint8_t>(c.length >> 8);
      return c.rc;
    };
    sent.clear();
    // Fed by the byte rather than through exchange, which expects 0, because here the 505 raised
    // on completing the request is what matters.
    int rc = 0;
    for (uint8_t b : req) rc = ModbusS_OnReceiveOneByte(&s, b);
    EXPECT_EQ(rc, c.expect_rc);
    ASSERT_EQ(sent.size(), c.sends ? 1u : 0u);
    if (c.sends) {
      const Bytes& f = sent[0];
      ASSERT_EQ(f.size(), 2048u);
      // 0x07FC is 2044, and 02 01 is the request's handle 0x0102. The hook never set the command,
      // so the zeros between them must already have been in the buffer it was given.
      EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), (Bytes{0x08, 0x46, 0xFC, 0x07, 0x00, 0x00, 0x02, 0x01}));
      EXPECT_EQ(Bytes(f.end() - 2, f.end()), (Bytes{0xFF, 0xFF}));  // beyond the CRC cover
    }
  }
  // Without a hook the function counts as unsupported: 0x46 with the top bit set is 0xC6, followed
  // by exception code 1.
  s.m_pCustomFunc = nullptr;
  EXPECT_EQ(exchange(req), frame_plain({0x08, 0xC6, 0x01}));
}

TEST_F(Slave, ReadsAndTheirLimits) {
  g.regs = {{10, 0x1234}, {11, 0xABCD}};
  // Coils are packed lowest bit first, so 0 and 3 give 0x09 in the first byte and 9 gives 0x02 in
  // the second.
  g.coils = {{0, 1}, {3, 1}, {9, 1}};
  struct Case {
    const char* what;
    Bytes req;
    Bytes reply;
  };
  // Code 4 marks too large a count, 2 a range leaving the address space and 1 a function not
  // served. The wrapping cases miss by one address: 0xFFF8 + 9 is 65537, where 65536 would still
  // fit.
  const Case cases[] = {
      {"registers", request(8, 3, 10, 2), frame_plain({0x08, 0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD})},
      {"ten coils", request(8, 1, 0, 10), frame_plain({0x08, 0x01, 0x02, 0x09, 0x02})},
      {"128 registers", request(8, 3, 0, 128), frame_plain({0x08, 0x83, 0x04})},
      {"2040 coils", request(8, 1, 0, 2040), frame_plain({0x08, 0x81, 0x04})},
      {"registers wrapping past 65535", request(8, 3, 0xFFFF, 2), frame_plain({0x08, 0x83, 0x02})},
      {"coils wrapping past 65535", request(8, 1, 0xFFF8, 9), frame_plain({0x08, 0x81, 0x02})},
      {"input registers not served", request(8, 4, 0, 1), frame_plain({0x08, 0x84, 0x01})},
      {"discrete inputs not served", request(8, 2, 0, 1), frame_plain({0x08, 0x82, 0x01})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(exchange(c.req), c.reply);
  }
  // Address 11 is the last one in both ranges, 9 to 11 and 5 to 11, so a late failure must still
  // replace the whole reply with an exception instead of sending partial data.
  g.fail_at = 11;
  EXPECT_EQ(exchange(request(8, 3, 9, 3)), frame_plain({0x08, 0x83, 0x02}));
  EXPECT_EQ(exchange(request(8, 1, 5, 7)), frame_plain({0x08, 0x81, 0x02}));
  g.fail_at = -1;
  // The largest counts still served, one below the refused ones: 127 registers make 254 data bytes
  // and 2039 coils make 255.
  const Bytes most = exchange(request(8, 3, 0, 127));
  ASSERT_EQ(most.size(), 259u);
  EXPECT_EQ(most[2], 254);
  // Register 10 lies 20 bytes into the data, which starts after address, function and byte count.
  EXPECT_EQ(Bytes(most.begin() + 3 + 20, most.begin() + 27), (Bytes{0x12, 0x34, 0xAB, 0xCD}));
  // The 257 bytes ahead of the check are already too many for it, so FF FF stands in its place, as
  // in the largest custom reply.
  EXPECT_EQ(Bytes(most.end() - 2, most.end()), (Bytes{0xFF, 0xFF}));
  const Bytes coils = exchange(request(8, 1, 0, 2039));
  ASSERT_EQ(coils.size(), 260u);
  EXPECT_EQ(coils[2], 255);
  EXPECT_EQ(coils[3], 0x09);
  EXPECT_EQ(coils[4], 0x02);
  EXPECT_TRUE(g.writes.empty());
}

TEST_F(Slave, WritesAndTheirChecks) {
  EXPECT_EQ(exchange(request(8, 5, 7, 0xFF00)), request(8, 5, 7, 0xFF00));
  EXPECT_EQ(exchange(request(8, 5, 8, 0x0000)), request(8, 5, 8, 0x0000));
  EXPECT_EQ(exchange(request(8, 6, 300, 0xBEEF)), request(8, 6, 300, 0xBEEF));
  // Coils 20..29 from bits LSB first: 0b01100101, 0b10 -> on at 20, 22, 25, 26, 29.
  EXPECT_EQ(exchange(request(8, 15, 20, 10, {0x02, 0x65, 0x02})), request(8, 15, 20, 10));
  // Byte count 4 followed by the values 1 and 2; reused below with counts and starts that do not
  // suit it.
  const Bytes regs = cat({{0x04}, be16(1), be16(2)});
  EXPECT_EQ(exchange(request(8, 16, 40, 2, regs)), request(8, 16, 40, 2));
  // Compared as a sequence, so the hooks must also run in ascending address order within a
  // request.
  const std::vector<std::pair<uint16_t, uint16_t>> want = {
      {7, 1}, {8, 0}, {300, 0xBEEF}, {20, 1}, {21, 0}, {22, 1}, {23, 0}, {24, 0},
      {25, 1}, {26, 1}, {27, 0}, {28, 0}, {29, 1}, {40, 1}, {41, 2}};
  EXPECT_EQ(g.writes, want);

  g.writes.clear();
  struct Case {
    const char* what;
    Bytes req;
    Bytes reply;
  };
  Bytes coils_1969(248, 0xFF);  // byte count (1969 + 7) / 8, then the bits
  coils_1969[0] = 247;
  // Code 3 is for a count or byte count that is wrong in itself, code 2 for the address range.
  // Both wrapping cases carry matching byte counts, 4 for two registers and 1 for two coils, so
  // nothing but the range can refuse them.
  const Case refused[] = {
      // No master sends zero coils or more than one frame's 1968.
      {"zero coils", request(8, 15, 0, 0, {0x00}), frame_plain({0x08, 0x8F, 0x03})},
      {"1969 coils", request(8, 15, 0, 1969, coils_1969), frame_plain({0x08, 0x8F, 0x03})},
      // A byte count that disagrees with the count is refused before any hook runs: a coil
      // count of 60000 must not make the slave read 7500 data bytes from a 2-byte frame.
      {"coil byte count too small", request(8, 15, 0, 60000, {0x02, 0xFF, 0xFF}), frame_plain({0x08, 0x8F, 0x03})},
      {"coil byte count too large", request(8, 15, 0, 8, {0x02, 0xFF, 0xFF}), frame_plain({0x08, 0x8F, 0x03})},
      {"register byte count not 2 x count", request(8, 16, 0, 3, regs), frame_plain({0x08, 0x90, 0x03})},
      {"registers wrapping past 65535", request(8, 16, 0xFFFF, 2, regs), frame_plain({0x08, 0x90, 0x02})},
      {"coils wrapping past 65535", request(8, 15, 0xFFFF, 2, {0x01, 0x03}), frame_plain({0x08, 0x8F, 0x02})},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(exchange(c.req), c.reply);
  }
  // Shows that the refusals came before the hooks, not after a partial write.
  EXPECT_TRUE(g.writes.empty());

  // Address 41 is the second register of the pair, so the first failure strikes midway through a
  // request. Coil and register hooks share fail_at, which lets function 5 fail on it too.
  g.fail_at = 41;
  EXPECT_EQ(exchange(request(8, 16, 40, 2, regs)), frame_plain({0x08, 0x90, 0x02}));
  EXPECT_EQ(exchange(request(8, 6, 41, 1)), frame_plain({0x08, 0x86, 0x02}));
  EXPECT_EQ(exchange(request(8, 5, 41, 0xFF00)), frame_plain({0x08, 0x85, 0x02}));
  s.m_pSet4xFunc = nullptr;
  EXPECT_EQ(exchange(request(8, 6, 1, 1)), frame_plain({0x08, 0x86, 0x01}));
}

TEST_F(Slave, HundredRegistersFromTheFramingMaster) {
  // The master's own builder makes the request, so both ends agree on the frame.
  auto master = std::make_unique<strModbusMaster>();
  ASSERT_EQ(ModbusM_Init(master.get()), 0);
  std::vector<uint16_t> values(100);
  // The high byte is the index and the low byte is 7, so swapped bytes or shifted registers would
  // show; the last value is 0x6307.
  for (uint16_t i = 0; i < 100; ++i) values[i] = static_cast<uint16_t>(0x0100 * i + 7);
  ASSERT_EQ(ModbusM_CombineFD16(master.get(), 500, 100, values.data()), 0);
  const Bytes req(master->m_SendBuf, master->m_SendBuf + master->m_uiSendLen);
  // Seven bytes of address, function, start, count and byte count, 200 of data and two of check.
  ASSERT_EQ(req.size(), 209u);
  EXPECT_EQ(exchange(req), request(8, 16, 500, 100));
  ASSERT_EQ(g.writes.size(), 100u);
  EXPECT_EQ(g.writes[99], (std::pair<uint16_t, uint16_t>{599, values[99]}));
}

TEST_F(Slave, AddressesServed) {
  g.regs[1] = 5;
  EXPECT_EQ(exchange(request(3, 3, 1, 1)), Bytes{});  // another slave's request
  // A set ID is served in addition to address 8, not instead of it, and the reply carries the
  // address that was asked.
  ASSERT_EQ(ModbusS_SetID(&s, 3), 0);
  EXPECT_EQ(exchange(request(3, 3, 1, 1)), frame_plain({0x03, 0x03, 0x02, 0x00, 0x05}));
  EXPECT_EQ(exchange(request(8, 3, 1, 1)), frame_plain({0x08, 0x03, 0x02, 0x00, 0x05}));
  // Zero is refused and the earlier ID stays in force.
  EXPECT_EQ(ModbusS_SetID(&s, 0), 501);
  EXPECT_EQ(s.m_ucSlaveID, 3);
  EXPECT_EQ(ModbusS_SetID(nullptr, 4), 501);
  EXPECT_EQ(ModbusS_Init(nullptr), 501);
}

TEST_F(Slave, ReceiveMachineResults) {
  // A first byte that is no served address and a wrong check give the same result, 504.
  EXPECT_EQ(feed({0x00}), 504);
  Bytes bad = request(8, 3, 1, 1);
  bad.back() ^= 1;
  EXPECT_EQ(feed(bad), 504);
  EXPECT_EQ(feed({0x08, 0x07}), 0);                     // unknown function: back to hunting
  EXPECT_EQ(feed({0x08, 0x46, 0xFD, 0x07}), 503);       // 2045 + 4 bytes announced
  EXPECT_EQ(feed({0x08, 0x46, 0x05, 0x00}), 503);       // shorter than a packet head
  EXPECT_EQ(s.m_uiRecvCount, 0u);
  EXPECT_TRUE(sent.empty());
  // After all these errors a good request must be answered at once, so none of them may leave the
  // machine stuck inside a frame.
  g.regs[1] = 9;
  EXPECT_EQ(exchange(request(8, 3, 1, 1)), frame_plain({0x08, 0x03, 0x02, 0x00, 0x09}));

  // Counters left outside the buffer by the application are not followed.
  s.m_uiRecvCount = 5000;
  EXPECT_EQ(ModbusS_OnReceiveOneByte(&s, 0x11), 505);
  // Now the count is plausible and the expected length lies outside, so both fields need their own
  // check. Afterwards the count is back at 0.
  s.m_uiRecvCount = 2;
  s.m_uiRecvExpect = 9000;
  EXPECT_EQ(ModbusS_OnReceiveOneByte(&s, 0x11), 505);
  EXPECT_EQ(s.m_uiRecvCount, 0u);
  EXPECT_EQ(ModbusS_OnReceive(&s, nullptr, 3), 501);
  EXPECT_EQ(ModbusS_OnReceive(nullptr, bad.data(), 3), 501);
}

TEST_F(Slave, ChunksAndTheGap) {
  s.m_pStartDelayTimerFunc = [](strModbusSlave*) { return ++g.gap_restarts; };
  s.m_pIfDelayTimerEndFunc = [](strModbusSlave*) { return g.gap_over; };
  g.regs[2] = 0x77;
  const Bytes req = request(8, 3, 2, 1);
  const Bytes reply = frame_plain({0x08, 0x03, 0x02, 0x00, 0x77});
  ModbusS_OnReceive(&s, req.data(), 3);
  ModbusS_OnReceive(&s, req.data() + 3, 5);
  EXPECT_EQ(sent, std::vector<Bytes>{reply});
  // Two calls, two restarts: the timer is restarted per chunk, not for each of the eight bytes.
  EXPECT_EQ(g.gap_restarts, 2);

  // A pause inside a request drops its first part; the rest alone is no request.
  sent.clear();
  ModbusS_OnReceive(&s, req.data(), 4);
  g.gap_over = true;
  ModbusS_OnReceive(&s, req.data() + 4, 4);
  EXPECT_TRUE(sent.empty());
  // gap_over is still set here, yet a whole request in one call is answered, so the gap must be
  // tested per call and not between the bytes of a chunk.
  ModbusS_OnReceive(&s, req.data(), 8);
  EXPECT_EQ(sent, std::vector<Bytes>{reply});
}

TEST_F(Slave, UnsolicitedFrames) {
  // Length 8, command 500, handle 3 and two data bytes. AutoUp takes no size argument and relies
  // on the length in the packet itself.
  const Bytes packet = le(uint16_t{8}, uint16_t{500}, uint16_t{3}, uint16_t{0xBBAA});
  ASSERT_EQ(ModbusS_AutoUp(&s, packet.data()), 0);
  const Bytes frame = paxtest::frame_custom(71, packet);
  EXPECT_EQ(sent, std::vector<Bytes>{frame});
  EXPECT_EQ(Bytes(ModbusS_m_AutoUpBuff, ModbusS_m_AutoUpBuff + frame.size()), frame);

  // Allocated at the larger size, so the buffer really holds as many bytes as either length
  // announces.
  Bytes big(2045, 0);
  big[0] = 0xFD;  // 2045: one byte too many for a frame
  big[1] = 0x07;
  EXPECT_EQ(ModbusS_AutoUp(&s, big.data()), 501);
  big[0] = 0xFC;  // 2044 fits exactly
  EXPECT_EQ(ModbusS_AutoUp(&s, big.data()), 0);
  EXPECT_EQ(sent.back().size(), 2048u);
  const Bytes tiny = le(uint16_t{4}, uint16_t{1});
  EXPECT_EQ(ModbusS_AutoUp(&s, tiny.data()), 501);
  EXPECT_EQ(ModbusS_AutoUp(&s, nullptr), 501);
  s.m_pSendFunc = nullptr;
  EXPECT_EQ(ModbusS_AutoUp(&s, packet.data()), 501);
  EXPECT_EQ(ModbusS_SendErrAck(&s, 3, 2), 501);
  // Only the 8-byte and the 2044-byte packet went out; the refused calls sent nothing.
  EXPECT_EQ(sent.size(), 2u);
}

TEST(SlaveThreads, UnsolicitedFramesFromTwoThreadsStayWhole) {
  // Two slaves on two threads share the one unsolicited-frame buffer.
  auto run = [](uint16_t command, std::vector<Bytes>* out) {
    // Slave and output vector belong to one thread each, which leaves the unsolicited-frame buffer
    // as the state the threads contend for.
    strModbusSlave s;
    ModbusS_Init(&s);
    s.m_pOwner = out;
    s.m_pSendFunc = collect;
    for (uint16_t i = 0; i < 300; ++i) {
      // After the 6-byte head come 100 bytes equal to the command, so a frame mixed from both
      // threads would differ from the expected one. The index in the handle field shows lost or
      // reordered frames.
      Bytes packet = le(uint16_t{106}, command, i);
      packet.resize(106, static_cast<uint8_t>(command));
      ModbusS_AutoUp(&s, packet.data());
    }
  };
  std::vector<Bytes> a, b;
  std::thread ta(run, uint16_t{1}, &a), tb(run, uint16_t{2}, &b);
  ta.join();
  tb.join();
  ASSERT_EQ(a.size(), 300u);
  ASSERT_EQ(b.size(), 300u);
  for (uint16_t i = 0; i < 300; ++i) {
    Bytes want_a = le(uint16_t{106}, uint16_t{1}, i), want_b = le(uint16_t{106}, uint16_t{2}, i);
    want_a.resize(106, 1);
    want_b.resize(106, 2);
    ASSERT_EQ(a[i], paxtest::frame_custom(71, want_a));
    ASSERT_EQ(b[i], paxtest::frame_custom(71, want_b));
  }
}

// A random request that is well framed but may ask for anything: any function, start,
// count and byte count, any custom packet length.
Bytes random_request(std::mt19937& rng) {
  const uint8_t fns[] = {1, 2, 3, 4, 5, 6, 15, 16, 70};
  const uint8_t fn = fns[rng() % sizeof fns];
  const uint16_t start = static_cast<uint16_t>(rng());
  // Half of the counts stay below 300 so that many requests are servable; the others span all 16
  // bits and mostly hit the limits.
  const uint16_t count = static_cast<uint16_t>(rng() % 2 ? rng() % 300 : rng());
  auto noise = [&](size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
  };
  if (fn == 70) {
    // Gives 6 to 2044, the full range of packet lengths a frame may carry.
    const uint16_t len = static_cast<uint16_t>(6 + rng() % 2039);
    return frame_plain(cat({{0x08, 70}, le(len), noise(len - 2)}));
  }
  if (fn == 15 || fn == 16) {
    // Three times in four the byte count is computed from the count, cut to one byte: 200
    // registers give 400, which becomes 144. The data always follows this byte, so the frame stays
    // complete even where count and byte count disagree.
    const uint8_t bytes = static_cast<uint8_t>(rng() % 4 ? (fn == 15 ? (count + 7) / 8 : 2 * count) : rng());
    return request(8, fn, start, count, cat({{bytes}, noise(bytes)}));
  }
  return request(8, fn, start, count);
}

TEST_F(Slave, AnyBytesGiveOnlyWellFormedReplies) {
  // Noise between requests; each request starts after a gap, so it alone decides the reply:
  // exactly one well-formed frame with a correct check.
  s.m_pIfDelayTimerEndFunc = [](strModbusSlave*) { return g.gap_over; };
  g.custom = [](const uint8_t* req, uint8_t* reply) {
    const Bytes p = le(uint16_t{10}, static_cast<uint16_t>(req[2] | req[3] << 8), uint16_t{0}, int32_t{0});
    std::copy(p.begin(), p.end(), reply);
    return 0;
  };
  // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
  std::mt19937 rng(12345);
  // Mostly served addresses and function codes, so that noise often gets past the first bytes of
  // the receive machine instead of being dropped there.
  const uint8_t heads[] = {0x08, 0x01, 0x03, 0x05, 0x06, 0x0F, 0x10, 0x46, 0x00, 0x02, 0xFF};
  for (int round = 0; round < 3000; ++round) {
    Bytes noise(rng() % 400);
    for (auto& x : noise) x = rng() % 3 ? heads[rng() % sizeof heads] : static_cast<uint8_t>(rng());
    g.gap_over = false;
    ModbusS_OnReceive(&s, noise.data(), static_cast<uint32_t>(noise.size()));
    const Bytes req = random_request(rng);
    // Noise can happen to form a request and draw a reply of its own, so the count is taken after
    // it.
    const size_t before = sent.size();
    // Drops whatever unfinished frame the noise left behind, which would otherwise swallow the
    // start of the request.
    g.gap_over = true;
    ModbusS_OnReceive(&s, req.data(), static_cast<uint32_t>(req.size()));
    ASSERT_EQ(sent.size(), before + 1) << "function " << int(req[1]) << ", " << req.size() << " bytes";
  }
  for (const Bytes& f : sent) {
    // The shortest reply is an exception: address, function, code and two check bytes.
    ASSERT_GE(f.size(), 5u);
    ASSERT_LE(f.size(), 2048u);
    ASSERT_EQ(f[0], 8);
    // Framing the body again must reproduce the frame, which verifies the check bytes on replies
    // to noise as well.
    ASSERT_EQ(frame_plain(Bytes(f.begin(), f.end() - 2)), f);
  }
}

}  // namespace
