// Handwheel through the fake controller: list packets and bounds, two-decimal ratios, set-ups,
// readers against exact, short and empty replies, older commands and axis-list trace lines.
#include <limits>

#include "pax/pax_axis_config.h"
#include "test_motion_fixture.h"
#include "test_trace_lines.h"

namespace paxtest {
namespace {

// Lets the rows below hand a setter a ratio that no scaling can turn into an integer. Both the
// list call and the single-axis set-up must answer 2 for it and send nothing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The ratio read answers a word, then the ratios.
Bytes ratio_reply(std::initializer_list<int32_t> ratios) {
  // The word holds the number of ratios and comes before the values. ratio_reply({123, -50}) gives
  // 02 00 00 00, 7B 00 00 00, CE FF FF FF, twelve bytes in all, which the reader turns into 1.23
  // and -0.5.
  Bytes b = le(uint32_t{static_cast<uint32_t>(ratios.size())});
  for (const int32_t r : ratios) put(b, r);
  return b;
}
// Seven payload bytes: two selectors, the count and four zeros. With the 6 bytes that come before
// any payload this makes the 13-byte request named in the table below.
Bytes ratio_request(uint8_t sel, uint8_t sel2, uint8_t n) { return packet(357, {sel, sel2, n, 0, 0, 0, 0}); }

// Fixture whose members serve as output arguments. They live here because the call and the check
// of a row are separate lambdas, and both reach the same storage through this.
class Handwheel : public MotionTest {
 protected:
  uint16_t a = 0, b = 0, c = 0, n = 0;
  // One byte carries the count in an axis-list reply, so 255 entries hold the longest list it can
  // announce.
  uint16_t list[255] = {};
  double ratios[255] = {};
  // Room for 64 integer ratios, the most a multi-axis read keeps. outputs() does not refill this
  // array.
  int32_t whole[64] = {};
  double d = 0;

