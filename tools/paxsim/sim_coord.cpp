// Continuous lists of the virtual controller: open, start, pause, close, free space, mark
// and run state; line and arc segments in every packet form, FIFO batches, delays and the
// other list entries; the vector profile; single interpolated moves. Segments run at the
// vector speed along their geometry and move the command positions of their axes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim_core.h"

namespace paxsim {
namespace {

// Turns list commands into PathSegment entries and plays them back in simulated time. A handler
// picks its list, decodes the packet in the layout that its size, the configured level or the
// model selects, and passes a segment to push, which moves the list's planned tail on so that the
// next segment starts where this one ends. On the other side advance_coords spends the time since
// the last request on the running queues and writes axis positions through place. A list must be
// open to take segments and running to execute them; a single move does both by itself.
enum : uint16_t {
  kCmdVectorSpeed = 56,
  kCmdSingleLine = 59,
  kCmdSingleArc = 60,
  kCmdVectorLength = 119,
  kCmdStopByVel = 158,
  kCmdPwmAction = 159,
  kCmdWaitAction = 160,
  kCmdOpen = 161,
  kCmdStart = 162,
  kCmdPause = 163,
  kCmdClose = 166,
  kCmdRemainSpace = 167,
  kCmdCurMark = 168,
  kCmdState = 169,
  kCmdDelay = 171,
  kCmdIoAction = 172,
  kCmdWaitInput = 173,
  kCmdLine = 174,
  kCmdArc = 175,
  kCmdPmove = 182,
  kCmdGear = 245,
  kCmdFifoBatch = 279,
  kCmdProfileTimes = 394,
  kCmdGetProfileTimes = 395,
  kCmdProfileRates = 396,
  kCmdGetProfileRates = 397,
  kCmdEllipse = 437,
  kCmdVmove = 491,
  kCmdVmoveStop = 492,
  kCmdStopAxis = 498,
  kCmdDaOutput = 521,
  kCmdDaEnable = 531,
  kCmdOnlineLine = 645,
  kCmdForcePosition = 790,
};

// Run states reported by command 169.
enum : uint8_t { kStateIdle = 0, kStateRunning = 1, kStatePaused = 2, kStateStopped = 3, kStateWaiting = 4 };

constexpr int32_t kListFull = 10000;  // busy: no free slot
// One batch record: kind, coordinate system and count in three bytes, six axis bytes, six
// four-byte floats and a final flag byte, 3 + 6 + 24 + 1 = 34.
constexpr size_t kRecord = 34;
constexpr double kPi = 3.14159265358979323846;

bool newer(const Call& c) { return c.st.options.levels == Levels::kNew; }
bool scaled_model(const Call& c) { return (c.st.board.model.firmware_id & 0xFFF) == 0x104; }

CoordList* list_at(Call& c, size_t at = 0) {
  uint8_t crd = 0;
  if (!c.req.get(at, crd) || crd >= kCoordSystems) return nullptr;
  return &c.st.coord.lists[crd];
}

Axis* axis_of(State& st, uint8_t n) { return axis_at(st, n); }

// ---- running ----

void place(State& st, const PathSegment& s, double f) {
  for (size_t i = 0; i < s.axes.size(); ++i) {
    Axis* a = axis_of(st, s.axes[i]);
    if (a == nullptr) continue;
    // On an arc this straight share still serves the third axis and later ones, which gives a
    // helix; from 10 to 30 at f = 0.25 it yields 15.
    double p = s.start[i] + f * (s.end[i] - s.start[i]);
    if (s.sweep != 0 && i < 2) {
      const double ang = s.a0 + f * s.sweep;
      p = i == 0 ? s.cx + s.radius * std::cos(ang) : s.cy + s.radius * std::sin(ang);
      // The last step takes the stored end, as push did for the tail, so cosine rounding leaves no
      // gap before the next segment.
      if (f >= 1) p = s.end[i];
    }
    a->origin = p;
    a->target = p;
  }
}

// Only the maximum speed counts, without ramps: a length of 50 at 100 takes 0.5 s. An entry with
// neither delay nor length takes no time.
double duration(const CoordList& l, const PathSegment& s, bool instant) {
  if (instant) return 0;
  if (s.delay > 0) return s.delay;
  const double v = l.max_vel > 0 ? l.max_vel : 100;
  return s.length / v;
}

// One call can finish several segments: with 0.5 s and 0.3 s queued, dt = 0.6 ends the first and
// leaves the second 0.1 s in.
void advance_list(State& st, CoordList& l, double dt) {
  const bool instant = st.options.instant;
  while (!l.queue.empty()) {
    PathSegment& s = l.queue.front();
    l.mark = s.mark;
    const double d = duration(l, s, instant);
    // Strictly less, so an entry of zero duration finishes even with dt = 0; in instant mode this
    // empties the queue in one call.
    if (l.elapsed + dt < d) {
      l.elapsed += dt;
      place(st, s, d > 0 ? l.elapsed / d : 1.0);
      return;
    }
    // Only the unspent part of the segment is taken from dt. If a raised speed has pushed d below
    // elapsed, the difference is negative and the surplus goes to the next segment.
    dt -= d - l.elapsed;
    place(st, s, 1.0);
    l.elapsed = 0;
    l.queue.pop_front();
    ++l.executed;
  }
}

// ---- building segments ----

double plain_length(const PathSegment& s) {
  double sum = 0;
  for (size_t i = 0; i < s.axes.size(); ++i) sum += (s.end[i] - s.start[i]) * (s.end[i] - s.start[i]);
  return std::sqrt(sum);
}

// Positions of the listed axes where the list stands now, and the ends a segment reaches.
PathSegment from_tail(const CoordList& l, const std::vector<uint8_t>& axes) {
  PathSegment s;
  s.axes = axes;
  // Starts at the planned tail and not at the axis position, since earlier segments may still be
  // queued. An axis number past the tail array starts at 0.
  for (uint8_t a : axes) s.start.push_back(a < l.tail.size() ? l.tail[a] : 0.0);
  s.end = s.start;
  return s;
}

int32_t push(CoordList& l, PathSegment s) {
  // Both refusals come before the tail is touched; a rejected segment would otherwise shift the
  // start of the next one. Delays and markers use up slots too.
  if (!l.open) return kWrongState;
  if (l.queue.size() >= kListCapacity) return kListFull;
  for (size_t i = 0; i < s.axes.size(); ++i) {
    if (s.axes[i] < l.tail.size()) l.tail[s.axes[i]] = s.end[i];
  }
  l.queue.push_back(std::move(s));
  return kOk;
}

bool axes_valid(State& st, const std::vector<uint8_t>& axes) {
  for (uint8_t a : axes) {
    if (axis_of(st, a) == nullptr) return false;
  }
  return true;
}

int32_t add_line(Call& c, CoordList& l, const std::vector<uint8_t>& axes, const std::vector<double>& pos, bool relative,
                 int32_t mark) {
  if (!axes_valid(c.st, axes)) return kBadArg;
  PathSegment s = from_tail(l, axes);
  for (size_t i = 0; i < axes.size(); ++i) s.end[i] = relative ? s.start[i] + pos[i] : pos[i];
  s.length = plain_length(s);
  s.mark = mark;
  return push(l, std::move(s));
}

// Angle of p about (cx, cy).
double angle_of(double x, double y, double cx, double cy) { return std::atan2(y - cy, x - cx); }

// Sweep from a to b turning positive (ccw) or negative, in (0, 2 pi].
double sweep_between(double a, double b, bool ccw) {
  // The raw difference can point the wrong way: from 170 to -170 degrees it is -340, which becomes
  // +20 turning ccw and stays -340 the other way. The tolerance below turns equal angles into a
  // full turn instead of 0.
  double d = b - a;
  if (ccw) {
    while (d <= 1e-12) d += 2 * kPi;
  } else {
    while (d >= -1e-12) d -= 2 * kPi;
  }
  return d;
}

// One arc free of its packet layout. value is the radius for type 2 and degrees for type 3; aux is
// the middle point for type 1 and the centre for types 0, 3 and 4. dir 0 turns negative, posi 0
// makes end and aux relative.
struct ArcFields {
  uint8_t type, dir, posi;
  double value;
  int32_t turns;
  int32_t mark;
  std::vector<uint8_t> axes;
  std::vector<double> end, aux;
};

int32_t add_arc(Call& c, CoordList& l, const ArcFields& f) {
  if (f.axes.size() < 2 || !axes_valid(c.st, f.axes)) return kBadArg;
  PathSegment s = from_tail(l, f.axes);
  const bool rel = f.posi == 0;
  for (size_t i = 0; i < f.axes.size(); ++i) s.end[i] = rel ? s.start[i] + f.end[i] : f.end[i];
  const double x0 = s.start[0], y0 = s.start[1];
  double x1 = s.end[0], y1 = s.end[1];
  const auto aux_at = [&](size_t i) { return (rel ? s.start[i] : 0.0) + (i < f.aux.size() ? f.aux[i] : 0.0); };
  const bool ccw = f.dir != 0;
  const double turns = 2 * kPi * std::max(0, f.turns);
  switch (f.type) {
    case 0:
    case 4: {
      // The radius is measured from the start point. From (10, 0) about (0, 0) to (0, 10), ccw
      // sweeps a quarter turn of length 15.7 and the other direction three quarters of length
      // 47.1.
      s.cx = aux_at(0), s.cy = aux_at(1);
      s.radius = std::hypot(x0 - s.cx, y0 - s.cy);
      const double a1 = angle_of(x1, y1, s.cx, s.cy);
      s.a0 = angle_of(x0, y0, s.cx, s.cy);
      // sweep_between would answer a full turn for equal points, so they are caught here. Without
      // extra turns, type 4 then makes the full circle on purpose and type 0 stays a straight
      // segment.
      double sw = std::hypot(x1 - x0, y1 - y0) < 1e-9 ? 0.0 : sweep_between(s.a0, a1, ccw);
      sw += (ccw ? 1 : -1) * turns;
      if (sw == 0 && f.type == 4) sw = (ccw ? 1 : -1) * 2 * kPi;
      s.sweep = sw;
      break;
    }
    case 1: {  // through a middle point: the circumcircle of the three
      const double xm = aux_at(0), ym = aux_at(1);
      // Four times the signed area of the triangle, positive when the points run ccw. For (1, 0),
      // (0, 1) and (-1, 0) it is 4, which gives centre (0, 0) and a sweep of half a turn.
      const double d = 2 * (x0 * (ym - y1) + xm * (y1 - y0) + x1 * (y0 - ym));
      if (std::fabs(d) < 1e-12) break;  // collinear: a line
      const double s0 = x0 * x0 + y0 * y0, sm = xm * xm + ym * ym, s1 = x1 * x1 + y1 * y1;
      s.cx = (s0 * (ym - y1) + sm * (y1 - y0) + s1 * (y0 - ym)) / d;
      s.cy = (s0 * (x1 - xm) + sm * (x0 - x1) + s1 * (xm - x0)) / d;
      s.radius = std::hypot(x0 - s.cx, y0 - s.cy);
      s.a0 = angle_of(x0, y0, s.cx, s.cy);
      // The points alone fix the direction, so dir is ignored for this type.
      const bool through_ccw = d > 0;
      s.sweep = sweep_between(s.a0, angle_of(x1, y1, s.cx, s.cy), through_ccw) + (through_ccw ? 1 : -1) * turns;
      break;
    }
    case 2: {  // radius: the centre on the side the direction asks for; a negative radius the long way
      const double r = std::fabs(f.value);
      const double chord = std::hypot(x1 - x0, y1 - y0);
      // A radius below half the chord cannot reach both ends; sweep stays 0 and the segment runs
      // straight.
      if (chord < 1e-12 || r < chord / 2) break;
      const double h = std::sqrt(r * r - chord * chord / 4);
      const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
      // Unit normal to the left of the chord. From (0, 0) to (6, 0) with radius 5, h is 4; ccw
      // puts the centre at (3, 4) and sweeps about 74 degrees, while radius -5 puts it at (3, -4)
      // and sweeps about 286.
      const double nx = -(y1 - y0) / chord, ny = (x1 - x0) / chord;
      const double side = (ccw ? 1 : -1) * (f.value >= 0 ? 1 : -1);
      s.cx = mx + side * h * nx, s.cy = my + side * h * ny;
      s.radius = r;
      s.a0 = angle_of(x0, y0, s.cx, s.cy);
      s.sweep = sweep_between(s.a0, angle_of(x1, y1, s.cx, s.cy), ccw) + (ccw ? 1 : -1) * turns;
      break;
    }
    case 3: {  // angle about a centre: the end follows from the turn
      s.cx = aux_at(0), s.cy = aux_at(1);
      s.radius = std::hypot(x0 - s.cx, y0 - s.cy);
      s.a0 = angle_of(x0, y0, s.cx, s.cy);
      const double sw = f.value * kPi / 180 + turns;
      s.sweep = ccw ? sw : -sw;
      // The computed end replaces the packet's before push stores it as the tail; the next segment
      // then starts where the turn stops.
      x1 = s.cx + s.radius * std::cos(s.a0 + s.sweep);
      y1 = s.cy + s.radius * std::sin(s.a0 + s.sweep);
      s.end[0] = x1, s.end[1] = y1;
      break;
    }
    default:
      return kBadArg;
  }
  double linear = 0;
  for (size_t i = 2; i < f.axes.size(); ++i) linear += (s.end[i] - s.start[i]) * (s.end[i] - s.start[i]);
  // Arc length and straight travel of the remaining axes combine at right angles: 15.7 of arc with
  // 5 of lift gives about 16.5, the length that sets the duration.
  s.length = s.sweep != 0 ? std::sqrt(std::pow(s.sweep * s.radius, 2) + linear) : plain_length(s);
  s.mark = f.mark;
  return push(l, std::move(s));
}

// An entry that takes no time and moves nothing (outputs, waits and the like).
int32_t add_marker(CoordList& l, int32_t mark) {
  PathSegment s;
  s.mark = mark;
  return push(l, std::move(s));
}

// ---- packet decoding ----

enum class Form { kScaled, kFloat8, kFloat16, kDouble };

template <class T>
bool read_values(const Request& r, size_t at, size_t n, std::vector<double>& out, double scale = 1.0) {
  for (size_t i = 0; i < n; ++i) {
    T v{};
    if (!r.get(at + i * sizeof(T), v)) return false;
    out.push_back(static_cast<double>(v) / scale);
  }
  return true;
}

bool read_form(const Request& r, Form f, size_t at, size_t n, std::vector<double>& out) {
  switch (f) {
    case Form::kScaled:
      return read_values<int32_t>(r, at, n, out, 1000.0);
    case Form::kFloat8:
    case Form::kFloat16:
      return read_values<float>(r, at, n, out);
    case Form::kDouble:
      return read_values<double>(r, at, n, out);
  }
  return false;
}

bool read_axes(const Request& r, size_t at, size_t n, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t a = 0;
    if (!r.get(at + i, a)) return false;
    out.push_back(a);
  }
  return true;
}

Form line_form(const Call& c, size_t n) {
  if (newer(c)) return Form::kDouble;
  // The size tells the older 16-slot form. Otherwise byte 15, right after the mark of the 8-slot
  // form (3 + 8 + 4), is 3 for scaled integers.
  const size_t len = c.req.size();
  if (len == 30 + 4 * n) return Form::kFloat16;
  uint8_t e = 0;
  c.req.get(15, e);
  return e == 3 ? Form::kScaled : Form::kFloat8;
}

int32_t line_packet(Call& c, CoordList& l, bool absolute_only) {
  uint8_t posi = 0, n = 0;
  if (!c.req.get(1, posi) || !c.req.get(2, n)) return kBadArg;
  const Form f = line_form(c, n);
  // The axis table has a fixed number of slots, so the mark's place depends on the form and not on
  // n; a larger n would read the mark as axis numbers.
  const size_t slots = f == Form::kFloat8 || f == Form::kScaled ? 8 : 16;
  if (n > slots) return kBadArg;
  std::vector<uint8_t> axes;
  std::vector<double> pos;
  int32_t mark = 0;
  // One byte follows the mark before the values: with 8 slots the mark sits at 11 and the values
  // begin at 16.
  if (!read_axes(c.req, 3, n, axes) || !c.req.get(3 + slots, mark) || !read_form(c.req, f, 3 + slots + 5, n, pos)) {
    return kBadArg;
  }
  return add_line(c, l, axes, pos, !absolute_only && posi == 0, mark);
}

Form arc_form(const Call& c, size_t n) {
  if (newer(c)) return Form::kDouble;
  if (c.req.size() == 36 + 8 * n) return Form::kFloat8;
  return scaled_model(c) ? Form::kScaled : Form::kFloat16;
}

int32_t arc_packet(Call& c, CoordList& l, int32_t force_mark = -1) {
  uint8_t n = 0;
  if (!c.req.get(1, n)) return kBadArg;
  const Form f = arc_form(c, n);
  const size_t slots = f == Form::kFloat8 ? 8 : 16;
  if (n > slots) return kBadArg;
  ArcFields a{};
  const size_t after = 2 + slots;  // payload offset of the mark
  uint8_t fmt = 0;
  if (!read_axes(c.req, 2, n, a.axes) || !c.req.get(after, a.mark) || !c.req.get(after + 4, a.type) ||
      !c.req.get(after + 5, a.dir) || !c.req.get(after + 6, a.posi) || !c.req.get(after + 7, fmt)) {
    return kBadArg;
  }
  std::vector<double> value;
  const size_t value_at = after + 8;
  const size_t width = f == Form::kDouble ? 8 : 4;
  if (!read_form(c.req, f, value_at, 1, value)) return kBadArg;
  a.value = value[0];
  const size_t turns_at = value_at + width + 4;
  if (!c.req.get(turns_at, a.turns)) return kBadArg;
  const size_t ends_at = turns_at + 4;
  if (!read_form(c.req, f, ends_at, n, a.end) || !read_form(c.req, f, ends_at + n * width, n, a.aux)) return kBadArg;
  if (force_mark >= 0) a.mark = force_mark;
  return add_arc(c, l, a);
}

// ---- handlers ----

int32_t open_list(Call& c) {
  CoordList* l = list_at(c);
  uint8_t n = 0;
  if (l == nullptr || !c.req.get(1, n)) return kBadArg;
  std::vector<uint8_t> axes;
  if (!read_axes(c.req, 2, n, axes) || !axes_valid(c.st, axes)) return kBadArg;
  if (l->running && !l->queue.empty()) return kBusy;
  l->open = true;
  l->closed = false;
  l->paused = false;
  l->axes = axes;
  l->queue.clear();
  l->elapsed = 0;
  // Planning restarts where the axes stand now, for all axis numbers of the array, because
  // segments are not held to the axes listed here.
  for (size_t i = 0; i < l->tail.size(); ++i) {
    Axis* a = axis_of(c.st, static_cast<uint8_t>(i));
    l->tail[i] = a != nullptr ? a->position(c.now) : 0.0;
  }
  return kOk;
}

int32_t start_list(Call& c) {
  CoordList* l = list_at(c);
  if (l == nullptr) return kBadArg;
  // Resumes as well as starts: queue and elapsed stay as the pause left them, so the front segment
  // continues midway.
  l->running = true;
  l->paused = false;
  return kOk;
}

int32_t pause_list(Call& c) {
  CoordList* l = list_at(c);
  if (l == nullptr) return kBadArg;
  l->running = false;
  l->paused = true;
  return kOk;
}

int32_t close_list(Call& c) {
  CoordList* l = list_at(c);
  if (l == nullptr) return kBadArg;
  if (!l->open) return kWrongState;
  l->closed = true;
  l->open = false;
  return kOk;
}

int32_t remain_space(Call& c) {
  CoordList* l = list_at(c);
  if (l == nullptr) return kBadArg;
  c.reply.put(static_cast<int32_t>(kListCapacity - l->queue.size()));
  return kOk;
}

int32_t current_mark(Call& c) {
  CoordList* l = list_at(c);
  if (l == nullptr) return kBadArg;
  c.reply.put(l->mark);
  return kOk;
}

uint8_t run_state(const CoordList& l) {
  if (l.paused) return kStatePaused;
  if (!l.queue.empty()) return l.running ? kStateRunning : kStateWaiting;
  return kStateIdle;
}

int32_t get_state(Call& c) {
  CoordList* l = list_at(c);
  if (l == nullptr) return kBadArg;
  c.reply.put(run_state(*l));
  return kOk;
}

int32_t line(Call& c) {
  CoordList* l = list_at(c);
  return l == nullptr ? kBadArg : line_packet(c, *l, false);
}

int32_t online_line(Call& c) {
  CoordList* l = list_at(c);
  return l == nullptr ? kBadArg : line_packet(c, *l, true);
}

int32_t arc(Call& c) {
  CoordList* l = list_at(c);
  return l == nullptr ? kBadArg : arc_packet(c, *l);
}

// A single move: the list of crd runs this one segment now.
template <bool kArc>
int32_t single_move(Call& c) {
  CoordList* l = list_at(c);
  if (l == nullptr) return kBadArg;
  if (!l->queue.empty()) return kBusy;
  for (size_t i = 0; i < l->tail.size(); ++i) {
    Axis* a = axis_of(c.st, static_cast<uint8_t>(i));
    l->tail[i] = a != nullptr ? a->position(c.now) : 0.0;
  }
  // Open just long enough for push to accept the one segment; afterwards the list is closed
  // whatever the outcome and runs only on success.
  l->open = true;
  l->elapsed = 0;
  const int32_t rc = kArc ? arc_packet(c, *l, 0) : line_packet(c, *l, false);
  l->open = false;
  l->closed = true;
  l->running = rc == kOk;
  l->paused = false;
  return rc;
}

int32_t delay(Call& c) {
  CoordList* l = list_at(c);
  int32_t mark = 0, ms = 0;
  if (l == nullptr || !c.req.get(1, mark) || !c.req.get(5, ms) || ms < 0) return kBadArg;
  PathSegment s;
  s.mark = mark;
  s.delay = ms / 1000.0;
  return push(*l, std::move(s));
}

void apply_profile(CoordList& l, const double v[5], bool rate_form) {
  l.min_vel = v[0];
  l.max_vel = v[1];
  l.acc = v[2];
  l.dec = v[3];
  l.stop_vel = v[4];
  l.rate_form = rate_form;
}

int32_t fifo_batch(Call& c) {
  const size_t n = c.req.payload_size();
  if (n == 0 || n % kRecord != 0) return kBadArg;
  const uint8_t* p = c.req.payload();
  for (size_t at = 0; at < n; at += kRecord) {
    const uint8_t* r = p + at;
    // Records take effect one at a time: a failure ends the batch, and the records before it stay
    // applied.
    if (r[1] >= kCoordSystems) return kBadArg;
    CoordList& l = c.st.coord.lists[r[1]];
    int32_t rc = kOk;
    if (r[0] == 1) {
      // Counts above 6 are cut so that the copies stay inside the record's six axis slots.
      const uint8_t k = std::min<uint8_t>(r[2], 6);
      std::vector<uint8_t> axes(r + 3, r + 3 + k);
      std::vector<double> pos;
      for (uint8_t i = 0; i < k; ++i) {
        float f = 0;
        std::memcpy(&f, r + 9 + 4 * i, 4);
        pos.push_back(f);
      }
      rc = add_line(c, l, axes, pos, r[33] == 1, 0);
    } else if (r[0] == 10) {
      float f[5] = {};
      std::memcpy(f, r + 3, sizeof f);
      const double v[5] = {f[0], f[1], f[3], f[4], f[2]};
      apply_profile(l, v, r[2] == 1);
    } else {
      rc = add_marker(l, l.mark);
    }
    if (rc != kOk) return rc;
  }
  return kOk;
}

template <bool kRates>
int32_t set_vector_profile(Call& c) {
  uint32_t crd = 0;
  double v[5] = {};
  if (!c.req.get(0, crd) || crd >= kCoordSystems || !get_reals(c.req, 4, v, 5)) return kBadArg;
  if (v[1] <= 0) return kBadArg;
  apply_profile(c.st.coord.lists[crd], v, kRates);
  return kOk;
}

int32_t get_vector_profile(Call& c) {
  CoordList* l = list_at(c);
  if (l == nullptr) return kBadArg;
  const double v[5] = {l->min_vel, l->max_vel, l->acc, l->dec, l->stop_vel};
  put_reals(c, v, 5);
  return kOk;
}

bool moving(const CoordList& l) { return l.running && !l.queue.empty() && l.queue.front().delay == 0; }

int32_t vector_speed(Call& c) {
  CoordList* l = list_at(c);
  if (l == nullptr) return kBadArg;
  // The full maximum or 0, as segments have no ramps; delays, markers and instant mode give 0.
  const bool runs = moving(*l) && l->queue.front().length > 0 && !c.st.options.instant;
  c.reply.put(runs ? l->max_vel : 0.0);
  return kOk;
}

int32_t vector_length(Call& c) {
  uint16_t crd = 0;
  if (!c.req.get(0, crd) || crd >= kCoordSystems) return kBadArg;
  const CoordList& l = c.st.coord.lists[crd];
  double left = 0;
  for (const PathSegment& s : l.queue) left += s.length;
  // The front segment counts only with its unfinished share: a length of 50 at speed 100, 0.2 s
  // in, has done 20, and with 30 queued behind it 60 remain.
  if (!l.queue.empty() && l.queue.front().length > 0) {
    const double d = duration(l, l.queue.front(), false);
    if (d > 0) left -= l.queue.front().length * std::min(1.0, l.elapsed / d);
  }
  c.reply.put(left).put(left);
  return kOk;
}

int32_t stop_by_vel(Call& c) {
  uint8_t crd = 0;
  if (!c.req.get(0, crd) || crd >= kCoordSystems) return kBadArg;
  coord_stop(c.st, c.now, crd);
  return kOk;
}

// Entries the virtual controller keeps in order but does not act on.
int32_t marker_entry(Call& c, size_t crd_at, size_t mark_at) {
  CoordList* l = list_at(c, crd_at);
  if (l == nullptr) return kBadArg;
  int32_t mark = l->mark;
  if (mark_at != SIZE_MAX) c.req.get(mark_at, mark);
  return add_marker(*l, mark);
}

int32_t io_action(Call& c) { return marker_entry(c, 0, SIZE_MAX); }
int32_t wait_input(Call& c) { return marker_entry(c, 0, 1); }
int32_t wait_action(Call& c) {
  uint32_t crd = 0, mark = 0;
  if (!c.req.get(0, crd) || !c.req.get(20, mark) || crd >= kCoordSystems) return kBadArg;
  return add_marker(c.st.coord.lists[crd], static_cast<int32_t>(mark));
}
int32_t axis_entry(Call& c) { return marker_entry(c, 8, 4); }
int32_t vmove_entry(Call& c) { return marker_entry(c, 4, 0); }
int32_t da_output(Call& c) { return marker_entry(c, 4, SIZE_MAX); }
int32_t da_enable(Call& c) { return marker_entry(c, 8, 4); }
int32_t ellipse(Call& c) {
  constexpr size_t kImmediate = 77;  // the immediate form carries no mark and runs at once
  return c.req.size() == kImmediate ? kOk : marker_entry(c, 0, 71);
}

int32_t force_position(Call& c) {
  uint16_t crd = 0, n = 0;
  if (!c.req.get(0, crd) || !c.req.get(2, n) || crd >= kCoordSystems || n > 6) return kBadArg;
  CoordList& l = c.st.coord.lists[crd];
  for (uint16_t i = 0; i < n; ++i) {
    uint16_t axis = 0;
    double pos = 0;
    if (!c.req.get(4 + 2 * i, axis) || !c.req.get(16 + 8 * i, pos)) return kBadArg;
    // Changes the planned position and leaves the axis alone; the next segment queued starts from
    // this value.
    if (axis < l.tail.size()) l.tail[axis] = pos;
  }
  return add_marker(l, l.mark);
}

}  // namespace

