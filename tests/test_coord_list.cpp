// The continuous list through the fake controller: line packet forms at every choice
// boundary with golden bytes, list open checks and busy retries, the known positions, and
// the host segment FIFO (batches, ordering flushes, failed batches, free space).
#include <cmath>
#include <limits>

#include "test_coord_fixture.h"

namespace paxtest {
namespace {

using CoordList = CoordTest;

// The axes are not adjacent, so a position's index differs from its axis number: index 1 belongs
// to axis 2. Code that mixes up the two fails the position tests.
constexpr uint16_t kXY[] = {0, 2};

// Pads the axis list with zeros to the fixed slot count of a packet form. A padding zero looks the
// same as axis 0, so only the count byte in the head tells which slots are used.
Bytes axes_slots(std::vector<uint8_t> axes, size_t slots) {
  axes.resize(slots, 0);
  return axes;
}

TEST_F(CoordList, LineFormFollowsModelLevelAndBus) {
  // In the scaled-integer form these become 1234 and -1: 1234.5 and -1.9 are truncated toward
  // zero, not rounded or floored.
  const double pos[] = {1.2345, -0.0019};
  // The returned callable runs later, inside run_rows, so posi_mode has to be copied. The position
  // array may be held by reference because it outlives the rows.
  auto line = [&pos](uint16_t posi_mode) {
    return [&pos, posi_mode] { return pax_conti_line_unit(kConn, 1, 2, kXY, pos, posi_mode, 7); };
  };
  // Holds crd 1, posi_mode 0 and two axes; the absolute row differs in the middle byte.
  const Bytes head_rel = {1, 0, 2};
  // The model is tested first, then the level, then the bus kind. Firmware 0x1104 and 260 (0x104)
  // both take the scaled integers, and level 5000 does not override them. Otherwise level 4097
  // gives f64 with 16 axis slots, bus kind 2 gives f32 with 16 slots, and level 4096 with bus kind
  // 3 still gives f32 with 8 slots. The byte after the mark is the decimal exponent, 3 for x 1000
  // and 0 for real positions. A 17 has no fallback here and is returned as it is.
  const std::vector<Row> rows = {
      {"model 0x104: positions x 1000 truncated, exponent 3", [] { card().firmware_id = 0x1104; }, line(0), {},
       {packet(174, cat(cat(cat(head_rel, axes_slots({0, 2}, 8)), le(int32_t{7}, uint8_t{3})),
                        le(int32_t{1234}, int32_t{-1})))},
       0, {}},
      {"model 0x104 wins over the newest level", [] { card().firmware_id = 260, level(PAX_PROFILE_LEVEL, 5000); },
       line(0), {},
       {packet(174, cat(cat(cat(head_rel, axes_slots({0, 2}, 8)), le(int32_t{7}, uint8_t{3})),
                        le(int32_t{1234}, int32_t{-1})))},
       0, {}},
      {"profile level 4097: f64 positions, 16 axis slots", [] { level(PAX_PROFILE_LEVEL, 4097); }, line(1), {},
       {packet(174, cat(cat(cat(Bytes{1, 1, 2}, axes_slots({0, 2}, 16)), le(int32_t{7}, uint8_t{0})),
                        le(1.2345, -0.0019)))},
       0, {}},
      {"bus kind 2: f32 positions, 16 axis slots", [] { card().bus_kind = 2; }, line(0), {},
       {packet(174, cat(cat(cat(head_rel, axes_slots({0, 2}, 16)), le(int32_t{7}, uint8_t{0})),
                        le(1.2345f, -0.0019f)))},
       0, {}},
      {"level 4096, bus kind 3: float-8", [] { level(PAX_PROFILE_LEVEL, 4096), card().bus_kind = 3; }, line(0), {},
       {packet(174, cat(cat(cat(head_rel, axes_slots({0, 2}, 8)), le(int32_t{7}, uint8_t{0})),
                        le(1.2345f, -0.0019f)))},
       0, {}},
      {"controller result comes back", {}, line(0), {{174, 17, {}}},
       {packet(174, cat(cat(cat(head_rel, axes_slots({0, 2}, 8)), le(int32_t{7}, uint8_t{0})),
                        le(1.2345f, -0.0019f)))},
       17, {}},
  };
  run_rows(rows);
}

TEST_F(CoordList, LineGuardsSendNothing) {
  const double nine[9] = {};
  const uint16_t axes9[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  const double nan2[] = {0.0, std::numeric_limits<double>::quiet_NaN()};
  const uint16_t repeated[] = {1, 1};
  // Axis numbers start at 0, so kAxes is the first one that is out of range.
  const uint16_t beyond[] = {0, kAxes};
  // Rows with many axes raise axis_count to 20, so that each axis number is valid and the 2 comes
  // from the capacity of the form: eight axes in the float-8 and scaled-integer packets, six in a
  // FIFO record. The refused FIFO line must not leave a partial record behind. A line of no axes
  // is a success that sends nothing, even with null arrays.
  const std::vector<Row> rows = {
      {"crd 16", {}, [&] { return pax_conti_line_unit(kConn, 16, 2, kXY, nine, 0, 0); }, {}, {}, 2, {}},
      {"coord_count 17", [] { card().coord_count = 17; }, [&] { return pax_conti_line_unit(kConn, 0, 2, kXY, nine, 0, 0); },
       {}, {}, 2, {}},
      {"repeated axis", {}, [&] { return pax_conti_line_unit(kConn, 0, 2, repeated, nine, 0, 0); }, {}, {}, 2, {}},
      {"axis = axis_count", {}, [&] { return pax_conti_line_unit(kConn, 0, 2, beyond, nine, 0, 0); }, {}, {}, 2, {}},
      {"NaN position", {}, [&] { return pax_conti_line_unit(kConn, 0, 2, kXY, nan2, 0, 0); }, {}, {}, 2, {}},
      {"posi_mode 2", {}, [&] { return pax_conti_line_unit(kConn, 0, 2, kXY, nine, 2, 0); }, {}, {}, 2, {}},
      {"mark beyond i32", {}, [&] { return pax_conti_line_unit(kConn, 0, 2, kXY, nine, 0, 1L << 40); }, {}, {}, 2, {}},
      {"nine axes in float-8", [] { card().axis_count = 20; },
       [&] { return pax_conti_line_unit(kConn, 0, 9, axes9, nine, 0, 0); }, {}, {}, 2, {}},
      {"nine axes in the scaled-integer line", [] { card().axis_count = 20, card().firmware_id = 260; },
       [&] { return pax_conti_line_unit(kConn, 0, 9, axes9, nine, 0, 0); }, {}, {}, 2, {}},
      {"seven axes in the FIFO", [] { card().axis_count = 20, pax_conti_fifo_list_enable(kConn, 0, 1); },
       [&] { return pax_conti_line_unit(kConn, 0, 7, axes9, nine, 0, 0); }, {}, {}, 2,
       [] { EXPECT_EQ(pax::conti_pending(kConn, 0), 0u); }},
      {"no axes: nothing sent", {}, [&] { return pax_conti_line_unit(kConn, 0, 0, nullptr, nullptr, 0, 0); }, {}, {}, 0,
       {}},
  };
  run_rows(rows);
  // An unusable connection has its own result 9, distinct from the 2 of the argument checks.
  EXPECT_EQ(pax_conti_line_unit(255, 0, 2, kXY, nine, 0, 0), 9);
}

TEST_F(CoordList, OpenChecksAxesRetriesWhileBusyAndSeedsPositions) {
  const uint16_t repeated[] = {0, 1, 0};
  const uint16_t beyond[] = {kAxes};
  uint16_t many[65] = {};
  // The open sends crd, axis count and axes in command 161, then reads the position of each listed
  // axis in list order. When the read for axis 0 fails, axis 2 is no longer asked, the read's code
  // is returned although the controller accepted the open, and the position stays unknown. Without
  // soft id bit 12 a busy answer, 10000, is returned after a single attempt.
  const std::vector<Row> rows = {
      {"repeated axis", {}, [&] { return pax_conti_open_list(kConn, 0, 3, repeated); }, {}, {}, 2, {}},
      {"axis = axis_count", {}, [&] { return pax_conti_open_list(kConn, 0, 1, beyond); }, {}, {}, 2, {}},
      {"65 axes", {}, [&] { return pax_conti_open_list(kConn, 0, 65, many); }, {}, {}, 2, {}},
      {"crd 16", {}, [] { return pax_conti_open_list(kConn, 16, 2, kXY); }, {}, {}, 2, {}},
      {"opened: 161 then one position read per axis", {}, [] { return pax_conti_open_list(kConn, 3, 2, kXY); }, {},
       {packet(161, {3, 2, 0, 2}), pos_read(0), pos_read(2)}, 0, {}},
      {"busy without soft id bit 12: sent once", {}, [] { return pax_conti_open_list(kConn, 3, 2, kXY); },
       {{161, 10000, {}}}, {packet(161, {3, 2, 0, 2})}, 10000, {}},
      {"failed position read: its code", {}, [] { return pax_conti_open_list(kConn, 3, 2, kXY); }, {{11, 3, {}}},
       {packet(161, {3, 2, 0, 2}), pos_read(0)}, 3, [] {
         double p = 0;
         EXPECT_FALSE(known(3, 0, p));
       }},
  };
  run_rows(rows);

  coord_card();
  card().soft_id_bit12 = 1;
  // The controller stays busy for good, which bounds the retry loop: after 20 attempts the open
  // gives up and returns the busy code.
  fake.on_reply(161, 10000);
  clear();
  EXPECT_EQ(pax_conti_open_list(kConn, 0, 2, kXY), 10000);
  EXPECT_EQ(fake.requests_for(161).size(), 20u);
  // Nineteen busy answers are used up first, then the standing answer 0 applies. Success on the
  // twentieth attempt shows that the last permitted try still counts.
  for (int i = 0; i < 19; ++i) fake.once(161, [](const Request& q) { return reply(q, 10000); });
  fake.on_reply(161, 0);
  clear();
  EXPECT_EQ(pax_conti_open_list(kConn, 0, 2, kXY), 0);
  EXPECT_EQ(fake.requests_for(161).size(), 20u);
}

TEST_F(CoordList, KnownPositionsFollowRelativeAndAbsoluteSegmentsUntilAnUnknownEnd) {
  // The list is indexed by axis number: axis 0 stands at 1.0 and axis 2 at 2.0.
  answer_positions({1.0, 0, 2.0, 0});
  // Crd 2 is opened on the same axes and then left alone, to show later that losing the position
  // of crd 1 does not spread.
  ASSERT_EQ(pax_conti_open_list(kConn, 2, 2, kXY), 0);
  ASSERT_EQ(pax_conti_open_list(kConn, 1, 2, kXY), 0);
  double p = 0;
  ASSERT_TRUE(known(1, 2, p));
  EXPECT_DOUBLE_EQ(p, 2.0);
  const double step[] = {0.5, -1.0};
  // A relative segment adds to the known end: 1.0 + 0.5 = 1.5 on axis 0 and 2.0 - 1.0 = 1.0 on
  // axis 2.
  ASSERT_EQ(pax_conti_line_unit(kConn, 1, 2, kXY, step, 0, 0), 0);
  EXPECT_DOUBLE_EQ(last_pos(1, 0), 1.5);
  EXPECT_DOUBLE_EQ(last_pos(1, 2), 1.0);
  const double target[] = {10.0, 20.0};
  const double centre[] = {5.0, 5.0};
  // With posi_mode 1 the target replaces the known end instead of being added to it.
  ASSERT_EQ(pax_conti_arc_move_radius_unit(kConn, 1, 2, kXY, target, 3.0, 0, 0, 1, 0), 0);
  EXPECT_DOUBLE_EQ(last_pos(1, 0), 10.0);
  EXPECT_DOUBLE_EQ(last_pos(1, 2), 20.0);
  // The known end may change only after the controller has accepted the segment; updating it
  // before the send would leave it wrong after this 7.
  fake.once(174, [](const Request& q) { return reply(q, 7); });
  EXPECT_EQ(pax_conti_line_unit(kConn, 1, 2, kXY, step, 0, 0), 7);
  EXPECT_DOUBLE_EQ(last_pos(1, 0), 10.0) << "a refused segment does not move the known end";
  // An arc given by centre and angle ends where the angle takes it, so the host marks the end of
  // the list as unknown instead of trusting the target.
  ASSERT_EQ(pax_conti_arc_move_angle_unit(kConn, 1, 2, kXY, centre, target, 90.0, 1, 0), 0);
  EXPECT_FALSE(known(1, 0, p));
  // This absolute line names both coordinates, yet it does not restore the known state; only an
  // open, which reads the controller again, does.
  ASSERT_EQ(pax_conti_line_unit(kConn, 1, 2, kXY, target, 1, 0), 0);
  EXPECT_FALSE(known(1, 0, p)) << "stays unknown until the list is reopened";
  EXPECT_TRUE(known(2, 0, p)) << "another coordinate system is unaffected";
  ASSERT_EQ(pax_conti_open_list(kConn, 1, 2, kXY), 0);
  ASSERT_TRUE(known(1, 0, p));
  // The value is the controller's 1.0 again and not the 10.0 that the host had computed earlier.
  EXPECT_DOUBLE_EQ(p, 1.0);
}

TEST_F(CoordList, PositionIsKnownOnlyOnAxesThatAnOpenOfThisLibraryRead) {
  double p = 0;
  card().conti_last_pos[4][0] = 7.0;  // stale: no open of crd 4 read it
  EXPECT_FALSE(known(4, 0, p)) << "never opened";
  const double step[] = {1.0, 1.0};
  // The line itself is accepted without an open. It may be sent, but it has no starting point from
  // which the host could derive a position.
  ASSERT_EQ(pax_conti_line_unit(kConn, 4, 2, kXY, step, 0, 0), 0);
  EXPECT_FALSE(known(4, 0, p)) << "a segment does not make a list that was never opened known";

  answer_positions({1.0, 0, 2.0, 3.0});
  ASSERT_EQ(pax_conti_open_list(kConn, 4, 2, kXY), 0);
  ASSERT_TRUE(known(4, 2, p));
  EXPECT_DOUBLE_EQ(p, 2.0);
  EXPECT_FALSE(known(4, 3, p)) << "axis 3 was not in the opened list";

  // The list was open and known before this call, so a refused open must also withdraw the
  // positions read by the earlier one.
  fake.once(161, [](const Request& q) { return reply(q, 7); });
  EXPECT_EQ(pax_conti_open_list(kConn, 4, 2, kXY), 7);
  EXPECT_FALSE(known(4, 0, p)) << "a refused open leaves no list whose position the host read";

  ASSERT_EQ(pax_conti_open_list(kConn, 4, 2, kXY), 0);
  ASSERT_TRUE(known(4, 0, p));
  pax::conti_forget_connection(kConn);  // board close or start-up
  EXPECT_FALSE(known(4, 0, p)) << "the lists of a closed board are not this connection's any more";
}

// ---- segment FIFO ----

class CoordFifo : public CoordTest {
 protected:
  // The base set-up has to come first because it provides the connection and the card. The open
  // and the enable produce their own traffic, which the final clear removes, so each test sees
  // only what it sends itself.
  void SetUp() override {
    CoordTest::SetUp();
    ASSERT_EQ(pax_conti_open_list(kConn, kCrd, 2, kXY), 0);
    ASSERT_EQ(pax_conti_fifo_list_enable(kConn, kCrd, 1), 0);
    clear();
  }
  // n relative lines to (i, -i); returns the first non-zero result.
  int lines(int n, int from = 0) {
    // The index serves as position and as mark, so every record in a batch is different and a lost
    // or swapped one shows. Zero lines is valid and returns 0.
    for (int i = from; i < from + n; ++i) {
      const double p[] = {static_cast<double>(i), -static_cast<double>(i)};
      const int rc = pax_conti_line_unit(kConn, kCrd, 2, kXY, p, 0, i);
      if (rc != 0) return rc;
    }
    return 0;
  }
  // Builds the expected body of a 279 packet for the same n and from as lines(). The mark has no
  // place in it: lines sent with marks i and lines sent with mark 0 both compare equal to it.
  static Bytes batch_of(int n, int from = 0) {
    Bytes b;
    for (int i = from; i < from + n; ++i) {
      b = cat(b, line_record(kCrd, {0, 2}, {static_cast<float>(i), -static_cast<float>(i)}, true));
    }
    return b;
  }
  static constexpr uint16_t kCrd = 2;
};

TEST_F(CoordFifo, FiftiethLineSendsOneBatchThatDecodesToTheInputs) {
  // A batch holds 50 records. The 49 queued here stay on the host, and the next one triggers the
  // send within its own call.
  ASSERT_EQ(lines(49), 0);
  EXPECT_TRUE(packets().empty());
  EXPECT_EQ(pax::conti_pending(kConn, kCrd), 49u);
  ASSERT_EQ(lines(1, 49), 0);
  const auto sent = packets();
  ASSERT_EQ(sent.size(), 1u);
  // Six bytes of header and 50 records of 34 bytes, 1700 in all.
  EXPECT_EQ(sent[0].size(), 6u + 1700u);
  EXPECT_EQ(sent[0], packet(279, batch_of(50)));
  // The relative steps 0 to 49 on axis 0 add up to 1225, counted when each line is queued or sent
  // and not read back from the controller.
  EXPECT_DOUBLE_EQ(last_pos(kCrd, 0), 49.0 * 50 / 2) << "relative records add up on the host";
  clear();
  // The store is empty after the full batch, so the close goes out alone, without an empty 279
  // before it.
  EXPECT_EQ(pax_conti_close_list(kConn, kCrd), 0);
  EXPECT_EQ(packets(), std::vector<Bytes>{crd_packet(166, kCrd)});
}

TEST_F(CoordFifo, CloseAndStartSendWhatIsPendingFirst) {
  ASSERT_EQ(lines(3), 0);
  // Pending records are sent before the start command, so the controller already holds the
  // segments when it begins to run them.
  EXPECT_EQ(pax_conti_start_list(kConn, kCrd), 0);
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(279, batch_of(3)), crd_packet(162, kCrd)}));
  clear();
  // Queueing continues after the start, and the close flushes only the two records added since
  // then.
  ASSERT_EQ(lines(2, 3), 0);
  EXPECT_EQ(pax_conti_close_list(kConn, kCrd), 0);
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(279, batch_of(2, 3)), crd_packet(166, kCrd)}));
}

