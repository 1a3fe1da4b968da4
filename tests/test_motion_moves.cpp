// Point, velocity and extended moves, stops, done state, speed and target changes and the
// status readers through the fake controller: command forms at each generation boundary,
// rounding against truncation, fallbacks after 17 only, golden bytes of the unaligned
// packets, extension routing at axis = axis_count, guards and trace lines.
#include <cmath>
#include <limits>

#include "test_motion_fixture.h"

namespace paxtest {
namespace {

// The tables here pin which command form a move takes for a given card record, and what is refused
// before anything is sent. Moves that need an idle axis show a done request as their first packet,
// so its presence or absence in a row tells whether a check came before or after that request.
// run() answers it with idle unless the row scripts command 3 itself. Calls whose answer does not
// depend on a row follow after run(), and they see whatever handlers the last row left behind.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The three-step point move of the oldest controllers.
std::vector<Bytes> three_steps(uint8_t axis, uint16_t target_command, int64_t thousandths) {
  // The done request comes first, then enter (21), the target and start (26). The target is a
  // signed 64-bit count of thousandths followed by the axis byte, with command 22 for a relative
  // and 23 for an absolute move.
  return {done(axis), packet(21, {axis}), packet(target_command, le(thousandths, axis)), packet(26, {axis})};
}

using MotionMoves = MotionTest;

// The form is chosen in a fixed order. A card level above 4096 gives the single packet 450 or 451,
// whatever the model is. Otherwise model 260 with a date later than 20180903 gives packet 256, and
// everything else takes the three steps. Each boundary is tested on both sides, so moving a
// comparison by one breaks a row.
TEST_F(MotionMoves, PointMoveFormsAtEveryGenerationBoundary) {
  // Axis 1 is the default, and only the module rows name another. The closure copies its arguments
  // because it runs after this lambda has returned.
  auto pmove = [](double dist, uint16_t posi_mode, uint16_t axis = 1) {
    return [=] { return pax_pmove_unit(kConn, axis, dist, posi_mode); };
  };
  // Point moves round half away from zero, so 1.2345 becomes 1234.5 and then 1235, unlike the
  // target changes tested further down, which truncate. Arguments are judged before the idle
  // check: a bad mode, a NaN or a distance too large for the 64-bit count leaves the packet list
  // empty. In the three-step form the first failing step ends the call with its code, so a start
  // never follows a target that was turned down. Module blocks carry the axis less the card's axis
  // count: 4 becomes 0 and 7 becomes 3.
  const std::vector<Row> rows = {
      {"level 4097: one packet, absolute", [] { level(PAX_EXT_CARD_LEVEL, 4097); }, pmove(12.5, 1), {},
       {done(1), packet(450, le(uint16_t{1}, 12.5))}, 0, {}},
      {"level 4097: one packet, relative", [] { level(PAX_EXT_CARD_LEVEL, 4097); }, pmove(-3.25, 0), {},
       {done(1), packet(451, le(uint16_t{1}, -3.25))}, 0, {}},
      {"level 4096 keeps the older forms", [] { level(PAX_EXT_CARD_LEVEL, 4096); }, pmove(12.5, 1), {},
       three_steps(1, 23, 12500), 0, {}},
      {"model 260 after 2018-09-03: 32-bit words", [] { model(260, 20180904); }, pmove(12.5, 1), {},
       {done(1), packet(256, le(uint32_t{1}, uint32_t{1}, 12.5))}, 0, {}},
      {"model 260 on 2018-09-03: three steps", [] { model(260, 20180903); }, pmove(12.5, 0), {},
       three_steps(1, 22, 12500), 0, {}},
      {"another model with a late date: three steps", [] { model(261, 20990101); }, pmove(1.0, 1), {},
       three_steps(1, 23, 1000), 0, {}},
      {"newest level wins over model 260", [] { model(260, 20180904), level(PAX_EXT_CARD_LEVEL, 5000); },
       pmove(2.0, 1), {}, {done(1), packet(450, le(uint16_t{1}, 2.0))}, 0, {}},
      {"0.0005 rounds half away to 1", {}, pmove(0.0005, 0), {}, three_steps(1, 22, 1), 0, {}},
      {"-0.0005 rounds half away to -1", {}, pmove(-0.0005, 0), {}, three_steps(1, 22, -1), 0, {}},
      {"0.00049 rounds to 0", {}, pmove(0.00049, 0), {}, three_steps(1, 22, 0), 0, {}},
      {"1.2345 rounds to 1235", {}, pmove(1.2345, 1), {}, three_steps(1, 23, 1235), 0, {}},
      {"posi_mode 2: nothing sent", {}, pmove(1.0, 2), {}, {}, 2, {}},
      {"NaN distance: nothing sent", {}, pmove(kNaN, 1), {}, {}, 2, {}},
      {"huge distance in thousandths: 2 before the idle check", {}, pmove(1e300, 1), {}, {}, 2, {}},
      {"moving axis: 4", {}, pmove(1.0, 1), {{3, 0, {0}}}, {done(1)}, 4, {}},
      {"failed done read: its code", {}, pmove(1.0, 1), {{3, 5, {}}}, {done(1)}, 5, {}},
      {"failed enter stops the sequence", {}, pmove(1.0, 1), {{21, 7, {}}}, {done(1), packet(21, {1})}, 7, {}},
      {"failed target stops before the start", {}, pmove(1.0, 0), {{22, 17, {}}},
       {done(1), packet(21, {1}), packet(22, le(int64_t{1000}, uint8_t{1}))}, 17, {}},
      {"axis = axis_count goes to module axis 0", [] { use_module(true); }, pmove(2.5, 1, kAxes), {}, {}, 0,
       [this] { EXPECT_EQ(module.blocks(), (std::vector<Regs16>{join({{7, 0}, f32regs(2.5), {1}})})); }},
      {"module axis 3", [] { use_module(true); }, pmove(-1.0, 0, kAxes + 3), {}, {}, 0,
       [this] { EXPECT_EQ(module.blocks(), (std::vector<Regs16>{join({{7, 3}, f32regs(-1.0), {0}})})); }},
  };
  run(rows);
  // Connection 255 answers 9 here, while the extended moves answer 2 for the same number.
  EXPECT_EQ(pax_pmove_unit(255, 1, 1.0, 1), 9);
}

TEST_F(MotionMoves, SineMoveChecksEverythingBeforeItsFirstWrite) {
  // The speed is negative on purpose: the expected write is 1500, so the sign is dropped before
  // the scaling to thousandths.
  auto sin_move = [](uint16_t axis, uint16_t posi_mode) {
    return [=] { return pax_pmove_sin_unit(kConn, axis, 4.0, posi_mode, -1.5, 2.5); };
  };
  // At this level the final move is one packet, which keeps the expected list short.
  const auto newest = [] { level(PAX_EXT_CARD_LEVEL, 4097); };
  // The done request appears twice because the call checks the axis before its first write and the
  // point move it ends with checks again. Setting 3 is indexed by 0x70 plus the axis, so axis 2
  // gives 0x72 and axis 15 is the last one below 0x80. The row for axis 16 raises the axis count
  // to 20 so that the index, and not the ordinary axis range, causes the refusal. A refused
  // posi_mode leaves no setting changed, and neither does a moving axis.
  const std::vector<Row> rows = {
      {"speed, acceleration at 0x70 + axis, planning mode 1, then the move", newest, sin_move(2, 1), {},
       {done(2), set32(5, 2, 1500), set64(3, 0x72, 2500), set8(112, 2, 1), done(2),
        packet(450, le(uint16_t{2}, 4.0))},
       0, {}},
      {"posi_mode 2: nothing written", newest, sin_move(2, 2), {}, {}, 2, {}},
      {"axis 16 would land on a coordinate-system index", [] { card().axis_count = 20; }, sin_move(16, 1), {}, {},
       2, {}},
      {"extension axis: nothing written", [] { use_module(true); }, sin_move(kAxes, 1), {}, {}, 2, {}},
      {"moving axis: 4 before any write", {}, sin_move(1, 0), {{3, 0, {0}}}, {done(1)}, 4, {}},
      {"a failed write stops the preparation", {}, sin_move(1, 0), {{2, 9, {}}}, {done(1), set32(5, 1, 1500)}, 9, {}},
  };
  run(rows);
}

TEST_F(MotionMoves, VelocityMoveForms) {
  auto vmove = [](uint16_t axis, uint16_t dir) { return [=] { return pax_vmove(kConn, axis, dir); }; };
  // Model 260 switches form here at another date than for point moves, again with the boundary day
  // on the old side. The old form carries the direction in one byte, so 256 is refused before the
  // idle check, while the 16-bit form passes it on. A done reply of 2 counts as moving: the start
  // needs exactly 1.
  const std::vector<Row> rows = {
      {"model 260 after 2019-09-29: two u16", [] { model(260, 20190930); }, vmove(3, 1), {},
       {done(3), packet(452, le(uint16_t{3}, uint16_t{1}))}, 0, {}},
      {"model 260 on 2019-09-29: enter, direction, start", [] { model(260, 20190929); }, vmove(3, 1), {},
       {done(3), packet(29, {3}), packet(32, {3, 1}), packet(30, {3})}, 0, {}},
      {"direction 256 in the byte form: 2 before the idle check", {}, vmove(3, 256), {}, {}, 2, {}},
      {"direction 256 in the word form travels", [] { model(260, 20200101); }, vmove(3, 256), {},
       {done(3), packet(452, le(uint16_t{3}, uint16_t{256}))}, 0, {}},
      {"moving axis: 4", {}, vmove(3, 0), {{3, 0, {2}}}, {done(3)}, 4, {}},
      {"failed direction stops the sequence", {}, vmove(0, 0), {{32, 3, {}}},
       {done(0), packet(29, {0}), packet(32, {0, 0})}, 3, {}},
      {"axis = axis_count goes to the module", [] { use_module(true); }, vmove(kAxes, 1), {}, {}, 0,
       [this] { EXPECT_EQ(module.blocks(), (std::vector<Regs16>{{8, 0, 1}})); }},
  };
  run(rows);
}

TEST_F(MotionMoves, StopsAndDoneState) {
  // No call below yields 7, so it shows whether the state was written.
  uint16_t state = 7;
  // Axis 255 means all axes and is handled before the module routing, otherwise it would count as
  // a module axis. The emergency stop writes its module block even when the controller answers 6,
  // and still returns that 6. The plain done check gives 0 both for a busy axis and for a failed
  // request, even when the failed reply carries a 1, so only the ex form tells the two apart. A
  // module axis is looked up in register 100 plus its number, here 102.
  const std::vector<Row> rows = {
      {"decelerate", {}, [] { return pax_stop(kConn, 2, 0); }, {}, {packet(4, {2})}, 0, {}},
      {"immediate", {}, [] { return pax_stop(kConn, 2, 1); }, {}, {packet(5, {2})}, 0, {}},
      {"unknown stop mode: 2, nothing sent", {}, [] { return pax_stop(kConn, 2, 2); }, {}, {}, 2, {}},
      {"axis 255 stops every axis even with a module", [] { use_module(true); },
       [] { return pax_stop(kConn, 255, 0); }, {}, {packet(4, {255})}, 0,
       [this] { EXPECT_TRUE(module.blocks().empty()); }},
      {"extension axis", [] { use_module(true); }, [] { return pax_stop(kConn, kAxes + 1, 1); }, {}, {}, 0,
       [this] { EXPECT_EQ(module.blocks(), (std::vector<Regs16>{{10, 1, 1}})); }},
      {"emergency stop: all axes, then the module, controller result returned", [] { use_module(true); },
       [] { return pax_emg_stop(kConn); }, {{5, 6, {}}}, {packet(5, {255})}, 6,
       [this] { EXPECT_EQ(module.blocks(), (std::vector<Regs16>{{11}})); }},
      {"user library stop", {}, [] { return pax_userlib_imd_stop(kConn, 3); }, {}, {packet(11003, {3})}, 0, {}},
      {"user library stop of a module axis: 2", {}, [] { return pax_userlib_imd_stop(kConn, kAxes); }, {}, {}, 2, {}},
      {"check done idle", {}, [] { return pax_check_done(kConn, 1); }, {}, {done(1)}, 1, {}},
      {"check done busy", {}, [] { return pax_check_done(kConn, 1); }, {{3, 0, {3}}}, {done(1)}, 0, {}},
      {"check done failed: not done", {}, [] { return pax_check_done(kConn, 1); }, {{3, 5, {1}}}, {done(1)}, 0, {}},
      {"check done 255 asks about all axes", [] { use_module(true); }, [] { return pax_check_done(kConn, 255); },
       {}, {done(255)}, 1, {}},
      {"check done of a module axis reads its register", [] { use_module(true); },
       [] { return pax_check_done(kConn, kAxes + 2); }, {}, {}, 1,
       [this] { EXPECT_EQ(module.reads(), (std::vector<std::pair<uint16_t, uint16_t>>{{102, 1}})); }},
      {"check done ex", {}, [&] { return pax_check_done_ex(kConn, 0, &state); }, {}, {done(0)}, 0,
       [&] { EXPECT_EQ(state, 1); }},
      {"check done ex failed: state 0 and the code", {}, [&] { return pax_check_done_ex(kConn, 0, &state); },
       {{3, 12, {1}}}, {done(0)}, 12, [&] { EXPECT_EQ(state, 0); }},
      {"check done ex without state", {}, [] { return pax_check_done_ex(kConn, 0, nullptr); }, {}, {done(0)}, 0, {}},
  };
  run(rows);
  // The packets of the last row are still recorded, and the list at the end of the test must hold
  // only what the calls below send.
  clear();
  state = 7;
  EXPECT_EQ(pax_check_done(255, 0), 0);
  EXPECT_EQ(pax_check_done_ex(255, 0, &state), 9);
  // Without a usable connection the state is left alone, whereas a failed exchange in the rows
  // above sets it to 0.
  EXPECT_EQ(state, 7);
  EXPECT_EQ(RVPAX_Motion_CheckDown(kConn, 256), 0);
  EXPECT_EQ(RVPAX_Motion_DeclStop(kConn, 256), 2);
  // This relies on the idle answer to command 3 that run() installed for the last row. It is still
  // there because that row scripts no replies; run() empties the handler of every command a row
  // has scripted.
  EXPECT_EQ(RVPAX_Motion_CheckAllDown(kConn), 1);
  EXPECT_EQ(RVPAX_Motion_ImdStopAll(kConn), 0);
  EXPECT_EQ(RVPAX_Motion_DeclStopAll(kConn), 0);
  // Three packets for the calls above prove that the refused ones, with connection 255 or axis
  // 256, sent nothing. Axis 256 cut to a byte would have addressed axis 0.
  EXPECT_EQ(packets(), (std::vector<Bytes>{done(255), packet(5, {255}), packet(4, {255})}));
}

TEST_F(MotionMoves, SpeedAndTargetChanges) {
  // Both target changes truncate toward zero in the old form: 1.2345 becomes 1234 and -1.9999
  // becomes -1999, where a point move would round. A reset needs a moving axis and answers 22 on
  // an idle one, while an update sends no done request at all. The speed change follows the
  // profile level, not the card level. Its old form also needs motion, narrows both values to f32
  // and drops the sign of the time, but packet 706 keeps -0.2 and goes out in any state.
  const std::vector<Row> rows = {
      {"speed, profile level 4097: any state", [] { level(PAX_PROFILE_LEVEL, 4097); },
       [] { return pax_change_speed_unit(kConn, 1, 250.5, -0.2); }, {},
       {packet(706, le(uint16_t{1}, 250.5, -0.2))}, 0, {}},
      {"speed, level 4096 on a moving axis: two f32", [] { level(PAX_PROFILE_LEVEL, 4096); },
       [] { return pax_change_speed_unit(kConn, 1, 250.5, -0.2); }, {{3, 0, {0}}},
       {done(1), packet(2, le(uint16_t{5}, uint16_t{1}, 250.5f, 0.2f))}, 0, {}},
      {"speed on an idle axis: 22", {}, [] { return pax_change_speed_unit(kConn, 1, 250.5, 0.2); }, {}, {done(1)},
       22, {}},
      {"reset target, idle: 22", {}, [] { return pax_reset_target_position_unit(kConn, 2, 1.2345); }, {}, {done(2)},
       22, {}},
      {"reset target truncates on level 4096", [] { level(PAX_EXT_CARD_LEVEL, 4096); },
       [] { return pax_reset_target_position_unit(kConn, 2, 1.2345); }, {{3, 0, {0}}},
       {done(2), packet(23, le(int64_t{1234}, uint8_t{2}))}, 0, {}},
      {"reset target on level 4097", [] { level(PAX_EXT_CARD_LEVEL, 4097); },
       [] { return pax_reset_target_position_unit(kConn, 2, -7.75); }, {{3, 0, {0}}},
       {done(2), packet(877, le(uint16_t{2}, -7.75))}, 0, {}},
      {"update target truncates on level 4096", {}, [] { return pax_update_target_position_unit(kConn, 0, -1.9999); },
       {}, {packet(28, le(int64_t{-1999}, uint8_t{0}))}, 0, {}},
      {"update target on level 4097", [] { level(PAX_EXT_CARD_LEVEL, 4097); },
       [] { return pax_update_target_position_unit(kConn, 0, 3.5); }, {}, {packet(878, le(uint16_t{0}, 3.5))}, 0,
       {}},
      {"update target NaN", {}, [] { return pax_update_target_position_unit(kConn, 0, kNaN); }, {}, {}, 2, {}},
  };
  run(rows);
}

TEST_F(MotionMoves, ExtendedMovesGoldenBytesAndGuard) {
  // The axis and posi_mode take one byte each, so every double after them starts at an offset that
  // is not a multiple of eight.
  const Bytes ext448 = cat({1, 1}, le(10.0, 1.0, 100.0, 2.0, 0.1, 0.2, 0.05));
  // The final 0.0 is the smooth time. One call fills it in by itself and the other passes it, and
  // both must produce these bytes.
  const Bytes ext481 = cat({2, 0}, le(5.0, 10.0, 1.0, 100.0, 2.0, 0.1, 0.2, 0.0));
  // Only the delay is converted, 0.25 s to 250.0. The other ten doubles travel as given.
  const Bytes soft = cat({3, 1}, le(5.0, 10.0, 1.0, 50.0, 2.0, 250.0, 80.0, 3.0, 0.1, 0.2, 0.03));
  // None of the accepted rows shows a done request, so these calls do not look at the axis state
  // themselves. The guard accepts only axes below the card's axis count, so no extended move
  // reaches a module axis. It also answers 2 for connection 255, not the 9 of the other calls.
  const std::vector<Row> rows = {
      {"448 with times", {}, [] { return pax_pmove_extern_unit(kConn, 1, 10, 1, 100, 2, 0.1, 0.2, 0.05, 1); }, {},
       {packet(448, ext448)}, 0, {}},
      {"449 with accelerations", {},
       [] { return pax_pmove_extern_unit_acc(kConn, 1, 10, 1, 100, 2, 0.1, 0.2, 0.05, 1); }, {},
       {packet(449, ext448)}, 0, {}},
      {"481 without smooth time", {},
       [] { return pax_t_pmove_extern_unit(kConn, 2, 5, 10, 1, 100, 2, 0.1, 0.2, 0); }, {}, {packet(481, ext481)}, 0,
       {}},
      {"481 with smooth time", {},
       [] { return pax_pmove_unit_extern(kConn, 2, 5, 10, 1, 100, 2, 0.1, 0.2, 0.0, 0); }, {},
       {packet(481, ext481)}, 0, {}},
      {"269 with the delay in ms", {},
       [] { return pax_pmove_extern_softstart_unit(kConn, 3, 5, 10, 1, 50, 2, 0.25, 80, 3, 0.1, 0.2, 0.03, 1); },
       {}, {packet(269, soft)}, 0, {}},
      {"273 changes the target", {}, [] { return pax_update_target_position_extern_unit(kConn, 3, 1.5, 9.0, 20.0); },
       {}, {packet(273, le(uint16_t{3}, 1.5, 9.0, 20.0))}, 0, {}},
      {"guard: axis = axis_count", {}, [] { return pax_pmove_extern_unit(kConn, kAxes, 1, 1, 1, 1, 1, 1, 1, 0); },
       {}, {}, 2, {}},
      {"guard: axis_count above 64", [] { card().axis_count = 65; },
       [] { return pax_pmove_unit_extern(kConn, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0); }, {}, {}, 2, {}},
      {"guard: connect_no 255 answers 2", {},
       [] { return pax_t_pmove_extern_unit(255, 0, 1, 1, 1, 1, 1, 1, 1, 0); }, {}, {}, 2, {}},
      {"posi_mode above 255", {}, [] { return pax_pmove_extern_unit(kConn, 0, 1, 1, 1, 1, 1, 1, 1, 256); }, {}, {},
       2, {}},
      {"NaN speed", {}, [] { return pax_pmove_extern_unit(kConn, 0, 1, 1, kNaN, 1, 1, 1, 1, 0); }, {}, {}, 2, {}},
  };
  run(rows);
  // The sum is 6 header bytes, 2 single bytes and 7 doubles. Padding before the first double would
  // add 6 more.
  EXPECT_EQ(ext448.size() + 6, 64u);
  EXPECT_EQ(ext481.size() + 6, 72u);
  // Eleven doubles give 6 + 2 + 88.
  EXPECT_EQ(soft.size() + 6, 96u);
  // The extended-move guard writes no trace line even in trace mode 1.
  pax_set_debug_mode(1);
  EXPECT_TRUE(trace_lines([] { pax_pmove_extern_unit(kConn, kAxes, 1, 1, 1, 1, 1, 1, 1, 0); }).empty());
  // The same call with a valid axis prints one line, so the empty result above comes from the
  // guard and not from tracing being off.
  EXPECT_EQ(trace_lines([] { pax_pmove_extern_unit(kConn, 0, 1, 1, 1, 1, 1, 1, 1, 0); }).size(), 1u);
}

TEST_F(MotionMoves, ChangeOfPositionAndSpeedInMotion) {
  // Unaligned fields: three bytes, then two doubles from offset 9.
  const Bytes config = cat({2, 7, 3}, le(12.5, 40.0));
  // The packet order differs from the argument order. The call passes 40.0 before 12.5 and 3
  // before 7, while the packet has 7, 3, then 12.5, 40.0. Packet 567 likewise puts the enable
  // before the input, so 9 and 1 swap places. Equal test values would hide such a swap, so keep
  // them distinct.
  const std::vector<Row> rows = {
      {"295 golden bytes", {}, [] { return pax_pmove_change_pos_speed_config(kConn, 2, 40.0, 12.5, 3, 7); }, {},
       {packet(295, config)}, 0, {}},
      {"source above 255", {}, [] { return pax_pmove_change_pos_speed_config(kConn, 2, 40.0, 12.5, 3, 256); }, {},
       {}, 2, {}},
      {"567 axis, enable, inbit", {}, [] { return pax_pmove_change_pos_speed_inbit(kConn, 1, 9, 1); }, {},
       {packet(567, le(uint32_t{1}, uint32_t{1}, uint32_t{9}))}, 0, {}},
      {"enable setting 242", {}, [] { return pax_pmove_change_pos_speed_enable(kConn, 1, 1); }, {}, {set8(242, 1, 1)},
       0, {}},
      {"enable above 255", {}, [] { return pax_pmove_change_pos_speed_enable(kConn, 1, 256); }, {}, {}, 2, {}},
  };
  run(rows);
  // 6 header bytes, 3 single bytes and 16 for the doubles.
  EXPECT_EQ(config.size() + 6, 25u);
}

TEST_F(MotionMoves, SineOscillationFallsBackOnlyAfter17) {
  // Both the new and the old start command take this same payload, so the fallback changes nothing
  // but the command number.
  const Bytes osc = le(uint16_t{1}, 2.0, 5.0);
  // Result 17 is the answer to a command the controller does not know, and it alone leads to the
  // second command. Any other failure, such as 5 or 24, is returned at once with no second packet.
  // A 17 from the fallback itself is final. In the mode setting the axis is refused with 2 before
  // the exchange, while an unopened connection is noticed only there and gives 9.
  const std::vector<Row> rows = {
      {"288 accepted", {}, [] { return pax_sine_oscillate_unit(kConn, 1, 2.0, 5.0); }, {}, {packet(288, osc)}, 0, {}},
      {"288 unknown: 270", {}, [] { return pax_sine_oscillate_unit(kConn, 1, 2.0, 5.0); }, {{288, 17, {}}},
       {packet(288, osc), packet(270, osc)}, 0, {}},
      {"288 failing otherwise: no retry", {}, [] { return pax_sine_oscillate_unit(kConn, 1, 2.0, 5.0); },
       {{288, 5, {}}}, {packet(288, osc)}, 5, {}},
      {"fallback result returned", {}, [] { return pax_sine_oscillate_unit(kConn, 1, 2.0, 5.0); },
       {{288, 17, {}}, {270, 17, {}}}, {packet(288, osc), packet(270, osc)}, 17, {}},
      {"289 unknown: 271", {}, [] { return pax_sine_oscillate_stop(kConn, 1); }, {{289, 17, {}}},
       {packet(289, le(uint16_t{1})), packet(271, le(uint16_t{1}))}, 0, {}},
      {"289 failing otherwise", {}, [] { return pax_sine_oscillate_stop(kConn, 1); }, {{289, 24, {}}},
       {packet(289, le(uint16_t{1}))}, 24, {}},
      {"amplitude ramp", {}, [] { return pax_sine_oscillate_set_amplitude_tacc(kConn, 1, 0.5); }, {},
       {packet(398, le(uint16_t{1}, 0.5))}, 0, {}},
      {"mode setting 460", {}, [] { return pax_sine_oscillate_set_mode(kConn, 1, 2); }, {}, {set8(460, 1, 2)}, 0, {}},
      {"mode of axis 64: 2", {}, [] { return pax_sine_oscillate_set_mode(kConn, 64, 2); }, {}, {}, 2, {}},
      {"mode, connection not open: the exchange's 9", {}, [] { return pax_sine_oscillate_set_mode(200, 1, 2); }, {},
       {}, 9, {}},
  };
  run(rows);
}

TEST_F(MotionMoves, FollowVectorSpeedBoundsItsList) {
  // The array really has 65 entries, so the row that asks for 65 stays inside it whatever the call
  // reads. Entries after the first two are zero.
  const uint16_t list[65] = {2, 3};
  // The list is sent with exactly the announced number of entries: for 64 axes that is 128 bytes,
  // 4 for the values 2 and 3 and 124 zeros. A null list is refused only when the count is not
  // zero.
  const std::vector<Row> rows = {
      {"two axes", {}, [&] { return pax_follow_vector_speed_move(kConn, 1, 2, list, 0.5); }, {},
       {packet(277, le(uint16_t{1}, 0.5, uint16_t{2}, uint16_t{2}, uint16_t{3}))}, 0, {}},
      {"64 axes fit", {}, [&] { return pax_follow_vector_speed_move(kConn, 1, 64, list, 0.5); }, {},
       {packet(277, cat(le(uint16_t{1}, 0.5, uint16_t{64}), cat(le(uint16_t{2}, uint16_t{3}), Bytes(124, 0))))}, 0,
       {}},
      {"65 axes: 2", {}, [&] { return pax_follow_vector_speed_move(kConn, 1, 65, list, 0.5); }, {}, {}, 2, {}},
      {"missing list: 2", {}, [] { return pax_follow_vector_speed_move(kConn, 1, 2, nullptr, 0.5); }, {}, {}, 2, {}},
      {"no axes, no list", {}, [] { return pax_follow_vector_speed_move(kConn, 1, 0, nullptr, 0.5); }, {},
       {packet(277, le(uint16_t{1}, 0.5, uint16_t{0}))}, 0, {}},
  };
  run(rows);
}

TEST_F(MotionMoves, StopReasonRunModeAndDecelerateStop) {
  long reason = 7;
  // Room for 64 matches the largest axis count that the run-mode call accepts.
  uint16_t modes[64];
  double value = 0;
  // For all axes the reply may hold fewer modes than there are axes, and entries past those that
  // arrived keep their value. Five modes for four axes answer 100 and store nothing. A stop time
  // below one millisecond, negative ones included, is raised to 1, but NaN is refused, and a
  // negative stop distance is refused too. 0.25 s is stored as 250. After a failed time read the
  // all-ones value is still converted, 4294967295 / 1000 = 4294967.295, so callers must look at
  // the code first.
  const std::vector<Row> rows = {
      {"stop reason", {}, [&] { return pax_get_stop_reason(kConn, 1, &reason); }, {{8, 0, le(uint32_t{0x80000001})}},
       {packet(8, {1})}, 0, [&] { EXPECT_EQ(reason, 0x80000001L); }},
      {"failed stop reason: 0 and the code", {}, [&] { return pax_get_stop_reason(kConn, 1, &reason); },
       {{8, 5, le(uint32_t{3})}}, {packet(8, {1})}, 5, [&] { EXPECT_EQ(reason, 0); }},
      {"clear stop reason", {}, [] { return pax_clear_stop_reason(kConn, 1); }, {}, {packet(9, {1})}, 0, {}},
      {"run modes of all axes: as many as arrived", [&] { std::fill_n(modes, 64, 99); },
       [&] { return pax_get_axis_run_mode(kConn, 255, modes); }, {{190, 0, {4, 5, 6}}}, {packet(190, {255})}, 0,
       [&] {
         EXPECT_EQ(modes[0], 4);
         EXPECT_EQ(modes[2], 6);
         EXPECT_EQ(modes[3], 99);
       }},
      {"more run modes than axes: 100", [&] { std::fill_n(modes, 64, 99); },
       [&] { return pax_get_axis_run_mode(kConn, 255, modes); }, {{190, 0, {1, 2, 3, 4, 5}}}, {packet(190, {255})},
       100, [&] { EXPECT_EQ(modes[0], 99); }},
      {"axis_count above 64: 2", [] { card().axis_count = 65; },
       [&] { return pax_get_axis_run_mode(kConn, 1, modes); }, {}, {}, 2, {}},
      {"decelerate-stop time 0.25 s", {}, [] { return pax_set_dec_stop_time(kConn, 1, 0.25); }, {},
       {set32(89, 1, 250)}, 0, {}},
      {"below 1 ms stores 1", {}, [] { return pax_set_dec_stop_time(kConn, 1, 0.0005); }, {}, {set32(89, 1, 1)}, 0,
       {}},
      {"negative stores 1", {}, [] { return pax_set_dec_stop_time(kConn, 1, -3); }, {}, {set32(89, 1, 1)}, 0, {}},
      {"NaN time: 2", {}, [] { return pax_set_dec_stop_time(kConn, 1, kNaN); }, {}, {}, 2, {}},
      {"axis 64 would name a coordinate system: 2", {}, [] { return pax_set_dec_stop_time(kConn, 64, 1); }, {}, {},
       2, {}},
      {"time read back", {}, [&] { return pax_get_dec_stop_time(kConn, 1, &value); }, {{1, 0, le(uint32_t{250})}},
       {get_setting(89, 1)}, 0, [&] { EXPECT_DOUBLE_EQ(value, 0.25); }},
      {"failed read: the code and the all-ones value", {}, [&] { return pax_get_dec_stop_time(kConn, 1, &value); },
       {{1, 5, {}}}, {get_setting(89, 1)}, 5, [&] { EXPECT_DOUBLE_EQ(value, 4294967.295); }},
      {"stop distance truncates", {}, [] { return pax_set_dec_stop_dist_unit(kConn, 2, 1.2345); }, {},
       {set32(155, 2, 1234)}, 0, {}},
      {"negative stop distance: 2", {}, [] { return pax_set_dec_stop_dist_unit(kConn, 2, -1); }, {}, {}, 2, {}},
      {"stop distance read back", {}, [&] { return pax_get_dec_stop_dist_unit(kConn, 2, &value); },
       {{1, 0, le(uint32_t{1500})}}, {get_setting(155, 2)}, 0, [&] { EXPECT_DOUBLE_EQ(value, 1.5); }},
  };
  run(rows);
  // A null output is reported with 9, the same code as a bad connection, not with the 2 used for a
  // bad argument.
  EXPECT_EQ(pax_get_axis_run_mode(kConn, 1, nullptr), 9);
  EXPECT_EQ(pax_get_stop_reason(255, 1, &reason), 9);
}

TEST_F(MotionMoves, TorquePackets) {
  int32_t torque = 0;
  // Torque is a signed 32-bit value at payload offset 2, directly after the 16-bit axis. The
  // negative numbers make sure that the sign survives in both directions.
  const std::vector<Row> rows = {
      {"torque move", {}, [] { return zels_torque_move(kConn, 1, -300, 1, 25.5, 2); }, {},
       {packet(1073, le(uint16_t{1}, int32_t{-300}, uint16_t{1}, 25.5, uint16_t{2}))}, 0, {}},
      {"change torque", {}, [] { return zels_change_torque(kConn, 1, 500); }, {},
       {packet(1074, le(uint16_t{1}, int32_t{500}))}, 0, {}},
      {"delay cycles", {}, [] { return zels_torque_set_delay_cycle(kConn, 1, 8); }, {},
       {packet(1078, le(uint16_t{1}, int32_t{8}))}, 0, {}},
      {"read torque", {}, [&] { return zels_get_torque(kConn, 1, &torque); }, {{1072, 0, le(int32_t{-42})}},
       {packet(1072, le(uint16_t{1}))}, 0, [&] { EXPECT_EQ(torque, -42); }},
  };
  run(rows);
}

TEST_F(MotionMoves, CommandLayerPackets) {
  // Seven different values, so that any exchange of two fields shows in the expected bytes.
  const double ext7[7] = {1, 2, 3, 4, 5, 6, 7};
  int32_t value = 0;
  uint8_t src = 0;
  uint8_t mode = 0;
  // This layer sends raw integers without the factor of 1000, and it does no idle check: no done
  // request appears in the expected list.
  EXPECT_EQ(RVPAX_Motion_Pmove_SetAbsoluteForce(kConn, 2, -5), 0);
  EXPECT_EQ(RVPAX_Motion_Vmove_SetSpeed(kConn, 2, 70000), 0);
  EXPECT_EQ(RVPAX_Motion_Vmove_SetDir(kConn, 2, 1), 0);
  EXPECT_EQ(RVPAX_Motion_Pmove_Start_Extern(kConn, 2, 1, ext7, 1), 0);
  // The null array and axis 300 in the next call are refused before sending, so six calls leave
  // four packets.
  EXPECT_EQ(RVPAX_Motion_Pmove_Start_Extern(kConn, 2, 1, nullptr, 1), 2);
  EXPECT_EQ(RVPAX_Motion_Pmove_SetRelative(kConn, 300, 1), 2);
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(28, le(int64_t{-5}, uint8_t{2})),
                                           packet(31, le(uint32_t{70000}, uint8_t{2})), packet(32, {2, 1}),
                                           packet(449, cat({2, 1}, le(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0)))}));
  // The target is read back as 32 bits although it is written as 64.
  fake.on_reply(25, 0, le(int32_t{-1234}));
  EXPECT_EQ(RVPAX_Motion_Pmove_GetAbsolute(kConn, 1, &value), 0);
  EXPECT_EQ(value, -1234);
  fake.on_reply(8, 3, {});
  // The function returns the reason itself, so a failed request cannot be told from reason 0.
  EXPECT_EQ(RVPAX_Motion_GetStopReason(kConn, 1), 0u);
  fake.on_reply(296, 0, cat({0, 4, 5}, le(1.5, 2.5)));
  // The two bytes come back crossed: payload byte 2, the 5, goes to the first output and byte 1,
  // the 4, to the second. The doubles may be left out with null pointers.
  EXPECT_EQ(RVPAX_Motion_get_pmove_change_pos_speed_config(kConn, 1, &src, &mode, nullptr, nullptr), 0);
  EXPECT_EQ(src, 5);
  EXPECT_EQ(mode, 4);
  fake.on_reply(37, 0, {1});
  EXPECT_EQ(RVPAX_Motion_Home_IfHoming(kConn, 1), 1);
  // The payload still says 1, so the 0 below can only come from the failed result.
  fake.on_reply(37, 5, {1});
  EXPECT_EQ(RVPAX_Motion_Home_IfHoming(kConn, 1), 0);
}

