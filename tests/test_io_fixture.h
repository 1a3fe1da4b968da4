// Shared fixture of the IO tests: the card fixture's connection with a card record filled in
// by the test, an extension module on the same fake controller, and helpers for recorded
// packets and captured trace lines.
#ifndef PAX_TESTS_TEST_IO_FIXTURE_H
#define PAX_TESTS_TEST_IO_FIXTURE_H

#include <functional>
#include <string>
#include <vector>

#include "api/common.h"
#include "pax/pax_can.h"
#include "pax/pax_debug.h"
#include "pax/pax_io.h"
#include "test_register_module.h"
#include "test_card_fixture.h"
#include "test_trace_lines.h"

namespace paxtest {

class IoTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    card() = strCardHandle{};
    m_IfUseCanModle[kConn] = 0;
    pax_set_debug_mode(2);  // quiet; tests that read trace lines choose their mode
  }
  void TearDown() override {
    card() = strCardHandle{};
    m_IfUseCanModle[kConn] = 0;
    pax_set_debug_mode(0);
    CardTest::TearDown();
  }

  static strCardHandle& card() { return pax::card(kConn); }
  static void use_module(bool present) { m_IfUseCanModle[kConn] = present ? 1 : 0; }

  // Packets of every custom request since the last clear, handles zeroed.
  std::vector<Bytes> packets() {
    std::vector<Bytes> out;
    for (const Request& r : fake.requests()) {
      if (r.function == 70) out.push_back(unstamped(r.packet));
    }
    return out;
  }
  void clear() {
    fake.clear_requests();
    module.clear();
  }

  template <class F>
  static std::string captured(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }

  // One call and the line it must print in trace mode 1: the message behind
  // "src/paxxxx,L:n," without its "\r\n", or null for a call that prints nothing.
  struct TraceRow {
    const char* name;
    const char* expected;
    std::function<void()> call;
  };
  static void expect_trace_lines(const std::vector<TraceRow>& rows) {
    pax_set_debug_mode(1);
    for (const TraceRow& row : rows) {
      SCOPED_TRACE(row.name);
      const std::vector<std::string> lines = trace_messages(captured(row.call));
      if (row.expected == nullptr) {
        EXPECT_TRUE(lines.empty()) << lines.front();
      } else {
        EXPECT_EQ(lines, std::vector<std::string>{std::string("src/paxxxx,L:n,") + row.expected + "\r"});
      }
    }
  }

  FakeModule module{fake};
};

// A command packet whose payload starts behind the four zero bytes of the result field.
inline Bytes gap_packet(uint16_t command, const Bytes& fields) { return packet(command, cat(Bytes(4, 0), fields)); }

}  // namespace paxtest

#endif
