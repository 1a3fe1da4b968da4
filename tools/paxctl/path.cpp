// paxctl path: runs the rectangle, spiral or B-spline generator on the host and writes its
// segments as an SVG drawing (lines, arcs, start and end marked, axes scaled to fit) or as
// CSV. The drawing is written here as text; no graphics library is involved.
#include "path.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/path_geometry.h"
#include "report.h"

namespace paxctl {
namespace {

using pax::path::Point;
using pax::path::Segment;

// Bounds that keep a mistyped number from filling the memory or the disk.
constexpr int64_t kMaxRows = 100000;
// Passed as the upper limit for --circle; at 2 x N - 1 half circles a spiral stays below 200,000
// segments.
constexpr int64_t kMaxTurns = 100000;
// Checked before bspline() allocates its two output arrays of doubles, so each stays at or below
// 16 MB.
constexpr uint64_t kMaxSplinePoints = 2000000;
// With this many control points the limit on spline points still admits 19 steps: 100001 x 19 + 1
// = 1,900,020. With 20 steps the sum is 2,000,021 and is refused.
constexpr size_t kMaxControlPoints = 100000;

// Page size and margin in SVG pixels; the margins leave 700 x 500 for the drawing, with the tick
// labels outside that area.
constexpr double kWidth = 800;
constexpr double kHeight = 600;
constexpr double kMargin = 50;
// Upper limit on the intervals along the longer side: tick_step() rounds the step up, so there may
// be fewer.
constexpr int kTicks = 8;

const char* const kUsage =
    "Usage: paxctl path rect --mark X,Y --target X,Y [--count N] [--mode 0|1] [--start X,Y] [--abs]\n"
    "       paxctl path spiral --target X,Y [--start X,Y] [--circle N] [--dir D]\n"
    "       paxctl path bspline POINTS.csv [--steps N]\n"
    "       each with [-o FILE] [--csv]\n"
    "\n"
    "Draws the segments the generator would send to the controller, computed on this host.\n"
    "  rect     raster (--mode 0, default) or inward spiral (--mode 1) over the rectangle from the\n"
    "           start (--start, default 0,0) along the line through --mark to the far corner\n"
    "           --target; --count rows or turns (default 2). Mark and target are offsets from the\n"
    "           start unless --abs.\n"
    "  spiral   planar spiral of 2 x N - 1 half circles from --start (default 0,0) to --target\n"
    "           with --circle N turns (default 1); --dir 0 (default) draws them clockwise, any\n"
    "           other value counter-clockwise (on a machine the controller's direction code\n"
    "           decides).\n"
    "  bspline  cubic B-spline through the control points of POINTS.csv (one \"x,y\" per line;\n"
    "           a header line and lines starting with # are skipped), --steps points per\n"
    "           span (default 10).\n"
    "  -o FILE  write to FILE instead of standard output\n"
    "  --csv    one segment per line (kind,x,y,centre_x,centre_y) instead of the drawing\n";

// What the command line asked for.
struct Request {
  // The first bare word, or "help" once --help or -h is seen; empty if neither was given, which
  // the callers reject as an unknown shape.
  std::string shape;
  // Option name without its dashes, mapped to the raw text. Numbers are parsed only when a shape
  // asks for them, and a repeated option keeps its last value.
  std::map<std::string, std::string> values;
  std::vector<std::string> words;  // words that are not options
  std::string output;
  bool csv = false;
  bool absolute = false;
};

// Splits the words without knowing which shape takes which option; allow_only() settles that
// later, once the shape is known.
Request parse(const std::vector<std::string>& args) {
  static const char* const kValued[] = {"mark", "target", "count", "mode", "start", "circle", "dir", "steps"};
  Request r;
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& word = args[k];
    if (word == "--help" || word == "-h") {
      // Overwrites a shape already read, so "rect --help" is help too. Parsing goes on, and an
      // unknown option further along still throws.
      r.shape = "help";
    } else if (word == "-o" || word == "--output") {
      if (k + 1 >= args.size()) throw UsageError(word + " needs FILE");
      r.output = args[++k];
    } else if (word == "--csv") {
      r.csv = true;
    } else if (word == "--abs") {
      r.absolute = true;
    } else if (word.rfind("--", 0) == 0) {
      const std::string name = word.substr(2);
      if (std::find(std::begin(kValued), std::end(kValued), name) == std::end(kValued))
        throw UsageError("path: unknown option " + word);
      if (k + 1 >= args.size()) throw UsageError(word + " needs a value");
      // The next word is taken as it stands even if it begins with a dash, which is what lets
      // "--start -5,2" carry a negative coordinate.
      r.values[name] = args[++k];
    } else if (r.shape.empty()) {
      r.shape = word;
    } else {
      r.words.push_back(word);
    }
  }
  return r;
}

// Splits at the first comma, so in "1,2,3" the second number is parsed from "2,3". The label in
// what names the option or the file line in the error message.
Point parse_point(const std::string& text, const char* what) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) throw UsageError(std::string(what) + " must be X,Y, not \"" + text + "\"");
  return {parse_double(text.substr(0, comma), what), parse_double(text.substr(comma + 1), what)};
}

