// The other list entries, list and profile settings and coordinate-system state through the
// fake controller: golden bytes of each fixed layout, the FIFO record of a gear segment,
// guards, conversions and the readers' length checks.
#include "test_coord_fixture.h"

namespace paxtest {
namespace {

using CoordEntries = CoordTest;

// Table-driven: a row gives its name, an optional setup, the call, scripted replies, the exact
// packets expected, the return code and an optional final check. Rows with an empty packet list
// and code 2 prove that the guard refuses the call before anything reaches the fake controller.
TEST_F(CoordEntries, EntryLayouts) {
  const uint16_t xy[] = {0, 1};
  const double pos[] = {1.5, 2.5};
  // Seven axis numbers for the row that must be refused. The position override packet has room for
  // six axes and six doubles, unused slots being zero. That row raises axis_count to 8 first, so
  // axes 0 to 6 all exist on the card and the number of axes is what earns the 2.
  const uint16_t seven[] = {0, 1, 2, 3, 4, 5, 6};
  const double zeros[7] = {};
  // Static storage lets the captureless lambdas below name the buffer. It holds 91 records of 16
  // bytes, one more than the largest accepted count, so even the refused call is given a buffer as
  // long as it claims.
  static uint8_t records[91 * 16];
  // The values wrap at 256, so byte 256 is 0 again; within a run of 256 bytes a lost or shifted
  // byte shows up in the packet comparison.
  for (size_t i = 0; i < sizeof records; ++i) records[i] = static_cast<uint8_t>(i);
  // Wire order differs from argument order in several rows. The single-axis entry takes its mark
  // 42 last but sends it ahead of the list and axis bytes, and the velocity entry takes 10.0, 20.0
  // and sends 20.0, 10.0. At profile level 4097 a distance of 1.5 travels as the integer 1500
  // instead of a float. The stop commands address list 1 as 0x81, that is 0x80 plus the list
  // number. Ninety point records make 90 * 16 = 1440 bytes behind the list and count bytes.
  const std::vector<Row> rows = {
      {"single-axis entry, f32 distance", {}, [] { return pax_conti_pmove_unit(kConn, 1, 2, 1.5, 1, 3, 42); }, {},
       {packet(182, cat(cat(Bytes{0, 0, 0, 0}, le(int32_t{42})), cat(Bytes{1, 2}, cat(le(1.5f, uint32_t{1}), Bytes{3}))))},
       0, {}},
      {"single-axis entry, thousandths at profile level 4097", [] { level(PAX_PROFILE_LEVEL, 4097); },
       [] { return pax_conti_pmove_unit(kConn, 1, 2, 1.5, 0, 0, 42); }, {},
       {packet(182, cat(cat(Bytes{0, 0, 0, 0}, le(int32_t{42})), cat(Bytes{1, 2}, cat(le(int32_t{1500}, uint32_t{0}), Bytes{0}))))},
       0, {}},
      {"single-axis entry of an axis beyond axis_count: 2", {}, [] { return pax_conti_pmove_unit(kConn, 1, kAxes, 1.5, 0, 0, 0); },
       {}, {}, 2, {}},
      {"gear segment: command 245, relative, follow mode in the mode byte", {},
       [] { return pax_conti_gear_unit(kConn, 1, 3, -2.0, 5, 7); }, {},
       {packet(245, cat(cat(Bytes{0, 0, 0, 0}, le(int32_t{7})), cat(Bytes{1, 3}, cat(le(-2.0f, uint32_t{0}), Bytes{5}))))},
       0, {}},
      {"velocity entry", {}, [] { return pax_conti_vmove_unit(kConn, 1, 2, 10.0, 20.0, 1, 5); }, {},
       {packet(491, cat(cat(le(int32_t{5}), Bytes{1, 2}), cat(le(20.0, 10.0), Bytes{1})))}, 0, {}},
      {"velocity stop", {}, [] { return pax_conti_vmove_stop(kConn, 1, 2, 30.0, 6); }, {},
       {packet(492, cat(cat(le(int32_t{6}), Bytes{1, 2}), le(30.0)))}, 0, {}},
      {"axis stop", {}, [] { return pax_conti_stop_axis(kConn, 1, 2, 30.0, 6); }, {},
       {packet(498, cat(cat(le(int32_t{6}), Bytes{1, 2}), le(30.0)))}, 0, {}},
      {"delay of -1.5 s is 1500 ms", {}, [] { return pax_conti_delay(kConn, 1, -1.5, 9); }, {},
       {packet(171, cat(Bytes{1}, le(int32_t{9}, int32_t{1500})))}, 0, {}},
      {"position override: six slots", {}, [&] { return pax_conti_force_set_position(kConn, 1, 2, xy, pos); }, {},
       {packet(790, cat(le(uint16_t{1}, uint16_t{2}, uint16_t{0}, uint16_t{1}, uint16_t{0}, uint16_t{0}, uint16_t{0},
                           uint16_t{0}),
                        le(1.5, 2.5, 0.0, 0.0, 0.0, 0.0)))},
       0, [] { EXPECT_EQ(last_pos(1, 1), 2.5); }},
      {"position override of seven axes: 2", [] { card().axis_count = 8; },
       [&] { return pax_conti_force_set_position(kConn, 1, 7, seven, zeros); }, {}, {}, 2, {}},
      {"move of an axis in a paused list", {},
       [] { return pax_conti_pmove_unit_pausemode(kConn, 2, 1, 2, 3, 4, 5, 6, 7, 1); }, {},
       {packet(484, cat(Bytes{2, 1}, le(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0)))}, 0, {}},
      {"return from pause mode", {}, [] { return pax_conti_return_pausemode(kConn, 1, 2); }, {}, {packet(485, {1, 2})},
       0, {}},
      {"90 point records", {}, [] { return pax_conti_dxXYZLineBuff(kConn, 1, records, 90); }, {},
       {packet(638, cat(Bytes{1, 90}, Bytes(records, records + 1440)))}, 0, {}},
      {"91 point records: 2", {}, [] { return pax_conti_dxXYZLineBuff(kConn, 1, records, 91); }, {}, {}, 2, {}},
      {"46 wide point records: 2", {}, [] { return pax_conti_dfXYZLineBuff(kConn, 1, records, 46); }, {}, {}, 2, {}},
      {"stop by speed", {}, [] { return pax_conti_stop_list_by_vel(kConn, 1, 3, 2.5); }, {},
       {packet(158, cat(Bytes{1, 3}, le(2.5)))}, 0, {}},
      {"stop list 0 decelerates 0x81", {}, [] { return pax_conti_stop_list(kConn, 1, 0); }, {}, {packet(4, {0x81})}, 0,
       {}},
      {"stop 1 stops 0x81 at once", {}, [] { return pax_stop_multicoor(kConn, 1, 1); }, {}, {packet(5, {0x81})}, 0, {}},
      {"stop mode 2: 2, nothing sent", {}, [] { return pax_conti_stop_list(kConn, 1, 2); }, {}, {}, 2, {}},
  };
  // Must run while xy, pos, seven and zeros are in scope, since some rows hold references to them.
  // Packets are cleared after a row's setup, so only traffic of the call itself is compared.
  run_rows(rows);
}

// With the FIFO enabled, a gear segment is held on the host and leaves only when the list is sent,
// in a record laid out differently from the direct command 245.
TEST_F(CoordEntries, GearSegmentRecordInTheFifo) {
  ASSERT_EQ(pax_conti_fifo_list_enable(kConn, 1, 1), 0);
  // Drops whatever enabling the FIFO sent, so the emptiness check below speaks for the gear call
  // alone.
  clear();
  ASSERT_EQ(pax_conti_gear_unit(kConn, 1, 3, -2.0, 5, 7), 0);
  EXPECT_TRUE(packets().empty());
  ASSERT_EQ(pax_conti_send_list_fifo(kConn, 1), 0);
  // Type 3 and list 1 as bytes, then axis, distance, follow mode and mark: 2 + 2 + 8 + 2 + 4 = 18
  // bytes, padded with 16 zeros to 34, the length line_record also builds. The distance is a
  // double here, while the direct packet carries a float.
  Bytes record = cat(cat(Bytes{3, 1}, le(uint16_t{3}, -2.0, uint16_t{5}, int32_t{7})), Bytes(16, 0));
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(279, record)});
  double p = 0;
  // Later code must not take a position for axis 3 from this list, so the lookup has to report
  // failure instead of a stale or computed value.
  EXPECT_FALSE(known(1, 3, p)) << "the end of a gear segment is not known on the host";
}

