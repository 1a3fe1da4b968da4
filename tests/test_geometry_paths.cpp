// Path geometry without a controller: the worked rectangles, spirals, B-spline and extended
// line as golden point lists, and properties that hold for any input (rows parallel and
// evenly apart, spiral turns one step inside the last, rotation and scale invariance, finite
// output, the B-spline within its rounding bound of an exact basis-matrix evaluation).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "api/path_geometry.h"

namespace {

using pax::path::HelixPlan;
using pax::path::Point;
using pax::path::RectanglePlan;
using pax::path::Segment;

// Plans the rectangle, then walks the plan and collects its segments in order. The callback's 0
// lets the walk go on, and a nonzero value would end it. EXPECT is used because gtest's ASSERT
// macros need a function that returns void, so after a refused plan the walk still runs and both
// failures are reported.
std::vector<Segment> rectangle(Point s, Point m, Point t, int64_t count, uint16_t mode) {
  RectanglePlan plan;
  EXPECT_EQ(pax::path::plan_rectangle(s, m, t, count, mode, plan), 0);
  std::vector<Segment> out;
  EXPECT_EQ(pax::path::walk_rectangle(plan, [&](const Segment& seg) {
              out.push_back(seg);
              return 0;
            }),
            0);
  return out;
}

// Compares end points only, so the kind of segment is not checked here. The size is asserted first
// because the loop indexes got by want's length; that assertion leaves this helper, not the
// calling test. The default tolerance of 1e-4 fits expected values typed with four decimals, such
// as 1.3333.
void expect_points(const std::vector<Segment>& got, const std::vector<Point>& want, double tol = 1e-4) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].end.x, want[i].x, tol) << "point " << i;
    EXPECT_NEAR(got[i].end.y, want[i].y, tol) << "point " << i;
  }
}

TEST(GeometryRectangle, WorkedExamples) {
  const Point s{0, 0}, m{10, 0}, t{10, 4};
  // Three rows across a height of 4 leave two gaps of 4 / (3 - 1) = 2. Rows and connecting steps
  // alternate, giving 2 * 3 - 1 = 5 segments, and with an odd count the last row ends at T.
  expect_points(rectangle(s, m, t, 3, 0), {{10, 0}, {10, 2}, {0, 2}, {0, 4}, {10, 4}});
  const double third = 4.0 / 3.0;
  // Four rows end on the S side of the last row, not at T.
  expect_points(rectangle(s, m, t, 4, 0),
                {{10, 0}, {10, third}, {0, third}, {0, 2 * third}, {10, 2 * third}, {10, 4}, {0, 4}});
  // The step between turns is 4 / (2 - 0.5) * 0.5 = 1.3333, so the second turn has its corners at
  // 8.6667 and 1.3333 along the base line. Its last two points coincide: the way back stops one
  // step above the turn's own first row, at 2 * 1.3333 = 2.6667, which is already the height of
  // its far row.
  expect_points(rectangle(s, m, t, 2, 1), {{10, 0},
                                           {10, 4},
                                           {0, 4},
                                           {0, 1.3333},
                                           {8.6667, 1.3333},
                                           {8.6667, 2.6667},
                                           {1.3333, 2.6667},
                                           {1.3333, 2.6667}});
  // Rotated: the first turn traces Q, T, the fourth corner and most of the way back to S;
  // the second lies one step inside it and ends on its own last row.
  expect_points(rectangle(s, {10, 5}, {8, 9}, 2, 1),
                {{10, 5}, {8, 9}, {-2, 4}, {-0.6667, 1.3333}, {8, 5.6667}, {7.3333, 7}, {0, 3.3333}, {0, 3.3333}});
}

