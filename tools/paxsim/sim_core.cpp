// Serving machinery of the virtual controller: the clock, request and reply views, the core
// that dispatches a request under the state lock and the session that frames it.
#include "sim_core.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "transport/framing.h"

namespace paxsim {
namespace {

// Serves framed requests from sessions that share one controller state. Session::feed hands
// received bytes to the Modbus slave, which calls back into the static hooks; custom frames go on
// to Core::serve, register and coil access goes to locked. Both take the state lock and read the
// simulated clock once, so each call works with a single moment. The Core constructor has the
// subsystems register the handlers that serve looks up by command code, and Reply collects an
// answer that finish seals or cuts down to a bare error.
constexpr uint16_t kCmdKeepAlive = 0;  // keep-alive and debug-time packets: sent without a wait

// Subsystems in installation order: the board first, since the others size their state
// from its model.
using Installer = void (*)(Core&, State&);
constexpr Installer kSubsystems[] = {
    install_board,
    install_settings,
    install_vars,
    install_motion,
    install_io,
    install_analog,
    install_registers,
    install_persistent,
    install_files,
    install_homing,
    install_signals,
    install_fiveaxis,
    install_data_trace,
    install_aux,
    install_coord,
    install_axis_inputs,
    install_fieldbus,
    install_tables,
    install_compare,
};

// The session whose bytes this thread is feeding: the register hooks carry no slave.
thread_local Session* t_feeding = nullptr;

// Restores the previous pointer and not null, so a feed nested inside another on the same thread
// leaves the outer session in place.
class Feeding {
 public:
  explicit Feeding(Session* s) : prev_(t_feeding) { t_feeding = s; }
  ~Feeding() { t_feeding = prev_; }
  Feeding(const Feeding&) = delete;
  Feeding& operator=(const Feeding&) = delete;

