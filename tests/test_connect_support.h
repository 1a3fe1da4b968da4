// Small helpers of the connection and serial tests: counting /proc entries and a bare
// loopback listener.
#ifndef PAX_TESTS_TEST_CONNECT_SUPPORT_H
#define PAX_TESTS_TEST_CONNECT_SUPPORT_H

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace paxtest {

// Entries of a /proc directory: threads in /proc/self/task, descriptors in /proc/self/fd.
inline size_t proc_entries(const char* dir) {
  size_t n = 0;
  if (DIR* d = opendir(dir)) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// Waits until a /proc directory holds `expected` entries again: a joined thread's task entry
// and a closed descriptor can linger a moment on a loaded machine. True when it settled.
inline bool settle_entries(const char* dir, size_t expected, int timeout_ms = 30000) {
  for (int waited = 0; waited < timeout_ms; waited += 10) {
    if (proc_entries(dir) == expected) return true;
    usleep(10000);
  }
  return proc_entries(dir) == expected;
}

// A listener on 127.0.0.1 and an ephemeral port that never accepts, reads or closes.
struct BareListener {
  int fd = -1;
  sockaddr_in addr{};
  explicit BareListener(int backlog) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd, backlog);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  }
  ~BareListener() { close(fd); }
  uint16_t port() const { return ntohs(addr.sin_port); }
  std::string address() const { return "127.0.0.1:" + std::to_string(port()); }
};

}  // namespace paxtest

#endif
