// Framing master driven through fake hooks: CRCs, golden frames, the frame builders, the
// custom and register exchanges and the receive state machine under every chunk split.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "fixtures/fake_controller.h"
#include "transport/framing.h"

namespace {

using paxtest::Bytes;

// A master whose send hook records frames and whose wait hook plays the controller: it
// feeds the scripted bytes (in the given chunks) into the receive machine, then reports
// the flag as the connection object would.
struct Rig {
  // Value-initialised so that every field starts at zero before ModbusM_Init fills in its own.
  strModbusMaster m{};
  std::vector<Bytes> sent;
  // While this is empty the wait hook feeds nothing and reports 3, which is how the tests produce
  // a time-out.
  std::function<std::vector<Bytes>(const Bytes& request)> answer;  // chunks to feed
  // Returned by the send hook. A non-zero value stands for a failed send, after the frame has been
  // recorded.
  int send_rc = 0;
  bool gap_passed = false;
  std::vector<Bytes> unsolicited;

  // The hooks capture nothing and find the rig through m_pOwner, so a Rig must stay at its
  // address: a copy would still point at the original.
  Rig() {
    ModbusM_Init(&m);
    m.m_pOwner = this;
    m.m_pSendFunc = [](strModbusMaster* mm, const uint8_t* b, uint32_t n) {
      Rig* r = self(mm);
      r->sent.emplace_back(b, b + n);
      return r->send_rc;
    };
    // The feeding happens inside the wait, on the same thread. The send hook has already run by
    // then, so sent.back() is the request being answered. The flag is read only after all chunks
    // are in, and a run without an accepted reply gives 3.
    m.m_pStartTimerFunc = [](strModbusMaster* mm, uint32_t) {
      Rig* r = self(mm);
      if (r->answer)
        for (const Bytes& chunk : r->answer(r->sent.back())) r->feed(chunk);
      return mm->m_bIfReceiveValid.load() ? 0 : 3;
    };
    // Lets a test claim that the pause between two chunks was long enough to end a frame.
    m.m_pIfDelayTimerEndFunc = [](strModbusMaster* mm) { return self(mm)->gap_passed; };
    m.m_pAutoUpFunc = [](strModbusMaster* mm, const uint8_t* packet) {
      // The packet carries its own length, low byte first, and that length includes the two length
      // bytes. The shift binds tighter than the or, so 09 00 gives 9 bytes. The bytes are copied,
      // so the record does not depend on the receive buffer.
      self(mm)->unsolicited.emplace_back(packet, packet + (packet[0] | packet[1] << 8));
      return 0;
    };
  }
  static Rig* self(strModbusMaster* mm) { return static_cast<Rig*>(mm->m_pOwner); }
  void feed(const Bytes& b) { ModbusM_OnReceive(&m, b.data(), static_cast<uint32_t>(b.size())); }
  // Replies with fixed bytes in one chunk.
  void reply_with(const Bytes& frame) {
    answer = [frame](const Bytes&) { return std::vector<Bytes>{frame}; };
  }
  // Marks a request as awaited the way an exchange does, without sending.
  void await(const Bytes& request) {
    // The receive machine checks an incoming frame against the request in m_SendBuf, so the
    // request must be there before bytes are fed. It must also fit that buffer, as nothing here
    // checks its size.
    std::memcpy(m.m_SendBuf, request.data(), request.size());
    m.m_uiSendLen = static_cast<uint32_t>(request.size());
    // A reply that is still marked valid would make the machine drop the next one, so the flag is
    // cleared before waiting starts.
    m.m_bIfReceiveValid = 0;
    m.m_bIfWaitAck = 1;
  }
  Bytes ack() const { return Bytes(m.m_AckBuf, m.m_AckBuf + m.m_uiAckLen); }
};

// Builds length, command and handle as three little-endian 16-bit fields, then the payload. The
// length counts the 6 head bytes: command 66 with a 2-byte payload starts 08 00 42 00. The cast
// matters because the argument's type sets how many bytes are written.
Bytes packet_of(uint16_t command, uint16_t handle, const Bytes& payload) {
  Bytes p = paxtest::le(static_cast<uint16_t>(6 + payload.size()), command, handle);
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

// A reply has a 32-bit result after the handle, so its head is 10 bytes. With a 1-byte payload the
// length is 11, written 0B 00.
Bytes reply_packet(uint16_t command, uint16_t handle, int32_t result, const Bytes& payload) {
  Bytes p = paxtest::le(static_cast<uint16_t>(10 + payload.size()), command, handle, result);
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

// Framing adds 4 bytes to a packet: slave address and function in front, two check bytes behind.
Bytes custom(const Bytes& packet, uint8_t fn = kFnCustom) { return paxtest::frame_custom(fn, packet); }

// The two CRCs differ in value and in byte order. The Modbus one gives 0x4B37 for the digits,
// while CRC16Ex gives 0x31C3 and AddCrcEx stores it high byte first. A zero or negative length
// yields 0.
TEST(ModbusCrc, CheckValues) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  uint16_t crc = pax::crc16_modbus(digits, 9);
  EXPECT_EQ(crc & 0xFF, 0x37);
  EXPECT_EQ(crc >> 8, 0x4B);
  EXPECT_EQ(crc, paxtest::crc16(digits, 9));
  EXPECT_EQ(CRC16Ex(digits, 9), 0x31C3);
  EXPECT_EQ(CRC16Ex(digits, 0), 0);
  EXPECT_EQ(CRC16Ex(digits, -1), 0);
  uint8_t buf[11] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0};
  EXPECT_EQ(AddCrcEx(buf, 9), 0);
  EXPECT_EQ(buf[9], 0x31);
  EXPECT_EQ(buf[10], 0xC3);
}

// The multiplier 37 is odd, so any 256 neighbouring bytes of the pattern hold every byte value
// once. The lengths run 1, 8, 15 and so on up to 295.
TEST(ModbusCrc, MatchesIndependentCrcOverManyLengths) {
  Bytes data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
  for (uint32_t n = 1; n <= data.size(); n += 7) EXPECT_EQ(pax::crc16_modbus(data.data(), n), paxtest::crc16(data.data(), n)) << n;
}

// The rule counts the bytes in front of the check field. A 130-byte frame covers 128 and gets a
// real CRC, while a 131-byte frame covers 129 and gets FF FF.
TEST(ModbusCrc, OneHundredTwentyEightByteRule) {
  for (uint32_t len : {3u, 129u, 130u, 131u, 135u, 2048u}) {
    Bytes f(len, 0x5A);
    pax::put_frame_crc(f.data(), len);
    Bytes head(f.begin(), f.end() - 2);
    EXPECT_EQ(f, paxtest::frame_plain(head)) << len;
    EXPECT_TRUE(pax::frame_crc_ok(f.data(), len));
    bool real = len - 2 <= 128;
    // Checks both directions: long frames end in FF FF, and the short samples must not do so by
    // chance.
    EXPECT_EQ(f[len - 2] == 0xFF && f[len - 1] == 0xFF, !real) << len;
  }
}

TEST(ModbusMaster, WorkedCustomExchange) {
  Rig rig;
  // The handle counter is a global shared by all tests, so a test that expects particular handles
  // sets it first.
  uicurhandle = 5;
  rig.reply_with({0x08, 0x46, 0x0B, 0x00, 0x42, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x8C, 0xD3});
  // The handle 0xEEEE is a marker. The sent frame below must show 05 00 in its place, which proves
  // that the exchange stamps the current handle.
  Bytes packet = packet_of(66, 0xEEEE, paxtest::le(uint16_t{3}));
  uint8_t reply[2048] = {};
  ASSERT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply, 100), 0);
  ASSERT_EQ(rig.sent.size(), 1u);
  EXPECT_EQ(rig.sent[0], (Bytes{0x08, 0x46, 0x08, 0x00, 0x42, 0x00, 0x05, 0x00, 0x03, 0x00, 0xE5, 0x36}));
  EXPECT_EQ(Bytes(reply, reply + 11), (Bytes{0x0B, 0x00, 0x42, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}));
  // The buffer started as zeros, so a zero here shows that the check byte 8C, which follows the
  // packet in the frame, was not copied out.
  EXPECT_EQ(reply[11], 0);
  EXPECT_EQ(uicurhandle, 6);
  EXPECT_EQ(rig.m.m_bIfWaitAck.load(), 0);
  EXPECT_EQ(rig.m.m_bIfReceiveValid.load(), 0);
}

