// Axis signals through the fake controller and module: settings, module routing, IO map forms,
// pins, status words, golden packets, readers against short replies, traces, obsolete calls.
#include <cmath>
#include <limits>

#include "pax/pax_axis_config.h"
#include "test_motion_fixture.h"
#include "test_trace_lines.h"

namespace paxtest {
namespace {

// Range tests written as plain comparisons do not catch NaN. It stands in for a tolerance and for
// a filter time below, and both calls must answer 2 without a packet.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Bytes value32(uint32_t v) { return le(v); }
// Setting reads use command 1; this is its successful answer with the value as a 32-bit word.
Reply setting_value(uint32_t v) { return {1, 0, value32(v)}; }

// Axes below the axis count are served by the controller through packets, and those from the axis
// count upward by the module through registers. The fixture's members receive the outputs from
// both routes, so that rows can compare them after the call.
class AxisSignals : public MotionTest {
 protected:
  uint16_t a = 0, b = 0, c = 0;
  double d = 0;
  // The status calls with an output write 64 bits, so they need a member of their own.
  uint64_t word = 0;

  // Presets differ from the values the replies carry, which makes an output that was not written
  // visible. The argument sets the three words; d is fixed at 99.
  void outputs(uint16_t v) { a = b = c = v, d = 99.0; }
  // A module that answers every getter block with the given result registers from 3.
  void module_answers(const Regs16& results) {
    // The handler runs later, during the call under test, when the argument of this function may
    // be gone. It therefore holds a copy of the results. Its return value is the module's status:
    // 0 is success, while a handler further down returns 0x8005 and the caller gets 5.
    module.on_command([results](const Regs16&, std::array<uint16_t, 65536>& regs) -> uint16_t {
      for (size_t i = 0; i < results.size(); ++i) regs[3 + i] = results[i];
      return 0;
    });
  }
};

// ---- signal modes ----

TEST_F(AxisSignals, ModeSettersWriteTheirSettingsInOrderOrRouteToTheModule) {
  // A row that needs the module has to switch it on itself. The row for an extension axis without
  // a module relies on it being off.
  const auto module_on = [] { use_module(true); };
  // Builds a closing check that compares the blocks the module received. The expected list is
  // copied into the inner lambda, which outlives this call.
  const auto blocks = [this](std::vector<Regs16> expected) {
    return [this, expected] { EXPECT_EQ(module.blocks(), expected); };
  };
  // For the controller, the order of the writes is part of the expectation, and it differs between
  // signals: limits and alarm write the enable first, the emergency stop writes its level first.
  // For the module, one block carries a function number, the module axis and the arguments, so
  // axis kAxes + 2 becomes module axis 2 in {5, 2, 1}. Index 255 is accepted for limits and
  // emergency stop but refused for the index pulse. Values are checked before the first write, so
  // a bad stop mode does not leave the enable already changed.
  const std::vector<Row> rows = {
      {"limits: 39 enable, 37 level, 17 stop mode", {}, [] { return pax_set_el_mode(kConn, 2, 1, 0, 3); }, {},
       {set8(39, 2, 1), set8(37, 2, 0), set8(17, 2, 3)}, 0, {}},
      {"limits on all axes: index 255", {}, [] { return pax_set_el_mode(kConn, 255, 1, 1, 1); }, {},
       {set8(39, 255, 1), set8(37, 255, 1), set8(17, 255, 1)}, 0, {}},
      {"limit level 4: nothing sent", {}, [] { return pax_set_el_mode(kConn, 2, 1, 4, 0); }, {}, {}, 2, {}},
      {"limit enable 4: nothing sent", {}, [] { return pax_set_el_mode(kConn, 2, 4, 0, 0); }, {}, {}, 2, {}},
      {"limit stop mode 4: nothing sent", {}, [] { return pax_set_el_mode(kConn, 2, 0, 0, 4); }, {}, {}, 2, {}},
      {"the first failure stops the run", {},
       [] { return pax_set_el_mode(kConn, 2, 1, 0, 3); }, {{2, 0, {}}, {2, 17, {}}},
       {set8(39, 2, 1), set8(37, 2, 0)}, 17, {}},
      {"axis = axis_count: module axis 0", module_on, [] { return pax_set_el_mode(kConn, kAxes, 1, 2, 3); }, {}, {},
       0, blocks({{12, 0, 1, 2, 3}})},
      {"extension axis without module: 2", {}, [] { return pax_set_el_mode(kConn, kAxes, 1, 2, 3); }, {}, {}, 2, {}},
      {"alarm: 32 enable then 31 level", {}, [] { return pax_set_alm_mode(kConn, 3, 1, 0, 7); }, {},
       {set8(32, 3, 1), set8(31, 3, 0)}, 0, {}},
      {"alarm on the module carries the action", module_on, [] { return pax_set_alm_mode(kConn, kAxes + 1, 1, 0, 7); },
       {}, {}, 0, blocks({{20, 1, 1, 0, 7}})},
      {"alarm level 256 would travel as 0: 2", {}, [] { return pax_set_alm_mode(kConn, 3, 1, 256, 0); }, {}, {}, 2,
       {}},
      {"emergency stop: 38 level then 43 enable", {}, [] { return pax_set_emg_mode(kConn, 0, 1, 0); }, {},
       {set8(38, 0, 0), set8(43, 0, 1)}, 0, {}},
      {"emergency stop all axes", {}, [] { return pax_set_emg_mode(kConn, 255, 0, 1); }, {},
       {set8(38, 255, 1), set8(43, 255, 0)}, 0, {}},
      {"emergency stop on the module", module_on, [] { return pax_set_emg_mode(kConn, kAxes, 1, 0); }, {}, {}, 0,
       blocks({{13, 0, 1, 0}})},
      {"home level: 26; the filter is not sent", {}, [] { return pax_set_home_pin_logic(kConn, 1, 1, 0.5); }, {},
       {set8(26, 1, 1)}, 0, {}},
      {"home level on the module: no filter register", module_on,
       [] { return pax_set_home_pin_logic(kConn, kAxes + 2, 1, 0.5); }, {}, {}, 0, blocks({{5, 2, 1}})},
      {"index pulse: 49 mode then 50 level", {}, [] { return pax_set_ez_mode(kConn, 1, 1, 2, 0.1); }, {},
       {set8(49, 1, 2), set8(50, 1, 1)}, 0, {}},
      {"index pulse takes no all-axes index", {}, [] { return pax_set_ez_mode(kConn, 255, 1, 2, 0.1); }, {}, {}, 2,
       {}},
      {"index pulse axis 64 would name a coordinate system", [] { card().axis_count = 64; },
       [] { return pax_set_ez_mode(kConn, 64, 1, 2, 0); }, {}, {}, 2, {}},
      {"in-position: 28 enable then 27 level", {}, [] { return pax_set_inp_mode(kConn, 3, 1, 0); }, {},
       {set8(28, 3, 1), set8(27, 3, 0)}, 0, {}},
      {"servo ready: 80 first then 79 second", {}, [] { return pax_set_rdy_mode(kConn, 2, 5, 6); }, {},
       {set8(80, 2, 5), set8(79, 2, 6)}, 0, {}},
      {"decelerate-stop input: 83 level then 84 enable", {}, [] { return pax_set_io_dstp_mode(kConn, 2, 1, 0); }, {},
       {set8(83, 2, 0), set8(84, 2, 1)}, 0, {}},
      {"limits for connect_no 255: 9", {}, [] { return pax_set_el_mode(255, 0, 0, 0, 0); }, {}, {}, 9, {}},
  };
  run(rows);
}

// Setters end at the first failure, but these getters carry on: a failed controller read stores
// 255 in its own output, the remaining reads are still made, and the code of the failure is
// returned.
TEST_F(AxisSignals, ModeGettersDeliverEveryReadAndTheFirstFailure) {
  // The scripted replies are used in the order of the reads. The order of the outputs can differ
  // from it: the decelerate-stop getter reads the level from 83 first, yet delivers the enable
  // from 84 in its first output.
  const std::vector<Row> rows = {
      {"limits: 39, 37, 17", [this] { outputs(77); },
       [this] { return pax_get_el_mode(kConn, 2, &a, &b, &c); }, {setting_value(1), setting_value(2), setting_value(3)},
       {get_setting(39, 2), get_setting(37, 2), get_setting(17, 2)}, 0,
       [this] { EXPECT_EQ(std::vector<uint16_t>({a, b, c}), std::vector<uint16_t>({1, 2, 3})); }},
      {"a failed read delivers 255 and its code, the others still read", [this] { outputs(77); },
       [this] { return pax_get_el_mode(kConn, 2, &a, &b, &c); },
       {setting_value(1), {1, 17, {}}, setting_value(3)},
       {get_setting(39, 2), get_setting(37, 2), get_setting(17, 2)}, 17,
       [this] { EXPECT_EQ(std::vector<uint16_t>({a, b, c}), std::vector<uint16_t>({1, 255, 3})); }},
      {"limits of a module axis", [this] { outputs(77), use_module(true), module_answers({3, 2, 1}); },
       [this] { return pax_get_el_mode(kConn, kAxes + 1, &a, &b, &c); }, {}, {}, 0,
       [this] {
         // Function 108 with module axis 1, which is kAxes + 1 less the axis count.
         EXPECT_EQ(module.blocks(), (std::vector<Regs16>{{108, 1}}));
         EXPECT_EQ(std::vector<uint16_t>({a, b, c}), std::vector<uint16_t>({3, 2, 1}));
       }},
      {"a failing module leaves the outputs", [this] {
         // The module answers a getter in one exchange, so a failure leaves the three outputs as
         // they were. This differs from the controller route, where a failed read stores 255.
         outputs(77), use_module(true);
         module.on_command([](const Regs16&, std::array<uint16_t, 65536>&) -> uint16_t { return 0x8005; });
       },
       [this] { return pax_get_el_mode(kConn, kAxes, &a, &b, &c); }, {}, {}, 5,
       [this] { EXPECT_EQ(std::vector<uint16_t>({a, b, c}), std::vector<uint16_t>({77, 77, 77})); }},
      {"limits of axis 255 go nowhere without a module", [this] { outputs(77); },
       [this] { return pax_get_el_mode(kConn, 255, &a, &b, &c); }, {}, {}, 2,
       [this] { EXPECT_EQ(a, 77); }},
      {"alarm: 32, 31; the action stays for a controller axis", [this] { outputs(77); },
       [this] { return pax_get_alm_mode(kConn, 1, &a, &b, &c); }, {setting_value(1), setting_value(0)},
       {get_setting(32, 1), get_setting(31, 1)}, 0,
       [this] { EXPECT_EQ(std::vector<uint16_t>({a, b, c}), std::vector<uint16_t>({1, 0, 77})); }},
      {"alarm of a module axis brings the action", [this] { outputs(77), use_module(true), module_answers({1, 1, 4}); },
       [this] { return pax_get_alm_mode(kConn, kAxes, &a, &b, &c); }, {}, {}, 0,
       [this] {
         // Here c is written, while the controller row above leaves it at 77.
         EXPECT_EQ(module.blocks(), (std::vector<Regs16>{{111, 0}}));
         EXPECT_EQ(std::vector<uint16_t>({a, b, c}), std::vector<uint16_t>({1, 1, 4}));
       }},
      {"emergency stop: 43, 38", [this] { outputs(77); }, [this] { return pax_get_emg_mode(kConn, 3, &a, &b); },
       {setting_value(1), setting_value(0)}, {get_setting(43, 3), get_setting(38, 3)}, 0,
       [this] { EXPECT_EQ(std::vector<uint16_t>({a, b}), std::vector<uint16_t>({1, 0})); }},
      {"home level: 26 and filter 0", [this] { outputs(77); },
       [this] { return pax_get_home_pin_logic(kConn, 0, &a, &d); }, {setting_value(1)}, {get_setting(26, 0)}, 0,
       [this] { EXPECT_EQ(a, 1); EXPECT_EQ(d, 0.0); }},
      {"home level of a module axis: filter 0", [this] { outputs(77), use_module(true), module_answers({1}); },
       [this] { return pax_get_home_pin_logic(kConn, kAxes, &a, &d); }, {}, {}, 0,
       [this] {
         // The module supplies one register for the level. The filter was preset to 99, so the 0
         // is written by the getter itself.
         EXPECT_EQ(module.blocks(), (std::vector<Regs16>{{104, 0}}));
         EXPECT_EQ(a, 1); EXPECT_EQ(d, 0.0);
       }},
      {"index pulse: 50 level, 49 mode, filter 0", [this] { outputs(77); },
       [this] { return pax_get_ez_mode(kConn, 1, &a, &b, &d); }, {setting_value(1), setting_value(2)},
       {get_setting(50, 1), get_setting(49, 1)}, 0,
       [this] { EXPECT_EQ(a, 1); EXPECT_EQ(b, 2); EXPECT_EQ(d, 0.0); }},
      {"in-position: 28, 27", [this] { outputs(77); }, [this] { return pax_get_inp_mode(kConn, 1, &a, &b); },
       {setting_value(0), setting_value(1)}, {get_setting(28, 1), get_setting(27, 1)}, 0,
       [this] { EXPECT_EQ(a, 0); EXPECT_EQ(b, 1); }},
      {"servo ready: 80, 79", [this] { outputs(77); }, [this] { return pax_get_rdy_mode(kConn, 1, &a, &b); },
       {setting_value(5), setting_value(6)}, {get_setting(80, 1), get_setting(79, 1)}, 0,
       [this] { EXPECT_EQ(a, 5); EXPECT_EQ(b, 6); }},
      {"decelerate-stop input: 83 level, 84 enable", [this] { outputs(77); },
       [this] { return pax_get_io_dstp_mode(kConn, 1, &a, &b); }, {setting_value(0), setting_value(1)},
       {get_setting(83, 1), get_setting(84, 1)}, 0, [this] { EXPECT_EQ(a, 1); EXPECT_EQ(b, 0); }},
      {"null outputs are skipped, the reads still made", {},
       [] { return pax_get_el_mode(kConn, 1, nullptr, nullptr, nullptr); },
       {setting_value(1), setting_value(1), setting_value(1)},
       {get_setting(39, 1), get_setting(37, 1), get_setting(17, 1)}, 0, {}},
  };
  run(rows);
  // Without a connection check of its own the getter lets the exchange answer: 9 and 255s.
  outputs(77);
  EXPECT_EQ(pax_get_inp_mode(300, 1, &a, &b), 9);
  EXPECT_EQ(std::vector<uint16_t>({a, b}), std::vector<uint16_t>({255, 255}));
  outputs(77);
  EXPECT_EQ(pax_get_ez_mode(300, 1, &a, &b, &d), 9);
  // Same bad connection, different result: this getter returns before it stores anything, where
  // the one above stored 255.
  EXPECT_EQ(a, 77);
}

// ---- servo parameters and exact stop ----

TEST_F(AxisSignals, ServoParameterPacketsAreGolden) {
  // The 300 in the middle does not fit in the single byte an input has in the packet.
  const uint16_t list[] = {5, 300, 7};
  // The same length as the list above but with values that fit, so the two rows differ in nothing
  // but the value that is refused.
  const uint16_t small[] = {5, 6, 7};
  // The width of a field decides what is refused: the in-position check has a 16-bit axis and
  // accepts 300, while the return deviation has an 8-bit axis and refuses 256. Offsets and sizes
  // in the row names include six bytes before the payload, so error protection is 6 + 1 + 1 + 8 +
  // 8 = 24 bytes. A missing list is accepted when the input count is 0, because nothing is sent
  // then; with a count of 1 it gives code 2.
  const std::vector<Row> rows = {
      {"in-position check: u16 axis, u16 enable, two f64", {},
       [] { return pax_set_sinp_param_unit(kConn, 300, 1, 0.25, 1.5); }, {},
       {packet(620, le(uint16_t{300}, uint16_t{1}, 0.25, 1.5))}, 0, {}},
      {"in-position check refuses NaN", {}, [] { return pax_set_sinp_param_unit(kConn, 1, 1, kNaN, 1.5); }, {}, {},
       2, {}},
      {"error band: u16 axis, f64 at 8, u16 cycles at 16", {},
       [] { return pax_set_axis_err_band_unit(kConn, 2, 0.125, 9); }, {},
       {packet(622, le(uint16_t{2}, 0.125, uint16_t{9}))}, 0, {}},
      {"return deviation: u8 axis, u8 enable, f64 at 8", {},
       [] { return pax_set_el_ret_deviation_unit(kConn, 3, 1, -2.5); }, {},
       {packet(442, le(uint8_t{3}, uint8_t{1}, -2.5))}, 0, {}},
      {"return deviation axis 256: 2", {}, [] { return pax_set_el_ret_deviation_unit(kConn, 256, 1, 1.0); }, {}, {},
       2, {}},
      {"error protection: 24 bytes", {}, [] { return pax_set_grant_error_protect_unit(kConn, 1, 2, 0.5, 4.0); }, {},
       {packet(453, le(uint8_t{1}, uint8_t{2}, 0.5, 4.0))}, 0, {}},
      {"exact stop: six bytes then the inputs", {},
       [=] { return pax_set_io_exactstop(kConn, 2, 3, small, 1, 0, 2, 1); },
       {}, {packet(260, {2, 3, 1, 0, 2, 1, 5, 6, 7})}, 0, {}},
      {"exact stop: an input above 255 is refused", {},
       [=] { return pax_set_io_exactstop(kConn, 2, 3, list, 1, 0, 2, 1); },
       {}, {}, 2, {}},
      {"exact stop on no inputs: nothing sent", {},
       [] { return pax_set_io_exactstop(kConn, 2, 0, nullptr, 1, 0, 2, 1); },
       {}, {}, 0, {}},
      {"exact stop on 33 inputs: 2", {}, [=] { return pax_set_io_exactstop(kConn, 2, 33, small, 1, 0, 2, 1); }, {},
       {}, 2, {}},
      {"exact stop without its list: 2", {}, [] { return pax_set_io_exactstop(kConn, 2, 1, nullptr, 1, 0, 2, 1); }, {},
       {}, 2, {}},
  };
  run(rows);
}

// ---- IO map ----

TEST_F(AxisSignals, IoMapFormFollowsTheLevelAndTranslatesMapTypes) {
  // Returns the call for axis 2 and signal 5 with the map arguments copied in, because the row
  // runs it after this lambda has returned.
  const auto map = [](uint16_t type, uint16_t index, double filter) {
    return [=] { return pax_set_axis_io_map(kConn, 2, 5, type, index, filter); };
  };
  // 4097 is the first level with the extended form; the row for 4096 tests the last one with the
  // short form.
  const auto newer = [] { level(PAX_IO_MAP_LEVEL, 4097); };
  // The part both forms share: four zero bytes, the axis with a zero byte behind it, the signal
  // and the translated map type. Index and filter follow it.
  const auto head = [](uint8_t wire) { return cat(Bytes(4, 0), {2, 0, 5, wire}); };
  // The filter is given in seconds and sent as whole milliseconds: 0.0125 s is 12.5 ms and travels
  // as 12. The short form has one byte for the index, so 256 is refused there, while the extended
  // form carries 300 in two bytes.
  const std::vector<Row> rows = {
      {"level 4096: short form, type 7 travels as 3, 0.0125 s as 12 ms", [] { level(PAX_IO_MAP_LEVEL, 4096); },
       map(7, 9, 0.0125), {}, {packet(133, cat(head(3), le(uint8_t{9}, uint32_t{12})))}, 0, {}},
      {"level 4097: extended form, 16-bit index", newer, map(3, 300, 1.0), {},
       {packet(133, cat(head(5), le(uint16_t{300}, uint32_t{1000})))}, 0, {}},
      {"short form refuses an index above 255", {}, map(3, 256, 0), {}, {}, 2, {}},
      {"map type 8: 2", {}, map(8, 0, 0), {}, {}, 2, {}},
      {"negative filter: 2", {}, map(0, 0, -0.5), {}, {}, 2, {}},
      {"NaN filter: 2", newer, map(0, 0, kNaN), {}, {}, 2, {}},
  };
  run(rows);
  // The rows changed the level. The loop below expects the one-byte index and needs the card in
  // its starting state.
  base_card();
  // Every API type and its wire value.
  const uint8_t wire[] = {0, 1, 2, 5, 6, 7, 9, 3};
  // The position in the table is the API type. Types 0 to 2 are sent unchanged, but 3 becomes 5
  // and 7 becomes 3, so sending the type untranslated would select a different signal.
  for (uint16_t t = 0; t < 8; ++t) {
    clear();
    EXPECT_EQ(pax_set_axis_io_map(kConn, 1, 0, t, 0, 0), 0);
    // 13 bytes in total: eight for the shared part, one for the index and four for the filter.
    EXPECT_EQ(packets(), std::vector<Bytes>{packet(133, cat(Bytes(4, 0), {1, 0, 0, wire[t], 0, 0, 0, 0, 0}))});
  }
}

TEST_F(AxisSignals, IoMapReadsTranslateBackAndFallBackToTheSignalDefault) {
  // A wire value that has an API type is translated whatever the signal is. For one without, such
  // as 4 or 8, the result depends on the signal.
  struct Case {
    uint16_t io_type;
    uint8_t wire;
    uint16_t expected;  // 77: left as it was
  };
  // The first three cases reverse the write table: 3 gives 7, 9 gives 6, 5 gives 3. Wire value 8
  // has no API type and falls back by signal: signal 5 gives 4, signal 6 gives 5, signals 3, 4 and
  // 7 give 6. Signal 9 has no default, so its output stays at 77, yet the known wire value 2 is
  // still translated for it.
  const Case cases[] = {{0, 3, 7}, {2, 9, 6}, {5, 5, 3}, {5, 8, 4}, {6, 8, 5}, {0, 8, 0}, {1, 8, 1}, {2, 4, 2},
                        {3, 8, 6}, {4, 8, 6}, {7, 8, 6}, {9, 8, 77}, {9, 2, 2}};
  // Index width is the one difference between the two reply forms, so the same cases must give the
  // same map types in both.
  for (const bool newer : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::to_string(k.io_type) + " wire " + std::to_string(k.wire) + (newer ? " extended" : ""));
      level(PAX_IO_MAP_LEVEL, newer ? 4097 : 4096);
      // 44 is the low byte of 300. A reader that took one byte of the extended index would deliver
      // 44 and fail the check.
      const Bytes index = newer ? le(uint16_t{300}) : Bytes{44};
      // The wire type is the fourth byte of the reply; the index and the filter in milliseconds
      // follow it.
      fake.on_reply(134, 0, cat(cat(Bytes(3, 0), {k.wire}), cat(index, le(uint32_t{12}))));
      clear();
      // Reset for each case, because the signal without a default is recognised by a still being
      // 77.
      a = b = 77, d = 99;
      EXPECT_EQ(pax_get_axis_io_map(kConn, 1, k.io_type, &a, &b, &d), 0);
      EXPECT_EQ(a, k.expected);
      EXPECT_EQ(b, newer ? 300 : 44);
      // The filter comes back as 12 ms converted to seconds, so the comparison allows for
      // floating-point rounding.
      EXPECT_DOUBLE_EQ(d, 0.012);
      // The read request ends with the signal number. It has the same length in both forms, as it
      // carries no index.
      EXPECT_EQ(packets(), std::vector<Bytes>{packet(134, cat(Bytes(4, 0), {1, 0, static_cast<uint8_t>(k.io_type)}))});
    }
  }
}

