// High-speed compare channels: one-axis channels on their settings, one- and two-axis FIFOs
// with batch loading, two-axis channels with their PWM output, progress readers, the compare
// output pin and the position ratio of the two-axis compare FIFO.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/common.h"
#include "command/senders.h"
#include "command/settings.h"
#include "pax/pax_compare.h"
#include "pax/pax_io.h"
#include "support/trace.h"

namespace pax {
namespace {

// Drives the high-speed compare channels of the card, partly through numbered settings and partly
// through command packets. The pax_ calls check and convert their arguments, mostly in the helpers
// at the top, send the request, write a trace line in many cases and return the code through
// api_result. Table loads work in steps: validate the whole table, read the free places once, then
// send batches through the public add call. Two-axis channels keep floats inside 32-bit words in
// some commands, so those are moved bit by bit. No state is held between calls.
enum : uint16_t {
  kCmdCurrentState = 114,
  kCmdFifoSetMode = 290,
  kCmdFifoGetMode = 291,
  kCmdFifoState = 292,
  kCmdFifoAdd = 293,
  kCmdFifoClear = 294,
  kCmdClear = 377,
  kCmdWritePin = 505,
  kCmdConfig2d = 526,
  kCmdGetConfig2d = 527,
  kCmdAddPoint2d = 528,
  kCmdState2d = 529,
  kCmdClear2d = 530,
  kCmdSetPwm2d = 532,
  kCmdGetPwm2d = 533,
  kCmdFifo2dSetMode = 570,
  kCmdFifo2dGetMode = 571,
  kCmdFifo2dState = 572,
  kCmdFifo2dAdd = 573,
  kCmdFifo2dClear = 574,
  kCmdSetRatio = 630,
  kCmdGetRatio = 631,
};

// The highest channel number accepted, not a count: channels 0 to 3 pass.
constexpr uint16_t kMaxStateChannel = 3;
// Points per packet, 4 bytes each as floats: a full batch takes 400 bytes after the channel and
// count words.
constexpr uint16_t kFifoBatch = 100;
// Half the one-axis batch because a point is larger: two doubles and a 32-bit output word make 20
// bytes, so 50 points take 1000.
constexpr uint16_t kFifo2dBatch = 50;
constexpr uint8_t kCmpPinSignal = 12;  // the compare output among the axis signals
// Zero bytes ahead of the fields in the two-axis configuration packet; they shift the fields that
// follow.
constexpr size_t kReservedGap = 4;
constexpr double kPositionScale = 1000.0;
constexpr uint32_t kState2dWords = 6;
constexpr uint32_t kPwmWords = 4;
// Smallest reply size accepted by RVPAX_HcmpGetCurrentState_2D. The fields read there end at byte
// 16, so the size test covers them.
constexpr size_t kState2dPacked = 26;

// A long argument carried in a u32 field.
bool fits_u32(long v) { return v >= 0 && static_cast<unsigned long>(v) <= UINT32_MAX; }

// Refuses a value above 255 before anything is sent, as the cast would quietly keep its low byte.
int set_u8(uint16_t connect_no, uint16_t id, uint16_t hcmp, uint16_t value) {
  if (!fit_bytes(value)) return kErrArg;
  return RVPAX_SetSettinguint8(connect_no, id, hcmp, static_cast<uint8_t>(value));
}

// A u8 setting into a u16 output; the output stays untouched when the read fails.
int get_u8(uint16_t connect_no, uint16_t id, uint16_t hcmp, uint16_t* out) {
  // A null output skips the exchange and counts as success, which lets get_config ask just for the
  // values the caller wants.
  if (out == nullptr) return kOk;
  uint8_t v = 0;
  const int rc = get_setting_u8(connect_no, id, hcmp, v);
  if (rc == kOk) *out = v;
  return rc;
}

// Writes four separate settings, one exchange each. A failed write ends the sequence, and the
// settings written before it stay on the card.
int set_config(uint16_t connect_no, uint16_t hcmp, uint16_t axis, uint16_t cmp_source, uint16_t cmp_logic,
               long time) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // Tests the arguments together before the first write, so a bad cmp_logic can't leave the
  // channel with a new axis and old remaining settings.
  if (check_axis(connect_no, axis) != kOk || !fits_u32(time) || !fit_bytes(cmp_source, cmp_logic)) return kErrArg;
  int rc = set_u8(connect_no, setting::kHcmpAxis, hcmp, axis);
  if (rc == kOk) rc = RVPAX_SetSettinguint32(connect_no, setting::kHcmpPulseTime, hcmp, static_cast<uint32_t>(time));
  if (rc == kOk) rc = set_u8(connect_no, setting::kHcmpSource, hcmp, cmp_source);
  if (rc == kOk) rc = set_u8(connect_no, setting::kHcmpLogic, hcmp, cmp_logic);
  return rc;
}

// Reads the settings one after the other and stops at the first failure. Outputs filled before
// that keep their new values, so the group is complete only when the result is kOk.
int get_config(uint16_t connect_no, uint16_t hcmp, uint16_t* axis, uint16_t* cmp_source, uint16_t* cmp_logic,
               long* time) {
  int rc = get_u8(connect_no, setting::kHcmpAxis, hcmp, axis);
  if (rc == kOk && time != nullptr) {
    uint32_t t = 0;
    rc = get_setting_u32(connect_no, setting::kHcmpPulseTime, hcmp, t);
    if (rc == kOk) *time = static_cast<long>(t);
  }
  if (rc == kOk) rc = get_u8(connect_no, setting::kHcmpSource, hcmp, cmp_source);
  if (rc == kOk) rc = get_u8(connect_no, setting::kHcmpLogic, hcmp, cmp_logic);
  return rc;
}

// The setting holds a single-precision float, so the double is converted with a check and a value
// that to_f32 turns down is never sent.
int set_float(uint16_t connect_no, uint16_t id, uint16_t hcmp, double value) {
  float f = 0;
  if (!to_f32(value, f)) return kErrArg;
  return RVPAX_SetSettingfloat(connect_no, id, hcmp, f);
}

int set_liner(uint16_t connect_no, uint16_t hcmp, double increment, long count) {
  float f = 0;
  // Both values are checked before the first of the two writes; a bad count therefore leaves the
  // increment on the card unchanged.
  if (!to_f32(increment, f) || !fits_u32(count)) return kErrArg;
  // The increment goes first, so if the count write then fails, the card has the new increment
  // with the old count.
  const int rc = RVPAX_SetSettingfloat(connect_no, setting::kHcmpLinerIncrement, hcmp, f);
  if (rc != kOk) return rc;
  return RVPAX_SetSettinguint32(connect_no, setting::kHcmpLinerCount, hcmp, static_cast<uint32_t>(count));
}

// Fetches the increment even when its pointer is null, but skips the second exchange when count is
// null.
int get_liner(uint16_t connect_no, uint16_t hcmp, double* increment, long* count) {
  float f = 0;
  int rc = get_setting_f32(connect_no, setting::kHcmpLinerIncrement, hcmp, f);
  if (rc != kOk) return rc;
  if (increment != nullptr) *increment = f;
  if (count == nullptr) return kOk;
  uint32_t n = 0;
  rc = get_setting_u32(connect_no, setting::kHcmpLinerCount, hcmp, n);
  if (rc == kOk) *count = static_cast<long>(n);
  return rc;
}

int current_state(uint16_t connect_no, uint16_t hcmp, long* remained, double* current, long* third) {
  // Unlike set_config, a bad connection number gives kErrArg here, the same code as a channel
  // above 3.
  if (bad_connect(connect_no) || hcmp > kMaxStateChannel) return kErrArg;
  int64_t pos = 0;
  int32_t rest = 0, state = 0;
  const int rc = RVPAX_HcmpGetCurrentState(connect_no, hcmp, &pos, &rest, &state);
  if (rc != kOk) return rc;
  if (remained != nullptr) *remained = rest;
  // The card reports the position in thousandths: 2500 becomes 2.5.
  if (current != nullptr) *current = static_cast<double>(pos) / kPositionScale;
  if (third != nullptr) *third = state;
  return kOk;
}

// A byte-run reply that must carry exactly one byte (more: 100, none: 503).
int get_mode(uint16_t connect_no, uint16_t command, uint16_t hcmp, uint16_t* mode) {
  // The command number selects the one-axis or the two-axis FIFO; the request and reply have the
  // same shape for both.
  if (!fit_bytes(hcmp)) return kErrArg;
  uint8_t v = 0;
  uint16_t n = 0;
  // The buffer holds one byte and its capacity is passed along; n then tells how many bytes the
  // reply had.
  const int rc = RVPAX_Send8GetDataNMsg(connect_no, command, static_cast<uint8_t>(hcmp), &v, 1, &n);
  if (rc != kOk) return rc;
  // An exchange can succeed and still bring no byte. Without this test the initial 0 would be
  // reported as the mode.
  if (n != 1) return kErrReply;
  if (mode != nullptr) *mode = v;
  return kOk;
}

int set_mode(uint16_t connect_no, uint16_t command, uint16_t hcmp, uint16_t mode) {
  if (!fit_bytes(hcmp, mode)) return kErrArg;
  // The order is fixed by the command: channel first, then mode. Both were tested to fit a byte,
  // so the casts lose nothing.
  const uint8_t bytes[] = {static_cast<uint8_t>(hcmp), static_cast<uint8_t>(mode)};
  return RVPAX_SendDataNMsg(connect_no, command, bytes, sizeof bytes);
}

// Serves the clear commands of both FIFO kinds, which carry nothing but the channel.
int send_hcmp_byte(uint16_t connect_no, uint16_t command, uint16_t hcmp) {
  if (!fit_bytes(hcmp)) return kErrArg;
  const auto b = static_cast<uint8_t>(hcmp);
  return RVPAX_SendDataNMsg(connect_no, command, &b, 1);
}

// The free places of a FIFO as one counted word; *free_places is 0 when the exchange fails.
int fifo_state(uint16_t connect_no, uint16_t command, uint16_t hcmp, long* free_places) {
  if (!fit_bytes(hcmp)) return kErrArg;  // no exchange: the output keeps its value
  uint32_t word = 0;
  uint32_t n = 0;
  int rc = RVPAX_Send8GetData32NMsg(connect_no, command, static_cast<uint8_t>(hcmp), &word, 1, &n);
  // A good exchange with no word counts as malformed, and the result is changed before the output
  // is written so that the caller gets 0 places together with the error.
  if (rc == kOk && n != 1) rc = kErrReply;
  if (free_places != nullptr) *free_places = rc == kOk ? static_cast<long>(word) : 0;
  return rc;
}

// The converted value is thrown away; what counts is whether the conversion works. An empty run
// gives true without reading v, so null is fine when n is 0.
bool all_f32(const double* v, size_t n) {
  float f = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!to_f32(v[i], f)) return false;
  }
  return true;
}

