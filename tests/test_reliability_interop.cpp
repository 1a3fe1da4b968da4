// The library's Modbus master against an independent stack: pymodbus serving RTU framing over
// TCP on a loopback port, at the one-frame limits of standard-CRC frames (at most 130 bytes)
// and with exception replies. Skipped when the Debian interpreter has no pymodbus.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pax/pax_board.h"
#include "pax/pax_modbus.h"
#include "pax/pax_transport.h"

extern char** environ;

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr uint16_t kConn = 91;

bool have_pymodbus() {
  const std::string cmd = std::string(kPython) + " -c 'import pymodbus' >/dev/null 2>&1";
  return access(kPython, X_OK) == 0 && std::system(cmd.c_str()) == 0;
}

// A loopback port that was free a moment ago.
uint16_t free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (fd >= 0) close(fd);
    return 0;
  }
  close(fd);
  return ntohs(a.sin_port);
}

// The pymodbus server as a child process, stopped when this goes.
class PymodbusServer {
 public:
  explicit PymodbusServer(uint16_t port) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    const std::string script = std::string(PAX_TEST_DATA_DIR) + "/../interop/pymodbus_peer.py";
    const std::string port_text = std::to_string(port);
    std::vector<char*> argv = {const_cast<char*>(kPython), const_cast<char*>(script.c_str()),
                               const_cast<char*>("server"), const_cast<char*>(port_text.c_str()), nullptr};
    if (posix_spawn(&pid_, kPython, &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    out_ = fdopen(out[0], "r");
  }
  ~PymodbusServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) fclose(out_);
  }
  // True once the server said it listens.
  bool ready() {
    char line[128];
    return pid_ > 0 && out_ && fgets(line, sizeof line, out_) && std::string(line).rfind("ready", 0) == 0;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

TEST(PymodbusInterop, MasterAgainstPymodbusAtTheOneFrameLimits) {
  if (!have_pymodbus()) GTEST_SKIP() << "no pymodbus for " << kPython;
  const uint16_t port = free_port();
  ASSERT_NE(port, 0);
  PymodbusServer server(port);
  ASSERT_TRUE(server.ready());
  const std::string address = "127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(RVPAXOpen(0x82, address.c_str(), 0, 0, 0, 0, kConn), 0);

  // 60 registers is the longest write request, 62 the longest read reply, with a real CRC.
  std::vector<int16_t> regs(62);
  for (size_t i = 0; i < regs.size(); ++i) regs[i] = static_cast<int16_t>(i * 1031 - 30000);
  EXPECT_EQ(pax_set_modbus_4x(kConn, 10, 60, regs.data()), 0);
  EXPECT_EQ(pax_set_modbus_4x(kConn, 70, 2, regs.data() + 60), 0);
  std::vector<int16_t> back(62);
  EXPECT_EQ(pax_get_modbus_4x(kConn, 10, 62, back.data()), 0);
  EXPECT_EQ(back, regs);

  // 968 coils is the longest write request, 1000 the longest read reply.
  std::vector<char> bits(125);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<char>(i * 37 + 5);
  EXPECT_EQ(pax_set_modbus_0x(kConn, 0, 968, bits.data()), 0);
  std::vector<uint8_t> got(125);
  EXPECT_EQ(pax_get_modbus_0x(kConn, 0, 1000, got.data()), 0);
  for (size_t i = 0; i < 121; ++i) EXPECT_EQ(got[i], static_cast<uint8_t>(bits[i])) << i;
  EXPECT_EQ(got[121] | got[122] | got[123] | got[124], 0);  // coils 968.. were never set

  // Past the server's 200 registers: exception 2 (illegal data address), outputs untouched.
  std::vector<int16_t> untouched(20, 0x5A5A);
  EXPECT_EQ(pax_get_modbus_4x(kConn, 190, 20, untouched.data()), 522);
  EXPECT_EQ(untouched, std::vector<int16_t>(20, 0x5A5A));
  EXPECT_EQ(pax_set_modbus_4x(kConn, 199, 2, regs.data()), 522);
  RVPAXClose(kConn);
}

}  // namespace
