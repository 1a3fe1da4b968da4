// Program control, G-code files and the PLC program through the fake controller: one row per
// call with the request it must send, the reply the fake gives, the result and the outputs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "test_files_helpers.h"

namespace paxtest {
namespace {

// Drives the API calls for program control, G-code files and the PLC against a scripted fake
// controller and compares the raw request bytes, return codes and output variables. Most tests
// build a table of these rows and hand it to run(), which scripts the reply, makes the call,
// compares what was sent and then runs the row's own check. Rows capture the test's local
// variables by reference, so the outputs of one row are still there in the next and the order of
// rows can matter. The remaining tests look at buffer limits or capture the debug trace from
// standard output with traced().
struct Row {
  const char* what;
  std::function<int()> call;
  // Zero also means no reply is scripted, so such a row covers a call that must be decided
  // locally, for example a null pointer refused with 2 or connection 255 refused with 9.
  uint16_t command;  // the one request expected; 0: nothing is sent
  // Rows are filled by position, so a later field can be given only when the ones before it are
  // too; that is why refused calls spell out two empty braces before their return code.
  Bytes request{};   // its payload
  Bytes reply{};     // the fake's reply payload
  // The value the API call must return. It differs from the controller's own result where the
  // library rejects a reply, as with 100 for one that is too long or 503 for one that is too
  // short.
  int rc = 0;
  // The default is an empty lambda instead of an empty std::function, because run() calls it for
  // each row and calling an empty std::function throws.
  std::function<void()> check = [] {};
  // Sits last because few rows need it. A failing controller is modelled by setting it together
  // with rc, as in the row where 17 is answered and 17 must come back.
  int32_t result = 0;  // the fake's result
};

// Adds the terminating NUL, so str0("ok") is three bytes. Use it where the NUL is part of the
// payload and text_bytes alone where it is not; the payload comparison is exact.
Bytes str0(const std::string& s) { return cat(text_bytes(s), Bytes{0}); }

// Name T explicitly at the call, since it sets the width of each element: a bare list of literals
// would be deduced as int.
template <class T>
Bytes words(std::initializer_list<T> v) {
  Bytes b;
  for (T x : v) put(b, x);
  return b;
}

class ProgramTest : public FilesTest {
 protected:
  // Runs the rows in order against the one fake of the fixture. Expectations are non-fatal, so a
  // failing row does not stop the later ones, though they may then see outputs it left wrong.
  void run(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      // Adds the row's label to each failure message raised in this iteration, including those
      // from row.check(), which would otherwise not tell which row failed.
      SCOPED_TRACE(row.what);
      // Requests of earlier rows have to go first, otherwise the count of exactly one below would
      // include them.
      fake.clear_requests();
      if (row.command != 0) {
        // The lambda captures copies and not the row itself: callers pass a temporary list, so a
        // reference would dangle if the lambda were called after run() has returned.
        const Bytes payload = row.reply;
        const int32_t result = row.result;
        fake.on(row.command, [payload, result](const Request& r) { return reply(r, result, payload); });
      }
      EXPECT_EQ(row.call(), row.rc);
      const auto reqs = fake.requests();
      // For command 0 this proves that the call was refused or answered without any traffic, which
      // the return code alone would not show.
      EXPECT_EQ(reqs.size(), row.command == 0 ? 0u : 1u);
      // EXPECT_EQ carries on after a failure, so the size is tested again before reqs[0] is read;
      // with no request recorded the index would be out of range.
      if (row.command != 0 && reqs.size() == 1) {
        EXPECT_EQ(reqs[0].command, row.command);
        EXPECT_EQ(reqs[0].payload(), row.request);
      }
      // Comes after the call because it reads the variables the call has filled in.
      row.check();
    }
  }
  // Returns only what is printed while the given calls run. Debug mode is switched on for that
  // time and off again afterwards, so tracing does not carry over into other tests.
  std::string traced(const std::function<void()>& calls) {
    pax_set_debug_mode(1);
    testing::internal::CaptureStdout();
    calls();
    std::string out = testing::internal::GetCapturedStdout();
    pax_set_debug_mode(0);
    return out;
  }
};

// Short name to keep the rows readable. The expected traces further down show this connection as
// ConnectNo:12, so a different kConn means changing those strings as well.
constexpr uint16_t C = FilesTest::kConn;

// ---- the controller's program ----

TEST_F(ProgramTest, BasicProgramRows) {
  // Starts at a value the fake never replies with, so a call that returns 0 but forgets to store
  // the state is noticed.
  int16_t state = -1;
  uint32_t line = 0;
  char text[64] = {};
  // Eight bytes more than the API may use, so that a write past PAX_SUB_LINE_SIZE lands in memory
  // the test owns and can inspect.
  char sub[PAX_SUB_LINE_SIZE + 8];
  char messages[4096] = {};
  uint32_t count = 0;
  PaxSysMaxInfo max_info{};
  // The second number needs more than 16 bits. The request carries one count byte and then two
  // bytes per line, so 0x10002 goes out as 2, 0. The single count byte is also why 256 lines are
  // refused; the array has only three entries, so that refusal must come before the list is read.
  const int32_t lines[] = {1, 0x10002, 3};
  const Bytes limit_bytes = words<uint16_t>({1, 2, 3, 4});
  run({
      {"run", [] { return pax_basic_run(C); }, 305, {0}},
      {"pause", [] { return pax_basic_pause(C); }, 307, {0}},
      {"stop", [] { return pax_basic_stop(C); }, 308, {0}},
      {"continue", [] { return pax_basic_continue_run(C); }, 310, {0}},
      {"state", [&] { return pax_basic_state(C, &state); }, 300, {0}, {5}, 0, [&] { EXPECT_EQ(state, 5); }},
      {"delete", [] { return pax_basic_delete_file(C); }, 313, {0}},
      {"break lines, low 16 bits", [&] { return pax_basic_break_info(C, lines, 3); }, 331, {3, 1, 0, 2, 0, 3, 0}},
      {"break lines: 256 do not fit the count", [&] { return pax_basic_break_info(C, lines, 256); }, 0, {}, {}, 2},
      {"break lines: null list", [] { return pax_basic_break_info(C, nullptr, 1); }, 0, {}, {}, 2},
      {"step over", [] { return pax_basic_step_over(C); }, 332, {}},
      {"step run", [] { return pax_basic_step_run(C); }, 333, {}},
      {"current line", [&] { return pax_basic_current_line(C, &line); }, 334, {0},
       cat(le(uint16_t{42}), Bytes(1500, 'x')), 0, [&] { EXPECT_EQ(line, 42u); }},
      {"current line: reply without the number", [&] { return pax_basic_current_line(C, &line); }, 334, {0}, {7}, 503},
      {"command", [&] { return pax_basic_command(C, "PRINT 1", text, sizeof text); }, 316, str0("PRINT 1"), str0("ok"),
       0, [&] { EXPECT_STREQ(text, "ok"); }},
      {"command: answer too long", [&] { return pax_basic_command(C, "X", text, 4); }, 316, str0("X"), str0("long"), 100},
      {"limits", [&] { return pax_basic_get_maxspecs(C, &max_info); }, 324, {},
       cat(limit_bytes, le(uint32_t{5}, uint16_t{6}, uint16_t{7}, uint16_t{8}, uint16_t{9}, uint16_t{10}, uint16_t{11},
                          uint32_t{12}, uint32_t{13})),
       0, [&] {
         // Checks the last element of each group in the reply: four 16-bit words 1 to 4, one
         // 32-bit 5, six 16-bit words 6 to 11, two 32-bit words 12 and 13. A group of the wrong
         // length or width would shift at least one of these values.
         EXPECT_EQ(max_info.word16_a[3], 4);
         EXPECT_EQ(max_info.word32_a, 5u);
         EXPECT_EQ(max_info.word16_b[5], 11);
         EXPECT_EQ(max_info.word32_b[1], 13u);
       }},
      {"limits: null record", [] { return pax_basic_get_maxspecs(C, nullptr); }, 0, {}, {}, 2},
      {"sub-program line", [&] { return pax_basic_get_sub_program_line(C, "sub1", sub); }, 5500, str0("sub1"),
       str0("line 3"), 0, [&] { EXPECT_STREQ(sub, "line 3"); }},
      {"sub-program line cut to its area", [&] {
         std::memset(sub, '#', sizeof sub);
         return pax_basic_get_sub_program_line(C, "s", sub);
       }, 5500, str0("s"), Bytes(300, 'y'), 0, [&] {
         // The reply is 300 characters with no NUL, so the library has to cut it and put the
         // terminator in the last byte of the area. The next line shows that the byte just after
         // the area was not touched.
         EXPECT_EQ(std::strlen(sub), PAX_SUB_LINE_SIZE - 1u);
         EXPECT_EQ(sub[PAX_SUB_LINE_SIZE], '#');
       }},
      {"messages", [&] { return pax_basic_message(C, messages, sizeof messages, &count); }, 325, {},
       cat(Bytes{1}, text_bytes("hi")), 0, [&] {
         // The reply has three bytes but the count is 2: the leading byte is not part of the text
         // and is neither copied nor counted.
         EXPECT_EQ(count, 2u);
         EXPECT_EQ(std::string(messages, 2), "hi");
       }},
      {"controller error passes through", [&] { return pax_basic_state(C, &state); }, 300, {0}, {}, 17, [] {}, 17},
  });
}

TEST_F(ProgramTest, CurrentRunLineTextIsBounded) {
  fake.on(334, [](const Request& r) { return reply_ok(r, cat(le(uint16_t{9}), Bytes(2000, 'L'))); });
  // The marks behind PAX_CUR_LINE_SIZE reveal an overrun, and the 2000 characters in the reply are
  // there to provoke one.
  std::string text(PAX_CUR_LINE_SIZE + 8, '#');
  uint32_t line = 0;
  // Fatal on failure, since the checks below are about the line number and text that only a
  // successful call delivers.
  ASSERT_EQ(RVPAX_ReadCurRunLine(C, 0, &line, text.data()), 0);
  EXPECT_EQ(line, 9u);
  EXPECT_EQ(std::strlen(text.c_str()), PAX_CUR_LINE_SIZE - 1u);
  EXPECT_EQ(text[PAX_CUR_LINE_SIZE], '#');
  // Both outputs are mandatory here: leaving out either one gives 2.
  EXPECT_EQ(RVPAX_ReadCurRunLine(C, 0, nullptr, text.data()), 2);
  EXPECT_EQ(RVPAX_ReadCurRunLine(C, 0, &line, nullptr), 2);
}

TEST_F(ProgramTest, BasicStateTracesOnlyFailures) {
  fake.on(300, [](const Request& r) { return reply_ok(r, Bytes{1}); });
  int16_t state = 0;
  // The first call succeeds and must leave no trace line; the second uses connection 255, which is
  // refused with 9.
  const std::string out = traced([&] {
    pax_basic_state(C, &state);
    pax_basic_state(255, &state);
  });
  EXPECT_EQ(out.find("ConnectNo:12"), std::string::npos) << out;
  // State is traced as 0 although the successful call before it left 1 in the variable, so the
  // line for a refused call does not show the caller's old value.
  EXPECT_NE(out.find("pax_basic_state: ConnectNo:255,State:0,return:9\r\n"), std::string::npos) << out;
}

// ---- G-code files ----

TEST_F(ProgramTest, GcodeFileAndExecutionRows) {
  // Starts at 9 so that a flag the call never stored cannot pass for 0 or 1.
  uint8_t exists = 9;
  int32_t value = 0;
  int16_t value16 = 0;
  char name[PAX_GCODE_ID_NAME_SIZE] = {};
  int32_t first = -1;
  int32_t second = -1;
  int32_t third = -1;
  // Three entries, matching the three words the profile call requires; a reply that announces two
  // is refused with 2.
  int32_t profile[3] = {-1, -1, -1};
  int16_t state = -1;
  uint32_t line = 0;
  char text[PAX_CUR_LINE_SIZE] = {};
  // Several commands are shared with the controller's own program and told apart by the first
  // payload byte: state, pause, stop and start send 1 here where the rows above send 0, and the
  // step calls send 2. File names travel without a NUL in 311, 313 and 345 but with one in 5026.
  run({
      {"check: exists", [&] { return pax_gcode_check_file(C, "a.nc", &exists, &value); }, 311, text_bytes("a.nc"),
       le(int32_t{7}), 0, [&] {
         // The number in the reply decides the flag: 7 means the file exists and is handed on as
         // the value, while -1 in the next row means it is missing. Both cases return 0, so
         // callers have to look at the flag.
         EXPECT_EQ(exists, 1);
         EXPECT_EQ(value, 7);
       }},
      {"check: missing", [&] { return pax_gcode_check_file(C, "a.nc", &exists, &value); }, 311, text_bytes("a.nc"),
       le(int32_t{-1}), 0, [&] { EXPECT_EQ(exists, 0); }},
      {"delete", [] { return pax_gcode_delete_file(C, "a.nc"); }, 313, text_bytes("a.nc")},
      {"clear", [] { return pax_gcode_clear_file(C); }, 314, {1}},
      {"first", [&] { return pax_gcode_get_first_file(C, name, &value); }, 312, {0, 0}, cat(le(int32_t{3}), str0("f.nc")),
       0, [&] {
         // First, next and current all use command 312 and differ only in a two-byte selector: 0,
         // then FF FF, then FE FF. The reply is a 32-bit number followed by the name.
         EXPECT_STREQ(name, "f.nc");
         EXPECT_EQ(value, 3);
       }},
      {"next", [&] { return pax_gcode_get_next_file(C, name, &value); }, 312, {0xFF, 0xFF}, cat(le(int32_t{4}), str0("g"))},
      {"current, value cut to 16 bits", [&] { return pax_gcode_get_current_file(C, name, &value16); }, 312, {0xFE, 0xFF},
       cat(le(int32_t{0x12345}), str0("h")), 0, [&] { EXPECT_EQ(value16, 0x2345); }},
      {"select", [] { return pax_gcode_set_current_file(C, "b.nc"); }, 345, text_bytes("b.nc")},
      {"check id", [&] { return pax_gcode_check_file_id(C, 9, name, &first, &second); }, 5025, {9},
       cat(le(uint32_t{4}, int32_t{11}, int32_t{22}), Bytes{'a', 'b', 0, 0, 0, 0, 0, 0}), 0, [&] {
         // The leading 4 counts 32-bit words: two numbers and two words of name, here "ab" padded
         // to eight bytes. In the next row 100 words leave 98 for the name, 98 * 4 = 392
         // characters with no NUL among them, so the library must add one. A count below two
         // cannot hold the numbers and gives 503.
         EXPECT_EQ(first, 11);
         EXPECT_EQ(second, 22);
         EXPECT_STREQ(name, "ab");
       }},
      {"check id: name filling every word", [&] { return pax_gcode_check_file_id(C, 1, name, nullptr, nullptr); }, 5025,
       {1}, cat(le(uint32_t{100}, int32_t{0}, int32_t{0}), Bytes(392, 'n')), 0,
       [&] { EXPECT_EQ(std::strlen(name), 392u); }},
      {"check id: fewer than two words", [&] { return pax_gcode_check_file_id(C, 1, name, &first, &second); }, 5025, {1},
       le(uint32_t{1}, int32_t{5}), 503},
      {"check name", [&] { return pax_gcode_check_file_name(C, "a.nc", &value16, &second, &third); }, 5026, str0("a.nc"),
       le(int32_t{0x10005}, int32_t{6}, int32_t{7}), 0, [&] {
         // The first output is 16 bits wide, so 0x10005 from the reply arrives as 5.
         EXPECT_EQ(value16, 5);
         EXPECT_EQ(second, 6);
         EXPECT_EQ(third, 7);
       }},
      {"check name: outputs stored on failure", [&] { return pax_gcode_check_file_name(C, "a", &value16, &second, &third); },
       5026, str0("a"), {}, 3, [&] {
         // The row before left 5, 6 and 7 in these variables, so the zeros prove that the outputs
         // are overwritten even when the controller reports an error, here 3.
         EXPECT_EQ(value16, 0);
         EXPECT_EQ(second, 0);
         EXPECT_EQ(third, 0);
       }, 3},
      {"check name: reply longer than 12", [&] { return pax_gcode_check_file_name(C, "a", nullptr, nullptr, nullptr); },
       5026, str0("a"), Bytes(13, 1), 100},
      {"file profile", [&] { return pax_gcode_get_file_profile(C, profile); }, 346, {},
       le(uint32_t{3}, int32_t{1}, int32_t{2}, int32_t{3}), 0, [&] { EXPECT_EQ(profile[2], 3); }},
      {"file profile: two words", [&] {
         // The row before stored 1 here. Resetting it shows that a reply with only two words
         // leaves the caller's array alone.
         profile[0] = -1;
         return pax_gcode_get_file_profile(C, profile);
       }, 346, {}, le(uint32_t{2}, int32_t{1}, int32_t{2}), 2, [&] { EXPECT_EQ(profile[0], -1); }},
      {"start", [] { return pax_gcode_start(C); }, 310, {1}},
      {"pause", [] { return pax_gcode_pause(C); }, 307, {1}},
      {"stop", [] { return pax_gcode_stop(C); }, 308, {1}},
      {"state", [&] { return pax_gcode_state(C, &state); }, 300, {1}, {4}, 0, [&] { EXPECT_EQ(state, 4); }},
      {"step state", [&] { return pax_gcode_get_step_state(C, &state); }, 300, {2}, {1}, 0, [&] { EXPECT_EQ(state, 1); }},
      {"set step state", [] { return pax_gcode_set_step_state(C, 1); }, 2, le(uint16_t{10027}, uint16_t{0}, uint32_t{1})},
      {"step line", [&] { return pax_gcode_get_current_line(C, &line, text); }, 334, {2}, cat(le(uint16_t{8}), str0("G1")),
       0, [&] {
         // The line number takes the first two bytes of the reply and the text follows directly
         // after it.
         EXPECT_EQ(line, 8u);
         EXPECT_STREQ(text, "G1");
       }},
      {"line", [&] { return pax_gcode_get_line(C, 7, text); }, 5007, {7, 0}, str0("G01 X1"), 0,
       [&] { EXPECT_STREQ(text, "G01 X1"); }},
      {"line: 100 bytes without NUL are cut", [&] { return pax_gcode_get_line(C, 7, text); }, 5007, {7, 0}, Bytes(100, 'g'),
       0, [&] { EXPECT_EQ(std::strlen(text), PAX_GCODE_LINE_SIZE - 1u); }},
      {"line: reply over 100", [&] { return pax_gcode_get_line(C, 7, text); }, 5007, {7, 0}, Bytes(101, 'g'), 100},
      {"stop reason", [] { return pax_gcode_stop_reason(C); }, 0, {}},
      {"stop reason above 254", [] { return pax_gcode_stop_reason(255); }, 0, {}, {}, 9},
      {"above 254", [&] { return pax_gcode_get_first_file(255, name, &value); }, 0, {}, {}, 9},
  });
}

TEST_F(ProgramTest, GcodeCurrentLineTraceUsesTheFullWidthColon) {
  fake.on(334, [](const Request& r) { return reply_ok(r, cat(le(uint16_t{12}), str0("G02"))); });
  uint32_t line = 0;
  char text[PAX_CUR_LINE_SIZE];
  const std::string out = traced([&] {
    EXPECT_EQ(pax_gcode_current_line(C, &line, text), 0);
    // Null outputs are refused with 2, yet the call is still traced; the trace then has to show 0
    // and (null) instead of reading through the pointers.
    EXPECT_EQ(pax_gcode_current_line(C, nullptr, nullptr), 2);
  });
  // The three escaped bytes are the UTF-8 form of U+FF1A. A hex escape swallows all hex digits
  // that follow it, so it ends here only because G is not one; text starting with a digit or A to
  // F would need a split literal.
  EXPECT_NE(out.find("pax_gcode_current_line: ConnectNo:12,line:12,pCurLine\xEF\xBC\x9AG02,return:0\r\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("pax_gcode_current_line: ConnectNo:12,line:0,pCurLine\xEF\xBC\x9A(null),return:2\r\n"), std::string::npos)
      << out;
  // The payload byte 1 selects the G-code program; the same command sends 0 for the controller's
  // own program and 2 for stepping.
  EXPECT_EQ(fake.requests_for(334).at(0).payload(), Bytes{1});
}

TEST_F(ProgramTest, GcodeEditingRows) {
  // Only two words exist, so the row with count 0x10001 also shows that the count is refused
  // before the array is read. Cut to 16 bits that count would be 1 and look valid.
  const uint32_t two[] = {0xA1, 0xB2};
  uint32_t count = 0;
  uint32_t array[100] = {};
  uint8_t data[100] = {};
  uint16_t length = 0;
  const uint32_t record[6] = {1, 2, 3, 4, 5, 6};
  uint32_t got[6] = {};
  // The -1 entries mark what was not written; the speed profile row passes null for two of the six
  // pointers.
  float v[6] = {-1, -1, -1, -1, -1, -1};
  // Together with the 52-character name this probes the limit for copying: 51 + 51 = 102
  // characters are accepted, 51 + 52 = 103 are refused. The '>' that joins the names is not
  // counted, and because it is the separator a name containing it is refused too.
  const std::string fifty_one(51, 'f');
  const std::string fifty_two(52, 'f');
  run({
      {"add", [] { return pax_gcode_add_line(C, "G00"); }, 5000, str0("G00")},
      {"add: null text", [] { return pax_gcode_add_line(C, nullptr); }, 0, {}, {}, 2},
      {"add words", [&] { return pax_gcode_add_line_array(C, 2, two); }, 5001, words<uint32_t>({0xA1, 0xB2})},
      {"insert", [] { return pax_gcode_insert_line(C, 5, "G1"); }, 5002, cat(le(uint32_t{5}), str0("G1"))},
      {"insert words", [&] { return pax_gcode_insert_line_array(C, 5, 2, two); }, 5003, words<uint32_t>({5, 0xA1, 0xB2})},
      {"modify", [] { return pax_gcode_modify_line(C, 6, "G2"); }, 5004, cat(le(uint32_t{6}), str0("G2"))},
      {"modify words", [&] { return pax_gcode_modify_line_array(C, 6, 1, two); }, 5005, words<uint32_t>({6, 0xA1})},
      {"modify words: count beyond any packet", [&] { return pax_gcode_modify_line_array(C, 6, 0x10001, two); }, 0, {}, {},
       2},
      {"delete", [] { return pax_gcode_delete_line(C, 9); }, 5006, le(uint32_t{9})},
      {"line words", [&] { return pax_gcode_get_line_array(C, 3, &count, array); }, 5008, le(uint32_t{3}),
       le(uint32_t{2}, uint32_t{7}, uint32_t{8}), 0, [&] {
         // The first word of the reply is the number of words that follow, and it is returned
         // separately from the array.
         EXPECT_EQ(count, 2u);
         EXPECT_EQ(array[1], 8u);
       }},
      {"create", [] { return pax_gcode_create_file(C, "x.nc"); }, 5020, str0("x.nc")},
      {"save", [] { return pax_gcode_save_file(C, "x.nc"); }, 5021, str0("x.nc")},
      {"copy", [] { return pax_gcode_copy_file(C, "a.nc", "b.nc"); }, 5022, str0("a.nc>b.nc")},
      {"rename", [] { return pax_gcode_rename_file(C, "a.nc", "c.nc"); }, 5027, str0("a.nc>c.nc")},
      {"copy: 102 characters together", [&] { return pax_gcode_copy_file(C, fifty_one.c_str(), fifty_one.c_str()); },
       5022, str0(fifty_one + ">" + fifty_one)},
      {"copy: 103 characters", [&] { return pax_gcode_copy_file(C, fifty_one.c_str(), fifty_two.c_str()); }, 0, {}, {}, 2},
      {"rename: '>' in a name", [] { return pax_gcode_rename_file(C, "a>b", "c"); }, 0, {}, {}, 2},
      {"delete id", [] { return pax_gcode_delete_fileid(C, 0x1020304); }, 5023, le(uint32_t{0x1020304})},
      {"file id data", [&] { return pax_gcode_get_fileid(C, 4, data, &length); }, 5024, {4, 0}, {9, 8, 7, 6, 5}, 0, [&] {
         // This reply has no count in front: the length is simply the number of bytes received,
         // with 100 as the most the call accepts.
         EXPECT_EQ(length, 5);
         EXPECT_EQ(data[4], 5);
       }},
      {"file id data over 100", [&] { return pax_gcode_get_fileid(C, 4, data, &length); }, 5024, {4, 0}, Bytes(101, 1), 100},
      {"start position", [&] { return pax_gcode_set_start_position(C, 2, record); }, 5028,
       words<uint32_t>({2, 1, 2, 3, 4, 5, 6})},
      {"start position: null record", [] { return pax_gcode_set_start_position(C, 2, nullptr); }, 0, {}, {}, 2},
      {"get start position", [&] { return pax_gcode_get_start_position(C, 2, got); }, 5029, le(uint32_t{2}),
       words<uint32_t>({6, 10, 20, 30, 40, 50, 60}), 0, [&] { EXPECT_EQ(got[5], 60u); }},
      {"get start position: five words", [&] { return pax_gcode_get_start_position(C, 2, got); }, 5029, le(uint32_t{2}),
       words<uint32_t>({5, 10, 20, 30, 40, 50}), 2},
      {"speed profile", [] { return pax_gcode_set_speed_profile(C, 1, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f); }, 5030,
       cat(le(uint32_t{1}), words<float>({1.f, 2.f, 3.f, 4.f, 5.f, 6.f}))},
      {"get speed profile, each pointer on its own",
       [&] { return pax_gcode_get_speed_profile(C, 1, &v[0], nullptr, &v[2], &v[3], nullptr, &v[5]); }, 5031,
       le(uint32_t{1}), cat(le(uint32_t{6}), words<float>({1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f})), 0, [&] {
         // Each output is optional. Positions 1 and 4 were passed as null and keep their -1, while
         // the others still receive their own value and do not move up.
         EXPECT_EQ(v[0], 1.5f);
         EXPECT_EQ(v[1], -1.f);
         EXPECT_EQ(v[2], 3.5f);
         EXPECT_EQ(v[3], 4.5f);
         EXPECT_EQ(v[4], -1.f);
         EXPECT_EQ(v[5], 6.5f);
       }},
  });
  // The copy of a.nc to b.nc is a 10-byte payload; the speed profile a 34-byte packet.
  fake.clear_requests();
  // The payload is one 32-bit number and six floats, 4 + 24 = 28 bytes, which leaves 6 bytes of
  // the 34 for the rest of the packet.
  ASSERT_EQ(pax_gcode_set_speed_profile(C, 1, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f), 0);
  EXPECT_EQ(fake.requests().at(0).packet.size(), 34u);
}

TEST_F(ProgramTest, GcodeEditingTraceNamesEachCall) {
  // No reply is scripted in this test, so the return:0 expected for the first call rests on the
  // fake answering with success by itself. The second call is refused for the '>' in the new name.
  const std::string out = traced([] {
    pax_gcode_add_line(C, "G0");
    pax_gcode_rename_file(C, "a", "b>");
  });
  // Only the start of the prefix is matched, not the number after L:, so moving code in the
  // library does not break the test.
  EXPECT_NE(out.find("src/paxxxx,L:"), std::string::npos) << out;
  EXPECT_NE(out.find(",pax_gcode_add_line:ConnectNo:12,return:0\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find(",pax_gcode_rename_file:ConnectNo:12,return:2\r\n"), std::string::npos) << out;
}

// ---- PLC program ----

TEST_F(ProgramTest, PlcRows) {
  uint16_t u16 = 0;
  int32_t i32 = 0;
  int32_t i32b = 0;
  const uint8_t bytes3[] = {7, 8, 9};
  // Really holds 1001 bytes, one above the limit of 1000, so the refusal is due to the count and
  // not to a short buffer.
  std::vector<uint8_t> big(1001, 1);
  uint8_t var[PAX_PLC_VAR_SIZE + 8];
  uint32_t num = 0;
  // Run, pause, stop and continue share command 5603 with a first byte of 1 to 4, and only run
  // adds a 32-bit argument. The two step calls share 5615 in the same way with 1 and 2.
  run({
      {"run state", [&] { return pax_plc_get_runstate(C, &u16, &i32); }, 5600, {}, le(uint16_t{3}, int32_t{-40}), 0, [&] {
         // The reply must be exactly 2 + 4 = 6 bytes. The following rows send 7, which gives 100,
         // and 5, which gives 503.
         EXPECT_EQ(u16, 3);
         EXPECT_EQ(i32, -40);
       }},
      {"run state: longer reply", [&] { return pax_plc_get_runstate(C, &u16, &i32); }, 5600, {}, Bytes(7, 0), 100},
      {"run state: shorter reply", [&] { return pax_plc_get_runstate(C, &u16, &i32); }, 5600, {}, Bytes(5, 0), 503},
      {"debug run state", [&] { return pax_plc_get_debug_runstate(C, &u16); }, 5624, {}, le(uint16_t{2}), 0,
       [&] { EXPECT_EQ(u16, 2); }},
      {"set cycle time", [] { return pax_plc_set_circletime(C, 1000); }, 5601, le(uint32_t{1000})},
      {"get cycle time", [&] { return pax_plc_get_circletime(C, &i32); }, 5602, {}, le(int32_t{250}), 0,
       [&] { EXPECT_EQ(i32, 250); }},
      {"run", [] { return pax_plc_run(C, 5); }, 5603, le(uint8_t{1}, uint32_t{5})},
      {"pause", [] { return pax_plc_pause(C); }, 5603, {2}},
      {"stop", [] { return pax_plc_stop(C); }, 5603, {3}},
      {"continue", [] { return pax_plc_continue_run(C); }, 5603, {4}},
      {"run mode", [] { return pax_plc_set_runmode(C, 2); }, 5614, {2}},
      {"step run", [] { return pax_plc_step_run(C); }, 5615, {1}},
      {"step over", [] { return pax_plc_step_over(C); }, 5615, {2}},
      {"delete", [] { return pax_plc_delete_program_file(C); }, 5604, {0}},
      {"file CRC", [&] { return pax_plc_get_filecrc(C, &u16); }, 5623, {}, le(uint16_t{0xBEEF}), 0,
       [&] { EXPECT_EQ(u16, 0xBEEF); }},
      {"set forced", [] { return pax_plc_set_forcevar(C, 7, 0x1234); }, 5608, le(uint32_t{7}, uint16_t{0x1234})},
      {"get forced", [&] { return pax_plc_get_forcevar(C, 3, &u16); }, 5609, {3}, le(uint16_t{0x55}), 0,
       [&] { EXPECT_EQ(u16, 0x55); }},
      {"force mode", [] { return pax_plc_set_forcemode(C, 1); }, 5605, {1}},
      {"init forced", [] { return pax_plc_init_forcevar(C); }, 5606, {}},
      {"forced count", [&] { return pax_plc_get_forcevar_count(C, &i32); }, 5607, {}, le(int32_t{12}), 0,
       [&] { EXPECT_EQ(i32, 12); }},
      {"set forced info", [&] { return pax_plc_set_forcevar_info(C, 4, bytes3, 3); }, 5610,
       cat(le(uint32_t{4}, uint32_t{3}), Bytes{7, 8, 9})},
      {"set forced info: 1001 bytes", [&] { return pax_plc_set_forcevar_info(C, 4, big.data(), 1001); }, 0, {}, {}, 2},
      {"get forced info", [&] { return pax_plc_get_forcevar_info(C, 4, var, &num); }, 5611, le(uint32_t{4}),
       cat(le(uint32_t{3}), Bytes{7, 8, 9}), 0, [&] {
         // The reply starts with a 32-bit byte count. It must agree with what arrived and stay
         // within 1000: the next two rows announce 10 with only 3 bytes present, and 1001, and
         // both are refused with 2.
         EXPECT_EQ(num, 3u);
         EXPECT_EQ(var[2], 9);
       }},
      {"get forced info: count above what arrived", [&] { return pax_plc_get_forcevar_info(C, 4, var, &num); }, 5611,
       le(uint32_t{4}), cat(le(uint32_t{10}), Bytes{7, 8, 9}), 2},
      {"get forced info: count above 1000", [&] { return pax_plc_get_forcevar_info(C, 4, var, &num); }, 5611,
       le(uint32_t{4}), cat(le(uint32_t{1001}), Bytes(1000, 0)), 2},
      {"watch", [&] {
         // Used in both directions: 5 goes out as the first of four request words, and the count
         // from the reply replaces it.
         num = 5;
         return pax_plc_get_watch_var(C, &num, var);
       }, 5612, words<uint32_t>({5, 0, 0, 0}), cat(le(uint32_t{2}), Bytes{1, 2, 3, 4, 5, 6}), 0, [&] {
         // All six data bytes are copied although the count is 2, so this number must not be taken
         // as the length of the data in bytes.
         EXPECT_EQ(num, 2u);
         EXPECT_EQ(var[5], 6);
       }},
      {"watch: reply of 2 bytes", [&] {
         // Set again because the row before changed it to 2. A reply too short to hold the count
         // is not an error here: the call returns 0 and reports the count as 0.
         num = 5;
         return pax_plc_get_watch_var(C, &num, var);
       }, 5612, words<uint32_t>({5, 0, 0, 0}), {1, 2}, 0, [&] { EXPECT_EQ(num, 0u); }},
      {"memory: more than 1000 data bytes", [&] {
         // Marks the first byte so the check can tell that oversized data is dropped entirely. The
         // call still returns 0, so a caller recognises this case only by the count of 0.
         var[0] = 0xEE;
         return pax_plc_get_var_by_mempos(C, 0x100, &num, var);
       }, 5613, le(uint32_t{0x100}), cat(le(uint32_t{9}), Bytes(1001, 1)), 0, [&] {
         EXPECT_EQ(num, 0u);
         EXPECT_EQ(var[0], 0xEE);
       }},
      {"memory", [&] { return pax_plc_get_var_by_mempos(C, 0x100, &num, var); }, 5613, le(uint32_t{0x100}),
       cat(le(uint32_t{1}), Bytes{0x42}), 0, [&] {
         EXPECT_EQ(num, 1u);
         EXPECT_EQ(var[0], 0x42);
       }},
      {"program and network", [&] { return pax_plc_get_current_pronetid(C, &i32, &i32b); }, 5616, {},
       le(uint16_t{0xFFFF}, uint16_t{4}), 0, [&] {
         // The 16-bit value is widened without a sign: 0xFFFF has to arrive as 65535, not -1.
         EXPECT_EQ(i32, 0xFFFF);
         EXPECT_EQ(i32b, 4);
       }},
      {"break point", [] { return pax_plc_set_breakpoint(C, 1, 2, 1); }, 5618, le(uint32_t{1}, uint32_t{2}, uint16_t{1})},
      {"clear break points", [] { return pax_plc_clear_all_breakpoint(C); }, 5617, {}},
  });
}

TEST_F(ProgramTest, PlcBreakLinesAndRegisters) {
  // More lines than one request may carry, so the same list serves for 3, for the full 100 and for
  // the refused 150.
  std::vector<uint32_t> lines(150);
  for (uint32_t i = 0; i < 150; ++i) lines[i] = 1000 + i;
  Bytes hundred = le(uint32_t{100});
  for (uint32_t i = 0; i < 100; ++i) put(hundred, lines[i]);
  // Room for 110 although at most 100 may be copied; the pattern shows where copying stopped.
  std::vector<uint32_t> out(110, 0xEEEEEEEE);
  uint32_t linenum = 0;
  uint8_t u8 = 0;
  int16_t i16 = 0;
  int32_t i32 = 0;
  double d = 0;
  // The first word counts the words after it, 1 + 100 = 101; the second is the number of break
  // lines the controller claims, 120, of which only 100 follow.
  Bytes reported = le(uint32_t{101}, uint32_t{120});
  for (uint32_t i = 0; i < 100; ++i) put(reported, i + 1);
  // Writing a register sends a one-byte type, a 32-bit index and the value at its own width, so VR
  // takes 1 + 4 + 8 = 13 bytes. Reading sends type and index as two 32-bit words instead. The
  // types 1 to 6 are VB, VW, VD, VR, G and F in both directions, and the last row shows that a
  // read accepts a null output.
  run({
      {"three lines", [&] { return pax_plc_set_break_info(C, 3, lines.data()); }, 5619,
       words<uint32_t>({3, 1000, 1001, 1002})},
      {"100 lines", [&] { return pax_plc_set_break_info(C, 100, lines.data()); }, 5619, hundred},
      {"150 lines are refused", [&] { return pax_plc_set_break_info(C, 150, lines.data()); }, 0, {}, {}, 2},
      {"120 reported, 100 copied", [&] { return pax_plc_get_break_info(C, &linenum, out.data()); }, 5620, {}, reported, 0,
       [&] {
         // The number reported is passed on unchanged even though only 100 lines were copied, so
         // callers must not use it as the bound for reading the array.
         EXPECT_EQ(linenum, 120u);
         EXPECT_EQ(out[99], 100u);
         EXPECT_EQ(out[100], 0xEEEEEEEE);
       }},
      {"120 reported, 5 arrived", [&] {
         // The row before filled the first 100 entries, so the pattern has to be restored before
         // entry 5 can prove anything.
         std::fill(out.begin(), out.end(), 0xEEEEEEEE);
         return pax_plc_get_break_info(C, &linenum, out.data());
       }, 5620, {}, le(uint32_t{6}, uint32_t{120}, uint32_t{1}, uint32_t{2}, uint32_t{3}, uint32_t{4}, uint32_t{5}), 0,
       [&] {
         // Only the five lines that arrived are copied (6 words less the reported number), while
         // 120 is still returned.
         EXPECT_EQ(linenum, 120u);
         EXPECT_EQ(out[4], 5u);
         EXPECT_EQ(out[5], 0xEEEEEEEE);
       }},
      {"set VB", [] { return pax_plc_set_reg_vb(C, 3, 0x7F); }, 5621, le(uint8_t{1}, uint32_t{3}, uint8_t{0x7F})},
      {"set VW", [] { return pax_plc_set_reg_vw(C, 3, -2); }, 5621, le(uint8_t{2}, uint32_t{3}, int16_t{-2})},
      {"set VD", [] { return pax_plc_set_reg_vd(C, 3, 70000); }, 5621, le(uint8_t{3}, uint32_t{3}, int32_t{70000})},
      {"set VR: 13 bytes", [] { return pax_plc_set_reg_vr(C, 3, 2.5); }, 5621, le(uint8_t{4}, uint32_t{3}, 2.5)},
      {"set G", [] { return pax_plc_set_reg_g(C, 4, 1); }, 5621, le(uint8_t{5}, uint32_t{4}, uint8_t{1})},
      {"set F", [] { return pax_plc_set_reg_f(C, 5, 0); }, 5621, le(uint8_t{6}, uint32_t{5}, uint8_t{0})},
      {"get VB", [&] { return pax_plc_get_reg_vb(C, 3, &u8); }, 5622, words<uint32_t>({1, 3}), {0x44}, 0,
       [&] { EXPECT_EQ(u8, 0x44); }},
      {"get VW", [&] { return pax_plc_get_reg_vw(C, 3, &i16); }, 5622, words<uint32_t>({2, 3}), le(int16_t{-9}), 0,
       [&] { EXPECT_EQ(i16, -9); }},
      {"get VD", [&] { return pax_plc_get_reg_vd(C, 3, &i32); }, 5622, words<uint32_t>({3, 3}), le(int32_t{-70000}), 0,
       [&] { EXPECT_EQ(i32, -70000); }},
      {"get VD: longer reply", [&] { return pax_plc_get_reg_vd(C, 3, &i32); }, 5622, words<uint32_t>({3, 3}), Bytes(5, 0),
       100},
      {"get VD: shorter reply", [&] { return pax_plc_get_reg_vd(C, 3, &i32); }, 5622, words<uint32_t>({3, 3}), Bytes(3, 0),
       503},
      {"get VR", [&] { return pax_plc_get_reg_vr(C, 9, &d); }, 5622, words<uint32_t>({4, 9}), le(-0.125), 0,
       [&] { EXPECT_EQ(d, -0.125); }},
      {"get G", [&] { return pax_plc_get_reg_g(C, 1, &u8); }, 5622, words<uint32_t>({5, 1}), {1}},
      {"get F", [&] { return pax_plc_get_reg_f(C, 1, nullptr); }, 5622, words<uint32_t>({6, 1}), {0}},
  });
}

TEST_F(ProgramTest, PlcTraceShowsTheValues) {
  // Only reading is scripted; the two writes use another command and count on the fake's own
  // success reply.
  fake.on(5622, [](const Request& r) { return reply_ok(r, le(int32_t{-77})); });
  int32_t value = 0;
  const std::string out = traced([&] {
    pax_plc_set_reg_vd(C, 6, 123);
    pax_plc_get_reg_vd(C, 6, &value);
    pax_plc_set_reg_vr(C, 2, 2.5);
    // Null pointers are refused with 2 and must appear as 0 in the trace without being read.
    pax_plc_get_watch_var(C, nullptr, nullptr);
  });
  EXPECT_NE(out.find(",pax_plc_set_reg_vd:ConnectNo:12,index:6,value:123,return:0\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find(",pax_plc_get_reg_vd:ConnectNo:12,index:6,value:-77,return:0\r\n"), std::string::npos) << out;
  // The double is printed with six decimals, so 2.5 has to be matched as 2.500000.
  EXPECT_NE(out.find(",pax_plc_set_reg_vr:ConnectNo:12,index:2,value:2.500000,return:0\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find(",pax_plc_get_watch_var:ConnectNo:12,num:0,var:0,return:2\r\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace paxtest
