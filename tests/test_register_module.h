// A register-mapped extension module played on the fake controller's register functions:
// holding registers and coils that read and write like the module's map, a hook that
// decides what the module does with each command block, and a record of the blocks.
#ifndef PAX_TESTS_TEST_CAN_MODULE_H
#define PAX_TESTS_TEST_CAN_MODULE_H

#include <array>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "fixtures/fake_controller.h"

namespace paxtest {

using Regs16 = std::vector<uint16_t>;

// The two registers of a 32-bit value, lower half first.
inline Regs16 pair32(uint32_t v) { return {static_cast<uint16_t>(v), static_cast<uint16_t>(v >> 16)}; }
inline Regs16 pairf(float f) {
  uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  return pair32(v);
}
inline Regs16 join(std::initializer_list<Regs16> parts) {
  Regs16 out;
  for (const Regs16& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class FakeModule {
 public:
  static constexpr uint16_t kPresent = 0xFEFE;
  // Given the block written from register 1, returns the status the module leaves in
  // register 1 and may write results into the map (from register 3).
  using Command = std::function<uint16_t(const Regs16& block, std::array<uint16_t, 65536>& regs)>;

  explicit FakeModule(FakeController& fake, uint16_t state = kPresent) {
    regs_[0] = state;
    fake.on_register([this](const Request& r) { return serve(r); });
  }

  void on_command(Command c) {
    std::lock_guard<std::mutex> l(mu_);
    command_ = std::move(c);
  }
  void set(uint16_t addr, const Regs16& values) {
    std::lock_guard<std::mutex> l(mu_);
    for (size_t i = 0; i < values.size(); ++i) regs_[static_cast<uint16_t>(addr + i)] = values[i];
  }
  uint16_t get(uint16_t addr) const {
    std::lock_guard<std::mutex> l(mu_);
    return regs_[addr];
  }
  void set_coil(uint16_t addr, bool on) {
    std::lock_guard<std::mutex> l(mu_);
    coils_[addr] = on;
  }
  // Command blocks written from register 1 (the reset write of 0 is not one).
  std::vector<Regs16> blocks() const {
    std::lock_guard<std::mutex> l(mu_);
    return blocks_;
  }
  // (start, count) of every holding-register read.
  std::vector<std::pair<uint16_t, uint16_t>> reads() const {
    std::lock_guard<std::mutex> l(mu_);
    return reads_;
  }
  // Every register write as (start, values), block writes and resets alike.
  std::vector<std::pair<uint16_t, Regs16>> writes() const {
    std::lock_guard<std::mutex> l(mu_);
    return writes_;
  }
  std::vector<std::pair<uint16_t, uint16_t>> coil_reads() const {
    std::lock_guard<std::mutex> l(mu_);
    return coil_reads_;
  }
  void clear() {
    std::lock_guard<std::mutex> l(mu_);
    blocks_.clear();
    reads_.clear();
    writes_.clear();
    coil_reads_.clear();
  }
  // Makes register reads fail with a Modbus exception (0 = answer normally).
  void fail_reads(uint8_t exception_code) {
    std::lock_guard<std::mutex> l(mu_);
    read_exception_ = exception_code;
  }

 private:
  static uint16_t be16(const Bytes& f, size_t at) { return static_cast<uint16_t>(f[at] << 8 | f[at + 1]); }

  Action serve(const Request& r) {
    std::lock_guard<std::mutex> l(mu_);
    const Bytes& f = r.frame;
    const uint16_t start = be16(f, 2);
    switch (r.function) {
      case 3: {
        if (read_exception_ != 0) return exception(r, read_exception_);
        const uint16_t count = be16(f, 4);
        reads_.emplace_back(start, count);
        Bytes data{static_cast<uint8_t>(2 * count)};
        for (uint16_t i = 0; i < count; ++i) {
          const uint16_t v = regs_[static_cast<uint16_t>(start + i)];
          data.push_back(static_cast<uint8_t>(v >> 8));
          data.push_back(static_cast<uint8_t>(v));
        }
        return register_reply(r, data);
      }
      case 6:
        store(start, {be16(f, 4)});
        return register_reply(r, Bytes(f.begin() + 2, f.begin() + 6));
      case 16: {
        const uint16_t count = be16(f, 4);
        Regs16 values;
        for (uint16_t i = 0; i < count; ++i) values.push_back(be16(f, 7 + 2 * i));
        store(start, values);
        return register_reply(r, Bytes(f.begin() + 2, f.begin() + 6));
      }
      case 1: {
        if (read_exception_ != 0) return exception(r, read_exception_);
        const uint16_t count = be16(f, 4);
        coil_reads_.emplace_back(start, count);
        Bytes data{static_cast<uint8_t>((count + 7) / 8)};
        data.resize(1 + data[0], 0);
        for (uint16_t i = 0; i < count; ++i) {
          if (coils_[static_cast<uint16_t>(start + i)]) data[1 + i / 8] |= static_cast<uint8_t>(1 << (i % 8));
        }
        return register_reply(r, data);
      }
      default:
        return exception(r, 1);
    }
  }

  void store(uint16_t start, const Regs16& values) {
    writes_.emplace_back(start, values);
    for (size_t i = 0; i < values.size(); ++i) regs_[static_cast<uint16_t>(start + i)] = values[i];
    const bool is_block = start == 1 && !(values.size() == 1 && values[0] == 0);
    if (!is_block) return;
    blocks_.push_back(values);
    regs_[1] = command_ ? command_(values, regs_) : 0;
  }

  mutable std::mutex mu_;
  std::array<uint16_t, 65536> regs_{};
  std::array<bool, 65536> coils_{};
  Command command_;
  std::vector<Regs16> blocks_;
  std::vector<std::pair<uint16_t, uint16_t>> reads_;
  std::vector<std::pair<uint16_t, Regs16>> writes_;
  std::vector<std::pair<uint16_t, uint16_t>> coil_reads_;
  uint8_t read_exception_ = 0;
};

}  // namespace paxtest

#endif
