// Path calculators exported as such: the B-spline points into caller arrays, the extended
// line end, the B-spline parameter upload (command 214) and the arc-length entry points that
// are not provided.
#include <cmath>
#include <limits>

#include "api/common.h"
#include "api/path_geometry.h"
#include "command/senders.h"
#include "pax/pax_path.h"
#include "support/trace.h"

namespace pax {
namespace {

// The calculators work on caller memory and pass their internal code through api_result, while the
// parameter upload talks to the controller and returns its codes directly as int. The upload
// validates the complete input before the first packet goes out, then sends the points in order,
// in packets of at most 30, and stops at the first send that fails.
constexpr uint16_t kCmdBSplineParam = 214;
constexpr uint32_t kBSplinePointsPerPacket = 30;
constexpr size_t kBSplineAxes = 12;
constexpr uint8_t kBSplineLastPacket = 0xFF;
constexpr uint8_t kBSplineFormat = 3;

bool all_finite(const double* values, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

int check_bspline_param(uint8_t axis_num, const uint16_t* axis_list, uint32_t count, const double* d,
                        const double* const* arrays) {
  if (axis_num > kBSplineAxes || (axis_num > 0 && axis_list == nullptr)) return kErrArg;
  // The count is written to the packet as int32_t, so a larger value would turn negative there.
  // The cap also keeps the upload loop's first += 30 from wrapping in uint32_t.
  if (count == 0 || count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return kErrArg;
  for (uint8_t i = 0; i < axis_num; ++i) {
    if (!fit_bytes(axis_list[i])) return kErrArg;
  }
  if (!all_finite(d, 3)) return kErrArg;
  for (int a = 0; a < 4; ++a) {
    // The null test must come first, because all_finite dereferences its pointer. Each array must
    // hold count values.
    if (arrays[a] == nullptr || !all_finite(arrays[a], count)) return kErrArg;
  }
  return kOk;
}

}  // namespace
}  // namespace pax

using namespace pax;

// No capacity is passed, so out_x and out_y must have room for every point the walk yields. On an
// argument error none of the outputs is written.
PAX_API uint16_t RVPAXBSpline3_Calculate(const double* PosX, const double* PosY, uint64_t PosNum, uint64_t InsertNum,
                                         double* out_x, double* out_y, uint64_t* out_count) {
  uint64_t count = 0;
  int rc = kOk;
  if (PosX == nullptr || PosY == nullptr || out_x == nullptr || out_y == nullptr || out_count == nullptr ||
      !path::bspline3_count(PosNum, InsertNum, count)) {
    rc = kErrArg;
  } else {
    uint64_t at = 0;
    path::walk_bspline3(PosX, PosY, PosNum, InsertNum, [&](double x, double y) {
      out_x[at] = x;
      out_y[at] = y;
      ++at;
      return true;
    });
    *out_count = count;
  }
  trace(rc, "%s,L:%u,1\r\n", kTraceSrc, __LINE__);
  return api_result(rc);
}

PAX_API uint16_t Calculate_NewPoint(uint16_t n, const double* start, const double* end, double* out, double length) {
  return api_result(path::extend_point(n, start, end, length, out));
}

PAX_API int RVPAX_Motion_Send_BSplineParam(uint16_t connect_no, uint8_t crd, uint8_t axis_num, const uint16_t* axis_list,
                                           int32_t param, uint32_t count, double d1, double d2, double d3,
                                           const double* array1, const double* array2, const double* array3,
                                           const double* array4) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  const double d[3] = {d1, d2, d3};
  const double* const arrays[4] = {array1, array2, array3, array4};
  if (int rc = check_bspline_param(axis_num, axis_list, count, d, arrays); rc != kOk) return rc;
  // With count 65, left is 65, 35, 5 and the packets carry 30, 30 and 5 points.
  for (uint32_t first = 0; first < count; first += kBSplinePointsPerPacket) {
    const uint32_t left = count - first;
    const uint32_t here = left < kBSplinePointsPerPacket ? left : kBSplinePointsPerPacket;
    uint8_t request[kPacketBuffer];
    uint8_t reply[kPacketBuffer];
    PacketWriter w(request, sizeof request, kCmdBSplineParam);
    // The comparison includes equality so that a full final packet is marked too: with count 60
    // the second packet has left 30 and gets 0xFF.
    w.put(static_cast<uint8_t>(left <= kBSplinePointsPerPacket ? kBSplineLastPacket : 0)).put(crd).put(axis_num);
    // All 12 axis bytes are written, zero past axis_num, so the fields after them keep their
    // offsets.
    for (size_t i = 0; i < kBSplineAxes; ++i) w.put(static_cast<uint8_t>(i < axis_num ? axis_list[i] : 0));
    // Every packet repeats the total count next to its own number of points; the doubles go out as
    // d2, d3, d1, not in parameter order.
    w.put(param).put(kBSplineFormat).put(static_cast<int32_t>(count)).put(here).put(d2).put(d3).put(d1);
    for (uint32_t i = first; i < first + here; ++i) w.put(array1[i]).put(array2[i]).put(array3[i]).put(array4[i]);
    // Packets sent before a failure are not taken back here.
    if (int rc = send_packet(connect_no, w, reply); rc != kOk) return rc;
  }
  return kOk;
}

// The arc-length entry points ignore their arguments and leave the output pointer untouched.
PAX_API uint16_t pax_calculate_arclength_radius(const double*, const double*, double, uint16_t, long, double*) {
  return kErrObsolete;
}
PAX_API uint16_t pax_calculate_arclength_center(const double*, const double*, const double*, uint16_t, long,
                                                double*) {
  return kErrObsolete;
}
PAX_API uint16_t pax_calculate_arclength_3point(const double*, const double*, const double*, long, double*) {
  return kErrObsolete;
}
