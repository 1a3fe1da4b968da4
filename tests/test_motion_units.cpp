// Units, profiles, positions, soft limits and compensations through the fake controller:
// integer and double forms at level 4096 / 4097, the profile fallback after 17 only, model
// 260 rules, axis-255 reads bounded by the reply and the card record, extension routing,
// axis-index guards, readers against short replies, and the host-side position check.
#include <cmath>
#include <future>
#include <limits>
#include <thread>

#include "test_motion_fixture.h"

namespace paxtest {
namespace {

// NaN fails all ordered comparisons, so a range test written as "refuse if too small or too large"
// lets it through. The rows that use it expect result 2 with nothing sent, and the position check
// at the end of this file must treat a NaN band as not reached.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 0x1104 & 0x0FFF is 0x104, which is 260. The high digit is deliberately not zero, so code that
// compares the whole word with 260 instead of the masked bits fails the model 260 rows.
constexpr uint32_t kModel260 = 0x1104;  // low 12 bits 260

// Appends the elements back to back with no count in front. The element type sets the wire width,
// so callers spell it out: values<int64_t>({1000, 2000}) gives 16 bytes. It cannot be deduced from
// a braced list.
template <class T>
Bytes values(const std::vector<T>& v) {
  Bytes b;
  for (T x : v) put(b, x);
  return b;
}
// A counted reply: u32 count, then the words.
template <class... T>
Bytes counted(uint32_t count, T... v) {
  // The count is in 32-bit words, not entries: five floats are announced as 5, five doubles as 10,
  // and an i32 plus a double as 3. It is passed separately from the values and not derived from
  // them, so the caller has to keep the two in step.
  return cat(le(count), le(v...));
}

using MotionUnits = MotionTest;

// Setters that need an idle axis first ask command 3. The scripted answer {3, 0, {0}} means "still
// moving" and must end the call with no write after it, with 4 or 22 depending on the function.
// Rows whose expected list lacks done(axis) pin down the setters that skip that question.
TEST_F(MotionUnits, EquivalentFormatsAndModes) {
  // Both outputs are shared by the rows below through reference captures. Rows about failed reads
  // first set them to 7, since otherwise a value left by an earlier row could pass for the result.
  double d = 0;
  uint16_t u = 0;
  // The fields of a row are its name, a preparation, the call, the scripted replies as command,
  // result and payload, the exact packets expected in order, the expected return value and a last
  // check. An empty packet list is itself a claim: the call must be refused, or go to the module,
  // without any exchange with the controller.
  const std::vector<Row> rows = {
      {"equivalent", {}, [] { return pax_set_equiv(kConn, 1, 2.5); }, {}, {done(1), setf(106, 1, 2.5f)}, 0, {}},
      {"equivalent on a moving axis: 4", {}, [] { return pax_set_equiv(kConn, 1, 2.5); }, {{3, 0, {0}}}, {done(1)},
       4, {}},
      {"equivalent NaN", {}, [] { return pax_set_equiv(kConn, 1, kNaN); }, {}, {}, 2, {}},
      {"equivalent of a module axis", [] { use_module(true); }, [] { return pax_set_equiv(kConn, kAxes, 2.5); }, {},
       {}, 0, [this] { EXPECT_EQ(module.blocks(), (std::vector<Regs16>{join({{1, 0}, f32regs(2.5)})})); }},
      {"equivalent read", [&] { d = 7; }, [&] { return pax_get_equiv(kConn, 1, &d); }, {{1, 0, le(0.5f)}},
       {get_setting(106, 1)}, 0, [&] { EXPECT_EQ(d, 0.5); }},
      {"equivalent read failed: untouched", [&] { d = 7; }, [&] { return pax_get_equiv(kConn, 1, &d); },
       {{1, 5, le(0.5f)}}, {get_setting(106, 1)}, 5, [&] { EXPECT_EQ(d, 7); }},
      {"equivalent of a module axis read",
       [this] {
         // An axis number from kAxes upward belongs to the module and is sent there as axis minus
         // kAxes, so kAxes itself appears as 0 in the blocks checked here.
         use_module(true);
         // The value is written while the command is being handled, not beforehand. The read can
         // therefore return 0.25 only if it issues its command first and then takes the register
         // pair at 3 and 4.
         module.on_command([](const Regs16&, std::array<uint16_t, 65536>& regs) {
           regs[3] = pairf(0.25f)[0];
           regs[4] = pairf(0.25f)[1];
           return uint16_t{0};
         });
       },
       [&] { return pax_get_equiv(kConn, kAxes + 1, &d); }, {}, {}, 0, [&] { EXPECT_EQ(d, 0.25); }},
      {"output mode", {}, [] { return pax_set_pulse_outmode(kConn, 1, 3); }, {}, {done(1), set8(14, 1, 3)}, 0, {}},
      {"output mode on a moving axis: 22", {}, [] { return pax_set_pulse_outmode(kConn, 1, 3); }, {{3, 0, {0}}},
       {done(1)}, 22, {}},
      {"output mode 256: 2", {}, [] { return pax_set_pulse_outmode(kConn, 1, 256); }, {}, {}, 2, {}},
      {"output mode of a module axis", [] { use_module(true); }, [] { return pax_set_pulse_outmode(kConn, kAxes, 3); },
       {}, {}, 0, [this] { EXPECT_EQ(module.blocks(), (std::vector<Regs16>{{18, 0, 3}})); }},
      {"output mode of a module axis cannot be read: 24", [] { use_module(true); },
       [&] { return pax_get_pulse_outmode(kConn, kAxes, &u); }, {}, {}, 24,
       [this] { EXPECT_TRUE(module.blocks().empty()); }},
      {"output mode read", {}, [&] { return pax_get_pulse_outmode(kConn, 2, &u); }, {{1, 0, le(uint32_t{4})}},
       {get_setting(14, 2)}, 0, [&] { EXPECT_EQ(u, 4); }},
      {"fractional number on a moving axis: 22", {}, [] { return pax_set_pulse_fractional_number(kConn, 1, 3); },
       {{3, 0, {0}}}, {done(1)}, 22, {}},
      {"fractional number", {}, [] { return pax_set_pulse_fractional_number(kConn, 1, 3); }, {},
       {done(1), set8(280, 1, 3)}, 0, {}},
      {"planning mode on a moving axis: 4", {}, [] { return pax_set_plan_mode(kConn, 1, 1); }, {{3, 0, {0}}},
       {done(1)}, 4, {}},
      {"counter mode, no guard of its own", {}, [] { return pax_set_counter_inmode(kConn, 1, 2); }, {},
       {set8(15, 1, 2)}, 0, {}},
      {"counter mode on a closed connection: the exchange's 9", {}, [] { return pax_set_counter_inmode(200, 1, 2); },
       {}, {}, 9, {}},
      {"extra encoder mode at 0x80 + axis", {}, [] { return pax_set_extra_encoder_mode(kConn, 1, 2); }, {},
       {set8(15, 0x81, 2)}, 0, {}},
      {"extra encoder mode of axis 64: 2", {}, [] { return pax_set_extra_encoder_mode(kConn, 64, 2); }, {}, {}, 2, {}},
      {"counter reverse", {}, [] { return pax_set_counter_reverse(kConn, 2, 1); }, {}, {set8(48, 2, 1)}, 0, {}},
      {"counter reverse of axis 64 would name an extra encoder: 2", {},
       [] { return pax_set_counter_reverse(kConn, 64, 1); }, {}, {}, 2, {}},
      {"extra counter reverse keeps the high byte", {}, [] { return pax_set_extra_counter_reverse(kConn, 0x0103, 1); },
       {}, {set8(48, 0x0183, 1)}, 0, {}},
      {"extra counter reverse with a low byte of 0x50: 2", {},
       [] { return pax_set_extra_counter_reverse(kConn, 0x50, 1); }, {}, {}, 2, {}},
      {"failed read: the code and 255", [&] { u = 7; }, [&] { return pax_get_counter_reverse(kConn, 2, &u); },
       {{1, 5, {}}}, {get_setting(48, 2)}, 5, [&] { EXPECT_EQ(u, 255); }},
      {"position range limit", {}, [] { return pax_set_position_range_limit(kConn, 3, 1); }, {}, {set8(470, 3, 1)}, 0,
       {}},
      {"S-curve time |s_para|", {}, [] { return pax_set_s_profile(kConn, 1, 1, -0.05); }, {},
       {done(1), set32(63, 1, 50)}, 0, {}},
      {"S-curve of a module axis gets mode 0", [] { use_module(true); },
       [] { return pax_set_s_profile(kConn, kAxes, 1, 0.05); }, {}, {}, 0,
       [this] { EXPECT_EQ(module.blocks(), (std::vector<Regs16>{join({{3, 0}, f32regs(0.05)})})); }},
      {"S-curve read", {}, [&] { return pax_get_s_profile(kConn, 1, 0, &d); }, {{1, 0, le(uint32_t{50})}},
       {get_setting(63, 1)}, 0, [&] { EXPECT_DOUBLE_EQ(d, 0.05); }},
      {"S-curve read without output: nothing read", {}, [] { return pax_get_s_profile(kConn, 1, 0, nullptr); }, {}, {},
       0, {}},
      {"modulo profile", {}, [] { return pax_set_modulo_profile(kConn, 1, 1, 12.5); }, {},
       {packet(804, le(uint32_t{1}, uint32_t{1}, 12.5))}, 0, {}},
  };
  // Two conversions in the table are worth tracing. An S-curve time of -0.05 loses its sign and
  // goes out in thousandths as 50. Extra encoder axes get 0x80 added to the low byte: 1 becomes
  // 0x81 and 0x0103 becomes 0x0183, while a low byte of 64 or 0x50 is refused with 2.
  run(rows);
}

// The combined packet is tried first. If it is answered with 17 at level 4096, the same profile is
// written as separate settings in the order 45, 5, 62, 3, 4, in thousandths. Any other result, or
// 17 at level 4097, is returned as it is.
TEST_F(MotionUnits, ProfileFormsAndTheSettingsFallback) {
  // The inner lambda copies its captures because the parameters are gone by the time the row runs.
  // The deceleration time 0.2 and stop speed 2.0 are fixed here and show up below as 200 in
  // setting 4 and 2000 in setting 62.
  auto set_time = [](double min, double max, double tacc) {
    return [=] { return pax_set_profile_unit(kConn, 1, min, max, tacc, 0.2, 2.0); };
  };
  // The fixed stop speed of 2.0e7 is far above every maximum used below, so each successful row
  // also shows it being limited: with Max_Vel 100 it is sent as 100. The deceleration of -800
  // keeps its sign in the packet, but becomes 800000 as a setting.
  auto set_acc = [](double min, double max) {
    return [=] { return pax_set_profile_unit_acc(kConn, 1, min, max, 500.0, -800.0, 2.0e7); };
  };
  // Repeats the 0.2 and 2.0 of set_time as floats, so the two lambdas must be changed together.
  // The expected values are the caller's own: the time form sends this packet uncapped and with
  // the sign of Tacc, and limits apply only once it falls back to settings.
  const auto f32_390 = [](double min, double max, double tacc) {
    return packet(390, le(uint32_t{1}, float(min), float(max), float(tacc), 0.2f, 2.0f));
  };
  // The cap of 4000000 matters for the 32-bit settings. A Max_Vel of 5000000 would be 5000000000
  // thousandths, beyond the u32 maximum of 4294967295, while the capped value gives 4000000000 and
  // fits. The start speed is limited to Max_Vel in turn, so 200 against 100 is written as 100000.
  const std::vector<Row> rows = {
      {"level 4097: five f64", [] { level(PAX_PROFILE_LEVEL, 4097); }, set_time(1, 100, 0.1), {},
       {done(1), packet(390, le(uint32_t{1}, 1.0, 100.0, 0.1, 0.2, 2.0))}, 0, {}},
      {"level 4096: five f32, negative Tacc sent signed", [] { level(PAX_PROFILE_LEVEL, 4096); },
       set_time(1, 100, -0.1), {}, {done(1), f32_390(1, 100, -0.1)}, 0, {}},
      {"17: settings in order, Max_Vel capped, |Tacc|", {}, set_time(1, 5000000, -0.1), {{390, 17, {}}},
       {done(1), f32_390(1, 5000000, -0.1), set32(45, 1, 1000), set32(5, 1, 4000000000u), set32(62, 1, 2000),
        set32(3, 1, 100), set32(4, 1, 200)},
       0, {}},
      {"17 with Min_Vel above Max_Vel: start speed capped", {}, set_time(200, 100, 0.1), {{390, 17, {}}},
       {done(1), f32_390(200, 100, 0.1), set32(45, 1, 100000), set32(5, 1, 100000), set32(62, 1, 2000),
        set32(3, 1, 100), set32(4, 1, 200)},
       0, {}},
      {"17 then a failing setting stops", {}, set_time(1, 100, 0.1), {{390, 17, {}}, {2, 6, {}}},
       {done(1), f32_390(1, 100, 0.1), set32(45, 1, 1000)}, 6, {}},
      {"another result: no fallback", {}, set_time(1, 100, 0.1), {{390, 5, {}}}, {done(1), f32_390(1, 100, 0.1)}, 5,
       {}},
      {"17 at level 4097: no fallback", [] { level(PAX_PROFILE_LEVEL, 4097); }, set_time(1, 100, 0.1),
       {{390, 17, {}}}, {done(1), packet(390, le(uint32_t{1}, 1.0, 100.0, 0.1, 0.2, 2.0))}, 17, {}},
      {"Max_Vel 0: nothing sent", {}, set_time(1, 0, 0.1), {}, {}, 2, {}},
      {"Max_Vel NaN: nothing sent", {}, set_time(1, kNaN, 0.1), {}, {}, 2, {}},
      {"moving axis: 4", {}, set_time(1, 100, 0.1), {{3, 0, {0}}}, {done(1)}, 4, {}},
      {"module axis", [] { use_module(true); },
       [] { return pax_set_profile_unit(kConn, kAxes, 1, 100, 0.1, 0.2, 2); }, {}, {}, 0,
       [this] {
         // The block starts with the command word 2 and the module's own axis number 0, followed
         // by the five values as register pairs in the order of the arguments. The empty packet
         // list of this row shows that the controller is not asked whether the axis is idle.
         EXPECT_EQ(module.blocks(), (std::vector<Regs16>{join({{2, 0}, f32regs(1), f32regs(100), f32regs(0.1),
                                                               f32regs(0.2), f32regs(2)})}));
       }},
      {"acc form caps before sending", [] { level(PAX_PROFILE_LEVEL, 4097); }, set_acc(9e6, 5000000), {},
       {done(1), packet(392, le(uint32_t{1}, 4000000.0, 4000000.0, 500.0, -800.0, 4000000.0))}, 0, {}},
      {"acc form fallback: 64-bit at 0x40 + axis", {}, set_acc(1, 100), {{392, 17, {}}},
       {done(1), packet(392, le(uint32_t{1}, 1.0f, 100.0f, 500.0f, -800.0f, 100.0f)), set32(45, 1, 1000),
        set32(5, 1, 100000), set32(62, 1, 100000), set64(3, 0x41, 500000), set64(4, 0x41, 800000)},
       0, {}},
  };
  run(rows);
  // The trace line reports the acc form's capped values.
  pax_set_debug_mode(1);
  // Same speeds as the capping row above: 9e6 and 5000000 both come out as 4000000, while the stop
  // speed of 1 is below the limit and stays.
  level(PAX_PROFILE_LEVEL, 4097);
  const auto lines = trace_lines([] { pax_set_profile_unit_acc(kConn, 1, 9e6, 5000000, 500, 800, 1); });
  // This has to be an ASSERT, because lines[0] below would be out of bounds if nothing had been
  // traced.
  ASSERT_EQ(lines.size(), 1u);
  // The source line number is replaced by N before comparing, so moving the traced function within
  // its file does not break this test.
  EXPECT_EQ(without_line_number(lines[0]),
            "src/paxxxx,L:N,pax_set_profile_unit_acc:ConnectNo:7,axis:1,Min_Vel:4000000.000000,"
            "Max_Vel:4000000.000000,acc:500.000000,dec:800.000000,Stop_Vel:1.000000,return:0\r");
}

// When the combined read is answered with 17, five separate settings are read instead. All five
// are read even if one fails: the first failing code is returned, and the failed slots hold the
// all-ones value. Any other failure leaves the outputs alone.
TEST_F(MotionUnits, ProfileReadsAndTheirFallback) {
  // Slots are, in order, start speed, maximum speed, acceleration, deceleration and stop speed,
  // for the time form and the acceleration form alike.
  double v[5];
  const auto reset = [&] { std::fill_n(v, 5, 7.0); };
  auto get_time = [&] { return pax_get_profile_unit(kConn, 1, &v[0], &v[1], &v[2], &v[3], &v[4]); };
  auto get_acc = [&] { return pax_get_profile_unit_acc(kConn, 1, &v[0], &v[1], &v[2], &v[3], &v[4]); };
  // The stop speed, setting 62, is read last here, although the write path sends it third. The
  // scripted answers to command 1 carry no setting number, so they have to be listed in this read
  // order: 45, 5, 3, 4, 62.
  const std::vector<Bytes> time_reads = {packet(391, {1}), get_setting(45, 1), get_setting(5, 1),
                                         get_setting(3, 1), get_setting(4, 1), get_setting(62, 1)};
  const std::vector<Row> rows = {
      {"level 4096: five f32", reset, get_time, {{391, 0, counted(5, 1.0f, 100.0f, 0.5f, 0.25f, 2.0f)}},
       {packet(391, {1})}, 0,
       [&] {
         EXPECT_EQ(v[1], 100.0);
         EXPECT_EQ(v[3], 0.25);
       }},
      {"level 4097: five f64", [&] { reset(), level(PAX_PROFILE_LEVEL, 4097); }, get_acc,
       {{393, 0, counted(10, 1.5, 100.5, 0.5, 0.25, 2.5)}}, {packet(393, {1})}, 0,
       [&] {
         // Ten announced words make five doubles at level 4097. A reader that took the count for
         // the number of entries would refuse this reply.
         EXPECT_EQ(v[0], 1.5);
         EXPECT_EQ(v[4], 2.5);
       }},
      {"17: the settings, u32 thousandths", reset, get_time,
       {{391, 17, {}},
        {1, 0, le(uint32_t{1000})},
        {1, 0, le(uint32_t{100000})},
        {1, 0, le(uint32_t{100})},
        {1, 0, le(uint32_t{200})},
        {1, 0, le(uint32_t{2500})}},
       time_reads, 0,
       [&] {
         // The raw words are divided by 1000: 100000 gives 100.0 and 2500 gives 2.5. The time of
         // 0.1 has no exact binary form, hence the tolerant comparison for it.
         EXPECT_EQ(v[0], 1.0);
         EXPECT_EQ(v[1], 100.0);
         EXPECT_DOUBLE_EQ(v[2], 0.1);
         EXPECT_EQ(v[4], 2.5);
       }},
      {"17 in the acc form: 64-bit reads at 0x40 + axis", reset, get_acc,
       {{393, 17, {}},
        {1, 0, le(uint32_t{0})},
        {1, 0, le(uint32_t{0})},
        {1, 0, le(uint64_t{5000000000})},
        {1, 0, le(uint64_t{8000000})},
        {1, 0, le(uint32_t{2000})}},
       {packet(393, {1}), get_setting(45, 1), get_setting(5, 1), get_setting(3, 0x41), get_setting(4, 0x41),
        get_setting(62, 1)},
       0,
       [&] {
         // 5000000000 does not fit in 32 bits, so 5000000.0 can only come from a true 64-bit read.
         // The settings are addressed as 0x41, that is 0x40 plus axis 1.
         EXPECT_EQ(v[2], 5000000.0);
         EXPECT_EQ(v[3], 8000.0);
         EXPECT_EQ(v[4], 2.0);
       }},
      {"17: first failing read's code, all-ones where it failed", reset, get_time,
       {{391, 17, {}}, {1, 0, le(uint32_t{1000})}, {1, 5, {}}, {1, 0, le(uint32_t{0})}, {1, 9, {}},
        {1, 0, le(uint32_t{0})}},
       time_reads, 5,
       [&] {
         // A failed read counts as 0xFFFFFFFF, and 4294967295 / 1000 is 4294967.295. The second
         // and fourth reads fail with 5 and 9, and the row expects 5, so a later failure must not
         // replace an earlier one.
         EXPECT_EQ(v[0], 1.0);
         EXPECT_DOUBLE_EQ(v[1], 4294967.295);
         EXPECT_DOUBLE_EQ(v[3], 4294967.295);
       }},
      {"another result: outputs untouched", reset, get_time, {{391, 3, {}}}, {packet(391, {1})}, 3,
       [&] { EXPECT_EQ(v[0], 7.0); }},
      {"a count above the room: 2", reset, get_time, {{391, 0, counted(6, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f)}},
       {packet(391, {1})}, 2, [&] { EXPECT_EQ(v[0], 7.0); }},
      {"a count short of five: 503", reset, get_time, {{391, 0, counted(4, 1.0f, 1.0f, 1.0f, 1.0f)}},
       {packet(391, {1})}, 503, [&] { EXPECT_EQ(v[0], 7.0); }},
  };
  run(rows);
}

// Below level 4097 positions travel as i64 thousandths, and from there on as doubles under
// different command numbers. For axis 255 the number of entries written is bounded three ways: by
// axis_count, by what arrived and by the 64 entries of the caller's array.
TEST_F(MotionUnits, PositionsInBothForms) {
  double pos[64];
  // The value 7.0 marks a slot nobody wrote. No scripted reply in this test converts to it, so a
  // slot still at 7.0 shows where writing stopped.
  const auto reset = [&] { std::fill_n(pos, 64, 7.0); };
  // The axis is captured by value because the parameter ends with this call, whereas pos is
  // captured by reference and outlives the run of the table.
  auto get = [&](uint16_t axis) { return [&, axis] { return pax_get_position_unit(kConn, axis, pos); }; };
  const std::vector<Row> rows = {
      {"thousandths on level 4096", reset, get(1), {{11, 0, le(int64_t{-12345})}}, {packet(11, {1})}, 0,
       [&] { EXPECT_DOUBLE_EQ(pos[0], -12.345); }},
      {"doubles on level 4097", [&] { reset(), level(PAX_EXT_CARD_LEVEL, 4097); }, get(1),
       {{871, 0, le(12.5)}}, {packet(871, {1})}, 0, [&] { EXPECT_EQ(pos[0], 12.5); }},
      {"all axes: axis_count entries, the rest untouched", reset, get(255),
       {{11, 0, values<int64_t>({1000, 2000, 3000, 4000, 5000, 6000})}}, {packet(11, {255})}, 0,
       [&] {
         // Six positions arrive but the card has four axes, so index 3 is the last one written and
         // the two surplus values are dropped.
         EXPECT_EQ(pos[3], 4.0);
         EXPECT_EQ(pos[4], 7.0);
       }},
      {"all axes: no more than arrived", reset, get(255), {{11, 0, values<int64_t>({1000, 2000})}},
       {packet(11, {255})}, 0,
       [&] {
         EXPECT_EQ(pos[1], 2.0);
         EXPECT_EQ(pos[2], 7.0);
       }},
      {"all axes with a module: its entries follow",
       [&] {
         // Module positions start at register 200 with two registers per axis. They land behind
         // the card's own axes, so with four of those the pair at 200 goes to pos[4] and the pair
         // at 202 to pos[5].
         reset();
         use_module(true);
         card().net_axis_count = 2;
         module.set(200, join({pairf(1.5f), pairf(2.5f)}));
       },
       get(255), {{11, 0, values<int64_t>({1000, 2000, 3000, 4000})}}, {packet(11, {255})}, 0,
       [&] {
         EXPECT_EQ(pos[4], 1.5);
         EXPECT_EQ(pos[5], 2.5);
         EXPECT_EQ(pos[6], 7.0);
       }},
      {"all axes without a module: no module entries",
       [&] {
         // The axis count of the module is set but the module itself is not in use. The count
         // alone must not make the call add entries.
         reset();
         card().net_axis_count = 2;
       },
       get(255), {{11, 0, values<int64_t>({1000, 2000, 3000, 4000})}}, {packet(11, {255})}, 0,
       [&] { EXPECT_EQ(pos[4], 7.0); }},
      {"module entries never past entry 63",
       [&] {
         // The record claims 63 + 5 = 68 axes, four more than the caller's array holds. Only one
         // slot is left after the first 63.
         reset();
         use_module(true);
         card().axis_count = 63;
         card().net_axis_count = 5;
         module.set(200, pairf(9.5f));
       },
       get(255), {{11, 0, values<int64_t>(std::vector<int64_t>(63, 1000))}}, {packet(11, {255})}, 0,
       [&, this] {
         EXPECT_EQ(pos[63], 9.5);
         // The request to the module is cut as well, not just the copy: one axis, so two registers
         // from 200 instead of ten.
         EXPECT_EQ(module.reads(), (std::vector<std::pair<uint16_t, uint16_t>>{{200, 2}}));
       }},
      {"module axis position", [&] { reset(), use_module(true), module.set(202, pairf(-3.5f)); }, get(kAxes + 1),
       {}, {}, 0, [&] { EXPECT_EQ(pos[0], -3.5); }},
      {"set: thousandths truncated", {}, [] { return pax_set_position_unit(kConn, 1, 1.2345); }, {},
       {done(1), packet(13, le(int64_t{1234}, uint8_t{1}))}, 0, {}},
      {"set on level 4097", [] { level(PAX_EXT_CARD_LEVEL, 4097); },
       [] { return pax_set_position_unit(kConn, 1, 1.2345); }, {}, {done(1), packet(873, le(1.2345, uint8_t{1}))}, 0,
       {}},
      {"set on a moving axis: 4", {}, [] { return pax_set_position_unit(kConn, 1, 1.0); }, {{3, 0, {0}}}, {done(1)},
       4, {}},
      {"set a module axis", [] { use_module(true); }, [] { return pax_set_position_unit(kConn, kAxes, 4.5); }, {}, {},
       0, [this] { EXPECT_EQ(module.blocks(), (std::vector<Regs16>{join({{17, 0}, f32regs(4.5)})})); }},
      {"encoder", reset, [&] { return pax_get_encoder_unit(kConn, 2, pos); }, {{12, 0, le(int64_t{500})}},
       {packet(12, {2})}, 0, [&] { EXPECT_EQ(pos[0], 0.5); }},
      {"encoder failed: 0", reset, [&] { return pax_get_encoder_unit(kConn, 2, pos); }, {{12, 4, {}}},
       {packet(12, {2})}, 4, [&] { EXPECT_EQ(pos[0], 0.0); }},
      {"encoder of all axes failed: axis_count zeros", reset, [&] { return pax_get_encoder_unit(kConn, 255, pos); },
       {{12, 4, {}}}, {packet(12, {255})}, 4,
       [&] {
         // On failure the encoder read clears exactly the slots it would have filled, four here.
         // The position read differs and leaves its output untouched when it fails.
         EXPECT_EQ(pos[3], 0.0);
         EXPECT_EQ(pos[4], 7.0);
       }},
      {"encoder set without idle check", [] { level(PAX_EXT_CARD_LEVEL, 4097); },
       [] { return pax_set_encoder_unit(kConn, 2, -1.0); }, {}, {packet(874, le(-1.0, uint8_t{2}))}, 0, {}},
      {"work position", reset, [&] { return pax_get_workpos_unit(kConn, 0, pos); }, {{10, 0, le(int64_t{-1})}},
       {packet(10, {0})}, 0, [&] { EXPECT_EQ(pos[0], -0.001); }},
      {"work position set needs an idle axis", {}, [] { return pax_set_workpos_unit(kConn, 0, 2.0); }, {},
       {done(0), packet(16, le(int64_t{2000}, uint8_t{0}))}, 0, {}},
      {"target", [&] { reset(), level(PAX_EXT_CARD_LEVEL, 4097); }, [&] { return pax_get_target_position_unit(kConn, 3, pos); },
       {{875, 0, le(8.25)}}, {packet(875, {3})}, 0, [&] { EXPECT_EQ(pos[0], 8.25); }},
      {"target of axis 64: 2 before any exchange", reset, [&] { return pax_get_target_position_unit(kConn, 64, pos); },
       {}, {}, 2, [&] { EXPECT_EQ(pos[0], 7.0); }},
      {"position ex", reset, [&] { return pax_get_position_ex_unit(kConn, 3, pos); }, {{489, 0, le(6.5)}},
       {packet(489, le(uint16_t{3}))}, 0, [&] { EXPECT_EQ(pos[0], 6.5); }},
      {"encoder ex of axis = axis_count: 2", reset, [&] { return pax_get_encoder_ex_unit(kConn, kAxes, pos); }, {}, {},
       2, {}},
      {"encoder ex with 65 axes: 2", [] { card().axis_count = 65; },
       [&] { return pax_get_encoder_ex_unit(kConn, 1, pos); }, {}, {}, 2, {}},
  };
  // Setting 1.2345 shows the rounding rule: 1234.5 thousandths is cut to 1234, not rounded up. At
  // level 4097 the double is sent unchanged. Position and work position are set only on an idle
  // axis, while the encoder is set without asking.
  run(rows);
  // The code for a missing output differs by function, 9 for position and work position but 2 for
  // the encoder. Callers may depend on either, so the difference is fixed here.
  EXPECT_EQ(pax_get_position_unit(kConn, 1, nullptr), 9);
  EXPECT_EQ(pax_get_workpos_unit(kConn, 1, nullptr), 9);
  EXPECT_EQ(pax_get_encoder_unit(kConn, 1, nullptr), 2);
  EXPECT_EQ(pax_get_position_ex_unit(255, 1, pos), 9);
}

// The same four bytes from command 18 are read as u32 thousandths on model 260 and as a float
// elsewhere. The wrong branch would still return a number, just not the right one, so each form
// has its own row.
TEST_F(MotionUnits, SpeedAndExtraEncoder) {
  double speed[64];
  int32_t count = 0;
  const auto reset = [&] { std::fill_n(speed, 64, 7.0); };
  const std::vector<Row> rows = {
      {"model 260: thousandths", [&] { reset(), card().firmware_id = kModel260; },
       [&] { return pax_read_current_speed_unit(kConn, 1, speed); }, {{18, 0, le(uint32_t{1500})}},
       {packet(18, {1})}, 0, [&] { EXPECT_EQ(speed[0], 1.5); }},
      {"other models: f32", reset, [&] { return pax_read_current_speed_unit(kConn, 1, speed); },
       {{18, 0, le(1500.25f)}}, {packet(18, {1})}, 0, [&] { EXPECT_EQ(speed[0], 1500.25); }},
      {"all axes, zeroed first", reset, [&] { return pax_read_current_speed_unit(kConn, 255, speed); },
       {{18, 0, le(1.0f, 2.0f)}}, {packet(18, {255})}, 0,
       [&] {
         // Two of four axes arrived. All four slots are zeroed before the copy, so the missing
         // axes read as 0.0 and not as their old content, and slot 4, past axis_count, is not
         // touched.
         EXPECT_EQ(speed[1], 2.0);
         EXPECT_EQ(speed[2], 0.0);
         EXPECT_EQ(speed[4], 7.0);
       }},
      {"extra encoder x 1000 in 64 bits", {}, [] { return pax_set_extra_encoder(kConn, 1, INT32_MAX); }, {},
       {packet(1027, le(int64_t{INT32_MAX} * 1000, uint8_t{1}))}, 0, {}},
      {"extra encoder unscaled on level 4097", [] { level(PAX_EXTRA_ENCODER_LEVEL, 4097); },
       [] { return pax_set_extra_encoder(kConn, 1, -5); }, {}, {packet(1027, le(int64_t{-5}, uint8_t{1}))}, 0, {}},
      {"extra encoder read / 1000", {}, [&] { return pax_get_extra_encoder(kConn, 1, &count); },
       {{1026, 0, le(int64_t{-12345})}}, {packet(1026, {1})}, 0, [&] { EXPECT_EQ(count, -12); }},
      {"extra encoder read, low 32 bits on level 4097", [] { level(PAX_EXTRA_ENCODER_LEVEL, 4097); },
       [&] { return pax_get_extra_encoder(kConn, 1, &count); }, {{1026, 0, le(int64_t{0x100000005})}},
       {packet(1026, {1})}, 0, [&] { EXPECT_EQ(count, 5); }},
  };
  // The extra encoder is scaled in 64 bits: INT32_MAX * 1000 is 2147483647000, which would
  // overflow an int. Reading divides and drops the fraction, so -12345 gives -12. At level 4097
  // nothing is scaled and the low 32 bits are returned, so 0x100000005 gives 5.
  run(rows);
  uint64_t raw[64] = {};
  // Five values for four axes. Since raw starts at zero, raw[4] still being 0 proves the fifth was
  // not copied.
  fake.on_reply(11, 0, values<int64_t>({1, 2, 3, 4, 5}));
  EXPECT_EQ(RVPAX_Motion_GetPulsePositon(kConn, 11, 255, raw), 0);  // axis_count entries
  EXPECT_EQ(raw[3], 4u);
  EXPECT_EQ(raw[4], 0u);
  EXPECT_EQ(RVPAX_Motion_GetPulsePositon(kConn, 11, 255, nullptr), 2);
  // The caller names the command here, and the value is passed on as 64 raw bits without scaling.
  // All eight bytes differ, so a swapped or cut value would show in the packet comparison.
  EXPECT_EQ(RVPAX_Motion_SetEncoderPositon(kConn, 874, 2, 0x0102030405060708), 0);
  EXPECT_EQ(unstamped(fake.requests().back().packet), packet(874, le(uint64_t{0x0102030405060708}, uint8_t{2})));
}

// The limits are written first and the enable, setting 9, last, so a write that fails on the way
// ends the call before the limits are switched on. Model 260 takes i32 thousandths: 3e6 would be
// 3000000000, above 2147483647, and is refused before the axis is even asked whether it is idle.
TEST_F(MotionUnits, SoftLimitsAndCompensation) {
  uint16_t en = 0, src = 0, act = 0;
  double n = 0, p = 0;
  const std::vector<Row> rows = {
      {"model 260: i32 limits, then action, source, enable", [] { card().firmware_id = kModel260; },
       [] { return pax_set_softlimit_unit(kConn, 1, 1, 1, 2, -1.5, 2.5); }, {},
       {done(1), set_packet(11, 1, int32_t{-1500}), set_packet(10, 1, int32_t{2500}), set8(16, 1, 2), set8(1, 1, 1),
        set8(9, 1, 1)},
       0, {}},
      {"other models: i64 limits", {}, [] { return pax_set_softlimit_unit(kConn, 1, 1, 0, 2, -1.5, 2.5); }, {},
       {done(1), set_packet(11, 1, int64_t{-1500}), set_packet(10, 1, int64_t{2500}), set8(16, 1, 2), set8(1, 1, 0),
        set8(9, 1, 1)},
       0, {}},
      {"equal limits: 2", {}, [] { return pax_set_softlimit_unit(kConn, 1, 1, 0, 0, 2.5, 2.5); }, {}, {}, 2, {}},
      {"moving axis: 22", {}, [] { return pax_set_softlimit_unit(kConn, 1, 1, 0, 0, -1, 1); }, {{3, 0, {0}}},
       {done(1)}, 22, {}},
      {"limit beyond i32 on model 260: 2", [] { card().firmware_id = kModel260; },
       [] { return pax_set_softlimit_unit(kConn, 1, 1, 0, 0, -1, 3e6); }, {}, {}, 2, {}},
      {"a failing write stops and is returned", {}, [] { return pax_set_softlimit_unit(kConn, 1, 1, 0, 0, -1, 1); },
       {{2, 0, {}}, {2, 8, {}}}, {done(1), set_packet(11, 1, int64_t{-1000}), set_packet(10, 1, int64_t{1000})}, 8,
       {}},
      {"module axis", [] { use_module(true); }, [] { return pax_set_softlimit_unit(kConn, kAxes, 1, 1, 2, -1, 1); },
       {}, {}, 0,
       [this] {
         // After command 14 and module axis 0 come enable, source and action, then both limits as
         // register pairs and three zero registers. The order of the flags is that of the
         // arguments, not that of the settings written for a card axis.
         EXPECT_EQ(module.blocks(),
                   (std::vector<Regs16>{join({{14, 0, 1, 1, 2}, f32regs(-1), f32regs(1), {0, 0, 0}})}));
       }},
      {"read on model 260", [] { card().firmware_id = kModel260; },
       [&] { return pax_get_softlimit_unit(kConn, 1, &en, &src, &act, &n, &p); },
       {{1, 0, le(uint32_t{1})}, {1, 0, le(uint32_t{0})}, {1, 0, le(uint32_t{2})}, {1, 0, le(int32_t{-1500})},
        {1, 0, le(int32_t{2500})}},
       {get_setting(9, 1), get_setting(1, 1), get_setting(16, 1), get_setting(11, 1), get_setting(10, 1)}, 0,
       [&] {
         // The replies are used up in the order of the requests: enable, source, action, negative
         // limit, positive limit. Changing the read order in the code means reordering them here
         // as well.
         EXPECT_EQ(en, 1);
         EXPECT_EQ(act, 2);
         EXPECT_EQ(n, -1.5);
         EXPECT_EQ(p, 2.5);
       }},
      {"read with a failure: its code, all-ones value", {},
       [&] { return pax_get_softlimit_unit(kConn, 1, &en, &src, &act, &n, &p); },
       {{1, 0, le(uint32_t{1})}, {1, 5, {}}, {1, 0, le(uint32_t{2})}, {1, 0, le(int64_t{-1500})},
        {1, 0, le(int64_t{2500})}},
       {get_setting(9, 1), get_setting(1, 1), get_setting(16, 1), get_setting(11, 1), get_setting(10, 1)}, 5,
       [&] {
         // The failed read shows as 255 although the output has 16 bits. The remaining settings
         // are still read, so the limit fetched after the failure is valid, yet the call as a
         // whole returns 5.
         EXPECT_EQ(src, 255);
         EXPECT_EQ(n, -1.5);
       }},
      {"backlash", {}, [] { return pax_set_backlash_unit(kConn, 1, 0.25); }, {}, {setf(2, 1, 0.25f)}, 0, {}},
      {"backlash of a module axis", [] { use_module(true); }, [] { return pax_set_backlash_unit(kConn, kAxes, 0.25); },
       {}, {}, 0, [this] { EXPECT_EQ(module.blocks(), (std::vector<Regs16>{join({{19, 0}, f32regs(0.25)})})); }},
      {"count error allowance", {}, [] { return pax_set_pulse_encoder_count_error_unit(kConn, 1, 0.5); }, {},
       {setf(270, 1, 0.5f)}, 0, {}},
      {"interpolation compensation: two i32", {}, [] { return pax_set_interp_compensation(kConn, 1, 1.5, -0.02); }, {},
       {set_packet(307, 1, int32_t{1500}), set_packet(308, 1, int32_t{-20})}, 0, {}},
      {"interpolation compensation of axis 64: 2", {}, [] { return pax_set_interp_compensation(kConn, 64, 1, 1); },
       {}, {}, 2, {}},
      {"interpolation compensation read", {}, [&] { return pax_get_interp_compensation(kConn, 1, &n, &p); },
       {{1, 0, le(int32_t{-1500})}, {1, 0, le(int32_t{20})}}, {get_setting(307, 1), get_setting(308, 1)}, 0,
       [&] {
         EXPECT_EQ(n, -1.5);
         EXPECT_DOUBLE_EQ(p, 0.02);
       }},
      {"lead-screw enable", {}, [] { return pax_enable_leadscrew_comp(kConn, 1, 1); }, {}, {set8(234, 1, 1)}, 0, {}},
      {"count error actions", {}, [] { return pax_set_encoder_count_error_action_config(kConn, 3, 4); }, {},
       {packet(263, {3, 4})}, 0, {}},
      {"count error actions read: 12 bytes, payload zero", {}, [&] {
         // The outputs can live inside the lambda because this row checks only the request. Six
         // zero payload bytes and a six-byte header make the 12 bytes in its name.
         uint8_t a = 0, b = 0;
         return pax_get_encoder_count_error_action_config(kConn, &a, &b);
       }, {{264, 0, {1, 2}}}, {packet(264, Bytes(6, 0))}, 0, {}},
  };
  run(rows);
  // Tracing is switched on only after the table has run, so the lines collected below come from
  // single, known calls. Comparing with a whole vector also fails if a call traces more than one
  // line.
  pax_set_debug_mode(1);
  EXPECT_EQ(trace_lines([] { pax_set_interp_compensation(kConn, 1, 1.5, 0.02); }),
            std::vector<std::string>{"pax_set_interp_compensation(ConnectNo=7,axis=1,comp_value=1.500000,comp_time=0.020000)=0"});
  EXPECT_EQ(trace_lines([] { pax_set_pulse_encoder_count_error_unit(kConn, 1, 0.5); }),
            std::vector<std::string>{"hov_set_pulse_encoder_count_error_unit(ConnectNo=7,axis=1,error=0.500000)=0"});
}

// A successful call returns the state from the reply, so failure codes are moved up by 10000 to
// keep the two apart: 17 becomes 10017 and a short reply, 503, becomes 10503. This holds for a bad
// connection number too, 9 becoming 10009.
TEST_F(MotionUnits, CountErrorCheckOffsetsFailures) {
  double a = 7, b = 7;
  // Four zero bytes, the axis as u16 at offset 4, then 18 zero bytes: 24 in all.
  const Bytes request = cat(Bytes(4, 0), cat(le(uint16_t{2}), Bytes(18, 0)));
  // The state is the second u16, followed by two doubles, 20 bytes together. With 19 bytes the
  // last double is incomplete, and then neither output may be written.
  const Bytes answer = le(uint16_t{0}, uint16_t{3}, 1.5, -2.5);
  const std::vector<Row> rows = {
      {"state returned", {}, [&] { return pax_check_pulse_encoder_count_error_unit(kConn, 2, &a, &b); },
       {{259, 0, answer}}, {packet(259, request)}, 3,
       [&] {
         EXPECT_EQ(a, 1.5);
         EXPECT_EQ(b, -2.5);
       }},
      {"failure r: r + 10000", {}, [&] { return pax_check_pulse_encoder_count_error_unit(kConn, 2, &a, &b); },
       {{259, 17, {}}}, {packet(259, request)}, 10017, {}},
      {"one byte short: 10503, outputs untouched", [&] { a = b = 7; },
       [&] { return pax_check_pulse_encoder_count_error_unit(kConn, 2, &a, &b); },
       {{259, 0, Bytes(answer.begin(), answer.end() - 1)}}, {packet(259, request)}, 10503,
       [&] { EXPECT_EQ(a, 7); }},
      {"empty reply: 10503", [&] { a = b = 7; },
       [&] { return pax_check_pulse_encoder_count_error_unit(kConn, 2, &a, &b); }, {{259, 0, {}}},
       {packet(259, request)}, 10503, [&] { EXPECT_EQ(b, 7); }},
      {"connect_no 255: 10009", {}, [&] { return pax_check_pulse_encoder_count_error_unit(255, 2, &a, &b); }, {}, {},
       10009, {}},
  };
  run(rows);
  EXPECT_EQ(request.size() + 6, 30u);
}

TEST_F(MotionUnits, LeadscrewTablesAreBoundedByPacketAndReply) {
  // One entry more than a packet may carry. The tables really hold 505 values, so the refusal of
  // 505 entries comes from the count and the test itself reads no memory past the end.
  std::vector<double> t1(505, 0.5), t2(505, -0.5);
  // The layout is axis, count, two doubles, then the entries as floats: 20 bytes plus 4 per entry,
  // or 2036 for the largest table of 504. All entries are equal, as in t1 and t2, and 0.5 converts
  // to float exactly.
  const auto table_packet = [](uint16_t command, uint16_t n, float entry) {
    Bytes p = le(uint16_t{1}, n, 1.5, 2.5);
    for (uint16_t i = 0; i < n; ++i) put(p, entry);
    return packet(command, p);
  };
  const std::vector<Row> rows = {
      {"two tables, the doubles in both", {},
       [&] { return pax_set_leadscrew_comp_config_unit(kConn, 1, 2, t1.data(), t2.data(), 1.5, 2.5); }, {},
       {table_packet(457, 2, 0.5f), table_packet(458, 2, -0.5f)}, 0, {}},
      {"504 entries fit a packet", {},
       [&] { return pax_set_leadscrew_comp_config_unit(kConn, 1, 504, t1.data(), t2.data(), 1.5, 2.5); }, {},
       {table_packet(457, 504, 0.5f), table_packet(458, 504, -0.5f)}, 0, {}},
      {"505 entries: 2", {},
       [&] { return pax_set_leadscrew_comp_config_unit(kConn, 1, 505, t1.data(), t2.data(), 1.5, 2.5); }, {}, {}, 2,
       {}},
      {"missing table: 2", {},
       [&] { return pax_set_leadscrew_comp_config_unit(kConn, 1, 2, t1.data(), nullptr, 1.5, 2.5); }, {}, {}, 2, {}},
      {"first table refused: the second is not sent", {},
       [&] { return pax_set_leadscrew_comp_config_unit(kConn, 1, 2, t1.data(), t2.data(), 1.5, 2.5); },
       {{457, 5, {}}}, {table_packet(457, 2, 0.5f)}, 5, {}},
  };
  // The tables go out as two packets, 457 and then 458. The inputs are checked before the first
  // one, so a missing second table sends nothing at all, while a refusal of the first packet stops
  // the second.
  run(rows);
  uint16_t n = 0;
  double first[504] = {}, second[504] = {}, a = 0, b = 0;
  // The fixed part of a reply: a u16, the entry count and two doubles, 20 bytes before the first
  // entry.
  const Bytes head = le(uint16_t{0}, uint16_t{2}, 1.5, 2.5);
  fake.on_reply(459, 0, cat(head, le(0.25f, 0.75f)));
  fake.on_reply(460, 0, cat(head, le(-0.25f, -0.75f)));
  EXPECT_EQ(pax_get_leadscrew_comp_config_unit(kConn, 1, &n, first, second, &a, &b), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(first[1], 0.75);
  EXPECT_EQ(second[1], -0.75);
  EXPECT_EQ(b, 2.5);
  fake.on_reply(460, 0, cat(head, le(-0.25f)));  // announces two entries, carries one
  // A marker that differs from the announced count of 2. The reply to 459 is still the good one,
  // so n staying at 9 shows that the count is stored only after both tables have passed.
  n = 9;
  EXPECT_EQ(pax_get_leadscrew_comp_config_unit(kConn, 1, &n, first, second, &a, &b), 503);
  EXPECT_EQ(n, 9);
  // At 19 bytes the reply ends inside the second double. The length has to be checked before the
  // count is used, as it has to be for the empty reply below.
  fake.on_reply(459, 0, Bytes(head.begin(), head.end() - 1));
  EXPECT_EQ(pax_get_leadscrew_comp_config_unit(kConn, 1, &n, first, second, &a, &b), 503);
  fake.on_reply(459, 0, {});
  EXPECT_EQ(pax_get_leadscrew_comp_config_unit(kConn, 1, &n, first, second, &a, &b), 503);
  EXPECT_EQ(n, 9);
}

// Every reader is given a reply it can decode, a marker for its outputs and two checks: one for
// the complete reply and one for when too little arrived. Most leave the output alone in the
// second case, but encoder and speed report 0.
TEST_F(MotionUnits, FixedOffsetReadersCheckWhatArrived) {
  double d = 0, e = 0, f = 0;
  uint16_t u = 0;
  uint8_t x = 0, y = 0;
  int32_t i = 0;
  // The markers 7.0 and 77 differ from every value the complete replies decode to, so "not
  // written" and "written correctly" cannot be confused.
  const auto sentinels = [&] {
    d = e = f = 7.0;
    u = 77;
    x = y = 77;
    i = 77;
  };
  // Looks at d alone. Readers whose outputs are other variables need a check of their own, as the
  // extra encoder and the count error actions have.
  const auto untouched = [&] { EXPECT_EQ(d, 7.0); };
  const std::vector<Reader> readers = {
      {"command position", 11, le(int64_t{2000}), sentinels, [&] { return pax_get_position_unit(kConn, 1, &d); },
       [&] { EXPECT_EQ(d, 2.0); }, untouched},
      {"encoder (0 in every case)", 12, le(int64_t{2000}), sentinels, [&] { return pax_get_encoder_unit(kConn, 1, &d); },
       [&] { EXPECT_EQ(d, 2.0); }, [&] { EXPECT_EQ(d, 0.0); }},
      {"work position", 10, le(int64_t{2000}), sentinels, [&] { return pax_get_workpos_unit(kConn, 1, &d); },
       [&] { EXPECT_EQ(d, 2.0); }, untouched},
      {"target", 15, le(int64_t{2000}), sentinels, [&] { return pax_get_target_position_unit(kConn, 1, &d); },
       [&] { EXPECT_EQ(d, 2.0); }, untouched},
      {"position ex", 489, le(2.0), sentinels, [&] { return pax_get_position_ex_unit(kConn, 1, &d); },
       [&] { EXPECT_EQ(d, 2.0); }, untouched},
      {"speed (0 first)", 18, le(2.0f), sentinels, [&] { return pax_read_current_speed_unit(kConn, 1, &d); },
       [&] { EXPECT_EQ(d, 2.0); }, [&] { EXPECT_EQ(d, 0.0); }},
      {"extra encoder", 1026, le(int64_t{2000}), sentinels, [&] { return pax_get_extra_encoder(kConn, 1, &i); },
       [&] { EXPECT_EQ(i, 2); }, [&] { EXPECT_EQ(i, 77); }},
      {"count error actions", 264, {3, 4}, sentinels,
       [&] { return pax_get_encoder_count_error_action_config(kConn, &x, &y); },
       [&] {
         EXPECT_EQ(x, 3);
         EXPECT_EQ(y, 4);
       },
       [&] { EXPECT_EQ(x, 77); }},
      {"modulo: counted enable and speed", 805, counted(3, int32_t{1}, 12.5), sentinels,
       [&] { return pax_get_modulo_profile(kConn, 1, &u, &d); },
       [&] {
         // Three words are announced: one for the i32 enable flag and two for the double.
         EXPECT_EQ(u, 1);
         EXPECT_EQ(d, 12.5);
       },
       untouched, 2},
      {"profile limit: counted three doubles", 801, counted(6, 1.0, 2.0, 3.0), sentinels,
       [&] { return pax_get_profile_limit_unit(kConn, 1, &d, &e, &f); }, [&] { EXPECT_EQ(f, 3.0); }, untouched, 2},
      {"profile: counted five f32", 391, counted(5, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f), sentinels,
       [&] { return pax_get_profile_unit(kConn, 1, &d, nullptr, nullptr, nullptr, &e); },
       [&] {
         // The three outputs in the middle are null and are simply skipped. The last one must
         // still receive the fifth value, so skipping an output must not shift the ones behind it.
         EXPECT_EQ(d, 1.0);
         EXPECT_EQ(e, 5.0);
       },
       untouched, 2},
  };
  check_readers(readers);
}

// The target and the current position are read by the host and compared in units. The result is 1
// when they are close enough and 0 for everything else, including failed reads and bad arguments,
// so a caller cannot tell these apart.
TEST_F(MotionUnits, HostSidePositionCheck) {
  // The target comes from command 15 and must be scripted first, as it is read first. The position
  // comes from 11 for the command position or from 12 for the encoder.
  auto target_and = [](uint16_t command, int64_t target, int64_t position) {
    return std::vector<Reply>{{15, 0, le(target)}, {command, 0, le(position)}};
  };
  // Runs as the preparation of a row, so the stored factor and error are in place before the check
  // reads them.
  const auto band = [](double factor, double error) {
    return [=] { EXPECT_EQ(pax_set_factor_error_unit(kConn, 1, factor, error), 0); };
  };
  const auto check = [](uint16_t source) { return [=] { return pax_check_done_pos(kConn, 1, source); }; };
  const std::vector<Row> rows = {
      {"command position within the band", band(5, 0.5), check(0), target_and(11, 10000, 9600),
       {packet(15, {1}), packet(11, {1})}, 1, {}},
      {"encoder with its factor", band(2, 0.01), check(1), target_and(12, 10000, 5000),
       {packet(15, {1}), packet(12, {1})}, 1, {}},
      {"stored factor 0 is taken as 1", band(0, 0.01), [] { return pax_check_success_encoder(kConn, 1); },
       target_and(12, 10000, 10000), {packet(15, {1}), packet(12, {1})}, 1, {}},
      {"negative band counts as its size", band(1, -1), [] { return pax_check_success_pulse(kConn, 1); },
       target_and(11, 10900, 10100), {packet(15, {1}), packet(11, {1})}, 1, {}},
      {"failed target read", band(1, 1), check(0), {{15, 5, {}}}, {packet(15, {1})}, 0, {}},
      {"failed position read", band(1, 1), check(0), {{15, 0, le(int64_t{0})}, {11, 5, {}}},
       {packet(15, {1}), packet(11, {1})}, 0, {}},
      {"axis = axis_count: 0, nothing sent", {}, [] { return pax_check_done_pos(kConn, kAxes, 0); }, {}, {}, 0, {}},
      {"a check already running: 0 at once", [] { card().check_done_busy[1] = 1; }, check(0), {}, {}, 0, {}},
  };
  // The factor applies to the encoder only. With factor 2 an encoder at 5.0 matches a target of
  // 10.0, whereas the command position 9.6 passes against 10.0 with factor 5 because the factor is
  // ignored and 0.4 is within 0.5. For the negative band, 10.9 - 10.1 = 0.8 lies within 1.
  run(rows);
  // A deviation below one unit no longer passes by truncation: 10.9 against 10.1 with band 0
  // is polled for about 100 ms and fails; so does a NaN band.
  for (const double error : {0.0, kNaN}) {
    base_card();
    pax_set_factor_error_unit(kConn, 1, 1, error);
    // The difference is 0.8 units, which whole numbers would turn into 10 against 10. A NaN band
    // makes the comparison false every time, so it ends in the same timeout.
    fake.on_reply(15, 0, le(int64_t{10900}));
    fake.on_reply(11, 0, le(int64_t{10100}));
    clear();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(pax_check_done_pos(kConn, 1, 0), 0);
    // The bound is one millisecond below the nominal 100. There is no upper bound, so a slow
    // machine cannot fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(99));
    // One round takes two requests, target and position, so more than two means the check really
    // polled again.
    EXPECT_GT(fake.requests().size(), 2u);
    // The flag must be cleared on the timeout path too. If it stayed set, each later check of this
    // axis would return 0 at once, as in the last row of the table.
    EXPECT_EQ(card().check_done_busy[1], 0);
  }
  EXPECT_EQ(pax_check_success_pulse(255, 1), 0);
  EXPECT_EQ(pax_check_success_encoder(255, 1), 0);
  double factor = 0, error = 0;
  // Unlike the checks above, storing and reading the band report bad arguments with 9. The values
  // stored below are exact in binary, so they can be compared for equality.
  EXPECT_EQ(pax_set_factor_error_unit(kConn, kAxes, 1, 1), 9);
  EXPECT_EQ(pax_get_factor_error_unit(255, 0, &factor, &error), 9);
  EXPECT_EQ(pax_set_factor_error_unit(kConn, 2, 1.5, 0.25), 0);
  EXPECT_EQ(pax_get_factor_error_unit(kConn, 2, &factor, &error), 0);
  EXPECT_EQ(factor, 1.5);
  EXPECT_EQ(error, 0.25);
}

// Holds one check inside its first exchange and starts a second one for the same axis meanwhile.
// The second must return 0 without waiting and without sending, and the first must finish
// undisturbed.
TEST_F(MotionUnits, ConcurrentCheckOfTheSameAxisReturnsAtOnce) {
  std::promise<void> inside;
  std::promise<void> release;
  // A shared future can be copied into the handler, which a plain future does not allow.
  std::shared_future<void> released = release.get_future().share();
  fake.on(15, [&, released](const Request& r) {
    // A promise can be set once; a second call throws. The handler may therefore serve a single
    // request, and it is replaced below before the axis is checked again.
    inside.set_value();
    released.wait();
    return reply_ok(r, le(int64_t{1000}));
  });
  fake.on_reply(11, 0, le(int64_t{1000}));
  pax_set_factor_error_unit(kConn, 1, 1, 0.5);
  // Starts at 9, which is neither of the two results, so a thread that stored nothing would be
  // noticed.
  uint16_t first = 9;
  std::thread t([&] { first = pax_check_done_pos(kConn, 1, 0); });
  // Waits until the thread is inside the target read and so past the point where it marks the axis
  // busy. Without this the second check could run first and the outcome would depend on
  // scheduling.
  inside.get_future().wait();
  EXPECT_EQ(pax_check_done_pos(kConn, 1, 0), 0);  // busy: no exchange of its own
  release.set_value();
  // The join has to come before first is read, as it is what makes the thread's write visible
  // here.
  t.join();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(fake.requests_for(15).size(), 1u);
  fake.on_reply(15, 0, le(int64_t{1000}));
  EXPECT_EQ(pax_check_done_pos(kConn, 1, 0), 1);  // the flag was cleared
}

// These functions answer 24 whatever the arguments. Valid output pointers are passed so that the
// code cannot be mistaken for a refusal of null.
TEST_F(MotionUnits, OlderEntryPointsSendNothing) {
  long l = 0;
  uint16_t u = 0;
  double d = 0;
  EXPECT_EQ(pax_get_position(kConn, 0, &l), 24);
  EXPECT_EQ(pax_set_position(kConn, 0, 1), 24);
  EXPECT_EQ(pax_get_target_position(kConn, 0, &l), 24);
  // This one returns the speed itself, so the code comes back as the double 24.0 and looks like a
  // speed to a caller who does not know.
  EXPECT_EQ(pax_read_current_speed(kConn, 0), 24.0);
  EXPECT_EQ(pax_get_encoder(kConn, 0, &l), 24);
  EXPECT_EQ(pax_set_encoder(kConn, 0, 1), 24);
  EXPECT_EQ(pax_set_profile(kConn, 0, 1, 2, 0.1, 0.1, 1), 24);
  EXPECT_EQ(pax_get_profile(kConn, 0, &l, &l, &d, &d, &l), 24);
  EXPECT_EQ(pax_set_softlimit(kConn, 0, 1, 0, 0, -1, 1), 24);
  EXPECT_EQ(pax_get_softlimit(kConn, 0, &u, &u, &u, &l, &l), 24);
  EXPECT_EQ(pax_set_backlash(kConn, 0, 1), 24);
  EXPECT_EQ(pax_get_backlash(kConn, 0, &l), 24);
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace paxtest
