// Board-wide calls through the fake controller: serial-number digit packing, firmware
// number rule, short replies of the record readers, the serial port, clock and release
// text calls, the card list, and the exact lines of the traced calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pax/pax_board.h"
#include "pax/pax_card.h"
#include "pax/pax_command.h"
#include "pax/pax_debug.h"
#include "test_card_fixture.h"
#include "test_trace_lines.h"

namespace paxtest {
namespace {

using BoardCalls = CardTest;

// Each array entry is one hexadecimal digit, and entry 0 lands in the lowest four bits: 1, 2, 3
// and thirteen zeros become 1 + 2*16 + 3*256 = 0x321.
TEST_F(BoardCalls, SerialNumberDigitsPackLowestFirst) {
  const char digits[16] = {1, 2, 3};
  EXPECT_EQ(pax_write_sn_numstring(kConn, digits), 0);
  EXPECT_EQ(only_packet(), packet(318, le(uint64_t{0x321})));

  fake.clear_requests();
  // Only the last entry is out of range, so refusing it takes a check that reaches index 15. 16 is
  // the first value too large for four bits, and -1 falls outside 0 to 15 whether char is signed
  // or not.
  char bad[16] = {};
  bad[15] = 16;
  EXPECT_EQ(pax_write_sn_numstring(kConn, bad), 2);
  bad[15] = static_cast<char>(-1);
  EXPECT_EQ(pax_write_sn_numstring(kConn, bad), 2);
  EXPECT_EQ(pax_write_sn_numstring(kConn, nullptr), 2);
  EXPECT_TRUE(fake.requests().empty());

  // Counted from the lowest end, digit i of this value is i itself, so the loop catches a swapped
  // or shifted digit.
  fake.on_reply(317, 0, le(uint64_t{0xFEDCBA9876543210ull}));
  char read[16] = {};
  EXPECT_EQ(pax_read_sn_numstring(kConn, read), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(read[i], i) << i;
  EXPECT_EQ(pax_read_sn_numstring(kConn, nullptr), 2);
  uint64_t sn = 0;
  EXPECT_EQ(pax_read_sn(kConn, &sn), 0);
  EXPECT_EQ(sn, 0xFEDCBA9876543210ull);
}

// In the row with upper half 0x8001 the low 16 bits get a hexadecimal E appended, so 0x80011234
// gives 0x1234E. The other rows keep just the low 12 bits, as 0x00011606 gives 0x606.
TEST_F(BoardCalls, SoftVersionAppliesTheFirmwareNumberRule) {
  struct Row {
    uint32_t soft_id;
    uint64_t firm;
  } rows[] = {{0x80011234u, 0x1234E}, {0x80021234u, 0x234}, {0x00011606u, 0x606}, {0x0000F123u, 0x123}};
  fake.on_reply(75, 0, le(uint32_t{20180903}));
  for (const auto& r : rows) {
    fake.on_reply(73, 0, le(r.soft_id));
    uint64_t firm = 0;
    uint64_t sub = 0;
    EXPECT_EQ(pax_get_card_soft_version(kConn, &firm, &sub), 0);
    EXPECT_EQ(firm, r.firm) << std::hex << r.soft_id;
    EXPECT_EQ(sub, 20180903u);
  }
  // The result is the software id's; the version is written whenever its own read succeeds.
  fake.on_reply(73, 17);
  uint64_t firm = 5;
  uint64_t sub = 0;
  EXPECT_EQ(pax_get_card_soft_version(kConn, &firm, &sub), 17);
  EXPECT_EQ(firm, 5u);
  EXPECT_EQ(sub, 20180903u);
}

TEST_F(BoardCalls, TotalLinersDeliversTwoAndTheRealCodeOnFailure) {
  fake.on_reply(71, 0, {4});
  uint64_t n = 0;
  EXPECT_EQ(pax_get_total_liners(kConn, &n), 0);
  EXPECT_EQ(n, 4u);
  // n still holds 4 from the successful read, so the 2 below is written by the failing call
  // itself.
  fake.on_reply(71, 17);
  EXPECT_EQ(pax_get_total_liners(kConn, &n), 17);
  EXPECT_EQ(n, 2u);
  uint8_t raw = 0;
  EXPECT_EQ(RVPAX_GetTotalLinerNum(kConn, &raw), 1);  // the command layer keeps its 1
  EXPECT_EQ(raw, 2);
}

TEST_F(BoardCalls, SysMaxInfoCopiesTheRecordAndRefusesShortReplies) {
  // Four words, one 32-bit value, six words and two 32-bit values make 8 + 4 + 12 + 8 = 32 bytes.
  // The numbers all differ, so a shifted field shows up in the checks.
  const Bytes full = cat(cat(le(uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}, uint32_t{0x50000}),
                             le(uint16_t{6}, uint16_t{7}, uint16_t{8}, uint16_t{9}, uint16_t{10}, uint16_t{11})),
                         le(uint32_t{0xC0000}, uint32_t{0xD0000}));
  ASSERT_EQ(full.size(), 32u);
  fake.on_reply(324, 0, full);
  PaxSysMaxInfo info{};
  EXPECT_EQ(pax_get_sys_max_info(kConn, &info), 0);
  EXPECT_EQ(info.word16_a[3], 4);
  EXPECT_EQ(info.word32_a, 0x50000u);
  EXPECT_EQ(info.word16_b[5], 11);
  EXPECT_EQ(info.word32_b[1], 0xD0000u);

  // One missing byte is enough for 503, and the record is not filled from the 31 bytes that did
  // arrive.
  fake.on_reply(324, 0, Bytes(full.begin(), full.end() - 1));
  PaxSysMaxInfo untouched{};
  EXPECT_EQ(pax_get_sys_max_info(kConn, &untouched), 503);
  EXPECT_EQ(untouched.word16_a[0], 0);
  EXPECT_EQ(pax_get_sys_max_info(kConn, nullptr), 2);
}

TEST_F(BoardCalls, CpuMemStateNeedsEightBytes) {
  fake.on_reply(5420, 0, cat(le(12.5f), le(int32_t{-3})));
  float cpu = 0;
  int32_t mem = 0;
  EXPECT_EQ(pax_get_cpu_mem_state(kConn, &cpu, &mem), 0);
  EXPECT_EQ(cpu, 12.5f);
  EXPECT_EQ(mem, -3);
  EXPECT_EQ(pax_get_cpu_mem_state(kConn, nullptr, nullptr), 0);

  // These are 4 + 2 + 1 = 7 bytes, so the first value is complete and still not delivered: a short
  // reply sets both outputs to 0, replacing the 12.5 and -3 of the earlier call.
  fake.on_reply(5420, 0, le(12.5f, uint16_t{1}, uint8_t{0}));
  EXPECT_EQ(pax_get_cpu_mem_state(kConn, &cpu, &mem), 503);
  EXPECT_EQ(cpu, 0.0f);
  EXPECT_EQ(mem, 0);
}

TEST_F(BoardCalls, ClockNeedsSixWordsAndSetsSix) {
  // The first word counts the words that follow it; the first of those goes to v[0] and the sixth
  // to v[5].
  fake.on_reply(382, 0, le(uint32_t{6}, 2024u, 5u, 17u, 13u, 45u, 59u));
  int32_t v[6] = {};
  EXPECT_EQ(pax_rtc_get_time(kConn, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
  EXPECT_EQ(v[0], 2024);
  EXPECT_EQ(v[5], 59);
  EXPECT_EQ(pax_rtc_get_time(kConn, nullptr, &v[1], nullptr, nullptr, nullptr, nullptr), 0);

  // A count of 5 fails the whole read. Unlike pax_get_cpu_mem_state, this call then leaves its
  // outputs as they were, so w[0] keeps its 9.
  fake.on_reply(382, 0, le(uint32_t{5}, 1u, 1u, 1u, 1u, 1u));
  int32_t w[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(pax_rtc_get_time(kConn, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5]), 503);
  EXPECT_EQ(w[0], 9);

  fake.clear_requests();
  // The six values go out as 32-bit words without a range check, so -1 is sent as 0xFFFFFFFF.
  EXPECT_EQ(pax_rtc_set_time(kConn, 2024, 5, 17, 13, 45, -1), 0);
  EXPECT_EQ(only_packet(), packet(383, le(2024u, 5u, 17u, 13u, 45u, 0xFFFFFFFFu)));
}

TEST_F(BoardCalls, SerialPortSettingsPassThrough) {
  EXPECT_EQ(pax_set_com(kConn, 1, 115200, 8, 2, 1), 0);
  EXPECT_EQ(only_packet(), packet(503, le(1u, 115200u, 8u, 2u, 1u)));

  // The count covers the rate and one setting only. That setting is narrowed to a signed 16-bit
  // value, which turns 0xFFFF into -1.
  fake.on_reply(504, 0, le(uint32_t{2}, 9600u, 0xFFFFu));
  uint64_t rate = 0;
  int16_t c1 = 5, c2 = 5, c3 = 5;
  EXPECT_EQ(pax_get_com(kConn, 2, &rate, &c1, &c2, &c3), 0);
  EXPECT_EQ(rate, 9600u);
  EXPECT_EQ(c1, -1);
  EXPECT_EQ(c2, 0);  // missing words are 0
  EXPECT_EQ(c3, 0);
  EXPECT_EQ(unstamped(fake.requests_for(504).back().packet), packet(504, {2}));

  fake.on_reply(504, 17);
  // The outputs are nonzero before the call, so the zeros show that a failing read clears them.
  // The OR below is 0 only if all three are.
  c1 = c2 = c3 = 5;
  EXPECT_EQ(pax_get_com(kConn, 2, &rate, &c1, &c2, &c3), 17);
  EXPECT_EQ(rate, 0u);
  EXPECT_EQ(c1 | c2 | c3, 0);
}

TEST_F(BoardCalls, ReleaseTextIsBoundedToOneHundredBytes) {
  char text[100];
  std::memset(text, 'x', sizeof text);
  fake.on_reply(210, 0, {'V', '1', '.', '2', 0, 'z'});
  EXPECT_EQ(pax_get_release_version(kConn, text), 0);
  EXPECT_STREQ(text, "V1.2");

  // 99 characters are the longest text that fits, since the hundredth byte holds the added
  // terminator. With 100 characters the call returns 100 and leaves an empty string in place of
  // the previous text.
  fake.on_reply(210, 0, Bytes(99, 'a'));
  EXPECT_EQ(pax_get_release_version(kConn, text), 0);
  EXPECT_EQ(std::string(text), std::string(99, 'a'));

  fake.on_reply(210, 0, Bytes(100, 'a'));
  EXPECT_EQ(pax_get_release_version(kConn, text), 100);
  EXPECT_STREQ(text, "");

  fake.on_reply(210, 17);
  // The buffer is refilled without a terminator, so the empty string afterwards must come from the
  // failing call.
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(pax_get_release_version(kConn, text), 17);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(pax_get_release_version(kConn, nullptr), 2);
}

TEST_F(BoardCalls, IdentificationAndAddressCalls) {
  fake.on_reply(74, 0, le(uint32_t{0x10000}));
  uint64_t version = 0;
  EXPECT_EQ(pax_get_card_version(kConn, &version), 0);
  EXPECT_EQ(version, 0x10000u);
  EXPECT_EQ(pax_get_card_lib_version(&version), 0);
  EXPECT_EQ(version, 20221117u);
  EXPECT_EQ(pax_ping_ip_status(), 0);
  EXPECT_EQ(pax_get_ipaddr(kConn, nullptr), 2);
  EXPECT_EQ(pax_set_ipaddr(kConn, nullptr), 2);

  fake.clear_requests();
  EXPECT_EQ(pax_set_ipaddr(kConn, "10.0.0.9"), 0);
  EXPECT_EQ(only_packet(), packet(501, {'1', '0', '.', '0', '.', '0', '.', '9', 0}));

  fake.on_reply(502, 0, {'1', '.', '2', '.', '3', '.', '4', 0});
  char addr[16] = {};
  EXPECT_EQ(pax_get_ipaddr(kConn, addr), 0);
  EXPECT_STREQ(addr, "1.2.3.4");
  float progress = 1;
  EXPECT_EQ(pax_get_progress(kConn, &progress), 0);
  EXPECT_EQ(progress, 0.0f);
}

TEST_F(BoardCalls, FlashAndPasswordCallsReachTheirCommands) {
  EXPECT_EQ(pax_format_flash(kConn), 0);
  EXPECT_EQ(pax_enter_password(kConn, "pw"), 0);
  EXPECT_EQ(pax_modify_password(kConn, "pw", "new"), 0);
  EXPECT_EQ(pax_write_sn(kConn, 0x0102030405060708ull), 0);
  // Four calls make five requests: pax_modify_password first sends 326, the command of
  // pax_enter_password, and then 327.
  EXPECT_EQ(fake.commands(), (std::vector<uint16_t>{319, 326, 326, 327, 318}));
  EXPECT_EQ(unstamped(fake.requests().back().packet), packet(318, le(uint64_t{0x0102030405060708ull})));
  fake.on_reply(327, 5);
  EXPECT_EQ(pax_modify_password(kConn, "pw", "new"), 5);
  EXPECT_EQ(pax_enter_password(kConn, nullptr), 2);
}

// Cut to 16 bits, 0x10000 would be 0 and pass for success; the call reports 65535 instead.
TEST_F(BoardCalls, FailureResultWithZeroLowBitsIsNotSuccess) {
  fake.on_reply(74, 0x10000);
  uint64_t version = 0;
  EXPECT_EQ(pax_get_card_version(kConn, &version), 65535);
}

// Mode 0 still prints calls that fail. Null outputs appear in the line as 0.
TEST_F(BoardCalls, FailedCallPrintsItsTraceLine) {
  pax_set_debug_mode(0);
  fake.on_reply(73, 17);
  fake.on_reply(75, 17);
  testing::internal::CaptureStdout();
  pax_get_card_soft_version(kConn, nullptr, nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(",pax_get_card_soft_version:ConnectNo:7,FirmID:0x0,SubFirmID=0,return:17\r\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("src/paxxxx,L:"), out.find("src/paxxxx"));
}

TEST_F(BoardCalls, TracedCallsPrintTheirLines) {
  fake.on_reply(73, 0, le(uint32_t{0x80011234u}));
  fake.on_reply(75, 0, le(uint32_t{20180903}));
  fake.on_reply(210, 0, {'V', '1', '.', '2', 0});
  fake.on_reply(382, 0, le(uint32_t{6}, 2024u, 5u, 17u, 13u, 45u, 59u));
  fake.on_reply(5420, 0, cat(le(12.5f), le(int32_t{-3})));
  uint64_t firm = 0, sub = 0;
  char text[100];
  int32_t t[6] = {};
  float cpu = 0;
  int32_t mem = 0;
  // Mode 1 traces successful calls too. The setting outlives this test, so it goes back to 0 right
  // after the capture.
  pax_set_debug_mode(1);
  testing::internal::CaptureStdout();
  pax_get_card_soft_version(kConn, &firm, &sub);
  pax_get_release_version(kConn, text);
  pax_rtc_get_time(kConn, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]);
  pax_rtc_set_time(kConn, 2024, 5, 17, 13, 45, 59);
  pax_get_cpu_mem_state(kConn, &cpu, &mem);
  const std::string out = testing::internal::GetCapturedStdout();
  pax_set_debug_mode(0);
  // The firmware number is printed in hexadecimal, the sub number in decimal and the float with
  // six decimals. The clock read prints none of the values it fetched.
  const std::vector<std::string> expected = {
      "src/paxxxx,L:n,pax_get_card_soft_version:ConnectNo:7,FirmID:0x1234e,SubFirmID=20180903,return:0\r",
      "src/paxxxx,L:n,pax_get_release_version:ConnectNo:7,ReleaseVersion:V1.2,return:0\r",
      "src/paxxxx,L:n,pax_rtc_get_time:ConnectNo:7,return:0\r",
      "src/paxxxx,L:n,pax_rtc_set_time:ConnectNo:7,year:2024,month:5,day:17,hour:13,minute:45,second:59,return:0\r",
      "src/paxxxx,L:n,pax_get_cpu_mem_state:ConnectNo:7,cpu_used:12.500000,mem_used:-3,return:0\r",
  };
  EXPECT_EQ(trace_messages(out), expected) << out;
}

// The card table and m_CardNum are global, so the three slots are saved first and put back at the
// end. The expected count of 2 also relies on no other slot being open.
TEST(CardList, ListsOpenRecordsInSlotOrder) {
  strCardHandle saved[3];
  const int slots[3] = {3, 10, 200};
  for (int i = 0; i < 3; ++i) saved[i] = RVPaxDll_m_CardHandle[slots[i]];
  RVPaxDll_m_CardHandle[3].link_type = 2;
  RVPaxDll_m_CardHandle[3].firmware_id = 0x11606;
  RVPaxDll_m_CardHandle[3].bus_kind = 1;
  RVPaxDll_m_CardHandle[10].link_type = 1;
  RVPaxDll_m_CardHandle[10].firmware_id = 258;
  RVPaxDll_m_CardHandle[10].bus_kind = 3;
  RVPaxDll_m_CardHandle[200].link_type = 0;  // a free slot is skipped
  RVPaxDll_m_CardHandle[200].firmware_id = 999;

  uint16_t count = 0;
  uint64_t list[255] = {};
  uint16_t types[255] = {};
  m_CardNum = 40;
  EXPECT_EQ(pax_get_CardInfList(&count, list, types), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(m_CardNum, 2);
  // An entry is the low 16 bits of the id plus 65536 times bus_kind: 0x11606 counts as 0x1606
  // before 65536 is added, otherwise the sum would be 0x21606.
  EXPECT_EQ(list[0], 0x1606u + 65536u);
  EXPECT_EQ(list[1], 258u + 3u * 65536u);
  EXPECT_EQ(types[0], 2);
  EXPECT_EQ(types[1], 1);
  EXPECT_EQ(pax_get_CardInfList(nullptr, list, types), 2);
  EXPECT_EQ(pax_get_CardInfList(&count, nullptr, types), 2);
  EXPECT_EQ(pax_get_CardInfList(&count, list, nullptr), 2);

  // The checks above are all non-fatal, so a failed one still reaches this restore.
  for (int i = 0; i < 3; ++i) RVPaxDll_m_CardHandle[slots[i]] = saved[i];
  m_CardNum = 0;
}

}  // namespace
}  // namespace paxtest
