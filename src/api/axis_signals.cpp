// Axis signal configuration: signal modes (settings, or module blocks for extension axes), the
// axis IO map, axis pins, and the state block of command 69 with its status words.
#include <iterator>

#include "api/axis_config.h"
#include "api/common.h"
#include "api/errors.h"
#include "command/settings.h"
#include "pax/pax_axis_config.h"
#include "pax/pax_can.h"
#include "pax/pax_io.h"
#include "support/trace.h"

namespace pax {

// Configures and reads the signals of an axis: limit, alarm, emergency, home and index inputs,
// servo tolerances, the IO map, single pins and the status words. An exported call checks its
// arguments and then writes or reads one-byte settings, calls a module function for an extension
// axis, or exchanges a command of its own. Readers fill locals first and copy them to the caller's
// optional pointers afterwards; many calls then write a trace line. Axis states come from one
// command 69 reply, picked apart by the byte tables below. The connection number is checked before
// card(connect_no) is consulted.
int set_byte_settings(uint16_t connect_no, uint16_t index, std::initializer_list<ByteSetting> settings) {
  // A pass of its own, so that one bad value stops the whole set: with a single loop, the values 1
  // and 300 would write the first setting before refusing the second.
  for (const ByteSetting& s : settings) {
    if (!fit_bytes(s.value)) return kErrArg;
  }
  for (const ByteSetting& s : settings) {
    // The cast loses nothing, as the first loop let only values up to 255 through.
    const int rc = RVPAX_SetSettinguint8(connect_no, s.id, index, static_cast<uint8_t>(s.value));
    if (rc != kOk) return rc;
  }
  return kOk;
}

int get_byte_settings(uint16_t connect_no, uint16_t index, std::initializer_list<ByteRead> reads) {
  int first = kOk;
  for (const ByteRead& r : reads) {
    uint8_t v = 0;
    const int rc = get_setting_u8(connect_no, r.id, index, v);
    // value is a reference to the caller's variable, so it is overwritten even when this read
    // failed.
    r.value = v;
    // The loop goes on after a failure so that each variable gets a value, but only the first
    // error is kept: codes 0, 9, 5 return 9.
    if (first == kOk) first = rc;
  }
  return first;
}

namespace {

enum : uint16_t {
  kCmdAxisStates = 69,
  kCmdSetExactStop = 260,
  kCmdSetElRetDeviation = 442,
  kCmdGetElRetDeviation = 443,
  kCmdSetGrantErrorProtect = 453,
  kCmdGetGrantErrorProtect = 454,
  kCmdWritePin = 505,
  kCmdSetSinpParam = 620,
  kCmdGetSinpParam = 621,
  kCmdSetErrBand = 622,
  kCmdGetErrBand = 623,
};

// Signal numbers shared by the pin commands and the axis IO map.
enum : uint16_t {
  // These numbers go to the controller as they are, write_pin sending one as a byte, so they must
  // not be renumbered to close the gaps.
  kSigPositiveLimit = 0,
  kSigNegativeLimit = 1,
  kSigHome = 2,
  kSigEmergency = 3,
  kSigAlarm = 5,
  kSigReady = 6,
  kSigInPosition = 7,
  kSigIndexPulse = 9,
  kSigServoOn = 10,
  kSigErrorClear = 11,
  kSigServoEnable = 13,
};

constexpr uint16_t kMaxModeValue = 3;  // enable, level and stop mode of the limit switches
constexpr uint16_t kMaxExactStopInputs = 32;
// Added to the axis number: axis 3 is sent as 0x83. The sum has to fit one byte, which leaves axes
// 0 to 127.
constexpr uint16_t kEnableStates = 0x80;  // command 69 with this bit reports the enable bytes
// Only the low 12 bits of the firmware id are compared, so 0x5132 matches 0x132 as well.
constexpr uint32_t kWordFirmwareMask = 0xFFF;
constexpr uint32_t kWordFirmware = 0x132;  // answers command 69 with the status word itself
// Cannot be mistaken for a real enable word, because status_word sets only bits 0 to 11 and so
// never exceeds 0xFFF.
constexpr uint32_t kNoEnableStatus = 0xFFFFFFFF;

// The state block of command 69: reply bytes 10 .. 26.
constexpr size_t kStateReply = 27;
// 10 + 13 = 23. Asking for no more than this lets the plain reader accept a reply that ends before
// byte 26.
constexpr size_t kPlainStateReply = 23;  // the plain reader takes bytes 10 .. 22
constexpr size_t kStateOut = 14;         // axis byte and 13 state bytes
// Reply byte of status bit k.
constexpr uint8_t kStatusByte[] = {11, 15, 14, 20, 10, 12, 24, 23, 13, 22, 21, 26};
// Reply byte behind output byte 1 + i of the two block readers (0: not filled).
constexpr uint8_t kPlainOrder[kStateOut - 1] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
// Differs from the plain order from the seventh entry on: output bytes 7, 8 and 9 come from reply
// bytes 20, 22 and 21, output byte 12 is always 0 and byte 13 comes from 26, so this reader needs
// the whole 27-byte reply.
constexpr uint8_t kHovqOrder[kStateOut - 1] = {10, 11, 12, 13, 14, 15, 20, 22, 21, 23, 24, 0, 26};

// Wire value of each API map type, and the API type a signal falls back to when the
// controller reports a wire type this table does not hold.
constexpr uint8_t kWireMapType[] = {0, 1, 2, 5, 6, 7, 9, 3};
// Indexed by signal number 0 to 7: an unknown wire type gives signal 3 the API type 6 and signal 5
// the type 4.
constexpr uint16_t kDefaultMapType[] = {0, 1, 2, 6, 6, 4, 5, 6};
// 8 entries give 7 as the highest API type. The exported setter tests against this before
// kWireMapType is indexed.
constexpr uint16_t kMaxMapType = std::size(kWireMapType) - 1;
constexpr uint8_t kMapIoTypeByte = 0;  // the IO-type byte; the signal travels as the index

// The outcome of the axis check: one-byte settings on the controller, the register-mapped module,
// or a number to refuse.
enum class Route : uint8_t { kSettings, kModule, kBad };

// Settings for axes below the card's count (255 too where the call takes all axes), the
// register-mapped module for the numbers at or above it.
Route route(uint16_t connect_no, uint16_t axis, bool all_axes) {
  // Tested first, because the checks below would judge 255 as an ordinary axis number.
  if (all_axes && axis == kAllAxes) return Route::kSettings;
  // Comes before the range check, so an extension axis reaches the module whatever bad_axis_index
  // says about its number.
  if (is_extension_axis(connect_no, axis)) return Route::kModule;
  return bad_axis_index(axis) ? Route::kBad : Route::kSettings;
}

// Modules count their axes from 0: with 8 axes on the card, axis 10 is module axis 2. Call it only
// for an extension axis, as a smaller number would wrap around to a large one.
uint16_t module_axis(uint16_t connect_no, uint16_t axis) {
  return static_cast<uint16_t>(axis - card(connect_no).axis_count);
}

// Runs one of two writers. The settings list carries the caller's axis number, while the callable
// receives the module's own number and must pass that one on.
template <class ModuleWrite>
int routed_set(uint16_t connect_no, uint16_t axis, std::initializer_list<ByteSetting> settings, ModuleWrite module) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // true admits 255 for all axes. Only the write path does so.
  switch (route(connect_no, axis, true)) {
    case Route::kBad:
      return kErrArg;
    case Route::kModule:
      return module(module_axis(connect_no, axis));
    default:
      return set_byte_settings(connect_no, axis, settings);
  }
}

// give tells the caller whether the values go to its outputs: the settings deliver them even
// after a failed read (255), the module only on success.
template <class ModuleRead>
int routed_get(uint16_t connect_no, uint16_t axis, std::initializer_list<ByteRead> reads, ModuleRead module,
               bool& give) {
  // Cleared before the first return, so a refused call leaves the caller's outputs alone.
  give = false;
  if (bad_connect(connect_no)) return kErrNoConnection;
  // false: a read answers for one axis, so 255 gets no special treatment and goes through the
  // ordinary checks.
  switch (route(connect_no, axis, false)) {
    case Route::kBad:
      return kErrArg;
    case Route::kModule: {
      const int rc = module(module_axis(connect_no, axis));
      // A failed module call may not have filled the locals, so they are held back.
      give = rc == kOk;
      return rc;
    }
    default:
      // Set before the read and regardless of its result, because get_byte_settings gives each
      // variable a value even when it fails.
      give = true;
      return get_byte_settings(connect_no, axis, reads);
  }
}

// Settings without a module path. Calls without a connection check of their own let the
// exchange answer 9.
int plain_set(uint16_t connect_no, uint16_t axis, bool check_connect, std::initializer_list<ByteSetting> settings) {
  if (check_connect && bad_connect(connect_no)) return kErrNoConnection;
  // Checked even when the connection check is skipped, so with such a call a bad axis on a bad
  // connection answers kErrArg.
  if (bad_axis_index(axis)) return kErrArg;
  return set_byte_settings(connect_no, axis, settings);
}

// Once both checks pass, give stays true whatever the reads return, so a failed read still shows
// as 255 in the caller's output.
int plain_get(uint16_t connect_no, uint16_t axis, bool check_connect, std::initializer_list<ByteRead> reads,
              bool& give) {
  give = false;
  if (check_connect && bad_connect(connect_no)) return kErrNoConnection;
  if (bad_axis_index(axis)) return kErrArg;
  give = true;
  return get_byte_settings(connect_no, axis, reads);
}

// A signal configured by two settings written and read as a pair.
struct SettingPair {
  // first and second follow the argument order of the exported call; the order on the wire is
  // decided by second_first.
  uint16_t first_id, second_id;  // settings of the call's first and second value
  bool second_first;             // the second value's setting is written and read first
  // Kept apart for set and get, as the pairs differ: where the flag is false, the axis check comes
  // first and a bad connection shows up only in the exchange.
  bool set_checks_connect, get_checks_connect;
  const char* set_name;  // trace names; null: no trace line
  const char* get_name;
  const char* first_label;
  const char* second_label;
};

// The setter checks the connection itself, the getter does not.
constexpr SettingPair kInpMode{setting::kIfINPValid, setting::kIfINPHighValid, false,    true,       false,
                               "pax_set_inp_mode",   "pax_get_inp_mode",       "enable", "inp_logic"};
// The null names turn tracing off, so the two labels are never printed and can be empty.
constexpr SettingPair kRdyMode{setting::kRdyFirst, setting::kRdySecond, false, false, false, nullptr, nullptr, "", ""};
// The logic setting is written before the enable. If writing the logic fails, set_byte_settings
// stops and the enable keeps its old value.
constexpr SettingPair kIoDstpMode{setting::kIoDstpEnable, setting::kIoDstpLogic,  true,     true,   false,
                                  "pax_set_io_dstp_mode", "pax_get_io_dstp_mode", "enable", "logic"};

// line is handed in by the exported function, so the trace points there and not to this shared
// helper.
void trace_pair(const SettingPair& p, const char* name, unsigned line, int rc, uint16_t connect_no, uint16_t axis,
                uint16_t first, uint16_t second) {
  if (name == nullptr) return;
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,axis:%d,%s:%d,%s:%d,return:%d\r\n", kTraceSrc, line, name, connect_no, axis,
        p.first_label, first, p.second_label, second, rc);
}

