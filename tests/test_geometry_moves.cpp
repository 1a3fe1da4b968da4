// Path generators through the fake controller: the segments they put into the list (decoded
// from the double-precision line and arc packets), the known current position they start
// from, the wait for list space, the first refusal ending each generator, the single moves'
// list sequences, the extended lines and their state, and the trace lines.
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "api/path_moves.h"
#include "pax/pax_path.h"
#include "test_coord_fixture.h"

namespace paxtest {
namespace {

// Axis numbers and list positions differ on purpose: the second coordinate belongs to axis 2, so
// code that mixes up the two indexes reads the wrong start position.
constexpr uint16_t kXY[] = {0, 2};
constexpr uint16_t kXYZ[] = {0, 2, 3};
// The same axis twice, for the refusal cases.
constexpr uint16_t kXX[] = {0, 0};
constexpr uint16_t kCrd = 1;

struct Pt {
  double x, y;
};

// Copies the bytes because a double in a packet need not be aligned, for example at offset 30. The
// caller keeps at + 8 within the packet.
double f64_at(const Bytes& p, size_t at) {
  double v = 0;
  std::memcpy(&v, p.data() + at, 8);
  return v;
}

// One list segment as the double-precision packets carry it.
struct Sent {
  uint16_t command;
  uint8_t posi_mode;
  int32_t mark;
  std::vector<double> end;
  std::vector<double> centre;  // arcs
  // Lines leave dir and circle at 0 and centre empty; only arc packets fill them.
  uint8_t dir = 0;
  int32_t circle = 0;
};

// Tests set the controller's answers with space() and state(), open a list at a chosen position,
// run a generator and read back what it sent through segments(), lines() or commands(). The three
// readers look at the packets recorded since the last clear().
class GeometryMoves : public CoordTest {
 protected:
  void SetUp() override {
    CoordTest::SetUp();
    level(PAX_PROFILE_LEVEL, 4097);  // double-precision segments: exact values on the wire
    // With plenty of space a wait for room ends at its first poll, unless a test sets another
    // answer.
    space(1000);
    state(1);
  }
  void space(int32_t free) { fake.on_reply(167, 0, le(free)); }
  void state(uint8_t s) { fake.on_reply(169, 0, {s}); }
  // The positions must be set before the open, which reads them as the list's known start. The
  // array is indexed by axis number, so with kXY elements 0 and 2 count. Clearing last leaves a
  // test with only its own packets.
  void open(std::array<double, kAxes> at, const uint16_t* axes = kXY, uint16_t n = 2) {
    answer_positions(at);
    ASSERT_EQ(pax_conti_open_list(kConn, kCrd, n, axes), 0);
    clear();
  }

  std::vector<Sent> segments() {
    std::vector<Sent> out;
    for (const Bytes& p : packets()) {
      Sent s{};
      // The command is the little-endian word at bytes 2 and 3.
      s.command = static_cast<uint16_t>(p[2] | p[3] << 8);
      if (s.command == 174) {
        // A line packet has the mode at byte 7, the axis count at 8, the mark at 25 and the end
        // point from 30 on.
        s.posi_mode = p[7];
        std::memcpy(&s.mark, p.data() + 25, 4);
        for (size_t i = 0; i < p[8]; ++i) s.end.push_back(f64_at(p, 30 + 8 * i));
      } else if (s.command == 175) {
        // An arc packet has its axis count at byte 7, where a line has its mode, so the two
        // layouts cannot share offsets.
        const size_t n = p[7];
        std::memcpy(&s.mark, p.data() + 24, 4);
        s.dir = p[29];
        s.posi_mode = p[30];
        std::memcpy(&s.circle, p.data() + 44, 4);
        for (size_t i = 0; i < n; ++i) s.end.push_back(f64_at(p, 48 + 8 * i));
        // The centre follows the end point directly: with three axes the ends take bytes 48 to 71
        // and the centre starts at 72.
        for (size_t i = 0; i < n; ++i) s.centre.push_back(f64_at(p, 48 + 8 * (n + i)));
      } else {
        // Space polls, state reads and list commands are no segments and are skipped.
        continue;
      }
      out.push_back(s);
    }
    return out;
  }
  // The end points of the lines sent, each checked to be absolute with the given mark.
  std::vector<Pt> lines(int32_t mark) {
    std::vector<Pt> out;
    for (const Sent& s : segments()) {
      EXPECT_EQ(s.command, 174);
      EXPECT_EQ(s.posi_mode, 1);
      EXPECT_EQ(s.mark, mark);
      // at() throws on a segment with fewer than two coordinates instead of reading past its end.
      out.push_back({s.end.at(0), s.end.at(1)});
    }
    return out;
  }
  // The default tolerance suits expected points written with four decimals, such as -0.6667. The
  // sizes are compared first because the loop indexes both lists.
  static void expect_points(const std::vector<Pt>& got, const std::vector<Pt>& want, double tol = 1e-4) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(got[i].x, want[i].x, tol) << "point " << i;
      EXPECT_NEAR(got[i].y, want[i].y, tol) << "point " << i;
    }
  }
  // The order of commands, refused ones included, since a packet is recorded whatever the
  // controller answers.
  std::vector<uint16_t> commands() {
    std::vector<uint16_t> out;
    for (const Bytes& p : packets()) out.push_back(static_cast<uint16_t>(p[2] | p[3] << 8));
    return out;
  }
};

