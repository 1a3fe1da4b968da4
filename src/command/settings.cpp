// Settings registry: the write (command 2) and read (command 1) of one typed controller
// setting, the typed accessors over them and the named wrappers of each setting.
#include "command/settings.h"

#include <algorithm>
#include <cstring>

#include "command/senders.h"
#include "support/convert.h"

namespace pax {
namespace {

// Reads and writes one controller setting per packet exchange, where a setting is addressed by a
// 16-bit id and a 16-bit index. Calls narrow towards two helpers: every write that is sent ends in
// write_value and every read in read_value, which build the packet and hand it to send_packet.
// Between them and the exported functions sit typed helpers that pad small values to 32 bits on
// the way out and narrow them on the way in. The exported getters differ in how they report
// failure, by a return code or by a reserved value, so check that before swapping one for another.
// No state is kept between calls, since packet buffers are locals of each call.
constexpr uint16_t kCmdRead = 1;
constexpr uint16_t kCmdWrite = 2;
// Doubles as the value width of RVPAX_SetSetting, so changing it would alter that write as well as
// the reply check in read_value.
constexpr size_t kValueMin = 4;  // every read answers at least one 32-bit value

// One write: id, index, then the value bytes (4, or 8 for the 64-bit and new-speed forms).
int write_value(uint16_t connect_no, uint16_t id, uint16_t index, const void* value, size_t n) {
  uint8_t request[kPacketBuffer];
  // send_packet zeroes kPacketBuffer bytes of the reply, so this array has to be that large even
  // though a write looks at none of its contents.
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdWrite);
  // The order of the calls is the order of the fields in the request, so id, index and value must
  // not be swapped. The value goes over as it lies in memory, with no byte-order conversion in
  // this function.
  w.put(id).put(index).bytes(value, n);
  // A value that did not fit the request is not checked here; send_packet reports it as 2.
  return send_packet(connect_no, w, reply);
}

// One read into width bytes (4 or 8). Fewer than 4 value bytes is a malformed reply; a
// 64-bit read answered with 4 to 7 bytes is zero-extended. out is written only on success.
int read_value(uint16_t connect_no, uint16_t id, uint16_t index, void* out, size_t width) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdRead);
  // A read request ends after the index. It names no width, so how many bytes come back is the
  // controller's choice and is sorted out below.
  w.put(id).put(index);
  const int rc = send_packet(connect_no, w, reply);
  // Leaving before out is touched lets callers keep their preset value on a failed exchange, and
  // passes the exchange's own code through unchanged.
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  // Caps the copy at the caller's variable. With width 4 and an 8-byte payload n is 4 and the rest
  // is ignored; with width 8 and a 4-byte payload n is 4 and the upper half is filled with zeros
  // below.
  const size_t n = std::min(r.payload_size(), width);
  // Has to come before the memset, otherwise a short reply would wipe out and still return an
  // error. A payload of 3 bytes gives n = 3 and stops here.
  if (n < kValueMin) return kErrReply;
  // Clears all width bytes because the copy may fill fewer. For a 64-bit read answered with 4
  // bytes, bytes 4 to 7 stay zero. There is no sign extension, so the 32-bit pattern of -1 arrives
  // as 4294967295.
  std::memset(out, 0, width);
  std::memcpy(out, r.payload(), n);
  return kOk;
}

// Sends a value in its own width, but never in fewer than 4 bytes. A uint8_t of 5 becomes a field
// with 5 in its first byte and three zero bytes after it, while a uint64_t goes out as 8 bytes.
// The padding is zeros, not copies of the sign bit, so a signed type narrower than 32 bits would
// lose its sign; the callers here use none.
template <class T>
int write_typed(uint16_t connect_no, uint16_t id, uint16_t index, T value) {
  // The zero initialiser matters for 1- and 2-byte types: without it the padding bytes would be
  // whatever was on the stack.
  uint8_t field[sizeof(T) > 4 ? sizeof(T) : 4] = {};
  // Copies the object's bytes rather than converting, so a float travels as its bit pattern and
  // not as a rounded integer.
  std::memcpy(field, &value, sizeof(T));
  return write_value(connect_no, id, index, field, sizeof field);
}

