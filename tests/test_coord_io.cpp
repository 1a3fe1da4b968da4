// Path-synchronised outputs through the fake controller: compact and wide action packets at
// the level boundaries, the FIFO record of an action, the mode checks without a trace line,
// wait entries and their fallback, DA and PWM entries, speed-following settings and getters,
// and the combined line-and-IO block.
#include "test_coord_fixture.h"

namespace paxtest {
namespace {

using CoordIo = CoordTest;

// The compact body is ten single bytes followed by param as u32 and value as f32, 18 bytes in all.
// The output number has one byte here, so bit 300 cannot be expressed and the call returns 2
// unless a level selects the wide form.
Bytes compact(uint16_t command, uint8_t crd, uint8_t kind, uint8_t out, uint8_t on_off, uint8_t axis, uint8_t source,
              uint32_t param, float value) {
  return packet(command, cat(Bytes{crd, kind, 0, 0, 0, 0, out, on_off, axis, source}, le(param, value)));
}
// The wide body carries the output number as an i32, which makes room for 300. Two zero bytes
// stand where the compact form has axis and source, and the body grows from 18 to 21 bytes.
Bytes wide(uint16_t command, uint8_t crd, uint8_t kind, int32_t out, uint8_t on_off, uint32_t param, float value) {
  return packet(command, cat(cat(Bytes{crd, kind, 0, 0, 0, 0}, le(out)), cat(Bytes{on_off, 0, 0}, le(param, value))));
}

// Each row holds a name, a setup step, the call, canned replies, the expected packets, the
// expected result and an optional check afterwards. An empty packet list beside result 2 means
// that the call was refused before anything was sent.
TEST_F(CoordIo, ActionFormsFollowTheirLevels) {
  // The two levels are set far apart so that the packet form shows which one was consulted: the
  // delay to stop goes wide because of 5000, while the outbit write stays compact because of 100.
  const auto io_5000_path_100 = [] { level(PAX_CONTI_IO_LEVEL, 5000), level(PAX_CONTI_PATH_IO_LEVEL, 100); };
  // Times become whole milliseconds by truncation: 0.0125 x 1000 = 12.5 is sent as 12. The clear
  // action keeps only the low 32 bits of its mask, so 0x1234567890 goes out as 0x34567890. With
  // coord_count 1 only crd 0 exists, which is why the path form refuses crd 1. The PWM write puts
  // its time, 1.0 as 1000, in param and leaves value at 0.
  const std::vector<Row> rows = {
      {"delay to start, compact, ReverseTime 0.0125 is 12 ms", {},
       [] { return pax_conti_delay_outbit_to_start(kConn, 1, 5, 1, 0.25, 1, 0.0125); }, {},
       {compact(172, 1, 1, 5, 1, 0, 0, 12, 0.25f)}, 0, {}},
      {"delay to stop, wide at conti_io_level 5000", io_5000_path_100,
       [] { return pax_conti_delay_outbit_to_stop(kConn, 1, 300, 0, 0.5, 0.1); }, {},
       {wide(172, 1, 4, 300, 0, 100, 0.5f)}, 0, {}},
      {"write outbit follows conti_path_io_level: compact", io_5000_path_100,
       [] { return pax_conti_write_outbit(kConn, 1, 7, 1, 0.0); }, {}, {compact(172, 1, 6, 7, 1, 0, 0, 0, 0.0f)}, 0,
       {}},
      {"bit 300 in the compact form: 2", {}, [] { return pax_conti_delay_outbit_to_stop(kConn, 1, 300, 0, 0.5, 0.1); },
       {}, {}, 2, {}},
      {"ahead to stop, mode 0", {}, [] { return pax_conti_ahead_outbit_to_stop(kConn, 2, 3, 1, 4.0, 0, 0.002); }, {},
       {compact(172, 2, 2, 3, 1, 0, 0, 2, 4.0f)}, 0, {}},
      {"accurate output: compact always, axis and source bytes, ReverseTime x 1000",
       [] { level(PAX_CONTI_IO_LEVEL, 5000); },
       [] { return pax_conti_accurate_outbit_unit(kConn, 1, 2, 1, 3, 12.5, 1, 0.5); }, {},
       {compact(172, 1, 5, 2, 1, 3, 1, 500, 12.5f)}, 0, {}},
      {"clear: the mask unchanged", {}, [] { return pax_conti_clear_io_action(kConn, 1, 0x1234567890L); }, {},
       {compact(172, 1, 7, 0, 0, 0, 0, 0x34567890u, 0.0f)}, 0, {}},
      {"path form: kind 10, wide at conti_path_io_level 4097", [] { level(PAX_CONTI_PATH_IO_LEVEL, 4097); },
       [] { return pax_conti_delay_outbit_to_start_path(kConn, 1, 4, 1, 2.0, 1, 0.0); }, {},
       {wide(172, 1, 10, 4, 1, 0, 2.0f)}, 0, {}},
      {"path form checks crd against coord_count", [] { card().coord_count = 1; },
       [] { return pax_conti_delay_outbit_to_stop_path(kConn, 1, 4, 1, 2.0, 0.0); }, {}, {}, 2, {}},
      {"PWM delay to start: command 159", {}, [] { return pax_conti_delay_pwm_to_start(kConn, 1, 2, 1, 0.5, 0, 0.0); },
       {}, {compact(159, 1, 0, 2, 1, 0, 0, 0, 0.5f)}, 0, {}},
      {"PWM write, wide", [] { level(PAX_CONTI_IO_LEVEL, 4097); },
       [] { return pax_conti_write_pwm(kConn, 1, 2, 0, 1.0); }, {}, {wide(159, 1, 6, 2, 0, 1000, 0.0f)}, 0, {}},
      {"delay mode 2: 2", {}, [] { return pax_conti_delay_outbit_to_start(kConn, 1, 5, 1, 0.25, 2, 0.0); }, {}, {}, 2,
       {}},
      {"crd 16: 2", {}, [] { return pax_conti_add_io_action(kConn, 16, 1, 1, 0, 0, 1.0, 0.0); }, {}, {}, 2, {}},
  };
  run_rows(rows);
  // With tracing switched on, a refused delay mode must still leave no trace line; other refused
  // calls do write one, so the mode has to be checked before the tracing code is reached.
  pax_set_debug_mode(1);
  EXPECT_TRUE(trace_messages(captured([] { pax_conti_delay_outbit_to_start(kConn, 1, 5, 1, 0.25, 2, 0.0); })).empty());
  EXPECT_TRUE(trace_messages(captured([] { pax_conti_ahead_pwm_to_stop(kConn, 1, 5, 1, 0.25, 3, 0.0); })).empty());
}

TEST_F(CoordIo, QueuedActionRecordsAndTheEntriesThatFlush) {
  const uint16_t xy[] = {0, 1};
  ASSERT_EQ(pax_conti_open_list(kConn, 1, 2, xy), 0);
  ASSERT_EQ(pax_conti_fifo_list_enable(kConn, 1, 1), 0);
  // Drops the requests made by the open, so that the packets compared below start with the queued
  // actions.
  clear();
  ASSERT_EQ(pax_conti_delay_outbit_to_start(kConn, 1, 5, 1, 0.25, 0, 0.0125), 0);
  ASSERT_EQ(pax_conti_clear_io_action(kConn, 1, 0xF0), 0);
  EXPECT_TRUE(packets().empty());
  // The wait has no FIFO record of its own. It must send the two pending actions first, otherwise
  // the controller would receive the wait ahead of actions that were programmed before it.
  ASSERT_EQ(pax_conti_wait_input(kConn, 1, 3, 1, 1.5, 77), 0);
  // FIFO records are 34 bytes with a different order from packet 172: record type 2, crd, kind,
  // the f32 value from byte 3, output, level, then the i32 parameter from byte 9. Unused bytes
  // stay zero.
  Bytes first(34, 0), second(34, 0);
  first[0] = second[0] = 2;
  first[1] = second[1] = 1;
  // Delay mode 0 gives kind 0; the same entry called with mode 1 gives kind 1, as in the first row
  // of the previous test.
  first[2] = 0;
  std::memcpy(first.data() + 3, le(0.25f).data(), 4);
  first[7] = 5;
  first[8] = 1;
  std::memcpy(first.data() + 9, le(int32_t{12}).data(), 4);
  second[2] = 7;
  // The clear mask takes the place that the reverse time has in the first record.
  std::memcpy(second.data() + 9, le(int32_t{0xF0}).data(), 4);
  // Both records travel in one 279 packet, in the order of the calls, and the wait follows with
  // its mark 77, input 3, level 1 and 1.5 s as 1500.
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(279, cat(first, second)),
                                           packet(173, cat(cat(Bytes{1}, le(int32_t{77})), cat(Bytes{3, 1}, le(int32_t{1500}))))}));
  // PWM, DA and path-form entries are not queued but go after what is pending.
  for (auto call : std::vector<std::function<int()>>{
           [] { return pax_conti_write_pwm(kConn, 1, 2, 1, 0.0); },
           [] { return pax_conti_set_da_output(kConn, 1, 0, 5.0); },
           [] { return pax_conti_set_pwm_output(kConn, 1, 0, 0.5, 1000.0); },
           [] { return pax_conti_delay_outbit_to_stop_path(kConn, 1, 1, 1, 0.5, 0.0); }}) {
    // One queued action gives each entry something to flush. Being queued, it sends nothing
    // itself, so the clear below only removes the requests of the previous round.
    ASSERT_EQ(pax_conti_write_outbit(kConn, 1, 1, 1, 0.0), 0);
    clear();
    EXPECT_EQ(call(), 0);
    const auto sent = fake.commands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], 279);
  }
}