// ---- rectangle ----

TEST_F(GeometryMoves, RectangleFromTheKnownPosition) {
  // at is indexed by axis number, while target, mark_pos and want hold the two list axes in order.
  struct Case {
    const char* name;
    std::array<double, kAxes> at;
    Pt target, mark_pos;
    long count;
    uint16_t mode, posi_mode;
    std::vector<Pt> want;
  };
  // The height 4 split by the three gaps between four rows. The axis-aligned spiral with count 2
  // moves inward by the same step.
  const double t = 4.0 / 3.0;
  // A raster of n rows takes 2n - 1 lines, and an even n ends on the starting side: four rows from
  // (1, 2) end at (1, 6), not at (11, 6). A spiral takes four lines a turn. Its eighth corner is
  // at height 2t = 8/3, which equals 4 - t, so the last point repeats. In the rotated case the
  // side from (10, 5) to (8, 9) is (-2, 4), and a third of it gives the step (-0.6667, 1.3333).
  const std::vector<Case> cases = {
      {"raster, 3 rows", {0, 0, 0, 0}, {10, 4}, {10, 0}, 3, 0, 0, {{10, 0}, {10, 2}, {0, 2}, {0, 4}, {10, 4}}},
      {"raster, 4 rows, relative to (1, 2)", {1, 0, 2, 0}, {10, 4}, {10, 0}, 4, 0, 0,
       {{11, 2}, {11, 2 + t}, {1, 2 + t}, {1, 2 + 2 * t}, {11, 2 + 2 * t}, {11, 6}, {1, 6}}},
      {"axis-aligned spiral", {0, 0, 0, 0}, {10, 4}, {10, 0}, 2, 1, 0,
       {{10, 0}, {10, 4}, {0, 4}, {0, t}, {10 - t, t}, {10 - t, 4 - t}, {t, 4 - t}, {t, 4 - t}}},
      {"rotated spiral, absolute", {0, 0, 0, 0}, {8, 9}, {10, 5}, 2, 1, 1,
       {{10, 5}, {8, 9}, {-2, 4}, {-0.6667, 1.3333}, {8, 5.6667}, {7.3333, 7}, {0, 3.3333}, {0, 3.3333}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.at);
    const double target[] = {c.target.x, c.target.y}, mark_pos[] = {c.mark_pos.x, c.mark_pos.y};
    ASSERT_EQ(pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, target, mark_pos, c.count, c.mode, c.posi_mode, 9),
              0);
    expect_points(lines(9), c.want);
    // Every line waits for space first.
    const auto cmds = commands();
    // Even places hold the space poll, odd places the line it was made for.
    for (size_t i = 0; i < cmds.size(); ++i) EXPECT_EQ(cmds[i], i % 2 == 0 ? 167 : 174) << i;
  }
}

TEST_F(GeometryMoves, RectangleSingleLineCases) {
  open({0, 0, 0, 0});
  // at_start is 0.001 away from the current position, which still counts as being there.
  const double target[] = {10, 4}, mark_pos[] = {10, 0}, at_start[] = {0.001, 0};
  struct Case {
    const char* name;
    long count;
    const double* mark_pos;
  };
  for (const Case& c : {Case{"one row", 1, mark_pos}, Case{"mark at the current position", 3, at_start}}) {
    SCOPED_TRACE(c.name);
    clear();
    ASSERT_EQ(pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, target, c.mark_pos, c.count, 0, 0, 5), 0);
    const auto sent = segments();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].posi_mode, 0) << "the caller's posi_mode";
    // The target goes out as the caller gave it, relative and without the start added, unlike the
    // absolute lines of a full rectangle.
    EXPECT_EQ(sent[0].end, (std::vector<double>{10, 4}));
    // The single line is sent without a space poll before it.
    EXPECT_EQ(commands(), std::vector<uint16_t>{174});
  }
}

TEST_F(GeometryMoves, RectangleRefusals) {
  open({0, 0, 0, 0});
  // The first side runs from the start to (10, 0), and flat lies further along the same direction,
  // so the rectangle has no second side.
  const double target[] = {10, 4}, mark_pos[] = {10, 0}, flat[] = {20, 0};
  pax_set_debug_mode(1);
  struct Case {
    const char* name;
    std::function<int()> call;
    // Some refusals come before the trace line is written and some after it; traced tells which.
    bool traced;
  };
  const std::vector<Case> cases = {
      {"three axes", [&] { return pax_conti_rectangle_move_unit(kConn, kCrd, 3, kXYZ, target, mark_pos, 3, 0, 0, 0); },
       false},
      {"connect_no 255", [&] { return pax_conti_rectangle_move_unit(255, kCrd, 2, kXY, target, mark_pos, 3, 0, 0, 0); },
       false},
      {"crd at coord_count",
       [&] { return pax_conti_rectangle_move_unit(kConn, kCoords, 2, kXY, target, mark_pos, 3, 0, 0, 0); }, false},
      {"crd 17 (would alias crd 1)",
       [&] { return pax_conti_rectangle_move_unit(kConn, 17, 2, kXY, target, mark_pos, 3, 0, 0, 0); }, false},
      {"null target", [&] { return pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, nullptr, mark_pos, 3, 0, 0, 0); },
       false},
      {"rect_mode 2", [&] { return pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, target, mark_pos, 3, 2, 0, 0); },
       true},
      {"repeated axis", [&] { return pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXX, target, mark_pos, 3, 0, 1, 0); },
       true},
      {"posi_mode 2", [&] { return pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, target, mark_pos, 3, 0, 2, 0); },
       true},
      {"no width", [&] { return pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, flat, mark_pos, 3, 1, 0, 0); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    const auto out = trace_messages(captured([&] { EXPECT_EQ(c.call(), 2); }));
    // An exact count also catches a refusal that traces twice.
    EXPECT_EQ(out.size(), c.traced ? 1u : 0u);
    EXPECT_TRUE(packets().empty());
  }
  // An entry of unknown end makes the current position unknown.
  pax_set_debug_mode(2);
  const double centre[] = {5, 5};
  // This arc is given by centre and angle, so its end is not known to the library, although the
  // controller accepts it.
  ASSERT_EQ(pax_conti_arc_move_angle_unit(kConn, kCrd, 2, kXY, centre, target, 90, 1, 0), 0);
  clear();
  // The absolute mode is refused as well: the first corner of the rectangle is the current
  // position in either mode.
  EXPECT_EQ(pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, target, mark_pos, 3, 0, 1, 0), 2);
  EXPECT_TRUE(packets().empty());
}

