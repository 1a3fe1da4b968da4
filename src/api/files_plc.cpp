// The PLC program beside the motion program: run control, cycle time, debugging (break
// points, break lines, watch and forced variables) and its registers by kind and index.
#include <algorithm>
#include <cstring>

#include "api/common.h"
#include "api/errors.h"
#include "api/files.h"
#include "pax/pax_files.h"
#include "support/trace.h"

namespace pax::files {
namespace {

// Drives the PLC program: run control, debugging, forced and watched variables, and registers
// addressed by kind and index. An exported call runs a sender or a local helper, then traces the
// result and returns it through api_result; the connection number is not tested here but left to
// the sender. The helpers pack the request and check the reply's length before copying from it.
// Many of them return a value twice, through the caller's optional pointer and through a reference
// or local, so that the trace can show it even when the caller passed null.
enum : uint16_t {
  kCmdRunState = 5600,
  kCmdSetCircleTime = 5601,
  kCmdGetCircleTime = 5602,
  kCmdRunControl = 5603,
  kCmdDeleteProgram = 5604,
  kCmdSetForceMode = 5605,
  kCmdInitForceVar = 5606,
  kCmdForceVarCount = 5607,
  kCmdSetForceVar = 5608,
  kCmdGetForceVar = 5609,
  kCmdSetForceVarInfo = 5610,
  kCmdGetForceVarInfo = 5611,
  kCmdWatchVar = 5612,
  kCmdVarByMemPos = 5613,
  kCmdSetRunMode = 5614,
  kCmdStep = 5615,
  kCmdCurrentProNetId = 5616,
  kCmdClearBreakpoints = 5617,
  kCmdSetBreakpoint = 5618,
  kCmdSetBreakInfo = 5619,
  kCmdGetBreakInfo = 5620,
  kCmdSetReg = 5621,
  kCmdGetReg = 5622,
  kCmdFileCrc = 5623,
  kCmdDebugRunState = 5624,
};

// Actions of the run-control and step commands.
constexpr uint8_t kRun = 1;
constexpr uint8_t kPause = 2;
constexpr uint8_t kStop = 3;
constexpr uint8_t kContinue = 4;
// Step codes are numbered apart from the run codes: 1 means run under kCmdRunControl but step
// under kCmdStep, so the two sets must not be mixed.
constexpr uint8_t kStepRun = 1;
constexpr uint8_t kStepOver = 2;

// Register kinds.
constexpr uint8_t kVB = 1;
constexpr uint8_t kVW = 2;
constexpr uint8_t kVD = 3;
constexpr uint8_t kVR = 4;
constexpr uint8_t kG = 5;
constexpr uint8_t kF = 6;

// One limit serves the forced variables in both directions and the watch and memory reads.
// Callers' variable areas for reading must have this much room.
constexpr uint32_t kVarMax = PAX_PLC_VAR_SIZE;
constexpr size_t kCountField = sizeof(uint32_t);     // u32 count before variable data
constexpr uint16_t kVarReply = kVarMax + kCountField;
constexpr uint16_t kAnyReply = kPacketBuffer - kReplyHead;  // as long as a reply can be
constexpr uint32_t kBreakLinesMax = PAX_PLC_BREAK_LINES;
// A u16 state and a 32-bit time with no gap between them: 2 + 4 bytes.
constexpr size_t kRunStateReply = 6;
// Two u16 ids.
constexpr size_t kProNetReply = 4;

// One read whose reply is a fixed record of width bytes: a longer reply gives 100, a shorter
// one 503; the request is the payload bytes given.
int read_fixed(uint16_t c, uint16_t command, const void* payload, uint16_t payload_len, void* out, uint16_t width) {
  // The area is a full packet although only width bytes are accepted, and out is written only when
  // all of them came. With a width of 6, a reply of 4 bytes gives PAX_ERR_REPLY and leaves out
  // unchanged.
  uint8_t area[kPacketBuffer];
  uint16_t n = 0;
  const int rc =
      RVPAX_SendNGetDataNMsg(c, command, static_cast<const uint8_t*>(payload), payload_len, area, width, &n);
  if (rc != PAX_OK) return rc;
  if (n < width) return PAX_ERR_REPLY;
  std::memcpy(out, area, width);
  return PAX_OK;
}

// The size of T sets the reply width, so T must match the command exactly: a 16-bit value read as
// int32_t would fail as too short. The request carries no payload.
template <class T>
int read_value(uint16_t c, uint16_t command, T* out) {
  T value{};
  const int rc = read_fixed(c, command, nullptr, 0, &value, sizeof value);
  if (rc == PAX_OK && out != nullptr) *out = value;
  return rc;
}

// Sends the action alone. Starting goes through run() instead, because that action also carries
// the cycle time.
int run_control(uint16_t c, uint8_t action) { return RVPAX_SendData8Msg(c, kCmdRunControl, action); }

// The same command as run_control with a longer payload: the action byte and a u32 time, 5 bytes
// in all. The argument types fix the widths on the wire, so changing a type here changes the
// packet.
int run(uint16_t c, uint32_t circle_time) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdRunControl);
  w.put(kRun).put(circle_time);
  return send_packet(c, w, reply);
}

