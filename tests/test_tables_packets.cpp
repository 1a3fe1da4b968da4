// Table and cam loading through the fake controller: the split into numbered fixed-size
// packets for every kind and controller generation (layouts rebuilt here from their offsets),
// a refused packet ending the load, the conversions, the checks made before anything is sent,
// the synchronised start and the trace lines.
#include <cmath>
#include <limits>
#include <string>

#include "pax/pax_tables.h"
#include "test_motion_fixture.h"

namespace paxtest {
namespace {

// Checks the table loaders by rebuilding every expected packet from a row of offsets and comparing
// it byte for byte with what the fake controller received. One row per kind and packet form drives
// the loops: the controller level selects the form, load() picks the entry point from the point
// command, and expected_packet() writes the matching bytes. Later tests use hand-worked values for
// truncation, refused arguments, axis lists, cam tables and trace text. The fake records requests
// across calls, so a test clears the record before a load whose packets it counts.
enum class Extra { kNone, kPerPoint, kStartEnd };

// One table kind in one form, as the controller reads it.
struct Layout {
  const char* name;
  uint16_t setup;
  // Identifies the kind: setup 124 is shared by three kinds, so only this value tells them apart
  // in load().
  uint16_t command;
  // Points per packet, and also the number of slots reserved in each array, so the offsets below
  // do not move when a packet is partly filled.
  size_t k;
  size_t length;
  // True when positions travel as 8-byte doubles, false when they are 4-byte integers in
  // thousandths. Times take 4 bytes in both forms.
  bool wide;
  // Follows the position array, which starts at byte 10: 15 compact points give 10 + 15 * 4 = 70,
  // 15 wide ones 10 + 15 * 8 = 130.
  size_t time_at;
  // Follows the time array, for example 70 + 15 * 4 = 130. It is 0 and unused for kNone.
  size_t extra_at;
  Extra extra;
  // Highest point count the call accepts for the whole table, not for one packet.
  size_t largest;
};

// A row must agree with itself: the extra block has to end exactly at length. For pvt compact that
// is 130 + 15 * 8 = 250; for pvts compact, with two doubles only, 90 + 16 = 106.
const Layout kLayouts[] = {
    {"pvt compact", 124, 125, 15, 250, false, 70, 130, Extra::kPerPoint, 5000},
    {"pvt wide", 124, 125, 15, 310, true, 130, 190, Extra::kPerPoint, 5000},
    {"pts compact", 124, 126, 15, 250, false, 70, 130, Extra::kPerPoint, 1000},
    {"pts wide", 124, 126, 15, 310, true, 130, 190, Extra::kPerPoint, 1000},
    {"pvts compact", 124, 127, 10, 106, false, 50, 90, Extra::kStartEnd, 5000},
    {"pvts wide", 124, 127, 10, 146, true, 90, 130, Extra::kStartEnd, 5000},
    {"pt compact", 120, 121, 30, 250, false, 130, 0, Extra::kNone, 1000},
    {"pt wide", 120, 121, 30, 370, true, 250, 0, Extra::kNone, 1000},
};

constexpr uint16_t kAxis = 2;
// Both velocities are exact in binary, so they can be compared as raw bytes.
constexpr double kStartVel = 1.25;
constexpr double kEndVel = -0.5;

// Points whose products by 1000 have fractions, so truncation shows.
struct Table {
  std::vector<double> time, pos, extra;
  explicit Table(size_t n) {
    for (size_t i = 0; i < n; ++i) {
      // The first time is 0.0104 s, or 10.4 ms, which must go out as 10.
      time.push_back(0.01 * static_cast<double>(i + 1) + 0.0004);
      // The first position is -3.0007, or -3000.7 thousandths. Truncation gives -3000 where
      // rounding or flooring would give -3001.
      pos.push_back(1.5 * static_cast<double>(i) - 3.0007);
      extra.push_back(static_cast<double>(i) + 0.25);
    }
  }
};

int load(const Layout& l, uint64_t count, const Table& t) {
  // The returned code is the library's own, so callers compare it directly. Counts are passed
  // apart from the table, which must hold at least that many points whenever the call is expected
  // to read it.
  switch (l.command) {
    case 125: return pax_pvt_table_unit(kConn, kAxis, count, t.time.data(), t.pos.data(), t.extra.data());
    case 126: return pax_pts_table_unit(kConn, kAxis, count, t.time.data(), t.pos.data(), t.extra.data());
    case 127: return pax_pvts_table_unit(kConn, kAxis, count, t.time.data(), t.pos.data(), kStartVel, kEndVel);
    default: return pax_ptt_table_unit(kConn, kAxis, count, t.time.data(), t.pos.data());
  }
}

template <class T>
void put_at(Bytes& b, size_t at, T v) {
  // The type of v decides how many bytes are written, so callers cast to the exact field width.
  // Copying avoids alignment trouble at odd offsets; there is no bounds check.
  std::memcpy(b.data() + at, &v, sizeof v);
}

// The packet the controller expects for points [first, first + n), built from the offsets.
Bytes expected_packet(const Layout& l, const Table& t, int16_t seq, size_t first, size_t n) {
  // Starting from zeros covers bytes 4 and 5, which are never set here, and the slots past n.
  Bytes b(l.length, 0);
  // The length field counts the whole packet, itself included, and stays the same for a partly
  // filled one.
  put_at(b, 0, static_cast<uint16_t>(l.length));
  put_at(b, 2, l.command);
  put_at(b, 6, seq);
  b[8] = kAxis;
  b[9] = static_cast<uint8_t>(n);
  for (size_t i = 0; i < n; ++i) {
    // p runs through the whole table while i restarts at 0 in each packet.
    const size_t p = first + i;
    if (l.wide) {
      put_at(b, 10 + 8 * i, t.pos[p]);
    } else {
      put_at(b, 10 + 4 * i, static_cast<int32_t>(std::trunc(t.pos[p] * 1000)));
    }
    // Seconds become whole milliseconds in an unsigned 32-bit field, whichever form the positions
    // use.
    put_at(b, l.time_at + 4 * i, static_cast<uint32_t>(std::trunc(t.time[p] * 1000)));
    if (l.extra == Extra::kPerPoint) put_at(b, l.extra_at + 8 * i, t.extra[p]);
  }
  // The start and end velocities are repeated in every packet of the table, not just in the first
  // and last.
  if (l.extra == Extra::kStartEnd) {
    put_at(b, l.extra_at, kStartVel);
    put_at(b, l.extra_at + 8, kEndVel);
  }
  return b;
}

class Tables : public MotionTest {
 protected:
  // Level 5000 must give the wide form and 4096 the compact one. The truncation test uses 4097, so
  // the change falls directly after 4096.
  void generation(const Layout& l) { level(PAX_CONTI_IO_LEVEL, l.wide ? 5000 : 4096); }
};

TEST_F(Tables, EveryKindAndGenerationSplitsIntoNumberedFixedSizePackets) {
  for (const Layout& l : kLayouts) {
    const size_t k = l.k;
    // The counts sit on the edges: 1 and largest + 1 are refused, k and 2 * k end on a full
    // packet, and k + 1 and 2 * k + 1 leave a single point for the last one.
    for (const size_t count : {size_t{1}, size_t{2}, k, k + 1, 2 * k, 2 * k + 1, l.largest, l.largest + 1}) {
      SCOPED_TRACE(std::string(l.name) + " count " + std::to_string(count));
      base_card();
      generation(l);
      // Done after the level is set and right before the load, so that sent[0] below is the setup
      // packet.
      clear();
      const Table t(count);
      const bool valid = count >= 2 && count <= l.largest;
      EXPECT_EQ(load(l, count, t), valid ? 0 : 2);
      const std::vector<Bytes> sent = packets();
      if (!valid) {
        EXPECT_TRUE(sent.empty());
        continue;
      }
      // Division rounded up: 31 points at 15 per packet give (31 + 14) / 15 = 3.
      const size_t packets_expected = (count + k - 1) / k;
      ASSERT_EQ(sent.size(), 1 + packets_expected);
      // The setup announces the total count, not the number of packets.
      EXPECT_EQ(sent[0], packet(l.setup, le(uint8_t{kAxis}, static_cast<int32_t>(count))));
      for (size_t j = 0; j < packets_expected; ++j) {
        const bool last = j + 1 == packets_expected;
        // An exact multiple keeps a full last packet: for 30 points at 15, 30 - 1 * 15 = 15.
        const size_t n = last ? count - j * k : k;
        // Packets count up from 0, but the last one carries -1 instead of its number. A table that
        // fits one packet therefore sends -1 alone.
        const auto seq = static_cast<int16_t>(last ? -1 : static_cast<int>(j));
        ASSERT_EQ(sent[1 + j].size(), l.length) << "packet " << j;
        EXPECT_EQ(sent[1 + j], expected_packet(l, t, seq, j * k, n)) << "packet " << j;
      }
      // The unused slots of the last packet are zero (the layout above leaves them so, but
      // say it outright for the position slots).
      const size_t n_last = count - (packets_expected - 1) * k;
      const Bytes& last = sent.back();
      const size_t pos_width = l.wide ? 8 : 4;
      // Covers no bytes when the last packet is full, since both bounds are then equal.
      for (size_t at = 10 + n_last * pos_width; at < 10 + k * pos_width; ++at) EXPECT_EQ(last[at], 0) << at;
    }
  }
}

TEST_F(Tables, FailureAtPacketTwoMeansPacketThreeIsNeverSent) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.name);
    base_card();
    generation(l);
    // Three full packets, so a load that ignored the refusal would have one more to send.
    const Table t(3 * l.k);
    // The two one-time replies are used in order: the first point packet is accepted, the second
    // refused with 17.
    fake.once(l.command, [](const Request& q) { return reply_ok(q); });
    fake.once(l.command, [](const Request& q) { return reply(q, 17); });
    clear();
    // The controller's code comes back unchanged from the load.
    EXPECT_EQ(load(l, 3 * l.k, t), 17);
    const auto sent = packets();
    ASSERT_EQ(sent.size(), 3u);  // setup, packet 1, packet 2
    EXPECT_EQ(sent[1], expected_packet(l, t, 0, 0, l.k));
    EXPECT_EQ(sent[2], expected_packet(l, t, 1, l.k, l.k));
    fake.on(l.command, FakeController::Handler{});
    // A refused setup sends no point at all.
    fake.once(l.setup, [](const Request& q) { return reply(q, 22); });
    clear();
    EXPECT_EQ(load(l, 3 * l.k, t), 22);
    EXPECT_EQ(packets().size(), 1u);
  }
}

