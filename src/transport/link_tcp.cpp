// The TCP entry of the link table: whole-frame sends within the socket's send time-out,
// receives with a time-out set on the socket only when it changes, shut down and close.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "pax/pax_transport.h"
#include "transport/link.h"

namespace pax {
namespace {

SendResult tcp_send(LinkState& link, const uint8_t* bytes, uint32_t length) {
  const int fd = link.fd->load();
  uint32_t done = 0;
  // The send time-out is a socket option; an interrupted send simply goes on.
  while (done < length) {
    ssize_t n = send(fd, bytes + done, length - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) custom_handle(SIGPIPE);
    return SendResult::kBroken;
  }
  return SendResult::kSent;
}

bool set_receive_timeout(LinkState& link, int fd, int timeout_ms) {
  if (link.recv_timeout_ms == timeout_ms) return true;
  timeval tv{timeout_ms / 1000, static_cast<suseconds_t>(timeout_ms % 1000) * 1000};
  if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return false;
  link.recv_timeout_ms = timeout_ms;
  return true;
}

int tcp_receive(LinkState& link, uint8_t* buffer, uint32_t capacity, int timeout_ms) {
  const int fd = link.fd->load();
  if (fd < 0) return kLinkEnded;
  int flags = MSG_DONTWAIT;
  if (timeout_ms > 0) {
    if (!set_receive_timeout(link, fd, timeout_ms)) return kLinkEnded;
    flags = 0;
  }
  ssize_t n = recv(fd, buffer, capacity, flags);
  if (n > 0) return static_cast<int>(n);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return kLinkEnded;  // the peer closed, the socket failed or was shut down
}

int tcp_wait_readable(LinkState& link, int timeout_ms) {
  pollfd p{link.fd->load(), POLLIN, 0};
  int r = poll(&p, 1, timeout_ms);
  if (r > 0) return 1;  // data, or the end, which the next receive reports
  if (r == 0 || errno == EINTR) return 0;
  return kLinkEnded;
}

void tcp_shutdown(LinkState& link) {
  if (int fd = link.fd->load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void tcp_close(LinkState& link) {
  if (int fd = link.fd->exchange(-1); fd >= 0) ::close(fd);
  link.recv_timeout_ms = 0;
}

}  // namespace

const LinkOps kTcpLink = {"tcp", true, tcp_send, tcp_receive, tcp_wait_readable, tcp_shutdown, tcp_close};

}  // namespace pax
