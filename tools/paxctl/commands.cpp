// paxctl: the commands that talk to one controller through the public calls of the library.
#include "commands.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "report.h"

namespace paxctl {
namespace {

using Clock = std::chrono::steady_clock;

// As an axis number for pax_stop this means every axis. A typed "stop 255" therefore equals "stop"
// without an axis and skips the axis check.
constexpr uint16_t kAllAxes = 255;
constexpr uint32_t kMoveWaitLimitMs = 300000;
constexpr uint32_t kMovePollMs = 100;
// The library refuses a 65th element, so the tool checks the limit first and can say what is wrong
// before it connects.
constexpr size_t kMaxVarValues = 64;
constexpr uint16_t kModuleAxisLimit = 100;  // the extension module's register map holds axes 0 to 99
constexpr int kMaxListedFiles = 100000;     // a listing that never ends is not believed

// Pairs an index into card_info with the label printed for that capability word.
struct LevelName {
  int word;
  const char* name;
};
constexpr LevelName kLevels[] = {
    {PAX_IO_MAP_LEVEL, "io map"},           {PAX_PROFILE_LEVEL, "profile"},
    {PAX_EXTRA_ENCODER_LEVEL, "extra encoder"}, {PAX_CONTI_IO_LEVEL, "conti io"},
    {PAX_CONTI_PATH_IO_LEVEL, "conti path io"}, {PAX_INTERP_LEVEL, "interp"},
    {PAX_EXT_CARD_LEVEL, "ext card"},
};
// The comparison is strict: 4096 itself still counts as "older" and 4097 is the first "newer"
// value.
constexpr uint32_t kNewerFormsAbove = 4096;
constexpr int kInfoWords = 11;  // words 0..10 of card_info are stored but carry no level

const char* bus_name(uint32_t kind) {
  switch (kind) {
    case 1: return "EtherCAT";
    case 2: return "RTEX";
    case 3: return "none";
    default: return "unknown";
  }
}

// A reading the controller may not offer: 17 means "not available", any other failure throws.
bool read_optional(int code, const char* name, uint16_t axis) {
  // The caller stores the result as a has_ flag, so an unsupported reading is shown as a dash and
  // does not end the command.
  if (code == PAX_ERR_NOT_SUPPORTED) return false;
  check(code, name, kConnectNo, axis);
  return true;
}

std::string number_or_dash(bool has, double value) {
  if (!has) return "-";
  // snprintf cuts the text at 31 characters, so even a huge double cannot overrun the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

uint16_t parse_level(const std::string& text) { return static_cast<uint16_t>(parse_unsigned(text, "LEVEL", 1)); }
uint16_t parse_bit(const std::string& text) { return static_cast<uint16_t>(parse_unsigned(text, "BIT", 65535)); }

uint16_t parse_direction(const std::string& text) {
  if (text == "+" || text == "pos" || text == "1") return 1;
  if (text == "-" || text == "neg" || text == "0") return 0;
  throw UsageError("DIR must be + (or pos, 1) or - (or neg, 0), not \"" + text + "\"");
}

// Runs before a download connects, so a missing, special or unreadable file is refused without
// touching the controller. run_upload calls it afterwards to report the size of the file written.
uint64_t host_file_size(const std::string& path) {
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) throw UsageError("cannot read " + path + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) throw UsageError(path + " is not a regular file");
  if (access(path.c_str(), R_OK) != 0) throw UsageError("cannot read " + path + ": " + std::strerror(errno));
  return static_cast<uint64_t>(info.st_size);
}

using PortReader = uint16_t (*)(uint16_t, uint16_t, uint64_t*);

// The first count bits of the 32-bit ports, one row per port, bit 0 first, in groups of eight.
void print_bits(const char* label, const char* reader_name, PortReader reader, uint16_t count) {
  // The condition rounds the port count up: 40 bits need port 0 for bits 0-31 and port 1 for bits
  // 32-39. A count of 0 reads and prints nothing.
  for (uint32_t port = 0; port * 32 < count; ++port) {
    uint64_t value = 0;
    check(reader(kConnectNo, static_cast<uint16_t>(port), &value), reader_name, kConnectNo, port);
    uint32_t first = port * 32;
    uint32_t last = std::min<uint32_t>(count, first + 32) - 1;
    std::string bits;
    for (uint32_t bit = first; bit <= last; ++bit) {
      // A space goes in front of every eighth bit except the row's first, counted from the start
      // of the port.
      if (bit != first && (bit - first) % 8 == 0) bits += ' ';
      bits += (value >> (bit - first)) & 1 ? '1' : '0';
    }
    std::printf("%-8s %3u-%-3u  %s\n", label, first, last, bits.c_str());
  }
}

void print_axes(const strCardHandle& card) {
  print_axis_header();
  for (uint16_t axis = 0; axis < card.axis_count; ++axis) print_axis_row(axis, read_axis(axis));
}

// Draws a transfer's progress on standard error: redrawn in place on a terminal, one line per
// tenth elsewhere so that logs stay short.
class ProgressBar {
 public:
  explicit ProgressBar(std::string label) : label_(std::move(label)), terminal_(isatty(STDERR_FILENO) != 0) {}

