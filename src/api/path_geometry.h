// Path geometry computed on the host: the rectangle raster and spirals, the planar spiral of
// half circles, the cubic B-spline by forward differences and the point beyond a line end.
// Pure computation, no controller: the generators feed what comes out into a continuous list,
// and paxctl draws it. Depends on the standard library only, so the tool can build it in.
#ifndef PAX_API_PATH_GEOMETRY_H
#define PAX_API_PATH_GEOMETRY_H

#include <cstddef>
#include <cstdint>
#include <functional>

namespace pax::path {

// The angle constants of the rectangle's rotated spiral, as the controller family uses them.
inline constexpr double kPi = 3.1415926;
inline constexpr double kTwoPi = 6.2831852;
inline constexpr double kHalfPi = 1.5707963;
inline constexpr double kThreeHalfPi = 4.7123889;
// Squared distance below which a mark or target counts as the current position: the
// single-precision value of 0.00001.
inline constexpr double kNearSquared = 9.999999747378752e-06;
// A base line is vertical (or horizontal) when it leaves that direction by at most this
// fraction of its own length; sides shorter than kMinSide make no rectangle.
inline constexpr double kAlignedRelative = 1e-9;
inline constexpr double kMinSide = 1e-9;

struct Point {
  double x = 0;
  double y = 0;
};

// One segment as a generator sends it: a line to end, or an arc to end about centre.
struct Segment {
  bool arc = false;
  Point end;
  Point centre;
};

// Receives each segment in order; a non-zero result ends the walk with that result.
using SegmentSink = std::function<int(const Segment&)>;

// The rectangle over current position S, direction point M and far corner T, all absolute.
struct RectanglePlan {
  bool single_line = false;  // M or T at S: the generator sends one line to its target instead
  uint16_t mode = 0;         // 0 serpentine raster, 1 inward spiral
  int64_t count = 0;         // rows (raster) or turns (spiral)
  Point s, q, t;             // S, the foot Q of T on the base line, T
  Point across;              // raster: offset from one row to the next
  double k = 0;              // slope of the base line (not vertical)
  double theta = 0;          // atan(k)
  double d = 0;              // signed distance of T from the base line
  double side_a = 0;         // |Q - S|, along the base line
  bool vertical = false;
  bool horizontal = false;
};

// Plans the rectangle. 0 with the plan (single_line set when M or T is at S); 2 for count
// below 2, a mode other than 0 and 1, a non-finite input or a side shorter than kMinSide.
int plan_rectangle(Point s, Point m, Point t, int64_t count, uint16_t mode, RectanglePlan& plan);
// Sends the plan's lines (2 x count - 1 for the raster, 4 x count for the spiral) to sink;
// the first non-zero sink result is returned, else 0. A single_line plan sends nothing.
int walk_rectangle(const RectanglePlan& plan, const SegmentSink& sink);

// The planar spiral of half circles from start to target.
struct HelixPlan {
  Point start, target;
  Point u;              // unit direction start -> target
  double gain = 0;      // radial gain per turn
  int32_t circle = 0;   // turns (1 when given as 0 or less)
  int64_t arcs = 0;     // 2 x circle - 1 half circles
};
// 0 with the plan; 2 for a non-finite point, start and target together, or an arc count that
// does not fit an i32.
int plan_helix(Point start, Point target, int64_t circle, HelixPlan& plan);
// Half circle i (0 .. arcs - 1); the last one ends exactly at the target.
Segment helix_arc(const HelixPlan& plan, int64_t i);
// The fraction of the way a further axis has gone after half circle i.
inline double helix_fraction(const HelixPlan& plan, int64_t i) {
  return static_cast<double>(i + 1) / static_cast<double>(plan.arcs);
}
int walk_helix(const HelixPlan& plan, const SegmentSink& sink);

// Points of the clamped uniform cubic B-spline over n control points with steps per window:
// (n + 1) x steps + 1. False when that does not fit a u64 (or n is below 3).
bool bspline3_count(uint64_t n, uint64_t steps, uint64_t& count);

// Walks the B-spline: emit(x, y) for every point, the last control point last; a false from
// emit stops the walk (the result is then false). Control values are taken with the end
// values repeated three times, without copying; each window's cubic is stepped by forward
// differences, three additions per coordinate and point.
template <class Emit>
bool walk_bspline3(const double* px, const double* py, uint64_t n, uint64_t steps, Emit&& emit) {
  const double h = steps > 0 ? 1.0 / static_cast<double>(steps) : 0.0;
  const double h2 = h * h;
  const double h3 = h2 * h;
  // Padded value k: x0 three times, x1 .. x(n-2), then x(n-1) three times.
  auto padded = [n](const double* p, uint64_t k) { return p[k < 2 ? 0 : (k - 2 < n ? k - 2 : n - 1)]; };
  struct Steps {
    double value, d1, d2, d3;
  };
  auto start = [&](const double* p, uint64_t w) {
    const double p0 = padded(p, w), p1 = padded(p, w + 1), p2 = padded(p, w + 2), p3 = padded(p, w + 3);
    const double a3 = (p0 - p3) * (-1.0 / 6.0) + (p1 - p2) * 0.5;
    const double a2 = 0.5 * (p0 + p2) - p1;
    const double a1 = (p0 - p2) * (-0.5);
    const double a0 = (p0 + p2) / 6.0 + p1 * (2.0 / 3.0);
    return Steps{a0, a3 * h3 + a2 * h2 + a1 * h, 2.0 * a2 * h2 + 6.0 * a3 * h3, 6.0 * a3 * h3};
  };
  for (uint64_t w = 0; steps > 0 && w <= n; ++w) {
    Steps x = start(px, w);
    Steps y = start(py, w);
    for (uint64_t i = 0; i < steps; ++i) {
      x.value += x.d1;
      x.d1 += x.d2;
      x.d2 += x.d3;
      y.value += y.d1;
      y.d1 += y.d2;
      y.d2 += y.d3;
      if (!emit(x.value, y.value)) return false;
    }
  }
  return emit(px[n - 1], py[n - 1]);
}

// The point length beyond end on the ray from start through end, n coordinates. 2 for n 0, a
// non-finite length or coordinate, or start at end; else 0 with out written.
int extend_point(size_t n, const double* start, const double* end, double length, double* out);

}  // namespace pax::path

#endif
