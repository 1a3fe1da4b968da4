// Analog inputs and outputs, PWM outputs (also following the speed), PWM bursts and delayed
// reversal on digital outputs, the laser output, the dispensing profile, the float IO slots,
// and the obsolete IO entry points.
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

#include "api/common.h"
#include "api/errors.h"
#include "command/senders.h"
#include "command/settings.h"
#include "pax/pax_io.h"
#include "support/trace.h"

namespace pax {

namespace {

enum : uint16_t {
  kCmdSetIoPwmOutput = 150,
  kCmdClearIoPwmOutput = 151,
  kCmdSetPwmFollowOnOff = 152,
  kCmdGetPwmFollowOnOff = 153,
  kCmdSetPwmOnOffDuty = 154,
  kCmdGetPwmOnOffDuty = 155,
  kCmdSetPwmFollowSpeed = 178,
  kCmdGetPwmFollowSpeed = 179,
  kCmdSetPwmOutput = 180,
  kCmdGetPwmOutput = 181,
  kCmdSetPwmOutputNum = 215,
  kCmdForcePwmLevel = 217,
  kCmdGetPwmOutputState = 218,
  kCmdSetLaserOutput = 248,
  kCmdGetLaserOutput = 249,
  kCmdSetOutbitDelayReverse = 250,
  kCmdSetFloatIo = 328,
  kCmdGetFloatIo = 329,
  kCmdGetFloatOut = 330,
  kCmdSetGlueProfile = 347,
  kCmdGetGlueProfile = 348,
  kCmdGetAin = 349,
  kCmdSetAinAction = 350,
  kCmdGetAinAction = 351,
  kCmdGetAinState = 352,
  kCmdSetAinState = 353,
  kCmdSetDaOutput = 515,
  kCmdGetDaOutput = 516,
  kCmdSetPwmFixHighWidth = 640,
  kCmdGetPwmFixHighWidth = 641,
};

// Float IO slots: 40 + n PWM duty, 50 + n DA output, 70 + n PWM frequency. The duty and DA
// ranges end where the next range starts.
struct SlotRange {
  uint16_t base;
  uint16_t count;
};
constexpr SlotRange kDutySlots{40, 10};
constexpr SlotRange kDaSlots{50, 20};
constexpr SlotRange kFrequencySlots{70, UINT16_MAX - 70 + 1};

constexpr uint16_t kSingleAxisCrd = 255;  // coordinate system byte of the single-axis PWM calls
constexpr uint16_t kImmediateCrd = 0;
constexpr size_t kPwmPacket = 25;  // commands 176, 178, 179, 180
constexpr size_t kAinActionPacket = 21;
constexpr size_t kGluePacket = 53;
constexpr uint16_t kFollowModeFloatOut = 4;  // the mode whose float field carries OutValue
constexpr uint16_t kFollowModeFloatMax = 3;
constexpr uint16_t kDaWords = 2;
constexpr uint16_t kHighWidthBytes = 9;  // u8 enable, f64 width

// Field offsets (packet offsets, request and reply alike).
constexpr size_t kAtCrd = 10, kAtPwm = 11;  // PWM output and PWM following the speed
constexpr size_t kAtDuty = 12, kAtFrequency = 16;
constexpr size_t kAtFollowFloat = 12, kAtFollowScaled = 16, kAtFollowMode = 20, kAtFollowVel = 21;
constexpr size_t kAtAinChannel = 10, kAtAinMode = 11, kAtAinVoltage = 12, kAtAinAction = 16, kAtAinPara = 17;
constexpr size_t kAtGlueSelector = 10, kAtGlueValue1 = 11, kAtGlueValue2 = 12;

// Where the glue profile keeps its arrays: f32 entries of P and Q, thousandths of T.
constexpr size_t kGlueP[3] = {13, 17, 21};
constexpr size_t kGlueQ[5] = {25, 33, 41, 45, 49};
constexpr size_t kGlueT[2] = {29, 37};

// A packet of fixed length whose fields sit at fixed offsets; the bytes between them, and
// the result gap at 6..9 of the packets laid out like their replies, stay zero.
class FixedPacket {
 public:
  FixedPacket(uint16_t command, size_t length) : w_(request_, sizeof request_, command), length_(length) {
    w_.zeros(length - kPacketHead);
  }
  template <class T>
  void at(size_t offset, T value) {
    static_assert(std::is_arithmetic_v<T>);
    if (offset < kPacketHead || offset + sizeof value > length_) {
      fits_ = false;
      return;
    }
    std::memcpy(request_ + offset, &value, sizeof value);
  }
  int send(uint16_t connect_no) { return fits_ ? send_packet(connect_no, w_, reply_) : kErrArg; }
  ReplyReader reply() const { return ReplyReader(reply_); }

