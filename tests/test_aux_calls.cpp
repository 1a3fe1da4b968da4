// Auxiliary options and pass-through services through the fake controller: golden packets
// (odd-offset doubles, the zero tail of the distance query, the padded serial write), the
// follower list's bounds, fixed readers against exact, short, long and empty replies, byte runs
// within the caller's size, and trace lines.
#include <limits>

#include "pax/pax_aux.h"
#include "test_record_fixture.h"

namespace paxtest {
namespace {

// Scripts a reply for a command, makes the call and compares both ends: the bytes that reached the
// fake controller and what landed in the caller's variables. Aux supplies the inputs, while the
// outputs come from RecordTest, whose sentinels() marks them (0x7777, 77.0, 0x77) so that an
// output nobody wrote can be told apart. Most tests are tables of lambdas handed to run,
// check_records or expect_trace_lines. Recurring codes are 2 for a refused argument, 9 for a
// connection number out of range, 100 for a reply longer than its room and 503 for one too short.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds payloads made of 32-bit words: integers go in as they are and floats through bits(), so
// words32({9, bits(1)}) is eight bytes, the index 9 and then the pattern 0x3F800000.
Bytes words32(std::initializer_list<uint32_t> v) {
  Bytes b;
  for (const uint32_t w : v) put(b, w);
  return b;
}
// Copies the representation instead of converting the value: bits(1) is 0x3F800000, where a cast
// would give 1. Going through memcpy avoids reading a float through a pointer to another type,
// which the language leaves undefined.
uint32_t bits(float v) {
  uint32_t w;
  std::memcpy(&w, &v, sizeof w);
  return w;
}
// A ramp makes a shifted or truncated copy visible, which equal bytes would hide: seq(24, 50) runs
// from 50 to 73. The cast wraps past 255 back to 0.
Bytes seq(size_t n, uint8_t from) {
  Bytes b(n);
  for (size_t k = 0; k < n; ++k) b[k] = static_cast<uint8_t>(from + k);
  return b;
}

// googletest builds a new fixture for each TEST_F, so these members start fresh there. The rows of
// one table share a single object, however, and a row that reads into a member changes what later
// rows would send from it.
class Aux : public RecordTest {
 protected:
  // The axis pair and the direction pair of the conflict call. They are 16-bit here but travel as
  // one byte each, so the packet carries 1, 2, 0, 1.
  uint16_t pair_a[2] = {1, 2};
  uint16_t pair_b[2] = {0, 1};
  // Serves both as the follower list that is sent and as the room for the one read back, 64 values
  // long. The 63-axis row expects 126 zero bytes from it and therefore has to stand before the
  // rows that read axes into it.
  uint16_t list[64] = {};
  // Two 24-byte input records, six 32-bit words each, filled in SetUp.
  uint8_t rec_in_a[24] = {};
  uint8_t rec_in_b[24] = {};
  // Also a destination: the row asking for 0x10001 bytes leaves 1, 2 at its front. The 2034-byte
  // row stands before that and still sends zeros, while the 512-byte serial write comes after it
  // and clears the buffer first.
  uint8_t bytes[2100] = {};  // room for the longest user parameter

