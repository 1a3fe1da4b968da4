// The in-memory entry of the link table: a pair of byte queues between the library's end and a
// peer that plays the controller, for tests and fuzzers that need no socket.
#include <algorithm>
#include <chrono>

#include "transport/link.h"

namespace pax {
namespace {

using std::chrono::milliseconds;

// Queues the whole frame under one lock, and only while both ends are open. The lock is released
// before the wake-up, so a woken peer_read can take it at once.
SendResult memory_send(LinkState& link, const uint8_t* bytes, uint32_t length) {
  MemoryLink* m = link.memory;
  {
    std::lock_guard lock(m->mu);
    if (m->peer_closed || m->library_shut) return SendResult::kBroken;
    m->to_peer.insert(m->to_peer.end(), bytes, bytes + length);
  }
  m->changed.notify_all();
  return SendResult::kSent;
}

// Waits (under lock) until the library's end has bytes or has ended; false on time-out.
bool wait_input(MemoryLink* m, std::unique_lock<std::mutex>& lock, int timeout_ms) {
  auto ready = [m] { return !m->to_library.empty() || m->peer_closed || m->library_shut; };
  return m->changed.wait_for(lock, milliseconds(timeout_ms), ready);
}

// Queued bytes come before the end of the link: kLinkEnded is returned only once to_library is
// empty, so what the peer wrote before closing is still delivered.
int memory_receive(LinkState& link, uint8_t* buffer, uint32_t capacity, int timeout_ms) {
  MemoryLink* m = link.memory;
  std::unique_lock lock(m->mu);
  // The hold has no time-out of its own; timeout_ms starts to count only after it. A shutdown also
  // ends it, so a held reader can still be stopped.
  if (m->hold_receive) {
    ++m->receives_held;
    // Wakes wait_held, which watches receives_held.
    m->changed.notify_all();
    m->changed.wait(lock, [m] { return !m->hold_receive || m->library_shut; });
    --m->receives_held;
  }
  if (!wait_input(m, lock, timeout_ms)) return 0;
  if (m->to_library.empty()) return kLinkEnded;
  const size_t n = std::min<size_t>(capacity, m->to_library.size());
  std::copy_n(m->to_library.begin(), n, buffer);
  m->to_library.erase(m->to_library.begin(), m->to_library.begin() + static_cast<long>(n));
  lock.unlock();
  m->changed.notify_all();  // a peer may wait for its bytes to be taken
  return static_cast<int>(n);
}

int memory_wait_readable(LinkState& link, int timeout_ms) {
  MemoryLink* m = link.memory;
  std::unique_lock lock(m->mu);
  if (!wait_input(m, lock, timeout_ms)) return 0;
  // A peer that closed with nothing queued counts as readable; the next receive then reports
  // kLinkEnded.
  return m->to_library.empty() && m->library_shut ? kLinkEnded : 1;
}

void memory_shutdown(LinkState& link) {
  MemoryLink* m = link.memory;
  // memory_close clears the pointer, so a second close or a later shutdown does nothing.
  if (!m) return;
  {
    std::lock_guard lock(m->mu);
    m->library_shut = true;
  }
  m->changed.notify_all();
}

void memory_close(LinkState& link) {
  memory_shutdown(link);
  link.memory = nullptr;
}

}  // namespace

const LinkOps kMemoryLink = {"memory", true, memory_send, memory_receive, memory_wait_readable, memory_shutdown, memory_close};

void MemoryLink::peer_write(const uint8_t* bytes, size_t n) {
  {
    std::lock_guard lock(mu);
    to_library.insert(to_library.end(), bytes, bytes + n);
  }
  changed.notify_all();
}

size_t MemoryLink::peer_read(uint8_t* buffer, size_t capacity, size_t at_least, int timeout_ms) {
  std::unique_lock lock(mu);
  // Without this clamp, asking for 10 bytes with room for 8 could wait for bytes the call cannot
  // return.
  at_least = std::min(at_least, capacity);
  changed.wait_for(lock, milliseconds(timeout_ms), [&] { return to_peer.size() >= at_least || library_shut; });
  // A time-out or shutdown is not reported as such: the caller gets whatever is queued, possibly 0
  // bytes.
  const size_t n = std::min(capacity, to_peer.size());
  std::copy_n(to_peer.begin(), n, buffer);
  to_peer.erase(to_peer.begin(), to_peer.begin() + static_cast<long>(n));
  return n;
}

void MemoryLink::peer_close() {
  {
    std::lock_guard lock(mu);
    // Bytes already in to_library stay readable, while further library sends return kBroken.
    peer_closed = true;
  }
  changed.notify_all();
}

void MemoryLink::set_hold(bool hold) {
  {
    std::lock_guard lock(mu);
    hold_receive = hold;
  }
  changed.notify_all();
}

bool MemoryLink::wait_held(int timeout_ms) {
  std::unique_lock lock(mu);
  return changed.wait_for(lock, milliseconds(timeout_ms), [this] { return receives_held > 0; });
}

bool MemoryLink::wait_taken(int timeout_ms) {
  std::unique_lock lock(mu);
  // An empty queue means the bytes were received, not that the library has finished acting on
  // them.
  return changed.wait_for(lock, milliseconds(timeout_ms), [this] { return to_library.empty(); });
}

}  // namespace pax
