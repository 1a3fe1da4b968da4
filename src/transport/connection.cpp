// Connection objects: opening a link (TCP, serial line or in-memory pair, reached through the
// link table), the receive, serial-reader and heartbeat threads, the request lock around each
// exchange, the reader token that lets a waiting caller read its own reply, the wait and gap
// timers, and closing.
#include "transport/connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "transport/serial_line.h"

strModbusMConnect HovDll_m_pConnect[kConnectCount];
strModbusMConnect* pCurNetModbusMConnect = nullptr;
uint32_t g_uiConnectTimeOutms = 5000;
uint32_t g_uiSendTimeOutms = 5000;
uint32_t g_uiRecvTimeOutms = 5000;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kErrNoSocket = 1;
constexpr int kErrArg = 2;
constexpr int kErrTimeout = 3;
constexpr int kErrResource = 6;
constexpr int kErrSerial = 7;
constexpr int kErrNotOpen = 9;
constexpr int kErrSend = 10;
constexpr size_t kReadChunk = 4096;
constexpr int kHeartTicks = 50;          // keep-alive after this many heartbeat periods
constexpr int kSerialIdlePollMs = 20;    // serial reader: how long one poll may wait
constexpr int kIdleWaitMs = 1000;        // receive thread on an idle link: one wait for input
constexpr uint8_t kKeepAlive[6] = {6, 0, 0, 0, 0, 0};

// The connection whose thread this is, or whose request lock this thread holds: closing it
// from here must not join (a thread cannot join itself, and a joined thread may be waiting
// for the request lock).
thread_local strModbusMConnect* t_busy_with = nullptr;

struct BusyScope {
  strModbusMConnect* saved;
  explicit BusyScope(strModbusMConnect* c) : saved(t_busy_with) { t_busy_with = c; }
  ~BusyScope() { t_busy_with = saved; }
};

strModbusMConnect* owner_of(strModbusMaster* m) {
  return m ? static_cast<strModbusMConnect*>(m->m_pOwner) : nullptr;
}

bool is_open(const strModbusMConnect* c) {
  return c && c->m_uiMagic.load(std::memory_order_acquire) == kConnectMagic;
}

template <class Mutex>
void notify_under(Mutex& mutex, std::condition_variable& cond) {
  { std::lock_guard lock(mutex); }
  cond.notify_all();
}

// Marks the object closed and wakes everything that might wait on it: the receive thread
// (the socket is shut down), the heartbeat or serial reader (their sleep), a waiting
// exchange (its timer). Safe on any thread and any number of times.
void mark_closed(strModbusMConnect* c) {
  {
    std::lock_guard lock(c->m_hStateLock);
    c->m_uiMagic.store(0, std::memory_order_release);
    c->m_bEthTaskRun.store(0);
    c->m_bComTaskRun.store(0);
    if (const pax::LinkOps* ops = c->m_pLink.load()) ops->shutdown(c->m_Link);
  }
  notify_under(c->m_hHeartMutex, c->m_hHeartCond);
  notify_under(c->m_hTimerMutex, c->m_hTimerCond);
}

void join_thread(std::thread& t) {
  if (t.joinable()) t.join();
}

// Closes the link's descriptor or end. Caller holds m_hStateLock.
void close_link(strModbusMConnect* c) {
  if (const pax::LinkOps* ops = c->m_pLink.exchange(nullptr)) ops->close(c->m_Link);
}

// Joins the threads of a closed object, then closes its descriptors. The caller holds
// m_hReapLock and is none of the object's own threads and does not hold its request lock.
void reap_locked(strModbusMConnect* c) {
  join_thread(c->m_hEthTask);
  join_thread(c->m_hHeartTask);
  join_thread(c->m_hComTask);
  // A request still running (woken by the close) finishes before its descriptor goes.
  std::lock_guard request(c->m_hSemaphore);
  std::lock_guard state(c->m_hStateLock);
  close_link(c);
}

bool parse_port(const char* text, uint16_t& port) {
  if (*text == '\0' || std::strlen(text) > 5) return false;
  unsigned value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<unsigned>(*p - '0');
  }
  if (value < 1 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

// "a.b.c.d" or "a.b.c.d:port", nothing else.
bool parse_tcp_address(const char* text, in_addr& addr, uint16_t& port) {
  const char* colon = std::strchr(text, ':');
  size_t host_len = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
  char host[INET_ADDRSTRLEN] = {};
  if (host_len == 0 || host_len >= sizeof host) return false;
  std::memcpy(host, text, host_len);
  if (inet_pton(AF_INET, host, &addr) != 1) return false;
  port = kDefaultPort;
  return !colon || parse_port(colon + 1, port);
}

bool set_blocking(int fd, bool blocking) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  return fcntl(fd, F_SETFL, flags) == 0;
}

