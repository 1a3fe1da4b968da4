// Program and firmware images through the fake controller: the headed program file, the
// combined program image and both firmware forms, with their checks made before any data
// is sent and the firmware bytes restored as the controller expects them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "test_files_helpers.h"

namespace paxtest {
namespace {

constexpr uint16_t kSoftwareId = 73;
constexpr uint16_t kHardwareId = 74;
constexpr uint16_t kFirmware = 79;
constexpr uint16_t kProgram = 302;
constexpr uint16_t kFirmware2 = 342;
constexpr uint16_t kLast = 0xFFFF;

TEST(FilesCrc, IndependentCrcMatchesTheCheckValue) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(crc_xmodem(digits, 9), 0x31C3);
}

// What a download of one transfer command carried: opening fields and the joined data.
struct Sent {
  uint8_t type = 0;
  uint32_t total = 0;
  std::string name;
  Bytes data;
};

// Splits the recorded packets of one command into transfers (each starts with sequence 0).
std::vector<Sent> transfers(const std::vector<Request>& reqs) {
  std::vector<Sent> out;
  for (const Request& r : reqs) {
    const Bytes p = r.payload();
    if (p.size() < 5) continue;
    uint16_t seq = 0;
    std::memcpy(&seq, &p[1], 2);
    if (seq == 0) {
      Sent s;
      s.type = p[0];
      std::memcpy(&s.total, &p[5], 4);
      s.name.assign(reinterpret_cast<const char*>(&p[9]));
      out.push_back(s);
    } else if (!out.empty()) {
      out.back().data.insert(out.back().data.end(), p.begin() + 5, p.end());
    }
  }
  return out;
}

// An image, the result it must give and whether the controller is asked for its identifier.
struct ImageRow {
  const char* what;
  Bytes image;
  int rc;
  bool asks;
};

class ImageTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_TRUE(dir.ok());
    fake.on(kHardwareId, [this](const Request& r) { return reply_ok(r, le(hardware_id.load())); });
    fake.on(kSoftwareId, [this](const Request& r) { return reply_ok(r, le(software_id.load())); });
  }
  void TearDown() override {
    RVPaxDll_m_CardHandle[kConn].bus_kind = 0;
    FilesTest::TearDown();
  }
  std::string put(const Bytes& image) {
    const std::string path = dir.file("image" + std::to_string(++files_));
    write_file(path, image);
    return path;
  }

  std::atomic<uint32_t> hardware_id{12345};
  std::atomic<uint32_t> software_id{0x123};
  TempDir dir;

 private:
  int files_ = 0;
};

// ---- headed program file ----

// Bytes 0..17: the id text, 18..19: CRC of the text from 20 to its NUL, then the data.
Bytes headed(const std::string& id, const Bytes& body, int crc_delta = 0) {
  Bytes b(20, 0);
  std::memcpy(b.data(), id.data(), std::min<size_t>(id.size(), 18));
  b.insert(b.end(), body.begin(), body.end());
  const auto nul = std::find(b.begin() + 20, b.end(), 0);
  const auto crc = static_cast<uint16_t>(crc_xmodem(b.data() + 20, static_cast<size_t>(nul - (b.begin() + 20))) + crc_delta);
  b[18] = static_cast<uint8_t>(crc & 0xFF);
  b[19] = static_cast<uint8_t>(crc >> 8);
  return b;
}

TEST_F(ImageTest, HeadedProgramFile) {
  const Bytes text = text_bytes(std::string("PRINT 1\nEND\n") + '\0' + "trailing bytes");
  const std::vector<ImageRow> rows = {
      {"good", headed("12345", text), 0, true},
      {"id with leading zeros filling the field", headed("000000000000012345", text), 0, true},
      {"text without NUL up to the end", headed("12345", text_bytes("PRINT 2")), 0, true},
      {"bad CRC", headed("12345", text, 1), 12, false},
      {"other controller", headed("12346", text), 14, true},
      {"20 bytes only", headed("12345", {}), 12, false},
      {"truncated head", Bytes{'1', '2'}, 12, false},
  };
  for (const ImageRow& row : rows) {
    SCOPED_TRACE(row.what);
    fake.clear_requests();
    EXPECT_EQ(RVPAXDownMemProgram(kConn, row.image.data(), static_cast<uint32_t>(row.image.size()), "p.bas", 222),
              row.rc);
    EXPECT_EQ(fake.requests_for(kHardwareId).size(), row.asks ? 1u : 0u);
    const auto sent = transfers(fake.requests_for(kProgram));
    if (row.rc != 0) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 222);
    EXPECT_EQ(sent[0].name, "p.bas");
    EXPECT_EQ(sent[0].data, Bytes(row.image.begin() + 20, row.image.end()));
    EXPECT_EQ(sent[0].total, row.image.size() - 20);
  }
  // Other file types go out unchanged, headers and all.
  fake.clear_requests();
  const Bytes plain = headed("99", text, 1);
  ASSERT_EQ(pax_download_memfile(kConn, reinterpret_cast<const char*>(plain.data()), static_cast<uint32_t>(plain.size()),
                                 "q", 5),
            0);
  EXPECT_EQ(transfers(fake.requests_for(kProgram)).at(0).data, plain);
  EXPECT_TRUE(fake.requests_for(kHardwareId).empty());
}