// The references feed the trace and the pointers feed the caller; either pointer may be null. On
// failure neither is written, so the caller's initial zeros are traced.
int run_state(uint16_t c, uint16_t* state, int32_t* time, uint16_t& state_out, int32_t& time_out) {
  uint8_t record[kRunStateReply];
  const int rc = read_fixed(c, kCmdRunState, nullptr, 0, record, sizeof record);
  if (rc != PAX_OK) return rc;
  std::memcpy(&state_out, record, sizeof state_out);
  // The time starts at byte 2. A structure of the same two fields would normally be padded to 8
  // bytes, so the record is taken apart by hand.
  std::memcpy(&time_out, record + 2, sizeof time_out);
  if (state != nullptr) *state = state_out;
  if (time != nullptr) *time = time_out;
  return PAX_OK;
}

// The index travels as 4 bytes here, but as a single byte in get_force_var. The payload is 6
// bytes.
int set_force_var(uint16_t c, uint32_t index, uint16_t value) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdSetForceVar);
  w.put(index).put(value);
  return send_packet(c, w, reply);
}

// The one-byte index is the whole request, so only indexes 0 to 255 can be read. The reply must be
// exactly 2 bytes.
int get_force_var(uint16_t c, uint8_t index, uint16_t* out, uint16_t& value) {
  const int rc = read_fixed(c, kCmdGetForceVar, &index, sizeof index, &value, sizeof value);
  if (rc == PAX_OK && out != nullptr) *out = value;
  return rc;
}

// The payload is the offset, the byte count and the data, so 3 data bytes make 11. The size test
// comes first, which keeps an oversized block from being packed; a null var is accepted only with
// a count of 0.
int set_force_var_info(uint16_t c, uint32_t offset, const uint8_t* var, uint32_t varnum) {
  if (varnum > kVarMax || (var == nullptr && varnum != 0)) return PAX_ERR_ARG;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdSetForceVarInfo);
  w.put(offset).put(varnum).bytes(var, varnum);
  return send_packet(c, w, reply);
}

// Reply of a u32 count and up to 1000 data bytes; the count may not exceed what arrived.
int get_force_var_info(uint16_t c, uint32_t offset, uint8_t* var, uint32_t* varnum) {
  // var is required and must have room for kVarMax bytes, since the controller decides how many
  // arrive.
  if (var == nullptr) return PAX_ERR_ARG;
  uint8_t area[kPacketBuffer];
  uint16_t n = 0;
  const int rc =
      RVPAX_SendNGetDataNMsg(c, kCmdGetForceVarInfo, reinterpret_cast<const uint8_t*>(&offset), sizeof offset, area,
                             kVarReply, &n);
  if (rc != PAX_OK) return rc;
  uint32_t count = 0;
  // This must come before the count is read and before the subtraction below, which would wrap for
  // a reply shorter than 4 bytes.
  if (n < kCountField) return PAX_ERR_REPLY;
  std::memcpy(&count, area, sizeof count);
  // With a reply of 14 bytes there are 10 bytes of data: a count of 10 or less is taken, and 12 is
  // refused with PAX_ERR_ARG. Bytes beyond the count are ignored.
  if (count > kVarMax || count > n - kCountField) return PAX_ERR_ARG;
  std::memcpy(var, area + kCountField, count);
  if (varnum != nullptr) *varnum = count;
  return PAX_OK;
}

