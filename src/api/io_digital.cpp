// Digital inputs and outputs: the bit and port packets, bit and port reads and writes routed
// between the controller and the extension module, output pulses, counting inputs and the
// virtual input map.
#include <cmath>
#include <iterator>

#include "api/common.h"
#include "api/errors.h"
#include "command/senders.h"
#include "command/register_path.h"
#include "command/settings.h"
#include "pax/pax_can.h"
#include "pax/pax_io.h"
#include "support/trace.h"

namespace pax {
namespace {

// Turns API calls on digital IO into command packets. A pax_ call goes to a helper in the unnamed
// namespace, which checks arguments and picks the command function to use; the RVPAX functions
// below then send one request through the shared packet helpers. Reads of inputs and outputs share
// the same routing code, parameterised by a Side, and the bit and port counts in the card record
// decide whether the controller or the module answers. The bit and port helpers test the
// connection before they look up that record. Result codes travel back up and pass through
// api_result on the way out.
enum : uint16_t {
  kCmdWriteOutBit = 63,
  kCmdReadOutBit = 64,
  kCmdReadOutPort = 65,
  kCmdReadInBit = 66,
  kCmdReadInPort = 67,
  kCmdWriteOutPort = 68,
  kCmdSetAxisIoMap = 133,
  kCmdGetAxisIoMap = 134,
  kCmdTurnOutDelay = 136,
  kCmdSetIoCount = 137,
  kCmdGetIoCount = 138,
  kCmdIoPinState = 506,
};

// LEDs are driven as ordinary output bits from here on, so LED 2 is output bit 62.
constexpr uint16_t kLedFirstBit = 60;
constexpr uint16_t kVirtualAxis = 255;    // axis byte of the virtual inputs in the IO map
constexpr uint16_t kVirtualSignal = 255;  // signal of command 506 that names a virtual input
constexpr uint16_t kVirtualIoType = 0;
constexpr size_t kIoMapGap = 4;     // reserved bytes in front of the IO map fields
constexpr size_t kIoMapReply = 13;  // reply offset of the map type
// Firmware up to this date numbers controller and module ports separately; later firmware
// counts their bits as one row.
constexpr int32_t kSeparatePortsUntil = 20160811;
// Being 32 bits wide, this makes the port arithmetic unsigned 32-bit: the largest port, 65535,
// starts at bit 2097120, far from overflow.
constexpr uint32_t kPortBits = 32;

// Wire value of each API map type of the virtual map (index = API value).
constexpr uint8_t kWireMapType[] = {0, 1, 2, 5, 6, 7, 9};

// Inverse of kWireMapType by linear search: wire 5 is found at index 3, so it returns 3. A wire
// value that is not in the table also gives 0, the same answer as for wire 0.
uint16_t api_map_type(uint8_t wire) {
  for (uint16_t api = 0; api < std::size(kWireMapType); ++api) {
    if (kWireMapType[api] == wire) return api;
  }
  return 0;
}

// The bit and port reads of the command layer refuse a missing output rather than drop it.
template <class T, class... In>
int read_value(uint16_t connect_no, uint16_t command, T* out, In... in) {
  // The null test comes first, so no request is sent when there is nowhere to put the answer. The
  // types of the in arguments are passed on unchanged, so callers choose the field widths by
  // casting.
  return out == nullptr ? kErrArg : get_value(connect_no, command, out, in...);
}

// Fields of the IO map request shared by its set and get forms.
void put_map_head(PacketWriter& w, uint16_t axis, uint16_t io_type, uint16_t index) {
  // The casts drop high bytes silently, so axis, io_type and index must have passed fit_bytes
  // before this is called. The setters check in their exported wrappers, the getters in
  // get_axis_io_map.
  w.zeros(kIoMapGap)
      .put(static_cast<uint8_t>(axis))
      .put(static_cast<uint8_t>(io_type))
      .put(static_cast<uint8_t>(index));
}

// MapIndex sets the width of the map index on the wire: uint8_t gives the short form and uint16_t
// the extended one, with filter_ms following directly after. The caller's argument type therefore
// selects the packet layout.
template <class MapIndex>
int set_axis_io_map(uint16_t connect_no, uint16_t axis, uint16_t io_type, uint16_t index, uint16_t map_type,
                    MapIndex map_index, uint32_t filter_ms) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdSetAxisIoMap);
  put_map_head(w, axis, io_type, index);
  w.put(static_cast<uint8_t>(map_type)).put(map_index).put(filter_ms);
  return send_packet(connect_no, w, reply);
}

