// High-speed compare through the fake controller: the channel settings and their order, f32
// points, FIFO batches and table loads, two-axis configuration and points, the PWM output,
// pin and ratio, every reader against an exact, a short and an empty reply, and the trace
// lines with their "always" and "on success" rules.
#include <functional>
#include <limits>
#include <string>

#include "pax/pax_compare.h"
#include "test_motion_fixture.h"

namespace paxtest {
namespace {

using Hcmp = MotionTest;

// Builds the payload of a setting reply. The value goes in low byte first and zeros pad it to
// eight bytes whatever its type, so uint32_t 900 (0x384) becomes 84 03 followed by six zero bytes.
template <class T>
Bytes setting_reply(T v) {
  Bytes b = le(v);
  b.resize(8, 0);
  return b;
}

// Settings travel as a number, a channel and a value, and the rows check both the bytes sent and
// the refusals made before sending. An axis equal to kAxes, a negative time or a value above 32
// bits gives 2 with an empty packet list, while connection 300 gives 9.
TEST_F(Hcmp, SettingsOfTheOneAxisChannel) {
  // Each row names the call, the replies the fake gives as command, code and payload, the packets
  // expected in order, and the return value. In the failed-write row the second reply carries 31,
  // so settings 76 and 77 must not appear after 90 and 82. The f32 row expects 0x3F8CCCCD, the
  // single-precision form of 1.1, and 1e39 is refused because a float ends near 3.4e38.
  run({
      {"mode", nullptr, [] { return pax_hcmp_set_mode(kConn, 1, 2); }, {}, {set8(78, 1, 2)}, 0, nullptr},
      {"config in order", nullptr, [] { return pax_hcmp_set_config(kConn, 2, 3, 1, 0, 500); }, {},
       {set8(90, 2, 3), set32(82, 2, 500), set8(76, 2, 1), set8(77, 2, 0)}, 0, nullptr},
      {"config stops at the failed write", nullptr, [] { return pax_hcmp_set_config(kConn, 2, 3, 1, 0, 500); },
       {{2, 0, {}}, {2, 31, {}}}, {set8(90, 2, 3), set32(82, 2, 500)}, 31, nullptr},
      {"config axis past the card", nullptr, [] { return pax_hcmp_set_config(kConn, 0, kAxes, 1, 0, 5); }, {}, {},
       2, nullptr},
      {"config time past u32", nullptr,
       [] { return pax_hcmp_set_config(kConn, 0, 1, 1, 0, static_cast<long>(0x100000000LL)); }, {}, {}, 2, nullptr},
      {"config negative time", nullptr, [] { return pax_hcmp_set_config(kConn, 0, 1, 1, 0, -1); }, {}, {}, 2,
       nullptr},
      {"config connection", nullptr, [] { return pax_hcmp_set_config(300, 0, 1, 1, 0, 5); }, {}, {}, 9, nullptr},
      {"point as f32", nullptr, [] { return pax_hcmp_add_point_unit(kConn, 1, 1.1); }, {},
       {set_packet(75, 1, uint32_t{0x3F8CCCCD})}, 0, nullptr},
      {"point beyond f32", nullptr, [] { return pax_hcmp_add_point_unit(kConn, 1, 1e39); }, {}, {}, 2, nullptr},
      {"point logic", nullptr, [] { return pax_hcmp_add_point_logic(kConn, 1, 65535); }, {},
       {set_packet(73, 1, int32_t{65535})}, 0, nullptr},
      {"linear series", nullptr, [] { return pax_hcmp_set_liner_unit(kConn, 0, 0.5, 20); }, {},
       {setf(115, 0, 0.5f), set32(114, 0, 20)}, 0, nullptr},
      {"linear count past u32", nullptr,
       [] { return pax_hcmp_set_liner_unit(kConn, 0, 0.5, static_cast<long>(0x100000000LL)); }, {}, {}, 2, nullptr},
      {"clear", nullptr, [] { return pax_hcmp_clear_points(kConn, 2); }, {}, {packet(377, {2})}, 0, nullptr},
      {"2d enable", nullptr, [] { return pax_hcmp_2d_set_enable(kConn, 1, 1); }, {}, {set8(218, 1, 1)}, 0,
       nullptr},
      {"2d force output", nullptr, [] { return pax_hcmp_2d_force_output(kConn, 1, 1); }, {}, {set8(305, 1, 1)}, 0,
       nullptr},
  });
}

// Reads are scripted one reply at a time, so the test depends on the order in which the getter
// asks for its four settings. That order differs from the parameter order: time is the last
// parameter but the second value read.
TEST_F(Hcmp, SettingGettersReturnTheRealCode) {
  // The outputs start at 7, a value none of the scripted replies contain, so an output that was
  // never written can be told from one that was.
  uint16_t axis = 7, source = 7, logic = 7, mode = 7;
  long time = 7, count = 7;
  double inc = 7;
  // axis 2, time 900, source 1, logic 0 in the order they are read.
  fake.once(1, [](const Request& q) { return reply_ok(q, setting_reply(uint32_t{2})); });
  // One-shot replies are used up in the order they are queued, which ties 900 to the second
  // request. Swapping two of these lines would put the values into the wrong outputs.
  fake.once(1, [](const Request& q) { return reply_ok(q, setting_reply(uint32_t{900})); });
  fake.once(1, [](const Request& q) { return reply_ok(q, setting_reply(uint32_t{1})); });
  fake.once(1, [](const Request& q) { return reply_ok(q, setting_reply(uint32_t{0})); });
  EXPECT_EQ(pax_hcmp_get_config(kConn, 3, &axis, &source, &logic, &time), 0);
  // The requests name settings 90, 82, 76 and 77 on channel 3, the same order in which the setter
  // writes them.
  EXPECT_EQ(packets(), (std::vector<Bytes>{get_setting(90, 3), get_setting(82, 3), get_setting(76, 3),
                                            get_setting(77, 3)}));
  EXPECT_EQ(axis, 2);
  EXPECT_EQ(time, 900);
  EXPECT_EQ(source, 1);
  EXPECT_EQ(logic, 0);
  // A failed read is reported; what it could not read stays as it was.
  fake.once(1, [](const Request& q) { return reply_ok(q, setting_reply(uint32_t{3})); });
  // The second read is the one that fails, so the call ends between axis and time: axis already
  // holds the new 3, while time, source and logic keep their 7.
  fake.once(1, [](const Request& q) { return reply(q, 17); });
  // The successful call above left 1, 0 and 900 here, so the markers must be put back. Axis needs
  // no reset because it has to change from 2 to 3.
  source = logic = 7;
  time = 7;
  EXPECT_EQ(pax_hcmp_get_config(kConn, 3, &axis, &source, &logic, &time), 17);
  EXPECT_EQ(axis, 3);
  EXPECT_EQ(time, 7);
  EXPECT_EQ(source, 7);
  // Unlike the one-shot replies, this one stays in force, so the mode, linear and 2d enable
  // getters below all meet code 17.
  fake.on_reply(1, 17);
  EXPECT_EQ(pax_hcmp_get_mode(kConn, 0, &mode), 17);
  EXPECT_EQ(mode, 7);
  EXPECT_EQ(pax_hcmp_get_liner_unit(kConn, 0, &inc, &count), 17);
  EXPECT_EQ(inc, 7);
  EXPECT_EQ(pax_hcmp_2d_get_enable(kConn, 0, &mode), 17);
  // The value 0.75 has an exact float form, so the comparison after widening to double can be
  // exact. The null count shows that a caller may ask for the increment alone.
  fake.on_reply(1, 0, setting_reply(0.75f));
  EXPECT_EQ(pax_hcmp_get_liner_unit(kConn, 0, &inc, nullptr), 0);
  EXPECT_EQ(inc, 0.75);
  // The empty handler takes away the standing 0.75 reply, and clear() then drops the packets
  // recorded so far, so the check for an empty list covers just the call that follows.
  fake.on(1, FakeController::Handler{});
  clear();
  EXPECT_EQ(pax_hcmp_get_mode(kConn, 0, nullptr), 0);  // nothing asked, nothing read
  EXPECT_TRUE(packets().empty());
}

// A single add call carries at most 100 points, and a table load is built on it: it asks for the
// free places with command 292, then sends batches with command 293 until the table is out or a
// batch fails.
TEST_F(Hcmp, FifoPointsAndBatches) {
  // A table of 250 points needs two full batches and a part batch of 50. Steps of 0.5 are exact in
  // a float, so the expected bytes involve no rounding.
  std::vector<double> pos(250);
  for (size_t i = 0; i < pos.size(); ++i) pos[i] = 0.5 * static_cast<double>(i);
  // Rebuilds the expected batch on its own: channel 1 and the count as 32-bit words, then one f32
  // for each point. For 100 points that is 8 + 400 payload bytes, and the 6 bytes around a payload
  // bring the packet to 414.
  auto add_packet = [&](size_t first, uint32_t n) {
    Bytes b = le(uint32_t{1}, n);
    for (uint32_t i = 0; i < n; ++i) put(b, static_cast<float>(pos[first + i]));
    return packet(293, b);
  };
  // A state reply opens with the number of words that follow, here 1, and then gives the free
  // places.
  auto free_places = [](uint32_t n) { return Reply{292, 0, le(uint32_t{1}, n)}; };
  // A direct add of 0 points still sends a packet with count 0 and accepts a null pointer, whereas
  // an empty table sends the state request and no batch. With 200 free places a table of 250 is
  // refused as a whole, so no part of it is queued. When the second batch returns 19 the third is
  // not sent, but the first 100 points have already gone out.
  run({
      {"hundred points", nullptr, [&] { return pax_hcmp_fifo_add_point_unit(kConn, 1, 100, pos.data()); }, {},
       {add_packet(0, 100)}, 0, [&] { EXPECT_EQ(add_packet(0, 100).size(), 414u); }},
      {"no point", nullptr, [&] { return pax_hcmp_fifo_add_point_unit(kConn, 1, 0, nullptr); }, {},
       {add_packet(0, 0)}, 0, nullptr},
      {"too many", nullptr, [&] { return pax_hcmp_fifo_add_point_unit(kConn, 1, 101, pos.data()); }, {}, {}, 2,
       nullptr},
      {"missing positions", nullptr, [&] { return pax_hcmp_fifo_add_point_unit(kConn, 1, 3, nullptr); }, {}, {}, 2,
       nullptr},
      {"table in batches", nullptr, [&] { return pax_hcmp_fifo_add_table(kConn, 1, 250, pos.data()); },
       {free_places(300)},
       {packet(292, {1}), add_packet(0, 100), add_packet(100, 100), add_packet(200, 50)}, 0,
       [&] { EXPECT_EQ(add_packet(200, 50).size(), 214u); }},
      {"table larger than the room", nullptr, [&] { return pax_hcmp_fifo_add_table(kConn, 1, 250, pos.data()); },
       {free_places(200)}, {packet(292, {1})}, 2, nullptr},
      {"table whose state read fails", nullptr, [&] { return pax_hcmp_fifo_add_table(kConn, 1, 5, pos.data()); },
       {{292, 17, {}}}, {packet(292, {1})}, 17, nullptr},
      {"table with a failed batch", nullptr, [&] { return pax_hcmp_fifo_add_table(kConn, 1, 250, pos.data()); },
       {free_places(300), {293, 0, {}}, {293, 19, {}}},
       {packet(292, {1}), add_packet(0, 100), add_packet(100, 100)}, 19, nullptr},
      {"empty table", nullptr, [&] { return pax_hcmp_fifo_add_table(kConn, 1, 0, pos.data()); }, {free_places(0)},
       {packet(292, {1})}, 0, nullptr},
      {"table point beyond f32", nullptr,
       [&] {
         // The copy keeps pos intact, because the other rows and add_packet read it by reference.
         std::vector<double> bad(pos);
         // The bad value sits in the last place, which belongs to the third batch. The row expects
         // no packet at all, not even the state request, so the whole table has to be checked
         // before the first exchange.
         bad[249] = 1e39;
         return pax_hcmp_fifo_add_table(kConn, 1, 250, bad.data());
       },
       {}, {}, 2, nullptr},
      {"fifo mode", nullptr, [] { return pax_hcmp_fifo_set_mode(kConn, 1, 2); }, {}, {packet(290, {1, 2})}, 0,
       nullptr},
      {"fifo clear", nullptr, [] { return pax_hcmp_fifo_clear_points(kConn, 3); }, {}, {packet(294, {3})}, 0,
       nullptr},
      {"fifo channel above a byte", nullptr, [] { return pax_hcmp_fifo_clear_points(kConn, 256); }, {}, {}, 2,
       nullptr},
  });
}

// A controller may report more free places than a u16 count of points can reach: the largest
// table still goes out once, in order, and the load ends after its last batch.
TEST_F(Hcmp, LargestTableLoadsEndAfterTheirLastBatch) {
  // This is the highest count a uint16_t can hold. A 16-bit index stepping by 100 would go from
  // 65500 to 65600, which wraps to 64 and lies below the count again, so such a loop would never
  // reach its end.
  constexpr uint16_t kMost = 65535;
  const std::vector<double> x(kMost, 1.0);
  const std::vector<double> y(kMost, 2.0);
  // Pairs each load with its state command, its add command and the number of batches it must
  // take, so that one loop can check both channel kinds.
  struct Case {
    const char* name;
    uint16_t state, add;
    size_t batches;
    std::function<uint16_t()> load;
  };
  // The batch counts are the table size divided by the batch size, rounded up: 65535 / 100 gives
  // 656 and 65535 / 50 gives 1311.
  const Case cases[] = {
      {"one axis", 292, 293, 656, [&] { return pax_hcmp_fifo_add_table(kConn, 1, kMost, x.data()); }},
      {"two axes", 572, 573, 1311,
       [&] { return pax_hcmp_2d_fifo_add_table_unit(kConn, 1, kMost, x.data(), y.data(), 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t batches = 0;
    std::vector<uint32_t> sizes;
    // The reported 100000 places do not fit in 16 bits. Cut to a uint16_t they would read as
    // 34464, less than the table, and the load would be refused instead of sent.
    fake.on_reply(c.state, 0, le(uint32_t{1}, uint32_t{100000}));
    // A batch beyond the table is refused, so a load that starts over shows in its result.
    fake.on(c.add, [&](const Request& q) {
      const Bytes b = q.payload();
      // The count is the second 32-bit word of the payload, and its two low bytes are enough for
      // batches of up to 100 points. A payload under 8 bytes is recorded as 0 rather than read
      // past its end.
      sizes.push_back(b.size() >= 8 ? static_cast<uint32_t>(b[4] | b[5] << 8) : 0);
      // The counter goes up before the comparison, so batch number c.batches is still accepted and
      // the next one gets 19. That also stops a load which would otherwise run on without end.
      return reply(q, ++batches > c.batches ? 19 : 0);
    });
    EXPECT_EQ(c.load(), 0);
    EXPECT_EQ(batches, c.batches);
    // This has to be an ASSERT, since calling back() on an empty vector is undefined.
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), 35u);  // 65535 = 655 x 100 + 35 = 1310 x 50 + 35
    // The handler holds references to batches and sizes, which end with this pass of the loop. It
    // must be removed here, or a later add command would write through dead references.
    fake.on(c.add, FakeController::Handler{});
    fake.on(c.state, FakeController::Handler{});
  }
}

// Covers the two-axis commands, whose number formats differ by command: the single point and the
// configuration carry positions and tolerances as f32, while the FIFO commands carry positions as
// f64.
TEST_F(Hcmp, TwoAxisChannel) {
  // With 50 points to a batch, 120 points give two full batches and one of 20.
  std::vector<double> x(120), y(120);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = static_cast<double>(i);
    // At i = 0 the product is -0.0, not 0.0. The two differ in the sign bit, so the packet of the
    // fifo points row has to spell out -0.0 to match byte for byte.
    y[i] = -0.25 * static_cast<double>(i);
  }
  // Each point takes 20 bytes: x and y as f64 and the output bit widened to 32 bits. A table load
  // takes one bit for the whole table, where the direct add takes an array with a bit for each
  // point.
  auto add_packet = [&](size_t first, uint32_t n, uint16_t bit) {
    Bytes b = le(uint32_t{2}, n);
    for (uint32_t i = 0; i < n; ++i) {
      put(b, x[first + i]);
      put(b, y[first + i]);
      put(b, uint32_t{bit});
    }
    return packet(573, b);
  };
  const uint16_t bits[] = {4, 5};
  // The configuration payload is 19 bytes behind a 10-byte frame, four more than the 6 bytes of a
  // plain packet, which gives 29. Adding 0 points sends command 573 with no payload, unlike the
  // one-axis add, which still sends its channel and count. The one-axis state reader answers
  // connection 300 with 2, where the configuration gives 9.
  run({
      {"config", nullptr, [] { return pax_hcmp_2d_set_config_unit(kConn, 1, 2, 0, 1, 0.5, 3, 0, 0.25, 1, 700); },
       {},
       {gap_packet(526, le(uint8_t{1}, uint8_t{2}, uint8_t{0}, uint8_t{1}, 0.5f, uint8_t{3}, uint8_t{0}, 0.25f,
                           uint8_t{1}, uint32_t{700}))},
       0, [] { EXPECT_EQ(gap_packet(526, {}).size() + 19, 29u); }},
      {"config axis past the card", nullptr,
       [] { return pax_hcmp_2d_set_config_unit(kConn, 1, 2, 0, 1, 0.5, kAxes, 0, 0.25, 1, 700); }, {}, {}, 2,
       nullptr},
      {"config connection", nullptr,
       [] { return pax_hcmp_2d_set_config_unit(300, 1, 2, 0, 1, 0.5, 3, 0, 0.25, 1, 700); }, {}, {}, 9, nullptr},
      {"config tolerance not finite", nullptr,
       [] {
         // The NaN stands in the first tolerance with valid axes around it, so the refusal can
         // come from nothing else.
         return pax_hcmp_2d_set_config_unit(kConn, 1, 2, 0, 1, std::numeric_limits<double>::quiet_NaN(), 1, 0, 0,
                                            1, 700);
       },
       {}, {}, 2, nullptr},
      {"point", nullptr, [] { return pax_hcmp_2d_add_point_unit(kConn, 1, 1.5, -2.5, 9); }, {},
       {packet(528, le(uint8_t{1}, 1.5f, -2.5f, uint16_t{9}))}, 0, nullptr},
      {"clear", nullptr, [] { return pax_hcmp_2d_clear_points(kConn, 1); }, {}, {packet(530, {1})}, 0, nullptr},
      {"pwm", nullptr, [] { return pax_hcmp_2d_set_pwmoutput(kConn, 1, 1, 0.5, 1000, 3); }, {},
       {packet(532, le(uint32_t{1}, uint32_t{1}, 0.5f, 1000.0f, uint32_t{3}))}, 0, nullptr},
      {"fifo points", nullptr, [&] { return pax_hcmp_2d_fifo_add_point_unit(kConn, 2, 2, x.data(), y.data(), bits); },
       {}, {packet(573, le(uint32_t{2}, uint32_t{2}, 0.0, -0.0, uint32_t{4}, 1.0, -0.25, uint32_t{5}))}, 0, nullptr},
      {"fifo no point", nullptr, [] { return pax_hcmp_2d_fifo_add_point_unit(kConn, 2, 0, nullptr, nullptr, nullptr); },
       {}, {packet(573)}, 0, [] { EXPECT_EQ(packet(573).size(), 6u); }},
      {"fifo too many", nullptr, [&] { return pax_hcmp_2d_fifo_add_point_unit(kConn, 2, 51, x.data(), y.data(), bits); },
       {}, {}, 2, nullptr},
      {"fifo table", nullptr, [&] { return pax_hcmp_2d_fifo_add_table_unit(kConn, 2, 120, x.data(), y.data(), 6); },
       {{572, 0, le(uint32_t{1}, uint32_t{500})}},
       {packet(572, {2}), add_packet(0, 50, 6), add_packet(50, 50, 6), add_packet(100, 20, 6)}, 0,
       [&] {
         // The sizes follow from 6 frame bytes, 8 bytes of channel and count, and 20 bytes a
         // point: 50 points make 1014 and 20 points make 414.
         EXPECT_EQ(add_packet(0, 50, 6).size(), 1014u);
         EXPECT_EQ(add_packet(100, 20, 6).size(), 414u);
       }},
      {"fifo table larger than the room", nullptr,
       [&] { return pax_hcmp_2d_fifo_add_table_unit(kConn, 2, 120, x.data(), y.data(), 6); },
       {{572, 0, le(uint32_t{1}, uint32_t{100})}}, {packet(572, {2})}, 2, nullptr},
      {"fifo mode", nullptr, [] { return pax_hcmp_2d_fifo_set_mode(kConn, 2, 1); }, {}, {packet(570, {2, 1})}, 0,
       nullptr},
      {"fifo clear", nullptr, [] { return pax_hcmp_2d_fifo_clear_points(kConn, 2); }, {}, {packet(574, {2})}, 0,
       nullptr},
      {"pin write", nullptr, [] { return pax_write_cmp_pin(kConn, 1, 1); }, {}, {packet(505, {12, 1, 1})}, 0,
       nullptr},
      {"pin write level above a byte", nullptr, [] { return pax_write_cmp_pin(kConn, 1, 256); }, {}, {}, 2, nullptr},
      {"ratio", nullptr, [] { return pax_cmp_fifo_set_hcmp2d_pos_ratio(kConn, 3, 1, 0.5, 2.0); }, {},
       {packet(630, le(uint8_t{3}, uint8_t{1}, 0.5, 2.0))}, 0, nullptr},
      {"ratio coordinate system", nullptr, [] { return pax_cmp_fifo_set_hcmp2d_pos_ratio(kConn, 16, 1, 0.5, 2.0); },
       {}, {}, 2, nullptr},
      // Command 529 in its two request forms: u32 channel (words back), u8 channel (packed back).
      {"state words request", nullptr,
       [] { return pax_hcmp_2d_get_current_state_unit(kConn, 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
       {{529, 0, le(uint32_t{6}, 0, 0, 0, 0, 0, 0)}}, {packet(529, le(uint32_t{2}))}, 0, nullptr},
      {"state packed request", nullptr,
       [] { return RVPAX_HcmpGetCurrentState_2D(kConn, 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
       {{529, 0, Bytes(16, 0)}}, {packet(529, {2})}, 0, nullptr},
      {"one-axis state request", nullptr,
       [] { return pax_hcmp_get_current_state_unit(kConn, 3, nullptr, nullptr, nullptr); }, {{114, 0, Bytes(24, 0)}},
       {packet(114, {3})}, 0, nullptr},
      {"current state channel", nullptr,
       [] { return pax_hcmp_get_current_state_unit(kConn, 4, nullptr, nullptr, nullptr); }, {}, {}, 2, nullptr},
      {"current state connection", nullptr,
       [] { return pax_hcmp_get_current_state_unit(300, 0, nullptr, nullptr, nullptr); }, {}, {}, 2, nullptr},
  });
}

// Checks what the readers send, with replies of the right length so that each call succeeds. The
// width of the channel depends on the command: 527 and 571 take one byte, while 533 takes a 32-bit
// word.
TEST_F(Hcmp, ReaderRequests) {
  uint16_t u = 0;
  long l = 0;
  double d = 0;
  run({
      {"fifo mode", nullptr, [&] { return pax_hcmp_fifo_get_mode(kConn, 3, &u); }, {{291, 0, {1}}},
       {packet(291, {3})}, 0, nullptr},
      {"fifo state", nullptr, [&] { return pax_hcmp_fifo_get_state(kConn, 3, &l); },
       {{292, 0, le(uint32_t{1}, uint32_t{0})}}, {packet(292, {3})}, 0, nullptr},
      {"2d fifo mode", nullptr, [&] { return pax_hcmp_2d_fifo_get_mode(kConn, 2, &u); }, {{571, 0, {1}}},
       {packet(571, {2})}, 0, nullptr},
      {"2d config", nullptr,
       [] {
         // The null outputs are accepted and the call still returns 0, so a caller can leave out
         // fields it does not need.
         return pax_hcmp_2d_get_config_unit(kConn, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
       },
       {{527, 0, Bytes(19, 0)}}, {packet(527, {1})}, 0, nullptr},
      {"2d pwm", nullptr, [] { return pax_hcmp_2d_get_pwmoutput(kConn, 2, nullptr, nullptr, nullptr, nullptr); },
       {{533, 0, le(uint32_t{4}, 0, 0, 0, 0)}}, {packet(533, le(uint32_t{2}))}, 0, nullptr},
      {"ratio", nullptr, [&] { return pax_cmp_fifo_get_hcmp2d_pos_ratio(kConn, 3, 1, &d, &d); },
       {{631, 0, Bytes(16, 0)}}, {packet(631, {3, 1})}, 0, nullptr},
  });
}

// Each table entry holds a reader's command, an exact payload, a reset, the call, and one check
// for success and another for failure. Most readers must leave their outputs alone on failure; the
// FIFO state and PWM readers write zeros instead, so they have failure checks of their own.
TEST_F(Hcmp, ReadersAgainstExactShortAndEmptyReplies) {
  long l1, l2;
  double d1, d2;
  int32_t i1, i2;
  uint16_t u1, u2, u3, u4, u5;
  uint32_t t;
  // Puts markers in the outputs that occur in none of the payloads below, so a stale value cannot
  // pass for a decoded one. It has to run before each call whose outputs are checked.
  auto reset = [&] {
    l1 = l2 = 77;
    d1 = d2 = -7;
    i1 = i2 = 77;
    u1 = u2 = u3 = u4 = u5 = 77;
    t = 77;
  };
  auto untouched = [&] {
    EXPECT_EQ(l1, 77);
    EXPECT_EQ(l2, 77);
    EXPECT_EQ(d1, -7);
    EXPECT_EQ(d2, -7);
    EXPECT_EQ(i1, 77);
    EXPECT_EQ(u1, 77);
    EXPECT_EQ(u5, 77);
    EXPECT_EQ(t, 77u);
  };
  // The reply opens with its word count, 6, followed by six 32-bit words. The word 0x10002 is
  // wider than the 16-bit state output and shows that its low half, 2, is what arrives.
  const Bytes words_2d = le(uint32_t{6}, int32_t{8}, 1.5f, -2.5f, int32_t{3}, uint32_t{0x10002}, uint32_t{9});
  // Holds the same values without a word count and with 16-bit integers, 16 bytes in all. Both
  // forms answer command 529, so the function called decides how the bytes are decoded.
  const Bytes packed_2d = le(uint16_t{8}, 1.5f, -2.5f, uint16_t{3}, uint16_t{2}, uint16_t{9});
  std::vector<Reader> readers = {
      {"current state", 114, le(int64_t{12345}, uint64_t{0xFFFFFFFF00000005ull}, uint64_t{0xFFFFFFFFull}), reset,
       [&] { return pax_hcmp_get_current_state_unit(kConn, 1, &l1, &d1, &l2); },
       [&] {
         // The reply order is not the parameter order: the position comes first on the wire and
         // lands in d1. Positions are in thousandths, so 12345 reads as 12.345. The counts keep
         // their low 32 bits as a signed number, which turns 0xFFFFFFFF00000005 into 5 and
         // 0xFFFFFFFF into -1.
         EXPECT_EQ(l1, 5);
         EXPECT_EQ(d1, 12.345);
         EXPECT_EQ(l2, -1);
       },
       untouched},
      {"fifo mode", 291, {3}, reset, [&] { return pax_hcmp_fifo_get_mode(kConn, 1, &u1); },
       [&] { EXPECT_EQ(u1, 3); }, untouched},
      {"2d fifo mode", 571, {2}, reset, [&] { return pax_hcmp_2d_fifo_get_mode(kConn, 1, &u1); },
       [&] { EXPECT_EQ(u1, 2); }, untouched},
      // The FIFO state readers give 0 free places whenever the read fails.
      {"fifo state", 292, le(uint32_t{1}, uint32_t{300}), reset,
       [&] { return pax_hcmp_fifo_get_state(kConn, 1, &l1); }, [&] { EXPECT_EQ(l1, 300); },
       [&] { EXPECT_EQ(l1, 0); }, 2},
      {"2d fifo state", 572, le(uint32_t{1}, uint32_t{40}), reset,
       [&] { return pax_hcmp_2d_fifo_get_state(kConn, 1, &l1); }, [&] { EXPECT_EQ(l1, 40); },
       [&] { EXPECT_EQ(l1, 0); }, 2},
      {"2d config", 527,
       le(uint8_t{99}, uint8_t{2}, uint8_t{1}, uint8_t{0}, 0.5f, uint8_t{3}, uint8_t{1}, 0.25f, uint8_t{1},
          uint32_t{700}),
       reset,
       [&] { return pax_hcmp_2d_get_config_unit(kConn, 1, &u1, &u2, &u3, &d1, &u4, &u5, &d2, &u1, &t); },
       [&] {
         // The reply has ten fields and the call nine outputs. The leading 99 reaches none of
         // them, and the call succeeds although channel 1 was asked for.
         EXPECT_EQ(u2, 1);
         EXPECT_EQ(u3, 0);
         EXPECT_EQ(d1, 0.5);
         EXPECT_EQ(u4, 3);
         EXPECT_EQ(u5, 1);
         EXPECT_EQ(d2, 0.25);
         EXPECT_EQ(u1, 1);  // cmp_logic written after cmp_mode
         EXPECT_EQ(t, 700u);
       },
       untouched},
      {"2d state words", 529, words_2d, reset,
       [&] { return pax_hcmp_2d_get_current_state_unit(kConn, 1, &i1, &d1, &d2, &i2, &u1, &u2); },
       [&] {
         EXPECT_EQ(i1, 8);
         EXPECT_EQ(d1, 1.5);
         EXPECT_EQ(d2, -2.5);
         EXPECT_EQ(i2, 3);
         EXPECT_EQ(u1, 2);
         EXPECT_EQ(u2, 9);
       },
       untouched},
      {"2d state packed", 529, packed_2d, reset,
       [&] { return RVPAX_HcmpGetCurrentState_2D(kConn, 1, &i1, &d1, &d2, &i2, &u1, &u2); },
       [&] {
         EXPECT_EQ(i1, 8);
         EXPECT_EQ(d1, 1.5);
         EXPECT_EQ(d2, -2.5);
         EXPECT_EQ(i2, 3);
         EXPECT_EQ(u1, 2);
         EXPECT_EQ(u2, 9);
       },
       untouched},
      // Written whatever the result: the zeros of the buffer after a failure.
      {"2d pwm", 533, le(uint32_t{4}, uint32_t{1}, 0.5f, 1000.0f, uint32_t{3}), reset,
       [&] { return pax_hcmp_2d_get_pwmoutput(kConn, 1, &u1, &d1, &d2, &u2); },
       [&] {
         EXPECT_EQ(u1, 1);
         EXPECT_EQ(d1, 0.5);
         EXPECT_EQ(d2, 1000.0);
         EXPECT_EQ(u2, 3);
       },
       [&] {
         // A caller cannot tell these zeros from a PWM that is really off without looking at the
         // return value.
         EXPECT_EQ(u1, 0);
         EXPECT_EQ(d1, 0.0);
         EXPECT_EQ(d2, 0.0);
         EXPECT_EQ(u2, 0);
       },
       2},
      {"ratio", 631, le(0.5, 2.0), reset, [&] { return pax_cmp_fifo_get_hcmp2d_pos_ratio(kConn, 1, 0, &d1, &d2); },
       [&] {
         EXPECT_EQ(d1, 0.5);
         EXPECT_EQ(d2, 2.0);
       },
       untouched},
  };
  check_readers(readers);

  // Counts other than the layout's: six words exactly for 529, four for 533.
  fake.on_reply(529, 0, cat(le(uint32_t{7}), Bytes(28, 0)));
  // One reset serves both 529 calls below, so the untouched() after them shows that neither wrote
  // anything. The first reply is complete for its stated seven words, which means it is refused
  // for the count and not for its length.
  reset();
  EXPECT_EQ(pax_hcmp_2d_get_current_state_unit(kConn, 1, &i1, &d1, &d2, &i2, &u1, &u2), 503);
  fake.on_reply(529, 0, le(uint32_t{5}, 1, 2, 3, 4, 5));
  EXPECT_EQ(pax_hcmp_2d_get_current_state_unit(kConn, 1, &i1, &d1, &d2, &i2, &u1, &u2), 503);
  untouched();
  fake.on_reply(533, 0, le(uint32_t{3}, 1, 2, 3));
  EXPECT_EQ(pax_hcmp_2d_get_pwmoutput(kConn, 1, &u1, &d1, &d2, &u2), 503);
  fake.on_reply(533, 0, le(uint32_t{5}, 1, 2, 3, 4, 5));
  // A count above four gives 2 where a count below four gave 503. The first word of this reply is
  // 1, so u1 staying 0 shows that nothing of the payload was decoded.
  EXPECT_EQ(pax_hcmp_2d_get_pwmoutput(kConn, 1, &u1, &d1, &d2, &u2), 2);
  EXPECT_EQ(u1, 0);
  // A channel that cannot travel is refused before any exchange, and the output keeps its value.
  clear();
  l1 = 77;
  // Channel 256 does not fit the single byte of the request. This refusal differs from a failed
  // exchange, after which the same readers store 0.
  EXPECT_EQ(pax_hcmp_fifo_get_state(kConn, 256, &l1), 2);
  EXPECT_EQ(pax_hcmp_2d_fifo_get_state(kConn, 256, &l1), 2);
  EXPECT_EQ(l1, 77);
  uint32_t count = 77;
  EXPECT_EQ(RVPAX_Motion_Compare_GetPointsRunned(kConn, 256, &count), 2);
  EXPECT_EQ(RVPAX_Motion_Compare_GetPointsSpace(kConn, 256, &count), 2);
  EXPECT_EQ(count, 77u);
  EXPECT_TRUE(packets().empty());
  // Byte runs longer than their field.
  fake.on_reply(291, 0, {1, 2});
  EXPECT_EQ(pax_hcmp_fifo_get_mode(kConn, 1, &u3), 100);
  fake.on_reply(631, 0, Bytes(17, 0));
  // The markers are restored so that the check on d1 shows the 17-byte reply was rejected before
  // its first 8 bytes were stored.
  reset();
  EXPECT_EQ(pax_cmp_fifo_get_hcmp2d_pos_ratio(kConn, 1, 0, &d1, &d2), 100);
  EXPECT_EQ(d1, -7);
}

// The function returns the level itself and has no room for an error code. A failed exchange and a
// pin number above a byte therefore both look like level 0.
TEST_F(Hcmp, PinReaderGivesTheLevelOrZero) {
  fake.on_reply(506, 0, {1});
  EXPECT_EQ(pax_read_cmp_pin(kConn, 2), 1);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(506, {12, 2})});
  fake.on_reply(506, 17);
  EXPECT_EQ(pax_read_cmp_pin(kConn, 2), 0);
  clear();
  EXPECT_EQ(pax_read_cmp_pin(kConn, 256), 0);
  EXPECT_TRUE(packets().empty());
}

TEST_F(Hcmp, TraceLinesAlwaysOnSuccessOrNever) {
  double d = 0;
  long l = 0;
  // Two points are passed, but the trace line shows the first one, 2.5, next to num:2.
  const double pos[] = {2.5, 3.5};
  // This reply stays in place for the state row and for the table load at the end, whose 2 points
  // fit in the 10 free places.
  fake.on_reply(292, 0, le(uint32_t{1}, uint32_t{10}));
  // A null text means the call must write no line. The set_config and set_mode calls are silent
  // when they fail, while add_point_logic reports its 9 for connection 300. Null outputs are
  // printed as zeros, as the 2d state row shows.
  expect_trace_lines({
      {"config", "pax_hcmp_set_config:ConnectNo:7,hcmp:1,axis:2,cmp_source:0,cmp_logic:1,time:500,return:0",
       [] { pax_hcmp_set_config(kConn, 1, 2, 0, 1, 500); }},
      {"config failed: on success only", nullptr, [] { pax_hcmp_set_config(kConn, 1, kAxes, 0, 1, 500); }},
      {"mode failed: on success only", nullptr, [] { pax_hcmp_set_mode(kConn, 1, 256); }},
      {"logic failed: always", "pax_hcmp_add_point_logic:ConnectNo:300,hcmp:1,cmp_pos_logic:1,return:9",
       [] { pax_hcmp_add_point_logic(300, 1, 1); }},
      {"fifo add", "pax_hcmp_fifo_add_point_unit:ConnectNo:7,hcmp:1,num:2,cmp_pos:2.500000,return:0",
       [&] { pax_hcmp_fifo_add_point_unit(kConn, 1, 2, pos); }},
      {"fifo state", "pax_hcmp_fifo_get_state:ConnectNo:7,hcmp:1,remained_points:10,return:0",
       [&] { pax_hcmp_fifo_get_state(kConn, 1, &l); }},
      {"2d state", "pax_hcmp_2d_get_current_state_unit:ConnectNo:7,hcmp:1,remained_points:0,current_point:0.000000,"
                   "0.000000,runned_points:0,current_state:0,current_outbit:0,return:503",
       [] { pax_hcmp_2d_get_current_state_unit(kConn, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }},
      {"ratio connection", "pax_cmp_fifo_get_hcmp2d_pos_ratio:ConnectNo:300,Crd:0,hcmp2d:0,xpos_ratio:0.000000,"
                           "ypos_ratio:0.000000,return:9",
       [&] { pax_cmp_fifo_get_hcmp2d_pos_ratio(300, 0, 0, &d, &d); }},
      {"ratio null output", nullptr, [&] { EXPECT_EQ(pax_cmp_fifo_get_hcmp2d_pos_ratio(kConn, 0, 0, &d, nullptr), 2); }},
      {"current state", nullptr, [] { pax_hcmp_get_current_state_unit(kConn, 4, nullptr, nullptr, nullptr); }},
      {"pin", nullptr, [] { pax_write_cmp_pin(kConn, 1, 1); }},
  });
  // A table load writes the lines of its state reader and its batches, none of its own.
  pax_set_debug_mode(1);
  const std::vector<std::string> lines = trace_messages(captured([&] { pax_hcmp_fifo_add_table(kConn, 1, 2, pos); }));
  // Two points fit in one batch, so the load makes one state read and one add. The ASSERT protects
  // the indexing of lines[0] and lines[1] below.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("pax_hcmp_fifo_get_state:"), std::string::npos);
  EXPECT_NE(lines[1].find("pax_hcmp_fifo_add_point_unit:"), std::string::npos);
}

// These calls get a valid connection and plausible arguments, so the 24 comes from the function
// itself and not from a failed check. The packet list is examined once at the end and covers the
// whole group.
TEST_F(Hcmp, ObsoleteEntryPointsSendNothing) {
  long l = 0;
  uint16_t u = 0;
  EXPECT_EQ(pax_set_cmp_config(kConn, 0, 1, 0), 24);
  EXPECT_EQ(pax_get_cmp_config(kConn, 0, &u, &u), 24);
  EXPECT_EQ(pax_set_cmp_enable(kConn, 0, 1), 24);
  EXPECT_EQ(pax_get_cmp_enable(kConn, 0, &u), 24);
  EXPECT_EQ(pax_hcmp_add_point(kConn, 0, 1), 24);
  EXPECT_EQ(pax_hcmp_set_liner(kConn, 0, 1, 1), 24);
  EXPECT_EQ(pax_hcmp_get_liner(kConn, 0, &l, &l), 24);
  EXPECT_EQ(pax_hcmp_get_current_state(kConn, 0, &l, &l, &l), 24);
  EXPECT_TRUE(packets().empty());
}

}  // namespace
}  // namespace paxtest
