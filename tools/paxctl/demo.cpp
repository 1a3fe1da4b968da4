// paxctl: the demo. Starts a virtual controller on a free local port, moves an axis, switches an
// output, writes a variable and moves a file there and back, checking each step; then stops it.
#include "demo.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "commands.h"
#include "report.h"
#include "sim_process.h"

namespace paxctl {
namespace {

// Runs a scripted tour of the library against a controller process it starts itself, and stops at
// the first step that goes wrong. run_demo starts the process, opens a board on its address and
// passes one list of summary lines through the steps; a step adds its line only after its own
// checks have passed. Failures leave as exceptions, so the temporary directory, the board and the
// process are released by their destructors. The steps reach the controller through kConnectNo
// rather than a board argument, so they may run only while run_demo's board is open.
constexpr uint16_t kAxis = 0;
constexpr double kDistance = 40.0;
constexpr double kMaxSpeed = 40.0;  // units/s: the move takes about a second in real time
constexpr double kRampTime = 0.1;   // s
constexpr uint32_t kMoveLimitMs = 60000;
constexpr double kMovePollMs = 100;  // in simulated time: a faster controller is polled faster
constexpr double kMinPollMs = 10;
constexpr uint16_t kOutputBit = 1;
constexpr uint16_t kInputBit = 0;
constexpr const char* kVersionVariable = "g_Version";
constexpr const char* kDemoVariable = "g_DemoValue";
constexpr double kDemoValue = 12.625;  // exact in 32 fractional bits, so it reads back equal
constexpr const char* kControllerFile = "paxctl_demo.txt";
constexpr uint16_t kFileType = 0;

// Each step starts with a heading; an interrupt ends the demo there (the virtual controller
// is stopped on the way out).
void heading(const char* text) {
  // Tested before the heading is printed, so an interrupted run does not announce a step it will
  // not start.
  if (interrupted()) throw ToolFailed("interrupted");
  std::printf("\n== %s\n", text);
  // Output to a pipe or file is block buffered; the flush makes the heading appear before the step
  // starts to wait on something.
  std::fflush(stdout);
}

// A private directory under the system's temporary directory, removed with what it holds.
class TempDir {
 public:
  TempDir() {
    // An empty TMPDIR counts as unset, otherwise the directory would be made directly under the
    // root.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/paxctl-demo-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable array with its own
    // terminating null, not the string's constant text.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw ToolFailed("cannot make a temporary directory: " + std::string(std::strerror(errno)));
    path_ = buffer.data();
  }
  ~TempDir() {
    // rmdir removes only an empty directory, so the files go first. Names handed out but never
    // created make unlink fail harmlessly; results are ignored because this also runs while an
    // exception unwinds.
    for (const std::string& file : files_) unlink(file.c_str());
    rmdir(path_.c_str());
  }
  // Registers the path for removal before the file exists, so a step that fails halfway still has
  // it removed. A file created in the directory without going through here would keep rmdir from
  // succeeding.
  std::string file(const std::string& name) {
    files_.push_back(path_ + "/" + name);
    return files_.back();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

std::string read_host_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolFailed("cannot read " + path);
  // The empty braces build the end-of-stream iterator, so everything up to the end is read. Binary
  // mode keeps the bytes as they are for the later comparison.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_host_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
  // A failed open leaves the stream in a failed state, so this one test covers opening and
  // writing. Without the explicit flush, an error in the last buffered bytes would be lost in the
  // destructor.
  if (!out.flush()) throw ToolFailed("cannot write " + path);
}

// Text of a few kilobytes, so the transfer takes several packets and the bar has steps.
std::string demo_file_text() {
  // Each line has 68 fixed characters, newline included, plus the digits of its number: 120 * 68 +
  // 252 = 8412 bytes.
  std::ostringstream text;
  for (int line = 1; line <= 120; ++line)
    text << "line " << line << ": a small file moved to the controller and back by paxctl demo\n";
  return text.str();
}

void move_axis(double time_scale, std::vector<std::string>& done) {
  heading("Moving axis 0");
  check(pax_set_profile_unit(kConnectNo, kAxis, 0.0, kMaxSpeed, kRampTime, kRampTime, 0.0), "pax_set_profile_unit",
        kConnectNo, kAxis, 0.0, kMaxSpeed, kRampTime, kRampTime, 0.0);
  // The move below is relative, so zeroing the position first is what makes its end position equal
  // to kDistance.
  check(pax_set_position_unit(kConnectNo, kAxis, 0.0), "pax_set_position_unit", kConnectNo, kAxis, 0.0);
  std::printf("profile: up to %g units/s, %g s ramps; position set to 0\n", kMaxSpeed, kRampTime);
  check(pax_pmove_unit(kConnectNo, kAxis, kDistance, 0), "pax_pmove_unit", kConnectNo, kAxis, kDistance, 0);
  std::printf("pax_pmove_unit: move by %g started; position while it moves:\n", kDistance);
  print_axis_header();
  int moving_reads = 0;
  // Scale 1 gives 100 ms and scale 4 gives 25 ms. Scale 20 would give 5 ms and is held at 10, and
  // scale 0.5 would give 200 ms and is held at 100. The caller must pass a scale above 0, since it
  // is the divisor.
  auto poll_ms = static_cast<uint32_t>(std::clamp(kMovePollMs / time_scale, kMinPollMs, kMovePollMs));
  wait_until_done(kAxis, kMoveLimitMs, poll_ms, [&](const AxisState& state) {
    print_axis_row(kAxis, state);
    // The read that finds the axis idle is printed but not counted, so the summary tells only of
    // reads taken during the move.
    if (state.done != 1) ++moving_reads;
  });
  double position = read_axis(kAxis).command;
  // The position is a computed double, so a small tolerance stands in for exact equality.
  if (std::fabs(position - kDistance) > 1e-6)
    throw ToolFailed("axis 0 ended at " + std::to_string(position) + ", not at " + std::to_string(kDistance));
  std::printf("done: axis 0 is idle at %g\n", position);
  std::ostringstream line;
  line << "moved axis 0 by " << kDistance << " units, read its position " << moving_reads
       << " times while it moved, waited for done and found it at " << position;
  done.push_back(line.str());
}

void switch_output(std::vector<std::string>& done) {
  heading("Switching an output");
  // Writing 1 and then 0 makes the readback prove both levels, and leaves the output off.
  write_output_checked(kOutputBit, 1);
  std::printf("out %u = 1 (read back)\n", kOutputBit);
  write_output_checked(kOutputBit, 0);
  std::printf("out %u = 0 (read back)\n", kOutputBit);
  uint16_t input = 0;
  // The input has no expected level here; it is reported, not checked.
  check(pax_read_inbit_ex(kConnectNo, kInputBit, &input), "pax_read_inbit_ex", kConnectNo, kInputBit);
  std::printf("in %u = %u\n", kInputBit, input);
  done.push_back("switched output 1 on and off, reading each level back, and read input 0 (" +
                 std::to_string(input) + ")");
}

double read_variable(const char* name) {
  // The call is given no buffer length, so the array has the library's maximum size even though
  // only the first value is used.
  double values[PAX_VAR_READ_MAX] = {};
  uint32_t count = 0;
  check(pax_read_var_ex(kConnectNo, name, values, &count), "pax_read_var_ex", kConnectNo, name);
  if (count == 0) throw ToolFailed(std::string("variable ") + name + " came back without a value");
  return values[0];
}

void use_variables(std::vector<std::string>& done) {
  heading("Reading and writing a controller variable");
  double version = read_variable(kVersionVariable);
  std::printf("%s = %.10g\n", kVersionVariable, version);
  check(pax_modify_var_ex(kConnectNo, kDemoVariable, &kDemoValue, 1), "pax_modify_var_ex", kConnectNo, kDemoVariable, 1);
  double back = read_variable(kDemoVariable);
  std::printf("%s <- %.10g, reads back %.10g\n", kDemoVariable, kDemoValue, back);
  // Exact comparison works because 12.625 is 12 + 5/8 and needs just three fractional bits; a
  // value such as 0.1 could come back slightly changed.
  if (back != kDemoValue) throw ToolFailed(std::string(kDemoVariable) + " reads back " + std::to_string(back));
  done.push_back(std::string("read ") + kVersionVariable + " and wrote " + kDemoVariable + ", reading it back");
}

void move_file(std::vector<std::string>& done) {
  heading("Downloading and uploading a file");
  // Declared ahead of the transfers, so the directory is removed on a normal return and on a throw
  // alike.
  TempDir dir;
  std::string sent_path = dir.file("sent.txt");
  // The upload gets a path of its own; written over sent.txt, it could not show that anything new
  // had arrived.
  std::string back_path = dir.file("uploaded.txt");
  std::string text = demo_file_text();
  write_host_file(sent_path, text);
  int code = transfer_with_progress("download", [&] {
    return pax_download_file(kConnectNo, sent_path.c_str(), kControllerFile, kFileType);
  });
  check(code, "pax_download_file", kConnectNo, sent_path, kControllerFile, kFileType);
  std::printf("downloaded %zu bytes as \"%s\"\n", text.size(), kControllerFile);
  code = transfer_with_progress("upload", [&] {
    return pax_upload_file(kConnectNo, back_path.c_str(), kControllerFile, kFileType);
  });
  check(code, "pax_upload_file", kConnectNo, back_path, kControllerFile, kFileType);
  std::string back = read_host_file(back_path);
  std::printf("uploaded \"%s\": %zu bytes, %s\n", kControllerFile, back.size(),
              back == text ? "the same as sent" : "DIFFERENT from what was sent");
  // Thrown after the line above is printed, so the size that came back is visible when the
  // contents differ.
  if (back != text) throw ToolFailed("the uploaded file differs from the downloaded one");
  done.push_back("downloaded a file of " + std::to_string(text.size()) + " bytes as \"" + kControllerFile +
                 "\" and uploaded it again unchanged (in a temporary directory, removed)");
}

}  // namespace

int run_demo(const Options& options) {
  std::vector<std::string> done;
  std::string program = find_sim_program(options.sim);
  std::vector<std::string> sim_args;
  // Without a positive scale the argument is left out and the controller program uses its own
  // default. With %.17g the double survives the trip through text, and the longest such text fits
  // the 32 bytes.
  if (options.time_scale > 0) {
    char scale[32];
    std::snprintf(scale, sizeof scale, "%.17g", options.time_scale);
    sim_args = {"--time-scale", scale};
  }

  heading("Starting the virtual controller");
  // Declared before the board, so it is destroyed after it: when a step throws, the board goes
  // first, while the process object still exists.
  SimProcess sim(program, sim_args);
  std::printf("%s (pid %d) listens on %s\n", program.c_str(), static_cast<int>(sim.pid()), sim.address().c_str());
  done.push_back("started the virtual controller on " + sim.address());
  {
    // The inner scope ends the board's life before sim.stop() below, so the connection is not left
    // open to a controller that is going away.
    heading("Opening the board");
    Link link;
    link.address = sim.address();
    link.timeout_ms = options.timeout_ms;
    Board board(link);
    print_card_summary(board);
    done.push_back("opened it with pax_board_init and showed the card record");
    move_axis(options.time_scale > 0 ? options.time_scale : 1.0, done);
    switch_output(done);
    use_variables(done);
    move_file(done);
  }
  done.push_back("closed the board");
  heading("Stopping the virtual controller");
  std::string how = sim.stop();
  std::printf("stopped (%s)\n", how.c_str());
  // Stopping is itself a checked step: an unclean end fails the demo even when all the earlier
  // steps passed.
  if (!sim.ended_cleanly()) throw ToolFailed("the virtual controller did not end cleanly: " + how);
  done.push_back("stopped the virtual controller");

  heading("What the demo did");
  for (const std::string& line : done) std::printf("  - %s\n", line.c_str());
  std::printf("Demo finished: every step succeeded.\n");
  return 0;
}

}  // namespace paxctl
