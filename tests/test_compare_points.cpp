// Compare queues through the fake controller: golden packets, rounding of positions half
// away from zero, guards, the compare FIFO table of the command layer in packets of 30, the
// count and point readers against exact, short and empty replies, and the trace lines.
#include <limits>
#include <string>

#include "pax/pax_compare.h"
#include "test_motion_fixture.h"

namespace paxtest {
namespace {

using Compare = MotionTest;

TEST_F(Compare, PositionsRoundHalfAwayFromZero) {
  struct Case {
    double pos;
    int rc;
    // The expected number of thousandths. It has no meaning in rows with a nonzero rc, because
    // those send no packet.
    int64_t wire;
  };
  // The value 1e16 is a valid double, but a thousand times it is 1e19, beyond the int64_t limit of
  // about 9.2e18, so it is refused like NaN and infinity.
  const Case cases[] = {
      {12.3456, 0, 12346}, {1.0004, 0, 1000},  {1.0005, 0, 1001},    {-1.0005, 0, -1001}, {-1.0004, 0, -1000},
      {0.0, 0, 0},         {-0.0004, 0, 0},    {0.0005, 0, 1},       {-0.0005, 0, -1},    {2.5e-4, 0, 0},
      {1e16, 2, 0},        {-1e16, 2, 0},      {std::numeric_limits<double>::quiet_NaN(), 2, 0},
      {std::numeric_limits<double>::infinity(), 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    // The whole packet list is compared for each case, so packets of the case before must be gone.
    clear();
    EXPECT_EQ(pax_compare_add_point_unit(kConn, 1, c.pos, 1, 2, 3), c.rc);
    // The wire order differs from the argument order: the parameter 3 follows the position as 32
    // bits, and direction 1 and action 2 come last as single bytes.
    const std::vector<Bytes> expect =
        c.rc == 0 ? std::vector<Bytes>{packet(87, le(uint8_t{1}, c.wire, int32_t{3}, uint8_t{1}, uint8_t{2}))}
                  : std::vector<Bytes>{};
    EXPECT_EQ(packets(), expect);
  }
}

// Covers the one-axis queue, addressed by axis number, and the extern queue, addressed by 255.
// That number belongs to the extern functions: passing 255 as the axis of add_point_unit is
// refused with 2.
TEST_F(Compare, RequestPackets) {
  const uint16_t axes[] = {1, 3};
  const uint16_t same[] = {3, 3};
  // Axis numbers start at 0, so kAxes itself is the lowest one that is out of range.
  const uint16_t past[] = {1, kAxes};
  // In thousandths these become 1001 and -2250, so one pair covers both rounding and a negative
  // position.
  const double pos[] = {1.0005, -2.25};
  const uint16_t dir[] = {0, 1};
  // The one-axis cycle point carries its position as f64, while the two-axis cycle and extern
  // points carry 64-bit thousandths. A long that is too wide is cut here, 0x100000005 becoming 5,
  // where the high-speed configuration refuses such a time. Two equal axes, a null array or a NaN
  // end the call with 2 before anything is sent.
  run({
      {"config", nullptr, [] { return pax_compare_set_config(kConn, 2, 1, 3); }, {}, {packet(85, {1, 2, 3})}, 0,
       nullptr},
      {"config extern", nullptr, [] { return pax_compare_set_config_extern(kConn, 1, 0); }, {},
       {packet(85, {1, 255, 0})}, 0, nullptr},
      {"clear", nullptr, [] { return pax_compare_clear_points(kConn, 3); }, {}, {packet(86, {3})}, 0, nullptr},
      {"clear extern", nullptr, [] { return pax_compare_clear_points_extern(kConn); }, {}, {packet(86, {255})}, 0,
       nullptr},
      {"cycle point", nullptr, [] { return pax_compare_add_point_cycle(kConn, 2, 10.0, 1, 5, 100, 1); }, {},
       {packet(1054, le(uint8_t{2}, 10.0, uint8_t{1}, int32_t{5}, int32_t{100}, uint8_t{1}))}, 0, nullptr},
      {"extern point", nullptr, [&] { return pax_compare_add_point_extern_unit(kConn, axes, pos, dir, 4, -9); }, {},
       {packet(111, le(uint8_t{1}, uint8_t{3}, int64_t{1001}, int64_t{-2250}, int32_t{-9}, uint8_t{0}, uint8_t{1},
                       uint8_t{4}))},
       0, nullptr},
      {"2d cycle point", nullptr, [&] { return pax_compare_add_point_cycle_2d(kConn, axes, pos, dir, 7, 200, 1); },
       {},
       {packet(206, le(uint8_t{1}, uint8_t{3}, int64_t{1001}, int64_t{-2250}, uint8_t{0}, uint8_t{1}, uint8_t{1},
                       int16_t{7}, int32_t{200}))},
       0, nullptr},
      {"long travels as its low 32 bits", nullptr,
       [] { return pax_compare_add_point_unit(kConn, 0, 1.0, 0, 0, static_cast<long>(0x100000005LL)); }, {},
       {packet(87, le(uint8_t{0}, int64_t{1000}, int32_t{5}, uint8_t{0}, uint8_t{0}))}, 0, nullptr},
      {"equal axes", nullptr, [&] { return pax_compare_add_point_extern_unit(kConn, same, pos, dir, 0, 0); }, {}, {},
       2, nullptr},
      {"equal axes cycle", nullptr, [&] { return pax_compare_add_point_cycle_2d(kConn, same, pos, dir, 0, 0, 0); },
       {}, {}, 2, nullptr},
      {"axis past the card", nullptr, [&] { return pax_compare_add_point_extern_unit(kConn, past, pos, dir, 0, 0); },
       {}, {}, 2, nullptr},
      {"null positions", nullptr, [&] { return pax_compare_add_point_extern_unit(kConn, axes, nullptr, dir, 0, 0); },
       {}, {}, 2, nullptr},
      {"null dirs", nullptr, [&] { return pax_compare_add_point_cycle_2d(kConn, axes, pos, nullptr, 0, 0, 0); }, {},
       {}, 2, nullptr},
      {"target past the card", nullptr, [] { return pax_compare_set_config(kConn, kAxes, 1, 0); }, {}, {}, 2,
       nullptr},
      {"point on 255", nullptr, [] { return pax_compare_add_point_unit(kConn, 255, 1.0, 0, 0, 0); }, {}, {}, 2,
       nullptr},
      {"enable above a byte", nullptr, [] { return pax_compare_set_config(kConn, 1, 256, 0); }, {}, {}, 2, nullptr},
      {"nan cycle position", nullptr,
       [] { return pax_compare_add_point_cycle(kConn, 1, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0); },
       {}, {}, 2, nullptr},
      {"connection", nullptr, [] { return pax_compare_set_config(300, 1, 1, 0); }, {}, {}, 9, nullptr},
      {"connection extern", nullptr, [] { return pax_compare_clear_points_extern(300); }, {}, {}, 9, nullptr},
      {"refused", nullptr, [] { return pax_compare_clear_points(kConn, 1); }, {{86, 17, {}}}, {packet(86, {1})}, 17,
       nullptr},
  });
}

// Pairs each reader with a reply of the length it expects, so that the return value is 0 and the
// request bytes are what is tested. The extern readers use the same commands as the axis readers,
// with 255 as the target.
TEST_F(Compare, ReaderRequestsNameTheirTargetInOneByte) {
  double pos[2];
  uint32_t count;
  run({
      {"config", nullptr, [] { return pax_compare_get_config(kConn, 2, nullptr, nullptr); }, {{91, 0, {1, 0, 0}}},
       {packet(91, {2})}, 0, nullptr},
      {"config extern", nullptr, [] { return pax_compare_get_config_extern(kConn, nullptr, nullptr); },
       {{91, 0, {1, 0, 0}}}, {packet(91, {255})}, 0, nullptr},
      {"current point", nullptr, [&] { return pax_compare_get_current_point_unit(kConn, 3, pos); },
       {{88, 0, Bytes(16, 0)}}, {packet(88, {3})}, 0, nullptr},
      {"current point extern", nullptr, [&] { return pax_compare_get_current_point_extern_unit(kConn, pos); },
       {{88, 0, Bytes(16, 0)}}, {packet(88, {255})}, 0, nullptr},
      {"points runned", nullptr, [&] { return pax_compare_get_points_runned(kConn, 1, &count); },
       {{89, 0, le(uint32_t{0})}}, {packet(89, {1})}, 0, nullptr},
      {"points remained extern", nullptr, [&] { return pax_compare_get_points_remained_extern(kConn, &count); },
       {{90, 0, le(uint16_t{0})}}, {packet(90, {255})}, 0, nullptr},
  });
}

TEST_F(Compare, FifoTableGoesOutInPacketsOfThirty) {
  std::vector<int64_t> v(65);
  // Adding 2^32 puts each value outside 32 bits while its low half stays i - 10. The first entry,
  // 4294967286, must therefore go out as -10, which tests both the cut and the sign.
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int64_t>(i) - 10 + (int64_t{1} << 32);
  // Builds the expected packet: four zero bytes, the queue number in one byte, a 32-bit count,
  // then 32-bit values. Thirty values give 9 + 120 payload bytes and 6 around them, 135 in all,
  // and five values give 35.
  auto fifo_packet = [&](size_t first, uint32_t k) {
    Bytes b = cat(Bytes(4, 0), le(uint8_t{2}, k));
    for (uint32_t i = 0; i < k; ++i) put(b, static_cast<int32_t>(v[first + i]));
    return packet(135, b);
  };
  clear();
  ASSERT_EQ(RVPAX_CmpFifoTable(kConn, 2, 65, v.data()), 0);
  const auto sent = packets();
  // The 65 values split into 30, 30 and 5. The ASSERT stops the test before it indexes packets
  // that are not there.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], fifo_packet(0, 30));
  EXPECT_EQ(sent[1], fifo_packet(30, 30));
  EXPECT_EQ(sent[2], fifo_packet(60, 5));
  EXPECT_EQ(sent[0].size(), 135u);
  EXPECT_EQ(sent[2].size(), 35u);
  clear();
  // A count of 0 still sends one packet with count 0, and the null pointer is accepted because
  // nothing is read from it. With a count of 3 the same null pointer is refused.
  ASSERT_EQ(RVPAX_CmpFifoTable(kConn, 2, 0, nullptr), 0);
  EXPECT_EQ(packets(), std::vector<Bytes>{fifo_packet(0, 0)});
  EXPECT_EQ(RVPAX_CmpFifoTable(kConn, 2, 3, nullptr), 2);
  // A refused second packet: the third is never sent.
  fake.once(135, [](const Request& q) { return reply_ok(q); });
  // The second one-shot reply meets the second packet. Its 19 becomes the result of the whole
  // load, although the first 30 values were already accepted.
  fake.once(135, [](const Request& q) { return reply(q, 19); });
  clear();
  EXPECT_EQ(RVPAX_CmpFifoTable(kConn, 2, 65, v.data()), 19);
  EXPECT_EQ(packets().size(), 2u);
}

// Two failure rules are tested side by side: the configuration and position readers leave their
// outputs as they were, while the count readers set theirs to 0.
TEST_F(Compare, ReadersAgainstExactShortAndEmptyReplies) {
  uint16_t enable, source;
  double pos[2];
  uint32_t count;
  // The markers 77 and -7 appear in none of the replies, so a match after a call means the output
  // was not written.
  auto reset = [&] {
    enable = source = 77;
    pos[0] = pos[1] = -7;
    count = 77;
  };
  auto untouched = [&] {
    EXPECT_EQ(enable, 77);
    EXPECT_EQ(source, 77);
    EXPECT_EQ(pos[0], -7);
    EXPECT_EQ(pos[1], -7);
  };
  // The count readers write 0 on any failure and return the exchange's code.
  auto zero_count = [&] { EXPECT_EQ(count, 0u); };
  // The source is taken from the third byte of the configuration reply. The remained counts arrive
  // as 16 bits and are widened to the 32-bit output, while the runned counts arrive as 32 bits.
  const std::vector<Reader> readers = {
      {"config", 91, {1, 0, 4}, reset, [&] { return pax_compare_get_config(kConn, 1, &enable, &source); },
       [&] {
         EXPECT_EQ(enable, 1);
         EXPECT_EQ(source, 4);
       },
       untouched},
      {"config extern", 91, {0, 0, 2}, reset, [&] { return pax_compare_get_config_extern(kConn, &enable, &source); },
       [&] {
         EXPECT_EQ(enable, 0);
         EXPECT_EQ(source, 2);
       },
       untouched},
      {"current point", 88, le(int64_t{12345}, int64_t{-500}), reset,
       [&] { return pax_compare_get_current_point_unit(kConn, 1, pos); },
       [&] {
         // The reply to command 88 carries two positions in thousandths for both readers. The axis
         // reader stores the first, so its caller needs room for one double, while the extern
         // reader fills two.
         EXPECT_EQ(pos[0], 12.345);
         EXPECT_EQ(pos[1], -7);  // one position only
       },
       untouched},
      {"current point extern", 88, le(int64_t{-1}, int64_t{2500}), reset,
       [&] { return pax_compare_get_current_point_extern_unit(kConn, pos); },
       [&] {
         EXPECT_EQ(pos[0], -0.001);
         EXPECT_EQ(pos[1], 2.5);
       },
       untouched},
      {"points runned", 89, le(uint32_t{40}), reset, [&] { return pax_compare_get_points_runned(kConn, 1, &count); },
       [&] { EXPECT_EQ(count, 40u); }, zero_count},
      {"points remained", 90, le(uint16_t{12}), reset,
       [&] { return pax_compare_get_points_remained(kConn, 1, &count); }, [&] { EXPECT_EQ(count, 12u); },
       zero_count},
      {"points runned extern", 89, le(uint32_t{3}), reset,
       [&] { return pax_compare_get_points_runned_extern(kConn, &count); }, [&] { EXPECT_EQ(count, 3u); },
       zero_count},
      {"points remained extern", 90, le(uint16_t{500}), reset,
       [&] { return pax_compare_get_points_remained_extern(kConn, &count); }, [&] { EXPECT_EQ(count, 500u); },
       zero_count},
  };
  check_readers(readers);
  // A failed exchange is reported, not hidden behind 0.
  fake.on_reply(89, 17);
  // The value is set to 5 so that the 0 checked below must have been written by the failing call.
  count = 5;
  EXPECT_EQ(pax_compare_get_points_runned(kConn, 1, &count), 17);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(pax_compare_get_points_runned_extern(kConn, nullptr), 0);  // nothing asked, nothing sent
  EXPECT_EQ(pax_compare_get_points_runned(300, 1, &count), 9);
}

// The first half checks the trace text and the second half the retired functions, which return 24
// without an exchange.
TEST_F(Compare, TraceLinesAndObsoleteEntryPoints) {
  uint16_t e = 0, s = 0;
  // A single double is enough, because the current point reader for one axis writes one position.
  double p = 0;
  uint32_t n = 0;
  const uint16_t axes[] = {0, 2};
  const double pos[] = {1.5, 2.5};
  const uint16_t dir[] = {1, 0};
  // Supplies the enable 1 and source 3 that the trace line of the get config row must print.
  fake.on_reply(91, 0, {1, 0, 3});
  // Array arguments appear in the trace with both of their elements, as in axis:0,2. The rows with
  // a null text state that the current point and runned readers write no line.
  expect_trace_lines({
      {"add", "pax_compare_add_point_unit:ConnectNo:7,axis:1,pos:12.345600,dir:1,action:2,actpara:-3,return:0",
       [] { pax_compare_add_point_unit(kConn, 1, 12.3456, 1, 2, -3); }},
      {"config", "pax_compare_set_config:ConnectNo:7,axis:1,enable:1,cmp_source:2,return:0",
       [] { pax_compare_set_config(kConn, 1, 1, 2); }},
      {"get config", "pax_compare_get_config:ConnectNo:7,axis:1,enable:1,cmp_source:3,return:0",
       [&] { pax_compare_get_config(kConn, 1, &e, &s); }},
      {"clear", "pax_compare_clear_points:ConnectNo:7,axis:2,return:0", [] { pax_compare_clear_points(kConn, 2); }},
      {"cycle", "pax_compare_add_point_cycle:ConnectNo:7,cmp:1,pos:10.000000,dir:0,bitno:4,cycle:50,level:1,return:0",
       [] { pax_compare_add_point_cycle(kConn, 1, 10.0, 0, 4, 50, 1); }},
      {"extern", "pax_compare_add_point_extern_unit:ConnectNo:7,axis:0,2,pos:1.500000,2.500000,dir:1,0,action:3,"
                 "actpara:9,return:0",
       [&] { pax_compare_add_point_extern_unit(kConn, axes, pos, dir, 3, 9); }},
      {"current point", nullptr, [&] { pax_compare_get_current_point_unit(kConn, 1, &p); }},
      {"runned", nullptr, [&] { pax_compare_get_points_runned(kConn, 1, &n); }},
  });
  pax_set_debug_mode(2);
  // The trace rows above sent real packets. They are dropped here so that the empty list at the
  // end speaks for the retired functions alone.
  clear();
  long l = 0;
  uint16_t u = 0;
  uint16_t a[2] = {};
  long lp[2] = {};
  EXPECT_EQ(pax_compare_add_point(kConn, 0, 1, 0, 0, 0), 24);
  EXPECT_EQ(pax_compare_get_current_point(kConn, 0, &l), 24);
  EXPECT_EQ(pax_compare_add_point_extern(kConn, a, lp, a, 0, 0), 24);
  EXPECT_EQ(pax_compare_get_state_extern(kConn, &u), 24);
  EXPECT_EQ(pax_compare_get_current_point_extern(kConn, &l), 24);
  EXPECT_TRUE(packets().empty());
}

}  // namespace
}  // namespace paxtest
