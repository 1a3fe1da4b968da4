// Virtual controller axes through the library: point moves of both command generations along
// their trapezoid in simulated time, velocity moves, stops and stop reasons, positions and the
// speed profile by command and by setting.
#include <chrono>
#include <thread>

#include "pax/pax_motion.h"
#include "pax/pax_settings.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

using SimMotion = SimBoard;

// Profile with a = 10000 units/s^2 both ways: a 100-unit move is a triangle peaking at 1000
// units/s after 0.1 s and ending at 0.2 s.
void set_triangle_profile(uint16_t conn, uint16_t axis) {
  ASSERT_EQ(pax_set_profile_unit(conn, axis, 0, 1000, 0.1, 0.1, 0), 0);
}

TEST_F(SimMotion, PointMoveFollowsItsTrapezoidInBothGenerations) {
  for (paxsim::Levels levels : {paxsim::Levels::kNew, paxsim::Levels::kOld}) {
    SCOPED_TRACE(levels == paxsim::Levels::kNew ? "new" : "old");
    paxsim::Options o = sim_options();
    o.levels = levels;
    ASSERT_TRUE(open(o));
    set_triangle_profile(kConn, 1);
    ASSERT_EQ(pax_pmove_unit(kConn, 1, 100.0, 0), 0);
    EXPECT_EQ(pax_check_done(kConn, 1), 0);
    EXPECT_EQ(pax_pmove_unit(kConn, 1, 5.0, 0), 4);  // busy
    sim_.advance(0.05);
    EXPECT_NEAR(position(kConn, 1), 12.5, 1e-3);  // a t^2 / 2
    double speed = 0;
    EXPECT_EQ(pax_read_current_speed_unit(kConn, 1, &speed), 0);
    EXPECT_NEAR(speed, 500.0, 1e-2);
    sim_.advance(0.1);
    EXPECT_NEAR(position(kConn, 1), 100 - 0.5 * 10000 * 0.05 * 0.05, 1e-3);
    sim_.advance(0.06);
    EXPECT_EQ(pax_check_done(kConn, 1), 1);
    EXPECT_EQ(position(kConn, 1), 100.0);
    double encoder = 0;
    EXPECT_EQ(pax_get_encoder_unit(kConn, 1, &encoder), 0);
    EXPECT_EQ(encoder, 100.0);
    // Absolute back to -20.
    ASSERT_EQ(pax_pmove_unit(kConn, 1, -20.0, 1), 0);
    sim_.advance(1.0);
    EXPECT_EQ(position(kConn, 1), -20.0);
    long reason = -1;
    EXPECT_EQ(pax_get_stop_reason(kConn, 1, &reason), 0);
    EXPECT_EQ(reason, 0);
    TearDown();
  }
}

TEST_F(SimMotion, VelocityMoveRunsUntilStoppedAndRecordsWhy) {
  ASSERT_TRUE(open());
  set_triangle_profile(kConn, 0);
  ASSERT_EQ(pax_vmove(kConn, 0, 0), 0);  // negative
  sim_.advance(1.0);
  EXPECT_EQ(pax_check_done(kConn, 0), 0);
  EXPECT_NEAR(position(kConn, 0), -(50 + 900), 1e-6);  // ramp 0.1 s, then 0.9 s at 1000
  ASSERT_EQ(pax_stop(kConn, 0, 0), 0);                   // decelerate
  EXPECT_EQ(pax_check_done(kConn, 0), 0);
  sim_.advance(0.1);
  EXPECT_EQ(pax_check_done(kConn, 0), 1);
  EXPECT_NEAR(position(kConn, 0), -1000, 1e-6);
  long reason = 0;
  pax_get_stop_reason(kConn, 0, &reason);
  EXPECT_EQ(reason, 1);
  EXPECT_EQ(pax_clear_stop_reason(kConn, 0), 0);
  pax_get_stop_reason(kConn, 0, &reason);
  EXPECT_EQ(reason, 0);

  ASSERT_EQ(pax_vmove(kConn, 0, 1), 0);
  sim_.advance(0.05);
  ASSERT_EQ(pax_stop(kConn, 0, 1), 0);  // immediately
  EXPECT_EQ(pax_check_done(kConn, 0), 1);
  EXPECT_NEAR(position(kConn, 0), -1000 + 12.5, 1e-6);
  pax_get_stop_reason(kConn, 0, &reason);
  EXPECT_EQ(reason, 2);
}

TEST_F(SimMotion, EmergencyStopHaltsEveryAxis) {
  ASSERT_TRUE(open());
  for (uint16_t axis = 0; axis < 3; ++axis) ASSERT_EQ(pax_vmove(kConn, axis, 1), 0);
  sim_.advance(0.5);
  EXPECT_EQ(pax_emg_stop(kConn), 0);
  for (uint16_t axis = 0; axis < 3; ++axis) EXPECT_EQ(pax_check_done(kConn, axis), 1);
}

TEST_F(SimMotion, PositionsCanBeSetAndReadForAllAxes) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_set_position_unit(kConn, 2, 12.345), 0);
  EXPECT_EQ(position(kConn, 2), 12.345);
  ASSERT_EQ(pax_set_encoder_unit(kConn, 2, -4.0), 0);
  double enc = 0;
  EXPECT_EQ(pax_get_encoder_unit(kConn, 2, &enc), 0);
  EXPECT_EQ(enc, -4.0);
  double ex = 0;
  EXPECT_EQ(pax_get_position_ex_unit(kConn, 2, &ex), 0);
  EXPECT_EQ(ex, 12.345);
  EXPECT_EQ(pax_get_encoder_ex_unit(kConn, 2, &ex), 0);
  EXPECT_EQ(ex, -4.0);
  double all[64] = {};
  EXPECT_EQ(pax_get_position_unit(kConn, 255, all), 0);
  EXPECT_EQ(all[2], 12.345);
  EXPECT_EQ(all[5], 0.0);
  // The encoder follows the command position by its offset.
  set_triangle_profile(kConn, 2);
  ASSERT_EQ(pax_pmove_unit(kConn, 2, 10.0, 0), 0);
  sim_.advance(1.0);
  EXPECT_EQ(pax_get_encoder_unit(kConn, 2, &enc), 0);
  EXPECT_NEAR(enc, 6.0, 1e-9);
}

