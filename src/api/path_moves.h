// Internals of the path generators that tests reach directly: the wait for free list space
// with its no-progress bound.
#ifndef PAX_API_PATH_MOVES_H
#define PAX_API_PATH_MOVES_H

#include <chrono>
#include <cstdint>

namespace pax {

// How long the free space of a full list may stay unchanged before the rectangle gives up.
inline constexpr std::chrono::milliseconds kSpaceNoProgress{60000};
// Pause between two polls of a full list.
inline constexpr std::chrono::milliseconds kSpacePoll{1};
// The rectangle's result when the list stopped (run state 4) while it waited.
inline constexpr int kErrListStopped = 51;
inline constexpr uint8_t kRunStateStopped = 4;

// Polls the list of crd until it has more than one free slot: 0 then; the code of a failed
// poll at once; 51 when the list is found stopped while full; 3 when the free space has not
// changed for no_progress.
int wait_list_space(uint16_t connect_no, uint16_t crd, std::chrono::milliseconds no_progress);

}  // namespace pax

#endif
