// Diagnostics trace: the library-wide trace mode and the one helper every API call uses to
// write its line. Formatting happens only when the mode asks for the line.
#ifndef PAX_SUPPORT_ZDEBUG_H
#define PAX_SUPPORT_ZDEBUG_H

namespace pax {

// Source path printed as the first field of every API trace line.
inline constexpr const char* kTraceSrc = "src/paxxxx";

// Writes one trace line (through RVPAXTraceOutput) when IfNeedDebugOutput(rc) says so.
// Call sites pass their exact text, e.g.
//   trace(rc, "%s,L:%u,pax_board_close:ConnectNo:%d,return:%d\r\n", kTraceSrc, __LINE__, c, rc);
void trace(int rc, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// True when the current mode wants a line for this result.
bool trace_wanted(int rc);

}  // namespace pax

#endif
