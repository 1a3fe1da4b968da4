// Virtual controller homing and axis configuration through the library: home runs along their
// profile in simulated time, home result and latches, signal modes and the axis IO map read
// back, signal levels in the pins, the state block and the status words, and the handwheel,
// latch and watchdog configurations kept as written.
#include <array>

#include "pax/pax_axis_config.h"
#include "pax/pax_io.h"
#include "pax/pax_motion.h"
#include "pax/pax_vars.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

using SimHoming = SimBoard;

// Starts from 99, a value no test here expects, so a getter that returns 0 without writing its
// output still fails the comparison. The tests read 0 before and during a run, 1 once it has ended
// at the switch and 2 after a stop.
uint16_t home_result(uint16_t conn, uint16_t axis) {
  uint16_t state = 99;
  EXPECT_EQ(pax_get_home_result(conn, axis, &state), 0);
  return state;
}

// ASSERT_EQ returns only from the function it stands in. A refused write marks the test as failed,
// but the calling test carries on with its next line.
void set_var(uint16_t conn, const char* name, double v) { ASSERT_EQ(pax_modify_var_ex(conn, name, &v, 1), 0); }

// Drives axis to 100 (the default profile: 100 units/s, 0.1 s ramps) and waits there.
void park_at_100(paxsim::Simulator& sim, uint16_t conn, uint16_t axis) {
  // The last argument 1 makes 100 a target rather than a distance: the latch test calls this with
  // the axis at 40 and still relies on it ending at 100.
  ASSERT_EQ(pax_pmove_unit(conn, axis, 100.0, 1), 0);
  // From 0 the move needs 1.1 s: two ramps of 0.1 s cover 5 units each and 90 units at 100 units/s
  // take 0.9 s. The clock is manual, so without this step the axis would not move at all.
  sim.advance(2.0);
  ASSERT_EQ(pax_check_done(conn, axis), 1);
}

// Low 10, high 100, 0.1 s ramps, high-speed mode: from 100 to the switch at 0 the run ramps
// 10 -> 100 over 5.5 units, cruises 89 units (0.89 s) and ramps down over 5.5: 1.09 s.
TEST_F(SimHoming, HomeRunFollowsItsProfileAndEndsIdleAtTheHomePosition) {
  // Both protocol levels must give the same motion, so each pass starts a new simulator with its
  // own level and expects identical numbers.
  for (paxsim::Levels levels : {paxsim::Levels::kNew, paxsim::Levels::kOld}) {
    SCOPED_TRACE(levels == paxsim::Levels::kNew ? "new" : "old");
    paxsim::Options o = sim_options();
    o.levels = levels;
    ASSERT_TRUE(open(o));
    park_at_100(sim_, kConn, 2);
    ASSERT_EQ(pax_set_home_profile_unit(kConn, 2, 10, 100, 0.1, 0.1), 0);
    // In the order the getter returns them, the arguments after the axis are direction, speed
    // mode, home mode and position source. Speed mode 1.0 selects the high speed of the profile.
    ASSERT_EQ(pax_set_homemode(kConn, 2, 0, 1.0, 0, 0), 0);
    // With enable 1 the axis takes on position 5.0 when the run ends, which is why the checks
    // after the run expect 5.0 and not the switch's 0.
    ASSERT_EQ(pax_set_home_position_unit(kConn, 2, 1, 5.0), 0);
    EXPECT_EQ(home_result(kConn, 2), 0);

    ASSERT_EQ(pax_home_move(kConn, 2), 0);
    EXPECT_EQ(pax_check_done(kConn, 2), 0);
    EXPECT_EQ(pax_home_move(kConn, 2), 4);  // busy
    EXPECT_EQ(RVPAX_Motion_Home_IfHoming(kConn, 2), 1);
    sim_.advance(0.6);
    // After 0.6 s the 0.1 s ramp has covered (10 + 100) / 2 * 0.1 = 5.5 units and 0.5 s of
    // cruising another 50, so the axis stands at 44.5.
    EXPECT_NEAR(position(kConn, 2), 100 - (5.5 + 100 * 0.5), 1e-4);
    double speed = 0;
    EXPECT_EQ(pax_read_current_speed_unit(kConn, 2, &speed), 0);
    // The sign carries the direction: the axis moves down from 100 towards 0, so the speed reads
    // negative.
    EXPECT_NEAR(speed, -100.0, 1e-3);
    EXPECT_EQ(home_result(kConn, 2), 0);  // still on its way
    // Brings the run to 1.05 s, just short of its 1.09 s. The next step of 0.05 s takes it to 1.10
    // s, so the two checks bracket the end of the run.
    sim_.advance(0.45);
    EXPECT_EQ(pax_check_done(kConn, 2), 0);
    sim_.advance(0.05);
    EXPECT_EQ(pax_check_done(kConn, 2), 1);
    // Compared exactly, unlike the position on the way: the end position is the configured 5.0
    // itself, with no rounding from the motion left in it. The encoder must take the same value.
    EXPECT_EQ(position(kConn, 2), 5.0);
    double encoder = 0;
    EXPECT_EQ(pax_get_encoder_unit(kConn, 2, &encoder), 0);
    EXPECT_EQ(encoder, 5.0);
    EXPECT_EQ(home_result(kConn, 2), 1);
    EXPECT_EQ(RVPAX_Motion_Home_IfHoming(kConn, 2), 0);
    // The switch now lies at 5: a second run from there ends at once.
    ASSERT_EQ(pax_home_move(kConn, 2), 0);
    // No time is advanced after the start, so the run has to finish within the home command
    // itself.
    EXPECT_EQ(pax_check_done(kConn, 2), 1);
    EXPECT_EQ(position(kConn, 2), 5.0);
    EXPECT_EQ(position(kConn, 0), 0.0);  // other axes stay put
    // The next pass opens the board again, so this one must be closed first. TearDown clears the
    // opened flag, so the framework's own call at the end of the test does not close the board a
    // second time.
    TearDown();
  }
}

