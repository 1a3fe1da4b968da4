// Board start-up and card discovery: opening a connection and filling its card record from
// the controller's answers, closing and resetting it, and the controller and fieldbus totals.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "api/common.h"
#include "api/coord.h"
#include "api/errors.h"
#include "command/settings.h"
#include "pax/pax_board.h"
#include "pax/pax_can.h"
#include "pax/pax_command.h"
#include "pax/pax_init.h"
#include "pax/pax_vars.h"
#include "support/trace.h"

// Opens a connection, takes its slot in the shared card table and fills the record by questioning
// the controller; close and reset release the slot again. Both init calls open the transport
// first, store defaults, then let GetCardInf replace them step by step. Identity comes before
// counting, because the ids select the model row and the bus kind decides how axes and IO are
// added up. Once the connection is open, full discovery gives up only on a link failure; a
// controller's refusal leaves the values stored so far. The count getters work by themselves and
// also serve discovery.
uint8_t DeviceInfoListIfLoad = 0;

namespace {

using pax::kOk;
using pax::kTraceSrc;

constexpr uint16_t kCmdTotalAxes = 76;
constexpr uint16_t kCmdSoftReset = 80;
constexpr uint16_t kCmdBoardReset = 82;
constexpr uint16_t kCmdTotalAdc = 228;
constexpr uint16_t kCmdBusReset = 247;
constexpr uint16_t kCmdBusAxes = 1000;
constexpr uint16_t kCmdBusIo = 1002;
constexpr uint16_t kCmdCardInfo = 1043;

// Selector byte of commands 76 and 228: 0 asks for the controller's own count, 255 for the bus
// count.
constexpr uint8_t kSelectLocal = 0;
constexpr uint8_t kSelectBus = 255;
constexpr uint8_t kResetCanopen = 0;
constexpr uint8_t kResetEtc = 2;
constexpr uint8_t kResetRtex = 4;

// Only bits 0..6 of the init type are stored as link_type, where 0 marks a free slot; a type of
// 0x82 is stored as 2.
constexpr uint16_t kLinkMask = 0x7F;
constexpr uint16_t kCountUnread = 65535;  // what a failed count setting reads as
// Held in 64 bits because std::min in cap_axes needs two arguments of the same type.
constexpr uint64_t kMaxAxes = PAX_MAX_AXES;
constexpr int32_t kNetVarsSince = 20160811;  // basic versions after this keep network counts
// A variable that returns more values than its limit is treated as unreadable and adds nothing to
// the count.
constexpr uint32_t kBusAxesVarMax = 31;      // value counts of the network variables accepted
constexpr uint32_t kBusIoVarMax = 1023;

// Bus kinds of the card record.
constexpr uint32_t kBusEthercat = 1;
constexpr uint32_t kBusRtex = 2;
constexpr uint32_t kBusNone = 3;

// Card-information reply: words 0..10 as sent; words 11..18 only from the full 102-byte
// reply, whose levels stand in another order.
constexpr uint16_t kCardInfoFullPayload = 92;
constexpr size_t kCardInfoDirect = 11;
// 92 / 4 = 23 words, so the highest source index in the table below, 18, lies inside the reply
// buffer.
constexpr size_t kCardInfoReplyWords = kCardInfoFullPayload / 4;
// Entry i names the reply word copied to record word 11 + i: record word 12 comes from reply word
// 15, record word 14 from reply word 12.
constexpr uint8_t kCardInfoLevelSource[] = {11, 15, 16, 12, 13, 14, 17, 18};  // words 11..18
// Stored in word 0 when the controller answers that the command is not supported or obsolete.
constexpr uint32_t kCardInfoMissing = 3;

// Defaults by firmware id, before the controller reports its counts.
enum class HwExt { kAny, kSet, kClear };
// One set of defaults. A kAny row matches on the firmware id alone; kSet and kClear rows also
// depend on the hardware id.
struct ModelRow {
  uint16_t firmware_id;
  HwExt hw_ext;  // firmware 1540 comes in two IO sizes, told apart by hardware id bits 16..19
  uint16_t axes, inputs, input_ports, outputs, output_ports, coords;
};
constexpr ModelRow kModelTable[] = {
    {258, HwExt::kAny, 2, 8, 1, 8, 1, 1},     {260, HwExt::kAny, 4, 20, 2, 20, 2, 2},
    {262, HwExt::kAny, 6, 16, 2, 12, 2, 4},   {774, HwExt::kAny, 6, 16, 2, 12, 2, 4},
    {772, HwExt::kAny, 4, 32, 2, 28, 2, 4},   {776, HwExt::kAny, 8, 16, 1, 12, 1, 4},
    {1544, HwExt::kAny, 8, 16, 1, 12, 1, 4},  {1540, HwExt::kSet, 4, 46, 2, 24, 2, 4},
    {1540, HwExt::kClear, 4, 30, 2, 18, 2, 4}, {1542, HwExt::kAny, 6, 24, 2, 18, 2, 4},
};
// Serves firmware ids without a row, and fills the record before the ids are known. It stands
// outside the table, so its firmware id 0 is never compared.
constexpr ModelRow kModelDefault = {0, HwExt::kAny, 6, 64, 2, 48, 2, 4};

// The row fits when the state it wants equals whether one or more of bits 16..19 are set. Hardware
// id 0x00010000 gives set = true, so for firmware 1540 the kSet row with 46 inputs is chosen, not
// the kClear row with 30.
bool hw_ext_matches(HwExt want, uint32_t hardware_id) {
  const bool set = (hardware_id & 0xF0000u) != 0;
  return want == HwExt::kAny || (want == HwExt::kSet) == set;
}

// The first match wins, so rows that share a firmware id must differ in hw_ext. The returned
// reference points to a constant and stays valid for the whole run.
const ModelRow& model_row(uint32_t firmware_id, uint32_t hardware_id) {
  for (const ModelRow& row : kModelTable) {
    if (row.firmware_id == firmware_id && hw_ext_matches(row.hw_ext, hardware_id)) return row;
  }
  return kModelDefault;
}

// Local and total axes start out equal, since bus axes are added only once the controller has
// reported them. Ids and network counts of the record are not touched.
void apply_row(strCardHandle& card, const ModelRow& row) {
  card.local_axis_count = card.axis_count = row.axes;
  card.input_count = row.inputs;
  card.input_port_count = row.input_ports;
  card.output_count = row.outputs;
  card.output_port_count = row.output_ports;
  card.coord_count = row.coords;
}

// With bit 31 set, bits 16..19 are taken as the kind unchecked, so the result may lie outside the
// three named kinds; 0x80020604 gives 2. Without bit 31 only the listed ids count as EtherCAT.
uint32_t bus_kind_of(uint32_t soft_id) {
  if (soft_id & 0x80000000u) return (soft_id >> 16) & 0xF;
  const uint32_t low = soft_id & 0xFFFF;
  // 790 is compared with the whole id, the other three with the low word only, so 790 with other
  // high bits ends as kBusNone.
  if (low == 0x108 || low == 0x308 || low == 0x608 || soft_id == 790) return kBusEthercat;
  return kBusNone;
}

// Kinds other than 1 and 2, 0 included, take the branch without a bus in both count readers.
bool has_bus(const strCardHandle& card) { return card.bus_kind == kBusEthercat || card.bus_kind == kBusRtex; }

// Codes that mean the link itself failed (as opposed to a controller's answer).
bool is_transport_code(int rc) {
  // The last range runs from 520 to 775. A code such as 506 is an answer, so discover keeps the
  // connection, while 505 makes it close.
  return rc == 1 || rc == 3 || rc == 9 || rc == 10 || (rc >= 501 && rc <= 505) || rc == 510 ||
         (rc >= 520 && rc <= 520 + 255);
}

// Clamps where a plain cast would wrap: 65540 becomes 65535 and not 4.
uint16_t saturate16(uint64_t v) { return static_cast<uint16_t>(std::min<uint64_t>(v, 0xFFFF)); }
uint16_t cap_axes(uint64_t v) { return static_cast<uint16_t>(std::min(v, kMaxAxes)); }

// First value of a controller variable read with 1 to max_values values.
bool read_first(uint16_t connect_no, const char* name, uint32_t max_values, double& value, int* rc_out = nullptr) {
  double values[PAX_VAR_READ_MAX];
  uint32_t n = 0;
  const int rc = pax_read_var_ex(connect_no, name, values, &n);
  // The code is handed out before the number of values is judged, so a caller can see kOk and
  // still get false, as with 32 values against a limit of 31.
  if (rc_out != nullptr) *rc_out = rc;
  // value is written only past this test, so a caller can preset its fallback.
  if (rc != kOk || n == 0 || n > max_values) return false;
  value = values[0];
  return true;
}

// out = the variable's first value truncated; kept as it was when the variable cannot be
// read or is NaN or outside T.
template <class T>
void read_var_into(uint16_t connect_no, const char* name, T& out) {
  double v = 0;
  if (read_first(connect_no, name, PAX_VAR_READ_MAX, v)) pax::truncate_to(v, out);
}

// count + the variable's first value, when it is read with 1 to max_values values.
uint64_t add_bus_var(uint16_t connect_no, const char* name, uint32_t max_values, uint64_t count, int* rc = nullptr) {
  double v = 0;
  uint32_t extra = 0;
  // A value that truncate_to refuses leaves count unchanged. With count 4 and a variable of 6.9
  // the result is 10.
  if (read_first(connect_no, name, max_values, v, rc) && pax::truncate_to(v, extra)) count += extra;
  return count;
}

// Steps that ask the controller who it is; a failure ends discovery.
int identify(uint16_t connect_no, strCardHandle& card) {
  // The record is written after each answer, not at the end, so a failure at the version leaves
  // the new ids and bus kind beside the earlier date.
  uint32_t hardware_id = 0;
  int rc = RVPAXGetHardwareId(connect_no, &hardware_id);
  if (rc != kOk) return rc;
  card.hardware_id = hardware_id;
  uint32_t soft_id = 0;
  rc = RVPAXGetSoftwareId(connect_no, &soft_id);
  if (rc != kOk) return rc;
  card.firmware_id = soft_id & 0xFFFF;
  // Bit 12 is stored apart but also stays inside firmware_id, which keeps all 16 low bits.
  card.soft_id_bit12 = (soft_id >> 12) & 1;
  card.bus_kind = bus_kind_of(soft_id);
  uint32_t version = 0;
  rc = RVPAXGetSoftwareVersion(connect_no, &version);
  if (rc != kOk) return rc;
  card.firmware_date = version;
  return kOk;
}

// Without the local count nothing is stored, and the axis counts of the model row stay in force.
void read_axis_counts(uint16_t connect_no, strCardHandle& card) {
  uint64_t local = 0;
  if (pax_get_total_axes(connect_no, &local) != kOk) return;
  uint64_t total = local;
  if (has_bus(card)) {
    uint64_t bus = 0;
    // The return code is not needed: bus receives whatever could be read, and a bus that does not
    // answer adds 0.
    zels_get_total_axes(connect_no, &bus);
    total += bus & 0xFFFF;
  } else {
    // Starts from 0 here; read_io_counts runs later and may fill it from g_AxisNumNet.
    card.net_axis_count = 0;
    uint8_t extra = 0;
    if (RVPAX_Send8GetData8Msg(connect_no, kCmdTotalAxes, kSelectBus, &extra) == kOk) total += extra;
  }
  // The cap comes after the sum, which is formed in 64 bits, so neither stored count exceeds
  // PAX_MAX_AXES.
  card.local_axis_count = cap_axes(local);
  card.axis_count = cap_axes(total);
}

// 65535 marks an unread count throughout. A direction is stored only when the controller's own
// part was read; otherwise the model row's value survives.
void read_io_counts(uint16_t connect_no, strCardHandle& card) {
  uint16_t in = kCountUnread, out = kCountUnread;
  // One direction can fail while the other is good, so the values are tested below instead of the
  // return code, which covers both.
  pax_get_total_ionum(connect_no, &in, &out);
  uint64_t in_total = in, out_total = out;
  if (has_bus(card)) {
    uint16_t bus_in = 0, bus_out = 0;
    zels_get_total_ionum(connect_no, &bus_in, &bus_out);
    in_total += bus_in;
    out_total += bus_out;
  } else {
    uint16_t in2 = kCountUnread, out2 = kCountUnread;
    pax::get_setting_u16(connect_no, pax::setting::kTotalIn, pax::setting::kIndexAllAxes, in2);
    pax::get_setting_u16(connect_no, pax::setting::kTotalOut, pax::setting::kIndexAllAxes, out2);
    // The second pair is added only as a whole: with in = 16, in2 = 8 and out2 unread, the input
    // count stays 16.
    if (in2 != kCountUnread && out2 != kCountUnread) {
      in_total += in2;
      out_total += out2;
    }
  }
  if (in != kCountUnread) card.input_count = saturate16(in_total);
  if (out != kCountUnread) card.output_count = saturate16(out_total);
  // basic_version is -1 when g_Version could not be read, so these reads are then skipped.
  if (card.basic_version > kNetVarsSince) {
    read_var_into(connect_no, "g_AxisNumNet", card.net_axis_count);
    // read_var_into keeps the old value on failure; the 0 makes an unreadable variable count as
    // none.
    card.net_input_count = 0;
    read_var_into(connect_no, "g_InputNumNet", card.net_input_count);
    card.net_output_count = 0;
    read_var_into(connect_no, "g_OutputNumNet", card.net_output_count);
  }
  uint16_t unused_in = 0, unused_out = 0;
  zels_get_total_ionum(connect_no, &unused_in, &unused_out);
}

void read_card_info(uint16_t connect_no, strCardHandle& card) {
  uint8_t data[pax::kPacketBuffer - pax::kReplyHead] = {};
  uint16_t n = 0;
  const int rc = RVPAX_SendGetDataNMsg(connect_no, kCmdCardInfo, data, sizeof data, &n);
  uint32_t* words = card.card_info;
  // The level words are cleared before the reply is judged, so neither a failed command nor a
  // short reply leaves levels from an earlier discovery behind.
  std::fill(words + kCardInfoDirect, words + PAX_CARD_INFO_WORDS, 0u);
  if (rc != kOk) {
    if (rc == pax::kErrNotSupported || rc == pax::kErrObsolete) words[0] = kCardInfoMissing;
    return;
  }
  uint32_t p[kCardInfoReplyWords] = {};  // words beyond the reply stay 0
  // The min keeps a longer reply from running past p. A 50-byte reply fills words 0..11 and half
  // of word 12.
  std::memcpy(p, data, std::min<size_t>(n, sizeof p));
  std::copy(p, p + kCardInfoDirect, words);
  // The length must match exactly: a payload of 96 bytes leaves words 11..18 at 0, just as a short
  // one does.
  if (n != kCardInfoFullPayload) return;
  for (size_t i = 0; i < std::size(kCardInfoLevelSource); ++i) words[kCardInfoDirect + i] = p[kCardInfoLevelSource[i]];
}

// Starts a fresh card record for a connection that has just been opened.
// A slot whose connection the transport closed under the application is still counted
// as open: taking it again must not count it twice.
void take_slot(uint16_t connect_no, uint16_t type) {
  // link_type must be looked at before the record is reset below, since it is the sign that this
  // slot is already counted.
  if (pax::card(connect_no).link_type == 0) ++m_CardNum;
  pax::card(connect_no) = strCardHandle{};
  pax::conti_forget_connection(connect_no);
  m_IfUseCanModle[connect_no] = 0;
  // Comes after the reset, which would clear it; a nonzero value makes pax_get_CardInfList report
  // the slot.
  pax::card(connect_no).link_type = static_cast<uint8_t>(type & kLinkMask);
}

// A free slot is left alone, so closing twice lowers the total once. Only link_type is cleared;
// the other fields keep their values until take_slot resets the record.
void free_slot(uint16_t connect_no) {
  strCardHandle& card = pax::card(connect_no);
  if (card.link_type == 0) return;
  card.link_type = 0;
  pax::conti_forget_connection(connect_no);
  // The test keeps the total from going below 0, as pax_get_CardInfList also rewrites it.
  if (m_CardNum > 0) --m_CardNum;
}

// Gives up an init whose connection stopped answering.
int abandon(uint16_t connect_no, int rc) {
  // The result of the close is dropped so that the caller sees the code that ended discovery.
  RVPAXClose(connect_no);
  free_slot(connect_no);
  return rc;
}

// Asks only for the axis count and the software id and assumes 64 inputs and outputs in two ports
// of 32. An unread axis count leaves 6, but any failure of the id closes the connection, a
// controller's refusal included.
int short_discovery(uint16_t connect_no) {
  strCardHandle& card = pax::card(connect_no);
  card.coord_count = 0;
  uint64_t axes = kModelDefault.axes;
  pax_get_total_axes(connect_no, &axes);
  card.axis_count = card.local_axis_count = cap_axes(axes);
  card.net_axis_count = 0;
  uint32_t soft_id = 0;
  const int rc = RVPAXGetSoftwareId(connect_no, &soft_id);
  if (rc != kOk) return abandon(connect_no, rc);
  card.firmware_id = soft_id & 0xFFFF;
  card.soft_id_bit12 = 0;
  card.firmware_date = 0;
  card.input_count = card.output_count = 64;
  card.input_port_count = card.output_port_count = 2;
  return kOk;
}

// These values last when discovery is switched off by PAX_INIT_NO_DISCOVERY. Local axis and IO
// counts are not set here and stay as take_slot left them.
void set_init_defaults(strCardHandle& card) {
  card.coord_count = 8;
  card.axis_count = 6;
  card.firmware_id = 1542;
  card.soft_id_bit12 = 0;
  card.firmware_date = 0;
}

// Discovery of init and init_ex; false when it gave up on the connection (rc set).
bool discover(uint16_t connect_no, int& rc) {
  rc = GetCardInf(connect_no);
  if (is_transport_code(rc)) {
    rc = abandon(connect_no, rc);
    return false;
  }
  // A refusal is turned into success: the link works, and the record keeps what GetCardInf stored
  // before it stopped.
  rc = kOk;
  return true;
}

// Filled by position in both init calls, so the field order matters; the braces in board_init end
// with 8 data bits, parity 2 and 1 stop bit.
struct InitArgs {
  uint16_t connect_no;
  uint16_t type;
  const char* address;
  uint32_t baud, byte_size, parity, stop_bits;
};

int open_for_init(const InitArgs& a) {
  if (a.address == nullptr) return pax::kErrArg;
  // The uint8_t cast lets bit 7 of the type through to RVPAXOpen but drops the bits above it.
  const int rc = RVPAXOpen(static_cast<uint8_t>(a.type), a.address, static_cast<int32_t>(a.baud),
                           static_cast<int32_t>(a.byte_size), static_cast<int32_t>(a.parity),
                           static_cast<int32_t>(a.stop_bits), a.connect_no);
  // The slot is taken only after a successful open, so a refusal because the connection is already
  // open leaves the running card's record untouched.
  if (rc == kOk) take_slot(a.connect_no, a.type);
  return rc;
}

int board_init(uint16_t connect_no, uint16_t type, const char* address, uint32_t baud) {
  int rc = open_for_init({connect_no, type, address, baud, 8, 2, 1});
  if (rc != kOk) return rc;
  // Tested first, so short discovery wins when both option bits are set.
  if (type & PAX_INIT_SHORT_DISCOVERY) return short_discovery(connect_no);
  strCardHandle& card = pax::card(connect_no);
  set_init_defaults(card);
  if (type & PAX_INIT_NO_DISCOVERY) return kOk;
  Can_InitializeCriticalSection(connect_no);
  // On false, rc already holds the code from abandon and the slot is free again.
  if (!discover(connect_no, rc)) return rc;
  pax::trace(kOk,
             "%s,L:%u,pax_board_init:ConnectNo:%d,TotalAxisNum:%d, TotalInNum:%d, TotalInPortNum:%d,TotalOutNum:%d,"
             "TotalOutPortNum:%d,TotalAxisNumNet:%d,TotalLinerNum:%d\r\n",
             kTraceSrc, __LINE__, connect_no, card.axis_count, card.input_count, card.input_port_count,
             card.output_count, card.output_port_count, card.net_axis_count, card.coord_count);
  return kOk;
}

// PAX_INIT_SHORT_DISCOVERY is not looked at here: unless discovery is switched off, the full one
// runs.
int board_init_ex(const InitArgs& a) {
  int rc = open_for_init(a);
  if (rc != kOk) return rc;
  Can_InitializeCriticalSection(a.connect_no);
  strCardHandle& card = pax::card(a.connect_no);
  set_init_defaults(card);
  if (a.type & PAX_INIT_NO_DISCOVERY) return kOk;
  if (!discover(a.connect_no, rc)) return rc;
  pax::trace(kOk,
             "%s,L:%u,pax_board_init_ex:ConnectNo:%d,TotalAxisNum:%d, TotalInNum:%d, TotalInPortNum:%d,TotalOutNum:%d,"
             "TotalOutPortNum:%d,TotalLinerNum:%d\r\n",
             kTraceSrc, __LINE__, a.connect_no, card.axis_count, card.input_count, card.input_port_count,
             card.output_count, card.output_port_count, card.coord_count);
  return kOk;
}

// Analog input and output counts (command 228 with its selector): one byte each, 0 for a
// byte the reply does not carry; outputs written on success.
template <class T>
uint16_t total_adc(uint16_t connect_no, uint8_t selector, T* ad, T* da) {
  // T lets the uint16_t and int16_t getters share this code; a one-byte count of 0..255 fits both.
  uint8_t data[2] = {};
  uint16_t n = 0;
  const int rc = RVPAX_Send8GetDataNMsg(connect_no, kCmdTotalAdc, selector, data, sizeof data, &n);
  if (rc == kOk) {
    if (ad != nullptr) *ad = static_cast<T>(n >= 1 ? data[0] : 0);
    if (da != nullptr) *da = static_cast<T>(n >= 2 ? data[1] : 0);
  }
  return pax::api_result(rc);
}

// Command 1000 answers with the low byte first, so bytes 0x22 0x01 make 290. Only when that
// command is not supported is command 76 asked, whose single byte ends at 255. Any other failure
// gives 0.
uint64_t bus_axis_count(uint16_t connect_no) {
  uint8_t data[2] = {};
  uint16_t n = 0;
  const int rc = RVPAX_SendGetDataNMsg(connect_no, kCmdBusAxes, data, sizeof data, &n);
  if (rc == kOk) return data[0] | static_cast<uint64_t>(data[1]) << 8;
  uint8_t count = 0;
  if (rc == pax::kErrNotSupported && RVPAX_Send8GetData8Msg(connect_no, kCmdTotalAxes, kSelectBus, &count) == kOk) {
    return count;
  }
  return 0;
}

// One count of zels_get_total_ionum: the bus command's word, or the setting at index 255
// when the command is unknown; 65535 (unread) counts as 0 before the variable is added.
uint16_t bus_io_count(uint16_t connect_no, int bus_rc, uint16_t word, uint16_t id, const char* var, uint16_t& raw) {
  // raw keeps the count from before the variable is added, so the caller can still tell unread
  // from 0: 65535 with a variable of 16 returns 16 while raw stays 65535.
  raw = word;
  if (bus_rc == pax::kErrNotSupported) pax::get_setting_u16(connect_no, id, pax::setting::kIndexAllAxes, raw);
  const uint64_t base = raw == kCountUnread ? 0 : raw;
  return saturate16(add_bus_var(connect_no, var, kBusIoVarMax, base));
}

uint16_t bus_reset(uint16_t connect_no, uint8_t which) {
  return pax::api_result(RVPAX_SendData8Msg(connect_no, kCmdBusReset, which));
}

}  // namespace

