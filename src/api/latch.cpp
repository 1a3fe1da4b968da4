// Latches: the axis, home and index-pulse latches (settings, flags, resets and values), the
// numbered latch and soft latch channels, and the latch stop axis list.
#include <algorithm>
#include <bit>

#include "api/axis_config.h"
#include "api/common.h"
#include "api/errors.h"
#include "command/settings.h"
#include "pax/pax_axis_config.h"
#include "pax/pax_board.h"
#include "support/trace.h"

namespace pax {
namespace {

// Turns the exported latch calls into controller traffic of two kinds: numbered commands exchanged
// as packets, and per-axis settings reached through the settings helpers. Latch families that
// behave alike share one helper in the unnamed namespace, and a constexpr table supplies the
// command or setting numbers and the names to trace under. Helpers check the arguments, run the
// exchange, decode the reply and return an int code, which the pax_ functions pass through
// api_result. Flag getters are the exception: they return the flag itself, so a failed read looks
// like a clear flag. No mutable state is held here; settings and latched values are fetched from
// the controller on each call.
enum : uint16_t {
  kCmdHomeLatchFlag = 35,
  kCmdHomeLatchValue = 38,
  kCmdHomeLatchReset = 42,
  kCmdLatchValue = 92,
  kCmdLatchFlag = 93,
  kCmdLatchFlagClear = 94,
  kCmdEzFlag = 95,
  kCmdEzFlagClear = 96,
  kCmdCounterFlag = 97,
  kCmdCounterFlagReset = 98,
  kCmdEzLatchFlag = 200,
  kCmdEzLatchValue = 201,
  kCmdEzLatchReset = 202,
  kCmdLtcSetMode = 400,
  kCmdLtcGetMode = 401,
  kCmdLtcSetSource = 402,
  kCmdLtcGetSource = 403,
  kCmdLtcReset = 404,
  kCmdLtcNumber = 405,
  kCmdLtcValue = 406,
  kCmdSetStopAxis = 407,
  kCmdGetStopAxis = 408,
  kCmdSoftLtcSetMode = 410,
  kCmdSoftLtcGetMode = 411,
  kCmdSoftLtcSetSource = 412,
  kCmdSoftLtcGetSource = 413,
  kCmdSoftLtcReset = 414,
  kCmdSoftLtcNumber = 415,
  kCmdSoftLtcValue = 416,
};

constexpr uint16_t kAllEnableOff = 0;
constexpr uint16_t kAllEnableOn = 2;  // the API's "all axes" value; the setting holds 1
constexpr uint16_t kMaxStopAxes = 64;
constexpr size_t kLtcModeReply = 6;      // u8 mode, u8 logic, f32 filter
// The fields are packed without padding, so they start at offsets 0, 1, 2, 4 and 5, and 1+1+2+1+4
// gives 9. The sizeof of a matching struct would come out larger, which is why the length is
// spelled out.
constexpr size_t kSoftLtcModeReply = 9;  // u8 enable, u8 mode, u16 inbit, u8 logic, f32 filter
// Divides the raw i64 axis readings, so a raw 12345 is reported as 12.345. Being a double, it
// keeps the fraction that an integer division would drop.
constexpr double kThousandths = 1000.0;

// ---- per-axis latch values ----

// One i64 from reply byte 10 (503 when the reply lacks it), or for axis 255 one per axis:
// as many as the reply carries, at most count and at most 64 (503 when it carries none).
int read_axis_values(uint16_t connect_no, uint16_t command, uint16_t axis, size_t count, int64_t* values, size_t& n) {
  // The axis travels as one byte. Without the range check the cast below would wrap, and axis 256
  // would silently address axis 0.
  if (values == nullptr || !fit_bytes(axis)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(connect_no, command, reply, static_cast<uint8_t>(axis));
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  // Integer division counts whole values only: 20 payload bytes hold 2, and the trailing 4 bytes
  // are ignored.
  const size_t have = r.payload_size() / sizeof(int64_t);
  // Three limits meet here: the caller's count, the 64-entry cap and, one line on, what the reply
  // holds. With count 8 and a reply of 6 values, n is 6, the call still succeeds and entries 6 and
  // 7 of values stay as they were.
  const size_t want = axis == kAllAxes ? std::min<size_t>(count, PAX_MAX_AXES) : 1;
  n = std::min(have, want);
  // A count of 0 with axis 255 wants nothing, so it succeeds with n at 0 and copies nothing. An
  // empty reply is an error only when at least one value was wanted.
  if (n == 0 && want > 0) return kErrReply;
  r.copy(kReplyHead, values, n * sizeof(int64_t));
  return kOk;
}

// The command layer counts the axes the connection reported when it opened.
int layer_axis_values(uint16_t connect_no, uint16_t command, uint16_t axis, int64_t* values) {
  // The number of values read is dropped here, so callers of the command layer learn only the
  // return code. Their array needs room for every reported axis when they pass 255.
  size_t n = 0;
  const int count = RVPAXGetAxises(connect_no);
  // A negative count must become 0 before the conversion: cast straight to size_t it would turn
  // huge, and the cap would then allow 64 values into the caller's array.
  return read_axis_values(connect_no, command, axis, count > 0 ? static_cast<size_t>(count) : 0, values, n);
}

// Axis 255 fills axis_count entries of pos, any axis below 64 one; the others give 2.
int read_axis_positions(uint16_t connect_no, uint16_t command, uint16_t axis, double* pos, double& first) {
  // The connection is checked first because card(connect_no) is consulted below for its axis
  // count.
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (axis != kAllAxes && bad_axis_index(axis)) return kErrArg;
  // Sized to the same PAX_MAX_AXES that caps the copy in read_axis_values, so a larger axis_count
  // cannot run past it. The two must change together.
  int64_t raw[PAX_MAX_AXES];
  size_t n = 0;
  const int rc = read_axis_values(connect_no, command, axis, card(connect_no).axis_count, raw, n);
  if (rc != kOk) return rc;
  // n can be 0 on success when axis 255 is asked of a card with no axes. raw is uninitialised
  // then, so it must not be read.
  first = n > 0 ? raw[0] / kThousandths : 0.0;
  // A null pos skips the loop while first is still set, so the call succeeds and its trace line
  // shows a real position.
  for (size_t i = 0; pos != nullptr && i < n; ++i) pos[i] = raw[i] / kThousandths;
  return kOk;
}

// The flag reset and the value read of one per-axis latch, with the names they trace under.
struct AxisLatch {
  // The names are those of the exported functions, so a trace line from a shared helper still
  // shows which call the application made.
  uint16_t reset, value;
  const char* reset_name;
  const char* value_name;
};

// The flag-read commands are not part of these tables because the reply width differs by family:
// read_flag takes a u16 for this latch and a u8 for the home and index-pulse latches.
constexpr AxisLatch kAxisLatch{kCmdLatchFlagClear, kCmdLatchValue, "pax_reset_latch_flag", "pax_get_latch_value_unit"};
constexpr AxisLatch kHomeLatchFamily{kCmdHomeLatchReset, kCmdHomeLatchValue, "pax_reset_homelatch_flag",
                                     "pax_get_homelatch_value_unit"};
constexpr AxisLatch kEzLatchFamily{kCmdEzLatchReset, kCmdEzLatchValue, "pax_reset_ezlatch_flag",
                                   "pax_get_ezlatch_value_unit"};

// line is the caller's __LINE__. Expanded in here, the macro would give the same line for all
// three families. With axis 255 the trace carries only the first axis's position, while pos
// receives them all.
int latched_positions(const AxisLatch& l, unsigned line, uint16_t connect_no, uint16_t axis, double* pos) {
  double first = 0;
  const int rc = read_axis_positions(connect_no, l.value, axis, pos, first);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,axis:%d,pos:%f,return:%d\r\n", kTraceSrc, line, l.value_name, connect_no, axis,
        first, rc);
  return rc;
}

// A flag at reply byte 10; 0 when the exchange fails.
template <class T>
int read_flag(uint16_t connect_no, uint16_t command, uint16_t axis) {
  // An axis too large for a byte also yields 0, without any exchange. Callers therefore cannot
  // tell a bad axis or a lost connection from a flag that is not set.
  if (!fit_bytes(axis)) return 0;
  uint8_t reply[kPacketBuffer];
  if (exchange_fields(connect_no, command, reply, static_cast<uint8_t>(axis)) != kOk) return 0;
  T flag = 0;
  // T fixes how many reply bytes are read, so it has to match the command's reply. A reply too
  // short for T gives 0 as well.
  return ReplyReader(reply).field(0, flag) ? flag : 0;
}

// Sends a command whose whole argument is one byte. channel_reset also uses it, with a latch
// number in place of the axis.
int send_axis(uint16_t connect_no, uint16_t command, uint16_t axis) {
  if (!fit_bytes(axis)) return kErrArg;
  return RVPAX_SendData8Msg(connect_no, command, static_cast<uint8_t>(axis));
}

// Unlike the flag reads, a reset reports its failures: the code is both traced and returned.
int reset_flag(const AxisLatch& l, unsigned line, uint16_t connect_no, uint16_t axis) {
  const int rc = send_axis(connect_no, l.reset, axis);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,axis:%d,return:%d\r\n", kTraceSrc, line, l.reset_name, connect_no, axis, rc);
  return rc;
}

// Settings of one axis; no axis beyond 63 reaches them.
int set_axis_bytes(uint16_t connect_no, uint16_t axis, std::initializer_list<ByteSetting> settings) {
  // The value 255, which means all axes to the latch value commands, is refused here with kErrArg.
  // Settings are written one axis at a time.
  return bad_axis_index(axis) ? kErrArg : set_byte_settings(connect_no, axis, settings);
}

// The enable, level and source settings of the home and index-pulse latches. The home latch
// takes its level and source before it is enabled.
struct LatchMode {
  // The first three fields are setting numbers, not values. Only the setter has a name here
  // because get_latch_mode writes no trace line.
  uint16_t enable, logic, source;
  bool enable_last;
  const char* set_name;
};

constexpr LatchMode kHomeLatch{setting::kIfHomeLatchValid, setting::kIfHOMELatchHighValid, setting::kIfHOMELatchSource,
                               true, "pax_set_homelatch_mode"};
constexpr LatchMode kEzLatch{setting::kEzLatchEnable, setting::kEzLatchLogic, setting::kEzLatchSource, false,
                             "pax_set_ezlatch_mode"};

// Takes enable, logic and source in the same order for both families and reorders them only for
// sending. enable_last puts the level and source ahead of the enable, so the home latch is not
// switched on while it still has its former level or source.
int set_latch_mode(const LatchMode& m, unsigned line, uint16_t connect_no, uint16_t axis, uint16_t enable,
                   uint16_t logic, uint16_t source) {
  // Each pair joins the setting number from the table with the value the caller asked for. The
  // short names exist only so the two orders below can be compared at a glance.
  const ByteSetting e{m.enable, enable}, l{m.logic, logic}, s{m.source, source};
  const int rc =
      m.enable_last ? set_axis_bytes(connect_no, axis, {l, s, e}) : set_axis_bytes(connect_no, axis, {e, l, s});
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,axis:%d,enable:%d,logic:%d,source:%d,return:%d\r\n", kTraceSrc, line, m.set_name,
        connect_no, axis, enable, logic, source, rc);
  return rc;
}

// Enable, level, source into the outputs (255 for a failed read); guards write nothing.
int get_latch_mode(const LatchMode& m, uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* logic,
                   uint16_t* source) {
  // A bad axis returns before the outputs are touched. Past this point they are delivered even
  // when the read fails, so callers must look at the return code before using them. The channel
  // getters differ: they deliver on success only.
  if (bad_axis_index(axis)) return kErrArg;
  uint16_t v[3] = {};
  const int rc = get_byte_settings(connect_no, axis, {{m.enable, v[0]}, {m.logic, v[1]}, {m.source, v[2]}});
  deliver(enable, v[0]);
  deliver(logic, v[1]);
  deliver(source, v[2]);
  return rc;
}

// ---- latch channels ----

// The commands of one channel family and the names its calls trace under.
struct Channel {
  // Both tables below fill these fields by position. As the five commands share one type, and so
  // do the five names, a swapped pair would still compile and send the wrong command.
  uint16_t set_source, get_source, reset, number, value;
  const char* set_source_name;
  const char* get_source_name;
  const char* reset_name;
  const char* number_name;
  const char* value_name;
};

// The mode commands stay out of the table: the numbered and soft channels use different mode
// layouts, so each has its own pair of functions.
constexpr Channel kLtc{kCmdLtcSetSource,     kCmdLtcGetSource,        kCmdLtcReset,         kCmdLtcNumber,
                       kCmdLtcValue,         "pax_ltc_set_source",    "pax_ltc_get_source", "pax_ltc_reset",
                       "pax_ltc_get_number", "pax_ltc_get_value_unit"};
constexpr Channel kSoftLtc{kCmdSoftLtcSetSource,        kCmdSoftLtcGetSource, kCmdSoftLtcReset,
                           kCmdSoftLtcNumber,           kCmdSoftLtcValue,     "pax_softltc_set_source",
                           "pax_softltc_get_source",    "pax_softltc_reset",  "pax_softltc_get_number",
                           "pax_softltc_get_value_unit"};

// The first value of the counted reply (u32 count, then the values) to the word
// latch x 65536 + axis. A reply without a value gives 503.
int read_channel_word(uint16_t connect_no, uint16_t command, uint16_t latch, uint16_t axis, uint32_t& word) {
  uint8_t reply[kPacketBuffer];
  // The latch is widened to 32 bits before the shift, and the shift binds tighter than the |.
  // Latch 2 with axis 3 gives 0x00020003, or 131075.
  const int rc = exchange_fields(connect_no, command, reply, uint32_t{latch} << 16 | axis);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint32_t count = 0, value = 0;
  // The count takes payload bytes 0 to 3, so the first value starts at 4. The count is tested
  // before that value is read, and word is assigned only once all three tests pass, so a failing
  // call leaves the caller's initial 0 in place.
  if (!r.field(0, count) || count < 1 || !r.field(4, value)) return kErrReply;
  word = value;
  return kOk;
}

int channel_set_source(const Channel& ch, unsigned line, uint16_t connect_no, uint16_t latch, uint16_t axis,
                       uint16_t ltc_source) {
  // Here the latch and axis travel as separate 32-bit words, not packed into one as in
  // read_channel_word.
  const uint32_t words[] = {latch, axis, ltc_source};
  const int rc = RVPAX_SendData32NMsg(connect_no, ch.set_source, words, 3);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,latch:%d,axis:%d,ltc_source:%d,return:%d\r\n", kTraceSrc, line, ch.set_source_name,
        connect_no, latch, axis, ltc_source, rc);
  return rc;
}