bool set_socket_options(int fd) {
  uint32_t send_ms = pax::transport_timing().send_timeout_ms.load();
  timeval send_timeout{static_cast<time_t>(send_ms / 1000), static_cast<suseconds_t>(send_ms % 1000 * 1000)};
  timeval no_timeout{0, 0};
  int one = 1;
  return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout) == 0 &&
         setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &no_timeout, sizeof no_timeout) == 0 &&
         setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
}

// Waits for a non-blocking connect to finish within the connect wait, then reads its
// outcome: 0 connected, 3 refused or not made in time.
int finish_connect(int fd) {
  const auto deadline = Clock::now() + milliseconds(pax::transport_timing().connect_wait_ms.load());
  pollfd p{fd, POLLOUT, 0};
  for (;;) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left < 0) left = 0;
    int r = poll(&p, 1, static_cast<int>(left));
    if (r > 0) break;
    if (r == 0 || errno != EINTR) return kErrTimeout;
  }
  int error = 0;
  socklen_t len = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) return kErrTimeout;
  return 0;
}

// A connected, blocking TCP socket with the send time-out and no Nagle delay.
int tcp_connect(const in_addr& addr, uint16_t port, int& fd_out) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kErrResource;
  if (!set_socket_options(fd) || !set_blocking(fd, false)) {
    close(fd);
    return kErrResource;
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr = addr;
  int rc = 0;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0)
    rc = (errno == EINPROGRESS || errno == EINTR) ? finish_connect(fd) : kErrTimeout;
  if (rc == 0 && !set_blocking(fd, true)) rc = kErrResource;
  if (rc != 0) {
    close(fd);
    return rc;
  }
  fd_out = fd;
  return 0;
}

// Sleeps up to ms unless the flag drops (close); false when it has dropped.
bool sleep_while(strModbusMConnect* c, std::atomic<uint8_t>& run, uint32_t ms) {
  std::unique_lock lock(c->m_hHeartMutex);
  return !c->m_hHeartCond.wait_for(lock, milliseconds(ms), [&] { return run.load() == 0; });
}

bool take_reader(strModbusMConnect* c, uint8_t who) {
  uint8_t nobody = kReaderNobody;
  return c->m_ucReader.compare_exchange_strong(nobody, who);
}

// The receive thread hands the token back; a caller waiting for it is woken.
void release_reader_thread(strModbusMConnect* c) {
  c->m_ucReader.store(kReaderNobody);
  if (c->m_bCallerWantsReader.load()) notify_under(c->m_hTimerMutex, c->m_hTimerCond);
}

// Runs the hook for every unsolicited packet held, on a thread that holds neither the request
// lock nor the reader token; one thread at a time, so packets keep their order.
void deliver_unsolicited(strModbusMConnect* c) {
  if (!c->m_bUnsolicitedHeld.load(std::memory_order_acquire)) return;
  uint8_t held[kUnsolicitedHeld];
  std::unique_lock lock(c->m_hUnsolicitedLock);
  if (c->m_bUnsolicitedDelivering) return;
  c->m_bUnsolicitedDelivering = true;
  while (c->m_uiUnsolicitedLen > 0) {
    const uint32_t n = c->m_uiUnsolicitedLen;
    std::memcpy(held, c->m_Unsolicited, n);
    c->m_uiUnsolicitedLen = 0;
    c->m_bUnsolicitedHeld.store(false, std::memory_order_release);
    ModbusAutoUpFunc hook = c->m_Modbus.m_pAutoUpFunc;
    lock.unlock();
    for (uint32_t at = 0; at < n; at += static_cast<uint32_t>(held[at] | held[at + 1] << 8))
      if (hook) hook(&c->m_Modbus, held + at);
    lock.lock();
  }
  c->m_bUnsolicitedDelivering = false;
}

