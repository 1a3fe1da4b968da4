// Shared guards of the API calls: connection-number and argument checks that answer the
// documented codes, and capability-level questions about the card record. It brings the
// checked double-to-integer conversions (support/convert.h) along.
#ifndef PAX_API_COMMON_H
#define PAX_API_COMMON_H

#include <cstdint>

#include "command/packet.h"
#include "pax/pax_card.h"
#include "support/convert.h"
#include "support/result.h"

namespace pax {

inline constexpr int kNewerLevel = 4096;  // a level above this selects the newer commands

inline strCardHandle& card(uint16_t connect_no) { return RVPaxDll_m_CardHandle[connect_no]; }

// True when the card's capability level (a card_info word) selects the newer command forms.
inline bool level_is_newer(uint16_t connect_no, int word) {
  return card(connect_no).card_info[word] > static_cast<uint32_t>(kNewerLevel);
}

// 2 unless connect_no names a card record and axis is one of its controller axes (below an
// axis_count that itself is at most 64); 0 otherwise. Calls that route axes beyond the count
// to the register-mapped module test is_extension_axis first.
int check_axis(uint16_t connect_no, uint16_t axis);
inline bool is_extension_axis(uint16_t connect_no, uint16_t axis) {
  return axis >= card(connect_no).axis_count;
}
// Coordinate systems are 0 to 15.
inline bool bad_crd(uint16_t crd) { return crd >= PAX_MAX_CRD; }

}  // namespace pax

#endif