// Options a shape does not take are refused rather than silently ignored.
void allow_only(const Request& r, std::initializer_list<const char*> names, bool absolute_ok, size_t words) {
  for (const auto& [name, value] : r.values) {
    // name is a std::string, so this compares the text and not the pointers.
    if (std::none_of(names.begin(), names.end(), [&](const char* n) { return name == n; }))
      throw UsageError("--" + name + " has no meaning for path " + r.shape);
  }
  if (r.absolute && !absolute_ok) throw UsageError("--abs has no meaning for path " + r.shape);
  // words is the exact number of bare words expected after the shape: 0 for rect and spiral, 1 for
  // the file name of bspline.
  if (r.words.size() != words) throw UsageError(std::string("path ") + r.shape + ": wrong number of arguments");
}

// A null fallback marks the option as required; otherwise the fallback is returned when the option
// is absent.
Point value_point(const Request& r, const char* name, const Point* fallback) {
  auto it = r.values.find(name);
  if (it == r.values.end()) {
    if (fallback == nullptr) throw UsageError(std::string("path ") + r.shape + " needs --" + name);
    return *fallback;
  }
  return parse_point(it->second, (std::string("--") + name).c_str());
}

// low and high are applied to a given value only. The fallback is returned unchecked, so callers
// must pass one that lies inside their own range.
int64_t value_integer(const Request& r, const char* name, int64_t fallback, int64_t low, int64_t high) {
  auto it = r.values.find(name);
  return it == r.values.end() ? fallback : parse_integer(it->second, (std::string("--") + name).c_str(), low, high);
}

// The drawing: where the path starts, its segments and, for a spline, the control polygon.
struct Drawing {
  std::string title;
  Point start;
  // A segment stores only its end. It begins where the previous one ended, the first one at start,
  // so the order must be kept.
  std::vector<Segment> segments;
  // Filled for a B-spline only; write_svg() draws the dashed polygon when this is not empty.
  std::vector<Point> control;
  // One direction for every arc of the drawing. Only write_svg() reads it; the CSV rows do not
  // carry it.
  bool clockwise = true;
};

// The returned sink holds a reference to d, so d must outlive the walk it is passed to.
pax::path::SegmentSink collect(Drawing& d) {
  return [&d](const Segment& seg) {
    d.segments.push_back(seg);
    return 0;
  };
}

Drawing rectangle(const Request& r) {
  allow_only(r, {"mark", "target", "count", "mode", "start"}, true, 0);
  const Point origin{0, 0};
  Drawing d;
  d.start = value_point(r, "start", &origin);
  // Both points are required, even when a count below 2 means the mark is not used.
  Point m = value_point(r, "mark", nullptr);
  Point t = value_point(r, "target", nullptr);
  const int64_t count = value_integer(r, "count", 2, 0, kMaxRows);
  const auto mode = static_cast<uint16_t>(value_integer(r, "mode", 0, 0, 1));
  // Offsets become absolute positions before planning. With --start 10,5 --mark 3,0 --target 20,8
  // the mark is 13,5 and the target 30,13.
  if (!r.absolute) {
    m = {d.start.x + m.x, d.start.y + m.y};
    t = {d.start.x + t.x, d.start.y + t.y};
  }
  d.title = mode == 0 ? "rectangle raster" : "rectangle spiral";
  // Fewer than two rows, or a mark or target at the start: the generator sends one line.
  pax::path::RectanglePlan plan;
  if (count < 2) {
    d.segments.push_back({false, t, {}});
    return d;
  }
  if (pax::path::plan_rectangle(d.start, m, t, count, mode, plan) != 0)
    throw UsageError("path rect: the rectangle has no extent (a side shorter than 1e-9) or a value is not finite");
  // The planner can also reduce the request to one line; it is then drawn straight to the target
  // without a walk.
  if (plan.single_line) {
    d.segments.push_back({false, t, {}});
    return d;
  }
  pax::path::walk_rectangle(plan, collect(d));
  return d;
}

