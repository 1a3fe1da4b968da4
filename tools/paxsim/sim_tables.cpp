// Table motion, gears and cams of the virtual controller: PVT, PTS, PVTS and PT tables
// received in numbered packets of either generation and played out in simulated time piece
// by piece through the axis model; cam tables, gear parameters and the master-follow
// setting kept as written and read back (a cam or gear does not move its slave here).
// Table positions count from where the axis stood at the start; PT and PTS tables run
// straight from point to point, PVT and PVTS tables meet each point at its velocity (PVTS:
// the start and end velocities, interior points at the mean slope around them).
#include <cmath>
#include <cstring>

#include "sim_core.h"

namespace paxsim {
namespace {

enum : uint16_t {
  kCmdPtEnter = 120,
  kCmdPtTable = 121,
  kCmdPvtEnter = 124,
  kCmdPvtTable = 125,
  kCmdPvtPercent = 126,
  kCmdPvtComplete = 127,
  kCmdPvtMove = 128,
  kCmdSetFollow = 192,
  kCmdGetFollow = 193,
  kCmdCamEnter = 385,
  kCmdCamTable = 386,
  kCmdCamMove = 387,
  kCmdCamMoveCycle = 388,
  kCmdGearIn = 541,
  kCmdGetGearIn = 542,
  kCmdGearScale = 543,
  kCmdGearInPos = 544,
  kCmdGetGearInPos = 545,
  kCmdGearState = 546,
  kCmdGearAborted = 547,
  kCmdGearOut = 548,
};

constexpr int16_t kLast = -1;
constexpr double kMs = 0.001;
constexpr double kThousandth = 0.001;
constexpr size_t kCamPerPacket = 30;
constexpr size_t kGearInBytes = 44;
constexpr size_t kGearInPosBytes = 76;
constexpr size_t kGearAxisByte = 2;  // the axis sits third in both engage payloads
constexpr size_t kMaxStartAxes = 9;

// Packet layout of one table command in one generation (payload offsets).
struct Layout {
  uint16_t command;
  TableKind kind;
  size_t k;
  size_t length;
  bool wide;
  size_t time_at;
  size_t extra_at;  // per-point doubles, or the start and end velocities; 0 for none
};

constexpr Layout kLayouts[] = {
    {kCmdPvtTable, TableKind::kPvt, 15, 250, false, 64, 124},
    {kCmdPvtTable, TableKind::kPvt, 15, 310, true, 124, 184},
    {kCmdPvtPercent, TableKind::kPts, 15, 250, false, 64, 124},
    {kCmdPvtPercent, TableKind::kPts, 15, 310, true, 124, 184},
    {kCmdPvtComplete, TableKind::kPvts, 10, 106, false, 44, 84},
    {kCmdPvtComplete, TableKind::kPvts, 10, 146, true, 84, 124},
    {kCmdPtTable, TableKind::kPt, 30, 250, false, 124, 0},
    {kCmdPtTable, TableKind::kPt, 30, 370, true, 244, 0},
};

const Layout* layout_of(const Request& req) {
  for (const Layout& l : kLayouts) {
    if (l.command == req.command() && l.length == req.size()) return &l;
  }
  return nullptr;
}

AxisTable* table_of(State& st, uint8_t axis) {
  return axis < st.tables.axes.size() ? &st.tables.axes[axis] : nullptr;
}

int32_t enter(Call& c, TableKind kind) {
  uint8_t axis = 0;
  int32_t count = 0;
  if (!c.req.fields(axis, count) || count < 2) return kBadArg;
  AxisTable* t = table_of(c.st, axis);
  if (t == nullptr) return kBadArg;
  if (t->playing && !axis_at(c.st, axis)->idle(c.now)) return kBusy;
  *t = AxisTable{};
  t->kind = kind;  // kNone for 124: the first table packet says which kind
  t->expected = count;
  return kOk;
}

int32_t pvt_enter(Call& c) { return enter(c, TableKind::kNone); }
int32_t pt_enter(Call& c) { return enter(c, TableKind::kPt); }

// A table packet: it must carry the sequence that follows, fit the announced count, and the
// last one (-1) must complete the table.
int32_t table_packet(Call& c) {
  const Layout* l = layout_of(c.req);
  int16_t seq = 0;
  uint8_t axis = 0, n = 0;
  if (l == nullptr || !c.req.fields(seq, axis, n) || n > l->k) return kBadArg;
  AxisTable* t = table_of(c.st, axis);
  if (t == nullptr || t->expected == 0 || t->complete) return kBadArg;
  const bool pt_setup = t->kind == TableKind::kPt;
  if (pt_setup != (l->kind == TableKind::kPt)) return kBadArg;
  if (t->kind != TableKind::kNone && t->kind != l->kind) return kBadArg;
  if (seq != kLast && seq != t->next_seq) return kBadArg;
  if (t->points.size() + n > static_cast<size_t>(t->expected)) return kBadArg;
  t->kind = l->kind;
  for (size_t i = 0; i < n; ++i) {
    TablePoint p;
    uint32_t ms = 0;
    if (l->wide) {
      c.req.get(4 + 8 * i, p.pos);
    } else {
      int32_t thousandths = 0;
      c.req.get(4 + 4 * i, thousandths);
      p.pos = thousandths * kThousandth;
    }
    c.req.get(l->time_at + 4 * i, ms);
    p.t = ms * kMs;
    if (l->kind == TableKind::kPvt) c.req.get(l->extra_at + 8 * i, p.vel);
    if (!std::isfinite(p.pos) || !std::isfinite(p.vel)) return kBadArg;
    t->points.push_back(p);
  }
  if (l->kind == TableKind::kPvts) {
    c.req.get(l->extra_at, t->start_vel);
    c.req.get(l->extra_at + 8, t->end_vel);
  }
  if (seq == kLast) {
    if (t->points.size() != static_cast<size_t>(t->expected)) return kBadArg;
    t->complete = true;
  } else {
    ++t->next_seq;
  }
  return kOk;
}

bool linear(const AxisTable& t) { return t.kind == TableKind::kPt || t.kind == TableKind::kPts; }

// The start/end-velocity table passes its interior points at the mean slope around them.
void derive_velocities(AxisTable& t) {
  if (t.kind != TableKind::kPvts) return;
  std::vector<TablePoint>& p = t.points;
  p.front().vel = t.start_vel;
  p.back().vel = t.end_vel;
  for (size_t i = 1; i + 1 < p.size(); ++i) {
    const double dt = p[i + 1].t - p[i - 1].t;
    p[i].vel = dt > 0 ? (p[i + 1].pos - p[i - 1].pos) / dt : 0;
  }
}

// Loads piece k (point k to k + 1) into the axis: a straight stretch for the position-time
// kinds, else two stretches of constant acceleration that leave point k at its velocity and
// meet point k + 1 at its position and velocity.
void load_piece(Axis& a, AxisTable& t, size_t k) {
  const TablePoint& p0 = t.points[k];
  const TablePoint& p1 = t.points[k + 1];
  const double dt = p1.t - p0.t;
  a.mode = RunMode::kPoint;
  a.dir = 1;
  a.origin = t.base + p0.pos;
  a.start_time = t.t0 + p0.t;
  a.target = t.base + p1.pos;
  const double d = p1.pos - p0.pos;
  if (linear(t) || dt <= 0) {
    a.seg[0] = {dt > 0 ? dt : 0, dt > 0 ? d / dt : 0, 0};
    a.segments = 1;
  } else {
    const double h = dt / 2;
    const double a1 = (d - 2 * p0.vel * h - (p1.vel - p0.vel) * h / 2) / (h * h);
    const double a2 = (p1.vel - p0.vel) / h - a1;
    a.seg[0] = {h, p0.vel, a1};
    a.seg[1] = {h, p0.vel + a1 * h, a2};
    a.segments = 2;
  }
  t.piece = k;
  t.piece_start = a.start_time;
}

// The piece that holds elapsed seconds (the last one once the table has run out).
size_t piece_at(const AxisTable& t, double elapsed) {
  size_t k = t.piece;
  while (k + 2 < t.points.size() && elapsed >= t.points[k + 1].t) ++k;
  return k;
}

void play_tables(State& st, double now) {
  for (size_t i = 0; i < st.tables.axes.size(); ++i) {
    AxisTable& t = st.tables.axes[i];
    if (!t.playing) continue;
    Axis& a = st.axes[i];
    // A stop or another move took the axis over.
    if (a.mode != RunMode::kPoint || a.start_time != t.piece_start) {
      t.playing = false;
      continue;
    }
    const size_t k = piece_at(t, now - t.t0);
    if (k != t.piece) load_piece(a, t, k);
  }
}

int32_t pvt_move(Call& c) {
  uint8_t n = 0;
  if (!c.req.get(0, n) || n > kMaxStartAxes || c.req.payload_size() < size_t{n} + 1) return kBadArg;
  const uint8_t* axes = c.req.payload() + 1;
  for (uint8_t i = 0; i < n; ++i) {
    AxisTable* t = table_of(c.st, axes[i]);
    if (t == nullptr || !t->complete) return kBadArg;
    if (!axis_at(c.st, axes[i])->idle(c.now)) return kBusy;
  }
  for (uint8_t i = 0; i < n; ++i) {
    AxisTable& t = c.st.tables.axes[axes[i]];
    Axis& a = c.st.axes[axes[i]];
    // A table whose first point lies later starts from rest where the axis stands.
    if (t.points.front().t > 0) t.points.insert(t.points.begin(), TablePoint{});
    derive_velocities(t);
    t.playing = true;
    t.t0 = c.now;
    t.base = a.position(c.now);
    load_piece(a, t, 0);
  }
  play_tables(c.st, c.now);
  return kOk;
}

// ---- cam ----

GearState* gear_of(State& st, int32_t axis) {
  return axis >= 0 && static_cast<size_t>(axis) < st.tables.gears.size() ? &st.tables.gears[axis] : nullptr;
}

int32_t cam_enter(Call& c) {
  int16_t master = 0, slave = 0;
  uint8_t mode = 0;
  int32_t count = 0;
  if (!c.req.fields(master, slave, mode, count) || count < 2 || gear_of(c.st, master) == nullptr) return kBadArg;
  GearState* g = gear_of(c.st, slave);
  if (g == nullptr) return kBadArg;
  g->cam_master = master;
  g->cam_mode = mode;
  g->cam_expected = count;
  g->cam_next_seq = 0;
  g->cam_master_pos.clear();
  g->cam_slave_pos.clear();
  g->cam_running = 0;
  return kOk;
}

int32_t cam_table(Call& c) {
  int16_t seq = 0, slave = 0;
  uint8_t n = 0;
  if (!c.req.fields(seq, slave, n) || n > kCamPerPacket || c.req.size() != 251) return kBadArg;
  GearState* g = gear_of(c.st, slave);
  if (g == nullptr || g->cam_expected == 0) return kBadArg;
  if (seq != kLast && seq != g->cam_next_seq) return kBadArg;
  if (g->cam_master_pos.size() + n > static_cast<size_t>(g->cam_expected)) return kBadArg;
  for (size_t i = 0; i < n; ++i) {
    float m = 0, s = 0;
    c.req.get(5 + 4 * i, m);
    c.req.get(125 + 4 * i, s);
    g->cam_master_pos.push_back(m);
    g->cam_slave_pos.push_back(s);
  }
  if (seq != kLast) {
    ++g->cam_next_seq;
    return kOk;
  }
  return g->cam_master_pos.size() == static_cast<size_t>(g->cam_expected) ? kOk : kBadArg;
}

int32_t cam_start(Call& c, uint8_t how) {
  uint16_t axis = 0;
  if (!c.req.get(0, axis)) return kBadArg;
  GearState* g = gear_of(c.st, axis);
  if (g == nullptr || g->cam_expected == 0 || g->cam_master_pos.size() != static_cast<size_t>(g->cam_expected)) {
    return kBadArg;
  }
  g->cam_running = how;
  return kOk;
}
int32_t cam_move(Call& c) { return cam_start(c, 1); }
int32_t cam_move_cycle(Call& c) { return cam_start(c, 2); }

// ---- gear ----

// An engage payload of its exact length, kept by the axis it names.
int32_t engage(Call& c, size_t bytes, std::vector<uint8_t> GearState::*keep) {
  if (c.req.payload_size() != bytes) return kBadArg;
  GearState* g = gear_of(c.st, c.req.payload()[kGearAxisByte]);
  if (g == nullptr) return kBadArg;
  g->*keep = std::vector<uint8_t>(c.req.payload(), c.req.payload() + bytes);
  g->engaged = 1;
  return kOk;
}
int32_t gear_in(Call& c) { return engage(c, kGearInBytes, &GearState::gear_in); }
int32_t gear_in_pos(Call& c) { return engage(c, kGearInPosBytes, &GearState::gear_in_pos); }

GearState* gear_named(Call& c) {
  uint8_t axis = 0;
  return c.req.get(0, axis) ? gear_of(c.st, axis) : nullptr;
}

// The engage parameters back: the payload as written without its axis byte.
int32_t read_engage(Call& c, size_t bytes, std::vector<uint8_t> GearState::*keep) {
  GearState* g = gear_named(c);
  if (g == nullptr) return kBadArg;
  std::vector<uint8_t> v = g->*keep;
  v.resize(bytes, 0);
  v.erase(v.begin() + kGearAxisByte);
  c.reply.bytes(v.data(), v.size());
  return kOk;
}
int32_t get_gear_in(Call& c) { return read_engage(c, kGearInBytes, &GearState::gear_in); }
int32_t get_gear_in_pos(Call& c) { return read_engage(c, kGearInPosBytes, &GearState::gear_in_pos); }

int32_t gear_scale(Call& c) {
  GearState* g = gear_named(c);
  return g != nullptr && c.req.payload_size() == 41 ? kOk : kBadArg;
}

int32_t gear_state(Call& c) {
  GearState* g = gear_named(c);
  if (g == nullptr) return kBadArg;
  c.reply.put(g->engaged);
  return kOk;
}

int32_t gear_aborted(Call& c) {
  if (gear_named(c) == nullptr) return kBadArg;
  c.reply.put(uint8_t{0});
  return kOk;
}

int32_t gear_out(Call& c) {
  GearState* g = gear_named(c);
  if (g == nullptr) return kBadArg;
  g->engaged = 0;
  return kOk;
}

// ---- master follow ----

int32_t set_follow(Call& c) {
  uint32_t reserved = 0;
  uint16_t master = 0, axis = 0;
  uint8_t enable = 0;
  if (!c.req.fields(reserved, master, axis, enable) || gear_of(c.st, master) == nullptr) return kBadArg;
  GearState* g = gear_of(c.st, axis);
  if (g == nullptr) return kBadArg;
  g->follow_master = master;
  g->follow_enable = enable;
  return kOk;
}

int32_t get_follow(Call& c) {
  uint16_t axis = 0;
  GearState* g = c.req.get(6, axis) ? gear_of(c.st, axis) : nullptr;
  if (g == nullptr) return kBadArg;
  c.reply.put(static_cast<int16_t>(g->follow_master)).put(uint16_t{0}).put(g->follow_enable);
  return kOk;
}

}  // namespace

void install_tables(Core& core, State& st) {
  st.tables.axes.assign(st.axes.size(), AxisTable{});
  st.tables.gears.assign(st.axes.size(), GearState{});
  core.add({
      {kCmdPtEnter, pt_enter},
      {kCmdPtTable, table_packet},
      {kCmdPvtEnter, pvt_enter},
      {kCmdPvtTable, table_packet},
      {kCmdPvtPercent, table_packet},
      {kCmdPvtComplete, table_packet},
      {kCmdPvtMove, pvt_move},
      {kCmdSetFollow, set_follow},
      {kCmdGetFollow, get_follow},
      {kCmdCamEnter, cam_enter},
      {kCmdCamTable, cam_table},
      {kCmdCamMove, cam_move},
      {kCmdCamMoveCycle, cam_move_cycle},
      {kCmdGearIn, gear_in, Since::kNewer},
      {kCmdGetGearIn, get_gear_in, Since::kNewer},
      {kCmdGearScale, gear_scale, Since::kNewer},
      {kCmdGearInPos, gear_in_pos, Since::kNewer},
      {kCmdGetGearInPos, get_gear_in_pos, Since::kNewer},
      {kCmdGearState, gear_state, Since::kNewer},
      {kCmdGearAborted, gear_aborted, Since::kNewer},
      {kCmdGearOut, gear_out, Since::kNewer},
  });
  core.add_tick(play_tables);
}

}  // namespace paxsim
