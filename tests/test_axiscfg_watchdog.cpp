// Watchdog and IO check through the fake controller: golden packets, one-byte event mask,
// connection check, readers against exact, short and empty replies, traces with the call name.
#include <limits>

#include "pax/pax_axis_config.h"
#include "test_motion_fixture.h"
#include "test_trace_lines.h"

namespace paxtest {
namespace {

// A NaN period is refused with code 2 before a packet is built, as the row that uses this expects.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The output variables live in the fixture so that the row lambdas, which capture this, can pass
// their addresses to a call and inspect them after it.
class Watchdog : public MotionTest {
 protected:
  uint16_t v[6] = {};
  uint8_t b2 = 0, b6 = 0;  // the IO check's one-byte outputs
  double period = 0;

  // Refills the outputs with values that no row expects to read back, so a field the call failed
  // to write shows up as 77 or 99. Rows that read put this in their preparation slot because the
  // fixture's variables are shared by the whole table.
  void outputs() {
    std::fill(std::begin(v), std::end(v), 77);
    b2 = b6 = 77;
    period = 99;
  }
};

TEST_F(Watchdog, PacketsAreGolden) {
  // A row holds its name, a preparation step, the call, the scripted replies, the exact packets
  // expected, the return code and a final check. An empty packet list means the call must be
  // refused locally: enable 256 gives 2 because its low byte is 0. The event mask is treated
  // differently, since 0x1FF is accepted and cut to 0xFF.
  const std::vector<Row> rows = {
      {"enable: f64 period at 6, u8 enable at 14", {}, [] { return pax_set_watchdog_enable(kConn, 0.5, 1); }, {},
       {packet(438, cat(le(0.5), {1}))}, 0, {}},
      {"enable with a NaN period", {}, [] { return pax_set_watchdog_enable(kConn, kNaN, 1); }, {}, {}, 2, {}},
      {"enable 256 would travel as 0", {}, [] { return pax_set_watchdog_enable(kConn, 0.5, 256); }, {}, {}, 2, {}},
      {"read: 15 bytes, payload zero", [this] { outputs(); },
       [this] { return pax_get_watchdog_enable(kConn, &period, &v[0]); }, {{439, 0, cat(le(2.5), {1})}},
       {packet(439, Bytes(9, 0))}, 0, [this] { EXPECT_EQ(period, 2.5); EXPECT_EQ(v[0], 1); }},
      {"indexed enable: u16 index, f64 at 8, u8 at 16", {},
       [] { return pax_set_watchdog_enable_extern(kConn, 3, 1.5, 1); }, {},
       {packet(418, cat(le(uint16_t{3}, 1.5), {1}))}, 0, {}},
      {"indexed read: 8 bytes", [this] { outputs(); },
       [this] { return pax_get_watchdog_enable_extern(kConn, 2, &period, &v[0]); }, {{419, 0, cat(le(0.25), {0})}},
       {packet(419, le(uint16_t{2}))}, 0, [this] { EXPECT_EQ(period, 0.25); EXPECT_EQ(v[0], 0); }},
      {"event mask 0x1FF travels as its low byte", {}, [] { return pax_set_watchdog_action_event(kConn, 0x1FF); }, {},
       {set8(174, 0, 0xFF)}, 0, {}},
      {"event mask read", [this] { outputs(); }, [this] { return pax_get_watchdog_action_event(kConn, &v[0]); },
       {{1, 0, le(uint32_t{0x21})}}, {get_setting(174, 0)}, 0, [this] { EXPECT_EQ(v[0], 0x21); }},
      {"a failed event mask read: 255 and its code", [this] { outputs(); },
       [this] { return pax_get_watchdog_action_event(kConn, &v[0]); }, {{1, 17, {}}}, {get_setting(174, 0)}, 17,
       [this] { EXPECT_EQ(v[0], 255); }},
      {"indexed event mask", {}, [] { return pax_set_watchdog_action_event_extern(kConn, 4, 3); }, {},
       {set8(174, 4, 3)}, 0, {}},
      {"indexed event mask read at index 2", [this] { outputs(); },
       [this] { return pax_get_watchdog_action_event_extern(kConn, 2, &v[0]); }, {{1, 0, le(uint32_t{6})}},
       {get_setting(174, 2)}, 0, [this] { EXPECT_EQ(v[0], 6); }},
      {"timer reset: 175 = 0", {}, [] { return pax_reset_watchdog_timer(kConn); }, {}, {set8(175, 0, 0)}, 0, {}},
      {"indexed timer reset", {}, [] { return pax_reset_watchdog_timer_extern(kConn, 5); }, {}, {set8(175, 5, 0)}, 0,
       {}},
      {"IO check: u16, u8, u16, u16, u16, u8", {},
       [] { return pax_set_io_check_control(kConn, 0x0102, 3, 0x0405, 0x0607, 0x0809, 10); }, {},
       {packet(440, {2, 1, 3, 5, 4, 7, 6, 9, 8, 10})}, 0, {}},
      {"IO check read: 16 bytes, payload zero", [this] { outputs(); },
       [this] { return pax_get_io_check_control(kConn, &v[0], &b2, &v[2], &v[3], &v[4], &b6); },
       {{441, 0, {2, 1, 3, 5, 4, 7, 6, 9, 8, 10}}}, {packet(441, Bytes(10, 0))}, 0,
       [this] {
         // Words are little-endian, so bytes 2, 1 read as 0x0102 and 5, 4 as 0x0405. v[1] and v[5]
         // take no part, because the second and sixth outputs are bytes and go to b2 and b6.
         EXPECT_EQ((std::vector<int>{v[0], b2, v[2], v[3], v[4], b6}),
                   (std::vector<int>{0x0102, 3, 0x0405, 0x0607, 0x0809, 10}));
       }},
      {"IO check stop: 176 = 0", {}, [] { return pax_stop_io_check_control(kConn); }, {}, {set8(176, 0, 0)}, 0, {}},
  };
  run(rows);
}

TEST_F(Watchdog, ConnectNo255IsRefusedBeforeAnyExchange) {
  uint16_t u = 0;
  uint8_t b = 0;
  double p = 0;
  // The initialiser makes the calls before anything is checked, so the empty request list below
  // covers them together. The readers share u, b and p since their values are not examined here.
  const int results[] = {
      pax_set_watchdog_enable(255, 1, 1),           pax_get_watchdog_enable(255, &p, &u),
      pax_set_watchdog_action_event(255, 1),        pax_get_watchdog_action_event(255, &u),
      pax_reset_watchdog_timer(255),                pax_set_watchdog_enable_extern(255, 0, 1, 1),
      pax_get_watchdog_enable_extern(255, 0, &p, &u), pax_set_watchdog_action_event_extern(255, 0, 1),
      pax_get_watchdog_action_event_extern(255, 0, &u), pax_reset_watchdog_timer_extern(255, 0),
      pax_set_io_check_control(255, 0, 0, 0, 0, 0, 0), pax_get_io_check_control(255, &u, &b, &u, &u, &u, &b),
      pax_stop_io_check_control(255),
  };
  for (const int rc : results) EXPECT_EQ(rc, 9);
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(Watchdog, ReadersAgainstExactShortAndEmptyReplies) {
  const auto reset = [this] { outputs(); };
  // Compares against the exact values outputs() wrote, including array elements that the call was
  // never given, so a stray write is noticed too.
  const auto untouched = [this] {
    EXPECT_EQ(period, 99.0);
    for (const uint16_t x : v) EXPECT_EQ(x, 77);
    EXPECT_EQ(b2, 77);
    EXPECT_EQ(b6, 77);
  };
  // Each entry gives the command, its exact payload, the reset, the call, the check for a good
  // reply and the check that nothing was written. Two entries go through the RVPAX_Motion names,
  // and the -1.0 shows that a reader passes on a negative period unchanged.
  const std::vector<Reader> readers = {
      {"watchdog", 439, cat(le(2.5), {1}), reset, [this] { return pax_get_watchdog_enable(kConn, &period, &v[0]); },
       [this] { EXPECT_EQ(period, 2.5); EXPECT_EQ(v[0], 1); }, untouched},
      {"indexed watchdog", 419, cat(le(-1.0), {1}), reset,
       [this] { return RVPAX_Motion_Get_Watchdog_Enable_Extern(kConn, 1, &period, &v[0]); },
       [this] { EXPECT_EQ(period, -1.0); }, untouched},
      {"IO check", 441, {2, 1, 3, 5, 4, 7, 6, 9, 8, 10}, reset,
       [this] { return RVPAX_Motion_Get_Io_Check_Control(kConn, &v[0], &b2, &v[2], &v[3], &v[4], &b6); },
       [this] { EXPECT_EQ(b6, 10); }, untouched},
  };
  check_readers(readers);
}

TEST_F(Watchdog, TraceLinesCarryTheCallName) {
  pax_set_debug_mode(0);  // failures only
  const auto lines = trace_messages(captured([] {
    pax_set_watchdog_action_event(300, 5);
    pax_reset_watchdog_timer_extern(300, 2);
    pax_set_watchdog_enable(kConn, 0.5, 1);  // succeeds: no line
  }));
  // The whole list is compared, so an extra line from the successful third call, or the two
  // failures in another order, would fail the test.
  const std::vector<std::string> expected = {
      "src/paxxxx,L:n,pax_set_watchdog_action_event:ConnectNo:300,event_mask:5,return:9\r",
      "src/paxxxx,L:n,pax_reset_watchdog_timer_extern:ConnectNo:300,index:2,return:9\r",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace paxtest