TEST_F(CoordIo, WaitsDaAndPwmEntries) {
  // Result 17 is the only one of the tested failures that makes the wait with action try the plain
  // wait 173; a 5 is passed straight back. DA volts are sent x 1000 as i16, so 40.0 would need
  // 40000 and exceeds 32767. In PWM following, the mode decides which value is the float: mode 4
  // sends OutValue 0.5 as f32 and MaxValue as 750, mode 3 sends MaxValue 0.75 as f32 and OutValue
  // as 500. DA following drops the sign of its speed and of its last two values, so -20.0 becomes
  // 20000 and -0.2 becomes 200.
  const std::vector<Row> rows = {
      {"wait with action: six words", {}, [] { return pax_conti_wait_input_action(kConn, 2, 4, 0, 0.25, 3, 9); }, {},
       {packet(160, le(uint32_t{2}, uint32_t{4}, uint32_t{0}, uint32_t{250}, uint32_t{3}, uint32_t{9}))}, 0, {}},
      {"wait with action after 17: the plain wait, wide", [] { level(PAX_CONTI_IO_LEVEL, 4097); },
       [] { return pax_conti_wait_input_action(kConn, 2, 4, 0, 0.25, 3, 9); }, {{160, 17, {}}},
       {packet(160, le(uint32_t{2}, uint32_t{4}, uint32_t{0}, uint32_t{250}, uint32_t{3}, uint32_t{9})),
        packet(173, cat(cat(Bytes{2}, le(int32_t{9}, int32_t{4})), cat(Bytes{0}, le(int32_t{250}))))},
       0, {}},
      {"other failures are returned", {}, [] { return pax_conti_wait_input_action(kConn, 2, 4, 0, 0.25, 3, 9); },
       {{160, 5, {}}}, {packet(160, le(uint32_t{2}, uint32_t{4}, uint32_t{0}, uint32_t{250}, uint32_t{3}, uint32_t{9}))},
       5, {}},
      {"DA output 5.0 V as 5000", {}, [] { return pax_conti_set_da_output(kConn, 1, 2, 5.0); }, {},
       {packet(521, cat(Bytes{0, 0, 0, 0, 1, 2}, le(int16_t{5000})))}, 0, {}},
      {"DA output beyond i16: 2", {}, [] { return pax_conti_set_da_output(kConn, 1, 2, 40.0); }, {}, {}, 2, {}},
      {"DA enable", {}, [] { return pax_conti_set_da_enable(kConn, 1, 1, 3, 42); }, {},
       {packet(531, cat(cat(Bytes{0, 0, 0, 0}, le(int32_t{42})), Bytes{1, 3, 1}))}, 0, {}},
      {"path PWM: |-2.0004| x 1000 + 0.5 truncated", {}, [] { return pax_conti_set_pwm_output(kConn, 1, 3, 0.5, -2.0004); },
       {}, {packet(176, cat(cat(Bytes{0, 0, 0, 0, 1, 3}, le(0.5f, uint32_t{2000})), Bytes(5, 0)))}, 0, {}},
      {"PWM follow speed mode 4: OutValue in the float", {},
       [] { return pax_conti_set_pwm_follow_speed(kConn, 1, 2, 4, 100.0, 0.75, 0.5); }, {},
       {packet(178, cat(cat(Bytes{0, 0, 0, 0, 1, 2}, le(0.5f, uint32_t{750})), cat(Bytes{4}, le(uint32_t{100000}))))},
       0, {}},
      {"PWM follow speed mode 3: MaxValue in the float", {},
       [] { return pax_conti_set_pwm_follow_speed(kConn, 1, 2, 3, 100.0, 0.75, 0.5); }, {},
       {packet(178, cat(cat(Bytes{0, 0, 0, 0, 1, 2}, le(0.75f, uint32_t{500})), cat(Bytes{3}, le(uint32_t{100000}))))},
       0, {}},
      {"DA follow speed", {}, [] { return pax_conti_set_da_follow_speed(kConn, 1, 1, -20.0, 2.5, -0.5, 0.25, 0.1, -0.2); },
       {}, {packet(524, cat(Bytes{0, 0, 0, 0, 1, 1}, cat(le(int16_t{2500}), le(int32_t{20000}, int32_t{-500}, int32_t{250}, int32_t{100}, int32_t{200}))))},
       0, {}},
  };
  run_rows(rows);
}

