// Virtual controller end to end through the library: board start-up per model and command
// generation, unknown commands, the settings registry, controller variables and arrays, and
// persistent registers.
#include <cmath>
#include <cstring>
#include <vector>

#include "pax/pax_board.h"
#include "pax/pax_can.h"
#include "pax/pax_command.h"
#include "pax/pax_modbus.h"
#include "pax/pax_motion.h"
#include "pax/pax_settings.h"
#include "pax/pax_vars.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

using SimBoardInit = SimBoard;

// Each row starts its own virtual controller and checks the card record that board start-up filled
// from it. The loop stays inside one test body, so every pass must end with the TearDown() call at
// its foot before the next open(). The framework calls TearDown() once more after the body, so the
// fixture has to bear two calls in a row.
TEST_F(SimBoardInit, DiscoveryFillsTheCardRecordPerModelAndLevels) {
  struct Row {
    uint16_t model;
    paxsim::Levels levels;
    uint16_t axes, inputs, outputs, coords;
    bool newer;
    uint32_t bus_kind;
  };
  // In hex the models are 0x606, 0x102, 0x608 and 0x1234. Between them the rows cover both command
  // levels and bus kinds 1 and 3, and the last one pins the counts used when a model is not in the
  // table.
  const Row rows[] = {
      {1542, paxsim::Levels::kNew, 6, 24, 18, 4, true, 3},
      {258, paxsim::Levels::kOld, 2, 8, 8, 1, false, 3},
      {1544, paxsim::Levels::kNew, 8, 16, 12, 4, true, 1},  // 0x608: an EtherCAT controller
      {4660, paxsim::Levels::kOld, 6, 64, 48, 4, false, 3},  // a firmware id the table does not list
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.model);
    paxsim::Options o = sim_options();
    o.model = row.model;
    o.levels = row.levels;
    ASSERT_TRUE(open(o));
    EXPECT_EQ(card().link_type, kTcp);
    EXPECT_EQ(card().firmware_id, row.model);
    EXPECT_EQ(card().bus_kind, row.bus_kind);
    EXPECT_EQ(card().axis_count, row.axes);
    EXPECT_EQ(card().local_axis_count, row.axes);
    EXPECT_EQ(card().input_count, row.inputs);
    EXPECT_EQ(card().output_count, row.outputs);
    // Ports hold 32 inputs each and are rounded up: 24 inputs give 55 / 32 = 1 port, 64 inputs
    // give 95 / 32 = 2.
    EXPECT_EQ(card().input_port_count, (row.inputs + 31) / 32);
    EXPECT_EQ(card().firmware_date, 20230915u);
    EXPECT_EQ(card().basic_version, 20230915);
    EXPECT_EQ(card().net_axis_count, 0);
    EXPECT_EQ(pax::level_is_newer(kConn, PAX_EXT_CARD_LEVEL), row.newer);
    EXPECT_EQ(pax::level_is_newer(kConn, PAX_PROFILE_LEVEL), row.newer);
    // The stored level number must agree with what level_is_newer() answers: 8192 counts as newer,
    // 4096 as older.
    EXPECT_EQ(card().card_info[PAX_EXT_CARD_LEVEL], row.newer ? 8192u : 4096u);
    EXPECT_EQ(m_IfUseCanModle[kConn], 0u);
    uint64_t liners = 0;
    EXPECT_EQ(pax_get_total_liners(kConn, &liners), 0);
    EXPECT_EQ(liners, row.coords);
    // Without this, the next pass would call open() while this row's controller and connection are
    // still up.
    TearDown();
  }
}

