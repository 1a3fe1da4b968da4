// Continuous lists end to end against the virtual controller: a few hundred segments appended
// with and without the host FIFO in both command generations run in simulated time along
// their geometry to the expected end; free space, marks, run state, vector speed, stops and
// single moves.
#include <cmath>

#include "api/coord.h"
#include "pax/pax_coord.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

using SimCoord = SimBoard;

constexpr uint16_t kCrd = 0;
// The order matters: element i of each step, target and centre array belongs to axis kXY[i].
constexpr uint16_t kXY[] = {0, 1};

// Four runs, one for each pairing of command generation and FIFO setting, must follow the same
// path to the same end. Only the marks may differ, since line records that go through the FIFO
// carry none.
TEST_F(SimCoord, FewHundredSegmentsRunToTheirEndInBothGenerationsWithAndWithoutTheFifo) {
  for (paxsim::Levels levels : {paxsim::Levels::kNew, paxsim::Levels::kOld}) {
    for (uint16_t fifo : {0, 1}) {
      SCOPED_TRACE(std::string(levels == paxsim::Levels::kNew ? "new" : "old") + (fifo ? ", FIFO" : ""));
      paxsim::Options o = sim_options();
      o.levels = levels;
      ASSERT_TRUE(open(o));
      ASSERT_EQ(pax_conti_open_list(kConn, kCrd, 2, kXY), 0);
      ASSERT_EQ(pax_conti_fifo_list_enable(kConn, kCrd, fifo), 0);
      ASSERT_EQ(pax_set_vector_profile_unit(kConn, kCrd, 0, 100, 0.1, 0.1, 0), 0);
      constexpr int kSegments = 300;
      double x = 0, y = 0;
      for (int i = 0; i < kSegments; ++i) {
        // The lines are relative, so the test adds up the end point itself. The y steps alternate,
        // and 300 segments lead to x = 300 and y = 150 * (0.5 - 0.25) = 37.5.
        const double step[] = {1.0, i % 2 == 0 ? 0.5 : -0.25};
        ASSERT_EQ(pax_conti_line_unit(kConn, kCrd, 2, kXY, step, 0, i + 1), 0) << i;
        x += step[0];
        y += step[1];
      }
      // A half circle about (x + 5, y) ends at (x + 10, y); then an absolute line home.
      const double end[] = {x + 10, y};
      const double centre[] = {x + 5, y};
      // With the sums above, the arc runs from (300, 37.5) to (310, 37.5) about (305, 37.5),
      // radius 5. Its end and centre are absolute, unlike the steps of the lines before it.
      ASSERT_EQ(pax_conti_arc_move_center_unit(kConn, kCrd, 2, kXY, end, centre, 0, 0, 1, 1000), 0);
      const double last[] = {x + 10, 7.5};
      ASSERT_EQ(pax_conti_line_unit(kConn, kCrd, 2, kXY, last, 1, 1001), 0);
      EXPECT_EQ(pax_conti_get_run_state(kConn, kCrd), 4) << "filled, not started";
      ASSERT_EQ(pax_conti_start_list(kConn, kCrd), 0);
      // Closing only ends the filling of the list. The run just started goes on, as the check
      // after it shows.
      ASSERT_EQ(pax_conti_close_list(kConn, kCrd), 0);
      EXPECT_EQ(pax_check_done_multicoor(kConn, kCrd), 0);
      sim_.advance(1.0);
      double speed = 0;
      ASSERT_EQ(pax_read_vector_speed_unit(kConn, kCrd, &speed), 0);
      EXPECT_DOUBLE_EQ(speed, 100.0);
      EXPECT_EQ(pax_conti_get_run_state(kConn, kCrd), 1);
      const int32_t mark = pax_conti_read_current_mark(kConn, kCrd);
      if (fifo == 0) {  // FIFO line records carry no mark
        // One second at 100 units/s covers 100 units. Segments average about 1.07 units, so
        // roughly the 93rd is running. The bounds are wide enough for a ramp at the start.
        EXPECT_GT(mark, 50);
        EXPECT_LT(mark, 120);
      }
      EXPECT_GT(position(kConn, 0), 50.0);
      EXPECT_LT(position(kConn, 0), 120.0);
      // The whole path is about 322 + 15.7 + 30 = 368 units, or some 3.7 s at 100 units/s, far
      // below the 20.0 allowed here.
      ASSERT_TRUE(run_crd_to_done(sim_, kConn, kCrd, 0.25, 20.0));
      EXPECT_NEAR(position(kConn, 0), x + 10, 1e-3);
      EXPECT_NEAR(position(kConn, 1), 7.5, 1e-3);
      // The mark of the last segment stays readable after the list has run out.
      EXPECT_EQ(pax_conti_read_current_mark(kConn, kCrd), fifo == 0 ? 1001 : 0);
      ASSERT_EQ(pax_read_vector_speed_unit(kConn, kCrd, &speed), 0);
      EXPECT_EQ(speed, 0.0);
      TearDown();
    }
  }
}

