// Arcs, single moves and the vector profile through the fake controller: golden bytes of the
// arc and ellipse layouts in every form, the angle split and turn adjustment, the single-move
// choice between the immediate command and a one-segment list, the profile forms with their
// settings fallback after 17, the profile records of the FIFO and the trace lines.
#include <cmath>
#include <limits>

#include "test_coord_fixture.h"

namespace paxtest {
namespace {

using CoordPath = CoordTest;

constexpr uint16_t kXY[] = {0, 1};

Bytes slots(std::vector<uint8_t> axes, size_t n) {
  axes.resize(n, 0);
  return axes;
}

// The arc packet of a form: head, mark, type/dir/posi, format 3, value, spare, turns, then
// the end and auxiliary values already encoded by the caller.
Bytes arc_head(uint8_t crd, const std::vector<uint8_t>& axes, size_t axis_slots, int32_t mark, uint8_t type,
               uint8_t dir, uint8_t posi) {
  // The type byte tells the arcs apart: 0 centre, 1 three points, 2 radius, 3 angle. The head is
  // 18 bytes with 8 axis slots and 26 with 16. The axis count comes from the list before padding.
  Bytes b = {crd, static_cast<uint8_t>(axes.size())};
  b = cat(b, slots(axes, axis_slots));
  return cat(b, cat(le(mark), Bytes{type, dir, posi, 3}));
}

TEST_F(CoordPath, ArcLayoutsOfEveryForm) {
  const double end[] = {1.5, -2.25};
  // The second value tells the forms apart: 0.0005 x 1000 = 0.5 is truncated to 0 as a scaled
  // integer but survives in the real forms.
  const double centre[] = {0.5, 0.0005};
  auto centre_arc = [&] { return pax_conti_arc_move_center_unit(kConn, 3, 2, kXY, end, centre, 1, 2, 1, 9); };
  // The model decides first, then the level, then the bus kind. The scaled arc has 16 axis slots,
  // unlike the scaled line with its 8. After the head come the value, a spare word and the turns;
  // only the value widens to f64 in the double form. A radius arc sends its radius as the value
  // with the sign kept, here -4.0, and repeats the end where other arcs put their second point. A
  // full circle needs at least one turn, so 0 is refused with 2.
  const std::vector<Row> rows = {
      {"scaled integers on model 0x104, every auxiliary value", [] { card().firmware_id = 0x104; }, centre_arc, {},
       {packet(175, cat(cat(arc_head(3, {0, 1}, 16, 9, 0, 1, 1), le(int32_t{0}, int32_t{0}, int32_t{2})),
                        le(int32_t{1500}, int32_t{-2250}, int32_t{500}, int32_t{0})))},
       0, {}},
      {"float-8", {}, centre_arc, {},
       {packet(175, cat(cat(arc_head(3, {0, 1}, 8, 9, 0, 1, 1), le(0.0f, 0.0f, int32_t{2})),
                        le(1.5f, -2.25f, 0.5f, 0.0005f)))},
       0, {}},
      {"float-16 on bus kind 1", [] { card().bus_kind = 1; }, centre_arc, {},
       {packet(175, cat(cat(arc_head(3, {0, 1}, 16, 9, 0, 1, 1), le(0.0f, 0.0f, int32_t{2})),
                        le(1.5f, -2.25f, 0.5f, 0.0005f)))},
       0, {}},
      {"double at profile level 4097, unaligned f64 from 48", [] { level(PAX_PROFILE_LEVEL, 4097); }, centre_arc, {},
       {packet(175, cat(cat(arc_head(3, {0, 1}, 16, 9, 0, 1, 1), le(0.0, int32_t{0}, int32_t{2})),
                        le(1.5, -2.25, 0.5, 0.0005)))},
       0, {}},
      {"radius arc: the end points again as auxiliary values",
       [] { level(PAX_PROFILE_LEVEL, 4097); },
       [&] { return pax_conti_arc_move_radius_unit(kConn, 3, 2, kXY, end, -4.0, 0, 0, 0, 1); }, {},
       {packet(175, cat(cat(arc_head(3, {0, 1}, 16, 1, 2, 0, 0), le(-4.0, int32_t{0}, int32_t{0})),
                        le(1.5, -2.25, 1.5, -2.25)))},
       0, {}},
      {"three points: type 1, direction 0", {},
       [&] { return pax_conti_arc_move_3points_unit(kConn, 3, 2, kXY, end, centre, 1, 1, 0); }, {},
       {packet(175, cat(cat(arc_head(3, {0, 1}, 8, 0, 1, 0, 1), le(0.0f, 0.0f, int32_t{1})),
                        le(1.5f, -2.25f, 0.5f, 0.0005f)))},
       0, {}},
      {"circle with no turns: 2", {},
       [&] { return pax_conti_circle_move_center_unit(kConn, 3, 2, kXY, end, centre, 0, 0, 1, 0); }, {}, {}, 2, {}},
  };
  run_rows(rows);
}

TEST_F(CoordPath, FloatEightArcOfFiveAxesCarriesThreeAuxiliaryValues) {
  // Axis 4 has to exist on the card, otherwise the call would be refused before the layout is
  // built.
  card().axis_count = 8;
  const uint16_t axes[] = {0, 1, 2, 3, 4};
  const double end[] = {1, 2, 3, 4, 5};
  const double aux[] = {6, 7, 8, 9, 10};
  clear();
  ASSERT_EQ(pax_conti_arc_move_center_unit(kConn, 0, 5, axes, end, aux, 0, 0, 1, 0), 0);
  const auto sent = packets();
  ASSERT_EQ(sent.size(), 1u);
  // Header 6, head 18, value, spare and turns 12, and ten floats 40 make 76 bytes.
  EXPECT_EQ(sent[0].size(), 76u);
  // Five end values are followed by the auxiliary values of the first three axes only. The places
  // of the other two remain in the packet as zeros, so 9 and 10 are not sent.
  EXPECT_EQ(sent[0], packet(175, cat(cat(arc_head(0, {0, 1, 2, 3, 4}, 8, 0, 0, 0, 1), le(0.0f, 0.0f, int32_t{0})),
                                     le(1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 0.f, 0.f))));
}

// The sign of the angle becomes the direction and the value is what remains after whole turns of
// 360 degrees. The turn count is the number of started turns less one.
TEST_F(CoordPath, AngleSplitKeepsTheFractionAndCountsStartedTurns) {
  struct Case {
    double angle;
    float value;
    uint8_t dir;
    int32_t turns;
    int rc;
  };
  // For -450 the direction is 0, the remainder 90 and the extra turns 1. Exact multiples leave
  // value 0: 360 is one started turn and gives 0, 720 is two and gives 1. An angle of 0.001 is
  // still accepted while 0.0004 counts as no angle, and 1e300 is refused because its turns do not
  // fit the i32 field.
  const Case cases[] = {
      {90, 90, 1, 0, 0},      {-450, 90, 0, 1, 0},   {360, 0, 1, 0, 0},   {720, 0, 1, 1, 0},
      {90.5, 90.5f, 1, 0, 0}, {-0.001, 0.001f, 0, 0, 0}, {0.0004, 0, 0, 0, 2}, {1e300, 0, 0, 0, 2},
  };
  const double centre[] = {0, 0};
  const double end[] = {1, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    clear();
    // This entry takes the centre before the end, but the packet carries the end first, as the
    // other arcs do.
    EXPECT_EQ(pax_conti_arc_move_angle_unit(kConn, 0, 2, kXY, centre, end, c.angle, 1, 0), c.rc);
    if (c.rc != 0) {
      EXPECT_TRUE(packets().empty());
      continue;
    }
    EXPECT_EQ(packets(), std::vector<Bytes>{packet(175, cat(cat(arc_head(0, {0, 1}, 8, 0, 3, c.dir, 1),
                                                                 cat(le(c.value, 0.0f), le(c.turns))),
                                                             le(1.f, 1.f, 0.f, 0.f)))});
  }
  // The centre-angle arc carries its angle unchanged and adds the started turns less one.
  clear();
  // 800 / 360 is 2.2, so three turns are started; less one that is 2, and the 2 passed in make 4.
  // The value stays 800 and is not reduced to the remainder of 80.
  EXPECT_EQ(pax_conti_arc_move_center_angle_unit(kConn, 0, 2, kXY, end, centre, 800.0, 0, 2, 1, 0), 0);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(175, cat(cat(arc_head(0, {0, 1}, 8, 0, 3, 0, 1),
                                                               cat(le(800.0f, 0.0f), le(int32_t{4}))),
                                                           le(1.f, 1.f, 0.f, 0.f)))});
  // Direction is a separate argument here, so a negative angle is refused instead of being turned
  // round. A negative turn count and an angle close to zero are refused too.
  for (const auto& bad : {std::pair{-1.0, 0L}, std::pair{90.0, -1L}, std::pair{0.0001, 0L}}) {
    clear();
    EXPECT_EQ(pax_conti_arc_move_center_angle_unit(kConn, 0, 2, kXY, end, centre, bad.first, 0, bad.second, 1, 0), 2);
    EXPECT_TRUE(packets().empty());
  }
}

