// The hardware-register calls: settings 1000 (u16) and 1001 (u32) addressed by the full 16-bit
// register address, outputs only on success, 9 before any traffic.
#include "pax/pax_settings.h"
#include "test_motion_fixture.h"

namespace paxtest {
namespace {

// The outputs are fixture members so that the row lambdas, which capture this, can pass them to
// the call and check them afterwards.
class HardwareRegisters : public MotionTest {
 protected:
  uint16_t v16 = 0;
  uint32_t v32 = 0;
  // Fills both outputs with a pattern that no successful read here returns, so an output left
  // alone can be told from one set to zero or half written.
  void sentinels() {
    v16 = 0x7777;
    v32 = 0x77777777;
  }
};

TEST_F(HardwareRegisters, PacketsAndOutputs) {
  // Reply bytes are taken low byte first: 34 12 56 78 gives 0x1234 to the u16 read, which ignores
  // the upper two bytes, and 0x78561234 to the u32 read. The u16 read still needs four bytes, as
  // the two-byte reply is refused.
  const std::vector<Row> rows = {
      {"u16 write: setting 1000, the address as index", {},
       [] { return pax_fpga_set_uint16(kConn, 0x1234, 0xBEEF); }, {}, {set_packet(1000, 0x1234, uint32_t{0xBEEF})},
       0, {}},
      {"u32 write: setting 1001", {}, [] { return pax_fpga_set_uint32(kConn, 0xFF00, 0xDEADBEEF); }, {},
       {set32(1001, 0xFF00, 0xDEADBEEF)}, 0, {}},
      {"u16 read takes two of the four value bytes", [this] { sentinels(); },
       [this] { return pax_fpga_get_uint16(kConn, 0x8001, &v16); }, {{1, 0, {0x34, 0x12, 0x56, 0x78}}},
       {get_setting(1000, 0x8001)}, 0, [this] { EXPECT_EQ(v16, 0x1234); }},
      {"u32 read", [this] { sentinels(); }, [this] { return pax_fpga_get_uint32(kConn, 7, &v32); },
       {{1, 0, {0x34, 0x12, 0x56, 0x78}}}, {get_setting(1001, 7)}, 0, [this] { EXPECT_EQ(v32, 0x78561234u); }},
      {"a failed read gives its code and leaves the output", [this] { sentinels(); },
       [this] { return pax_fpga_get_uint32(kConn, 7, &v32); }, {{1, 17, {}}}, {get_setting(1001, 7)}, 17,
       [this] { EXPECT_EQ(v32, 0x77777777u); }},
      {"a short reply is 503", [this] { sentinels(); }, [this] { return pax_fpga_get_uint16(kConn, 7, &v16); },
       {{1, 0, {1, 2}}}, {get_setting(1000, 7)}, 503, [this] { EXPECT_EQ(v16, 0x7777); }},
      {"a null output still reads", {}, [] { return pax_fpga_get_uint16(kConn, 2, nullptr); },
       {{1, 0, {1, 0, 0, 0}}}, {get_setting(1000, 2)}, 0, {}},
  };
  run(rows);
}

TEST_F(HardwareRegisters, ConnectNo255IsRefusedBeforeAnyExchange) {
  clear();
  EXPECT_EQ(pax_fpga_set_uint16(255, 1, 1), 9);
  EXPECT_EQ(pax_fpga_get_uint16(255, 1, &v16), 9);
  EXPECT_EQ(pax_fpga_set_uint32(255, 1, 1), 9);
  EXPECT_EQ(pax_fpga_get_uint32(255, 1, &v32), 9);
  // The return codes alone would not show that nothing was sent; the empty request list does.
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace paxtest
