// Settings registry through the fake controller: golden bytes of every write width and of
// the new-speed form, the read packet, each getter's failure convention, short replies and
// the named wrappers' identifier, index and scaling.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "command/settings.h"
#include "pax/pax_settings.h"
#include "test_card_fixture.h"

namespace paxtest {
namespace {

using namespace pax;

// id and index as the write and read packets carry them.
Bytes addr(uint16_t id, uint16_t index) { return le(id, index); }

// One write case: call performs the write and returns its code, and expected is compared byte for
// byte with what the fake received.
struct WriteRow {
  const char* name;
  std::function<int()> call;
  Bytes expected;  // the whole packet, handle 0
};

class SettingsWrite : public CardTest {};

// Values narrower than four bytes are padded with zeros to a four-byte field, low byte first, so
// 0xBEEF travels as EF BE 00 00. The u64 and the two-float speed form carry eight bytes instead,
// which makes those packets longer.
TEST_F(SettingsWrite, PacketBytesOfEveryWidthAndWrapper) {
  const uint8_t raw[4] = {1, 2, 3, 4};
  const WriteRow rows[] = {
      {"u8 pads with zeros", [] { return RVPAX_SetSettinguint8(kConn, 39, 3, 0xAB); },
       packet(2, cat(addr(39, 3), {0xAB, 0, 0, 0}))},
      {"u16", [] { return RVPAX_SetSettinguint16(kConn, 97, 0, 0xBEEF); },
       packet(2, cat(addr(97, 0), {0xEF, 0xBE, 0, 0}))},
      {"u32", [] { return RVPAX_SetSettinguint32(kConn, 5, 0x81, 0x12345678); },
       packet(2, cat(addr(5, 0x81), le(uint32_t{0x12345678})))},
      {"i32", [] { return RVPAX_SetSettingint32(kConn, 67, 2, -2); }, packet(2, cat(addr(67, 2), le(int32_t{-2})))},
      {"f32", [] { return RVPAX_SetSettingfloat(kConn, 106, 1, 1.5f); }, packet(2, cat(addr(106, 1), le(1.5f)))},
      {"u64 is 18 bytes", [] { return RVPAX_SetSettinguint64(kConn, 3, 0x42, 0x1122334455667788ull); },
       packet(2, cat(addr(3, 0x42), le(uint64_t{0x1122334455667788ull})))},
      {"raw", [&] { return RVPAX_SetSetting(kConn, 1001, 0x1234, raw); }, packet(2, cat(addr(1001, 0x1234), {1, 2, 3, 4}))},
      {"new speed: two f32 in 18 bytes",
       [] { return RVPAX_MSetting_SetMotionAxisNewSpeed(kConn, 7, 100.5, 0.25); },
       packet(2, cat(addr(5, 7), le(100.5f, 0.25f)))},
      {"u8 wrapper", [] { return RVPAX_MSetting_SetIfELValid(kConn, 44, 1); }, packet(2, cat(addr(39, 44), {1, 0, 0, 0}))},
      {"controller wrapper sends index 0", [] { return RVPAX_MSetting_SetLatchSel(kConn, 3); },
       packet(2, cat(addr(52, 0), {3, 0, 0, 0}))},
      {"2D compare wrapper keeps 16 bits", [] { return RVPAX_MSetting_SetIfCMPValid_2D(kConn, 0x1234, 1); },
       packet(2, cat(addr(218, 0x1234), {1, 0, 0, 0}))},
      {"u16 wrapper", [] { return RVPAX_MSetting_SetEzCount(kConn, 2, 300); }, packet(2, cat(addr(122, 2), le(uint16_t{300}, uint16_t{0})))},
      {"u64 wrapper", [] { return RVPAX_MSetting_SetMotionSoftLimitionDecEx(kConn, 1, 5); },
       packet(2, cat(addr(11, 1), le(uint64_t{5})))},
      {"distance x 1000, snapped", [] { return RVPAX_MSetting_SetDecStopDistUnit(kConn, 4, 1.005); },
       packet(2, cat(addr(155, 4), le(uint32_t{1005})))},
      {"pulse equivalent as f32", [] { return RVPAX_MSetting_SetPulseEquPara(kConn, 0, 0.1); },
       packet(2, cat(addr(106, 0), le(0.1f)))},
      {"scaled i64 pattern", [] { return set_setting_scaled_i64(kConn, 10, 2, -1.5, 1000); },
       packet(2, cat(addr(10, 2), le(int64_t{-1500})))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row must start with no recorded requests, because only_packet is meant to see the
    // single write made by this row.
    fake.clear_requests();
    EXPECT_EQ(row.call(), 0);
    EXPECT_EQ(only_packet(), row.expected);
  }
}

// Covers two sources of a nonzero code: the controller's own result, handed back unchanged, and a
// value refused locally with 2 before a packet is built.
TEST_F(SettingsWrite, ControllerResultPassesThroughAndBadValuesSendNothing) {
  fake.on_reply(2, 17);
  EXPECT_EQ(RVPAX_SetSettinguint32(kConn, 5, 0, 1), 17);
  // Drops the write that did reach the controller, so the emptiness check at the end speaks for
  // the refused calls alone.
  fake.clear_requests();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(RVPAX_MSetting_SetDecStopDistUnit(kConn, 0, nan), 2);
  // The scaled value is -1000, which an unsigned field cannot hold.
  EXPECT_EQ(RVPAX_MSetting_SetDecStopDistUnit(kConn, 0, -1.0), 2);
  // 5e6 x 1000 is 5000000000, above the u32 maximum of 4294967295.
  EXPECT_EQ(set_setting_scaled_u32(kConn, 7, 0, 5e6, 1000), 2);
  EXPECT_EQ(set_setting_scaled_i32(kConn, 307, 0, INFINITY, 1000), 2);
  EXPECT_EQ(RVPAX_SetSetting(kConn, 1, 0, nullptr), 2);
  // Values that travel as f32 must fit one.
  EXPECT_EQ(RVPAX_MSetting_SetPulseEquPara(kConn, 0, 1e40), 2);
  EXPECT_EQ(RVPAX_MSetting_SetMotionAxisNewSpeed(kConn, 0, nan, 0.1), 2);
  // The first speed is fine, so the refusal comes from the second: -1e39 is beyond the float range
  // of about 3.4e38 in magnitude. One bad value stops the whole packet.
  EXPECT_EQ(RVPAX_MSetting_SetMotionAxisNewSpeed(kConn, 0, 10, -1e39), 2);
  EXPECT_TRUE(fake.requests().empty());
}

// Uses plain TEST rather than the card fixture, so this test opens no connection itself. The
// setters report 9, while the value-returning getter has no room for a code and gives -1.
TEST(SettingsClosed, AccessorsOnAClosedConnectionGiveNine) {
  EXPECT_EQ(RVPAX_SetSettinguint8(kConn, 39, 0, 1), 9);
  EXPECT_EQ(RVPAX_SetSettinguint8(255, 39, 0, 1), 9);
  EXPECT_EQ(RVPAX_GetSettinguint8(kConn, 39, 0), -1);
  uint8_t v = 0;
  // The form with a reference output returns the code and also overwrites the output with all
  // ones, so the initial 0 must not survive.
  EXPECT_EQ(get_setting_u8(kConn, 39, 0, v), 9);
  EXPECT_EQ(v, 0xFF);
}

// Shared base of the read tests. A test scripts one answer and then calls several getters against
// it, which shows how each width treats the same bytes.
class SettingsRead : public CardTest {
 protected:
  // Every read of the test is answered with this result and these value bytes.
  void answer(int32_t result, const Bytes& value) { fake.on_reply(1, result, value); }
};

TEST_F(SettingsRead, ReadPacketIsTenBytesForEveryWidth) {
  // Eight zero bytes are enough for the widest read below, so both getters succeed and only their
  // request packets matter.
  answer(0, le(uint64_t{0}));
  RVPAX_GetSettinguint8(kConn, 39, 0x2C);
  // A read carries just the identifier and index. The width is not sent, so the u8 and u64 reads
  // differ in address alone and the getter does the narrowing on the reply.
  EXPECT_EQ(only_packet(), packet(1, addr(39, 0x2C)));
  fake.clear_requests();
  RVPAX_GetSettinguint64(kConn, 3, 0x43);
  EXPECT_EQ(only_packet(), packet(1, addr(3, 0x43)));
}

TEST_F(SettingsRead, ValuesNarrowToTheirWidth) {
  // The first byte, 200 (0xC8), has its top bit set to expose sign extension in the 8-bit reads,
  // and 0x80 in the fourth byte makes the i32 reading negative. Each width takes its leading
  // bytes: C8 34 gives 0x34C8.
  answer(0, {200, 0x34, 0x12, 0x80, 9, 9, 9, 9});
  EXPECT_EQ(RVPAX_GetSettinguint8(kConn, 1, 0), 200);
  EXPECT_EQ(RVPAX_GetSettingint8(kConn, 1, 0), 200);  // no sign extension
  EXPECT_EQ(RVPAX_GetSettinguint16(kConn, 1, 0), 0x34C8);
  EXPECT_EQ(RVPAX_GetSettinguint32(kConn, 1, 0), 0x801234C8u);
  EXPECT_EQ(RVPAX_GetSettingint32(kConn, 1, 0), static_cast<int32_t>(0x801234C8u));
  EXPECT_EQ(RVPAX_GetSettinguint64(kConn, 1, 0), 0x09090909801234C8ull);
  uint32_t raw = 0;
  EXPECT_EQ(RVPAX_GetSetting(kConn, 1, 0, &raw), 0);
  EXPECT_EQ(raw, 0x801234C8u);
  EXPECT_EQ(RVPAX_MSetting_GetIfELValid(kConn, 0), 200);
  EXPECT_EQ(RVPAX_MSetting_GetTotalIn(kConn, 255), 0x34C8);
}

TEST_F(SettingsRead, FloatAndScaledWrappers) {
  // 2.5 is exactly representable as a float, so widening it to double loses nothing and exact
  // comparison is valid.
  answer(0, le(2.5f));
  float f = 0;
  EXPECT_EQ(RVPAX_GetSettingfloat(kConn, 106, 0, &f), 0);
  EXPECT_EQ(f, 2.5f);
  double d = 0;
  EXPECT_EQ(RVPAX_MSetting_GetPulseEquPara(kConn, 0, &d), 0);
  EXPECT_EQ(d, 2.5);
  answer(0, le(uint32_t{1500}));
  // The raw count is divided by 1000 on the way back: 1500 becomes 1.5, the inverse of the
  // setter's scaling.
  EXPECT_DOUBLE_EQ(RVPAX_MSetting_GetDecStopDistUnit(kConn, 0), 1.5);
}

// Value-returning getters cannot pass on the 17, so they return a marker instead. For the
// int-returning 8-bit and 16-bit getters, -1 lies outside the value range; for u32, the marker is
// also a possible reading.
TEST_F(SettingsRead, FailedReadGivesEachGettersConvention) {
  answer(17, {});
  EXPECT_EQ(RVPAX_GetSettinguint8(kConn, 1, 0), -1);
  EXPECT_EQ(RVPAX_GetSettingint8(kConn, 1, 0), -1);
  EXPECT_EQ(RVPAX_GetSettinguint16(kConn, 1, 0), -1);
  EXPECT_EQ(RVPAX_GetSettinguint32(kConn, 1, 0), 4294967295u);
  EXPECT_EQ(RVPAX_GetSettingint32(kConn, 1, 0), -1);
  EXPECT_EQ(RVPAX_GetSettinguint64(kConn, 1, 0), 4294967295ull);  // not the 64-bit all-ones
  // The scaled getter divides the u32 failure marker like any other value: 4294967295 / 1000 =
  // 4294967.295.
  EXPECT_DOUBLE_EQ(RVPAX_MSetting_GetDecStopDistUnit(kConn, 0), 4294967.295);

  uint8_t u8 = 7;
  EXPECT_EQ(RVPAX_GetSettinguint8_ex(kConn, 1, 0, &u8), 17);
  EXPECT_EQ(u8, 7);
  // Unlike the u8 form above, this one does write its output on failure, replacing the 7 with all
  // ones. The float and raw forms below leave theirs alone.
  uint32_t i32 = 7;
  EXPECT_EQ(RVPAX_GetSettingint32_ex(kConn, 1, 0, &i32), 17);
  EXPECT_EQ(i32, 0xFFFFFFFFu);
  float f = 7;
  EXPECT_EQ(RVPAX_GetSettingfloat(kConn, 1, 0, &f), 17);
  EXPECT_EQ(f, 7);
  uint32_t raw = 7;
  EXPECT_EQ(RVPAX_GetSetting(kConn, 1, 0, &raw), 17);
  EXPECT_EQ(raw, 7u);
}

// These forms return the code and, except for f32, also store the failure marker. The integer
// outputs start at 0 so the store is visible; f starts at 3 to show it is kept.
TEST_F(SettingsRead, CodeReturningReadsReportTheRealResult) {
  answer(17, {});
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  int32_t i32 = 0;
  uint64_t u64 = 0;
  float f = 3;
  EXPECT_EQ(get_setting_u8(kConn, 1, 0, u8), 17);
  EXPECT_EQ(get_setting_u16(kConn, 1, 0, u16), 17);
  EXPECT_EQ(get_setting_u32(kConn, 1, 0, u32), 17);
  EXPECT_EQ(get_setting_i32(kConn, 1, 0, i32), 17);
  EXPECT_EQ(get_setting_u64(kConn, 1, 0, u64), 17);
  EXPECT_EQ(get_setting_f32(kConn, 1, 0, f), 17);
  EXPECT_EQ(u8, 255);
  EXPECT_EQ(u16, 65535);
  EXPECT_EQ(u32, 4294967295u);
  EXPECT_EQ(i32, -1);
  EXPECT_EQ(u64, 4294967295ull);
  EXPECT_EQ(f, 3);
}

TEST_F(SettingsRead, ShortRepliesAreRefusedAndShortWideReadsZeroExtend) {
  // Three bytes are one short of the four-byte minimum. Even the u8 read, which needs a single
  // byte, is refused.
  answer(0, {1, 2, 3});
  uint32_t u32 = 9;
  EXPECT_EQ(get_setting_u32(kConn, 1, 0, u32), 503);
  EXPECT_EQ(u32, 4294967295u);
  EXPECT_EQ(RVPAX_GetSettinguint8(kConn, 1, 0), -1);
  uint32_t raw = 9;
  EXPECT_EQ(RVPAX_GetSetting(kConn, 1, 0, &raw), 503);
  EXPECT_EQ(raw, 9u);
  uint64_t u64 = 0;
  EXPECT_EQ(get_setting_u64(kConn, 1, 0, u64), 503);

  // Five bytes pass the minimum though a u64 has eight; the missing upper bytes count as zero,
  // giving 0x0504030201.
  answer(0, {1, 2, 3, 4, 5});
  EXPECT_EQ(get_setting_u64(kConn, 1, 0, u64), 0);
  EXPECT_EQ(u64, 0x0504030201ull);
  answer(0, {});
  EXPECT_EQ(RVPAX_GetSettinguint64(kConn, 1, 0), 4294967295ull);
}

TEST_F(SettingsRead, NullOutputsStillReadOrAreRefused) {
  answer(0, le(1.0f));
  EXPECT_EQ(RVPAX_GetSettingfloat(kConn, 106, 0, nullptr), 0);
  EXPECT_EQ(RVPAX_GetSettinguint8_ex(kConn, 1, 0, nullptr), 0);
  EXPECT_EQ(RVPAX_MSetting_GetPulseEquPara(kConn, 0, nullptr), 0);
  // Three recorded reads prove that the calls with a null output still went to the controller
  // instead of returning 0 early.
  EXPECT_EQ(fake.requests_for(1).size(), 3u);
  fake.clear_requests();
  // This getter differs from the ones above: a null output is refused with 2 and no read is made.
  EXPECT_EQ(RVPAX_GetSettingint32_ex(kConn, 1, 0, nullptr), 2);
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(SettingsRead, InertWrappersSendNothing) {
  EXPECT_EQ(RVPAX_MSetting_GetIfScurve(kConn, 0), 0);
  EXPECT_EQ(RVPAX_MSetting_SetIfScurve(kConn, 0, 1), 0);
  EXPECT_EQ(RVPAX_MSetting_GetIfCounterEnable(kConn, 0), 0);
  EXPECT_EQ(RVPAX_MSetting_SetIfCounterEnable(kConn, 0, 1), 0);
  // A later exchange proves nothing was queued before it.
  answer(0, le(uint32_t{0}));
  RVPAX_GetSettinguint32(kConn, 2, 0);
  // The single recorded command is the read just made, so none of the four wrapper calls before it
  // produced a packet.
  EXPECT_EQ(fake.commands(), std::vector<uint16_t>{1});
}

}  // namespace
}  // namespace paxtest