Drawing spiral(const Request& r) {
  allow_only(r, {"start", "target", "circle", "dir"}, false, 0);
  const Point origin{0, 0};
  Drawing d;
  d.title = "spiral";
  d.start = value_point(r, "start", &origin);
  const Point target = value_point(r, "target", nullptr);
  const int64_t circle = value_integer(r, "circle", 1, 1, kMaxTurns);
  // The direction is not handed to the planner. It only selects the SVG sweep flag, so both
  // directions share the same end points and centres.
  d.clockwise = value_integer(r, "dir", 0, 0, 255) == 0;
  pax::path::HelixPlan plan;
  if (pax::path::plan_helix(d.start, target, circle, plan) != 0)
    throw UsageError("path spiral: --start and --target must differ");
  pax::path::walk_helix(plan, collect(d));
  return d;
}

// Reads one point per data line. A file with nothing but a header or comments gives an empty
// vector, which bspline() rejects for having fewer than 3 points.
std::vector<Point> read_control_points(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw UsageError("cannot read " + path + ": " + std::strerror(errno));
  std::vector<Point> points;
  std::string line;
  // Counts every line, including blank and comment lines, so the number in an error message
  // matches the position in the file.
  size_t number = 0;
  // Stays true through blank and comment lines, so a header may follow them; the first line with
  // other content uses up the allowance.
  bool header_allowed = true;
  while (std::getline(in, line)) {
    ++number;
    // getline removes only the line feed; this drops the carriage return left by files with CRLF
    // line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The npos test comes first so that the index on its right is used only when a non-blank
    // character exists.
    if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#') continue;
    const std::string where = path + " line " + std::to_string(number);
    try {
      points.push_back(parse_point(line, where.c_str()));
    } catch (const UsageError&) {
      // A first line of column names is skipped; any later line that is not X,Y is an error.
      if (!header_allowed) throw;
    }
    header_allowed = false;
    // Tested inside the loop so that reading stops at the first point over the limit instead of
    // after the whole file.
    if (points.size() > kMaxControlPoints)
      throw UsageError(path + ": more than " + std::to_string(kMaxControlPoints) + " control points");
  }
  return points;
}

Drawing bspline(const Request& r) {
  allow_only(r, {"steps"}, false, 1);
  Drawing d;
  d.title = "B-spline";
  d.control = read_control_points(r.words[0]);
  if (d.control.size() < 3) throw UsageError("path bspline: " + r.words[0] + " needs at least 3 control points");
  const auto steps = static_cast<uint64_t>(value_integer(r, "steps", 10, 0, 100000));
  const uint64_t n = d.control.size();
  // Size of the output arrays: 4 control points with 10 steps give 5 x 10 + 1 = 51. At the largest
  // inputs the product is about 10^10, which fits in 64 bits, so the limit test below sees the
  // true value.
  const uint64_t total = (n + 1) * steps + 1;
  if (total > kMaxSplinePoints)
    throw UsageError("path bspline: " + std::to_string(total) + " points is more than " +
                     std::to_string(kMaxSplinePoints));
  // The generator takes coordinates as separate x and y arrays, so the points are split here and
  // joined again into segments afterwards.
  std::vector<double> x(n), y(n), out_x(total), out_y(total);
  for (uint64_t i = 0; i < n; ++i) {
    x[i] = d.control[i].x;
    y[i] = d.control[i].y;
  }
  uint64_t count = 0;
  check(RVPAXBSpline3_Calculate(x.data(), y.data(), n, steps, out_x.data(), out_y.data(), &count),
        "RVPAXBSpline3_Calculate", n, steps);
  // The path starts at the first control point, so the first segment runs from there to the first
  // computed point.
  d.start = d.control.front();
  // Uses the count reported by the generator, not the size of the arrays.
  for (uint64_t i = 0; i < count; ++i) d.segments.push_back({false, {out_x[i], out_y[i]}, {}});
  return d;
}

