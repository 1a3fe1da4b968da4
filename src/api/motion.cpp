// Point and velocity moves, extended moves, speed and target changes, stops, done state,
// stop reasons and run modes: the command-layer packets and the pax_ calls on them.
#include <cmath>
#include <cstring>

#include "api/errors.h"
#include "api/motion.h"
#include "command/settings.h"
#include "pax/pax_can.h"
#include "pax/pax_debug.h"
#include "pax/pax_motion.h"
#include "support/trace.h"

namespace pax {
namespace {

// Carries motion requests from the C entry points to the controller. A typical pax_ call hands its
// arguments to a helper in the unnamed namespace, which checks connection and arguments, reads the
// axis's done state where the request depends on it, and picks a packet form from the card record
// or from the axis belonging to an extension module. The RVPAX_Motion_ calls underneath each build
// one packet. No motion state is cached: idle or moving is asked of the device each time.
// Sequences of several packets stop at the first failure and undo nothing, so arguments are
// checked before the first one leaves.
enum : uint16_t {
  kCmdCheckDone = 3,
  kCmdDeclStop = 4,
  kCmdImdStop = 5,
  kCmdGetStopReason = 8,
  kCmdClearStopReason = 9,
  kCmdPmoveEnter = 21,
  kCmdPmoveRelative = 22,
  kCmdPmoveAbsolute = 23,
  kCmdPmoveGetRelative = 24,
  kCmdPmoveGetAbsolute = 25,
  kCmdPmoveStart = 26,
  kCmdPmoveAbsoluteForce = 28,
  kCmdVmoveEnter = 29,
  kCmdVmoveStart = 30,
  kCmdVmoveSpeed = 31,
  kCmdVmoveDir = 32,
  kCmdRunMode = 190,
  kCmdPmoveWords = 256,
  kCmdSoftStart = 269,
  kCmdSineOld = 270,
  kCmdSineStopOld = 271,
  kCmdChangeExtern = 273,
  kCmdFollowVector = 277,
  kCmdSine = 288,
  kCmdSineStop = 289,
  kCmdSetChangeConfig = 295,
  kCmdGetChangeConfig = 296,
  kCmdChangeState = 297,
  kCmdSineTacc = 398,
  kCmdPmoveExternTime = 448,
  kCmdPmoveExternAcc = 449,
  kCmdPmoveAbs = 450,
  kCmdPmoveRel = 451,
  kCmdVmoveWords = 452,
  kCmdPmoveExternMid = 481,
  kCmdSetChangeInbit = 567,
  kCmdGetChangeInbit = 568,
  kCmdChangeSpeed = 706,
  kCmdResetTarget = 877,
  kCmdUpdateTarget = 878,
  kCmdGetTorque = 1072,
  kCmdTorqueMove = 1073,
  kCmdChangeTorque = 1074,
  kCmdTorqueDelay = 1078,
  kCmdUserlibImdStop = 11003,
};

// Model 260 learnt the one-packet point move after this firmware date and the one-packet
// velocity move after the second.
constexpr uint32_t kModel260 = 260;
// Compared with a strict greater-than in model_260_after, so firmware dated exactly on this day
// still takes the three-packet form. The same holds for the velocity date.
constexpr uint32_t kPmoveWordsAfter = 20180903;
constexpr uint32_t kVmoveWordsAfter = 20190929;

constexpr uint16_t kSinAxisLimit = 16;  // index 0x70 + axis must stay below 0x80
// These three counts are the lengths of the arrays that the pax_ calls build. send_extended gets a
// bare pointer and reads this many doubles, so a count and the arrays feeding it must change
// together.
constexpr size_t kExternParams = 7;
constexpr size_t kExternMidParams = 8;
constexpr size_t kSoftStartParams = 11;
constexpr size_t kSoftStartDelay = 5;    // delay_time among the soft-start doubles
// The last field of that reply is a double starting at payload offset 21, so 21 + 8 = 29 bytes
// must be present before the fields are read.
constexpr size_t kChangeConfigReply = 29;
constexpr size_t kChangeStateWords = 5;  // u16 trig_num and 8 bytes trig_pos
// Bounds the u16 list in the follow request to 64 * 2 = 128 bytes. follow_vector refuses a longer
// one before it starts writing the packet.
constexpr uint16_t kMaxFollowAxes = 64;
// One thousandth, the smallest step the stop-time setting can hold, since that setting is a count
// of thousandths.
constexpr double kMinDecStopTime = 0.001;

// Reads the card record without checking connect_no, so callers must have passed bad_connect
// first. Both conditions are needed: the date means nothing here for a card of another model.
bool model_260_after(uint16_t connect_no, uint32_t date) {
  const strCardHandle& cd = card(connect_no);
  return cd.firmware_id == kModel260 && cd.firmware_date > date;
}

// One command with the axis byte and no other payload.
int send_axis(uint16_t connect_no, uint16_t command, uint16_t axis) {
  // The axis travels as one byte. Without this test the cast below would turn axis 256 into 0 and
  // the command would reach a different axis.
  if (!fit_bytes(axis)) return kErrArg;
  return RVPAX_SendData8Msg(connect_no, command, static_cast<uint8_t>(axis));
}

// Distance as an i64 count of thousandths, rounded half away from zero.
bool round_thousandths(double value, int64_t& out) {
  // to_i64 cuts off the fraction, so half a count is added away from zero first: 0.0016 gives 1.6,
  // then 2.1, then 2, and -0.0016 gives -2. A NaN fails both comparisons and would come out as 0,
  // so callers must refuse non-finite distances beforehand, as pmove_args_fit does.
  const double p = value * kThousand;
  return to_i64(p > 0 ? p + 0.5 : p < 0 ? p - 0.5 : 0.0, 1.0, out);
}

// Axis byte, posi_mode byte, then the doubles of an extended move.
int send_extended(uint16_t connect_no, uint16_t command, uint16_t axis, uint16_t posi_mode, const double* params,
                  size_t n) {
  // posi_mode is tested here just for fitting a byte, not for being 0 or 1 as in pmove. params
  // must point to at least n doubles; the pointer carries no length to check against.
  if (params == nullptr || !fit_bytes(axis, posi_mode)) return kErrArg;
  // A NaN or infinity in one slot refuses the whole move before a packet is started.
  for (size_t i = 0; i < n; ++i) {
    if (!std::isfinite(params[i])) return kErrArg;
  }
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  // No count is put in front of the doubles, so the command number alone tells how many follow and
  // what each slot means. The order of the caller's array is the order on the wire.
  w.put(static_cast<uint8_t>(axis)).put(static_cast<uint8_t>(posi_mode)).array(params, n);
  return send_packet(connect_no, w, reply);
}

// u16 axis then doubles, with the older command when the newer one is unknown (17).
template <class... D>
int send_axis_doubles_fallback(uint16_t connect_no, uint16_t command, uint16_t older, uint16_t axis, D... values) {
  // Both commands share this one check and the same payload. The pack may be empty:
  // pax_sine_oscillate_stop passes no values, and the packet then holds just the u16 axis.
  if (!all_finite(values...)) return kErrArg;
  const int rc = send_fields(connect_no, command, axis, values...);
  // The older command goes out solely when the newer one is reported as unknown. Other failures
  // are returned as they are, so a request that was refused or lost for another reason is not sent
  // a second time under the old number.
  return rc == kErrNotSupported ? send_fields(connect_no, older, axis, values...) : rc;
}

// Sends enter, target and start as separate packets, in that order. Start goes out last and after
// the target was accepted, so a failure on the way does not set the axis off towards an earlier
// target.
int pmove_three_steps(uint16_t connect_no, uint16_t axis, double dist, uint16_t posi_mode) {
  int64_t count = 0;
  // Converted and checked before the enter packet, so a distance that does not fit leaves the
  // controller untouched.
  if (!round_thousandths(dist, count) || !fit_bytes(axis)) return kErrArg;
  int rc = RVPAX_Motion_Pmove_Enter(connect_no, axis);
  if (rc != kOk) return rc;
  // posi_mode 1 means an absolute target; the other value, 0 after pmove's checks, means a
  // distance relative to the present position.
  rc = posi_mode == 1 ? RVPAX_Motion_Pmove_SetAbsolute(connect_no, axis, count)
                      : RVPAX_Motion_Pmove_SetRelative(connect_no, axis, count);
  if (rc != kOk) return rc;
  return RVPAX_Motion_Pmove_Start(connect_no, axis);
}

// The form the point move takes, known from the card record before any exchange.
enum class PmoveForm { kModule, kDouble, kWords, kThreeSteps };

// The tests run from the most specific to the fallback. The module test comes first because level
// and firmware describe the controller, not the module behind it. pmove repeats these tests in the
// same order, and pmove_args_fit validates for the form chosen here, so a change in one place has
// to be made in the other.
PmoveForm pmove_form(uint16_t connect_no, uint16_t axis) {
  if (is_extension_axis(connect_no, axis)) return PmoveForm::kModule;
  if (level_is_newer(connect_no, PAX_EXT_CARD_LEVEL)) return PmoveForm::kDouble;
  if (model_260_after(connect_no, kPmoveWordsAfter)) return PmoveForm::kWords;
  return PmoveForm::kThreeSteps;
}

// What every form needs of the arguments; the three-packet form carries the distance in
// thousandths and the axis in one byte.
bool pmove_args_fit(uint16_t connect_no, uint16_t axis, double dist, uint16_t posi_mode) {
  // Refusing non-finite distances here is what lets round_thousandths below run without its own
  // NaN check.
  if (posi_mode > 1 || !std::isfinite(dist)) return false;
  int64_t count = 0;
  // The other forms carry dist as a double and the axis in more than a byte, so they pass at the
  // first half. For three steps the distance must fit an int64 count and the axis must be at most
  // 255. count itself is thrown away; pmove_three_steps converts again.
  return pmove_form(connect_no, axis) != PmoveForm::kThreeSteps || (round_thousandths(dist, count) && fit_bytes(axis));
}

// Runs a point move in four stages: connection, arguments, idle check, then the form the card
// understands. dist stays a double in each form but the last, where it becomes a rounded count of
// thousandths.
int pmove(uint16_t connect_no, uint16_t axis, double dist, uint16_t posi_mode) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (!pmove_args_fit(connect_no, axis, dist, posi_mode)) return kErrArg;
  // This asks the device for the done state, so it comes after the checks that cost no exchange. A
  // failed read is returned as its own error and not taken for idle.
  const int rc = require_idle(connect_no, axis);
  if (rc != kOk) return rc;
  if (is_extension_axis(connect_no, axis)) {
    // Modules number their axes from 0, after the controller's own. With an axis_count of 8, axis
    // 10 becomes module axis 2.
    return RVPAXPmoveUnit(connect_no, axis - card(connect_no).axis_count, dist, posi_mode);
  }
  if (level_is_newer(connect_no, PAX_EXT_CARD_LEVEL)) {
    // This packet has no mode field, so posi_mode picks between two commands, unlike the word form
    // below, where it travels as data.
    return RVPAX_Send16DataDoubleMsg(connect_no, posi_mode == 1 ? kCmdPmoveAbs : kCmdPmoveRel, axis, &dist, 1);
  }
  if (model_260_after(connect_no, kPmoveWordsAfter)) {
    // Four 32-bit words: axis, mode, then the 8 bytes of the double spread over words 2 and 3.
    // memcpy moves the bits unchanged; assigning dist to a word would convert the number to an
    // integer instead.
    uint32_t words[4] = {axis, posi_mode, 0, 0};
    std::memcpy(&words[2], &dist, sizeof dist);
    return RVPAX_SendData32NMsg(connect_no, kCmdPmoveWords, words, 4);
  }
  return pmove_three_steps(connect_no, axis, dist, posi_mode);
}

// Everything is checked before the first setting is written.
int pmove_sin(uint16_t connect_no, uint16_t axis, double dist, uint16_t posi_mode, double max_vel, double max_acc) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // The axis limit is needed because the acceleration below is stored at an index built from a
  // base plus the axis. The move's own arguments are checked now too, since pmove would otherwise
  // refuse them after the settings had been changed.
  if (axis >= kSinAxisLimit || check_axis(connect_no, axis) != kOk || !pmove_args_fit(connect_no, axis, dist, posi_mode)) {
    return kErrArg;
  }
  uint32_t vel = 0;
  int64_t acc = 0;
  // The sign is dropped, so a max_vel of -250.5 is stored as 250500 thousandths. Speed must fit a
  // u32 and acceleration an i64; both are converted before either is written.
  if (!to_u32(std::fabs(max_vel), kThousand, vel) || !to_i64(std::fabs(max_acc), kThousand, acc)) return kErrArg;
  // pmove repeats this check. It is made here as well so that speed, acceleration and plan mode
  // are not rewritten while the axis is still moving.
  int rc = require_idle(connect_no, axis);
  if (rc != kOk) return rc;
  // Each write returns on failure, so the move starts only with the three settings in place.
  // Settings written before a failure keep their new values.
  rc = RVPAX_SetSettinguint32(connect_no, setting::kMotionAxisSpeed, axis, vel);
  if (rc != kOk) return rc;
  // The acceleration shares its setting id with other indices; kIndexSinAcc + axis selects this
  // axis's slot, which is why axis must stay below kSinAxisLimit.
  rc = RVPAX_SetSettinguint64(connect_no, setting::kAcceleration, setting::kIndexSinAcc + axis,
                              static_cast<uint64_t>(acc));
  if (rc != kOk) return rc;
  // Nothing here sets the plan mode back after the move, so the value 1 remains for whatever is
  // started on this axis next.
  rc = RVPAX_SetSettinguint8(connect_no, setting::kPlanMode, axis, 1);
  if (rc != kOk) return rc;
  return pmove(connect_no, axis, dist, posi_mode);
}

