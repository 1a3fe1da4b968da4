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