// Reads the 32-bit value and narrows it; on failure out is the all-ones value of T.
template <class T>
int read_narrow(uint16_t connect_no, uint16_t id, uint16_t index, T& out) {
  // Always asks for the full 32 bits, even for a uint8_t, because read_value rejects a width's
  // worth of bytes below 4.
  uint32_t v = 0;
  const int rc = read_value(connect_no, id, index, &v, sizeof v);
  // The outer cast is needed because ~ promotes small types to int: for uint8_t, ~0 is the int -1
  // and the cast brings it back to 255. The same expression gives 65535 for uint16_t and -1 for
  // int32_t. On success the cast keeps only the low bits of v.
  out = rc == kOk ? static_cast<T>(v) : static_cast<T>(~T{0});
  return rc;
}

// Scale between a value held by the caller in whole units and the integer stored in thousandths;
// the DecStopDistUnit setter and getter must share it to stay inverse to each other.
constexpr double kThousandths = 1000.0;

}  // namespace

// The type of out selects the narrowing. Only the low 8 bits survive without a warning: a stored
// 300 comes back as 44 with kOk. On failure out is 255, which is also a valid byte, so rely on the
// return code.
int get_setting_u8(uint16_t c, uint16_t id, uint16_t index, uint8_t& out) { return read_narrow(c, id, index, out); }
// Keeps the low 16 bits, so a stored 70000 reads as 4464; failure sets out to 65535.
int get_setting_u16(uint16_t c, uint16_t id, uint16_t index, uint16_t& out) { return read_narrow(c, id, index, out); }
int get_setting_u32(uint16_t c, uint16_t id, uint16_t index, uint32_t& out) { return read_narrow(c, id, index, out); }
// Reinterprets the 32 bits as signed, so 4294967295 reads as -1. That equals the failure value,
// and only the return code tells the two apart.
int get_setting_i32(uint16_t c, uint16_t id, uint16_t index, int32_t& out) { return read_narrow(c, id, index, out); }

// Reads up to 8 bytes and accepts a 32-bit answer, which lands in the low half. Unlike the float
// getter below, it overwrites out on failure too.
int get_setting_u64(uint16_t c, uint16_t id, uint16_t index, uint64_t& out) {
  uint64_t v = 0;
  const int rc = read_value(c, id, index, &v, sizeof v);
  // The documented failure value is the 32-bit all-ones pattern, not the 64-bit one.
  out = rc == kOk ? v : UINT32_MAX;
  return rc;
}

// Reads the 4 value bytes straight into a float, with no numeric conversion. On failure out keeps
// what the caller put there, whereas the integer getters above overwrite it.
int get_setting_f32(uint16_t c, uint16_t id, uint16_t index, float& out) {
  float v = 0;
  const int rc = read_value(c, id, index, &v, sizeof v);
  if (rc == kOk) out = v;
  return rc;
}

// Converts first and sends only if that worked: when to_u32 refuses the value, the result is
// kErrArg and no exchange takes place. Any other code comes from the write itself.
int set_setting_scaled_u32(uint16_t c, uint16_t id, uint16_t index, double value, double scale) {
  uint32_t v = 0;
  if (!to_u32(value, scale, v)) return kErrArg;
  return RVPAX_SetSettinguint32(c, id, index, v);
}

// Signed counterpart of the function above, for settings whose scaled value can be below zero; the
// sign travels in the 32-bit pattern.
int set_setting_scaled_i32(uint16_t c, uint16_t id, uint16_t index, double value, double scale) {
  int32_t v = 0;
  if (!to_i32(value, scale, v)) return kErrArg;
  return RVPAX_SetSettingint32(c, id, index, v);
}

// The write goes through the unsigned 64-bit setter. The cast keeps the bit pattern, so -1 is sent
// as eight 0xFF bytes and a reader that casts back to int64_t recovers it.
int set_setting_scaled_i64(uint16_t c, uint16_t id, uint16_t index, double value, double scale) {
  int64_t v = 0;
  if (!to_i64(value, scale, v)) return kErrArg;
  return RVPAX_SetSettinguint64(c, id, index, static_cast<uint64_t>(v));
}

}  // namespace pax

using namespace pax;