// Used for the two-axis FIFO, whose positions travel as doubles and so need no float range test.
// As with all_f32, n = 0 doesn't touch the pointer.
bool all_finite(const double* v, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

int fifo_add(uint16_t connect_no, uint16_t hcmp, uint16_t num, const double* pos) {
  // The order of the tests matters: all_f32 reads pos, so the length limit and the null test have
  // to come first.
  if (num > kFifoBatch || (num > 0 && pos == nullptr) || !all_f32(pos, num)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdFifoAdd);
  // The channel and count are widened to 32-bit words. With num = 0 they are still sent, followed
  // by no points, which differs from fifo_2d_add.
  w.put(uint32_t{hcmp}).put(uint32_t{num});
  // The cast needs no check of its own because all_f32 has already tried the same values.
  for (uint16_t i = 0; i < num; ++i) w.put(static_cast<float>(pos[i]));
  return send_packet(connect_no, w, reply);
}

// The arrays run in parallel: element i of x, y and outbit describes one point, so each needs at
// least num elements.
int fifo_2d_add(uint16_t connect_no, uint16_t hcmp, uint16_t num, const double* x, const double* y,
                const uint16_t* outbit) {
  if (num > kFifo2dBatch) return kErrArg;
  if (num > 0 && (x == nullptr || y == nullptr || outbit == nullptr)) return kErrArg;
  if (!all_finite(x, num) || !all_finite(y, num)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdFifo2dAdd);
  // An empty batch goes out as the bare command.
  if (num > 0) w.put(uint32_t{hcmp}).put(uint32_t{num});
  // The points are interleaved in the packet, x, y and output word of one point before the next,
  // and not sent as three arrays.
  for (uint16_t i = 0; i < num; ++i) w.put(x[i]).put(y[i]).put(uint32_t{outbit[i]});
  return send_packet(connect_no, w, reply);
}

// Reads the free places once with the state reader of the FIFO's kind (which writes its own
// trace line), then sends back-to-back batches of at most b points through add(first, k);
// a failed batch ends the load.
template <class Add>
int load_fifo(uint16_t connect_no, uint16_t (*state)(uint16_t, uint16_t, long*), uint16_t hcmp, uint16_t num,
              uint16_t b, Add add) {
  long free_places = 0;
  // The state reader sets free_places, and its result is tested before that number is used.
  const int state_rc = state(connect_no, hcmp, &free_places);
  if (state_rc != kOk) return state_rc;
  // A table that doesn't fit is refused as a whole, with nothing sent: 120 points against 100 free
  // places give kErrArg and not a partial load. The number is read once, so the batches below rely
  // on it and don't ask again.
  if (num > free_places) return kErrArg;
  // Counted wider than num: near 65535 a u16 would wrap and start the table over.
  for (uint32_t sent = 0; sent < num; sent += b) {
    // Takes the smaller of what is left and b. For 250 points in batches of 100, sent runs through
    // 0, 100 and 200, and k is 100, 100 and 50. The loop condition keeps num - sent above zero.
    const auto k = static_cast<uint16_t>(num - sent < b ? num - sent : b);
    const int rc = add(static_cast<uint16_t>(sent), k);
    // Batches sent before the failed one stay in the FIFO; there is no rollback, so a caller that
    // wants to try again has to allow for them.
    if (rc != kOk) return rc;
  }
  return kOk;
}

int fifo_table(uint16_t connect_no, uint16_t hcmp, uint16_t num, const double* pos) {
  if (num > 0 && pos == nullptr) return kErrArg;
  // Checks the whole table up front. Otherwise a bad value at index 150 would be found after the
  // first 100 points had already gone out.
  if (!all_f32(pos, num)) return kErrArg;
  return load_fifo(connect_no, pax_hcmp_fifo_get_state, hcmp, num, kFifoBatch, [&](uint16_t first, uint16_t k) {
    // Goes through the public call and not fifo_add, so a batch gets its own trace line. pos +
    // first moves the window along the caller's table.
    return pax_hcmp_fifo_add_point_unit(connect_no, hcmp, k, pos + first);
  });
}

int fifo_2d_table(uint16_t connect_no, uint16_t hcmp, uint16_t num, const double* x, const double* y,
                  uint16_t outbit) {
  if (num > 0 && (x == nullptr || y == nullptr)) return kErrArg;
  if (!all_finite(x, num) || !all_finite(y, num)) return kErrArg;
  // The add call wants one output word per point, while the table has a single one for the whole
  // load. One batch's worth of copies is enough, as k never exceeds kFifo2dBatch.
  uint16_t bits[kFifo2dBatch];
  for (uint16_t& b : bits) b = outbit;
  return load_fifo(connect_no, pax_hcmp_2d_fifo_get_state, hcmp, num, kFifo2dBatch,
                   [&](uint16_t first, uint16_t k) {
                     // The position arrays advance with first, but bits is passed from its start
                     // each time because its elements are equal.
                     return pax_hcmp_2d_fifo_add_point_unit(connect_no, hcmp, k, x + first, y + first, bits);
                   });
}

// Checks what the command function can't: that both axes are on the card and that the error widths
// fit a float. The byte ranges of the remaining fields are tested there.
int set_config_2d(uint16_t connect_no, uint16_t hcmp, uint16_t mode, uint16_t x_axis, uint16_t x_source,
                  double x_error, uint16_t y_axis, uint16_t y_source, double y_error, uint16_t logic, uint32_t time) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  float xe = 0, ye = 0;
  if (check_axis(connect_no, x_axis) != kOk || check_axis(connect_no, y_axis) != kOk) return kErrArg;
  if (!to_f32(x_error, xe) || !to_f32(y_error, ye)) return kErrArg;
  return RVPAX_Motion_Hcmp_Config_2D(connect_no, hcmp, mode, x_axis, x_source, xe, y_axis, y_source, ye, logic,
                                     time);
}

