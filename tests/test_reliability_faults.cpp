// Fault injection against the fake controller: a peer that closes inside a reply, replies
// just before and just after the time-out, chunks paused past the partial-frame gap, a reply
// to another command, a storm of unsolicited frames, a peer that never answers. Every exchange
// returns within its time-out and a second with the documented code, and the next exchange on
// a reopened connection works. And a serial line whose output queue is full: writes that
// return EAGAIN and then go out in short pieces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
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

constexpr uint16_t kEcho = 74;
constexpr int kSlot = 90;
constexpr int64_t kGraceMs = 1000;  // what a call may take past its time-out

struct Outcome {
  int rc;
  uint32_t token;
  int64_t ms;
};

class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.on(kEcho, [](const Request& r) { return paxtest::reply_ok(r, r.payload()); });
    open();
  }
  void TearDown() override { ModbusMConnect_Exit(c_); }

  void open() { ASSERT_EQ(ModbusMConnect_Init(2, fake_.address().c_str(), c_), 0); }
  void reopen() {
    ModbusMConnect_Exit(c_);
    open();
  }

  // One 10-byte request carrying token; the result, the token echoed back and the time taken.
  Outcome exchange(uint32_t token, uint32_t timeout_ms) {
    Bytes p = paxtest::le(uint16_t{10}, kEcho, uint16_t{0}, token);
    uint8_t reply[2048] = {};
    const auto start = Clock::now();
    const int rc = pax::send_custom_with_timeout(c_, p.data(), reply, timeout_ms);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    uint32_t back = 0;
    std::memcpy(&back, reply + 10, 4);
    return {rc, back, ms};
  }

  // The fault must cost at most the time-out and a second, and leave a connection that works.
  void expect_within(const Outcome& o, int rc, uint32_t timeout_ms) {
    EXPECT_EQ(o.rc, rc);
    EXPECT_LE(o.ms, timeout_ms + kGraceMs);
  }
  void expect_next_works(uint32_t token) {
    reopen();
    const Outcome o = exchange(token, 2000);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.token, token);
  }

  // The whole reply frame the fake would send to an echo of token.
  static Bytes echo_frame(const Request& r) {
    return paxtest::frame_custom(70, paxtest::le(uint16_t{14}, r.command, r.handle, int32_t{0}, uint32_t{0xC0DE}));
  }

  FakeController fake_;
  strModbusMConnect* c_ = &HovDll_m_pConnect[kSlot];
};

TEST_F(FaultInjection, PeerClosesAtEveryByteOffsetOfAReply) {
  const size_t frame_size = echo_frame(Request{}).size();
  for (size_t cut = 0; cut < frame_size; ++cut) {
    SCOPED_TRACE(cut);
    fake_.once(kEcho, [cut](const Request& r) {
      Action a = paxtest::close_peer();
      const Bytes whole = echo_frame(r);
      a.prefix.assign(whole.begin(), whole.begin() + static_cast<long>(cut));
      return a;
    });
    expect_within(exchange(1, 2000), 3, 2000);
    expect_next_works(static_cast<uint32_t>(100 + cut));
  }
}

TEST_F(FaultInjection, RepliesJustBeforeAndJustAfterTheTimeOut) {
  constexpr uint32_t kTimeout = 400;
  struct Row {
    std::chrono::milliseconds delay;
    int rc;
  };
  const Row rows[] = {{250ms, 0}, {600ms, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.delay.count());
    fake_.once(kEcho, [&row](const Request& r) {
      Action a = paxtest::reply_ok(r, r.payload());
      a.delay = row.delay;
      return a;
    });
    const Outcome o = exchange(7, kTimeout);
    expect_within(o, row.rc, kTimeout);
    if (row.rc == 0) {
      EXPECT_EQ(o.token, 7u);
    }
    // The late reply, when it comes, answers nothing: the next exchange gets its own.
    const Outcome next = exchange(8, 2000);
    EXPECT_EQ(next.rc, 0);
    EXPECT_EQ(next.token, 8u);
    expect_next_works(9);
  }
}

TEST_F(FaultInjection, ChunksPausedLongerThanTheGapAreDropped) {
  constexpr uint32_t kTimeout = 2500;
  fake_.once(kEcho, [](const Request& r) {
    Action a = paxtest::reply_ok(r, r.payload());
    a.chunks = {7};
    a.pause = 1200ms;  // past the 999 ms partial-frame gap
    return a;
  });
  expect_within(exchange(3, kTimeout), 3, kTimeout);
  expect_next_works(4);
}