// ---- pins ----

TEST_F(AxisSignals, PinsCarryTheirSignalNumbers) {
  // The three writers share one command; the signal number in the first payload byte tells them
  // apart.
  struct Write {
    uint16_t (*call)(uint16_t, uint16_t, uint16_t);
    uint8_t signal;
  };
  for (const Write& w : {Write{pax_write_sevon_pin, 10}, Write{pax_write_erc_pin, 11}, Write{pax_write_sen_pin, 13}}) {
    clear();
    EXPECT_EQ(w.call(kConn, 3, 1), 0);
    // The level travels in one byte, where 256 would arrive as 0 and switch the pin the other way.
    EXPECT_EQ(w.call(kConn, 3, 256), 2);
    EXPECT_EQ(packets(), std::vector<Bytes>{packet(505, {w.signal, 3, 1})});
  }
  // Each signal has a call that returns the level itself, and all but one also have a form that
  // returns a code and stores the level.
  struct Read {
    uint16_t (*level)(uint16_t, uint16_t);
    uint16_t (*ex)(uint16_t, uint16_t, uint16_t*);
    uint8_t signal;
  };
  // Both forms of a signal must send the same number. The entry with nullptr has no second form
  // and leaves the loop body early.
  const Read reads[] = {{pax_read_sevon_pin, pax_read_sevon_pin_ex, 10}, {pax_read_rdy_pin, pax_read_rdy_pin_ex, 6},
                        {pax_read_erc_pin, pax_read_erc_pin_ex, 11},     {pax_read_sen_pin, nullptr, 13},
                        {pax_read_alarm_pin, pax_read_alarm_pin_ex, 5},  {pax_read_inp_pin, pax_read_inp_pin_ex, 7},
                        {pax_read_org_pin, pax_read_org_pin_ex, 2},      {pax_read_elp_pin, pax_read_elp_pin_ex, 0},
                        {pax_read_eln_pin, pax_read_eln_pin_ex, 1},      {pax_read_emg_pin, pax_read_emg_pin_ex, 3},
                        {pax_read_ez_pin, pax_read_ez_pin_ex, 9}};
  for (const Read& r : reads) {
    SCOPED_TRACE(static_cast<int>(r.signal));
    fake.on_reply(506, 0, {0});
    clear();
    // A reply of 0 is used here because 1 is also what a failed read reports; a level of 1 would
    // not show that the reply was used.
    EXPECT_EQ(r.level(kConn, 2), 0);
    EXPECT_EQ(packets(), std::vector<Bytes>{packet(506, {r.signal, 2})});
    fake.on_reply(506, 17);
    EXPECT_EQ(r.level(kConn, 2), 1);  // a failed read reports 1
    EXPECT_EQ(r.level(kConn, 256), 1);
    if (r.ex == nullptr) continue;
    a = 77;
    EXPECT_EQ(r.ex(kConn, 2, &a), 17);
    // The form with an output keeps failure apart from level: the code is returned and the old
    // value stays.
    EXPECT_EQ(a, 77);
    fake.on_reply(506, 0, {1});
    EXPECT_EQ(r.ex(kConn, 2, &a), 0);
    EXPECT_EQ(a, 1);
  }
  // With a bad connection this call returns the code 9 itself, not the 1 it reports for a failed
  // exchange. A caller that tests for nonzero cannot tell it from a high level.
  EXPECT_EQ(pax_read_sevon_pin(255, 0), 9);
  // A fieldbus drive reports servo-on inverted.
  for (const uint32_t bus : {1u, 2u, 3u}) {
    card().bus_kind = bus;
    fake.on_reply(506, 0, {1});
    a = 77;
    EXPECT_EQ(pax_read_sevon_pin_ex(kConn, 0, &a), 0);
    EXPECT_EQ(a, bus == 3 ? 1 : 0) << bus;
  }
}

