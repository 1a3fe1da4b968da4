// Shared pieces of the file and program tests: a connection to the fake controller, a fresh
// temporary directory, test file contents and an independent file-image CRC.
#ifndef PAX_TESTS_TEST_FILES_HELPERS_H
#define PAX_TESTS_TEST_FILES_HELPERS_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "fixtures/fake_controller.h"
#include "pax/pax_board.h"
#include "pax/pax_card.h"
#include "pax/pax_debug.h"
#include "pax/pax_files.h"
#include "test_card_fixture.h"
#include "transport/connection.h"

namespace paxtest {

// CRC-16/XMODEM written out bit by bit, independent of the library's table.
inline uint16_t crc_xmodem(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc = static_cast<uint16_t>(crc ^ (p[i] << 8));
    for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Recognisable file contents: byte i is a function of i that does not repeat every 256.
inline Bytes pattern(size_t n, uint8_t salt = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7 + i / 251 + salt) & 0xFF);
  return b;
}

inline Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A fresh directory under the temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "paxfiles.XXXXXX").string();
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  size_t entries() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path_), {}));
  }
  bool ok() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Connection kConn opened to the fake without any traffic.
class FilesTest : public ::testing::Test {
 public:
  static constexpr uint16_t kConn = 12;

 protected:
  void SetUp() override {
    ASSERT_EQ(RVPAXOpen(0x82, fake.address().c_str(), 0, 0, 0, 0, kConn), 0);
    ASSERT_TRUE(fake.wait_clients(1));
  }
  void TearDown() override { RVPAXClose(kConn); }

  static float progress() { return HovDll_m_pConnect[kConn].m_fProgress.load(); }
  static void set_progress(float f) { HovDll_m_pConnect[kConn].m_fProgress.store(f); }

  // Payloads of the recorded requests of one command.
  std::vector<Bytes> payloads(uint16_t command) const {
    std::vector<Bytes> out;
    for (const Request& r : fake.requests_for(command)) out.push_back(r.payload());
    return out;
  }

  FakeController fake;
};

}  // namespace paxtest

#endif
