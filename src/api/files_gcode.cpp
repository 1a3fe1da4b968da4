// G-code files on the controller: file management and selection, execution control of the
// G-code task, line editing and the per-file settings.
#include <cstring>

#include "api/common.h"
#include "api/errors.h"
#include "api/files.h"
#include "command/settings.h"
#include "pax/pax_files.h"
#include "support/trace.h"

namespace pax::files {
namespace {

// Manages G-code files on the controller, runs the G-code task and edits program lines and
// per-file settings. The file and execution calls reject a bad connection number before anything
// else, then run a sender or a local helper. The editing calls run the helper first and pass its
// result to traced(), which writes the trace line and converts the code. The helpers check and
// pack arguments, and those that read usually hold the reply in a local area until it is known to
// be complete. No state is kept here between calls.
enum : uint16_t {
  kCmdFileProfile = 346,
  kCmdAddLine = 5000,
  kCmdAddLineArray = 5001,
  kCmdInsertLine = 5002,
  kCmdInsertLineArray = 5003,
  kCmdModifyLine = 5004,
  kCmdModifyLineArray = 5005,
  kCmdDeleteLine = 5006,
  kCmdGetLine = 5007,
  kCmdGetLineArray = 5008,
  kCmdCreateFile = 5020,
  kCmdSaveFile = 5021,
  kCmdCopyFile = 5022,
  kCmdDeleteFileId = 5023,
  kCmdGetFileId = 5024,
  kCmdCheckFileId = 5025,
  kCmdCheckFileName = 5026,
  kCmdRenameFile = 5027,
  kCmdSetStartPosition = 5028,
  kCmdGetStartPosition = 5029,
  kCmdSetSpeedProfile = 5030,
  kCmdGetSpeedProfile = 5031,
};

constexpr uint32_t kFileIdWords = 100;
constexpr size_t kFileIdNameAt = 8;  // behind the two words
// Three 32-bit values, matching the three outputs of check_file_name.
constexpr uint16_t kCheckNameReply = 12;
constexpr uint32_t kProfileWords = 3;
// The most words pax_gcode_get_line_array accepts, and so the room its caller's array must have:
// 400 bytes.
constexpr uint32_t kLineArrayWords = 100;
constexpr uint16_t kLineReply = 100;
constexpr uint16_t kFileIdReply = 100;
// Join separator and NUL take two of these bytes, which leaves 102 characters for both names
// together.
constexpr size_t kJoinedMax = 104;  // "source>destination" and its NUL
constexpr uint32_t kRecordWords = 6;

// The terminator is sent too: "G1 X5" goes out as 6 bytes. A null or overlong text gives 2 and
// nothing is sent.
int send_text(uint16_t c, uint16_t command, const char* text) {
  uint16_t n = 0;
  if (const int rc = text_payload(text, n)) return rc;
  return RVPAX_SendDataNMsg(c, command, bytes_of(text), n);
}

// Same text rules as send_text, with the line number passed beside the text. The number is not
// checked here.
int send_line_text(uint16_t c, uint16_t command, uint32_t line, const char* text) {
  uint16_t n = 0;
  if (const int rc = text_payload(text, n)) return rc;
  return RVPAX_Send32DataNMsg(c, command, line, bytes_of(text), n);
}

// Word counts beyond any packet are refused before they could wrap the sender's u16 count.
int send_words(uint16_t c, uint16_t command, uint32_t count, const uint32_t* words) {
  // Without the limit a count of 65537 would narrow to 1 and send a single word as if it were the
  // whole array. A null array is accepted only together with a count of 0.
  if (count > UINT16_MAX || (words == nullptr && count != 0)) return PAX_ERR_ARG;
  return RVPAX_SendData32NMsg(c, command, words, static_cast<uint16_t>(count));
}

// Follows the same count and null rules as send_words, for commands that also address a line.
int send_line_words(uint16_t c, uint16_t command, uint32_t line, uint32_t count, const uint32_t* words) {
  if (count > UINT16_MAX || (words == nullptr && count != 0)) return PAX_ERR_ARG;
  return RVPAX_Send32Data32NMsg(c, command, line, words, static_cast<uint16_t>(count));
}

// The names "a.nc" and "b.nc" become "a.nc>b.nc" and a NUL, so n is 10. Since join_names keeps n
// within the 104 bytes of the local area, narrowing it to u16 loses nothing.
int send_joined(uint16_t c, uint16_t command, const char* first, const char* second) {
  char joined[kJoinedMax];
  size_t n = 0;
  if (const int rc = join_names(first, second, joined, sizeof joined, n)) return rc;
  return RVPAX_SendDataNMsg(c, command, bytes_of(joined), static_cast<uint16_t>(n));
}

// The reply is two 32-bit values followed by a name. Each output may be null, and none is written
// on failure. A non-null name area must hold PAX_GCODE_ID_NAME_SIZE bytes.
int check_file_id(uint16_t c, uint8_t file_id, char* name, int32_t* first, int32_t* second) {
  uint32_t words[kFileIdWords] = {};
  uint32_t count = 0;
  const int rc = RVPAX_Send8GetData32NMsg(c, kCmdCheckFileId, file_id, words, kFileIdWords, &count);
  if (rc != PAX_OK) return rc;
  // This also protects the length computed below: with at least 2 words, count * 4 - 8 cannot
  // wrap. Two words give 0 name bytes and so an empty name; 5 words give up to 12.
  if (count < 2) return PAX_ERR_REPLY;
  if (first != nullptr) *first = static_cast<int32_t>(words[0]);
  if (second != nullptr) *second = static_cast<int32_t>(words[1]);
  if (name != nullptr) {
    copy_cut(name, PAX_GCODE_ID_NAME_SIZE, reinterpret_cast<const uint8_t*>(words) + kFileIdNameAt,
             count * sizeof(uint32_t) - kFileIdNameAt);
  }
  return PAX_OK;
}

// Unlike the other readers here, this one writes its outputs whatever the result. A missing name
// gives 2 and sets the outputs to 0, because values starts zeroed and nothing was sent. A caller
// must therefore look at the return code before using them.
int check_file_name(uint16_t c, const char* name, int16_t* first, int32_t* second, int32_t* third) {
  int32_t values[kCheckNameReply / sizeof(int32_t)] = {};
  uint16_t n = 0;
  int rc = text_payload(name, n);
  if (rc == PAX_OK) {
    uint16_t got = 0;
    rc = RVPAX_SendAndReceiveString(c, kCmdCheckFileName, bytes_of(name), n, reinterpret_cast<uint8_t*>(values),
                                    kCheckNameReply, &got);
  }
  // Only the low 16 bits of the first value reach the caller; the other two are passed on whole.
  if (first != nullptr) *first = static_cast<int16_t>(values[0]);
  if (second != nullptr) *second = values[1];
  if (third != nullptr) *third = values[2];
  return rc;
}

// The caller's array must have room for 3 values. The words are received locally and copied only
// when exactly 3 arrived, so a failed read leaves the array as it was.
int get_file_profile(uint16_t c, int32_t* values) {
  if (values == nullptr) return PAX_ERR_ARG;
  uint32_t words[kProfileWords];
  uint32_t count = 0;
  const int rc = RVPAX_SendGetData32NMsg(c, kCmdFileProfile, words, kProfileWords, &count);
  if (rc != PAX_OK) return rc;
  if (count != kProfileWords) return PAX_ERR_ARG;
  std::memcpy(values, words, sizeof words);
  return PAX_OK;
}

// Serves both the G-code task and the step task; only the task number differs. A null out still
// performs the exchange.
int get_state(uint16_t c, uint8_t task, int16_t* out) {
  uint8_t state = 0;
  const int rc = RVPAXGetState(c, task, &state);
  if (rc == PAX_OK && out != nullptr) *out = state;
  return rc;
}

// The caller's area must hold PAX_GCODE_LINE_SIZE bytes. The received length n bounds the scan, so
// a reply without a terminator is still copied correctly and ended by copy_cut.
int get_line(uint16_t c, uint16_t line, char* text) {
  if (text == nullptr) return PAX_ERR_ARG;
  uint8_t area[kLineReply];
  uint16_t n = 0;
  const int rc = RVPAX_Send16GetDataNMsg(c, kCmdGetLine, line, area, kLineReply, &n);
  if (rc == PAX_OK) copy_cut(text, PAX_GCODE_LINE_SIZE, area, n);
  return rc;
}

// The six-word reads: the reply must carry exactly the six words.
int get_record(uint16_t c, uint16_t command, uint32_t selector, uint32_t (&words)[kRecordWords]) {
  // The parameter is a reference to an array of six, so the compiler rejects a smaller area. Fewer
  // words than six give PAX_ERR_ARG, and the callers then leave their own outputs alone.
  uint32_t count = 0;
  const int rc = RVPAX_Send32GetData32NMsg(c, command, selector, words, kRecordWords, &count);
  if (rc != PAX_OK) return rc;
  return count == kRecordWords ? PAX_OK : PAX_ERR_ARG;
}

// The record is 24 bytes, taken as they lie in memory. Copying through memcpy lets the caller pass
// any structure of that size, whatever its alignment.
int set_start_position(uint16_t c, uint32_t selector, const void* record) {
  if (record == nullptr) return PAX_ERR_ARG;
  uint32_t words[kRecordWords];
  std::memcpy(words, record, sizeof words);
  return RVPAX_Send32Data32NMsg(c, kCmdSetStartPosition, selector, words, kRecordWords);
}

// The record is written only after all six words have arrived. A null record is not an error: the
// exchange runs and its result is returned.
int get_start_position(uint16_t c, uint32_t selector, void* record) {
  uint32_t words[kRecordWords];
  const int rc = get_record(c, kCmdGetStartPosition, selector, words);
  if (rc == PAX_OK && record != nullptr) std::memcpy(record, words, sizeof words);
  return rc;
}

// The bits of the floats are sent, not their converted values: 1.0f travels as 0x3F800000, where a
// numeric cast would send 1. get_speed_profile undoes this with the same kind of copy.
int set_speed_profile(uint16_t c, uint32_t selector, const float (&values)[kRecordWords]) {
  uint32_t words[kRecordWords];
  std::memcpy(words, values, sizeof words);
  return RVPAX_Send32Data32NMsg(c, kCmdSetSpeedProfile, selector, words, kRecordWords);
}

// Each of the six pointers may be null on its own, so a caller can fetch only the values it wants.
// None is written unless the whole record arrived.
int get_speed_profile(uint16_t c, uint32_t selector, float* const (&out)[kRecordWords]) {
  uint32_t words[kRecordWords];
  const int rc = get_record(c, kCmdGetSpeedProfile, selector, words);
  if (rc != PAX_OK) return rc;
  for (uint32_t i = 0; i < kRecordWords; ++i) {
    if (out[i] != nullptr) std::memcpy(out[i], &words[i], sizeof(float));
  }
  return PAX_OK;
}

}  // namespace
}  // namespace pax::files