TEST_F(SimCoord, ArcPassesThroughItsGeometry) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_conti_open_list(kConn, kCrd, 2, kXY), 0);
  // The half circle is 10 * pi long, so this speed makes it last exactly one second. The 0.1
  // arguments must not add a ramp in the simulation, or the halfway check would miss.
  ASSERT_EQ(pax_set_vector_profile_unit(kConn, kCrd, 0, 10 * M_PI, 0.1, 0.1, 0), 0);
  // A counter-clockwise half circle of radius 10 about (10, 0) from the origin: one second.
  const double end[] = {20, 0};
  const double centre[] = {10, 0};
  ASSERT_EQ(pax_conti_arc_move_center_unit(kConn, kCrd, 2, kXY, end, centre, 1, 0, 1, 1), 0);
  ASSERT_EQ(pax_conti_start_list(kConn, kCrd), 0);
  sim_.advance(0.5);
  EXPECT_NEAR(position(kConn, 0), 10.0, 1e-3);
  // Halfway the arc is farthest from its chord, a full radius of 10 from the x axis. fabs accepts
  // either side.
  EXPECT_NEAR(std::fabs(position(kConn, 1)), 10.0, 1e-3);
  // This brings the total to 1.1 s, just past the end of the arc.
  sim_.advance(0.6);
  EXPECT_EQ(pax_check_done_multicoor(kConn, kCrd), 1);
  EXPECT_NEAR(position(kConn, 0), 20.0, 1e-6);
  EXPECT_NEAR(position(kConn, 1), 0.0, 1e-6);
}

TEST_F(SimCoord, FreeSpacePauseStopAndDelay) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_conti_open_list(kConn, kCrd, 2, kXY), 0);
  const int32_t empty = pax_conti_remain_space(kConn, kCrd);
  ASSERT_GT(empty, 100);
  const double step[] = {10.0, 0.0};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(pax_conti_line_unit(kConn, kCrd, 2, kXY, step, 0, i + 1), 0);
  ASSERT_EQ(pax_conti_delay(kConn, kCrd, 2.0, 6), 0);
  // The delay takes a place in the list just as a line does: five lines and one delay use six.
  EXPECT_EQ(pax_conti_remain_space(kConn, kCrd), empty - 6);
  ASSERT_EQ(pax_conti_start_list(kConn, kCrd), 0);
  sim_.advance(0.15);  // 100 units/s by default: 15 units along
  ASSERT_EQ(pax_conti_pause_list(kConn, kCrd), 0);
  EXPECT_EQ(pax_conti_get_run_state(kConn, kCrd), 2);
  const double paused_at = position(kConn, 0);
  EXPECT_NEAR(paused_at, 15.0, 1e-6);
  sim_.advance(1.0);
  EXPECT_NEAR(position(kConn, 0), paused_at, 1e-9) << "a paused list holds still";
  // Starting a paused list resumes it where it stopped and does not begin again.
  ASSERT_EQ(pax_conti_start_list(kConn, kCrd), 0);
  // 35 of the 50 units are left, which takes 0.35 s at 100 units/s. Time stops just as the 2 s
  // delay begins, so the axis is at its end while the list is still busy.
  sim_.advance(0.35);
  EXPECT_NEAR(position(kConn, 0), 50.0, 1e-6);
  EXPECT_EQ(pax_conti_read_current_mark(kConn, kCrd), 6) << "in the dwell";
  EXPECT_EQ(pax_check_done_multicoor(kConn, kCrd), 0);
  ASSERT_EQ(pax_stop_multicoor(kConn, kCrd, 0), 0);
  EXPECT_EQ(pax_check_done_multicoor(kConn, kCrd), 1);
  // A stop also drops what was left in the list, so all its space is free again.
  EXPECT_EQ(pax_conti_remain_space(kConn, kCrd), empty);
  EXPECT_EQ(pax_stop_multicoor(kConn, kCrd, 2), 2);
}