int channel_get_source(const Channel& ch, unsigned line, uint16_t connect_no, uint16_t latch, uint16_t axis,
                       uint16_t* ltc_source) {
  uint32_t word = 0;
  const int rc = read_channel_word(connect_no, ch.get_source, latch, axis, word);
  // On failure the caller's variable keeps its old content, while the trace line shows the 0 that
  // word started with.
  if (rc == kOk) deliver(ltc_source, word);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,latch:%d,axis:%d,ltc_source:%d,return:%d\r\n", kTraceSrc, line, ch.get_source_name,
        connect_no, latch, axis, static_cast<int>(word), rc);
  return rc;
}

// The latch goes out as a single byte, so numbers above 255 are refused here, although the source,
// number and value commands have 16 bits for it.
int channel_reset(const Channel& ch, unsigned line, uint16_t connect_no, uint16_t latch) {
  const int rc = send_axis(connect_no, ch.reset, latch);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,latch:%d,return:%d\r\n", kTraceSrc, line, ch.reset_name, connect_no, latch, rc);
  return rc;
}

int channel_number(const Channel& ch, unsigned line, uint16_t connect_no, uint16_t latch, uint16_t axis,
                   int32_t* number) {
  uint32_t word = 0;
  const int rc = read_channel_word(connect_no, ch.number, latch, axis, word);
  // The word is unsigned, but the output is int32_t, so the upper half of the range arrives as
  // negative numbers: 0xFFFFFFFF becomes -1. The cast in the trace call does the same.
  if (rc == kOk) deliver(number, word);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,latch:%d,axis:%d,number:%d,return:%d\r\n", kTraceSrc, line, ch.number_name,
        connect_no, latch, axis, static_cast<int>(word), rc);
  return rc;
}

