// The host segment FIFO of each connection and coordinate system (stores, counts, the
// remembered profile, the broken mark), the known positions of the lists, the shared
// coordinate-system guards, and the exported FIFO calls.
#include <cmath>
#include <cstring>

#include "api/coord.h"
#include "command/senders.h"
#include "pax/pax_coord.h"

namespace pax {
namespace {

// Holds back list entries as fixed-size records and sends them in batches, with one store for each
// connection and coordinate system. conti_queue fills the store, and conti_flush empties it when
// the batch is full or when a direct entry must go out after the queued ones. A failed flush
// leaves its code in broken, and queueing and flushing then return that code until
// conti_list_opened clears it. Callers check the indices with check_crd first, since store()
// indexes the array without a check.
struct FifoStore {
  uint8_t records[kFifoBatch][kFifoRecord];
  // Below kFifoBatch between calls, because conti_queue flushes as soon as the last slot is
  // filled, so records[count] is a free slot.
  uint32_t count;
  uint8_t profile[kFifoRecord];
  bool has_profile;
  int broken;           // code of the failed flush that broke the list, 0 when sound
  uint64_t known_axes;  // axes whose conti_last_pos follows the list: read at its open
  uint32_t opened;      // counts the opens (and board start-ups and closes) of this list
};

// Zero-initialised, touched only for the pairs in use.
FifoStore g_fifo[PAX_CONNECT_COUNT][PAX_MAX_CRD];

FifoStore& store(uint16_t connect_no, uint16_t crd) { return g_fifo[connect_no][crd]; }

}  // namespace

// Guards the host arrays only, so a crd below PAX_MAX_CRD passes even when the card has fewer
// coordinate systems; check_crd_card refuses that case as well.
int check_crd(uint16_t connect_no, uint16_t crd) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  return bad_crd(crd) || card(connect_no).coord_count > PAX_MAX_CRD ? kErrArg : kOk;
}

int check_crd_card(uint16_t connect_no, uint16_t crd) {
  const int rc = check_crd(connect_no, crd);
  if (rc != kOk) return rc;
  return crd >= card(connect_no).coord_count ? kErrArg : kOk;
}

int check_axis_list(uint16_t connect_no, uint16_t axis_num, const uint16_t* axis_list, uint16_t max_axes) {
  if (axis_num > max_axes) return kErrArg;
  if (axis_num == 0) return kOk;
  if (axis_list == nullptr) return kErrArg;
  uint16_t limit = card(connect_no).axis_count;
  // Keeps every accepted axis below the size of seen, whatever count the card reports.
  if (limit > PAX_MAX_AXES) limit = PAX_MAX_AXES;
  bool seen[PAX_MAX_AXES] = {};
  for (uint16_t i = 0; i < axis_num; ++i) {
    const uint16_t a = axis_list[i];
    // The list {0, 2, 0} fails at its third entry because seen[0] is already set.
    if (a >= limit || seen[a]) return kErrArg;
    seen[a] = true;
  }
  return kOk;
}