TEST_F(GeometryMoves, GeneratorsNeedAListOpenedByThisLibrary) {
  // The stale table entries of a list that was never opened are no current position.
  card().conti_last_pos[kCrd][0] = 3.0;
  const double target[] = {10, 4}, mark_pos[] = {10, 0}, start[] = {0, 0}, end[] = {10, 0};
  const double px[] = {0, 1, 2}, py[] = {0, 1, 0};
  clear();
  EXPECT_EQ(pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, target, mark_pos, 3, 0, 0, 0), 2);
  EXPECT_EQ(pax_conti_helix_move_unit(kConn, kCrd, 2, kXY, start, end, 0, 1, 0, 0), 2);
  // The same three generators work in the other tests after open(), so the missing open is what
  // refuses them here.
  EXPECT_EQ(pax_conti_nurbs_move_unit(kConn, kCrd, kXY, px, py, 3, 2, 0, 0), 2);
  EXPECT_TRUE(packets().empty());
  // A refused open leaves it unknown too.
  fake.once(161, [](const Request& q) { return reply(q, 7); });
  // The controller's code 7 comes back to the caller, and the failed open gives the next generator
  // no start position.
  EXPECT_EQ(pax_conti_open_list(kConn, kCrd, 2, kXY), 7);
  clear();
  EXPECT_EQ(pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, target, mark_pos, 3, 0, 0, 0), 2);
  EXPECT_TRUE(packets().empty());
}

TEST_F(GeometryMoves, RectangleWaitsForSpaceAndStops) {
  const double target[] = {10, 4}, mark_pos[] = {10, 0};
  open({0, 0, 0, 0});
  // Full twice, then room: two state reads, then the line.
  fake.once(167, [](const Request& q) { return reply_ok(q, le(int32_t{1})); });
  // The queued answers are used in order before the standing one of 1000. The first was 1, so one
  // free place still counts as full.
  fake.once(167, [](const Request& q) { return reply_ok(q, le(int32_t{0})); });
  ASSERT_EQ(pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, target, mark_pos, 2, 0, 0, 0), 0);
  const auto cmds = commands();
  ASSERT_GE(cmds.size(), 6u);
  // Each full answer is followed by a state read, which tells a list that is still running from
  // one that has stopped. Only the first line's wait is compared; the later ones find room at
  // once.
  EXPECT_EQ(std::vector<uint16_t>(cmds.begin(), cmds.begin() + 6), (std::vector<uint16_t>{167, 169, 167, 169, 167, 174}));

  // A list found stopped while full: 51, nothing more sent.
  open({0, 0, 0, 0});
  space(1);
  state(4);
  // State 4 with a full list means that no space will come free, so the wait ends after one poll
  // and one state read.
  EXPECT_EQ(pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, target, mark_pos, 2, 0, 0, 0), 51);
  EXPECT_EQ(commands(), (std::vector<uint16_t>{167, 169}));

  // A failed poll ends the wait at once with its code.
  open({0, 0, 0, 0});
  // This answer carries an error code instead of a count, so no state read follows.
  fake.on_reply(167, 3);
  EXPECT_EQ(pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, target, mark_pos, 2, 0, 0, 0), 3);
  EXPECT_EQ(commands(), std::vector<uint16_t>{167});

  // The first refused line ends the rectangle with its result.
  open({0, 0, 0, 0});
  // The answers set above stay in force until replaced, so room and a running state have to be put
  // back.
  space(1000);
  state(1);
  int seen = 0;
  fake.on(174, [&](const Request& q) { return reply(q, ++seen == 2 ? 17 : 0); });
  EXPECT_EQ(pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, target, mark_pos, 3, 0, 0, 0), 17);
  // The accepted line and the refused one; three rows would have taken five.
  EXPECT_EQ(lines(0).size(), 2u);
}

