// Fuzz target for the virtual controller's input path: the bytes drive one link as a mix of
// raw chunks, well-framed custom requests (to known and unknown commands), register requests
// and frames of any function with a good CRC, with simulated time passing between them.
// Every frame the controller sends back must be sound: a known function code, a length that
// matches its own fields, a good CRC.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim_core.h"
#include "transport/framing.h"

namespace {

// Reads the input front to back; past the end it yields zeros.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  bool empty() const { return at_ >= n_; }
  uint8_t byte() { return at_ < n_ ? p_[at_++] : 0; }
  uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
  void bytes(std::vector<uint8_t>& out, size_t n) {
    for (size_t i = 0; i < n; ++i) out.push_back(byte());
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
};

void check_frame(const uint8_t* f, size_t n) {
  if (n < 5 || n > kModbusFrameMax || !pax::frame_crc_ok(f, static_cast<uint32_t>(n))) std::abort();
  const uint8_t fn = f[1];
  if (fn == kFnCustom) {
    const size_t len = f[2] | f[3] << 8;
    if (len + 4 != n || len < 10) std::abort();
  } else if ((fn & kFnException) != 0) {
    if (n != 5) std::abort();
  } else if (fn == kFnReadCoils || fn == kFnReadRegisters) {
    if (size_t{f[2]} + 5 != n) std::abort();
  } else if (fn == kFnWriteCoil || fn == kFnWriteRegister || fn == kFnWriteCoils || fn == kFnWriteRegisters) {
    if (n != 8) std::abort();
  } else {
    std::abort();
  }
}

void feed_framed(paxsim::Session& s, std::vector<uint8_t> frame) {
  frame.resize(frame.size() + 2);
  pax::put_frame_crc(frame.data(), static_cast<uint32_t>(frame.size()));
  s.feed(frame.data(), frame.size());
}

void custom_request(paxsim::Session& s, Input& in, const std::vector<uint16_t>& codes) {
  const uint8_t pick = in.byte();
  const uint16_t code = pick < 224 && !codes.empty() ? codes[pick % codes.size()] : in.word();
  const size_t payload = in.byte() % 64 * (in.byte() % 4 == 0 ? 8 : 1);
  const auto len = static_cast<uint16_t>(payload + kModbusPacketHead);
  std::vector<uint8_t> f = {kModbusSlaveId,
                            kFnCustom,
                            static_cast<uint8_t>(len),
                            static_cast<uint8_t>(len >> 8),
                            static_cast<uint8_t>(code),
                            static_cast<uint8_t>(code >> 8),
                            0,
                            0};
  const uint8_t shape = in.byte();
  in.bytes(f, payload);
  // Most payloads lead with an axis, bit or channel number: keep it small now and then, as
  // a u8, u16 or u32, so requests get past the range checks.
  constexpr size_t kFirst = 8;  // frame offset of the payload
  if (payload > 0 && (shape & 1)) f[kFirst] %= 8;
  for (size_t i = 1; i < 4 && i < payload && (shape & 2); ++i) f[kFirst + i] = 0;
  // Names (variables, arrays) follow a numeric head: letters ending in a NUL.
  const size_t head = shape >> 4;
  if ((shape & 4) && head < payload) {
    for (size_t i = kFirst + head; i + 1 < f.size(); ++i) f[i] = static_cast<uint8_t>('A' + f[i] % 26);
    f.back() = 0;
  }
  feed_framed(s, f);
}

void register_request(paxsim::Session& s, Input& in) {
  static constexpr uint8_t kFunctions[] = {1, 2, 3, 4, 5, 6, 15, 16};
  const uint8_t fn = kFunctions[in.byte() % sizeof kFunctions];
  const uint16_t address = in.byte() % 2 ? in.word() : in.byte();
  const uint16_t count = in.byte() % 130;
  std::vector<uint8_t> f = {kModbusSlaveId, fn, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                            static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
  if (fn == kFnWriteCoils || fn == kFnWriteRegisters) {
    const size_t n = fn == kFnWriteCoils ? (count + 7u) / 8u : 2u * count;
    f.push_back(static_cast<uint8_t>(in.byte() % 8 == 0 ? in.byte() : n));  // now and then a wrong count
    in.bytes(f, n);
  }
  feed_framed(s, f);
}

// Any address, function and bytes closed with a good CRC: frames the controller must refuse
// or answer with an exception, and long frames whose CRC is FF FF by the protocol's rule.
void arbitrary_frame(paxsim::Session& s, Input& in) {
  std::vector<uint8_t> f = {in.byte() % 4 == 0 ? in.byte() : kModbusSlaveId, in.byte()};
  in.bytes(f, in.word() % (kModbusFrameMax - 3));
  feed_framed(s, f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t setup = in.byte();
  paxsim::Options o;
  o.listen.clear();
  o.manual_clock = true;
  o.levels = setup & 1 ? paxsim::Levels::kOld : paxsim::Levels::kNew;
  o.ext_module = setup & 2;
  o.instant = setup & 4;
  static constexpr uint16_t kModels[] = {1542, 258, 260, 1544, 4660};
  o.model = kModels[(setup >> 3) % 5];
  paxsim::Core core(o);
  const std::vector<uint16_t> codes = core.command_codes();
  paxsim::Session session(
      core, [](const uint8_t* f, size_t n) {
        check_frame(f, n);
        return true;
      },
      1);
  while (!in.empty()) {
    switch (in.byte() % 5) {
      case 0: {
        std::vector<uint8_t> raw;
        in.bytes(raw, in.byte());
        session.feed(raw.data(), raw.size());
        break;
      }
      case 1: custom_request(session, in, codes); break;
      case 2: register_request(session, in); break;
      case 3: arbitrary_frame(session, in); break;
      default: {
        paxsim::State& st = core.state();
        std::lock_guard lock(st.mu);
        st.clock.advance(in.byte() * 0.01);
      }
    }
  }
  return 0;
}
