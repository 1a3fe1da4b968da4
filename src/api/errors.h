// Turning an internal result into the 16-bit code the pax_ calls return.
#ifndef PAX_API_ERRORS_H
#define PAX_API_ERRORS_H

#include <cstdint>

#include "pax/pax_errors.h"

namespace pax {

// The low 16 bits of rc, except that a failure whose low 16 bits are 0 (a controller result
// such as 0x10000) becomes 65535: truncation must never turn a failure into success.
constexpr uint16_t api_result(int rc) {
  const auto low = static_cast<uint16_t>(static_cast<uint32_t>(rc) & 0xFFFFu);
  return rc != 0 && low == 0 ? static_cast<uint16_t>(PAX_ERR_CONTROLLER_WIDE) : low;
}

}  // namespace pax

#endif