// The master's gate for unsolicited packets: keep them until deliver_unsolicited runs.
int hold_unsolicited(strModbusMaster* m, const uint8_t* packet) {
  strModbusMConnect* c = owner_of(m);
  const uint32_t len = static_cast<uint32_t>(packet[0] | packet[1] << 8);
  std::lock_guard lock(c->m_hUnsolicitedLock);
  if (c->m_uiUnsolicitedLen + len > kUnsolicitedHeld) {
    ++c->m_uiUnsolicitedDropped;
    return 0;
  }
  std::memcpy(c->m_Unsolicited + c->m_uiUnsolicitedLen, packet, len);
  c->m_uiUnsolicitedLen += len;
  c->m_bUnsolicitedHeld.store(true, std::memory_order_release);
  return 0;
}

// Reads and feeds what is there while holding the token; false when the link has ended.
bool drain_link(strModbusMConnect* c, const pax::LinkOps* ops) {
  uint8_t buf[kReadChunk];
  int n;
  while ((n = ops->receive(c->m_Link, buf, sizeof buf, 0)) > 0)
    ModbusM_OnReceive(&c->m_Modbus, buf, static_cast<uint32_t>(n));
  return n != pax::kLinkEnded;
}

// Receive thread of a link whose callers read their own replies: it reads only while no
// exchange waits (frames on an idle link, late replies, the peer's close). While exchanges
// keep starting it parks and looks again after a quiet time.
void eth_task(strModbusMConnect* c, const pax::LinkOps* ops) {
  BusyScope busy(c);
  uint32_t seen = c->m_uiExchanges.load();
  while (c->m_bEthTaskRun.load()) {
    const uint32_t now = c->m_uiExchanges.load();
    if (c->m_iWaiting.load() > 0 || now != seen) {
      seen = now;
      sleep_while(c, c->m_bEthTaskRun, pax::transport_timing().quiet_ms.load());
      continue;
    }
    const int ready = ops->wait_readable(c->m_Link, kIdleWaitMs);
    if (ready == 0) continue;
    bool alive = ready != pax::kLinkEnded;
    if (alive) {
      if (!take_reader(c, kReaderThread)) continue;  // a caller reads what came
      alive = drain_link(c, ops);
      release_reader_thread(c);
      deliver_unsolicited(c);
    }
    if (!alive) {
      mark_closed(c);  // the peer has closed, or the link failed or was shut down
      break;
    }
  }
}

void heart_task(strModbusMConnect* c) {
  BusyScope busy(c);
  uint32_t period = pax::transport_timing().keepalive_ms.load() / kHeartTicks;
  if (period == 0) period = 1;
  while (sleep_while(c, c->m_bEthTaskRun, period)) {
    if (c->m_HeartTaskCount.fetch_add(1) + 1 >= kHeartTicks) ModbusMConnect_SendNoAck(c, kKeepAlive);
  }
}

// Reader thread of a serial line: it feeds every byte. A hung-up line is the link's end: the
// reader stops (sends then fail with 10); a readable poll that yields nothing backs off.
void com_task(strModbusMConnect* c, const pax::LinkOps* ops) {
  BusyScope busy(c);
  uint8_t buf[kReadChunk];
  while (c->m_bComTaskRun.load()) {
    const int ready = ops->wait_readable(c->m_Link, kSerialIdlePollMs);
    if (ready == pax::kLinkEnded) break;
    if (ready == 0) continue;
    const int n = ops->receive(c->m_Link, buf, static_cast<uint32_t>(sizeof buf), 0);
    if (n == pax::kLinkEnded) break;
    if (n == 0) {
      sleep_while(c, c->m_bComTaskRun, kSerialIdlePollMs);
      continue;
    }
    ModbusM_OnReceive(&c->m_Modbus, buf, static_cast<uint32_t>(n));
    deliver_unsolicited(c);
  }
}

