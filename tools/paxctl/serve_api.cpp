// paxctl serve: the shared poll cycle, the snapshots it publishes and the checked,
// serialised commands of the console.
#include "serve_api.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <sstream>

#include "report.h"

namespace paxctl::console {
namespace {

using Clock = std::chrono::steady_clock;

// One poll thread reads the controller in small steps and publishes the result as a JSON text that
// all viewers share. HTTP threads run the commands: each checks its JSON, then takes
// command_mutex_, which also guards the jogs and the queue of urgent reads. A command never
// updates the axis table; it queues a slot that the poll thread reads soon after. Jogs live on a
// lease that must be renewed, and they end when it lapses, when their viewer leaves or when the
// console stops.
constexpr uint16_t kAllAxes = 255;
// Sets the size of the batch buffer and caps the number of axes polled and shown.
constexpr size_t kMaxAxes = 64;
constexpr double kMaxTravel = 1e9;  // user units; anything larger is a typing error
constexpr uint16_t kDecelerate = 0;

// The IO status word's bits the table shows.
struct IoBit {
  // The key in the published axis row; the number beside it is the shift applied to the status
  // word.
  const char* name;
  int bit;
};
constexpr IoBit kIoBits[] = {{"alarm", 0}, {"limit2", 1}, {"limit1", 2}, {"home", 4}, {"slow", 5}, {"inp", 8}};

// The stream's default six digits keep limits short: 1e9 prints as 1e+09.
std::string number_text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Reads body[key] as a whole number from low to high; the error text, when there is one,
// names the key and the allowed range.
bool whole_number(const Json& body, const char* key, int64_t low, int64_t high, int64_t& value, std::string& error) {
  auto it = body.find(key);
  std::string range = " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  if (it == body.end()) {
    error = std::string("\"") + key + "\" is missing: it" + range;
    return false;
  }
  // is_number_integer is also true for unsigned values, so this test comes first. Comparing
  // unsigned with high before the cast keeps a huge number from wrapping to a negative one; high
  // itself must not be negative.
  if (it->is_number_unsigned()) {
    uint64_t v = it->get<uint64_t>();
    if (v <= static_cast<uint64_t>(high) && static_cast<int64_t>(v) >= low) {
      value = static_cast<int64_t>(v);
      return true;
    }
  } else if (it->is_number_integer()) {
    // Signed values such as -1 arrive here.
    int64_t v = it->get<int64_t>();
    if (v >= low && v <= high) {
      value = v;
      return true;
    }
  }
  // Fractions and strings land here too, as does 5.0, which is not stored as an integer. Example:
  // "axis" must be a whole number from 0 to 3, not 7.
  error = std::string("\"") + key + "\"" + range + ", not " + it->dump();
  return false;
}

bool finite_number(const Json& body, const char* key, double limit, double& value, std::string& error) {
  // at throws on a missing key, so the caller checks that the key is there.
  const Json& v = body.at(key);
  // The type test must stay first, because get<double> throws on a string.
  if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > limit) {
    error = std::string("\"") + key + "\" must be a finite number from " + number_text(-limit) + " to " +
            number_text(limit) + ", not " + v.dump();
    return false;
  }
  value = v.get<double>();
  return true;
}

// Axis numbers the console accepts: the controller's own axes from the card record.
bool axis_of(const Json& body, const strCardHandle& card, uint16_t& axis, std::string& error) {
  int64_t value = 0;
  // Without this test axis_count - 1 would be -1, which whole_number cannot take as its upper
  // limit.
  if (card.axis_count == 0) {
    error = "the controller has no axes";
    return false;
  }
  if (!whole_number(body, "axis", 0, card.axis_count - 1, value, error)) return false;
  axis = static_cast<uint16_t>(value);
  return true;
}

uint64_t random_id() {
  std::random_device device;
  // 53 bits: the page's numbers hold them exactly.
  return ((static_cast<uint64_t>(device()) << 32) | device()) & ((uint64_t{1} << 53) - 1);
}

const char* bus_name(uint32_t kind) {
  switch (kind) {
    case 1: return "EtherCAT";
    case 2: return "RTEX";
    case 3: return "none";
    default: return "unknown";
  }
}

