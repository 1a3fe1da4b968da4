// Continuous-list benchmark: short line segments appended to the virtual controller over
// loopback with the host segment FIFO off (one exchange per segment) and on (one exchange per
// 50 segments). Prints segments per second, exchanges per 1,000 segments and the speed-up.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "pax/pax.h"
#include "sim.h"
#include "sim_core.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kConn = 3;
constexpr uint16_t kCrd = 0;
constexpr uint16_t kAxes[] = {0, 1};

struct Figures {
  double per_second;
  double exchanges_per_1000;
};

// Requests the controller has served, read under its state lock.
uint64_t served(paxsim::Simulator& sim) {
  paxsim::State& st = sim.core().state();
  std::lock_guard lock(st.mu);
  return st.coord.requests;
}

// Appends n relative lines with the FIFO on or off into a started list that the controller
// drains at once, then closes it; the controller's own request count gives the exchanges.
Figures run(paxsim::Simulator& sim, bool fifo, int n) {
  if (pax_conti_open_list(kConn, kCrd, 2, kAxes) != 0 || pax_conti_fifo_list_enable(kConn, kCrd, fifo) != 0 ||
      pax_conti_start_list(kConn, kCrd) != 0) {
    std::fprintf(stderr, "list set-up failed\n");
    std::exit(1);
  }
  const uint64_t before = served(sim);
  const auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) {
    const double step[] = {0.01, i % 2 == 0 ? 0.01 : -0.01};
    if (pax_conti_line_unit(kConn, kCrd, 2, kAxes, step, 0, i) != 0) {
      std::fprintf(stderr, "segment %d refused\n", i);
      std::exit(1);
    }
  }
  if (pax_conti_close_list(kConn, kCrd) != 0) std::exit(1);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  // The start and the close are not segments: leave them out of the count.
  const uint64_t exchanges = served(sim) - before - 1;
  pax_conti_fifo_list_enable(kConn, kCrd, 0);
  return {n / seconds, 1000.0 * static_cast<double>(exchanges) / n};
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
  paxsim::Options o;
  o.listen = "127.0.0.1:0";
  o.manual_clock = true;
  o.instant = true;  // segments end as they arrive, so the list never fills
  paxsim::Simulator sim;
  std::string error;
  if (!sim.start(o, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  pax_set_debug_mode(2);
  const std::string address = "127.0.0.1:" + std::to_string(sim.port());
  if (pax_board_init(kConn, 2, address.c_str(), 0) != 0) {
    std::fprintf(stderr, "board start-up failed\n");
    return 1;
  }
  run(sim, false, n / 10);  // warm-up
  const Figures off = run(sim, false, n);
  const Figures on = run(sim, true, n);
  std::printf("conti segments: %d per run, virtual controller over loopback\n", n);
  std::printf("FIFO off: %10.0f segments/s  %8.1f exchanges per 1000 segments\n", off.per_second,
              off.exchanges_per_1000);
  std::printf("FIFO on:  %10.0f segments/s  %8.1f exchanges per 1000 segments\n", on.per_second,
              on.exchanges_per_1000);
  std::printf("speed-up: %.1f x (goal: at least 30 x)\n", on.per_second / off.per_second);
  pax_board_close(kConn);
  sim.stop();
  return 0;
}