TEST(GeometryRectangle, PlanDecisions) {
  RectanglePlan plan;
  // A mark (or a target) at the current position asks for one plain line.
  ASSERT_EQ(pax::path::plan_rectangle({1, 1}, {1.001, 1}, {5, 5}, 3, 0, plan), 0);
  // An offset of 0.001 counts as being at S. ShapesBelowOneUnit puts its mark 0.01 away and still
  // expects the full shape, so the threshold has to stay between those two.
  EXPECT_TRUE(plan.single_line);
  ASSERT_EQ(pax::path::plan_rectangle({1, 1}, {5, 1}, {1.001, 1.001}, 3, 1, plan), 0);
  EXPECT_TRUE(plan.single_line);
  // 0.9 units off vertical over a 10-unit base line is a rotated rectangle, not a vertical one.
  ASSERT_EQ(pax::path::plan_rectangle({0, 0}, {0.9, 10}, {-4, 8}, 3, 0, plan), 0);
  EXPECT_FALSE(plan.vertical);
  EXPECT_FALSE(plan.horizontal);
  ASSERT_EQ(pax::path::plan_rectangle({0, 0}, {0, 10}, {-4, 8}, 3, 0, plan), 0);
  EXPECT_TRUE(plan.vertical);
  // The width is signed: the target lies at x = -4 from a base line at x = 0. Code that needs a
  // distance takes the absolute value, as the raster and spiral tests do.
  EXPECT_NEAR(plan.d, -4, 1e-12);

  // One refused input, with S fixed at the origin. The text in what is printed on failure, since
  // the loop gives no other hint of which row broke.
  struct Bad {
    const char* what;
    Point m, t;
    int64_t count;
    uint16_t mode;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each row spoils one thing. A target of (20, 10) is twice the mark (10, 5), so it lies on the
  // slanted base line and leaves no width. A target of (0, 4) sits straight across from S, so a
  // spiral would have no length along the base line. Both NaN and infinity must be caught as well,
  // and the expected answer is 2 in every row.
  const Bad bad[] = {
      {"mode 2", {10, 0}, {10, 4}, 3, 2},
      {"count 1", {10, 0}, {10, 4}, 1, 0},
      {"target on the base line", {10, 0}, {20, 0}, 3, 1},
      {"target across from S", {10, 0}, {0, 4}, 3, 1},
      {"rotated target on the base line", {10, 5}, {20, 10}, 3, 1},
      {"raster without width", {10, 0}, {20, 0}, 3, 0},
      {"NaN target", {10, 0}, {nan, 4}, 3, 0},
      {"infinite mark", {std::numeric_limits<double>::infinity(), 0}, {10, 4}, 3, 0},
  };
  for (const Bad& b : bad) EXPECT_EQ(pax::path::plan_rectangle({0, 0}, b.m, b.t, b.count, b.mode, plan), 2) << b.what;
}

TEST(GeometryRectangle, ShapesBelowOneUnit) {
  // In metres: the same rectangle as the worked example, a thousand times smaller.
  for (uint16_t mode : {0, 1}) {
    // Comparing against the large shape scaled by 1e-3 reveals any limit fixed in absolute units,
    // for example a side of 0.004 being taken for zero. The tolerance of 1e-15 is tiny even
    // against these small sides, so a shape that is merely close does not pass.
    const auto big = rectangle({0, 0}, {10, 0}, {10, 4}, 3, mode);
    const auto small = rectangle({0, 0}, {0.01, 0}, {0.01, 0.004}, 3, mode);
    ASSERT_EQ(big.size(), small.size());
    for (size_t i = 0; i < big.size(); ++i) {
      EXPECT_NEAR(small[i].end.x, big[i].end.x * 1e-3, 1e-15) << "mode " << mode << " point " << i;
      EXPECT_NEAR(small[i].end.y, big[i].end.y * 1e-3, 1e-15) << "mode " << mode << " point " << i;
    }
  }
}

// Turns p counterclockwise about a centre and then shifts it. A quarter turn about the origin
// takes (1, 0) to (0, 1). The tests apply the same mapping to the inputs and to the expected
// outputs, so the order of turn and shift must stay the same for both.
Point rotate(Point p, Point about, double angle, Point shift) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double x = p.x - about.x, y = p.y - about.y;
  return {about.x + c * x - s * y + shift.x, about.y + s * x + c * y + shift.y};
}

