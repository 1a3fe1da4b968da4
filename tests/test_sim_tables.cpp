// Virtual controller tables, gears and compare through the library: PT and PVT tables loaded
// in both generations and played out in simulated time, gear and follow parameters read
// back, compare queues and high-speed channels firing as their axes pass the points, and the
// FIFO loads against the controller's free space.
#include <cmath>
#include <vector>

#include "pax/pax_compare.h"
#include "pax/pax_motion.h"
#include "pax/pax_tables.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

using SimTables = SimBoard;

// Reads the axis speed in units per second, signed by direction. The start value is far from any
// real speed, so a read that leaves it untouched also fails the caller's comparison.
double speed(uint16_t conn, uint16_t axis) {
  double v = -1e300;
  EXPECT_EQ(pax_read_current_speed_unit(conn, axis, &v), 0);
  return v;
}

// Runs the same table through both command generations, with a fresh simulator for each pass. The
// clock moves only through advance, so every expected position is exact arithmetic on the table
// and not a timing guess.
TEST_F(SimTables, PositionTimeTablePlaysOutInBothGenerations) {
  for (paxsim::Levels levels : {paxsim::Levels::kNew, paxsim::Levels::kOld}) {
    SCOPED_TRACE(levels == paxsim::Levels::kNew ? "new" : "old");
    paxsim::Options o = sim_options();
    o.levels = levels;
    ASSERT_TRUE(open(o));
    // 40 points: a straight stretch of 10 units per second, then back at 20 per second.
    std::vector<double> t, p;
    // Points are 0.1 s apart. Point 29 is the peak at 29 units and 2.9 s; point 30 is already down
    // at 27, and point 39 ends the table at 9 units and 3.9 s.
    for (int i = 0; i < 40; ++i) {
      t.push_back(0.1 * i);
      p.push_back(i < 30 ? 1.0 * i : 29.0 - 2.0 * (i - 29));
    }
    ASSERT_EQ(pax_ptt_table_unit(kConn, 1, t.size(), t.data(), p.data()), 0);
    const uint16_t axes[] = {1};
    // The table begins at 0 while the axis begins at 5, so an axis that took the table's positions
    // as absolute would fail the checks below.
    ASSERT_EQ(pax_set_position_unit(kConn, 1, 5.0), 0);
    ASSERT_EQ(pax_pvt_move(kConn, 1, axes), 0);
    EXPECT_EQ(pax_check_done(kConn, 1), 0);
    sim_.advance(1.05);
    EXPECT_NEAR(position(kConn, 1), 5.0 + 10.5, 1e-9);  // from where the axis stood
    EXPECT_NEAR(speed(kConn, 1), 10.0, 1e-9);
    sim_.advance(2.0);
    // At 3.05 s the axis is 0.15 s past the peak at 20 units per second, so it has come back 3
    // units: 5 + 29 - 3 = 31.
    EXPECT_NEAR(position(kConn, 1), 5.0 + 29.0 - 2.0 * 1.5, 1e-9);  // t = 3.05 s
    EXPECT_NEAR(speed(kConn, 1), -20.0, 1e-9);
    EXPECT_EQ(pax_check_done(kConn, 1), 0);
    // This brings the clock to 4.05 s, past the last point at 3.9 s, so the axis rests at exactly
    // 5 + 9 = 14.
    sim_.advance(1.0);
    EXPECT_EQ(pax_check_done(kConn, 1), 1);
    EXPECT_EQ(position(kConn, 1), 5.0 + p.back());
    // A played table stays loaded: a second start plays it again from where the axis stands.
    ASSERT_EQ(pax_pvt_move(kConn, 1, axes), 0);
    sim_.advance(0.05);
    EXPECT_NEAR(position(kConn, 1), 5.0 + p.back() + 0.5, 1e-9);
    // Ends this pass's session so that the next one can open a simulator with other options. The
    // test framework calls TearDown again after the body, so it has to bear a repeated call.
    TearDown();
  }
}