  void show(float fraction) {
    if (!(fraction > 0.0f)) fraction = 0.0f;  // also a NaN
    if (fraction > 1.0f) fraction = 1.0f;
    int percent = static_cast<int>(fraction * 100.0f);
    // A terminal is redrawn whenever the percentage changes. Elsewhere a line needs at least ten
    // more points than the last one, or 100: readings of 5, 12, 18 and 22 print just 12 and 22.
    // Reaching 100 twice prints it once.
    if (percent == shown_ || (!terminal_ && percent < shown_ + 10 && percent != 100)) return;
    shown_ = percent;
    constexpr int kWidth = 30;
    // Integer division fills the bar a little late, so all 30 cells are filled only at 100
    // percent; 50 percent fills 15.
    int filled = percent * kWidth / 100;
    std::fprintf(stderr, "%s%-8s [%s%s] %3d%%%s", terminal_ ? "\r" : "", label_.c_str(), std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), percent, terminal_ ? "" : "\n");
    std::fflush(stderr);
  }

  // A failed transfer leaves the bar at its last percentage. On a terminal the redrawn line has no
  // line end of its own, so one is added if anything was drawn, and later messages start on a
  // fresh line.
  void finish(bool done) {
    if (done) show(1.0f);
    if (terminal_ && shown_ >= 0) std::fputc('\n', stderr);
  }

 private:
  std::string label_;
  bool terminal_;
  // -1 means nothing has been drawn, so a first reading of 0 percent still counts as a change on a
  // terminal.
  int shown_ = -1;
};

}  // namespace

// ---- shared pieces ----

void print_card_summary(const Board& board) {
  const strCardHandle& card = board.card();
  std::printf("Controller on %s (connection %u)\n", board.link_text().c_str(), kConnectNo);
  std::printf("  model            firmware id %u (0x%04x), fieldbus %s%s\n", card.firmware_id, card.firmware_id,
              bus_name(card.bus_kind), card.soft_id_bit12 ? ", software id bit 12 set" : "");
  std::printf("  hardware id      0x%08x\n", card.hardware_id);
  std::printf("  firmware date    %u\n", card.firmware_date);
  if (card.basic_version >= 0)
    std::printf("  program version  %d (g_Version)\n", card.basic_version);
  else
    std::printf("  program version  not readable (g_Version)\n");
  // The release text is optional: a failed call or an empty text leaves the line out and does not
  // end the summary.
  char release[100] = {};
  if (pax_get_release_version(kConnectNo, release) == 0 && release[0] != '\0')
    std::printf("  release          %s\n", release);
  std::printf("  axes             %u (%u local, %u on the fieldbus)\n", card.axis_count, card.local_axis_count,
              card.net_axis_count);
  std::printf("  inputs           %u (%u port%s of 32 bits; %d on the fieldbus)\n", card.input_count,
              card.input_port_count, card.input_port_count == 1 ? "" : "s", card.net_input_count);
  std::printf("  outputs          %u (%u port%s of 32 bits; %d on the fieldbus)\n", card.output_count,
              card.output_port_count, card.output_port_count == 1 ? "" : "s", card.net_output_count);
  std::printf("  coordinate sys.  %u\n", card.coord_count);
  std::printf("  capability levels (above %u: the newer command forms)\n", kNewerFormsAbove);
  for (const LevelName& level : kLevels) {
    // The table's word is used directly as an index into card_info, so a new entry must name an
    // index the array has.
    uint32_t value = card.card_info[level.word];
    std::printf("    %-14s %10u  %s\n", level.name, value, value > kNewerFormsAbove ? "newer" : "older");
  }
  std::printf("  card info words ");
  for (int word = 0; word < kInfoWords; ++word) std::printf(" %u", card.card_info[word]);
  std::printf("\n");
  uint64_t library = 0;
  pax_get_card_lib_version(&library);
  std::printf("  library version  %" PRIu64 "\n", library);
}

