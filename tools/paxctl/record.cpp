// paxctl record: samples the command position and speed of chosen axes every N ms (two
// batched reads of all axes per sample) into CSV, until the time is up or Ctrl-C.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "report.h"
#include "serve.h"

namespace paxctl {
namespace {

using Clock = std::chrono::steady_clock;

// Each sample becomes one CSV row, written to a file or, when FILE is "-", to standard output.
// run_record first sorts the words, then opens the controller so that parse_axes can check the
// axis list against the real axis count, and only then opens the output, so a refused list leaves
// an existing file untouched. The loop ends on time or interrupt; a failed library call leaves it
// by exception. The closing summary goes to stderr and so stays out of CSV on stdout.
constexpr uint16_t kAllAxes = 255;
// The length of the arrays the batched reads fill. Axis numbers are held below it, since each one
// later indexes those arrays.
constexpr size_t kMaxAxes = 64;

// "0,2,3" or "all"; each axis once, within the card record.
std::vector<uint16_t> parse_axes(const std::string& text, uint16_t count) {
  std::vector<uint16_t> axes;
  if (text == "all") {
    for (uint16_t a = 0; a < count && a < kMaxAxes; ++a) axes.push_back(a);
    return axes;
  }
  size_t begin = 0;
  // The <= lets "0," produce an empty last word for parse_unsigned instead of dropping it
  // silently. For "0,2" the first pass takes "0" and sets begin to 2; the second finds no comma,
  // takes "2" and stops.
  while (begin <= text.size()) {
    size_t comma = text.find(',', begin);
    std::string word = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
    auto axis = static_cast<uint16_t>(parse_unsigned(word, "AXES", kMaxAxes - 1));
    if (axis >= count)
      throw ToolFailed("axis " + std::to_string(axis) + " does not exist: the controller has " +
                       std::to_string(count) + " axes");
    for (uint16_t seen : axes)
      if (seen == axis) throw UsageError("AXES names axis " + std::to_string(axis) + " twice");
    axes.push_back(axis);
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  return axes;
}

}  // namespace

int run_record(const Options& options) {
  std::string axes_text;
  std::string output;
  for (size_t k = 0; k < options.args.size(); ++k) {
    if (options.args[k] == "-o") {
      if (k + 1 >= options.args.size()) throw UsageError("-o needs FILE");
      output = options.args[++k];
    } else if (axes_text.empty()) {
      axes_text = options.args[k];
    } else {
      throw UsageError("usage: paxctl record AXES [--ms N] [--for S] -o FILE.csv");
    }
  }
  if (axes_text.empty() || output.empty()) throw UsageError("usage: paxctl record AXES [--ms N] [--for S] -o FILE.csv");

  Board board(link_from(options));
  const std::vector<uint16_t> axes = parse_axes(axes_text, board.card().axis_count);
  // Owns only a file opened here. For "-" it stays null, so stdout is never closed.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, std::fclose);
  std::FILE* out = stdout;
  if (output != "-") {
    file.reset(std::fopen(output.c_str(), "w"));
    if (!file) throw ToolFailed("cannot write " + output + ": " + std::strerror(errno));
    out = file.get();
  }
  std::fprintf(out, "time_s");
  for (uint16_t a : axes) std::fprintf(out, ",command%u,speed%u", a, a);
  std::fprintf(out, "\n");

  const auto period = std::chrono::milliseconds(options.period_ms);
  const auto start = Clock::now();
  // A duration of 0 or less means no time limit: the loop then ignores this value.
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.duration_s));
  auto next = start;
  uint64_t samples = 0;
  while (!interrupted() && (options.duration_s <= 0 || Clock::now() < end)) {
    double positions[kMaxAxes] = {};
    double speeds[kMaxAxes] = {};
    // Taken before the two reads, so the time marks the start of the sample.
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    check(pax_get_position_unit(kConnectNo, kAllAxes, positions), "pax_get_position_unit", kConnectNo, kAllAxes);
    check(pax_read_current_speed_unit(kConnectNo, kAllAxes, speeds), "pax_read_current_speed_unit", kConnectNo,
          kAllAxes);
    std::fprintf(out, "%.4f", t);
    for (uint16_t a : axes) std::fprintf(out, ",%.6f,%.6f", positions[a], speeds[a]);
    std::fprintf(out, "\n");
    ++samples;
    next += period;
    auto now = Clock::now();
    // Steps follow the plan rather than the finish time, so small delays do not add up. After an
    // overrun the plan restarts: with a 10 ms period and a 25 ms sample, next moves from 10 to 25.
    if (next < now) next = now;
    // Short naps of at most 20 ms keep Ctrl-C responsive during long periods.
    while (!interrupted() && Clock::now() < next)
      std::this_thread::sleep_for(std::min<Clock::duration>(next - Clock::now(), std::chrono::milliseconds(20)));
  }
  if (std::fflush(out) != 0 || std::ferror(out)) throw ToolFailed("cannot write " + output);
  // release() comes first so the deleter cannot close the file a second time.
  if (file && std::fclose(file.release()) != 0) throw ToolFailed("cannot write " + output);
  std::fprintf(stderr, "paxctl record: %llu samples of %zu axes every %u ms\n",
               static_cast<unsigned long long>(samples), axes.size(), options.period_ms);
  return 0;
}

}  // namespace paxctl
