// paxsim: the virtual controller program. Serves until SIGINT or SIGTERM, after printing
// where it listens so that scripts and tests can read the address from its first lines.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>

#include "sim.h"

int main(int argc, char** argv) {
  paxsim::Options options;
  bool help = false;
  std::string error;
  if (!paxsim::parse_args(argc, argv, options, help, error)) {
    std::fprintf(stderr, "paxsim: %s\n\n%s", error.c_str(), paxsim::usage().c_str());
    return 2;
  }
  if (help) {
    std::fputs(paxsim::usage().c_str(), stdout);
    return 0;
  }
  // The serving threads inherit the blocked signals; only sigwait below takes them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  paxsim::Simulator sim;
  if (!sim.start(options, &error)) {
    std::fprintf(stderr, "paxsim: %s\n", error.c_str());
    return 1;
  }
  if (!options.listen.empty()) {
    std::string address;
    uint16_t port = 0;
    paxsim::parse_listen(options.listen, address, port);
    std::printf("listening on %s:%u\n", address.c_str(), sim.port());
  }
  if (options.pty) std::printf("pty %s\n", sim.pty_path().c_str());
  std::fflush(stdout);

  int sig = 0;
  sigwait(&stop_signals, &sig);
  sim.stop();
  if (options.verbose) std::fprintf(stderr, "paxsim: stopped by signal %d\n", sig);
  return 0;
}
