// Findings of the fuzz targets, each kept as the smallest case that showed it.
#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "pax/pax_io.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

using ReliabilityRegressions = SimBoard;

// A PWM frequency whose thousandths do not fit the controller's u32 saturates there instead
// of converting out of range (undefined behaviour in the virtual controller).
TEST_F(ReliabilityRegressions, HugePwmBurstFrequencySaturatesInTheVirtualController) {
  ASSERT_TRUE(open());
  EXPECT_EQ(pax_set_pwm_output_num(kConn, 3, 0.5, 1e30, 5), 0);
  double duty = 0, freq = 0;
  EXPECT_EQ(pax_get_pwm_output(kConn, 3, &duty, &freq), 0);
  EXPECT_EQ(duty, 0.5);
  EXPECT_NEAR(freq, 4294967.295, 0.001);
}

int open_descriptors() {
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  int n = 0;
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

// The virtual controller closed a departed client's socket only at the next accept, so a
// long-running controller kept one socket in CLOSE-WAIT behind every client that left.
TEST_F(ReliabilityRegressions, VirtualControllerClosesTheSocketOfADepartedClient) {
  ASSERT_TRUE(sim_.start(sim_options()));
  const int before = open_descriptors();
  const std::string address = "127.0.0.1:" + std::to_string(sim_.port());
  ASSERT_EQ(pax_board_init(kConn, kTcp, address.c_str(), 0), 0);
  EXPECT_GT(open_descriptors(), before);
  pax_board_close(kConn);
  int after = -1;
  for (int i = 0; i < 200 && (after = open_descriptors()) != before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace paxtest
