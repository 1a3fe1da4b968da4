// Digital IO of the virtual controller: input and output bits and 32-bit ports, timed output
// pulses, counting inputs, and the live variables SIM_IN<n> (inputs, writable from outside)
// and SIM_OUT<n> (outputs, read only).
#include <cmath>

#include "command/settings.h"
#include "sim_core.h"

namespace paxsim {
namespace {

enum : uint16_t {
  kCmdWriteOutBit = 63,
  kCmdReadOutBit = 64,
  kCmdReadOutPort = 65,
  kCmdReadInBit = 66,
  kCmdReadInPort = 67,
  kCmdWriteOutPort = 68,
  kCmdTurnOutDelay = 136,
  kCmdSetIoCount = 137,
  kCmdGetIoCount = 138,
};

constexpr unsigned kPortBits = 32;
constexpr double kMs = 0.001;

// Ends the output pulses whose time is up.
void settle_pulses(IoState& io, double now) {
  // A negative pulse_end means no pulse is running. Nothing here runs on a timer, so a pulse is
  // ended by the next call that settles, at or after its time.
  for (size_t i = 0; i < io.outputs.size(); ++i) {
    if (io.pulse_end[i] >= 0 && now >= io.pulse_end[i]) {
      // Flipping undoes the inversion turn_out_delay made, so the output returns to its former
      // level, high or low. The -1 keeps the next call from flipping it again.
      io.outputs[i] ^= 1;
      io.pulse_end[i] = -1;
    }
  }
}

// A written level ends any pulse on the output.
void set_output(IoState& io, size_t bit, bool level) {
  io.outputs[bit] = level;
  // Cleared without a flip: a pulse_end left standing would let a later settle_pulses invert the
  // level just written.
  io.pulse_end[bit] = -1;
}

// Packs 32 levels into a word, lowest bit first, so port 1 covers bits 32 to 63. Positions past
// the last bit read 0: with 40 bits, port 1 can only have its low 8 bits set.
uint32_t port_value(const std::vector<uint8_t>& bits, uint32_t port) {
  uint32_t v = 0;
  for (unsigned i = 0; i < kPortBits; ++i) {
    const size_t bit = size_t{port} * kPortBits + i;
    if (bit < bits.size() && bits[bit]) v |= 1u << i;
  }
  return v;
}

// Rounds up so that a partly filled last port counts: 40 bits give (40 + 31) / 32 = 2 ports, and
// no bits give 0, which makes read_port refuse every number.
uint32_t port_count(const std::vector<uint8_t>& bits) {
  return static_cast<uint32_t>((bits.size() + kPortBits - 1) / kPortBits);
}

int32_t read_bit(Call& c, const std::vector<uint8_t>& bits) {
  uint16_t bit = 0;
  if (!c.req.get(0, bit) || bit >= bits.size()) return kBadArg;
  c.reply.put(bits[bit]);
  return kOk;
}

int32_t read_port(Call& c, const std::vector<uint8_t>& bits) {
  uint32_t port = 0;
  if (!c.req.get(0, port) || port >= port_count(bits)) return kBadArg;
  c.reply.put(port_value(bits, port));
  return kOk;
}

int32_t read_in_bit(Call& c) { return read_bit(c, c.st.io.inputs); }
int32_t read_in_port(Call& c) { return read_port(c, c.st.io.inputs); }

int32_t read_out_bit(Call& c) {
  // An expired pulse is still stored inverted until it is settled, so this has to come before the
  // read.
  settle_pulses(c.st.io, c.now);
  return read_bit(c, c.st.io.outputs);
}

int32_t read_out_port(Call& c) {
  settle_pulses(c.st.io, c.now);
  return read_port(c, c.st.io.outputs);
}

int32_t write_out_bit(Call& c) {
  uint16_t bit = 0;
  uint8_t level = 0;
  IoState& io = c.st.io;
  if (!c.req.fields(bit, level) || bit >= io.outputs.size()) return kBadArg;
  // No settling is needed first, since set_output replaces both the level and the pulse.
  set_output(io, bit, level != 0);
  return kOk;
}

int32_t write_out_port(Call& c) {
  uint32_t port = 0;
  uint32_t value = 0;
  IoState& io = c.st.io;
  if (!c.req.fields(port, value) || port >= port_count(io.outputs)) return kBadArg;
  for (unsigned i = 0; i < kPortBits; ++i) {
    const size_t bit = size_t{port} * kPortBits + i;
    // In a partly filled port the surplus value bits are dropped and the write still succeeds:
    // with 40 outputs, port 1 writes bits 32 to 39 and stops at i = 8.
    if (bit >= io.outputs.size()) break;
    set_output(io, bit, (value >> i) & 1);
  }
  return kOk;
}

// Inverts the output now and back after the given milliseconds of simulated time.
int32_t turn_out_delay(Call& c) {
  int64_t ms = 0;
  uint8_t bit = 0;
  IoState& io = c.st.io;
  if (!c.req.fields(ms, bit) || ms < 0 || bit >= io.outputs.size()) return kBadArg;
  // Settling first flips back a pulse that has already run out; otherwise it would pass for a
  // running one below and the output would not be inverted anew.
  settle_pulses(io, c.now);
  // A pulse still running is not inverted a second time, only its end moves: 100 ms asked for at 0
  // s and again at 0.05 s give one pulse ending at 0.15 s.
  if (io.pulse_end[bit] < 0) io.outputs[bit] ^= 1;
  io.pulse_end[bit] = c.now + static_cast<double>(ms) * kMs;
  return kOk;
}

int32_t set_io_count(Call& c) {
  int64_t count = 0;
  uint8_t bit = 0;
  if (!c.req.fields(count, bit) || bit >= c.st.io.counts.size()) return kBadArg;
  c.st.io.counts[bit] = count;
  return kOk;
}

int32_t get_io_count(Call& c) {
  uint8_t bit = 0;
  if (!c.req.get(0, bit) || bit >= c.st.io.counts.size()) return kBadArg;
  // The reply holds the count modulo 2^32, so a count set to -1 reads as 4294967295.
  c.reply.put(static_cast<uint32_t>(c.st.io.counts[bit]));
  return kOk;
}

bool read_input_var(State& st, double, unsigned bit, double& v) {
  if (bit >= st.io.inputs.size()) return false;
  v = st.io.inputs[bit];
  return true;
}

bool write_input_var(State& st, double now, unsigned bit, double v) {
  // The finite test comes first because NaN != 0 is true and would switch the input on.
  return std::isfinite(v) && set_input_level(st, now, bit, v != 0);
}

bool read_output_var(State& st, double now, unsigned bit, double& v) {
  bool level = false;
  if (!output_level(st, now, bit, level)) return false;
  v = level;
  return true;
}

bool refuse_var(State&, double, unsigned, double) { return false; }

}  // namespace

bool set_input_level(State& st, double now, unsigned bit, bool level) {
  IoState& io = st.io;
  // Numbers past the controller's inputs are the extension module's, as the library counts.
  if (bit >= io.inputs.size()) {
    // With 16 inputs on the controller, number 18 is input 2 of the module.
    const size_t ext_bit = bit - io.inputs.size();
    if (!st.ext.present || ext_bit >= st.ext.inputs.size()) return false;
    st.ext.inputs[ext_bit] = level;
    return true;
  }
  // A counting input (mode set with setting 85) counts rising edges.
  const bool counting = stored_setting(st, pax::setting::kIoCountMode, static_cast<uint16_t>(bit))[0] != 0;
  // The edge is judged against the old level, so this has to precede the store below; writing 1
  // over 1 counts nothing.
  if (level && !io.inputs[bit] && counting) ++io.counts[bit];
  const bool changed = io.inputs[bit] != level;
  io.inputs[bit] = level;
  // Called on a real change alone, and after the store, so that inputs already holds the new level
  // by then.
  if (changed) input_changed(st, now, bit, level);
  return true;
}

bool output_level(State& st, double now, unsigned bit, bool& level) {
  IoState& io = st.io;
  settle_pulses(io, now);
  if (bit < io.outputs.size()) {
    level = io.outputs[bit] != 0;
    return true;
  }
  // Outputs are numbered like the inputs: those past the controller's own belong to the extension
  // module.
  const size_t ext_bit = bit - io.outputs.size();
  if (!st.ext.present || ext_bit >= st.ext.outputs.size()) return false;
  level = st.ext.outputs[ext_bit] != 0;
  return true;
}

void install_io(Core& core, State& st) {
  const ModelRow& m = st.board.model;
  // The handlers check a bit against one vector and then index its partner, so counts must be as
  // long as inputs, and pulse_end as long as outputs.
  st.io.inputs.assign(m.inputs, 0);
  st.io.counts.assign(m.inputs, 0);
  st.io.outputs.assign(m.outputs, 0);
  // Zero would read as a pulse that ended at time 0, and the first settling would invert every
  // output.
  st.io.pulse_end.assign(m.outputs, -1);
  core.add({
      {kCmdWriteOutBit, write_out_bit},
      {kCmdReadOutBit, read_out_bit},
      {kCmdReadOutPort, read_out_port},
      {kCmdReadInBit, read_in_bit},
      {kCmdReadInPort, read_in_port},
      {kCmdWriteOutPort, write_out_port},
      {kCmdTurnOutDelay, turn_out_delay},
      {kCmdSetIoCount, set_io_count},
      {kCmdGetIoCount, get_io_count},
  });
  core.add_live_var({"SIM_IN", read_input_var, write_input_var});
  core.add_live_var({"SIM_OUT", read_output_var, refuse_var});
}

}  // namespace paxsim