  // Fills the outputs with marker values that the scripted replies do not produce: 77 for
  // integers, 99 for doubles. A check can then tell an output that was written, even with 0, from
  // one the call left alone. Run it before each call whose outputs are examined.
  void outputs() {
    a = b = c = n = 77;
    d = 99;
    std::fill(std::begin(list), std::end(list), 77);
    std::fill(std::begin(ratios), std::end(ratios), 99.0);
  }
};

TEST_F(Handwheel, ListPacketsAndTheirBounds) {
  // Static storage lets the lambdas below use these arrays without capturing them.
  static const uint16_t axes[] = {5, 1, 3};
  static const uint16_t wide[] = {5, 256, 3};
  // Times 100 these become 123.9, -50 and 57, expected on the wire as 123, -50 and 57. The last
  // one matters: 0.57 * 100 in double arithmetic falls just below 57, so cutting off the bare
  // product would give 56.
  static const double rs[] = {1.239, -0.5, 0.57};
  // 256 is the first count that no longer fits the one-byte count field; the arrays are that long
  // so the count matches real storage.
  static const uint16_t many[256] = {};
  static const double many_ratios[256] = {};
  // A row gives its name, a preparation step, the call, the scripted replies as command, status
  // and payload, the packets expected in order, the expected return code and a final check. An
  // empty packet list is itself a check: the call must refuse its arguments before sending
  // anything.
  const std::vector<Row> rows = {
      {"axis list: selector, count, one byte per axis", {},
       [] { return pax_handwheel_set_axislist(kConn, 2, 3, axes); }, {}, {packet(354, {2, 3, 5, 1, 3})}, 0, {}},
      {"an axis above 255 is refused", {}, [] { return pax_handwheel_set_axislist(kConn, 2, 3, wide); }, {}, {}, 2,
       {}},
      {"256 axes do not fit the count", {}, [] { return pax_handwheel_set_axislist(kConn, 0, 256, many); }, {}, {}, 2,
       {}},
      {"a missing list", {}, [] { return pax_handwheel_set_axislist(kConn, 0, 1, nullptr); }, {}, {}, 2, {}},
      {"ratios x 100 truncated, i32 from offset 9", {},
       [] { return pax_handwheel_set_ratiolist(kConn, 1, 255, 3, rs); }, {},
       {packet(356, cat({1, 255, 3}, le(int32_t{123}, int32_t{-50}, int32_t{57})))}, 0, {}},
      {"a NaN ratio: nothing sent", {}, [] {
         // The bad value comes second on purpose. Since no packet may go out, the whole list has
         // to be converted before the first byte is sent.
         const double bad[] = {1.0, kNaN};
         return pax_handwheel_set_ratiolist(kConn, 1, 255, 2, bad);
       },
       {}, {}, 2, {}},
      {"a ratio beyond i32 after scaling", {}, [] {
         // 3e7 * 100 is 3e9, above the i32 maximum of 2147483647.
         const double big[] = {3e7};
         return pax_handwheel_set_ratiolist(kConn, 1, 255, 1, big);
       },
       {}, {}, 2, {}},
      {"256 ratios", {}, [] { return pax_handwheel_set_ratiolist(kConn, 1, 255, 256, many_ratios); }, {}, {}, 2, {}},
      {"ratio read: 13 bytes, values / 100", [this] { outputs(); },
       [this] { return pax_handwheel_get_ratiolist(kConn, 0, 255, 2, ratios); },
       {{357, 0, ratio_reply({123, -50})}}, {ratio_request(0, 255, 2)}, 0,
       [this] { EXPECT_DOUBLE_EQ(ratios[0], 1.23); EXPECT_DOUBLE_EQ(ratios[1], -0.5); EXPECT_EQ(ratios[2], 99.0); }},
      {"ratio read of 256: 2", {}, [this] { return pax_handwheel_get_ratiolist(kConn, 0, 255, 256, ratios); }, {}, {},
       2, {}},
      {"modes and indices: two bytes", {}, [] {
         // The results are joined with OR, so one number covers three calls. Expected is 0 | 0 | 2
         // = 2: the first two calls send their packets, while mode 256 does not fit a byte and
         // sends none.
         const int r1 = pax_handwheel_set_mode(kConn, 1, 2);
         const int r2 = pax_handwheel_set_index(kConn, 3, 4);
         return r1 | r2 | pax_handwheel_set_mode(kConn, 256, 0);
       },
       {}, {packet(358, {1, 2}), packet(360, {3, 4})}, 2, {}},
      {"move with the low byte, stop without payload", {}, [] {
         // Unlike the mode setter, move does not refuse a value above 255. 0x1FE goes out as 0xFE
         // and the three calls still OR to 0.
         return pax_handwheel_move(kConn, 7) | pax_handwheel_stop(kConn) | pax_handwheel_move(kConn, 0x1FE);
       },
       {}, {packet(362, {7}), packet(363), packet(362, {0xFE})}, 0, {}},
      {"emergency level: bit 0 of 3", {}, [] { return pax_handwheel_set_emg_logic(kConn, 3); }, {},
       {set_packet(97, 0, uint32_t{1})}, 0, {}},
      {"emergency level read: bit 0", [this] { outputs(); }, [this] { return pax_handwheel_get_emg_logic(kConn, &a); },
       {{1, 0, le(uint32_t{2})}}, {get_setting(97, 0)}, 0, [this] { EXPECT_EQ(a, 0); }},
      {"a failed level read reports 1 and its code", [this] { outputs(); },
       [this] { return pax_handwheel_get_emg_logic(kConn, &a); }, {{1, 17, {}}}, {get_setting(97, 0)}, 17,
       [this] { EXPECT_EQ(a, 1); }},
      {"input read needs all three outputs", {}, [this] { return pax_handwheel_get_input(kConn, &a, nullptr, &c); },
       {}, {}, 2, {}},
      {"older set: u8, u8, u16", {}, [] { return RVPAX_Motion_HandWheel_Set(kConn, 1, 2, 0x0304); }, {},
       {packet(40, {1, 2, 4, 3})}, 0, {}},
      {"older enter", {}, [] { return RVPAX_Motion_HandWheel_Enter(kConn, 9); }, {}, {packet(41, {9})}, 0, {}},
  };
  run(rows);
}

TEST_F(Handwheel, SetUpsCheckFirstAndStopAtTheFirstFailure) {
  static const uint16_t axes[] = {4, 6};
  static const double rs[] = {2.5, 0.125};
  static const int32_t whole_ratios[] = {3, -2};
  // One more than the 64 axes a multi-axis set-up accepts.
  static const uint16_t many[65] = {};
  static const double many_ratios[65] = {};
  // The full single-axis sequence for axis 3, mode value 2 and multiplier 1.5, sent as 150. The
  // failure rows reuse its leading packets to show where the set-up stopped. The last argument of
  // the call, 9 in the first row, appears in none of them.
  const std::vector<Bytes> single = {packet(358, {2, 0}), packet(354, {0, 1, 3}),
                                     packet(356, cat({0, 255, 1}, le(int32_t{150})))};
  // Set-ups and reads treat failure differently. A set-up ends at the first refused packet and
  // returns that status. The single read still sends all three requests after a failed mode read,
  // returns 17 and leaves mode and multiplier alone, though the reserved output becomes 0. The
  // multi read needs its list to know how many ratios to request, so it ends there.
  const std::vector<Row> rows = {
      {"single axis: mode, list [axis], ratio", {},
       [] { return pax_set_handwheel_inmode_decimals(kConn, 3, 2, 1.5, 9); },
       {}, single, 0, {}},
      {"single axis, integer multiplier", {}, [] { return pax_set_handwheel_inmode(kConn, 3, 2, 7, 0); }, {},
       {packet(358, {2, 0}), packet(354, {0, 1, 3}), packet(356, cat({0, 255, 1}, le(int32_t{700})))}, 0, {}},
      {"a NaN multiplier: nothing sent", {}, [] { return pax_set_handwheel_inmode_decimals(kConn, 3, 2, kNaN, 0); },
       {}, {}, 2, {}},
      {"axis 256: nothing sent", {}, [] { return pax_set_handwheel_inmode_decimals(kConn, 256, 2, 1.0, 0); }, {}, {},
       2, {}},
      {"a refused mode stops the set-up", {}, [] { return pax_set_handwheel_inmode_decimals(kConn, 3, 2, 1.5, 0); },
       {{358, 17, {}}}, {single[0]}, 17, {}},
      {"a refused list stops before the ratio", {},
       [] { return pax_set_handwheel_inmode_decimals(kConn, 3, 2, 1.5, 0); },
       {{354, 5, {}}}, {single[0], single[1]}, 5, {}},
      {"multi axis: mode, list, ratios", {},
       [] { return pax_set_handwheel_inmode_extern_decimals(kConn, 1, 2, axes, rs); }, {},
       {packet(358, {1, 0}), packet(354, {0, 2, 4, 6}), packet(356, cat({0, 255, 2}, le(int32_t{250}, int32_t{12})))},
       0, {}},
      {"multi axis, integer ratios", {},
       [] { return pax_set_handwheel_inmode_extern(kConn, 1, 2, axes, whole_ratios); },
       {},
       {packet(358, {1, 0}), packet(354, {0, 2, 4, 6}), packet(356, cat({0, 255, 2}, le(int32_t{300}, int32_t{-200})))},
       0, {}},
      {"65 axes: nothing sent", {},
       [] { return pax_set_handwheel_inmode_extern_decimals(kConn, 1, 65, many, many_ratios); },
       {}, {}, 2, {}},
      {"65 integer axes: nothing sent", {}, [] {
         static const int32_t r[65] = {};
         return pax_set_handwheel_inmode_extern(kConn, 1, 65, many, r);
       },
       {}, {}, 2, {}},
      {"multi axis on connect_no 255: 9", {},
       [] { return pax_set_handwheel_inmode_extern_decimals(255, 1, 2, axes, rs); },
       {}, {}, 9, {}},
      {"single read: mode, list, one ratio; reserved 0", [this] { outputs(); },
       [this] { return pax_get_handwheel_inmode_decimals(kConn, 0, &a, &d, &ratios[0]); },
       {{359, 0, {3, 1}}, {355, 0, {1, 5}}, {357, 0, ratio_reply({199})}},
       {packet(359), packet(355, {0}), ratio_request(0, 255, 1)}, 0,
       [this] { EXPECT_EQ(a, 3); EXPECT_DOUBLE_EQ(d, 1.99); EXPECT_EQ(ratios[0], 0.0); }},
      {"single read with an integer multiplier truncates", [this] { outputs(); },
       [this] {
         // The integer multiplier needs its own int32_t, copied to whole[0] for the later check. A
         // reply of 199 means 1.99 and arrives as 1. The null last argument is accepted here.
         int32_t m = 77;
         const int rc = pax_get_handwheel_inmode(kConn, 0, &a, &m, nullptr);
         whole[0] = m;
         return rc;
       },
       {{359, 0, {3, 1}}, {355, 0, {0}}, {357, 0, ratio_reply({199})}},
       {packet(359), packet(355, {0}), ratio_request(0, 255, 1)}, 0, [this] { EXPECT_EQ(whole[0], 1); }},
      {"a failed mode read is reported though the others run", [this] { outputs(); },
       [this] { return pax_get_handwheel_inmode_decimals(kConn, 0, &a, &d, &ratios[0]); },
       {{359, 17, {}}, {355, 0, {0}}, {357, 0, ratio_reply({100})}},
       {packet(359), packet(355, {0}), ratio_request(0, 255, 1)}, 17,
       [this] { EXPECT_EQ(a, 77); EXPECT_EQ(d, 99.0); EXPECT_EQ(ratios[0], 0.0); }},
      {"multi read keeps 64 of a longer list and reads as many ratios", [this] { outputs(); },
       [this] { return pax_get_handwheel_inmode_extern_decimals(kConn, &a, &n, list, ratios); },
       {{359, 0, {4, 0}}, {355, 0, cat({70}, Bytes(70, 9))}, {357, 0, cat(le(uint32_t{64}), Bytes(256, 0))}},
       {packet(359), packet(355, {0}), ratio_request(0, 255, 64)}, 0,
       [this] {
         EXPECT_EQ(a, 4);
         // The reply announces 70 axes, but 64 are stored and the ratio request asks for 64. Index
         // 63 is the last one written and index 64 must keep its marker.
         EXPECT_EQ(n, 64);
         EXPECT_EQ(list[63], 9);
         EXPECT_EQ(list[64], 77);
         EXPECT_EQ(ratios[63], 0.0);
         EXPECT_EQ(ratios[64], 99.0);
       }},
      {"multi read without its list stops before the ratios", [this] { outputs(); },
       [this] { return pax_get_handwheel_inmode_extern(kConn, &a, &n, list, whole); }, {{359, 0, {0, 0}}, {355, 3, {}}},
       {packet(359), packet(355, {0})}, 3, [this] { EXPECT_EQ(n, 77); EXPECT_EQ(list[0], 77); }},
  };
  run(rows);
}

TEST_F(Handwheel, ReadersAgainstExactShortAndEmptyReplies) {
  const auto reset = [this] { outputs(); };
  // Covers the scalar outputs only; the list and ratio readers bring their own checks for their
  // arrays.
  const auto untouched = [this] { EXPECT_EQ(a, 77); EXPECT_EQ(b, 77); EXPECT_EQ(c, 77); EXPECT_EQ(n, 77); };
  // Each entry holds the command, an exact reply, the reset, the call, the check after success and
  // the check after a failed read. Readers must not store part of a reply that is too short.
  const std::vector<Reader> readers = {
      {"mode", 359, {1, 2}, reset, [this] { return pax_handwheel_get_mode(kConn, &a, &b); },
       [this] { EXPECT_EQ(a, 1); EXPECT_EQ(b, 2); }, untouched},
      {"indices", 361, {3, 4}, reset, [this] { return pax_handwheel_get_index(kConn, &a, &b); },
       [this] { EXPECT_EQ(a, 3); EXPECT_EQ(b, 4); }, untouched},
      {"input bytes", 368, {5, 6, 7}, reset, [this] { return pax_handwheel_get_input(kConn, &a, &b, &c); },
       [this] { EXPECT_EQ(a, 5); EXPECT_EQ(b, 6); EXPECT_EQ(c, 7); }, untouched},
      {"axis list: the count it announces", 355, {3, 8, 9, 10}, reset,
       [this] { return pax_handwheel_get_axislist(kConn, 1, &n, list); },
       [this] { EXPECT_EQ(n, 3); EXPECT_EQ(list[2], 10); EXPECT_EQ(list[3], 77); },
       [this] { EXPECT_EQ(n, 77); EXPECT_EQ(list[0], 77); }},
      {"ratios", 357, ratio_reply({250, -1}), reset,
       [this] { return pax_handwheel_get_ratiolist(kConn, 1, 2, 2, ratios); },
       [this] { EXPECT_DOUBLE_EQ(ratios[0], 2.5); EXPECT_DOUBLE_EQ(ratios[1], -0.01); },
       [this] { EXPECT_EQ(ratios[0], 99.0); EXPECT_EQ(ratios[1], 99.0); }},
      {"older configuration", 39, cat(le(uint16_t{0x0201}), {3}), reset,
       [this] {
         // The call wants a uint8_t while the fixture holds uint16_t. Starting at 77 and copying
         // to b lets the shared untouched check cover this output as well.
         uint8_t flag = 77;
         const int rc = RVPAX_Motion_HandWheel_GetConfig(kConn, 1, &a, &flag);
         b = flag;
         return rc;
       },
       [this] { EXPECT_EQ(a, 0x0201); EXPECT_EQ(b, 3); }, untouched},
  };
  check_readers(readers);
  fake.on_reply(368, 0, {1, 2, 3, 4});  // more than the three input bytes
  // Restores the markers the readers above overwrote; otherwise the check on a after the failed
  // call would prove nothing.
  outputs();
  EXPECT_EQ(pax_handwheel_get_input(kConn, &a, &b, &c), 100);
  EXPECT_EQ(a, 77);
  EXPECT_EQ(pax_handwheel_get_axislist(kConn, 1, nullptr, list), 2);
  // The selector travels as one byte, so 256 is refused like a missing count pointer.
  EXPECT_EQ(pax_handwheel_get_axislist(kConn, 256, &n, list), 2);
  fake.on_reply(355, 0, {2, 8, 9});
  EXPECT_EQ(pax_handwheel_get_axislist(kConn, 1, &n, nullptr), 0);  // the count alone
  EXPECT_EQ(n, 2);
}

TEST_F(Handwheel, OnlyTheAxisListWritesTraceLines) {
  pax_set_debug_mode(1);
  const uint16_t axes[] = {5, 1};
  double r = 1;
  // Four calls run while output is captured, each a different kind of command. Comparing the whole
  // list of messages shows that the last three add no line.
  const auto lines = trace_messages(captured([&] {
    pax_handwheel_set_axislist(kConn, 2, 2, axes);
    pax_handwheel_set_ratiolist(kConn, 0, 255, 1, &r);
    pax_handwheel_set_mode(kConn, 1, 0);
    pax_handwheel_stop(kConn);
  }));
  // The axis list writes one summary line with its arguments and result, then one line per axis in
  // list order. Each message keeps its trailing carriage return.
  const std::vector<std::string> expected = {
      "src/paxxxx,L:n,pax_handwheel_set_axislist:ConnectNo:7,AxisSelIndex:2,AxisNum:2,return:0\r",
      "AxisList[0]:5\r",
      "AxisList[1]:1\r",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace paxtest
