// Helpers shared by the fieldbus units: one-byte narrowing, the packet limit, and runs of
// 16-bit words for the word-list sender. Requests of plain fields go through exchange_fields.
#ifndef PAX_API_FIELDBUS_H
#define PAX_API_FIELDBUS_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "api/axis_config.h"
#include "pax/pax_fieldbus.h"

namespace pax {

// The value of a one-byte field, for callers that checked it with fit_bytes.
inline uint8_t u8(uint16_t v) { return static_cast<uint8_t>(v); }

// Longest packet either way.
inline constexpr size_t kPacketMax = 2044;

// Sends the words in order through RVPAX_SendData16NMsg.
int send_words(uint16_t connect_no, uint16_t command, std::initializer_list<uint16_t> words);

// Low and high word of a 32-bit value, for word-list packets.
inline uint16_t low_word(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFFu); }
inline uint16_t high_word(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

}  // namespace pax

#endif