 private:
  uint8_t request_[kPacketBuffer];
  uint8_t reply_[kPacketBuffer];
  PacketWriter w_;
  size_t length_;
  bool fits_ = true;
};

// |value| x 1000 rounded half up into a u32 (the PWM frequency's own rounding).
bool round_thousandths(double value, uint32_t& out) {
  const double p = std::fabs(value) * 1000.0 + 0.5;
  if (!std::isfinite(p) || p >= 4294967296.0) return false;
  out = static_cast<uint32_t>(p);
  return true;
}

bool abs_thousandths(double value, uint32_t& out) { return to_u32(std::fabs(value), 1000.0, out); }

template <class T>
void put_out(T* out, T value) {
  if (out != nullptr) *out = value;
}

uint32_t f32_word(float f) { return std::bit_cast<uint32_t>(f); }
double word_f32(uint32_t w) { return std::bit_cast<float>(w); }

// ---- float slots ----

int slot_of(const SlotRange& range, uint16_t n, uint16_t& slot) {
  if (n >= range.count) return kErrArg;
  slot = static_cast<uint16_t>(range.base + n);
  return kOk;
}

int write_slot(uint16_t connect_no, const SlotRange& range, uint16_t n, float value) {
  uint16_t slot = 0;
  const int rc = slot_of(range, n, slot);
  return rc != kOk ? rc : RVPAX_SetFloatIo(connect_no, slot, value);
}

int read_slot(uint16_t connect_no, const SlotRange& range, uint16_t n, float* value) {
  uint16_t slot = 0;
  const int rc = slot_of(range, n, slot);
  return rc != kOk ? rc : RVPAX_GetFloatOut(connect_no, slot, value);
}

int get_float_slot(uint16_t connect_no, uint16_t command, uint16_t slot, float* value) {
  return value == nullptr ? kErrArg : get_value(connect_no, command, value, slot);
}

// ---- PWM packets ----

int set_pwm(uint16_t connect_no, uint16_t code, uint16_t crd, uint16_t pwm, double duty, double frequency) {
  float f_duty = 0;
  uint32_t milli_hz = 0;
  if (!fit_bytes(crd, pwm) || !to_f32(duty, f_duty) || !round_thousandths(frequency, milli_hz)) return kErrArg;
  FixedPacket p(code, kPwmPacket);
  p.at(kAtCrd, static_cast<uint8_t>(crd));
  p.at(kAtPwm, static_cast<uint8_t>(pwm));
  p.at(kAtDuty, f_duty);
  p.at(kAtFrequency, milli_hz);
  return p.send(connect_no);
}

int get_pwm(uint16_t connect_no, uint16_t code, uint16_t pwm, double* duty, double* frequency) {
  if (!fit_bytes(pwm)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, code);
  w.put(static_cast<uint8_t>(pwm));
  const int rc = send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  float f_duty = 0;
  uint32_t milli_hz = 0;
  if (!r.get(kAtDuty, f_duty) || !r.get(kAtFrequency, milli_hz)) return kErrReply;
  put_out(duty, double{f_duty});
  put_out(frequency, milli_hz / 1000.0);
  return kOk;
}

int set_follow_speed(uint16_t connect_no, uint16_t crd, uint16_t pwm, uint16_t mode, double max_vel,
                     double max_value, double out_value) {
  if (!fit_bytes(crd, pwm, mode)) return kErrArg;
  const bool out_in_float = mode == kFollowModeFloatOut;
  float f = 0;
  uint32_t scaled = 0;
  uint32_t vel = 0;
  if (!to_f32(out_in_float ? out_value : max_value, f) ||
      !abs_thousandths(out_in_float ? max_value : out_value, scaled) || !abs_thousandths(max_vel, vel)) {
    return kErrArg;
  }
  FixedPacket p(kCmdSetPwmFollowSpeed, kPwmPacket);
  p.at(kAtCrd, static_cast<uint8_t>(crd));
  p.at(kAtPwm, static_cast<uint8_t>(pwm));
  p.at(kAtFollowFloat, f);
  p.at(kAtFollowScaled, scaled);
  p.at(kAtFollowMode, static_cast<uint8_t>(mode));
  p.at(kAtFollowVel, vel);
  return p.send(connect_no);
}

int get_follow_speed(uint16_t connect_no, uint16_t crd, uint16_t pwm, uint16_t* mode, double* max_vel,
                     double* max_value, double* out_value) {
  if (!fit_bytes(crd, pwm)) return kErrArg;
  FixedPacket p(kCmdGetPwmFollowSpeed, kPwmPacket);
  p.at(kAtCrd, static_cast<uint8_t>(crd));
  p.at(kAtPwm, static_cast<uint8_t>(pwm));
  const int rc = p.send(connect_no);
  if (rc != kOk) return rc;
  const ReplyReader r = p.reply();
  uint8_t m = 0;
  if (!r.get(kAtFollowMode, m)) return kErrReply;
  if (m != kFollowModeFloatMax && m != kFollowModeFloatOut) {
    put_out(mode, uint16_t{m});
    return kOk;
  }
  float f = 0;
  uint32_t scaled = 0;
  uint32_t vel = 0;
  if (!r.get(kAtFollowFloat, f) || !r.get(kAtFollowScaled, scaled) || !r.get(kAtFollowVel, vel)) return kErrReply;
  put_out(mode, uint16_t{m});
  put_out(m == kFollowModeFloatOut ? out_value : max_value, double{f});
  put_out(m == kFollowModeFloatOut ? max_value : out_value, scaled / 1000.0);
  put_out(max_vel, vel / 1000.0);
  return kOk;
}

// ---- analog ----

int get_ain(uint16_t connect_no, uint16_t channel, double& value) {
  if (!fit_bytes(channel)) return kErrArg;
  uint32_t raw = 0;
  const int rc = RVPAX_Send8GetData32Msg(connect_no, kCmdGetAin, static_cast<uint8_t>(channel), &raw);
  if (rc == kOk) value = static_cast<int32_t>(raw) / 1000.0;
  return rc;
}

int set_ain_action(uint16_t connect_no, uint16_t channel, uint16_t mode, double voltage, uint16_t action,
                   double para) {
  float f_voltage = 0;
  float f_para = 0;
  if (!fit_bytes(channel, mode, action) || !to_f32(voltage, f_voltage) || !to_f32(para, f_para)) return kErrArg;
  FixedPacket p(kCmdSetAinAction, kAinActionPacket);
  p.at(kAtAinChannel, static_cast<uint8_t>(channel));
  p.at(kAtAinMode, static_cast<uint8_t>(mode));
  p.at(kAtAinVoltage, f_voltage);
  p.at(kAtAinAction, static_cast<uint8_t>(action));
  p.at(kAtAinPara, f_para);
  return p.send(connect_no);
}

int get_ain_action(uint16_t connect_no, uint16_t channel, uint16_t* mode, double* voltage, uint16_t* action,
                   double* para) {
  if (!fit_bytes(channel)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdGetAinAction);
  w.put(static_cast<uint8_t>(channel));
  const int rc = send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint8_t m = 0, a = 0;
  float v = 0, ap = 0;
  if (!r.get(kAtAinMode, m) || !r.get(kAtAinVoltage, v) || !r.get(kAtAinAction, a) || !r.get(kAtAinPara, ap)) {
    return kErrReply;
  }
  put_out(mode, uint16_t{m});
  put_out(voltage, double{v});
  put_out(action, uint16_t{a});
  put_out(para, double{ap});
  return kOk;
}

int set_da_output(uint16_t connect_no, uint16_t channel, double volts) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  int32_t mv = 0;
  if (!to_i32(volts, 1000.0, mv)) return kErrArg;
  const auto u = static_cast<uint32_t>(mv);
  const uint16_t words[3] = {channel, static_cast<uint16_t>(u & 0xFFFF), static_cast<uint16_t>(u >> 16)};
  return RVPAX_SendData16NMsg(connect_no, kCmdSetDaOutput, words, 3);
}

// The controller answers two words; the first is the output in mV, unsigned.
int get_da_output(uint16_t connect_no, uint16_t channel, double* volts) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint16_t words[kDaWords] = {};
  uint16_t count = 0;
  const int rc = RVPAX_Send16GetData16NMsg(connect_no, kCmdGetDaOutput, channel, words, kDaWords, &count);
  if (rc != kOk) return rc;
  if (count < kDaWords) return kErrReply;
  put_out(volts, words[0] / 1000.0);
  return kOk;
}