// Same two forms as the setter, with MapIndex deduced from the caller's pointer. Unlike in the
// setter, the range checks are made here, and all three output pointers are required.
template <class MapIndex>
int get_axis_io_map(uint16_t connect_no, uint16_t axis, uint16_t io_type, uint16_t index, uint8_t* map_type,
                    MapIndex* map_index, uint32_t* filter_ms) {
  if (!fit_bytes(axis, io_type, index)) return kErrArg;
  if (map_type == nullptr || map_index == nullptr || filter_ms == nullptr) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdGetAxisIoMap);
  put_map_head(w, axis, io_type, index);
  const int rc = send_packet(connect_no, w, reply);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  // The reply is decoded into locals first, so a reply too short for one of the fields leaves all
  // the caller's outputs as they were.
  uint8_t type = 0;
  MapIndex mapped = 0;
  uint32_t filter = 0;
  const size_t at = kIoMapReply;
  // The filter's offset depends on the index width: type at 13, index at 14, then the filter at 15
  // in the short form or 16 in the extended one.
  if (!r.get(at, type) || !r.get(at + 1, mapped) || !r.get(at + 1 + sizeof(MapIndex), filter)) return kErrReply;
  *map_type = type;
  *map_index = mapped;
  *filter_ms = filter;
  return kOk;
}

// One direction of digital IO: its counts in the card record and its readers on the
// controller and on the module.
struct Side {
  // Pointers to members, not values: the counts are looked up in the card record of the connection
  // at each call, so one constant Side serves all cards.
  uint16_t strCardHandle::*bits;
  uint16_t strCardHandle::*ports;
  int (*bit)(uint16_t, uint16_t, uint8_t*);
  int (*module_bit)(uint16_t, uint16_t, uint8_t*);
  int (*port)(uint16_t, uint32_t, uint32_t*);
  // The module's port reader differs from the controller's in both port and value type, so it is
  // called through module_port, which adapts them.
  int (*module_port)(uint16_t, uint16_t, int32_t*);
};

// Initialisers follow the field order of Side. The two counts share a type, and so do the two bit
// readers, so swapping either pair would still compile and would route reads to the wrong place.
constexpr Side kInputs{&strCardHandle::input_count, &strCardHandle::input_port_count, RVPAXReadInBit,
                       RVPAXReadInBitEx, RVPAXReadInPort, RVPAXReadInPortEx};
constexpr Side kOutputs{&strCardHandle::output_count, &strCardHandle::output_port_count, RVPAXReadOutBit,
                        RVPAXReadOutBitEx, RVPAXReadOutPort, RVPAXReadOutPortEx};

// Bits below the controller's count are its own, the others the module's from 0 again.
// level keeps its value when the read fails.
int read_bit(uint16_t connect_no, const Side& side, uint16_t bitno, uint8_t& level) {
  const uint16_t n = card(connect_no).*side.bits;
  // With 16 controller bits, bit 15 is read from the controller and bit 20 becomes module bit 4.
  // The caller must have checked the connection and given level a default.
  return bitno < n ? side.bit(connect_no, bitno, &level) : side.module_bit(connect_no, bitno - n, &level);
}