// Chooses among a module call, one packet of two words and the three-packet sequence. No speed is
// passed or set on the way, so the move uses what was configured before the call.
int vmove(uint16_t connect_no, uint16_t axis, uint16_t dir) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // Worked out before the idle check because the range check below depends on the form: an axis or
  // dir above 255 is refused for the three-packet form but accepted for the others.
  const bool module = is_extension_axis(connect_no, axis);
  const bool words = !module && model_260_after(connect_no, kVmoveWordsAfter);
  // The three-packet form carries axis and direction in one byte each.
  if (!module && !words && !fit_bytes(axis, dir)) return kErrArg;
  int rc = require_idle(connect_no, axis);
  if (rc != kOk) return rc;
  if (module) return RVPAXVmove(connect_no, axis - card(connect_no).axis_count, dir);
  if (words) {
    // Both values go out as full u16 words, so no byte limit applies here. The order, axis before
    // dir, is the packet layout.
    const uint16_t axis_dir[2] = {axis, dir};
    return RVPAX_SendData16NMsg(connect_no, kCmdVmoveWords, axis_dir, 2);
  }
  // Enter, direction, start: the start packet is sent last and after the direction was accepted,
  // so a failure in between does not start the axis in an earlier direction.
  rc = RVPAX_Motion_Vmove_Enter(connect_no, axis);
  if (rc != kOk) return rc;
  rc = RVPAX_Motion_Vmove_SetDir(connect_no, axis, dir);
  if (rc != kOk) return rc;
  return RVPAX_Motion_Vmove_Start(connect_no, axis);
}

// 255 stops every controller axis at once; it is never a module axis.
int stop(uint16_t connect_no, uint16_t axis, uint16_t stop_mode) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // 0 decelerates to a stop and 1 stops at once. Other values are refused instead of being taken
  // for one of the two.
  if (stop_mode > 1) return kErrArg;
  // The 255 test has to come first: otherwise the all-axes number could be measured against the
  // axis count and be taken for an axis on a module.
  if (axis != kAllAxes && is_extension_axis(connect_no, axis)) {
    return RVPAXStopAxis(connect_no, axis - card(connect_no).axis_count, stop_mode);
  }
  // No done state is read beforehand, unlike in the moves, so a stop costs a single packet and
  // also goes to an axis that already stands still.
  return stop_mode == 0 ? RVPAX_Motion_DeclStop(connect_no, axis) : RVPAX_Motion_ImdStop(connect_no, axis);
}

// Newer controllers get both doubles as given, sign included, and no done state is read here.
// Older ones take an axis byte and values within float range, and the change is refused unless the
// axis is moving.
int change_speed(uint16_t connect_no, uint16_t axis, double new_vel, double taccdec) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (!all_finite(new_vel, taccdec)) return kErrArg;
  if (level_is_newer(connect_no, PAX_PROFILE_LEVEL)) {
    const double values[2] = {new_vel, taccdec};
    return RVPAX_Send16DataDoubleMsg(connect_no, kCmdChangeSpeed, axis, values, 2);
  }
  // f is a scratch value: the two conversions serve to test that speed and time fit a float. The
  // original doubles are what is passed on below.
  float f = 0;
  if (!fit_bytes(axis) || !to_f32(new_vel, f) || !to_f32(std::fabs(taccdec), f)) return kErrArg;
  // Placed after the range checks, so a value that does not fit is refused without asking the
  // device.
  const int rc = require_moving(connect_no, axis);
  if (rc != kOk) return rc;
  // The time is passed without its sign, matching what was range-checked above: -0.1 counts as
  // 0.1.
  return RVPAX_MSetting_SetMotionAxisNewSpeed(connect_no, static_cast<uint8_t>(axis), new_vel, std::fabs(taccdec));
}