Json card_json(const strCardHandle& card, const std::string& link) {
  Json levels = Json::object();
  const std::pair<int, const char*> kLevels[] = {
      {PAX_IO_MAP_LEVEL, "io map"},           {PAX_PROFILE_LEVEL, "profile"},
      {PAX_EXTRA_ENCODER_LEVEL, "extra encoder"}, {PAX_CONTI_IO_LEVEL, "conti io"},
      {PAX_CONTI_PATH_IO_LEVEL, "conti path io"}, {PAX_INTERP_LEVEL, "interp"},
      {PAX_EXT_CARD_LEVEL, "ext card"},
  };
  for (const auto& [word, name] : kLevels) levels[name] = card.card_info[word];
  return {
      {"link", link},
      {"firmware_id", card.firmware_id},
      {"hardware_id", card.hardware_id},
      {"firmware_date", card.firmware_date},
      {"basic_version", card.basic_version},
      {"bus", bus_name(card.bus_kind)},
      {"axis_count", card.axis_count},
      {"local_axis_count", card.local_axis_count},
      {"net_axis_count", card.net_axis_count},
      {"input_count", card.input_count},
      {"output_count", card.output_count},
      {"coord_count", card.coord_count},
      {"levels", levels},
  };
}

Json bits_json(const std::vector<uint64_t>& ports, uint16_t count) {
  Json bits = Json::array();
  for (uint32_t bit = 0; bit < count; ++bit) {
    // Bit 37 is bit 5 of port 1. A bit whose port is not in the vector shows as 0.
    const uint32_t port = bit / 32;
    bits.push_back(port < ports.size() ? static_cast<int>((ports[port] >> (bit % 32)) & 1) : 0);
  }
  return bits;
}

}  // namespace

Reply bad_request(const std::string& message) { return {400, {{"error", message}}}; }

// Reports the controller's answer, success or failure. Commands send it with HTTP status 200, so a
// client has to look at "code" to learn whether the call worked.
Json call_result(int code, const std::string& call) {
  return {{"code", code}, {"meaning", result_meaning(code)}, {"call", call}};
}

// Port counts round up to whole 32-bit words: 33 inputs need 2 ports, 0 inputs need none.
// Publishing here gives readers a snapshot before the poll thread exists.
Console::Console(uint16_t connect_no, const strCardHandle& card, std::string link_text, uint32_t period_ms)
    : connect_no_(connect_no),
      card_(card),
      link_text_(std::move(link_text)),
      period_(period_ms),
      axes_(std::min<size_t>(card.axis_count, kMaxAxes)),
      in_ports_((card.input_count + 31) / 32),
      out_ports_((card.output_count + 31) / 32),
      next_viewer_(random_id()) {
  publish();
}

// A std::thread destroyed while joinable ends the program, so the poller is joined here if nobody
// called stop.
Console::~Console() { stop(); }

void Console::start() {
  // Set before the thread starts, or run could find it false and return at once.
  running_ = true;
  poller_ = std::thread([this] { run(); });
}

void Console::stop() {
  // The exchange lets one caller through; a second stop, such as the destructor's, returns at
  // once.
  if (!running_.exchange(false)) return;
  {
    // Locking and unlocking closes a gap: a waiter that saw running_ still true is asleep by the
    // time the lock is free, so the notify below reaches it. The snapshot lock does the same for
    // viewers.
    std::lock_guard<std::mutex> lock(wake_mutex_);
  }
  wake_.notify_all();
  {
    std::lock_guard<std::mutex> lock(snapshot_mutex_);
  }
  snapshot_changed_.notify_all();
  // Joined before command_mutex_ is taken, because the poller needs that mutex to finish its
  // cycle.
  poller_.join();
  std::lock_guard<std::mutex> lock(command_mutex_);
  for (auto it = jogs_.begin(); it != jogs_.end();) {
    uint16_t axis = it->first;
    // Moves on before stop_jog_locked erases the entry the iterator stood on.
    ++it;
    stop_jog_locked(axis);
  }
}

template <typename F>
int Console::exchange(F&& call) {
  ++exchanges_;
  return static_cast<int>(call());
}

