// Axis signals of the virtual controller: signal levels (inputs settable from outside through
// SIM_ELP<axis>, SIM_ELN, SIM_ORG, SIM_EMG, SIM_DSTP, SIM_ALM, SIM_RDY, SIM_INP, SIM_EZ), the
// axis pins, the state block of command 69, the axis IO map with the virtual inputs behind it,
// the signal-mode settings for all axes at once, and the axis, handwheel, latch and watchdog
// configurations the controller keeps as written and gives back.
#include <cmath>
#include <iterator>

#include "command/settings.h"
#include "sim_core.h"

namespace paxsim {
namespace {

enum : uint16_t {
  kCmdAxisStates = 69,
  kCmdSetAxisIoMap = 133,
  kCmdGetAxisIoMap = 134,
  kCmdHwSetAxisList = 354,
  kCmdHwGetAxisList = 355,
  kCmdHwSetRatioList = 356,
  kCmdHwGetRatioList = 357,
  kCmdHwSetMode = 358,
  kCmdHwGetMode = 359,
  kCmdHwSetIndex = 360,
  kCmdHwGetIndex = 361,
  kCmdLtcSetMode = 400,
  kCmdLtcGetMode = 401,
  kCmdLtcSetSource = 402,
  kCmdLtcGetSource = 403,
  kCmdSetStopAxis = 407,
  kCmdGetStopAxis = 408,
  kCmdSoftLtcSetMode = 410,
  kCmdSoftLtcGetMode = 411,
  kCmdSoftLtcSetSource = 412,
  kCmdSoftLtcGetSource = 413,
  kCmdSetWatchdogExtern = 418,
  kCmdGetWatchdogExtern = 419,
  kCmdSetWatchdog = 438,
  kCmdGetWatchdog = 439,
  kCmdSetIoCheck = 440,
  kCmdGetIoCheck = 441,
  kCmdSetElRetDeviation = 442,
  kCmdGetElRetDeviation = 443,
  kCmdSetGrantErrorProtect = 453,
  kCmdGetGrantErrorProtect = 454,
  kCmdWritePin = 505,
  kCmdReadPin = 506,
  kCmdSetEzMap = 552,
  kCmdGetEzMap = 553,
  kCmdSetSinpParam = 620,
  kCmdGetSinpParam = 621,
  kCmdSetErrBand = 622,
  kCmdGetErrBand = 623,
  kCmdSetHomeFinishMap = 642,
  kCmdGetHomeFinishMap = 643,
};

// Signal numbers of an axis.
enum : uint8_t {
  kSigPositiveLimit = 0,
  kSigNegativeLimit = 1,
  kSigHome = 2,
  kSigEmergency = 3,
  kSigDecelStop = 4,
  kSigAlarm = 5,
  kSigReady = 6,
  kSigInPosition = 7,
  kSigIndexPulse = 9,
  kSigServoOn = 10,
  kSigErrorClear = 11,
  kSigCompareOut = 12,  // number = high-speed compare channel (sim_compare.cpp drives it)
  kSigServoEnable = 13,
};

constexpr uint8_t kOutputs[] = {kSigServoOn, kSigErrorClear, kSigCompareOut, kSigServoEnable};
constexpr uint8_t kInputs[] = {kSigPositiveLimit, kSigNegativeLimit, kSigHome,       kSigEmergency, kSigDecelStop,
                               kSigAlarm,         kSigReady,         kSigInPosition, kSigIndexPulse};
// Inputs are pulled up: a level of 1 is a signal nobody asserts.
constexpr uint8_t kIdleInput = 1;
constexpr uint8_t kVirtualSignal = 255;  // command 506: the number names a virtual input
constexpr uint8_t kVirtualAxis = 255;    // axis byte of the virtual inputs in the IO map

template <size_t N>
bool listed(const uint8_t (&list)[N], uint8_t v) {
  for (uint8_t x : list) {
    if (x == v) return true;
  }
  return false;
}

// ---- the state block (command 69) ----

constexpr size_t kBlockAt = 10;     // reply byte of the first state byte
constexpr size_t kBlockBytes = 17;  // reply bytes 10 .. 26
constexpr uint8_t kEnableBlock = 0x80;
constexpr uint32_t kWordModelMask = 0xFFF;
constexpr uint32_t kWordModel = 0x132;  // answers with the status word itself

// Which signal each state byte shows, and the setting that enables it (0: none).
struct BlockByte {
  uint8_t at;
  uint8_t signal;
  uint16_t enable;
};
constexpr BlockByte kBlock[] = {
    {10, kSigHome, 0},
    {11, kSigAlarm, pax::setting::kIfAlarmValid},
    {12, kSigDecelStop, pax::setting::kIoDstpEnable},
    {13, kSigInPosition, pax::setting::kIfINPValid},
    {14, kSigPositiveLimit, pax::setting::kIfELValid},
    {15, kSigNegativeLimit, pax::setting::kIfELValid},
    {20, kSigEmergency, pax::setting::kIfEMGValid},
    {21, kSigIndexPulse, 0},
    {22, kSigReady, 0},
};
// Reply byte behind status bit k.
constexpr uint8_t kStatusByte[] = {11, 15, 14, 20, 10, 12, 24, 23, 13, 22, 21, 26};

// Reply bytes 10 .. 26 of an axis: signal levels (1 where no signal stands), or with
// enable whether each signal is enabled (0 where no setting enables it).
std::array<uint8_t, kBlockBytes> state_block(const State& st, uint8_t axis, bool enable) {
  std::array<uint8_t, kBlockBytes> block;
  block.fill(enable ? 0 : kIdleInput);
  for (const BlockByte& b : kBlock) {
    uint8_t& v = block[b.at - kBlockAt];
    if (!enable) {
      v = st.config.levels[axis][b.signal];
    } else if (b.enable != 0) {
      v = stored_setting(st, b.enable, axis)[0] != 0 ? 1 : 0;
    }
  }
  return block;
}

int32_t axis_states(Call& c) {
  uint8_t b = 0;
  if (!c.req.get(0, b)) return kBadArg;
  const bool enable = (b & kEnableBlock) != 0;
  const uint8_t axis = b & ~kEnableBlock & 0xFF;
  if (axis >= c.st.axes.size()) return kBadArg;
  const std::array<uint8_t, kBlockBytes> block = state_block(c.st, axis, enable);
  if (!enable && (c.st.board.model.firmware_id & kWordModelMask) == kWordModel) {
    uint16_t word = 0;
    for (size_t k = 0; k < std::size(kStatusByte); ++k) {
      if (block[kStatusByte[k] - kBlockAt] == 0) word |= 1u << k;
    }
    c.reply.put(word);
    return kOk;
  }
  c.reply.bytes(block.data(), block.size());
  return kOk;
}

// ---- the axis IO map (commands 133, 134) ----

// Wire type of each API map type, and the API type a signal's own input has.
constexpr uint8_t kWireMapType[] = {0, 1, 2, 5, 6, 7, 9, 3};
constexpr uint8_t kDefaultMapType[] = {0, 1, 2, 6, 6, 4, 5, 6};
constexpr uint8_t kGeneralInput = 9;
// Wire types that name a signal input of the axis numbered by the map index.
struct WireSignal {
  uint8_t wire, signal;
};
constexpr WireSignal kWireSignals[] = {{0, kSigPositiveLimit}, {1, kSigNegativeLimit}, {2, kSigHome},
                                       {6, kSigAlarm},         {7, kSigReady}};

constexpr size_t kMapAt = 4;  // payload offset of the axis byte: 4 reserved bytes before it
constexpr size_t kShortMap = 13;
constexpr size_t kWideMap = 14;

uint32_t map_key(uint8_t axis, uint8_t io_type, uint8_t index) {
  return uint32_t{axis} << 16 | uint32_t{io_type} << 8 | index;
}

// What a map entry holds before anything writes it: a signal's own input, a virtual input
// the general input of its number.
IoMapEntry map_entry(const State& st, uint8_t axis, uint8_t io_type, uint8_t index) {
  const auto it = st.config.io_map.find(map_key(axis, io_type, index));
  if (it != st.config.io_map.end()) return it->second;
  if (io_type != 0) return {};
  if (axis == kVirtualAxis) return {kGeneralInput, index, 0};
  if (axis < st.axes.size() && index < std::size(kDefaultMapType)) {
    return {kWireMapType[kDefaultMapType[index]], axis, 0};
  }
  return {};
}

// Axis 255 is the virtual inputs'; the others must be the controller's axes.
bool map_axis(const State& st, uint8_t axis) { return axis == kVirtualAxis || axis < st.axes.size(); }

int32_t set_axis_io_map(Call& c) {
  const size_t n = c.req.payload_size();
  uint8_t axis = 0, io_type = 0, index = 0;
  IoMapEntry e;
  uint8_t short_index = 0;
  bool ok = (n == kShortMap || n == kWideMap) && c.req.get(kMapAt, axis) && c.req.get(kMapAt + 1, io_type) &&
            c.req.get(kMapAt + 2, index) && c.req.get(kMapAt + 3, e.wire_type);
  if (n == kShortMap) {
    ok = ok && c.req.get(kMapAt + 4, short_index) && c.req.get(kMapAt + 5, e.filter_ms);
    e.index = short_index;
  } else {
    ok = ok && c.req.get(kMapAt + 4, e.index) && c.req.get(kMapAt + 6, e.filter_ms);
  }
  if (!ok || !map_axis(c.st, axis)) return kBadArg;
  c.st.config.io_map[map_key(axis, io_type, index)] = e;
  return kOk;
}

// The request's three bytes again, then the map type, the map index (one byte for the older
// levels, u16 for the newer) and the filter time.
int32_t get_axis_io_map(Call& c) {
  uint8_t axis = 0, io_type = 0, index = 0;
  if (!c.req.get(kMapAt, axis) || !c.req.get(kMapAt + 1, io_type) || !c.req.get(kMapAt + 2, index) ||
      !map_axis(c.st, axis)) {
    return kBadArg;
  }
  const IoMapEntry e = map_entry(c.st, axis, io_type, index);
  c.reply.put(axis).put(io_type).put(index).put(e.wire_type);
  if (c.st.options.levels == Levels::kNew) {
    c.reply.put(e.index);
  } else {
    c.reply.put(static_cast<uint8_t>(e.index));
  }
  c.reply.put(e.filter_ms);
  return kOk;
}

// ---- pins (commands 505, 506) ----

// A virtual input shows the input its map entry names: a general input, or a signal input
// of an axis; anything else is an input nobody asserts.
uint8_t virtual_level(const State& st, uint8_t bit) {
  const IoMapEntry e = map_entry(st, kVirtualAxis, 0, bit);
  if (e.wire_type == kGeneralInput) return e.index < st.io.inputs.size() ? st.io.inputs[e.index] : kIdleInput;
  for (const WireSignal& w : kWireSignals) {
    if (w.wire == e.wire_type && e.index < st.axes.size()) return st.config.levels[e.index][w.signal];
  }
  return kIdleInput;
}

int32_t read_pin(Call& c) {
  uint8_t signal = 0, number = 0;
  if (!c.req.fields(signal, number)) return kBadArg;
  if (signal == kVirtualSignal) {
    c.reply.put(virtual_level(c.st, number));
    return kOk;
  }
  if (number >= c.st.axes.size() || (!listed(kInputs, signal) && !listed(kOutputs, signal))) return kBadArg;
  c.reply.put(c.st.config.levels[number][signal]);
  return kOk;
}

int32_t write_pin(Call& c) {
  uint8_t signal = 0, axis = 0, on_off = 0;
  if (!c.req.fields(signal, axis, on_off) || !listed(kOutputs, signal) || axis >= c.st.axes.size()) return kBadArg;
  c.st.config.levels[axis][signal] = on_off;
  return kOk;
}

template <uint8_t Signal>
bool read_signal_var(State& st, double, unsigned axis, double& v) {
  if (axis >= st.axes.size()) return false;
  v = st.config.levels[axis][Signal];
  return true;
}

template <uint8_t Signal>
bool write_signal_var(State& st, double, unsigned axis, double v) {
  if (axis >= st.axes.size() || !std::isfinite(v)) return false;
  st.config.levels[axis][Signal] = v != 0 ? 1 : 0;
  return true;
}

template <uint8_t Signal>
constexpr LiveVar signal_var(const char* prefix) {
  return {prefix, read_signal_var<Signal>, write_signal_var<Signal>};
}

constexpr LiveVar kSignalVars[] = {
    signal_var<kSigPositiveLimit>("SIM_ELP"), signal_var<kSigNegativeLimit>("SIM_ELN"),
    signal_var<kSigHome>("SIM_ORG"),          signal_var<kSigEmergency>("SIM_EMG"),
    signal_var<kSigDecelStop>("SIM_DSTP"),    signal_var<kSigAlarm>("SIM_ALM"),
    signal_var<kSigReady>("SIM_RDY"),         signal_var<kSigInPosition>("SIM_INP"),
    signal_var<kSigIndexPulse>("SIM_EZ"),
};

// ---- signal modes: index 255 writes every axis ----

template <uint16_t Id>
std::optional<int32_t> write_all_axes(State& st, double, uint16_t index, const uint8_t* value, size_t n) {
  if (index != pax::setting::kIndexAllAxes) return std::nullopt;
  for (size_t axis = 0; axis < st.axes.size(); ++axis) store_setting(st, Id, static_cast<uint16_t>(axis), value, n);
  return kOk;
}

template <uint16_t... Ids>
void add_all_axes_settings(Core& core) {
  (core.add_setting(Ids, {nullptr, write_all_axes<Ids>}), ...);
}

// ---- configurations kept as written ----

// The request of set carries key_len key bytes and value_len value bytes from payload offset
// 0; get names the same key at offset 0 and is answered with the value (zeros before any
// set), with the key bytes in front when echo_key is set.
struct Held {
  uint16_t set, get;
  uint8_t key_len, value_len;
  bool echo_key;
};
constexpr Held kHeld[] = {
    {kCmdSetSinpParam, kCmdGetSinpParam, 2, 18, false},
    {kCmdSetErrBand, kCmdGetErrBand, 2, 10, false},
    {kCmdSetElRetDeviation, kCmdGetElRetDeviation, 1, 9, true},
    {kCmdSetGrantErrorProtect, kCmdGetGrantErrorProtect, 1, 17, true},
    {kCmdSetEzMap, kCmdGetEzMap, 2, 8, false},
    {kCmdSetHomeFinishMap, kCmdGetHomeFinishMap, 2, 12, false},
    {kCmdHwSetMode, kCmdHwGetMode, 0, 2, false},
    {kCmdHwSetIndex, kCmdHwGetIndex, 0, 2, false},
    {kCmdLtcSetMode, kCmdLtcGetMode, 1, 6, false},
    {kCmdSoftLtcSetMode, kCmdSoftLtcGetMode, 1, 9, false},
    {kCmdSetWatchdog, kCmdGetWatchdog, 0, 9, false},
    {kCmdSetWatchdogExtern, kCmdGetWatchdogExtern, 2, 9, false},
    {kCmdSetIoCheck, kCmdGetIoCheck, 0, 10, false},
};

const Held& held_row(uint16_t code) {
  for (const Held& h : kHeld) {
    if (h.set == code || h.get == code) return h;
  }
  return kHeld[0];
}

uint64_t held_key(uint16_t command, uint32_t key) { return uint64_t{command} << 32 | key; }

// The little-endian key of len bytes (at most 4) at payload offset 0.
bool request_key(const Request& req, size_t len, uint32_t& key) {
  if (req.payload_size() < len) return false;
  key = 0;
  for (size_t i = 0; i < len; ++i) key |= uint32_t{req.payload()[i]} << (8 * i);
  return true;
}

const std::vector<uint8_t>* held_value(const State& st, uint16_t command, uint32_t key) {
  const auto it = st.config.held.find(held_key(command, key));
  return it == st.config.held.end() ? nullptr : &it->second;
}

void hold(State& st, uint16_t command, uint32_t key, const uint8_t* from, size_t n) {
  st.config.held[held_key(command, key)].assign(from, from + n);
}

int32_t keep(Call& c) {
  const Held& h = held_row(c.req.command());
  uint32_t key = 0;
  if (c.req.payload_size() != size_t{h.key_len} + h.value_len || !request_key(c.req, h.key_len, key)) return kBadArg;
  hold(c.st, h.set, key, c.req.payload() + h.key_len, h.value_len);
  return kOk;
}

int32_t give(Call& c) {
  const Held& h = held_row(c.req.command());
  uint32_t key = 0;
  if (!request_key(c.req, h.key_len, key)) return kBadArg;
  if (h.echo_key) c.reply.bytes(c.req.payload(), h.key_len);
  const std::vector<uint8_t>* v = held_value(c.st, h.set, key);
  if (v != nullptr) {
    c.reply.bytes(v->data(), v->size());
  } else {
    const std::vector<uint8_t> zeros(h.value_len, 0);
    c.reply.bytes(zeros.data(), zeros.size());
  }
  return kOk;
}

// ---- handwheel lists ----

// u8 selector, u8 n, n axis bytes; read back as n and the list.
int32_t hw_set_axis_list(Call& c) {
  uint8_t sel = 0, n = 0;
  if (!c.req.fields(sel, n) || c.req.payload_size() != 2u + n) return kBadArg;
  hold(c.st, kCmdHwSetAxisList, sel, c.req.payload() + 1, 1u + n);
  return kOk;
}

int32_t hw_get_axis_list(Call& c) {
  uint8_t sel = 0;
  if (!c.req.get(0, sel)) return kBadArg;
  const std::vector<uint8_t>* v = held_value(c.st, kCmdHwSetAxisList, sel);
  if (v == nullptr) {
    c.reply.put(uint8_t{0});
  } else {
    c.reply.bytes(v->data(), v->size());
  }
  return kOk;
}

constexpr size_t kRatio = sizeof(int32_t);

// u8 selector, u8 second selector, u8 n, n i32 ratios (x 100).
int32_t hw_set_ratio_list(Call& c) {
  uint8_t sel = 0, sel2 = 0, n = 0;
  if (!c.req.fields(sel, sel2, n) || c.req.payload_size() != 3 + kRatio * n) return kBadArg;
  hold(c.st, kCmdHwSetRatioList, uint32_t{sel2} << 8 | sel, c.req.payload() + 3, kRatio * n);
  return kOk;
}

// The n ratios asked for behind their count: those set, then zeros.
int32_t hw_get_ratio_list(Call& c) {
  uint8_t sel = 0, sel2 = 0, n = 0;
  if (!c.req.fields(sel, sel2, n)) return kBadArg;
  std::vector<uint8_t> ratios(kRatio * n, 0);
  if (const std::vector<uint8_t>* v = held_value(c.st, kCmdHwSetRatioList, uint32_t{sel2} << 8 | sel)) {
    std::copy_n(v->begin(), std::min(v->size(), ratios.size()), ratios.begin());
  }
  c.reply.put(uint32_t{n}).bytes(ratios.data(), ratios.size());
  return kOk;
}

// ---- latch channel sources and the latch stop axes ----

// u32 latch, u32 axis, u32 source; read back through the word latch x 65536 + axis as a
// counted reply of one word.
int32_t set_channel_source(Call& c) {
  uint32_t latch = 0, axis = 0, source = 0;
  if (c.req.payload_size() != 3 * sizeof(uint32_t) || !c.req.fields(latch, axis, source) || latch > UINT8_MAX ||
      axis >= c.st.axes.size()) {
    return kBadArg;
  }
  hold(c.st, c.req.command(), latch << 16 | axis, c.req.payload() + 2 * sizeof(uint32_t), sizeof source);
  return kOk;
}

int32_t get_channel_source(Call& c) {
  uint32_t word = 0;
  if (!c.req.get(0, word)) return kBadArg;
  const uint16_t set = c.req.command() == kCmdLtcGetSource ? kCmdLtcSetSource : kCmdSoftLtcSetSource;
  const std::vector<uint8_t>* v = held_value(c.st, set, word);
  c.reply.put(uint32_t{1}).put(v != nullptr ? get_value<uint32_t>(v->data()) : uint32_t{0});
  return kOk;
}

constexpr uint16_t kMaxStopAxes = 64;

// u16 latch, u16 n, n u16 axes; read back as the n words.
int32_t set_stop_axis(Call& c) {
  uint16_t latch = 0, n = 0;
  if (!c.req.fields(latch, n) || n >= kMaxStopAxes || c.req.payload_size() != 4u + 2u * n) return kBadArg;
  for (uint16_t i = 0; i < n; ++i) {
    uint16_t axis = 0;
    if (!c.req.get(4 + 2 * i, axis) || axis >= c.st.axes.size()) return kBadArg;
  }
  hold(c.st, kCmdSetStopAxis, latch, c.req.payload() + 4, 2u * n);
  return kOk;
}

int32_t get_stop_axis(Call& c) {
  uint16_t latch = 0;
  if (!c.req.get(0, latch)) return kBadArg;
  if (const std::vector<uint8_t>* v = held_value(c.st, kCmdSetStopAxis, latch)) c.reply.bytes(v->data(), v->size());
  return kOk;
}

}  // namespace

const std::vector<uint8_t>* held_config(const State& st, uint16_t command, uint32_t key) {
  return held_value(st, command, key);
}

void install_signals(Core& core, State& st) {
  std::array<uint8_t, kAxisSignals> idle{};
  for (uint8_t s : kInputs) idle[s] = kIdleInput;
  st.config.levels.assign(st.axes.size(), idle);
  core.add({
      {kCmdAxisStates, axis_states},
      {kCmdSetAxisIoMap, set_axis_io_map},
      {kCmdGetAxisIoMap, get_axis_io_map},
      {kCmdWritePin, write_pin},
      {kCmdReadPin, read_pin},
      {kCmdHwSetAxisList, hw_set_axis_list},
      {kCmdHwGetAxisList, hw_get_axis_list},
      {kCmdHwSetRatioList, hw_set_ratio_list},
      {kCmdHwGetRatioList, hw_get_ratio_list},
      {kCmdLtcSetSource, set_channel_source},
      {kCmdLtcGetSource, get_channel_source},
      {kCmdSoftLtcSetSource, set_channel_source},
      {kCmdSoftLtcGetSource, get_channel_source},
      {kCmdSetStopAxis, set_stop_axis},
      {kCmdGetStopAxis, get_stop_axis},
  });
  for (const Held& h : kHeld) core.add({{h.set, keep}, {h.get, give}});
  namespace s = pax::setting;
  add_all_axes_settings<s::kIfELValid, s::kIfELHighValid, s::kIfDecStopWhenEl, s::kIfAlarmValid, s::kIfAlarmHighValid,
                        s::kIfEMGHighValid, s::kIfEMGValid, s::kIfHOMEHighValid>(core);
  for (const LiveVar& v : kSignalVars) core.add_live_var(v);
}

}  // namespace paxsim
