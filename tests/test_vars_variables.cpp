// Controller variables and arrays through the fake controller: packet layouts, the 32.32
// fixed-point conversion both ways, counts and limits, and the chunked array write.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>

#include "api/common.h"
#include "fixtures/fake_controller.h"
#include "pax/pax_board.h"
#include "pax/pax_debug.h"
#include "pax/pax_vars.h"
#include "transport/connection.h"

namespace paxtest {
namespace {

// Every test opens, uses and closes this one connection number; the trace test also expects it in
// the output as ConnectNo:21.
constexpr uint16_t kVar = 21;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// The left operand is taken by value, so calls can be nested to build a payload piece by piece
// without changing the caller's bytes.
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// A counted element reply payload: u32 count, then the raw elements.
Bytes elements(uint32_t count, const std::vector<int64_t>& raw) {
  // The count is written as given, not taken from raw.size(), so a test can build a reply that
  // promises more than it holds: elements(3, {10, 20}) claims three elements but carries 4 + 16 =
  // 20 bytes.
  Bytes b = le(count);
  for (int64_t r : raw) put(b, r);
  return b;
}

// Each test gets its own fake controller and a freshly opened connection, so canned replies and
// recorded requests do not carry over from one test to the next.
class VarTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so no test runs on a connection that did
  // not open.
  void SetUp() override { ASSERT_EQ(RVPAXOpen(0x82, fake.address().c_str(), 0, 0, 0, 0, kVar), 0); }
  // The card record lives outside the fixture and some tests overwrite its link_type, so it is
  // reset after the close; otherwise the next test would start with the changed value.
  void TearDown() override {
    RVPAXClose(kVar);
    pax::card(kVar) = strCardHandle{};
  }
  // Payloads (packet bytes from 6) of the requests recorded for a command.
  std::vector<Bytes> payloads(uint16_t command) const {
    std::vector<Bytes> out;
    for (const Request& r : fake.requests_for(command)) out.push_back(r.payload());
    return out;
  }
  // The first two packet bytes hold the length, low byte first. It counts the whole packet, which
  // is the 6 bytes before the payload plus the payload itself.
  uint16_t packet_length(const Request& r) const { return static_cast<uint16_t>(r.packet[0] | r.packet[1] << 8); }