// An id that fills bytes 0..17 is read only there, even when the CRC's low byte behind it is
// a digit a scan past the field would append.
TEST_F(ImageTest, HeadedFileIdIsReadOnlyWithinItsField) {
  Bytes text;
  for (int salt = 0; text.empty() && salt < 10000; ++salt) {
    const Bytes t = text_bytes("PRINT " + std::to_string(salt) + "\n");
    const uint8_t low = crc_xmodem(t.data(), t.size()) & 0xFF;
    if (low >= '0' && low <= '9') text = t;
  }
  ASSERT_FALSE(text.empty());
  const Bytes image = headed("000000000000012345", text);
  ASSERT_TRUE(image[18] >= '0' && image[18] <= '9');
  EXPECT_EQ(RVPAXDownMemProgram(kConn, image.data(), static_cast<uint32_t>(image.size()), "p.bas", 222), 0);
}

TEST_F(ImageTest, HeadedFileWhenTheIdCannotBeRead) {
  fake.on(kHardwareId, [](const Request& r) { return reply(r, 17); });
  const Bytes image = headed("12345", text_bytes("X"));
  EXPECT_EQ(RVPAXDownSafeProgram(kConn, image.data(), static_cast<uint32_t>(image.size()), "p", 222), 17);
  EXPECT_TRUE(fake.requests_for(304).empty());
}

// ---- combined program image ----

Bytes combined(const std::string& model, const Bytes& one, const Bytes& two, bool trailer, int crc_delta = 0,
               int32_t declared = -1) {
  Bytes b(6, 0);
  std::memcpy(b.data(), model.data(), std::min<size_t>(model.size(), 6));
  put(b, declared >= 0 || declared < -1 ? declared : static_cast<int32_t>(one.size()));
  b.insert(b.end(), one.begin(), one.end());
  b.insert(b.end(), two.begin(), two.end());
  if (trailer) {
    const auto crc = static_cast<uint16_t>(crc_xmodem(b.data(), b.size()) + crc_delta);
    b.insert(b.end(), {0x0F, 0x0E, 0x0F, 0x0E, static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)});
  }
  return b;
}

TEST_F(ImageTest, CombinedImageSendsBothPartsUnderTheirNames) {
  const Bytes one = pattern(2500, 1);
  // Part two runs to the end of the file, or to the trailer when there is one.
  const Bytes two = pattern(700, 2);
  struct Row {
    const char* what;
    uint32_t bus_kind;
    bool trailer;
    const char* control;
  };
  const Row rows[] = {{"EtherCAT, trailer", 1, true, "pax_etc_control"},
                      {"RTEX, no trailer", 2, false, "pax_rtex_control"},
                      {"no bus", 3, true, "pax_control"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fake.clear_requests();
    RVPaxDll_m_CardHandle[kConn].bus_kind = row.bus_kind;
    const std::string path = put(combined("291", one, two, row.trailer));
    ASSERT_EQ(pax_download_file(kConn, path.c_str(), "ignored", 3), 0);
    const auto sent = transfers(fake.requests_for(kProgram));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, row.control);
    EXPECT_EQ(sent[0].type, 3);
    EXPECT_EQ(sent[0].data, one);
    EXPECT_EQ(sent[1].name, "libbasic.so");
    EXPECT_EQ(sent[1].type, 3);
    EXPECT_EQ(sent[1].data, two);
  }
}

TEST_F(ImageTest, CombinedImageModelNumberRule) {
  // Bit 31 with model field 1: the number is the low 16 bits shifted by one hex digit, plus E.
  software_id = 0x80011234;
  const std::string path = put(combined("74574", pattern(10), pattern(20), true));
  EXPECT_EQ(RVPAXDownProgram(kConn, path.c_str(), "x", 3), 0);
  software_id = 0x00021234;  // otherwise the low 12 bits: 0x234 = 564
  EXPECT_EQ(RVPAXDownProgram(kConn, path.c_str(), "x", 3), 14);
  const std::string other = put(combined("564", pattern(10), pattern(20), false));
  EXPECT_EQ(RVPAXDownProgram(kConn, other.c_str(), "x", 3), 0);
}

