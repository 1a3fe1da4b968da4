/* libpax diagnostics trace: the library-wide trace mode and the line writers.
 *
 * Each pax_ call can report itself as one line on standard output, "dd/mm/yyyy  hh:mm:ss:mmm "
 * followed by its message. Mode 0 (default) reports the calls whose result is not 0, mode 2
 * reports nothing, every other mode reports every call. The mode is one library-wide value;
 * a change takes effect on the next call of every thread. Lines from several threads never
 * interleave inside a line. The library keeps no log file. */
#ifndef PAX_DEBUG_H
#define PAX_DEBUG_H

#include <stdbool.h>
#include <stdint.h>

#include "pax/pax_export.h"

#if defined(__GNUC__)
#define PAX_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define PAX_PRINTF(fmt, first)
#endif

PAX_EXTERN_C_BEGIN

/* Trace mode (0 default). Prefer pax_set_debug_mode; the library reads it atomically. */
PAX_API extern int m_RVPAXDebugInfOutput;
/* Log file name reported by pax_get_debug_mode ("c:\PAXDebugLog.txt"); nothing is written
 * to it. */
PAX_API extern char m_RVPAXDebugOutputFileName[4096];

/* Sets the trace mode; returns 0. */
PAX_API uint16_t pax_set_debug_mode(uint16_t mode);
/* Reports the mode and the log file name (with its terminator; filename must hold 4096
 * bytes, the default name takes 19), each when its pointer is given; returns 0. */
PAX_API uint16_t pax_get_debug_mode(uint16_t* mode, char* filename);

/* True when a line is due for a call that returns result under the current mode. */
PAX_API bool IfNeedDebugOutput(short result);

/* Formats the message (cut at 40960 bytes) and prints one time-stamped line on standard
 * output. */
PAX_API void RVPAXTraceOutput(const char* format, ...) PAX_PRINTF(1, 2);

/* Appends "yyyy.mm.dd hh:mm:ss  line=N " and the message (cut at 40960 bytes) to the file
 * at path; does nothing when the file cannot be opened. The library never calls it. */
PAX_API void pax_TraceOut(const char* path, const char* format, ...) PAX_PRINTF(2, 3);

/* Debug hooks of the transport: they accept a message and print nothing. */
PAX_API void liunx_TraceOut(const char* format, ...) PAX_PRINTF(1, 2);
PAX_API void TraceOut(const char* format, ...) PAX_PRINTF(1, 2);
/* Builds "Charlist:" and " 0x%x" per byte and hands it to TraceOut. */
PAX_API void TraceOutCharList(const uint8_t* bytes, int count);

PAX_EXTERN_C_END

#endif
