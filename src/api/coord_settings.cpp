// The vector profile of a coordinate system (with its FIFO record and the settings fallback
// of older controllers), the profile limits, stop time, arc limit, the list-level settings
// and the circular zone limit.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/coord.h"
#include "command/senders.h"
#include "command/settings.h"
#include "pax/pax_coord.h"
#include "pax/pax_settings.h"
#include "support/trace.h"

namespace pax {
namespace {

// Turns calls on a coordinate system into controller traffic by three routes: commands with the
// numbers below, settings addressed by an index, and a FIFO record for a profile while the FIFO is
// on. The entry points hand their arguments to helpers that check them, pick the route and return
// an internal code. That code usually goes to the trace and then through api_result to the caller.
// Getters collect values in locals first, so a failed read leaves the caller's outputs as they
// were.
enum : uint16_t {
  kCmdZoneSet = 282,
  kCmdZoneGet = 283,
  kCmdProfileTimes = 394,
  kCmdGetProfileTimes = 395,
  kCmdProfileRates = 396,
  kCmdGetProfileRates = 397,
  kCmdLimitSet = 802,
  kCmdLimitGet = 803,
  kCmdFairingSet = 810,
  kCmdFairingGet = 811,
};

// The numeric values matter: set_profile casts them to the form byte of a FIFO record. The same
// choice also selects the command number and, on the settings path, the index and width of the
// acceleration and deceleration.
enum class Rates : uint8_t { kTimes = 0, kRates = 1 };

// Scaled settings hold thousandths, so 2.5 is stored as 2500 and a stored 1500 reads back as 1.5.
constexpr double kScale = 1000.0;
constexpr double kSpeedLimit = 4294967.0;    // above this a u32 of thousandths overflows
// Times 1000 this is 4,000,000,000, which still fits a u32 (maximum 4,294,967,295).
constexpr double kSpeedFallback = 4000000.0;  // what the settings path writes instead
// One thousandth is the smallest nonzero value the scaled setting can hold.
constexpr double kMinStopTime = 0.001;
// The zone packet has a fixed number of axis slots. This constant sizes both the request and the
// arrays the reply is decoded into.
constexpr uint16_t kZoneAxes = 3;

// The profile, the smoothing time and the stop time live at this shifted index. The list settings,
// such as blend and lookahead, use the plain crd, so the two must not be swapped.
uint16_t crd_target(uint16_t crd) { return setting::kIndexCrd + crd; }
// A separate index for acceleration and deceleration given as rates, which are stored 64 bits wide
// instead of 32.
uint16_t crd_acc_target(uint16_t crd) { return setting::kIndexCrdAccForm + crd; }

// Callers fill this by position from their arguments, so changing the field order silently swaps
// values. acc and dec hold times or rates depending on the form passed alongside.
struct Profile {
  double min_vel, max_vel, acc, dec, stop_vel;
};

// Packs the profile into one FIFO record. It checks neither crd nor the sign of the speeds, so
// both callers run check_crd and the finite and positive tests first.
int queue_profile(uint16_t c, uint16_t crd, uint16_t form, const Profile& p) {
  float f[5] = {};
  // In the record the stop speed comes before acc and dec, while the direct command puts it last.
  // The two arrays are not interchangeable.
  const double v[5] = {p.min_vel, p.max_vel, p.stop_vel, p.acc, p.dec};
  for (int i = 0; i < 5; ++i) {
    // A value that cannot be converted ends the call here, before anything is queued.
    if (!to_f32(v[i], f[i])) return kErrArg;
  }
  // The record has one byte for the form, and the cast below would turn 256 into 0. The form can
  // come straight from an API caller, so it needs its own check.
  if (!fit_bytes(form)) return kErrArg;
  // Zeroed because only the first 23 bytes are filled: three header bytes and five floats of four
  // bytes.
  uint8_t record[kFifoRecord] = {};
  record[0] = kRecordProfile;
  record[1] = static_cast<uint8_t>(crd);
  record[2] = static_cast<uint8_t>(form);
  // The floats start at the odd offset 3, so they are copied as bytes instead of being stored
  // through a float pointer.
  std::memcpy(record + 3, f, sizeof f);
  return conti_queue(c, crd, record);
}

// Older controllers without the profile command keep the profile as settings of 0x80 + crd.
int profile_settings(uint16_t c, uint16_t crd, Rates form, const Profile& p) {
  // Magnitudes first: a large negative speed must be clamped like a large positive one.
  double max_vel = std::fabs(p.max_vel);
  // The speed drops to the fallback, not to the limit: 5,000,000 becomes 4,000,000, while
  // 4,294,967 passes unchanged.
  if (max_vel > kSpeedLimit) max_vel = kSpeedFallback;
  // Comparing with the already clamped maximum keeps these two inside the u32 range as well. With
  // a maximum of 5,000,000 and a minimum of 4,500,000, both end up as 4,000,000.
  const double min_vel = std::min(std::fabs(p.min_vel), max_vel);
  const double stop_vel = std::min(std::fabs(p.stop_vel), max_vel);
  const uint16_t t = crd_target(crd);
  // Each value is a separate write, made only if the one before succeeded. A failure returns its
  // code at once and leaves the settings already written in place.
  int rc = set_setting_scaled_u32(c, setting::kStartSpeed, t, min_vel, kScale);
  if (rc == kOk) rc = set_setting_scaled_u32(c, setting::kMotionAxisSpeed, t, max_vel, kScale);
  if (rc == kOk) rc = set_setting_scaled_u32(c, setting::kEndSpeed, t, stop_vel, kScale);
  // Times share the index and the 32-bit width of the speeds.
  if (form == Rates::kTimes) {
    if (rc == kOk) rc = set_setting_scaled_u32(c, setting::kAcceleration, t, std::fabs(p.acc), kScale);
    if (rc == kOk) rc = set_setting_scaled_u32(c, setting::kDeceleration, t, std::fabs(p.dec), kScale);
    return rc;
  }
  // Rates can outgrow 32 bits once scaled: 5,000,000 becomes 5,000,000,000 thousandths. They
  // therefore go out as 64-bit values to an index of their own.
  const uint16_t a = crd_acc_target(crd);
  if (rc == kOk) rc = set_setting_scaled_i64(c, setting::kAcceleration, a, std::fabs(p.acc), kScale);
  if (rc == kOk) rc = set_setting_scaled_i64(c, setting::kDeceleration, a, std::fabs(p.dec), kScale);
  return rc;
}

// Tries the routes in a fixed order: the FIFO record if the FIFO is on, then the command with
// doubles on newer levels, then the command with floats, and last the settings. The settings are
// used only when the float command reports that it is not supported.
int set_profile(uint16_t c, uint16_t crd, Rates form, const Profile& p) {
  const int rc = check_crd(c, crd);
  if (rc != kOk) return rc;
  // NaN and infinity are refused here for all routes, as is a maximum speed of zero or less. The
  // other four values may still be negative at this point; the settings path takes their
  // magnitude.
  if (!all_finite(p.min_vel, p.max_vel, p.acc, p.dec, p.stop_vel) || p.max_vel <= 0) return kErrArg;
  // This test comes before the level test, so with the FIFO on the profile is queued whatever the
  // controller level is.
  if (conti_fifo_on(c, crd)) return queue_profile(c, crd, static_cast<uint16_t>(form), p);
  const uint16_t command = form == Rates::kTimes ? kCmdProfileTimes : kCmdProfileRates;
  // The level decides the width of the fields, not the command number. get_profile makes the same
  // test to decode the reply, so both must change together.
  if (level_is_newer(c, PAX_PROFILE_LEVEL)) {
    return send_fields(c, command, uint32_t{crd}, p.min_vel, p.max_vel, p.acc, p.dec, p.stop_vel);
  }
  float f[5] = {};
  // Same order as the command with doubles, with the stop speed last.
  const double v[5] = {p.min_vel, p.max_vel, p.acc, p.dec, p.stop_vel};
  for (int i = 0; i < 5; ++i) {
    if (!to_f32(v[i], f[i])) return kErrArg;
  }
  // Other errors, such as a lost connection, are returned as they are and do not start the
  // settings path.
  const int r = send_fields(c, command, uint32_t{crd}, f[0], f[1], f[2], f[3], f[4]);
  return r == kErrNotSupported ? profile_settings(c, crd, form, p) : r;
}

// The settings the profile fallback reads, in the order of the getter's outputs.
int profile_from_settings(uint16_t c, uint16_t crd, Rates form, double out[5]) {
  const uint16_t t = crd_target(crd);
  // The positions matter: entries 2 and 3 are the acceleration and deceleration that the test for
  // wide reads below picks out.
  const uint16_t ids[5] = {setting::kStartSpeed, setting::kMotionAxisSpeed, setting::kAcceleration,
                           setting::kDeceleration, setting::kEndSpeed};
  for (int i = 0; i < 5; ++i) {
    const bool wide = form == Rates::kRates && (i == 2 || i == 3);
    int rc = kOk;
    if (wide) {
      uint64_t v = 0;
      // Mirrors profile_settings: rates were written as 64-bit values to the separate index, so
      // they must be read from there at that width.
      rc = get_setting_u64(c, ids[i], crd_acc_target(crd), v);
      out[i] = static_cast<double>(v) / kScale;
    } else {
      uint32_t v = 0;
      rc = get_setting_u32(c, ids[i], t, v);
      out[i] = v / kScale;
    }
    // Stops at the first failed read. out may then be partly filled, and get_profile does not pass
    // it on.
    if (rc != kOk) return rc;
  }
  return kOk;
}

// A counted reply of words read as n doubles (two words each) or n floats.
int get_reals(uint16_t c, uint16_t command, uint16_t crd, bool doubles, double* v, size_t n) {
  // Ten words hold five doubles, the largest reply requested here. A larger n needs a larger array
  // and a larger capacity argument below.
  uint32_t words[10] = {};
  uint32_t count = 0;
  // Five doubles need 10 words, five floats need 5.
  const auto need = static_cast<uint32_t>(doubles ? 2 * n : n);
  const int rc = RVPAX_Send8GetData32NMsg(c, command, static_cast<uint8_t>(crd), words, 10, &count);
  if (rc != kOk) return rc;
  // A short reply is an error and leaves v untouched. Extra words are accepted and ignored.
  if (count < need) return kErrReply;
  for (size_t i = 0; i < n; ++i) {
    if (doubles) {
      // Joins words 2i and 2i+1 in memory order, so value 1 comes from words 2 and 3.
      std::memcpy(&v[i], &words[2 * i], sizeof(double));
    } else {
      float f = 0;
      std::memcpy(&f, &words[i], sizeof f);
      v[i] = f;
    }
  }
  return kOk;
}

// Reads the five values into a local array and copies them out only when all of them have arrived.
// The reply width is not taken from the reply itself; it follows from the controller level, as in
// set_profile.
int get_profile(uint16_t c, uint16_t crd, Rates form, double* outs[5]) {
  int rc = check_crd(c, crd);
  if (rc != kOk) return rc;
  const uint16_t command = form == Rates::kTimes ? kCmdGetProfileTimes : kCmdGetProfileRates;
  const bool doubles = level_is_newer(c, PAX_PROFILE_LEVEL);
  double v[5] = {};
  rc = get_reals(c, command, crd, doubles, v, 5);
  // Only the float variant falls back to settings. On a newer level the same error goes back to
  // the caller.
  if (rc == kErrNotSupported && !doubles) rc = profile_from_settings(c, crd, form, v);
  if (rc != kOk) return rc;
  for (int i = 0; i < 5; ++i) {
    // A null output means the caller does not want that value.
    if (outs[i] != nullptr) *outs[i] = v[i];
  }
  return kOk;
}

// One u8 setting of index crd.
int set_crd_u8(uint16_t c, uint16_t crd, uint16_t id, uint16_t value) {
  const int rc = check_crd(c, crd);
  if (rc != kOk) return rc;
  // The setting is one byte, and without this check the cast would turn an enable of 256 into 0.
  if (!fit_bytes(value)) return kErrArg;
  // These settings are addressed by crd itself, not by crd_target.
  return RVPAX_SetSettinguint8(c, id, crd, static_cast<uint8_t>(value));
}

// With a null value the read still takes place and its result is returned, so the call can serve
// as a probe. On failure the output keeps its old content.
int get_crd_u8(uint16_t c, uint16_t crd, uint16_t id, uint16_t* value) {
  const int rc = check_crd(c, crd);
  if (rc != kOk) return rc;
  uint8_t v = 0;
  const int r = get_setting_u8(c, id, crd, v);
  if (r == kOk && value != nullptr) *value = v;
  return r;
}

// T is deduced from both arguments, so the pointer and the value must agree exactly. That is why
// callers write uint16_t{e} or double{error} when the local is narrower than the output.
template <class T>
void put_out(T* p, T v) {
  if (p != nullptr) *p = v;
}

// Sends the zone as a packet of fixed size whatever the number of axes, padding unused slots with
// zeros. Everything that travels as a byte is checked before the packet is built.
int set_zone(uint16_t c, const uint16_t* list, uint16_t axis, const double* centre, uint16_t stop_mode,
             uint16_t axis_num, double radius) {
  if (bad_connect(c)) return kErrNoConnection;
  // Only this many entries of list and centre are read. With axis 2 the third slot is sent as
  // zero, and with axis 0 the list may be null.
  const uint16_t n = std::min(axis, kZoneAxes);
  if ((n > 0 && list == nullptr) || !finite_array(centre, n) || !std::isfinite(radius) ||
      !fit_bytes(axis, stop_mode, axis_num)) {
    return kErrArg;
  }
  for (uint16_t i = 0; i < n; ++i) {
    if (!fit_bytes(list[i])) return kErrArg;
  }
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdZoneSet);
  // The payload is three centres at bytes 0 to 23, the radius at 24, three axis numbers at 32 to
  // 34, then axis, stop_mode and axis_num at 35, 36 and 37. The getter decodes the same offsets,
  // so a change here must be made there too.
  for (uint16_t i = 0; i < kZoneAxes; ++i) w.put(i < n ? centre[i] : 0.0);
  w.put(radius);
  for (uint16_t i = 0; i < kZoneAxes; ++i) w.put(static_cast<uint8_t>(i < n ? list[i] : 0));
  w.put(static_cast<uint8_t>(axis)).put(static_cast<uint8_t>(stop_mode)).put(static_cast<uint8_t>(axis_num));
  return send_packet(c, w, reply);
}

}  // namespace
}  // namespace pax

