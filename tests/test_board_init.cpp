// Board start-up against a scripted fake controller: discovery for each model and bus kind,
// the short and no-discovery forms with their exact traffic, the card-information block,
// failures in discovery, close semantics, traces, the resets and the total-count queries.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "api/common.h"
#include "fixtures/fake_controller.h"
#include "pax/pax_board.h"
#include "pax/pax_can.h"
#include "pax/pax_debug.h"
#include "pax/pax_init.h"
#include "test_register_module.h"

namespace paxtest {
namespace {

// The fixture works on this one slot, and its teardown resets this slot alone. A test that opens
// another number would have to clean up after itself.
constexpr uint16_t kBoard = 31;

// What the scripted controller answers. Anything not set answers 17.
struct Script {
  uint8_t probe_axes = 6;             // command 76 at open
  std::optional<uint8_t> total_axes;  // later 76 with selector 0
  std::optional<uint8_t> axes_255;    // 76 with selector 255
  // These codes go out together with the value, so a refused identity command still carries its
  // payload in the reply.
  int hw_rc = 0, soft_rc = 0, version_rc = 0;
  std::optional<Action> hw_action;    // replaces the answer to 74 (an exception, say)
  uint32_t hw = 0, soft = 1542, version = 20200101;
  // Keyed by the variable's name as it travels in the request. A name that is missing here is
  // answered with 17.
  std::map<std::string, std::vector<double>> vars;
  std::map<std::pair<uint16_t, uint16_t>, uint32_t> settings;  // (id, index) -> value
  std::optional<Bytes> bus_axes;  // command 1000 payload
  std::optional<Bytes> bus_io;    // command 1002 payload
  int card_info_rc = 17;
  Bytes card_info;
};

// Builds the reply to a variable read: a u32 element count, then each value as a signed 64-bit
// number with 32 fraction bits. {2} becomes count 1 and 0x0000000200000000, and 7.9 keeps its
// fraction, which leaves the truncation to the code under test.
Bytes var_elements(const std::vector<double>& values) {
  Bytes b = le(static_cast<uint32_t>(values.size()));
  for (double v : values) put(b, static_cast<int64_t>(v * 4294967296.0));
  return b;
}

// Sets the handlers of the fake from a script. They share ownership of a copy, so the caller's
// Script may be changed or go out of scope afterwards. A test that needs a different answer for
// one command must register it after this call, or it would be overwritten.
void install(FakeController& fake, const Script& script) {
  auto s = std::make_shared<const Script>(script);
  // Counts the selector-0 requests seen since this install. Each install starts again at zero,
  // which is why tests that open the board several times install before each open: the next
  // request is then answered as the probe.
  auto local_76 = std::make_shared<std::atomic<int>>(0);
  // A command nobody scripted gets 17, while any other function gets a Modbus exception. A
  // register read without a FakeModule therefore fails instead of finding a module.
  fake.on_default([](const Request& r) { return r.function == 70 ? reply(r, 17) : exception(r, 1); });
  fake.on(76, [s, local_76](const Request& r) {
    // A request without payload counts as selector 0.
    const uint8_t selector = r.payload().empty() ? 0 : r.payload()[0];
    // Handled before the counter is touched, so asking for selector 255 never uses up the probe's
    // answer.
    if (selector == 255) return s->axes_255 ? reply_ok(r, {*s->axes_255}) : reply(r, 17);
    // With probe_axes 6 and total_axes 5 the first request gets 6 and the later ones get 5, so a
    // test can tell which answer ended up in the card.
    if ((*local_76)++ == 0) return reply_ok(r, {s->probe_axes});
    return s->total_axes ? reply_ok(r, {*s->total_axes}) : reply(r, 17);
  });
  fake.on(74, [s](const Request& r) { return s->hw_action ? *s->hw_action : reply(r, s->hw_rc, le(s->hw)); });
  fake.on(73, [s](const Request& r) { return reply(r, s->soft_rc, le(s->soft)); });
  fake.on(75, [s](const Request& r) { return reply(r, s->version_rc, le(s->version)); });
  fake.on(335, [s](const Request& r) {
    const Bytes p = r.payload();
    // The payload is the bare name with no terminating zero, so the whole of it forms the key.
    const auto it = s->vars.find(std::string(p.begin(), p.end()));
    return it == s->vars.end() ? reply(r, 17) : reply_ok(r, var_elements(it->second));
  });
  fake.on(1, [s](const Request& r) {
    const Bytes p = r.payload();
    // Id and index are little-endian words: payload 70, 0, 255, 0 looks up {70, 255}.
    const auto key = std::make_pair(static_cast<uint16_t>(p[0] | p[1] << 8), static_cast<uint16_t>(p[2] | p[3] << 8));
    const auto it = s->settings.find(key);
    return it == s->settings.end() ? reply(r, 17) : reply_ok(r, le(it->second));
  });
  fake.on(1000, [s](const Request& r) { return s->bus_axes ? reply_ok(r, *s->bus_axes) : reply(r, 17); });
  fake.on(1002, [s](const Request& r) { return s->bus_io ? reply_ok(r, *s->bus_io) : reply(r, 17); });
  // The payload is sent whatever the code, which lets a row check that the data of a failed reply
  // is ignored.
  fake.on(1043, [s](const Request& r) { return reply(r, s->card_info_rc, s->card_info); });
}

// A card-information payload of n u32 words p0.. = 100, 101, ...
Bytes info_words(size_t n) {
  Bytes b;
  for (size_t i = 0; i < n; ++i) put(b, static_cast<uint32_t>(100 + i));
  return b;
}

class BoardTest : public ::testing::Test {
 protected:
  // The card table, the module flag and the debug mode are globals that outlive a test, so each is
  // put back here. Closing comes first, while the fake is still running and before the slot's
  // record is wiped. Closing a slot that is not open returns 0, so tests may close it themselves.
  void TearDown() override {
    pax_board_close(kBoard);
    pax::card(kBoard) = strCardHandle{};
    m_IfUseCanModle[kBoard] = 0;
    pax_set_debug_mode(0);
  }
  // The type selects the amount of discovery: 2 runs it in full, 0x8002 runs the short form and
  // 0x82 runs none.
  uint16_t init(uint16_t type = 2) { return pax_board_init(kBoard, type, fake.address().c_str(), 0); }
  const strCardHandle& card() const { return pax::card(kBoard); }
  // Function codes and command codes of every request, in order: 3 for a register read,
  // else the custom command code.
  std::vector<int> traffic() const {
    std::vector<int> out;
    for (const Request& r : fake.requests()) {
      // Keep-alives depend on timing, so leaving them in would make the exact comparisons of
      // traffic unstable.
      if (r.function == 70 && r.command == 0) continue;  // keep-alive
      // Functions other than 70 are stored negated, so a register read, function 3, appears as -3
      // and cannot be taken for command 3.
      out.push_back(r.function == 70 ? r.command : -r.function);
    }
    return out;
  }

