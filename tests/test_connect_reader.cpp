// Who reads a connection's link: the caller that waits for its reply or the receive thread
// while no exchange waits. Late replies after a stalled controller, replies read by either
// side, frames between exchanges, ending a wait from another thread, and time-outs of callers
// queued behind the request lock.
#include <gtest/gtest.h>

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

}  // namespace