// Counted replies of exactly `need` words.
int get_words(uint16_t connect_no, uint16_t command, uint32_t value, uint32_t* words, uint32_t need) {
  uint32_t count = 0;
  const int rc = RVPAX_Send32GetData32NMsg(connect_no, command, value, words, need, &count);
  if (rc != kOk) return rc;
  return count < need ? kErrReply : kOk;
}

int laser_get_output(uint16_t connect_no, uint16_t& enable, uint16_t& width) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint32_t words[2] = {};
  uint32_t count = 0;
  const int rc = RVPAX_SendGetData32NMsg(connect_no, kCmdGetLaserOutput, words, 2, &count);
  if (rc != kOk) return rc;
  if (count < 2) return kErrReply;
  enable = static_cast<uint16_t>(words[0]);
  width = static_cast<uint16_t>(words[1]);
  return kOk;
}

int glue_set_profile(uint16_t connect_no, uint8_t selector, uint8_t value1, uint8_t value2, const double* P,
                     const double* Q, const double* T) {
  if (P == nullptr || Q == nullptr || T == nullptr) return kErrArg;
  FixedPacket p(kCmdSetGlueProfile, kGluePacket);
  p.at(kAtGlueSelector, selector);
  p.at(kAtGlueValue1, value1);
  p.at(kAtGlueValue2, value2);
  for (size_t i = 0; i < std::size(kGlueP); ++i) {
    float f = 0;
    if (!to_f32(P[i], f)) return kErrArg;
    p.at(kGlueP[i], f);
  }
  for (size_t i = 0; i < std::size(kGlueQ); ++i) {
    float f = 0;
    if (!to_f32(Q[i], f)) return kErrArg;
    p.at(kGlueQ[i], f);
  }
  for (size_t i = 0; i < std::size(kGlueT); ++i) {
    uint32_t ms = 0;
    if (!to_u32(T[i], 1000.0, ms)) return kErrArg;
    p.at(kGlueT[i], ms);
  }
  return p.send(connect_no);
}