 private:
  Session* prev_;
};

bool is_digits(const std::string& s, size_t from) {
  // At least one and at most five digits, which keeps the later stoul far from overflow.
  if (from >= s.size() || s.size() - from > 5) return false;
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

}  // namespace

// ---- clock ----

void Clock::start(const Options& options) {
  origin_ = std::chrono::steady_clock::now();
  scale_ = options.time_scale;
  manual_ = options.manual_clock;
  instant_ = options.instant;
  manual_now_ = 0;
}

double Clock::now() const {
  if (manual_) return manual_now_;
  const std::chrono::duration<double> real = std::chrono::steady_clock::now() - origin_;
  return real.count() * scale_;
}

void Clock::advance(double seconds) {
  // Steps of zero or less are ignored, so a manual clock does not run backwards. Outside manual
  // mode now() does not read this value.
  if (seconds > 0) manual_now_ += seconds;
}

// ---- request and reply ----

uint16_t Request::command() const {
  uint16_t code = 0;
  view_.get(2, code);
  return code;
}

std::string Request::text(size_t at) const {
  if (at >= payload_size()) return {};
  const char* p = reinterpret_cast<const char*>(payload()) + at;
  // Ends at the first zero byte or at the payload's end, so unterminated text cannot run past the
  // packet.
  return std::string(p, strnlen(p, payload_size() - at));
}

Reply::Reply(uint8_t* buf, uint16_t command) : buf_(buf), command_(command), w_(buf, kModbusPacketMax, command) {
  // Reserves the result field ahead of anything a handler adds; finish writes the real result over
  // it.
  w_.put(kOk);
}

Reply& Reply::at(size_t packet_offset) {
  if (packet_offset > w_.size()) w_.zeros(packet_offset - w_.size());
  return *this;
}

size_t Reply::room() const { return w_.ok() ? kModbusPacketMax - w_.size() : 0; }

size_t Reply::finish(int32_t result) {
  // A handler that ran out of room built no sound reply.
  if (result == kOk && !w_.ok()) result = kBadArg;
  // An error reply is rebuilt from the start of the buffer as head and result, dropping what the
  // handler had put in.
  if (result != kOk) {
    pax::PacketWriter head(buf_, pax::kReplyHead, command_);
    head.put(result);
    head.finish();
    return head.size();
  }
  std::memcpy(buf_ + pax::kPacketHead, &result, sizeof result);
  w_.finish();
  return w_.size();
}

bool get_reals(const Request& req, size_t at, double* v, size_t n) {
  if (req.payload_size() < at) return false;
  // The width follows from the bytes left, which must match exactly: five values are doubles in 40
  // bytes and floats in 20.
  const size_t bytes = req.payload_size() - at;
  const bool doubles = bytes == n * sizeof(double);
  if (!doubles && bytes != n * sizeof(float)) return false;
  for (size_t i = 0; i < n; ++i) {
    float f = 0;
    if (!(doubles ? req.get(at + 8 * i, v[i]) : req.get(at + 4 * i, f))) return false;
    if (!doubles) v[i] = f;
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

void put_reals(Call& c, const double* v, size_t n) {
  const bool doubles = c.st.options.levels == Levels::kNew;
  // The count is in four-byte words, so five doubles announce 10 and five floats 5.
  c.reply.put(static_cast<uint32_t>(doubles ? 2 * n : n));
  for (size_t i = 0; i < n; ++i) {
    if (doubles) {
      c.reply.put(v[i]);
    } else {
      c.reply.put(static_cast<float>(v[i]));
    }
  }
}

// ---- core ----

Core::Core(const Options& options) {
  st_.options = options;
  st_.clock.start(options);
  for (Installer install : kSubsystems) install(*this, st_);
}

void Core::add(const Command& command) {
  // Two subsystems claiming one code is a build mistake: the first keeps it and this says so.
  if (!commands_.emplace(command.code, command).second) {
    std::fprintf(stderr, "paxsim: command %u registered twice\n", command.code);
  }
}

void Core::add(std::initializer_list<Command> commands) {
  for (const Command& c : commands) add(c);
}

void Core::add_setting(uint16_t id, SettingHook hook) { setting_hooks_[id] = hook; }

void Core::add_live_var(LiveVar var) { live_vars_.push_back(var); }

void Core::add_tick(void (*tick)(State& st, double now)) { ticks_.push_back(tick); }

const SettingHook* Core::setting_hook(uint16_t id) const {
  const auto it = setting_hooks_.find(id);
  return it == setting_hooks_.end() ? nullptr : &it->second;
}

std::vector<uint16_t> Core::command_codes() const {
  std::vector<uint16_t> codes;
  for (const auto& entry : commands_) codes.push_back(entry.first);
  return codes;
}

const LiveVar* Core::live_var(const std::string& name, unsigned& index) const {
  for (const LiveVar& v : live_vars_) {
    const size_t n = std::strlen(v.prefix);
    // The rest of the name after the prefix must be all digits: with prefix AB, AB12 matches with
    // index 12 and AB1x goes on to the next entry.
    if (name.compare(0, n, v.prefix) != 0 || !is_digits(name, n)) continue;
    index = static_cast<unsigned>(std::stoul(name.substr(n)));
    return &v;
  }
  return nullptr;
}

size_t Core::serve(Session& session, const uint8_t* request, uint8_t* reply_buf) {
  uint16_t length = 0;
  std::memcpy(&length, request, sizeof length);  // the slave checked it against what arrived
  const Request req(request, length);
  const uint16_t code = req.command();
  // A length of 0 tells custom to send no reply.
  if (code == kCmdKeepAlive) return 0;
  Reply reply(reply_buf, code);
  int32_t result = kNotSupported;
  {
    std::lock_guard lock(st_.mu);
    const double now = st_.clock.now();
    // Pending module work, list motion and ticks are brought up to now in this order before the
    // lookup, so even an unknown command moves the simulation on and a handler sees current state.
    run_module_command(st_, now);
    advance_coords(st_, now);
    for (auto tick : ticks_) tick(st_, now);
    const auto it = commands_.find(code);
    const bool known = it != commands_.end() &&
                       (it->second.since == Since::kAny || st_.options.levels == Levels::kNew);
    if (known) {
      Call call{*this, st_, session, req, reply, now};
      result = it->second.fn(call);
    }
  }
  // reply lives in the caller's buffer and not in the shared state, so it is finished after the
  // lock is released.
  const size_t n = reply.finish(result);
  log("client %u: command %u, %u bytes -> result %d", session.id(), code, length, result);
  return n;
}

void Core::log(const char* fmt, ...) const {
  if (!st_.options.verbose) return;
  char line[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  std::fprintf(stderr, "paxsim: %s\n", line);
}

// ---- session ----

Session::Session(Core& core, Sink sink, unsigned id) : core_(core), sink_(std::move(sink)), id_(id) {
  ModbusS_Init(&slave_);
  // The static callbacks find their session through this pointer, so the object has to stay at its
  // address while the slave is in use.
  slave_.m_pOwner = this;
  slave_.m_pSendFunc = send;
  slave_.m_pStartDelayTimerFunc = restart_gap;
  slave_.m_pIfDelayTimerEndFunc = gap_ended;
  slave_.m_pCustomFunc = custom;
  slave_.m_pSet0xFunc = set_coil;
  slave_.m_pGet0xFunc = get_coil;
  slave_.m_pSet4xFunc = set_register;
  slave_.m_pGet4xFunc = get_register;
}

void Session::feed(const uint8_t* bytes, size_t n) {
  const Feeding feeding(this);
  while (n > 0) {
    const auto chunk = static_cast<uint32_t>(std::min<size_t>(n, UINT32_MAX));
    ModbusS_OnReceive(&slave_, bytes, chunk);
    bytes += chunk;
    n -= chunk;
  }
  // A command block written to the module runs once the frame that wrote it is served.
  State& st = core_.state();
  // Taken only after ModbusS_OnReceive has returned, since the hooks it calls lock the same mutex.
  std::lock_guard lock(st.mu);
  run_module_command(st, st.clock.now());
}

int Session::send(strModbusSlave* slave, const uint8_t* bytes, uint32_t n) {
  auto* s = static_cast<Session*>(slave->m_pOwner);
  // Custom frames are skipped because serve logs them itself. The exception bit is masked out so
  // that the log shows the function asked for.
  if (n >= 2 && bytes[1] != kFnCustom) {
    const bool refused = (bytes[1] & kFnException) != 0;
    s->core_.log("client %u: function %u -> %s", s->id_, bytes[1] & ~kFnException & 0xFF,
                 refused ? "exception" : "done");
  }
  return s->sink_(bytes, n) ? 0 : kMbBadArg;
}

int Session::restart_gap(strModbusSlave* slave) {
  static_cast<Session*>(slave->m_pOwner)->last_chunk_ = std::chrono::steady_clock::now();
  return 0;
}

bool Session::gap_ended(strModbusSlave* slave) {
  const auto* s = static_cast<Session*>(slave->m_pOwner);
  // No chunk has arrived yet, so there is no gap to measure. The gap runs in real time, untouched
  // by the simulated clock's scale.
  if (s->last_chunk_ == std::chrono::steady_clock::time_point{}) return false;
  return std::chrono::steady_clock::now() - s->last_chunk_ > std::chrono::milliseconds(s->core_.options().gap_ms);
}

int Session::custom(strModbusSlave* slave, const uint8_t* request, uint8_t* reply) {
  auto* s = static_cast<Session*>(slave->m_pOwner);
  return s->core_.serve(*s, request, reply) != 0 ? 0 : PAX_SLAVE_NO_REPLY;
}

namespace {

// Runs one register hook on the feeding session's state under its lock; reads first run a
// command block that waits, so they see its outcome.
template <class Fn>
int locked(bool read, Fn&& fn) {
  if (t_feeding == nullptr) return 1;
  State& st = t_feeding->state();
  std::lock_guard lock(st.mu);
  const double now = st.clock.now();
  if (read) run_module_command(st, now);
  return fn(st, now);
}

}  // namespace

int Session::set_coil(uint16_t address, uint8_t value) {
  return locked(false, [&](State& st, double now) { return coil_write(st, now, address, value); });
}

int Session::get_coil(uint16_t address, uint8_t* value) {
  return locked(true, [&](State& st, double now) { return coil_read(st, now, address, *value); });
}

int Session::set_register(uint16_t address, uint16_t value) {
  // Writes do not run a waiting command block themselves, so one that arrives over several
  // registers can be completed before the next read or the end of feed runs it.
  return locked(false, [&](State& st, double now) { return register_write(st, now, address, value); });
}

int Session::get_register(uint16_t address, uint16_t* value) {
  return locked(true, [&](State& st, double now) { return register_read(st, now, address, *value); });
}

}  // namespace paxsim
