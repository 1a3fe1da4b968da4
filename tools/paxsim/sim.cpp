// The simulator's links: a TCP listener with one thread per client and a pseudo-terminal
// served by one thread, each feeding its own session; the command line and its help text.
#include "sim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <thread>

#include "sim_core.h"

namespace paxsim {
namespace {

constexpr int kBacklog = 64;
// The most one read takes. A stream keeps no message borders, so a request can reach Session::feed
// in several pieces or together with the next one.
constexpr size_t kReadChunk = 4096;
constexpr int kWriteWaitMs = 1000;  // longest wait for room on a link before the reply is dropped
constexpr int kPtyRetryMs = 50;     // pause after a failed pty read

// Writes all bytes, waiting a little for room; false when the link will not take them.
bool write_all(int fd, const uint8_t* bytes, size_t n, bool socket) {
  // A short write is normal: the pointer and count move on and the rest is tried again.
  // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE.
  while (n > 0) {
    const ssize_t w = socket ? ::send(fd, bytes, n, MSG_NOSIGNAL) : ::write(fd, bytes, n);
    if (w > 0) {
      bytes += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      // The limit holds for each stretch without room, not for the whole reply, so a slow but
      // steady reader can take longer. An error state also ends the poll, and the next write then
      // reports it.
      if (::poll(&p, 1, kWriteWaitMs) > 0) continue;
    }
    return false;
  }
  return true;
}

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The steady clock does not jump when the system time is set, so differences between two of these
// values are true idle times.
int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void signal_event(int fd) {
  // An eventfd takes exactly eight bytes and adds them to its counter, which is why the value is a
  // uint64_t.
  const uint64_t one = 1;
  if (::write(fd, &one, sizeof one) < 0) std::abort();  // an eventfd always takes one write
}

}  // namespace

struct Simulator::Impl {
  // fd and done change under clients_mu: the client's own thread closes its socket as it
  // ends, so a departed client's link closes at once, not at the next accept.
  struct Client {
    int fd = -1;
    std::thread thread;
    bool done = false;
    bool evicted = false;                // shut down to make room; leaving
    // Atomic because the client's own thread stores it without clients_mu while make_room reads it
    // from the accept thread.
    std::atomic<int64_t> last_heard{0};  // steady ms of its last received bytes
  };

  std::unique_ptr<Core> core;
  int listen_fd = -1;
  uint16_t port = 0;
  int wake_fd = -1;  // readable once stop() has begun: every serving thread polls it
  int reap_fd = -1;  // readable when a client has ended and waits to be joined
  int64_t idle_timeout_ms = 0;
  int pty_master = -1;
  int pty_slave = -1;  // held open so the master never sees a hang-up between client opens
  std::string pty_path;
  unsigned max_clients = 0;
  std::thread accept_thread;
  std::thread pty_thread;
  std::mutex clients_mu;
  std::list<std::unique_ptr<Client>> clients;
  std::atomic<unsigned> served{0};