// The path without an acknowledgement sends the packet's own handle, here 0, and leaves the
// counter alone. The 6-byte packet becomes a 10-byte frame.
TEST(ModbusMaster, KeepAliveFrameAndNoHandleStamp) {
  Rig rig;
  uicurhandle = 77;
  const uint8_t keepalive[6] = {6, 0, 0, 0, 0, 0};
  ASSERT_EQ(ModbusM_SendCustomNoAck(&rig.m, keepalive), 0);
  EXPECT_EQ(rig.sent.at(0), (Bytes{0x08, 0x46, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x66, 0x0F}));
  EXPECT_EQ(uicurhandle, 77);
}

TEST(ModbusMaster, HandleWrapsAndIsNotMatched) {
  Rig rig;
  uicurhandle = 0xFFFF;
  rig.answer = [](const Bytes& req) {  // a reply with some other handle is still taken
    // Byte 4 of a frame is the low byte of the command, after address, function and the 2-byte
    // length. Command 9 fits in that byte, so the reply matches by command although its handle is
    // 1234.
    return std::vector<Bytes>{custom(reply_packet(req[4], 1234, 0, {}))};
  };
  Bytes packet = packet_of(9, 0, {});
  uint8_t reply[2048];
  EXPECT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply, 10), 0);
  EXPECT_EQ(rig.sent[0][6], 0xFF);
  EXPECT_EQ(rig.sent[0][7], 0xFF);
  // The counter is 16 bits wide, so 0xFFFF is sent as a handle and the next value is 0.
  EXPECT_EQ(uicurhandle, 0);
}