// Formats with 10 significant digits, so 1/3 becomes 0.3333333333. The longest result is under 20
// characters and fits the buffer. Callers use c_str() on the temporary inside the fprintf call,
// where it is still alive.
std::string num(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", v == 0 ? 0.0 : v);  // no "-0" in the output
  return text;
}

void write_csv(std::FILE* out, const Drawing& d) {
  std::fprintf(out, "kind,x,y,centre_x,centre_y\n");
  // The start gets its own row because segments hold only their ends. Rows without a centre keep
  // the two trailing commas, so every row has five columns.
  std::fprintf(out, "start,%s,%s,,\n", num(d.start.x).c_str(), num(d.start.y).c_str());
  for (const Segment& s : d.segments) {
    if (s.arc)
      std::fprintf(out, "arc,%s,%s,%s,%s\n", num(s.end.x).c_str(), num(s.end.y).c_str(), num(s.centre.x).c_str(),
                   num(s.centre.y).c_str());
    else
      std::fprintf(out, "line,%s,%s,,\n", num(s.end.x).c_str(), num(s.end.y).c_str());
  }
}

struct Box {
  // Begins inside out, so the first add() sets all four sides. The box has no meaning until a
  // point has been added.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  void add(Point p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
};

// A round step (1, 2 or 5 times a power of ten) that cuts span into about kTicks parts.
double tick_step(double span) {
  const double raw = span / kTicks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double f : {1.0, 2.0, 5.0}) {
    if (f * power >= raw) return f * power;
  }
  // Reached when raw lies above 5 x power: span 700 gives raw 87.5 and power 10, so the step is
  // 100.
  return 10 * power;
}

