// Downloads over the serial link: a pseudo-terminal pair with a small responder on the master
// side that decodes custom frames, answers each with result 0 and samples the progress figure
// while each packet is in flight.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "test_files_helpers.h"

namespace paxtest {
namespace {

// Checks file download over a serial line, using a pseudo-terminal whose far end is answered by a
// background thread. SerialResponder collects bytes from the master side, cuts them into frames,
// stores each packet with the progress figure of that moment, and then replies with result 0. The
// test opens the slave path as a serial port, downloads a buffer, closes the connection and
// compares the stored packets and progress samples by index. The two lists are shared between
// threads under one mutex.
constexpr uint16_t kSerialConn = 13;
constexpr uint16_t kPlainDown = 99;

class SerialResponder {
 public:
  SerialResponder() {
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    if (openpty(&master_, &slave_, name, &raw, nullptr) == 0) path_ = name;
    // Started last, once the descriptors and path_ are set. If openpty failed, path_ stays empty
    // and poll ignores the negative descriptor, so the thread merely times out until it is
    // stopped.
    thread_ = std::thread([this] { serve(); });
  }
  ~SerialResponder() {
    stop_ = true;
    // Join before closing, so that serve() never polls a descriptor that is already closed.
    thread_.join();
    close(master_);
    close(slave_);
  }
  SerialResponder(const SerialResponder&) = delete;
  SerialResponder& operator=(const SerialResponder&) = delete;

  const std::string& path() const { return path_; }
  std::vector<Bytes> packets() {
    std::lock_guard lock(m_);
    return packets_;
  }
  std::vector<float> progress_seen() {
    std::lock_guard lock(m_);
    return seen_;
  }

 private:
  void serve() {
    Bytes buf;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      // The 20 ms timeout bounds how long the destructor waits for the loop to notice stop_.
      if (poll(&p, 1, 20) <= 0) continue;
      uint8_t chunk[4096];
      const ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0) continue;
      // A read may end in the middle of a frame, so bytes gather here until a whole one is
      // present.
      buf.insert(buf.end(), chunk, chunk + n);
      answer_complete_frames(buf);
    }
  }
  // Custom frames: address, 70, packet (its length at bytes 2-3), two CRC bytes.
  void answer_complete_frames(Bytes& buf) {
    while (buf.size() >= 4) {
      const size_t len = static_cast<size_t>(buf[2] | buf[3] << 8);
      // The length counts the packet alone. A 200-byte chunk makes a 211-byte packet and a
      // 215-byte frame.
      if (buf.size() < len + 4) return;
      Bytes packet(buf.begin() + 2, buf.begin() + 2 + static_cast<long>(len));
      buf.erase(buf.begin(), buf.begin() + static_cast<long>(len + 4));
      {
        // Stored before the reply is written, so the sender is still waiting while progress is
        // sampled, and a finished download has left a complete record.
        std::lock_guard lock(m_);
        packets_.push_back(packet);
        seen_.push_back(HovDll_m_pConnect[kSerialConn].m_fProgress.load());
      }
      Bytes answer = le(uint16_t{10}, uint16_t(packet[2] | packet[3] << 8), uint16_t(packet[4] | packet[5] << 8), int32_t{0});
      const Bytes frame = frame_custom(70, answer);
      if (write(master_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return;
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<Bytes> packets_;
  std::vector<float> seen_;
  std::thread thread_;
};

TEST(FilesSerial, DownloadChunksOf200Bytes) {
  struct Row {
    uint32_t size;
    std::vector<uint16_t> lens;
    std::vector<uint16_t> seqs;
  };
  const Row rows[] = {{200, {200}, {0xFFFF}}, {201, {200, 1}, {1, 0xFFFF}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    SerialResponder pty;
    ASSERT_FALSE(pty.path().empty());
    ASSERT_EQ(RVPAXOpen(0x81, pty.path().c_str(), 115200, 8, 0, 1, kSerialConn), 0);
    const Bytes data = pattern(row.size);
    EXPECT_EQ(RVPAXDownMemFile(kSerialConn, data.data(), row.size, "s", 1), 0);
    RVPAXClose(kSerialConn);

    const auto packets = pty.packets();
    const auto seen = pty.progress_seen();
    // One opening packet comes before the data packets, hence the extra one and the i + 1 below.
    ASSERT_EQ(packets.size(), row.lens.size() + 1);
    EXPECT_EQ(unstamped(packets[0]), packet(kPlainDown, le(uint8_t{1}, uint16_t{0}, uint16_t{6}, row.size, 's', uint8_t{0})));
    size_t done = 0;
    for (size_t i = 0; i < row.lens.size(); ++i) {
      const Bytes& p = packets[i + 1];
      ASSERT_EQ(p.size(), 11u + row.lens[i]);
      uint16_t seq = 0;
      uint16_t len = 0;
      std::memcpy(&seq, &p[7], 2);
      std::memcpy(&len, &p[9], 2);
      EXPECT_EQ(seq, row.seqs[i]);
      EXPECT_EQ(len, row.lens[i]);
      EXPECT_EQ(Bytes(p.begin() + 11, p.end()), Bytes(data.begin() + static_cast<long>(done), data.begin() + static_cast<long>(done + len)));
      // Progress counts only acknowledged bytes: for 201 bytes the samples are 0/201 and then
      // 200/201.
      EXPECT_FLOAT_EQ(seen[i + 1], static_cast<float>(done) / static_cast<float>(row.size));
      done += len;
    }
  }
}

}  // namespace
}  // namespace paxtest
