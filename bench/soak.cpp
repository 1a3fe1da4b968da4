// Soak: mixed exchanges against the in-process virtual controller from 8 threads on 4
// connections, with resident memory, open descriptors and threads sampled every interval.
// It fails when memory grows by more than 1 MB after the first sample, when descriptors or
// threads are not back to their starting counts after the connections close, or when any
// exchange fails. bench_soak [--exchanges N] [--sample N]: 1,000,000 and 100,000 by default.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pax/pax.h"
#include "sim.h"

namespace {

// main notes the descriptor and thread counts once the controller runs, opens the connections and
// starts workers that draw exchange numbers from one shared counter. The number helps pick the
// call and decides who takes a sample, so samples fall at fixed counts however the threads are
// scheduled. After the join the connections close, settles waits for the counts to return, and the
// verdict combines failures, memory growth and settling.
constexpr int kConnections = 4;
constexpr int kThreadsPerConnection = 2;
constexpr uint16_t kFirstConn = 20;
constexpr long kMegabyte = 1024 * 1024;

// The second field of statm is the resident size in pages: 2,560 pages of 4,096 bytes are
// 10,485,760 bytes. A failed read gives a negative figure.
long resident_bytes() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
  std::fclose(f);
  return resident * sysconf(_SC_PAGESIZE);
}

// Counts for the whole process, so the in-process controller's ends of the connections are
// included; -1 if the directory cannot be opened.
int open_descriptors() {
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  int n = 0;
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n - 3;  // ".", ".." and the directory's own descriptor
}

int threads() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  int n = -1;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "Threads:", 8) == 0) n = std::atoi(line + 8);
  }
  std::fclose(f);
  return n;
}

struct Sample {
  long exchanges;
  long rss;
  int fds;
  int threads;
};

// One exchange of the mix, picked by k: outputs, inputs, positions, analog values.
bool exchange(uint16_t conn, uint16_t axis, long k) {
  // k = 7 gives 2 and reads a position. Only return codes are checked, not the values read, as
  // both threads of a connection share analog output 0.
  switch (k % 5) {
    case 0: return pax_write_outbit(conn, static_cast<uint16_t>(axis + 8), static_cast<uint16_t>(k & 1)) == 0;
    case 1: {
      uint16_t state = 0;
      return pax_read_outbit_ex(conn, static_cast<uint16_t>(axis + 8), &state) == 0;
    }
    case 2: {
      double pos = 0;
      return pax_get_position_unit(conn, axis, &pos) == 0;
    }
    case 3: return pax_set_da_output(conn, 0, static_cast<double>(k % 10)) == 0;
    default: {
      double v = 0;
      return pax_get_da_output(conn, 0, &v) == 0;
    }
  }
}

// The first match wins, and a name without a value after it is ignored. Text that is no number
// becomes 0, which main rejects.
long arg(int argc, char** argv, const char* name, long fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::atol(argv[i + 1]);
  }
  return fallback;
}

// Counts settle once the controller has noticed its clients leave.
bool settles(int fds, int thr) {
  // Up to 200 tries 10 ms apart, about two seconds; both counts must match in the same try.
  for (int i = 0; i < 200; ++i) {
    if (open_descriptors() == fds && threads() == thr) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const long total = arg(argc, argv, "--exchanges", 1000000);
  // A short run still gets about ten samples: 50,000 exchanges are sampled every 5,000. A total
  // below 10 gives 0 here and ends in the usage text unless --sample is given.
  const long interval = arg(argc, argv, "--sample", total < 1000000 ? total / 10 : 100000);
  if (total <= 0 || interval <= 0) {
    std::fprintf(stderr, "usage: bench_soak [--exchanges N] [--sample N]\n");
    return 2;
  }
  pax_set_debug_mode(2);
  paxsim::Options options;
  options.listen = "127.0.0.1:0";
  options.instant = true;
  paxsim::Simulator sim;
  std::string error;
  if (!sim.start(options, &error)) {
    std::fprintf(stderr, "virtual controller: %s\n", error.c_str());
    return 1;
  }
  const std::string address = "127.0.0.1:" + std::to_string(sim.port());
  // Taken after the controller has started and before the first connection, so its own descriptors
  // and threads belong to the baseline.
  const int fds0 = open_descriptors();
  const int threads0 = threads();
  for (int c = 0; c < kConnections; ++c) {
    if (pax_board_init(static_cast<uint16_t>(kFirstConn + c), 2, address.c_str(), 0) != 0) {
      std::fprintf(stderr, "board init %d failed\n", kFirstConn + c);
      return 1;
    }
  }

  std::atomic<long> done{0};
  std::atomic<long> failed{0};
  std::mutex mu;
  std::vector<Sample> samples;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < kConnections * kThreadsPerConnection; ++t) {
    workers.emplace_back([&, t] {
      // Two neighbouring threads share a connection and differ in axis: t = 5 gives connection 22,
      // axis 1.
      const auto conn = static_cast<uint16_t>(kFirstConn + t / kThreadsPerConnection);
      const auto axis = static_cast<uint16_t>(t % kThreadsPerConnection);
      for (;;) {
        // Each number goes to exactly one worker; a worker stops at the first number past the end.
        const long k = done.fetch_add(1);
        if (k >= total) break;
        if (!exchange(conn, axis, k + t)) failed.fetch_add(1);
        if ((k + 1) % interval == 0) {
          // Measured before the lock is taken, so the mutex covers only the push. Other workers
          // may still be busy with lower numbers.
          const Sample s{k + 1, resident_bytes(), open_descriptors(), threads()};
          std::lock_guard lock(mu);
          samples.push_back(s);
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (int c = 0; c < kConnections; ++c) pax_board_close(static_cast<uint16_t>(kFirstConn + c));
  // Must come before sim.stop, because the starting counts include the running controller.
  const bool settled = settles(fds0, threads0);
  const int fds1 = open_descriptors();
  const int threads1 = threads();
  sim.stop();

  std::printf("soak: %ld exchanges, %d threads on %d connections, %.1f s, %.0f exchanges/s, %ld failed\n", total,
              kConnections * kThreadsPerConnection, kConnections, seconds, total / seconds, failed.load());
  // Workers may push out of order, and the growth below needs the earliest sample in front and the
  // latest at the back.
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.exchanges < b.exchanges; });
  for (const Sample& s : samples) {
    std::printf("  after %8ld: rss %7.2f MB, %d descriptors, %d threads\n", s.exchanges, s.rss / double(kMegabyte), s.fds,
                s.threads);
  }
  // Zero with no sample or just one; measuring from the first sample leaves out what start-up
  // allocates.
  const long growth = samples.empty() ? 0 : samples.back().rss - samples.front().rss;
  std::printf("  rss growth after the first sample: %ld bytes (limit %ld)\n", growth, kMegabyte);
  std::printf("  descriptors %d -> %d, threads %d -> %d after closing\n", fds0, fds1, threads0, threads1);
  const bool ok = failed.load() == 0 && growth <= kMegabyte && settled;
  std::printf("soak: %s\n", ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