// Entries without a FIFO record are sent directly. Each one has to flush first, because a direct
// command that overtook the queued lines would change the order of the path.
TEST_F(CoordFifo, EveryEntryThatIsNotQueuedFollowsThePendingBatch) {
  const double end[] = {1.0, 1.0};
  const double aux[] = {0.5, 0.5};
  const uint16_t one[] = {0};
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::function<int()> call;
    uint16_t command;
  };
  const std::vector<Case> cases = {
      {"centre arc, float-8", {}, [&] { return pax_conti_arc_move_center_unit(kConn, kCrd, 2, kXY, end, aux, 0, 0, 1, 0); }, 175},
      {"centre arc, model 0x104", [] { card().firmware_id = 260; },
       [&] { return pax_conti_arc_move_center_unit(kConn, kCrd, 2, kXY, end, aux, 0, 0, 1, 0); }, 175},
      {"radius arc, double", [] { level(PAX_PROFILE_LEVEL, 5000); },
       [&] { return pax_conti_arc_move_radius_unit(kConn, kCrd, 2, kXY, end, 2.0, 1, 0, 1, 0); }, 175},
      {"three-point arc", {}, [&] { return pax_conti_arc_move_3points_unit(kConn, kCrd, 2, kXY, end, aux, 0, 1, 0); }, 175},
      {"circle", {}, [&] { return pax_conti_circle_move_center_unit(kConn, kCrd, 2, kXY, end, aux, 0, 1, 1, 0); }, 175},
      {"angle arc", {}, [&] { return pax_conti_arc_move_angle_unit(kConn, kCrd, 2, kXY, aux, end, 45.0, 1, 0); }, 175},
      {"centre-angle arc", {}, [&] { return pax_conti_arc_move_center_angle_unit(kConn, kCrd, 2, kXY, end, aux, 45.0, 0, 0, 1, 0); }, 175},
      {"ellipse", {}, [&] { return pax_conti_ellipse_move_unit(kConn, kCrd, 2, kXY, end, aux, 1.0, 2.0, 0, 0, 0); }, 437},
      {"on-line line", {}, [&] { return pax_conti_line_change_pos_unit(kConn, kCrd, 2, kXY, end, 0); }, 645},
      {"delay", {}, [] { return pax_conti_delay(kConn, kCrd, 0.5, 0); }, 171},
      {"single-axis move", {}, [] { return pax_conti_pmove_unit(kConn, kCrd, 1, 2.0, 0, 0, 0); }, 182},
      {"velocity entry", {}, [] { return pax_conti_vmove_unit(kConn, kCrd, 1, 2.0, 3.0, 0, 0); }, 491},
      {"velocity stop", {}, [] { return pax_conti_vmove_stop(kConn, kCrd, 1, 3.0, 0); }, 492},
      {"axis stop", {}, [] { return pax_conti_stop_axis(kConn, kCrd, 1, 3.0, 0); }, 498},
      {"position override", {}, [&] { return pax_conti_force_set_position(kConn, kCrd, 1, one, end); }, 790},
      {"point buffer", {}, [] { return pax_conti_dxXYZLineBuff(kConn, kCrd, nullptr, 0); }, 638},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the card, so the model or level chosen by one case does not carry over into the
    // next.
    coord_card();
    // Runs before the lines are queued, so they too are built under the changed model or level.
    // The batch expected below is the same in every case: the record layout does not follow the
    // packet form of a direct line.
    if (c.setup) c.setup();
    ASSERT_EQ(pax_conti_open_list(kConn, kCrd, 2, kXY), 0);
    ASSERT_EQ(pax_conti_fifo_list_enable(kConn, kCrd, 1), 0);
    ASSERT_EQ(lines(2), 0);
    clear();
    EXPECT_EQ(c.call(), 0);
    const auto sent = fake.commands();
    // Exactly two commands: one flush and the entry itself, even for the point buffer that is
    // called with a null array and no points.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], 279);
    EXPECT_EQ(packets()[0], packet(279, batch_of(2)));
    EXPECT_EQ(sent[1], c.command);
    EXPECT_EQ(pax::conti_pending(kConn, kCrd), 0u);
  }
}