// Makes two passes over the segments: the first finds the bounding box, which fixes the scale, and
// the second writes the path.
void write_svg(std::FILE* out, const Drawing& d) {
  Box box;
  box.add(d.start);
  Point from = d.start;
  for (const Segment& s : d.segments) {
    box.add(s.end);
    if (s.arc) {  // the whole circle: a half circle may bulge anywhere round its centre
      // The segment has no radius of its own; it is the distance from the centre to the point
      // where the arc begins, which is why from is tracked.
      const double r = std::hypot(from.x - s.centre.x, from.y - s.centre.y);
      box.add({s.centre.x - r, s.centre.y - r});
      box.add({s.centre.x + r, s.centre.y + r});
    }
    from = s.end;
  }
  for (Point p : d.control) box.add(p);
  double span_x = box.x1 - box.x0, span_y = box.y1 - box.y0;
  const double span = std::max(span_x, span_y);
  if (!(span > 0)) {  // a single point: give it a unit box
    box.x0 -= 0.5, box.x1 += 0.5, box.y0 -= 0.5, box.y1 += 0.5;
  } else {  // a flat path still gets some height
    // Without this a straight horizontal or vertical path would have a zero side and the scale
    // would divide by it. A line from 0,0 to 100,0 gets y from -5 to 5.
    if (span_x < span * 1e-3) box.x0 -= span * 0.05, box.x1 += span * 0.05;
    if (span_y < span * 1e-3) box.y0 -= span * 0.05, box.y1 += span * 0.05;
  }
  span_x = box.x1 - box.x0;
  span_y = box.y1 - box.y0;
  // One scale for both axes keeps circles round. A 100 x 100 box gives min(7, 5) = 5 and fills 500
  // x 500 pixels.
  const double scale = std::min((kWidth - 2 * kMargin) / span_x, (kHeight - 2 * kMargin) / span_y);
  // User units map to the page with y up: page = (m + (x - x0) s, H - m - (y - y0) s).
  const double tx = kMargin - box.x0 * scale;
  const double ty = kHeight - kMargin + box.y0 * scale;
  auto px = [&](double x) { return tx + x * scale; };
  auto py = [&](double y) { return ty - y * scale; };
  // Page y grows downwards, so the top edge comes from the largest y.
  const double left = px(box.x0), right = px(box.x1), top = py(box.y1), bottom = py(box.y0);

  std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  std::fprintf(out,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%s\" height=\"%s\" viewBox=\"0 0 %s %s\" "
               "font-family=\"sans-serif\" font-size=\"11\">\n",
               num(kWidth).c_str(), num(kHeight).c_str(), num(kWidth).c_str(), num(kHeight).c_str());
  std::fprintf(out, "<title>%s, %zu segments</title>\n", d.title.c_str(), d.segments.size());
  std::fprintf(out, "<rect x=\"0\" y=\"0\" width=\"%s\" height=\"%s\" fill=\"white\"/>\n", num(kWidth).c_str(),
               num(kHeight).c_str());
  std::fprintf(out, "<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" fill=\"none\" stroke=\"#bbbbbb\"/>\n",
               num(left).c_str(), num(top).c_str(), num(right - left).c_str(), num(bottom - top).c_str());

  // Tick labels along the bottom and the left edge, grid lines through the box, and the two
  // coordinate axes where they cross it.
  std::fprintf(out, "<g id=\"axes\" stroke=\"#eeeeee\" fill=\"#555555\">\n");
  // Both axes share the step of the longer side, which makes the grid cells square.
  const double step = tick_step(std::max(span_x, span_y));
  // Starts at the first multiple of step inside the box: x0 = -30 with step 20 starts at -20. The
  // small tolerance keeps the last tick when repeated addition lands just above the edge.
  for (double v = std::ceil(box.x0 / step) * step; v <= box.x1 + step * 1e-9; v += step) {
    std::fprintf(out, "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\"/>\n", num(px(v)).c_str(), num(top).c_str(),
                 num(px(v)).c_str(), num(bottom).c_str());
    // Repeated addition may leave a tiny remainder where zero is meant; it is labelled 0 instead
    // of something like 2.8e-17.
    std::fprintf(out, "<text x=\"%s\" y=\"%s\" text-anchor=\"middle\" stroke=\"none\">%s</text>\n",
                 num(px(v)).c_str(), num(bottom + 15).c_str(), num(std::fabs(v) < step * 1e-9 ? 0 : v).c_str());
  }
  for (double v = std::ceil(box.y0 / step) * step; v <= box.y1 + step * 1e-9; v += step) {
    std::fprintf(out, "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\"/>\n", num(left).c_str(), num(py(v)).c_str(),
                 num(right).c_str(), num(py(v)).c_str());
    std::fprintf(out, "<text x=\"%s\" y=\"%s\" text-anchor=\"end\" stroke=\"none\">%s</text>\n",
                 num(left - 5).c_str(), num(py(v) + 4).c_str(), num(std::fabs(v) < step * 1e-9 ? 0 : v).c_str());
  }
  // The line y = 0 is drawn only when the box contains it; the test after it does the same for x =
  // 0.
  if (box.y0 <= 0 && box.y1 >= 0)
    std::fprintf(out, "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"#888888\"/>\n", num(left).c_str(),
                 num(py(0)).c_str(), num(right).c_str(), num(py(0)).c_str());
  if (box.x0 <= 0 && box.x1 >= 0)
    std::fprintf(out, "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"#888888\"/>\n", num(px(0)).c_str(),
                 num(top).c_str(), num(px(0)).c_str(), num(bottom).c_str());
  std::fprintf(out, "</g>\n");

  // The path itself in user units, under the page transform; strokes keep their width.
  std::fprintf(out, "<g id=\"user\" transform=\"matrix(%s 0 0 %s %s %s)\">\n", num(scale).c_str(),
               num(-scale).c_str(), num(tx).c_str(), num(ty).c_str());
  if (!d.control.empty()) {
    std::fprintf(out, "<polyline id=\"control\" fill=\"none\" stroke=\"#aaaaaa\" stroke-dasharray=\"4 3\" "
                      "vector-effect=\"non-scaling-stroke\" points=\"");
    for (size_t i = 0; i < d.control.size(); ++i)
      std::fprintf(out, "%s%s,%s", i ? " " : "", num(d.control[i].x).c_str(), num(d.control[i].y).c_str());
    std::fprintf(out, "\"/>\n");
  }
  std::fprintf(out, "<path id=\"path\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1.5\" "
                    "vector-effect=\"non-scaling-stroke\" d=\"M %s %s",
               num(d.start.x).c_str(), num(d.start.y).c_str());
  // The bounding box pass left from at the last end point, so it must be reset before the radii
  // are computed again.
  from = d.start;
  for (const Segment& s : d.segments) {
    if (s.arc) {
      // SVG needs the radius, not the centre. Rotation and large-arc flag stay 0, since for a half
      // circle only the sweep flag picks the side.
      const double r = std::hypot(from.x - s.centre.x, from.y - s.centre.y);
      // y points up in user units, so sweep 1 (increasing angle) is counter-clockwise.
      std::fprintf(out, " A %s %s 0 0 %d %s %s", num(r).c_str(), num(r).c_str(), d.clockwise ? 0 : 1,
                   num(s.end.x).c_str(), num(s.end.y).c_str());
    } else {
      std::fprintf(out, " L %s %s", num(s.end.x).c_str(), num(s.end.y).c_str());
    }
    from = s.end;
  }
  std::fprintf(out, "\"/>\n");
  // The markers are inside the scaled group, so 5 page pixels are converted to user units: at
  // scale 5 this is 1.
  const double mark = 5 / scale;
  // Without segments the end marker falls on the start point.
  const Point end = d.segments.empty() ? d.start : d.segments.back().end;
  std::fprintf(out, "<circle id=\"start\" cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"#2ca02c\"/>\n", num(d.start.x).c_str(),
               num(d.start.y).c_str(), num(mark).c_str());
  std::fprintf(out, "<rect id=\"end\" x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" fill=\"#d62728\"/>\n",
               num(end.x - mark).c_str(), num(end.y - mark).c_str(), num(2 * mark).c_str(), num(2 * mark).c_str());
  std::fprintf(out, "</g>\n");
  // Written after the group is closed, because its transform has a negative y scale that would
  // mirror the text.
  std::fprintf(out, "<text x=\"%s\" y=\"20\">%s: %zu segments; start (green) %s,%s; end (red) %s,%s</text>\n",
               num(kMargin).c_str(), d.title.c_str(), d.segments.size(), num(d.start.x).c_str(),
               num(d.start.y).c_str(), num(end.x).c_str(), num(end.y).c_str());
  std::fprintf(out, "</svg>\n");
}

}  // namespace