int glue_get_profile(uint16_t connect_no, uint8_t selector, uint16_t* value1, uint16_t* value2, double* P,
                     double* Q, double* T) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdGetGlueProfile);
  w.put(selector);
  const int rc = send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  if (!r.has(0, kGluePacket)) return kErrReply;
  // Every field below lies inside the length just checked.
  const auto byte_at = [&](size_t at) { uint8_t v = 0; r.get(at, v); return uint16_t{v}; };
  const auto f32_at = [&](size_t at) { float v = 0; r.get(at, v); return double{v}; };
  const auto ms_at = [&](size_t at) { uint32_t v = 0; r.get(at, v); return v / 1000.0; };
  put_out(value1, byte_at(kAtGlueValue1));
  put_out(value2, byte_at(kAtGlueValue2));
  for (size_t i = 0; P != nullptr && i < std::size(kGlueP); ++i) P[i] = f32_at(kGlueP[i]);
  for (size_t i = 0; Q != nullptr && i < std::size(kGlueQ); ++i) Q[i] = f32_at(kGlueQ[i]);
  for (size_t i = 0; T != nullptr && i < std::size(kGlueT); ++i) T[i] = ms_at(kGlueT[i]);
  return kOk;
}

// ---- PWM API bodies ----

int get_pwm_output_state(uint16_t connect_no, uint16_t pwm, uint16_t* state, uint16_t* level, uint16_t* num) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint16_t words[2] = {};
  uint16_t count = 0;
  const int rc = RVPAX_Send16GetData16NMsg(connect_no, kCmdGetPwmOutputState, pwm, words, 2, &count);
  if (rc != kOk) return rc;
  if (count < 2) return kErrReply;
  put_out(state, static_cast<uint16_t>(words[0] >> 8));
  put_out(level, static_cast<uint16_t>(words[0] & 0xFF));
  put_out(num, words[1]);
  return kOk;
}

int set_pwm_output_num(uint16_t connect_no, uint16_t pwm, double duty, double frequency, uint16_t num) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  float f_duty = 0, f_freq = 0;
  if (!to_f32(duty, f_duty) || !to_f32(frequency, f_freq)) return kErrArg;
  const uint32_t d = f32_word(f_duty), f = f32_word(f_freq);
  const uint16_t words[6] = {pwm,
                             num,
                             static_cast<uint16_t>(d & 0xFFFF),
                             static_cast<uint16_t>(d >> 16),
                             static_cast<uint16_t>(f & 0xFFFF),
                             static_cast<uint16_t>(f >> 16)};
  return RVPAX_SendData16NMsg(connect_no, kCmdSetPwmOutputNum, words, 6);
}

int set_pwm_onoff_duty(uint16_t connect_no, uint16_t pwm, double on_duty, double off_duty) {
  float on = 0, off = 0;
  if (!to_f32(on_duty, on) || !to_f32(off_duty, off)) return kErrArg;
  const uint32_t words[3] = {pwm, f32_word(on), f32_word(off)};
  return RVPAX_SendData32NMsg(connect_no, kCmdSetPwmOnOffDuty, words, 3);
}

int get_pwm_onoff_duty(uint16_t connect_no, uint16_t pwm, double* on_duty, double* off_duty) {
  uint32_t words[2] = {};
  const int rc = get_words(connect_no, kCmdGetPwmOnOffDuty, pwm, words, 2);
  if (rc != kOk) return rc;
  put_out(on_duty, word_f32(words[0]));
  put_out(off_duty, word_f32(words[1]));
  return kOk;
}

int get_pwm_follow_onoff(uint16_t connect_no, uint16_t pwm, uint16_t* crd, uint16_t* on_off) {
  uint32_t words[2] = {};
  const int rc = get_words(connect_no, kCmdGetPwmFollowOnOff, pwm, words, 2);
  if (rc != kOk) return rc;
  put_out(crd, static_cast<uint16_t>(words[0]));
  put_out(on_off, static_cast<uint16_t>(words[1]));
  return kOk;
}

int set_pwm_fix_high_width(uint16_t connect_no, uint16_t pwm, uint16_t enable, double width) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (!fit_bytes(pwm, enable) || !std::isfinite(width)) return kErrArg;
  uint8_t bytes[2 + sizeof(double)] = {static_cast<uint8_t>(pwm), static_cast<uint8_t>(enable)};
  std::memcpy(bytes + 2, &width, sizeof width);
  return RVPAX_SendDataNMsg(connect_no, kCmdSetPwmFixHighWidth, bytes, sizeof bytes);
}

int get_pwm_fix_high_width(uint16_t connect_no, uint16_t pwm, uint16_t& enable, double& width) {
  if (!fit_bytes(pwm)) return kErrArg;
  uint8_t bytes[kHighWidthBytes] = {};
  uint16_t n = 0;
  const int rc =
      RVPAX_Send8GetDataNMsg(connect_no, kCmdGetPwmFixHighWidth, static_cast<uint8_t>(pwm), bytes, sizeof bytes, &n);
  if (rc != kOk) return rc;
  if (n < kHighWidthBytes) return kErrReply;
  enable = bytes[0];
  std::memcpy(&width, bytes + 1, sizeof width);
  return kOk;
}

