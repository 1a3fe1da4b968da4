// Electronic gears: engage, position engage, scale update, their read-back and states, the
// disengage, the master-follow setting and the integer path gear packet of the command layer.
#include <algorithm>
#include <cmath>

#include "api/common.h"
#include "api/coord.h"
#include "command/senders.h"
#include "pax/pax_tables.h"
#include "support/trace.h"

namespace pax {
namespace {

// Packs electronic gear and master-follow requests into byte packets and unpacks the replies at
// fixed offsets. The public pax_ functions check the axis, gather their separate values into an
// array and hand over to a helper, which is shared with the RVPAX_ command layer. Read-back runs
// the other way: the helper decodes the whole reply into locals, and outputs are written only
// after every field was found. The path gear packet differs in that it joins a list, so it flushes
// the segments the host still holds before it is sent.
enum : uint16_t {
  kCmdSetFollow = 192,
  kCmdGetFollow = 193,
  kCmdGearIn = 541,
  kCmdGetGearIn = 542,
  kCmdGearScale = 543,
  kCmdGearInPos = 544,
  kCmdGetGearInPos = 545,
  kCmdGearState = 546,
  kCmdGearAborted = 547,
  kCmdGearOut = 548,
};

// Length of the vals arrays of the gear-in calls; callers of the command layer must supply that
// many doubles.
constexpr size_t kGearVals = 5;
// Position engage carries eight doubles, plus a separate 64-bit integer after them.
constexpr size_t kGearPosVals = 8;
constexpr size_t kReservedGap = 4;  // bytes 6..9 of the follow packets
constexpr double kFollowRatio = 1.0;  // the only ratio the follow setting knows

// The wire order is not the parameter order: opt3, opt1, axis, v[0], opt2, then v[1] to v[4].
// get_gear_in relies on the same interleaving.
int gear_in(uint16_t connect_no, uint16_t axis, uint16_t opt1, uint16_t opt2, uint16_t opt3, const double* v) {
  // Options and axis arrive as 16 bits but have one byte each in the packet, so 256 is refused
  // rather than cut to 0.
  if (v == nullptr || !fit_bytes(axis, opt1, opt2, opt3)) return kErrArg;
  return send_fields(connect_no, kCmdGearIn, static_cast<uint8_t>(opt3), static_cast<uint8_t>(opt1),
                     static_cast<uint8_t>(axis), v[0], static_cast<uint8_t>(opt2), v[1], v[2], v[3], v[4]);
}

// Reads the engaged settings back. Any output pointer may be null, and none is written unless the
// send succeeded and the reply was complete.
int get_gear_in(uint16_t connect_no, uint16_t axis, uint8_t* opt1, uint8_t* opt2, uint8_t* opt3, double* vals) {
  if (!fit_bytes(axis)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdGetGearIn);
  w.put(static_cast<uint8_t>(axis));
  const int rc = send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint8_t o1 = 0, o2 = 0, o3 = 0;
  double v[kGearVals] = {};
  // The reply follows the order of the request without the axis: opt3 at 0, opt1 at 1, the first
  // double at 2 to 9, opt2 at 10, and the other four doubles from 11 in steps of 8.
  if (!r.field(0, o3) || !r.field(1, o1) || !r.field(2, v[0]) || !r.field(10, o2) || !r.field(11, v[1]) ||
      !r.field(19, v[2]) || !r.field(27, v[3]) || !r.field(35, v[4])) {
    return kErrReply;
  }
  if (opt1 != nullptr) *opt1 = o1;
  if (opt2 != nullptr) *opt2 = o2;
  if (opt3 != nullptr) *opt3 = o3;
  if (vals != nullptr) std::copy(v, v + kGearVals, vals);
  return kOk;
}

// Here the four bytes come together, in the order opt3, opt1, axis, opt2. Eight doubles and val9
// follow, which makes 76 bytes after the packet head.
int gear_in_pos(uint16_t connect_no, uint16_t axis, uint16_t opt1, uint16_t opt2, uint16_t opt3, const double* v,
                uint64_t val9) {
  if (v == nullptr || !fit_bytes(axis, opt1, opt2, opt3)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdGearInPos);
  w.put(static_cast<uint8_t>(opt3)).put(static_cast<uint8_t>(opt1)).put(static_cast<uint8_t>(axis));
  w.put(static_cast<uint8_t>(opt2)).array(v, kGearPosVals).put(val9);
  return send_packet(connect_no, w, reply);
}

int get_gear_in_pos(uint16_t connect_no, uint16_t axis, uint8_t* opt1, uint8_t* opt2, uint8_t* opt3, double* vals,
                    uint64_t* val9) {
  if (!fit_bytes(axis)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdGetGearInPos);
  w.put(static_cast<uint8_t>(axis));
  const int rc = send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  // Holds the options in reply order, opt3, opt1, opt2, which is why the copies below do not match
  // their indexes.
  uint8_t o[3] = {};
  double v[kGearPosVals] = {};
  uint64_t v9 = 0;
  // The doubles start at 3 and take 64 bytes, so val9 is read at 67. Reading them as a whole array
  // ties that offset to kGearPosVals.
  if (!r.field(0, o) || !r.field(3, v) || !r.field(3 + sizeof v, v9)) return kErrReply;
  if (opt3 != nullptr) *opt3 = o[0];
  if (opt1 != nullptr) *opt1 = o[1];
  if (opt2 != nullptr) *opt2 = o[2];
  if (vals != nullptr) std::copy(v, v + kGearPosVals, vals);
  if (val9 != nullptr) *val9 = v9;
  return kOk;
}

// Gear calls answer 2 for a connection number above 254, and for an axis the card lacks.
int gear_axis(uint16_t connect_no, uint16_t axis) { return check_axis(connect_no, axis); }

// Shared by the engaged and aborted queries, which differ only in the command. The card answers
// with one byte, widened for the caller; on failure *state keeps its old value.
int read_gear_state(uint16_t connect_no, uint16_t command, uint16_t axis, uint16_t* state) {
  int rc = gear_axis(connect_no, axis);
  if (rc != kOk) return rc;
  uint8_t s = 0;
  rc = RVPAX_Send8GetData8Msg(connect_no, command, static_cast<uint8_t>(axis), &s);
  if (rc == kOk && state != nullptr) *state = s;
  return rc;
}

// Lets callers of the read functions pass null for values they do not want.
void put(double* out, double v) {
  if (out != nullptr) *out = v;
}
// Overload for the options: the command layer delivers bytes, while the public functions hand out
// uint16_t.
void put(uint16_t* out, uint8_t v) {
  if (out != nullptr) *out = v;
}

int set_follow(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t master_axis, double ratio) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // The ratio has no field in the packet: refusing it beats a getter that reports 1.0.
  if (ratio != kFollowRatio || !fit_bytes(enable)) return kErrArg;
  if (check_axis(connect_no, axis) != kOk || check_axis(connect_no, master_axis) != kOk) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdSetFollow);
  // After the four reserved bytes come master, axis and the enable byte. The master precedes the
  // axis, the reverse of the parameter order.
  w.zeros(kReservedGap).put(master_axis).put(axis).put(static_cast<uint8_t>(enable));
  return send_packet(connect_no, w, reply);
}