void Console::run() {
  auto next = Clock::now();
  while (running_) {
    // Lapsed jogs end before publish, so the snapshot no longer lists them. The cycle count rises
    // after the poll, so poll_once sees 0 the first time.
    poll_once();
    end_lapsed_jogs();
    ++cycles_;
    publish();
    next += period_;
    const auto now = Clock::now();
    if (next < now) next = now;  // a slow controller: skip, do not catch up in a burst
    // Between cycles, wake at the end of each jog's lease, so a press that is no longer
    // renewed ends when its lease does, not up to a cycle later.
    for (;;) {
      auto wake = next;
      // Read before the jogs are scanned. A jog added after the scan changes the counter, so the
      // wait returns at once and the loop works out a new wake time.
      const uint64_t seen = jogs_started_.load();
      {
        std::lock_guard<std::mutex> lock(command_mutex_);
        for (const auto& [axis, jog] : jogs_) wake = std::min(wake, jog.until);
      }
      {
        std::unique_lock<std::mutex> lock(wake_mutex_);
        wake_.wait_until(lock, wake, [&] { return !running_ || jogs_started_.load() != seen; });
      }
      // With a 200 ms period and a lease that ends after 50 ms, the thread wakes at 50, ends the
      // jog and then waits for the rest of the cycle.
      if (!running_ || Clock::now() >= next) break;
      end_lapsed_jogs();
    }
  }
}

// Each cycle: the command positions and speeds of every axis in one batched read each, then
// one read more: every other cycle the encoders of every axis (batched), else one of the
// things that change less often, in turn (the IO ports and, per axis, the done state, stop
// reason and IO status word). An axis a command has just touched has its done state read
// first, and a moving one has it read in every fourth cycle.
void Console::poll_once() {
  const uint16_t n = static_cast<uint16_t>(axes_.size());
  // One buffer serves each batched read. It is copied out only when the call succeeds, so after a
  // failure the axes keep their last good values.
  double values[kMaxAxes] = {};
  auto record = [this](int code, const char* call) {
    // Holds the latest failure; a later success does not clear it.
    if (code != 0) last_error_ = call_result(code, call);
  };
  int code = exchange([&] { return pax_get_position_unit(connect_no_, kAllAxes, values); });
  record(code, "pax_get_position_unit(255)");
  if (code == 0)
    for (uint16_t a = 0; a < n; ++a) axes_[a].command = values[a];
  code = exchange([&] { return pax_read_current_speed_unit(connect_no_, kAllAxes, values); });
  record(code, "pax_read_current_speed_unit(255)");
  if (code == 0)
    for (uint16_t a = 0; a < n; ++a) axes_[a].speed = values[a];

  // Slots are numbered input ports first, then output ports, then three per axis. One port of each
  // kind and 4 axes make 1 + 1 + 12 = 14.
  const size_t slots = in_ports_.size() + out_ports_.size() + 3 * axes_.size();
  // With nothing to read, the modulo below would divide by zero.
  if (slots == 0) return;
  std::optional<size_t> slot;
  {
    std::lock_guard<std::mutex> lock(command_mutex_);
    // One urgent slot is taken per cycle, ahead of the encoder read; after a stop of 4 axes the
    // done states need 4 cycles.
    if (!urgent_.empty()) {
      slot = urgent_.front();
      urgent_.erase(urgent_.begin());
    }
  }
  if (!slot && cycles_ % 2 == 1) {
    code = exchange([&] { return pax_get_encoder_unit(connect_no_, kAllAxes, values); });
    record(code, "pax_get_encoder_unit(255)");
    if (code == 0)
      for (uint16_t a = 0; a < n; ++a) axes_[a].encoder = values[a];
    return;
  }
  if (!slot && cycles_ % 4 == 0) {
    // Half the remaining cycles go to a moving axis, so the end of a move shows soon.
    for (uint16_t k = 0; k < n; ++k) {
      // The starting axis shifts every fourth cycle so that several moving axes take turns. In
      // cycle 8 with 4 axes the search goes 2, 3, 0, 1.
      auto a = static_cast<uint16_t>((cycles_ / 4 + k) % n);
      if (axes_[a].done == 0) {
        slot = done_slot(a);
        break;
      }
    }
  }
  if (slot) {
    read_slot(*slot);
    return;
  }
  // The position advances only on its own turns, so urgent reads and moving axes delay the round
  // but skip nothing. With 14 slots and all axes at rest, a full round takes 28 cycles.
  read_slot(next_slot_);
  next_slot_ = (next_slot_ + 1) % slots;
}

