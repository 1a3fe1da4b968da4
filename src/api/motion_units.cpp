// Units, speed profiles and positions of single axes: pulse equivalent and signal formats,
// the profile commands with their settings fallback, position and speed readers and writers,
// soft limits and compensations, and the host-side position check.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "api/errors.h"
#include "api/motion.h"
#include "command/register_path.h"
#include "command/settings.h"
#include "pax/pax_board.h"
#include "pax/pax_can.h"
#include "pax/pax_motion.h"
#include "support/trace.h"
#include "transport/connection.h"

namespace pax {
namespace {

// Converts between user units and the forms the controller takes (doubles, floats or integer
// thousandths, chosen by the card's level or model) and carries single-axis settings both ways. An
// exported wrapper calls a worker in the unnamed namespace, which checks its arguments, asks
// require_idle first in many setters, and then sends a packet or setting. Extension axes go to the
// RVPAX functions under a module-relative number. Most wrappers then trace the outcome and pass it
// through api_result. The position check runs on the host and shares its factor, error band and
// busy flag through the card handle.
enum : uint16_t {
  kCmdCurSpeed = 18,
  kCmdCountError = 259,
  kCmdSetCountErrorAction = 263,
  kCmdGetCountErrorAction = 264,
  kCmdSetProfile = 390,
  kCmdGetProfile = 391,
  kCmdSetProfileAcc = 392,
  kCmdGetProfileAcc = 393,
  kCmdSetLeadscrewFirst = 457,
  kCmdSetLeadscrewSecond = 458,
  kCmdGetLeadscrewFirst = 459,
  kCmdGetLeadscrewSecond = 460,
  kCmdPositionEx = 489,
  kCmdEncoderEx = 490,
  kCmdSetProfileLimit = 800,
  kCmdGetProfileLimit = 801,
  kCmdSetModulo = 804,
  kCmdGetModulo = 805,
  kCmdGetExtraEncoder = 1026,
  kCmdSetExtraEncoder = 1027,
};

// Read and write codes of one kind of position: integer thousandths / doubles.
struct PositionCodes {
  // One kind of position has a pair of codes for reading and a pair for writing, so the same
  // helpers serve the command, encoder, work and target positions. positions_in_doubles decides
  // which half of the pair is sent.
  uint16_t int_read;
  uint16_t dbl_read;
  uint16_t int_write;
  uint16_t dbl_write;
};
// In these tables a double code lies 860 above its integer partner, as with 11 and 871 or 13 and
// 873. The pair must name the same position, because the card's level alone decides which one is
// used.
constexpr PositionCodes kCommandPos{11, 871, 13, 873};
constexpr PositionCodes kEncoderPos{12, 872, 14, 874};
constexpr PositionCodes kWorkPos{10, 870, 16, 876};
// The target position is only read here, by get_target and poll_until_reached, so its write codes
// are 0. Handing this table to write_position would send command 0.
constexpr PositionCodes kTargetPos{15, 875, 0, 0};

// Compared with the low 12 bits of the firmware id. An id of 0x5104, for example, masks to 0x104,
// which is 260 in decimal.
constexpr uint32_t kModel260 = 260;
constexpr uint32_t kModelMask = 0xFFF;
// 4294967 x 1000 = 4294967000 still lies below the u32 maximum of 4294967295, while 4294968 x 1000
// does not. cap_profile replaces a larger speed with kProfileSpeedCap rather than with this bound.
constexpr double kProfileSpeedMax = 4294967;  // the largest speed whose thousandths fit a u32
constexpr double kProfileSpeedCap = 4000000;
constexpr size_t kProfileValues = 5;
// Three doubles of two 32-bit words each: speed, acceleration and time, in the order
// get_profile_limit unpacks them.
constexpr size_t kProfileLimitWords = 6;
// One word for the enable flag followed by the two halves of a double.
constexpr size_t kModuloWords = 3;
// The last field read is a double at offset 22, and 22 + 8 = 30, so a reply of this length covers
// the state and both values.
constexpr size_t kCountErrorReply = 30;
constexpr size_t kCountErrorAxisGap = 4;    // payload bytes before the axis
constexpr size_t kCountErrorTail = 18;      // zero bytes after it
constexpr int kCountErrorBase = 10000;      // failures come back offset by this
constexpr size_t kActionReply = 12;
constexpr size_t kActionRequestPadding = 6;  // the read goes out 12 bytes long
constexpr uint16_t kLeadscrewMax = 504;     // 26 + 4 x 504 bytes is the longest packet
constexpr size_t kLeadscrewTableAt = 30;    // reply offset of the first entry
// The poll gives up once more than 99 ms have passed, so the first millisecond count that ends it
// is 100.
constexpr uint32_t kCheckWindowMs = 99;
constexpr auto kCheckPause = std::chrono::milliseconds(1);

// The model decides the wire width of soft limits and the format of the current speed. Both
// directions of a limit must ask this same question, or a value would be written in one width and
// read in another.
bool model_260(uint16_t connect_no) { return (card(connect_no).firmware_id & kModelMask) == kModel260; }
bool positions_in_doubles(uint16_t connect_no) { return level_is_newer(connect_no, PAX_EXT_CARD_LEVEL); }
bool profile_in_doubles(uint16_t connect_no) { return level_is_newer(connect_no, PAX_PROFILE_LEVEL); }
// The entry count for an all-axes read. The cut at PAX_MAX_AXES matters because the workers read
// into local arrays of that size.
size_t axes_for_all(uint16_t connect_no) { return std::min<size_t>(card(connect_no).axis_count, PAX_MAX_AXES); }
// Turns a card-wide axis number into the module's own: with 8 controller axes, axis 10 becomes
// module axis 2. The axis must not lie below axis_count, since the subtraction would wrap around
// in 16 bits.
uint16_t module_axis(uint16_t connect_no, uint16_t axis) {
  return static_cast<uint16_t>(axis - card(connect_no).axis_count);
}
// Extension routing of the calls that also accept 255 as all axes.
bool module_routed(uint16_t connect_no, uint16_t axis) {
  // 255 is sorted out before the extension test, so an all-axes call goes to the controller's own
  // read. get_position then adds the module's entries separately.
  return axis != kAllAxes && is_extension_axis(connect_no, axis);
}

// Reads width-byte values with the axis byte: for one axis exactly one (503 when the reply
// lacks it), for axis 255 as many as the reply carries, at most max. out receives the images.
int read_images(uint16_t connect_no, uint16_t command, uint16_t axis, size_t width, void* out, size_t max,
                size_t& n) {
  // The axis travels as a single byte, so a wider number is refused here; the cast below would
  // otherwise cut it down to some other axis.
  if (!fit_bytes(axis)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  w.put(static_cast<uint8_t>(axis));
  const int rc = send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  // The reply carries no separate count, so the number of entries follows from its length: 64
  // payload bytes at width 8 make 8 entries. A trailing part of an entry is dropped by the integer
  // division.
  const size_t have = r.payload_size() / width;
  // A single axis takes one entry whatever max says, so out needs room for one even when max is 0.
  // For axis 255 the smaller of the reply's count and max wins.
  n = axis == kAllAxes ? std::min(have, max) : std::min<size_t>(have, 1);
  // No entry is an error, except when all axes were asked for with max 0: the caller then has no
  // room and gets kOk with n = 0.
  if (n == 0 && (axis != kAllAxes || max > 0)) return kErrReply;
  r.copy(kReplyHead, out, n * width);
  return kOk;
}

// Positions of one kind in user units; out must hold max entries (one for a single axis).
int read_positions(uint16_t connect_no, const PositionCodes& k, uint16_t axis, double* out, size_t max, size_t& n) {
  // The form is decided once and used for both the command code and the decoding. The two forms
  // are equally wide at 8 bytes, so the reply's length could not reveal a mismatch.
  const bool doubles = positions_in_doubles(connect_no);
  uint64_t images[PAX_MAX_AXES];
  // The count is cut to the size of images, whatever the caller passes. Entries of out from n
  // onward are left as they were, so a short all-axes reply fills just the front of the array.
  const int rc = read_images(connect_no, doubles ? k.dbl_read : k.int_read, axis, sizeof images[0], images,
                             std::min<size_t>(max, PAX_MAX_AXES), n);
  if (rc != kOk) return rc;
  for (size_t i = 0; i < n; ++i) {
    // In the integer form an image of 12345 becomes 12.345. The bits are first taken as signed, so
    // that a negative position keeps its sign.
    out[i] = doubles ? std::bit_cast<double>(images[i]) : static_cast<double>(std::bit_cast<int64_t>(images[i])) / kThousand;
  }
  return kOk;
}

// Whether pos travels in the form the controller takes: a finite double, or thousandths.
bool position_fits(uint16_t connect_no, double pos) {
  // count is scratch space: the conversion is tried for its verdict alone, and write_position
  // repeats it when the value is sent.
  int64_t count = 0;
  return std::isfinite(pos) && (positions_in_doubles(connect_no) || to_i64(pos, kThousand, count));
}

// The double form is sent without a check of its own, so callers run position_fits first, as
// set_position and set_plain_position do. The integer form refuses a value that does not convert.
int write_position(uint16_t connect_no, const PositionCodes& k, uint16_t axis, double pos) {
  if (positions_in_doubles(connect_no)) return send_value_axis(connect_no, k.dbl_write, axis, pos);
  int64_t count = 0;
  if (!to_i64(pos, kThousand, count)) return kErrArg;
  return send_value_axis(connect_no, k.int_write, axis, count);
}

// A command-layer reader: count rule of its own for axis 255.
int read_raw(uint16_t connect_no, uint16_t command, uint16_t axis, size_t width, void* values, size_t max) {
  // The null test comes before the connection test, so a null buffer on a closed connection
  // reports kErrArg. The number of entries found stays in n and is not passed on to the caller.
  if (values == nullptr) return kErrArg;
  if (bad_connect(connect_no)) return kErrNoConnection;
  size_t n = 0;
  return read_images(connect_no, command, axis, width, values, std::min<size_t>(max, PAX_MAX_AXES), n);
}

// The all-axes limit of most raw readers, taken from RVPAXGetAxises where the pulse reader uses
// axes_for_all. read_raw still cuts the result to PAX_MAX_AXES.
size_t opened_axes(uint16_t connect_no) { return static_cast<size_t>(RVPAXGetAxises(connect_no)); }

// ---- positions ----

// The module's entries follow the controller's axes in an all-axes read.
int read_module_positions(uint16_t connect_no, double* pos) {
  // Without a module there is nothing to append, and that counts as success, so an all-axes read
  // works the same on a plain controller.
  if (!can_module_present(connect_no)) return kOk;
  const strCardHandle& cd = card(connect_no);
  // The end index counts controller and module axes together, held to PAX_MAX_AXES. The sum is
  // formed in size_t before the cut.
  const size_t end = std::min<size_t>(size_t{cd.axis_count} + cd.net_axis_count, PAX_MAX_AXES);
  // With 8 controller axes and 4 module axes, module axes 0 to 3 land in pos[8] to pos[11]. The
  // caller's array must have room for both groups. The first failing read ends the loop and leaves
  // earlier entries filled in.
  for (size_t i = cd.axis_count; i < end; ++i) {
    const int rc = RVPAXGetPositionUnit(connect_no, static_cast<uint16_t>(i - cd.axis_count), &pos[i]);
    if (rc != kOk) return rc;
  }
  return kOk;
}

int get_position(uint16_t connect_no, uint16_t axis, double* pos) {
  // A null pointer is reported here with the connection code, as in get_workpos, whereas
  // get_encoder and get_target answer kErrArg for it. On kOk the pointer is therefore known to be
  // set, which the trace in the exported wrapper relies on.
  if (bad_connect(connect_no) || pos == nullptr) return kErrNoConnection;
  if (module_routed(connect_no, axis)) return RVPAXGetPositionUnit(connect_no, module_axis(connect_no, axis), pos);
  size_t n = 0;
  const int rc = read_positions(connect_no, kCommandPos, axis, pos, axes_for_all(connect_no), n);
  // A single axis is finished at this point. An all-axes read goes on to the module and can still
  // fail there with the controller's entries already written.
  if (rc != kOk || axis != kAllAxes) return rc;
  return read_module_positions(connect_no, pos);
}

int set_position(uint16_t connect_no, uint16_t axis, double pos) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  const bool module = is_extension_axis(connect_no, axis);
  // A module axis needs just a finite value, because it is handed over as a double. A controller
  // axis must also fit the form its card takes. Both tests come before the idle check.
  if (!std::isfinite(pos) || (!module && !position_fits(connect_no, pos))) return kErrArg;
  const int rc = require_idle(connect_no, axis);
  if (rc != kOk) return rc;
  if (is_extension_axis(connect_no, axis)) return RVPAXSetPositionUnit(connect_no, module_axis(connect_no, axis), pos);
  return write_position(connect_no, kCommandPos, axis, pos);
}

// The encoder reader writes 0 in every case it fails.
int get_encoder(uint16_t connect_no, uint16_t axis, double* pos) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (pos == nullptr) return kErrArg;
  const size_t max = axes_for_all(connect_no);
  size_t n = 0;
  const int rc = read_positions(connect_no, kEncoderPos, axis, pos, max, n);
  // The zeros cover the whole range an all-axes caller asked for, not just the entries a reply
  // might have held. With a null pointer or a bad connection the function has already returned, so
  // nothing is written then.
  if (rc != kOk) std::fill_n(pos, axis == kAllAxes ? max : 1, 0.0);
  return rc;
}

// Shared by the encoder and work positions, which go straight to the controller without module
// routing. The work position is set with needs_idle true and the encoder with false, so the
// encoder can be rewritten without asking require_idle.
int set_plain_position(uint16_t connect_no, const PositionCodes& k, uint16_t axis, double pos, bool needs_idle) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (!position_fits(connect_no, pos)) return kErrArg;
  if (needs_idle) {
    const int rc = require_idle(connect_no, axis);
    if (rc != kOk) return rc;
  }
  return write_position(connect_no, k, axis, pos);
}

