// Single-axis motion of the virtual controller: trapezoid point moves and velocity moves in
// simulated time, stops, done state and stop reasons, the point-move and velocity-move
// commands of both generations, positions and speeds, and the speed profile (commands and
// settings).
#include <algorithm>
#include <cmath>
#include <limits>

#include "command/settings.h"
#include "sim_core.h"

namespace paxsim {

// ---- kinematics ----

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kCrawl = 1e-3;  // the slowest crossing of a move too short to ramp

// Speed change per second; 80 units/s gained in 0.1 s is 800. No time or no rise gives infinity,
// which the planners take as a jump in speed without a ramp.
double rate(double rise, double time) { return time > 0 && rise > 0 ? rise / time : kInf; }

// Distance to change speed between lo and hi at a rate.
double ramp(double lo, double hi, double r) { return std::isinf(r) ? 0 : (hi * hi - lo * lo) / (2 * r); }

// Highest speed of a move of length d too short to reach the maximum.
double peak(double d, double v0, double v1, double acc, double dec) {
  // An infinite rate takes no distance, so the whole of d goes to the other ramp. Both rates
  // cannot be infinite here: plan_point then finds ramps of length 0, which fit any distance.
  if (std::isinf(acc)) return std::sqrt(v1 * v1 + 2 * dec * d);
  if (std::isinf(dec)) return std::sqrt(v0 * v0 + 2 * acc * d);
  // Solves (vp² - v0²) / 2acc + (vp² - v1²) / 2dec = d for vp. From and to standstill at 100 both
  // ways, d = 1 gives a peak of 10, with half the distance in each ramp.
  return std::sqrt((2 * acc * dec * d + dec * v0 * v0 + acc * v1 * v1) / (acc + dec));
}

double seg_distance(const Segment& s, double t) { return s.v0 * t + 0.5 * s.a * t * t; }

// Distance covered t seconds into the plan, without sign; callers multiply it by dir. Past the
// last segment it stays at the full length.
double travelled(const Axis& a, double t) {
  double d = 0;
  for (uint8_t i = 0; i < a.segments; ++i) {
    const Segment& s = a.seg[i];
    // A velocity move's endless last segment always returns here, so its infinite duration never
    // enters the sum below.
    if (t <= s.duration) return d + seg_distance(s, t);
    d += seg_distance(s, s.duration);
    t -= s.duration;
  }
  return d;
}

double duration(const Axis& a) {
  double t = 0;
  for (uint8_t i = 0; i < a.segments; ++i) t += a.seg[i].duration;
  return t;
}

// Leaves target alone, so a point move that was stopped on the way still reports where it was
// heading. Callers that want another target set it themselves.
void rest(Axis& a, double pos) {
  a.origin = pos;
  a.mode = RunMode::kIdle;
  a.segments = 0;
}

// Point move from pos at speed v0 (magnitude) to target with profile p.
void plan_point(Axis& a, const Profile& p, double now, double pos, double v0, double target) {
  const double d = std::fabs(target - pos);
  const double vm = p.max_vel;
  const double v1 = std::min(p.stop_vel, vm);
  // Speeds above the maximum are cut to it, so no ramp runs backwards: replanning a move from 100
  // down to 40 continues at 40 at once.
  v0 = std::min(v0, vm);
  const double acc = p.accel();
  const double dec = p.decel();
  double vp = vm;
  // The maximum is kept only if both ramps fit. From and to standstill with a maximum of 100 and
  // rates of 1000, each ramp takes 5: a move of 20 cruises for 10, while a move of 4 peaks at
  // about 63.
  if (ramp(v0, vm, acc) + ramp(v1, vm, dec) > d) vp = peak(d, v0, v1, acc, dec);
  a.dir = target < pos ? -1 : 1;
  a.origin = pos;
  a.start_time = now;
  a.target = target;
  a.mode = RunMode::kPoint;
  // There is no room to ramp between the start and stop speeds, so the move is crossed at one
  // constant speed. kCrawl keeps the division defined when both speeds are 0; a move of length 0
  // then lasts 0 seconds and ends at the next settle.
  if (vp < std::max(v0, v1) || vp <= 0) {
    const double v = std::max({v0, v1, kCrawl});
    a.seg[0] = {d / v, v, 0};
    a.segments = 1;
    return;
  }
  const double t1 = std::isinf(acc) ? 0 : (vp - v0) / acc;
  const double t3 = std::isinf(dec) ? 0 : (vp - v1) / dec;
  // When vp came from peak, the ramps use up all of d and rounding may leave a tiny negative rest,
  // which is cut to 0.
  const double cruise = std::max(0.0, d - ramp(v0, vp, acc) - ramp(v1, vp, dec));
  // An infinite rate must not be stored in a segment: seg_distance would multiply it by a time of
  // 0 and yield NaN.
  a.seg[0] = {t1, v0, t1 > 0 ? acc : 0};
  a.seg[1] = {cruise / vp, vp, 0};
  a.seg[2] = {t3, vp, t3 > 0 ? -dec : 0};
  a.segments = 3;
}

// Ramps from v0 to the maximum and then holds it without end. The target is left alone, as this
// move has none.
void plan_velocity(Axis& a, const Profile& p, double now, double pos, double v0, double dir) {
  const double vm = p.max_vel;
  const double acc = p.accel();
  v0 = std::min(v0, vm);
  const double t1 = std::isinf(acc) ? 0 : (vm - v0) / acc;
  a.dir = dir;
  a.origin = pos;
  a.start_time = now;
  a.mode = RunMode::kVelocity;
  a.seg[0] = {t1, v0, t1 > 0 ? acc : 0};
  // The infinite duration makes the whole plan infinite, so Axis::settle never finds it finished;
  // the move lasts until it is stopped or replanned.
  a.seg[1] = {kInf, vm, 0};
  a.segments = 2;
}

// Guards the planners, which divide by speeds derived from max_vel. The other fields may be 0: a
// zero time or rate simply means no ramp.
bool usable(const Profile& p) { return std::isfinite(p.max_vel) && p.max_vel > 0; }

}  // namespace

