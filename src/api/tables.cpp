// PVT, PTS, PVTS and PT tables and cam tables: the packet layouts of the command layer, the
// checks and conversions of the loaders, and the synchronised start.
#include <cmath>

#include "api/common.h"
#include "api/table_packets.h"
#include "command/senders.h"
#include "pax/pax_tables.h"
#include "support/trace.h"

namespace pax {
namespace {

// Loads position-time tables and cam tables onto a card in numbered packets and starts them. The
// four motion loaders describe themselves with a Kind, which sets commands, packet size and
// limits; load_table checks every point, announces the count with an enter command, then lets
// send_in_packets cut the points into packets that send_points converts. Cams take a parallel
// route through load_cam and send_cam_packet. Starting is a separate call, made after loading. The
// RVPAX_ functions expose the single steps, so their caller keeps the sequence numbers and the
// order enter, packets, start. No state is kept here between calls.
enum : uint16_t {
  kCmdPtEnter = 120,
  kCmdPtTable = 121,
  kCmdPvtEnter = 124,
  kCmdPvtTable = 125,
  kCmdPvtPercent = 126,
  kCmdPvtComplete = 127,
  kCmdPvtMove = 128,
  kCmdCamEnter = 385,
  kCmdCamTable = 386,
  kCmdCamMove = 387,
  kCmdCamMoveCycle = 388,
};

// Table times come in seconds and travel as whole milliseconds: 0.25 becomes 250.
constexpr double kMs = 1000.0;
// Scale of the compact position layout: 12.5 units travel as the integer 12500.
constexpr double kThousandths = 1000.0;
// Also sizes the byte array in start_tables, so the check there and the array change together.
constexpr uint16_t kMaxStartAxes = 9;
// Sizes the float scratch arrays in load_cam as well as the slots of the cam packet.
constexpr size_t kCamPerPacket = 30;
constexpr uint64_t kCamMaxPoints = 1000;

// What a table carries besides its positions and times.
enum class Extra : uint8_t { kNone, kPerPoint, kStartEnd };

// Everything that differs between the motion loaders. The setup command goes out once per table,
// command once per packet of at most per_packet points.
struct Kind {
  const char* name;  // the loader, for its trace line
  uint16_t setup;
  uint16_t command;
  uint16_t per_packet;
  uint64_t max_points;
  Extra extra;
};

// At the limit of 5000 points this makes 334 packets, numbered 0 to 332 with -1 on the last, well
// inside int16_t.
constexpr Kind kPvt{"pax_pvt_table_unit", kCmdPvtEnter, kCmdPvtTable, 15, 5000, Extra::kPerPoint};
// Shares the enter command with kPvt; the packet command alone tells the card that the third
// column holds percentages.
constexpr Kind kPts{"pax_pts_table_unit", kCmdPvtEnter, kCmdPvtPercent, 15, 1000, Extra::kPerPoint};
// Has no per-point column; the two velocities are repeated in every packet instead.
constexpr Kind kPvts{"pax_pvts_table_unit", kCmdPvtEnter, kCmdPvtComplete, 10, 5000, Extra::kStartEnd};
// Has its own enter command, and two columns only, positions and times.
constexpr Kind kPt{"pax_ptt_table_unit", kCmdPtEnter, kCmdPtTable, 30, 1000, Extra::kNone};
// Must be at least the largest per_packet above, because send_points sizes its stack arrays with
// it.
constexpr uint16_t kMaxPerPacket = 30;
constexpr uint64_t kMinPoints = 2;

// One table packet: head, then k slots of positions, of times and of the per-point doubles
// (or the two table-wide velocities); slots past n stay zero.
template <class Pos>
int send_table_packet(uint16_t connect_no, const Kind& kind, int16_t sequence, uint16_t axis, uint16_t n,
                      const Pos* pos, const uint32_t* time_ms, const double* per_point, const double* start_end) {
  // The bound on n also keeps the unsigned subtraction for the empty slots from wrapping.
  if (n > kind.per_packet || !fit_bytes(axis)) return kErrArg;
  // An empty packet may come with null arrays; only a packet with points needs them.
  if (n > 0 && (pos == nullptr || time_ms == nullptr)) return kErrArg;
  if (n > 0 && kind.extra == Extra::kPerPoint && per_point == nullptr) return kErrArg;
  const size_t empty = kind.per_packet - n;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kind.command);
  // The head is four bytes: two of sequence, one of axis, one of point count.
  w.put(sequence).put(static_cast<uint8_t>(axis)).put(static_cast<uint8_t>(n));
  // Padding gives every column a fixed place whatever n is. With 15 slots and int32_t positions, n
  // = 2 writes 8 bytes and 52 zeros, so the times still start 60 bytes after the first position.
  w.array(pos, n).zeros(empty * sizeof(Pos));
  w.array(time_ms, n).zeros(empty * sizeof(uint32_t));
  if (kind.extra == Extra::kPerPoint) w.array(per_point, n).zeros(empty * sizeof(double));
  // start_end is not checked for null, so whoever passes a kStartEnd kind must supply two values.
  if (kind.extra == Extra::kStartEnd) w.put(start_end[0]).put(start_end[1]);
  return send_packet(connect_no, w, reply);
}

// Announces a table of count points for the axis. The count is passed on unchecked; load_table
// limits it beforehand.
int send_enter(uint16_t connect_no, uint16_t command, uint16_t axis, int32_t count) {
  if (!fit_bytes(axis)) return kErrArg;
  return send_fields(connect_no, command, static_cast<uint8_t>(axis), count);
}

// The caller's points of one table.
struct Points {
  // Borrowed pointers, read only while the load call runs. Times are in seconds and run parallel
  // to pos and extra.
  const double* time;
  const double* pos;
  const double* extra;  // per-point velocities or percentages
  // Read only for kStartEnd; the other loaders fill in zeros.
  double start_end[2];
};

// The comparison comes first and is false for NaN as well as for negative times, so neither
// reaches the conversion.
bool time_ok(double t, uint32_t& ms) { return t >= 0 && to_u32(t, kMs, ms); }

// Every double of the table, before anything is sent: a table is never left half loaded
// because of a point the library could have refused.
bool points_ok(const Kind& kind, const Points& p, size_t count, bool compact) {
  // Null arrays are refused here, before the loop below reads them.
  if (p.time == nullptr || p.pos == nullptr) return false;
  if (kind.extra == Extra::kPerPoint && p.extra == nullptr) return false;
  if (kind.extra == Extra::kStartEnd && !(std::isfinite(p.start_end[0]) && std::isfinite(p.start_end[1]))) {
    return false;
  }
  // The converted values are thrown away; only whether they fit matters. send_points runs the same
  // conversions again and can therefore ignore their results.
  for (size_t i = 0; i < count; ++i) {
    uint32_t ms = 0;
    int32_t thousandths = 0;
    if (!time_ok(p.time[i], ms)) return false;
    // Which test applies depends on the layout. Compact positions must fit an int32_t after
    // scaling, so 3000000 units (3000000000 thousandths) is refused there but accepted as a
    // double.
    if (compact ? !to_i32(p.pos[i], kThousandths, thousandths) : !std::isfinite(p.pos[i])) return false;
    if (kind.extra == Extra::kPerPoint && !std::isfinite(p.extra[i])) return false;
  }
  return true;
}

// Converts and sends the points [first, first + n) as one packet; the points were checked.
int send_points(uint16_t connect_no, const Kind& kind, uint16_t axis, const Points& p, bool compact,
                int16_t sequence, size_t first, uint16_t n) {
  uint32_t ms[kMaxPerPacket];
  // The result is ignored because points_ok has already accepted each of these times.
  for (uint16_t i = 0; i < n; ++i) time_ok(p.time[first + i], ms[i]);
  // The offset is added only for kinds that have a per-point column, since extra is null for the
  // others.
  const double* extra = kind.extra == Extra::kPerPoint ? p.extra + first : nullptr;
  // Double positions go straight from the caller's array without a copy; only the compact layout
  // needs a converted buffer.
  if (!compact) {
    return send_table_packet(connect_no, kind, sequence, axis, n, p.pos + first, ms, extra, p.start_end);
  }
  int32_t pos[kMaxPerPacket];
  for (uint16_t i = 0; i < n; ++i) to_i32(p.pos[first + i], kThousandths, pos[i]);
  return send_table_packet(connect_no, kind, sequence, axis, n, pos, ms, extra, p.start_end);
}

// Runs every check before the first packet, so a refused argument leaves the card's table as it
// was. A failure after the enter command stops the load and returns that code.
int load_table(uint16_t connect_no, const Kind& kind, uint16_t axis, uint64_t count, const Points& p) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // Bounding the count first keeps the narrowing casts below exact and limits how far points_ok
  // reads.
  if (count < kMinPoints || count > kind.max_points) return kErrArg;
  if (check_axis(connect_no, axis) != kOk) return kErrArg;
  // Cards whose level is not newer than PAX_CONTI_IO_LEVEL get int32_t thousandths, the others
  // doubles. The choice is made once, so checking and sending agree on the layout.
  const bool compact = !level_is_newer(connect_no, PAX_CONTI_IO_LEVEL);
  const auto n = static_cast<size_t>(count);
  if (!points_ok(kind, p, n, compact)) return kErrArg;
  // The enter command carries the total count and has to be accepted before any points follow.
  const int rc = send_enter(connect_no, kind.setup, axis, static_cast<int32_t>(count));
  if (rc != kOk) return rc;
  // For 32 points of kPvt this sends 0 to 14 as sequence 0, 15 to 29 as sequence 1, and the last
  // two as sequence -1.
  return send_in_packets(n, kind.per_packet, [&](int16_t sequence, size_t first, uint16_t k) {
    return send_points(connect_no, kind, axis, p, compact, sequence, first, k);
  });
}

