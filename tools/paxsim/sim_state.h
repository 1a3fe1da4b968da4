// The virtual controller's state: one object behind one mutex, shared by every client link.
// Each subsystem keeps its part here and sets it up when it is installed.
#ifndef PAXSIM_SIM_STATE_H
#define PAXSIM_SIM_STATE_H

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim.h"
#include "sim_extras.h"
#include "sim_coord.h"
#include "sim_files.h"
#include "sim_motion.h"
#include "sim_tables.h"

namespace paxsim {

// Simulated seconds since start: the monotonic clock times the time scale, or a manual
// clock that only advance() moves.
class Clock {
 public:
  void start(const Options& options);
  double now() const;
  void advance(double seconds);
  bool instant() const { return instant_; }

 private:
  std::chrono::steady_clock::time_point origin_{};
  double scale_ = 1.0;
  bool manual_ = false;
  bool instant_ = false;
  double manual_now_ = 0;
};

// What one model of the family has.
struct ModelRow {
  uint16_t firmware_id;
  uint8_t axes;
  uint16_t inputs;
  uint16_t outputs;
  uint8_t coords;
};

struct BoardState {
  ModelRow model{};
  uint32_t software_id = 0;
  uint32_t hardware_id = 0;
  uint32_t version = 0;  // the firmware date
  uint32_t controller_id = 0;
  uint64_t serial = 0;
};

inline constexpr unsigned kAnalogInputs = 4;
inline constexpr unsigned kAnalogOutputs = 2;
inline constexpr unsigned kPwmChannels = 8;

struct Pwm {
  float duty = 0;
  uint32_t milli_hz = 0;
  uint16_t pulses = 0;  // pulse count of the last counted output
  uint8_t forced_level = 0;
};

struct IoState {
  std::vector<uint8_t> inputs;   // levels, 0 or 1
  std::vector<uint8_t> outputs;
  std::vector<double> pulse_end;  // per output: simulated time its pulse ends, < 0 none
  std::vector<int64_t> counts;    // per input: counting-input value
  std::array<double, kAnalogInputs> ain{};  // volts
  std::array<int32_t, kAnalogOutputs> da_mv{};
  std::array<Pwm, kPwmChannels> pwm{};
  std::map<uint16_t, float> float_slots;  // slots that no channel above backs
  // Values the controller only keeps and gives back: request bytes by (command, channel).
  std::map<uint32_t, std::vector<uint8_t>> held;
};

// Holding registers and coils as a plain store, overlaid by the extension module.
// (Zeroed blocks rather than vectors: a vector fills its elements one by one, which an
// instrumented build of the controller pays for on every start.)
struct RegisterState {
  std::unique_ptr<uint16_t[]> holding = std::make_unique<uint16_t[]>(65536);
  std::unique_ptr<uint8_t[]> coils = std::make_unique<uint8_t[]>(65536);
};

inline constexpr unsigned kExtBlockRegs = 64;  // registers 1 .. 64: command block and results

struct ExtState {
  bool present = false;
  std::array<uint16_t, kExtBlockRegs> block{};  // block[i] is register 1 + i
  bool pending = false;                         // a command was written and awaits running
  std::vector<Axis> axes;
  std::vector<uint8_t> inputs;
  std::vector<uint8_t> outputs;
  // Parameter registers of the configuration blocks, by (code, axis).
  std::map<uint32_t, std::vector<uint16_t>> config;
};

inline constexpr unsigned kAxisSignals = 14;  // signal numbers 0 .. 13 of an axis

// One entry of the axis IO map: the input that stands for a signal.
struct IoMapEntry {
  uint8_t wire_type = 0;
  uint16_t index = 0;
  uint32_t filter_ms = 0;
};

// Axis signals and the configuration the controller keeps as written (sim_signals.cpp).
struct AxisConfigState {
  std::vector<std::array<uint8_t, kAxisSignals>> levels;  // per axis: raw level of each signal
  std::map<uint32_t, IoMapEntry> io_map;                   // (axis << 16 | IO type << 8 | index)
  std::map<uint64_t, std::vector<uint8_t>> held;           // (command << 32 | key): value bytes
  std::vector<Latch> input_latch;                          // per axis: the latch input's capture
  std::vector<uint8_t> latch_input;                        // per axis: its level
};

// The handwheel, the latch channels' captures and the exact stop of each axis
// (sim_axis_inputs.cpp).
struct ExactStop {
  uint8_t enable = 0, logic = 0, action = 0, dir = 0;
  std::vector<uint8_t> inputs;
};
struct AxisInputsState {
  bool handwheel_running = false;
  uint8_t handwheel_value = 0;  // the byte of the last start
  int64_t handwheel_pulses = 0;
  std::array<uint8_t, 3> handwheel_input{};
  std::map<uint32_t, std::vector<double>> captures;  // (soft << 31 | latch << 16 | axis): values
  std::vector<ExactStop> exact_stop;                 // per axis
};

// One slave of the virtual fieldbus: its identity, its state machine state and what was
// written to its object dictionary and registers (sim_fieldbus.cpp).
struct BusSlave {
  BusSlaveIdentity identity;
  uint16_t state = 1;                              // 1 INIT, 2 PRE-OP, 3 BOOT, 4 SAFE-OP, 8 OP
  std::map<uint32_t, uint32_t> objects;            // (index << 8 | sub-index): numeric value
  std::map<uint32_t, std::vector<uint8_t>> blocks;  // (index << 8 | sub-index): byte blocks
  std::map<uint16_t, uint8_t> registers;           // register offset: byte
};

struct FieldbusState {
  std::vector<BusSlave> slaves;
  std::map<uint32_t, uint32_t> master_objects;  // (port << 24 | index << 8 | sub-index)
  std::vector<uint8_t> enabled;                 // per axis: the power stage is enabled
  uint32_t cycle_us = 1000;
  uint32_t cycle_ratio = 1;
};

struct State {
  std::mutex mu;  // held for every request served and every outside call
  Options options;
  Clock clock;
  BoardState board;
  std::unordered_map<uint32_t, std::array<uint8_t, 8>> settings;  // (id << 16 | index)
  std::map<std::string, std::vector<int64_t>> vars;               // upper-case names
  std::vector<Axis> axes;
  IoState io;
  RegisterState regs;
  ExtState ext;
  std::vector<uint8_t> persistent;
  FileState files;
  AxisConfigState config;
  ExtrasState extras;
  CoordState coord;
  AxisInputsState axis_inputs;
  FieldbusState bus;
  TableState tables;
  CompareState compare;
};

}  // namespace paxsim

#endif
