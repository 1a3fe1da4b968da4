// Diagnostics trace: trace mode, the decision, the time-stamped line on standard output, the
// file trace and the silent transport hooks.
#include "support/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "pax/pax_debug.h"

extern "C" {
// Mode word shared by the whole library: 0 asks for a line on failures only, 2 for none, and any
// other value for every call. It is a plain exported int, so the code here reads and writes it
// through std::atomic_ref, which keeps a mode change on one thread from racing a trace on another.
PAX_API int m_RVPAXDebugInfOutput = 0;
PAX_API char m_RVPAXDebugOutputFileName[4096] = "c:\\PAXDebugLog.txt";
}

namespace pax {
namespace {

constexpr int kModeFailures = 0;
constexpr int kModeSilent = 2;

int trace_mode() { return std::atomic_ref<int>(m_RVPAXDebugInfOutput).load(std::memory_order_relaxed); }

// With mode 0, a failed call gives true and a successful one false; with mode 1 both give true;
// with mode 2 neither does.
bool line_due(bool failed) {
  const int mode = trace_mode();
  return mode == kModeFailures ? failed : mode != kModeSilent;
}

struct LocalTime {
  std::tm tm{};
  int ms = 0;
};

LocalTime local_now() {
  LocalTime t;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  localtime_r(&ts.tv_sec, &t.tm);
  // Whole milliseconds, cut rather than rounded: 987654321 ns gives 987.
  t.ms = static_cast<int>(ts.tv_nsec / 1000000);
  return t;
}

// One printf per line: stdio locks the stream for the call, so lines never interleave.
void print_line(const char* message) {
  const LocalTime t = local_now();
  std::printf("%02d/%02d/%d  %02d:%02d:%02d:%03d %s\n", t.tm.tm_mday, t.tm.tm_mon + 1,
              t.tm.tm_year + 1900, t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec, t.ms, message);
  std::fflush(stdout);
}

// Uses up ap, but va_end stays with the caller. A null fmt still prints the time stamp, with an
// empty message.
void vprint_line(const char* fmt, va_list ap) {
  char message[kTraceMessageMax];
  std::vsnprintf(message, sizeof message, fmt != nullptr ? fmt : "", ap);
  print_line(message);
}

}  // namespace

bool trace_wanted(int rc) { return line_due(rc != 0); }

// The mode is tested before any formatting, so an unwanted line costs one atomic load.
void trace(int rc, const char* fmt, ...) {
  if (!trace_wanted(rc)) return;
  va_list ap;
  va_start(ap, fmt);
  vprint_line(fmt, ap);
  va_end(ap);
}

void format_char_list(const uint8_t* bytes, int count, char* out, size_t cap) {
  if (out == nullptr || cap == 0) return;
  int used = std::snprintf(out, cap, "Charlist:");
  // snprintf returns the length it wanted, so used can pass cap; the test then ends the loop
  // before cap - used could wrap. With cap 12, "Charlist:" takes 9 and " 0x1f" raises used to 14,
  // leaving "Charlist: 0" in out.
  for (int i = 0; bytes != nullptr && i < count && used >= 0 && static_cast<size_t>(used) < cap; ++i) {
    used += std::snprintf(out + used, cap - static_cast<size_t>(used), " 0x%x", static_cast<unsigned>(bytes[i]));
  }
}

}  // namespace pax

extern "C" {

PAX_API uint16_t pax_set_debug_mode(uint16_t mode) {
  std::atomic_ref<int>(m_RVPAXDebugInfOutput).store(mode, std::memory_order_relaxed);
  return 0;
}

// Either pointer may be null to skip that value. filename needs room for up to 4096 bytes, as no
// size is passed.
PAX_API uint16_t pax_get_debug_mode(uint16_t* mode, char* filename) {
  if (mode != nullptr) *mode = static_cast<uint16_t>(pax::trace_mode());
  if (filename != nullptr) {
    const size_t n = strnlen(m_RVPAXDebugOutputFileName, sizeof m_RVPAXDebugOutputFileName - 1);
    std::memcpy(filename, m_RVPAXDebugOutputFileName, n);
    filename[n] = '\0';
  }
  return 0;
}

PAX_API bool IfNeedDebugOutput(short result) { return pax::line_due(result != 0); }

// Prints in every mode; a caller that wants the mode respected asks IfNeedDebugOutput first.
PAX_API void RVPAXTraceOutput(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  pax::vprint_line(format, ap);
  va_end(ap);
}

// Ignores the trace mode and appends to path, opening and closing the file on each call. No
// newline is added, so format must supply it.
PAX_API void pax_TraceOut(const char* path, const char* format, ...) {
  if (path == nullptr) return;
  char message[pax::kTraceMessageMax];
  va_list ap;
  va_start(ap, format);
  if (format != nullptr) {
    std::vsnprintf(message, sizeof message, format, ap);
  } else {
    message[0] = '\0';
  }
  va_end(ap);
  std::FILE* f = std::fopen(path, "a");
  if (f == nullptr) return;
  const pax::LocalTime t = pax::local_now();
  std::fprintf(f, "%04d.%02d.%02d %02d:%02d:%02d  line=%d %s", t.tm.tm_year + 1900, t.tm.tm_mon + 1,
               t.tm.tm_mday, t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec, __LINE__, message);
  std::fclose(f);
}

PAX_API void liunx_TraceOut(const char* format, ...) { (void)format; }

PAX_API void TraceOut(const char* format, ...) { (void)format; }

PAX_API void TraceOutCharList(const uint8_t* bytes, int count) {
  char text[pax::kTraceMessageMax];
  pax::format_char_list(bytes, count, text, sizeof text);
  TraceOut("%s", text);
}

}  // extern "C"
