// Serial line on the POSIX terminal interface: opening and raw-mode setup, bounded reads and
// writes, and the port reported as uart_fd1.
#include "transport/serial_line.h"

#include "transport/link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>

int uart_fd1 = -1;

namespace {

// Guards uart_fd1, the saved settings and the stored line values; never held during I/O.
std::mutex g_serial_lock;
bool g_fd1_owned_by_connection = false;
termios old_tio{};
int serial_speed = 9600;
int serial_bits = 8;
char serial_even = 'N';
int serial_stop = 1;

constexpr int kReadAttempts = 10;
constexpr int kWriteWaitMs = 1000;  // longest wait for room in the output queue

struct BaudCode {
  int baud;
  speed_t code;
};
constexpr BaudCode kBauds[] = {{2400, B2400},   {4800, B4800},   {19200, B19200}, {38400, B38400},
                               {57600, B57600}, {115200, B115200}, {230400, B230400}};

speed_t baud_code(int baud) {
  for (const BaudCode& b : kBauds)
    if (b.baud == baud) return b.code;
  return B9600;
}

tcflag_t size_flag(int data_bits) {
  if (data_bits == 7) return CS7;
  if (data_bits == 8) return CS8;
  return CS5;
}

char parity_letter(int parity) {
  if (parity == 1) return 'O';
  if (parity == 2) return 'E';
  return 'N';
}

void set_parity(termios& t, char parity) {
  switch (parity) {
    case 'E': case 'e':
      t.c_cflag |= PARENB;
      t.c_cflag &= ~static_cast<tcflag_t>(PARODD);
      t.c_iflag |= INPCK;
      break;
    case 'O': case 'o':
      t.c_cflag |= PARENB | PARODD;
      t.c_iflag |= INPCK;
      break;
    default:
      t.c_cflag &= ~static_cast<tcflag_t>(PARENB);
  }
}

void store_line(int baud, int data_bits, char parity, int stop_bits) {
  serial_speed = baud;
  serial_bits = data_bits;
  serial_even = parity;
  serial_stop = stop_bits;
}

int current_fd1() {
  std::lock_guard lock(g_serial_lock);
  return uart_fd1;
}

// open_port and set_opt with the messages of a failed open. A port opened by uart_init stays
// uart_fd1 even when set-up fails, as before; a connection's port is closed again instead.
// Returns the descriptor (or -1) and whether set-up worked.
struct Opened {
  int fd;
  bool ok;
};
Opened open_and_setup(const char* path, int baud, int data_bits, int parity, int stop_bits, bool for_connection) {
  int fd = open_port(path);
  if (fd < 0) {
    std::puts("open_port 1 error");
    return {-1, false};
  }
  char letter = parity_letter(parity);
  bool ok = set_opt(fd, baud, data_bits, letter, stop_bits) == 0;
  if (!ok) {
    std::puts("set_opt 1 error");
    if (for_connection) {
      close(fd);
      return {-1, false};
    }
  }
  std::lock_guard lock(g_serial_lock);
  uart_fd1 = fd;
  g_fd1_owned_by_connection = for_connection;
  if (ok) store_line(baud, data_bits, letter, stop_bits);
  return {fd, ok};
}

// Waits for the output queue to take more bytes, at most timeout_ms.
bool wait_writable(int fd, int timeout_ms) {
  pollfd p{fd, POLLOUT, 0};
  int r;
  do r = poll(&p, 1, timeout_ms);
  while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & POLLOUT);
}

// The C library reports a failure when a device took everything but the flags it forces
// (a pseudo-terminal keeps 8 bits without parity); that is a working line all the same.
bool line_took(int fd, const termios& want) {
  termios got{};
  if (tcgetattr(fd, &got) != 0) return false;
  const tcflag_t forced = CSIZE | PARENB | PARODD;
  return cfgetospeed(&got) == cfgetospeed(&want) && cfgetispeed(&got) == cfgetispeed(&want) &&
         got.c_iflag == want.c_iflag && got.c_oflag == want.c_oflag && got.c_lflag == want.c_lflag &&
         (got.c_cflag & ~forced) == (want.c_cflag & ~forced);
}

}  // namespace

namespace pax {

termios line_settings(int baud, int data_bits, char parity, int stop_bits) {
  // Raw mode from all-zero settings: no processing, and a read returns at once with what
  // is there (VMIN = VTIME = 0).
  termios t{};
  t.c_cflag = CLOCAL | CREAD | size_flag(data_bits);
  set_parity(t, parity);
  cfsetispeed(&t, baud_code(baud));
  cfsetospeed(&t, baud_code(baud));
  if (stop_bits == 2) t.c_cflag |= CSTOPB;
  return t;
}

int serial_open(const char* path, int baud, int data_bits, int parity, int stop_bits) {
  return open_and_setup(path, baud, data_bits, parity, stop_bits, true).fd;
}

void serial_close(int fd) {
  if (fd < 0) return;
  {
    std::lock_guard lock(g_serial_lock);
    if (uart_fd1 == fd) uart_fd1 = -1;
  }
  close(fd);
}

int serial_wait_readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  int r = poll(&p, 1, timeout_ms);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  // A hung-up line reports readable too, with nothing ever to read: the end comes first.
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return -1;
  return (p.revents & POLLIN) ? 1 : 0;
}

