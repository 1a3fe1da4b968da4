// Library frame: the card record table, opening and closing connections with their
// time-outs and state, and the board-wide identification, serial number, address, clock,
// CPU/memory, password and controller serial port calls.
#include <arpa/inet.h>

#include <cstddef>
#include <cstring>

#include "api/common.h"
#include "api/errors.h"
#include "command/senders.h"
#include "pax/pax_board.h"
#include "pax/pax_card.h"
#include "pax/pax_command.h"
#include "pax/pax_transport.h"
#include "support/trace.h"
#include "transport/connection.h"

// Keeps the shared table of card records and wraps the controller's commands in two layers: the
// RVPAX functions work on the connection object and return raw codes, while pax_ functions pass
// such codes through api_result for the application. RVPAXOpen brings up the transport object of a
// slot and probes the controller unless the type forbids it; RVPAXClose takes it down. Record and
// connection are separate: opening and closing here never writes the record, and
// pax_get_CardInfList only reads the table to list the slots in use.
strCardHandle RVPaxDll_m_CardHandle[PAX_CONNECT_COUNT];
// Number of slots in use. Board start-up and close keep it up to date, and pax_get_CardInfList
// sets it anew from the table.
int m_CardNum;

namespace pax {
namespace {

constexpr uint16_t kCmdDebugTime = 0;
constexpr uint16_t kCmdTotalLiners = 71;
constexpr uint16_t kCmdReleaseVersion = 210;
constexpr uint16_t kCmdReadSn = 317;
constexpr uint16_t kCmdWriteSn = 318;
constexpr uint16_t kCmdSysMaxInfo = 324;
constexpr uint16_t kCmdRtcGet = 382;
constexpr uint16_t kCmdRtcSet = 383;
constexpr uint16_t kCmdSetCom = 503;
constexpr uint16_t kCmdGetCom = 504;
constexpr uint16_t kCmdCpuMem = 5420;

constexpr uint8_t kLinkMask = 0x7F;
constexpr uint8_t kNoProbe = 0x80;  // type bit: open without asking the controller anything
// Given to each new connection; RVPAXSetTimeOut can change it while the connection is open.
constexpr uint32_t kOpenTimeOutms = 5000;
constexpr uint64_t kLibVersion = 20221117;
// Reported by pax_get_total_liners, together with the error code, when the query fails.
constexpr uint8_t kLinersOnFailure = 2;
constexpr size_t kReleaseTextMax = 100;  // the caller's text, NUL included
// 16 digits of 4 bits each make up the 64-bit serial number.
constexpr int kSnDigits = 16;
constexpr uint8_t kSnDigitMax = 15;
constexpr uint32_t kGetComWords = 4;
constexpr uint32_t kRtcWords = 6;
// A 4-byte float followed by a 4-byte integer.
constexpr size_t kCpuMemBytes = 8;
constexpr uint16_t kByteRunCapacity = kPacketBuffer - kReplyHead;

// Reads a reply that carries no more than a fixed record: the byte run into buf, 503 when
// it is shorter than need. A longer reply is accepted and only its first bytes are used.
int read_record(uint16_t connect_no, uint16_t command, uint8_t* buf, size_t need) {
  // buf must hold kByteRunCapacity bytes however small need is, because that is the limit given to
  // the query. Its content is meaningful only when kOk comes back.
  uint16_t len = 0;
  const int rc = RVPAX_SendGetDataNMsg(connect_no, command, buf, kByteRunCapacity, &len);
  if (rc != kOk) return rc;
  return len < need ? kErrReply : kOk;
}

// Firmware number shown for a software id: ids with bit 31 and model field 1 carry it in
// bits 0..15 shifted by one hexadecimal digit.
uint64_t firmware_number(uint32_t soft_id) {
  // The mask drops the model field and leaves the lowest digit free for 0xE: 0x80010604 gives
  // 0x6040 | 0xE = 0x604E.
  if ((soft_id & 0x80000000u) != 0 && ((soft_id >> 16) & 0xF) == 1) return ((soft_id << 4) & 0xFFFF0u) | 0xE;
  // Other ids show their low 12 bits only, so 0x1604 becomes 0x604.
  return soft_id & 0xFFF;
}

}  // namespace
}  // namespace pax

using namespace pax;

// ---- Command layer: connections ----

