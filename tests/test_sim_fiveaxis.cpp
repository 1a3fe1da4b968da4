// Virtual controller through the library for the further features: the five-axis model read
// back as written, kinematics that invert each other, the tool position from moved axes,
// axis and object traces recorded from a moving axis, and the auxiliary services read back.
#include <cmath>
#include <cstring>

#include "pax/pax.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

using SimFurther = SimBoard;

// A triangle profile: 100 units take 0.2 s (peak 1000 units/s at 0.1 s).
void triangle(uint16_t conn, uint16_t axis) { ASSERT_EQ(pax_set_profile_unit(conn, axis, 0, 1000, 0.1, 0.1, 0), 0); }

// Each setter runs before the first getter, so one that overwrites a neighbour's field shows up as
// a wrong value further down. Setters use ASSERT because a refused write would make the later
// reads meaningless; reads use EXPECT so one run reports each mismatch.
TEST_F(SimFurther, FiveAxisModelReadsBackAsWritten) {
  ASSERT_TRUE(open());
  // The fractions here and below (0.5, 1.25, 42.5, -3.75) have exact binary forms, which is why
  // the reads can be compared with == instead of a tolerance. A value such as 0.1 would need more
  // care if it passed through a narrower type.
  const double va[3] = {1, 0, 0}, vc[3] = {0, 0.5, -1};
  const int32_t dir[5] = {1, -1, 1, -1, 1};
  const double offset[5] = {10, 20, 30, 0.5, -0.5};
  const double source[3] = {1.25, 2.5, -3.75};
  ASSERT_EQ(pax_rtcp_set_kinematic_type(kConn, 1, 4), 0);
  ASSERT_EQ(pax_rtcp_set_enable(kConn, 1, 1), 0);
  ASSERT_EQ(pax_rtcp_set_position_type(kConn, 1, 2), 0);
  ASSERT_EQ(pax_rtcp_set_vector_a(kConn, 1, va), 0);
  ASSERT_EQ(pax_rtcp_set_vector_c(kConn, 1, vc), 0);
  ASSERT_EQ(pax_rtcp_set_rotate_joint_offset(kConn, 1, 5, 6, 7), 0);
  ASSERT_EQ(pax_rtcp_set_joints_direction(kConn, 1, dir), 0);
  ASSERT_EQ(pax_rtcp_set_max_rotate_param(kConn, 1, 100, 20), 0);
  ASSERT_EQ(pax_rtcp_set_workpiece_mode(kConn, 1, 1, 3), 0);
  ASSERT_EQ(pax_rtcp_set_workpiece_offset(kConn, 1, 3, offset), 0);
  ASSERT_EQ(pax_set_tool_length_compensation_param(kConn, 2, 42.5), 0);
  ASSERT_EQ(pax_set_tool_length_compensation_enable(kConn, 2, 1), 0);
  ASSERT_EQ(pax_set_normal_direction_control(kConn, 1, 3, 2), 0);
  ASSERT_EQ(pax_set_normal_direction_control_enable(kConn, 1, 1), 0);
  // 0xFFFFFFF6 is 2^32 - 10, the 32-bit two's complement form of -10. The getter returns it
  // through a signed long, so it has to be sign-extended from 32 bits where long is 64 bits wide,
  // or the check for -10 below would see 4294967286.
  ASSERT_EQ(pax_set_gap_cmp_param(kConn, 1, 4, 1, 2, 3, 50, 0xFFFFFFF6u, source), 0);
  ASSERT_EQ(pax_set_gap_cmp_enable(kConn, 1, 1), 0);

  uint16_t u[4] = {};
  EXPECT_EQ(pax_rtcp_get_kinematic_type(kConn, 1, &u[0]), 0);
  EXPECT_EQ(pax_rtcp_get_enable(kConn, 1, &u[1]), 0);
  EXPECT_EQ(pax_rtcp_get_position_type(kConn, 1, &u[2]), 0);
  EXPECT_EQ(std::vector<uint16_t>(u, u + 3), (std::vector<uint16_t>{4, 1, 2}));
  // u[0] still holds the 4 read from system 1, so the 0 expected next can only come from this call
  // on system 0, which was never written.
  EXPECT_EQ(pax_rtcp_get_kinematic_type(kConn, 0, &u[0]), 0);
  EXPECT_EQ(u[0], 0) << "another coordinate system keeps its own model";
  // Shared by several getters and sized for the largest, the five workpiece offsets. The vector
  // and gap reads are compared on their first three entries only, as later entries may be left
  // from an earlier read.
  double v[5] = {};
  EXPECT_EQ(pax_rtcp_get_vector_c(kConn, 1, v), 0);
  EXPECT_EQ(std::vector<double>(v, v + 3), std::vector<double>(vc, vc + 3));
  double a = 0, b = 0, c = 0;
  EXPECT_EQ(pax_rtcp_get_rotate_joint_offset(kConn, 1, &a, &b, &c), 0);
  EXPECT_EQ(c, 7.0);
  int32_t d[5] = {};
  EXPECT_EQ(pax_rtcp_get_joints_direction(kConn, 1, d), 0);
  EXPECT_EQ(std::vector<int32_t>(d, d + 5), std::vector<int32_t>(dir, dir + 5));
  EXPECT_EQ(pax_rtcp_get_max_rotate_param(kConn, 1, &a, &b), 0);
  EXPECT_EQ(a, 100.0);
  EXPECT_EQ(b, 20.0);
  EXPECT_EQ(pax_rtcp_get_workpiece_mode(kConn, 1, &u[0], &u[1]), 0);
  EXPECT_EQ(u[1], 3);
  EXPECT_EQ(pax_rtcp_get_workpiece_offset(kConn, 1, 3, v), 0);
  EXPECT_EQ(std::vector<double>(v, v + 5), std::vector<double>(offset, offset + 5));
  EXPECT_EQ(pax_get_tool_length_compensation_param(kConn, 2, &a), 0);
  EXPECT_EQ(a, 42.5);
  EXPECT_EQ(pax_get_tool_length_compensation_enable(kConn, 2, &u[0]), 0);
  EXPECT_EQ(u[0], 1);
  EXPECT_EQ(pax_get_normal_direction_control(kConn, 1, &u[0], &u[1]), 0);
  EXPECT_EQ(u[0], 3);
  EXPECT_EQ(u[1], 2);
  // The five 16-bit settings come back in the order they were passed: 4, 1, 2, 3, 50. Checking the
  // last one catches a shift in the packet layout.
  uint16_t g[5] = {};
  long gap = 0;
  EXPECT_EQ(pax_get_gap_cmp_param(kConn, 1, &g[0], &g[1], &g[2], &g[3], &g[4], &gap, v), 0);
  EXPECT_EQ(g[4], 50);
  EXPECT_EQ(gap, -10);
  EXPECT_EQ(v[2], -3.75);
  EXPECT_EQ(pax_get_gap_cmp_enable(kConn, 1, &u[0]), 0);
  EXPECT_EQ(u[0], 1);
}