// The points are chosen so that distance and velocities agree: 0 to 20 units per second over 0.5 s
// covers 5 units, then 1 s at a steady 20 covers 20, and the last 0.5 s slows to rest over 5 more.
TEST_F(SimTables, VelocityTableMeetsEveryPointAtItsVelocity) {
  ASSERT_TRUE(open());
  const double t[] = {0.0, 0.5, 1.5, 2.0};
  const double p[] = {0.0, 5.0, 25.0, 30.0};
  const double v[] = {0.0, 20.0, 20.0, 0.0};
  ASSERT_EQ(pax_pvt_table_unit(kConn, 2, 4, t, p, v), 0);
  // Axis 2 has the table and axis 0 has none. The count passed to pax_pvt_move decides how many
  // entries are used: 2 takes both axes, 1 takes axis 2 alone.
  const uint16_t axes[] = {2, 0};
  // A second axis without a table refuses the start of both.
  EXPECT_EQ(pax_pvt_move(kConn, 2, axes), 2);
  // The start is all or nothing: axis 2 must still be idle even though its own table is complete.
  EXPECT_EQ(pax_check_done(kConn, 2), 1);
  ASSERT_EQ(pax_pvt_move(kConn, 1, axes), 0);
  sim_.advance(0.5);
  EXPECT_NEAR(position(kConn, 2), 5.0, 1e-9);
  EXPECT_NEAR(speed(kConn, 2), 20.0, 1e-9);
  sim_.advance(1.0);
  EXPECT_NEAR(position(kConn, 2), 25.0, 1e-9);
  sim_.advance(0.25);
  // At 1.75 s, halfway through the last stretch, only the bounds are checked, so this does not pin
  // down the curve between two points.
  const double mid = position(kConn, 2);
  EXPECT_GT(mid, 25.0);
  EXPECT_LT(mid, 30.0);
  sim_.advance(0.3);
  EXPECT_EQ(pax_check_done(kConn, 2), 1);
  EXPECT_EQ(position(kConn, 2), 30.0);
  // A stop ends the table where the axis is.
  ASSERT_EQ(pax_pvt_move(kConn, 1, axes), 0);
  // The replay is now at its second point and moving at 20 units per second, so the stop hits an
  // axis in full motion.
  sim_.advance(0.5);
  ASSERT_EQ(pax_emg_stop(kConn), 0);
  sim_.advance(0.01);
  EXPECT_EQ(pax_check_done(kConn, 2), 1);
  const double stopped = position(kConn, 2);
  // Only 1.5 s of the table were left at the stop. Waiting 2 s would reveal a table that went on
  // playing.
  sim_.advance(2.0);
  EXPECT_EQ(position(kConn, 2), stopped);
}

TEST_F(SimTables, TablesArriveWhole) {
  ASSERT_TRUE(open());
  // The controller checks what the library sends: a table packet without its setup is refused.
  const int32_t pos[2] = {0, 1000};
  const uint32_t ms[2] = {0, 1000};
  EXPECT_EQ(RVPAX_PtTable(kConn, -1, 3, 2, pos, ms), 2);
  // Announces a table of four points for axis 3. The packets that follow are judged against this
  // count and must come in sequence.
  ASSERT_EQ(RVPAX_PtEnter(kConn, 3, 4), 0);
  EXPECT_EQ(RVPAX_PtTable(kConn, 1, 3, 2, pos, ms), 2);   // sequence 0 must come first
  EXPECT_EQ(RVPAX_PtTable(kConn, -1, 3, 2, pos, ms), 2);  // two of four points is no table
  const uint16_t axes[] = {3};
  // The refused packets must leave nothing that can be played, so the start is refused as well.
  EXPECT_EQ(pax_pvt_move(kConn, 1, axes), 2);
  // 5000 points of a start/end-velocity table in 500 packets.
  std::vector<double> t(5000), p(5000);
  // Points lie 1 ms and 0.01 units apart, a steady 10 units per second. Start and end velocities
  // of 10 match that slope, so the whole path is a straight line and 2.5 s means 25 units.
  for (size_t i = 0; i < t.size(); ++i) {
    t[i] = 0.001 * static_cast<double>(i);
    p[i] = 0.01 * static_cast<double>(i);
  }
  ASSERT_EQ(pax_pvts_table_unit(kConn, 3, t.size(), t.data(), p.data(), 10.0, 10.0), 0);
  ASSERT_EQ(pax_pvt_move(kConn, 1, axes), 0);
  sim_.advance(2.5);
  EXPECT_NEAR(position(kConn, 3), 25.0, 1e-6);
  // The clock reaches 5.5 s, beyond the last point at 4.999 s, so the axis rests on that point's
  // 49.99.
  sim_.advance(3.0);
  EXPECT_NEAR(position(kConn, 3), 49.99, 1e-9);
}

