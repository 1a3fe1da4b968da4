// paxctl: the parsed command line, argument conversions, the board session of one run and the
// interrupt flag the long-running commands watch.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "pax/pax.h"

namespace paxctl {

// The connection number the tool uses for its one controller.
constexpr uint16_t kConnectNo = 0;

struct Options {
  std::string command;
  std::vector<std::string> args;  // the command's own words, after its name
  std::set<std::string> given;    // the options the command line named
  std::string connect = "127.0.0.1:5020";
  std::string serial;
  uint32_t baud = 115200;
  bool trace = false;
  int32_t timeout_ms = 0;  // 0 keeps the library's request time-out
  bool absolute = false;
  bool wait = false;
  bool now = false;
  bool as_float = false;
  std::string sim;
  double time_scale = 0;  // 0: the virtual controller's own (real time)
  uint32_t interval_ms = 250;
  uint32_t count = 0;  // 0: until interrupted
  uint16_t file_type = 0;
  std::string eni;  // map: an ENI file to download first
  std::string listen = "127.0.0.1:8080";  // serve
  std::string token;                      // serve: required of every state-changing request
  uint32_t period_ms = 50;                // serve, record: poll period
  double duration_s = 0;                  // record: 0 until interrupted
};

// Conversions of command-line words; what names the word in the error message.
int64_t parse_integer(const std::string& text, const char* what, int64_t low, int64_t high);
uint64_t parse_unsigned(const std::string& text, const char* what, uint64_t high);
double parse_double(const std::string& text, const char* what);
uint16_t parse_axis(const std::string& text);

// How to reach the controller.
struct Link {
  bool serial = false;
  std::string address;  // "a.b.c.d[:port]" or the serial device
  uint32_t baud = 115200;
  int32_t timeout_ms = 0;
};
Link link_from(const Options& options);

// Connection kConnectNo opened with board start-up (pax_board_init) for one run.
class Board {
 public:
  explicit Board(const Link& link);
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const strCardHandle& card() const { return RVPaxDll_m_CardHandle[kConnectNo]; }
  const Link& link() const { return link_; }
  std::string link_text() const;

 private:
  Link link_;
};

// Ctrl-C and SIGTERM set the flag instead of ending the process, so a command can stop its
// axis or its virtual controller before it exits.
void install_interrupt_handler();
bool interrupted();
// Sleeps in short steps; returns false as soon as an interrupt arrives.
bool sleep_unless_interrupted(uint32_t ms);

}  // namespace paxctl
