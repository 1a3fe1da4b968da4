// Packet writer and reply reader against golden bytes and malformed replies; the 16-bit
// result rule; reply text copied into a caller's buffer.
#include <gtest/gtest.h>

#include <vector>

#include "api/errors.h"
#include "command/senders.h"
#include "command/packet.h"

namespace {

using Bytes = std::vector<uint8_t>;
using pax::PacketWriter;
using pax::ReplyReader;

Bytes written(const PacketWriter& w) { return Bytes(w.data(), w.data() + w.size()); }

TEST(CommandPacketWriter, ReadInputBitThreeIsTheWorkedExample) {
  uint8_t buf[pax::kPacketBuffer];
  PacketWriter w(buf, sizeof buf, 66);
  w.put(uint16_t{3});
  ASSERT_TRUE(w.finish());
  // The handle bytes are left zero for the framing layer to stamp.
  EXPECT_EQ(written(w), (Bytes{0x08, 0x00, 0x42, 0x00, 0x00, 0x00, 0x03, 0x00}));
}

TEST(CommandPacketWriter, FieldsAreLittleEndianAndPacked) {
  uint8_t buf[pax::kPacketBuffer];
  PacketWriter w(buf, sizeof buf, 0x1234);
  const uint32_t words[2] = {0x0A0B0C0D, 0x01020304};
  w.put(uint8_t{0xAA}).put(uint16_t{0xBBCC}).put(1.0f).array(words, 2).put(int64_t{-2});
  ASSERT_TRUE(w.finish());
  EXPECT_EQ(written(w), (Bytes{0x1D, 0x00, 0x34, 0x12, 0x00, 0x00, 0xAA, 0xCC, 0xBB, 0x00, 0x00, 0x80, 0x3F,
                               0x0D, 0x0C, 0x0B, 0x0A, 0x04, 0x03, 0x02, 0x01,
                               0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(CommandPacketWriter, StartsFromAZeroedBuffer) {
  uint8_t buf[64];
  std::fill(std::begin(buf), std::end(buf), 0xEE);
  PacketWriter w(buf, sizeof buf, 1);
  w.zeros(4);
  ASSERT_TRUE(w.finish());
  for (size_t i = 4; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0) << i;
}

TEST(CommandPacketWriter, RefusesWhatDoesNotFitOrIsMissing) {
  uint8_t buf[pax::kPacketBuffer];
  const Bytes big(pax::kPacketBuffer - pax::kPacketHead, 1);
  {
    PacketWriter w(buf, sizeof buf, 1);
    w.bytes(big.data(), big.size());  // exactly fills the buffer
    EXPECT_TRUE(w.finish());
    EXPECT_EQ(w.size(), pax::kPacketBuffer);
  }
  {
    PacketWriter w(buf, sizeof buf, 1);
    w.bytes(big.data(), big.size()).put(uint8_t{1});  // one byte too many
    EXPECT_FALSE(w.finish());
  }
  {
    PacketWriter w(buf, sizeof buf, 1);
    w.bytes(nullptr, 3);
    EXPECT_FALSE(w.finish());
  }
  {
    PacketWriter w(buf, sizeof buf, 1);
    w.bytes(nullptr, 0).array(static_cast<const uint32_t*>(nullptr), 0);  // nothing to copy is fine
    EXPECT_TRUE(w.finish());
  }
  {
    const uint64_t one = 1;
    PacketWriter w(buf, sizeof buf, 1);
    w.array(&one, size_t{1} << 62);  // a count whose byte size would wrap
    EXPECT_FALSE(w.finish());
  }
}

TEST(CommandReplyReader, NeverReadsPastWhatArrived) {
  // Reply of the worked example: result 0, bit value 1.
  const uint8_t reply[] = {0x0B, 0x00, 0x42, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
  const ReplyReader r(reply, sizeof reply);
  int32_t result = -1;
  uint8_t bit = 0;
  EXPECT_TRUE(r.get(6, result));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(r.field(0, bit));
  EXPECT_EQ(bit, 1);
  uint16_t beyond = 0x5555;
  EXPECT_FALSE(r.field(0, beyond));
  EXPECT_EQ(beyond, 0x5555);
  EXPECT_EQ(r.payload_size(), 1u);

  // A length field larger than the buffer is bounded by the buffer.
  const uint8_t lying[] = {0xFF, 0x07, 0x42, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00};
  const ReplyReader l(lying, sizeof lying);
  EXPECT_EQ(l.size(), sizeof lying);
  EXPECT_FALSE(l.has(10, 1));
  EXPECT_FALSE(l.has(~size_t{0}, 2));
}

TEST(CommandResults, SixteenBitResultNeverTurnsAFailureIntoSuccess) {
  struct Row {
    int rc;
    uint16_t expected;
  };
  const Row rows[] = {{0, 0}, {9, 9}, {17, 17}, {520 + 2, 522}, {0x10000, 65535}, {0x20000, 65535},
                      {0x10011, 0x11}, {-1, 65535}, {-0x10000, 65535}, {65535, 65535}};
  for (const Row& row : rows) EXPECT_EQ(pax::api_result(row.rc), row.expected) << row.rc;
}

TEST(CommandResults, ErrorTextTableAndDescription) {
  EXPECT_EQ(command_m_errstring[0].code, 0);
  EXPECT_STREQ(command_m_errstring[0].text, "NO ERR");
  EXPECT_EQ(command_m_errstring[1].code, 1);
  EXPECT_STREQ(command_m_errstring[1].text, "UNKOWN ERR");
  char text[8] = "garbage";
  EXPECT_EQ(RVPAXGetErrcodeDescription(17, text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(RVPAXGetErrcodeDescription(17, nullptr), 0);
}

TEST(CommandText, CopiedWithItsTerminatorInsideTheCapacity) {
  const uint8_t ip[] = {'1', '0', '.', '0', '.', '0', '.', '1', 0, 'x', 'x'};
  char out[9];
  EXPECT_EQ(pax::copy_text(ip, sizeof ip, out, sizeof out), 0);
  EXPECT_STREQ(out, "10.0.0.1");

  // No terminator in the data: one is added when there is room, else 100 and out untouched.
  const uint8_t raw[] = {'a', 'b', 'c'};
  char room[4] = {'z', 'z', 'z', 'z'};
  EXPECT_EQ(pax::copy_text(raw, sizeof raw, room, 3), 100);
  EXPECT_EQ(room[0], 'z');
  EXPECT_EQ(pax::copy_text(raw, sizeof raw, room, 4), 0);
  EXPECT_STREQ(room, "abc");
  EXPECT_EQ(pax::copy_text(raw, sizeof raw, room, 0), 0);  // nothing written
  EXPECT_EQ(pax::copy_text(raw, 0, room, 1), 0);
  EXPECT_STREQ(room, "");
}

}  // namespace
