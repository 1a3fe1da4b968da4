// Loopback listener shared by the benchmarks' minimal controllers.
#ifndef PAX_BENCH_LOOPBACK_H
#define PAX_BENCH_LOOPBACK_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>

namespace paxbench {

// A listening socket on 127.0.0.1 and an ephemeral port (stored in port); a benchmark cannot
// run without it, so failure ends the program.
inline int listen_loopback(uint16_t& port, int backlog) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    std::abort();
  }
  port = ntohs(a.sin_port);
  return fd;
}

}  // namespace paxbench

#endif