TEST_F(FaultInjection, ReplyToAnotherCommandIsNotTaken) {
  constexpr uint32_t kTimeout = 300;
  fake_.once(kEcho, [](const Request& r) {
    Request other = r;
    other.command = static_cast<uint16_t>(r.command + 1);
    return paxtest::reply_ok(other, r.payload());
  });
  expect_within(exchange(5, kTimeout), 3, kTimeout);
  expect_next_works(6);
}

TEST_F(FaultInjection, StormOfUnsolicitedFramesBeforeTheReply) {
  fake_.once(kEcho, [](const Request& r) {
    Action a = paxtest::reply_ok(r, r.payload());
    const Bytes one = paxtest::frame_custom(71, paxtest::le(uint16_t{10}, uint16_t{9}, uint16_t{0}, uint32_t{0}));
    for (int i = 0; i < 2000; ++i) a.prefix.insert(a.prefix.end(), one.begin(), one.end());
    return a;
  });
  const Outcome o = exchange(11, 3000);
  expect_within(o, 0, 3000);
  EXPECT_EQ(o.token, 11u);
  expect_next_works(12);
}

TEST_F(FaultInjection, PeerThatNeverAnswers) {
  constexpr uint32_t kTimeout = 300;
  fake_.once(kEcho, [](const Request&) { return paxtest::silent(); });
  expect_within(exchange(13, kTimeout), 3, kTimeout);
  expect_next_works(14);
}

// The controller side of a pseudo-terminal whose queue towards it is filled first, so the
// library's request meets EAGAIN and then drains out in short writes while the controller
// reads slowly.
TEST(FaultInjectionSerial, FullOutputQueueGivesEagainAndShortWrites) {
  int master = -1, slave = -1;
  char name[128] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  for (int fd : {master, slave}) {
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  // Fill the queue from the library's side through the test's own slave descriptor.
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  const Bytes filler(256, 0);
  size_t queued = 0;
  for (ssize_t n; (n = write(slave, filler.data(), filler.size())) > 0;) queued += static_cast<size_t>(n);
  ASSERT_GT(queued, 0u);

  strModbusMConnect* c = &HovDll_m_pConnect[kSlot + 1];
  c->m_iBaudRate = 115200;
  c->m_iByteSize = 8;
  c->m_iParity = 2;
  c->m_iStopBits = 1;
  ASSERT_EQ(ModbusMConnect_Init(1, name, c), 0);
  constexpr uint32_t kTimeout = 3000;
  Bytes req = paxtest::le(uint16_t{6 + 1000}, kEcho, uint16_t{0});
  req.resize(6 + 1000, 0x5C);
  uint8_t reply[2048] = {};
  int rc = -1;
  const auto start = Clock::now();
  std::thread caller([&] { rc = pax::send_custom_with_timeout(c, req.data(), reply, kTimeout); });

  // Read slowly: the filler, then the request frame, in small pieces.
  std::this_thread::sleep_for(100ms);
  Bytes got;
  const size_t frame_size = 4 + req.size();
  for (auto end = Clock::now() + 2s; got.size() < queued + frame_size && Clock::now() < end;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    uint8_t buf[200];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) got.insert(got.end(), buf, buf + n);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(got.size(), queued + frame_size);
  const Bytes frame(got.begin() + static_cast<long>(queued), got.end());
  EXPECT_EQ(Bytes(frame.begin() + 8, frame.end() - 2), Bytes(req.begin() + 6, req.end()));
  const Bytes answer = paxtest::frame_custom(
      70, paxtest::le(uint16_t{14}, kEcho, static_cast<uint16_t>(frame[6] | frame[7] << 8), int32_t{0}, uint32_t{77}));
  ASSERT_EQ(write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  caller.join();
  EXPECT_EQ(rc, 0);
  uint32_t back = 0;
  std::memcpy(&back, reply + 10, 4);
  EXPECT_EQ(back, 77u);
  EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), kTimeout + kGraceMs);
  ModbusMConnect_Exit(c);
  close(master);
  close(slave);
}

}  // namespace
