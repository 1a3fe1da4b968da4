// Compare positions on the wire: user units as i64 thousandths, rounded half away from zero.
#ifndef PAX_API_COMPARE_ROUND_H
#define PAX_API_COMPARE_ROUND_H

#include <cstdint>

namespace pax {

inline constexpr double kCompareScale = 1000.0;

// value x 1000 to the nearest integer, halves away from zero (1.0005 -> 1001); false (out
// untouched) for NaN, infinity or a product outside i64.
bool round_compare_position(double value, int64_t& out);

}  // namespace pax

#endif