// Reads exactly 4 bytes from value whatever the setting is, so the caller must point at no fewer
// than that. A uint8_t variable is too small; use the typed setter for it, which pads. A 64-bit
// setting needs RVPAX_SetSettinguint64.
int RVPAX_SetSetting(uint16_t c, uint16_t id, uint16_t index, const void* value) {
  if (!value) return kErrArg;
  return write_value(c, id, index, value, kValueMin);
}

// A null out is allowed: the exchange still runs and its code is returned, so the call can test
// whether a setting is readable. On failure *out is left as it was.
int RVPAX_GetSetting(uint16_t c, uint16_t id, uint16_t index, uint32_t* out) {
  uint32_t v = 0;
  const int rc = read_value(c, id, index, &v, sizeof v);
  if (rc == kOk && out) *out = v;
  return rc;
}

// This setter and the five after it differ only in the type given to write_typed. The 8- and
// 16-bit ones therefore send 4 value bytes, the same size as the 32-bit and float ones, and only
// the uint64 one sends 8.
int RVPAX_SetSettinguint8(uint16_t c, uint16_t id, uint16_t index, uint8_t value) { return write_typed(c, id, index, value); }
int RVPAX_SetSettinguint16(uint16_t c, uint16_t id, uint16_t index, uint16_t value) { return write_typed(c, id, index, value); }
int RVPAX_SetSettinguint32(uint16_t c, uint16_t id, uint16_t index, uint32_t value) { return write_typed(c, id, index, value); }
int RVPAX_SetSettingint32(uint16_t c, uint16_t id, uint16_t index, int32_t value) { return write_typed(c, id, index, value); }
int RVPAX_SetSettingfloat(uint16_t c, uint16_t id, uint16_t index, float value) { return write_typed(c, id, index, value); }
int RVPAX_SetSettinguint64(uint16_t c, uint16_t id, uint16_t index, uint64_t value) { return write_typed(c, id, index, value); }

// Returns int so that -1 can mean failure without clashing with a stored byte, which is 0 to 255.
// The reason for the failure is lost; RVPAX_GetSettinguint8_ex returns it.
int RVPAX_GetSettinguint8(uint16_t c, uint16_t id, uint16_t index) {
  uint8_t v = 0;
  return get_setting_u8(c, id, index, v) == kOk ? v : -1;
}

// The byte comes back unsigned: a stored 200 reads as 200.
int RVPAX_GetSettingint8(uint16_t c, uint16_t id, uint16_t index) { return RVPAX_GetSettinguint8(c, id, index); }

// Success gives 0 to 65535 and failure -1, so storing the result in a uint16_t would turn the
// failure into 65535.
int RVPAX_GetSettinguint16(uint16_t c, uint16_t id, uint16_t index) {
  uint16_t v = 0;
  return get_setting_u16(c, id, index, v) == kOk ? v : -1;
}

// A stored 4294967295 and a failed read look the same here. Call RVPAX_GetSetting when the
// difference matters, as it returns the code separately.
uint32_t RVPAX_GetSettinguint32(uint16_t c, uint16_t id, uint16_t index) {
  uint32_t v = 0;
  get_setting_u32(c, id, index, v);  // failure leaves the all-ones value
  return v;
}

// Failure yields -1, which is also a legitimate signed value; RVPAX_GetSettingint32_ex tells them
// apart.
int32_t RVPAX_GetSettingint32(uint16_t c, uint16_t id, uint16_t index) {
  int32_t v = 0;
  get_setting_i32(c, id, index, v);
  return v;
}

// Failure yields 4294967295, not 18446744073709551615, so a check against UINT64_MAX would miss
// it. A setting that really holds 4294967295 gives the same result.
uint64_t RVPAX_GetSettinguint64(uint16_t c, uint16_t id, uint16_t index) {
  uint64_t v = 0;
  get_setting_u64(c, id, index, v);
  return v;
}

// Accepts a null out and drops the value. On failure *out keeps its old content, and the 255 that
// the inner getter sets stays in v.
int RVPAX_GetSettinguint8_ex(uint16_t c, uint16_t id, uint16_t index, uint8_t* out) {
  uint8_t v = 0;
  const int rc = get_setting_u8(c, id, index, v);
  if (rc == kOk && out) *out = v;
  return rc;
}

