// Who reads a connection's link: the caller that waits for its reply or the receive thread
// while no exchange waits. Late replies after a stalled controller, replies read by either
// side, frames between exchanges, ending a wait from another thread, and time-outs of callers
// queued behind the request lock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "fixtures/fake_controller.h"
#include "transport/connection.h"

namespace {

using namespace std::chrono_literals;
using paxtest::Action;
using paxtest::Bytes;
using paxtest::FakeController;
using paxtest::Request;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kRead = 74;

// One exchange of a 10-byte packet carrying token; the result and the token echoed back.
struct Outcome {
  int rc;
  uint32_t token;
};

Outcome exchange(strModbusMConnect* c, uint16_t command, uint32_t token, uint32_t timeout_ms) {
  Bytes p = paxtest::le(uint16_t{10}, command, uint16_t{0}, token);
  uint8_t reply[2048] = {};
  int rc = pax::send_custom_with_timeout(c, p.data(), reply, timeout_ms);
  uint32_t back = 0;
  std::memcpy(&back, reply + 10, 4);
  return {rc, back};
}

Action echo(const Request& r) { return paxtest::reply_ok(r, r.payload()); }

struct Slot {
  strModbusMConnect* c;
  explicit Slot(int n) : c(&HovDll_m_pConnect[n]) {}
  ~Slot() { ModbusMConnect_Exit(c); }
};

TEST(ConnectReader, StalledControllerAnswersThreeTimedOutReadsBeforeTheFourth) {
  FakeController fake;
  // The first reply comes after three time-outs have passed; the fake answers in order, so
  // the replies to the second and third and the fourth's own follow right behind it.
  fake.once(kRead, [](const Request& r) {
    Action a = echo(r);
    a.delay = 400ms;
    return a;
  });
  fake.on(kRead, echo);
  Slot slot(60);
  ASSERT_EQ(ModbusMConnect_Init(2, fake.address().c_str(), slot.c), 0);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(exchange(slot.c, kRead, 0xA, 100).rc, 3) << i;
  Outcome fourth = exchange(slot.c, kRead, 0xB, 2000);
  EXPECT_EQ(fourth.rc, 0);
  EXPECT_EQ(fourth.token, 0xBu);  // not the stale value of the first read
  EXPECT_EQ(fake.requests_for(kRead).size(), 4u);
}

// A connection over an in-memory link whose peer end the test drives as the controller.
struct MemoryRig {
  pax::MemoryLink link;
  strModbusMConnect* c;
  explicit MemoryRig(int n) : c(&HovDll_m_pConnect[n]) { EXPECT_EQ(pax::open_memory_connection(c, &link), 0); }
  ~MemoryRig() { ModbusMConnect_Exit(c); }
  // The next request frame the library sent (empty after 2 s without one).
  Bytes request() {
    uint8_t head[4];
    if (link.peer_read(head, 4, 4, 2000) < 4) return {};
    Bytes f(head, head + 4);
    const size_t rest = static_cast<size_t>(head[2] | head[3] << 8);
    f.resize(4 + rest);
    if (link.peer_read(f.data() + 4, rest, rest, 2000) < rest) return {};
    return f;
  }
  // The echo reply frame to a request frame (same command and handle, its payload back).
  static Bytes echo_of(const Bytes& req) {
    Bytes p = paxtest::le(static_cast<uint16_t>(req.size() - 4 + 4), static_cast<uint16_t>(req[4] | req[5] << 8),
                          static_cast<uint16_t>(req[6] | req[7] << 8), int32_t{0});
    p.insert(p.end(), req.begin() + 8, req.end() - 2);
    return paxtest::frame_custom(70, p);
  }
  void write(const Bytes& b) { link.peer_write(b.data(), b.size()); }
  // Writes a chunk and waits until a reader has fed it to the master (the gap timer noted it).
  bool write_fed(const Bytes& b) {
    const uint32_t before = c->m_uiLastRecvTick.load();
    write(b);
    for (auto end = Clock::now() + std::chrono::seconds(2); Clock::now() < end; std::this_thread::yield())
      if (c->m_uiLastRecvTick.load() != before) return true;
    return false;
  }
};

TEST(ConnectReader, ReplyReadByTheReceiveThreadReachesItsCaller) {
  MemoryRig rig(61);
  // An unsolicited frame wakes the receive thread on the idle link; its receive is held, so it
  // keeps the token while the caller sends and its reply arrives.
  rig.link.set_hold(true);
  rig.write(paxtest::frame_custom(71, paxtest::le(uint16_t{6}, uint16_t{9}, uint16_t{0})));
  ASSERT_TRUE(rig.link.wait_held(2000));
  auto caller = std::async(std::launch::async, [&] { return exchange(rig.c, kRead, 0x1234, 2000); });
  Bytes req = rig.request();
  ASSERT_FALSE(req.empty());
  rig.write(MemoryRig::echo_of(req));
  EXPECT_EQ(rig.c->m_ucReader.load(), kReaderThread);
  rig.link.set_hold(false);
  Outcome o = caller.get();
  EXPECT_EQ(o.rc, 0);
  EXPECT_EQ(o.token, 0x1234u);
}

TEST(ConnectReader, FrameBetweenExchangesIsReadByTheReceiveThread) {
  MemoryRig rig(62);
  auto first = std::async(std::launch::async, [&] { return exchange(rig.c, kRead, 1, 2000); });
  Bytes req = rig.request();
  rig.write(MemoryRig::echo_of(req));
  ASSERT_EQ(first.get().rc, 0);
  // A reply nobody waits for (the same command the next request carries) arrives on the idle
  // link: the receive thread reads and drops it, so it cannot answer the next request.
  rig.write(MemoryRig::echo_of(req));
  ASSERT_TRUE(rig.link.wait_taken(2000));
  // Taken is not yet fed: a frame still on its way to the master when the next request goes
  // out would answer it, as any reply of the same command would. Let the reader finish.
  std::this_thread::sleep_for(100ms);
  auto second = std::async(std::launch::async, [&] { return exchange(rig.c, kRead, 2, 100); });
  EXPECT_FALSE(rig.request().empty());
  EXPECT_EQ(second.get().rc, 3);
}

TEST(ConnectReader, StopTimerFromAnotherThreadEndsTheWaitSoon) {
  MemoryRig rig(63);
  auto caller = std::async(std::launch::async, [&] {
    Outcome o = exchange(rig.c, kRead, 1, 5000);
    return std::make_pair(o.rc, Clock::now());
  });
  ASSERT_FALSE(rig.request().empty());  // sent; its reply never comes
  const auto stopped = Clock::now();
  ModbusMConnect_StopTimer(&rig.c->m_Modbus);
  auto [rc, ended] = caller.get();
  EXPECT_EQ(rc, 502);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - stopped).count(), 50);
}