using namespace pax::files;
using pax::api_result;
using pax::bad_connect;
using pax::kTraceSrc;
using pax::trace;
using pax::trace_text;

extern "C" {

// ---- files and selection ----

PAX_API uint16_t pax_gcode_check_file(uint16_t ConnectNo, const char* name, uint8_t* exists, int32_t* value) {
  return guarded(ConnectNo, [&] { return RVPAXCheckProgramFile(ConnectNo, name, exists, value); });
}

PAX_API uint16_t pax_gcode_delete_file(uint16_t ConnectNo, const char* name) {
  return guarded(ConnectNo, [&] { return RVPAXDeleteProgramFile(ConnectNo, name); });
}

PAX_API uint16_t pax_gcode_clear_file(uint16_t ConnectNo) {
  return guarded(ConnectNo, [&] { return RVPAXRemoveAllProgramFiles(ConnectNo); });
}

PAX_API uint16_t pax_gcode_get_first_file(uint16_t ConnectNo, char* name, int32_t* value) {
  // No position is kept on this side of the call, and the next-file call below takes none either;
  // both simply forward to their sender.
  return guarded(ConnectNo, [&] { return RVPAXFindFirstProgramFile(ConnectNo, name, value); });
}

PAX_API uint16_t pax_gcode_get_next_file(uint16_t ConnectNo, char* name, int32_t* value) {
  return guarded(ConnectNo, [&] { return RVPAXFindNextProgramFile(ConnectNo, name, value); });
}

PAX_API uint16_t pax_gcode_get_current_file(uint16_t ConnectNo, char* name, int16_t* value) {
  return guarded(ConnectNo, [&] {
    // The sender delivers 32 bits but this call exports 16, so the value passes through a local
    // and is narrowed. It reaches the caller only on success.
    int32_t v = 0;
    const int rc = RVPAXGetCurProgramFile(ConnectNo, name, &v);
    if (rc == PAX_OK && value != nullptr) *value = static_cast<int16_t>(v);
    return rc;
  });
}

PAX_API uint16_t pax_gcode_set_current_file(uint16_t ConnectNo, const char* name) {
  return guarded(ConnectNo, [&] { return RVPAXSelectProgramFile(ConnectNo, name); });
}

PAX_API uint16_t pax_gcode_check_file_id(uint16_t ConnectNo, uint8_t file_id, char* name, int32_t* first,
                                         int32_t* second) {
  // The guard returns before check_file_id runs, so a bad connection number leaves the outputs
  // untouched.
  return guarded(ConnectNo, [&] { return check_file_id(ConnectNo, file_id, name, first, second); });
}

PAX_API uint16_t pax_gcode_check_file_name(uint16_t ConnectNo, const char* name, int16_t* first, int32_t* second,
                                           int32_t* third) {
  // With a bad connection number the guard returns first and the outputs keep their old values,
  // whereas a failure inside check_file_name overwrites them.
  return guarded(ConnectNo, [&] { return check_file_name(ConnectNo, name, first, second, third); });
}

PAX_API uint16_t pax_gcode_get_file_profile(uint16_t ConnectNo, int32_t* values) {
  return guarded(ConnectNo, [&] { return get_file_profile(ConnectNo, values); });
}

// ---- execution ----

PAX_API uint16_t pax_gcode_start(uint16_t ConnectNo) {
  // Starting uses the same continue command as resuming after a pause, and no file name is passed.
  return task_action(ConnectNo, RVPAXContinueRun, kTaskGcode);
}

PAX_API uint16_t pax_gcode_pause(uint16_t ConnectNo) {
  return task_action(ConnectNo, RVPAXPause, kTaskGcode);
}

PAX_API uint16_t pax_gcode_stop(uint16_t ConnectNo) {
  return task_action(ConnectNo, RVPAXStop, kTaskGcode);
}

PAX_API uint16_t pax_gcode_state(uint16_t ConnectNo, int16_t* state) {
  return guarded(ConnectNo, [&] { return get_state(ConnectNo, kTaskGcode, state); });
}

PAX_API uint16_t pax_gcode_get_step_state(uint16_t ConnectNo, int16_t* step_state) {
  // The step state is read as the state of a separate task number, not through a setting, although
  // pax_gcode_set_step_state writes it as one.
  return guarded(ConnectNo, [&] { return get_state(ConnectNo, kTaskGcodeStep, step_state); });
}

PAX_API uint16_t pax_gcode_set_step_state(uint16_t ConnectNo, uint8_t step_state) {
  return guarded(ConnectNo, [&] { return RVPAX_SetSettinguint8(ConnectNo, pax::setting::kGcodeStepState, 0, step_state); });
}

PAX_API uint16_t pax_gcode_current_line(uint16_t ConnectNo, uint32_t* line, char* text) {
  // Kept local so that the trace below has a number to print, 0 on failure, even when line is
  // null.
  uint32_t number = 0;
  int rc = PAX_ERR_NO_CONNECTION;
  // The connection is tested first, then line, because line is dereferenced below. A null text
  // needs no test here: the read refuses it with PAX_ERR_ARG.
  if (!bad_connect(ConnectNo)) rc = line != nullptr ? RVPAX_ReadCurRunLine(ConnectNo, kTaskGcode, &number, text) : PAX_ERR_ARG;
  if (rc == PAX_OK) *line = number;
  // On failure the caller's text area may never have been filled, so an empty text is traced
  // instead of its contents. A null pointer is handed to trace_text as it is.
  trace(rc, "%s,L:%u,pax_gcode_current_line: ConnectNo:%d,line:%d,pCurLine\xEF\xBC\x9A%s,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, static_cast<int>(number), trace_text(rc == PAX_OK || text == nullptr ? text : ""), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_gcode_get_current_line(uint16_t ConnectNo, uint32_t* line, char* text) {
  // Here both line and text are required, as read_cur_run_line checks them, and the task is the
  // step task.
  return guarded(ConnectNo, [&] { return RVPAX_ReadCurRunLine(ConnectNo, kTaskGcodeStep, line, text); });
}

PAX_API uint16_t pax_gcode_get_line(uint16_t ConnectNo, uint16_t line, char* text) {
  return guarded(ConnectNo, [&] { return get_line(ConnectNo, line, text); });
}

PAX_API uint16_t pax_gcode_stop_reason(uint16_t ConnectNo) {
  const int rc = bad_connect(ConnectNo) ? PAX_ERR_NO_CONNECTION : PAX_OK;
  trace(rc, "%s,L:%u,pax_gcode_stop_reason:ConnectNo:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo, rc);
  return api_result(rc);
}

// ---- editing and per-file settings ----

PAX_API uint16_t pax_gcode_add_line(uint16_t ConnectNo, const char* text) {
  // The send happens while the arguments of traced() are evaluated, so the trace line is written
  // after the exchange. __LINE__ must stay in this function for the trace to name this call's own
  // line. Text errors are found before the connection number is used: a null text gives 2 on any
  // connection.
  return traced("pax_gcode_add_line", __LINE__, ConnectNo, send_text(ConnectNo, kCmdAddLine, text));
}

PAX_API uint16_t pax_gcode_add_line_array(uint16_t ConnectNo, uint32_t count, const uint32_t* words) {
  // The count comes before the array in this signature and in send_words, but after it in the
  // sender.
  return traced("pax_gcode_add_line_array", __LINE__, ConnectNo, send_words(ConnectNo, kCmdAddLineArray, count, words));
}

PAX_API uint16_t pax_gcode_insert_line(uint16_t ConnectNo, uint32_t line, const char* text) {
  return traced("pax_gcode_insert_line", __LINE__, ConnectNo, send_line_text(ConnectNo, kCmdInsertLine, line, text));
}

PAX_API uint16_t pax_gcode_insert_line_array(uint16_t ConnectNo, uint32_t line, uint32_t count,
                                             const uint32_t* words) {
  return traced("pax_gcode_insert_line_array", __LINE__, ConnectNo,
                send_line_words(ConnectNo, kCmdInsertLineArray, line, count, words));
}

PAX_API uint16_t pax_gcode_modify_line(uint16_t ConnectNo, uint32_t line, const char* text) {
  return traced("pax_gcode_modify_line", __LINE__, ConnectNo, send_line_text(ConnectNo, kCmdModifyLine, line, text));
}

PAX_API uint16_t pax_gcode_modify_line_array(uint16_t ConnectNo, uint32_t line, uint32_t count,
                                             const uint32_t* words) {
  return traced("pax_gcode_modify_line_array", __LINE__, ConnectNo,
                send_line_words(ConnectNo, kCmdModifyLineArray, line, count, words));
}

PAX_API uint16_t pax_gcode_delete_line(uint16_t ConnectNo, uint32_t line) {
  return traced("pax_gcode_delete_line", __LINE__, ConnectNo, RVPAX_SendData32Msg(ConnectNo, kCmdDeleteLine, line));
}

PAX_API uint16_t pax_gcode_get_line_array(uint16_t ConnectNo, uint32_t line, uint32_t* count, uint32_t* words) {
  // The limit given to the sender is the fixed 100 words. What count holds on entry is not used
  // here as a capacity, so the array must have full room.
  return traced("pax_gcode_get_line_array", __LINE__, ConnectNo,
                RVPAX_Send32GetData32NMsg(ConnectNo, kCmdGetLineArray, line, words, kLineArrayWords, count));
}

PAX_API uint16_t pax_gcode_create_file(uint16_t ConnectNo, const char* name) {
  return traced("pax_gcode_create_file", __LINE__, ConnectNo, send_text(ConnectNo, kCmdCreateFile, name));
}

PAX_API uint16_t pax_gcode_save_file(uint16_t ConnectNo, const char* name) {
  return traced("pax_gcode_save_file", __LINE__, ConnectNo, send_text(ConnectNo, kCmdSaveFile, name));
}

PAX_API uint16_t pax_gcode_copy_file(uint16_t ConnectNo, const char* source, const char* destination) {
  // The source must come first, since the order around '>' is what tells the two names apart. A
  // name that itself contains '>' is refused with 2.
  return traced("pax_gcode_copy_file", __LINE__, ConnectNo, send_joined(ConnectNo, kCmdCopyFile, source, destination));
}

PAX_API uint16_t pax_gcode_rename_file(uint16_t ConnectNo, const char* old_name, const char* new_name) {
  return traced("pax_gcode_rename_file", __LINE__, ConnectNo,
                send_joined(ConnectNo, kCmdRenameFile, old_name, new_name));
}

PAX_API uint16_t pax_gcode_delete_fileid(uint16_t ConnectNo, uint32_t file_id) {
  return traced("pax_gcode_delete_fileid", __LINE__, ConnectNo,
                RVPAX_SendData32Msg(ConnectNo, kCmdDeleteFileId, file_id));
}

PAX_API uint16_t pax_gcode_get_fileid(uint16_t ConnectNo, uint16_t file_id, uint8_t* data, uint16_t* length) {
  // The data area must have room for kFileIdReply bytes, 100, whatever length held before the
  // call.
  return traced("pax_gcode_get_fileid", __LINE__, ConnectNo,
                RVPAX_Send16GetDataNMsg(ConnectNo, kCmdGetFileId, file_id, data, kFileIdReply, length));
}

PAX_API uint16_t pax_gcode_set_start_position(uint16_t ConnectNo, uint32_t selector, const void* record) {
  return traced("pax_gcode_set_start_position", __LINE__, ConnectNo, set_start_position(ConnectNo, selector, record));
}

PAX_API uint16_t pax_gcode_get_start_position(uint16_t ConnectNo, uint32_t selector, void* record) {
  return traced("pax_gcode_get_start_position", __LINE__, ConnectNo, get_start_position(ConnectNo, selector, record));
}

PAX_API uint16_t pax_gcode_set_speed_profile(uint16_t ConnectNo, uint32_t selector, float v1, float v2, float v3,
                                             float v4, float v5, float v6) {
  // The braces build a temporary array of exactly six floats that lives until the call returns.
  // Position decides the meaning, so v1 becomes word 0 and v6 word 5.
  return traced("pax_gcode_set_speed_profile", __LINE__, ConnectNo,
                set_speed_profile(ConnectNo, selector, {v1, v2, v3, v4, v5, v6}));
}

PAX_API uint16_t pax_gcode_get_speed_profile(uint16_t ConnectNo, uint32_t selector, float* v1, float* v2, float* v3,
                                             float* v4, float* v5, float* v6) {
  // The six pointers go in as a temporary array in the same order as in the set call; a null one
  // skips that value.
  return traced("pax_gcode_get_speed_profile", __LINE__, ConnectNo,
                get_speed_profile(ConnectNo, selector, {v1, v2, v3, v4, v5, v6}));
}

}  // extern "C"
