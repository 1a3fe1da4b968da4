// Digital IO through the fake controller and a fake extension module: bit routing at the
// card record's counts, the combined port rule on both sides of the firmware boundary with
// and without a module, port writes, pulses, counting inputs, the virtual input map, golden
// packets and every fixed-offset reader against exact, short and empty replies.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "test_io_fixture.h"

namespace paxtest {
namespace {

// Sets a card record, scripts the fake controller's replies, calls the IO functions and compares
// return codes, output variables and the exact packets recorded. Read tests loop over kSides, so
// one body covers inputs and outputs, and controller() fills both the card record and the matching
// replies. expected_port works out port values separately from the calls it judges. Scripted
// replies stay in force until replaced, while clear() drops only what was recorded, so a step that
// counts packets or module accesses must clear what earlier steps left behind.
constexpr int32_t kSeparatePorts = 20160811;  // last firmware date that numbers ports apart
// The rule switches between these two adjacent dates: a version above kSeparatePorts combines the
// ports, so testing both values pins the comparison to the exact day.
constexpr int32_t kCombinedPorts = 20160812;
constexpr uint16_t kOutCoils = 1000;

// Deterministic, aperiodic bit patterns, so that a wrong shift cannot line up by chance.
bool controller_bit(uint32_t b) { return ((b * 2654435761u) >> 13) & 1u; }
// Must differ from controller_bit, or a bit fetched from the wrong device would go unnoticed. At
// bit 5, for example, the controller pattern gives 1 and this one gives 0.
bool module_bit(uint32_t b) { return ((b * 40503u + 7u) >> 5) & 1u; }

// One direction of digital IO as the tests drive it.
struct Side {
  const char* name;
  // Pointers to members let one test body set either direction's counts in the card record, as in
  // card().*s.bits.
  uint16_t strCardHandle::*bits;
  uint16_t strCardHandle::*ports;
  uint16_t bit_command;
  uint16_t port_command;
  // Coil number of the module's first bit in this direction. Inputs start at 0 and outputs at
  // 1000, so module output 1 is read from coil 1001.
  uint16_t coil_base;
  // The _ex forms return a result code and deliver the value through the pointer. The plain forms
  // return only the value, so a failure there has to show up as a level or a port value.
  uint16_t (*read_bit_ex)(uint16_t, uint16_t, uint16_t*);
  uint16_t (*read_bit)(uint16_t, uint16_t);
  uint16_t (*read_port_ex)(uint16_t, uint16_t, uint64_t*);
  uint32_t (*read_port)(uint16_t, uint16_t);
};

const Side kSides[] = {
    {"inputs", &strCardHandle::input_count, &strCardHandle::input_port_count, 66, 67, 0, pax_read_inbit_ex,
     pax_read_inbit, pax_read_inport_ex, pax_read_inport},
    {"outputs", &strCardHandle::output_count, &strCardHandle::output_port_count, 64, 65, kOutCoils,
     pax_read_outbit_ex, pax_read_outbit, pax_read_outport_ex, pax_read_outport},
};

// IoTest's SetUp empties the card record, removes the module and silences tracing before each
// test, so a test that never calls controller() or use_module() starts with all counts at 0 and no
// module.
class DigitalIo : public IoTest {
 protected:
  // A controller with n bits on side s: bit and port reads answer controller_bit, bits
  // beyond n read 0; the module's coils hold module_bit.
  void controller(const Side& s, uint16_t n, int32_t basic_version) {
    card().*s.bits = n;
    // Rounds up to whole 32-bit ports, so 20 bits make one port and 64 bits make two.
    card().*s.ports = static_cast<uint16_t>((n + 31) / 32);
    card().basic_version = basic_version;
    // The handlers capture n by value because they run long after this call has returned. Calling
    // controller() again replaces them, which is how the loops move from one bit count to the
    // next.
    fake.on(s.bit_command, [n](const Request& r) {
      const uint16_t bit = static_cast<uint16_t>(r.payload()[0] | r.payload()[1] << 8);
      return reply_ok(r, {static_cast<uint8_t>(bit < n && controller_bit(bit))});
    });
    fake.on(s.port_command, [n](const Request& r) {
      uint32_t port = 0;
      std::memcpy(&port, r.payload().data(), 4);
      uint32_t v = 0;
      for (uint32_t j = 0; j < 32; ++j) {
        const uint32_t b = 32 * port + j;
        if (b < n && controller_bit(b)) v |= 1u << j;
      }
      return reply_ok(r, le(v));
    });
    // The module numbers its bits from 0 whatever n is. The level expected at card bit b is
    // therefore module_bit(b - n) once the read has been routed there.
    for (uint16_t i = 0; i < 256; ++i) module.set_coil(s.coil_base + i, module_bit(i));
  }
};

// ---- bits ----

TEST_F(DigitalIo, BitsBelowTheCountGoToTheControllerTheOthersToTheModule) {
  for (const Side& s : kSides) {
    for (const bool with_module : {true, false}) {
      controller(s, 16, kCombinedPorts);
      use_module(with_module);
      struct Row {
        uint16_t bit;
        bool on_module;
      };
      // Bits 15 and 16 sit on either side of the count, which catches an off-by-one in the
      // routing. Bit 40 lies in the second 32-bit port and becomes module bit 24.
      for (const Row row : {Row{0, false}, Row{15, false}, Row{16, true}, Row{17, true}, Row{40, true}}) {
        SCOPED_TRACE(std::string(s.name) + " bit " + std::to_string(row.bit) + (with_module ? " module" : ""));
        clear();
        const bool expect_level = row.on_module ? module_bit(row.bit - 16) : controller_bit(row.bit);
        const bool fails = row.on_module && !with_module;
        uint16_t state = 7;
        EXPECT_EQ(s.read_bit_ex(kConn, row.bit, &state), fails ? 2 : 0);
        EXPECT_EQ(state, fails ? 1 : expect_level);  // written in every case, 1 on failure
        EXPECT_EQ(s.read_bit(kConn, row.bit), fails ? 1 : expect_level);
        if (row.on_module) {
          EXPECT_TRUE(packets().empty());
          if (with_module) {
            // Two equal entries, because the _ex form and the plain form each read the coil once.
            // For outputs, bit 17 with 16 controller bits is coil 1000 + 17 - 16 = 1001, read one
            // coil wide.
            const std::vector<std::pair<uint16_t, uint16_t>> coil(2, {s.coil_base + row.bit - 16, 1});
            EXPECT_EQ(module.coil_reads(), coil);
          }
        } else {
          EXPECT_EQ(packets(), std::vector<Bytes>(2, packet(s.bit_command, le(row.bit))));
        }
      }
    }
  }
}

TEST_F(DigitalIo, OutputBitWritesRouteAtTheCountAndRefuseWideLevels) {
  card().output_count = 12;
  use_module(true);
  EXPECT_EQ(pax_write_outbit(kConn, 11, 1), 0);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(63, {11, 0, 1})});
  clear();
  EXPECT_EQ(pax_write_outbit(kConn, 12, 1), 0);
  EXPECT_EQ(pax_write_outbit(kConn, 13, 0), 0);
  EXPECT_TRUE(packets().empty());
  // Bits 12 and 13 arrive as module outputs 0 and 1, each with its level last, because the 12
  // controller outputs are subtracted first.
  EXPECT_EQ(module.blocks(), (std::vector<Regs16>{{15, 0, 1}, {15, 1, 0}}));
  clear();
  EXPECT_EQ(pax_write_outbit(kConn, 3, 256), 2);  // would travel as level 0
  EXPECT_EQ(pax_write_outbit(kConn, 13, 256), 2);
  use_module(false);
  // With the module gone, bit 12 has no owner. The write is refused before anything is sent and
  // does not fall back to the controller.
  EXPECT_EQ(pax_write_outbit(kConn, 12, 1), 2);
  EXPECT_TRUE(packets().empty());
  EXPECT_TRUE(module.blocks().empty());
  EXPECT_EQ(RVPAXWriteOutBit(kConn, 1, 300), 2);
  EXPECT_TRUE(packets().empty());