// Reads the follow setting back. The ratio is not in the reply; it is filled with the constant
// that set_follow insists on.
int get_follow(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* master_axis, double* ratio) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (check_axis(connect_no, axis) != kOk) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdGetFollow);
  // The query has the same shape as the set packet, with zeros where master and enable would be.
  w.zeros(kReservedGap).put(uint16_t{0}).put(axis).put(uint8_t{0});
  const int rc = send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  int16_t master = 0;
  uint8_t on = 0;
  // Master sits at offset 0 and enable at 4; the bytes between are not read. The reserved gap of
  // the request does not appear in these offsets.
  if (!r.field(0, master) || !r.field(4, on)) return kErrReply;
  // The signed value is reinterpreted, so a reply of -1 reaches the caller as 65535.
  if (master_axis != nullptr) *master_axis = static_cast<uint16_t>(master);
  if (enable != nullptr) *enable = on;
  if (ratio != nullptr) *ratio = kFollowRatio;
  return kOk;
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::kErrArg;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace;

extern "C" {

// ---- command layer ----

PAX_API int RVPAX_Motion_Gear_In(uint16_t connect_no, uint16_t axis, uint16_t opt1, uint16_t opt2, uint16_t opt3,
                                 const double* vals) {
  return pax::gear_in(connect_no, axis, opt1, opt2, opt3, vals);
}
PAX_API int RVPAX_Motion_Get_Gear_In(uint16_t connect_no, uint16_t axis, uint8_t* opt1, uint8_t* opt2,
                                     uint8_t* opt3, double* vals) {
  return pax::get_gear_in(connect_no, axis, opt1, opt2, opt3, vals);
}
// Sends the axis and five doubles without options. Unlike pax_gear_update_scale it does not check
// that the card has the axis.
PAX_API int RVPAX_Motion_Update_Gear_Scale(uint16_t connect_no, uint16_t axis, const double* vals) {
  if (vals == nullptr || !pax::fit_bytes(axis)) return kErrArg;
  return pax::send_fields(connect_no, pax::kCmdGearScale, static_cast<uint8_t>(axis), vals[0], vals[1], vals[2],
                          vals[3], vals[4]);
}
PAX_API int RVPAX_Motion_Gear_In_Pos(uint16_t connect_no, uint16_t axis, uint16_t opt1, uint16_t opt2,
                                     uint16_t opt3, const double* vals, uint64_t val9) {
  return pax::gear_in_pos(connect_no, axis, opt1, opt2, opt3, vals, val9);
}
PAX_API int RVPAX_Motion_Get_Gear_In_Pos(uint16_t connect_no, uint16_t axis, uint8_t* opt1, uint8_t* opt2,
                                         uint8_t* opt3, double* vals, uint64_t* val9) {
  return pax::get_gear_in_pos(connect_no, axis, opt1, opt2, opt3, vals, val9);
}

// Appends a gear entry to the list of Crd. The command number comes from the caller, and distance
// is an integer that is sent unconverted.
PAX_API int RVPAX_ContiGear(uint16_t connect_no, uint16_t command, uint16_t Crd, uint16_t axis, int32_t distance,
                            uint8_t mode, uint8_t option, int32_t mark) {
  // List and axis are checked before the flush, so a refused call does not push out the pending
  // segments.
  int rc = pax::check_crd(connect_no, Crd);
  if (rc != kOk) return rc;
  if (!pax::fit_bytes(axis)) return kErrArg;
  // Segments the host still holds for this list go first, so the list keeps its order.
  rc = pax::conti_flush(connect_no, Crd);
  if (rc != kOk) return rc;
  uint8_t request[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(request, sizeof request, command);
  w.zeros(pax::kReservedGap).put(mark).put(static_cast<uint8_t>(Crd)).put(static_cast<uint8_t>(axis));
  // Mode is widened to four bytes for the packet while option stays a single byte; the field
  // widths are part of the layout.
  w.put(distance).put(static_cast<uint32_t>(mode)).put(option);
  // The code is kept rather than returned at once, so the position is marked unknown after a
  // failed send too.
  rc = pax::send_packet(connect_no, w, reply);
  // The host does not follow where this entry leaves the axis.
  pax::conti_mark_unknown(connect_no, Crd);
  return rc;
}

// ---- gear ----

PAX_API uint16_t pax_gear_in(uint16_t ConnectNo, uint16_t axis, uint16_t opt1, uint16_t opt2, uint16_t opt3,
                             double val1, double val2, double val3, double val4, double val5) {
  // Whatever code the axis check gives, the caller sees kErrArg.
  if (pax::gear_axis(ConnectNo, axis) != kOk) return kErrArg;
  const double v[] = {val1, val2, val3, val4, val5};
  return api_result(pax::gear_in(ConnectNo, axis, opt1, opt2, opt3, v));
}

// opt3 comes last in the parameter list but is passed third to the helper. Each output may be
// null.
PAX_API uint16_t pax_gear_in_read(uint16_t ConnectNo, uint16_t axis, uint16_t* opt1, uint16_t* opt2, double* val1,
                                  double* val2, double* val3, double* val4, double* val5, uint16_t* opt3) {
  if (pax::gear_axis(ConnectNo, axis) != kOk) return kErrArg;
  // Locals receive the bytes because the caller's pointers are uint16_t; they are copied out only
  // after success.
  uint8_t o1 = 0, o2 = 0, o3 = 0;
  double v[pax::kGearVals] = {};
  const int rc = pax::get_gear_in(ConnectNo, axis, &o1, &o2, &o3, v);
  if (rc != kOk) return api_result(rc);
  pax::put(opt1, o1);
  pax::put(opt2, o2);
  pax::put(opt3, o3);
  // Must list the pointers in the order of v, since the loop pairs them by index.
  double* outs[] = {val1, val2, val3, val4, val5};
  for (size_t i = 0; i < pax::kGearVals; ++i) pax::put(outs[i], v[i]);
  return kOk;
}

PAX_API uint16_t pax_gear_update_scale(uint16_t ConnectNo, uint16_t axis, double val1, double val2, double val3,
                                       double val4, double val5) {
  if (pax::gear_axis(ConnectNo, axis) != kOk) return kErrArg;
  const double v[] = {val1, val2, val3, val4, val5};
  return api_result(RVPAX_Motion_Update_Gear_Scale(ConnectNo, axis, v));
}

// The pointer parameter is ignored. The eight doubles keep their order into the packet, and val9
// stays an integer.
PAX_API uint16_t pax_gear_in_pos(uint16_t ConnectNo, uint16_t axis, uint16_t opt1, uint16_t opt2, uint16_t opt3,
                                 void* /*unused*/, double val1, double val2, double val3, double val4, double val5,
                                 double val6, double val7, double val8, uint64_t val9) {
  if (pax::gear_axis(ConnectNo, axis) != kOk) return kErrArg;
  const double v[] = {val1, val2, val3, val4, val5, val6, val7, val8};
  return api_result(pax::gear_in_pos(ConnectNo, axis, opt1, opt2, opt3, v, val9));
}

PAX_API uint16_t pax_gear_in_pos_read(uint16_t ConnectNo, uint16_t axis, uint16_t* opt1, uint16_t* opt2,
                                      double* val1, double* val2, double* val3, double* val4, double* val5,
                                      double* val6, double* val7, double* val8, uint64_t* val9, uint16_t* opt3) {
  if (pax::gear_axis(ConnectNo, axis) != kOk) return kErrArg;
  uint8_t o1 = 0, o2 = 0, o3 = 0;
  double v[pax::kGearPosVals] = {};
  uint64_t v9 = 0;
  const int rc = pax::get_gear_in_pos(ConnectNo, axis, &o1, &o2, &o3, v, &v9);
  if (rc != kOk) return api_result(rc);
  pax::put(opt1, o1);
  pax::put(opt2, o2);
  pax::put(opt3, o3);
  // Eight entries to match kGearPosVals; the loop below runs to that constant, not to the array's
  // own size.
  double* outs[] = {val1, val2, val3, val4, val5, val6, val7, val8};
  for (size_t i = 0; i < pax::kGearPosVals; ++i) pax::put(outs[i], v[i]);
  if (val9 != nullptr) *val9 = v9;
  return kOk;
}

// State is written only on success, so a caller should look at the return value first.
PAX_API uint16_t pax_gear_in_state(uint16_t ConnectNo, uint16_t axis, uint16_t* state) {
  return api_result(pax::read_gear_state(ConnectNo, pax::kCmdGearState, axis, state));
}
PAX_API uint16_t pax_get_gear_aborted_state(uint16_t ConnectNo, uint16_t axis, uint16_t* state) {
  return api_result(pax::read_gear_state(ConnectNo, pax::kCmdGearAborted, axis, state));
}
// Disengages with a one-byte message holding just the axis.
PAX_API uint16_t pax_gear_out(uint16_t ConnectNo, uint16_t axis) {
  if (pax::gear_axis(ConnectNo, axis) != kOk) return kErrArg;
  return api_result(RVPAX_SendData8Msg(ConnectNo, pax::kCmdGearOut, static_cast<uint8_t>(axis)));
}

// ---- master follow ----

PAX_API uint16_t pax_set_gear_follow_profile(uint16_t ConnectNo, uint16_t axis, uint16_t enable,
                                             uint16_t master_axis, double ratio) {
  // The checks are inside set_follow, so a refused ratio or axis also passes through the trace
  // call below.
  const int rc = pax::set_follow(ConnectNo, axis, enable, master_axis, ratio);
  trace(rc,
        "%s,L:%u,pax_set_gear_follow_profile:ConnectNo:%d,axis:%d,enable:%d,master_axis:%d,ratio:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, axis, enable, master_axis, ratio, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_gear_follow_profile(uint16_t ConnectNo, uint16_t axis, uint16_t* enable,
                                             uint16_t* master_axis, double* ratio) {
  const int rc = pax::get_follow(ConnectNo, axis, enable, master_axis, ratio);
  // On failure the outputs were not written, so the trace prints zeros instead of reading the
  // caller's variables. Null outputs are also printed as zero.
  const bool ok = rc == kOk;
  trace(rc,
        "%s,L:%u,pax_get_gear_follow_profile:ConnectNo:%d,axis:%d,enable:%d,master_axis:%d,ratio:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, axis, ok && enable ? *enable : 0, ok && master_axis ? *master_axis : 0,
        ok && ratio ? *ratio : 0.0, rc);
  return api_result(rc);
}

}  // extern "C"