TEST(ModbusMaster, CustomArgumentChecks) {
  Rig rig;
  uint8_t reply[2048];
  Bytes ok = packet_of(1, 0, {});
  EXPECT_EQ(ModbusM_SendCustom(nullptr, ok.data(), reply, 10), 501);
  EXPECT_EQ(ModbusM_SendCustom(&rig.m, nullptr, reply, 10), 501);
  EXPECT_EQ(ModbusM_SendCustom(&rig.m, ok.data(), nullptr, 10), 501);
  // Valid packet lengths run from 6, the bare head, to 2044, since 2044 + 4 fills the 2048-byte
  // frame. 5 and 2045 sit just outside. With 0xFFFF the announced length exceeds the 2100-byte
  // buffer, so the refusal must come before the body is read.
  for (uint16_t len : {0, 5, 2045, 0xFFFF}) {
    Bytes p(2100, 0);
    p[0] = static_cast<uint8_t>(len);
    p[1] = static_cast<uint8_t>(len >> 8);
    EXPECT_EQ(ModbusM_SendCustom(&rig.m, p.data(), reply, 10), 501) << len;
    EXPECT_EQ(ModbusM_SendCustomNoAck(&rig.m, p.data()), 501) << len;
  }
  EXPECT_TRUE(rig.sent.empty());
  EXPECT_EQ(ModbusM_SetSlaveID(&rig.m, 0), 501);
  EXPECT_EQ(ModbusM_SetSlaveID(&rig.m, 9), 0);
  EXPECT_EQ(rig.m.m_ucSlaveID, 9);
}

TEST(ModbusMaster, LongestPacketTravelsWithoutCrc) {
  Rig rig;
  Bytes packet = packet_of(300, 0, Bytes(2038, 0xA5));
  ASSERT_EQ(packet.size(), 2044u);
  // Cutting two bytes from each end of the request leaves the packet, which is framed again as the
  // reply. Its result field is then A5 A5 A5 A5, yet the exchange returns 0: the return code
  // reports the transport, not the result inside the packet.
  rig.answer = [](const Bytes& req) { return std::vector<Bytes>{custom(Bytes(req.begin() + 2, req.end() - 2))}; };
  std::vector<uint8_t> reply(2048);
  ASSERT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply.data(), 10), 0);
  EXPECT_EQ(rig.sent[0].size(), 2048u);
  EXPECT_EQ(rig.sent[0][2046], 0xFF);
  EXPECT_EQ(rig.sent[0][2047], 0xFF);
  EXPECT_EQ(reply[2043], 0xA5);
}

struct FailureRow {
  const char* name;
  std::function<std::vector<Bytes>(const Bytes& req)> answer;
  int expect;
};

// Exception replies return 520 plus the exception code, so code 4 gives 524. Function 0xC6 is 0x46
// with the top bit set. The other rows are frames that must not end the wait, so they finish as
// time-outs with 3.
TEST(ModbusMaster, CustomReplyFailures) {
  auto fn = [](const Bytes& f) { return std::vector<Bytes>{f}; };
  const FailureRow rows[] = {
      {"exception to custom matches on function alone", [&](const Bytes&) { return fn(paxtest::frame_plain({8, 0xC6, 4})); }, 524},
      {"other command is dropped", [&](const Bytes& r) { return fn(custom(reply_packet(r[4] + 1, 0, 0, {}))); }, 3},
      {"bad crc is dropped", [&](const Bytes& r) {
         Bytes f = custom(reply_packet(r[4], 0, 0, {}));
         // One flipped bit is enough, because a frame this short carries a real CRC.
         f.back() ^= 1;
         return fn(f);
       }, 3},
      {"unsolicited frame never ends the wait", [&](const Bytes& r) { return fn(custom(reply_packet(r[4], 0, 0, {}), kFnUnsolicited)); }, 3},
      {"nothing", [](const Bytes&) { return std::vector<Bytes>{}; }, 3},
  };
  for (const FailureRow& row : rows) {
    Rig rig;
    rig.answer = row.answer;
    Bytes packet = packet_of(40, 0, {});
    uint8_t reply[2048];
    // The fill value shows whether a failed exchange wrote to the caller's buffer.
    std::memset(reply, 0xCC, sizeof reply);
    EXPECT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply, 10), row.expect) << row.name;
    EXPECT_EQ(reply[0], 0xCC) << row.name;
    // Both flags must be down after a failure too, or the next exchange would start in a false
    // state.
    EXPECT_EQ(rig.m.m_bIfWaitAck.load() | rig.m.m_bIfReceiveValid.load(), 0) << row.name;
  }
}