TEST_F(SimMotion, ProfileRoundTripsByCommandAndBySetting) {
  for (paxsim::Levels levels : {paxsim::Levels::kNew, paxsim::Levels::kOld}) {
    SCOPED_TRACE(levels == paxsim::Levels::kNew ? "new" : "old");
    paxsim::Options o = sim_options();
    o.levels = levels;
    ASSERT_TRUE(open(o));
    ASSERT_EQ(pax_set_profile_unit(kConn, 3, 10, 250, 0.25, 0.5, 5), 0);
    double v[5] = {};
    ASSERT_EQ(pax_get_profile_unit(kConn, 3, &v[0], &v[1], &v[2], &v[3], &v[4]), 0);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[1], 250);
    EXPECT_EQ(v[2], 0.25);
    EXPECT_EQ(v[3], 0.5);
    EXPECT_EQ(v[4], 5);
    // The settings view of the same profile, in thousandths.
    EXPECT_EQ(RVPAX_GetSettinguint32(kConn, 5, 3), 250000u);
    EXPECT_EQ(RVPAX_GetSettinguint32(kConn, 3, 3), 250u);
    EXPECT_EQ(RVPAX_SetSettinguint32(kConn, 5, 3, 400000), 0);
    ASSERT_EQ(pax_get_profile_unit(kConn, 3, &v[0], &v[1], &v[2], &v[3], &v[4]), 0);
    EXPECT_EQ(v[1], 400);
    // The rate form lives at index 0x40 + axis and drives the next move.
    ASSERT_EQ(pax_set_profile_unit_acc(kConn, 3, 0, 100, 1000, 1000, 0), 0);
    EXPECT_EQ(RVPAX_GetSettinguint64(kConn, 3, 0x43), 1000000u);
    ASSERT_EQ(pax_pmove_unit(kConn, 3, 10.0, 0), 0);  // 0.1 s ramps, 10 units in 0.2 s
    sim_.advance(0.1);
    EXPECT_NEAR(position(kConn, 3), 5.0, 1e-9);
    sim_.advance(0.11);
    EXPECT_EQ(pax_check_done(kConn, 3), 1);
    TearDown();
  }
}

TEST_F(SimMotion, SpeedChangeAndNewTargetReshapeARunningMove) {
  ASSERT_TRUE(open());
  set_triangle_profile(kConn, 0);
  ASSERT_EQ(pax_pmove_unit(kConn, 0, 1000.0, 0), 0);
  sim_.advance(0.5);
  EXPECT_EQ(pax_change_speed_unit(kConn, 0, 100, 0.1), 0);
  const double before = position(kConn, 0);
  sim_.advance(0.1);
  EXPECT_NEAR(position(kConn, 0) - before, 10.0, 1e-6);  // the change takes the ramp at once here
  EXPECT_EQ(pax_update_target_position_unit(kConn, 0, 600.0), 0);
  sim_.advance(10.0);
  EXPECT_EQ(position(kConn, 0), 600.0);
  EXPECT_EQ(pax_change_speed_unit(kConn, 0, 100, 0.1), 22);  // idle now
}

TEST_F(SimMotion, APointMoveCompletesInRealTime) {
  paxsim::Options o = sim_options();
  o.manual_clock = false;
  o.time_scale = 20;
  ASSERT_TRUE(open(o));
  set_triangle_profile(kConn, 0);
  ASSERT_EQ(pax_pmove_unit(kConn, 0, 100.0, 0), 0);  // 0.2 simulated seconds: 10 ms here
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (pax_check_done(kConn, 0) != 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(pax_check_done(kConn, 0), 1);
  EXPECT_EQ(position(kConn, 0), 100.0);
}

TEST_F(SimMotion, InstantModeEndsPointMovesAtOnce) {
  paxsim::Options o = sim_options();
  o.instant = true;
  ASSERT_TRUE(open(o));
  ASSERT_EQ(pax_pmove_unit(kConn, 4, 123.5, 0), 0);
  EXPECT_EQ(pax_check_done(kConn, 4), 1);
  EXPECT_EQ(position(kConn, 4), 123.5);
}

TEST_F(SimMotion, RequestsForAxesTheModelLacksAreRefused) {
  ASSERT_TRUE(open());
  // Below the library's guards: the raw commands name axis 9 of a 6-axis controller.
  uint8_t done = 0;
  EXPECT_EQ(RVPAX_Send8GetData8Msg(kConn, 3, 9, &done), 2);
  EXPECT_EQ(RVPAX_SendData8Msg(kConn, 21, 9), 2);
  const uint16_t words[2] = {9, 1};
  EXPECT_EQ(RVPAX_SendData16NMsg(kConn, 452, words, 2), 2);
  // A start without a target.
  EXPECT_EQ(RVPAX_SendData8Msg(kConn, 21, 0), 0);
  EXPECT_EQ(RVPAX_SendData8Msg(kConn, 26, 0), 2);
}

}  // namespace
}  // namespace paxtest
