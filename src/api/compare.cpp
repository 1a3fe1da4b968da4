// Position compare queues of single axes and of the two-axis queue: configuration, action and
// cycle points, progress, and the compare FIFO table of the command layer.
#include <cmath>

#include "api/common.h"
#include "api/compare_round.h"
#include "api/table_packets.h"
#include "command/senders.h"
#include "pax/pax_compare.h"
#include "support/trace.h"

namespace pax {
namespace {

// Turns calls on position compare queues into command packets for the card and unpacks the
// replies. A pax_ call typically runs a helper that checks the connection number first and the
// target and values next, and scales positions where the command wants thousandths. The helper
// then calls an RVPAX_ function, which tests the byte ranges, builds the packet and sends it.
// Result codes come back along the same path and pass through api_result. Configuration, clearing
// and progress use the same commands for an axis and for the two-axis queue, told apart by a
// target number, while adding points has separate commands.
enum : uint16_t {
  kCmdConfig = 85,
  kCmdClear = 86,
  kCmdAddPoint = 87,
  kCmdCurPoint = 88,
  kCmdRunned = 89,
  kCmdSpace = 90,
  kCmdGetConfig = 91,
  kCmdAddPointEx = 111,
  kCmdFifoTable = 135,
  kCmdAddCycle2d = 206,
  kCmdAddCycle = 1054,
};

// Stands for the two-axis queue wherever a target number is expected. Axis numbers stay below a
// count of at most 64, so 255 can't be taken for an axis, and it still fits the one-byte target
// field.
constexpr uint16_t kExternQueue = 255;
// Sets both the split in RVPAX_CmpFifoTable and the local array in send_fifo_packet. A full packet
// carries 30 * 4 = 120 bytes of values, so a larger number also needs the room in kPacketBuffer.
constexpr size_t kFifoPerPacket = 30;
constexpr size_t kReservedGap = 4;  // bytes 6..9 of the FIFO table packet

// A compare target named by the caller: one of the card's axes, or the two-axis queue.
int check_target(uint16_t connect_no, uint16_t target) {
  // The two-axis queue passes without a look at the connection number, so callers have to run
  // bad_connect before this.
  return target == kExternQueue ? kOk : check_axis(connect_no, target);
}

// Reads two elements, so a non-null axis must point to at least two numbers. The same axis twice
// is refused: {3, 3} gives kErrArg even on a card that has axis 3.
int check_pair(uint16_t connect_no, const uint16_t* axis) {
  if (axis == nullptr || axis[0] == axis[1]) return kErrArg;
  if (check_axis(connect_no, axis[0]) != kOk || check_axis(connect_no, axis[1]) != kOk) return kErrArg;
  return kOk;
}

// Serves the single-axis call and the extern call, which passes kExternQueue as target. The ranges
// of enable and cmp_source are left to the command function, which refuses what doesn't fit a
// byte.
int set_config(uint16_t connect_no, uint16_t target, uint16_t enable, uint16_t cmp_source) {
  // Has to come before the target check: check_axis answers a bad connection number with kErrArg,
  // which would hide kErrNoConnection from the caller.
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (check_target(connect_no, target) != kOk) return kErrArg;
  return RVPAX_Motion_Compare_Config(connect_no, target, enable, cmp_source);
}

// Either output may be null, and both keep their values unless the exchange succeeds. The card's
// bytes are widened into the caller's 16-bit variables.
int get_config(uint16_t connect_no, uint16_t target, uint16_t* enable, uint16_t* cmp_source) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (check_target(connect_no, target) != kOk) return kErrArg;
  uint8_t e = 0, s = 0;
  const int rc = RVPAX_Motion_Compare_GetConfig(connect_no, target, &e, &s);
  if (rc != kOk) return rc;
  if (enable != nullptr) *enable = e;
  if (cmp_source != nullptr) *cmp_source = s;
  return kOk;
}

// For kExternQueue this empties the two-axis queue, otherwise the queue of one axis; the command
// is the same and differs in its target byte.
int clear_points(uint16_t connect_no, uint16_t target) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (check_target(connect_no, target) != kOk) return kErrArg;
  return RVPAX_Motion_Compare_ClearAllPoint(connect_no, target);
}