// The caller holds command_mutex_. A slot already waiting is not queued twice, so repeated
// commands cannot make the queue grow.
void Console::mark_stale(size_t slot) {
  if (std::find(urgent_.begin(), urgent_.end(), slot) == urgent_.end()) urgent_.push_back(slot);
}

// Must match the layout read_slot takes apart. With one port of each kind, axis 2 gives 1 + 1 + 6
// = 8.
size_t Console::done_slot(uint16_t axis) const { return in_ports_.size() + out_ports_.size() + 3 * size_t{axis}; }

// Takes the slot number apart by subtracting each group's size. With one port of each kind, slot 9
// leaves 7 for the axes: 7 / 3 is axis 2 and 7 % 3 is 1, its stop reason.
void Console::read_slot(size_t slot) {
  auto record = [this](int code, const char* call) {
    if (code != 0) last_error_ = call_result(code, call);
  };
  if (slot < in_ports_.size()) {
    auto port = static_cast<uint16_t>(slot);
    record(exchange([&] { return pax_read_inport_ex(connect_no_, port, &in_ports_[port]); }), "pax_read_inport_ex");
    return;
  }
  slot -= in_ports_.size();
  if (slot < out_ports_.size()) {
    auto port = static_cast<uint16_t>(slot);
    record(exchange([&] { return pax_read_outport_ex(connect_no_, port, &out_ports_[port]); }), "pax_read_outport_ex");
    return;
  }
  slot -= out_ports_.size();
  auto axis = static_cast<uint16_t>(slot / 3);
  AxisView& view = axes_[axis];
  switch (slot % 3) {
    case 0: {
      uint16_t done = 0;
      int code = exchange([&] { return pax_check_done_ex(connect_no_, axis, &done); });
      record(code, "pax_check_done_ex");
      if (code == 0) view.done = done;
      break;
    }
    case 1: {
      long reason = 0;
      int code = exchange([&] { return pax_get_stop_reason(connect_no_, axis, &reason); });
      record(code, "pax_get_stop_reason");
      if (code == 0) view.stop_reason = reason;
      break;
    }
    default: {
      uint64_t word = 0;
      int code = exchange([&] { return pax_axis_io_status_ex(connect_no_, axis, &word); });
      record(code, "pax_axis_io_status_ex");
      // Stored signed because publish takes a negative value to mean there is no status to show.
      if (code == 0) view.io_status = static_cast<int64_t>(word);
      break;
    }
  }
}

// Runs in the constructor and then on the poll thread, the same thread that writes the axis and
// port values, so those need no lock.
void Console::publish() {
  Json axes = Json::array();
  for (size_t a = 0; a < axes_.size(); ++a) {
    const AxisView& v = axes_[a];
    Json row = {{"axis", a},          {"command", v.command},         {"encoder", v.encoder},
                {"speed", v.speed},   {"done", v.done},               {"stop_reason", v.stop_reason},
                {"io", v.io_status}};
    // A status of 18 has bits 1 and 4 set, so limit2 and home show 1 and the others 0. A negative
    // status gives null for each name.
    for (const IoBit& bit : kIoBits)
      row[bit.name] = v.io_status < 0 ? Json(nullptr) : Json((v.io_status >> bit.bit) & 1);
    axes.push_back(row);
  }
  Json jogs = Json::array();
  {
    // Released before the snapshot lock is taken, so readers of the snapshot never wait behind a
    // command's exchange with the controller.
    std::lock_guard<std::mutex> lock(command_mutex_);
    for (const auto& [axis, jog] : jogs_) jogs.push_back({{"axis", axis}, {"dir", jog.dir ? "+" : "-"}});
  }
  std::lock_guard<std::mutex> lock(snapshot_mutex_);
  Json state = {
      {"seq", seq_ + 1},
      {"card", card_json(card_, link_text_)},
      {"axes", axes},
      {"inputs", bits_json(in_ports_, card_.input_count)},
      {"outputs", bits_json(out_ports_, card_.output_count)},
      {"jogs", jogs},
      {"viewers", viewer_count()},
      {"exchanges", exchanges_.load()},
      {"cycles", cycles_.load()},
      {"period_ms", period_.count()},
      {"poll_error", last_error_},
  };
  // A new string replaces the pointer and the old text is left alone, so a stream can go on
  // sending it without a lock.
  snapshot_ = std::make_shared<const std::string>(state.dump());
  ++seq_;
  snapshot_changed_.notify_all();
}

