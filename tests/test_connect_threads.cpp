// Connection objects under concurrent use: many threads on one connection, connections in
// parallel, closing while others wait or send, peer loss under load, and thread and
// descriptor counts over repeated open and close. Meant to run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fixtures/fake_controller.h"
#include "test_connect_support.h"
#include "transport/connection.h"

namespace {

using namespace std::chrono_literals;
using paxtest::Bytes;
using paxtest::FakeController;
using paxtest::Request;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kEcho = 60;
constexpr uint16_t kSilent = 61;

// One exchange of command kEcho carrying token; returns the result and the token that came
// back, and how long the call took.
struct Outcome {
  int rc;
  uint32_t token;
  long ms;
};

Outcome echo(strModbusMConnect* c, uint16_t command, uint32_t token) {
  Bytes p = paxtest::le(uint16_t{10}, command, uint16_t{0}, token);
  uint8_t reply[2048] = {};
  auto t0 = Clock::now();
  int rc = ModbusMConnect_SendCustom(c, p.data(), reply);
  long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  uint32_t back = 0;
  std::memcpy(&back, reply + 10, 4);
  return {rc, back, ms};
}

void serve_echo(FakeController& fake) {
  fake.on(kEcho, [](const Request& r) { return paxtest::reply_ok(r, r.payload()); });
  fake.on(kSilent, [](const Request&) { return paxtest::silent(); });
}

// Runs body(i) on n threads and joins them.
template <class Body>
void on_threads(int n, Body body) {
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) threads.emplace_back(body, i);
  for (std::thread& t : threads) t.join();
}

TEST(ConnectThreads, EightThreadsShareOneConnection) {
  FakeController fake;
  serve_echo(fake);
  strModbusMConnect* c = &HovDll_m_pConnect[20];
  ASSERT_EQ(ModbusMConnect_Init(2, fake.address().c_str(), c), 0);
  std::atomic<int> wrong{0}, failed{0}, slow{0};
  on_threads(8, [&](int t) {
    for (uint32_t i = 0; i < 1000; ++i) {
      const uint32_t token = static_cast<uint32_t>(t) << 16 | i;
      Outcome o = echo(c, kEcho, token);
      if (o.rc != 0) ++failed;
      else if (o.token != token) ++wrong;
      if (o.ms > 5000 + 1000) ++slow;
    }
  });
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(slow.load(), 0);
  EXPECT_EQ(fake.requests_for(kEcho).size(), 8000u);
  EXPECT_EQ(fake.skipped_bytes(), 0u);  // frames never interleaved on the wire
  ModbusMConnect_Exit(c);
}

TEST(ConnectThreads, FourConnectionsInParallel) {
  std::vector<std::unique_ptr<FakeController>> fakes;
  for (int i = 0; i < 4; ++i) {
    fakes.push_back(std::make_unique<FakeController>());
    serve_echo(*fakes.back());
    ASSERT_EQ(ModbusMConnect_Init(2, fakes.back()->address().c_str(), &HovDll_m_pConnect[21 + i]), 0);
  }
  std::atomic<int> bad{0};
  on_threads(8, [&](int t) {  // two threads per connection
    strModbusMConnect* c = &HovDll_m_pConnect[21 + t % 4];
    for (uint32_t i = 0; i < 300; ++i) {
      const uint32_t token = static_cast<uint32_t>(t) << 16 | i;
      Outcome o = echo(c, kEcho, token);
      if (o.rc != 0 || o.token != token) ++bad;
    }
  });
  EXPECT_EQ(bad.load(), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(fakes[i]->requests_for(kEcho).size(), 600u);
    ModbusMConnect_Exit(&HovDll_m_pConnect[21 + i]);
  }
}

TEST(ConnectThreads, CloseWhileOthersWaitAndQueue) {
  FakeController fake;
  serve_echo(fake);
  strModbusMConnect* c = &HovDll_m_pConnect[25];
  ASSERT_EQ(ModbusMConnect_Init(2, fake.address().c_str(), c), 0);
  std::vector<Outcome> out(4);
  std::thread waiter([&] { out[0] = echo(c, kSilent, 0); });  // waits its full 5 s time-out
  ASSERT_TRUE(fake.wait_requests(1));
  std::vector<std::thread> queued;  // blocked on the request lock behind the waiter
  for (int i = 1; i < 4; ++i) queued.emplace_back([&, i] { out[i] = echo(c, kEcho, static_cast<uint32_t>(i)); });
  std::this_thread::sleep_for(30ms);
  auto t0 = Clock::now();
  EXPECT_EQ(ModbusMConnect_Exit(c), 0);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), 1000);
  waiter.join();
  for (std::thread& t : queued) t.join();
  EXPECT_EQ(out[0].rc, 3);
  EXPECT_LT(out[0].ms, 1000);  // woken by the close, not by its time-out
  for (int i = 1; i < 4; ++i) {
    EXPECT_TRUE(out[i].rc == 9 || (out[i].rc == 0 && out[i].token == static_cast<uint32_t>(i))) << out[i].rc;
    EXPECT_LT(out[i].ms, 6000);
  }
}