// Watch and memory variables: a u32 count, then the data. A reply too short for the count or
// with more data than the caller's area gives the count 0 and copies nothing.
int get_var_block(uint16_t c, uint16_t command, const uint32_t* words, uint16_t word_count, uint32_t* num,
                  uint8_t* var) {
  // The exported callers read *num whenever the result is PAX_OK, so a null num must fail here.
  if (num == nullptr) return PAX_ERR_ARG;
  uint8_t area[kPacketBuffer];
  uint16_t n = 0;
  const int rc = RVPAX_Send32NGetDataNMsg(c, command, words, word_count, area, kAnyReply, &n);
  if (rc != PAX_OK) return rc;
  // Data length comes from what arrived, not from the count field: 24 bytes give 20 of data. The
  // test avoids a wrapped subtraction for replies under 4 bytes.
  const size_t data = n >= kCountField ? n - kCountField : 0;
  if (n < kCountField || data > kVarMax) {
    *num = 0;
    // An unusable reply still counts as success, so a caller must look at num, not only at the
    // return code, to know whether data came.
    return PAX_OK;
  }
  // num receives the count exactly as the controller sent it, while the copy below goes by the
  // bytes that arrived. A null var asks for the count alone.
  std::memcpy(num, area, sizeof *num);
  if (var != nullptr) std::memcpy(var, area + kCountField, data);
  return PAX_OK;
}

// The ids arrive as u16 and are widened to 32 bits, so they are 0 to 65535 and not negative. The
// reply must be exactly 4 bytes.
int current_pro_net_id(uint16_t c, int32_t* pro, int32_t* network, int32_t& pro_out, int32_t& network_out) {
  uint16_t ids[2] = {};
  const int rc = read_fixed(c, kCmdCurrentProNetId, nullptr, 0, ids, kProNetReply);
  if (rc != PAX_OK) return rc;
  pro_out = ids[0];
  network_out = ids[1];
  if (pro != nullptr) *pro = pro_out;
  if (network != nullptr) *network = network_out;
  return PAX_OK;
}

// Packs the two ids as u32 and the flag as u16, 10 bytes. The ids are wider here than the 16-bit
// ones current_pro_net_id receives.
int set_breakpoint(uint16_t c, uint32_t pro, uint32_t network, uint16_t flag) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdSetBreakpoint);
  w.put(pro).put(network).put(flag);
  return send_packet(c, w, reply);
}

int set_break_info(uint16_t c, uint32_t linenum, const uint32_t* lines) {
  // Bounds the copy into the local array, which has room for 100 lines and the count. A null list
  // is accepted only with 0 lines, where copy_n touches nothing.
  if (linenum > kBreakLinesMax || (lines == nullptr && linenum != 0)) return PAX_ERR_ARG;
  uint32_t words[kBreakLinesMax + 1];
  words[0] = linenum;
  std::copy_n(lines, linenum, words + 1);
  return RVPAX_SendData32NMsg(c, kCmdSetBreakInfo, words, static_cast<uint16_t>(linenum + 1));
}

// Word 0 is the controller's line count, passed on unchanged; the lines copied are bounded by
// the caller's 100 and by the words that arrived.
int get_break_info(uint16_t c, uint32_t* linenum, uint32_t* lines, uint32_t& count_out) {
  uint32_t words[kBreakLinesMax + 1];
  uint32_t count = 0;
  const int rc = RVPAX_SendGetData32NMsg(c, kCmdGetBreakInfo, words, kBreakLinesMax + 1, &count);
  if (rc != PAX_OK) return rc;
  // Without a first word there is no count to report. The test also keeps count - 1 below from
  // wrapping.
  if (count == 0) return PAX_ERR_REPLY;
  count_out = words[0];
  if (linenum != nullptr) *linenum = words[0];
  // If the controller reports 5 lines but only 4 words arrive, 3 lines are copied while linenum
  // still says 5. If it reports 150, at most 100 are copied. The lines array therefore needs room
  // for 100, and linenum may exceed the number of entries written.
  if (lines != nullptr) std::copy_n(words + 1, std::min({words[0], kBreakLinesMax, count - 1}), lines);
  return PAX_OK;
}

// The type of value decides how many bytes follow the kind byte and the u32 index, so it must suit
// the kind. A double makes a payload of 13 bytes, a uint8_t one of 6.
template <class T>
int set_reg(uint16_t c, uint8_t kind, uint32_t index, T value) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdSetReg);
  w.put(kind).put(index).put(value);
  return send_packet(c, w, reply);
}