// Each write uses different numbers for its neighbouring parameters, so a swapped or shifted field
// shows up when it is read back.
TEST_F(SimTables, GearCamAndFollowParametersReadBack) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_gear_in(kConn, 1, 2, 3, 4, 1.5, 2.5, 3.5, 4.5, 5.5), 0);
  uint16_t o1 = 0, o2 = 0, o3 = 0, state = 9;
  double v[8] = {};
  uint64_t v9 = 0;
  ASSERT_EQ(pax_gear_in_read(kConn, 1, &o1, &o2, &v[0], &v[1], &v[2], &v[3], &v[4], &o3), 0);
  EXPECT_EQ(o1, 2);
  EXPECT_EQ(o2, 3);
  EXPECT_EQ(o3, 4);
  EXPECT_EQ(v[0], 1.5);
  EXPECT_EQ(v[4], 5.5);
  // The last real number and the 64-bit integer after it are the ones checked: they sit behind all
  // the other values and would come back wrong if an earlier field had the wrong size.
  ASSERT_EQ(pax_gear_in_pos(kConn, 2, 1, 0, 1, nullptr, 1, 2, 3, 4, 5, 6, 7, 8, 99), 0);
  ASSERT_EQ(pax_gear_in_pos_read(kConn, 2, &o1, &o2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v9,
                                 &o3),
            0);
  EXPECT_EQ(v[7], 8.0);
  EXPECT_EQ(v9, 99u);
  EXPECT_EQ(pax_gear_in_state(kConn, 1, &state), 0);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(pax_gear_out(kConn, 1), 0);
  EXPECT_EQ(pax_gear_in_state(kConn, 1, &state), 0);
  EXPECT_EQ(state, 0);
  ASSERT_EQ(pax_set_gear_follow_profile(kConn, 2, 1, 0, 1.0), 0);
  double ratio = 0;
  ASSERT_EQ(pax_get_gear_follow_profile(kConn, 2, &o1, &o2, &ratio), 0);
  EXPECT_EQ(o1, 1);
  EXPECT_EQ(o2, 0);
  std::vector<double> m(61), s(61);
  // A cam of 61 points in which the second column runs at half the first. It is loaded only after
  // the refused start below, because the order is what shows that a cam is required.
  for (size_t i = 0; i < m.size(); ++i) {
    m[i] = static_cast<double>(i);
    s[i] = 0.5 * static_cast<double>(i);
  }
  EXPECT_EQ(pax_cam_move(kConn, 3), 2);  // no cam loaded
  ASSERT_EQ(pax_cam_table_unit(kConn, 0, 3, m.size(), m.data(), s.data(), 1), 0);
  EXPECT_EQ(pax_cam_move_cycle(kConn, 3), 0);
}

