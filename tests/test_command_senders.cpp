// Typed senders through the real socket against the fake controller: request payloads, reply
// values, short and oversized replies, controller results and closed connections.
#include <gtest/gtest.h>

#include "pax/pax_command.h"
#include "test_command_link.h"

namespace paxtest {
namespace {

using CommandSenders = CommandRows;

// One table row per sender that returns only a result code. In the rows the call is followed by
// the request payload it must produce, the reply data, the return value and the output, which
// stays empty here because these calls fill nothing.
TEST_F(CommandSenders, WithoutReplyData) {
  // The values have unequal bytes so that a swapped byte order shows: 0x0203 must travel as 3, 2
  // and 0x04050607 as 7, 6, 5, 4.
  const uint16_t w16[] = {1, 0x0203};
  const uint32_t w32[] = {0x04050607, 8};
  const double dbl[] = {1.0, -2.5};
  const Bytes abc{'a', 'b', 'c'};
  // Rows that expect 2 with a trailing false pass a null pointer together with a non-zero count
  // and must produce no request. A double count of 0 or -4 is no error: only the leading 16-bit
  // value goes out, as 2, 0, and the null array of the -4 row is not needed. Lambdas that capture
  // by reference are valid only because the rows run inside this same test.
  const SenderRow rows[] = {
      {"NoData", [](uint16_t c, Bytes&) { return RVPAX_SendNoDataMsg(c, kCmd); }, {}, {}, 0, {}},
      {"Data8", [](uint16_t c, Bytes&) { return RVPAX_SendData8Msg(c, kCmd, 0xAB); }, {0xAB}, {}, 0, {}},
      {"Data16", [](uint16_t c, Bytes&) { return RVPAX_SendData16Msg(c, kCmd, 0xBEEF); }, {0xEF, 0xBE}, {}, 0, {}},
      {"Data32", [](uint16_t c, Bytes&) { return RVPAX_SendData32Msg(c, kCmd, 0x11223344); },
       {0x44, 0x33, 0x22, 0x11}, {}, 0, {}},
      {"Data64", [](uint16_t c, Bytes&) { return RVPAX_SendData64Msg(c, kCmd, 0x0102030405060708ull); },
       img(uint64_t{0x0102030405060708ull}), {}, 0, {}},
      {"DataF", [](uint16_t c, Bytes&) { return RVPAX_SendDataFMsg(c, kCmd, 1.5f); }, {0, 0, 0xC0, 0x3F}, {}, 0, {}},
      {"Data16N", [&](uint16_t c, Bytes&) { return RVPAX_SendData16NMsg(c, kCmd, w16, 2); }, {1, 0, 3, 2}, {}, 0, {}},
      {"Data32N", [&](uint16_t c, Bytes&) { return RVPAX_SendData32NMsg(c, kCmd, w32, 2); },
       {7, 6, 5, 4, 8, 0, 0, 0}, {}, 0, {}},
      {"Data32N missing values", [](uint16_t c, Bytes&) { return RVPAX_SendData32NMsg(c, kCmd, nullptr, 1); }, {},
       {}, 2, {}, false},
      {"DataN", [&](uint16_t c, Bytes&) { return RVPAX_SendDataNMsg(c, kCmd, abc.data(), 3); }, abc, {}, 0, {}},
      {"DataN missing bytes", [](uint16_t c, Bytes&) { return RVPAX_SendDataNMsg(c, kCmd, nullptr, 3); }, {}, {},
       2, {}, false},
      {"Send32DataN", [&](uint16_t c, Bytes&) { return RVPAX_Send32DataNMsg(c, kCmd, 7, abc.data(), 2); },
       {7, 0, 0, 0, 'a', 'b'}, {}, 0, {}},
      {"Send32Data32N", [&](uint16_t c, Bytes&) { return RVPAX_Send32Data32NMsg(c, kCmd, 9, w32, 1); },
       {9, 0, 0, 0, 7, 6, 5, 4}, {}, 0, {}},
      {"Send16DataDouble", [&](uint16_t c, Bytes&) { return RVPAX_Send16DataDoubleMsg(c, kCmd, 2, dbl, 2); },
       img(uint16_t{2}, dbl[0], dbl[1]), {}, 0, {}},
      {"Send16DataDouble count 0", [&](uint16_t c, Bytes&) { return RVPAX_Send16DataDoubleMsg(c, kCmd, 2, dbl, 0); },
       {2, 0}, {}, 0, {}},
      {"Send16DataDouble negative count",
       [](uint16_t c, Bytes&) { return RVPAX_Send16DataDoubleMsg(c, kCmd, 2, nullptr, -4); }, {2, 0}, {}, 0, {}},
  };
  for (const SenderRow& row : rows) check(row);
}

// Each one-value sender: a request, a reply carrying the value, and a reply one byte short.
TEST_F(CommandSenders, WithOneReplyValue) {
  // The table is built by a lambda called on the spot, which lets the vector stay const although
  // it is filled step by step.
  const std::vector<SenderRow> rows = [] {
    std::vector<SenderRow> r;
    // Adds two rows per sender. The first uses the same bytes as reply and as expected output, so
    // the stored value must match the wire image. The second drops the last reply byte and expects
    // 503; for an 8-bit value that leaves no data at all, and for a 32-bit one three bytes of
    // four.
    auto both = [&r](const char* name, auto call, Bytes request, Bytes value) {
      r.push_back({name, call, request, value, 0, value});
      Bytes cut(value.begin(), value.end() - 1);
      r.push_back({name, call, request, cut, 503, {}});
    };
    // The output variable starts from a known fill and its image is taken after the call, so a row
    // checks what was stored and not only the return code. The other rows of this table follow the
    // same pattern.
    both("GetData8", [](uint16_t c, Bytes& o) { auto v = filled<uint8_t>(); int rc = RVPAX_SendGetData8Msg(c, kCmd, &v); o = img(v); return rc; },
         {}, {0x5A});
    both("Send8GetData8", [](uint16_t c, Bytes& o) { auto v = filled<uint8_t>(); int rc = RVPAX_Send8GetData8Msg(c, kCmd, 4, &v); o = img(v); return rc; },
         {4}, {0x5B});
    both("GetData16", [](uint16_t c, Bytes& o) { auto v = filled<uint16_t>(); int rc = RVPAX_SendGetData16Msg(c, kCmd, &v); o = img(v); return rc; },
         {}, {0x34, 0x12});
    both("Send8GetData16", [](uint16_t c, Bytes& o) { auto v = filled<uint16_t>(); int rc = RVPAX_Send8GetData16Msg(c, kCmd, 5, &v); o = img(v); return rc; },
         {5}, {0x01, 0x02});
    // The argument 0x0102 must appear as 2, 1 in the request. The reply bytes 3, 4 are read the
    // same way, giving 0x0403.
    both("Send16GetData16", [](uint16_t c, Bytes& o) { auto v = filled<uint16_t>(); int rc = RVPAX_Send16GetData16Msg(c, kCmd, 0x0102, &v); o = img(v); return rc; },
         {2, 1}, {0x03, 0x04});
    both("GetData32", [](uint16_t c, Bytes& o) { auto v = filled<uint32_t>(); int rc = RVPAX_SendGetData32Msg(c, kCmd, &v); o = img(v); return rc; },
         {}, {1, 2, 3, 4});
    both("Send8GetData32", [](uint16_t c, Bytes& o) { auto v = filled<uint32_t>(); int rc = RVPAX_Send8GetData32Msg(c, kCmd, 6, &v); o = img(v); return rc; },
         {6}, {5, 6, 7, 8});
    both("Send16GetData32", [](uint16_t c, Bytes& o) { auto v = filled<uint32_t>(); int rc = RVPAX_Send16GetData32Msg(c, kCmd, 7, &v); o = img(v); return rc; },
         {7, 0}, {9, 10, 11, 12});
    both("GetData64", [](uint16_t c, Bytes& o) { auto v = filled<uint64_t>(); int rc = RVPAX_SendGetData64Msg(c, kCmd, &v); o = img(v); return rc; },
         {}, run(8));
    // The four reply bytes 0, 0, 0x20, 0x41 form 0x41200000, which is 10.0 as a 32-bit float.
    both("GetDataF", [](uint16_t c, Bytes& o) { auto v = filled<float>(); int rc = RVPAX_SendGetDataFMsg(c, kCmd, &v); o = img(v); return rc; },
         {}, {0, 0, 0x20, 0x41});
    // Extra bytes behind the value are ignored; a null output drops the value.
    r.push_back({"GetData16 longer reply", [](uint16_t c, Bytes& o) { auto v = filled<uint16_t>(); int rc = RVPAX_SendGetData16Msg(c, kCmd, &v); o = img(v); return rc; },
                 {}, {0x34, 0x12, 0x99}, 0, {0x34, 0x12}});
    // With a null output the reply is still exchanged and the call still returns 0, so a caller
    // may use it just to learn the result code.
    r.push_back({"GetData32 null output", [](uint16_t c, Bytes&) { return RVPAX_SendGetData32Msg(c, kCmd, nullptr); },
                 {}, {1, 2, 3, 4}, 0, {}});
    // The returned rows own copies of their calls and byte vectors. The helper above holds a
    // reference to the local vector, but it is not used after this point.
    return r;
  }();
  for (const SenderRow& row : rows) check(row);
}

// Counted replies: u32 count then count u32 values; out has room for 4.
TEST_F(CommandSenders, WithACountedReply) {
  // The count and the values are given separately so that a reply can contradict itself. For
  // example, a count of 3 with the values 1 and 2 makes 12 bytes where a consistent reply would
  // need 16.
  auto counted = [](uint32_t count, std::vector<uint32_t> values) {
    Bytes b = img(count);
    for (uint32_t v : values) put(b, v);
    return b;
  };
  // Builds a call with a chosen capacity. The capacity is captured by value because the returned
  // lambda outlives this parameter. The real array has four entries whatever capacity is
  // announced, so the rows test the announced limit and not the size of the storage.
  auto get32n = [](uint32_t capacity) {
    return [capacity](uint16_t c, Bytes& o) {
      auto out = filled<std::array<uint32_t, 4>>();
      auto n = filled<uint32_t>();
      const int rc = RVPAX_SendGetData32NMsg(c, kCmd, out.data(), capacity, &n);
      o = img(out, n);
      return rc;
    };
  };
  // Expected image for the calls above: it starts from the same fill, overwrites the leading
  // entries and appends the count. Entries behind the reported count are therefore compared too,
  // and a sender that writes beyond its values fails the row.
  auto set_out = [](std::vector<uint32_t> v, uint32_t n) {
    auto out = filled<std::array<uint32_t, 4>>();
    std::copy(v.begin(), v.end(), out.begin());
    return img(out, n);
  };
  // Two kinds of bad reply are told apart. If the reply is too short to hold the 32-bit count, as
  // with three bytes, the result is 503. If the count can be read but exceeds the capacity or the
  // values that arrived, the result is 2. For this sender a capacity of 0 is a real limit, so even
  // one value is refused.
  const SenderRow rows[] = {
      {"two values", get32n(4), {}, counted(2, {10, 20}), 0, set_out({10, 20}, 2)},
      {"count 0", get32n(4), {}, counted(0, {}), 0, set_out({}, 0)},
      {"count above capacity", get32n(4), {}, counted(5, {1, 2, 3, 4, 5}), 2, {}},
      {"count beyond the reply", get32n(4), {}, counted(3, {1, 2}), 2, {}},
      {"no count", get32n(4), {}, {1, 2, 3}, 503, {}},
      {"capacity 0 holds nothing", get32n(0), {}, counted(1, {1}), 2, {}},
      {"Send8GetData32N",
       [](uint16_t c, Bytes& o) {
         auto out = filled<std::array<uint32_t, 4>>();
         auto n = filled<uint32_t>();
         const int rc = RVPAX_Send8GetData32NMsg(c, kCmd, 3, out.data(), 4, &n);
         o = img(out, n);
         return rc;
       },
       {3}, counted(1, {77}), 0, set_out({77}, 1)},
      {"Send16GetData32N",
       [](uint16_t c, Bytes& o) {
         auto out = filled<std::array<uint32_t, 4>>();
         auto n = filled<uint32_t>();
         const int rc = RVPAX_Send16GetData32NMsg(c, kCmd, 0x0304, out.data(), 4, &n);
         o = img(out, n);
         return rc;
       },
       {4, 3}, counted(1, {78}), 0, set_out({78}, 1)},
      // Capacity 0 means no limit here: the reply alone bounds the count.
      {"Send32GetData32N capacity 0",
       [](uint16_t c, Bytes& o) {
         // With capacity 0 the caller gives no bound, so the array has to be big enough for what a
         // reply may bring, not just for the six values used here.
         std::array<uint32_t, 508> out{};
         auto n = filled<uint32_t>();
         const int rc = RVPAX_Send32GetData32NMsg(c, kCmd, 0x01020304, out.data(), 0, &n);
         // The first value, the sixth and the count are enough to show that all six were placed in
         // order: 1, 6 and 6.
         o = img(out[0], out[5], n);
         return rc;
       },
       {4, 3, 2, 1}, counted(6, {1, 2, 3, 4, 5, 6}), 0, img(uint32_t{1}, uint32_t{6}, uint32_t{6})},
      // 4 x count wraps to 4 in 32 bits: only a check that cannot wrap refuses it.
      {"count that would wrap",
       [](uint16_t c, Bytes& o) {
         // The reply carries 8 bytes behind its count. The true need is 4 x 0x40000001 =
         // 0x100000004 bytes; cut to 32 bits that is 4, which would seem to fit in those 8 and
         // start a copy of over a billion values.
         std::array<uint32_t, 508> out{};
         auto n = filled<uint32_t>();
         const int rc = RVPAX_Send32GetData32NMsg(c, kCmd, 0, out.data(), 0, &n);
         o = img(n);
         return rc;
       },
       {0, 0, 0, 0}, counted(0x40000001, {1, 2}), 2, {}},
  };
  for (const SenderRow& row : rows) check(row);
}

// Byte runs: reply bytes from 10 (from 6 for the Ex form); out has room for 24.
TEST_F(CommandSenders, WithAByteRunReply) {
  using Out = std::array<uint8_t, 24>;
  // Expected output: the data, then the untouched fill up to 24 bytes, then the 16-bit length. A
  // byte written behind the data makes the comparison fail.
  auto image = [](const Bytes& data, uint16_t len) {
    auto out = filled<Out>();
    std::copy(data.begin(), data.end(), out.begin());
    return img(out, len);
  };
  // The buffer always has room for 24 bytes, so a capacity of 16 or 20 tests the limit the caller
  // states. Capacity 0 means no limit here, which leaves the caller responsible for having enough
  // room.
  auto get_n = [](uint16_t capacity) {
    return [capacity](uint16_t c, Bytes& o) {
      auto out = filled<Out>();
      auto len = filled<uint16_t>();
      const int rc = RVPAX_SendGetDataNMsg(c, kCmd, out.data(), capacity, &len);
      o = img(out, len);
      return rc;
    };
  };
  const Bytes twenty = run(20);
  const Bytes abc{'a', 'b', 'c'};
  const uint32_t words[] = {0x0A0B0C0D};
  // Data longer than the capacity is refused with 100 and not shortened: 20 bytes do not go into
  // 16, while a capacity of exactly 20 is accepted. An empty reply is a success with length 0.
  const SenderRow rows[] = {
      {"capacity 16, 20 bytes", get_n(16), {}, twenty, 100, {}},
      {"capacity 20, 20 bytes", get_n(20), {}, twenty, 0, image(twenty, 20)},
      {"capacity 0 copies all", get_n(0), {}, twenty, 0, image(twenty, 20)},
      {"no data", get_n(4), {}, {}, 0, image({}, 0)},
      {"Send8GetDataN",
       [](uint16_t c, Bytes& o) {
         auto out = filled<Out>();
         auto len = filled<uint16_t>();
         const int rc = RVPAX_Send8GetDataNMsg(c, kCmd, 9, out.data(), 24, &len);
         o = img(out, len);
         return rc;
       },
       {9}, {1, 2}, 0, image({1, 2}, 2)},
      {"Send16GetDataN",
       [](uint16_t c, Bytes& o) {
         auto out = filled<Out>();
         auto len = filled<uint16_t>();
         const int rc = RVPAX_Send16GetDataNMsg(c, kCmd, 0x0910, out.data(), 24, &len);
         o = img(out, len);
         return rc;
       },
       {0x10, 0x09}, {3}, 0, image({3}, 1)},
      {"SendNGetDataN",
       [&](uint16_t c, Bytes& o) {
         auto out = filled<Out>();
         auto len = filled<uint16_t>();
         // The three input bytes are the whole request payload. No length is put in front of them,
         // so the receiver has to derive it from the packet size.
         const int rc = RVPAX_SendNGetDataNMsg(c, kCmd, abc.data(), 3, out.data(), 24, &len);
         o = img(out, len);
         return rc;
       },
       abc, {4, 5}, 0, image({4, 5}, 2)},
      {"Send32NGetDataN",
       [&](uint16_t c, Bytes& o) {
         auto out = filled<Out>();
         auto len = filled<uint16_t>();
         // The input count is in 32-bit words, not bytes: a count of 1 sends the four bytes of
         // 0x0A0B0C0D, lowest first.
         const int rc = RVPAX_Send32NGetDataNMsg(c, kCmd, words, 1, out.data(), 24, &len);
         o = img(out, len);
         return rc;
       },
       {0x0D, 0x0C, 0x0B, 0x0A}, {6}, 0, image({6}, 1)},
      {"Ex includes the result field",
       [](uint16_t c, Bytes& o) {
         auto out = filled<Out>();
         auto len = filled<uint16_t>();
         // This form hands over the reply from its result field on, so the reported length is 4
         // bytes more than the data. Two data bytes give four zero result bytes plus 7, 8, and a
         // length of 6.
         const int rc = RVPAX_SendGetDataNMsgEx(c, kCmd, out.data(), 24, &len);
         o = img(out, len);
         return rc;
       },
       {}, {7, 8}, 0, image({0, 0, 0, 0, 7, 8}, 6)},
      {"Ex capacity 5 for 6 bytes",
       [](uint16_t c, Bytes& o) {
         auto out = filled<Out>();
         auto len = filled<uint16_t>();
         // The capacity must cover the result field as well: 4 + 2 = 6 bytes are needed, so 5 is
         // refused with 100 although the data alone would fit.
         const int rc = RVPAX_SendGetDataNMsgEx(c, kCmd, out.data(), 5, &len);
         o = img(out, len);
         return rc;
       },
       {}, {7, 8}, 100, {}},
  };
  for (const SenderRow& row : rows) check(row);
}

// These senders look alike but treat a full buffer and the returned count differently, which is
// why each one has rows of its own. Do not carry the capacity rule of one over to another.
TEST_F(CommandSenders, ByteRunVariants) {
  using Out = std::array<uint8_t, 8>;
  const Bytes abc{'a', 'b', 'c'};
  // This sender cuts the reply at the capacity and still returns 0. It has no length output, so
  // its result does not tell the caller that bytes 3 and 4 of a four-byte reply were dropped. The
  // input bytes are captured by reference, the capacity by value because it ends with this helper.
  auto data_n = [&](uint16_t capacity) {
    return [&abc, capacity](uint16_t c, Bytes& o) {
      auto out = filled<Out>();
      const int rc = RVPAX_SendDataNGetDataNMsg(c, kCmd, abc.data(), 3, out.data(), capacity);
      o = img(out);
      return rc;
    };
  };
  // Starts from the same fill as the call's buffer, so the row with capacity 2 also proves that
  // nothing was written behind the second byte.
  auto cut = [](Bytes data) {
    auto out = filled<Out>();
    std::copy(data.begin(), data.end(), out.begin());
    return img(out);
  };
  // Capacity and count are in 16-bit values here. Six reply bytes are three values: they fit a
  // capacity of 4, while 2 gives 100. A capacity of 0 also gives 100 and does not mean unlimited.
  auto get16n = [](uint16_t capacity) {
    return [capacity](uint16_t c, Bytes& o) {
      auto out = filled<std::array<uint16_t, 4>>();
      auto n = filled<uint16_t>();
      const int rc = RVPAX_Send16GetData16NMsg(c, kCmd, 0x0102, out.data(), capacity, &n);
      o = img(out, n);
      return rc;
    };
  };
  auto values16 = [](std::vector<uint16_t> v, uint16_t n) {
    auto out = filled<std::array<uint16_t, 4>>();
    std::copy(v.begin(), v.end(), out.begin());
    return img(out, n);
  };
  const uint16_t req16[] = {0x0A0B, 0x0C0D};
  // The count fixes how many bytes must arrive: two doubles need 16, so a 15-byte reply gives 503.
  // With a count of 0 the call succeeds on an empty reply and leaves the array as it was.
  auto doubles = [](int count) {
    return [count](uint16_t c, Bytes& o) {
      auto out = filled<std::array<double, 2>>();
      const int rc = RVPAX_Send16GetDataDoulbeMsg(c, kCmd, 1, out.data(), count);
      o = img(out);
      return rc;
    };
  };
  const double two[] = {0.5, -8.0};
  auto twod = filled<std::array<double, 2>>();
  twod[0] = two[0];
  twod[1] = two[1];
  const SenderRow rows[] = {
      {"DataNGetDataN cuts at capacity", data_n(2), abc, {1, 2, 3, 4}, 0, cut({1, 2})},
      {"DataNGetDataN takes less", data_n(8), abc, {1, 2, 3}, 0, cut({1, 2, 3})},
      {"DataNGetDataN missing output",
       [&](uint16_t c, Bytes&) { return RVPAX_SendDataNGetDataNMsg(c, kCmd, abc.data(), 3, nullptr, 8); }, {}, {}, 2,
       {}, false},
      {"DataNGetDataN missing input",
       [](uint16_t c, Bytes&) {
         // The buffer is left uninitialised because the call is expected to return 2 for the
         // missing input, and the row never reads the buffer.
         uint8_t out[4];
         return RVPAX_SendDataNGetDataNMsg(c, kCmd, nullptr, 3, out, 4);
       },
       {}, {}, 2, {}, false},
      {"Send16GetData16N", get16n(4), {2, 1}, {1, 0, 2, 0, 3, 0}, 0, values16({1, 2, 3}, 3)},
      {"Send16GetData16N above capacity", get16n(2), {2, 1}, {1, 0, 2, 0, 3, 0}, 100, {}},
      {"Send16GetData16N capacity 0", get16n(0), {2, 1}, {1, 0}, 100, {}},
      {"Send16NGetData16N reports bytes",
       [&](uint16_t c, Bytes& o) {
         auto out = filled<std::array<uint16_t, 4>>();
         auto n = filled<uint16_t>();
         // The count given back by this sender is in bytes although its capacity is in 16-bit
         // values: two values are reported as 4. The sender tested above reports three values as
         // 3.
         const int rc = RVPAX_Send16NGetData16NMsg(c, kCmd, req16, 2, out.data(), 4, &n);
         o = img(out, n);
         return rc;
       },
       {0x0B, 0x0A, 0x0D, 0x0C}, {5, 0, 6, 0}, 0, values16({5, 6}, 4)},
      {"doubles", doubles(2), {1, 0}, img(two), 0, img(twod)},
      {"doubles one byte short", doubles(2), {1, 0}, Bytes(15, 0), 503, {}},
      {"doubles count 0", doubles(0), {1, 0}, {}, 0, img(filled<std::array<double, 2>>())},
  };
  for (const SenderRow& row : rows) check(row);
}

TEST_F(CommandSenders, TextExchange) {
  const Bytes text{'h', 'i'};
  // The output can be left out while the capacity is kept, which is the combination that must
  // return 2. The text goes out with an explicit length of 2 and no terminator.
  auto string = [&text](uint16_t capacity, bool with_out = true) {
    return [&text, capacity, with_out](uint16_t c, Bytes& o) {
      auto out = filled<std::array<uint8_t, 8>>();
      auto len = filled<uint16_t>();
      const int rc = RVPAX_SendAndReceiveString(c, kCmd, text.data(), 2, with_out ? out.data() : nullptr, capacity, &len);
      o = img(out, len);
      return rc;
    };
  };
  // The length is passed separately from the data because a capacity of 0 reports the reply's
  // length, here 3, while the buffer keeps its fill.
  auto image = [](Bytes data, uint16_t len) {
    auto out = filled<std::array<uint8_t, 8>>();
    std::copy(data.begin(), data.end(), out.begin());
    return img(out, len);
  };
  const Bytes long_text(2041, 'x');
  const SenderRow rows[] = {
      {"copies the reply", string(8), text, {'o', 'k'}, 0, image({'o', 'k'}, 2)},
      {"capacity 0 reports only the length", string(0), text, {'o', 'k', '!'}, 0, image({}, 3)},
      {"longer than capacity", string(2), text, {'o', 'k', '!'}, 100, {}},
      {"capacity without output", string(4, false), {}, {}, 2, {}, false},
      {"text of 2041 bytes",
       [&](uint16_t c, Bytes&) {
         // The output is null and its capacity 0, which leaves the text length as the argument
         // under test. This sender answers 2 and sends nothing.
         uint16_t len = 0;
         return RVPAX_SendAndReceiveString(c, kCmd, long_text.data(), 2041, nullptr, 0, &len);
       },
       {}, {}, 2, {}, false},
  };
  for (const SenderRow& row : rows) check(row);
}

// Steps over the size limits in one test. The packet head takes 6 bytes, so 2038 + 6 = 2044 is
// accepted and 2039 is the first size that fails.
TEST_F(CommandSenders, PayloadLimits) {
  const Bytes payload(3000, 0x42);
  fake_.on_reply(kCmd, 0);
  // 2038 bytes make a 2044-byte packet, the largest a frame carries.
  EXPECT_EQ(RVPAX_SendDataNMsg(kConn, kCmd, payload.data(), 2038), 0);
  ASSERT_EQ(payloads(kCmd).size(), 1u);
  EXPECT_EQ(payloads(kCmd)[0].size(), 2038u);
  // One more fits the request buffer but not a frame; beyond the buffer the sender refuses.
  EXPECT_EQ(RVPAX_SendDataNMsg(kConn, kCmd, payload.data(), 2039), 501);
  EXPECT_EQ(RVPAX_SendDataNMsg(kConn, kCmd, payload.data(), 2043), 2);
  EXPECT_EQ(RVPAX_SendDataNMsg(kConn, kCmd, payload.data(), 3000), 2);
  // The count is still the one from the accepted packet: none of the three oversized calls reached
  // the controller, not even with shortened data.
  EXPECT_EQ(payloads(kCmd).size(), 1u);
}

// The cases share one connection, so each also shows that the failure before it left the link
// usable. Every case installs its own handler before it sends.
TEST_F(CommandSenders, ShortRepliesAndTransportFailures) {
  // A reply packet without its full result field.
  fake_.on(kCmd, [](const Request& r) { return short_reply(r, {0, 0}); });
  // Two of the four result bytes arrived. The sender reports 503, the same code as for missing
  // reply data.
  EXPECT_EQ(RVPAX_SendNoDataMsg(kConn, kCmd), 503);
  // An exception reply to the custom frame.
  fake_.on(kCmd, [](const Request& r) { return exception(r, 4); });
  // An exception code is returned added to 520, so 4 becomes 524.
  EXPECT_EQ(RVPAX_SendNoDataMsg(kConn, kCmd), 524);
  // No reply: the connection's time-out.
  fake_.on(kCmd, [](const Request&) { return silent(); });
  auto v = filled<uint32_t>();
  EXPECT_EQ(RVPAX_SendGetData32Msg(kConn, kCmd, &v), 3);
  // After a time-out the output must still hold its fill, so a caller's earlier value survives a
  // failed read.
  EXPECT_EQ(v, filled<uint32_t>());
  // A negative controller result passes through as it is.
  fake_.on_reply(kCmd, -7);
  // These senders return a plain int and keep the sign. The 16-bit result rule is different: it
  // would turn a negative code into 65535.
  EXPECT_EQ(RVPAX_SendNoDataMsg(kConn, kCmd), -7);
  // Not open, or above 254: 9 and nothing sent.
  fake_.clear_requests();
  EXPECT_EQ(RVPAX_SendNoDataMsg(255, kCmd), 9);
  EXPECT_EQ(RVPAX_SendNoDataMsg(0xFFFF, kCmd), 9);
  // This holds only because the requests were cleared above; the earlier cases sent the same
  // command.
  EXPECT_TRUE(fake_.requests_for(kCmd).empty());
}

TEST_F(CommandSenders, MessageWithoutReplyAndRawBytes) {
  // The call takes no size, so the packet has to state its own length in its first two bytes: 0x0A
  // is 10, the 6-byte head plus four data bytes. The command field is 0, which is why the request
  // is looked up under 0 below.
  const uint8_t packet[] = {0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(RVPAX_SendMessageNoAck(kConn, packet), 0);
  EXPECT_EQ(RVPAX_SendMessageNoAck(kClosed, packet), 9);
  EXPECT_EQ(RVPAX_SendMessageNoAck(kConn, nullptr), 2);
  // The sender does not wait for an answer, so it can return before the fake has read the packet.
  // Looking at the requests without this wait would be a race.
  ASSERT_TRUE(fake_.wait_requests(1));
  EXPECT_EQ(fake_.requests_for(0).at(0).payload(), (Bytes{1, 2, 3, 4}));

  // Raw bytes go out unframed: here they happen to be a whole frame the fake can decode.
  fake_.clear_requests();
  // The inner packet is a bare head: length 6, the command and a zero handle, without payload.
  const Bytes frame = frame_custom(70, le(uint16_t{6}, uint16_t{kCmd}, uint16_t{0}));
  EXPECT_EQ(RVPAX_SendMessageChars(kConn, frame.data(), static_cast<uint32_t>(frame.size())), 0);
  EXPECT_EQ(RVPAX_SendMessageChars(kClosed, frame.data(), 3), 9);
  EXPECT_EQ(RVPAX_SendMessageChars(kConn, nullptr, 3), 2);
  ASSERT_TRUE(fake_.wait_requests(1));
  // The whole frame is compared, which shows that the raw call neither adds nor changes a byte.
  EXPECT_EQ(fake_.requests()[0].frame, frame);
}

}  // namespace
}  // namespace paxtest
