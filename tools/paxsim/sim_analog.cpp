// Analog and PWM IO of the virtual controller: analog inputs (settable from outside and as the
// live variables SIM_AIN<n>, in volts), analog outputs, PWM channels and float slots, and the
// configurations it only keeps and gives back as written.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sim_core.h"

namespace paxsim {
namespace {

// Serves the analog and PWM commands: each handler reads fields from the request, returns kBadArg
// when a check fails, and otherwise updates the shared State or fills the reply from it. Values
// that several commands share live in typed fields (ain, da_mv, pwm, float_slots), so a frequency
// set by one command can be read back through another in different units. Settings that are only
// echoed stay as raw bytes in io.held, keyed by their set command. Two tables drive the generic
// keep and give handlers, which find their row again from the command code.
enum : uint16_t {
  kCmdSetIoPwmOutput = 150,
  kCmdClearIoPwmOutput = 151,
  kCmdSetPwmFollowOnOff = 152,
  kCmdGetPwmFollowOnOff = 153,
  kCmdSetPwmOnOffDuty = 154,
  kCmdGetPwmOnOffDuty = 155,
  kCmdSetPwmFollowSpeed = 178,
  kCmdGetPwmFollowSpeed = 179,
  kCmdSetPwmOutput = 180,
  kCmdGetPwmOutput = 181,
  kCmdSetPwmOutputNum = 215,
  kCmdForcePwmLevel = 217,
  kCmdGetPwmOutputState = 218,
  kCmdSetLaserOutput = 248,
  kCmdGetLaserOutput = 249,
  kCmdSetFloatIo = 328,
  kCmdGetFloatIo = 329,
  kCmdGetFloatOut = 330,
  kCmdSetGlueProfile = 347,
  kCmdGetGlueProfile = 348,
  kCmdGetAin = 349,
  kCmdSetAinAction = 350,
  kCmdGetAinAction = 351,
  kCmdGetAinState = 352,
  kCmdSetAinState = 353,
  kCmdSetDaOutput = 515,
  kCmdGetDaOutput = 516,
  kCmdSetPwmFixHighWidth = 640,
  kCmdGetPwmFixHighWidth = 641,
};

// Converts between the volts and hertz carried as floating point and the whole millivolts and
// millihertz kept in State.
constexpr double kThousand = 1000.0;
constexpr uint16_t kDutySlot = 40;       // + PWM channel
constexpr uint16_t kDaSlot = 50;         // + analog output
constexpr uint16_t kFrequencySlot = 70;  // + PWM channel
constexpr size_t kAtPwmChannel = 11;     // commands 180: crd at 10, channel at 11
constexpr size_t kAtDuty = 12;
constexpr size_t kAtFrequency = 16;

// The command fills the high half and the channel the low half, so settings of different commands
// never collide: command 150 with channel 3 gives 0x00960003. The mask keeps a wide channel number
// from spilling into the command half.
uint32_t held_key(uint16_t command, uint32_t channel) { return static_cast<uint32_t>(command) << 16 | (channel & 0xFFFF); }

// Configurations kept as request bytes [from, to) by the channel byte at set_key, and
// answered from reply offset reply_at to a request whose channel byte stands at get_key.
struct ByteEcho {
  uint16_t set, get;
  // Like the other offsets here, these count from the start of the packet, header included.
  size_t set_key, get_key;
  size_t from, to;
  size_t reply_at;
};
// The first row keeps packet bytes 10 to 24, 15 in all, with the channel byte at 11 among them, so
// the reply repeats the channel. The second starts at 11, just behind its key, and keeps 42 bytes
// without it.
constexpr ByteEcho kByteEchoes[] = {
    {kCmdSetPwmFollowSpeed, kCmdGetPwmFollowSpeed, 11, 11, 10, 25, 10},
    {kCmdSetGlueProfile, kCmdGetGlueProfile, 10, 6, 11, 53, 11},
    {kCmdSetAinAction, kCmdGetAinAction, 10, 6, 10, 21, 10},
    {kCmdSetPwmFixHighWidth, kCmdGetPwmFixHighWidth, 6, 6, 7, 16, 10},
};

// Configurations of u32 words kept by their first word (keyed) or whole, answered as a
// counted reply of the words behind the key.
struct WordEcho {
  uint16_t set, get;
  bool keyed;
  size_t words;  // words behind the key
};
// A keyed row with 2 words expects a 12-byte payload, the key and 8 bytes kept; the unkeyed one
// expects 8 bytes and keeps them all under key 0.
constexpr WordEcho kWordEchoes[] = {
    {kCmdSetPwmFollowOnOff, kCmdGetPwmFollowOnOff, true, 2},
    {kCmdSetPwmOnOffDuty, kCmdGetPwmOnOffDuty, true, 2},
    {kCmdSetLaserOutput, kCmdGetLaserOutput, false, 2},
};

// Matches either code of a row, so the set and the get handler share one lookup. The handlers
// dereference the result unchecked, which holds because install_analog registers them only for
// codes taken from these same tables.
template <class Row>
const Row* row_of(const Row* rows, size_t n, uint16_t code) {
  for (size_t i = 0; i < n; ++i) {
    if (rows[i].set == code || rows[i].get == code) return &rows[i];
  }
  return nullptr;
}

const ByteEcho* byte_echo(uint16_t code) { return row_of(kByteEchoes, std::size(kByteEchoes), code); }
const WordEcho* word_echo(uint16_t code) { return row_of(kWordEchoes, std::size(kWordEchoes), code); }

// Packet offsets are payload offsets + 6 for Request::get.
constexpr size_t payload_at(size_t packet_offset) { return packet_offset - pax::kPacketHead; }

// The size check must precede the copy, as it bounds the range read; bytes beyond the kept range
// are ignored.
int32_t keep_bytes(Call& c) {
  const ByteEcho& e = *byte_echo(c.req.command());
  uint8_t key = 0;
  if (c.req.size() < e.to || !c.req.get(payload_at(e.set_key), key)) return kBadArg;
  // Steps back to the start of the packet so that the row's packet offsets index it directly.
  const uint8_t* p = c.req.payload() - pax::kPacketHead;
  c.st.io.held[held_key(e.set, key)].assign(p + e.from, p + e.to);
  return kOk;
}

int32_t give_bytes(Call& c) {
  const ByteEcho& e = *byte_echo(c.req.command());
  uint8_t key = 0;
  if (!c.req.get(payload_at(e.get_key), key)) return kBadArg;
  // A channel never configured answers with zeros of the full length, so the reply has the same
  // size either way.
  std::vector<uint8_t> bytes(e.to - e.from, 0);
  // Looks under the set command's code, not the get code that arrived, because that is where
  // keep_bytes stored the bytes.
  const auto it = c.st.io.held.find(held_key(e.set, key));
  if (it != c.st.io.held.end()) bytes = it->second;
  c.reply.at(e.reply_at).bytes(bytes.data(), bytes.size());
  return kOk;
}

int32_t keep_words(Call& c) {
  const WordEcho& e = *word_echo(c.req.command());
  uint32_t key = 0;
  const size_t skip = e.keyed ? sizeof key : 0;
  // The length must match exactly, unlike in keep_bytes. An unkeyed row leaves key at 0 and so has
  // a single entry.
  if (c.req.payload_size() != skip + e.words * 4 || (e.keyed && !c.req.get(0, key))) return kBadArg;
  c.st.io.held[held_key(e.set, key)].assign(c.req.payload() + skip, c.req.payload() + c.req.payload_size());
  return kOk;
}

int32_t give_words(Call& c) {
  const WordEcho& e = *word_echo(c.req.command());
  uint32_t key = 0;
  if (e.keyed && !c.req.get(0, key)) return kBadArg;
  std::vector<uint8_t> bytes(e.words * 4, 0);
  const auto it = c.st.io.held.find(held_key(e.set, key));
  if (it != c.st.io.held.end()) bytes = it->second;
  // The word count goes first, then the words; they are zeros if nothing was set.
  c.reply.put(static_cast<uint32_t>(e.words)).bytes(bytes.data(), bytes.size());
  return kOk;
}

// Bursts on a digital output are accepted and kept until cleared; nothing reads them back.
int32_t set_io_pwm(Call& c) {
  uint32_t bit = 0;
  if (c.req.payload_size() != 16 || !c.req.get(0, bit) || bit >= c.st.io.outputs.size()) return kBadArg;
  // Keeps the whole payload, the output number included.
  c.st.io.held[held_key(kCmdSetIoPwmOutput, bit)].assign(c.req.payload(), c.req.payload() + 16);
  return kOk;
}

int32_t clear_io_pwm(Call& c) {
  uint32_t bit = 0;
  if (!c.req.get(0, bit) || bit >= c.st.io.outputs.size()) return kBadArg;
  // Erasing an absent entry does nothing, so clearing an output without a burst still succeeds.
  c.st.io.held.erase(held_key(kCmdSetIoPwmOutput, bit));
  return kOk;
}

// Gives nullptr for a channel out of range; the handlers turn that into kBadArg before touching
// any field.
Pwm* pwm_at(State& st, uint32_t n) { return n < kPwmChannels ? &st.io.pwm[n] : nullptr; }

int32_t set_pwm(Call& c) {
  uint8_t n = 0;
  float duty = 0;
  uint32_t milli_hz = 0;
  // In payload terms the channel is at 5, the duty at 6 and the frequency at 10. Everything is
  // checked before the first store, so a refused request leaves the channel as it was.
  if (!c.req.get(payload_at(kAtPwmChannel), n) || !c.req.get(payload_at(kAtDuty), duty) ||
      !c.req.get(payload_at(kAtFrequency), milli_hz) || !std::isfinite(duty)) {
    return kBadArg;
  }
  Pwm* p = pwm_at(c.st, n);
  if (p == nullptr) return kBadArg;
  p->duty = duty;
  p->milli_hz = milli_hz;
  return kOk;
}

int32_t get_pwm(Call& c) {
  uint8_t n = 0;
  // The request carries the channel at payload offset 0, while the reply puts duty and frequency
  // at the packet offsets the set command uses.
  Pwm* p = c.req.get(0, n) ? pwm_at(c.st, n) : nullptr;
  if (p == nullptr) return kBadArg;
  c.reply.at(kAtDuty).put(p->duty).put(p->milli_hz);
  return kOk;
}

int32_t set_pwm_num(Call& c) {
  uint16_t n = 0;
  uint16_t num = 0;
  float duty = 0;
  float hz = 0;
  if (!c.req.fields(n, num, duty, hz) || !std::isfinite(duty) || !std::isfinite(hz)) return kBadArg;
  Pwm* p = pwm_at(c.st, n);
  if (p == nullptr) return kBadArg;
  p->pulses = num;
  p->duty = duty;
  // The sign is dropped and the cap applied before the cast, since converting a double beyond the
  // uint32_t range is undefined. -2.5 Hz becomes 2500, and 5,000,000 Hz becomes 4294967295.
  p->milli_hz = static_cast<uint32_t>(std::min(std::fabs(hz) * kThousand, double{UINT32_MAX}));  // saturates
  return kOk;
}

int32_t force_pwm_level(Call& c) {
  uint16_t n = 0;
  uint16_t level = 0;
  if (!c.req.fields(n, level)) return kBadArg;
  Pwm* p = pwm_at(c.st, n);
  if (p == nullptr) return kBadArg;
  p->forced_level = level != 0;
  return kOk;
}

// Word 0: state (high byte, 0 = idle: bursts end at once here) and level; word 1: pulses.
int32_t pwm_state(Call& c) {
  uint16_t n = 0;
  Pwm* p = c.req.get(0, n) ? pwm_at(c.st, n) : nullptr;
  if (p == nullptr) return kBadArg;
  c.reply.put(uint16_t{p->forced_level}).put(p->pulses);
  return kOk;
}

// Float slots: PWM duty and frequency and the analog outputs, other slots kept as written.
float* slot_value(State& st, uint16_t slot, float& scratch) {
  // Duty is stored as a float, so its slot points straight at the field. Analog outputs and
  // frequencies are stored as integers, so their slots return a converted copy in scratch, which
  // the caller must keep alive while using the pointer.
  if (slot >= kDutySlot && slot < kDutySlot + kPwmChannels) return &st.io.pwm[slot - kDutySlot].duty;
  if (slot >= kDaSlot && slot < kDaSlot + kAnalogOutputs) {
    scratch = static_cast<float>(st.io.da_mv[slot - kDaSlot] / kThousand);
    return &scratch;
  }
  if (slot >= kFrequencySlot && slot < kFrequencySlot + kPwmChannels) {
    scratch = static_cast<float>(st.io.pwm[slot - kFrequencySlot].milli_hz / kThousand);
    return &scratch;
  }
  return &st.io.float_slots[slot];
}

int32_t set_float_slot(Call& c) {
  uint16_t slot = 0;
  float v = 0;
  if (!c.req.fields(slot, v) || !std::isfinite(v)) return kBadArg;
  float scratch = 0;
  *slot_value(c.st, slot, scratch) = v;
  // For these slots the write above reached only scratch, so the integer field is set here: 2.5
  // written to slot 50 stores 2500 in da_mv[0], and 1000.5 written to slot 70 stores 1000500
  // millihertz. Without this step the value would be lost.
  if (slot >= kDaSlot && slot < kDaSlot + kAnalogOutputs) {
    c.st.io.da_mv[slot - kDaSlot] = static_cast<int32_t>(std::lround(v * kThousand));
  } else if (slot >= kFrequencySlot && slot < kFrequencySlot + kPwmChannels) {
    c.st.io.pwm[slot - kFrequencySlot].milli_hz = static_cast<uint32_t>(std::lround(std::fabs(v) * kThousand));
  }
  return kOk;
}

int32_t get_float_slot(Call& c) {
  uint16_t slot = 0;
  if (!c.req.get(0, slot)) return kBadArg;
  float scratch = 0;
  c.reply.put(*slot_value(c.st, slot, scratch));
  return kOk;
}

int32_t get_ain(Call& c) {
  uint8_t ch = 0;
  if (!c.req.get(0, ch) || ch >= kAnalogInputs) return kBadArg;
  // Volts go out as rounded whole millivolts: 2.5 V is answered as 2500.
  c.reply.put(static_cast<int32_t>(std::lround(c.st.io.ain[ch] * kThousand)));
  return kOk;
}

// One state byte for the analog inputs, kept as written.
int32_t get_ain_state(Call& c) {
  uint8_t ch = 0;
  if (!c.req.get(0, ch) || ch >= kAnalogInputs) return kBadArg;
  // The channel is only range-checked; one byte under key 0 serves all inputs. Reading element 0
  // is valid because set_ain_state always stores exactly one byte.
  const auto it = c.st.io.held.find(held_key(kCmdSetAinState, 0));
  c.reply.put(static_cast<uint8_t>(it == c.st.io.held.end() ? 0 : it->second[0]));
  return kOk;
}

int32_t set_ain_state(Call& c) {
  uint8_t state = 0;
  if (!c.req.get(0, state)) return kBadArg;
  c.st.io.held[held_key(kCmdSetAinState, 0)] = {state};
  return kOk;
}

int32_t set_da(Call& c) {
  uint16_t ch = 0;
  int32_t mv = 0;
  if (!c.req.fields(ch, mv) || ch >= kAnalogOutputs) return kBadArg;
  // The same field backs the float slot kDaSlot + ch, so 2500 set here reads there as 2.5.
  c.st.io.da_mv[ch] = mv;
  return kOk;
}

// Two words: the millivolts' low and high halves.
int32_t get_da(Call& c) {
  uint16_t ch = 0;
  if (!c.req.get(0, ch) || ch >= kAnalogOutputs) return kBadArg;
  c.reply.put(c.st.io.da_mv[ch]);
  return kOk;
}

bool read_ain_var(State& st, double, unsigned ch, double& v) {
  if (ch >= kAnalogInputs) return false;
  v = st.io.ain[ch];
  return true;
}

// Goes through set_analog_level so that writes to the live variable meet the same checks as other
// callers of it.
bool write_ain_var(State& st, double, unsigned ch, double v) { return set_analog_level(st, ch, v); }

}  // namespace

// Refuses NaN and infinity as well as a bad channel, leaving the input unchanged; get_ain relies
// on this, since rounding such a value to an integer has no defined result.
bool set_analog_level(State& st, unsigned channel, double volts) {
  if (channel >= kAnalogInputs || !std::isfinite(volts)) return false;
  st.io.ain[channel] = volts;
  return true;
}

void install_analog(Core& core, State&) {
  // A new echoed configuration needs only a table row, as both its codes are registered from it.
  for (const ByteEcho& e : kByteEchoes) core.add({{e.set, keep_bytes}, {e.get, give_bytes}});
  for (const WordEcho& e : kWordEchoes) core.add({{e.set, keep_words}, {e.get, give_words}});
  // Both float read commands share get_float_slot, so they answer alike for the same slot.
  core.add({
      {kCmdSetIoPwmOutput, set_io_pwm},
      {kCmdClearIoPwmOutput, clear_io_pwm},
      {kCmdSetPwmOutput, set_pwm},
      {kCmdGetPwmOutput, get_pwm},
      {kCmdSetPwmOutputNum, set_pwm_num},
      {kCmdForcePwmLevel, force_pwm_level},
      {kCmdGetPwmOutputState, pwm_state},
      {kCmdSetFloatIo, set_float_slot},
      {kCmdGetFloatIo, get_float_slot},
      {kCmdGetFloatOut, get_float_slot},
      {kCmdGetAin, get_ain},
      {kCmdGetAinState, get_ain_state},
      {kCmdSetAinState, set_ain_state},
      {kCmdSetDaOutput, set_da},
      {kCmdGetDaOutput, get_da},
  });
  core.add_live_var({"SIM_AIN", read_ain_var, write_ain_var});
}

}  // namespace paxsim