  // The controller's result passes through.
  fake.on_reply(63, 17);
  EXPECT_EQ(pax_write_outbit(kConn, 1, 1), 17);
}

// LED 2 is output 62, and its flag 0 is sent as level 1. A nonzero flag such as 5 is sent as 0.
// LED 65500 would be output 65560, which does not fit in 16 bits and would wrap to output 24, so
// it is refused.
TEST_F(DigitalIo, LedIsOutputSixtyOnwardsWithTheFlagInverted) {
  EXPECT_EQ(RVPAXWriteLed(kConn, 2, 0), 0);
  EXPECT_EQ(RVPAXWriteLed(kConn, 3, 5), 0);
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(63, {62, 0, 1}), packet(63, {63, 0, 0})}));
  EXPECT_EQ(RVPAXWriteLed(kConn, 65500, 0), 2);
}

// The _ex forms and the writes answer 9, while the plain bit reads can only answer 1 and the plain
// port reads all ones. Here the caller's variables keep their 7, unlike a refused bit read on a
// valid connection, which stores 1.
TEST_F(DigitalIo, ConnectionNumberAbove254) {
  pax_set_debug_mode(0);
  uint16_t state = 7;
  uint64_t value = 7;
  EXPECT_EQ(pax_read_inbit(300, 0), 1);
  EXPECT_EQ(pax_read_outbit(300, 0), 1);
  EXPECT_EQ(pax_read_inbit_ex(300, 0, &state), 9);
  EXPECT_EQ(pax_read_outbit_ex(300, 0, &state), 9);
  EXPECT_EQ(pax_read_inport(300, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pax_read_outport(300, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pax_read_inport_ex(300, 0, &value), 9);
  EXPECT_EQ(pax_read_outport_ex(300, 0, &value), 9);
  EXPECT_EQ(pax_write_outport(300, 0, 1), 9);
  EXPECT_EQ(pax_set_io_map_virtual(300, 0, 0, 0, 0), 9);
  EXPECT_EQ(pax_get_io_map_virtual(300, 0, nullptr, nullptr, nullptr), 9);
  EXPECT_EQ(state, 7);
  EXPECT_EQ(value, 7u);
  const std::string out = captured([] { EXPECT_EQ(pax_write_outbit(300, 4, 1), 9); });
  EXPECT_NE(out.find("src/paxxxx,L:"), std::string::npos) << out;
  EXPECT_NE(out.find(",pax_write_outbit:ConnectNo:300,bitno:4,on_off:1,return:9\r\n"), std::string::npos) << out;
  EXPECT_TRUE(fake.requests().empty());
}

// In mode 0 a line appears for a failed read or for a level other than the usual ones, such as the
// reply byte 2, which the caller receives as 0. A normal level of 1 prints nothing in that mode.
// Mode 2 silences even the odd level.
TEST_F(DigitalIo, InbitTracesAnOddLevelUnlessTracingIsOff) {
  card().input_count = 16;
  fake.on_reply(66, 0, {2});
  pax_set_debug_mode(0);
  std::string out = captured([] { EXPECT_EQ(pax_read_inbit(kConn, 5), 0); });
  EXPECT_NE(out.find(",pax_read_inbit:ConnectNo:7,bitno:5,IoState:2,return:0\r\n"), std::string::npos) << out;
  pax_set_debug_mode(2);
  out = captured([] { EXPECT_EQ(pax_read_inbit(kConn, 5), 0); });
  EXPECT_EQ(out, "");
  fake.on_reply(66, 0, {1});
  pax_set_debug_mode(0);
  out = captured([] { EXPECT_EQ(pax_read_inbit(kConn, 5), 1); });
  EXPECT_EQ(out, "");
  fake.on_reply(66, 17);
  out = captured([] { EXPECT_EQ(pax_read_inbit(kConn, 5), 1); });
  EXPECT_NE(out.find(",pax_read_inbit:ConnectNo:7,bitno:5,IoState:1,return:17\r\n"), std::string::npos) << out;
}

// ---- ports ----

// The value of port p as the caller should see it, from the patterns alone.
struct PortExpectation {
  // The code the _ex form must return. The value beside it is what the plain form must return,
  // which is 0 when the port is refused.
  int rc;
  uint32_t value;
};

// Builds the port one bit at a time and notes which device owns each bit. With n = 20 and combined
// ports, port 1 covers bits 32 to 63, which are module bits 12 to 43. With separate ports, the
// controller fills port 0 alone, its bits 20 to 31 read 0, and port 1 is module bits 0 to 31.
PortExpectation expected_port(uint32_t n, uint32_t p, bool combined, bool with_module) {
  uint32_t v = 0;
  bool uses_module = false;
  bool uses_controller = false;
  for (uint32_t j = 0; j < 32; ++j) {
    const uint32_t b = 32 * p + j;
    bool bit;
    if (combined) {
      const bool own = b < n;
      (own ? uses_controller : uses_module) = true;
      // The conditional binds last, so with_module guards only the module's half. In a shared port
      // without a module, the upper bits become 0 and the controller's bits survive.
      bit = own ? controller_bit(b) : with_module && module_bit(b - n);
    } else {
      const uint32_t m = (n + 31) / 32;
      const bool own = p < m;
      (own ? uses_controller : uses_module) = true;
      // No with_module check is needed here. With separate ports, a port at or above m belongs
      // wholly to the module, so the test after the loop refuses it when the module is absent.
      bit = own ? b < n && controller_bit(b) : module_bit(32 * (p - m) + j);
    }
    if (bit) v |= 1u << j;
  }
  // A port wholly in a missing module is refused; module bits inside a controller port read 0.
  if (uses_module && !uses_controller && !with_module) return {2, 0};
  return {0, v};
}

TEST_F(DigitalIo, PortsCombineControllerAndModuleBitsAfterTheFirmwareBoundary) {
  for (const Side& s : kSides) {
    // Counts of 16 and 20 split port 0 between the two devices, 20 also shifting the module bits
    // by an amount that is not a multiple of 16. Counts of 32 and 64 end exactly on a port edge,
    // where no port is shared.
    for (const uint16_t n : {16, 20, 32, 64}) {
      for (const int32_t version : {kSeparatePorts, kCombinedPorts}) {
        for (const bool with_module : {true, false}) {
          controller(s, n, version);
          use_module(with_module);
          for (uint16_t p = 0; p <= 2; ++p) {
            SCOPED_TRACE(std::string(s.name) + " n " + std::to_string(n) + " version " + std::to_string(version) +
                         " port " + std::to_string(p) + (with_module ? " module" : " no module"));
            const PortExpectation e = expected_port(n, p, version > kSeparatePorts, with_module);
            // A marker that no refused read may overwrite. The plain form has no such variable and
            // returns 0 instead, which is why its check uses e.value in both cases.
            uint64_t value = 0xDEAD;
            EXPECT_EQ(s.read_port_ex(kConn, p, &value), e.rc);
            EXPECT_EQ(value, e.rc == 0 ? e.value : 0xDEADu);
            EXPECT_EQ(s.read_port(kConn, p), e.value);
          }
        }
      }
    }
  }
}

TEST_F(DigitalIo, PortReadsAskForTheModulePortsTheRuleNames) {
  struct Row {
    uint16_t n;
    int32_t version;
    uint16_t port;
    size_t controller_reads;
    // Module ports expected to be read, in order. A whole 32-coil port is fetched even when only
    // part of it is used, as with n = 16, where just its low 16 bits land in the result.
    std::vector<uint16_t> module_ports;
  };
  const Row rows[] = {
      {16, kCombinedPorts, 0, 1, {0}},     // low 16 bits own, module 0..15 above
      {32, kCombinedPorts, 1, 0, {0}},     // module port 0 unchanged
      {32, kCombinedPorts, 2, 0, {1}},     // module port 1
      {20, kCombinedPorts, 1, 0, {0, 1}},  // module bits 12 .. 43
      {64, kCombinedPorts, 1, 1, {}},      // wholly the controller's
      {20, kSeparatePorts, 1, 0, {0}},     // numbered apart: port 1 is module port 0
      {20, -1, 0, 1, {}},                  // unreadable version: numbered apart
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.n) + "/" + std::to_string(row.port));
    controller(kSides[0], row.n, row.version);
    use_module(true);
    clear();
    pax_read_inport(kConn, row.port);
    EXPECT_EQ(packets().size(), row.controller_reads);
    std::vector<std::pair<uint16_t, uint16_t>> coils;
    // Input coils start at 0, so module port m begins at coil 32 * m. For n = 20 and port 1, the
    // reads are coils 0 to 31 and then 32 to 63, which together cover module bits 12 to 43.
    for (uint16_t m : row.module_ports) coils.emplace_back(32 * m, 32);
    EXPECT_EQ(module.coil_reads(), coils);
  }
}

