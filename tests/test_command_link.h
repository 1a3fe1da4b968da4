// A connection to the fake controller for command and register tests (opened straight on the
// transport, closed after each test), and the table row every sender test is written in.
#ifndef PAX_TESTS_TEST_COMMAND_LINK_H
#define PAX_TESTS_TEST_COMMAND_LINK_H

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "fixtures/fake_controller.h"
#include "transport/connection.h"

namespace paxtest {

inline constexpr uint16_t kCmd = 900;
inline constexpr uint16_t kClosed = 200;  // never opened by these tests
inline constexpr uint8_t kFill = 0xEE;    // what outputs hold before a call

// The bytes of the given objects, one after the other.
template <class... T>
Bytes img(const T&... v) {
  Bytes b((sizeof v + ... + 0));
  size_t at = 0;
  ((std::memcpy(b.data() + at, &v, sizeof v), at += sizeof v), ...);
  return b;
}

template <class T>
T filled() {
  T v;
  std::memset(static_cast<void*>(&v), kFill, sizeof v);
  return v;
}

inline Bytes run(size_t n, uint8_t first = 1) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// A reply packet of exactly the given bytes after the head (no result field unless given).
inline Action short_reply(const Request& req, const Bytes& after_head) {
  Action a;
  a.bytes = le(static_cast<uint16_t>(6 + after_head.size()), req.command, req.handle);
  a.bytes.resize(6 + after_head.size());
  std::memcpy(a.bytes.data() + 6, after_head.data(), after_head.size());
  return a;
}

class LinkedController : public ::testing::Test {
 protected:
  static constexpr uint16_t kConn = 3;
  // Replies come at once from the fake; only silent rows wait this long.
  static constexpr uint32_t kQuickTimeoutms = 300;

  void SetUp() override {
    ASSERT_EQ(ModbusMConnect_Init(2, fake_.address().c_str(), conn()), 0);
    conn()->m_uiTimeOutms = kQuickTimeoutms;
  }
  void TearDown() override { ModbusMConnect_Exit(conn()); }

  static strModbusMConnect* conn() { return &HovDll_m_pConnect[kConn]; }

  // Payloads of the custom requests recorded for a command.
  std::vector<Bytes> payloads(uint16_t command) const {
    std::vector<Bytes> out;
    for (const Request& r : fake_.requests_for(command)) out.push_back(r.payload());
    return out;
  }

  FakeController fake_;
};

// One call: its request payload, the reply payload the fake sends with result 0, and what
// the call must return and leave in its outputs (an image of them after the call).
struct SenderRow {
  const char* name;
  std::function<int(uint16_t connect_no, Bytes& outputs)> call;
  Bytes request;
  Bytes reply;
  int expected;
  Bytes outputs;        // on success; any failure must leave the outputs as they were
  bool sends = true;    // false: refused before anything goes out
  uint16_t command = kCmd;
};

class CommandRows : public LinkedController {
 protected:
  void check(const SenderRow& row) {
    SCOPED_TRACE(row.name);
    // A closed connection sends nothing and leaves the outputs alone; that image is also
    // what every failure below must leave.
    fake_.clear_requests();
    Bytes untouched;
    EXPECT_EQ(row.call(kClosed, untouched), row.sends ? 9 : row.expected);

    fake_.on_reply(row.command, 0, row.reply);
    Bytes outputs;
    EXPECT_EQ(row.call(kConn, outputs), row.expected);
    EXPECT_EQ(outputs, row.expected == 0 ? row.outputs : untouched);
    const std::vector<Bytes> sent = payloads(row.command);
    if (!row.sends) {
      EXPECT_TRUE(sent.empty());
      return;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], row.request);
    EXPECT_EQ(fake_.requests_for(row.command)[0].packet.size(), 6 + row.request.size());

    // The controller's own result comes back unchanged and the outputs stay as they were.
    if (row.expected != 0) return;
    fake_.on_reply(row.command, 17, row.reply);
    Bytes after17;
    EXPECT_EQ(row.call(kConn, after17), 17);
    EXPECT_EQ(after17, untouched);
  }
};

}  // namespace paxtest

#endif