int get_workpos(uint16_t connect_no, uint16_t axis, double* pos) {
  if (bad_connect(connect_no) || pos == nullptr) return kErrNoConnection;
  size_t n = 0;
  return read_positions(connect_no, kWorkPos, axis, pos, axes_for_all(connect_no), n);
}

int get_target(uint16_t connect_no, uint16_t axis, double* pos) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // 255 is let through before the index test because it means all axes and is not an index.
  if (pos == nullptr || (axis != kAllAxes && bad_axis_index(axis))) return kErrArg;
  size_t n = 0;
  return read_positions(connect_no, kTargetPos, axis, pos, axes_for_all(connect_no), n);
}

int get_position_ex(uint16_t connect_no, uint16_t command, uint16_t axis, double* pos) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // Whatever code check_axis gives is replaced by kErrArg. A null pos is not refused: the request
  // still goes out and its result code is returned.
  if (check_axis(connect_no, axis) != kOk) return kErrArg;
  // The value is received in a local, so the caller's variable changes only after a successful
  // read.
  double v = 0;
  const int rc = RVPAX_Send16GetDataDoulbeMsg(connect_no, command, axis, &v, 1);
  if (rc == kOk && pos != nullptr) *pos = v;
  return rc;
}

int read_speed(uint16_t connect_no, uint16_t axis, double* speed) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  const size_t max = axes_for_all(connect_no);
  // The output is cleared before the request, so a failed read leaves zeros and a short all-axes
  // reply leaves zeros behind its last entry. A null pointer skips this, and the read then serves
  // for its return code alone.
  if (speed != nullptr) std::fill_n(speed, axis == kAllAxes ? max : 1, 0.0);
  uint32_t images[PAX_MAX_AXES];
  size_t n = 0;
  const int rc = read_images(connect_no, kCmdCurSpeed, axis, sizeof images[0], images, max, n);
  if (rc != kOk || speed == nullptr) return rc;
  const bool thousandths = model_260(connect_no);
  for (size_t i = 0; i < n; ++i) {
    // The same 32 bits mean different things by model: on model 260 an image of 1500000 is 1500.0,
    // elsewhere the bits are a float. Decoding by the wrong rule would yield a plausible but
    // meaningless number.
    speed[i] = thousandths ? images[i] / kThousand : static_cast<double>(std::bit_cast<float>(images[i]));
  }
  return kOk;
}

int set_extra_encoder(uint16_t connect_no, uint16_t axis, int32_t pos) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // Cards up to PAX_EXTRA_ENCODER_LEVEL are sent thousandths, newer ones the plain count. The
  // product is formed in 64 bits, since 3000000 x 1000 would already overflow an int32_t.
  const int64_t count = level_is_newer(connect_no, PAX_EXTRA_ENCODER_LEVEL) ? pos : int64_t{pos} * 1000;
  return send_value_axis(connect_no, kCmdSetExtraEncoder, axis, count);
}

int get_extra_encoder(uint16_t connect_no, uint16_t axis, int32_t* pos) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  int64_t count = 0;
  size_t n = 0;
  const int rc = read_images(connect_no, kCmdGetExtraEncoder, axis, sizeof count, &count, 1, n);
  if (rc != kOk) return rc;
  const bool raw = level_is_newer(connect_no, PAX_EXTRA_ENCODER_LEVEL);
  // Undoes the scaling of set_extra_encoder under the same level test. The division cuts towards
  // zero, so a count of -1500 gives -1.
  if (pos != nullptr) *pos = static_cast<int32_t>(raw ? count : count / 1000);
  return kOk;
}

// ---- equivalent, output mode, S-curve, modulo ----

int set_equiv(uint16_t connect_no, uint16_t axis, double equiv) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // The float form is tested before the routing is known, so a value outside its range is refused
  // for module axes too, although those receive the original double.
  float f = 0;
  if (!to_f32(equiv, f)) return kErrArg;
  const bool module = is_extension_axis(connect_no, axis);
  // The plain index test is skipped for a module axis, whose number lies beyond the controller's
  // own axes and is translated before use.
  if (!module && bad_axis_index(axis)) return kErrArg;
  const int rc = require_idle(connect_no, axis);
  if (rc != kOk) return rc;
  if (module) return RVPAXSetEquiv(connect_no, module_axis(connect_no, axis), equiv);
  return RVPAX_SetSettingfloat(connect_no, setting::kPulseEquPara, axis, f);
}

// An f32 axis setting read back as a double; out untouched when the read fails.
int get_float_setting(uint16_t connect_no, uint16_t id, uint16_t axis, double* out, double& value) {
  // The connection is not tested here, so callers do that first. value is a second output beside
  // out: it gives the wrapper something to trace when the user passed a null pointer.
  if (bad_axis_index(axis)) return kErrArg;
  float f = 0;
  const int rc = get_setting_f32(connect_no, id, axis, f);
  if (rc != kOk) return rc;
  value = f;
  if (out != nullptr) *out = value;
  return kOk;
}

int set_float_setting(uint16_t connect_no, uint16_t id, uint16_t axis, double value) {
  float f = 0;
  // The setting is stored as a float, so a double must convert before anything is sent. Reading it
  // back can differ in the last digits: 0.1 returns as about 0.100000001.
  if (bad_axis_index(axis) || !to_f32(value, f)) return kErrArg;
  return RVPAX_SetSettingfloat(connect_no, id, axis, f);
}

int get_equiv(uint16_t connect_no, uint16_t axis, double* equiv, double& value) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (is_extension_axis(connect_no, axis)) {
    // The module writes into value, and the user's variable is set from it on success alone. This
    // matches what get_float_setting does for a controller axis.
    const int rc = RVPAXGetEquiv(connect_no, module_axis(connect_no, axis), &value);
    if (rc == kOk && equiv != nullptr) *equiv = value;
    return rc;
  }
  return get_float_setting(connect_no, setting::kPulseEquPara, axis, equiv, value);
}

int set_module_outmode(uint16_t connect_no, uint16_t axis, uint16_t outmode) {
  // Asks for idle with PAX_ERR_AXIS_STATE, as set_softlimit does, while the other setters here
  // leave that argument at its default.
  const int rc = require_idle(connect_no, axis, PAX_ERR_AXIS_STATE);
  return rc != kOk ? rc : RVPAXSetPulseMode(connect_no, module_axis(connect_no, axis), outmode);
}

