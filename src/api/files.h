// Helpers shared by the files-and-programs units: text arguments checked before they become
// payload, bounded copies of reply text into callers' areas, and the command codes.
#ifndef PAX_API_FILES_H
#define PAX_API_FILES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "api/common.h"
#include "api/errors.h"
#include "command/senders.h"
#include "pax/pax_errors.h"
#include "support/text.h"
#include "support/trace.h"

namespace pax::files {

// Length of a caller's NUL-terminated text when it is at most max characters; false for a
// null text or a longer one (the scan never passes max + 1 bytes).
inline bool text_length(const char* text, size_t max, size_t& len) {
  if (text == nullptr) return false;
  len = strnlen(text, max + 1);
  return len <= max;
}

// A text sent with its terminator through a sender taking a u16 length: 2 when missing or
// too long for any packet (the sender refuses what does not fit its buffer).
inline int text_payload(const char* text, uint16_t& n_with_nul) {
  size_t len = 0;
  if (!text_length(text, kPacketBuffer, len)) return PAX_ERR_ARG;
  n_with_nul = static_cast<uint16_t>(len + 1);
  return PAX_OK;
}

inline const uint8_t* bytes_of(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// Reply text (up to its first NUL within n bytes) into an area of cap bytes: cut to cap - 1
// characters and always terminated.
inline void copy_cut(char* out, size_t cap, const uint8_t* data, size_t n) {
  const char* text = reinterpret_cast<const char*>(data);
  copy_bounded(out, static_cast<int>(cap), std::string_view(text, strnlen(text, n)));
}

// Joins two names as "first>second" with its NUL into out (room: cap bytes, so the names
// together may have cap - 2 characters). 2 for a missing name, a name that holds '>' (it
// separates the two on the wire) or names that do not fit. n is the bytes written.
inline int join_names(const char* first, const char* second, char* out, size_t cap, size_t& n) {
  size_t a = 0;
  size_t b = 0;
  if (cap < 2 || !text_length(first, cap, a) || !text_length(second, cap, b)) return PAX_ERR_ARG;
  if (a + b > cap - 2 || std::memchr(first, '>', a) != nullptr || std::memchr(second, '>', b) != nullptr) {
    return PAX_ERR_ARG;
  }
  std::memcpy(out, first, a);
  out[a] = '>';
  std::memcpy(out + a + 1, second, b);
  out[a + 1 + b] = '\0';
  n = a + b + 2;
  return PAX_OK;
}

// A call that checks connect_no itself: 9 above 254, else the result of send().
template <class Send>
uint16_t guarded(uint16_t connect_no, Send&& send) {
  return bad_connect(connect_no) ? uint16_t{PAX_ERR_NO_CONNECTION} : api_result(send());
}

// A program-control command for one task (pause, stop, continue run), with its guard.
inline uint16_t task_action(uint16_t connect_no, int (*action)(uint16_t, uint8_t), uint8_t task) {
  return guarded(connect_no, [&] { return action(connect_no, task); });
}

// The common trace line of a call whose only argument is connect_no, and of one with a
// single integer argument or output; the texts are those of the call's own line.
inline uint16_t traced(const char* call, unsigned line, uint16_t c, int rc) {
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,return:%d\r\n", kTraceSrc, line, call, c, rc);
  return api_result(rc);
}
inline uint16_t traced(const char* call, unsigned line, uint16_t c, const char* name, int value, int rc) {
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,%s:%d,return:%d\r\n", kTraceSrc, line, call, c, name, value, rc);
  return api_result(rc);
}

// Program control commands shared by the program, G-code and PLC units.
inline constexpr uint16_t kCmdCurrentLine = 334;

// Tasks of the program-control commands.
inline constexpr uint8_t kTaskBasic = 0;
inline constexpr uint8_t kTaskGcode = 1;
inline constexpr uint8_t kTaskGcodeStep = 2;

}  // namespace pax::files

#endif
