// Argument checks shared by the digital and analog IO units: one-byte packet fields and
// physical values that travel as f32.
#ifndef PAX_API_IO_H
#define PAX_API_IO_H

#include <cstdint>

namespace pax {

inline constexpr uint16_t kByteMax = 255;

// True when every value fits the one-byte field it travels in; a larger number would
// silently name another bit, channel or mode.
template <class... T>
constexpr bool fit_bytes(T... values) {
  return ((values <= kByteMax) && ...);
}

// A physical value carried as f32: false for NaN, infinity or a magnitude beyond f32.
bool to_f32(double value, float& out);

}  // namespace pax

#endif