TEST_F(SimFurther, KinematicsInvertEachOtherAndCarryTheTool) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_rtcp_set_tool_length(kConn, 0, 100), 0);
  const double joints[5] = {10, 20, 30, 90, 0};
  double tip[5] = {}, back[5] = {};
  ASSERT_EQ(pax_rtcp_kinematics_forward(kConn, 0, joints, tip), 0);
  // The tool points along -Z at A = 0, so at A = 90 the tip is at Y = 20 + 100 * sin 90 = 120 and
  // Z = 30 - 100 * cos 90 = 30. The tolerance is needed because cos 90 does not come out as
  // exactly zero in floating point.
  EXPECT_NEAR(tip[0], 10, 1e-9);
  EXPECT_NEAR(tip[1], 120, 1e-9) << "A = 90 swings the 100-unit tool onto +Y";
  EXPECT_NEAR(tip[2], 30, 1e-9);
  // Feeds the computed tip straight back in, so the tool offset has to be taken off again: Y
  // returns from 120 to 20.
  ASSERT_EQ(pax_rtcp_kinematics_inverse(kConn, 0, tip, back), 0);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(back[k], joints[k], 1e-9) << k;
  // Reuses back, whose second entry is about 20 after the inverse, so reading 120 proves that this
  // call filled it.
  ASSERT_EQ(pax_rtcp_kinematics_forward_ex(kConn, 0, joints, back), 0);
  EXPECT_NEAR(back[1], 120, 1e-9);
}

