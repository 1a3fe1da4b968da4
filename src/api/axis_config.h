// Helpers shared by the axis configuration units (axis signals, handwheel, latch, watchdog):
// requests with reserved gaps, fixed-size reply records, and runs of one-byte settings.
#ifndef PAX_API_AXIS_CONFIG_H
#define PAX_API_AXIS_CONFIG_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "api/motion.h"

namespace pax {

// Zero bytes inside a request (reserved fields, the padding of fixed-length packets).
struct Gap {
  size_t n;
};

inline void put_field(PacketWriter& w, Gap g) { w.zeros(g.n); }
template <class T>
void put_field(PacketWriter& w, T value) {
  w.put(value);
}

// Builds a request of the given fields and exchanges it; reply holds kPacketBuffer bytes.
template <class... In>
int exchange_fields(uint16_t connect_no, uint16_t command, uint8_t* reply, In... in) {
  uint8_t request[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  (put_field(w, in), ...);
  return send_packet(connect_no, w, reply);
}

// A reply the controller sends into a buffer of a fixed capacity: more data gives 100, as the
// byte-run senders answer; fewer than need bytes gives 503.
inline int check_run(const ReplyReader& r, size_t need, size_t capacity) {
  if (r.payload_size() > capacity) return kErrTooMuchData;
  return r.payload_size() < need ? kErrReply : kOk;
}

// ---- runs of one-byte settings ----

struct ByteSetting {
  uint16_t id;
  uint16_t value;
};
struct ByteRead {
  uint16_t id;
  uint16_t& value;
};

// Writes each setting at index in order and stops at the first failure (settings already
// written stay). A value above 255 gives 2 before anything is sent.
int set_byte_settings(uint16_t connect_no, uint16_t index, std::initializer_list<ByteSetting> settings);
// Reads every setting at index into its value: the byte, or 255 when its read failed (what
// the value-returning accessors deliver). Returns the first failing read's code.
int get_byte_settings(uint16_t connect_no, uint16_t index, std::initializer_list<ByteRead> reads);

// Stores a value into an output the caller gave.
template <class T, class V>
void deliver(T* out, V value) {
  if (out != nullptr) *out = static_cast<T>(value);
}

}  // namespace pax

#endif