int RVPAXOpen(uint8_t type, const char* address, int32_t baud, int32_t data_bits, int32_t parity, int32_t stop_bits,
              uint16_t connect_no) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (!address) return kErrArg;
  // Refused before the object is touched, so a second open cannot alter the line settings of a
  // running connection.
  if (open_connection(connect_no)) return PAX_ERR_ALREADY_OPEN;
  strModbusMConnect& conn = HovDll_m_pConnect[connect_no];
  // The line settings go into the object before Init, which receives only the link type and the
  // address as arguments of its own.
  conn.m_iBaudRate = baud;
  conn.m_iByteSize = data_bits;
  conn.m_iParity = parity;
  conn.m_iStopBits = stop_bits;
  int rc = ModbusMConnect_Init(type & kLinkMask, address, &conn);
  if (rc != kOk) return rc;
  // Set ahead of the probe, so the first query already finds this time-out in place.
  RVPAXSetTimeOut(connect_no, kOpenTimeOutms);
  // Success without the probe means only that the transport came up; the axis count is not stored
  // on this path.
  if (type & kNoProbe) return kOk;
  uint8_t axes = 0;
  // Shows that a controller answers, not just that the line opened. If it does not, the connection
  // is closed again and the probe's code returned, so the caller has nothing to clean up.
  rc = RVPAX_GetTotalAxises(connect_no, &axes);
  if (rc != kOk) {
    RVPAXClose(connect_no);
    return rc;
  }
  conn.m_ucAxisCount = axes;
  return kOk;
}

// Link type 2 without bit 7, so the probe runs; the serial settings are passed as 0.
int RVPAXOpenEth(const char* address, uint16_t connect_no) { return RVPAXOpen(2, address, 0, 0, 0, 0, connect_no); }

// The address is expected in network byte order, as in_addr holds it; on a little-endian host the
// first number of the dotted text is therefore the lowest byte.
int RVPAXOpenEth2(uint32_t address, uint16_t connect_no) {
  in_addr addr{};
  addr.s_addr = address;
  char text[INET_ADDRSTRLEN];
  if (!inet_ntop(AF_INET, &addr, text, sizeof text)) return kErrArg;
  return RVPAXOpenEth(text, connect_no);
}

int RVPAXClose(uint16_t connect_no) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  // Exit runs on a closed object too: after the peer dropped the link it reaps the finished
  // threads and the dead socket now rather than at the next open of the slot.
  strModbusMConnect* conn = &HovDll_m_pConnect[connect_no];
  // Must be asked before Exit, which ends the state it reports.
  const bool was_open = ModbusMConnect_IfValid(conn) != 0;
  ModbusMConnect_Exit(conn);
  return was_open ? kOk : kErrNoConnection;
}

// The time-out belongs to one connection and can be set only while that is open. 0 is accepted, a
// negative value is not.
int RVPAXSetTimeOut(uint16_t connect_no, int32_t ms) {
  strModbusMConnect* conn = open_connection(connect_no);
  if (!conn) return kErrNoConnection;
  if (ms < 0) return kErrArg;
  conn->m_uiTimeOutms = static_cast<uint32_t>(ms);
  return kOk;
}

// With a null ms this only tells whether the connection is open.
int RVPAXGetTimeOut(uint16_t connect_no, int32_t* ms) {
  strModbusMConnect* conn = open_connection(connect_no);
  if (!conn) return kErrNoConnection;
  if (ms) *ms = static_cast<int32_t>(conn->m_uiTimeOutms.load());
  return kOk;
}

// Stored globally and not per connection, so it can be set before anything is open.
int RVPAXSetConnectTimeOut(int32_t ms) {
  if (ms < 0) return kErrArg;
  g_uiConnectTimeOutms = static_cast<uint32_t>(ms);
  return kOk;
}

int RVPAXSetSendRecvTimeOut(int32_t send_ms, int32_t recv_ms) {
  // Both values are checked before either is stored, so a refused call changes nothing.
  if (send_ms < 0 || recv_ms < 0) return kErrArg;
  g_uiSendTimeOutms = static_cast<uint32_t>(send_ms);
  g_uiRecvTimeOutms = static_cast<uint32_t>(recv_ms);
  return kOk;
}

int RVPAXGetConnectStatus(uint16_t connect_no) { return open_connection(connect_no) ? 1 : 0; }
int RVPAXGetConnectState(uint16_t connect_no) { return RVPAXGetConnectStatus(connect_no); }

// 0.0 is also the answer when no connection is open.
float RVPAXGetProgress(uint16_t connect_no) {
  strModbusMConnect* conn = open_connection(connect_no);
  return conn ? conn->m_fProgress.load() : 0.0f;
}

// Returns the count that the probe in RVPAXOpen stored, without asking the controller; 0 when no
// connection is open.
int RVPAXGetAxises(uint16_t connect_no) {
  strModbusMConnect* conn = open_connection(connect_no);
  return conn ? conn->m_ucAxisCount.load() : 0;
}

