// paxctl: command-line tool for the controllers libpax serves. The option and command tables,
// the parsing against them, and the failure messages and exit statuses.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "cli.h"
#include "bus.h"
#include "commands.h"
#include "demo.h"
#include "path.h"
#include "files_eni.h"
#include "report.h"
#include "serve.h"

namespace paxctl {
namespace {

// Turns the command line into an Options value, picks the command's row and calls its function.
// Two tables drive this: one says how an option is parsed and stored, the other which arguments
// and options a command takes, and the help text is printed from the same rows. Parsing applies
// options before the command need be known, so whether they fit is settled afterwards, ahead of
// the command's run. Errors travel as exceptions to main, which turns them into exit statuses.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct OptionRow {
  const char* name;
  const char* value;  // nullptr for a flag
  const char* help;
  // Takes the text after the option, or an empty string for a flag. The lambdas in the table
  // capture nothing, which is what lets them convert to this plain function pointer.
  void (*apply)(Options&, const std::string&);
};

// The options every command that opens a board accepts.
constexpr const char* kLinkOptions = "connect serial baud timeout trace";

// A new option needs its row here and its name in kLinkOptions or in a command's options list;
// otherwise it parses, but check_command_line rejects it for every command.
const OptionRow kOptions[] = {
    {"connect", "ADDR", "controller at a.b.c.d or a.b.c.d:port over TCP (default 127.0.0.1:5020, where paxsim\n"
     "                     listens unless told otherwise)",
     [](Options& o, const std::string& v) { o.connect = v; }},
    {"serial", "DEV", "controller on the serial line DEV (a tty or pseudo-terminal) instead of TCP",
     [](Options& o, const std::string& v) { o.serial = v; }},
    {"baud", "N", "baud rate of the serial line (default 115200)",
     [](Options& o, const std::string& v) { o.baud = static_cast<uint32_t>(parse_unsigned(v, "--baud", 4000000)); }},
    {"timeout", "MS", "request time-out in ms, 1 to 600000 (default: the library's 5000)",
     [](Options& o, const std::string& v) {
       o.timeout_ms = static_cast<int32_t>(parse_integer(v, "--timeout", 1, 600000));
     }},
    {"trace", nullptr, "print the library's trace line of every call on standard output",
     [](Options& o, const std::string&) { o.trace = true; }},
    {"abs", nullptr, "move: DIST is an absolute position, not a distance",
     [](Options& o, const std::string&) { o.absolute = true; }},
    {"wait", nullptr, "move: wait until the axis is idle, showing its position (at most 300 s)",
     [](Options& o, const std::string&) { o.wait = true; }},
    {"now", nullptr, "stop: stop at once instead of decelerating",
     [](Options& o, const std::string&) { o.now = true; }},
    {"float", nullptr, "setting: the value is a 32-bit float (get also shows it as one)",
     [](Options& o, const std::string&) { o.as_float = true; }},
    {"type", "N", "download, upload: the controller's file type, 0 to 255 (default 0)",
     [](Options& o, const std::string& v) { o.file_type = static_cast<uint16_t>(parse_unsigned(v, "--type", 255)); }},
    {"interval", "MS", "watch: refresh period in ms, 50 to 60000 (default 250)",
     [](Options& o, const std::string& v) {
       o.interval_ms = static_cast<uint32_t>(parse_integer(v, "--interval", 50, 60000));
     }},
    {"count", "N", "watch: end after N refreshes (default: at Ctrl-C)",
     [](Options& o, const std::string& v) {
       o.count = static_cast<uint32_t>(parse_integer(v, "--count", 1, 1000000));
     }},
    {"sim", "PATH", "demo: the virtual controller program (default: the paxsim built with paxctl, else paxsim "
                    "on PATH)",
     [](Options& o, const std::string& v) { o.sim = v; }},
    {"time-scale", "X", "demo: passed to the virtual controller's --time-scale (above 1 runs faster)",
     [](Options& o, const std::string& v) {
       o.time_scale = parse_double(v, "--time-scale");
       // Zero or less must be refused here because run_demo takes such a value to mean that no
       // scale was given.
       if (o.time_scale <= 0) throw UsageError("--time-scale must be above 0");
     }},
    {"eni", "PATH", "map: download this ENI file to the controller first (file type 200)",
     [](Options& o, const std::string& v) { o.eni = v; }},
    {"listen", "ADDR:PORT", "serve: address of the console (default 127.0.0.1:8080; port 0 picks a free one);\n"
     "                     any other than 127.0.0.1 needs a token (--token, else one is made and printed)",
     [](Options& o, const std::string& v) { o.listen = v; }},
    {"token", "TEXT", "serve: the token every state-changing request must carry (header X-Pax-Token)",
     [](Options& o, const std::string& v) {
       // Checked before storing, so a short token ends the run as a usage error instead of being
       // used.
       if (v.size() < 8) throw UsageError("--token must have at least 8 characters");
       o.token = v;
     }},
    {"ms", "N", "serve, record: poll period in ms, 5 to 60000 (default 50)",
     [](Options& o, const std::string& v) { o.period_ms = static_cast<uint32_t>(parse_integer(v, "--ms", 5, 60000)); }},
    {"for", "S", "record: seconds to record (default: until Ctrl-C)",
     [](Options& o, const std::string& v) {
       o.duration_s = parse_double(v, "--for");
       // Zero is refused rather than read as no limit; recording until Ctrl-C is asked for by
       // leaving the option out.
       if (o.duration_s <= 0 || o.duration_s > 1e7) throw UsageError("--for must be above 0 and at most 1e7");
     }},
};

// One command as the parser sees it. The argument limits count the words after the command name,
// without the options the parser has taken out.
struct CommandRow {
  const char* name;
  const char* usage;
  const char* help;
  size_t min_args;
  // For var the limit is 66: the word set, the name and up to 64 values. For record it is 3: the
  // axes, -o and the file, since -o has a single dash and reaches the command as an ordinary word.
  size_t max_args;
  const char* options;  // the command's own options, space-separated
  // Grants the options in kLinkOptions; it does not open anything itself, as the command's
  // function makes its own Board.
  bool opens_board;
  int (*run)(const Options&);
};

// demo has opens_board false because it connects to the controller it starts, so --connect,
// --serial and --baud are refused; it lists timeout and trace itself to keep those two. The
// argument limits let the commands index args without checking, so change a row and its function
// together.
const CommandRow kCommands[] = {
    {"info", "info", "board start-up, then the card record as a summary (model, versions, counts, levels)", 0, 0, "",
     true, run_info},
    {"move", "move AXIS DIST [--abs] [--wait]", "point move of AXIS by DIST (to DIST with --abs) with its profile", 2, 2,
     "abs wait", true, run_move},
    {"jog", "jog AXIS DIR", "velocity move of AXIS at its profile's maximum speed; DIR is + or -", 2, 2, "", true,
     run_jog},
    {"stop", "stop [AXIS] [--now]", "decelerate AXIS (without AXIS: every axis) to a stop", 0, 1, "now", true,
     run_stop},
    {"status", "status [AXIS]", "done state, command and encoder positions, speed and stop reason", 0, 1, "", true,
     run_status},
    {"watch", "watch [--interval MS] [--count N]", "live table of the axes and the IO bits until Ctrl-C", 0, 0,
     "interval count", true, run_watch},
    {"in", "in BIT", "read input BIT", 1, 1, "", true, run_in},
    {"out", "out BIT [0|1]", "write output BIT and read it back; without a level just read it", 1, 2, "", true,
     run_out},
    {"var", "var get NAME | var set NAME VALUE...", "read or write a controller variable (up to 64 values)", 2, 66,
     "", true, run_var},
    {"setting", "setting get ID INDEX | setting set ID INDEX VALUE",
     "read or write a raw setting; a whole VALUE goes as u32 (negative: i32, above 32 bits: the\n      64-bit form), with --float as f32", 3, 4,
     "float", true, run_setting},
    {"download", "download HOSTFILE NAME [--type N]", "send a host file to the controller as NAME, with a progress bar",
     2, 2, "type", true, run_download},
    {"upload", "upload NAME HOSTFILE [--type N]", "fetch the controller's file NAME into HOSTFILE, with a progress bar",
     2, 2, "type", true, run_upload},
    {"bus", "bus", "scan the fieldbus: vendor, product code, revision, station address and state of each slave",
     0, 0, "", true, run_bus},
    {"demo", "demo [--sim PATH] [--time-scale X]",
     "start a virtual controller on a free local port, tour the library against it, stop it", 0, 0,
     "sim time-scale timeout trace", false, run_demo},
    {"path", "path rect|spiral|bspline ... [-o FILE] [--csv]",
     "draw (SVG) or list (CSV) the segments a path generator would send, without a controller;\n"
     "      its options follow it (paxctl path --help)", 1, 64, "", false, run_path},
    {"eni", "eni CATALOGUE XMLFILE", "scan the bus and write its ENI file, slaves named from the device catalogue", 2,
     2, "", true, run_eni},
    {"map", "map CATALOGUE MAPFILE [--eni XMLFILE]",
     "scan the bus and write the mapping file of the controller's and the catalogued slaves' axes and IO", 2, 2,
     "eni", true, run_map},
    {"para-upload", "para-upload FILE", "read every axis's parameters out of the controller into FILE", 1, 1, "",
     true, run_para_upload},
    {"para-download", "para-download FILE", "apply the parameter file FILE (written by para-upload) to the controller",
     1, 1, "", true, run_para_download},
    {"serve", "serve [--listen ADDR:PORT] [--token TEXT] [--ms N]",
     "browser console of the controller: live axes, IO, jog, point moves, scope, path preview", 0, 0,
     "listen token ms", true, run_serve},
    {"record", "record AXES [--ms N] [--for S] -o FILE.csv",
     "sample command position and speed of AXES (0,1,... or all) into CSV (-o - : standard output)", 1, 3,
     "ms for", true, run_record},
};

// Returns a pointer into the static table, valid for the whole run, or null for an unknown name.
// Names must match in full; abbreviations are not accepted.
const OptionRow* find_option(std::string_view name) {
  for (const OptionRow& option : kOptions)
    if (name == option.name) return &option;
  return nullptr;
}

const CommandRow* find_command(std::string_view name) {
  for (const CommandRow& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

// Blanks around both the list and the name force whole-word matches: "time" is not found in "sim
// time-scale timeout", although two of its words begin that way. An empty list becomes two blanks,
// which match no option name.
bool listed(const char* list, const std::string& name) {
  std::string padded = std::string(" ") + list + " ";
  return padded.find(" " + name + " ") != std::string::npos;
}

void print_help() {
  std::printf(
      "paxctl: command-line tool for motion controllers, built on libpax.\n"
      "\n"
      "Usage: paxctl [--connect ADDR | --serial DEV [--baud N]] [--timeout MS] [--trace] COMMAND [ARGS]\n"
      "       paxctl demo [--sim PATH] [--time-scale X]\n"
      "       paxctl --help\n"
      "\n"
      "Options may stand anywhere; words after \"--\" are never read as options.\n"
      "AXIS and BIT count from 0; distances and positions are in the axis's user units.\n"
      "\nCommands:\n");
  // Printed in table order, so the order of the rows is the order the user sees.
  for (const CommandRow& command : kCommands) std::printf("  %s\n      %s\n", command.usage, command.help);
  std::printf("\nOptions:\n");
  for (const OptionRow& option : kOptions) {
    std::string left = std::string("--") + option.name + (option.value ? std::string(" ") + option.value : "");
    std::printf("  %-18s %s\n", left.c_str(), option.help);
  }
  std::printf("  %-18s %s\n", "--help, -h", "this text");
  std::printf(
      "\nExit status: 0 done; 1 a library call failed (the message names the call, its result code\n"
      "and the code's meaning) or a check of the tool failed; 2 the command line is wrong.\n"
      "\nExamples:\n"
      "  paxctl demo\n"
      "  paxctl --connect 192.168.0.11 info\n"
      "  paxctl move 0 100 --wait\n"
      "  paxctl out 3 1\n"
      "  paxctl --serial /dev/ttyUSB0 --baud 115200 status\n");
}

// Fills options from the command line; returns nullopt when help was asked for.
std::optional<Options> parse_command_line(int argc, char** argv) {
  // Starts from the defaults; an option that is not given leaves its field untouched.
  Options options;
  bool words_only = false;
  bool have_command = false;
  for (int k = 1; k < argc; ++k) {
    std::string word = argv[k];
    // Help wins as soon as it is reached, so nothing after it is examined, but a wrong option
    // before it is still reported. Once words_only is set, --help is passed on as a word, which is
    // how "path --help" reaches the path command.
    if (!words_only && (word == "--help" || word == "-h")) return std::nullopt;
    // The first "--" is dropped; a second one is an ordinary word, because words_only is already
    // set.
    if (!words_only && word == "--") {
      words_only = true;
      continue;
    }
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. Words with one dash count as arguments, so "move 0 -5" and "jog 0 -" work without a
    // preceding "--".
    if (words_only || word.rfind("--", 0) != 0) {
      if (have_command) {
        options.args.push_back(word);
      } else {
        options.command = word;
        // path reads the options of its shapes itself.
        if (word == "path") words_only = true;
      }
      have_command = true;
      continue;
    }
    std::string name = word.substr(2);
    std::optional<std::string> value;
    // Splits at the first equals sign: "--sim=a=b" gives the name sim and the value a=b. The value
    // is copied out before the name is cut short.
    if (size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const OptionRow* option = find_option(name);
    if (!option) throw UsageError("unknown option --" + name);
    // The next word is taken whatever it looks like, even if it starts with dashes. "--token="
    // already has a value, an empty one, so it does not use up the next word.
    if (option->value && !value) {
      if (k + 1 >= argc) throw UsageError("--" + name + " needs " + option->value);
      value = argv[++k];
    }
    if (!option->value && value) throw UsageError("--" + name + " takes no value");
    // Runs at once, so a badly formed value is reported before a missing or unknown command. When
    // an option is repeated, the later value replaces the earlier one.
    option->apply(options, value.value_or(""));
    // Remembers that the option was typed, which the fields alone cannot show when the typed value
    // equals the default.
    options.given.insert(name);
  }
  return options;
}

void check_command_line(const Options& options, const CommandRow& command) {
  size_t count = options.args.size();
  // Comes first, so the commands can rely on the argument count and a wrong one is answered with
  // the usage line.
  if (count < command.min_args || count > command.max_args)
    throw UsageError(std::string("usage: paxctl ") + command.usage);
  for (const std::string& name : options.given) {
    // With info, --timeout passes through the link options although the row's own list is empty,
    // while --count is refused.
    bool allowed = listed(command.options, name) || (command.opens_board && listed(kLinkOptions, name));
    if (!allowed) throw UsageError("--" + name + " has no meaning for " + command.name);
  }
  // Both belong to the link options, so the test above lets the pair through and it has to be
  // caught here.
  if (options.given.count("connect") && options.given.count("serial"))
    throw UsageError("--connect and --serial exclude each other");
  if (options.given.count("baud") && !options.given.count("serial")) throw UsageError("--baud goes with --serial");
}

int run(int argc, char** argv) {
  std::optional<Options> options = parse_command_line(argc, argv);
  // An empty result means help was asked for, which is a success and needs no command.
  if (!options) {
    print_help();
    return 0;
  }
  // Catches a command line holding only options, and also an empty string given as the command.
  if (options->command.empty()) throw UsageError("no command given");
  const CommandRow* command = find_command(options->command);
  if (!command) throw UsageError("unknown command \"" + options->command + "\"");
  // Has to come before the command runs: past this point the arguments are indexed without checks
  // and a controller may be moved.
  check_command_line(*options, *command);
  // Without --trace the tool reports failures itself, so the library's lines stay off.
  pax_set_debug_mode(options->trace ? 1 : 2);
  // Installed before the command starts, so a Ctrl-C during its work can be noticed and the
  // command can wind down in order.
  install_interrupt_handler();
  return command->run(*options);
}

}  // namespace
}  // namespace paxctl

int main(int argc, char** argv) {
  using namespace paxctl;
  // Handlers are tried from top to bottom, so the usage error must stay ahead of the general one;
  // otherwise it could be taken there and end with status 1 instead of 2.
  try {
    return run(argc, argv);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "paxctl: %s (see paxctl --help)\n", error.what());
    return kExitUsage;
  } catch (const std::exception& error) {
    // Standard output may still hold buffered lines; flushing them first keeps the message after
    // the output that led up to it when both go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "paxctl: %s\n", error.what());
    return kExitFailed;
  }
}
