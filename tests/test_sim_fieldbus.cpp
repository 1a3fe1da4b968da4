// The fieldbus end to end against the virtual controller: the slaves given on its command
// line answered by the scan and the node lists, object dictionaries that keep what is
// written (numeric, float and byte blocks), the fault reset of a drive, slave states and
// registers, the power stage and drive words, and the --slave option itself.
#include <cstring>

#include "pax/pax_axis_config.h"
#include "pax/pax_fieldbus.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

// Adds a bus with two slaves to the board fixture. Tests that need slaves call open_bus(), while
// those that want an empty bus or another model call open() themselves.
class SimFieldbus : public SimBoard {
 protected:
  static constexpr uint16_t kFirst = 1001;
  static constexpr uint16_t kSecond = 1002;

  bool open_bus() {
    paxsim::Options o = sim_options();
    // The fields are vendor, product, revision and station, the same order as in the --slave
    // option. The two slaves differ in all four, so an answer from the wrong one is noticed.
    o.slaves = {{0x1A2B, 0x3C4D, 7, kFirst}, {0x99, 0x5, 0x10000, kSecond}};
    return open(o);
  }
};

uint32_t u32_at(const uint8_t* p) {
  uint32_t v = 0;
  // Copying avoids a misaligned read, since the records are plain bytes. The value is taken in the
  // host's byte order.
  std::memcpy(&v, p, sizeof v);
  return v;
}

TEST_F(SimFieldbus, TheScanReportsTheConfiguredSlavesInBusOrder) {
  ASSERT_TRUE(open_bus());
  // Room for 84 records of 24 bytes, with 16 bytes to spare.
  uint8_t data[2032];
  uint16_t count = 0;
  ASSERT_EQ(zels_start_connect(kConn, 2, data, &count), 0);
  ASSERT_EQ(count, 2);
  const struct {
    uint32_t vendor, product, revision;
    uint16_t station;
  } want[] = {{0x1A2B, 0x3C4D, 7, kFirst}, {0x99, 0x5, 0x10000, kSecond}};
  for (size_t i = 0; i < 2; ++i) {
    // Records are 24 bytes apart and keep the order of the slaves. Vendor, product and revision
    // are 32-bit fields at 4, 8 and 12, and the station is a 16-bit field at 20.
    const uint8_t* r = data + 24 * i;
    EXPECT_EQ(u32_at(r + 4), want[i].vendor);
    EXPECT_EQ(u32_at(r + 8), want[i].product);
    EXPECT_EQ(u32_at(r + 12), want[i].revision);
    uint16_t station = 0;
    std::memcpy(&station, r + 20, 2);
    EXPECT_EQ(station, want[i].station);
  }
  uint16_t total = 0;
  EXPECT_EQ(zels_get_total_slaves(kConn, 0, &total), 0);
  EXPECT_EQ(total, 2);
  int16_t nodes[16] = {};
  uint16_t n = 0;
  EXPECT_EQ(zels_get_slave_nodes(kConn, 0, 0, nodes, &n), 0);
  ASSERT_EQ(n, 2);
  // The node list carries only the low byte of a station: 1001 is 0x3E9 and comes back as 0xE9,
  // which is 233. Such an entry cannot serve as the station number in the dictionary calls below.
  EXPECT_EQ(nodes[0], kFirst & 0xFF);
  EXPECT_EQ(nodes[1], kSecond & 0xFF);
  // The identity object agrees with the scan.
  uint64_t vendor = 0;
  EXPECT_EQ(zels_get_node_od(kConn, 0, kSecond, 0x1018, 1, 32, &vendor), 0);
  EXPECT_EQ(vendor, 0x99u);
}

TEST_F(SimFieldbus, ABusWithoutSlavesScansEmpty) {
  ASSERT_TRUE(open());
  uint8_t data[2032];
  data[0] = data[1] = 0xEE;
  // Starts at a wrong value so that the scan has to write the 0 itself.
  uint16_t count = 9;
  ASSERT_EQ(zels_start_connect(kConn, 2, data, &count), 0);
  EXPECT_EQ(count, 0);
  uint64_t v = 0;
  EXPECT_EQ(zels_get_node_od(kConn, 0, kFirst, 0x1018, 1, 32, &v), 2);  // no such node
}

