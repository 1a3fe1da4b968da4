// paxctl bus: scans the controller's fieldbus and lists each slave's identity (vendor,
// product code, revision), station address and state.
#include "bus.h"

#include <cstdio>
#include <cstring>

#include "report.h"

namespace paxctl {
namespace {

constexpr uint16_t kScanSelector = 2;
constexpr size_t kScanData = 2032;
constexpr size_t kRecord = 24;

struct StateName {
  uint16_t state;
  const char* name;
};
constexpr StateName kStateNames[] = {{1, "INIT"}, {2, "PRE-OP"}, {3, "BOOT"}, {4, "SAFE-OP"}, {8, "OP"}};

template <class T>
T field(const uint8_t* record, size_t at) {
  T v;
  std::memcpy(&v, record + at, sizeof v);
  return v;
}

// The state as its name; "-" where the controller does not report states (17).
std::string state_text(uint16_t position) {
  uint16_t state = 0;
  const int rc = zels_get_slave_state(kConnectNo, position, &state);
  if (rc == PAX_ERR_NOT_SUPPORTED) return "-";
  check(rc, "zels_get_slave_state", kConnectNo, position);
  for (const StateName& s : kStateNames) {
    if (s.state == state) return s.name;
  }
  return std::to_string(state);
}

}  // namespace

int run_bus(const Options& options) {
  Board board(link_from(options));
  uint8_t data[kScanData] = {};
  uint16_t count = 0;
  check(zels_start_connect(kConnectNo, kScanSelector, data, &count), "zels_start_connect", kConnectNo, kScanSelector);
  std::printf("bus: %u slave%s\n", count, count == 1 ? "" : "s");
  if (count == 0) return 0;
  std::printf("  %3s  %-10s  %-10s  %-10s  %7s  %s\n", "#", "vendor", "product", "revision", "station", "state");
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* r = data + kRecord * i;
    std::printf("  %3u  0x%08x  0x%08x  0x%08x  %7u  %s\n", i, field<uint32_t>(r, 4), field<uint32_t>(r, 8),
                field<uint32_t>(r, 12), field<uint16_t>(r, 20), state_text(i).c_str());
  }
  return 0;
}

}  // namespace paxctl
