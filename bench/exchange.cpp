// Exchange benchmark on loopback, the comparison users make: a raw TCP ping-pong (16-byte
// request, 15-byte reply), one custom exchange through RVPAX_SendMessage with the same sizes
// against the same minimal responder, and libmodbus's TCP client reading one register from a
// libmodbus server (when libmodbus was found at build time). Three placements: every thread
// on one CPU, client and server on two given CPUs, unpinned. Medians of interleaved
// repetitions: latency, CPU per exchange of both ends and of the client side alone, system
// calls per exchange; then 16 connections against one.
//
// bench_exchange [exchanges per measurement] [repetitions] [cpu A] [cpu B] [rate seconds]
#include <arpa/inet.h>
#include <linux/perf_event.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "pax/pax_command.h"
#include "transport/connection.h"

#ifdef PAX_BENCH_LIBMODBUS
#include <modbus.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Compares the cost of one request and reply over loopback for several client kinds. measure()
// starts a Server thread and a Client of the same kind, times each exchange, and splits CPU time
// and system calls by subtracting the server thread's share from the process total. main repeats
// this for each placement with the kinds interleaved, and report() turns the repetitions into
// medians, ratios and verdicts. measure_rate() then counts exchanges over many connections at
// once. The process-wide call counter and the original CPU mask are globals that main must set
// before the first thread starts.
constexpr size_t kRequest = 16;  // custom frame of a 12-byte packet
constexpr size_t kReply = 15;    // custom frame of an 11-byte reply packet
constexpr uint16_t kCommand = 66;

// ---- placements ----

cpu_set_t g_all_cpus;

struct Placement {
  std::string name;
  int client_cpu;  // -1: unpinned
  int server_cpu;
};

// Affects the calling thread, and threads it starts later inherit the mask. With -1 it restores
// the mask the process began with, which also undoes an earlier or inherited pinning.
void pin_self(int cpu) {
  cpu_set_t set = g_all_cpus;
  if (cpu >= 0) {
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
  }
  sched_setaffinity(0, sizeof set, &set);
}

// ---- counting system calls: the raw_syscalls:sys_enter tracepoint through perf ----

long tracepoint_id() {
  // The tracing file system may be mounted at either path; the first file that yields a number
  // wins.
  for (const char* path : {"/sys/kernel/tracing/events/raw_syscalls/sys_enter/id",
                           "/sys/kernel/debug/tracing/events/raw_syscalls/sys_enter/id"}) {
    std::ifstream in(path);
    long id = -1;
    if (in >> id) return id;
  }
  return -1;
}

// A counter of the system calls of this thread (and, with inherit, of every thread it
// starts later); -1 when the kernel does not offer one.
int open_syscall_counter(bool inherit) {
  // Looked up once, on the first call, since both the main thread and the server threads come
  // through here.
  static const long id = tracepoint_id();
  if (id < 0) return -1;
  perf_event_attr attr{};
  attr.type = PERF_TYPE_TRACEPOINT;
  attr.size = sizeof attr;
  attr.config = static_cast<uint64_t>(id);
  // Inheritance reaches only threads created after the counter is opened, which is why main opens
  // its counter first.
  attr.inherit = inherit ? 1 : 0;
  attr.exclude_kernel = 0;
  // Process 0 and CPU -1 mean the calling thread on whichever CPU it runs, so a server thread has
  // to open its own counter from inside.
  return static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
}

double read_counter(int fd) {
  uint64_t v = 0;
  // -1 stands for no reading; callers test for values of at least 0 before they subtract.
  if (fd < 0 || read(fd, &v, sizeof v) != sizeof v) return -1;
  return static_cast<double>(v);
}

int g_all_syscalls = -1;  // every thread of the process, opened before any other starts