int channel_value(const Channel& ch, unsigned line, uint16_t connect_no, uint16_t latch, uint16_t axis, double* value) {
  uint32_t word = 0;
  const int rc = read_channel_word(connect_no, ch.value, latch, axis, word);
  // The word holds the bit pattern of an f32, so it is reinterpreted, not converted: 0x3FC00000
  // gives 1.5, where a plain cast would give 1069547520. There is no division by 1000 here, unlike
  // the axis latch positions.
  const double v = rc == kOk ? static_cast<double>(std::bit_cast<float>(word)) : 0.0;
  if (rc == kOk) deliver(value, v);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,latch:%d,axis:%d,value:%f,return:%d\r\n", kTraceSrc, line, ch.value_name,
        connect_no, latch, axis, v, rc);
  return rc;
}

int ltc_set_mode(uint16_t connect_no, uint16_t latch, uint16_t ltc_mode, uint16_t ltc_source, double filter) {
  float f = 0;
  // All checks run before anything is sent, so a rejected call leaves the controller's mode as it
  // was. to_f32 also fills f, which is what goes on the wire in place of the double.
  if (!fit_bytes(latch, ltc_mode, ltc_source) || !to_f32(filter, f)) return kErrArg;
  return send_fields(connect_no, kCmdLtcSetMode, static_cast<uint8_t>(latch), static_cast<uint8_t>(ltc_mode),
                     static_cast<uint8_t>(ltc_source), f);
}

