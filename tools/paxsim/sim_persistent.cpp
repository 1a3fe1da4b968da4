// Persistent register memory of the virtual controller: 128 KiB addressed by byte (bytes,
// floats, integers and shorts areas), written with command 380 and read with 381.
#include "sim_core.h"

namespace paxsim {
namespace {

enum : uint16_t { kCmdWrite = 380, kCmdRead = 381 };

constexpr size_t kMemoryBytes = 0x20000;  // the shorts area ends at 0x18000 + 2 x 16384
constexpr uint32_t kMaxTransfer = 1024;
constexpr size_t kHead = 8;  // u32 address, u32 byte count

// The byte range [address, address + n) when it lies in memory and n is within one transfer.
bool range_ok(uint32_t address, uint32_t n) {
  return n <= kMaxTransfer && address <= kMemoryBytes && n <= kMemoryBytes - address;
}

int32_t write_memory(Call& c) {
  uint32_t address = 0;
  uint32_t n = 0;
  if (!c.req.fields(address, n) || !range_ok(address, n) || c.req.payload_size() - kHead < n) return kBadArg;
  std::memcpy(c.st.persistent.data() + address, c.req.payload() + kHead, n);
  return kOk;
}

int32_t read_memory(Call& c) {
  uint32_t address = 0;
  uint32_t n = 0;
  if (!c.req.fields(address, n) || !range_ok(address, n)) return kBadArg;
  c.reply.bytes(c.st.persistent.data() + address, n);
  return kOk;
}

}  // namespace

void install_persistent(Core& core, State& st) {
  st.persistent.assign(kMemoryBytes, 0);
  core.add({{kCmdWrite, write_memory}, {kCmdRead, read_memory}});
}

}  // namespace paxsim
