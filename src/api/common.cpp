// Shared guards of the API calls and the one checked conversion of physical values into
// integer packet fields.
#include "api/common.h"

#include <cmath>

namespace pax {
namespace {

// A scaled product closer than this to an integer is taken as that integer: binary doubles
// turn 0.57 x 100 into 56.999999999999993, which plain truncation would make 56. The
// product's own rounding error stays far below this across the whole u32 range.
constexpr double kSnap = 1e-6;

// value x scale, snapped and truncated toward zero; false for NaN, infinity or a result
// outside [lo, hi].
bool scaled(double value, double scale, double lo, double hi, double& out) {
  double p = value * scale;
  if (!std::isfinite(p)) return false;
  const double nearest = std::nearbyint(p);
  if (std::fabs(p - nearest) <= kSnap) p = nearest;
  p = std::trunc(p);
  if (!(p >= lo && p <= hi)) return false;
  out = p;
  return true;
}

}  // namespace

bool to_u32(double value, double scale, uint32_t& out) {
  double p;
  if (!scaled(value, scale, 0.0, 4294967295.0, p)) return false;
  out = static_cast<uint32_t>(p);
  return true;
}

bool to_i32(double value, double scale, int32_t& out) {
  double p;
  if (!scaled(value, scale, -2147483648.0, 2147483647.0, p)) return false;
  out = static_cast<int32_t>(p);
  return true;
}

bool to_i64(double value, double scale, int64_t& out) {
  // 2^63 itself is not an i64; the largest double below it is.
  double p;
  if (!scaled(value, scale, -9223372036854775808.0, std::nextafter(9223372036854775808.0, 0.0), p))
    return false;
  out = static_cast<int64_t>(p);
  return true;
}

int check_axis(uint16_t connect_no, uint16_t axis) {
  if (bad_connect(connect_no)) return kErrArg;
  const uint16_t count = card(connect_no).axis_count;
  return count <= PAX_MAX_AXES && axis < count ? kOk : kErrArg;
}

}  // namespace pax