// ---- status words ----

// Reply bytes 10..26 of command 69, all set to fill.
Bytes state_block(uint8_t fill) { return Bytes(17, fill); }

// Both words are built from the same state bytes but with opposite tests: the IO status sets a bit
// where its byte is 0, the enable status where its byte is 1. A byte with another value sets the
// bit in neither.
TEST_F(AxisSignals, StatusWordsTakeEachBitFromItsStateByte) {
  // Indexed by status bit, holding the position in the reply. The block starts at reply byte 10,
  // so bit 0 is taken from byte 11, which is block[1].
  const size_t byte_of_bit[] = {11, 15, 14, 20, 10, 12, 24, 23, 13, 22, 21, 26};
  fake.on_reply(69, 0, state_block(0));
  EXPECT_EQ(pax_axis_io_status(kConn, 1), 0xFFFu);
  fake.on_reply(69, 0, state_block(1));
  EXPECT_EQ(pax_axis_io_enable_status(kConn, 1), 0xFFFu);
  EXPECT_EQ(pax_axis_io_status(kConn, 1), 0u);
  for (size_t k = 0; k < std::size(byte_of_bit); ++k) {
    SCOPED_TRACE(k);
    // Filling with 7 keeps the other bits clear in both words, so the expected value is exactly
    // the one bit under test.
    Bytes block = state_block(7);
    block[byte_of_bit[k] - 10] = 0;
    fake.on_reply(69, 0, block);
    EXPECT_EQ(pax_axis_io_status(kConn, 2), 1u << k);
    block[byte_of_bit[k] - 10] = 1;
    fake.on_reply(69, 0, block);
    EXPECT_EQ(pax_axis_io_enable_status(kConn, 2), 1u << k);
  }
  clear();
  pax_axis_io_status(kConn, 2);
  pax_axis_io_enable_status(kConn, 2);
  // The enable status asks with the top bit of the axis byte set: 2 + 0x80 = 0x82.
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(69, {2}), packet(69, {0x82})}));
}

