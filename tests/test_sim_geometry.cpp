// Path generators end to end against the virtual controller: the single rectangle, spiral and
// B-spline moves, each from where the last one ended, run in simulated time to the end point
// their geometry gives; the rectangle passes through its rows on the way, and one with more
// lines than the list holds waits for space while the list runs.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "pax/pax_coord.h"
#include "pax/pax_path.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

using SimGeometry = SimBoard;

constexpr uint16_t kCrd = 0;
constexpr uint16_t kXY[] = {0, 1};

TEST_F(SimGeometry, SingleMovesRunToTheirGeometricEnds) {
  for (paxsim::Levels levels : {paxsim::Levels::kNew, paxsim::Levels::kOld}) {
    SCOPED_TRACE(levels == paxsim::Levels::kNew ? "new" : "old");
    paxsim::Options o = sim_options();
    o.levels = levels;
    ASSERT_TRUE(open(o));
    ASSERT_EQ(pax_set_vector_profile_unit(kConn, kCrd, 0, 100, 0.01, 0.01, 0), 0);

    // Raster of 3 rows over 10 x 4 from (0, 0): ends at the far corner. Half-way through the
    // second row (10 + 2 + 5 units at 100 units/s) the path is on y = 2.
    const double target[] = {10, 4}, mark_pos[] = {10, 0};
    ASSERT_EQ(pax_rectangle_move_unit(kConn, kCrd, 2, kXY, target, mark_pos, 3, 0, 0), 0);
    sim_.advance(0.17);
    EXPECT_NEAR(position(kConn, 1), 2, 0.05);
    EXPECT_NEAR(position(kConn, 0), 5, 0.6);
    ASSERT_TRUE(run_crd_to_done(sim_, kConn, kCrd, 0.05, 5));
    EXPECT_NEAR(position(kConn, 0), 10, 1e-3);
    EXPECT_NEAR(position(kConn, 1), 4, 1e-3);

    // Spiral of 3 half circles, relative: 6 units along x from where the raster ended.
    const double start[] = {0, 0}, spiral_end[] = {6, 0};
    ASSERT_EQ(pax_helix_move_unit(kConn, kCrd, 2, kXY, start, spiral_end, 0, 2, 0), 0);
    ASSERT_TRUE(run_crd_to_done(sim_, kConn, kCrd, 0.05, 5));
    EXPECT_NEAR(position(kConn, 0), 16, 1e-3);
    EXPECT_NEAR(position(kConn, 1), 4, 1e-3);

    // B-spline through offsets from there: it ends at the last control point.
    const double x[] = {0, 5, 10, 15}, y[] = {0, 5, -5, 1};
    ASSERT_EQ(pax_nurbs_move_unit(kConn, kCrd, kXY, x, y, 4, 8, 0, 0), 0);
    ASSERT_TRUE(run_crd_to_done(sim_, kConn, kCrd, 0.05, 5));
    EXPECT_NEAR(position(kConn, 0), 31, 1e-3);
    EXPECT_NEAR(position(kConn, 1), 5, 1e-3);
    TearDown();
  }
}

TEST_F(SimGeometry, RectangleLargerThanTheListWaitsForSpace) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_set_vector_profile_unit(kConn, kCrd, 0, 1000, 0.01, 0.01, 0), 0);
  // 1200 rows: 2399 lines, more than the 2000 slots of the list.
  // Simulated time stands still until the list is full, so the rectangle must wait for space.
  std::atomic<bool> done{false}, was_full{false};
  std::thread clock([&] {
    while (!done && !was_full) {
      if (pax_conti_remain_space(kConn, kCrd) <= 1) was_full = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (!done) {
      sim_.advance(0.002);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const double target[] = {1, 11.99}, mark_pos[] = {1, 0};
  const uint16_t rc = pax_rectangle_move_unit(kConn, kCrd, 2, kXY, target, mark_pos, 1200, 0, 0);
  const bool finished = run_crd_to_done(sim_, kConn, kCrd, 0.05, 60);
  done = true;
  clock.join();
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(was_full);
  ASSERT_TRUE(finished);
  // An even row count ends on the start side of the last row.
  EXPECT_NEAR(position(kConn, 0), 0, 1e-3);
  EXPECT_NEAR(position(kConn, 1), 11.99, 1e-3);
}

}  // namespace
}  // namespace paxtest