std::shared_ptr<const std::string> Console::snapshot() const {
  std::lock_guard<std::mutex> lock(snapshot_mutex_);
  return snapshot_;
}

std::shared_ptr<const std::string> Console::wait_snapshot(uint64_t after, std::chrono::milliseconds timeout,
                                                          uint64_t* seq) {
  std::unique_lock<std::mutex> lock(snapshot_mutex_);
  // Null means a time-out or a stopped console, and *seq is then left as it was.
  if (!snapshot_changed_.wait_for(lock, timeout, [&] { return seq_ > after || !running_; })) return nullptr;
  if (seq_ <= after) return nullptr;
  *seq = seq_;
  return snapshot_;
}

uint64_t Console::open_viewer() {
  // Hands out the id drawn earlier and draws the next one. From here until close_viewer the id is
  // accepted by jog.
  std::lock_guard<std::mutex> lock(viewer_mutex_);
  uint64_t id = next_viewer_;
  next_viewer_ = random_id();
  viewers_[id] = true;
  return id;
}

void Console::close_viewer(uint64_t viewer) {
  {
    // The id goes first, so later jog requests with it are refused. A request that passed its
    // check just before can still start a jog, which then ends with its lease.
    std::lock_guard<std::mutex> lock(viewer_mutex_);
    viewers_.erase(viewer);
  }
  std::lock_guard<std::mutex> lock(command_mutex_);
  for (auto it = jogs_.begin(); it != jogs_.end();) {
    uint16_t axis = it->first;
    bool owned = it->second.viewer == viewer;
    ++it;
    if (owned) stop_jog_locked(axis);
  }
}

size_t Console::viewer_count() const {
  std::lock_guard<std::mutex> lock(viewer_mutex_);
  return viewers_.size();
}

// The caller holds command_mutex_. This removes the entry from jogs_, so a loop over the map must
// step past it first.
void Console::stop_jog_locked(uint16_t axis) {
  exchange([&] { return pax_stop(connect_no_, axis, kDecelerate); });
  jogs_.erase(axis);
  mark_stale(done_slot(axis));
}

void Console::end_lapsed_jogs() {
  const auto now = Clock::now();
  std::lock_guard<std::mutex> lock(command_mutex_);
  for (auto it = jogs_.begin(); it != jogs_.end();) {
    uint16_t axis = it->first;
    bool lapsed = it->second.until < now;
    ++it;
    if (lapsed) stop_jog_locked(axis);
  }
}

Reply Console::move(const Json& body) {
  std::string error;
  uint16_t axis = 0;
  if (!axis_of(body, card_, axis, error)) return bad_request(error);
  const bool by = body.contains("distance");
  const bool to = body.contains("position");
  // Equal means both keys or neither, and each case is refused.
  if (by == to) return bad_request("a move takes either \"distance\" or \"position\"");
  double value = 0;
  if (!finite_number(body, by ? "distance" : "position", kMaxTravel, value, error)) return bad_request(error);
  // The key chosen sets the mode: "distance" sends 0, "position" sends 1.
  const uint16_t mode = by ? 0 : 1;
  std::lock_guard<std::mutex> lock(command_mutex_);
  // Tested under the lock, so no jog can start between this check and the move.
  if (jogs_.count(axis)) return {409, {{"error", "axis " + std::to_string(axis) + " is jogging"}}};
  int code = exchange([&] { return pax_pmove_unit(connect_no_, axis, value, mode); });
  mark_stale(done_slot(axis));
  return {200, call_result(code, describe_call("pax_pmove_unit", connect_no_, axis, value, mode))};
}