// The line number is a parameter so that the trace shows the public function's own __LINE__ rather
// than this one. Refused loads are passed to trace too.
uint16_t traced_load(const Kind& kind, unsigned line, uint16_t connect_no, uint16_t axis, uint64_t count,
                     const Points& p) {
  const int rc = load_table(connect_no, kind, axis, count, p);
  // count is narrowed to long only to match %ld; the load itself used the full value.
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,axis:%d,count=%ld,return:%d\r\n", kTraceSrc, line, kind.name, connect_no, axis,
        static_cast<long>(count), rc);
  return api_result(rc);
}

// Sends one cam packet: five bytes of head, then 30 master and 30 slave floats, 245 bytes for any
// n. The packet names the slave axis alone; the master was given with the enter command.
int send_cam_packet(uint16_t connect_no, int16_t sequence, int16_t slave_axis, uint16_t n, const float* master,
                    const float* slave) {
  if (n > kCamPerPacket || (n > 0 && (master == nullptr || slave == nullptr))) return kErrArg;
  // Counted in bytes, unlike in send_table_packet. With n = 10 each column is 40 bytes of data and
  // 80 zeros.
  const size_t empty = (kCamPerPacket - n) * sizeof(float);
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdCamTable);
  w.put(sequence).put(slave_axis).put(static_cast<uint8_t>(n));
  w.array(master, n).zeros(empty).array(slave, n).zeros(empty);
  return send_packet(connect_no, w, reply);
}