TEST_F(CoordPath, EllipseLayoutAndAxisLimit) {
  const uint16_t axes[] = {0, 1, 2};
  const double p1[] = {1, 2, 3};
  const double p2[] = {4, 5, 6};
  clear();
  ASSERT_EQ(pax_conti_ellipse_move_unit(kConn, 2, 3, axes, p1, p2, 7.5, 8.5, 9, 10, 11), 0);
  // The packet order differs from the call: the last two byte arguments are swapped, 10 before 9,
  // and the second point is written before the first. The values are f64 although no level was
  // raised.
  const Bytes body = cat(Bytes{2, 10, 9, 3, 0, 1, 2}, le(7.5, 8.5, 4.0, 5.0, 6.0, 1.0, 2.0, 3.0));
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(437, cat(body, le(int32_t{11})))});
  level(PAX_INTERP_LEVEL, 4097);
  clear();
  // The immediate form uses the same command and body; only the list form appends the mark, 11 in
  // the packet above.
  ASSERT_EQ(pax_ellipse_move(kConn, 2, 3, axes, p1, p2, 7.5, 8.5, 9, 10), 0);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(437, body)});
  const uint16_t four[] = {0, 1, 2, 3};
  const double p4[] = {0, 0, 0, 0};
  // The ellipse takes at most three axes. All four used here are listed once, so the count is what
  // is refused.
  EXPECT_EQ(pax_conti_ellipse_move_unit(kConn, 2, 4, four, p4, p4, 1, 1, 0, 0, 0), 2);
  EXPECT_EQ(pax_conti_ellipse_move_unit(kConn, 16, 3, axes, p1, p2, 1, 1, 0, 0, 0), 2);
}

