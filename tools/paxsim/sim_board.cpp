// Identity and discovery of the virtual controller: the model table, identifiers and
// version, axis, coordinate-system and IO totals, card information with its capability
// levels, serial number, release text and resets.
#include <cstring>
#include <iterator>

#include "command/settings.h"
#include "sim_core.h"

namespace paxsim {
namespace {

// Most answers come from the board state that install_board fills once from the chosen model: it
// copies a model row, adds the identifiers and registers the handlers, which then only put stored
// fields into the reply. A selector or a setting index separates the controller's own counts from
// a second set that is zero here. Of the board fields, the serial number alone can be changed by a
// request. The two reset commands act on the axes and leave the board state as it is.
enum : uint16_t {
  kCmdCoordCount = 71,
  kCmdClientId = 72,
  kCmdSoftwareId = 73,
  kCmdHardwareId = 74,
  kCmdSoftwareVersion = 75,
  kCmdTotalAxes = 76,
  kCmdSoftReset = 80,
  kCmdBoardReset = 82,
  kCmdReleaseVersion = 210,
  kCmdTotalAdc = 228,
  kCmdReadSerial = 317,
  kCmdWriteSerial = 318,
  kCmdBusAxes = 1000,
  kCmdBusIo = 1002,
  kCmdCardInfo = 1043,
};

// model_row takes the first row whose id matches, so an id must not appear twice; the order of the
// rows has no other effect.
constexpr ModelRow kModels[] = {
    {258, 2, 8, 8, 1},    {260, 4, 20, 20, 2},  {262, 6, 16, 12, 4},   {774, 6, 16, 12, 4},
    {772, 4, 32, 28, 4},  {776, 8, 16, 12, 4},  {1544, 8, 16, 12, 4},  {1540, 4, 30, 18, 4},
    {1542, 6, 24, 18, 4},
};
// The id 0 is a placeholder: install_board writes the requested id over it, so an unlisted model
// 999 reports 999 with the counts of this row.
constexpr ModelRow kOtherModel = {0, 6, 64, 48, 4};

constexpr uint32_t kHardwareId = 0x00000100;  // bits 16..19 clear: the smaller 1540
constexpr uint32_t kFirmwareDate = 20230915;
constexpr uint8_t kSelectLocal = 0;
constexpr uint8_t kSelectBus = 255;
constexpr uint16_t kClientId = 1;
constexpr const char* kReleaseText = "paxsim virtual controller 1.0";

// Card information: 23 words; words 11 to 18 are the capability levels.
constexpr size_t kCardInfoWords = 23;
// Both bounds are inclusive: card_info fills words 11 to 18, eight of the 23.
constexpr size_t kFirstLevel = 11;
constexpr size_t kLastLevel = 18;
constexpr uint32_t kNewLevel = 8192;  // above 4096: the newer command forms
constexpr uint32_t kOldLevel = 4096;  // at most 4096: the older ones

// Software ids whose low bits name an EtherCAT controller.
bool has_fieldbus(uint32_t soft_id) {
  // Three ids are matched by their low 16 bits, 790 by the whole value. From the model table, 776
  // (0x308) and 1544 (0x608) match, while 774 (0x306) does not.
  const uint32_t low = soft_id & 0xFFFF;
  return low == 0x108 || low == 0x308 || low == 0x608 || soft_id == 790;
}

int32_t software_id(Call& c) {
  c.reply.put(c.st.board.software_id);
  return kOk;
}

int32_t hardware_id(Call& c) {
  c.reply.put(c.st.board.hardware_id);
  return kOk;
}

int32_t software_version(Call& c) {
  c.reply.put(c.st.board.version);
  return kOk;
}

int32_t client_id(Call& c) {
  c.reply.put(kClientId);
  return kOk;
}

int32_t coord_count(Call& c) {
  c.reply.put(c.st.board.model.coords);
  return kOk;
}

// Selector 0: the controller's own axes; 255: axes beyond them (none here).
int32_t total_axes(Call& c) {
  uint8_t selector = 0;
  if (!c.req.get(0, selector)) return kBadArg;
  if (selector == kSelectLocal) {
    c.reply.put(c.st.board.model.axes);
    return kOk;
  }
  if (selector != kSelectBus) return kBadArg;
  c.reply.put(uint8_t{0});
  return kOk;
}

int32_t total_adc(Call& c) {
  uint8_t selector = 0;
  // Any selector other than 0 and 255 is refused before something is put into the reply, so the
  // two counts go out together or not at all.
  if (!c.req.get(0, selector) || (selector != kSelectLocal && selector != kSelectBus)) return kBadArg;
  const bool local = selector == kSelectLocal;
  c.reply.put(static_cast<uint8_t>(local ? kAnalogInputs : 0)).put(static_cast<uint8_t>(local ? kAnalogOutputs : 0));
  return kOk;
}

int32_t bus_axes(Call& c) {
  // A model without a fieldbus answers that the command is not supported, which a caller can tell
  // apart from a bus with zero axes.
  if (!has_fieldbus(c.st.board.software_id)) return kNotSupported;
  c.reply.put(uint16_t{0});
  return kOk;
}

int32_t bus_io(Call& c) {
  if (!has_fieldbus(c.st.board.software_id)) return kNotSupported;
  c.reply.put(uint16_t{0}).put(uint16_t{0});
  return kOk;
}

int32_t card_info(Call& c) {
  // Zeroed first, because the loop fills only the level words and the other fifteen are sent as
  // well.
  uint32_t words[kCardInfoWords] = {};
  const uint32_t level = c.st.options.levels == Levels::kNew ? kNewLevel : kOldLevel;
  for (size_t i = kFirstLevel; i <= kLastLevel; ++i) words[i] = level;
  c.reply.bytes(words, sizeof words);
  return kOk;
}

int32_t release_version(Call& c) {
  // The added 1 sends the terminating zero byte along with the text.
  c.reply.bytes(kReleaseText, std::strlen(kReleaseText) + 1);
  return kOk;
}

int32_t read_serial(Call& c) {
  c.reply.put(c.st.board.serial);
  return kOk;
}

// The 32-bit controller id and the 64-bit serial number share the code; both set the number.
int32_t write_serial(Call& c) {
  uint64_t wide = 0;
  uint32_t narrow = 0;
  // The wide form must be tried first: an 8-byte payload would also satisfy the 4-byte read and
  // lose its upper half. A payload of 4 to 7 bytes sets the number from its first four, and a
  // shorter one changes nothing.
  if (c.req.payload_size() >= sizeof wide && c.req.get(0, wide)) {
    c.st.board.serial = wide;
  } else if (c.req.get(0, narrow)) {
    c.st.board.serial = narrow;
  } else {
    return kBadArg;
  }
  return kOk;
}

// A reset stops every axis where it stands; the link stays up.
int32_t reset(Call& c) {
  for (Axis& a : c.st.axes) stop_axis(a, c.now, true, kStopImmediate, true);
  return kOk;
}

// Settings 70 and 71: the model's input and output counts at index 0, no second count.
std::optional<int32_t> read_io_total(uint16_t id, const State& st, uint16_t index, uint8_t (&value)[8]) {
  if (index == pax::setting::kIndexAllAxes) {
    put_value(value, uint16_t{0});
    return kOk;
  }
  if (index != pax::setting::kIndexController) return kBadArg;
  // Every id other than kTotalIn yields the output count, so this reader suits only the two
  // settings registered with it.
  put_value(value, id == pax::setting::kTotalIn ? st.board.model.inputs : st.board.model.outputs);
  return kOk;
}

std::optional<int32_t> refuse_write(State&, double, uint16_t, const uint8_t*, size_t) { return kBadArg; }

void set_var(State& st, const char* name, int64_t whole) {
  // Variables hold fixed-point numbers with 32 fraction bits, so 1 is stored as 4294967296. The
  // shift is done unsigned to keep it well defined for negative values; whole must fit in 32
  // signed bits.
  st.vars[name] = {static_cast<int64_t>(static_cast<uint64_t>(whole) << 32)};
}

}  // namespace

// The reference points into constant tables and stays valid; an unknown id gives the fallback row,
// so callers need no failure check.
const ModelRow& model_row(uint16_t firmware_id) {
  for (const ModelRow& row : kModels) {
    if (row.firmware_id == firmware_id) return row;
  }
  return kOtherModel;
}

void install_board(Core& core, State& st) {
  st.board.model = model_row(st.options.model);
  st.board.model.firmware_id = st.options.model;
  // has_fieldbus judges by this id, so the model option also decides whether commands 1000 and
  // 1002 are supported.
  st.board.software_id = st.options.model;
  st.board.hardware_id = kHardwareId;
  st.board.version = kFirmwareDate;
  // The same number as command 75 reports, so both ways of asking for the version agree.
  set_var(st, "G_VERSION", kFirmwareDate);
  set_var(st, "G_AXISNUMNET", 0);
  set_var(st, "G_INPUTNUMNET", 0);
  set_var(st, "G_OUTPUTNUMNET", 0);
  core.add({
      {kCmdCoordCount, coord_count},
      {kCmdClientId, client_id},
      {kCmdSoftwareId, software_id},
      {kCmdHardwareId, hardware_id},
      {kCmdSoftwareVersion, software_version},
      {kCmdTotalAxes, total_axes},
      {kCmdSoftReset, reset},
      {kCmdBoardReset, reset},
      {kCmdReleaseVersion, release_version},
      {kCmdTotalAdc, total_adc},
      {kCmdReadSerial, read_serial},
      {kCmdWriteSerial, write_serial},
      {kCmdBusAxes, bus_axes},
      {kCmdBusIo, bus_io},
      {kCmdCardInfo, card_info},
  });
  // The read callback receives only the index, so each lambda supplies the setting id itself.
  core.add_setting(pax::setting::kTotalIn,
                   {[](State& s, double, uint16_t i, uint8_t (&v)[8]) { return read_io_total(pax::setting::kTotalIn, s, i, v); },
                    refuse_write});
  core.add_setting(pax::setting::kTotalOut,
                   {[](State& s, double, uint16_t i, uint8_t (&v)[8]) { return read_io_total(pax::setting::kTotalOut, s, i, v); },
                    refuse_write});
}

}  // namespace paxsim
