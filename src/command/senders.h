// Command layer internals shared with the API units: sending a packet built by a
// PacketWriter, sending scalar fields, reading one reply value, the per-exchange time-out form, and copying reply
// text into a caller's buffer.
#ifndef PAX_COMMAND_SENDERS_H
#define PAX_COMMAND_SENDERS_H

#include <cstddef>
#include <cstdint>

#include "command/packet.h"
#include "pax/pax_command.h"

namespace pax {

// Finishes w and exchanges it on connect_no; the reply buffer (kPacketBuffer bytes) is zeroed
// first. 2 when the packet did not fit, else what RVPAX_SendMessage returns.
int send_packet(uint16_t connect_no, PacketWriter& w, uint8_t* reply);

// A request of scalar fields whose reply carries one value at byte 10: 503 when the reply is
// too short for it; out is written only on success and may be null (the value is dropped).
template <class T, class... In>
int get_value(uint16_t connect_no, uint16_t command, T* out, In... in) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  (w.put(in), ...);
  const int rc = send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  T value{};
  if (!ReplyReader(reply).field(0, value)) return kErrReply;
  if (out != nullptr) *out = value;
  return kOk;
}

// A request of scalar fields whose reply is the result alone.
template <class... In>
int send_fields(uint16_t connect_no, uint16_t command, In... in) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  (w.put(in), ...);
  return send_packet(connect_no, w, reply);
}

// RVPAX_SendMessage with its own time-out for this one exchange; the connection's time-out
// is left alone.
int send_message_timeout(uint16_t connect_no, const uint8_t* packet, uint8_t* reply, uint32_t timeout_ms);

// Copies the text at the start of data (up to its first NUL, at most n bytes) into out with
// its terminator. 100 when text and terminator do not fit cap; with cap 0 nothing is written.
int copy_text(const uint8_t* data, size_t n, char* out, size_t cap);

}  // namespace pax

#endif