// Starts a thread body; false when the system refused the thread. Bodies are lambdas so the
// thread's internal types stay local to this unit and out of the library's exports.
template <class Body>
bool start_thread(std::thread& t, Body body) {
  try {
    t = std::thread(body);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// Failure after some threads started: close and join what runs (none of them waits for the
// request lock the caller holds: the heartbeat is the last one started).
int abandon_open(strModbusMConnect* c, int rc) {
  mark_closed(c);
  join_thread(c->m_hEthTask);
  join_thread(c->m_hComTask);
  std::lock_guard state(c->m_hStateLock);
  close_link(c);
  return rc;
}

// Attaches a link whose callers read their replies and starts its receive and heartbeat
// threads.
int start_stream_link(strModbusMConnect* c, const pax::LinkOps* ops) {
  c->m_ucReader.store(kReaderNobody);
  c->m_pLink.store(ops);
  c->m_bEthTaskRun.store(1);
  c->m_uiMagic.store(kConnectMagic, std::memory_order_release);
  if (!start_thread(c->m_hEthTask, [c, ops] { eth_task(c, ops); })) return abandon_open(c, kErrResource);
  if (!start_thread(c->m_hHeartTask, [c] { heart_task(c); })) return abandon_open(c, kErrResource);
  return 0;
}

int connect_tcp(strModbusMConnect* c) {
  in_addr addr{};
  uint16_t port = kDefaultPort;
  if (!parse_tcp_address(c->m_szIpAddr, addr, port)) return kErrArg;
  c->m_usPort = port;
  int fd = -1;
  if (int rc = tcp_connect(addr, port, fd); rc != 0) return rc;
  c->m_iSocket.store(fd);
  c->m_Link = pax::LinkState{&c->m_iSocket, 0, nullptr};
  return start_stream_link(c, &pax::kTcpLink);
}

int connect_serial(strModbusMConnect* c) {
  int fd = pax::serial_open(c->m_szComName, c->m_iBaudRate, c->m_iByteSize, c->m_iParity, c->m_iStopBits);
  if (fd < 0) return kErrSerial;
  c->m_iSerialFd.store(fd);
  c->m_Link = pax::LinkState{&c->m_iSerialFd, 0, nullptr};
  c->m_pLink.store(&pax::kSerialLink);
  c->m_bComTaskRun.store(1);
  c->m_uiMagic.store(kConnectMagic, std::memory_order_release);
  if (!start_thread(c->m_hComTask, [c] { com_task(c, &pax::kSerialLink); })) return abandon_open(c, kErrResource);
  return 0;
}

// Opens the link of a prepared, closed object. Caller holds m_hReapLock and m_hSemaphore.
int connect_locked(strModbusMConnect* c) {
  switch (c->m_Modbus.m_ucLinkType) {
    case kLinkTcp: return connect_tcp(c);
    case kLinkSerial: return connect_serial(c);
    default: return kErrArg;
  }
}

void install_hooks(strModbusMConnect* c, int link_type) {
  strModbusMaster* m = &c->m_Modbus;
  ModbusM_Init(m);
  m->m_pOwner = c;
  ModbusM_SetSlaveID(m, kModbusSlaveId);
  m->m_ucLinkType = static_cast<uint8_t>(link_type);
  m->m_pSendFunc = ModbusMConnect_Send;
  m->m_pStartTimerFunc = ModbusMConnect_StartTimer;
  m->m_pWaitTimerEndFunc = ModbusMConnect_StopTimer;
  m->m_pStartDelayTimerFunc = ModbusMConnect_StartDelayTimer;
  m->m_pIfDelayTimerEndFunc = ModbusMConnect_GetIfDelayTimerEnd;
  m->m_pAutoUpFunc = ModbusMConnect_AutoUp;
  m->m_pAutoUpGate = hold_unsolicited;
  m->m_pReplyReadyFunc = [](strModbusMaster* master) {
    // A caller that feeds the master itself sees the flag without being woken.
    strModbusMConnect* owner = owner_of(master);
    if (owner->m_ucReader.load() != kReaderCaller) notify_under(owner->m_hTimerMutex, owner->m_hTimerCond);
    return 0;
  };
}

// The number after the first three characters of a port name ("COM3" gives 3); 0 for a
// shorter name or one without a number there.
int com_number(const char* name) {
  return std::strlen(name) > 3 ? static_cast<int>(std::strtol(name + 3, nullptr, 10)) : 0;
}

// Checks the link type and address before anything is touched: 2 for what cannot be opened.
bool address_ok(int link_type, const char* address) {
  if (!address || strnlen(address, kNameMax) >= kNameMax) return false;
  in_addr addr{};
  uint16_t port = 0;
  if (link_type == kLinkTcp) return parse_tcp_address(address, addr, port);
  return link_type == kLinkSerial;
}

// Makes the next chunk find the gap passed, so it drops any part of a frame still held.
void expire_gap(strModbusMConnect* c) {
  c->m_uiLastRecvTick.store(pax::tick_ms() - pax::transport_timing().gap_ms.load() - 1);
}

void prepare(strModbusMConnect* c, int link_type, const char* address) {
  c->m_uiTimeOutms.store(kDefaultTimeOutms);
  c->m_bEthTaskRun.store(0);
  c->m_bComTaskRun.store(0);
  c->m_fProgress.store(0.0f);
  c->m_ucAxisCount.store(0);
  c->m_HeartTaskCount.store(0);
  // The first chunk after opening always finds the gap passed.
  expire_gap(c);
  c->m_bTimerFree.store(true);
  {
    std::lock_guard lock(c->m_hUnsolicitedLock);
    c->m_uiUnsolicitedLen = 0;
    c->m_bUnsolicitedHeld.store(false);
  }
  install_hooks(c, link_type);
  char* target = link_type == kLinkSerial ? c->m_szComName : c->m_szIpAddr;
  std::memcpy(target, address, std::strlen(address) + 1);
  if (link_type == kLinkSerial) c->comid = com_number(address);
}

// One exchange under the request lock, re-checking the object once the lock is held (it may
// have closed while this thread waited for it).
template <class Op>
int locked_exchange(strModbusMConnect* c, Op op) {
  if (!is_open(c)) return kErrNotOpen;
  std::unique_lock lock(c->m_hSemaphore);
  if (!is_open(c)) return kErrNotOpen;
  int rc;
  {
    BusyScope busy(c);
    rc = op(&c->m_Modbus);
    // A failed wait may leave the first part of a frame in the assembly buffer; the next
    // exchange starts clean, so its reply is not read as the rest of that one.
    if (rc == kMbTimeout || rc == kMbNoReply) expire_gap(c);
  }
  lock.unlock();
  deliver_unsolicited(c);  // read by this caller; the hook runs with the request lock free
  return rc;
}

// Closes every connection still open when the library unloads, so no thread outlives the
// table it works on.
struct CloseAllAtExit {
  ~CloseAllAtExit() {
    for (strModbusMConnect& c : HovDll_m_pConnect) ModbusMConnect_Exit(&c);
  }
} g_close_all_at_exit;

}  // namespace

namespace pax {

strModbusMConnect* open_connection(uint16_t connect_no) {
  if (connect_no >= kConnectCount) return nullptr;
  strModbusMConnect* c = &HovDll_m_pConnect[connect_no];
  return is_open(c) ? c : nullptr;
}

uint32_t tick_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms) + transport_timing().tick_offset_ms.load(std::memory_order_relaxed);
}