TEST_F(MotionMoves, FixedOffsetReadersCheckWhatArrived) {
  uint16_t u = 0;
  uint16_t v = 0;
  long reason = 0;
  int32_t i = 0;
  double a = 0;
  double b = 0;
  // Sentinels must differ from the zeros that some readers write on failure, or a written zero
  // would look like an untouched output.
  const auto sentinels = [&] {
    u = v = 77;
    reason = 77;
    i = 77;
    a = b = 7.0;
  };
  // The readers follow two rules on a bad reply. Those marked as writing in every case set their
  // outputs to 0, the others leave them as they were. Command 296 mixes both: its two small fields
  // become 0 while the doubles keep the sentinel. For 568 the reply cut by one byte still
  // announces two values but holds only one complete, which gives 2. An empty reply has no count
  // to compare and gives 503.
  const std::vector<Reader> readers = {
      {"done state (in every case)", 3, {1}, sentinels, [&] { return pax_check_done_ex(kConn, 1, &u); },
       [&] { EXPECT_EQ(u, 1); }, [&] { EXPECT_EQ(u, 0); }},
      {"stop reason (in every case)", 8, le(uint32_t{9}), sentinels,
       [&] { return pax_get_stop_reason(kConn, 1, &reason); }, [&] { EXPECT_EQ(reason, 9); },
       [&] { EXPECT_EQ(reason, 0); }},
      {"run mode", 190, {3}, sentinels, [&] { return pax_get_axis_run_mode(kConn, 1, &u); }, [&] { EXPECT_EQ(u, 3); },
       [&] { EXPECT_EQ(u, 77); }},
      {"torque", 1072, le(int32_t{-5}), sentinels, [&] { return zels_get_torque(kConn, 1, &i); },
       [&] { EXPECT_EQ(i, -5); }, [&] { EXPECT_EQ(i, 77); }},
      {"relative target", 24, le(int32_t{-6}), sentinels, [&] { return RVPAX_Motion_Pmove_GetRelative(kConn, 1, &i); },
       [&] { EXPECT_EQ(i, -6); }, [&] { EXPECT_EQ(i, 77); }},
      {"296: 29 bytes, doubles only on success", 296, cat({0, 4, 5}, le(1.5, 2.5)), sentinels,
       [&] { return pax_get_pmove_change_pos_speed_config(kConn, 1, &b, &a, &u, &v); },
       [&] {
         EXPECT_EQ(u, 4);
         EXPECT_EQ(v, 5);
         // The call takes b before a, so the first double of the payload lands in the second
         // pointer.
         EXPECT_EQ(a, 1.5);
         EXPECT_EQ(b, 2.5);
       },
       [&] {
         EXPECT_EQ(u, 0);
         EXPECT_EQ(v, 0);
         EXPECT_EQ(a, 7.0);
         EXPECT_EQ(b, 7.0);
       }},
      {"297: count and position (in every case)", 297, le(uint16_t{3}, 8.5), sentinels,
       [&] { return pax_get_pmove_change_pos_speed_state(kConn, 1, &u, &a); },
       [&] {
         EXPECT_EQ(u, 3);
         EXPECT_EQ(a, 8.5);
       },
       [&] {
         EXPECT_EQ(u, 0);
         EXPECT_EQ(a, 0.0);
       }},
      {"568: counted enable and input", 568, le(uint32_t{2}, uint32_t{1}, uint32_t{14}), sentinels,
       [&] { return pax_get_pmove_change_pos_speed_inbit(kConn, 1, &u, &v); },
       [&] {
         // The reply has the enable first and the input second, the reverse of the output order in
         // the call.
         EXPECT_EQ(u, 14);
         EXPECT_EQ(v, 1);
       },
       [&] {
         EXPECT_EQ(u, 77);
         EXPECT_EQ(v, 77);
       },
       2},  // a count beyond the values that arrived is the counted sender's 2
  };
  check_readers(readers);
  // A count that fits the reply but is short of the two values.
  fake.on_reply(568, 0, le(uint32_t{1}, uint32_t{1}));
  // The count of 1 agrees with the single value in the reply, so the counted sender accepts it,
  // and the 503 comes from the reader that needs two.
  sentinels();
  EXPECT_EQ(pax_get_pmove_change_pos_speed_inbit(kConn, 1, &u, &v), 503);
  EXPECT_EQ(u, 77);
}

