// File store and program tasks of the virtual controller: the stored files, each link's
// transfer in progress and listing cursors, and the tasks that run a program line by line.
#ifndef PAXSIM_SIM_FILES_H
#define PAXSIM_SIM_FILES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace paxsim {

struct State;

// File contents are shared, so an upload or a task keeps what it started with when the
// file is replaced or deleted meanwhile.
using FileBytes = std::shared_ptr<const std::vector<uint8_t>>;

inline constexpr size_t kFileStoreBytes = size_t{64} << 20;
inline constexpr size_t kMaxFiles = 4096;

struct StoredFile {
  FileBytes data;
  uint8_t type = 0;
  bool program = false;  // came as a program file: listed, checked and removed as one
};

enum class RunState : uint8_t { kStopped = 0, kRunning = 1, kPaused = 2 };

// A program task: the program it runs and where it is. Lines are found by walking the text,
// so a program costs no memory beyond its bytes.
struct ProgramTask {
  RunState state = RunState::kStopped;
  std::string name;  // the file it runs; "" for a program downloaded to RAM
  FileBytes text;
  uint32_t line = 0;      // current line from 1; 0 when stopped
  size_t pos = 0;         // offset of the current line in text
  double line_since = 0;  // simulated time the current line began
};

struct PlcState {
  RunState state = RunState::kStopped;
  uint32_t cycle_time = 0;
  double run_time = 0;  // simulated seconds of running before `since`
  double since = 0;
};

struct FileState {
  size_t capacity = kFileStoreBytes;  // bytes the store holds at most
  size_t used = 0;                    // bytes of the stored files
  size_t reserved = 0;                // announced sizes of the downloads in progress, all links
  std::map<std::string, StoredFile> files;
  std::string selected;               // the program file an unnamed run starts
  std::array<ProgramTask, 2> tasks;   // the controller's program, the G-code task
  std::vector<uint16_t> breakpoints;  // lines where the controller's program pauses
  std::string messages;               // printed by the programs, not yet read
  PlcState plc;
  // Tests: called under the state lock as each download data packet or upload piece request
  // is served, while the client waits for its reply.
  std::function<void()> on_transfer_packet;
};

// One link's side of the file commands: the transfer it has open and its listing cursors.
// A download's reservation in the store is given back when the link ends.
struct FileLink {
  enum class Dir : uint8_t { kNone, kDown, kUp };

  FileLink() = default;
  ~FileLink();
  FileLink(const FileLink&) = delete;
  FileLink& operator=(const FileLink&) = delete;

  State* st = nullptr;  // the state the reservation was taken from
  Dir dir = Dir::kNone;
  uint16_t command = 0;
  uint8_t type = 0;
  uint16_t next_seq = 1;
  std::string name;
  uint32_t size = 0;            // download: the announced size
  size_t reserved = 0;          // download: bytes reserved in the store
  std::vector<uint8_t> data;    // download: bytes received so far
  FileBytes source;             // upload: the file being sent
  uint32_t sent = 0;            // upload: bytes sent so far
  std::array<std::string, 2> cursor;  // last name listed: program files, all files
  std::array<bool, 2> listing{};      // a listing has begun
};

}  // namespace paxsim

#endif