TransportTiming& transport_timing() {
  static TransportTiming timing;
  return timing;
}

int open_memory_connection(strModbusMConnect* c, MemoryLink* link) {
  if (!c || !link || t_busy_with == c) return kErrArg;
  std::lock_guard reap(c->m_hReapLock);
  mark_closed(c);
  reap_locked(c);
  std::lock_guard request(c->m_hSemaphore);
  prepare(c, kLinkTcp, "memory");
  c->m_Link = LinkState{nullptr, 0, link};
  return start_stream_link(c, &kMemoryLink);
}

int send_custom_with_timeout(strModbusMConnect* c, const uint8_t* packet, uint8_t* reply, uint32_t timeout_ms) {
  return locked_exchange(c, [&](strModbusMaster* m) {
    // Written only when it changes: a library-wide word every exchange would otherwise dirty.
    if (m->m_ucLinkType == kLinkTcp && __atomic_load_n(&pCurNetModbusMConnect, __ATOMIC_RELAXED) != c)
      __atomic_store_n(&pCurNetModbusMConnect, c, __ATOMIC_RELAXED);
    return ModbusM_SendCustom(m, packet, reply, timeout_ms);
  });
}

}  // namespace pax

uint32_t GetTickCount() { return pax::tick_ms(); }

void custom_handle(int) {
  static const char kLine[] = "net shut down!!!\n";
  ssize_t ignored = write(STDOUT_FILENO, kLine, sizeof kLine - 1);
  (void)ignored;
}

int ModbusMConnect_IfValid(const strModbusMConnect* c) { return is_open(c) ? 1 : 0; }

int ModbusMConnect_Init(int link_type, const char* address, strModbusMConnect* c) {
  if (!c || t_busy_with == c) return kErrArg;
  std::lock_guard reap(c->m_hReapLock);
  mark_closed(c);
  reap_locked(c);
  if (!address_ok(link_type, address)) return kErrArg;
  std::lock_guard request(c->m_hSemaphore);
  prepare(c, link_type, address);
  return connect_locked(c);
}