// Speed mode 0 homes at the low speed: from 20 at 10 units/s with a 0.1 s ramp from rest,
// 0.5 units ramping and 19.5 cruising: 2.05 s. Setting 7 is the profile's high speed.
TEST_F(SimHoming, LowSpeedModeAndTheHomeSpeedSetting) {
  ASSERT_TRUE(open());
  // The single-speed call and the profile share one stored value: 12.5 written here must show up
  // as the profile's high speed and through the speed getter.
  ASSERT_EQ(pax_set_homespeed_unit(kConn, 1, 12.5), 0);
  double low = 0, high = 0, tacc = 0, tdec = 0, speed = 0;
  ASSERT_EQ(pax_get_home_profile_unit(kConn, 1, &low, &high, &tacc, &tdec), 0);
  EXPECT_EQ(high, 12.5);
  ASSERT_EQ(pax_get_homespeed_unit(kConn, 1, &speed), 0);
  EXPECT_EQ(speed, 12.5);
  // Replaces the 12.5 set above. The two ramp times differ so that a swap of acceleration and
  // deceleration would show.
  ASSERT_EQ(pax_set_home_profile_unit(kConn, 1, 10, 50, 0.1, 0.25), 0);
  ASSERT_EQ(pax_get_home_profile_unit(kConn, 1, &low, &high, &tacc, &tdec), 0);
  EXPECT_EQ(low, 10);
  EXPECT_EQ(high, 50);
  EXPECT_EQ(tacc, 0.1);
  EXPECT_EQ(tdec, 0.25);
  // Speed mode 0.0 matters for the run below, which then uses 10 and not 50. The direction is 1
  // here, yet the run still goes down from 20 to 0: the expected positions follow from where the
  // switch lies.
  ASSERT_EQ(pax_set_homemode(kConn, 1, 1, 0.0, 3, 1), 0);
  // The 9s differ from each value expected back, so a field the getter leaves unwritten is
  // noticed.
  uint16_t dir = 9, mode = 9, source = 9;
  double vel_mode = 9;
  ASSERT_EQ(pax_get_homemode(kConn, 1, &dir, &vel_mode, &mode, &source), 0);
  EXPECT_EQ(dir, 1);
  EXPECT_EQ(vel_mode, 0.0);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(source, 1);

  ASSERT_EQ(pax_pmove_unit(kConn, 1, 20.0, 1), 0);
  sim_.advance(1.0);
  ASSERT_EQ(pax_home_move(kConn, 1), 0);
  sim_.advance(2.0);
  EXPECT_EQ(pax_check_done(kConn, 1), 0);
  // At 2.0 s the ramp has given 0.5 units and 1.9 s at 10 units/s another 19, leaving the axis at
  // 0.5. The 0.06 s that follow pass the end at 2.05 s.
  EXPECT_NEAR(position(kConn, 1), 20 - (0.5 + 10 * 1.9), 1e-6);
  sim_.advance(0.06);
  EXPECT_EQ(pax_check_done(kConn, 1), 1);
  EXPECT_EQ(position(kConn, 1), 0.0);  // home position not enabled
  // A speed the run would use of 0 is refused.
  ASSERT_EQ(pax_set_home_profile_unit(kConn, 1, 0, 50, 0.1, 0.1), 0);
  // The high speed is still 50, but speed mode 0 selects the low speed, which is 0. The refusal
  // must leave the axis idle, as the next check shows.
  EXPECT_EQ(pax_home_move(kConn, 1), 2);
  EXPECT_EQ(pax_check_done(kConn, 1), 1);
}