// The values come from separate calls one after another, so on a moving axis they belong to
// slightly different moments. Encoder and speed may be unsupported and then clear their has_ flag;
// a failure of any other reading ends the command.
AxisState read_axis(uint16_t axis) {
  AxisState state;
  check(pax_check_done_ex(kConnectNo, axis, &state.done), "pax_check_done_ex", kConnectNo, axis);
  check(pax_get_position_unit(kConnectNo, axis, &state.command), "pax_get_position_unit", kConnectNo, axis);
  state.has_encoder = read_optional(pax_get_encoder_unit(kConnectNo, axis, &state.encoder), "pax_get_encoder_unit", axis);
  state.has_speed =
      read_optional(pax_read_current_speed_unit(kConnectNo, axis, &state.speed), "pax_read_current_speed_unit", axis);
  check(pax_get_stop_reason(kConnectNo, axis, &state.stop_reason), "pax_get_stop_reason", kConnectNo, axis);
  return state;
}

void print_axis_header() {
  std::printf("%4s  %-6s  %14s  %14s  %12s  %s\n", "axis", "state", "command pos", "encoder pos", "speed",
              "stop reason");
}

// Only a done value of 1 counts as idle, the same test wait_until_done uses to finish. The flush
// makes rows appear at once even when the output goes to a pipe.
void print_axis_row(uint16_t axis, const AxisState& state) {
  std::printf("%4u  %-6s  %14.4f  %14s  %12s  %ld\n", axis, state.done == 1 ? "idle" : "moving", state.command,
              number_or_dash(state.has_encoder, state.encoder).c_str(), number_or_dash(state.has_speed, state.speed).c_str(),
              state.stop_reason);
  std::fflush(stdout);
}

void wait_until_done(uint16_t axis, uint32_t limit_ms, uint32_t poll_ms,
                     const std::function<void(const AxisState&)>& on_poll) {
  // The limit is measured on the steady clock, so a change of the system time cannot shorten or
  // stretch it.
  auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    AxisState state = read_axis(axis);
    // The callback runs before the done test, so the caller also sees the final, idle state;
    // run_move relies on this for its last row.
    on_poll(state);
    if (state.done == 1) return;
    // The deadline is tested after a reading has shown the axis still moving, so a move that
    // finishes late but before that reading still counts as done.
    if (Clock::now() > deadline) {
      // The axis is told to stop before the error is thrown, so a timed-out wait does not leave it
      // running. The stop's own code is not looked at, and the time-out stays the reported
      // failure.
      pax_stop(kConnectNo, axis, 0);
      throw ToolFailed("axis " + std::to_string(axis) + " still moving after " + std::to_string(limit_ms / 1000) +
                       " s; told it to decelerate to a stop");
    }
    // An interrupt cuts the pause short, so Ctrl-C stops the axis without waiting for the next
    // poll. This needs the handler from install_interrupt_handler; otherwise the signal ends the
    // process first.
    if (!sleep_unless_interrupted(poll_ms)) {
      pax_stop(kConnectNo, axis, 0);
      throw ToolFailed("interrupted; axis " + std::to_string(axis) + " told to decelerate to a stop");
    }
  }
}