int module_port(uint16_t connect_no, const Side& side, uint32_t port, uint32_t& value) {
  // Ports arrive here as 32-bit numbers but the module reader takes 16 bits; the check keeps a
  // large port from wrapping round to a low one.
  if (port > UINT16_MAX) return kErrArg;
  int32_t v = 0;
  const int rc = side.module_port(connect_no, static_cast<uint16_t>(port), &v);
  // The signed result is only a carrier for 32 bits. The cast keeps the pattern, so -1 becomes
  // 0xFFFFFFFF, and the later right shift in read_module_window fills with zeros.
  if (rc == kOk) value = static_cast<uint32_t>(v);
  return rc;
}

// A port that starts inside the controller's bits and ends in the module's: the module's
// first bits fill the upper part. Without a module those bits are 0.
int read_straddling_port(uint16_t connect_no, const Side& side, uint32_t p, uint32_t own_bits, uint32_t& value) {
  uint32_t low = 0;
  int rc = side.port(connect_no, p, &low);
  if (rc != kOk) return rc;
  uint32_t high = 0;
  // A missing module is not an error here, because the controller's own bits in this port are
  // still valid. A module that is present but fails to answer does fail the whole read.
  if (can_module_present(connect_no)) {
    rc = module_port(connect_no, side, 0, high);
    if (rc != kOk) return rc;
  }
  // own_bits is between 1 and 31 because read_port comes here only when the port is split, so the
  // shift is defined. With 48 controller bits and port 1, own_bits is 16 and module bits 0 to 15
  // land in bits 16 to 31.
  value = low | (high << own_bits);
  return kOk;
}

// A port wholly in the module: module bits d .. d + 31, d = 32p - n.
int read_module_window(uint16_t connect_no, const Side& side, uint32_t d, uint32_t& value) {
  // The window need not line up with the module's own ports: g is the module port it starts in and
  // e the bit offset inside that port.
  const uint32_t g = d / kPortBits;
  const uint32_t e = d % kPortBits;
  uint32_t low = 0;
  int rc = module_port(connect_no, side, g, low);
  // An aligned window needs only one read. It must also leave here, since e of 0 would make the
  // shift below 32 - 0 = 32, which is undefined for a 32-bit value.
  if (rc != kOk || e == 0) {
    if (rc == kOk) value = low;
    return rc;
  }
  uint32_t high = 0;
  rc = module_port(connect_no, side, g + 1, high);
  // With 40 controller bits and port 2, d is 24, so g is 0 and e is 24: the top 8 bits of module
  // port 0 become bits 0 to 7, and the low 24 bits of module port 1 become bits 8 to 31.
  if (rc == kOk) value = (low >> e) | (high << (kPortBits - e));
  return rc;
}

// Port p of the whole controller; value is written only on success. Returns the first
// failing read's code.
int read_port(uint16_t connect_no, const Side& side, uint16_t p, uint32_t& value) {
  const strCardHandle& cd = card(connect_no);
  // The comparison includes the limit date itself. In this scheme whole ports are split by the
  // port count: with 2 controller ports, port 3 is module port 1, and bit counts play no part.
  if (cd.basic_version <= kSeparatePortsUntil) {
    const uint16_t m = cd.*side.ports;
    return p < m ? side.port(connect_no, p, &value) : module_port(connect_no, side, p - m, value);
  }
  // From here on the bit count decides. With n = 48, port 0 lies wholly in the controller, port 1
  // (bits 32 to 63) is split, and port 2 starts at module bit 16.
  const uint32_t n = cd.*side.bits;
  const uint32_t first = kPortBits * p;
  if (n >= first + kPortBits) return side.port(connect_no, p, &value);
  // Strictly greater: when n equals first the controller has no bit in this port, and the read
  // goes to the module window with d = 0.
  if (n > first) return read_straddling_port(connect_no, side, p, n - first, value);
  return read_module_window(connect_no, side, first - n, value);
}

// There is no room for an error code in the return value, so a bad connection and a failed read
// both give 1, as a high bit would. read_level_ex tells them apart.
uint16_t read_level(uint16_t connect_no, const Side& side, uint16_t bitno) {
  if (bad_connect(connect_no)) return 1;
  uint8_t level = 1;
  // The result code is dropped on purpose: on failure level still holds the 1 set above.
  read_bit(connect_no, side, bitno, level);
  return level & 1;
}