// No answer is scripted, so a wait would have given 3. Getting 10 shows that the send error is
// what reaches the caller, and the wait flag must not stay set.
TEST(ModbusMaster, SendHookFailurePassesThrough) {
  Rig rig;
  rig.send_rc = 10;
  Bytes packet = packet_of(40, 0, {});
  uint8_t reply[2048];
  EXPECT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply, 10), 10);
  EXPECT_EQ(rig.m.m_bIfWaitAck.load(), 0);
}

TEST(ModbusMaster, LateReplyIsDroppedOnceByHandle) {
  Rig rig;
  uicurhandle = 100;
  Bytes packet = packet_of(40, 0, {});
  uint8_t reply[2048];
  ASSERT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply, 10), 3);  // handle 100 times out
  // Next request (handle 101): the late reply to 100 arrives first, then its own.
  rig.answer = [](const Bytes&) {
    return std::vector<Bytes>{custom(reply_packet(40, 100, 7, {})), custom(reply_packet(40, 101, 0, {}))};
  };
  ASSERT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply, 10), 0);
  // Bytes 4 and 5 of a packet are the handle, low byte first. 101 fits in the low byte, so one
  // byte is enough to tell the two replies apart.
  EXPECT_EQ(reply[4], 101);
  // The drop is forgotten: a reply carrying 100 again is accepted like any other handle.
  rig.answer = [](const Bytes&) { return std::vector<Bytes>{custom(reply_packet(40, 100, 0, {}))}; };
  EXPECT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply, 10), 0);
  // Only the late reply: the request times out instead of taking the wrong answer.
  rig.answer = nullptr;
  ASSERT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply, 10), 3);
  // The timed-out request also used up a handle, so its own is one below the counter. The cast
  // brings the result back to 16 bits if the counter has just wrapped to 0.
  uint16_t late = static_cast<uint16_t>(uicurhandle - 1);
  rig.answer = [late](const Bytes&) { return std::vector<Bytes>{custom(reply_packet(40, late, 0, {}))}; };
  EXPECT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply, 10), 3);
}

TEST(ModbusMaster, RepliesOfEveryTimedOutRequestAreDropped) {
  Rig rig;
  uicurhandle = 200;
  Bytes packet = packet_of(40, 0, {});
  uint8_t reply[2048];
  for (int i = 0; i < 3; ++i) ASSERT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply, 10), 3);  // 200..202
  // The controller wakes up and answers all three before the fourth request's own reply.
  rig.answer = [](const Bytes&) {
    std::vector<Bytes> late;
    // The handle doubles as the result. A non-zero result is still a successful exchange, so 203
    // is accepted with return code 0.
    for (uint16_t h = 200; h <= 203; ++h) late.push_back(custom(reply_packet(40, h, h, {})));
    return late;
  };
  ASSERT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply, 10), 0);
  EXPECT_EQ(reply[4] | reply[5] << 8, 203);
  // The ring keeps the most recent 32: after 33 time-outs the first one's reply is accepted.
  rig.answer = nullptr;
  const uint16_t first = uicurhandle;
  // The bound is inclusive, giving kLateHandles + 1 time-outs. Here first is 204, so handles 204
  // to 236 time out and the ring ends up holding 205 to 236.
  for (uint32_t i = 0; i <= kLateHandles; ++i) ASSERT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply, 10), 3);
  // Handle 205 is still remembered and dropped. 204 was pushed out of the ring, so its reply is
  // taken although the current request has another handle.
  rig.answer = [first](const Bytes&) {
    return std::vector<Bytes>{custom(reply_packet(40, static_cast<uint16_t>(first + 1), 0, {})),
                              custom(reply_packet(40, first, 0, {}))};
  };
  ASSERT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply, 10), 0);
  EXPECT_EQ(reply[4] | reply[5] << 8, first);
}

TEST(ModbusMaster, LeftoverReplyIsClearedBeforeNextExchange) {
  Rig rig;
  rig.await(custom(packet_of(40, 0, {})));
  rig.feed(custom(reply_packet(40, 0, 5, {})));
  ASSERT_EQ(rig.m.m_bIfReceiveValid.load(), 1);
  // Clearing only the wait flag leaves a received reply that nobody collected. The wait hook
  // reports success whenever the valid flag is set, so an exchange that did not clear it first
  // would return 0 here.
  rig.m.m_bIfWaitAck = 0;
  // The stale reply must not answer the next request.
  Bytes packet = packet_of(40, 0, {});
  uint8_t reply[2048];
  EXPECT_EQ(ModbusM_SendCustom(&rig.m, packet.data(), reply, 10), 3);
}

struct BuildRow {
  const char* name;
  std::function<int(strModbusMaster*)> build;
  Bytes expect;  // without CRC; empty = refused with 501
};

