// Homing through the fake controller: mode settings of local, network and module axes, speed
// and profile forms at level 4096 / 4097, start with its idle guard, home position golden
// bytes, the input maps, and every fixed-offset reader against short replies.
#include <cmath>
#include <limits>

#include "pax/pax_axis_config.h"
#include "test_motion_fixture.h"

namespace paxtest {
namespace {

// Each test lists its cases as Row or Reader records and hands them to run() or check_readers(),
// which compare the exact packets sent, the return code and the outputs. The records hold closures
// over locals of the test body, so those locals must outlive the run call. run() resets the card
// record before each row, so a row states just what differs from an idle local axis without a
// module. Replies to one command are used up in the order they are listed, which ties the scripts
// to the order in which a call sends its requests.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The count is passed apart from the values so that a reply can announce another number than it
// carries. It counts 32-bit words: four floats go with 4, four doubles (32 bytes) with 8.
template <class... T>
Bytes counted(uint32_t count, T... v) {
  return cat(le(count), le(v...));
}

using MotionHoming = MotionTest;

TEST_F(MotionHoming, HomingModeOfLocalNetworkAndModuleAxes) {
  // The inner closure copies the arguments, because run() calls it long after this lambda has
  // returned.
  auto set = [](uint16_t axis, uint16_t dir, double vel_mode, uint16_t mode, uint16_t source) {
    return [=] { return pax_set_homemode(kConn, axis, dir, vel_mode, mode, source); };
  };
  // A local axis takes four writes in the order 13, 12, 6, 217, while a network axis stops after
  // the first two. The speed mode travels in thousandths and truncates: 0.0015 gives 1.5, stored
  // as 1. Any non-zero direction becomes 1, so 5 is sent as 1. Mode 255 plus 1 would be 256, which
  // a byte holds as 0, hence the refusal. The module block has no speed mode and takes direction 5
  // and mode 3 unchanged.
  const std::vector<Row> rows = {
      {"local axis: mode + 1, direction 0/1, speed mode, latch source", {}, set(1, 5, 0.0015, 0, 2), {},
       {set8(13, 1, 1), set8(12, 1, 1), set32(6, 1, 1), set8(217, 1, 2)}, 0, {}},
      {"network axis keeps speed mode and source", [] { card().local_axis_count = 2; }, set(3, 0, 2.5, 3, 2), {},
       {set8(13, 3, 4), set8(12, 3, 0)}, 0, {}},
      {"mode 254 is stored as 255", {}, set(0, 1, 0, 254, 0), {},
       {set8(13, 0, 255), set8(12, 0, 1), set32(6, 0, 0), set8(217, 0, 0)}, 0, {}},
      {"mode 255 would wrap: 2", {}, set(0, 1, 0, 255, 0), {}, {}, 2, {}},
      {"negative speed mode: 2 before any write", {}, set(0, 1, -1, 1, 0), {}, {}, 2, {}},
      {"source above 255: 2 before any write", {}, set(0, 1, 1, 1, 256), {}, {}, 2, {}},
      {"a failed write stops", {}, set(1, 1, 1, 1, 1), {{2, 5, {}}}, {set8(13, 1, 2)}, 5, {}},
      {"module axis: direction, mode, source", [] { use_module(true); }, set(kAxes + 1, 5, 2.5, 3, 2), {}, {}, 0,
       [this] { EXPECT_EQ(module.blocks(), (std::vector<Regs16>{{4, 1, 5, 3, 2}})); }},
  };
  run(rows);

  uint16_t dir = 0, mode = 0, source = 0;
  double vel = 0;
  // The outputs are captured by reference but the axis by copy, since the parameter is gone by the
  // time the row runs.
  auto get = [&](uint16_t axis) {
    return [&, axis] { return pax_get_homemode(kConn, axis, &dir, &vel, &mode, &source); };
  };
  // No reply below decodes to 77 or 7, so a surviving sentinel proves that the call left that
  // output alone.
  const auto sentinels = [&] {
    dir = mode = source = 77;
    vel = 7;
  };
  // All four settings are read with command 1, so each scripted reply belongs to the setting at
  // the same place in the packet list. The stored mode loses the 1 that the write added: 4 reads
  // back as 3. After a failed mode read the other three reads still go out, the first error code
  // is kept, and the mode comes out as 254, one less than an all-ones byte.
  const std::vector<Row> reads = {
      {"local axis: speed mode divides as a double", sentinels, get(1),
       {{1, 0, le(uint32_t{1})}, {1, 0, le(uint32_t{7})}, {1, 0, le(uint32_t{12500})}, {1, 0, le(uint32_t{2})}},
       {get_setting(13, 1), get_setting(12, 1), get_setting(6, 1), get_setting(217, 1)}, 0,
       [&] {
         EXPECT_EQ(mode, 0);
         EXPECT_EQ(dir, 1);
         EXPECT_EQ(vel, 12.5);
         EXPECT_EQ(source, 2);
       }},
      {"network axis: speed mode and source 0", [&] { sentinels(), card().local_axis_count = 2; }, get(3),
       {{1, 0, le(uint32_t{4})}, {1, 0, le(uint32_t{0})}}, {get_setting(13, 3), get_setting(12, 3)}, 0,
       [&] {
         EXPECT_EQ(mode, 3);
         EXPECT_EQ(dir, 0);
         EXPECT_EQ(vel, 0.0);
         EXPECT_EQ(source, 0);
       }},
      {"failed mode read: its code and 254", sentinels, get(1),
       {{1, 5, {}}, {1, 0, le(uint32_t{0})}, {1, 0, le(uint32_t{0})}, {1, 0, le(uint32_t{0})}},
       {get_setting(13, 1), get_setting(12, 1), get_setting(6, 1), get_setting(217, 1)}, 5,
       [&] { EXPECT_EQ(mode, 254); }},
      {"module axis: no speed mode",
       [&, this] {
         sentinels();
         use_module(true);
         // The module answers through registers 3 to 5: direction, mode, source. The mode is
         // handed on as 6, without the subtraction that a card axis needs. run() removes this
         // handler before the next row.
         module.on_command([](const Regs16&, std::array<uint16_t, 65536>& regs) {
           regs[3] = 1, regs[4] = 6, regs[5] = 2;
           return uint16_t{0};
         });
       },
       get(kAxes), {}, {}, 0,
       [&] {
         EXPECT_EQ(dir, 1);
         EXPECT_EQ(mode, 6);
         EXPECT_EQ(source, 2);
         // There is no module register for the speed mode, yet the output is still written: the
         // sentinel 7 becomes 0.
         EXPECT_EQ(vel, 0.0);
       }},
      {"axis 64: 2, outputs untouched", sentinels, get(64), {}, {}, 2, [&] { EXPECT_EQ(mode, 77); }},
  };
  run(reads);
  EXPECT_EQ(pax_set_homemode(255, 0, 0, 0, 0, 0), 9);
}

TEST_F(MotionHoming, SpeedProfileAndStart) {
  double v = 0;
  double p[4] = {};
  // The homing speed is an unsigned 32-bit count of thousandths. 4294967 gives 4294967000, which
  // still fits below 4294967295, while 5000000 would need 5000000000 and is refused. Level 4097
  // switches the profile from f32 to f64. A start first asks for the done state, and any answer
  // but idle ends the call before command 36.
  const std::vector<Row> rows = {
      {"speed 12.5 stores 12500", {}, [] { return pax_set_homespeed_unit(kConn, 1, 12.5); }, {},
       {set32(7, 1, 12500)}, 0, {}},
      {"the top of the range", {}, [] { return pax_set_homespeed_unit(kConn, 1, 4294967); }, {},
       {set32(7, 1, 4294967000u)}, 0, {}},
      {"speed 0: 2", {}, [] { return pax_set_homespeed_unit(kConn, 1, 0); }, {}, {}, 2, {}},
      {"speed 5000000: 2", {}, [] { return pax_set_homespeed_unit(kConn, 1, 5000000); }, {}, {}, 2, {}},
      {"speed NaN: 2", {}, [] { return pax_set_homespeed_unit(kConn, 1, kNaN); }, {}, {}, 2, {}},
      {"speed read back as 12.5", {}, [&] { return pax_get_homespeed_unit(kConn, 1, &v); },
       {{1, 0, le(uint32_t{12500})}}, {get_setting(7, 1)}, 0, [&] { EXPECT_EQ(v, 12.5); }},
      {"profile as f32 on level 4096", {}, [] { return pax_set_home_profile_unit(kConn, 2, 1, 20, 0.1, 0.2); }, {},
       {packet(371, le(uint32_t{2}, 1.0f, 20.0f, 0.1f, 0.2f))}, 0, {}},
      {"profile as f64 on level 4097", [] { level(PAX_PROFILE_LEVEL, 4097); },
       [] { return pax_set_home_profile_unit(kConn, 2, 1, 20, 0.1, 0.2); }, {},
       {packet(371, le(uint32_t{2}, 1.0, 20.0, 0.1, 0.2))}, 0, {}},
      {"profile of a module axis", [] { use_module(true); },
       [] { return pax_set_home_profile_unit(kConn, kAxes, 1, 20, 0.1, 0.2); }, {}, {}, 0,
       [this] {
         // The block is the 6, module axis 0 and four floats of two registers each, ten registers
         // in all.
         EXPECT_EQ(module.blocks(),
                   (std::vector<Regs16>{join({{6, 0}, f32regs(1), f32regs(20), f32regs(0.1), f32regs(0.2)})}));
       }},
      {"profile read, f64 on level 4097", [] { level(PAX_PROFILE_LEVEL, 4097); },
       [&] { return pax_get_home_profile_unit(kConn, 2, &p[0], &p[1], &p[2], &p[3]); },
       {{372, 0, counted(8, 1.5, 20.5, 0.1, 0.2)}}, {packet(372, {2})}, 0,
       [&] {
         EXPECT_EQ(p[1], 20.5);
         // The exact comparison needs the f64 form: 0.2 sent as a float and widened again would
         // not equal the double 0.2.
         EXPECT_EQ(p[3], 0.2);
       }},
      {"profile read: a count short of the room is 503", [&] { p[0] = 7; },
       [&] { return pax_get_home_profile_unit(kConn, 2, &p[0], &p[1], &p[2], &p[3]); },
       {{372, 0, counted(3, 1.0f, 2.0f, 3.0f)}}, {packet(372, {2})}, 503, [&] { EXPECT_EQ(p[0], 7); }},
      {"start", {}, [] { return pax_home_move(kConn, 1); }, {}, {done(1), packet(36, {1})}, 0, {}},
      {"start on a moving axis: 4", {}, [] { return pax_home_move(kConn, 1); }, {{3, 0, {0}}}, {done(1)}, 4, {}},
      {"start with a failed done read: its code", {}, [] { return pax_home_move(kConn, 1); }, {{3, 10, {}}},
       {done(1)}, 10, {}},
      {"start a module axis", [] { use_module(true); }, [] { return pax_home_move(kConn, kAxes + 2); }, {}, {}, 0,
       [this] { EXPECT_EQ(module.blocks(), (std::vector<Regs16>{{9, 2}})); }},
  };
  run(rows);
}

TEST_F(MotionHoming, HomePositionMapsAndIndexCount) {
  uint16_t u = 0;
  // The enable flag of packet 373 is a single byte, so 256 is refused rather than cut to 0, and
  // the double follows at payload offset 2 without padding. The two map packets use 16-bit fields
  // throughout. The failed count read leaves 65535, the all-ones value cut to 16 bits.
  const std::vector<Row> rows = {
      {"home position: two bytes, then the double unaligned", {},
       [] { return pax_set_home_position_unit(kConn, 1, 1, -2.5); }, {}, {packet(373, cat({1, 1}, le(-2.5)))}, 0, {}},
      {"enable above 255: 2", {}, [] { return pax_set_home_position_unit(kConn, 1, 256, 0); }, {}, {}, 2, {}},
      {"position NaN: 2", {}, [] { return pax_set_home_position_unit(kConn, 1, 1, kNaN); }, {}, {}, 2, {}},
      {"index-pulse input map", {}, [] { return pax_set_ez_map_input(kConn, 1, 1, 2, 3, 4); }, {},
       {packet(552, le(uint16_t{1}, uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}))}, 0, {}},
      {"homing-finished map", {}, [] { return pax_set_home_finish_map(kConn, 1, 1, 2, 3, 4, 5, 6); }, {},
       {packet(642, le(uint16_t{1}, uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}, uint16_t{5}, uint16_t{6}))}, 0,
       {}},
      {"index-pulse count", {}, [] { return pax_set_ez_count(kConn, 2, 300); }, {}, {set32(122, 2, 300)}, 0, {}},
      {"index-pulse count of axis 64: 2", {}, [] { return pax_set_ez_count(kConn, 64, 3); }, {}, {}, 2, {}},
      {"index-pulse count read failed: its code and 65535", {}, [&] { return pax_get_ez_count(kConn, 2, &u); },
       {{1, 4, {}}}, {get_setting(122, 2)}, 4, [&] { EXPECT_EQ(u, 65535); }},
      {"index-pulse count read", {}, [&] { return pax_get_ez_count(kConn, 2, &u); }, {{1, 0, le(uint32_t{300})}},
       {get_setting(122, 2)}, 0, [&] { EXPECT_EQ(u, 300); }},
  };
  run(rows);
  // Axis 256 must be refused as it stands, because cut to a byte it would become axis 0.
  EXPECT_EQ(RVPAX_Motion_Home_FindOrigin(kConn, 256), 2);
  EXPECT_EQ(pax_set_ez_map_input(255, 1, 1, 2, 3, 4), 9);
}

