// Data trace and acquisition through the fake controller: golden packets (sign-extended words,
// the two condition words, the axis list), counted readers, record conversion bounded by what
// arrived, byte-run readers whose size 0 takes nothing, and trace lines.
#include "pax/pax_trace_daq.h"
#include "test_record_fixture.h"

namespace paxtest {
namespace {

// One axis-trace record: i32 and three f32.
Bytes record(int32_t a, float b, float c, float d) { return le(a, b, c, d); }

// Adds the plain byte buffer and the four record columns to the shared fixture. Tests that check
// untouched output refill these marks first, since the rows of one table reuse the same members.
class TraceDaq : public RecordTest {
 protected:
  uint8_t buf[64] = {};
  double a[8] = {}, b[8] = {}, c[8] = {}, e[8] = {};

  void arrays() {
    sentinels();
    // 77.0 differs from every value the record replies hold, so an entry still at 77.0 was not
    // written.
    for (double* x : {a, b, c, e}) std::fill(x, x + 8, 77.0);
  }
};

TEST_F(TraceDaq, PacketsAreGolden) {
  const int16_t axes18[18] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  // Expected body for the largest accepted axis list: a start word of 1, the count, then 16 bits
  // per axis.
  Bytes list18 = le(uint16_t{1}, uint16_t{18});
  for (const int16_t x : axes18) put(list18, x);
  // Each row gives a name, an optional preparation, the call, the scripted replies, the expected
  // packets, the return code and an optional check of the outputs. Packets are compared for
  // failing rows too: an argument refused locally expects none, while a bad reply still expects
  // the request.
  const std::vector<Row> rows = {
      {"config: eight words, -1 sign-extended, condition low word first", {},
       [] { return pax_trace_set_config(kConn, -1, 2, 3, -4, 5, -6, 0x100000002ull); }, {},
       {packet(730, le(0xFFFFFFFFu, 2u, 3u, 0xFFFFFFFCu, 5u, 0xFFFFFFFAu, 2u, 1u))}, 0, {}},
      {"config read: words 0 to 5, room for 8", [this] { sentinels(); },
       [this] { return pax_trace_get_config(kConn, &s[0], &s[1], &s[2], &s[3], &s[4], &i[0]); },
       {{731, 0, counted({0xFFFFFFFF, 2, 3, 4, 5, 0x80000000, 9, 9})}}, {packet(731)}, 0,
       [this] {
         // Each reply word is 32 bits and is narrowed to 16 here, so 0xFFFFFFFF reads back as -1.
         // The two trailing 9s of the reply are accepted but land in no output.
         EXPECT_EQ(std::vector<int16_t>(s, s + 5), (std::vector<int16_t>{-1, 2, 3, 4, 5}));
         // The sixth word keeps all 32 bits: 0x80000000 becomes the smallest int32.
         EXPECT_EQ(i[0], INT32_MIN);
       }},
      {"config read: nine words exceed its room", {},
       [this] { return pax_trace_get_config(kConn, &s[0], &s[1], &s[2], &s[3], &s[4], &i[0]); },
       {{731, 0, counted({1, 2, 3, 4, 5, 6, 7, 8, 9})}}, {packet(731)}, 2, {}},
      {"reset objects", {}, [] { return pax_trace_reset_config_object(kConn); }, {}, {packet(732)}, 0, {}},
      {"add object: five words, the 16-bit ones sign-extended", {},
       [] { return pax_trace_add_config_object(kConn, -2, 0x6064, 0x80000001u, -1, 4); }, {},
       {packet(733, le(0xFFFFFFFEu, 0x6064u, 0x80000001u, 0xFFFFFFFFu, 4u))}, 0, {}},
      {"object read: the index sign-extended to a u32", [this] { sentinels(); },
       [this] { return pax_trace_get_config_object(kConn, -3, &s[0], &i[0], &i[1], &s[1], &s[2]); },
       {{734, 0, counted({7, 0x6064, 2, 0xFFFFFFFF, 4})}}, {packet(734, le(0xFFFFFFFDu))}, 0,
       [this] {
         // The outputs follow the order of the reply words, although they mix 16-bit and 32-bit
         // targets.
         EXPECT_EQ(s[0], 7);
         EXPECT_EQ(i[0], 0x6064);
         EXPECT_EQ(i[1], 2);
         EXPECT_EQ(s[1], -1);
         EXPECT_EQ(s[2], 4);
       }},
      {"start", {}, [] { return pax_trace_data_start(kConn); }, {}, {packet(735)}, 0, {}},
      {"stop", {}, [] { return pax_trace_data_stop(kConn); }, {}, {packet(736)}, 0, {}},
      {"flags, only those asked for", [this] { sentinels(); },
       [this] { return pax_trace_get_flag(kConn, &s[0], nullptr, &s[2]); }, {{737, 0, counted({1, 1, 0})}},
       {packet(737)}, 0,
       [this] {
         EXPECT_EQ(s[0], 1);
         // The caller passed null for the second flag, so its word is skipped and this slot keeps
         // its mark, while the third flag still comes from the third word.
         EXPECT_EQ(s[1], 0x7777);
         EXPECT_EQ(s[2], 0);
       }},
      {"state", [this] { sentinels(); }, [this] { return pax_trace_get_state(kConn, &i[0], &i[1], &i[2], &i[3]); },
       {{738, 0, counted({10, 20, 30, 40})}}, {packet(738)}, 0, [this] { EXPECT_EQ(i[3], 40); }},
      {"data: u16 size, the bytes and their number", [this] { sentinels(); },
       [this] { return pax_trace_get_data(kConn, 8, rec_a, &i[0]); }, {{739, 0, {1, 2, 3}}},
       {packet(739, le(uint16_t{8}))}, 0,
       [this] {
         // Eight bytes were allowed and three arrived; the call reports the number that arrived.
         EXPECT_EQ(i[0], 3);
         EXPECT_EQ(rec_a[2], 3);
         // The first byte past the data keeps its mark, so the rest of the buffer is not cleared
         // or padded.
         EXPECT_EQ(rec_a[3], 0x77);
       }},
      {"reset lost flag", {}, [] { return pax_trace_reset_lost_flag(kConn); }, {}, {packet(740)}, 0, {}},
      {"data reset", {}, [] { return pax_trace_data_reset(kConn); }, {}, {packet(741)}, 0, {}},
      {"axis trace source: one byte", {}, [] { return pax_trace_set_source(kConn, 3); }, {}, {packet(5301, {3})}, 0,
       {}},
      {"axis trace start: 1, count, the axes", {},
       [] {
         // The list has gaps, which shows that the axis numbers themselves are sent and not a
         // range.
         const int16_t axes[] = {0, 2, 5};
         return pax_trace_start(kConn, 3, axes);
       },
       {}, {packet(5300, le(uint16_t{1}, uint16_t{3}, uint16_t{0}, uint16_t{2}, uint16_t{5}))}, 0, {}},
      {"axis trace start with 18 axes", {}, [&] { return pax_trace_start(kConn, 18, axes18); }, {},
       {packet(5300, list18)}, 0, {}},
      {"axis trace start with 19 axes", {}, [&] { return pax_trace_start(kConn, 19, axes18); }, {}, {}, 2, {}},
      {"axis trace start without a list", {}, [] { return pax_trace_start(kConn, 2, nullptr); }, {}, {}, 2, {}},
      {"axis trace stop: one zero byte", {}, [] { return pax_trace_stop(kConn); }, {}, {packet(5300, {0})}, 0, {}},
      {"records: 10 asked, 4 held: four of each array, 4 reported", [this] { arrays(); },
       [this] { return pax_read_trace_data(kConn, 2, 10, a, b, c, e, &q); },
       {{191, 0,
         cat(cat(le(uint32_t{4}), record(1, 0.5f, 1.5f, 2.5f)),
             cat(cat(record(-2, 1, 2, 3), record(3, 4, 5, 6)), record(4, -0.25f, 0, 1)))}},
       {packet(191, cat({2}, le(uint32_t{10})))}, 0,
       [this] {
         // The reply opens with the number of records held, and that number is reported, not the
         // 10 asked for.
         EXPECT_EQ(q, 4u);
         // Records arrive one after another as an integer and three floats, and are spread over
         // four arrays of doubles. The first array takes the signed integer of each record.
         EXPECT_EQ(std::vector<double>(a, a + 4), (std::vector<double>{1, -2, 3, 4}));
         // The first float of each of the four records; all are exact in binary, so equality
         // holds.
         EXPECT_EQ(std::vector<double>(b, b + 4), (std::vector<double>{0.5, 1, 4, -0.25}));
         EXPECT_EQ(c[3], 0.0);
         EXPECT_EQ(e[0], 2.5);
         // Entry 4 keeps its mark because conversion stops at the four records held, below the 10
         // asked for.
         EXPECT_EQ(a[4], 77.0);
       }},
      {"records: 1 asked of 3 held converts one, reports 3", {},
       [this] { return pax_read_trace_data(kConn, 0, 1, a, b, c, e, &q); },
       {{191, 0, cat(le(uint32_t{3}), record(9, 8, 7, 6))}}, {packet(191, cat({0}, le(uint32_t{1})))}, 0,
       [this] {
         // Reported and converted counts differ here: the controller holds 3, but a caller who
         // asked for 1 gets one entry per array.
         EXPECT_EQ(q, 3u);
         EXPECT_EQ(a[0], 9.0);
       }},
      {"records: a count beyond what arrived", [this] { arrays(); },
       [this] { return pax_read_trace_data(kConn, 0, 10, a, b, c, e, &q); },
       {{191, 0, cat(le(uint32_t{2}), record(9, 8, 7, 6))}}, {packet(191, cat({0}, le(uint32_t{10})))}, 503,
       [this] {
         // Two records need 4 + 2 * 16 = 36 bytes and 20 arrived. The whole reply is rejected
         // before any output is written, so neither the count nor the one complete record gets
         // through.
         EXPECT_EQ(q, 0x7777u);
         EXPECT_EQ(a[0], 77.0);
       }},
      {"records: an empty reply", [this] { arrays(); },
       [this] { return pax_read_trace_data(kConn, 0, 10, a, b, c, e, &q); }, {{191, 0, {}}},
       {packet(191, cat({0}, le(uint32_t{10})))}, 503,
       [this] {
         // Without even the 4-byte count there is nothing to report, so the count output keeps its
         // mark as well.
         EXPECT_EQ(q, 0x7777u);
         EXPECT_EQ(a[0], 77.0);
       }},
      {"records: bytes past the records are not read", [this] { arrays(); },
       [this] { return pax_read_trace_data(kConn, 0, 10, a, b, c, e, &q); },
       {{191, 0, cat(cat(le(uint32_t{1}), record(5, 1, 2, 3)), record(6, 6, 6, 6))}},
       {packet(191, cat({0}, le(uint32_t{10})))}, 0,
       [this] {
         EXPECT_EQ(q, 1u);
         EXPECT_EQ(a[0], 5.0);
         // The leading count decides, not the length: a second full record arrived, but the count
         // says 1.
         EXPECT_EQ(a[1], 77.0);
       }},
      {"records: a missing array", {}, [this] { return pax_read_trace_data(kConn, 0, 1, a, b, nullptr, e, &q); }, {},
       {}, 2, {}},
      {"acquisition: u16 size", [this] { sentinels(); },
       [this] { return pax_daq_get_data(kConn, 24, rec_a, &q); }, {{3000, 0, {5, 6}}},
       {packet(3000, le(uint16_t{24}))}, 0,
       [this] {
         // Two bytes arrived for a request of 24, and the count output holds the 2.
         EXPECT_EQ(q, 2u);
         EXPECT_EQ(rec_a[1], 6);
       }},
      {"acquisition, smaller", {}, [this] { return pax_daq_get_data_smaller(kConn, 24, rec_a, &q); },
       {{3001, 0, {5}}}, {packet(3001, le(uint16_t{24}))}, 0, [this] { EXPECT_EQ(q, 1u); }},
  };
  run(rows);
}

TEST_F(TraceDaq, CountedReadersNeedTheWordsTheyRead) {
  // Each reply holds exactly the words its call reads, and the check looks at the last one. The
  // code 503 is the answer to a reply that is too short. Six words are enough for the config call
  // even though it has room for eight.
  const std::vector<RecordReader> readers = {
      {"config", 731, counted({1, 2, 3, 4, 5, 6}),
       [this] { return pax_trace_get_config(kConn, &s[0], &s[1], &s[2], &s[3], &s[4], &i[0]); },
       [this] { EXPECT_EQ(i[0], 6); }, 503, 0},
      {"object", 734, counted({1, 2, 3, 4, 5}),
       [this] { return pax_trace_get_config_object(kConn, 0, &s[0], &i[0], &i[1], &s[1], &s[2]); },
       [this] { EXPECT_EQ(s[2], 5); }, 503, 0},
      {"flags", 737, counted({1, 0, 1}), [this] { return pax_trace_get_flag(kConn, &s[0], &s[1], &s[2]); },
       [this] { EXPECT_EQ(s[2], 1); }, 503, 0},
      {"state", 738, counted({1, 2, 3, 4}), [this] { return pax_trace_get_state(kConn, &i[0], &i[1], &i[2], &i[3]); },
       [this] { EXPECT_EQ(i[3], 4); }, 503, 0},
  };
  check_records(readers);
  // A count that names fewer words than the call reads, with the words present.
  fake.on_reply(738, 0, cat(le(uint32_t{3}), le(1u, 2u, 3u, 4u)));
  // Marks the outputs again so that a partial write by the next call would show.
  sentinels();
  // The reply's own count is binding: it names three words where four are needed, so the call
  // fails although the bytes for the fourth are there.
  EXPECT_EQ(pax_trace_get_state(kConn, &i[0], &i[1], &i[2], &i[3]), 503);
  expect_untouched();
}

TEST_F(TraceDaq, ByteRunsNeverExceedTheCallersSize) {
  struct Case {
    const char* name;
    uint16_t command;
    // Hides the different types of the received-size output, so one loop can drive the three
    // readers.
    std::function<int(uint16_t size)> call;
  };
  const std::vector<Case> cases = {
      {"trace data", 739, [this](uint16_t n) { return pax_trace_get_data(kConn, n, rec_a, &i[0]); }},
      {"acquisition", 3000, [this](uint16_t n) { return pax_daq_get_data(kConn, n, rec_a, &q); }},
      {"acquisition, smaller", 3001, [this](uint16_t n) { return pax_daq_get_data_smaller(kConn, n, rec_a, &q); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reply stays at four bytes while the caller's size changes around it: 3 is too small, 0
    // is too small, 4 fits exactly.
    fake.on_reply(c.command, 0, Bytes(4, 1));
    sentinels();
    // Data that does not fit is refused with 100 and not cut to the first three bytes.
    EXPECT_EQ(c.call(3), 100);
    expect_untouched();
    EXPECT_EQ(c.call(0), 100) << "a size of 0 is no licence for any length";
    expect_untouched();
    EXPECT_EQ(c.call(4), 0);
    EXPECT_EQ(rec_a[3], 1);
    // The byte after an exact fit must keep its mark.
    EXPECT_EQ(rec_a[4], 0x77);
    // Now the reply is empty, so the same size of 0 that failed above succeeds.
    fake.on_reply(c.command, 0);
    EXPECT_EQ(c.call(0), 0) << "no data fits a size of 0";
    fake.on(c.command, FakeController::Handler{});
  }
  // A null buffer is refused with 2 even though the size is valid.
  EXPECT_EQ(pax_trace_get_data(kConn, 4, nullptr, &i[0]), 2);
  EXPECT_EQ(pax_daq_get_data(kConn, 4, nullptr, &q), 2);
}

TEST_F(TraceDaq, ConnectNo255) {
  // The calls run while this array is being filled. Several pass null for their outputs, and the
  // answer is still 9, the code for a bad connection number.
  const int refused[] = {
      pax_trace_set_config(255, 0, 0, 0, 0, 0, 0, 0), pax_trace_get_config(255, &s[0], 0, 0, 0, 0, 0),
      pax_trace_reset_config_object(255),             pax_trace_add_config_object(255, 0, 0, 0, 0, 0),
      pax_trace_get_config_object(255, 0, 0, 0, 0, 0, 0), pax_trace_data_start(255),
      pax_trace_get_data(255, 4, buf, &i[0]),         pax_daq_get_data(255, 4, buf, &q),
      pax_trace_set_source(255, 1),                   pax_read_trace_data(255, 0, 1, a, b, c, e, &q),
  };
  for (const int rc : refused) EXPECT_EQ(rc, 9);
  // No request may reach the controller for a refused connection.
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(TraceDaq, TraceLines) {
  // Signed arguments print as negative numbers here although their packets carry sign-extended
  // words, and the object index 0x6064 prints in decimal as 24676. Sizes received appear as they
  // stand after the call, so a reply without data gives RecvSize:0.
  expect_trace_lines({
      {"config with its condition in hex",
       "pax_trace_set_config:ConnectNo:7,trace_cycle:-1,lost_handle:2,trace_type:3,trigger_object_index:4,"
       "trigger_type:5,mask:6,condition:1F,return:0",
       [] { pax_trace_set_config(kConn, -1, 2, 3, 4, 5, 6, 0x1F); }},
      {"config: the condition's %X shows its low word and the result stays in place",
       "pax_trace_set_config:ConnectNo:7,trace_cycle:0,lost_handle:0,trace_type:0,trigger_object_index:0,"
       "trigger_type:0,mask:0,condition:ABCD0002,return:0",
       [] { pax_trace_set_config(kConn, 0, 0, 0, 0, 0, 0, 0x1ABCD0002ull); }},
      {"add object",
       "pax_trace_add_config_object:ConnectNo:7,data_type:1,data_index:24676,data_sub_index:0,slave_id:-1,data_bytes:4,"
       "return:0",
       [] { pax_trace_add_config_object(kConn, 1, 0x6064, 0, -1, 4); }},
      {"acquisition: sizes", "pax_daq_get_data:ConnectNo:7,BufSize:16,RecvSize:0,return:0",
       [this] { pax_daq_get_data(kConn, 16, buf, &q); }},
      {"a plain command", "pax_trace_data_start:ConnectNo:7,return:0", [] { pax_trace_data_start(kConn); }},
      {"the axis trace writes no line", nullptr, [] { pax_trace_stop(kConn); }},
  });
}

}  // namespace
}  // namespace paxtest