int set_s_profile(uint16_t connect_no, uint16_t axis, double s_para) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  const bool module = is_extension_axis(connect_no, axis);
  uint32_t v = 0;
  // The sign is dropped before the conversion to thousandths, so -0.05 and 0.05 both give 50. The
  // module gets s_para as passed in, with its sign.
  if (!to_u32(std::fabs(s_para), kThousand, v) || (!module && bad_axis_index(axis))) return kErrArg;
  const int rc = require_idle(connect_no, axis);
  if (rc != kOk) return rc;
  if (module) return RVPAXSetSprofile(connect_no, module_axis(connect_no, axis), 0, s_para);
  return RVPAX_SetSettinguint32(connect_no, setting::kSmoothTime, axis, v);
}

int get_s_profile(uint16_t connect_no, uint16_t axis, uint16_t s_mode, double* s_para) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // A null pointer counts as nothing to read: the call succeeds without any request, and the axis
  // is not looked at either.
  if (s_para == nullptr) return kOk;
  if (is_extension_axis(connect_no, axis)) {
    return RVPAXGetSprofile(connect_no, module_axis(connect_no, axis), s_mode, s_para);
  }
  if (bad_axis_index(axis)) return kErrArg;
  uint32_t v = 0;
  const int rc = get_setting_u32(connect_no, setting::kSmoothTime, axis, v);
  *s_para = v / kThousand;
  return rc;
}

int set_modulo(uint16_t connect_no, uint16_t axis, uint16_t enable, double vel) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (!std::isfinite(vel)) return kErrArg;
  // The packet is four 32-bit words: axis, enable and the two halves of the speed. The double is
  // copied bytewise because words is aligned for 32 bits only and may not be accessed as a double.
  uint32_t words[4] = {axis, enable, 0, 0};
  std::memcpy(&words[2], &vel, sizeof vel);
  return RVPAX_SendData32NMsg(connect_no, kCmdSetModulo, words, 4);
}

int get_modulo(uint16_t connect_no, uint16_t axis, uint16_t* enable, double* vel) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint32_t words[kModuloWords] = {};
  uint32_t n = 0;
  int rc = RVPAX_Send32GetData32NMsg(connect_no, kCmdGetModulo, axis, words, kModuloWords, &n);
  // A reply that is well formed but too short becomes kErrReply, so the double below is not
  // assembled from words the reply did not deliver.
  if (rc == kOk && n < kModuloWords) rc = kErrReply;
  if (rc != kOk) return rc;
  // The flag arrives in a full word and its low 16 bits are kept. The speed follows in words 1 and
  // 2.
  if (enable != nullptr) *enable = static_cast<uint16_t>(static_cast<int32_t>(words[0]));
  if (vel != nullptr) std::memcpy(vel, &words[1], sizeof *vel);
  return kOk;
}

// ---- profile ----

// Min_Vel, Max_Vel, acceleration time or rate, deceleration time or rate, Stop_Vel.
struct Profile {
  double v[kProfileValues];
  // Returns a reference, so cap_profile can lower the maximum in place through it.
  double& max() { return v[1]; }
};

void cap_profile(Profile& p) {
  // The maximum must be settled first, because the start and stop speeds are then held to the new
  // value. With a maximum of 5000000 and a start of 4500000, both end at 4000000; a start of 100
  // stays as it is.
  if (p.max() > kProfileSpeedMax) p.max() = kProfileSpeedCap;
  p.v[0] = std::min(p.v[0], p.max());
  p.v[4] = std::min(p.v[4], p.max());
}

// Setting ids of the five values in profile order, and where the acc form puts 3 and 4.
constexpr uint16_t kProfileIds[kProfileValues] = {setting::kStartSpeed, setting::kMotionAxisSpeed,
                                                  setting::kAcceleration, setting::kDeceleration, setting::kEndSpeed};
// Index 2 and 3 are the acceleration and deceleration. In the acc form they use 64-bit values
// under kIndexAccForm + axis; the three speeds are stored the same way in both forms.
bool acc_slot(size_t i) { return i == 2 || i == 3; }

// The settings form for controllers without the profile command; every value is
// converted before the first write.
int profile_settings(uint16_t connect_no, uint16_t axis, Profile p, bool acc_form) {
  if (bad_axis_index(axis)) return kErrArg;
  // The acc form was already capped in set_profile. p is a copy here, so capping the time form
  // changes what is stored but not what the wrapper traces.
  if (!acc_form) cap_profile(p);
  uint32_t u[kProfileValues] = {};
  int64_t wide[kProfileValues] = {};
  // Converting the whole profile up front means that a value out of range leaves the stored
  // profile untouched. Rates need the wide form: 10000000 x 1000 = 10^10 does not fit in 32 bits,
  // while a time of 0.1 is just 100.
  for (size_t i = 0; i < kProfileValues; ++i) {
    const bool ok = acc_form && acc_slot(i) ? to_i64(std::fabs(p.v[i]), kThousand, wide[i])
                                            : to_u32(std::fabs(p.v[i]), kThousand, u[i]);
    if (!ok) return kErrArg;
  }
  // Order of the writes: start, maximum, stop speed, then acceleration and deceleration.
  constexpr size_t kOrder[kProfileValues] = {0, 1, 4, 2, 3};
  // The first failing write ends the loop. Settings written before it keep their new values, since
  // nothing is rolled back.
  for (size_t i : kOrder) {
    const int rc = acc_form && acc_slot(i)
                       ? RVPAX_SetSettinguint64(connect_no, kProfileIds[i], setting::kIndexAccForm + axis,
                                                static_cast<uint64_t>(wide[i]))
                       : RVPAX_SetSettinguint32(connect_no, kProfileIds[i], axis, u[i]);
    if (rc != kOk) return rc;
  }
  return kOk;
}

int send_profile(uint16_t connect_no, uint16_t command, uint16_t axis, const Profile& p) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  w.put(uint32_t{axis});
  // The card's level fixes the width of the five values. read_profile asks the same question, so
  // writing and reading agree on the layout.
  if (profile_in_doubles(connect_no)) {
    w.array(p.v, kProfileValues);
  } else {
    for (double d : p.v) {
      float f = 0;
      // set_profile has tested these conversions already; this check keeps an unconvertible value
      // out of the packet should another caller come along.
      if (!to_f32(d, f)) return kErrArg;
      w.put(f);
    }
  }
  return send_packet(connect_no, w, reply);
}

// p is what the trace line reports (capped first in the acc form).
int set_profile(uint16_t connect_no, uint16_t axis, Profile& p, bool acc_form) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  for (double d : p.v) {
    if (!std::isfinite(d)) return kErrArg;
  }
  // Written as a negated comparison so that zero and negative speeds fail together. NaN and
  // infinity were turned away by the loop above.
  if (!(p.max() > 0)) return kErrArg;
  // Capping happens in the caller's object so that the trace shows the values really sent. The
  // time form goes out uncapped in the profile command and is capped only if the settings form
  // takes over.
  if (acc_form) cap_profile(p);
  const bool module = is_extension_axis(connect_no, axis);
  float f = 0;
  // f is scratch for the test. Module axes and cards that take doubles skip it, as neither is sent
  // floats from here.
  if (!module && !profile_in_doubles(connect_no) &&
      !std::all_of(std::begin(p.v), std::end(p.v), [&](double d) { return to_f32(d, f); })) {
    return kErrArg;  // the profile command carries f32 values
  }
  const int rc = require_idle(connect_no, axis);
  if (rc != kOk) return rc;
  if (module) {
    return RVPAXSetProfileUnit(connect_no, module_axis(connect_no, axis), p.v[0], p.v[1], p.v[2], p.v[3], p.v[4]);
  }
  const bool doubles = profile_in_doubles(connect_no);
  const int sent = send_profile(connect_no, acc_form ? kCmdSetProfileAcc : kCmdSetProfile, axis, p);
  // Only a controller on the float form that answers kErrNotSupported goes on to the separate
  // settings. Any other result, success included, is final, and a card that takes doubles has no
  // fallback.
  if (doubles || sent != kErrNotSupported) return sent;
  return profile_settings(connect_no, axis, p, acc_form);
}

// All five settings are read; the first failing read's code is returned.
int profile_from_settings(uint16_t connect_no, uint16_t axis, Profile& p, bool acc_form) {
  int first = kOk;
  // A failing read does not stop the loop, so p is filled in throughout. Only the first bad code
  // is kept, and later ones are dropped.
  for (size_t i = 0; i < kProfileValues; ++i) {
    int rc;
    if (acc_form && acc_slot(i)) {
      uint64_t v = 0;
      // The index and width must mirror profile_settings: rates as 64-bit values under
      // kIndexAccForm + axis, everything else as 32-bit values under the plain axis.
      rc = get_setting_u64(connect_no, kProfileIds[i], setting::kIndexAccForm + axis, v);
      p.v[i] = static_cast<double>(v) / kThousand;
    } else {
      uint32_t v = 0;
      rc = get_setting_u32(connect_no, kProfileIds[i], axis, v);
      p.v[i] = v / kThousand;
    }
    if (first == kOk) first = rc;
  }
  return first;
}

// delivered tells whether p holds values: read, or the all-ones values of failed settings.
int read_profile(uint16_t connect_no, uint16_t axis, Profile& p, bool acc_form, bool& delivered) {
  delivered = false;
  if (is_extension_axis(connect_no, axis)) {
    const int rc = RVPAXGetProfileUnit(connect_no, module_axis(connect_no, axis), &p.v[0], &p.v[1], &p.v[2],
                                       &p.v[3], &p.v[4]);
    // A module read either succeeds and delivers, or fails and delivers nothing. Only the settings
    // route can deliver values together with an error code.
    delivered = rc == kOk;
    return rc;
  }
  if (!fit_bytes(axis)) return kErrArg;
  const bool doubles = profile_in_doubles(connect_no);
  // Five doubles take ten words and five floats take five. room is both the capacity given to the
  // read and the least number of words accepted afterwards.
  const uint32_t room = doubles ? 2 * kProfileValues : kProfileValues;
  uint32_t words[2 * kProfileValues] = {};
  uint32_t n = 0;
  const int rc = RVPAX_Send8GetData32NMsg(connect_no, acc_form ? kCmdGetProfileAcc : kCmdGetProfile,
                                          static_cast<uint8_t>(axis), words, room, &n);
  if (rc == kErrNotSupported && !doubles) {
    // The index is tested just for the settings route; the command itself needs no more than an
    // axis that fits in a byte.
    if (bad_axis_index(axis)) return kErrArg;
    // Set before the settings are read, so get_profile copies the values out even when one of the
    // reads fails.
    delivered = true;
    return profile_from_settings(connect_no, axis, p, acc_form);
  }
  if (rc != kOk) return rc;
  if (n < room) return kErrReply;
  for (size_t i = 0; i < kProfileValues; ++i) {
    // A double arrives as two words with the low half first. Words 0x00000000 and 0x3FF00000 join
    // to 0x3FF0000000000000, which is 1.0.
    p.v[i] = doubles ? std::bit_cast<double>(uint64_t{words[2 * i]} | uint64_t{words[2 * i + 1]} << 32)
                     : static_cast<double>(std::bit_cast<float>(words[i]));
  }
  delivered = true;
  return kOk;
}

