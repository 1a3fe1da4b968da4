// Findings of the fuzz targets, each kept as the smallest case that showed it.
#include <cstdint>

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

}  // namespace
}  // namespace paxtest