// Frame of a rectangle: coordinates along the base line and across it, measured from S.
struct Frame {
  Point s, e1, e2;
  // Two dot products give the coordinates. This holds only while e1 and e2 are perpendicular unit
  // vectors, which frame_of gets from the plan's corners.
  Point at(Point p) const {
    const double x = p.x - s.x, y = p.y - s.y;
    return {x * e1.x + y * e1.y, x * e2.x + y * e2.y};
  }
};
Frame frame_of(const RectanglePlan& plan) {
  const double a = std::hypot(plan.q.x - plan.s.x, plan.q.y - plan.s.y);
  const double b = std::hypot(plan.t.x - plan.q.x, plan.t.y - plan.q.y);
  return {plan.s, {(plan.q.x - plan.s.x) / a, (plan.q.y - plan.s.y) / a},
          {(plan.t.x - plan.q.x) / b, (plan.t.y - plan.q.y) / b}};
}

struct RandomRect {
  Point s, m, t;
  int64_t count;
};
// Builds shapes whose rows and sides are known in advance, from a fixed seed so that a failure can
// be repeated. The parameter shortest bounds the base line, the width and the target's distance
// along the base line.
std::vector<RandomRect> random_rectangles(unsigned seed, int n, double shortest = 0.5) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> pos(-500, 500), len(shortest, 300), ang(-3.14, 3.14);
  std::uniform_int_distribution<int> rows(2, 12);
  std::vector<RandomRect> out;
  for (int i = 0; i < n; ++i) {
    RandomRect r;
    r.s = {pos(gen), pos(gen)};
    // The distance of T along the base line is drawn apart from the base line's own length, so the
    // mark is generally not the corner next to T. The random sign of width puts T on either side.
    // With a = 0, side 10, width 4 and along 7, M is S + (10, 0) and T is S + (7, -4).
    const double a = ang(gen), side = len(gen), width = len(gen) * (gen() % 2 ? 1 : -1), along = len(gen);
    r.m = {r.s.x + side * std::cos(a), r.s.y + side * std::sin(a)};
    r.t = {r.s.x + along * std::cos(a) + width * std::sin(a), r.s.y + along * std::sin(a) - width * std::cos(a)};
    r.count = rows(gen);
    out.push_back(r);
  }
  return out;
}

TEST(GeometryRectangle, RasterRowsParallelAndEvenlyApart) {
  for (const RandomRect& r : random_rectangles(11, 200)) {
    RectanglePlan plan;
    ASSERT_EQ(pax::path::plan_rectangle(r.s, r.m, r.t, r.count, 0, plan), 0);
    const auto segs = rectangle(r.s, r.m, r.t, r.count, 0);
    // There are count rows and count - 1 steps between them. The loop below indexes up to 2 *
    // (count - 1), so the size has to be asserted first.
    ASSERT_EQ(segs.size(), static_cast<size_t>(2 * r.count - 1));
    const Frame f = frame_of(plan);
    const double gap = std::fabs(plan.d) / static_cast<double>(r.count - 1);
    // Coordinates stay below 500 + 300 * sqrt(2), about 924, so a relative 1e-9 at a scale of 1000
    // gives an absolute tolerance of 1e-6.
    const double tol = 1e-9 * 1000;
    for (int64_t i = 0; i < r.count; ++i) {
      // Row i runs from the point before it (S for the first row) to point 2i.
      const Point from = f.at(i == 0 ? r.s : segs[2 * i - 1].end);
      const Point to = f.at(segs[2 * i].end);
      EXPECT_NEAR(from.y, to.y, tol) << "row " << i << " not parallel to the base line";
      EXPECT_NEAR(to.y, static_cast<double>(i) * gap, tol) << "row " << i;
      // Rows alternate in direction, so the difference changes sign from row to row and only its
      // size is compared. With three rows over a 10 by 4 rectangle, row 1 runs from (10, 2) back
      // to (0, 2).
      EXPECT_NEAR(std::fabs(to.x - from.x), plan.side_a, tol) << "row " << i;
    }
  }
}

