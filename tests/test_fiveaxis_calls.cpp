// Five-axis calls through the fake controller: golden packets with their unaligned doubles,
// the tool position from axis reads with zero-filled joints, readers against exact, short,
// long and empty replies, zeros after a failed exchange, and trace lines.
#include <limits>

#include "pax/pax_fiveaxis.h"
#include "test_record_fixture.h"

namespace paxtest {
namespace {

// Checks the five-axis calls by comparing exact packets, decoded replies, result codes and trace
// text against a fake controller. Most tests are tables: a row names a call, the replies to feed
// it, the packets it must send and the outputs it must fill, and helpers of the base fixture run
// the rows. Outputs are first filled with sentinel values, so writes beyond the documented count,
// or none at all, can be told apart. Arguments that do not fit their field on the wire must be
// refused with no packet sent.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Appends the values one after another as eight-byte floats with no padding, which is how they
// follow 16-bit fields in the packets.
Bytes doubles(std::initializer_list<double> v) {
  Bytes b;
  for (const double x : v) put(b, x);
  return b;
}
// An encoder or command position of the older controllers: i64 thousandths.
Bytes thousandths(int64_t v) { return le(v); }

// Supplies the inputs shared by the tables. The lists hold unequal values of mixed sign, so that a
// swapped order or a lost sign shows up in the packet bytes.
class FiveAxis : public RecordTest {
 protected:
  // These fractions are exact in binary, so packets and results can be compared without a
  // tolerance.
  double in5[5] = {1.5, -2.25, 3.0, 0.5, -0.125};
  double out5[5] = {};
  // The mixed signs show that a direction keeps its sign when sent as a 32-bit word.
  int32_t dir[5] = {1, -1, 1, 1, -1};
  double src3[3] = {0.5, 1.5, -2.5};
};

// Pins down the wire layout of the setters and readers. Since the packets are compared whole, a
// changed field width, order or padding fails here even if the call still returns 0.
TEST_F(FiveAxis, PacketsAreGolden) {
  // A row gives its name, a preparation step, the call, the scripted replies (command, result,
  // payload), the packets expected, the return code and a final check. The six-byte header
  // explains the offsets in the names: a coordinate number at 6 puts the first double at 8, so
  // three doubles make 8 + 24 = 32 bytes. The gap packet has six 16-bit fields up to 18, the gap
  // up to 22 and three doubles up to 46. Rows expecting 2 list no packets, because the arguments
  // are refused before sending.
  const std::vector<Row> rows = {
      {"kinematic type: the pair of crd and value, length 10", {},
       [] { return pax_rtcp_set_kinematic_type(kConn, 2, 7); }, {}, {packet(2100, le(uint16_t{2}, uint16_t{7}))}, 0,
       {}},
      {"enable", {}, [] { return pax_rtcp_set_enable(kConn, 1, 1); }, {}, {packet(2102, le(uint16_t{1}, uint16_t{1}))},
       0, {}},
      {"position type", {}, [] { return pax_rtcp_set_position_type(kConn, 0, 3); }, {},
       {packet(2118, le(uint16_t{0}, uint16_t{3}))}, 0, {}},
      {"position type read: crd alone", [this] { sentinels(); },
       [this] { return pax_rtcp_get_position_type(kConn, 4, &u[0]); }, {{2119, 0, le(uint16_t{9})}},
       {packet(2119, le(uint16_t{4}))}, 0, [this] { EXPECT_EQ(u[0], 9); }},
      {"vector a: crd, three f64 at 8, length 32", {},
       [this] { return pax_rtcp_set_vector_a(kConn, 1, src3); }, {},
       {packet(2104, cat(le(uint16_t{1}), doubles({0.5, 1.5, -2.5})))}, 0, {}},
      {"vector b", {}, [this] { return pax_rtcp_set_vector_b(kConn, 1, src3); }, {},
       {packet(2106, cat(le(uint16_t{1}), doubles({0.5, 1.5, -2.5})))}, 0, {}},
      {"vector c", {}, [this] { return pax_rtcp_set_vector_c(kConn, 1, src3); }, {},
       {packet(2108, cat(le(uint16_t{1}), doubles({0.5, 1.5, -2.5})))}, 0, {}},
      {"a NaN in a vector travels nowhere", {},
       [] {
         // The NaN sits in the middle, so checking just the first element would not find it.
         const double v[3] = {0, kNaN, 0};
         return pax_rtcp_set_vector_a(kConn, 1, v);
       },
       {}, {}, 2, {}},
      {"joint offsets A, B, C", {}, [] { return pax_rtcp_set_rotate_joint_offset(kConn, 3, 10, -20, 30.5); }, {},
       {packet(2110, cat(le(uint16_t{3}), doubles({10, -20, 30.5})))}, 0, {}},
      {"joint directions: six u32 words, length 30", {}, [this] { return pax_rtcp_set_joints_direction(kConn, 3, dir); },
       {}, {packet(2112, le(uint32_t{3}, int32_t{1}, int32_t{-1}, int32_t{1}, int32_t{1}, int32_t{-1}))}, 0, {}},
      {"joint directions read: the crd as one byte, a counted reply", [this] { sentinels(); },
       [this] { return pax_rtcp_get_joints_direction(kConn, 3, i); },
       {{2113, 0, counted({1, 0xFFFFFFFF, 0, 1, 0xFFFFFFFE})}}, {packet(2113, {3})}, 0,
       [this] { EXPECT_EQ(std::vector<int32_t>(i, i + 6), (std::vector<int32_t>{1, -1, 0, 1, -2, 0x77777777})); }},
      {"joint directions read of crd 256 would name crd 0", {},
       [this] { return pax_rtcp_get_joints_direction(kConn, 256, i); }, {}, {}, 2, {}},
      {"tool length: crd, f64, length 16", {}, [] { return pax_rtcp_set_tool_length(kConn, 2, 125.5); }, {},
       {packet(2114, cat(le(uint16_t{2}), doubles({125.5})))}, 0, {}},
      {"tool length NaN", {}, [] { return pax_rtcp_set_tool_length(kConn, 2, kNaN); }, {}, {}, 2, {}},
      {"forward: crd, five f64, length 48; five doubles back", [this] { sentinels(); },
       [this] { return pax_rtcp_kinematics_forward(kConn, 1, in5, d); },
       {{2120, 0, doubles({10, 20, 30, 40, 50})}},
       {packet(2120, cat(le(uint16_t{1}), doubles({1.5, -2.25, 3.0, 0.5, -0.125})))}, 0,
       [this] { EXPECT_EQ(std::vector<double>(d, d + 6), (std::vector<double>{10, 20, 30, 40, 50, 77})); }},
      {"forward, second form", {}, [this] { return pax_rtcp_kinematics_forward_ex(kConn, 1, in5, out5); },
       {{2128, 0, doubles({1, 2, 3, 4, 5})}},
       {packet(2128, cat(le(uint16_t{1}), doubles({1.5, -2.25, 3.0, 0.5, -0.125})))}, 0,
       [this] { EXPECT_EQ(out5[4], 5.0); }},
      {"inverse", {}, [this] { return pax_rtcp_kinematics_inverse(kConn, 0, in5, out5); },
       {{2121, 0, doubles({-1, -2, -3, -4, -5})}},
       {packet(2121, cat(le(uint16_t{0}), doubles({1.5, -2.25, 3.0, 0.5, -0.125})))}, 0,
       [this] { EXPECT_EQ(out5[0], -1.0); }},
      {"forward without a result array", {}, [this] { return pax_rtcp_kinematics_forward(kConn, 1, in5, nullptr); },
       {}, {}, 2, {}},
      {"rotation limits: two f64, length 24", {}, [] { return pax_rtcp_set_max_rotate_param(kConn, 1, 100, 20); }, {},
       {packet(2122, cat(le(uint16_t{1}), doubles({100, 20})))}, 0, {}},
      {"rotation limits read 100 and 20", [this] { sentinels(); },
       [this] { return pax_rtcp_get_max_rotate_param(kConn, 1, &d[0], &d[1]); }, {{2123, 0, doubles({100, 20})}},
       {packet(2123, le(uint16_t{1}))}, 0, [this] { EXPECT_EQ(d[0], 100.0); EXPECT_EQ(d[1], 20.0); }},
      {"workpiece mode, length 12", {}, [] { return pax_rtcp_set_workpiece_mode(kConn, 1, 1, 6); }, {},
       {packet(2124, le(uint16_t{1}, uint16_t{1}, uint16_t{6}))}, 0, {}},
      {"workpiece offset: f64 from offset 10, length 50", {},
       [this] { return pax_rtcp_set_workpiece_offset(kConn, 1, 6, in5); }, {},
       {packet(2126, cat(le(uint16_t{1}, uint16_t{6}), doubles({1.5, -2.25, 3.0, 0.5, -0.125})))}, 0, {}},
      {"workpiece offset read: crd and index, length 10", [this] { sentinels(); },
       [this] { return pax_rtcp_get_workpiece_offset(kConn, 1, 6, d); }, {{2127, 0, doubles({5, 4, 3, 2, 1})}},
       {packet(2127, le(uint16_t{1}, uint16_t{6}))}, 0, [this] { EXPECT_EQ(d[0], 5.0); EXPECT_EQ(d[5], 77.0); }},
      {"joint offset read with a null C", {},
       [this] { return pax_rtcp_get_rotate_joint_offset(kConn, 1, &d[0], &d[1], nullptr); }, {}, {}, 2, {}},
      {"tool length compensation: axis, f64", {},
       [] { return pax_set_tool_length_compensation_param(kConn, 3, 12.5); }, {},
       {packet(592, cat(le(uint16_t{3}), doubles({12.5})))}, 0, {}},
      {"tool length compensation read", [this] { sentinels(); },
       [this] { return pax_get_tool_length_compensation_param(kConn, 3, &d[0]); }, {{593, 0, doubles({-7.5})}},
       {packet(593, le(uint16_t{3}))}, 0, [this] { EXPECT_EQ(d[0], -7.5); }},
      {"tool length compensation enable: u16 setting 315 of the axis", {},
       [] { return pax_set_tool_length_compensation_enable(kConn, 3, 1); }, {}, {set32(315, 3, 1)}, 0, {}},
      {"normal direction: crd, axis, mode, length 12", {},
       [] { return pax_set_normal_direction_control(kConn, 1, 4, 2); }, {},
       {packet(594, le(uint16_t{1}, uint16_t{4}, uint16_t{2}))}, 0, {}},
      {"normal direction enable: setting 317 of the crd", {},
       [] { return pax_set_normal_direction_control_enable(kConn, 2, 1); }, {}, {set32(317, 2, 1)}, 0, {}},
      {"gap compare: 46 bytes, u32 gap at 18, source from 22", {},
       [this] { return pax_set_gap_cmp_param(kConn, 1, 2, 3, 4, 5, 6, 0x89ABCDEF, src3); }, {},
       {packet(596, cat(le(uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}, uint16_t{5}, uint16_t{6},
                           uint32_t{0x89ABCDEF}),
                        doubles({0.5, 1.5, -2.5})))},
       0, {}},
      {"gap compare read: i32 gap sign-extended, source at 24", [this] { sentinels(); },
       [this] { return pax_get_gap_cmp_param(kConn, 1, &u[0], &u[1], &u[2], &u[3], &u[4], &l, d); },
       {{597, 0,
         cat(le(uint16_t{2}, uint16_t{3}, uint16_t{4}, uint16_t{5}, uint16_t{6}, int32_t{-5}), doubles({1, 2, 3}))}},
       {packet(597, le(uint16_t{1}))}, 0,
       [this] {
         // The reply leaves out the coordinate number, so its first 16-bit field is the pin and
         // not an echo of the request.
         EXPECT_EQ(std::vector<uint16_t>(u, u + 5), (std::vector<uint16_t>{2, 3, 4, 5, 6}));
         // The gap is read as signed: -5 must not come back as 4294967291, although the setter
         // above sends its gap as an unsigned word.
         EXPECT_EQ(l, -5);
         // The doubles start at 24 in the reply: ten header bytes, five 16-bit fields and the
         // four-byte gap. A wrong start would spoil the last value as well.
         EXPECT_EQ(d[2], 3.0);
       }},
      {"gap compare enable: a one-byte setting", {}, [] { return pax_set_gap_cmp_enable(kConn, 1, 1); }, {},
       {set8(316, 1, 1)}, 0, {}},
      {"gap compare enable 256 would travel as 0", {}, [] { return pax_set_gap_cmp_enable(kConn, 1, 256); }, {}, {}, 2,
       {}},
  };
  run(rows);
}

// The tool position is a composite call: one position read per listed axis, then a forward
// transformation of the five joints. The table checks the order of those exchanges and that a
// failure stops them.
TEST_F(FiveAxis, ToolPositionReadsTheListedAxesAndZeroFillsTheRestOfTheJoints) {
  // Deliberately unsorted: the joints must follow the order of this list and not the axis numbers.
  const uint16_t axes[] = {2, 0, 3};
  // The reads 1500, -250 and 4000 are thousandths, so they enter as 1.5, -0.25 and 4. Joints 3 and
  // 4 have no axis in the list and are sent as 0.
  const Bytes forward = packet(2120, cat(le(uint16_t{1}), doubles({1.5, -0.25, 4, 0, 0})));
  // Command 12 serves the actual position and command 11 the commanded one; both end in 2120. In
  // the failing row the second read returns 17, so neither the third read nor the transformation
  // may follow. The valid axis count runs from 1 to 5, which the rows with 0 and 6 enclose.
  const std::vector<Row> rows = {
      {"actual: three encoder reads, then 2120 with joints 3 and 4 zero", [this] { sentinels(); },
       [&] { return pax_rtcp_get_actual_pos(kConn, 1, 3, axes, d); },
       {{12, 0, thousandths(1500)}, {12, 0, thousandths(-250)}, {12, 0, thousandths(4000)},
        {2120, 0, doubles({9, 8, 7, 6, 5})}},
       {packet(12, {2}), packet(12, {0}), packet(12, {3}), forward}, 0,
       [this] { EXPECT_EQ(std::vector<double>(d, d + 5), (std::vector<double>{9, 8, 7, 6, 5})); }},
      {"command: the command position reads", {}, [&] { return pax_rtcp_get_command_pos(kConn, 1, 3, axes, out5); },
       {{11, 0, thousandths(1500)}, {11, 0, thousandths(-250)}, {11, 0, thousandths(4000)},
        {2120, 0, doubles({1, 1, 1, 1, 1})}},
       {packet(11, {2}), packet(11, {0}), packet(11, {3}), forward}, 0, {}},
      {"the first failing read ends the call", {}, [&] { return pax_rtcp_get_actual_pos(kConn, 1, 3, axes, out5); },
       {{12, 0, thousandths(1)}, {12, 17, {}}}, {packet(12, {2}), packet(12, {0})}, 17, {}},
      {"AxisNum 0", {}, [&] { return pax_rtcp_get_actual_pos(kConn, 1, 0, axes, out5); }, {}, {}, 2, {}},
      {"AxisNum 6", {}, [&] { return pax_rtcp_get_command_pos(kConn, 1, 6, axes, out5); }, {}, {}, 2, {}},
      {"a null AxisList", {}, [&] { return pax_rtcp_get_actual_pos(kConn, 1, 2, nullptr, out5); }, {}, {}, 2, {}},
      {"a null result", {}, [&] { return pax_rtcp_get_actual_pos(kConn, 1, 2, axes, nullptr); }, {}, {}, 2, {}},
      {"axis 255 would fill every joint at once", {},
       [] {
         // The count of 2 is valid and axis 0 is usable, so the result 2 can only come from the
         // entry 255.
         const uint16_t all[] = {0, 255};
         double out[5];
         return pax_rtcp_get_actual_pos(kConn, 1, 2, all, out);
       },
       {}, {}, 2, {}},
      {"an axis that cannot travel as a byte is refused before the first read", {},
       [] {
         // Cut to a byte, 300 would become 44 and read a different axis. The bad entry stands
         // second to show that the whole list is checked before axis 0 is read.
         const uint16_t listed[] = {0, 300};
         double out[5];
         return pax_rtcp_get_command_pos(kConn, 1, 2, listed, out);
       },
       {}, {}, 2, {}},
  };
  run(rows);
}

// Takes a sample of setters, readers and composite calls and expects the same refusal from each.
TEST_F(FiveAxis, ConnectNo255IsRefusedBeforeAnyExchange) {
  // The remaining arguments are valid pointers and small numbers, so the 9 is due to the
  // connection number alone.
  const int results[] = {
      pax_rtcp_set_kinematic_type(255, 0, 0),
      pax_rtcp_get_enable(255, 0, &u[0]),
      pax_rtcp_set_vector_b(255, 0, src3),
      pax_rtcp_get_vector_c(255, 0, d),
      pax_rtcp_set_rotate_joint_offset(255, 0, 1, 2, 3),
      pax_rtcp_get_joints_direction(255, 0, i),
      pax_rtcp_kinematics_inverse(255, 0, in5, out5),
      pax_rtcp_get_workpiece_mode(255, 0, &u[0], &u[1]),
      pax_rtcp_get_actual_pos(255, 0, 1, u, out5),
      pax_set_tool_length_compensation_param(255, 0, 1),
      pax_get_normal_direction_control(255, 0, &u[0], &u[1]),
      pax_set_gap_cmp_param(255, 0, 0, 0, 0, 0, 0, 0, src3),
      pax_set_gap_cmp_enable(255, 0, 1),
      pax_get_tool_length_compensation_enable(255, 0, &u[0]),
  };
  for (const int rc : results) EXPECT_EQ(rc, 9);
  // The return codes alone would not show whether something had been sent first.
  EXPECT_TRUE(fake.requests().empty());
}

// Puts each reader through replies of the right size and of wrong sizes, with one row per command.
TEST_F(FiveAxis, ReadersAgainstExactShortLongAndEmptyReplies) {
  const Bytes three = doubles({1, 2, 3});
  const Bytes five = doubles({1, 2, 3, 4, 5});
  // The fourth element must still hold the sentinel 77, which shows that exactly three values were
  // stored.
  const auto first3 = [this] { EXPECT_EQ(std::vector<double>(d, d + 4), (std::vector<double>{1, 2, 3, 77})); };
  // The same idea for five results, with the sixth element as the guard.
  const auto first5 = [this] { EXPECT_EQ(std::vector<double>(d, d + 6), (std::vector<double>{1, 2, 3, 4, 5, 77})); };
  // A row holds the name, the command, a reply of exactly the right size, the call and a check of
  // the decoded values. The joint directions row adds two values at its end because its reply
  // carries a count and is not a plain fixed record. Checks look at the last field where they can,
  // since it is the first to go wrong when an offset is off.
  const std::vector<RecordReader> readers = {
      {"kinematic type", 2101, le(uint16_t{4}), [this] { return pax_rtcp_get_kinematic_type(kConn, 0, &u[0]); },
       [this] { EXPECT_EQ(u[0], 4); }},
      {"enable", 2103, le(uint16_t{1}), [this] { return pax_rtcp_get_enable(kConn, 0, &u[0]); },
       [this] { EXPECT_EQ(u[0], 1); }},
      {"position type", 2119, le(uint16_t{2}), [this] { return pax_rtcp_get_position_type(kConn, 0, &u[0]); },
       [this] { EXPECT_EQ(u[0], 2); }},
      {"vector a", 2105, three, [this] { return pax_rtcp_get_vector_a(kConn, 0, d); }, first3},
      {"vector b", 2107, three, [this] { return pax_rtcp_get_vector_b(kConn, 0, d); }, first3},
      {"vector c", 2109, three, [this] { return pax_rtcp_get_vector_c(kConn, 0, d); }, first3},
      {"joint offsets", 2111, three, [this] { return pax_rtcp_get_rotate_joint_offset(kConn, 0, &d[0], &d[1], &d[2]); },
       first3},
      {"joint directions (counted)", 2113, counted({1, 2, 3, 4, 5}),
       [this] { return pax_rtcp_get_joints_direction(kConn, 0, i); }, [this] { EXPECT_EQ(i[4], 5); }, 503, 0},
      {"tool length", 2115, doubles({9}), [this] { return pax_rtcp_get_tool_length(kConn, 0, &d[0]); },
       [this] { EXPECT_EQ(d[0], 9.0); }},
      {"forward", 2120, five, [this] { return pax_rtcp_kinematics_forward(kConn, 0, in5, d); }, first5},
      {"forward, second form", 2128, five, [this] { return pax_rtcp_kinematics_forward_ex(kConn, 0, in5, d); },
       first5},
      {"inverse", 2121, five, [this] { return pax_rtcp_kinematics_inverse(kConn, 0, in5, d); }, first5},
      {"rotation limits", 2123, doubles({1, 2}), [this] { return pax_rtcp_get_max_rotate_param(kConn, 0, &d[0], &d[1]); },
       [this] { EXPECT_EQ(d[1], 2.0); }},
      {"workpiece mode", 2125, le(uint16_t{1}, uint16_t{3}),
       [this] { return pax_rtcp_get_workpiece_mode(kConn, 0, &u[0], &u[1]); }, [this] { EXPECT_EQ(u[1], 3); }},
      {"workpiece offset", 2127, five, [this] { return pax_rtcp_get_workpiece_offset(kConn, 0, 1, d); }, first5},
      {"tool length compensation", 593, doubles({2.5}),
       [this] { return pax_get_tool_length_compensation_param(kConn, 0, &d[0]); }, [this] { EXPECT_EQ(d[0], 2.5); }},
      {"normal direction", 595, le(uint16_t{3}, uint16_t{1}),
       [this] { return pax_get_normal_direction_control(kConn, 0, &u[0], &u[1]); }, [this] { EXPECT_EQ(u[0], 3); }},
      {"gap compare", 597, cat(le(uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}, uint16_t{5}, int32_t{6}), three),
       [this] { return pax_get_gap_cmp_param(kConn, 0, &u[0], &u[1], &u[2], &u[3], &u[4], &l, d); },
       [this] { EXPECT_EQ(l, 6); EXPECT_EQ(d[2], 3.0); }},
  };
  check_records(readers);
}

