// Serving machinery of the virtual controller: request and reply views, the command table
// each subsystem fills from its own sim_<subsystem>.cpp, setting and variable hooks, the core
// that runs a request under the state lock, and the per-link session around a Modbus slave.
#ifndef PAXSIM_SIM_CORE_H
#define PAXSIM_SIM_CORE_H

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "command/packet.h"
#include "pax/pax_slave.h"
#include "sim_state.h"

namespace paxsim {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kBadArg = 2;
inline constexpr int32_t kBusy = 4;
inline constexpr int32_t kNotSupported = 17;
inline constexpr int32_t kWrongState = 22;

// One request packet; fields are read by payload offset (packet offset 6 + at) and never
// beyond the bytes that arrived.
class Request {
 public:
  Request(const uint8_t* packet, size_t size) : view_(packet, size), packet_(packet) {}
  uint16_t command() const;
  size_t size() const { return view_.size(); }
  size_t payload_size() const { return size() - pax::kPacketHead; }
  const uint8_t* payload() const { return packet_ + pax::kPacketHead; }
  template <class T>
  bool get(size_t at, T& value) const {
    return view_.get(pax::kPacketHead + at, value);
  }
  // Reads every field in order from payload offset 0; false when any lies beyond the packet.
  template <class... T>
  bool fields(T&... values) const {
    size_t at = 0;
    return (take(at, values) && ...);
  }
  // The text at a payload offset up to its first NUL or the packet's end.
  std::string text(size_t at) const;

 private:
  template <class T>
  bool take(size_t& at, T& value) const {
    const bool ok = get(at, value);
    at += sizeof(T);
    return ok;
  }
  pax::ReplyReader view_;
  const uint8_t* packet_;
};

// The reply being built: payload from packet offset 10. A result other than 0 sends the
// head and result alone.
class Reply {
 public:
  Reply(uint8_t* buf, uint16_t command);
  template <class T>
  Reply& put(T value) {
    w_.put(value);
    return *this;
  }
  Reply& bytes(const void* data, size_t n) {
    w_.bytes(data, n);
    return *this;
  }
  // Pads with zeros up to a packet offset, for layouts whose fields stand at fixed offsets.
  Reply& at(size_t packet_offset);
  size_t room() const;  // payload bytes that still fit
  // Writes the result and the length; the length of the packet sent.
  size_t finish(int32_t result);

 private:
  uint8_t* buf_;
  uint16_t command_;
  pax::PacketWriter w_;
};

class Core;
class Session;

// Everything a command handler sees; the state lock is held while it runs.
struct Call {
  const Core& core;
  State& st;
  Session& session;
  const Request& req;
  Reply& reply;
  double now;  // simulated time of this request
};

using Handler = int32_t (*)(Call& call);

// Which controllers know a command: kNewer ones are answered 17 when playing the old levels.
enum class Since : uint8_t { kAny, kNewer };

struct Command {
  uint16_t code;
  Handler fn;
  Since since = Since::kAny;
};

// A setting served by a subsystem instead of the plain 8-byte store; std::nullopt hands the
// request to the store (an index the subsystem does not model, say).
struct SettingHook {
  std::optional<int32_t> (*read)(State& st, double now, uint16_t index, uint8_t (&value)[8]);
  std::optional<int32_t> (*write)(State& st, double now, uint16_t index, const uint8_t* value, size_t n);
};

// A family of variables that show controller state: PREFIX followed by a decimal index.
struct LiveVar {
  const char* prefix;  // upper case
  bool (*read)(State& st, double now, unsigned index, double& value);
  bool (*write)(State& st, double now, unsigned index, double value);  // false: no such index
};

// The controller: state plus the tables the subsystems registered.
class Core {
 public:
  explicit Core(const Options& options);
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Registration, during construction only.
  void add(const Command& command);
  void add(std::initializer_list<Command> commands);
  void add_setting(uint16_t id, SettingHook hook);
  void add_live_var(LiveVar var);
  // Work that follows simulated time (tables playing, compares watching their axes): runs
  // under the state lock before every request is served.
  void add_tick(void (*tick)(State& st, double now));

  // Serves one request packet into reply (room for 2044 bytes): the reply's length, or 0 for
  // a request that wants no reply.
  size_t serve(Session& session, const uint8_t* request, uint8_t* reply);

  const SettingHook* setting_hook(uint16_t id) const;
  // Every command code a subsystem registered, in no particular order.
  std::vector<uint16_t> command_codes() const;
  // The family and index a live variable name (upper case) names; nullptr when none.
  const LiveVar* live_var(const std::string& name, unsigned& index) const;

  State& state() { return st_; }
  const Options& options() const { return st_.options; }
  void log(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

 private:
  State st_;
  std::unordered_map<uint16_t, Command> commands_;
  std::unordered_map<uint16_t, SettingHook> setting_hooks_;
  std::vector<LiveVar> live_vars_;
  std::vector<void (*)(State&, double)> ticks_;
};

// One client link: a Modbus slave record fed with the bytes the link receives, replies put
// on the link through the sink. Used by one thread at a time.
class Session {
 public:
  using Sink = std::function<bool(const uint8_t* bytes, size_t n)>;
  Session(Core& core, Sink sink, unsigned id);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void feed(const uint8_t* bytes, size_t n);
  unsigned id() const { return id_; }
  State& state() { return core_.state(); }

