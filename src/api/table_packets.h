// Splitting a list of points into numbered packets, shared by the table, cam and compare
// loaders: packets of k points in order, each sent only after the one before was accepted.
#ifndef PAX_API_TABLE_PACKETS_H
#define PAX_API_TABLE_PACKETS_H

#include <cstddef>
#include <cstdint>

#include "support/result.h"

namespace pax {

inline constexpr int16_t kLastPacket = -1;

// Calls send(sequence, first, n) for each packet of at most k of count points: one packet
// with sequence -1 when count <= k, else sequences 0, 1, ... and -1 on the last. The first
// failure is returned at once and later packets are not sent.
template <class Send>
int send_in_packets(size_t count, size_t k, Send send) {
  int16_t sequence = 0;
  for (size_t first = 0; first < count; first += k) {
    const size_t n = count - first < k ? count - first : k;
    const bool last = first + n >= count;
    const int rc = send(last ? kLastPacket : sequence++, first, static_cast<uint16_t>(n));
    if (rc != kOk) return rc;
  }
  return kOk;
}

}  // namespace pax

#endif
