// Exchange benchmark on loopback: a raw TCP ping-pong (16-byte request, 15-byte reply) against
// one custom exchange through RVPAX_SendMessage with the same sizes and the same minimal
// responder; latency, CPU per exchange, and 16 connections against one. Prints the ratios.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "pax/pax_command.h"
#include "transport/connection.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kRequest = 16;  // custom frame of a 12-byte packet
constexpr size_t kReply = 15;    // custom frame of an 11-byte reply packet
constexpr uint16_t kCommand = 66;

bool read_exact(int fd, uint8_t* p, size_t n) {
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
    ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

void no_delay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A minimal controller: reads 16-byte requests and answers each with the 15-byte reply frame
// of the same command and handle (result 0, one payload byte). Serves one client.
class Responder {
 public:
  Responder() {
    listen_fd_ = paxbench::listen_loopback(port_, 1);
    thread_ = std::thread([this] { serve(); });
  }
  ~Responder() {
    shutdown(listen_fd_, SHUT_RDWR);
    if (int fd = client_fd_.load(); fd >= 0) shutdown(fd, SHUT_RDWR);
    thread_.join();
    close(listen_fd_);
  }
  uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  void serve() {
    int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) return;
    no_delay(fd);
    client_fd_ = fd;
    uint8_t req[kRequest];
    uint8_t rep[kReply] = {8, 70, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    while (read_exact(fd, req, sizeof req)) {
      std::memcpy(rep + 4, req + 4, 4);  // command and handle
      pax::put_frame_crc(rep, sizeof rep);
      if (!write_all(fd, rep, sizeof rep)) break;
    }
    client_fd_ = -1;
    close(fd);
  }
  int listen_fd_ = -1;
  std::atomic<int> client_fd_{-1};
  uint16_t port_ = 0;
  std::thread thread_;
};

// One client doing exchanges: raw socket ping-pong or a library connection.
class Client {
 public:
  Client(const Responder& r, bool raw, int slot) : raw_(raw), slot_(slot) {
    if (raw_) {
      fd_ = socket(AF_INET, SOCK_STREAM, 0);
      no_delay(fd_);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(r.port());
      if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    } else if (ModbusMConnect_Init(2, r.address().c_str(), &HovDll_m_pConnect[slot_]) != 0) {
      std::abort();
    }
  }
  ~Client() {
    if (raw_) close(fd_);
    else ModbusMConnect_Exit(&HovDll_m_pConnect[slot_]);
  }
  bool exchange() {
    if (raw_) {
      uint8_t rep[kReply];
      return write_all(fd_, request_, kRequest) && read_exact(fd_, rep, kReply);
    }
    uint8_t reply[2048];
    return RVPAX_SendMessage(static_cast<uint16_t>(slot_), packet_, reply) == 0;
  }

 private:
  bool raw_;
  int slot_;
  int fd_ = -1;
  uint8_t request_[kRequest] = {8, 70, 12, 0, kCommand, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0};
  uint8_t packet_[12] = {12, 0, kCommand, 0, 0, 0, 1, 2, 3, 4, 5, 6};
};

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Single {
  double median_us, p99_us, cpu_us;
};

// Latency and CPU of n exchanges on one client, after a warm-up.
Single measure_single(bool raw, int n) {
  Responder responder;
  Client client(responder, raw, 0);
  for (int i = 0; i < 2000; ++i) client.exchange();
  std::vector<double> us(static_cast<size_t>(n));
  double cpu0 = cpu_seconds();
  for (double& t : us) {
    auto t0 = Clock::now();
    if (!client.exchange()) std::abort();
    t = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  }
  double cpu = (cpu_seconds() - cpu0) / n * 1e6;
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[us.size() * 99 / 100], cpu};
}

// Exchanges per second of `threads` threads, each on its own connection, for `seconds`.
double measure_rate(bool raw, int threads, double seconds) {
  std::vector<std::unique_ptr<Responder>> responders;
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < threads; ++i) {
    responders.push_back(std::make_unique<Responder>());
    clients.push_back(std::make_unique<Client>(*responders.back(), raw, i));
  }
  std::atomic<bool> stop{false};
  std::atomic<long> total{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i)
    workers.emplace_back([&, i] {
      long done = 0;
      while (!stop.load(std::memory_order_relaxed) && clients[static_cast<size_t>(i)]->exchange()) ++done;
      total += done;
    });
  auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (std::thread& w : workers) w.join();
  return static_cast<double>(total.load()) / std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 20000;
  double seconds = argc > 2 ? std::atof(argv[2]) : 1.0;
  unsigned cores = std::thread::hardware_concurrency();

  // Alternate the two in rounds and keep the middle round of each, so a burst of load on the
  // machine does not land on one side only.
  constexpr int kRounds = 3;
  std::vector<Single> raws, libs;
  for (int r = 0; r < kRounds; ++r) {
    raws.push_back(measure_single(true, n));
    libs.push_back(measure_single(false, n));
  }
  auto middle = [](std::vector<Single> v) {
    std::sort(v.begin(), v.end(), [](const Single& a, const Single& b) { return a.median_us < b.median_us; });
    return v[v.size() / 2];
  };
  Single raw = middle(raws), lib = middle(libs);
  std::printf("exchanges per measurement: %d (middle of %d rounds), cores: %u\n", n, kRounds, cores);
  std::printf("(a) raw TCP ping-pong     median %7.2f us  p99 %7.2f us  cpu %6.2f us/exchange\n", raw.median_us, raw.p99_us, raw.cpu_us);
  std::printf("(b) RVPAX_SendMessage     median %7.2f us  p99 %7.2f us  cpu %6.2f us/exchange\n", lib.median_us, lib.p99_us, lib.cpu_us);
  std::printf("    latency ratio %.2f (goal <= 1.2)   (c) cpu ratio %.2f (goal <= 1.5)\n", lib.median_us / raw.median_us, lib.cpu_us / raw.cpu_us);

  double raw1 = measure_rate(true, 1, seconds), raw16 = measure_rate(true, 16, seconds);
  double lib1 = measure_rate(false, 1, seconds), lib16 = measure_rate(false, 16, seconds);
  std::printf("(d) raw:  1 connection %9.0f/s  16 connections %9.0f/s  scaling %.2f\n", raw1, raw16, raw16 / raw1);
  std::printf("    pax:  1 connection %9.0f/s  16 connections %9.0f/s  scaling %.2f (goal >= 8 on 16 cores)\n", lib1, lib16, lib16 / lib1);
  return 0;
}
