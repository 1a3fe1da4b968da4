// PDO trace, bus diagnostics and PDO buffers through the fake controller: golden requests,
// exact, short and empty replies, the chunked read-out of a recording (chunks of 19, a record
// size no reply can carry, a failing chunk), offset rounding and the trace lines.
#include <cmath>

#include "test_fieldbus_fixture.h"

namespace paxtest {
namespace {

using FieldbusTrace = FieldbusTest;

// Adapts a call that returns only a code to the (connection, output bytes) shape the rows need.
// The output is emptied first, so it matches the {} these rows expect.
template <class F>
std::function<int(uint16_t, Bytes&)> no_out(F f) {
  return [f](uint16_t c, Bytes& out) {
    out.clear();
    return f(c);
  };
}

// T occurs only inside the body, so it can't be deduced and each use names it, as in
// one_out<int16_t>(...); F is deduced.
template <class T, class F>
std::function<int(uint16_t, Bytes&)> one_out(F f) {
  return [f](uint16_t c, Bytes& out) {
    T v = filled<T>();
    const int rc = f(c, &v);
    // The image is taken whatever rc is, so a row also sees what a failed call left in the
    // variable.
    out = img(v);
    return rc;
  };
}

// Three bytes: one for the port, two for the channel. Fields that follow it in a payload therefore
// start at offset 3, which the chunk handler and chunks() rely on.
Bytes addr(uint8_t port, int16_t channel) { return cat({port}, le(channel)); }

// Each row gives a name, the command, the expected request payload, the reply payload, the call
// and the expected image of its outputs.
TEST_F(FieldbusTrace, TraceAndDiagnosticRows) {
  check({
      {"start trace", 1061, cat(addr(1, 2), le(uint16_t{2}, int32_t{4}, int16_t{10}, int16_t{-1}, int16_t{11},
                                              int16_t{0x6064})),
       {},
       no_out([](uint16_t c) {
         // The two lists go out interleaved, one pair per entry: {10, 11} and {-1, 0x6064} become
         // 10, -1, 11, 0x6064 behind a 16-bit count of 2 and a 32-bit 4.
         const int16_t first[] = {10, 11};
         const int16_t second[] = {-1, 0x6064};
         return zels_start_pdo_trace(c, 1, 2, 2, 4, first, second);
       }),
       {}, 0, false},
      {"get trace", 1062, addr(1, 2),
       le(uint16_t{2}, uint32_t{1000}, int16_t{10}, int16_t{-1}, int16_t{11}, int16_t{7}),
       [](uint16_t c, Bytes& out) {
         auto n = filled<uint16_t>();
         auto period = filled<uint32_t>();
         // 507 is the largest pair count the start call accepts. Only the first two entries are
         // seeded and compared, because the reply lists two pairs.
         int16_t first[507], second[507];
         first[0] = first[1] = second[0] = second[1] = -2;
         const int rc = zels_get_pdo_trace(c, 1, 2, &n, &period, first, second);
         // The pairs (10, -1) and (11, 7) of the reply are split again, giving first {10, 11} and
         // second {-1, 7}.
         out = img(n, period, first[0], first[1], second[0], second[1]);
         return rc;
       },
       le(uint16_t{2}, uint32_t{1000}, int16_t{10}, int16_t{11}, int16_t{-1}, int16_t{7})},
      {"set trigger", 1063, cat(addr(0, -1), cat(le(int16_t{3}, int16_t{-4}, int32_t{100000}), {6})), {},
       no_out([](uint16_t c) { return zels_set_pdo_trace_trig_para(c, 0, -1, 3, -4, 100000, 6); }), {}, 0, false},
      {"get trigger", 1064, addr(0, 1), cat(le(int16_t{3}, int16_t{-4}, int32_t{-100000}), {200}),
       [](uint16_t c, Bytes& out) {
         // The last field is a single byte in the reply but an int16_t here. The byte 200 must
         // arrive as 200, not -56, so it is widened without sign.
         auto a = filled<int16_t>(), b = filled<int16_t>(), d = filled<int16_t>();
         auto v = filled<int32_t>();
         const int rc = zels_get_pdo_trace_trig_para(c, 0, 1, &a, &b, &v, &d);
         out = img(a, b, v, d);
         return rc;
       },
       le(int16_t{3}, int16_t{-4}, int32_t{-100000}, int16_t{200})},
      {"stop trace", 1065, addr(2, 0), {}, no_out([](uint16_t c) { return zels_stop_pdo_trace(c, 2, 0); }), {}, 0,
       false},
      {"clear trace", 1066, addr(2, 0), {}, no_out([](uint16_t c) { return zels_clear_pdo_trace_data(c, 2, 0); }), {},
       0, false},
      {"trace num", 1068, addr(1, 0), le(uint32_t{0xDEAD}, int32_t{45}, uint32_t{12}),
       [](uint16_t c, Bytes& out) {
         // The reply opens with a 32-bit word, 0xDEAD here, that reaches neither output; the count
         // is read from offset 4 and the size from offset 8.
         auto n = filled<int32_t>();
         auto size = filled<uint32_t>();
         const int rc = zels_get_pdo_trace_num(c, 1, 0, &n, &size);
         out = img(n, size);
         return rc;
       },
       le(int32_t{45}, uint32_t{12})},
      {"trace state", 1069, addr(1, 0), le(int16_t{3}),
       one_out<int16_t>([](uint16_t c, int16_t* s) { return zels_get_pdo_trace_state(c, 1, 0, s); }), le(int16_t{3})},
      {"current bus error", 1059, {1}, le(uint16_t{3}, uint16_t{2}, uint16_t{1002}, int32_t{-2}),
       [](uint16_t c, Bytes& out) {
         auto axis = filled<uint16_t>(), type = filled<uint16_t>(), slave = filled<uint16_t>();
         // The reply carries the code as a signed 32-bit -2, and the 64-bit output must be
         // 0xFFFFFFFE: the upper half is zero, not a sign extension.
         auto code = filled<uint64_t>();
         const int rc = zels_get_current_fieldbus_state_info(c, 1, &axis, &type, &slave, &code);
         out = img(axis, type, slave, code);
         return rc;
       },
       le(uint16_t{3}, uint16_t{2}, uint16_t{1002}, uint64_t{0xFFFFFFFE})},
      {"detail bus errors", 1060, cat({1}, le(int32_t{-1})),
       le(int32_t{9}, uint32_t{2}, uint16_t{1}, uint16_t{2}, uint16_t{3}, int32_t{4}, uint16_t{5}, uint16_t{6},
          uint16_t{7}, int32_t{-8}),
       [](uint16_t c, Bytes& out) {
         auto first = filled<int32_t>();
         auto n = filled<uint32_t>();
         // Records arrive one after another, 10 bytes each (three 16-bit fields and one 32-bit),
         // and are spread over four parallel arrays: 1, 2, 3, 4 fill index 0 and 5, 6, 7, -8 fill
         // index 1.
         int16_t a[202], b[202], d[202];
         int32_t e[202];
         a[0] = a[1] = b[0] = b[1] = d[0] = d[1] = -1;
         e[0] = e[1] = -1;
         const int rc = zels_get_detail_fieldbus_state_info(c, 1, -1, &first, &n, a, b, d, e);
         out = img(first, n, a[0], a[1], b[0], b[1], d[0], d[1], e[0], e[1]);
         return rc;
       },
       le(int32_t{9}, uint32_t{2}, int16_t{1}, int16_t{5}, int16_t{2}, int16_t{6}, int16_t{3}, int16_t{7},
          int32_t{4}, int32_t{-8})},
      {"set error switch", 1070, le(uint16_t{1}, uint16_t{1}), {},
       no_out([](uint16_t c) { return zels_set_fieldbus_error_switch(c, 1, 1); }), {}, 0, false},
      {"get error switch", 1071, le(uint16_t{1}), le(int16_t{1}),
       one_out<int16_t>([](uint16_t c, int16_t* v) { return zels_get_fieldbus_error_switch(c, 1, v); }),
       le(int16_t{1})},
      {"set offset", 1056, cat({2}, le(int64_t{1235})), {},
       no_out([](uint16_t c) { return zels_set_offset_pos(c, 2, 1.2345); }), {}, 0, false},
      {"get offset", 1057, le(uint16_t{2}), le(int64_t{-1235}),
       one_out<double>([](uint16_t c, double* v) { return zels_get_offset_pos(c, 2, v); }), img(-1.235)},
  });
}

TEST_F(FieldbusTrace, BufferRows) {
  check({
      {"enter", 714, le(uint16_t{1}), {}, no_out([](uint16_t c) { return pax_pdo_buffer_enter(c, 1); }), {}, 0, false},
      {"stop", 715, le(uint16_t{1}), {}, no_out([](uint16_t c) { return pax_pdo_buffer_stop(c, 1); }), {}, 0, false},
      {"clear", 716, le(uint16_t{1}), {}, no_out([](uint16_t c) { return pax_pdo_buffer_clear(c, 1); }), {}, 0, false},
      {"run state", 717, le(uint32_t{1}), le(uint32_t{4}, int32_t{1}, int32_t{-2}, int32_t{3}, int32_t{400}),
       [](uint16_t c, Bytes& out) {
         // The reply starts with the number of values, 4, which is checked but not handed out. The
         // request carries the axis in 32 bits, while enter, stop and clear use 16.
         auto a = filled<int32_t>(), b = filled<int32_t>(), d = filled<int32_t>(), e = filled<int32_t>();
         const int rc = pax_pdo_buffer_run_state(c, 1, &a, &b, &d, &e);
         out = img(a, b, d, e);
         return rc;
       },
       le(int32_t{1}, int32_t{-2}, int32_t{3}, int32_t{400})},
      {"add data", 721, le(uint32_t{2}, int32_t{5}, int32_t{-6}), {},
       no_out([](uint16_t c) {
         const int32_t v[] = {5, -6};
         return pax_pdo_buffer_add_data(c, 2, 2, v);
       }),
       {}, 0, false},
      {"start multi: axes 1 and 3", 718, le(uint32_t{0xA}, uint32_t{0}), le(uint64_t{0x8}),
       [](uint16_t c, Bytes& out) {
         // Axes 1 and 3 become bits 1 and 3, a low word of 0xA and a high word of 0. The reply
         // mask 0x8 has only bit 3 set, so the states, in list order, are 0 and 1.
         const int16_t axes[] = {1, 3};
         int16_t states[2] = {-1, -1};
         const int rc = pax_pdo_buffer_start_multi(c, 2, axes, states);
         out = img(states);
         return rc;
       },
       le(int16_t{0}, int16_t{1})},
      {"pause multi: axis 65 is bit 1", 719, le(uint32_t{0x2}, uint32_t{1}), le(uint64_t{0x2}),
       [](uint16_t c, Bytes& out) {
         // Bits are taken modulo 64 across the two words: 65 lands on bit 1 of the low word and 32
         // on bit 0 of the high word. The reply 0x2 then sets the state of axis 65 alone.
         const int16_t axes[] = {65, 32};
         int16_t states[2] = {-1, -1};
         const int rc = pax_pdo_buffer_pause_multi(c, 2, axes, states);
         out = img(states);
         return rc;
       },
       le(int16_t{1}, int16_t{0})},
      {"stop multi", 720, le(uint32_t{1}, uint32_t{0}), le(uint64_t{1}),
       [](uint16_t c, Bytes& out) {
         const int16_t axes[] = {0};
         int16_t states[1] = {-1};
         const int rc = pax_pdo_buffer_stop_multi(c, 1, axes, states);
         out = img(states);
         return rc;
       },
       le(int16_t{1})},
      {"add data multi", 722, le(uint64_t{0x6}, uint32_t{1}, int32_t{77}), {},
       no_out([](uint16_t c) {
         // Axes 1 and 2 give the 64-bit mask 0x6, followed by the value count and the values,
         // which are sent once for all listed axes.
         const int16_t axes[] = {1, 2};
         const int32_t v[] = {77};
         return pax_pdo_buffer_add_data_multi(c, 2, axes, 1, v);
       }),
       {}, 0, false},
  });
}

// ---- chunked read-out ----

class TraceReadout : public FieldbusTest {
 protected:
  // A recording of `records` records of `size` bytes; the byte at i of the recording is
  // pattern(i). Chunk replies carry exactly what was asked unless the test scripts otherwise.
  void recording(int32_t records, uint32_t size) {
    fake.on_reply(1068, 0, le(uint32_t{0}, records, size));
    // The handler runs after this function has returned, so size is captured by value; pattern()
    // is static and needs no capture.
    fake.on(1067, [size](const Request& r) {
      int32_t first = 0, n = 0;
      std::memcpy(&first, r.payload().data() + 3, 4);
      std::memcpy(&n, r.payload().data() + 7, 4);
      // The product is formed in 64 bits because 19 records of 0x80000000 bytes overflow 32.
      const uint64_t want = static_cast<uint64_t>(n) * size;
      // The data is capped at 2030 bytes while the announced count is not. 19 records of 106 bytes
      // (2014) still fit; at 107 (2033) the reply announces more than it carries.
      Bytes data(std::min<uint64_t>(want, 2030));
      // The pattern is indexed by position in the whole recording, so a chunk stored at the wrong
      // offset shows up as wrong bytes.
      for (size_t i = 0; i < data.size(); ++i) data[i] = pattern(static_cast<uint64_t>(first) * size + i);
      return reply_ok(r, cat(le(static_cast<uint32_t>(want)), data));
    });
  }
  // The sequence repeats every 251 bytes, so 12-byte records give chunks that start differently:
  // byte 0 is 11 and byte 228, the start of the second chunk, is 164.
  static uint8_t pattern(uint64_t i) { return static_cast<uint8_t>((i * 37 + 11) % 251); }
  // The (first, count) of each chunk request, in order.
  std::vector<std::pair<int32_t, int32_t>> chunks() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const Request& r : fake.requests_for(1067)) {
      // 17 bytes are 6 ahead of the payload, 3 of address and two 32-bit numbers. EXPECT is used
      // because ASSERT can't be used in a function that returns a value.
      EXPECT_EQ(r.packet.size(), 17u);
      int32_t first = 0, n = 0;
      std::memcpy(&first, r.payload().data() + 3, 4);
      std::memcpy(&n, r.payload().data() + 7, 4);
      out.emplace_back(first, n);
    }
    return out;
  }
};

