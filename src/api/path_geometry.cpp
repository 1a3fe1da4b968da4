// Path geometry: rectangle planning and its raster and spiral walks, the half-circle spiral,
// the B-spline point count and the extended line end.
#include "api/path_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pax::path {
namespace {

constexpr int kOk = 0;
constexpr int kErrArg = 2;

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point scale(Point a, double f) { return {a.x * f, a.y * f}; }
double norm(Point a) { return std::hypot(a.x, a.y); }
double squared(Point a) { return a.x * a.x + a.y * a.y; }

int line_to(const SegmentSink& sink, Point p) { return sink(Segment{false, p, {}}); }

// Mirror of p in the line y = slope x + c.
Point mirror(Point p, double slope, double c) {
  const double root = std::sqrt(1.0 + slope * slope);
  const double e = (slope * p.x - p.y + c) / root;
  return {p.x - 2.0 * slope * e / root, p.y + 2.0 * e / root};
}

// Where the line y = tb x + c3 meets the line of the given slope through r.
Point meet(double tb, double c3, double slope, Point r) {
  const double u = r.y - slope * r.x;
  const double x = (c3 - u) / (slope - tb);
  return {x, slope * x + u};
}

// Serpentine raster: row i runs from one rail (Q for even rows, S for odd ones) to the other.
int walk_raster(const RectanglePlan& p, const SegmentSink& sink) {
  const int64_t n = p.count - 1;
  for (int64_t i = 0; i <= n; ++i) {
    const Point rail = i % 2 == 0 ? p.q : p.s;
    int rc = line_to(sink, add(rail, scale(p.across, static_cast<double>(i))));
    if (rc != kOk || i == n) return rc;
    rc = line_to(sink, add(rail, scale(p.across, static_cast<double>(i + 1))));
    if (rc != kOk) return rc;
  }
  return kOk;
}

// Sign of travel along the x and y axes towards T.
void aligned_signs(Point s, Point t, double& sx, double& sy) {
  sx = sy = 1;
  if (t.y > s.y) {
    sx = t.x < s.x ? -1 : 1;
  } else if (t.y < s.y) {
    if (t.x < s.x) sx = sy = -1;
    else if (t.x > s.x) sy = -1;
  }
}

// Inward spiral along the coordinate axes: every turn one shrink step inside the last.
int walk_aligned_spiral(const RectanglePlan& p, const SegmentSink& sink) {
  double a = p.side_a;
  double b = std::fabs(p.d);
  const double shrink = std::min(a, b) / (static_cast<double>(p.count) - 0.5) * 0.5;
  double sx = 1, sy = 1;
  aligned_signs(p.s, p.t, sx, sy);
  // Along the base line first: y for a vertical base line, x for a horizontal one.
  double* along = nullptr;
  double* across = nullptr;
  Point at = p.s;
  double s_along = 0, s_across = 0;
  if (p.vertical) {
    along = &at.y;
    across = &at.x;
    s_along = sy;
    s_across = sx;
  } else {
    along = &at.x;
    across = &at.y;
    s_along = sx;
    s_across = sy;
  }
  for (int64_t j = 0; j < p.count; ++j) {
    const bool first = j == 0;
    if (!first) a -= shrink;
    *along += s_along * a;
    if (int rc = line_to(sink, at); rc != kOk) return rc;
    if (!first) b -= shrink;
    *across += s_across * b;
    if (int rc = line_to(sink, at); rc != kOk) return rc;
    if (!first) a -= shrink;
    *along -= s_along * a;
    if (int rc = line_to(sink, at); rc != kOk) return rc;
    b -= shrink;
    *across -= s_across * b;
    if (int rc = line_to(sink, at); rc != kOk) return rc;
  }
  return kOk;
}

// Direction angle of Q->S in [0, 2 pi), from the base line's angle.
double angle_q_to_s(const RectanglePlan& p) {
  if (p.q.y > p.s.y) return p.theta >= 0 ? p.theta + kPi : p.theta + kTwoPi;
  return p.theta >= 0 ? p.theta : p.theta + kPi;
}

// Direction angle of Q->T in [0, 2 pi).
double angle_q_to_t(const RectanglePlan& p) {
  if (p.t.x == p.q.x) return p.t.y > p.q.y ? kHalfPi : kThreeHalfPi;
  const double phi0 = std::atan((p.t.y - p.q.y) / (p.t.x - p.q.x));
  if (p.q.y <= p.t.y) return phi0 >= 0 ? phi0 : phi0 + kPi;
  return phi0 >= 0 ? phi0 + kPi : phi0 + kTwoPi;
}

// Inward spiral of a rotated rectangle: each turn starts on the bisector of the corner at Q
// and is mirrored round the rectangle's two centre lines.
int walk_rotated_spiral(const RectanglePlan& p, const SegmentSink& sink) {
  const double k = p.k;
  const double k2 = -1.0 / k;
  const double c1 = (p.q.y + p.t.y) / 2 - (p.q.x + p.t.x) / 2 * k;
  const double c2 = (p.q.y + p.s.y) / 2 - (p.s.x + p.q.x) / 2 * k2;
  const double tb = std::tan((angle_q_to_s(p) + angle_q_to_t(p)) / 2);
  const double c3 = p.q.y - p.q.x * tb;
  const double da = p.side_a;
  const double dd = std::fabs(p.d);
  const double turns = static_cast<double>(p.count) - 0.5;
  double w = dd;
  for (int64_t j = 0; j < p.count; ++j) {
    const double jd = static_cast<double>(j);
    double h = 0;
    Point p1;
    if (da > dd) {
      h = 0.5 * dd / turns;
      p1 = meet(tb, c3, k, add(p.q, scale(sub(p.t, p.q), jd * h / dd)));
    } else {
      h = 0.5 * da / turns;
      p1 = meet(tb, c3, k2, add(p.q, scale(sub(p.s, p.q), jd * h / da)));
    }
    const Point p2 = mirror(p1, k, c1);
    const Point p3 = mirror(p2, k2, c2);
    const Point z = mirror(p3, k, c1);
    const Point p4 = add(p3, scale(sub(z, p3), (w - h) / w));
    for (Point corner : {p1, p2, p3, p4}) {
      if (int rc = line_to(sink, corner); rc != kOk) return rc;
    }
    // Each turn is 2h narrower than the last, so its last point lands on the next row.
    w -= 2 * h;
  }
  return kOk;
}

}  // namespace

