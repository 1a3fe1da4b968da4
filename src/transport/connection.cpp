// Connection objects: opening a TCP or serial link, the receive, serial-reader and heartbeat
// threads, the request lock around each exchange, the wait and gap timers, and closing.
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
    int fd = c->m_iSocket.load();
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
  }
  notify_under(c->m_hHeartMutex, c->m_hHeartCond);
  notify_under(c->m_hTimerMutex, c->m_hTimerCond);
}

void join_thread(std::thread& t) {
  if (t.joinable()) t.join();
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
  if (int fd = c->m_iSocket.exchange(-1); fd >= 0) close(fd);
  pax::serial_close(c->m_iSerialFd.exchange(-1));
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

void eth_task(strModbusMConnect* c, int fd) {
  BusyScope busy(c);
  uint8_t buf[kReadChunk];
  while (c->m_bEthTaskRun.load()) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      ModbusM_OnReceive(&c->m_Modbus, buf, static_cast<uint32_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    mark_closed(c);  // the peer has closed, or the socket failed or was shut down
    break;
  }
}

// Sleeps up to ms unless the flag drops (close); false when it has dropped.
bool sleep_while(strModbusMConnect* c, std::atomic<uint8_t>& run, uint32_t ms) {
  std::unique_lock lock(c->m_hHeartMutex);
  return !c->m_hHeartCond.wait_for(lock, milliseconds(ms), [&] { return run.load() == 0; });
}

void heart_task(strModbusMConnect* c) {
  BusyScope busy(c);
  uint32_t period = pax::transport_timing().keepalive_ms.load() / kHeartTicks;
  if (period == 0) period = 1;
  while (sleep_while(c, c->m_bEthTaskRun, period)) {
    if (c->m_HeartTaskCount.fetch_add(1) + 1 >= kHeartTicks) ModbusMConnect_SendNoAck(c, kKeepAlive);
  }
}

void com_task(strModbusMConnect* c, int fd) {
  BusyScope busy(c);
  uint8_t buf[kReadChunk];
  while (c->m_bComTaskRun.load()) {
    int ready = pax::serial_wait_readable(fd, kSerialIdlePollMs);
    if (ready < 0) {  // hang-up or error: poll would return at once, so back off
      sleep_while(c, c->m_bComTaskRun, kSerialIdlePollMs);
      continue;
    }
    if (ready == 0) continue;
    int n = read_tty(fd, buf, static_cast<int>(sizeof buf));
    if (n > 0) ModbusM_OnReceive(&c->m_Modbus, buf, static_cast<uint32_t>(n));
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
  if (int fd = c->m_iSocket.exchange(-1); fd >= 0) close(fd);
  pax::serial_close(c->m_iSerialFd.exchange(-1));
  return rc;
}

int connect_tcp(strModbusMConnect* c) {
  in_addr addr{};
  uint16_t port = kDefaultPort;
  if (!parse_tcp_address(c->m_szIpAddr, addr, port)) return kErrArg;
  c->m_usPort = port;
  int fd = -1;
  if (int rc = tcp_connect(addr, port, fd); rc != 0) return rc;
  c->m_iSocket.store(fd);
  c->m_bEthTaskRun.store(1);
  c->m_uiMagic.store(kConnectMagic, std::memory_order_release);
  if (!start_thread(c->m_hEthTask, [c, fd] { eth_task(c, fd); })) return abandon_open(c, kErrResource);
  if (!start_thread(c->m_hHeartTask, [c] { heart_task(c); })) return abandon_open(c, kErrResource);
  return 0;
}

int connect_serial(strModbusMConnect* c) {
  int fd = pax::serial_open(c->m_szComName, c->m_iBaudRate, c->m_iByteSize, c->m_iParity, c->m_iStopBits);
  if (fd < 0) return kErrSerial;
  c->m_iSerialFd.store(fd);
  c->m_bComTaskRun.store(1);
  c->m_uiMagic.store(kConnectMagic, std::memory_order_release);
  if (!start_thread(c->m_hComTask, [c, fd] { com_task(c, fd); })) return abandon_open(c, kErrResource);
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
  m->m_pReplyReadyFunc = [](strModbusMaster* master) {
    strModbusMConnect* owner = owner_of(master);
    notify_under(owner->m_hTimerMutex, owner->m_hTimerCond);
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

void prepare(strModbusMConnect* c, int link_type, const char* address) {
  c->m_uiTimeOutms.store(kDefaultTimeOutms);
  c->m_bEthTaskRun.store(0);
  c->m_bComTaskRun.store(0);
  c->m_fProgress.store(0.0f);
  c->m_ucAxisCount.store(0);
  c->m_HeartTaskCount.store(0);
  // The first chunk after opening always finds the gap passed.
  c->m_uiLastRecvTick.store(pax::tick_ms() - pax::transport_timing().gap_ms.load() - 1);
  {
    std::lock_guard lock(c->m_hTimerMutex);
    c->m_bTimerFree = true;
  }
  install_hooks(c, link_type);
  char* target = link_type == kLinkSerial ? c->m_szComName : c->m_szIpAddr;
  std::memcpy(target, address, std::strlen(address) + 1);
  if (link_type == kLinkSerial) c->comid = com_number(address);
}

// Puts every byte on the socket within the send time-out; on failure the connection closes.
int tcp_send(strModbusMConnect* c, const uint8_t* bytes, uint32_t length) {
  int fd = c->m_iSocket.load();
  if (fd < 0) return kErrNoSocket;
  const auto deadline = Clock::now() + milliseconds(pax::transport_timing().send_timeout_ms.load());
  uint32_t done = 0;
  while (done < length) {
    ssize_t n = send(fd, bytes + done, length - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR && Clock::now() < deadline) continue;
    if (n < 0 && errno == EPIPE) custom_handle(SIGPIPE);
    mark_closed(c);
    return kErrSend;
  }
  c->m_HeartTaskCount.store(0);
  return 0;
}

int serial_send(strModbusMConnect* c, const uint8_t* bytes, uint32_t length) {
  int n = write_tty(c->m_iSerialFd.load(), bytes, static_cast<int>(length));
  return n == static_cast<int>(length) ? 0 : kErrSend;
}

// One exchange under the request lock, re-checking the object once the lock is held (it may
// have closed while this thread waited for it).
template <class Op>
int locked_exchange(strModbusMConnect* c, Op op) {
  if (!is_open(c)) return kErrNotOpen;
  std::lock_guard lock(c->m_hSemaphore);
  if (!is_open(c)) return kErrNotOpen;
  BusyScope busy(c);
  return op(&c->m_Modbus);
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

int send_custom_with_timeout(strModbusMConnect* c, const uint8_t* packet, uint8_t* reply, uint32_t timeout_ms) {
  return locked_exchange(c, [&](strModbusMaster* m) {
    if (m->m_ucLinkType == kLinkTcp) __atomic_store_n(&pCurNetModbusMConnect, c, __ATOMIC_RELAXED);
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
  if (m->m_ucLinkType == kLinkSerial) return is_open(c) ? serial_send(c, bytes, length) : kErrNotOpen;
  if (m->m_ucLinkType != kLinkTcp) return kErrArg;
  if (!c) return kErrNoSocket;
  if (!is_open(c)) return kErrNotOpen;
  return tcp_send(c, bytes, length);
}

int ModbusMConnect_StartTimer(strModbusMaster* m, uint32_t timeout_ms) {
  strModbusMConnect* c = owner_of(m);
  if (!c) return m && m->m_bIfReceiveValid.load(std::memory_order_acquire) ? 0 : kErrTimeout;
  std::unique_lock lock(c->m_hTimerMutex);
  c->m_bTimerFree = false;  // take the signal; StopTimer sets it free again
  auto done = [&] {
    return m->m_bIfReceiveValid.load(std::memory_order_acquire) != 0 || c->m_bTimerFree || !is_open(c);
  };
  c->m_hTimerCond.wait_for(lock, milliseconds(timeout_ms), done);
  bool stopped = c->m_bTimerFree;
  c->m_bTimerFree = true;
  if (m->m_bIfReceiveValid.load(std::memory_order_acquire) != 0 || stopped) return 0;
  return kErrTimeout;  // time-out, or the connection closed while waiting
}

int ModbusMConnect_StopTimer(strModbusMaster* m) {
  strModbusMConnect* c = owner_of(m);
  if (!is_open(c)) return kErrNotOpen;
  {
    std::lock_guard lock(c->m_hTimerMutex);
    c->m_bTimerFree = true;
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
  if (c) eth_task(c, c->m_iSocket.load());
  return nullptr;
}

void* ModbusMConnect_ComTask(void* connect) {
  auto* c = static_cast<strModbusMConnect*>(connect);
  if (c) com_task(c, c->m_iSerialFd.load());
  return nullptr;
}

void* ModbusMConnect_HeartTask(void* connect) {
  auto* c = static_cast<strModbusMConnect*>(connect);
  if (c) heart_task(c);
  return nullptr;
}