TEST_F(MotionHoming, FixedOffsetReadersCheckWhatArrived) {
  uint16_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  double x = 0, y = 0;
  const auto sentinels = [&] {
    a = b = c = d = e = f = 77;
    x = y = 7.0;
  };
  // Looking at a and x is enough, since every reader below passes one of them as its first output.
  const auto untouched = [&] {
    EXPECT_EQ(a, 77);
    EXPECT_EQ(x, 7.0);
  };
  // The profile reply cut by one byte still announces 4 values but has 15 bytes left for them, so
  // it fails with 2 instead of 503. Its last two outputs are null, which the call accepts.
  const std::vector<Reader> readers = {
      {"homing result", 370, {3}, sentinels, [&] { return pax_get_home_result(kConn, 1, &a); },
       [&] { EXPECT_EQ(a, 3); }, untouched},
      {"home position: u8 and f64", 374, cat({1}, le(-2.5)), sentinels,
       [&] { return pax_get_home_position_unit(kConn, 1, &a, &x); },
       [&] {
         EXPECT_EQ(a, 1);
         EXPECT_EQ(x, -2.5);
       },
       untouched},
      {"index-pulse map: four words", 553, le(uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}), sentinels,
       [&] { return pax_get_ez_map_input(kConn, 1, &a, &b, &c, &d); },
       [&] {
         EXPECT_EQ(a, 1);
         EXPECT_EQ(d, 4);
       },
       untouched},
      {"homing-finished map: six words", 643,
       le(uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}, uint16_t{5}, uint16_t{6}), sentinels,
       [&] { return pax_get_home_finish_map(kConn, 1, &a, &b, &c, &d, &e, &f); },
       [&] {
         EXPECT_EQ(a, 1);
         EXPECT_EQ(f, 6);
       },
       untouched},
      {"home profile: counted f32", 372, counted(4, 1.0f, 2.0f, 3.0f, 4.0f), sentinels,
       [&] { return pax_get_home_profile_unit(kConn, 1, &x, &y, nullptr, nullptr); },
       [&] {
         EXPECT_EQ(x, 1.0);
         EXPECT_EQ(y, 2.0);
       },
       untouched, 2},
  };
  check_readers(readers);
  // The home position's room is 9 bytes: more is the byte-run sender's 100.
  fake.on_reply(374, 0, cat({1}, le(-2.5, 1.0)));
  // The reply set above has 17 bytes, one flag and two doubles. The sentinels are set again
  // because the reader loop has written these variables.
  sentinels();
  EXPECT_EQ(pax_get_home_position_unit(kConn, 1, &a, &x), 100);
  EXPECT_EQ(a, 77);
}

