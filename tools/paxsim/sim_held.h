// Values the further features of the virtual controller keep as written and give back
// (sim_fiveaxis.cpp, sim_data_trace.cpp, sim_aux.cpp).
#ifndef PAXSIM_SIM_HELD_H
#define PAXSIM_SIM_HELD_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim_core.h"

namespace paxsim {

// The bytes kept under (command, key); nullptr before any write.
const std::vector<uint8_t>* held_bytes(const State& st, uint16_t command, uint32_t key);
void hold_bytes(State& st, uint16_t command, uint32_t key, const uint8_t* from, size_t n);
// The little-endian key of len (at most 4) request bytes at payload offset 0; false when the
// request is shorter.
bool key_of(const Request& req, size_t len, uint32_t& key);

// A configuration of value_len bytes behind a key of key_len bytes: the set request must be
// exactly that long; the get request names the key and is answered with the value (zeros
// before any write).
struct Kept {
  uint16_t set, get;
  uint8_t key_len;
  uint8_t value_len;
};
// The row of the request's command (its set or get code) serves it; 17 when none has it.
int32_t keep(Call& c, std::span<const Kept> table);
int32_t give(Call& c, std::span<const Kept> table);
// Registers keep and give handlers for every row (each handler finds its row in table).
template <const auto& Table>
void add_kept(Core& core) {
  constexpr auto keep_h = +[](Call& c) { return keep(c, Table); };
  constexpr auto give_h = +[](Call& c) { return give(c, Table); };
  for (const Kept& k : Table) core.add({{k.set, keep_h}, {k.get, give_h}});
}

// The counted reply of n u32 words.
void put_words(Call& c, const uint32_t* words, size_t n);

}  // namespace paxsim

#endif