TEST_F(DigitalIo, PortReadFailuresReturnTheFirstFailingCode) {
  controller(kSides[0], 16, kCombinedPorts);
  use_module(true);
  uint64_t value = 5;
  module.fail_reads(2);  // the module answers with Modbus exception 2
  // Port 0 is shared here, and the controller's half was read without trouble. The module's
  // failure still fails the whole port, so no half-filled value reaches the caller.
  EXPECT_EQ(pax_read_inport_ex(kConn, 0, &value), 522);
  // The plain form gives 0 for a failed read on a valid connection, not the all ones it gives for
  // a connection number out of range.
  EXPECT_EQ(pax_read_inport(kConn, 0), 0u);
  EXPECT_EQ(pax_read_inport_ex(kConn, 1, &value), 522);
  EXPECT_EQ(value, 5u);
  module.fail_reads(0);
  clear();
  fake.on_reply(67, 17);
  EXPECT_EQ(pax_read_inport_ex(kConn, 0, &value), 17);
  EXPECT_EQ(value, 5u);
  EXPECT_TRUE(module.coil_reads().empty());  // nothing after the failed controller read
  fake.on_reply(67, 0, {1, 2});            // two bytes short of the port value
  EXPECT_EQ(pax_read_inport_ex(kConn, 0, &value), 503);
  EXPECT_EQ(value, 5u);
  // A port far beyond the module's coil map is refused.
  card().input_count = 0;
  // With no controller bits, port 65535 would start at module coil 2097120. Modbus coil addresses
  // have 16 bits, so a wrapped address would silently read coil 65504 instead.
  EXPECT_EQ(pax_read_inport_ex(kConn, 65535, &value), 2);
}