TEST_F(TraceReadout, ReadsInChunksOfNineteen) {
  struct Row {
    int32_t recorded;
    uint32_t size;
    int32_t wanted;
    std::vector<std::pair<int32_t, int32_t>> chunks;
    uint64_t bytes;
  };
  // The records read are the smaller of recorded and wanted, and none if either is negative. For
  // 45 recorded and 20 wanted, that is chunks of 19 and 1, and 20 x 12 = 240 bytes.
  const Row rows[] = {
      {45, 12, 100, {{0, 19}, {19, 19}, {38, 7}}, 540},
      {45, 12, 20, {{0, 19}, {19, 1}}, 240},
      {19, 100, 19, {{0, 19}}, 1900},
      {38, 4, 38, {{0, 19}, {19, 19}}, 152},
      {0, 12, 100, {}, 0},
      {-5, 12, 100, {}, 0},  // a negative count reads nothing
      {45, 12, -1, {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.recorded) + " x " + std::to_string(row.size) + " want " +
                 std::to_string(row.wanted));
    recording(row.recorded, row.size);
    // chunks() returns every recorded 1067 request, so those of the previous row must be gone
    // before the call.
    clear();
    // The 16 spare bytes reveal a write past the end and keep the pointer non-null in rows that
    // read nothing, since a null buffer is refused with 2.
    Bytes buffer(row.bytes + 16, kFill);
    // Starting from 99 shows that a read of no records really stores 0.
    uint64_t bytes = 99;
    EXPECT_EQ(zels_read_pdo_trace_data(kConn, 1, 2, 0, row.wanted, &bytes, buffer.data()), 0);
    EXPECT_EQ(bytes, row.bytes);
    EXPECT_EQ(chunks(), row.chunks);
    for (uint64_t i = 0; i < row.bytes; ++i) {
      // ASSERT stops at the first wrong byte instead of reporting up to 1900 of them.
      ASSERT_EQ(buffer[i], pattern(i)) << i;
    }
    EXPECT_EQ(buffer[row.bytes], kFill);  // nothing beyond what was read
    // The count query goes out in every row, even when nothing is wanted.
    EXPECT_EQ(fake.requests_for(1068).front().payload(), addr(1, 2));
  }
}