// A new target: the double form on newer controllers, else thousandths truncated. The
// target is converted before anything is sent.
int send_target(uint16_t connect_no, uint16_t axis, double pos, uint16_t newer, uint16_t older, bool needs_moving) {
  // newer and older are the command numbers for the double and the thousandths form; needs_moving
  // separates the two callers. The connection must already have been checked, since the card level
  // is read here.
  if (!std::isfinite(pos)) return kErrArg;
  const bool doubles = level_is_newer(connect_no, PAX_EXT_CARD_LEVEL);
  int64_t count = 0;
  // Truncation differs from the rounding of the point move: 1.9999 becomes 1999 here, where
  // round_thousandths gives 2000. The same target sent by both routes can therefore differ by one
  // count.
  if (!doubles && !to_i64(pos, kThousand, count)) return kErrArg;
  // The done state is a moment's reading. The axis can still finish between this answer and the
  // target packet.
  if (needs_moving) {
    const int rc = require_moving(connect_no, axis);
    if (rc != kOk) return rc;
  }
  if (doubles) return RVPAX_Send16DataDoubleMsg(connect_no, newer, axis, &pos, 1);
  return send_value_axis(connect_no, older, axis, count);
}

// Refuses an axis that is standing still, with PAX_ERR_AXIS_STATE. On older controllers it sends
// the command that is also the middle step of the three-packet move, here without enter and start
// around it.
int reset_target(uint16_t connect_no, uint16_t axis, double pos) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  return send_target(connect_no, axis, pos, kCmdResetTarget, kCmdPmoveAbsolute, true);
}

// Makes no moving check, so the target is sent whether the axis runs or stands. The older form
// uses the forced absolute command, not the plain one that reset_target uses.
int update_target(uint16_t connect_no, uint16_t axis, double pos) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  return send_target(connect_no, axis, pos, kCmdUpdateTarget, kCmdPmoveAbsoluteForce, false);
}

// Takes the array by reference, which fixes its length at compile time and lets the delay be
// scaled in place. An array must therefore go through here once: a delay of 0.25 becomes 250, and
// a second pass would make it 250000.
int soft_start(uint16_t connect_no, uint16_t axis, uint16_t posi_mode, double (&params)[kSoftStartParams]) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  params[kSoftStartDelay] *= kThousand;  // the controller counts the delay in ms
  return RVPAX_Motion_pmove_extern_softstart(connect_no, axis, posi_mode, params);
}

// Reads both bytes into locals and widens them for the caller. Once the connection check has
// passed, trig_mode and source are written even on failure, as 0, while the two doubles keep their
// old contents unless the read succeeded. Each output pointer may be null.
int get_change_config(uint16_t connect_no, uint16_t axis, double* tar_vel, double* tar_rel_pos, uint16_t* trig_mode,
                      uint16_t* source) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint8_t mode = 0;
  uint8_t src = 0;
  const int rc = RVPAX_Motion_get_pmove_change_pos_speed_config(connect_no, axis, &src, &mode, tar_rel_pos, tar_vel);
  if (trig_mode != nullptr) *trig_mode = mode;
  if (source != nullptr) *source = src;
  return rc;
}

int get_change_state(uint16_t connect_no, uint16_t axis, uint16_t* trig_num, double* trig_pos) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint16_t words[kChangeStateWords] = {};
  uint16_t n = 0;
  int rc = RVPAX_Send16GetData16NMsg(connect_no, kCmdChangeState, axis, words, kChangeStateWords, &n);
  // A short reply would leave part of trig_pos at zero and pass for a valid position, so it
  // becomes an error.
  if (rc == kOk && n < kChangeStateWords) rc = kErrReply;
  // Clearing the words makes the copies below hand out 0 and 0.0 on failure instead of a partial
  // reply. A bad connection returned earlier and leaves the outputs untouched.
  if (rc != kOk) std::memset(words, 0, sizeof words);
  if (trig_num != nullptr) *trig_num = words[0];
  // The position occupies words 1 to 4, its 8 bytes directly behind the u16 count. It is copied as
  // bytes because the words are not aligned for a double.
  if (trig_pos != nullptr) std::memcpy(trig_pos, &words[1], sizeof *trig_pos);
  return rc;
}

// Unlike get_change_state, a failure here leaves both outputs as they were.
int get_change_inbit(uint16_t connect_no, uint16_t axis, uint16_t* inbit, uint16_t* enable) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint32_t words[2] = {};
  uint32_t n = 0;
  int rc = RVPAX_Send16GetData32NMsg(connect_no, kCmdGetChangeInbit, axis, words, 2, &n);
  if (rc == kOk && n < 2) rc = kErrReply;
  if (rc != kOk) return rc;
  // The reply holds enable first and inbit second, the order in which the setter sends them, while
  // the parameters run the other way round.
  if (enable != nullptr) *enable = static_cast<uint16_t>(words[0]);
  if (inbit != nullptr) *inbit = static_cast<uint16_t>(words[1]);
  return kOk;
}

int follow_vector(uint16_t connect_no, uint16_t axis, uint16_t n, const uint16_t* list, double ratio) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // A null list is accepted together with n = 0, which sends a request that names no axes. The
  // bound on n protects the read of the caller's list as well as the size of the packet.
  if (n > kMaxFollowAxes || (list == nullptr && n > 0) || !std::isfinite(ratio)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdFollowVector);
  // The count stands directly before the list, so the list has to stay the last field. ratio sits
  // between the axis and the count, unlike in the parameter order.
  w.put(axis).put(ratio).put(n).array(list, n);
  return send_packet(connect_no, w, reply);
}

// Asks for all axes with one request and gets one byte per axis back. The caller's array must have
// room for axis_count entries.
int run_modes(uint16_t connect_no, uint16_t* run_mode) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdRunMode);
  w.put(static_cast<uint8_t>(kAllAxes));
  const int rc = send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  const size_t n = r.payload_size();
  // The number of modes comes from the reply, so it is held against the card's axis count before a
  // single entry is written to the caller's array.
  if (n > card(connect_no).axis_count) return kErrTooMuchData;
  // Each byte is widened to a u16. If the reply has fewer bytes than there are axes, the remaining
  // entries keep their old contents.
  for (size_t i = 0; i < n; ++i) run_mode[i] = r.payload()[i];
  return kOk;
}

int get_run_mode(uint16_t connect_no, uint16_t axis, uint16_t* run_mode) {
  // A null run_mode gets the same code as a bad connection, so kErrNoConnection from here does not
  // prove that the card is absent.
  if (bad_connect(connect_no) || run_mode == nullptr) return kErrNoConnection;
  // Caps what run_modes may write: the loop there is limited by axis_count, so an array of
  // PAX_MAX_AXES entries is large enough for the all-axes request.
  if (card(connect_no).axis_count > PAX_MAX_AXES) return kErrArg;
  if (axis == kAllAxes) return run_modes(connect_no, run_mode);
  uint8_t mode = 0;
  const int rc = read_axis_u8(connect_no, kCmdRunMode, axis, mode);
  // Stored on success alone, so after a failed read the caller still sees the old mode.
  if (rc == kOk) *run_mode = mode;
  return rc;
}

int set_dec_stop_time(uint16_t connect_no, uint16_t axis, double time) {
  // The finite test is needed here because a NaN compares false with the minimum and would slip
  // past the next line into the scaling.
  if (bad_axis_index(axis) || !std::isfinite(time)) return kErrArg;
  // Zero and negative times end here as well and are written as the count 1. A time of 0.25 goes
  // through the line below and becomes 250.
  if (time < kMinDecStopTime) return RVPAX_SetSettinguint32(connect_no, setting::kDecStopTime, axis, 1);
  return set_setting_scaled_u32(connect_no, setting::kDecStopTime, axis, time, kThousand);
}

// A u32 setting of thousandths read back as a double; the all-ones value on failure.
int get_thousandths(uint16_t connect_no, uint16_t id, uint16_t axis, double* out, double& value) {
  // Returns without touching out or value, so callers set value beforehand.
  if (bad_axis_index(axis)) return kErrArg;
  uint32_t v = 0;
  const int rc = get_setting_u32(connect_no, id, axis, v);
  // A failed read leaves v at all ones, which becomes 4294967.295. Both value and out receive it,
  // so the return code has to be looked at before the number.
  value = v / kThousand;
  if (out != nullptr) *out = value;
  return rc;
}

// No minimum is applied here, in contrast to the stop time. A distance of 12.5 is stored as 12500.
int set_dec_stop_dist(uint16_t connect_no, uint16_t axis, double dist) {
  if (bad_axis_index(axis)) return kErrArg;
  return set_setting_scaled_u32(connect_no, setting::kDecStopDistUnit, axis, dist, kThousand);
}

int get_torque(uint16_t connect_no, uint16_t axis, int32_t* torque) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint32_t v = 0;
  const int rc = RVPAX_Send16GetData32Msg(connect_no, kCmdGetTorque, axis, &v);
  // The reply is unsigned, but torque has a sign: 0xFFFFFF9C is read back as -100. On failure the
  // caller's variable is left alone.
  if (rc == kOk && torque != nullptr) *torque = static_cast<int32_t>(v);
  return rc;
}