int set_io_pwmoutput(uint16_t connect_no, uint16_t outbit, double time1, double time2, uint16_t counts) {
  float t1 = 0, t2 = 0;
  if (!to_f32(time1, t1) || !to_f32(time2, t2)) return kErrArg;
  const uint32_t words[4] = {outbit, f32_word(t1), f32_word(t2), counts};
  return RVPAX_SendData32NMsg(connect_no, kCmdSetIoPwmOutput, words, 4);
}

int set_outbit_delay_reverse(uint16_t connect_no, uint16_t channel, uint16_t outbit, uint16_t outlevel,
                             double outtime, uint16_t outmode, uint16_t para1, uint16_t para2, double para_time) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  int32_t out_ms = 0, para_ms = 0;
  if (!to_i32(outtime, 1000.0, out_ms) || !to_i32(para_time, 1000.0, para_ms)) return kErrArg;
  const uint32_t words[8] = {channel, outbit, outlevel, static_cast<uint32_t>(out_ms),
                             outmode, para1,  para2,    static_cast<uint32_t>(para_ms)};
  return RVPAX_SendData32NMsg(connect_no, kCmdSetOutbitDelayReverse, words, 8);
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::bad_connect;
using pax::fit_bytes;
using pax::kErrArg;
using pax::kErrNoConnection;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace;