// Addresses, counts and register values go out high byte first, unlike the custom packets. Ten
// coils need 2 bytes, and the 6 unused bits of the last one are cleared, so FF FF becomes FF 03.
// The limits are 1968 coils and 123 registers, 246 data bytes in both cases.
TEST(ModbusMaster, FrameBuilders) {
  const uint8_t bits[] = {0xFF, 0xFF, 0xFF};
  const uint16_t regs[] = {0x1234, 0xABCD};
  const BuildRow rows[] = {
      {"fd1", [](strModbusMaster* m) { return ModbusM_CombineFD1(m, 0x0102, 10); }, {8, 1, 1, 2, 0, 10}},
      {"fd3", [](strModbusMaster* m) { return ModbusM_CombineFD3(m, 0x0010, 300); }, {8, 3, 0, 0x10, 1, 0x2C}},
      {"fd5 on", [](strModbusMaster* m) { return ModbusM_CombineFD5(m, 7, 1); }, {8, 5, 0, 7, 0xFF, 0}},
      {"fd5 off", [](strModbusMaster* m) { return ModbusM_CombineFD5(m, 7, 0); }, {8, 5, 0, 7, 0, 0}},
      {"fd6", [](strModbusMaster* m) { return ModbusM_CombineFD6(m, 0x4000, 0xBEEF); }, {8, 6, 0x40, 0, 0xBE, 0xEF}},
      {"fd15 ten coils", [&](strModbusMaster* m) { return ModbusM_CombineFD15(m, 3, 10, bits); }, {8, 15, 0, 3, 0, 10, 2, 0xFF, 0x03}},
      {"fd16 two", [&](strModbusMaster* m) { return ModbusM_CombineFD16(m, 5, 2, regs); }, {8, 16, 0, 5, 0, 2, 4, 0x12, 0x34, 0xAB, 0xCD}},
      {"fd15 too many", [&](strModbusMaster* m) { return ModbusM_CombineFD15(m, 0, 1969, bits); }, {}},
      {"fd16 too many", [&](strModbusMaster* m) { return ModbusM_CombineFD16(m, 0, 124, regs); }, {}},
      {"null master", [](strModbusMaster*) { return ModbusM_CombineFD1(nullptr, 0, 1); }, {}},
  };
  for (const BuildRow& row : rows) {
    // A new rig for each row keeps a frame left in the send buffer by an earlier row from passing
    // as this row's result.
    Rig rig;
    int rc = row.build(&rig.m);
    if (row.expect.empty()) {
      EXPECT_EQ(rc, 501) << row.name;
      continue;
    }
    ASSERT_EQ(rc, 0) << row.name;
    EXPECT_EQ(Bytes(rig.m.m_SendBuf, rig.m.m_SendBuf + rig.m.m_uiSendLen), paxtest::frame_plain(row.expect)) << row.name;
  }
  Rig rig;
  std::vector<uint16_t> many(123, 1);
  ASSERT_EQ(ModbusM_CombineFD16(&rig.m, 0, 123, many.data()), 0);
  // 7 head bytes, 246 data bytes and 2 check bytes make 255.
  EXPECT_EQ(rig.m.m_uiSendLen, 255u);
}