// Runs the transfer on the calling thread while a second thread asks the library for its progress
// every 20 ms and draws it. The transfer's code is returned unchecked, so the caller reports a
// failure after the bar's line has ended.
int transfer_with_progress(const std::string& label, const std::function<int()>& transfer) {
  std::fflush(stdout);  // what the command printed so far stands before the bar
  ProgressBar bar(label);
  std::atomic<bool> running{true};
  std::thread poller([&] {
    while (running.load()) {
      float progress = 0;
      pax_get_progress(kConnectNo, &progress);
      // The flag is tested again because the transfer may have ended during the query, and a late
      // reading should not be drawn over the final state.
      if (running.load()) bar.show(progress);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  // The transfer must report failure through its return value. An exception here would destroy the
  // thread object while it is still joinable, which ends the process through std::terminate.
  int code = transfer();
  running = false;
  // The bar has no lock of its own. Joining first means the poller has stopped using it before
  // finish draws from this thread.
  poller.join();
  bar.finish(code == 0);
  return code;
}

// Writing alone is not taken as success: the output is read back, and a different level ends the
// command with an error naming both values.
void write_output_checked(uint16_t bit, uint16_t level) {
  check(pax_write_outbit(kConnectNo, bit, level), "pax_write_outbit", kConnectNo, bit, level);
  uint16_t state = 0;
  check(pax_read_outbit_ex(kConnectNo, bit, &state), "pax_read_outbit_ex", kConnectNo, bit);
  if (state != level)
    throw ToolFailed("output " + std::to_string(bit) + " reads back " + std::to_string(state) + " after writing " +
                     std::to_string(level));
}

// The controller's own axes come from the card record; numbers above them belong to the
// extension module when there is one. Said before anything is sent, so a missing axis is not
// reported as whatever state the call finds for it.
void require_axis(const Board& board, uint16_t axis) {
  const unsigned count = board.card().axis_count;
  if (axis < count) return;
  // With no axes, count - 1 would wrap to a huge unsigned number, so the upper end is shown as 0
  // instead.
  const std::string own = "the controller has " + std::to_string(count) + " axes (0 to " +
                          std::to_string(count == 0 ? 0 : count - 1) + ")";
  if (m_IfUseCanModle[kConnectNo] == 0) {
    throw ToolFailed("axis " + std::to_string(axis) + " does not exist: " + own + " and no extension module");
  }
  // The subtraction cannot wrap because axis is at least count here. With 8 own axes the module
  // covers 8 to 107, so 107 passes and 108 is refused.
  if (axis - count >= kModuleAxisLimit) {
    throw ToolFailed("axis " + std::to_string(axis) + " does not exist: " + own + ", the extension module axes " +
                     std::to_string(count) + " to " + std::to_string(count + kModuleAxisLimit - 1));
  }
}

// True when the controller's file listing has no file of that name; false when it has one or
// cannot be listed.
bool controller_lacks_file(const std::string& name) {
  char listed[PAX_FILE_NAME_SIZE];
  int32_t size = 0;
  // A listing that fails gives false, so the caller falls back to the transfer's own error code
  // and does not claim that the file is missing.
  if (RVPAXFindFirstFile(kConnectNo, listed, &size) != 0) return false;
  // A size of -1 marks the end of the listing. An empty list has it right after the first call, so
  // the loop is skipped and the answer is true.
  for (int n = 0; n < kMaxListedFiles && size != -1; ++n) {
    if (name == listed) return false;
    if (RVPAXFindNextFile(kConnectNo, listed, &size) != 0) return false;
  }
  // If the loop stopped at the entry limit, size is not -1 and the answer is false, because the
  // rest of the list was not seen.
  return size == -1;
}

// ---- commands ----

int run_info(const Options& options) {
  Board board(link_from(options));
  print_card_summary(board);
  return 0;
}

// Both words are parsed before the board is opened, so a typing error cannot start a connection or
// a motion. Without the wait option the command returns as soon as the move has been accepted.
int run_move(const Options& options) {
  uint16_t axis = parse_axis(options.args[0]);
  double distance = parse_double(options.args[1], "DIST");
  uint16_t mode = options.absolute ? 1 : 0;
  Board board(link_from(options));
  require_axis(board, axis);
  check(pax_pmove_unit(kConnectNo, axis, distance, mode), "pax_pmove_unit", kConnectNo, axis, distance, mode);
  std::printf("axis %u: %s %g started\n", axis, options.absolute ? "move to" : "move by", distance);
  if (!options.wait) return 0;
  print_axis_header();
  // The axis is captured by value and each poll prints one row, so the output is a log of the move
  // that ends with its idle row.
  wait_until_done(axis, kMoveWaitLimitMs, kMovePollMs, [axis](const AxisState& state) { print_axis_row(axis, state); });
  return 0;
}

// The command returns while the axis keeps turning; nothing here waits or stops it, which is why
// the message gives the matching stop command.
int run_jog(const Options& options) {
  uint16_t axis = parse_axis(options.args[0]);
  uint16_t direction = parse_direction(options.args[1]);
  Board board(link_from(options));
  require_axis(board, axis);
  check(pax_vmove(kConnectNo, axis, direction), "pax_vmove", kConnectNo, axis, direction);
  std::printf("axis %u: jogging in direction %s at the profile's maximum speed; end it with: paxctl stop %u\n", axis,
              direction ? "+" : "-", axis);
  return 0;
}

int run_stop(const Options& options) {
  uint16_t axis = options.args.empty() ? kAllAxes : parse_axis(options.args[0]);
  uint16_t mode = options.now ? 1 : 0;
  Board board(link_from(options));
  // The all-axes number lies outside the range of most controllers' own axes, so checking it like
  // an ordinary axis could refuse a general stop.
  if (axis != kAllAxes) require_axis(board, axis);
  check(pax_stop(kConnectNo, axis, mode), "pax_stop", kConnectNo, axis, mode);
  std::string who = axis == kAllAxes ? std::string("all axes") : "axis " + std::to_string(axis);
  std::printf("%s: %s\n", who.c_str(), options.now ? "stopped at once" : "decelerating to a stop");
  return 0;
}

int run_status(const Options& options) {
  Board board(link_from(options));
  if (options.args.empty()) {
    // Without an argument the controller's own axes are listed, from 0 to the card's axis_count;
    // extension module axes have to be asked for by number.
    print_axes(board.card());
    return 0;
  }
  uint16_t axis = parse_axis(options.args[0]);
  require_axis(board, axis);
  print_axis_header();
  print_axis_row(axis, read_axis(axis));
  return 0;
}

// Each frame reads everything afresh over one open connection. The loop ends at the frame count,
// if one is set, or on an interrupt, and both return 0 because ending a watch is not a failure.
int run_watch(const Options& options) {
  Board board(link_from(options));
  bool terminal = isatty(STDOUT_FILENO) != 0;
  for (uint32_t frame = 1; !interrupted(); ++frame) {
    // The escape codes move the cursor home and clear the screen, so frames replace each other; in
    // a file or pipe they follow one another with a blank line between.
    if (terminal) std::printf("\033[H\033[2J");
    std::printf("paxctl watch: %s, every %u ms, frame %u%s\n", board.link_text().c_str(), options.interval_ms, frame,
                options.count ? "" : " (Ctrl-C ends)");
    print_axes(board.card());
    print_bits("inputs", "pax_read_inport_ex", pax_read_inport_ex, board.card().input_count);
    print_bits("outputs", "pax_read_outport_ex", pax_read_outport_ex, board.card().output_count);
    std::fflush(stdout);
    // The count is tested before the pause, so the last frame is not followed by a useless wait. A
    // count of 0 skips the test.
    if (options.count && frame >= options.count) break;
    if (!terminal) std::printf("\n");
    if (!sleep_unless_interrupted(options.interval_ms)) break;
  }
  return 0;
}

int run_in(const Options& options) {
  uint16_t bit = parse_bit(options.args[0]);
  Board board(link_from(options));
  uint16_t state = 0;
  check(pax_read_inbit_ex(kConnectNo, bit, &state), "pax_read_inbit_ex", kConnectNo, bit);
  std::printf("in %u = %u\n", bit, state);
  return 0;
}

int run_out(const Options& options) {
  uint16_t bit = parse_bit(options.args[0]);
  bool writing = options.args.size() > 1;
  // When reading, the 0 is just a start value that the call below replaces; either way the final
  // line prints from this variable.
  uint16_t level = writing ? parse_level(options.args[1]) : 0;
  Board board(link_from(options));
  if (writing) {
    write_output_checked(bit, level);
  } else {
    check(pax_read_outbit_ex(kConnectNo, bit, &level), "pax_read_outbit_ex", kConnectNo, bit);
  }
  std::printf("out %u = %u\n", bit, level);
  return 0;
}

int run_var(const Options& options) {
  const std::string& action = options.args[0];
  const std::string& name = options.args[1];
  if (action == "get") {
    if (options.args.size() != 2) throw UsageError("var get takes one NAME");
    Board board(link_from(options));
    double values[PAX_VAR_READ_MAX] = {};
    uint32_t count = 0;
    // The buffer holds PAX_VAR_READ_MAX doubles, and the printing loop below stops at that size as
    // well as at the returned count.
    check(pax_read_var_ex(kConnectNo, name.c_str(), values, &count), "pax_read_var_ex", kConnectNo, name);
    std::printf("%s =", name.c_str());
    for (uint32_t k = 0; k < count && k < PAX_VAR_READ_MAX; ++k) std::printf(" %.10g", values[k]);
    std::printf("%s\n", count == 0 ? " (no value)" : "");
    return 0;
  }
  if (action != "set") throw UsageError("var takes get or set, not \"" + action + "\"");
  if (options.args.size() < 3) throw UsageError("var set takes NAME and at least one VALUE");
  std::vector<double> values;
  // All values are converted before the connection is opened, so one bad word means that none of
  // them is written.
  for (size_t k = 2; k < options.args.size(); ++k) values.push_back(parse_double(options.args[k], "VALUE"));
  if (values.size() > kMaxVarValues) throw UsageError("var set takes at most 64 values");
  Board board(link_from(options));
  int count = static_cast<int>(values.size());
  check(pax_modify_var_ex(kConnectNo, name.c_str(), values.data(), count), "pax_modify_var_ex", kConnectNo, name,
        count);
  std::printf("%s <-", name.c_str());
  for (double value : values) std::printf(" %.10g", value);
  std::printf("\n");
  return 0;
}

int run_setting(const Options& options) {
  const std::string& action = options.args[0];
  if (action != "get" && action != "set") throw UsageError("setting takes get or set, not \"" + action + "\"");
  // The action word is counted too: get needs three words and set needs four.
  size_t words = action == "get" ? 3 : 4;
  if (options.args.size() != words)
    throw UsageError(action == "get" ? "setting get takes ID INDEX" : "setting set takes ID INDEX VALUE");
  uint16_t id = static_cast<uint16_t>(parse_unsigned(options.args[1], "ID", 65535));
  uint16_t index = static_cast<uint16_t>(parse_unsigned(options.args[2], "INDEX", 65535));
  if (action == "get") {
    Board board(link_from(options));
    uint32_t raw = 0;
    check(RVPAX_GetSetting(kConnectNo, id, index, &raw), "RVPAX_GetSetting", kConnectNo, id, index);
    std::printf("setting %u[%u] = %u (0x%08x", id, index, raw, raw);
    if (options.as_float) {
      float value = 0;
      // The 32 bits are copied, not converted, so they are read as the float they encode:
      // 0x3fc00000 prints as 1.5.
      std::memcpy(&value, &raw, sizeof value);
      std::printf(", as float %.9g", value);
    }
    std::printf(")\n");
    return 0;
  }
  const std::string& text = options.args[3];
  if (options.as_float) {
    // The double is rounded to the nearest float, so 0.1 is sent as about 0.100000001, while the
    // closing message still shows the typed text.
    float value = static_cast<float>(parse_double(text, "VALUE"));
    Board board(link_from(options));
    check(RVPAX_SetSettingfloat(kConnectNo, id, index, value), "RVPAX_SetSettingfloat", kConnectNo, id, index, value);
  } else if (!text.empty() && text[0] == '-') {
    // A leading minus selects the signed 32-bit form, so negative values reach down to
    // -2147483648; there is no 64-bit form for them here.
    auto value = static_cast<int32_t>(parse_integer(text, "VALUE", INT32_MIN, INT32_MAX));
    Board board(link_from(options));
    check(RVPAX_SetSettingint32(kConnectNo, id, index, value), "RVPAX_SetSettingint32", kConnectNo, id, index, value);
  } else {
    uint64_t value = parse_unsigned(text, "VALUE", UINT64_MAX);
    Board board(link_from(options));
    // The size of the value picks the call: 4294967295 still goes out as 32 bits, and 4294967296
    // is the first to use the 64-bit form.
    if (value <= UINT32_MAX) {
      auto narrow = static_cast<uint32_t>(value);
      check(RVPAX_SetSettinguint32(kConnectNo, id, index, narrow), "RVPAX_SetSettinguint32", kConnectNo, id, index,
            narrow);
    } else {
      check(RVPAX_SetSettinguint64(kConnectNo, id, index, value), "RVPAX_SetSettinguint64", kConnectNo, id, index,
            value);
    }
  }
  std::printf("setting %u[%u] <- %s\n", id, index, text.c_str());
  return 0;
}

int run_download(const Options& options) {
  const std::string& host = options.args[0];
  const std::string& name = options.args[1];
  // Taken before the connection is opened; the closing message repeats this size, so it does not
  // notice a file that changes during the transfer.
  uint64_t size = host_file_size(host);
  Board board(link_from(options));
  int code = transfer_with_progress("download", [&] {
    return pax_download_file(kConnectNo, host.c_str(), name.c_str(), options.file_type);
  });
  // The code is checked only now, after the progress thread has ended and the bar's line is
  // closed, so the error text does not run into the bar.
  check(code, "pax_download_file", kConnectNo, host, name, options.file_type);
  std::printf("downloaded %s (%" PRIu64 " bytes) as \"%s\", file type %u\n", host.c_str(), size, name.c_str(),
              options.file_type);
  return 0;
}

// The words come in the opposite order to a download: first the name on the controller, then the
// host path. The library call takes the host path first in both directions.
int run_upload(const Options& options) {
  const std::string& name = options.args[0];
  const std::string& host = options.args[1];
  Board board(link_from(options));
  int code = transfer_with_progress("upload", [&] {
    return pax_upload_file(kConnectNo, host.c_str(), name.c_str(), options.file_type);
  });
  // An argument error can have several causes, so the file list is asked before the message blames
  // a missing file. If the list names the file or cannot be read, the plain error is reported
  // below.
  if (code == PAX_ERR_ARG && controller_lacks_file(name)) {
    throw ToolFailed("the controller has no file \"" + name + "\" (its file list does not name it; nothing was written to " +
                     host + ")");
  }
  check(code, "pax_upload_file", kConnectNo, host, name, options.file_type);
  std::printf("uploaded \"%s\" into %s (%" PRIu64 " bytes), file type %u\n", name.c_str(), host.c_str(),
              host_file_size(host), options.file_type);
  return 0;
}

}  // namespace paxctl