// Refuses a null out before any exchange. On failure *out becomes 4294967295, the unsigned form of
// -1, so a caller cannot count on its earlier value surviving as it does with the uint8 variant.
int RVPAX_GetSettingint32_ex(uint16_t c, uint16_t id, uint16_t index, uint32_t* out) {
  if (!out) return kErrArg;  // this getter always writes its output
  int32_t v = 0;
  const int rc = get_setting_i32(c, id, index, v);
  *out = static_cast<uint32_t>(v);
  return rc;
}

// As with the uint8 variant, a null out is tolerated and a failed read leaves *out alone.
int RVPAX_GetSettingfloat(uint16_t c, uint16_t id, uint16_t index, float* out) {
  float v = 0;
  const int rc = get_setting_f32(c, id, index, v);
  if (rc == kOk && out) *out = v;
  return rc;
}

// Writes under the same id as RVPAX_MSetting_SetMotionAxisSpeed, but with 8 value bytes: two
// floats, new_speed first and taccdec second. The 32-bit setter sends 4 bytes holding an integer,
// so the two forms are not interchangeable.
int RVPAX_MSetting_SetMotionAxisNewSpeed(uint16_t c, uint8_t axis, double new_speed, double taccdec) {
  float values[2] = {};
  // Both conversions must succeed before anything is sent, so a bad second argument cannot leave
  // the first one written.
  if (!to_f32(new_speed, values[0]) || !to_f32(taccdec, values[1])) return kErrArg;
  return write_value(c, setting::kMotionAxisSpeed, axis, values, sizeof values);
}

// Answers kOk without contacting the controller, as do the next three functions. Their parameters
// are unnamed because none is read.
int RVPAX_MSetting_GetIfScurve(uint16_t, uint8_t) { return kOk; }
int RVPAX_MSetting_SetIfScurve(uint16_t, uint8_t, uint8_t) { return kOk; }
int RVPAX_MSetting_GetIfCounterEnable(uint16_t, uint8_t) { return kOk; }
int RVPAX_MSetting_SetIfCounterEnable(uint16_t, uint8_t, uint8_t) { return kOk; }