  FakeController fake;
};

// What is expected for one software id. The hardware id matters for 1540, where it chooses between
// two sets of input and output counts.
struct ModelRow {
  uint32_t soft;
  uint32_t hw;
  uint16_t axes, inputs, outputs, coords;
};

// The script leaves the later axis counts and the settings unanswered, so those requests return 17
// and the values chosen from the software id remain.
TEST_F(BoardTest, ModelTableDefaultsStandWhenTheCountsCannotBeRead) {
  // For 1540 the border lies between hardware ids 0x0FFFF, with 30 inputs and 18 outputs, and
  // 0x10000, with 46 and 24. Id 999 stands for one the table does not know and gets 6, 64, 48 and
  // 4.
  const ModelRow rows[] = {
      {258, 0, 2, 8, 8, 1},       {260, 0, 4, 20, 20, 2},    {262, 0, 6, 16, 12, 4},
      {774, 0, 6, 16, 12, 4},     {772, 0, 4, 32, 28, 4},    {776, 0, 8, 16, 12, 4},
      {1544, 0, 8, 16, 12, 4},    {1540, 0x10000, 4, 46, 24, 4}, {1540, 0xE0000, 4, 46, 24, 4},
      {1540, 0x0FFFF, 4, 30, 18, 4}, {1542, 0, 6, 24, 18, 4}, {999, 0, 6, 64, 48, 4},
  };
  for (const ModelRow& row : rows) {
    Script s;
    s.soft = row.soft;
    s.hw = row.hw;
    install(fake, s);
    ASSERT_EQ(init(), 0) << row.soft;
    EXPECT_EQ(card().firmware_id, row.soft);
    EXPECT_EQ(card().hardware_id, row.hw);
    EXPECT_EQ(card().axis_count, row.axes) << row.soft;
    EXPECT_EQ(card().local_axis_count, row.axes) << row.soft;
    EXPECT_EQ(card().input_count, row.inputs) << row.soft;
    EXPECT_EQ(card().output_count, row.outputs) << row.soft;
    // Ports hold 32 points and are rounded up: 46 inputs need (46 + 31) / 32 = 2 ports, and 8
    // inputs need 1.
    EXPECT_EQ(card().input_port_count, (row.inputs + 31) / 32) << row.soft;
    EXPECT_EQ(card().output_port_count, (row.outputs + 31) / 32) << row.soft;
    EXPECT_EQ(card().coord_count, row.coords) << row.soft;
    // The script has no g_Version, and -1 is what the field holds when that read fails.
    EXPECT_EQ(card().basic_version, -1);
    EXPECT_EQ(card().card_info[0], 3u);  // card information not supported
    // The slot has to be closed before the next row, because opening a number that is still
    // connected returns 11.
    EXPECT_EQ(pax_board_close(kBoard), 0);
  }
}

TEST_F(BoardTest, BusKindAndBit12FollowTheSoftwareId) {
  struct Row {
    uint32_t soft;
    uint32_t bus_kind;
    uint8_t bit12;
  };
  // With the top bit set, the kind comes from the bits above the low word, so 0x80050606 gives 5.
  // Without it the id itself decides, and sometimes the upper word counts: 790 is 0x316 and gives
  // 1, while 0x10316 gives 3. 0x1106 is the one row with bit 12 set.
  const Row rows[] = {
      {0x80010606, 1, 0}, {0x80020606, 2, 0}, {0x80050606, 5, 0}, {0x00000108, 1, 0}, {0x00010308, 1, 0},
      {0x00000608, 1, 0}, {790, 1, 0},        {0x00010316, 3, 0}, {0x00001106, 3, 1}, {1542, 3, 0},
  };
  for (const Row& row : rows) {
    Script s;
    s.soft = row.soft;
    install(fake, s);
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(card().bus_kind, row.bus_kind) << std::hex << row.soft;
    EXPECT_EQ(card().soft_id_bit12, row.bit12) << std::hex << row.soft;
    // The card keeps just the low word, so 0x80010606 is stored as 1542, the id used for the model
    // table.
    EXPECT_EQ(card().firmware_id, row.soft & 0xFFFF);
    pax_board_close(kBoard);
  }
}

// Each scripted number differs from its neighbours so that a mix-up of sources shows. Local axes 5
// plus 3 for selector 255 make 8, inputs are 40 + 8 = 48 and outputs 30 + 6 = 36. The network
// counts are stored separately and are not added to these totals.
TEST_F(BoardTest, FullDiscoveryWithoutFieldbus) {
  Script s;
  s.soft = 1542;
  s.hw = 0x77;
  s.version = 20190101;
  s.vars = {{"g_Version", {20200101.0}}, {"g_AxisNumNet", {2}}, {"g_InputNumNet", {3}}, {"g_OutputNumNet", {4}}};
  s.total_axes = 5;
  s.axes_255 = 3;
  s.settings = {{{70, 0}, 40}, {{71, 0}, 30}, {{70, 255}, 8}, {{71, 255}, 6}};
  s.card_info_rc = 0;
  s.card_info = info_words(23);
  install(fake, s);
  // The module's register reads 0 here, so the lookup is made but the module flag stays 0.
  FakeModule module(fake, 0);
  // The card counter is a process-wide global, so the test checks the change in it and not its
  // absolute value.
  const int cards_before = m_CardNum;
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(m_CardNum, cards_before + 1);
  EXPECT_EQ(card().link_type, 2);
  EXPECT_EQ(card().hardware_id, 0x77u);
  // The answer to command 75 and the variable g_Version are two different dates in this script,
  // which shows that neither field is filled from the other.
  EXPECT_EQ(card().firmware_date, 20190101u);
  EXPECT_EQ(card().basic_version, 20200101);
  EXPECT_EQ(card().bus_kind, 3u);
  EXPECT_EQ(card().local_axis_count, 5);
  EXPECT_EQ(card().axis_count, 8);
  EXPECT_EQ(card().net_axis_count, 2);
  EXPECT_EQ(card().net_input_count, 3);
  EXPECT_EQ(card().net_output_count, 4);
  EXPECT_EQ(card().input_count, 48);
  EXPECT_EQ(card().output_count, 36);
  EXPECT_EQ(card().input_port_count, 2);
  EXPECT_EQ(card().output_port_count, 2);
  EXPECT_EQ(card().coord_count, 4);
  EXPECT_EQ(m_IfUseCanModle[kBoard], 0u);
  // The open's probe and the module lookup come first, then the three identity commands and
  // g_Version. The axis counts for selectors 0 and 255 follow, then four settings and three
  // network variables. Command 1002 is answered with 17 here, so setting and variable reads come
  // after it, and 1043 ends the sequence.
  const std::vector<int> expected = {76, -3, 74, 73, 75, 335, 76, 76, 1, 1, 1, 1, 335, 335, 335,
                                     1002, 1, 335, 1, 335, 1043};
  EXPECT_EQ(traffic(), expected);
  const auto var_reads = fake.requests_for(335);
  ASSERT_EQ(var_reads.size(), 6u);
  EXPECT_EQ(var_reads[0].payload(), Bytes({'g', '_', 'V', 'e', 'r', 's', 'i', 'o', 'n'}));
}

// Bus kind 1 changes where the totals come from: command 1000 supplies 4 axes and command 1002
// supplies 10 inputs and 12 outputs. The network variables are added on top, giving 11 axes, 27
// inputs and 22 outputs.
TEST_F(BoardTest, FullDiscoveryWithFieldbus) {
  Script s;
  s.soft = 0x80010000 | 1542;
  s.vars = {{"g_Version", {20150101.0}}, {"g_AxisNumNet", {2}}, {"g_InputNumNet", {1}}, {"g_OutputNumNet", {2}}};
  s.total_axes = 5;
  s.bus_axes = le(uint16_t{4});
  s.bus_io = le(uint16_t{10}, uint16_t{12});
  s.settings = {{{70, 0}, 16}, {{71, 0}, 8}};
  install(fake, s);
  FakeModule module(fake);  // register 0 reads 0xFEFE
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(card().bus_kind, 1u);
  EXPECT_EQ(card().local_axis_count, 5);
  EXPECT_EQ(card().axis_count, 5 + 4 + 2);
  EXPECT_EQ(card().input_count, 16 + 10 + 1);
  EXPECT_EQ(card().output_count, 8 + 12 + 2);
  EXPECT_EQ(card().net_axis_count, 0);  // basic version too old for the network counts
  EXPECT_EQ(m_IfUseCanModle[kBoard], 1u);
  // Compared with the run without a fieldbus, command 1000 and a variable read replace the second
  // axis query, and the separate read of the three network variables is gone because g_Version is
  // 2015. The group of 1002 and two variable reads occurs twice.
  const std::vector<int> expected = {76, -3, 74, 73, 75, 335, 76, 1000, 335, 1, 1,
                                     1002, 335, 335, 1002, 335, 335, 1043};
  EXPECT_EQ(traffic(), expected);
}

TEST_F(BoardTest, AxisCountsFromTheControllerAreCappedAt64) {
  struct Row {
    uint8_t local, extra;
    uint16_t local_count, axis_count;
  };
  // The local count is capped by itself and the sum is capped again: 60 and 10 keep 60 local axes,
  // while the total of 70 becomes 64.
  for (const Row row : {Row{70, 0, 64, 64}, Row{60, 10, 60, 64}, Row{255, 255, 64, 64}, Row{3, 4, 3, 7}}) {
    Script s;
    s.total_axes = row.local;
    s.axes_255 = row.extra;
    install(fake, s);
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(card().local_axis_count, row.local_count) << int(row.local);
    EXPECT_EQ(card().axis_count, row.axis_count) << int(row.local);
    pax_board_close(kBoard);
  }
}

TEST_F(BoardTest, FailedIoCountsKeepTheModelValuesAndSumsSaturate) {
  Script s;  // model 1542: 24 inputs, 18 outputs
  // Setting {70, 0} is absent, so the inputs stay at 24 and the 5 from index 255 is not added to
  // them. The outputs would be 65000 + 1000 = 66000, which 16 bits would wrap to 464, so the sum
  // is held at 65535.
  s.settings = {{{71, 0}, 65000}, {{70, 255}, 5}, {{71, 255}, 1000}};
  install(fake, s);
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(card().input_count, 24);
  EXPECT_EQ(card().output_count, 65535);
  // (65535 + 31) / 32 gives 2048 only when worked out in more than 16 bits, since 65566 would
  // otherwise wrap to 30 and give 0 ports.
  EXPECT_EQ(card().output_port_count, 2048);
}

TEST_F(BoardTest, NetworkVariablesOutOfRangeKeepTheDefault) {
  Script s;
  // -3 and 40000 are rejected and leave 0, the latter although it would fit an unsigned 16-bit
  // field. Fractions are cut off, not rounded, so 7.9 becomes 7.
  s.vars = {{"g_Version", {20200101.5}}, {"g_AxisNumNet", {-3}}, {"g_InputNumNet", {40000}}, {"g_OutputNumNet", {7.9}}};
  install(fake, s);
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(card().basic_version, 20200101);  // truncated
  EXPECT_EQ(card().net_axis_count, 0);
  EXPECT_EQ(card().net_input_count, 0);
  EXPECT_EQ(card().net_output_count, 7);
}

struct CardInfoRow {
  const char* what;
  int rc;
  size_t words;  // payload words p0..
  std::vector<uint32_t> expect;  // card_info words 0..18
};

TEST_F(BoardTest, CardInformationTakesItsLevelsOnlyFromTheFullReply) {
  const std::vector<uint32_t> direct = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110};
  // Every reply of 20 words or more shares the first eleven words, so these rows state just the
  // last eight of the nineteen.
  auto with = [&](std::vector<uint32_t> tail) {
    std::vector<uint32_t> w = direct;
    w.insert(w.end(), tail.begin(), tail.end());
    return w;
  };
  // The sizes in the names are the payload plus 10 bytes: 23 words are 92 bytes, hence 102. Only
  // at that exact size are the last eight words filled, and not in payload order: word 12 takes
  // p15, as 115 shows. The replies of 20 and 24 words also contain those positions but leave
  // zeros. Codes 17 and 24 put 3 in word 0, and any payload sent with 33 is ignored.
  const CardInfoRow rows[] = {
      {"102-byte reply", 0, 23, with({111, 115, 116, 112, 113, 114, 117, 118})},
      {"90-byte reply", 0, 20, with({0, 0, 0, 0, 0, 0, 0, 0})},
      {"106-byte reply", 0, 24, with({0, 0, 0, 0, 0, 0, 0, 0})},
      {"30-byte reply", 0, 5, {100, 101, 102, 103, 104, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"not supported", 17, 0, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"not provided", 24, 0, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"other failure", 33, 23, std::vector<uint32_t>(19, 0)},
  };
  for (const CardInfoRow& row : rows) {
    Script s;
    s.card_info_rc = row.rc;
    s.card_info = info_words(row.words);
    install(fake, s);
    // Card information is optional, so even code 33 leaves the result of init at 0.
    ASSERT_EQ(init(), 0) << row.what;
    EXPECT_EQ(std::vector<uint32_t>(card().card_info, card().card_info + 19), row.expect) << row.what;
    pax_board_close(kBoard);
  }
}

TEST_F(BoardTest, ShortDiscoverySendsOnlyAxisCountsAndSoftwareId) {
  struct Row {
    std::optional<uint8_t> axes;
    uint16_t expect_axes;
  };
  // A count of 70 is capped at 64, and a refused count leaves the default of 6.
  for (const Row& row : {Row{9, 9}, Row{70, 64}, Row{std::nullopt, 6}}) {
    Script s;
    s.total_axes = row.axes;
    s.soft = 0x00030000 | 772;
    install(fake, s);
    // A module is attached, yet the short form neither reads its register nor sets the flag, as
    // the traffic and the flag below show.
    FakeModule module(fake);
    // The rows share one fake, so earlier requests must be dropped for the exact comparison to
    // cover this open alone.
    fake.clear_requests();
    ASSERT_EQ(init(0x8002), 0);
    EXPECT_EQ(traffic(), (std::vector<int>{76, 76, 73}));
    EXPECT_EQ(card().axis_count, row.expect_axes);
    EXPECT_EQ(card().local_axis_count, row.expect_axes);
    EXPECT_EQ(card().net_axis_count, 0);
    EXPECT_EQ(card().firmware_id, 772u);
    // The 64 inputs and outputs are fixed defaults of the short form. Software id 772 would give
    // 32 and 28 if the model table were used.
    EXPECT_EQ(card().input_count, 64);
    EXPECT_EQ(card().output_count, 64);
    EXPECT_EQ(card().input_port_count, 2);
    EXPECT_EQ(card().output_port_count, 2);
    EXPECT_EQ(card().coord_count, 0);
    EXPECT_EQ(card().link_type, 2);
    EXPECT_EQ(m_IfUseCanModle[kBoard], 0u);
    pax_board_close(kBoard);
  }
}

// Here a refused command 73 is fatal: its 17 is returned and the connection is closed. Full
// discovery treats the same refusal differently and returns 0 with the card open.
TEST_F(BoardTest, ShortDiscoveryGivesUpWhenTheSoftwareIdFails) {
  Script s;
  s.soft_rc = 17;
  install(fake, s);
  const int cards_before = m_CardNum;
  testing::internal::CaptureStdout();
  EXPECT_EQ(init(0x8002), 17);
  const std::string out = testing::internal::GetCapturedStdout();
  // 32770 is 0x8002, because the trace prints the type in decimal with its discovery bits
  // included.
  EXPECT_NE(out.find("pax_board_init:ConnectNo:31,type:32770, pconnectstring:" + fake.address() +
                     ",dwBaudRate:0,return:17\r\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(RVPAXGetConnectState(kBoard), 0);
  EXPECT_EQ(card().link_type, 0);
  EXPECT_EQ(m_CardNum, cards_before);
}

TEST_F(BoardTest, NoDiscoveryOpensAndSendsNothing) {
  install(fake, Script{});
  FakeModule module(fake);
  // Marks planted in the slot show that opening clears the whole record, even fields that no
  // discovery step would have overwritten.
  pax::card(kBoard).axis_factor[3] = 2.5;  // left over from an earlier use of the slot
  pax::card(kBoard).card_info[18] = 9999;
  pax::card(kBoard).input_count = 77;
  m_IfUseCanModle[kBoard] = 1;
  ASSERT_EQ(init(0x82), 0);
  // Gives a request sent late by mistake the time to arrive, since the next check could otherwise
  // pass too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(traffic().empty());
  EXPECT_EQ(RVPAXGetConnectState(kBoard), 1);
  EXPECT_EQ(card().link_type, 2);
  EXPECT_EQ(card().axis_count, 6);
  // The coordinate count tells the forms apart: 8 here without discovery, 0 after the short form.
  EXPECT_EQ(card().coord_count, 8);
  EXPECT_EQ(card().firmware_id, 1542u);
  EXPECT_EQ(card().axis_factor[3], 0.0);
  EXPECT_EQ(card().card_info[18], 0u);
  EXPECT_EQ(card().input_count, 0);
  // The flag was set to 1 above and a module is attached, so 0 means that it was cleared without
  // being looked up.
  EXPECT_EQ(m_IfUseCanModle[kBoard], 0u);
}

// Type 0x82 still suppresses discovery here, but the module's register is read once, so the flag
// becomes 1 where pax_board_init leaves it at 0.
TEST_F(BoardTest, InitExLooksForTheModuleWhateverTheTypeBits) {
  install(fake, Script{});
  FakeModule module(fake);
  ASSERT_EQ(pax_board_init_ex(kBoard, 0x82, fake.address().c_str(), 9600, 8, 2, 1), 0);
  EXPECT_EQ(traffic(), (std::vector<int>{-3}));
  EXPECT_EQ(m_IfUseCanModle[kBoard], 1u);
  EXPECT_EQ(card().axis_count, 6);
  EXPECT_EQ(card().coord_count, 8);
  pax_board_close(kBoard);
  // Bit 15 means nothing to init_ex: discovery runs in full.
  install(fake, Script{});
  fake.clear_requests();
  ASSERT_EQ(pax_board_init_ex(kBoard, 0x8002, fake.address().c_str(), 9600, 8, 2, 1), 0);
  const auto t = traffic();
  // The assertion protects the iterator arithmetic below, which needs at least four entries.
  ASSERT_GE(t.size(), 4u);
  EXPECT_EQ(std::vector<int>(t.begin(), t.begin() + 4), (std::vector<int>{76, -3, 74, 73}));
  // Command 1043 is the final step of a full discovery, so finding it last shows that the run went
  // to its end.
  EXPECT_EQ(t.back(), 1043);
}

// An open number is refused with 11 whichever form is asked for, and the refused calls must not
// touch the record or the counter of the first.
TEST_F(BoardTest, SecondInitOfAnOpenNumberGives11AndLeavesItAlone) {
  Script s;
  s.total_axes = 5;
  install(fake, s);
  ASSERT_EQ(init(), 0);
  const int cards = m_CardNum;
  fake.clear_requests();
  EXPECT_EQ(init(), 11);
  EXPECT_EQ(init(0x82), 11);
  EXPECT_EQ(m_CardNum, cards);
  EXPECT_EQ(card().link_type, 2);
  EXPECT_EQ(card().local_axis_count, 5);
  EXPECT_EQ(RVPAXGetConnectState(kBoard), 1);
  uint64_t axes = 0;
  // A real exchange shows that the first connection still works. The answer is 5 because the first
  // open already used up the probe's answer.
  EXPECT_EQ(pax_get_total_axes(kBoard, &axes), 0);
  EXPECT_EQ(axes, 5u);
}

// The answer is a plain function pointer, so the handlers in this table can't capture anything.
struct DiscoveryFailureRow {
  const char* what;
  uint16_t failing;
  Action (*answer)(const Request&);
  int rc;
  bool closes;  // a transport code: init gives up on the connection
};

Action modbus_exception(const Request& r) { return exception(r, 4); }
Action refused(const Request& r) { return reply(r, 17); }
Action peer_closes(const Request&) { return close_peer(); }

TEST_F(BoardTest, IdentityFailuresCloseOnTransportCodesOnly) {
  // Exception 4 comes back as 524 and a peer that closes as 3, and both end the connection. A
  // refusal with 17 stops discovery quietly, and init still returns 0.
  const DiscoveryFailureRow rows[] = {
      {"74 exception", 74, modbus_exception, 524, true},  {"73 exception", 73, modbus_exception, 524, true},
      {"75 exception", 75, modbus_exception, 524, true},  {"75 peer closes", 75, peer_closes, 3, true},
      {"74 refused", 74, refused, 0, false},             {"73 refused", 73, refused, 0, false},
      {"75 refused", 75, refused, 0, false},
  };
  for (const DiscoveryFailureRow& row : rows) {
    // Each row gets its own controller, so a connection that was broken in one row can't influence
    // the next. It lives for one pass of the loop, so the board has to be closed inside it.
    FakeController fake_row;
    Script s;
    s.soft = 258;
    s.total_axes = 2;
    install(fake_row, s);
    // Has to follow install, which registers its own handlers for 73, 74 and 75.
    fake_row.on(row.failing, row.answer);
    const int cards_before = m_CardNum;
    EXPECT_EQ(pax_board_init(kBoard, 2, fake_row.address().c_str(), 0), row.rc) << row.what;
    if (row.closes) {
      EXPECT_EQ(RVPAXGetConnectState(kBoard), 0) << row.what;
      EXPECT_EQ(card().link_type, 0) << row.what;
      EXPECT_EQ(m_CardNum, cards_before) << row.what;
    } else {
      EXPECT_EQ(RVPAXGetConnectState(kBoard), 1) << row.what;
      // Discovery ended early: the first defaults stand and nothing after it was asked.
      EXPECT_EQ(card().axis_count, 6) << row.what;
      // The script's software id 258 and its 2 axes would give 2, 8, 8 and 1, so 6, 64, 48 and 4
      // show that neither the table nor the count was applied.
      EXPECT_EQ(card().input_count, 64) << row.what;
      EXPECT_EQ(card().output_count, 48) << row.what;
      EXPECT_EQ(card().coord_count, 4) << row.what;
      EXPECT_TRUE(fake_row.requests_for(1043).empty()) << row.what;
      EXPECT_EQ(pax_board_close(kBoard), 0);
    }
  }
}

// The value returned and the value traced can differ. A second close returns 0 to the caller but
// writes a line with 9, while number 255 gets 9 in both. The successful close writes nothing in
// debug mode 0.
TEST_F(BoardTest, CloseFreesTheSlotAndTracesTheCloseResult) {
  install(fake, Script{});
  ASSERT_EQ(init(0x82), 0);
  const int cards = m_CardNum;
  testing::internal::CaptureStdout();
  EXPECT_EQ(pax_board_close(kBoard), 0);
  EXPECT_EQ(card().link_type, 0);
  EXPECT_EQ(m_CardNum, cards - 1);
  // Never opened (or closed already): 0, traced with the close's 9.
  EXPECT_EQ(pax_board_close(kBoard), 0);
  EXPECT_EQ(m_CardNum, cards - 1);
  EXPECT_EQ(pax_board_close(255), 9);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("pax_board_close:ConnectNo:31,return:0"), std::string::npos) << out;
  EXPECT_NE(out.find("src/paxxxx,L:"), std::string::npos) << out;
  EXPECT_NE(out.find("pax_board_close:ConnectNo:31,return:9\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("pax_board_close:ConnectNo:255,return:9\r\n"), std::string::npos) << out;
}

TEST_F(BoardTest, CloseFreesTheSlotAfterTheTransportClosedTheConnection) {
  install(fake, Script{});
  ASSERT_EQ(init(0x82), 0);
  // The client must have been accepted by the fake before it can be dropped, and init may return
  // earlier than that.
  ASSERT_TRUE(fake.wait_clients(1));
  const int cards = m_CardNum;
  fake.drop_client();
  // The loss is noticed in the background, so the state is polled for up to 200 x 10 ms, about two
  // seconds, and the assertion after the loop reports a timeout.
  for (int i = 0; i < 200 && RVPAXGetConnectState(kBoard) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(RVPAXGetConnectState(kBoard), 0);
  // Losing the connection does not free the slot: the link type and the card count stay until
  // pax_board_close is called.
  EXPECT_EQ(card().link_type, 2);
  EXPECT_EQ(pax_board_close(kBoard), 0);
  EXPECT_EQ(card().link_type, 0);
  EXPECT_EQ(m_CardNum, cards - 1);
  // The slot can be taken again.
  EXPECT_EQ(init(0x82), 0);
}

TEST_F(BoardTest, ReinitAfterTheTransportClosedCountsTheSlotOnce) {
  install(fake, Script{});
  const int cards = m_CardNum;
  ASSERT_EQ(init(0x82), 0);
  ASSERT_TRUE(fake.wait_clients(1));
  fake.drop_client();
  for (int i = 0; i < 200 && RVPAXGetConnectState(kBoard) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(RVPAXGetConnectState(kBoard), 0);
  // The application opens the number again without closing it first.
  ASSERT_EQ(init(0x82), 0);
  EXPECT_EQ(m_CardNum, cards + 1);
  EXPECT_EQ(card().link_type, 2);
  EXPECT_EQ(pax_board_close(kBoard), 0);
  EXPECT_EQ(m_CardNum, cards);
}

TEST_F(BoardTest, TraceLinesOfInit) {
  Script s;
  s.total_axes = 5;
  s.settings = {{{70, 0}, 40}, {{71, 0}, 30}};
  install(fake, s);
  // Mode 1 traces successful calls as well. In mode 0 neither the summary nor the lines with
  // return:0 could be expected.
  pax_set_debug_mode(1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(init(), 0);
  pax_board_close(kBoard);
  ASSERT_EQ(pax_board_init_ex(kBoard, 0x82, fake.address().c_str(), 9600, 8, 2, 1), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // The numbers follow from the script: 40 inputs fill 2 ports, 30 outputs fit in 1, and the 4 at
  // the end comes from the table entry for model 1542.
  const auto summary = out.find(
      "pax_board_init:ConnectNo:31,TotalAxisNum:5, TotalInNum:40, TotalInPortNum:2,TotalOutNum:30,"
      "TotalOutPortNum:1,TotalAxisNumNet:0,TotalLinerNum:4\r\n");
  const auto closing =
      out.find("pax_board_init:ConnectNo:31,type:2, pconnectstring:" + fake.address() + ",dwBaudRate:0,return:0\r\n");
  EXPECT_NE(summary, std::string::npos) << out;
  EXPECT_NE(closing, std::string::npos) << out;
  // The summary belongs to discovery, so it must appear before the line that reports the result of
  // the call.
  EXPECT_LT(summary, closing);
  EXPECT_NE(out.find("pax_board_init_ex:ConnectNo:31,type:130, pconnectstring:" + fake.address() +
                     ",dwBaudRate:9600,dwByteSize:8,dwParity:2,dwStopBits:1,return:0\r\n"),
            std::string::npos)
      << out;
  // No discovery, no summary.
  EXPECT_EQ(out.find("pax_board_init_ex:ConnectNo:31,TotalAxisNum"), std::string::npos) << out;
}

// Each call is refused before a connection is attempted, so the fake never sees a client. A null
// address and type 5 give 2, and the null is printed as (null). Number 255 gives 9 and leaves no
// trace line.
TEST_F(BoardTest, InitArgumentChecks) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(pax_board_init(kBoard, 2, nullptr, 0), 2);
  EXPECT_EQ(pax_board_init(255, 2, fake.address().c_str(), 0), 9);
  EXPECT_EQ(pax_board_init(kBoard, 5, fake.address().c_str(), 0), 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("pax_board_init:ConnectNo:31,type:2, pconnectstring:(null),dwBaudRate:0,return:2\r\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("ConnectNo:255"), std::string::npos) << out;
  EXPECT_EQ(card().link_type, 0);
  EXPECT_EQ(fake.clients_accepted(), 0);
}

TEST_F(BoardTest, ResetsSendTheirCommandThenClose) {
  struct Row {
    const char* what;
    std::function<uint16_t()> call;
    std::vector<int> traffic;
    Bytes payload;
    int rc;
    bool closes;
  };
  // The two board resets close the connection, even when the controller answers 82 with 3, and
  // that code is returned. The three bus resets share command 247, tell the bus by a payload byte
  // of 0, 2 or 4, and stay connected.
  const Row rows[] = {
      {"board reset", [] { return pax_board_reset(kBoard); }, {82}, {}, 3, true},
      {"soft reset", [] { return pax_soft_reset(kBoard); }, {80}, {}, 0, true},
      {"canopen", [] { return zels_reset_canopen(kBoard); }, {247}, {0}, 0, false},
      {"etc", [] { return zels_reset_etc(kBoard); }, {247}, {2}, 0, false},
      {"rtex", [] { return zels_reset_rtex(kBoard); }, {247}, {4}, 0, false},
  };
  for (const Row& row : rows) {
    install(fake, Script{});
    fake.on(80, [](const Request& r) { return reply_ok(r); });
    fake.on(82, [](const Request& r) { return reply(r, 3); });
    fake.on(247, [](const Request& r) { return reply_ok(r); });
    ASSERT_EQ(init(0x82), 0);
    fake.clear_requests();
    EXPECT_EQ(row.call(), row.rc) << row.what;
    EXPECT_EQ(traffic(), row.traffic) << row.what;
    EXPECT_EQ(fake.requests().back().payload(), row.payload) << row.what;
    EXPECT_EQ(RVPAXGetConnectState(kBoard), row.closes ? 0 : 1) << row.what;
    EXPECT_EQ(card().link_type, row.closes ? 0 : 2) << row.what;
    // Needed for the rows that stay connected. For the others the slot is already free and this
    // returns 0.
    pax_board_close(kBoard);
  }
  // CANopen reset falls back to command 80 where 247 is unknown.
  install(fake, Script{});
  fake.on(247, [](const Request& r) { return reply(r, 17); });
  fake.on(80, [](const Request& r) { return reply(r, 6); });
  ASSERT_EQ(init(0x82), 0);
  fake.clear_requests();
  // The result is that of the fallback command, 6, and not the 17 that caused it.
  EXPECT_EQ(zels_reset_canopen(kBoard), 6);
  EXPECT_EQ(traffic(), (std::vector<int>{247, 80}));
}

TEST_F(BoardTest, BusAxisTotal) {
  struct Row {
    const char* what;
    std::optional<Bytes> bus_axes;  // command 1000
    int bus_rc;                     // when bus_axes is empty
    std::optional<uint8_t> axes_255;
    std::optional<std::vector<double>> net;
    uint64_t count;
    int rc;
  };
  // The count is the bus axes plus the network variable. If command 1000 is unknown, selector 255
  // of command 76 stands in, so 3 + 2 = 5, but code 33 does not trigger that and leaves 2. A
  // missing variable is reported as 17 with the bus count kept at 4, while a negative or
  // 32-element one adds nothing and returns 0.
  const Row rows[] = {
      {"4 bus axes and 2 net", le(uint16_t{4}), 0, {}, {{2}}, 6, 0},
      {"1000 unknown: 76/255", {}, 17, 3, {{2}}, 5, 0},
      {"1000 unknown, 76 fails", {}, 17, {}, {{2}}, 2, 0},
      {"1000 fails otherwise", {}, 33, 3, {{2}}, 2, 0},
      {"no net variable", le(uint16_t{4}), 0, {}, {}, 4, 17},
      {"net with 32 values", le(uint16_t{4}), 0, {}, std::vector<double>(32, 1.0), 4, 0},
      {"net negative", le(uint16_t{4}), 0, {}, {{-1}}, 4, 0},
      {"one-byte reply", Bytes{7}, 0, {}, {{0}}, 7, 0},
  };
  for (const Row& row : rows) {
    Script s;
    s.axes_255 = row.axes_255;
    if (row.net) s.vars["g_AxisNumNet"] = *row.net;
    s.bus_axes = row.bus_axes;
    install(fake, s);
    // Registered after install, whose handler for 1000 would answer 17 to every row without a
    // payload and so hide the row with 33.
    if (!row.bus_axes) {
      const int rc = row.bus_rc;
      fake.on(1000, [rc](const Request& r) { return reply(r, rc); });
    }
    ASSERT_EQ(init(0x82), 0);
    // Starts at a value no row expects, so a count that was never written is caught.
    uint64_t count = 99;
    EXPECT_EQ(zels_get_total_axes(kBoard, &count), row.rc) << row.what;
    EXPECT_EQ(count, row.count) << row.what;
    EXPECT_EQ(rvzel_get_total_axes(kBoard, &count), row.rc) << row.what;
    pax_board_close(kBoard);
  }
}

TEST_F(BoardTest, BusIoTotal) {
  struct Row {
    const char* what;
    std::optional<Bytes> bus_io;  // command 1002 (absent: 17)
    std::map<std::pair<uint16_t, uint16_t>, uint32_t> settings;
    std::map<std::string, std::vector<double>> vars;
    uint16_t in, out;
    int rc;
  };
  // Words and variables are added: 10 + 1 = 11 and 12 + 2 = 14. A word of 0xFFFF counts as 0
  // before the addition, so the variable's 3 stands alone. A two-byte reply gives the inputs and
  // leaves the outputs at 0, and 65000 + 1000 is held at 65535. Missing variables are not reported
  // here, unlike in the axis total.
  const Row rows[] = {
      {"words plus variables", le(uint16_t{10}, uint16_t{12}), {}, {{"g_InputNumNet", {1}}, {"g_OutputNumNet", {2}}},
       11, 14, 0},
      {"unknown command: settings", {}, {{{70, 255}, 7}, {{71, 255}, 9}}, {}, 7, 9, 0},
      {"unknown command, no settings", {}, {}, {}, 0, 0, 17},
      {"unread words count 0", le(uint16_t{0xFFFF}, uint16_t{0xFFFF}), {}, {{"g_OutputNumNet", {3}}}, 0, 3, 0},
      {"short reply", le(uint16_t{5}), {}, {}, 5, 0, 0},
      {"sum saturates", le(uint16_t{65000}, uint16_t{1}), {}, {{"g_InputNumNet", {1000}}}, 65535, 1, 0},
  };
  for (const Row& row : rows) {
    Script s;
    s.bus_io = row.bus_io;
    s.settings = row.settings;
    s.vars = row.vars;
    install(fake, s);
    ASSERT_EQ(init(0x82), 0);
    // Starting from 1 shows that both outputs are written even when the call fails with 17, where
    // they become 0.
    uint16_t in = 1, out = 1;
    EXPECT_EQ(zels_get_total_ionum(kBoard, &in, &out), row.rc) << row.what;
    EXPECT_EQ(in, row.in) << row.what;
    EXPECT_EQ(out, row.out) << row.what;
    pax_board_close(kBoard);
  }
}

TEST_F(BoardTest, ControllerTotals) {
  Script s;
  s.probe_axes = 12;  // the first command 76 answers as the open's probe would
  s.settings = {{{70, 0}, 32}};
  install(fake, s);
  int adc_calls = 0;
  fake.on(228, [&adc_calls](const Request& r) {
    ++adc_calls;
    const Bytes p = r.payload();
    // A payload of 255 marks the zels and rvzel queries, which get a one-byte answer. Those calls
    // still raise the counter, so the fourth request, the second one from pax_get_total_adcnum, is
    // the first to receive three bytes.
    if (p == Bytes{255}) return reply_ok(r, {5});
    return adc_calls < 3 ? reply_ok(r, {3, 2}) : reply_ok(r, {3, 2, 1});
  });
  ASSERT_EQ(init(0x82), 0);
  uint64_t axes = 0;
  EXPECT_EQ(pax_get_total_axes(kBoard, &axes), 0);
  // Opening without discovery sends no command 76, so this query is the first one and receives the
  // 12 meant for the probe.
  EXPECT_EQ(axes, 12u);
  EXPECT_EQ(fake.requests_for(76).back().payload(), Bytes{0});
  uint16_t in = 0, out = 0;
  // The two counts are read separately: the inputs still arrive as 32, while the failed half is
  // marked with 65535 and decides the return code.
  EXPECT_EQ(pax_get_total_ionum(kBoard, &in, &out), 17);  // the output count could not be read
  EXPECT_EQ(in, 32);
  EXPECT_EQ(out, 65535);
  uint16_t ad = 0, da = 0;
  EXPECT_EQ(pax_get_total_adcnum(kBoard, &ad, &da), 0);
  EXPECT_EQ(ad, 3);
  EXPECT_EQ(da, 2);
  int16_t zad = 0, zda = 9;
  EXPECT_EQ(zels_get_total_adcnum(kBoard, &zad, &zda), 0);
  EXPECT_EQ(zad, 5);
  EXPECT_EQ(zda, 0);  // missing byte
  EXPECT_EQ(rvzel_get_total_adcnum(kBoard, &zad, &zda), 0);
  ad = da = 77;
  // A reply longer than expected is refused as a whole, so both outputs keep the 77 set just
  // above.
  EXPECT_EQ(pax_get_total_adcnum(kBoard, &ad, &da), 100);  // more than the 2 bytes expected
  EXPECT_EQ(ad, 77);
  EXPECT_EQ(da, 77);
  EXPECT_EQ(pax_get_total_axes(255, &axes), 9);
}

TEST_F(BoardTest, DiscoveryClearsTheCatalogueFlag) {
  install(fake, Script{});
  // This flag is a global, so it is set by hand to show which form of init clears it: opening
  // without discovery leaves it at 1, and full discovery sets it to 0.
  DeviceInfoListIfLoad = 1;
  ASSERT_EQ(init(0x82), 0);
  EXPECT_EQ(DeviceInfoListIfLoad, 1);  // no discovery
  pax_board_close(kBoard);
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(DeviceInfoListIfLoad, 0);
}

}  // namespace
}  // namespace paxtest
