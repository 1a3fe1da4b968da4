// Virtual controller links: sixteen library clients at once, garbage on a raw socket that
// neither crashes nor wedges it, a serial session over its pseudo-terminal, and the paxsim
// program itself (address line, signals, help, command line).
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "fixtures/fake_controller.h"
#include "pax/pax_board.h"
#include "pax/pax_command.h"
#include "pax/pax_io.h"
#include "pax/pax_motion.h"
#include "pax/pax_vars.h"
#include "test_sim_fixture.h"

extern char** environ;

namespace paxtest {
namespace {

using SimLinks = SimBoard;

TEST_F(SimLinks, SixteenClientsAtOnce) {
  ASSERT_TRUE(open());
  constexpr int kClients = 16;
  std::latch all_open(kClients);
  std::latch all_done(kClients);
  std::atomic<int> failures{0};
  std::mutex board_lock;  // the library keeps its count of open boards without a lock
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    threads.emplace_back([&, i] {
      const auto conn = static_cast<uint16_t>(20 + i);
      {
        std::lock_guard lock(board_lock);
        if (pax_board_init(conn, kTcp, address().c_str(), 0) != 0) ++failures;
      }
      all_open.arrive_and_wait();  // every client holds its link at once from here
      const std::string name = "client" + std::to_string(i);
      for (int j = 0; j < 40; ++j) {
        const double v = i * 1000 + j;
        double back = -1;
        uint32_t n = 0;
        if (pax_modify_var_ex(conn, name.c_str(), &v, 1) != 0 || pax_read_var_ex(conn, name.c_str(), &back, &n) != 0 ||
            back != v) {
          ++failures;
        }
      }
      all_done.arrive_and_wait();
      std::lock_guard lock(board_lock);
      pax_board_close(conn);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_GE(sim_.clients_served(), 17u);
}

// A raw client: connects to the simulator and exchanges bytes without the library.
class RawClient {
 public:
  explicit RawClient(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  }
  ~RawClient() { close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  bool send(const Bytes& b) { return ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size()); }
  // Reads until n bytes arrived or nothing came for wait_ms.
  Bytes receive(size_t n, int wait_ms = 2000) {
    Bytes got;
    uint8_t buf[4096];
    while (got.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, wait_ms) <= 0) break;
      const ssize_t r = recv(fd_, buf, sizeof buf, 0);
      if (r <= 0) break;
      got.insert(got.end(), buf, buf + r);
    }
    return got;
  }
  // True when nothing at all arrives within ms.
  bool quiet(int ms) {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, ms) == 0;
  }
  // Says this side will send no more; the simulator sees its end of stream.
  void half_close() { shutdown(fd_, SHUT_WR); }
  // True when the simulator closes its end within ms (end of stream or a reset).
  bool closed_by_peer(int ms) {
    uint8_t buf[256];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return false;
      const ssize_t r = recv(fd_, buf, sizeof buf, 0);
      if (r <= 0) return true;
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// True when the stream is whole frames, each with its CRC (by the fixture's own framing).
bool all_framed(const Bytes& b) {
  size_t at = 0;
  while (at < b.size()) {
    if (b.size() - at < 5 || b[at] != 8) return false;
    const uint8_t fn = b[at + 1];
    const size_t n = fn == 70                ? (b[at + 2] | b[at + 3] << 8) + 4u
                     : fn >= 0x80            ? 5u
                     : fn == 1 || fn == 3    ? b[at + 2] + 5u
                                             : 8u;
    if (n > b.size() - at) return false;
    const Bytes frame(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
    if (frame_plain(Bytes(frame.begin(), frame.end() - 2)) != frame) return false;
    at += n;
  }
  return true;
}

Bytes software_id_request() { return frame_custom(70, le(uint16_t{6}, uint16_t{73}, uint16_t{0x1234})); }
constexpr size_t kSoftwareIdReply = 18;

TEST_F(SimLinks, DepartedClientsAreClosedAsTheyEnd) {
  ASSERT_TRUE(sim_.start(sim_options()));
  RawClient a(sim_.port());
  ASSERT_TRUE(a.connected());
  ASSERT_TRUE(a.send(software_id_request()));
  ASSERT_EQ(a.receive(kSoftwareIdReply).size(), kSoftwareIdReply);
  a.half_close();
  // No other client connects: the simulator closes its side of the departed one on its own.
  EXPECT_TRUE(a.closed_by_peer(2000));
}

TEST_F(SimLinks, AFullTableMakesRoomByClosingIdleClients) {
  paxsim::Options o = sim_options();
  o.max_clients = 2;
  o.idle_timeout_s = 1.0;
  ASSERT_TRUE(sim_.start(o));
  RawClient quiet1(sim_.port()), busy(sim_.port());
  ASSERT_TRUE(quiet1.connected() && busy.connected());
  const auto talk = [](RawClient& c) {
    return c.send(software_id_request()) && c.receive(kSoftwareIdReply).size() == kSoftwareIdReply;
  };
  ASSERT_TRUE(talk(busy));
  // Within the idle time a third client is turned away and the two stay served.
  RawClient early(sim_.port());
  EXPECT_TRUE(early.closed_by_peer(2000));
  EXPECT_TRUE(talk(busy));
  // Past it, the silent client gives up its place; the one that keeps talking stays.
  for (int i = 0; i < 12; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(talk(busy));
  }
  RawClient late(sim_.port());
  ASSERT_TRUE(late.connected());
  EXPECT_TRUE(talk(late));
  EXPECT_TRUE(quiet1.closed_by_peer(2000));
  EXPECT_TRUE(talk(busy));
}

TEST_F(SimLinks, GarbageNeitherCrashesNorWedgesTheLink) {
  paxsim::Options o = sim_options();
  o.gap_ms = 30;
  ASSERT_TRUE(open(o));
  RawClient raw(sim_.port());
  ASSERT_TRUE(raw.connected());
  std::mt19937 rng(12345);
  Bytes noise(20000);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
  ASSERT_TRUE(raw.send(noise));
  Bytes bad_crc = software_id_request();
  bad_crc.back() ^= 0xFF;
  const Bytes malformed[] = {
      bad_crc,
      {8, 70, 3, 0},                                    // announces a packet below its head
      frame_plain({8, 15, 0, 0, 0, 9, 1, 0xFF}),        // 9 coils in one byte
      frame_plain({8, 16, 0, 0, 0, 2, 2, 0, 1, 0, 2}),  // byte count not 2 x count
      {8, 70, 0xFF, 0x07, 1, 2, 3},                     // announces 2047 bytes, sends three
  };
  for (const Bytes& b : malformed) ASSERT_TRUE(raw.send(b));
  // The library's own link is served meanwhile.
  uint32_t id = 0;
  EXPECT_EQ(RVPAXGetSoftwareId(kConn, &id), 0);
  EXPECT_EQ(id, 1542u);
  // Whatever came back was framed; after a pause the raw link answers a sound request.
  EXPECT_TRUE(all_framed(raw.receive(1 << 20, 100)));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  ASSERT_TRUE(raw.send(software_id_request()));
  const Bytes reply = raw.receive(18);
  const Bytes want = frame_custom(70, le(uint16_t{14}, uint16_t{73}, uint16_t{0x1234}, int32_t{0}, uint32_t{1542}));
  EXPECT_EQ(reply, want);
  // An unknown function gets no reply; function 2 gets exception 1.
  ASSERT_TRUE(raw.send(frame_plain({8, 42, 0, 0, 0, 1})));
  EXPECT_TRUE(raw.quiet(50));
  ASSERT_TRUE(raw.send(frame_plain({8, 2, 0, 0, 0, 1})));
  EXPECT_EQ(raw.receive(5), frame_plain({8, 0x82, 1}));
}

TEST_F(SimLinks, SerialSessionOverThePseudoTerminal) {
  paxsim::Options o = sim_options();
  o.listen.clear();
  o.pty = true;
  o.instant = true;
  std::string error;
  ASSERT_TRUE(sim_.start(o, &error)) << error;
  EXPECT_EQ(sim_.port(), 0);
  const std::string path = sim_.pty_path();
  ASSERT_FALSE(path.empty());
  constexpr uint16_t kSerialConn = 31;
  ASSERT_EQ(pax_board_init(kSerialConn, 1, path.c_str(), 115200), 0);
  EXPECT_EQ(pax::card(kSerialConn).link_type, 1);
  EXPECT_EQ(pax::card(kSerialConn).axis_count, 6);
  EXPECT_EQ(pax::card(kSerialConn).output_count, 18);
  std::vector<double> values(60);
  for (size_t i = 0; i < values.size(); ++i) values[i] = 0.5 * static_cast<double>(i);
  EXPECT_EQ(pax_write_array_ex(kSerialConn, "serial_table", 0, values.data(), 60), 0);  // chunks of 25
  double back[1024] = {};
  int32_t n = 0;
  EXPECT_EQ(pax_read_array_ex(kSerialConn, "serial_table", 0, back, &n), 0);
  ASSERT_EQ(n, 60);
  EXPECT_EQ(back[59], 29.5);
  EXPECT_EQ(pax_write_outbit(kSerialConn, 9, 1), 0);
  EXPECT_EQ(pax_read_outbit(kSerialConn, 9), 1);
  EXPECT_EQ(pax_pmove_unit(kSerialConn, 0, 42.0, 1), 0);
  double pos = 0;
  EXPECT_EQ(pax_get_position_unit(kSerialConn, 0, &pos), 0);
  EXPECT_EQ(pos, 42.0);
  EXPECT_EQ(RVPAX_SendNoDataMsg(kSerialConn, 9999), 17);
  pax_board_close(kSerialConn);
  // A second session on the same terminal finds the controller as the first left it.
  ASSERT_EQ(pax_board_init(kSerialConn, 1, path.c_str(), 115200), 0);
  EXPECT_EQ(pax_read_outbit(kSerialConn, 9), 1);
  pax_board_close(kSerialConn);
}

// ---- the program ----

struct Child {
  pid_t pid = -1;
  int out = -1;  // its standard output
};

Child spawn(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> argv;
  std::string program = PAXSIM_PROGRAM;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  Child c;
  if (posix_spawn(&c.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  c.out = pipe_fds[0];
  return c;
}

// Everything the child writes until it closes its output (or 5 s pass), or one line.
std::string read_output(int fd, bool one_line) {
  std::string text;
  char ch = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0 || read(fd, &ch, 1) != 1) break;
    text += ch;
    if (one_line && ch == '\n') break;
  }
  return text;
}

int wait_exit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SimProgram, PrintsItsAddressServesAndStopsOnTerm) {
  Child c = spawn({"--listen", "127.0.0.1:0", "--instant", "--model", "776"});
  ASSERT_GT(c.pid, 0);
  const std::string line = read_output(c.out, true);
  ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
  const std::string address = line.substr(std::string("listening on ").size(), line.size() - 14);
  constexpr uint16_t kConn = 40;
  EXPECT_EQ(pax_board_init(kConn, 2, address.c_str(), 0), 0);
  EXPECT_EQ(pax::card(kConn).axis_count, 8);
  pax_board_close(kConn);
  kill(c.pid, SIGTERM);
  EXPECT_EQ(wait_exit(c.pid), 0);
  close(c.out);
}

TEST(SimProgram, HelpNamesEveryOptionAndBadOptionsFail) {
  Child c = spawn({"--help"});
  ASSERT_GT(c.pid, 0);
  const std::string text = read_output(c.out, false);
  EXPECT_EQ(wait_exit(c.pid), 0);
  close(c.out);
  for (const char* opt : {"--listen", "--pty", "--model", "--levels", "--time-scale", "--instant", "--ext-module",
                          "--idle-timeout", "--verbose", "--help", "SIM_IN"}) {
    EXPECT_NE(text.find(opt), std::string::npos) << opt;
  }
  Child bad = spawn({"--levels", "middle"});
  ASSERT_GT(bad.pid, 0);
  EXPECT_EQ(wait_exit(bad.pid), 2);
  close(bad.out);
}

TEST(SimProgram, CommandLineRefusesWhatItCannotUse) {
  struct Row {
    std::vector<std::string> args;
    bool ok;
  };
  const Row rows[] = {
      {{"--listen", "10.0.0.1"}, false},     {{"--listen", "localhost:5020"}, false},
      {{"--listen", "127.0.0.1:65536"}, false}, {{"--listen=127.0.0.1:0"}, true},
      {{"--model", "0"}, false},             {{"--model", "1.5"}, false},
      {{"--model", "260"}, true},            {{"--time-scale", "0"}, false},
      {{"--time-scale", "nan"}, false},      {{"--time-scale", "2.5"}, true},
      {{"--levels"}, false},                 {{"--levels=old", "--pty", "--ext-module"}, true},
      {{"--bogus"}, false},                  {{"--idle-timeout", "0"}, false},
      {{"--idle-timeout", "0.5"}, true},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.args;
    std::vector<char*> argv{const_cast<char*>("paxsim")};
    for (std::string& a : args) argv.push_back(a.data());
    paxsim::Options o;
    bool help = false;
    std::string error;
    EXPECT_EQ(paxsim::parse_args(static_cast<int>(argv.size()), argv.data(), o, help, error), row.ok) << args[0];
    EXPECT_EQ(error.empty(), row.ok) << args[0];
  }
  paxsim::Options o;
  bool help = false;
  std::string error;
  std::string a[] = {"paxsim", "--levels=old", "--time-scale", "2.5", "--model", "260"};
  char* argv[] = {a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data()};
  ASSERT_TRUE(paxsim::parse_args(6, argv, o, help, error));
  EXPECT_EQ(o.levels, paxsim::Levels::kOld);
  EXPECT_EQ(o.time_scale, 2.5);
  EXPECT_EQ(o.model, 260);
}

}  // namespace
}  // namespace paxtest