TEST_F(SimFurther, ToolPositionFromMovedAxes) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_rtcp_set_tool_length(kConn, 0, 10), 0);
  triangle(kConn, 0);
  triangle(kConn, 1);
  ASSERT_EQ(pax_pmove_unit(kConn, 0, 100, 0), 0);
  ASSERT_EQ(pax_pmove_unit(kConn, 1, -50, 0), 0);
  // Far longer than the 0.2 s that the 100-unit move takes, so both axes are at rest on their
  // targets and the positions can be compared exactly.
  sim_.advance(1.0);
  const uint16_t axes[2] = {0, 1};
  double tip[5] = {};
  ASSERT_EQ(pax_rtcp_get_command_pos(kConn, 0, 2, axes, tip), 0);
  // Only two axes are passed, and they stand for X and Y. The other three joints count as zero, so
  // Z is just the tool length below the origin: 0 - 10 = -10.
  EXPECT_EQ(std::vector<double>(tip, tip + 5), (std::vector<double>{100, -50, -10, 0, 0}));
  ASSERT_EQ(pax_rtcp_get_actual_pos(kConn, 0, 2, axes, tip), 0);
  EXPECT_EQ(tip[0], 100.0);
}

TEST_F(SimFurther, AxisTraceRecordsTheMove) {
  ASSERT_TRUE(open());
  triangle(kConn, 2);
  const int16_t axes[] = {2};
  ASSERT_EQ(pax_trace_set_source(kConn, 1), 0);
  // Started before the move and with no virtual time passing in between, so record k belongs to k
  // * 10 ms of the motion.
  ASSERT_EQ(pax_trace_start(kConn, 1, axes), 0);
  ASSERT_EQ(pax_pmove_unit(kConn, 2, 100, 0), 0);
  sim_.advance(0.3);
  double ms[40] = {}, cmd[40] = {}, enc[40] = {}, speed[40] = {};
  uint64_t n = 0;
  // The second argument is a position in the list given to pax_trace_start, not an axis number: 0
  // selects axis 2 here. That is also why index 1 is refused further down.
  ASSERT_EQ(pax_read_trace_data(kConn, 0, 40, ms, cmd, enc, speed, &n), 0);
  ASSERT_EQ(n, 31u);  // every 10 ms from 0 to 300 ms
  EXPECT_EQ(ms[10], 100.0);
  // Speed climbs to 1000 in 0.1 s, an acceleration of 10000 units/s², so the position at 100 ms is
  // 0.5 * 10000 * 0.1² = 50.
  EXPECT_NEAR(cmd[10], 50.0, 1e-3);      // the peak of the triangle
  EXPECT_NEAR(speed[10], 1000.0, 1e-2);
  EXPECT_EQ(cmd[30], 100.0);
  EXPECT_EQ(enc[30], 100.0);
  for (int k = 1; k < 31; ++k) EXPECT_GE(cmd[k], cmd[k - 1]) << k;
  ASSERT_EQ(pax_read_trace_data(kConn, 0, 40, ms, cmd, enc, speed, &n), 0);
  EXPECT_EQ(n, 0u) << "records are handed out once";
  EXPECT_EQ(pax_read_trace_data(kConn, 1, 40, ms, cmd, enc, speed, &n), 2) << "only one axis is listed";
  ASSERT_EQ(pax_trace_stop(kConn), 0);
  sim_.advance(1.0);
  ASSERT_EQ(pax_read_trace_data(kConn, 0, 40, ms, cmd, enc, speed, &n), 0);
  EXPECT_EQ(n, 0u) << "a stopped trace records nothing";
}