TEST_F(TraceReadout, ARecordSizeNoReplyCanCarryFailsAtTheFirstChunk) {
  // 107 is the smallest size whose 19-record chunk exceeds the 2030 data bytes of a reply. With
  // 0x80000000 the announced count, cut to 32 bits, is again 0x80000000.
  for (const uint32_t size : {107u, 200u, 0x80000000u}) {
    SCOPED_TRACE(size);
    recording(45, size);
    clear();
    Bytes buffer(2048, kFill);
    uint64_t bytes = 99;
    EXPECT_EQ(zels_read_pdo_trace_data(kConn, 1, 0, 0, 45, &bytes, buffer.data()), 503);
    // The byte total is stored only when the whole read succeeds, so it keeps its old value here.
    EXPECT_EQ(bytes, 99u);
    EXPECT_EQ(chunks().size(), 1u);
    EXPECT_EQ(buffer[0], kFill);
  }
}

TEST_F(TraceReadout, AFailingOrMalformedChunkEndsTheReadWithItsCode) {
  struct Row {
    const char* name;
    std::function<Action(const Request&)> second_chunk;
    int rc;
  };
  // A refusal passes on the controller's own code, 17; a reply that doesn't add up gives 503. The
  // 227-byte case agrees with its own data and fails only against 19 x 12 = 228.
  const Row rows[] = {
      {"refused", [](const Request& r) { return reply(r, 17); }, 17},
      {"a byte count other than records x size",
       [](const Request& r) { return reply_ok(r, cat(le(uint32_t{19 * 12 - 1}), Bytes(19 * 12 - 1, 1))); }, 503},
      {"a byte count beyond the data",
       [](const Request& r) { return reply_ok(r, cat(le(uint32_t{228}), Bytes(100, 1))); }, 503},
      {"no byte count", [](const Request& r) { return reply_ok(r, {1, 2}); }, 503},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    recording(45, 12);
    // The two one-time handlers are used in the order they are queued: a good first chunk of 228
    // bytes of 3, then the row's reply.
    fake.once(1067, [](const Request& r) { return reply_ok(r, cat(le(uint32_t{228}), Bytes(228, 3))); });
    fake.once(1067, row.second_chunk);
    clear();
    Bytes buffer(540, kFill);
    uint64_t bytes = 99;
    EXPECT_EQ(zels_read_pdo_trace_data(kConn, 1, 0, 0, 45, &bytes, buffer.data()), row.rc);
    EXPECT_EQ(bytes, 99u);
    EXPECT_EQ(chunks().size(), 2u);  // the third is never asked for
    EXPECT_EQ(buffer[0], 3);         // the first chunk stays where it was read
  }
  // The count query's own failure and a short count reply end it before any chunk.
  fake.on_reply(1068, 12);
  uint8_t buffer[16];
  uint64_t bytes = 99;
  clear();
  EXPECT_EQ(zels_read_pdo_trace_data(kConn, 1, 0, 0, 45, &bytes, buffer), 12);
  // This reply ends after the record count, so the record size is missing.
  fake.on_reply(1068, 0, le(uint32_t{0}, int32_t{45}));
  EXPECT_EQ(zels_read_pdo_trace_data(kConn, 1, 0, 0, 45, &bytes, buffer), 503);
  // This covers both calls since clear(): neither failure of the count query may lead to a chunk
  // request.
  EXPECT_TRUE(fake.requests_for(1067).empty());
  EXPECT_EQ(zels_read_pdo_trace_data(kConn, 1, 0, 0, 45, nullptr, buffer), 2);
  EXPECT_EQ(zels_read_pdo_trace_data(kConn, 1, 0, 0, 45, &bytes, nullptr), 2);
  EXPECT_EQ(bytes, 99u);
}