// Code 17 is expected both for command numbers the controller does not have and for a message form
// that needs the newer level, so a caller cannot tell the two apart by the code.
TEST_F(SimBoardInit, UnknownCommandsAndNewerFormsOnAnOldControllerGive17) {
  paxsim::Options o = sim_options();
  o.levels = paxsim::Levels::kOld;
  ASSERT_TRUE(open(o));
  EXPECT_EQ(RVPAX_SendNoDataMsg(kConn, 9999), 17);
  EXPECT_EQ(RVPAX_SendData8Msg(kConn, 65535, 1), 17);
  const double dist = 1.0;
  EXPECT_EQ(RVPAX_Send16DataDoubleMsg(kConn, 450, 0, &dist, 1), 17);
  // The fieldbus totals are unknown to a controller without a bus, so the library falls back.
  uint64_t bus_axes = 99;
  // The call still succeeds for the caller. The starting value 99 shows that the fallback really
  // writes 0 and does not just leave the output alone.
  EXPECT_EQ(zels_get_total_axes(kConn, &bus_axes), 0);
  EXPECT_EQ(bus_axes, 0u);
}

TEST_F(SimBoardInit, IdentityCallsAnswerFromTheModel) {
  ASSERT_TRUE(open());
  uint64_t version = 0, firm = 0, sub = 0;
  EXPECT_EQ(pax_get_card_version(kConn, &version), 0);
  EXPECT_EQ(version, 0x100u);
  EXPECT_EQ(pax_get_card_soft_version(kConn, &firm, &sub), 0);
  // The mask keeps the low 12 bits. 1542 is below 4096, so here it passes through unchanged.
  EXPECT_EQ(firm, 1542u & 0xFFF);
  EXPECT_EQ(sub, 20230915u);
  char release[100];
  EXPECT_EQ(pax_get_release_version(kConn, release), 0);
  EXPECT_STREQ(release, "paxsim virtual controller 1.0");
  // This number needs 37 bits, so cutting it to 32 bits on the way out or back would fail the
  // comparison below.
  EXPECT_EQ(pax_write_sn(kConn, 0x1234567890ull), 0);
  uint64_t sn = 0;
  EXPECT_EQ(pax_read_sn(kConn, &sn), 0);
  EXPECT_EQ(sn, 0x1234567890ull);
  uint16_t in = 0, out = 0;
  // 24 and 18 are the counts of model 1542 in the discovery table, which ties this call to the
  // same model as the version check above.
  EXPECT_EQ(pax_get_total_ionum(kConn, &in, &out), 0);
  EXPECT_EQ(in, 24);
  EXPECT_EQ(out, 18);
  uint16_t ad = 0, da = 0;
  EXPECT_EQ(pax_get_total_adcnum(kConn, &ad, &da), 0);
  EXPECT_EQ(ad, 4);
  EXPECT_EQ(da, 2);
}

using SimSettings = SimBoard;

// A value is addressed by identifier and index together, and the typed calls are views of one
// stored value. That is why a write of one width is read back here through getters of other
// widths.
TEST_F(SimSettings, RawValuesRoundTripByIdentifierAndIndex) {
  ASSERT_TRUE(open());
  EXPECT_EQ(RVPAX_SetSettinguint32(kConn, 8, 3, 0xA1B2C3D4u), 0);  // a setting no API call uses
  EXPECT_EQ(RVPAX_GetSettinguint32(kConn, 8, 3), 0xA1B2C3D4u);
  EXPECT_EQ(RVPAX_GetSettinguint32(kConn, 8, 4), 0u);  // another index is another value
  EXPECT_EQ(RVPAX_SetSettinguint64(kConn, 1001, 0x200, 0x0123456789ABCDEFull), 0);
  EXPECT_EQ(RVPAX_GetSettinguint64(kConn, 1001, 0x200), 0x0123456789ABCDEFull);
  // A 4-byte write leaves no trace of an older 8-byte value.
  EXPECT_EQ(RVPAX_SetSettinguint8(kConn, 1001, 0x200, 200), 0);
  EXPECT_EQ(RVPAX_GetSettinguint64(kConn, 1001, 0x200), 200u);
  // 200 does not fit a signed byte, where it would read as -56, so the getter must return the byte
  // without sign extension.
  EXPECT_EQ(RVPAX_GetSettingint8(kConn, 1001, 0x200), 200);
  float f = 0;
  EXPECT_EQ(RVPAX_GetSettingfloat(kConn, 106, 2, &f), 0);
  EXPECT_EQ(f, 1.0f);  // the pulse equivalent reads 1 until set
  EXPECT_EQ(RVPAX_SetSettingfloat(kConn, 106, 2, 2.5f), 0);
  EXPECT_EQ(RVPAX_GetSettingfloat(kConn, 106, 2, &f), 0);
  EXPECT_EQ(f, 2.5f);
}