using namespace pax;

// ---- vector profile ----

PAX_API uint16_t pax_set_vector_profile_unit(uint16_t ConnectNo, uint16_t Crd, double Min_Vel, double Max_Vel,
                                             double Tacc, double Tdec, double Stop_Vel) {
  // The initialiser follows the field order of Profile. The trace runs after the call, so refused
  // arguments are logged along with their error code.
  const int rc = set_profile(ConnectNo, Crd, Rates::kTimes, {Min_Vel, Max_Vel, Tacc, Tdec, Stop_Vel});
  trace(rc,
        "%s,L:%u,pax_set_vector_profile_unit:ConnectNo:%d,Crd:%d,Min_Vel:%f,Max_Vel:%f,Tacc:%f,Tdec:%f,Stop_Vel:%f,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, Min_Vel, Max_Vel, Tacc, Tdec, Stop_Vel, rc);
  return api_result(rc);
}

// Differs from the version with times only in the form passed on, which changes the command
// number, the form byte in a FIFO record and the settings used as a fallback.
PAX_API uint16_t pax_set_vector_profile_unit_acc(uint16_t ConnectNo, uint16_t Crd, double Min_Vel, double Max_Vel,
                                                 double acc, double dec, double Stop_Vel) {
  const int rc = set_profile(ConnectNo, Crd, Rates::kRates, {Min_Vel, Max_Vel, acc, dec, Stop_Vel});
  trace(rc,
        "%s,L:%u,pax_set_vector_profile_unit_acc:ConnectNo:%d,Crd:%d,Min_Vel:%f,Max_Vel:%f,acc:%f,dec:%f,"
        "Stop_Vel:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, Min_Vel, Max_Vel, acc, dec, Stop_Vel, rc);
  return api_result(rc);
}

// Queues the profile without asking whether the FIFO is on, and takes the form from the caller
// instead of from Rates. It repeats the value checks of set_profile because queue_profile does not
// make them.
PAX_API uint16_t pax_set_vector_profile_unit_fifo(uint16_t ConnectNo, uint16_t Crd, uint16_t form, double Min_Vel,
                                                  double Max_Vel, double Tacc, double Tdec, double Stop_Vel) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk && (!all_finite(Min_Vel, Max_Vel, Tacc, Tdec, Stop_Vel) || Max_Vel <= 0)) rc = kErrArg;
  if (rc == kOk) rc = queue_profile(ConnectNo, Crd, form, {Min_Vel, Max_Vel, Tacc, Tdec, Stop_Vel});
  trace(rc,
        "%s,L:%u,pax_set_vector_profile_unit_fifo:ConnectNo:%d,Crd:%d,form:%d,Min_Vel:%f,Max_Vel:%f,Tacc:%f,"
        "Tdec:%f,Stop_Vel:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, form, Min_Vel, Max_Vel, Tacc, Tdec, Stop_Vel, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_vector_profile_unit(uint16_t ConnectNo, uint16_t Crd, double* Min_Vel, double* Max_Vel,
                                             double* Tacc, double* Tdec, double* Stop_Vel) {
  // The order must match the reply: minimum, maximum, acceleration, deceleration, stop speed.
  // get_profile pairs outputs and values by position alone.
  double* outs[5] = {Min_Vel, Max_Vel, Tacc, Tdec, Stop_Vel};
  const int rc = get_profile(ConnectNo, Crd, Rates::kTimes, outs);
  trace(rc, "%s,L:%u,pax_get_vector_profile_unit:ConnectNo:%d,Crd:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo,
        Crd, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_vector_profile_unit_acc(uint16_t ConnectNo, uint16_t Crd, double* Min_Vel,
                                                 double* Max_Vel, double* acc, double* dec, double* Stop_Vel) {
  double* outs[5] = {Min_Vel, Max_Vel, acc, dec, Stop_Vel};
  const int rc = get_profile(ConnectNo, Crd, Rates::kRates, outs);
  trace(rc, "%s,L:%u,pax_get_vector_profile_unit_acc:ConnectNo:%d,Crd:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, Crd, rc);
  return api_result(rc);
}

// Accepts only s_mode 0; another mode gives kErrArg once Crd has passed its check. The parameter
// is stored in thousandths, so 0.05 becomes 50.
PAX_API uint16_t pax_set_vector_s_profile(uint16_t ConnectNo, uint16_t Crd, uint16_t s_mode, double s_para) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  if (s_mode != 0) return kErrArg;
  return api_result(set_setting_scaled_u32(ConnectNo, setting::kSmoothTime, crd_target(Crd), s_para, kScale));
}

PAX_API uint16_t pax_get_vector_s_profile(uint16_t ConnectNo, uint16_t Crd, uint16_t s_mode, double* s_para) {
  const int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  if (s_mode != 0) {
    // Unlike the setter, a nonzero mode is not an error here: it reports 0.0 and succeeds without
    // reading the controller.
    put_out(s_para, 0.0);
    return kOk;
  }
  uint32_t v = 0;
  const int r = get_setting_u32(ConnectNo, setting::kSmoothTime, crd_target(Crd), v);
  if (r == kOk) put_out(s_para, v / kScale);
  return api_result(r);
}

// Has one route only, a command with doubles. There is no level test and no settings fallback, so
// an unsupported command surfaces as an error.
PAX_API uint16_t pax_set_vector_profile_limit_unit(uint16_t ConnectNo, uint16_t Crd, double Limit_Max_Vel,
                                                   double Limit_Max_Acc, double EvenTime) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) {
    rc = all_finite(Limit_Max_Vel, Limit_Max_Acc, EvenTime)
             ? send_fields(ConnectNo, kCmdLimitSet, uint32_t{Crd}, Limit_Max_Vel, Limit_Max_Acc, EvenTime)
             : kErrArg;
  }
  trace(rc,
        "%s,L:%u,pax_set_vector_profile_limit_unit:ConnectNo:%d,Crd:%d,Limit_Max_Vel:%f,Limit_Max_Acc:%f,"
        "EvenTime:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, Limit_Max_Vel, Limit_Max_Acc, EvenTime, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_vector_profile_limit_unit(uint16_t ConnectNo, uint16_t Crd, double* Limit_Max_Vel,
                                                   double* Limit_Max_Acc, double* EvenTime) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  double v[3] = {};
  // The limits are read as doubles on every level, which takes six words of reply.
  rc = get_reals(ConnectNo, kCmdLimitGet, Crd, true, v, 3);
  if (rc != kOk) return api_result(rc);
  put_out(Limit_Max_Vel, v[0]);
  put_out(Limit_Max_Acc, v[1]);
  put_out(EvenTime, v[2]);
  return kOk;
}

// Folds each nonzero enable to 1, so 256 switches the limit on here, whereas the setters that use
// set_crd_u8 refuse it. A bad connection gives kErrArg.
PAX_API uint16_t pax_set_vector_profile_limit_by_axis(uint16_t ConnectNo, uint16_t Crd, uint16_t enable) {
  if (bad_connect(ConnectNo)) return kErrArg;
  const int rc = check_crd_card(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  return api_result(RVPAX_SetSettinguint8(ConnectNo, setting::kVectorProfileLimitByAxis, Crd, enable != 0 ? 1 : 0));
}

PAX_API uint16_t pax_get_vector_profile_limit_by_axis(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable) {
  if (bad_connect(ConnectNo)) return kErrArg;
  const int rc = check_crd_card(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  // get_crd_u8 runs check_crd again, so this getter has to pass both checks before it reads.
  return api_result(get_crd_u8(ConnectNo, Crd, setting::kVectorProfileLimitByAxis, enable));
}

PAX_API uint16_t pax_set_vector_dec_stop_time(uint16_t ConnectNo, uint16_t Crd, double time) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) {
    // Tested first because comparisons with NaN are false, so a NaN would slip past the minimum
    // test into the scaled write.
    if (std::isnan(time)) {
      rc = kErrArg;
    } else if (time < kMinStopTime) {
      // Zero, negative and very short times are stored as 1, which is 0.001. Reading the time back
      // after setting 0 therefore gives 0.001, while 0.25 is stored as 250.
      rc = RVPAX_SetSettinguint32(ConnectNo, setting::kDecStopTime, crd_target(Crd), 1);
    } else {
      rc = set_setting_scaled_u32(ConnectNo, setting::kDecStopTime, crd_target(Crd), time, kScale);
    }
  }
  trace(rc, "%s,L:%u,pax_set_vector_dec_stop_time:ConnectNo:%d,Crd:%d,time:%f,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, Crd, time, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_vector_dec_stop_time(uint16_t ConnectNo, uint16_t Crd, double* time) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) {
    uint32_t v = 0;
    rc = get_setting_u32(ConnectNo, setting::kDecStopTime, crd_target(Crd), v);
    if (rc == kOk) put_out(time, v / kScale);
  }
  trace(rc, "%s,L:%u,pax_get_vector_dec_stop_time:ConnectNo:%d,Crd:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo,
        Crd, rc);
  return api_result(rc);
}

// Only enable is sent to the controller, as one byte; the two limits appear in the trace.
PAX_API uint16_t pax_set_arc_limit(uint16_t ConnectNo, uint16_t Crd, uint16_t enable, double MaxCenAcc,
                                   double MaxArcError) {
  const int rc = set_crd_u8(ConnectNo, Crd, setting::kArcLimitEnable, enable);
  trace(rc, "%s,L:%u,pax_set_arc_limit:ConnectNo:%d,Crd:%d,enable:%d,MaxCenAcc:%f,MaxArcError:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, enable, MaxCenAcc, MaxArcError, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_arc_limit(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable, double*, double*) {
  const int rc = get_crd_u8(ConnectNo, Crd, setting::kArcLimitEnable, enable);
  trace(rc, "%s,L:%u,pax_get_arc_limit:ConnectNo:%d,Crd:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo, Crd, rc);
  return api_result(rc);
}

// These entry points stay callable but answer at once with the obsolete code. They check no
// arguments, send nothing and leave output pointers untouched.
PAX_API uint16_t pax_set_vector_speed_unit(uint16_t, uint16_t, double) { return kErrObsolete; }
PAX_API uint16_t pax_get_vector_speed_unit(uint16_t, uint16_t, double*) { return kErrObsolete; }
PAX_API uint16_t pax_set_vector_tacc(uint16_t, uint16_t, double) { return kErrObsolete; }
PAX_API uint16_t pax_get_vector_tacc(uint16_t, uint16_t, double*) { return kErrObsolete; }
PAX_API uint16_t pax_set_vector_acc(uint16_t, uint16_t, double) { return kErrObsolete; }
PAX_API uint16_t pax_get_vector_acc(uint16_t, uint16_t, double*) { return kErrObsolete; }
PAX_API uint16_t pax_set_vector_profile_multicoor(uint16_t, uint16_t, double, double, double, double, double) {
  return kErrObsolete;
}
PAX_API uint16_t pax_get_vector_profile_multicoor(uint16_t, uint16_t, double*, double*, double*, double*, double*) {
  return kErrObsolete;
}
PAX_API double pax_read_vector_speed(uint16_t, uint16_t) { return kErrObsolete; }

// ---- list settings ----

PAX_API uint16_t pax_conti_set_blend(uint16_t ConnectNo, uint16_t Crd, uint16_t enable) {
  const int rc = set_crd_u8(ConnectNo, Crd, setting::kBlendEnable, enable);
  trace(rc, "%s,L:%u,pax_conti_set_blend:ConnectNo:%d,Crd:%d,enable:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo,
        Crd, enable, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_get_blend(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable) {
  const int rc = get_crd_u8(ConnectNo, Crd, setting::kBlendEnable, enable);
  trace(rc, "%s,L:%u,pax_conti_get_blend:ConnectNo:%d,Crd:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo, Crd, rc);
  return api_result(rc);
}

// Writes four separate settings. All arguments are converted and checked before the first write,
// so a bad path error cannot leave lookahead enabled with old parameters.
PAX_API uint16_t pax_conti_set_lookahead_mode(uint16_t ConnectNo, uint16_t Crd, uint16_t enable,
                                              uint32_t LookaheadSegments, double PathError, double LookaheadAcc) {
  int rc = check_crd(ConnectNo, Crd);
  float error = 0;
  float acc = 0;
  // Besides checking, this line fills error and acc, which the float writes below depend on.
  if (rc == kOk && (!fit_bytes(enable) || !to_f32(PathError, error) || !to_f32(LookaheadAcc, acc))) rc = kErrArg;
  // enable goes first and the parameters follow. If a later write fails, the earlier ones stay in
  // force and the caller gets the code of the failed one.
  if (rc == kOk) rc = RVPAX_SetSettinguint8(ConnectNo, setting::kLookaheadEnable, Crd, static_cast<uint8_t>(enable));
  if (rc == kOk) rc = RVPAX_SetSettinguint32(ConnectNo, setting::kLookaheadSegments, Crd, LookaheadSegments);
  if (rc == kOk) rc = RVPAX_SetSettingfloat(ConnectNo, setting::kLookaheadPathError, Crd, error);
  if (rc == kOk) rc = RVPAX_SetSettingfloat(ConnectNo, setting::kLookaheadAcc, Crd, acc);
  trace(rc,
        "%s,L:%u,pax_conti_set_lookahead_mode:ConnectNo:%d,Crd:%d,enable:%d,LookaheadSegments:%u,PathError:%f,"
        "LookaheadAcc:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, enable, LookaheadSegments, PathError, LookaheadAcc, rc);
  return api_result(rc);
}

// Collects all four settings before touching an output, so the caller gets a complete set or
// nothing. Each output may be null.
PAX_API uint16_t pax_conti_get_lookahead_mode(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable,
                                              uint32_t* LookaheadSegments, double* PathError, double* LookaheadAcc) {
  int rc = check_crd(ConnectNo, Crd);
  uint8_t e = 0;
  uint32_t segments = 0;
  float error = 0;
  float acc = 0;
  if (rc == kOk) rc = get_setting_u8(ConnectNo, setting::kLookaheadEnable, Crd, e);
  if (rc == kOk) rc = get_setting_u32(ConnectNo, setting::kLookaheadSegments, Crd, segments);
  if (rc == kOk) rc = get_setting_f32(ConnectNo, setting::kLookaheadPathError, Crd, error);
  if (rc == kOk) rc = get_setting_f32(ConnectNo, setting::kLookaheadAcc, Crd, acc);
  if (rc == kOk) {
    put_out(enable, uint16_t{e});
    put_out(LookaheadSegments, segments);
    put_out(PathError, double{error});
    put_out(LookaheadAcc, double{acc});
  }
  trace(rc, "%s,L:%u,pax_conti_get_lookahead_mode:ConnectNo:%d,Crd:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo,
        Crd, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_set_fairing_enable(uint16_t ConnectNo, uint16_t Crd, uint16_t enable,
                                              double fairing_length) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) {
    // Crd and enable are passed as 16-bit values here, while the limit command widens Crd to 32
    // bits. The argument types are part of the request, so they should not be changed casually.
    rc = std::isfinite(fairing_length) ? send_fields(ConnectNo, kCmdFairingSet, Crd, enable, fairing_length) : kErrArg;
  }
  trace(rc, "%s,L:%u,pax_conti_set_fairing_enable:ConnectNo:%d,Crd:%d,enable:%d,fairing_length:%f,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, enable, fairing_length, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_get_fairing_enable(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable,
                                              double* fairing_length) {
  int rc = check_crd(ConnectNo, Crd);
  // Both outputs are required here, unlike in the getters built on put_out, which skip a null
  // pointer.
  if (rc == kOk && (enable == nullptr || fairing_length == nullptr)) rc = kErrArg;
  uint8_t reply[kPacketBuffer];
  if (rc == kOk) {
    uint8_t request[kPacketBuffer];
    PacketWriter w(request, sizeof request, kCmdFairingGet);
    w.put(Crd);
    rc = send_packet(ConnectNo, w, reply);
  }
  if (rc == kOk) {
    const ReplyReader r(reply);
    uint16_t e = 0;
    double len = 0;
    // enable takes two bytes, so the length starts at offset 2. Both fields are decoded before
    // either output is written, and a reply too short for them gives kErrReply.
    if (r.field(0, e) && r.field(2, len)) {
      *enable = e;
      *fairing_length = len;
    } else {
      rc = kErrReply;
    }
  }
  trace(rc, "%s,L:%u,pax_conti_get_fairing_enable:ConnectNo:%d,Crd:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo,
        Crd, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_set_involute_mode(uint16_t ConnectNo, uint16_t Crd, uint16_t mode) {
  int rc = check_crd(ConnectNo, Crd);
  // mode is sent at its full 16 bits, so it needs no byte check, and its value is left to the
  // controller to judge.
  if (rc == kOk) rc = RVPAX_SetSettinguint16(ConnectNo, setting::kInvoluteMode, Crd, mode);
  trace(rc, "%s,L:%u,pax_conti_set_involute_mode:ConnectNo:%d,Crd:%d,mode:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, Crd, mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_get_involute_mode(uint16_t ConnectNo, uint16_t Crd, uint16_t* mode) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) {
    uint16_t v = 0;
    rc = get_setting_u16(ConnectNo, setting::kInvoluteMode, Crd, v);
    if (rc == kOk) put_out(mode, v);
  }
  trace(rc, "%s,L:%u,pax_conti_get_involute_mode:ConnectNo:%d,Crd:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo,
        Crd, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_set_override(uint16_t ConnectNo, uint16_t Crd, double Percent) {
  int rc = check_crd(ConnectNo, Crd);
  float f = 0;
  // The percentage is sent as a plain float without scaling. A value that does not convert gives
  // kErrArg and nothing is written.
  if (rc == kOk) rc = to_f32(Percent, f) ? RVPAX_SetSettingfloat(ConnectNo, setting::kSpeedOverride, Crd, f) : kErrArg;
  trace(rc, "%s,L:%u,pax_conti_set_override:ConnectNo:%d,Crd:%d,Percent:%f,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, Crd, Percent, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_change_speed_ratio(uint16_t ConnectNo, uint16_t Crd, double percent) {
  int rc = check_crd(ConnectNo, Crd);
  // Stored in hundredths of a percent, unlike the override: 50 becomes 5000.
  if (rc == kOk) rc = set_setting_scaled_u32(ConnectNo, setting::kLinerSpeedRatio, Crd, percent, 100.0);
  trace(rc, "%s,L:%u,pax_conti_change_speed_ratio:ConnectNo:%d,Crd:%d,percent:%f,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, Crd, percent, rc);
  return api_result(rc);
}

// Writes enable, mask and state as three settings in that order, stopping at the first failure.
// The mask and state keep their full 32 bits, sign bit included.
PAX_API uint16_t pax_conti_set_pause_output(uint16_t ConnectNo, uint16_t Crd, uint16_t enable, int32_t mask,
                                            int32_t state) {
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk && !fit_bytes(enable)) rc = kErrArg;
  if (rc == kOk) rc = RVPAX_SetSettinguint8(ConnectNo, setting::kPauseOutputEnable, Crd, static_cast<uint8_t>(enable));
  if (rc == kOk) rc = RVPAX_SetSettingint32(ConnectNo, setting::kPauseOutputMask, Crd, mask);
  if (rc == kOk) rc = RVPAX_SetSettingint32(ConnectNo, setting::kPauseOutputState, Crd, state);
  trace(rc, "%s,L:%u,pax_conti_set_pause_output:ConnectNo:%d,Crd:%d,enable:%d,mask:%d,state:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, enable, mask, state, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_get_pause_output(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable, int32_t* mask,
                                            int32_t* state) {
  int rc = check_crd(ConnectNo, Crd);
  uint8_t e = 0;
  int32_t m = 0;
  int32_t s = 0;
  if (rc == kOk) rc = get_setting_u8(ConnectNo, setting::kPauseOutputEnable, Crd, e);
  if (rc == kOk) rc = get_setting_i32(ConnectNo, setting::kPauseOutputMask, Crd, m);
  if (rc == kOk) rc = get_setting_i32(ConnectNo, setting::kPauseOutputState, Crd, s);
  // The outputs are filled only when all three reads succeeded, so mask and state are not reported
  // without a matching enable.
  if (rc == kOk) {
    put_out(enable, uint16_t{e});
    put_out(mask, m);
    put_out(state, s);
  }
  trace(rc, "%s,L:%u,pax_conti_get_pause_output:ConnectNo:%d,Crd:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo,
        Crd, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_set_profile_unit(uint16_t, uint16_t, double, double, double, double, double) {
  return kErrObsolete;
}
PAX_API uint16_t pax_conti_get_profile_unit(uint16_t, uint16_t, double*, double*, double*, double*, double*) {
  return kErrObsolete;
}
PAX_API uint16_t pax_conti_set_taccdec(uint16_t, uint16_t, double, double) { return kErrObsolete; }
PAX_API uint16_t pax_conti_set_speed_unit(uint16_t, uint16_t, double) { return kErrObsolete; }
PAX_API uint16_t pax_conti_set_s_profile(uint16_t, uint16_t, uint16_t, double) { return kErrObsolete; }
PAX_API uint16_t pax_conti_get_s_profile(uint16_t, uint16_t, uint16_t, double*) { return kErrObsolete; }

// ---- circular zone limit ----

PAX_API int RVPAX_Motion_Set_Arc_Zone_Limit_Config(uint16_t c, const uint16_t* list, uint16_t axis,
                                                   const double* center, uint16_t stop_mode, uint16_t axis_num,
                                                   double radius) {
  // Returns the internal code directly, with neither a trace nor api_result, unlike the pax_
  // function below that sends the same request.
  return set_zone(c, list, axis, center, stop_mode, axis_num, radius);
}

PAX_API uint16_t pax_set_arc_zone_limit_config_unit(uint16_t ConnectNo, const uint16_t* AxisList, uint16_t axis,
                                                    const double* Center, uint16_t StopMode, uint16_t AxisNum,
                                                    double Radius) {
  const int rc = set_zone(ConnectNo, AxisList, axis, Center, StopMode, AxisNum, Radius);
  trace(rc, "%s,L:%u,pax_set_arc_zone_limit_config_unit:ConnectNo:%d,axis:%d,AxisNum:%d,Radius:%f,StopMode:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, axis, AxisNum, Radius, StopMode);
  // set_zone may have refused null arrays, so they are tested again before being read for the
  // trace. Asking trace_wanted first skips the loop when nothing would be logged.
  if (trace_wanted(rc) && AxisList != nullptr && Center != nullptr) {
    for (uint16_t i = 0; i < std::min(axis, kZoneAxes); ++i) {
      trace(rc, "%s,L:%u,pax_set_arc_zone_limit_config_unit:i:%d,AxisList[i]:%d,Center[i]:%f\r\n", kTraceSrc,
            __LINE__, i, AxisList[i], Center[i]);
    }
  }
  return api_result(rc);
}

PAX_API uint16_t pax_get_arc_zone_limit_config_unit(uint16_t ConnectNo, uint16_t* AxisList, uint16_t* axis,
                                                    double* Center, double* Radius, uint16_t* StopMode,
                                                    uint16_t* AxisNum) {
  if (bad_connect(ConnectNo)) return kErrNoConnection;
  // All six outputs are needed, and they are checked before the request goes out. AxisList and
  // Center must have room for up to three entries.
  if (AxisList == nullptr || axis == nullptr || Center == nullptr || Radius == nullptr || StopMode == nullptr ||
      AxisNum == nullptr) {
    return kErrArg;
  }
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdZoneGet);
  int rc = send_packet(ConnectNo, w, reply);
  if (rc == kOk) {
    const ReplyReader r(reply);
    double centre[kZoneAxes] = {};
    double radius = 0;
    uint8_t axes[kZoneAxes] = {};
    uint8_t count = 0;
    uint8_t stop = 0;
    uint8_t num = 0;
    // field counts from the start of the payload, while copy counts from the start of the reply,
    // hence the added kReplyHead. The radius lies behind three doubles, at 8 * 3 = 24, and the
    // axis numbers follow at 32.
    bool ok = r.field(8 * kZoneAxes, radius) && r.copy(kReplyHead + 32, axes, kZoneAxes) && r.field(35, count) &&
              r.field(36, stop) && r.field(37, num);
    // ok is part of the loop condition, so decoding stops at the first missing field and no output
    // is written.
    for (uint16_t i = 0; ok && i < kZoneAxes; ++i) ok = r.field(8 * i, centre[i]);
    if (ok) {
      // Limits the copy to the slots that exist, while axis receives the count as reported. A
      // count of 2 leaves the third entry of the caller's arrays unchanged.
      const uint16_t n = std::min<uint16_t>(count, kZoneAxes);
      for (uint16_t i = 0; i < n; ++i) {
        AxisList[i] = axes[i];
        Center[i] = centre[i];
      }
      *axis = count;
      *Radius = radius;
      *StopMode = stop;
      *AxisNum = num;
    } else {
      rc = kErrReply;
    }
  }
  trace(rc, "%s,L:%u,pax_get_arc_zone_limit_config_unit:ConnectNo:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo,
        rc);
  return api_result(rc);
}

// Returns a status, not an error code. A bad connection or a failed read gives 0, the same as a
// status of zero.
PAX_API int16_t pax_get_arc_zone_limit_axis_status(uint16_t ConnectNo, uint16_t axis) {
  if (bad_connect(ConnectNo)) return 0;
  uint8_t v = 0;
  if (get_setting_u8(ConnectNo, setting::kArcZoneLimitAxisStatus, axis, v) != kOk) return 0;
  // The byte is read as signed before widening, so 0xFF comes back as -1 and not as 255.
  return static_cast<int8_t>(v);
}

PAX_API uint16_t pax_set_arc_zone_limit_enable(uint16_t ConnectNo, uint16_t enable) {
  int rc = kErrNoConnection;
  if (!bad_connect(ConnectNo)) {
    // The switch belongs to the controller as a whole, so it is written to the controller index
    // and the function takes no Crd.
    rc = fit_bytes(enable) ? RVPAX_SetSettinguint8(ConnectNo, setting::kArcZoneLimitEnable, setting::kIndexController,
                                                   static_cast<uint8_t>(enable))
                           : kErrArg;
  }
  trace(rc, "%s,L:%u,pax_set_arc_zone_limit_enable:ConnectNo:%d,enable:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, enable, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_arc_zone_limit_enable(uint16_t ConnectNo, uint16_t* enable) {
  if (bad_connect(ConnectNo)) return kOk;
  uint8_t v = 0;
  // Reads from the same controller index that the setter writes; a null enable is skipped but the
  // read result is still returned.
  const int rc = get_setting_u8(ConnectNo, setting::kArcZoneLimitEnable, setting::kIndexController, v);
  if (rc == kOk) put_out(enable, uint16_t{v});
  trace(rc, "%s,L:%u,pax_get_arc_zone_limit_enable:ConnectNo:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo, rc);
  return api_result(rc);
}
