// The continuous list of a coordinate system: open, start, pause, stop, close and state,
// the entries that are not lines or arcs (single-axis, gear, delay, position override, raw
// point buffers), and the done state, stop, vector speed and path length of a coordinate
// system.
#include <cmath>
#include <cstring>

#include "api/coord.h"
#include "command/senders.h"
#include "command/settings.h"
#include "pax/pax_coord.h"
#include "pax/pax_motion.h"
#include "pax/pax_settings.h"
#include "support/trace.h"

namespace pax {
namespace {

// Command numbers written into the request packets. kCmdPmove and kCmdGear share one packet layout
// (add_pmove), and the two paused-mode codes belong to commands that go out without touching the
// list's queued records.
enum : uint16_t {
  kCmdCheckDone = 3,
  kCmdVectorSpeed = 56,
  kCmdVectorLength = 119,
  kCmdStopByVel = 158,
  kCmdOpen = 161,
  kCmdStart = 162,
  kCmdPause = 163,
  kCmdClose = 166,
  kCmdRemainSpace = 167,
  kCmdCurMark = 168,
  kCmdState = 169,
  kCmdDelay = 171,
  kCmdPmove = 182,
  kCmdGear = 245,
  kCmdPmovePaused = 484,
  kCmdReturnPaused = 485,
  kCmdVmove = 491,
  kCmdVmoveStop = 492,
  kCmdStopAxis = 498,
  kCmdDxBuffer = 638,
  kCmdDfBuffer = 639,
  kCmdForcePosition = 790,
};

// The one result of the open command that open_list answers with another try.
constexpr int kBusy = 10000;
constexpr int kOpenTries = 20;
// Added to the coordinate system number where a command can address either an axis or a coordinate
// system: system 2 goes out as 0x82. The list commands take the plain number instead.
constexpr uint16_t kCrdTarget = 0x80;
// The force-position packet has exactly this many axis and position slots, used or not.
constexpr uint16_t kForceAxes = 6;
// The two record limits give the same payload: 90 records of 16 bytes and 45 records of 32 bytes
// are both 1440 bytes. Raising a count or a record size means checking kPacketBuffer and the
// one-byte count field in point_buffer.
constexpr uint16_t kDxRecords = 90;
constexpr uint16_t kDfRecords = 45;
constexpr size_t kDxRecord = 16;
constexpr size_t kDfRecord = 32;
constexpr int32_t kFifoMargin = 100;
constexpr size_t kPausedParams = 7;
constexpr double kScale = 1000.0;

// A long is 32 bits on Windows, where the test cannot fail, and 64 bits on most other 64-bit
// platforms, where 2147483648 would otherwise be cut to a negative mark. On failure out keeps its
// old value.
bool long_to_i32(long v, int32_t& out) {
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// The axis of a single-axis entry, checked like the axes of a segment.
bool entry_axis(uint16_t c, uint16_t axis) { return check_axis_list(c, 1, &axis, 1) == kOk; }

// Seeds the end position that the host follows for the list with the axes' present positions. It
// stops at the first axis that cannot be read and marks the whole system unknown, which also drops
// what the earlier axes had just been given.
int read_positions(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list) {
  for (uint16_t i = 0; i < n; ++i) {
    double pos = 0;
    const int rc = pax_get_position_unit(c, list[i], &pos);
    if (rc != kOk) {
      conti_mark_unknown(c, crd);
      return rc;
    }
    conti_set_position(c, crd, list[i], pos);
    conti_mark_known(c, crd, list[i]);
  }
  return kOk;
}

// Checks the arguments, tells the host-side list state about the new list, sends the open command
// and then reads the start positions. If only that last step fails, the caller gets an error
// although the controller has accepted the open.
int open_list(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list) {
  int rc = check_crd(c, crd);
  if (rc != kOk) return rc;
  // Also bounds the copy into axes[] below.
  if (n > PAX_MAX_AXES) return kErrArg;
  rc = check_axis_list(c, n, list, PAX_MAX_AXES);
  if (rc != kOk) return rc;
  // Runs before the packet goes out, so the host-side state has been told of a new list even when
  // every open attempt then fails.
  conti_list_opened(c, crd);
  uint8_t axes[PAX_MAX_AXES] = {};
  for (uint16_t i = 0; i < n; ++i) axes[i] = static_cast<uint8_t>(list[i]);
  // Only cards with this bit set to 1 get up to 20 tries; others get one. The tries follow each
  // other without a pause, and a different result, good or bad, ends the loop. If the last try is
  // still busy, kBusy is what the caller gets.
  const int tries = card(c).soft_id_bit12 == 1 ? kOpenTries : 1;
  for (int t = 0; t < tries; ++t) {
    rc = RVPAX_Motion_Liner_Enter_Continue(c, crd, n, axes);
    if (rc != kBusy) break;
  }
  if (rc != kOk) return rc;
  return read_positions(c, crd, n, list);
}

// Close: a broken list gives its code and sends nothing; else pending records, then 166.
int close_list(uint16_t c, uint16_t crd) {
  int rc = check_crd(c, crd);
  if (rc != kOk) return rc;
  // Records still queued on the host belong in front of the end of the list, so they must be sent
  // before the close command.
  rc = conti_flush(c, crd);
  if (rc != kOk) return rc;
  return RVPAX_Motion_Liner_AddEnd(c, crd);
}

// Pushes the queued records to the controller before starting, so that motion does not begin
// without entries the caller has already added. If the flush fails, the start command is not sent.
int start_list(uint16_t c, uint16_t crd) {
  int rc = check_crd(c, crd);
  if (rc != kOk) return rc;
  rc = conti_flush(c, crd);
  if (rc != kOk) return rc;
  return RVPAX_Motion_Liner_Start(c, crd);
}

// Mode 0 decelerates and mode 1 stops at once; another mode gives kErrArg and sends nothing. It
// uses the general motion stop commands with the coordinate system as target (system 1 becomes
// 0x81), and it neither flushes nor discards records queued on the host.
int stop_crd(uint16_t c, uint16_t crd, uint16_t stop_mode) {
  const int rc = check_crd(c, crd);
  if (rc != kOk) return rc;
  if (stop_mode == 0) return RVPAX_Motion_DeclStop(c, kCrdTarget + crd);
  if (stop_mode == 1) return RVPAX_Motion_ImdStop(c, kCrdTarget + crd);
  return kErrArg;
}

// The one-byte crd out, one value back at reply byte 10 (0 on any failure).
template <class T>
T read_list_value(uint16_t c, uint16_t crd, uint16_t command) {
  // Callers cannot tell a failed read from a genuine 0; the RVPAX_Motion_Liner_Get functions
  // return the error code separately.
  if (check_crd(c, crd) != kOk) return 0;
  T v{};
  return get_value(c, command, &v, static_cast<uint8_t>(crd)) == kOk ? v : T{};
}

// Sets state to 1 only if the read succeeded and the reply byte is exactly 1. A failed read gives
// 0, the same as still moving. When check_crd fails, state is left as it was, so callers must set
// it beforehand.
int check_done(uint16_t c, uint16_t crd, uint16_t& state) {
  const int rc = check_crd(c, crd);
  if (rc != kOk) return rc;
  uint8_t done = 0;
  const int r = get_value(c, kCmdCheckDone, &done, static_cast<uint8_t>(kCrdTarget + crd));
  state = r == kOk && done == 1 ? 1 : 0;
  return r;
}

// An entry of the list that the host does not follow: guards, flush, send, unknown end.
template <class F>
int unfollowed_entry(uint16_t c, uint16_t crd, F send) {
  // Both early returns leave the followed end position alone, because the entry has not been sent.
  // The flush keeps order: entries added earlier through the queue must reach the controller
  // before this one.
  int rc = check_crd(c, crd);
  if (rc != kOk) return rc;
  rc = conti_flush(c, crd);
  if (rc != kOk) return rc;
  rc = send();
  // Done whatever send returned, since an error does not prove that the controller ignored the
  // entry. Later code must not build on an end position that may have moved.
  conti_mark_unknown(c, crd);
  return rc;
}

// Builds the 19-byte packet shared by the position and gear entries: four zero bytes, mark,
// system, axis, a four-byte distance, a four-byte posi_mode and a one-byte mode. Gear entries pass
// 0 as posi_mode and their follow_mode as mode.
int add_pmove(uint16_t c, uint16_t command, uint16_t crd, uint16_t axis, double dist, uint16_t posi_mode,
              uint16_t mode, int32_t imark) {
  if (!fit_bytes(crd, axis, posi_mode, mode) || !std::isfinite(dist)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  w.zeros(4).put(imark).put(static_cast<uint8_t>(crd)).put(static_cast<uint8_t>(axis));
  // The level decides how the distance is encoded: a scaled 32-bit integer or a float. Both take
  // four bytes, so the fields after it keep their offsets. A distance the chosen form cannot hold
  // gives kErrArg before anything is sent.
  if (level_is_newer(c, PAX_PROFILE_LEVEL)) {
    int32_t d = 0;
    if (!to_i32(dist, kScale, d)) return kErrArg;
    w.put(d);
  } else {
    float f = 0;
    if (!to_f32(dist, f)) return kErrArg;
    w.put(f);
  }
  w.put(uint32_t{posi_mode}).put(static_cast<uint8_t>(mode));
  return send_packet(c, w, reply);
}

// Common packet for the velocity entry and the two stop entries. The stops write only a, giving 14
// bytes; the velocity entry adds b and the direction, giving 23. With with_dir false, b is not
// written, but it must still be finite.
int axis_entry(uint16_t c, uint16_t command, uint16_t crd, uint16_t axis, double a, double b, bool with_dir,
               uint16_t dir, int32_t imark) {
  if (!fit_bytes(crd, axis, dir) || !all_finite(a, b)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  w.put(imark).put(static_cast<uint8_t>(crd)).put(static_cast<uint8_t>(axis)).put(a);
  if (with_dir) w.put(b).put(static_cast<uint8_t>(dir));
  return send_packet(c, w, reply);
}

// Queues a gear entry as a fixed-size record instead of sending it. It needs no flush, because it
// takes its place behind the records already queued. The end position becomes unknown even if
// queueing fails.
int gear_record(uint16_t c, uint16_t crd, uint16_t axis, uint16_t follow_mode, int32_t imark, double dist) {
  // The only check of dist on the path from pax_conti_gear_unit_fifo, which does not test it
  // itself.
  if (!std::isfinite(dist)) return kErrArg;
  uint8_t record[kFifoRecord] = {};
  record[0] = kRecordGear;
  record[1] = static_cast<uint8_t>(crd);
  // The fields are packed without padding: axis at 2, dist at 4, follow_mode at 12 and the mark at
  // 14, with the rest left zero. memcpy is needed because offsets such as 14 are not aligned for a
  // 32-bit value.
  std::memcpy(record + 2, &axis, 2);
  std::memcpy(record + 4, &dist, 8);
  std::memcpy(record + 12, &follow_mode, 2);
  std::memcpy(record + 14, &imark, 4);
  const int rc = conti_queue(c, crd, record);
  conti_mark_unknown(c, crd);
  return rc;
}

// Sends a packet of constant size, 64 bytes of fields: system and count as two bytes each, six
// two-byte axes and six doubles. With n = 2, slots 2 to 5 of both arrays are written as zero and
// the count tells which slots matter.
int force_position(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list, const double* pos) {
  if (n > kForceAxes || (n > 0 && list == nullptr) || !finite_array(pos, n)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdForcePosition);
  w.put(crd).put(n);
  for (uint16_t i = 0; i < kForceAxes; ++i) w.put(static_cast<uint16_t>(i < n ? list[i] : 0));
  for (uint16_t i = 0; i < kForceAxes; ++i) w.put(i < n ? pos[i] : 0.0);
  return send_packet(c, w, reply);
}

// Copies caller-supplied records into a packet unread, after a one-byte system and a one-byte
// count. The caller's buffer must hold n * size bytes. The max test must come before the copy,
// since it bounds both the payload and the count byte. A count of 0 is accepted and sends the
// header alone.
int point_buffer(uint16_t c, uint16_t command, uint16_t crd, const void* records, uint16_t n, uint16_t max,
                 size_t size) {
  if (bad_connect(c)) return kErrNoConnection;
  if (n > max || (n > 0 && records == nullptr) || !fit_bytes(crd)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  w.put(static_cast<uint8_t>(crd)).put(static_cast<uint8_t>(n)).bytes(records, n * size);
  return send_packet(c, w, reply);
}

}  // namespace
}  // namespace pax

using namespace pax;

// ---- command layer ----

PAX_API int RVPAX_Motion_Liner_Enter_Continue(uint16_t c, uint16_t crd, uint16_t n, const uint8_t* axes) {
  // Unlike the pax_ layer, this takes the axes as bytes, one per axis after the system and count.
  // An empty list is accepted even with a null pointer.
  if (!fit_bytes(crd, n) || (n > 0 && axes == nullptr)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdOpen);
  w.put(static_cast<uint8_t>(crd)).put(static_cast<uint8_t>(n)).bytes(axes, n);
  return send_packet(c, w, reply);
}

namespace {
int send_crd(uint16_t c, uint16_t command, uint16_t crd) {
  if (!fit_bytes(crd)) return kErrArg;
  return RVPAX_SendData8Msg(c, command, static_cast<uint8_t>(crd));
}
// Counterpart of read_list_value that returns the error code and checks only that crd fits in a
// byte, not that the system exists.
template <class T>
int get_crd(uint16_t c, uint16_t command, uint16_t crd, T* out) {
  if (!fit_bytes(crd)) return kErrArg;
  return get_value(c, command, out, static_cast<uint8_t>(crd));
}
}  // namespace

PAX_API int RVPAX_Motion_Liner_Start(uint16_t c, uint16_t crd) { return send_crd(c, kCmdStart, crd); }
PAX_API int RVPAX_Motion_Liner_Pause(uint16_t c, uint16_t crd) { return send_crd(c, kCmdPause, crd); }
PAX_API int RVPAX_Motion_Liner_AddEnd(uint16_t c, uint16_t crd) { return send_crd(c, kCmdClose, crd); }
PAX_API int RVPAX_Motion_Liner_GetRemainBufferSpace(uint16_t c, uint16_t crd, int32_t* space) {
  return get_crd(c, kCmdRemainSpace, crd, space);
}
PAX_API int RVPAX_Motion_Liner_GetCurMark(uint16_t c, uint16_t crd, int32_t* mark) {
  return get_crd(c, kCmdCurMark, crd, mark);
}
PAX_API int RVPAX_Motion_Liner_GetState(uint16_t c, uint16_t crd, uint8_t* state) {
  return get_crd(c, kCmdState, crd, state);
}
PAX_API int RVPAX_Motion_Liner_Delay(uint16_t c, uint16_t crd, int32_t mark, int32_t delay_ms) {
  if (!fit_bytes(crd)) return kErrArg;
  return send_fields(c, kCmdDelay, static_cast<uint8_t>(crd), mark, delay_ms);
}
PAX_API int RVPAX_Motion_GetVectorSpeed(uint16_t c, uint16_t crd, double* speed) {
  return get_crd(c, kCmdVectorSpeed, crd, speed);
}
// Leaves the command number to the caller, so the same packet can be sent as a position or as a
// gear entry.
PAX_API int RVPAX_ContiAddPmove(uint16_t c, uint16_t command, uint16_t crd, uint16_t axis, double dist,
                                uint16_t posi_mode, uint16_t mode, int32_t imark) {
  return add_pmove(c, command, crd, axis, dist, posi_mode, mode, imark);
}
PAX_API int RVPAX_ContiAddVmove(uint16_t c, uint16_t crd, uint16_t axis, double vel, double acc, uint16_t dir,
                                int32_t imark) {
  // The packet carries acceleration before velocity, the reverse of this function's parameters, so
  // acc and vel are deliberately crossed here.
  return axis_entry(c, kCmdVmove, crd, axis, acc, vel, true, dir, imark);
}
PAX_API int RVPAX_ContiStopVmove(uint16_t c, uint16_t crd, uint16_t axis, double dec, int32_t imark) {
  // The 0.0 and the direction 0 only fill parameters; with_dir is false, so neither reaches the
  // packet.
  return axis_entry(c, kCmdVmoveStop, crd, axis, dec, 0.0, false, 0, imark);
}
PAX_API int RVPAX_ContiStopAxis(uint16_t c, uint16_t crd, uint16_t axis, double dec, int32_t imark) {
  return axis_entry(c, kCmdStopAxis, crd, axis, dec, 0.0, false, 0, imark);
}
PAX_API int RVPAX_conti_force_set_position(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list,
                                           const double* position) {
  return force_position(c, crd, n, list, position);
}
// Addresses an axis directly, with no coordinate system number. The packet holds two bytes and
// then the seven doubles in the order given by pax_conti_pmove_unit_pausemode.
PAX_API int RVPAX_Motion_Pmove_When_Axis_In_Crd(uint16_t c, uint16_t axis, uint16_t posi_mode, const double* params) {
  if (!fit_bytes(axis, posi_mode) || !finite_array(params, kPausedParams) || params == nullptr) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdPmovePaused);
  w.put(static_cast<uint8_t>(axis)).put(static_cast<uint8_t>(posi_mode)).array(params, kPausedParams);
  return send_packet(c, w, reply);
}

// ---- list lifecycle ----

PAX_API uint16_t pax_conti_open_list(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList) {
  const int rc = open_list(ConnectNo, Crd, AxisNum, AxisList);
  // Failed calls are traced too, so AxisList may be null or empty here; the first axis is read
  // only when there is one, and 0 is logged otherwise.
  trace(rc, "%s,L:%u,pax_conti_open_list:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, Crd, AxisNum, AxisList != nullptr && AxisNum > 0 ? AxisList[0] : 0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_close_list(uint16_t ConnectNo, uint16_t Crd) {
  const int rc = close_list(ConnectNo, Crd);
  trace(rc, "%s,L:%u,pax_conti_close_list:ConnectNo:%d,Crd:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo, Crd, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_start_list(uint16_t ConnectNo, uint16_t Crd) {
  const int rc = start_list(ConnectNo, Crd);
  trace(rc, "%s,L:%u,pax_conti_start_list:ConnectNo:%d,Crd:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo, Crd, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_pause_list(uint16_t ConnectNo, uint16_t Crd) {
  int rc = check_crd(ConnectNo, Crd);
  // No flush here: records still queued on the host stay there while the list is paused.
  if (rc == kOk) rc = RVPAX_Motion_Liner_Pause(ConnectNo, Crd);
  trace(rc, "%s,L:%u,pax_conti_pause_list:ConnectNo:%d,Crd:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo, Crd, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_stop_list(uint16_t ConnectNo, uint16_t Crd, uint16_t stop_mode) {
  int rc = check_crd(ConnectNo, Crd);
  // An invalid connection or system returns without a trace line, whereas pax_stop_multicoor
  // traces that case as well.
  if (rc != kOk) return api_result(rc);
  rc = stop_crd(ConnectNo, Crd, stop_mode);
  trace(rc, "%s,L:%u,pax_conti_stop_list:ConnectNo:%d,Crd:%d,stop_mode:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, Crd, stop_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_stop_list_by_vel(uint16_t ConnectNo, uint16_t Crd, uint16_t stop_mode, double stop_vel) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  // The stop mode only has to fit in a byte and is passed on as given; it is not limited to 0 and
  // 1 as in stop_crd.
  rc = fit_bytes(stop_mode) && std::isfinite(stop_vel)
           ? send_fields(ConnectNo, kCmdStopByVel, static_cast<uint8_t>(Crd), static_cast<uint8_t>(stop_mode), stop_vel)
           : kErrArg;
  trace(rc, "%s,L:%u,pax_conti_stop_list_by_vel:ConnectNo:%d,Crd:%d,stop_mode:%d,stop_vel:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, stop_mode, stop_vel, rc);
  return api_result(rc);
}

PAX_API int32_t pax_conti_remain_space(uint16_t ConnectNo, uint16_t Crd) {
  return conti_free_slots(ConnectNo, Crd, read_list_value<int32_t>(ConnectNo, Crd, kCmdRemainSpace));
}

// Turns the free space reported by the controller into the space a caller may still use. Zero or
// less, which includes a failed read in pax_conti_remain_space, gives 0. With the host queue off,
// the reported number passes through unchanged.
int32_t pax::conti_free_slots(uint16_t connect_no, uint16_t crd, int32_t reported) {
  if (reported <= 0) return 0;
  if (!conti_fifo_on(connect_no, crd)) return reported;
  if (reported >= kFifoMargin) return reported - kFifoMargin;
  // Queued records will still need slots, so they are taken off: 60 reported with 10 pending gives
  // 50, and with 80 pending gives 0 rather than a negative count.
  const auto pending = static_cast<int32_t>(conti_pending(connect_no, crd));
  return reported > pending ? reported - pending : 0;
}

// Returns 0 on failure, so an entry marked 0 cannot be told apart from an error.
PAX_API int32_t pax_conti_read_current_mark(uint16_t ConnectNo, uint16_t Crd) {
  return read_list_value<int32_t>(ConnectNo, Crd, kCmdCurMark);
}

PAX_API uint16_t pax_conti_get_run_state(uint16_t ConnectNo, uint16_t Crd) {
  return read_list_value<uint8_t>(ConnectNo, Crd, kCmdState);
}

// Ignores its arguments and sends nothing.
PAX_API uint16_t pax_conti_reset_list(uint16_t, uint16_t) { return kErrObsolete; }

// ---- coordinate-system state ----

PAX_API uint16_t pax_check_done_multicoor(uint16_t ConnectNo, uint16_t Crd) {
  uint16_t state = 0;
  // The error code is dropped on purpose of the signature: a failed read comes back as 0. A loop
  // waiting for 1 therefore needs its own time limit, or pax_check_done_multicoor_ex, which also
  // returns an error code for a failed read.
  check_done(ConnectNo, Crd, state);
  return state;
}
PAX_API uint16_t pax_check_done_crd(uint16_t ConnectNo, uint16_t Crd) { return pax_check_done_multicoor(ConnectNo, Crd); }
PAX_API uint16_t pax_conti_check_done(uint16_t ConnectNo, uint16_t Crd) {
  return pax_check_done_multicoor(ConnectNo, Crd);
}

PAX_API uint16_t pax_check_done_multicoor_ex(uint16_t ConnectNo, uint16_t Crd, uint16_t* state) {
  if (bad_connect(ConnectNo)) return 0;
  uint16_t s = 0;
  const int crd_rc = check_crd(ConnectNo, Crd);
  if (crd_rc != kOk) return api_result(crd_rc);
  const int rc = check_done(ConnectNo, Crd, s);
  // Written even when the read failed, in which case it is 0; the return value tells the two
  // apart. An invalid system returns earlier and leaves *state untouched.
  if (state != nullptr) *state = s;
  return api_result(rc);
}

PAX_API uint16_t pax_stop_multicoor(uint16_t ConnectNo, uint16_t Crd, uint16_t stop_mode) {
  const int rc = stop_crd(ConnectNo, Crd, stop_mode);
  trace(rc, "%s,L:%u,pax_stop_multicoor:ConnectNo:%d,Crd:%d,stop_mode:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, Crd, stop_mode, rc);
  return api_result(rc);
}
PAX_API uint16_t pax_stop_crd(uint16_t ConnectNo, uint16_t Crd, uint16_t stop_mode) {
  return pax_stop_multicoor(ConnectNo, Crd, stop_mode);
}

PAX_API uint16_t pax_read_vector_speed_unit(uint16_t ConnectNo, uint16_t Crd, double* speed) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) rc = speed == nullptr ? kErrArg : RVPAX_Motion_GetVectorSpeed(ConnectNo, Crd, speed);
  return api_result(rc);
}

PAX_API uint16_t pax_read_vector_length_unit(uint16_t ConnectNo, uint16_t Crd, double* total_length,
                                             double* left_length) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  if (total_length == nullptr || left_length == nullptr) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdVectorLength);
  // Here the system number goes out as two bytes, not one as in most commands of the list, so it
  // must not be cast to uint8_t.
  w.put(Crd);
  rc = send_packet(ConnectNo, w, reply);
  if (rc != kOk) return api_result(rc);
  double total = 0;
  double left = 0;
  const ReplyReader r(reply);
  // Both lengths, total at offset 0 and remaining at offset 8, are first read into locals. The
  // caller's variables change only if the reply holds both.
  if (!r.field(0, total) || !r.field(8, left)) return api_result(kErrReply);
  *total_length = total;
  *left_length = left;
  return kOk;
}

// A per-axis setting, so it takes no coordinate system and needs no open list; the axis must be
// below PAX_MAX_AXES.
PAX_API uint16_t pax_axis_follow_line_enable(uint16_t ConnectNo, uint16_t axis, uint16_t enable) {
  if (bad_connect(ConnectNo)) return kErrNoConnection;
  if (axis >= PAX_MAX_AXES || !fit_bytes(enable)) return kErrArg;
  return api_result(RVPAX_SetSettinguint8(ConnectNo, setting::kFollowLineEnable, axis, static_cast<uint8_t>(enable)));
}

PAX_API uint16_t pax_get_axis_follow_line_enable(uint16_t ConnectNo, uint16_t axis, uint16_t* enable) {
  if (bad_connect(ConnectNo)) return kErrNoConnection;
  if (axis >= PAX_MAX_AXES || enable == nullptr) return kErrArg;
  uint8_t v = 0;
  const int rc = get_setting_u8(ConnectNo, setting::kFollowLineEnable, axis, v);
  // The setting is a single byte, widened here. On failure the caller's variable keeps its value.
  if (rc == kOk) *enable = v;
  return api_result(rc);
}

// ---- other entries ----

PAX_API uint16_t pax_conti_pmove_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t axis, double dist,
                                      uint16_t posi_mode, uint16_t mode, long imark) {
  int32_t m = 0;
  int rc = check_crd(ConnectNo, Crd);
  // Tested before unfollowed_entry so that a bad argument neither flushes the queue nor makes the
  // end position unknown. A distance that add_pmove cannot encode is found only later, after both
  // have happened.
  if (rc == kOk && (!long_to_i32(imark, m) || !std::isfinite(dist) || !entry_axis(ConnectNo, axis) ||
                    !fit_bytes(posi_mode, mode))) {
    rc = kErrArg;
  }
  if (rc == kOk) {
    rc = unfollowed_entry(ConnectNo, Crd,
                          [&] { return add_pmove(ConnectNo, kCmdPmove, Crd, axis, dist, posi_mode, mode, m); });
  }
  trace(rc,
        "%s,L:%u,pax_conti_pmove_unit:ConnectNo:%d,Crd:%d,axis:%d,dist:%f,posi_mode:%d,mode:%d,imark:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, axis, dist, posi_mode, mode, imark, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_gear_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t axis, double dist,
                                     uint16_t follow_mode, long imark) {
  int32_t m = 0;
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk && (!long_to_i32(imark, m) || !std::isfinite(dist) || !entry_axis(ConnectNo, axis) ||
                    !fit_bytes(follow_mode))) {
    rc = kErrArg;
  }
  if (rc == kOk) {
    // With the host queue on, the entry joins it as a record and keeps its place among those
    // waiting. With it off, it goes out at once in the layout of a position entry, under the gear
    // command.
    rc = conti_fifo_on(ConnectNo, Crd)
             ? gear_record(ConnectNo, Crd, axis, follow_mode, m, dist)
             : unfollowed_entry(ConnectNo, Crd,
                                [&] { return add_pmove(ConnectNo, kCmdGear, Crd, axis, dist, 0, follow_mode, m); });
  }
  trace(rc, "%s,L:%u,pax_conti_gear_unit:ConnectNo:%d,Crd:%d,axis:%d,dist:%f,follow_mode:%d,imark:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, axis, dist, follow_mode, imark, rc);
  return api_result(rc);
}

// Queues the record without asking whether the host queue is on. follow_mode is not limited to a
// byte, because the record stores it in two.
PAX_API uint16_t pax_conti_gear_unit_fifo(uint16_t ConnectNo, uint16_t Crd, uint16_t axis, uint16_t follow_mode,
                                          long imark, double dist) {
  int32_t m = 0;
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk && (!long_to_i32(imark, m) || !entry_axis(ConnectNo, axis))) rc = kErrArg;
  if (rc == kOk) rc = gear_record(ConnectNo, Crd, axis, follow_mode, m, dist);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_vmove_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t axis, double vel, double acc,
                                      uint16_t dir, long imark) {
  int32_t m = 0;
  int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  // As in the other entries, arguments are checked before the flush, so a refused call leaves the
  // queue and the followed end position as they were.
  rc = !long_to_i32(imark, m) || !all_finite(vel, acc) || !entry_axis(ConnectNo, axis) || !fit_bytes(dir)
           ? kErrArg
           : unfollowed_entry(ConnectNo, Crd, [&] { return RVPAX_ContiAddVmove(ConnectNo, Crd, axis, vel, acc, dir, m); });
  trace(rc, "%s,L:%u,pax_conti_vmove_unit:ConnectNo:%d,Crd:%d,axis:%d,vel:%f,acc:%f,dir:%d,imark:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, axis, vel, acc, dir, imark, rc);
  return api_result(rc);
}

namespace {
// Shared by the two stop entries, which take the same arguments and differ only in the command
// that vmove selects.
int stop_entry(uint16_t c, uint16_t crd, uint16_t axis, double dec, long imark, bool vmove) {
  int32_t m = 0;
  int rc = check_crd(c, crd);
  if (rc != kOk) return rc;
  if (!long_to_i32(imark, m) || !std::isfinite(dec) || !entry_axis(c, axis)) return kErrArg;
  return unfollowed_entry(c, crd, [&] {
    return vmove ? RVPAX_ContiStopVmove(c, crd, axis, dec, m) : RVPAX_ContiStopAxis(c, crd, axis, dec, m);
  });
}
}  // namespace

PAX_API uint16_t pax_conti_vmove_stop(uint16_t ConnectNo, uint16_t Crd, uint16_t axis, double dec, long imark) {
  const int rc = stop_entry(ConnectNo, Crd, axis, dec, imark, true);
  // A missing connection is returned but not traced; other failures are.
  if (rc != kErrNoConnection) {
    trace(rc, "%s,L:%u,pax_conti_vmove_stop:ConnectNo:%d,Crd:%d,axis:%d,dec:%f,imark:%ld,return:%d\r\n", kTraceSrc,
          __LINE__, ConnectNo, Crd, axis, dec, imark, rc);
  }
  return api_result(rc);
}

PAX_API uint16_t pax_conti_stop_axis(uint16_t ConnectNo, uint16_t Crd, uint16_t axis, double dec, long imark) {
  const int rc = stop_entry(ConnectNo, Crd, axis, dec, imark, false);
  if (rc != kErrNoConnection) {
    trace(rc, "%s,L:%u,pax_conti_stop_axis:ConnectNo:%d,Crd:%d,axis:%d,dec:%f,imark:%ld,return:%d\r\n", kTraceSrc,
          __LINE__, ConnectNo, Crd, axis, dec, imark, rc);
  }
  return api_result(rc);
}

PAX_API uint16_t pax_conti_delay(uint16_t ConnectNo, uint16_t Crd, double delay_time, long mark) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  int32_t m = 0;
  int32_t ms = 0;
  // The sign of the delay is ignored, and the value is converted with a factor of 1000 into the
  // milliseconds the command takes, so -0.5 and 0.5 both mean 500.
  if (!long_to_i32(mark, m) || !to_i32(std::fabs(delay_time), kScale, ms)) {
    rc = kErrArg;
  } else {
    // The delay must stand behind the entries already queued. It moves no axis, so unlike the
    // motion entries it does not mark the end position unknown.
    rc = conti_flush(ConnectNo, Crd);
    if (rc == kOk) rc = RVPAX_Motion_Liner_Delay(ConnectNo, Crd, m, ms);
  }
  trace(rc, "%s,L:%u,pax_conti_delay:ConnectNo:%d,Crd:%d,delay_time:%f,mark:%ld,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, Crd, delay_time, mark, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_force_set_position(uint16_t ConnectNo, uint16_t Crd, uint16_t axis_num,
                                              const uint16_t* axis_list, const double* position) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) rc = check_axis_list(ConnectNo, axis_num, axis_list, kForceAxes);
  if (rc == kOk && !finite_array(position, axis_num)) rc = kErrArg;
  if (rc == kOk) rc = conti_flush(ConnectNo, Crd);
  if (rc == kOk) rc = force_position(ConnectNo, Crd, axis_num, axis_list, position);
  // The host takes over the forced positions only once the controller has accepted them, so that
  // later entries start from the same coordinates on both sides.
  if (rc == kOk) {
    for (uint16_t i = 0; i < axis_num; ++i) conti_set_position(ConnectNo, Crd, axis_list[i], position[i]);
  }
  trace(rc, "%s,L:%u,pax_conti_force_set_position:ConnectNo:%d,Crd:%d,axis_num:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, Crd, axis_num, rc);
  // This also runs for failed calls, so the pointers are tested again and the loop is capped at
  // six: a refused axis_num may be far larger than the number of slots the packet has.
  if (trace_wanted(rc) && axis_list != nullptr && position != nullptr) {
    for (uint16_t i = 0; i < axis_num && i < kForceAxes; ++i) {
      trace(rc, "%s,L:%u,pax_conti_force_set_position:i:%d,axis_list[i]:%d,position[i]:%f\r\n", kTraceSrc, __LINE__,
            i, axis_list[i], position[i]);
    }
  }
  return api_result(rc);
}

// Acts on the axis alone: it neither flushes queued records nor changes the followed end position
// of a system.
PAX_API uint16_t pax_conti_pmove_unit_pausemode(uint16_t ConnectNo, uint16_t axis, double TargetPos, double Min_Vel,
                                                double Max_Vel, double stop_Vel, double acc, double dec,
                                                double Param7, uint16_t posi_mode) {
  int rc = kErrNoConnection;
  if (!bad_connect(ConnectNo)) {
    // The order of this array is the order of the doubles in the packet. Param7 is sent but does
    // not appear in the trace line.
    const double params[kPausedParams] = {TargetPos, Min_Vel, Max_Vel, stop_Vel, acc, dec, Param7};
    rc = RVPAX_Motion_Pmove_When_Axis_In_Crd(ConnectNo, axis, posi_mode, params);
  }
  trace(rc,
        "%s,L:%u,pax_conti_pmove_unit_pausemode:ConnectNo:%d,axis:%d,TargetPos:%f,Min_Vel:%f,Max_Vel:%f,stop_Vel:%f,"
        "acc:%f,dec:%f,posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, axis, TargetPos, Min_Vel, Max_Vel, stop_Vel, acc, dec, posi_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_return_pausemode(uint16_t ConnectNo, uint16_t Crd, uint16_t mode) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) {
    rc = fit_bytes(mode) ? send_fields(ConnectNo, kCmdReturnPaused, static_cast<uint8_t>(Crd), static_cast<uint8_t>(mode))
                         : kErrArg;
  }
  trace(rc, "%s,L:%u,pax_conti_return_pausemode:ConnectNo:%d,Crd:%d,mode:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, Crd, mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_dxXYZLineBuff(uint16_t ConnectNo, uint16_t Crd, const void* records, uint16_t pack_num) {
  int rc = check_crd(ConnectNo, Crd);
  // Repeats the test in point_buffer so that a bad count is refused before the flush. A count of 0
  // passes: it still flushes, sends an empty packet and makes the end position unknown.
  if (rc == kOk && (pack_num > kDxRecords || (pack_num > 0 && records == nullptr))) rc = kErrArg;
  if (rc == kOk) {
    rc = unfollowed_entry(ConnectNo, Crd, [&] {
      return point_buffer(ConnectNo, kCmdDxBuffer, Crd, records, pack_num, kDxRecords, kDxRecord);
    });
  }
  trace(rc, "%s,L:%u,pax_conti_dxXYZLineBuff:ConnectNo:%d,Crd:%d,pack_num:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, Crd, pack_num, rc);
  return api_result(rc);
}

// Works like pax_conti_dxXYZLineBuff with records of twice the size, so at most 45 fit in a call.
// The records are passed on unread, which is why the host cannot tell where the list ends
// afterwards.
PAX_API uint16_t pax_conti_dfXYZLineBuff(uint16_t ConnectNo, uint16_t Crd, const void* records, uint16_t pack_num) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk && (pack_num > kDfRecords || (pack_num > 0 && records == nullptr))) rc = kErrArg;
  if (rc == kOk) {
    rc = unfollowed_entry(ConnectNo, Crd, [&] {
      return point_buffer(ConnectNo, kCmdDfBuffer, Crd, records, pack_num, kDfRecords, kDfRecord);
    });
  }
  trace(rc, "%s,L:%u,pax_conti_dfXYZLineBuff:ConnectNo:%d,Crd:%d,pack_num:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, Crd, pack_num, rc);
  return api_result(rc);
}
