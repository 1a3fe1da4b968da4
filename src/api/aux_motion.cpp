// Auxiliary motion options: distance to start and its flag, the trajectory-displacement
// follower's axis list, tangent following, axis-conflict protection and acute-angle
// deceleration. Records are packed (f64 fields at odd offsets), so every field is copied.
#include <algorithm>
#include <cmath>

#include "api/common.h"
#include "api/fixed_reply.h"
#include "command/settings.h"
#include "pax/pax_aux.h"
#include "pax/pax_settings.h"
#include "support/trace.h"

namespace pax {
namespace {

// Builds controller requests for a handful of auxiliary motion options and unpacks the replies
// into the caller's variables. The exported pax_ calls check arguments and, in several groups, the
// connection number, then go through an internal function that range-checks values, packs them in
// wire order and does one exchange. Getters copy a packed reply into a local byte array and take
// fields out at fixed offsets; the follower list is the exception, since its reply varies in
// length. Two on/off switches travel as controller settings instead of commands of their own.
// Nothing is kept between calls, and results are narrowed to 16 bits by api_result on the way out.
enum : uint16_t {
  kCmdSetAcuteAngle = 284,
  kCmdGetAcuteAngle = 285,
  kCmdSetTangentFollow = 434,
  kCmdGetTangentFollow = 435,
  kCmdDisableFollowMove = 436,
  kCmdSetAxisConflict = 486,
  kCmdGetAxisConflict = 487,
  kCmdDistanceToStart = 558,
  kCmdSetFollowAxes = 590,
  kCmdGetFollowAxes = 591,
};

constexpr size_t kDistanceReserved = 4;   // bytes 6..9 of the request
constexpr size_t kDistanceTail = 8;       // bytes 15..22: zero, so the packet is 23 bytes
// With the four reserved bytes, the selector at byte 10 and the i32 parameter at 11..14, these
// eight bytes complete the length: 6 + 4 + 1 + 4 + 8 = 23.
constexpr size_t kDistanceRecord = 13;    // reply payload: 5 bytes, then two i32
constexpr size_t kDistanceFirstAt = 5;
// The controller reports distances as whole thousandths, so a raw 12345 becomes 12.345 and -500
// becomes -0.5. Being a double, it also keeps the division from truncating.
constexpr double kThousandths = 1000.0;
constexpr uint16_t kMaxStartFlag = 1;
// The longest list gives a request of 65 words: crd, the count and 63 axes.
constexpr uint16_t kMaxFollowAxes = 63;
constexpr uint16_t kFollowRoom = 64;      // values of the reply: the count and the axes
constexpr size_t kTangentRecord = 11;     // three u8, f64 at payload offset 3
constexpr size_t kConflictRecord = 21;    // five u8, f64 at 5 and at 13
constexpr size_t kAcuteRecord = 17;       // u8 enable, f64 at 1 and at 9
// The uint8_t type matters as much as the value: request fields take their width from the argument
// type, so this puts exactly one byte in the packet.
constexpr uint8_t kReserved = 0;

// ---- distance to start ----

int distance_to_start(uint16_t connect_no, uint16_t selector, double* first, double* second, int32_t parameter) {
  // The selector travels as one byte, so it is checked before the cast below; without this, 256
  // would silently be sent as 0.
  if (!fit_bytes(selector)) return kErrArg;
  uint8_t rec[kDistanceRecord] = {};
  // The argument order is the byte layout of the request. The casts and the type of parameter set
  // the field widths, so changing a type here shifts everything behind it.
  const int rc = read_record(connect_no, kCmdDistanceToStart, rec, sizeof rec, Gap{kDistanceReserved},
                             static_cast<uint8_t>(selector), parameter, Gap{kDistanceTail})
                     .rc;
  if (rc != kOk) return rc;
  // The first value sits at offset 5 and the second at 9, ending exactly at the 13 bytes of the
  // record. Both are reached only after a successful read, so a failure leaves the caller's
  // variables as they were.
  deliver(first, record_field<int32_t>(rec, kDistanceFirstAt) / kThousandths);
  deliver(second, record_field<int32_t>(rec, kDistanceFirstAt + sizeof(int32_t)) / kThousandths);
  return kOk;
}

// ---- follower list ----

int set_follow_axes(uint16_t connect_no, uint16_t crd, uint16_t num, const uint16_t* axes) {
  // The array has room for 63 axes behind the two leading words, and num is not checked here: the
  // caller must have limited it already, or the copy would run past the end.
  uint16_t values[2 + kMaxFollowAxes] = {crd, num};
  std::copy_n(axes, num, values + 2);
  // The length is counted in words and covers crd and num too: three axes give five words, and an
  // empty list still sends two.
  return RVPAX_SendData16NMsg(connect_no, kCmdSetFollowAxes, values, static_cast<uint16_t>(num + 2));
}

// The reply holds a count and the axes behind it; as many axes as both the count and the
// reply name are copied, and *num says how many.
int get_follow_axes(uint16_t connect_no, uint16_t crd, uint16_t* num, uint16_t* axes) {
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(connect_no, kCmdGetFollowAxes, reply, crd);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint16_t values[kFollowRoom] = {};
  size_t n = 0;
  // The room passed is in bytes, 128 for the 64 words, and n comes back in bytes as well, hence
  // the division below, which also drops an odd trailing byte.
  const int taken = take_run(r, reinterpret_cast<uint8_t*>(values), sizeof values, n);
  if (taken != kOk) return taken;
  const size_t received = n / sizeof(uint16_t);
  // Without even the count word there is nothing to interpret, and received - 1 below would wrap
  // around to a huge unsigned value.
  if (received == 0) return kErrReply;
  // The count word is not trusted alone. If it says 5 but only four words arrived, min(5, 3, 64)
  // copies 3 axes; if it says 2 and ten words arrived, 2 are copied. The caller's array has no
  // size argument, so it must have room for 63 axes.
  const uint16_t copied =
      static_cast<uint16_t>(std::min({size_t{values[0]}, received - 1, size_t{kFollowRoom}}));
  std::copy_n(values + 1, copied, axes);
  *num = copied;
  return kOk;
}

// ---- tangent following ----

int set_tangent(uint16_t connect_no, uint16_t follower, uint16_t v1, uint16_t v2, uint16_t v3, double value) {
  // The four small values are narrowed to bytes below and would lose their high bits if larger
  // than 255. NaN and infinity are also refused here, so they do not reach the controller.
  if (!fit_bytes(follower, v1, v2, v3) || !std::isfinite(value)) return kErrArg;
  return send_fields(connect_no, kCmdSetTangentFollow, static_cast<uint8_t>(follower), static_cast<uint8_t>(v1),
                     static_cast<uint8_t>(v2), static_cast<uint8_t>(v3), value);
}

// Reads the follower's settings back as three bytes and a double. The bytes are widened to
// int16_t, so these outputs lie in 0..255 and are not negative.
int get_tangent(uint16_t connect_no, uint16_t follower, int16_t* v1, int16_t* v2, int16_t* v3, double* value) {
  if (!fit_bytes(follower)) return kErrArg;
  uint8_t rec[kTangentRecord] = {};
  const int rc = read_record(connect_no, kCmdGetTangentFollow, rec, sizeof rec, static_cast<uint8_t>(follower)).rc;
  if (rc != kOk) return rc;
  deliver(v1, rec[0]);
  deliver(v2, rec[1]);
  deliver(v3, rec[2]);
  // Offset 3 is not aligned for a double, so the field is copied out of the record rather than
  // read through a cast pointer.
  deliver(value, record_field<double>(rec, 3));
  return kOk;
}

// ---- axis conflict ----

int set_conflict(uint16_t connect_no, const uint16_t* axes, const uint16_t* dirs, uint16_t stop_mode, double home_dist,
                 double conflict_dist) {
  // This has to come first, because the range check below already reads two elements from both
  // arrays.
  if (axes == nullptr || dirs == nullptr) return kErrArg;
  if (!fit_bytes(axes[0], axes[1], dirs[0], dirs[1], stop_mode) || !std::isfinite(home_dist) ||
      !std::isfinite(conflict_dist)) {
    return kErrArg;
  }
  // The fields go out in the order in which the getter finds them in its reply: axes at 0 and 1,
  // directions at 2 and 3, stop mode at 4, then the doubles at 5 and 13.
  return send_fields(connect_no, kCmdSetAxisConflict, static_cast<uint8_t>(axes[0]), static_cast<uint8_t>(axes[1]),
                     static_cast<uint8_t>(dirs[0]), static_cast<uint8_t>(dirs[1]), static_cast<uint8_t>(stop_mode),
                     home_dist, conflict_dist);
}

// Holds one decoded reply. The zero defaults matter because the traced getter prints these fields
// even after a failed read.
struct Conflict {
  uint16_t axes[2] = {};
  uint16_t dirs[2] = {};
  uint16_t stop_mode = 0;
  double home_dist = 0;
  double conflict_dist = 0;
};

// Fills c on success only; after an error c keeps what it held. The request carries no axis, just
// one zero byte, so the pair of axes is part of the answer and not a key for the lookup.
int get_conflict(uint16_t connect_no, Conflict& c) {
  uint8_t rec[kConflictRecord] = {};
  const int rc = read_record(connect_no, kCmdGetAxisConflict, rec, sizeof rec, kReserved).rc;
  if (rc != kOk) return rc;
  c.axes[0] = rec[0], c.axes[1] = rec[1], c.dirs[0] = rec[2], c.dirs[1] = rec[3], c.stop_mode = rec[4];
  c.home_dist = record_field<double>(rec, 5);
  c.conflict_dist = record_field<double>(rec, 13);
  return kOk;
}

void deliver_conflict(const Conflict& c, uint16_t* axes, uint16_t* dirs, double* home, double* conflict,
                      uint16_t* stop_mode) {
  // Either array may be null and is then skipped; otherwise it must hold two elements, since both
  // are written.
  if (axes != nullptr) std::copy_n(c.axes, 2, axes);
  if (dirs != nullptr) std::copy_n(c.dirs, 2, dirs);
  deliver(home, c.home_dist);
  deliver(conflict, c.conflict_dist);
  deliver(stop_mode, c.stop_mode);
}

// ---- acute angle ----

int set_acute(uint16_t connect_no, uint16_t crd, uint16_t enable, double angle, double speed) {
  // Only enable is checked for byte range; crd is sent as a full 16-bit word and needs no
  // narrowing.
  if (!fit_bytes(enable) || !std::isfinite(angle) || !std::isfinite(speed)) return kErrArg;
  return send_fields(connect_no, kCmdSetAcuteAngle, crd, static_cast<uint8_t>(enable), angle, speed);
}

// Starts at zero so that a failed or skipped read still leaves defined values for the trace line.
struct Acute {
  uint16_t enable = 0;
  double angle = 0;
  double speed = 0;
};

// The reply does not repeat crd: it starts with the enable byte, so the two doubles fall at 1 and
// 9, and 1 + 8 + 8 gives the 17 bytes of the record.
int get_acute(uint16_t connect_no, uint16_t crd, Acute& a) {
  uint8_t rec[kAcuteRecord] = {};
  const int rc = read_record(connect_no, kCmdGetAcuteAngle, rec, sizeof rec, crd).rc;
  if (rc != kOk) return rc;
  a.enable = rec[0];
  a.angle = record_field<double>(rec, 1);
  a.speed = record_field<double>(rec, 9);
  return kOk;
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::bad_connect;
using pax::deliver;
using pax::kErrArg;
using pax::kErrNoConnection;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace;
namespace setting = pax::setting;

extern "C" {

// ---- distance to start ----

PAX_API uint16_t pax_get_distance_to_start(uint16_t ConnectNo, uint16_t selector, double* first, double* second,
                                           int32_t parameter) {
  // No connection check is made here, unlike in most of its neighbours; a bad number is left to
  // the layers below, and a selector above 255 is refused before that.
  return api_result(pax::distance_to_start(ConnectNo, selector, first, second, parameter));
}

PAX_API uint16_t pax_set_start_distance_flag(uint16_t ConnectNo, uint16_t index, uint16_t flag) {
  // A bad connection number gives kErrArg in this pair of calls, not the kErrNoConnection used
  // elsewhere here. The flag may only be 0 or 1, which also makes the cast to a byte lossless.
  if (bad_connect(ConnectNo) || flag > pax::kMaxStartFlag) return kErrArg;
  return api_result(RVPAX_SetSettinguint8(ConnectNo, setting::kStartDistanceFlag, index, static_cast<uint8_t>(flag)));
}

PAX_API uint16_t pax_get_start_distance_flag(uint16_t ConnectNo, uint16_t index, int16_t* flag) {
  if (bad_connect(ConnectNo)) return kErrArg;
  uint8_t v = 0;
  const int rc = pax::get_setting_u8(ConnectNo, setting::kStartDistanceFlag, index, v);
  // Runs whatever the result was, so flag is overwritten even when the read fails; the return code
  // must be checked before the value is used.
  deliver(flag, v);
  return api_result(rc);
}

// ---- follower list ----

PAX_API uint16_t pax_set_axis_follow_trajectory_displacement(uint16_t ConnectNo, uint16_t crd, uint16_t num,
                                                             const uint16_t* axislist) {
  if (bad_connect(ConnectNo)) return kErrNoConnection;
  // The limit protects the fixed array in set_follow_axes. A null list is refused even when num is
  // 0.
  if (num > pax::kMaxFollowAxes || axislist == nullptr) return kErrArg;
  const int rc = pax::set_follow_axes(ConnectNo, crd, num, axislist);
  // The trace shows the first axis only, and not for an empty list, whose array may have no
  // element to read.
  trace(rc, "%s,L:%u,pax_set_axis_follow_trajectory_displacement:ConnectNo:%d,crd:%d,num:%d,axislist:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, crd, num, num != 0 ? axislist[0] : 0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_axis_follow_trajectory_displacement(uint16_t ConnectNo, uint16_t crd, uint16_t* num,
                                                             uint16_t* axislist) {
  if (bad_connect(ConnectNo)) return kErrNoConnection;
  if (num == nullptr || axislist == nullptr) return kErrArg;
  const int rc = pax::get_follow_axes(ConnectNo, crd, num, axislist);
  // The outputs are filled on success only, so after a failure the trace prints zeros instead of
  // whatever the caller's variables happened to hold.
  const bool shown = rc == kOk;
  trace(rc, "%s,L:%u,pax_get_axis_follow_trajectory_displacement:ConnectNo:%d,crd:%d,num:%d,axislist:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, crd, shown ? *num : 0, shown && *num != 0 ? axislist[0] : 0, rc);
  return api_result(rc);
}

// ---- tangent following (no trace) ----

PAX_API int RVPAX_Motion_Set_Tangent_Follow(uint16_t ConnectNo, uint16_t follower, uint16_t value1, uint16_t value2,
                                            uint16_t value3, double value) {
  return pax::set_tangent(ConnectNo, follower, value1, value2, value3, value);
}
PAX_API int RVPAX_Motion_Get_Tangent_Follow_Param(uint16_t ConnectNo, uint16_t follower, int16_t* value1,
                                                  int16_t* value2, int16_t* value3, double* value) {
  return pax::get_tangent(ConnectNo, follower, value1, value2, value3, value);
}
// The connection is checked before the values, so a call that is wrong in both respects returns
// kErrNoConnection rather than kErrArg.
PAX_API uint16_t pax_set_tangent_follow(uint16_t ConnectNo, uint16_t follower, uint16_t value1, uint16_t value2,
                                        uint16_t value3, double value) {
  if (bad_connect(ConnectNo)) return kErrNoConnection;
  return api_result(RVPAX_Motion_Set_Tangent_Follow(ConnectNo, follower, value1, value2, value3, value));
}
PAX_API uint16_t pax_get_tangent_follow_param(uint16_t ConnectNo, uint16_t follower, int16_t* value1,
                                              int16_t* value2, int16_t* value3, double* value) {
  if (bad_connect(ConnectNo)) return kErrNoConnection;
  return api_result(RVPAX_Motion_Get_Tangent_Follow_Param(ConnectNo, follower, value1, value2, value3, value));
}
PAX_API uint16_t pax_disable_follow_move(uint16_t ConnectNo, uint16_t follower) {
  if (bad_connect(ConnectNo)) return kErrNoConnection;
  // The follower goes out as a 16-bit word here, so the byte limit of the set and get calls does
  // not apply.
  return api_result(RVPAX_SendData16Msg(ConnectNo, pax::kCmdDisableFollowMove, follower));
}

// ---- axis conflict: no connection check of its own ----

PAX_API int RVPAX_Motion_Set_Axis_Conflict_Config(uint16_t ConnectNo, const uint16_t* axis_list,
                                                  const uint16_t* axis_depart_dir, uint16_t stop_mode,
                                                  double home_dist, double conflict_dist) {
  return pax::set_conflict(ConnectNo, axis_list, axis_depart_dir, stop_mode, home_dist, conflict_dist);
}

PAX_API int RVPAX_Motion_Get_Axis_Conflict_Config(uint16_t ConnectNo, uint16_t* axis_list, uint16_t* axis_depart_dir,
                                                  double* home_dist, double* conflict_dist, uint16_t* stop_mode) {
  // Decoding into a local first means the caller sees either the complete configuration or no
  // change at all.
  pax::Conflict c;
  const int rc = pax::get_conflict(ConnectNo, c);
  if (rc == kOk) pax::deliver_conflict(c, axis_list, axis_depart_dir, home_dist, conflict_dist, stop_mode);
  return rc;
}

PAX_API uint16_t pax_set_axis_conflict_config_unit(uint16_t ConnectNo, const uint16_t* axis_list,
                                                   const uint16_t* axis_depart_dir, uint16_t stop_mode,
                                                   double home_dist, double conflict_dist) {
  const int rc =
      RVPAX_Motion_Set_Axis_Conflict_Config(ConnectNo, axis_list, axis_depart_dir, stop_mode, home_dist, conflict_dist);
  // Null arrays get this far, because the call above reports them as kErrArg instead of ending the
  // function. The copies let the trace line print zeros for them.
  const uint16_t a[2] = {axis_list ? axis_list[0] : uint16_t{0}, axis_list ? axis_list[1] : uint16_t{0}};
  const uint16_t d[2] = {axis_depart_dir ? axis_depart_dir[0] : uint16_t{0},
                         axis_depart_dir ? axis_depart_dir[1] : uint16_t{0}};
  trace(rc,
        "%s,L:%u,pax_set_axis_conflict_config_unit:ConnectNo:%d,axis_list:%d,%d,axis_depart_dir[0]=%d,%d,home_dist=%f,"
        "conflict_dist=%f,stop_mode=%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, a[0], a[1], d[0], d[1], home_dist, conflict_dist, stop_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_axis_conflict_config_unit(uint16_t ConnectNo, uint16_t* axis_list, uint16_t* axis_depart_dir,
                                                   double* home_dist, double* conflict_dist, uint16_t* stop_mode) {
  // Uses the internal reader rather than the RVPAX_ call so that the decoded values are at hand
  // for the trace, even when the caller passed null for some outputs.
  pax::Conflict c;
  const int rc = pax::get_conflict(ConnectNo, c);
  if (rc == kOk) pax::deliver_conflict(c, axis_list, axis_depart_dir, home_dist, conflict_dist, stop_mode);
  trace(rc,
        "%s,L:%u,%s:ConnectNo:%d,axis_list:%d,%d,axis_depart_dir:%d,%d,home_dist:%f,conflict_dist:%f,stop_mode:%d,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, "pax_get_axis_conflict_config_unit", ConnectNo, c.axes[0], c.axes[1], c.dirs[0],
        c.dirs[1], c.home_dist, c.conflict_dist, c.stop_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_axis_conflict_config_en(uint16_t ConnectNo, uint16_t enable) {
  // A value above 255 is turned into kErrArg without sending anything, yet the call is still
  // offered to the trace. Unlike the start distance flag, values from 2 to 255 are passed on. The
  // switch is stored under the controller index, not per axis.
  const int rc = pax::fit_bytes(enable) ? RVPAX_SetSettinguint8(ConnectNo, setting::kAxisConflictEnable,
                                                                setting::kIndexController, static_cast<uint8_t>(enable))
                                        : kErrArg;
  trace(rc, "%s,L:%u,pax_axis_conflict_config_en:ConnectNo:%d,enable=%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo,
        enable, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_axis_conflict_config_en(uint16_t ConnectNo, int16_t* enable) {
  uint8_t v = 0;
  const int rc = pax::get_setting_u8(ConnectNo, setting::kAxisConflictEnable, setting::kIndexController, v);
  // As with the start distance flag, the output is written after a failed read too, so only the
  // return code tells whether it means anything.
  deliver(enable, v);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,enable:%d,return:%d\r\n", kTraceSrc, __LINE__, "pax_get_axis_conflict_config_en",
        ConnectNo, v, rc);
  return api_result(rc);
}

// ---- acute angle ----

PAX_API int RVPAX_set_acuate_angle_config_params(uint16_t ConnectNo, uint16_t Crd, uint16_t enable,
                                                 double acuate_angle, double angle_trans_speed) {
  return pax::set_acute(ConnectNo, Crd, enable, acuate_angle, angle_trans_speed);
}

PAX_API int RVPAX_get_acuate_angle_config_params(uint16_t ConnectNo, uint16_t Crd, double* acuate_angle,
                                                 double* angle_trans_speed, uint16_t* enable) {
  pax::Acute a;
  const int rc = pax::get_acute(ConnectNo, Crd, a);
  // On failure all three outputs stay untouched, including enable, which the pax_ form below
  // treats differently.
  if (rc == kOk) {
    deliver(acuate_angle, a.angle);
    deliver(angle_trans_speed, a.speed);
    deliver(enable, a.enable);
  }
  return rc;
}

PAX_API uint16_t pax_set_acuate_angle_config_params(uint16_t ConnectNo, uint16_t Crd, uint16_t enable,
                                                    double acuate_angle, double angle_trans_speed) {
  // The check is folded into rc instead of returning early, so that a refused connection number
  // still passes through the trace call.
  const int rc = bad_connect(ConnectNo)
                     ? kErrNoConnection
                     : RVPAX_set_acuate_angle_config_params(ConnectNo, Crd, enable, acuate_angle, angle_trans_speed);
  trace(rc,
        "%s,L:%u,pax_set_acuate_angle_config_params:ConnectNo:%d,Crd:%d,acuate_angle:%f,angle_trans_speed:%f,"
        "enable:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, acuate_angle, angle_trans_speed, enable, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_acuate_angle_config_params(uint16_t ConnectNo, uint16_t Crd, double* acuate_angle,
                                                    double* angle_trans_speed, uint16_t* enable) {
  pax::Acute a;
  int rc = kErrNoConnection;
  if (!bad_connect(ConnectNo)) {
    // Cleared before the exchange: if the read then fails, enable is 0 while angle and speed keep
    // their old contents. With a bad connection number none of the three is touched.
    deliver(enable, 0);
    rc = pax::get_acute(ConnectNo, Crd, a);
    if (rc == kOk) {
      deliver(acuate_angle, a.angle);
      deliver(angle_trans_speed, a.speed);
      deliver(enable, a.enable);
    }
  }
  // Prints the local record, which is still all zeros when the read was skipped, so no output
  // pointer has to be dereferenced here.
  trace(rc,
        "%s,L:%u,pax_get_acuate_angle_config_params:CardNo:%d,Crd:%d,acuate_angle:%f,angle_trans_speed:%f,"
        "enable:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, a.angle, a.speed, a.enable, rc);
  return api_result(rc);
}

}  // extern "C"
