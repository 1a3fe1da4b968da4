// Result-code helpers every layer shares: the connection-number guard, the one-byte rule,
// and folding an internal result into the 16-bit code the exported calls return.
#ifndef PAX_SUPPORT_RESULT_H
#define PAX_SUPPORT_RESULT_H

#include <cstdint>

#include "pax/pax_errors.h"

namespace pax {

// The result codes are defined once, in the public header.
inline constexpr int kOk = PAX_OK;
inline constexpr int kErrArg = PAX_ERR_ARG;
inline constexpr int kErrTimeout = PAX_ERR_TIMEOUT;
inline constexpr int kErrNoConnection = PAX_ERR_NO_CONNECTION;
inline constexpr int kErrBufferSmall = PAX_ERR_BUFFER_SMALL;
inline constexpr int kErrNotSupported = PAX_ERR_NOT_SUPPORTED;
inline constexpr int kErrObsolete = PAX_ERR_OBSOLETE;
inline constexpr int kErrTooMuchData = PAX_ERR_TOO_MUCH_DATA;
inline constexpr int kErrReply = PAX_ERR_REPLY;

inline constexpr uint16_t kMaxConnectNo = 254;
inline constexpr uint16_t kByteMax = 255;

inline bool bad_connect(uint16_t connect_no) { return connect_no > kMaxConnectNo; }

// True when every value fits the one-byte field it travels in; a larger number would
// silently name another axis, bit, channel or mode.
template <class... T>
constexpr bool fit_bytes(T... values) {
  return ((values <= kByteMax) && ...);
}

// The low 16 bits of rc, except that a failure whose low 16 bits are 0 (a controller result
// such as 0x10000) becomes 65535: truncation must never turn a failure into success.
constexpr uint16_t api_result(int rc) {
  const auto low = static_cast<uint16_t>(static_cast<uint32_t>(rc) & 0xFFFFu);
  return rc != 0 && low == 0 ? static_cast<uint16_t>(PAX_ERR_CONTROLLER_WIDE) : low;
}

}  // namespace pax

#endif
