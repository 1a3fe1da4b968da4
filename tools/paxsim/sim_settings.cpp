// Settings registry of the virtual controller: read (command 1) and write (command 2) of
// the 8 value bytes kept per (identifier, index), with the settings a subsystem models itself
// handed to its hook.
#include <algorithm>
#include <cstring>

#include "command/settings.h"
#include "sim_core.h"

namespace paxsim {
namespace {

enum : uint16_t { kCmdRead = 1, kCmdWrite = 2 };

constexpr size_t kAddressBytes = 4;  // u16 identifier, u16 index
constexpr size_t kNarrowValue = 4;
constexpr size_t kWideValue = 8;

uint32_t key(uint16_t id, uint16_t index) { return static_cast<uint32_t>(id) << 16 | index; }

// Values a setting reads as before anything writes it; every other setting reads 0.
struct Default {
  uint16_t id;
  float value;
};
constexpr Default kDefaults[] = {
    {pax::setting::kPulseEquPara, 1.0f},  // one pulse per user unit
};

int32_t read_setting(Call& c) {
  uint16_t id = 0;
  uint16_t index = 0;
  if (!c.req.fields(id, index)) return kBadArg;
  uint8_t value[kWideValue] = {};
  const SettingHook* hook = c.core.setting_hook(id);
  const std::optional<int32_t> handled = hook && hook->read ? hook->read(c.st, c.now, index, value) : std::nullopt;
  if (handled && *handled != kOk) return *handled;
  if (!handled) std::memcpy(value, stored_setting(c.st, id, index).data(), sizeof value);
  c.reply.bytes(value, sizeof value);
  return kOk;
}

int32_t write_setting(Call& c) {
  uint16_t id = 0;
  uint16_t index = 0;
  if (!c.req.fields(id, index)) return kBadArg;
  const size_t n = c.req.payload_size() - kAddressBytes;
  if (n != kNarrowValue && n != kWideValue) return kBadArg;
  const uint8_t* value = c.req.payload() + kAddressBytes;
  const SettingHook* hook = c.core.setting_hook(id);
  if (hook && hook->write) {
    if (const std::optional<int32_t> rc = hook->write(c.st, c.now, index, value, n)) return *rc;
  }
  store_setting(c.st, id, index, value, n);
  return kOk;
}

}  // namespace

std::array<uint8_t, 8> stored_setting(const State& st, uint16_t id, uint16_t index) {
  const auto it = st.settings.find(key(id, index));
  if (it != st.settings.end()) return it->second;
  std::array<uint8_t, 8> v{};
  for (const Default& d : kDefaults) {
    if (d.id == id) std::memcpy(v.data(), &d.value, sizeof d.value);
  }
  return v;
}

void store_setting(State& st, uint16_t id, uint16_t index, const uint8_t* value, size_t n) {
  std::array<uint8_t, 8>& slot = st.settings[key(id, index)];
  slot.fill(0);
  std::memcpy(slot.data(), value, std::min(n, slot.size()));
}

void install_settings(Core& core, State&) {
  core.add({{kCmdRead, read_setting}, {kCmdWrite, write_setting}});
}

}  // namespace paxsim