// Expects the connection number and count to have been checked by the caller, as
// pax_cam_table_unit does; it casts and indexes with count directly.
int load_cam(uint16_t connect_no, uint16_t master_axis, uint16_t slave_axis, uint64_t count, const double* master,
             const double* slave, uint16_t src_mode) {
  if (check_axis(connect_no, master_axis) != kOk || check_axis(connect_no, slave_axis) != kOk) return kErrArg;
  if (master == nullptr || slave == nullptr || !fit_bytes(src_mode)) return kErrArg;
  const auto n = static_cast<size_t>(count);
  float f = 0;
  // A trial conversion of both columns before the enter command, so that a value to_f32 refuses is
  // found while nothing has been sent.
  for (size_t i = 0; i < n; ++i) {
    if (!to_f32(master[i], f) || !to_f32(slave[i], f)) return kErrArg;
  }
  const auto slave_no = static_cast<int16_t>(slave_axis);
  const int rc = RVPAX_CamEnter(connect_no, static_cast<int16_t>(master_axis), slave_no, src_mode,
                                static_cast<int32_t>(count));
  if (rc != kOk) return rc;
  return send_in_packets(n, kCamPerPacket, [&](int16_t sequence, size_t first, uint16_t k) {
    // Only the first k entries are filled. send_cam_packet reads no further and writes zeros for
    // the rest.
    float m[kCamPerPacket];
    float s[kCamPerPacket];
    for (uint16_t i = 0; i < k; ++i) {
      to_f32(master[first + i], m[i]);
      to_f32(slave[first + i], s[i]);
    }
    return send_cam_packet(connect_no, sequence, slave_no, k, m, s);
  });
}