// The reference outputs are assigned only after the reply has passed its checks. On any earlier
// return they keep the zeros the exported caller gave them, and those are what it traces.
int ltc_get_mode(uint16_t connect_no, uint16_t latch, uint16_t& mode, uint16_t& logic, double& filter) {
  if (!fit_bytes(latch)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  int rc = exchange_fields(connect_no, kCmdLtcGetMode, reply, static_cast<uint8_t>(latch));
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  // The length must be settled before the payload is indexed directly below, since those reads
  // have no check of their own. The same size is given twice because the reply has one fixed
  // length.
  if ((rc = check_run(r, kLtcModeReply, kLtcModeReply)) != kOk) return rc;
  float f = 0;
  mode = r.payload()[0];
  logic = r.payload()[1];
  r.field(2, f);
  filter = f;
  return kOk;
}

int softltc_set_mode(uint16_t connect_no, uint16_t latch, uint16_t enable, uint16_t mode, uint16_t inbit,
                     uint16_t logic, double filter) {
  float f = 0;
  // inbit is missing from the byte check on purpose: it is the one integer sent as a u16, while
  // the others are cast down to a byte.
  if (!fit_bytes(latch, enable, mode, logic) || !to_f32(filter, f)) return kErrArg;
  // After the latch byte the request has the same layout as the mode reply, so it is 1 + 9 = 10
  // bytes long. The casts set each field's width, so dropping one would shift everything behind
  // it.
  return send_fields(connect_no, kCmdSoftLtcSetMode, static_cast<uint8_t>(latch), static_cast<uint8_t>(enable),
                     static_cast<uint8_t>(mode), inbit, static_cast<uint8_t>(logic), f);
}

// Gathers the decoded reply. The zero defaults matter because the exported getter traces these
// fields even when the read failed.
struct SoftLtcMode {
  uint16_t enable = 0, mode = 0, inbit = 0, logic = 0;
  double filter = 0;
};

// Follows ltc_get_mode step by step with the longer layout; m is changed only once the reply's
// length has been accepted.
int softltc_get_mode(uint16_t connect_no, uint16_t latch, SoftLtcMode& m) {
  if (!fit_bytes(latch)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  int rc = exchange_fields(connect_no, kCmdSoftLtcGetMode, reply, static_cast<uint8_t>(latch));
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  if ((rc = check_run(r, kSoftLtcModeReply, kSoftLtcModeReply)) != kOk) return rc;
  float f = 0;
  m.enable = r.payload()[0];
  m.mode = r.payload()[1];
  // inbit covers payload bytes 2 and 3, which is why logic is at index 4 and the filter starts at
  // 5.
  r.field(2, m.inbit);
  m.logic = r.payload()[4];
  r.field(5, f);
  m.filter = f;
  return kOk;
}

int set_stop_axis(uint16_t connect_no, uint16_t latch, uint16_t num, const uint16_t* axislist) {
  // num may run from 0 to 63. A null list is refused even when num is 0.
  if (num >= kMaxStopAxes || axislist == nullptr) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdSetStopAxis);
  // The count goes ahead of the entries, and num sets both that count and how many entries are
  // read from axislist, so the caller's array must hold at least num of them.
  w.put(latch).put(num).array(axislist, num);
  // The reply buffer only serves the exchange; its content is not looked at, and the return code
  // alone tells the outcome.
  return send_packet(connect_no, w, reply);
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::ByteRead;
using pax::deliver;
using pax::kErrArg;
using pax::kErrObsolete;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace;
namespace setting = pax::setting;

extern "C" {

// ---- command layer ----

PAX_API int RVPAX_Motion_GetHomeLatchState(uint16_t connect_no, uint16_t axis) {
  // Returns the flag, not an error code, so 0 means either not latched or not read.
  return pax::read_flag<uint8_t>(connect_no, pax::kCmdHomeLatchFlag, axis);
}
// The values are the raw integers from the reply. The matching pax_ function divides them by 1000
// and reports doubles.
PAX_API int RVPAX_Motion_GetHomeLatchValue(uint16_t connect_no, uint16_t axis, int64_t* values) {
  return pax::layer_axis_values(connect_no, pax::kCmdHomeLatchValue, axis, values);
}
PAX_API int RVPAX_Motion_Encoder_GetLatchPos(uint16_t connect_no, uint16_t axis, int64_t* values) {
  return pax::layer_axis_values(connect_no, pax::kCmdLatchValue, axis, values);
}
PAX_API int RVPAX_Motion_GetEzLatchValue(uint16_t connect_no, uint16_t axis, int64_t* values) {
  return pax::layer_axis_values(connect_no, pax::kCmdEzLatchValue, axis, values);
}
// Reads two reply bytes where the other flag calls of this layer read one.
PAX_API int RVPAX_Motion_Encoder_GetLatchFlag(uint16_t connect_no, uint16_t axis) {
  return pax::read_flag<uint16_t>(connect_no, pax::kCmdLatchFlag, axis);
}
PAX_API int RVPAX_Motion_Encoder_ClearLatchFlag(uint16_t connect_no, uint16_t axis) {
  return pax::send_axis(connect_no, pax::kCmdLatchFlagClear, axis);
}
PAX_API int RVPAX_Motion_Encoder_GetEzFlag(uint16_t connect_no, uint16_t axis) {
  return pax::read_flag<uint8_t>(connect_no, pax::kCmdEzFlag, axis);
}
PAX_API int RVPAX_Motion_Encoder_ClearEzFlag(uint16_t connect_no, uint16_t axis) {
  return pax::send_axis(connect_no, pax::kCmdEzFlagClear, axis);
}
// pax_get_counter_flag does not lead here: it returns kErrObsolete without asking the controller.
// The same holds for the reset below and pax_reset_counter_flag.
PAX_API int RVPAX_Motion_Encoder_GetCounterFlag(uint16_t connect_no, uint16_t axis) {
  return pax::read_flag<uint8_t>(connect_no, pax::kCmdCounterFlag, axis);
}
PAX_API int RVPAX_Motion_Encoder_ResetCounterFlag(uint16_t connect_no, uint16_t axis) {
  return pax::send_axis(connect_no, pax::kCmdCounterFlagReset, axis);
}

// ---- axis latch ----

PAX_API uint16_t pax_set_latch_mode(uint16_t connect_no, uint16_t axis, uint16_t all_enable, uint16_t latch_source,
                                    uint16_t triger_chunnel) {
  // Stays kErrArg unless all_enable is exactly 0 or 2; a 1 is refused although it is the value
  // stored for "on". In that case nothing is written, and the refusal is traced like any other
  // result.
  int rc = kErrArg;
  if (all_enable == pax::kAllEnableOff || all_enable == pax::kAllEnableOn) {
    const uint16_t all = all_enable == pax::kAllEnableOn ? 1 : 0;
    // Both settings go in one call. triger_chunnel is not among them and appears only in the trace
    // line.
    rc = pax::set_axis_bytes(connect_no, axis, {{setting::kIfLatchAll, all}, {setting::kLatchSource, latch_source}});
  }
  trace(rc,
        "%s,L:%u,pax_set_latch_mode:ConnectNo:%d,axis:%d,all_enable:%d,latch_source:%d,triger_chunnel:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, all_enable, latch_source, triger_chunnel, rc);
  return api_result(rc);
}

// triger_chunnel is not kept by the controller and stays untouched.
PAX_API uint16_t pax_get_latch_mode(uint16_t connect_no, uint16_t axis, uint16_t* all_enable, uint16_t* latch_source,
                                    uint16_t* triger_chunnel) {
  (void)triger_chunnel;
  // Returns early with the outputs untouched. This getter writes no trace line, either here or
  // after a read.
  if (pax::bad_axis_index(axis)) return kErrArg;
  uint16_t all = 0, source = 0;
  const int rc =
      pax::get_byte_settings(connect_no, axis, {{setting::kIfLatchAll, all}, {setting::kLatchSource, source}});
  // The reverse of the setter's mapping: a stored 1 is reported as 2 and anything else as 0. A
  // failed read therefore looks like "off" in all_enable, and only the return code tells the two
  // apart.
  deliver(all_enable, all == 1 ? pax::kAllEnableOn : pax::kAllEnableOff);
  deliver(latch_source, source);
  return api_result(rc);
}

// Only the level is kept by the controller; ltc_mode and filter are not sent.
PAX_API uint16_t pax_set_ltc_mode(uint16_t connect_no, uint16_t axis, uint16_t ltc_logic, uint16_t ltc_mode,
                                  double filter) {
  // ltc_mode and filter are still traced as passed, so a trace line showing them does not mean
  // they took effect.
  const int rc = pax::set_axis_bytes(connect_no, axis, {{setting::kIfLatchHighValid, ltc_logic}});
  trace(rc, "%s,L:%u,pax_set_ltc_mode:ConnectNo:%d,axis:%d,ltc_logic:%d,ltc_mode:%d,filter:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, ltc_logic, ltc_mode, filter, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_ltc_mode(uint16_t connect_no, uint16_t axis, uint16_t* ltc_logic, uint16_t* ltc_mode,
                                  double* filter) {
  uint16_t logic = 0;
  int rc = kErrArg;
  // A bad axis leaves all three outputs alone. With a good axis they are written whatever the read
  // returns.
  if (!pax::bad_axis_index(axis)) {
    rc = pax::get_byte_settings(connect_no, axis, {{setting::kIfLatchHighValid, logic}});
    deliver(ltc_logic, logic);
    // The mode and filter have no stored counterpart, so they are always reported as 0, whatever
    // was passed to pax_set_ltc_mode.
    deliver(ltc_mode, 0);
    deliver(filter, 0.0);
  }
  trace(rc, "%s,L:%u,pax_get_ltc_mode:ConnectNo:%d,axis:%d,ltc_logic:%d,ltc_mode:%d,filter:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, logic, 0, 0.0, rc);
  return api_result(rc);
}

// The result is the flag's value, so it bypasses api_result, which is meant for return codes.
PAX_API uint16_t pax_get_latch_flag(uint16_t connect_no, uint16_t axis) {
  return static_cast<uint16_t>(RVPAX_Motion_Encoder_GetLatchFlag(connect_no, axis));
}

PAX_API uint16_t pax_reset_latch_flag(uint16_t connect_no, uint16_t axis) {
  return api_result(pax::reset_flag(pax::kAxisLatch, __LINE__, connect_no, axis));
}

// With axis 255, pos needs one entry for each axis of the card; with a single axis, one entry is
// enough.
PAX_API uint16_t pax_get_latch_value_unit(uint16_t connect_no, uint16_t axis, double* pos) {
  return api_result(pax::latched_positions(pax::kAxisLatch, __LINE__, connect_no, axis, pos));
}

PAX_API uint16_t pax_set_latch_stop_time(uint16_t connect_no, uint16_t axis, uint32_t time) {
  const int rc =
      pax::bad_axis_index(axis) ? kErrArg : RVPAX_SetSettinguint32(connect_no, setting::kLatchStopTime, axis, time);
  trace(rc, "%s,L:%u,pax_set_latch_stop_time:ConnectNo:%d,axis:%d,time:%u,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, time, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_latch_stop_time(uint16_t connect_no, uint16_t axis, uint32_t* time) {
  uint32_t t = 0;
  int rc = kErrArg;
  if (!pax::bad_axis_index(axis)) {
    rc = pax::get_setting_u32(connect_no, setting::kLatchStopTime, axis, t);
    // Delivered even when the read failed, so the return code decides whether time means anything.
    deliver(time, t);
  }
  trace(rc, "%s,L:%u,pax_get_latch_stop_time:ConnectNo:%d,axis:%d,time:%u,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, t, rc);
  return api_result(rc);
}

// ---- home latch ----

PAX_API uint16_t pax_set_homelatch_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t logic,
                                        uint16_t source) {
  // The arguments arrive as enable, logic, source, but kHomeLatch makes the helper send the enable
  // after the other two.
  return api_result(pax::set_latch_mode(pax::kHomeLatch, __LINE__, connect_no, axis, enable, logic, source));
}

PAX_API uint16_t pax_get_homelatch_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* logic,
                                        uint16_t* source) {
  return api_result(pax::get_latch_mode(pax::kHomeLatch, connect_no, axis, enable, logic, source));
}

PAX_API uint16_t pax_get_homelatch_flag(uint16_t connect_no, uint16_t axis) {
  return static_cast<uint16_t>(RVPAX_Motion_GetHomeLatchState(connect_no, axis));
}

PAX_API uint16_t pax_reset_homelatch_flag(uint16_t connect_no, uint16_t axis) {
  return api_result(pax::reset_flag(pax::kHomeLatchFamily, __LINE__, connect_no, axis));
}

PAX_API uint16_t pax_get_homelatch_value_unit(uint16_t connect_no, uint16_t axis, double* pos) {
  return api_result(pax::latched_positions(pax::kHomeLatchFamily, __LINE__, connect_no, axis, pos));
}

// ---- index-pulse latch ----

PAX_API uint16_t pax_set_ezlatch_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t logic,
                                      uint16_t source) {
  // kEzLatch keeps the order of the arguments: the enable goes out first, then the level and
  // source.
  return api_result(pax::set_latch_mode(pax::kEzLatch, __LINE__, connect_no, axis, enable, logic, source));
}

PAX_API uint16_t pax_get_ezlatch_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* logic,
                                      uint16_t* source) {
  return api_result(pax::get_latch_mode(pax::kEzLatch, connect_no, axis, enable, logic, source));
}

PAX_API uint16_t pax_get_ezlatch_flag(uint16_t connect_no, uint16_t axis) {
  // Calls the reader directly, as the command layer above has a value function for this latch but
  // no flag function. As there, 0 also stands for a failed read.
  return static_cast<uint16_t>(pax::read_flag<uint8_t>(connect_no, pax::kCmdEzLatchFlag, axis));
}

PAX_API uint16_t pax_reset_ezlatch_flag(uint16_t connect_no, uint16_t axis) {
  return api_result(pax::reset_flag(pax::kEzLatchFamily, __LINE__, connect_no, axis));
}

PAX_API uint16_t pax_get_ezlatch_value_unit(uint16_t connect_no, uint16_t axis, double* pos) {
  return api_result(pax::latched_positions(pax::kEzLatchFamily, __LINE__, connect_no, axis, pos));
}

// ---- latch channels ----

PAX_API uint16_t pax_ltc_set_mode(uint16_t connect_no, uint16_t latch, uint16_t ltc_mode, uint16_t ltc_source,
                                  double filter) {
  const int rc = pax::ltc_set_mode(connect_no, latch, ltc_mode, ltc_source, filter);
  trace(rc, "%s,L:%u,pax_ltc_set_mode:ConnectNo:%d,latch:%d,ltc_mode:%d,ltc_source:%d,filter:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, latch, ltc_mode, ltc_source, filter, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_ltc_get_mode(uint16_t connect_no, uint16_t latch, uint16_t* ltc_mode, uint16_t* ltc_logic,
                                  double* filter) {
  // The reply is decoded into locals so that the caller's variables change only on success, while
  // the trace line has defined values in either case.
  uint16_t mode = 0, logic = 0;
  double f = 0;
  const int rc = pax::ltc_get_mode(connect_no, latch, mode, logic, f);
  if (rc == kOk) {
    deliver(ltc_mode, mode);
    deliver(ltc_logic, logic);
    deliver(filter, f);
  }
  trace(rc, "%s,L:%u,pax_ltc_get_mode:ConnectNo:%d,latch:%d,ltc_mode:%d,ltc_logic:%d,filter:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, latch, mode, logic, f, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_ltc_set_source(uint16_t connect_no, uint16_t latch, uint16_t axis, uint16_t ltc_source) {
  // The table picks the channel family and __LINE__ marks this call in the trace. The soft channel
  // functions further down differ from these only in passing kSoftLtc.
  return api_result(pax::channel_set_source(pax::kLtc, __LINE__, connect_no, latch, axis, ltc_source));
}
PAX_API uint16_t pax_ltc_get_source(uint16_t connect_no, uint16_t latch, uint16_t axis, uint16_t* ltc_source) {
  return api_result(pax::channel_get_source(pax::kLtc, __LINE__, connect_no, latch, axis, ltc_source));
}
PAX_API uint16_t pax_ltc_reset(uint16_t connect_no, uint16_t latch) {
  return api_result(pax::channel_reset(pax::kLtc, __LINE__, connect_no, latch));
}
PAX_API uint16_t pax_ltc_get_number(uint16_t connect_no, uint16_t latch, uint16_t axis, int32_t* number) {
  return api_result(pax::channel_number(pax::kLtc, __LINE__, connect_no, latch, axis, number));
}
PAX_API uint16_t pax_ltc_get_value_unit(uint16_t connect_no, uint16_t latch, uint16_t axis, double* value) {
  // The output is written only on success; the trace shows 0.0 for a failed read.
  return api_result(pax::channel_value(pax::kLtc, __LINE__, connect_no, latch, axis, value));
}

PAX_API uint16_t pax_set_latch_stop_axis(uint16_t connect_no, uint16_t latch, uint16_t num, const uint16_t* axislist) {
  // The trace that follows records num but not the listed axes, so the list itself cannot be
  // recovered from the log.
  const int rc = pax::set_stop_axis(connect_no, latch, num, axislist);
  trace(rc, "%s,L:%u,pax_set_latch_stop_axis:ConnectNo:%d,latch:%d,num:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, latch, num, rc);
  return api_result(rc);
}

// axislist must hold 64 entries.
PAX_API uint16_t pax_get_latch_stop_axis(uint16_t connect_no, uint16_t latch, uint16_t* num, uint16_t* axislist) {
  uint16_t n = 0;
  int rc = kErrArg;
  // Both pointers are checked before the exchange because axislist is handed over as the receive
  // buffer and the count is useless without num. If either is null, nothing is sent.
  if (num != nullptr && axislist != nullptr) {
    // kMaxStopAxes is passed as the room available in axislist, regardless of how long the
    // caller's array really is.
    rc = RVPAX_Send16GetData16NMsg(connect_no, pax::kCmdGetStopAxis, latch, axislist, pax::kMaxStopAxes, &n);
    // num keeps its old value on failure, so a caller must not take it as the list length without
    // checking the result.
    if (rc == kOk) *num = n;
  }
  trace(rc, "%s,L:%u,pax_get_latch_stop_axis:ConnectNo:%d,latch:%d,num:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, latch, n, rc);
  return api_result(rc);
}

// ---- soft latch channels ----

PAX_API uint16_t pax_softltc_set_mode(uint16_t connect_no, uint16_t latch, uint16_t ltc_enable, uint16_t ltc_mode,
                                      uint16_t ltc_inbit, uint16_t ltc_logic, double filter) {
  const int rc = pax::softltc_set_mode(connect_no, latch, ltc_enable, ltc_mode, ltc_inbit, ltc_logic, filter);
  trace(rc,
        "%s,L:%u,pax_softltc_set_mode:ConnectNo:%d,latch:%d,ltc_enable:%d,ltc_mode:%d,ltc_inbit:%d,ltc_logic:%d,"
        "filter:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, latch, ltc_enable, ltc_mode, ltc_inbit, ltc_logic, filter, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_softltc_get_mode(uint16_t connect_no, uint16_t latch, uint16_t* ltc_enable, uint16_t* ltc_mode,
                                      uint16_t* ltc_inbit, uint16_t* ltc_logic, double* filter) {
  // Starts zeroed, so a failed read traces zeros while the caller's five outputs stay unwritten.
  pax::SoftLtcMode m;
  const int rc = pax::softltc_get_mode(connect_no, latch, m);
  if (rc == kOk) {
    deliver(ltc_enable, m.enable);
    deliver(ltc_mode, m.mode);
    deliver(ltc_inbit, m.inbit);
    deliver(ltc_logic, m.logic);
    deliver(filter, m.filter);
  }
  trace(rc,
        "%s,L:%u,pax_softltc_get_mode:ConnectNo:%d,latch:%d,ltc_enable:%d,ltc_mode:%d,ltc_inbit:%d,ltc_logic:%d,"
        "filter:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, latch, m.enable, m.mode, m.inbit, m.logic, m.filter, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_softltc_set_source(uint16_t connect_no, uint16_t latch, uint16_t axis, uint16_t ltc_source) {
  return api_result(pax::channel_set_source(pax::kSoftLtc, __LINE__, connect_no, latch, axis, ltc_source));
}
PAX_API uint16_t pax_softltc_get_source(uint16_t connect_no, uint16_t latch, uint16_t axis, uint16_t* ltc_source) {
  return api_result(pax::channel_get_source(pax::kSoftLtc, __LINE__, connect_no, latch, axis, ltc_source));
}
PAX_API uint16_t pax_softltc_reset(uint16_t connect_no, uint16_t latch) {
  // As with the numbered channels, the latch must fit in a byte here.
  return api_result(pax::channel_reset(pax::kSoftLtc, __LINE__, connect_no, latch));
}
PAX_API uint16_t pax_softltc_get_number(uint16_t connect_no, uint16_t latch, uint16_t axis, int32_t* number) {
  return api_result(pax::channel_number(pax::kSoftLtc, __LINE__, connect_no, latch, axis, number));
}
PAX_API uint16_t pax_softltc_get_value_unit(uint16_t connect_no, uint16_t latch, uint16_t axis, double* value) {
  return api_result(pax::channel_value(pax::kSoftLtc, __LINE__, connect_no, latch, axis, value));
}

// ---- kept for older applications ----

PAX_API uint16_t pax_get_latch_value(uint16_t, uint16_t, int64_t*) { return kErrObsolete; }
// These functions remain exported so that applications linked against them still find the symbols.
// They ignore their arguments, send nothing, write no trace line and leave output pointers
// unwritten. Those that look like flag getters also return the error code, so their result must
// not be read as a flag.
PAX_API uint16_t pax_get_latch_flag_extern(uint16_t, uint16_t) { return kErrObsolete; }
PAX_API uint16_t pax_get_latch_value_extern(uint16_t, uint16_t, int64_t*) { return kErrObsolete; }
PAX_API uint16_t pax_set_latch_mode_extern(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) { return kErrObsolete; }
PAX_API uint16_t pax_get_latch_mode_extern(uint16_t, uint16_t, uint16_t*, uint16_t*, uint16_t*) { return kErrObsolete; }
PAX_API uint16_t pax_reset_latch_flag_extern(uint16_t, uint16_t) { return kErrObsolete; }
PAX_API uint16_t pax_get_counter_flag(uint16_t, uint16_t, uint16_t*) { return kErrObsolete; }
PAX_API uint16_t pax_reset_counter_flag(uint16_t, uint16_t) { return kErrObsolete; }
PAX_API uint16_t pax_reset_clear_flag(uint16_t, uint16_t) { return kErrObsolete; }
PAX_API uint16_t pax_SetLtcOutMode(uint16_t, uint16_t, uint16_t, uint16_t) { return kErrObsolete; }
PAX_API uint16_t pax_GetLtcOutMode(uint16_t, uint16_t, uint16_t*, uint16_t*) { return kErrObsolete; }
PAX_API uint16_t pax_get_homelatch_value(uint16_t, uint16_t, int64_t*) { return kErrObsolete; }

}  // extern "C"