bool finite_array(const double* values, size_t n) {
  if (n == 0) return true;
  if (values == nullptr) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

bool conti_fifo_on(uint16_t connect_no, uint16_t crd) { return card(connect_no).conti_fifo_mode[crd] != 0; }

uint32_t conti_pending(uint16_t connect_no, uint16_t crd) { return store(connect_no, crd).count; }

int conti_broken(uint16_t connect_no, uint16_t crd) { return store(connect_no, crd).broken; }

int conti_send_pending(uint16_t connect_no, uint16_t crd) {
  FifoStore& s = store(connect_no, crd);
  if (s.count == 0) return kOk;
  const auto bytes = static_cast<uint16_t>(s.count * kFifoRecord);
  s.count = 0;  // a failed batch is lost like a sent one: the store never resends it
  return RVPAX_SendDataNMsg(connect_no, kCmdFifoBatch, &s.records[0][0], bytes);
}

int conti_flush(uint16_t connect_no, uint16_t crd) {
  FifoStore& s = store(connect_no, crd);
  if (s.broken != kOk) return s.broken;
  const int rc = conti_send_pending(connect_no, crd);
  // The lost batch leaves a gap in the list, so the code is kept and later records are refused
  // rather than sent after the gap. conti_send_pending on its own does not set it.
  if (rc != kOk) s.broken = rc;
  return rc;
}

int conti_queue(uint16_t connect_no, uint16_t crd, const uint8_t* record) {
  FifoStore& s = store(connect_no, crd);
  if (s.broken != kOk) return s.broken;
  if (record[0] == kRecordProfile) {
    // A profile equal to the last one queued is dropped and reported as success. A flush does not
    // forget the profile, so repeats are dropped across batches too.
    if (s.has_profile && std::memcmp(s.profile, record, kFifoRecord) == 0) return kOk;
    std::memcpy(s.profile, record, kFifoRecord);
    s.has_profile = true;
  }
  std::memcpy(s.records[s.count], record, kFifoRecord);
  if (++s.count < kFifoBatch) return kOk;
  return conti_flush(connect_no, crd);
}

void conti_reset_store(uint16_t connect_no, uint16_t crd) {
  FifoStore& s = store(connect_no, crd);
  if (s.count != 0) std::memset(s.records, 0, sizeof s.records);
  s.count = 0;
  // The discarded records may include this profile, so it is forgotten and the next one is queued
  // even if it is equal. The broken code is left as it is.
  std::memset(s.profile, 0, sizeof s.profile);
  s.has_profile = false;
}

void conti_list_opened(uint16_t connect_no, uint16_t crd) {
  conti_reset_store(connect_no, crd);
  store(connect_no, crd).broken = kOk;
  store(connect_no, crd).known_axes = 0;  // known again axis by axis as the open reads them
  ++store(connect_no, crd).opened;
}

uint32_t conti_open_count(uint16_t connect_no, uint16_t crd) { return store(connect_no, crd).opened; }

void conti_forget_connection(uint16_t connect_no) {
  if (bad_connect(connect_no)) return;
  for (uint16_t crd = 0; crd < PAX_MAX_CRD; ++crd) {
    conti_list_opened(connect_no, crd);
    card(connect_no).conti_fifo_mode[crd] = 0;
  }
}

// Returns false and leaves pos untouched unless the bit of this axis is set in known_axes.
bool conti_known_position(uint16_t connect_no, uint16_t crd, uint16_t axis, double& pos) {
  if (bad_connect(connect_no) || bad_crd(crd) || axis >= PAX_MAX_AXES) return false;
  if ((store(connect_no, crd).known_axes >> axis & 1U) == 0) return false;
  pos = card(connect_no).conti_last_pos[crd][axis];
  return true;
}

void conti_advance(uint16_t connect_no, uint16_t crd, uint16_t axis_num, const uint16_t* axis_list,
                   const double* pos, uint16_t posi_mode) {
  double* last = card(connect_no).conti_last_pos[crd];
  for (uint16_t i = 0; i < axis_num; ++i) {
    if (axis_list[i] >= PAX_MAX_AXES) continue;
    // Mode 0 adds and any other mode replaces: from 10, a pos of 5 gives 15 in mode 0 and 5
    // otherwise.
    last[axis_list[i]] = posi_mode == 0 ? last[axis_list[i]] + pos[i] : pos[i];
  }
}

void conti_set_position(uint16_t connect_no, uint16_t crd, uint16_t axis, double pos) {
  if (axis < PAX_MAX_AXES) card(connect_no).conti_last_pos[crd][axis] = pos;
}

void conti_mark_unknown(uint16_t connect_no, uint16_t crd) { store(connect_no, crd).known_axes = 0; }
void conti_mark_known(uint16_t connect_no, uint16_t crd, uint16_t axis) {
  if (axis < PAX_MAX_AXES) store(connect_no, crd).known_axes |= uint64_t{1} << axis;
}

}  // namespace pax

using namespace pax;

PAX_API uint16_t pax_conti_fifo_list_enable(uint16_t ConnectNo, uint16_t Crd, uint16_t enable) {
  const int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  // Records still held would otherwise sit there unsent once the entries go direct.
  if (enable == 0 && conti_fifo_on(ConnectNo, Crd)) {
    // Switched off before the flush, so the mode stays off even when the flush fails and its code
    // is returned.
    card(ConnectNo).conti_fifo_mode[Crd] = 0;
    return api_result(conti_flush(ConnectNo, Crd));
  }
  card(ConnectNo).conti_fifo_mode[Crd] = enable != 0 ? 1 : 0;
  return kOk;
}

PAX_API uint16_t pax_conti_send_list_fifo(uint16_t ConnectNo, uint16_t Crd) {
  const int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  return api_result(conti_flush(ConnectNo, Crd));
}

// Discards the unsent records instead of sending them; a broken list stays broken.
PAX_API uint16_t pax_conti_reset_list_fifo(uint16_t ConnectNo, uint16_t Crd) {
  const int rc = check_crd(ConnectNo, Crd);
  if (rc != kOk) return api_result(rc);
  conti_reset_store(ConnectNo, Crd);
  return kOk;
}