TEST_F(Tables, TimesAndPositionsTruncateTowardZero) {
  // 0.0015 s is 1.5 ms and must become 1.
  const double time[] = {0.0015, 2.5};
  // -1.0005 scales to -1000.5 and must become -1000, not the floor -1001; 2.0009 scales to 2000.9
  // and becomes 2000.
  const double pos[] = {-1.0005, 2.0009};
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "compact");
    level(PAX_CONTI_IO_LEVEL, wide ? 4097 : 0);
    clear();
    ASSERT_EQ(pax_ptt_table_unit(kConn, 1, 2, time, pos), 0);
    const auto sent = packets();
    ASSERT_EQ(sent.size(), 2u);
    const Bytes& p = sent[1];
    uint32_t ms[2];
    // Thirty position slots lie before the times even though two are used: 10 + 30 * 8 = 250 or 10
    // + 30 * 4 = 130.
    std::memcpy(ms, p.data() + (wide ? 250 : 130), sizeof ms);
    EXPECT_EQ(ms[0], 1u);
    EXPECT_EQ(ms[1], 2500u);
    if (wide) {
      double d[2];
      std::memcpy(d, p.data() + 10, sizeof d);
      // Exact equality is right here, because the wide form neither scales nor truncates
      // positions.
      EXPECT_EQ(d[0], -1.0005);
      EXPECT_EQ(d[1], 2.0009);
    } else {
      int32_t i[2];
      std::memcpy(i, p.data() + 10, sizeof i);
      EXPECT_EQ(i[0], -1000);
      EXPECT_EQ(i[1], 2000);
    }
  }
}

