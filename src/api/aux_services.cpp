// Pass-through services: dispensing and jog profiles (32-bit words and 24-byte records the
// controller defines), the user library on the controller, and the controller's serial ports.
#include <cstring>
#include <iterator>

#include "api/common.h"
#include "api/fixed_reply.h"
#include "pax/pax_aux.h"
#include "support/trace.h"

namespace pax {
namespace {

// Turns the exported dispensing, jog, user library and serial port calls into controller requests
// and unpacks their replies. An exported function gathers its arguments and hands them to a helper
// in the unnamed namespace, which packs them into 32-bit words or a byte packet and sends that.
// The helpers return an int code, which api_result turns into the uint16_t the caller sees,
// directly or by way of traced. Results reach the caller's pointers only after the exchange has
// succeeded, and a null output pointer is skipped. No state is kept here between calls.
enum : uint16_t {
  kCmdComSetMode = 4000,
  kCmdComRead = 4001,
  kCmdComWrite = 4002,
  kCmdGlueSetProcess = 5100,
  kCmdGlueGetProcess = 5101,
  kCmdGlueSetDrop = 5102,
  kCmdGlueGetDrop = 5103,
  kCmdGlueSetSpeed = 5104,
  kCmdGlueGetSpeed = 5105,
  kCmdSetJogProfile = 5200,
  kCmdGetJogProfile = 5201,
  kCmdUserlibLoad = 11000,
  kCmdUserlibSetParameter = 11001,
  kCmdUserlibGetParameter = 11002,
};

// Records are copied as raw bytes into whole words, so this size must stay a multiple of 4: 24 / 4
// = 6 words.
constexpr size_t kRecordBytes = 24;
constexpr uint32_t kRecordWords = kRecordBytes / sizeof(uint32_t);
// Passed to read_counted as the room of a process profile reply, one word above the seven floats
// that are delivered; the speed profile passes exactly its six.
constexpr uint32_t kProcessRoom = 8;
constexpr uint32_t kSpeedWords = 6;
constexpr uint32_t kDropFloats = 3;
// 1 + 3 + 6 = 10 words, with the record starting at word 4. set_drop and get_drop both rely on
// this order.
constexpr uint32_t kDropWords = 1 + kDropFloats + kRecordWords;  // index, floats, record
// 2 * 6 + 1 = 13 words. The profile index is not among them: it travels in front of the block as a
// separate value.
constexpr uint32_t kJogWords = 2 * kRecordWords + 1;               // record A, record B, float
constexpr uint32_t kMaxUserlibParameter = 2034;  // behind the head and the type word
constexpr uint16_t kMaxComBytes = 512;
constexpr size_t kComAnswer = sizeof(uint16_t);

// Copies the bit pattern rather than the numeric value: 1.0f becomes 0x3F800000, where a cast
// would give 1.
uint32_t float_word(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}
// The inverse of float_word: 0x3F800000 becomes 1.0f again.
float word_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

// Floats out as the words that carry them, behind the u32 index.
template <size_t N>
int set_floats(uint16_t connect_no, uint16_t command, uint32_t index, const float (&values)[N]) {
  // N is deduced from the caller's array, so the word count follows the argument list: 7 for a
  // process profile, 6 for a speed profile.
  uint32_t words[N];
  for (size_t i = 0; i < N; ++i) words[i] = float_word(values[i]);
  return RVPAX_Send32Data32NMsg(connect_no, command, index, words, static_cast<uint16_t>(N));
}

// Words back into the outputs that were given.
template <size_t N>
void deliver_floats(const uint32_t* words, float* const (&outs)[N]) {
  for (size_t i = 0; i < N; ++i) {
    // A skipped output still uses up its word, so the outputs behind it keep their places.
    if (outs[i] != nullptr) *outs[i] = word_float(words[i]);
  }
}

// Reads N words for the profile at index. The outputs are touched only when the read succeeds, so
// after an error the caller's floats hold what they held before.
template <size_t N>
int get_floats(uint16_t connect_no, uint16_t command, uint32_t index, uint32_t room, float* const (&outs)[N]) {
  uint32_t words[N] = {};
  const int rc = read_counted(connect_no, command, words, static_cast<uint32_t>(N), room, index);
  if (rc == kOk) deliver_floats(words, outs);
  return rc;
}

// Here the index is word 0 of the block itself, unlike the process and speed profiles, where it
// goes in front. Words 1 to 3 are the floats and words 4 to 9 the record, which must not be null.
int set_drop(uint16_t connect_no, uint16_t index, const void* record, const float (&values)[kDropFloats]) {
  if (record == nullptr) return kErrArg;
  uint32_t words[kDropWords] = {index};
  for (size_t i = 0; i < kDropFloats; ++i) words[1 + i] = float_word(values[i]);
  std::memcpy(words + 1 + kDropFloats, record, kRecordBytes);
  return RVPAX_SendData32NMsg(connect_no, kCmdGlueSetDrop, words, static_cast<uint16_t>(kDropWords));
}

// The request names no profile: the controller answers with one, and its index comes back in word
// 0 as an output.
int get_drop(uint16_t connect_no, int16_t* index, float* const (&outs)[kDropFloats], void* record) {
  uint32_t words[kDropWords] = {};
  const int rc = read_counted(connect_no, kCmdGlueGetDrop, words, kDropWords, kDropWords);
  if (rc != kOk) return rc;
  // Only the low 16 bits are kept, and the output is signed, so a word of 0xFFFF arrives as -1.
  deliver(index, static_cast<uint16_t>(words[0]));
  deliver_floats(words + 1, outs);
  if (record != nullptr) std::memcpy(record, words + 1 + kDropFloats, kRecordBytes);
  return kOk;
}

// Both records are required because both are copied in full: A fills words 0 to 5, B words 6 to
// 11, and the float is word 12.
int set_jog(uint16_t connect_no, uint16_t index, const void* a, const void* b, float value) {
  if (a == nullptr || b == nullptr) return kErrArg;
  uint32_t words[kJogWords];
  std::memcpy(words, a, kRecordBytes);
  std::memcpy(words + kRecordWords, b, kRecordBytes);
  words[2 * kRecordWords] = float_word(value);
  return RVPAX_Send32Data32NMsg(connect_no, kCmdSetJogProfile, index, words, static_cast<uint16_t>(kJogWords));
}

// Splits the block that set_jog builds. Unlike there, either record pointer may be null when the
// caller does not want that part.
int get_jog(uint16_t connect_no, uint16_t index, void* a, void* b, float* value) {
  uint32_t words[kJogWords] = {};
  const int rc = read_counted(connect_no, kCmdGetJogProfile, words, kJogWords, kJogWords, uint32_t{index});
  if (rc != kOk) return rc;
  if (a != nullptr) std::memcpy(a, words, kRecordBytes);
  if (b != nullptr) std::memcpy(b, words + kRecordWords, kRecordBytes);
  deliver(value, word_float(words[2 * kRecordWords]));
  return kOk;
}

// One trace line of the connection number and result.
uint16_t traced(const char* name, uint16_t connect_no, int rc) {
  // __LINE__ is the line of this statement whichever function called, so the name is what tells
  // the calls apart in the trace.
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,return:%d\r\n", kTraceSrc, __LINE__, name, connect_no, rc);
  return api_result(rc);
}

// ---- user library ----

int userlib_load(uint16_t connect_no, const char* name) {
  // Must come before strlen, which would read through the null pointer.
  if (name == nullptr) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdUserlibLoad);
  // The terminating zero is sent too: a name of 3 characters adds 4 bytes.
  w.bytes(name, std::strlen(name) + 1);
  return send_packet(connect_no, w, reply);
}

int userlib_set(uint16_t connect_no, uint32_t type, const uint8_t* parameter, uint32_t length) {
  // A null parameter is accepted only with length 0. The upper limit also keeps the cast to
  // uint16_t below from cutting the length.
  if (length > kMaxUserlibParameter || (parameter == nullptr && length != 0)) return kErrArg;
  return RVPAX_Send32DataNMsg(connect_no, kCmdUserlibSetParameter, type, parameter, static_cast<uint16_t>(length));
}

// n = the bytes received (0 unless the call succeeds).
int userlib_get(uint16_t connect_no, uint32_t type, uint8_t* parameter, uint32_t length, size_t& n) {
  // Cleared before the first return, so the caller's trace does not look at the buffer after a
  // refused or failed call.
  n = 0;
  if (parameter == nullptr && length != 0) return kErrArg;
  uint8_t reply[kPacketBuffer];
  // The request carries the type and the wanted length, each as a u32.
  const int rc = exchange_fields(connect_no, kCmdUserlibGetParameter, reply, type, length);
  if (rc != kOk) return rc;
  size_t got = 0;
  const int taken = take_run(ReplyReader(reply), parameter, length, got);
  // n receives the count that really arrived, which is why it is kept apart from the requested
  // length.
  if (taken == kOk) n = got;
  return taken;
}

// The first parameter byte a trace line shows: 0 when there is none.
unsigned first_byte(const uint8_t* p, size_t n) { return p != nullptr && n != 0 ? p[0] : 0; }

// ---- serial ports ----

int com_read(uint16_t connect_no, uint16_t port, uint16_t count, uint8_t* data, uint16_t* received) {
  // At most 512 bytes may be asked for, and a null buffer is accepted only when nothing is asked
  // for.
  if (count > kMaxComBytes || (data == nullptr && count != 0)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(connect_no, kCmdComRead, reply, port, count);
  if (rc != kOk) return rc;
  size_t n = 0;
  const int taken = take_run(ReplyReader(reply), data, count, n);
  // The byte count goes out only after the data was taken; on an error *received stays as it was.
  if (taken == kOk) deliver(received, n);
  return taken;
}

// port, length, then the bytes padded with a zero to whole u16 values.
int com_write(uint16_t connect_no, uint16_t port, uint16_t length, const uint8_t* data, uint16_t* answer) {
  if (length > kMaxComBytes || (data == nullptr && length != 0)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdComWrite);
  // The length field keeps the unpadded count: 5 bytes travel as 2 + 2 + 5 + 1 = 10 bytes with
  // length 5, while 4 bytes need no padding.
  w.put(port).put(length).bytes(data, length).zeros(length % 2);
  const int rc = send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  uint8_t value[kComAnswer] = {};
  size_t n = 0;
  const int taken = take_run(ReplyReader(reply), value, sizeof value, n);
  // An empty answer is no error: the call succeeds and *answer stays unchanged.
  if (taken == kOk && n != 0 && answer != nullptr) {
    uint16_t a = 0;
    // a starts at zero and only n bytes are copied, so a one-byte answer leaves the other byte 0.
    std::memcpy(&a, value, n);
    *answer = a;
  }
  return taken;
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::bad_connect;
using pax::kErrNoConnection;
using pax::kErrObsolete;
using pax::kTraceSrc;
using pax::trace;

extern "C" {

// ---- dispensing profiles ----

PAX_API uint16_t pax_glue_set_process_profile(uint16_t ConnectNo, uint32_t index, float value1, float value2,
                                              float value3, float value4, float value5, float value6, float value7) {
  // The array order is the wire order, so it must match the order of outs in
  // pax_glue_get_process_profile.
  const float v[] = {value1, value2, value3, value4, value5, value6, value7};
  return pax::traced("pax_glue_set_process_profile", ConnectNo,
                     pax::set_floats(ConnectNo, pax::kCmdGlueSetProcess, index, v));
}

PAX_API uint16_t pax_glue_get_process_profile(uint16_t ConnectNo, uint32_t index, float* value1, float* value2,
                                              float* value3, float* value4, float* value5, float* value6,
                                              float* value7) {
  float* const outs[] = {value1, value2, value3, value4, value5, value6, value7};
  return pax::traced("pax_glue_get_process_profile", ConnectNo,
                     pax::get_floats(ConnectNo, pax::kCmdGlueGetProcess, index, pax::kProcessRoom, outs));
}

PAX_API uint16_t pax_glue_set_speed_profile(uint16_t ConnectNo, uint32_t index, float value1, float value2,
                                            float value3, float value4, float value5, float value6) {
  const float v[] = {value1, value2, value3, value4, value5, value6};
  return pax::traced("pax_glue_set_speed_profile", ConnectNo,
                     pax::set_floats(ConnectNo, pax::kCmdGlueSetSpeed, index, v));
}

PAX_API uint16_t pax_glue_get_speed_profile(uint16_t ConnectNo, uint32_t index, float* value1, float* value2,
                                            float* value3, float* value4, float* value5, float* value6) {
  // Same order as the values in pax_glue_set_speed_profile; swapping two entries would swap the
  // caller's results.
  float* const outs[] = {value1, value2, value3, value4, value5, value6};
  return pax::traced("pax_glue_get_speed_profile", ConnectNo,
                     pax::get_floats(ConnectNo, pax::kCmdGlueGetSpeed, index, pax::kSpeedWords, outs));
}

PAX_API uint16_t pax_glue_set_drop_profile(uint16_t ConnectNo, uint16_t index, const void* record, float value1,
                                           float value2, float value3) {
  const float v[] = {value1, value2, value3};
  return pax::traced("pax_glue_set_drop_profile", ConnectNo, pax::set_drop(ConnectNo, index, record, v));
}

// index is an output here, not a selector as in pax_glue_set_drop_profile.
PAX_API uint16_t pax_glue_get_drop_profile(uint16_t ConnectNo, int16_t* index, float* value1, float* value2,
                                           float* value3, void* record) {
  float* const outs[] = {value1, value2, value3};
  return pax::traced("pax_glue_get_drop_profile", ConnectNo, pax::get_drop(ConnectNo, index, outs, record));
}

// ---- jog profile ----

PAX_API uint16_t pax_sys_set_jog_profile(uint16_t ConnectNo, uint16_t index, const void* record_a,
                                         const void* record_b, float value) {
  return pax::traced("pax_sys_set_jog_profile", ConnectNo, pax::set_jog(ConnectNo, index, record_a, record_b, value));
}

PAX_API uint16_t pax_sys_get_jog_profile(uint16_t ConnectNo, uint16_t index, void* record_a, void* record_b,
                                         float* value) {
  return pax::traced("pax_sys_get_jog_profile", ConnectNo, pax::get_jog(ConnectNo, index, record_a, record_b, value));
}

// Answers kErrObsolete without looking at its arguments or sending a request.
PAX_API uint16_t pax_config_can_profile(uint16_t, const char*, const char*) { return kErrObsolete; }

// ---- user library ----

PAX_API uint16_t pax_userlib_loadlibrary(uint16_t ConnectNo, const char* pLibname) {
  // The connection is judged first, so a bad number combined with a null name reports
  // kErrNoConnection.
  const int rc = bad_connect(ConnectNo) ? kErrNoConnection : pax::userlib_load(ConnectNo, pLibname);
  // This line is also reached with a null name, after userlib_load has refused it, so the name
  // goes through trace_text instead of straight to %s.
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,pLibname:%s,return:%d\r\n", kTraceSrc, __LINE__, "pax_userlib_loadlibrary",
        ConnectNo, pax::trace_text(pLibname), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_userlib_set_parameter(uint16_t ConnectNo, uint32_t type, const uint8_t* pParameter,
                                           uint32_t length) {
  const int rc = bad_connect(ConnectNo) ? kErrNoConnection : pax::userlib_set(ConnectNo, type, pParameter, length);
  // Refused calls are traced as well; first_byte reads the buffer only when the pointer is set and
  // the length is not 0.
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,type:%d,pParameter:%X,length:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_userlib_set_parameter", ConnectNo, type, pax::first_byte(pParameter, length), length, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_userlib_get_parameter(uint16_t ConnectNo, uint32_t type, uint8_t* pParameter, uint32_t length) {
  size_t n = 0;
  const int rc =
      bad_connect(ConnectNo) ? kErrNoConnection : pax::userlib_get(ConnectNo, type, pParameter, length, n);
  // Traces the first byte received, judged by n, next to the length that was requested.
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,type:%d,pParameter:%X,length:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_userlib_get_parameter", ConnectNo, type, pax::first_byte(pParameter, n), length, rc);
  return api_result(rc);
}

// ---- serial ports: no connection check of their own, no trace ----

PAX_API uint16_t pax_com_set_mode(uint16_t ConnectNo, uint16_t port, uint16_t mode) {
  // The array order is the request order: port, then mode, as two u16 values.
  const uint16_t values[] = {port, mode};
  return api_result(RVPAX_SendData16NMsg(ConnectNo, pax::kCmdComSetMode, values, 2));
}

PAX_API uint16_t pax_com_read(uint16_t ConnectNo, uint16_t port, uint16_t count, uint8_t* data, uint16_t* received) {
  return api_result(pax::com_read(ConnectNo, port, count, data, received));
}

PAX_API uint16_t pax_com_write(uint16_t ConnectNo, uint16_t port, uint16_t length, const uint8_t* data,
                               uint16_t* answer) {
  return api_result(pax::com_write(ConnectNo, port, length, data, answer));
}

}  // extern "C"