TEST_F(AxisSignals, StatusWordRoutes) {
  // The word comes from one of three sources: a ready-made 16-bit word for firmware 0x132, the
  // state bytes for other firmware, or a register pair for a module axis. The first row uses
  // 0x7132 and a later test uses 0x132; both select the word form, so the leading digit plays no
  // part.
  const std::vector<Row> rows = {
      {"firmware 0x132 answers the word itself", [] { card().firmware_id = 0x7132; },
       [this] { return pax_axis_io_status_ex(kConn, 1, &word); }, {{69, 0, le(uint16_t{0x0A5A})}}, {packet(69, {1})},
       0, [this] { EXPECT_EQ(word, 0x0A5Au); }},
      {"axis = axis_count reads the module's pair", [this] { use_module(true), module.set(400, pair32(0x12345)); },
       [this] { return pax_axis_io_status_ex(kConn, kAxes, &word); }, {}, {}, 0,
       [this] {
         // 0x12345 needs more than 16 bits, so the check fails if one register of the pair is
         // dropped.
         EXPECT_EQ(word, 0x12345u);
         EXPECT_EQ(module.reads(), (std::vector<std::pair<uint16_t, uint16_t>>{{400, 2}}));
       }},
      {"connect_no 255: 9", [this] { word = 77; }, [this] { return pax_axis_io_status_ex(255, 1, &word); }, {}, {}, 9,
       [this] { EXPECT_EQ(word, 77u); }},
      {"enable status of a module axis: 2, no traffic", [this] { use_module(true), word = 77; },
       [this] { return pax_axis_io_enable_status_ex(kConn, kAxes, &word); }, {}, {}, 2,
       [this] {
         // Four views of a refusal: the form with an output returns a code and keeps the old word,
         // while the plain form reports all ones. All ones is distinct from a real result, which
         // uses 12 bits at most. For connection 255 this form returns 2, where the IO status form
         // returns 9.
         EXPECT_EQ(word, 77u);
         EXPECT_EQ(pax_axis_io_enable_status(kConn, kAxes), 0xFFFFFFFFu);
         EXPECT_EQ(pax_axis_io_enable_status(255, 0), 0xFFFFFFFFu);
         EXPECT_EQ(pax_axis_io_enable_status_ex(255, 0, &word), 2);
       }},
      {"a failed exchange: 0 and its code", {}, [this] { return pax_axis_io_status_ex(kConn, 1, &word); },
       {{69, 17, {}}}, {packet(69, {1})}, 17, [] { EXPECT_EQ(pax_axis_io_status(255, 1), 0u); }},
  };
  run(rows);
}

