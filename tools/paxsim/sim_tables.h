// State of the virtual controller's table motion, gears and cams (sim_tables.cpp) and of its
// position compare (sim_compare.cpp).
#ifndef PAXSIM_SIM_TABLES_H
#define PAXSIM_SIM_TABLES_H

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace paxsim {

// One point of a table: seconds from the start, position relative to where the axis stood
// when the table started, and its velocity (computed for the kinds that carry none).
struct TablePoint {
  double t = 0;
  double pos = 0;
  double vel = 0;
};

enum class TableKind : uint8_t { kNone, kPvt, kPts, kPvts, kPt };

// A table as it arrives and, once started, as it plays.
struct AxisTable {
  TableKind kind = TableKind::kNone;
  int32_t expected = 0;    // points announced by the setup packet
  int16_t next_seq = 0;    // sequence the next packet must carry
  bool complete = false;   // the last packet arrived with every point
  double start_vel = 0;    // PVTS: the table-wide velocities
  double end_vel = 0;
  std::vector<TablePoint> points;
  // Playing: the start instant and position, and the piece loaded into the axis.
  bool playing = false;
  double t0 = 0;
  double base = 0;
  size_t piece = 0;
  double piece_start = 0;
};

// Gear and cam parameters kept as written, by slave axis.
struct GearState {
  std::vector<uint8_t> gear_in;      // payload of the last engage (541)
  std::vector<uint8_t> gear_in_pos;  // payload of the last position engage (544)
  uint8_t engaged = 0;
  int16_t cam_master = 0;
  uint8_t cam_mode = 0;
  int32_t cam_expected = 0;
  int16_t cam_next_seq = 0;
  std::vector<float> cam_master_pos, cam_slave_pos;
  uint8_t cam_running = 0;  // 1 once, 2 cyclic
  uint16_t follow_master = 0;
  uint8_t follow_enable = 0;
};

struct TableState {
  std::vector<AxisTable> axes;
  std::vector<GearState> gears;
};

// One compare point of a queue: one or two axes, positions in thousandths (the cycle point
// keeps its double), and what it does when reached.
struct ComparePoint {
  uint8_t axes = 1;
  uint8_t axis[2] = {};
  double pos[2] = {};
  uint8_t dir[2] = {};
  bool cycle = false;
  uint8_t action = 0;
  int32_t actpara = 0;  // action points: the output bit
  int32_t bitno = 0;    // cycle points: output, pulse length in ms and level
  int32_t cycle_ms = 0;
  uint8_t level = 0;
};

struct CompareQueue {
  uint8_t enable = 0;
  uint8_t source = 0;
  std::deque<ComparePoint> points;
  uint32_t runned = 0;
  ComparePoint current;  // the last point reached, reported until the next one
};

// One high-speed channel: its points (single points and the FIFO feed the same queue), the
// last position it saw and its progress.
struct HcmpChannel {
  std::deque<double> points;
  uint8_t fifo_mode = 0;
  bool have_last = false;
  double last = 0;
  double current = 0;
  int32_t runned = 0;
  double pin_end = -1;  // when the compare pin's pulse ends; < 0 none
};

struct Hcmp2dPoint {
  double x = 0;
  double y = 0;
  uint16_t outbit = 0;
};

struct Hcmp2dChannel {
  std::vector<uint8_t> config;  // payload of 526 from byte 10
  std::deque<Hcmp2dPoint> points;
  uint8_t fifo_mode = 0;
  Hcmp2dPoint current;
  int32_t runned = 0;
  uint16_t state = 0;
  uint32_t pwm[4] = {};  // enable, duty, frequency, number as written
};

struct CompareState {
  std::map<uint8_t, CompareQueue> queues;  // by target: axis, or 255 for the two-axis queue
  std::vector<HcmpChannel> hcmp;
  std::vector<Hcmp2dChannel> hcmp2d;
  std::map<uint16_t, std::vector<uint8_t>> ratio;  // (Crd << 8 | channel): the two doubles
};

}  // namespace paxsim

#endif
