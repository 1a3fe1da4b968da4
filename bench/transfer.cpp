// File transfer throughput over loopback: download and upload of a 10 MB file through the
// library against an in-process responder, beside a plain socket client that runs the same
// packet exchange pattern (one 2000-byte packet per round trip) against the same responder,
// and the cost of polling the progress figure while a transfer runs.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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

// The library's connection to the responder, opened once.
bool library_connection() {
  static const bool ok = RVPAXOpen(0x82, responder().address().c_str(), 0, 0, 0, 0, kConn) == 0;
  return ok;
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
void run_pairs(benchmark::State& state, const char* what, Raw&& raw, Library&& library) {
  RawClient client(responder().port());
  if (!client.ok() || !library_connection()) {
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
                "%s 10 MB: library %.1f MB/s, raw exchange pattern %.1f MB/s (medians of %zu), ratio %.2f "
                "(goal >= 0.80)",
                what, median(library_rates), median(raw_rates), ratios.size(), median(ratios));
  g_summary.emplace_back(line);
}

void BM_Download(benchmark::State& state) {
  run_pairs(state, "download", raw_download, library_download);
}

void BM_Upload(benchmark::State& state) {
  std::vector<uint8_t> raw_buffer(kFileSize);
  std::vector<uint8_t> library_buffer(kFileSize);
  run_pairs(
      state, "upload", [&](RawClient& c) { return raw_upload(c, raw_buffer); },
      [&] { return library_upload(library_buffer); });
  if (library_buffer != image() || raw_buffer != image()) state.SkipWithError("upload corrupted the data");
}

// Polling the progress figure from one thread while another runs downloads.
void BM_ProgressPoll(benchmark::State& state) {
  if (!library_connection()) state.SkipWithError("no connection");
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

BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);
BENCHMARK(BM_Upload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);
BENCHMARK(BM_ProgressPoll)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string& line : g_summary) std::printf("%s\n", line.c_str());
  RVPAXClose(kConn);
  return 0;
}