TEST_F(CoordFifo, FailedBatchBreaksTheListUntilItIsReopened) {
  // The failure is prepared now but takes effect only when the first 279 is sent, which is at the
  // fiftieth line.
  fake.once(279, [](const Request& q) { return reply(q, 5); });
  ASSERT_EQ(lines(49), 0);
  EXPECT_EQ(lines(1, 49), 5) << "the full batch failed: the 50th line returns its code";
  clear();
  // The controller would accept commands again, but the stored code 5 is returned without sending.
  // With 50 segments missing, anything sent after them would continue from the wrong place.
  EXPECT_EQ(lines(1), 5);
  const double end[] = {1.0, 1.0};
  EXPECT_EQ(pax_conti_arc_move_center_unit(kConn, kCrd, 2, kXY, end, end, 0, 0, 1, 0), 5);
  EXPECT_EQ(pax_conti_delay(kConn, kCrd, 1.0, 0), 5);
  EXPECT_EQ(pax_conti_close_list(kConn, kCrd), 5);
  EXPECT_TRUE(packets().empty()) << "a broken list sends nothing, not even its close";
  // Opening the list again clears the stored error and the lost records: the next batch holds just
  // the one new line.
  EXPECT_EQ(pax_conti_open_list(kConn, kCrd, 2, kXY), 0);
  clear();
  EXPECT_EQ(lines(1), 0);
  EXPECT_EQ(pax_conti_close_list(kConn, kCrd), 0);
  EXPECT_EQ(packets(), (std::vector<Bytes>{packet(279, batch_of(1)), crd_packet(166, kCrd)}));
}