TEST_F(Tables, EveryPointIsCheckedBeforeAnythingIsSent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A table of 40 points with one bad value in its last packet.
  struct Case {
    const char* name;
    bool wide;
    size_t index;
    double time, pos, vel;
    int rc;
  };
  // 4294968 s is 4294968000 ms, just over the u32 limit of 4294967295. Likewise 2147484 gives
  // 2147484000 thousandths, over the i32 limit of 2147483647, yet passes in the wide form, which
  // does not scale.
  const Case cases[] = {
      {"negative time", true, 39, -0.001, 1, 1, 2},
      {"nan time", true, 39, nan, 1, 1, 2},
      {"time past u32 ms", true, 39, 4294968.0, 1, 1, 2},
      {"infinite position", true, 39, 1, inf, 1, 2},
      {"position past i32 thousandths", false, 39, 1, 2147484.0, 1, 2},
      {"the same position as a double", true, 39, 1, 2147484.0, 1, 0},
      {"nan velocity", true, 39, 1, 1, nan, 2},
      {"zero time", false, 0, 0.0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    level(PAX_CONTI_IO_LEVEL, c.wide ? 5000 : 0);
    Table t(40);
    t.time[c.index] = c.time;
    t.pos[c.index] = c.pos;
    t.extra[c.index] = c.vel;
    clear();
    EXPECT_EQ(pax_pvt_table_unit(kConn, 1, 40, t.time.data(), t.pos.data(), t.extra.data()), c.rc);
    // Forty points at 15 per packet need three packets, plus the setup. A refusal must leave none,
    // although the first two packets would have held good points.
    EXPECT_EQ(packets().size(), c.rc == 0 ? 4u : 0u);
  }
  const Table t(5);
  clear();
  EXPECT_EQ(pax_pvts_table_unit(kConn, 1, 5, t.time.data(), t.pos.data(), nan, 0), 2);
  EXPECT_EQ(pax_pvts_table_unit(kConn, 1, 5, t.time.data(), t.pos.data(), 0, inf), 2);
  EXPECT_EQ(pax_pvt_table_unit(kConn, 1, 5, t.time.data(), t.pos.data(), nullptr), 2);
  EXPECT_EQ(pax_pts_table_unit(kConn, 1, 5, nullptr, t.pos.data(), t.extra.data()), 2);
  EXPECT_EQ(pax_ptt_table_unit(kConn, 1, 5, t.time.data(), nullptr), 2);
  // Axes are numbered from 0, so kAxes is the first number out of range.
  EXPECT_EQ(pax_ptt_table_unit(kConn, kAxes, 5, t.time.data(), t.pos.data()), 2);  // no such axis
  EXPECT_EQ(pax_ptt_table_unit(kConn, 300, 5, t.time.data(), t.pos.data()), 2);
  EXPECT_EQ(pax_ptt_table_unit(300, 1, 5, t.time.data(), t.pos.data()), 9);
  // Cut to 32 bits this count would be 5 and look valid, so the range check has to see all 64
  // bits.
  EXPECT_EQ(pax_ptt_table_unit(kConn, 1, (uint64_t{1} << 32) + 5, t.time.data(), t.pos.data()), 2);
  EXPECT_TRUE(packets().empty());
}

TEST_F(Tables, CommandLayerPacketsRefuseWhatDoesNotFit) {
  // Arrays of 31 entries keep the oversized counts below readable, so the refusal rests on the
  // packet's slots: 15, 10 and 30.
  const int32_t pos[31] = {};
  const uint32_t ms[31] = {};
  const double vel[31] = {};
  EXPECT_EQ(RVPAX_PvtTable(kConn, -1, 1, 16, pos, ms, vel), 2);
  EXPECT_EQ(RVPAX_PvtTableComplete(kConn, -1, 1, 11, pos, ms, 0, 0), 2);
  EXPECT_EQ(RVPAX_PtTable(kConn, -1, 1, 31, pos, ms), 2);
  // Axis 256 would wrap to 0 in the packet's one-byte field.
  EXPECT_EQ(RVPAX_PtTable(kConn, -1, 256, 1, pos, ms), 2);
  EXPECT_EQ(RVPAX_PvtTablePercentEx(kConn, -1, 1, 1, nullptr, ms, vel), 2);
  EXPECT_EQ(RVPAX_PvtEnter(kConn, 256, 2), 2);
  EXPECT_EQ(RVPAX_CamTable(kConn, -1, 1, 31, nullptr, nullptr), 2);
  EXPECT_EQ(RVPAX_CamEnter(kConn, 0, 1, 256, 2), 2);
  EXPECT_TRUE(packets().empty());
  // An empty packet is all zeros past its head.
  EXPECT_EQ(RVPAX_PtTableEx(kConn, 3, 1, 0, nullptr, nullptr), 0);
  // The 360 zeros are 30 positions of 8 bytes and 30 times of 4. With the 10-byte head that makes
  // the usual 370.
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(121, cat(le(int16_t{3}, uint8_t{1}, uint8_t{0}), Bytes(360, 0)))});
}

