// Command packets: the one exchange, the typed senders built on it, the text exchange, message
// read-out, text command, program file check and the system commands.
#include "command/senders.h"

#include <cstring>
#include <limits>
#include <mutex>

#include "transport/connection.h"

namespace pax {
namespace {

// Wraps typed calls into command packets and unpacks the answers. A PacketWriter collects the
// payload, send_packet finishes it and clears the reply buffer, and RVPAX_SendMessage exchanges it
// and turns the reply's i32 result into the return code. Data are taken from the reply only after
// kOk, as a single value, a counted u32 list or a run of bytes reaching to the reply's end. The
// system commands supply fixed codes and payloads to these senders, while password commands take
// their own route so that buffers can be wiped afterwards.
constexpr size_t kCountAt = kReplyHead;         // u32 count of a counted reply
constexpr size_t kCountedAt = kReplyHead + 4;   // its first value
// Stands for a caller that states no capacity; the size of the reply is then the sole bound on the
// copy.
constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();
// RVPAXCommand counts the terminator it sends within this limit, leaving 2039 characters;
// RVPAXCheckProgramFile sends none and may use all 2040.
constexpr uint16_t kTextMax = 2040;             // longest text request
constexpr size_t kPasswordMax = 15;
constexpr uint32_t kFormatTimeoutms = 10000;

// Command codes of the system commands.
enum : uint16_t {
  kCmdGetEmgState = 70,
  kCmdGetCoordCount = 71,
  kCmdGetClientId = 72,
  kCmdGetSoftwareId = 73,
  kCmdGetHardwareId = 74,
  kCmdGetSoftwareVersion = 75,
  kCmdGetTotalAxes = 76,
  kCmdHardwareTest = 77,
  kCmdTestSoftware = 78,
  kCmdReset = 80,
  kCmdGetState = 300,
  kCmdRunProgram = 305,
  kCmdPause = 307,
  kCmdStop = 308,
  kCmdRemainSpace = 309,
  kCmdContinue = 310,
  kCmdCheckProgram = 311,
  kCmdDeleteProgram = 313,
  kCmdRemoveAllPrograms = 314,
  kCmdGetCurIp = 315,
  kCmdTextCommand = 316,
  kCmdGetControllerId = 317,
  kCmdSetControllerId = 318,
  kCmdLowFormat = 319,
  kCmdSetMac = 320,
  kCmdGetMac = 321,
  kCmdDeleteFile = 323,
  kCmdReadMessage = 325,
  kCmdEnterPassword = 326,
  kCmdModifyPassword = 327,
  kCmdSelectProgram = 345,
  kCmdSetIp = 501,
  kCmdGetIp = 502,
};

// Room the address texts get on the controller side, terminator included.
constexpr uint16_t kCurIpText = 20;
constexpr uint16_t kIpText = 16;
constexpr uint16_t kMacText = 14;

// Result of an exchange: the transport's code, or the reply's i32 result.
int reply_result(int rc, const uint8_t* reply) {
  // On a transport error the reply is not examined, so a code of kOk requires both a completed
  // exchange and a kOk result from the controller.
  if (rc != kOk) return rc;
  int32_t result = 0;
  if (!ReplyReader(reply).get(kPacketHead, result)) return kErrReply;
  return result;
}

// Builds the request with fill (which appends the payload) and exchanges it.
template <class Fill>
int exchange(uint16_t connect_no, uint16_t command, uint8_t* reply, Fill&& fill) {
  uint8_t request[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  // No check follows the fill: when the writer's finish() reports failure, send_packet returns
  // kErrArg and nothing is sent.
  fill(w);
  return send_packet(connect_no, w, reply);
}

// Counted reply: u32 count, then count u32 values. The count may exceed neither the caller's
// capacity nor what the reply carries.
int take_counted(const uint8_t* reply, uint32_t* out, size_t capacity, uint32_t* out_count) {
  const ReplyReader r(reply);
  uint32_t count = 0;
  // A reply without a count ends here, before its size is used in the subtraction below.
  if (!r.get(kCountAt, count)) return kErrReply;
  // Dividing the remaining bytes avoids multiplying an untested count. Example: 10 bytes behind
  // the count hold 2 whole values, so a count of 3 is refused. The capacity applies even when out
  // is null.
  if (count > capacity || count > (r.size() - kCountedAt) / 4) return kErrArg;
  if (out != nullptr) r.copy(kCountedAt, out, size_t{count} * 4);
  if (out_count != nullptr) *out_count = count;
  return kOk;
}

template <class Fill>
int get_counted(uint16_t connect_no, uint16_t command, uint32_t* out, size_t capacity, uint32_t* out_count,
                Fill&& fill) {
  uint8_t reply[kPacketBuffer];
  const int rc = exchange(connect_no, command, reply, fill);
  // On a failed exchange neither the values nor the count are written.
  return rc != kOk ? rc : take_counted(reply, out, capacity, out_count);
}

// Byte run: the reply bytes from `from` to its end. More than limit gives 100, nothing copied.
int take_run(const uint8_t* reply, size_t from, void* out, size_t limit, size_t& n) {
  const ReplyReader r(reply);
  // A reply that ends before the start position counts as an empty run, and the unsigned
  // subtraction cannot wrap.
  n = r.size() > from ? r.size() - from : 0;
  if (n > limit) return kErrTooMuchData;
  // Without an output buffer the length is still delivered through n, which makes a pure length
  // query possible.
  if (out != nullptr) r.copy(from, out, n);
  return kOk;
}

// Capacity 0 lifts the limit instead of forbidding data, so a caller that passes 0 with a non-null
// buffer must have room for a whole reply.
size_t byte_limit(uint16_t capacity) { return capacity != 0 ? capacity : kNoLimit; }

// Exchanges the request built by fill and takes the byte run of its reply from `from`.
template <class Fill>
int get_run_from(uint16_t connect_no, uint16_t command, size_t from, void* out, size_t limit, size_t& n, Fill&& fill) {
  uint8_t reply[kPacketBuffer];
  const int rc = exchange(connect_no, command, reply, fill);
  return rc != kOk ? rc : take_run(reply, from, out, limit, n);
}

// Stores a length or count when the call succeeded and a pointer is given.
int report(int rc, uint16_t* out, size_t n) {
  // On failure the caller's length variable keeps its old value, even where take_run has already
  // computed n.
  if (rc == kOk && out != nullptr) *out = static_cast<uint16_t>(n);
  return rc;
}

template <class Fill>
int get_run(uint16_t connect_no, uint16_t command, uint8_t* out, uint16_t capacity, uint16_t* out_len,
            Fill&& fill) {
  size_t n = 0;
  const int rc = get_run_from(connect_no, command, kReplyHead, out, byte_limit(capacity), n, fill);
  return report(rc, out_len, n);
}

// The fill for requests that consist of a command code alone.
constexpr auto no_payload = [](PacketWriter&) {};

// A name or text as payload: its characters, and its terminator when with_zero.
int send_name(uint16_t connect_no, uint16_t command, const char* name, bool with_zero) {
  if (name == nullptr) return kErrArg;
  // The scan is capped at kPacketBuffer, a length that cannot fit in a request beside its head, so
  // a longer text need not be measured.
  const size_t n = strnlen(name, kPacketBuffer) + (with_zero ? 1 : 0);
  uint8_t reply[kPacketBuffer];
  return exchange(connect_no, command, reply, [&](PacketWriter& w) { w.bytes(name, n); });
}

// Reads one of the controller's address texts into out (room: capacity bytes).
int get_address_text(uint16_t connect_no, uint16_t command, uint16_t capacity, char* out) {
  // The text lands in a full-size local buffer first, because it may come without a terminator;
  // copy_text adds one when it delivers.
  uint8_t text[kPacketBuffer];
  uint16_t n = 0;
  const int rc = RVPAX_SendGetDataNMsg(connect_no, command, text, capacity, &n);
  if (rc != kOk) return rc;
  // With a null out the exchange still takes place and its success is reported.
  if (out == nullptr) return kOk;
  // The terminator needs a place too: with a capacity of 16, 15 characters fit, while 16 without a
  // zero among them give kErrTooMuchData.
  return copy_text(text, n, out, capacity);
}

// The master keeps a copy of the last frame it sent; one that carried a password is cleared
// once the exchange is over (under both locks that guard that buffer). Also when the
// connection closed during the exchange: the slot's buffer and locks outlive the link.
void wipe_sent_frame(uint16_t connect_no) {
  // The slot is indexed directly instead of through open_connection, which could refuse a link
  // that has closed meanwhile, so the range must be tested here.
  if (connect_no >= kConnectCount) return;
  strModbusMConnect* conn = &HovDll_m_pConnect[connect_no];
  // The request lock is taken before the acknowledge lock; code that needs both has to keep this
  // order to avoid a deadlock.
  std::lock_guard request(conn->m_hSemaphore);
  std::lock_guard ack(conn->m_Modbus.m_AckLock);
  explicit_bzero(conn->m_Modbus.m_SendBuf, sizeof conn->m_Modbus.m_SendBuf);
}

// A password exchange: the text without terminator, never left behind in a request buffer.
int send_password(uint16_t connect_no, uint16_t command, const char* text) {
  // Scanning one character past the limit tells 15 characters from 16 or more without running
  // further. An empty text is accepted.
  if (text == nullptr || strnlen(text, kPasswordMax + 1) > kPasswordMax) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  w.bytes(text, std::strlen(text));
  // The code is kept rather than returned at once, so both wipes also run after a failed exchange.
  const int rc = send_packet(connect_no, w, reply);
  // explicit_bzero is used because a plain memset on a buffer about to go out of scope may be
  // optimised away.
  explicit_bzero(request, sizeof request);
  wipe_sent_frame(connect_no);
  return rc;
}

}  // namespace

// The writer must not have been finished before, and reply must have room for kPacketBuffer bytes,
// since that many are cleared.
int send_packet(uint16_t connect_no, PacketWriter& w, uint8_t* reply) {
  if (!w.finish()) return kErrArg;
  // Clearing first keeps bytes from an earlier use of the buffer from being read as part of this
  // reply.
  std::memset(reply, 0, kPacketBuffer);
  return RVPAX_SendMessage(connect_no, w.data(), reply);
}

// Takes a packet that is already finished and, unlike send_packet, does not clear the reply; the
// caller does both. The time-out covers this exchange alone.
int send_message_timeout(uint16_t connect_no, const uint8_t* packet, uint8_t* reply, uint32_t timeout_ms) {
  if (packet == nullptr) return kErrArg;
  strModbusMConnect* conn = open_connection(connect_no);
  if (conn == nullptr) return kErrNoConnection;
  return reply_result(send_custom_with_timeout(conn, packet, reply, timeout_ms), reply);
}

int copy_text(const uint8_t* data, size_t n, char* out, size_t cap) {
  // Capacity 0 means that the text is not wanted: success, with out untouched and allowed to be
  // null.
  if (cap == 0) return kOk;
  // The text ends at its first zero or after n bytes, so unterminated data is not read past its
  // end.
  const size_t len = strnlen(reinterpret_cast<const char*>(data), n);
  // One byte is reserved for the terminator: 4 characters need a capacity of 5. A text that does
  // not fit is not cut, and out stays unchanged.
  if (len >= cap) return kErrTooMuchData;
  std::memcpy(out, data, len);
  out[len] = '\0';
  return kOk;
}

}  // namespace pax

using pax::kErrArg;
using pax::kErrNoConnection;
using pax::kOk;
using pax::kPacketBuffer;
using pax::PacketWriter;

extern "C" {

// The packet must already be complete, with its head. The return value mixes two sources: argument
// and transport codes, and the controller's own result.
PAX_API int RVPAX_SendMessage(uint16_t connect_no, const uint8_t* packet, uint8_t* reply) {
  if (packet == nullptr) return kErrArg;
  strModbusMConnect* conn = pax::open_connection(connect_no);
  if (conn == nullptr) return kErrNoConnection;
  return pax::reply_result(ModbusMConnect_SendCustom(conn, packet, reply), reply);
}

// No reply is read, so kOk says nothing about whether the controller carried out the command.
PAX_API int RVPAX_SendMessageNoAck(uint16_t connect_no, const uint8_t* packet) {
  if (packet == nullptr) return kErrArg;
  strModbusMConnect* conn = pax::open_connection(connect_no);
  if (conn == nullptr) return kErrNoConnection;
  return ModbusMConnect_SendNoAck(conn, packet);
}

PAX_API int RVPAX_SendMessageChars(uint16_t connect_no, const uint8_t* bytes, uint32_t length) {
  if (bytes == nullptr && length != 0) return kErrArg;
  strModbusMConnect* conn = pax::open_connection(connect_no);
  if (conn == nullptr) return kErrNoConnection;
  // This comes after the connection check, so sending zero bytes still reports a connection that
  // cannot be opened.
  if (length == 0) return kOk;
  // ModbusMConnect_Send receives the inner Modbus object and not the connection, so the request
  // lock is taken here, the same one wipe_sent_frame uses.
  std::lock_guard request(conn->m_hSemaphore);
  return ModbusMConnect_Send(&conn->m_Modbus, bytes, length);
}

// ---- senders without reply data ----

PAX_API int RVPAX_SendNoDataMsg(uint16_t connect_no, uint16_t command) {
  return pax::send_fields(connect_no, command);
}
// This form and its wider siblings differ in nothing but the value's type, which is all
// send_fields receives to tell the payloads apart.
PAX_API int RVPAX_SendData8Msg(uint16_t connect_no, uint16_t command, uint8_t value) {
  return pax::send_fields(connect_no, command, value);
}
PAX_API int RVPAX_SendData16Msg(uint16_t connect_no, uint16_t command, uint16_t value) {
  return pax::send_fields(connect_no, command, value);
}
PAX_API int RVPAX_SendData32Msg(uint16_t connect_no, uint16_t command, uint32_t value) {
  return pax::send_fields(connect_no, command, value);
}
PAX_API int RVPAX_SendData64Msg(uint16_t connect_no, uint16_t command, uint64_t value) {
  return pax::send_fields(connect_no, command, value);
}
PAX_API int RVPAX_SendDataFMsg(uint16_t connect_no, uint16_t command, float value) {
  return pax::send_fields(connect_no, command, value);
}

PAX_API int RVPAX_SendData16NMsg(uint16_t connect_no, uint16_t command, const uint16_t* values, uint16_t count) {
  // The reply buffer is needed for the exchange; the result becomes the return value and any
  // further reply data is discarded.
  uint8_t reply[kPacketBuffer];
  return pax::exchange(connect_no, command, reply, [&](PacketWriter& w) { w.array(values, count); });
}
PAX_API int RVPAX_SendData32NMsg(uint16_t connect_no, uint16_t command, const uint32_t* values, uint16_t count) {
  uint8_t reply[kPacketBuffer];
  return pax::exchange(connect_no, command, reply, [&](PacketWriter& w) { w.array(values, count); });
}
PAX_API int RVPAX_SendDataNMsg(uint16_t connect_no, uint16_t command, const uint8_t* bytes, uint16_t length) {
  uint8_t reply[kPacketBuffer];
  return pax::exchange(connect_no, command, reply, [&](PacketWriter& w) { w.bytes(bytes, length); });
}
PAX_API int RVPAX_Send32DataNMsg(uint16_t connect_no, uint16_t command, uint32_t value, const uint8_t* bytes,
                                 uint16_t length) {
  uint8_t reply[kPacketBuffer];
  // The single value precedes the bytes in the payload.
  return pax::exchange(connect_no, command, reply, [&](PacketWriter& w) { w.put(value).bytes(bytes, length); });
}
PAX_API int RVPAX_Send32Data32NMsg(uint16_t connect_no, uint16_t command, uint32_t value, const uint32_t* values,
                                   uint16_t count) {
  uint8_t reply[kPacketBuffer];
  return pax::exchange(connect_no, command, reply, [&](PacketWriter& w) { w.put(value).array(values, count); });
}
PAX_API int RVPAX_Send16DataDoubleMsg(uint16_t connect_no, uint16_t command, uint16_t value, const double* values,
                                      int count) {
  // A negative count is treated as 0, so the command goes out with its value alone; converted
  // directly, -1 would become a huge size.
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  uint8_t reply[kPacketBuffer];
  return pax::exchange(connect_no, command, reply, [&](PacketWriter& w) { w.put(value).array(values, n); });
}

// ---- senders with one reply value ----

PAX_API int RVPAX_SendGetData8Msg(uint16_t connect_no, uint16_t command, uint8_t* out) {
  return pax::get_value(connect_no, command, out);
}
PAX_API int RVPAX_Send8GetData8Msg(uint16_t connect_no, uint16_t command, uint8_t value, uint8_t* out) {
  return pax::get_value(connect_no, command, out, value);
}
PAX_API int RVPAX_SendGetData16Msg(uint16_t connect_no, uint16_t command, uint16_t* out) {
  return pax::get_value(connect_no, command, out);
}
PAX_API int RVPAX_Send8GetData16Msg(uint16_t connect_no, uint16_t command, uint8_t value, uint16_t* out) {
  return pax::get_value(connect_no, command, out, value);
}
PAX_API int RVPAX_Send16GetData16Msg(uint16_t connect_no, uint16_t command, uint16_t value, uint16_t* out) {
  return pax::get_value(connect_no, command, out, value);
}
PAX_API int RVPAX_SendGetData32Msg(uint16_t connect_no, uint16_t command, uint32_t* out) {
  return pax::get_value(connect_no, command, out);
}
PAX_API int RVPAX_Send8GetData32Msg(uint16_t connect_no, uint16_t command, uint8_t value, uint32_t* out) {
  return pax::get_value(connect_no, command, out, value);
}
PAX_API int RVPAX_Send16GetData32Msg(uint16_t connect_no, uint16_t command, uint16_t value, uint32_t* out) {
  return pax::get_value(connect_no, command, out, value);
}
PAX_API int RVPAX_SendGetData64Msg(uint16_t connect_no, uint16_t command, uint64_t* out) {
  return pax::get_value(connect_no, command, out);
}
PAX_API int RVPAX_SendGetDataFMsg(uint16_t connect_no, uint16_t command, float* out) {
  return pax::get_value(connect_no, command, out);
}

// ---- senders with a counted reply ----

PAX_API int RVPAX_SendGetData32NMsg(uint16_t connect_no, uint16_t command, uint32_t* out, uint32_t capacity,
                                    uint32_t* out_count) {
  // Capacity 0 is a real bound here, unlike in the byte-run senders: a reply with one or more
  // values is then refused with kErrArg.
  return pax::get_counted(connect_no, command, out, capacity, out_count, pax::no_payload);
}
PAX_API int RVPAX_Send8GetData32NMsg(uint16_t connect_no, uint16_t command, uint8_t value, uint32_t* out,
                                     uint32_t capacity, uint32_t* out_count) {
  return pax::get_counted(connect_no, command, out, capacity, out_count, [&](PacketWriter& w) { w.put(value); });
}
PAX_API int RVPAX_Send16GetData32NMsg(uint16_t connect_no, uint16_t command, uint16_t value, uint32_t* out,
                                      uint32_t capacity, uint32_t* out_count) {
  return pax::get_counted(connect_no, command, out, capacity, out_count, [&](PacketWriter& w) { w.put(value); });
}
PAX_API int RVPAX_Send32GetData32NMsg(uint16_t connect_no, uint16_t command, uint32_t value, uint32_t* out,
                                      uint32_t capacity, uint32_t* out_count) {
  // This form alone among the counted senders reads capacity 0 as unlimited, leaving the reply's
  // size as the bound; out must then hold whatever count a reply can carry.
  const size_t limit = capacity != 0 ? capacity : pax::kNoLimit;
  return pax::get_counted(connect_no, command, out, limit, out_count, [&](PacketWriter& w) { w.put(value); });
}

// ---- senders with a byte-run reply ----

PAX_API int RVPAX_SendGetDataNMsg(uint16_t connect_no, uint16_t command, uint8_t* out, uint16_t capacity,
                                  uint16_t* out_len) {
  // When the run is longer than a non-zero capacity the call gives kErrTooMuchData, and neither
  // out nor out_len is written.
  return pax::get_run(connect_no, command, out, capacity, out_len, pax::no_payload);
}
PAX_API int RVPAX_Send8GetDataNMsg(uint16_t connect_no, uint16_t command, uint8_t value, uint8_t* out,
                                   uint16_t capacity, uint16_t* out_len) {
  return pax::get_run(connect_no, command, out, capacity, out_len, [&](PacketWriter& w) { w.put(value); });
}
PAX_API int RVPAX_Send16GetDataNMsg(uint16_t connect_no, uint16_t command, uint16_t value, uint8_t* out,
                                    uint16_t capacity, uint16_t* out_len) {
  return pax::get_run(connect_no, command, out, capacity, out_len, [&](PacketWriter& w) { w.put(value); });
}
PAX_API int RVPAX_SendNGetDataNMsg(uint16_t connect_no, uint16_t command, const uint8_t* bytes, uint16_t length,
                                   uint8_t* out, uint16_t capacity, uint16_t* out_len) {
  return pax::get_run(connect_no, command, out, capacity, out_len, [&](PacketWriter& w) { w.bytes(bytes, length); });
}
PAX_API int RVPAX_Send32NGetDataNMsg(uint16_t connect_no, uint16_t command, const uint32_t* values, uint16_t count,
                                     uint8_t* out, uint16_t capacity, uint16_t* out_len) {
  return pax::get_run(connect_no, command, out, capacity, out_len, [&](PacketWriter& w) { w.array(values, count); });
}

PAX_API int RVPAX_SendGetDataNMsgEx(uint16_t connect_no, uint16_t command, uint8_t* out, uint16_t capacity,
                                    uint16_t* out_len) {
  size_t n = 0;
  // The run starts at the packet head rather than behind the reply head, so the output and its
  // length include the i32 result, which equals kOk whenever data is delivered.
  const int rc = pax::get_run_from(connect_no, command, pax::kPacketHead, out, pax::byte_limit(capacity), n,
                                   pax::no_payload);
  return pax::report(rc, out_len, n);
}

PAX_API int RVPAX_SendDataNGetDataNMsg(uint16_t connect_no, uint16_t command, const uint8_t* bytes, uint16_t length,
                                       uint8_t* out, uint16_t capacity) {
  // A null request pointer is refused even when length is 0.
  if (bytes == nullptr || out == nullptr) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = pax::exchange(connect_no, command, reply, [&](PacketWriter& w) { w.bytes(bytes, length); });
  if (rc != kOk) return rc;
  const pax::ReplyReader r(reply);
  // Here a long reply is cut to the capacity instead of refused: 50 bytes with a capacity of 20
  // deliver the first 20 and kOk. The caller is not told the full length.
  const size_t n = r.payload_size() < capacity ? r.payload_size() : capacity;
  r.copy(pax::kReplyHead, out, n);
  return kOk;
}

// The u16 forms bound the copy by capacity values; more data gives 100, as for the byte runs.
PAX_API int RVPAX_Send16GetData16NMsg(uint16_t connect_no, uint16_t command, uint16_t value, uint16_t* out,
                                      uint16_t capacity, uint16_t* out_count) {
  size_t n = 0;
  // The limit is given in bytes and does not pass through byte_limit, so capacity 0 admits an
  // empty run and nothing more.
  const int rc = pax::get_run_from(connect_no, command, pax::kReplyHead, out, size_t{capacity} * 2, n,
                                   [&](PacketWriter& w) { w.put(value); });
  // The count is in whole values: a run of 5 bytes is reported as 2.
  return pax::report(rc, out_count, n / 2);
}
PAX_API int RVPAX_Send16NGetData16NMsg(uint16_t connect_no, uint16_t command, const uint16_t* values, uint16_t count,
                                       uint16_t* out, uint16_t capacity, uint16_t* out_len) {
  size_t n = 0;
  const int rc = pax::get_run_from(connect_no, command, pax::kReplyHead, out, size_t{capacity} * 2, n,
                                   [&](PacketWriter& w) { w.array(values, count); });
  // The length reported here is in bytes, in contrast to the form above: three values give 6.
  return pax::report(rc, out_len, n);
}

PAX_API int RVPAX_Send16GetDataDoulbeMsg(uint16_t connect_no, uint16_t command, uint16_t value, double* out, int count) {
  uint8_t reply[kPacketBuffer];
  const int rc = pax::exchange(connect_no, command, reply, [&](PacketWriter& w) { w.put(value); });
  // With a count of 0 or less the command has still been sent; its result is returned and out is
  // left alone.
  if (rc != kOk || count <= 0) return rc;
  const pax::ReplyReader r(reply);
  const size_t n = static_cast<size_t>(count) * sizeof(double);
  // The reply must carry at least the requested values, for example 24 bytes for a count of 3.
  // Bytes beyond them are ignored.
  if (!r.has(pax::kReplyHead, n)) return pax::kErrReply;
  if (out != nullptr) r.copy(pax::kReplyHead, out, n);
  return kOk;
}

// ---- text exchange, message read-out, text command, program file check ----

PAX_API int RVPAX_SendAndReceiveString(uint16_t connect_no, uint16_t command, const uint8_t* bytes, uint16_t length,
                                       uint8_t* out, uint16_t capacity, uint16_t* out_len) {
  // A null out is acceptable with capacity 0 alone.
  if (length > pax::kTextMax || (out == nullptr && capacity != 0)) return kErrArg;
  // Capacity 0 asks only for the length.
  size_t n = 0;
  // The null pointer is essential for the length query: byte_limit turns capacity 0 into no limit,
  // so a real pointer would receive the whole run.
  const int rc = pax::get_run_from(connect_no, command, pax::kReplyHead, capacity != 0 ? out : nullptr,
                                   pax::byte_limit(capacity), n, [&](PacketWriter& w) { w.bytes(bytes, length); });
  return pax::report(rc, out_len, n);
}

PAX_API int RVPAXReadMessage(uint16_t connect_no, char* buffer, uint32_t size, uint32_t* out_total) {
  if (buffer == nullptr) return kErrArg;
  // Offset counts the text characters stored so far, which is also the position of the current
  // terminator.
  size_t offset = 0;
  for (;;) {
    uint8_t chunk[kPacketBuffer];
    uint16_t d = 0;
    const int rc = RVPAX_SendGetDataNMsg(connect_no, pax::kCmdReadMessage, chunk, kPacketBuffer, &d);
    // If a later chunk fails, the text gathered before it stays in the buffer, terminated, but
    // out_total is not set.
    if (rc != kOk) return rc;
    // The text and its terminator must fit the caller's buffer.
    if (d == 0 || offset + d > size) return pax::kErrBufferSmall;
    // The first byte of a chunk is its end flag, so d bytes carry d - 1 characters; with the
    // terminator they again need d bytes of room.
    std::memcpy(buffer + offset, chunk + 1, d - 1u);
    // The next chunk starts on the terminator and overwrites it. Example: chunks of 101 and 51
    // bytes give offsets 100 and 150.
    offset += d - 1u;
    buffer[offset] = '\0';
    // A chunk without text ends the read as well: the controller has nothing more to give.
    if (chunk[0] != 0 || d == 1 || offset + kPacketBuffer > size) break;
  }
  // The total excludes the terminator. The loop also ends with kOk once less than kPacketBuffer
  // bytes of room remain, even if the last flag was 0, so the total covers what was read and not
  // necessarily the whole message.
  if (out_total != nullptr) *out_total = static_cast<uint32_t>(offset);
  return kOk;
}

PAX_API int RVPAXCommand(uint16_t connect_no, const char* text, char* out, uint16_t capacity) {
  if (text == nullptr || (out == nullptr && capacity != 0)) return kErrArg;
  // The terminator is sent along: 2039 characters make n 2040 and pass, while 2040 or more make it
  // 2041 and are refused below.
  const size_t n = strnlen(text, pax::kTextMax) + 1;
  if (n > pax::kTextMax) return kErrArg;
  uint8_t reply[kPacketBuffer];
  uint16_t len = 0;
  const int rc = RVPAX_SendAndReceiveString(connect_no, pax::kCmdTextCommand, reinterpret_cast<const uint8_t*>(text),
                                            static_cast<uint16_t>(n), reply, kPacketBuffer, &len);
  if (rc != kOk) return rc;
  // With capacity 0 the answer is dropped and the call succeeds. An answer too long for out gives
  // kErrTooMuchData although the command has already been exchanged.
  return pax::copy_text(reply, len, out, capacity);
}

PAX_API int RVPAXCheckProgramFile(uint16_t connect_no, const char* name, uint8_t* exists, int32_t* info) {
  if (name == nullptr || exists == nullptr) return kErrArg;
  // The scan runs one past the limit so that a name of exactly 2040 characters can be told from a
  // longer one. The name is sent without its terminator.
  const size_t n = strnlen(name, pax::kTextMax + 1);
  if (n > pax::kTextMax) return kErrArg;
  uint8_t reply[kPacketBuffer];
  uint16_t len = 0;
  const int rc = RVPAX_SendAndReceiveString(connect_no, pax::kCmdCheckProgram, reinterpret_cast<const uint8_t*>(name),
                                            static_cast<uint16_t>(n), reply, kPacketBuffer, &len);
  if (rc != kOk) return rc;
  // The answer is one i32; anything else is not an answer to this question.
  int32_t value = 0;
  if (len != sizeof value) return pax::kErrReply;
  // The reply is a byte buffer, so the value is copied out rather than read through a cast
  // pointer. An answer of -1 means that the file is absent.
  std::memcpy(&value, reply, sizeof value);
  *exists = value == -1 ? 0 : 1;
  // For an absent file info keeps its previous content, so callers should look at exists first.
  if (value != -1 && info != nullptr) *info = value;
  return kOk;
}

// ---- system commands ----

PAX_API int RVPAXResetController(uint16_t connect_no) { return RVPAX_SendNoDataMsg(connect_no, pax::kCmdReset); }
PAX_API int RVPAXStartHardwareTest(uint16_t connect_no) {
  return RVPAX_SendNoDataMsg(connect_no, pax::kCmdHardwareTest);
}
PAX_API int RVPAXTestSoftware(uint16_t connect_no) { return RVPAX_SendNoDataMsg(connect_no, pax::kCmdTestSoftware); }

// Formatting takes long: this one exchange waits 10 s, the connection keeps its time-out.
PAX_API int RVPAXLowFormatNand(uint16_t connect_no) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, pax::kCmdLowFormat);
  // The request has no payload that could overflow the buffer, so the result of finish() is not
  // tested; the call itself is still needed to complete the packet.
  w.finish();
  // send_message_timeout leaves the reply buffer as it finds it, so it is cleared here, as
  // send_packet does for the other commands.
  std::memset(reply, 0, sizeof reply);
  return pax::send_message_timeout(connect_no, w.data(), reply, pax::kFormatTimeoutms);
}