// Takes the user's five pointers as an array in profile order, so pointer i belongs to p.v[i].
// Null pointers are skipped. The return code can be an error even though values were written, as
// happens when a setting could not be read.
int get_profile(uint16_t connect_no, uint16_t axis, double* const (&out)[kProfileValues], Profile& p, bool acc_form) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  bool delivered = false;
  const int rc = read_profile(connect_no, axis, p, acc_form, delivered);
  if (!delivered) return rc;
  for (size_t i = 0; i < kProfileValues; ++i) {
    if (out[i] != nullptr) *out[i] = p.v[i];
  }
  return rc;
}

int set_profile_limit(uint16_t connect_no, uint16_t axis, double vel, double acc, double even_time) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // The values are sent as doubles without scaling, so being finite is the one condition checked
  // here.
  if (!all_finite(vel, acc, even_time)) return kErrArg;
  return send_fields(connect_no, kCmdSetProfileLimit, uint32_t{axis}, vel, acc, even_time);
}

int get_profile_limit(uint16_t connect_no, uint16_t axis, double* vel, double* acc, double* even_time) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (!fit_bytes(axis)) return kErrArg;
  uint32_t words[kProfileLimitWords] = {};
  uint32_t n = 0;
  int rc = RVPAX_Send8GetData32NMsg(connect_no, kCmdGetProfileLimit, static_cast<uint8_t>(axis), words,
                                    kProfileLimitWords, &n);
  if (rc == kOk && n < kProfileLimitWords) rc = kErrReply;
  if (rc != kOk) return rc;
  double* const out[3] = {vel, acc, even_time};
  for (size_t i = 0; i < 3; ++i) {
    // Value i starts at word 2 x i. The copy is bytewise because the word buffer need not be
    // aligned for a double.
    if (out[i] != nullptr) std::memcpy(out[i], &words[2 * i], sizeof(double));
  }
  return kOk;
}

// ---- soft limits ----

struct SoftLimit {
  // Holds one axis's soft-limit setup in user units. The three selectors are 16 bits wide as in
  // the exported calls, but a controller axis stores them as single bytes, so set_softlimit checks
  // that they fit.
  uint16_t enable;
  uint16_t source_sel;
  uint16_t SL_action;
  double n_limit;
  double p_limit;
};

// The limits travel as i32 thousandths on model 260, as i64 elsewhere.
int write_limits(uint16_t connect_no, uint16_t axis, double n_limit, double p_limit) {
  if (model_260(connect_no)) {
    int32_t n = 0;
    int32_t p = 0;
    // Both limits convert before the first is written, so a bad upper limit cannot leave a new
    // lower limit behind. In 32 bits the thousandths reach to about 2147483, so 3000000 is refused
    // on model 260 and accepted elsewhere.
    if (!to_i32(n_limit, kThousand, n) || !to_i32(p_limit, kThousand, p)) return kErrArg;
    const int rc = RVPAX_SetSettingint32(connect_no, setting::kMotionSoftLimitionDec, axis, n);
    return rc != kOk ? rc : RVPAX_SetSettingint32(connect_no, setting::kMotionSoftLimitionPlus, axis, p);
  }
  int64_t n = 0;
  int64_t p = 0;
  if (!to_i64(n_limit, kThousand, n) || !to_i64(p_limit, kThousand, p)) return kErrArg;
  // The setting call takes an unsigned value, so a negative limit travels as its two's complement:
  // -1.0 becomes -1000 and then 2^64 - 1000. read_limit casts back to signed to recover it.
  const int rc = RVPAX_SetSettinguint64(connect_no, setting::kMotionSoftLimitionDec, axis, static_cast<uint64_t>(n));
  return rc != kOk ? rc
                   : RVPAX_SetSettinguint64(connect_no, setting::kMotionSoftLimitionPlus, axis, static_cast<uint64_t>(p));
}

// Tries the conversions of write_limits without sending, so set_softlimit can refuse the values
// before its first write. Both functions must choose the width by the same model test. a and b are
// scratch.
bool limits_convert(uint16_t connect_no, double n_limit, double p_limit) {
  int64_t a = 0;
  int32_t b = 0;
  if (model_260(connect_no)) return to_i32(n_limit, kThousand, b) && to_i32(p_limit, kThousand, b);
  return to_i64(n_limit, kThousand, a) && to_i64(p_limit, kThousand, a);
}

int set_softlimit(uint16_t connect_no, uint16_t axis, const SoftLimit& s) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // The lower limit must lie strictly below the upper one. Equal limits fail, and so does a NaN on
  // either side, because the comparison is then false.
  if (!(s.n_limit < s.p_limit)) return kErrArg;
  const bool module = is_extension_axis(connect_no, axis);
  if (!module && (bad_axis_index(axis) || !fit_bytes(s.enable, s.source_sel, s.SL_action) ||
                  !limits_convert(connect_no, s.n_limit, s.p_limit))) {
    return kErrArg;
  }
  int rc = require_idle(connect_no, axis, PAX_ERR_AXIS_STATE);
  if (rc != kOk) return rc;
  if (module) {
    return RVPAXSetSoftlimitUnit(connect_no, module_axis(connect_no, axis), s.enable, s.source_sel, s.SL_action,
                                 s.n_limit, s.p_limit);
  }
  // The enable flag is written last, so when limits are switched on, the positions, the stop
  // action and the position source are already stored. Changing the order could activate a limit
  // with old values. A failing step ends the sequence and leaves the earlier writes in place.
  rc = write_limits(connect_no, axis, s.n_limit, s.p_limit);
  if (rc != kOk) return rc;
  rc = RVPAX_SetSettinguint8(connect_no, setting::kIfDecStopWhenSoftLimit, axis, static_cast<uint8_t>(s.SL_action));
  if (rc != kOk) return rc;
  rc = RVPAX_SetSettinguint8(connect_no, setting::kIfSoftLimitionFromEncoder, axis,
                             static_cast<uint8_t>(s.source_sel));
  if (rc != kOk) return rc;
  return RVPAX_SetSettinguint8(connect_no, setting::kIfSoftLimition, axis, static_cast<uint8_t>(s.enable));
}

// A signed limit in thousandths, read in the width the model keeps it in.
int read_limit(uint16_t connect_no, uint16_t id, uint16_t axis, double& value) {
  if (model_260(connect_no)) {
    int32_t v = 0;
    const int rc = get_setting_i32(connect_no, id, axis, v);
    value = v / kThousand;
    return rc;
  }
  uint64_t v = 0;
  const int rc = get_setting_u64(connect_no, id, axis, v);
  // The cast to signed must come before the conversion to double; otherwise a stored -1000 would
  // turn into a huge positive limit instead of -1.0.
  value = static_cast<double>(static_cast<int64_t>(v)) / kThousand;
  return rc;
}

// Every setting is read; the first failing read's code is returned. delivered tells whether
// s holds values (read, or the all-ones values of failed settings).
int read_softlimit(uint16_t connect_no, uint16_t axis, SoftLimit& s, bool& delivered) {
  delivered = false;
  if (is_extension_axis(connect_no, axis)) {
    const int rc = RVPAXGetSoftlimitUnit(connect_no, module_axis(connect_no, axis), &s.enable, &s.source_sel,
                                         &s.SL_action, &s.n_limit, &s.p_limit);
    delivered = rc == kOk;
    return rc;
  }
  if (bad_axis_index(axis)) return kErrArg;
  uint8_t enable = 0;
  uint8_t source = 0;
  uint8_t action = 0;
  // The elements of a braced list are evaluated from left to right, so the reads run in this order
  // and the loop below finds the earliest failure. They have all run before the first code is
  // looked at.
  const int rcs[] = {get_setting_u8(connect_no, setting::kIfSoftLimition, axis, enable),
                     get_setting_u8(connect_no, setting::kIfSoftLimitionFromEncoder, axis, source),
                     get_setting_u8(connect_no, setting::kIfDecStopWhenSoftLimit, axis, action),
                     read_limit(connect_no, setting::kMotionSoftLimitionDec, axis, s.n_limit),
                     read_limit(connect_no, setting::kMotionSoftLimitionPlus, axis, s.p_limit)};
  s.enable = enable;
  s.source_sel = source;
  s.SL_action = action;
  delivered = true;
  for (int rc : rcs) {
    if (rc != kOk) return rc;
  }
  return kOk;
}

int get_softlimit(uint16_t connect_no, uint16_t axis, SoftLimit& s, uint16_t* enable, uint16_t* source_sel,
                  uint16_t* SL_action, double* n_limit, double* p_limit) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  bool delivered = false;
  const int rc = read_softlimit(connect_no, axis, s, delivered);
  // Tests delivered and not rc, so the user's variables are also written when a setting failed to
  // read. s belongs to the wrapper, which traces it whether or not the user passed pointers.
  if (!delivered) return rc;
  if (enable != nullptr) *enable = s.enable;
  if (source_sel != nullptr) *source_sel = s.source_sel;
  if (SL_action != nullptr) *SL_action = s.SL_action;
  if (n_limit != nullptr) *n_limit = s.n_limit;
  if (p_limit != nullptr) *p_limit = s.p_limit;
  return rc;
}

// ---- backlash and count errors ----