extern "C" {

// The order matters: identify supplies the ids for the model row and the bus kind for both count
// readers, and basic_version must be set before read_io_counts tests it. Default counts go in
// first so that a failed identify still leaves a filled record. Failures after identify are not
// reported; the result is then kOk.
int GetCardInf(uint16_t connect_no) {
  if (pax::bad_connect(connect_no)) return pax::kErrNoConnection;
  strCardHandle& card = pax::card(connect_no);
  apply_row(card, kModelDefault);
  DeviceInfoListIfLoad = 0;
  const int rc = identify(connect_no, card);
  if (rc != kOk) return rc;
  card.basic_version = -1;
  read_var_into(connect_no, "g_Version", card.basic_version);
  apply_row(card, model_row(card.firmware_id, card.hardware_id));
  read_axis_counts(connect_no, card);
  read_io_counts(connect_no, card);
  // Ports hold 32 lines and are rounded up: 33 inputs give (33 + 31) / 32 = 2, and 0 inputs give
  // 0. This replaces the port counts of the model row.
  card.input_port_count = saturate16((card.input_count + 31u) / 32u);
  card.output_port_count = saturate16((card.output_count + 31u) / 32u);
  read_card_info(connect_no, card);
  return kOk;
}

// A bad connect number returns before anything is traced. A null string is rejected further down
// by open_for_init, and that result is traced.
uint16_t pax_board_init(uint16_t connect_no, uint16_t type, const char* pconnectstring, uint32_t dwBaudRate) {
  if (pax::bad_connect(connect_no)) return pax::kErrNoConnection;
  const uint16_t rc = pax::api_result(board_init(connect_no, type, pconnectstring, dwBaudRate));
  pax::trace(rc, "%s,L:%u,pax_board_init:ConnectNo:%d,type:%d, pconnectstring:%s,dwBaudRate:%ld,return:%d\r\n",
             kTraceSrc, __LINE__, connect_no, type, pax::trace_text(pconnectstring),
             static_cast<long>(dwBaudRate), rc);
  return rc;
}

// Takes the same path as pax_board_init, but with the serial format chosen by the caller.
uint16_t pax_board_init_ex(uint16_t connect_no, uint16_t type, const char* pconnectstring, uint32_t dwBaudRate,
                           uint32_t dwByteSize, uint32_t dwParity, uint32_t dwStopBits) {
  if (pax::bad_connect(connect_no)) return pax::kErrNoConnection;
  const uint16_t rc = pax::api_result(
      board_init_ex({connect_no, type, pconnectstring, dwBaudRate, dwByteSize, dwParity, dwStopBits}));
  pax::trace(rc,
             "%s,L:%u,pax_board_init_ex:ConnectNo:%d,type:%d, pconnectstring:%s,dwBaudRate:%ld,dwByteSize:%ld,"
             "dwParity:%ld,dwStopBits:%ld,return:%d\r\n",
             kTraceSrc, __LINE__, connect_no, type, pax::trace_text(pconnectstring),
             static_cast<long>(dwBaudRate), static_cast<long>(dwByteSize), static_cast<long>(dwParity),
             static_cast<long>(dwStopBits), rc);
  return rc;
}

uint16_t pax_board_close(uint16_t connect_no) {
  if (pax::bad_connect(connect_no)) {
    pax::trace(pax::kErrNoConnection, "%s,L:%u,pax_board_close:ConnectNo:%d,return:%d\r\n", kTraceSrc, __LINE__,
               connect_no, pax::kErrNoConnection);
    return pax::kErrNoConnection;
  }
  // The transport may have closed the connection itself; the slot is freed either way.
  const uint16_t rc = pax::api_result(RVPAXClose(connect_no));
  free_slot(connect_no);
  pax::trace(rc, "%s,L:%u,pax_board_close:ConnectNo:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no, rc);
  // The close counts as done even if the connection was no longer open; that code goes to the
  // trace only.
  return kOk;
}

// The command goes out first because it needs the open connection. The slot is then closed
// whatever the answer was, so the card must be initialised again, and the returned code is the
// command's.
uint16_t pax_board_reset(uint16_t connect_no) {
  const int rc = RVPAX_SendNoDataMsg(connect_no, kCmdBoardReset);
  pax_board_close(connect_no);
  return pax::api_result(rc);
}

uint16_t pax_soft_reset(uint16_t connect_no) {
  const int rc = RVPAX_SendNoDataMsg(connect_no, kCmdSoftReset);
  pax_board_close(connect_no);
  return pax::api_result(rc);
}

// A controller that does not support command 247 gets the soft reset command instead. The
// connection stays open on both paths, unlike in pax_soft_reset.
uint16_t zels_reset_canopen(uint16_t connect_no) {
  const int rc = RVPAX_SendData8Msg(connect_no, kCmdBusReset, kResetCanopen);
  return pax::api_result(rc == pax::kErrNotSupported ? RVPAX_SendNoDataMsg(connect_no, kCmdSoftReset) : rc);
}

// There is no fallback here or in the next call: an unsupported command is returned as an error.
uint16_t zels_reset_etc(uint16_t connect_no) { return bus_reset(connect_no, kResetEtc); }
uint16_t zels_reset_rtex(uint16_t connect_no) { return bus_reset(connect_no, kResetRtex); }

// *count is untouched on failure; short_discovery relies on this to keep its preset of 6 axes.
uint16_t pax_get_total_axes(uint16_t connect_no, uint64_t* count) {
  uint8_t n = 0;
  const int rc = RVPAX_Send8GetData8Msg(connect_no, kCmdTotalAxes, kSelectLocal, &n);
  if (rc == kOk && count != nullptr) *count = n;
  return pax::api_result(rc);
}

// Both outputs are written even on failure, and an unread one is 65535. If both settings fail, the
// code of the inputs is returned.
uint16_t pax_get_total_ionum(uint16_t connect_no, uint16_t* in, uint16_t* out) {
  uint16_t in_count = kCountUnread, out_count = kCountUnread;
  const int rc_in = pax::get_setting_u16(connect_no, pax::setting::kTotalIn, pax::setting::kIndexController, in_count);
  const int rc_out = pax::get_setting_u16(connect_no, pax::setting::kTotalOut, pax::setting::kIndexController, out_count);
  if (in != nullptr) *in = in_count;
  if (out != nullptr) *out = out_count;
  return pax::api_result(rc_in != kOk ? rc_in : rc_out);
}

uint16_t pax_get_total_adcnum(uint16_t connect_no, uint16_t* ad, uint16_t* da) {
  return total_adc(connect_no, kSelectLocal, ad, da);
}

// Adds the variable to the bus count, so 6 bus axes and a variable of 2 give 8. *count is written
// even when the returned code, which is that of the variable's read, reports a failure.
uint16_t zels_get_total_axes(uint16_t connect_no, uint64_t* count) {
  if (pax::bad_connect(connect_no)) return pax::kErrNoConnection;
  int rc = kOk;
  const uint64_t total = add_bus_var(connect_no, "g_AxisNumNet", kBusAxesVarMax, bus_axis_count(connect_no), &rc);
  if (count != nullptr) *count = total;
  return pax::api_result(rc);
}

uint16_t zels_get_total_ionum(uint16_t connect_no, uint16_t* in, uint16_t* out) {
  if (pax::bad_connect(connect_no)) return pax::kErrNoConnection;
  uint8_t data[4];
  std::memset(data, 0xFF, sizeof data);  // words the reply does not carry read as unread
  uint16_t n = 0;
  const int rc = RVPAX_SendGetDataNMsg(connect_no, kCmdBusIo, data, sizeof data, &n);
  const uint16_t in_word = static_cast<uint16_t>(data[0] | data[1] << 8);
  const uint16_t out_word = static_cast<uint16_t>(data[2] | data[3] << 8);
  uint16_t in_raw = 0, out_raw = 0;
  const uint16_t in_count = bus_io_count(connect_no, rc, in_word, pax::setting::kTotalIn, "g_InputNumNet", in_raw);
  const uint16_t out_count = bus_io_count(connect_no, rc, out_word, pax::setting::kTotalOut, "g_OutputNumNet", out_raw);
  if (in != nullptr) *in = in_count;
  if (out != nullptr) *out = out_count;
  // Once out was asked for and its count was read, the call succeeds, even if the setting had to
  // supply it. In other cases the code of the bus command is returned.
  return pax::api_result(out != nullptr && out_raw != kCountUnread ? kOk : rc);
}

uint16_t zels_get_total_adcnum(uint16_t connect_no, int16_t* ad, int16_t* da) {
  return total_adc(connect_no, kSelectBus, ad, da);
}

// The rvzel_ calls are second names for the zels_ ones, with the same arguments and results.
uint16_t rvzel_get_total_axes(uint16_t connect_no, uint64_t* count) { return zels_get_total_axes(connect_no, count); }
uint16_t rvzel_get_total_ionum(uint16_t connect_no, uint16_t* in, uint16_t* out) {
  return zels_get_total_ionum(connect_no, in, out);
}
uint16_t rvzel_get_total_adcnum(uint16_t connect_no, int16_t* ad, int16_t* da) {
  return zels_get_total_adcnum(connect_no, ad, da);
}

}  // extern "C"
