// The virtual controller's fieldbus: the slaves of --slave answered by the bus scan and the
// node lists, where their PDO objects sit in the process image, their object dictionaries (numeric objects and byte blocks, kept as written,
// with the identity object and a drive status word that the fault reset clears), their
// states and registers, the master's objects, bus cycle times, the power stage and drive
// words of the axes, and error codes that stay clear.
#include <algorithm>
#include <cstring>

#include "command/settings.h"
#include "sim_core.h"

namespace paxsim {
namespace {

// install_fieldbus pairs each code with its handler. Some share one: both error-code reads go to
// no_error, and the clear and reset commands go to done.
enum : uint16_t {
  kCmdSetManagerOd = 101,
  kCmdGetManagerOd = 102,
  kCmdSetNodeOd = 103,
  kCmdGetNodeOd = 104,
  kCmdSlaveNodes = 219,
  kCmdClearAlarm = 1003,
  kCmdSetCycleTime = 1005,
  kCmdGetCycleTime = 1006,
  kCmdGetErrcode = 1010,
  kCmdClearErrcode = 1011,
  kCmdGetControlWord = 1012,
  kCmdGetStatusWord = 1013,
  kCmdGetControlMode = 1014,
  kCmdAxisEnable = 1015,
  kCmdAxisDisable = 1017,
  kCmdTotalSlaves = 1021,
  kCmdGetAxisErrcode = 1031,
  kCmdClearAxisErrcode = 1032,
  kCmdStartConnect = 1037,
  kCmdSetCmdCycleTime = 1051,
  kCmdGetCmdCycleTime = 1052,
  kCmdDriverReset = 1055,
  kCmdSetNodeOdBytes = 1075,
  kCmdGetNodeOdBytes = 1076,
  kCmdPdoBitOffset = 1080,
  kCmdSetSlaveState = 1090,
  kCmdGetSlaveState = 1091,
  kCmdReadRegister = 1096,
  kCmdWriteRegister = 1097,
};

constexpr uint16_t kScanSelector = 2;
// The count word and 84 records take 2 + 84 x 24 = 2018 bytes. The payload starts at offset 10 of
// a 2044-byte reply, so 2034 bytes are there and an 85th record would not fit.
constexpr size_t kScanRecordsMax = 84;  // 24-byte records that fit one reply
constexpr size_t kNodeListMax = 16;
constexpr uint32_t kBlockMax = 200;
constexpr uint16_t kRegisterSpan = 1000;
constexpr uint16_t kAlStatusRegister = 0x130;  // the slave's state, read only

constexpr uint16_t kIdentity = 0x1018;
constexpr uint16_t kControlWord = 0x6040;
constexpr uint16_t kStatusWord = 0x6041;
constexpr uint32_t kFaultReset = 0x80;
constexpr uint32_t kFaultBit = 0x8;
// Bit 3, the fault bit, is clear in this value, so a drive starts without a fault. It is 32 bits
// wide because the object store holds 32-bit values; status_word narrows it for its reply.
constexpr uint32_t kSwitchOnDisabled = 0x0250;
constexpr uint16_t kStatusEnabled = 0x0237;  // operation enabled

// The only values set_slave_state stores; any other, 5 for instance, is refused and leaves the
// slave's state as it was.
constexpr uint16_t kStates[] = {1, 2, 3, 4, 8};

constexpr uint16_t kBusPort = 2;
constexpr uint16_t kPhysBase = 1000;
constexpr uint32_t kSlaveImageBits = 256;  // each slave's share of the process image

// Index and sub-index packed into 24 bits: 0x6041 sub 0 becomes 0x604100. The top byte stays free,
// and the master's objects use it for the port.
uint32_t object_key(uint16_t index, uint8_t sub) { return static_cast<uint32_t>(index) << 8 | sub; }

// The value of an object of `bits` bits; false for a length the bus does not use.
bool masked(uint8_t bits, uint32_t value, uint32_t& out) {
  // On failure out is left untouched. Callers may pass the same variable as value and out, since
  // value is a copy.
  if (bits != 8 && bits != 16 && bits != 32) return false;
  // 32 bits is handled apart because shifting a 32-bit one by 32 is undefined. For 8 bits the mask
  // is 0xFF, so 0x1234 becomes 0x34.
  out = bits == 32 ? value : value & ((1u << bits) - 1);
  return true;
}

// Finds a slave by station address, not by its position on the bus; the first match wins. The
// pointer goes into the vector, so it must not be kept across a change to the slave list.
BusSlave* slave_at_station(State& st, uint32_t station) {
  for (BusSlave& s : st.bus.slaves) {
    if (s.identity.station == station) return &s;
  }
  return nullptr;
}

// ---- scan and node lists ----

int32_t start_connect(Call& c) {
  uint16_t selector = 0;
  if (!c.req.get(0, selector) || selector != kScanSelector) return kBadArg;
  const std::vector<BusSlave>& slaves = c.st.bus.slaves;
  // The count sent is the number of records that follow, so on a longer bus it is 84 and the rest
  // of the slaves are left out.
  const size_t n = std::min(slaves.size(), kScanRecordsMax);
  c.reply.put(static_cast<uint16_t>(n));
  for (size_t i = 0; i < n; ++i) {
    const BusSlaveIdentity& s = slaves[i].identity;
    // put writes as many bytes as its argument's type has, so the types of the identity fields
    // shape the record. Changing one would shift every field after it and break the 24-byte size.
    c.reply.put(static_cast<uint32_t>(i)).put(s.vendor).put(s.product).put(s.revision);
    c.reply.put(uint32_t{0}).put(s.station).put(uint16_t{0});
  }
  return kOk;
}

// Offsets: slave k (in bus order) owns bits k * 256 onward of each direction; an object
// sits at its sub-index - 1 within them. Node 0 asks for the image itself.
int32_t pdo_bit_offset(Call& c) {
  // index has to be read to reach the fields behind it but plays no part in the result, and both
  // values of type give the same offset.
  uint16_t port = 0, node = 0, index = 0, sub = 0, type = 0;
  if (!c.req.fields(port, node, index, sub, type) || port != kBusPort || type > 1) return kBadArg;
  if (node == 0) {
    c.reply.put(int32_t{0});
    return kOk;
  }
  const auto& slaves = c.st.bus.slaves;
  for (size_t k = 0; k < slaves.size(); ++k) {
    const uint32_t station = slaves[k].identity.station;
    // Stations up to 1000 are addressed here with 1000 added, higher ones as they are: station 1
    // answers to node 1001, and so does station 1001. The first match in bus order is taken.
    const uint32_t phys = station <= kPhysBase ? station + kPhysBase : station;
    if (phys != node) continue;
    // For the third slave (k = 2) and sub-index 5 this gives 2 x 256 + 4 = 516. Sub-index 0 counts
    // as the slave's first bit, like sub-index 1, so the subtraction cannot wrap.
    c.reply.put(static_cast<int32_t>(static_cast<uint32_t>(k) * kSlaveImageBits + (sub > 0 ? sub - 1u : 0u)));
    return kOk;
  }
  return kBadArg;
}

int32_t total_slaves(Call& c) {
  uint16_t port = 0;
  if (!c.req.get(0, port)) return kBadArg;
  // A port other than 0 is not an error; it simply has no slaves.
  c.reply.put(static_cast<uint16_t>(port == 0 ? c.st.bus.slaves.size() : 0));
  return kOk;
}

// The low byte of each station address, the node numbers of a CANopen-style list.
int32_t slave_nodes(Call& c) {
  uint16_t word = 0;
  if (!c.req.get(0, word)) return kBadArg;
  // Only the low byte selects the port. Another port gets a good result with an empty payload.
  if ((word & 0xFF) != 0) return kOk;  // the other ports have no nodes
  const size_t n = std::min(c.st.bus.slaves.size(), kNodeListMax);
  // There is no count in front: the payload length tells how many nodes there are. Station 1001
  // (0x3E9) is listed as 0xE9.
  for (size_t i = 0; i < n; ++i) c.reply.put(static_cast<uint8_t>(c.st.bus.slaves[i].identity.station & 0xFF));
  return kOk;
}

// ---- object dictionaries ----

int32_t set_manager_od(Call& c) {
  uint8_t port = 0, sub = 0, bits = 0;
  uint16_t index = 0;
  uint32_t value = 0;
  if (!c.req.fields(port, index, sub, bits, value) || !masked(bits, value, value)) return kBadArg;
  // The port goes above the 24-bit object key, so each port has its own objects: port 1, index
  // 0x6060, sub 0 is kept under 0x01606000.
  c.st.bus.master_objects[static_cast<uint32_t>(port) << 24 | object_key(index, sub)] = value;
  return kOk;
}

int32_t get_manager_od(Call& c) {
  uint8_t port = 0, sub = 0, bits = 0;
  uint16_t index = 0;
  if (!c.req.fields(port, index, sub, bits)) return kBadArg;
  const auto& objects = c.st.bus.master_objects;
  const auto it = objects.find(static_cast<uint32_t>(port) << 24 | object_key(index, sub));
  uint32_t value = 0;
  // An object never written reads as 0 instead of failing. The width asked for need not be the one
  // written: a 16-bit 0x1234 read as 8 bits gives 0x34.
  if (!masked(bits, it == objects.end() ? 0 : it->second, value)) return kBadArg;
  c.reply.put(value);
  return kOk;
}

int32_t set_node_od(Call& c) {
  uint8_t port = 0, sub = 0, bits = 0;
  uint16_t node = 0, index = 0;
  uint32_t value = 0;
  if (!c.req.fields(port, node, index, sub, bits, value) || !masked(bits, value, value)) return kBadArg;
  BusSlave* s = slave_at_station(c.st, node);
  if (s == nullptr) return kBadArg;
  // A fault reset on the control word clears the drive's fault.
  if (index == kControlWord && sub == 0 && (value & kFaultReset) != 0) {
    // Acts on every write that has the bit set, not just on its change from 0 to 1. Only the fault
    // bit goes: 0x0258 becomes 0x0250.
    s->objects[object_key(kStatusWord, 0)] &= ~kFaultBit;
  }
  // Any object can be written, the status word and identity included; a client can thus raise the
  // fault bit itself by writing the status word.
  s->objects[object_key(index, sub)] = value;
  return kOk;
}

int32_t get_node_od(Call& c) {
  uint8_t port = 0, sub = 0, bits = 0;
  uint16_t node = 0, index = 0;
  if (!c.req.fields(port, node, index, sub, bits)) return kBadArg;
  BusSlave* s = slave_at_station(c.st, node);
  if (s == nullptr) return kBadArg;
  const auto it = s->objects.find(object_key(index, sub));
  uint32_t value = 0;
  if (!masked(bits, it == s->objects.end() ? 0 : it->second, value)) return kBadArg;
  c.reply.put(value);
  return kOk;
}

struct BlockHead {
  uint8_t port = 0, sub = 0;
  uint32_t node = 0, bytes = 0;
  uint16_t index = 0;
};

// Packed size on the wire: 1 + 4 + 2 + 1 + 3 + 4. sizeof(BlockHead) would not do, as the struct
// has another field order, padding and no reserved bytes.
constexpr size_t kBlockHead = 15;

bool block_head(const Request& req, BlockHead& h) {
  uint8_t reserved[3];
  // fields reads strictly in sequence, so the three reserved bytes must be listed for the length
  // to be read from offset 11. The limit on the length also bounds the buffer get_node_block
  // allocates.
  return req.fields(h.port, h.node, h.index, h.sub, reserved[0], reserved[1], reserved[2], h.bytes) &&
         h.bytes <= kBlockMax;
}

int32_t set_node_block(Call& c) {
  BlockHead h;
  // The exact size match keeps the copy below inside the packet.
  if (!block_head(c.req, h) || c.req.payload_size() != kBlockHead + h.bytes) return kBadArg;
  BusSlave* s = slave_at_station(c.st, h.node);
  if (s == nullptr) return kBadArg;
  const uint8_t* data = c.req.payload() + kBlockHead;
  // Replaces the whole block, so a shorter write leaves no tail of the old one. Blocks and numeric
  // objects are separate stores: a value written by set_node_od does not show up here, nor the
  // other way round.
  s->blocks[object_key(h.index, h.sub)].assign(data, data + h.bytes);
  return kOk;
}

// The block as written, cut or padded with zeros to the length asked for.
int32_t get_node_block(Call& c) {
  BlockHead h;
  if (!block_head(c.req, h)) return kBadArg;
  BusSlave* s = slave_at_station(c.st, h.node);
  if (s == nullptr) return kBadArg;
  // Starting from zeros means that a block never written is answered as zeros, not refused.
  std::vector<uint8_t> data(h.bytes, 0);
  const auto it = s->blocks.find(object_key(h.index, h.sub));
  if (it != s->blocks.end()) {
    std::copy_n(it->second.begin(), std::min<size_t>(it->second.size(), h.bytes), data.begin());
  }
  c.reply.bytes(data.data(), data.size());
  return kOk;
}

// ---- slave states and registers ----

int32_t set_slave_state(Call& c) {
  uint16_t id = 0, state = 0;
  // id is the position in bus order, counted from 0, unlike the register and dictionary commands,
  // which take the station address.
  if (!c.req.fields(id, state) || id >= c.st.bus.slaves.size()) return kBadArg;
  if (std::find(std::begin(kStates), std::end(kStates), state) == std::end(kStates)) return kBadArg;
  c.st.bus.slaves[id].state = state;
  return kOk;
}

int32_t get_slave_state(Call& c) {
  uint16_t id = 0;
  if (!c.req.get(0, id) || id >= c.st.bus.slaves.size()) return kBadArg;
  c.reply.put(c.st.bus.slaves[id].state);
  return kOk;
}

uint8_t register_byte(const BusSlave& s, uint32_t offset) {
  // The state comes from the slave itself, so a change by set_slave_state shows at once in
  // register reads.
  if (offset == kAlStatusRegister) return static_cast<uint8_t>(s.state);
  const auto it = s.registers.find(static_cast<uint16_t>(offset));
  return it == s.registers.end() ? 0 : it->second;
}

int32_t read_register(Call& c) {
  uint16_t station = 0, offset = 0, len = 0;
  if (!c.req.fields(station, offset, len) || len > kRegisterSpan) return kBadArg;
  const BusSlave* s = slave_at_station(c.st, station);
  // The sum is taken in 32 bits so that it cannot wrap: offset 0xFFF0 with 16 bytes ends exactly
  // at 0x10000 and passes, with 17 it is refused.
  if (s == nullptr || offset + uint32_t{len} > 0x10000) return kBadArg;
  for (uint32_t i = 0; i < len; ++i) c.reply.put(register_byte(*s, offset + i));
  return kOk;
}

int32_t write_register(Call& c) {
  uint16_t station = 0, offset = 0, len = 0;
  if (!c.req.fields(station, offset, len)) return kBadArg;
  BusSlave* s = slave_at_station(c.st, station);
  // The data starts after three 16-bit words, at payload offset 6. Bytes beyond the given length
  // are ignored.
  if (s == nullptr || c.req.payload_size() < 6u + len || offset + uint32_t{len} > 0x10000) return kBadArg;
  for (uint16_t i = 0; i < len; ++i) {
    const auto at = static_cast<uint16_t>(offset + i);
    // A span may cover the status register: its byte is skipped without an error and the others
    // are stored.
    if (at != kAlStatusRegister) s->registers[at] = c.req.payload()[6 + i];
  }
  return kOk;
}

// ---- power stage and drive words ----

int32_t set_enable(Call& c, bool on) {
  uint16_t axis = 0;
  // enabled has one entry per controller axis, so its size is the axis limit for all the commands
  // of this section.
  if (!c.req.get(0, axis) || axis >= c.st.bus.enabled.size()) return kBadArg;
  c.st.bus.enabled[axis] = on;
  return kOk;
}
int32_t axis_enable(Call& c) { return set_enable(c, true); }
int32_t axis_disable(Call& c) { return set_enable(c, false); }

int32_t status_word(Call& c) {
  uint16_t axis = 0;
  if (!c.req.get(0, axis) || axis >= c.st.bus.enabled.size()) return kBadArg;
  // Derived from the enable flag alone. The status word object 0x6041 in a slave's dictionary is a
  // separate value, which enabling an axis does not change.
  c.reply.put(c.st.bus.enabled[axis] ? kStatusEnabled : static_cast<uint16_t>(kSwitchOnDisabled));
  return kOk;
}

// The control word and mode read back what settings 67 and 68 hold.
int32_t drive_setting(Call& c, uint16_t id) {
  uint16_t axis = 0;
  if (!c.req.get(0, axis) || axis >= c.st.bus.enabled.size()) return kBadArg;
  // Takes the first two of the setting's 8 bytes; a setting never written reads as 0. The
  // temporary array lives until the end of this statement, and get_value copies out of it before
  // then.
  c.reply.put(get_value<uint16_t>(stored_setting(c.st, id, axis).data()));
  return kOk;
}
int32_t control_word(Call& c) { return drive_setting(c, pax::setting::kAxisControlWord); }
int32_t control_mode(Call& c) { return drive_setting(c, pax::setting::kAxisControlMode); }

// ---- cycle times and error codes ----

int32_t set_u32(Call& c, uint32_t& slot) {
  uint32_t v = 0;
  // Zero is refused, and the old value then stays in place.
  if (!c.req.get(0, v) || v == 0) return kBadArg;
  slot = v;
  return kOk;
}
int32_t set_cycle(Call& c) { return set_u32(c, c.st.bus.cycle_us); }
int32_t set_ratio(Call& c) { return set_u32(c, c.st.bus.cycle_ratio); }
int32_t get_cycle(Call& c) {
  c.reply.put(c.st.bus.cycle_us);
  return kOk;
}
int32_t get_ratio(Call& c) {
  c.reply.put(c.st.bus.cycle_ratio);
  return kOk;
}

// The request is not looked at, so any axis number gets the same answer.
int32_t no_error(Call& c) {
  c.reply.put(uint32_t{0});
  return kOk;
}
// Accepts the command without reading its arguments or changing state; in particular, a slave's
// fault bit stays as it is.
int32_t done(Call&) { return kOk; }

}  // namespace

void install_fieldbus(Core& core, State& st) {
  // The board model must be filled in before this runs, since it sets the number of axes.
  st.bus.enabled.assign(st.board.model.axes, 0);
  for (const BusSlaveIdentity& id : st.options.slaves) {
    BusSlave s;
    s.identity = id;
    // These are ordinary dictionary entries that a client may overwrite. The bus scan reads
    // s.identity instead, so its answer stays the same.
    s.objects[object_key(kIdentity, 1)] = id.vendor;
    s.objects[object_key(kIdentity, 2)] = id.product;
    s.objects[object_key(kIdentity, 3)] = id.revision;
    s.objects[object_key(kStatusWord, 0)] = kSwitchOnDisabled;
    // The order of the options becomes the bus order, which fixes the scan index, the slave id of
    // the state commands and each slave's place in the process image.
    st.bus.slaves.push_back(std::move(s));
  }
  core.add({
      {kCmdSetManagerOd, set_manager_od},
      {kCmdGetManagerOd, get_manager_od},
      {kCmdSetNodeOd, set_node_od},
      {kCmdGetNodeOd, get_node_od},
      {kCmdSlaveNodes, slave_nodes},
      {kCmdClearAlarm, done},
      {kCmdSetCycleTime, set_cycle},
      {kCmdGetCycleTime, get_cycle},
      {kCmdGetErrcode, no_error},
      {kCmdClearErrcode, done},
      {kCmdGetControlWord, control_word},
      {kCmdGetStatusWord, status_word},
      {kCmdGetControlMode, control_mode},
      {kCmdAxisEnable, axis_enable},
      {kCmdAxisDisable, axis_disable},
      {kCmdTotalSlaves, total_slaves},
      {kCmdGetAxisErrcode, no_error},  // a count of 0 codes
      {kCmdClearAxisErrcode, done},
      {kCmdStartConnect, start_connect},
      {kCmdSetCmdCycleTime, set_ratio},
      {kCmdGetCmdCycleTime, get_ratio},
      {kCmdDriverReset, done},
      {kCmdSetNodeOdBytes, set_node_block},
      {kCmdGetNodeOdBytes, get_node_block},
      {kCmdPdoBitOffset, pdo_bit_offset},
      {kCmdSetSlaveState, set_slave_state},
      {kCmdGetSlaveState, get_slave_state},
      {kCmdReadRegister, read_register},
      {kCmdWriteRegister, write_register},
  });
}

}  // namespace paxsim