// Two points wait on one axis, and the clock is stepped so that each read falls between events.
// With 10000 units/s^2 the axis is at 12.5 after 0.05 s, 59.5 after 0.11 s and 92 after 0.16 s.
TEST_F(SimTables, CompareQueueSwitchesItsOutputAsTheAxisPasses) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_set_profile_unit(kConn, 0, 0, 1000, 0.1, 0.1, 0), 0);
  ASSERT_EQ(pax_compare_set_config(kConn, 0, 1, 0), 0);
  ASSERT_EQ(pax_compare_add_point_unit(kConn, 0, 50.0, 1, 1, 3), 0);       // output 3 on at 50
  ASSERT_EQ(pax_compare_add_point_cycle(kConn, 0, 80.0, 1, 4, 20, 1), 0);  // output 4 pulses at 80
  uint32_t n = 0;
  EXPECT_EQ(pax_compare_get_points_remained(kConn, 0, &n), 0);
  // The count is of free places, not of waiting points: two of 256 are taken.
  EXPECT_EQ(n, 254u);
  double current = 0;
  EXPECT_EQ(pax_compare_get_current_point_unit(kConn, 0, &current), 0);
  EXPECT_EQ(current, 50.0);
  ASSERT_EQ(pax_pmove_unit(kConn, 0, 100.0, 0), 0);  // triangle: 100 units in 0.2 s
  sim_.advance(0.05);                                 // at 12.5
  EXPECT_EQ(pax_read_outbit(kConn, 3), 0);
  sim_.advance(0.06);                                 // past 50
  EXPECT_EQ(pax_read_outbit(kConn, 3), 1);
  EXPECT_EQ(pax_read_outbit(kConn, 4), 0);
  EXPECT_EQ(pax_compare_get_points_runned(kConn, 0, &n), 0);
  EXPECT_EQ(n, 1u);
  sim_.advance(0.05);  // past 80
  EXPECT_EQ(pax_read_outbit(kConn, 4), 1);
  sim_.advance(0.03);  // the 20 ms pulse is over
  EXPECT_EQ(pax_read_outbit(kConn, 4), 0);
  EXPECT_EQ(pax_compare_get_points_runned(kConn, 0, &n), 0);
  EXPECT_EQ(n, 2u);
  // With the queue run out, the current point remains the last one that fired.
  EXPECT_EQ(pax_compare_get_current_point_unit(kConn, 0, &current), 0);
  EXPECT_EQ(current, 80.0);
  // A disabled queue keeps its points.
  sim_.advance(0.1);
  // The first move takes 0.2 s and the clock is past that, so the axis stands at 100 and is free
  // to accept the move down.
  ASSERT_EQ(pax_compare_set_config(kConn, 0, 0, 0), 0);
  ASSERT_EQ(pax_compare_add_point_unit(kConn, 0, 90.0, 0, 0, 3), 0);  // output 3 off going down
  ASSERT_EQ(pax_pmove_unit(kConn, 0, -100.0, 0), 0);
  sim_.advance(1.0);
  // The axis has passed 90 on its way to 0, yet output 3 is still on and the point still holds its
  // place, hence 255 free and not 256.
  EXPECT_EQ(pax_read_outbit(kConn, 3), 1);
  EXPECT_EQ(pax_compare_get_points_remained(kConn, 0, &n), 0);
  EXPECT_EQ(n, 255u);
}

// Axis 0 must pass 10 going up and axis 1 must pass -10 going down. They move one after the other,
// so axis 0 already stands at 50 when the point fires: the two need not be at their positions at
// the same moment.
TEST_F(SimTables, TwoAxisQueueFiresWhenBothAxesArrive) {
  ASSERT_TRUE(open());
  for (uint16_t a : {0, 1}) ASSERT_EQ(pax_set_profile_unit(kConn, a, 0, 1000, 0.1, 0.1, 0), 0);
  ASSERT_EQ(pax_compare_set_config_extern(kConn, 1, 0), 0);
  const uint16_t axes[] = {0, 1};
  const double pos[] = {10.0, -10.0};
  const uint16_t dir[] = {1, 0};
  ASSERT_EQ(pax_compare_add_point_extern_unit(kConn, axes, pos, dir, 1, 5), 0);
  ASSERT_EQ(pax_pmove_unit(kConn, 0, 50.0, 0), 0);
  sim_.advance(1.0);
  EXPECT_EQ(pax_read_outbit(kConn, 5), 0);  // axis 1 has not arrived
  ASSERT_EQ(pax_pmove_unit(kConn, 1, -50.0, 0), 0);
  sim_.advance(1.0);
  EXPECT_EQ(pax_read_outbit(kConn, 5), 1);
  uint32_t n = 0;
  EXPECT_EQ(pax_compare_get_points_runned_extern(kConn, &n), 0);
  EXPECT_EQ(n, 1u);
  double cur[2] = {};
  EXPECT_EQ(pax_compare_get_current_point_extern_unit(kConn, cur), 0);
  EXPECT_EQ(cur[0], 10.0);
  EXPECT_EQ(cur[1], -10.0);
}