TEST_F(CoordPath, SingleMoveImmediateOrOneSegmentList) {
  const double dist[] = {2.0, -1.0};
  auto line = [&] { return pax_line_unit(kConn, 1, 2, kXY, dist, 0); };
  // The segment that the one-segment list sends is an ordinary float-8 line with mark 0.
  const Bytes list_line =
      packet(174, cat(cat(Bytes{1, 0, 2}, slots({0, 1}, 8)), cat(le(int32_t{0}, uint8_t{0}), le(2.0f, -1.0f))));
  // Level 4097 selects the immediate command. Below it the move becomes a list that is opened,
  // started, given its single segment and closed. Once the open has succeeded the close is sent in
  // any case, since a list left open would remain on the controller after a failed start. The
  // result is that of the first failing step, 6 here, and a failing close alone is ignored.
  // Arguments are checked before the open, so a refused move never begins a list.
  const std::vector<Row> rows = {
      {"interp level 4097: command 59 alone", [] { level(PAX_INTERP_LEVEL, 4097); }, line, {},
       {packet(59, cat(cat(Bytes{1, 0, 2}, slots({0, 1}, 16)), cat(le(int32_t{0}, uint8_t{0}), le(2.0, -1.0))))}, 0,
       {}},
      {"level 4096: open, positions, start, segment, close", {}, line, {},
       {packet(161, {1, 2, 0, 1}), pos_read(0), pos_read(1), crd_packet(162, 1), list_line, crd_packet(166, 1)}, 0, {}},
      {"0x600 family presets look-ahead mode 2 first", [] { card().firmware_id = 0x612; }, line, {},
       {set8(119, 1, 2), packet(161, {1, 2, 0, 1}), pos_read(0), pos_read(1), crd_packet(162, 1), list_line,
        crd_packet(166, 1)},
       0, {}},
      {"failed start: no segment, the close still goes", {}, line, {{162, 6, {}}},
       {packet(161, {1, 2, 0, 1}), pos_read(0), pos_read(1), crd_packet(162, 1), crd_packet(166, 1)}, 6, {}},
      {"a failing close does not change the result", {}, line, {{166, 5, {}}},
       {packet(161, {1, 2, 0, 1}), pos_read(0), pos_read(1), crd_packet(162, 1), list_line, crd_packet(166, 1)}, 0, {}},
      {"NaN is refused before the list opens", {},
       [] {
         const double bad[] = {0, std::numeric_limits<double>::infinity()};
         return pax_line_unit(kConn, 1, 2, kXY, bad, 0);
       },
       {}, {}, 2, {}},
      {"circle with Circle 0: 2", {},
       [&] { return pax_circle_move_center_unit(kConn, 1, 2, kXY, dist, dist, 0, 0, 1); }, {}, {}, 2, {}},
      {"angle arc 720 degrees immediately: value 0, one turn",
       [] { level(PAX_INTERP_LEVEL, 4097); },
       [&] { return pax_arc_move_angle_unit(kConn, 1, 2, kXY, dist, dist, 720.0, 1); }, {},
       {packet(60, cat(cat(arc_head(1, {0, 1}, 16, 0, 3, 1, 1), le(0.0, int32_t{0}, int32_t{1})),
                       le(2.0, -1.0, 2.0, -1.0)))},
       0, {}},
      {"angle 0.0004: 2", {}, [&] { return pax_arc_move_angle_unit(kConn, 1, 2, kXY, dist, dist, 0.0004, 1); }, {}, {},
       2, {}},
  };
  run_rows(rows);
}