double Profile::accel() const {
  // In rate form the stored value is used directly, and 0 means a jump to speed rather than no
  // movement.
  if (rate_form) return acc > 0 ? acc : kInf;
  // In time form tacc covers the span from start to maximum speed: 20 to 100 in 0.1 s is 800. A
  // start speed above the maximum leaves no span and so no ramp.
  return rate(max_vel - std::min(start_vel, max_vel), tacc);
}

double Profile::decel() const {
  if (rate_form) return dec > 0 ? dec : kInf;
  return rate(max_vel - std::min(stop_vel, max_vel), tdec);
}

void Axis::settle(double now) {
  // Motion is not stepped: a plan is a formula of time, and a move that is over turns idle only
  // here. Code that looks at mode, origin or target has to settle first or it sees the move as
  // still running.
  if (mode == RunMode::kIdle || now - start_time < duration(*this)) return;
  // end_homing sets the mode, origin, encoder and latches itself, as the axis ends at its home
  // position and not at the distance travelled.
  if (mode == RunMode::kHoming) {
    end_homing(*this);
    return;
  }
  // A point move that ran its course ends exactly on its target.
  rest(*this, mode == RunMode::kPoint ? target : origin + dir * travelled(*this, duration(*this)));
}

bool Axis::idle(double now) {
  settle(now);
  return mode == RunMode::kIdle;
}

double Axis::position(double now) {
  settle(now);
  // At rest, origin is where the axis stands; during a move it is where the current plan began.
  if (mode == RunMode::kIdle) return origin;
  return origin + dir * travelled(*this, now - start_time);
}

double Axis::speed(double now) {
  settle(now);
  if (mode == RunMode::kIdle) return 0;
  double t = now - start_time;
  for (uint8_t i = 0; i < segments; ++i) {
    // Signed by direction, so callers that replan take the magnitude first.
    if (t <= seg[i].duration) return dir * (seg[i].v0 + seg[i].a * t);
    // What remains is the time into the next segment.
    t -= seg[i].duration;
  }
  return 0;
}

int32_t start_point(Axis& a, double now, double target, bool instant) {
  // idle settles first, so a move that has just run out does not count as busy and origin below is
  // up to date.
  if (!a.idle(now)) return kBusy;
  if (!std::isfinite(target) || !usable(a.profile)) return kBadArg;
  // Set here because rest does not touch target, and the instant path would otherwise keep the old
  // one.
  a.target = target;
  if (instant) {
    rest(a, target);
    return kOk;
  }
  plan_point(a, a.profile, now, a.origin, a.profile.start_vel, target);
  return kOk;
}

// Homing is a point move to the switch with its own profile p; the axis's profile is neither used
// nor changed.
int32_t start_homing(Axis& a, double now, const Profile& p, double target, bool instant) {
  if (!a.idle(now)) return kBusy;
  if (!std::isfinite(target) || !usable(p)) return kBadArg;
  plan_point(a, p, now, a.origin, p.start_vel, target);
  // Must follow plan_point, which sets kPoint. This mode is what sends settle to end_homing when
  // the run is over.
  a.mode = RunMode::kHoming;
  // Even with an instant clock the run is planned first, because end_homing takes the place where
  // the switch was met from target.
  if (instant) end_homing(a);
  return kOk;
}

int32_t start_velocity(Axis& a, double now, bool positive, bool instant) {
  (void)instant;  // a velocity move runs until it is stopped, whatever the clock
  if (!a.idle(now)) return kBusy;
  if (!usable(a.profile)) return kBadArg;
  plan_velocity(a, a.profile, now, a.origin, a.profile.start_vel, positive ? 1 : -1);
  return kOk;
}