int ModbusMConnect_Connect(strModbusMConnect* c) {
  if (!c || t_busy_with == c) return kErrArg;
  std::lock_guard reap(c->m_hReapLock);
  mark_closed(c);
  reap_locked(c);
  std::lock_guard request(c->m_hSemaphore);
  return connect_locked(c);
}

int ModbusMConnect_Exit(strModbusMConnect* c) {
  if (!c) return kErrNotOpen;
  mark_closed(c);
  if (t_busy_with != c) {
    std::lock_guard reap(c->m_hReapLock);
    mark_closed(c);  // again: an opening that held the reap lock may have just finished
    reap_locked(c);
  }
  return 0;
}

int ModbusMConnect_SendCustom(strModbusMConnect* c, const uint8_t* packet, uint8_t* reply) {
  return pax::send_custom_with_timeout(c, packet, reply, c ? c->m_uiTimeOutms.load() : 0);
}

int ModbusMConnect_SendNoAck(strModbusMConnect* c, const uint8_t* packet) {
  return locked_exchange(c, [&](strModbusMaster* m) { return ModbusM_SendCustomNoAck(m, packet); });
}

int ModbusMConnect_SendSet0x(strModbusMConnect* c, uint16_t address, uint16_t count, const uint8_t* bits) {
  return locked_exchange(c, [&](strModbusMaster* m) { return ModbusM_Set0x(m, address, count, bits, c->m_uiTimeOutms.load()); });
}

int ModbusMConnect_SendGet0x(strModbusMConnect* c, uint16_t address, uint16_t count, uint8_t* bits) {
  return locked_exchange(c, [&](strModbusMaster* m) { return ModbusM_Get0x(m, address, count, bits, c->m_uiTimeOutms.load()); });
}

int ModbusMConnect_SendGet4x(strModbusMConnect* c, uint16_t address, uint16_t count, uint16_t* values) {
  return locked_exchange(c, [&](strModbusMaster* m) { return ModbusM_Get4x(m, address, count, values, c->m_uiTimeOutms.load()); });
}

int ModbusMConnect_SendSet4x(strModbusMConnect* c, uint16_t address, uint16_t count, const uint16_t* values) {
  return locked_exchange(c, [&](strModbusMaster* m) { return ModbusM_Set4x(m, address, count, values, c->m_uiTimeOutms.load()); });
}

int ModbusMConnect_Send(strModbusMaster* m, const uint8_t* bytes, uint32_t length) {
  strModbusMConnect* c = owner_of(m);
  if (!m || (length && !bytes)) return kErrArg;
  if (m->m_ucLinkType != kLinkSerial && m->m_ucLinkType != kLinkTcp) return kErrArg;
  if (!c) return m->m_ucLinkType == kLinkTcp ? kErrNoSocket : kErrNotOpen;
  if (!is_open(c)) return kErrNotOpen;
  const pax::LinkOps* ops = c->m_pLink.load();
  if (!ops || (c->m_Link.fd && c->m_Link.fd->load() < 0)) return kErrNoSocket;
  // The wait's signal is taken before the frame goes out, so a StopTimer from another thread
  // that comes once the request is on the wire ends its wait even before the wait has begun.
  c->m_bTimerFree.store(false);
  switch (ops->send(c->m_Link, bytes, length)) {
    case pax::SendResult::kSent:
      c->m_HeartTaskCount.store(0);
      return 0;
    case pax::SendResult::kFailed:
      return kErrSend;
    case pax::SendResult::kBroken:
      break;
  }
  mark_closed(c);
  return kErrSend;
}

