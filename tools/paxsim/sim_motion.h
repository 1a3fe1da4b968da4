// Axis model of the virtual controller: speed profile, moves planned as stretches of constant
// acceleration and evaluated at any simulated time, stops and the position offsets.
#ifndef PAXSIM_SIM_MOTION_H
#define PAXSIM_SIM_MOTION_H

#include <array>
#include <cstdint>

namespace paxsim {

// The stored profile: speeds in user units per second; acceleration as the time to reach
// the maximum speed (time form) or as a rate (rate form), whichever was set last.
struct Profile {
  double start_vel = 0;
  double max_vel = 100;
  double stop_vel = 0;
  double tacc = 0.1;
  double tdec = 0.1;
  double acc = 1000;
  double dec = 1000;
  double s_time = 0;
  bool rate_form = false;

  double accel() const;  // units/s^2; infinity for a zero ramp
  double decel() const;
};

// One stretch of constant acceleration; duration may be infinite (a velocity move cruising).
struct Segment {
  double duration = 0;
  double v0 = 0;
  double a = 0;
};

// What command 190 reports and what the done state follows.
enum class RunMode : uint8_t { kIdle = 0, kPoint = 1, kVelocity = 2, kStopping = 3, kHoming = 4 };

// Stop reasons: 0 until something stops an axis early, cleared by command 9.
enum StopReason : uint32_t { kStopNone = 0, kStopDecel = 1, kStopImmediate = 2, kStopEmergency = 3 };

// A position capture: armed for the next event, its flag and the position it took.
struct Latch {
  bool armed = false;
  bool flag = false;
  double value = 0;
};

// Homing of one axis (sim_homing.cpp): its profile, the home position the axis takes when
// a run reaches the switch, where the switch lies and what the last run came to.
struct Homing {
  double low_vel = 10;
  double high_vel = 100;
  double tacc = 0.1;
  double tdec = 0.1;
  bool position_enable = false;
  double position = 0;
  double switch_at = 0;  // command position of the home switch
  bool running = false;
  uint8_t result = 0;
  Latch home_latch;  // captures where the switch was met
  Latch ez_latch;    // captures the index pulse next to it
};

struct Axis {
  Profile profile;
  RunMode mode = RunMode::kIdle;
  double origin = 0;      // command position where the current move began (or rests)
  double start_time = 0;  // simulated time the current move began
  double dir = 1;         // +1 or -1
  std::array<Segment, 3> seg{};
  uint8_t segments = 0;
  double target = 0;  // where the last point move was headed
  // The encoder and work positions: their value at an anchor command position, so a value
  // set on an idle axis reads back exactly.
  double encoder_base = 0;
  double encoder_anchor = 0;
  double work_base = 0;
  double work_anchor = 0;
  uint32_t stop_reason = kStopNone;
  // The older point and velocity set-up: enter, target, start.
  bool setup_point = false;
  bool setup_velocity = false;
  bool have_target = false;
  bool target_absolute = false;
  int64_t setup_thousandths = 0;
  uint8_t setup_dir = 1;
  Homing home;

  // Ends a move whose time is up; every read calls it first.
  void settle(double now);
  bool idle(double now);
  double position(double now);
  double speed(double now);  // signed
  double encoder(double now) { return encoder_base + (position(now) - encoder_anchor); }
  double work(double now) { return work_base + (position(now) - work_anchor); }
};

// Motion requests; 0 or the controller's result code (4 busy, 2 bad value, 22 wrong state).
int32_t start_point(Axis& axis, double now, double target, bool instant);
int32_t start_velocity(Axis& axis, double now, bool positive, bool instant);
// Speed change of a running move (22 when idle); the stored profile keeps its maximum.
int32_t change_speed(Axis& axis, double now, double new_vel, bool instant);
// New absolute target of a running point move (22 when the axis is not in one).
int32_t retarget(Axis& axis, double now, double target, bool instant);
void stop_axis(Axis& axis, double now, bool immediate, uint32_t reason, bool instant);
// Sets the command position of an idle axis (4 while it moves); the encoder keeps its value.
int32_t set_command_position(Axis& axis, double now, double pos);
// A homing run to the switch at target with the homing profile; it ends in end_homing.
int32_t start_homing(Axis& axis, double now, const Profile& profile, double target, bool instant);
// Called when a homing run has reached the switch (sim_homing.cpp): the axis comes to rest
// at its home position.
void end_homing(Axis& axis);

}  // namespace paxsim

#endif
