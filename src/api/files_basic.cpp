// Control of the controller's own program: run, pause, stop, steps, break points, state,
// current line, messages, immediate commands, limits and the sub-program line.
#include <cstring>

#include "api/common.h"
#include "api/errors.h"
#include "api/files.h"
#include "pax/pax_files.h"
#include "support/trace.h"

namespace pax::files {
namespace {

// Controls the controller's own program and reads back its state, current line and messages. The
// pax_basic calls are thin: most test the connection number, run a sender or a local helper, and
// turn the int result into the u16 code through api_result. The helpers check arguments, exchange
// one packet and unpack the reply, writing to the caller's areas only after the exchange
// succeeded. Nothing is remembered between calls.
enum : uint16_t {
  kCmdBreakInfo = 331,
  kCmdStepOver = 332,
  kCmdStepRun = 333,
  kCmdSubProgramLine = 5500,
};

constexpr size_t kLineNumberAt = 10;  // current line reply: u16 line number, then its text
constexpr size_t kLineTextAt = 12;
constexpr uint32_t kMaxBreakLines = 255;  // the count travels as one byte

// The payload is a count byte and then one u16 per line, so 3 lines take 7 bytes and the full 255
// take 511. Line numbers must therefore lie in 0 to 65535. A null list is refused even when count
// is 0.
int break_info(uint16_t c, const int32_t* lines, uint32_t count) {
  if (lines == nullptr || count > kMaxBreakLines) return PAX_ERR_ARG;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdBreakInfo);
  w.put(static_cast<uint8_t>(count));
  for (uint32_t i = 0; i < count; ++i) w.put(static_cast<uint16_t>(lines[i]));
  return send_packet(c, w, reply);
}

// The caller's buffer must hold PAX_SUB_LINE_SIZE bytes. The reply area starts zeroed because this
// sender hands back no length: after a short reply the zeros end the text that copy_cut scans.
int sub_program_line(uint16_t c, const char* name, char* buffer) {
  uint16_t n = 0;
  if (buffer == nullptr || text_payload(name, n) != PAX_OK) return PAX_ERR_ARG;
  uint8_t line[PAX_SUB_LINE_SIZE] = {};
  const int rc = RVPAX_SendDataNGetDataNMsg(c, kCmdSubProgramLine, bytes_of(name), n, line, sizeof line);
  if (rc == PAX_OK) copy_cut(buffer, PAX_SUB_LINE_SIZE, line, sizeof line);
  return rc;
}

// The current line of a task: its number and its text, cut to the caller's area.
int read_cur_run_line(uint16_t c, uint8_t task, uint32_t* line, char* text) {
  // Both outputs are required, so a caller that wants only the number must still supply a text
  // area, as pax_basic_current_line does.
  if (line == nullptr || text == nullptr) return PAX_ERR_ARG;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdCurrentLine);
  w.put(task);
  if (const int rc = send_packet(c, w, reply)) return rc;
  const ReplyReader r(reply);
  uint16_t number = 0;
  // A reply too short to hold the number fails here, before either output is touched.
  if (!r.get(kLineNumberAt, number)) return PAX_ERR_REPLY;
  *line = number;
  // The subtraction is unsigned, so it runs only for replies longer than 12 bytes: 20 bytes leave
  // 8 of text, while 12 leave none and give an empty string.
  copy_cut(text, PAX_CUR_LINE_SIZE, reply + kLineTextAt, r.size() > kLineTextAt ? r.size() - kLineTextAt : 0);
  return PAX_OK;
}

}  // namespace
}  // namespace pax::files

using namespace pax::files;
using pax::api_result;
using pax::bad_connect;
using pax::kTraceSrc;
using pax::trace;