Reply Console::jog(const Json& body) {
  std::string error;
  uint16_t axis = 0;
  if (!axis_of(body, card_, axis, error)) return bad_request(error);
  auto dir_it = body.find("dir");
  if (dir_it == body.end() || !dir_it->is_string() || (*dir_it != "+" && *dir_it != "-"))
    return bad_request("\"dir\" must be \"+\" or \"-\"");
  const uint16_t dir = *dir_it == "+" ? 1 : 0;
  int64_t viewer = 0;
  // The upper limit matches the 53-bit ids that random_id makes.
  if (!whole_number(body, "viewer", 0, (int64_t{1} << 53) - 1, viewer, error))
    return bad_request(error + " (the id the event stream sent first; a jog lives as long as its stream)");
  {
    // This lock is dropped before command_mutex_ is taken, so the two are never held together
    // here.
    std::lock_guard<std::mutex> lock(viewer_mutex_);
    if (!viewers_.count(static_cast<uint64_t>(viewer))) return bad_request("no open event stream has that viewer id");
  }
  // Set before waiting for the lock, so time spent behind another command counts against the
  // lease.
  const auto until = Clock::now() + kJogLease;
  std::lock_guard<std::mutex> lock(command_mutex_);
  auto it = jogs_.find(axis);
  if (it != jogs_.end()) {
    // Only the same viewer with the same direction may renew; anything else gets a 409 and the
    // running jog is untouched.
    if (it->second.viewer != static_cast<uint64_t>(viewer) || it->second.dir != dir)
      return {409, {{"error", "axis " + std::to_string(axis) + " already jogs for another press"}}};
    it->second.until = until;  // a renewal: the press goes on, nothing to send
    Json result = call_result(0, "renewal");
    result["renewed"] = true;
    return {200, result};
  }
  int code = exchange([&] { return pax_vmove(connect_no_, axis, dir); });
  // A refused start leaves no entry, so there is no lease to watch and the next press tries again.
  if (code == 0) {
    jogs_[axis] = {static_cast<uint64_t>(viewer), dir, until};
    {
      // The counter changes under the poll thread's wait mutex, so the change cannot slip in
      // between its test and its sleep.
      std::lock_guard<std::mutex> wake_lock(wake_mutex_);
      ++jogs_started_;
    }
    wake_.notify_all();  // its lease may end before the next cycle
  }
  mark_stale(done_slot(axis));
  return {200, call_result(code, describe_call("pax_vmove", connect_no_, axis, dir))};
}

Reply Console::jog_stop(const Json& body) {
  std::string error;
  uint16_t axis = 0;
  if (!axis_of(body, card_, axis, error)) return bad_request(error);
  std::lock_guard<std::mutex> lock(command_mutex_);
  // No viewer id is asked for, and the stop is sent even when no jog is recorded.
  jogs_.erase(axis);
  int code = exchange([&] { return pax_stop(connect_no_, axis, kDecelerate); });
  mark_stale(done_slot(axis));
  return {200, call_result(code, describe_call("pax_stop", connect_no_, axis, kDecelerate))};
}

Reply Console::out(const Json& body) {
  std::string error;
  // Comes first because output_count - 1 is the upper limit of the bit check.
  if (card_.output_count == 0) return bad_request("the controller has no outputs");
  int64_t bit = 0;
  int64_t level = 0;
  if (!whole_number(body, "bit", 0, card_.output_count - 1, bit, error)) return bad_request(error);
  if (!whole_number(body, "level", 0, 1, level, error)) return bad_request(error);
  auto b = static_cast<uint16_t>(bit);
  auto l = static_cast<uint16_t>(level);
  std::lock_guard<std::mutex> lock(command_mutex_);
  int code = exchange([&] { return pax_write_outbit(connect_no_, b, l); });
  mark_stale(in_ports_.size() + b / 32);  // its port is read back next
  return {200, call_result(code, describe_call("pax_write_outbit", connect_no_, b, l))};
}

Reply Console::stop_all() {
  std::lock_guard<std::mutex> lock(command_mutex_);
  // The stop covers the whole connection, so no jog entry may remain for a later lapse to act on.
  jogs_.clear();
  int code = exchange([&] { return pax_emg_stop(connect_no_); });
  // Each axis gets its done state read again, one per cycle, so the page learns which have come to
  // rest.
  for (uint16_t a = 0; a < axes_.size(); ++a) mark_stale(done_slot(a));
  return {200, call_result(code, describe_call("pax_emg_stop", connect_no_))};
}

}  // namespace paxctl::console
