// Shared guards of the API calls.
#include "api/common.h"

namespace pax {

int check_axis(uint16_t connect_no, uint16_t axis) {
  if (bad_connect(connect_no)) return kErrArg;
  const uint16_t count = card(connect_no).axis_count;
  return count <= PAX_MAX_AXES && axis < count ? kOk : kErrArg;
}

}  // namespace pax
