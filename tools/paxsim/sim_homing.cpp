// Homing of the virtual controller: the homing profile, home position and speed setting, runs
// to the home switch in simulated time that end at the home position, the home result, and
// the per-axis latches (home and index-pulse latches fed by homing, the axis latch fed by the
// SIM_LTC<axis> input).
#include <cmath>

#include "command/settings.h"
#include "pax/pax_card.h"
#include "sim_core.h"

namespace paxsim {
namespace {

enum : uint16_t {
  kCmdHomeLatchFlag = 35,
  kCmdHomeMove = 36,
  kCmdIfHoming = 37,
  kCmdHomeLatchValue = 38,
  kCmdHomeLatchReset = 42,
  kCmdLatchValue = 92,
  kCmdLatchFlag = 93,
  kCmdLatchFlagClear = 94,
  kCmdEzLatchFlag = 200,
  kCmdEzLatchValue = 201,
  kCmdEzLatchReset = 202,
  kCmdHomeResult = 370,
  kCmdSetHomeProfile = 371,
  kCmdGetHomeProfile = 372,
  kCmdSetHomePosition = 373,
  kCmdGetHomePosition = 374,
};

// Home results: nothing yet (or a run under way), reached home, stopped on the way.
enum : uint8_t { kHomeNone = 0, kHomeDone = 1, kHomeStopped = 2 };

constexpr uint8_t kAllAxes = 255;
constexpr double kThousand = 1000.0;
constexpr size_t kProfileValues = 4;

Axis* byte_axis(Call& c) {
  uint8_t n = 0;
  return c.req.get(0, n) ? axis_at(c.st, n) : nullptr;
}

bool setting_on(const State& st, uint16_t id, size_t axis) {
  return stored_setting(st, id, static_cast<uint16_t>(axis))[0] != 0;
}

// A run that stopped before the switch says so once it is over.
void settle_home(Axis& a, double now) {
  a.settle(now);
  if (a.home.running && a.mode != RunMode::kHoming) {
    a.home.running = false;
    a.home.result = kHomeStopped;
  }
}

// Speed mode 0 (setting 6) homes at the low speed throughout; any other starts at the low
// speed, runs at the high one and meets the switch at the low one again.
Profile home_profile(const State& st, uint16_t axis, const Homing& h) {
  const bool high = get_value<uint32_t>(stored_setting(st, pax::setting::kZeroSpeedMode, axis).data()) != 0;
  Profile p;
  p.start_vel = high ? h.low_vel : 0;
  p.max_vel = high ? h.high_vel : h.low_vel;
  p.stop_vel = h.low_vel;
  p.tacc = h.tacc;
  p.tdec = h.tdec;
  p.rate_form = false;
  return p;
}

int32_t home_move(Call& c) {
  uint8_t n = 0;
  Axis* a = c.req.get(0, n) ? axis_at(c.st, n) : nullptr;
  if (a == nullptr) return kBadArg;
  settle_home(*a, c.now);
  if (a->mode != RunMode::kIdle) return kBusy;
  Homing& h = a->home;
  // The latches enabled now capture on this run.
  h.home_latch.armed = setting_on(c.st, pax::setting::kIfHomeLatchValid, n);
  h.ez_latch.armed = setting_on(c.st, pax::setting::kEzLatchEnable, n);
  h.result = kHomeNone;
  h.running = true;
  const int32_t rc = start_homing(*a, c.now, home_profile(c.st, n, h), h.switch_at, c.st.clock.instant());
  if (rc != kOk) h.running = h.home_latch.armed = h.ez_latch.armed = false;
  return rc;
}

int32_t if_homing(Call& c) {
  Axis* a = byte_axis(c);
  if (a == nullptr) return kBadArg;
  settle_home(*a, c.now);
  c.reply.put(static_cast<uint8_t>(a->mode == RunMode::kHoming ? 1 : 0));
  return kOk;
}

int32_t home_result(Call& c) {
  Axis* a = byte_axis(c);
  if (a == nullptr) return kBadArg;
  settle_home(*a, c.now);
  c.reply.put(a->home.result);
  return kOk;
}

// u32 axis, then low and high speed, acceleration and deceleration time as four f32 or
// four f64.
int32_t set_home_profile(Call& c) {
  uint32_t axis = 0;
  double v[kProfileValues] = {};
  if (!c.req.get(0, axis) || !get_reals(c.req, sizeof axis, v, kProfileValues)) return kBadArg;
  for (double x : v) {
    if (x < 0) return kBadArg;
  }
  Axis* a = axis_at(c.st, axis);
  if (a == nullptr) return kBadArg;
  Homing& h = a->home;
  h.low_vel = v[0];
  h.high_vel = v[1];
  h.tacc = v[2];
  h.tdec = v[3];
  return kOk;
}

// Counted reply: four f32 words, or four f64 (eight words) for the newer levels.
int32_t get_home_profile(Call& c) {
  Axis* a = byte_axis(c);
  if (a == nullptr) return kBadArg;
  const Homing& h = a->home;
  const double v[kProfileValues] = {h.low_vel, h.high_vel, h.tacc, h.tdec};
  put_reals(c, v, kProfileValues);
  return kOk;
}

int32_t set_home_position(Call& c) {
  uint8_t axis = 0;
  uint8_t enable = 0;
  double pos = 0;
  if (!c.req.fields(axis, enable, pos) || !std::isfinite(pos)) return kBadArg;
  Axis* a = axis_at(c.st, axis);
  if (a == nullptr) return kBadArg;
  a->home.position_enable = enable != 0;
  a->home.position = pos;
  return kOk;
}

int32_t get_home_position(Call& c) {
  Axis* a = byte_axis(c);
  if (a == nullptr) return kBadArg;
  c.reply.put(static_cast<uint8_t>(a->home.position_enable ? 1 : 0)).put(a->home.position);
  return kOk;
}

// ---- latches ----

// One per-axis latch family: where its record is and how wide its flag travels.
struct LatchFamily {
  uint16_t flag, value, reset;
  bool wide_flag;
  Latch& (*of)(State& st, size_t axis);
};

constexpr LatchFamily kFamilies[] = {
    {kCmdHomeLatchFlag, kCmdHomeLatchValue, kCmdHomeLatchReset, false,
     [](State& st, size_t n) -> Latch& { return st.axes[n].home.home_latch; }},
    {kCmdEzLatchFlag, kCmdEzLatchValue, kCmdEzLatchReset, false,
     [](State& st, size_t n) -> Latch& { return st.axes[n].home.ez_latch; }},
    {kCmdLatchFlag, kCmdLatchValue, kCmdLatchFlagClear, true,
     [](State& st, size_t n) -> Latch& { return st.config.input_latch[n]; }},
};

const LatchFamily& family(uint16_t code) {
  for (const LatchFamily& f : kFamilies) {
    if (f.flag == code || f.value == code || f.reset == code) return f;
  }
  return kFamilies[0];
}

// A homing run settles first, so a capture at its end is seen.
Latch* latch_of(Call& c, const LatchFamily& f, uint8_t n) {
  Axis* a = axis_at(c.st, n);
  if (a == nullptr) return nullptr;
  settle_home(*a, c.now);
  return &f.of(c.st, n);
}

int32_t latch_flag(Call& c) {
  const LatchFamily& f = family(c.req.command());
  uint8_t n = 0;
  Latch* l = c.req.get(0, n) ? latch_of(c, f, n) : nullptr;
  if (l == nullptr) return kBadArg;
  if (f.wide_flag) {
    c.reply.put(static_cast<uint16_t>(l->flag));
  } else {
    c.reply.put(static_cast<uint8_t>(l->flag));
  }
  return kOk;
}

void put_latched(Reply& r, const Latch& l) { r.put(static_cast<int64_t>(std::llround(l.value * kThousand))); }

// One i64 in thousandths, or one per axis for 255.
int32_t latch_value(Call& c) {
  const LatchFamily& f = family(c.req.command());
  uint8_t n = 0;
  if (!c.req.get(0, n)) return kBadArg;
  if (n == kAllAxes) {
    for (size_t i = 0; i < c.st.axes.size(); ++i) put_latched(c.reply, *latch_of(c, f, static_cast<uint8_t>(i)));
    return kOk;
  }
  Latch* l = latch_of(c, f, n);
  if (l == nullptr) return kBadArg;
  put_latched(c.reply, *l);
  return kOk;
}

int32_t latch_reset(Call& c) {
  const LatchFamily& f = family(c.req.command());
  uint8_t n = 0;
  Latch* l = c.req.get(0, n) ? latch_of(c, f, n) : nullptr;
  if (l == nullptr) return kBadArg;
  l->flag = false;
  return kOk;
}

// Source 0 (setting 74) captures the command position, any other the encoder.
void capture(State& st, double now, size_t axis) {
  Axis& a = st.axes[axis];
  const bool encoder = stored_setting(st, pax::setting::kLatchSource, static_cast<uint16_t>(axis))[0] != 0;
  Latch& l = st.config.input_latch[axis];
  l.value = encoder ? a.encoder(now) : a.position(now);
  l.flag = true;
}

// A rising edge on an axis's latch input captures that axis, or every axis when its
// latch-all setting (54) holds 1.
bool write_latch_input(State& st, double now, unsigned axis, double v) {
  if (axis >= st.axes.size() || !std::isfinite(v)) return false;
  const uint8_t level = v != 0 ? 1 : 0;
  const bool rising = level && !st.config.latch_input[axis];
  st.config.latch_input[axis] = level;
  if (!rising) return true;
  latch_channels_fire(st, now, axis);
  if (!setting_on(st, pax::setting::kIfLatchAll, axis)) {
    capture(st, now, axis);
    return true;
  }
  for (size_t i = 0; i < st.axes.size(); ++i) capture(st, now, i);
  return true;
}

bool read_latch_input(State& st, double, unsigned axis, double& v) {
  if (axis >= st.axes.size()) return false;
  v = st.config.latch_input[axis];
  return true;
}

// ---- the homing speed setting (7): the high speed of the homing profile, in thousandths ----

std::optional<int32_t> read_home_speed(State& st, double, uint16_t index, uint8_t (&value)[8]) {
  Axis* a = axis_at(st, index);
  if (a == nullptr) return std::nullopt;
  const double t = std::trunc(a->home.high_vel * kThousand);
  put_value(value, static_cast<uint32_t>(t < 0 ? 0 : t > UINT32_MAX ? UINT32_MAX : t));
  return kOk;
}

std::optional<int32_t> write_home_speed(State& st, double, uint16_t index, const uint8_t* value, size_t) {
  Axis* a = axis_at(st, index);
  if (a == nullptr) return std::nullopt;
  a->home.high_vel = get_value<uint32_t>(value) / kThousand;
  return kOk;
}

}  // namespace

// The axis rests at its home position; command and encoder start from there, the switch
// now lies at that position, and the armed latches hold where the switch was met.
void end_homing(Axis& a) {
  Homing& h = a.home;
  const double met = a.target;
  const double home = h.position_enable ? h.position : 0.0;
  a.mode = RunMode::kIdle;
  a.segments = 0;
  a.origin = a.target = home;
  a.encoder_base = a.encoder_anchor = home;
  h.switch_at = home;
  h.running = false;
  h.result = kHomeDone;
  for (Latch* l : {&h.home_latch, &h.ez_latch}) {
    if (!l->armed) continue;
    l->armed = false;
    l->flag = true;
    l->value = met;
  }
}

void install_homing(Core& core, State& st) {
  st.config.input_latch.assign(st.axes.size(), Latch{});
  st.config.latch_input.assign(st.axes.size(), 0);
  // The home mode travels as mode + 1: start every axis in mode 0, as a controller fresh
  // from the factory has a mode, so what is read back can be written again.
  const uint8_t first_mode = 1;
  for (uint16_t a = 0; a < PAX_MAX_AXES; ++a) store_setting(st, pax::setting::kZeroMode, a, &first_mode, 1);
  core.add({
      {kCmdHomeMove, home_move},
      {kCmdIfHoming, if_homing},
      {kCmdHomeResult, home_result},
      {kCmdSetHomeProfile, set_home_profile},
      {kCmdGetHomeProfile, get_home_profile},
      {kCmdSetHomePosition, set_home_position},
      {kCmdGetHomePosition, get_home_position},
  });
  for (const LatchFamily& f : kFamilies) {
    core.add({{f.flag, latch_flag}, {f.value, latch_value}, {f.reset, latch_reset}});
  }
  core.add_setting(pax::setting::kZeroSpeed, {read_home_speed, write_home_speed});
  core.add_live_var({"SIM_LTC", read_latch_input, write_latch_input});
}

}  // namespace paxsim