// ---- guards, bounds and rounding ----

TEST_F(FieldbusTrace, TraceListsAreBounded) {
  // One entry more than the limit of 507, so the oversized call still points at real memory.
  std::vector<int16_t> first(508, 1), second(508, 2);
  EXPECT_EQ(zels_start_pdo_trace(kConn, 0, 0, 508, 1, first.data(), second.data()), 2);
  EXPECT_EQ(zels_start_pdo_trace(kConn, 0, 0, 1, 1, nullptr, second.data()), 2);
  // A null list is refused even when the count is 0.
  EXPECT_EQ(zels_start_pdo_trace(kConn, 0, 0, 0, 1, first.data(), nullptr), 2);
  // The port travels as one byte, where 256 would become 0 and address another port.
  EXPECT_EQ(zels_start_pdo_trace(kConn, 256, 0, 1, 1, first.data(), second.data()), 2);
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_EQ(zels_start_pdo_trace(kConn, 0, 0, 507, 1, first.data(), second.data()), 0);
  // 15 bytes are the 6 ahead of the payload, 3 of address, the 16-bit count and a 32-bit value;
  // with 4 bytes per pair the packet is 2043 bytes.
  EXPECT_EQ(only_packet().size(), 15u + 4u * 507u);

  // A listed count beyond the pairs that came.
  fake.on_reply(1062, 0, le(uint16_t{3}, uint32_t{1}, int16_t{1}, int16_t{2}, int16_t{3}, int16_t{4}));
  uint16_t n = 9;
  uint32_t period = 9;
  int16_t a[507] = {}, b[507] = {};
  EXPECT_EQ(zels_get_pdo_trace(kConn, 0, 0, &n, &period, a, b), 503);
  // The count is not stored until the reply has been checked against it.
  EXPECT_EQ(n, 9);
  EXPECT_EQ(zels_get_pdo_trace(kConn, 0, 0, &n, nullptr, a, b), 2);

  // More detail records than the reply holds.
  fake.on_reply(1060, 0, le(int32_t{0}, uint32_t{2}, uint16_t{1}, uint16_t{2}, uint16_t{3}, int32_t{4}));
  // The reply announces two records but holds one. The 5s show that a refused reply leaves the
  // count as it was.
  int32_t first_out = 5;
  uint32_t count = 5;
  int16_t l1[202], l2[202], l3[202];
  int32_t l4[202];
  EXPECT_EQ(zels_get_detail_fieldbus_state_info(kConn, 0, 0, &first_out, &count, l1, l2, l3, l4), 503);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(zels_get_detail_fieldbus_state_info(kConn, 0, 0, &first_out, &count, l1, l2, nullptr, l4), 2);

  int32_t records = 0;
  EXPECT_EQ(zels_get_pdo_trace_num(kConn, 0, 0, nullptr, nullptr), 2);
  fake.on_reply(1068, 0, le(uint32_t{0}, int32_t{7}));
  // A null size alone doesn't stop the query; the short reply is what fails, with 503.
  EXPECT_EQ(zels_get_pdo_trace_num(kConn, 0, 0, &records, nullptr), 503);
  uint16_t u = 0;
  uint64_t wide = 0;
  EXPECT_EQ(zels_get_current_fieldbus_state_info(kConn, 0, &u, &u, nullptr, &wide), 2);
}

