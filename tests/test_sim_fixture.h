// End-to-end fixture: an in-process virtual controller on 127.0.0.1 and an ephemeral port,
// and a board opened on it through the library's own start-up.
#ifndef PAX_TESTS_TEST_SIM_FIXTURE_H
#define PAX_TESTS_TEST_SIM_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "api/common.h"
#include "pax/pax.h"
#include "sim.h"

namespace paxtest {

// Options for tests: an ephemeral port, no pty, a manual clock unless a test wants time.
inline paxsim::Options sim_options() {
  paxsim::Options o;
  o.listen = "127.0.0.1:0";
  o.manual_clock = true;
  return o;
}

// The axis's command position in user units (an impossible value when the read fails).
inline double position(uint16_t conn, uint16_t axis) {
  double pos = -1e300;
  EXPECT_EQ(pax_get_position_unit(conn, axis, &pos), 0);
  return pos;
}

// Advances simulated time in steps until the coordinate system is done; false after limit s.
inline bool run_crd_to_done(paxsim::Simulator& sim, uint16_t conn, uint16_t crd, double step, double limit) {
  for (double t = 0; t < limit; t += step) {
    if (pax_check_done_multicoor(conn, crd) == 1) return true;
    sim.advance(step);
  }
  return pax_check_done_multicoor(conn, crd) == 1;
}

class SimBoard : public ::testing::Test {
 protected:
  static constexpr uint16_t kConn = 7;
  static constexpr uint16_t kTcp = 2;

  // Starts the simulator and opens kConn on it; false (with a failure) when either fails.
  bool open(const paxsim::Options& options = sim_options()) {
    std::string error;
    if (!sim_.start(options, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    address_ = "127.0.0.1:" + std::to_string(sim_.port());
    const uint16_t rc = pax_board_init(kConn, kTcp, address_.c_str(), 0);
    EXPECT_EQ(rc, 0);
    opened_ = rc == 0;
    return opened_;
  }
  void TearDown() override {
    if (opened_) pax_board_close(kConn);
    opened_ = false;
    sim_.stop();
  }
  strCardHandle& card() { return pax::card(kConn); }
  const std::string& address() const { return address_; }

  paxsim::Simulator sim_;

 private:
  std::string address_;
  bool opened_ = false;
};

}  // namespace paxtest

#endif
