// Coils and holding registers of the virtual controller: a plain store, overlaid (with
// --ext-module) by the register map of a register-mapped extension module whose axes, inputs
// and outputs are driven by command blocks written from register 1.
#include <cmath>
#include <cstring>

#include "sim_core.h"

namespace paxsim {
namespace {

// Register map of the module.
constexpr uint16_t kStateAddr = 0;
constexpr uint16_t kModulePresent = 0xFEFE;
constexpr uint16_t kBlockAddr = 1;
constexpr uint16_t kCheckDoneAddr = 100;
constexpr uint16_t kPositionAddr = 200;
constexpr uint16_t kAxisIoAddr = 400;
constexpr uint16_t kAxisIoEnd = 600;
constexpr uint16_t kOutCoilAddr = 1000;
constexpr uint16_t kFailedBit = 0x8000;
// A positive result ends the access with a refusal, unlike the -1 of module_register, which sends
// the caller on to the plain store.
constexpr int kRefused = 1;

constexpr unsigned kModuleAxes = 4;
constexpr unsigned kModuleInputs = 32;
constexpr unsigned kModuleOutputs = 32;

// Command codes of the blocks that act; the configuration blocks are in the table below.
enum : uint16_t { kPmove = 7, kVmove = 8, kHmove = 9, kStopAxis = 10, kEmgStop = 11, kWriteOutBit = 15,
                  kWriteOutPort = 16, kSetPosition = 17 };
constexpr uint16_t kSetProfile = 2;
constexpr uint16_t kGetProfile = 101;
constexpr uint16_t kSetEquiv = 1;

// Configuration blocks: code, axis and params registers, kept per axis and given back by
// the getter's code from register 3.
struct ConfigBlock {
  uint16_t set;
  // Counted from register 3, since register 1 holds the code and register 2 the axis. The largest
  // count here is 10, so the block must hold at least 12 registers.
  uint16_t params;
  uint16_t get;  // 0: no getter
};
constexpr ConfigBlock kConfigBlocks[] = {
    {kSetEquiv, 2, 100}, {kSetProfile, 10, kGetProfile}, {3, 2, 102}, {4, 3, 103}, {5, 1, 104}, {6, 8, 105},
    {12, 3, 108},        {13, 2, 109},                   {14, 10, 110}, {18, 1, 0}, {19, 2, 107}, {20, 3, 111},
};

// Code 0 must match nothing: a getter search for it would otherwise hit the entry whose get is 0.
const ConfigBlock* config_block(uint16_t code, bool getter) {
  for (const ConfigBlock& b : kConfigBlocks) {
    if ((getter ? b.get : b.set) == code && code != 0) return &b;
  }
  return nullptr;
}

// The code fills the upper half and the axis the lower, so no two pairs share a key: code 3 on
// axis 2 gives 0x30002.
uint32_t config_key(uint16_t code, uint16_t axis) { return static_cast<uint32_t>(code) << 16 | axis; }

// Floats travel low word first: 1.0 is 0x3F800000, so r[0] is 0 and r[1] is 0x3F80.
float reg_f32(const uint16_t* r) {
  const uint32_t image = r[0] | static_cast<uint32_t>(r[1]) << 16;
  float f;
  std::memcpy(&f, &image, sizeof f);
  return f;
}

void put_f32(uint16_t* r, double v) {
  const float f = static_cast<float>(v);
  uint32_t image;
  std::memcpy(&image, &f, sizeof image);
  r[0] = static_cast<uint16_t>(image);
  r[1] = static_cast<uint16_t>(image >> 16);
}

bool in_range(uint32_t address, uint32_t base, uint32_t count) { return address >= base && address < base + count; }

// ---- module registers ----

// 0 with value when the module answers the address; kRefused inside its map but past its
// axes; -1 for an address the module does not map.
int module_register(State& st, double now, uint16_t address, uint16_t& value) {
  ExtState& ext = st.ext;
  const auto axes = static_cast<uint32_t>(ext.axes.size());
  if (address == kStateAddr) {
    value = kModulePresent;
  } else if (in_range(address, kBlockAddr, kExtBlockRegs)) {
    value = ext.block[address - kBlockAddr];
  } else if (address >= kCheckDoneAddr && address < kPositionAddr) {
    if (!in_range(address, kCheckDoneAddr, axes)) return kRefused;
    value = ext.axes[address - kCheckDoneAddr].idle(now) ? 1 : 0;
  } else if (address >= kPositionAddr && address < kAxisIoAddr) {
    // Two registers per axis: with 4 axes 200 to 207 answer and 208 to 399 are refused. Address
    // 203 is offset 3, the high word of axis 1.
    if (!in_range(address, kPositionAddr, 2 * axes)) return kRefused;
    uint16_t pair[2];
    // The position is worked out afresh for each register, so the two halves form one float only
    // when both reads pass the same now.
    put_f32(pair, ext.axes[(address - kPositionAddr) / 2].position(now));
    value = pair[(address - kPositionAddr) % 2];
  } else if (address >= kAxisIoAddr && address < kAxisIoEnd) {
    if (!in_range(address, kAxisIoAddr, 2 * axes)) return kRefused;
    value = 0;  // no axis signal is active
  } else {
    return -1;
  }
  return 0;
}

// ---- module commands ----

bool instant_of(const State& st) { return st.clock.instant(); }

Axis* module_axis(State& st, uint16_t n) { return n < st.ext.axes.size() ? &st.ext.axes[n] : nullptr; }

// Only the profile block changes how an axis behaves. The others are checked for a valid axis and
// kept as raw registers for give_config.
int32_t store_config(State& st, double now, const ConfigBlock& b) {
  ExtState& ext = st.ext;
  Axis* a = module_axis(st, ext.block[1]);
  if (a == nullptr) return kBadArg;
  const uint16_t* p = ext.block.data() + 2;
  if (b.set == kSetProfile) {
    if (!a->idle(now)) return kBusy;
    const double max_vel = std::fabs(reg_f32(p + 2));
    // Written as a negated comparison so that NaN is refused along with zero. Every check comes
    // before the first assignment, so a refused block leaves the old profile whole.
    if (!(max_vel > 0) || !std::isfinite(max_vel)) return kBadArg;
    Profile& pr = a->profile;
    pr.start_vel = std::fabs(reg_f32(p));
    pr.max_vel = max_vel;
    pr.tacc = std::fabs(reg_f32(p + 4));
    pr.tdec = std::fabs(reg_f32(p + 6));
    pr.stop_vel = std::fabs(reg_f32(p + 8));
    // The block carries ramp times, so the profile has to be in time form for tacc and tdec to
    // count.
    pr.rate_form = false;
  }
  ext.config[config_key(b.set, ext.block[1])].assign(p, p + b.params);
  return kOk;
}

// The answer overwrites the block's own parameters, where the master reads it back from register 3
// on. Clearing them first makes a block that was never set read as zeros.
int32_t give_config(State& st, const ConfigBlock& b) {
  ExtState& ext = st.ext;
  Axis* a = module_axis(st, ext.block[1]);
  if (a == nullptr) return kBadArg;
  uint16_t* out = ext.block.data() + 2;
  std::fill(out, out + b.params, uint16_t{0});
  if (b.set == kSetProfile) {
    // Taken from the live profile and not from the stored registers, so the defaults show before
    // any set. Five floats fill the 10 parameter registers.
    const Profile& pr = a->profile;
    const double v[] = {pr.start_vel, pr.max_vel, pr.tacc, pr.tdec, pr.stop_vel};
    for (size_t i = 0; i < std::size(v); ++i) put_f32(out + 2 * i, v[i]);
    return kOk;
  }
  const auto it = ext.config.find(config_key(b.set, ext.block[1]));
  if (it != ext.config.end()) {
    std::copy(it->second.begin(), it->second.end(), out);
  } else if (b.set == kSetEquiv) {
    put_f32(out, 1.0);  // one pulse per unit until set
  }
  return kOk;
}

int32_t run_motion_block(State& st, double now, uint16_t code) {
  const uint16_t* r = st.ext.block.data();
  // Handled before the axis lookup because it stops all axes and ignores register 2.
  if (code == kEmgStop) {
    for (Axis& a : st.ext.axes) stop_axis(a, now, true, kStopEmergency, true);
    return kOk;
  }
  Axis* a = module_axis(st, r[1]);
  if (a == nullptr) return kBadArg;
  const bool instant = instant_of(st);
  switch (code) {
    case kPmove: {
      const double dist = reg_f32(r + 2);
      if (r[4] > 1) return kBadArg;
      // Register 5 picks the form: 1 takes the distance as an absolute target, 0 adds it to the
      // position at this moment. At position 50 a distance of 20 heads for 20 or 70.
      return start_point(*a, now, r[4] == 1 ? dist : a->position(now) + dist, instant);
    }
    case kVmove: return start_velocity(*a, now, r[2] != 0, instant);
    // A plain point move to position 0 with the axis's own profile; start_homing is not involved.
    case kHmove: return start_point(*a, now, 0.0, instant);
    case kStopAxis:
      stop_axis(*a, now, r[2] != 0, r[2] != 0 ? kStopImmediate : kStopDecel, instant);
      return kOk;
    case kSetPosition: return set_command_position(*a, now, reg_f32(r + 2));
    default: return kNotSupported;
  }
}

int32_t run_io_block(State& st, uint16_t code) {
  ExtState& ext = st.ext;
  const uint16_t* r = ext.block.data();
  if (code == kWriteOutBit) {
    if (r[1] >= ext.outputs.size()) return kBadArg;
    ext.outputs[r[1]] = r[2] != 0;
    return kOk;
  }
  const uint32_t value = r[2] | static_cast<uint32_t>(r[3]) << 16;
  // Register 2 picks a group of 32 outputs, so 32 outputs leave only group 0. A value of 5 turns
  // outputs 0 and 2 on and the rest of the group off.
  if (size_t{r[1]} * 32 >= ext.outputs.size()) return kBadArg;
  for (size_t i = 0; i < 32 && size_t{r[1]} * 32 + i < ext.outputs.size(); ++i) {
    ext.outputs[size_t{r[1]} * 32 + i] = (value >> i) & 1;
  }
  return kOk;
}

// Configuration codes are looked up first, so run_motion_block gets whatever no other branch
// claims and answers unknown codes with kNotSupported.
int32_t run_block(State& st, double now, uint16_t code) {
  if (const ConfigBlock* b = config_block(code, false)) return store_config(st, now, *b);
  if (const ConfigBlock* b = config_block(code, true)) return give_config(st, *b);
  if (code == kWriteOutBit || code == kWriteOutPort) return run_io_block(st, code);
  return run_motion_block(st, now, code);
}

}  // namespace

void run_module_command(State& st, double now) {
  ExtState& ext = st.ext;
  if (!ext.present || !ext.pending) return;
  // Cleared before the run so that one write of a code runs it once, whether it succeeds or fails.
  ext.pending = false;
  const int32_t rc = run_block(st, now, ext.block[0]);
  // Register 1 doubles as the status: 0 for success, otherwise the result code with the top bit
  // set, so busy (4) reads 0x8004. Storing it directly, not through register_write, keeps it from
  // being taken for a new command.
  ext.block[0] = rc == kOk ? 0 : static_cast<uint16_t>(kFailedBit | (rc & 0x7FFF));
}

int register_read(State& st, double now, uint16_t address, uint16_t& value) {
  if (st.ext.present) {
    const int rc = module_register(st, now, address, value);
    if (rc >= 0) return rc;
  }
  value = st.regs.holding[address];
  return 0;
}

int register_write(State& st, double now, uint16_t address, uint16_t value) {
  ExtState& ext = st.ext;
  if (ext.present) {
    if (in_range(address, kBlockAddr, kExtBlockRegs)) {
      ext.block[address - kBlockAddr] = value;
      // A code in register 1 asks for a run once the whole block is in.
      if (address == kBlockAddr) ext.pending = value != 0;
      return 0;
    }
    uint16_t ignored = 0;
    // Called only to learn whether the module maps the address. Refused gaps such as 104 to 199
    // count as mapped too, while an address from 600 up gives -1 and lands in the holding
    // registers.
    if (module_register(st, now, address, ignored) >= 0) return kRefused;  // read-only map
  }
  st.regs.holding[address] = value;
  return 0;
}

int coil_read(State& st, double, uint16_t address, uint8_t& value) {
  const ExtState& ext = st.ext;
  if (!ext.present) {
    value = st.regs.coils[address];
    return 0;
  }
  // With the module present the plain coils are out of reach: inputs answer from 0, outputs from
  // 1000, and the addresses between are refused.
  if (address < kOutCoilAddr) {
    if (address >= ext.inputs.size()) return kRefused;
    value = ext.inputs[address];
    return 0;
  }
  if (size_t{address} - kOutCoilAddr >= ext.outputs.size()) return kRefused;
  value = ext.outputs[address - kOutCoilAddr];
  return 0;
}

int coil_write(State& st, double, uint16_t address, uint8_t value) {
  ExtState& ext = st.ext;
  if (!ext.present) {
    st.regs.coils[address] = value != 0;
    return 0;
  }
  // The module's inputs come from its terminals, not from the link.
  if (address < kOutCoilAddr || size_t{address} - kOutCoilAddr >= ext.outputs.size()) return kRefused;
  ext.outputs[address - kOutCoilAddr] = value != 0;
  return 0;
}

void install_registers(Core&, State& st) {
  ExtState& ext = st.ext;
  ext.present = st.options.ext_module;
  if (!ext.present) return;
  // These sizes are the limits that the register, coil and command checks compare against.
  ext.axes.assign(kModuleAxes, Axis{});
  ext.inputs.assign(kModuleInputs, 0);
  ext.outputs.assign(kModuleOutputs, 0);
}

}  // namespace paxsim