// The position goes to the card as a whole number of thousandths, so finer digits are rounded away
// before sending. The command function takes actpara ahead of dir and action, unlike this helper;
// keep that in mind when changing either signature.
int add_point(uint16_t connect_no, uint16_t axis, double pos, uint16_t dir, uint16_t action, long actpara) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  int64_t p = 0;
  // The axis is tested with check_axis and not check_target, so 255 is refused here; two-axis
  // points go through add_extern.
  if (check_axis(connect_no, axis) != kOk || !round_compare_position(pos, p)) return kErrArg;
  return RVPAX_Motion_Compare_AddPoint(connect_no, axis, p, static_cast<int32_t>(actpara), dir, action);
}

// Unlike add_point, this passes the position on as an unscaled double, which is why a finite value
// is the one demand made on it.
int add_cycle(uint16_t connect_no, uint16_t cmp, double pos, uint16_t dir, long bitno, long cycle, uint16_t level) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (check_axis(connect_no, cmp) != kOk || !std::isfinite(pos)) return kErrArg;
  return RVPAX_Motion_Compare_AddPoint_3016_new(connect_no, cmp, pos, dir, static_cast<int32_t>(bitno),
                                                static_cast<int32_t>(cycle), level);
}

// Both positions of a two-axis point in thousandths; false for a missing or bad position.
bool round_pair(const double* pos, int64_t (&out)[2]) {
  // Stops at the first failure, so out[1] may still hold its old value when this returns false.
  // Callers use the pair after a true result.
  return pos != nullptr && round_compare_position(pos[0], out[0]) && round_compare_position(pos[1], out[1]);
}

// Checks the pair, the positions and dir before the command function reads two elements from each
// of them. Both axes have to be on the card and differ from each other.
int add_extern(uint16_t connect_no, const uint16_t* axis, const double* pos, const uint16_t* dir, uint16_t action,
               long actpara) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  int64_t p[2] = {};
  if (check_pair(connect_no, axis) != kOk || !round_pair(pos, p) || dir == nullptr) return kErrArg;
  return RVPAX_Motion_Compare_AddPoint_ex(connect_no, axis, p, static_cast<int32_t>(actpara), dir, action);
}

// The two-axis counterpart of add_cycle, but with positions in thousandths as in add_extern: {1.5,
// -2} becomes {1500, -2000}.
int add_cycle_2d(uint16_t connect_no, const uint16_t* axis, const double* pos, const uint16_t* dir, long bitno,
                 long cycle, uint16_t level) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  int64_t p[2] = {};
  if (check_pair(connect_no, axis) != kOk || !round_pair(pos, p) || dir == nullptr) return kErrArg;
  return RVPAX_Motion_Compare_AddPoint_2d_Cycle(connect_no, axis, p, dir, level, static_cast<int16_t>(bitno),
                                                static_cast<int32_t>(cycle));
}

// n positions of the current point, /1000, written only after a good exchange.
int current_point(uint16_t connect_no, uint16_t target, double* pos, size_t n) {
  // n is 1 for an axis and 2 for the two-axis queue; it must not exceed 2, the size of the local
  // array.
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (check_target(connect_no, target) != kOk) return kErrArg;
  // Has room for two values whatever n is, because the command function writes two positions on
  // success. For a single axis the second one is dropped.
  int64_t p[2] = {};
  const int rc = RVPAX_Motion_Compare_GetCurPoint(connect_no, target, p);
  if (rc == kOk && pos != nullptr) {
    // Undoes the scaling of round_compare_position: 1235 from the card becomes 1.235.
    for (size_t i = 0; i < n; ++i) pos[i] = static_cast<double>(p[i]) / kCompareScale;
  }
  return rc;
}

// The run and remaining counters differ just in the command function, so that function comes in as
// reader. A call stopped by the two guards leaves *count alone, while a call that reaches the
// reader writes it.
int read_count(uint16_t connect_no, uint16_t target, uint32_t* count,
               int (*reader)(uint16_t, uint16_t, uint32_t*)) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (check_target(connect_no, target) != kOk) return kErrArg;
  // Starts at zero so that a reader that fails without writing its output gives the caller 0 and
  // not an undefined number.
  uint32_t v = 0;
  const int rc = reader(connect_no, target, &v);
  if (count != nullptr) *count = v;
  return rc;
}