  bool open_listener(const std::string& text, std::string& error);
  bool open_pty(std::string& error);
  void accept_loop();
  void serve(int fd, unsigned id, bool socket, std::atomic<int64_t>* heard = nullptr);
  void reap_finished();
  bool make_room();
  void close_all();
};

bool Simulator::Impl::open_listener(const std::string& text, std::string& error) {
  std::string address;
  uint16_t want = 0;
  // Failures from here on may leave listen_fd open; start() answers a false result with close_all,
  // which closes it.
  if (!parse_listen(text, address, want)) {
    error = "--listen wants a.b.c.d:port, not '" + text + "'";
    return false;
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(want);
  inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd < 0) {
    error = errno_text("socket");
    return false;
  }
  const int one = 1;
  // Without this, a restart on the same port can fail while connections of the previous run linger
  // in TIME_WAIT.
  setsockopt(listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(listen_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listen_fd, kBacklog) != 0) {
    error = errno_text(("listen on " + text).c_str());
    return false;
  }
  // With port 0 the kernel picks the port during bind, so the real number is read back here;
  // port() returns it and main prints it.
  socklen_t len = sizeof sa;
  getsockname(listen_fd, reinterpret_cast<sockaddr*>(&sa), &len);
  port = ntohs(sa.sin_port);
  return true;
}

bool Simulator::Impl::open_pty(std::string& error) {
  pty_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128] = {};
  // The order is fixed: the slave side can be opened only after grantpt and unlockpt. The chain
  // stops at the first failure, so errno still belongs to that call.
  if (pty_master < 0 || grantpt(pty_master) != 0 || unlockpt(pty_master) != 0 ||
      ptsname_r(pty_master, name, sizeof name) != 0) {
    error = errno_text("pseudo-terminal");
    return false;
  }
  pty_path = name;
  pty_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty_slave < 0) {
    error = errno_text(name);
    return false;
  }
  // Raw both ways until the client sets its own line settings: no echo, no translation.
  termios t{};
  if (tcgetattr(pty_slave, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(pty_slave, TCSANOW, &t);
  }
  // Non-blocking on the master keeps a reply from hanging when nobody reads the slave side:
  // write_all gets EAGAIN and gives up after its wait. A read that finds nothing returns to the
  // poll in serve.
  fcntl(pty_master, F_SETFL, fcntl(pty_master, F_GETFL) | O_NONBLOCK);
  return true;
}