  // googletest calls only the override, so the base set-up has to be invoked by hand.
  void SetUp() override {
    RecordTest::SetUp();
    // The ranges 1 to 24 and 101 to 124 do not overlap, so records A and B swapped in the jog
    // profile would show at once.
    const Bytes a = seq(24, 1), b = seq(24, 101);
    std::copy(a.begin(), a.end(), rec_in_a);
    std::copy(b.begin(), b.end(), rec_in_b);
  }
};

// Offsets in the row names count from the start of the packet, whose payload begins at 6. For the
// distance query, four zero bytes put the selector at 10 and the parameter at 11; with four
// parameter bytes and eight zeros behind, the payload is 17 bytes and the packet 23. Refusals are
// as much a part of the table as layouts: a NaN, a value of 256 for a one-byte field or a missing
// pointer must answer 2 with no packet at all.
TEST_F(Aux, PacketsAreGolden) {
  // A row lists its name, a preparation, the call, the scripted replies (command, code, payload),
  // the packets expected, the return code expected and the checks made afterwards. An empty packet
  // list means the call must end without sending.
  const std::vector<Row> rows = {
      {"distance to start: 23 bytes, selector at 10, parameter at 11, zeros behind", [this] { sentinels(); },
       [this] { return pax_get_distance_to_start(kConn, 3, &d[0], &d[1], -7); },
       {{558, 0, cat(Bytes(5, 0), le(int32_t{1500}, int32_t{-250}))}},
       {packet(558, cat(cat(Bytes(4, 0), {3}), cat(le(int32_t{-7}), Bytes(8, 0))))}, 0,
       [this] {
         // Positions arrive as 32-bit integers in thousandths behind five leading bytes: 1500
         // becomes 1.5 and -250 becomes -0.25, which also covers the sign.
         EXPECT_EQ(d[0], 1.5);
         EXPECT_EQ(d[1], -0.25);
       }},
      {"distance selector 256", {}, [this] { return pax_get_distance_to_start(kConn, 256, &d[0], &d[1], 0); }, {}, {},
       2, {}},
      {"start-distance flag: u8 setting 309", {}, [] { return pax_set_start_distance_flag(kConn, 4, 1); }, {},
       {set8(309, 4, 1)}, 0, {}},
      {"start-distance flag 2", {}, [] { return pax_set_start_distance_flag(kConn, 4, 2); }, {}, {}, 2, {}},
      {"start-distance flag above 254 answers 2", {}, [] { return pax_set_start_distance_flag(255, 0, 0); }, {}, {}, 2,
       {}},
      {"follower: num + 2 values, packet 16", {},
       [] {
         // Three axes make five 16-bit values, since the coordinate system and the count go first:
         // 10 payload bytes, 16 with the head.
         const uint16_t axes[] = {0, 1, 2};
         return pax_set_axis_follow_trajectory_displacement(kConn, 1, 3, axes);
       },
       {}, {packet(590, le(uint16_t{1}, uint16_t{3}, uint16_t{0}, uint16_t{1}, uint16_t{2}))}, 0, {}},
      {"follower of 63 axes", {}, [this] { return pax_set_axis_follow_trajectory_displacement(kConn, 0, 63, list); },
       {}, {packet(590, cat(le(uint16_t{0}, uint16_t{63}), Bytes(126, 0)))}, 0, {}},
      {"follower of 64 axes", {}, [this] { return pax_set_axis_follow_trajectory_displacement(kConn, 0, 64, list); },
       {}, {}, 2, {}},
      {"follower without a list", {},
       [] { return pax_set_axis_follow_trajectory_displacement(kConn, 0, 1, nullptr); }, {}, {}, 2, {}},
      {"follower read: values 2, 4, 5", [this] { sentinels(); },
       [this] { return pax_get_axis_follow_trajectory_displacement(kConn, 1, &u[0], list); },
       {{591, 0, le(uint16_t{2}, uint16_t{4}, uint16_t{5})}}, {packet(591, le(uint16_t{1}))}, 0,
       [this] {
         // The first value of the reply is the count and goes to its own output; the list starts
         // with the second.
         EXPECT_EQ(u[0], 2);
         EXPECT_EQ(list[0], 4);
         EXPECT_EQ(list[1], 5);
       }},
      {"follower read: a count above the axes that came copies those that came", [this] { sentinels(); },
       [this] { return pax_get_axis_follow_trajectory_displacement(kConn, 1, &u[0], list); },
       {{591, 0, le(uint16_t{9}, uint16_t{7})}}, {packet(591, le(uint16_t{1}))}, 0,
       [this] {
         // The reply claims 9 axes but holds one, so the count delivered is 1. Passing on the
         // claimed 9 would send the caller through list entries that were never filled.
         EXPECT_EQ(u[0], 1);
         EXPECT_EQ(list[0], 7);
       }},
      {"follower read: more than its room of 64 values", {},
       [this] { return pax_get_axis_follow_trajectory_displacement(kConn, 1, &u[0], list); },
       {{591, 0, Bytes(130, 1)}}, {packet(591, le(uint16_t{1}))}, 100, {}},
      {"follower read: no count", [this] { sentinels(); },
       [this] { return pax_get_axis_follow_trajectory_displacement(kConn, 1, &u[0], list); }, {{591, 0, {}}},
       {packet(591, le(uint16_t{1}))}, 503, [this] { EXPECT_EQ(u[0], 0x7777); }},
      {"tangent follow: four bytes, f64 at 10, length 18", {},
       [] { return pax_set_tangent_follow(kConn, 1, 2, 3, 4, 45.5); }, {}, {packet(434, cat({1, 2, 3, 4}, le(45.5)))},
       0, {}},
      {"tangent follow value 256", {}, [] { return pax_set_tangent_follow(kConn, 1, 256, 3, 4, 1); }, {}, {}, 2, {}},
      {"tangent follow NaN", {}, [] { return pax_set_tangent_follow(kConn, 1, 2, 3, 4, kNaN); }, {}, {}, 2, {}},
      {"tangent read: length 7; f64 at 13", [this] { sentinels(); },
       [this] { return pax_get_tangent_follow_param(kConn, 1, &s[0], &s[1], &s[2], &d[0]); },
       {{435, 0, cat({200, 3, 4}, le(-1.25))}}, {packet(435, {1})}, 0,
       [this] {
         // The byte 200 must arrive as 200; read as a signed byte it would be -56.
         EXPECT_EQ(s[0], 200);
         EXPECT_EQ(s[2], 4);
         EXPECT_EQ(d[0], -1.25);
       }},
      {"disable follow move", {}, [] { return pax_disable_follow_move(kConn, 0x0102); }, {},
       {packet(436, le(uint16_t{0x0102}))}, 0, {}},
      {"conflict: five bytes, f64 at 11 and 19, length 27", {},
       [this] { return pax_set_axis_conflict_config_unit(kConn, pair_a, pair_b, 2, 10.5, -3); }, {},
       {packet(486, cat({1, 2, 0, 1, 2}, le(10.5, -3.0)))}, 0, {}},
      {"conflict axis 300", {},
       [this] {
         // An axis takes one byte in this packet, and 300 cut to a byte would name axis 44, so the
         // call has to refuse it.
         const uint16_t axes[2] = {1, 300};
         return pax_set_axis_conflict_config_unit(kConn, axes, pair_b, 0, 1, 1);
       },
       {}, {}, 2, {}},
      {"conflict without the direction pair", {},
       [this] { return pax_set_axis_conflict_config_unit(kConn, pair_a, nullptr, 0, 1, 1); }, {}, {}, 2, {}},
      {"conflict read: a reserved byte, length 7", [this] { sentinels(); },
       [this] { return pax_get_axis_conflict_config_unit(kConn, &u[0], &u[2], &d[0], &d[1], &u[4]); },
       {{487, 0, cat({3, 4, 1, 0, 2}, le(5.5, 6.5))}}, {packet(487, {0})}, 0,
       [this] {
         // The five reply bytes spread over three outputs: axes in u[0] and u[1], directions in
         // u[2] and u[3], the stop mode in u[4]. The untouched 0x7777 in u[5] shows that nothing
         // is stored past the last one.
         EXPECT_EQ(std::vector<uint16_t>(u, u + 6), (std::vector<uint16_t>{3, 4, 1, 0, 2, 0x7777}));
         EXPECT_EQ(d[1], 6.5);
       }},
      {"conflict enable: u8 setting 401 at index 0", {}, [] { return pax_axis_conflict_config_en(kConn, 1); }, {},
       {set8(401, 0, 1)}, 0, {}},
      {"acute angle: u16 crd, u8 enable, f64 at 9 and 17, length 25", {},
       [] { return pax_set_acuate_angle_config_params(kConn, 2, 1, 30, 5.5); }, {},
       {packet(284, cat(cat(le(uint16_t{2}), {1}), le(30.0, 5.5)))}, 0, {}},
      {"acute angle enable 256", {}, [] { return pax_set_acuate_angle_config_params(kConn, 2, 256, 30, 5.5); }, {}, {},
       2, {}},
      {"acute angle read, length 8", [this] { sentinels(); },
       [this] { return pax_get_acuate_angle_config_params(kConn, 2, &d[0], &d[1], &u[0]); },
       {{285, 0, cat({1}, le(45.0, 2.0))}}, {packet(285, le(uint16_t{2}))}, 0,
       [this] {
         // The enable flag is the first byte of the reply, but the last output argument; the two
         // doubles follow it from byte 1 on.
         EXPECT_EQ(u[0], 1);
         EXPECT_EQ(d[0], 45.0);
         EXPECT_EQ(d[1], 2.0);
       }},
      {"acute angle read without enable", {},
       [this] { return pax_get_acuate_angle_config_params(kConn, 2, &d[0], &d[1], nullptr); },
       {{285, 0, cat({1}, le(45.0, 2.0))}}, {packet(285, le(uint16_t{2}))}, 0, {}},
      {"acute angle read that fails: enable 0, the doubles untouched", [this] { sentinels(); },
       [this] { return pax_get_acuate_angle_config_params(kConn, 2, &d[0], &d[1], &u[0]); }, {{285, 17, {}}},
       {packet(285, le(uint16_t{2}))}, 17,
       [this] {
         // The outputs differ on failure: enable is cleared to 0, while the doubles keep whatever
         // the caller had in them.
         EXPECT_EQ(u[0], 0);
         EXPECT_EQ(d[0], 77.0);
       }},
      {"process profile: index, seven float words", {},
       [] { return pax_glue_set_process_profile(kConn, 9, 1, 2, 3, 4, 5, 6, -0.5f); }, {},
       {packet(5100, words32({9, bits(1), bits(2), bits(3), bits(4), bits(5), bits(6), bits(-0.5f)}))}, 0, {}},
      {"process profile read: the index, words 0 to 6", [this] { sentinels(); },
       [this] { return pax_glue_get_process_profile(kConn, 9, &f[0], &f[1], &f[2], nullptr, &f[4], &f[5], &f[6]); },
       {{5101, 0, counted({bits(1), bits(2), bits(3), bits(4), bits(5), bits(6), bits(7)})}},
       {packet(5101, le(uint32_t{9}))}, 0,
       [this] {
         // The fourth output was passed as null, so f[3] keeps its mark of 77. The words behind it
         // must not move up: f[6] still gets the seventh.
         EXPECT_EQ(f[0], 1.0f);
         EXPECT_EQ(f[3], 77.0f);
         EXPECT_EQ(f[6], 7.0f);
       }},
      {"speed profile", {}, [] { return pax_glue_set_speed_profile(kConn, 2, 1, 2, 3, 4, 5, 6); }, {},
       {packet(5104, words32({2, bits(1), bits(2), bits(3), bits(4), bits(5), bits(6)}))}, 0, {}},
      {"drop profile: ten words, index, floats, then the record", {},
       [this] { return pax_glue_set_drop_profile(kConn, 0xFFFF, rec_in_a, 1, 2, 3); }, {},
       {packet(5102, cat(words32({0xFFFF, bits(1), bits(2), bits(3)}), seq(24, 1)))}, 0, {}},
      {"drop profile without a record", {}, [] { return pax_glue_set_drop_profile(kConn, 1, nullptr, 1, 2, 3); }, {},
       {}, 2, {}},
      {"drop profile read: no request payload", [this] { sentinels(); },
       [this] { return pax_glue_get_drop_profile(kConn, &s[0], &f[0], &f[1], &f[2], rec_a); },
       {{5103, 0, cat(le(uint32_t{10}), cat(words32({0x1FFFF, bits(1), bits(2), bits(3)}), seq(24, 50)))}},
       {packet(5103)}, 0,
       [this] {
         // The index word 0x1FFFF is cut to its low 16 bits, 0xFFFF, which a signed 16-bit output
         // shows as -1.
         EXPECT_EQ(s[0], -1);
         EXPECT_EQ(f[2], 3.0f);
         // The record starts behind the index and three floats. Its 24 bytes are six words, which
         // gives the ten announced in the reply's count; checking the first and last byte, 50 and
         // 73, proves both ends of the copy.
         EXPECT_EQ(rec_a[0], 50);
         EXPECT_EQ(rec_a[23], 73);
       }},
      {"jog profile: index, record A, record B, the float", {},
       [this] { return pax_sys_set_jog_profile(kConn, 3, rec_in_a, rec_in_b, 2.5f); }, {},
       {packet(5200, cat(cat(le(uint32_t{3}), seq(24, 1)), cat(seq(24, 101), le(2.5f))))}, 0, {}},
      {"jog profile read", [this] { sentinels(); },
       [this] { return pax_sys_get_jog_profile(kConn, 3, rec_a, rec_b, &f[0]); },
       {{5201, 0, cat(cat(le(uint32_t{13}), seq(24, 1)), cat(seq(24, 101), le(2.5f)))}},
       {packet(5201, le(uint32_t{3}))}, 0,
       [this] {
         // Thirteen words are announced: six for record A, six for record B and one for the float.
         // A wrong split between the records would change rec_b[0] from 101.
         EXPECT_EQ(rec_a[5], 6);
         EXPECT_EQ(rec_b[0], 101);
         EXPECT_EQ(f[0], 2.5f);
       }},
      {"CAN profile: nothing sent", {}, [] { return pax_config_can_profile(kConn, "a", "b"); }, {}, {}, 24, {}},
      {"user library: the name with its zero", {}, [] { return pax_userlib_loadlibrary(kConn, "lib1"); }, {},
       {packet(11000, {'l', 'i', 'b', '1', 0})}, 0, {}},
      {"user library without a name", {}, [] { return pax_userlib_loadlibrary(kConn, nullptr); }, {}, {}, 2, {}},
      {"user parameter: type, bytes", {},
       [] {
         // The type goes out as a 32-bit word and the bytes follow without padding, even when
         // their number is odd, unlike the serial write.
         const uint8_t p[] = {9, 8, 7};
         return pax_userlib_set_parameter(kConn, 5, p, 3);
       },
       {}, {packet(11001, cat(le(uint32_t{5}), {9, 8, 7}))}, 0, {}},
      {"user parameter of 2034 bytes", {}, [this] { return pax_userlib_set_parameter(kConn, 1, bytes, 2034); }, {},
       {packet(11001, cat(le(uint32_t{1}), Bytes(2034, 0)))}, 0, {}},
      {"user parameter of 2035 bytes", {}, [this] { return pax_userlib_set_parameter(kConn, 1, bytes, 2035); }, {}, {},
       2, {}},
      {"user parameter of 65537 bytes would be cut to 1", {},
       [this] { return pax_userlib_set_parameter(kConn, 1, bytes, 65537); }, {}, {}, 2, {}},
      {"user parameter without bytes", {}, [] { return pax_userlib_set_parameter(kConn, 1, nullptr, 4); }, {}, {}, 2,
       {}},
      {"user parameter read: type and length as two u32", [this] { sentinels(); },
       [this] { return pax_userlib_get_parameter(kConn, 5, rec_a, 24); }, {{11002, 0, {1, 2}}},
       {packet(11002, le(uint32_t{5}, uint32_t{24}))}, 0, [this] { EXPECT_EQ(rec_a[1], 2); }},
      {"user parameter read: the full 32-bit length", {},
       [this] { return pax_userlib_get_parameter(kConn, 5, bytes, 0x10001); }, {{11002, 0, {1, 2}}},
       {packet(11002, le(uint32_t{5}, uint32_t{0x10001}))}, 0, {}},
      {"serial mode", {}, [] { return pax_com_set_mode(kConn, 1, 3); }, {}, {packet(4000, le(uint16_t{1}, uint16_t{3}))},
       0, {}},
      {"serial read: port and count", [this] { sentinels(); },
       [this] { return pax_com_read(kConn, 1, 16, rec_a, &u[0]); }, {{4001, 0, {'o', 'k'}}},
       {packet(4001, le(uint16_t{1}, uint16_t{16}))}, 0,
       [this] {
         // Sixteen bytes were asked for and two came. The count output reports the two, and the
         // mark in rec_a[2] shows that the rest of the buffer is left alone.
         EXPECT_EQ(u[0], 2);
         EXPECT_EQ(rec_a[1], 'k');
         EXPECT_EQ(rec_a[2], 0x77);
       }},
      {"serial read of 513", {}, [this] { return pax_com_read(kConn, 1, 513, bytes, &u[0]); }, {}, {}, 2, {}},
      {"serial write of 3 bytes: 4 values, the last padded", [this] { sentinels(); },
       [this] {
         // An odd number of bytes is filled up with one zero, so the data end on a 16-bit
         // boundary. The count field still says 3, which lets the receiver tell the padding from
         // data.
         const uint8_t out[] = {0xA1, 0xB2, 0xC3};
         return pax_com_write(kConn, 2, 3, out, &u[0]);
       },
       {{4002, 0, le(uint16_t{3})}}, {packet(4002, cat(le(uint16_t{2}, uint16_t{3}), {0xA1, 0xB2, 0xC3, 0}))}, 0,
       [this] { EXPECT_EQ(u[0], 3); }},
      {"serial write of 4 bytes: no padding", {},
       [this] {
         const uint8_t out[] = {1, 2, 3, 4};
         return pax_com_write(kConn, 2, 4, out, &u[0]);
       },
       {}, {packet(4002, cat(le(uint16_t{2}, uint16_t{4}), {1, 2, 3, 4}))}, 0, {}},
      {"serial write of 512", [this] { std::fill(std::begin(bytes), std::end(bytes), 0); }, [this] { return pax_com_write(kConn, 0, 512, bytes, &u[0]); }, {},
       {packet(4002, cat(le(uint16_t{0}, uint16_t{512}), Bytes(512, 0)))}, 0, {}},
      {"serial write of 513", {}, [this] { return pax_com_write(kConn, 0, 513, bytes, &u[0]); }, {}, {}, 2, {}},
      {"serial write whose answer passes one u16", [this] { sentinels(); },
       [this] {
         // The answer to a write is a single 16-bit count. Three bytes exceed that, so the call
         // returns 100 and the output keeps its mark, instead of taking the first two bytes as a
         // count.
         const uint8_t out[] = {1};
         return pax_com_write(kConn, 2, 1, out, &u[0]);
       },
       {{4002, 0, {1, 2, 3}}}, {packet(4002, cat(le(uint16_t{2}, uint16_t{1}), {1, 0}))}, 100,
       [this] { EXPECT_EQ(u[0], 0x7777); }},
  };
  run(rows);
}

// Each reader comes with a reply of exactly the right size and a check on its last or a late
// field, which holds only if all fields before it were taken at their proper width.
TEST_F(Aux, FixedReadersAgainstExactShortLongAndEmptyReplies) {
  // The counted replies are built from small integers, so float outputs are compared through
  // bits(): the word 7 is a tiny denormal as a float, not 7.0. In the drop profile, rec_a[20] is
  // the low byte of the record's sixth word, the tenth of the reply, hence 10.
  const std::vector<RecordReader> readers = {
      {"distance to start", 558, cat(Bytes(5, 9), le(int32_t{1}, int32_t{2})),
       [this] { return pax_get_distance_to_start(kConn, 0, &d[0], &d[1], 0); }, [this] { EXPECT_EQ(d[1], 0.002); }},
      {"tangent", 435, cat({1, 2, 3}, le(4.0)),
       [this] { return pax_get_tangent_follow_param(kConn, 0, &s[0], &s[1], &s[2], &d[0]); },
       [this] { EXPECT_EQ(d[0], 4.0); }},
      {"conflict", 487, cat({1, 2, 3, 4, 5}, le(6.0, 7.0)),
       [this] { return pax_get_axis_conflict_config_unit(kConn, &u[0], &u[2], &d[0], &d[1], &u[4]); },
       [this] { EXPECT_EQ(u[4], 5); EXPECT_EQ(d[1], 7.0); }},
      {"conflict, command layer", 487, cat({1, 2, 3, 4, 5}, le(6.0, 7.0)),
       [this] { return RVPAX_Motion_Get_Axis_Conflict_Config(kConn, &u[0], &u[2], &d[0], &d[1], &u[4]); },
       [this] { EXPECT_EQ(u[0], 1); }},
      {"process profile (counted)", 5101, counted({1, 2, 3, 4, 5, 6, 7}),
       [this] { return pax_glue_get_process_profile(kConn, 0, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6]); },
       [this] { EXPECT_EQ(bits(f[6]), 7u); }, 503, 0},
      {"speed profile (counted)", 5105, counted({1, 2, 3, 4, 5, 6}),
       [this] { return pax_glue_get_speed_profile(kConn, 0, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]); },
       [this] { EXPECT_EQ(bits(f[5]), 6u); }, 503, 0},
      {"drop profile (counted)", 5103, counted({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
       [this] { return pax_glue_get_drop_profile(kConn, &s[0], &f[0], &f[1], &f[2], rec_a); },
       [this] { EXPECT_EQ(rec_a[20], 10); }, 503, 0},
      {"jog profile (counted)", 5201, counted({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}),
       [this] { return pax_sys_get_jog_profile(kConn, 0, rec_a, rec_b, &f[0]); },
       [this] { EXPECT_EQ(bits(f[0]), 13u); }, 503, 0},
  };
  // The acute-angle reader stays out of this table because a refused reply does change one of its
  // outputs, the enable flag.
  check_records(readers);
  // The acute-angle reader: its enable is 0 after any refusal, the doubles untouched.
  for (const Bytes& bad : {Bytes(16, 0), Bytes(18, 0), Bytes{}}) {
    fake.on_reply(285, 0, bad);
    sentinels();
    // A full record is 17 bytes, one for enable and two doubles. Sixteen bytes and an empty reply
    // are too short and give 503; eighteen are too long and give 100.
    EXPECT_EQ(pax_get_acuate_angle_config_params(kConn, 0, &d[0], &d[1], &u[0]), bad.size() > 17 ? 100 : 503);
    EXPECT_EQ(u[0], 0);
    EXPECT_EQ(d[0], 77.0);
  }
}

// A reply longer than the caller's buffer must be refused as a whole: copying the part that fits
// would hand over cut data with no sign of it.
TEST_F(Aux, ByteRunsStayWithinTheCallersSize) {
  struct Case {
    const char* name;
    uint16_t command;
    // Takes only the size, so both services can be tried with the same sequence of sizes.
    std::function<int(uint16_t size)> call;
  };
  const std::vector<Case> cases = {
      {"user parameter", 11002, [this](uint16_t n) { return pax_userlib_get_parameter(kConn, 0, rec_a, n); }},
      {"serial read", 4001, [this](uint16_t n) { return pax_com_read(kConn, 0, n, rec_a, &u[0]); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.on_reply(c.command, 0, Bytes(4, 1));
    sentinels();
    // Four bytes arrive for room of three, then for room of none; both give 100. The marks are
    // checked after the two calls, before the call that may write.
    EXPECT_EQ(c.call(3), 100);
    EXPECT_EQ(c.call(0), 100);
    expect_untouched();
    EXPECT_EQ(c.call(4), 0);
    // The exact fit is accepted: the fourth byte is stored and the mark right behind it survives.
    EXPECT_EQ(rec_a[3], 1);
    EXPECT_EQ(rec_a[4], 0x77);
    fake.on(c.command, FakeController::Handler{});
  }
  // A null destination is refused with 2, like the other missing pointers, even though the size
  // itself is acceptable.
  EXPECT_EQ(pax_com_read(kConn, 0, 4, nullptr, &u[0]), 2);
  EXPECT_EQ(pax_userlib_get_parameter(kConn, 0, nullptr, 4), 2);
}

// Unlike the record readers, these getters write their output even when the read fails: it becomes
// 255, and the controller's own code, here 17, is returned.
TEST_F(Aux, SettingGettersDeliver255AndTheReadsCode) {
  fake.on_reply(1, 17);
  EXPECT_EQ(pax_get_start_distance_flag(kConn, 0, &s[0]), 17);
  EXPECT_EQ(s[0], 255);
  EXPECT_EQ(pax_get_axis_conflict_config_en(kConn, &s[1]), 17);
  EXPECT_EQ(s[1], 255);
  // Setting values come back as a 32-bit word, whichever width the setter used; 1 arrives in the
  // output as 1.
  fake.on_reply(1, 0, le(uint32_t{1}));
  EXPECT_EQ(pax_get_start_distance_flag(kConn, 3, &s[0]), 0);
  EXPECT_EQ(s[0], 1);
  // The read must name the same setting, 309, as the setter in the golden table and pass the
  // caller's index 3 on.
  EXPECT_EQ(packets().back(), get_setting(309, 3));
  // For a bad connection number this getter answers 2 and not 9, matching its setter, which is why
  // neither appears in the ConnectNo255 list.
  EXPECT_EQ(pax_get_start_distance_flag(300, 0, &s[0]), 2);
}

TEST_F(Aux, ConnectNo255) {
  // Named after the code expected, not after the number of calls. The initializer makes all the
  // calls before the loop looks at a single result.
  const int nine[] = {
      pax_set_axis_follow_trajectory_displacement(255, 0, 1, list), pax_get_axis_follow_trajectory_displacement(255, 0, &u[0], list),
      pax_set_tangent_follow(255, 0, 0, 0, 0, 0), pax_get_tangent_follow_param(255, 0, &s[0], &s[1], &s[2], &d[0]),
      pax_disable_follow_move(255, 0),           pax_set_acuate_angle_config_params(255, 0, 0, 0, 0),
      pax_get_acuate_angle_config_params(255, 0, &d[0], &d[1], &u[0]), pax_userlib_loadlibrary(255, "x"),
      pax_userlib_set_parameter(255, 0, bytes, 1), pax_userlib_get_parameter(255, 0, bytes, 1),
      pax_axis_conflict_config_en(255, 1),       pax_com_set_mode(255, 0, 0),
      pax_glue_set_speed_profile(255, 0, 0, 0, 0, 0, 0, 0), pax_get_distance_to_start(255, 0, &d[0], &d[1], 0),
  };
  for (const int rc : nine) EXPECT_EQ(rc, 9);
  // Checked once at the end, this covers all the calls above: none of them may have put a request
  // on the line.
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(Aux, TraceLines) {
  // A row holds a name, the exact line expected and the call; nullptr means the call must leave no
  // line. Adjacent string literals join into one line. With no replies scripted, the setters still
  // return 0, while the readers that need a record end with 503, and the line has to show that
  // code. Refused calls differ: the follower call with 64 axes prints nothing, the conflict call
  // without its pairs prints zeros and return:2.
  expect_trace_lines({
      {"follower: the first axis",
       "pax_set_axis_follow_trajectory_displacement:ConnectNo:7,crd:1,num:2,axislist:5,return:0",
       [] {
         // Two axes are passed, but the line shows only the first, 5, next to num:2.
         const uint16_t axes[] = {5, 6};
         pax_set_axis_follow_trajectory_displacement(kConn, 1, 2, axes);
       }},
      {"follower with a bad list: no line", nullptr,
       [this] { pax_set_axis_follow_trajectory_displacement(kConn, 1, 64, list); }},
      {"conflict",
       "pax_set_axis_conflict_config_unit:ConnectNo:7,axis_list:1,2,axis_depart_dir[0]=0,1,home_dist=1.500000,"
       "conflict_dist=2.000000,stop_mode=3,return:0",
       [this] { pax_set_axis_conflict_config_unit(kConn, pair_a, pair_b, 3, 1.5, 2); }},
      {"conflict with missing pairs prints zeros",
       "pax_set_axis_conflict_config_unit:ConnectNo:7,axis_list:0,0,axis_depart_dir[0]=0,0,home_dist=1.500000,"
       "conflict_dist=2.000000,stop_mode=3,return:2",
       [] { pax_set_axis_conflict_config_unit(kConn, nullptr, nullptr, 3, 1.5, 2); }},
      {"conflict enable", "pax_axis_conflict_config_en:ConnectNo:7,enable=1,return:0",
       [] { pax_axis_conflict_config_en(kConn, 1); }},
      {"acute angle",
       "pax_set_acuate_angle_config_params:ConnectNo:7,Crd:1,acuate_angle:30.000000,angle_trans_speed:5.000000,"
       "enable:1,return:0",
       [] { pax_set_acuate_angle_config_params(kConn, 1, 1, 30, 5); }},
      {"acute angle read names CardNo (the fake answers without a record)",
       "pax_get_acuate_angle_config_params:CardNo:7,Crd:1,acuate_angle:0.000000,angle_trans_speed:0.000000,enable:0,"
       "return:503",
       [this] { pax_get_acuate_angle_config_params(kConn, 1, &d[0], &d[1], nullptr); }},
      {"glue", "pax_glue_set_drop_profile:ConnectNo:7,return:2",
       [] { pax_glue_set_drop_profile(kConn, 0, nullptr, 0, 0, 0); }},
      {"jog read carries its own name", "pax_sys_get_jog_profile:ConnectNo:7,return:503",
       [this] { pax_sys_get_jog_profile(kConn, 0, rec_a, rec_b, &f[0]); }},
      {"user library with a null name", "pax_userlib_loadlibrary:ConnectNo:7,pLibname:(null),return:2",
       [] { pax_userlib_loadlibrary(kConn, nullptr); }},
      {"user parameter shows its first byte in hex",
       "pax_userlib_set_parameter:ConnectNo:7,type:2,pParameter:AB,length:2,return:0",
       [] {
         // Only the first byte appears in the line, as AB, although the length printed is 2.
         const uint8_t p[] = {0xAB, 1};
         pax_userlib_set_parameter(kConn, 2, p, 2);
       }},
      {"serial ports: no line", nullptr, [] { pax_com_set_mode(kConn, 0, 0); }},
  });
}

}  // namespace
}  // namespace paxtest
