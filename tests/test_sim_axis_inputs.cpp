// Virtual controller inputs that act on axes, through the library: the handwheel moves the
// axes of its list by their ratios between start and stop and reports its input bytes; latch
// channels and soft latch channels capture on their edges, count and give the latest value
// until reset; the exact stop halts a running axis when a listed input reaches its level.
#include <array>

#include "pax/pax_axis_config.h"
#include "pax/pax_motion.h"
#include "pax/pax_vars.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

using SimAxisInputs = SimBoard;

void set_var(uint16_t conn, const char* name, double v) { ASSERT_EQ(pax_modify_var_ex(conn, name, &v, 1), 0); }

TEST_F(SimAxisInputs, HandwheelMovesItsAxesByTheirRatiosWhileStarted) {
  ASSERT_TRUE(open());
  const uint16_t axes[] = {1, 2};
  const double ratios[] = {0.5, -2};
  ASSERT_EQ(pax_handwheel_set_axislist(kConn, 0, 2, axes), 0);
  ASSERT_EQ(pax_handwheel_set_ratiolist(kConn, 0, 255, 2, ratios), 0);
  set_var(kConn, "SIM_HWPULSE0", 10);  // not started: the wheel turns, nothing follows
  EXPECT_EQ(position(kConn, 1), 0.0);
  ASSERT_EQ(pax_handwheel_move(kConn, 1), 0);
  set_var(kConn, "SIM_HWPULSE0", 10);
  EXPECT_EQ(position(kConn, 1), 5.0);
  EXPECT_EQ(position(kConn, 2), -20.0);
  EXPECT_EQ(position(kConn, 0), 0.0);
  set_var(kConn, "SIM_HWPULSE0", -4);
  EXPECT_EQ(position(kConn, 1), 3.0);
  ASSERT_EQ(pax_handwheel_stop(kConn), 0);
  set_var(kConn, "SIM_HWPULSE0", 100);
  EXPECT_EQ(position(kConn, 1), 3.0);

  set_var(kConn, "SIM_HWIN0", 1);
  set_var(kConn, "SIM_HWIN1", 2);
  set_var(kConn, "SIM_HWIN2", 3);
  uint16_t in[3] = {9, 9, 9};
  ASSERT_EQ(pax_handwheel_get_input(kConn, &in[0], &in[1], &in[2]), 0);
  EXPECT_EQ((std::array<uint16_t, 3>{in[0], in[1], in[2]}), (std::array<uint16_t, 3>{1, 2, 3}));
}

TEST_F(SimAxisInputs, LatchChannelsCountAndKeepTheLatestValueUntilReset) {
  ASSERT_TRUE(open());
  const auto number = [](bool soft, uint16_t latch, uint16_t axis) {
    int32_t n = -1;
    EXPECT_EQ(soft ? pax_softltc_get_number(kConn, latch, axis, &n) : pax_ltc_get_number(kConn, latch, axis, &n), 0);
    return n;
  };
  const auto value = [](bool soft, uint16_t latch, uint16_t axis) {
    double v = -1;
    EXPECT_EQ(soft ? pax_softltc_get_value_unit(kConn, latch, axis, &v) : pax_ltc_get_value_unit(kConn, latch, axis, &v),
              0);
    return v;
  };
  // Channel 2 watches axis 1 (command position); axis 0 has no source on it.
  ASSERT_EQ(pax_ltc_set_source(kConn, 2, 1, 0), 0);
  ASSERT_EQ(pax_set_position_unit(kConn, 1, 12.5), 0);
  set_var(kConn, "SIM_LTC1", 1);
  set_var(kConn, "SIM_LTC0", 1);
  EXPECT_EQ(number(false, 2, 1), 1);
  EXPECT_EQ(value(false, 2, 1), 12.5);
  EXPECT_EQ(number(false, 2, 0), 0);
  set_var(kConn, "SIM_LTC1", 0);  // a falling edge captures nothing
  ASSERT_EQ(pax_set_position_unit(kConn, 1, -7.25), 0);
  set_var(kConn, "SIM_LTC1", 1);
  EXPECT_EQ(number(false, 2, 1), 2);
  EXPECT_EQ(value(false, 2, 1), -7.25);
  ASSERT_EQ(pax_ltc_reset(kConn, 2), 0);
  EXPECT_EQ(number(false, 2, 1), 0);
  EXPECT_EQ(value(false, 2, 1), 0.0);

  // Soft channel 1: enabled, input 5, rising edge, axis 3.
  ASSERT_EQ(pax_softltc_set_mode(kConn, 1, 1, 0, 5, 1, 0), 0);
  ASSERT_EQ(pax_softltc_set_source(kConn, 1, 3, 0), 0);
  ASSERT_EQ(pax_set_position_unit(kConn, 3, 4.5), 0);
  set_var(kConn, "SIM_IN5", 1);
  set_var(kConn, "SIM_IN5", 0);
  set_var(kConn, "SIM_IN6", 1);
  EXPECT_EQ(number(true, 1, 3), 1);
  EXPECT_EQ(value(true, 1, 3), 4.5);
  EXPECT_EQ(number(false, 1, 3), 0);  // the hardware channel of the same number is apart
  ASSERT_EQ(pax_softltc_reset(kConn, 1), 0);
  EXPECT_EQ(number(true, 1, 3), 0);
}

TEST_F(SimAxisInputs, ExactStopHaltsARunningAxisOnAListedInput) {
  ASSERT_TRUE(open());
  const auto stop_reason = [](uint16_t axis) {
    long reason = -1;
    EXPECT_EQ(pax_get_stop_reason(kConn, axis, &reason), 0);
    return reason;
  };
  // Axis 2 stops at once when input 3 or 4 goes to 1 while it runs in either direction.
  const uint16_t inputs[] = {3, 4};
  ASSERT_EQ(pax_set_io_exactstop(kConn, 2, 2, inputs, 1, 1, 1, 0), 0);
  ASSERT_EQ(pax_vmove(kConn, 2, 1), 0);
  sim_.advance(0.5);
  set_var(kConn, "SIM_IN7", 1);  // not listed
  EXPECT_EQ(pax_check_done(kConn, 2), 0);
  set_var(kConn, "SIM_IN4", 1);
  EXPECT_EQ(pax_check_done(kConn, 2), 1);
  EXPECT_EQ(stop_reason(2), 2);

  // Axis 1 decelerates (action 0), and only on a negative run (direction 2), on input 3 at 0.
  set_var(kConn, "SIM_IN3", 1);
  ASSERT_EQ(pax_set_io_exactstop(kConn, 1, 1, inputs, 1, 0, 0, 2), 0);
  ASSERT_EQ(pax_vmove(kConn, 1, 1), 0);
  sim_.advance(0.5);
  set_var(kConn, "SIM_IN3", 0);
  EXPECT_EQ(pax_check_done(kConn, 1), 0) << "a positive run is not watched";
  ASSERT_EQ(pax_stop(kConn, 1, 1), 0);
  ASSERT_EQ(pax_clear_stop_reason(kConn, 1), 0);
  set_var(kConn, "SIM_IN3", 1);
  ASSERT_EQ(pax_vmove(kConn, 1, 0), 0);
  sim_.advance(0.5);
  set_var(kConn, "SIM_IN3", 0);
  EXPECT_EQ(stop_reason(1), 1);
  EXPECT_EQ(pax_check_done(kConn, 1), 0) << "decelerating";
  sim_.advance(2.0);
  EXPECT_EQ(pax_check_done(kConn, 1), 1);
}

}  // namespace
}  // namespace paxtest