TEST_F(CoordPath, VectorProfileFormsAndTheSettingsFallback) {
  // The order here is maximum, stop, then start speed, unlike the call itself. The values are
  // copied because the returned callable runs after this one has ended.
  auto profile = [](double max_vel, double stop_vel, double min_vel = 1.0) {
    return [=] { return pax_set_vector_profile_unit(kConn, 2, min_vel, max_vel, 0.1, 0.2, stop_vel); };
  };
  // After a 17 the profile is written as single settings, 45, 5, 62, 3 and 4, at address 0x80 +
  // crd, which is 0x82. Values are scaled by 1000 and capped at 4000000000: 5e6 would give
  // 5000000000, too much for u32. Start and stop speeds are also limited to Max_Vel, so -1e12
  // against 10 gives 10000. The first setting that fails stops the sequence. The rate form writes
  // its two rates as u64 at 0xC0 + crd, 5000 as 5000000.
  const std::vector<Row> rows = {
      {"profile level 4097: eleven words", [] { level(PAX_PROFILE_LEVEL, 4097); }, profile(50, 3), {},
       {packet(394, cat(le(uint32_t{2}), le(1.0, 50.0, 0.1, 0.2, 3.0)))}, 0, {}},
      {"f32 words", {}, profile(50, 3), {}, {packet(394, cat(le(uint32_t{2}), le(1.0f, 50.0f, 0.1f, 0.2f, 3.0f)))}, 0,
       {}},
      {"17: settings of 0x82, speeds clamped to the maximum", {}, profile(5e6, 6e6), {{394, 17, {}}},
       {packet(394, cat(le(uint32_t{2}), le(1.0f, 5e6f, 0.1f, 0.2f, 6e6f))), set32(45, 0x82, 1000),
        set32(5, 0x82, 4000000000u), set32(62, 0x82, 4000000000u), set32(3, 0x82, 100), set32(4, 0x82, 200)},
       0, {}},
      {"17: a large negative start speed is clamped by magnitude", {}, profile(10, 0, -1e12), {{394, 17, {}}},
       {packet(394, cat(le(uint32_t{2}), le(-1e12f, 10.0f, 0.1f, 0.2f, 0.0f))), set32(45, 0x82, 10000),
        set32(5, 0x82, 10000), set32(62, 0x82, 0), set32(3, 0x82, 100), set32(4, 0x82, 200)},
       0, {}},
      {"17: the first failing setting ends it", {}, profile(10, 0), {{394, 17, {}}, {2, 9, {}}},
       {packet(394, cat(le(uint32_t{2}), le(1.0f, 10.0f, 0.1f, 0.2f, 0.0f))), set32(45, 0x82, 1000)}, 9, {}},
      {"any other failure is returned", {}, profile(10, 0), {{394, 5, {}}},
       {packet(394, cat(le(uint32_t{2}), le(1.0f, 10.0f, 0.1f, 0.2f, 0.0f)))}, 5, {}},
      {"Max_Vel 0: nothing sent", {}, profile(0, 0), {}, {}, 2, {}},
      {"rates after 17: u64 settings of 0xC2", {},
       [] { return pax_set_vector_profile_unit_acc(kConn, 2, 0, 10, 5000, 6000, 0); }, {{396, 17, {}}},
       {packet(396, cat(le(uint32_t{2}), le(0.0f, 10.0f, 5000.0f, 6000.0f, 0.0f))), set32(45, 0x82, 0),
        set32(5, 0x82, 10000), set32(62, 0x82, 0), set64(3, 0xC2, 5000000), set64(4, 0xC2, 6000000)},
       0, {}},
  };
  run_rows(rows);
}

