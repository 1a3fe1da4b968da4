// Virtual controller: its options and the in-process simulator that serves the controller's
// command packets and registers on TCP and, optionally, on a pseudo-terminal.
#ifndef PAXSIM_SIM_H
#define PAXSIM_SIM_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace paxsim {

// One slave on the virtual fieldbus, as the bus scan reports it.
struct BusSlaveIdentity {
  uint32_t vendor = 0;
  uint32_t product = 0;
  uint32_t revision = 0;
  uint16_t station = 0;
};

// Splits "VENDOR:PRODUCT:REVISION:STATION" (decimal or 0x hexadecimal); false for anything else.
bool parse_slave(const std::string& text, BusSlaveIdentity& out);

// Command generation the controller plays: the capability levels of its card information
// and which command forms it knows.
enum class Levels : uint8_t { kOld, kNew };

struct Options {
  std::string listen = "127.0.0.1:5020";  // dotted IPv4 and port; port 0 picks a free one; "" = no TCP
  bool pty = false;                      // also serve a pseudo-terminal (the serial link)
  uint16_t model = 1542;                 // firmware id: a row of the model table
  Levels levels = Levels::kNew;
  double time_scale = 1.0;  // simulated seconds per real second
  bool instant = false;     // point moves and stops complete at once
  bool ext_module = false;  // a register-mapped extension module answers on the registers
  bool verbose = false;     // one line per request on stderr
  // Tests: simulated time stands still except through Simulator::advance.
  bool manual_clock = false;
  unsigned max_clients = 64;  // TCP clients served at once; more are closed at accept
  // With the client table full, a new client takes the place of those silent this long.
  double idle_timeout_s = 60.0;
  // A partial request is dropped when its next bytes come later than this.
  uint32_t gap_ms = 500;
  // Slaves on the fieldbus in bus order (--slave); none by default.
  std::vector<BusSlaveIdentity> slaves;
};

// Splits "a.b.c.d:port"; false for anything else.
bool parse_listen(const std::string& text, std::string& address, uint16_t& port);
// Fills options from a command line; false with a message in error. help is set for --help.
bool parse_args(int argc, char** argv, Options& options, bool& help, std::string& error);
// The --help text.
std::string usage();

class Core;

// One virtual controller. start() binds and begins serving on background threads; stop()
// (or the destructor) closes every link and joins them. The inspection and input calls may
// run on any thread while it serves.
class Simulator {
 public:
  Simulator();
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // false, with a message, when the address cannot be bound or the pty not made.
  bool start(const Options& options, std::string* error = nullptr);
  void stop();

  uint16_t port() const;         // the bound TCP port (0 without TCP)
  std::string pty_path() const;  // the pty's slave path ("" without --pty)

  // Digital inputs and analog inputs as a client would see them; false out of range.
  bool set_input(unsigned bit, bool level);
  bool output(unsigned bit) const;
  bool set_analog_input(unsigned channel, double volts);
  // Manual clock: moves simulated time forward.
  void advance(double seconds);
  // Clients served since start (accepted links, pty included).
  unsigned clients_served() const;

  Core& core();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace paxsim

#endif