int set_backlash(uint16_t connect_no, uint16_t axis, double backlash) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (is_extension_axis(connect_no, axis)) {
    // set_float_setting does its own range check for a controller axis, so the module route needs
    // this test of its own.
    if (!std::isfinite(backlash)) return kErrArg;
    return RVPAXSetBacklash(connect_no, module_axis(connect_no, axis), backlash);
  }
  return set_float_setting(connect_no, setting::kCompensation, axis, backlash);
}

int get_backlash(uint16_t connect_no, uint16_t axis, double* backlash, double& value) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (is_extension_axis(connect_no, axis)) {
    const int rc = RVPAXGetBacklash(connect_no, module_axis(connect_no, axis), &value);
    if (rc == kOk && backlash != nullptr) *backlash = value;
    return rc;
  }
  return get_float_setting(connect_no, setting::kCompensation, axis, backlash, value);
}

// The state of the count-error check, or a failure r as r + 10000.
int check_count_error(uint16_t connect_no, uint16_t axis, double* first, double* second) {
  // The return value doubles as the state, so a failure is moved up by 10000 to tell the two
  // apart. The wrapper passes the number on without api_result, which keeps that offset intact.
  if (bad_connect(connect_no)) return kCountErrorBase + kErrNoConnection;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdCountError);
  // The axis sits between two runs of zeros: 4 + 2 + 18 = 24 payload bytes. The layout is fixed,
  // so both gaps must stay as long as they are.
  w.zeros(kCountErrorAxisGap).put(axis).zeros(kCountErrorTail);
  int rc = send_packet(connect_no, w, reply);
  const ReplyReader r(reply);
  if (rc == kOk && !r.has(0, kCountErrorReply)) rc = kErrReply;
  if (rc != kOk) return static_cast<uint16_t>(rc + kCountErrorBase);
  uint16_t state = 0;
  double a = 0;
  double b = 0;
  // The fields follow each other without padding: a 16-bit state at 12, then doubles at 14 and 22.
  // They are fetched by offset, since neither double is aligned.
  r.get(12, state);
  r.get(14, a);
  r.get(22, b);
  if (first != nullptr) *first = a;
  if (second != nullptr) *second = b;
  return state;
}

int get_action_config(uint16_t connect_no, uint8_t* first, uint8_t* second) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdGetCountErrorAction);
  // The request has no arguments but is still padded to its fixed length.
  w.zeros(kActionRequestPadding);
  const int rc = send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  if (!r.has(0, kActionReply)) return kErrReply;
  // The two actions are the last two bytes of the 12-byte reply, at offsets 10 and 11, which is
  // why the length check above covers both.
  if (first != nullptr) r.get(10, *first);
  if (second != nullptr) r.get(11, *second);
  return kOk;
}

// ---- lead-screw compensation ----

bool table_fits(uint16_t n, const double* table) {
  // An empty table is valid even with a null pointer, as no entry will be read. With entries
  // present the pointer must be set and each value must convert to a float.
  if (n == 0) return true;
  if (table == nullptr) return false;
  float f = 0;
  return std::all_of(table, table + n, [&](double d) { return to_f32(d, f); });
}

int send_leadscrew(uint16_t connect_no, uint16_t command, uint16_t axis, uint16_t n, const double* table, double a,
                   double b) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  w.put(axis).put(n).put(a).put(b);
  // The plain cast is enough because set_leadscrew ran table_fits over both tables beforehand. A
  // new caller has to do the same, and must also keep n within kLeadscrewMax so the packet fits.
  for (uint16_t i = 0; i < n; ++i) w.put(static_cast<float>(table[i]));
  return send_packet(connect_no, w, reply);
}

int set_leadscrew(uint16_t connect_no, uint16_t axis, uint16_t n, const double* first, const double* second,
                  double a, double b) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // Both tables and both values are checked before the first packet, so bad input in the second
  // table does not lead to half an update.
  if (n > kLeadscrewMax || !table_fits(n, first) || !table_fits(n, second) || !all_finite(a, b)) return kErrArg;
  const int rc = send_leadscrew(connect_no, kCmdSetLeadscrewFirst, axis, n, first, a, b);
  // The two tables share n, a and b and go out as two commands. The second is sent only if the
  // first succeeds; if the second fails, the first table has already been sent.
  return rc != kOk ? rc : send_leadscrew(connect_no, kCmdSetLeadscrewSecond, axis, n, second, a, b);
}

struct LeadscrewTable {
  uint16_t n = 0;
  double a = 0;
  double b = 0;
  // Sized for the longest table, so read_leadscrew must check n against kLeadscrewMax before it
  // copies.
  float entries[kLeadscrewMax] = {};
};

int read_leadscrew(uint16_t connect_no, uint16_t command, uint16_t axis, LeadscrewTable& t) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  w.put(axis);
  const int rc = send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  if (!r.has(0, kLeadscrewTableAt)) return kErrReply;
  // The count and the two doubles fill offsets 12 to 29, and the table starts right behind them at
  // 30.
  r.get(12, t.n);
  r.get(14, t.a);
  r.get(22, t.b);
  // The count comes from the reply, so it is held against the array size first; the || keeps the
  // copy from running when it is too large. A count that promises more entries than the reply
  // holds also ends in kErrReply.
  if (t.n > kLeadscrewMax || !r.copy(kLeadscrewTableAt, t.entries, size_t{t.n} * sizeof(float))) return kErrReply;
  return kOk;
}

int get_leadscrew(uint16_t connect_no, uint16_t axis, uint16_t* n, double* first, double* second, double* a,
                  double* b) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  LeadscrewTable t1;
  LeadscrewTable t2;
  int rc = read_leadscrew(connect_no, kCmdGetLeadscrewFirst, axis, t1);
  // Both tables must be read before any output is written, so a failure leaves the caller's
  // variables untouched.
  if (rc == kOk) rc = read_leadscrew(connect_no, kCmdGetLeadscrewSecond, axis, t2);
  if (rc != kOk) return rc;
  if (n != nullptr) *n = t1.n;
  // The caller is not asked how much room it has: a table pointer must offer space for as many
  // entries as the controller reports, up to 504. Null pointers skip their part. The count and the
  // two values come from the first table's reply.
  if (first != nullptr) std::copy_n(t1.entries, t1.n, first);
  if (second != nullptr) std::copy_n(t2.entries, t2.n, second);
  if (a != nullptr) *a = t1.a;
  if (b != nullptr) *b = t1.b;
  return kOk;
}

// ---- interpolation compensation ----

int set_interp_comp(uint16_t connect_no, uint16_t axis, double value, double time) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  int32_t v = 0;
  int32_t t = 0;
  // Both numbers are converted before the first write, so an unusable time does not leave a new
  // value stored beside the old time.
  if (bad_axis_index(axis) || !to_i32(value, kThousand, v) || !to_i32(time, kThousand, t)) return kErrArg;
  const int rc = RVPAX_SetSettingint32(connect_no, setting::kInterpCompValue, axis, v);
  return rc != kOk ? rc : RVPAX_SetSettingint32(connect_no, setting::kInterpCompTime, axis, t);
}

int get_interp_comp(uint16_t connect_no, uint16_t axis, double* value, double* time, double& v, double& t) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (bad_axis_index(axis)) return kErrArg;
  int32_t rv = 0;
  int32_t rt = 0;
  // Both settings are read regardless of the first result, and both outputs are written even on
  // failure. The first failing code is the one returned. v and t carry the values to the trace
  // when the user's pointers are null.
  const int rc1 = get_setting_i32(connect_no, setting::kInterpCompValue, axis, rv);
  const int rc2 = get_setting_i32(connect_no, setting::kInterpCompTime, axis, rt);
  v = rv / kThousand;
  t = rt / kThousand;
  if (value != nullptr) *value = v;
  if (time != nullptr) *time = t;
  return rc1 != kOk ? rc1 : rc2;
}

// ---- host-side position check ----

// Polls the position until it lies within the band around the target, for about 100 ms.
uint16_t poll_until_reached(uint16_t connect_no, uint16_t axis, uint16_t source) {
  const strCardHandle& cd = card(connect_no);
  const bool encoder = source == 1;
  const double stored = cd.axis_factor[axis];
  // The stored factor scales the encoder position into the units of the target. A stored 0 counts
  // as not set and acts as 1, and the command position is compared unscaled.
  const double factor = encoder && stored != 0 ? stored : 1.0;
  // The sign of the stored error does not matter: -0.02 gives the same band as 0.02.
  const double band = std::fabs(cd.axis_error_band[axis]);
  double target = 0;
  size_t n = 0;
  // The target is read once before the loop, so a target that changes during the poll is not
  // noticed. A failed read answers 0, just like a position that was not reached.
  if (read_positions(connect_no, kTargetPos, axis, &target, 1, n) != kOk) return 0;
  const PositionCodes& k = encoder ? kEncoderPos : kCommandPos;
  const uint32_t t0 = tick_ms();
  for (;;) {
    // The time is tested before each read, so a read begun just inside the window may still finish
    // and succeed after it. The whole call can thus take somewhat longer than the window.
    if (tick_ms() - t0 > kCheckWindowMs) return 0;
    double pos = 0;
    if (read_positions(connect_no, k, axis, &pos, 1, n) != kOk) return 0;
    // With a target of 25.01, a factor of 0.5 and an encoder at 50.0, the distance is |25.01 -
    // 25.0| = 0.01, which lies inside a band of 0.02.
    if (std::fabs(target - factor * pos) <= band) return 1;  // a NaN never passes
    std::this_thread::sleep_for(kCheckPause);
  }
}

uint16_t check_done_pos(uint16_t connect_no, uint16_t axis, uint16_t source) {
  if (bad_connect(connect_no) || check_axis(connect_no, axis) != kOk) return 0;
  // The flag lives in the card handle, one per axis, and is accessed through an atomic reference
  // because several threads may check the same axis. Different axes do not block each other.
  std::atomic_ref<uint8_t> busy(card(connect_no).check_done_busy[axis]);
  uint8_t idle = 0;
  // A second caller on the same axis gets 0 at once and does not wait. A result of 0 therefore
  // means not confirmed, which includes a failed read, a bad axis and a check already running.
  if (!busy.compare_exchange_strong(idle, 1)) return 0;
  const uint16_t reached = poll_until_reached(connect_no, axis, source);
  // poll_until_reached reports its failures by return value, so this line is reached on those
  // paths too. Leaving without it would make later checks on this axis answer 0.
  busy.store(0);
  return reached;
}

