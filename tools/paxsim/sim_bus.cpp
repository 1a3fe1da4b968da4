// Virtual controller: the EtherCAT slaves its bus scan reports (command 1037, selector 2) and
// where their PDO objects sit in the process image (command 1080).
#include <cstring>

#include "sim_core.h"

namespace paxsim {
namespace {

enum : uint16_t {
  kCmdStartConnect = 1037,
  kCmdPdoBitOffset = 1080,
};

constexpr uint16_t kScanSelector = 2;
constexpr uint16_t kBusPort = 2;
constexpr uint16_t kPhysBase = 1000;
constexpr uint32_t kSlaveImageBits = 256;  // each slave's share of the process image

// The bus of every virtual controller: a two-axis drive, an 8-in/8-out module, an analog
// module with 2 inputs and 1 output, and a device that no catalogue knows.
const BusSlaveState kDefaultBus[] = {
    {0x0000ab01, 0x00020001, 0x10, 1},
    {0x0000ab01, 0x000001f0, 0x2a, 2},
    {0xabcdef01, 77, 0, 3},
    {5, 6, 1, 4},
};

int32_t start_connect(Call& c) {
  uint16_t selector = 0;
  if (!c.req.get(0, selector)) return kBadArg;
  if (selector != kScanSelector) {
    c.reply.put(uint16_t{0});
    return kOk;
  }
  c.reply.put(static_cast<uint16_t>(c.st.bus.slaves.size()));
  for (const BusSlaveState& s : c.st.bus.slaves) {
    c.reply.put(uint32_t{0}).put(s.vendor).put(s.product).put(s.revision).put(uint32_t{0});
    c.reply.put(s.station).put(uint16_t{0});
  }
  return kOk;
}

// Offsets: slave k (in bus order) owns bits k * 256 onward of each direction; an object
// sits at its sub-index - 1 within them. Node 0 asks for the image itself.
int32_t pdo_bit_offset(Call& c) {
  uint16_t port = 0, node = 0, index = 0, sub = 0, type = 0;
  if (!c.req.fields(port, node, index, sub, type) || port != kBusPort || type > 1) return kBadArg;
  if (node == 0) {
    c.reply.put(int32_t{0});
    return kOk;
  }
  const auto& slaves = c.st.bus.slaves;
  for (size_t k = 0; k < slaves.size(); ++k) {
    const uint32_t phys = slaves[k].station <= kPhysBase ? slaves[k].station + kPhysBase : slaves[k].station;
    if (phys != node) continue;
    const uint32_t at = static_cast<uint32_t>(k) * kSlaveImageBits + (sub > 0 ? sub - 1u : 0u);
    c.reply.put(static_cast<int32_t>(at));
    return kOk;
  }
  return kBadArg;
}

}  // namespace

void install_bus(Core& core, State& st) {
  st.bus.slaves.assign(std::begin(kDefaultBus), std::end(kDefaultBus));
  core.add({{kCmdStartConnect, start_connect}, {kCmdPdoBitOffset, pdo_bit_offset}});
}

}  // namespace paxsim
