// Register access: coils and holding registers by address, 32-bit values as register pairs,
// and the controller's persistent register memory (commands 380 and 381).
#include <cstring>

#include "support/result.h"
#include "pax/pax_command.h"
#include "pax/pax_modbus.h"
#include "support/trace.h"
#include "transport/connection.h"

namespace pax {
namespace {

constexpr uint16_t kCmdPersistentWrite = 380;
constexpr uint16_t kCmdPersistentRead = 381;
// Also sizes the stack buffers of both persistent calls, so raising it makes those frames larger.
constexpr uint64_t kPersistentMax = 1024;  // bytes per call
// 49 values become 98 registers, the size of the staging arrays in set_pairs and get_pairs.
constexpr uint16_t kPairMax = 49;          // 32-bit values per call
// The request carries the address as a u32, so a 64-bit argument is checked against this before it
// is narrowed.
constexpr uint64_t kAddressMax = 0xFFFFFFFFu;

// One typed area of the persistent memory: byte address of element 0, element width, count.
struct Area {
  uint64_t base;
  uint64_t width;
  uint64_t elements;
};
// The four areas lie end to end, each 0x8000 bytes long: 8192 floats of 4 bytes from 0x8000 end at
// 0x10000, where the integers begin. Changing a width or an element count means checking the next
// base as well.
constexpr Area kByteArea{0x0000, 1, 32768};
constexpr Area kFloatArea{0x8000, 4, 8192};
constexpr Area kIntArea{0x10000, 4, 8192};
constexpr Area kShortArea{0x18000, 2, 16384};

// A null pointer is accepted when the count is 0, because nothing will be read or written through
// it.
bool missing(const void* data, uint64_t count) { return data == nullptr && count > 0; }

// Written so that no sum can wrap: count is compared with the room left behind index.
bool inside(const Area& area, uint64_t index, uint64_t count) {
  // The first test keeps the subtraction from going below zero. For bytes, index 32767 leaves room
  // for 1, so a count of 2 fails; index 32768 fails even with a count of 0.
  return index < area.elements && count <= area.elements - index;
}

// Runs op on the open connection of connect_no; 9 when there is none, 2 for missing data.
template <class Op>
int on_connection(uint16_t connect_no, const void* data, uint16_t count, Op op) {
  // The connection is looked up before the data is checked, so a call with both wrong reports
  // kErrNoConnection.
  strModbusMConnect* conn = open_connection(connect_no);
  if (conn == nullptr) return kErrNoConnection;
  if (missing(data, count)) return kErrArg;
  return op(conn);
}

// 32-bit values as register pairs: the value's memory image split into u16 halves, low first.
template <class T>
uint16_t set_pairs(uint16_t connect_no, uint16_t start, uint16_t count, const T* values) {
  static_assert(sizeof(T) == 4);
  // Unlike the plain register calls, a null pointer is refused here even for a count of 0, and bad
  // arguments are reported before the connection is looked at. The limit must be tested before the
  // copy, since staging holds just 98 halves.
  if (values == nullptr || count > kPairMax) return static_cast<uint16_t>(kErrArg);
  int16_t staging[2 * kPairMax];
  // The order of the halves follows the host's byte order. On a little-endian host 1.0f, stored as
  // 0x3F800000, gives 0x0000 in the first register and 0x3F80 in the second.
  std::memcpy(staging, values, size_t{count} * sizeof(T));
  return pax_set_modbus_4x(connect_no, start, static_cast<uint16_t>(2 * count), staging);
}

template <class T>
uint16_t get_pairs(uint16_t connect_no, uint16_t start, uint16_t count, T* values) {
  static_assert(sizeof(T) == 4);
  if (values == nullptr || count > kPairMax) return static_cast<uint16_t>(kErrArg);
  int16_t staging[2 * kPairMax];
  const uint16_t rc = pax_get_modbus_4x(connect_no, start, static_cast<uint16_t>(2 * count), staging);
  // The reply lands in staging first, so the caller's values stay untouched when the read fails.
  if (rc == kOk) std::memcpy(values, staging, size_t{count} * sizeof(T));
  return rc;
}

// Turns an element index into a byte address and passes it to the raw call: float index 3 with
// count 2 becomes address 0x800C and 8 bytes. The area check comes first, which keeps both
// products small. The limit of 1024 bytes per call is applied later, in persistent_guard.
uint16_t set_area(uint16_t connect_no, const Area& area, uint64_t index, uint64_t count, const void* data) {
  if (bad_connect(connect_no)) return static_cast<uint16_t>(kErrNoConnection);
  if (!inside(area, index, count)) return static_cast<uint16_t>(kErrArg);
  return pax_set_persistent_reg(connect_no, area.base + area.width * index, area.width * count, data);
}

// The read counterpart of set_area, with the same order of checks and the same address arithmetic.
// The bytes are copied into the elements as they arrive, without any conversion.
uint16_t get_area(uint16_t connect_no, const Area& area, uint64_t index, uint64_t count, void* data) {
  if (bad_connect(connect_no)) return static_cast<uint16_t>(kErrNoConnection);
  if (!inside(area, index, count)) return static_cast<uint16_t>(kErrArg);
  return pax_get_persistent_reg(connect_no, area.base + area.width * index, area.width * count,
                                static_cast<uint8_t*>(data));
}

// Guards shared by both persistent calls: 9, then 2 for a count, address or pointer out of range.
int persistent_guard(uint16_t connect_no, uint64_t address, uint64_t n, const void* data) {
  // The connection number is judged first, so it decides the result when the other arguments are
  // wrong too.
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (n > kPersistentMax || address > kAddressMax || missing(data, n)) return kErrArg;
  return kOk;
}

}  // namespace
}  // namespace pax