// One rig serves all exchanges, so each step replaces the scripted reply before it calls the
// master.
TEST(ModbusMaster, RegisterExchanges) {
  Rig rig;
  uint8_t coils[2] = {0xAA, 0xAA};
  rig.reply_with(paxtest::frame_plain({8, 1, 2, 0xFF, 0xFF}));
  ASSERT_EQ(ModbusM_Get0x(&rig.m, 0, 10, coils, 10), 0);
  EXPECT_EQ(coils[0], 0xFF);
  EXPECT_EQ(coils[1], 0x03);  // bits 10..15 cleared

  // Ten coils need 2 data bytes and the reply announces 1, so it is refused with 503 and the
  // caller's array keeps its old values.
  rig.reply_with(paxtest::frame_plain({8, 1, 1, 0xFF}));
  coils[0] = coils[1] = 0x11;
  EXPECT_EQ(ModbusM_Get0x(&rig.m, 0, 10, coils, 10), 503);
  EXPECT_EQ(coils[0], 0x11);

  // The third element is a guard: a read of two registers must not touch it.
  uint16_t regs[3] = {0, 0, 0xCCCC};
  rig.reply_with(paxtest::frame_plain({8, 3, 4, 0x12, 0x34, 0xAB, 0xCD}));
  ASSERT_EQ(ModbusM_Get4x(&rig.m, 0, 2, regs, 10), 0);
  EXPECT_EQ(regs[0], 0x1234);
  EXPECT_EQ(regs[1], 0xABCD);
  EXPECT_EQ(regs[2], 0xCCCC);

  // A byte count other than 2 x count copies nothing, whether shorter or longer.
  for (const Bytes& body : {Bytes{8, 3, 2, 0x55, 0x55}, Bytes{8, 3, 6, 1, 1, 1, 1, 1, 1}}) {
    regs[0] = regs[1] = regs[2] = 0xCCCC;
    rig.reply_with(paxtest::frame_plain(body));
    EXPECT_EQ(ModbusM_Get4x(&rig.m, 0, 2, regs, 10), 503);
    EXPECT_EQ(regs[0], 0xCCCC);
    EXPECT_EQ(regs[2], 0xCCCC);
  }

  // 0x83 is function 3 with the exception bit set, and code 2 gives 520 + 2 = 522.
  rig.reply_with(paxtest::frame_plain({8, 0x83, 2}));
  EXPECT_EQ(ModbusM_Get4x(&rig.m, 0, 2, regs, 10), 522);

  // Emptied so that the indexes below count only the write requests.
  rig.sent.clear();
  rig.reply_with(paxtest::frame_plain({8, 6, 0, 1, 0, 9}));
  // A single register goes out as function 6 and a single coil as function 5. The nine coils
  // further down need the multiple form, function 15.
  const uint16_t one = 9;
  EXPECT_EQ(ModbusM_Set4x(&rig.m, 1, 1, &one, 10), 0);
  EXPECT_EQ(rig.sent.at(0)[1], 6);
  rig.reply_with(paxtest::frame_plain({8, 5, 0, 1, 0xFF, 0}));
  const uint8_t on = 1;
  EXPECT_EQ(ModbusM_Set0x(&rig.m, 1, 1, &on, 10), 0);
  EXPECT_EQ(rig.sent.at(1), paxtest::frame_plain({8, 5, 0, 1, 0xFF, 0}));
  rig.reply_with(paxtest::frame_plain({8, 15, 0, 1, 0, 9}));
  const uint8_t nine[2] = {0xFF, 1};
  EXPECT_EQ(ModbusM_Set0x(&rig.m, 1, 9, nine, 10), 0);
  EXPECT_EQ(rig.sent.at(2)[1], 15);
}

// A reply states its data size in one byte, which caps reads at 127 registers (254 bytes) and 2040
// coils (255 bytes). One more of either would need 256. Writes have the lower limits of the frame
// builders.
TEST(ModbusMaster, RegisterLimitsRefusedBeforeSending) {
  Rig rig;
  std::vector<uint16_t> regs(200);
  std::vector<uint8_t> bits(300);
  EXPECT_EQ(ModbusM_Get4x(&rig.m, 0, 128, regs.data(), 10), 501);
  EXPECT_EQ(ModbusM_Get0x(&rig.m, 0, 2041, bits.data(), 10), 501);
  EXPECT_EQ(ModbusM_Set4x(&rig.m, 0, 124, regs.data(), 10), 501);
  EXPECT_EQ(ModbusM_Set0x(&rig.m, 0, 1969, bits.data(), 10), 501);
  EXPECT_EQ(ModbusM_Get4x(&rig.m, 0, 0, nullptr, 10), 0);  // count 0: nothing to do
  EXPECT_EQ(ModbusM_Set0x(&rig.m, 0, 0, nullptr, 10), 0);
  EXPECT_EQ(ModbusM_Get4x(&rig.m, 0, 1, nullptr, 10), 501);
  EXPECT_TRUE(rig.sent.empty());
  // The largest reads fit one reply frame.
  rig.answer = [](const Bytes& req) {
    Bytes body{8, req[1], static_cast<uint8_t>(req[1] == 3 ? 254 : 255)};
    // The size is read from the third byte before the vector grows. Filling with 0x01 makes each
    // register read back as 0x0101.
    body.resize(3 + body[2], 0x01);
    return std::vector<Bytes>{paxtest::frame_plain(body)};
  };
  EXPECT_EQ(ModbusM_Get4x(&rig.m, 0, 127, regs.data(), 10), 0);
  EXPECT_EQ(regs[126], 0x0101);
  EXPECT_EQ(ModbusM_Get0x(&rig.m, 0, 2040, bits.data(), 10), 0);
}

// An exception matches on the function alone, with its top bit ignored. Such a frame is only 5
// bytes long, so the place of the command holds a check byte and must not be compared. That is why
// 0x1234 still matches.
TEST(ModbusMaster, IfAckMatch) {
  auto head = [](uint8_t fn, uint16_t cmd) { return strModbusCustomPackageHead{8, fn, 10, cmd}; };
  auto a = head(70, 66), same = head(70, 66), other = head(70, 67), exc = head(0xC6, 0x1234);
  auto r3 = head(3, 0), e3 = head(0x83, 0), r6 = head(6, 0);
  EXPECT_TRUE(ModbusM_IfAckMatch(&a, &same));
  EXPECT_FALSE(ModbusM_IfAckMatch(&a, &other));
  EXPECT_TRUE(ModbusM_IfAckMatch(&a, &exc));
  EXPECT_TRUE(ModbusM_IfAckMatch(&r3, &e3));
  EXPECT_FALSE(ModbusM_IfAckMatch(&r3, &r6));
  EXPECT_FALSE(ModbusM_IfAckMatch(nullptr, &r3));
}

