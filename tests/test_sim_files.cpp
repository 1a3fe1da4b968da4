// Virtual controller files and programs through the library: transfers both ways across the
// chunk boundaries, the progress figure at every packet, listing, checks and deletion, the
// bounded store, hostile transfer packets, and the program, G-code and PLC run states.
#include <mutex>
#include <thread>

#include "command/packet.h"
#include "pax/pax_command.h"
#include "pax/pax_files.h"
#include "sim_core.h"
#include "test_files_helpers.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

constexpr uint16_t kPlainDown = 99;
constexpr uint16_t kPlainUp = 100;
constexpr uint16_t kLast = 0xFFFF;

class SimFiles : public SimBoard {
 protected:
  void SetUp() override { ASSERT_TRUE(open()); }

  paxsim::FileState& files() { return sim_.core().state().files; }
  std::mutex& mu() { return sim_.core().state().mu; }

  // One request built by fill, sent with the library's plain sender: its result.
  template <class Fill>
  int raw(uint16_t command, Fill&& fill, uint8_t* reply = nullptr) {
    uint8_t request[pax::kPacketBuffer];
    uint8_t local[pax::kPacketBuffer];
    pax::PacketWriter w(request, sizeof request, command);
    fill(w);
    EXPECT_TRUE(w.finish());
    return RVPAX_SendMessage(kConn, w.data(), reply != nullptr ? reply : local);
  }
  int open_download(uint16_t command, const std::string& name, uint32_t size, uint8_t type = 0) {
    return raw(command, [&](pax::PacketWriter& w) {
      w.put(type).put(uint16_t{0}).put(static_cast<uint16_t>(name.size() + 5)).put(size);
      w.bytes(name.data(), name.size()).put(uint8_t{0});
    });
  }
  // A data packet whose length field says `claimed` while it carries `data`.
  int data_packet(uint16_t command, uint16_t seq, const Bytes& data, uint16_t claimed, uint8_t type = 0) {
    return raw(command, [&](pax::PacketWriter& w) { w.put(type).put(seq).put(claimed).bytes(data.data(), data.size()); });
  }
  int data_packet(uint16_t command, uint16_t seq, const Bytes& data) {
    return data_packet(command, seq, data, static_cast<uint16_t>(data.size()));
  }

  bool exists(const std::string& name) {
    uint8_t found = 9;
    int32_t info = 0;
    EXPECT_EQ(RVPAXCheckProgramFile(kConn, name.c_str(), &found, &info), 0);
    return found == 1;
  }
  uint32_t space() {
    uint32_t free = 0;
    EXPECT_EQ(RVPAXCheckRemainProgramSpace(kConn, &free), 0);
    return free;
  }
  // Every name a listing gives, first to last.
  std::vector<std::string> listing(int (*first)(uint16_t, char*, int32_t*), int (*next)(uint16_t, char*, int32_t*)) {
    std::vector<std::string> names;
    char name[PAX_FILE_NAME_SIZE];
    int32_t value = 0;
    for (int rc = first(kConn, name, &value); rc == 0 && value != -1; rc = next(kConn, name, &value)) {
      names.emplace_back(name);
      if (names.size() > 100) break;
    }
    return names;
  }
  std::vector<std::string> programs() { return listing(RVPAXFindFirstProgramFile, RVPAXFindNextProgramFile); }
  std::vector<std::string> all_files() { return listing(RVPAXFindFirstFile, RVPAXFindNextFile); }

  int16_t basic_state() {
    int16_t state = -1;
    EXPECT_EQ(pax_basic_state(kConn, &state), 0);
    return state;
  }
  uint32_t basic_line() {
    uint32_t line = 99;
    EXPECT_EQ(pax_basic_current_line(kConn, &line), 0);
    return line;
  }

  TempDir dir;
};

// A program of numbered lines; line 2 prints.
std::string numbered_program(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += i == 2 ? "PRINT \"hello\"\n" : "line " + std::to_string(i) + "\n";
  return text;
}

