// File transfer throughput over loopback: download and upload of a 10 MB file through the
// library against an in-process responder, beside a plain socket client that runs the same
// packet exchange pattern (one 2000-byte packet per round trip) against the same responder,
// in three placements (every thread on one CPU, client and server on two given CPUs,
// unpinned), and the cost of polling the progress figure while a transfer runs.
//
// bench_transfer [--cpus=A,B] [benchmark options]
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "pax/pax_board.h"
#include "pax/pax_command.h"
#include "pax/pax_files.h"
#include "transport/framing.h"

namespace {

// ---- placements: where the client (the calling thread and the library's threads, which
// inherit its affinity) and the responder's threads run ----

cpu_set_t g_all_cpus;

struct Placement {
  std::string name;
  int client_cpu;  // -1: unpinned
  int server_cpu;
};

std::atomic<int> g_server_cpu{-1};  // read by each responder thread as it starts

void pin_self(int cpu) {
  cpu_set_t set = g_all_cpus;
  if (cpu >= 0) {
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
  }
  sched_setaffinity(0, sizeof set, &set);
}

constexpr uint32_t kFileSize = 10u << 20;
constexpr uint32_t kChunk = 2000;
constexpr uint16_t kConn = 40;
constexpr uint16_t kDown = 99;
constexpr uint16_t kUp = 100;
constexpr uint16_t kLast = 0xFFFF;

std::vector<uint8_t> file_image() {
  std::vector<uint8_t> b(kFileSize);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 131 + (i >> 11));
  return b;
}

const std::vector<uint8_t>& image() {
  static const std::vector<uint8_t> b = file_image();
  return b;
}

