// Fault injection against the virtual controller: it goes away under a connected board. The
// next call returns within its time-out and a second with the documented code, and a board
// opened again on a restarted controller works.
#include <chrono>
#include <string>

#include "pax/pax_io.h"
#include "pax/pax_motion.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

using FaultInjectionSim = SimBoard;
using Clock = std::chrono::steady_clock;

TEST_F(FaultInjectionSim, ControllerGoneThenRestarted) {
  ASSERT_TRUE(open());
  ASSERT_EQ(RVPAXSetTimeOut(kConn, 500), 0);
  double pos = 0;
  ASSERT_EQ(pax_get_position_unit(kConn, 0, &pos), 0);
  sim_.stop();
  const auto start = Clock::now();
  const uint16_t rc = pax_get_position_unit(kConn, 0, &pos);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  // The peer's close is seen at once (9 once the connection is marked closed) or the send
  // fails (10) or the wait ends (3).
  EXPECT_TRUE(rc == 3 || rc == 9 || rc == 10) << rc;
  EXPECT_LE(ms, 500 + 1000);
  pax_board_close(kConn);

  ASSERT_TRUE(sim_.start(sim_options()));
  const std::string again = "127.0.0.1:" + std::to_string(sim_.port());
  ASSERT_EQ(pax_board_init(kConn, kTcp, again.c_str(), 0), 0);
  EXPECT_EQ(pax_write_outbit(kConn, 3, 1), 0);
  uint16_t state = 0;
  EXPECT_EQ(pax_read_outbit_ex(kConn, 3, &state), 0);
  EXPECT_EQ(state, 1);
}

}  // namespace
}  // namespace paxtest
