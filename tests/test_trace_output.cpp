// Diagnostics trace: the mode decision, the exact line layout on standard output, the
// message bound, the file trace and the silent transport hooks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pax/pax_debug.h"
#include "support/trace.h"
#include "test_trace_lines.h"

namespace {

// Every test leaves the library in the default mode.
class Trace : public ::testing::Test {
 protected:
  // The mode is shared by the whole process and would leak into the next test. This also runs
  // after a failed assertion.
  void TearDown() override { pax_set_debug_mode(0); }

  template <class F>
  static std::string captured(F f) {
    // Output is taken from the process's standard output, so any thread started in f must have
    // finished before f returns.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
};

using paxtest::kStampShape;
using paxtest::starts_with_shape;

// Comes to 25 characters: 10 for the date, 2 spaces, 12 for the time and 1 space.
const size_t kStampSize = std::string(kStampShape).size();

// std::stoi throws on text without digits, so the stamp's shape must be asserted first.
int number_at(const std::string& s, size_t at, size_t n) { return std::stoi(s.substr(at, n)); }

TEST_F(Trace, ModeDecidesWhichResultsAreReported) {
  struct Row {
    uint16_t mode;
    short result;
    bool due;
  };
  // Mode 0 reports every non-zero result, negative ones included, and mode 2 reports nothing. The
  // other modes listed report success too, up to the largest 16-bit value.
  const Row rows[] = {{0, 0, false}, {0, 9, true},  {0, -1, true},  {1, 0, true},   {1, 9, true},
                      {2, 0, false}, {2, 9, false}, {5, 0, true},   {5, 17, true},  {65535, 0, true}};
  for (const Row& row : rows) {
    pax_set_debug_mode(row.mode);
    EXPECT_EQ(IfNeedDebugOutput(row.result), row.due) << row.mode << " " << row.result;
  }
  // Internal results are decided on the whole value: a failure whose low 16 bits are 0 is
  // still a failure.
  pax_set_debug_mode(0);
  // Narrowed to a short, 0x10000 would become 0 and pass for success.
  EXPECT_TRUE(pax::trace_wanted(0x10000));
  EXPECT_FALSE(pax::trace_wanted(0));
}

TEST_F(Trace, LineCarriesLocalDateTimeAndTheMessage) {
  pax_set_debug_mode(1);
  // Taking the time on both sides of the call allows for an hour or a day that changes in between;
  // matching either one is enough.
  const std::time_t before = std::time(nullptr);
  const std::string out = captured([] {
    pax::trace(0, "%s,L:%u,pax_board_close:ConnectNo:%d,return:%d\r\n", pax::kTraceSrc, 12u, 3, 0);
  });
  const std::time_t after = std::time(nullptr);
  ASSERT_TRUE(starts_with_shape(out, kStampShape)) << out;
  // The message brings its own "\r\n" and the output adds one more "\n", hence the empty line
  // after each message.
  EXPECT_EQ(out.substr(kStampSize), "src/paxxxx,L:12,pax_board_close:ConnectNo:3,return:0\r\n\n");
  // The stamp is the local time of the call: day, month, year, hour.
  bool matches = false;
  for (std::time_t t : {before, after}) {
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_mon counts from 0 and tm_year from 1900, so both are adjusted before the comparison.
    matches |= number_at(out, 0, 2) == tm.tm_mday && number_at(out, 3, 2) == tm.tm_mon + 1 &&
               number_at(out, 6, 4) == tm.tm_year + 1900 && number_at(out, 12, 2) == tm.tm_hour;
  }
  EXPECT_TRUE(matches) << out;
}

TEST_F(Trace, HelperWritesOnlyTheLinesTheModeAsksFor) {
  // The result is passed twice: once to decide whether the line is due, once as text to print.
  auto line = [](int rc) { pax::trace(rc, "x:return:%d\r\n", rc); };
  EXPECT_EQ(captured([&] { line(0); }), "");
  EXPECT_NE(captured([&] { line(9); }).find("x:return:9\r\n"), std::string::npos);
  pax_set_debug_mode(2);
  EXPECT_EQ(captured([&] { line(9); }), "");
  pax_set_debug_mode(5);
  EXPECT_NE(captured([&] { line(0); }).find("x:return:0\r\n"), std::string::npos);
}

TEST_F(Trace, MessageIsCutAndTextIsNeverAFormat) {
  const std::string huge(50000, 'a');
  // Called directly, the output function takes no result and writes even in the default mode.
  const std::string out = captured([&] { RVPAXTraceOutput("%s", huge.c_str()); });
  ASSERT_TRUE(starts_with_shape(out, kStampShape));
  // 40959 message bytes (the bound includes the terminator), then the line's "\n".
  EXPECT_EQ(out.size() - kStampSize, pax::kTraceMessageMax);

  const std::string odd = captured([] {
    // The text holds conversion marks but is passed as an argument, so "%s%n" must come out letter
    // for letter.
    RVPAXTraceOutput("name:%s,next:%s", pax::trace_text(nullptr), pax::trace_text("100%s%n"));
  });
  EXPECT_NE(odd.find("name:(null),next:100%s%n\n"), std::string::npos) << odd;
}

TEST_F(Trace, LinesFromManyThreadsStayWhole) {
  pax_set_debug_mode(1);
  constexpr int kThreads = 8;
  constexpr int kLines = 50;
  const std::string out = captured([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t] {
        // Long messages make it more likely that interleaved writes would show.
        for (int i = 0; i < kLines; ++i) pax::trace(0, "thread:%d,line:%d,%s\r\n", t, i, std::string(200, 'q').c_str());
      });
    }
    // All threads end before the capture is read, so no line can be missing from it.
    for (auto& th : threads) th.join();
  });
  // Every line is one whole message: the set of messages is exactly what was written.
  std::vector<std::string> seen = paxtest::trace_messages(out);
  std::vector<std::string> wanted;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kLines; ++i) {
      // Reading by line removes only the "\n", so the message's "\r" is still there.
      wanted.push_back("thread:" + std::to_string(t) + ",line:" + std::to_string(i) + "," + std::string(200, 'q') + "\r");
    }
  }
  // The order between threads is not fixed, so both lists are sorted before they are compared.
  std::sort(seen.begin(), seen.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(seen, wanted);
  // Each stamp has two slashes and the messages have none, so 400 lines must give 800.
  EXPECT_EQ(std::count(out.begin(), out.end(), '/'), 2 * kThreads * kLines);  // one stamp per line
}