namespace {

SendResult line_send(LinkState& link, const uint8_t* bytes, uint32_t length) {
  const int n = write_tty(link.fd->load(), bytes, static_cast<int>(length));
  return n == static_cast<int>(length) ? SendResult::kSent : SendResult::kFailed;
}

int line_wait_readable(LinkState& link, int timeout_ms) {
  const int r = serial_wait_readable(link.fd->load(), timeout_ms);
  return r < 0 ? kLinkEnded : r;
}

int line_receive(LinkState& link, uint8_t* buffer, uint32_t capacity, int timeout_ms) {
  if (timeout_ms > 0) {
    const int r = line_wait_readable(link, timeout_ms);
    if (r != 1) return r;
  }
  return read_tty(link.fd->load(), buffer, static_cast<int>(capacity));
}

// The reader polls in short slices and sees the connection close by itself.
void line_shutdown(LinkState&) {}

void line_close(LinkState& link) { serial_close(link.fd->exchange(-1)); }

}  // namespace

const LinkOps kSerialLink = {"serial", false, line_send, line_receive, line_wait_readable, line_shutdown, line_close};

}  // namespace pax

int open_port(const char* path) {
  int fd = path ? open(path, O_RDWR | O_NOCTTY | O_NDELAY | O_CLOEXEC) : -1;
  if (fd < 0) {
    std::puts("Can't Open Serial Port");
    return -1;
  }
  if (fcntl(fd, F_SETFL, 0) < 0) std::puts("fcntl failed!");  // reads and writes block again
  return fd;
}

int set_opt(int fd, int baud, int data_bits, char parity, int stop_bits) {
  if (fd < 0) return -1;
  termios found{};
  if (tcgetattr(fd, &found) != 0) {
    std::puts("SetupSerial 1");
    return -1;
  }
  {
    std::lock_guard lock(g_serial_lock);
    old_tio = found;
  }
  termios t = pax::line_settings(baud, data_bits, parity, stop_bits);
  tcflush(fd, TCIFLUSH);
  if (tcsetattr(fd, TCSANOW, &t) != 0 && !line_took(fd, t)) {
    std::puts("com set error");
    return -1;
  }
  tcgetattr(fd, &t);
  return 0;
}

int uart_init(const char* path, int baud, int data_bits, int parity, int stop_bits) {
  return open_and_setup(path, baud, data_bits, parity, stop_bits, false).ok ? 0 : -1;
}

int read_tty(int fd, uint8_t* buffer, int size) {
  if (fd < 0 || !buffer || size <= 0) return 0;
  int got = 0;
  for (int attempt = 0; attempt < kReadAttempts && got < size; ++attempt) {
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) break;
    if (waiting <= 0) continue;
    int want = waiting < size - got ? waiting : size - got;
    ssize_t n = read(fd, buffer + got, static_cast<size_t>(want));
    if (n > 0) got += static_cast<int>(n);
    else if (n < 0 && errno == EINTR) continue;
    else break;
  }
  return got;
}

int write_tty(int fd, const uint8_t* bytes, int length) {
  if (fd < 0 || !bytes || length <= 0) return 0;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteWaitMs);
  int done = 0;
  while (done < length) {
    ssize_t n = write(fd, bytes + done, static_cast<size_t>(length - done));
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left > 0 && wait_writable(fd, static_cast<int>(left))) continue;
    }
    break;
  }
  return done;
}

int read_serial(uint8_t* buffer, int size) { return read_tty(current_fd1(), buffer, size); }

int write_serial(const uint8_t* bytes, int length) { return write_tty(current_fd1(), bytes, length); }

int close_port() {
  int fd = -1;
  {
    std::lock_guard lock(g_serial_lock);
    if (!g_fd1_owned_by_connection) fd = uart_fd1;
    uart_fd1 = -1;
  }
  if (fd >= 0) close(fd);
  return 0;
}

int set_serial_opt(int baud, int data_bits, char parity, int stop_bits) {
  if (set_opt(current_fd1(), baud, data_bits, parity, stop_bits) != 0) return -1;
  std::lock_guard lock(g_serial_lock);
  store_line(baud, data_bits, parity, stop_bits);
  return 0;
}

int get_serial_opt(int* baud, int* data_bits, char* parity, int* stop_bits) {
  std::lock_guard lock(g_serial_lock);
  if (baud) *baud = serial_speed;
  if (data_bits) *data_bits = serial_bits;
  if (parity) *parity = serial_even;
  if (stop_bits) *stop_bits = serial_stop;
  return 0;
}