TEST_F(FieldbusTrace, OffsetRoundsHalfAwayAndRefusesBadAxes) {
  struct Row {
    double offset;
    int64_t sent;
  };
  // Offsets are sent in thousandths, with halves rounded away from zero: -1.2345 is -1234.5 and
  // goes out as -1235, while 0.0004 is 0.4 and goes out as 0.
  for (const Row row : {Row{-0.0005, -1}, Row{0.0004, 0}, Row{-1.2345, -1235}, Row{0.0005, 1}}) {
    clear();
    EXPECT_EQ(zels_set_offset_pos(kConn, 1, row.offset), 0);
    // The axis is a single byte in this request, while the read of the offset sends it in two.
    EXPECT_EQ(only_packet(), packet(1056, cat({1}, le(row.sent))));
  }
  clear();
  double got = 5;
  EXPECT_EQ(zels_set_offset_pos(kConn, 4, 1.0), 2);  // axis_count is 4
  EXPECT_EQ(zels_set_offset_pos(300, 0, 1.0), 2);
  // Neither NaN nor 1e300 has a 64-bit integer value, so both are refused before conversion.
  EXPECT_EQ(zels_set_offset_pos(kConn, 0, NAN), 2);
  EXPECT_EQ(zels_set_offset_pos(kConn, 0, 1e300), 2);
  EXPECT_EQ(zels_get_offset_pos(kConn, 4, &got), 2);
  // The output is set to 0.0 even when the call is refused, unlike the trace calls, which leave
  // theirs alone.
  EXPECT_EQ(got, 0.0);
  got = 5;
  EXPECT_EQ(zels_get_offset_pos(300, 0, &got), 2);
  EXPECT_EQ(got, 0.0);
  // An axis count of 65 makes even axis 0 invalid. It is put back to 4 below so that the last read
  // gets as far as the controller.
  card().axis_count = 65;
  EXPECT_EQ(zels_set_offset_pos(kConn, 0, 1.0), 2);
  EXPECT_TRUE(fake.requests().empty());
  card().axis_count = 4;
  // A failed read stores 0.0 as well.
  fake.on_reply(1057, 17);
  got = 5;
  EXPECT_EQ(zels_get_offset_pos(kConn, 0, &got), 17);
  EXPECT_EQ(got, 0.0);
}