// The _ex bit readers write state in every case: 1 when the read failed.
uint16_t read_level_ex(uint16_t connect_no, const Side& side, uint16_t bitno, uint16_t* state) {
  // This return comes before state is touched; the default of 1 is stored only once a read has
  // been tried.
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint8_t level = 1;
  const int rc = read_bit(connect_no, side, bitno, level);
  if (state != nullptr) *state = level & 1;
  return api_result(rc);
}

// A bad connection gives all ones and a failed read gives 0. Both are also possible port values,
// so a caller that must detect errors needs read_port_ex.
uint32_t read_port_value(uint16_t connect_no, const Side& side, uint16_t portno) {
  if (bad_connect(connect_no)) return UINT32_MAX;
  uint32_t value = 0;
  return read_port(connect_no, side, portno, value) == kOk ? value : 0;
}

uint16_t read_port_ex(uint16_t connect_no, const Side& side, uint16_t portno, uint64_t* value) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint32_t v = 0;
  const int rc = read_port(connect_no, side, portno, v);
  // On failure *value keeps its old content, unlike the state of read_level_ex. A null value is
  // accepted: the read still runs and its code is returned. On success the upper 32 bits are 0.
  if (rc == kOk && value != nullptr) *value = v;
  return api_result(rc);
}

int write_outbit(uint16_t connect_no, uint16_t bitno, uint16_t on_off) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (!fit_bytes(on_off)) return kErrArg;
  const uint16_t n = card(connect_no).output_count;
  // Same split as read_bit, so a bit number names the same output for reading and writing.
  return bitno < n ? RVPAXWriteOutBit(connect_no, bitno, on_off) : RVPAXWriteOutBitEx(connect_no, bitno - n, on_off);
}

int write_outport(uint16_t connect_no, uint16_t portno, uint32_t value) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // Port writes cover the controller's own ports only. A port number that read_port would pass on
  // to the module is refused here.
  if (portno >= card(connect_no).output_port_count) return kErrArg;
  return RVPAXWriteOutPort(connect_no, portno, value);
}

int reverse_outbit(uint16_t connect_no, uint16_t bitno, double reverse_time) {
  int32_t ms = 0;
  // The time is scaled by 1000 to whole milliseconds, so 0.5 becomes 500. A time that cannot be
  // converted is refused before anything is sent.
  if (!to_i32(std::fabs(reverse_time), 1000.0, ms)) return kErrArg;
  return RVPAXTurnOutDelay(connect_no, bitno, ms);
}

// Both values are checked before the first setting is written.
int set_io_count_mode(uint16_t connect_no, uint16_t bitno, uint16_t mode, double filter) {
  uint32_t filter_ms = 0;
  if (!fit_bytes(mode) || !to_u32(filter, 1000.0, filter_ms)) return kErrArg;
  // Mode and filter are two separate settings. If the mode cannot be written the filter is not
  // attempted; if only the filter fails, the new mode stays in place and the filter's code is
  // returned.
  const int rc = RVPAX_SetSettinguint8(connect_no, setting::kIoCountMode, bitno, static_cast<uint8_t>(mode));
  if (rc != kOk) return rc;
  return RVPAX_SetSettinguint32(connect_no, setting::kIoCountFilter, bitno, filter_ms);
}

// mode_out and filter_out are what the trace line prints.
int get_io_count_mode(uint16_t connect_no, uint16_t bitno, uint16_t* mode, double* filter, uint16_t& mode_out,
                      double& filter_out) {
  uint8_t m = 0;
  int rc = get_setting_u8(connect_no, setting::kIoCountMode, bitno, m);
  mode_out = m;
  // Stored before rc is examined, so a non-null mode is written even when the read fails.
  if (mode != nullptr) *mode = m;
  // A null filter also saves the second request; filter_out then keeps the value the caller gave
  // it.
  if (rc != kOk || filter == nullptr) return rc;
  uint32_t ms = 0;
  rc = get_setting_u32(connect_no, setting::kIoCountFilter, bitno, ms);
  filter_out = ms / 1000.0;
  *filter = filter_out;
  return rc;
}