// Drives write_setting and read_setting: width 1 means the value must fit a byte, and kConn asks
// for a connection check but no idle check. The names and labels are used for the trace lines
// alone.
constexpr AxisSetting kChangeEnable{setting::kChangePosSpeedEnable, 1, IndexForm::kAxis, Guard::kConn,
                                    "pax_pmove_change_pos_speed_enable", "pax_get_pmove_change_pos_speed_enable",
                                    "axis", "enable"};
// With kNone the connection is not checked before the setting exchange, so a bad connect_no is
// left to the setting call to answer. This is the one difference in handling from kChangeEnable.
constexpr AxisSetting kSineMode{setting::kSineOscillateMode, 1, IndexForm::kAxis, Guard::kNone,
                                "pax_sine_oscillate_set_mode", "pax_sine_oscillate_get_mode", "Axis", "mode"};

}  // namespace

// Gives 1 for an axis that has finished and 0 for one still moving. require_idle, require_moving
// and the pax_check_done calls all rest on this reading.
int read_done_state(uint16_t connect_no, uint16_t axis, uint16_t& state) {
  // Cleared first so that a failure reads as not done. A caller that ignores the return code then
  // waits instead of starting something too early.
  state = 0;
  if (bad_connect(connect_no)) return kErrNoConnection;
  // The all-axes number 255 is kept away from the module branch and goes to the controller as it
  // is.
  if (axis != kAllAxes && is_extension_axis(connect_no, axis)) {
    short done = 0;
    const int rc = RVPAXCheckDone_ex(connect_no, axis - card(connect_no).axis_count, &done);
    // Just the exact value 1 counts as done, and only from a successful exchange; other answers of
    // the module become 0.
    state = rc == kOk && done == 1 ? 1 : 0;
    return rc;
  }
  return RVPAX_Motion_CheckDown_ex(connect_no, axis, &state);
}

// A read failure keeps its own code, so the caller can tell a lost device from a busy axis.
// busy_code is what a moving axis answers, because entry points differ in the code they report.
int require_idle(uint16_t connect_no, uint16_t axis, int busy_code) {
  uint16_t state = 0;
  const int rc = read_done_state(connect_no, axis, state);
  if (rc != kOk) return rc;
  return state == 1 ? kOk : busy_code;
}

// The reverse of require_idle: state 1, finished, is the refusal here. A failed read is again
// returned as itself and not taken for moving.
int require_moving(uint16_t connect_no, uint16_t axis) {
  uint16_t state = 0;
  const int rc = read_done_state(connect_no, axis, state);
  if (rc != kOk) return rc;
  return state == 1 ? PAX_ERR_AXIS_STATE : kOk;
}

namespace {

// Maps the caller's axis to the index of the setting. index is filled in before the range check,
// so it is valid only together with kOk.
int setting_index(IndexForm form, uint16_t axis, uint16_t& index) {
  switch (form) {
    case IndexForm::kAxis:
      index = axis;
      return bad_axis_index(axis) ? kErrArg : kOk;
    case IndexForm::kExtra:
      // The whole axis is range-checked and the base is added, so the result lies in the block of
      // indices starting at kIndexCrd.
      index = static_cast<uint16_t>(setting::kIndexCrd + axis);
      return bad_axis_index(axis) ? kErrArg : kOk;
    case IndexForm::kExtraKeepHigh:
      // Here the high byte of axis belongs to the caller and passes through; only the low byte is
      // range-checked. For axis 0x0203, 3 is tested, and the index keeps 0x0203 with the kIndexCrd
      // bits set on top.
      index = axis | setting::kIndexCrd;
      return bad_axis_index(axis & 0xFF) ? kErrArg : kOk;
  }
  // Reached for a form value that has no case above.
  return kErrArg;
}

// The order goes from free checks to exchanges: connection, index, width, then the done state, and
// the write last. A refused value therefore costs no packet.
int write_setting(const AxisSetting& s, uint16_t connect_no, uint16_t axis, uint16_t value) {
  if (s.guard != Guard::kNone && bad_connect(connect_no)) return kErrNoConnection;
  uint16_t index = 0;
  int rc = setting_index(s.form, axis, index);
  if (rc != kOk) return rc;
  // Without this a value of 256 would be cut to 0 by the cast below and written as if it had been
  // asked for.
  if (s.width == 1 && !fit_bytes(value)) return kErrArg;
  // The two guards make the same idle check and differ in the code a moving axis answers: busy for
  // one, wrong state for the other.
  if (s.guard == Guard::kIdle4 || s.guard == Guard::kIdle22) {
    // The done state is asked for the caller's axis, not for index, which may have an offset
    // added.
    rc = require_idle(connect_no, axis, s.guard == Guard::kIdle4 ? PAX_ERR_AXIS_BUSY : PAX_ERR_AXIS_STATE);
    if (rc != kOk) return rc;
  }
  // Width 1 uses the byte setting; each other width is treated as 16 bits.
  if (s.width == 1) return RVPAX_SetSettinguint8(connect_no, s.id, index, static_cast<uint8_t>(value));
  return RVPAX_SetSettinguint16(connect_no, s.id, index, value);
}

// value is written once an exchange was made: the setting, or its all-ones value.
int read_setting(const AxisSetting& s, uint16_t connect_no, uint16_t axis, uint16_t* out, uint16_t& value) {
  if (s.guard != Guard::kNone && bad_connect(connect_no)) return kErrNoConnection;
  uint16_t index = 0;
  int rc = setting_index(s.form, axis, index);
  // Up to this point neither out nor value has been written.
  if (rc != kOk) return rc;
  if (s.width == 1) {
    uint8_t v = 0;
    rc = get_setting_u8(connect_no, s.id, index, v);
    value = v;
  } else {
    rc = get_setting_u16(connect_no, s.id, index, value);
  }
  // Done after a failed exchange too, so the caller may receive the all-ones value: 255 for a byte
  // setting, 65535 for a 16-bit one.
  if (out != nullptr) *out = value;
  return rc;
}

}  // namespace

// Writes and traces a setting described by a table entry. line comes from the entry point's own
// __LINE__, so the trace points there and not here. The result is the raw code; the entry points
// pass it through api_result.
int set_axis_setting(const AxisSetting& s, unsigned line, uint16_t connect_no, uint16_t axis, uint16_t value) {
  const int rc = write_setting(s, connect_no, axis, value);
  if (s.set_name != nullptr) {
    trace(rc, "%s,L:%u,%s:ConnectNo:%d,%s:%d,%s:%d,return:%d\r\n", kTraceSrc, line, s.set_name, connect_no,
          s.axis_label, axis, s.value_label, value, rc);
  }
  return rc;
}

int get_axis_setting(const AxisSetting& s, unsigned line, uint16_t connect_no, uint16_t axis, uint16_t* value) {
  // Starts at 0, so the trace shows 0 when a guard refused the read before an exchange. It also
  // lets the value be traced when the caller's pointer is null.
  uint16_t v = 0;
  const int rc = read_setting(s, connect_no, axis, value, v);
  if (s.get_name != nullptr) {
    trace(rc, "%s,L:%u,%s:ConnectNo:%d,%s:%d,%s:%d,return:%d\r\n", kTraceSrc, line, s.get_name, connect_no,
          s.axis_label, axis, s.value_label, v, rc);
  }
  return rc;
}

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

PAX_API int RVPAX_Motion_CheckDown(uint16_t connect_no, uint16_t axis) {
  // Returns the state itself, not an error code. A failed read gives 0, the same as an axis still
  // moving, and shows up just in the trace; RVPAX_Motion_CheckDown_ex tells the two apart.
  uint8_t done = 0;
  const int rc = pax::read_axis_u8(connect_no, pax::kCmdCheckDone, axis, done);
  if (rc == kOk) return done;
  TraceOut("%s,L:%u,%s:ConnectNo:%d,axis:%d,return:%ld\r\n", kTraceSrc, __LINE__, "RVPAX_Motion_CheckDown",
           connect_no, axis, static_cast<long>(rc));
  return 0;
}

PAX_API int RVPAX_Motion_CheckDown_ex(uint16_t connect_no, uint16_t axis, uint16_t* done) {
  uint8_t byte = 0;
  const int rc = pax::read_axis_u8(connect_no, pax::kCmdCheckDone, axis, byte);
  // Written on failure as well, as 0, so the output is never left unset by a non-null call. Unlike
  // the call above, a byte other than 1 is reduced to 0.
  if (done != nullptr) *done = rc == kOk && byte == 1 ? 1 : 0;
  return rc;
}

PAX_API int RVPAX_Motion_CheckAllDown(uint16_t connect_no) { return RVPAX_Motion_CheckDown(connect_no, pax::kAllAxes); }