extern "C" {

PAX_API int RVPAX_ReadCurRunLine(uint16_t connect_no, uint8_t task, uint32_t* line, char* text) {
  return read_cur_run_line(connect_no, task, line, text);
}

PAX_API int RVPAXGetSysMaxSpecs(uint16_t connect_no, PaxSysMaxInfo* max_info) {
  return pax_get_sys_max_info(connect_no, max_info);
}

PAX_API uint16_t pax_basic_run(uint16_t ConnectNo) {
  if (bad_connect(ConnectNo)) return PAX_ERR_NO_CONNECTION;
  // An empty name runs the program the controller has selected.
  return api_result(RVPAXRunProgramFile(ConnectNo, kTaskBasic, ""));
}

PAX_API uint16_t pax_basic_pause(uint16_t ConnectNo) {
  return task_action(ConnectNo, RVPAXPause, kTaskBasic);
}

PAX_API uint16_t pax_basic_stop(uint16_t ConnectNo) {
  return task_action(ConnectNo, RVPAXStop, kTaskBasic);
}

PAX_API uint16_t pax_basic_continue_run(uint16_t ConnectNo) {
  return task_action(ConnectNo, RVPAXContinueRun, kTaskBasic);
}

// A null State is allowed: the controller is still asked and the result reported. The u8 state
// widens to 0 to 255, so it is not negative.
PAX_API uint16_t pax_basic_state(uint16_t ConnectNo, int16_t* State) {
  uint8_t state = 0;
  const int rc = bad_connect(ConnectNo) ? PAX_ERR_NO_CONNECTION : RVPAXGetState(ConnectNo, kTaskBasic, &state);
  if (rc == PAX_OK) {
    if (State != nullptr) *State = state;
    return PAX_OK;
  }
  // Only a failure is reported, whatever the trace mode.
  trace(rc, "%s,L:%u,pax_basic_state: ConnectNo:%d,State:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo, state, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_basic_delete_file(uint16_t ConnectNo) {
  return guarded(ConnectNo, [&] { return RVPAXDeleteProgramFile_Basic(ConnectNo); });
}

// The connection is judged before the arguments, so a bad connection number with a null list gives
// 9, not 2.
PAX_API uint16_t pax_basic_break_info(uint16_t ConnectNo, const int32_t* lines, uint32_t count) {
  return guarded(ConnectNo, [&] { return break_info(ConnectNo, lines, count); });
}

PAX_API uint16_t pax_basic_step_over(uint16_t ConnectNo) {
  return guarded(ConnectNo, [&] { return RVPAX_SendNoDataMsg(ConnectNo, kCmdStepOver); });
}

PAX_API uint16_t pax_basic_step_run(uint16_t ConnectNo) {
  return guarded(ConnectNo, [&] { return RVPAX_SendNoDataMsg(ConnectNo, kCmdStepRun); });
}

PAX_API uint16_t pax_basic_current_line(uint16_t ConnectNo, uint32_t* line) {
  if (bad_connect(ConnectNo)) return PAX_ERR_NO_CONNECTION;
  uint32_t number = 0;
  char text[PAX_CUR_LINE_SIZE];
  const int rc = read_cur_run_line(ConnectNo, kTaskBasic, &number, text);
  if (rc == PAX_OK && line != nullptr) *line = number;
  return api_result(rc);
}

PAX_API uint16_t pax_basic_message(uint16_t ConnectNo, char* buffer, uint32_t size, uint32_t* count) {
  return guarded(ConnectNo, [&] { return RVPAXReadMessage(ConnectNo, buffer, size, count); });
}

// The size is limited before it is narrowed to u16; 65546 narrowed directly would turn into a
// capacity of 10.
PAX_API uint16_t pax_basic_command(uint16_t ConnectNo, const char* command, char* reply, uint32_t size) {
  if (bad_connect(ConnectNo)) return PAX_ERR_NO_CONNECTION;
  // A size beyond what one reply can carry holds any answer.
  const auto capacity = static_cast<uint16_t>(size < pax::kPacketBuffer ? size : pax::kPacketBuffer);
  return api_result(RVPAXCommand(ConnectNo, command, reply, capacity));
}

PAX_API uint16_t pax_basic_get_maxspecs(uint16_t ConnectNo, PaxSysMaxInfo* max_info) {
  return pax_get_sys_max_info(ConnectNo, max_info);
}

// Arguments are checked before anything is sent; the connection number goes to the sender as
// given.
PAX_API uint16_t pax_basic_get_sub_program_line(uint16_t ConnectNo, const char* name, char* buffer) {
  return api_result(sub_program_line(ConnectNo, name, buffer));
}

}  // extern "C"
