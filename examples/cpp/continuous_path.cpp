// Runs a continuous path on coordinate system 0: a zig-zag of short lines collected by the
// host-side segment FIFO (sent to the controller in batches), a half circle, and a line back.
// Usage: continuous_path ADDRESS   (for example 127.0.0.1:5020 for paxsim)
#include <pax/pax.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr uint16_t kConn = 0;
constexpr uint16_t kCrd = 0;
constexpr uint16_t kAxes[] = {0, 1};

// Throws with the call's name and code unless it returned 0.
void check(const char* call, unsigned code) {
  if (code != 0) throw std::runtime_error(std::string(call) + " failed with " + std::to_string(code));
}

// Closes the connection however main leaves.
struct Connection {
  explicit Connection(const char* address) { check("pax_board_init", pax_board_init(kConn, PAX_LINK_TCP, address, 0)); }
  ~Connection() { pax_board_close(kConn); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
};

double position(uint16_t axis) {
  double pos = 0;
  check("pax_get_position_unit", pax_get_position_unit(kConn, axis, &pos));
  return pos;
}

}  // namespace

int main(int argc, char** argv) try {
  Connection conn(argc > 1 ? argv[1] : "127.0.0.1:5020");
  for (uint16_t axis : kAxes) check("pax_set_position_unit", pax_set_position_unit(kConn, axis, 0.0));

  check("pax_conti_open_list", pax_conti_open_list(kConn, kCrd, 2, kAxes));
  check("pax_conti_fifo_list_enable", pax_conti_fifo_list_enable(kConn, kCrd, 1));
  check("pax_set_vector_profile_unit", pax_set_vector_profile_unit(kConn, kCrd, 0, 200, 0.05, 0.05, 0));

  // 120 relative steps: the FIFO sends them 50 to a packet instead of one exchange each.
  double x = 0, y = 0;
  for (int i = 0; i < 120; ++i) {
    const double step[] = {0.5, i % 2 == 0 ? 0.25 : -0.25};
    check("pax_conti_line_unit", pax_conti_line_unit(kConn, kCrd, 2, kAxes, step, 0, i + 1));
    x += step[0];
    y += step[1];
  }
  // A half circle about (x + 5, y) to (x + 10, y), then an absolute line to (x + 10, 0).
  const double arc_end[] = {x + 10, y};
  const double centre[] = {x + 5, y};
  check("pax_conti_arc_move_center_unit",
        pax_conti_arc_move_center_unit(kConn, kCrd, 2, kAxes, arc_end, centre, 0, 0, 1, 1000));
  const double home[] = {x + 10, 0};
  check("pax_conti_line_unit", pax_conti_line_unit(kConn, kCrd, 2, kAxes, home, 1, 1001));
  check("pax_conti_start_list", pax_conti_start_list(kConn, kCrd));
  check("pax_conti_close_list", pax_conti_close_list(kConn, kCrd));

  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (pax_check_done_multicoor(kConn, kCrd) != 1) {
    if (std::chrono::steady_clock::now() > limit) throw std::runtime_error("the path did not end within 30 s");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double px = position(0), py = position(1);
  std::printf("path ended at (%.3f, %.3f)\n", px, py);
  return std::fabs(px - (x + 10)) < 1e-3 && std::fabs(py) < 1e-3 ? 0 : 1;
} catch (const std::exception& e) {
  std::fprintf(stderr, "%s\n", e.what());
  return 1;
}