// Checks that the axis fits a byte but not that the card has it. That is what lets 255 through to
// stop every axis.
PAX_API int RVPAX_Motion_DeclStop(uint16_t connect_no, uint16_t axis) {
  return pax::send_axis(connect_no, pax::kCmdDeclStop, axis);
}
PAX_API int RVPAX_Motion_ImdStop(uint16_t connect_no, uint16_t axis) {
  return pax::send_axis(connect_no, pax::kCmdImdStop, axis);
}
PAX_API int RVPAX_Motion_DeclStopAll(uint16_t connect_no) { return RVPAX_Motion_DeclStop(connect_no, pax::kAllAxes); }
PAX_API int RVPAX_Motion_ImdStopAll(uint16_t connect_no) { return RVPAX_Motion_ImdStop(connect_no, pax::kAllAxes); }

// A failed read returns 0 and cannot be told from a reason of 0. pax_get_stop_reason reports the
// error separately.
PAX_API uint32_t RVPAX_Motion_GetStopReason(uint16_t connect_no, uint16_t axis) {
  uint32_t reason = 0;
  return pax::read_axis_u32(connect_no, pax::kCmdGetStopReason, axis, reason) == kOk ? reason : 0;
}

PAX_API int RVPAX_Motion_ClearStopReason(uint16_t connect_no, uint16_t axis) {
  return pax::send_axis(connect_no, pax::kCmdClearStopReason, axis);
}

// First packet of the three-packet point move; a set call and RVPAX_Motion_Pmove_Start have to
// follow, as in pmove_three_steps.
PAX_API int RVPAX_Motion_Pmove_Enter(uint16_t connect_no, uint16_t axis) {
  return pax::send_axis(connect_no, pax::kCmdPmoveEnter, axis);
}
// dist is already a count of thousandths when pmove_three_steps calls this; no scaling is done
// here.
PAX_API int RVPAX_Motion_Pmove_SetRelative(uint16_t connect_no, uint16_t axis, int64_t dist) {
  return pax::send_value_axis(connect_no, pax::kCmdPmoveRelative, axis, dist);
}
PAX_API int RVPAX_Motion_Pmove_SetAbsolute(uint16_t connect_no, uint16_t axis, int64_t pos) {
  return pax::send_value_axis(connect_no, pax::kCmdPmoveAbsolute, axis, pos);
}
// Sends the same command that update_target uses for older controllers, with the count supplied by
// the caller.
PAX_API int RVPAX_Motion_Pmove_SetAbsoluteForce(uint16_t connect_no, uint16_t axis, int64_t pos) {
  return pax::send_value_axis(connect_no, pax::kCmdPmoveAbsoluteForce, axis, pos);
}
PAX_API int RVPAX_Motion_Pmove_Start(uint16_t connect_no, uint16_t axis) {
  return pax::send_axis(connect_no, pax::kCmdPmoveStart, axis);
}

PAX_API int RVPAX_Motion_Pmove_GetRelative(uint16_t connect_no, uint16_t axis, int32_t* dist) {
  uint32_t v = 0;
  const int rc = pax::read_axis_u32(connect_no, pax::kCmdPmoveGetRelative, axis, v);
  // The reply is 32 bits and is reinterpreted as signed, so a negative distance comes back
  // negative. The setter takes an int64, a wider range than this can return.
  if (rc == kOk && dist != nullptr) *dist = static_cast<int32_t>(v);
  return rc;
}
PAX_API int RVPAX_Motion_Pmove_GetAbsolute(uint16_t connect_no, uint16_t axis, int32_t* pos) {
  uint32_t v = 0;
  const int rc = pax::read_axis_u32(connect_no, pax::kCmdPmoveGetAbsolute, axis, v);
  if (rc == kOk && pos != nullptr) *pos = static_cast<int32_t>(v);
  return rc;
}

PAX_API int RVPAX_Motion_Vmove_Enter(uint16_t connect_no, uint16_t axis) {
  return pax::send_axis(connect_no, pax::kCmdVmoveEnter, axis);
}
// The one velocity step that vmove does not send. The speed comes before the axis byte in this
// packet, while the direction packet starts with the axis.
PAX_API int RVPAX_Motion_Vmove_SetSpeed(uint16_t connect_no, uint16_t axis, uint32_t speed) {
  if (!pax::fit_bytes(axis)) return kErrArg;
  return pax::send_fields(connect_no, pax::kCmdVmoveSpeed, speed, static_cast<uint8_t>(axis));
}
PAX_API int RVPAX_Motion_Vmove_SetDir(uint16_t connect_no, uint16_t axis, uint16_t dir) {
  // Tested together so that neither value is cut by the casts below: a dir of 256 would otherwise
  // be sent as 0.
  if (!pax::fit_bytes(axis, dir)) return kErrArg;
  return pax::send_fields(connect_no, pax::kCmdVmoveDir, static_cast<uint8_t>(axis), static_cast<uint8_t>(dir));
}
PAX_API int RVPAX_Motion_Vmove_Start(uint16_t connect_no, uint16_t axis) {
  return pax::send_axis(connect_no, pax::kCmdVmoveStart, axis);
}

PAX_API int RVPAX_Motion_Pmove_Start_Extern(uint16_t connect_no, uint16_t axis, uint16_t posi_mode,
                                            const double* params, uint16_t acc_form) {
  // acc_form changes nothing but the command number. The same seven doubles follow, and the
  // command decides whether slots 4 and 5 are times or accelerations.
  const uint16_t command = acc_form != 0 ? pax::kCmdPmoveExternAcc : pax::kCmdPmoveExternTime;
  return pax::send_extended(connect_no, command, axis, posi_mode, params, pax::kExternParams);
}

// Takes eight doubles, not seven: the intermediate position comes first and moves each of the
// others one slot on.
PAX_API int RVPAX_Motion_Pmove_Start_Extern_T(uint16_t connect_no, uint16_t axis, uint16_t posi_mode,
                                              const double* params) {
  return pax::send_extended(connect_no, pax::kCmdPmoveExternMid, axis, posi_mode, params, pax::kExternMidParams);
}

// Sends the eleven doubles untouched, so the delay in slot 5 must already be in milliseconds.
// soft_start does that scaling; a direct caller has to do it.
PAX_API int RVPAX_Motion_pmove_extern_softstart(uint16_t connect_no, uint16_t axis, uint16_t posi_mode,
                                                const double* params) {
  return pax::send_extended(connect_no, pax::kCmdSoftStart, axis, posi_mode, params, pax::kSoftStartParams);
}

PAX_API int RVPAX_Motion_set_pmove_change_pos_speed_config(uint16_t connect_no, uint16_t axis, uint16_t source,
                                                           uint16_t trig_mode, double tar_rel_pos, double tar_vel) {
  // The three small fields travel as one byte each, so a value above 255 is refused, not
  // shortened. Both doubles must be finite before the packet is built.
  if (!pax::fit_bytes(axis, source, trig_mode) || !pax::all_finite(tar_rel_pos, tar_vel)) return kErrArg;
  return pax::send_fields(connect_no, pax::kCmdSetChangeConfig, static_cast<uint8_t>(axis),
                          static_cast<uint8_t>(source), static_cast<uint8_t>(trig_mode), tar_rel_pos, tar_vel);
}