TEST_F(GeometryMoves, SpaceWaitGivesUpWithoutProgress) {
  space(0);
  state(1);
  const auto t0 = std::chrono::steady_clock::now();
  // The list stays full and running, so only the time limit can end this wait.
  EXPECT_EQ(pax::wait_list_space(kConn, kCrd, std::chrono::milliseconds(200)), 3);
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  // It pauses between polls rather than spinning on the link.
  EXPECT_LE(fake.requests_for(167).size(), 260u);

  // Space that keeps changing is progress: the wait goes on until there is room.
  int polls = 0;
  fake.on(167, [&](const Request& q) {
    ++polls;
    // Polls 1 to 299 answer 1, 0, 1 and so on, both too little to go on, and poll 300 answers 5.
    return reply_ok(q, le(int32_t{polls < 300 ? polls % 2 : 5}));
  });
  // The limit of 100 ms counts from the last change in free space, not from the start of the wait.
  EXPECT_EQ(pax::wait_list_space(kConn, kCrd, std::chrono::milliseconds(100)), 0);
  EXPECT_EQ(polls, 300);
}

// ---- spiral of half circles ----

TEST_F(GeometryMoves, HelixHalfCirclesWithALinearThirdAxis) {
  // The axes 0, 2 and 3 start at 1, 2 and 3.
  open({1, 0, 2, 3}, kXYZ, 3);
  const double start[] = {0, 0, 0}, target[] = {10, 0, 6};
  ASSERT_EQ(pax_conti_helix_move_unit(kConn, kCrd, 3, kXYZ, start, target, 1, 2, 0, 8), 0);
  const auto arcs = segments();
  // Circle 2 gives 2 * 2 - 1 = 3 half circles. The radius starts at 10 / 4 = 2.5 and grows by as
  // much with each arc, so along the first axis the ends go 1, 6, -4, 11.
  ASSERT_EQ(arcs.size(), 3u);
  // Offsets from the known position (1, 2, 3).
  const std::vector<std::vector<double>> ends = {{6, 2, 5}, {-4, 2, 7}, {11, 2, 9}};
  // The centres switch between 3.5 and 1 to join the growing half circles. The third axis is
  // linear: its 6 is split evenly, 2 an arc, and its centre entry is 0.
  const std::vector<std::vector<double>> centres = {{3.5, 2, 0}, {1, 2, 0}, {3.5, 2, 0}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(arcs[i].command, 175);
    EXPECT_EQ(arcs[i].posi_mode, 1);
    // The direction is the caller's for every arc; turning the same way each time is what makes
    // the half circles a spiral.
    EXPECT_EQ(arcs[i].dir, 1);
    EXPECT_EQ(arcs[i].circle, 0);
    EXPECT_EQ(arcs[i].mark, 8);
    for (size_t j = 0; j < 3; ++j) {
      EXPECT_NEAR(arcs[i].end[j], ends[i][j], 1e-12) << i << "," << j;
      EXPECT_NEAR(arcs[i].centre[j], centres[i][j], 1e-12) << i << "," << j;
    }
  }
  // An exact comparison, so rounding summed over the arcs must not reach the last end point.
  EXPECT_EQ(arcs[2].end[0], 11) << "ends exactly at the target";
}

TEST_F(GeometryMoves, HelixRestartsAStoppedListOnceItHasSentMoreThanTheFreeSpace) {
  open({0, 0, 0, 0});
  space(2);
  state(4);
  const double start[] = {0, 0}, target[] = {10, 0};
  ASSERT_EQ(pax_conti_helix_move_unit(kConn, kCrd, 2, kXY, start, target, 0, 3, 1, 0), 0);
  // Circle 3 gives five arcs. The free space of 2 is read once, at the start. From the third arc
  // on more has been sent than that, so the state is read after each arc, and as it stays stopped
  // a start (162) follows each time.
  EXPECT_EQ(commands(), (std::vector<uint16_t>{167, 175, 175, 175, 169, 162, 175, 169, 162, 175, 169, 162}));
}

TEST_F(GeometryMoves, HelixRefusals) {
  open({0, 0, 0, 0});
  // same moves only the third axis, so the first two span no distance and the radius is zero.
  const double start[] = {0, 0, 0}, target[] = {10, 0, 0}, same[] = {0, 0, 5};
  const double nan3[] = {0, std::numeric_limits<double>::quiet_NaN(), 0};
  struct Case {
    const char* name;
    std::function<int()> call;
    // Bad arguments give 2, a bad connection number gives 9.
    int rc;
  };
  const std::vector<Case> cases = {
      {"one axis", [&] { return pax_conti_helix_move_unit(kConn, kCrd, 1, kXY, start, target, 0, 1, 1, 0); }, 2},
      {"posi_mode 2", [&] { return pax_conti_helix_move_unit(kConn, kCrd, 2, kXY, start, target, 0, 1, 2, 0); }, 2},
      {"zero radius", [&] { return pax_conti_helix_move_unit(kConn, kCrd, 3, kXYZ, start, same, 0, 1, 1, 0); }, 2},
      {"arc count beyond i32",
       [&] { return pax_conti_helix_move_unit(kConn, kCrd, 2, kXY, start, target, 0, (1L << 30) + 1, 1, 0); }, 2},
      {"NaN", [&] { return pax_conti_helix_move_unit(kConn, kCrd, 3, kXYZ, start, nan3, 0, 1, 1, 0); }, 2},
      {"null list", [&] { return pax_conti_helix_move_unit(kConn, kCrd, 2, nullptr, start, target, 0, 1, 1, 0); }, 2},
      {"crd 16", [&] { return pax_conti_helix_move_unit(kConn, 16, 2, kXY, start, target, 0, 1, 1, 0); }, 2},
      {"connect_no 255", [&] { return pax_conti_helix_move_unit(255, kCrd, 2, kXY, start, target, 0, 1, 1, 0); }, 9},
      // Caught before the free-space read, not at the first arc.
      {"repeated axis", [&] { return pax_conti_helix_move_unit(kConn, kCrd, 2, kXX, start, target, 0, 1, 1, 0); }, 2},
      {"Arc_Dir above a byte",
       [&] { return pax_conti_helix_move_unit(kConn, kCrd, 2, kXY, start, target, 256, 1, 1, 0); }, 2},
  };
  for (const Case& c : cases) {
    clear();
    EXPECT_EQ(c.call(), c.rc) << c.name;
    EXPECT_TRUE(packets().empty()) << c.name;
  }
  const double centre[] = {5, 5};
  ASSERT_EQ(pax_conti_arc_move_angle_unit(kConn, kCrd, 2, kXY, centre, target, 90, 1, 0), 0);
  clear();
  // Relative offsets need the known position, which the arc above took away.
  EXPECT_EQ(pax_conti_helix_move_unit(kConn, kCrd, 2, kXY, start, target, 0, 1, 0, 0), 2) << "unknown position";
  EXPECT_TRUE(packets().empty());
  // A refused arc ends the spiral with its result.
  open({0, 0, 0, 0});
  fake.once(175, [](const Request& q) { return reply_ok(q); });
  // The two answers are used in the order they were queued: the first arc passes, the second is
  // refused.
  fake.once(175, [](const Request& q) { return reply(q, 17); });
  EXPECT_EQ(pax_conti_helix_move_unit(kConn, kCrd, 2, kXY, start, target, 0, 3, 1, 0), 17);
  // The refused arc is among the two; the other three of the five are not sent.
  EXPECT_EQ(segments().size(), 2u);
}

