// Inputs that act on axes in the virtual controller: the handwheel (start, stop, its three
// input bytes and its pulses, which move the axes of the selected axis list by their ratios),
// the numbered latch channels and soft latch channels (captures, their count and value, reset)
// and the exact stop of an axis on inputs.
#include <algorithm>
#include <cmath>

#include "sim_core.h"

namespace paxsim {
namespace {

enum : uint16_t {
  kCmdExactStop = 260,
  kCmdHwSetAxisList = 354,
  kCmdHwSetRatioList = 356,
  kCmdHwSetIndex = 360,
  kCmdHwMove = 362,
  kCmdHwStop = 363,
  kCmdHwInput = 368,
  kCmdLtcSetSource = 402,
  kCmdLtcReset = 404,
  kCmdLtcNumber = 405,
  kCmdLtcValue = 406,
  kCmdSoftLtcSetMode = 410,
  kCmdSoftLtcSetSource = 412,
  kCmdSoftLtcReset = 414,
  kCmdSoftLtcNumber = 415,
  kCmdSoftLtcValue = 416,
};

constexpr uint8_t kRatioListAll = 255;  // the second selector the set-up calls use
constexpr double kRatioScale = 100;     // ratios travel as i32 x 100
constexpr size_t kMaxExactStopInputs = 32;
constexpr uint8_t kDirAny = 0, kDirPositive = 1, kDirNegative = 2;

// ---- handwheel ----

int32_t hw_move(Call& c) {
  uint8_t value = 0;
  if (!c.req.get(0, value)) return kBadArg;
  c.st.axis_inputs.handwheel_running = true;
  c.st.axis_inputs.handwheel_value = value;
  return kOk;
}

int32_t hw_stop(Call& c) {
  c.st.axis_inputs.handwheel_running = false;
  return kOk;
}

int32_t hw_input(Call& c) {
  const auto& in = c.st.axis_inputs.handwheel_input;
  c.reply.bytes(in.data(), in.size());
  return kOk;
}

// Each axis of the list of the selected position (first index of command 360) moves by
// pulses x its ratio at once; an axis that is moving otherwise does not follow.
void turn_handwheel(State& st, double now, int64_t pulses) {
  const std::vector<uint8_t>* index = held_config(st, kCmdHwSetIndex, 0);
  const uint8_t sel = index != nullptr && !index->empty() ? (*index)[0] : 0;
  const std::vector<uint8_t>* list = held_config(st, kCmdHwSetAxisList, sel);
  const std::vector<uint8_t>* ratios = held_config(st, kCmdHwSetRatioList, uint32_t{kRatioListAll} << 8 | sel);
  if (list == nullptr || list->empty() || ratios == nullptr) return;
  const size_t n = std::min<size_t>((*list)[0], std::min(list->size() - 1, ratios->size() / sizeof(int32_t)));
  for (size_t i = 0; i < n; ++i) {
    Axis* a = axis_at(st, (*list)[1 + i]);
    if (a == nullptr || !a->idle(now)) continue;
    const double ratio = get_value<int32_t>(ratios->data() + i * sizeof(int32_t)) / kRatioScale;
    start_point(*a, now, a->position(now) + static_cast<double>(pulses) * ratio, true);
  }
}

// SIM_HWPULSE0: pulses counted so far; writing n turns the wheel by n pulses (while running).
bool read_hw_pulses(State& st, double, unsigned index, double& v) {
  if (index != 0) return false;
  v = static_cast<double>(st.axis_inputs.handwheel_pulses);
  return true;
}

bool write_hw_pulses(State& st, double now, unsigned index, double v) {
  if (index != 0 || !std::isfinite(v) || std::fabs(v) > 1e9) return false;
  const auto pulses = static_cast<int64_t>(std::trunc(v));
  if (!st.axis_inputs.handwheel_running) return true;
  st.axis_inputs.handwheel_pulses += pulses;
  turn_handwheel(st, now, pulses);
  return true;
}

// SIM_HWIN0..2: the three bytes command 368 reports.
bool read_hw_input(State& st, double, unsigned index, double& v) {
  if (index >= st.axis_inputs.handwheel_input.size()) return false;
  v = st.axis_inputs.handwheel_input[index];
  return true;
}

bool write_hw_input(State& st, double, unsigned index, double v) {
  if (index >= st.axis_inputs.handwheel_input.size() || !std::isfinite(v) || v < 0 || v > UINT8_MAX) return false;
  st.axis_inputs.handwheel_input[index] = static_cast<uint8_t>(v);
  return true;
}

// ---- latch channels ----

bool soft_channel(uint16_t code) { return code >= kCmdSoftLtcSetMode; }

uint32_t capture_key(bool soft, uint32_t latch, uint32_t axis) {
  return uint32_t{soft} << 31 | (latch & 0xFF) << 16 | (axis & 0xFFFF);
}

// The position a channel takes for an axis: command position for source 0, else the encoder.
void capture_channel(State& st, double now, bool soft, uint8_t latch, size_t axis) {
  const std::vector<uint8_t>* source =
      held_config(st, soft ? kCmdSoftLtcSetSource : kCmdLtcSetSource, uint32_t{latch} << 16 | axis);
  if (source == nullptr) return;
  Axis& a = st.axes[axis];
  const bool encoder = get_value<uint32_t>(source->data()) != 0;
  st.axis_inputs.captures[capture_key(soft, latch, static_cast<uint32_t>(axis))].push_back(
      encoder ? a.encoder(now) : a.position(now));
}

int32_t channel_reset(Call& c) {
  uint8_t latch = 0;
  if (!c.req.get(0, latch)) return kBadArg;
  const bool soft = soft_channel(c.req.command());
  auto& captures = c.st.axis_inputs.captures;
  for (size_t axis = 0; axis < c.st.axes.size(); ++axis) {
    captures.erase(capture_key(soft, latch, static_cast<uint32_t>(axis)));
  }
  return kOk;
}

const std::vector<double>* channel_values(Call& c) {
  uint32_t word = 0;
  if (!c.req.get(0, word) || (word >> 16) > UINT8_MAX || (word & 0xFFFF) >= c.st.axes.size()) return nullptr;
  static const std::vector<double> kNone;
  const auto& captures = c.st.axis_inputs.captures;
  const auto it = captures.find(capture_key(soft_channel(c.req.command()), word >> 16, word & 0xFFFF));
  return it == captures.end() ? &kNone : &it->second;
}

// Counted replies of one word: the number of values latched since the reset.
int32_t channel_number(Call& c) {
  const std::vector<double>* v = channel_values(c);
  if (v == nullptr) return kBadArg;
  c.reply.put(uint32_t{1}).put(static_cast<uint32_t>(v->size()));
  return kOk;
}

// The latest value as f32 in user units (0 before any capture).
int32_t channel_value(Call& c) {
  const std::vector<double>* v = channel_values(c);
  if (v == nullptr) return kBadArg;
  c.reply.put(uint32_t{1}).put(static_cast<float>(v->empty() ? 0.0 : v->back()));
  return kOk;
}

// ---- exact stop ----

// u8 axis, u8 n, u8 enable, u8 valid_logic, u8 action, u8 move_dir, n input bytes.
int32_t set_exact_stop(Call& c) {
  uint8_t axis = 0, n = 0;
  ExactStop e;
  if (!c.req.fields(axis, n, e.enable, e.logic, e.action, e.dir) || axis >= c.st.axes.size() ||
      n > kMaxExactStopInputs || c.req.payload_size() != 6u + n) {
    return kBadArg;
  }
  e.inputs.assign(c.req.payload() + 6, c.req.payload() + 6 + n);
  c.st.axis_inputs.exact_stop[axis] = e;
  return kOk;
}

bool direction_matches(uint8_t dir, double moving_dir) {
  return dir == kDirAny || (dir == kDirPositive && moving_dir > 0) || (dir == kDirNegative && moving_dir < 0);
}

}  // namespace

// A latch input's rising edge: every latch channel with a source for that axis captures it.
void latch_channels_fire(State& st, double now, unsigned axis) {
  if (axis >= st.axes.size()) return;
  for (unsigned latch = 0; latch <= UINT8_MAX; ++latch) {
    capture_channel(st, now, false, static_cast<uint8_t>(latch), axis);
  }
}

// An input that changed level: the soft latch channels watching it capture on their edge
// (logic 1 rising, 0 falling), and an axis whose exact stop lists it stops when the input
// reaches the valid level while the axis runs in the watched direction (action 0 decelerates,
// any other stops at once).
void input_changed(State& st, double now, unsigned bit, bool level) {
  for (unsigned latch = 0; latch <= UINT8_MAX; ++latch) {
    const std::vector<uint8_t>* mode = held_config(st, kCmdSoftLtcSetMode, latch);
    if (mode == nullptr || mode->size() < 5 || (*mode)[0] == 0) continue;
    const uint16_t inbit = get_value<uint16_t>(mode->data() + 2);
    const bool rising = (*mode)[4] != 0;
    if (inbit != bit || level != rising) continue;
    for (size_t axis = 0; axis < st.axes.size(); ++axis) capture_channel(st, now, true, static_cast<uint8_t>(latch), axis);
  }
  for (size_t axis = 0; axis < st.axes.size(); ++axis) {
    const ExactStop& e = st.axis_inputs.exact_stop[axis];
    if (!e.enable || level != (e.logic != 0)) continue;
    if (std::find(e.inputs.begin(), e.inputs.end(), bit) == e.inputs.end()) continue;
    Axis& a = st.axes[axis];
    if (a.idle(now) || !direction_matches(e.dir, a.dir)) continue;
    stop_axis(a, now, e.action != 0, e.action != 0 ? kStopImmediate : kStopDecel, st.clock.instant());
  }
}

void install_axis_inputs(Core& core, State& st) {
  st.axis_inputs.exact_stop.assign(st.axes.size(), ExactStop{});
  core.add({
      {kCmdExactStop, set_exact_stop},
      {kCmdHwMove, hw_move},
      {kCmdHwStop, hw_stop},
      {kCmdHwInput, hw_input},
      {kCmdLtcReset, channel_reset},
      {kCmdLtcNumber, channel_number},
      {kCmdLtcValue, channel_value},
      {kCmdSoftLtcReset, channel_reset},
      {kCmdSoftLtcNumber, channel_number},
      {kCmdSoftLtcValue, channel_value},
  });
  core.add_live_var({"SIM_HWPULSE", read_hw_pulses, write_hw_pulses});
  core.add_live_var({"SIM_HWIN", read_hw_input, write_hw_input});
}

}  // namespace paxsim