TEST(ConnectReader, CallerQueuedBehindATimedOutOneGetsItsOwnReply) {
  MemoryRig rig(64);
  auto a = std::async(std::launch::async, [&] { return exchange(rig.c, kRead, 0xA, 100); });
  Bytes req_a = rig.request();
  ASSERT_FALSE(req_a.empty());
  // B waits for the request lock while A's time-out passes.
  auto b = std::async(std::launch::async, [&] { return exchange(rig.c, kRead, 0xB, 2000); });
  EXPECT_EQ(a.get().rc, 3);
  Bytes req_b = rig.request();
  ASSERT_FALSE(req_b.empty());
  // The controller answers A late, then B, with the same command code.
  rig.write(MemoryRig::echo_of(req_a));
  rig.write(MemoryRig::echo_of(req_b));
  Outcome o = b.get();
  EXPECT_EQ(o.rc, 0);
  EXPECT_EQ(o.token, 0xBu);
}

TEST(ConnectReader, PeerCloseAndLocalCloseEndAWaitAtOnce) {
  for (bool peer : {true, false}) {
    MemoryRig rig(65);
    auto caller = std::async(std::launch::async, [&] { return exchange(rig.c, kRead, 1, 5000); });
    ASSERT_FALSE(rig.request().empty());
    const auto t0 = Clock::now();
    if (peer) rig.link.peer_close();
    else ModbusMConnect_Exit(rig.c);
    EXPECT_EQ(caller.get().rc, 3) << peer;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), 1000) << peer;
    EXPECT_EQ(ModbusMConnect_IfValid(rig.c), 0) << peer;
  }
}