// Six counted words of command 529: a reply with any other count, or without all six
// words, is malformed.
int state_2d_words(uint16_t connect_no, uint16_t hcmp, uint32_t (&words)[kState2dWords]) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdState2d);
  w.put(uint32_t{hcmp});
  const int rc = send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint32_t n = 0;
  uint32_t got[kState2dWords] = {};
  // The count word comes first and the data starts right behind it at offset 4, so a full reply
  // has 4 + 6 * 4 = 28 bytes.
  if (!r.field(0, n) || n != kState2dWords || !r.field(sizeof n, got)) return kErrReply;
  std::copy(got, got + kState2dWords, words);
  return kOk;
}

// Reinterprets the bits and doesn't convert the number: the word 0x3F800000 gives 1.0, where a
// plain cast would give 1065353216.0. memcpy does this without breaking the aliasing rules.
float word_float(uint32_t w) {
  float f = 0;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

// Delivers enable, duty, frequency and number in this order, the middle two as float bits. words
// keeps its content unless exactly four words arrive.
int get_pwm_2d(uint16_t connect_no, uint16_t hcmp, uint32_t (&words)[kPwmWords]) {
  uint32_t got[kPwmWords] = {};
  uint32_t n = 0;
  int rc = RVPAX_Send32GetData32NMsg(connect_no, kCmdGetPwm2d, hcmp, got, kPwmWords, &n);
  if (rc == kOk && n != kPwmWords) rc = kErrReply;
  if (rc == kOk) std::copy(got, got + kPwmWords, words);
  return rc;
}

int set_pwm_2d(uint16_t connect_no, uint16_t hcmp, uint16_t enable, double duty, double freq, uint16_t number) {
  float d = 0, f = 0;
  if (!to_f32(duty, d) || !to_f32(freq, f)) return kErrArg;
  // The zeros hold the places for duty and frequency, filled below. In the request the channel
  // comes first, so duty is at index 2, while in the reply read by get_pwm_2d it is at index 1.
  uint32_t words[] = {hcmp, enable, 0, 0, number};
  // Copies the bits of the float into the word; an assignment would convert it and turn a duty of
  // 0.5 into 0.
  std::memcpy(&words[2], &d, sizeof d);
  std::memcpy(&words[3], &f, sizeof f);
  return RVPAX_SendData32NMsg(connect_no, kCmdSetPwm2d, words, 5);
}

// Coordinate system and channel go out as one byte each, followed by the two ratios as full
// doubles, 18 bytes in total.
int set_ratio(uint16_t connect_no, uint16_t crd, uint16_t hcmp2d, double x, double y) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (bad_crd(crd) || !fit_bytes(hcmp2d)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdSetRatio);
  w.put(static_cast<uint8_t>(crd)).put(static_cast<uint8_t>(hcmp2d)).put(x).put(y);
  return send_packet(connect_no, w, reply);
}