// Serves one link until it ends or stop() begins. The caller owns fd and closes it afterwards;
// heard is null for the pseudo-terminal, which has no idle time to keep.
void Simulator::Impl::serve(int fd, unsigned id, bool socket, std::atomic<int64_t>* heard) {
  Session session(*core, [fd, socket](const uint8_t* b, size_t n) { return write_all(fd, b, n, socket); }, id);
  uint8_t buf[kReadChunk];
  for (;;) {
    // Waits without a timeout, so wake_fd is the way stop() gets a silent link's thread to leave.
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before the read, so a client that keeps sending cannot hold up stop().
    if (p[1].revents != 0) return;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      if (heard != nullptr) *heard = now_ms();
      session.feed(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (socket) return;  // peer closed or the link failed
    // A pseudo-terminal outlives a failed or empty read, so the loop goes on after a pause that
    // keeps it from spinning. The pause polls wake_fd, so stop() also cuts it short.
    pollfd w{wake_fd, POLLIN, 0};
    if (::poll(&w, 1, kPtyRetryMs) > 0) return;
  }
}

void Simulator::Impl::reap_finished() {
  std::lock_guard lock(clients_mu);
  for (auto it = clients.begin(); it != clients.end();) {
    // A client sets done as its last act under clients_mu and afterwards only signals reap_fd.
    // Joining it with the mutex held therefore cannot deadlock.
    if (!(*it)->done) {
      ++it;
      continue;
    }
    (*it)->thread.join();
    it = clients.erase(it);
  }
}

// Called with clients_mu held and the table full: shuts down the clients silent for longer
// than the idle time (their threads then end and close them) and says whether that freed a
// place. Clients already leaving do not count.
bool Simulator::Impl::make_room() {
  const int64_t now = now_ms();
  unsigned staying = 0;
  for (auto& c : clients) {
    // A finished client's fd is already -1, and an evicted one has been shut down before, so
    // neither may reach the shutdown below.
    if (c->done || c->evicted) continue;
    if (idle_timeout_ms > 0 && now - c->last_heard >= idle_timeout_ms) {
      c->evicted = true;
      ::shutdown(c->fd, SHUT_RDWR);
      core->log("client idle for %lld ms closed to make room", static_cast<long long>(now - c->last_heard));
      continue;
    }
    ++staying;
  }
  // With max_clients at 64, 63 staying clients leave a place and 64 do not. Evicted clients may
  // still be winding down when the newcomer starts, so more threads than max_clients can exist for
  // a moment.
  return staying < max_clients;
}

void Simulator::Impl::accept_loop() {
  for (;;) {
    pollfd p[3] = {{listen_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}, {reap_fd, POLLIN, 0}};
    // The revents fields start at zero, so after an interrupted poll the checks below find nothing
    // and the loop simply polls again.
    if (::poll(p, 3, -1) < 0 && errno != EINTR) return;
    if (p[1].revents != 0) return;
    if (p[2].revents != 0) {
      uint64_t ended = 0;
      // One read takes the whole counter: three clients that ended together give one value of 3,
      // and a single reap_finished call collects them all.
      [[maybe_unused]] const ssize_t drained = ::read(reap_fd, &ended, sizeof ended);  // non-blocking
      reap_finished();
    }
    if (p[0].revents == 0) continue;
    const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Has to come before the lock below, because reap_finished takes clients_mu itself and the
    // mutex is not recursive.
    reap_finished();
    // Held until the client is in the list. A client that leaves at once has to wait for this lock
    // before it marks itself done, so its entry is complete by then.
    std::lock_guard lock(clients_mu);
    if (!make_room()) {
      core->log("client refused: %u clients already served", max_clients);
      ::close(fd);
      continue;
    }
    const int one = 1;
    // Replies go out at once instead of waiting to be joined with later data, which would slow
    // short request and reply exchanges.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto client = std::make_unique<Client>();
    // The raw pointer stays valid while the list changes, since the list holds unique_ptrs and an
    // entry is erased only after its thread was joined.
    Client* c = client.get();
    c->fd = fd;
    c->last_heard = now_ms();
    const unsigned id = ++served;
    core->log("client %u connected", id);
    c->thread = std::thread([this, c, id] {
      serve(c->fd, id, true, &c->last_heard);
      core->log("client %u gone", id);
      {
        std::lock_guard lock(clients_mu);
        ::close(c->fd);
        // Close, reset and done happen under one lock, so make_room never shuts down a descriptor
        // number that already belongs to another connection.
        c->fd = -1;
        c->done = true;
      }
      // Wakes the accept loop to join this thread. reap_fd is still open here because close_all
      // joins the client threads before it closes the descriptors.
      signal_event(reap_fd);
    });
    clients.push_back(std::move(client));
  }
}

// Ends whatever is running or half opened and can be called again: closed descriptors are -1 and
// joined threads are no longer joinable. start() relies on this both as its first step and after a
// failure.
void Simulator::Impl::close_all() {
  // Nobody reads wake_fd, so it stays readable and one write reaches every thread that polls it,
  // including those that look later.
  if (wake_fd >= 0) signal_event(wake_fd);
  // The accept thread goes first, since it adds clients; after this join the list can no longer
  // grow.
  if (accept_thread.joinable()) accept_thread.join();
  if (pty_thread.joinable()) pty_thread.join();
  // The client threads take clients_mu as they end: join them without holding it.
  std::list<std::unique_ptr<Client>> ending;
  {
    std::lock_guard lock(clients_mu);
    // The swap keeps the Client objects alive in ending, where their threads still use them until
    // joined.
    ending.swap(clients);
  }
  for (auto& c : ending) c->thread.join();
  ending.clear();
  // Comes after all joins, because the threads poll or write these descriptors up to their end.
  for (int* fd : {&listen_fd, &pty_master, &pty_slave, &wake_fd, &reap_fd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  port = 0;
  pty_path.clear();
}

Simulator::Simulator() : impl_(std::make_unique<Impl>()) {}

Simulator::~Simulator() { stop(); }

bool Simulator::start(const Options& options, std::string* error) {
  // A second start() is a restart. The old threads must be gone before the core is replaced below,
  // since their sessions refer to it.
  stop();
  Impl& im = *impl_;
  std::string why;
  im.core = std::make_unique<Core>(options);
  im.max_clients = options.max_clients;
  im.served = 0;
  // Whole milliseconds: 1.5 s becomes 1500. A value of 0 turns eviction off in make_room.
  im.idle_timeout_ms = static_cast<int64_t>(options.idle_timeout_s * 1000);
  im.wake_fd = eventfd(0, EFD_CLOEXEC);
  // reap_fd is non-blocking because the accept loop drains it; wake_fd is only polled, so it needs
  // no such flag.
  im.reap_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  bool ok = im.wake_fd >= 0 && im.reap_fd >= 0;
  if (!ok) why = errno_text("eventfd");
  if (ok && !options.listen.empty()) ok = im.open_listener(options.listen, why);
  if (ok && options.pty) ok = im.open_pty(why);
  if (!ok) {
    // Undoes whatever was opened before the failing step, so a failed start leaves no descriptor
    // behind and port() at 0.
    im.close_all();
    if (error != nullptr) *error = why;
    return false;
  }
  if (im.listen_fd >= 0) im.accept_thread = std::thread([&im] { im.accept_loop(); });
  if (im.pty_master >= 0) {
    // The pseudo-terminal shares the counter with the TCP clients, so ids are unique across both
    // and clients_served() includes it. The accept thread already runs, so a TCP client may get
    // number 1.
    const unsigned id = ++im.served;
    im.pty_thread = std::thread([&im, id] { im.serve(im.pty_master, id, false); });
  }
  return true;
}

void Simulator::stop() { impl_->close_all(); }

uint16_t Simulator::port() const { return impl_->port; }
std::string Simulator::pty_path() const { return impl_->pty_path; }
// Unlike the port and the path, this count survives stop(); start() sets it back to 0.
unsigned Simulator::clients_served() const { return impl_->served; }

// There is no core before the first start(), so this and the state functions below need one.
// stop() keeps it, so the state can still be read afterwards.
Core& Simulator::core() { return *impl_->core; }

// Like the three functions after it, this takes the state's mutex itself, so the caller must not
// hold it.
bool Simulator::set_input(unsigned bit, bool level) {
  State& st = impl_->core->state();
  std::lock_guard lock(st.mu);
  return set_input_level(st, st.clock.now(), bit, level);
}

bool Simulator::output(unsigned bit) const {
  State& st = impl_->core->state();
  std::lock_guard lock(st.mu);
  bool level = false;
  // False means either a low level or that output_level returned false; the caller cannot tell the
  // two apart.
  return output_level(st, st.clock.now(), bit, level) && level;
}

bool Simulator::set_analog_input(unsigned channel, double volts) {
  State& st = impl_->core->state();
  std::lock_guard lock(st.mu);
  return set_analog_level(st, channel, volts);
}

void Simulator::advance(double seconds) {
  State& st = impl_->core->state();
  std::lock_guard lock(st.mu);
  st.clock.advance(seconds);
}

// ---- command line ----

bool parse_listen(const std::string& text, std::string& address, uint16_t& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size() || text.size() - colon > 6) return false;
  in_addr probe{};
  // address is overwritten even when the parse then fails, whereas port changes only on success.
  address = text.substr(0, colon);
  if (inet_pton(AF_INET, address.c_str(), &probe) != 1) return false;
  unsigned long p = 0;
  for (size_t i = colon + 1; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    p = p * 10 + static_cast<unsigned long>(text[i] - '0');
  }
  if (p > 65535) return false;
  port = static_cast<uint16_t>(p);
  return true;
}

namespace {

bool parse_number(const std::string& text, double& out) {
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so an old value would make a good
  // number fail.
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  // The end pointer must reach the end of the text, so "5s" fails; "inf" and "nan", which strtod
  // accepts, are refused by isfinite.
  return !text.empty() && end == text.c_str() + text.size() && errno == 0 && std::isfinite(out);
}

// A decimal or 0x-prefixed hexadecimal number up to max.
bool parse_unsigned(const std::string& text, uint64_t max, uint64_t& out) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // strtoull alone would skip leading blanks and accept a sign, turning "-1" into a huge number. A
  // bare "0x" is too short to count as hex and fails on its x.
  if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos) {
    return false;
  }
  errno = 0;
  out = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  return errno == 0 && out <= max;
}

bool parse_model(const std::string& text, uint16_t& out) {
  double v = 0;
  // The number is read as a double, so "1542.0" is accepted and "1542.5" is not. The range check
  // comes before the cast, which would be undefined for values out of range.
  if (!parse_number(text, v) || v < 1 || v > 65535 || v != std::floor(v)) return false;
  out = static_cast<uint16_t>(v);
  return true;
}

}  // namespace