// ---- B-spline ----

TEST_F(GeometryMoves, NurbsSendsAbsoluteLinesFromTheKnownPosition) {
  open({100, 0, 200, 0});
  const double x[] = {0, 10, 20}, y[] = {0, 10, 0};
  ASSERT_EQ(pax_conti_nurbs_move_unit(kConn, kCrd, kXY, x, y, 3, 10, 0, 4), 0);
  const auto pts = lines(4);
  // Three points with ten inserted make (3 + 1) * 10 + 1 lines.
  ASSERT_EQ(pts.size(), 41u);
  // The first sample is at t = 0.1 of the clamped first window, where only the second point has
  // moved the curve: t^3 / 6 = 0.001 / 6 of the way from 0 to 10.
  EXPECT_DOUBLE_EQ(pts[0].x, 100 + 10 * 0.001 / 6);
  EXPECT_DOUBLE_EQ(pts[0].y, 200 + 10 * 0.001 / 6);
  EXPECT_EQ(pts[40].x, 120);
  EXPECT_EQ(pts[40].y, 200);
  std::vector<double> ox(41), oy(41);
  uint64_t count = 0;
  // The lines must follow the exported calculator's curve, moved by the start position (100, 200).
  ASSERT_EQ(RVPAXBSpline3_Calculate(x, y, 3, 10, ox.data(), oy.data(), &count), 0);
  for (size_t i = 0; i < 41; ++i) {
    EXPECT_DOUBLE_EQ(pts[i].x, 100 + ox[i]) << i;
    EXPECT_DOUBLE_EQ(pts[i].y, 200 + oy[i]) << i;
  }

  clear();
  // Absolute mode adds no start position, and no inserted points leave one line, to the last
  // control point.
  ASSERT_EQ(pax_conti_nurbs_move_unit(kConn, kCrd, kXY, x, y, 3, 0, 1, 4), 0);
  expect_points(lines(4), {{20, 0}});
}