TEST_F(CoordIo, FollowSpeedGettersReadTheirFields) {
  // On the wire the i16 value comes before the speed, while the getter returns the speed first:
  // v[0] is 20.0 and v[1] is -2.5. Two leading bytes are skipped.
  const Bytes da_reply = cat(Bytes{0, 0}, cat(le(int16_t{-2500}), le(uint32_t{20000}, int32_t{-500}, int32_t{250},
                                                                        uint32_t{100}, uint32_t{200})));
  fake.on_reply(525, 0, da_reply);
  double v[6] = {};
  ASSERT_EQ(pax_conti_get_da_follow_speed(kConn, 1, 1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
  EXPECT_EQ((std::vector<double>(v, v + 6)), (std::vector<double>{20.0, -2.5, -0.5, 0.25, 0.1, 0.2}));
  // One missing byte makes the reply too short. The getter must then return 503 before it writes
  // any output, which the marker -7 in v[0] shows.
  fake.on_reply(525, 0, Bytes(da_reply.begin(), da_reply.end() - 1));
  v[0] = -7;
  EXPECT_EQ(pax_conti_get_da_follow_speed(kConn, 1, 1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 503);
  EXPECT_EQ(v[0], -7);
  // In mode 4 the float is OutValue and the integer is MaxValue, the mirror of what the setter
  // sends, so the getter has to read the mode before it can assign the two.
  fake.on_reply(179, 0, cat(Bytes{0, 0}, cat(le(0.5f, uint32_t{750}), cat(Bytes{4}, le(uint32_t{100000})))));
  uint16_t mode = 0;
  double vel = 0, max_value = 0, out_value = 0;
  ASSERT_EQ(pax_conti_get_pwm_follow_speed(kConn, 1, 2, &mode, &vel, &max_value, &out_value), 0);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(out_value, 0.5);
  EXPECT_EQ(max_value, 0.75);
  EXPECT_EQ(vel, 100.0);
}

TEST_F(CoordIo, LineIoUnionBlock) {
  const uint16_t axes[] = {0, 1};
  const double pos[] = {1.0, 2.0};
  clear();
  // No list is open and no FIFO is enabled here, yet the block goes out at once under the FIFO
  // command 279.
  ASSERT_EQ(pax_conti_line_io_union(kConn, 3, 2, axes, pos, 0, 0.5, 0.25, 4, 99, 6, 1, 2, 1), 0);
  // The IO part starts at byte 6 and the line part at byte 24. Of the two times, 0.25 is sent as
  // integer 250 and 0.5 as a float. Axis numbers start at byte 26 and positions at byte 32, which
  // leaves six axis slots.
  Bytes block(72, 0);
  const Bytes fields = cat(cat(Bytes{3, 4}, le(int32_t{99})), cat(Bytes{6, 1, 2, 1}, le(int32_t{250}, 0.5f)));
  std::copy(fields.begin(), fields.end(), block.begin() + 6);
  block[24] = 1;
  block[25] = 2;
  block[26] = 0;
  block[27] = 1;
  const Bytes p = le(1.0f, 2.0f);
  std::copy(p.begin(), p.end(), block.begin() + 32);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(279, block)});
  // Eight axes on the card make axis 6 valid, so the 2 below comes from the number of axes, seven
  // against six slots.
  card().axis_count = 8;
  const uint16_t seven[] = {0, 1, 2, 3, 4, 5, 6};
  const double zeros[7] = {};
  EXPECT_EQ(pax_conti_line_io_union(kConn, 3, 7, seven, zeros, 0, 0, 0, 0, 0, 0, 0, 0, 0), 2);
}

}  // namespace
}  // namespace paxtest