namespace {

bool reply_here(strModbusMaster* m) { return m->m_bIfReceiveValid.load(std::memory_order_acquire) != 0; }

// A wait on a link whose callers read: this thread reads its own reply and feeds the master,
// in slices so that StopTimer and the time-out are seen soon; while the receive thread holds
// the token (it was reading an idle link) the wait blocks until the token or the reply comes.
int caller_wait(strModbusMConnect* c, strModbusMaster* m, uint32_t timeout_ms, const pax::LinkOps* ops) {
  const uint32_t start = pax::tick_ms();
  const uint32_t slice_ms = pax::transport_timing().wait_slice_ms.load();
  uint8_t buf[kReadChunk];
  for (;;) {
    if (reply_here(m) || c->m_bTimerFree.load()) return 0;
    if (!is_open(c)) return kErrTimeout;
    const uint32_t elapsed = pax::tick_ms() - start;
    if (elapsed >= timeout_ms) return kErrTimeout;
    const int slice = static_cast<int>(std::min(timeout_ms - elapsed, slice_ms));
    if (take_reader(c, kReaderCaller)) {
      const int n = ops->receive(c->m_Link, buf, sizeof buf, slice);
      if (n > 0) ModbusM_OnReceive(m, buf, static_cast<uint32_t>(n));
      c->m_ucReader.store(kReaderNobody);
      if (n == pax::kLinkEnded) {
        mark_closed(c);
        return reply_here(m) ? 0 : kErrTimeout;
      }
      continue;
    }
    c->m_bCallerWantsReader.store(true);
    {
      std::unique_lock lock(c->m_hTimerMutex);
      c->m_hTimerCond.wait_for(lock, milliseconds(slice), [&] {
        return c->m_ucReader.load() != kReaderThread || reply_here(m) || c->m_bTimerFree.load() || !is_open(c);
      });
    }
    c->m_bCallerWantsReader.store(false);
  }
}

// A wait on a link with its own reader thread: block until that thread publishes the reply.
int reader_thread_wait(strModbusMConnect* c, strModbusMaster* m, uint32_t timeout_ms) {
  std::unique_lock lock(c->m_hTimerMutex);
  c->m_hTimerCond.wait_for(lock, milliseconds(timeout_ms),
                           [&] { return reply_here(m) || c->m_bTimerFree.load() || !is_open(c); });
  return reply_here(m) || c->m_bTimerFree.load() ? 0 : kErrTimeout;
}

}  // namespace

int ModbusMConnect_StartTimer(strModbusMaster* m, uint32_t timeout_ms) {
  strModbusMConnect* c = owner_of(m);
  if (!c) return m && reply_here(m) ? 0 : kErrTimeout;
  const pax::LinkOps* ops = c->m_pLink.load();  // the signal was taken by the send hook
  int rc;
  if (ops && ops->caller_reads) {
    c->m_uiExchanges.fetch_add(1, std::memory_order_relaxed);
    c->m_iWaiting.fetch_add(1);
    rc = caller_wait(c, m, timeout_ms, ops);
    c->m_iWaiting.fetch_sub(1);
  } else {
    rc = reader_thread_wait(c, m, timeout_ms);
  }
  const bool stopped = c->m_bTimerFree.exchange(true);
  if (reply_here(m) || stopped) return 0;
  return rc == 0 ? kErrTimeout : rc;  // time-out, or the connection closed while waiting
}

int ModbusMConnect_StopTimer(strModbusMaster* m) {
  strModbusMConnect* c = owner_of(m);
  if (!is_open(c)) return kErrNotOpen;
  {
    std::lock_guard lock(c->m_hTimerMutex);
    c->m_bTimerFree.store(true);
  }
  c->m_hTimerCond.notify_all();
  return 0;
}

int ModbusMConnect_StartDelayTimer(strModbusMaster* m) {
  strModbusMConnect* c = owner_of(m);
  if (!c) return kErrNotOpen;
  c->m_uiLastRecvTick.store(pax::tick_ms());
  return 0;
}

bool ModbusMConnect_GetIfDelayTimerEnd(strModbusMaster* m) {
  strModbusMConnect* c = owner_of(m);
  if (!c) return true;
  // Modulo 2^32, so the tick wrapping round gives no spurious gap.
  uint32_t elapsed = pax::tick_ms() - c->m_uiLastRecvTick.load();
  return elapsed > pax::transport_timing().gap_ms.load();
}

int ModbusMConnect_AutoUp(strModbusMaster*, const uint8_t*) { return 0; }

void* ModbusMConnect_EthTask(void* connect) {
  auto* c = static_cast<strModbusMConnect*>(connect);
  if (const pax::LinkOps* ops = c ? c->m_pLink.load() : nullptr) eth_task(c, ops);
  return nullptr;
}

void* ModbusMConnect_ComTask(void* connect) {
  auto* c = static_cast<strModbusMConnect*>(connect);
  if (const pax::LinkOps* ops = c ? c->m_pLink.load() : nullptr) com_task(c, ops);
  return nullptr;
}

void* ModbusMConnect_HeartTask(void* connect) {
  auto* c = static_cast<strModbusMConnect*>(connect);
  if (c) heart_task(c);
  return nullptr;
}