TEST_F(CoordFifo, FailedFlushBeforeAnEntryKeepsTheEntryBack) {
  ASSERT_EQ(lines(2), 0);
  // When the flush fails, its code becomes the result of the delay and command 171 is held back,
  // since it would otherwise run without the lines before it.
  fake.once(279, [](const Request& q) { return reply(q, 3); });
  EXPECT_EQ(pax_conti_delay(kConn, kCrd, 1.0, 0), 3);
  EXPECT_EQ(fake.commands(), std::vector<uint16_t>{279});
}

TEST_F(CoordFifo, FailedExplicitSendAlsoBreaksTheList) {
  ASSERT_EQ(lines(3), 0);
  // An empty line returns 0 but takes no record, so it neither fills the batch nor flushes it.
  ASSERT_EQ(pax_conti_line_unit(kConn, kCrd, 0, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(pax::conti_pending(kConn, kCrd), 3u) << "an empty line is not queued";
  fake.once(279, [](const Request& q) { return reply(q, 3); });
  EXPECT_EQ(pax_conti_send_list_fifo(kConn, kCrd), 3);
  // A failed batch is dropped and not kept for another attempt; sending again returns the stored 3
  // with no traffic.
  EXPECT_EQ(pax::conti_pending(kConn, kCrd), 0u);
  clear();
  EXPECT_EQ(lines(1), 3);
  EXPECT_EQ(pax_conti_send_list_fifo(kConn, kCrd), 3);
  EXPECT_TRUE(packets().empty());
}

TEST_F(CoordFifo, TurningTheFifoOffSendsWhatIsPending) {
  ASSERT_EQ(lines(4), 0);
  // Records must leave before the mode changes, because later lines are sent directly and would
  // overtake them.
  EXPECT_EQ(pax_conti_fifo_list_enable(kConn, kCrd, 0), 0);
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(279, batch_of(4))});
  EXPECT_EQ(card().conti_fifo_mode[kCrd], 0);
  // The low byte of 0x100 is zero. The argument has to be compared with zero and stored as 1; a
  // plain cast to a byte would switch the FIFO off.
  EXPECT_EQ(pax_conti_fifo_list_enable(kConn, kCrd, 0x100), 0);
  EXPECT_EQ(card().conti_fifo_mode[kCrd], 1) << "any non-zero value turns it on";
}

