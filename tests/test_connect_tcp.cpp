// Connection objects over TCP against the fake controller: address checks, connect
// outcomes, exchanges, time-outs, the late reply, keep-alive, the gap rule, peer loss and
// send failure. Intervals are shortened through pax::transport_timing().
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "fixtures/fake_controller.h"
#include "test_connect_support.h"
#include "transport/connection.h"

namespace {

using namespace std::chrono_literals;
using paxtest::Action;
using paxtest::Bytes;
using paxtest::FakeController;
using paxtest::Request;
using Clock = std::chrono::steady_clock;

// Shortens the transport intervals for one test and restores them after.
struct ShortTimes {
  // The defaults are the same values the destructor writes back, so a test names just the interval
  // it shortens. The timing object is shared by all connections; a test declares this before its
  // Slot so that the slot closes first, while the short intervals still hold.
  explicit ShortTimes(uint32_t keepalive_ms = 50000, uint32_t gap_ms = 999, uint32_t connect_ms = 5000) {
    auto& t = pax::transport_timing();
    t.keepalive_ms = keepalive_ms;
    t.gap_ms = gap_ms;
    t.connect_wait_ms = connect_ms;
  }
  // Writes fixed values rather than the ones found at construction, so two of these must not be
  // nested. It also clears the tick offset, which the constructor leaves alone, for a test that
  // moved the clock.
  ~ShortTimes() {
    auto& t = pax::transport_timing();
    t.keepalive_ms = 50000;
    t.gap_ms = 999;
    t.connect_wait_ms = 5000;
    t.tick_offset_ms = 0;
  }
};

// A slot of the table, closed again when the test ends.
struct Slot {
  // Points into the global table and owns nothing; two tests that use the same number share one
  // object.
  strModbusMConnect* c;
  explicit Slot(int n) : c(&HovDll_m_pConnect[n]) {}
  // Runs also after a test closed the slot itself, which is fine because a second close returns 0
  // as well.
  ~Slot() { ModbusMConnect_Exit(c); }
  int open(const std::string& address) { return ModbusMConnect_Init(2, address.c_str(), c); }
};

// The length field counts its own 6-byte header: command 66 with the payload 03 00 gives 08 00 42
// 00 00 00 03 00. The handle is left 0 here; the library puts its own into the frame it sends.
Bytes packet(uint16_t command, const Bytes& payload = {}) {
  Bytes p = paxtest::le(static_cast<uint16_t>(6 + payload.size()), command, uint16_t{0});
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

// Waits as long as the connection's m_uiTimeOutms says. reply_out is cut to the length in the
// reply's first two bytes, low byte first; the buffer starts zeroed, so if nothing was written to
// it the result is empty.
int exchange(strModbusMConnect* c, uint16_t command, const Bytes& payload, Bytes* reply_out = nullptr) {
  Bytes p = packet(command, payload);
  uint8_t reply[2048] = {};
  int rc = ModbusMConnect_SendCustom(c, p.data(), reply);
  if (reply_out) reply_out->assign(reply, reply + (reply[0] | reply[1] << 8));
  return rc;
}

// Cuts to whole milliseconds, one reason why the lower bounds in the tests sit a little below the
// nominal interval.
long ms_since(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// Polls cond for up to limit.
template <class Cond>
bool eventually(Cond cond, std::chrono::milliseconds limit = 2000ms) {
  for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(2ms))
    if (cond()) return true;
  // One last look, for a condition that came true during the final sleep.
  return cond();
}

// Binding port 0 lets the kernel choose a free port, which getsockname reads back. The socket
// never listens and is closed again, so a connect to that port is refused at once.
uint16_t unused_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

TEST(ConnectTcp, AddressTextIsCheckedBeforeAnyConnect) {
  FakeController fake;
  const std::string port = std::to_string(fake.port());
  // Most rows carry the fake's real port, so a parser that forgave the flaw would connect and be
  // noticed by the client count at the end. 65536 is the first value past 16 bits and would become
  // 0 if cut to them.
  const std::string bad[] = {"",
                             "127.0.0.1:",
                             ":" + port,
                             "127.0.0.1:0",
                             "127.0.0.1:65536",
                             "127.0.0.1:-1",
                             "127.0.0.1:+" + port,
                             "127.0.0.1: " + port,
                             "127.0.0.1:" + port + " ",
                             "127.0.0.1:" + port + "x",
                             "127.0.0.1:" + port + ":1",
                             "localhost:" + port,
                             "127.1:" + port,
                             "127.0.0.256:" + port,
                             " 127.0.0.1:" + port,
                             "127.0.0.1:" + port + std::string(1024, '0')};
  Slot slot(3);
  for (const std::string& text : bad) {
    EXPECT_EQ(slot.open(text), 2) << '"' << text << '"';
    EXPECT_EQ(ModbusMConnect_IfValid(slot.c), 0);
  }
  // Other kinds, a null text, a null object and a 1024-character text for kind 1 give the same
  // code as a malformed address.
  EXPECT_EQ(ModbusMConnect_Init(3, fake.address().c_str(), slot.c), 2);
  EXPECT_EQ(ModbusMConnect_Init(0, fake.address().c_str(), slot.c), 2);
  EXPECT_EQ(ModbusMConnect_Init(2, nullptr, slot.c), 2);
  EXPECT_EQ(ModbusMConnect_Init(2, fake.address().c_str(), nullptr), 2);
  EXPECT_EQ(ModbusMConnect_Init(1, std::string(1024, 'x').c_str(), slot.c), 2);

  ASSERT_EQ(slot.open(fake.address()), 0);
  EXPECT_EQ(ModbusMConnect_IfValid(slot.c), 1);
  EXPECT_EQ(slot.c->m_uiTimeOutms.load(), 5000u);
  EXPECT_EQ(slot.c->m_usPort, fake.port());
  EXPECT_EQ(pax::open_connection(3), slot.c);
  EXPECT_EQ(pax::open_connection(255), nullptr);
  ASSERT_TRUE(fake.wait_clients(1));
  EXPECT_FALSE(fake.wait_clients(2, 50ms));  // none of the refused texts reached the network
}

TEST(ConnectTcp, RefusedConnectGives3AndLeavesSlotFree) {
  Slot slot(4);
  auto t0 = Clock::now();
  EXPECT_EQ(slot.open("127.0.0.1:" + std::to_string(unused_port())), 3);
  // Far below the default connect wait of 5000 ms, so it was the refusal that ended the call and
  // not the wait.
  EXPECT_LT(ms_since(t0), 1000);
  EXPECT_EQ(ModbusMConnect_IfValid(slot.c), 0);
  EXPECT_EQ(slot.c->m_iSocket.load(), -1);
}

TEST(ConnectTcp, ConnectWaitEndsWith3) {
  // A listener whose accept queue is full drops further SYNs, so a connect stays pending.
  paxtest::BareListener listener(0);
  // Non-blocking, so that the connects which find the queue full do not hang the test itself. They
  // stay open until the measured connect is over, as closing them could free a place in the queue.
  int fillers[3];
  for (int& f : fillers) {
    f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(f, reinterpret_cast<const sockaddr*>(&listener.addr), sizeof listener.addr);
  }
  // Only the connect wait is shortened, to 150 ms; the bounds below allow 10 ms of rounding
  // downwards and a loaded machine upwards.
  ShortTimes times(50000, 999, 150);
  Slot slot(5);
  auto t0 = Clock::now();
  EXPECT_EQ(slot.open(listener.address()), 3);
  long took = ms_since(t0);
  EXPECT_GE(took, 140);
  EXPECT_LT(took, 1500);
  EXPECT_EQ(ModbusMConnect_IfValid(slot.c), 0);
  for (int f : fillers) close(f);
}

TEST(ConnectTcp, WorkedExchangeOnTheWire) {
  FakeController fake;
  fake.on_reply(66, 0, {1});
  Slot slot(6);
  ASSERT_EQ(slot.open(fake.address()), 0);
  // Fixes the handle the next request carries, so that the whole frame, check bytes included, can
  // be compared; it shows up as 05 00.
  uicurhandle = 5;
  Bytes reply;
  ASSERT_EQ(exchange(slot.c, 66, paxtest::le(uint16_t{3}), &reply), 0);
  ASSERT_EQ(fake.requests().size(), 1u);
  // 08 46 opens the frame, 08 00 is the length (6 header bytes and 2 of payload), 42 00 the
  // command 66, 05 00 the handle, 03 00 the payload, and the last two are the check bytes.
  EXPECT_EQ(fake.requests()[0].frame, (Bytes{0x08, 0x46, 0x08, 0x00, 0x42, 0x00, 0x05, 0x00, 0x03, 0x00, 0xE5, 0x36}));
  // The reply header is 10 bytes, as a 4-byte result follows the handle; with one payload byte the
  // length is 11, or 0B 00. The frame's opening and check bytes are not handed to the caller.
  EXPECT_EQ(reply, (Bytes{0x0B, 0x00, 0x42, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(__atomic_load_n(&pCurNetModbusMConnect, __ATOMIC_RELAXED), slot.c);
}

struct ReplyRow {
  const char* name;
  std::function<Action(const Request&)> answer;
  int expect;
  Bytes payload;  // reply payload expected on success
};

TEST(ConnectTcp, ScriptedReplies) {
  auto with = [](Action a, auto change) { change(a); return a; };
  // A non-zero controller result is still a successful exchange and returns 0, whereas exception 1
  // becomes 521. A damaged reply or one to another command does not end the wait, so those rows
  // return 3 like silence does.
  const ReplyRow rows[] = {
      {"payload", [](const Request& r) { return paxtest::reply_ok(r, {1, 2, 3}); }, 0, {1, 2, 3}},
      {"controller result", [](const Request& r) { return paxtest::reply(r, 17); }, 0, {}},
      {"exception", [](const Request& r) { return paxtest::exception(r, 1); }, 521, {}},
      {"bad crc", [&](const Request& r) { return with(paxtest::reply_ok(r), [](Action& a) { a.bad_crc = true; }); }, 3, {}},
      {"garbage first", [&](const Request& r) { return with(paxtest::reply_ok(r, {9}), [](Action& a) { a.prefix = {0, 0x55, 8, 7}; }); }, 0, {9}},
      {"chunks", [&](const Request& r) {
         return with(paxtest::reply_ok(r, Bytes(200, 4)), [](Action& a) { a.chunks = {1, 3, 50}; a.pause = 5ms; });
       }, 0, Bytes(200, 4)},
      {"other command", [](const Request& r) {
         // Answers with command 81 to a request of command 80, in an otherwise valid frame.
         Request other = r;
         other.command = static_cast<uint16_t>(r.command + 1);
         return paxtest::reply_ok(other);
       }, 3, {}},
      {"nothing", [](const Request&) { return paxtest::silent(); }, 3, {}},
  };
  FakeController fake;
  Slot slot(7);
  ASSERT_EQ(slot.open(fake.address()), 0);
  // Keeps the three rows that end by time-out short. All rows share one connection, so each one
  // also shows that the row before it left nothing behind that spoils the next exchange.
  slot.c->m_uiTimeOutms = 150;
  for (const ReplyRow& row : rows) {
    fake.once(80, row.answer);
    Bytes reply;
    EXPECT_EQ(exchange(slot.c, 80, {5}, &reply), row.expect) << row.name;
    if (row.expect == 0) {
      // Must stop the test when it fails, because the next line steps 10 bytes into the reply.
      ASSERT_GE(reply.size(), 10u) << row.name;
      EXPECT_EQ(Bytes(reply.begin() + 10, reply.end()), row.payload) << row.name;
    }
  }
  // One request per row: a failed exchange is not sent again by the library.
  EXPECT_EQ(fake.requests_for(80).size(), std::size(rows));
}

TEST(ConnectTcp, RegisterExchange) {
  FakeController fake;
  fake.on_register([](const Request& r) {
    // The leading 4 is the byte count of two registers; each comes high byte first, so 12 34 is
    // read as 0x1234. Any function but 3 gets exception 2, which the write below returns as 522.
    return r.function == 3 ? paxtest::register_reply(r, {4, 0x12, 0x34, 0xAB, 0xCD}) : paxtest::exception(r, 2);
  });
  Slot slot(8);
  ASSERT_EQ(slot.open(fake.address()), 0);
  uint16_t regs[2] = {};
  ASSERT_EQ(ModbusMConnect_SendGet4x(slot.c, 0x100, 2, regs), 0);
  EXPECT_EQ(regs[0], 0x1234);
  EXPECT_EQ(regs[1], 0xABCD);
  // Unit 8, function 3, then address 0x0100 and count 2, both high byte first.
  EXPECT_EQ(fake.requests().at(0).frame, paxtest::frame_plain({8, 3, 1, 0, 0, 2}));
  const uint16_t v = 1;
  EXPECT_EQ(ModbusMConnect_SendSet4x(slot.c, 0, 1, &v), 522);
}

TEST(ConnectTcp, RequestTimeOuts) {
  FakeController fake;
  fake.on(50, [](const Request&) { return paxtest::silent(); });
  Slot slot(9);
  ASSERT_EQ(slot.open(fake.address()), 0);
  slot.c->m_uiTimeOutms = 120;
  auto t0 = Clock::now();
  EXPECT_EQ(exchange(slot.c, 50, {}), 3);
  long took = ms_since(t0);
  EXPECT_GE(took, 115);
  EXPECT_LT(took, 1120);
  // Zero means hardly any wait, not an endless one.
  slot.c->m_uiTimeOutms = 0;
  t0 = Clock::now();
  EXPECT_EQ(exchange(slot.c, 50, {}), 3);
  EXPECT_LT(ms_since(t0), 1000);
  // The connection stays usable after time-outs.
  slot.c->m_uiTimeOutms = 2000;
  // Uses another command because 50 stays silent for the whole test.
  EXPECT_EQ(exchange(slot.c, 51, {}), 0);
}

TEST(ConnectTcp, LateReplyDoesNotAnswerTheNextRequest) {
  FakeController fake;
  fake.once(52, [](const Request& r) {
    Action a = paxtest::reply_ok(r, {1});
    a.delay = 200ms;
    return a;
  });
  fake.on(52, [](const Request& r) { return paxtest::reply_ok(r, {2}); });
  Slot slot(10);
  ASSERT_EQ(slot.open(fake.address()), 0);
  // The first request gives up after 80 ms and its reply leaves the fake at about 200 ms, when the
  // second request is already waiting. Both carry command 52, so only the payload tells them
  // apart: 1 is the late reply, 2 the right one.
  slot.c->m_uiTimeOutms = 80;
  EXPECT_EQ(exchange(slot.c, 52, {}), 3);
  slot.c->m_uiTimeOutms = 3000;
  Bytes reply;
  ASSERT_EQ(exchange(slot.c, 52, {}, &reply), 0);
  ASSERT_EQ(reply.size(), 11u);
  EXPECT_EQ(reply[10], 2);
  auto reqs = fake.requests_for(52);
  ASSERT_EQ(reqs.size(), 2u);
  // The packets are built alike with handle 0, yet each request goes out with a handle of its own.
  EXPECT_NE(reqs[0].handle, reqs[1].handle);
}

TEST(ConnectTcp, KeepAliveAfterIdleIntervalOnly) {
  ShortTimes times(250);
  FakeController fake;
  Slot slot(11);
  ASSERT_EQ(slot.open(fake.address()), 0);
  // Busy link: a request every 20 ms keeps the keep-alive away.
  for (int i = 0; i < 20; ++i) {
    // Twenty rounds of 20 ms last at least 400 ms, longer than the 250 ms interval, so a
    // keep-alive that ignored the traffic would have shown up by now.
    ASSERT_EQ(exchange(slot.c, 66, {}), 0);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(fake.requests_for(0).empty());
  // Idle: the keep-alive goes out, then again after another interval.
  auto t0 = Clock::now();
  ASSERT_TRUE(eventually([&] { return fake.requests_for(0).size() >= 2; }));
  // Two intervals make 500 ms, but they count from the last traffic, which lies a sleep of 20 ms
  // or more before t0; hence the lower bound of 400.
  EXPECT_GE(ms_since(t0), 400);
  const Request k = fake.requests_for(0).at(0);
  // The keep-alive is a bare header: length 6, command 0, handle 0 and no payload.
  EXPECT_EQ(k.frame, (Bytes{0x08, 0x46, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x66, 0x0F}));
  EXPECT_EQ(fake.skipped_bytes(), 0u);
}

TEST(ConnectTcp, GapBetweenChunksDropsThePartialFrame) {
  ShortTimes times(50000, 40);
  FakeController fake;
  // Sends the first 5 bytes of the reply, pauses, then sends the rest. With a gap of 40 ms, a
  // pause of 150 loses the first part and one of 5 does not.
  auto split = [](std::chrono::milliseconds pause) {
    return [pause](const Request& r) {
      Action a = paxtest::reply_ok(r, {0x11});
      a.chunks = {5};
      a.pause = pause;
      return a;
    };
  };
  fake.once(66, split(150ms));
  fake.once(66, split(5ms));
  Slot slot(12);
  ASSERT_EQ(slot.open(fake.address()), 0);
  // Longer than the 150 ms pause, so the whole reply arrives in time and the first exchange can
  // fail only through the gap rule.
  slot.c->m_uiTimeOutms = 400;
  EXPECT_EQ(exchange(slot.c, 66, {}), 3);
  EXPECT_EQ(exchange(slot.c, 66, {}), 0);
}

TEST(ConnectTcp, PeerLoss) {
  struct Row {
    const char* name;
    // Brings about the loss, or just scripts it: in the keep-alive row the fake closes when the
    // first keep-alive reaches it, which is why the interval is set to 100 ms below.
    std::function<void(FakeController&, strModbusMConnect*)> kill;
  };
  const Row rows[] = {
      {"idle", [](FakeController& f, strModbusMConnect*) { f.drop_client(); }},
      {"during an exchange", [](FakeController& f, strModbusMConnect* c) {
         f.once(70, [](const Request&) { return paxtest::close_peer(); });
         auto t0 = Clock::now();
         EXPECT_EQ(exchange(c, 70, {}), 3);
         EXPECT_LT(ms_since(t0), 1000);  // the close ends the wait, not the 5 s time-out
       }},
      {"during a keep-alive", [](FakeController& f, strModbusMConnect*) {
         f.once(0, [](const Request&) { return paxtest::close_peer(); });
       }},
  };
  for (const Row& row : rows) {
    ShortTimes times(100);
    FakeController fake;
    Slot slot(13);
    ASSERT_EQ(slot.open(fake.address()), 0) << row.name;
    // The kernel can complete a connect before the fake has accepted it; without this wait
    // drop_client might find no client to drop.
    ASSERT_TRUE(fake.wait_clients(1));
    row.kill(fake, slot.c);
    EXPECT_TRUE(eventually([&] { return ModbusMConnect_IfValid(slot.c) == 0; })) << row.name;
    // Once the loss is noticed a request is turned down with 9, not the 3 of a failed wait.
    EXPECT_EQ(exchange(slot.c, 66, {}), 9) << row.name;
  }
}

TEST(ConnectTcp, SendFailureClosesWith10) {
  // A bare listener that never reads or closes: only our own shut-down write side fails.
  paxtest::BareListener listener(4);
  Slot slot(14);
  ASSERT_EQ(slot.open(listener.address()), 0);
  // Closes our write side only, so the next send fails with EPIPE while the connection still
  // counts as open.
  shutdown(slot.c->m_iSocket.load(), SHUT_WR);
  testing::internal::CaptureStdout();
  int rc = exchange(slot.c, 66, {});
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 10);
  EXPECT_EQ(printed, "net shut down!!!\n");
  EXPECT_EQ(ModbusMConnect_IfValid(slot.c), 0);
  EXPECT_EQ(exchange(slot.c, 66, {}), 9);
  ModbusMConnect_Exit(slot.c);
}

TEST(ConnectTcp, SocketHasNoDelayAndNoSignalHandlerIsInstalled) {
  struct sigaction before{}, after{};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &before), 0);
  FakeController fake;
  Slot slot(18);
  ASSERT_EQ(slot.open(fake.address()), 0);
  int nodelay = 0;
  socklen_t len = sizeof nodelay;
  ASSERT_EQ(getsockopt(slot.c->m_iSocket.load(), IPPROTO_TCP, TCP_NODELAY, &nodelay, &len), 0);
  EXPECT_NE(nodelay, 0);
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &after), 0);
  // A write to a broken connection raises SIGPIPE by default; the library must cope with that
  // without changing the handler of the whole process.
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(ConnectTcp, SendTimeOutClosesWith10) {
  // A peer that never reads: once the socket buffers are full a send waits out the (here
  // shortened) send time-out, then the connection closes.
  auto& timing = pax::transport_timing();
  timing.send_timeout_ms = 100;
  paxtest::BareListener listener(4);
  Slot slot(19);
  ASSERT_EQ(slot.open(listener.address()), 0);
  slot.c->m_uiTimeOutms = 0;  // no reply comes: each request ends right after its send
  // 2038 payload bytes and the 6-byte header give 2044, or 2048 on the wire, to fill the buffers
  // in few rounds.
  const Bytes big = packet(66, Bytes(2038, 0x5A));
  uint8_t reply[2048];
  testing::internal::CaptureStdout();
  int rc = 3;
  long last_ms = 0;
  // As long as the buffers take the data, each round ends with 3 for the missing reply; the first
  // other code ends the loop, so last_ms is the duration of the send that failed.
  for (int i = 0; i < 100000 && rc == 3; ++i) {
    auto t0 = Clock::now();
    rc = ModbusMConnect_SendCustom(slot.c, big.data(), reply);
    last_ms = ms_since(t0);
  }
  const std::string printed = testing::internal::GetCapturedStdout();
  // ShortTimes does not cover this interval, so it is put back by hand, before the checks.
  timing.send_timeout_ms = 5000;
  EXPECT_EQ(rc, 10);
  EXPECT_GE(last_ms, 90);
  EXPECT_LT(last_ms, 1500);
  EXPECT_EQ(printed, "");  // the broken-pipe line is for EPIPE only
  EXPECT_EQ(ModbusMConnect_IfValid(slot.c), 0);
  EXPECT_EQ(exchange(slot.c, 66, {}), 9);
}

TEST(ConnectTcp, CloseIsIdempotentAndReopenWorks) {
  FakeController fake;
  Slot slot(15);
  ASSERT_EQ(slot.open(fake.address()), 0);
  EXPECT_EQ(ModbusMConnect_Exit(slot.c), 0);
  EXPECT_EQ(ModbusMConnect_Exit(slot.c), 0);
  EXPECT_EQ(ModbusMConnect_Exit(nullptr), 9);
  EXPECT_EQ(ModbusMConnect_IfValid(slot.c), 0);
  EXPECT_EQ(ModbusMConnect_IfValid(nullptr), 0);
  EXPECT_EQ(exchange(slot.c, 66, {}), 9);
  uint8_t bits[1];
  EXPECT_EQ(ModbusMConnect_SendGet0x(slot.c, 0, 1, bits), 9);
  EXPECT_EQ(ModbusMConnect_SendNoAck(slot.c, packet(1).data()), 9);
  ASSERT_EQ(slot.open(fake.address()), 0);  // the same object opens again
  EXPECT_EQ(exchange(slot.c, 66, {}), 0);
  // Opening an open object replaces its link.
  ASSERT_EQ(slot.open(fake.address()), 0);
  EXPECT_EQ(exchange(slot.c, 66, {}), 0);
}

TEST(ConnectTcp, StopTimerEndsTheWaitWith502) {
  FakeController fake;
  fake.on(50, [](const Request&) { return paxtest::silent(); });
  Slot slot(16);
  ASSERT_EQ(slot.open(fake.address()), 0);
  std::thread stopper([&] {
    // Waits until the request has reached the fake, then a little longer so that the caller is in
    // its wait; the stop is meant to end a wait already under way.
    fake.wait_requests(1);
    std::this_thread::sleep_for(20ms);
    ModbusMConnect_StopTimer(&slot.c->m_Modbus);
  });
  auto t0 = Clock::now();
  EXPECT_EQ(exchange(slot.c, 50, {}), 502);
  // Well below the default time-out of 5000 ms, so the stop ended the wait; its code 502 also
  // differs from the 3 of a time-out.
  EXPECT_LT(ms_since(t0), 2000);
  // The thread refers to the fake and the slot, so it must finish before they are destroyed. The
  // checks above do not leave the test on failure, so the join is reached.
  stopper.join();
}

TEST(ConnectTcp, GapTimerWrapsModulo2To32) {
  ShortTimes times;
  strModbusMConnect* c = &HovDll_m_pConnect[17];
  strModbusMaster* m = &c->m_Modbus;
  // The slot is never opened here, so the link from the master back to its connection is set by
  // hand, and cleared again at the end.
  m->m_pOwner = c;
  auto& timing = pax::transport_timing();
  // Put the tick 5 ms before its wrap, note a chunk, then move 10 ms on past the wrap.
  timing.tick_offset_ms = timing.tick_offset_ms.load() + (0xFFFFFFFBu - pax::tick_ms());
  ModbusMConnect_StartDelayTimer(m);
  // The tick is now about 5, smaller than the one noted, yet 5 - 0xFFFFFFFB is 10 modulo 2 to the
  // power of 32, far inside the 999 ms gap.
  timing.tick_offset_ms = timing.tick_offset_ms.load() + 10;
  EXPECT_LT(pax::tick_ms(), 1000u);
  EXPECT_FALSE(ModbusMConnect_GetIfDelayTimerEnd(m));
  // 10 and 990 make 1000 ms since the chunk, just past the gap.
  timing.tick_offset_ms = timing.tick_offset_ms.load() + 990;
  EXPECT_TRUE(ModbusMConnect_GetIfDelayTimerEnd(m));
  m->m_pOwner = nullptr;
}

}  // namespace
