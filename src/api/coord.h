// Coordinated-motion internals shared by its units and by the units that append to a
// continuous list: the coordinate-system guards, axis-list checks, the host segment FIFO
// (per connection and coordinate system) with its flush rule, and the known position of
// each list.
#ifndef PAX_API_COORD_H
#define PAX_API_COORD_H

#include <cstddef>
#include <cstdint>

#include "api/common.h"
#include "api/motion.h"

namespace pax {

inline constexpr size_t kFifoRecord = 34;      // bytes of one FIFO record
inline constexpr uint32_t kFifoBatch = 50;     // records that travel in one command 279
inline constexpr uint16_t kFifoLineAxes = 6;   // axes a line record holds
inline constexpr uint16_t kCmdFifoBatch = 279;

// FIFO record kinds (byte 0).
inline constexpr uint8_t kRecordLine = 1;
inline constexpr uint8_t kRecordIo = 2;
inline constexpr uint8_t kRecordGear = 3;
inline constexpr uint8_t kRecordProfile = 10;

// 2 when crd is above 15 or the card record's coord_count above 16 ("list guard"); the card
// guard also refuses crd at or above coord_count. Both answer 9 first for connect_no > 254.
int check_crd(uint16_t connect_no, uint16_t crd);
int check_crd_card(uint16_t connect_no, uint16_t crd);

// 2 unless axis_num axes are given, each below min(axis_count, 64), none repeated, and
// axis_num is at most max_axes. A null list with axis_num 0 is fine.
int check_axis_list(uint16_t connect_no, uint16_t axis_num, const uint16_t* axis_list, uint16_t max_axes);
// True when the first n values are all finite (a null array passes only for n = 0).
bool finite_array(const double* values, size_t n);

// ---- segment FIFO ----

// True when the FIFO of (connect_no, crd) collects segments; the caller has checked both.
bool conti_fifo_on(uint16_t connect_no, uint16_t crd);
// What every list entry that is not queued calls first: the code of a broken list without
// sending anything; else the pending records of (connect_no, crd) go out (one 279). A failed
// batch breaks the list and returns its code; 0 when nothing was pending.
int conti_flush(uint16_t connect_no, uint16_t crd);
// Queues one 34-byte record (a profile record equal to the remembered one is dropped) and
// sends the batch when it reaches 50 records; a broken list returns its code unchanged.
int conti_queue(uint16_t connect_no, uint16_t crd, const uint8_t* record);
// Records waiting on the host.
uint32_t conti_pending(uint16_t connect_no, uint16_t crd);
// The free slots of crd's list that an application may still fill, from the controller's
// figure: with the FIFO on, room is kept back for the records still on the host.
int32_t conti_free_slots(uint16_t connect_no, uint16_t crd, int32_t reported);
// Sends the pending records, emptying the store whatever the result (no broken marking).
int conti_send_pending(uint16_t connect_no, uint16_t crd);
// Empties the store and forgets the remembered profile.
void conti_reset_store(uint16_t connect_no, uint16_t crd);
// A list being opened: empty store, not broken, no position known yet.
void conti_list_opened(uint16_t connect_no, uint16_t crd);
// Changes with every open of the list of (connect_no, crd) and at board start-up and close:
// state kept for one list is stale once it differs.
uint32_t conti_open_count(uint16_t connect_no, uint16_t crd);
// Code that broke the list (0 when it is not broken).
int conti_broken(uint16_t connect_no, uint16_t crd);
// Board start-up and close: modes, stores and known positions of the connection go.
void conti_forget_connection(uint16_t connect_no);

// ---- known position ----

// The absolute end position of axis in the list of crd as the host knows it: false when it
// is unknown (the list was not opened by this library with that axis, its position read
// failed, or an entry whose end the host cannot know followed the open).
bool conti_known_position(uint16_t connect_no, uint16_t crd, uint16_t axis, double& pos);
// After an accepted segment: an absolute one stores its targets, a relative one adds them.
void conti_advance(uint16_t connect_no, uint16_t crd, uint16_t axis_num, const uint16_t* axis_list,
                   const double* pos, uint16_t posi_mode);
void conti_set_position(uint16_t connect_no, uint16_t crd, uint16_t axis, double pos);
void conti_mark_unknown(uint16_t connect_no, uint16_t crd);
// The open read the position of axis.
void conti_mark_known(uint16_t connect_no, uint16_t crd, uint16_t axis);

}  // namespace pax

#endif