namespace {
void advance_to(State& st, double now) {
  const double dt = now - st.coord.last;
  st.coord.last = now;
  // Time running backwards moves no list, but the reference has already followed it. dt = 0 goes
  // on, so entries of zero duration still finish.
  if (dt < 0) return;
  for (CoordList& l : st.coord.lists) {
    if (l.running && !l.queue.empty()) advance_list(st, l, dt);
  }
}
}  // namespace

void advance_coords(State& st, double now) {
  ++st.coord.requests;
  advance_to(st, now);
}

bool coord_done(State& st, double now, unsigned crd) {
  advance_to(st, now);
  return crd >= kCoordSystems || st.coord.lists[crd].queue.empty();
}

void coord_stop(State& st, double now, unsigned crd) {
  if (crd >= kCoordSystems) return;
  // Advance before clearing, so the axes reach their place at now; with the queue gone first, the
  // motion since the last request would be lost.
  advance_to(st, now);
  CoordList& l = st.coord.lists[crd];
  l.queue.clear();
  l.elapsed = 0;
  l.running = false;
  l.paused = false;
  for (uint8_t a : l.axes) {
    // The tail still holds the end of the dropped segments; the next one has to start where the
    // axis stopped.
    if (Axis* ax = axis_of(st, a)) l.tail[a] = ax->position(now);
  }
}