TEST(GeometryRectangle, SpiralTurnsOneStepInside) {
  auto cases = random_rectangles(12, 200);
  // Random angles practically never give a base line exactly along an axis, so both such cases are
  // added by hand. The vertical one runs downwards with its target on the left, which exercises
  // negative directions too.
  cases.push_back({{3, 4}, {13, 4}, {13, 10}, 5});   // horizontal base line
  cases.push_back({{3, 4}, {3, -6}, {-7, -2}, 4});   // vertical base line
  for (const RandomRect& r : cases) {
    RectanglePlan plan;
    ASSERT_EQ(pax::path::plan_rectangle(r.s, r.m, r.t, r.count, 1, plan), 0);
    const auto segs = rectangle(r.s, r.m, r.t, r.count, 1);
    ASSERT_EQ(segs.size(), static_cast<size_t>(4 * r.count));
    const Frame f = frame_of(plan);
    const double a = plan.side_a, b = std::fabs(plan.d);
    // The shorter side is shared out as 2 * count - 1 steps of h, which leaves the last turn
    // exactly one h wide on that side. For a 10 by 4 rectangle and two turns, 4 / 1.5 * 0.5 =
    // 1.3333 and three of these make 4.
    const double h = std::min(a, b) / (static_cast<double>(r.count) - 0.5) * 0.5;
    const double tol = 1e-6 * std::max(a, b);
    for (int64_t j = 0; j < r.count; ++j) {
      const double in = static_cast<double>(j) * h;
      // Corners of turn j in frame coordinates, each pulled in by j steps. The fourth one stops at
      // in + h instead of returning to in, because that is the row on which the next turn starts;
      // closing the loop would retrace the turn's first row.
      const Point want[] = {{a - in, in}, {a - in, b - in}, {in, b - in}, {in, in + h}};
      for (int c = 0; c < 4; ++c) {
        const Point got = f.at(segs[4 * j + c].end);
        EXPECT_NEAR(got.x, want[c].x, tol) << "turn " << j << " corner " << c;
        EXPECT_NEAR(got.y, want[c].y, tol) << "turn " << j << " corner " << c;
      }
    }
  }
}

TEST(GeometryRectangle, RotatedInputGivesRotatedOutput) {
  const Point s{2, -3}, m{40, -3}, t{30, 12};
  const double size = 40;
  for (uint16_t mode : {0, 1}) {
    for (int64_t count : {2, 3, 7}) {
      const auto aligned = rectangle(s, m, t, count, mode);
      // A turn by pi / 2 makes the horizontal base line vertical up to rounding, and the other
      // angles give slanted ones. The axis-parallel and the rotated handling therefore have to
      // agree on the same shape.
      for (double angle : {0.3, 1.0, 1.5707963267948966, 2.2, 3.0, -0.7, -2.5, 0.7853981633974483}) {
        const Point about{5, 5}, shift{-17, 3};
        const auto turned = rectangle(rotate(s, about, angle, shift), rotate(m, about, angle, shift),
                                      rotate(t, about, angle, shift), count, mode);
        ASSERT_EQ(turned.size(), aligned.size());
        for (size_t i = 0; i < aligned.size(); ++i) {
          const Point want = rotate(aligned[i].end, about, angle, shift);
          EXPECT_NEAR(turned[i].end.x, want.x, 1e-6 * size) << "mode " << mode << " angle " << angle << " point " << i;
          EXPECT_NEAR(turned[i].end.y, want.y, 1e-6 * size) << "mode " << mode << " angle " << angle << " point " << i;
        }
      }
    }
  }
}