// ---- Connections and time-outs ----

uint16_t pax_set_timeout(uint16_t connect_no, int32_t ms) { return api_result(RVPAXSetTimeOut(connect_no, ms)); }
uint16_t pax_set_connect_timeout(int32_t ms) { return api_result(RVPAXSetConnectTimeOut(ms)); }
uint16_t pax_set_send_recv_timeout(int32_t send_ms, int32_t recv_ms) {
  return api_result(RVPAXSetSendRecvTimeOut(send_ms, recv_ms));
}

uint16_t pax_get_connect_status(uint16_t connect_no) {
  // The probe's answer does not matter: a send that fails closes the connection, and the
  // state read afterwards says so.
  uint8_t axes = 0;
  RVPAX_GetTotalAxises(connect_no, &axes);
  // The 1 or 0 is a state and not an error code, so it does not pass through api_result.
  return static_cast<uint16_t>(RVPAXGetConnectState(connect_no));
}

uint16_t pax_ping_ip_status(void) { return kOk; }

uint16_t pax_set_connect_debug_time(uint16_t connect_no, int32_t time) {
  uint8_t request[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdDebugTime);
  w.put(time);
  if (!w.finish()) return kErrArg;
  // The request is sent without waiting for an acknowledgement, so kOk does not show that the
  // controller accepted the value.
  return api_result(RVPAX_SendMessageNoAck(connect_no, request));
}

// Succeeds without a connection too; the progress is then 0.0.
uint16_t pax_get_progress(uint16_t connect_no, float* progress) {
  if (progress) *progress = RVPAXGetProgress(connect_no);
  return kOk;
}

// list and types need room for PAX_CONNECT_COUNT entries. Used slots are packed from index 0, so
// an entry's position does not tell its connect number.
uint16_t pax_get_CardInfList(uint16_t* count, uint64_t* list, uint16_t* types) {
  if (!count || !list || !types) return kErrArg;
  uint16_t k = 0;
  for (const strCardHandle& rec : RVPaxDll_m_CardHandle) {
    if (rec.link_type == 0) continue;
    // Firmware id in the low 16 bits, bus kind above them: id 1540 with kind 1 gives 1540 + 65536
    // = 67076.
    list[k] = (rec.firmware_id & 0xFFFFu) + static_cast<uint64_t>(rec.bus_kind) * 65536u;
    types[k] = rec.link_type;
    ++k;
  }
  *count = k;
  // Replaces the running total, and later opens and closes go on counting from the scanned number.
  m_CardNum = k;
  return kOk;
}

// ---- Identification ----

uint16_t pax_get_card_version(uint16_t connect_no, uint64_t* version) {
  uint32_t id = 0;
  const int rc = RVPAXGetHardwareId(connect_no, &id);
  if (rc == kOk && version) *version = id;
  return api_result(rc);
}

