// Watchdog and IO check: the host watchdog (plain and indexed), its action event mask and
// timer reset, and the controller's IO check configuration.

#include "api/axis_config.h"
#include "api/common.h"
#include "api/errors.h"
#include "command/settings.h"
#include "pax/pax_axis_config.h"
#include "support/trace.h"

namespace pax {
namespace {

enum : uint16_t {
  // The two extern codes are used with an index in the request; 438 and 439 are used without one.
  kCmdSetWatchdogExtern = 418,
  kCmdGetWatchdogExtern = 419,
  kCmdSetWatchdog = 438,
  kCmdGetWatchdog = 439,
  kCmdSetIoCheck = 440,
  kCmdGetIoCheck = 441,
};

// The nine bytes match the f64 period and the u8 enable of the write, behind the 6-byte head.
constexpr size_t kGetWatchdogPadding = 9;  // the read is as long as the write: 15 bytes
// The ten bytes match the six values of the write: 2 + 1 + 2 + 2 + 2 + 1.
constexpr size_t kGetIoCheckPadding = 10;  // the read is as long as the write: 16 bytes
constexpr uint8_t kTimerReset = 0;
constexpr uint8_t kStopIoCheck = 0;

// Both checks come before anything is sent. The enable value arrives as 16 bits but travels as one
// byte, so fit_bytes has to pass before the cast, and a NaN or infinite period is refused with the
// same code.
int set_watchdog(uint16_t connect_no, double timer_period, uint16_t enable) {
  if (!fit_bytes(enable) || !all_finite(timer_period)) return kErrArg;
  return send_fields(connect_no, kCmdSetWatchdog, timer_period, static_cast<uint8_t>(enable));
}

// Applies the same checks as set_watchdog and puts the index ahead of the period. The index is not
// range-checked here.
int set_watchdog_extern(uint16_t connect_no, uint16_t index, double timer_period, uint16_t enable) {
  if (!fit_bytes(enable) || !all_finite(timer_period)) return kErrArg;
  return send_fields(connect_no, kCmdSetWatchdogExtern, index, timer_period, static_cast<uint8_t>(enable));
}

// Both watchdog reads answer f64 period at reply byte 10 and the u8 enable at 18.
template <class... In>
int get_watchdog(uint16_t connect_no, uint16_t command, double* timer_period, uint16_t* enable, In... in) {
  // The trailing arguments become the request fields, which lets one function serve both commands:
  // the plain read passes a Gap, the indexed read passes its index.
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(connect_no, command, reply, in...);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  double period = 0;
  uint8_t en = 0;
  // The offsets count from the end of the 10-byte reply head, so the enable byte at 8 follows the
  // 8-byte period and the reply must be at least 19 bytes long. Both fields are decoded before
  // either is delivered, so a short reply changes no output.
  if (!r.field(0, period) || !r.field(8, en)) return kErrReply;
  deliver(timer_period, period);
  deliver(enable, en);
  return kOk;
}

// The six IO check values in packet order: u16, u8, u16, u16, u16, u8.
struct IoCheck {
  // The zero defaults matter: pax_get_io_check_control traces these members even when the read
  // failed. The struct cannot be copied from the packet as a block, because v3 sits at offset 3
  // there but is aligned to an even offset in memory.
  uint16_t v1 = 0;
  uint8_t v2 = 0;
  uint16_t v3 = 0, v4 = 0, v5 = 0;
  uint8_t v6 = 0;
};

// Decodes into a local copy and assigns it only when all six fields were present, so c keeps its
// previous contents on failure.
int get_io_check(uint16_t connect_no, IoCheck& c) {
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(connect_no, kCmdGetIoCheck, reply, Gap{kGetIoCheckPadding});
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  IoCheck got;
  // Each offset is the sum of the widths before it: 0, 2, 3, 5, 7 and 9. The last byte therefore
  // needs a reply of at least 10 + 10 = 20 bytes.
  if (!r.field(0, got.v1) || !r.field(2, got.v2) || !r.field(3, got.v3) || !r.field(5, got.v4) ||
      !r.field(7, got.v5) || !r.field(9, got.v6)) {
    return kErrReply;
  }
  c = got;
  return kOk;
}

// Shared by both IO check reads, which call it only after kOk so that a failed read leaves the
// caller's variables alone.
void deliver_io_check(const IoCheck& c, uint16_t* p1, uint8_t* p2, uint16_t* p3, uint16_t* p4, uint16_t* p5,
                      uint8_t* p6) {
  deliver(p1, c.v1);
  deliver(p2, c.v2);
  deliver(p3, c.v3);
  deliver(p4, c.v4);
  deliver(p5, c.v5);
  deliver(p6, c.v6);
}

int set_byte(uint16_t connect_no, uint16_t id, uint16_t index, uint16_t value) {
  // The cast keeps the low 8 bits and reports no error: 0x0103 is sent as 0x03, and 0x0100 as 0.
  // Callers with a wider value have to accept that or check it first.
  return RVPAX_SetSettinguint8(connect_no, id, index, static_cast<uint8_t>(value));
}

// The event mask is one byte: its high bits are not sent.
int set_event_mask(uint16_t connect_no, uint16_t index, uint16_t event_mask) {
  return set_byte(connect_no, setting::kWatchdogEventMask, index, event_mask);
}

// Gives the value twice: through event_mask for the caller, and in shown so that the trace can
// print it without touching the caller's pointer. Delivery does not depend on rc, so the mask
// means something only when the return code is kOk.
int get_event_mask(uint16_t connect_no, uint16_t index, uint16_t* event_mask, uint16_t& shown) {
  uint8_t v = 0;
  const int rc = get_setting_u8(connect_no, setting::kWatchdogEventMask, index, v);
  shown = v;
  deliver(event_mask, v);
  return rc;
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::bad_connect;
using pax::deliver;
using pax::fit_bytes;
using pax::kErrArg;
using pax::kErrNoConnection;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace;
namespace setting = pax::setting;

extern "C" {

// ---- command layer ----

PAX_API int RVPAX_Motion_Set_Watchdog_Enable(uint16_t connect_no, double timer_period, uint16_t enable) {
  // The functions of this layer return the plain int code and do not call bad_connect; the pax_
  // functions below add that check, the trace and the conversion by api_result.
  return pax::set_watchdog(connect_no, timer_period, enable);
}
PAX_API int RVPAX_Motion_Get_Watchdog_Enable(uint16_t connect_no, double* timer_period, uint16_t* enable) {
  // The gap brings the request to 6 + 9 = 15 bytes, the length of the matching write.
  return pax::get_watchdog(connect_no, pax::kCmdGetWatchdog, timer_period, enable, pax::Gap{pax::kGetWatchdogPadding});
}
PAX_API int RVPAX_Motion_Set_Watchdog_Enable_Extern(uint16_t connect_no, uint16_t index, double timer_period,
                                                    uint16_t enable) {
  return pax::set_watchdog_extern(connect_no, index, timer_period, enable);
}
PAX_API int RVPAX_Motion_Get_Watchdog_Enable_Extern(uint16_t connect_no, uint16_t index, double* timer_period,
                                                    uint16_t* enable) {
  // The index takes the place of the padding used by the plain read; the reply has the same
  // layout.
  return pax::get_watchdog(connect_no, pax::kCmdGetWatchdogExtern, timer_period, enable, index);
}

PAX_API int RVPAX_Motion_Set_Io_Check_Control(uint16_t connect_no, uint16_t para1, uint8_t para2, uint16_t para3,
                                              uint16_t para4, uint16_t para5, uint8_t para6) {
  // The values are passed on without range checks. Their order and types must match the fields of
  // IoCheck, since the read decodes the same layout.
  return pax::send_fields(connect_no, pax::kCmdSetIoCheck, para1, para2, para3, para4, para5, para6);
}

PAX_API int RVPAX_Motion_Get_Io_Check_Control(uint16_t connect_no, uint16_t* para1, uint8_t* para2, uint16_t* para3,
                                              uint16_t* para4, uint16_t* para5, uint8_t* para6) {
  pax::IoCheck c;
  const int rc = pax::get_io_check(connect_no, c);
  // The outputs are written together or not at all.
  if (rc == kOk) pax::deliver_io_check(c, para1, para2, para3, para4, para5, para6);
  return rc;
}

// ---- watchdog ----

PAX_API uint16_t pax_set_watchdog_enable(uint16_t connect_no, double timer_period, uint16_t enable) {
  // The pattern of the pax_ functions here: a bad connection number sets rc without calling the
  // command layer, and either way control reaches the trace and the return.
  const int rc =
      bad_connect(connect_no) ? kErrNoConnection : RVPAX_Motion_Set_Watchdog_Enable(connect_no, timer_period, enable);
  // The trace gets the command layer's own rc, while the caller gets it after api_result, so the
  // code in the log may differ from the returned one.
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,timer_period:%f,enable:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_set_watchdog_enable", connect_no, timer_period, enable, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_watchdog_enable(uint16_t connect_no, double* timer_period, uint16_t* enable) {
  // Local targets let the trace print the values without dereferencing the caller's pointers.
  // After a failure they are still 0 and the caller's variables are unchanged.
  double period = 0;
  uint16_t en = 0;
  const int rc =
      bad_connect(connect_no) ? kErrNoConnection : RVPAX_Motion_Get_Watchdog_Enable(connect_no, &period, &en);
  if (rc == kOk) {
    deliver(timer_period, period);
    deliver(enable, en);
  }
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,timer_period:%f,enable:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_get_watchdog_enable", connect_no, period, en, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_watchdog_action_event(uint16_t connect_no, uint16_t event_mask) {
  // The variant without an index addresses the setting at kIndexController; the extern variant
  // further down sends the caller's index through the same helper.
  const int rc = bad_connect(connect_no) ? kErrNoConnection
                                         : pax::set_event_mask(connect_no, setting::kIndexController, event_mask);
  // Logs the full 16-bit mask as the caller gave it, although only its low byte was sent: a logged
  // 259 went out as 3.
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,event_mask:%d,return:%d\r\n", kTraceSrc, __LINE__, "pax_set_watchdog_action_event",
        connect_no, event_mask, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_watchdog_action_event(uint16_t connect_no, uint16_t* event_mask) {
  // Stays 0 for the trace when the connection number is bad; in that case event_mask is not
  // written either.
  uint16_t shown = 0;
  const int rc = bad_connect(connect_no)
                     ? kErrNoConnection
                     : pax::get_event_mask(connect_no, setting::kIndexController, event_mask, shown);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,event_mask:%d,return:%d\r\n", kTraceSrc, __LINE__, "pax_get_watchdog_action_event",
        connect_no, shown, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_reset_watchdog_timer(uint16_t connect_no) {
  const int rc = bad_connect(connect_no)
                     ? kErrNoConnection
                     : pax::set_byte(connect_no, setting::kWatchdogReset, setting::kIndexController, pax::kTimerReset);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,return:%d\r\n", kTraceSrc, __LINE__, "pax_reset_watchdog_timer", connect_no, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_watchdog_enable_extern(uint16_t connect_no, uint16_t index, double timer_period,
                                                uint16_t enable) {
  // The index reaches the command layer unchecked, so a refusal of an unknown index has to come
  // from further down.
  const int rc = bad_connect(connect_no)
                     ? kErrNoConnection
                     : RVPAX_Motion_Set_Watchdog_Enable_Extern(connect_no, index, timer_period, enable);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,index:%d,timer_period:%f,enable:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_set_watchdog_enable_extern", connect_no, index, timer_period, enable, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_watchdog_enable_extern(uint16_t connect_no, uint16_t index, double* timer_period,
                                                uint16_t* enable) {
  double period = 0;
  uint16_t en = 0;
  const int rc = bad_connect(connect_no) ? kErrNoConnection
                                         : RVPAX_Motion_Get_Watchdog_Enable_Extern(connect_no, index, &period, &en);
  // As in the plain read, the caller's variables change only on success.
  if (rc == kOk) {
    deliver(timer_period, period);
    deliver(enable, en);
  }
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,index:%d,timer_period:%f,enable:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_get_watchdog_enable_extern", connect_no, index, period, en, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_watchdog_action_event_extern(uint16_t connect_no, uint16_t index, uint16_t event_mask) {
  // The mask is cut to its low byte here too, while the trace shows it whole.
  const int rc = bad_connect(connect_no) ? kErrNoConnection : pax::set_event_mask(connect_no, index, event_mask);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,index:%d,event_mask:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_set_watchdog_action_event_extern", connect_no, index, event_mask, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_watchdog_action_event_extern(uint16_t connect_no, uint16_t index, uint16_t* event_mask) {
  uint16_t shown = 0;
  // A failed read still writes event_mask, but a bad connection number does not, because the
  // helper is then not called.
  const int rc = bad_connect(connect_no) ? kErrNoConnection : pax::get_event_mask(connect_no, index, event_mask, shown);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,index:%d,event_mask:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_get_watchdog_action_event_extern", connect_no, index, shown, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_reset_watchdog_timer_extern(uint16_t connect_no, uint16_t index) {
  // Differs from the plain reset only in the index, which selects the entry of kWatchdogReset to
  // write.
  const int rc = bad_connect(connect_no) ? kErrNoConnection
                                         : pax::set_byte(connect_no, setting::kWatchdogReset, index, pax::kTimerReset);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,index:%d,return:%d\r\n", kTraceSrc, __LINE__, "pax_reset_watchdog_timer_extern",
        connect_no, index, rc);
  return api_result(rc);
}

// ---- IO check ----

PAX_API uint16_t pax_set_io_check_control(uint16_t connect_no, uint16_t para1, uint8_t para2, uint16_t para3,
                                          uint16_t para4, uint16_t para5, uint8_t para6) {
  // All six values go out in one packet, so a caller who wants to change one of them has to supply
  // the other five as well, for example from a read just before.
  const int rc = bad_connect(connect_no)
                     ? kErrNoConnection
                     : RVPAX_Motion_Set_Io_Check_Control(connect_no, para1, para2, para3, para4, para5, para6);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,para1:%d,para2:%d,para3:%d,para4:%d,para5:%d,para6:%d,return:%d\r\n", kTraceSrc,
        __LINE__, "pax_set_io_check_control", connect_no, para1, para2, para3, para4, para5, para6, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_io_check_control(uint16_t connect_no, uint16_t* para1, uint8_t* para2, uint16_t* para3,
                                          uint16_t* para4, uint16_t* para5, uint8_t* para6) {
  pax::IoCheck c;
  // Calls the helper directly instead of the RVPAX_ function, because the trace needs the decoded
  // values and the caller's pointers may not be used for that.
  const int rc = bad_connect(connect_no) ? kErrNoConnection : pax::get_io_check(connect_no, c);
  if (rc == kOk) pax::deliver_io_check(c, para1, para2, para3, para4, para5, para6);
  // After a failure c still has its defaults, so the log shows six zeros next to the error code.
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,para1:%d,para2:%d,para3:%d,para4:%d,para5:%d,para6:%d,return:%d\r\n", kTraceSrc,
        __LINE__, "pax_get_io_check_control", connect_no, c.v1, c.v2, c.v3, c.v4, c.v5, c.v6, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_stop_io_check_control(uint16_t connect_no) {
  // Stopping writes a one-byte setting at the controller index rather than sending the IO check
  // command 440, so the caller need not know or repeat the six configuration values.
  const int rc = bad_connect(connect_no)
                     ? kErrNoConnection
                     : pax::set_byte(connect_no, setting::kStopIoCheck, setting::kIndexController, pax::kStopIoCheck);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,return:%d\r\n", kTraceSrc, __LINE__, "pax_stop_io_check_control", connect_no, rc);
  return api_result(rc);
}

}  // extern "C"