// Two ways for a run to end other than by reaching the switch in simulated time: a stop on the
// way, which gives result 2, and the instant option, where the run completes without the clock
// moving and gives result 1.
TEST_F(SimHoming, StoppedRunReportsItAndInstantRunsEndAtOnce) {
  ASSERT_TRUE(open());
  park_at_100(sim_, kConn, 0);
  ASSERT_EQ(pax_home_move(kConn, 0), 0);
  uint16_t run_mode = 0;
  ASSERT_EQ(pax_get_axis_run_mode(kConn, 0, &run_mode), 0);
  // Run mode 4 is what an axis reports while a home run is under way.
  EXPECT_EQ(run_mode, 4);
  sim_.advance(0.3);
  ASSERT_EQ(pax_stop(kConn, 0, 1), 0);  // immediately
  // Stop mode 1 has no deceleration ramp, so the axis is done with no time advanced in between.
  EXPECT_EQ(pax_check_done(kConn, 0), 1);
  const double stopped = position(kConn, 0);
  // Only bounds are checked, because this test sets no home profile and so has no exact distance
  // to expect after 0.3 s.
  EXPECT_GT(stopped, 0.0);
  EXPECT_LT(stopped, 100.0);
  EXPECT_EQ(home_result(kConn, 0), 2);
  // The instant option is given to the simulator at its start, so the running one has to be shut
  // down before it can be used.
  TearDown();

  paxsim::Options o = sim_options();
  o.instant = true;
  ASSERT_TRUE(open(o));
  park_at_100(sim_, kConn, 0);
  ASSERT_EQ(pax_set_home_position_unit(kConn, 0, 1, -3.5), 0);
  ASSERT_EQ(pax_home_move(kConn, 0), 0);
  EXPECT_EQ(pax_check_done(kConn, 0), 1);
  EXPECT_EQ(position(kConn, 0), -3.5);
  EXPECT_EQ(home_result(kConn, 0), 1);
}

// The home and index-pulse latches enabled before a run hold where the switch was met.
TEST_F(SimHoming, HomeRunFeedsTheHomeAndIndexPulseLatches) {
  ASSERT_TRUE(open());
  // Both latches are enabled before the run starts, since they have to be armed when the axis
  // meets the switch.
  ASSERT_EQ(pax_set_homelatch_mode(kConn, 3, 1, 0, 0), 0);
  ASSERT_EQ(pax_set_ezlatch_mode(kConn, 3, 1, 0, 0), 0);
  ASSERT_EQ(pax_set_position_unit(kConn, 3, 40.0), 0);  // the switch now lies at 40
  park_at_100(sim_, kConn, 3);
  ASSERT_EQ(pax_set_home_position_unit(kConn, 3, 1, 7.0), 0);
  ASSERT_EQ(pax_set_homemode(kConn, 3, 0, 1.0, 0, 0), 0);
  ASSERT_EQ(pax_home_move(kConn, 3), 0);
  // Starting the run must not set the flag: the axis is still at 100 and the switch at 40.
  EXPECT_EQ(pax_get_homelatch_flag(kConn, 3), 0);
  sim_.advance(5.0);
  EXPECT_EQ(pax_get_homelatch_flag(kConn, 3), 1);
  EXPECT_EQ(pax_get_ezlatch_flag(kConn, 3), 1);
  EXPECT_EQ(position(kConn, 3), 7.0);
  double latched = 0;
  ASSERT_EQ(pax_get_homelatch_value_unit(kConn, 3, &latched), 0);
  // The latch holds 40 while the axis already reads 7: the capture is taken in the coordinates
  // before the home position is applied. A change that set the position first would latch 7 here.
  EXPECT_EQ(latched, 40.0);
  // Axis 255 asks for the values of all axes at once, stored by axis number, so the buffer needs
  // room for more than one value.
  double all[64] = {};
  ASSERT_EQ(pax_get_ezlatch_value_unit(kConn, 255, all), 0);
  EXPECT_EQ(all[3], 40.0);
  EXPECT_EQ(all[0], 0.0);
  // The two latches are cleared separately: after this reset the index-pulse flag must still be 1.
  EXPECT_EQ(pax_reset_homelatch_flag(kConn, 3), 0);
  EXPECT_EQ(pax_get_homelatch_flag(kConn, 3), 0);
  EXPECT_EQ(pax_get_ezlatch_flag(kConn, 3), 1);
  EXPECT_EQ(pax_get_homelatch_flag(kConn, 2), 0);  // not enabled there
}

