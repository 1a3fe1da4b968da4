// Continuous lists of the virtual controller: per coordinate system a queue of path
// segments with a capacity, run state and current mark, executed in simulated time along
// their geometry (lines, arcs in the plane of the first two axes, delays).
#ifndef PAXSIM_SIM_COORD_H
#define PAXSIM_SIM_COORD_H

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace paxsim {

inline constexpr unsigned kCoordSystems = 16;
inline constexpr size_t kListCapacity = 2000;  // segment slots of one list

// One queued entry: its axes move from start to end in duration seconds, the first two
// along an arc when sweep is not 0.
struct PathSegment {
  std::vector<uint8_t> axes;
  std::vector<double> start;
  std::vector<double> end;
  double cx = 0, cy = 0, radius = 0, a0 = 0, sweep = 0;  // arc in the plane of axes 0 and 1
  double length = 0;
  double delay = 0;  // seconds of a dwell
  int32_t mark = 0;
};

struct CoordList {
  bool open = false;
  bool closed = false;
  bool running = false;
  bool paused = false;
  std::vector<uint8_t> axes;
  std::array<double, 64> tail{};  // where the last queued segment ends, per axis
  std::deque<PathSegment> queue;
  double elapsed = 0;  // seconds spent in the front segment
  int32_t mark = 0;    // mark of the running (or last finished) segment
  double max_vel = 100;
  double min_vel = 0, stop_vel = 0, acc = 0.1, dec = 0.1;
  bool rate_form = false;
  uint64_t executed = 0;  // segments finished since start-up
};

struct CoordState {
  std::array<CoordList, kCoordSystems> lists{};
  double last = 0;        // simulated time the lists were last advanced to
  uint64_t requests = 0;  // requests served since start-up (each advances the lists once)
};

}  // namespace paxsim

#endif