TEST(GeometryRectangle, ScalingInputScalesOutput) {
  // Sides stay long enough that the smaller copy's mark and target are not taken for S.
  for (const RandomRect& r : random_rectangles(13, 100, 5)) {
    for (uint16_t mode : {0, 1}) {
      const auto full = rectangle(r.s, r.m, r.t, r.count, mode);
      // S is scaled along with the other points, so the whole picture shrinks about the origin.
      // With sides of at least 5 the copy keeps at least 0.005, above the 0.001 that PlanDecisions
      // treats as no distance; the default of 0.5 could fall to 0.0005.
      const auto small = rectangle({r.s.x * 1e-3, r.s.y * 1e-3}, {r.m.x * 1e-3, r.m.y * 1e-3},
                                   {r.t.x * 1e-3, r.t.y * 1e-3}, r.count, mode);
      ASSERT_EQ(full.size(), small.size());
      for (size_t i = 0; i < full.size(); ++i) {
        EXPECT_NEAR(small[i].end.x, full[i].end.x * 1e-3, 1e-9) << "mode " << mode << " point " << i;
        EXPECT_NEAR(small[i].end.y, full[i].end.y * 1e-3, 1e-9) << "mode " << mode << " point " << i;
      }
    }
  }
}

TEST(GeometryRectangle, NoNonFiniteValue) {
  // Awkward shapes: near-axis base lines, long thin rectangles, huge and tiny coordinates.
  std::mt19937_64 gen(14);
  std::uniform_real_distribution<double> unit(-1, 1);
  int planned = 0;
  for (int i = 0; i < 3000; ++i) {
    // The exponent is uniform, so sizes from 1e-12 to 1e12 are about equally likely by decade.
    // Drawing mag itself uniformly would almost never produce a tiny shape.
    const double mag = std::pow(10.0, 12 * unit(gen));
    const Point s{unit(gen) * mag, unit(gen) * mag};
    // Every third base line has its x offset shrunk by 1e-8 and so is nearly vertical. Every fifth
    // target gets nearly the same y as S. Small divisors of this kind are where an infinity or a
    // NaN would appear.
    const Point m{s.x + unit(gen) * mag * (i % 3 == 0 ? 1e-8 : 1), s.y + unit(gen) * mag};
    const Point t{s.x + unit(gen) * mag, s.y + unit(gen) * mag * (i % 5 == 0 ? 1e-7 : 1)};
    for (uint16_t mode : {0, 1}) {
      RectanglePlan plan;
      // A refusal is a valid answer for a degenerate shape, so it is skipped here. Only accepted
      // plans must produce finite points.
      if (pax::path::plan_rectangle(s, m, t, 2 + i % 6, mode, plan) != 0) continue;
      ++planned;
      pax::path::walk_rectangle(plan, [&](const Segment& seg) {
        EXPECT_TRUE(std::isfinite(seg.end.x) && std::isfinite(seg.end.y)) << "case " << i << " mode " << mode;
        return 0;
      });
    }
  }
  // Guards against a test that passes because everything was refused: of 3000 shapes in two modes,
  // more than half must have been planned.
  EXPECT_GT(planned, 3000);
}

TEST(GeometryRectangle, WalkStopsAtFirstRefusal) {
  RectanglePlan plan;
  ASSERT_EQ(pax::path::plan_rectangle({0, 0}, {10, 0}, {10, 4}, 3, 1, plan), 0);
  int calls = 0;
  // The third callback returns 17, and the walk must hand that same value back without visiting
  // the remaining segments. A spiral of three turns has twelve, so the count of 3 proves an early
  // stop.
  EXPECT_EQ(pax::path::walk_rectangle(plan, [&](const Segment&) { return ++calls == 3 ? 17 : 0; }), 17);
  EXPECT_EQ(calls, 3);
}