TEST_F(SimHoming, HomePositionAndInputMapsReadBack) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_set_home_position_unit(kConn, 4, 1, -12.25), 0);
  uint16_t enable = 0;
  double pos = 0;
  ASSERT_EQ(pax_get_home_position_unit(kConn, 4, &enable, &pos), 0);
  EXPECT_EQ(enable, 1);
  EXPECT_EQ(pos, -12.25);
  ASSERT_EQ(pax_get_home_position_unit(kConn, 3, &enable, &pos), 0);
  // Enable and position still hold 1 and -12.25 from axis 4, so reading zeros shows both that axis
  // 3 was left alone and that the getter wrote its outputs.
  EXPECT_EQ(enable, 0);
  EXPECT_EQ(pos, 0.0);

  // 300 does not fit in a byte, so it also checks that the index travels as a full 16-bit value.
  ASSERT_EQ(pax_set_ez_map_input(kConn, 4, 1, 2, 300, 4), 0);
  ASSERT_EQ(pax_set_home_finish_map(kConn, 4, 1, 3, 17, 2, 9, 1), 0);
  uint16_t v[6] = {};
  ASSERT_EQ(pax_get_ez_map_input(kConn, 4, &v[0], &v[1], &v[2], &v[3]), 0);
  // Comparing whole arrays of differing values catches fields that come back in the wrong order as
  // well as wrong ones.
  EXPECT_EQ((std::array<uint16_t, 4>{v[0], v[1], v[2], v[3]}), (std::array<uint16_t, 4>{1, 2, 300, 4}));
  ASSERT_EQ(pax_get_home_finish_map(kConn, 4, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
  EXPECT_EQ((std::array<uint16_t, 6>{v[0], v[1], v[2], v[3], v[4], v[5]}),
            (std::array<uint16_t, 6>{1, 3, 17, 2, 9, 1}));
  ASSERT_EQ(pax_get_home_finish_map(kConn, 5, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
  // The array still holds the values of axis 4 here. They are unsigned and cannot cancel out, so a
  // sum of 0 means that all six were overwritten with 0.
  EXPECT_EQ(v[0] + v[1] + v[2] + v[3] + v[4] + v[5], 0);  // another axis: never written
  EXPECT_EQ(pax_set_home_position_unit(kConn, 6, 1, 1.0), 2);  // axis 6 of 6
}

// Each signal-mode call writes values its getter reads back; axis 255 writes every axis.
TEST_F(SimHoming, SignalModesReadBackAndAxis255WritesEveryAxis) {
  ASSERT_TRUE(open());
  // Gives the calls one shape so that a single loop can test them. The lambdas capture nothing,
  // which lets them convert to plain function pointers; kConn is a static constant and needs no
  // capture. Extra arguments, such as the third one of the alarm mode, are fixed inside the
  // lambdas.
  struct Mode {
    const char* name;
    uint16_t (*set)(uint16_t axis, uint16_t a, uint16_t b);
    uint16_t (*get)(uint16_t axis, uint16_t* a, uint16_t* b);
  };
  const Mode modes[] = {
      {"alm", [](uint16_t ax, uint16_t a, uint16_t b) { return pax_set_alm_mode(kConn, ax, a, b, 0); },
       [](uint16_t ax, uint16_t* a, uint16_t* b) { return pax_get_alm_mode(kConn, ax, a, b, nullptr); }},
      {"emg", [](uint16_t ax, uint16_t a, uint16_t b) { return pax_set_emg_mode(kConn, ax, a, b); },
       [](uint16_t ax, uint16_t* a, uint16_t* b) { return pax_get_emg_mode(kConn, ax, a, b); }},
      {"inp", [](uint16_t ax, uint16_t a, uint16_t b) { return pax_set_inp_mode(kConn, ax, a, b); },
       [](uint16_t ax, uint16_t* a, uint16_t* b) { return pax_get_inp_mode(kConn, ax, a, b); }},
      {"rdy", [](uint16_t ax, uint16_t a, uint16_t b) { return pax_set_rdy_mode(kConn, ax, a, b); },
       [](uint16_t ax, uint16_t* a, uint16_t* b) { return pax_get_rdy_mode(kConn, ax, a, b); }},
      {"dstp", [](uint16_t ax, uint16_t a, uint16_t b) { return pax_set_io_dstp_mode(kConn, ax, a, b); },
       [](uint16_t ax, uint16_t* a, uint16_t* b) { return pax_get_io_dstp_mode(kConn, ax, a, b); }},
      {"ez", [](uint16_t ax, uint16_t a, uint16_t b) { return pax_set_ez_mode(kConn, ax, a, b, 0.0); },
       [](uint16_t ax, uint16_t* a, uint16_t* b) { return pax_get_ez_mode(kConn, ax, a, b, nullptr); }},
  };
  // Axes 1 and 2 are written with different values before either is read, so a setting held once
  // for the whole board, or stored under the wrong axis, would fail.
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    ASSERT_EQ(m.set(1, 1, 3), 0);
    ASSERT_EQ(m.set(2, 0, 1), 0);
    uint16_t a = 9, b = 9;
    ASSERT_EQ(m.get(1, &a, &b), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    ASSERT_EQ(m.get(2, &a, &b), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
  }
  ASSERT_EQ(pax_set_el_mode(kConn, 255, 1, 2, 3), 0);
  ASSERT_EQ(pax_set_home_pin_logic(kConn, 255, 1, 0.0), 0);
  for (uint16_t axis = 0; axis < 6; ++axis) {
    uint16_t e = 0, l = 0, md = 0, org = 0;
    ASSERT_EQ(pax_get_el_mode(kConn, axis, &e, &l, &md), 0);
    // Packs three one-digit values into one number: 1, 2 and 3 give 100 + 20 + 3 = 123, so a
    // swapped pair fails as well.
    EXPECT_EQ(e * 100 + l * 10 + md, 123) << axis;
    ASSERT_EQ(pax_get_home_pin_logic(kConn, axis, &org, nullptr), 0);
    EXPECT_EQ(org, 1) << axis;
  }
}

// Every API map type travels and reads back in both forms of the map commands; a signal
// never mapped reports its own input.
TEST_F(SimHoming, AxisIoMapReadsBackInBothGenerations) {
  for (paxsim::Levels levels : {paxsim::Levels::kNew, paxsim::Levels::kOld}) {
    SCOPED_TRACE(levels == paxsim::Levels::kNew ? "new" : "old");
    paxsim::Options o = sim_options();
    o.levels = levels;
    ASSERT_TRUE(open(o));
    uint16_t type = 99, index = 99;
    double filter = -1;
    ASSERT_EQ(pax_get_axis_io_map(kConn, 3, 5, &type, &index, &filter), 0);
    EXPECT_EQ(type, 4);  // the alarm's own input
    EXPECT_EQ(index, 3);
    EXPECT_EQ(filter, 0.0);
    // The index changes along with the type, from 200 to 207, so a value left over from the
    // previous pass cannot match.
    for (uint16_t t = 0; t <= 7; ++t) {
      ASSERT_EQ(pax_set_axis_io_map(kConn, 3, 5, t, 200 + t, 0.0125), 0);
      ASSERT_EQ(pax_get_axis_io_map(kConn, 3, 5, &type, &index, &filter), 0);
      EXPECT_EQ(type, t);
      EXPECT_EQ(index, 200 + t);
      // The filter time is kept in whole thousandths: 0.0125 is 12.5 thousandths and comes back as
      // 12. Expecting the written value here would fail.
      EXPECT_EQ(filter, 0.012);
    }
    ASSERT_EQ(pax_get_axis_io_map(kConn, 3, 0, &type, &index, &filter), 0);
    EXPECT_EQ(type, 0);  // other signals untouched
    // The home input as the negative limit: type 1, the axis's own index.
    ASSERT_EQ(pax_set_el_home(kConn, 4, 2), 0);
    // Signal 2 is the negative limit. The shortcut call above must have the same effect as writing
    // the map entry directly.
    ASSERT_EQ(pax_get_axis_io_map(kConn, 4, 2, &type, &index, &filter), 0);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(pax_set_axis_io_map(kConn, 6, 5, 0, 0, 0.0), 2);  // no axis 6
    TearDown();
  }
}

// A virtual input follows the general input of its number until mapped elsewhere.
TEST_F(SimHoming, VirtualInputsFollowTheirMap) {
  ASSERT_TRUE(open());
  EXPECT_EQ(pax_read_inbit_virtual(kConn, 3), 0);
  ASSERT_TRUE(sim_.set_input(3, true));
  EXPECT_EQ(pax_read_inbit_virtual(kConn, 3), 1);
  ASSERT_EQ(pax_set_io_map_virtual(kConn, 3, 2, 1, 0.0), 0);  // the home input of axis 1
  EXPECT_EQ(pax_read_inbit_virtual(kConn, 3), 1);             // pulled up
  set_var(kConn, "SIM_ORG1", 0);
  // General input 3 is still on, so reading 0 shows that the new mapping replaced the old source
  // and was not combined with it.
  EXPECT_EQ(pax_read_inbit_virtual(kConn, 3), 0);
  uint16_t type = 0, index = 0;
  ASSERT_EQ(pax_get_io_map_virtual(kConn, 3, &type, &index, nullptr), 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(index, 1);
}

// Signal levels reach the pin readers, the 27-byte state block and the status words; the
// enable word follows the enable settings.
TEST_F(SimHoming, SignalLevelsReachPinsStateBlockAndStatusWords) {
  ASSERT_TRUE(open());
  uint8_t states[14] = {};
  ASSERT_EQ(RVPAXReadAxisStates(kConn, 2, states), 0);
  EXPECT_EQ(states[0], 2);
  // Byte 0 repeats the axis number; the other thirteen are signal levels. The signals rest at 1,
  // and a level of 0 means asserted.
  for (int i = 1; i < 14; ++i) EXPECT_EQ(states[i], 1) << i;  // nothing asserted
  uint8_t hovq[14] = {};
  EXPECT_EQ(RVPAXReadAxisStates_HOVQ(kConn, 2, hovq), 0);  // needs the whole block
  // The status word has the opposite sense to the levels: with all levels at 1 no bit is set, and
  // pulling a signal to 0 sets its bit.
  EXPECT_EQ(pax_axis_io_status(kConn, 2), 0u);
  EXPECT_EQ(pax_read_org_pin(kConn, 2), 1);

  // Ties a simulator variable to its bit in the status word and to the function that reads the
  // pin. A null pin means that only the status bit is checked.
  struct Signal {
    const char* var;
    uint32_t bit;
    uint16_t (*pin)(uint16_t, uint16_t);
  };
  const Signal signals[] = {
      {"SIM_ALM2", 1u << 0, pax_read_alarm_pin}, {"SIM_ELN2", 1u << 1, pax_read_eln_pin},
      {"SIM_ELP2", 1u << 2, pax_read_elp_pin},   {"SIM_EMG2", 1u << 3, pax_read_emg_pin},
      {"SIM_ORG2", 1u << 4, pax_read_org_pin},   {"SIM_DSTP2", 1u << 5, nullptr},
      {"SIM_INP2", 1u << 8, pax_read_inp_pin},   {"SIM_EZ2", 1u << 10, pax_read_ez_pin},
      {"SIM_RDY2", 1u << 9, pax_read_rdy_pin},
  };
  // Signals are pulled low one after another and stay low, so the expected word grows: 0x1, 0x3,
  // 0x7 and so on up to 0x73F. Each step therefore also checks that the earlier bits are still
  // set.
  uint32_t word = 0;
  for (const Signal& s : signals) {
    SCOPED_TRACE(s.var);
    set_var(kConn, s.var, 0);
    word |= s.bit;
    EXPECT_EQ(pax_axis_io_status(kConn, 2), word);
    if (s.pin != nullptr) {
      EXPECT_EQ(s.pin(kConn, 2), 0);
    }
  }
  uint64_t wide = 0;
  EXPECT_EQ(pax_axis_io_status_ex(kConn, 2, &wide), 0);
  EXPECT_EQ(wide, word);
  EXPECT_EQ(pax_axis_io_status(kConn, 1), 0u);  // another axis
  ASSERT_EQ(RVPAXReadHomeState(kConn, 2, states), 0);
  // The first byte held the axis number 2 from the earlier read, so 0 can only come from this
  // call. It is the home level, pulled low in the loop.
  EXPECT_EQ(states[0], 0);

  EXPECT_EQ(pax_axis_io_enable_status(kConn, 2), 0u);
  ASSERT_EQ(pax_set_alm_mode(kConn, 2, 1, 0, 0), 0);
  ASSERT_EQ(pax_set_el_mode(kConn, 2, 1, 0, 0), 0);
  ASSERT_EQ(pax_set_inp_mode(kConn, 2, 1, 0), 0);
  // Enable bits sit at the same places as the status bits: alarm gives 0x1, the limits give both
  // 0x2 and 0x4, and in-position gives 0x100, together 0x107.
  EXPECT_EQ(pax_axis_io_enable_status(kConn, 2), 0x107u);

  // Outputs are the library's to drive.
  ASSERT_EQ(pax_write_sevon_pin(kConn, 5, 1), 0);
  ASSERT_EQ(pax_write_erc_pin(kConn, 5, 1), 0);
  EXPECT_EQ(pax_read_sevon_pin(kConn, 5), 1);
  EXPECT_EQ(pax_read_erc_pin(kConn, 5), 1);
  // The two writes above must change only their own outputs; this one was not written and stays 0.
  EXPECT_EQ(pax_read_sen_pin(kConn, 5), 0);
  ASSERT_EQ(pax_write_sevon_pin(kConn, 5, 0), 0);
  uint16_t level = 9;
  EXPECT_EQ(pax_read_sevon_pin_ex(kConn, 5, &level), 0);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(pax_read_org_pin_ex(kConn, 6, &level), 2);  // no axis 6
}

// A controller of the 0x132 family answers command 69 with the status word itself.
TEST_F(SimHoming, StatusWordModelAnswersTheWord) {
  paxsim::Options o = sim_options();
  o.model = 0x132;
  ASSERT_TRUE(open(o));
  EXPECT_EQ(pax_axis_io_status(kConn, 0), 0u);
  set_var(kConn, "SIM_ORG0", 0);
  set_var(kConn, "SIM_ELP0", 0);
  // Home is bit 4 and the positive limit bit 2, so 0x10 + 0x4 = 0x14, the same layout as on the
  // default model.
  EXPECT_EQ(pax_axis_io_status(kConn, 0), 0x14u);
}

// Four settings are written to one axis before any is read, each with its own numbers, so settings
// that shared storage would overwrite one another and show it.
TEST_F(SimHoming, ServoParametersReadBack) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_set_sinp_param_unit(kConn, 1, 1, 0.02, 0.5), 0);
  ASSERT_EQ(pax_set_axis_err_band_unit(kConn, 1, 2.5, 7), 0);
  ASSERT_EQ(pax_set_el_ret_deviation_unit(kConn, 1, 1, 0.75), 0);
  ASSERT_EQ(pax_set_grant_error_protect_unit(kConn, 1, 3, 1.5, -2.5), 0);
  uint16_t en = 0, cycle = 0;
  double a = 0, b = 0;
  ASSERT_EQ(pax_get_sinp_param_unit(kConn, 1, &en, &a, &b), 0);
  EXPECT_EQ(en, 1);
  EXPECT_EQ(a, 0.02);
  EXPECT_EQ(b, 0.5);
  ASSERT_EQ(pax_get_axis_err_band_unit(kConn, 1, &a, &cycle), 0);
  EXPECT_EQ(a, 2.5);
  EXPECT_EQ(cycle, 7);
  ASSERT_EQ(pax_get_el_ret_deviation_unit(kConn, 1, &en, &a), 0);
  EXPECT_EQ(en, 1);
  EXPECT_EQ(a, 0.75);
  ASSERT_EQ(pax_get_grant_error_protect_unit(kConn, 1, &en, &a, &b), 0);
  EXPECT_EQ(en, 3);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, -2.5);
  ASSERT_EQ(pax_get_sinp_param_unit(kConn, 2, &en, &a, &b), 0);  // another axis
  // The variables still hold 3, 1.5 and -2.5, which add up to 2, so a getter that left them
  // untouched would fail here.
  EXPECT_EQ(en + a + b, 0.0);
}

TEST_F(SimHoming, HandwheelConfigurationReadsBack) {
  ASSERT_TRUE(open());
  // Deliberately out of order: the list must come back in the order written, 4, 1, 3, not sorted
  // by axis.
  const uint16_t axes[] = {4, 1, 3};
  ASSERT_EQ(pax_handwheel_set_axislist(kConn, 2, 3, axes), 0);
  uint16_t n = 0, list[255] = {};
  ASSERT_EQ(pax_handwheel_get_axislist(kConn, 2, &n, list), 0);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(list[0] * 100 + list[1] * 10 + list[2], 413);
  ASSERT_EQ(pax_handwheel_get_axislist(kConn, 1, &n, list), 0);
  EXPECT_EQ(n, 0);
  // Ratios keep two decimals and drop the rest: 1.239 reads back as 1.23, where rounding would
  // give 1.24.
  const double ratios[] = {1.239, -0.5};
  ASSERT_EQ(pax_handwheel_set_ratiolist(kConn, 2, 255, 2, ratios), 0);
  double back[3] = {9, 9, 9};
  // Asks for three ratios although two were set. The third must be written as 0 and not left at
  // its starting 9.
  ASSERT_EQ(pax_handwheel_get_ratiolist(kConn, 2, 255, 3, back), 0);
  EXPECT_EQ(back[0], 1.23);
  EXPECT_EQ(back[1], -0.5);
  EXPECT_EQ(back[2], 0.0);  // not set
  ASSERT_EQ(pax_handwheel_set_mode(kConn, 2, 1), 0);
  ASSERT_EQ(pax_handwheel_set_index(kConn, 3, 4), 0);
  uint16_t x = 0, y = 0;
  ASSERT_EQ(pax_handwheel_get_mode(kConn, &x, &y), 0);
  EXPECT_EQ(x * 10 + y, 21);
  ASSERT_EQ(pax_handwheel_get_index(kConn, &x, &y), 0);
  EXPECT_EQ(x * 10 + y, 34);
  ASSERT_EQ(pax_set_handwheel_inmode_decimals(kConn, 5, 1, 2.5, 0), 0);
  uint16_t inmode = 0;
  double multi = 0, reserved = 9;
  ASSERT_EQ(pax_get_handwheel_inmode_decimals(kConn, 5, &inmode, &multi, &reserved), 0);
  EXPECT_EQ(inmode, 1);
  EXPECT_EQ(multi, 2.5);
  ASSERT_EQ(pax_handwheel_set_emg_logic(kConn, 3), 0);
  ASSERT_EQ(pax_handwheel_get_emg_logic(kConn, &x), 0);
  // The logic is held as a single level, so the 3 written above reads back as 1.
  EXPECT_EQ(x, 1);
}

// The first half checks that the settings of the hardware latch, the software latch and the
// latch-stop axes are stored apart from each other. The second half drives the latch input and
// checks which axes capture a position.
TEST_F(SimHoming, LatchConfigurationReadsBackAndTheLatchInputCaptures) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_ltc_set_mode(kConn, 1, 2, 1, 0.25), 0);
  uint16_t mode = 0, logic = 0, source = 0;
  double filter = 0;
  ASSERT_EQ(pax_ltc_get_mode(kConn, 1, &mode, &logic, &filter), 0);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(logic, 1);  // the controller gives back what the set-up sent
  EXPECT_EQ(filter, 0.25);
  ASSERT_EQ(pax_ltc_set_source(kConn, 1, 3, 5), 0);
  ASSERT_EQ(pax_ltc_get_source(kConn, 1, 3, &source), 0);
  EXPECT_EQ(source, 5);
  ASSERT_EQ(pax_softltc_get_source(kConn, 1, 3, &source), 0);
  EXPECT_EQ(source, 0);  // a family of its own
  EXPECT_EQ(pax_ltc_set_source(kConn, 1, 6, 5), 2);  // no axis 6
  ASSERT_EQ(pax_softltc_set_mode(kConn, 2, 1, 3, 300, 1, 0.5), 0);
  uint16_t en = 0, inbit = 0;
  ASSERT_EQ(pax_softltc_get_mode(kConn, 2, &en, &mode, &inbit, &logic, &filter), 0);
  // Enable 1, mode 3 and logic 1 pack into 1301. The input number is compared on its own because
  // 300 would run into the other digits.
  EXPECT_EQ(en * 1000 + mode * 100 + logic, 1301);
  EXPECT_EQ(inbit, 300);
  EXPECT_EQ(filter, 0.5);
  const uint16_t stop_axes[] = {2, 0, 5};
  ASSERT_EQ(pax_set_latch_stop_axis(kConn, 1, 3, stop_axes), 0);
  uint16_t n = 0, list[64] = {};
  ASSERT_EQ(pax_get_latch_stop_axis(kConn, 1, &n, list), 0);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(list[0] * 100 + list[1] * 10 + list[2], 205);

  // The latch input of axis 1 captures where the axis stands.
  ASSERT_EQ(pax_pmove_unit(kConn, 1, 30.0, 1), 0);
  sim_.advance(1.0);
  // Moving the axis alone must not latch anything; the flag is set only once the input changes
  // below.
  EXPECT_EQ(pax_get_latch_flag(kConn, 1), 0);
  set_var(kConn, "SIM_LTC1", 1);
  EXPECT_EQ(pax_get_latch_flag(kConn, 1), 1);
  double pos = 0;
  ASSERT_EQ(pax_get_latch_value_unit(kConn, 1, &pos), 0);
  EXPECT_EQ(pos, 30.0);
  EXPECT_EQ(pax_get_latch_flag(kConn, 0), 0);
  EXPECT_EQ(pax_reset_latch_flag(kConn, 1), 0);
  EXPECT_EQ(pax_get_latch_flag(kConn, 1), 0);
  // With latch-all the input captures every axis.
  ASSERT_EQ(pax_set_latch_mode(kConn, 1, 2, 0, 0), 0);
  // The input is still 1 from the first capture. It has to drop to 0 so that the next write is a
  // rising edge again.
  set_var(kConn, "SIM_LTC1", 0);
  set_var(kConn, "SIM_LTC1", 1);
  EXPECT_EQ(pax_get_latch_flag(kConn, 0), 1);
  EXPECT_EQ(pax_get_latch_flag(kConn, 1), 1);
}