// Points added singly and through the FIFO share one store of 1000 places, so three points leave
// 997 free.
TEST_F(SimTables, HighSpeedChannelPulsesItsPinAtEachPoint) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_set_profile_unit(kConn, 1, 0, 1000, 0.1, 0.1, 0), 0);
  ASSERT_EQ(pax_hcmp_set_config(kConn, 0, 1, 0, 1, 5000), 0);  // 5 ms pulses, active high
  ASSERT_EQ(pax_hcmp_set_mode(kConn, 0, 1), 0);
  ASSERT_EQ(pax_hcmp_add_point_unit(kConn, 0, 10.0), 0);
  const double fifo[] = {20.0, 30.0};
  ASSERT_EQ(pax_hcmp_fifo_add_table(kConn, 0, 2, fifo), 0);
  long rest = 0, third = 0;
  double cur = 0;
  ASSERT_EQ(pax_hcmp_get_current_state_unit(kConn, 0, &rest, &cur, &third), 0);
  EXPECT_EQ(rest, 3);
  long free_places = 0;
  EXPECT_EQ(pax_hcmp_fifo_get_state(kConn, 0, &free_places), 0);
  EXPECT_EQ(free_places, 997);
  ASSERT_EQ(pax_pmove_unit(kConn, 1, 15.0, 0), 0);
  sim_.advance(1.0);
  // The 15-unit move ends after about 0.08 s, yet the 5 ms pulse is expected to be on after a
  // whole second. The pulse thus counts from the end of the advance that carried the axis over the
  // point, and a following 10 ms step ends it.
  EXPECT_EQ(pax_read_cmp_pin(kConn, 0), 1);
  sim_.advance(0.01);
  EXPECT_EQ(pax_read_cmp_pin(kConn, 0), 0);
  ASSERT_EQ(pax_hcmp_get_current_state_unit(kConn, 0, &rest, &cur, &third), 0);
  EXPECT_EQ(rest, 2);
  // Once a point has fired, the state reports that point and not the next one waiting; the third
  // value counts the points fired.
  EXPECT_EQ(cur, 10.0);
  EXPECT_EQ(third, 1);
  // The move is relative, from 15 to 35, so both remaining points fire within a single advance.
  ASSERT_EQ(pax_pmove_unit(kConn, 1, 20.0, 0), 0);  // passes 20 and 30
  sim_.advance(1.0);
  ASSERT_EQ(pax_hcmp_get_current_state_unit(kConn, 0, &rest, &cur, &third), 0);
  EXPECT_EQ(rest, 0);
  EXPECT_EQ(cur, 30.0);
  // The configuration reads back as written.
  uint16_t axis = 0, source = 9, logic = 0;
  long time = 0;
  ASSERT_EQ(pax_hcmp_get_config(kConn, 0, &axis, &source, &logic, &time), 0);
  EXPECT_EQ(axis, 1);
  EXPECT_EQ(source, 0);
  EXPECT_EQ(logic, 1);
  EXPECT_EQ(time, 5000);
}