// Both accessors of the factor and the band index arrays in the card handle, so the connection and
// the axis must be checked before that.
bool bad_factor_axis(uint16_t connect_no, uint16_t axis) {
  return bad_connect(connect_no) || check_axis(connect_no, axis) != kOk;
}

// These descriptors drive set_axis_setting and get_axis_setting: setting id, index form, guard and
// the names for the trace. The text must match the exported wrappers below, which contain no trace
// call of their own on this route.
constexpr AxisSetting kPulseOutmode{setting::kPulseOutSet, 1, IndexForm::kAxis, Guard::kIdle22,
                                    "pax_set_pulse_outmode", "pax_get_pulse_outmode", "axis", "outmode"};
constexpr AxisSetting kFractional{setting::kPulseFractionalNumber, 1, IndexForm::kAxis, Guard::kIdle22,
                                  "pax_set_pulse_fractional_number", "pax_get_pulse_fractional_number", "axis",
                                  "number"};
constexpr AxisSetting kPlanMode{setting::kPlanMode, 1, IndexForm::kAxis, Guard::kIdle4, "pax_set_plan_mode",
                                "pax_get_plan_mode", "axis", "mode"};
constexpr AxisSetting kCounterInmode{setting::kEncoderSet, 1, IndexForm::kAxis, Guard::kNone,
                                     "pax_set_counter_inmode", "pax_get_counter_inmode", "axis", "mode"};
// Uses the same setting id as kCounterInmode; the index form alone separates the extra encoder
// from the axis encoder. The two counter-reverse descriptors are paired in the same way.
constexpr AxisSetting kExtraEncoderMode{setting::kEncoderSet, 1, IndexForm::kExtra, Guard::kNone, nullptr, nullptr,
                                        "axis", "mode"};
constexpr AxisSetting kCounterReverse{setting::kCounterReverse, 1, IndexForm::kAxis, Guard::kNone,
                                      "pax_set_counter_reverse", "pax_get_counter_reverse", "axis", "reverse"};
constexpr AxisSetting kExtraCounterReverse{setting::kCounterReverse, 1, IndexForm::kExtraKeepHigh, Guard::kNone,
                                           "pax_set_extra_counter_reverse", "pax_get_extra_counter_reverse", "axis",
                                           "reverse"};
constexpr AxisSetting kRangeLimit{setting::kPositionRangeLimit, 1, IndexForm::kAxis, Guard::kNone,
                                  "pax_set_position_range_limit", "pax_get_position_range_limit", "Axis", "enable"};
constexpr AxisSetting kLeadscrewEnable{setting::kLeadscrewCompEnable, 1, IndexForm::kAxis, Guard::kConn,
                                       "pax_enable_leadscrew_comp", nullptr, "axis", "enable"};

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

PAX_API int RVPAX_Motion_GetPulsePositon(uint16_t connect_no, uint16_t command, uint16_t axis, uint64_t* values) {
  // The card is consulted for its axis count only on a valid connection. Otherwise max is 0, and
  // read_raw reports the error.
  const size_t max = pax::bad_connect(connect_no) ? 0 : pax::axes_for_all(connect_no);
  return pax::read_raw(connect_no, command, axis, sizeof *values, values, max);
}
PAX_API int RVPAX_Motion_GetEncoderPositon(uint16_t connect_no, uint16_t command, uint16_t axis, uint64_t* values) {
  return pax::read_raw(connect_no, command, axis, sizeof *values, values, pax::opened_axes(connect_no));
}
PAX_API int RVPAX_Motion_GetWorkPositon(uint16_t connect_no, uint16_t command, uint16_t axis, uint64_t* values) {
  return pax::read_raw(connect_no, command, axis, sizeof *values, values, pax::opened_axes(connect_no));
}
PAX_API int RVPAX_Motion_GetAimPositon(uint16_t connect_no, uint16_t command, uint16_t axis, uint64_t* values) {
  return pax::read_raw(connect_no, command, axis, sizeof *values, values, pax::opened_axes(connect_no));
}
PAX_API int RVPAX_Motion_GetExtraEncoderPositon(uint16_t connect_no, uint16_t command, uint16_t axis,
                                                uint64_t* values) {
  return pax::read_raw(connect_no, command, axis, sizeof *values, values, pax::opened_axes(connect_no));
}
PAX_API int RVPAX_Motion_GetCurSpeed(uint16_t connect_no, uint16_t command, uint16_t axis, uint32_t* values) {
  return pax::read_raw(connect_no, command, axis, sizeof *values, values, pax::opened_axes(connect_no));
}

PAX_API int RVPAX_Motion_SetPulsePositon(uint16_t connect_no, uint16_t command, uint16_t axis, uint64_t value) {
  // The value goes out as given, with the command code the caller chose. Scaling to thousandths or
  // packing a double is the caller's job at this layer.
  return pax::send_value_axis(connect_no, command, axis, value);
}
PAX_API int RVPAX_Motion_SetEncoderPositon(uint16_t connect_no, uint16_t command, uint16_t axis, uint64_t value) {
  return pax::send_value_axis(connect_no, command, axis, value);
}
PAX_API int RVPAX_Motion_SetWorkPositon(uint16_t connect_no, uint16_t command, uint16_t axis, uint64_t value) {
  return pax::send_value_axis(connect_no, command, axis, value);
}
PAX_API int RVPAX_Motion_SetExtraEncoderPositon(uint16_t connect_no, uint16_t command, uint16_t axis,
                                                uint64_t value) {
  return pax::send_value_axis(connect_no, command, axis, value);
}

// ---- equivalent, formats and modes ----