// ---- readers ----

TEST_F(AxisSignals, ReadersAgainstExactShortAndEmptyReplies) {
  // Static, so that lambdas without a capture can reach it. It holds the axis number and 13 state
  // bytes.
  static uint8_t states[14];
  const auto untouched = [this] { EXPECT_EQ(a, 77); EXPECT_EQ(b, 77); EXPECT_EQ(c, 77); EXPECT_EQ(d, 99.0); };
  // 0xEE lies outside the values placed in the block below, so an entry that was not written can
  // be recognised.
  const auto reset = [this] { outputs(77), word = 77, std::fill(std::begin(states), std::end(states), 0xEE); };
  Bytes block(17);
  // Distinct values show where each entry was taken from, and none of them is 0 or 1, so both
  // status words must come out as 0.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0x40 + i);  // reply byte 10 + i
  // The complete replies have the minimum length their reader accepts: 13 bytes for the plain
  // states and the limit pair, 17 for the reordered states and the status words. The limit pair
  // takes 0x44 and 0x45, which are reply bytes 14 and 15. An output may be null, as in the
  // in-position check, where the last value is skipped.
  const std::vector<Reader> readers = {
      {"plain state block", 69, Bytes(block.begin(), block.begin() + 13), reset,
       [] { return RVPAXReadAxisStates(kConn, 3, states); },
       [] {
         EXPECT_EQ(states[0], 3);
         // Entry 0 is the axis, so entry i holds the state byte at i - 1.
         for (int i = 1; i < 14; ++i) EXPECT_EQ(states[i], 0x40 + i - 1) << i;
       },
       [] { EXPECT_EQ(states[0], 0xEE); }},
      {"reordered state block", 69, block, reset, [] { return RVPAXReadAxisStates_HOVQ(kConn, 3, states); },
       [] {
         // After the first six state bytes the order changes: entries 7 to 11 come from reply
         // bytes 20, 22, 21, 23 and 24, entry 12 is 0, and entry 13 comes from byte 26. Reply
         // bytes 16 to 19 and 25 are not delivered.
         const Bytes expected = {3, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x4A, 0x4C, 0x4B, 0x4D, 0x4E, 0, 0x50};
         EXPECT_EQ(Bytes(states, states + 14), expected);
       },
       [] { EXPECT_EQ(states[0], 0xEE); }},
      {"limit pair", 69, Bytes(block.begin(), block.begin() + 13), reset,
       [] { return RVPAXReadElStates(kConn, 1, &states[0], &states[1]); },
       [] { EXPECT_EQ(states[0], 0x44); EXPECT_EQ(states[1], 0x45); }, [] { EXPECT_EQ(states[0], 0xEE); }},
      {"IO status", 69, block, reset, [this] { return pax_axis_io_status_ex(kConn, 1, &word); },
       [this] { EXPECT_EQ(word, 0u); }, [this] { EXPECT_EQ(word, 77u); }},
      {"enable status", 69, block, reset, [this] { return pax_axis_io_enable_status_ex(kConn, 1, &word); },
       [this] { EXPECT_EQ(word, 0u); }, [this] { EXPECT_EQ(word, 77u); }},
      {"in-position check", 621, le(uint16_t{1}, 0.25, 1.5), reset,
       [this] { return pax_get_sinp_param_unit(kConn, 2, &a, &d, nullptr); },
       [this] { EXPECT_EQ(a, 1); EXPECT_EQ(d, 0.25); }, untouched},
      {"error band", 623, le(0.125, uint16_t{9}), reset,
       [this] { return pax_get_axis_err_band_unit(kConn, 2, &d, &a); },
       [this] { EXPECT_EQ(d, 0.125); EXPECT_EQ(a, 9); }, untouched},
      {"return deviation", 443, cat({0, 1}, le(-2.5)), reset,
       [this] { return pax_get_el_ret_deviation_unit(kConn, 2, &a, &d); },
       [this] { EXPECT_EQ(a, 1); EXPECT_EQ(d, -2.5); }, untouched},
      {"error protection", 454, cat({0, 2}, le(0.5, 4.0)), reset,
       [this] {
         // Local because the fixture has one double. It is tested just on success, since this
         // lambda also runs against cut replies.
         double second = 0;
         const int rc = pax_get_grant_error_protect_unit(kConn, 2, &a, &d, &second);
         if (rc == 0) {
           EXPECT_EQ(second, 4.0);
         }
         return rc;
       },
       [this] { EXPECT_EQ(a, 2); EXPECT_EQ(d, 0.5); }, untouched},
      {"IO map, short form", 134, cat({0, 0, 0, 5, 44}, le(uint32_t{12})), reset,
       [this] { return pax_get_axis_io_map(kConn, 1, 2, &a, &b, &d); },
       [this] { EXPECT_EQ(a, 3); EXPECT_EQ(b, 44); EXPECT_DOUBLE_EQ(d, 0.012); }, untouched},
      {"IO map, extended form", 134, cat({0, 0, 0, 5}, le(uint16_t{300}, uint32_t{12})),
       [reset] { reset(), level(PAX_IO_MAP_LEVEL, 4097); },
       [this] { return pax_get_axis_io_map(kConn, 1, 2, &a, &b, &d); },
       [this] { EXPECT_EQ(a, 3); EXPECT_EQ(b, 300); EXPECT_DOUBLE_EQ(d, 0.012); }, untouched},
      {"pin level", 506, {1}, reset, [this] { return pax_read_org_pin_ex(kConn, 1, &a); },
       [this] { EXPECT_EQ(a, 1); }, untouched},
  };
  check_readers(readers);
  // The word form of firmware 0x132 needs its two bytes too.
  for (const Bytes& cut : {Bytes{0x5A}, Bytes{}}) {
    // Selects the word form, where two bytes are a complete answer. One byte, or none, gives 503
    // and leaves word at its preset.
    card().firmware_id = 0x132;
    fake.on_reply(69, 0, cut);
    word = 77;
    EXPECT_EQ(pax_axis_io_status_ex(kConn, 1, &word), 503);
    EXPECT_EQ(word, 77u);
  }
  // Fixed records longer than their buffer are refused like the byte-run senders refuse them.
  fake.on_reply(621, 0, cat(le(uint16_t{1}, 0.25, 1.5), {0}));
  outputs(77);
  // The record is 2 + 8 + 8 = 18 bytes and the reply has 19. Code 100 marks a reply that is too
  // long, as opposed to 503 for one that is too short.
  EXPECT_EQ(pax_get_sinp_param_unit(kConn, 2, &a, &d, nullptr), 100);
  EXPECT_EQ(a, 77);
  EXPECT_EQ(RVPAXReadAxisStates(kConn, 1, nullptr), 2);
  EXPECT_EQ(RVPAXReadHomeState(kConn, 1, nullptr), 2);
  // Two outputs are required here, and giving one of them is not enough.
  EXPECT_EQ(RVPAXReadHandWheelStates(kConn, 1, states, nullptr), 2);
}

