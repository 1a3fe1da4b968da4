// Exported path calculators and the B-spline parameter upload: the calculator's arrays and
// count, the extended point, command 214 split into packets of 30 points with golden bytes,
// its stop at the first refused packet and the refusals that send nothing.
#include <cmath>
#include <limits>
#include <vector>

#include "pax/pax_path.h"
#include "test_io_fixture.h"

namespace paxtest {
namespace {

TEST(GeometryCalc, BSplineCalculateWritesEveryPoint) {
  pax_set_debug_mode(2);
  const double x[] = {0, 10, 20, 30}, y[] = {5, -5, 5, -5};
  // Four points give five windows of six samples each, and the last control point closes the
  // curve: 5 * 6 + 1 = 31.
  const uint64_t expected = (4 + 1) * 6 + 1;
  // One slot more than the count, preset to -1, shows whether the call writes past index 30.
  std::vector<double> ox(expected + 1, -1), oy(expected + 1, -1);
  uint64_t count = 0;
  ASSERT_EQ(RVPAXBSpline3_Calculate(x, y, 4, 6, ox.data(), oy.data(), &count), 0);
  EXPECT_EQ(count, expected);
  EXPECT_EQ(ox[expected - 1], 30);
  EXPECT_EQ(oy[expected - 1], -5);
  EXPECT_EQ(ox[expected], -1) << "wrote past the count";
  // Window 0 ends where the clamped curve has gone a sixth of the way to x1.
  EXPECT_NEAR(ox[5], 10.0 / 6, 1e-12);
  // Window 2 (x0, x1, x2, x3) ends at (x1 + 4 x2 + x3) / 6.
  EXPECT_NEAR(ox[2 * 6 + 5], (10 + 4 * 20 + 30) / 6.0, 1e-12);

  // No call here would compute 77, so a write to the count by a refused call shows.
  uint64_t untouched = 77;
  EXPECT_EQ(RVPAXBSpline3_Calculate(x, y, 2, 6, ox.data(), oy.data(), &untouched), 2);
  EXPECT_EQ(untouched, 77u);
  EXPECT_EQ(RVPAXBSpline3_Calculate(x, nullptr, 4, 6, ox.data(), oy.data(), &untouched), 2);
  EXPECT_EQ(RVPAXBSpline3_Calculate(x, y, 4, 6, ox.data(), oy.data(), nullptr), 2);
  // The count would be near 2^80, which does not fit in 64 bits. The output arrays hold 32 values,
  // so the size has to be refused before the first write.
  EXPECT_EQ(RVPAXBSpline3_Calculate(x, y, uint64_t{1} << 40, uint64_t{1} << 40, ox.data(), oy.data(), &untouched), 2);
  EXPECT_EQ(untouched, 77u);
  // With no inserted points the windows add nothing: 5 * 0 + 1 leaves one output, the last control
  // point.
  ASSERT_EQ(RVPAXBSpline3_Calculate(x, y, 4, 0, ox.data(), oy.data(), &count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(ox[0], 30);
  // Its trace text follows the trace mode like every other line.
  pax_set_debug_mode(1);
  testing::internal::CaptureStdout();
  RVPAXBSpline3_Calculate(x, y, 4, 0, ox.data(), oy.data(), &count);
  const auto lines = trace_messages(testing::internal::GetCapturedStdout());
  pax_set_debug_mode(0);
  EXPECT_EQ(lines, std::vector<std::string>{"src/paxxxx,L:n,1\r"});
}

TEST(GeometryCalc, NewPointAndStubs) {
  const double start[] = {0, 0}, end[] = {3, 4};
  double out[2] = {-1, -1};
  // (3, 4) is 5 long, so going 2 further along its direction adds (1.2, 1.6) to the end point.
  ASSERT_EQ(Calculate_NewPoint(2, start, end, out, 2), 0);
  EXPECT_DOUBLE_EQ(out[0], 4.2);
  EXPECT_DOUBLE_EQ(out[1], 5.6);
  double kept[2] = {-1, -1};
  EXPECT_EQ(Calculate_NewPoint(0, start, end, kept, 2), 2);
  // Equal points give no direction to extend along.
  EXPECT_EQ(Calculate_NewPoint(2, end, end, kept, 2), 2);
  EXPECT_EQ(Calculate_NewPoint(2, start, end, kept, std::numeric_limits<double>::quiet_NaN()), 2);
  EXPECT_EQ(Calculate_NewPoint(2, start, nullptr, kept, 2), 2);
  EXPECT_EQ(kept[0], -1);
  double length = -1;
  EXPECT_EQ(pax_calculate_arclength_radius(start, end, 5, 0, 0, &length), 24);
  EXPECT_EQ(pax_calculate_arclength_center(start, end, start, 0, 0, &length), 24);
  EXPECT_EQ(pax_calculate_arclength_3point(start, end, end, 0, &length), 24);
  EXPECT_EQ(length, -1);
}

// send() and expected() read the same axes and arrays, so a test that changes one of them changes
// both the call and the bytes it is compared with.
class BSplineParam : public IoTest {
 protected:
  // Point i of array a holds 1000 a + i, so a packet shows which points it carries.
  void SetUp() override {
    IoTest::SetUp();
    for (int a = 0; a < 4; ++a) {
      arrays[a].resize(kPoints);
      for (size_t i = 0; i < kPoints; ++i) arrays[a][i] = 1000.0 * a + static_cast<double>(i);
    }
  }
  int send(uint32_t count, uint8_t axis_num = 3) {
    return RVPAX_Motion_Send_BSplineParam(kConn, 5, axis_num, axes, -7, count, 1.5, 2.5, 3.5, arrays[0].data(),
                                          arrays[1].data(), arrays[2].data(), arrays[3].data());
  }
  // The packet carrying points first .. first + n - 1 of a total.
  Bytes expected(uint32_t total, uint32_t first, uint32_t n, bool last, uint8_t axis_num = 3) {
    // The length counts the whole packet: 58 bytes before the points and 32 for each point, so a
    // full packet of 30 has 1018. The byte after the three words is 0xFF in the last packet only.
    Bytes p = le(uint16_t(58 + 32 * n), uint16_t{214}, uint16_t{0}, uint8_t(last ? 0xFF : 0), uint8_t{5}, axis_num);
    for (int i = 0; i < 12; ++i) put(p, uint8_t(i < axis_num ? axes[i] : 0));
    // Every packet repeats the total beside its own point count. The three reals leave in another
    // order than send() passes them: the first argument, 1.5, goes last.
    p = cat(p, le(int32_t{-7}, uint8_t{3}, int32_t(total), uint32_t(n), 2.5, 3.5, 1.5));
    // The arrays are interleaved point by point, so point 1 is 1, 1001, 2001, 3001.
    for (uint32_t i = first; i < first + n; ++i)
      p = cat(p, le(arrays[0][i], arrays[1][i], arrays[2][i], arrays[3][i]));
    return p;
  }
  static constexpr size_t kPoints = 70;
  // Thirteen entries keep the refused 13-axis call within the array. 200 checks that an axis
  // number may use the whole byte.
  uint16_t axes[13] = {4, 9, 200, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12};
  std::vector<double> arrays[4];
};

TEST_F(BSplineParam, PacketsOfThirtyPoints) {
  struct Case {
    uint32_t count;
    std::vector<uint32_t> sizes;
  };
  for (const Case& c : {Case{1, {1}}, Case{30, {30}}, Case{31, {30, 1}}, Case{65, {30, 30, 5}}}) {
    clear();
    ASSERT_EQ(send(c.count), 0) << c.count;
    const auto sent = packets();
    ASSERT_EQ(sent.size(), c.sizes.size()) << c.count;
    uint32_t first = 0;
    for (size_t k = 0; k < sent.size(); ++k) {
      EXPECT_EQ(sent[k], expected(c.count, first, c.sizes[k], k + 1 == sent.size())) << c.count << " packet " << k;
      first += c.sizes[k];
    }
  }
  clear();
  // Twelve axes fill every slot of the axis field, so no zero padding is left.
  ASSERT_EQ(send(2, 12), 0);
  EXPECT_EQ(packets(), std::vector<Bytes>{expected(2, 0, 2, true, 12)});
}

TEST_F(BSplineParam, StopsAtFirstRefusedPacket) {
  int seen = 0;
  fake.on(214, [&](const Request& r) { return reply(r, ++seen == 2 ? 17 : 0); });
  EXPECT_EQ(send(65), 17);
  // 65 points need three packets; the refused second one is recorded, the third is never sent.
  EXPECT_EQ(packets().size(), 2u);
}

TEST_F(BSplineParam, RefusalsSendNothing) {
  EXPECT_EQ(send(0), 2);
  EXPECT_EQ(send(3, 13), 2);
  axes[1] = 256;
  EXPECT_EQ(send(3), 2);
  axes[1] = 9;
  // Point 40 would travel in the second packet, so all points must be checked before the first one
  // goes out. The later calls pass three points and do not reach it.
  arrays[2][40] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(send(65), 2);
  EXPECT_EQ(RVPAX_Motion_Send_BSplineParam(kConn, 5, 3, axes, 0, 3, 0, 0, 0, arrays[0].data(), nullptr,
                                           arrays[2].data(), arrays[3].data()),
            2);
  EXPECT_EQ(RVPAX_Motion_Send_BSplineParam(kConn, 5, 3, nullptr, 0, 3, 0, 0, 0, arrays[0].data(), arrays[1].data(),
                                           arrays[2].data(), arrays[3].data()),
            2);
  EXPECT_EQ(RVPAX_Motion_Send_BSplineParam(kConn, 5, 3, axes, 0, 3, std::numeric_limits<double>::quiet_NaN(), 0, 0,
                                           arrays[0].data(), arrays[1].data(), arrays[2].data(), arrays[3].data()),
            2);
  EXPECT_EQ(RVPAX_Motion_Send_BSplineParam(255, 5, 3, axes, 0, 3, 0, 0, 0, arrays[0].data(), arrays[1].data(),
                                           arrays[2].data(), arrays[3].data()),
            9);
  EXPECT_TRUE(packets().empty());
}

}  // namespace
}  // namespace paxtest