// Unlike reads, port writes never pass to the module: port 2 is refused although a module is
// present. Port 1 holds only bits 32 to 39 of the 40 outputs, yet its value is sent whole, without
// masking the unused upper bits.
TEST_F(DigitalIo, PortWriteReachesOnlyTheControllersPorts) {
  card().output_count = 40;
  card().output_port_count = 2;
  use_module(true);
  EXPECT_EQ(pax_write_outport(kConn, 1, 0x80000001u), 0);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(68, le(uint32_t{1}, uint32_t{0x80000001u}))});
  clear();
  pax_set_debug_mode(0);
  const std::string out = captured([] { EXPECT_EQ(pax_write_outport(kConn, 2, 1), 2); });
  EXPECT_NE(out.find(",pax_write_outport:ConnectNo:7,portno:2,outport_val:1,return:2\r\n"), std::string::npos);
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_TRUE(module.blocks().empty());
}

// ---- pulses and counting inputs ----

TEST_F(DigitalIo, ReversePulseSendsMillisecondsAndRefusesBadTimes) {
  // Seconds become whole milliseconds by truncation, so 0.0019 s is sent as 1. The packet carries
  // the time as 64 bits, followed by the output number in one byte, which makes 255 the highest
  // output accepted.
  EXPECT_EQ(pax_reverse_outbit(kConn, 3, 0.25), 0);
  EXPECT_EQ(pax_reverse_outbit(kConn, 255, 0.0019), 0);
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(136, cat(le(int64_t{250}), {3})),
                                           packet(136, cat(le(int64_t{1}), {255}))}));
  clear();
  pax_set_debug_mode(1);
  std::string out = captured([] { EXPECT_EQ(pax_reverse_outbit(kConn, 3, -0.1), 2); });
  EXPECT_EQ(out, "");  // a negative time is refused without a line
  out = captured([] {
    EXPECT_EQ(pax_reverse_outbit(kConn, 3, std::numeric_limits<double>::quiet_NaN()), 2);
    EXPECT_EQ(pax_reverse_outbit(kConn, 3, INFINITY), 2);
    EXPECT_EQ(pax_reverse_outbit(kConn, 3, 3e6), 2);  // beyond i32 milliseconds
    EXPECT_EQ(pax_reverse_outbit(kConn, 256, 0.25), 2);
  });
  EXPECT_NE(out.find(",pax_reverse_outbit:ConnectNo:7,bitno:256,reverse_time:0.250000,return:2\r\n"),
            std::string::npos);
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(DigitalIo, CountValuePacketsAndReads) {
  EXPECT_EQ(pax_set_io_count_value(kConn, 9, -5), 0);
  EXPECT_EQ(RVPAXSetIoCountValue(kConn, 10, 7), 0);
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(137, cat(le(int64_t{-5}), {9})),
                                           packet(137, cat(le(int64_t{7}), {10}))}));
  clear();
  EXPECT_EQ(pax_set_io_count_value(kConn, 256, 1), 2);
  uint64_t count = 77;
  EXPECT_EQ(pax_get_io_count_value(kConn, 256, &count), 2);
  // This form returns the count itself, so a refusal looks the same as a count of 0. Only
  // pax_get_io_count_value tells the two apart.
  EXPECT_EQ(RVPAXGetIoCountValue(kConn, 256), 0);
  EXPECT_TRUE(fake.requests().empty());

  fake.on_reply(138, 0, le(uint32_t{0xFFFFFFFEu}));
  EXPECT_EQ(pax_get_io_count_value(kConn, 4, &count), 0);
  // The same 32 wire bits are read in two ways: zero-extended into the 64-bit output here, and as
  // a signed number by RVPAXGetIoCountValue, which gives -2.
  EXPECT_EQ(count, 0xFFFFFFFEu);
  EXPECT_EQ(RVPAXGetIoCountValue(kConn, 4), -2);
  EXPECT_EQ(packets().back(), packet(138, {4}));
  fake.on_reply(138, 0, {1, 2, 3});
  count = 77;
  EXPECT_EQ(pax_get_io_count_value(kConn, 4, &count), 503);
  EXPECT_EQ(RVPAXGetIoCountValue(kConn, 4), 0);
  EXPECT_EQ(count, 77u);
}