PAX_API int RVPAXPause(uint16_t connect_no, uint8_t arg) { return RVPAX_SendData8Msg(connect_no, pax::kCmdPause, arg); }
PAX_API int RVPAXStop(uint16_t connect_no, uint8_t arg) { return RVPAX_SendData8Msg(connect_no, pax::kCmdStop, arg); }
PAX_API int RVPAXContinueRun(uint16_t connect_no, uint8_t arg) {
  return RVPAX_SendData8Msg(connect_no, pax::kCmdContinue, arg);
}
PAX_API int RVPAXRemoveAllProgramFiles(uint16_t connect_no) {
  return RVPAX_SendData8Msg(connect_no, pax::kCmdRemoveAllPrograms, 1);
}
PAX_API int RVPAXRunProgramFile(uint16_t connect_no, uint8_t /*task*/, const char* name) {
  // The task argument is not transmitted. This name goes out with its terminator, whereas select
  // and delete send the characters alone.
  return pax::send_name(connect_no, pax::kCmdRunProgram, name, true);
}
PAX_API int RVPAXSelectProgramFile(uint16_t connect_no, const char* name) {
  return pax::send_name(connect_no, pax::kCmdSelectProgram, name, false);
}
PAX_API int RVPAXDeleteProgramFile(uint16_t connect_no, const char* name) {
  return pax::send_name(connect_no, pax::kCmdDeleteProgram, name, false);
}
PAX_API int RVPAXDeleteProgramFile_Basic(uint16_t connect_no) {
  // Uses the same code as RVPAXDeleteProgramFile, with a single 0 byte in place of a name.
  return RVPAX_SendData8Msg(connect_no, pax::kCmdDeleteProgram, 0);
}
PAX_API int RVPAXDeleteFile(uint16_t connect_no, const char* name) {
  return pax::send_name(connect_no, pax::kCmdDeleteFile, name, false);
}
PAX_API int RVPAXCheckRemainProgramSpace(uint16_t connect_no, uint32_t* space) {
  return RVPAX_SendGetData32Msg(connect_no, pax::kCmdRemainSpace, space);
}
PAX_API int RVPAXSetControllerID(uint16_t connect_no, uint32_t id) {
  return RVPAX_SendData32Msg(connect_no, pax::kCmdSetControllerId, id);
}
PAX_API int RVPAXGetControllerID(uint16_t connect_no, uint32_t* id) {
  return RVPAX_SendGetData32Msg(connect_no, pax::kCmdGetControllerId, id);
}
PAX_API int RVPAXGetSoftwareId(uint16_t connect_no, uint32_t* id) {
  return RVPAX_SendGetData32Msg(connect_no, pax::kCmdGetSoftwareId, id);
}
PAX_API int RVPAXGetHardwareId(uint16_t connect_no, uint32_t* id) {
  return RVPAX_SendGetData32Msg(connect_no, pax::kCmdGetHardwareId, id);
}
PAX_API int RVPAXGetSoftwareVersion(uint16_t connect_no, uint32_t* version) {
  return RVPAX_SendGetData32Msg(connect_no, pax::kCmdGetSoftwareVersion, version);
}
PAX_API int RVPAXGetClientId(uint16_t connect_no, uint16_t* id) {
  return RVPAX_SendGetData16Msg(connect_no, pax::kCmdGetClientId, id);
}
PAX_API int RVPAXReadEMGState(uint16_t connect_no, uint8_t* state) {
  return RVPAX_SendGetData8Msg(connect_no, pax::kCmdGetEmgState, state);
}

