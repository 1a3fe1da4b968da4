// Checked conversion of doubles into packet fields: f32, plain truncation toward zero, and the
// scaled form (x 1000, x 100) that snaps a product lying within 1e-6 of an integer first.
#ifndef PAX_SUPPORT_CONVERT_H
#define PAX_SUPPORT_CONVERT_H

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace pax {

// value truncated toward zero into T; false (out untouched) for NaN, infinity or a value
// outside T.
template <class T>
bool truncate_to(double value, T& out) {
  static_assert(std::is_integral_v<T>);
  if (!std::isfinite(value)) return false;
  const double t = std::trunc(value);
  // The lowest value (0 or -2^(n-1)) and one past the highest (2^n or 2^(n-1)) are exact as
  // doubles; the highest itself is not for 64-bit types.
  constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double past_hi = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
  if (!(t >= lo && t < past_hi)) return false;
  out = static_cast<T>(t);
  return true;
}

// A physical value carried as f32: false (out untouched) for NaN, infinity or a magnitude
// beyond f32.
inline bool to_f32(double value, float& out) {
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(value);
  return true;
}

// value x scale into an integer packet field: NaN, infinity or a result outside the type
// give false (the caller answers 2). A product within 1e-6 of an integer is taken as that
// integer before truncating, so 0.57 x 100 gives 57 while 1.2345 x 1000 still gives 1234.
bool to_u32(double value, double scale, uint32_t& out);
bool to_i32(double value, double scale, int32_t& out);
bool to_i64(double value, double scale, int64_t& out);

}  // namespace pax

#endif
