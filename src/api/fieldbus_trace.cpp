// PDO trace (configuration, trigger, state and the chunked read-out of the recording), bus
// diagnostics (current and detailed error information, the error switch, the position
// offset of bus axes) and the PDO buffers of one axis or of an axis mask.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/fieldbus.h"
#include "support/trace.h"

namespace pax {
namespace {

// Builds trace, diagnostic and buffer requests and unpacks their replies into the caller's
// variables and arrays. Variable-length replies are checked against their own count before the
// arrays are filled, and the scalar results are stored last. Reading a recording first asks how
// many records of what size exist, then fetches them in chunks that line up in one buffer.
// Functions for several axes fold the axis list into a 64-bit mask and, where the controller
// answers with a mask, spread it back over the list. The PDO buffer functions also log each result
// before converting it.
enum : uint16_t {
  kCmdPdoBufferEnter = 714,
  kCmdPdoBufferStop = 715,
  kCmdPdoBufferClear = 716,
  kCmdPdoBufferRunState = 717,
  kCmdPdoBufferStartMulti = 718,
  kCmdPdoBufferPauseMulti = 719,
  kCmdPdoBufferStopMulti = 720,
  kCmdPdoBufferAdd = 721,
  kCmdPdoBufferAddMulti = 722,
  kCmdSetOffsetPos = 1056,
  kCmdGetOffsetPos = 1057,
  kCmdCurrentStateInfo = 1059,
  kCmdDetailStateInfo = 1060,
  kCmdStartPdoTrace = 1061,
  kCmdGetPdoTrace = 1062,
  kCmdSetTraceTrigger = 1063,
  kCmdGetTraceTrigger = 1064,
  kCmdStopPdoTrace = 1065,
  kCmdClearPdoTrace = 1066,
  kCmdReadPdoTrace = 1067,
  kCmdPdoTraceNum = 1068,
  kCmdPdoTraceState = 1069,
  kCmdSetErrorSwitch = 1070,
  kCmdGetErrorSwitch = 1071,
};

// The packet head plus 9 bytes that start_trace writes first: port 1, channel 2, count 2 and
// period 4. A change to that header must change this number too.
constexpr size_t kTracePairsAt = 15;  // request offset of the first object pair
// Two 16-bit values, one from each of the caller's arrays.
constexpr size_t kTracePair = 4;
constexpr uint16_t kTracePairsMax = (kPacketMax - kTracePairsAt) / kTracePair;  // 507
constexpr int32_t kTraceChunk = 19;  // records per read-out exchange
// A chunk's data comes after the reply head and the 4-byte length that read_chunk takes from
// payload offset 0. This offset counts from the start of the reply, while field() counts from the
// payload.
constexpr size_t kTraceDataAt = 14;  // reply offset of a chunk's data
// Three 16-bit values and one 32-bit value: 2 + 2 + 2 + 4.
constexpr size_t kDetailRecord = 10;
constexpr uint32_t kDetailRecordsMax = 202;
constexpr size_t kRunStateWords = 4;
// One bit for each of 64 axes.
constexpr size_t kMaskBytes = 8;
// The 4 bytes taken off besides the packet head hold the axis number.
constexpr uint32_t kBufferValuesMax = (kPacketMax - kPacketHead - 4) / 4;             // 508
// The 12 bytes taken off hold the 8-byte axis mask and the 4-byte value count.
constexpr uint32_t kMultiBufferValuesMax = (kPacketMax - kPacketHead - 12) / 4;       // 506
constexpr double kThousandths = 1000.0;

// ---- PDO trace ----

// Every trace request starts with the port byte and the channel.
template <class... In>
int ask_trace(uint16_t c, uint16_t command, uint8_t* reply, uint16_t port, int16_t channel, In... in) {
  // The extra arguments follow port and channel in the order given and with the width of their
  // types, so changing an argument's type at a call changes the packet.
  if (!fit_bytes(port)) return kErrArg;
  return exchange_fields(c, command, reply, u8(port), channel, in...);
}

// Everything is checked before the packet is built, so count pairs are known to fit behind the
// fixed header. Both arrays must be non-null even when count is 0, in which case only the header
// is sent.
int start_trace(uint16_t c, uint16_t port, int16_t channel, uint16_t count, int32_t period, const int16_t* first,
                const int16_t* second) {
  if (first == nullptr || second == nullptr || count > kTracePairsMax || !fit_bytes(port)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdStartPdoTrace);
  w.put(u8(port)).put(channel).put(count).put(period);
  // The arrays are interleaved: first {a, b} and second {x, y} go out as a, x, b, y. get_trace
  // undoes this.
  for (uint16_t i = 0; i < count; ++i) w.put(first[i]).put(second[i]);
  return send_packet(c, w, reply);
}

// No array capacity is passed in, so first and second must have room for as many entries as the
// controller reports, which is limited only by what one reply can hold. *count and *period are set
// last, after the pairs.
int get_trace(uint16_t c, uint16_t port, int16_t channel, uint16_t* count, uint32_t* period, int16_t* first,
              int16_t* second) {
  if (count == nullptr || period == nullptr || first == nullptr || second == nullptr) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = ask_trace(c, kCmdGetPdoTrace, reply, port, channel);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint16_t n = 0;
  uint32_t p = 0;
  // The length of all pairs is verified here at once, which is why the reads in the loop need no
  // check. For n = 3, 12 bytes must follow the 6 bytes of count and period.
  if (!r.field(0, n) || !r.field(2, p) || !r.has(kReplyHead + 6, size_t{n} * kTracePair)) return kErrReply;
  for (uint16_t i = 0; i < n; ++i) {
    // Pair i starts at payload offset 6 + 4 * i: pair 2 has its first value at 14 and its second
    // at 16.
    r.field(6 + kTracePair * i, first[i]);
    r.field(8 + kTracePair * i, second[i]);
  }
  *count = n;
  *period = p;
  return kOk;
}

// The values are collected in locals, so a reply that is too short leaves all four outputs
// untouched. The last one is a single unsigned byte widened to int16_t, so 255 stays 255.
int get_trigger(uint16_t c, uint16_t port, int16_t channel, int16_t* a, int16_t* b, int32_t* value, int16_t* mode) {
  if (a == nullptr || b == nullptr || value == nullptr || mode == nullptr) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = ask_trace(c, kCmdGetTraceTrigger, reply, port, channel);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  int16_t x = 0, y = 0;
  int32_t v = 0;
  uint8_t m = 0;
  if (!r.field(0, x) || !r.field(2, y) || !r.field(4, v) || !r.field(8, m)) return kErrReply;
  *a = x;
  *b = y;
  *value = v;
  *mode = m;
  return kOk;
}

// Recorded records at reply offset 14 and bytes per record at 18.
int get_trace_num(uint16_t c, uint16_t port, int16_t channel, int32_t& records, uint32_t& size) {
  uint8_t reply[kPacketBuffer];
  const int rc = ask_trace(c, kCmdPdoTraceNum, reply, port, channel);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  // records may already be set when reading size fails, so both references are meaningful only
  // after kOk.
  return r.field(4, records) && r.field(8, size) ? kOk : kErrReply;
}

// One chunk of the read-out: exactly n records of size bytes into out.
int read_chunk(uint16_t c, uint16_t port, int16_t channel, int32_t first, int32_t n, uint64_t size, uint8_t* out) {
  uint8_t reply[kPacketBuffer];
  const int rc = ask_trace(c, kCmdReadPdoTrace, reply, port, channel, first, n);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint32_t bytes = 0;
  if (!r.field(0, bytes)) return kErrReply;
  // Calculated in 64 bits so that a large record size cannot wrap around and match the 32-bit
  // length by accident.
  const uint64_t want = static_cast<uint64_t>(n) * size;
  // The length must match exactly. A shorter chunk would leave a gap in the caller's buffer, and a
  // longer one would run into the place of the next chunk.
  if (bytes != want || !r.has(kTraceDataAt, bytes)) return kErrReply;
  r.copy(kTraceDataAt, out, bytes);
  return kOk;
}

// buffer must hold the smaller of wanted and the recorded count, times the record size;
// zels_get_pdo_trace_num supplies both numbers beforehand. The count is read again here, so the
// current recording decides and not an earlier query.
int read_trace_data(uint16_t c, uint16_t port, int16_t channel, int32_t wanted, uint64_t* bytes, uint8_t* buffer) {
  if (bytes == nullptr || buffer == nullptr) return kErrArg;
  int32_t recorded = 0;
  uint32_t size = 0;
  const int rc = get_trace_num(c, port, channel, recorded, size);
  if (rc != kOk) return rc;
  // Neither a negative wanted nor a negative recorded count can start the loop; total is then 0,
  // *bytes becomes 0 and the result is kOk.
  const int32_t total = std::max(0, std::min(recorded, wanted));
  // With total = 40 the loop reads 19 records at 0, 19 at 19 and the last 2 at 38.
  for (int32_t at = 0; at < total; at += kTraceChunk) {
    const int32_t n = std::min(total - at, kTraceChunk);
    // The target offset is calculated in 64 bits from the record number, so the chunks join
    // without gaps.
    const int chunk_rc = read_chunk(c, port, channel, at, n, size, buffer + static_cast<uint64_t>(at) * size);
    // Chunks already read stay in buffer, but *bytes is not set, so the caller cannot tell from it
    // how much arrived.
    if (chunk_rc != kOk) return chunk_rc;
  }
  *bytes = static_cast<uint64_t>(total) * size;
  return kOk;
}

// ---- bus diagnostics ----

struct CurrentState {
  // The zero defaults matter: the exported function logs these fields even when the request failed
  // or was never sent.
  uint16_t axis = 0, type = 0, slave = 0;
  uint32_t code = 0;
};

// Filled through a local copy, so a short reply leaves s with its previous values instead of a
// mix.
int get_current_state(uint16_t c, uint16_t channel, CurrentState& s) {
  if (!fit_bytes(channel)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(c, kCmdCurrentStateInfo, reply, u8(channel));
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  CurrentState got;
  if (!r.field(0, got.axis) || !r.field(2, got.type) || !r.field(4, got.slave) || !r.field(6, got.code)) {
    return kErrReply;
  }
  s = got;
  return kOk;
}

// Fills four parallel arrays, one entry per record. The caller passes no capacity, so each array
// should have room for kDetailRecordsMax entries. *first and *count are written only after the
// records.
int get_detail_state(uint16_t c, uint16_t channel, int32_t selector, int32_t* first, uint32_t* count, int16_t* l1,
                     int16_t* l2, int16_t* l3, int32_t* l4) {
  if (first == nullptr || count == nullptr || l1 == nullptr || l2 == nullptr || l3 == nullptr || l4 == nullptr) {
    return kErrArg;
  }
  if (!fit_bytes(channel)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(c, kCmdDetailStateInfo, reply, u8(channel), selector);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  int32_t head = 0;
  uint32_t n = 0;
  if (!r.field(0, head) || !r.field(4, n)) return kErrReply;
  // The count is limited first, then the reply must really contain that many records behind the 8
  // bytes of head and count. The reads in the loop depend on this check.
  if (n > kDetailRecordsMax || !r.has(kReplyHead + 8, size_t{n} * kDetailRecord)) return kErrReply;
  for (uint32_t i = 0; i < n; ++i) {
    // Record 1, for example, starts at 18, with its fields at 18, 20, 22 and 24.
    const size_t at = 8 + kDetailRecord * i;
    r.field(at, l1[i]);
    r.field(at + 2, l2[i]);
    r.field(at + 4, l3[i]);
    r.field(at + 6, l4[i]);
  }
  *first = head;
  *count = n;
  return kOk;
}

// The offset travels as a whole number of thousandths. Any failure of check_axis is reported as
// kErrArg, whatever code it returned.
int set_offset(uint16_t c, uint16_t axis, double offset) {
  if (check_axis(c, axis) != kOk) return kErrArg;
  int64_t thousandths = 0;
  // NaN and infinity are refused before the conversion to an integer. Rounding comes first, so
  // 12.3456 becomes 12345.6 and then 12346, which get_offset returns as 12.346.
  if (!std::isfinite(offset) || !truncate_to(std::round(offset * kThousandths), thousandths)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  return exchange_fields(c, kCmdSetOffsetPos, reply, u8(axis), thousandths);
}

// offset is changed only on success; the exported function starts from 0.0 and relies on that.
int get_offset(uint16_t c, uint16_t axis, double& offset) {
  if (check_axis(c, axis) != kOk) return kErrArg;
  int64_t thousandths = 0;
  const int rc = get_value(c, kCmdGetOffsetPos, &thousandths, axis);
  if (rc == kOk) offset = static_cast<double>(thousandths) / kThousandths;
  return rc;
}

// ---- PDO buffers ----

int run_state(uint16_t c, uint16_t axis, int32_t* s0, int32_t* s1, int32_t* s2, int32_t* s3) {
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(c, kCmdPdoBufferRunState, reply, uint32_t{axis});
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint32_t n = 0;
  int32_t words[kRunStateWords] = {};
  if (!r.field(0, n)) return kErrReply;
  // Exactly four words are expected. More are reported as kErrTooMuchData, fewer as kErrReply, and
  // in both cases no state is delivered.
  if (n > kRunStateWords) return kErrTooMuchData;
  // The words start behind the 4-byte count, and copy fails if the reply ends before all 16 bytes
  // are there.
  if (n < kRunStateWords || !r.copy(kReplyHead + 4, words, sizeof words)) return kErrReply;
  deliver(s0, words[0]);
  deliver(s1, words[1]);
  deliver(s2, words[2]);
  deliver(s3, words[3]);
  return kOk;
}

// The request is the axis as a 32-bit word followed by the values; unlike the form for several
// axes it writes no separate count. Null data is accepted only with a count of 0.
int add_data(uint16_t c, uint16_t axis, uint32_t count, const int32_t* data) {
  if (count > kBufferValuesMax || (data == nullptr && count > 0)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdPdoBufferAdd);
  w.put(uint32_t{axis}).array(data, count);
  return send_packet(c, w, reply);
}

// An empty list gives an empty mask and may come with a null pointer. An axis listed twice sets
// the same bit once.
bool axis_mask(uint16_t n, const int16_t* axes, uint64_t& mask) {
  mask = 0;
  if (n > 0 && axes == nullptr) return false;
  // Only the low six bits of an axis number are used, which keeps the shift below 64, where it
  // would be undefined. Axis 65 therefore selects bit 1, and -1 becomes 65535 and selects bit 63.
  for (uint16_t i = 0; i < n; ++i) mask |= uint64_t{1} << (static_cast<uint16_t>(axes[i]) & 63u);
  return true;
}

// Shared by start, pause and stop, which differ only in the command. An empty list still sends a
// request, with a mask of zero, and leaves states untouched.
int buffer_multi(uint16_t c, uint16_t command, uint16_t n, const int16_t* axes, int16_t* states) {
  uint64_t mask = 0;
  if (!axis_mask(n, axes, mask) || (n > 0 && states == nullptr)) return kErrArg;
  // The low half goes first: axis 33 sets bit 1 of the second word.
  const uint32_t words[] = {static_cast<uint32_t>(mask), static_cast<uint32_t>(mask >> 32)};
  uint8_t out[kMaskBytes];
  uint16_t got = 0;
  const int rc = RVPAX_Send32NGetDataNMsg(c, command, words, 2, out, kMaskBytes, &got);
  if (rc != kOk) return rc;
  // The mask is taken only from a full 8-byte answer; otherwise some bytes of out would be
  // uninitialized.
  if (got < kMaskBytes) return kErrReply;
  uint64_t reply_mask = 0;
  std::memcpy(&reply_mask, out, sizeof reply_mask);
  for (uint16_t i = 0; i < n; ++i) {
    // The bit is picked with the same reduction to six bits as in axis_mask, so each state belongs
    // to the list entry at the same position. With axes {5, 2} and a reply mask of 0x20, states
    // becomes {1, 0}.
    states[i] = static_cast<int16_t>((reply_mask >> (static_cast<uint16_t>(axes[i]) & 63u)) & 1u);
  }
  return kOk;
}

// Sends one block of values for the whole group. Since the axes travel as a mask, their order in
// the list does not reach the controller. count is the number of values in data, not a number per
// axis.
int add_data_multi(uint16_t c, uint16_t n, const int16_t* axes, uint32_t count, const int32_t* data) {
  uint64_t mask = 0;
  if (!axis_mask(n, axes, mask)) return kErrArg;
  if (count > kMultiBufferValuesMax || (data == nullptr && count > 0)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdPdoBufferAddMulti);
  w.put(mask).put(count).array(data, count);
  return send_packet(c, w, reply);
}

// Logs the internal code and then converts it, so a caller can end with this one call. line comes
// from the caller, so the log points to the exported function and not to this helper.
uint16_t traced_axis(int rc, const char* name, uint16_t c, uint16_t axis, unsigned line) {
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,axis:%d,return:%d\r\n", kTraceSrc, line, name, c, axis, rc);
  return api_result(rc);
}

// As traced_axis, but logs the length of the axis list, not the axes in it.
uint16_t traced_multi(int rc, const char* name, uint16_t c, uint16_t n, unsigned line) {
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,AxisNum:%d,return:%d\r\n", kTraceSrc, line, name, c, n, rc);
  return api_result(rc);
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::kErrArg;
using pax::kOk;

extern "C" {

// ---- PDO trace ----

PAX_API uint16_t zels_start_pdo_trace(uint16_t connect_no, uint16_t port, int16_t channel, uint16_t count,
                                      int32_t period, const int16_t* first, const int16_t* second) {
  return api_result(pax::start_trace(connect_no, port, channel, count, period, first, second));
}

PAX_API uint16_t zels_get_pdo_trace(uint16_t connect_no, uint16_t port, int16_t channel, uint16_t* count,
                                    uint32_t* period, int16_t* first, int16_t* second) {
  return api_result(pax::get_trace(connect_no, port, channel, count, period, first, second));
}

PAX_API uint16_t zels_set_pdo_trace_trig_para(uint16_t connect_no, uint16_t port, int16_t channel, int16_t para1,
                                              int16_t para2, int32_t para3, uint16_t para4) {
  // para4 is one byte in the packet, so it is checked here; the port is checked in ask_trace.
  if (!pax::fit_bytes(para4)) return kErrArg;
  uint8_t reply[pax::kPacketBuffer];
  return api_result(pax::ask_trace(connect_no, pax::kCmdSetTraceTrigger, reply, port, channel, para1, para2, para3,
                                   pax::u8(para4)));
}

PAX_API uint16_t zels_get_pdo_trace_trig_para(uint16_t connect_no, uint16_t port, int16_t channel, int16_t* para1,
                                              int16_t* para2, int32_t* para3, int16_t* para4) {
  return api_result(pax::get_trigger(connect_no, port, channel, para1, para2, para3, para4));
}

PAX_API uint16_t zels_stop_pdo_trace(uint16_t connect_no, uint16_t port, int16_t channel) {
  uint8_t reply[pax::kPacketBuffer];
  return api_result(pax::ask_trace(connect_no, pax::kCmdStopPdoTrace, reply, port, channel));
}

PAX_API uint16_t zels_clear_pdo_trace_data(uint16_t connect_no, uint16_t port, int16_t channel) {
  uint8_t reply[pax::kPacketBuffer];
  return api_result(pax::ask_trace(connect_no, pax::kCmdClearPdoTrace, reply, port, channel));
}

PAX_API uint16_t zels_get_pdo_trace_num(uint16_t connect_no, uint16_t port, int16_t channel, int32_t* records,
                                        uint32_t* record_size) {
  // Only the record count is mandatory here. Both outputs are written after success alone.
  if (records == nullptr) return kErrArg;
  int32_t n = 0;
  uint32_t size = 0;
  const int rc = pax::get_trace_num(connect_no, port, channel, n, size);
  if (rc == kOk) {
    *records = n;
    pax::deliver(record_size, size);
  }
  return api_result(rc);
}

PAX_API uint16_t zels_get_pdo_trace_state(uint16_t connect_no, uint16_t port, int16_t channel, int16_t* state) {
  // This call goes straight to get_value and not through ask_trace, so it needs its own port
  // check.
  if (!pax::fit_bytes(port)) return kErrArg;
  return api_result(pax::get_value(connect_no, pax::kCmdPdoTraceState, state, pax::u8(port), channel));
}

PAX_API uint16_t zels_read_pdo_trace_data(uint16_t connect_no, uint16_t port, int16_t channel, int32_t,
                                          int32_t wanted, uint64_t* bytes, uint8_t* buffer) {
  return api_result(pax::read_trace_data(connect_no, port, channel, wanted, bytes, buffer));
}

// ---- bus diagnostics ----

PAX_API uint16_t zels_get_current_fieldbus_state_info(uint16_t connect_no, uint16_t Channel, uint16_t* Axis,
                                                      uint16_t* ErrorType, uint16_t* SlaveAddr,
                                                      uint64_t* ErrorFieldbusCode) {
  pax::CurrentState s;
  int rc = kErrArg;
  // The pointers are tested without returning early, so that a call with a missing output still
  // reaches the trace below with kErrArg.
  if (Axis != nullptr && ErrorType != nullptr && SlaveAddr != nullptr && ErrorFieldbusCode != nullptr) {
    rc = pax::get_current_state(connect_no, Channel, s);
  }
  if (rc == kOk) {
    *Axis = s.axis;
    *ErrorType = s.type;
    *SlaveAddr = s.slave;
    *ErrorFieldbusCode = s.code;
  }
  // The log text uses the name zels_get_current_fieldbus_errorcode, which is the one to search
  // for. The code is printed as a signed int, so values from 0x80000000 upwards appear negative.
  pax::trace(rc,
             "%s,L:%u,zels_get_current_fieldbus_errorcode:ConnectNo:%d,Channel:%d,Axis:%d,ErrorType:%d,SlaveAddr:%d,"
             "ErrorFieldbusCode:%d,return:%d\r\n",
             pax::kTraceSrc, __LINE__, connect_no, Channel, s.axis, s.type, s.slave, static_cast<int>(s.code), rc);
  return api_result(rc);
}

PAX_API uint16_t zels_get_detail_fieldbus_state_info(uint16_t connect_no, uint16_t channel, int32_t selector,
                                                     int32_t* first, uint32_t* count, int16_t* list1,
                                                     int16_t* list2, int16_t* list3, int32_t* list4) {
  return api_result(pax::get_detail_state(connect_no, channel, selector, first, count, list1, list2, list3, list4));
}

// channel goes out as a full 16-bit word here, so it has no byte limit, unlike the channel of the
// state queries above.
PAX_API uint16_t zels_set_fieldbus_error_switch(uint16_t connect_no, uint16_t channel, uint16_t on_off) {
  return api_result(pax::send_words(connect_no, pax::kCmdSetErrorSwitch, {channel, on_off}));
}

PAX_API uint16_t zels_get_fieldbus_error_switch(uint16_t connect_no, uint16_t channel, int16_t* on_off) {
  return api_result(pax::get_value(connect_no, pax::kCmdGetErrorSwitch, on_off, channel));
}

PAX_API uint16_t zels_set_offset_pos(uint16_t connect_no, uint16_t axis, double offset) {
  return api_result(pax::set_offset(connect_no, axis, offset));
}

PAX_API uint16_t zels_get_offset_pos(uint16_t connect_no, uint16_t axis, double* offset) {
  double value = 0.0;
  const int rc = pax::get_offset(connect_no, axis, value);
  // Unlike most getters here, this one also delivers a value after a failure: 0.0, so a result of
  // zero has to be judged together with the return code.
  pax::deliver(offset, rc == kOk ? value : 0.0);
  return api_result(rc);
}

// ---- PDO buffers ----

PAX_API uint16_t pax_pdo_buffer_enter(uint16_t connect_no, uint16_t axis) {
  // A bad connection number is turned into an error code instead of an early return, so the
  // attempt is logged as well.
  const int rc = pax::bad_connect(connect_no) ? pax::kErrNoConnection
                                              : RVPAX_SendData16Msg(connect_no, pax::kCmdPdoBufferEnter, axis);
  return pax::traced_axis(rc, "pax_pdo_buffer_enter", connect_no, axis, __LINE__);
}

PAX_API uint16_t pax_pdo_buffer_stop(uint16_t connect_no, uint16_t axis) {
  const int rc = RVPAX_SendData16Msg(connect_no, pax::kCmdPdoBufferStop, axis);
  return pax::traced_axis(rc, "pax_pdo_buffer_stop", connect_no, axis, __LINE__);
}

PAX_API uint16_t pax_pdo_buffer_clear(uint16_t connect_no, uint16_t axis) {
  const int rc = RVPAX_SendData16Msg(connect_no, pax::kCmdPdoBufferClear, axis);
  return pax::traced_axis(rc, "pax_pdo_buffer_clear", connect_no, axis, __LINE__);
}

PAX_API uint16_t pax_pdo_buffer_run_state(uint16_t connect_no, uint16_t axis, int32_t* state0, int32_t* state1,
                                          int32_t* state2, int32_t* state3) {
  const int rc = pax::run_state(connect_no, axis, state0, state1, state2, state3);
  return pax::traced_axis(rc, "pax_pdo_buffer_run_state", connect_no, axis, __LINE__);
}

PAX_API uint16_t pax_pdo_buffer_add_data(uint16_t connect_no, uint16_t axis, uint32_t count, const int32_t* data) {
  const int rc = pax::add_data(connect_no, axis, count, data);
  return pax::traced_axis(rc, "pax_pdo_buffer_add_data", connect_no, axis, __LINE__);
}

// States needs one entry per listed axis and receives 0 or 1 from the mask in the controller's
// reply. It is filled only when the call succeeds.
PAX_API uint16_t pax_pdo_buffer_start_multi(uint16_t connect_no, uint16_t AxisNum, const int16_t* AxisList,
                                            int16_t* States) {
  const int rc = pax::buffer_multi(connect_no, pax::kCmdPdoBufferStartMulti, AxisNum, AxisList, States);
  return pax::traced_multi(rc, "pax_pdo_buffer_start_multi", connect_no, AxisNum, __LINE__);
}

PAX_API uint16_t pax_pdo_buffer_pause_multi(uint16_t connect_no, uint16_t AxisNum, const int16_t* AxisList,
                                            int16_t* States) {
  const int rc = pax::buffer_multi(connect_no, pax::kCmdPdoBufferPauseMulti, AxisNum, AxisList, States);
  return pax::traced_multi(rc, "pax_pdo_buffer_pause_multi", connect_no, AxisNum, __LINE__);
}

PAX_API uint16_t pax_pdo_buffer_stop_multi(uint16_t connect_no, uint16_t AxisNum, const int16_t* AxisList,
                                           int16_t* States) {
  const int rc = pax::buffer_multi(connect_no, pax::kCmdPdoBufferStopMulti, AxisNum, AxisList, States);
  return pax::traced_multi(rc, "pax_pdo_buffer_stop_multi", connect_no, AxisNum, __LINE__);
}

// There is no states array here: the controller's reply is reduced to the return code.
PAX_API uint16_t pax_pdo_buffer_add_data_multi(uint16_t connect_no, uint16_t AxisNum, const int16_t* AxisList,
                                               uint32_t count, const int32_t* data) {
  const int rc = pax::add_data_multi(connect_no, AxisNum, AxisList, count, data);
  return pax::traced_multi(rc, "pax_pdo_buffer_add_data_multi", connect_no, AxisNum, __LINE__);
}

}  // extern "C"