// The capacity is read from the controller, so the test fills whatever size it reports. Code 10000
// means full and is not a lasting failure: the same call succeeds once finished segments have
// freed their places.
TEST_F(SimCoord, FullListRefusesTheNextSegmentUntilItRuns) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_conti_open_list(kConn, kCrd, 2, kXY), 0);
  const int32_t capacity = pax_conti_remain_space(kConn, kCrd);
  const double step[] = {0.001, 0.0};
  for (int32_t i = 0; i < capacity; ++i) ASSERT_EQ(pax_conti_line_unit(kConn, kCrd, 2, kXY, step, 0, i), 0) << i;
  EXPECT_EQ(pax_conti_remain_space(kConn, kCrd), 0);
  EXPECT_EQ(pax_conti_line_unit(kConn, kCrd, 2, kXY, step, 0, 0), 10000);
  ASSERT_EQ(pax_conti_start_list(kConn, kCrd), 0);
  sim_.advance(0.001);  // 0.1 unit at 100 units/s: a hundred segments done
  // 0.1 unit divided by 0.001 per segment is 100. The tolerance of one allows for rounding in the
  // summed lengths.
  EXPECT_NEAR(pax_conti_remain_space(kConn, kCrd), 100, 1);
  EXPECT_EQ(pax_conti_line_unit(kConn, kCrd, 2, kXY, step, 0, 0), 0);
}

// Lines held by the FIFO wait on the host and not in the controller, so they would outlive the
// connection if closing did not drop them. Both the waiting lines and the FIFO mode must be gone
// before the connection number is used again.
TEST_F(SimCoord, BoardCloseAndStartUpClearTheFifoOfTheConnection) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_conti_open_list(kConn, kCrd, 2, kXY), 0);
  ASSERT_EQ(pax_conti_fifo_list_enable(kConn, kCrd, 1), 0);
  const double step[] = {1.0, 1.0};
  for (int i = 0; i < 10; ++i) ASSERT_EQ(pax_conti_line_unit(kConn, kCrd, 2, kXY, step, 0, 0), 0);
  EXPECT_EQ(pax::conti_pending(kConn, kCrd), 10u);
  ASSERT_EQ(pax_board_close(kConn), 0);
  EXPECT_EQ(pax::conti_pending(kConn, kCrd), 0u);
  EXPECT_EQ(card().conti_fifo_mode[kCrd], 0);
  ASSERT_EQ(pax_board_init(kConn, kTcp, address().c_str(), 0), 0);
  EXPECT_EQ(card().conti_fifo_mode[kCrd], 0);
  ASSERT_EQ(pax_conti_open_list(kConn, kCrd, 2, kXY), 0);
  ASSERT_EQ(pax_conti_line_unit(kConn, kCrd, 2, kXY, step, 0, 0), 0);
  // An empty list has 2000 places. 1999 shows that the line reached the controller and that none
  // of the ten dropped lines did.
  EXPECT_EQ(pax_conti_remain_space(kConn, kCrd), 1999) << "sent at once: the FIFO is off again";
}

TEST_F(SimCoord, SingleLineRunsImmediateOrAsAOneSegmentList) {
  for (paxsim::Levels levels : {paxsim::Levels::kNew, paxsim::Levels::kOld}) {
    SCOPED_TRACE(levels == paxsim::Levels::kNew ? "new" : "old");
    paxsim::Options o = sim_options();
    o.levels = levels;
    ASSERT_TRUE(open(o));
    ASSERT_EQ(pax_set_vector_profile_unit(kConn, kCrd, 0, 50, 0.1, 0.1, 0), 0);
    const double target[] = {30.0, -40.0};
    // The line is 50 units long (30, 40, 50) and takes one second at 50 units/s. Half a second
    // later axis 0 is at 15, half of its 30.
    ASSERT_EQ(pax_line_unit(kConn, kCrd, 2, kXY, target, 1), 0);
    EXPECT_EQ(pax_check_done_multicoor(kConn, kCrd), 0);
    sim_.advance(0.5);  // 25 of 50 units
    EXPECT_NEAR(position(kConn, 0), 15.0, 1e-6);
    ASSERT_TRUE(run_crd_to_done(sim_, kConn, kCrd, 0.25, 5.0));
    EXPECT_NEAR(position(kConn, 0), 30.0, 1e-6);
    EXPECT_NEAR(position(kConn, 1), -40.0, 1e-6);
    TearDown();
  }
}

}  // namespace
}  // namespace paxtest