TEST(GeometryHelix, HalfCircles) {
  HelixPlan plan;
  ASSERT_EQ(pax::path::plan_helix({0, 0}, {10, 0}, 2, plan), 0);
  ASSERT_EQ(plan.arcs, 3);
  // Two circles take 2 * 2 - 1 = 3 half circles. Their centres alternate between (2.5, 0) and the
  // start, and the radius grows by 2.5 each time: 2.5 ends at 5, 5 ends at -5, and 7.5 ends at the
  // target, 10.
  const Point ends[] = {{5, 0}, {-5, 0}, {10, 0}};
  const Point centres[] = {{2.5, 0}, {0, 0}, {2.5, 0}};
  for (int64_t i = 0; i < 3; ++i) {
    const Segment seg = pax::path::helix_arc(plan, i);
    EXPECT_TRUE(seg.arc);
    EXPECT_NEAR(seg.end.x, ends[i].x, 1e-12);
    EXPECT_NEAR(seg.end.y, ends[i].y, 1e-12);
    EXPECT_NEAR(seg.centre.x, centres[i].x, 1e-12);
    EXPECT_NEAR(seg.centre.y, centres[i].y, 1e-12);
  }
  // The first arc is worth one third because arcs are counted, not their length. By length it
  // would be 2.5 / (2.5 + 5 + 7.5), or one sixth.
  EXPECT_DOUBLE_EQ(pax::path::helix_fraction(plan, 0), 1.0 / 3.0);

  // A slanted spiral ends exactly at its target, every half circle on its centre's radius.
  const Point start{1.25, -7.5}, target{-31.7, 12.9};
  ASSERT_EQ(pax::path::plan_helix(start, target, 7, plan), 0);
  // Each arc starts where the previous one ended, so from must be carried through the loop. Equal
  // radii at both ends show that the arc can be drawn about its centre without a jump.
  Point from = start;
  for (int64_t i = 0; i < plan.arcs; ++i) {
    const Segment seg = pax::path::helix_arc(plan, i);
    const double r0 = std::hypot(from.x - seg.centre.x, from.y - seg.centre.y);
    const double r1 = std::hypot(seg.end.x - seg.centre.x, seg.end.y - seg.centre.y);
    EXPECT_NEAR(r0, r1, 1e-9) << "arc " << i;
    from = seg.end;
  }
  // Compared without a tolerance: the last arc has to deliver the target itself, not a point
  // computed to be near it.
  EXPECT_EQ(from.x, target.x);
  EXPECT_EQ(from.y, target.y);
}

TEST(GeometryHelix, Refusals) {
  HelixPlan plan;
  EXPECT_EQ(pax::path::plan_helix({3, 3}, {3, 3}, 2, plan), 2);
  // A plan has 2 * circle - 1 arcs. For 2^30 circles that is 2^31 - 1, the largest 32-bit signed
  // count, and one circle more no longer fits.
  EXPECT_EQ(pax::path::plan_helix({0, 0}, {1, 0}, (int64_t{1} << 30) + 1, plan), 2);
  ASSERT_EQ(pax::path::plan_helix({0, 0}, {1, 0}, int64_t{1} << 30, plan), 0);
  EXPECT_EQ(plan.arcs, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(pax::path::plan_helix({0, std::numeric_limits<double>::quiet_NaN()}, {1, 0}, 2, plan), 2);
  // A negative count is not refused but raised to one circle, which gives 2 * 1 - 1 = 1 arc.
  ASSERT_EQ(pax::path::plan_helix({0, 0}, {1, 0}, -4, plan), 0);
  EXPECT_EQ(plan.circle, 1);
  EXPECT_EQ(plan.arcs, 1);
}

// The uniform cubic B-spline of one window at t, from its basis matrix, in long double.
long double basis_value(const long double p[4], long double t) {
  // Rows belong to t cubed, t squared, t and 1, and are kept as whole numbers by dividing by 6
  // once at the end. The first three rows sum to 0 and the last to 6, so the four weights add up
  // to 1 for any t. At t = 0 they are 1/6, 4/6, 1/6 and 0.
  static const long double m[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 0, 3, 0}, {1, 4, 1, 0}};
  const long double powers[4] = {t * t * t, t * t, t, 1};
  long double v = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) v += powers[r] * m[r][c] * p[c];
  return v / 6;
}

