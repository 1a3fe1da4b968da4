// Shared fixture of the card and settings tests: a fake controller with connection kConn
// opened to it without the axis-count probe, and helpers to compare request packets.
#ifndef PAX_TESTS_TEST_CARD_FIXTURE_H
#define PAX_TESTS_TEST_CARD_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>

#include "fixtures/fake_controller.h"
#include "pax/pax_board.h"

namespace paxtest {

inline constexpr uint16_t kConn = 7;

// A request packet with its handle (stamped by the framing layer) zeroed, for golden bytes.
inline Bytes unstamped(Bytes packet) {
  if (packet.size() >= 6) packet[4] = packet[5] = 0;
  return packet;
}

// The expected request packet: length, command, handle 0, then the payload.
inline Bytes packet(uint16_t command, const Bytes& payload = {}) {
  Bytes p = le(static_cast<uint16_t>(6 + payload.size()), command, uint16_t{0});
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

inline Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class CardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RVPAXOpen(0x82, fake.address().c_str(), 0, 0, 0, 0, kConn), 0);
    ASSERT_TRUE(fake.wait_clients(1));
  }
  void TearDown() override { RVPAXClose(kConn); }

  // The only request since the last clear: its packet, handle zeroed.
  Bytes only_packet() {
    const auto reqs = fake.requests();
    EXPECT_EQ(reqs.size(), 1u);
    return reqs.empty() ? Bytes{} : unstamped(reqs.front().packet);
  }

  FakeController fake;
};

}  // namespace paxtest

#endif
