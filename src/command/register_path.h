// Register-mapped command path to an extension module: the library-wide command lock, the
// completion wait and its interval, and the module flag of each connection.
#ifndef PAX_COMMAND_REGISTER_PATH_H
#define PAX_COMMAND_REGISTER_PATH_H

#include <cstdint>
#include <mutex>

#include "pax/pax_can.h"

namespace pax {

// One lock for every connection's command blocks; constant-initialised, so it exists before
// the first command and is never created again.
extern std::mutex g_csCanSend;

// How long a command block may take before the wait gives 3. Tests shorten it.
struct CanTiming {
  uint32_t finish_wait_ms = 5000;
};
CanTiming& can_timing();

// True when connect_no is a valid number and board init found a module on it.
bool can_module_present(uint16_t connect_no);

// Extension numbers the register map can hold (axis registers stop at 100 + axis, input
// coils at 999, output coils at 65535).
inline constexpr uint16_t kCanMaxAxes = 100;

}  // namespace pax

#endif