using pax::kTraceSrc;

extern "C" {

// The lambda captures by reference, which works because on_connection runs it before returning.
PAX_API int RVPAXModbus_Set0x(uint16_t connect_no, uint16_t start, uint16_t count, const uint8_t* bits) {
  return pax::on_connection(connect_no, bits, count,
                            [&](strModbusMConnect* c) { return ModbusMConnect_SendSet0x(c, start, count, bits); });
}
PAX_API int RVPAXModbus_Get0x(uint16_t connect_no, uint16_t start, uint16_t count, uint8_t* bits) {
  return pax::on_connection(connect_no, bits, count,
                            [&](strModbusMConnect* c) { return ModbusMConnect_SendGet0x(c, start, count, bits); });
}
PAX_API int RVPAXModbus_Set4x(uint16_t connect_no, uint16_t start, uint16_t count, const uint16_t* values) {
  return pax::on_connection(connect_no, values, count,
                            [&](strModbusMConnect* c) { return ModbusMConnect_SendSet4x(c, start, count, values); });
}
PAX_API int RVPAXModbus_Get4x(uint16_t connect_no, uint16_t start, uint16_t count, uint16_t* values) {
  return pax::on_connection(connect_no, values, count,
                            [&](strModbusMConnect* c) { return ModbusMConnect_SendGet4x(c, start, count, values); });
}

PAX_API uint16_t pax_set_modbus_0x(uint16_t connect_no, uint16_t start, uint16_t inum, const char* pdata) {
  const uint16_t rc = pax::api_result(RVPAXModbus_Set0x(connect_no, start, inum, reinterpret_cast<const uint8_t*>(pdata)));
  // The transfer is already done at this point; what follows only writes the trace and leaves rc
  // as it is.
  if (!pax::trace_wanted(rc)) return rc;
  // pdata[0] must not be read when the pointer is null or the caller passed no coils, so this form
  // leaves the data out.
  if (pdata == nullptr || inum == 0) {
    pax::trace(rc, "%s,L:%u,pax_set_modbus_0x:ConnectNo:%d,start:%d,inum:%d,return:%d\r\n", kTraceSrc,
               unsigned{__LINE__}, connect_no, start, inum, rc);
    return rc;
  }
  // Reading through uint8_t makes a byte such as 0xFF trace as 255, even where char is signed.
  const auto* bytes = reinterpret_cast<const uint8_t*>(pdata);
  pax::trace(rc, "%s,L:%u,pax_set_modbus_0x:ConnectNo:%d,start:%d,inum:%d,pdata[0]=%d,return:%d\r\n", kTraceSrc,
             unsigned{__LINE__}, connect_no, start, inum, bytes[0], rc);
  // Coils are packed eight to a byte, so the count is rounded up: 10 coils give 17 / 8 = 2 bytes.
  // The sum is done in int and cannot wrap at 65535.
  for (int i = 0; i < (inum + 7) / 8; ++i) {
    pax::trace(rc, "%s,L:%u,pax_set_modbus_0x:pdata[%d]=%d\r\n", kTraceSrc, unsigned{__LINE__}, i, bytes[i]);
  }
  return rc;
}

PAX_API uint16_t pax_get_modbus_0x(uint16_t connect_no, uint16_t start, uint16_t inum, uint8_t* pdata) {
  return pax::api_result(RVPAXModbus_Get0x(connect_no, start, inum, pdata));
}

PAX_API uint16_t pax_set_modbus_4x(uint16_t connect_no, uint16_t start, uint16_t inum, const int16_t* pdata) {
  // The registers are handled as unsigned from here on, so a value of -1 shows as 65535 in the
  // trace.
  const auto* values = reinterpret_cast<const uint16_t*>(pdata);
  const uint16_t rc = pax::api_result(RVPAXModbus_Set4x(connect_no, start, inum, values));
  if (!pax::trace_wanted(rc)) return rc;
  // As for coils, the first value is read only when there is one.
  if (values == nullptr || inum == 0) {
    pax::trace(rc, "%s,L:%u,pax_set_modbus_4x:ConnectNo:%d,start:%d,inum:%d,return:%d\r\n", kTraceSrc,
               unsigned{__LINE__}, connect_no, start, inum, rc);
    return rc;
  }
  pax::trace(rc, "%s,L:%u,pax_set_modbus_4x:ConnectNo:%d,start:%d,inum:%d,pdata[0]=%d,return:%d\r\n", kTraceSrc,
             unsigned{__LINE__}, connect_no, start, inum, values[0], rc);
  for (int i = 0; i < inum; ++i) {
    pax::trace(rc, "%s,L:%u,pax_set_modbus_4x:pdata[%d]=%d\r\n", kTraceSrc, unsigned{__LINE__}, i, values[i]);
  }
  return rc;
}

PAX_API uint16_t pax_get_modbus_4x(uint16_t connect_no, uint16_t start, uint16_t inum, int16_t* pdata) {
  return pax::api_result(RVPAXModbus_Get4x(connect_no, start, inum, reinterpret_cast<uint16_t*>(pdata)));
}

PAX_API uint16_t pax_set_modbus_4x_float(uint16_t connect_no, uint16_t start, uint16_t count, const float* values) {
  return pax::set_pairs(connect_no, start, count, values);
}
PAX_API uint16_t pax_get_modbus_4x_float(uint16_t connect_no, uint16_t start, uint16_t count, float* values) {
  return pax::get_pairs(connect_no, start, count, values);
}
PAX_API uint16_t pax_set_modbus_4x_int(uint16_t connect_no, uint16_t start, uint16_t count, const int32_t* values) {
  return pax::set_pairs(connect_no, start, count, values);
}
PAX_API uint16_t pax_get_modbus_4x_int(uint16_t connect_no, uint16_t start, uint16_t count, int32_t* values) {
  return pax::get_pairs(connect_no, start, count, values);
}

// Copies the bit pattern and does not convert the number: the integer 1065353216 (0x3F800000)
// becomes 1.0f. memcpy does this without breaking the aliasing rules, as a pointer cast would.
PAX_API uint16_t convert_to_float(const int32_t* src, float* dst) {
  if (src == nullptr || dst == nullptr) return static_cast<uint16_t>(pax::kErrArg);
  std::memcpy(dst, src, sizeof *dst);
  return 0;
}
// The reverse of convert_to_float, again bit for bit: 1.0f gives 1065353216, not 1.
PAX_API uint16_t convert_to_int(const float* src, int32_t* dst) {
  if (src == nullptr || dst == nullptr) return static_cast<uint16_t>(pax::kErrArg);
  std::memcpy(dst, src, sizeof *dst);
  return 0;
}

// Request: u32 address, u32 n, the n bytes padded with zeros to n / 4 + 1 whole words.
PAX_API uint16_t pax_set_persistent_reg(uint16_t connect_no, uint64_t address, uint64_t n, const void* data) {
  const int guard = pax::persistent_guard(connect_no, address, n, data);
  if (guard != pax::kOk) return static_cast<uint16_t>(guard);
  // Two header words plus 257 data words, enough for the largest n. The zero fill supplies the
  // padding after the last data byte.
  uint32_t words[2 + pax::kPersistentMax / 4 + 1] = {};
  words[0] = static_cast<uint32_t>(address);
  words[1] = static_cast<uint32_t>(n);
  // With n at 0 the pointer may be null, so the copy is skipped; the request still goes out with
  // one zero data word.
  if (n != 0) std::memcpy(&words[2], data, n);
  // The length counts both header words: n = 5 gives 4 words, two of them data. A multiple of four
  // still gets the extra word, so n = 8 gives 5 and n = 1024 gives 259, exactly the array size.
  return pax::api_result(
      RVPAX_SendData32NMsg(connect_no, pax::kCmdPersistentWrite, words, static_cast<uint16_t>(n / 4 + 3)));
}

// The reply carries the bytes read; it must carry exactly n of them.
PAX_API uint16_t pax_get_persistent_reg(uint16_t connect_no, uint64_t address, uint64_t n, uint8_t* data) {
  const int guard = pax::persistent_guard(connect_no, address, n, data);
  if (guard != pax::kOk) return static_cast<uint16_t>(guard);
  // A read of nothing succeeds without any exchange, whereas an empty write is still sent.
  if (n == 0) return 0;
  const uint32_t request[2] = {static_cast<uint32_t>(address), static_cast<uint32_t>(n)};
  // The reply is collected here and copied out only after both checks below, so a failed or short
  // read leaves the caller's buffer unchanged.
  uint8_t bytes[pax::kPersistentMax];
  uint16_t len = 0;
  const int rc = RVPAX_Send32NGetDataNMsg(connect_no, pax::kCmdPersistentRead, request, 2, bytes,
                                          static_cast<uint16_t>(n), &len);
  if (rc != pax::kOk) return pax::api_result(rc);
  // An exchange that succeeds can still bring fewer bytes than asked for; that counts as an error,
  // not as a partial read.
  if (len < n) return static_cast<uint16_t>(pax::kErrReply);
  std::memcpy(data, bytes, n);
  return 0;
}

// Elements are single bytes from address 0, so index and address are the same number here.
PAX_API uint16_t pax_set_persistent_reg_byte(uint16_t connect_no, uint64_t index, uint64_t count, const uint8_t* data) {
  return pax::set_area(connect_no, pax::kByteArea, index, count, data);
}
PAX_API uint16_t pax_get_persistent_reg_byte(uint16_t connect_no, uint64_t index, uint64_t count, uint8_t* data) {
  return pax::get_area(connect_no, pax::kByteArea, index, count, data);
}
// At 4 bytes each, one call carries at most 256 floats; 257 would be 1028 bytes and is refused
// with kErrArg.
PAX_API uint16_t pax_set_persistent_reg_float(uint16_t connect_no, uint64_t index, uint64_t count, const float* data) {
  return pax::set_area(connect_no, pax::kFloatArea, index, count, data);
}
PAX_API uint16_t pax_get_persistent_reg_float(uint16_t connect_no, uint64_t index, uint64_t count, float* data) {
  return pax::get_area(connect_no, pax::kFloatArea, index, count, data);
}
// Index 10 addresses byte 0x10028, and the limit per call is 256 values, as for floats.
PAX_API uint16_t pax_set_persistent_reg_int(uint16_t connect_no, uint64_t index, uint64_t count, const int32_t* data) {
  return pax::set_area(connect_no, pax::kIntArea, index, count, data);
}
PAX_API uint16_t pax_get_persistent_reg_int(uint16_t connect_no, uint64_t index, uint64_t count, int32_t* data) {
  return pax::get_area(connect_no, pax::kIntArea, index, count, data);
}
// At 2 bytes each, up to 512 values fit in one call; index 1 is byte address 0x18002.
PAX_API uint16_t pax_set_persistent_reg_short(uint16_t connect_no, uint64_t index, uint64_t count, const int16_t* data) {
  return pax::set_area(connect_no, pax::kShortArea, index, count, data);
}
PAX_API uint16_t pax_get_persistent_reg_short(uint16_t connect_no, uint64_t index, uint64_t count, int16_t* data) {
  return pax::get_area(connect_no, pax::kShortArea, index, count, data);
}

}  // extern "C"
