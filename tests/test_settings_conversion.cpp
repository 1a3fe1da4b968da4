// The one checked conversion of physical values into integer packet fields: snapping of
// products within 1e-6 of an integer, truncation toward zero, and refusal of NaN, infinity
// and values outside the target type, for the scaled forms and for plain truncation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "support/convert.h"

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Row {
  double value;
  double scale;
  bool ok;
  int64_t expected;  // when ok
};

TEST(CheckedConversion, U32Table) {
  const Row rows[] = {
      {0.57, 100, true, 57},       {1.005, 1000, true, 1005},   {1.2345, 1000, true, 1234},
      {4.35, 100, true, 435},      {0.0, 1000, true, 0},        {-0.0004, 1000, true, 0},
      {4294967.295, 1000, true, 4294967295}, {4294967.296, 1000, false, 0}, {-0.001, 1000, false, 0},
      {kNan, 1000, false, 0},      {kInf, 1, false, 0},         {-kInf, 1, false, 0},
      {1e300, 1e300, false, 0},    {2.99999, 1, true, 2},       {2.9999999, 1, true, 3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.value << " x " << r.scale);
    uint32_t out = 77;
    EXPECT_EQ(pax::to_u32(r.value, r.scale, out), r.ok);
    EXPECT_EQ(out, r.ok ? static_cast<uint32_t>(r.expected) : 77u);
  }
}

TEST(CheckedConversion, I32Table) {
  const Row rows[] = {
      {-0.57, 100, true, -57},   {-1.005, 1000, true, -1005},        {-1.2345, 1000, true, -1234},
      {2147483.647, 1000, true, 2147483647}, {-2147483.648, 1000, true, -2147483648LL},
      {2147483.648, 1000, false, 0},         {-2147483.649, 1000, false, 0}, {kNan, 1, false, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.value << " x " << r.scale);
    int32_t out = 77;
    EXPECT_EQ(pax::to_i32(r.value, r.scale, out), r.ok);
    EXPECT_EQ(out, r.ok ? r.expected : 77);
  }
}

TEST(CheckedConversion, I64Table) {
  const Row rows[] = {
      {-1.5, 1000, true, -1500},
      {5e12, 1000, true, 5000000000000000LL},
      {9.3e15, 1000, false, 0},  // beyond 2^63
      {-9223372036854775808.0, 1, true, std::numeric_limits<int64_t>::min()},
      {9223372036854775808.0, 1, false, 0},
      {-kInf, 1000, false, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.value << " x " << r.scale);
    int64_t out = 77;
    EXPECT_EQ(pax::to_i64(r.value, r.scale, out), r.ok);
    EXPECT_EQ(out, r.ok ? r.expected : 77);
  }
}

// Plain truncation into each width, at both ends of the type: no snapping, and a value one
// past the top (exact as a double even where the top itself is not) is refused.
template <class T>
void expect_truncation(double value, bool ok, T expected) {
  T out = 77;
  EXPECT_EQ(pax::truncate_to(value, out), ok) << value;
  EXPECT_EQ(out, ok ? expected : T{77}) << value;
}

TEST(CheckedConversion, TruncationAtTheEndsOfEachType) {
  expect_truncation<uint16_t>(65535.9, true, 65535);
  expect_truncation<uint16_t>(65536.0, false, 0);
  expect_truncation<uint16_t>(-0.9, true, 0);
  expect_truncation<uint16_t>(-1.0, false, 0);
  expect_truncation<int16_t>(-32768.9, true, -32768);
  expect_truncation<int16_t>(32768.0, false, 0);
  expect_truncation<int32_t>(20200101.9999999, true, 20200101);  // not snapped
  expect_truncation<uint32_t>(4294967295.5, true, 4294967295u);
  expect_truncation<uint32_t>(4294967296.0, false, 0);
  expect_truncation<int64_t>(-9223372036854775808.0, true, std::numeric_limits<int64_t>::min());
  expect_truncation<int64_t>(9223372036854775808.0, false, 0);
  expect_truncation<int64_t>(std::nextafter(9223372036854775808.0, 0.0), true, 9223372036854774784LL);
  expect_truncation<int32_t>(kNan, false, 0);
  expect_truncation<int32_t>(-kInf, false, 0);
}

}  // namespace