bool parse_slave(const std::string& text, BusSlaveIdentity& out) {
  uint64_t v[4] = {};
  size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t colon = text.find(':', from);
    // A colon must follow each of the first three fields and none the fourth. "1:2:3" therefore
    // fails at its third field and "1:2:3:4:5" at its fourth.
    if ((colon == std::string::npos) != (i == 3)) return false;
    const std::string field = text.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    if (!parse_unsigned(field, i == 3 ? 0xFFFF : 0xFFFFFFFF, v[i])) return false;
    // After the last field colon is npos and this wraps to 0, which does no harm because the loop
    // ends there.
    from = colon + 1;
  }
  out = {static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]),
         static_cast<uint16_t>(v[3])};
  return true;
}

bool parse_args(int argc, char** argv, Options& o, bool& help, std::string& error) {
  help = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    const size_t eq = arg.find('=');
    const bool inline_value = arg.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inline_value) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    // Leaves the option's value in value, from after the '=' or from the next argument, which ++i
    // then consumes so that the loop does not read it as an option.
    auto take = [&](const char* what) {
      if (inline_value) return true;
      if (i + 1 >= argc) {
        error = arg + " needs " + what;
        return false;
      }
      value = argv[++i];
      return true;
    };
    double x = 0;
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after this, so a bad option later in the line still gives an error instead
      // of the help text.
      help = true;
    } else if (arg == "--pty") {
      o.pty = true;
    } else if (arg == "--instant") {
      o.instant = true;
    } else if (arg == "--ext-module") {
      o.ext_module = true;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--listen") {
      if (!take("ADDR:PORT")) return false;
      std::string address;
      uint16_t port = 0;
      if (!parse_listen(value, address, port)) {
        error = "--listen wants a.b.c.d:port, not '" + value + "'";
        return false;
      }
      // The text is kept as given; the address and port parsed above only prove it valid, and
      // open_listener parses it again.
      o.listen = value;
    } else if (arg == "--model") {
      if (!take("a firmware id") ) return false;
      if (!parse_model(value, o.model)) {
        error = "--model wants a firmware id from 1 to 65535, not '" + value + "'";
        return false;
      }
    } else if (arg == "--levels") {
      if (!take("old or new")) return false;
      if (value != "old" && value != "new") {
        error = "--levels wants old or new, not '" + value + "'";
        return false;
      }
      o.levels = value == "old" ? Levels::kOld : Levels::kNew;
    } else if (arg == "--idle-timeout") {
      if (!take("seconds")) return false;
      if (!parse_number(value, x) || x <= 0) {
        error = "--idle-timeout wants seconds above 0, not '" + value + "'";
        return false;
      }
      o.idle_timeout_s = x;
    } else if (arg == "--slave") {
      if (!take("VENDOR:PRODUCT:REVISION:STATION")) return false;
      BusSlaveIdentity slave;
      if (!parse_slave(value, slave)) {
        error = "--slave wants VENDOR:PRODUCT:REVISION:STATION (decimal or 0x hex), not '" + value + "'";
        return false;
      }
      o.slaves.push_back(slave);
    } else if (arg == "--time-scale") {
      if (!take("a factor")) return false;
      if (!parse_number(value, x) || x <= 0) {
        error = "--time-scale wants a factor above 0, not '" + value + "'";
        return false;
      }
      o.time_scale = x;
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  return true;
}