TEST_F(CoordPath, ProfileGetterReadsSettingsAfter17InTheFloatFormOnly) {
  double v[5] = {-1, -1, -1, -1, -1};
  fake.once(395, [](const Request& q) { return reply(q, 17); });
  // Every setting read is answered with its own number x 1000. After the getter divides by 1000,
  // each output shows the number of the setting it came from, which exposes any exchange between
  // them.
  fake.on(1, [](const Request& q) {
    uint16_t id = 0;
    std::memcpy(&id, q.payload().data(), 2);
    return reply_ok(q, le(static_cast<uint32_t>(id * 1000)));
  });
  clear();
  ASSERT_EQ(pax_get_vector_profile_unit(kConn, 1, &v[0], &v[1], &v[2], &v[3], &v[4]), 0);
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(395, {1}), get_setting(45, 0x81), get_setting(5, 0x81),
                                           get_setting(3, 0x81), get_setting(4, 0x81), get_setting(62, 0x81)}));
  EXPECT_EQ((std::vector<double>(v, v + 5)), (std::vector<double>{45, 5, 3, 4, 62}));
  // The first word counts the 32-bit words that follow, five for five floats. A null output
  // pointer is allowed and its value is skipped.
  fake.on_reply(395, 0, cat(le(uint32_t{5}), le(1.f, 2.f, 3.f, 4.f, 5.f)));
  ASSERT_EQ(pax_get_vector_profile_unit(kConn, 1, &v[0], nullptr, &v[2], &v[3], &v[4]), 0);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[4], 5.0);
  // Four values are too few for the profile, so the getter reports 503.
  fake.on_reply(395, 0, cat(le(uint32_t{4}), le(1.f, 2.f, 3.f, 4.f)));
  EXPECT_EQ(pax_get_vector_profile_unit(kConn, 1, &v[0], &v[1], &v[2], &v[3], &v[4]), 503);
  level(PAX_PROFILE_LEVEL, 4097);
  // The fallback belongs to the float form: at level 4097 the 17 is returned and no setting is
  // read.
  fake.on_reply(395, 17);
  EXPECT_EQ(pax_get_vector_profile_unit(kConn, 1, &v[0], &v[1], &v[2], &v[3], &v[4]), 17) << "no fallback";
  // Five doubles take ten 32-bit words, hence the count of 10.
  fake.on_reply(397, 0, cat(le(uint32_t{10}), le(1.5, 2.5, 3.5, 4.5, 5.5)));
  ASSERT_EQ(pax_get_vector_profile_unit_acc(kConn, 1, &v[0], &v[1], &v[2], &v[3], &v[4]), 0);
  EXPECT_EQ(v[3], 4.5);
}