TEST_F(SimHoming, WatchdogAndIoCheckReadBack) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_set_watchdog_enable(kConn, 0.75, 1), 0);
  ASSERT_EQ(pax_set_watchdog_enable_extern(kConn, 2, 1.5, 1), 0);
  double period = 0;
  uint16_t enable = 0;
  ASSERT_EQ(pax_get_watchdog_enable(kConn, &period, &enable), 0);
  EXPECT_EQ(period, 0.75);
  EXPECT_EQ(enable, 1);
  ASSERT_EQ(pax_get_watchdog_enable_extern(kConn, 2, &period, &enable), 0);
  EXPECT_EQ(period, 1.5);
  ASSERT_EQ(pax_get_watchdog_enable_extern(kConn, 1, &period, &enable), 0);
  // The plain watchdog and the extended ones numbered 1 and 2 are separate. Number 1 was not set,
  // so it must overwrite the 1.5 and the enable of 1 read just before with zeros.
  EXPECT_EQ(period, 0.0);
  EXPECT_EQ(enable, 0);
  ASSERT_EQ(pax_set_watchdog_action_event(kConn, 0x1A5), 0);
  uint16_t mask = 0;
  ASSERT_EQ(pax_get_watchdog_action_event(kConn, &mask), 0);
  // Only the low eight bits of the mask are kept: 0x1A5 comes back as 0xA5.
  EXPECT_EQ(mask, 0xA5);
  EXPECT_EQ(pax_reset_watchdog_timer(kConn), 0);
  // The second and last values are read back as bytes, the other four as 16-bit numbers, hence the
  // separate variables below and the comparison as int.
  ASSERT_EQ(pax_set_io_check_control(kConn, 1000, 2, 3000, 4000, 5000, 6), 0);
  uint16_t v[4] = {};
  uint8_t b2 = 0, b6 = 0;
  ASSERT_EQ(pax_get_io_check_control(kConn, &v[0], &b2, &v[1], &v[2], &v[3], &b6), 0);
  EXPECT_EQ((std::array<int, 6>{v[0], b2, v[1], v[2], v[3], b6}), (std::array<int, 6>{1000, 2, 3000, 4000, 5000, 6}));
  EXPECT_EQ(pax_stop_io_check_control(kConn), 0);
}

}  // namespace
}  // namespace paxtest