PAX_API uint16_t pax_set_equiv(uint16_t connect_no, uint16_t axis, double new_equiv) {
  const int rc = pax::set_equiv(connect_no, axis, new_equiv);
  trace(rc, "%s,L:%u,pax_set_equiv:ConnectNo:%d,axis:%d,new_equiv:%f,return:%d\r\n", kTraceSrc, __LINE__, connect_no,
        axis, new_equiv, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_equiv(uint16_t connect_no, uint16_t axis, double* equiv) {
  double value = 0;
  const int rc = pax::get_equiv(connect_no, axis, equiv, value);
  trace(rc, "%s,L:%u,pax_get_equiv:ConnectNo:%d,axis:%d,equiv:%f,return:%d\r\n", kTraceSrc, __LINE__, connect_no,
        axis, value, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_pulse_outmode(uint16_t connect_no, uint16_t axis, uint16_t outmode) {
  // The connection is tested first so that the extension lookup runs on a valid one only. A bad
  // connection takes the settings route, which then produces the error code.
  if (pax::bad_connect(connect_no) || !pax::is_extension_axis(connect_no, axis)) {
    // __LINE__ is passed in because the shared helper does the tracing; used inside the helper it
    // would expand to a line of the helper instead of this wrapper.
    return api_result(pax::set_axis_setting(pax::kPulseOutmode, __LINE__, connect_no, axis, outmode));
  }
  const int rc = pax::set_module_outmode(connect_no, axis, outmode);
  trace(rc, "%s,L:%u,pax_set_pulse_outmode:ConnectNo:%d,axis:%d,outmode:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, outmode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_pulse_outmode(uint16_t connect_no, uint16_t axis, uint16_t* outmode) {
  if (pax::bad_connect(connect_no) || !pax::is_extension_axis(connect_no, axis)) {
    return api_result(pax::get_axis_setting(pax::kPulseOutmode, __LINE__, connect_no, axis, outmode));
  }
  const int rc = RVPAXGetPulseMode(connect_no, pax::module_axis(connect_no, axis), outmode);
  // The output is read for the trace only after success and with a non-null pointer; otherwise 0
  // is printed.
  trace(rc, "%s,L:%u,pax_get_pulse_outmode:ConnectNo:%d,axis:%d,outmode:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, rc == kOk && outmode ? *outmode : 0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_pulse_fractional_number(uint16_t connect_no, uint16_t axis, uint16_t number) {
  return api_result(pax::set_axis_setting(pax::kFractional, __LINE__, connect_no, axis, number));
}
PAX_API uint16_t pax_get_pulse_fractional_number(uint16_t connect_no, uint16_t axis, uint16_t* number) {
  return api_result(pax::get_axis_setting(pax::kFractional, __LINE__, connect_no, axis, number));
}
PAX_API uint16_t pax_set_plan_mode(uint16_t connect_no, uint16_t axis, uint16_t mode) {
  return api_result(pax::set_axis_setting(pax::kPlanMode, __LINE__, connect_no, axis, mode));
}
PAX_API uint16_t pax_get_plan_mode(uint16_t connect_no, uint16_t axis, uint16_t* mode) {
  return api_result(pax::get_axis_setting(pax::kPlanMode, __LINE__, connect_no, axis, mode));
}
PAX_API uint16_t pax_set_counter_inmode(uint16_t connect_no, uint16_t axis, uint16_t mode) {
  return api_result(pax::set_axis_setting(pax::kCounterInmode, __LINE__, connect_no, axis, mode));
}
PAX_API uint16_t pax_get_counter_inmode(uint16_t connect_no, uint16_t axis, uint16_t* mode) {
  return api_result(pax::get_axis_setting(pax::kCounterInmode, __LINE__, connect_no, axis, mode));
}
PAX_API uint16_t pax_set_extra_encoder_mode(uint16_t connect_no, uint16_t axis, uint16_t mode) {
  return api_result(pax::set_axis_setting(pax::kExtraEncoderMode, __LINE__, connect_no, axis, mode));
}
PAX_API uint16_t pax_get_extra_encoder_mode(uint16_t connect_no, uint16_t axis, uint16_t* mode) {
  return api_result(pax::get_axis_setting(pax::kExtraEncoderMode, __LINE__, connect_no, axis, mode));
}
PAX_API uint16_t pax_set_counter_reverse(uint16_t connect_no, uint16_t axis, uint16_t reverse) {
  return api_result(pax::set_axis_setting(pax::kCounterReverse, __LINE__, connect_no, axis, reverse));
}
PAX_API uint16_t pax_get_counter_reverse(uint16_t connect_no, uint16_t axis, uint16_t* reverse) {
  return api_result(pax::get_axis_setting(pax::kCounterReverse, __LINE__, connect_no, axis, reverse));
}
PAX_API uint16_t pax_set_extra_counter_reverse(uint16_t connect_no, uint16_t axis, uint16_t reverse) {
  return api_result(pax::set_axis_setting(pax::kExtraCounterReverse, __LINE__, connect_no, axis, reverse));
}
PAX_API uint16_t pax_get_extra_counter_reverse(uint16_t connect_no, uint16_t axis, uint16_t* reverse) {
  return api_result(pax::get_axis_setting(pax::kExtraCounterReverse, __LINE__, connect_no, axis, reverse));
}

PAX_API uint16_t pax_set_s_profile(uint16_t connect_no, uint16_t axis, uint16_t s_mode, double s_para) {
  const int rc = pax::set_s_profile(connect_no, axis, s_para);
  trace(rc, "%s,L:%u,pax_set_s_profile:ConnectNo:%d,axis:%d,s_mode:%d,s_para:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, s_mode, s_para, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_s_profile(uint16_t connect_no, uint16_t axis, uint16_t s_mode, double* s_para) {
  const int rc = pax::get_s_profile(connect_no, axis, s_mode, s_para);
  trace(rc, "%s,L:%u,pax_get_s_profile:ConnectNo:%d,axis:%d,s_mode:%d,s_para:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, s_mode, s_para ? *s_para : 0.0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_modulo_profile(uint16_t connect_no, uint16_t axis, uint16_t enable, double Modulo_Vel) {
  const int rc = pax::set_modulo(connect_no, axis, enable, Modulo_Vel);
  trace(rc, "%s,L:%u,pax_set_modulo_profile:ConnectNo:%d,axis:%d,enable:%d,Modulo_Vel:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, enable, Modulo_Vel, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_modulo_profile(uint16_t connect_no, uint16_t axis, uint16_t* enable, double* Modulo_Vel) {
  const int rc = pax::get_modulo(connect_no, axis, enable, Modulo_Vel);
  trace(rc, "%s,L:%u,pax_get_modulo_profile:ConnectNo:%d,axis:%d,enable:%d,Modulo_Vel:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, rc == kOk && enable ? *enable : 0, rc == kOk && Modulo_Vel ? *Modulo_Vel : 0.0,
        rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_position_range_limit(uint16_t connect_no, uint16_t Axis, uint16_t enable) {
  return api_result(pax::set_axis_setting(pax::kRangeLimit, __LINE__, connect_no, Axis, enable));
}
PAX_API uint16_t pax_get_position_range_limit(uint16_t connect_no, uint16_t Axis, uint16_t* enable) {
  return api_result(pax::get_axis_setting(pax::kRangeLimit, __LINE__, connect_no, Axis, enable));
}

// ---- profile ----

PAX_API uint16_t pax_set_profile_unit(uint16_t connect_no, uint16_t axis, double Min_Vel, double Max_Vel,
                                      double Tacc, double Tdec, double Stop_Vel) {
  // The braces fill v in profile order, so the arguments must stay in the sequence start, maximum,
  // acceleration, deceleration, stop.
  pax::Profile p{{Min_Vel, Max_Vel, Tacc, Tdec, Stop_Vel}};
  const int rc = pax::set_profile(connect_no, axis, p, false);
  trace(rc,
        "%s,L:%u,pax_set_profile_unit:ConnectNo:%d,axis:%d,Min_Vel:%f,Max_Vel:%f,Tacc:%f,Tdec:%f,Stop_Vel:%f,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_profile_unit_acc(uint16_t connect_no, uint16_t axis, double Min_Vel, double Max_Vel,
                                          double acc, double dec, double Stop_Vel) {
  // The same five slots as in the time form, with rates in place of times at index 2 and 3. The
  // final true selects the acc command, the early capping and the 64-bit settings.
  pax::Profile p{{Min_Vel, Max_Vel, acc, dec, Stop_Vel}};
  const int rc = pax::set_profile(connect_no, axis, p, true);
  trace(rc,
        "%s,L:%u,pax_set_profile_unit_acc:ConnectNo:%d,axis:%d,Min_Vel:%f,Max_Vel:%f,acc:%f,dec:%f,Stop_Vel:%f,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_profile_unit(uint16_t connect_no, uint16_t axis, double* Min_Vel, double* Max_Vel,
                                      double* Tacc, double* Tdec, double* Stop_Vel) {
  // Starts zeroed so that the trace prints defined numbers when the read delivers nothing.
  pax::Profile p{};
  const int rc = pax::get_profile(connect_no, axis, {Min_Vel, Max_Vel, Tacc, Tdec, Stop_Vel}, p, false);
  trace(rc,
        "%s,L:%u,pax_get_profile_unit:ConnectNo:%d,axis:%d,Min_Vel:%f,Max_Vel:%f,Tacc:%f,Tdec:%f,Stop_Vel:%f,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_profile_unit_acc(uint16_t connect_no, uint16_t axis, double* Min_Vel, double* Max_Vel,
                                          double* acc, double* dec, double* Stop_Vel) {
  pax::Profile p{};
  const int rc = pax::get_profile(connect_no, axis, {Min_Vel, Max_Vel, acc, dec, Stop_Vel}, p, true);
  trace(rc,
        "%s,L:%u,pax_get_profile_unit_acc:ConnectNo:%d,axis:%d,Min_Vel:%f,Max_Vel:%f,acc:%f,dec:%f,Stop_Vel:%f,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_profile_limit_unit(uint16_t connect_no, uint16_t axis, double Limit_Max_Vel,
                                            double Limit_Max_Acc, double EvenTime) {
  const int rc = pax::set_profile_limit(connect_no, axis, Limit_Max_Vel, Limit_Max_Acc, EvenTime);
  trace(rc,
        "%s,L:%u,pax_set_profile_limit_unit:ConnectNo:%d,axis:%d,Limit_Max_Vel:%f,Limit_Max_Acc:%f,EvenTime:%f,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, Limit_Max_Vel, Limit_Max_Acc, EvenTime, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_profile_limit_unit(uint16_t connect_no, uint16_t axis, double* Limit_Max_Vel,
                                            double* Limit_Max_Acc, double* EvenTime) {
  const int rc = pax::get_profile_limit(connect_no, axis, Limit_Max_Vel, Limit_Max_Acc, EvenTime);
  const bool ok = rc == kOk;
  trace(rc,
        "%s,L:%u,pax_get_profile_limit_unit:ConnectNo:%d,axis:%d,Limit_Max_Vel:%f,Limit_Max_Acc:%f,EvenTime:%f,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, ok && Limit_Max_Vel ? *Limit_Max_Vel : 0.0,
        ok && Limit_Max_Acc ? *Limit_Max_Acc : 0.0, ok && EvenTime ? *EvenTime : 0.0, rc);
  return api_result(rc);
}

// ---- positions and speed ----

PAX_API uint16_t pax_get_position_unit(uint16_t connect_no, uint16_t axis, double* pos) {
  const int rc = pax::get_position(connect_no, axis, pos);
  // Reading *pos is valid on kOk because a null pointer does not get that far. For an all-axes
  // read the trace shows the first axis only.
  trace(rc, "%s,L:%u,pax_get_position_unit:ConnectNo:%d,axis:%d,pos:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, rc == kOk ? *pos : 0.0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_position_unit(uint16_t connect_no, uint16_t axis, double pos) {
  const int rc = pax::set_position(connect_no, axis, pos);
  trace(rc, "%s,L:%u,pax_set_position_unit:ConnectNo:%d,axis:%d,pos:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, pos, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_encoder_unit(uint16_t connect_no, uint16_t axis, double* pos) {
  const int rc = pax::get_encoder(connect_no, axis, pos);
  // get_encoder leaves the buffer unwritten for a bad connection, so the trace prints 0.0 for that
  // code instead of looking at it. kErrArg is treated alike, while after other failures the buffer
  // holds the zeros written by the reader.
  trace(rc, "%s,L:%u,pax_get_encoder_unit:ConnectNo:%d,axis:%d,pos:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, pos && rc != kErrArg && rc != kErrNoConnection ? *pos : 0.0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_encoder_unit(uint16_t connect_no, uint16_t axis, double pos) {
  const int rc = pax::set_plain_position(connect_no, pax::kEncoderPos, axis, pos, false);
  trace(rc, "%s,L:%u,pax_set_encoder_unit:ConnectNo:%d,axis:%d,pos:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, pos, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_workpos_unit(uint16_t connect_no, uint16_t axis, double* pos) {
  const int rc = pax::get_workpos(connect_no, axis, pos);
  trace(rc, "%s,L:%u,pax_get_workpos_unit:ConnectNo:%d,axis:%d,pos:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, rc == kOk ? *pos : 0.0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_workpos_unit(uint16_t connect_no, uint16_t axis, double pos) {
  const int rc = pax::set_plain_position(connect_no, pax::kWorkPos, axis, pos, true);
  trace(rc, "%s,L:%u,pax_set_workpos_unit:ConnectNo:%d,axis:%d,pos:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, pos, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_target_position_unit(uint16_t connect_no, uint16_t axis, double* pos) {
  const int rc = pax::get_target(connect_no, axis, pos);
  trace(rc, "%s,L:%u,pax_get_target_position_unit:ConnectNo:%d,axis:%d,pos:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, rc == kOk ? *pos : 0.0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_position_ex_unit(uint16_t connect_no, uint16_t axis, double* pos) {
  return api_result(pax::get_position_ex(connect_no, pax::kCmdPositionEx, axis, pos));
}

PAX_API uint16_t pax_get_encoder_ex_unit(uint16_t connect_no, uint16_t axis, double* pos) {
  return api_result(pax::get_position_ex(connect_no, pax::kCmdEncoderEx, axis, pos));
}

PAX_API uint16_t pax_read_current_speed_unit(uint16_t connect_no, uint16_t axis, double* speed) {
  return api_result(pax::read_speed(connect_no, axis, speed));
}

PAX_API uint16_t pax_set_extra_encoder(uint16_t connect_no, uint16_t axis, int32_t pos) {
  return api_result(pax::set_extra_encoder(connect_no, axis, pos));
}

PAX_API uint16_t pax_get_extra_encoder(uint16_t connect_no, uint16_t axis, int32_t* pos) {
  return api_result(pax::get_extra_encoder(connect_no, axis, pos));
}

// ---- limits and compensation ----

PAX_API uint16_t pax_set_softlimit_unit(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t source_sel,
                                        uint16_t SL_action, double N_limit, double P_limit) {
  const int rc = pax::set_softlimit(connect_no, axis, {enable, source_sel, SL_action, N_limit, P_limit});
  trace(rc,
        "%s,L:%u,pax_set_softlimit_unit:ConnectNo:%d,axis:%d,enable:%d,source_sel:%d,SL_action:%d,N_limit:%f,"
        "P_limit:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, enable, source_sel, SL_action, N_limit, P_limit, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_softlimit_unit(uint16_t connect_no, uint16_t axis, uint16_t* enable,
                                        uint16_t* source_sel, uint16_t* SL_action, double* N_limit,
                                        double* P_limit) {
  pax::SoftLimit s{};
  const int rc = pax::get_softlimit(connect_no, axis, s, enable, source_sel, SL_action, N_limit, P_limit);
  trace(rc,
        "%s,L:%u,pax_get_softlimit_unit:ConnectNo:%d,axis:%d,enable:%d,source_sel:%d,SL_action:%d,N_limit:%f,"
        "P_limit:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, s.enable, s.source_sel, s.SL_action, s.n_limit, s.p_limit, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_backlash_unit(uint16_t connect_no, uint16_t axis, double backlash) {
  const int rc = pax::set_backlash(connect_no, axis, backlash);
  trace(rc, "%s,L:%u,pax_set_backlash_unit:ConnectNo:%d,axis:%d,backlash:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, backlash, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_backlash_unit(uint16_t connect_no, uint16_t axis, double* backlash) {
  double value = 0;
  const int rc = pax::get_backlash(connect_no, axis, backlash, value);
  trace(rc, "%s,L:%u,pax_get_backlash_unit:ConnectNo:%d,axis:%d,backlash:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, value, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_pulse_encoder_count_error_unit(uint16_t connect_no, uint16_t axis, double error) {
  const int rc = pax::bad_connect(connect_no)
                     ? kErrNoConnection
                     : pax::set_float_setting(connect_no, pax::setting::kPulseEncoderCountError, axis, error);
  trace(rc, "hov_set_pulse_encoder_count_error_unit(ConnectNo=%d,axis=%d,error=%f)=%d\n", connect_no, axis, error,
        rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_pulse_encoder_count_error_unit(uint16_t connect_no, uint16_t axis, double* error) {
  double value = 0;
  const int rc = pax::bad_connect(connect_no) ? kErrNoConnection
                                              : pax::get_float_setting(connect_no, pax::setting::kPulseEncoderCountError,
                                                                       axis, error, value);
  trace(rc, "%s,L:%u,pax_get_pulse_encoder_count_error_unit:ConnectNo:%d,axis:%d,error:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, value, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_check_pulse_encoder_count_error_unit(uint16_t connect_no, uint16_t axis, double* first_value,
                                                          double* second_value) {
  const int rc = pax::check_count_error(connect_no, axis, first_value, second_value);
  trace(rc, "%s,L:%u,pax_check_pulse_encoder_count_error_unit:ConnectNo:%d,axis:%d,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, rc);
  // Returned without api_result, since the number is either the check's state or a failure already
  // offset by 10000.
  return static_cast<uint16_t>(rc);
}

PAX_API uint16_t pax_set_encoder_count_error_action_config(uint16_t connect_no, uint8_t action1, uint8_t action2) {
  const int rc = pax::bad_connect(connect_no) ? kErrNoConnection
                                              : pax::send_fields(connect_no, pax::kCmdSetCountErrorAction, action1,
                                                                 action2);
  trace(rc, "%s,L:%u,pax_set_encoder_count_error_action_config:ConnectNo:%d,action1:%d,action2:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, action1, action2, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_encoder_count_error_action_config(uint16_t connect_no, uint8_t* action1, uint8_t* action2) {
  const int rc = pax::get_action_config(connect_no, action1, action2);
  const bool ok = rc == kOk;
  trace(rc, "%s,L:%u,pax_get_encoder_count_error_action_config:ConnectNo:%d,action1:%d,action2:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, ok && action1 ? *action1 : 0, ok && action2 ? *action2 : 0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_enable_leadscrew_comp(uint16_t connect_no, uint16_t axis, uint16_t enable) {
  // The switch is separate from the tables: loading them with pax_set_leadscrew_comp_config_unit
  // sends no enable, and this call sends no table.
  return api_result(pax::set_axis_setting(pax::kLeadscrewEnable, __LINE__, connect_no, axis, enable));
}

PAX_API uint16_t pax_set_leadscrew_comp_config_unit(uint16_t connect_no, uint16_t axis, uint16_t n,
                                                    const double* first_table, const double* second_table,
                                                    double first_value, double second_value) {
  const int rc = pax::set_leadscrew(connect_no, axis, n, first_table, second_table, first_value, second_value);
  trace(rc,
        "%s,L:%u,pax_set_leadscrew_comp_config_unit:ConnectNo:%d,axis:%d,n:%d,first_value:%f,second_value:%f,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, n, first_value, second_value, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_leadscrew_comp_config_unit(uint16_t connect_no, uint16_t axis, uint16_t* n,
                                                    double* first_table, double* second_table,
                                                    double* first_value, double* second_value) {
  const int rc = pax::get_leadscrew(connect_no, axis, n, first_table, second_table, first_value, second_value);
  const bool ok = rc == kOk;
  trace(rc,
        "%s,L:%u,pax_get_leadscrew_comp_config_unit:ConnectNo:%d,axis:%d,n:%d,first_value:%f,second_value:%f,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, ok && n ? *n : 0, ok && first_value ? *first_value : 0.0,
        ok && second_value ? *second_value : 0.0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_interp_compensation(uint16_t connect_no, uint16_t axis, double comp_value,
                                             double comp_time) {
  const int rc = pax::set_interp_comp(connect_no, axis, comp_value, comp_time);
  trace(rc, "pax_set_interp_compensation(ConnectNo=%d,axis=%d,comp_value=%f,comp_time=%f)=%d\n", connect_no, axis,
        comp_value, comp_time, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_interp_compensation(uint16_t connect_no, uint16_t axis, double* comp_value,
                                             double* comp_time) {
  double v = 0;
  double t = 0;
  const int rc = pax::get_interp_comp(connect_no, axis, comp_value, comp_time, v, t);
  trace(rc, "pax_get_interp_compensation(ConnectNo=%d,axis=%d,comp_value=%f,comp_time=%f)=%d\n", connect_no, axis, v,
        t, rc);
  return api_result(rc);
}

// ---- host-side position check ----

PAX_API uint16_t pax_check_done_pos(uint16_t connect_no, uint16_t axis, uint16_t source) {
  // Returns 1 for reached and 0 for everything else, not an error code. The call blocks the
  // calling thread while it polls, sleeping 1 ms between reads.
  return pax::check_done_pos(connect_no, axis, source);
}

PAX_API uint16_t pax_check_success_pulse(uint16_t connect_no, uint16_t axis) {
  // Source 0 compares the command position, for which the stored factor is not used but the error
  // band is.
  return pax::check_done_pos(connect_no, axis, 0);
}

PAX_API uint16_t pax_check_success_encoder(uint16_t connect_no, uint16_t axis) {
  return pax::check_done_pos(connect_no, axis, 1);
}

PAX_API uint16_t pax_set_factor_error_unit(uint16_t connect_no, uint16_t axis, double factor, double error) {
  // A bad axis and a bad connection both give kErrNoConnection, and the code is returned without
  // api_result.
  if (pax::bad_factor_axis(connect_no, axis)) return kErrNoConnection;
  strCardHandle& cd = pax::card(connect_no);
  // Both values stay on the host in the card handle and are stored as given. poll_until_reached
  // interprets them later, taking a factor of 0 as 1 and the error by its magnitude. A NaN error
  // would make the check fail until it is replaced.
  cd.axis_factor[axis] = factor;
  cd.axis_error_band[axis] = error;
  return kOk;
}

PAX_API uint16_t pax_get_factor_error_unit(uint16_t connect_no, uint16_t axis, double* factor, double* error) {
  if (pax::bad_factor_axis(connect_no, axis)) return kErrNoConnection;
  const strCardHandle& cd = pax::card(connect_no);
  // Returns the stored numbers, not the ones in effect: a factor of 0 is reported as 0 although
  // the check works with 1.
  if (factor != nullptr) *factor = cd.axis_factor[axis];
  if (error != nullptr) *error = cd.axis_error_band[axis];
  return kOk;
}

// ---- older entry points: nothing is sent ----

PAX_API uint16_t pax_get_position(uint16_t, uint16_t, long*) { return kErrObsolete; }
PAX_API uint16_t pax_set_position(uint16_t, uint16_t, long) { return kErrObsolete; }
PAX_API uint16_t pax_get_target_position(uint16_t, uint16_t, long*) { return kErrObsolete; }
PAX_API double pax_read_current_speed(uint16_t, uint16_t) { return kErrObsolete; }
PAX_API uint16_t pax_get_encoder(uint16_t, uint16_t, long*) { return kErrObsolete; }
PAX_API uint16_t pax_set_encoder(uint16_t, uint16_t, long) { return kErrObsolete; }
PAX_API uint16_t pax_set_profile(uint16_t, uint16_t, long, long, double, double, long) { return kErrObsolete; }
PAX_API uint16_t pax_get_profile(uint16_t, uint16_t, long*, long*, double*, double*, long*) { return kErrObsolete; }
PAX_API uint16_t pax_set_softlimit(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, long, long) {
  return kErrObsolete;
}
PAX_API uint16_t pax_get_softlimit(uint16_t, uint16_t, uint16_t*, uint16_t*, uint16_t*, long*, long*) {
  return kErrObsolete;
}
PAX_API uint16_t pax_set_backlash(uint16_t, uint16_t, long) { return kErrObsolete; }
PAX_API uint16_t pax_get_backlash(uint16_t, uint16_t, long*) { return kErrObsolete; }

}  // extern "C"