TEST_F(MotionMoves, OlderEntryPointsSendNothing) {
  // These serve only as valid pointers, so that 24 cannot be put down to a missing output.
  double d = 0;
  long l = 0;
  EXPECT_EQ(pax_pmove(kConn, 0, 100, 0), 24);
  EXPECT_EQ(pax_t_pmove_unit(kConn, 0, 1.0, 0), 24);
  EXPECT_EQ(pax_ex_t_pmove_unit(kConn, 0, 1.0, 0), 24);
  EXPECT_EQ(pax_s_pmove_unit(kConn, 0, 1.0, 0), 24);
  EXPECT_EQ(pax_ex_s_pmove_unit(kConn, 0, 1.0, 0), 24);
  EXPECT_EQ(pax_change_speed(kConn, 0, 1.0, 0.1), 24);
  EXPECT_EQ(pax_reset_target_position(kConn, 0, 1), 24);
  EXPECT_EQ(pax_update_target_position(kConn, 0, 1), 24);
  EXPECT_EQ(pax_SetDecStopTime(kConn, 0, 1.0), 24);
  EXPECT_EQ(pax_GetDecStopTime(kConn, 0, &d), 24);
  EXPECT_EQ(pax_set_dec_stop_dist(kConn, 0, 1), 24);
  EXPECT_EQ(pax_get_dec_stop_dist(kConn, 0, &l), 24);
  // The connection is open and axis 0 exists, so an empty request list shows that the 24 is given
  // without asking the controller.
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(MotionMoves, TraceLines) {
  // In mode 0 a failing call still prints, which is why this line uses the refused posi_mode 2.
  pax_set_debug_mode(0);
  const auto lines = trace_lines([] { pax_pmove_unit(kConn, 1, 12.5, 2); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(without_line_number(lines[0]),
            "src/paxxxx,L:N,pax_pmove_unit:ConnectNo:7,axis:1,Dist:12.500000,posi_mode:2,return:2\r");
  pax_set_debug_mode(1);
  EXPECT_EQ(trace_lines([] { pax_pmove_unit(kConn, 1, 1.0, 0); }).size(), 1u);  // one line for three steps
  // at() throws when no line was printed, so a missing line fails the test instead of reading past
  // an empty vector.
  EXPECT_EQ(without_line_number(trace_lines([] { pax_stop(kConn, 2, 1); }).at(0)),
            "src/paxxxx,L:N,pax_stop:ConnectNo:7,axis:2,stop_mode:1,return:0\r");
  // This call labels the axis with a capital letter, unlike the two above. The comparison is
  // exact, so changing a label breaks the test.
  EXPECT_EQ(without_line_number(trace_lines([] { pax_sine_oscillate_set_mode(kConn, 3, 1); }).at(0)),
            "src/paxxxx,L:N,pax_sine_oscillate_set_mode:ConnectNo:7,Axis:3,mode:1,return:0\r");
  long reason = 0;
  uint16_t state = 0;
  // Mode 1 traces successful calls too, yet these stay silent. The last of them is even refused,
  // because without a module there is no axis equal to the axis count.
  EXPECT_TRUE(trace_lines([&] {
                pax_check_done(kConn, 1);
                pax_check_done_ex(kConn, 1, &state);
                pax_get_stop_reason(kConn, 1, &reason);
                pax_get_axis_run_mode(kConn, 1, &state);
                pax_userlib_imd_stop(kConn, kAxes);
              }).empty());
  // The same failing call that printed in mode 0 prints nothing in mode 2.
  pax_set_debug_mode(2);
  EXPECT_TRUE(trace_lines([] { pax_pmove_unit(kConn, 1, 12.5, 2); }).empty());
}

}  // namespace
}  // namespace paxtest