TEST_F(SimTables, TwoAxisChannelFiresWithinItsTolerance) {
  ASSERT_TRUE(open());
  for (uint16_t a : {2, 3}) ASSERT_EQ(pax_set_profile_unit(kConn, a, 0, 1000, 0.1, 0.1, 0), 0);
  // Channel 1 in mode 1 watches axis 2 as x and axis 3 as y, each with a tolerance of 0.5. The
  // read-back further down checks these fields one by one.
  ASSERT_EQ(pax_hcmp_2d_set_config_unit(kConn, 1, 1, 2, 0, 0.5, 3, 0, 0.5, 1, 0), 0);
  ASSERT_EQ(pax_hcmp_2d_set_enable(kConn, 1, 1), 0);
  std::vector<double> x(120), y(120);
  // Only the first point, overwritten below with (20, 20), can be reached. The others start at x =
  // 101, and axis 2 stops at 20, so exactly one of 120 may fire.
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = 100.0 + static_cast<double>(i);
    y[i] = 0.0;
  }
  x[0] = 20.0;
  y[0] = 20.0;
  ASSERT_EQ(pax_hcmp_2d_fifo_add_table_unit(kConn, 1, 120, x.data(), y.data(), 6), 0);
  long free_places = 0;
  EXPECT_EQ(pax_hcmp_2d_fifo_get_state(kConn, 1, &free_places), 0);
  EXPECT_EQ(free_places, 880);
  // Both moves start at the same simulated instant with equal profiles, so the axes run along the
  // diagonal and arrive together.
  ASSERT_EQ(pax_pmove_unit(kConn, 2, 20.0, 0), 0);
  ASSERT_EQ(pax_pmove_unit(kConn, 3, 20.0, 0), 0);
  sim_.advance(1.0);
  EXPECT_EQ(pax_read_outbit(kConn, 6), 1);
  int32_t rest = 0, runned = 0;
  double cx = 0, cy = 0;
  uint16_t state = 0, outbit = 0;
  ASSERT_EQ(pax_hcmp_2d_get_current_state_unit(kConn, 1, &rest, &cx, &cy, &runned, &state, &outbit), 0);
  EXPECT_EQ(rest, 119);
  EXPECT_EQ(runned, 1);
  EXPECT_EQ(cx, 20.0);
  EXPECT_EQ(cy, 20.0);
  EXPECT_EQ(outbit, 6);
  // The packed form of the command layer reads the same progress.
  ASSERT_EQ(RVPAX_HcmpGetCurrentState_2D(kConn, 1, &rest, &cx, &cy, &runned, &state, &outbit), 0);
  EXPECT_EQ(rest, 119);
  EXPECT_EQ(cx, 20.0);
  // Configuration, PWM and ratio read back.
  uint16_t mode = 0, xa = 0, xs = 0, ya = 0, ys = 0, logic = 0;
  double xe = 0, ye = 0;
  // Starts at a value other than the expected 0, so the check proves that the call wrote it.
  uint32_t time = 9;
  ASSERT_EQ(pax_hcmp_2d_get_config_unit(kConn, 1, &mode, &xa, &xs, &xe, &ya, &ys, &ye, &logic, &time), 0);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(xa, 2);
  EXPECT_EQ(ya, 3);
  EXPECT_EQ(xe, 0.5);
  EXPECT_EQ(time, 0u);
  ASSERT_EQ(pax_hcmp_2d_set_pwmoutput(kConn, 1, 1, 0.25, 500.0, 7), 0);
  uint16_t en = 0, num = 0;
  double duty = 0, freq = 0;
  ASSERT_EQ(pax_hcmp_2d_get_pwmoutput(kConn, 1, &en, &duty, &freq, &num), 0);
  EXPECT_EQ(duty, 0.25);
  EXPECT_EQ(freq, 500.0);
  EXPECT_EQ(num, 7);
  ASSERT_EQ(pax_cmp_fifo_set_hcmp2d_pos_ratio(kConn, 0, 1, 0.5, 2.0), 0);
  double rx = 0, ry = 0;
  ASSERT_EQ(pax_cmp_fifo_get_hcmp2d_pos_ratio(kConn, 0, 1, &rx, &ry), 0);
  EXPECT_EQ(rx, 0.5);
  EXPECT_EQ(ry, 2.0);
  // Clearing drops the 119 points that never fired and gives all 1000 places back.
  ASSERT_EQ(pax_hcmp_2d_fifo_clear_points(kConn, 1), 0);
  EXPECT_EQ(pax_hcmp_2d_fifo_get_state(kConn, 1, &free_places), 0);
  EXPECT_EQ(free_places, 1000);
}

}  // namespace
}  // namespace paxtest
