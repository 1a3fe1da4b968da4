// The bus scan, node lists and slave information through the fake controller: golden
// requests, exact, short and empty replies, counts larger than their data, and replies
// larger than the capacity the call gives them.
#include "test_fieldbus_fixture.h"

namespace paxtest {
namespace {

using FieldbusScan = FieldbusTest;

// A scan record: vendor, product, revision and station address at their offsets.
Bytes scan_record(uint32_t vendor, uint32_t product, uint32_t revision, uint16_t station) {
  // One record is 24 bytes, with the vendor at offset 4, the product at 8, the revision at 12 and
  // the station at 20. The nonzero first word shows that the call hands over raw records, since it
  // must come back unchanged.
  return le(uint32_t{0xA5A5A5A5}, vendor, product, revision, uint32_t{0}, station, uint16_t{0});
}

// Outputs of zels_start_connect: the count and the first n data bytes.
std::function<int(uint16_t, Bytes&)> start_connect(uint16_t selector, size_t n) {
  // The caller picks n to cover the data its reply should fill, 48 for two records; it must not
  // exceed the 2032 bytes of the buffer.
  return [selector, n](uint16_t c, Bytes& out) {
    auto count = filled<uint16_t>();
    Bytes data(2032, kFill);
    const int rc = zels_start_connect(c, selector, data.data(), &count);
    out = cat(img(count), Bytes(data.begin(), data.begin() + static_cast<long>(n)));
    return rc;
  };
}

// Outputs of a text call: the count and the text up to its terminator.
std::function<int(uint16_t, Bytes&)> text_call(uint16_t (*f)(uint16_t, uint16_t, char*, int16_t*), uint16_t node) {
  return [f, node](uint16_t c, Bytes& out) {
    auto count = filled<int16_t>();
    std::string text(1000, static_cast<char>(kFill));
    const int rc = f(c, node, text.data(), &count);
    // If the call wrote no terminator, find returns npos and the first 8 bytes stand for the
    // buffer, which is enough to compare two failed calls.
    const size_t end = text.find('\0');
    out = cat(img(count), Bytes(text.begin(), text.begin() + static_cast<long>(end == std::string::npos ? 8 : end)));
    return rc;
  };
}

// No terminator is added, because the scripted replies carry none; the calls under test have to
// write it themselves.
Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Two kinds of reply meet here. Those that begin with a 16-bit count can be checked against it, so
// a cut one gives 503. The node lists of 219 and 108 are bare bytes, one per node, where a cut
// reply is just a shorter list; those rows are not marked as readers. An empty scan or emergency
// reply means nothing was found and gives 0.
TEST_F(FieldbusScan, ScanAndNodeListRows) {
  const Bytes two_slaves = cat(scan_record(0x1A2B, 0x3C4D, 7, 1001), scan_record(0x99, 0x5, 0x10000, 1002));
  check({
      {"scan of two slaves", 1037, le(uint16_t{2}), cat(le(uint16_t{2}), two_slaves), start_connect(2, 48),
       cat(le(uint16_t{2}), two_slaves), 0, true, 503, 0},
      {"other selector: count of bytes", 1037, le(uint16_t{5}), {3, 0, 9, 8, 7}, start_connect(5, 3),
       {3, 0, 9, 8, 7}, 0, true, 503, 0},
      {"slave nodes", 219, le(uint16_t{3 * 256 + 1}), {4, 9, 200},
       [](uint16_t c, Bytes& out) {
         int16_t list[16];
         // With -1 everywhere, the fourth entry shows that only three were written. Node 200 must
         // arrive as 200, not as the negative number a signed byte would make of it.
         std::fill(std::begin(list), std::end(list), int16_t{-1});
         auto n = filled<uint16_t>();
         // Port 1 and selector 3 are packed into one 16-bit word, 3 * 256 + 1 = 0x0301.
         const int rc = zels_get_slave_nodes(c, 1, 3, list, &n);
         out = cat(img(n), img(list[0], list[1], list[2], list[3]));
         return rc;
       },
       cat(le(uint16_t{3}), le(int16_t{4}, int16_t{9}, int16_t{200}, int16_t{-1})), 0, false},
      {"total slaves", 1021, le(uint16_t{1}), le(uint16_t{12}),
       [](uint16_t c, Bytes& out) {
         auto n = filled<uint16_t>();
         const int rc = zels_get_total_slaves(c, 1, &n);
         out = img(n);
         return rc;
       },
       le(uint16_t{12})},
      {"lost heartbeat", 108, {2}, {5, 6},
       [](uint16_t c, Bytes& out) {
         int16_t list[256] = {};
         auto n = filled<uint16_t>();
         const int rc = zels_get_LostHeartbeat_Nodes(c, 2, list, &n);
         out = cat(img(n), img(list[0], list[1]));
         return rc;
       },
       cat(le(uint16_t{2}), le(int16_t{5}, int16_t{6})), 0, false},
      {"emergency entries are big-endian", 109, {1}, {0x12, 0x34, 0x56, 0x78, 0xFF, 0, 0, 1},
       [](uint16_t c, Bytes& out) {
         // Each entry takes four reply bytes, first byte highest, and is widened to 64 bits with a
         // zero upper half: FF 00 00 01 becomes 0xFF000001. A reply cut to seven bytes is no whole
         // number of entries and gives 100.
         uint64_t list[64] = {};
         auto n = filled<int16_t>();
         const int rc = zels_get_EmergeneyMessege_Nodes(c, 1, list, &n);
         out = cat(img(n), img(list[0], list[1]));
         return rc;
       },
       cat(le(int16_t{2}), le(uint64_t{0x12345678}, uint64_t{0xFF000001})), 0, true, 100, 0},
      {"vendor text", 1039, le(uint16_t{1002}), cat(le(uint16_t{7}), text_bytes("VendorX")),
       text_call(zels_get_vendor_info, 1002), cat(le(int16_t{7}), text_bytes("VendorX"))},
      {"slave name", 1041, le(uint16_t{3}), cat(le(uint16_t{4}), text_bytes("Dr-1")),
       text_call(zels_get_slave_name_info, 3), cat(le(int16_t{4}), text_bytes("Dr-1")), 0, true, 503, 0},
      {"slave type", 1040, le(uint16_t{5}), cat(le(uint16_t{3}), text_bytes("T-9")),
       text_call(zels_get_slave_type_info, 5), cat(le(int16_t{3}), text_bytes("T-9")), 0, true, 503, 0},
  });
}

TEST_F(FieldbusScan, CountsBeyondTheirDataAndOversizedRepliesTouchNothing) {
  struct Row {
    const char* name;
    uint16_t command;
    Bytes reply;
    std::function<int(uint16_t, Bytes&)> call;
    int rc;
  };
  // Result 503 marks a count the data cannot back: three records need 72 bytes and only 48 follow,
  // or nine characters are announced and five come. Result 100 marks a reply whose size does not
  // suit the call, such as 17 nodes for a list of 16.
  const Row rows[] = {
      {"scan count of 3 over 2 records", 1037,
       cat(le(uint16_t{3}), cat(scan_record(1, 2, 3, 4), scan_record(1, 2, 3, 5))),
       start_connect(2, 4), 503},
      {"scan of one byte", 1037, {1}, start_connect(2, 4), 503},
      {"byte count above the bytes", 1037, {4, 0, 1, 2, 3}, start_connect(7, 3), 503},
      {"17 slave nodes", 219, Bytes(17, 1),
       [](uint16_t c, Bytes& out) {
         // One entry more than the call may fill, so that a write past the limit would still land
         // inside the array.
         int16_t list[17] = {};
         auto n = filled<uint16_t>();
         const int rc = zels_get_slave_nodes(c, 0, 0, list, &n);
         out = cat(img(n), img(list[0]));
         return rc;
       },
       100},
      {"vendor count above its text", 1039, cat(le(uint16_t{9}), text_bytes("Short")),
       text_call(zels_get_vendor_info, 1), 503},
      {"version count above its text", 1042, cat(le(uint16_t{9}), text_bytes("v1")),
       text_call(zels_get_slave_version_info, 1), 503},
      {"emergency of six bytes", 109, {1, 2, 3, 4, 5, 6},
       [](uint16_t c, Bytes& out) {
         // Six bytes hold one whole entry and half of another; the whole entry must not be
         // delivered either.
         uint64_t list[64] = {};
         auto n = filled<int16_t>();
         const int rc = zels_get_EmergeneyMessege_Nodes(c, 0, list, &n);
         out = cat(img(n), img(list[0]));
         return rc;
       },
       100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake.on_reply(row.command, 17);
    Bytes untouched;
    // The refused call supplies the reference image, so the row cannot go on if it does not fail
    // as scripted.
    ASSERT_EQ(row.call(kConn, untouched), 17);
    fake.on_reply(row.command, 0, row.reply);
    Bytes out;
    EXPECT_EQ(row.call(kConn, out), row.rc);
    EXPECT_EQ(out, untouched);
  }
}

TEST_F(FieldbusScan, EmptyRepliesGiveEmptyResults) {
  // A scan that found nothing: count 0 and a 16-bit zero at the start of the data.
  fake.on_reply(1037, 0);
  uint16_t count = 9;
  uint8_t data[2032];
  std::memset(data, kFill, sizeof data);
  EXPECT_EQ(zels_start_connect(kConn, 2, data, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[1], 0);
  EXPECT_EQ(data[2], kFill);
  // Both outputs may be null; the scan is then run for its result alone.
  EXPECT_EQ(zels_start_connect(kConn, 2, nullptr, nullptr), 0);

  // The type, name and version texts read "0" when nothing came or too much came.
  for (const Bytes& reply : {Bytes{}, cat(le(uint16_t{999}), Bytes(999, 'x'))}) {
    for (auto f : {zels_get_slave_type_info, zels_get_slave_name_info, zels_get_slave_version_info}) {
      // One default answer serves all three functions, whose commands differ. It refers to reply,
      // which lasts for the pass of the loop that uses it.
      fake.on_default([&](const Request& r) { return reply_ok(r, reply); });
      char text[1000];
      std::memset(text, kFill, sizeof text);
      int16_t n = 5;
      EXPECT_EQ(f(kConn, 4, text, &n), 0);
      EXPECT_STREQ(text, "0");
      EXPECT_EQ(n, 0);
    }
  }
  // The vendor text has no such form: an empty reply is short.
  fake.on_reply(1039, 0);
  char text[1000] = "keep";
  int16_t n = 5;
  // Even an empty vendor text must bring its 2-byte count, so no bytes at all is a failure and the
  // caller's text survives.
  EXPECT_EQ(zels_get_vendor_info(kConn, 4, text, &n), 503);
  EXPECT_STREQ(text, "keep");

  fake.on_reply(109, 0);
  uint64_t list[64] = {};
  int16_t entries = 5;
  EXPECT_EQ(zels_get_EmergeneyMessege_Nodes(kConn, 0, list, &entries), 0);
  EXPECT_EQ(entries, 0);
}

TEST_F(FieldbusScan, LongVendorTextIsCutToItsRoom) {
  fake.on_reply(1039, 0, cat(le(uint16_t{1500}), Bytes(1500, 'v')));
  // The 100 bytes beyond the call's 1000 hold a marker, so an overrun shows as a changed character
  // instead of damaging other memory.
  std::string text(1100, 'z');
  int16_t n = 0;
  EXPECT_EQ(zels_get_vendor_info(kConn, 1, text.data(), &n), 0);
  // The count stays the 1500 the controller reported, although 999 characters and a terminator
  // were stored. A caller must not use it as the length of the text.
  EXPECT_EQ(n, 1500);
  EXPECT_EQ(text.find('\0'), 999u);
  EXPECT_EQ(text[1000], 'z');  // nothing written past the documented 1000 bytes
}

TEST_F(FieldbusScan, ArgumentsRefusedBeforeAnythingIsSent) {
  int16_t list[256];
  uint64_t wide[64];
  char text[1000];
  int16_t n = 0;
  EXPECT_EQ(zels_get_slave_nodes(kConn, 0, 256, list, nullptr), 2);  // the selector travels in the high byte
  EXPECT_EQ(zels_get_slave_nodes(kConn, 256, 0, list, nullptr), 2);  // and the port in the low one
  EXPECT_EQ(zels_get_slave_nodes(kConn, 0, 0, nullptr, nullptr), 2);
  EXPECT_EQ(zels_get_LostHeartbeat_Nodes(kConn, 256, list, nullptr), 2);
  EXPECT_EQ(zels_get_LostHeartbeat_Nodes(kConn, 0, nullptr, nullptr), 2);
  EXPECT_EQ(zels_get_EmergeneyMessege_Nodes(kConn, 256, wide, &n), 2);
  EXPECT_EQ(zels_get_EmergeneyMessege_Nodes(kConn, 0, nullptr, &n), 2);
  EXPECT_EQ(zels_get_vendor_info(kConn, 0, nullptr, &n), 2);
  EXPECT_EQ(zels_get_vendor_info(kConn, 0, text, nullptr), 2);
  EXPECT_EQ(zels_get_slave_type_info(kConn, 0, text, nullptr), 2);
  // The node number has one byte in this request, so 256 is refused.
  EXPECT_EQ(zels_SendNmtCommand(kConn, 0, 256, 1), 2);
  EXPECT_TRUE(fake.requests().empty());
  uint16_t total = 0;
  EXPECT_EQ(zels_get_total_slaves(300, 0, &total), 9);
  EXPECT_EQ(zels_start_connect(300, 2, nullptr, nullptr), 9);
  EXPECT_EQ(zels_SendNmtCommand(kConn, 1, 5, 0x81), 0);
  // This also covers the two calls on connection 300 above: had either sent anything, its packet
  // would stand before this one. The three arguments travel as one byte each, in call order.
  EXPECT_EQ(packets(), std::vector<Bytes>{packet(110, {1, 5, 0x81})});
}

}  // namespace
}  // namespace paxtest
