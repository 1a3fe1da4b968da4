// Reads of fixed-layout replies shared by the five-axis, data trace and auxiliary units: a
// record of exactly n payload bytes, and a counted reply that must carry the words read.
#ifndef PAX_API_FIXED_REPLY_H
#define PAX_API_FIXED_REPLY_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "api/axis_config.h"

namespace pax {

// The outcome of a fixed-record read: its code, and whether the exchange itself failed (a
// transport or controller failure) rather than the reply having the wrong size.
struct FixedRead {
  int rc = kOk;
  bool exchange_failed = false;
};

// Sends the fields in and takes exactly n reply payload bytes into record: a longer reply
// gives 100, a shorter one 503; record is written only on success.
template <class... In>
FixedRead read_record(uint16_t connect_no, uint16_t command, void* record, size_t n, In... in) {
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(connect_no, command, reply, in...);
  if (rc != kOk) return {rc, true};
  const ReplyReader r(reply);
  const int shape = check_run(r, n, n);
  if (shape != kOk) return {shape, false};
  r.copy(kReplyHead, record, n);
  return {};
}

// A counted reply (u32 count at payload 0, then count u32 words): at least need words must
// have been counted and have arrived (else 503); a count above capacity gives 2, as the
// counted senders answer. The first need words go to words.
inline int take_counted(const ReplyReader& r, uint32_t* words, uint32_t need, uint32_t capacity) {
  uint32_t count = 0;
  if (!r.field(0, count)) return kErrReply;
  if (count > capacity) return kErrArg;
  if (count < need || !r.copy(kReplyHead + sizeof count, words, size_t{need} * sizeof *words)) return kErrReply;
  return kOk;
}

// Sends the fields in and reads a counted reply into words (see take_counted).
template <class... In>
int read_counted(uint16_t connect_no, uint16_t command, uint32_t* words, uint32_t need, uint32_t capacity,
                 In... in) {
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(connect_no, command, reply, in...);
  if (rc != kOk) return rc;
  return take_counted(ReplyReader(reply), words, need, capacity);
}

// A byte-run reply into out with a capacity the caller gave: more bytes than capacity give
// 100 (a capacity of 0 takes no data at all), nothing copied; else *n = the bytes copied.
inline int take_run(const ReplyReader& r, uint8_t* out, size_t capacity, size_t& n) {
  n = r.payload_size();
  if (n > capacity) return kErrTooMuchData;
  if (n != 0) std::memcpy(out, r.payload(), n);
  return kOk;
}

// Copies a value out of a record at a byte offset (records are packed, fields unaligned).
template <class T>
T record_field(const uint8_t* record, size_t at) {
  T v;
  std::memcpy(&v, record + at, sizeof v);
  return v;
}

}  // namespace pax

#endif