TEST_F(CoordEntries, SettingsOfTheListAndTheProfile) {
  // The failing look-ahead row scripts two replies to command 2, result 0 and then 8: the second
  // write fails, the call returns 8 and the last two settings are never sent. Speed ratio 0.57
  // guards the rounding, because 0.57 * 100 is slightly below 57 in binary floating point and
  // plain truncation would give 56. Times go out in whole milliseconds, 0.25 s as 250, with 0.0005
  // s raised to 1. Blend 256 is refused because it does not fit the one-byte value.
  const std::vector<Row> rows = {
      {"blend", {}, [] { return pax_conti_set_blend(kConn, 2, 1); }, {}, {set8(124, 2, 1)}, 0, {}},
      {"blend 256: 2", {}, [] { return pax_conti_set_blend(kConn, 2, 256); }, {}, {}, 2, {}},
      {"look-ahead in order", {}, [] { return pax_conti_set_lookahead_mode(kConn, 2, 1, 300, 0.01, 5000.0); }, {},
       {set8(119, 2, 1), set32(120, 2, 300), setf(121, 2, 0.01f), setf(96, 2, 5000.0f)}, 0, {}},
      {"look-ahead stops at the first failure", {}, [] { return pax_conti_set_lookahead_mode(kConn, 2, 1, 300, 0.01, 1.0); },
       {{2, 0, {}}, {2, 8, {}}}, {set8(119, 2, 1), set32(120, 2, 300)}, 8, {}},
      {"fairing", {}, [] { return pax_conti_set_fairing_enable(kConn, 2, 1, 0.5); }, {},
       {packet(810, le(uint16_t{2}, uint16_t{1}, 0.5))}, 0, {}},
      {"speed ratio 0.57 is 57", {}, [] { return pax_conti_change_speed_ratio(kConn, 2, 0.57); }, {}, {set32(18, 2, 57)},
       0, {}},
      {"override", {}, [] { return pax_conti_set_override(kConn, 2, 0.5); }, {}, {setf(125, 2, 0.5f)}, 0, {}},
      {"pause output", {}, [] { return pax_conti_set_pause_output(kConn, 2, 1, 0xF0, -1); }, {},
       {set8(129, 2, 1), set_packet(130, 2, int32_t{0xF0}), set_packet(130 + 1, 2, int32_t{-1})}, 0, {}},
      {"S-curve time of 0x82", {}, [] { return pax_set_vector_s_profile(kConn, 2, 0, 0.25); }, {}, {set32(63, 0x82, 250)},
       0, {}},
      {"S-curve mode 1: 2", {}, [] { return pax_set_vector_s_profile(kConn, 2, 1, 0.25); }, {}, {}, 2, {}},
      {"stop time below 1 ms is 1", {}, [] { return pax_set_vector_dec_stop_time(kConn, 2, 0.0005); }, {},
       {set32(89, 0x82, 1)}, 0, {}},
      {"stop time 0.25 s", {}, [] { return pax_set_vector_dec_stop_time(kConn, 2, 0.25); }, {}, {set32(89, 0x82, 250)},
       0, {}},
      {"profile limits: three doubles", {}, [] { return pax_set_vector_profile_limit_unit(kConn, 2, 1.0, 2.0, 3.0); }, {},
       {packet(802, cat(le(uint32_t{2}), le(1.0, 2.0, 3.0)))}, 0, {}},
      {"limit by axis: 1 for any non-zero", {}, [] { return pax_set_vector_profile_limit_by_axis(kConn, 2, 7); }, {},
       {set8(450, 2, 1)}, 0, {}},
      {"limit by axis checks coord_count", [] { card().coord_count = 2; },
       [] { return pax_set_vector_profile_limit_by_axis(kConn, 2, 1); }, {}, {}, 2, {}},
      {"arc limit: only the enable travels", {}, [] { return pax_set_arc_limit(kConn, 2, 1, 100.0, 0.01); }, {},
       {set8(137, 2, 1)}, 0, {}},
      {"follow line of axis 3", {}, [] { return pax_axis_follow_line_enable(kConn, 3, 1); }, {}, {set8(306, 3, 1)}, 0, {}},
      {"zone limit: first three axes and centres", {},
       [] {
         // Four axes and four centres go in, but the packet has room for three of each: the fourth
         // centre 4.0 is absent, while the count byte still says 4. The radius 9.5 is the last
         // argument yet travels straight after the centres, ahead of the byte fields.
         const uint16_t axes[] = {1, 2, 3, 4};
         const double centre[] = {1.0, 2.0, 3.0, 4.0};
         return pax_set_arc_zone_limit_config_unit(kConn, axes, 4, centre, 1, 2, 9.5);
       },
       {}, {packet(282, cat(le(1.0, 2.0, 3.0, 9.5), Bytes{1, 2, 3, 4, 1, 2}))}, 0, {}},
      {"crd 16: 2 before any traffic", {}, [] { return pax_conti_set_blend(kConn, 16, 1); }, {}, {}, 2, {}},
  };
  // coord_card() runs before every row, so the coord_count of 2 set by one row is back at eight
  // for the next.
  run_rows(rows);
}