TEST_F(Tables, StartSendsTheAxesAsBytes) {
  // Ten readable entries, so the ten-axis call is refused for its count and not for a short list.
  const uint16_t axes[] = {0, 3, 1, 2, 0, 1, 2, 3, 0, 1};
  // The caller's 16-bit axis numbers shrink to one byte each, after a one-byte count. Nine is the
  // largest accepted count.
  run({
      {"three axes", nullptr, [&] { return pax_pvt_move(kConn, 3, axes); }, {}, {packet(128, {3, 0, 3, 1})}, 0,
       nullptr},
      {"nine axes", nullptr, [&] { return pax_pvt_move(kConn, 9, axes); }, {},
       {packet(128, {9, 0, 3, 1, 2, 0, 1, 2, 3, 0})}, 0, nullptr},
      {"ten axes", nullptr, [&] { return pax_pvt_move(kConn, 10, axes); }, {}, {}, 2, nullptr},
      {"no list", nullptr, [&] { return pax_pvt_move(kConn, 2, nullptr); }, {}, {}, 2, nullptr},
      {"axis past the card", nullptr, [] {
         // The first axis is valid, which shows that the whole list is checked before the start is
         // sent.
         const uint16_t bad[] = {1, kAxes};
         return pax_pvt_move(kConn, 2, bad);
       }, {}, {}, 2, nullptr},
      {"connection", nullptr, [&] { return pax_pvt_move(300, 3, axes); }, {}, {}, 9, nullptr},
      {"refused", nullptr, [&] { return pax_pvt_move(kConn, 1, axes); }, {{128, 17, {}}}, {packet(128, {1, 0})}, 17,
       nullptr},
  });
}