TEST_F(SimFurther, ObjectTraceSamplesItsObjectsEveryCycle) {
  ASSERT_TRUE(open());
  triangle(kConn, 0);
  ASSERT_EQ(pax_trace_set_config(kConn, 50, 0, 1, 0, 0, -1, 0x100000002ull), 0);
  // Empties the object list so that the two entries added next are numbers 0 and 1. Their order
  // also fixes the byte layout of a sample: 4 bytes of position, then 8 of speed, 12 in all.
  ASSERT_EQ(pax_trace_reset_config_object(kConn), 0);
  ASSERT_EQ(pax_trace_add_config_object(kConn, 1, 0, 0, 0, 4), 0);  // command position of axis 0
  ASSERT_EQ(pax_trace_add_config_object(kConn, 3, 0, 0, 0, 8), 0);  // its speed
  int16_t cycle = 0, type = 0, bytes = 0;
  int32_t mask = 0, index = 0;
  // Outputs the caller does not want may be passed as null, here and in the other trace getters
  // below.
  ASSERT_EQ(pax_trace_get_config(kConn, &cycle, nullptr, &type, nullptr, nullptr, &mask), 0);
  EXPECT_EQ(cycle, 50);
  EXPECT_EQ(mask, -1);
  ASSERT_EQ(pax_trace_get_config_object(kConn, 1, &type, &index, nullptr, nullptr, &bytes), 0);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(bytes, 8);
  ASSERT_EQ(pax_trace_data_start(kConn), 0);
  ASSERT_EQ(pax_pmove_unit(kConn, 0, 100, 0), 0);
  sim_.advance(0.2);
  int16_t started = 0, triggered = 0, lost = 1;
  ASSERT_EQ(pax_trace_get_flag(kConn, &started, &triggered, &lost), 0);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(triggered, 1);
  EXPECT_EQ(lost, 0);
  int32_t valid = 0, free_num = 0, total_bytes = 0, total_num = 0;
  ASSERT_EQ(pax_trace_get_state(kConn, &valid, &free_num, &total_bytes, &total_num), 0);
  EXPECT_EQ(valid, 5);  // 0, 50, 100, 150, 200 ms
  EXPECT_EQ(total_bytes, 12);
  EXPECT_EQ(total_num, 2);
  uint8_t buf[64] = {};
  int32_t got = 0;
  // 30 bytes have room for two samples of 12, and the remaining 6 stay unused rather than taking
  // half a sample. Three of the five samples are left for the read through pax_daq_get_data, 3 *
  // 12 = 36 bytes.
  ASSERT_EQ(pax_trace_get_data(kConn, 30, buf, &got), 0);
  EXPECT_EQ(got, 24) << "whole samples only";
  int32_t pos = 0;
  int64_t speed = 0;
  // The second sample, taken at 50 ms, starts at byte 12 with its speed at byte 16. Position is
  // 0.5 * 10000 * 0.05² = 12.5 units and speed 10000 * 0.05 = 500 units/s, both scaled by 1000.
  // memcpy avoids reading wider integers from a byte array that has no alignment guarantee.
  std::memcpy(&pos, buf + 12, 4);
  std::memcpy(&speed, buf + 16, 8);
  EXPECT_EQ(pos, 12500);  // 12.5 units at 50 ms, in thousandths
  EXPECT_EQ(speed, 500000);
  uint64_t length = 0;
  ASSERT_EQ(pax_daq_get_data(kConn, 64, buf, &length), 0);
  EXPECT_EQ(length, 36u) << "the acquisition buffer hands out the rest";
  ASSERT_EQ(pax_trace_data_stop(kConn), 0);
  ASSERT_EQ(pax_trace_data_reset(kConn), 0);
  ASSERT_EQ(pax_trace_get_state(kConn, &valid, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(valid, 0);
}

TEST_F(SimFurther, ObjectTraceThatOverflowsKeepsTheNewestAndFlagsTheLoss) {
  ASSERT_TRUE(open());
  ASSERT_EQ(pax_trace_set_config(kConn, 1, 0, 0, 0, 0, 0, 0), 0);
  ASSERT_EQ(pax_trace_add_config_object(kConn, 2, 0, 0, 0, 2), 0);
  ASSERT_EQ(pax_trace_data_start(kConn), 0);
  // About 3.6 million samples fall due against a store of 4096, and nothing is read meanwhile, so
  // the store must be full with no free entry.
  sim_.advance(3600.0);  // an hour of 1 ms cycles
  int32_t valid = 0, free_num = -1;
  ASSERT_EQ(pax_trace_get_state(kConn, &valid, &free_num, nullptr, nullptr), 0);
  EXPECT_EQ(valid, 4096);
  EXPECT_EQ(free_num, 0);
  int16_t lost = 0;
  ASSERT_EQ(pax_trace_get_flag(kConn, nullptr, nullptr, &lost), 0);
  EXPECT_EQ(lost, 1);
  // The flag stays set until it is cleared here. No virtual time passes before the next read, so
  // the still full store cannot raise it again.
  ASSERT_EQ(pax_trace_reset_lost_flag(kConn), 0);
  ASSERT_EQ(pax_trace_get_flag(kConn, nullptr, nullptr, &lost), 0);
  EXPECT_EQ(lost, 0);
}

TEST_F(SimFurther, AuxiliaryServicesReadBackAsWritten) {
  ASSERT_TRUE(open());
  const uint16_t followers[] = {1, 3};
  ASSERT_EQ(pax_set_axis_follow_trajectory_displacement(kConn, 0, 2, followers), 0);
  uint16_t num = 0, list[64] = {};
  ASSERT_EQ(pax_get_axis_follow_trajectory_displacement(kConn, 0, &num, list), 0);
  EXPECT_EQ(num, 2);
  EXPECT_EQ(list[1], 3);

  ASSERT_EQ(pax_set_tangent_follow(kConn, 2, 1, 0, 3, 15.5), 0);
  int16_t t[3] = {};
  double value = 0;
  ASSERT_EQ(pax_get_tangent_follow_param(kConn, 2, &t[0], &t[1], &t[2], &value), 0);
  EXPECT_EQ(t[2], 3);
  EXPECT_EQ(value, 15.5);
  // Ending the follow also clears its stored parameters, which is why the 15.5 just read becomes
  // 0.
  ASSERT_EQ(pax_disable_follow_move(kConn, 2), 0);
  ASSERT_EQ(pax_get_tangent_follow_param(kConn, 2, &t[0], &t[1], &t[2], &value), 0);
  EXPECT_EQ(value, 0.0);

  const uint16_t pair[2] = {0, 1}, dirs[2] = {1, 0};
  ASSERT_EQ(pax_set_axis_conflict_config_unit(kConn, pair, dirs, 1, 5.5, 2.25), 0);
  uint16_t p2[2] = {}, d2[2] = {}, stop_mode = 0;
  double home = 0, conflict = 0;
  // The getter's order differs from the setter's: the stop mode is passed before the two distances
  // but comes back last.
  ASSERT_EQ(pax_get_axis_conflict_config_unit(kConn, p2, d2, &home, &conflict, &stop_mode), 0);
  EXPECT_EQ(p2[1], 1);
  EXPECT_EQ(d2[0], 1);
  EXPECT_EQ(conflict, 2.25);
  ASSERT_EQ(pax_axis_conflict_config_en(kConn, 1), 0);
  int16_t en = 0;
  ASSERT_EQ(pax_get_axis_conflict_config_en(kConn, &en), 0);
  EXPECT_EQ(en, 1);

  ASSERT_EQ(pax_set_acuate_angle_config_params(kConn, 1, 1, 60, 12.5), 0);
  double angle = 0, speed = 0;
  uint16_t enable = 0;
  // Here too the order changes: enable goes in ahead of angle and speed and comes out after them.
  ASSERT_EQ(pax_get_acuate_angle_config_params(kConn, 1, &angle, &speed, &enable), 0);
  EXPECT_EQ(angle, 60.0);
  EXPECT_EQ(enable, 1);

  ASSERT_EQ(pax_glue_set_process_profile(kConn, 4, 1, 2, 3, 4, 5, 6, 7.5f), 0);
  float f[7] = {};
  ASSERT_EQ(pax_glue_get_process_profile(kConn, 4, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6]), 0);
  EXPECT_EQ(f[6], 7.5f);
  uint8_t rec[24], rec_b[24], back[24] = {}, back_b[24] = {};
  // The records hold 0 to 23 and 100 to 123, with no value in common, so a swap of the two jog
  // records cannot pass the comparison.
  for (int k = 0; k < 24; ++k) rec[k] = static_cast<uint8_t>(k), rec_b[k] = static_cast<uint8_t>(100 + k);
  ASSERT_EQ(pax_glue_set_drop_profile(kConn, 9, rec, 0.5f, 1.5f, 2.5f), 0);
  int16_t index = 0;
  // The index is an output here: the call reports which profile was set, 9, instead of being asked
  // for one.
  ASSERT_EQ(pax_glue_get_drop_profile(kConn, &index, &f[0], &f[1], &f[2], back), 0);
  EXPECT_EQ(index, 9);
  EXPECT_EQ(f[2], 2.5f);
  EXPECT_EQ(std::memcmp(rec, back, 24), 0);
  ASSERT_EQ(pax_sys_set_jog_profile(kConn, 1, rec, rec_b, 3.5f), 0);
  ASSERT_EQ(pax_sys_get_jog_profile(kConn, 1, back, back_b, &f[0]), 0);
  EXPECT_EQ(std::memcmp(rec_b, back_b, 24), 0);
  EXPECT_EQ(f[0], 3.5f);

  const uint8_t param[] = {1, 2, 3, 4, 5};
  // Must come before the load below, since the same call succeeds once a library is loaded.
  EXPECT_EQ(pax_userlib_set_parameter(kConn, 2, param, 5), 22) << "no library loaded";
  ASSERT_EQ(pax_userlib_loadlibrary(kConn, "weld.so"), 0);
  ASSERT_EQ(pax_userlib_set_parameter(kConn, 2, param, 5), 0);
  uint8_t out[8] = {};
  ASSERT_EQ(pax_userlib_get_parameter(kConn, 2, out, 8), 0);
  EXPECT_EQ(out[4], 5);

  const uint8_t line[] = {'A', 'B', 'C'};
  uint16_t answer = 0, received = 0;
  ASSERT_EQ(pax_com_set_mode(kConn, 1, 2), 0);
  // What is written to a port can be read back from that same port. Three bytes is an odd count on
  // purpose: the read asks for up to 8 and must still report 3.
  ASSERT_EQ(pax_com_write(kConn, 1, 3, line, &answer), 0);
  EXPECT_EQ(answer, 3);
  uint8_t in[8] = {};
  ASSERT_EQ(pax_com_read(kConn, 1, 8, in, &received), 0);
  EXPECT_EQ(received, 3) << "the padding byte is not data";
  EXPECT_EQ(std::string(in, in + 3), "ABC");

  ASSERT_EQ(pax_set_start_distance_flag(kConn, 0, 1), 0);
  int16_t flag = 0;
  ASSERT_EQ(pax_get_start_distance_flag(kConn, 0, &flag), 0);
  EXPECT_EQ(flag, 1);
}

TEST_F(SimFurther, DistanceToStartDuringAMove) {
  ASSERT_TRUE(open());
  triangle(kConn, 1);
  ASSERT_EQ(pax_pmove_unit(kConn, 1, 100, 0), 0);
  // Stops at the peak of the triangle, when half the distance is covered, so the distance done and
  // the distance left are both 50. The small tolerance allows for rounding in the profile's
  // arithmetic.
  sim_.advance(0.1);
  double done = 0, to_go = 0;
  ASSERT_EQ(pax_get_distance_to_start(kConn, 1, &done, &to_go, 0), 0);
  EXPECT_NEAR(done, 50.0, 1e-3);
  EXPECT_NEAR(to_go, 50.0, 1e-3);
}

}  // namespace
}  // namespace paxtest