// User plus system time of all threads in the process, so client, library and server threads are
// counted together.
double process_cpu_s() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double clock_s(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// ---- sockets ----

bool read_exact(int fd, uint8_t* p, size_t n) {
  // TCP may deliver a frame in pieces, so this loops until n bytes have arrived. A closed
  // connection (0) and an error (-1) both end it with false.
  while (n) {
    ssize_t r = recv(fd, p, n, 0);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE would
    // end the benchmark.
    ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Turns off Nagle's algorithm, which could hold back small frames and distort the latency.
void no_delay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int connect_loopback(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  no_delay(fd);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
  return fd;
}

// ---- the controller side ----

enum class Kind { kRaw, kPax, kModbus };
const char* kind_name(Kind k) { return k == Kind::kRaw ? "raw TCP" : k == Kind::kPax ? "RVPAX_SendMessage" : "libmodbus"; }

// One server thread serving one client, pinned where the placement says; its own CPU time and
// system calls are read from outside so the client side can be told apart.
class Server {
 public:
  Server(Kind kind, int cpu) : kind_(kind) {
    // Listening starts before the thread does, so a client can connect as soon as the constructor
    // returns, even if accept has not been reached yet.
    listen_fd_ = paxbench::listen_loopback(port_, 1);
    thread_ = std::thread([this, cpu] {
      pin_self(cpu);
      syscalls_fd_ = open_syscall_counter(false);
      pthread_getcpuclockid(pthread_self(), &cpu_clock_);
      // Set after the counter and the CPU clock are stored. The constructor waits for it, so
      // cpu_s() and syscalls() never see those fields half prepared.
      ready_ = true;
      int fd = accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) return;
      no_delay(fd);
      client_fd_ = fd;
      if (kind_ == Kind::kModbus) serve_modbus(fd);
      else serve_frames(fd);
      // Cleared before the close, so a destructor that reads the field afterwards does not shut
      // down a descriptor number that may already be in use again.
      client_fd_ = -1;
      close(fd);
    });
    while (!ready_) std::this_thread::yield();
  }
  // The shutdowns wake a thread blocked in accept or in a read, so that join can return. The
  // listening socket and the counter are closed only after the join, when the thread no longer
  // uses them.
  ~Server() {
    shutdown(listen_fd_, SHUT_RDWR);
    if (int fd = client_fd_.load(); fd >= 0) shutdown(fd, SHUT_RDWR);
    thread_.join();
    close(listen_fd_);
    if (syscalls_fd_ >= 0) close(syscalls_fd_);
  }
  uint16_t port() const { return port_; }
  // Needs the server thread to be still running; measure() reads it while its client holds the
  // connection open.
  double cpu_s() const { return clock_s(cpu_clock_); }
  double syscalls() const { return read_counter(syscalls_fd_); }

 private:
  // Answers each 16-byte request with the 15-byte reply frame of the same command and handle.
  static void serve_frames(int fd) {
    uint8_t req[kRequest];
    // Two leading bytes, the 11-byte packet with its length in bytes 2 and 3, and two CRC bytes at
    // the end: 2 + 11 + 2 = 15.
    uint8_t rep[kReply] = {8, 70, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    while (read_exact(fd, req, sizeof req)) {
      // Bytes 4 to 7 differ between requests, so the CRC has to be computed again after the copy.
      std::memcpy(rep + 4, req + 4, 4);
      pax::put_frame_crc(rep, sizeof rep);
      if (!write_all(fd, rep, sizeof rep)) break;
    }
  }
  static void serve_modbus([[maybe_unused]] int fd) {
#ifdef PAX_BENCH_LIBMODBUS
    // The address and port are not used for connecting, because the accepted socket is handed to
    // the context below.
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", 502);
    modbus_mapping_t* map = modbus_mapping_new(0, 0, 16, 0);
    modbus_set_socket(ctx, fd);
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
      int n = modbus_receive(ctx, query);
      // A negative result, as when the client disconnects, ends the loop; 0 means a query to be
      // ignored and gets no reply.
      if (n < 0) break;
      if (n > 0 && modbus_reply(ctx, query, n, map) < 0) break;
    }
    modbus_set_socket(ctx, -1);  // the caller closes fd
    modbus_mapping_free(map);
    modbus_free(ctx);
#endif
  }

  Kind kind_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<int> client_fd_{-1};
  std::atomic<bool> ready_{false};
  int syscalls_fd_ = -1;
  clockid_t cpu_clock_{};
  std::thread thread_;
};

// ---- the client side ----

class Client {
 public:
  // The slot picks the entry in the library's connection table, and exchange() passes the same
  // number to RVPAX_SendMessage. Clients alive at the same time therefore need different slots. A
  // failed connection aborts the run, since there would be nothing to measure.
  Client(Kind kind, uint16_t port, int slot) : kind_(kind), slot_(slot) {
    if (kind_ == Kind::kRaw) {
      fd_ = connect_loopback(port);
    } else if (kind_ == Kind::kPax) {
      const std::string address = "127.0.0.1:" + std::to_string(port);
      if (ModbusMConnect_Init(2, address.c_str(), &HovDll_m_pConnect[slot_]) != 0) std::abort();
    } else {
#ifdef PAX_BENCH_LIBMODBUS
      modbus_ = modbus_new_tcp("127.0.0.1", port);
      if (!modbus_ || modbus_connect(modbus_) != 0) std::abort();
#endif
    }
  }
  ~Client() {
    if (kind_ == Kind::kRaw) close(fd_);
    else if (kind_ == Kind::kPax) ModbusMConnect_Exit(&HovDll_m_pConnect[slot_]);
#ifdef PAX_BENCH_LIBMODBUS
    if (modbus_) {
      modbus_close(modbus_);
      modbus_free(modbus_);
    }
#endif
  }
  // One blocking round trip; false means that it failed. The raw kind sends a ready-made frame,
  // while the library kind gets only the 12-byte packet, so the library's own framing is part of
  // its measured cost.
  bool exchange() {
    switch (kind_) {
      case Kind::kRaw: {
        uint8_t rep[kReply];
        return write_all(fd_, request_, kRequest) && read_exact(fd_, rep, kReply);
      }
      case Kind::kPax: {
        uint8_t reply[2048];
        return RVPAX_SendMessage(static_cast<uint16_t>(slot_), packet_, reply) == 0;
      }
      case Kind::kModbus:
#ifdef PAX_BENCH_LIBMODBUS
        uint16_t value;
        return modbus_read_registers(modbus_, 0, 1, &value) == 1;
#else
        return false;
#endif
    }
    return false;
  }

 private:
  Kind kind_;
  int slot_;
  int fd_ = -1;
#ifdef PAX_BENCH_LIBMODBUS
  modbus_t* modbus_ = nullptr;
#endif
  // The same packet as packet_ below, with two bytes in front and two behind: 2 + 12 + 2 = 16. The
  // responder does not check the last two, so they can stay 0.
  uint8_t request_[kRequest] = {8, 70, 12, 0, kCommand, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0};
  uint8_t packet_[12] = {12, 0, kCommand, 0, 0, 0, 1, 2, 3, 4, 5, 6};
};

// ---- measurements ----

struct Figures {
  double median_us = 0, p99_us = 0;
  double cpu_both_us = 0, cpu_client_us = 0;
  double sys_both = -1, sys_client = -1;
};

Figures measure(Kind kind, const Placement& where, int n) {
  pin_self(where.client_cpu);  // the library's threads inherit the client's placement
  Figures f;
  {
    // The server is declared first, so the client is destroyed first and its disconnect ends the
    // serving loop.
    Server server(kind, where.server_cpu);
    Client client(kind, server.port(), 0);
    // Warm-up exchanges, left out of all figures.
    for (int i = 0; i < 2000; ++i)
      if (!client.exchange()) std::abort();
    std::vector<double> us(static_cast<size_t>(n));
    // CPU readings come before the call counters here and after them at the end, so the system
    // calls that read CPU time fall outside the counted interval.
    const double cpu0 = process_cpu_s(), server_cpu0 = server.cpu_s();
    const double sys0 = read_counter(g_all_syscalls), server_sys0 = server.syscalls();
    for (double& t : us) {
      auto t0 = Clock::now();
      if (!client.exchange()) std::abort();
      t = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
    const double sys1 = read_counter(g_all_syscalls), server_sys1 = server.syscalls();
    const double cpu1 = process_cpu_s(), server_cpu1 = server.cpu_s();
    std::sort(us.begin(), us.end());
    f.median_us = us[us.size() / 2];
    // With 20,000 samples this is entry 19,800 of the sorted times.
    f.p99_us = us[us.size() * 99 / 100];
    // Seconds for the whole run become microseconds per exchange: 0.4 s over 20,000 exchanges is
    // 20 us.
    f.cpu_both_us = (cpu1 - cpu0) / n * 1e6;
    // What the server thread did not use belongs to the client side, including any threads the
    // library runs.
    f.cpu_client_us = ((cpu1 - cpu0) - (server_cpu1 - server_cpu0)) / n * 1e6;
    if (sys0 >= 0 && server_sys0 >= 0) {
      f.sys_both = (sys1 - sys0) / n;
      f.sys_client = ((sys1 - sys0) - (server_sys1 - server_sys0)) / n;
    }
  }
  // Runs after both ends are gone, so the next measurement does not start from this placement.
  pin_self(-1);
  return f;
}

// Takes a copy, so the caller's repetition order survives the sort. An even count gives the upper
// middle value: 3 for {1, 2, 3, 4}.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Median of one figure over the repetitions, and of its per-repetition ratio to another kind.
template <class Get>
double median_of(const std::vector<Figures>& v, Get get) {
  std::vector<double> x;
  for (const Figures& f : v) x.push_back(get(f));
  return median(x);
}
// Divides within each repetition, where both kinds ran close together, so a slow spell largely
// cancels out. For 21, 42, 22 against 20, 40, 20 the ratios are 1.05, 1.05 and 1.10, and the
// median is 1.05, while dividing the two medians would give 1.10.
template <class Get>
double median_ratio(const std::vector<Figures>& a, const std::vector<Figures>& b, Get get) {
  std::vector<double> x;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) x.push_back(get(a[i]) / get(b[i]));
  return median(x);
}

// A value equal to the goal counts as met in both directions.
const char* verdict(double value, double goal, bool at_most) {
  return (at_most ? value <= goal : value >= goal) ? "met" : "MISSED";
}

void report(const Placement& where, const std::vector<Kind>& kinds, const std::vector<std::vector<Figures>>& runs) {
  std::printf("\n== %s ==\n", where.name.c_str());
  for (size_t k = 0; k < kinds.size(); ++k) {
    const auto& v = runs[k];
    std::printf("  %-18s median %7.2f us  p99 %7.2f us  cpu both %6.2f us  client %6.2f us",
                kind_name(kinds[k]), median_of(v, [](const Figures& f) { return f.median_us; }),
                median_of(v, [](const Figures& f) { return f.p99_us; }),
                median_of(v, [](const Figures& f) { return f.cpu_both_us; }),
                median_of(v, [](const Figures& f) { return f.cpu_client_us; }));
    if (v[0].sys_both >= 0)
      std::printf("  syscalls both %5.2f  client %5.2f\n", median_of(v, [](const Figures& f) { return f.sys_both; }),
                  median_of(v, [](const Figures& f) { return f.sys_client; }));
    else
      std::printf("  syscalls: no counter (tracefs not mounted)\n");
  }
  // Relies on the order in which main fills kinds: raw first, the library second and, when built
  // in, libmodbus third.
  const auto& raw = runs[0];
  const auto& pax = runs[1];
  const double lat = median_ratio(pax, raw, [](const Figures& f) { return f.median_us; });
  const double cpu = median_ratio(pax, raw, [](const Figures& f) { return f.cpu_both_us; });
  const double cpu_client = median_ratio(pax, raw, [](const Figures& f) { return f.cpu_client_us; });
  std::printf("  pax / raw: latency %.3f (goal <= 1.05, %s)  cpu both %.3f (goal <= 1.10, %s)  cpu client %.3f (goal <= 1.15, %s)\n",
              lat, verdict(lat, 1.05, true), cpu, verdict(cpu, 1.10, true), cpu_client, verdict(cpu_client, 1.15, true));
  if (pax[0].sys_both >= 0) {
    const double sys = median_of(pax, [](const Figures& f) { return f.sys_both; });
    std::printf("  pax system calls per exchange, both ends: %.2f (goal <= 4.2, %s)\n", sys, verdict(sys, 4.2, true));
  }
  if (runs.size() > 2) {
    const double vs = median_ratio(pax, runs[2], [](const Figures& f) { return f.median_us; });
    std::printf("  pax / libmodbus: latency %.3f (goal <= 0.75, %s)\n", vs, verdict(vs, 0.75, true));
  }
}

// Exchanges per second of `threads` threads, each on its own connection, for `seconds`.
double measure_rate(Kind kind, int threads, double seconds) {
  // Clients are declared after the servers and so are destroyed first, which lets each serving
  // thread see its connection close.
  std::vector<std::unique_ptr<Server>> servers;
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < threads; ++i) {
    servers.push_back(std::make_unique<Server>(kind, -1));
    clients.push_back(std::make_unique<Client>(kind, servers.back()->port(), i));
  }
  std::atomic<bool> stop{false};
  std::atomic<long> total{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i)
    workers.emplace_back([&, i] {
      // Counted locally and added once at the end, so the threads do not contend for a shared
      // counter while they are being timed.
      long done = 0;
      while (!stop.load(std::memory_order_relaxed) && clients[static_cast<size_t>(i)]->exchange()) ++done;
      total += done;
    });
  auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (std::thread& w : workers) w.join();
  // The time is taken after the joins, so exchanges still under way when stop was set count in
  // both the total and the duration.
  return static_cast<double>(total.load()) / std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  sched_getaffinity(0, sizeof g_all_cpus, &g_all_cpus);
  g_all_syscalls = open_syscall_counter(true);  // before any thread starts
  const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
  // At least five repetitions, even if a smaller number is given.
  const int reps = std::max(5, argc > 2 ? std::atoi(argv[2]) : 5);
  std::vector<int> cpus;
  // Takes the first two CPUs this process may use. With only one, both ends share it, and the
  // second placement then equals the first.
  for (int c = 0; c < CPU_SETSIZE && cpus.size() < 2; ++c)
    if (CPU_ISSET(c, &g_all_cpus)) cpus.push_back(c);
  if (cpus.size() < 2) cpus.push_back(cpus.at(0));
  if (argc > 3) cpus[0] = std::atoi(argv[3]);
  if (argc > 4) cpus[1] = std::atoi(argv[4]);
  const double seconds = argc > 5 ? std::atof(argv[5]) : 1.0;

  std::vector<Kind> kinds = {Kind::kRaw, Kind::kPax};
#ifdef PAX_BENCH_LIBMODBUS
  kinds.push_back(Kind::kModbus);
  const char* modbus_note = "libmodbus TCP client against a libmodbus server (one register)";
#else
  const char* modbus_note = "libmodbus not found at build time: its comparison is left out (install libmodbus-dev)";
#endif
  const std::vector<Placement> placements = {
      {"every thread on CPU " + std::to_string(cpus[0]), cpus[0], cpus[0]},
      {"client on CPU " + std::to_string(cpus[0]) + ", server on CPU " + std::to_string(cpus[1]), cpus[0], cpus[1]},
      {"unpinned", -1, -1},
  };
  std::printf("exchanges per measurement: %d, repetitions: %d (interleaved, medians), cores: %u\n", n, reps,
              std::thread::hardware_concurrency());
  std::printf("%s\n", modbus_note);
  if (g_all_syscalls < 0) std::printf("system calls are not counted: no raw_syscalls tracepoint (mount tracefs, run as root)\n");

  for (const Placement& where : placements) {
    std::vector<std::vector<Figures>> runs(kinds.size());
    // Interleaved: each repetition runs every kind once, starting with a different one, so a
    // burst of load on the shared machine does not land on one kind only.
    for (int r = 0; r < reps; ++r)
      for (size_t k = 0; k < kinds.size(); ++k) {
        // With three kinds, repetition 1 runs them in the order 1, 2, 0. Results are still stored
        // under the kind's own index, so entry r of each list belongs to the same repetition, as
        // median_ratio() needs.
        const size_t at = (k + static_cast<size_t>(r)) % kinds.size();
        runs[at].push_back(measure(kinds[at], where, n));
      }
    report(where, kinds, runs);
  }

  std::printf("\n== 16 connections against one (unpinned, %.1f s each, medians of %d interleaved) ==\n", seconds, reps);
  std::vector<double> raw1, raw16, pax1, pax16, ratio;
  for (int r = 0; r < reps; ++r) {
    raw1.push_back(measure_rate(Kind::kRaw, 1, seconds));
    pax1.push_back(measure_rate(Kind::kPax, 1, seconds));
    raw16.push_back(measure_rate(Kind::kRaw, 16, seconds));
    pax16.push_back(measure_rate(Kind::kPax, 16, seconds));
    // Compares how well each kind scales within one repetition: 7 times for the library against 8
    // times for raw TCP gives 0.875, which meets the 0.85 goal. The verdict uses the median of
    // these, so it can differ slightly from the quotient of the two printed scalings.
    ratio.push_back((pax16.back() / pax1.back()) / (raw16.back() / raw1.back()));
  }
  std::printf("  raw: 1 connection %9.0f/s  16 connections %9.0f/s  scaling %.2f\n", median(raw1), median(raw16),
              median(raw16) / median(raw1));
  std::printf("  pax: 1 connection %9.0f/s  16 connections %9.0f/s  scaling %.2f\n", median(pax1), median(pax16),
              median(pax16) / median(pax1));
  const double scaling = median(ratio);
  std::printf("  pax scaling / raw scaling %.3f (goal >= 0.85, %s); pax / raw at 16 connections %.3f\n", scaling,
              verdict(scaling, 0.85, false), median(pax16) / median(raw16));
  // Missed goals show only in the printed text; they do not change the exit status.
  return 0;
}