TEST_F(ImageTest, CombinedImageRefusalsComeBeforeAnyData) {
  const Bytes one = pattern(30);
  const Bytes two = pattern(40);
  const std::vector<ImageRow> rows = {
      {"bad trailer CRC", combined("291", one, two, true, 1), 12, false},
      {"wrong model", combined("292", one, two, true), 14, true},
      {"negative part length", combined("291", one, two, true, 0, -2), 12, false},
      {"part one past the end", combined("291", one, two, false, 0, 75), 12, false},
      {"part two negative", combined("291", one, two, true, 0, 71), 12, false},
      {"shorter than its head", Bytes{'2', '9', '1', 0, 0, 0, 1, 0}, 12, false},
      {"six bytes", Bytes{'2', '9', '1', 0, 0, 0}, 12, false},
      {"empty", Bytes{}, 12, false},
  };
  for (const ImageRow& row : rows) {
    SCOPED_TRACE(row.what);
    fake.clear_requests();
    EXPECT_EQ(RVPAXDownProgram(kConn, put(row.image).c_str(), "x", 3), row.rc);
    EXPECT_EQ(fake.requests_for(kSoftwareId).size(), row.asks ? 1u : 0u);
    EXPECT_TRUE(fake.requests_for(kProgram).empty());
  }
  // A model number text that fills its six bytes is read only there: part one of 49 bytes puts
  // the digit '1' right behind it, which a scan past the field would take for "0002911".
  fake.clear_requests();
  Bytes image = combined("000291", pattern('1'), two, true);
  EXPECT_EQ(RVPAXDownProgram(kConn, put(image).c_str(), "x", 3), 0);

  // A failing part one ends the download before part two.
  fake.clear_requests();
  fake.on(kProgram, [](const Request& r) { return reply(r, 40); });
  EXPECT_EQ(RVPAXDownProgram(kConn, put(combined("291", one, two, true)).c_str(), "x", 3), 40);
  EXPECT_EQ(transfers(fake.requests_for(kProgram)).size(), 1u);
  EXPECT_EQ(RVPAXDownProgram(kConn, dir.file("missing").c_str(), "x", 3), 2);
  EXPECT_EQ(RVPAXDownProgram(255, dir.file("missing").c_str(), "x", 3), 9);
}

// ---- firmware images ----

Bytes firmware(uint32_t hw, uint32_t kind, uint32_t len_a, uint32_t len_b, const Bytes& body) {
  Bytes b = le(hw, uint32_t{0}, kind, len_a, len_b, uint64_t{0});
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

TEST_F(ImageTest, FirmwareBytesAreRestoredForBothKindsAndForms) {
  const Bytes block{0xC1, 0xC2, 0xC3};
  const Bytes stored4{0x12, 0xAB, 0x00, 0xF0};
  const Bytes restored4{0x21, 0xBA, 0x00, 0x0F};
  const Bytes stored5{0x13, 0x00, 0x01, 0xA1};
  const Bytes restored5{0x21, 0xFF, 0x00, 0x0A};
  struct Row {
    const char* what;
    bool second;
    uint32_t kind;
    Bytes image;
    Bytes expect;
  };
  const std::vector<Row> rows = {
      {"first form, kind 4", false, 4, firmware(12345, 4, 3, 4, cat(block, stored4)), restored4},
      {"first form, kind 5", false, 5, firmware(12345, 5, 3, 4, cat(block, stored5)), restored5},
      {"second form, kind 4", true, 4, firmware(12345, 4, 4, 3, cat(stored4, block)), restored4},
      {"second form, kind 5", true, 5, firmware(12345, 5, 4, 3, cat(stored5, block)), restored5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fake.clear_requests();
    const std::string path = put(row.image);
    ASSERT_EQ(row.second ? RVPAXDownFirmWare2(kConn, path.c_str()) : RVPAXDownFirmWare(kConn, path.c_str()), 0);
    const uint16_t command = row.second ? kFirmware2 : kFirmware;
    const auto sent = transfers(fake.requests_for(command));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 2);
    EXPECT_EQ(sent[0].name, "");
    EXPECT_EQ(sent[0].data, row.expect);
    EXPECT_EQ(fake.requests_for(command).front().packet.size(), 16u);
  }
}

TEST_F(ImageTest, FirmwareRefusals) {
  const Bytes body = pattern(8);
  const std::vector<ImageRow> rows = {
      {"lengths do not add up", firmware(12345, 4, 3, 4, body), 12, false},
      // 0xFFFFFFFF + 9 wraps to 8 in 32 bits, the body's real length.
      {"lengths that wrap in 32 bits", firmware(12345, 4, 0xFFFFFFFF, 9, body), 12, false},
      {"shorter than its head", Bytes(27, 0), 12, false},
      {"other controller", firmware(12346, 4, 4, 4, body), 14, true},
      {"unknown kind", firmware(12345, 6, 4, 4, body), 12, true},
  };
  for (const ImageRow& row : rows) {
    SCOPED_TRACE(row.what);
    fake.clear_requests();
    EXPECT_EQ(RVPAXDownFirmWare(kConn, put(row.image).c_str()), row.rc);
    EXPECT_EQ(fake.requests_for(kHardwareId).size(), row.asks ? 1u : 0u);
    EXPECT_TRUE(fake.requests_for(kFirmware).empty());
  }
  EXPECT_EQ(RVPAXDownFirmWare2(kConn, dir.file("missing").c_str()), 2);
  fake.on(kHardwareId, [](const Request& r) { return reply(r, 3); });
  EXPECT_EQ(RVPAXDownFirmWare2(kConn, put(firmware(12345, 4, 4, 4, body)).c_str()), 3);
}

}  // namespace
}  // namespace paxtest