// ---- traces and obsolete entry points ----

TEST_F(AxisSignals, TraceLinesInTheirExactText) {
  pax_set_debug_mode(1);
  // Setting writes succeed from here on.
  fake.on_reply(2, 0);
  // Setting reads deliver 1, which is where enable:1 and logic:1 in the third expected line come
  // from.
  fake.on_reply(1, 0, le(uint32_t{1}));
  const auto lines = trace_messages(captured([this] {
    pax_set_el_mode(kConn, 2, 1, 0, 3);
    pax_set_inp_mode(kConn, 3, 1, 0);
    pax_get_io_dstp_mode(kConn, 1, &a, &b);
    pax_set_axis_io_map(kConn, 1, 2, 8, 0, 0.5);  // refused without a line
    pax_set_axis_io_map(kConn, 1, 2, 7, 4, 0.5);
    pax_set_rdy_mode(kConn, 1, 1, 1);  // no line
    pax_read_org_pin(kConn, 1);        // no line
  }));
  // The map line shows the caller's type 7 and not the 3 that is sent, and the filter in seconds
  // with six decimals. Its text is split over two literals that join into one line, so five traced
  // calls, one of them refused, give four entries.
  const std::vector<std::string> expected = {
      "src/paxxxx,L:n,pax_set_el_mode:ConnectNo:7,axis:2,enable:1,el_logic:0,el_mode:3,return:0\r",
      "src/paxxxx,L:n,pax_set_inp_mode:ConnectNo:7,axis:3,enable:1,inp_logic:0,return:0\r",
      "src/paxxxx,L:n,pax_get_io_dstp_mode:ConnectNo:7,axis:1,enable:1,logic:1,return:0\r",
      "src/paxxxx,L:n,pax_set_axis_io_map:ConnectNo:7,axis:1,IoType:2,MapIoType:7,MapIoIndex:4,Filter:0.500000,"
      "return:0\r",
  };
  EXPECT_EQ(lines, expected);
}