// Only the order of the settings depends on second_first; the trace shows the values in the order
// of the call.
int set_pair(const SettingPair& p, unsigned line, uint16_t connect_no, uint16_t axis, uint16_t first, uint16_t second) {
  const ByteSetting a{p.first_id, first}, b{p.second_id, second};
  const int rc = p.second_first ? plain_set(connect_no, axis, p.set_checks_connect, {b, a})
                                : plain_set(connect_no, axis, p.set_checks_connect, {a, b});
  trace_pair(p, p.set_name, line, rc, connect_no, axis, first, second);
  return rc;
}

int get_pair(const SettingPair& p, unsigned line, uint16_t connect_no, uint16_t axis, uint16_t* first,
             uint16_t* second) {
  uint16_t x = 0, y = 0;
  bool give = false;
  // a and b hold references to x and y, so plain_get fills these two locals in whichever order it
  // reads them.
  const ByteRead a{p.first_id, x}, b{p.second_id, y};
  const int rc = p.second_first ? plain_get(connect_no, axis, p.get_checks_connect, {b, a}, give)
                                : plain_get(connect_no, axis, p.get_checks_connect, {a, b}, give);
  // Not the same as success: after a failed read x or y is delivered as 255 along with the error
  // code.
  if (give) {
    deliver(first, x);
    deliver(second, y);
  }
  // A call refused by the checks traces 0 for both values, as x and y were never filled.
  trace_pair(p, p.get_name, line, rc, connect_no, axis, x, y);
  return rc;
}

// ---- state block ----

