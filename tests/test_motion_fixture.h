// Shared fixture of the single-axis motion tests: a four-axis card record, an idle axis by
// default, rows of (card generation, call, scripted replies, expected packets, result,
// outputs) and the reader checks against exact, one-byte-short and empty replies.
#ifndef PAX_TESTS_TEST_MOTION_FIXTURE_H
#define PAX_TESTS_TEST_MOTION_FIXTURE_H

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pax/pax_motion.h"
#include "test_io_fixture.h"

namespace paxtest {

// A reply the controller gives once to the next request of that command.
struct Reply {
  uint16_t command;
  int32_t result;
  Bytes payload;
};

struct Row {
  const char* name;
  std::function<void()> setup;  // card record generation, module, outputs (may be empty)
  std::function<int()> call;
  std::vector<Reply> replies;
  std::vector<Bytes> packets;   // every custom request, in order
  int rc;
  std::function<void()> check;  // outputs and module blocks (may be empty)
};

// A fixed-offset reader: the exact reply payload it needs, its call, how its outputs look
// before (sentinels) and after a good reply, and after a short one (untouched unless the
// call writes them in every case).
struct Reader {
  const char* name;
  uint16_t command;
  Bytes payload;
  std::function<void()> reset;
  std::function<int()> call;
  std::function<void()> filled;
  std::function<void()> refused;
  int short_rc = 503;
  int empty_rc = 503;
};

inline constexpr uint16_t kAxes = 4;

// Settings packets (command 2 write, command 1 read).
template <class T>
Bytes set_packet(uint16_t id, uint16_t index, T value) {
  return packet(2, le(id, index, value));
}
inline Bytes set8(uint16_t id, uint16_t index, uint8_t v) { return set_packet(id, index, uint32_t{v}); }
inline Bytes set32(uint16_t id, uint16_t index, uint32_t v) { return set_packet(id, index, v); }
inline Bytes set64(uint16_t id, uint16_t index, uint64_t v) { return set_packet(id, index, v); }
inline Bytes setf(uint16_t id, uint16_t index, float v) { return set_packet(id, index, v); }
inline Bytes get_setting(uint16_t id, uint16_t index) { return packet(1, le(id, index)); }
inline Bytes done(uint8_t axis) { return packet(3, {axis}); }
// The register pair of an f32 in a module block.
inline Regs16 f32regs(double v) { return pairf(static_cast<float>(v)); }

class MotionTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    base_card();
    fake.on_reply(3, 0, {1});  // axes idle
  }

  static void base_card() {
    card() = strCardHandle{};
    card().link_type = 2;
    card().axis_count = kAxes;
    card().local_axis_count = kAxes;
    m_IfUseCanModle[kConn] = 0;
  }
  static void level(int word, uint32_t value) { card().card_info[word] = value; }
  static void model(uint32_t firmware_id, uint32_t date) {
    card().firmware_id = firmware_id;
    card().firmware_date = date;
  }

  void run(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      base_card();
      module.set(100, Regs16(8, 1));  // module axes idle
      module.on_command(nullptr);
      if (row.setup) row.setup();
      fake.on_reply(3, 0, {1});
      for (const Reply& r : row.replies) {
        fake.once(r.command, [r](const Request& q) { return reply(q, r.result, r.payload); });
      }
      clear();
      EXPECT_EQ(row.call(), row.rc);
      EXPECT_EQ(packets(), row.packets);
      if (row.check) row.check();
      for (const Reply& r : row.replies) fake.on(r.command, FakeController::Handler{});
    }
  }

  void check_readers(const std::vector<Reader>& readers) {
    for (const Reader& r : readers) {
      SCOPED_TRACE(r.name);
      base_card();
      fake.on_reply(r.command, 0, r.payload);
      r.reset();
      EXPECT_EQ(r.call(), 0);
      r.filled();
      Bytes shorter(r.payload.begin(), r.payload.end() - 1);
      for (const Bytes& cut : {shorter, Bytes{}}) {
        fake.on_reply(r.command, 0, cut);
        r.reset();
        EXPECT_EQ(r.call(), cut.empty() ? r.empty_rc : r.short_rc) << "reply of " << cut.size() << " bytes";
        r.refused();
      }
      fake.on(r.command, FakeController::Handler{});
    }
  }

  // The messages a call printed: each line without its "dd/mm/yyyy  hh:mm:ss:mmm " stamp.
  template <class F>
  static std::vector<std::string> trace_lines(F f) {
    constexpr size_t kStamp = 25;
    const std::string out = captured(f);
    std::vector<std::string> lines;
    for (size_t at = 0; at < out.size();) {
      const size_t end = std::min(out.find('\n', at), out.size());
      if (end - at > kStamp && out[at + 2] == '/' && out[at + kStamp - 1] == ' ') {
        lines.push_back(out.substr(at + kStamp, end - at - kStamp));
      }
      at = end + 1;
    }
    return lines;
  }
  // A common-form line with its statement number replaced by N.
  static std::string without_line_number(std::string line) {
    const size_t from = line.find(",L:");
    const size_t to = from == std::string::npos ? from : line.find(',', from + 3);
    if (to != std::string::npos) line.replace(from, to - from, ",L:N");
    return line;
  }
};

}  // namespace paxtest

#endif