// Writes through x and y without a null test, so the caller has to pass two valid pointers. It
// doesn't test the connection number itself either; pax_cmp_fifo_get_hcmp2d_pos_ratio does both.
int get_ratio(uint16_t connect_no, uint16_t crd, uint16_t hcmp2d, double* x, double* y) {
  if (bad_crd(crd) || !fit_bytes(hcmp2d)) return kErrArg;
  const uint8_t bytes[] = {static_cast<uint8_t>(crd), static_cast<uint8_t>(hcmp2d)};
  double v[2] = {};
  uint16_t n = 0;
  // Receives the reply bytes directly into the two doubles, with their size as the limit, so the
  // card's byte layout is taken over as it is.
  const int rc = RVPAX_SendNGetDataNMsg(connect_no, kCmdGetRatio, bytes, sizeof bytes, reinterpret_cast<uint8_t*>(v),
                                        sizeof v, &n);
  if (rc != kOk) return rc;
  // Demands the full 16 bytes, since a shorter reply would leave part of v at zero and pass for a
  // ratio.
  if (n != sizeof v) return kErrReply;
  *x = v[0];
  *y = v[1];
  return kOk;
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::kErrArg;
using pax::kErrNoConnection;
using pax::kErrObsolete;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace;

extern "C" {

// ---- command layer ----

PAX_API int RVPAX_HcmpGetCurrentState(uint16_t connect_no, uint16_t hcmp, int64_t* position, int32_t* remained,
                                      int32_t* third) {
  if (!pax::fit_bytes(hcmp)) return kErrArg;
  uint8_t request[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(request, sizeof request, pax::kCmdCurrentState);
  w.put(static_cast<uint8_t>(hcmp));
  const int rc = pax::send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const pax::ReplyReader r(reply);
  int64_t pos = 0;
  uint64_t rest = 0, state = 0;
  // The reply has three 8-byte fields at offsets 0, 8 and 16. They are read before any output is
  // written, so a short reply changes nothing for the caller.
  if (!r.field(0, pos) || !r.field(8, rest) || !r.field(16, state)) return pax::kErrReply;
  if (position != nullptr) *position = pos;
  // The counter fills 64 bits in the reply, but the low 32 are used. Going through uint32_t keeps
  // those bits, so 0xFFFFFFFF becomes -1.
  if (remained != nullptr) *remained = static_cast<int32_t>(static_cast<uint32_t>(rest));
  if (third != nullptr) *third = static_cast<int32_t>(static_cast<uint32_t>(state));
  return kOk;
}

// Reads the packed form of the two-axis state, with 16-bit counters and floats that aren't
// aligned. The word form of the same command is handled by state_2d_words.
PAX_API int RVPAX_HcmpGetCurrentState_2D(uint16_t connect_no, uint8_t hcmp, int32_t* remained_points, double* x,
                                         double* y, int32_t* runned_points, uint16_t* current_state,
                                         uint16_t* current_outbit) {
  uint8_t request[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(request, sizeof request, pax::kCmdState2d);
  w.put(hcmp);
  const int rc = pax::send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const pax::ReplyReader r(reply);
  // Because this guarantees enough bytes, the results of the field reads below needn't be tested
  // one by one.
  if (r.size() < pax::kState2dPacked) return pax::kErrReply;
  uint16_t rest = 0, runned = 0, state = 0, outbit = 0;
  float fx = 0, fy = 0;
  r.field(0, rest);
  r.field(2, fx);
  r.field(6, fy);
  r.field(10, runned);
  r.field(12, state);
  r.field(14, outbit);
  if (remained_points != nullptr) *remained_points = rest;
  if (x != nullptr) *x = fx;
  if (y != nullptr) *y = fy;
  if (runned_points != nullptr) *runned_points = runned;
  if (current_state != nullptr) *current_state = state;
  if (current_outbit != nullptr) *current_outbit = outbit;
  return kOk;
}

PAX_API int RVPAX_Motion_Hcmp_Config_2D(uint16_t connect_no, uint16_t hcmp, uint16_t cmp_mode, uint16_t x_axis,
                                        uint16_t x_cmp_source, float x_cmp_error, uint16_t y_axis,
                                        uint16_t y_cmp_source, float y_cmp_error, uint16_t cmp_logic,
                                        uint32_t time) {
  // These seven fields shrink to one byte each; time keeps its 32 bits and the error widths are
  // floats, so they aren't part of the test.
  if (!pax::fit_bytes(hcmp, cmp_mode, x_axis, x_cmp_source, y_axis, y_cmp_source, cmp_logic)) return kErrArg;
  uint8_t request[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(request, sizeof request, pax::kCmdConfig2d);
  // The order of the put calls is the packet layout. The fields aren't padded: each float directly
  // follows the two bytes of its axis.
  w.zeros(pax::kReservedGap).put(static_cast<uint8_t>(hcmp)).put(static_cast<uint8_t>(cmp_mode));
  w.put(static_cast<uint8_t>(x_axis)).put(static_cast<uint8_t>(x_cmp_source)).put(x_cmp_error);
  w.put(static_cast<uint8_t>(y_axis)).put(static_cast<uint8_t>(y_cmp_source)).put(y_cmp_error);
  w.put(static_cast<uint8_t>(cmp_logic)).put(time);
  return pax::send_packet(connect_no, w, reply);
}

PAX_API int RVPAX_Motion_Hcmp_GetConfig_2D(uint16_t connect_no, uint16_t hcmp, uint8_t* cmp_mode, uint8_t* x_axis,
                                           uint8_t* x_cmp_source, float* x_cmp_error, uint8_t* y_axis,
                                           uint8_t* y_cmp_source, float* y_cmp_error, uint8_t* cmp_logic,
                                           uint32_t* time) {
  if (!pax::fit_bytes(hcmp)) return kErrArg;
  uint8_t request[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(request, sizeof request, pax::kCmdGetConfig2d);
  w.put(static_cast<uint8_t>(hcmp));
  const int rc = pax::send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const pax::ReplyReader r(reply);
  uint8_t mode = 0, xa = 0, xs = 0, ya = 0, ys = 0, logic = 0;
  float xe = 0, ye = 0;
  uint32_t t = 0;
  // The offsets mirror those in the packet built by RVPAX_Motion_Hcmp_Config_2D, counted from the
  // packet start: after a 6-byte header, 4 zero bytes and the channel at 10, the mode is at 11 and
  // x_axis at 12. The x error takes 14 to 17, so y_axis follows at 18; time ends at 28. A layout
  // change has to be made in both functions.
  if (!r.get(11, mode) || !r.get(12, xa) || !r.get(13, xs) || !r.get(14, xe) || !r.get(18, ya) || !r.get(19, ys) ||
      !r.get(20, ye) || !r.get(24, logic) || !r.get(25, t)) {
    return pax::kErrReply;
  }
  // Reached after a complete reply, so the caller gets either the whole configuration or none of
  // it. Null pointers are skipped.
  if (cmp_mode != nullptr) *cmp_mode = mode;
  if (x_axis != nullptr) *x_axis = xa;
  if (x_cmp_source != nullptr) *x_cmp_source = xs;
  if (x_cmp_error != nullptr) *x_cmp_error = xe;
  if (y_axis != nullptr) *y_axis = ya;
  if (y_cmp_source != nullptr) *y_cmp_source = ys;
  if (y_cmp_error != nullptr) *y_cmp_error = ye;
  if (cmp_logic != nullptr) *cmp_logic = logic;
  if (time != nullptr) *time = t;
  return kOk;
}

// cmp_outbit is sent with its full 16 bits and so isn't part of the byte test. The positions are
// floats here; pax_hcmp_2d_add_point_unit does the checked conversion.
PAX_API int RVPAX_Motion_Hcmp_AddPoint_2D(uint16_t connect_no, uint16_t hcmp, float x_cmp_pos, float y_cmp_pos,
                                          uint16_t cmp_outbit) {
  if (!pax::fit_bytes(hcmp)) return kErrArg;
  return pax::send_fields(connect_no, pax::kCmdAddPoint2d, static_cast<uint8_t>(hcmp), x_cmp_pos, y_cmp_pos,
                          cmp_outbit);
}

PAX_API int RVPAX_Motion_Hcmp_ClearAllPoint_2D(uint16_t connect_no, uint16_t hcmp) {
  if (!pax::fit_bytes(hcmp)) return kErrArg;
  return RVPAX_SendData8Msg(connect_no, pax::kCmdClear2d, static_cast<uint8_t>(hcmp));
}

// ---- one-axis channels ----

PAX_API uint16_t pax_hcmp_set_mode(uint16_t ConnectNo, uint16_t hcmp, uint16_t cmp_mode) {
  const int rc = pax::set_u8(ConnectNo, pax::setting::kHcmpMode, hcmp, cmp_mode);
  // Only a success is traced here, and likewise in pax_hcmp_set_config, pax_hcmp_add_point_unit
  // and pax_hcmp_set_liner_unit. For a failure the return code is the sole sign from this call.
  if (rc == kOk) {
    trace(rc, "%s,L:%u,pax_hcmp_set_mode:ConnectNo:%d,hcmp:%d,cmp_mode:%d,return:%d\r\n", kTraceSrc, __LINE__,
          ConnectNo, hcmp, cmp_mode, rc);
  }
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_get_mode(uint16_t ConnectNo, uint16_t hcmp, uint16_t* cmp_mode) {
  const int rc = pax::get_u8(ConnectNo, pax::setting::kHcmpMode, hcmp, cmp_mode);
  trace(rc, "%s,L:%u,pax_hcmp_get_mode:ConnectNo:%d,hcmp:%d,cmp_mode:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, hcmp, rc == kOk && cmp_mode ? *cmp_mode : 0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_set_config(uint16_t ConnectNo, uint16_t hcmp, uint16_t axis, uint16_t cmp_source,
                                     uint16_t cmp_logic, long time) {
  const int rc = pax::set_config(ConnectNo, hcmp, axis, cmp_source, cmp_logic, time);
  if (rc == kOk) {
    trace(rc,
          "%s,L:%u,pax_hcmp_set_config:ConnectNo:%d,hcmp:%d,axis:%d,cmp_source:%d,cmp_logic:%d,time:%ld,"
          "return:%d\r\n",
          kTraceSrc, __LINE__, ConnectNo, hcmp, axis, cmp_source, cmp_logic, time, rc);
  }
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_get_config(uint16_t ConnectNo, uint16_t hcmp, uint16_t* axis, uint16_t* cmp_source,
                                     uint16_t* cmp_logic, long* time) {
  const int rc = pax::get_config(ConnectNo, hcmp, axis, cmp_source, cmp_logic, time);
  const bool ok = rc == kOk;
  // After a failure the trace shows zeros, even for outputs that get_config had already filled
  // before it stopped.
  trace(rc,
        "%s,L:%u,pax_hcmp_get_config:ConnectNo:%d,hcmp:%d,axis:%d,cmp_source:%d,cmp_logic:%d,time:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, hcmp, ok && axis ? *axis : 0, ok && cmp_source ? *cmp_source : 0,
        ok && cmp_logic ? *cmp_logic : 0, ok && time ? *time : 0L, rc);
  return api_result(rc);
}

// Adds a point by writing it to a setting of the channel, unlike the FIFO calls, which use a
// command packet with a count.
PAX_API uint16_t pax_hcmp_add_point_unit(uint16_t ConnectNo, uint16_t hcmp, double cmp_pos) {
  const int rc = pax::set_float(ConnectNo, pax::setting::kHcmpPointPos, hcmp, cmp_pos);
  if (rc == kOk) {
    trace(rc, "%s,L:%u,pax_hcmp_add_point_unit:ConnectNo:%d,hcmp:%d,cmp_pos:%f,return:%d\r\n", kTraceSrc, __LINE__,
          ConnectNo, hcmp, cmp_pos, rc);
  }
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_add_point_logic(uint16_t ConnectNo, uint16_t hcmp, uint16_t cmp_pos_logic) {
  // The setting is a 32-bit integer, so any 16-bit value fits and no byte test is needed.
  const int rc = RVPAX_SetSettingint32(ConnectNo, pax::setting::kHcmpPointLogic, hcmp, cmp_pos_logic);
  trace(rc, "%s,L:%u,pax_hcmp_add_point_logic:ConnectNo:%d,hcmp:%d,cmp_pos_logic:%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, hcmp, cmp_pos_logic, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_set_liner_unit(uint16_t ConnectNo, uint16_t hcmp, double Increment, long Count) {
  const int rc = pax::set_liner(ConnectNo, hcmp, Increment, Count);
  if (rc == kOk) {
    trace(rc, "%s,L:%u,pax_hcmp_set_liner_unit:ConnectNo:%d,hcmp:%d,Increment:%f,Count:%ld,return:%d\r\n", kTraceSrc,
          __LINE__, ConnectNo, hcmp, Increment, Count, rc);
  }
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_get_liner_unit(uint16_t ConnectNo, uint16_t hcmp, double* Increment, long* Count) {
  const int rc = pax::get_liner(ConnectNo, hcmp, Increment, Count);
  const bool ok = rc == kOk;
  trace(rc, "%s,L:%u,pax_hcmp_get_liner_unit:ConnectNo:%d,hcmp:%d,Increment:%f,Count:%ld,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, hcmp, ok && Increment ? *Increment : 0.0, ok && Count ? *Count : 0L, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_get_current_state_unit(uint16_t ConnectNo, uint16_t hcmp, long* remained_points,
                                                 double* current_point, long* current_state) {
  // Passes the outputs straight on; current_state fills them after a good exchange and skips null
  // ones. No trace line is written here.
  return api_result(pax::current_state(ConnectNo, hcmp, remained_points, current_point, current_state));
}

PAX_API uint16_t pax_hcmp_clear_points(uint16_t ConnectNo, uint16_t hcmp) {
  // The range test is folded into the result, so a channel above 255 is sent nowhere but still
  // shows up in the trace as an error.
  const int rc = pax::fit_bytes(hcmp) ? RVPAX_SendData8Msg(ConnectNo, pax::kCmdClear, static_cast<uint8_t>(hcmp))
                                      : kErrArg;
  trace(rc, "%s,L:%u,pax_hcmp_clear_points:ConnectNo:%d,hcmp:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo, hcmp,
        rc);
  return api_result(rc);
}

// ---- one-axis FIFO ----

PAX_API uint16_t pax_hcmp_fifo_set_mode(uint16_t ConnectNo, uint16_t hcmp, uint16_t fifo_mode) {
  const int rc = pax::set_mode(ConnectNo, pax::kCmdFifoSetMode, hcmp, fifo_mode);
  trace(rc, "%s,L:%u,pax_hcmp_fifo_set_mode:ConnectNo:%d,hcmp:%d,fifo_mode:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, hcmp, fifo_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_fifo_get_mode(uint16_t ConnectNo, uint16_t hcmp, uint16_t* fifo_mode) {
  const int rc = pax::get_mode(ConnectNo, pax::kCmdFifoGetMode, hcmp, fifo_mode);
  trace(rc, "%s,L:%u,pax_hcmp_fifo_get_mode:ConnectNo:%d,hcmp:%d,fifo_mode:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, hcmp, rc == kOk && fifo_mode ? *fifo_mode : 0, rc);
  return api_result(rc);
}

// The parameter types must stay as they are, because load_fifo takes this function by pointer to
// learn the free places. Despite its name, remained_points receives places still free, not points
// waiting.
PAX_API uint16_t pax_hcmp_fifo_get_state(uint16_t ConnectNo, uint16_t hcmp, long* remained_points) {
  const int rc = pax::fifo_state(ConnectNo, pax::kCmdFifoState, hcmp, remained_points);
  trace(rc, "%s,L:%u,pax_hcmp_fifo_get_state:ConnectNo:%d,hcmp:%d,remained_points:%ld,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, hcmp, remained_points ? *remained_points : 0L, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_fifo_add_point_unit(uint16_t ConnectNo, uint16_t hcmp, uint16_t num,
                                              const double* cmp_pos) {
  const int rc = pax::fifo_add(ConnectNo, hcmp, num, cmp_pos);
  // Logs the first position of the batch and no more; an empty batch or a null pointer is logged
  // as 0.
  trace(rc, "%s,L:%u,pax_hcmp_fifo_add_point_unit:ConnectNo:%d,hcmp:%d,num:%d,cmp_pos:%f,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, hcmp, num, num > 0 && cmp_pos ? cmp_pos[0] : 0.0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_fifo_clear_points(uint16_t ConnectNo, uint16_t hcmp) {
  const int rc = pax::send_hcmp_byte(ConnectNo, pax::kCmdFifoClear, hcmp);
  trace(rc, "%s,L:%u,pax_hcmp_fifo_clear_points:ConnectNo:%d,hcmp:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo,
        hcmp, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_fifo_add_table(uint16_t ConnectNo, uint16_t hcmp, uint16_t num, const double* cmp_pos) {
  // Has no trace line of its own; the state read and the batches inside write theirs.
  return api_result(pax::fifo_table(ConnectNo, hcmp, num, cmp_pos));
}

// ---- two-axis channels ----

PAX_API uint16_t pax_hcmp_2d_set_enable(uint16_t ConnectNo, uint16_t hcmp, uint16_t cmp_enable) {
  // The setter of the command layer takes one byte, so the value is tested first.
  // pax_hcmp_2d_get_enable reads the value back through the setting number.
  const int rc = pax::fit_bytes(cmp_enable)
                     ? RVPAX_MSetting_SetIfCMPValid_2D(ConnectNo, hcmp, static_cast<uint8_t>(cmp_enable))
                     : kErrArg;
  trace(rc, "%s,L:%u,pax_hcmp_2d_set_enable:ConnectNo:%d,hcmp:%d,cmp_enable:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, hcmp, cmp_enable, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_2d_get_enable(uint16_t ConnectNo, uint16_t hcmp, uint16_t* cmp_enable) {
  const int rc = pax::get_u8(ConnectNo, pax::setting::kIfCMPValid_2D, hcmp, cmp_enable);
  trace(rc, "%s,L:%u,pax_hcmp_2d_get_enable:ConnectNo:%d,hcmp:%d,cmp_enable:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, hcmp, rc == kOk && cmp_enable ? *cmp_enable : 0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_2d_set_config_unit(uint16_t ConnectNo, uint16_t hcmp, uint16_t cmp_mode, uint16_t x_axis,
                                             uint16_t x_cmp_source, double x_cmp_error, uint16_t y_axis,
                                             uint16_t y_cmp_source, double y_cmp_error, uint16_t cmp_logic,
                                             uint32_t time) {
  const int rc = pax::set_config_2d(ConnectNo, hcmp, cmp_mode, x_axis, x_cmp_source, x_cmp_error, y_axis,
                                    y_cmp_source, y_cmp_error, cmp_logic, time);
  trace(rc,
        "%s,L:%u,pax_hcmp_2d_set_config_unit:ConnectNo:%d,hcmp:%d,cmp_mode:%d,x_axis:%d,x_cmp_source:%d,"
        "x_cmp_error:%f,y_axis:%d,y_cmp_source:%d,y_cmp_error:%f,cmp_logic:%d,time:%u,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, hcmp, cmp_mode, x_axis, x_cmp_source, x_cmp_error, y_axis, y_cmp_source,
        y_cmp_error, cmp_logic, time, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_2d_get_config_unit(uint16_t ConnectNo, uint16_t hcmp, uint16_t* cmp_mode,
                                             uint16_t* x_axis, uint16_t* x_cmp_source, double* x_cmp_error,
                                             uint16_t* y_axis, uint16_t* y_cmp_source, double* y_cmp_error,
                                             uint16_t* cmp_logic, uint32_t* time) {
  // The command function writes bytes and floats while the caller's variables are 16-bit integers
  // and doubles, so the values pass through locals and are widened on copying.
  uint8_t mode = 0, xa = 0, xs = 0, ya = 0, ys = 0, logic = 0;
  float xe = 0, ye = 0;
  uint32_t t = 0;
  const int rc =
      RVPAX_Motion_Hcmp_GetConfig_2D(ConnectNo, hcmp, &mode, &xa, &xs, &xe, &ya, &ys, &ye, &logic, &t);
  if (rc == kOk) {
    if (cmp_mode != nullptr) *cmp_mode = mode;
    if (x_axis != nullptr) *x_axis = xa;
    if (x_cmp_source != nullptr) *x_cmp_source = xs;
    if (x_cmp_error != nullptr) *x_cmp_error = xe;
    if (y_axis != nullptr) *y_axis = ya;
    if (y_cmp_source != nullptr) *y_cmp_source = ys;
    if (y_cmp_error != nullptr) *y_cmp_error = ye;
    if (cmp_logic != nullptr) *cmp_logic = logic;
    if (time != nullptr) *time = t;
  }
  // Logs the locals and not the caller's variables. They are still zero after a failure, so
  // nothing unset is read.
  trace(rc,
        "%s,L:%u,pax_hcmp_2d_get_config_unit:ConnectNo:%d,hcmp:%d,cmp_mode:%d,x_axis:%d,x_cmp_source:%d,"
        "x_cmp_error:%f,y_axis:%d,y_cmp_source:%d,y_cmp_error:%f,cmp_logic:%d,time:%u,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, hcmp, cmp_mode ? mode : 0, x_axis ? xa : 0, x_cmp_source ? xs : 0,
        x_cmp_error ? xe : 0.0, y_axis ? ya : 0, y_cmp_source ? ys : 0, y_cmp_error ? ye : 0.0,
        cmp_logic ? logic : 0, time ? t : 0u, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_2d_set_pwmoutput(uint16_t ConnectNo, uint16_t hcmp, uint16_t pwm_enable, double duty,
                                           double freq, uint16_t pwm_number) {
  const int rc = pax::set_pwm_2d(ConnectNo, hcmp, pwm_enable, duty, freq, pwm_number);
  trace(rc, "%s,L:%u,pax_hcmp_2d_set_pwmoutput:ConnectNo:%d,hcmp:%d,pwm_enable:%d,duty:%f,freq:%f,pwm_number:%d,"
            "return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, hcmp, pwm_enable, duty, freq, pwm_number, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_2d_get_pwmoutput(uint16_t ConnectNo, uint16_t hcmp, uint16_t* pwm_enable, double* duty,
                                           double* freq, uint16_t* pwm_number) {
  uint32_t words[pax::kPwmWords] = {};
  const int rc = pax::get_pwm_2d(ConnectNo, hcmp, words);
  // Written whatever the result: the zeroed words after a failed exchange.
  const auto enable = static_cast<uint16_t>(words[0]);
  // Words 1 and 2 hold float bits and go through word_float, while the outer two are plain
  // integers cut to 16 bits.
  const double d = pax::word_float(words[1]);
  const double f = pax::word_float(words[2]);
  const auto number = static_cast<uint16_t>(words[3]);
  if (pwm_enable != nullptr) *pwm_enable = enable;
  if (duty != nullptr) *duty = d;
  if (freq != nullptr) *freq = f;
  if (pwm_number != nullptr) *pwm_number = number;
  trace(rc, "%s,L:%u,pax_hcmp_2d_get_pwmoutput:ConnectNo:%d,hcmp:%d,pwm_enable:%d,duty:%f,freq:%f,pwm_number:%d,"
            "return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, hcmp, pwm_enable ? enable : 0, duty ? d : 0.0, freq ? f : 0.0,
        pwm_number ? number : 0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_2d_add_point_unit(uint16_t ConnectNo, uint16_t hcmp, double x_cmp_pos, double y_cmp_pos,
                                            uint16_t cmp_outbit) {
  float x = 0, y = 0;
  // The channel range is tested in the command function. If a position can't be held by a float,
  // that function isn't called and nothing is sent.
  const int rc = pax::to_f32(x_cmp_pos, x) && pax::to_f32(y_cmp_pos, y)
                     ? RVPAX_Motion_Hcmp_AddPoint_2D(ConnectNo, hcmp, x, y, cmp_outbit)
                     : kErrArg;
  trace(rc, "%s,L:%u,pax_hcmp_2d_add_point_unit:ConnectNo:%d,hcmp:%d,x_cmp_pos:%f,y_cmp_pos:%f,cmp_outbit:%d,"
            "return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, hcmp, x_cmp_pos, y_cmp_pos, cmp_outbit, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_2d_get_current_state_unit(uint16_t ConnectNo, uint16_t hcmp, int32_t* remained_points,
                                                    double* current_point_x, double* current_point_y,
                                                    int32_t* runned_points, uint16_t* current_state,
                                                    uint16_t* current_outbit) {
  // Zeroed so that the conversions below have defined input even when the exchange failed; the
  // trace then shows zeros while the caller's variables stay untouched.
  uint32_t w[pax::kState2dWords] = {};
  const int rc = pax::state_2d_words(ConnectNo, hcmp, w);
  const auto rest = static_cast<int32_t>(w[0]);
  // The second and third words carry the position as float bits, already in the caller's unit, so
  // there is no division by 1000 as in the one-axis current_state.
  const double x = pax::word_float(w[1]);
  const double y = pax::word_float(w[2]);
  const auto runned = static_cast<int32_t>(w[3]);
  const auto state = static_cast<uint16_t>(w[4]);
  const auto outbit = static_cast<uint16_t>(w[5]);
  if (rc == kOk) {
    if (remained_points != nullptr) *remained_points = rest;
    if (current_point_x != nullptr) *current_point_x = x;
    if (current_point_y != nullptr) *current_point_y = y;
    if (runned_points != nullptr) *runned_points = runned;
    if (current_state != nullptr) *current_state = state;
    if (current_outbit != nullptr) *current_outbit = outbit;
  }
  trace(rc,
        "%s,L:%u,pax_hcmp_2d_get_current_state_unit:ConnectNo:%d,hcmp:%d,remained_points:%d,current_point:%f,%f,"
        "runned_points:%d,current_state:%d,current_outbit:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, hcmp, remained_points ? rest : 0, current_point_x ? x : 0.0,
        current_point_y ? y : 0.0, runned_points ? runned : 0, current_state ? state : 0, current_outbit ? outbit : 0,
        rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_2d_get_current_state(uint16_t ConnectNo, uint16_t hcmp, int32_t* remained_points,
                                               double* current_point_x, double* current_point_y,
                                               int32_t* runned_points, uint16_t* current_state,
                                               uint16_t* current_outbit) {
  // The same call under another name; its trace line therefore shows the name with _unit.
  return pax_hcmp_2d_get_current_state_unit(ConnectNo, hcmp, remained_points, current_point_x, current_point_y,
                                            runned_points, current_state, current_outbit);
}

PAX_API uint16_t pax_hcmp_2d_clear_points(uint16_t ConnectNo, uint16_t hcmp) {
  const int rc = RVPAX_Motion_Hcmp_ClearAllPoint_2D(ConnectNo, hcmp);
  trace(rc, "%s,L:%u,pax_hcmp_2d_clear_points:ConnectNo:%d,hcmp:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo,
        hcmp, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_2d_force_output(uint16_t ConnectNo, uint16_t hcmp, uint16_t enable) {
  const int rc = pax::set_u8(ConnectNo, pax::setting::kHcmp2dForceOutput, hcmp, enable);
  trace(rc, "%s,L:%u,pax_hcmp_2d_force_output:ConnectNo:%d,hcmp:%d,enable:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, hcmp, enable, rc);
  return api_result(rc);
}

// ---- two-axis FIFO ----

PAX_API uint16_t pax_hcmp_2d_fifo_set_mode(uint16_t ConnectNo, uint16_t hcmp, uint16_t fifo_mode) {
  const int rc = pax::set_mode(ConnectNo, pax::kCmdFifo2dSetMode, hcmp, fifo_mode);
  trace(rc, "%s,L:%u,pax_hcmp_2d_fifo_set_mode:ConnectNo:%d,hcmp:%d,fifo_mode:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, hcmp, fifo_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_2d_fifo_get_mode(uint16_t ConnectNo, uint16_t hcmp, uint16_t* fifo_mode) {
  const int rc = pax::get_mode(ConnectNo, pax::kCmdFifo2dGetMode, hcmp, fifo_mode);
  trace(rc, "%s,L:%u,pax_hcmp_2d_fifo_get_mode:ConnectNo:%d,hcmp:%d,fifo_mode:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, hcmp, rc == kOk && fifo_mode ? *fifo_mode : 0, rc);
  return api_result(rc);
}

// Matches the signature that load_fifo expects, as the one-axis reader does, and is handed to it
// by fifo_2d_table.
PAX_API uint16_t pax_hcmp_2d_fifo_get_state(uint16_t ConnectNo, uint16_t hcmp, long* remained_points) {
  const int rc = pax::fifo_state(ConnectNo, pax::kCmdFifo2dState, hcmp, remained_points);
  trace(rc, "%s,L:%u,pax_hcmp_2d_fifo_get_state:ConnectNo:%d,hcmp:%d,remained_points:%ld,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, hcmp, remained_points ? *remained_points : 0L, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_2d_fifo_add_point_unit(uint16_t ConnectNo, uint16_t hcmp, uint16_t num,
                                                 const double* x_cmp_pos, const double* y_cmp_pos,
                                                 const uint16_t* cmp_outbit) {
  const int rc = pax::fifo_2d_add(ConnectNo, hcmp, num, x_cmp_pos, y_cmp_pos, cmp_outbit);
  // The trace reads element 0 of all three arrays, so it needs at least one point and three
  // non-null pointers; otherwise zeros are logged.
  const bool first = num > 0 && x_cmp_pos && y_cmp_pos && cmp_outbit;
  trace(rc,
        "%s,L:%u,pax_hcmp_2d_fifo_add_point_unit:ConnectNo:%d,hcmp:%d,num:%d,x_cmp_pos:%f,y_cmp_pos:%f,"
        "cmp_outbit:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, hcmp, num, first ? x_cmp_pos[0] : 0.0, first ? y_cmp_pos[0] : 0.0,
        first ? cmp_outbit[0] : 0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_hcmp_2d_fifo_clear_points(uint16_t ConnectNo, uint16_t hcmp) {
  const int rc = pax::send_hcmp_byte(ConnectNo, pax::kCmdFifo2dClear, hcmp);
  trace(rc, "%s,L:%u,pax_hcmp_2d_fifo_clear_points:ConnectNo:%d,hcmp:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, hcmp, rc);
  return api_result(rc);
}

// Takes a single cmp_outbit for the whole table. Points with different output words have to go
// through pax_hcmp_2d_fifo_add_point_unit, at most 50 at a time.
PAX_API uint16_t pax_hcmp_2d_fifo_add_table_unit(uint16_t ConnectNo, uint16_t hcmp, uint16_t num,
                                                 const double* x_cmp_pos, const double* y_cmp_pos,
                                                 uint16_t cmp_outbit) {
  return api_result(pax::fifo_2d_table(ConnectNo, hcmp, num, x_cmp_pos, y_cmp_pos, cmp_outbit));
}

// ---- pin and position ratio ----

PAX_API uint16_t pax_read_cmp_pin(uint16_t ConnectNo, uint16_t hcmp) {
  uint8_t level = 0;
  // Returns the pin level and not a result code. A failed read gives 0 as well, so the caller
  // can't tell it from a low level.
  return RVPAX_GetAxisIoPinState(ConnectNo, pax::kCmpPinSignal, hcmp, &level) == kOk ? level : 0;
}

PAX_API uint16_t pax_write_cmp_pin(uint16_t ConnectNo, uint16_t hcmp, uint16_t on_off) {
  if (!pax::fit_bytes(hcmp, on_off)) return kErrArg;
  // The bytes are signal, channel and level. The signal number is the same one that
  // pax_read_cmp_pin asks for, so both calls address the same output.
  const uint8_t bytes[] = {pax::kCmpPinSignal, static_cast<uint8_t>(hcmp), static_cast<uint8_t>(on_off)};
  return api_result(RVPAX_SendDataNMsg(ConnectNo, pax::kCmdWritePin, bytes, sizeof bytes));
}

PAX_API uint16_t pax_cmp_fifo_set_hcmp2d_pos_ratio(uint16_t ConnectNo, uint16_t Crd, uint16_t hcmp2d,
                                                   double xpos_ratio, double ypos_ratio) {
  const int rc = pax::set_ratio(ConnectNo, Crd, hcmp2d, xpos_ratio, ypos_ratio);
  trace(rc,
        "%s,L:%u,pax_cmp_fifo_set_hcmp2d_pos_ratio:ConnectNo:%d,Crd:%d,hcmp2d:%d,xpos_ratio:%f,ypos_ratio:%f,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, hcmp2d, xpos_ratio, ypos_ratio, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_cmp_fifo_get_hcmp2d_pos_ratio(uint16_t ConnectNo, uint16_t Crd, uint16_t hcmp2d,
                                                   double* xpos_ratio, double* ypos_ratio) {
  // A bad connection number takes precedence over null outputs, so it is worked out before the
  // pointers are tested.
  const bool bad = pax::bad_connect(ConnectNo);
  // get_ratio writes through both pointers, so null ends the call here, without an exchange and
  // without a trace line.
  if (!bad && (xpos_ratio == nullptr || ypos_ratio == nullptr)) return kErrArg;
  const int rc = bad ? kErrNoConnection : pax::get_ratio(ConnectNo, Crd, hcmp2d, xpos_ratio, ypos_ratio);
  const bool ok = rc == kOk;
  trace(rc,
        "%s,L:%u,pax_cmp_fifo_get_hcmp2d_pos_ratio:ConnectNo:%d,Crd:%d,hcmp2d:%d,xpos_ratio:%f,ypos_ratio:%f,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, hcmp2d, ok ? *xpos_ratio : 0.0, ok ? *ypos_ratio : 0.0, rc);
  return api_result(rc);
}

// ---- obsolete ----

PAX_API uint16_t pax_set_cmp_config(uint16_t, uint16_t, uint16_t, uint16_t) { return kErrObsolete; }
// Like the other obsolete calls, it returns a fixed code, sends nothing and leaves its outputs
// alone.
PAX_API uint16_t pax_get_cmp_config(uint16_t, uint16_t, uint16_t*, uint16_t*) { return kErrObsolete; }
PAX_API uint16_t pax_set_cmp_enable(uint16_t, uint16_t, uint16_t) { return kErrObsolete; }
PAX_API uint16_t pax_get_cmp_enable(uint16_t, uint16_t, uint16_t*) { return kErrObsolete; }
PAX_API uint16_t pax_hcmp_add_point(uint16_t, uint16_t, long) { return kErrObsolete; }
PAX_API uint16_t pax_hcmp_set_liner(uint16_t, uint16_t, long, long) { return kErrObsolete; }
PAX_API uint16_t pax_hcmp_get_liner(uint16_t, uint16_t, long*, long*) { return kErrObsolete; }
PAX_API uint16_t pax_hcmp_get_current_state(uint16_t, uint16_t, long*, long*, long*) { return kErrObsolete; }

}  // extern "C"