extern "C" {

// ---- command layer: float slots and PWM packets ----

PAX_API int RVPAX_SetFloatIo(uint16_t connect_no, uint16_t slot, float value) {
  if (!std::isfinite(value)) return kErrArg;
  uint8_t request[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(request, sizeof request, pax::kCmdSetFloatIo);
  w.put(slot).put(value);
  return pax::send_packet(connect_no, w, reply);
}

PAX_API int RVPAX_GetFloatIo(uint16_t connect_no, uint16_t slot, float* value) {
  return pax::get_float_slot(connect_no, pax::kCmdGetFloatIo, slot, value);
}

PAX_API int RVPAX_GetFloatOut(uint16_t connect_no, uint16_t slot, float* value) {
  return pax::get_float_slot(connect_no, pax::kCmdGetFloatOut, slot, value);
}

PAX_API int RVPAXWritePwmDuty(uint16_t connect_no, uint16_t pwm, float duty) {
  return pax::write_slot(connect_no, pax::kDutySlots, pwm, duty);
}
PAX_API int RVPAXWritePwmFreqency(uint16_t connect_no, uint16_t pwm, float frequency) {
  return pax::write_slot(connect_no, pax::kFrequencySlots, pwm, frequency);
}
PAX_API int RVPAXWriteDaOut(uint16_t connect_no, uint16_t channel, float voltage) {
  return pax::write_slot(connect_no, pax::kDaSlots, channel, voltage);
}
PAX_API int RVPAXReadPwmDuty(uint16_t connect_no, uint16_t pwm, float* duty) {
  return pax::read_slot(connect_no, pax::kDutySlots, pwm, duty);
}
PAX_API int RVPAXReadPwmFreqency(uint16_t connect_no, uint16_t pwm, float* frequency) {
  return pax::read_slot(connect_no, pax::kFrequencySlots, pwm, frequency);
}
PAX_API int RVPAXReadDaOut(uint16_t connect_no, uint16_t channel, float* voltage) {
  return pax::read_slot(connect_no, pax::kDaSlots, channel, voltage);
}

PAX_API int RVPAX_SetPwm(uint16_t connect_no, uint16_t code, uint16_t crd, uint16_t pwm, double duty,
                         double frequency) {
  return pax::set_pwm(connect_no, code, crd, pwm, duty, frequency);
}

PAX_API int RVPAX_GetPwm(uint16_t connect_no, uint16_t code, uint16_t /*crd: not sent*/, uint16_t pwm, double* duty,
                         double* frequency) {
  return pax::get_pwm(connect_no, code, pwm, duty, frequency);
}

PAX_API int motion_set_pwm_follow_speed(uint16_t connect_no, uint16_t crd, uint16_t pwm, uint16_t mode,
                                        double MaxVel, double MaxValue, double OutValue) {
  return pax::set_follow_speed(connect_no, crd, pwm, mode, MaxVel, MaxValue, OutValue);
}

PAX_API int motion_get_pwm_follow_speed(uint16_t connect_no, uint16_t crd, uint16_t pwm, uint16_t* mode,
                                        double* MaxVel, double* MaxValue, double* OutValue) {
  return pax::get_follow_speed(connect_no, crd, pwm, mode, MaxVel, MaxValue, OutValue);
}

// ---- analog inputs ----

PAX_API double pax_get_ain(uint16_t connect_no, uint16_t channel) {
  double value = 0.0;
  const int rc = pax::get_ain(connect_no, channel, value);
  trace(rc, "%s,L:%u,pax_get_ain:ConnectNo:%d,channel:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no, channel,
        rc);
  return rc == kOk ? value : 0.0;
}

PAX_API uint16_t pax_get_ain_extern(uint16_t connect_no, uint16_t channel, double* Value) {
  double value = 0.0;
  const int rc = pax::get_ain(connect_no, channel, value);
  if (rc == kOk && Value != nullptr) *Value = value;
  trace(rc, "%s,L:%u,pax_get_ain_extern:ConnectNo:%d,channel:%d,Value:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, channel, value, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_ain_action(uint16_t connect_no, uint16_t channel, uint16_t mode, double fvoltage,
                                    uint16_t action, double actpara) {
  const int rc = pax::set_ain_action(connect_no, channel, mode, fvoltage, action, actpara);
  trace(rc, "%s,L:%u,pax_set_ain_action:ConnectNo:%d,channel:%d,mode:%d,fvoltage:%f,action:%d,actpara:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, channel, mode, fvoltage, action, actpara, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_ain_action(uint16_t connect_no, uint16_t channel, uint16_t* mode, double* fvoltage,
                                    uint16_t* action, double* actpara) {
  return api_result(pax::get_ain_action(connect_no, channel, mode, fvoltage, action, actpara));
}

PAX_API uint16_t pax_get_ain_state(uint16_t connect_no, uint16_t channel) {
  uint8_t state = 0;
  int rc = kErrNoConnection;
  if (!bad_connect(connect_no)) {
    rc = fit_bytes(channel) ? RVPAX_Send8GetData8Msg(connect_no, pax::kCmdGetAinState, static_cast<uint8_t>(channel), &state)
                            : kErrArg;
  }
  trace(rc, "%s,L:%u,pax_get_ain_state:ConnectNo:%d,channel:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no,
        channel, rc);
  return rc == kOk ? state : 0;
}

// The controller keeps the AD state in one byte: the low byte of ain_state.
PAX_API uint16_t pax_set_ain_state(uint16_t connect_no, uint16_t ain_state) {
  return api_result(RVPAX_SendData8Msg(connect_no, pax::kCmdSetAinState, static_cast<uint8_t>(ain_state & 0xFF)));
}

// ---- analog outputs, laser, dispensing ----

PAX_API uint16_t pax_set_da_output(uint16_t connect_no, uint16_t channel, double Vout) {
  const int rc = pax::set_da_output(connect_no, channel, Vout);
  trace(rc, "%s,L:%u,pax_set_da_output:ConnectNo:%d,channel:%d,Vout:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, channel, Vout, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_da_output(uint16_t connect_no, uint16_t channel, double* Vout) {
  return api_result(pax::get_da_output(connect_no, channel, Vout));
}

PAX_API uint16_t pax_laser_set_output(uint16_t connect_no, uint16_t Enable, uint16_t Width) {
  const uint32_t words[2] = {Enable, Width};
  const int rc = bad_connect(connect_no) ? kErrNoConnection
                                         : RVPAX_SendData32NMsg(connect_no, pax::kCmdSetLaserOutput, words, 2);
  trace(rc, "%s,L:%u,pax_laser_set_output:ConnectNo:%d,Enable:%d,Width:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, Enable, Width, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_laser_get_output(uint16_t connect_no, uint16_t* Enable, uint16_t* Width) {
  uint16_t enable = 0, width = 0;
  const int rc = pax::laser_get_output(connect_no, enable, width);
  if (rc == kOk) {
    pax::put_out(Enable, enable);
    pax::put_out(Width, width);
  }
  trace(rc, "%s,L:%u,pax_laser_get_output:ConnectNo:%d,Enable:%d,Width:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, enable, width, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_glue_set_profile(uint16_t connect_no, uint8_t selector, uint8_t value1, uint8_t value2,
                                      const double* P, const double* Q, const double* T) {
  return api_result(pax::glue_set_profile(connect_no, selector, value1, value2, P, Q, T));
}

PAX_API uint16_t pax_glue_get_profile(uint16_t connect_no, uint8_t selector, uint16_t* value1, uint16_t* value2,
                                      double* P, double* Q, double* T) {
  return api_result(pax::glue_get_profile(connect_no, selector, value1, value2, P, Q, T));
}

// ---- PWM ----

PAX_API uint16_t pax_set_pwm_enable(uint16_t connect_no, uint16_t pwm, uint16_t enable) {
  const int rc = fit_bytes(enable) ? RVPAX_SetSettinguint8(connect_no, pax::setting::kPwmEnable, pwm,
                                                           static_cast<uint8_t>(enable))
                                   : kErrArg;
  trace(rc, "%s,L:%u,pax_set_pwm_enable:ConnectNo:%d,pwm:%d,enable:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, pwm, enable, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_pwm_enable(uint16_t connect_no, uint16_t pwm, uint16_t* enable) {
  uint8_t value = 0;
  const int rc = pax::get_setting_u8(connect_no, pax::setting::kPwmEnable, pwm, value);
  if (enable != nullptr) *enable = value;
  trace(rc, "%s,L:%u,pax_get_pwm_enable:ConnectNo:%d,pwm:%d,enable:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, pwm, value, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_pwm_output(uint16_t connect_no, uint16_t PwmNo, double fDuty, double fFre) {
  const int rc = pax::set_pwm(connect_no, pax::kCmdSetPwmOutput, pax::kImmediateCrd, PwmNo, fDuty, fFre);
  trace(rc, "%s,L:%u,pax_set_pwm_output:ConnectNo:%d,PwmNo:%d,fDuty:%f,fFre:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, PwmNo, fDuty, fFre, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_pwm_output(uint16_t connect_no, uint16_t PwmNo, double* fDuty, double* fFre) {
  double duty = 0, freq = 0;
  const int rc = pax::get_pwm(connect_no, pax::kCmdGetPwmOutput, PwmNo, &duty, &freq);
  if (rc == kOk) {
    pax::put_out(fDuty, duty);
    pax::put_out(fFre, freq);
  }
  trace(rc, "%s,L:%u,pax_get_pwm_output:ConnectNo:%d,PwmNo:%d,fDuty:%f,fFre:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, PwmNo, duty, freq, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_pwm_output_num(uint16_t connect_no, uint16_t PwmNo, double fDuty, double fFre,
                                        uint16_t num) {
  const int rc = pax::set_pwm_output_num(connect_no, PwmNo, fDuty, fFre, num);
  trace(rc, "%s,L:%u,pax_set_pwm_output_num:ConnectNo:%d,PwmNo:%d,fDuty:%f,fFre:%f,num:%d,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, PwmNo, fDuty, fFre, num, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_force_pwm_output_level(uint16_t connect_no, uint16_t PwmNo, uint16_t level) {
  const uint16_t words[2] = {PwmNo, level};
  const int rc = bad_connect(connect_no) ? kErrNoConnection
                                         : RVPAX_SendData16NMsg(connect_no, pax::kCmdForcePwmLevel, words, 2);
  trace(rc, "%s,L:%u,pax_force_pwm_output_level:ConnectNo:%d,PwmNo:%d,level:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, PwmNo, level, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_pwm_output_state(uint16_t connect_no, uint16_t PwmNo, uint16_t* state, uint16_t* level,
                                          uint16_t* num) {
  uint16_t s = 0, l = 0, n = 0;
  const int rc = pax::get_pwm_output_state(connect_no, PwmNo, &s, &l, &n);
  if (rc == kOk) {
    pax::put_out(state, s);
    pax::put_out(level, l);
    pax::put_out(num, n);
  }
  trace(rc, "%s,L:%u,pax_get_pwm_output_state:ConnectNo:%d,PwmNo:%d,state:%d,level:%d,num:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, PwmNo, s, l, n, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_pwm_follow_speed(uint16_t connect_no, uint16_t pwm_no, uint16_t mode, double MaxVel,
                                          double MaxValue, double OutValue) {
  const int rc = pax::set_follow_speed(connect_no, pax::kSingleAxisCrd, pwm_no, mode, MaxVel, MaxValue, OutValue);
  trace(rc,
        "%s,L:%u,pax_set_pwm_follow_speed:ConnectNo:%d,pwm_no:%d,mode:%d,MaxVel:%f,MaxValue:%f,OutValue:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, pwm_no, mode, MaxVel, MaxValue, OutValue, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_pwm_follow_speed(uint16_t connect_no, uint16_t pwm_no, uint16_t* mode, double* MaxVel,
                                          double* MaxValue, double* OutValue) {
  uint16_t m = 0;
  double vel = 0, max_value = 0, out_value = 0;
  const int rc = pax::get_follow_speed(connect_no, pax::kSingleAxisCrd, pwm_no, &m, &vel, &max_value, &out_value);
  if (rc == kOk) {
    pax::put_out(mode, m);
    if (m == pax::kFollowModeFloatMax || m == pax::kFollowModeFloatOut) {
      pax::put_out(MaxVel, vel);
      pax::put_out(MaxValue, max_value);
      pax::put_out(OutValue, out_value);
    }
  }
  trace(rc,
        "%s,L:%u,pax_get_pwm_follow_speed:ConnectNo:%d,pwm_no:%d,mode:%d,MaxVel:%f,MaxValue:%f,OutValue:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, pwm_no, m, vel, max_value, out_value, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_pwm_follow_onoff(uint16_t connect_no, uint16_t PwmNo, uint16_t Crd, uint16_t on_off) {
  const uint32_t words[3] = {PwmNo, Crd, on_off};
  const int rc = RVPAX_SendData32NMsg(connect_no, pax::kCmdSetPwmFollowOnOff, words, 3);
  trace(rc, "%s,L:%u,pax_set_pwm_follow_onoff:ConnectNo:%d,PwmNo:%d,Crd:%d,on_off:%d,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, PwmNo, Crd, on_off, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_pwm_follow_onoff(uint16_t connect_no, uint16_t PwmNo, uint16_t* Crd, uint16_t* on_off) {
  uint16_t crd = 0, onoff = 0;
  const int rc = pax::get_pwm_follow_onoff(connect_no, PwmNo, &crd, &onoff);
  if (rc == kOk) {
    pax::put_out(Crd, crd);
    pax::put_out(on_off, onoff);
  }
  trace(rc, "%s,L:%u,pax_get_pwm_follow_onoff:ConnectNo:%d,PwmNo:%d,Crd:%d,on_off:%d,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, PwmNo, crd, onoff, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_pwm_onoff_duty(uint16_t connect_no, uint16_t PwmNo, double fOnDuty, double fOffDuty) {
  const int rc = pax::set_pwm_onoff_duty(connect_no, PwmNo, fOnDuty, fOffDuty);
  trace(rc, "%s,L:%u,pax_set_pwm_onoff_duty:ConnectNo:%d,PwmNo:%d,fOnDuty:%f,fOffDuty:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, PwmNo, fOnDuty, fOffDuty, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_pwm_onoff_duty(uint16_t connect_no, uint16_t PwmNo, double* fOnDuty, double* fOffDuty) {
  double on = 0, off = 0;
  const int rc = pax::get_pwm_onoff_duty(connect_no, PwmNo, &on, &off);
  if (rc == kOk) {
    pax::put_out(fOnDuty, on);
    pax::put_out(fOffDuty, off);
  }
  trace(rc, "%s,L:%u,pax_get_pwm_onoff_duty:ConnectNo:%d,PwmNo:%d,fOnDuty:%f,fOffDuty:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, PwmNo, on, off, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_pwm_fix_high_width(uint16_t connect_no, uint16_t pwm_no, uint16_t enable,
                                            double high_width_s) {
  const int rc = pax::set_pwm_fix_high_width(connect_no, pwm_no, enable, high_width_s);
  trace(rc, "%s,L:%u,pax_set_pwm_fix_high_width:ConnectNo:%d,pwm_no:%d,enable:%d,high_width_s:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, pwm_no, enable, high_width_s, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_pwm_fix_high_width(uint16_t connect_no, uint16_t pwm_no, uint16_t* enable,
                                            double* high_width_s) {
  uint16_t en = 0;
  double width = 0;
  int rc = kErrNoConnection;
  if (!bad_connect(connect_no)) {
    rc = enable == nullptr || high_width_s == nullptr ? kErrArg : pax::get_pwm_fix_high_width(connect_no, pwm_no, en, width);
  }
  if (rc == kOk) {
    *enable = en;
    *high_width_s = width;
  }
  trace(rc, "%s,L:%u,pax_get_pwm_fix_high_width:ConnectNo:%d,pwm_no:%d,enable:%d,high_width_s:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, pwm_no, en, width, rc);
  return api_result(rc);
}

// ---- digital output functions ----

PAX_API uint16_t pax_set_io_pwmoutput(uint16_t connect_no, uint16_t outbit, double time1, double time2,
                                      uint16_t counts) {
  const int rc = pax::set_io_pwmoutput(connect_no, outbit, time1, time2, counts);
  trace(rc, "%s,L:%u,pax_set_io_pwmoutput:ConnectNo:%d,outbit:%d,time1:%f,time2:%f,counts:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, outbit, time1, time2, counts, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_clear_io_pwmoutput(uint16_t connect_no, uint16_t outbit) {
  const uint32_t word = outbit;
  const int rc = RVPAX_SendData32NMsg(connect_no, pax::kCmdClearIoPwmOutput, &word, 1);
  trace(rc, "%s,L:%u,pax_clear_io_pwmoutput:ConnectNo:%d,outbit:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no,
        outbit, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_outbit_delay_reverse(uint16_t connect_no, uint16_t channel, uint16_t outbit,
                                              uint16_t outlevel, double outtime, uint16_t outmode, uint16_t para1,
                                              uint16_t para2, double para_time) {
  const int rc =
      pax::set_outbit_delay_reverse(connect_no, channel, outbit, outlevel, outtime, outmode, para1, para2, para_time);
  trace(rc,
        "%s,L:%u,pax_set_outbit_delay_reverse:ConnectNo:%d,channel:%d,outbit:%d,outlevel:%d,outtime:%f,outmode:%d,"
        "para1:%d,para2:%d,para_time:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, channel, outbit, outlevel, outtime, outmode, para1, para2, para_time, rc);
  return api_result(rc);
}

// ---- obsolete entry points: no traffic ----

PAX_API uint16_t pax_set_input_filter(uint16_t, double) { return pax::kErrObsolete; }
PAX_API uint16_t pax_set_special_input_filter(uint16_t, double) { return pax::kErrObsolete; }
PAX_API uint16_t pax_set_can_state(uint16_t, uint16_t, uint16_t, uint16_t) { return pax::kErrObsolete; }
PAX_API uint16_t pax_get_can_state(uint16_t, uint16_t*, uint16_t*) { return pax::kErrObsolete; }
PAX_API uint16_t pax_write_can_outbit(uint16_t, uint16_t, uint16_t, uint16_t) { return pax::kErrObsolete; }
PAX_API uint16_t pax_read_can_outbit(uint16_t, uint16_t, uint16_t) { return pax::kErrObsolete; }
PAX_API uint16_t pax_read_can_inbit(uint16_t, uint16_t, uint16_t) { return pax::kErrObsolete; }
PAX_API uint16_t pax_write_can_outport(uint16_t, uint16_t, uint16_t, uint32_t) { return pax::kErrObsolete; }
PAX_API uint16_t pax_read_can_outport(uint16_t, uint16_t, uint16_t) { return pax::kErrObsolete; }
PAX_API uint16_t pax_read_can_inport(uint16_t, uint16_t, uint16_t) { return pax::kErrObsolete; }
PAX_API uint16_t pax_get_can_errcode(uint16_t, uint16_t*) { return pax::kErrObsolete; }

}  // extern "C"
