// paxctl: starting, reading and stopping the virtual controller child process.
#include "sim_process.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "report.h"

namespace paxctl {
namespace {

using Clock = std::chrono::steady_clock;

// The error text in read_first_line and the result text in stop() spell these limits out as "10 s"
// and "3 s", so a new value has to be entered there too.
constexpr auto kStartWait = std::chrono::seconds(10);
constexpr auto kStopWait = std::chrono::seconds(3);

bool is_executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// readlink adds no terminating zero, so the path is built from the returned length.
// "/b/tools/paxctl/paxctl" gives "/b/tools/paxctl"; a failed read gives an empty string.
std::string own_directory() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Runs in the forked child: only calls that are safe between fork and exec.
[[noreturn]] void exec_child(const std::vector<char*>& argv, int out_fd, int error_fd, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the tool, even when it is killed
  // The death signal covers only a parent that dies after prctl. If it died between fork and
  // prctl, getppid already differs and the child leaves here.
  if (getppid() != parent) _exit(127);
  // Out of the terminal's process group: Ctrl-C reaches the tool alone, which then finishes
  // its step and stops the controller itself.
  setpgid(0, 0);
  // dup2 leaves close-on-exec unset on the copy, so standard output survives exec although the
  // pipe was made with O_CLOEXEC.
  dup2(out_fd, STDOUT_FILENO);
  close(out_fd);
  execvp(argv[0], argv.data());
  // Reached only when execvp failed. The errno value goes through the error pipe to the
  // constructor, which is blocked reading the other end.
  int error = errno;
  ssize_t ignored = write(error_fd, &error, sizeof error);
  (void)ignored;
  // _exit skips exit handlers and the stdio buffers copied from the parent, whose contents would
  // otherwise be written twice.
  _exit(127);
}

std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("ended by signal ") + strsignal(WTERMSIG(status));
  return "ended";
}

}  // namespace

// A given name is returned unchecked; if it cannot be run, the constructor reports that through
// the error pipe.
std::string find_sim_program(const std::string& given) {
  if (!given.empty()) return given;
#ifdef PAXCTL_SIM_PATH
  if (is_executable(PAXCTL_SIM_PATH)) return PAXCTL_SIM_PATH;
#endif
  std::string beside = own_directory() + "/../paxsim/paxsim";
  if (is_executable(beside)) return beside;
  return "paxsim";
}

int port_from_line(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  size_t colon = line.rfind(':');
  std::string_view digits = colon == std::string_view::npos ? line : line.substr(colon + 1);
  size_t end = 0;
  while (end < digits.size() && digits[end] >= '0' && digits[end] <= '9') ++end;
  if (end == 0 || end > 5) return 0;
  int port = std::stoi(std::string(digits.substr(0, end)));
  return port >= 1 && port <= 65535 ? port : 0;
}

SimProcess::SimProcess(const std::string& program, const std::vector<std::string>& extra_args) {
  std::vector<std::string> args = {program, "--listen", "127.0.0.1:0"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here on. Both are built
  // before the fork because the child may not allocate.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int out_pipe[2];
  int error_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw ToolFailed(std::string("pipe: ") + strerror(errno));
  if (pipe2(error_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    throw ToolFailed(std::string("pipe: ") + strerror(errno));
  }
  pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) exec_child(argv, out_pipe[1], error_pipe[1], parent);
  int fork_error = errno;
  // The parent has to drop its copies of the write ends: with them open, neither the read of the
  // error pipe below nor the forwarder would ever see end of file.
  close(out_pipe[1]);
  close(error_pipe[1]);
  out_fd_ = out_pipe[0];
  if (pid_ < 0) {
    close(error_pipe[0]);
    close(out_fd_);
    throw ToolFailed(std::string("fork: ") + strerror(fork_error));
  }
  int exec_error = 0;
  ssize_t got = read(error_pipe[0], &exec_error, sizeof exec_error);  // 0 bytes: exec went through
  close(error_pipe[0]);
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    stop();
    throw ToolFailed("cannot run the virtual controller " + program + ": " + strerror(exec_error) +
                     " (name it with --sim PATH)");
  }
  // A constructor that throws gets no destructor call, so the child is ended and reaped here
  // before the exception goes on.
  try {
    std::string line = read_first_line(program);
    int port = port_from_line(line);
    if (port == 0) throw ToolFailed("the virtual controller named no port in its first line: \"" + line + "\"");
    address_ = "127.0.0.1:" + std::to_string(port);
  } catch (...) {
    stop();
    throw;
  }
  // Whatever it prints later goes on to the tool's standard error, so its pipe never fills.
  forwarder_ = std::thread([fd = out_fd_] {
    char buffer[4096];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      ssize_t ignored = write(STDERR_FILENO, buffer, static_cast<size_t>(n));
      (void)ignored;
    }
  });
}

SimProcess::~SimProcess() { stop(); }

std::string SimProcess::read_first_line(const std::string& program) {
  std::string line;
  auto deadline = Clock::now() + kStartWait;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) throw ToolFailed("the virtual controller " + program + " named no port within 10 s");
    pollfd pfd{out_fd_, POLLIN, 0};
    int ready = poll(&pfd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    // One byte at a time: what follows the first line stays in the pipe for the forwarder.
    char c;
    ssize_t n = read(out_fd_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ToolFailed("the virtual controller " + program + " ended before it named its port");
    if (c == '\n') return line;
    // Bytes past 4096 are read and dropped, so a line without an end cannot grow memory; the
    // deadline still ends the wait.
    if (line.size() < 4096) line += c;
  }
}

std::string SimProcess::stop() {
  if (pid_ <= 0) return "not running";
  std::string how;
  kill(pid_, SIGTERM);
  int status = 0;
  auto deadline = Clock::now() + kStopWait;
  pid_t done = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, so done == 0 after the loop means
  // the deadline passed.
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    how = "killed after it ignored SIGTERM for 3 s";
  } else {
    how = describe_status(status);
    clean_ = done == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // Once reaped, the process number may be reused, so it is forgotten; a later stop() then returns
  // early instead of signalling a stranger.
  pid_ = -1;
  // The forwarder returns at end of file, once the write end is closed. It is joined before the
  // close so that it never reads a descriptor number that was reused.
  if (forwarder_.joinable()) forwarder_.join();
  if (out_fd_ >= 0) close(out_fd_);
  out_fd_ = -1;
  return how;
}

}  // namespace paxctl