// Named wrappers: one line each, identifier and width fixed.
int RVPAX_MSetting_SetIfSoftLimitionFromEncoder(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfSoftLimitionFromEncoder, i, v); }
// The byte getters in this table return -1 on failure, which counts as true in a plain if. Compare
// with the expected value instead of testing for non-zero.
int RVPAX_MSetting_GetIfSoftLimitionFromEncoder(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfSoftLimitionFromEncoder, i); }
int RVPAX_MSetting_SetCompensation(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kCompensation, i, v); }
// The 32-bit getters in this table have no separate error result: a failed read shows up as
// 4294967295.
uint32_t RVPAX_MSetting_GetCompensation(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kCompensation, i); }
int RVPAX_MSetting_SetAcceleration(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kAcceleration, i, v); }
uint32_t RVPAX_MSetting_GetAcceleration(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kAcceleration, i); }
int RVPAX_MSetting_SetDeceleration(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kDeceleration, i, v); }
uint32_t RVPAX_MSetting_GetDeceleration(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kDeceleration, i); }
// Sends an integer in the 4-byte form; RVPAX_MSetting_SetMotionAxisNewSpeed uses the same id for a
// pair of floats.
int RVPAX_MSetting_SetMotionAxisSpeed(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kMotionAxisSpeed, i, v); }
uint32_t RVPAX_MSetting_GetMotionAxisSpeed(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kMotionAxisSpeed, i); }
int RVPAX_MSetting_SetZeroSpeedMode(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kZeroSpeedMode, i, v); }
uint32_t RVPAX_MSetting_GetZeroSpeedMode(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kZeroSpeedMode, i); }
int RVPAX_MSetting_SetZeroSpeed(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kZeroSpeed, i, v); }
uint32_t RVPAX_MSetting_GetZeroSpeed(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kZeroSpeed, i); }
int RVPAX_MSetting_SetSCurveSet(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kSCurveSet, i, v); }
uint32_t RVPAX_MSetting_GetSCurveSet(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kSCurveSet, i); }
// Flag setters pass v on as given, with no reduction to 0 or 1, so a 2 is sent as 2.
int RVPAX_MSetting_SetIfSoftLimition(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfSoftLimition, i, v); }
int RVPAX_MSetting_GetIfSoftLimition(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfSoftLimition, i); }
int RVPAX_MSetting_SetMotionSoftLimitionPlus(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kMotionSoftLimitionPlus, i, v); }
uint32_t RVPAX_MSetting_GetMotionSoftLimitionPlus(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kMotionSoftLimitionPlus, i); }
// Same id as the 32-bit setter above, told apart in the request only by its 8 value bytes instead
// of 4.
int RVPAX_MSetting_SetMotionSoftLimitionPlusEx(uint16_t c, uint8_t i, uint64_t v) { return RVPAX_SetSettinguint64(c, setting::kMotionSoftLimitionPlus, i, v); }
// Accepts a 4-byte answer too and fills the upper half with zeros. A limit held as a negative
// 32-bit number would then read as a large positive one: -1 becomes 4294967295, which is also the
// failure value.
uint64_t RVPAX_MSetting_GetMotionSoftLimitionPlusEx(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint64(c, setting::kMotionSoftLimitionPlus, i); }
int RVPAX_MSetting_SetMotionSoftLimitionDec(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kMotionSoftLimitionDec, i, v); }
uint32_t RVPAX_MSetting_GetMotionSoftLimitionDec(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kMotionSoftLimitionDec, i); }
// Pairs with the 32-bit form on the same id, in the way the Plus limit does.
int RVPAX_MSetting_SetMotionSoftLimitionDecEx(uint16_t c, uint8_t i, uint64_t v) { return RVPAX_SetSettinguint64(c, setting::kMotionSoftLimitionDec, i, v); }
uint64_t RVPAX_MSetting_GetMotionSoftLimitionDecEx(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint64(c, setting::kMotionSoftLimitionDec, i); }
int RVPAX_MSetting_SetZeroDir(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kZeroDir, i, v); }
int RVPAX_MSetting_GetZeroDir(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kZeroDir, i); }
int RVPAX_MSetting_SetZeroMode(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kZeroMode, i, v); }
int RVPAX_MSetting_GetZeroMode(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kZeroMode, i); }
int RVPAX_MSetting_SetPulseOutSet(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kPulseOutSet, i, v); }
int RVPAX_MSetting_GetPulseOutSet(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kPulseOutSet, i); }
int RVPAX_MSetting_SetEncoderSet(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kEncoderSet, i, v); }
int RVPAX_MSetting_GetEncoderSet(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kEncoderSet, i); }
int RVPAX_MSetting_SetIfDecStopWhenSoftLimit(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfDecStopWhenSoftLimit, i, v); }
int RVPAX_MSetting_GetIfDecStopWhenSoftLimit(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfDecStopWhenSoftLimit, i); }
int RVPAX_MSetting_SetIfDecStopWhenEl(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfDecStopWhenEl, i, v); }
int RVPAX_MSetting_GetIfDecStopWhenEl(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfDecStopWhenEl, i); }
int RVPAX_MSetting_SetLinerSpeedRatio(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kLinerSpeedRatio, i, v); }
uint32_t RVPAX_MSetting_GetLinerSpeedRatio(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kLinerSpeedRatio, i); }
int RVPAX_MSetting_SetLinerSpeedVariable(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kLinerSpeedVariable, i, v); }
uint32_t RVPAX_MSetting_GetLinerSpeedVariable(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kLinerSpeedVariable, i); }
int RVPAX_MSetting_SetLinerSpeed(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kLinerSpeed, i, v); }
uint32_t RVPAX_MSetting_GetLinerSpeed(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kLinerSpeed, i); }
int RVPAX_MSetting_SetLinerAcceleration(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kLinerAcceleration, i, v); }
uint32_t RVPAX_MSetting_GetLinerAcceleration(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kLinerAcceleration, i); }
int RVPAX_MSetting_SetLinerDeceleration(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kLinerDeceleration, i, v); }
uint32_t RVPAX_MSetting_GetLinerDeceleration(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kLinerDeceleration, i); }
int RVPAX_MSetting_SetIfLinerScurve(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfLinerScurve, i, v); }
int RVPAX_MSetting_GetIfLinerScurve(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfLinerScurve, i); }
int RVPAX_MSetting_SetLinerSCurveSet(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kLinerSCurveSet, i, v); }
uint32_t RVPAX_MSetting_GetLinerSCurveSet(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kLinerSCurveSet, i); }
int RVPAX_MSetting_SetIfHOMEHighValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfHOMEHighValid, i, v); }
int RVPAX_MSetting_GetIfHOMEHighValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfHOMEHighValid, i); }
int RVPAX_MSetting_SetIfINPHighValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfINPHighValid, i, v); }
int RVPAX_MSetting_GetIfINPHighValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfINPHighValid, i); }
int RVPAX_MSetting_SetIfINPValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfINPValid, i, v); }
int RVPAX_MSetting_GetIfINPValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfINPValid, i); }
int RVPAX_MSetting_SetIfSDHighValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfSDHighValid, i, v); }
int RVPAX_MSetting_GetIfSDHighValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfSDHighValid, i); }
int RVPAX_MSetting_SetIfSDValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfSDValid, i, v); }
int RVPAX_MSetting_GetIfSDValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfSDValid, i); }
int RVPAX_MSetting_SetIfAlarmHighValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfAlarmHighValid, i, v); }
int RVPAX_MSetting_GetIfAlarmHighValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfAlarmHighValid, i); }
int RVPAX_MSetting_SetIfAlarmValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfAlarmValid, i, v); }
int RVPAX_MSetting_GetIfAlarmValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfAlarmValid, i); }
int RVPAX_MSetting_SetIfERCHighValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfERCHighValid, i, v); }
int RVPAX_MSetting_GetIfERCHighValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfERCHighValid, i); }
int RVPAX_MSetting_SetIfERCValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfERCValid, i, v); }
int RVPAX_MSetting_GetIfERCValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfERCValid, i); }
// The width chosen in each wrapper is part of its meaning. Moving this pair to the uint8 calls
// would still compile, but cut values above 255 on both sides.
int RVPAX_MSetting_SetERCValidTimeus(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kERCValidTimeus, i, v); }
uint32_t RVPAX_MSetting_GetERCValidTimeus(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kERCValidTimeus, i); }
int RVPAX_MSetting_SetERCOffTimeus(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kERCOffTimeus, i, v); }
uint32_t RVPAX_MSetting_GetERCOffTimeus(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kERCOffTimeus, i); }
int RVPAX_MSetting_SetIfELHighValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfELHighValid, i, v); }
int RVPAX_MSetting_GetIfELHighValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfELHighValid, i); }
int RVPAX_MSetting_SetIfEMGHighValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfEMGHighValid, i, v); }
int RVPAX_MSetting_GetIfEMGHighValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfEMGHighValid, i); }
int RVPAX_MSetting_SetIfELValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfELValid, i, v); }
int RVPAX_MSetting_GetIfELValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfELValid, i); }
int RVPAX_MSetting_SetIfMELValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfMELValid, i, v); }
int RVPAX_MSetting_GetIfMELValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfMELValid, i); }
int RVPAX_MSetting_SetHandWheelSet(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kHandWheelSet, i, v); }
int RVPAX_MSetting_GetHandWheelSet(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kHandWheelSet, i); }
// Takes no index from the caller: the setting is addressed at the fixed setting::kIndexController,
// and its getter has to use the same index to read back what was written.
int RVPAX_MSetting_SetGeneralInputFilterSet(uint16_t c, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kGeneralInputFilterSet, setting::kIndexController, v); }
int RVPAX_MSetting_GetGeneralInputFilterSet(uint16_t c) { return RVPAX_GetSettinguint8(c, setting::kGeneralInputFilterSet, setting::kIndexController); }
int RVPAX_MSetting_SetIfEMGValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfEMGValid, i, v); }
int RVPAX_MSetting_GetIfEMGValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfEMGValid, i); }
int RVPAX_MSetting_SetSecialInFilterSet(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kSecialInFilterSet, i, v); }
int RVPAX_MSetting_GetSecialInFilterSet(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kSecialInFilterSet, i); }
int RVPAX_MSetting_SetStartSpeed(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kStartSpeed, i, v); }
uint32_t RVPAX_MSetting_GetStartSpeed(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kStartSpeed, i); }
int RVPAX_MSetting_SetHomeEzTimes(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kHomeEzTimes, i, v); }
int RVPAX_MSetting_GetHomeEzTimes(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kHomeEzTimes, i); }
int RVPAX_MSetting_SetIfEzValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfEzValid, i, v); }
int RVPAX_MSetting_GetIfEzValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfEzValid, i); }
int RVPAX_MSetting_SetIfEzHighValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfEzHighValid, i, v); }
int RVPAX_MSetting_GetIfEzHighValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfEzHighValid, i); }
int RVPAX_MSetting_SetIfLatchHighValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfLatchHighValid, i, v); }
int RVPAX_MSetting_GetIfLatchHighValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfLatchHighValid, i); }
// Another setting addressed at setting::kIndexController, unlike the latch settings around it,
// which take an index.
int RVPAX_MSetting_SetLatchSel(uint16_t c, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kLatchSel, setting::kIndexController, v); }
int RVPAX_MSetting_GetLatchSel(uint16_t c) { return RVPAX_GetSettinguint8(c, setting::kLatchSel, setting::kIndexController); }
int RVPAX_MSetting_SetIfOutSpeakHighValid(uint16_t c, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfOutSpeakHighValid, setting::kIndexController, v); }
int RVPAX_MSetting_GetIfOutSpeakHighValid(uint16_t c) { return RVPAX_GetSettinguint8(c, setting::kIfOutSpeakHighValid, setting::kIndexController); }
int RVPAX_MSetting_SetIfLatchAll(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfLatchAll, i, v); }
int RVPAX_MSetting_GetIfLatchAll(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfLatchAll, i); }
int RVPAX_MSetting_SetIfMELHighValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfMELHighValid, i, v); }
int RVPAX_MSetting_GetIfMELHighValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfMELHighValid, i); }
int RVPAX_MSetting_SetIfDecStopWhenMEl(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfDecStopWhenMEl, i, v); }
int RVPAX_MSetting_GetIfDecStopWhenMEl(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfDecStopWhenMEl, i); }
int RVPAX_MSetting_SetEndSpeed(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kEndSpeed, i, v); }
uint32_t RVPAX_MSetting_GetEndSpeed(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kEndSpeed, i); }
int RVPAX_MSetting_SetSmoothTime(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kSmoothTime, i, v); }
uint32_t RVPAX_MSetting_GetSmoothTime(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kSmoothTime, i); }
// Returns the low 16 bits of the answer, or -1 on failure. Bits above the sixteenth are dropped
// silently, so 65536 would read as 0.
int RVPAX_MSetting_GetTotalIn(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint16(c, setting::kTotalIn, i); }
int RVPAX_MSetting_GetTotalOut(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint16(c, setting::kTotalOut, i); }
int RVPAX_MSetting_SetIoCountMode(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIoCountMode, i, v); }
int RVPAX_MSetting_GetIoCountMode(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIoCountMode, i); }
// Uses 32 bits although the mode setting beside it is a byte. Read through the uint8 getter, a
// stored 70000 would come back as 112.
int RVPAX_MSetting_SetIoCountFilter(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kIoCountFilter, i, v); }
uint32_t RVPAX_MSetting_GetIoCountFilter(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kIoCountFilter, i); }
int RVPAX_MSetting_SetLtcOutValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kLtcOutValid, i, v); }
int RVPAX_MSetting_GetLtcOutValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kLtcOutValid, i); }
int RVPAX_MSetting_SetLtcOutIoNum(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kLtcOutIoNum, i, v); }
int RVPAX_MSetting_GetLtcOutIoNum(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kLtcOutIoNum, i); }
int RVPAX_MSetting_SetDecStopTime(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kDecStopTime, i, v); }
uint32_t RVPAX_MSetting_GetDecStopTime(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kDecStopTime, i); }
int RVPAX_MSetting_SetIfHomeLatchValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfHomeLatchValid, i, v); }
int RVPAX_MSetting_GetIfHomeLatchValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfHomeLatchValid, i); }
int RVPAX_MSetting_SetIfHOMELatchHighValid(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfHOMELatchHighValid, i, v); }
int RVPAX_MSetting_GetIfHOMELatchHighValid(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfHOMELatchHighValid, i); }
int RVPAX_MSetting_SetIfHOMELatchSource(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfHOMELatchSource, i, v); }
int RVPAX_MSetting_GetIfHOMELatchSource(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kIfHOMELatchSource, i); }
// The setting is stored as a 32-bit float, so the double loses precision beyond about seven
// significant digits. A value that to_f32 refuses gives kErrArg and nothing is sent.
int RVPAX_MSetting_SetPulseEquPara(uint16_t c, uint8_t i, double equiv) {
  float f = 0;
  if (!to_f32(equiv, f)) return kErrArg;
  return RVPAX_SetSettingfloat(c, setting::kPulseEquPara, i, f);
}
// Reads through a local float because out is a double and the two differ in size. Widening is
// exact but does not restore digits lost when writing: a stored 0.1 reads as about 0.1000000015. A
// null out is allowed, and failure leaves *out unchanged.
int RVPAX_MSetting_GetPulseEquPara(uint16_t c, uint8_t i, double* out) {
  float f = 0;
  const int rc = RVPAX_GetSettingfloat(c, setting::kPulseEquPara, i, &f);
  if (rc == kOk && out) *out = f;
  return rc;
}
// The 16-bit value is padded to 4 bytes by write_typed, and the getter takes the low 16 bits back
// out.
int RVPAX_MSetting_SetEzCount(uint16_t c, uint8_t i, uint16_t v) { return RVPAX_SetSettinguint16(c, setting::kEzCount, i, v); }
int RVPAX_MSetting_GetEzCount(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint16(c, setting::kEzCount, i); }
int RVPAX_MSetting_SetDecStopDist(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kDecStopDist, i, v); }
uint32_t RVPAX_MSetting_GetDecStopDist(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kDecStopDist, i); }
// Passes the scale of 1000 to the conversion, so the controller holds an unsigned 32-bit count of
// thousandths. The unscaled DecStopDist above is a separate setting with its own id.
int RVPAX_MSetting_SetDecStopDistUnit(uint16_t c, uint8_t i, double dist) {
  return set_setting_scaled_u32(c, setting::kDecStopDistUnit, i, dist, kThousandths);
}
// Divides in double, so a stored 1500 gives 1.5 rather than 1. A failed read is divided as well
// and appears as 4294967.295, so testing the result against 4294967295 or a negative number does
// not detect it.
double RVPAX_MSetting_GetDecStopDistUnit(uint16_t c, uint8_t i) {
  return RVPAX_GetSettinguint32(c, setting::kDecStopDistUnit, i) / kThousandths;
}
int RVPAX_MSetting_SetHomingLatchSource(uint16_t c, uint8_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kHomingLatchSource, i, v); }
int RVPAX_MSetting_GetHomingLatchSource(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint8(c, setting::kHomingLatchSource, i); }
// The index is 16 bits wide here and in the getter below, where the other indexed wrappers take 8
// bits; narrowing it would fold index 256 onto 0.
int RVPAX_MSetting_SetIfCMPValid_2D(uint16_t c, uint16_t i, uint8_t v) { return RVPAX_SetSettinguint8(c, setting::kIfCMPValid_2D, i, v); }
int RVPAX_MSetting_GetIfCMPValid_2D(uint16_t c, uint16_t i) { return RVPAX_GetSettinguint8(c, setting::kIfCMPValid_2D, i); }
int RVPAX_MSetting_SetVectorDecStopTime(uint16_t c, uint8_t i, uint32_t v) { return RVPAX_SetSettinguint32(c, setting::kVectorDecStopTime, i, v); }
uint32_t RVPAX_MSetting_GetVectorDecStopTime(uint16_t c, uint8_t i) { return RVPAX_GetSettinguint32(c, setting::kVectorDecStopTime, i); }