// The mode goes out under number 85 and the filter under 86, with 0.0125 s truncated to 12 ms. The
// input number takes two bytes here, so 300 is valid, unlike in the count value calls. Arguments
// are checked before the first packet, so a bad filter cannot leave a new mode set with the old
// filter.
TEST_F(DigitalIo, CountModeWritesModeThenFilterAndStopsAtTheFirstFailure) {
  EXPECT_EQ(pax_set_io_count_mode(kConn, 300, 2, 0.0125), 0);
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(2, cat(le(uint16_t{85}, uint16_t{300}), {2, 0, 0, 0})),
                                           packet(2, cat(le(uint16_t{86}, uint16_t{300}), le(uint32_t{12})))}));
  clear();
  EXPECT_EQ(pax_set_io_count_mode(kConn, 1, 2, -1.0), 2);
  EXPECT_EQ(pax_set_io_count_mode(kConn, 1, 2, std::numeric_limits<double>::quiet_NaN()), 2);
  EXPECT_EQ(pax_set_io_count_mode(kConn, 1, 256, 0.1), 2);
  EXPECT_TRUE(fake.requests().empty());
  fake.on_reply(2, 17);
  EXPECT_EQ(pax_set_io_count_mode(kConn, 1, 2, 0.1), 17);
  EXPECT_EQ(packets().size(), 1u);
}

TEST_F(DigitalIo, CountModeReadDeliversAllOnesOnFailure) {
  fake.on(1, [](const Request& r) {
    const uint16_t id = static_cast<uint16_t>(r.payload()[0] | r.payload()[1] << 8);
    return id == 85 ? reply_ok(r, le(uint32_t{3})) : reply_ok(r, le(uint32_t{2500}));
  });
  uint16_t mode = 0;
  double filter = 0;
  EXPECT_EQ(pax_get_io_count_mode(kConn, 6, &mode, &filter), 0);
  EXPECT_EQ(mode, 3);
  EXPECT_DOUBLE_EQ(filter, 2.5);
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(1, le(uint16_t{85}, uint16_t{6})),
                                           packet(1, le(uint16_t{86}, uint16_t{6}))}));
  clear();
  EXPECT_EQ(pax_get_io_count_mode(kConn, 6, &mode, nullptr), 0);
  EXPECT_EQ(packets().size(), 1u);  // no filter asked for, none read
  fake.on_reply(1, 17);
  filter = 9;
  EXPECT_EQ(pax_get_io_count_mode(kConn, 6, &mode, &filter), 17);
  EXPECT_EQ(mode, 255);
  EXPECT_EQ(filter, 9);  // the mode read failed: the filter is not read
  // Lets the mode read succeed and only the filter read fail. The call returns the failure but
  // keeps the mode it obtained, and the filter becomes 0xFFFFFFFF milliseconds, or 4294967.295 s.
  fake.on(1, [](const Request& r) { return r.payload()[0] == 85 ? reply_ok(r, le(uint32_t{1})) : reply(r, 17); });
  EXPECT_EQ(pax_get_io_count_mode(kConn, 6, &mode, &filter), 17);
  EXPECT_EQ(mode, 1);
  EXPECT_DOUBLE_EQ(filter, 4294967.295);
}