// Starts the loaded tables of several axes with one message, which is what makes the start common.
// The table kind is not passed, so the command is the same for each loader.
int start_tables(uint16_t connect_no, uint16_t axis_num, const uint16_t* axes) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (axis_num > kMaxStartAxes || (axis_num > 0 && axes == nullptr)) return kErrArg;
  // Byte 0 is the axis count and the axes follow: axes 2 and 5 give the bytes 2, 2, 5 and a length
  // of 3.
  uint8_t bytes[kMaxStartAxes + 1] = {static_cast<uint8_t>(axis_num)};
  for (uint16_t i = 0; i < axis_num; ++i) {
    // Every axis is checked before the message goes out, so one bad entry means that no axis is
    // started.
    if (check_axis(connect_no, axes[i]) != kOk) return kErrArg;
    bytes[i + 1] = static_cast<uint8_t>(axes[i]);
  }
  return RVPAX_SendDataNMsg(connect_no, kCmdPvtMove, bytes, static_cast<uint16_t>(axis_num + 1));
}

// Shared by both cam starts, which differ only in the command; the axis travels as 16 bits here,
// not as one byte.
int send_axis16(uint16_t connect_no, uint16_t command, uint16_t axis) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (check_axis(connect_no, axis) != kOk) return kErrArg;
  return RVPAX_SendData16Msg(connect_no, command, axis);
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::kErrObsolete;
using pax::kTraceSrc;
using pax::trace;