TEST_F(CoordFifo, OpenAndBoardStartUpDropTheStore) {
  ASSERT_EQ(lines(4), 0);
  // Records left from before the open belong to the previous path, so none of them may remain
  // pending in the new one.
  ASSERT_EQ(pax_conti_open_list(kConn, kCrd, 2, kXY), 0);
  EXPECT_EQ(pax::conti_pending(kConn, kCrd), 0u);
  ASSERT_EQ(lines(4), 0);
  // Forgetting the connection empties the store and also switches the FIFO mode off, so lines are
  // sent directly until it is enabled again.
  pax::conti_forget_connection(kConn);
  EXPECT_EQ(pax::conti_pending(kConn, kCrd), 0u);
  EXPECT_EQ(card().conti_fifo_mode[kCrd], 0);
}

TEST_F(CoordFifo, RemainingSpaceKeepsItsMarginAndCountsPendingRecords) {
  struct Case {
    int32_t controller;
    int pending;
    int32_t expected;
  };
  // A report of 100 or more loses a margin of 100, and pending records are not taken off as well:
  // 150 with 7 pending gives 50, not 43. Below 100 only the pending records count, so 60 - 7 = 53.
  // Negative results become 0. The answer therefore drops from 99 to 0 when the report rises from
  // 99 to 100.
  const Case cases[] = {{99, 0, 99}, {100, 0, 0}, {150, 7, 50}, {60, 7, 53}, {5, 7, 0}, {-3, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controller);
    // Empties the store, so the pending count of one case does not add to the next.
    ASSERT_EQ(pax_conti_reset_list_fifo(kConn, kCrd), 0);
    ASSERT_EQ(lines(c.pending), 0);
    fake.on_reply(167, 0, le(c.controller));
    EXPECT_EQ(pax_conti_remain_space(kConn, kCrd), c.expected);
  }
  ASSERT_EQ(pax_conti_fifo_list_enable(kConn, kCrd, 0), 0);
  // With the FIFO off the controller's number is returned unchanged, without margin.
  fake.on_reply(167, 0, le(int32_t{150}));
  EXPECT_EQ(pax_conti_remain_space(kConn, kCrd), 150);
  // The function returns a count and has no error channel, so a failed read and an invalid crd
  // both come back as 0, the same as a full list.
  fake.on_reply(167, 4, le(int32_t{150}));
  EXPECT_EQ(pax_conti_remain_space(kConn, kCrd), 0);
  EXPECT_EQ(pax_conti_remain_space(kConn, 16), 0);
}

