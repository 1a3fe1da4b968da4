// Diagnostics trace: the library-wide trace mode and the one helper every API call uses to
// write its line. Formatting happens only when the mode asks for the line.
#ifndef PAX_SUPPORT_TRACE_H
#define PAX_SUPPORT_TRACE_H

#include <cstddef>
#include <cstdint>

namespace pax {

// Source path printed as the first field of every API trace line.
inline constexpr const char* kTraceSrc = "src/paxxxx";

// Longest message of one trace line, terminator included; longer ones are cut.
inline constexpr size_t kTraceMessageMax = 40960;

// Writes one trace line (through RVPAXTraceOutput) when IfNeedDebugOutput(rc) says so.
// Call sites pass their exact text, e.g.
//   trace(rc, "%s,L:%u,pax_board_close:ConnectNo:%d,return:%d\r\n", kTraceSrc, __LINE__, c, rc);
// Pass caller or controller text only as an argument, through trace_text().
void trace(int rc, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// True when the current mode wants a line for this result.
bool trace_wanted(int rc);

// A text argument of a trace line: a null pointer prints "(null)".
inline const char* trace_text(const char* s) { return s != nullptr ? s : "(null)"; }

// What a password argument prints in every mode.
inline constexpr const char* kTraceSecret = "***";

// "Charlist:" followed by " 0x%x" per byte, cut to fit cap (terminator included).
void format_char_list(const uint8_t* bytes, int count, char* out, size_t cap);

}  // namespace pax

#endif
