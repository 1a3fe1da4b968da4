// Data recorders of the virtual controller: the object trace samples its configured objects
// (axis positions and speeds) every cycle while it runs, the axis trace records command
// position, encoder position and speed of its listed axes every 10 ms, and the acquisition
// buffer hands out the object trace's bytes. Samples are taken up to the simulated time of
// each recorder request, from the axes' planned motion.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim_held.h"

namespace paxsim {
namespace {

enum : uint16_t {
  kCmdReadTraceData = 191,
  kCmdSetConfig = 730,
  kCmdGetConfig = 731,
  kCmdResetObjects = 732,
  kCmdAddObject = 733,
  kCmdGetObject = 734,
  kCmdStart = 735,
  kCmdStop = 736,
  kCmdGetFlag = 737,
  kCmdGetState = 738,
  kCmdGetData = 739,
  kCmdResetLost = 740,
  kCmdReset = 741,
  kCmdDaqGetData = 3000,
  kCmdDaqGetDataSmaller = 3001,
  kCmdAxisTrace = 5300,
  kCmdAxisTraceSource = 5301,
};

enum ObjectType : int32_t { kCommandPos = 1, kEncoderPos = 2, kSpeed = 3 };

constexpr size_t kConfigWords = 8;
constexpr size_t kObjectWords = 5;
constexpr size_t kMaxObjects = 32;
constexpr size_t kObjectSamples = 4096;  // samples the object trace holds
constexpr size_t kAxisRecords = 10000;   // records the axis trace holds per axis
constexpr size_t kMaxTraceAxes = 18;
constexpr double kAxisPeriod = 0.01;     // seconds between axis-trace records
constexpr double kThousand = 1000.0;
constexpr size_t kRecordBytes = 16;
constexpr uint16_t kTraceStart = 1;
// A sample due at t is taken by a request at now >= t; the slack absorbs the rounding of
// start + k x period.
constexpr double kSlack = 1e-9;

// Samples older than the last capacity ones would be dropped at once: a recorder read after a
// long pause skips them instead of computing them. true when some were skipped.
bool skip_overdue(uint64_t& taken, double start, double period, double now, size_t capacity) {
  const double due = std::floor((now + kSlack - start) / period) + 1;
  if (!(due > static_cast<double>(taken + capacity))) return false;
  taken = static_cast<uint64_t>(due) - capacity;
  return true;
}

// The axis as it stood at t (t at most now): moves are evaluated from their plan.
struct AxisView {
  double command, encoder, speed;
};
AxisView view(Axis& a, double t) {
  if (a.mode != RunMode::kIdle) t = std::max(t, a.start_time);
  return {a.position(t), a.encoder(t), a.speed(t)};
}

// ---- object trace ----

double object_value(State& st, const TraceObject& o, double t) {
  Axis* a = axis_at(st, o.data_index);
  if (a == nullptr) return 0;
  const AxisView v = view(*a, t);
  switch (o.data_type) {
    case kCommandPos: return v.command;
    case kEncoderPos: return v.encoder;
    case kSpeed: return v.speed;
    default: return 0;
  }
}

size_t sample_bytes(const ObjectTrace& tr) {
  size_t n = 0;
  for (const TraceObject& o : tr.objects) n += static_cast<size_t>(o.data_bytes);
  return n;
}

double cycle_seconds(const ObjectTrace& tr) {
  const auto cycle = static_cast<int32_t>(tr.config[0]);
  return (cycle > 0 ? cycle : 1) / kThousand;
}

void sample_objects(State& st, double now) {
  ObjectTrace& tr = st.extras.object_trace;
  if (!tr.running) return;
  if (skip_overdue(tr.taken, tr.start, cycle_seconds(tr), now, kObjectSamples)) {
    tr.samples.clear();
    tr.lost = true;
  }
  for (double t = tr.start + tr.taken * cycle_seconds(tr); t <= now + kSlack;
       t = tr.start + ++tr.taken * cycle_seconds(tr)) {
    std::vector<uint8_t> s;
    for (const TraceObject& o : tr.objects) {
      const double v = std::trunc(object_value(st, o, std::min(t, now)) * kThousand);
      const auto image = static_cast<int64_t>(std::clamp(v, -9.2e18, 9.2e18));
      const auto* bytes = reinterpret_cast<const uint8_t*>(&image);
      s.insert(s.end(), bytes, bytes + o.data_bytes);
    }
    if (tr.samples.size() == kObjectSamples) {
      tr.samples.pop_front();
      tr.lost = true;
    }
    tr.samples.push_back(std::move(s));
  }
}

int32_t set_config(Call& c) {
  ObjectTrace& tr = c.st.extras.object_trace;
  if (c.req.payload_size() != sizeof tr.config || tr.running) return tr.running ? kWrongState : kBadArg;
  std::memcpy(tr.config, c.req.payload(), sizeof tr.config);
  return kOk;
}

int32_t get_config(Call& c) {
  put_words(c, c.st.extras.object_trace.config, kConfigWords);
  return kOk;
}

int32_t reset_objects(Call& c) {
  ObjectTrace& tr = c.st.extras.object_trace;
  if (tr.running) return kWrongState;
  tr.objects.clear();
  tr.samples.clear();
  return kOk;
}

int32_t add_object(Call& c) {
  ObjectTrace& tr = c.st.extras.object_trace;
  TraceObject o;
  if (c.req.payload_size() != kObjectWords * sizeof(uint32_t) ||
      !c.req.fields(o.data_type, o.data_index, o.data_sub_index, o.slave_id, o.data_bytes)) {
    return kBadArg;
  }
  if (tr.running) return kWrongState;
  const bool width = o.data_bytes == 1 || o.data_bytes == 2 || o.data_bytes == 4 || o.data_bytes == 8;
  if (!width || tr.objects.size() == kMaxObjects) return kBadArg;
  tr.objects.push_back(o);
  tr.samples.clear();
  return kOk;
}

int32_t get_object(Call& c) {
  uint32_t index = 0;
  if (!c.req.get(0, index) || index >= c.st.extras.object_trace.objects.size()) return kBadArg;
  const TraceObject& o = c.st.extras.object_trace.objects[index];
  const uint32_t words[] = {static_cast<uint32_t>(o.data_type), o.data_index, o.data_sub_index,
                            static_cast<uint32_t>(o.slave_id), static_cast<uint32_t>(o.data_bytes)};
  put_words(c, words, kObjectWords);
  return kOk;
}

int32_t start(Call& c) {
  ObjectTrace& tr = c.st.extras.object_trace;
  if (tr.objects.empty()) return kWrongState;
  tr.running = true;
  tr.triggered = true;  // the trigger condition is the controller's; this one fires at once
  tr.start = c.now;
  tr.taken = 0;
  sample_objects(c.st, c.now);
  return kOk;
}

int32_t stop(Call& c) {
  sample_objects(c.st, c.now);
  c.st.extras.object_trace.running = false;
  return kOk;
}

int32_t get_flag(Call& c) {
  sample_objects(c.st, c.now);
  const ObjectTrace& tr = c.st.extras.object_trace;
  const uint32_t words[] = {tr.running, tr.triggered, tr.lost};
  put_words(c, words, std::size(words));
  return kOk;
}

int32_t get_state(Call& c) {
  sample_objects(c.st, c.now);
  const ObjectTrace& tr = c.st.extras.object_trace;
  const uint32_t words[] = {static_cast<uint32_t>(tr.samples.size()),
                            static_cast<uint32_t>(kObjectSamples - tr.samples.size()),
                            static_cast<uint32_t>(sample_bytes(tr)), static_cast<uint32_t>(tr.objects.size())};
  put_words(c, words, std::size(words));
  return kOk;
}

// As many whole samples as the asked size and the reply hold, taken out of the buffer.
int32_t get_data(Call& c) {
  uint16_t size = 0;
  if (!c.req.get(0, size)) return kBadArg;
  sample_objects(c.st, c.now);
  ObjectTrace& tr = c.st.extras.object_trace;
  size_t room = std::min<size_t>(size, c.reply.room());
  while (!tr.samples.empty() && tr.samples.front().size() <= room && !tr.samples.front().empty()) {
    c.reply.bytes(tr.samples.front().data(), tr.samples.front().size());
    room -= tr.samples.front().size();
    tr.samples.pop_front();
  }
  return kOk;
}

int32_t reset_lost(Call& c) {
  c.st.extras.object_trace.lost = false;
  return kOk;
}

int32_t reset(Call& c) {
  ObjectTrace& tr = c.st.extras.object_trace;
  tr.samples.clear();
  tr.lost = false;
  tr.triggered = tr.running;
  return kOk;
}

// ---- axis trace ----

void sample_axes(State& st, double now) {
  AxisTrace& tr = st.extras.axis_trace;
  if (!tr.running) return;
  if (skip_overdue(tr.taken, tr.start, kAxisPeriod, now, kAxisRecords)) {
    for (auto& q : tr.records) q.clear();
  }
  for (double t = tr.start + tr.taken * kAxisPeriod; t <= now + kSlack; t = tr.start + ++tr.taken * kAxisPeriod) {
    for (size_t k = 0; k < tr.axes.size(); ++k) {
      const AxisView v = view(st.axes[tr.axes[k]], std::min(t, now));
      std::deque<AxisRecord>& q = tr.records[k];
      if (q.size() == kAxisRecords) q.pop_front();
      q.push_back({static_cast<int32_t>(std::lround((t - tr.start) * kThousand)),
                   static_cast<float>(v.command), static_cast<float>(v.encoder), static_cast<float>(v.speed)});
    }
  }
}

int32_t set_source(Call& c) {
  if (c.req.payload_size() != 1) return kBadArg;
  c.req.get(0, c.st.extras.axis_trace.source);
  return kOk;
}

// u16 1, u16 n, n axes starts; one zero byte stops.
int32_t axis_trace(Call& c) {
  AxisTrace& tr = c.st.extras.axis_trace;
  if (c.req.payload_size() == 1) {
    sample_axes(c.st, c.now);
    tr.running = false;
    return kOk;
  }
  uint16_t mode = 0, n = 0;
  if (!c.req.fields(mode, n) || mode != kTraceStart || n == 0 || n > kMaxTraceAxes ||
      c.req.payload_size() != 4u + 2u * n) {
    return kBadArg;
  }
  std::vector<uint16_t> axes(n);
  for (uint16_t k = 0; k < n; ++k) {
    if (!c.req.get(4 + 2 * k, axes[k]) || axes[k] >= c.st.axes.size()) return kBadArg;
  }
  tr.axes = std::move(axes);
  tr.records.assign(n, {});
  tr.running = true;
  tr.start = c.now;
  tr.taken = 0;
  sample_axes(c.st, c.now);
  return kOk;
}

// u8 selector (the listed axis), u32 count: the oldest records of that axis, taken out.
int32_t read_trace_data(Call& c) {
  uint8_t selector = 0;
  uint32_t count = 0;
  if (!c.req.fields(selector, count)) return kBadArg;
  sample_axes(c.st, c.now);
  AxisTrace& tr = c.st.extras.axis_trace;
  if (selector >= tr.records.size()) return kBadArg;
  std::deque<AxisRecord>& q = tr.records[selector];
  const size_t room = (c.reply.room() - sizeof(uint32_t)) / kRecordBytes;
  const size_t n = std::min({q.size(), size_t{count}, room});
  c.reply.put(static_cast<uint32_t>(n));
  for (size_t k = 0; k < n; ++k) {
    c.reply.put(q.front().ms).put(q.front().command).put(q.front().encoder).put(q.front().speed);
    q.pop_front();
  }
  return kOk;
}

}  // namespace

void install_data_trace(Core& core, State&) {
  core.add({
      {kCmdReadTraceData, read_trace_data},
      {kCmdSetConfig, set_config},
      {kCmdGetConfig, get_config},
      {kCmdResetObjects, reset_objects},
      {kCmdAddObject, add_object},
      {kCmdGetObject, get_object},
      {kCmdStart, start},
      {kCmdStop, stop},
      {kCmdGetFlag, get_flag},
      {kCmdGetState, get_state},
      {kCmdGetData, get_data},
      {kCmdResetLost, reset_lost},
      {kCmdReset, reset},
      {kCmdDaqGetData, get_data},
      {kCmdDaqGetDataSmaller, get_data},
      {kCmdAxisTrace, axis_trace},
      {kCmdAxisTraceSource, set_source},
  });
}

}  // namespace paxsim