// ---- cam ----

TEST_F(Tables, CamTableGoesOutInPacketsOfThirtyPairs) {
  std::vector<double> master(31), slave(31);
  for (size_t i = 0; i < 31; ++i) {
    master[i] = static_cast<double>(i) * 0.5;
    // Multiples of 0.1 are mostly inexact, so the narrowing to float is visible in the bytes.
    slave[i] = 0.1 * static_cast<double>(i);
  }
  clear();
  ASSERT_EQ(pax_cam_table_unit(kConn, 1, 3, 31, master.data(), slave.data(), 2), 0);
  const auto sent = packets();
  ASSERT_EQ(sent.size(), 3u);
  // Master axis, slave axis, mode and total count, in that order.
  EXPECT_EQ(sent[0], packet(385, le(int16_t{1}, int16_t{3}, uint8_t{2}, int32_t{31})));
  for (size_t j = 0; j < 2; ++j) {
    const size_t n = j == 0 ? 30 : 1;
    // 11 head bytes, 30 master floats and 30 slave floats: 11 + 120 + 120 = 251.
    Bytes b(251, 0);
    put_at(b, 0, uint16_t{251});
    put_at(b, 2, uint16_t{386});
    put_at(b, 6, static_cast<int16_t>(j == 0 ? 0 : -1));
    // Only the slave axis is repeated, as 16 bits. That moves the pair count to byte 10 and the
    // data to 11, one later than in the point tables.
    put_at(b, 8, int16_t{3});
    b[10] = static_cast<uint8_t>(n);
    for (size_t i = 0; i < n; ++i) {
      put_at(b, 11 + 4 * i, static_cast<float>(master[30 * j + i]));
      put_at(b, 131 + 4 * i, static_cast<float>(slave[30 * j + i]));
    }
    EXPECT_EQ(sent[1 + j], b) << "packet " << j;
  }
  float f = 0;
  // Skips one 4-byte slot of the slave block, which starts at 131, to reach the second slave
  // value.
  std::memcpy(&f, sent[1].data() + 131 + 4, sizeof f);
  EXPECT_EQ(f, 0.1f);
}