// Command 69 with the axis byte; block receives reply bytes 0 .. need - 1.
int read_states(uint16_t connect_no, uint16_t axis_byte, uint8_t* block, size_t need) {
  // Also catches a sum that has grown too large: axis 128 with kEnableStates added gives 256 and
  // is refused before anything is sent.
  if (!fit_bytes(axis_byte)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(connect_no, kCmdAxisStates, reply, static_cast<uint8_t>(axis_byte));
  if (rc != kOk) return rc;
  // A reply that cannot supply need bytes gives kErrReply, and callers then do not use the block.
  return ReplyReader(reply).copy(0, block, need) ? kOk : kErrReply;
}

// Writes 14 bytes to out: the axis number, then 13 state bytes picked from the reply through
// order. On any error out is left untouched.
int read_state_block(uint16_t connect_no, uint16_t axis, uint8_t* out, const uint8_t (&order)[kStateOut - 1],
                     size_t need) {
  if (out == nullptr) return kErrArg;
  uint8_t block[kStateReply] = {};
  const int rc = read_states(connect_no, axis, block, need);
  if (rc != kOk) return rc;
  out[0] = static_cast<uint8_t>(axis);
  // An entry of 0 marks an output byte without a source and writes 0. With the plain order, out[1]
  // is reply byte 10 and out[13] is byte 22.
  for (size_t i = 0; i < std::size(order); ++i) out[1 + i] = order[i] != 0 ? block[order[i]] : 0;
  return kOk;
}

// Bytes 1 + first .. of the plain block into the outputs; all of them must be given.
template <class... Out>
int read_state_bytes(uint16_t connect_no, uint16_t axis, size_t first, Out*... outs) {
  // The fold is true if at least one pointer is null, so nothing is sent unless each output can be
  // written.
  if ((!outs || ...)) return kErrArg;
  uint8_t states[kStateOut];
  // Reads the whole block even for a single byte, so two such calls cost two exchanges and may
  // show different moments.
  const int rc = RVPAXReadAxisStates(connect_no, axis, states);
  if (rc != kOk) return rc;
  // Skips the axis byte in states[0]: first = 4 delivers states[5] and states[6], which are reply
  // bytes 14 and 15.
  size_t at = 1 + first;
  ((*outs = states[at++]), ...);
  return kOk;
}

// Status bit k is set when the byte of row k equals match (0 for the IO status, 1 for the
// enable status).
uint32_t status_word(const uint8_t* block, uint8_t match) {
  uint32_t word = 0;
  for (size_t k = 0; k < std::size(kStatusByte); ++k) {
    // k is the bit number and the table gives the byte to test. With match 0, a block whose only
    // zeros among these bytes are 11 and 10 gives bits 0 and 4, so 0x11. A byte holding anything
    // other than match leaves its bit clear.
    if (block[kStatusByte[k]] == match) word |= 1u << k;
  }
  return word;
}

// The word comes from one of three sources: directly from the controller, from the module, or put
// together from the state block. It is assigned only on success, so the caller must give it a
// starting value.
int io_status(uint16_t connect_no, uint16_t axis, uint32_t& word) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // Tested before the extension check, so on this firmware an axis is never routed to the module.
  if ((card(connect_no).firmware_id & kWordFirmwareMask) == kWordFirmware) {
    // The axis is sent as a single byte, and the cast below would turn 256 into axis 0.
    if (!fit_bytes(axis)) return kErrArg;
    uint16_t w = 0;
    const int rc = RVPAX_Send8GetData16Msg(connect_no, kCmdAxisStates, static_cast<uint8_t>(axis), &w);
    if (rc == kOk) word = w;
    return rc;
  }
  if (is_extension_axis(connect_no, axis)) {
    uint64_t status = 0;
    const int rc = RVPAXAxisIoStatus_ex(connect_no, module_axis(connect_no, axis), &status);
    // The module reports 64 bits; only the lower 32 are kept.
    if (rc == kOk) word = static_cast<uint32_t>(status);
    return rc;
  }
  // Left uninitialised because it is read only after read_states has filled it. All 27 bytes are
  // needed, as kStatusByte reaches up to byte 26.
  uint8_t block[kStateReply];
  const int rc = read_states(connect_no, axis, block, kStateReply);
  if (rc == kOk) word = status_word(block, 0);
  return rc;
}

// 2 for a bad connect_no or an axis the controller does not have (no module path).
int enable_status(uint16_t connect_no, uint16_t axis, uint32_t& word) {
  // The order of the two tests matters: the axis is looked up only for a connection number that
  // passed.
  if (bad_connect(connect_no) || is_extension_axis(connect_no, axis)) return kErrArg;
  uint8_t block[kStateReply];
  // The added bit asks for the enable bytes: axis 2 goes out as 0x82.
  const int rc = read_states(connect_no, axis + kEnableStates, block, kStateReply);
  // Here a 1 sets the bit, the opposite of the IO status, where a 0 does.
  if (rc == kOk) word = status_word(block, 1);
  return rc;
}

// ---- IO map ----

bool short_map_form(uint16_t connect_no) { return !level_is_newer(connect_no, PAX_IO_MAP_LEVEL); }

// map_type indexes kWireMapType without a check here, so the caller must have limited it to
// kMaxMapType.
int set_axis_io_map(uint16_t connect_no, uint16_t axis, uint16_t io_type, uint16_t map_type, uint16_t map_index,
                    double filter) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint32_t ms = 0;
  // The filter travels as a whole number, scaled by 1000: 0.005 is sent as 5. A value that to_u32
  // cannot convert gives kErrArg.
  if (!to_u32(filter, 1000.0, ms)) return kErrArg;
  // Translates the API number into the controller's: type 3 is sent as 5, type 6 as 9 and type 7
  // as 3.
  const uint8_t wire = kWireMapType[map_type];
  // get_axis_io_map makes the same choice, so a change to this condition affects writing and
  // reading alike.
  if (short_map_form(connect_no)) {
    return RVPAX_Motion_Set_AxisIoMap(connect_no, axis, kMapIoTypeByte, io_type, wire, map_index, ms);
  }
  return RVPAX_Motion_Set_AxisIoMap_Extern(connect_no, axis, kMapIoTypeByte, io_type, wire, map_index, ms);
}

// API type of a wire map type; an unknown one gives the signal's default. False for an
// unknown type of a signal without a default: the caller's type then stays as it was.
bool api_map_type(uint8_t wire, uint16_t io_type, uint16_t& api) {
  // Searches kWireMapType backwards from value to index: wire 9 gives API type 6. Wire 4 is not in
  // the table, so signal 3 falls back to 6, while signal 9 has no default and returns false.
  for (uint16_t t = 0; t < std::size(kWireMapType); ++t) {
    if (kWireMapType[t] == wire) {
      api = t;
      return true;
    }
  }
  // Guards the table access below: only signals 0 to 7 have a default.
  if (io_type >= std::size(kDefaultMapType)) return false;
  api = kDefaultMapType[io_type];
  return true;
}

// known is false when the wire type has no API value for this signal.
int get_axis_io_map(uint16_t connect_no, uint16_t axis, uint16_t io_type, uint16_t& map_type, bool& known,
                    uint16_t& map_index, double& filter) {
  // Stands before short_map_form, which asks for the level of this connection.
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint8_t wire = 0;
  uint32_t ms = 0;
  int rc;
  if (short_map_form(connect_no)) {
    // The short form delivers a one-byte index, so it needs a variable of its own and is widened
    // afterwards.
    uint8_t index = 0;
    rc = RVPAX_Motion_Get_AxisIoMap(connect_no, axis, kMapIoTypeByte, io_type, &wire, &index, &ms);
    // Copied before rc is looked at, so map_index may change on a failed read; the exported caller
    // passes it on only after success.
    map_index = index;
  } else {
    rc = RVPAX_Motion_Get_AxisIoMap_Extern(connect_no, axis, kMapIoTypeByte, io_type, &wire, &map_index, &ms);
  }
  if (rc != kOk) return rc;
  // An unknown type does not fail the read: index and filter are still valid, and known tells the
  // caller to leave the type out.
  known = api_map_type(wire, io_type, map_type);
  // Undoes the scaling of the setter: 5 becomes 0.005.
  filter = ms / 1000.0;
  return kOk;
}

// ---- pins ----

int write_pin(uint16_t connect_no, uint16_t signal, uint16_t axis, uint16_t on_off) {
  // The request is three bytes: signal, axis and level.
  if (bad_connect(connect_no)) return kErrNoConnection;
  // on_off is limited to a byte but not reduced to 0 or 1; a value such as 2 is sent as it is.
  if (!fit_bytes(axis, on_off)) return kErrArg;
  return send_fields(connect_no, kCmdWritePin, static_cast<uint8_t>(signal), static_cast<uint8_t>(axis),
                     static_cast<uint8_t>(on_off));
}