TEST_F(FieldbusTrace, BufferGuardsAndCounts) {
  std::vector<int32_t> v(509, 1);
  const int16_t axes[] = {1};
  int16_t states[1];
  EXPECT_EQ(pax_pdo_buffer_add_data(kConn, 0, 509, v.data()), 2);
  EXPECT_EQ(pax_pdo_buffer_add_data(kConn, 0, 1, nullptr), 2);
  EXPECT_EQ(pax_pdo_buffer_add_data_multi(kConn, 1, axes, 507, v.data()), 2);
  EXPECT_EQ(pax_pdo_buffer_add_data_multi(kConn, 1, nullptr, 1, v.data()), 2);
  EXPECT_EQ(pax_pdo_buffer_start_multi(kConn, 1, axes, nullptr), 2);
  // An unusable connection number gives 9 here, where the offset calls return 2 for the same 300.
  EXPECT_EQ(pax_pdo_buffer_enter(300, 0), 9);
  EXPECT_TRUE(fake.requests().empty());
  EXPECT_EQ(pax_pdo_buffer_add_data(kConn, 0, 508, v.data()), 0);
  // 6 bytes ahead of the payload, 4 more and 508 values of 4 bytes make 2042. The multi form
  // spends 12 bytes on mask and count, so its limit is 506 values for the same size.
  EXPECT_EQ(only_packet().size(), 2042u);
  clear();
  EXPECT_EQ(pax_pdo_buffer_add_data_multi(kConn, 1, axes, 506, v.data()), 0);
  EXPECT_EQ(only_packet().size(), 2042u);

  // One variable serves all four outputs, so a store through any of them would change the 7.
  int32_t s = 7;
  // A fifth value makes the reply longer than expected, which gives 100; the right length with a
  // count of 3 gives 503.
  fake.on_reply(717, 0, le(uint32_t{5}, int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}, int32_t{5}));
  EXPECT_EQ(pax_pdo_buffer_run_state(kConn, 0, &s, &s, &s, &s), 100);
  fake.on_reply(717, 0, le(uint32_t{3}, int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}));
  EXPECT_EQ(pax_pdo_buffer_run_state(kConn, 0, &s, &s, &s, &s), 503);
  EXPECT_EQ(s, 7);
  // The state mask takes 8 bytes, so 9 is one too many.
  fake.on_reply(718, 0, Bytes(9, 0));
  EXPECT_EQ(pax_pdo_buffer_start_multi(kConn, 1, axes, states), 100);
}

