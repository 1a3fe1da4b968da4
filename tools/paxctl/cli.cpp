// paxctl: argument conversions, the board session and the interrupt flag.
#include "cli.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "report.h"

namespace paxctl {
namespace {

// volatile sig_atomic_t is the type the language lets a signal handler write while normal code
// reads it.
volatile std::sig_atomic_t g_interrupted = 0;

void on_interrupt(int) { g_interrupted = 1; }

// Being noreturn, it lets the parsers below call it in a failed check and carry on without a
// return value there.
[[noreturn]] void bad_word(const std::string& text, const char* what, const std::string& expected) {
  throw UsageError(std::string(what) + " must be " + expected + ", not \"" + text + "\"");
}

constexpr uint16_t kControllerPort = 502;
constexpr int kProbeWaitMs = 1000;

// The library's TCP address forms: "a.b.c.d" (port 502) or "a.b.c.d:port", port 1 to 65535.
bool split_tcp_address(const std::string& text, sockaddr_in& sa) {
  sa = {};
  sa.sin_family = AF_INET;
  const size_t colon = text.find(':');
  // Without a colon, find gives npos and substr then takes the whole text as the host.
  const std::string host = text.substr(0, colon);
  if (inet_pton(AF_INET, host.c_str(), &sa.sin_addr) != 1) return false;
  uint32_t port = kControllerPort;
  if (colon != std::string::npos) {
    const std::string digits = text.substr(colon + 1);
    // Checking the digits first keeps std::stoul from throwing and rules out signs and blanks;
    // five digits always fit, and values such as 70000 fail the range check that follows.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    port = static_cast<uint32_t>(std::stoul(digits));
    if (port < 1 || port > 65535) return false;
  }
  sa.sin_port = htons(static_cast<uint16_t>(port));
  return true;
}

// After a failed start-up: true when a connect of our own to the address is refused, which
// the library reports only by its general connect failure.
bool connect_refused(const sockaddr_in& sa) {
  // The socket is non-blocking so that the poll below, not the system's connect time-out, limits
  // the wait to one second.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int error = 0;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      socklen_t len = sizeof error;
      // A finished connect reports its result through SO_ERROR. If the poll times out or either
      // call fails, the error becomes 0 and the answer is "not refused".
      error = ::poll(&p, 1, kProbeWaitMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 ? error : 0;
    }
  }
  ::close(fd);
  return error == ECONNREFUSED;
}

}  // namespace

// Base 0 reads "0x10" as 16 and "010" as 8. errno is cleared first because strtoll sets it on
// overflow but does not reset it on success.
int64_t parse_integer(const std::string& text, const char* what, int64_t low, int64_t high) {
  std::string expected = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || errno == ERANGE || value < low || value > high)
    bad_word(text, what, expected);
  return value;
}

uint64_t parse_unsigned(const std::string& text, const char* what, uint64_t high) {
  std::string expected = "a whole number from 0 to " + std::to_string(high);
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  // strtoull accepts "-1" and wraps it; a sign is never a valid unsigned word here.
  if (text.empty() || text[0] == '-' || text[0] == '+' || *end != '\0' || errno == ERANGE || value > high)
    bad_word(text, what, expected);
  return value;
}

// strtod also accepts "inf" and "nan", which the finite check turns away; text left over after the
// number is an error too.
double parse_double(const std::string& text, const char* what) {
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) bad_word(text, what, "a finite number");
  return value;
}

uint16_t parse_axis(const std::string& text) { return static_cast<uint16_t>(parse_unsigned(text, "AXIS", 65535)); }

// A given serial device wins over the TCP address. The baud rate is 0 for TCP, where it has no
// meaning.
Link link_from(const Options& options) {
  Link link;
  link.serial = !options.serial.empty();
  link.address = link.serial ? options.serial : options.connect;
  link.baud = link.serial ? options.baud : 0;
  link.timeout_ms = options.timeout_ms;
  return link;
}

Board::Board(const Link& link) : link_(link) {
  uint16_t type = link.serial ? PAX_LINK_SERIAL : PAX_LINK_TCP;
  sockaddr_in sa{};
  // The address is checked before the library is called, so a mistyped one is reported as a usage
  // error and not as a failed connection.
  if (!link.serial && !split_tcp_address(link.address, sa)) {
    throw UsageError("--connect must be a dotted IPv4 address, a.b.c.d (port 502) or a.b.c.d:port (port 1 to "
                     "65535), not \"" + link.address + "\"; host names are not looked up");
  }
  const uint16_t code = pax_board_init(kConnectNo, type, link.address.c_str(), link.baud);
  // The extra connect is made just after a failed TCP start-up, to replace the general code with a
  // message naming the cause.
  if (code != 0 && !link.serial && connect_refused(sa)) {
    throw ToolFailed("connection refused at " + link.address + ": no controller listens there (pax_board_init "
                     "returned " + std::to_string(code) + ")");
  }
  check(code, "pax_board_init", kConnectNo, type, link.address, link.baud);
  if (link.timeout_ms > 0) {
    uint16_t code = pax_set_timeout(kConnectNo, link.timeout_ms);
    if (code != 0) {
      // A constructor that throws does not get its destructor run, so the connection opened above
      // must be closed here before check reports the failure.
      pax_board_close(kConnectNo);
      check(code, "pax_set_timeout", kConnectNo, link.timeout_ms);
    }
  }
}

Board::~Board() { pax_board_close(kConnectNo); }

std::string Board::link_text() const {
  if (link_.serial) return "serial line " + link_.address + " at " + std::to_string(link_.baud) + " baud";
  return "TCP " + link_.address;
}

void install_interrupt_handler() {
  // The flags stay zero, so SA_RESTART is not set and a blocking system call may return early with
  // EINTR when a signal arrives.
  struct sigaction action = {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() { return g_interrupted != 0; }

bool sleep_unless_interrupted(uint32_t ms) {
  // The end time is fixed once on the steady clock, so the 20 ms steps do not add up their delays:
  // 50 ms is slept as about 20, 20 and 10.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!interrupted()) {
    auto left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
  }
  return false;
}

}  // namespace paxctl