// ---- virtual inputs ----

TEST_F(DigitalIo, VirtualMapFormFollowsTheIoMapLevel) {
  // 4096 is the highest level that still uses the short form and 4097 the first that uses the long
  // one. The caller's types do not map to wire types by a fixed offset: 3 becomes 5, but 6 becomes
  // 9.
  card().card_info[PAX_IO_MAP_LEVEL] = 4096;
  EXPECT_EQ(pax_set_io_map_virtual(kConn, 7, 3, 200, 0.0125), 0);
  EXPECT_EQ(pax_set_io_map_virtual(kConn, 7, 3, 256, 0.0125), 2);  // short form: one-byte index
  card().card_info[PAX_IO_MAP_LEVEL] = 4097;
  EXPECT_EQ(pax_set_io_map_virtual(kConn, 7, 6, 0x1234, 1.0), 0);
  EXPECT_EQ(packets(), (std::vector<Bytes>{gap_packet(133, cat({255, 0, 7, 5, 200}, le(uint32_t{12}))),
                                           gap_packet(133, cat({255, 0, 7, 9}, le(uint16_t{0x1234}, uint32_t{1000})))}));
  clear();
  EXPECT_EQ(pax_set_io_map_virtual(kConn, 7, 7, 0, 0), 2);
  EXPECT_EQ(pax_set_io_map_virtual(kConn, 256, 0, 0, 0), 2);
  EXPECT_EQ(pax_set_io_map_virtual(kConn, 1, 0, 0, -0.5), 2);
  EXPECT_TRUE(fake.requests().empty());
}

// The card level, not the reply length, decides the layout: type, one-byte index and filter below
// the switch, and a two-byte index above it. A reply that is too short returns 503 and leaves all
// three outputs at their 77, 77 and 7.0. An unknown wire type is no error and reads as type 0.
TEST_F(DigitalIo, VirtualMapReadsDecodeTheWireType) {
  struct Row {
    uint32_t level;
    Bytes reply;  // payload from reply byte 10
    int rc;
    uint16_t type, index;
    double filter;
  };
  const Bytes head{255, 0, 4};
  const Row rows[] = {
      {0, cat(head, cat({5, 9}, le(uint32_t{1500}))), 0, 3, 9, 1.5},
      {0, cat(head, cat({3, 9}, le(uint32_t{0}))), 0, 0, 9, 0.0},  // unknown wire type
      {0, cat(head, cat({9, 1}, {0, 0, 0})), 503, 77, 77, 7.0},     // one byte short
      {0, {}, 503, 77, 77, 7.0},                                   // empty
      {4097, cat(head, cat({7}, le(uint16_t{0x1234}, uint32_t{20}))), 0, 5, 0x1234, 0.02},
      {4097, cat(head, cat({7}, le(uint16_t{0x1234}, uint16_t{20}, uint8_t{0}))), 503, 77, 77, 7.0},
  };
  for (const Row& row : rows) {
    card().card_info[PAX_IO_MAP_LEVEL] = row.level;
    fake.on_reply(134, 0, row.reply);
    clear();
    uint16_t type = 77, index = 77;
    double filter = 7.0;
    EXPECT_EQ(pax_get_io_map_virtual(kConn, 4, &type, &index, &filter), row.rc);
    EXPECT_EQ(type, row.type);
    EXPECT_EQ(index, row.index);
    EXPECT_DOUBLE_EQ(filter, row.filter);
    EXPECT_EQ(packets(), std::vector<Bytes>{gap_packet(134, head)});
  }
  fake.on_reply(134, 0, cat(head, cat({5, 9}, le(uint32_t{1500}))));
  card().card_info[PAX_IO_MAP_LEVEL] = 0;
  // Each output may be left out at this level, while the command layer answers 2 for a missing
  // one.
  EXPECT_EQ(pax_get_io_map_virtual(kConn, 4, nullptr, nullptr, nullptr), 0);
}

TEST_F(DigitalIo, VirtualInputLevelReadsSignal255) {
  fake.on_reply(506, 0, {0});
  EXPECT_EQ(pax_read_inbit_virtual(kConn, 12), 0);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(506, {255, 12})});
  fake.on_reply(506, 17);
  // A failed read looks like level 1, the same as for the plain physical input reads, so callers
  // cannot tell it from a real 1.
  EXPECT_EQ(pax_read_inbit_virtual(kConn, 12), 1);
  fake.on_reply(506, 0);
  EXPECT_EQ(pax_read_inbit_virtual(kConn, 12), 1);  // empty reply
  clear();
  EXPECT_EQ(pax_read_inbit_virtual(kConn, 256), 1);
  EXPECT_TRUE(fake.requests().empty());
}