// The totals answer at index 0 only. The typed getter returns the value itself and has no room for
// an error code, so the refusal of index 7 is checked with RVPAX_GetSetting, which returns the
// code and takes the value by pointer.
TEST_F(SimSettings, IoTotalsComeFromTheModelAndCannotBeWritten) {
  paxsim::Options o = sim_options();
  o.model = 772;
  ASSERT_TRUE(open(o));
  EXPECT_EQ(RVPAX_GetSettinguint16(kConn, 70, 0), 32);
  EXPECT_EQ(RVPAX_GetSettinguint16(kConn, 71, 0), 28);
  EXPECT_EQ(RVPAX_GetSettinguint16(kConn, 70, 255), 0);
  EXPECT_EQ(RVPAX_SetSettinguint16(kConn, 70, 0, 5), 2);
  uint32_t raw = 0;
  EXPECT_EQ(RVPAX_GetSetting(kConn, 71, 7, &raw), 2);
}

TEST_F(SimSettings, MalformedSettingPacketsAreRefused) {
  ASSERT_TRUE(open());
  const uint8_t short_read[] = {0x00, 0x00};  // identifier without its index
  EXPECT_EQ(RVPAX_SendDataNMsg(kConn, 1, short_read, sizeof short_read), 2);
  // The first four bytes are identifier 8 and index 0, two bytes each with the low byte first.
  // That leaves three bytes of value, a width the controller does not take.
  const uint8_t odd_write[] = {8, 0, 0, 0, 1, 2, 3};  // a 3-byte value
  EXPECT_EQ(RVPAX_SendDataNMsg(kConn, 2, odd_write, sizeof odd_write), 2);
}

using SimVariables = SimBoard;