// Option names, defaults and limits in this text are plain literals, so a change in parse_args or
// in the Options defaults has to be repeated here.
std::string usage() {
  return "usage: paxsim [--listen ADDR:PORT] [--pty] [--model FIRMWARE_ID] [--levels old|new]\n"
         "              [--time-scale X | --instant] [--ext-module] [--idle-timeout S]\n"
         "              [--slave V:P:R:S ...] [--verbose] [--help]\n"
         "\n"
         "A virtual motion controller: it answers the library's command packets and Modbus\n"
         "registers on TCP and, with --pty, on a pseudo-terminal, and keeps real state (settings,\n"
         "variables, IO, axes that move in time). Commands it does not know get result 17.\n"
         "\n"
         "  --listen ADDR:PORT   TCP address to serve (default 127.0.0.1:5020); port 0 picks a free\n"
         "                       port. The first line printed is \"listening on ADDR:PORT\".\n"
         "  --pty                also serve the serial link on a new pseudo-terminal and print\n"
         "                       \"pty PATH\"; open PATH as the serial device.\n"
         "  --model ID           firmware id of the model played (default 1542): it sets the axis,\n"
         "                       input, output and coordinate-system counts (258, 260, 262, 772,\n"
         "                       774, 776, 1540, 1542, 1544; any other id: 6 axes, 64 in, 48 out).\n"
         "  --levels old|new     command generation (default new): the card information's\n"
         "                       capability levels (8192 new, 4096 old); old controllers answer 17\n"
         "                       to the newer one-packet forms.\n"
         "  --time-scale X       simulated seconds per real second for motion (default 1).\n"
         "  --instant            point moves and stops complete at once.\n"
         "  --ext-module         a register-mapped extension module answers: holding register 0\n"
         "                       reads 0xFEFE, command blocks run from register 1 (4 axes, 32\n"
         "                       inputs, 32 outputs beyond the controller's own).\n"
         "  --idle-timeout S     with 64 TCP clients connected, a new client takes the place of those\n"
         "                       that sent nothing for S seconds (default 60); they are closed.\n"
         "  --slave V:P:R:S      a slave on the fieldbus (repeat in bus order): vendor id, product\n"
         "                       code, revision and station address, decimal or 0x hex. The bus\n"
         "                       scan reports them; each keeps its state and what is written to\n"
         "                       its object dictionary and registers.\n"
         "  --verbose            log each request (client, command, length, result) to stderr.\n"
         "  --help               this text.\n"
         "\n"
         "Inputs from outside: write the controller variable SIM_IN<n> (for example\n"
         "pax_modify_var_ex on \"SIM_IN3\" with 1) to set input n; SIM_AIN<n> sets analog input n\n"
         "in volts; SIM_OUT<n> reads output n. Axis signals: SIM_ELP<a>, SIM_ELN<a>, SIM_ORG<a>,\n"
         "SIM_EMG<a>, SIM_DSTP<a>, SIM_ALM<a>, SIM_RDY<a>, SIM_INP<a> and SIM_EZ<a> set the raw\n"
         "level of that input of axis a (1 = not asserted); a rising edge of SIM_LTC<a> fires the\n"
         "axis latch and every latch channel with a source on that axis. A soft latch channel\n"
         "captures its axes on its input's edge (logic 1 rising, 0 falling). The exact stop of an\n"
         "axis stops it when a listed input reaches the valid level while it runs (action 0\n"
         "decelerates, others stop at once; direction 0 either, 1 positive, 2 negative). Handwheel:\n"
         "between start and stop, writing n to SIM_HWPULSE0 moves each axis of the selected\n"
         "position's axis list by n x its ratio; SIM_HWIN0..2 are the three input bytes it reports.\n"
         "SIGINT or SIGTERM stops the simulator.\n";
}

}  // namespace paxsim