// ---- trace lines ----

TEST_F(DigitalIo, TracedCallsPrintTheirLinesAndTheReadersNone) {
  controller(kSides[0], 32, kCombinedPorts);
  // Needed for the writes as well: it sets one output port, without which the write to port 0
  // would be refused and its line would show return 2.
  controller(kSides[1], 32, kCombinedPorts);
  fake.on(1, [](const Request& r) {
    return reply_ok(r, le(uint32_t{r.payload()[0] == 85 ? 3u : 2500u}));
  });
  fake.on_reply(138, 0, le(int32_t{-4}));
  fake.on_reply(134, 0, cat({255, 0, 4}, cat({5, 9}, le(uint32_t{1500}))));
  fake.on_reply(506, 0, {1});
  card().card_info[PAX_IO_MAP_LEVEL] = 0;
  uint16_t u = 0;
  uint64_t v = 0;
  double d = 0;
  // The rows run in order and share u, v and d. The virtual map read comes after the count mode
  // read, so d must end at 1.5 and not 2.5, which proves that the silent call really delivered its
  // value. The first row expects IoState 1 because controller_bit(3) is 1.
  expect_trace_lines({
      {"read inbit", "pax_read_inbit:ConnectNo:7,bitno:3,IoState:1,return:0",
       [] { pax_read_inbit(kConn, 3); }},
      {"write outbit", "pax_write_outbit:ConnectNo:7,bitno:4,on_off:1,return:0",
       [] { pax_write_outbit(kConn, 4, 1); }},
      {"write outport", "pax_write_outport:ConnectNo:7,portno:0,outport_val:-1,return:0",
       [] { pax_write_outport(kConn, 0, 0xFFFFFFFFu); }},
      {"reverse outbit", "pax_reverse_outbit:ConnectNo:7,bitno:3,reverse_time:0.250000,return:0",
       [] { pax_reverse_outbit(kConn, 3, 0.25); }},
      {"set count mode", "pax_set_io_count_mode:ConnectNo:7,bitno:2,mode:1,filter:0.500000,return:0",
       [] { pax_set_io_count_mode(kConn, 2, 1, 0.5); }},
      {"get count mode", "pax_get_io_count_mode:ConnectNo:7,bitno:6,mode:3,filter:2.500000,return:0",
       [&] { pax_get_io_count_mode(kConn, 6, &u, &d); }},
      {"set count value", "pax_set_io_count_value:ConnectNo:7,bitno:9,CountValue:-5,return:0",
       [] { pax_set_io_count_value(kConn, 9, -5); }},
      {"set virtual map",
       "pax_set_io_map_virtual:ConnectNo:7,bitno:7,MapIoType:3,MapIoIndex:200,Filter:0.012500,return:0",
       [] { pax_set_io_map_virtual(kConn, 7, 3, 200, 0.0125); }},
      {"read inbit ex", nullptr, [&] { pax_read_inbit_ex(kConn, 3, &u); }},
      {"read outbit", nullptr, [] { pax_read_outbit(kConn, 3); }},
      {"read outbit ex", nullptr, [&] { pax_read_outbit_ex(kConn, 3, &u); }},
      {"read inport", nullptr, [] { pax_read_inport(kConn, 0); }},
      {"read inport ex", nullptr, [&] { pax_read_inport_ex(kConn, 0, &v); }},
      {"read outport", nullptr, [] { pax_read_outport(kConn, 0); }},
      {"read outport ex", nullptr, [&] { pax_read_outport_ex(kConn, 0, &v); }},
      {"get count value", nullptr, [&] { pax_get_io_count_value(kConn, 4, &v); }},
      {"get virtual map", nullptr, [&] { pax_get_io_map_virtual(kConn, 4, &u, &u, &d); }},
      {"read virtual inbit", nullptr, [] { pax_read_inbit_virtual(kConn, 4); }},
  });
  EXPECT_EQ(v, 0xFFFFFFFCu);  // the scripted replies were taken: the silent rows succeeded
  EXPECT_DOUBLE_EQ(d, 1.5);
}

// ---- command layer ----

