// Shared fixture of the five-axis, data trace and auxiliary tests: the motion fixture's card
// and rows, and readers of fixed records checked against exact, short, long and empty replies.
#ifndef PAX_TESTS_TEST_RECORD_FIXTURE_H
#define PAX_TESTS_TEST_RECORD_FIXTURE_H

#include <functional>
#include <string>
#include <vector>

#include "test_motion_fixture.h"

namespace paxtest {

// A reader of a fixed reply: the exact payload, its call, sentinels before each call, what a
// good reply leaves in the outputs and what every refused one leaves (sentinels untouched).
// long_rc 0 means a longer reply is read as the exact one (counted replies carry their count).
struct RecordReader {
  const char* name;
  uint16_t command;
  Bytes payload;
  std::function<int()> call;
  std::function<void()> filled;
  int short_rc = 503;
  int long_rc = 100;
  int empty_rc = 503;
};

class RecordTest : public MotionTest {
 protected:
  // Sentinels of the outputs every reader writes into.
  uint16_t u[8] = {};
  int16_t s[8] = {};
  int32_t i[8] = {};
  long l = 0;
  double d[8] = {};
  float f[8] = {};
  uint8_t rec_a[24] = {};
  uint8_t rec_b[24] = {};
  uint64_t q = 0;

  void sentinels() {
    std::fill(std::begin(u), std::end(u), 0x7777);
    std::fill(std::begin(s), std::end(s), 0x7777);
    std::fill(std::begin(i), std::end(i), 0x77777777);
    l = 0x77777777;
    std::fill(std::begin(d), std::end(d), 77.0);
    std::fill(std::begin(f), std::end(f), 77.0f);
    std::fill(std::begin(rec_a), std::end(rec_a), 0x77);
    std::fill(std::begin(rec_b), std::end(rec_b), 0x77);
    q = 0x7777;
  }
  void expect_untouched() {
    for (const uint16_t x : u) EXPECT_EQ(x, 0x7777);
    for (const int16_t x : s) EXPECT_EQ(x, 0x7777);
    for (const int32_t x : i) EXPECT_EQ(x, 0x77777777);
    EXPECT_EQ(l, 0x77777777);
    for (const double x : d) EXPECT_EQ(x, 77.0);
    for (const float x : f) EXPECT_EQ(x, 77.0f);
    for (const uint8_t x : rec_a) EXPECT_EQ(x, 0x77);
    for (const uint8_t x : rec_b) EXPECT_EQ(x, 0x77);
    EXPECT_EQ(q, 0x7777u);
  }

  void check_records(const std::vector<RecordReader>& readers) {
    for (const RecordReader& r : readers) {
      SCOPED_TRACE(r.name);
      base_card();
      struct Variant {
        const char* what;
        Bytes payload;
        int rc;
      };
      const Variant variants[] = {
          {"exact", r.payload, 0},
          {"one byte short", Bytes(r.payload.begin(), r.payload.end() - 1), r.short_rc},
          {"one byte long", cat(r.payload, {0}), r.long_rc},
          {"empty", {}, r.empty_rc},
      };
      for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        fake.on_reply(r.command, 0, v.payload);
        sentinels();
        EXPECT_EQ(r.call(), v.rc);
        if (v.rc == 0) {
          r.filled();
        } else {
          expect_untouched();
        }
      }
      fake.on(r.command, FakeController::Handler{});
    }
  }
};

// A counted reply: the u32 count and the words.
inline Bytes counted(const std::vector<uint32_t>& words) {
  Bytes b = le(static_cast<uint32_t>(words.size()));
  for (const uint32_t w : words) put(b, w);
  return b;
}

}  // namespace paxtest

#endif