// Separates two behaviours after a controller error: some readers clear their outputs, others
// leave them as they were. Callers may rely on either, so moving a call from one group to the
// other changes what they see.
TEST_F(FiveAxis, AFailedExchangeReportsZerosWhereDocumented) {
  struct Case {
    const char* name;
    uint16_t command;
    std::function<int()> call;
    // Decides which check runs: when it is set, the outputs must be zero as it describes; when it
    // is empty, every sentinel must still be in place.
    std::function<void()> zeros;  // empty: the outputs stay untouched
  };
  // Builds a check that the first n doubles are zero and the next one still holds its sentinel.
  // For n = 2, d[0] and d[1] are 0 and d[2] is 77.
  const auto d_zero = [this](size_t n) {
    // n is captured by value because the returned function runs after d_zero has ended.
    return [this, n] {
      for (size_t k = 0; k < n; ++k) EXPECT_EQ(d[k], 0.0) << k;
      EXPECT_EQ(d[n], 77.0);
    };
  };
  // The last three rows have no zero check: the kinematic type, the workpiece offset and the
  // forward transformation must not touch their outputs on failure.
  const std::vector<Case> cases = {
      {"vector", 2105, [this] { return pax_rtcp_get_vector_a(kConn, 0, d); }, d_zero(3)},
      {"joint offsets", 2111, [this] { return pax_rtcp_get_rotate_joint_offset(kConn, 0, &d[0], &d[1], &d[2]); },
       d_zero(3)},
      {"tool length", 2115, [this] { return pax_rtcp_get_tool_length(kConn, 0, &d[0]); }, d_zero(1)},
      {"rotation limits", 2123, [this] { return pax_rtcp_get_max_rotate_param(kConn, 0, &d[0], &d[1]); }, d_zero(2)},
      {"normal direction", 595, [this] { return pax_get_normal_direction_control(kConn, 0, &u[0], &u[1]); },
       [this] { EXPECT_EQ(u[0], 0); EXPECT_EQ(u[1], 0); }},
      {"gap compare", 597, [this] { return pax_get_gap_cmp_param(kConn, 0, &u[0], &u[1], &u[2], &u[3], &u[4], &l, d); },
       [this] {
         // Looks at the last 16-bit output, the gap and the last source value, so a clearing that
         // stops early is noticed.
         EXPECT_EQ(u[4], 0);
         EXPECT_EQ(l, 0);
         EXPECT_EQ(d[2], 0.0);
       }},
      {"joint directions", 2113, [this] { return pax_rtcp_get_joints_direction(kConn, 0, i); },
       [this] { EXPECT_EQ(std::vector<int32_t>(i, i + 6), (std::vector<int32_t>{0, 0, 0, 0, 0, 0x77777777})); }},
      {"kinematic type", 2101, [this] { return pax_rtcp_get_kinematic_type(kConn, 0, &u[0]); }, {}},
      {"workpiece offset", 2127, [this] { return pax_rtcp_get_workpiece_offset(kConn, 0, 0, d); }, {}},
      {"forward", 2120, [this] { return pax_rtcp_kinematics_forward(kConn, 0, in5, d); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Answers the command with result 17, which the call must pass on unchanged.
    fake.on_reply(c.command, 17);
    // Refilled for each case, since zeros left by the previous one would otherwise satisfy the
    // next check.
    sentinels();
    EXPECT_EQ(c.call(), 17);
    if (c.zeros) {
      c.zeros();
    } else {
      expect_untouched();
    }
    // Takes the failing reply away again so that it does not outlive its case.
    fake.on(c.command, FakeController::Handler{});
  }
}

// These getters go through the general setting read, command 1, and not through a command of their
// own, so one handler serves all three.
TEST_F(FiveAxis, SettingGettersReturnTheReadsCode) {
  fake.on_reply(1, 17);
  EXPECT_EQ(pax_get_tool_length_compensation_enable(kConn, 1, &u[0]), 17);
  // After a failed read the output has all bits set in the width of the setting: 65535 for the two
  // 16-bit ones.
  EXPECT_EQ(u[0], 65535);
  EXPECT_EQ(pax_get_normal_direction_control_enable(kConn, 1, &u[1]), 17);
  EXPECT_EQ(u[1], 65535);
  EXPECT_EQ(pax_get_gap_cmp_enable(kConn, 1, &u[2]), 17);
  // The gap compare enable is a one-byte setting, so its failure value is 255 and not 65535.
  EXPECT_EQ(u[2], 255);
  // The reply carries the value as a 32-bit word, and the getter stores it in the caller's 16-bit
  // variable.
  fake.on_reply(1, 0, le(uint32_t{1}));
  EXPECT_EQ(pax_get_gap_cmp_enable(kConn, 1, &u[2]), 0);
  EXPECT_EQ(u[2], 1);
  // The standing handler would answer with success, so the 2 comes from the missing output
  // pointer.
  EXPECT_EQ(pax_get_gap_cmp_enable(kConn, 1, nullptr), 2);
}

// Compares trace lines character by character, including the label spelling and the return code at
// the end, so rewording a format string breaks this test.
TEST_F(FiveAxis, TraceLines) {
  // A typed null passed as the input array. The call returns 2, yet its trace line is still
  // printed, so the formatting must cope without reading the array.
  const double* none = nullptr;
  // Each entry gives a name, the expected line and the call that should print it; a null line
  // means nothing may be printed, as for connection 300. The line is written for refused calls
  // too, with the outcome after return:. The tool position call with zero axes shows this: it
  // prints five zeros and return:2.
  expect_trace_lines({
      {"a pair", "pax_rtcp_set_kinematic_type:ConnectNo:7,Crd:2,machine_type:5,return:0",
       [] { pax_rtcp_set_kinematic_type(kConn, 2, 5); }},
      {"a missing array prints zeros",
       "pax_rtcp_set_vector_a:ConnectNo:7,Crd:1,a_offset:0.000000,0.000000,0.000000,return:2",
       [&] { pax_rtcp_set_vector_a(kConn, 1, none); }},
      {"arrays print their first three values",
       "pax_rtcp_set_workpiece_offset:ConnectNo:7,Crd:1,workpiece_index:2,offset:1.500000,-2.250000,3.000000,return:0",
       [this] { pax_rtcp_set_workpiece_offset(kConn, 1, 2, in5); }},
      {"the tool position prints all five",
       "pax_rtcp_get_actual_pos:ConnectNo:7,Crd:1,AxisNum:0,actual_pos:0.000000,0.000000,0.000000,0.000000,0.000000,"
       "return:2",
       [this] { pax_rtcp_get_actual_pos(kConn, 1, 0, u, out5); }},
      {"compensation labels with an equals sign",
       "pax_set_tool_length_compensation_param:ConnectNo:7,axis:1,length=2.500000,return:0",
       [] { pax_set_tool_length_compensation_param(kConn, 1, 2.5); }},
      {"above 254: no line", nullptr, [this] { pax_get_tool_length_compensation_param(300, 1, &d[0]); }},
      {"gap compare",
       "pax_set_gap_cmp_param:ConnectNo:7,crd:1,pin:2,logic:3,mode:4,auxi_axis:5,rev_time:6,gap:7,source:0.500000,"
       "1.500000,-2.500000,return:0",
       [this] { pax_set_gap_cmp_param(kConn, 1, 2, 3, 4, 5, 6, 7, src3); }},
  });
}

}  // namespace
}  // namespace paxtest