// Each slave has its own dictionary, and so has each port of the manager. The length is given in
// bits and cuts the value on writing, and an object that was never written reads as 0.
TEST_F(SimFieldbus, ObjectDictionariesKeepWhatIsWritten) {
  ASSERT_TRUE(open_bus());
  uint64_t v = 0;
  ASSERT_EQ(zels_set_node_od(kConn, 0, kFirst, 0x6060, 0, 8, 0x108), 0);
  EXPECT_EQ(zels_get_node_od(kConn, 0, kFirst, 0x6060, 0, 8, &v), 0);
  EXPECT_EQ(v, 0x08u);  // eight bits kept
  EXPECT_EQ(zels_get_node_od(kConn, 0, kSecond, 0x6060, 0, 8, &v), 0);
  EXPECT_EQ(v, 0u);  // the other slave has its own dictionary
  ASSERT_EQ(zels_set_node_od_float(kConn, 0, kSecond, 0x2000, 1, 32, 1.5f), 0);
  float f = 0;
  EXPECT_EQ(zels_get_node_od_float(kConn, 0, kSecond, 0x2000, 1, 32, &f), 0);
  EXPECT_EQ(f, 1.5f);
  ASSERT_EQ(zels_set_manager_od(kConn, 1, 0x8000, 2, 16, 0x12345), 0);
  EXPECT_EQ(zels_get_manager_od(kConn, 1, 0x8000, 2, 16, &v), 0);
  // Sixteen bits are kept: 0x12345 becomes 0x2345. The same object on port 0 stays 0.
  EXPECT_EQ(v, 0x2345u);
  EXPECT_EQ(zels_get_manager_od(kConn, 0, 0x8000, 2, 16, &v), 0);
  EXPECT_EQ(v, 0u);

  const uint8_t text[] = {'h', 'e', 'l', 'l', 'o'};
  ASSERT_EQ(zels_set_node_od_pbyte(kConn, 0, kFirst, 0x1008, 0, 5, text), 0);
  uint8_t back[8];
  // The filler shows how far a read writes: asking for 5 bytes must leave back[5] at 0xEE, and
  // asking for 8 must set it to 0.
  std::memset(back, 0xEE, sizeof back);
  EXPECT_EQ(zels_get_node_od_pbyte(kConn, 0, kFirst, 0x1008, 0, 5, back), 0);
  EXPECT_EQ(std::memcmp(back, text, 5), 0);
  EXPECT_EQ(back[5], 0xEE);
  EXPECT_EQ(zels_get_node_od_pbyte(kConn, 0, kFirst, 0x1008, 0, 8, back), 0);
  EXPECT_EQ(back[5], 0);  // padded past what was written

  // The factory reset is nothing but a dictionary write to 0x1011, subindex 4. The virtual slave
  // keeps what it was sent, so the value can be read back. zels_write_to_pci below does the same
  // with 0x1010.
  EXPECT_EQ(zels_reset_to_factory(kConn, 0, kFirst), 0);
  EXPECT_EQ(zels_get_node_od(kConn, 0, kFirst, 0x1011, 4, 32, &v), 0);
  EXPECT_EQ(v, 0x64616F6Cu);
  EXPECT_EQ(zels_write_to_pci(kConn, 0, kFirst), 0);
  EXPECT_EQ(zels_get_node_od(kConn, 0, kFirst, 0x1010, 4, 32, &v), 0);
  EXPECT_EQ(v, 0x65766173u);
  EXPECT_EQ(zels_set_node_od(kConn, 0, kFirst, 0x6060, 0, 12, 1), 2);  // no such length
}

