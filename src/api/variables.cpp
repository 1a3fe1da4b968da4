// Controller variables and arrays: reads and writes by name in the controller's 32.32
// fixed-point element format, raw or converted to doubles, and the chunked array write.
#include <cstring>

#include "api/common.h"
#include "api/errors.h"
#include "command/senders.h"
#include "pax/pax_vars.h"
#include "support/trace.h"
#include "transport/connection.h"

namespace {

using pax::kErrArg;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace_text;

// Command codes, each sent in the header of a request. 335 and 336 serve variables, 339 and 340
// one packet of an array, and 341 the array write that is spread over several packets.
constexpr uint16_t kCmdReadVar = 335;
constexpr uint16_t kCmdModifyVar = 336;
constexpr uint16_t kCmdGetStringType = 337;
constexpr uint16_t kCmdReadStructSet = 338;
constexpr uint16_t kCmdReadStruct = 339;
constexpr uint16_t kCmdModifyStruct = 340;
constexpr uint16_t kCmdWriteStructChunked = 341;

// Returned by the chunked write alone, when the name is longer than kMaxChunkedName bytes.
constexpr int kErrNameTooLong = 13;
// More than a reply can fill: a 2048-byte buffer less the 10-byte head and the 4-byte count leaves
// 2034 bytes, or 254 elements of 8 bytes.
constexpr size_t kLocalElements = 1024;     // host area a converted read lands in
// Also the size of the stack array in pax_modify_var_ex, so the count has to be tested against it
// before converting.
constexpr int32_t kMaxVarWrite = 64;
// Bounded by the packet buffer. In RVPAX_ModifyStruct 250 elements take 6 + 4 + 4 + 2000 = 2014
// bytes, which leaves 34 for the name and its NUL. A name over 33 characters overflows the writer
// at that count.
constexpr int32_t kMaxArrayWrite = 250;
// A full data packet is 6 + 3 * 2 + 250 * 8 = 2012 bytes, just within the 2048-byte buffer. A
// serial packet of 25 elements is 212 bytes.
constexpr uint32_t kChunkTcp = 250;
constexpr uint32_t kChunkSerial = 25;
constexpr uint8_t kLinkSerial = 1;
// Takes the place of the running number in the final data packet. Running numbers cannot reach it:
// 65536 elements in chunks of 25 make 2622 packets.
constexpr uint16_t kLastChunk = 0xFFFF;
constexpr size_t kMaxChunkedName = 1024;
constexpr uint32_t kIndexSpace = 65536;     // element indexes of the chunked write are u16
// One less than the local buffer in pax_get_stringtype, which keeps a byte for the NUL.
constexpr size_t kMaxTypeName = 95;

constexpr double kRawScale = 4294967296.0;  // 2^32
constexpr double kRawUnit = 2.3283064365386963e-10;  // 2^-32

// Double to raw element: x 2^32, truncated toward zero without snapping; false for NaN,
// infinity or a product outside the i64 range (the element would be meaningless).
bool to_raw(double value, int64_t& raw) { return pax::truncate_to(value * kRawScale, raw); }

// The product with a power of two is exact, so 6442450944 gives 1.5. Only the cast can round: a
// double holds 53 bits, so raw values beyond 2^53, which is 2097152.0, may lose their lowest
// fraction bits.
double from_raw(int64_t raw) { return static_cast<double>(raw) * kRawUnit; }

// Stops at the first value that cannot be converted and leaves raw partly written, so callers must
// drop raw on false. The count must already be checked against the size of raw, because nothing
// here limits it. A count of 0 succeeds.
bool to_raw_all(const double* values, int32_t count, int64_t* raw) {
  for (int32_t i = 0; i < count; ++i) {
    if (!to_raw(values[i], raw[i])) return false;
  }
  return true;
}

void from_raw_all(const int64_t* raw, uint32_t count, double* values) {
  for (uint32_t i = 0; i < count; ++i) values[i] = from_raw(raw[i]);
}

// The checks of an array write from doubles: name and values given, at most 250 values (the
// command layer refuses 0), each convertible.
bool array_to_raw(const char* name, const double* values, int32_t count, int64_t* raw) {
  // The order matters: the pointers and the count are tested before to_raw_all runs, since raw has
  // room for just kMaxArrayWrite elements in the callers.
  return name != nullptr && values != nullptr && count >= 0 && count <= kMaxArrayWrite && to_raw_all(values, count, raw);
}


// Reads a counted element reply (u32 count at 10, elements from 14) into raw; a reply
// without a count field holds no elements, one whose count exceeds what it carries is 503.
int take_elements(const uint8_t* reply, int64_t* raw, uint32_t& count) {
  const pax::ReplyReader r(reply);
  uint32_t n = 0;
  if (!r.field(0, n)) {
    count = 0;
    return kOk;
  }
  // The subtraction cannot wrap, because reading the count proved that the payload has at least 4
  // bytes. Dividing the space rather than multiplying n keeps a huge count from overflowing. A
  // reply of 30 bytes has 20 of payload, so it can hold (20 - 4) / 8 = 2 elements, and a count of
  // 3 is refused.
  if (n > (r.payload_size() - 4) / sizeof(int64_t)) return pax::kErrReply;
  // The bounds test above already covers this range, so the result of copy needs no check.
  r.copy(pax::kReplyHead + 4, raw, n * sizeof(int64_t));
  count = n;
  return kOk;
}

// Name-only request: the name without its NUL.
int send_name(uint16_t connect_no, uint16_t command, const char* name, uint8_t* reply) {
  // The name carries no length field and no terminator here, so its end is the end of the packet.
  // Callers check name for null first, and reply must hold kPacketBuffer bytes.
  uint8_t req[pax::kPacketBuffer];
  pax::PacketWriter w(req, sizeof req, command);
  w.bytes(name, std::strlen(name));
  return pax::send_packet(connect_no, w, reply);
}

// Reads into a local raw array first, so values is written only after a successful read. On
// failure n is 0 and values keeps its old contents.
int read_struct_converted(uint16_t connect_no, const char* name, uint32_t start, double* values, uint32_t& n) {
  int64_t raw[kLocalElements];
  n = 0;
  const int rc = RVPAX_ReadStruct(connect_no, name, start, raw, &n);
  if (rc != kOk) {
    n = 0;
    return rc;
  }
  from_raw_all(raw, n, values);
  return kOk;
}

// One data packet of the chunked write.
int send_chunk(uint16_t connect_no, uint16_t seq, uint16_t index, const int64_t* raw, uint16_t n) {
  // After the 6-byte head come seq, the index of the first element and the element count, each a
  // u16, then the elements from byte 12. The array name is not repeated, as the opening packet of
  // RVPAXModifyStruct has given it.
  uint8_t req[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(req, sizeof req, kCmdWriteStructChunked);
  w.put(seq).put(index).put(n).bytes(raw, n * sizeof(int64_t));
  return pax::send_packet(connect_no, w, reply);
}

// Looks the connection up anew on each call and does nothing when there is none, so a connection
// that goes away during a write does not break the progress update.
void set_progress(uint16_t connect_no, float value) {
  if (strModbusMConnect* c = pax::open_connection(connect_no)) c->m_fProgress.store(value);
}

// Sends count elements in packets sized for the link. With 600 elements from index 100 and chunks
// of 250, the packets hold 250, 250 and 100 elements at indexes 100, 350 and 600, numbered 1, 2
// and 0xFFFF. The first failure ends the loop, and packets sent before it are not taken back.
int write_chunks(uint16_t connect_no, const int64_t* raw, uint32_t start, uint32_t count) {
  const uint32_t chunk = pax::card(connect_no).link_type == kLinkSerial ? kChunkSerial : kChunkTcp;
  uint16_t seq = 1;
  int rc = kOk;
  for (uint32_t sent = 0; sent < count && rc == kOk; sent += chunk, ++seq) {
    const uint32_t rest = count - sent;
    // Using <= makes a chunk that exactly uses up the rest the last one: 500 elements give two
    // packets, the second marked 0xFFFF, with no empty packet after it.
    const uint32_t n = rest <= chunk ? rest : chunk;
    set_progress(connect_no, static_cast<float>(sent) / static_cast<float>(count));
    // The cast of the index loses nothing because RVPAXModifyStruct has checked that start + count
    // is at most 65536.
    rc = send_chunk(connect_no, rest <= chunk ? kLastChunk : seq, static_cast<uint16_t>(start + sent), raw + sent,
                    static_cast<uint16_t>(n));
  }
  // Reached after success and failure alike, so a progress of 0 means that no write is running,
  // not that the last one succeeded.
  set_progress(connect_no, 0.0f);
  return rc;
}

}  // namespace

extern "C" {

// The count is output only and is not taken as the capacity of raw: the array must have room for
// whatever the reply carries, up to 254 elements. On failure *count is left as it was.
int RVPAX_ReadVar(uint16_t connect_no, const char* name, int64_t* raw, int32_t* count) {
  if (name == nullptr || raw == nullptr || count == nullptr) return kErrArg;
  uint8_t reply[pax::kPacketBuffer];
  int rc = send_name(connect_no, kCmdReadVar, name, reply);
  if (rc != kOk) return rc;
  uint32_t n = 0;
  rc = take_elements(reply, raw, n);
  if (rc == kOk) *count = static_cast<int32_t>(n);
  return rc;
}

int RVPAX_ModifyVar(uint16_t connect_no, const char* name, const int64_t* raw, int32_t count) {
  if (name == nullptr || raw == nullptr || count < 0) return kErrArg;
  // An empty write succeeds without sending a packet, whereas RVPAX_ModifyStruct refuses a count
  // of 0.
  if (count == 0) return kOk;
  uint8_t req[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(req, sizeof req, kCmdModifyVar);
  // The elements come before the name, so the controller needs the count to find where the name
  // starts. Too many elements or too long a name turns the writer's ok() false.
  w.put(static_cast<uint32_t>(count)).bytes(raw, static_cast<size_t>(count) * sizeof(int64_t));
  w.bytes(name, std::strlen(name)).zeros(2);  // the name's NUL and one more zero byte
  return pax::send_packet(connect_no, w, reply);
}

int RVPAX_GetStringType(uint16_t connect_no, const char* name, int32_t* type, uint32_t* second) {
  if (name == nullptr || type == nullptr) return kErrArg;
  uint8_t reply[pax::kPacketBuffer];
  const int rc = send_name(connect_no, kCmdGetStringType, name, reply);
  if (rc != kOk) return rc;
  const pax::ReplyReader r(reply);
  int32_t t = 0;
  uint32_t s = 0;
  // The second field is demanded only when the caller asks for it, so a reply with the type alone
  // is enough otherwise. Both are decoded before either output is written, which leaves the two
  // untouched on a short reply.
  if (!r.field(0, t) || (second != nullptr && !r.field(4, s))) return pax::kErrReply;
  *type = t;
  if (second != nullptr) *second = s;
  return kOk;
}

int RVPAX_ReadStructSet(uint16_t connect_no, const char* name) {
  if (name == nullptr) return kErrArg;
  uint8_t reply[pax::kPacketBuffer];
  // Only the return code matters to the caller; the reply contents are dropped.
  return send_name(connect_no, kCmdReadStructSet, name, reply);
}

int RVPAX_ReadStruct(uint16_t connect_no, const char* name, uint32_t start, int64_t* raw, uint32_t* count) {
  if (name == nullptr || raw == nullptr || count == nullptr) return kErrArg;
  uint8_t req[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(req, sizeof req, kCmdReadStruct);
  // Unlike in send_name, the terminating NUL is part of this request.
  w.put(start).bytes(name, std::strlen(name) + 1);
  int rc = pax::send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  uint32_t n = 0;
  rc = take_elements(reply, raw, n);
  if (rc == kOk) *count = n;
  return rc;
}

int RVPAX_ModifyStruct(uint16_t connect_no, const char* name, uint32_t start, const int64_t* raw, int32_t count) {
  if (name == nullptr || raw == nullptr || count <= 0) return kErrArg;
  uint8_t req[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(req, sizeof req, kCmdModifyStruct);
  w.put(start).put(static_cast<uint32_t>(count)).bytes(raw, static_cast<size_t>(count) * sizeof(int64_t));
  w.bytes(name, std::strlen(name) + 1);
  return pax::send_packet(connect_no, w, reply);
}

int RVPAXModifyStruct(uint16_t connect_no, const char* name, const int64_t* raw, uint32_t start, uint32_t count) {
  // Tested before the arguments, so a missing connection is reported even when the arguments are
  // wrong too.
  if (pax::open_connection(connect_no) == nullptr) return pax::kErrNoConnection;
  if (raw == nullptr || count == 0 || name == nullptr) return kErrArg;
  const size_t name_len = std::strlen(name);
  if (name_len > kMaxChunkedName) return kErrNameTooLong;
  // Testing start first keeps the subtraction from wrapping. With start 65500 the largest accepted
  // count is 36.
  if (start >= kIndexSpace || count > kIndexSpace - start) return kErrArg;
  uint8_t req[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(req, sizeof req, kCmdWriteStructChunked);
  // Packet 0 opens the transfer and is the only one with the name, so it must succeed before any
  // elements are sent. With the longest name it takes 6 + 2 + 1025 = 1033 bytes.
  w.put(static_cast<uint16_t>(0)).bytes(name, name_len + 1);
  const int rc = pax::send_packet(connect_no, w, reply);
  return rc != kOk ? rc : write_chunks(connect_no, raw, start, count);
}

uint16_t pax_read_var(uint16_t ConnectNo, const char* name, int64_t* raw, int32_t* count) {
  if (pax::bad_connect(ConnectNo)) return pax::kErrNoConnection;
  // A null count is not tested here; RVPAX_ReadVar refuses it with the same code.
  if (name == nullptr || raw == nullptr) return kErrArg;
  return pax::api_result(RVPAX_ReadVar(ConnectNo, name, raw, count));
}

uint16_t pax_read_var_ex(uint16_t ConnectNo, const char* name, double* values, uint32_t* count) {
  if (pax::bad_connect(ConnectNo)) return pax::kErrNoConnection;
  if (name == nullptr || values == nullptr) return kErrArg;
  int64_t raw[kLocalElements];
  int32_t n = 0;
  const int rc = RVPAX_ReadVar(ConnectNo, name, raw, &n);
  // After a failed read this is 0, so nothing is converted and the caller's count, if given,
  // becomes 0.
  const uint32_t converted = rc == kOk ? static_cast<uint32_t>(n) : 0;
  from_raw_all(raw, converted, values);
  if (count != nullptr) *count = converted;
  return pax::api_result(rc);
}

uint16_t pax_modify_var(uint16_t ConnectNo, const char* name, const int64_t* raw, int32_t count) {
  if (pax::bad_connect(ConnectNo)) return pax::kErrNoConnection;
  // Only the upper limit is tested here. RVPAX_ModifyVar refuses a negative count and accepts 0
  // without sending.
  if (name == nullptr || raw == nullptr || count > kMaxVarWrite) return kErrArg;
  return pax::api_result(RVPAX_ModifyVar(ConnectNo, name, raw, count));
}

uint16_t pax_modify_var_ex(uint16_t ConnectNo, const char* varstring, const double* values, int32_t count) {
  int rc = kOk;
  int64_t raw[kMaxVarWrite];
  if (pax::bad_connect(ConnectNo)) {
    rc = pax::kErrNoConnection;
  } else if (varstring == nullptr || values == nullptr || count > kMaxVarWrite || count < 0 ||
             !to_raw_all(values, count, raw)) {
    rc = kErrArg;
  } else {
    rc = RVPAX_ModifyVar(ConnectNo, varstring, raw, count);
  }
  const uint16_t result = pax::api_result(rc);
  // Runs for refused calls as well, so values may be null or empty here and 0.0 stands in for the
  // first value.
  pax::trace(result, "%s,L:%u,pax_modify_var_ex:ConnectNo:%d,varstring:%s,var[0]:%f,varnum:%d,return:%d\r\n",
             kTraceSrc, __LINE__, ConnectNo, trace_text(varstring),
             values != nullptr && count > 0 ? values[0] : 0.0, count, result);
  return result;
}

uint16_t pax_read_array(uint16_t ConnectNo, const char* name, uint32_t index, int64_t* raw, uint32_t* count) {
  int rc = kOk;
  if (pax::bad_connect(ConnectNo)) {
    rc = pax::kErrNoConnection;
  } else if (name == nullptr || raw == nullptr) {
    rc = kErrArg;
  } else {
    rc = RVPAX_ReadStruct(ConnectNo, name, index, raw, count);
  }
  const uint16_t result = pax::api_result(rc);
  // Reading *count is allowed only on kOk, since RVPAX_ReadStruct fails with kErrArg when count is
  // null.
  pax::trace(result, "%s,L:%u,pax_read_array:ConnectNo:%d,name:%s,index:%d,var:,num:%d,return:%d\r\n", kTraceSrc,
             __LINE__, ConnectNo, trace_text(name), index, rc == kOk ? *count : 0u, result);
  return result;
}

uint16_t pax_read_array_ex(uint16_t ConnectNo, const char* name, uint32_t index, double* values, int32_t* count) {
  int rc = kOk;
  uint32_t n = 0;
  if (pax::bad_connect(ConnectNo)) {
    rc = pax::kErrNoConnection;
  } else if (name == nullptr || values == nullptr) {
    rc = kErrArg;
  } else {
    rc = read_struct_converted(ConnectNo, name, index, values, n);
    // Set after a failed read too, then to 0. A bad connection or argument leaves the caller's
    // count untouched.
    if (count != nullptr) *count = static_cast<int32_t>(n);
  }
  const uint16_t result = pax::api_result(rc);
  pax::trace(result, "%s,L:%u,pax_read_array_ex:ConnectNo:%d,name:%s,index:%d,var:,num:%d,return:%d\r\n",
             kTraceSrc, __LINE__, ConnectNo, trace_text(name), index, n, result);
  return result;
}

uint16_t pax_modify_array(uint16_t ConnectNo, const char* name, uint32_t index, const int64_t* raw, int32_t count) {
  if (pax::bad_connect(ConnectNo)) return pax::kErrNoConnection;
  if (name == nullptr || raw == nullptr || count > kMaxArrayWrite) return kErrArg;
  return pax::api_result(RVPAX_ModifyStruct(ConnectNo, name, index, raw, count));
}

uint16_t pax_modify_array_ex(uint16_t ConnectNo, const char* name, uint32_t index, const double* values,
                             int32_t count) {
  if (pax::bad_connect(ConnectNo)) return pax::kErrNoConnection;
  int64_t raw[kMaxArrayWrite];
  // A value that cannot be converted fails the whole call before anything is sent.
  if (!array_to_raw(name, values, count, raw)) return kErrArg;
  return pax::api_result(RVPAX_ModifyStruct(ConnectNo, name, index, raw, count));
}

uint16_t pax_write_array(uint16_t ConnectNo, const char* name, uint32_t start, const int64_t* raw, int32_t count) {
  if (pax::bad_connect(ConnectNo)) return pax::kErrNoConnection;
  // A negative count is refused before the cast to unsigned. Zero passes here and is refused by
  // RVPAXModifyStruct.
  if (name == nullptr || raw == nullptr || count > kMaxArrayWrite || count < 0) return kErrArg;
  return pax::api_result(RVPAXModifyStruct(ConnectNo, name, raw, start, static_cast<uint32_t>(count)));
}

uint16_t pax_write_array_ex(uint16_t ConnectNo, const char* name, uint32_t start, const double* values,
                            int32_t count) {
  if (pax::bad_connect(ConnectNo)) return pax::kErrNoConnection;
  int64_t raw[kMaxArrayWrite];
  if (!array_to_raw(name, values, count, raw)) return kErrArg;
  // With at most 250 elements this is the opening packet and one data packet, or up to ten data
  // packets of 25 on a serial link.
  return pax::api_result(RVPAXModifyStruct(ConnectNo, name, raw, start, static_cast<uint32_t>(count)));
}

uint16_t pax_get_stringtype(uint16_t ConnectNo, const char* name, int32_t* type, uint32_t* second) {
  if (pax::bad_connect(ConnectNo)) return pax::kErrNoConnection;
  if (name == nullptr) return kErrArg;
  char upper[kMaxTypeName + 1];
  // The scan stops after 96 bytes, so an overlong name is noticed without looking for its end.
  const size_t n = strnlen(name, kMaxTypeName + 1);
  if (n > kMaxTypeName) return kErrArg;
  // Runs through i == n to copy the NUL as well; with 95 characters that fills upper[95], the last
  // byte. Only ASCII letters change, independent of the locale.
  for (size_t i = 0; i <= n; ++i) {
    const char ch = name[i];
    upper[i] = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
  }
  return pax::api_result(RVPAX_GetStringType(ConnectNo, upper, type, second));
}

// Answers without checking the connection or sending anything.
uint16_t pax_set_array(uint16_t /*ConnectNo*/) { return pax::kErrObsolete; }

}  // extern "C"