  // The array named by the opening packet of a chunked array write.
  std::string chunk_array;
  bool chunk_open = false;
  // This link's file transfer and listing cursors (sim_files.cpp).
  FileLink files;

 private:
  static int send(strModbusSlave* slave, const uint8_t* bytes, uint32_t n);
  static int restart_gap(strModbusSlave* slave);
  static bool gap_ended(strModbusSlave* slave);
  static int custom(strModbusSlave* slave, const uint8_t* request, uint8_t* reply);
  static int set_coil(uint16_t address, uint8_t value);
  static int get_coil(uint16_t address, uint8_t* value);
  static int set_register(uint16_t address, uint16_t value);
  static int get_register(uint16_t address, uint16_t* value);

  Core& core_;
  Sink sink_;
  unsigned id_;
  std::chrono::steady_clock::time_point last_chunk_{};
  strModbusSlave slave_{};
};

// ---- subsystems: each registers its commands and sets up its state ----
// A new subsystem lives in sim_<name>.cpp: install_<name> sizes its part of State (declared
// in sim_state.h) and registers its handlers with core.add({{code, handler}, ...}), settings
// it models with core.add_setting and variable families with core.add_live_var. Declare the
// installer here and list it in kSubsystems (sim_core.cpp). A handler reads the request with
// c.req, appends the reply payload to c.reply and returns the result code; it runs under the
// state lock, at the simulated time c.now.
void install_board(Core& core, State& st);
void install_settings(Core& core, State& st);
void install_vars(Core& core, State& st);
void install_motion(Core& core, State& st);
void install_io(Core& core, State& st);
void install_analog(Core& core, State& st);
void install_registers(Core& core, State& st);
void install_persistent(Core& core, State& st);
void install_files(Core& core, State& st);
void install_homing(Core& core, State& st);
void install_signals(Core& core, State& st);
void install_fiveaxis(Core& core, State& st);
void install_data_trace(Core& core, State& st);
void install_aux(Core& core, State& st);
void install_coord(Core& core, State& st);
void install_axis_inputs(Core& core, State& st);
void install_fieldbus(Core& core, State& st);
void install_tables(Core& core, State& st);
void install_compare(Core& core, State& st);

// ---- served by the subsystems to others (state lock held) ----
// The controller axis of a number; nullptr past the last.
Axis* axis_at(State& st, uint32_t n);
// The model row of a firmware id (the catch-all row for ids the table does not list).
const ModelRow& model_row(uint16_t firmware_id);
// The plain settings store: the 8 bytes of (id, index), zeros when never written.
std::array<uint8_t, 8> stored_setting(const State& st, uint16_t id, uint16_t index);
// Writes n (at most 8) value bytes of (id, index) into the plain store, zero-padded.
void store_setting(State& st, uint16_t id, uint16_t index, const uint8_t* value, size_t n);
// Register hooks of the Modbus functions: 0, or non-zero for an address nothing answers.
int coil_read(State& st, double now, uint16_t address, uint8_t& value);
int coil_write(State& st, double now, uint16_t address, uint8_t value);
int register_read(State& st, double now, uint16_t address, uint16_t& value);
int register_write(State& st, double now, uint16_t address, uint16_t value);
// Moves the continuous lists on to the simulated time now (sim_coord.cpp).
void advance_coords(State& st, double now);
// Done state and stops of coordinate system crd, motion target 0x80 + crd.
bool coord_done(State& st, double now, unsigned crd);
void coord_stop(State& st, double now, unsigned crd);
// Runs a command block written to the extension module, if one waits.
void run_module_command(State& st, double now);
// Inputs from outside (the simulator's API and the live variables) and output levels, numbered
// as the library numbers them: past the controller's own come the extension module's.
bool set_input_level(State& st, double now, unsigned bit, bool level);
bool output_level(State& st, double now, unsigned bit, bool& level);
bool set_analog_level(State& st, unsigned channel, double volts);
// A configuration kept as written by command (sim_signals.cpp) under its key; nullptr before
// any was written.
const std::vector<uint8_t>* held_config(const State& st, uint16_t command, uint32_t key);
// Events for the latch channels and the exact stop (sim_axis_inputs.cpp): a rising edge of an
// axis's latch input, and a controller input that changed level.
void latch_channels_fire(State& st, double now, unsigned axis);
void input_changed(State& st, double now, unsigned bit, bool level);

// Values of a profile-style packet: n f32 or n f64 from payload offset at to the packet's end;
// false for any other length or a value that is not finite.
bool get_reals(const Request& req, size_t at, double* v, size_t n);
// The counted reply of such values: n f64 (two words each) for the newer levels, else n f32.
void put_reals(Call& c, const double* v, size_t n);

// The value bytes of a typed field, for setting hooks.
template <class T>
void put_value(uint8_t (&value)[8], T v) {
  static_assert(sizeof(T) <= 8);
  std::memset(value, 0, sizeof value);
  std::memcpy(value, &v, sizeof v);
}
template <class T>
T get_value(const uint8_t* value) {
  T v;
  std::memcpy(&v, value, sizeof v);
  return v;
}

}  // namespace paxsim

#endif