// Sends one packet of the table. k must not exceed kFifoPerPacket, or the copy below would run
// past the local array; RVPAX_CmpFifoTable keeps to this by splitting. With k = 0 values isn't
// read and may be null.
int send_fifo_packet(uint16_t connect_no, uint8_t cmp, const int64_t* values, uint32_t k) {
  int32_t low[kFifoPerPacket];
  // The table travels as 32-bit numbers though the caller hands over 64-bit ones, so a value has
  // to lie in the int32_t range to arrive unchanged.
  for (uint32_t i = 0; i < k; ++i) low[i] = static_cast<int32_t>(values[i]);
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdFifoTable);
  // The order is the packet layout: four zero bytes, the queue byte, the 32-bit count, then the
  // values. The count lets a packet with fewer than 30 values be told from a full one.
  w.zeros(kReservedGap).put(cmp).put(k).array(low, k);
  return send_packet(connect_no, w, reply);
}

}  // namespace

// Rounds to the nearest thousandth: 1.2346 scales to 1234.6, adding 0.5 gives 1235.1, and the cut
// leaves 1235; -1.2346 gives -1235 in the same way. False means that the value can't be sent as a
// position.
bool round_compare_position(double value, int64_t& out) {
  const double p = value * kCompareScale;
  // Tests the product and not the input, since a finite value can still overflow when scaled:
  // 1e306 times 1000 is infinite.
  if (!std::isfinite(p)) return false;
  // The range check comes before the conversion, and the half goes away from zero.
  return truncate_to(p > 0 ? p + 0.5 : p < 0 ? p - 0.5 : 0.0, out);
}

}  // namespace pax

using pax::api_result;
using pax::kErrArg;
using pax::kErrObsolete;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace;