// Setters, getters and pin calls are mixed here because the rule is the same for them: code 24,
// and no request to the controller.
TEST_F(AxisSignals, ObsoleteEntryPointsAnswer24WithoutTraffic) {
  uint16_t u = 0;
  uint32_t t = 0;
  double f = 0;
  // Stored as int so that results of different integer types fit in one array and one loop can
  // compare them.
  const int results[] = {
      pax_set_erc_mode(kConn, 0, 1, 1, 1, 1), pax_get_erc_mode(kConn, 0, &u, &u, &u, &u),
      pax_set_sd_mode(kConn, 0, 1, 1),        pax_get_sd_mode(kConn, 0, &u, &u),
      pax_write_sevrst_pin(kConn, 0, 1),      pax_read_sevrst_pin(kConn, 0),
      pax_set_dstp_mode(kConn, 0, 1, 1, 5),   pax_get_dstp_mode(kConn, 0, &u, &u, &t),
      pax_set_dstp_time(kConn, 0, 5),         pax_get_dstp_time(kConn, 0, &t),
      pax_set_io_dstp_bitno(kConn, 0, 1, 0),  pax_get_io_dstp_bitno(kConn, 0, &u, &f),
  };
  for (const int rc : results) EXPECT_EQ(rc, 24);
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace paxtest