// The reply carries exactly the kind's width.
template <class T>
int get_reg(uint16_t c, uint8_t kind, uint32_t index, T* out, T& value) {
  // In a read the kind travels as a full 32-bit word, so the request is 8 bytes; set_reg sends it
  // as a single byte. The two layouts must not be merged.
  const uint32_t words[2] = {kind, index};
  const int rc = read_fixed(c, kCmdGetReg, words, sizeof words, &value, sizeof value);
  if (rc == PAX_OK && out != nullptr) *out = value;
  return rc;
}

// The trace lines of the register calls.
uint16_t reg_traced(const char* call, unsigned line, uint16_t c, uint32_t index, int value, int rc) {
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,index:%d,value:%d,return:%d\r\n", kTraceSrc, line, call, c,
        static_cast<int>(index), value, rc);
  return api_result(rc);
}
// Separate from the integer overload because the format must match the argument: %f needs a double
// and %d an int. The 8-bit and 16-bit register values promote to int and pick the other one. A
// uint32_t value would fit both equally and fail to compile.
uint16_t reg_traced(const char* call, unsigned line, uint16_t c, uint32_t index, double value, int rc) {
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,index:%d,value:%f,return:%d\r\n", kTraceSrc, line, call, c,
        static_cast<int>(index), value, rc);
  return api_result(rc);
}

// The register is written while the trace arguments are evaluated, so rc is known before the line
// is traced. T comes from the exported function's parameter type.
template <class T>
uint16_t set_reg_call(const char* call, unsigned line, uint16_t c, uint8_t kind, uint32_t index, T value) {
  return reg_traced(call, line, c, index, value, set_reg(c, kind, index, value));
}

// T is taken from the caller's pointer type, which so fixes the expected reply width. value starts
// at zero, and that is what a failed read shows in the trace.
template <class T>
uint16_t get_reg_call(const char* call, unsigned line, uint16_t c, uint8_t kind, uint32_t index, T* out) {
  T value{};
  const int rc = get_reg(c, kind, index, out, value);
  return reg_traced(call, line, c, index, value, rc);
}

// The first byte of a variable area, as the trace shows it (0 when there is none).
int first_byte(const uint8_t* var, uint32_t n) { return var != nullptr && n != 0 ? var[0] : 0; }

}  // namespace
}  // namespace pax::files

using namespace pax::files;
using pax::api_result;
using pax::kTraceSrc;
using pax::trace;