bool read_all(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t got = recv(fd, p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool write_all(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t put = send(fd, p, n, MSG_NOSIGNAL);
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

void no_delay(int fd) {
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A frame around a packet: address 8, function 70, the packet, the CRC field.
size_t frame(uint8_t* out, const uint8_t* packet, size_t len) {
  out[0] = kModbusSlaveId;
  out[1] = kFnCustom;
  std::memcpy(out + 2, packet, len);
  pax::put_frame_crc(out, static_cast<uint32_t>(len + 4));
  return len + 4;
}

// The controller side of both transfers: downloads are acknowledged,
// uploads are served from the file image in 2000-byte pieces.
class Responder {
 public:
  Responder() {
    listen_fd_ = paxbench::listen_loopback(port_, 4);
    thread_ = std::thread([this] { serve(); });
  }
  ~Responder() {
    shutdown(listen_fd_, SHUT_RDWR);
    close(listen_fd_);
    thread_.join();
    for (std::thread& t : clients_) t.join();
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  uint16_t port() const { return port_; }

 private:
  // Each client on its own thread: the library's connection stays open while the plain
  // clients come and go.
  void serve() {
    for (;;) {
      const int fd = accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) return;
      no_delay(fd);
      clients_.emplace_back([fd] {
        pin_self(g_server_cpu.load());
        client(fd);
        close(fd);
      });
    }
  }
  static void client(int fd) {
    uint8_t in[kModbusFrameMax];
    uint8_t packet[kModbusFrameMax];
    uint8_t out[kModbusFrameMax];
    for (;;) {
      if (!read_all(fd, in, 4)) return;
      const size_t len = static_cast<size_t>(in[2] | in[3] << 8);
      if (len < 6 || len + 4 > sizeof in || !read_all(fd, in + 4, len)) return;
      const uint8_t* req = in + 2;
      uint16_t command = 0;
      std::memcpy(&command, req + 2, 2);
      if (command == 0) continue;  // keep-alive
      const size_t n = answer(req, packet);
      if (!write_all(fd, out, frame(out, packet, n))) return;
    }
  }
  // Reply packet for one request packet: head (length, command, handle), result, payload.
  static size_t answer(const uint8_t* req, uint8_t* reply) {
    uint16_t command = 0;
    uint16_t seq = 0;
    std::memcpy(&command, req + 2, 2);
    std::memcpy(reply + 2, req + 2, 4);
    std::memset(reply + 6, 0, 4);
    size_t len = 10;
    if (command == kUp) {
      std::memcpy(&seq, req + 7, 2);
      if (seq == 0) {
        std::memset(reply + 10, 0, 4);
        std::memcpy(reply + 14, &kFileSize, 4);
        len = 18;
      } else if (seq != kLast) {
        const uint32_t at = (seq - 1u) * kChunk;
        const uint32_t n = at < kFileSize ? std::min(kChunk, kFileSize - at) : 0;
        const uint16_t mark = at + n == kFileSize ? kLast : seq;
        const auto n16 = static_cast<uint16_t>(n);
        std::memcpy(reply + 10, &mark, 2);
        std::memcpy(reply + 12, &n16, 2);
        std::memcpy(reply + 14, image().data() + at, n);
        len = 14 + n;
      }
    }
    const auto len16 = static_cast<uint16_t>(len);
    std::memcpy(reply, &len16, 2);
    return len;
  }

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::vector<std::thread> clients_;  // touched by the accept thread only, until it is joined
};

Responder& responder() {
  static Responder r;
  return r;
}

double mb_per_s(std::chrono::steady_clock::duration spent) {
  return kFileSize / std::chrono::duration<double>(spent).count() / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One line of the summary per direction, printed after the benchmark table.
std::vector<std::string> g_summary;

// One plain client: blocking socket, the frames built by hand, no library.
class RawClient {
 public:
  explicit RawClient(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    no_delay(fd_);
  }
  ~RawClient() { close(fd_); }
  bool ok() const { return ok_; }

  // Request packet out, whole reply frame back; false on a broken link.
  bool exchange(const uint8_t* packet, size_t len, uint8_t* reply_frame) {
    uint8_t out[kModbusFrameMax];
    if (!write_all(fd_, out, frame(out, packet, len))) return false;
    if (!read_all(fd_, reply_frame, 4)) return false;
    const size_t n = static_cast<size_t>(reply_frame[2] | reply_frame[3] << 8);
    return read_all(fd_, reply_frame + 4, n);
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

void put_head(uint8_t* p, uint16_t len, uint16_t command) {
  std::memcpy(p, &len, 2);
  std::memcpy(p + 2, &command, 2);
  std::memset(p + 4, 0, 2);
}

bool raw_download(RawClient& client) {
  uint8_t packet[kModbusFrameMax];
  uint8_t reply[kModbusFrameMax];
  for (uint32_t done = 0, k = 1; done < kFileSize; ++k) {
    const uint32_t n = std::min(kChunk, kFileSize - done);
    put_head(packet, static_cast<uint16_t>(11 + n), kDown);
    packet[6] = 1;
    const uint16_t seq = done + n == kFileSize ? kLast : static_cast<uint16_t>(k);
    const auto n16 = static_cast<uint16_t>(n);
    std::memcpy(packet + 7, &seq, 2);
    std::memcpy(packet + 9, &n16, 2);
    std::memcpy(packet + 11, image().data() + done, n);
    if (!client.exchange(packet, 11 + n, reply)) return false;
    done += n;
  }
  return true;
}

bool raw_upload(RawClient& client, std::vector<uint8_t>& buffer) {
  uint8_t packet[16];
  uint8_t reply[kModbusFrameMax];
  uint32_t got = 0;
  for (uint16_t k = 1;; ++k) {
    put_head(packet, 9, kUp);
    packet[6] = 1;
    std::memcpy(packet + 7, &k, 2);
    if (!client.exchange(packet, 9, reply)) return false;
    uint16_t seq = 0;
    uint16_t n = 0;
    std::memcpy(&seq, reply + 12, 2);
    std::memcpy(&n, reply + 14, 2);
    if (got + n > buffer.size()) return false;
    std::memcpy(buffer.data() + got, reply + 16, n);
    got += n;
    if (seq == kLast) return got == kFileSize;
  }
}

// The library's connection to the responder, opened anew from the calling thread when the
// placement changes, so its threads run where the client runs.
const Placement* g_open_for = nullptr;
bool g_open_ok = false;

bool library_connection(const Placement& where) {
  if (g_open_for == &where) return g_open_ok;
  if (g_open_for) RVPAXClose(kConn);
  pin_self(where.client_cpu);
  g_server_cpu = where.server_cpu;
  g_open_for = &where;
  g_open_ok = RVPAXOpen(0x82, responder().address().c_str(), 0, 0, 0, 0, kConn) == 0;
  return g_open_ok;
}

bool library_download() { return RVPAXDownMemFile(kConn, image().data(), kFileSize, "bench.bin", 1) == 0; }

bool library_upload(std::vector<uint8_t>& buffer) {
  uint32_t size = 0;
  return RVPAXUpFileToMem(kConn, buffer.data(), kFileSize, "bench.bin", &size, 1) == 0 && size == kFileSize;
}

// Each iteration moves the file once with the plain client and once through the library,
// back to back, so that a shared machine's changing speed hits both alike; the ratio is the
// median of the per-iteration ratios.
template <class Raw, class Library>
void run_pairs(benchmark::State& state, const Placement& where, const char* what, Raw&& raw, Library&& library) {
  if (!library_connection(where)) {
    state.SkipWithError("no connection");
    return;
  }
  RawClient client(responder().port());
  if (!client.ok()) {
    state.SkipWithError("no connection");
    return;
  }
  std::vector<double> raw_rates;
  std::vector<double> library_rates;
  std::vector<double> ratios;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool raw_ok = raw(client);
    const auto t1 = std::chrono::steady_clock::now();
    const bool library_ok = library();
    const auto t2 = std::chrono::steady_clock::now();
    if (!raw_ok || !library_ok) {
      state.SkipWithError("transfer failed");
      return;
    }
    raw_rates.push_back(mb_per_s(t1 - t0));
    library_rates.push_back(mb_per_s(t2 - t1));
    ratios.push_back(library_rates.back() / raw_rates.back());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * kFileSize);
  state.counters["raw MB/s"] = median(raw_rates);
  state.counters["library MB/s"] = median(library_rates);
  state.counters["ratio"] = median(ratios);
  char line[256];
  std::snprintf(line, sizeof line,
                "%-48s %-8s 10 MB: library %6.1f MB/s, raw exchange pattern %6.1f MB/s (medians of %zu), "
                "ratio %.3f (goal >= 0.95, %s)",
                where.name.c_str(), what, median(library_rates), median(raw_rates), ratios.size(), median(ratios),
                median(ratios) >= 0.95 ? "met" : "MISSED");
  g_summary.emplace_back(line);
}

void BM_Download(benchmark::State& state, const Placement* where) {
  run_pairs(state, *where, "download", raw_download, library_download);
}

void BM_Upload(benchmark::State& state, const Placement* where) {
  std::vector<uint8_t> raw_buffer(kFileSize);
  std::vector<uint8_t> library_buffer(kFileSize);
  run_pairs(
      state, *where, "upload", [&](RawClient& c) { return raw_upload(c, raw_buffer); },
      [&] { return library_upload(library_buffer); });
  if (library_buffer != image() || raw_buffer != image()) state.SkipWithError("upload corrupted the data");
}

// Polling the progress figure from one thread while another runs downloads.
void BM_ProgressPoll(benchmark::State& state, const Placement* where) {
  if (!library_connection(*where)) state.SkipWithError("no connection");
  std::atomic<bool> stop{false};
  std::thread transfer([&] {
    while (!stop) RVPAXDownMemFile(kConn, image().data(), kFileSize, "bench.bin", 1);
  });
  float progress = 0;
  for (auto _ : state) {
    pax_get_progress(kConn, &progress);
    benchmark::DoNotOptimize(progress);
  }
  stop = true;
  transfer.join();
}

// The two CPUs of the pinned placements: --cpus=A,B (taken out of argv), else the first two
// this process may use.
std::vector<Placement> placements(int& argc, char** argv) {
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE && cpus.size() < 2; ++c)
    if (CPU_ISSET(c, &g_all_cpus)) cpus.push_back(c);
  if (cpus.size() < 2) cpus.push_back(cpus.at(0));
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--cpus=", 7) != 0) continue;
    std::sscanf(argv[i] + 7, "%d,%d", &cpus[0], &cpus[1]);
    for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
    --argc;
    break;
  }
  return {{"every thread on CPU " + std::to_string(cpus[0]), cpus[0], cpus[0]},
          {"client on CPU " + std::to_string(cpus[0]) + ", server on CPU " + std::to_string(cpus[1]), cpus[0], cpus[1]},
          {"unpinned", -1, -1}};
}

}  // namespace

int main(int argc, char** argv) {
  sched_getaffinity(0, sizeof g_all_cpus, &g_all_cpus);
  static const std::vector<Placement> where = placements(argc, argv);
  for (const Placement& p : where) {
    benchmark::RegisterBenchmark(("Download/" + p.name).c_str(), BM_Download, &p)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);
    benchmark::RegisterBenchmark(("Upload/" + p.name).c_str(), BM_Upload, &p)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);
  }
  benchmark::RegisterBenchmark("ProgressPoll/unpinned", BM_ProgressPoll, &where.back())->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string& line : g_summary) std::printf("%s\n", line.c_str());
  RVPAXClose(kConn);
  return 0;
}
