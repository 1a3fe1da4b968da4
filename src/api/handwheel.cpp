// Handwheel: axis and ratio lists, mode, indices, emergency-stop level, start and stop, the
// single- and multi-axis set-ups built on them, and the older handwheel commands.
#include <algorithm>

#include "api/axis_config.h"
#include "api/common.h"
#include "api/errors.h"
#include "command/settings.h"
#include "pax/pax_axis_config.h"
#include "support/trace.h"

namespace pax {
namespace {

// Carries handwheel commands to a motion controller in two exported layers over shared helpers.
// The RVPAX_ calls narrow values to the packet's field widths, make one exchange and unpack its
// reply; the pax_ calls sit on top of them and mostly turn their result codes into the public
// return type. Ratios are doubles above the command layer and 32-bit hundredths below it. The
// set-up calls chain three commands in a fixed order, mode, axis list, ratios, and the matching
// reads use the same selectors. Nothing is remembered between calls.
enum : uint16_t {
  kCmdHandWheelConfig = 39,
  kCmdHandWheelSet = 40,
  kCmdHandWheelEnter = 41,
  kCmdSetAxisList = 354,
  kCmdGetAxisList = 355,
  kCmdSetRatioList = 356,
  kCmdGetRatioList = 357,
  kCmdSetMode = 358,
  kCmdGetMode = 359,
  kCmdSetIndex = 360,
  kCmdGetIndex = 361,
  kCmdMove = 362,
  kCmdStop = 363,
  kCmdGetInput = 368,
};

// Also sizes the local arrays that lists are built in or read into, so a count must be compared
// with it before such an array is filled.
constexpr uint16_t kMaxListed = 255;        // lists travel with a one-byte count
constexpr uint16_t kMaxSetupAxes = 64;      // the multi-axis set-up serves at most this many
// Counted from the start of the reply, head included: a 10-byte head and the 4-byte word put ratio
// i at 14 + 4 * i, so ratio 2 lies at byte 22.
constexpr size_t kRatioReplyAt = 14;        // the ratios follow a word the reply starts with
// Two selectors, the count and these 4 bytes make a 7-byte payload.
constexpr size_t kRatioRequestPadding = 4;  // the ratio read is 13 bytes long
constexpr size_t kInputBytes = 3;
constexpr double kRatioScale = 100.0;  // ratios travel with two decimals
// The set-up writes and the set-up reads share this selector and the ratio selector below.
// Changing them on one side only would make a read return other entries than the set-up stored.
constexpr uint16_t kSetupSelector = 0;
constexpr uint16_t kSetupRatioSelector = 255;
constexpr uint16_t kSetupSecondMode = 0;
constexpr uint16_t kEmgLevelBit = 1;

// A list of n one-byte entries (n above 255, or an entry above 255: 2).
int put_byte_list(PacketWriter& w, uint16_t n, const uint16_t* list) {
  // A null list is accepted when n is 0; the packet then carries just the zero count.
  if (n > kMaxListed || (n > 0 && list == nullptr)) return kErrArg;
  w.put(static_cast<uint8_t>(n));
  for (uint16_t i = 0; i < n; ++i) {
    // On failure the count and the earlier entries are already in the packet, so the caller has to
    // drop it rather than send it.
    if (!fit_bytes(list[i])) return kErrArg;
    w.put(static_cast<uint8_t>(list[i]));
  }
  return kOk;
}

// A pair of one-byte values at reply bytes 10 and 11.
int read_pair(uint16_t connect_no, uint16_t command, uint16_t* first, uint16_t* second) {
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(connect_no, command, reply);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint8_t a = 0, b = 0;
  // Both bytes are read before either output is written, so a one-byte reply gives 503 and leaves
  // the caller's values alone.
  if (!r.field(0, a) || !r.field(1, b)) return kErrReply;
  // The set-up reads pass null for the second value, so this relies on deliver accepting a null
  // pointer.
  deliver(first, a);
  deliver(second, b);
  return kOk;
}

int send_pair(uint16_t connect_no, uint16_t command, uint16_t first, uint16_t second) {
  // Without this check the casts below would turn 256 into 0 and send a different value that looks
  // valid.
  if (!fit_bytes(first, second)) return kErrArg;
  return send_fields(connect_no, command, static_cast<uint8_t>(first), static_cast<uint8_t>(second));
}

// Ratios as the controller keeps them: x 100, truncated toward zero (NaN or out of range: 2).
bool scale_ratios(uint16_t n, const double* ratios, int32_t* out) {
  // out must have room for n entries; the function can't check that, so its callers limit n to 255
  // first.
  if (n > 0 && ratios == nullptr) return false;
  for (uint16_t i = 0; i < n; ++i) {
    // 1.239 becomes 123, which reads back as 1.23. Entries before a refused one are already
    // stored, so out is complete only when the result is true.
    if (!to_i32(ratios[i], kRatioScale, out[i])) return false;
  }
  return true;
}

int set_ratio_list(uint16_t connect_no, uint16_t sel, uint16_t ratio_sel, uint16_t n, const double* ratios) {
  // Has to come before the scaling, which would otherwise write past the end of scaled.
  if (n > kMaxListed) return kErrArg;
  int32_t scaled[kMaxListed];
  if (!scale_ratios(n, ratios, scaled)) return kErrArg;
  return RVPAX_HWSetRatioList(connect_no, sel, ratio_sel, n, scaled);
}

int get_ratio_list(uint16_t connect_no, uint16_t sel, uint16_t ratio_sel, uint16_t n, double* ratios) {
  if (n > kMaxListed || (n > 0 && ratios == nullptr)) return kErrArg;
  int32_t raw[kMaxListed];
  const int rc = RVPAX_HWGetRatioList(connect_no, sel, ratio_sel, n, raw);
  if (rc != kOk) return rc;
  // The divisor is a double, so 123 gives 1.23 and not 1. On a failed read the loop is not reached
  // and ratios keeps its contents.
  for (uint16_t i = 0; i < n; ++i) ratios[i] = raw[i] / kRatioScale;
  return kOk;
}

int set_axis_list(uint16_t connect_no, uint16_t sel, uint16_t n, const uint16_t* list) {
  // The call comes before the trace because the trace line carries its result code.
  const int rc = RVPAX_HWSetAxisList(connect_no, sel, n, list);
  trace(rc, "%s,L:%u,pax_handwheel_set_axislist:ConnectNo:%d,AxisSelIndex:%d,AxisNum:%d,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, sel, n, rc);
  // Entries are printed only for a list the call could take whole.
  if (list != nullptr && n <= kMaxListed) {
    for (uint16_t i = 0; i < n; ++i) trace(rc, "AxisList[%d]:%d\r\n", i, list[i]);
  }
  return rc;
}

// Mode, axis list of selector 0, ratios: everything is checked before the first packet, so a
// bad ratio or axis leaves the handwheel as it was.
int setup(uint16_t connect_no, uint16_t inmode, uint16_t n, const uint16_t* axes, const double* ratios) {
  int32_t scaled[kMaxListed];
  // The order of the tests matters: n is limited before scale_ratios fills scaled, and || stops at
  // the first test that fails.
  if (n > kMaxListed || (n > 0 && axes == nullptr) || !fit_bytes(inmode) || !scale_ratios(n, ratios, scaled)) {
    return kErrArg;
  }
  // RVPAX_HWSetAxisList makes the same check, but by then the new mode would already have been
  // sent.
  for (uint16_t i = 0; i < n; ++i) {
    if (!fit_bytes(axes[i])) return kErrArg;
  }
  // Each step runs only if the one before it succeeded, and nothing is rolled back: if the axis
  // list is refused by the controller, the new mode stays and the ratios are not sent.
  int rc = RVPAX_HWSetMode(connect_no, inmode, kSetupSecondMode);
  if (rc == kOk) rc = set_axis_list(connect_no, kSetupSelector, n, axes);
  if (rc == kOk) rc = RVPAX_HWSetRatioList(connect_no, kSetupSelector, kSetupRatioSelector, n, scaled);
  return rc;
}

int single_axis_setup(uint16_t connect_no, uint16_t axis, uint16_t inmode, double multi) {
  // The two parameters serve as one-entry arrays; they live until setup returns, which is as long
  // as they are needed. An axis above 255 is refused there.
  return setup(connect_no, inmode, 1, &axis, &multi);
}

// The fourth output is set to 0 in every case. Mode, axis list and ratio are all read even
// after a failure; the first failure is returned and the outputs are written on success. The
// axis list is read but not returned.
int read_single_axis_setup(uint16_t connect_no, uint16_t* inmode, double* multi, double* reserved) {
  deliver(reserved, 0.0);
  uint16_t mode = 0, n = 0;
  double ratio = 0;
  const int mode_rc = RVPAX_HWGetMode(connect_no, &mode, nullptr);
  // n is passed only because the axis list read refuses a null count. Its value is dropped, but a
  // failure of this read still fails the whole call.
  const int list_rc = RVPAX_HWGetAxisList(connect_no, kSetupSelector, &n, nullptr);
  const int ratio_rc = get_ratio_list(connect_no, kSetupSelector, kSetupRatioSelector, 1, &ratio);
  // Picks the code by order of the exchanges: if the list gives 503 and the ratio read fails too,
  // 503 is returned.
  const int rc = mode_rc != kOk ? mode_rc : list_rc != kOk ? list_rc : ratio_rc;
  if (rc != kOk) return rc;
  deliver(inmode, mode);
  deliver(multi, ratio);
  return kOk;
}

int multi_axis_setup(uint16_t connect_no, uint16_t inmode, uint16_t n, const uint16_t* axes, const double* ratios) {
  // Tested before the arguments, so a bad connection number wins over a bad axis count.
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (n > kMaxSetupAxes) return kErrArg;
  return setup(connect_no, inmode, n, axes, ratios);
}

// Mode, the axis list of selector 0 (at most 64 entries kept), then as many ratios. A failed
// mode read does not stop the others; the first failure is returned, and the outputs (axes
// and ratios: 64 entries each) are written only on success.
int read_multi_axis_setup(uint16_t connect_no, uint16_t* inmode, uint16_t* n, uint16_t* axes, double* ratios) {
  uint16_t mode = 0, count = 0;
  // Holds 255 entries, not 64, because the axis list read takes no capacity and stores as many
  // entries as the reply counts. The cut to 64 comes afterwards.
  uint16_t listed[kMaxListed];
  double values[kMaxSetupAxes];
  const int mode_rc = RVPAX_HWGetMode(connect_no, &mode, nullptr);
  int rc = RVPAX_HWGetAxisList(connect_no, kSetupSelector, &count, listed);
  // If 70 axes are listed, the first 64 are kept and 64 ratios are asked for, which is all that
  // values can hold. After a failed list read count is still 0.
  if (count > kMaxSetupAxes) count = kMaxSetupAxes;
  if (rc == kOk) rc = get_ratio_list(connect_no, kSetupSelector, kSetupRatioSelector, count, values);
  // The mode was read first, so its failure replaces a later one.
  if (mode_rc != kOk) rc = mode_rc;
  if (rc != kOk) return rc;
  deliver(inmode, mode);
  deliver(n, count);
  if (axes != nullptr) std::copy(listed, listed + count, axes);
  if (ratios != nullptr) std::copy(values, values + count, ratios);
  return kOk;
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::deliver;
using pax::fit_bytes;
using pax::kErrArg;
using pax::kErrNoConnection;
using pax::kErrReply;
using pax::kOk;
using pax::kPacketBuffer;
using pax::PacketWriter;
using pax::ReplyReader;

extern "C" {

// ---- command layer ----

PAX_API int RVPAX_HWSetAxisList(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t AxisNum,
                                const uint16_t* AxisList) {
  if (!fit_bytes(AxisSelIndex)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, pax::kCmdSetAxisList);
  w.put(static_cast<uint8_t>(AxisSelIndex));
  const int rc = pax::put_byte_list(w, AxisNum, AxisList);
  // A list that was refused never reaches send_packet, so no half-filled request goes out.
  return rc != kOk ? rc : pax::send_packet(connect_no, w, reply);
}

PAX_API int RVPAX_HWGetAxisList(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t* AxisNum, uint16_t* AxisList) {
  // The count is required because the caller can't interpret the entries without it; the list
  // itself may be null to get the count alone. A list that is given needs room for up to 255
  // entries.
  if (AxisNum == nullptr || !fit_bytes(AxisSelIndex)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = pax::exchange_fields(connect_no, pax::kCmdGetAxisList, reply, static_cast<uint8_t>(AxisSelIndex));
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint8_t n = 0;
  // The entries start one byte after the head, behind the count. A reply that counts 5 axes but
  // carries 4 gives 503 before either output is changed.
  if (!r.field(0, n) || !r.has(pax::kReplyHead + 1, n)) return kErrReply;
  *AxisNum = n;
  // A one-byte index is enough: n is at most 255, and the loop ends when i equals n, before i
  // could wrap.
  for (uint8_t i = 0; AxisList != nullptr && i < n; ++i) AxisList[i] = r.payload()[1 + i];
  return kOk;
}

PAX_API int RVPAX_HWSetRatioList(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t RatioSelIndex, uint16_t RatioNum,
                                 const int32_t* RatioList) {
  // These ratios are already hundredths, so 150 stands for 1.5; this layer does no scaling. The
  // count has to fit one byte like the selectors.
  if (!fit_bytes(AxisSelIndex, RatioSelIndex, RatioNum) || (RatioNum > 0 && RatioList == nullptr)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, pax::kCmdSetRatioList);
  w.put(static_cast<uint8_t>(AxisSelIndex)).put(static_cast<uint8_t>(RatioSelIndex));
  w.put(static_cast<uint8_t>(RatioNum)).array(RatioList, RatioNum);
  return pax::send_packet(connect_no, w, reply);
}

PAX_API int RVPAX_HWGetRatioList(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t RatioSelIndex, uint16_t RatioNum,
                                 int32_t* RatioList) {
  if (!fit_bytes(AxisSelIndex, RatioSelIndex, RatioNum) || (RatioNum > 0 && RatioList == nullptr)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  // The number of ratios wanted is part of the request, unlike the axis list read, where the reply
  // supplies the count.
  const int rc = pax::exchange_fields(connect_no, pax::kCmdGetRatioList, reply, static_cast<uint8_t>(AxisSelIndex),
                                      static_cast<uint8_t>(RatioSelIndex), static_cast<uint8_t>(RatioNum),
                                      pax::Gap{pax::kRatioRequestPadding});
  if (rc != kOk) return rc;
  // copy takes its offset from the start of the reply, while field counts from the payload. A
  // reply too short for all RatioNum words gives 503.
  return ReplyReader(reply).copy(pax::kRatioReplyAt, RatioList, size_t{RatioNum} * sizeof(int32_t)) ? kOk : kErrReply;
}

PAX_API int RVPAX_HWSetMode(uint16_t connect_no, uint16_t mode, uint16_t submode) {
  return pax::send_pair(connect_no, pax::kCmdSetMode, mode, submode);
}
PAX_API int RVPAX_HWGetMode(uint16_t connect_no, uint16_t* mode, uint16_t* submode) {
  return pax::read_pair(connect_no, pax::kCmdGetMode, mode, submode);
}
PAX_API int RVPAX_HWSetIndex(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t MultiIndex) {
  return pax::send_pair(connect_no, pax::kCmdSetIndex, AxisSelIndex, MultiIndex);
}
PAX_API int RVPAX_HWGetIndex(uint16_t connect_no, uint16_t* AxisSelIndex, uint16_t* MultiIndex) {
  return pax::read_pair(connect_no, pax::kCmdGetIndex, AxisSelIndex, MultiIndex);
}

PAX_API int RVPAX_HWMove(uint16_t connect_no, uint8_t value) {
  return RVPAX_SendData8Msg(connect_no, pax::kCmdMove, value);
}
PAX_API int RVPAX_HWStop(uint16_t connect_no) { return RVPAX_SendNoDataMsg(connect_no, pax::kCmdStop); }

PAX_API int RVPAX_Motion_HandWheel_Set(uint16_t connect_no, uint16_t first, uint16_t second, uint16_t third) {
  // Only the first two values are narrowed to a byte; third travels as a full 16-bit word and
  // needs no check.
  if (!fit_bytes(first, second)) return kErrArg;
  return pax::send_fields(connect_no, pax::kCmdHandWheelSet, static_cast<uint8_t>(first), static_cast<uint8_t>(second),
                          third);
}

PAX_API int RVPAX_Motion_HandWheel_GetConfig(uint16_t connect_no, uint16_t selector, uint16_t* value, uint8_t* flag) {
  if (!fit_bytes(selector)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = pax::exchange_fields(connect_no, pax::kCmdHandWheelConfig, reply, static_cast<uint8_t>(selector));
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint16_t v = 0;
  uint8_t f = 0;
  // The flag follows the two-byte value, hence offset 2. Both are read before either output is
  // written, so a short reply changes neither.
  if (!r.field(0, v) || !r.field(2, f)) return kErrReply;
  deliver(value, v);
  deliver(flag, f);
  return kOk;
}

PAX_API int RVPAX_Motion_HandWheel_Enter(uint16_t connect_no, uint8_t value) {
  return RVPAX_SendData8Msg(connect_no, pax::kCmdHandWheelEnter, value);
}

// ---- lists, modes and indices ----

PAX_API uint16_t pax_handwheel_set_axislist(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t AxisNum,
                                            const uint16_t* AxisList) {
  return api_result(pax::set_axis_list(connect_no, AxisSelIndex, AxisNum, AxisList));
}

PAX_API uint16_t pax_handwheel_get_axislist(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t* AxisNum,
                                            uint16_t* AxisList) {
  return api_result(RVPAX_HWGetAxisList(connect_no, AxisSelIndex, AxisNum, AxisList));
}

PAX_API uint16_t pax_handwheel_set_ratiolist(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t RatioSelIndex,
                                             uint16_t RatioNum, const double* RatioList) {
  return api_result(pax::set_ratio_list(connect_no, AxisSelIndex, RatioSelIndex, RatioNum, RatioList));
}

PAX_API uint16_t pax_handwheel_get_ratiolist(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t RatioSelIndex,
                                             uint16_t RatioNum, double* RatioList) {
  return api_result(pax::get_ratio_list(connect_no, AxisSelIndex, RatioSelIndex, RatioNum, RatioList));
}

PAX_API uint16_t pax_handwheel_set_mode(uint16_t connect_no, uint16_t mode, uint16_t submode) {
  return api_result(RVPAX_HWSetMode(connect_no, mode, submode));
}
PAX_API uint16_t pax_handwheel_get_mode(uint16_t connect_no, uint16_t* mode, uint16_t* submode) {
  return api_result(RVPAX_HWGetMode(connect_no, mode, submode));
}
PAX_API uint16_t pax_handwheel_set_index(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t MultiIndex) {
  return api_result(RVPAX_HWSetIndex(connect_no, AxisSelIndex, MultiIndex));
}
PAX_API uint16_t pax_handwheel_get_index(uint16_t connect_no, uint16_t* AxisSelIndex, uint16_t* MultiIndex) {
  return api_result(RVPAX_HWGetIndex(connect_no, AxisSelIndex, MultiIndex));
}

PAX_API uint16_t pax_handwheel_set_emg_logic(uint16_t connect_no, uint16_t emg_logic) {
  // Just the low bit is stored: 2 is sent as 0 and 3 as 1, without an error.
  return api_result(RVPAX_SetSettinguint16(connect_no, pax::setting::kHandwheelEmgLogic, pax::setting::kIndexController,
                                           emg_logic & pax::kEmgLevelBit));
}

// A failed read reports level 1 (the all-ones value's low bit) and returns the read's code.
PAX_API uint16_t pax_handwheel_get_emg_logic(uint16_t connect_no, uint16_t* emg_logic) {
  uint16_t v = 0;
  const int rc = pax::get_setting_u16(connect_no, pax::setting::kHandwheelEmgLogic, pax::setting::kIndexController, v);
  // Written whatever the result, unlike the list, mode and index reads, so callers must look at
  // the return code before using the level.
  deliver(emg_logic, v & pax::kEmgLevelBit);
  return api_result(rc);
}

PAX_API uint16_t pax_handwheel_get_input(uint16_t connect_no, uint16_t* input1, uint16_t* input2, uint16_t* input3) {
  if (input1 == nullptr || input2 == nullptr || input3 == nullptr) return kErrArg;
  uint8_t reply[kPacketBuffer];
  int rc = pax::exchange_fields(connect_no, pax::kCmdGetInput, reply);
  if (rc != kOk) return api_result(rc);
  const ReplyReader r(reply);
  // Requires exactly three bytes, which makes the indexing below valid: a longer reply gives 100,
  // a shorter one 503, and the outputs stay as they were.
  if ((rc = pax::check_run(r, pax::kInputBytes, pax::kInputBytes)) != kOk) return api_result(rc);
  *input1 = r.payload()[0];
  *input2 = r.payload()[1];
  *input3 = r.payload()[2];
  return kOk;
}

// The controller takes the start code as one byte: its low byte is sent.
PAX_API uint16_t pax_handwheel_move(uint16_t connect_no, uint16_t value) {
  // The mask means that 256 is sent as 0 and 257 as 1; no value is refused.
  return api_result(RVPAX_HWMove(connect_no, static_cast<uint8_t>(value & 0xFF)));
}
PAX_API uint16_t pax_handwheel_stop(uint16_t connect_no) { return api_result(RVPAX_HWStop(connect_no)); }

// ---- set-ups ----

PAX_API uint16_t pax_set_handwheel_inmode_decimals(uint16_t connect_no, uint16_t axis, uint16_t inmode, double multi,
                                                   uint16_t reserved) {
  (void)reserved;
  return api_result(pax::single_axis_setup(connect_no, axis, inmode, multi));
}

PAX_API uint16_t pax_get_handwheel_inmode_decimals(uint16_t connect_no, uint16_t axis, uint16_t* inmode, double* multi,
                                                   double* reserved) {
  (void)axis;
  // axis plays no part: the result is the mode and the first ratio of selector 0, whichever axis
  // the caller names.
  return api_result(pax::read_single_axis_setup(connect_no, inmode, multi, reserved));
}

PAX_API uint16_t pax_set_handwheel_inmode(uint16_t connect_no, uint16_t axis, uint16_t inmode, int32_t multi,
                                          uint16_t reserved) {
  // The whole ratio is widened to double and still multiplied by 100 further down, so 21474836 is
  // the largest that fits 32 bits; 21474837 gives 2.
  return pax_set_handwheel_inmode_decimals(connect_no, axis, inmode, multi, reserved);
}

PAX_API uint16_t pax_get_handwheel_inmode(uint16_t connect_no, uint16_t axis, uint16_t* inmode, int32_t* multi,
                                          double* reserved) {
  double m = 0;
  const uint16_t rc = pax_get_handwheel_inmode_decimals(connect_no, axis, inmode, &m, reserved);
  // The fraction is cut off: a stored 1.75 is returned as 1. On failure multi is left alone,
  // although reserved has already been set to 0.
  if (rc == kOk) deliver(multi, static_cast<int32_t>(m));
  return rc;
}

PAX_API uint16_t pax_set_handwheel_inmode_extern_decimals(uint16_t connect_no, uint16_t inmode, uint16_t AxisNum,
                                                          const uint16_t* AxisList, const double* multi) {
  return api_result(pax::multi_axis_setup(connect_no, inmode, AxisNum, AxisList, multi));
}

PAX_API uint16_t pax_get_handwheel_inmode_extern_decimals(uint16_t connect_no, uint16_t* inmode, uint16_t* AxisNum,
                                                          uint16_t* AxisList, double* multi) {
  return api_result(pax::read_multi_axis_setup(connect_no, inmode, AxisNum, AxisList, multi));
}

PAX_API uint16_t pax_set_handwheel_inmode_extern(uint16_t connect_no, uint16_t inmode, uint16_t AxisNum,
                                                 const uint16_t* AxisList, const int32_t* multi) {
  // Repeats the test of the decimals call so that both variants report a bad connection number
  // ahead of bad arguments.
  if (pax::bad_connect(connect_no)) return kErrNoConnection;
  // The limit protects the 64-entry array below. A null AxisList is not tested here; setup refuses
  // it when AxisNum is above 0.
  if (AxisNum > pax::kMaxSetupAxes || (AxisNum > 0 && multi == nullptr)) return kErrArg;
  double ratios[pax::kMaxSetupAxes];
  for (uint16_t i = 0; i < AxisNum; ++i) ratios[i] = multi[i];
  return pax_set_handwheel_inmode_extern_decimals(connect_no, inmode, AxisNum, AxisList, ratios);
}

PAX_API uint16_t pax_get_handwheel_inmode_extern(uint16_t connect_no, uint16_t* inmode, uint16_t* AxisNum,
                                                 uint16_t* AxisList, int32_t* multi) {
  // A local count is needed for the loop below even when the caller passes a null AxisNum.
  uint16_t n = 0;
  // 64 entries are enough because the read beneath cuts the count to 64 before it copies ratios.
  double ratios[pax::kMaxSetupAxes];
  const uint16_t rc = pax_get_handwheel_inmode_extern_decimals(connect_no, inmode, &n, AxisList, ratios);
  if (rc != kOk) return rc;
  deliver(AxisNum, n);
  // Each ratio is cut toward zero, so 0.5 comes back as 0; the decimals call is the one that keeps
  // fractions.
  for (uint16_t i = 0; multi != nullptr && i < n; ++i) multi[i] = static_cast<int32_t>(ratios[i]);
  return kOk;
}

}  // extern "C"