TEST_F(SimVariables, VariablesRoundTripInFixedPointWithoutRegardToCase) {
  ASSERT_TRUE(open());
  // All three are exact in binary with 32 fraction bits, so they can be compared for equality
  // after the trip through fixed point.
  const double values[] = {2.75, -0.5, 1e6};
  EXPECT_EQ(pax_modify_var_ex(kConn, "speed_limit", values, 3), 0);
  double back[1024] = {};
  uint32_t n = 0;
  EXPECT_EQ(pax_read_var_ex(kConn, "SPEED_LIMIT", back, &n), 0);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(back[0], 2.75);
  EXPECT_EQ(back[1], -0.5);
  EXPECT_EQ(back[2], 1e6);
  int64_t raw[1024] = {};
  int32_t count = 0;
  EXPECT_EQ(pax_read_var(kConn, "g_Version", raw, &count), 0);
  ASSERT_EQ(count, 1);
  // The raw form has 32 fraction bits: 1.0 is 1 << 32, and a whole number sits in the upper half.
  EXPECT_EQ(raw[0], int64_t{20230915} << 32);
  EXPECT_EQ(pax_read_var_ex(kConn, "no_such_var", back, &n), 2);
  // n held 3 from the earlier read, so a failed read must reset the count and not leave the old
  // one standing.
  EXPECT_EQ(n, 0u);
  int32_t type = -1;
  uint32_t second = 0;
  EXPECT_EQ(pax_get_stringtype(kConn, "speed_limit", &type, &second), 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(second, 3u);
  // An unknown name is no error for this call. It returns 0 and reports type 0, so callers must
  // look at the type and not at the return code.
  EXPECT_EQ(pax_get_stringtype(kConn, "nothing", &type, &second), 0);
  EXPECT_EQ(type, 0);
}

TEST_F(SimVariables, ArraysGrowByRangeAndByChunkedWrite) {
  ASSERT_TRUE(open());
  const double three[] = {1.5, 2.5, 3.5};
  // Writing three values from index 2 makes the array 2 + 3 = 5 long, and the skipped elements 0
  // and 1 read as 0.
  EXPECT_EQ(pax_modify_array_ex(kConn, "table", 2, three, 3), 0);
  double back[1024] = {};
  int32_t n = 0;
  EXPECT_EQ(pax_read_array_ex(kConn, "table", 0, back, &n), 0);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(back[0], 0.0);
  EXPECT_EQ(back[2], 1.5);
  EXPECT_EQ(back[4], 3.5);
  EXPECT_EQ(pax_read_array_ex(kConn, "table", 6, back, &n), 2);  // past the end

  std::vector<double> big(250);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<double>(i) / 4;
  EXPECT_EQ(pax_write_array_ex(kConn, "wave", 0, big.data(), 250), 0);
  // A read runs from the start index to the end: 250 - 100 = 150 values, the first being 100 / 4 =
  // 25.
  EXPECT_EQ(pax_read_array_ex(kConn, "wave", 100, back, &n), 0);
  ASSERT_EQ(n, 150);
  EXPECT_EQ(back[0], 25.0);
  EXPECT_EQ(back[149], 249.0 / 4);
  // A data packet without an opening packet on this link is refused.
  const uint8_t orphan[] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(RVPAX_SendDataNMsg(kConn, 341, orphan, sizeof orphan), 2);
}

// The name follows the values in these packets, so its place depends on the count at the front.
// The first packet claims 200 values but carries one, the second ends where its name should begin,
// and the third has byte 1 inside the name.
TEST_F(SimVariables, MalformedVariablePacketsAreRefused) {
  ASSERT_TRUE(open());
  // A count of elements the packet does not carry.
  const uint8_t lying[] = {200, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 'X', 0};
  EXPECT_EQ(RVPAX_SendDataNMsg(kConn, 336, lying, sizeof lying), 2);
  const uint8_t no_name[] = {1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(RVPAX_SendDataNMsg(kConn, 336, no_name, sizeof no_name), 2);
  const uint8_t control_char[] = {'A', 1, 'B'};
  EXPECT_EQ(RVPAX_SendDataNMsg(kConn, 335, control_char, sizeof control_char), 2);
}

using SimPersistent = SimBoard;

TEST_F(SimPersistent, AreasRoundTripAndStayInsideTheMemory) {
  ASSERT_TRUE(open());
  const float floats[] = {1.25f, -3.5f};
  // Registers 8190 and 8191 are written, so the block ends exactly at 8192.
  EXPECT_EQ(pax_set_persistent_reg_float(kConn, 8190, 2, floats), 0);
  float fback[2] = {};
  EXPECT_EQ(pax_get_persistent_reg_float(kConn, 8190, 2, fback), 0);
  EXPECT_EQ(fback[1], -3.5f);
  const int32_t ints[] = {-7, 1 << 30};
  EXPECT_EQ(pax_set_persistent_reg_int(kConn, 0, 2, ints), 0);
  int32_t iback[2] = {};
  EXPECT_EQ(pax_get_persistent_reg_int(kConn, 0, 2, iback), 0);
  EXPECT_EQ(iback[0], -7);
  EXPECT_EQ(iback[1], 1 << 30);
  std::vector<uint8_t> bytes(1024);
  // The cast wraps at 256, for example 37 * 7 = 259 is stored as 3. Neighbouring bytes differ, so
  // a block shifted by one would be noticed.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(pax_set_persistent_reg_byte(kConn, 31744, 1024, bytes.data()), 0);
  std::vector<uint8_t> bback(1024);
  EXPECT_EQ(pax_get_persistent_reg_byte(kConn, 31744, 1024, bback.data()), 0);
  EXPECT_EQ(bback, bytes);
  // The raw calls reach past the last area only to be refused by the controller.
  uint8_t one[4] = {};
  // Offset and length are checked together: this write starts inside the memory but would run two
  // bytes over its end. The last read below ends exactly at the end and is accepted.
  EXPECT_EQ(pax_set_persistent_reg(kConn, 0x20000 - 2, 4, one), 2);
  EXPECT_EQ(pax_get_persistent_reg(kConn, 0x20000, 1, one), 2);
  EXPECT_EQ(pax_get_persistent_reg(kConn, 0x20000 - 4, 4, one), 0);
}

}  // namespace
}  // namespace paxtest
