// Files and programs of the virtual controller: the chunked download and upload protocols into
// a bounded in-memory store, listing, checks and deletion, download to RAM and run, the program
// and G-code tasks (run, pause, continue, stop, steps, break points, current line, messages)
// and the PLC's run state.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>

#include "command/settings.h"
#include "sim_core.h"

namespace paxsim {
namespace {

enum : uint16_t {
  kCmdPlainDown = 99,
  kCmdPlainUp = 100,
  kCmdState = 300,
  kCmdRamAndRun = 301,
  kCmdProgramDown = 302,
  kCmdSafeProgramDown = 304,
  kCmdRun = 305,
  kCmdProgramUp = 306,
  kCmdPause = 307,
  kCmdStop = 308,
  kCmdRemainSpace = 309,
  kCmdContinue = 310,
  kCmdCheckProgram = 311,
  kCmdListPrograms = 312,
  kCmdDeleteProgram = 313,
  kCmdRemovePrograms = 314,
  kCmdListFiles = 322,
  kCmdDeleteFile = 323,
  kCmdMessages = 325,
  kCmdBreakInfo = 331,
  kCmdStepOver = 332,
  kCmdStepRun = 333,
  kCmdCurrentLine = 334,
  kCmdSelectProgram = 345,
  kCmdPlcRunState = 5600,
  kCmdPlcSetCycle = 5601,
  kCmdPlcGetCycle = 5602,
  kCmdPlcRunControl = 5603,
};

constexpr int32_t kStoreFull = 6;
constexpr uint16_t kSeqLast = 0xFFFF;
constexpr size_t kNameMax = 1024;
constexpr uint32_t kUpChunk = 2000;
// Transfer packets: u8 type, u16 sequence, then the opening's or the data's fields.
constexpr size_t kDownLenAt = 3;
constexpr size_t kDownDataAt = 5;
constexpr size_t kOpenSizeAt = 5;
constexpr size_t kOpenNameAt = 9;
constexpr size_t kUpNameAt = 3;

constexpr int32_t kNoFile = -1;  // check and listing value: no such file, or no more
constexpr int16_t kListFirst = 0;
constexpr int16_t kListNext = -1;
constexpr int16_t kListCurrent = -2;

// Tasks of the program commands: the controller's program, the G-code task, and the G-code
// task's step state and step line.
constexpr uint8_t kTaskBasic = 0;
constexpr uint8_t kTaskGcode = 1;
constexpr uint8_t kTaskGcodeStep = 2;

constexpr double kLineSeconds = 0.01;  // simulated time one program line takes
constexpr size_t kLineTextMax = 1031;
constexpr size_t kMessagesMax = size_t{64} << 10;
constexpr size_t kMessageChunk = 2000;
constexpr char kPrint[] = "PRINT";

// PLC run-control actions.
constexpr uint8_t kPlcRun = 1;
constexpr uint8_t kPlcPause = 2;
constexpr uint8_t kPlcStop = 3;
constexpr uint8_t kPlcContinue = 4;

// ---- the store ----

size_t size_of(const StoredFile& f) { return f.data->size(); }

size_t free_bytes(const FileState& fs) {
  const size_t taken = fs.used + fs.reserved;
  return taken < fs.capacity ? fs.capacity - taken : 0;
}

// A name as the file commands take it: up to its NUL or the packet's end, at most 1024
// characters; empty when it is none.
std::string name_at(const Request& req, size_t at) {
  std::string name = req.text(at);
  return name.size() <= kNameMax ? name : std::string();
}

const StoredFile* find_file(const FileState& fs, const std::string& name, bool programs_only) {
  const auto it = fs.files.find(name);
  if (it == fs.files.end() || (programs_only && !it->second.program)) return nullptr;
  return &it->second;
}

// Stores a file under its name, replacing one that has it: 6 when the store cannot take it.
int32_t put_file(FileState& fs, const std::string& name, StoredFile file) {
  const auto it = fs.files.find(name);
  const size_t old = it != fs.files.end() ? size_of(it->second) : 0;
  if (fs.used - old + size_of(file) > fs.capacity) return kStoreFull;
  if (it == fs.files.end() && fs.files.size() >= kMaxFiles) return kStoreFull;
  fs.used = fs.used - old + size_of(file);
  fs.files[name] = std::move(file);
  return kOk;
}

bool task_uses(const FileState& fs, const std::string& name) {
  return std::any_of(fs.tasks.begin(), fs.tasks.end(), [&](const ProgramTask& t) {
    return t.state != RunState::kStopped && !t.name.empty() && t.name == name;
  });
}

void erase_file(FileState& fs, std::map<std::string, StoredFile>::iterator it) {
  fs.used -= size_of(it->second);
  if (fs.selected == it->first) fs.selected.clear();
  fs.files.erase(it);
}

// Deletes every file the predicate picks; 22 and nothing deleted when a task runs one.
template <class Pick>
int32_t erase_where(FileState& fs, Pick&& pick) {
  for (const auto& [name, file] : fs.files) {
    if (pick(file) && task_uses(fs, name)) return kWrongState;
  }
  for (auto it = fs.files.begin(); it != fs.files.end();) {
    auto next = std::next(it);
    if (pick(it->second)) erase_file(fs, it);
    it = next;
  }
  return kOk;
}

int32_t erase_named(FileState& fs, const std::string& name, bool programs_only) {
  const auto it = fs.files.find(name);
  if (it == fs.files.end() || (programs_only && !it->second.program)) return kBadArg;
  if (task_uses(fs, name)) return kWrongState;
  erase_file(fs, it);
  return kOk;
}

// ---- program tasks: start and stop ----

void stop_task(ProgramTask& t) {
  t.state = RunState::kStopped;
  t.line = 0;
  t.pos = 0;
}

void start_task(ProgramTask& t, double now) {
  stop_task(t);
  if (!t.text || t.text->empty()) return;  // nothing to run: done at once
  t.state = RunState::kRunning;
  t.line = 1;
  t.line_since = now;
}

// ---- transfers ----

// Ends the link's transfer, giving back what a download reserved.
void end_transfer(FileLink& link) {
  if (link.st != nullptr && link.reserved > 0) link.st->files.reserved -= link.reserved;
  link.reserved = 0;
  link.dir = FileLink::Dir::kNone;
  link.data = {};
  link.source.reset();
}

int32_t fail_transfer(FileLink& link) {
  end_transfer(link);
  return kBadArg;
}

void notify_packet(const FileState& fs) {
  if (fs.on_transfer_packet) fs.on_transfer_packet();
}

void begin_transfer(Call& c, FileLink& link, FileLink::Dir dir, uint8_t type) {
  link.st = &c.st;
  link.dir = dir;
  link.command = c.req.command();
  link.type = type;
  link.next_seq = 1;
}

// Whether a packet belongs to the transfer the link has open in that direction.
bool continues(const Call& c, const FileLink& link, FileLink::Dir dir, uint8_t type) {
  return link.dir == dir && link.command == c.req.command() && link.type == type;
}

// Both protocols: sequence 0 opens a transfer (ending any the link had open), any other
// number goes on with it.
template <int32_t (*Open)(Call&, FileLink&, uint8_t), int32_t (*Next)(Call&, FileLink&, uint8_t, uint16_t)>
int32_t transfer(Call& c) {
  uint8_t type = 0;
  uint16_t seq = 0;
  if (!c.req.fields(type, seq)) return kBadArg;
  FileLink& link = c.session.files;
  if (seq != 0) return Next(c, link, type, seq);
  end_transfer(link);
  return Open(c, link, type);
}

int32_t open_download(Call& c, FileLink& link, uint8_t type) {
  FileState& fs = c.st.files;
  const uint16_t code = c.req.command();
  const bool to_ram = code == kCmdRamAndRun;
  uint32_t size = 0;
  if (!c.req.get(kOpenSizeAt, size)) return kBadArg;
  const std::string name = name_at(c.req, kOpenNameAt);
  if (!to_ram && name.empty()) return kBadArg;
  if (to_ram && fs.tasks[kTaskBasic].state != RunState::kStopped) return kWrongState;
  // A file replaced by this one gives its room back once the new one is in.
  const StoredFile* old = to_ram ? nullptr : find_file(fs, name, false);
  const size_t room = free_bytes(fs) + (old != nullptr ? size_of(*old) : 0);
  if (size > room || (old == nullptr && !to_ram && fs.files.size() >= kMaxFiles)) return kStoreFull;
  begin_transfer(c, link, FileLink::Dir::kDown, type);
  link.name = name;
  link.size = size;
  link.reserved = size;
  fs.reserved += size;
  return kOk;
}

int32_t finish_download(Call& c, FileLink& link) {
  FileState& fs = c.st.files;
  const uint16_t code = link.command;
  const std::string name = link.name;
  auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(link.data));
  const StoredFile file{bytes, link.type, code != kCmdPlainDown};
  end_transfer(link);
  if (code == kCmdRamAndRun) {
    ProgramTask& task = fs.tasks[kTaskBasic];
    if (task.state != RunState::kStopped) return kWrongState;  // another link started it meanwhile
    task.name.clear();
    task.text = bytes;
    start_task(task, c.now);
    return kOk;
  }
  if (const int32_t rc = put_file(fs, name, file)) return rc;
  if (file.program) fs.selected = name;
  return kOk;
}

// Download data packets: sequence 1, 2, ... and 0xFFFF on the last one, after an opening
// that announced the size and named the file.
int32_t download_data(Call& c, FileLink& link, uint8_t type, uint16_t seq) {
  if (!continues(c, link, FileLink::Dir::kDown, type)) return fail_transfer(link);
  notify_packet(c.st.files);
  uint16_t n = 0;
  // The length field read means the packet holds the whole data head.
  if (!c.req.get(kDownLenAt, n) || n > c.req.payload_size() - kDownDataAt) return fail_transfer(link);
  const bool last = seq == kSeqLast;
  if ((!last && seq != link.next_seq) || n > link.size - link.data.size()) return fail_transfer(link);
  // The buffer grows as data arrives, so an announced size costs nothing until it is sent.
  const uint8_t* piece = c.req.payload() + kDownDataAt;
  try {
    link.data.insert(link.data.end(), piece, piece + n);
  } catch (const std::bad_alloc&) {
    end_transfer(link);
    return kStoreFull;
  }
  if (!last) {
    ++link.next_seq;
    return kOk;
  }
  if (link.data.size() != link.size) return fail_transfer(link);
  return finish_download(c, link);
}

int32_t open_upload(Call& c, FileLink& link, uint8_t type) {
  const StoredFile* file = find_file(c.st.files, name_at(c.req, kUpNameAt), c.req.command() == kCmdProgramUp);
  if (file == nullptr) return kBadArg;
  begin_transfer(c, link, FileLink::Dir::kUp, type);
  link.source = file->data;
  link.sent = 0;
  c.reply.put(uint32_t{0}).put(static_cast<uint32_t>(file->data->size()));
  return kOk;
}

// Upload piece requests 1, 2, ... after an opening that gave the size: each gets the next
// piece, the last one marked 0xFFFF; a request 0xFFFF aborts.
int32_t upload_piece(Call& c, FileLink& link, uint8_t type, uint16_t seq) {
  if (seq == kSeqLast) {
    if (link.dir == FileLink::Dir::kUp) end_transfer(link);
    return kOk;
  }
  if (!continues(c, link, FileLink::Dir::kUp, type) || seq != link.next_seq) return fail_transfer(link);
  notify_packet(c.st.files);
  const std::vector<uint8_t>& data = *link.source;
  const auto n = static_cast<uint32_t>(std::min<size_t>(kUpChunk, data.size() - link.sent));
  const bool last = link.sent + n == data.size();
  c.reply.put(last ? kSeqLast : seq).put(static_cast<uint16_t>(n)).bytes(data.data() + link.sent, n);
  link.sent += n;
  ++link.next_seq;
  if (last) end_transfer(link);
  return kOk;
}

// ---- listing, checks, deletion, selection ----

// Listing: position 0 the first file, -1 the one after the last listed, -2 the selected
// program. The reply is an i32 (the file's size, -1 past the end) and the name.
int32_t list_files(Call& c) {
  int16_t position = 0;
  if (!c.req.get(0, position)) return kBadArg;
  const bool programs = c.req.command() == kCmdListPrograms;
  const FileState& fs = c.st.files;
  FileLink& link = c.session.files;
  std::string& cursor = link.cursor[programs ? 0 : 1];
  bool& listing = link.listing[programs ? 0 : 1];
  auto it = fs.files.end();
  if (position == kListFirst) {
    it = fs.files.begin();
    listing = true;
  } else if (position == kListNext) {
    if (listing) it = fs.files.upper_bound(cursor);
  } else if (position == kListCurrent) {
    it = fs.files.find(fs.selected);
  } else {
    return kBadArg;
  }
  if (position != kListCurrent) {
    while (it != fs.files.end() && programs && !it->second.program) ++it;
    if (it != fs.files.end()) cursor = it->first;
  }
  if (it == fs.files.end()) {
    c.reply.put(kNoFile).put('\0');
    return kOk;
  }
  c.reply.put(static_cast<int32_t>(size_of(it->second))).bytes(it->first.data(), it->first.size()).put('\0');
  return kOk;
}

int32_t check_program(Call& c) {
  const StoredFile* file = find_file(c.st.files, name_at(c.req, 0), true);
  c.reply.put(file != nullptr ? static_cast<int32_t>(size_of(*file)) : kNoFile);
  return kOk;
}

// By name, or with an empty name (one zero byte) the selected program.
int32_t delete_program(Call& c) {
  FileState& fs = c.st.files;
  const std::string name = c.req.text(0);
  return erase_named(fs, name.empty() ? fs.selected : name, true);
}

// A u16 file type deletes every file of that type; anything else is a name. Types travel in
// one byte, so a two-byte payload with a zero high byte is a type, never a name.
int32_t delete_file(Call& c) {
  FileState& fs = c.st.files;
  uint16_t type = 0;
  if (c.req.payload_size() == sizeof type && c.req.get(0, type) && type <= 0xFF) {
    return erase_where(fs, [type](const StoredFile& f) { return f.type == type; });
  }
  const std::string name = name_at(c.req, 0);
  return name.empty() ? kBadArg : erase_named(fs, name, false);
}

int32_t remove_programs(Call& c) {
  return erase_where(c.st.files, [](const StoredFile& f) { return f.program; });
}

int32_t remaining_space(Call& c) {
  c.reply.put(static_cast<uint32_t>(std::min<size_t>(free_bytes(c.st.files), UINT32_MAX)));
  return kOk;
}

int32_t select_program(Call& c) {
  const std::string name = name_at(c.req, 0);
  if (find_file(c.st.files, name, true) == nullptr) return kBadArg;
  c.st.files.selected = name;
  return kOk;
}

// ---- program tasks ----

// The current line's text, without its line end.
std::string_view line_text(const ProgramTask& t) {
  if (!t.text || t.line == 0 || t.pos >= t.text->size()) return {};
  const char* begin = reinterpret_cast<const char*>(t.text->data()) + t.pos;
  std::string_view line(begin, t.text->size() - t.pos);
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// A line "PRINT text" adds the text (without surrounding quotes) to the messages.
void run_line(FileState& fs, const ProgramTask& t) {
  std::string_view line = line_text(t);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  const size_t n = sizeof kPrint - 1;
  if (line.size() < n) return;
  for (size_t i = 0; i < n; ++i) {
    if (std::toupper(static_cast<unsigned char>(line[i])) != kPrint[i]) return;
  }
  line.remove_prefix(n);
  if (!line.empty() && !std::isspace(static_cast<unsigned char>(line.front()))) return;
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
  if (fs.messages.size() + line.size() + 1 > kMessagesMax) return;  // full: newer text is lost
  fs.messages.append(line).push_back('\n');
}

// Runs the current line and moves to the next; stops the task after the last one.
void step_line(FileState& fs, ProgramTask& t) {
  run_line(fs, t);
  const std::vector<uint8_t>& text = *t.text;
  const auto* begin = text.data() + t.pos;
  const auto* nl = static_cast<const uint8_t*>(std::memchr(begin, '\n', text.size() - t.pos));
  if (nl == nullptr || static_cast<size_t>(nl - text.data()) + 1 >= text.size()) {
    stop_task(t);
    return;
  }
  t.pos = static_cast<size_t>(nl - text.data()) + 1;
  ++t.line;
}

bool is_break(const FileState& fs, uint32_t line) {
  return std::find(fs.breakpoints.begin(), fs.breakpoints.end(), line) != fs.breakpoints.end();
}

// Brings a running task up to the simulated time: one line per kLineSeconds, pausing on a
// break point of the controller's program.
void settle_task(FileState& fs, size_t task, double now) {
  ProgramTask& t = fs.tasks[task];
  while (t.state == RunState::kRunning && now - t.line_since >= kLineSeconds) {
    t.line_since += kLineSeconds;
    step_line(fs, t);
    if (task == kTaskBasic && t.state == RunState::kRunning && is_break(fs, t.line)) t.state = RunState::kPaused;
  }
}

void settle_tasks(FileState& fs, double now) {
  for (size_t i = 0; i < fs.tasks.size(); ++i) settle_task(fs, i, now);
}

// Loads the program a task is to start: the named file; without a name the selected program,
// else the one the task ran last (a program in RAM included). 2 for a named file that is not
// there, 22 when there is nothing to run.
int32_t load_program(FileState& fs, ProgramTask& t, const std::string& name) {
  const std::string& pick = name.empty() ? fs.selected : name;
  if (const StoredFile* file = find_file(fs, pick, true)) {
    t.name = pick;
    t.text = file->data;
    return kOk;
  }
  if (!name.empty()) return kBadArg;
  if (t.name.empty()) return t.text ? kOk : kWrongState;
  const StoredFile* file = find_file(fs, t.name, true);
  if (file == nullptr) return kWrongState;
  t.text = file->data;
  return kOk;
}

// The task byte of pause, stop, continue, state and current line: 0 or 1 (2 where named).
bool task_of(const Request& req, uint8_t& task) { return req.get(0, task) && task <= kTaskGcode; }

int32_t run_program(Call& c) {
  FileState& fs = c.st.files;
  ProgramTask& t = fs.tasks[kTaskBasic];
  if (t.state != RunState::kStopped) return kWrongState;
  if (const int32_t rc = load_program(fs, t, name_at(c.req, 0))) return rc;
  start_task(t, c.now);
  return kOk;
}

int32_t pause_task(Call& c) {
  uint8_t task = 0;
  if (!task_of(c.req, task)) return kBadArg;
  ProgramTask& t = c.st.files.tasks[task];
  if (t.state != RunState::kRunning) return kWrongState;
  t.state = RunState::kPaused;
  return kOk;
}

int32_t stop_program(Call& c) {
  uint8_t task = 0;
  if (!task_of(c.req, task)) return kBadArg;
  stop_task(c.st.files.tasks[task]);
  return kOk;
}

// Continue: a paused task goes on where it is; a stopped one starts its program from the
// first line (this is how the G-code task is started).
int32_t continue_task(Call& c) {
  uint8_t task = 0;
  if (!task_of(c.req, task)) return kBadArg;
  FileState& fs = c.st.files;
  ProgramTask& t = fs.tasks[task];
  if (t.state == RunState::kRunning) return kWrongState;
  if (t.state == RunState::kPaused) {
    t.state = RunState::kRunning;
    t.line_since = c.now;
    return kOk;
  }
  if (const int32_t rc = load_program(fs, t, {})) return rc;
  start_task(t, c.now);
  return kOk;
}

// Single steps of the controller's program: a stopped program starts paused on its first
// line; a paused one runs its current line and pauses on the next. Sub-programs are not
// modelled, so stepping over is stepping.
int32_t step_program(Call& c) {
  FileState& fs = c.st.files;
  ProgramTask& t = fs.tasks[kTaskBasic];
  if (t.state == RunState::kRunning) return kWrongState;
  if (t.state == RunState::kStopped) {
    if (const int32_t rc = load_program(fs, t, {})) return rc;
    start_task(t, c.now);
    if (t.state == RunState::kRunning) t.state = RunState::kPaused;
    return kOk;
  }
  step_line(fs, t);
  return kOk;
}

int32_t program_state(Call& c) {
  uint8_t task = 0;
  if (!c.req.get(0, task) || task > kTaskGcodeStep) return kBadArg;
  if (task == kTaskGcodeStep) {
    c.reply.put(stored_setting(c.st, pax::setting::kGcodeStepState, 0)[0]);
    return kOk;
  }
  c.reply.put(static_cast<uint8_t>(c.st.files.tasks[task].state));
  return kOk;
}

// Current line: u16 number (0 when stopped), then its text with a NUL.
int32_t current_line(Call& c) {
  uint8_t task = 0;
  if (!c.req.get(0, task) || task > kTaskGcodeStep) return kBadArg;
  const ProgramTask& t = c.st.files.tasks[task == kTaskBasic ? kTaskBasic : kTaskGcode];
  std::string_view text = line_text(t);
  text = text.substr(0, std::min(kLineTextMax, c.reply.room() - sizeof(uint16_t) - 1));
  c.reply.put(static_cast<uint16_t>(std::min<uint32_t>(t.line, 0xFFFF))).bytes(text.data(), text.size()).put('\0');
  return kOk;
}

int32_t break_info(Call& c) {
  uint8_t count = 0;
  if (!c.req.get(0, count) || c.req.payload_size() - 1 < size_t{count} * sizeof(uint16_t)) return kBadArg;
  std::vector<uint16_t> lines(count);
  if (count > 0) std::memcpy(lines.data(), c.req.payload() + 1, lines.size() * sizeof(uint16_t));
  c.st.files.breakpoints = std::move(lines);
  return kOk;
}

// Messages: a flag byte (1 when nothing more waits), then the next part of the text.
int32_t read_messages(Call& c) {
  FileState& fs = c.st.files;
  const size_t n = std::min(fs.messages.size(), kMessageChunk);
  c.reply.put(static_cast<uint8_t>(n == fs.messages.size() ? 1 : 0)).bytes(fs.messages.data(), n);
  fs.messages.erase(0, n);
  return kOk;
}

// ---- PLC ----

double plc_run_time(const PlcState& p, double now) {
  return p.run_time + (p.state == RunState::kRunning ? now - p.since : 0);
}

int32_t plc_run_state(Call& c) {
  const PlcState& p = c.st.files.plc;
  const double ms = std::min(plc_run_time(p, c.now) * 1000.0, static_cast<double>(INT32_MAX));
  c.reply.put(static_cast<uint16_t>(p.state)).put(static_cast<int32_t>(ms));
  return kOk;
}

int32_t plc_set_cycle(Call& c) {
  uint32_t cycle = 0;
  if (!c.req.get(0, cycle)) return kBadArg;
  c.st.files.plc.cycle_time = cycle;
  return kOk;
}

int32_t plc_get_cycle(Call& c) {
  c.reply.put(static_cast<int32_t>(std::min<uint32_t>(c.st.files.plc.cycle_time, INT32_MAX)));
  return kOk;
}

// Run (with a cycle time), pause, stop, continue.
int32_t plc_run_control(Call& c) {
  uint8_t action = 0;
  if (!c.req.get(0, action)) return kBadArg;
  PlcState& p = c.st.files.plc;
  switch (action) {
    case kPlcRun: {
      uint32_t cycle = 0;
      if (!c.req.get(1, cycle)) return kBadArg;
      if (p.state != RunState::kStopped) return kWrongState;
      p = PlcState{RunState::kRunning, cycle, 0, c.now};
      return kOk;
    }
    case kPlcPause:
      if (p.state != RunState::kRunning) return kWrongState;
      p.run_time = plc_run_time(p, c.now);
      p.state = RunState::kPaused;
      return kOk;
    case kPlcStop:
      p.run_time = plc_run_time(p, c.now);
      p.state = RunState::kStopped;
      return kOk;
    case kPlcContinue:
      if (p.state != RunState::kPaused) return kWrongState;
      p.state = RunState::kRunning;
      p.since = c.now;
      return kOk;
    default:
      return kBadArg;
  }
}

// Every file command first brings the running tasks up to the request's time, so what it
// sees and changes (task states, files in use) is current.
template <Handler Fn>
int32_t settled(Call& c) {
  settle_tasks(c.st.files, c.now);
  return Fn(c);
}

constexpr Handler download = transfer<open_download, download_data>;
constexpr Handler upload = transfer<open_upload, upload_piece>;

}  // namespace

FileLink::~FileLink() {
  if (st == nullptr || reserved == 0) return;
  std::lock_guard lock(st->mu);
  st->files.reserved -= reserved;
}

void install_files(Core& core, State&) {
  core.add({
      {kCmdPlainDown, settled<download>},
      {kCmdRamAndRun, settled<download>},
      {kCmdProgramDown, settled<download>},
      {kCmdSafeProgramDown, settled<download>},
      {kCmdPlainUp, settled<upload>},
      {kCmdProgramUp, settled<upload>},
      {kCmdListPrograms, settled<list_files>},
      {kCmdListFiles, settled<list_files>},
      {kCmdCheckProgram, settled<check_program>},
      {kCmdDeleteProgram, settled<delete_program>},
      {kCmdDeleteFile, settled<delete_file>},
      {kCmdRemovePrograms, settled<remove_programs>},
      {kCmdRemainSpace, settled<remaining_space>},
      {kCmdSelectProgram, settled<select_program>},
      {kCmdRun, settled<run_program>},
      {kCmdPause, settled<pause_task>},
      {kCmdStop, settled<stop_program>},
      {kCmdContinue, settled<continue_task>},
      {kCmdStepOver, settled<step_program>},
      {kCmdStepRun, settled<step_program>},
      {kCmdState, settled<program_state>},
      {kCmdCurrentLine, settled<current_line>},
      {kCmdBreakInfo, settled<break_info>},
      {kCmdMessages, settled<read_messages>},
      {kCmdPlcRunState, settled<plc_run_state>},
      {kCmdPlcSetCycle, settled<plc_set_cycle>},
      {kCmdPlcGetCycle, settled<plc_get_cycle>},
      {kCmdPlcRunControl, settled<plc_run_control>},
  });
}

}  // namespace paxsim
