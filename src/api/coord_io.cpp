// Path-synchronised outputs of a continuous list: digital and PWM action entries (direct
// packets or FIFO records), wait-for-input entries, DA entries, the path PWM output, the
// speed-following PWM and DA settings, and the combined line-and-IO block.
#include <cmath>
#include <cstring>

#include "api/coord.h"
#include "command/senders.h"
#include "pax/pax_coord.h"
#include "pax/pax_io.h"
#include "support/trace.h"

namespace pax {
namespace {

// Adds IO, PWM, wait and DA entries to a continuous list and handles the speed-following settings.
// Timed actions run through timed_action and output_action, which either store a record with
// queue_action or flush the FIFO and send a packet with send_action. Entries that are never queued
// go through list_entry, which also flushes first, so a direct packet does not overtake records
// still held on the host. The card's level decides whether some output numbers travel as one byte
// or four. The RVPAX calls here send their packet without flushing, which leaves the order to
// their caller.
enum : uint16_t {
  kCmdPwmAction = 159,
  kCmdWaitAction = 160,
  kCmdIoAction = 172,
  kCmdWaitInput = 173,
  kCmdPathPwm = 176,
  kCmdDaOutput = 521,
  kCmdDaFollowSet = 524,
  kCmdDaFollowGet = 525,
  kCmdDaEnable = 531,
};

// Action kinds as they go into the packet or record. Where a mode is added, the base reserves two
// values: ahead_mode 1 gives 2 + 1 = 3, and delay_mode 1 on the path form gives 9 + 1 = 10. A new
// kind must not take one of these second values.
enum : uint8_t {
  kDelayToStart = 0,    // + delay_mode
  kAheadToStop = 2,     // + ahead_mode
  kDelayToStop = 4,
  kAccurate = 5,
  kWrite = 6,
  kClear = 7,
  kDelayToStartPath = 9,  // + delay_mode
  kAheadToStopPath = 11,  // + ahead_mode
  kDelayToStopPath = 13,
};

// Factor between the caller's floating-point values and the integers on the wire, so 1.5 travels
// as 1500 and a reply of 1500 is handed back as 1.5.
constexpr double kScale = 1000.0;
constexpr size_t kReserved = 4;
constexpr size_t kDaFollowPacket = 34;
constexpr uint16_t kUnionAxes = 6;
constexpr size_t kUnionBase = 80;  // block length with no axes; each axis takes 4 bytes off

// Names the card level that lets an output number travel as four bytes; wide_form turns the rule
// into a yes or no for the connection.
enum class Wide : uint8_t { kNever, kIoLevel, kPathIoLevel };

// One action in a neutral form that both send_action and queue_action encode. The output is wider
// than a byte because the wide packet can carry larger numbers, and param holds either the reverse
// time in ms or, for kClear, the mask.
struct Action {
  uint8_t kind;
  int32_t output;
  uint16_t on_off;
  uint16_t axis;
  uint16_t source;
  uint32_t param;
  double value;
};

// Turns seconds into whole milliseconds, so 0.25 gives 250. A negative result keeps its bit
// pattern in the unsigned value, and the wait calls cast it back to int32_t. On failure out is not
// written.
bool milliseconds(double seconds, uint32_t& out) {
  int32_t ms = 0;
  if (!to_i32(seconds, kScale, ms)) return false;
  out = static_cast<uint32_t>(ms);
  return true;
}

int send_action(uint16_t c, uint16_t command, bool wide, uint16_t crd, const Action& a) {
  float value = 0;
  // The range checks come before the casts below, which would otherwise cut a number down to its
  // low byte: 256 would go out as 0.
  if (!to_f32(a.value, value) || !fit_bytes(crd, a.on_off, a.axis, a.source)) return kErrArg;
  // Only the narrow form limits the output to one byte; the wide form sends all 32 bits as given.
  if (!wide && (a.output < 0 || a.output > kByteMax)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  w.put(static_cast<uint8_t>(crd)).put(a.kind).zeros(kReserved);
  // The only difference between the two forms. The wide packet is 3 bytes longer, and the fields
  // after the output move by as much, so the card must know which form it gets.
  if (wide) {
    w.put(a.output);
  } else {
    w.put(static_cast<uint8_t>(a.output));
  }
  w.put(static_cast<uint8_t>(a.on_off)).put(static_cast<uint8_t>(a.axis)).put(static_cast<uint8_t>(a.source));
  w.put(a.param).put(value);
  return send_packet(c, w, reply);
}

int queue_action(uint16_t c, uint16_t crd, const Action& a) {
  float value = 0;
  // A record has a single byte for the output and no wide form, so output 300 is refused here even
  // on a card whose direct packet could carry it.
  if (!to_f32(a.value, value) || a.output < 0 || !fit_bytes(static_cast<uint32_t>(a.output), a.on_off, a.axis, a.source)) {
    return kErrArg;
  }
  uint8_t record[kFifoRecord] = {};
  record[0] = kRecordIo;
  record[1] = static_cast<uint8_t>(crd);
  record[2] = a.kind;
  // Copied byte by byte because offsets 3 and 9 are not aligned for a 4-byte value. The value
  // fills bytes 3 to 6, and param fills bytes 9 to 12.
  std::memcpy(record + 3, &value, 4);
  record[7] = static_cast<uint8_t>(a.output);
  record[8] = static_cast<uint8_t>(a.on_off);
  std::memcpy(record + 9, &a.param, 4);
  record[13] = static_cast<uint8_t>(a.axis);
  record[14] = static_cast<uint8_t>(a.source);
  // Success means the record is stored or, when it filled the batch, that the batch was sent. A
  // broken list returns its stored code instead.
  return conti_queue(c, crd, record);
}

bool wide_form(uint16_t c, Wide rule) {
  switch (rule) {
    case Wide::kNever:
      return false;
    case Wide::kIoLevel:
      return level_is_newer(c, PAX_CONTI_IO_LEVEL);
    case Wide::kPathIoLevel:
      return level_is_newer(c, PAX_CONTI_PATH_IO_LEVEL);
  }
  // Reached only for a value outside the enum; the narrow form is then the answer.
  return false;
}

// A digital-output action: queued when the FIFO is on and the kind may be, else sent after
// the pending records.
int output_action(uint16_t c, uint16_t crd, bool queueable, uint16_t command, Wide rule, const Action& a) {
  // Queued records keep their order among themselves, so no flush is needed on this branch.
  if (queueable && conti_fifo_on(c, crd)) return queue_action(c, crd, a);
  // Runs even with the FIFO off, because the store can still hold records and a broken list must
  // refuse direct entries too. With nothing pending and no broken code it returns kOk at once.
  const int rc = conti_flush(c, crd);
  if (rc != kOk) return rc;
  return send_action(c, command, wide_form(c, rule), crd, a);
}

// The action with its reverse time in ms.
int timed_action(uint16_t c, uint16_t crd, uint16_t command, Wide rule, bool queueable, uint8_t kind,
                 uint16_t output, uint16_t on_off, double value, double reverse_time, uint16_t axis = 0,
                 uint16_t source = 0) {
  uint32_t param = 0;
  // Checked before output_action, so a bad time or a non-finite value returns without flushing or
  // queueing anything. Whether the value fits a float is left to the encoders.
  if (!std::isfinite(value) || !milliseconds(reverse_time, param)) return kErrArg;
  return output_action(c, crd, queueable, command, rule, {kind, output, on_off, axis, source, param, value});
}

// Callers add the mode to a kind base, so a mode of 2 would turn a delay kind (0 + 2) into
// kAheadToStop. This check has to come before that sum.
bool bad_mode(uint16_t mode) { return mode > 1; }

// Both calls use the same command number and differ in the width of bitno. On a card that is not
// at the newer level, a bitno above 255 ends as kErrArg.
int wait_input(uint16_t c, uint16_t crd, uint16_t bitno, uint16_t on_off, int32_t ms, int32_t mark) {
  if (level_is_newer(c, PAX_CONTI_IO_LEVEL)) return RVPAX_ContiWaitInputEx(c, crd, mark, bitno, on_off, ms);
  return RVPAX_ContiWaitInput(c, crd, mark, bitno, on_off, ms);
}

// Matters where long has 64 bits: 3000000000 is refused there instead of wrapping to a negative
// number. Where long has 32 bits the test always passes.
bool long_to_i32(long v, int32_t& out) {
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// An entry that is never queued: guards, the pending records, then the entry.
template <class F>
int list_entry(uint16_t c, uint16_t crd, F send) {
  int rc = check_crd(c, crd);
  if (rc != kOk) return rc;
  rc = conti_flush(c, crd);
  // The entry is dropped when the flush fails, since it would follow a gap in the list. send runs
  // at most once and before this function returns, so the lambdas may capture locals by reference.
  return rc != kOk ? rc : send();
}

// Drops the sign before scaling, so -1.5 and 1.5 both give 1500 and the sign cannot be read back
// later.
bool abs_thousandths(double v, int32_t& out) { return to_i32(std::fabs(v), kScale, out); }

}  // namespace
}  // namespace pax

using namespace pax;

// ---- command layer ----

PAX_API int RVPAX_ContiAddIo(uint16_t c, uint16_t crd, uint16_t kind, uint16_t output, uint16_t on_off, uint16_t axis,
                             uint16_t source, uint32_t param, double value) {
  // Has to stand before the cast to uint8_t, as send_action sees only the cut-down kind and could
  // not tell 256 from 0. The other fields are checked there.
  if (!fit_bytes(kind)) return kErrArg;
  return send_action(c, kCmdIoAction, false, crd, {static_cast<uint8_t>(kind), output, on_off, axis, source, param, value});
}
// Sends the output as four bytes, so the 255 limit of RVPAX_ContiAddIo does not apply. The caller
// has to know that the card takes the wide form.
PAX_API int RVPAX_ContiAddIoEx(uint16_t c, uint16_t crd, uint16_t kind, int32_t output, uint16_t on_off, uint16_t axis,
                               uint16_t source, uint32_t param, double value) {
  if (!fit_bytes(kind)) return kErrArg;
  return send_action(c, kCmdIoAction, true, crd, {static_cast<uint8_t>(kind), output, on_off, axis, source, param, value});
}
// Same packet layout as the IO action under another command number. The output parameter has 16
// bits, but the narrow form refuses values above 255.
PAX_API int RVPAX_ContiAddPwm(uint16_t c, uint16_t crd, uint16_t kind, uint16_t output, uint16_t on_off, uint16_t axis,
                              uint16_t source, uint32_t param, double value) {
  if (!fit_bytes(kind)) return kErrArg;
  return send_action(c, kCmdPwmAction, false, crd, {static_cast<uint8_t>(kind), output, on_off, axis, source, param, value});
}
// Wide counterpart of RVPAX_ContiAddPwm, with the output passed on as a full 32-bit number.
PAX_API int RVPAX_ContiAddPwmEx(uint16_t c, uint16_t crd, uint16_t kind, int32_t output, uint16_t on_off,
                                uint16_t axis, uint16_t source, uint32_t param, double value) {
  if (!fit_bytes(kind)) return kErrArg;
  return send_action(c, kCmdPwmAction, true, crd, {static_cast<uint8_t>(kind), output, on_off, axis, source, param, value});
}
// Narrow form: bitno is checked and sent as one byte, between the 4-byte mark and on_off.
PAX_API int RVPAX_ContiWaitInput(uint16_t c, uint16_t crd, int32_t mark, uint16_t bitno, uint16_t on_off,
                                 int32_t timeout_ms) {
  if (!fit_bytes(crd, bitno, on_off)) return kErrArg;
  return send_fields(c, kCmdWaitInput, static_cast<uint8_t>(crd), mark, static_cast<uint8_t>(bitno),
                     static_cast<uint8_t>(on_off), timeout_ms);
}
// Uses the command number of the narrow form but passes bitno as int32_t, so on_off and the
// timeout sit 3 bytes further on. bitno is not range-checked here.
PAX_API int RVPAX_ContiWaitInputEx(uint16_t c, uint16_t crd, int32_t mark, int32_t bitno, uint16_t on_off,
                                   int32_t timeout_ms) {
  if (!fit_bytes(crd, on_off)) return kErrArg;
  return send_fields(c, kCmdWaitInput, static_cast<uint8_t>(crd), mark, bitno, static_cast<uint8_t>(on_off),
                     timeout_ms);
}
PAX_API int RVPAX_Motion_SetDaOutput_Conti(uint16_t c, uint16_t crd, uint16_t channel, double Vout) {
  int16_t v = 0;
  // The scaled value must fit int16_t: 2.5 goes out as 2500, while 40 would need 40000, above the
  // limit of 32767, and is refused.
  if (!fit_bytes(crd, channel) || !truncate_to(Vout * kScale, v)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdDaOutput);
  w.zeros(kReserved).put(static_cast<uint8_t>(crd)).put(static_cast<uint8_t>(channel)).put(v);
  return send_packet(c, w, reply);
}
PAX_API int RVPAX_Motion_SetDaEnable_Conti(uint16_t c, uint16_t crd, uint16_t channel, uint16_t enable, int32_t mark) {
  if (!fit_bytes(crd, channel, enable)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdDaEnable);
  // The mark comes before crd and channel here, straight after the reserved bytes, unlike in the
  // DA output packet.
  w.zeros(kReserved).put(mark).put(static_cast<uint8_t>(crd)).put(static_cast<uint8_t>(channel));
  w.put(static_cast<uint8_t>(enable));
  return send_packet(c, w, reply);
}

// ---- digital-output actions ----

PAX_API uint16_t pax_conti_delay_outbit_to_start(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                                 double delay_value, uint16_t delay_mode, double ReverseTime) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  // A bad coordinate system or mode returns before the trace call, so these two failures leave no
  // trace line from this function.
  if (bad_mode(delay_mode)) return kErrArg;
  // The mode picks the kind, 0 or 1. With the FIFO on, the action is queued; otherwise it is sent
  // directly, and the IO level decides the width of bitno.
  rc = timed_action(ConnectNo, Crd, kCmdIoAction, Wide::kIoLevel, true, static_cast<uint8_t>(kDelayToStart + delay_mode),
                    bitno, on_off, delay_value, ReverseTime);
  trace(rc,
        "%s,L:%u,pax_conti_delay_outbit_to_start:ConnectNo:%d,Crd:%d,bitno:%d,on_off:%d,delay_value:%f,"
        "delay_mode:%d,ReverseTime:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, bitno, on_off, delay_value, delay_mode, ReverseTime, rc);
  return api_result(rc);
}

// Has no mode to check, so a failed check_crd falls through to the trace instead of returning
// early.
PAX_API uint16_t pax_conti_delay_outbit_to_stop(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                                double delay_time, double ReverseTime) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) {
    rc = timed_action(ConnectNo, Crd, kCmdIoAction, Wide::kIoLevel, true, kDelayToStop, bitno, on_off, delay_time,
                      ReverseTime);
  }
  trace(rc,
        "%s,L:%u,pax_conti_delay_outbit_to_stop:ConnectNo:%d,Crd:%d,bitno:%d,on_off:%d,delay_time:%f,"
        "ReverseTime:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, bitno, on_off, delay_time, ReverseTime, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_ahead_outbit_to_stop(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                                double ahead_value, uint16_t ahead_mode, double ReverseTime) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  if (bad_mode(ahead_mode)) return kErrArg;
  // Kind 2 or 3, depending on ahead_mode. The cast is needed because the sum is an int.
  rc = timed_action(ConnectNo, Crd, kCmdIoAction, Wide::kIoLevel, true, static_cast<uint8_t>(kAheadToStop + ahead_mode),
                    bitno, on_off, ahead_value, ReverseTime);
  trace(rc,
        "%s,L:%u,pax_conti_ahead_outbit_to_stop:ConnectNo:%d,Crd:%d,bitno:%d,on_off:%d,ahead_value:%f,"
        "ahead_mode:%d,ReverseTime:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, bitno, on_off, ahead_value, ahead_mode, ReverseTime, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_accurate_outbit_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t cmp_no, uint16_t on_off,
                                                uint16_t axis, double delay_dist, uint16_t pos_source,
                                                double ReverseTime) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) {
    // cmp_no stays one byte whatever the card's level, so numbers above 255 are refused. This is
    // the one caller that hands an axis to timed_action; the others leave it at 0.
    rc = timed_action(ConnectNo, Crd, kCmdIoAction, Wide::kNever, true, kAccurate, cmp_no, on_off, delay_dist,
                      ReverseTime, axis, pos_source);
  }
  trace(rc,
        "%s,L:%u,pax_conti_accurate_outbit_unit:ConnectNo:%d,Crd:%d,cmp_no:%d,on_off:%d,axis:%d,delay_dist:%f,"
        "pos_source:%d,ReverseTime:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, cmp_no, on_off, axis, delay_dist, pos_source, ReverseTime, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_write_outbit(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                        double ReverseTime) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) {
    // The value field is unused for a plain write and goes out as 0. The width follows the path IO
    // level here, not the IO level that the delay and ahead calls use.
    rc = timed_action(ConnectNo, Crd, kCmdIoAction, Wide::kPathIoLevel, true, kWrite, bitno, on_off, 0.0, ReverseTime);
  }
  trace(rc, "%s,L:%u,pax_conti_write_outbit:ConnectNo:%d,Crd:%d,bitno:%d,on_off:%d,ReverseTime:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, bitno, on_off, ReverseTime, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_clear_io_action(uint16_t ConnectNo, uint16_t Crd, long Io_Mask) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) {
    // Going through unsigned long keeps the low 32 bits for either size of long, so -1 becomes
    // 0xFFFFFFFF.
    const auto mask = static_cast<uint32_t>(static_cast<unsigned long>(Io_Mask) & 0xFFFFFFFFu);
    // Calls output_action directly because param carries the mask here; timed_action would fill it
    // with a reverse time.
    rc = output_action(ConnectNo, Crd, true, kCmdIoAction, Wide::kNever, {kClear, 0, 0, 0, 0, mask, 0.0});
  }
  trace(rc, "%s,L:%u,pax_conti_clear_io_action:ConnectNo:%d,Crd:%d,Io_Mask:%ld,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, Crd, Io_Mask, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_delay_outbit_to_start_path(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno,
                                                      uint16_t on_off, double delay_value, uint16_t delay_mode,
                                                      double ReverseTime) {
  // The path calls use the stricter guard, which also refuses a crd that the connected card does
  // not have.
  int rc = check_crd_card(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  if (bad_mode(delay_mode)) return kErrArg;
  // Not queueable, so even with the FIFO on the pending records are flushed first and this action
  // then goes out as its own packet, with kind 9 or 10.
  rc = timed_action(ConnectNo, Crd, kCmdIoAction, Wide::kPathIoLevel, false,
                    static_cast<uint8_t>(kDelayToStartPath + delay_mode), bitno, on_off, delay_value, ReverseTime);
  trace(rc,
        "%s,L:%u,pax_conti_delay_outbit_to_start_path:ConnectNo:%d,Crd:%d,bitno:%d,on_off:%d,delay_value:%f,"
        "delay_mode:%d,ReverseTime:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, bitno, on_off, delay_value, delay_mode, ReverseTime, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_delay_outbit_to_stop_path(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno,
                                                     uint16_t on_off, double delay_time, double ReverseTime) {
  int rc = check_crd_card(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  // Direct packet with the fixed kind 13; delay_time travels as the float value, unscaled, while
  // ReverseTime is converted to ms.
  rc = timed_action(ConnectNo, Crd, kCmdIoAction, Wide::kPathIoLevel, false, kDelayToStopPath, bitno, on_off,
                    delay_time, ReverseTime);
  trace(rc,
        "%s,L:%u,pax_conti_delay_outbit_to_stop_path:ConnectNo:%d,Crd:%d,bitno:%d,on_off:%d,delay_time:%f,"
        "ReverseTime:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, bitno, on_off, delay_time, ReverseTime, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_ahead_outbit_to_stop_path(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno,
                                                     uint16_t on_off, double ahead_value, uint16_t ahead_mode,
                                                     double ReverseTime) {
  int rc = check_crd_card(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  if (bad_mode(ahead_mode)) return kErrArg;
  // Kind 11 or 12, sent directly after a flush like the other path actions.
  rc = timed_action(ConnectNo, Crd, kCmdIoAction, Wide::kPathIoLevel, false,
                    static_cast<uint8_t>(kAheadToStopPath + ahead_mode), bitno, on_off, ahead_value, ReverseTime);
  trace(rc,
        "%s,L:%u,pax_conti_ahead_outbit_to_stop_path:ConnectNo:%d,Crd:%d,bitno:%d,on_off:%d,ahead_value:%f,"
        "ahead_mode:%d,ReverseTime:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, bitno, on_off, ahead_value, ahead_mode, ReverseTime, rc);
  return api_result(rc);
}

// ---- PWM actions ----

PAX_API uint16_t pax_conti_delay_pwm_to_start(uint16_t ConnectNo, uint16_t Crd, uint16_t pwmno, uint16_t on_off,
                                              double delay_value, uint16_t delay_mode, double ReverseTime) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  if (bad_mode(delay_mode)) return kErrArg;
  // PWM actions must not be queueable: queue_action marks each record as kRecordIo and does not
  // store the command, so a queued PWM action would look like an IO action. The kinds are the ones
  // the IO actions use.
  rc = timed_action(ConnectNo, Crd, kCmdPwmAction, Wide::kIoLevel, false,
                    static_cast<uint8_t>(kDelayToStart + delay_mode), pwmno, on_off, delay_value, ReverseTime);
  trace(rc,
        "%s,L:%u,pax_conti_delay_pwm_to_start:ConnectNo:%d,Crd:%d,pwmno:%d,on_off:%d,delay_value:%f,"
        "delay_mode:%d,ReverseTime:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, pwmno, on_off, delay_value, delay_mode, ReverseTime, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_ahead_pwm_to_stop(uint16_t ConnectNo, uint16_t Crd, uint16_t pwmno, uint16_t on_off,
                                             double ahead_value, uint16_t ahead_mode, double ReverseTime) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  if (bad_mode(ahead_mode)) return kErrArg;
  // Kind 2 or 3 under the PWM command. If the flush of pending records fails, its code is returned
  // and the action is not sent.
  rc = timed_action(ConnectNo, Crd, kCmdPwmAction, Wide::kIoLevel, false,
                    static_cast<uint8_t>(kAheadToStop + ahead_mode), pwmno, on_off, ahead_value, ReverseTime);
  trace(rc,
        "%s,L:%u,pax_conti_ahead_pwm_to_stop:ConnectNo:%d,Crd:%d,pwmno:%d,on_off:%d,ahead_value:%f,"
        "ahead_mode:%d,ReverseTime:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, pwmno, on_off, ahead_value, ahead_mode, ReverseTime, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_write_pwm(uint16_t ConnectNo, uint16_t Crd, uint16_t pwmno, uint16_t on_off,
                                     double ReverseTime) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) {
    // Same kind as pax_conti_write_outbit, but the IO level decides the width here and the action
    // is always sent directly.
    rc = timed_action(ConnectNo, Crd, kCmdPwmAction, Wide::kIoLevel, false, kWrite, pwmno, on_off, 0.0, ReverseTime);
  }
  trace(rc, "%s,L:%u,pax_conti_write_pwm:ConnectNo:%d,Crd:%d,pwmno:%d,on_off:%d,ReverseTime:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, pwmno, on_off, ReverseTime, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_add_io_action(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                         uint16_t kind, uint16_t pos_source, double value, double ReverseTime) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  uint32_t param = 0;
  if (!fit_bytes(kind) || !std::isfinite(value) || !milliseconds(ReverseTime, param)) return kErrArg;
  return api_result(
      queue_action(ConnectNo, Crd, {static_cast<uint8_t>(kind), bitno, on_off, 0, pos_source, param, value}));
}

// ---- waits ----

PAX_API uint16_t pax_conti_wait_input(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                      double TimeOut, long mark) {
  int32_t m = 0;
  uint32_t ms = 0;
  int rc = check_crd(ConnectNo, Crd);
  // Both conversions are done before list_entry, so a bad mark or timeout does not push out the
  // pending records.
  if (rc == kOk && (!long_to_i32(mark, m) || !milliseconds(TimeOut, ms))) rc = kErrArg;
  if (rc == kOk) {
    // The flush comes first, so the wait takes its place after the entries queued before it.
    rc = list_entry(ConnectNo, Crd, [&] { return wait_input(ConnectNo, Crd, bitno, on_off, static_cast<int32_t>(ms), m); });
  }
  trace(rc, "%s,L:%u,pax_conti_wait_input:ConnectNo:%d,Crd:%d,bitno:%d,on_off:%d,TimeOut:%f,mark:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, bitno, on_off, TimeOut, mark, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_wait_input_action(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                             double TimeOut, uint16_t action, long mark) {
  int32_t m = 0;
  uint32_t ms = 0;
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk && (!long_to_i32(mark, m) || !milliseconds(TimeOut, ms))) rc = kErrArg;
  if (rc == kOk) {
    rc = list_entry(ConnectNo, Crd, [&] {
      // Each argument takes a 32-bit word, so bitno needs no narrow and wide form here. A negative
      // mark keeps its bit pattern.
      const uint32_t words[6] = {Crd, bitno, on_off, ms, action, static_cast<uint32_t>(m)};
      const int r = RVPAX_SendData32NMsg(ConnectNo, kCmdWaitAction, words, 6);
      // A card that does not know this command gets a plain wait with the same input, timeout and
      // mark. The action argument is not part of that packet. Other errors are returned as they
      // are.
      return r == kErrNotSupported ? wait_input(ConnectNo, Crd, bitno, on_off, static_cast<int32_t>(ms), m) : r;
    });
  }
  trace(rc,
        "%s,L:%u,pax_conti_wait_input_action:ConnectNo:%d,Crd:%d,bitno:%d,on_off:%d,TimeOut:%f,action:%d,mark:%ld,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, bitno, on_off, TimeOut, action, mark, rc);
  return api_result(rc);
}

// ---- DA and PWM entries ----

PAX_API uint16_t pax_conti_set_da_output(uint16_t ConnectNo, uint16_t Crd, uint16_t channel, double Vout) {
  int16_t v = 0;
  int rc = check_crd(ConnectNo, Crd);
  // Repeats the test of the command-layer call on purpose of order: made here, it refuses a bad
  // channel or voltage before list_entry flushes anything.
  if (rc == kOk && (!fit_bytes(channel) || !truncate_to(Vout * kScale, v))) rc = kErrArg;
  if (rc == kOk) rc = list_entry(ConnectNo, Crd, [&] { return RVPAX_Motion_SetDaOutput_Conti(ConnectNo, Crd, channel, Vout); });
  trace(rc, "%s,L:%u,pax_conti_set_da_output:ConnectNo:%d,Crd:%d,channel:%d,Vout:%f,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, Crd, channel, Vout, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_set_da_enable(uint16_t ConnectNo, uint16_t Crd, uint16_t enable, uint16_t channel,
                                         long mark) {
  int32_t m = 0;
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk && (!long_to_i32(mark, m) || !fit_bytes(enable, channel))) rc = kErrArg;
  if (rc == kOk) {
    // This call takes enable before channel, while the command-layer call takes channel first, so
    // the two are swapped here. Both are uint16_t, and the compiler would not notice a mix-up.
    rc = list_entry(ConnectNo, Crd, [&] { return RVPAX_Motion_SetDaEnable_Conti(ConnectNo, Crd, channel, enable, m); });
  }
  trace(rc, "%s,L:%u,pax_conti_set_da_enable:ConnectNo:%d,Crd:%d,enable:%d,channel:%d,mark:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, enable, channel, mark, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_set_pwm_output(uint16_t ConnectNo, uint16_t Crd, uint16_t PwmNo, double fDuty,
                                          double fFre) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk && (!fit_bytes(PwmNo) || !all_finite(fDuty, fFre))) rc = kErrArg;
  // Uses the general PWM sender with the path command number, which makes it a list entry; the
  // pending records therefore go first.
  if (rc == kOk) rc = list_entry(ConnectNo, Crd, [&] { return RVPAX_SetPwm(ConnectNo, kCmdPathPwm, Crd, PwmNo, fDuty, fFre); });
  trace(rc, "%s,L:%u,pax_conti_set_pwm_output:ConnectNo:%d,Crd:%d,PwmNo:%d,fDuty:%f,fFre:%f,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, Crd, PwmNo, fDuty, fFre, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_set_pwm_follow_speed(uint16_t ConnectNo, uint16_t Crd, uint16_t pwm_no, uint16_t mode,
                                                double MaxVel, double MaxValue, double OutValue) {
  int rc = check_crd(ConnectNo, Crd);
  // A setting, not a list entry: nothing is flushed here before it is handed on.
  if (rc == kOk) rc = motion_set_pwm_follow_speed(ConnectNo, Crd, pwm_no, mode, MaxVel, MaxValue, OutValue);
  trace(rc,
        "%s,L:%u,pax_conti_set_pwm_follow_speed:ConnectNo:%d,Crd:%d,pwm_no:%d,mode:%d,MaxVel:%f,MaxValue:%f,"
        "OutValue:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, pwm_no, mode, MaxVel, MaxValue, OutValue, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_get_pwm_follow_speed(uint16_t ConnectNo, uint16_t Crd, uint16_t pwm_no, uint16_t* mode,
                                                double* MaxVel, double* MaxValue, double* OutValue) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) rc = motion_get_pwm_follow_speed(ConnectNo, Crd, pwm_no, mode, MaxVel, MaxValue, OutValue);
  // Only the inputs and the result are traced, not the values read back.
  trace(rc, "%s,L:%u,pax_conti_get_pwm_follow_speed:ConnectNo:%d,Crd:%d,pwm_no:%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, Crd, pwm_no, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_set_da_follow_speed(uint16_t ConnectNo, uint16_t Crd, uint16_t da_no, double MaxVel,
                                               double MaxValue, double acc_offset, double dec_offset,
                                               double acc_time, double dec_time) {
  int rc = check_crd(ConnectNo, Crd);
  int16_t max_value = 0;
  int32_t vel = 0, acc_off = 0, dec_off = 0, acc_t = 0, dec_t = 0;
  if (rc == kOk &&
      (!fit_bytes(da_no) || !truncate_to(MaxValue * kScale, max_value) || !abs_thousandths(MaxVel, vel) ||
       !to_i32(acc_offset, kScale, acc_off) || !to_i32(dec_offset, kScale, dec_off) ||
       !abs_thousandths(acc_time, acc_t) || !abs_thousandths(dec_time, dec_t))) {
    rc = kErrArg;
  }
  if (rc == kOk) {
    uint8_t request[kPacketBuffer];
    uint8_t reply[kPacketBuffer];
    PacketWriter w(request, sizeof request, kCmdDaFollowSet);
    w.zeros(kReserved).put(static_cast<uint8_t>(Crd)).put(static_cast<uint8_t>(da_no)).put(max_value);
    w.put(vel).put(acc_off).put(dec_off).put(acc_t).put(dec_t);
    rc = send_packet(ConnectNo, w, reply);
  }
  trace(rc,
        "%s,L:%u,pax_conti_set_da_follow_speed:ConnectNo:%d,Crd:%d,da_no:%d,MaxVel:%f,MaxValue:%f,acc_offset:%f,"
        "dec_offset:%f,acc_time:%f,dec_time:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, da_no, MaxVel, MaxValue, acc_offset, dec_offset, acc_time, dec_time, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_get_da_follow_speed(uint16_t ConnectNo, uint16_t Crd, uint16_t da_no, double* MaxVel,
                                               double* MaxValue, double* acc_offset, double* dec_offset,
                                               double* acc_time, double* dec_time) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk && !fit_bytes(da_no)) rc = kErrArg;
  if (rc == kOk) {
    uint8_t request[kPacketBuffer];
    uint8_t reply[kPacketBuffer];
    PacketWriter w(request, sizeof request, kCmdDaFollowGet);
    // The zeros stand where the set request has its values: 34 - 12 = 22 bytes, which is 2 for
    // max_value and 4 for each of the five others.
    w.zeros(kReserved).put(static_cast<uint8_t>(Crd)).put(static_cast<uint8_t>(da_no)).zeros(kDaFollowPacket - 12);
    rc = send_packet(ConnectNo, w, reply);
    const ReplyReader r(reply);
    int16_t max_value = 0;
    uint32_t vel = 0, acc_t = 0, dec_t = 0;
    int32_t acc_off = 0, dec_off = 0;
    // The offsets follow the field sizes of the set request: 2 bytes at 12, then 4-byte fields
    // from 14 to 30. They must change together with that request. A reply too short for a field
    // gives kErrReply.
    if (rc == kOk && !(r.get(12, max_value) && r.get(14, vel) && r.get(18, acc_off) && r.get(22, dec_off) &&
                       r.get(26, acc_t) && r.get(30, dec_t))) {
      rc = kErrReply;
    }
    if (rc == kOk) {
      // A null pointer means the caller does not want that value. The outputs are written only
      // after the whole reply was read, so a failed call leaves them all untouched.
      const auto put = [](double* p, double v) {
        if (p != nullptr) *p = v;
      };
      put(MaxValue, max_value / kScale);
      put(MaxVel, vel / kScale);
      put(acc_offset, acc_off / kScale);
      put(dec_offset, dec_off / kScale);
      put(acc_time, acc_t / kScale);
      put(dec_time, dec_t / kScale);
    }
  }
  trace(rc, "%s,L:%u,pax_conti_get_da_follow_speed:ConnectNo:%d,Crd:%d,da_no:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, Crd, da_no, rc);
  return api_result(rc);
}

// ---- combined line and IO ----

PAX_API uint16_t pax_conti_line_io_union(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                         const uint16_t* AxisList, const double* pPosList, uint16_t posi_mode,
                                         double io_value, double io_time, uint16_t io_kind, long io_param,
                                         uint16_t bitno, uint16_t on_off, uint16_t axis, uint16_t source) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk && (AxisNum > kUnionAxes || posi_mode > 1)) rc = kErrArg;
  // AxisNum 0 passes here and in finite_array even with null lists, and the block then carries no
  // positions.
  if (rc == kOk) rc = check_axis_list(ConnectNo, AxisNum, AxisList, kUnionAxes);
  int32_t param = 0;
  int32_t time = 0;
  float value = 0;
  float pos[kUnionAxes] = {};
  if (rc == kOk && (!finite_array(pPosList, AxisNum) || !long_to_i32(io_param, param) || !to_i32(io_time, kScale, time) ||
                    !to_f32(io_value, value) || !fit_bytes(io_kind, bitno, on_off, axis, source))) {
    rc = kErrArg;
  }
  // The rc test in the loop condition matters: after a failed finite_array the position list may
  // be null and must not be read.
  for (uint16_t i = 0; rc == kOk && i < AxisNum; ++i) {
    if (!to_f32(pPosList[i], pos[i])) rc = kErrArg;
  }
  if (rc == kOk) {
    rc = list_entry(ConnectNo, Crd, [&] {
      // Starts zeroed, so the unused position slots and the bytes after them go out as 0. The
      // first kPacketHead bytes are left alone here.
      uint8_t block[kUnionBase] = {};
      size_t at = kPacketHead;
      block[at++] = static_cast<uint8_t>(Crd);
      block[at++] = static_cast<uint8_t>(io_kind);
      std::memcpy(block + at, &param, 4);
      at += 4;
      block[at++] = static_cast<uint8_t>(bitno);
      block[at++] = static_cast<uint8_t>(on_off);
      block[at++] = static_cast<uint8_t>(axis);
      block[at++] = static_cast<uint8_t>(source);
      std::memcpy(block + at, &time, 4);
      at += 4;
      std::memcpy(block + at, &value, 4);
      at += 4;
      // The flag is the reverse of posi_mode: mode 0, which conti_advance treats as relative, is
      // sent as 1.
      block[at++] = posi_mode == 0 ? 1 : 0;
      block[at++] = static_cast<uint8_t>(AxisNum);
      // All six axis slots are always present, so the positions start at the same offset for any
      // AxisNum. AxisList is not read beyond AxisNum.
      for (uint16_t i = 0; i < kUnionAxes; ++i) block[at + i] = static_cast<uint8_t>(i < AxisNum ? AxisList[i] : 0);
      at += kUnionAxes;
      std::memcpy(block + at, pos, sizeof pos);
      // Two axes give 80 - 8 = 72 bytes and six give 56. The cap of kUnionAxes on AxisNum keeps
      // the subtraction from going lower.
      return RVPAX_SendDataNMsg(ConnectNo, kCmdFifoBatch, block, static_cast<uint16_t>(kUnionBase - 4 * AxisNum));
    });
    // The host does not advance its stored positions for this block, so none of them is trusted
    // afterwards. This covers all axes of the list, not just those named, and it happens even when
    // the send fails.
    conti_mark_unknown(ConnectNo, Crd);
  }
  trace(rc, "%s,L:%u,pax_conti_line_io_union:ConnectNo:%d,Crd:%d,AxisNum:%d,posi_mode:%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, Crd, AxisNum, posi_mode, rc);
  return api_result(rc);
}

// ---- entry points kept for older applications ----

PAX_API uint16_t pax_conti_reverse_outbit(uint16_t, uint16_t, uint16_t, double) { return kErrObsolete; }
// The arguments are ignored: these calls check nothing, send nothing and write no trace.
PAX_API uint16_t pax_conti_delay_outbit(uint16_t, uint16_t, uint16_t, uint16_t, double) { return kErrObsolete; }
PAX_API uint16_t pax_conti_delay_pwm_to_stop(uint16_t, uint16_t, uint16_t, uint16_t, double, double) {
  return kErrObsolete;
}
