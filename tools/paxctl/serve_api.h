// paxctl serve: the console's core, free of HTTP. One poll cycle shared by every viewer
// publishes snapshots of the controller; commands from any viewer are checked against the
// card record and sent one at a time; jogs belong to the event stream that started them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "pax/pax.h"

namespace paxctl::console {

using Json = nlohmann::json;

// What a request gets back: the HTTP status and a JSON body.
struct Reply {
  int status = 200;
  Json body;
};

// A refused request: 400 and its message, before anything is sent.
Reply bad_request(const std::string& message);

// The outcome of one library call as the page shows it: code, meaning, the call itself.
Json call_result(int code, const std::string& call);

// One snapshot of what the page shows.
struct AxisView {
  double command = 0;
  double encoder = 0;
  double speed = 0;
  int done = -1;          // -1 until read
  long stop_reason = 0;
  int64_t io_status = -1;  // the IO status word; -1 until read
};

class Console {
 public:
  // How long a jog runs without a renewal from its viewer.
  static constexpr std::chrono::milliseconds kJogLease{150};

  Console(uint16_t connect_no, const strCardHandle& card, std::string link_text, uint32_t period_ms);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void start();
  void stop();

  // The latest snapshot (JSON text) newer than after, waiting at most timeout for it; the
  // sequence number of what was returned goes to *seq (unchanged text: nullptr).
  std::shared_ptr<const std::string> wait_snapshot(uint64_t after, std::chrono::milliseconds timeout, uint64_t* seq);
  std::shared_ptr<const std::string> snapshot() const;

  // An event stream opened (its id) or ended (every jog it started is stopped).
  uint64_t open_viewer();
  void close_viewer(uint64_t viewer);
  size_t viewer_count() const;

  Reply move(const Json& body);
  Reply jog(const Json& body);
  Reply jog_stop(const Json& body);
  Reply out(const Json& body);
  Reply stop_all();

  // Exchanges the console made with the controller since start.
  uint64_t exchanges() const { return exchanges_.load(); }
  uint64_t cycles() const { return cycles_.load(); }

 private:
  struct Jog {
    uint64_t viewer = 0;
    uint16_t dir = 0;
    std::chrono::steady_clock::time_point until;
  };

  void run();
  void poll_once();
  void read_slot(size_t slot);
  size_t done_slot(uint16_t axis) const;
  void mark_stale(size_t slot);  // command_mutex_ held
  void end_lapsed_jogs();
  void stop_jog_locked(uint16_t axis);
  void publish();
  // One library call, counted; the command lock is held by the caller where it must be.
  template <typename F>
  int exchange(F&& call);

  const uint16_t connect_no_;
  const strCardHandle card_;
  const std::string link_text_;
  const std::chrono::milliseconds period_;

  // Commands and the jog table: one sender at a time.
  std::mutex command_mutex_;
  std::map<uint16_t, Jog> jogs_;

  // Poll state, touched by the poll thread only.
  std::vector<AxisView> axes_;
  std::vector<uint64_t> in_ports_;
  std::vector<uint64_t> out_ports_;
  size_t next_slot_ = 0;
  Json last_error_;

  // Rotation slots a command made stale (the done state of its axis, the port of its output):
  // read before the rotation goes on (under command_mutex_).
  std::vector<size_t> urgent_;

  mutable std::mutex snapshot_mutex_;
  std::condition_variable snapshot_changed_;
  std::shared_ptr<const std::string> snapshot_;
  uint64_t seq_ = 0;

  mutable std::mutex viewer_mutex_;
  std::map<uint64_t, bool> viewers_;  // open streams
  uint64_t next_viewer_;

  std::atomic<uint64_t> exchanges_{0};
  std::atomic<uint64_t> cycles_{0};
  std::atomic<uint64_t> jogs_started_{0};  // wakes the poll thread to watch a new lease
  std::atomic<bool> running_{false};
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  std::thread poller_;
};

}  // namespace paxctl::console