// The level itself; 1 when the read fails, as the bit readers answer.
uint16_t read_pin(uint16_t connect_no, uint16_t signal, uint16_t axis) {
  uint8_t level = 1;
  // The result is a level and not an error code, so a failed read looks just like a pin at 1.
  // Callers who must tell them apart need the read_pin_ex variants.
  return RVPAX_GetAxisIoPinState(connect_no, signal, axis, &level) == kOk ? level : 1;
}

// Keeps level and error apart: the return value is the result code, and state is written only on
// success.
uint16_t read_pin_ex(uint16_t connect_no, uint16_t signal, uint16_t axis, uint16_t* state) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint8_t level = 0;
  const int rc = RVPAX_GetAxisIoPinState(connect_no, signal, axis, &level);
  if (rc == kOk) deliver(state, level);
  return api_result(rc);
}

// Fieldbus drives report the servo-on output inverted.
bool inverted_servo_on(uint16_t connect_no) {
  // The card is looked up by connection number, so that number must already have been checked;
  // pax_read_sevon_pin_ex calls this only after a successful read.
  const uint32_t bus = card(connect_no).bus_kind;
  return bus == 1 || bus == 2;
}

// ---- exact stop and servo parameters ----

int set_io_exactstop(uint16_t connect_no, uint16_t axis, uint16_t io_num, const uint16_t* io_list, uint16_t enable,
                     uint16_t valid_logic, uint16_t action, uint16_t move_dir) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (io_num > kMaxExactStopInputs) return kErrArg;
  // An empty list succeeds without sending anything, and it does so before the list pointer and
  // the other values are looked at. Such a call does not clear inputs set earlier.
  if (io_num == 0) return kOk;
  if (io_list == nullptr || !fit_bytes(axis, enable, valid_logic, action, move_dir)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdSetExactStop);
  // Six single bytes lead the packet: axis, count, enable, logic, action and direction. One byte
  // per input follows, so 32 inputs make 38 bytes.
  w.put(static_cast<uint8_t>(axis)).put(static_cast<uint8_t>(io_num));
  w.put(static_cast<uint8_t>(enable)).put(static_cast<uint8_t>(valid_logic));
  w.put(static_cast<uint8_t>(action)).put(static_cast<uint8_t>(move_dir));
  for (uint16_t i = 0; i < io_num; ++i) {
    // Checked while the packet is being built. Returning here is harmless to the controller, since
    // send_packet has not run and the partial request is dropped.
    if (!fit_bytes(io_list[i])) return kErrArg;
    w.put(static_cast<uint8_t>(io_list[i]));
  }
  return send_packet(connect_no, w, reply);
}

int set_sinp_param(uint16_t connect_no, uint16_t axis, uint16_t enable, double inp_error, double inp_time_s) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // NaN and infinity are refused here, before they can reach the controller as raw doubles.
  if (!all_finite(inp_error, inp_time_s)) return kErrArg;
  // axis and enable go out as full u16 values, so they need no byte check, unlike in the pin and
  // exact stop commands.
  return send_fields(connect_no, kCmdSetSinpParam, axis, enable, inp_error, inp_time_s);
}

// 2 + 8 + 8 = 18 bytes, with the fields at offsets 0, 2 and 10.
constexpr size_t kSinpReply = 18;  // u16 enable, f64 error, f64 time

int get_sinp_param(uint16_t connect_no, uint16_t axis, uint16_t& enable, double& inp_error, double& inp_time_s) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint8_t reply[kPacketBuffer];
  int rc = exchange_fields(connect_no, kCmdGetSinpParam, reply, axis);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  // Need and capacity are equal, so only exactly 18 bytes pass: 19 give kErrTooMuchData and 17
  // give kErrReply.
  if ((rc = check_run(r, kSinpReply, kSinpReply)) != kOk) return rc;
  // The length has been checked by now, so the outputs are filled together or, after an earlier
  // return, not at all.
  r.field(0, enable);
  r.field(2, inp_error);
  r.field(10, inp_time_s);
  return kOk;
}

int set_err_band(uint16_t connect_no, uint16_t axis, double err_band, uint16_t set_cycle) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (!all_finite(err_band)) return kErrArg;
  // The double goes between the two u16 values, and the types of the arguments decide the field
  // widths, so changing a parameter type changes the packet.
  return send_fields(connect_no, kCmdSetErrBand, axis, err_band, set_cycle);
}

// 8 + 2 = 10 bytes, the cycle starting at offset 8.
constexpr size_t kErrBandReply = 10;  // f64 band, u16 cycle

int get_err_band(uint16_t connect_no, uint16_t axis, double& err_band, uint16_t& set_cycle) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint8_t reply[kPacketBuffer];
  int rc = exchange_fields(connect_no, kCmdGetErrBand, reply, axis);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  // As with the tolerance reply, a length other than exactly 10 bytes is an error.
  if ((rc = check_run(r, kErrBandReply, kErrBandReply)) != kOk) return rc;
  r.field(0, err_band);
  r.field(8, set_cycle);
  return kOk;
}

constexpr size_t kElRetPadding = 9;   // the read packet is 16 bytes long
constexpr size_t kGrantPadding = 17;  // the read packet is 24 bytes long