TEST_F(FieldbusTrace, TraceLines) {
  fake.on_reply(1059, 0, le(uint16_t{3}, uint16_t{2}, uint16_t{1002}, int32_t{-2}));
  uint16_t u = 0;
  uint64_t wide = 0;
  const int16_t axes[] = {1, 2};
  int16_t states[2];
  fake.on_reply(718, 0, le(uint64_t{6}));
  // The expected text is literal: the first line uses a different function name from the call, and
  // prints the error code as signed -2 although the output holds 0xFFFFFFFE. A call refused for a
  // null pointer still writes its line, with return:2.
  expect_trace_lines({
      {"current state",
       "zels_get_current_fieldbus_errorcode:ConnectNo:7,Channel:1,Axis:3,ErrorType:2,SlaveAddr:1002,"
       "ErrorFieldbusCode:-2,return:0",
       [&] { zels_get_current_fieldbus_state_info(kConn, 1, &u, &u, &u, &wide); }},
      {"enter", "pax_pdo_buffer_enter:ConnectNo:7,axis:2,return:0", [] { pax_pdo_buffer_enter(kConn, 2); }},
      {"stop", "pax_pdo_buffer_stop:ConnectNo:7,axis:2,return:0", [] { pax_pdo_buffer_stop(kConn, 2); }},
      {"start multi", "pax_pdo_buffer_start_multi:ConnectNo:7,AxisNum:2,return:0",
       [&] { pax_pdo_buffer_start_multi(kConn, 2, axes, states); }},
      {"refused multi", "pax_pdo_buffer_stop_multi:ConnectNo:7,AxisNum:2,return:2",
       [&] { pax_pdo_buffer_stop_multi(kConn, 2, axes, nullptr); }},
  });
}

}  // namespace
}  // namespace paxtest