// Callers rely on a usable count even when the controller does not answer: 2 systems.
PAX_API int RVPAX_GetTotalLinerNum(uint16_t connect_no, uint8_t* count) {
  constexpr uint8_t kFallbackCount = 2;
  // On failure the original error code is lost: the caller gets 1 together with the fallback
  // count.
  if (RVPAX_SendGetData8Msg(connect_no, pax::kCmdGetCoordCount, count) == kOk) return kOk;
  if (count != nullptr) *count = kFallbackCount;
  return 1;
}
PAX_API int RVPAX_GetTotalAxises(uint16_t connect_no, uint8_t* count) {
  // The selector byte is fixed at 0, in contrast to RVPAXGetState, which passes on the caller's.
  return RVPAX_Send8GetData8Msg(connect_no, pax::kCmdGetTotalAxes, 0, count);
}
PAX_API int RVPAXGetState(uint16_t connect_no, uint8_t selector, uint8_t* state) {
  return RVPAX_Send8GetData8Msg(connect_no, pax::kCmdGetState, selector, state);
}

PAX_API int RVPAXGetCurIpAddr(uint16_t connect_no, char* out) {
  // No capacity parameter exists, so a non-null out must offer kCurIpText bytes, 20 with the
  // terminator. RVPAXGetIpAddr needs 16 and RVPAXGetMac 14 in the same way.
  return pax::get_address_text(connect_no, pax::kCmdGetCurIp, pax::kCurIpText, out);
}
PAX_API int RVPAXGetIpAddr(uint16_t connect_no, char* out) {
  return pax::get_address_text(connect_no, pax::kCmdGetIp, pax::kIpText, out);
}
PAX_API int RVPAXGetMac(uint16_t connect_no, char* out) {
  return pax::get_address_text(connect_no, pax::kCmdGetMac, pax::kMacText, out);
}
PAX_API int RVPAXSetIpAddr(uint16_t connect_no, const char* addr) {
  // Address texts are sent with their terminator, in the same form as the program name in
  // RVPAXRunProgramFile.
  return pax::send_name(connect_no, pax::kCmdSetIp, addr, true);
}
PAX_API int RVPAXSetMac(uint16_t connect_no, const char* mac) {
  return pax::send_name(connect_no, pax::kCmdSetMac, mac, true);
}

PAX_API int RVPAXEnterPassword(uint16_t connect_no, const char* text) {
  return pax::send_password(connect_no, pax::kCmdEnterPassword, text);
}
PAX_API int RVPAXModifyPassword(uint16_t connect_no, const char* old_text, const char* new_text) {
  // The new text is checked before the old one is sent, so an unusable new password causes no
  // exchange at all.
  if (new_text == nullptr || strnlen(new_text, pax::kPasswordMax + 1) > pax::kPasswordMax) return kErrArg;
  // The old password is entered in an exchange of its own, and a failure there stops the change.
  // The second packet carries the new text alone.
  const int rc = RVPAXEnterPassword(connect_no, old_text);
  if (rc != kOk) return rc;
  return pax::send_password(connect_no, pax::kCmdModifyPassword, new_text);
}

}  // extern "C"