TEST_F(SimFiles, DownloadThenUploadGivesBackEveryByte) {
  for (const size_t n : {size_t{1}, size_t{2000}, size_t{2001}, size_t{100000}}) {
    SCOPED_TRACE(n);
    const Bytes data = pattern(n, static_cast<uint8_t>(n));
    // Plain file, memory to memory.
    ASSERT_EQ(RVPAXDownMemFile(kConn, data.data(), static_cast<uint32_t>(n), "plain.bin", 7), 0);
    Bytes back(n + 10, 0xEE);
    uint32_t size = 0;
    ASSERT_EQ(RVPAXUpFileToMem(kConn, back.data(), static_cast<uint32_t>(back.size()), "plain.bin", &size, 7), 0);
    ASSERT_EQ(size, n);
    back.resize(size);
    EXPECT_EQ(back, data);
    // Program file, host file to host file.
    write_file(dir.file("sent"), data);
    ASSERT_EQ(pax_download_file(kConn, dir.file("sent").c_str(), "prog.bin", 0), 0);
    ASSERT_EQ(pax_upload_file(kConn, dir.file("back").c_str(), "prog.bin", 0), 0);
    EXPECT_EQ(read_file(dir.file("back")), data);
  }
}

TEST_F(SimFiles, EmptyFileMadeByAnyClientUploadsEmpty) {
  // The library never downloads an empty file; another client's transfer can make one.
  EXPECT_EQ(pax_download_memfile(kConn, "", 0, "empty.bin", 0), 2);
  ASSERT_EQ(open_download(kPlainDown, "empty.bin", 0), 0);
  ASSERT_EQ(data_packet(kPlainDown, kLast, {}), 0);
  ASSERT_EQ(pax_upload_file(kConn, dir.file("empty").c_str(), "empty.bin", 0), 2);  // no program file
  write_file(dir.file("empty"), pattern(5));
  ASSERT_EQ(RVPAXUpFile(kConn, dir.file("empty").c_str(), "empty.bin", 0), 0);
  EXPECT_TRUE(read_file(dir.file("empty")).empty());
  uint8_t buffer[4];
  uint32_t size = 7;
  EXPECT_EQ(RVPAXUpFileToMem(kConn, buffer, sizeof buffer, "empty.bin", &size, 0), 0);
  EXPECT_EQ(size, 0u);
}

TEST_F(SimFiles, ProgressFigureIsSeenAtEveryPacket) {
  constexpr uint32_t kSize = 100000;
  std::vector<float> seen;
  {
    std::lock_guard lock(mu());
    // Runs in the simulator while the library waits for the packet's reply.
    files().on_transfer_packet = [&seen] {
      float p = -1;
      pax_get_progress(kConn, &p);
      seen.push_back(p);
    };
  }
  std::vector<float> expected;
  for (uint32_t done = 0; done < kSize; done += 2000) expected.push_back(static_cast<float>(done) / kSize);
  const Bytes data = pattern(kSize);
  ASSERT_EQ(pax_download_memfile(kConn, reinterpret_cast<const char*>(data.data()), kSize, "big.bin", 0), 0);
  float after = -1;
  pax_get_progress(kConn, &after);
  EXPECT_EQ(after, 0.0f);
  {
    std::lock_guard lock(mu());
    EXPECT_EQ(seen, expected);  // the last packet goes out at 0.98
    seen.clear();
  }
  Bytes back(kSize);
  uint32_t size = 0;
  ASSERT_EQ(pax_upload_memfile(kConn, reinterpret_cast<char*>(back.data()), kSize, "big.bin", &size, 0), 0);
  EXPECT_EQ(back, data);
  std::lock_guard lock(mu());
  EXPECT_EQ(seen, expected);
  files().on_transfer_packet = nullptr;
}