TEST_F(Trace, DebugModeAndLogFileNameAreReported) {
  // Starts at a value other than the default, so the 0 below proves that the call wrote it.
  uint16_t mode = 99;
  char name[4096];
  EXPECT_EQ(pax_get_debug_mode(&mode, name), 0);
  EXPECT_EQ(mode, 0);
  EXPECT_STREQ(name, "c:\\PAXDebugLog.txt");
  EXPECT_EQ(pax_set_debug_mode(7), 0);
  // Either output may be null and is then skipped; the last call passes null for both.
  EXPECT_EQ(pax_get_debug_mode(&mode, nullptr), 0);
  EXPECT_EQ(mode, 7);
  EXPECT_EQ(pax_get_debug_mode(nullptr, nullptr), 0);
}

TEST_F(Trace, FileTraceAppendsStampedLines) {
  // The process id keeps test runs that overlap from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("pax_trace_" + std::to_string(getpid()) + ".txt");
  // The trace appends, so leftovers from an earlier run would shift the lines read below.
  std::filesystem::remove(path);
  pax_TraceOut(path.c_str(), "first %d\n", 1);
  pax_TraceOut(path.c_str(), "second %s\n", "two");
  std::ifstream in(path);
  std::string a, b, rest;
  std::getline(in, a);
  std::getline(in, b);
  // Two calls leave exactly two lines, which also shows that the second did not overwrite the
  // first.
  EXPECT_FALSE(std::getline(in, rest));
  EXPECT_TRUE(starts_with_shape(a, "0000.00.00 00:00:00  line=0")) << a;
  EXPECT_TRUE(starts_with_shape(b, "0000.00.00 00:00:00  line=0")) << b;
  EXPECT_TRUE(a.ends_with(" first 1")) << a;
  EXPECT_TRUE(b.ends_with(" second two")) << b;
  std::filesystem::remove(path);

  // A file that cannot be opened, or no path at all: nothing happens.
  pax_TraceOut("/nonexistent-dir/x/trace.txt", "x");
  pax_TraceOut(nullptr, "x");
}

TEST_F(Trace, TransportHooksPrintNothing) {
  // This mode prints even successful results, so the silence below belongs to the hooks and not to
  // the mode.
  pax_set_debug_mode(1);
  const uint8_t bytes[] = {0x01, 0xAB, 0x00};
  EXPECT_EQ(captured([&] {
              liunx_TraceOut("frame %d", 1);
              TraceOut("frame %d", 2);
              TraceOutCharList(bytes, 3);
              TraceOutCharList(nullptr, 3);
            }),
            "");
  char text[64];
  pax::format_char_list(bytes, 3, text, sizeof text);
  // Values print in lower-case hex without leading zeros, separated by single spaces.
  EXPECT_STREQ(text, "Charlist: 0x1 0xab 0x0");
  // Twelve bytes leave room for 11 characters and the terminator, so the text stops inside the
  // first value, after its 0.
  char small[12];
  pax::format_char_list(bytes, 3, small, sizeof small);
  EXPECT_STREQ(small, "Charlist: 0");  // cut, still terminated
}

}  // namespace