PAX_API int RVPAX_Motion_get_pmove_change_pos_speed_config(uint16_t connect_no, uint16_t axis, uint8_t* source,
                                                           uint8_t* trig_mode, double* tar_rel_pos, double* tar_vel) {
  uint8_t request[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(request, sizeof request, pax::kCmdGetChangeConfig);
  // The axis goes out as a u16 here, while the setter above sends it as one byte.
  w.put(axis);
  const int rc = pax::send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const pax::ReplyReader r(reply);
  // Covers the farthest field, so the four reads below stay inside the reply without testing their
  // own results.
  if (!r.has(0, pax::kChangeConfigReply)) return pax::kErrReply;
  uint8_t mode = 0;
  uint8_t src = 0;
  double rel = 0;
  double vel = 0;
  // The fields lie back to back from offset 11: one byte, one byte, a double at 13 to 20 and a
  // double at 21 to 28.
  r.get(11, mode);
  r.get(12, src);
  r.get(13, rel);
  r.get(21, vel);
  // The outputs are written together once the whole reply has been read, so a failure leaves each
  // of them unchanged. Null pointers are skipped.
  if (trig_mode != nullptr) *trig_mode = mode;
  if (source != nullptr) *source = src;
  if (tar_rel_pos != nullptr) *tar_rel_pos = rel;
  if (tar_vel != nullptr) *tar_vel = vel;
  return kOk;
}

// ---- point and velocity moves ----

PAX_API uint16_t pax_pmove_unit(uint16_t connect_no, uint16_t axis, double Dist, uint16_t posi_mode) {
  // The pattern of most calls below: a helper gives an int code, the trace logs it with the
  // arguments, and api_result turns it into the public return value.
  const int rc = pax::pmove(connect_no, axis, Dist, posi_mode);
  trace(rc, "%s,L:%u,pax_pmove_unit:ConnectNo:%d,axis:%d,Dist:%f,posi_mode:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, Dist, posi_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_pmove_sin_unit(uint16_t connect_no, uint16_t axis, double Dist, uint16_t posi_mode,
                                    double MaxVel, double MaxAcc) {
  // The traced MaxVel and MaxAcc are the caller's numbers with their signs, though the stored
  // settings hold the absolute values.
  const int rc = pax::pmove_sin(connect_no, axis, Dist, posi_mode, MaxVel, MaxAcc);
  trace(rc, "%s,L:%u,pax_pmove_sin_unit:ConnectNo:%d,axis:%d,Dist:%f,posi_mode:%d,MaxVel:%f,MaxAcc:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, Dist, posi_mode, MaxVel, MaxAcc, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_vmove(uint16_t connect_no, uint16_t axis, uint16_t dir) {
  const int rc = pax::vmove(connect_no, axis, dir);
  trace(rc, "%s,L:%u,pax_vmove:ConnectNo:%d,axis:%d,dir:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no, axis,
        dir, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_stop(uint16_t connect_no, uint16_t axis, uint16_t stop_mode) {
  const int rc = pax::stop(connect_no, axis, stop_mode);
  trace(rc, "%s,L:%u,pax_stop:ConnectNo:%d,axis:%d,stop_mode:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no,
        axis, stop_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_emg_stop(uint16_t connect_no) {
  int rc = kErrNoConnection;
  if (!pax::bad_connect(connect_no)) {
    // The result reported to the caller is that of this controller stop; what the module call
    // below returns is dropped.
    rc = RVPAX_Motion_ImdStopAll(connect_no);
    RVPAXEmgStop(connect_no);  // whatever the controller answered; 2 without a module
  }
  trace(rc, "%s,L:%u,pax_emg_stop:ConnectNo:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_userlib_imd_stop(uint16_t connect_no, uint16_t axis) {
  int rc = kErrNoConnection;
  if (!pax::bad_connect(connect_no)) {
    // A bad axis returns at once, without a trace line. The all-axes number 255 has no special
    // meaning here and is compared with the axis count like the rest.
    if (axis >= pax::card(connect_no).axis_count) return kErrArg;
    rc = pax::send_axis(connect_no, pax::kCmdUserlibImdStop, axis);
  }
  trace(rc, "%s,L:%u,pax_userlib_imd_stop:ConnectNo:%d,axis:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no,
        axis, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_check_done(uint16_t connect_no, uint16_t axis) {
  uint16_t state = 0;
  // 0 stands for both moving and unreadable. A loop waiting for 1 on a lost connection would not
  // end by itself, so pax_check_done_ex is the one to poll when errors matter.
  return pax::read_done_state(connect_no, axis, state) == kOk ? state : 0;
}

PAX_API uint16_t pax_check_done_ex(uint16_t connect_no, uint16_t axis, uint16_t* state) {
  // Leaves state untouched, whereas a failed read further down stores 0 in it.
  if (pax::bad_connect(connect_no)) return kErrNoConnection;
  uint16_t s = 0;
  const int rc = pax::read_done_state(connect_no, axis, s);
  if (state != nullptr) *state = s;
  return api_result(rc);
}

PAX_API uint16_t pax_change_speed_unit(uint16_t connect_no, uint16_t axis, double new_vel, double Taccdec) {
  const int rc = pax::change_speed(connect_no, axis, new_vel, Taccdec);
  trace(rc, "%s,L:%u,pax_change_speed_unit:ConnectNo:%d,axis:%d,new_vel:%f,Taccdec:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, new_vel, Taccdec, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_reset_target_position_unit(uint16_t connect_no, uint16_t axis, double new_pos) {
  const int rc = pax::reset_target(connect_no, axis, new_pos);
  trace(rc, "%s,L:%u,pax_reset_target_position_unit:ConnectNo:%d,axis:%d,new_pos:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, new_pos, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_update_target_position_unit(uint16_t connect_no, uint16_t axis, double new_pos) {
  const int rc = pax::update_target(connect_no, axis, new_pos);
  trace(rc, "%s,L:%u,pax_update_target_position_unit:ConnectNo:%d,axis:%d,new_pos:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, new_pos, rc);
  return api_result(rc);
}

// ---- extended moves (their guard answers 2 without a trace line) ----

PAX_API uint16_t pax_update_target_position_extern_unit(uint16_t connect_no, uint16_t axis, double MidPos,
                                                        double TargetPos, double Vel) {
  // Returns before the trace call. Failures found later, such as a value that is not finite, are
  // traced.
  if (pax::check_axis(connect_no, axis) != kOk) return kErrArg;
  int rc = kErrArg;
  if (pax::all_finite(MidPos, TargetPos, Vel)) {
    // The order is the packet layout: intermediate position, target, speed. The length passed
    // below must match it.
    const double values[3] = {MidPos, TargetPos, Vel};
    rc = RVPAX_Send16DataDoubleMsg(connect_no, pax::kCmdChangeExtern, axis, values, 3);
  }
  trace(rc,
        "%s,L:%u,pax_update_target_position_extern_unit:ConnectNo:%d,axis:%d,MidPos:%f,TargetPos:%f,Vel:%f,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, MidPos, TargetPos, Vel, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_pmove_extern_unit(uint16_t connect_no, uint16_t axis, double TargetPos, double Min_Vel,
                                       double Max_Vel, double stop_Vel, double acc_time, double dec_time,
                                       double smooth_time, uint16_t posi_mode) {
  if (pax::check_axis(connect_no, axis) != kOk) return kErrArg;
  // Seven values in the order the command expects, matching kExternParams. Slots 4 and 5 are times
  // here, and the 0 passed below selects the time command.
  const double p[] = {TargetPos, Min_Vel, Max_Vel, stop_Vel, acc_time, dec_time, smooth_time};
  const int rc = RVPAX_Motion_Pmove_Start_Extern(connect_no, axis, posi_mode, p, 0);
  trace(rc,
        "%s,L:%u,pax_pmove_extern_unit:ConnectNo:%d,axis:%d,TargetPos:%f,Min_Vel:%f,Max_Vel:%f,stop_Vel:%f,"
        "acc_time:%f,dec_time:%f,smooth_time:%f,posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, TargetPos, Min_Vel, Max_Vel, stop_Vel, acc_time, dec_time,
        smooth_time, posi_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_pmove_extern_unit_acc(uint16_t connect_no, uint16_t axis, double TargetPos, double Min_Vel,
                                           double Max_Vel, double stop_Vel, double acc, double dec,
                                           double smooth_time, uint16_t posi_mode) {
  if (pax::check_axis(connect_no, axis) != kOk) return kErrArg;
  // Same layout as in the time variant, with accelerations in slots 4 and 5; the 1 passed below
  // selects the command that reads them so. Mixing up the flag would turn seconds into
  // accelerations without an error.
  const double p[] = {TargetPos, Min_Vel, Max_Vel, stop_Vel, acc, dec, smooth_time};
  const int rc = RVPAX_Motion_Pmove_Start_Extern(connect_no, axis, posi_mode, p, 1);
  trace(rc,
        "%s,L:%u,pax_pmove_extern_unit_acc:ConnectNo:%d,axis:%d,TargetPos:%f,Min_Vel:%f,Max_Vel:%f,stop_Vel:%f,"
        "acc:%f,dec:%f,smooth_time:%f,posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, TargetPos, Min_Vel, Max_Vel, stop_Vel, acc, dec, smooth_time,
        posi_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_pmove_unit_extern(uint16_t connect_no, uint16_t axis, double MidPos, double TargetPos,
                                       double Min_Vel, double Max_Vel, double stop_Vel, double acc_time,
                                       double dec_time, double smooth_time, uint16_t posi_mode) {
  if (pax::check_axis(connect_no, axis) != kOk) return kErrArg;
  // Eight values with MidPos in front, matching kExternMidParams.
  const double p[] = {MidPos, TargetPos, Min_Vel, Max_Vel, stop_Vel, acc_time, dec_time, smooth_time};
  const int rc = RVPAX_Motion_Pmove_Start_Extern_T(connect_no, axis, posi_mode, p);
  trace(rc,
        "%s,L:%u,pax_pmove_unit_extern:ConnectNo:%d,axis:%d,MidPos:%f,TargetPos:%f,Min_Vel:%f,Max_Vel:%f,"
        "stop_Vel:%f,acc_time:%f,dec_time:%f,smooth_time:%f,posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, MidPos, TargetPos, Min_Vel, Max_Vel, stop_Vel, acc_time, dec_time,
        smooth_time, posi_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_t_pmove_extern_unit(uint16_t connect_no, uint16_t axis, double MidPos, double TargetPos,
                                         double Min_Vel, double Max_Vel, double stop_Vel, double acc_time,
                                         double dec_time, uint16_t posi_mode) {
  if (pax::check_axis(connect_no, axis) != kOk) return kErrArg;
  // Uses the same eight-double command as pax_pmove_unit_extern, so the last slot must be filled:
  // the smoothing time is fixed at 0.
  const double p[] = {MidPos, TargetPos, Min_Vel, Max_Vel, stop_Vel, acc_time, dec_time, 0.0};
  const int rc = RVPAX_Motion_Pmove_Start_Extern_T(connect_no, axis, posi_mode, p);
  trace(rc,
        "%s,L:%u,pax_t_pmove_extern_unit:ConnectNo:%d,axis:%d,MidPos:%f,TargetPos:%f,Min_Vel:%f,Max_Vel:%f,"
        "stop_Vel:%f,acc_time:%f,dec_time:%f,posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, MidPos, TargetPos, Min_Vel, Max_Vel, stop_Vel, acc_time, dec_time,
        posi_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_pmove_extern_softstart_unit(uint16_t connect_no, uint16_t axis, double MidPos,
                                                 double TargetPos, double start_Vel, double Max_Vel,
                                                 double stop_Vel, double delay_time, double Max_Vel2,
                                                 double stop_vel2, double acc_time, double dec_time,
                                                 double smooth_time, uint16_t posi_mode) {
  // Eleven values, with delay_time at index 5 as kSoftStartDelay expects. The array is not const
  // because soft_start scales that slot in place. The trace below prints the parameter, so the log
  // shows the delay in the caller's unit.
  double p[] = {MidPos, TargetPos, start_Vel, Max_Vel, stop_Vel, delay_time,
                Max_Vel2, stop_vel2, acc_time, dec_time, smooth_time};
  const int rc = pax::soft_start(connect_no, axis, posi_mode, p);
  trace(rc,
        "%s,L:%u,pax_pmove_extern_softstart_unit:ConnectNo:%d,axis:%d,MidPos:%f,TargetPos:%f,start_Vel:%f,"
        "Max_Vel:%f,stop_Vel:%f,delay_time:%f,Max_Vel2:%f,stop_vel2:%f,acc_time:%f,dec_time:%f,smooth_time:%f,"
        "posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, MidPos, TargetPos, start_Vel, Max_Vel, stop_Vel, delay_time, Max_Vel2,
        stop_vel2, acc_time, dec_time, smooth_time, posi_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_t_pmove_extern_softstart_unit(uint16_t connect_no, uint16_t axis, double MidPos,
                                                   double TargetPos, double start_Vel, double Max_Vel,
                                                   double stop_Vel, double delay_time, double Max_Vel2,
                                                   double stop_vel2, double acc_time, double dec_time,
                                                   uint16_t posi_mode) {
  // The soft-start layout again, with the smoothing time in the last slot fixed at 0; the command
  // and the delay scaling are the same.
  double p[] = {MidPos, TargetPos, start_Vel, Max_Vel, stop_Vel, delay_time,
                Max_Vel2, stop_vel2, acc_time, dec_time, 0.0};
  const int rc = pax::soft_start(connect_no, axis, posi_mode, p);
  trace(rc,
        "%s,L:%u,pax_t_pmove_extern_softstart_unit:ConnectNo:%d,axis:%d,MidPos:%f,TargetPos:%f,start_Vel:%f,"
        "Max_Vel:%f,stop_Vel:%f,delay_time:%f,Max_Vel2:%f,stop_vel2:%f,acc_time:%f,dec_time:%f,posi_mode:%d,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, MidPos, TargetPos, start_Vel, Max_Vel, stop_Vel, delay_time, Max_Vel2,
        stop_vel2, acc_time, dec_time, posi_mode, rc);
  return api_result(rc);
}

// ---- in-motion change of position and speed ----

PAX_API uint16_t pax_pmove_change_pos_speed_config(uint16_t connect_no, uint16_t axis, double tar_vel,
                                                   double tar_rel_pos, uint16_t trig_mode, uint16_t source) {
  // The arguments after the axis are passed in reverse: this call has speed, position, trigger
  // mode, source, and the command layer wants source first. The two doubles, like the two u16
  // values, could be swapped without the compiler noticing.
  const int rc = pax::bad_connect(connect_no) ? kErrNoConnection
                                              : RVPAX_Motion_set_pmove_change_pos_speed_config(
                                                    connect_no, axis, source, trig_mode, tar_rel_pos, tar_vel);
  trace(rc,
        "%s,L:%u,pax_pmove_change_pos_speed_config:ConnectNo:%d,axis:%d,tar_vel:%f,tar_rel_pos:%f,trig_mode:%d,"
        "source:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, tar_vel, tar_rel_pos, trig_mode, source, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_pmove_change_pos_speed_config(uint16_t connect_no, uint16_t axis, double* tar_vel,
                                                       double* tar_rel_pos, uint16_t* trig_mode, uint16_t* source) {
  const int rc = pax::get_change_config(connect_no, axis, tar_vel, tar_rel_pos, trig_mode, source);
  trace(rc,
        "%s,L:%u,pax_get_pmove_change_pos_speed_config:ConnectNo:%d,axis:%d,tar_vel:%f,tar_rel_pos:%f,"
        "trig_mode:%d,source:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, rc == kOk && tar_vel ? *tar_vel : 0.0,
        rc == kOk && tar_rel_pos ? *tar_rel_pos : 0.0, trig_mode ? *trig_mode : 0, source ? *source : 0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_pmove_change_pos_speed_enable(uint16_t connect_no, uint16_t axis, uint16_t enable) {
  // Goes through the kChangeEnable entry: an enable above 255 is refused, and the trace uses the
  // names stored there.
  return api_result(pax::set_axis_setting(pax::kChangeEnable, __LINE__, connect_no, axis, enable));
}

PAX_API uint16_t pax_get_pmove_change_pos_speed_enable(uint16_t connect_no, uint16_t axis, uint16_t* enable) {
  return api_result(pax::get_axis_setting(pax::kChangeEnable, __LINE__, connect_no, axis, enable));
}

PAX_API uint16_t pax_get_pmove_change_pos_speed_state(uint16_t connect_no, uint16_t axis, uint16_t* trig_num,
                                                      double* trig_pos) {
  const int rc = pax::get_change_state(connect_no, axis, trig_num, trig_pos);
  trace(rc, "%s,L:%u,pax_get_pmove_change_pos_speed_state:ConnectNo:%d,axis:%d,trig_num:%d,trig_pos:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, trig_num ? *trig_num : 0, trig_pos ? *trig_pos : 0.0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_pmove_change_pos_speed_inbit(uint16_t connect_no, uint16_t axis, uint16_t inbit,
                                                  uint16_t enable) {
  int rc = kErrNoConnection;
  if (!pax::bad_connect(connect_no)) {
    // enable stands before inbit, opposite to the parameters. get_change_inbit reads its reply in
    // this same order. Neither value is range-checked here.
    const uint32_t words[3] = {axis, enable, inbit};
    rc = RVPAX_SendData32NMsg(connect_no, pax::kCmdSetChangeInbit, words, 3);
  }
  trace(rc, "%s,L:%u,pax_pmove_change_pos_speed_inbit:ConnectNo:%d,axis:%d,inbit:%d,enable:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, inbit, enable, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_pmove_change_pos_speed_inbit(uint16_t connect_no, uint16_t axis, uint16_t* inbit,
                                                      uint16_t* enable) {
  const int rc = pax::get_change_inbit(connect_no, axis, inbit, enable);
  trace(rc, "%s,L:%u,pax_get_pmove_change_pos_speed_inbit:ConnectNo:%d,axis:%d,inbit:%d,enable:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, inbit ? *inbit : 0, enable ? *enable : 0, rc);
  return api_result(rc);
}

// ---- sine oscillation ----

PAX_API uint16_t pax_sine_oscillate_unit(uint16_t connect_no, uint16_t Axis, double Amplitude, double Freqency) {
  // Tries the current command and, if the controller does not know it, the older one with the same
  // payload. The result logged is that of the last command sent.
  const int rc = pax::bad_connect(connect_no)
                     ? kErrNoConnection
                     : pax::send_axis_doubles_fallback(connect_no, pax::kCmdSine, pax::kCmdSineOld, Axis, Amplitude,
                                                       Freqency);
  trace(rc, "%s,L:%u,pax_sine_oscillate_unit:ConnectNo:%d,Axis:%d,Amplitude:%f,Freqency:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, Axis, Amplitude, Freqency, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_sine_oscillate_stop(uint16_t connect_no, uint16_t Axis) {
  // The pair of stop commands gets the same fallback as the start, so a controller that knows just
  // the older start can also be stopped.
  const int rc = pax::bad_connect(connect_no)
                     ? kErrNoConnection
                     : pax::send_axis_doubles_fallback(connect_no, pax::kCmdSineStop, pax::kCmdSineStopOld, Axis);
  trace(rc, "%s,L:%u,pax_sine_oscillate_stop:ConnectNo:%d,Axis:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no,
        Axis, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_sine_oscillate_set_amplitude_tacc(uint16_t connect_no, uint16_t Axis, double Tacc) {
  int rc = kErrNoConnection;
  if (!pax::bad_connect(connect_no)) {
    // Sent as one command without an older alternative, so a controller that does not know it
    // reports that to the caller.
    rc = std::isfinite(Tacc) ? pax::send_fields(connect_no, pax::kCmdSineTacc, Axis, Tacc) : kErrArg;
  }
  trace(rc, "%s,L:%u,pax_sine_oscillate_set_amplitude_tacc:ConnectNo:%d,Axis:%d,Tacc:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, Axis, Tacc, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_sine_oscillate_set_mode(uint16_t connect_no, uint16_t Axis, uint16_t mode) {
  return api_result(pax::set_axis_setting(pax::kSineMode, __LINE__, connect_no, Axis, mode));
}

PAX_API uint16_t pax_sine_oscillate_get_mode(uint16_t connect_no, uint16_t Axis, uint16_t* mode) {
  return api_result(pax::get_axis_setting(pax::kSineMode, __LINE__, connect_no, Axis, mode));
}

PAX_API uint16_t pax_follow_vector_speed_move(uint16_t connect_no, uint16_t Axis, uint16_t FollowAxisNum,
                                              const uint16_t* FollowAxisList, double ratio) {
  // The trace below logs the number of followed axes but not the list, which may be null or have
  // been refused for its length.
  const int rc = pax::follow_vector(connect_no, Axis, FollowAxisNum, FollowAxisList, ratio);
  trace(rc, "%s,L:%u,pax_follow_vector_speed_move:ConnectNo:%d,Axis:%d,FollowAxisNum:%d,ratio:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, Axis, FollowAxisNum, ratio, rc);
  return api_result(rc);
}

// ---- stop reason and run mode ----

PAX_API uint16_t pax_get_stop_reason(uint16_t connect_no, uint16_t axis, long* StopReason) {
  if (pax::bad_connect(connect_no)) return kErrNoConnection;
  uint32_t reason = 0;
  const int rc = pax::read_axis_u32(connect_no, pax::kCmdGetStopReason, axis, reason);
  // Once connected, StopReason is always written when given: the reason on success and 0 on
  // failure, so a 0 needs the return code beside it.
  if (StopReason != nullptr) *StopReason = rc == kOk ? static_cast<long>(reason) : 0;
  return api_result(rc);
}

PAX_API uint16_t pax_clear_stop_reason(uint16_t connect_no, uint16_t axis) {
  const int rc = pax::bad_connect(connect_no) ? kErrNoConnection : RVPAX_Motion_ClearStopReason(connect_no, axis);
  trace(rc, "%s,L:%u,pax_clear_stop_reason:ConnectNo:%d,axis:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no,
        axis, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_axis_run_mode(uint16_t connect_no, uint16_t axis, uint16_t* run_mode) {
  // For axis 255 run_mode must point to an array with one entry per axis, otherwise to a single
  // value. No trace line is written here.
  return api_result(pax::get_run_mode(connect_no, axis, run_mode));
}

// ---- decelerate-stop time and distance ----

PAX_API uint16_t pax_set_dec_stop_time(uint16_t connect_no, uint16_t axis, double time) {
  // The trace shows the time asked for. A time of 0 is logged as 0 although the count 1 is what
  // gets written.
  const int rc = pax::set_dec_stop_time(connect_no, axis, time);
  trace(rc, "%s,L:%u,pax_set_dec_stop_time:ConnectNo:%d,axis:%d,time:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, time, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_dec_stop_time(uint16_t connect_no, uint16_t axis, double* time) {
  // Keeps the value for the trace apart from the caller's pointer, which may be null. It stays 0
  // when the axis index is refused.
  double value = 0;
  const int rc = pax::get_thousandths(connect_no, pax::setting::kDecStopTime, axis, time, value);
  trace(rc, "%s,L:%u,pax_get_dec_stop_time:ConnectNo:%d,axis:%d,time:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, value, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_dec_stop_dist_unit(uint16_t connect_no, uint16_t axis, double dist) {
  const int rc = pax::set_dec_stop_dist(connect_no, axis, dist);
  trace(rc, "%s,L:%u,pax_set_dec_stop_dist_unit:ConnectNo:%d,axis:%d,dist:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, dist, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_dec_stop_dist_unit(uint16_t connect_no, uint16_t axis, double* dist) {
  double value = 0;
  // Same reading as for the stop time, from the distance setting; a failed exchange again hands
  // back 4294967.295.
  const int rc = pax::get_thousandths(connect_no, pax::setting::kDecStopDistUnit, axis, dist, value);
  trace(rc, "%s,L:%u,pax_get_dec_stop_dist_unit:ConnectNo:%d,axis:%d,dist:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, value, rc);
  return api_result(rc);
}

// ---- torque of bus axes ----

PAX_API uint16_t zels_torque_move(uint16_t connect_no, uint16_t axis, int32_t Torque, uint16_t PosLimitValid,
                                  double PosLimitValue, uint16_t PosMode) {
  int rc = kErrNoConnection;
  if (!pax::bad_connect(connect_no)) {
    // PosLimitValue must be finite even when PosLimitValid is 0, because the field is sent in
    // either case.
    rc = std::isfinite(PosLimitValue)
             ? pax::send_fields(connect_no, pax::kCmdTorqueMove, axis, Torque, PosLimitValid, PosLimitValue, PosMode)
             : kErrArg;
  }
  trace(rc,
        "%s,L:%u,zels_torque_move:ConnectNo:%d,axis:%d,Torque:%d,PosLimitValid:%d,PosLimitValue:%f,PosMode:%d,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, Torque, PosLimitValid, PosLimitValue, PosMode, rc);
  return api_result(rc);
}

PAX_API uint16_t zels_change_torque(uint16_t connect_no, uint16_t axis, int32_t Torque) {
  // The packet is built from the argument types, so Torque has to remain an int32_t behind the u16
  // axis. Changing a parameter's type here would change the layout on the wire.
  const int rc = pax::bad_connect(connect_no) ? kErrNoConnection
                                              : pax::send_fields(connect_no, pax::kCmdChangeTorque, axis, Torque);
  trace(rc, "%s,L:%u,zels_change_torque:ConnectNo:%d,axis:%d,Torque:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, Torque, rc);
  return api_result(rc);
}

PAX_API uint16_t zels_torque_set_delay_cycle(uint16_t connect_no, uint16_t axis, int32_t delay_cycle) {
  // delay_cycle is passed on without a range check; negative numbers are sent as they are.
  const int rc = pax::bad_connect(connect_no) ? kErrNoConnection
                                              : pax::send_fields(connect_no, pax::kCmdTorqueDelay, axis, delay_cycle);
  trace(rc, "%s,L:%u,zels_torque_set_delay_cycle:ConnectNo:%d,axis:%d,delay_cycle:%d,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, delay_cycle, rc);
  return api_result(rc);
}

PAX_API uint16_t zels_get_torque(uint16_t connect_no, uint16_t axis, int32_t* Torque) {
  const int rc = pax::get_torque(connect_no, axis, Torque);
  // get_torque leaves the caller's variable alone on failure, so the trace prints 0 then instead
  // of reading an old or unset value.
  trace(rc, "%s,L:%u,zels_get_torque:ConnectNo:%d,axis:%d,Torque:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no,
        axis, rc == kOk && Torque ? *Torque : 0, rc);
  return api_result(rc);
}

// ---- older entry points: nothing is sent ----

PAX_API uint16_t pax_pmove(uint16_t, uint16_t, long, uint16_t) { return kErrObsolete; }
// The parameters are unnamed and not looked at, so even a bad connection number is answered with
// kErrObsolete, and no trace line is written.
PAX_API uint16_t pax_t_pmove_unit(uint16_t, uint16_t, double, uint16_t) { return kErrObsolete; }
PAX_API uint16_t pax_ex_t_pmove_unit(uint16_t, uint16_t, double, uint16_t) { return kErrObsolete; }
PAX_API uint16_t pax_s_pmove_unit(uint16_t, uint16_t, double, uint16_t) { return kErrObsolete; }
PAX_API uint16_t pax_ex_s_pmove_unit(uint16_t, uint16_t, double, uint16_t) { return kErrObsolete; }
PAX_API uint16_t pax_change_speed(uint16_t, uint16_t, double, double) { return kErrObsolete; }
PAX_API uint16_t pax_reset_target_position(uint16_t, uint16_t, long) { return kErrObsolete; }
PAX_API uint16_t pax_update_target_position(uint16_t, uint16_t, long) { return kErrObsolete; }
PAX_API uint16_t pax_SetDecStopTime(uint16_t, uint16_t, double) { return kErrObsolete; }
// The pointer is ignored as well: the caller's variable keeps its old contents, as it does in
// pax_get_dec_stop_dist.
PAX_API uint16_t pax_GetDecStopTime(uint16_t, uint16_t, double*) { return kErrObsolete; }
PAX_API uint16_t pax_set_dec_stop_dist(uint16_t, uint16_t, long) { return kErrObsolete; }
PAX_API uint16_t pax_get_dec_stop_dist(uint16_t, uint16_t, long*) { return kErrObsolete; }

}  // extern "C"
