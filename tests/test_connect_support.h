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
#include <cstdio>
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

// The entry count of a /proc directory once it has held still for 200 ms: counted at once,
// a thread joined a moment ago may still be listed and would never be seen to come back.
inline size_t stable_entries(const char* dir) {
  size_t last = proc_entries(dir);
  for (int still = 0, i = 0; still < 20 && i < 3000; ++i) {
    usleep(10000);
    const size_t now = proc_entries(dir);
    still = now == last ? still + 1 : 0;
    last = now;
  }
  return last;
}

// The names of this process's threads, for a message when a count does not come back.
inline std::string task_names() {
  std::string names;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      char buf[64] = {};
      const std::string path = std::string("/proc/self/task/") + e->d_name + "/comm";
      if (FILE* f = fopen(path.c_str(), "r")) {
        if (fgets(buf, sizeof buf, f) == nullptr) buf[0] = 0;
        fclose(f);
      }
      names += std::string(e->d_name) + ":" + buf;
    }
    closedir(d);
  }
  return names;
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