extern "C" {

// ---- command layer ----

PAX_API int RVPAX_Motion_Compare_Config(uint16_t connect_no, uint16_t target, uint16_t enable, uint16_t cmp_source) {
  // The fields travel as single bytes. Without this test the casts below would keep the low eight
  // bits, and 256 would go out as 0.
  if (!pax::fit_bytes(target, enable, cmp_source)) return kErrArg;
  return pax::send_fields(connect_no, pax::kCmdConfig, static_cast<uint8_t>(enable), static_cast<uint8_t>(target),
                          static_cast<uint8_t>(cmp_source));
}

// Builds the packet by hand because the reply has to be picked apart, which send_fields offers no
// reply buffer for.
PAX_API int RVPAX_Motion_Compare_GetConfig(uint16_t connect_no, uint16_t target, uint8_t* enable,
                                           uint8_t* cmp_source) {
  if (!pax::fit_bytes(target)) return kErrArg;
  uint8_t request[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(request, sizeof request, pax::kCmdGetConfig);
  w.put(static_cast<uint8_t>(target));
  const int rc = pax::send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const pax::ReplyReader r(reply);
  uint8_t e = 0, s = 0;
  // The two values sit at offsets 0 and 2 of the reply data, not side by side. Both are read into
  // locals first, so a short reply leaves the outputs as they were.
  if (!r.field(0, e) || !r.field(2, s)) return pax::kErrReply;
  if (enable != nullptr) *enable = e;
  if (cmp_source != nullptr) *cmp_source = s;
  return kOk;
}

PAX_API int RVPAX_Motion_Compare_ClearAllPoint(uint16_t connect_no, uint16_t target) {
  if (!pax::fit_bytes(target)) return kErrArg;
  return RVPAX_SendData8Msg(connect_no, pax::kCmdClear, static_cast<uint8_t>(target));
}

// pos is expected in thousandths already; add_point does that scaling. The casts decide how wide a
// field is in the packet, so changing one shifts the fields behind it.
PAX_API int RVPAX_Motion_Compare_AddPoint(uint16_t connect_no, uint16_t axis, int64_t pos, int32_t actpara,
                                          uint16_t dir, uint16_t action) {
  if (!pax::fit_bytes(axis, dir, action)) return kErrArg;
  return pax::send_fields(connect_no, pax::kCmdAddPoint, static_cast<uint8_t>(axis), pos, actpara,
                          static_cast<uint8_t>(dir), static_cast<uint8_t>(action));
}

// Takes the position as a double, where RVPAX_Motion_Compare_AddPoint takes a scaled integer.
// bitno and cycle go out with 32 bits and need no range test.
PAX_API int RVPAX_Motion_Compare_AddPoint_3016_new(uint16_t connect_no, uint16_t cmp, double pos, uint16_t dir,
                                                   int32_t bitno, int32_t cycle, uint16_t level) {
  if (!pax::fit_bytes(cmp, dir, level)) return kErrArg;
  return pax::send_fields(connect_no, pax::kCmdAddCycle, static_cast<uint8_t>(cmp), pos, static_cast<uint8_t>(dir),
                          bitno, cycle, static_cast<uint8_t>(level));
}

PAX_API int RVPAX_Motion_Compare_AddPoint_ex(uint16_t connect_no, const uint16_t* axis, const int64_t* pos,
                                             int32_t actpara, const uint16_t* dir, uint16_t action) {
  // The pointers are tested first because the range test in the next statement already reads two
  // elements of axis and dir.
  if (axis == nullptr || pos == nullptr || dir == nullptr) return kErrArg;
  if (!pax::fit_bytes(axis[0], axis[1], dir[0], dir[1], action)) return kErrArg;
  return pax::send_fields(connect_no, pax::kCmdAddPointEx, static_cast<uint8_t>(axis[0]),
                          static_cast<uint8_t>(axis[1]), pos[0], pos[1], actpara, static_cast<uint8_t>(dir[0]),
                          static_cast<uint8_t>(dir[1]), static_cast<uint8_t>(action));
}

// Field order differs from RVPAX_Motion_Compare_AddPoint_ex: the directions follow the positions
// directly, and bitno is a 16-bit field ahead of the 32-bit cycle.
PAX_API int RVPAX_Motion_Compare_AddPoint_2d_Cycle(uint16_t connect_no, const uint16_t* axis, const int64_t* pos,
                                                   const uint16_t* dir, uint16_t level, int16_t bitno,
                                                   int32_t cycle) {
  if (axis == nullptr || pos == nullptr || dir == nullptr) return kErrArg;
  if (!pax::fit_bytes(axis[0], axis[1], dir[0], dir[1], level)) return kErrArg;
  return pax::send_fields(connect_no, pax::kCmdAddCycle2d, static_cast<uint8_t>(axis[0]),
                          static_cast<uint8_t>(axis[1]), pos[0], pos[1], static_cast<uint8_t>(dir[0]),
                          static_cast<uint8_t>(dir[1]), static_cast<uint8_t>(level), bitno, cycle);
}

PAX_API int RVPAX_Motion_Compare_GetCurPoint(uint16_t connect_no, uint16_t target, int64_t* pos) {
  if (!pax::fit_bytes(target)) return kErrArg;
  uint8_t request[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(request, sizeof request, pax::kCmdCurPoint);
  w.put(static_cast<uint8_t>(target));
  const int rc = pax::send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  int64_t p[2] = {};
  // Asks for both positions, 16 bytes, even for a single axis, so a reply with just one value
  // counts as malformed. A non-null pos must have room for two.
  if (!pax::ReplyReader(reply).field(0, p)) return pax::kErrReply;
  if (pos != nullptr) {
    pos[0] = p[0];
    pos[1] = p[1];
  }
  return kOk;
}

PAX_API int RVPAX_Motion_Compare_GetPointsRunned(uint16_t connect_no, uint16_t target, uint32_t* count) {
  if (!pax::fit_bytes(target)) return kErrArg;  // no exchange: the output keeps its value
  uint32_t v = 0;
  const int rc = RVPAX_Send8GetData32Msg(connect_no, pax::kCmdRunned, static_cast<uint8_t>(target), &v);
  // After a failed exchange the output becomes 0, so a caller can't go on with a stale count.
  if (count != nullptr) *count = rc == kOk ? v : 0;
  return rc;
}

// Has the same signature as RVPAX_Motion_Compare_GetPointsRunned so that read_count can take
// either. The card answers this one with 16 bits, widened into the 32-bit output.
PAX_API int RVPAX_Motion_Compare_GetPointsSpace(uint16_t connect_no, uint16_t target, uint32_t* count) {
  if (!pax::fit_bytes(target)) return kErrArg;  // no exchange: the output keeps its value
  uint16_t v = 0;
  const int rc = RVPAX_Send8GetData16Msg(connect_no, pax::kCmdSpace, static_cast<uint8_t>(target), &v);
  if (count != nullptr) *count = rc == kOk ? v : 0;
  return rc;
}

PAX_API int RVPAX_CmpFifoTable(uint16_t connect_no, uint8_t cmp, uint32_t count, const int64_t* values) {
  // An empty table still sends one packet, with a count of 0. This comes before the null test, so
  // values may be null when count is 0.
  if (count == 0) return pax::send_fifo_packet(connect_no, cmp, nullptr, 0);
  if (values == nullptr) return kErrArg;
  // Splits the table into packets of at most 30 values; first is the index where a packet starts
  // and k its length, so a table of 70 values needs three packets.
  return pax::send_in_packets(count, pax::kFifoPerPacket, [&](int16_t, size_t first, uint16_t k) {
    return pax::send_fifo_packet(connect_no, cmp, values + first, k);
  });
}

// ---- compare queues ----

PAX_API uint16_t pax_compare_set_config(uint16_t ConnectNo, uint16_t axis, uint16_t enable, uint16_t cmp_source) {
  const int rc = pax::set_config(ConnectNo, axis, enable, cmp_source);
  trace(rc, "%s,L:%u,pax_compare_set_config:ConnectNo:%d,axis:%d,enable:%d,cmp_source:%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, axis, enable, cmp_source, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_compare_get_config(uint16_t ConnectNo, uint16_t axis, uint16_t* enable, uint16_t* cmp_source) {
  const int rc = pax::get_config(ConnectNo, axis, enable, cmp_source);
  // The trace below may read the outputs just after success and when the pointer isn't null; after
  // a failure the caller's variables may never have been set.
  const bool ok = rc == kOk;
  trace(rc, "%s,L:%u,pax_compare_get_config:ConnectNo:%d,axis:%d,enable:%d,cmp_source:%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, axis, ok && enable ? *enable : 0, ok && cmp_source ? *cmp_source : 0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_compare_clear_points(uint16_t ConnectNo, uint16_t axis) {
  const int rc = pax::clear_points(ConnectNo, axis);
  trace(rc, "%s,L:%u,pax_compare_clear_points:ConnectNo:%d,axis:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo,
        axis, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_compare_add_point_unit(uint16_t ConnectNo, uint16_t axis, double pos, uint16_t dir,
                                            uint16_t action, long actpara) {
  const int rc = pax::add_point(ConnectNo, axis, pos, dir, action, actpara);
  trace(rc, "%s,L:%u,pax_compare_add_point_unit:ConnectNo:%d,axis:%d,pos:%f,dir:%d,action:%d,actpara:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, axis, pos, dir, action, actpara, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_compare_add_point_cycle(uint16_t ConnectNo, uint16_t cmp, double pos, uint16_t dir, long bitno,
                                             long cycle, uint16_t level) {
  const int rc = pax::add_cycle(ConnectNo, cmp, pos, dir, bitno, cycle, level);
  trace(rc,
        "%s,L:%u,pax_compare_add_point_cycle:ConnectNo:%d,cmp:%d,pos:%f,dir:%d,bitno:%ld,cycle:%ld,level:%d,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, cmp, pos, dir, bitno, cycle, level, rc);
  return api_result(rc);
}

// Writes no trace line of its own, and neither do the two progress readers below.
PAX_API uint16_t pax_compare_get_current_point_unit(uint16_t ConnectNo, uint16_t axis, double* pos) {
  return api_result(pax::current_point(ConnectNo, axis, pos, 1));
}

PAX_API uint16_t pax_compare_get_points_runned(uint16_t ConnectNo, uint16_t axis, uint32_t* count) {
  return api_result(pax::read_count(ConnectNo, axis, count, RVPAX_Motion_Compare_GetPointsRunned));
}
PAX_API uint16_t pax_compare_get_points_remained(uint16_t ConnectNo, uint16_t axis, uint32_t* count) {
  return api_result(pax::read_count(ConnectNo, axis, count, RVPAX_Motion_Compare_GetPointsSpace));
}

PAX_API uint16_t pax_compare_set_config_extern(uint16_t ConnectNo, uint16_t enable, uint16_t cmp_source) {
  const int rc = pax::set_config(ConnectNo, pax::kExternQueue, enable, cmp_source);
  trace(rc, "%s,L:%u,pax_compare_set_config_extern:ConnectNo:%d,enable:%d,cmp_source:%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, enable, cmp_source, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_compare_get_config_extern(uint16_t ConnectNo, uint16_t* enable, uint16_t* cmp_source) {
  const int rc = pax::get_config(ConnectNo, pax::kExternQueue, enable, cmp_source);
  const bool ok = rc == kOk;
  trace(rc, "%s,L:%u,pax_compare_get_config_extern:ConnectNo:%d,enable:%d,cmp_source:%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, ok && enable ? *enable : 0, ok && cmp_source ? *cmp_source : 0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_compare_clear_points_extern(uint16_t ConnectNo) {
  const int rc = pax::clear_points(ConnectNo, pax::kExternQueue);
  trace(rc, "%s,L:%u,pax_compare_clear_points_extern:ConnectNo:%d,return:%d\r\n", kTraceSrc, __LINE__, ConnectNo, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_compare_add_point_extern_unit(uint16_t ConnectNo, const uint16_t* axis, const double* pos,
                                                   const uint16_t* dir, uint16_t action, long actpara) {
  const int rc = pax::add_extern(ConnectNo, axis, pos, dir, action, actpara);
  // The trace runs for refused arguments too, so a null array has to be replaced by zeros here and
  // not read.
  trace(rc,
        "%s,L:%u,pax_compare_add_point_extern_unit:ConnectNo:%d,axis:%d,%d,pos:%f,%f,dir:%d,%d,action:%d,"
        "actpara:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, axis ? axis[0] : 0, axis ? axis[1] : 0, pos ? pos[0] : 0.0,
        pos ? pos[1] : 0.0, dir ? dir[0] : 0, dir ? dir[1] : 0, action, actpara, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_compare_add_point_cycle_2d(uint16_t ConnectNo, const uint16_t* axis, const double* pos,
                                                const uint16_t* dir, long bitno, long cycle, uint16_t level) {
  const int rc = pax::add_cycle_2d(ConnectNo, axis, pos, dir, bitno, cycle, level);
  trace(rc,
        "%s,L:%u,pax_compare_add_point_cycle_2d:ConnectNo:%d,axis:%d,%d,pos:%f,%f,dir:%d,%d,bitno:%ld,cycle:%ld,"
        "level:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, axis ? axis[0] : 0, axis ? axis[1] : 0, pos ? pos[0] : 0.0,
        pos ? pos[1] : 0.0, dir ? dir[0] : 0, dir ? dir[1] : 0, bitno, cycle, level, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_compare_get_current_point_extern_unit(uint16_t ConnectNo, double* pos) {
  return api_result(pax::current_point(ConnectNo, pax::kExternQueue, pos, 2));
}
PAX_API uint16_t pax_compare_get_points_runned_extern(uint16_t ConnectNo, uint32_t* count) {
  // Without an output there is nothing to fetch, so a good connection number is answered with
  // success and no exchange. A bad number goes on to read_count, which reports it. The single-axis
  // readers have no such shortcut.
  if (count == nullptr && !pax::bad_connect(ConnectNo)) return kOk;
  return api_result(pax::read_count(ConnectNo, pax::kExternQueue, count, RVPAX_Motion_Compare_GetPointsRunned));
}
PAX_API uint16_t pax_compare_get_points_remained_extern(uint16_t ConnectNo, uint32_t* count) {
  if (count == nullptr && !pax::bad_connect(ConnectNo)) return kOk;
  return api_result(pax::read_count(ConnectNo, pax::kExternQueue, count, RVPAX_Motion_Compare_GetPointsSpace));
}

// ---- obsolete ----

PAX_API uint16_t pax_compare_add_point(uint16_t, uint16_t, long, uint16_t, uint16_t, long) { return kErrObsolete; }
// Like the other obsolete calls here, it exchanges nothing with the card and leaves the output
// untouched.
PAX_API uint16_t pax_compare_get_current_point(uint16_t, uint16_t, long*) { return kErrObsolete; }
PAX_API uint16_t pax_compare_add_point_extern(uint16_t, uint16_t*, long*, uint16_t*, uint16_t, long) {
  return kErrObsolete;
}
PAX_API uint16_t pax_compare_get_state_extern(uint16_t, uint16_t*) { return kErrObsolete; }
PAX_API uint16_t pax_compare_get_current_point_extern(uint16_t, long*) { return kErrObsolete; }

}  // extern "C"