TEST_F(CoordFifo, TwoConnectionsKeepTheirOwnStores) {
  constexpr uint16_t kOther = 8;
  FakeController other;
  ASSERT_EQ(RVPAXOpen(0x82, other.address().c_str(), 0, 0, 0, 0, kOther), 0);
  ASSERT_TRUE(other.wait_clients(1));
  // The copied card makes the second connection choose the same packet forms. The copy also brings
  // list state of the first connection with it, which the next call removes.
  pax::card(kOther) = card();
  pax::conti_forget_connection(kOther);
  // The open reads axis positions from this second controller as well and needs an answer to
  // succeed.
  other.on(11, [](const Request& q) { return reply_ok(q, le(int64_t{0})); });
  ASSERT_EQ(pax_conti_open_list(kOther, kCrd, 2, kXY), 0);
  ASSERT_EQ(pax_conti_fifo_list_enable(kOther, kCrd, 1), 0);
  other.clear_requests();
  // Thirty records wait on the first connection while fifty go to the second. With a shared store
  // the batch would fill too early and mix both number ranges, 0 to 29 and 100 to 149.
  ASSERT_EQ(lines(30), 0);
  for (int i = 100; i < 150; ++i) {
    const double p[] = {static_cast<double>(i), -static_cast<double>(i)};
    ASSERT_EQ(pax_conti_line_unit(kOther, kCrd, 2, kXY, p, 0, 0), 0);
  }
  EXPECT_TRUE(packets().empty()) << "the other connection's batch must not reach this controller";
  ASSERT_EQ(other.requests_for(279).size(), 1u);
  EXPECT_EQ(unstamped(other.requests_for(279)[0].packet), packet(279, batch_of(50, 100)));
  EXPECT_EQ(pax::conti_pending(kConn, kCrd), 30u);
  // Connection 8 is returned to a blank state, so that its lists and card settings do not reach
  // later tests.
  pax::conti_forget_connection(kOther);
  pax::card(kOther) = strCardHandle{};
  RVPAXClose(kOther);
}

}  // namespace
}  // namespace paxtest