TEST_F(SimFiles, ListingCheckAndDeletion) {
  const uint32_t empty = space();
  EXPECT_TRUE(programs().empty());
  const Bytes b = pattern(10);
  const Bytes a = pattern(20);
  const Bytes c = pattern(30);
  ASSERT_EQ(pax_download_memfile(kConn, reinterpret_cast<const char*>(b.data()), 10, "b.bas", 9), 0);
  ASSERT_EQ(pax_download_memfile(kConn, reinterpret_cast<const char*>(a.data()), 20, "a.bas", 0), 0);
  ASSERT_EQ(RVPAXDownMemFile(kConn, c.data(), 30, "c.dat", 5), 0);
  EXPECT_EQ(programs(), (std::vector<std::string>{"a.bas", "b.bas"}));
  EXPECT_EQ(all_files(), (std::vector<std::string>{"a.bas", "b.bas", "c.dat"}));
  EXPECT_EQ(space(), empty - 60);

  char name[PAX_FILE_NAME_SIZE];
  int32_t value = 0;
  ASSERT_EQ(RVPAXFindFirstProgramFile(kConn, name, &value), 0);
  EXPECT_EQ(value, 20);  // the size
  // The last program downloaded is the current one until another is selected.
  ASSERT_EQ(RVPAXGetCurProgramFile(kConn, name, &value), 0);
  EXPECT_STREQ(name, "a.bas");
  ASSERT_EQ(pax_gcode_set_current_file(kConn, "b.bas"), 0);
  int16_t short_value = 0;
  ASSERT_EQ(pax_gcode_get_current_file(kConn, name, &short_value), 0);
  EXPECT_STREQ(name, "b.bas");
  EXPECT_EQ(short_value, 10);
  EXPECT_EQ(pax_gcode_set_current_file(kConn, "c.dat"), 2);  // no program

  uint8_t found = 0;
  int32_t info = 0;
  ASSERT_EQ(pax_gcode_check_file(kConn, "a.bas", &found, &info), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(info, 20);
  EXPECT_FALSE(exists("c.dat"));  // a plain file is no program file
  EXPECT_FALSE(exists("nothing"));

  EXPECT_EQ(pax_gcode_delete_file(kConn, "a.bas"), 0);
  EXPECT_FALSE(exists("a.bas"));
  EXPECT_EQ(pax_gcode_delete_file(kConn, "a.bas"), 2);
  EXPECT_EQ(RVPAXDeleteFile(kConn, "c.dat"), 0);
  EXPECT_EQ(all_files(), (std::vector<std::string>{"b.bas"}));
  EXPECT_EQ(pax_delete_file(kConn, 4), 0);  // no file of that type: nothing to do
  EXPECT_EQ(pax_delete_file(kConn, 9), 0);
  EXPECT_TRUE(all_files().empty());
  EXPECT_EQ(space(), empty);

  ASSERT_EQ(pax_download_memfile(kConn, "x", 1, "x.bas", 0), 0);
  ASSERT_EQ(pax_download_memfile(kConn, "y", 1, "y.bas", 0), 0);
  ASSERT_EQ(RVPAXDownMemFile(kConn, c.data(), 30, "c.dat", 5), 0);
  EXPECT_EQ(pax_basic_delete_file(kConn), 0);  // the current program, y.bas
  EXPECT_EQ(programs(), (std::vector<std::string>{"x.bas"}));
  EXPECT_EQ(pax_basic_delete_file(kConn), 2);  // none is current any more
  EXPECT_EQ(pax_gcode_clear_file(kConn), 0);
  EXPECT_EQ(all_files(), (std::vector<std::string>{"c.dat"}));
}

TEST_F(SimFiles, FullStoreRefusesAndKeepsWhatItHolds) {
  {
    std::lock_guard lock(mu());
    files().capacity = 5000;
  }
  const Bytes a = pattern(3000, 1);
  ASSERT_EQ(RVPAXDownMemFile(kConn, a.data(), 3000, "a", 0), 0);
  EXPECT_EQ(space(), 2000u);
  const Bytes b = pattern(3000, 2);
  EXPECT_EQ(RVPAXDownMemFile(kConn, b.data(), 3000, "b", 0), 6);
  EXPECT_EQ(space(), 2000u);
  Bytes back(3000);
  uint32_t size = 0;
  ASSERT_EQ(RVPAXUpFileToMem(kConn, back.data(), 3000, "a", &size, 0), 0);
  EXPECT_EQ(back, a);
  // A file replaced by a larger one gives its own room to it.
  const Bytes bigger = pattern(4500, 3);
  ASSERT_EQ(RVPAXDownMemFile(kConn, bigger.data(), 4500, "a", 0), 0);
  EXPECT_EQ(space(), 500u);
  // An announced size the store cannot hold is refused at the opening, whatever it is.
  EXPECT_EQ(open_download(kPlainDown, "huge", 0xFFFFFFFFu), 6);
  // A download in progress holds its room until it ends.
  ASSERT_EQ(open_download(kPlainDown, "half", 400), 0);
  EXPECT_EQ(space(), 100u);
  ASSERT_EQ(data_packet(kPlainDown, 1, pattern(7), 9), 2);  // fails, and gives the room back
  EXPECT_EQ(space(), 500u);
}

TEST_F(SimFiles, HostileTransferPacketsAreRefused) {
  // Data without an opening, in the wrong order, with a length beyond the packet, past the
  // announced size, or a last packet short of it: 2, and the transfer is over.
  EXPECT_EQ(data_packet(kPlainDown, 1, pattern(10)), 2);
  ASSERT_EQ(open_download(kPlainDown, "f", 100), 0);
  EXPECT_EQ(data_packet(kPlainDown, 2, pattern(10)), 2);
  EXPECT_EQ(data_packet(kPlainDown, 1, pattern(10)), 2);  // that transfer is gone
  ASSERT_EQ(open_download(kPlainDown, "f", 100), 0);
  EXPECT_EQ(data_packet(kPlainDown, 1, pattern(10), 2000), 2);
  ASSERT_EQ(open_download(kPlainDown, "f", 100), 0);
  EXPECT_EQ(data_packet(kPlainDown, 1, pattern(101)), 2);
  ASSERT_EQ(open_download(kPlainDown, "f", 100), 0);
  ASSERT_EQ(data_packet(kPlainDown, 1, pattern(60)), 0);
  EXPECT_EQ(data_packet(kPlainDown, 2, pattern(10), 0, 3), 2);  // another file type
  ASSERT_EQ(open_download(kPlainDown, "f", 100), 0);
  ASSERT_EQ(data_packet(kPlainDown, 1, pattern(60)), 0);
  EXPECT_EQ(data_packet(kPlainDown, kLast, pattern(39)), 2);
  EXPECT_TRUE(all_files().empty());
  // A data packet too short for its own head, and an opening without its size.
  ASSERT_EQ(open_download(kPlainDown, "f", 100), 0);
  EXPECT_EQ(raw(kPlainDown, [](pax::PacketWriter& w) { w.put(uint8_t{0}).put(uint16_t{1}); }), 2);
  EXPECT_EQ(raw(kPlainDown, [](pax::PacketWriter& w) { w.put(uint8_t{0}).put(uint16_t{0}).put(uint16_t{5}); }), 2);
  // Uploads: a piece without an opening, a missing file, a piece out of order.
  EXPECT_EQ(raw(kPlainUp, [](pax::PacketWriter& w) { w.put(uint8_t{0}).put(uint16_t{1}); }), 2);
  uint32_t size = 0;
  EXPECT_EQ(RVPAX_StartUpFile(kConn, kPlainUp, &size, "missing", 0), 2);
  const Bytes data = pattern(5000);
  ASSERT_EQ(RVPAXDownMemFile(kConn, data.data(), 5000, "g", 0), 0);
  ASSERT_EQ(RVPAX_StartUpFile(kConn, kPlainUp, &size, "g", 0), 0);
  EXPECT_EQ(size, 5000u);
  EXPECT_EQ(raw(kPlainUp, [](pax::PacketWriter& w) { w.put(uint8_t{0}).put(uint16_t{2}); }), 2);
  EXPECT_EQ(all_files(), (std::vector<std::string>{"g"}));
}

TEST_F(SimFiles, LinkThatEndsGivesItsReservationBack) {
  constexpr uint16_t kOther = kConn + 1;
  const uint32_t empty = space();
  ASSERT_EQ(pax_board_init(kOther, kTcp, address().c_str(), 0), 0);
  uint8_t request[pax::kPacketBuffer];
  uint8_t reply[pax::kPacketBuffer];
  pax::PacketWriter w(request, sizeof request, kPlainDown);
  w.put(uint8_t{0}).put(uint16_t{0}).put(uint16_t{6}).put(uint32_t{3000}).bytes("h", 1).put(uint8_t{0});
  ASSERT_TRUE(w.finish());
  ASSERT_EQ(RVPAX_SendMessage(kOther, request, reply), 0);
  EXPECT_EQ(space(), empty - 3000);
  pax_board_close(kOther);
  // The simulator sees the link end on its own thread.
  for (int i = 0; i < 200 && space() != empty; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(space(), empty);
}

TEST_F(SimFiles, TwoLinksTransferAtOnce) {
  constexpr uint16_t kOther = kConn + 1;
  ASSERT_EQ(pax_board_init(kOther, kTcp, address().c_str(), 0), 0);
  const Bytes one = pattern(60000, 1);
  const Bytes two = pattern(50000, 2);
  int rc_two = -1;
  std::thread other([&] { rc_two = RVPAXDownMemFile(kOther, two.data(), 50000, "two", 0); });
  const int rc_one = RVPAXDownMemFile(kConn, one.data(), 60000, "one", 0);
  other.join();
  pax_board_close(kOther);
  ASSERT_EQ(rc_one, 0);
  ASSERT_EQ(rc_two, 0);
  for (const auto& [name, data] : {std::pair{"one", one}, std::pair{"two", two}}) {
    Bytes back(data.size());
    uint32_t size = 0;
    ASSERT_EQ(RVPAXUpFileToMem(kConn, back.data(), static_cast<uint32_t>(back.size()), name, &size, 0), 0);
    EXPECT_EQ(back, data) << name;
  }
}

TEST_F(SimFiles, ProgramRunPauseContinueStop) {
  const std::string text = numbered_program(10);
  ASSERT_EQ(pax_download_memfile(kConn, text.data(), static_cast<uint32_t>(text.size()), "demo.bas", 0), 0);
  EXPECT_EQ(basic_state(), 0);
  EXPECT_EQ(basic_line(), 0u);
  EXPECT_EQ(pax_basic_pause(kConn), 22);  // nothing runs
  EXPECT_EQ(pax_basic_continue_run(kConn), 0);  // a stopped program starts
  EXPECT_EQ(basic_state(), 1);
  EXPECT_EQ(pax_basic_stop(kConn), 0);

  ASSERT_EQ(pax_basic_run(kConn), 0);
  EXPECT_EQ(basic_state(), 1);
  EXPECT_EQ(basic_line(), 1u);
  EXPECT_EQ(pax_basic_run(kConn), 22);  // already running
  sim_.advance(0.035);
  uint32_t line = 0;
  char line_text[PAX_CUR_LINE_SIZE];
  ASSERT_EQ(RVPAX_ReadCurRunLine(kConn, 0, &line, line_text), 0);
  EXPECT_EQ(line, 4u);
  EXPECT_STREQ(line_text, "line 4");
  ASSERT_EQ(pax_basic_pause(kConn), 0);
  EXPECT_EQ(basic_state(), 2);
  sim_.advance(1);
  EXPECT_EQ(basic_line(), 4u);
  EXPECT_EQ(pax_basic_continue_run(kConn), 0);
  EXPECT_EQ(basic_state(), 1);
  sim_.advance(0.025);  // half a line's margin: times are not exact in binary
  EXPECT_EQ(basic_line(), 6u);
  ASSERT_EQ(pax_basic_stop(kConn), 0);
  EXPECT_EQ(basic_state(), 0);
  EXPECT_EQ(basic_line(), 0u);

  // Run to the end: the program stops by itself after its last line.
  ASSERT_EQ(pax_basic_run(kConn), 0);
  sim_.advance(1);
  EXPECT_EQ(basic_state(), 0);
  char messages[4096];
  uint32_t count = 0;
  ASSERT_EQ(pax_basic_message(kConn, messages, sizeof messages, &count), 0);
  EXPECT_EQ(std::string(messages, count), "hello\nhello\n");  // line 2 ran in both runs
  ASSERT_EQ(pax_basic_message(kConn, messages, sizeof messages, &count), 0);
  EXPECT_EQ(count, 0u);
}

TEST_F(SimFiles, BreakPointsAndSteps) {
  const std::string text = numbered_program(8);
  ASSERT_EQ(pax_download_memfile(kConn, text.data(), static_cast<uint32_t>(text.size()), "steps.bas", 0), 0);
  // Stepping a stopped program starts it paused on its first line.
  ASSERT_EQ(pax_basic_step_run(kConn), 0);
  EXPECT_EQ(basic_state(), 2);
  EXPECT_EQ(basic_line(), 1u);
  ASSERT_EQ(pax_basic_step_over(kConn), 0);
  EXPECT_EQ(basic_line(), 2u);
  ASSERT_EQ(pax_basic_stop(kConn), 0);

  const int32_t breaks[] = {5};
  ASSERT_EQ(pax_basic_break_info(kConn, breaks, 1), 0);
  ASSERT_EQ(pax_basic_run(kConn), 0);
  sim_.advance(1);
  EXPECT_EQ(basic_state(), 2);
  EXPECT_EQ(basic_line(), 5u);
  EXPECT_EQ(pax_basic_step_run(kConn), 0);
  EXPECT_EQ(basic_line(), 6u);
  ASSERT_EQ(pax_basic_continue_run(kConn), 0);
  EXPECT_EQ(pax_basic_step_run(kConn), 22);  // not while it runs
  sim_.advance(1);
  EXPECT_EQ(basic_state(), 0);
  // A running program's file cannot be deleted.
  ASSERT_EQ(pax_basic_run(kConn), 0);
  EXPECT_EQ(pax_gcode_delete_file(kConn, "steps.bas"), 22);
  EXPECT_EQ(pax_gcode_clear_file(kConn), 22);
  ASSERT_EQ(pax_basic_stop(kConn), 0);
  EXPECT_EQ(pax_gcode_delete_file(kConn, "steps.bas"), 0);
  EXPECT_EQ(pax_basic_run(kConn), 22);  // nothing left to run
}

TEST_F(SimFiles, DownloadToRamRunsAtOnce) {
  const std::string text = numbered_program(5);
  ASSERT_EQ(pax_download_memfile_to_ram(kConn, text.data(), static_cast<uint32_t>(text.size()), 0), 0);
  EXPECT_EQ(basic_state(), 1);
  EXPECT_TRUE(all_files().empty());  // kept in RAM, not stored
  EXPECT_EQ(pax_download_memfile_to_ram(kConn, text.data(), static_cast<uint32_t>(text.size()), 0), 22);
  ASSERT_EQ(pax_basic_stop(kConn), 0);
  ASSERT_EQ(pax_basic_continue_run(kConn), 0);  // the RAM program again
  EXPECT_EQ(basic_line(), 1u);
  write_file(dir.file("ram.bas"), text_bytes(text));
  ASSERT_EQ(pax_basic_stop(kConn), 0);
  ASSERT_EQ(pax_download_file_to_ram(kConn, dir.file("ram.bas").c_str(), 0), 0);
  EXPECT_EQ(basic_state(), 1);
}

TEST_F(SimFiles, GcodeTaskRunsBesideTheProgram) {
  const std::string part = "G0 X0\r\nG1 X10 F100\r\nM30\r\n";
  ASSERT_EQ(pax_download_memfile(kConn, part.data(), static_cast<uint32_t>(part.size()), "part.nc", 0), 0);
  ASSERT_EQ(pax_gcode_set_current_file(kConn, "part.nc"), 0);
  ASSERT_EQ(pax_gcode_start(kConn), 0);
  int16_t state = -1;
  ASSERT_EQ(pax_gcode_state(kConn, &state), 0);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(basic_state(), 0);  // the controller's program is another task
  sim_.advance(0.015);
  uint32_t line = 0;
  char text[PAX_CUR_LINE_SIZE];
  ASSERT_EQ(pax_gcode_current_line(kConn, &line, text), 0);
  EXPECT_EQ(line, 2u);
  EXPECT_STREQ(text, "G1 X10 F100");
  ASSERT_EQ(pax_gcode_pause(kConn), 0);
  ASSERT_EQ(pax_gcode_state(kConn, &state), 0);
  EXPECT_EQ(state, 2);
  ASSERT_EQ(pax_gcode_stop(kConn), 0);
  ASSERT_EQ(pax_gcode_state(kConn, &state), 0);
  EXPECT_EQ(state, 0);
  ASSERT_EQ(pax_gcode_set_step_state(kConn, 1), 0);
  ASSERT_EQ(pax_gcode_get_step_state(kConn, &state), 0);
  EXPECT_EQ(state, 1);
}

TEST_F(SimFiles, PlcRunStateFollowsItsControls) {
  uint16_t state = 9;
  int32_t run_ms = -1;
  ASSERT_EQ(pax_plc_get_runstate(kConn, &state, &run_ms), 0);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(pax_plc_pause(kConn), 22);
  ASSERT_EQ(pax_plc_run(kConn, 5), 0);
  EXPECT_EQ(pax_plc_run(kConn, 5), 22);
  sim_.advance(0.5);
  ASSERT_EQ(pax_plc_get_runstate(kConn, &state, &run_ms), 0);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(run_ms, 500);
  ASSERT_EQ(pax_plc_pause(kConn), 0);
  sim_.advance(1);
  ASSERT_EQ(pax_plc_get_runstate(kConn, &state, &run_ms), 0);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(run_ms, 500);
  ASSERT_EQ(pax_plc_continue_run(kConn), 0);
  sim_.advance(0.25);
  ASSERT_EQ(pax_plc_stop(kConn), 0);
  ASSERT_EQ(pax_plc_get_runstate(kConn, &state, &run_ms), 0);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(run_ms, 750);
  int32_t cycle = 0;
  ASSERT_EQ(pax_plc_get_circletime(kConn, &cycle), 0);
  EXPECT_EQ(cycle, 5);
  ASSERT_EQ(pax_plc_set_circletime(kConn, 8), 0);
  ASSERT_EQ(pax_plc_get_circletime(kConn, &cycle), 0);
  EXPECT_EQ(cycle, 8);
}

}  // namespace
}  // namespace paxtest