TEST_F(CoordPath, FifoQueuesAProfileOnceAndAChangedOneAgain) {
  ASSERT_EQ(pax_conti_fifo_list_enable(kConn, 1, 1), 0);
  clear();
  EXPECT_EQ(pax_set_vector_profile_unit(kConn, 1, 0, 10, 0.1, 0.1, 0), 0);
  // An identical profile is accepted but adds no record, so repeating the setting before each line
  // does not use up the batch.
  EXPECT_EQ(pax_set_vector_profile_unit(kConn, 1, 0, 10, 0.1, 0.1, 0), 0);
  EXPECT_EQ(pax::conti_pending(kConn, 1), 1u);
  // Only the stop speed differs, which is enough for a new record; the comparison has to cover all
  // values.
  EXPECT_EQ(pax_set_vector_profile_unit(kConn, 1, 0, 10, 0.1, 0.1, 1), 0);
  EXPECT_EQ(pax::conti_pending(kConn, 1), 2u);
  EXPECT_EQ(pax_set_vector_profile_unit(kConn, 1, 0, 0, 0.1, 0.1, 1), 2) << "Max_Vel is checked before queueing";
  EXPECT_EQ(pax::conti_pending(kConn, 1), 2u);
  EXPECT_TRUE(packets().empty());
  EXPECT_EQ(pax_conti_send_list_fifo(kConn, 1), 0);
  // A profile record has type 10 and five floats from byte 3: start, maximum, stop, acceleration
  // time and deceleration time. The stop speed is third here but last in packet 394.
  Bytes first(34, 0);
  first[0] = 10;
  first[1] = 1;
  std::memcpy(first.data() + 3, le(0.0f, 10.0f, 0.0f, 0.1f, 0.1f).data(), 20);
  Bytes second = first;
  // The stop speed lies at byte 11, after two floats that start at byte 3.
  std::memcpy(second.data() + 11, le(1.0f).data(), 4);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(279, cat(first, second))});
}

TEST_F(CoordPath, TraceLinesAsWritten) {
  const double pos[] = {1.5, -2.0};
  const double cen[] = {0.5, 0.25};
  pax_set_debug_mode(1);
  // Crd 16 makes the call fail without touching the controller, and the trace is written all the
  // same. A summary line with the result comes first, then one line per axis.
  const std::vector<std::string> lines = trace_messages(captured([&] {
    pax_line_unit(kConn, 16, 2, kXY, pos, 1);
  }));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "src/paxxxx,L:n,pax_line_unit:ConnectNo:7,Crd:16,AxisNum:2,AxisList[0]:0,Dist[0]:1.500000,"
                       "posi_mode:1,return:2\r",
                       "src/paxxxx,L:n,pax_line_unit:i:0,AxisList[i]:0,Dist[i]:1.500000\r",
                       "src/paxxxx,L:n,pax_line_unit:i:1,AxisList[i]:1,Dist[i]:-2.000000\r"}));
  const std::vector<std::string> arc = trace_messages(captured([&] {
    pax_conti_arc_move_center_unit(kConn, 16, 2, kXY, pos, cen, 1, 3, 0, 44);
  }));
  ASSERT_EQ(arc.size(), 3u);
  EXPECT_EQ(arc[0],
            "src/paxxxx,L:n,pax_conti_arc_move_center_unit:ConnectNo:7,Crd:16,AxisNum:2,AxisList[0]:0,"
            "Target_Pos[0]:1.500000,Cen_Pos[0]:0.500000,Arc_Dir:1,Circle:3,posi_mode:0,mark:44,return:2\r");
  EXPECT_EQ(arc[2],
            "src/paxxxx,L:n,pax_conti_arc_move_center_unit:i:1,AxisList[i]:1,Target_Pos[i]:-2.000000,"
            "Cen_Pos[i]:0.250000\r");
  // The profile has no axis list, so the summary is its only line.
  const std::vector<std::string> profile = trace_messages(captured([] {
    pax_set_vector_profile_unit(kConn, 1, 0, 0, 0.1, 0.2, 0);
  }));
  EXPECT_EQ(profile, std::vector<std::string>{"src/paxxxx,L:n,pax_set_vector_profile_unit:ConnectNo:7,Crd:1,"
                                              "Min_Vel:0.000000,Max_Vel:0.000000,Tacc:0.100000,Tdec:0.200000,"
                                              "Stop_Vel:0.000000,return:2\r"});
  // The free-space query writes no trace line, even with debug mode on.
  EXPECT_TRUE(trace_messages(captured([] { pax_conti_remain_space(kConn, 1); })).empty());
  EXPECT_EQ(pax_line_unit1(kConn, 0, 0, nullptr, nullptr, 0), 24);
  // This function returns a speed as a double, so its code 24 arrives as 24.0.
  EXPECT_EQ(pax_read_vector_speed(kConn, 0), 24.0);
}

}  // namespace
}  // namespace paxtest