int get_io_count_value(uint16_t connect_no, uint16_t bitno, uint64_t* count) {
  // The bit number travels as a single byte, so it is checked before the cast below.
  if (!fit_bytes(bitno)) return kErrArg;
  uint32_t v = 0;
  const int rc = RVPAX_Send8GetData32Msg(connect_no, kCmdGetIoCount, static_cast<uint8_t>(bitno), &v);
  // The counter is 32 bits and is widened without sign: a reading of 0xFFFFFFFF arrives here as
  // 4294967295, while RVPAXGetIoCountValue returns the same reading as -1.
  if (rc == kOk && count != nullptr) *count = v;
  return rc;
}

// True up to and including PAX_IO_MAP_LEVEL; only a newer level gets the form with the 16-bit map
// index. Setter and getter both ask here, so they agree on the form.
bool short_map_form(uint16_t connect_no) { return !level_is_newer(connect_no, PAX_IO_MAP_LEVEL); }

int set_io_map_virtual(uint16_t connect_no, uint16_t bitno, uint16_t type, uint16_t index, double filter) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint32_t filter_ms = 0;
  // The type test must stay ahead of the table lookup below, since type is used as its index. API
  // types 0 to 6 are accepted; type 3, for example, is sent as 5.
  if (type >= std::size(kWireMapType) || !to_u32(filter, 1000.0, filter_ms)) return kErrArg;
  const uint8_t wire = kWireMapType[type];
  if (short_map_form(connect_no)) {
    // The virtual input number goes into the index field, so it must fit one byte in both forms.
    // In this short form the map index must too: 300 is refused here but can be sent by the
    // extended form.
    return RVPAX_Motion_Set_AxisIoMap(connect_no, kVirtualAxis, kVirtualIoType, bitno, wire, index, filter_ms);
  }
  return RVPAX_Motion_Set_AxisIoMap_Extern(connect_no, kVirtualAxis, kVirtualIoType, bitno, wire, index, filter_ms);
}

int get_io_map_virtual(uint16_t connect_no, uint16_t bitno, uint16_t* type, uint16_t* index, double* filter) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint8_t wire = 0;
  uint16_t mapped = 0;
  uint32_t filter_ms = 0;
  int rc;
  if (short_map_form(connect_no)) {
    // The short form needs a one-byte variable, because the pointer type selects the reply layout.
    // The result is then widened so that both branches end with mapped.
    uint8_t short_index = 0;
    rc = RVPAX_Motion_Get_AxisIoMap(connect_no, kVirtualAxis, kVirtualIoType, bitno, &wire, &short_index, &filter_ms);
    mapped = short_index;
  } else {
    rc = RVPAX_Motion_Get_AxisIoMap_Extern(connect_no, kVirtualAxis, kVirtualIoType, bitno, &wire, &mapped,
                                           &filter_ms);
  }
  // The caller's variables are written only after a successful reply, and each of them may be
  // null.
  if (rc != kOk) return rc;
  if (type != nullptr) *type = api_map_type(wire);
  if (index != nullptr) *index = mapped;
  if (filter != nullptr) *filter = filter_ms / 1000.0;
  return kOk;
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::fit_bytes;
using pax::kErrArg;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace;