extern "C" {

// ---- command layer ----

PAX_API int RVPAX_PvtEnter(uint16_t connect_no, uint16_t axis, int32_t count) {
  return pax::send_enter(connect_no, pax::kCmdPvtEnter, axis, count);
}
PAX_API int RVPAX_PtEnter(uint16_t connect_no, uint16_t axis, int32_t count) {
  return pax::send_enter(connect_no, pax::kCmdPtEnter, axis, count);
}

// Positions are already in thousandths and times in milliseconds, because this layer converts
// nothing. It sends one packet of at most 15 points.
PAX_API int RVPAX_PvtTable(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n, const int32_t* pos,
                           const uint32_t* time_ms, const double* vel) {
  return pax::send_table_packet(connect_no, pax::kPvt, sequence, axis, n, pos, time_ms, vel, nullptr);
}
// Same command and sequence rules as RVPAX_PvtTable; only the position column widens from 4 to 8
// bytes a slot, and the layout has to suit the card's level.
PAX_API int RVPAX_PvtTableEx(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n, const double* pos,
                             const uint32_t* time_ms, const double* vel) {
  return pax::send_table_packet(connect_no, pax::kPvt, sequence, axis, n, pos, time_ms, vel, nullptr);
}
PAX_API int RVPAX_PvtTablePercent(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n,
                                  const int32_t* pos, const uint32_t* time_ms, const double* percent) {
  return pax::send_table_packet(connect_no, pax::kPts, sequence, axis, n, pos, time_ms, percent, nullptr);
}
PAX_API int RVPAX_PvtTablePercentEx(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n,
                                    const double* pos, const uint32_t* time_ms, const double* percent) {
  return pax::send_table_packet(connect_no, pax::kPts, sequence, axis, n, pos, time_ms, percent, nullptr);
}
// The caller repeats both velocities for each packet; n is limited to 10.
PAX_API int RVPAX_PvtTableComplete(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n,
                                   const int32_t* pos, const uint32_t* time_ms, double start_vel, double end_vel) {
  const double v[] = {start_vel, end_vel};
  return pax::send_table_packet(connect_no, pax::kPvts, sequence, axis, n, pos, time_ms, nullptr, v);
}
PAX_API int RVPAX_PvtTableCompleteEx(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n,
                                     const double* pos, const uint32_t* time_ms, double start_vel,
                                     double end_vel) {
  const double v[] = {start_vel, end_vel};
  return pax::send_table_packet(connect_no, pax::kPvts, sequence, axis, n, pos, time_ms, nullptr, v);
}
PAX_API int RVPAX_PtTable(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n, const int32_t* pos,
                          const uint32_t* time_ms) {
  return pax::send_table_packet(connect_no, pax::kPt, sequence, axis, n, pos, time_ms, nullptr, nullptr);
}
PAX_API int RVPAX_PtTableEx(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n, const double* pos,
                            const uint32_t* time_ms) {
  return pax::send_table_packet(connect_no, pax::kPt, sequence, axis, n, pos, time_ms, nullptr, nullptr);
}

// Axes are sent as given, without a check that the card has them; load_cam makes that check before
// calling.
PAX_API int RVPAX_CamEnter(uint16_t connect_no, int16_t master_axis, int16_t slave_axis, uint16_t src_mode,
                           int32_t count) {
  if (!pax::fit_bytes(src_mode)) return pax::kErrArg;
  return pax::send_fields(connect_no, pax::kCmdCamEnter, master_axis, slave_axis, static_cast<uint8_t>(src_mode),
                          count);
}
PAX_API int RVPAX_CamTable(uint16_t connect_no, int16_t sequence, int16_t slave_axis, uint16_t n,
                           const float* master, const float* slave) {
  return pax::send_cam_packet(connect_no, sequence, slave_axis, n, master, slave);
}

// ---- tables ----

PAX_API uint16_t pax_pvt_table_unit(uint16_t ConnectNo, uint16_t axis, uint64_t count, const double* pTime,
                                    const double* pPos, const double* pVel) {
  return pax::traced_load(pax::kPvt, __LINE__, ConnectNo, axis, count, {pTime, pPos, pVel, {0, 0}});
}
PAX_API uint16_t pax_pts_table_unit(uint16_t ConnectNo, uint16_t axis, uint64_t count, const double* pTime,
                                    const double* pPos, const double* pPercent) {
  return pax::traced_load(pax::kPts, __LINE__, ConnectNo, axis, count, {pTime, pPos, pPercent, {0, 0}});
}
// The velocities go into start_end, so the per-point pointer stays null, which points_ok accepts
// for this kind.
PAX_API uint16_t pax_pvts_table_unit(uint16_t ConnectNo, uint16_t axis, uint64_t count, const double* pTime,
                                     const double* pPos, double StartVel, double EndVel) {
  return pax::traced_load(pax::kPvts, __LINE__, ConnectNo, axis, count, {pTime, pPos, nullptr, {StartVel, EndVel}});
}
PAX_API uint16_t pax_ptt_table_unit(uint16_t ConnectNo, uint16_t axis, uint64_t count, const double* pTime,
                                    const double* pPos) {
  return pax::traced_load(pax::kPt, __LINE__, ConnectNo, axis, count, {pTime, pPos, nullptr, {0, 0}});
}

PAX_API uint16_t pax_pvt_move(uint16_t ConnectNo, uint16_t AxisNum, const uint16_t* AxisList) {
  return api_result(pax::start_tables(ConnectNo, AxisNum, AxisList));
}

// ---- cam ----

PAX_API uint16_t pax_cam_table_unit(uint16_t ConnectNo, uint16_t MasterAxisNo, uint16_t SlaveAxisNo, uint64_t Count,
                                    const double* pMasterPos, const double* pSlavePos, uint16_t SrcMode) {
  // These two refusals return directly, without a trace call. They are also the checks that
  // load_cam relies on.
  if (pax::bad_connect(ConnectNo)) return pax::kErrNoConnection;
  if (Count < pax::kMinPoints || Count > pax::kCamMaxPoints) return pax::kErrArg;
  const int rc = pax::load_cam(ConnectNo, MasterAxisNo, SlaveAxisNo, Count, pMasterPos, pSlavePos, SrcMode);
  trace(rc, "%s,L:%u,pax_cam_table_unit:ConnectNo:%d,MasterAxisNo:%d,SlaveAxisNo:%d,Count:%ld,SrcMode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, MasterAxisNo, SlaveAxisNo, static_cast<long>(Count), SrcMode, rc);
  return api_result(rc);
}

// Needs the axis to have its cam table already; this call sends only the axis number.
PAX_API uint16_t pax_cam_move(uint16_t ConnectNo, uint16_t axis) {
  return api_result(pax::send_axis16(ConnectNo, pax::kCmdCamMove, axis));
}
PAX_API uint16_t pax_cam_move_cycle(uint16_t ConnectNo, uint16_t axis) {
  return api_result(pax::send_axis16(ConnectNo, pax::kCmdCamMoveCycle, axis));
}

// ---- obsolete ----

PAX_API uint16_t pax_PvtTable(uint16_t, uint16_t, uint64_t, double*, long*, double*) { return kErrObsolete; }
// No argument is read and nothing is sent; the caller gets kErrObsolete whatever it passes.
PAX_API uint16_t pax_PtsTable(uint16_t, uint16_t, uint64_t, double*, long*, double*) { return kErrObsolete; }
PAX_API uint16_t pax_PvtsTable(uint16_t, uint16_t, uint64_t, double*, long*, double, double) { return kErrObsolete; }
PAX_API uint16_t pax_PttTable(uint16_t, uint16_t, uint64_t, double*, long*) { return kErrObsolete; }
PAX_API uint16_t pax_PvtMove(uint16_t, uint16_t, uint16_t*) { return kErrObsolete; }

}  // extern "C"