extern "C" {

// ---- run control ----

PAX_API uint16_t pax_plc_get_runstate(uint16_t ConnectNo, uint16_t* RunState, int32_t* RunTime) {
  // Locals hold the traced values, so the trace does not depend on the caller's pointers being
  // set.
  uint16_t state = 0;
  int32_t time = 0;
  const int rc = run_state(ConnectNo, RunState, RunTime, state, time);
  trace(rc, "%s,L:%u,pax_plc_get_runstate:ConnectNo:%d,RunState:%d,RunTime:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, state, time, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_plc_get_debug_runstate(uint16_t ConnectNo, uint16_t* RunState) {
  uint16_t state = 0;
  // The value is read into a local and handed on afterwards, so it can be traced even if RunState
  // is null; the caller's variable changes only on success.
  const int rc = read_value(ConnectNo, kCmdDebugRunState, &state);
  if (rc == PAX_OK && RunState != nullptr) *RunState = state;
  return traced("pax_plc_get_debug_runstate", __LINE__, ConnectNo, "RunState", state, rc);
}

PAX_API uint16_t pax_plc_set_circletime(uint16_t ConnectNo, uint32_t CircleTime) {
  // The cast only suits the %d of the trace; the sender receives the unsigned value, so a time
  // above 2147483647 is traced as negative but sent unchanged.
  return traced("pax_plc_set_circletime", __LINE__, ConnectNo, "CircleTime", static_cast<int>(CircleTime),
                RVPAX_SendData32Msg(ConnectNo, kCmdSetCircleTime, CircleTime));
}

PAX_API uint16_t pax_plc_get_circletime(uint16_t ConnectNo, int32_t* CircleTime) {
  int32_t time = 0;
  // int32_t makes this a 4-byte read; a reply of another length is an error.
  const int rc = read_value(ConnectNo, kCmdGetCircleTime, &time);
  if (rc == PAX_OK && CircleTime != nullptr) *CircleTime = time;
  return traced("pax_plc_get_circletime", __LINE__, ConnectNo, "CircleTime", time, rc);
}

PAX_API uint16_t pax_plc_run(uint16_t ConnectNo, uint32_t CircleTime) {
  // Starts the program and hands over the cycle time in the same packet, with no separate call to
  // pax_plc_set_circletime.
  return traced("pax_plc_run", __LINE__, ConnectNo, run(ConnectNo, CircleTime));
}

PAX_API uint16_t pax_plc_pause(uint16_t ConnectNo) {
  return traced("pax_plc_pause", __LINE__, ConnectNo, run_control(ConnectNo, kPause));
}

PAX_API uint16_t pax_plc_stop(uint16_t ConnectNo) {
  return traced("pax_plc_stop", __LINE__, ConnectNo, run_control(ConnectNo, kStop));
}

PAX_API uint16_t pax_plc_continue_run(uint16_t ConnectNo) {
  return traced("pax_plc_continue_run", __LINE__, ConnectNo, run_control(ConnectNo, kContinue));
}

PAX_API uint16_t pax_plc_set_runmode(uint16_t ConnectNo, uint8_t plcRunMode) {
  return traced("pax_plc_set_runmode", __LINE__, ConnectNo, "plcRunMode", plcRunMode,
                RVPAX_SendData8Msg(ConnectNo, kCmdSetRunMode, plcRunMode));
}

PAX_API uint16_t pax_plc_step_run(uint16_t ConnectNo) {
  // Stepping has its own command and does not pass through run_control.
  return traced("pax_plc_step_run", __LINE__, ConnectNo, RVPAX_SendData8Msg(ConnectNo, kCmdStep, kStepRun));
}

PAX_API uint16_t pax_plc_step_over(uint16_t ConnectNo) {
  return traced("pax_plc_step_over", __LINE__, ConnectNo, RVPAX_SendData8Msg(ConnectNo, kCmdStep, kStepOver));
}

PAX_API uint16_t pax_plc_delete_program_file(uint16_t ConnectNo) {
  // The command goes out through the one-byte sender, with 0 as that byte.
  return traced("pax_plc_delete_program_file", __LINE__, ConnectNo, RVPAX_SendData8Msg(ConnectNo, kCmdDeleteProgram, 0));
}

PAX_API uint16_t pax_plc_get_filecrc(uint16_t ConnectNo, uint16_t* value) {
  uint16_t crc = 0;
  // A 2-byte read. On failure the trace shows 0, so rc decides whether the value means anything.
  const int rc = read_value(ConnectNo, kCmdFileCrc, &crc);
  if (rc == PAX_OK && value != nullptr) *value = crc;
  return traced("pax_plc_get_filecrc", __LINE__, ConnectNo, "value", crc, rc);
}

// ---- forced variables ----

PAX_API uint16_t pax_plc_set_forcevar(uint16_t ConnectNo, uint32_t index, uint16_t varForce) {
  const int rc = set_force_var(ConnectNo, index, varForce);
  trace(rc, "%s,L:%u,pax_plc_set_forcevar:ConnectNo:%d,index:%d,varForce:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, static_cast<int>(index), varForce, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_plc_get_forcevar(uint16_t ConnectNo, uint8_t index, uint16_t* varForce) {
  uint16_t value = 0;
  const int rc = get_force_var(ConnectNo, index, varForce, value);
  trace(rc, "%s,L:%u,pax_plc_get_forcevar:ConnectNo:%d,index:%d,varForce:%d,return:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, index, value, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_plc_set_forcemode(uint16_t ConnectNo, uint8_t mode) {
  return traced("pax_plc_set_forcemode", __LINE__, ConnectNo, "mode", mode,
                RVPAX_SendData8Msg(ConnectNo, kCmdSetForceMode, mode));
}

PAX_API uint16_t pax_plc_init_forcevar(uint16_t ConnectNo) {
  return traced("pax_plc_init_forcevar", __LINE__, ConnectNo, RVPAX_SendNoDataMsg(ConnectNo, kCmdInitForceVar));
}

PAX_API uint16_t pax_plc_get_forcevar_count(uint16_t ConnectNo, int32_t* ForcevarCount) {
  int32_t count = 0;
  const int rc = read_value(ConnectNo, kCmdForceVarCount, &count);
  if (rc == PAX_OK && ForcevarCount != nullptr) *ForcevarCount = count;
  return traced("pax_plc_get_forcevar_count", __LINE__, ConnectNo, "ForcevarCount", count, rc);
}

PAX_API uint16_t pax_plc_set_forcevar_info(uint16_t ConnectNo, uint32_t offset, const uint8_t* var, uint32_t varnum) {
  const int rc = set_force_var_info(ConnectNo, offset, var, varnum);
  // first_byte accepts a null var or a count of 0, so the trace can be written for refused
  // arguments too. It prints varnum as the caller gave it.
  trace(rc, "%s,L:%u,pax_plc_set_forcevar_info:ConnectNo:%d,offset:%d,var:%d,varnum:%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, static_cast<int>(offset), first_byte(var, varnum), static_cast<int>(varnum), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_plc_get_forcevar_info(uint16_t ConnectNo, uint32_t offset, uint8_t* var, uint32_t* varnum) {
  // Stays 0 unless the read succeeds, and first_byte then shows 0 instead of reading a caller's
  // area that was never filled.
  uint32_t count = 0;
  const int rc = get_force_var_info(ConnectNo, offset, var, &count);
  if (rc == PAX_OK && varnum != nullptr) *varnum = count;
  trace(rc, "%s,L:%u,pax_plc_get_forcevar_info:ConnectNo:%d,offset:%d,var:%d,varnum:%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, static_cast<int>(offset), first_byte(var, count), static_cast<int>(count), rc);
  return api_result(rc);
}

// ---- watch and memory variables ----

PAX_API uint16_t pax_plc_get_watch_var(uint16_t ConnectNo, uint32_t* num, uint8_t* var) {
  // num works both ways: its value on entry is the first request word, and the reply replaces it.
  // It is read before get_var_block can refuse a null pointer, hence the test here.
  const uint32_t words[4] = {num != nullptr ? *num : 0, 0, 0, 0};
  const int rc = get_var_block(ConnectNo, kCmdWatchVar, words, 4, num, var);
  // PAX_OK implies that num is not null, since get_var_block rejects null first; on failure num
  // must not be read.
  const uint32_t count = rc == PAX_OK ? *num : 0;
  trace(rc, "%s,L:%u,pax_plc_get_watch_var:ConnectNo:%d,num:%d,var:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo,
        static_cast<int>(count), first_byte(var, count), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_plc_get_var_by_mempos(uint16_t ConnectNo, uint32_t mempos, uint32_t* num, uint8_t* var) {
  // The request is the position alone. Here num is purely an output, so what it holds on entry
  // does not matter.
  const int rc = get_var_block(ConnectNo, kCmdVarByMemPos, &mempos, 1, num, var);
  const uint32_t count = rc == PAX_OK ? *num : 0;
  trace(rc, "%s,L:%u,pax_plc_get_var_by_mempos:ConnectNo:%d,mempos:%d,num:%d,var:%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, static_cast<int>(mempos), static_cast<int>(count), first_byte(var, count), rc);
  return api_result(rc);
}

// ---- break points ----

PAX_API uint16_t pax_plc_get_current_pronetid(uint16_t ConnectNo, int32_t* proID, int32_t* networkID) {
  int32_t pro = 0;
  int32_t network = 0;
  // The local pair receives the same ids as the caller's pointers, and stays 0 when the read
  // fails.
  const int rc = current_pro_net_id(ConnectNo, proID, networkID, pro, network);
  trace(rc, "%s,L:%u,pax_plc_get_current_pronetid:ConnectNo:%d,proID:%d,networkID:%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, pro, network, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_plc_set_breakpoint(uint16_t ConnectNo, uint32_t proid, uint32_t networkid, uint16_t bFlag) {
  const int rc = set_breakpoint(ConnectNo, proid, networkid, bFlag);
  trace(rc, "%s,L:%u,pax_plc_set_breakpoint:ConnectNo:%d,proid:%d,networkid:%d,bFlag:%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, static_cast<int>(proid), static_cast<int>(networkid), bFlag, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_plc_clear_all_breakpoint(uint16_t ConnectNo) {
  return traced("pax_plc_clear_all_breakpoint", __LINE__, ConnectNo,
                RVPAX_SendNoDataMsg(ConnectNo, kCmdClearBreakpoints));
}

PAX_API uint16_t pax_plc_set_break_info(uint16_t ConnectNo, uint32_t linenum, const uint32_t* lines) {
  // The trace shows the line count that was asked for, even when set_break_info refuses it for
  // exceeding 100.
  return traced("pax_plc_set_break_info", __LINE__, ConnectNo, "linenum", static_cast<int>(linenum),
                set_break_info(ConnectNo, linenum, lines));
}

PAX_API uint16_t pax_plc_get_break_info(uint16_t ConnectNo, uint32_t* linenum, uint32_t* lines) {
  uint32_t count = 0;
  const int rc = get_break_info(ConnectNo, linenum, lines, count);
  // Traces the controller's own count, which may be larger than the number of lines copied to the
  // caller.
  return traced("pax_plc_get_break_info", __LINE__, ConnectNo, "linenum", static_cast<int>(count), rc);
}

// ---- registers ----

PAX_API uint16_t pax_plc_set_reg_vb(uint16_t ConnectNo, uint32_t index, uint8_t value) {
  // The parameter type of each setter selects the width sent: uint8_t gives one byte. Changing
  // such a type would change the packet as well as the signature.
  return set_reg_call("pax_plc_set_reg_vb", __LINE__, ConnectNo, kVB, index, value);
}
PAX_API uint16_t pax_plc_set_reg_vw(uint16_t ConnectNo, uint32_t index, int16_t value) {
  return set_reg_call("pax_plc_set_reg_vw", __LINE__, ConnectNo, kVW, index, value);
}
PAX_API uint16_t pax_plc_set_reg_vd(uint16_t ConnectNo, uint32_t index, int32_t value) {
  return set_reg_call("pax_plc_set_reg_vd", __LINE__, ConnectNo, kVD, index, value);
}
PAX_API uint16_t pax_plc_set_reg_vr(uint16_t ConnectNo, uint32_t index, double value) {
  // The only setter whose value is a double; it is sent as 8 bytes and traced with %f.
  return set_reg_call("pax_plc_set_reg_vr", __LINE__, ConnectNo, kVR, index, value);
}
PAX_API uint16_t pax_plc_set_reg_g(uint16_t ConnectNo, uint32_t index, uint8_t value) {
  return set_reg_call("pax_plc_set_reg_g", __LINE__, ConnectNo, kG, index, value);
}
PAX_API uint16_t pax_plc_set_reg_f(uint16_t ConnectNo, uint32_t index, uint8_t value) {
  return set_reg_call("pax_plc_set_reg_f", __LINE__, ConnectNo, kF, index, value);
}

PAX_API uint16_t pax_plc_get_reg_vb(uint16_t ConnectNo, uint32_t index, uint8_t* value) {
  // The pointer type selects the reply width, one byte here, and a null pointer still performs and
  // traces the read.
  return get_reg_call("pax_plc_get_reg_vb", __LINE__, ConnectNo, kVB, index, value);
}
PAX_API uint16_t pax_plc_get_reg_vw(uint16_t ConnectNo, uint32_t index, int16_t* value) {
  return get_reg_call("pax_plc_get_reg_vw", __LINE__, ConnectNo, kVW, index, value);
}
PAX_API uint16_t pax_plc_get_reg_vd(uint16_t ConnectNo, uint32_t index, int32_t* value) {
  return get_reg_call("pax_plc_get_reg_vd", __LINE__, ConnectNo, kVD, index, value);
}
PAX_API uint16_t pax_plc_get_reg_vr(uint16_t ConnectNo, uint32_t index, double* value) {
  // Expects an 8-byte reply, and the value is traced through the double overload of reg_traced.
  return get_reg_call("pax_plc_get_reg_vr", __LINE__, ConnectNo, kVR, index, value);
}
PAX_API uint16_t pax_plc_get_reg_g(uint16_t ConnectNo, uint32_t index, uint8_t* value) {
  return get_reg_call("pax_plc_get_reg_g", __LINE__, ConnectNo, kG, index, value);
}
PAX_API uint16_t pax_plc_get_reg_f(uint16_t ConnectNo, uint32_t index, uint8_t* value) {
  // Same one-byte width as the vb and g reads; the kind code alone tells the controller which
  // register is meant.
  return get_reg_call("pax_plc_get_reg_f", __LINE__, ConnectNo, kF, index, value);
}

}  // extern "C"
