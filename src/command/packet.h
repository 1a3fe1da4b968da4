// Command packet writer and reply reader: the one place that lays out little-endian
// packet fields. The writer refuses what does not fit its buffer; the reader refuses any
// field beyond what actually arrived, so no reply can drive a read past its real length.
#ifndef PAX_COMMAND_PACKET_H
#define PAX_COMMAND_PACKET_H

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "pax/pax_errors.h"
#include "support/result.h"

namespace pax {

// Packets are little-endian and fields are copied in host order.
static_assert(std::endian::native == std::endian::little);

inline constexpr size_t kPacketBuffer = 2048;  // each exchange owns two of these
inline constexpr size_t kPacketHead = 6;       // length, command, handle
inline constexpr size_t kReplyHead = 10;       // head plus the i32 result

// Builds one request in a zeroed buffer. Every put after an overflow is ignored and ok()
// turns false, so a call site appends its fields and checks once before sending.
class PacketWriter {
 public:
  PacketWriter(uint8_t* buf, size_t capacity, uint16_t command) : buf_(buf), cap_(capacity) {
    std::memset(buf_, 0, cap_);
    put_at(2, command);
    len_ = kPacketHead;
  }
  template <class T>
  PacketWriter& put(T value) {
    static_assert(std::is_arithmetic_v<T>);
    if (fits(sizeof(T))) {
      put_at(len_, value);
      len_ += sizeof(T);
    }
    return *this;
  }
  // A missing source with n > 0 spoils the packet like an overflow does.
  PacketWriter& bytes(const void* data, size_t n) {
    if (n == 0) return *this;
    if (data == nullptr) {
      ok_ = false;
      return *this;
    }
    if (fits(n)) {
      std::memcpy(buf_ + len_, data, n);
      len_ += n;
    }
    return *this;
  }
  // count values in host (little-endian) order.
  template <class T>
  PacketWriter& array(const T* values, size_t count) {
    static_assert(std::is_arithmetic_v<T>);
    if (count > cap_ / sizeof(T)) ok_ = false;
    return bytes(values, count * sizeof(T));
  }
  PacketWriter& zeros(size_t n) {  // the buffer starts zeroed, so this only advances
    if (fits(n)) len_ += n;
    return *this;
  }
  // Writes the length field; false (nothing to send) when any field did not fit.
  bool finish() {
    if (!ok_ || len_ > 0xFFFF) return false;
    put_at(0, static_cast<uint16_t>(len_));
    return true;
  }
  bool ok() const { return ok_; }
  size_t size() const { return len_; }
  const uint8_t* data() const { return buf_; }

 private:
  bool fits(size_t n) {
    if (!ok_ || n > cap_ - len_) ok_ = false;
    return ok_;
  }
  template <class T>
  void put_at(size_t at, T value) {
    std::memcpy(buf_ + at, &value, sizeof(T));
  }
  uint8_t* buf_;
  size_t cap_;
  size_t len_ = 0;
  bool ok_ = true;
};

// A view of one reply packet bounded by what arrived: the smaller of its own length field
// and the buffer it sits in.
class ReplyReader {
 public:
  ReplyReader(const uint8_t* buf, size_t buffer_size = kPacketBuffer) : buf_(buf) {
    uint16_t declared = 0;
    if (buffer_size >= 2) std::memcpy(&declared, buf, 2);
    len_ = declared < buffer_size ? declared : buffer_size;
  }
  size_t size() const { return len_; }
  // Payload bytes behind the result field (0 for a reply shorter than its head).
  size_t payload_size() const { return len_ > kReplyHead ? len_ - kReplyHead : 0; }
  const uint8_t* payload() const { return buf_ + kReplyHead; }
  bool has(size_t offset, size_t n) const { return offset <= len_ && n <= len_ - offset; }
  // Reads a field at a packet offset; false (value untouched) when it lies beyond the reply.
  template <class T>
  bool get(size_t offset, T& value) const {
    static_assert(std::is_trivially_copyable_v<T>);
    if (!has(offset, sizeof(T))) return false;
    std::memcpy(&value, buf_ + offset, sizeof(T));
    return true;
  }
  // Reads a field at a payload offset (packet offset 10 + at).
  template <class T>
  bool field(size_t at, T& value) const {
    return get(kReplyHead + at, value);
  }
  bool copy(size_t offset, void* out, size_t n) const {
    if (!has(offset, n)) return false;
    if (n) std::memcpy(out, buf_ + offset, n);
    return true;
  }

 private:
  const uint8_t* buf_;
  size_t len_;
};

}  // namespace pax

#endif