// Exact points of the clamped spline: window w, step i at t = (i + 1) / steps, then the
// last control point.
std::vector<long double> exact_bspline(const std::vector<double>& p, uint64_t steps) {
  const uint64_t n = p.size();
  std::vector<long double> padded;
  for (int k = 0; k < 3; ++k) padded.push_back(p[0]);
  for (uint64_t k = 1; k + 1 < n; ++k) padded.push_back(p[k]);
  for (int k = 0; k < 3; ++k) padded.push_back(p[n - 1]);
  std::vector<long double> out;
  for (uint64_t w = 0; w <= n; ++w)
    for (uint64_t i = 0; i < steps; ++i)
      out.push_back(basis_value(&padded[w], static_cast<long double>(i + 1) / static_cast<long double>(steps)));
  // With at least one step, the last window at t = 1 already evaluates to this point, since three
  // of its four entries are the end point and the other has weight 0. The extra entry repeats it
  // free of rounding, and it is the whole result when steps is 0.
  out.push_back(p[n - 1]);
  return out;
}

// Collects each point the walk hands out; returning true keeps it going. The length of x is used
// for both arrays, so y must be at least as long.
std::vector<Point> walk(const std::vector<double>& x, const std::vector<double>& y, uint64_t steps) {
  std::vector<Point> out;
  pax::path::walk_bspline3(x.data(), y.data(), x.size(), steps, [&](double vx, double vy) {
    out.push_back({vx, vy});
    return true;
  });
  return out;
}

TEST(GeometryBSpline, ThreePointsTenSteps) {
  const std::vector<double> x{0, 10, 20}, y{0, 10, 0};
  const auto pts = walk(x, y, 10);
  ASSERT_EQ(pts.size(), 41u);
  uint64_t count = 0;
  ASSERT_TRUE(pax::path::bspline3_count(3, 10, count));
  EXPECT_EQ(count, 41u);
  // One forward step past the first control point, not the point itself.
  EXPECT_DOUBLE_EQ(pts[0].x, 0 + (10 - 0) * 0.001 / 6);
  // The first window holds the first point three times and then the second. At t = 0.1 the fourth
  // weight is 0.1 cubed over 6, so the curve has moved only 10 * 0.001 / 6, about 0.00167, towards
  // the second point.
  EXPECT_DOUBLE_EQ(pts[0].y, 0 + (10 - 0) * 0.001 / 6);
  EXPECT_EQ(pts[40].x, 20);
  EXPECT_EQ(pts[40].y, 0);
  const auto ex = exact_bspline(x, 10), ey = exact_bspline(y, 10);
  for (size_t i = 0; i < pts.size(); ++i) {
    EXPECT_NEAR(pts[i].x, static_cast<double>(ex[i]), 1e-12) << i;
    EXPECT_NEAR(pts[i].y, static_cast<double>(ey[i]), 1e-12) << i;
  }
}

TEST(GeometryBSpline, WithinRoundingBoundOfExactEvaluation) {
  std::mt19937_64 gen(21);
  const double eps = std::numeric_limits<double>::epsilon();
  constexpr double kC = 8;  // rounding constant of the bound
  struct Case {
    uint64_t n, steps;
    double magnitude;
  };
  // The cases stress different parts of the bound: a single step per window, many windows, large
  // coordinates, and many steps in a window, where repeated additions have the most room to gather
  // rounding error.
  for (const Case& c : {Case{3, 1, 1}, Case{5, 7, 1e3}, Case{40, 1000, 250}, Case{200, 97, 1e6}, Case{12, 5000, 3}}) {
    std::uniform_real_distribution<double> d(-c.magnitude, c.magnitude);
    std::vector<double> x(c.n), y(c.n);
    for (uint64_t k = 0; k < c.n; ++k) {
      x[k] = d(gen);
      y[k] = d(gen);
    }
    double max_p = 0;
    for (uint64_t k = 0; k < c.n; ++k) max_p = std::max({max_p, std::fabs(x[k]), std::fabs(y[k])});
    const auto pts = walk(x, y, c.steps);
    const auto ex = exact_bspline(x, c.steps), ey = exact_bspline(y, c.steps);
    ASSERT_EQ(pts.size(), ex.size());
    // The allowance grows with the steps in a window and with the largest coordinate, but not with
    // the number of points, so error must not build up from window to window. For 5000 steps and
    // coordinates up to 3 it is at most about 2.7e-11.
    const double bound = kC * static_cast<double>(c.steps) * eps * max_p;
    double worst = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      worst = std::max({worst, std::fabs(pts[i].x - static_cast<double>(ex[i])),
                        std::fabs(pts[i].y - static_cast<double>(ey[i]))});
      // Needed beside the bound: std::max keeps worst when it is compared with a NaN, so a NaN
      // point would otherwise go unnoticed.
      ASSERT_TRUE(std::isfinite(pts[i].x) && std::isfinite(pts[i].y));
    }
    EXPECT_LE(worst, bound) << c.n << " points, " << c.steps << " steps";
  }
}