TEST_F(DigitalIo, CommandLayerReadersAgainstExactShortAndEmptyReplies) {
  struct Row {
    const char* name;
    uint16_t command;
    Bytes request;  // expected payload
    Bytes reply;    // exact reply payload
    std::function<int(uint64_t&)> call;  // writes the value read into out when it succeeds
    uint64_t value;
  };
  // Adapts readers with different output types to one signature. The local variable is copied to
  // out even when the call fails, so the 0xEE filler shows whether the reader wrote anything.
  const auto u8_reader = [](int (*f)(uint16_t, uint16_t, uint8_t*), uint16_t bit) {
    return [f, bit](uint64_t& out) {
      uint8_t v = 0xEE;
      const int rc = f(kConn, bit, &v);
      out = v;
      return rc;
    };
  };
  const auto u32_reader = [](int (*f)(uint16_t, uint32_t, uint32_t*), uint32_t port) {
    return [f, port](uint64_t& out) {
      uint32_t v = 0xEEEEEEEE;
      const int rc = f(kConn, port, &v);
      out = v;
      return rc;
    };
  };
  const Row rows[] = {
      {"in bit", 66, le(uint16_t{513}), {1}, u8_reader(RVPAXReadInBit, 513), 1},
      {"out bit", 64, le(uint16_t{2}), {1}, u8_reader(RVPAXReadOutBit, 2), 1},
      {"in port", 67, le(uint32_t{3}), le(uint32_t{0x12345678}), u32_reader(RVPAXReadInPort, 3), 0x12345678},
      {"out port", 65, le(uint32_t{1}), le(uint32_t{0xCAFEF00D}), u32_reader(RVPAXReadOutPort, 1), 0xCAFEF00D},
      {"pin state", 506, {3, 2}, {1},
       [](uint64_t& out) {
         uint8_t v = 0xEE;
         const int rc = RVPAX_GetAxisIoPinState(kConn, 3, 2, &v);
         out = v;
         return rc;
       },
       1},
      {"axis io map", 134, {0, 0, 0, 0, 5, 2, 1}, cat({5, 2, 1, 6, 0x21}, le(uint32_t{40})),
       [](uint64_t& out) {
         uint8_t type = 0xEE, index = 0xEE;
         uint32_t filter = 0xEEEEEEEE;
         const int rc = RVPAX_Motion_Get_AxisIoMap(kConn, 5, 2, 1, &type, &index, &filter);
         // Packs the three outputs into one number, so that a single comparison catches a wrong or
         // swapped field: type from bit 40, index from bit 32 and filter in the low 32 bits.
         out = uint64_t{type} << 40 | uint64_t{index} << 32 | filter;
         return rc;
       },
       uint64_t{6} << 40 | uint64_t{0x21} << 32 | 40},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Learns what out holds after an error reply. A short or empty reply must later leave exactly
    // the same result, even though the good read in between delivered the real value.
    uint64_t untouched = 0;
    {  // what the reader leaves when it fails
      fake.on_reply(row.command, 17);
      ASSERT_EQ(row.call(untouched), 17);
    }
    fake.on_reply(row.command, 0, row.reply);
    clear();
    uint64_t out = 0;
    EXPECT_EQ(row.call(out), 0);
    EXPECT_EQ(out, row.value);
    EXPECT_EQ(packets(), std::vector<Bytes>{packet(row.command, row.request)});
    // One byte short catches a reader that checks only for a nonempty reply. For the one-byte
    // replies, both cases are empty.
    for (const Bytes& bad : {Bytes(row.reply.begin(), row.reply.end() - 1), Bytes{}}) {
      fake.on_reply(row.command, 0, bad);
      EXPECT_EQ(row.call(out), 503) << bad.size();
      EXPECT_EQ(out, untouched);
    }
  }
}

TEST_F(DigitalIo, CommandLayerRefusesMissingOutputsAndWideByteFields) {
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  EXPECT_EQ(RVPAXReadInBit(kConn, 0, nullptr), 2);
  EXPECT_EQ(RVPAXReadOutBit(kConn, 0, nullptr), 2);
  EXPECT_EQ(RVPAXReadInPort(kConn, 0, nullptr), 2);
  EXPECT_EQ(RVPAXReadOutPort(kConn, 0, nullptr), 2);
  EXPECT_EQ(RVPAX_GetAxisIoPinState(kConn, 0, 0, nullptr), 2);
  EXPECT_EQ(RVPAX_GetAxisIoPinState(kConn, 256, 0, &u8), 2);
  EXPECT_EQ(RVPAX_GetAxisIoPinState(kConn, 0, 256, &u8), 2);
  EXPECT_EQ(RVPAX_Motion_Get_AxisIoMap(kConn, 0, 0, 0, &u8, nullptr, &u32), 2);
  EXPECT_EQ(RVPAX_Motion_Get_AxisIoMap_Extern(kConn, 0, 0, 256, &u8, &u16, &u32), 2);
  EXPECT_EQ(RVPAX_Motion_Set_AxisIoMap(kConn, 256, 0, 0, 0, 0, 0), 2);
  EXPECT_EQ(RVPAX_Motion_Set_AxisIoMap(kConn, 0, 0, 0, 0, 256, 0), 2);
  EXPECT_EQ(RVPAX_Motion_Set_AxisIoMap_Extern(kConn, 0, 0, 0, 256, 0, 0), 2);
  EXPECT_EQ(RVPAXTurnOutDelay(kConn, 256, 1), 2);
  EXPECT_EQ(RVPAXSetIoCountValue(kConn, 256, 1), 2);
  EXPECT_TRUE(fake.requests().empty());
  // This layer does not consult the card record: port 2 is sent although the record's port count
  // is 0. It likewise sends a delay of -1, which pax_reverse_outbit would refuse, so the range
  // checks on these belong to the callers above.
  EXPECT_EQ(RVPAXWriteOutPort(kConn, 2, 0x01020304), 0);
  EXPECT_EQ(RVPAXTurnOutDelay(kConn, 1, -1), 0);
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(68, {2, 0, 0, 0, 4, 3, 2, 1}),
                                           packet(136, cat(le(int64_t{-1}), {1}))}));
}

}  // namespace
}  // namespace paxtest