// Reply: u8 at byte 11, then the doubles from byte 12 on.
template <class... D>
int read_byte_and_doubles(uint16_t connect_no, uint16_t command, uint16_t axis, size_t padding, uint16_t& first,
                          D&... doubles) {
  // The axis goes into a one-byte field, so anything above 255 is refused instead of being cut.
  if (!fit_bytes(axis)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(connect_no, command, reply, static_cast<uint8_t>(axis), Gap{padding});
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint8_t b = 0;
  // One slot per output passed in, so the number of arguments sets how much of the reply is
  // required.
  double got[sizeof...(D)] = {};
  bool ok = r.get(11, b);
  // Two doubles are read at bytes 12 and 20. After the first failure ok stays false and the
  // remaining reads are skipped.
  for (size_t i = 0; i < sizeof...(D); ++i) ok = ok && r.get(12 + 8 * i, got[i]);
  // The outputs are assigned only below this line, so a short reply changes none of them.
  if (!ok) return kErrReply;
  first = b;
  size_t i = 0;
  ((doubles = got[i++]), ...);
  return kOk;
}

// The connection is checked here, as read_byte_and_doubles does not do it. The values pass through
// locals so that null outputs can be skipped.
int get_grant_error_protect(uint16_t connect_no, uint16_t axis, uint16_t* value, double* limit1, double* limit2) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint16_t v = 0;
  double l1 = 0, l2 = 0;
  const int rc = read_byte_and_doubles(connect_no, kCmdGetGrantErrorProtect, axis, kGrantPadding, v, l1, l2);
  if (rc != kOk) return rc;
  deliver(value, v);
  deliver(limit1, l1);
  deliver(limit2, l2);
  return kOk;
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::ByteRead;
using pax::deliver;
using pax::fit_bytes;
using pax::kErrArg;
using pax::kErrNoConnection;
using pax::kErrObsolete;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace;
namespace setting = pax::setting;

extern "C" {

// ---- command layer ----

PAX_API int RVPAXReadAxisStates(uint16_t connect_no, uint16_t axis, uint8_t* states) {
  // Needs 23 reply bytes; states must have room for 14.
  return pax::read_state_block(connect_no, axis, states, pax::kPlainOrder, pax::kPlainStateReply);
}

// Also fills 14 bytes, but in the order of kHovqOrder and from a reply of at least 27 bytes.
PAX_API int RVPAXReadAxisStates_HOVQ(uint16_t connect_no, uint16_t axis, uint8_t* states) {
  return pax::read_state_block(connect_no, axis, states, pax::kHovqOrder, pax::kStateReply);
}

// The number is the position behind the axis byte: 0 delivers reply byte 10.
PAX_API int RVPAXReadHomeState(uint16_t connect_no, uint16_t axis, uint8_t* state) {
  return pax::read_state_bytes(connect_no, axis, 0, state);
}
PAX_API int RVPAXReadAlarmState(uint16_t connect_no, uint16_t axis, uint8_t* state) {
  return pax::read_state_bytes(connect_no, axis, 1, state);
}
PAX_API int RVPAXReadSdStates(uint16_t connect_no, uint16_t axis, uint8_t* state) {
  return pax::read_state_bytes(connect_no, axis, 2, state);
}
PAX_API int RVPAXReadInpStates(uint16_t connect_no, uint16_t axis, uint8_t* state) {
  return pax::read_state_bytes(connect_no, axis, 3, state);
}
// Delivers two neighbouring bytes, reply bytes 14 and 15; both pointers are required.
PAX_API int RVPAXReadElStates(uint16_t connect_no, uint16_t axis, uint8_t* first, uint8_t* second) {
  return pax::read_state_bytes(connect_no, axis, 4, first, second);
}
// Position 6 selects reply bytes 16 and 17.
PAX_API int RVPAXReadHandWheelStates(uint16_t connect_no, uint16_t axis, uint8_t* first, uint8_t* second) {
  return pax::read_state_bytes(connect_no, axis, 6, first, second);
}

// Makes no connection check of its own; pax_set_el_ret_deviation_unit puts one in front. axis and
// enable are sent as bytes, and the deviation must be finite.
PAX_API int RVPAX_Motion_Set_El_Ret_Deviation(uint16_t connect_no, uint16_t axis, uint16_t enable, double deviation) {
  if (!fit_bytes(axis, enable) || !pax::all_finite(deviation)) return kErrArg;
  return pax::send_fields(connect_no, pax::kCmdSetElRetDeviation, static_cast<uint8_t>(axis),
                          static_cast<uint8_t>(enable), deviation);
}

PAX_API int RVPAX_Motion_Get_El_Ret_Deviation(uint16_t connect_no, uint16_t axis, uint16_t* enable, double* deviation) {
  uint16_t en = 0;
  double dev = 0;
  const int rc = pax::read_byte_and_doubles(connect_no, pax::kCmdGetElRetDeviation, axis, pax::kElRetPadding, en, dev);
  // Returning before the deliver calls keeps the caller's values unchanged after an error.
  if (rc != kOk) return rc;
  deliver(enable, en);
  deliver(deviation, dev);
  return kOk;
}

// axis and value must fit a byte and both limits must be finite, otherwise nothing is sent.
PAX_API int RVPAX_Motion_set_grant_error_protect_unit(uint16_t connect_no, uint16_t axis, uint16_t value, double limit1,
                                                      double limit2) {
  if (!fit_bytes(axis, value) || !pax::all_finite(limit1, limit2)) return kErrArg;
  return pax::send_fields(connect_no, pax::kCmdSetGrantErrorProtect, static_cast<uint8_t>(axis),
                          static_cast<uint8_t>(value), limit1, limit2);
}

// ---- signal modes ----

PAX_API uint16_t pax_set_el_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t el_logic,
                                 uint16_t el_mode) {
  // The starting value is the answer for a mode value above 3, the one case in which neither
  // branch below sets rc.
  int rc = kErrArg;
  if (pax::bad_connect(connect_no)) {
    rc = kErrNoConnection;
  } else if (enable <= pax::kMaxModeValue && el_logic <= pax::kMaxModeValue && el_mode <= pax::kMaxModeValue) {
    // The range test above covers both routes, so the module also receives only values up to 3.
    rc = pax::routed_set(
        connect_no, axis,
        {{setting::kIfELValid, enable}, {setting::kIfELHighValid, el_logic}, {setting::kIfDecStopWhenEl, el_mode}},
        [&](uint16_t a) { return RVPAXSetElMode(connect_no, a, enable, el_logic, el_mode); });
  }
  trace(rc, "%s,L:%u,pax_set_el_mode:ConnectNo:%d,axis:%d,enable:%d,el_logic:%d,el_mode:%d,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, enable, el_logic, el_mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_el_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* el_logic,
                                 uint16_t* el_mode) {
  // Both routes fill these same locals, the settings by reference and the module by pointer, so
  // the delivery below need not know which one ran.
  uint16_t en = 0, logic = 0, mode = 0;
  bool give = false;
  const int rc = pax::routed_get(
      connect_no, axis,
      {{setting::kIfELValid, en}, {setting::kIfELHighValid, logic}, {setting::kIfDecStopWhenEl, mode}},
      [&](uint16_t a) { return RVPAXGetElMode(connect_no, a, &en, &logic, &mode); }, give);
  // After a failed settings read the outputs are still written, with 255 in the place of the value
  // that failed.
  if (give) {
    deliver(enable, en);
    deliver(el_logic, logic);
    deliver(el_mode, mode);
  }
  trace(rc, "%s,L:%u,pax_get_el_mode:ConnectNo:%d,axis:%d,enable:%d,el_logic:%d,el_mode:%d,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, en, logic, mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_alm_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t alm_logic,
                                  uint16_t alm_action) {
  // alm_action reaches only the module. For an axis configured by settings it has no effect beyond
  // the trace.
  const int rc =
      pax::routed_set(connect_no, axis, {{setting::kIfAlarmValid, enable}, {setting::kIfAlarmHighValid, alm_logic}},
                      [&](uint16_t a) { return RVPAXSetAlmMode(connect_no, a, enable, alm_logic, alm_action); });
  trace(rc, "%s,L:%u,pax_set_alm_mode:ConnectNo:%d,axis:%d,enable:%d,alm_logic:%d,alm_action:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, enable, alm_logic, alm_action, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_alm_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* alm_logic,
                                  uint16_t* alm_action) {
  uint16_t en = 0, logic = 0, action = 0;
  bool give = false;
  bool module = false;
  const int rc = pax::routed_get(
      connect_no, axis, {{setting::kIfAlarmValid, en}, {setting::kIfAlarmHighValid, logic}},
      [&](uint16_t a) {
        // The callable runs only on the module route, so this flag records which route was taken;
        // without it, alm_action would be overwritten with 0 for axes on the card.
        module = true;
        return RVPAXGetAlmMode(connect_no, a, &en, &logic, &action);
      },
      give);
  if (give) {
    deliver(enable, en);
    deliver(alm_logic, logic);
    if (module) deliver(alm_action, action);  // the controller's settings hold no action
  }
  trace(rc, "%s,L:%u,pax_get_alm_mode:ConnectNo:%d,axis:%d,enable:%d,alm_logic:%d,alm_action:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, en, logic, action, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_emg_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t emg_logic) {
  // The logic is written before the enable, so a failure on the logic leaves the enable as it was.
  const int rc =
      pax::routed_set(connect_no, axis, {{setting::kIfEMGHighValid, emg_logic}, {setting::kIfEMGValid, enable}},
                      [&](uint16_t a) { return RVPAXSetEmgMode(connect_no, a, enable, emg_logic); });
  trace(rc, "%s,L:%u,pax_set_emg_mode:ConnectNo:%d,axis:%d,enable:%d,emg_logic:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, enable, emg_logic, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_emg_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* emg_logic) {
  uint16_t en = 0, logic = 0;
  bool give = false;
  // The read order has no effect on the outputs; it only decides whose error code is returned when
  // both reads fail.
  const int rc = pax::routed_get(
      connect_no, axis, {{setting::kIfEMGValid, en}, {setting::kIfEMGHighValid, logic}},
      [&](uint16_t a) { return RVPAXGetEmgMode(connect_no, a, &en, &logic); }, give);
  if (give) {
    deliver(enable, en);
    deliver(emg_logic, logic);
  }
  trace(rc, "%s,L:%u,pax_get_emg_mode:ConnectNo:%d,axis:%d,enable:%d,emg_logic:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, en, logic, rc);
  return api_result(rc);
}

// The module's block carries no filter, and the controller keeps none for the home input.
PAX_API uint16_t pax_set_home_pin_logic(uint16_t connect_no, uint16_t axis, uint16_t org_logic, double filter) {
  // Both routes pass on org_logic alone, so filter is not checked and shows up only in the trace.
  const int rc = pax::routed_set(connect_no, axis, {{setting::kIfHOMEHighValid, org_logic}},
                                 [&](uint16_t a) { return RVPAXSetHomePinLogic(connect_no, a, org_logic); });
  trace(rc, "%s,L:%u,pax_set_home_pin_logic:ConnectNo:%d,axis:%d,org_logic:%d,filter:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, org_logic, filter, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_home_pin_logic(uint16_t connect_no, uint16_t axis, uint16_t* org_logic, double* filter) {
  uint16_t logic = 0;
  bool give = false;
  const int rc = pax::routed_get(
      connect_no, axis, {{setting::kIfHOMEHighValid, logic}},
      [&](uint16_t a) { return RVPAXGetHomePinLogic(connect_no, a, &logic); }, give);
  if (give) {
    deliver(org_logic, logic);
    // Written as a fixed 0.0, so the caller's variable does not keep an old value.
    deliver(filter, 0.0);
  }
  trace(rc, "%s,L:%u,pax_get_home_pin_logic:ConnectNo:%d,axis:%d,org_logic:%d,filter:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, logic, 0.0, rc);
  return api_result(rc);
}

// The controller keeps no filter for the index pulse: filter is neither sent nor read.
PAX_API uint16_t pax_set_ez_mode(uint16_t connect_no, uint16_t axis, uint16_t ez_logic, uint16_t ez_mode,
                                 double filter) {
  // The mode goes out before the logic, the reverse of the argument order. There is no module
  // route, and 255 is not handled as all axes here.
  const int rc =
      pax::plain_set(connect_no, axis, true, {{setting::kIfEzValid, ez_mode}, {setting::kIfEzHighValid, ez_logic}});
  trace(rc, "%s,L:%u,pax_set_ez_mode:ConnectNo:%d,axis:%d,ez_logic:%d,ez_mode:%d,filter:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, ez_logic, ez_mode, filter, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_ez_mode(uint16_t connect_no, uint16_t axis, uint16_t* ez_logic, uint16_t* ez_mode,
                                 double* filter) {
  uint16_t logic = 0, mode = 0;
  bool give = false;
  const int rc =
      pax::plain_get(connect_no, axis, true, {{setting::kIfEzHighValid, logic}, {setting::kIfEzValid, mode}}, give);
  // True once the connection and axis checks have passed, even if a read failed, so the error code
  // must be looked at too.
  if (give) {
    deliver(ez_logic, logic);
    deliver(ez_mode, mode);
    deliver(filter, 0.0);
  }
  trace(rc, "%s,L:%u,pax_get_ez_mode:ConnectNo:%d,axis:%d,ez_logic:%d,ez_mode:%d,filter:%f,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, logic, mode, 0.0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_inp_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t inp_logic) {
  // __LINE__ is taken here so that the trace names this function's line and not one inside
  // set_pair.
  return api_result(pax::set_pair(pax::kInpMode, __LINE__, connect_no, axis, enable, inp_logic));
}
PAX_API uint16_t pax_get_inp_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* inp_logic) {
  return api_result(pax::get_pair(pax::kInpMode, __LINE__, connect_no, axis, enable, inp_logic));
}
// Writes no trace, and a bad connection is noticed only when the first setting is sent.
PAX_API uint16_t pax_set_rdy_mode(uint16_t connect_no, uint16_t axis, uint16_t first, uint16_t second) {
  return api_result(pax::set_pair(pax::kRdyMode, __LINE__, connect_no, axis, first, second));
}
PAX_API uint16_t pax_get_rdy_mode(uint16_t connect_no, uint16_t axis, uint16_t* first, uint16_t* second) {
  return api_result(pax::get_pair(pax::kRdyMode, __LINE__, connect_no, axis, first, second));
}
// set_pair reverses the two settings for this signal: the logic is sent first, then the enable.
PAX_API uint16_t pax_set_io_dstp_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t logic) {
  return api_result(pax::set_pair(pax::kIoDstpMode, __LINE__, connect_no, axis, enable, logic));
}
// Unlike the setter, this makes no connection check in front of the axis check.
PAX_API uint16_t pax_get_io_dstp_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* logic) {
  return api_result(pax::get_pair(pax::kIoDstpMode, __LINE__, connect_no, axis, enable, logic));
}

// ---- servo parameters ----

PAX_API uint16_t pax_set_sinp_param_unit(uint16_t connect_no, uint16_t axis, uint16_t enable, double inp_error,
                                         double inp_time_s) {
  const int rc = pax::set_sinp_param(connect_no, axis, enable, inp_error, inp_time_s);
  trace(rc, "%s,L:%u,pax_set_sinp_param_unit:ConnectNo:%d,axis:%d,enable:%d,inp_error:%f,inp_time_s:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, enable, inp_error, inp_time_s, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_sinp_param_unit(uint16_t connect_no, uint16_t axis, uint16_t* enable, double* inp_error,
                                         double* inp_time_s) {
  // The zeros matter for the trace below, which prints these locals after a failed read too.
  uint16_t en = 0;
  double err = 0, time_s = 0;
  const int rc = pax::get_sinp_param(connect_no, axis, en, err, time_s);
  if (rc == kOk) {
    deliver(enable, en);
    deliver(inp_error, err);
    deliver(inp_time_s, time_s);
  }
  trace(rc, "%s,L:%u,pax_get_sinp_param_unit:ConnectNo:%d,axis:%d,enable:%d,inp_error:%f,inp_time_s:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, en, err, time_s, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_axis_err_band_unit(uint16_t connect_no, uint16_t axis, double err_band, uint16_t set_cycle) {
  const int rc = pax::set_err_band(connect_no, axis, err_band, set_cycle);
  trace(rc, "%s,L:%u,pax_set_axis_err_band_unit:ConnectNo:%d,axis:%d,err_band:%f,set_cycle:%d,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, err_band, set_cycle, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_axis_err_band_unit(uint16_t connect_no, uint16_t axis, double* err_band, uint16_t* set_cycle) {
  double band = 0;
  uint16_t cycle = 0;
  const int rc = pax::get_err_band(connect_no, axis, band, cycle);
  // Outputs are written only on complete success, in contrast to the one-byte settings, which
  // deliver 255 after a failure.
  if (rc == kOk) {
    deliver(err_band, band);
    deliver(set_cycle, cycle);
  }
  trace(rc, "%s,L:%u,pax_get_axis_err_band_unit:ConnectNo:%d,axis:%d,err_band:%f,set_cycle:%d,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, axis, band, cycle, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_el_ret_deviation_unit(uint16_t connect_no, uint16_t axis, uint16_t enable, double deviation) {
  // The connection check belongs here, because the command function called next starts with the
  // byte and range checks.
  const int rc = pax::bad_connect(connect_no) ? kErrNoConnection
                                              : RVPAX_Motion_Set_El_Ret_Deviation(connect_no, axis, enable, deviation);
  trace(rc, "%s,L:%u,pax_set_el_ret_deviation_unit:ConnectNo:%d,axis:%d,enable:%d,deviation:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, enable, deviation, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_el_ret_deviation_unit(uint16_t connect_no, uint16_t axis, uint16_t* enable,
                                               double* deviation) {
  uint16_t en = 0;
  double dev = 0;
  const int rc =
      pax::bad_connect(connect_no) ? kErrNoConnection : RVPAX_Motion_Get_El_Ret_Deviation(connect_no, axis, &en, &dev);
  // The locals stay 0 when the check or the read fails, and the caller's variables are then not
  // touched.
  if (rc == kOk) {
    deliver(enable, en);
    deliver(deviation, dev);
  }
  trace(rc, "%s,L:%u,pax_get_el_ret_deviation_unit:ConnectNo:%d,axis:%d,enable:%d,deviation:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, en, dev, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_grant_error_protect_unit(uint16_t connect_no, uint16_t axis, uint16_t value, double limit1,
                                                  double limit2) {
  // Returns early without a trace line; this pair of functions writes none on success either.
  if (pax::bad_connect(connect_no)) return kErrNoConnection;
  return api_result(RVPAX_Motion_set_grant_error_protect_unit(connect_no, axis, value, limit1, limit2));
}

PAX_API uint16_t pax_get_grant_error_protect_unit(uint16_t connect_no, uint16_t axis, uint16_t* value, double* limit1,
                                                  double* limit2) {
  return api_result(pax::get_grant_error_protect(connect_no, axis, value, limit1, limit2));
}

PAX_API uint16_t pax_set_io_exactstop(uint16_t connect_no, uint16_t axis, uint16_t ioNum, const uint16_t* ioList,
                                      uint16_t enable, uint16_t valid_logic, uint16_t action, uint16_t move_dir) {
  // The trace below shows the number of inputs but not the list, whose pointer may be null.
  const int rc = pax::set_io_exactstop(connect_no, axis, ioNum, ioList, enable, valid_logic, action, move_dir);
  trace(rc,
        "%s,L:%u,pax_set_io_exactstop:ConnectNo:%d,axis:%d,ioNum:%d,enable:%d,valid_logic:%d,action:%d,move_dir:%d,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, ioNum, enable, valid_logic, action, move_dir, rc);
  return api_result(rc);
}

// ---- IO map ----

PAX_API uint16_t pax_set_axis_io_map(uint16_t connect_no, uint16_t axis, uint16_t IoType, uint16_t MapIoType,
                                     uint16_t MapIoIndex, double Filter) {
  // Protects the table access in set_axis_io_map. It stands before the connection check and the
  // trace, so MapIoType 8 returns kErrArg without a trace line even on a bad connection.
  if (MapIoType > pax::kMaxMapType) return kErrArg;
  const int rc = pax::set_axis_io_map(connect_no, axis, IoType, MapIoType, MapIoIndex, Filter);
  trace(rc,
        "%s,L:%u,pax_set_axis_io_map:ConnectNo:%d,axis:%d,IoType:%d,MapIoType:%d,MapIoIndex:%d,Filter:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, IoType, MapIoType, MapIoIndex, Filter, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_axis_io_map(uint16_t connect_no, uint16_t axis, uint16_t IoType, uint16_t* MapIoType,
                                     uint16_t* MapIoIndex, double* Filter) {
  uint16_t type = 0, index = 0;
  bool known = false;
  double filter = 0;
  const int rc = pax::get_axis_io_map(connect_no, axis, IoType, type, known, index, filter);
  if (rc == kOk) {
    // With an unknown wire type and no default, the call still succeeds and *MapIoType keeps its
    // old value, while the trace shows type 0.
    if (known) deliver(MapIoType, type);
    deliver(MapIoIndex, index);
    deliver(Filter, filter);
  }
  trace(rc,
        "%s,L:%u,pax_get_axis_io_map:ConnectNo:%d,axis:%d,IoType:%d,MapIoType:%d,MapIoIndex:%d,Filter:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, IoType, type, index, filter, rc);
  return api_result(rc);
}

// ---- pins ----

PAX_API uint16_t pax_write_sevon_pin(uint16_t connect_no, uint16_t axis, uint16_t on_off) {
  // The level is sent as given; no inversion by bus type is applied on writing.
  const int rc = pax::write_pin(connect_no, pax::kSigServoOn, axis, on_off);
  trace(rc, "%s,L:%u,pax_write_sevon_pin:ConnectNo:%d,axis:%d,on_off:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no,
        axis, on_off, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_write_erc_pin(uint16_t connect_no, uint16_t axis, uint16_t on_off) {
  const int rc = pax::write_pin(connect_no, pax::kSigErrorClear, axis, on_off);
  trace(rc, "%s,L:%u,pax_write_erc_pin:ConnectNo:%d,axis:%d,on_off:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no,
        axis, on_off, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_write_sen_pin(uint16_t connect_no, uint16_t axis, uint16_t on_off) {
  const int rc = pax::write_pin(connect_no, pax::kSigServoEnable, axis, on_off);
  trace(rc, "%s,L:%u,pax_write_sen_pin:ConnectNo:%d,axis:%d,on_off:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no,
        axis, on_off, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_read_sevon_pin(uint16_t connect_no, uint16_t axis) {
  // The code is returned in the place of the level, so a result other than 0 or 1 can mean a bad
  // connection.
  if (pax::bad_connect(connect_no)) return kErrNoConnection;
  return pax::read_pin(connect_no, pax::kSigServoOn, axis);
}
// This and the pin readers below it that return the level directly answer 1 when the read fails,
// without reporting why.
PAX_API uint16_t pax_read_rdy_pin(uint16_t connect_no, uint16_t axis) {
  return pax::read_pin(connect_no, pax::kSigReady, axis);
}
PAX_API uint16_t pax_read_erc_pin(uint16_t connect_no, uint16_t axis) {
  return pax::read_pin(connect_no, pax::kSigErrorClear, axis);
}
PAX_API uint16_t pax_read_sen_pin(uint16_t connect_no, uint16_t axis) {
  return pax::read_pin(connect_no, pax::kSigServoEnable, axis);
}
PAX_API uint16_t pax_read_alarm_pin(uint16_t connect_no, uint16_t axis) {
  return pax::read_pin(connect_no, pax::kSigAlarm, axis);
}
PAX_API uint16_t pax_read_inp_pin(uint16_t connect_no, uint16_t axis) {
  return pax::read_pin(connect_no, pax::kSigInPosition, axis);
}
PAX_API uint16_t pax_read_org_pin(uint16_t connect_no, uint16_t axis) {
  return pax::read_pin(connect_no, pax::kSigHome, axis);
}
PAX_API uint16_t pax_read_elp_pin(uint16_t connect_no, uint16_t axis) {
  return pax::read_pin(connect_no, pax::kSigPositiveLimit, axis);
}
PAX_API uint16_t pax_read_eln_pin(uint16_t connect_no, uint16_t axis) {
  return pax::read_pin(connect_no, pax::kSigNegativeLimit, axis);
}
PAX_API uint16_t pax_read_emg_pin(uint16_t connect_no, uint16_t axis) {
  return pax::read_pin(connect_no, pax::kSigEmergency, axis);
}
PAX_API uint16_t pax_read_ez_pin(uint16_t connect_no, uint16_t axis) {
  return pax::read_pin(connect_no, pax::kSigIndexPulse, axis);
}

PAX_API uint16_t pax_read_sevon_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state) {
  uint16_t level = 0;
  // Reads into a local first, because the level may have to be inverted before the caller sees it.
  const uint16_t rc = pax::read_pin_ex(connect_no, pax::kSigServoOn, axis, &level);
  // On bus kinds 1 and 2 a level of 0 is delivered as 1 and anything else as 0; on other buses the
  // level passes through unchanged.
  if (rc == kOk) deliver(state, pax::inverted_servo_on(connect_no) ? (level == 0 ? 1 : 0) : level);
  return rc;
}
PAX_API uint16_t pax_read_rdy_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state) {
  return pax::read_pin_ex(connect_no, pax::kSigReady, axis, state);
}
PAX_API uint16_t pax_read_erc_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state) {
  return pax::read_pin_ex(connect_no, pax::kSigErrorClear, axis, state);
}
PAX_API uint16_t pax_read_alarm_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state) {
  return pax::read_pin_ex(connect_no, pax::kSigAlarm, axis, state);
}
PAX_API uint16_t pax_read_inp_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state) {
  return pax::read_pin_ex(connect_no, pax::kSigInPosition, axis, state);
}
PAX_API uint16_t pax_read_org_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state) {
  return pax::read_pin_ex(connect_no, pax::kSigHome, axis, state);
}
PAX_API uint16_t pax_read_elp_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state) {
  return pax::read_pin_ex(connect_no, pax::kSigPositiveLimit, axis, state);
}
PAX_API uint16_t pax_read_eln_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state) {
  return pax::read_pin_ex(connect_no, pax::kSigNegativeLimit, axis, state);
}
PAX_API uint16_t pax_read_emg_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state) {
  return pax::read_pin_ex(connect_no, pax::kSigEmergency, axis, state);
}
PAX_API uint16_t pax_read_ez_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state) {
  return pax::read_pin_ex(connect_no, pax::kSigIndexPulse, axis, state);
}

// ---- status words ----

PAX_API uint32_t pax_axis_io_status(uint16_t connect_no, uint16_t axis) {
  uint32_t word = 0;
  // A failure returns 0, which is also what an axis without any status bit set returns;
  // pax_axis_io_status_ex tells the two apart.
  return pax::io_status(connect_no, axis, word) == kOk ? word : 0;
}

PAX_API uint16_t pax_axis_io_status_ex(uint16_t connect_no, uint16_t axis, uint64_t* state) {
  uint32_t word = 0;
  const int rc = pax::io_status(connect_no, axis, word);
  // The word has 32 bits, so the upper half of *state is always 0.
  if (rc == kOk) deliver(state, word);
  return api_result(rc);
}

PAX_API uint32_t pax_axis_io_enable_status(uint16_t connect_no, uint16_t axis) {
  uint32_t word = 0;
  // Failure is marked with all bits set and not with 0, because 0 is a valid answer meaning that
  // no signal is enabled.
  return pax::enable_status(connect_no, axis, word) == kOk ? word : pax::kNoEnableStatus;
}

PAX_API uint16_t pax_axis_io_enable_status_ex(uint16_t connect_no, uint16_t axis, uint64_t* state) {
  uint32_t word = 0;
  const int rc = pax::enable_status(connect_no, axis, word);
  // On an error *state is left alone; the marker value of pax_axis_io_enable_status is not used
  // here.
  if (rc == kOk) deliver(state, word);
  return api_result(rc);
}

// ---- kept for older applications ----

PAX_API uint16_t pax_set_erc_mode(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) { return kErrObsolete; }
// As with the other functions of this group, the outputs are never written, so callers must not
// rely on them after the call.
PAX_API uint16_t pax_get_erc_mode(uint16_t, uint16_t, uint16_t*, uint16_t*, uint16_t*, uint16_t*) {
  return kErrObsolete;
}
PAX_API uint16_t pax_set_sd_mode(uint16_t, uint16_t, uint16_t, uint16_t) { return kErrObsolete; }
PAX_API uint16_t pax_get_sd_mode(uint16_t, uint16_t, uint16_t*, uint16_t*) { return kErrObsolete; }
PAX_API uint16_t pax_write_sevrst_pin(uint16_t, uint16_t, uint16_t) { return kErrObsolete; }
// Returns the error code where a pin level would be expected, so the result must not be taken as a
// level.
PAX_API uint16_t pax_read_sevrst_pin(uint16_t, uint16_t) { return kErrObsolete; }
PAX_API uint16_t pax_set_dstp_mode(uint16_t, uint16_t, uint16_t, uint16_t, uint32_t) { return kErrObsolete; }
PAX_API uint16_t pax_get_dstp_mode(uint16_t, uint16_t, uint16_t*, uint16_t*, uint32_t*) { return kErrObsolete; }
PAX_API uint16_t pax_set_dstp_time(uint16_t, uint16_t, uint32_t) { return kErrObsolete; }
PAX_API uint16_t pax_get_dstp_time(uint16_t, uint16_t, uint32_t*) { return kErrObsolete; }
PAX_API uint16_t pax_set_io_dstp_bitno(uint16_t, uint16_t, uint16_t, double) { return kErrObsolete; }
PAX_API uint16_t pax_get_io_dstp_bitno(uint16_t, uint16_t, uint16_t*, double*) { return kErrObsolete; }

}  // extern "C"