// Readers are checked for three things: the controller's result code is passed on, a reply shorter
// than the layout gives 503, and bad arguments are refused. What happens to the outputs on failure
// differs from reader to reader, so those expectations are spelled out one by one.
TEST_F(CoordEntries, ReadersReturnTheirCodeAndCheckLengths) {
  uint16_t state = 7;
  fake.on_reply(3, 0, {1});
  EXPECT_EQ(pax_check_done_multicoor_ex(kConn, 1, &state), 0);
  EXPECT_EQ(state, 1);
  // The reply carries a state of 1 along with the error, which proves that the payload of a failed
  // read is ignored and the state is set to 0.
  fake.on_reply(3, 5, {1});
  EXPECT_EQ(pax_check_done_multicoor_ex(kConn, 1, &state), 5);
  EXPECT_EQ(state, 0);
  // This form has no output parameter and returns the state itself, so the scripted error 5
  // appears as 0 and not as a code.
  EXPECT_EQ(pax_check_done_multicoor(kConn, 1), 0);
  // An unusable connection number gives 0 here, unlike the speed and profile limit readers below,
  // which return 9 for it.
  EXPECT_EQ(pax_check_done_multicoor_ex(255, 1, &state), 0);
  EXPECT_EQ(pax_check_done_multicoor_ex(kConn, 16, &state), 2);

  fake.on_reply(119, 0, le(12.5, 2.5));
  double total = 0, left = 0;
  clear();
  ASSERT_EQ(pax_read_vector_length_unit(kConn, 1, &total, &left), 0);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(119, le(uint16_t{1}))});
  EXPECT_EQ(total, 12.5);
  EXPECT_EQ(left, 2.5);
  // 8 + 7 = 15 bytes, one short of the two doubles, so the length check must catch even a single
  // missing byte.
  fake.on_reply(119, 0, cat(le(12.5), Bytes(7, 0)));
  EXPECT_EQ(pax_read_vector_length_unit(kConn, 1, &total, &left), 503);
  // The scripted reply is still too short, so getting 2 and not 503 shows that the null output is
  // refused before the reply is judged.
  EXPECT_EQ(pax_read_vector_length_unit(kConn, 1, &total, nullptr), 2);

  fake.on_reply(56, 0, le(33.25));
  double speed = 0;
  ASSERT_EQ(pax_read_vector_speed_unit(kConn, 1, &speed), 0);
  EXPECT_EQ(speed, 33.25);
  // Four bytes would be enough for a float, but this reader insists on the eight of a double.
  fake.on_reply(56, 0, Bytes(4, 0));
  EXPECT_EQ(pax_read_vector_speed_unit(kConn, 1, &speed), 503);
  EXPECT_EQ(pax_read_vector_speed_unit(255, 1, &speed), 9);
  EXPECT_EQ(pax_read_vector_speed_unit(kConn, 16, &speed), 2);

  fake.on_reply(811, 0, cat(le(uint16_t{1}), le(0.75)));
  uint16_t enable = 0;
  double length = 0;
  ASSERT_EQ(pax_conti_get_fairing_enable(kConn, 1, &enable, &length), 0);
  EXPECT_EQ(enable, 1);
  EXPECT_EQ(length, 0.75);
  // The enable field alone is complete, yet the reply is refused because the length double is
  // missing: 2 bytes instead of 10.
  fake.on_reply(811, 0, le(uint16_t{1}));
  EXPECT_EQ(pax_conti_get_fairing_enable(kConn, 1, &enable, &length), 503);

  // The one scripted failure of command 1 serves all four setting readers below. Their outputs
  // start at 9 so that any write on failure would show.
  fake.on_reply(1, 6);
  uint16_t blend = 9;
  EXPECT_EQ(pax_conti_get_blend(kConn, 1, &blend), 6) << "a failed setting read gives its code";
  EXPECT_EQ(blend, 9);
  double s_para = 9, stop_time = 9;
  uint16_t follow = 9;
  EXPECT_EQ(pax_get_vector_s_profile(kConn, 1, 0, &s_para), 6);
  EXPECT_EQ(pax_get_vector_dec_stop_time(kConn, 1, &stop_time), 6);
  EXPECT_EQ(pax_get_axis_follow_line_enable(kConn, 1, &follow), 6);
  EXPECT_EQ((std::vector<double>{s_para, stop_time, static_cast<double>(follow)}), (std::vector<double>{9, 9, 9}))
      << "a failed read leaves the outputs as they were";

  // Four doubles and six bytes, 38 in all: three centres and the radius, then three axes, the
  // count, the stop mode and the number. The count is 2 although three axes are present, to test
  // that the reader goes by the count.
  const Bytes zone = cat(le(1.0, 2.0, 3.0, 9.5), Bytes{4, 5, 6, 2, 1, 3});
  fake.on_reply(283, 0, zone);
  // The fill values 99 and -1 expose writes past the count: with a count of 2, axes[2] and
  // centre[2] must keep them.
  uint16_t axes[3] = {99, 99, 99}, count = 0, stop = 0, num = 0;
  double centre[3] = {-1, -1, -1}, radius = 0;
  ASSERT_EQ(pax_get_arc_zone_limit_config_unit(kConn, axes, &count, centre, &radius, &stop, &num), 0);
  EXPECT_EQ((std::vector<uint16_t>{axes[0], axes[1], axes[2], count, stop, num}),
            (std::vector<uint16_t>{4, 5, 99, 2, 1, 3}));
  EXPECT_EQ(centre[1], 2.0);
  EXPECT_EQ(centre[2], -1);
  EXPECT_EQ(radius, 9.5);
  fake.on_reply(283, 0, Bytes(zone.begin(), zone.end() - 1));
  EXPECT_EQ(pax_get_arc_zone_limit_config_unit(kConn, axes, &count, centre, &radius, &stop, &num), 503);

  fake.on_reply(803, 0, cat(le(uint32_t{6}), le(1.5, 2.5, 3.5)));
  double limits[3] = {};
  clear();
  ASSERT_EQ(pax_get_vector_profile_limit_unit(kConn, 1, &limits[0], &limits[1], &limits[2]), 0);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(803, {1})});
  EXPECT_EQ(limits[2], 3.5);
  // The third limit is a float, making 4 + 8 + 8 + 4 = 24 bytes where the full reply has 28.
  fake.on_reply(803, 0, cat(le(uint32_t{5}), le(1.5, 2.5, 1.0f)));
  EXPECT_EQ(pax_get_vector_profile_limit_unit(kConn, 1, &limits[0], &limits[1], &limits[2]), 503);
  EXPECT_EQ(pax_get_vector_profile_limit_unit(255, 1, &limits[0], &limits[1], &limits[2]), 9);

  // These two readers return the value itself, so there is no separate result code to check.
  fake.on_reply(169, 0, {4});
  EXPECT_EQ(pax_conti_get_run_state(kConn, 1), 4);
  fake.on_reply(168, 0, le(int32_t{-12}));
  EXPECT_EQ(pax_conti_read_current_mark(kConn, 1), -12);
  // With result 3 the mark in the payload is discarded and 0 comes back, the same value a genuine
  // mark of 0 would give.
  fake.on_reply(168, 3, le(int32_t{-12}));
  EXPECT_EQ(pax_conti_read_current_mark(kConn, 1), 0);
}

}  // namespace
}  // namespace paxtest
