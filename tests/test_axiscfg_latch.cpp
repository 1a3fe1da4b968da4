// Latches through the fake controller: settings and guards, flags, per-axis and all-axes values,
// golden channel packets, readers against exact, short and empty replies, traces, obsolete calls.
#include <bit>
#include <limits>

#include "pax/pax_axis_config.h"
#include "test_motion_fixture.h"
#include "test_trace_lines.h"

namespace paxtest {
namespace {

// NaN compares false with every bound, so a plain range test lets it through. The channel mode row
// passes it as the filter and expects code 2 with no packet.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Answers command 1, the setting read, with code 0 and the value as a four-byte word.
Reply setting_value(uint32_t v) { return {1, 0, le(v)}; }
// A counted reply carrying one word.
Bytes one_word(uint32_t v) { return le(uint32_t{1}, v); }

// Rows run their calls and checks from lambdas, so the outputs live in the fixture: a call stores
// into a member through this, and the check that runs afterwards can still read it.
class Latch : public MotionTest {
 protected:
  uint16_t a = 0, b = 0, c = 0;
  uint32_t t = 0;
  int32_t number = 0;
  double d = 0;
  // One entry more than the 64 a reader may fill, so that pos[64] shows a write past the limit.
  double pos[65] = {};

  // Presets the outputs to 77 and 99, values the replies here do not produce. A check can then
  // tell an output that was left alone from one that received 0.
  void outputs() {
    a = b = c = 77;
    t = 77;
    number = 77;
    d = 99;
    std::fill(std::begin(pos), std::end(pos), 99.0);
  }
};

// A row holds its name, a preparation, the call, the scripted replies, the expected packets, the
// expected return code and a closing check, in that order. An empty packet list means that the
// call must be refused before anything is sent.
TEST_F(Latch, AxisLatchSettingsInOrderWithTheirGuards) {
  // Read rows start from the presets. Without them a value delivered by an earlier row could
  // satisfy a later check.
  const auto reset = [this] { outputs(); };
  // The all-axes choice is translated in both directions: 2 is written to setting 54 as 1, and a
  // stored 1 is read back as 2. The last argument of the latch mode setter, 9 in the first row,
  // appears in no packet, and the getter matches this by leaving c at 77. Packet order is part of
  // the expectation: the home latch writes 93 and 94 before 92, so its enable comes last, and a
  // failure at 93 keeps the other two from being sent.
  const std::vector<Row> rows = {
      {"all axes (2) is stored as 1, then the source", {}, [] { return pax_set_latch_mode(kConn, 2, 2, 5, 9); }, {},
       {set8(54, 2, 1), set8(74, 2, 5)}, 0, {}},
      {"one axis (0) is stored as 0", {}, [] { return pax_set_latch_mode(kConn, 2, 0, 1, 0); }, {},
       {set8(54, 2, 0), set8(74, 2, 1)}, 0, {}},
      {"all_enable 1: nothing sent", {}, [] { return pax_set_latch_mode(kConn, 2, 1, 1, 0); }, {}, {}, 2, {}},
      {"axis 64 would name a coordinate system", {}, [] { return pax_set_latch_mode(kConn, 64, 0, 1, 0); }, {}, {},
       2, {}},
      {"a stored 1 reads as 2, the channel stays", reset,
       [this] { return pax_get_latch_mode(kConn, 1, &a, &b, &c); }, {setting_value(1), setting_value(4)},
       {get_setting(54, 1), get_setting(74, 1)}, 0,
       [this] { EXPECT_EQ(a, 2); EXPECT_EQ(b, 4); EXPECT_EQ(c, 77); }},
      {"any other stored value reads as 0", reset, [this] { return pax_get_latch_mode(kConn, 1, &a, &b, &c); },
       {setting_value(3), setting_value(4)}, {get_setting(54, 1), get_setting(74, 1)}, 0,
       [this] { EXPECT_EQ(a, 0); }},
      {"a failed read: 255 delivered, its code returned", reset,
       [this] { return pax_get_latch_mode(kConn, 1, &a, &b, &c); }, {setting_value(1), {1, 9, {}}},
       {get_setting(54, 1), get_setting(74, 1)}, 9, [this] { EXPECT_EQ(a, 2); EXPECT_EQ(b, 255); }},
      {"latch level: 51 only", {}, [] { return pax_set_ltc_mode(kConn, 3, 1, 7, 0.5); }, {}, {set8(51, 3, 1)}, 0, {}},
      {"latch level read: mode and filter 0", reset, [this] { return pax_get_ltc_mode(kConn, 3, &a, &b, &d); },
       {setting_value(1)}, {get_setting(51, 3)}, 0,
       [this] { EXPECT_EQ(a, 1); EXPECT_EQ(b, 0); EXPECT_EQ(d, 0.0); }},
      {"stop time: 95, unscaled", {},
       [] { return pax_set_latch_stop_time(kConn, 1, 70000); }, {}, {set32(95, 1, 70000)},
       0, {}},
      {"stop time read failure: all ones and the code", reset, [this] { return pax_get_latch_stop_time(kConn, 1, &t); },
       {{1, 17, {}}}, {get_setting(95, 1)}, 17, [this] { EXPECT_EQ(t, 0xFFFFFFFFu); }},
      {"home latch: 93 level, 94 source, 92 enable", {}, [] { return pax_set_homelatch_mode(kConn, 2, 1, 0, 3); }, {},
       {set8(93, 2, 0), set8(94, 2, 3), set8(92, 2, 1)}, 0, {}},
      {"home latch stops at the first failure", {}, [] { return pax_set_homelatch_mode(kConn, 2, 1, 0, 3); },
       {{2, 17, {}}}, {set8(93, 2, 0)}, 17, {}},
      {"home latch read: 92, 93, 94", reset, [this] { return pax_get_homelatch_mode(kConn, 2, &a, &b, &c); },
       {setting_value(1), setting_value(0), setting_value(3)},
       {get_setting(92, 2), get_setting(93, 2), get_setting(94, 2)}, 0,
       [this] { EXPECT_EQ(a, 1); EXPECT_EQ(b, 0); EXPECT_EQ(c, 3); }},
      {"index-pulse latch: 200, 201, 202", {}, [] { return pax_set_ezlatch_mode(kConn, 0, 1, 1, 2); }, {},
       {set8(200, 0, 1), set8(201, 0, 1), set8(202, 0, 2)}, 0, {}},
      {"index-pulse latch read", reset, [this] { return pax_get_ezlatch_mode(kConn, 0, &a, &b, &c); },
       {setting_value(1), setting_value(1), setting_value(2)},
       {get_setting(200, 0), get_setting(201, 0), get_setting(202, 0)}, 0,
       [this] { EXPECT_EQ(c, 2); }},
      {"a source above 255: nothing sent", {}, [] { return pax_set_ezlatch_mode(kConn, 0, 1, 1, 256); }, {}, {}, 2, {}},
      {"index-pulse latch read of axis 64: nothing read", reset,
       [this] { return pax_get_ezlatch_mode(kConn, 64, &a, &b, &c); }, {}, {}, 2, [this] { EXPECT_EQ(a, 77); }},
  };
  run(rows);
}

// Flag readers return the flag itself and have no way to pass on an error code, while resets
// return a code. The two groups therefore need different checks for the same bad axis 256.
TEST_F(Latch, FlagsAndResets) {
  struct Flag {
    // The lambdas in the table turn the result into int, which lets those entries share one
    // pointer type with the functions that are listed directly.
    int (*read)(uint16_t, uint16_t);
    uint16_t command;
    Bytes reply;
    int value;
  };
  // The first flag is a two-byte word, the other four are single bytes. 0x0102 has two different
  // nonzero bytes, so reading one byte, or reading them swapped, gives a wrong value.
  const Flag flags[] = {
      {[](uint16_t c, uint16_t x) -> int { return pax_get_latch_flag(c, x); }, 93, le(uint16_t{0x0102}), 0x0102},
      {[](uint16_t c, uint16_t x) -> int { return pax_get_homelatch_flag(c, x); }, 35, {1}, 1},
      {[](uint16_t c, uint16_t x) -> int { return pax_get_ezlatch_flag(c, x); }, 200, {1}, 1},
      {RVPAX_Motion_Encoder_GetEzFlag, 95, {1}, 1},
      {RVPAX_Motion_Encoder_GetCounterFlag, 97, {1}, 1},
  };
  for (const Flag& f : flags) {
    // The same assertions run for several commands; the trace adds the command number to a failure
    // message.
    SCOPED_TRACE(f.command);
    fake.on_reply(f.command, 0, f.reply);
    // Drops the recorded requests but keeps the scripted reply, so the packet check below sees
    // just the next call.
    clear();
    EXPECT_EQ(f.read(kConn, 3), f.value);
    EXPECT_EQ(packets(), std::vector<Bytes>{packet(f.command, {3})});
    fake.on_reply(f.command, 17);
    // Code 17 is reported as 0, so a caller cannot tell a failed read from a flag that is not set.
    EXPECT_EQ(f.read(kConn, 3), 0);
    fake.on_reply(f.command, 0, {});
    EXPECT_EQ(f.read(kConn, 3), 0);  // a reply without the flag
    EXPECT_EQ(f.read(kConn, 256), 0);
  }
  struct Reset {
    int (*call)(uint16_t, uint16_t);
    uint16_t command;
  };
  const Reset resets[] = {
      {[](uint16_t c, uint16_t x) -> int { return pax_reset_latch_flag(c, x); }, 94},
      {[](uint16_t c, uint16_t x) -> int { return pax_reset_homelatch_flag(c, x); }, 42},
      {[](uint16_t c, uint16_t x) -> int { return pax_reset_ezlatch_flag(c, x); }, 202},
      {RVPAX_Motion_Encoder_ClearEzFlag, 96},
      {RVPAX_Motion_Encoder_ResetCounterFlag, 98},
  };
  for (const Reset& r : resets) {
    clear();
    EXPECT_EQ(r.call(kConn, 4), 0);
    // The packet carries the axis in one byte, where 256 would become 0 and reset the wrong axis.
    EXPECT_EQ(r.call(kConn, 256), 2);
    // Compared after both calls: the single packet for axis 4 also proves that the refused call
    // sent nothing.
    EXPECT_EQ(packets(), std::vector<Bytes>{packet(r.command, {4})});
  }
}

// Replies carry signed 64-bit counts, and the unit readers deliver them divided by 1000. An axis
// of 255 asks for all axes; the number of entries filled is then bounded by the axis count, by the
// whole values in the reply and by 64.
TEST_F(Latch, ValueReadersForOneAxisAndForAllAxes) {
  using Read = uint16_t (*)(uint16_t, uint16_t, double*);
  struct Family {
    Read read;
    uint16_t command;
  };
  // The three readers differ in their command number but share the reply layout and the limits, so
  // one loop body covers them.
  const Family families[] = {{pax_get_latch_value_unit, 92},
                             {pax_get_homelatch_value_unit, 38},
                             {pax_get_ezlatch_value_unit, 201}};
  for (const Family& f : families) {
    SCOPED_TRACE(f.command);
    // The preceding family leaves zeros in pos from its 70-value reply, so the presets must be
    // restored here.
    outputs();
    // Two values answer a request for one axis. The second must be dropped, which pos[1] shows by
    // staying at 99.
    fake.on_reply(f.command, 0, le(int64_t{1500}, int64_t{-2}));
    clear();
    EXPECT_EQ(f.read(kConn, 1, pos), 0);
    // 1500 counts divided by 1000.
    EXPECT_EQ(pos[0], 1.5);
    EXPECT_EQ(pos[1], 99.0);
    EXPECT_EQ(packets(), std::vector<Bytes>{packet(f.command, {1})});
    // All axes: axis_count entries.
    fake.on_reply(f.command, 0, le(int64_t{1000}, int64_t{2000}, int64_t{-3000}, int64_t{4}, int64_t{5}));
    EXPECT_EQ(f.read(kConn, 255, pos), 0);
    // Five values arrive for four axes: 4 counts become 0.004, and the fifth value is ignored,
    // leaving 99 in its place.
    EXPECT_EQ(std::vector<double>(pos, pos + 5), (std::vector<double>{1.0, 2.0, -3.0, 0.004, 99.0}));
    // A reply with fewer values than axes fills what it carries; one without any is refused.
    outputs();
    // 27 bytes hold three whole values of eight bytes; the three bytes left over do not make a
    // fourth.
    fake.on_reply(f.command, 0, cat(le(int64_t{1000}, int64_t{2000}, int64_t{3000}), {1, 2, 3}));
    EXPECT_EQ(f.read(kConn, 255, pos), 0);
    EXPECT_EQ(std::vector<double>(pos, pos + 4), (std::vector<double>{1.0, 2.0, 3.0, 99.0}));
    outputs();
    // Seven bytes are one short of a single value, so the read fails with 503 and pos keeps its
    // preset.
    fake.on_reply(f.command, 0, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(f.read(kConn, 255, pos), 503);
    EXPECT_EQ(pos[0], 99.0);
    // Never beyond 64 entries, whatever the card says.
    card().axis_count = 200;
    // 70 values and an axis count of 200 both exceed 64, so neither of them can be what stops the
    // copy. The values are zero, which differs from the preset 99.
    fake.on_reply(f.command, 0, Bytes(8 * 70, 0));
    EXPECT_EQ(f.read(kConn, 255, pos), 0);
    EXPECT_EQ(pos[63], 0.0);
    EXPECT_EQ(pos[64], 99.0);
    // Restored before the next family, whose five-value check relies on four axes.
    card().axis_count = kAxes;
    clear();
    // Axes 64 and 100 are neither a single axis nor the all-axes index 255, and connection 255 is
    // refused with 9. One check for an empty packet list covers the three calls.
    EXPECT_EQ(f.read(kConn, 100, pos), 2);
    EXPECT_EQ(f.read(kConn, 64, pos), 2);
    EXPECT_EQ(f.read(255, 1, pos), 9);
    EXPECT_TRUE(packets().empty());
  }
  // The command layer reads into i64 counts; a missing output is refused.
  int64_t raw[64] = {};
  fake.on_reply(92, 0, le(int64_t{-7}));
  EXPECT_EQ(RVPAX_Motion_Encoder_GetLatchPos(kConn, 2, raw), 0);
  // No scaling at this level: the count -7 arrives as it was sent.
  EXPECT_EQ(raw[0], -7);
  EXPECT_EQ(RVPAX_Motion_GetHomeLatchValue(kConn, 2, nullptr), 2);
  fake.on_reply(201, 0, {1, 2, 3});
  EXPECT_EQ(RVPAX_Motion_GetEzLatchValue(kConn, 2, raw), 503);
}

// These packets are compared byte for byte. The offsets in the row names count six bytes before
// the payload, so a filter behind three payload bytes is named at 9.
TEST_F(Latch, ChannelPacketsAreGolden) {
  // Static, so that lambdas without a capture can use it. The value 300 does not fit in a byte and
  // so proves that the axes travel as 16-bit words.
  static const uint16_t stop_axes[] = {3, 300};
  // Number and value requests pack latch and axis into one word, with the latch in the upper half:
  // latch 2, axis 3 gives 2 * 65536 + 3 = 131075, and latch 1, axis 2 gives 65538. Their answers
  // are counted replies, a word with the count and then the value. For the channel value the word
  // holds the bits of an f32, which is why the row builds it with bit_cast instead of a numeric
  // conversion.
  const std::vector<Row> rows = {
      {"mode: u8 latch, mode, source, f32 filter at 9", {}, [] { return pax_ltc_set_mode(kConn, 1, 2, 3, 0.25); }, {},
       {packet(400, cat({1, 2, 3}, le(0.25f)))}, 0, {}},
      {"mode with a NaN filter", {}, [] { return pax_ltc_set_mode(kConn, 1, 2, 3, kNaN); }, {}, {}, 2, {}},
      {"mode of latch 256", {}, [] { return pax_ltc_set_mode(kConn, 256, 2, 3, 0); }, {}, {}, 2, {}},
      {"source: three words", {}, [] { return pax_ltc_set_source(kConn, 2, 3, 4); }, {},
       {packet(402, le(uint32_t{2}, uint32_t{3}, uint32_t{4}))}, 0, {}},
      {"number of latch 2, axis 3 asks with 131075", [this] { number = 77; },
       [this] { return pax_ltc_get_number(kConn, 2, 3, &number); }, {{405, 0, one_word(6)}},
       {packet(405, le(uint32_t{131075}))}, 0, [this] { EXPECT_EQ(number, 6); }},
      {"value: the word is an f32", [this] { d = 99; }, [this] { return pax_ltc_get_value_unit(kConn, 1, 0, &d); },
       {{406, 0, one_word(std::bit_cast<uint32_t>(2.5f))}}, {packet(406, le(uint32_t{65536}))}, 0,
       [this] { EXPECT_EQ(d, 2.5); }},
      {"reset", {}, [] { return pax_ltc_reset(kConn, 5); }, {}, {packet(404, {5})}, 0, {}},
      {"soft latch mode: u16 input at 9, f32 at 12", {},
       [] { return pax_softltc_set_mode(kConn, 1, 1, 2, 0x0304, 1, -1.5); }, {},
       {packet(410, cat({1, 1, 2, 4, 3, 1}, le(-1.5f)))}, 0, {}},
      {"soft latch mode with level 256", {}, [] { return pax_softltc_set_mode(kConn, 1, 1, 2, 3, 256, 0); }, {}, {}, 2,
       {}},
      {"soft source, number, value, reset use 412..416", [this] { a = 77; },
       [this] {
         return pax_softltc_set_source(kConn, 1, 2, 3) | pax_softltc_get_source(kConn, 1, 2, &a) |
                pax_softltc_get_number(kConn, 1, 2, &number) | pax_softltc_get_value_unit(kConn, 1, 2, &d) |
                pax_softltc_reset(kConn, 1);
       },
       {{413, 0, one_word(9)}, {415, 0, one_word(1)}, {416, 0, one_word(0)}},
       {packet(412, le(uint32_t{1}, uint32_t{2}, uint32_t{3})), packet(413, le(uint32_t{65538})),
        packet(415, le(uint32_t{65538})), packet(416, le(uint32_t{65538})), packet(414, {1})},
       0, [this] { EXPECT_EQ(a, 9); }},
      {"stop axes: latch, count, the axes", {}, [] { return pax_set_latch_stop_axis(kConn, 1, 2, stop_axes); }, {},
       {packet(407, le(uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{300}))}, 0, {}},
      {"64 stop axes: 2", {}, [] { return pax_set_latch_stop_axis(kConn, 1, 64, stop_axes); }, {}, {}, 2, {}},
      {"stop axes without a list: 2", {}, [] { return pax_set_latch_stop_axis(kConn, 1, 0, nullptr); }, {}, {}, 2, {}},
      {"stop axes read: words received", [this] { a = 77; },
       [this] {
         // The call takes no capacity, so the caller has to provide room for 64 entries. The count
         // it delivers comes from the reply length: four bytes are two axes.
         uint16_t got[64] = {};
         const int rc = pax_get_latch_stop_axis(kConn, 1, &a, got);
         // Saved in a member because got is gone by the time the closing check runs.
         b = got[1];
         return rc;
       },
       {{408, 0, le(uint16_t{3}, uint16_t{4})}}, {packet(408, le(uint16_t{1}))}, 0,
       [this] { EXPECT_EQ(a, 2); EXPECT_EQ(b, 4); }},
      {"stop axes read needs both outputs", {}, [this] { return pax_get_latch_stop_axis(kConn, 1, &a, nullptr); }, {},
       {}, 2, {}},
      {"stop axes read of more than 64 entries: 100", [this] { a = 77; },
       [this] {
         // 130 bytes would be 65 words, one more than the array holds. The read must end with 100
         // and leave the count at 77.
         uint16_t got[64] = {};
         return pax_get_latch_stop_axis(kConn, 1, &a, got);
       },
       {{408, 0, Bytes(130, 1)}}, {packet(408, le(uint16_t{1}))}, 100, [this] { EXPECT_EQ(a, 77); }},
  };
  run(rows);
}

// A reader entry holds its name, command, complete reply, preparation, call, the check after
// success and the check after a refused reply.
TEST_F(Latch, ReadersAgainstExactShortAndEmptyReplies) {
  const auto reset = [this] { outputs(); };
  // Checks several outputs together, because a reader that stored some fields before noticing the
  // short reply would leave a mixed result. It does not cover pos, so the latched value entry
  // brings its own check.
  const auto untouched = [this] { EXPECT_EQ(a, 77); EXPECT_EQ(b, 77); EXPECT_EQ(number, 77); EXPECT_EQ(d, 99.0); };
  const std::vector<Reader> readers = {
      {"channel mode", 401, cat({2, 1}, le(0.5f)), reset, [this] { return pax_ltc_get_mode(kConn, 1, &a, &b, &d); },
       [this] { EXPECT_EQ(a, 2); EXPECT_EQ(b, 1); EXPECT_EQ(d, 0.5); }, untouched},
      {"soft channel mode", 411, cat({1, 2, 4, 3, 1}, le(0.25f)), reset,
       [this] {
         // The fixture has too few 16-bit outputs for this call. These two are local and must be
         // checked inside the lambda, and just on success, since the same lambda also runs against
         // cut replies.
         uint16_t inbit = 77, logic = 77;
         const int rc = pax_softltc_get_mode(kConn, 1, &a, &b, &inbit, &logic, &d);
         if (rc == 0) {
           EXPECT_EQ(inbit, 0x0304);
           EXPECT_EQ(logic, 1);
         }
         return rc;
       },
       [this] { EXPECT_EQ(a, 1); EXPECT_EQ(b, 2); EXPECT_EQ(d, 0.25); }, untouched},
      {"channel source", 403, one_word(5), reset, [this] { return pax_ltc_get_source(kConn, 1, 2, &a); },
       [this] { EXPECT_EQ(a, 5); }, untouched},
      {"channel number", 405, one_word(8), reset, [this] { return pax_ltc_get_number(kConn, 1, 2, &number); },
       [this] { EXPECT_EQ(number, 8); }, untouched},
      {"channel value", 406, one_word(std::bit_cast<uint32_t>(-0.75f)), reset,
       [this] { return pax_ltc_get_value_unit(kConn, 1, 2, &d); }, [this] { EXPECT_EQ(d, -0.75); }, untouched},
      {"one latched value", 92, le(int64_t{-250}), reset, [this] { return pax_get_latch_value_unit(kConn, 2, pos); },
       [this] { EXPECT_EQ(pos[0], -0.25); }, [this] { EXPECT_EQ(pos[0], 99.0); }},
  };
  check_readers(readers);
  // Fixed records longer than their buffer, and a counted reply that announces no value.
  fake.on_reply(401, 0, cat({2, 1}, le(0.5f, uint8_t{0})));
  outputs();
  // The mode record is six bytes, two single bytes and an f32. The reply has seven and is refused
  // with 100.
  EXPECT_EQ(pax_ltc_get_mode(kConn, 1, &a, &b, &d), 100);
  fake.on_reply(403, 0, le(uint32_t{0}, uint32_t{5}));
  // The count word says 0, so the 5 that follows must not be taken as a value.
  EXPECT_EQ(pax_ltc_get_source(kConn, 1, 2, &a), 503);
  // One check serves both refused calls, as the presets were set before the first of them.
  untouched();
}

// Trace lines carry the delivered outputs as well as the arguments, so the replies are scripted
// before the capture starts.
TEST_F(Latch, TraceLinesAndObsoleteEntryPoints) {
  pax_set_debug_mode(1);
  fake.on_reply(405, 0, one_word(6));
  fake.on_reply(201, 0, le(int64_t{1250}));
  const auto lines = trace_messages(captured([this] {
    pax_ltc_get_number(kConn, 2, 3, &number);
    pax_reset_homelatch_flag(kConn, 3);
    pax_get_ezlatch_value_unit(kConn, 1, pos);
    pax_softltc_reset(kConn, 1);
    pax_get_latch_mode(kConn, 1, &a, &b, &c);  // no line
    pax_get_latch_flag(kConn, 1);              // no line
  }));
  // Positions are printed in units with six decimals: 1250 counts appear as 1.250000.
  const std::vector<std::string> expected = {
      "src/paxxxx,L:n,pax_ltc_get_number:ConnectNo:7,latch:2,axis:3,number:6,return:0\r",
      "src/paxxxx,L:n,pax_reset_homelatch_flag:ConnectNo:7,axis:3,return:0\r",
      "src/paxxxx,L:n,pax_get_ezlatch_value_unit:ConnectNo:7,axis:1,pos:1.250000,return:0\r",
      "src/paxxxx,L:n,pax_softltc_reset:ConnectNo:7,latch:1,return:0\r",
  };
  EXPECT_EQ(lines, expected);
  pax_set_debug_mode(2);
  // Forgets the requests of the traced calls, so that the final check sees traffic from the
  // obsolete calls alone.
  clear();
  uint16_t u = 0;
  int64_t v = 0;
  // The outputs passed here are valid, so a refusal for a missing output cannot be what produces
  // the code.
  const int results[] = {
      pax_get_latch_value(kConn, 0, &v),        pax_get_latch_flag_extern(kConn, 0),
      pax_get_latch_value_extern(kConn, 0, &v), pax_set_latch_mode_extern(kConn, 0, 0, 0, 0),
      pax_get_latch_mode_extern(kConn, 0, &u, &u, &u), pax_reset_latch_flag_extern(kConn, 0),
      pax_get_counter_flag(kConn, 0, &u),       pax_reset_counter_flag(kConn, 0),
      pax_reset_clear_flag(kConn, 0),           pax_SetLtcOutMode(kConn, 0, 1, 1),
      pax_GetLtcOutMode(kConn, 0, &u, &u),      pax_get_homelatch_value(kConn, 0, &v),
  };
  for (const int rc : results) EXPECT_EQ(rc, 24);
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace paxtest