int plan_rectangle(Point s, Point m, Point t, int64_t count, uint16_t mode, RectanglePlan& plan) {
  if (count < 2 || mode > 1 || !finite(s) || !finite(m) || !finite(t)) return kErrArg;
  RectanglePlan p;
  p.mode = mode;
  p.count = count;
  p.s = s;
  p.t = t;
  if (squared(sub(s, m)) < kNearSquared || squared(sub(t, s)) < kNearSquared) {
    p.single_line = true;
    plan = p;
    return kOk;
  }
  const Point base = sub(m, s);
  const double base_len = norm(base);
  const double n = static_cast<double>(count - 1);
  p.vertical = std::fabs(base.x) <= kAlignedRelative * base_len;
  p.horizontal = std::fabs(base.y) <= kAlignedRelative * base_len;
  if (!p.vertical) {
    p.k = base.y / base.x;
    p.d = (p.k * t.x - t.y + (s.y - s.x * p.k)) / std::sqrt(p.k * p.k + 1);
    p.theta = std::atan(p.k);
    p.q = {t.x - p.d * std::sin(p.theta), t.y + p.d * std::cos(p.theta)};
    p.across = {std::sin(p.theta) * p.d / n, -(std::cos(p.theta) * p.d / n)};
  } else {
    p.d = t.x - s.x;
    p.q = {s.x, t.y};
    p.across = {p.d / n, 0};
  }
  p.side_a = norm(sub(p.q, s));
  const bool usable = std::isfinite(p.d) && finite(p.q) && finite(p.across) && std::isfinite(p.side_a);
  if (!usable || p.side_a < kMinSide || std::fabs(p.d) < kMinSide) return kErrArg;
  plan = p;
  return kOk;
}

int walk_rectangle(const RectanglePlan& plan, const SegmentSink& sink) {
  if (plan.single_line) return kOk;
  if (plan.mode == 0) return walk_raster(plan, sink);
  if (plan.vertical || plan.horizontal) return walk_aligned_spiral(plan, sink);
  return walk_rotated_spiral(plan, sink);
}

int plan_helix(Point start, Point target, int64_t circle, HelixPlan& plan) {
  constexpr int64_t kMaxCircle = (static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) / 2;
  if (!finite(start) || !finite(target)) return kErrArg;
  if (circle <= 0) circle = 1;
  if (circle > kMaxCircle) return kErrArg;
  const Point delta = sub(target, start);
  const double r = norm(delta);
  if (!(r > 0) || !std::isfinite(r)) return kErrArg;
  HelixPlan p;
  p.start = start;
  p.target = target;
  const double alpha = std::atan2(delta.y, delta.x);
  p.u = {std::cos(alpha), std::sin(alpha)};
  p.circle = static_cast<int32_t>(circle);
  p.gain = r / static_cast<double>(circle);
  p.arcs = 2 * circle - 1;
  plan = p;
  return kOk;
}

Segment helix_arc(const HelixPlan& plan, int64_t i) {
  Segment seg;
  seg.arc = true;
  // After half circle i the point has gone (i/2 + 1) gains outwards (even i) or (i + 1)/2
  // gains back through the start (odd i); taking it from the start keeps rounding from adding up.
  const bool even = i % 2 == 0;
  const double reach = even ? static_cast<double>(i / 2 + 1) : -static_cast<double>((i + 1) / 2);
  seg.end = add(plan.start, scale(plan.u, plan.gain * reach));
  seg.centre = even ? add(plan.start, scale(plan.u, plan.gain / 2)) : plan.start;
  if (i == plan.arcs - 1) seg.end = plan.target;
  return seg;
}

int walk_helix(const HelixPlan& plan, const SegmentSink& sink) {
  for (int64_t i = 0; i < plan.arcs; ++i) {
    if (int rc = sink(helix_arc(plan, i)); rc != kOk) return rc;
  }
  return kOk;
}

bool bspline3_count(uint64_t n, uint64_t steps, uint64_t& count) {
  if (n < 3 || n == std::numeric_limits<uint64_t>::max()) return false;
  uint64_t product = 0;
  if (__builtin_mul_overflow(n + 1, steps, &product) || product == std::numeric_limits<uint64_t>::max()) return false;
  count = product + 1;
  return true;
}

int extend_point(size_t n, const double* start, const double* end, double length, double* out) {
  if (n == 0 || start == nullptr || end == nullptr || out == nullptr || !std::isfinite(length)) return kErrArg;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += (end[i] - start[i]) * (end[i] - start[i]);
  const double l = std::sqrt(sum);
  if (!std::isfinite(l) || !(l > 0)) return kErrArg;
  for (size_t i = 0; i < n; ++i) out[i] = end[i] + (end[i] - start[i]) * length / l;
  return kOk;
}

}  // namespace pax::path
