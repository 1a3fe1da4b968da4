// The scaled checked conversions of physical values into integer packet fields.
#include "support/convert.h"

namespace pax {
namespace {

// A scaled product closer than this to an integer is taken as that integer: binary doubles
// turn 0.57 x 100 into 56.999999999999993, which plain truncation would make 56. The
// product's own rounding error stays far below this across the whole u32 range.
constexpr double kSnap = 1e-6;

template <class T>
bool scaled_to(double value, double scale, T& out) {
  double p = value * scale;
  if (!std::isfinite(p)) return false;
  const double nearest = std::nearbyint(p);
  if (std::fabs(p - nearest) <= kSnap) p = nearest;
  return truncate_to(p, out);
}

}  // namespace

bool to_u32(double value, double scale, uint32_t& out) { return scaled_to(value, scale, out); }
bool to_i32(double value, double scale, int32_t& out) { return scaled_to(value, scale, out); }
bool to_i64(double value, double scale, int64_t& out) { return scaled_to(value, scale, out); }

}  // namespace pax