TEST_F(Tables, CamChecksAndFailures) {
  std::vector<double> m(40, 1.0), s(40, 2.0);
  // Mode 0 reports failures, so the empty output below comes from the count check and not from a
  // silenced trace.
  pax_set_debug_mode(0);
  // A bad count is refused without a trace line.
  EXPECT_EQ(captured([&] { EXPECT_EQ(pax_cam_table_unit(kConn, 0, 1, 1, m.data(), s.data(), 0), 2); }), "");
  EXPECT_EQ(captured([&] { EXPECT_EQ(pax_cam_table_unit(kConn, 0, 1, 1001, m.data(), s.data(), 0), 2); }), "");
  pax_set_debug_mode(2);
  EXPECT_EQ(pax_cam_table_unit(300, 0, 1, 2, m.data(), s.data(), 0), 9);
  EXPECT_EQ(pax_cam_table_unit(kConn, kAxes, 1, 2, m.data(), s.data(), 0), 2);  // master axis
  EXPECT_EQ(pax_cam_table_unit(kConn, 0, kAxes, 2, m.data(), s.data(), 0), 2);
  EXPECT_EQ(pax_cam_table_unit(kConn, 0, 1, 2, nullptr, s.data(), 0), 2);
  // The mode travels in one byte, so 256 does not fit.
  EXPECT_EQ(pax_cam_table_unit(kConn, 0, 1, 2, m.data(), s.data(), 256), 2);
  // Index 39 falls in the second packet, so an empty record also proves that all pairs are checked
  // before the setup goes out.
  s[39] = 1e39;  // beyond f32
  EXPECT_EQ(pax_cam_table_unit(kConn, 0, 1, 40, m.data(), s.data(), 0), 2);
  EXPECT_TRUE(packets().empty());
  s[39] = 2.0;
  fake.once(386, [](const Request& q) { return reply(q, 31); });
  EXPECT_EQ(pax_cam_table_unit(kConn, 0, 1, 40, m.data(), s.data(), 0), 31);
  EXPECT_EQ(packets().size(), 2u);  // setup and the refused first packet
  run({
      {"cam move", nullptr, [] { return pax_cam_move(kConn, 2); }, {}, {packet(387, le(uint16_t{2}))}, 0, nullptr},
      {"cam cycle", nullptr, [] { return pax_cam_move_cycle(kConn, 3); }, {}, {packet(388, le(uint16_t{3}))}, 0,
       nullptr},
      {"cam move connection", nullptr, [] { return pax_cam_move(300, 2); }, {}, {}, 9, nullptr},
      {"cam move axis past the card", nullptr, [] { return pax_cam_move_cycle(kConn, kAxes); }, {}, {}, 2, nullptr},
  });
}

TEST_F(Tables, TraceLinesAndObsoleteEntryPoints) {
  const Table t(3);
  // Makes the pt row fail at the controller, so its line shows a controller code where the pts row
  // shows a local refusal.
  fake.on_reply(121, 17);
  // A row with nullptr for its text expects no trace line from the call.
  const std::vector<TraceRow> rows = {
      {"pvt", "pax_pvt_table_unit:ConnectNo:7,axis:1,count=3,return:0",
       [&] { pax_pvt_table_unit(kConn, 1, 3, t.time.data(), t.pos.data(), t.extra.data()); }},
      {"pts", "pax_pts_table_unit:ConnectNo:7,axis:1,count=1,return:2",
       [&] { pax_pts_table_unit(kConn, 1, 1, t.time.data(), t.pos.data(), t.extra.data()); }},
      {"pvts", "pax_pvts_table_unit:ConnectNo:7,axis:2,count=3,return:0",
       [&] { pax_pvts_table_unit(kConn, 2, 3, t.time.data(), t.pos.data(), 0, 0); }},
      {"pt", "pax_ptt_table_unit:ConnectNo:7,axis:0,count=3,return:17",
       [&] { pax_ptt_table_unit(kConn, 0, 3, t.time.data(), t.pos.data()); }},
      {"cam", "pax_cam_table_unit:ConnectNo:7,MasterAxisNo:0,SlaveAxisNo:1,Count:3,SrcMode:1,return:0",
       [&] { pax_cam_table_unit(kConn, 0, 1, 3, t.time.data(), t.pos.data(), 1); }},
      {"start", nullptr, [] {
         const uint16_t a[] = {1};
         pax_pvt_move(kConn, 1, a);
       }},
      {"cam move", nullptr, [] { pax_cam_move(kConn, 1); }},
  };
  expect_trace_lines(rows);
  pax_set_debug_mode(2);
  clear();
  double d = 0;
  long l = 0;
  uint16_t a = 0;
  // These calls answer 24 without contacting the controller. The count of 2 goes with pointers to
  // single variables, so the arrays must not be read either.
  EXPECT_EQ(pax_PvtTable(kConn, 0, 2, &d, &l, &d), 24);
  EXPECT_EQ(pax_PtsTable(kConn, 0, 2, &d, &l, &d), 24);
  EXPECT_EQ(pax_PvtsTable(kConn, 0, 2, &d, &l, 0, 0), 24);
  EXPECT_EQ(pax_PttTable(kConn, 0, 2, &d, &l), 24);
  EXPECT_EQ(pax_PvtMove(kConn, 1, &a), 24);
  EXPECT_TRUE(packets().empty());
}

}  // namespace
}  // namespace paxtest