TEST_F(SimFieldbus, FaultResetClearsTheDrivesFault) {
  ASSERT_TRUE(open_bus());
  ASSERT_EQ(zels_set_node_od(kConn, 0, kFirst, 0x6041, 0, 16, 0x0208), 0);  // a drive in fault
  EXPECT_EQ(zels_set_alarm_clear(kConn, 0, kFirst), 0);
  uint64_t status = 0;
  EXPECT_EQ(zels_get_node_od(kConn, 0, kFirst, 0x6041, 0, 16, &status), 0);
  // Only the fault bit, 0x0008, is cleared: 0x0208 becomes 0x0200.
  EXPECT_EQ(status, 0x0200u);
  EXPECT_EQ(zels_set_alarm_clear(kConn, 0, kFirst), 0);  // no fault, not ready
  ASSERT_EQ(zels_set_node_od(kConn, 0, kFirst, 0x6041, 0, 16, 0x0237), 0);
  // A return of 1 is a result here and not a failure, so callers must not treat every nonzero
  // value as an error. 2 is the refusal.
  EXPECT_EQ(zels_set_alarm_clear(kConn, 0, kFirst), 1);  // ready, nothing to reset
  EXPECT_EQ(zels_set_alarm_clear(kConn, 0, 77), 2);      // no such node
}

TEST_F(SimFieldbus, SlaveStatesAndRegisters) {
  ASSERT_TRUE(open_bus());
  uint16_t state = 0;
  // State calls take the slave's position on the bus, counted from 0, while register calls take
  // its station. Position 1 and kSecond are the same slave.
  EXPECT_EQ(zels_get_slave_state(kConn, 1, &state), 0);
  EXPECT_EQ(state, 1);  // INIT after power-up
  EXPECT_EQ(zels_set_slave_state(kConn, 1, 8), 0);
  EXPECT_EQ(zels_get_slave_state(kConn, 1, &state), 0);
  EXPECT_EQ(state, 8);
  EXPECT_EQ(zels_set_slave_state(kConn, 1, 5), 2);  // not a state
  EXPECT_EQ(zels_set_slave_state(kConn, 2, 8), 2);  // no third slave
  uint8_t al = 0;
  // Register 0x130 must show the state set above, so both ways of asking draw on the same state.
  EXPECT_EQ(zels_ecat_read_slave_register(kConn, kSecond, 0x130, 1, &al), 0);
  EXPECT_EQ(al, 8);

  const uint8_t data[] = {1, 2, 3};
  ASSERT_EQ(zels_ecat_write_slave_register(kConn, kFirst, 0xF00, 3, data), 0);
  uint8_t back[4] = {9, 9, 9, 9};
  EXPECT_EQ(zels_ecat_read_slave_register(kConn, kFirst, 0xF00, 4, back), 0);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[2], 3);
  EXPECT_EQ(back[3], 0);  // the padding byte of the odd write went nowhere
  EXPECT_EQ(zels_ecat_read_slave_register(kConn, kSecond, 0xF00, 1, back), 0);
  EXPECT_EQ(back[0], 0);
}

TEST_F(SimFieldbus, PowerStageAndDriveWords) {
  ASSERT_TRUE(open_bus());
  uint16_t status = 0;
  EXPECT_EQ(zels_get_axis_statusword(kConn, 1, &status), 0);
  // By the CiA 402 status word, 0x0250 masked with 0x4F gives 0x40, switch on disabled, and 0x0237
  // masked with 0x6F gives 0x27, operation enabled.
  EXPECT_EQ(status, 0x0250);
  EXPECT_EQ(zels_set_axis_enable(kConn, 1), 0);
  EXPECT_EQ(zels_get_axis_statusword(kConn, 1, &status), 0);
  EXPECT_EQ(status, 0x0237);
  EXPECT_EQ(zels_set_axis_disable(kConn, 1), 0);
  EXPECT_EQ(zels_get_axis_statusword(kConn, 1, &status), 0);
  EXPECT_EQ(status, 0x0250);
  // Axes count from 0, so the axis count itself is the first number out of range.
  EXPECT_EQ(zels_get_axis_statusword(kConn, card().axis_count, &status), 2);

  uint64_t word = 0;
  EXPECT_EQ(zels_set_axis_contrlword(kConn, 2, 0x0F), 0);
  EXPECT_EQ(zels_get_axis_contrlword(kConn, 2, &word), 0);
  EXPECT_EQ(word, 0x0Fu);
  EXPECT_EQ(zels_set_axis_contrlmode(kConn, 2, 8), 0);
  EXPECT_EQ(zels_get_axis_contrlmode(kConn, 2, &word), 0);
  EXPECT_EQ(word, 8u);

  uint32_t cycle = 0;
  EXPECT_EQ(zels_set_cycletime(kConn, 0, 500), 0);
  EXPECT_EQ(zels_get_cycletime(kConn, 0, &cycle), 0);
  EXPECT_EQ(cycle, 500u);
  // A nonzero start shows that the call writes the 0. It is set to 5 again before the next call
  // for the same reason.
  uint64_t code = 5;
  EXPECT_EQ(zels_get_card_errcode(kConn, &code), 0);
  EXPECT_EQ(code, 0u);
  code = 5;
  EXPECT_EQ(zels_get_axis_errcode(kConn, 0, &code), 0);
  EXPECT_EQ(code, 0u);
}