  FakeController fake;
};

// An element is a signed 64-bit number counting steps of 1/4294967296: 0x180000000 is 6442450944,
// and divided by 4294967296 that gives 1.5. A raw 1 is the smallest step, about 2.33e-10, and the
// lowest int64_t gives exactly -2147483648.
TEST_F(VarTest, ReadConvertsRawElementsToDoubles) {
  struct Row {
    int64_t raw;
    double value;
  };
  const Row rows[] = {
      {0x0000000180000000LL, 1.5},
      {static_cast<int64_t>(0xFFFFFFFF80000000ULL), -0.5},
      {1, 2.3283064365386963e-10},
      {0, 0},
      {std::numeric_limits<int64_t>::min(), -2147483648.0},
  };
  for (const Row& row : rows) {
    fake.on_reply(335, 0, elements(1, {row.raw}));
    double values[PAX_VAR_READ_MAX] = {};
    // The start value differs from the expected 1, so the check below proves that the call wrote
    // the count.
    uint32_t count = 9;
    EXPECT_EQ(pax_read_var_ex(kVar, "g_x", values, &count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(values[0], row.value) << row.raw;
  }
  // The request is the name without its NUL.
  const auto reqs = fake.requests_for(335);
  // Without this stop an empty list would make reqs[0] below read out of bounds.
  ASSERT_FALSE(reqs.empty());
  EXPECT_EQ(reqs[0].payload(), text("g_x"));
  EXPECT_EQ(packet_length(reqs[0]), 3 + 6);
}

TEST_F(VarTest, WriteConvertsDoublesByTruncation) {
  struct Row {
    double value;
    int64_t raw;
  };
  const Row rows[] = {
      {2.75, 0x00000002C0000000LL},
      {-0.1, -429496729},  // -429496729.6 truncated toward zero
      {0.1, 429496729},
      {-1.0, -4294967296LL},
      {2147483647.0, 2147483647LL * 4294967296LL},
  };
  for (const Row& row : rows) {
    // Earlier rows' requests are dropped so that the size check below sees just the one write of
    // this row.
    fake.clear_requests();
    EXPECT_EQ(pax_modify_var_ex(kVar, "v", &row.value, 1), 0) << row.value;
    const auto p = payloads(336);
    ASSERT_EQ(p.size(), 1u);
    // The expected payload is the u32 count, the raw element, the name and then two zero bytes;
    // the read request above ends with the bare name.
    EXPECT_EQ(p[0], cat(cat(le(uint32_t{1}, row.raw), text("v")), {0, 0})) << row.value;
  }
}

// The upper limit is exclusive: 2147483648.0 scales to 2 to the power 63, one more than int64_t
// can hold. The lower limit is inclusive, because -2147483648.0 scales exactly to the lowest
// int64_t.
TEST_F(VarTest, UnconvertibleValuesAreRefusedBeforeAnyExchange) {
  const double bad[] = {std::nan(""), INFINITY, -INFINITY, 2147483648.0, -2147483648.5, 1e300};
  for (double v : bad) {
    // The bad value comes second, so a writer that converted and sent elements one at a time would
    // already have sent the good first one and fail the request count at the end.
    const double values[2] = {1.0, v};
    EXPECT_EQ(pax_modify_var_ex(kVar, "v", values, 2), 2) << v;
    EXPECT_EQ(pax_modify_array_ex(kVar, "a", 0, values, 2), 2) << v;
    EXPECT_EQ(pax_write_array_ex(kVar, "a", 0, values, 2), 2) << v;
  }
  // The most negative element is still representable.
  const double lowest = -2147483648.0;
  EXPECT_EQ(pax_modify_var_ex(kVar, "v", &lowest, 1), 0);
  // The single request is the write of the lowest value, so the 18 refused calls before it sent
  // nothing.
  EXPECT_EQ(fake.requests().size(), 1u);
}

TEST_F(VarTest, RequestLayoutsOfTheCommandLayer) {
  // Eight different bytes in the first element would expose a wrong byte order, and -2 checks that
  // the sign bits go out unchanged.
  const int64_t raw[2] = {0x1122334455667788LL, -2};
  int64_t out[PAX_VAR_READ_MAX];
  int32_t n32 = 0;
  uint32_t n = 0;
  int32_t type = 0;
  uint32_t second = 0;
  fake.on_reply(337, 0, le(int32_t{5}, uint32_t{77}));
  EXPECT_EQ(RVPAX_ReadVar(kVar, "ab", out, &n32), 0);
  EXPECT_EQ(RVPAX_ModifyVar(kVar, "ab", raw, 2), 0);
  EXPECT_EQ(RVPAX_GetStringType(kVar, "ab", &type, &second), 0);
  EXPECT_EQ(RVPAX_ReadStructSet(kVar, "ab"), 0);
  EXPECT_EQ(RVPAX_ReadStruct(kVar, "ab", 7, out, &n), 0);
  EXPECT_EQ(RVPAX_ModifyStruct(kVar, "ab", 9, raw, 2), 0);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(second, 77u);
  EXPECT_EQ(n32, 0);  // a reply without elements
  // The list covers all commands in the order they were sent, so the rows below must stay in the
  // order of the calls above.
  const auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 6u);
  const Bytes raw_bytes = le(raw[0], raw[1]);
  struct Row {
    uint16_t command;
    Bytes payload;
  };
  const Row rows[] = {
      {335, text("ab")},
      {336, cat(cat(cat(le(uint32_t{2}), raw_bytes), text("ab")), {0, 0})},
      {337, text("ab")},
      {338, text("ab")},
      {339, cat(cat(le(uint32_t{7}), text("ab")), {0})},
      {340, cat(cat(cat(le(uint32_t{9}, uint32_t{2}), raw_bytes), text("ab")), {0})},
  };
  for (size_t i = 0; i < reqs.size(); ++i) {
    EXPECT_EQ(reqs[i].command, rows[i].command);
    EXPECT_EQ(reqs[i].payload(), rows[i].payload) << rows[i].command;
    // The length field is checked against the real payload size, so the two cannot drift apart
    // when a layout changes.
    EXPECT_EQ(packet_length(reqs[i]), 6 + rows[i].payload.size()) << rows[i].command;
  }
}

// The same payloads go through a raw variable read (335) and a converting array read (339). A
// count larger than the elements present gives 503, while a payload too short for a count field is
// accepted as zero elements.
TEST_F(VarTest, RepliesWhoseCountExceedsTheirElementsAreRefused) {
  struct Row {
    Bytes payload;
    int rc;
    int32_t count;
  };
  const Row rows[] = {
      {elements(2, {10, 20}), 0, 2},
      {elements(3, {10, 20}), 503, -1},
      {elements(0xFFFFFFFF, {10}), 503, -1},
      {Bytes{1, 0}, 0, 0},  // no count field: no elements
  };
  for (const Row& row : rows) {
    fake.on_reply(335, 0, row.payload);
    int64_t out[PAX_VAR_READ_MAX] = {};
    // Starting at -1 separates an untouched count from a count of zero: after a 503 the raw read
    // leaves -1 here.
    int32_t count = -1;
    EXPECT_EQ(RVPAX_ReadVar(kVar, "x", out, &count), row.rc);
    EXPECT_EQ(count, row.count);
    fake.on_reply(339, 0, row.payload);
    double values[PAX_VAR_READ_MAX] = {};
    int32_t n = -1;
    EXPECT_EQ(pax_read_array_ex(kVar, "a", 0, values, &n), row.rc);
    // Unlike the raw read, the converting read sets its count to 0 on failure, so the -1 it
    // started with must be gone.
    EXPECT_EQ(n, row.rc == 0 ? row.count : 0);
  }
}

TEST_F(VarTest, ReadArrayConvertsAndReadVarReportsZeroAfterFailure) {
  // In 32.32 form 0x40000000 is a quarter of 4294967296, hence 0.25, and minus one whole unit is
  // -1.0.
  fake.on_reply(339, 0, elements(2, {0x0000000040000000LL, -0x0000000100000000LL}));
  double values[PAX_VAR_READ_MAX] = {};
  int32_t n = 0;
  EXPECT_EQ(pax_read_array_ex(kVar, "arr", 4, values, &n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(values[0], 0.25);
  EXPECT_EQ(values[1], -1.0);
  EXPECT_EQ(fake.requests_for(339).back().payload(), cat(cat(le(uint32_t{4}), text("arr")), {0}));

  // From here the controller answers 335 with status 17. The call must pass that code on, set the
  // count to 0 and leave the value buffer alone, which the 42 stored below makes visible.
  fake.on_reply(335, 17);
  uint32_t count = 5;
  values[0] = 42;
  EXPECT_EQ(pax_read_var_ex(kVar, "none", values, &count), 17);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(values[0], 42);
  // The count pointer is optional here, and leaving it out must not hide the controller's code.
  EXPECT_EQ(pax_read_var_ex(kVar, "none", values, nullptr), 17);
}

TEST_F(VarTest, ArgumentGuards) {
  int64_t raw[PAX_VAR_READ_MAX] = {};
  double values[PAX_VAR_READ_MAX] = {};
  int32_t n = 0;
  uint32_t un = 0;
  struct Row {
    const char* what;
    int got;
    int rc;
  };
  // The calls run while this table is being initialised, and the loop below just compares their
  // results. The check for an empty request list therefore covers the whole table, including
  // modify_var with 0 elements, which succeeds without an exchange.
  const Row rows[] = {
      {"read_var null name", pax_read_var(kVar, nullptr, raw, &n), 2},
      {"read_var null buffer", pax_read_var(kVar, "v", nullptr, &n), 2},
      {"read_var null count", pax_read_var(kVar, "v", raw, nullptr), 2},
      {"read_var_ex null values", pax_read_var_ex(kVar, "v", nullptr, &un), 2},
      {"modify_var 65", pax_modify_var(kVar, "v", raw, 65), 2},
      {"modify_var 0", pax_modify_var(kVar, "v", raw, 0), 0},
      {"modify_var negative", pax_modify_var(kVar, "v", raw, -1), 2},
      {"modify_var_ex 65", pax_modify_var_ex(kVar, "v", values, 65), 2},
      {"modify_array 251", pax_modify_array(kVar, "a", 0, raw, 251), 2},
      {"modify_array 0", pax_modify_array(kVar, "a", 0, raw, 0), 2},
      {"write_array 251", pax_write_array(kVar, "a", 0, raw, 251), 2},
      {"write_array 0", pax_write_array(kVar, "a", 0, raw, 0), 2},
      {"write_array null", pax_write_array(kVar, "a", 0, nullptr, 1), 2},
      {"read_array null name", pax_read_array(kVar, nullptr, 0, raw, &un), 2},
      {"stringtype null type", pax_get_stringtype(kVar, "v", nullptr, nullptr), 2},
      {"stringtype 96 chars", pax_get_stringtype(kVar, std::string(96, 'a').c_str(), &n, nullptr), 2},
      {"connect 255", pax_read_var(255, "v", raw, &n), 9},
      {"connect 255 before null checks", pax_modify_var_ex(255, nullptr, nullptr, 0), 9},
      {"set_array", pax_set_array(kVar), 24},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.rc) << row.what;
  EXPECT_TRUE(fake.requests().empty());
}

// The packet size is the name length plus 8 bytes per element plus 15: the 6-byte header, the
// index, the count and the name's closing zero. With 250 elements 33 characters just fit, since 33
// + 2000 + 15 = 2048.
TEST_F(VarTest, ModifyStructPacketIsLimitedTo2048Bytes) {
  std::vector<int64_t> raw(250, 1);
  // With 250 elements a name of 34 characters makes the packet 2049 bytes.
  const std::string too_long(34, 'n');
  EXPECT_EQ(RVPAX_ModifyStruct(kVar, too_long.c_str(), 0, raw.data(), 250), 2);
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_EQ(RVPAX_ModifyStruct(kVar, "n", 0, raw.data(), 250), 0);
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(packet_length(fake.requests()[0]), 1 + 2000 + 15);
}

// Letters are upper-cased while digits and underscores pass through. The 95-character name is the
// longest accepted; the guard table shows 96 being refused.
TEST_F(VarTest, StringTypeSendsTheNameUpperCased) {
  fake.on_reply(337, 0, le(int32_t{3}, uint32_t{4}));
  int32_t type = 0;
  uint32_t second = 0;
  EXPECT_EQ(pax_get_stringtype(kVar, "g_version9z", &type, &second), 0);
  EXPECT_EQ(fake.requests_for(337).back().payload(), text("G_VERSION9Z"));
  EXPECT_EQ(type, 3);
  EXPECT_EQ(second, 4u);
  EXPECT_EQ(pax_get_stringtype(kVar, std::string(95, 'b').c_str(), &type, nullptr), 0);
  EXPECT_EQ(fake.requests_for(337).back().payload(), text(std::string(95, 'B')));
}

// One chunked write and the data packets expected from it. seqs and sizes run in parallel with one
// entry per packet, and the last packet carries 0xFFFF in place of its running number.
struct ChunkRow {
  uint8_t link_type;
  uint32_t start;
  int32_t count;
  std::vector<uint16_t> seqs;
  std::vector<uint16_t> sizes;
};

// Link type 1 splits the data into packets of 25 elements, while type 2 sends 250 in one. An
// opening packet with the name goes first, so the 30-element row gives three requests: the
// opening, 25 elements and 5 elements.
TEST_F(VarTest, ChunkedWriteSplitsByLinkAndIndexesFromStart) {
  const ChunkRow rows[] = {
      {2, 0, 250, {0xFFFF}, {250}},
      {1, 0, 250, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFFFF}, {25, 25, 25, 25, 25, 25, 25, 25, 25, 25}},
      {1, 10, 30, {1, 0xFFFF}, {25, 5}},
      {2, 3, 1, {0xFFFF}, {1}},
  };
  for (const ChunkRow& row : rows) {
    fake.clear_requests();
    // Changing the card record selects the chunk size without reopening the connection.
    pax::card(kVar).link_type = row.link_type;
    std::vector<int64_t> raw(static_cast<size_t>(row.count));
    // Each element holds its own position as a whole number in 32.32 form, so a chunk taken from
    // the wrong offset cannot match.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<int64_t>(i) * 4294967296LL;
    EXPECT_EQ(pax_write_array(kVar, "arr", row.start, raw.data(), row.count), 0);
    const auto reqs = fake.requests_for(341);
    ASSERT_EQ(reqs.size(), row.seqs.size() + 1);
    EXPECT_EQ(reqs[0].payload(), cat(cat(le(uint16_t{0}), text("arr")), {0}));
    EXPECT_EQ(packet_length(reqs[0]), 3 + 9);
    uint32_t sent = 0;
    for (size_t k = 0; k < row.seqs.size(); ++k) {
      // After the sequence number come the index of the chunk's first element and the chunk's
      // size, each 16 bits. For the row starting at 10 the two packets carry the indexes 10 and
      // 35.
      Bytes expected = le(row.seqs[k], static_cast<uint16_t>(row.start + sent), row.sizes[k]);
      for (uint16_t i = 0; i < row.sizes[k]; ++i) put(expected, raw[sent + i]);
      EXPECT_EQ(reqs[k + 1].payload(), expected) << k;
      // The 12 bytes are the 6-byte header and the three 16-bit fields, so a full chunk of 25
      // elements makes a 212-byte packet.
      EXPECT_EQ(packet_length(reqs[k + 1]), 8 * row.sizes[k] + 12);
      sent += row.sizes[k];
    }
    // The progress value is back at 0 once the call returns, after success as well as after the
    // failures tested below.
    EXPECT_EQ(RVPAXGetProgress(kVar), 0.0f);
  }
}

TEST_F(VarTest, ChunkedWriteStopsAtTheFirstFailure) {
  pax::card(kVar).link_type = 1;
  std::atomic<int> calls{0};
  // The third 341 request is refused: the opening and the first chunk pass, and the second chunk
  // gets 45. Of the four chunks that 100 elements need, the last two must not be sent.
  fake.on(341, [&calls](const Request& r) { return ++calls == 3 ? reply(r, 45) : reply_ok(r); });
  std::vector<int64_t> raw(100, 7);
  EXPECT_EQ(pax_write_array(kVar, "arr", 0, raw.data(), 100), 45);
  EXPECT_EQ(fake.requests_for(341).size(), 3u);
  EXPECT_EQ(RVPAXGetProgress(kVar), 0.0f);
  // A failed opening packet sends no data.
  calls = 2;
  // With the counter set to 2, the next request, which is the opening one, becomes the third and
  // is refused.
  fake.clear_requests();
  EXPECT_EQ(pax_write_array(kVar, "arr", 0, raw.data(), 100), 45);
  EXPECT_EQ(fake.requests_for(341).size(), 1u);
}

TEST_F(VarTest, ChunkedWriteGuards) {
  int64_t raw[4] = {};
  const std::string name1024(1024, 'x'), name1025(1025, 'x');
  // Names may be up to 1024 characters; a longer one has its own code, 13, apart from the 2 of the
  // other argument errors.
  EXPECT_EQ(RVPAXModifyStruct(kVar, name1025.c_str(), raw, 0, 4), 13);
  EXPECT_EQ(RVPAXModifyStruct(kVar, "a", raw, 65533, 4), 2);  // indexes past 65535
  EXPECT_EQ(RVPAXModifyStruct(kVar, "a", nullptr, 0, 4), 2);
  EXPECT_EQ(RVPAXModifyStruct(kVar, "a", raw, 0, 0), 2);
  EXPECT_EQ(RVPAXModifyStruct(40, "a", raw, 0, 4), 9);  // not open
  EXPECT_TRUE(fake.requests().empty());
  // The last index here is 65532 + 3 = 65535, the highest that fits the 16-bit field, and the name
  // has the longest accepted length.
  EXPECT_EQ(RVPAXModifyStruct(kVar, name1024.c_str(), raw, 65532, 4), 0);
  EXPECT_EQ(fake.requests_for(341).size(), 2u);
}

TEST_F(VarTest, TraceLinesOfTheTracedCalls) {
  pax_set_debug_mode(1);
  fake.on_reply(339, 0, elements(1, {0x0000000100000000LL}));
  int64_t raw[PAX_VAR_READ_MAX];
  uint32_t n = 0;
  const double v = 2.5;
  testing::internal::CaptureStdout();
  pax_modify_var_ex(kVar, "g_speed", &v, 1);
  pax_read_array(kVar, "arr", 3, raw, &n);
  const std::string out = testing::internal::GetCapturedStdout();
  // Debug mode is switched off before the checks, because the call names no connection and the
  // setting could otherwise reach later tests.
  pax_set_debug_mode(0);
  EXPECT_NE(out.find("pax_modify_var_ex:ConnectNo:21,varstring:g_speed,var[0]:2.500000,varnum:1,return:0\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("pax_read_array:ConnectNo:21,name:arr,index:3,var:,num:1,return:0\r\n"), std::string::npos)
      << out;
}

}  // namespace
}  // namespace paxtest