TEST(ConnectReader, UnsolicitedFramesReachTheirHookAndNeverEndAWait) {
  MemoryRig rig(66);
  static std::atomic<int> seen{0};
  seen = 0;
  rig.c->m_Modbus.m_pAutoUpFunc = [](strModbusMaster*, const uint8_t* p) {
    if ((p[2] | p[3] << 8) == 9) ++seen;
    return 0;
  };
  const Bytes pushed = paxtest::frame_custom(71, paxtest::le(uint16_t{6}, uint16_t{9}, uint16_t{0}));
  rig.write(pushed);  // on the idle link: read by the receive thread
  auto caller = std::async(std::launch::async, [&] { return exchange(rig.c, kRead, 7, 150); });
  ASSERT_FALSE(rig.request().empty());
  rig.write(pushed);  // while the caller waits: read by the caller, its hook runs after
  EXPECT_EQ(caller.get().rc, 3);
  for (int i = 0; i < 200 && seen.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(seen.load(), 2);
  rig.c->m_Modbus.m_pAutoUpFunc = ModbusMConnect_AutoUp;
}

TEST(ConnectReader, GapRuleOnTheCallersReadsWithAMovedClock) {
  MemoryRig rig(67);
  auto& timing = pax::transport_timing();
  struct ClockBack {
    ~ClockBack() { pax::transport_timing().tick_offset_ms = 0; }
  } clock_back;
  // The halves of one reply, the clock moved past the 999 ms gap between them: the caller
  // drops the first half and its wait ends by the time-out (moved as well).
  auto caller = std::async(std::launch::async, [&] { return exchange(rig.c, kRead, 5, 1100); });
  Bytes reply = MemoryRig::echo_of(rig.request());
  ASSERT_TRUE(rig.write_fed(Bytes(reply.begin(), reply.begin() + 7)));
  timing.tick_offset_ms = timing.tick_offset_ms.load() + 1000;
  rig.write(Bytes(reply.begin() + 7, reply.end()));
  EXPECT_EQ(caller.get().rc, 3);
  // Without the gap the same halves make one reply.
  caller = std::async(std::launch::async, [&] { return exchange(rig.c, kRead, 6, 2000); });
  reply = MemoryRig::echo_of(rig.request());
  ASSERT_TRUE(rig.write_fed(Bytes(reply.begin(), reply.begin() + 7)));
  rig.write(Bytes(reply.begin() + 7, reply.end()));
  Outcome o = caller.get();
  EXPECT_EQ(o.rc, 0);
  EXPECT_EQ(o.token, 6u);
}

TEST(ConnectReader, PartOfAFrameLeftByAFailedWaitDoesNotSpoilTheNextReply) {
  MemoryRig rig(68);
  // The first half of a reply, then nothing more: the wait fails (time-out, or a StopTimer),
  // and the next exchange's whole reply, right behind it, must be taken as it is.
  for (bool stop : {false, true}) {
    auto caller = std::async(std::launch::async, [&] { return exchange(rig.c, kRead, 1, stop ? 5000 : 100); });
    Bytes reply = MemoryRig::echo_of(rig.request());
    std::this_thread::sleep_for(5ms);  // write_fed sees the feed as a new millisecond tick
    ASSERT_TRUE(rig.write_fed(Bytes(reply.begin(), reply.begin() + 7))) << stop;
    if (stop) ModbusMConnect_StopTimer(&rig.c->m_Modbus);
    EXPECT_EQ(caller.get().rc, stop ? 502 : 3) << stop;
    caller = std::async(std::launch::async, [&] { return exchange(rig.c, kRead, 2, 2000); });
    rig.write(MemoryRig::echo_of(rig.request()));
    Outcome o = caller.get();
    EXPECT_EQ(o.rc, 0) << stop;
    EXPECT_EQ(o.token, 2u) << stop;
  }
}

}  // namespace