// Returns the drawing as a string and accepts rect and spiral only, so no control point file is
// read. Bad requests throw UsageError, as in run_path(), but "help" is refused here as an unknown
// shape.
std::string path_svg(const std::vector<std::string>& words) {
  const Request r = parse(words);
  Drawing d;
  if (r.shape == "rect")
    d = rectangle(r);
  else if (r.shape == "spiral")
    d = spiral(r);
  else
    throw UsageError("the preview draws rect or spiral, not \"" + r.shape + "\"");
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  if (out == nullptr) throw ToolFailed("no memory for the drawing");
  write_svg(out, d);
  // The stream must be closed before text and size are read: open_memstream only guarantees them
  // after a flush or close. The buffer then belongs to this function, which copies and frees it.
  std::fclose(out);
  std::string svg(text, size);
  std::free(text);
  return svg;
}

// Returns 0 on success and reports failures by exception.
int run_path(const Options& options) {
  const Request r = parse(options.args);
  if (r.shape == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The whole path is computed before the output file is opened, so a rejected request leaves an
  // existing file untouched.
  Drawing d;
  if (r.shape == "rect")
    d = rectangle(r);
  else if (r.shape == "spiral")
    d = spiral(r);
  else if (r.shape == "bspline")
    d = bspline(r);
  else
    throw UsageError("path takes rect, spiral or bspline, not \"" + r.shape + "\"");

  // Closes the file if something throws before the explicit close. It stays null for standard
  // output, which is therefore not closed here.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, std::fclose);
  std::FILE* out = stdout;
  if (!r.output.empty()) {
    file.reset(std::fopen(r.output.c_str(), "w"));
    if (!file) throw ToolFailed("cannot write " + r.output + ": " + std::strerror(errno));
    out = file.get();
  }
  if (r.csv)
    write_csv(out, d);
  else
    write_svg(out, d);
  // Output is buffered, so a full disk may show only on the flush; ferror also catches a failure
  // from an earlier write.
  if (std::fflush(out) != 0 || std::ferror(out)) throw ToolFailed("cannot write " + (r.output.empty() ? "the output" : r.output));
  // release() gives up ownership first, so the file is not closed a second time. Closing by hand
  // makes its result visible, which the deleter would discard.
  if (file && std::fclose(file.release()) != 0) throw ToolFailed("cannot write " + r.output);
  return 0;
}

}  // namespace paxctl
