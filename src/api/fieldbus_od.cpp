// Object dictionaries of the bus master and its nodes (numeric, float and byte-block forms),
// the drive shortcuts on them, the power stage and drive words of bus axes, servo enable by
// bus kind, and the error codes of the controller, the bus and single axes.
#include <bit>
#include <cstring>

#include "api/fieldbus.h"
#include "command/settings.h"
#include "pax/pax_axis_config.h"
#include "pax/pax_io.h"
#include "support/trace.h"

namespace pax {
namespace {

// Each exported call becomes one or more command packets to the controller chosen by the
// connection number. Helpers in the unnamed namespace check that arguments fit their packet
// fields, run the exchange, test the length of variable replies and hand results over only after
// success; the extern "C" functions wrap them and convert their int codes with api_result. Drive
// shortcuts are built on the numeric object access, and servo enable picks either an output pin or
// the axis commands from bus_kind. Reading error codes tries the newer command first and falls
// back to the old one when the controller answers kErrNotSupported. No state is kept here between
// calls.
enum : uint16_t {
  kCmdSetManagerOd = 101,
  kCmdGetManagerOd = 102,
  kCmdSetNodeOd = 103,
  kCmdGetNodeOd = 104,
  kCmdEnableAxes = 105,
  kCmdOldErrcode = 106,
  kCmdClearAlarmFieldbus = 1003,
  kCmdGetErrcode = 1010,
  kCmdClearErrcode = 1011,
  kCmdGetControlWord = 1012,
  kCmdGetStatusWord = 1013,
  kCmdGetControlMode = 1014,
  kCmdAxisEnable = 1015,
  kCmdAxisDisable = 1017,
  kCmdGetAxisErrcode = 1031,
  kCmdClearAxisErrcode = 1032,
  kCmdDriverReset = 1055,
  kCmdSetNodeOdBytes = 1075,
  kCmdGetNodeOdBytes = 1076,
};

// Limits both directions: the length a caller may ask for and the payload accepted in a block
// reply.
constexpr uint16_t kNodeOdBytesMax = 200;
// Fixed payload length of kCmdEnableAxes; zels_enable_axis reads this many bytes from its caller
// whatever they hold.
constexpr size_t kEnableBytes = 8;
constexpr uint16_t kControllerPort = 255;  // the port byte that names the controller itself
constexpr uint32_t kNoBus = 3;             // bus_kind of a controller without fieldbus
constexpr uint16_t kSignalServoOn = 10;    // axis signal of the servo-on output

// CiA 402 / CiA 301 objects of the drive shortcuts.
constexpr uint16_t kControlWord = 0x6040;
constexpr uint16_t kStatusWord = 0x6041;
constexpr uint16_t kRestoreDefaults = 0x1011;
constexpr uint16_t kStoreParameters = 0x1010;
constexpr uint16_t kAllParametersSub = 4;
constexpr uint16_t kBits16 = 16;
constexpr uint16_t kBits32 = 32;
// Bit 3 of the status word: the drive reports a fault.
constexpr uint16_t kFaultBit = 0x8;
constexpr uint16_t kReadyBits = 0x7;  // ready to switch on, switched on, operation enabled
// Bit 7 of the control word (0x80), which acknowledges a fault in CiA 402.
constexpr uint64_t kFaultReset = 128;
// The characters sit in little-endian order: the low byte 0x6C is 'l', then 0x6F 'o', 0x61 'a' and
// 0x64 'd'. The save signature is built the same way.
constexpr uint64_t kLoadSignature = 0x64616F6C;  // "load"
constexpr uint64_t kSaveSignature = 0x65766173;  // "save"

constexpr uint32_t kAxisErrcodesMax = 508;  // u32 codes one reply can carry

// Port, sub-index and bit length each travel as one byte, so values above 255 are refused before
// anything is sent; the index keeps its 16 bits. The order of the arguments after reply is the
// order of the fields in the request.
int set_manager_od(uint16_t c, uint16_t port, uint16_t index, uint16_t sub, uint16_t bits, int32_t value) {
  if (!fit_bytes(port, sub, bits)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  return exchange_fields(c, kCmdSetManagerOd, reply, u8(port), index, u8(sub), u8(bits), value);
}

// The answer is a 32-bit value widened without sign: 0xFFFFFFFF reaches the caller as 4294967295,
// not as -1. On failure *out is not written.
int get_manager_od(uint16_t c, uint16_t port, uint16_t index, uint16_t sub, uint16_t bits, uint64_t* out) {
  if (!fit_bytes(port, sub, bits)) return kErrArg;
  uint32_t v = 0;
  const int rc = get_value(c, kCmdGetManagerOd, &v, u8(port), index, u8(sub), u8(bits));
  if (rc == kOk) deliver(out, v);
  return rc;
}

int set_node_od(uint16_t c, uint16_t port, uint16_t node, uint16_t index, uint16_t sub, uint16_t bits,
                uint64_t value) {
  if (!fit_bytes(port, sub, bits)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  // The request has a 32-bit value field, so only the lower half of value goes out; 0x100000005
  // would be sent as 5.
  const auto low = static_cast<uint32_t>(value);
  return exchange_fields(c, kCmdSetNodeOd, reply, u8(port), node, index, u8(sub), u8(bits), low);
}

// Same addressing as set_node_od without the value. The result is zero-extended from 32 bits, so a
// caller that expects a signed object has to narrow it to the object's own width first.
int get_node_od(uint16_t c, uint16_t port, uint16_t node, uint16_t index, uint16_t sub, uint16_t bits,
                uint64_t* out) {
  if (!fit_bytes(port, sub, bits)) return kErrArg;
  uint32_t v = 0;
  const int rc = get_value(c, kCmdGetNodeOd, &v, u8(port), node, index, u8(sub), u8(bits));
  if (rc == kOk) deliver(out, v);
  return rc;
}

// The 15 payload bytes that address a byte-block object.
void put_block_head(PacketWriter& w, uint16_t port, uint16_t node, uint16_t index, uint16_t sub, uint16_t bytes) {
  // Offsets within the payload: port 0, node 1 to 4, index 5 to 6, sub-index 7, zeros 8 to 10,
  // length 11 to 14. The uint32_t{} conversions set the field widths; dropping one would shortens
  // the field to two bytes and shift what follows.
  w.put(u8(port)).put(uint32_t{node}).put(index).put(u8(sub)).zeros(3).put(uint32_t{bytes});
}

// Shared precondition of both block transfers. The connection is tested first, so a bad connection
// number wins over bad arguments. A null data pointer is accepted only together with a length of
// zero.
int check_block(uint16_t c, uint16_t port, uint16_t sub, uint16_t bytes, const void* data) {
  if (bad_connect(c)) return kErrNoConnection;
  if (bytes > kNodeOdBytesMax || !fit_bytes(port, sub)) return kErrArg;
  return data == nullptr && bytes > 0 ? kErrArg : kOk;
}

// The data follows directly behind the 15-byte head, so the largest request has 15 + 200 = 215
// payload bytes. The reply buffer is needed for the exchange, but only the result code is used.
int set_node_od_block(uint16_t c, uint16_t port, uint16_t node, uint16_t index, uint16_t sub, uint16_t bytes,
                      const uint8_t* data) {
  if (const int rc = check_block(c, port, sub, bytes, data); rc != kOk) return rc;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdSetNodeOdBytes);
  put_block_head(w, port, node, index, sub, bytes);
  w.bytes(data, bytes);
  return send_packet(c, w, reply);
}

// The head is the same as for writing; here its length field says how many bytes are wanted. data
// must have room for that many and is filled only after both reply checks have passed.
int get_node_od_block(uint16_t c, uint16_t port, uint16_t node, uint16_t index, uint16_t sub, uint16_t bytes,
                      uint8_t* data) {
  if (const int rc = check_block(c, port, sub, bytes, data); rc != kOk) return rc;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdGetNodeOdBytes);
  put_block_head(w, port, node, index, sub, bytes);
  const int rc = send_packet(c, w, reply);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  // The controller answers into a 200-byte area.
  if (r.payload_size() > kNodeOdBytesMax) return kErrTooMuchData;
  // A reply shorter than the request is an error. A longer one, up to the 200-byte limit, is
  // accepted and only the first bytes requested are copied.
  if (!r.has(kReplyHead, bytes)) return kErrReply;
  r.copy(kReplyHead, data, bytes);
  return kOk;
}

// Reads the status word first and writes only when the fault bit is set. Without a fault the
// result is 1 when all three ready bits are set and 0 otherwise: 0x0237 & 0x7 is 7, giving 1,
// while 0x0231 & 0x7 is 1, giving 0. So a result of 1 can also mean that the drive was already
// enabled and nothing was sent to clear.
int alarm_clear(uint16_t c, uint16_t port, uint16_t node) {
  uint64_t status = 0;
  int rc = get_node_od(c, port, node, kStatusWord, 0, kBits16, &status);
  if (rc != kOk) return rc;
  if ((status & kFaultBit) == 0) return (status & kReadyBits) == kReadyBits ? 1 : 0;
  // This replaces the whole control word, so the enable bits go to zero together with the reset
  // request.
  rc = set_node_od(c, port, node, kControlWord, 0, kBits16, kFaultReset);
  if (rc != kOk) return rc;
  // Only the success of this read is returned; the status word itself is not evaluated, so kOk
  // does not prove that the fault has gone.
  return get_node_od(c, port, node, kStatusWord, 0, kBits16, nullptr);
}

// The controller sends 16 bits while the exported getters offer a 64-bit output. Receiving into a
// local and widening it defines all eight bytes of the caller's variable.
int get_wide_word(uint16_t c, uint16_t command, uint16_t axis, uint64_t* out) {
  uint16_t v = 0;
  const int rc = RVPAX_Send16GetData16Msg(c, command, axis, &v);
  if (rc == kOk) deliver(out, v);
  return rc;
}

// The older controllers keep one 16-bit code per byte selector.
int get_old_errcode(uint16_t c, uint16_t selector, uint64_t* out) {
  // The selector is one byte on the wire. Callers pass kControllerPort for the controller's code
  // or an axis number for that axis's code.
  if (!fit_bytes(selector)) return kErrArg;
  uint16_t v = 0;
  const int rc = RVPAX_Send8GetData16Msg(c, kCmdOldErrcode, u8(selector), &v);
  if (rc == kOk) deliver(out, v);
  return rc;
}

// Tries the 32-bit command first. Only kErrNotSupported leads to the old 16-bit command; other
// failures go back to the caller unchanged.
int get_errcode(uint16_t c, uint16_t port, uint64_t* out) {
  if (!fit_bytes(port)) return kErrArg;
  uint32_t v = 0;
  const int rc = RVPAX_Send8GetData32Msg(c, kCmdGetErrcode, u8(port), &v);
  // The old command is asked for the controller's own code whichever port was requested, so on
  // such controllers the answer is not specific to a port.
  if (rc == kErrNotSupported) return get_old_errcode(c, kControllerPort, out);
  if (rc == kOk) deliver(out, v);
  return rc;
}

// u32 count, then count codes; the first is the axis's code (0 when it lists none).
int get_axis_errcode(uint16_t c, uint16_t axis, uint64_t* out) {
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(c, kCmdGetAxisErrcode, reply, uint32_t{axis});
  // On this path the axis becomes a byte selector, so an axis above 255 ends in kErrArg.
  if (rc == kErrNotSupported) return get_old_errcode(c, axis, out);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint32_t count = 0;
  if (!r.field(0, count)) return kErrReply;
  // The read of count above has proved that the payload holds at least 4 bytes, so the subtraction
  // cannot wrap. Example: count 2 needs 8 bytes behind the count field, so a payload of 12 bytes
  // just passes.
  if (count > kAxisErrcodesMax || size_t{count} * 4 > r.payload_size() - 4) return kErrReply;
  uint32_t first = 0;
  if (count > 0) r.field(4, first);
  deliver(out, first);
  return kOk;
}

// The connection number is checked before it is used to look up the card, and the axis is then
// checked against that card's axis count instead of leaving this to the controller.
int get_status_word(uint16_t c, uint16_t axis, uint16_t* out) {
  if (bad_connect(c)) return kErrNoConnection;
  if (axis >= card(c).axis_count) return kErrArg;
  return RVPAX_Send16GetData16Msg(c, kCmdGetStatusWord, axis, out);
}

bool has_no_bus(uint16_t c) { return card(c).bus_kind == kNoBus; }

// Without a fieldbus the servo-on output is active low: switching on writes level 0 and switching
// off writes level 1. With a bus the request becomes an axis enable or disable command instead.
// Any nonzero on_off counts as on.
int set_sevon_enable(uint16_t c, uint16_t axis, uint16_t on_off) {
  if (bad_connect(c)) return kErrNoConnection;
  if (has_no_bus(c)) return pax_write_sevon_pin(c, axis, on_off != 0 ? 0 : 1);
  return on_off != 0 ? zels_set_axis_enable(c, axis) : zels_set_axis_disable(c, axis);
}

// The servo-on signal is read for both kinds of controller, but its meaning differs: without a
// bus, level 0 is reported as 1 (on), matching the inversion in set_sevon_enable; with a bus the
// level is passed on as it is.
int get_sevon_enable(uint16_t c, uint16_t axis, int16_t* on_off) {
  if (bad_connect(c)) return kErrNoConnection;
  uint8_t level = 0;
  const int rc = RVPAX_GetAxisIoPinState(c, kSignalServoOn, axis, &level);
  if (rc != kOk) return rc;
  if (has_no_bus(c)) {
    deliver(on_off, level == 0 ? 1 : 0);
  } else {
    deliver(on_off, level);
  }
  return kOk;
}

// The line number is a parameter because __LINE__ must be expanded in the exported function;
// expanded here it would give the same line for both callers.
void trace_block(int rc, const char* name, uint16_t c, uint16_t port, uint16_t node, uint16_t index, uint16_t sub,
                 uint16_t bytes, unsigned line) {
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,PortNum:%d,NodeNum:%d,Index:%d,SubIndex:%d,Bytes:%d,return:%d\r\n", kTraceSrc,
        line, name, c, port, node, index, sub, bytes, rc);
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::kErrArg;
using pax::kErrNoConnection;

extern "C" {

// ---- object dictionary ----

PAX_API uint16_t zels_set_manager_od(uint16_t connect_no, uint16_t PortNum, uint16_t Index, uint16_t SubIndex,
                                     uint16_t ValLength, int32_t Value) {
  return api_result(pax::set_manager_od(connect_no, PortNum, Index, SubIndex, ValLength, Value));
}

PAX_API uint16_t zels_get_manager_od(uint16_t connect_no, uint16_t PortNum, uint16_t Index, uint16_t SubIndex,
                                     uint16_t ValLength, uint64_t* Value) {
  return api_result(pax::get_manager_od(connect_no, PortNum, Index, SubIndex, ValLength, Value));
}

PAX_API uint16_t zels_set_node_od(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                  uint16_t SubIndex, uint16_t ValLength, uint64_t Value) {
  return api_result(pax::set_node_od(connect_no, PortNum, NodeNum, Index, SubIndex, ValLength, Value));
}

PAX_API uint16_t zels_get_node_od(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                  uint16_t SubIndex, uint16_t ValLength, uint64_t* Value) {
  return api_result(pax::get_node_od(connect_no, PortNum, NodeNum, Index, SubIndex, ValLength, Value));
}

PAX_API uint16_t zels_set_node_od_float(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                        uint16_t SubIndex, uint16_t ValLength, float Value) {
  // The bit pattern of the float is sent, not its numeric value: 1.0f goes out as 0x3F800000.
  // ValLength is passed on unchanged, and a whole float takes 32 bits.
  return zels_set_node_od(connect_no, PortNum, NodeNum, Index, SubIndex, ValLength, std::bit_cast<uint32_t>(Value));
}

PAX_API uint16_t zels_get_node_od_float(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                        uint16_t SubIndex, uint16_t ValLength, float* Value) {
  uint64_t raw = 0;
  const uint16_t rc = zels_get_node_od(connect_no, PortNum, NodeNum, Index, SubIndex, ValLength, &raw);
  // The reverse of the float write: the low 32 bits are reinterpreted as a float. After a failure
  // raw is still 0 and *Value is left alone.
  if (rc == pax::kOk) pax::deliver(Value, std::bit_cast<float>(static_cast<uint32_t>(raw)));
  return rc;
}

PAX_API uint16_t zels_set_node_od_pbyte(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                        uint16_t SubIndex, uint16_t Bytes, const uint8_t* Data) {
  const int rc = pax::set_node_od_block(connect_no, PortNum, NodeNum, Index, SubIndex, Bytes, Data);
  // The log gets the internal code before api_result converts it, so failures caught by the
  // argument checks are traced too.
  pax::trace_block(rc, "zels_set_node_od_pbyte", connect_no, PortNum, NodeNum, Index, SubIndex, Bytes, __LINE__);
  return api_result(rc);
}

PAX_API uint16_t zels_get_node_od_pbyte(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t Index,
                                        uint16_t SubIndex, uint16_t Bytes, uint8_t* Data) {
  const int rc = pax::get_node_od_block(connect_no, PortNum, NodeNum, Index, SubIndex, Bytes, Data);
  pax::trace_block(rc, "zels_get_node_od_pbyte", connect_no, PortNum, NodeNum, Index, SubIndex, Bytes, __LINE__);
  return api_result(rc);
}

// ---- drive shortcuts ----

PAX_API uint16_t zels_set_alarm_clear(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum) {
  return api_result(pax::alarm_clear(connect_no, PortNum, NodeNum));
}

// The object reacts to the "load" signature, which protects the drive from losing its settings
// through a stray write.
PAX_API uint16_t zels_reset_to_factory(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum) {
  return zels_set_node_od(connect_no, PortNum, NodeNum, pax::kRestoreDefaults, pax::kAllParametersSub, pax::kBits32,
                          pax::kLoadSignature);
}

// Writes the "save" signature to the node's store object, so the parameters are stored in the
// drive addressed by PortNum and NodeNum.
PAX_API uint16_t zels_write_to_pci(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum) {
  return zels_set_node_od(connect_no, PortNum, NodeNum, pax::kStoreParameters, pax::kAllParametersSub, pax::kBits32,
                          pax::kSaveSignature);
}

// ---- power stage and drive words ----

PAX_API uint16_t zels_set_axis_enable(uint16_t connect_no, uint16_t axis) {
  return api_result(RVPAX_SendData16Msg(connect_no, pax::kCmdAxisEnable, axis));
}

PAX_API uint16_t zels_set_axis_disable(uint16_t connect_no, uint16_t axis) {
  if (pax::bad_connect(connect_no)) return kErrNoConnection;
  return api_result(RVPAX_SendData16Msg(connect_no, pax::kCmdAxisDisable, axis));
}

// The length is fixed, so data must point to at least 8 readable bytes. They are forwarded without
// being interpreted.
PAX_API uint16_t zels_enable_axis(uint16_t connect_no, const uint8_t* data) {
  if (data == nullptr) return kErrArg;
  return api_result(RVPAX_SendDataNMsg(connect_no, pax::kCmdEnableAxes, data, pax::kEnableBytes));
}

// Writing goes through the settings interface with a 32-bit value, whereas reading uses a command
// of its own that returns 16 bits. The control mode below is split in the same way.
PAX_API uint16_t zels_set_axis_contrlword(uint16_t connect_no, uint16_t axis, int32_t value) {
  return api_result(RVPAX_SetSettingint32(connect_no, pax::setting::kAxisControlWord, axis, value));
}

PAX_API uint16_t zels_get_axis_contrlword(uint16_t connect_no, uint16_t axis, uint64_t* value) {
  return api_result(pax::get_wide_word(connect_no, pax::kCmdGetControlWord, axis, value));
}

PAX_API uint16_t zels_set_axis_contrlmode(uint16_t connect_no, uint16_t axis, int32_t mode) {
  return api_result(RVPAX_SetSettingint32(connect_no, pax::setting::kAxisControlMode, axis, mode));
}

// The mode comes back as an unsigned 16-bit word, so 0xFFFF is delivered as 65535 and a negative
// mode has to be narrowed to int16_t by the caller.
PAX_API uint16_t zels_get_axis_contrlmode(uint16_t connect_no, uint16_t axis, uint64_t* mode) {
  return api_result(pax::get_wide_word(connect_no, pax::kCmdGetControlMode, axis, mode));
}

PAX_API uint16_t zels_get_axis_statusword(uint16_t connect_no, uint16_t axis, uint16_t* statusword) {
  return api_result(pax::get_status_word(connect_no, axis, statusword));
}

// The port is sent as one byte, so a larger number is rejected here rather than cut down to a
// different port.
PAX_API uint16_t zels_clear_alarm_fieldbus(uint16_t connect_no, uint16_t PortNum) {
  if (!pax::fit_bytes(PortNum)) return kErrArg;
  return api_result(RVPAX_SendData8Msg(connect_no, pax::kCmdClearAlarmFieldbus, pax::u8(PortNum)));
}

PAX_API uint16_t zels_driver_reset(uint16_t connect_no, uint16_t axis) {
  return api_result(RVPAX_SendData16Msg(connect_no, pax::kCmdDriverReset, axis));
}

PAX_API uint16_t pax_set_sevon_enable(uint16_t connect_no, uint16_t axis, uint16_t on_off) {
  return api_result(pax::set_sevon_enable(connect_no, axis, on_off));
}

PAX_API uint16_t pax_get_sevon_enable(uint16_t connect_no, uint16_t axis, int16_t* on_off) {
  return api_result(pax::get_sevon_enable(connect_no, axis, on_off));
}

// ---- error codes ----

PAX_API uint16_t zels_get_errcode(uint16_t connect_no, uint16_t PortNum, uint64_t* errcode) {
  return api_result(pax::get_errcode(connect_no, PortNum, errcode));
}

// Uses the reserved port byte 255, so the fallback for older controllers applies here as well.
PAX_API uint16_t zels_get_card_errcode(uint16_t connect_no, uint64_t* errcode) {
  return zels_get_errcode(connect_no, pax::kControllerPort, errcode);
}

PAX_API uint16_t zels_get_axis_errcode(uint16_t connect_no, uint16_t axis, uint64_t* errcode) {
  return api_result(pax::get_axis_errcode(connect_no, axis, errcode));
}

// Unlike the read functions, clearing makes no second attempt with the old command when the
// controller does not know this one.
PAX_API uint16_t zels_clear_errcode(uint16_t connect_no, uint16_t PortNum) {
  if (!pax::fit_bytes(PortNum)) return kErrArg;
  return api_result(RVPAX_SendData8Msg(connect_no, pax::kCmdClearErrcode, pax::u8(PortNum)));
}

PAX_API uint16_t zels_clear_card_errcode(uint16_t connect_no) {
  return zels_clear_errcode(connect_no, pax::kControllerPort);
}

PAX_API uint16_t zels_clear_axis_errcode(uint16_t connect_no, uint16_t axis) {
  return api_result(RVPAX_SendData16Msg(connect_no, pax::kCmdClearAxisErrcode, axis));
}

}  // extern "C"