TEST_F(MotionHoming, HomeInputAsLimitSwitchThroughTheIoMap) {
  // Types 0, 1, 2 are the IO map of the home signal (2) with map types 2, 0, 1 and the axis
  // as map index, filter 0.
  const uint16_t map_type[] = {2, 0, 1};
  for (const uint32_t level_value : {4096u, 4097u}) {
    for (uint16_t type = 0; type < 3; ++type) {
      SCOPED_TRACE(type);
      level(PAX_IO_MAP_LEVEL, level_value);
      clear();
      // The general map call provides the reference packet, so the test needs no golden bytes of
      // its own and holds at both levels.
      EXPECT_EQ(pax_set_axis_io_map(kConn, 3, 2, map_type[type], 3, 0.0), 0);
      EXPECT_EQ(pax_set_el_home(kConn, 3, type), 0);
      const std::vector<Bytes> sent = packets();
      ASSERT_EQ(sent.size(), 2u);
      EXPECT_EQ(sent[1], sent[0]);
      // Two equal packets could both be the wrong command, so the command number in byte 2 is
      // checked as well.
      EXPECT_EQ(sent[1][2], 133);
    }
  }
  clear();
  EXPECT_EQ(pax_set_el_home(kConn, 3, 3), 2);
  EXPECT_TRUE(fake.requests().empty());
  // From here on command 133 fails, and its code must come back unchanged.
  fake.on_reply(133, 6, {});
  EXPECT_EQ(pax_set_el_home(kConn, 3, 1), 6);
}

TEST_F(MotionHoming, TraceLine) {
  pax_set_debug_mode(1);
  const auto lines = trace_lines([] { pax_set_homemode(kConn, 1, 1, 2.5, 3, 0); });
  // The assertion ends the test when no line was printed, before lines[0] would read an empty
  // vector.
  ASSERT_EQ(lines.size(), 1u);
  // Four setting writes yield one line for the whole call. The carriage return stays in the text
  // because trace_lines() splits at the newline only.
  EXPECT_EQ(without_line_number(lines[0]),
            "src/paxxxx,L:N,pax_set_homemode:ConnectNo:7,axis:1,home_dir:1,vel_mode:2.500000,home_mode:3,pos_source:0,"
            "return:0\r");
}

}  // namespace
}  // namespace paxtest
