// paxctl: the virtual controller run as a child process on an ephemeral local TCP port, found
// beside the tool or where the caller says, and stopped again when the tool is done with it.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace paxctl {

// The program to run: given when not empty, else the one this build made, else the one beside
// this tool's own directory, else "paxsim" from PATH.
std::string find_sim_program(const std::string& given);

// Port of the address in the program's first output line: the digits after its last ':'
// (or the line itself when it is only digits). 0 when there is none or it is out of range.
int port_from_line(std::string_view line);

class SimProcess {
 public:
  // Starts program --listen 127.0.0.1:0 extra_args... and waits (at most 10 s) for the line
  // that names its port. Throws ToolFailed when it cannot be started or names no port.
  SimProcess(const std::string& program, const std::vector<std::string>& extra_args);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& address() const { return address_; }
  pid_t pid() const { return pid_; }
  // Ends it (SIGTERM, then SIGKILL after 3 s) and reaps it; a second call does nothing.
  // Returns how it ended, as a short text.
  std::string stop();
  // After stop(): it ended by itself with exit status 0 when asked to.
  bool ended_cleanly() const { return clean_; }

 private:
  std::string read_first_line(const std::string& program);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::thread forwarder_;
  std::string address_;
  bool clean_ = false;
};

}  // namespace paxctl