extern "C" {

// ---- command layer ----

PAX_API int RVPAXWriteOutBit(uint16_t connect_no, uint16_t bit, uint16_t level) {
  // Checked before the cast, so that a level such as 256 is refused and not sent as 0.
  if (!fit_bytes(level)) return kErrArg;
  return pax::send_fields(connect_no, pax::kCmdWriteOutBit, bit, static_cast<uint8_t>(level));
}

PAX_API int RVPAXReadOutBit(uint16_t connect_no, uint16_t bit, uint8_t* level) {
  return pax::read_value(connect_no, pax::kCmdReadOutBit, level, bit);
}

PAX_API int RVPAXReadInBit(uint16_t connect_no, uint16_t bit, uint8_t* level) {
  return pax::read_value(connect_no, pax::kCmdReadInBit, level, bit);
}

PAX_API int RVPAXReadOutPort(uint16_t connect_no, uint32_t port, uint32_t* value) {
  return pax::read_value(connect_no, pax::kCmdReadOutPort, value, port);
}

PAX_API int RVPAXReadInPort(uint16_t connect_no, uint32_t port, uint32_t* value) {
  return pax::read_value(connect_no, pax::kCmdReadInPort, value, port);
}

PAX_API int RVPAXWriteOutPort(uint16_t connect_no, uint32_t port, uint32_t value) {
  return pax::send_fields(connect_no, pax::kCmdWriteOutPort, port, value);
}

PAX_API int RVPAXWriteLed(uint16_t connect_no, uint16_t led, uint16_t flag) {
  // Keeps led + 60 within 16 bits. The largest LED number accepted is 65475, which maps to bit
  // 65535; one more would wrap round to output 0.
  if (led > UINT16_MAX - pax::kLedFirstBit) return kErrArg;
  // The level is inverted: a non-zero flag drives the output to 0 and a zero flag drives it to 1.
  // LED 2 with flag 1 writes 0 to bit 62.
  return RVPAXWriteOutBit(connect_no, led + pax::kLedFirstBit, flag == 0 ? 1 : 0);
}

PAX_API int RVPAXTurnOutDelay(uint16_t connect_no, uint16_t bit, int32_t time_ms) {
  if (!fit_bytes(bit)) return kErrArg;
  // The time goes first, widened to 64 bits, and the bit follows as one byte. Order and types of
  // these arguments are the packet layout, so neither can change on its own.
  return pax::send_fields(connect_no, pax::kCmdTurnOutDelay, int64_t{time_ms}, static_cast<uint8_t>(bit));
}

PAX_API int RVPAXSetIoCountValue(uint16_t connect_no, uint16_t bit, int32_t count) {
  if (!fit_bytes(bit)) return kErrArg;
  // Same layout as the output delay command: a 64-bit value, then the bit number. Widening from
  // int32_t keeps the sign of a negative count.
  return pax::send_fields(connect_no, pax::kCmdSetIoCount, int64_t{count}, static_cast<uint8_t>(bit));
}

PAX_API int RVPAXGetIoCountValue(uint16_t connect_no, uint16_t bit) {
  uint64_t count = 0;
  // A failed read returns 0, which looks the same as a counter standing at 0;
  // pax_get_io_count_value reports the code separately.
  return pax::get_io_count_value(connect_no, bit, &count) == kOk ? static_cast<int32_t>(count) : 0;
}

PAX_API int RVPAX_GetAxisIoPinState(uint16_t connect_no, uint16_t signal, uint16_t number, uint8_t* level) {
  // Signal and number are each sent as one byte, so larger values are refused here and not cut.
  if (!fit_bytes(signal, number)) return kErrArg;
  return pax::read_value(connect_no, pax::kCmdIoPinState, level, static_cast<uint8_t>(signal),
                         static_cast<uint8_t>(number));
}

PAX_API int RVPAX_Motion_Set_AxisIoMap(uint16_t connect_no, uint16_t axis, uint16_t io_type, uint16_t index,
                                       uint16_t map_type, uint16_t map_index, uint32_t filter_ms) {
  // map_index is checked as well because this form has one byte for it. The cast below is what
  // selects the one-byte template, so removing it would send the extended layout.
  if (!fit_bytes(axis, io_type, index, map_type, map_index)) return kErrArg;
  return pax::set_axis_io_map(connect_no, axis, io_type, index, map_type, static_cast<uint8_t>(map_index),
                              filter_ms);
}

PAX_API int RVPAX_Motion_Set_AxisIoMap_Extern(uint16_t connect_no, uint16_t axis, uint16_t io_type,
                                              uint16_t index, uint16_t map_type, uint16_t map_index,
                                              uint32_t filter_ms) {
  // map_index is left out of the check: it is passed on as uint16_t and sent in full.
  if (!fit_bytes(axis, io_type, index, map_type)) return kErrArg;
  return pax::set_axis_io_map(connect_no, axis, io_type, index, map_type, map_index, filter_ms);
}

PAX_API int RVPAX_Motion_Get_AxisIoMap(uint16_t connect_no, uint16_t axis, uint16_t io_type, uint16_t index,
                                       uint8_t* map_type, uint8_t* map_index, uint32_t* filter_ms) {
  return pax::get_axis_io_map(connect_no, axis, io_type, index, map_type, map_index, filter_ms);
}

PAX_API int RVPAX_Motion_Get_AxisIoMap_Extern(uint16_t connect_no, uint16_t axis, uint16_t io_type,
                                              uint16_t index, uint8_t* map_type, uint16_t* map_index,
                                              uint32_t* filter_ms) {
  return pax::get_axis_io_map(connect_no, axis, io_type, index, map_type, map_index, filter_ms);
}

// ---- bits ----

PAX_API uint16_t pax_read_inbit(uint16_t connect_no, uint16_t bitno) {
  // Starts at 1 so that a bad connection or a failed read returns 1, in line with the other plain
  // bit readers.
  uint8_t level = 1;
  // The connection test guards read_bit, which looks up the card record without checking.
  const int rc = pax::bad_connect(connect_no) ? pax::kErrNoConnection : pax::read_bit(connect_no, pax::kInputs, bitno, level);
  // A level other than 0 or 1 is worth a line even when the read itself succeeded.
  trace(rc == kOk && level > 1 ? pax::kErrReply : rc,
        "%s,L:%u,pax_read_inbit:ConnectNo:%d,bitno:%d,IoState:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no,
        bitno, level, rc);
  // Only the lowest bit is returned, so a level of 2 reads as 0. The trace line above shows the
  // level before masking.
  return level & 1;
}

PAX_API uint16_t pax_read_inbit_ex(uint16_t connect_no, uint16_t bitno, uint16_t* state) {
  return pax::read_level_ex(connect_no, pax::kInputs, bitno, state);
}

PAX_API uint16_t pax_write_outbit(uint16_t connect_no, uint16_t bitno, uint16_t on_off) {
  const int rc = pax::write_outbit(connect_no, bitno, on_off);
  trace(rc, "%s,L:%u,pax_write_outbit:ConnectNo:%d,bitno:%d,on_off:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, bitno, on_off, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_read_outbit(uint16_t connect_no, uint16_t bitno) {
  return pax::read_level(connect_no, pax::kOutputs, bitno);
}

PAX_API uint16_t pax_read_outbit_ex(uint16_t connect_no, uint16_t bitno, uint16_t* state) {
  return pax::read_level_ex(connect_no, pax::kOutputs, bitno, state);
}

// ---- ports ----

PAX_API uint32_t pax_read_inport(uint16_t connect_no, uint16_t portno) {
  return pax::read_port_value(connect_no, pax::kInputs, portno);
}

PAX_API uint16_t pax_read_inport_ex(uint16_t connect_no, uint16_t portno, uint64_t* value) {
  return pax::read_port_ex(connect_no, pax::kInputs, portno, value);
}

PAX_API uint32_t pax_read_outport(uint16_t connect_no, uint16_t portno) {
  return pax::read_port_value(connect_no, pax::kOutputs, portno);
}

PAX_API uint16_t pax_read_outport_ex(uint16_t connect_no, uint16_t portno, uint64_t* value) {
  return pax::read_port_ex(connect_no, pax::kOutputs, portno, value);
}

PAX_API uint16_t pax_write_outport(uint16_t connect_no, uint16_t portno, uint32_t outport_val) {
  const int rc = pax::write_outport(connect_no, portno, outport_val);
  // The value is traced as a signed number, so 0xFFFFFFFF appears as -1 in the log.
  trace(rc, "%s,L:%u,pax_write_outport:ConnectNo:%d,portno:%d,outport_val:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, portno, static_cast<int>(outport_val), rc);
  return api_result(rc);
}

// ---- pulses and counters ----

PAX_API uint16_t pax_reverse_outbit(uint16_t connect_no, uint16_t bitno, double reverse_time) {
  // A negative time is refused before the helper runs, so this case sends nothing and writes no
  // trace line.
  if (reverse_time < 0) return kErrArg;
  const int rc = pax::reverse_outbit(connect_no, bitno, reverse_time);
  trace(rc, "%s,L:%u,pax_reverse_outbit:ConnectNo:%d,bitno:%d,reverse_time:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, bitno, reverse_time, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_io_count_mode(uint16_t connect_no, uint16_t bitno, uint16_t mode, double filter) {
  const int rc = pax::set_io_count_mode(connect_no, bitno, mode, filter);
  trace(rc, "%s,L:%u,pax_set_io_count_mode:ConnectNo:%d,bitno:%d,mode:%d,filter:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, bitno, mode, filter, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_io_count_mode(uint16_t connect_no, uint16_t bitno, uint16_t* mode, double* filter) {
  // Both locals start at 0 so the trace line has defined values to print even when the caller
  // passes null pointers or the filter is not read.
  uint16_t mode_out = 0;
  double filter_out = 0;
  const int rc = pax::get_io_count_mode(connect_no, bitno, mode, filter, mode_out, filter_out);
  trace(rc, "%s,L:%u,pax_get_io_count_mode:ConnectNo:%d,bitno:%d,mode:%d,filter:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, bitno, mode_out, filter_out, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_io_count_value(uint16_t connect_no, uint16_t bitno, int32_t CountValue) {
  const int rc = RVPAXSetIoCountValue(connect_no, bitno, CountValue);
  // The cast to long matches %ld, because int32_t need not be the same type as long on every
  // platform.
  trace(rc, "%s,L:%u,pax_set_io_count_value:ConnectNo:%d,bitno:%d,CountValue:%ld,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, bitno, static_cast<long>(CountValue), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_io_count_value(uint16_t connect_no, uint16_t bitno, uint64_t* CountValue) {
  return api_result(pax::get_io_count_value(connect_no, bitno, CountValue));
}

// ---- virtual inputs ----

PAX_API uint16_t pax_set_io_map_virtual(uint16_t connect_no, uint16_t bitno, uint16_t MapIoType,
                                        uint16_t MapIoIndex, double Filter) {
  const int rc = pax::set_io_map_virtual(connect_no, bitno, MapIoType, MapIoIndex, Filter);
  trace(rc, "%s,L:%u,pax_set_io_map_virtual:ConnectNo:%d,bitno:%d,MapIoType:%d,MapIoIndex:%d,Filter:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, bitno, MapIoType, MapIoIndex, Filter, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_io_map_virtual(uint16_t connect_no, uint16_t bitno, uint16_t* MapIoType,
                                        uint16_t* MapIoIndex, double* Filter) {
  return api_result(pax::get_io_map_virtual(connect_no, bitno, MapIoType, MapIoIndex, Filter));
}

PAX_API uint16_t pax_read_inbit_virtual(uint16_t connect_no, uint16_t bitno) {
  uint8_t level = 0;
  // Reads through the pin state command, not read_bit, so the bit counts in the card record play
  // no part. A failure gives 1, including a bitno above 255, which does not fit the one-byte
  // number field.
  return RVPAX_GetAxisIoPinState(connect_no, pax::kVirtualSignal, bitno, &level) == kOk ? level : 1;
}

}  // extern "C"
