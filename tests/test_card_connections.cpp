// Opening and closing connections: the no-probe and probing opens with their exact
// traffic, a failed probe closing again, a second open, argument order of the checks,
// time-outs and the connection state queries.
#include <gtest/gtest.h>

#include "fixtures/fake_controller.h"
#include "pax/pax_board.h"
#include "pax/pax_command.h"
#include "pax/pax_transport.h"
#include "test_card_fixture.h"

namespace paxtest {
namespace {

// Each test opens the connection itself, with the type it needs. Type 0x82 connects without a
// probe, while type 2 asks for the axis count before the open returns.
class Connections : public ::testing::Test {
 protected:
  // If the test left the connection closed, this returns 9, which is ignored. It runs before fake
  // is destroyed.
  void TearDown() override { RVPAXClose(kConn); }
  int open(uint8_t type) { return RVPAXOpen(type, fake.address().c_str(), 0, 0, 0, 0, kConn); }
  // A scripted exchange after the call under test: everything the call sent arrived before it.
  void barrier() {
    fake.on_reply(74, 0, le(uint32_t{1}));
    uint32_t id = 0;
    ASSERT_EQ(RVPAXGetHardwareId(kConn, &id), 0);
  }
  FakeController fake;
};

TEST_F(Connections, NoProbeOpenConnectsAndSendsNothing) {
  ASSERT_EQ(open(0x82), 0);
  EXPECT_TRUE(fake.wait_clients(1));
  EXPECT_EQ(RVPAXGetConnectState(kConn), 1);
  EXPECT_EQ(RVPAXGetConnectStatus(kConn), 1);
  int32_t ms = 0;
  EXPECT_EQ(RVPAXGetTimeOut(kConn, &ms), 0);
  EXPECT_EQ(ms, 5000);
  barrier();
  EXPECT_EQ(fake.commands(), std::vector<uint16_t>{74});
}

TEST_F(Connections, ProbingOpenAsksForTheAxisCountOnce) {
  fake.on_reply(76, 0, {12});
  ASSERT_EQ(open(2), 0);
  const auto probes = fake.requests_for(76);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(unstamped(probes[0].packet), packet(76, {0}));
  // The 12 from the probe is kept with the connection: this call returns it without a new request,
  // as the single 76 in the list below shows.
  EXPECT_EQ(RVPAXGetAxises(kConn), 12);
  barrier();
  EXPECT_EQ(fake.commands(), (std::vector<uint16_t>{76, 74}));
}

TEST_F(Connections, FailedProbeClosesTheConnectionAndReturnsItsCode) {
  fake.on_reply(76, 17);
  EXPECT_EQ(open(2), 17);
  EXPECT_EQ(RVPAXGetConnectState(kConn), 0);
  EXPECT_EQ(fake.requests_for(76).size(), 1u);
  // A probe whose reply is too short for its byte fails as well.
  fake.on_reply(76, 0, {});
  // This open gets as far as its probe only because the failed one closed the slot; a slot still
  // open would answer 11.
  EXPECT_EQ(open(2), 503);
  EXPECT_EQ(RVPAXGetConnectState(kConn), 0);
}

TEST_F(Connections, SecondOpenGivesElevenAndKeepsTheOpenOne) {
  ASSERT_EQ(open(0x82), 0);
  // The changed time-out marks the existing connection: a slot set up anew would read 5000 instead
  // of 1234.
  ASSERT_EQ(RVPAXSetTimeOut(kConn, 1234), 0);
  EXPECT_EQ(open(0x82), 11);
  EXPECT_EQ(open(2), 11);
  EXPECT_EQ(RVPAXOpenEth(fake.address().c_str(), kConn), 11);
  int32_t ms = 0;
  EXPECT_EQ(RVPAXGetTimeOut(kConn, &ms), 0);
  EXPECT_EQ(ms, 1234);
  barrier();
  EXPECT_EQ(fake.clients_accepted(), 1);
}

TEST_F(Connections, ConnectNumberIsCheckedBeforeTheAddress) {
  // Number and address are both wrong here, and 9 rather than 2 shows which check comes first.
  EXPECT_EQ(RVPAXOpen(2, nullptr, 0, 0, 0, 0, 255), 9);
  EXPECT_EQ(RVPAXOpen(2, fake.address().c_str(), 0, 0, 0, 0, 65535), 9);
  EXPECT_EQ(RVPAXOpen(2, nullptr, 0, 0, 0, 0, kConn), 2);
  EXPECT_EQ(RVPAXOpen(3, fake.address().c_str(), 0, 0, 0, 0, kConn), 2);
  EXPECT_EQ(RVPAXOpen(0x82, "not an address", 0, 0, 0, 0, kConn), 2);
  EXPECT_EQ(fake.clients_accepted(), 0);
}

TEST_F(Connections, CloseAndStateQueries) {
  EXPECT_EQ(RVPAXClose(kConn), 9);
  EXPECT_EQ(RVPAXClose(255), 9);
  EXPECT_EQ(RVPAXGetConnectState(255), 0);
  // These two return the value itself and no result code, so a closed connection looks the same as
  // a real 0.
  EXPECT_EQ(RVPAXGetAxises(kConn), 0);
  EXPECT_EQ(RVPAXGetProgress(kConn), 0.0f);
  ASSERT_EQ(open(0x82), 0);
  EXPECT_EQ(RVPAXClose(kConn), 0);
  EXPECT_EQ(RVPAXGetConnectState(kConn), 0);
  EXPECT_EQ(RVPAXClose(kConn), 9);
  // The slot opens again.
  EXPECT_EQ(open(0x82), 0);
}

TEST_F(Connections, TimeOutsRefuseNegativeValues) {
  EXPECT_EQ(RVPAXSetTimeOut(kConn, 100), 9);
  int32_t ms = 42;
  EXPECT_EQ(RVPAXGetTimeOut(kConn, &ms), 9);
  EXPECT_EQ(ms, 42);
  ASSERT_EQ(open(0x82), 0);
  EXPECT_EQ(pax_set_timeout(kConn, -1), 2);
  EXPECT_EQ(RVPAXGetTimeOut(kConn, &ms), 0);
  EXPECT_EQ(ms, 5000);
  EXPECT_EQ(pax_set_timeout(kConn, 250), 0);
  EXPECT_EQ(RVPAXGetTimeOut(kConn, nullptr), 0);
  EXPECT_EQ(RVPAXGetTimeOut(kConn, &ms), 0);
  EXPECT_EQ(ms, 250);

  // These time-outs take no connection number. They are kept in globals, so they are not tied to
  // kConn and outlast it.
  EXPECT_EQ(pax_set_connect_timeout(-5), 2);
  EXPECT_EQ(pax_set_connect_timeout(700), 0);
  EXPECT_EQ(g_uiConnectTimeOutms, 700u);
  EXPECT_EQ(pax_set_send_recv_timeout(10, -1), 2);
  EXPECT_EQ(pax_set_send_recv_timeout(10, 20), 0);
  EXPECT_EQ(g_uiSendTimeOutms, 10u);
  EXPECT_EQ(g_uiRecvTimeOutms, 20u);
}

TEST_F(Connections, ConnectStatusProbesTheLink) {
  EXPECT_EQ(pax_get_connect_status(kConn), 0);
  ASSERT_EQ(open(0x82), 0);
  fake.on_reply(76, 17);  // the probe's answer does not matter
  EXPECT_EQ(pax_get_connect_status(kConn), 1);
  EXPECT_EQ(fake.commands(), std::vector<uint16_t>{76});
  fake.on(76, [](const Request&) { return close_peer(); });
  // The fake now closes the link instead of answering; the shorter time-out keeps a wait for the
  // missing reply well below the default 5000.
  pax_set_timeout(kConn, 500);
  EXPECT_EQ(pax_get_connect_status(kConn), 0);
}

TEST_F(Connections, DebugTimeIsOneFrameWithoutReply) {
  ASSERT_EQ(open(0x82), 0);
  EXPECT_EQ(pax_set_connect_debug_time(kConn, 0x01020304), 0);
  // No reply tells the test that the frame has arrived, so it must wait for the fake to record it
  // before reading requests()[0].
  ASSERT_TRUE(fake.wait_requests(1));
  // Sent as built: the handle stays 0 (no framing stamp on a frame without reply).
  EXPECT_EQ(fake.requests()[0].packet, Bytes({0x0A, 0, 0, 0, 0, 0, 4, 3, 2, 1}));
  EXPECT_EQ(pax_set_connect_debug_time(255, 1), 9);
}

}  // namespace
}  // namespace paxtest