TEST_F(GeometryMoves, NurbsStopsAtTheFirstRefusedLine) {
  open({0, 0, 0, 0});
  const double x[] = {0, 10, 20, 30}, y[] = {0, 10, 0, 10};
  int seen = 0;
  fake.on(174, [&](const Request& q) { return reply(q, ++seen == 5 ? 17 : 0); });
  EXPECT_EQ(pax_conti_nurbs_move_unit(kConn, kCrd, kXY, x, y, 4, 10, 1, 0), 17);
  // Four points with ten inserted would give 51 lines; nothing follows the refused fifth.
  EXPECT_EQ(lines(0).size(), 5u);

  pax_set_debug_mode(1);
  const double inf[] = {0, std::numeric_limits<double>::infinity(), 1};
  struct Case {
    const char* name;
    std::function<int()> call;
    size_t lines_traced;
  };
  // Too few points are refused before the trace line, the other faults after it. The large count
  // is 2^63 inserted points in four windows, 2^65 in all.
  const std::vector<Case> cases = {
      {"two points", [&] { return pax_conti_nurbs_move_unit(kConn, kCrd, kXY, x, y, 2, 10, 1, 0); }, 0},
      {"infinite point", [&] { return pax_conti_nurbs_move_unit(kConn, kCrd, kXY, inf, y, 3, 10, 1, 0); }, 1},
      {"count beyond 64 bits",
       [&] { return pax_conti_nurbs_move_unit(kConn, kCrd, kXY, x, y, 3, uint64_t{1} << 63, 1, 0); }, 1},
      {"null array", [&] { return pax_conti_nurbs_move_unit(kConn, kCrd, kXY, x, nullptr, 3, 10, 1, 0); }, 1},
      {"posi_mode 3", [&] { return pax_conti_nurbs_move_unit(kConn, kCrd, kXY, x, y, 3, 10, 3, 0); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    const auto out = trace_messages(captured([&] { EXPECT_EQ(c.call(), 2); }));
    EXPECT_EQ(out.size(), c.lines_traced);
    EXPECT_TRUE(packets().empty());
  }
}

// ---- single moves ----

TEST_F(GeometryMoves, SingleMovesRunOneListEach) {
  const double x[] = {0, 10, 20}, y[] = {0, 10, 0};
  const double start[] = {0, 0}, target[] = {10, 0}, rect_target[] = {10, 4}, mark_pos[] = {10, 0};
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::function<int()> call;
    int rc;
    std::vector<uint16_t> cmds;
  };
  // Three points with ten inserted: (3 + 1) * 10 + 1 lines.
  const std::vector<uint16_t> spline_lines(41, 174);
  // Joins the commands before, during and after the lines into one expected sequence.
  auto with = [](std::vector<uint16_t> head, const std::vector<uint16_t>& body, std::vector<uint16_t> tail) {
    head.insert(head.end(), body.begin(), body.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // The three moves order their list differently. The B-spline fills the list, closes it and then
  // starts it, the spiral starts it before the close, and the rectangle starts it before its first
  // line. Command 11 appears once per axis after an accepted open. A refused line or start still
  // closes the list, and so does a refused open of the B-spline, so a failed move does not leave
  // it open.
  const std::vector<Case> cases = {
      {"B-spline: open, lines, close, start", {},
       [&] { return pax_nurbs_move_unit(kConn, kCrd, kXY, x, y, 3, 10, 0, 0); }, 0,
       with({161, 11, 11}, spline_lines, {166, 162})},
      {"B-spline, open refused: closed, not started", [&] { fake.once(161, [](const Request& q) { return reply(q, 17); }); },
       [&] { return pax_nurbs_move_unit(kConn, kCrd, kXY, x, y, 3, 10, 0, 0); }, 17, {161, 166}},
      {"B-spline, line refused: closed, not started",
       [&] { fake.once(174, [](const Request& q) { return reply(q, 22); }); },
       [&] { return pax_nurbs_move_unit(kConn, kCrd, kXY, x, y, 3, 10, 0, 0); }, 22, {161, 11, 11, 174, 166}},
      {"B-spline, close refused: its code, started", [&] { fake.once(166, [](const Request& q) { return reply(q, 5); }); },
       [&] { return pax_nurbs_move_unit(kConn, kCrd, kXY, x, y, 3, 0, 0, 0); }, 5, {161, 11, 11, 174, 166, 162}},
      {"spiral: open, arcs, start, close", {},
       [&] { return pax_helix_move_unit(kConn, kCrd, 2, kXY, start, target, 0, 2, 0); }, 0,
       {161, 11, 11, 167, 175, 175, 175, 162, 166}},
      {"spiral, crd 16: nothing", {}, [&] { return pax_helix_move_unit(kConn, 16, 2, kXY, start, target, 0, 2, 0); }, 2,
       {}},
      {"rectangle: open, start, lines, close", {},
       [&] { return pax_rectangle_move_unit(kConn, kCrd, 2, kXY, rect_target, mark_pos, 2, 0, 0); }, 0,
       {161, 11, 11, 162, 167, 174, 167, 174, 167, 174, 166}},
      {"rectangle, start refused: closed", [&] { fake.once(162, [](const Request& q) { return reply(q, 4); }); },
       [&] { return pax_rectangle_move_unit(kConn, kCrd, 2, kXY, rect_target, mark_pos, 2, 0, 0); }, 4,
       {161, 11, 11, 162, 166}},
      {"rectangle, crd at coord_count: nothing", {},
       [&] { return pax_rectangle_move_unit(kConn, kCoords, 2, kXY, rect_target, mark_pos, 2, 0, 0); }, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An answer set by fake.on() or queued by one case must not decide the next, so the handlers
    // are reset before each setup.
    fake.on(161, FakeController::Handler{});
    fake.on(162, FakeController::Handler{});
    fake.on(166, FakeController::Handler{});
    fake.on(174, FakeController::Handler{});
    // Most cases leave setup empty, and calling an empty std::function throws.
    if (c.setup) c.setup();
    clear();
    EXPECT_EQ(c.call(), c.rc);
    EXPECT_EQ(commands(), c.cmds);
  }
}

// ---- extended lines ----

TEST_F(GeometryMoves, ExtendedLinesOvershootEachEnd) {
  answer_positions({0, 0, 0, 0});
  ASSERT_EQ(pax_conti_open_list_ex(kConn, kCrd, 2, kXY), 0);
  clear();
  const double corner[] = {3, 4};
  // The first line goes to the corner itself and the second 2 beyond it: (3, 4) is 5 long, so the
  // overshoot adds (1.2, 1.6).
  ASSERT_EQ(pax_conti_line_unit_ex(kConn, kCrd, 2, kXY, corner, 1, 3, 2), 0);
  expect_points(lines(3), {{3, 4}, {4.2, 5.6}}, 1e-12);

  // Relative: the increment counts from the nominal corner, the direction from the overshoot.
  clear();
  const double step[] = {1, 0};
  ASSERT_EQ(pax_conti_line_unit_ex(kConn, kCrd, 2, kXY, step, 0, 3, 1), 0);
  // The nominal end is (3, 4) + (1, 0) = (4, 4), but the tool stands at (4.2, 5.6), so the
  // extension points along (-0.2, -1.6).
  const Pt from{4.2, 5.6}, end{4, 4};
  const double len = std::hypot(end.x - from.x, end.y - from.y);
  expect_points(lines(3), {end, {end.x + (end.x - from.x) / len, end.y + (end.y - from.y) / len}}, 1e-12);

  // Second line refused: the tool stands at the nominal end, which the next one starts from.
  clear();
  int seen = 0;
  // The line to the nominal end passes and the extension is refused.
  fake.on(174, [&](const Request& q) { return reply(q, ++seen == 2 ? 17 : 0); });
  const double next[] = {4, 8};
  EXPECT_EQ(pax_conti_line_unit_ex(kConn, kCrd, 2, kXY, next, 1, 0, 1), 17);
  // Puts the accepting answer back for the calls that follow.
  fake.on(174, FakeController::Handler{});
  clear();
  const double last[] = {4, 10};
  ASSERT_EQ(pax_conti_line_unit_ex(kConn, kCrd, 2, kXY, last, 1, 0, 1), 0);
  // From the nominal end (4, 8) the way is straight up, so the extension ends at (4, 11). Starting
  // from the lost overshoot would have tilted it.
  expect_points(lines(0), {{4, 10}, {4, 11}}, 1e-12);

  // First line refused: nothing changes.
  clear();
  fake.once(174, [](const Request& q) { return reply(q, 22); });
  EXPECT_EQ(pax_conti_line_unit_ex(kConn, kCrd, 2, kXY, step, 0, 0, 1), 22);
  clear();
  ASSERT_EQ(pax_conti_line_unit_ex(kConn, kCrd, 2, kXY, step, 0, 0, 1), 0);
  // The refused call moved neither the nominal end (4, 10) nor the overshoot (4, 11). The new end
  // is (5, 10), and its direction from the overshoot is (1, -1) / sqrt(2).
  expect_points(lines(0), {{5, 10}, {5 + 1 / std::sqrt(2.0), 10 - 1 / std::sqrt(2.0)}}, 1e-12);

  // No extension: one absolute line to the nominal end.
  clear();
  ASSERT_EQ(pax_conti_line_unit_ex(kConn, kCrd, 2, kXY, step, 0, 2, 0), 0);
  expect_points(lines(2), {{6, 10}}, 1e-12);
  clear();
  const double up[] = {0, 3};
  ASSERT_EQ(pax_conti_line_unit_ex(kConn, kCrd, 2, kXY, up, 0, 2, 1), 0);
  // The plain line left no overshoot behind: straight up from the nominal end.
  expect_points(lines(2), {{6, 13}, {6, 14}}, 1e-12);
}

TEST_F(GeometryMoves, ExtendedLineRefusals) {
  answer_positions({0, 0, 0, 0});
  ASSERT_EQ(pax_conti_open_list_ex(kConn, kCrd, 2, kXY), 0);
  // other names an axis of the card that this list was not opened with; beyond names one past the
  // card's last.
  const uint16_t other[] = {0, 1}, beyond[] = {0, kAxes};
  // p has four entries so that the four-axis call has a value for each axis. here is the start
  // position itself, which gives an extension no direction.
  const double p[] = {3, 4, 0, 0}, here[] = {0, 0};
  pax_set_debug_mode(1);
  struct Case {
    const char* name;
    std::function<int()> call;
    size_t traced;
  };
  const uint16_t four[] = {0, 1, 2, 3};
  const std::vector<Case> cases = {
      {"four axes", [&] { return pax_conti_line_unit_ex(kConn, kCrd, 4, four, p, 1, 0, 2); }, 0},
      {"axis not opened with the list", [&] { return pax_conti_line_unit_ex(kConn, kCrd, 2, other, p, 1, 0, 2); }, 1},
      {"axis at axis_count", [&] { return pax_conti_line_unit_ex(kConn, kCrd, 2, beyond, p, 1, 0, 0); }, 1},
      {"start at end", [&] { return pax_conti_line_unit_ex(kConn, kCrd, 2, kXY, here, 1, 0, 2); }, 1},
      {"infinite extension",
       [&] { return pax_conti_line_unit_ex(kConn, kCrd, 2, kXY, p, 1, 0, std::numeric_limits<double>::infinity()); },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    const auto out = trace_messages(captured([&] { EXPECT_EQ(c.call(), 2); }));
    EXPECT_EQ(out.size(), c.traced);
    EXPECT_TRUE(packets().empty());
  }

  // A later plain open, or a board close, ends what the extended lines knew of the list.
  ASSERT_EQ(pax_conti_open_list(kConn, kCrd, 2, kXY), 0);
  clear();
  // The plain open used the same axes and succeeded, yet the extended state is gone: it belongs to
  // the list opened by pax_conti_open_list_ex.
  EXPECT_EQ(pax_conti_line_unit_ex(kConn, kCrd, 2, kXY, p, 1, 0, 2), 2);
  EXPECT_TRUE(packets().empty());
  // A new extended open first, so that there is state for the next call to drop.
  ASSERT_EQ(pax_conti_open_list_ex(kConn, kCrd, 2, kXY), 0);
  pax::conti_forget_connection(kConn);
  clear();
  EXPECT_EQ(pax_conti_line_unit_ex(kConn, kCrd, 2, kXY, p, 1, 0, 2), 2);
  EXPECT_TRUE(packets().empty());
}

// ---- every packet finite ----

TEST_F(GeometryMoves, NoNonFiniteValueInAnyPacket) {
  // A fixed seed repeats the same inputs on each run of a build, so the case number in a failure
  // can be replayed.
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 0; i < 40; ++i) {
    // Magnitudes from 1e-6 to 1e6, spread evenly over the powers of ten.
    const double mag = std::pow(10.0, 6 * u(gen));
    open({u(gen) * mag, 0, u(gen) * mag, 0});
    // The second mark coordinate is scaled down by 1e-9, so the rectangle's first direction often
    // lies close to one axis.
    const double target[] = {u(gen) * mag, u(gen) * mag}, mark_pos[] = {u(gen) * mag, u(gen) * mag * 1e-9};
    const double x[] = {u(gen) * mag, u(gen) * mag, u(gen) * mag}, y[] = {u(gen) * mag, u(gen) * mag, u(gen) * mag};
    // The results are ignored on purpose: a generator may refuse such input, but whatever it does
    // send must be finite. Rows run from 2 to 4, and even cases are relative rasters, odd ones
    // absolute spirals.
    pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, target, mark_pos, 2 + i % 3, i % 2, i % 2, 0);
    pax_conti_helix_move_unit(kConn, kCrd, 2, kXY, mark_pos, target, 0, 1 + i % 3, 0, 0);
    pax_conti_nurbs_move_unit(kConn, kCrd, kXY, x, y, 3, 3, 0, 0);
    // open() cleared the record, so this covers the segments of all three generators for the case.
    for (const Sent& s : segments()) {
      for (double v : s.end) EXPECT_TRUE(std::isfinite(v)) << "case " << i;
      for (double v : s.centre) EXPECT_TRUE(std::isfinite(v)) << "case " << i;
    }
  }
}

// ---- trace lines ----

TEST_F(GeometryMoves, TraceLines) {
  open({0, 0, 0, 0});
  const double target[] = {10, 4}, mark_pos[] = {10, 0}, start[] = {0, 0};
  pax_set_debug_mode(1);
  // The generator's own lines, without those of the segments it appends.
  auto own = [this](const char* name, const std::function<void()>& call) {
    std::vector<std::string> mine;
    for (const std::string& line : trace_messages(captured(call))) {
      const size_t at = line.find(std::string(",") + name);
      // When the name is not found, at is npos and this unsigned sum wraps; the next condition
      // tests at before it uses the result.
      const size_t after = at + std::strlen(name) + 1;
      // The character after the name must end it, so a longer name that starts the same way does
      // not match.
      if (at != std::string::npos && after < line.size() && (line[after] == ':' || line[after] == '(')) {
        mine.push_back(line);
      }
    }
    return mine;
  };
  // One row takes the single-line path, which writes the generator's trace line like the full
  // rectangle does.
  EXPECT_EQ(own("pax_conti_rectangle_move_unit",
                [&] { pax_conti_rectangle_move_unit(kConn, kCrd, 2, kXY, target, mark_pos, 1, 0, 1, 3); }),
            std::vector<std::string>{
                "src/paxxxx,L:n,pax_conti_rectangle_move_unit:ConnectNo:7,Crd:1,AxisNum:2,AxisList[0]:0,"
                "Target_Pos[0]:10.000000, Mark_Pos[0]:10.000000,Count:1,rect_mode:0,posi_mode:1,mark:3,return:0\r"});
  // Circle is passed as 0 and traced as 1, so the count is raised before the line is written. Two
  // more lines follow, one per axis.
  EXPECT_EQ(own("pax_conti_helix_move_unit",
                [&] { pax_conti_helix_move_unit(kConn, kCrd, 2, kXY, start, target, 1, 0, 1, 5); }),
            (std::vector<std::string>{
                "src/paxxxx,L:n,pax_conti_helix_move_unit:ConnectNo:7,Crd:1,AxisNum:2,AxisList[0]:0,"
                "TargetPos[0]:10.000000,StratPos[0]:0.000000,Arc_Dir:1,Circle:1,mark:5,return:0\r",
                "src/paxxxx,L:n,pax_conti_helix_move_unit:i:0,AxisList[i]:0,StartPos[i]:0.000000,"
                "TargetPos[i]:10.000000\r",
                "src/paxxxx,L:n,pax_conti_helix_move_unit:i:1,AxisList[i]:2,StartPos[i]:0.000000,"
                "TargetPos[i]:4.000000\r"}));
  const double x[] = {0, 10, 20, 30}, y[] = {0, 10, 0, 10};
  // The B-spline puts its values in parentheses and the result after them, which is why own()
  // accepts both endings. Both axes are listed, and PosNum reads 8 for the four points passed.
  EXPECT_EQ(own("pax_conti_nurbs_move_unit", [&] { pax_conti_nurbs_move_unit(kConn, kCrd, kXY, x, y, 4, 1, 1, 6); }),
            std::vector<std::string>{
                "src/paxxxx,L:n,pax_conti_nurbs_move_unit(ConnectNo:7,Crd:1,AxisList:0,2,PosNum:8,InsertNum:1,"
                "posi_mode:1,mark:6)=0\r"});
}

}  // namespace
}  // namespace paxtest
