// State of the virtual controller's further features: the five-axis model, the data
// recorders (object trace and axis trace) and the auxiliary services (sim_fiveaxis.cpp,
// sim_data_trace.cpp, sim_aux.cpp).
#ifndef PAXSIM_SIM_EXTRAS_H
#define PAXSIM_SIM_EXTRAS_H

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace paxsim {

// One object of the object trace, as configured.
struct TraceObject {
  int32_t data_type = 0;  // 1 command position, 2 encoder position, 3 speed (x 1000), else 0
  uint32_t data_index = 0;  // the axis
  uint32_t data_sub_index = 0;
  int32_t slave_id = 0;
  int32_t data_bytes = 4;  // 1, 2, 4 or 8
};

struct ObjectTrace {
  uint32_t config[8] = {};  // the words of the configuration as written
  std::vector<TraceObject> objects;
  bool running = false;
  bool triggered = false;
  bool lost = false;
  double start = 0;
  uint64_t taken = 0;  // samples taken since the start: sample k stands at start + k cycles
  std::deque<std::vector<uint8_t>> samples;  // one entry per cycle: every object's bytes
};

// One axis-trace record: the time in ms since the start, command and encoder position, speed.
struct AxisRecord {
  int32_t ms = 0;
  float command = 0;
  float encoder = 0;
  float speed = 0;
};

struct AxisTrace {
  uint8_t source = 0;
  bool running = false;
  double start = 0;
  uint64_t taken = 0;  // records taken since the start: record k stands at start + k periods
  std::vector<uint16_t> axes;
  std::vector<std::deque<AxisRecord>> records;  // per listed axis
};

struct ExtrasState {
  // Values kept as written: (command << 32 | key) -> value bytes.
  std::map<uint64_t, std::vector<uint8_t>> held;
  ObjectTrace object_trace;
  AxisTrace axis_trace;
  // The controller's serial ports: what is written to a port comes back on its reads.
  std::map<uint16_t, std::deque<uint8_t>> com;
};

}  // namespace paxsim

#endif