int32_t change_speed(Axis& a, double now, double new_vel, bool instant) {
  if (!std::isfinite(new_vel) || new_vel <= 0) return kBadArg;
  a.settle(now);
  // Homing and stopping moves are refused, and so is a point move that has run out, since settle
  // has just made it idle.
  if (a.mode != RunMode::kPoint && a.mode != RunMode::kVelocity) return kWrongState;
  // Works on a copy, so the stored profile keeps its own maximum for the next move. In time form
  // the rates follow max_vel, so the new speed also changes them: the same tacc now covers another
  // span.
  Profile p = a.profile;
  p.max_vel = new_vel;
  // Position and speed are sampled before planning, which overwrites the origin, start time and
  // segments they are computed from.
  const double pos = a.position(now);
  const double v = std::fabs(a.speed(now));
  if (a.mode == RunMode::kVelocity) {
    // v is a magnitude, so the direction has to be handed on separately.
    plan_velocity(a, p, now, pos, v, a.dir);
  } else if (instant) {
    // Under an instant clock a point move has nothing left to run and goes straight to its target.
    rest(a, a.target);
  } else {
    plan_point(a, p, now, pos, v, a.target);
  }
  return kOk;
}

int32_t retarget(Axis& a, double now, double target, bool instant) {
  if (!std::isfinite(target)) return kBadArg;
  a.settle(now);
  // Only a point move under way has an end to shift; an idle axis needs start_point instead.
  if (a.mode != RunMode::kPoint) return kWrongState;
  const double pos = a.position(now);
  const double v = std::fabs(a.speed(now));
  a.target = target;
  if (instant) {
    rest(a, target);
  } else {
    plan_point(a, a.profile, now, pos, v, target);
  }
  return kOk;
}

void stop_axis(Axis& a, double now, bool immediate, uint32_t reason, bool instant) {
  // An axis already at rest keeps the reason of its earlier stop.
  if (a.idle(now)) return;
  const double pos = a.position(now);
  const double v = std::fabs(a.speed(now));
  // Recorded whether the axis ramps down or halts at once.
  a.stop_reason = reason;
  // Taken from the axis's own profile, also when the move being stopped is a homing run with a
  // profile of its own.
  const double dec = a.profile.decel();
  if (immediate || instant || std::isinf(dec) || v <= 0) {
    rest(a, pos);
    return;
  }
  // An axis already slower than the stop speed gets a ramp of 0 seconds and rests where it is.
  const double v1 = std::min(a.profile.stop_vel, v);
  a.origin = pos;
  a.start_time = now;
  // Replacing kHoming is also how settle_home in sim_homing.cpp learns that a run ended before the
  // switch.
  a.mode = RunMode::kStopping;
  // From 100 down to 20 at a rate of 400 takes 0.2 s and 12 units of travel; settle then rests the
  // axis there, short of any target.
  a.seg[0] = {(v - v1) / dec, v, -dec};
  a.segments = 1;
}

int32_t set_command_position(Axis& a, double now, double pos) {
  if (!a.idle(now)) return kBusy;
  if (!std::isfinite(pos)) return kBadArg;
  // Setting the position renames the place without moving the axis. With the axis at 10 and the
  // switch at 50, setting 0 puts the switch at 40. This needs the old origin, so it comes before
  // the assignment below.
  a.home.switch_at += pos - a.origin;  // the switch stays where it is on the machine
  // The encoder is read while origin still holds the old position, and that reading is then paired
  // with the new position as its anchor.
  a.encoder_base = a.encoder(now);
  a.encoder_anchor = pos;
  a.origin = pos;
  a.target = pos;
  return kOk;
}

// ---- commands ----

