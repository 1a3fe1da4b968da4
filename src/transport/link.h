// Links as a table of operations: the connection object reaches its TCP socket, serial line or
// in-memory pair only through these, so the exchange code never knows which link it talks to.
#ifndef PAX_TRANSPORT_LINK_H
#define PAX_TRANSPORT_LINK_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace pax {

struct MemoryLink;

// The state one link entry works on: a descriptor (TCP socket or serial port) or one end of
// an in-memory pair.
struct LinkState {
  std::atomic<int>* fd = nullptr;  // the connection's descriptor slot (TCP, serial)
  int recv_timeout_ms = 0;         // receive time-out last set on the socket (the reader's own)
  MemoryLink* memory = nullptr;
};

inline constexpr int kLinkEnded = -1;  // receive / wait_readable: the link is gone (peer closed, hang-up, shut down)

enum class SendResult { kSent, kFailed, kBroken };  // kBroken: the link is gone and the connection closes

struct LinkOps {
  const char* name;
  // Whoever waits for a reply reads it itself (a socket); false: a reader thread feeds every
  // byte (a serial line, slower than any hand-off).
  bool caller_reads;
  SendResult (*send)(LinkState& link, const uint8_t* bytes, uint32_t length);
  // Up to capacity bytes within timeout_ms (0: only what is there): bytes read, 0 none,
  // kLinkEnded.
  int (*receive)(LinkState& link, uint8_t* buffer, uint32_t capacity, int timeout_ms);
  // 1 readable, 0 nothing within timeout_ms, kLinkEnded.
  int (*wait_readable)(LinkState& link, int timeout_ms);
  // Wakes every thread blocked in receive or wait_readable; they see kLinkEnded.
  void (*shutdown)(LinkState& link);
  void (*close)(LinkState& link);
};

extern const LinkOps kTcpLink;
extern const LinkOps kSerialLink;
extern const LinkOps kMemoryLink;

// An in-memory pair: the library's end is driven through kMemoryLink, the peer end (a test or
// a fuzzer playing the controller) through the calls below. No socket, no sleeping.
struct MemoryLink {
  std::mutex mu;
  std::condition_variable changed;
  std::deque<uint8_t> to_library, to_peer;
  bool library_shut = false;  // the library shut its end down
  bool peer_closed = false;
  // While set, a receive on the library's end waits (holding whatever it holds) until cleared.
  bool hold_receive = false;
  int receives_held = 0;  // receives now waiting on hold_receive

  void peer_write(const uint8_t* bytes, size_t n);
  // Takes what the library sent, waiting up to timeout_ms for at least `at_least` bytes.
  size_t peer_read(uint8_t* buffer, size_t capacity, size_t at_least, int timeout_ms);
  void peer_close();
  void set_hold(bool hold);
  // Waits up to timeout_ms until a receive is held; false on time-out.
  bool wait_held(int timeout_ms);
  // Waits up to timeout_ms until the library has taken every byte the peer wrote.
  bool wait_taken(int timeout_ms);
};

}  // namespace pax

#endif
