// Serial line over pseudo-terminal pairs: the library opens the slave side, the test plays
// the controller on the master side. Line settings, reads and writes, connection exchanges,
// the gap rule, two boards side by side, and closing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "fixtures/fake_controller.h"
#include "test_connect_support.h"
#include "transport/connection.h"
#include "transport/serial_line.h"

namespace {

using namespace std::chrono_literals;
using paxtest::Bytes;

struct Pty {
  int master = -1, slave = -1;
  std::string path;
  Pty() {
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  void write_bytes(const Bytes& b) const { ASSERT_EQ(write(master, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
  // Reads one custom request frame (length from its packet head) within 2 s.
  Bytes read_frame() const {
    Bytes f;
    size_t want = 4;
    for (auto end = std::chrono::steady_clock::now() + 2s; f.size() < want && std::chrono::steady_clock::now() < end;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      uint8_t buf[256];
      ssize_t n = read(master, buf, std::min(sizeof buf, want - f.size()));
      if (n > 0) f.insert(f.end(), buf, buf + n);
      if (f.size() >= 4) want = (f[2] | f[3] << 8) + 4u;
    }
    return f;
  }
};

strModbusMConnect* serial_slot(int n, int baud = 115200) {
  strModbusMConnect* c = &HovDll_m_pConnect[n];
  c->m_iBaudRate = baud;
  c->m_iByteSize = 8;
  c->m_iParity = 2;
  c->m_iStopBits = 1;
  return c;
}

Bytes packet(uint16_t command, const Bytes& payload) {
  Bytes p = paxtest::le(static_cast<uint16_t>(6 + payload.size()), command, uint16_t{0});
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

// The controller's reply frame to a request frame: same command and handle, result 0, the
// given payload.
Bytes reply_to(const Bytes& request, const Bytes& payload) {
  Bytes p = paxtest::le(static_cast<uint16_t>(10 + payload.size()), static_cast<uint16_t>(request[4] | request[5] << 8),
                        static_cast<uint16_t>(request[6] | request[7] << 8), int32_t{0});
  p.insert(p.end(), payload.begin(), payload.end());
  return paxtest::frame_custom(70, p);
}

struct LineRow {
  int baud, bits, parity, stop;
  speed_t speed;
  tcflag_t size;
  bool parenb, parodd, inpck, cstopb;
};

TEST(SerialLine, SettingsFromLineCodes) {
  const LineRow rows[] = {
      {115200, 8, 2, 1, B115200, CS8, true, false, true, false},
      {9600, 8, 0, 1, B9600, CS8, false, false, false, false},
      {1200, 7, 3, 2, B9600, CS7, false, false, false, true},
      {2400, 6, 1, 3, B2400, CS5, true, true, true, false},
      {230400, 8, 2, 2, B230400, CS8, true, false, true, true},
  };
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  for (int pass = 0; pass < 2; ++pass) {  // the second pass reopens a port already set up
    for (const LineRow& r : rows) {
      const char letter = r.parity == 1 ? 'O' : r.parity == 2 ? 'E' : 'N';
      termios want = pax::line_settings(r.baud, r.bits, letter, r.stop);
      EXPECT_EQ(want.c_cflag & CSIZE, r.size) << r.baud;
      EXPECT_EQ((want.c_cflag & PARENB) != 0, r.parenb) << r.baud;
      EXPECT_EQ((want.c_cflag & PARODD) != 0, r.parodd) << r.baud;
      EXPECT_EQ(want.c_lflag & (ICANON | ECHO), 0u);
      EXPECT_EQ(want.c_cc[VMIN], 0);
      EXPECT_EQ(want.c_cc[VTIME], 0);
      // A pseudo-terminal forces 8 bits without parity; speed, stop bits and input checks stay.
      ASSERT_EQ(uart_init(pty.path.c_str(), r.baud, r.bits, r.parity, r.stop), 0) << r.baud;
      termios t{};
      ASSERT_EQ(tcgetattr(uart_fd1, &t), 0);
      EXPECT_EQ(cfgetospeed(&t), r.speed) << r.baud;
      EXPECT_EQ(cfgetispeed(&t), r.speed) << r.baud;
      EXPECT_EQ((t.c_iflag & INPCK) != 0, r.inpck) << r.baud;
      EXPECT_EQ((t.c_cflag & CSTOPB) != 0, r.cstopb) << r.baud;
      int baud = 0, bits = 0, stop = 0;
      char parity = 0;
      get_serial_opt(&baud, &bits, &parity, &stop);
      EXPECT_EQ(baud, r.baud);
      EXPECT_EQ(parity, letter);
      EXPECT_EQ(close_port(), 0);
      EXPECT_EQ(uart_fd1, -1);
    }
  }
}

TEST(SerialLine, SetSerialOptStoresOnSuccessOnly) {
  Pty pty;
  ASSERT_EQ(uart_init(pty.path.c_str(), 19200, 8, 0, 1), 0);
  ASSERT_EQ(set_serial_opt(57600, 7, 'o', 2), 0);
  int baud = 0, bits = 0, stop = 0;
  char parity = 0;
  get_serial_opt(&baud, &bits, &parity, &stop);
  EXPECT_EQ(baud, 57600);
  EXPECT_EQ(bits, 7);
  EXPECT_EQ(parity, 'o');
  EXPECT_EQ(stop, 2);
  close_port();
  testing::internal::CaptureStdout();
  EXPECT_EQ(set_serial_opt(2400, 8, 'N', 1), -1);  // no port
  testing::internal::GetCapturedStdout();
  get_serial_opt(&baud, nullptr, nullptr, nullptr);
  EXPECT_EQ(baud, 57600);
}

TEST(SerialLine, MissingPortPrintsAndFails) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(uart_init("/nonexistent/tty", 9600, 8, 0, 1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't Open Serial Port\nopen_port 1 error\n");
  EXPECT_EQ(set_opt(-1, 9600, 8, 'N', 1), -1);
  EXPECT_EQ(read_tty(-1, nullptr, 10), 0);
  EXPECT_EQ(write_tty(-1, nullptr, 10), 0);
}

TEST(SerialLine, ReadAndWriteThroughUartFd1) {
  Pty pty;
  ASSERT_EQ(uart_init(pty.path.c_str(), 115200, 8, 0, 1), 0);
  uint8_t buf[16];
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(read_serial(buf, sizeof buf), 0);  // nothing waiting: returns at once
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 100ms);
  pty.write_bytes({1, 2, 3, 4, 5});
  int got = 0;
  for (int i = 0; i < 100 && got < 3; ++i, std::this_thread::sleep_for(1ms)) got += read_serial(buf + got, 3 - got);
  EXPECT_EQ(got, 3);  // stops when the buffer is full
  for (int i = 0; i < 100 && got < 5; ++i, std::this_thread::sleep_for(1ms)) got += read_serial(buf + got, 16 - got);
  EXPECT_EQ(got, 5);
  EXPECT_EQ(Bytes(buf, buf + 5), (Bytes{1, 2, 3, 4, 5}));
  const uint8_t out[] = {9, 8, 7};
  EXPECT_EQ(write_serial(out, 3), 3);
  uint8_t back[3] = {};
  EXPECT_EQ(read(pty.master, back, 3), 3);
  EXPECT_EQ(back[0], 9);
  close_port();
}

TEST(SerialConnect, ExchangeGapAndClose) {
  Pty pty;
  auto& timing = pax::transport_timing();
  timing.gap_ms = 40;
  // A first thread makes a sanitizer runtime start its own helper thread; count after that.
  std::thread([] {}).join();
  const size_t fds = paxtest::proc_entries("/proc/self/fd"), threads = paxtest::proc_entries("/proc/self/task");
  strModbusMConnect* c = serial_slot(40);
  ASSERT_EQ(ModbusMConnect_Init(1, pty.path.c_str(), c), 0);
  EXPECT_EQ(uart_fd1, c->m_iSerialFd.load());
  c->m_uiTimeOutms = 2000;

  uicurhandle = 5;
  int rc = -1;
  uint8_t reply[2048] = {};
  Bytes req = packet(66, paxtest::le(uint16_t{3}));
  std::thread caller([&] { rc = ModbusMConnect_SendCustom(c, req.data(), reply); });
  Bytes frame = pty.read_frame();
  EXPECT_EQ(frame, (Bytes{0x08, 0x46, 0x08, 0x00, 0x42, 0x00, 0x05, 0x00, 0x03, 0x00, 0xE5, 0x36}));
  Bytes answer = reply_to(frame, {1});
  pty.write_bytes(Bytes(answer.begin(), answer.begin() + 6));
  std::this_thread::sleep_for(5ms);  // within the gap: one frame in two chunks
  pty.write_bytes(Bytes(answer.begin() + 6, answer.end()));
  caller.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Bytes(reply, reply + 11), (Bytes{0x0B, 0x00, 0x42, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}));

  // A pause longer than the gap drops the first part: the request times out.
  c->m_uiTimeOutms = 300;
  std::thread late([&] { rc = ModbusMConnect_SendCustom(c, req.data(), reply); });
  frame = pty.read_frame();
  answer = reply_to(frame, {1});
  pty.write_bytes(Bytes(answer.begin(), answer.begin() + 6));
  std::this_thread::sleep_for(100ms);
  pty.write_bytes(Bytes(answer.begin() + 6, answer.end()));
  late.join();
  EXPECT_EQ(rc, 3);

  EXPECT_EQ(ModbusMConnect_Exit(c), 0);
  EXPECT_EQ(uart_fd1, -1);
  EXPECT_EQ(c->m_iSerialFd.load(), -1);
  EXPECT_EQ(paxtest::proc_entries("/proc/self/fd"), fds);
  EXPECT_EQ(paxtest::proc_entries("/proc/self/task"), threads);
  timing.gap_ms = 999;
}

TEST(SerialConnect, TwoBoardsSideBySideAndReopen) {
  Pty a, b;
  strModbusMConnect* ca = serial_slot(41);
  strModbusMConnect* cb = serial_slot(42, 9600);
  ASSERT_EQ(ModbusMConnect_Init(1, a.path.c_str(), ca), 0);
  ASSERT_EQ(ModbusMConnect_Init(1, b.path.c_str(), cb), 0);
  EXPECT_EQ(uart_fd1, cb->m_iSerialFd.load());  // the port opened last
  int baud = 0;
  get_serial_opt(&baud, nullptr, nullptr, nullptr);
  EXPECT_EQ(baud, 9600);
  EXPECT_NE(ca->m_iSerialFd.load(), cb->m_iSerialFd.load());
  for (int round = 0; round < 2; ++round) {
    auto responder = [](const Pty& p, uint8_t tag) {
      for (int i = 0; i < 20; ++i) {
        Bytes f = p.read_frame();
        if (f.size() < 10) return;
        p.write_bytes(reply_to(f, {tag, f[8]}));
      }
    };
    std::thread ra(responder, std::cref(a), uint8_t{0xA}), rb(responder, std::cref(b), uint8_t{0xB});
    auto caller = [](strModbusMConnect* c, uint8_t tag, int* bad) {
      for (uint8_t i = 0; i < 20; ++i) {
        Bytes req = packet(90, {i, 0});
        uint8_t reply[2048] = {};
        if (ModbusMConnect_SendCustom(c, req.data(), reply) != 0 || reply[10] != tag || reply[11] != i) ++*bad;
      }
    };
    int bad_a = 0, bad_b = 0;
    std::thread ta(caller, ca, uint8_t{0xA}, &bad_a), tb(caller, cb, uint8_t{0xB}, &bad_b);
    ta.join();
    tb.join();
    ra.join();
    rb.join();
    EXPECT_EQ(bad_a, 0) << round;
    EXPECT_EQ(bad_b, 0) << round;
    // Close and reopen one board: it gets a new reader and keeps working.
    ASSERT_EQ(ModbusMConnect_Exit(ca), 0);
    ASSERT_EQ(ModbusMConnect_Init(1, a.path.c_str(), ca), 0);
  }
  // Opening an object that is still open closes its previous port first.
  const size_t fds = paxtest::proc_entries("/proc/self/fd");
  ASSERT_EQ(ModbusMConnect_Init(1, a.path.c_str(), ca), 0);
  EXPECT_EQ(paxtest::proc_entries("/proc/self/fd"), fds);
  ModbusMConnect_Exit(ca);
  ModbusMConnect_Exit(cb);
}

TEST(SerialConnect, FailedWriteGives10AndKeepsTheConnection) {
  Pty pty;
  strModbusMConnect* c = serial_slot(44);
  ASSERT_EQ(ModbusMConnect_Init(1, pty.path.c_str(), c), 0);
  // With the controller's side gone, writes to the port fail.
  close(pty.master);
  pty.master = -1;
  const Bytes req = packet(66, {});
  uint8_t reply[2048];
  EXPECT_EQ(ModbusMConnect_SendCustom(c, req.data(), reply), 10);
  EXPECT_EQ(ModbusMConnect_IfValid(c), 1);
  EXPECT_EQ(ModbusMConnect_Exit(c), 0);
}

double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(SerialConnect, HungUpLineDoesNotSpinTheReader) {
  Pty pty;
  strModbusMConnect* c = serial_slot(45);
  ASSERT_EQ(ModbusMConnect_Init(1, pty.path.c_str(), c), 0);
  close(pty.master);  // the far end hangs up: poll reports readable, hang-up and error
  pty.master = -1;
  const double cpu0 = process_cpu_seconds();
  std::this_thread::sleep_for(1s);
  const double used = process_cpu_seconds() - cpu0;
  EXPECT_LT(used, 0.1) << "the reader spun for " << used << " s of CPU in one second";
  const Bytes req = packet(66, {});
  uint8_t reply[2048];
  EXPECT_EQ(ModbusMConnect_SendCustom(c, req.data(), reply), 10);
  EXPECT_EQ(ModbusMConnect_Exit(c), 0);
}

TEST(SerialConnect, FailedOpenAndComNumber) {
  strModbusMConnect* c = serial_slot(43);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ModbusMConnect_Init(1, "COM12", c), 7);
  EXPECT_EQ(c->comid, 12);
  EXPECT_EQ(ModbusMConnect_Init(1, "COM", c), 7);
  EXPECT_EQ(c->comid, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ModbusMConnect_IfValid(c), 0);
}

}  // namespace