namespace {

enum : uint16_t {
  kCmdCheckDone = 3,
  kCmdDeclStop = 4,
  kCmdImdStop = 5,
  kCmdGetStopReason = 8,
  kCmdClearStopReason = 9,
  kCmdPmoveEnter = 21,
  kCmdPmoveRelative = 22,
  kCmdPmoveAbsolute = 23,
  kCmdPmoveGetRelative = 24,
  kCmdPmoveGetAbsolute = 25,
  kCmdPmoveStart = 26,
  kCmdPmoveAbsoluteForce = 28,
  kCmdVmoveEnter = 29,
  kCmdVmoveStart = 30,
  kCmdVmoveDir = 32,
  kCmdGetWorkPos = 10,
  kCmdGetCommandPos = 11,
  kCmdGetEncoderPos = 12,
  kCmdSetCommandPos = 13,
  kCmdSetEncoderPos = 14,
  kCmdGetTargetPos = 15,
  kCmdSetWorkPos = 16,
  kCmdCurSpeed = 18,
  kCmdRunMode = 190,
  kCmdPmoveWords = 256,
  kCmdSetProfile = 390,
  kCmdGetProfile = 391,
  kCmdSetProfileAcc = 392,
  kCmdGetProfileAcc = 393,
  kCmdPmoveAbs = 450,
  kCmdPositionEx = 489,
  kCmdEncoderEx = 490,
  kCmdPmoveRel = 451,
  kCmdVmoveWords = 452,
  kCmdChangeSpeed = 706,
  kCmdGetWorkPosDouble = 870,
  kCmdGetCommandPosDouble = 871,
  kCmdGetEncoderPosDouble = 872,
  kCmdSetCommandPosDouble = 873,
  kCmdSetEncoderPosDouble = 874,
  kCmdGetTargetPosDouble = 875,
  kCmdSetWorkPosDouble = 876,
  kCmdResetTarget = 877,
  kCmdUpdateTarget = 878,
};

constexpr uint8_t kAllAxes = 255;
constexpr double kThousand = 1000.0;
constexpr size_t kProfileValues = 5;
constexpr size_t kValueAxisAt = 8;  // the axis byte behind an 8-byte value
constexpr uint32_t kModel260 = 260;
constexpr uint32_t kModelMask = 0xFFF;

bool instant(const Call& c) { return c.st.clock.instant(); }

// The axis named by a u8 at payload offset at.
Axis* byte_axis(Call& c, size_t at = 0) {
  uint8_t n = 0;
  // Null stands for a request that is too short as well as for an axis that does not exist;
  // callers answer both with kBadArg.
  return c.req.get(at, n) ? axis_at(c.st, n) : nullptr;
}

// Runs fn on the axis of the leading byte, or on every axis for 255.
template <class Fn>
int32_t for_axes(Call& c, Fn&& fn) {
  uint8_t n = 0;
  if (!c.req.get(0, n)) return kBadArg;
  if (n == kAllAxes) {
    for (Axis& a : c.st.axes) fn(a);
    return kOk;
  }
  Axis* a = axis_at(c.st, n);
  if (a == nullptr) return kBadArg;
  // What fn returns is dropped, so a stop sent to an idle axis still answers kOk.
  fn(*a);
  return kOk;
}

// From here up the axis byte names a coordinate system: 0x82 is system 2.
constexpr unsigned kCrdTarget = 0x80;

// Rounds to the nearest thousandth instead of cutting off: 1.2346 travels as 1235.
int64_t thousandths(double v) { return std::llround(v * kThousand); }
double from_thousandths(int64_t v) { return static_cast<double>(v) / kThousand; }

int32_t check_done(Call& c) {
  uint8_t n = 0;
  if (!c.req.get(0, n)) return kBadArg;
  bool done = true;
  if (n == kAllAxes) {
    // idle stands before done so that it runs, and settles the axis, even after a moving one was
    // found.
    for (Axis& a : c.st.axes) done = a.idle(c.now) && done;
  } else if (n >= kCrdTarget && n < kCrdTarget + kCoordSystems) {
    done = coord_done(c.st, c.now, n - kCrdTarget);
  } else if (Axis* a = axis_at(c.st, n)) {
    done = a->idle(c.now);
  } else {
    return kBadArg;
  }
  c.reply.put(static_cast<uint8_t>(done ? 1 : 0));
  return kOk;
}

// Motion target 0x80 + crd stops the continuous list of that coordinate system.
bool stopped_list(Call& c) {
  uint8_t n = 0;
  if (!c.req.get(0, n) || n < kCrdTarget || n >= kCrdTarget + kCoordSystems) return false;
  coord_stop(c.st, c.now, n - kCrdTarget);
  return true;
}

int32_t decl_stop(Call& c) {
  // Tried first, as for_axes would look for an axis of that number.
  if (stopped_list(c)) return kOk;
  return for_axes(c, [&](Axis& a) { stop_axis(a, c.now, false, kStopDecel, instant(c)); });
}

int32_t imd_stop(Call& c) {
  if (stopped_list(c)) return kOk;
  return for_axes(c, [&](Axis& a) { stop_axis(a, c.now, true, kStopImmediate, instant(c)); });
}

int32_t stop_reason(Call& c) {
  Axis* a = byte_axis(c);
  if (a == nullptr) return kBadArg;
  c.reply.put(a->stop_reason);
  return kOk;
}

int32_t clear_stop_reason(Call& c) {
  return for_axes(c, [](Axis& a) { a.stop_reason = kStopNone; });
}

int32_t run_mode(Call& c) {
  uint8_t n = 0;
  if (!c.req.get(0, n)) return kBadArg;
  if (n == kAllAxes) {
    for (Axis& a : c.st.axes) {
      // Without this a move that has run out would still be reported as running.
      a.settle(c.now);
      c.reply.put(static_cast<uint8_t>(a.mode));
    }
    return kOk;
  }
  Axis* a = axis_at(c.st, n);
  if (a == nullptr) return kBadArg;
  a->settle(c.now);
  c.reply.put(static_cast<uint8_t>(a->mode));
  return kOk;
}

// ---- the older point-move and velocity-move set-up ----

int32_t pmove_enter(Call& c) {
  Axis* a = byte_axis(c);
  if (a == nullptr) return kBadArg;
  if (!a->idle(c.now)) return kBusy;
  a->setup_point = true;
  // Drops a target left from an earlier set-up, so that pmove_start refuses until a new one is
  // sent.
  a->have_target = false;
  return kOk;
}

// An i64 count of thousandths and the axis byte behind it.
Axis* value_axis(Call& c, int64_t& value) { return c.req.get(0, value) ? byte_axis(c, kValueAxisAt) : nullptr; }

int32_t set_target(Call& c, bool absolute) {
  int64_t v = 0;
  Axis* a = value_axis(c, v);
  if (a == nullptr) return kBadArg;
  a->settle(c.now);
  // An absolute target for a point move under way resets where it ends.
  if (absolute && a->mode == RunMode::kPoint) return retarget(*a, c.now, from_thousandths(v), instant(c));
  // Reached by relative targets during any move and by absolute ones during any but a point move.
  if (a->mode != RunMode::kIdle) return kBusy;
  a->have_target = true;
  a->target_absolute = absolute;
  // Kept just as sent. A relative distance is turned into a position by pmove_start, so it counts
  // from where the axis stands then.
  a->setup_thousandths = v;
  return kOk;
}

int32_t pmove_relative(Call& c) { return set_target(c, false); }
int32_t pmove_absolute(Call& c) { return set_target(c, true); }

int32_t get_setup_target(Call& c, bool absolute) {
  Axis* a = byte_axis(c);
  if (a == nullptr) return kBadArg;
  const int64_t here = thousandths(a->position(c.now));
  int64_t v = a->setup_thousandths;
  // Converts only when the target was given in the other form. With the axis at 2000, a stored
  // absolute 5000 reads as relative 3000, and a stored relative 500 reads as absolute 2500.
  if (a->target_absolute != absolute) v = absolute ? here + v : v - here;
  c.reply.put(static_cast<int32_t>(v));
  return kOk;
}

int32_t pmove_get_relative(Call& c) { return get_setup_target(c, false); }
int32_t pmove_get_absolute(Call& c) { return get_setup_target(c, true); }

int32_t pmove_start(Call& c) {
  Axis* a = byte_axis(c);
  if (a == nullptr || !a->have_target) return kBadArg;
  const double v = from_thousandths(a->setup_thousandths);
  const double target = a->target_absolute ? v : a->position(c.now) + v;
  const int32_t rc = start_point(*a, c.now, target, instant(c));
  // Cleared on success alone, so a start refused as busy can be repeated without sending the
  // target again. The stored value stays readable either way.
  if (rc == kOk) a->setup_point = a->have_target = false;
  return rc;
}

int32_t pmove_absolute_force(Call& c) {
  int64_t v = 0;
  Axis* a = value_axis(c, v);
  return a == nullptr ? kBadArg : retarget(*a, c.now, from_thousandths(v), instant(c));
}

int32_t vmove_enter(Call& c) {
  Axis* a = byte_axis(c);
  if (a == nullptr) return kBadArg;
  if (!a->idle(c.now)) return kBusy;
  a->setup_velocity = true;
  return kOk;
}

int32_t vmove_dir(Call& c) {
  Axis* a = byte_axis(c);
  uint8_t dir = 0;
  if (a == nullptr || !c.req.get(1, dir)) return kBadArg;
  // Read when a velocity move starts, so a change during a move does not turn it round; it stays
  // in force for later starts.
  a->setup_dir = dir;
  return kOk;
}

int32_t vmove_start(Call& c) {
  Axis* a = byte_axis(c);
  if (a == nullptr) return kBadArg;
  const int32_t rc = start_velocity(*a, c.now, a->setup_dir != 0, instant(c));
  if (rc == kOk) a->setup_velocity = false;
  return rc;
}

// ---- one-packet forms ----

// posi_mode 1: dist is an absolute position; 0: relative.
int32_t point_move(Call& c, Axis* a, uint32_t posi_mode, double dist) {
  if (a == nullptr || posi_mode > 1) return kBadArg;
  // For a moving axis this is a position in passing, but start_point then answers kBusy and the
  // value is not used.
  const double target = posi_mode == 1 ? dist : a->position(c.now) + dist;
  return start_point(*a, c.now, target, instant(c));
}

int32_t pmove_words(Call& c) {
  uint32_t axis = 0;
  uint32_t posi_mode = 0;
  double dist = 0;
  if (!c.req.fields(axis, posi_mode, dist)) return kBadArg;
  return point_move(c, axis_at(c.st, axis), posi_mode, dist);
}

int32_t pmove_double(Call& c, uint32_t posi_mode) {
  uint16_t axis = 0;
  double dist = 0;
  if (!c.req.fields(axis, dist)) return kBadArg;
  return point_move(c, axis_at(c.st, axis), posi_mode, dist);
}

int32_t pmove_abs(Call& c) { return pmove_double(c, 1); }
int32_t pmove_rel(Call& c) { return pmove_double(c, 0); }

int32_t vmove_words(Call& c) {
  uint16_t axis = 0;
  uint16_t dir = 0;
  if (!c.req.fields(axis, dir)) return kBadArg;
  Axis* a = axis_at(c.st, axis);
  return a == nullptr ? kBadArg : start_velocity(*a, c.now, dir != 0, instant(c));
}

int32_t change_speed_cmd(Call& c) {
  uint16_t axis = 0;
  double vel = 0;
  double taccdec = 0;
  if (!c.req.fields(axis, vel, taccdec)) return kBadArg;
  Axis* a = axis_at(c.st, axis);
  return a == nullptr ? kBadArg : change_speed(*a, c.now, vel, instant(c));
}

int32_t new_target(Call& c) {
  uint16_t axis = 0;
  double pos = 0;
  if (!c.req.fields(axis, pos)) return kBadArg;
  Axis* a = axis_at(c.st, axis);
  return a == nullptr ? kBadArg : retarget(*a, c.now, pos, instant(c));
}

// ---- positions and speed ----

struct PositionKind {
  // Takes a mutable axis because reading settles it.
  double (*read)(Axis& a, double now);
  int32_t (*write)(Axis& a, double now, double v);  // null: no write command
};

int32_t set_encoder(Axis& a, double now, double v) {
  // Pairs the written value with the command position of this moment, so it can be set during a
  // move; set_work asks for an idle axis.
  a.encoder_base = v;
  a.encoder_anchor = a.position(now);
  return kOk;
}

int32_t set_work(Axis& a, double now, double v) {
  if (!a.idle(now)) return kBusy;
  a.work_base = v;
  a.work_anchor = a.position(now);
  return kOk;
}

constexpr PositionKind kKinds[] = {
    {[](Axis& a, double now) { return a.position(now); }, set_command_position},
    {[](Axis& a, double now) { return a.encoder(now); }, set_encoder},
    {[](Axis& a, double now) { return a.work(now); }, set_work},
    {[](Axis& a, double now) {
       a.settle(now);
       return a.target;
     },
     nullptr},
};
// Indexes kKinds, so the order here must match its rows. kTargetPos has no write function, and
// write_position must not be registered for it.
enum Kind : size_t { kCommandPos, kEncoderPos, kWorkPos, kTargetPos };

// Both forms take eight bytes, so the length of a reply does not tell them apart; the command that
// was sent does.
void put_position(Reply& r, double v, bool doubles) {
  if (doubles) {
    r.put(v);
  } else {
    r.put(thousandths(v));
  }
}

// Kind and number form are template parameters so that each combination becomes a plain handler
// that can be listed in install_motion.
template <size_t K, bool Doubles>
int32_t read_position(Call& c) {
  uint8_t n = 0;
  if (!c.req.get(0, n)) return kBadArg;
  if (n == kAllAxes) {
    // Values follow one another in axis order without a count: four axes give 32 bytes.
    for (Axis& a : c.st.axes) put_position(c.reply, kKinds[K].read(a, c.now), Doubles);
    return kOk;
  }
  Axis* a = axis_at(c.st, n);
  if (a == nullptr) return kBadArg;
  put_position(c.reply, kKinds[K].read(*a, c.now), Doubles);
  return kOk;
}

template <size_t K, bool Doubles>
int32_t write_position(Call& c) {
  double v = 0;
  Axis* a = nullptr;
  // In either form the value comes first and the axis byte follows at offset 8.
  if constexpr (Doubles) {
    if (c.req.get(0, v)) a = byte_axis(c, kValueAxisAt);
  } else {
    int64_t t = 0;
    a = value_axis(c, t);
    v = from_thousandths(t);
  }
  return a == nullptr ? kBadArg : kKinds[K].write(*a, c.now, v);
}

// One f64 for the axis named by a u16.
template <size_t K>
int32_t read_position_ex(Call& c) {
  uint16_t n = 0;
  Axis* a = c.req.get(0, n) ? axis_at(c.st, n) : nullptr;
  if (a == nullptr) return kBadArg;
  c.reply.put(kKinds[K].read(*a, c.now));
  return kOk;
}

// Four bytes per axis: thousandths on the 260 family, an f32 elsewhere.
void put_speed(Call& c, Axis& a) {
  const double v = a.speed(c.now);
  if ((c.st.board.model.firmware_id & kModelMask) == kModel260) {
    // Sent unsigned, so the direction is lost: -12.5 travels as 12500 here, while the f32 form
    // keeps its sign.
    c.reply.put(static_cast<uint32_t>(std::llround(std::fabs(v) * kThousand)));
  } else {
    c.reply.put(static_cast<float>(v));
  }
}

int32_t current_speed(Call& c) {
  uint8_t n = 0;
  if (!c.req.get(0, n)) return kBadArg;
  if (n == kAllAxes) {
    for (Axis& a : c.st.axes) put_speed(c, a);
    return kOk;
  }
  Axis* a = axis_at(c.st, n);
  if (a == nullptr) return kBadArg;
  put_speed(c, *a);
  return kOk;
}

// ---- profile commands ----

// The five profile values in command order.
void profile_values(const Profile& p, bool rate_form, double (&v)[kProfileValues]) {
  v[0] = p.start_vel;
  v[1] = p.max_vel;
  // The same two slots carry times or rates, depending on which command was used.
  v[2] = rate_form ? p.acc : p.tacc;
  v[3] = rate_form ? p.dec : p.tdec;
  v[4] = p.stop_vel;
}

int32_t set_profile(Call& c, bool rate_form) {
  uint32_t axis = 0;
  double v[kProfileValues] = {};
  if (!c.req.get(0, axis) || !get_reals(c.req, sizeof axis, v, kProfileValues)) return kBadArg;
  // Signs are dropped before the check, so a maximum of -100 is taken as 100 and only 0 is
  // refused.
  for (double& x : v) x = std::fabs(x);
  Axis* a = axis_at(c.st, axis);
  if (a == nullptr || v[1] <= 0) return kBadArg;
  // stop_axis and retarget read the profile in the middle of a move, so this command waits for
  // rest; write_profile_setting stores at any time.
  if (!a->idle(c.now)) return kBusy;
  Profile& p = a->profile;
  p.start_vel = v[0];
  p.max_vel = v[1];
  (rate_form ? p.acc : p.tacc) = v[2];
  (rate_form ? p.dec : p.tdec) = v[3];
  p.stop_vel = v[4];
  // The last form written decides which pair accel and decel use; the other pair stays stored but
  // idle.
  p.rate_form = rate_form;
  return kOk;
}

// Counted reply: five f32 words, or five f64 (ten words) for the newer levels.
int32_t get_profile(Call& c, bool rate_form) {
  Axis* a = byte_axis(c);
  if (a == nullptr) return kBadArg;
  double v[kProfileValues];
  // Answers in the form that was asked for, whichever is in force: asking for rates on an axis set
  // up by times returns its stored acc and dec.
  profile_values(a->profile, rate_form, v);
  put_reals(c, v, kProfileValues);
  return kOk;
}

int32_t set_profile_time(Call& c) { return set_profile(c, false); }
int32_t set_profile_rate(Call& c) { return set_profile(c, true); }
int32_t get_profile_time(Call& c) { return get_profile(c, false); }
int32_t get_profile_rate(Call& c) { return get_profile(c, true); }

// ---- profile settings ----

// One profile field per setting; rate fields are reached at index 0x40 + axis as u64.
struct ProfileSetting {
  uint16_t id;
  double Profile::*time_field;
  double Profile::*rate_field;  // null: no rate form
};
constexpr ProfileSetting kProfileSettings[] = {
    {pax::setting::kAcceleration, &Profile::tacc, &Profile::acc},
    {pax::setting::kDeceleration, &Profile::tdec, &Profile::dec},
    {pax::setting::kMotionAxisSpeed, &Profile::max_vel, nullptr},
    {pax::setting::kStartSpeed, &Profile::start_vel, nullptr},
    {pax::setting::kEndSpeed, &Profile::stop_vel, nullptr},
    {pax::setting::kSmoothTime, &Profile::s_time, nullptr},
};

const ProfileSetting& profile_setting(uint16_t id) {
  for (const ProfileSetting& s : kProfileSettings) {
    if (s.id == id) return s;
  }
  // Not reached by the ids registered below. A new add_profile_setting needs its own row, or it
  // would read and write the acceleration.
  return kProfileSettings[0];
}

// The profile field an index reaches, and whether it is the rate form; null for an index
// the axes do not model (coordinate systems, the sine acceleration).
double* profile_field(State& st, const ProfileSetting& s, uint16_t index, bool& rate_form) {
  rate_form = false;
  if (index < st.axes.size()) return &(st.axes[index].profile.*s.time_field);
  // Index 0x42 reaches the rate of axis 2. An index below 0x40 wraps to a large number here, so
  // the test below looks at index as well.
  const uint16_t axis = index - pax::setting::kIndexAccForm;
  if (s.rate_field == nullptr || index < pax::setting::kIndexAccForm || axis >= st.axes.size() ||
      axis >= pax::setting::kIndexSinAcc - pax::setting::kIndexAccForm) {
    return nullptr;
  }
  rate_form = true;
  return &(st.axes[axis].profile.*s.rate_field);
}

template <uint16_t Id>
std::optional<int32_t> read_profile_setting(State& st, double, uint16_t index, uint8_t (&value)[8]) {
  bool rate_form = false;
  const double* f = profile_field(st, profile_setting(Id), index, rate_form);
  if (f == nullptr) return std::nullopt;
  // Seconds, speeds and rates all travel in thousandths: an acceleration time of 0.1 s reads as
  // 100.
  const int64_t t = thousandths(*f);
  if (rate_form) {
    put_value(value, static_cast<uint64_t>(t));
  } else {
    // The field is a double and may exceed the u32 it travels in, so it is held at the limits
    // instead of wrapping.
    put_value(value, static_cast<uint32_t>(std::clamp<int64_t>(t, 0, UINT32_MAX)));
  }
  return kOk;
}

template <uint16_t Id>
std::optional<int32_t> write_profile_setting(State& st, double now, uint16_t index, const uint8_t* value, size_t n) {
  bool rate_form = false;
  double* f = profile_field(st, profile_setting(Id), index, rate_form);
  if (f == nullptr) return std::nullopt;
  // Setting 5 with two floats is the speed change of a running move.
  if (Id == pax::setting::kMotionAxisSpeed && n == 2 * sizeof(float)) {
    // The first float is the new speed. Indexing by index is valid because this setting has no
    // rate field, so a non-null f means that index is an axis number.
    return change_speed(st.axes[index], now, get_value<float>(value), st.clock.instant());
  }
  *f = from_thousandths(rate_form ? static_cast<int64_t>(get_value<uint64_t>(value)) : get_value<uint32_t>(value));
  // The form is shared by both ramps: writing only the acceleration as a rate makes the
  // deceleration use its stored rate too.
  if (Id == pax::setting::kAcceleration || Id == pax::setting::kDeceleration) {
    st.axes[rate_form ? index - pax::setting::kIndexAccForm : index].profile.rate_form = rate_form;
  }
  return kOk;
}

// The handlers are given an index but not the setting's id, so each id gets its own pair with the
// id built in.
template <uint16_t Id>
void add_profile_setting(Core& core) {
  core.add_setting(Id, {read_profile_setting<Id>, write_profile_setting<Id>});
}

}  // namespace