// ---- The receive machine under every way of cutting a stream into chunks ----

struct StreamRow {
  const char* name;
  Bytes request;  // the awaited request frame
  Bytes stream;   // what arrives
  Bytes accepted; // the frame expected in m_AckBuf; empty = nothing accepted
  // Number of frames expected at the unsolicited hook, counted apart from the accepted reply.
  size_t unsolicited = 0;
};

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<StreamRow> stream_rows() {
  const Bytes req = custom(packet_of(66, 1, paxtest::le(uint16_t{3})));
  const Bytes ok = custom(reply_packet(66, 1, 0, {1}));
  const Bytes f130 = custom(reply_packet(66, 1, 0, Bytes(116, 0x42)));  // covered 128: real CRC
  const Bytes f135 = custom(reply_packet(66, 1, 0, Bytes(121, 0x43)));  // FF FF
  // Takes the frame that rightly ends in FF FF and gives it the true CRC of its 133 covered bytes.
  // Above 128 covered bytes the receiver insists on FF FF, so this frame must be refused.
  Bytes f135_crc = f135;
  uint16_t crc = paxtest::crc16(f135.data(), 133);
  f135_crc[133] = static_cast<uint8_t>(crc);
  f135_crc[134] = static_cast<uint8_t>(crc >> 8);
  const Bytes longest = custom(reply_packet(66, 1, 0, Bytes(2034, 0x44)));  // L = 2044
  const Bytes unsolicited = custom(packet_of(900, 0, {5, 6, 7}), kFnUnsolicited);
  // Most rows check recovery: after junk or a refused head, the machine must still find the good
  // reply behind it. The bytes FD 07 announce 2045, one more than fits. The junk row contains
  // bytes 08 that look like frame starts and must not swallow the real one.
  std::vector<StreamRow> rows = {
      {"plain reply", req, ok, ok},
      {"130-byte frame with CRC", req, f130, f130},
      {"135-byte frame with FF FF", req, f135, f135},
      {"135-byte frame with a real CRC is dropped", req, f135_crc, {}},
      {"2048-byte frame", req, longest, longest},
      {"L = 2045 dropped, then resync", req, concat({{8, 70, 0xFD, 0x07}, ok}), ok},
      {"junk before 08", req, concat({{0x00, 0x55, 0xFF, 0x08, 0x07, 0x08, 0x64, 0x13}, ok}), ok},
      {"71 frame in the middle", req, concat({{0x01}, unsolicited, ok}), ok, 1},
      {"71 frame alone", req, unsolicited, {}, 1},
      {"exception reply to 70", req, paxtest::frame_plain({8, 0xC6, 3}), paxtest::frame_plain({8, 0xC6, 3})},
      {"exception with bad crc", req, {8, 0xC6, 3, 0, 0}, {}},
      {"other command dropped", req, custom(reply_packet(67, 1, 0, {})), {}},
      {"register reply", paxtest::frame_plain({8, 3, 0, 0, 0, 1}), paxtest::frame_plain({8, 3, 2, 0x12, 0x34}),
       paxtest::frame_plain({8, 3, 2, 0x12, 0x34})},
      {"write echo", paxtest::frame_plain({8, 16, 0, 0, 0, 1, 2, 0, 0}), paxtest::frame_plain({8, 16, 0, 0, 0, 1}),
       paxtest::frame_plain({8, 16, 0, 0, 0, 1})},
  };
  // Announced packet lengths below the head: dropped at the fourth byte, then the reply.
  for (uint8_t l = 0; l <= 5; ++l) rows.push_back({"short announced length", req, concat({{8, 70, l, 0}, ok}), ok});
  return rows;
}

// The cuts are offsets in ascending order, none beyond the end of the stream. Equal neighbours, or
// a cut at 0 or at the end, feed an empty chunk, which must change nothing. A failed ASSERT leaves
// only this helper, so the calling loops carry on.
void check_stream(const StreamRow& row, const std::vector<size_t>& cuts, const std::string& how) {
  Rig rig;
  rig.await(row.request);
  size_t at = 0;
  for (size_t cut : cuts) {
    rig.feed(Bytes(row.stream.begin() + static_cast<long>(at), row.stream.begin() + static_cast<long>(cut)));
    at = cut;
  }
  rig.feed(Bytes(row.stream.begin() + static_cast<long>(at), row.stream.end()));
  ASSERT_EQ(rig.m.m_bIfReceiveValid.load(), row.accepted.empty() ? 0 : 1) << row.name << how;
  if (!row.accepted.empty()) {
    ASSERT_EQ(rig.ack(), row.accepted) << row.name << how;
  }
  ASSERT_EQ(rig.unsolicited.size(), row.unsolicited) << row.name << how;
  // Whatever the row contained, the machine must end up with no partial frame, ready for the next
  // 08.
  ASSERT_EQ(rig.m.m_uiRecvCount, 0u) << row.name << how;
}

