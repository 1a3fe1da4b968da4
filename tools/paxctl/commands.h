// paxctl: the commands that talk to one controller, and the pieces the demo shares with them
// (card summary, axis table, waiting for done, transfers with a progress bar).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cli.h"

namespace paxctl {

int run_info(const Options& options);
int run_move(const Options& options);
int run_jog(const Options& options);
int run_stop(const Options& options);
int run_status(const Options& options);
int run_watch(const Options& options);
int run_in(const Options& options);
int run_out(const Options& options);
int run_var(const Options& options);
int run_setting(const Options& options);
int run_download(const Options& options);
int run_upload(const Options& options);

// What board start-up learned: model, versions, counts and capability levels.
void print_card_summary(const Board& board);

struct AxisState {
  uint16_t done = 0;
  double command = 0;
  double encoder = 0;
  double speed = 0;
  long stop_reason = 0;
  bool has_encoder = true;  // false where the controller does not know the reading (17)
  bool has_speed = true;
};
AxisState read_axis(uint16_t axis);
void print_axis_header();
void print_axis_row(uint16_t axis, const AxisState& state);

// Polls the done state until the axis is idle; calls on_poll with each state read. Ends with
// ToolFailed after limit_ms, and stops the axis first when interrupted.
void wait_until_done(uint16_t axis, uint32_t limit_ms, uint32_t poll_ms,
                     const std::function<void(const AxisState&)>& on_poll);

// Runs a transfer while another thread draws the connection's progress figure on standard
// error; returns the transfer's result code.
int transfer_with_progress(const std::string& label, const std::function<int()>& transfer);

// The written level of an output read back; throws when it differs from level.
void write_output_checked(uint16_t bit, uint16_t level);

}  // namespace paxctl