// The pointer refers into st.axes and would dangle if that vector were resized.
Axis* axis_at(State& st, uint32_t n) { return n < st.axes.size() ? &st.axes[n] : nullptr; }

void install_motion(Core& core, State& st) {
  // Has to run before install_homing, which sizes its latch vectors from st.axes.
  st.axes.assign(st.board.model.axes, Axis{});
  core.add({
      {kCmdCheckDone, check_done},
      {kCmdDeclStop, decl_stop},
      {kCmdImdStop, imd_stop},
      {kCmdGetStopReason, stop_reason},
      {kCmdClearStopReason, clear_stop_reason},
      {kCmdPmoveEnter, pmove_enter},
      {kCmdPmoveRelative, pmove_relative},
      {kCmdPmoveAbsolute, pmove_absolute},
      {kCmdPmoveGetRelative, pmove_get_relative},
      {kCmdPmoveGetAbsolute, pmove_get_absolute},
      {kCmdPmoveStart, pmove_start},
      {kCmdPmoveAbsoluteForce, pmove_absolute_force},
      {kCmdVmoveEnter, vmove_enter},
      {kCmdVmoveStart, vmove_start},
      {kCmdVmoveDir, vmove_dir},
      {kCmdCurSpeed, current_speed},
      {kCmdRunMode, run_mode},
      {kCmdPmoveWords, pmove_words},
      {kCmdSetProfile, set_profile_time},
      {kCmdGetProfile, get_profile_time},
      {kCmdSetProfileAcc, set_profile_rate},
      {kCmdGetProfileAcc, get_profile_rate},
      {kCmdPmoveAbs, pmove_abs, Since::kNewer},
      {kCmdPmoveRel, pmove_rel, Since::kNewer},
      {kCmdVmoveWords, vmove_words},
      {kCmdPositionEx, read_position_ex<kCommandPos>},
      {kCmdEncoderEx, read_position_ex<kEncoderPos>},
      {kCmdChangeSpeed, change_speed_cmd, Since::kNewer},
      {kCmdResetTarget, new_target, Since::kNewer},
      {kCmdUpdateTarget, new_target, Since::kNewer},
      // Positions: thousandths on every controller, doubles on the newer ones.
      {kCmdGetWorkPos, read_position<kWorkPos, false>},
      {kCmdGetCommandPos, read_position<kCommandPos, false>},
      {kCmdGetEncoderPos, read_position<kEncoderPos, false>},
      {kCmdGetTargetPos, read_position<kTargetPos, false>},
      {kCmdSetCommandPos, write_position<kCommandPos, false>},
      {kCmdSetEncoderPos, write_position<kEncoderPos, false>},
      {kCmdSetWorkPos, write_position<kWorkPos, false>},
      {kCmdGetWorkPosDouble, read_position<kWorkPos, true>, Since::kNewer},
      {kCmdGetCommandPosDouble, read_position<kCommandPos, true>, Since::kNewer},
      {kCmdGetEncoderPosDouble, read_position<kEncoderPos, true>, Since::kNewer},
      {kCmdGetTargetPosDouble, read_position<kTargetPos, true>, Since::kNewer},
      {kCmdSetCommandPosDouble, write_position<kCommandPos, true>, Since::kNewer},
      {kCmdSetEncoderPosDouble, write_position<kEncoderPos, true>, Since::kNewer},
      {kCmdSetWorkPosDouble, write_position<kWorkPos, true>, Since::kNewer},
  });
  add_profile_setting<pax::setting::kAcceleration>(core);
  add_profile_setting<pax::setting::kDeceleration>(core);
  add_profile_setting<pax::setting::kMotionAxisSpeed>(core);
  add_profile_setting<pax::setting::kStartSpeed>(core);
  add_profile_setting<pax::setting::kEndSpeed>(core);
  add_profile_setting<pax::setting::kSmoothTime>(core);
}

}  // namespace paxsim