// Runs two separate queries. The date is fetched and handed out even if the software id failed,
// but only the id query decides the result. A value that could not be read leaves its output
// untouched and is traced as 0.
uint16_t pax_get_card_soft_version(uint16_t connect_no, uint64_t* FirmID, uint64_t* SubFirmID) {
  uint64_t firm = 0;
  uint64_t sub = 0;
  uint32_t soft_id = 0;
  const int rc = RVPAXGetSoftwareId(connect_no, &soft_id);
  if (rc == kOk) {
    firm = firmware_number(soft_id);
    if (FirmID) *FirmID = firm;
  }
  uint32_t date = 0;
  if (RVPAXGetSoftwareVersion(connect_no, &date) == kOk) {
    sub = date;
    if (SubFirmID) *SubFirmID = sub;
  }
  const uint16_t result = api_result(rc);
  trace(result, "%s,L:%u,pax_get_card_soft_version:ConnectNo:%d,FirmID:0x%lx,SubFirmID=%ld,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, static_cast<unsigned long>(firm), static_cast<long>(sub), result);
  return result;
}

// The caller's buffer must hold 100 characters, NUL included. It is emptied at the start and again
// on failure, so no partial text is left behind. A null pointer still passes through the trace and
// returns kErrArg.
uint16_t pax_get_release_version(uint16_t connect_no, char* ReleaseVersion) {
  int rc = kErrArg;
  if (ReleaseVersion) {
    ReleaseVersion[0] = '\0';
    uint8_t text[kPacketBuffer];
    uint16_t len = 0;
    rc = RVPAX_SendGetDataNMsg(connect_no, kCmdReleaseVersion, text, kByteRunCapacity, &len);
    if (rc == kOk) rc = copy_text(text, len, ReleaseVersion, kReleaseTextMax);
    if (rc != kOk) ReleaseVersion[0] = '\0';
  }
  const uint16_t result = api_result(rc);
  trace(result, "%s,L:%u,pax_get_release_version:ConnectNo:%d,ReleaseVersion:%s,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, trace_text(ReleaseVersion), result);
  return result;
}

uint16_t pax_get_card_lib_version(uint64_t* version) {
  if (version) *version = kLibVersion;
  return kOk;
}

uint16_t pax_get_total_liners(uint16_t connect_no, uint64_t* count) {
  // Done here rather than through RVPAX_GetTotalLinerNum, whose result 1 hides the cause.
  uint8_t liners = 0;
  const int rc = RVPAX_SendGetData8Msg(connect_no, kCmdTotalLiners, &liners);
  if (rc != kOk) liners = kLinersOnFailure;
  if (count) *count = liners;
  return api_result(rc);
}

// The record is the reply's byte image: four u16, one u32, six u16, two u32, no padding.
static_assert(sizeof(PaxSysMaxInfo) == 32 && offsetof(PaxSysMaxInfo, word32_a) == 8 &&
              offsetof(PaxSysMaxInfo, word16_b) == 12 && offsetof(PaxSysMaxInfo, word32_b) == 24);

// The record is written only from a reply of at least 32 bytes; a shorter one gives kErrReply and
// leaves max_info as it was.
uint16_t pax_get_sys_max_info(uint16_t connect_no, PaxSysMaxInfo* max_info) {
  if (!max_info) return kErrArg;
  uint8_t data[kPacketBuffer];
  const int rc = read_record(connect_no, kCmdSysMaxInfo, data, sizeof *max_info);
  if (rc == kOk) std::memcpy(max_info, data, sizeof *max_info);
  return api_result(rc);
}

// ---- Serial number ----

uint16_t pax_write_sn(uint16_t connect_no, uint64_t sn) {
  return api_result(RVPAX_SendData64Msg(connect_no, kCmdWriteSn, sn));
}

uint16_t pax_read_sn(uint16_t connect_no, uint64_t* sn) {
  uint64_t value = 0;
  const int rc = RVPAX_SendGetData64Msg(connect_no, kCmdReadSn, &value);
  if (rc == kOk && sn) *sn = value;
  return api_result(rc);
}

// digits holds 16 raw values of 0..15, not characters: '5' is 53 and is refused. Element 0 is the
// lowest digit, so the loop starts at the end; the values 1, 2 and fourteen zeros make 0x21. No
// terminator is looked for.
uint16_t pax_write_sn_numstring(uint16_t connect_no, const char* digits) {
  if (!digits) return kErrArg;
  uint64_t sn = 0;
  for (int i = kSnDigits - 1; i >= 0; --i) {
    // The cast turns a negative char into a value above 127, so the single test below refuses it
    // as well.
    const auto digit = static_cast<uint8_t>(digits[i]);
    if (digit > kSnDigitMax) return kErrArg;
    sn = (sn << 4) | digit;
  }
  return pax_write_sn(connect_no, sn);
}

// Reverses pax_write_sn_numstring: 0x21 gives 1, 2 and fourteen zeros. Exactly 16 bytes are
// written, only on success and without a NUL, so the result is not a C string.
uint16_t pax_read_sn_numstring(uint16_t connect_no, char* digits) {
  if (!digits) return kErrArg;
  uint64_t sn = 0;
  const int rc = RVPAX_SendGetData64Msg(connect_no, kCmdReadSn, &sn);
  if (rc == kOk) {
    for (int i = 0; i < kSnDigits; ++i) digits[i] = static_cast<char>((sn >> (4 * i)) & 0xF);
  }
  return api_result(rc);
}

// ---- Addresses, flash ----

uint16_t pax_set_ipaddr(uint16_t connect_no, const char* ipaddr) {
  if (!ipaddr) return kErrArg;
  return api_result(RVPAXSetIpAddr(connect_no, ipaddr));
}

uint16_t pax_get_ipaddr(uint16_t connect_no, char* ipaddr) {
  if (!ipaddr) return kErrArg;
  return api_result(RVPAXGetIpAddr(connect_no, ipaddr));
}

uint16_t pax_format_flash(uint16_t connect_no) { return api_result(RVPAXLowFormatNand(connect_no)); }

// ---- Controller serial ports ----

uint16_t pax_set_com(uint16_t connect_no, uint16_t port, int32_t rate, uint16_t code1, uint16_t code2,
                     uint16_t code3) {
  // Each setting travels as a 32-bit word in this order; a negative rate keeps its bit pattern.
  const uint32_t values[5] = {port, static_cast<uint32_t>(rate), code1, code2, code3};
  return api_result(RVPAX_SendData32NMsg(connect_no, kCmdSetCom, values, 5));
}

uint16_t pax_get_com(uint16_t connect_no, uint8_t port, uint64_t* rate, int16_t* code1, int16_t* code2,
                     int16_t* code3) {
  // Starts at 0 so that a word the reply does not fill is handed out as 0.
  uint32_t words[kGetComWords] = {};
  uint32_t count = 0;
  const int rc = RVPAX_Send8GetData32NMsg(connect_no, kCmdGetCom, port, words, kGetComWords, &count);
  // Clears whatever a failed query may have stored, so the outputs are all 0 beside the error
  // code.
  if (rc != kOk) std::memset(words, 0, sizeof words);
  if (rate) *rate = words[0];
  if (code1) *code1 = static_cast<int16_t>(words[1]);
  if (code2) *code2 = static_cast<int16_t>(words[2]);
  if (code3) *code3 = static_cast<int16_t>(words[3]);
  return api_result(rc);
}

// ---- Passwords ----

uint16_t pax_enter_password(uint16_t connect_no, const char* text) {
  return api_result(RVPAXEnterPassword(connect_no, text));
}

uint16_t pax_modify_password(uint16_t connect_no, const char* old_text, const char* new_text) {
  return api_result(RVPAXModifyPassword(connect_no, old_text, new_text));
}

// ---- Clock, CPU and memory ----

uint16_t pax_rtc_get_time(uint16_t connect_no, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                          int32_t* minute, int32_t* second) {
  uint32_t words[kRtcWords] = {};
  uint32_t count = 0;
  int rc = RVPAX_SendGetData32NMsg(connect_no, kCmdRtcGet, words, kRtcWords, &count);
  // With fewer than six words some fields would be a false 0, so the whole reply is refused and no
  // output is written.
  if (rc == kOk && count < kRtcWords) rc = kErrReply;
  if (rc == kOk) {
    int32_t* outs[kRtcWords] = {year, month, day, hour, minute, second};
    for (uint32_t i = 0; i < kRtcWords; ++i) {
      // A null pointer skips its field, so a caller can ask for the date alone.
      if (outs[i]) *outs[i] = static_cast<int32_t>(words[i]);
    }
  }
  const uint16_t result = api_result(rc);
  trace(result, "%s,L:%u,pax_rtc_get_time:ConnectNo:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no, result);
  return result;
}

uint16_t pax_rtc_set_time(uint16_t connect_no, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                          int32_t second) {
  // Year first and second last, the order in which pax_rtc_get_time unpacks the reply; the two
  // must change together.
  const uint32_t words[kRtcWords] = {static_cast<uint32_t>(year), static_cast<uint32_t>(month),
                                     static_cast<uint32_t>(day),  static_cast<uint32_t>(hour),
                                     static_cast<uint32_t>(minute), static_cast<uint32_t>(second)};
  const uint16_t result = api_result(RVPAX_SendData32NMsg(connect_no, kCmdRtcSet, words, kRtcWords));
  trace(result,
        "%s,L:%u,pax_rtc_set_time:ConnectNo:%d,year:%d,month:%d,day:%d,hour:%d,minute:%d,second:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, year, month, day, hour, minute, second, result);
  return result;
}

uint16_t pax_get_cpu_mem_state(uint16_t connect_no, float* cpu_used, int32_t* mem_used) {
  // Needs a whole packet's size although 8 bytes are used, because read_record lets the query fill
  // up to kByteRunCapacity bytes.
  uint8_t data[kPacketBuffer];
  float cpu = 0.0f;
  int32_t mem = 0;
  const int rc = read_record(connect_no, kCmdCpuMem, data, kCpuMemBytes);
  if (rc == kOk) {
    // Bytes 0..3 are the float and bytes 4..7 the integer, both in host byte order. memcpy avoids
    // the alignment and aliasing problems of a pointer cast.
    std::memcpy(&cpu, data, sizeof cpu);
    std::memcpy(&mem, data + sizeof cpu, sizeof mem);
  }
  // The outputs are written on failure too, both as 0, so only the return code tells a failed
  // query from a real 0.
  if (cpu_used) *cpu_used = cpu;
  if (mem_used) *mem_used = mem;
  const uint16_t result = api_result(rc);
  trace(result, "%s,L:%u,%s:ConnectNo:%d,cpu_used:%f,mem_used:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_get_cpu_mem_state", connect_no, static_cast<double>(cpu), mem, result);
  return result;
}