TEST(ConnectThreads, PeerClosesUnderLoad) {
  FakeController fake;
  serve_echo(fake);
  fake.once(kEcho + 1, [](const Request&) { return paxtest::close_peer(); });
  strModbusMConnect* c = &HovDll_m_pConnect[26];
  ASSERT_EQ(ModbusMConnect_Init(2, fake.address().c_str(), c), 0);
  std::atomic<int> slow{0}, wrong{0};
  on_threads(6, [&](int t) {
    for (uint32_t i = 0; i < 200; ++i) {
      // One thread asks for the command the fake answers by closing.
      uint16_t command = (t == 0 && i == 50) ? kEcho + 1 : kEcho;
      Outcome o = echo(c, command, i);
      if (o.ms > 5000 + 1000) ++slow;
      if (o.rc == 0 && command == kEcho && o.token != i) ++wrong;
      if (o.rc == 9) break;
    }
  });
  EXPECT_EQ(slow.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(ModbusMConnect_IfValid(c), 0);
  ModbusMConnect_Exit(c);
}

TEST(ConnectThreads, KeepAliveWaitsForTheRequestLock) {
  auto& timing = pax::transport_timing();
  timing.keepalive_ms = 50;  // a keep-alive after 50 ms without a transmission
  FakeController fake;
  serve_echo(fake);
  // Arrival times at the fake of the keep-alives and of the requests answered by silence.
  std::mutex mu;
  std::vector<Clock::time_point> keepalives, silents;
  auto note = [&](std::vector<Clock::time_point>& v) {
    return [&mu, &v](const Request&) {
      std::lock_guard lock(mu);
      v.push_back(Clock::now());
      return paxtest::silent();
    };
  };
  fake.on(0, note(keepalives));
  fake.on(kSilent, note(silents));
  strModbusMConnect* c = &HovDll_m_pConnect[27];
  ASSERT_EQ(ModbusMConnect_Init(2, fake.address().c_str(), c), 0);
  // Thread 0 holds the request lock through silent waits longer than the keep-alive
  // interval; the others keep the link busy in between. The keep-alive falls due inside
  // each wait and must queue for the lock like any request, so none reaches the wire while
  // a silent request is still awaited.
  constexpr auto kWait = 80ms;
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  on_threads(3, [&](int t) {
    if (t != 0) {
      for (uint32_t i = 0; !done.load(); ++i) {
        Outcome o = echo(c, kEcho, i);
        if (o.rc != 0 || o.token != i) ++bad;
      }
      return;
    }
    for (int k = 0; k < 4; ++k) {
      Bytes p = paxtest::le(uint16_t{10}, kSilent, uint16_t{0}, uint32_t{0});
      uint8_t reply[2048];
      if (pax::send_custom_with_timeout(c, p.data(), reply, kWait.count()) != 3) ++bad;
      std::this_thread::sleep_for(5ms);
    }
    done = true;
  });
  for (int i = 0; i < 100 && fake.requests_for(0).empty(); ++i) std::this_thread::sleep_for(10ms);
  ModbusMConnect_Exit(c);
  timing.keepalive_ms = 50000;
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(fake.skipped_bytes(), 0u);
  std::lock_guard lock(mu);
  EXPECT_EQ(silents.size(), 4u);
  EXPECT_FALSE(keepalives.empty());
  // A keep-alive that bypassed the lock would arrive about 50 ms after the silent request;
  // 20 ms of slack allow for the two arrivals being stamped at different delays.
  for (Clock::time_point k : keepalives)
    for (Clock::time_point s : silents) EXPECT_FALSE(k > s && k < s + kWait - 20ms) << "keep-alive inside a held exchange";
}

TEST(ConnectThreads, OpenCloseCyclesLeaveNoThreadsOrDescriptors) {
  FakeController fake;
  serve_echo(fake);
  strModbusMConnect* c = &HovDll_m_pConnect[28];
  ASSERT_EQ(ModbusMConnect_Init(2, fake.address().c_str(), c), 0);
  ModbusMConnect_Exit(c);
  ASSERT_TRUE(fake.wait_clients(1));
  // The fake controller drains the 200 closed connections one by one after the loop; on a
  // loaded machine that can take seconds, so wait up to 30 s for the counts to come back.
  auto settled = [&](size_t threads, size_t fds) {
    for (int i = 0; i < 3000; ++i) {
      if (paxtest::proc_entries("/proc/self/task") == threads && paxtest::proc_entries("/proc/self/fd") == fds) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  };
  const size_t threads = paxtest::stable_entries("/proc/self/task"), fds = paxtest::stable_entries("/proc/self/fd");
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(ModbusMConnect_Init(2, fake.address().c_str(), c), 0) << i;
    if (i % 20 == 0) {
      ASSERT_EQ(echo(c, kEcho, 7).rc, 0);
    }
    ASSERT_EQ(ModbusMConnect_Exit(c), 0);
  }
  EXPECT_TRUE(settled(threads, fds)) << paxtest::proc_entries("/proc/self/task") << " threads, " << paxtest::proc_entries("/proc/self/fd") << " fds";
}

TEST(ConnectThreads, ClosedByPeerThenReopenedReapsOldThreads) {
  FakeController fake;
  serve_echo(fake);
  strModbusMConnect* c = &HovDll_m_pConnect[29];
  const size_t threads = paxtest::stable_entries("/proc/self/task");
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(ModbusMConnect_Init(2, fake.address().c_str(), c), 0);
    ASSERT_TRUE(fake.wait_clients(i + 1));
    fake.drop_client();
    for (int k = 0; k < 200 && ModbusMConnect_IfValid(c); ++k) std::this_thread::sleep_for(2ms);
    ASSERT_EQ(ModbusMConnect_IfValid(c), 0);
  }
  ModbusMConnect_Exit(c);  // reaps the threads of the last one
  EXPECT_TRUE(paxtest::settle_entries("/proc/self/task", threads));
}

}  // namespace