TEST(ModbusReceive, EveryTwoChunkSplit) {
  for (const StreamRow& row : stream_rows())
    for (size_t cut = 0; cut <= row.stream.size(); ++cut) check_stream(row, {cut}, " cut " + std::to_string(cut));
}

TEST(ModbusReceive, EveryFixedChunkSizeAndThreeWaySplits) {
  for (const StreamRow& row : stream_rows()) {
    const size_t n = row.stream.size();
    for (size_t size = 1; size <= std::min<size_t>(n, 160); ++size) {
      std::vector<size_t> cuts;
      // Only cuts inside the stream are listed, and check_stream feeds the rest. For 15 bytes in
      // chunks of 4 the cuts are 4, 8 and 12, with 3 bytes left over.
      for (size_t c = size; c < n; c += size) cuts.push_back(c);
      check_stream(row, cuts, " size " + std::to_string(size));
    }
    // The number of three-way splits grows with the square of the length: 861 for 40 bytes, but
    // over two million for the 2048-byte frame.
    if (n > 40) continue;
    for (size_t a = 0; a <= n; ++a)
      for (size_t b = a; b <= n; ++b) check_stream(row, {a, b}, " cuts " + std::to_string(a) + "," + std::to_string(b));
  }
}

// The calls share one machine, so each group also shows that the one before left it reset: the
// next 8 must be taken as a frame start.
TEST(ModbusReceive, MachineResults) {
  Rig rig;
  EXPECT_EQ(ModbusM_OnReceiveOneByte(&rig.m, 0x55), 504);  // hunting
  EXPECT_EQ(ModbusM_OnReceiveOneByte(&rig.m, 8), 0);
  EXPECT_EQ(ModbusM_OnReceiveOneByte(&rig.m, 100), 0);  // unknown function resets
  EXPECT_EQ(rig.m.m_uiRecvCount, 0u);
  for (uint8_t b : {8, 70, 0xFD}) EXPECT_EQ(ModbusM_OnReceiveOneByte(&rig.m, b), 0);
  EXPECT_EQ(ModbusM_OnReceiveOneByte(&rig.m, 0x07), 503);  // 2045 + 4 > 2048
  for (uint8_t b : {8, 71, 3}) EXPECT_EQ(ModbusM_OnReceiveOneByte(&rig.m, b), 0);
  EXPECT_EQ(ModbusM_OnReceiveOneByte(&rig.m, 0), 503);  // packet shorter than its head
  Bytes bad = paxtest::frame_plain({8, 6, 0, 1, 0, 2});
  bad.back() ^= 0xFF;
  int last = 0;
  // Only the last byte completes the frame and triggers the CRC check, so only its return value is
  // kept.
  for (uint8_t b : bad) last = ModbusM_OnReceiveOneByte(&rig.m, b);
  EXPECT_EQ(last, 504);  // CRC mismatch
}

TEST(ModbusReceive, GapDropsPartialFrame) {
  Rig rig;
  const Bytes req = custom(packet_of(66, 1, {}));
  const Bytes ok = custom(reply_packet(66, 1, 0, {}));
  rig.await(req);
  // Five bytes hold the address, the function, the length and half of the command, so the machine
  // is in the middle of a frame.
  rig.feed(Bytes(ok.begin(), ok.begin() + 5));
  rig.gap_passed = true;
  rig.feed(Bytes(ok.begin() + 5, ok.end()));
  EXPECT_EQ(rig.m.m_bIfReceiveValid.load(), 0);
  // The hook still reports a gap here. It must not break up a frame that arrives in a single
  // chunk.
  rig.feed(ok);  // a whole frame after the gap is fine
  EXPECT_EQ(rig.m.m_bIfReceiveValid.load(), 1);
}

TEST(ModbusReceive, NotAwaitedOrStillHeldIsDropped) {
  Rig rig;
  const Bytes req = custom(packet_of(66, 1, {}));
  const Bytes first = custom(reply_packet(66, 1, 1, {}));
  const Bytes second = custom(reply_packet(66, 1, 2, {}));
  // The matching request is in place but the wait flag is down, so the missing flag is the only
  // reason for the drop.
  std::memcpy(rig.m.m_SendBuf, req.data(), req.size());
  rig.feed(first);  // nothing awaited
  EXPECT_EQ(rig.m.m_bIfReceiveValid.load(), 0);
  rig.await(req);
  rig.feed(first);
  rig.feed(second);  // the first is still held
  // The replies differ only in their result and check bytes. Finding the first one shows that a
  // reply not yet collected is not overwritten.
  EXPECT_EQ(rig.ack(), first);
}

}  // namespace
