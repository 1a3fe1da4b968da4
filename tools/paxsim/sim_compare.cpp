// Position compare of the virtual controller: compare queues of single axes and the two-axis
// queue, one-axis high-speed channels fed by single points and their FIFO, two-axis channels
// with their FIFO, PWM output and position ratio. The axes are watched in simulated time, at
// every request: a queue point is reached once its axes stand at or beyond it in its
// direction (dir 1 upwards, 0 downwards); an action point then sets output actpara (action 1
// on, 0 off, any other toggles), a cycle point drives output bitno to its level for cycle ms.
// A one-axis channel with a mode fires each point its axis passes: the compare pin (signal
// 12 of the channel) goes to the active level (cmp_logic 1 high, 0 low) for time us. A
// two-axis channel, enabled, fires its next point once both axes are within their tolerances:
// the point's output pulses for the channel's time in us. Command 135 is not modelled (17).
#include <cmath>
#include <cstring>

#include "command/settings.h"
#include "sim_core.h"

namespace paxsim {
namespace {

// Requests only store points and configuration; outputs and compare pins change in watch, which is
// registered as a tick and goes through the queues, the one-axis channels and the two-axis
// channels in turn. Each pass compares axis positions with the front point of a list, and for a
// hit drives the output or pin, keeps the point as current, counts it and removes it. Points
// therefore fire in the order they were added, and one that is not yet due holds back those behind
// it. One-axis channels read their configuration from the settings, two-axis channels from the
// bytes of command 526 plus an enabling setting. install_compare has to size the channel arrays
// first, since the channel lookups check against those sizes.
enum : uint16_t {
  kCmdConfig = 85,
  kCmdClear = 86,
  kCmdAddPoint = 87,
  kCmdCurPoint = 88,
  kCmdRunned = 89,
  kCmdSpace = 90,
  kCmdGetConfig = 91,
  kCmdAddPointEx = 111,
  kCmdHcmpState = 114,
  kCmdAddCycle2d = 206,
  kCmdFifoSetMode = 290,
  kCmdFifoGetMode = 291,
  kCmdFifoState = 292,
  kCmdFifoAdd = 293,
  kCmdFifoClear = 294,
  kCmdHcmpClear = 377,
  kCmdConfig2d = 526,
  kCmdGetConfig2d = 527,
  kCmdAddPoint2d = 528,
  kCmdState2d = 529,
  kCmdClear2d = 530,
  kCmdSetPwm2d = 532,
  kCmdGetPwm2d = 533,
  kCmdFifo2dSetMode = 570,
  kCmdFifo2dGetMode = 571,
  kCmdFifo2dState = 572,
  kCmdFifo2dAdd = 573,
  kCmdFifo2dClear = 574,
  kCmdSetRatio = 630,
  kCmdGetRatio = 631,
  kCmdAddCycle = 1054,
};

// Shares one map with the queues keyed by axis number, so no axis may ever have the number 255.
constexpr uint8_t kExternQueue = 255;
// Counts waiting points only; a point that fires frees its place.
constexpr size_t kQueueRoom = 256;
// One limit for single points and FIFO batches together, because both go into the same list of a
// channel.
constexpr size_t kFifoRoom = 1000;
constexpr unsigned kChannels = 4;
constexpr uint8_t kCmpPinSignal = 12;
constexpr double kThousandth = 0.001;
constexpr double kUs = 1e-6;
constexpr double kMs = 1e-3;
constexpr uint8_t kActionOff = 0;
constexpr uint8_t kActionOn = 1;   // any other action toggles the output
constexpr size_t kConfig2dBytes = 19;  // 526 from its channel byte to the end
constexpr size_t kPoint2dBytes = 20;

// ---- compare queues ----

bool target_ok(const State& st, uint8_t target) { return target == kExternQueue || target < st.axes.size(); }

// The map creates a queue with default values on first access, so asking a fresh axis for its
// space gives 256. The target is tested first, which keeps unknown numbers from adding entries.
CompareQueue* queue_named(Call& c, uint8_t target) {
  return target_ok(c.st, target) ? &c.st.compare.queues[target] : nullptr;
}

int32_t config(Call& c) {
  uint8_t enable = 0, target = 0, source = 0;
  if (!c.req.fields(enable, target, source)) return kBadArg;
  CompareQueue* q = queue_named(c, target);
  if (q == nullptr) return kBadArg;
  // Waiting points and the count are left alone, so a queue can be loaded while disabled. Once
  // enabled, points already reached fire at the next watch.
  q->enable = enable;
  q->source = source;
  return kOk;
}

int32_t get_config(Call& c) {
  uint8_t target = 0;
  CompareQueue* q = c.req.get(0, target) ? queue_named(c, target) : nullptr;
  if (q == nullptr) return kBadArg;
  // The middle byte stands where command 85 has its target; the reply sends it as zero and does
  // not repeat the queue number.
  c.reply.put(q->enable).put(uint8_t{0}).put(q->source);
  return kOk;
}

int32_t clear(Call& c) {
  uint8_t target = 0;
  CompareQueue* q = c.req.get(0, target) ? queue_named(c, target) : nullptr;
  if (q == nullptr) return kBadArg;
  // The last reached point, the enable flag and the source survive, so cur_point still answers
  // with that point after a clear.
  q->points.clear();
  q->runned = 0;
  return kOk;
}

int32_t push(Call& c, uint8_t target, const ComparePoint& p) {
  CompareQueue* q = queue_named(c, target);
  if (q == nullptr || q->points.size() >= kQueueRoom) return kBadArg;
  // Every axis must be checked before the point is stored, because watched uses the axis later
  // without testing the pointer. This also refuses a one-axis point for axis 255, which passes the
  // target test as the name of the two-axis queue.
  for (uint8_t i = 0; i < p.axes; ++i) {
    if (p.axis[i] >= c.st.axes.size()) return kBadArg;
  }
  q->points.push_back(p);
  return kOk;
}

int32_t add_point(Call& c) {
  ComparePoint p;
  int64_t pos = 0;
  if (!c.req.fields(p.axis[0], pos, p.actpara, p.dir[0], p.action)) return kBadArg;
  // The position travels as an integer in thousandths of a unit: 12500 becomes 12.5.
  p.pos[0] = static_cast<double>(pos) * kThousandth;
  return push(c, p.axis[0], p);
}

int32_t add_cycle(Call& c) {
  ComparePoint p;
  p.cycle = true;
  // Unlike add_point, the position is read straight into the floating-point field and is not
  // scaled by a thousandth.
  if (!c.req.fields(p.axis[0], p.pos[0], p.dir[0], p.bitno, p.cycle_ms, p.level)) return kBadArg;
  return push(c, p.axis[0], p);
}

int32_t add_point_ex(Call& c) {
  ComparePoint p;
  // Makes push check both axes and reached wait for both; it must be set before the push.
  p.axes = 2;
  int64_t pos[2] = {};
  if (!c.req.fields(p.axis[0], p.axis[1], pos[0], pos[1], p.actpara, p.dir[0], p.dir[1], p.action)) return kBadArg;
  p.pos[0] = static_cast<double>(pos[0]) * kThousandth;
  p.pos[1] = static_cast<double>(pos[1]) * kThousandth;
  return push(c, kExternQueue, p);
}

int32_t add_cycle_2d(Call& c) {
  ComparePoint p;
  p.axes = 2;
  p.cycle = true;
  int64_t pos[2] = {};
  // The output number takes 16 bits in this request; the local variable keeps that width whatever
  // the type of p.bitno.
  int16_t bit = 0;
  if (!c.req.fields(p.axis[0], p.axis[1], pos[0], pos[1], p.dir[0], p.dir[1], p.level, bit, p.cycle_ms)) {
    return kBadArg;
  }
  p.bitno = bit;
  p.pos[0] = static_cast<double>(pos[0]) * kThousandth;
  p.pos[1] = static_cast<double>(pos[1]) * kThousandth;
  return push(c, kExternQueue, p);
}

// The point the queue waits for, or the last one reached once it is empty.
int32_t cur_point(Call& c) {
  uint8_t target = 0;
  CompareQueue* q = c.req.get(0, target) ? queue_named(c, target) : nullptr;
  if (q == nullptr) return kBadArg;
  const ComparePoint& p = q->points.empty() ? q->current : q->points.front();
  // Rounded and not truncated, since a division by 0.001 can land just below the whole number:
  // 12.5 goes out as 12500. Both positions are sent for one-axis points too.
  for (const double pos : p.pos) c.reply.put(static_cast<int64_t>(std::llround(pos / kThousandth)));
  return kOk;
}

int32_t runned(Call& c) {
  uint8_t target = 0;
  CompareQueue* q = c.req.get(0, target) ? queue_named(c, target) : nullptr;
  if (q == nullptr) return kBadArg;
  c.reply.put(q->runned);
  return kOk;
}

int32_t space(Call& c) {
  uint8_t target = 0;
  CompareQueue* q = c.req.get(0, target) ? queue_named(c, target) : nullptr;
  if (q == nullptr) return kBadArg;
  // Cannot go below zero, as push refuses a point once 256 are waiting.
  c.reply.put(static_cast<uint16_t>(kQueueRoom - q->points.size()));
  return kOk;
}

// An output pulse of ms milliseconds ends through the IO model's own pulse timer.
void drive_output(State& st, double now, int32_t bit, int level, double pulse_s) {
  // An output number outside the IO image is ignored, yet the caller still counts the point as
  // reached.
  if (bit < 0 || static_cast<size_t>(bit) >= st.io.outputs.size()) return;
  const auto b = static_cast<size_t>(bit);
  // A negative level toggles by flipping bit 0, which relies on outputs holding just 0 or 1.
  st.io.outputs[b] = level < 0 ? st.io.outputs[b] ^ 1 : static_cast<uint8_t>(level != 0);
  // Written without a pulse too, so a lasting level replaces the end time of an earlier pulse on
  // the same output.
  st.io.pulse_end[b] = pulse_s > 0 ? now + pulse_s : -1;
}

// Source 0 is the commanded position, any other value the encoder. The axis must exist; push and
// config_2d check this when they store it.
double watched(State& st, double now, uint8_t axis, uint8_t source) {
  Axis* a = axis_at(st, axis);
  return source != 0 ? a->encoder(now) : a->position(now);
}

bool reached(State& st, double now, const ComparePoint& p, uint8_t source) {
  for (uint8_t i = 0; i < p.axes; ++i) {
    const double pos = watched(st, now, p.axis[i], source);
    // Equality counts as reached in both directions. With dir 1 and a target of 10, 9.999 still
    // waits while 10 and 25 are reached; no crossing has to be seen, so a point already behind the
    // axis fires at once. For two axes both conditions must hold at the same look.
    if (p.dir[i] != 0 ? pos < p.pos[i] : pos > p.pos[i]) return false;
  }
  return true;
}

void fire(State& st, double now, const ComparePoint& p) {
  if (p.cycle) {
    drive_output(st, now, p.bitno, p.level, p.cycle_ms * kMs);
    return;
  }
  // The value -1 is drive_output's request to toggle.
  const int level = p.action == kActionOn ? 1 : p.action == kActionOff ? 0 : -1;
  drive_output(st, now, p.actpara, level, 0);
}

void watch_queues(State& st, double now) {
  for (auto& [target, q] : st.compare.queues) {
    if (q.enable == 0) continue;
    // One look can fire several points: with 10, 20 and 30 waiting upwards and the axis at 25, the
    // first two fire and 30 stays. If they set the same output, only the last level remains.
    while (!q.points.empty() && reached(st, now, q.points.front(), q.source)) {
      fire(st, now, q.points.front());
      // Copied before pop_front destroys the point.
      q.current = q.points.front();
      q.points.pop_front();
      ++q.runned;
    }
  }
}

// ---- one-axis channels ----

HcmpChannel* channel(State& st, uint32_t h) { return h < st.compare.hcmp.size() ? &st.compare.hcmp[h] : nullptr; }

// The settings are read anew at each watch, so a changed mode, logic or pulse time takes effect
// without any notification.
uint8_t stored_u8(const State& st, uint16_t id, uint16_t index) { return stored_setting(st, id, index)[0]; }
uint32_t stored_u32(const State& st, uint16_t id, uint16_t index) {
  return get_value<uint32_t>(stored_setting(st, id, index).data());
}

// Setting 75 adds its f32 to the channel's points instead of being stored.
std::optional<int32_t> add_hcmp_point(State& st, double, uint16_t index, const uint8_t* value, size_t n) {
  HcmpChannel* ch = channel(st, index);
  if (ch == nullptr || n < sizeof(float) || ch->points.size() >= kFifoRoom) return kBadArg;
  const auto f = get_value<float>(value);
  // A NaN would satisfy neither comparison in watch_channels and would block the points behind it.
  if (!std::isfinite(f)) return kBadArg;
  ch->points.push_back(f);
  return kOk;
}

void set_pin(State& st, unsigned h, uint8_t level) {
  // A channel without a row in levels still counts its points; only its pin is not shown.
  if (h < st.config.levels.size()) st.config.levels[h][kCmpPinSignal] = level;
}

// A channel with a mode watches its axis; a point between the last position it saw and the
// present one is passed: the compare pin goes active for the pulse time (microseconds).
void watch_channels(State& st, double now) {
  for (unsigned h = 0; h < st.compare.hcmp.size(); ++h) {
    HcmpChannel& ch = st.compare.hcmp[h];
    // A negative pin_end means that no pulse is running. The old pulse is ended before new points
    // are examined, so one that starts in this same pass is not cut short.
    if (ch.pin_end >= 0 && now >= ch.pin_end) {
      // The idle level is the opposite of the active one: 0 for logic 1, and 1 for logic 0.
      set_pin(st, h, stored_u8(st, pax::setting::kHcmpLogic, h) != 0 ? 0 : 1);
      ch.pin_end = -1;
    }
    const uint8_t axis = stored_u8(st, pax::setting::kHcmpAxis, h);
    if (stored_u8(st, pax::setting::kHcmpMode, h) == 0 || axis >= st.axes.size()) {
      // Forgets the last position, so the first look after switching on only records where the
      // axis is, and movement made while the channel was off passes no points.
      ch.have_last = false;
      continue;
    }
    const double pos = watched(st, now, axis, stored_u8(st, pax::setting::kHcmpSource, h));
    while (ch.have_last && !ch.points.empty()) {
      const double p = ch.points.front();
      // The old position is excluded and the new one included, so a point on the boundary is not
      // passed twice. Moving from 10 to 25 passes 20 and 25 but not 10, and an axis at rest passes
      // nothing. Since last stays fixed during the loop, 20 followed by 15 both fire in that one
      // move.
      if (!((ch.last < p && p <= pos) || (pos <= p && p < ch.last))) break;
      set_pin(st, h, stored_u8(st, pax::setting::kHcmpLogic, h) != 0 ? 1 : 0);
      // Points passed in the same look share one pulse, and a later point restarts the time. A
      // setting of 500 ends the pulse 0.0005 s from now, at the first watch from then on.
      ch.pin_end = now + stored_u32(st, pax::setting::kHcmpPulseTime, h) * kUs;
      ch.current = p;
      ++ch.runned;
      ch.points.pop_front();
    }
    // Updated even with no points waiting, so a point added later is measured from the latest
    // position and not from older movement.
    ch.last = pos;
    ch.have_last = true;
  }
}

HcmpChannel* channel_named(Call& c) {
  uint8_t h = 0;
  return c.req.get(0, h) ? channel(c.st, h) : nullptr;
}

int32_t hcmp_state(Call& c) {
  HcmpChannel* ch = channel_named(c);
  if (ch == nullptr) return kBadArg;
  c.reply.put(static_cast<int64_t>(std::llround(ch->current / kThousandth)))
      .put(static_cast<uint64_t>(ch->points.size()))
      .put(static_cast<uint64_t>(static_cast<uint32_t>(ch->runned)));
  return kOk;
}

int32_t hcmp_clear(Call& c) {
  HcmpChannel* ch = channel_named(c);
  if (ch == nullptr) return kBadArg;
  // Serves both 294 and 377, because single points and FIFO points share this list. The count, the
  // current point and a running pulse stay.
  ch->points.clear();
  return kOk;
}

int32_t fifo_set_mode(Call& c) {
  HcmpChannel* ch = channel_named(c);
  uint8_t mode = 0;
  if (ch == nullptr || !c.req.get(1, mode)) return kBadArg;
  // Kept only to be read back by command 291; no pass of watch looks at it.
  ch->fifo_mode = mode;
  return kOk;
}

int32_t fifo_get_mode(Call& c) {
  HcmpChannel* ch = channel_named(c);
  if (ch == nullptr) return kBadArg;
  c.reply.put(ch->fifo_mode);
  return kOk;
}

int32_t fifo_state(Call& c) {
  HcmpChannel* ch = channel_named(c);
  if (ch == nullptr) return kBadArg;
  // The leading 1 is the number of words that follow; the word itself is the free room, not the
  // number of waiting points.
  c.reply.put(uint32_t{1}).put(static_cast<uint32_t>(kFifoRoom - ch->points.size()));
  return kOk;
}

int32_t fifo_add(Call& c) {
  uint32_t h = 0, n = 0;
  // The exact size, 20 bytes for three points, guarantees that the reads in the loop succeed,
  // which is why their results are not checked. The size_t product keeps a large n from wrapping
  // at 32 bits where size_t is wider.
  if (!c.req.fields(h, n) || c.req.payload_size() != 8 + 4 * size_t{n}) return kBadArg;
  HcmpChannel* ch = channel(c.st, h);
  // A batch that does not fit is refused whole, before its first point is stored.
  if (ch == nullptr || ch->points.size() + n > kFifoRoom) return kBadArg;
  for (uint32_t i = 0; i < n; ++i) {
    float f = 0;
    c.req.get(8 + 4 * i, f);
    ch->points.push_back(f);
  }
  return kOk;
}

// ---- two-axis channels ----

Hcmp2dChannel* channel_2d(State& st, uint32_t h) {
  return h < st.compare.hcmp2d.size() ? &st.compare.hcmp2d[h] : nullptr;
}

Hcmp2dChannel* channel_2d_named(Call& c) {
  uint8_t h = 0;
  return c.req.get(0, h) ? channel_2d(c.st, h) : nullptr;
}

int32_t config_2d(Call& c) {
  if (c.req.payload_size() != 4 + kConfig2dBytes) return kBadArg;
  // Offsets from here: channel at 0, x axis at 2 and its source at 3, x tolerance as f32 at 4, y
  // axis at 8 and its source at 9, y tolerance at 10, pulse time as u32 at 15. The bytes are
  // stored raw, and watch_channels_2d decodes them with the same offsets.
  const uint8_t* cfg = c.req.payload() + 4;
  Hcmp2dChannel* ch = channel_2d(c.st, cfg[0]);
  if (ch == nullptr || cfg[2] >= c.st.axes.size() || cfg[8] >= c.st.axes.size()) return kBadArg;
  ch->config.assign(cfg, cfg + kConfig2dBytes);
  return kOk;
}

int32_t get_config_2d(Call& c) {
  Hcmp2dChannel* ch = channel_2d_named(c);
  if (ch == nullptr) return kBadArg;
  std::vector<uint8_t> cfg = ch->config;
  // A channel never configured answers with zeros. Only the copy is padded: the stored size is
  // what tells watch_channels_2d whether a configuration exists.
  cfg.resize(kConfig2dBytes, 0);
  c.reply.bytes(cfg.data(), cfg.size());  // byte 10 carries the channel, not read
  return kOk;
}

int32_t add_point_2d(Call& c) {
  uint8_t h = 0;
  float x = 0, y = 0;
  Hcmp2dPoint p;
  if (!c.req.fields(h, x, y, p.outbit) || !std::isfinite(x) || !std::isfinite(y)) return kBadArg;
  Hcmp2dChannel* ch = channel_2d(c.st, h);
  if (ch == nullptr || ch->points.size() >= kFifoRoom) return kBadArg;
  p.x = x;
  p.y = y;
  ch->points.push_back(p);
  return kOk;
}

// Answered in the form it was asked in: packed fields for a one-byte channel, else six words.
int32_t state_2d(Call& c) {
  uint32_t h = 0;
  const bool packed = c.req.payload_size() == 1;
  if (packed) {
    uint8_t b = 0;
    c.req.get(0, b);
    h = b;
  } else if (!c.req.get(0, h)) {
    return kBadArg;
  }
  Hcmp2dChannel* ch = channel_2d(c.st, h);
  if (ch == nullptr) return kBadArg;
  const auto x = static_cast<float>(ch->current.x);
  const auto y = static_cast<float>(ch->current.y);
  const auto rest = static_cast<uint32_t>(ch->points.size());
  if (packed) {
    // The packed form keeps 16 bits of the count, so 65537 fired points read as 1; the waiting
    // number always fits, being at most 1000.
    c.reply.put(static_cast<uint16_t>(rest)).put(x).put(y).put(static_cast<uint16_t>(ch->runned)).put(ch->state)
        .put(ch->current.outbit);
    return kOk;
  }
  c.reply.put(uint32_t{6}).put(rest).put(x).put(y).put(ch->runned).put(uint32_t{ch->state})
      .put(uint32_t{ch->current.outbit});
  return kOk;
}

int32_t clear_2d(Call& c) {
  Hcmp2dChannel* ch = channel_2d_named(c);
  if (ch == nullptr) return kBadArg;
  ch->points.clear();
  return kOk;
}

int32_t set_pwm_2d(Call& c) {
  uint32_t w[5] = {};
  if (!c.req.fields(w[0], w[1], w[2], w[3], w[4])) return kBadArg;
  Hcmp2dChannel* ch = channel_2d(c.st, w[0]);
  if (ch == nullptr) return kBadArg;
  // The first word is the channel, so the copy starts at the second; pwm must not be larger than
  // the four words left.
  std::memcpy(ch->pwm, w + 1, sizeof ch->pwm);
  return kOk;
}

int32_t get_pwm_2d(Call& c) {
  uint32_t h = 0;
  Hcmp2dChannel* ch = c.req.get(0, h) ? channel_2d(c.st, h) : nullptr;
  if (ch == nullptr) return kBadArg;
  c.reply.put(uint32_t{4});
  for (const uint32_t w : ch->pwm) c.reply.put(w);
  return kOk;
}

int32_t fifo_2d_set_mode(Call& c) {
  Hcmp2dChannel* ch = channel_2d_named(c);
  uint8_t mode = 0;
  if (ch == nullptr || !c.req.get(1, mode)) return kBadArg;
  ch->fifo_mode = mode;
  return kOk;
}

int32_t fifo_2d_get_mode(Call& c) {
  Hcmp2dChannel* ch = channel_2d_named(c);
  if (ch == nullptr) return kBadArg;
  c.reply.put(ch->fifo_mode);
  return kOk;
}

int32_t fifo_2d_state(Call& c) {
  Hcmp2dChannel* ch = channel_2d_named(c);
  if (ch == nullptr) return kBadArg;
  c.reply.put(uint32_t{1}).put(static_cast<uint32_t>(kFifoRoom - ch->points.size()));
  return kOk;
}

int32_t fifo_2d_add(Call& c) {
  // Must precede the field read, which would refuse a payload without a channel and a count.
  if (c.req.payload_size() == 0) return kOk;  // an empty batch
  uint32_t h = 0, n = 0;
  if (!c.req.fields(h, n) || c.req.payload_size() != 8 + kPoint2dBytes * size_t{n}) return kBadArg;
  Hcmp2dChannel* ch = channel_2d(c.st, h);
  if (ch == nullptr || ch->points.size() + n > kFifoRoom) return kBadArg;
  for (uint32_t i = 0; i < n; ++i) {
    Hcmp2dPoint p;
    uint32_t bit = 0;
    // Each point is an f64 x, an f64 y and a u32 output number, 20 bytes, so the second one starts
    // at 28.
    const size_t at = 8 + kPoint2dBytes * i;
    c.req.get(at, p.x);
    c.req.get(at + 8, p.y);
    c.req.get(at + 16, bit);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return kBadArg;
    p.outbit = static_cast<uint16_t>(bit);
    ch->points.push_back(p);
  }
  return kOk;
}

// An enabled, configured two-axis channel fires its next point once both axes stand within
// their tolerances of it: the point's output pulses for the channel's time (microseconds).
void watch_channels_2d(State& st, double now) {
  for (unsigned h = 0; h < st.compare.hcmp2d.size(); ++h) {
    Hcmp2dChannel& ch = st.compare.hcmp2d[h];
    // The size test comes before any decoding, as an unconfigured channel holds no bytes to read.
    if (ch.config.size() != kConfig2dBytes || stored_u8(st, pax::setting::kIfCMPValid_2D, h) == 0) continue;
    const uint8_t* cfg = ch.config.data();
    const float x_err = get_value<float>(cfg + 4);
    const float y_err = get_value<float>(cfg + 10);
    const uint32_t time = get_value<uint32_t>(cfg + 15);
    const double x = watched(st, now, cfg[2], cfg[3]);
    const double y = watched(st, now, cfg[8], cfg[9]);
    while (!ch.points.empty()) {
      const Hcmp2dPoint& p = ch.points.front();
      // The limits themselves are inside: with a tolerance of 0.5 a point at 10 fires from 9.5 to
      // 10.5. Only the position at this look counts; unlike in watch_channels, passing over the
      // point between two looks does not fire it.
      if (std::fabs(x - p.x) > x_err || std::fabs(y - p.y) > y_err) break;
      drive_output(st, now, p.outbit, 1, time * kUs);
      // p refers to the front element, so it has to be copied before the pop.
      ch.current = p;
      ++ch.runned;
      ch.points.pop_front();
    }
  }
}

int32_t set_ratio(Call& c) {
  uint8_t crd = 0, h = 0;
  double x = 0, y = 0;
  if (!c.req.fields(crd, h, x, y) || c.req.payload_size() != 18) return kBadArg;
  // Coordinate system and channel form one key, for example 2 and 3 give 0x0203. The 16 bytes of
  // the two ratios are stored raw; x and y are read only to check the request.
  c.st.compare.ratio[static_cast<uint16_t>(crd << 8 | h)].assign(c.req.payload() + 2, c.req.payload() + 18);
  return kOk;
}

int32_t get_ratio(Call& c) {
  uint8_t crd = 0, h = 0;
  if (!c.req.fields(crd, h)) return kBadArg;
  std::vector<uint8_t> v = c.st.compare.ratio[static_cast<uint16_t>(crd << 8 | h)];
  // A pair that was never set has an empty entry, which is sent as two zero ratios.
  v.resize(16, 0);
  c.reply.bytes(v.data(), v.size());
  return kOk;
}

// The order decides conflicts: when a queue and a two-axis channel drive the same output in one
// tick, the channel writes last.
void watch(State& st, double now) {
  watch_queues(st, now);
  watch_channels(st, now);
  watch_channels_2d(st, now);
}

}  // namespace

void install_compare(Core& core, State& st) {
  st.compare = CompareState{};
  st.compare.hcmp.assign(kChannels, HcmpChannel{});
  st.compare.hcmp2d.assign(kChannels, Hcmp2dChannel{});
  core.add({
      {kCmdConfig, config},
      {kCmdClear, clear},
      {kCmdAddPoint, add_point},
      {kCmdCurPoint, cur_point},
      {kCmdRunned, runned},
      {kCmdSpace, space},
      {kCmdGetConfig, get_config},
      {kCmdAddPointEx, add_point_ex},
      {kCmdHcmpState, hcmp_state},
      {kCmdAddCycle2d, add_cycle_2d},
      {kCmdFifoSetMode, fifo_set_mode},
      {kCmdFifoGetMode, fifo_get_mode},
      {kCmdFifoState, fifo_state},
      {kCmdFifoAdd, fifo_add},
      {kCmdFifoClear, hcmp_clear},
      {kCmdHcmpClear, hcmp_clear},
      {kCmdConfig2d, config_2d, Since::kNewer},
      {kCmdGetConfig2d, get_config_2d, Since::kNewer},
      {kCmdAddPoint2d, add_point_2d, Since::kNewer},
      {kCmdState2d, state_2d, Since::kNewer},
      {kCmdClear2d, clear_2d, Since::kNewer},
      {kCmdSetPwm2d, set_pwm_2d, Since::kNewer},
      {kCmdGetPwm2d, get_pwm_2d, Since::kNewer},
      {kCmdFifo2dSetMode, fifo_2d_set_mode, Since::kNewer},
      {kCmdFifo2dGetMode, fifo_2d_get_mode, Since::kNewer},
      {kCmdFifo2dState, fifo_2d_state, Since::kNewer},
      {kCmdFifo2dAdd, fifo_2d_add, Since::kNewer},
      {kCmdFifo2dClear, clear_2d, Since::kNewer},
      {kCmdSetRatio, set_ratio, Since::kNewer},
      {kCmdGetRatio, get_ratio, Since::kNewer},
      {kCmdAddCycle, add_cycle, Since::kNewer},
  });
  core.add_setting(pax::setting::kHcmpPointPos, {nullptr, add_hcmp_point});
  // The handlers never call watch themselves, so without this registration points would be stored
  // but not fire.
  core.add_tick(watch);
}

}  // namespace paxsim