TEST_F(SimFieldbus, ServoEnableFollowsTheBusKind) {
  // The default model has no fieldbus: the servo-on pin, level inverted.
  ASSERT_TRUE(open_bus());
  ASSERT_EQ(card().bus_kind, 3u);
  int16_t on = 7;
  ASSERT_EQ(pax_set_sevon_enable(kConn, 0, 1), 0);
  // Enabled means pin level 0. pax_get_sevon_enable() turns the level round again, so callers get
  // back the 1 they set.
  EXPECT_EQ(pax_read_sevon_pin(kConn, 0), 0);
  EXPECT_EQ(pax_get_sevon_enable(kConn, 0, &on), 0);
  EXPECT_EQ(on, 1);
  ASSERT_EQ(pax_set_sevon_enable(kConn, 0, 0), 0);
  EXPECT_EQ(pax_get_sevon_enable(kConn, 0, &on), 0);
  EXPECT_EQ(on, 0);
}

// No slaves are given here, while the test before had two and still used the pin. The card's bus
// kind, and not the presence of slaves, decides which way the same call goes.
TEST_F(SimFieldbus, ServoEnableOnAFieldbusModelGoesOverTheBus) {
  paxsim::Options o = sim_options();
  o.model = 0x108;  // a software id of the EtherCAT kind
  ASSERT_TRUE(open(o));
  ASSERT_EQ(card().bus_kind, 1u);
  uint16_t status = 0;
  ASSERT_EQ(pax_set_sevon_enable(kConn, 1, 1), 0);
  EXPECT_EQ(zels_get_axis_statusword(kConn, 1, &status), 0);
  EXPECT_EQ(status, 0x0237);
  ASSERT_EQ(pax_set_sevon_enable(kConn, 1, 0), 0);
  EXPECT_EQ(zels_get_axis_statusword(kConn, 1, &status), 0);
  EXPECT_EQ(status, 0x0250);
}

TEST(SimFieldbusOptions, SlaveOption) {
  paxsim::Options o;
  bool help = false;
  std::string error;
  // Covers both spellings of the option, as two arguments and joined by =, with decimal and hex
  // numbers and either case of the 0x prefix. 65535 is the largest station that fits.
  const char* ok[] = {"paxsim", "--slave", "0x1A2B:0x3C4D:7:1001", "--slave=153:5:0X10000:65535"};
  ASSERT_TRUE(paxsim::parse_args(4, const_cast<char**>(ok), o, help, error)) << error;
  ASSERT_EQ(o.slaves.size(), 2u);
  EXPECT_EQ(o.slaves[0].vendor, 0x1A2Bu);
  EXPECT_EQ(o.slaves[0].station, 1001);
  EXPECT_EQ(o.slaves[1].revision, 0x10000u);
  EXPECT_EQ(o.slaves[1].station, 65535);
  // In order: a field missing, a field too many, a station over 16 bits, a letter, an empty field,
  // a prefix without digits, a trailing space, and a vendor of 2^32, which is one more than 32
  // bits hold. Each must be refused, not cut down to fit.
  for (const char* bad : {"1:2:3", "1:2:3:4:5", "1:2:3:65536", "x:2:3:4", "1::3:4", "0x:2:3:4", "1:2:3:4 ",
                          "4294967296:1:1:1"}) {
    paxsim::Options p;
    const char* argv[] = {"paxsim", "--slave", bad};
    EXPECT_FALSE(paxsim::parse_args(3, const_cast<char**>(argv), p, help, error)) << bad;
  }
  EXPECT_NE(paxsim::usage().find("--slave"), std::string::npos);
}

}  // namespace
}  // namespace paxtest