void install_coord(Core& core, State& st) {
  st.coord = CoordState{};
  // Single moves are marked for the newer level, and serve answers kNotSupported for them on any
  // other.
  core.add({
      {kCmdVectorSpeed, vector_speed},
      {kCmdSingleLine, single_move<false>, Since::kNewer},
      {kCmdSingleArc, single_move<true>, Since::kNewer},
      {kCmdVectorLength, vector_length},
      {kCmdStopByVel, stop_by_vel},
      {kCmdPwmAction, io_action},
      {kCmdWaitAction, wait_action},
      {kCmdOpen, open_list},
      {kCmdStart, start_list},
      {kCmdPause, pause_list},
      {kCmdClose, close_list},
      {kCmdRemainSpace, remain_space},
      {kCmdCurMark, current_mark},
      {kCmdState, get_state},
      {kCmdDelay, delay},
      {kCmdIoAction, io_action},
      {kCmdWaitInput, wait_input},
      {kCmdLine, line},
      {kCmdArc, arc},
      {kCmdPmove, axis_entry},
      {kCmdGear, axis_entry},
      {kCmdFifoBatch, fifo_batch},
      {kCmdProfileTimes, set_vector_profile<false>},
      {kCmdGetProfileTimes, get_vector_profile},
      {kCmdProfileRates, set_vector_profile<true>},
      {kCmdGetProfileRates, get_vector_profile},
      {kCmdEllipse, ellipse},
      {kCmdVmove, vmove_entry},
      {kCmdVmoveStop, vmove_entry},
      {kCmdStopAxis, vmove_entry},
      {kCmdDaOutput, da_output},
      {kCmdDaEnable, da_enable},
      {kCmdOnlineLine, online_line},
      {kCmdForcePosition, force_position},
  });
}

}  // namespace paxsim