TEST(GeometryBSpline, CountsAndStops) {
  uint64_t count = 0;
  EXPECT_FALSE(pax::path::bspline3_count(2, 10, count));
  EXPECT_TRUE(pax::path::bspline3_count(3, 0, count));
  EXPECT_EQ(count, 1u);
  // The count is (n + 1) * steps + 1. Here the product exceeds 64 bits, and in the next check n +
  // 1 alone would wrap to 0 and make the count look tiny, so both operations need their own guard.
  EXPECT_FALSE(pax::path::bspline3_count(uint64_t{1} << 32, uint64_t{1} << 32, count));
  EXPECT_FALSE(pax::path::bspline3_count(std::numeric_limits<uint64_t>::max(), 1, count));
  // No steps: only the last control point.
  const auto only_end = walk({1, 2, 3}, {4, 5, 6}, 0);
  ASSERT_EQ(only_end.size(), 1u);
  EXPECT_EQ(only_end[0].x, 3);
  EXPECT_EQ(only_end[0].y, 6);
  const std::vector<double> x{0, 1, 2, 3}, y{0, 1, 0, 1};
  int seen = 0;
  // The callback refuses on its fifth call. The walk must report false and make no sixth call,
  // although the full curve would have 5 * 10 + 1 = 51 points.
  EXPECT_FALSE(pax::path::walk_bspline3(x.data(), y.data(), 4, 10, [&](double, double) { return ++seen < 5; }));
  EXPECT_EQ(seen, 5);
}

TEST(GeometryExtend, PointBeyondEnd) {
  const double start[] = {0, 0}, end[] = {3, 4};
  double out[3] = {};
  // The line is 5 long with direction (0.6, 0.8), so going 2 beyond the end gives (3 + 1.2, 4 +
  // 1.6). A negative distance moves back towards the start, as the three-axis case shows with 4 -
  // 1 = 3.
  ASSERT_EQ(pax::path::extend_point(2, start, end, 2, out), 0);
  EXPECT_DOUBLE_EQ(out[0], 4.2);
  EXPECT_DOUBLE_EQ(out[1], 5.6);
  const double s3[] = {1, 1, 1}, e3[] = {1, 1, 4};
  ASSERT_EQ(pax::path::extend_point(3, s3, e3, -1, out), 0);
  EXPECT_DOUBLE_EQ(out[2], 3);
  EXPECT_EQ(pax::path::extend_point(0, start, end, 2, out), 2);
  // Equal start and end points give no direction to extend along, so this is refused rather than
  // divided by a zero length.
  EXPECT_EQ(pax::path::extend_point(2, start, start, 2, out), 2);
  EXPECT_EQ(pax::path::extend_point(2, start, end, std::numeric_limits<double>::infinity(), out), 2);
  const double far[] = {1e300, 1e300};
  EXPECT_EQ(pax::path::extend_point(2, start, far, 1, out), 2);  // the distance itself overflows
  const double nan_end[] = {std::numeric_limits<double>::quiet_NaN(), 1};
  EXPECT_EQ(pax::path::extend_point(2, start, nan_end, 1, out), 2);
}

}  // namespace
