/* libpax single-axis motion: point and velocity moves, the extended moves that carry their
 * own profile, speed and target changes, stops, done state and stop reasons (with their
 * command-layer packets), units, speed profiles, positions and compensations, the host-side
 * position check, and homing.
 *
 * Axes: axis counts from 0. Below the card record's axis_count it is a controller axis and
 * travels as one byte (a number above 255 gives 2). Calls marked "extension" route an axis
 * at or above axis_count to the register-mapped module (pax_can.h) as axis - axis_count;
 * the others send the number unchanged. 255 means all axes only where a comment says so.
 * Settings indexed by axis accept axes 0 to 63 (2 otherwise).
 *
 * Units: positions and distances in user units, speeds in units/s, accelerations in
 * units/s^2, times in s. Where a value travels as an integer count of thousandths it is
 * truncated toward zero unless a comment names rounding; a NaN, infinite or unrepresentable
 * value gives 2 before anything is sent, as does a NaN or infinite double that would travel
 * unchanged.
 *
 * Result codes (16-bit) unless a comment says otherwise: 0 success; 2 a bad argument (see
 * above; a missing required pointer; an extension axis without module); 4 the axis moves
 * and the call needs it idle; 22 the axis state refuses the call (a configuration change on
 * a moving axis, or a change of a running move on an idle axis); 9 connect_no above 254 or
 * not open; 24 an entry point kept for older applications that does nothing; 503 a reply
 * shorter than the fields it must carry (outputs untouched); a transport code (1, 3, 10,
 * 501..505, 510, 520 + x); the controller's result (17 not supported, ...). A non-zero result
 * whose low 16 bits are 0 is returned as 65535. Guards that read the done state return that
 * read's code when it fails. Outputs are written only on success and only where a pointer
 * is given, unless a comment says "in every case" (then a null pointer is skipped).
 * Getters of settings deliver the setting's all-ones value (scaled where they scale) when
 * the read fails and return the read's code. Direction, stop-reason, run-mode, trigger,
 * source, homing and planning codes pass through unchecked (above 255 where they travel as
 * one byte: 2).
 *
 * Traces: each call writes one trace line when the trace mode asks for it, except where a
 * comment says "no trace".
 *
 * Threading: any thread may call; exchanges on one connection run one after the other.
 * Calls made of several exchanges (the older move forms, profile fallbacks, soft limits,
 * homing mode) are not atomic: another thread's exchange may run between them, and a
 * failure part-way leaves the steps already done in effect. Do not open or close a
 * connect_no while other threads use it. */
#ifndef PAX_MOTION_H
#define PAX_MOTION_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* ==== Command layer (return int codes; axis above 255: 2) ==== */

/* Command 3: the done byte (1 = idle) of axis (255 = all axes); 0 when the exchange fails. */
PAX_API int RVPAX_Motion_CheckDown(uint16_t connect_no, uint16_t axis);
/* Command 3: *done = 1 when the done byte is 1, else 0 (in every case); returns the code. */
PAX_API int RVPAX_Motion_CheckDown_ex(uint16_t connect_no, uint16_t axis, uint16_t* done);
/* RVPAX_Motion_CheckDown for axis 255. */
PAX_API int RVPAX_Motion_CheckAllDown(uint16_t connect_no);
/* Commands 4 (decelerate) and 5 (immediate) for one axis or, the All forms, axis 255. */
PAX_API int RVPAX_Motion_DeclStop(uint16_t connect_no, uint16_t axis);
PAX_API int RVPAX_Motion_ImdStop(uint16_t connect_no, uint16_t axis);
PAX_API int RVPAX_Motion_DeclStopAll(uint16_t connect_no);
PAX_API int RVPAX_Motion_ImdStopAll(uint16_t connect_no);
/* Command 8: the stop reason itself, 0 when the exchange fails. */
PAX_API uint32_t RVPAX_Motion_GetStopReason(uint16_t connect_no, uint16_t axis);
/* Command 9. */
PAX_API int RVPAX_Motion_ClearStopReason(uint16_t connect_no, uint16_t axis);
/* Point move in steps: 21 enter, 22 relative / 23 absolute target (i64 thousandths), 28 new
 * absolute target of a running move, 26 start; 24 / 25 read the relative / absolute target
 * (i32 thousandths). */
PAX_API int RVPAX_Motion_Pmove_Enter(uint16_t connect_no, uint16_t axis);
PAX_API int RVPAX_Motion_Pmove_SetRelative(uint16_t connect_no, uint16_t axis, int64_t dist);
PAX_API int RVPAX_Motion_Pmove_SetAbsolute(uint16_t connect_no, uint16_t axis, int64_t pos);
PAX_API int RVPAX_Motion_Pmove_SetAbsoluteForce(uint16_t connect_no, uint16_t axis, int64_t pos);
PAX_API int RVPAX_Motion_Pmove_Start(uint16_t connect_no, uint16_t axis);
PAX_API int RVPAX_Motion_Pmove_GetRelative(uint16_t connect_no, uint16_t axis, int32_t* dist);
PAX_API int RVPAX_Motion_Pmove_GetAbsolute(uint16_t connect_no, uint16_t axis, int32_t* pos);
/* Velocity move in steps: 29 enter, 31 speed (u32), 32 direction (above 255: 2), 30 start. */
PAX_API int RVPAX_Motion_Vmove_Enter(uint16_t connect_no, uint16_t axis);
PAX_API int RVPAX_Motion_Vmove_SetSpeed(uint16_t connect_no, uint16_t axis, uint32_t speed);
PAX_API int RVPAX_Motion_Vmove_SetDir(uint16_t connect_no, uint16_t axis, uint16_t dir);
PAX_API int RVPAX_Motion_Vmove_Start(uint16_t connect_no, uint16_t axis);
/* Extended point move: command 448 (acc_form 0; params: TargetPos, Min_Vel, Max_Vel,
 * stop_Vel, acc_time, dec_time, smooth_time) or 449 (acc_form not 0; acc and dec in place of
 * the times). params must hold 7 doubles (NULL: 2); posi_mode above 255: 2. */
PAX_API int RVPAX_Motion_Pmove_Start_Extern(uint16_t connect_no, uint16_t axis, uint16_t posi_mode,
                                            const double* params, uint16_t acc_form);
/* Command 481: params MidPos, TargetPos, Min_Vel, Max_Vel, stop_Vel, acc_time, dec_time,
 * smooth_time (8 doubles). */
PAX_API int RVPAX_Motion_Pmove_Start_Extern_T(uint16_t connect_no, uint16_t axis, uint16_t posi_mode,
                                              const double* params);
/* Command 269: params MidPos, TargetPos, start_Vel, Max_Vel, stop_Vel, delay (ms), Max_Vel2,
 * stop_vel2, acc_time, dec_time, smooth_time (11 doubles), sent as given. */
PAX_API int RVPAX_Motion_pmove_extern_softstart(uint16_t connect_no, uint16_t axis, uint16_t posi_mode,
                                                const double* params);
/* Command 295 / 296: in-motion change of position and speed (source and trig_mode above
 * 255: 2). The reader needs a reply of 29 bytes. */
PAX_API int RVPAX_Motion_set_pmove_change_pos_speed_config(uint16_t connect_no, uint16_t axis, uint16_t source,
                                                           uint16_t trig_mode, double tar_rel_pos, double tar_vel);
PAX_API int RVPAX_Motion_get_pmove_change_pos_speed_config(uint16_t connect_no, uint16_t axis, uint8_t* source,
                                                           uint8_t* trig_mode, double* tar_rel_pos, double* tar_vel);
/* Command 36: start homing. Command 37: the homing byte itself, 0 when the exchange fails. */
PAX_API int RVPAX_Motion_Home_FindOrigin(uint16_t connect_no, uint16_t axis);
PAX_API int RVPAX_Motion_Home_IfHoming(uint16_t connect_no, uint16_t axis);

/* Position readers: command is the integer code (values are i64 thousandths) or the double
 * code (f64 patterns): command position 11 / 871, encoder 12 / 872, work 10 / 870, target
 * 15 / 875, extra encoder 1026 (i64 thousandths, or the count itself on newer controllers).
 * values receive the 8-byte images: one for an axis, and for axis 255 one per axis (as
 * many as the reply carries, at most axis_count for the command position, at most the axis
 * count read at open for the others, never more than 64); values must hold 64 entries then.
 * values NULL: 2; a reply without one whole value: 503. */
PAX_API int RVPAX_Motion_GetPulsePositon(uint16_t connect_no, uint16_t command, uint16_t axis, uint64_t* values);
PAX_API int RVPAX_Motion_GetEncoderPositon(uint16_t connect_no, uint16_t command, uint16_t axis, uint64_t* values);
PAX_API int RVPAX_Motion_GetWorkPositon(uint16_t connect_no, uint16_t command, uint16_t axis, uint64_t* values);
PAX_API int RVPAX_Motion_GetAimPositon(uint16_t connect_no, uint16_t command, uint16_t axis, uint64_t* values);
PAX_API int RVPAX_Motion_GetExtraEncoderPositon(uint16_t connect_no, uint16_t command, uint16_t axis,
                                                uint64_t* values);
/* Command 18: 4-byte speed images (u32 thousandths on model 260, f32 elsewhere), counted as
 * the encoder reader counts. */
PAX_API int RVPAX_Motion_GetCurSpeed(uint16_t connect_no, uint16_t command, uint16_t axis, uint32_t* values);
/* Position writers: 15-byte packet, the 8-byte image value then the axis byte. command:
 * 13 / 873, 14 / 874, 16 / 876, extra encoder 1027. */
PAX_API int RVPAX_Motion_SetPulsePositon(uint16_t connect_no, uint16_t command, uint16_t axis, uint64_t value);
PAX_API int RVPAX_Motion_SetEncoderPositon(uint16_t connect_no, uint16_t command, uint16_t axis, uint64_t value);
PAX_API int RVPAX_Motion_SetWorkPositon(uint16_t connect_no, uint16_t command, uint16_t axis, uint64_t value);
PAX_API int RVPAX_Motion_SetExtraEncoderPositon(uint16_t connect_no, uint16_t command, uint16_t axis,
                                                uint64_t value);

/* ==== Point and velocity moves, stop and status ==== */

/* Point move by Dist (posi_mode 0) or to Dist (1; above 1: 2), axis idle (4). Extension.
 * Newest controllers take one packet with the double; model 260 after 2018-09-03 one packet
 * of 32-bit words; older ones three exchanges with Dist x 1000 rounded half away from zero. */
PAX_API uint16_t pax_pmove_unit(uint16_t connect_no, uint16_t axis, double Dist, uint16_t posi_mode);
/* Sine-profile point move, axes 0 to 15 of the controller (2): writes the maximum speed, the
 * acceleration (index 0x70 + axis) and planning mode 1, then pax_pmove_unit. The planning
 * mode stays 1. */
PAX_API uint16_t pax_pmove_sin_unit(uint16_t connect_no, uint16_t axis, double Dist, uint16_t posi_mode,
                                    double MaxVel, double MaxAcc);
/* Velocity move at the profile's maximum speed, axis idle (4). Extension. */
PAX_API uint16_t pax_vmove(uint16_t connect_no, uint16_t axis, uint16_t dir);
/* stop_mode 0 decelerates, 1 stops at once, others: 2. axis 255 stops every controller
 * axis. Extension. */
PAX_API uint16_t pax_stop(uint16_t connect_no, uint16_t axis, uint16_t stop_mode);
/* Immediate stop of all controller axes, then of the module's; returns the controller's. */
PAX_API uint16_t pax_emg_stop(uint16_t connect_no);
/* Command 11003 for a controller axis (else 2, no trace). */
PAX_API uint16_t pax_userlib_imd_stop(uint16_t connect_no, uint16_t axis);
/* 1 when the axis (255: all axes) is idle, else 0 (also on failure and above 254).
 * Extension. No trace. */
PAX_API uint16_t pax_check_done(uint16_t connect_no, uint16_t axis);
/* *state = 1 idle, 0 otherwise (in every case, 0 on failure); returns the read's code, 9
 * above 254 (state untouched). Extension. No trace. */
PAX_API uint16_t pax_check_done_ex(uint16_t connect_no, uint16_t axis, uint16_t* state);
/* Newest controllers: command 706 in any state. Older: the axis must move (22), then the
 * new speed and |Taccdec| as f32. */
PAX_API uint16_t pax_change_speed_unit(uint16_t connect_no, uint16_t axis, double new_vel, double Taccdec);
/* New target of a running move (idle: 22); older controllers take new_pos x 1000 truncated. */
PAX_API uint16_t pax_reset_target_position_unit(uint16_t connect_no, uint16_t axis, double new_pos);
/* New absolute target, in any state. */
PAX_API uint16_t pax_update_target_position_unit(uint16_t connect_no, uint16_t axis, double new_pos);
/* Extended moves: connect_no above 254, an axis not below axis_count or axis_count above 64
 * give 2 without trace; no idle check (the controller arbitrates). */
PAX_API uint16_t pax_update_target_position_extern_unit(uint16_t connect_no, uint16_t axis, double MidPos,
                                                        double TargetPos, double Vel);
PAX_API uint16_t pax_pmove_extern_unit(uint16_t connect_no, uint16_t axis, double TargetPos, double Min_Vel,
                                       double Max_Vel, double stop_Vel, double acc_time, double dec_time,
                                       double smooth_time, uint16_t posi_mode);
PAX_API uint16_t pax_pmove_extern_unit_acc(uint16_t connect_no, uint16_t axis, double TargetPos, double Min_Vel,
                                           double Max_Vel, double stop_Vel, double acc, double dec,
                                           double smooth_time, uint16_t posi_mode);
PAX_API uint16_t pax_pmove_unit_extern(uint16_t connect_no, uint16_t axis, double MidPos, double TargetPos,
                                       double Min_Vel, double Max_Vel, double stop_Vel, double acc_time,
                                       double dec_time, double smooth_time, uint16_t posi_mode);
PAX_API uint16_t pax_t_pmove_extern_unit(uint16_t connect_no, uint16_t axis, double MidPos, double TargetPos,
                                         double Min_Vel, double Max_Vel, double stop_Vel, double acc_time,
                                         double dec_time, uint16_t posi_mode);
/* Soft-start move (command 269; delay_time in s, sent in ms). */
PAX_API uint16_t pax_pmove_extern_softstart_unit(uint16_t connect_no, uint16_t axis, double MidPos,
                                                 double TargetPos, double start_Vel, double Max_Vel,
                                                 double stop_Vel, double delay_time, double Max_Vel2,
                                                 double stop_vel2, double acc_time, double dec_time,
                                                 double smooth_time, uint16_t posi_mode);
PAX_API uint16_t pax_t_pmove_extern_softstart_unit(uint16_t connect_no, uint16_t axis, double MidPos,
                                                   double TargetPos, double start_Vel, double Max_Vel,
                                                   double stop_Vel, double delay_time, double Max_Vel2,
                                                   double stop_vel2, double acc_time, double dec_time,
                                                   uint16_t posi_mode);
/* In-motion change of position and speed. The reader writes trig_mode and source in every
 * case (0 on failure); the doubles only on success. */
PAX_API uint16_t pax_pmove_change_pos_speed_config(uint16_t connect_no, uint16_t axis, double tar_vel,
                                                   double tar_rel_pos, uint16_t trig_mode, uint16_t source);
PAX_API uint16_t pax_get_pmove_change_pos_speed_config(uint16_t connect_no, uint16_t axis, double* tar_vel,
                                                       double* tar_rel_pos, uint16_t* trig_mode, uint16_t* source);
PAX_API uint16_t pax_pmove_change_pos_speed_enable(uint16_t connect_no, uint16_t axis, uint16_t enable);
PAX_API uint16_t pax_get_pmove_change_pos_speed_enable(uint16_t connect_no, uint16_t axis, uint16_t* enable);
/* Both outputs in every case (0 on failure). */
PAX_API uint16_t pax_get_pmove_change_pos_speed_state(uint16_t connect_no, uint16_t axis, uint16_t* trig_num,
                                                      double* trig_pos);
PAX_API uint16_t pax_pmove_change_pos_speed_inbit(uint16_t connect_no, uint16_t axis, uint16_t inbit,
                                                  uint16_t enable);
PAX_API uint16_t pax_get_pmove_change_pos_speed_inbit(uint16_t connect_no, uint16_t axis, uint16_t* inbit,
                                                      uint16_t* enable);
/* Sine oscillation: the newer command first, the older one when it answers 17. */
PAX_API uint16_t pax_sine_oscillate_unit(uint16_t connect_no, uint16_t Axis, double Amplitude, double Freqency);
PAX_API uint16_t pax_sine_oscillate_stop(uint16_t connect_no, uint16_t Axis);
PAX_API uint16_t pax_sine_oscillate_set_amplitude_tacc(uint16_t connect_no, uint16_t Axis, double Tacc);
PAX_API uint16_t pax_sine_oscillate_set_mode(uint16_t connect_no, uint16_t Axis, uint16_t mode);
PAX_API uint16_t pax_sine_oscillate_get_mode(uint16_t connect_no, uint16_t Axis, uint16_t* mode);
/* Axis follows the vector speed of FollowAxisNum axes (at most 64, else 2) times ratio. */
PAX_API uint16_t pax_follow_vector_speed_move(uint16_t connect_no, uint16_t Axis, uint16_t FollowAxisNum,
                                              const uint16_t* FollowAxisList, double ratio);
/* *StopReason in every case (0 on failure); returns the read's code. No trace. */
PAX_API uint16_t pax_get_stop_reason(uint16_t connect_no, uint16_t axis, long* StopReason);
PAX_API uint16_t pax_clear_stop_reason(uint16_t connect_no, uint16_t axis);
/* One run mode, or for axis 255 one per axis into run_mode (64 entries): as many as the reply
 * carries, more than axis_count: 100. run_mode NULL or connect_no above 254: 9; axis_count
 * above 64: 2. No trace. */
PAX_API uint16_t pax_get_axis_run_mode(uint16_t connect_no, uint16_t axis, uint16_t* run_mode);
/* Decelerate-stop time in s (stored in ms, at least 1) and distance. */
PAX_API uint16_t pax_set_dec_stop_time(uint16_t connect_no, uint16_t axis, double time);
PAX_API uint16_t pax_get_dec_stop_time(uint16_t connect_no, uint16_t axis, double* time);
PAX_API uint16_t pax_set_dec_stop_dist_unit(uint16_t connect_no, uint16_t axis, double dist);
PAX_API uint16_t pax_get_dec_stop_dist_unit(uint16_t connect_no, uint16_t axis, double* dist);
/* Torque control of a bus axis. */
PAX_API uint16_t zels_torque_move(uint16_t connect_no, uint16_t axis, int32_t Torque, uint16_t PosLimitValid,
                                  double PosLimitValue, uint16_t PosMode);
PAX_API uint16_t zels_change_torque(uint16_t connect_no, uint16_t axis, int32_t Torque);
PAX_API uint16_t zels_torque_set_delay_cycle(uint16_t connect_no, uint16_t axis, int32_t delay_cycle);
PAX_API uint16_t zels_get_torque(uint16_t connect_no, uint16_t axis, int32_t* Torque);

/* Older entry points: they send nothing and return 24. */
PAX_API uint16_t pax_pmove(uint16_t connect_no, uint16_t axis, long Dist, uint16_t posi_mode);
PAX_API uint16_t pax_t_pmove_unit(uint16_t connect_no, uint16_t axis, double Dist, uint16_t posi_mode);
PAX_API uint16_t pax_ex_t_pmove_unit(uint16_t connect_no, uint16_t axis, double Dist, uint16_t posi_mode);
PAX_API uint16_t pax_s_pmove_unit(uint16_t connect_no, uint16_t axis, double Dist, uint16_t posi_mode);
PAX_API uint16_t pax_ex_s_pmove_unit(uint16_t connect_no, uint16_t axis, double Dist, uint16_t posi_mode);
PAX_API uint16_t pax_change_speed(uint16_t connect_no, uint16_t axis, double new_vel, double Taccdec);
PAX_API uint16_t pax_reset_target_position(uint16_t connect_no, uint16_t axis, long new_pos);
PAX_API uint16_t pax_update_target_position(uint16_t connect_no, uint16_t axis, long new_pos);
PAX_API uint16_t pax_SetDecStopTime(uint16_t connect_no, uint16_t axis, double time);
PAX_API uint16_t pax_GetDecStopTime(uint16_t connect_no, uint16_t axis, double* time);
PAX_API uint16_t pax_set_dec_stop_dist(uint16_t connect_no, uint16_t axis, long dist);
PAX_API uint16_t pax_get_dec_stop_dist(uint16_t connect_no, uint16_t axis, long* dist);

/* ==== Units, profiles and positions ==== */

/* Pulse equivalent (pulses per user unit, f32); the setter needs an idle axis (4).
 * Extension. */
PAX_API uint16_t pax_set_equiv(uint16_t connect_no, uint16_t axis, double new_equiv);
PAX_API uint16_t pax_get_equiv(uint16_t connect_no, uint16_t axis, double* equiv);
/* Pulse output mode; the setter needs an idle axis (22). Extension (the module cannot read
 * the mode back: 24). */
PAX_API uint16_t pax_set_pulse_outmode(uint16_t connect_no, uint16_t axis, uint16_t outmode);
PAX_API uint16_t pax_get_pulse_outmode(uint16_t connect_no, uint16_t axis, uint16_t* outmode);
/* Setter needs an idle axis (22). */
PAX_API uint16_t pax_set_pulse_fractional_number(uint16_t connect_no, uint16_t axis, uint16_t number);
PAX_API uint16_t pax_get_pulse_fractional_number(uint16_t connect_no, uint16_t axis, uint16_t* number);
/* Setter needs an idle axis (4). */
PAX_API uint16_t pax_set_plan_mode(uint16_t connect_no, uint16_t axis, uint16_t mode);
PAX_API uint16_t pax_get_plan_mode(uint16_t connect_no, uint16_t axis, uint16_t* mode);
PAX_API uint16_t pax_set_counter_inmode(uint16_t connect_no, uint16_t axis, uint16_t mode);
PAX_API uint16_t pax_get_counter_inmode(uint16_t connect_no, uint16_t axis, uint16_t* mode);
/* No trace. */
PAX_API uint16_t pax_set_extra_encoder_mode(uint16_t connect_no, uint16_t axis, uint16_t mode);
PAX_API uint16_t pax_get_extra_encoder_mode(uint16_t connect_no, uint16_t axis, uint16_t* mode);
PAX_API uint16_t pax_set_counter_reverse(uint16_t connect_no, uint16_t axis, uint16_t reverse);
PAX_API uint16_t pax_get_counter_reverse(uint16_t connect_no, uint16_t axis, uint16_t* reverse);
/* Index axis | 0x80: the high byte of axis is kept, its low byte must be below 64 (2). */
PAX_API uint16_t pax_set_extra_counter_reverse(uint16_t connect_no, uint16_t axis, uint16_t reverse);
PAX_API uint16_t pax_get_extra_counter_reverse(uint16_t connect_no, uint16_t axis, uint16_t* reverse);
/* S-curve time |s_para| (s_mode is not sent); idle axis (4). Extension. The getter reads
 * nothing when s_para is NULL. */
PAX_API uint16_t pax_set_s_profile(uint16_t connect_no, uint16_t axis, uint16_t s_mode, double s_para);
PAX_API uint16_t pax_get_s_profile(uint16_t connect_no, uint16_t axis, uint16_t s_mode, double* s_para);
PAX_API uint16_t pax_set_modulo_profile(uint16_t connect_no, uint16_t axis, uint16_t enable, double Modulo_Vel);
PAX_API uint16_t pax_get_modulo_profile(uint16_t connect_no, uint16_t axis, uint16_t* enable, double* Modulo_Vel);
PAX_API uint16_t pax_set_position_range_limit(uint16_t connect_no, uint16_t Axis, uint16_t enable);
PAX_API uint16_t pax_get_position_range_limit(uint16_t connect_no, uint16_t Axis, uint16_t* enable);

/* Speed profile with times or (the _acc forms) accelerations. Max_Vel must be above 0 (2);
 * idle axis (4). Extension. Controllers without the profile command (17) get the values as
 * settings; the acc form first caps Max_Vel above 4294967 at 4000000 and Min_Vel and
 * Stop_Vel at Max_Vel (the time form does so only for the settings). The getters fall back
 * to the settings after 17 as well and then return the first failing read's code. */
PAX_API uint16_t pax_set_profile_unit(uint16_t connect_no, uint16_t axis, double Min_Vel, double Max_Vel,
                                      double Tacc, double Tdec, double Stop_Vel);
PAX_API uint16_t pax_get_profile_unit(uint16_t connect_no, uint16_t axis, double* Min_Vel, double* Max_Vel,
                                      double* Tacc, double* Tdec, double* Stop_Vel);
PAX_API uint16_t pax_set_profile_unit_acc(uint16_t connect_no, uint16_t axis, double Min_Vel, double Max_Vel,
                                          double acc, double dec, double Stop_Vel);
PAX_API uint16_t pax_get_profile_unit_acc(uint16_t connect_no, uint16_t axis, double* Min_Vel, double* Max_Vel,
                                          double* acc, double* dec, double* Stop_Vel);
PAX_API uint16_t pax_set_profile_limit_unit(uint16_t connect_no, uint16_t axis, double Limit_Max_Vel,
                                            double Limit_Max_Acc, double EvenTime);
PAX_API uint16_t pax_get_profile_limit_unit(uint16_t connect_no, uint16_t axis, double* Limit_Max_Vel,
                                            double* Limit_Max_Acc, double* EvenTime);

/* Positions. Integer forms carry thousandths (x 1000 truncated on the way out). axis 255
 * reads every controller axis into pos (64 entries): as many as the reply carries, at most
 * axis_count; pax_get_position_unit(255) then fills the module's entries after them (when a
 * module is present, never past entry 63). */
/* pos NULL: 9. Extension. */
PAX_API uint16_t pax_get_position_unit(uint16_t connect_no, uint16_t axis, double* pos);
/* Idle axis (4). Extension. */
PAX_API uint16_t pax_set_position_unit(uint16_t connect_no, uint16_t axis, double pos);
/* pos NULL: 2; pos becomes 0 when the exchange fails (in every case). */
PAX_API uint16_t pax_get_encoder_unit(uint16_t connect_no, uint16_t axis, double* pos);
PAX_API uint16_t pax_set_encoder_unit(uint16_t connect_no, uint16_t axis, double pos);
/* pos NULL: 9. */
PAX_API uint16_t pax_get_workpos_unit(uint16_t connect_no, uint16_t axis, double* pos);
/* Idle axis (4). */
PAX_API uint16_t pax_set_workpos_unit(uint16_t connect_no, uint16_t axis, double pos);
/* Axes 64 to 254 and pos NULL: 2. */
PAX_API uint16_t pax_get_target_position_unit(uint16_t connect_no, uint16_t axis, double* pos);
/* Commands 489 / 490 (one f64): 9 above 254, 2 for an axis not below axis_count or an
 * axis_count above 64. No trace. */
PAX_API uint16_t pax_get_position_ex_unit(uint16_t connect_no, uint16_t axis, double* pos);
PAX_API uint16_t pax_get_encoder_ex_unit(uint16_t connect_no, uint16_t axis, double* pos);
/* speed becomes 0 first (for axis 255 the first axis_count entries). No trace. */
PAX_API uint16_t pax_read_current_speed_unit(uint16_t connect_no, uint16_t axis, double* speed);
/* Extra encoder count: x 1000 (in 64 bits) on older controllers. No trace. */
PAX_API uint16_t pax_set_extra_encoder(uint16_t connect_no, uint16_t axis, int32_t pos);
PAX_API uint16_t pax_get_extra_encoder(uint16_t connect_no, uint16_t axis, int32_t* pos);

/* Soft limits: N_limit must lie below P_limit (2); idle axis (22). Extension. Written in the
 * order negative, positive limit, action, source, enable; stops at the first failure. */
PAX_API uint16_t pax_set_softlimit_unit(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t source_sel,
                                        uint16_t SL_action, double N_limit, double P_limit);
PAX_API uint16_t pax_get_softlimit_unit(uint16_t connect_no, uint16_t axis, uint16_t* enable,
                                        uint16_t* source_sel, uint16_t* SL_action, double* N_limit,
                                        double* P_limit);
/* Backlash (f32). Extension. */
PAX_API uint16_t pax_set_backlash_unit(uint16_t connect_no, uint16_t axis, double backlash);
PAX_API uint16_t pax_get_backlash_unit(uint16_t connect_no, uint16_t axis, double* backlash);
PAX_API uint16_t pax_set_pulse_encoder_count_error_unit(uint16_t connect_no, uint16_t axis, double error);
PAX_API uint16_t pax_get_pulse_encoder_count_error_unit(uint16_t connect_no, uint16_t axis, double* error);
/* Command 259: returns the controller's count-error state; a failure r returns r + 10000
 * (10009 above 254). */
PAX_API uint16_t pax_check_pulse_encoder_count_error_unit(uint16_t connect_no, uint16_t axis, double* first_value,
                                                          double* second_value);
PAX_API uint16_t pax_set_encoder_count_error_action_config(uint16_t connect_no, uint8_t action1, uint8_t action2);
PAX_API uint16_t pax_get_encoder_count_error_action_config(uint16_t connect_no, uint8_t* action1, uint8_t* action2);
/* Lead-screw compensation: two tables of n entries (n above 504: 2; a NULL table with n
 * above 0: 2) and two values. The getter's tables must hold 504 entries; they receive what
 * the replies carry. */
PAX_API uint16_t pax_enable_leadscrew_comp(uint16_t connect_no, uint16_t axis, uint16_t enable);
PAX_API uint16_t pax_set_leadscrew_comp_config_unit(uint16_t connect_no, uint16_t axis, uint16_t n,
                                                    const double* first_table, const double* second_table,
                                                    double first_value, double second_value);
PAX_API uint16_t pax_get_leadscrew_comp_config_unit(uint16_t connect_no, uint16_t axis, uint16_t* n,
                                                    double* first_table, double* second_table,
                                                    double* first_value, double* second_value);
PAX_API uint16_t pax_set_interp_compensation(uint16_t connect_no, uint16_t axis, double comp_value,
                                             double comp_time);
PAX_API uint16_t pax_get_interp_compensation(uint16_t connect_no, uint16_t axis, double* comp_value,
                                             double* comp_time);

/* Host-side position check: 1 when |target - factor x position| <= |error band| within
 * about 100 ms of polling (source 1: the encoder position and the stored factor, 0 taken
 * as 1; otherwise the command position and factor 1), else 0 (also above 254, for an axis
 * not below axis_count, on any failed read and while another check of the axis runs).
 * No trace. */
PAX_API uint16_t pax_check_done_pos(uint16_t connect_no, uint16_t axis, uint16_t source);
PAX_API uint16_t pax_check_success_pulse(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_check_success_encoder(uint16_t connect_no, uint16_t axis);
/* Factor and error band of the check, kept on the host: 9 above 254 or for an axis not
 * below axis_count. No trace. */
PAX_API uint16_t pax_set_factor_error_unit(uint16_t connect_no, uint16_t axis, double factor, double error);
PAX_API uint16_t pax_get_factor_error_unit(uint16_t connect_no, uint16_t axis, double* factor, double* error);

/* Older entry points: they send nothing and return 24 (pax_read_current_speed 24.0). */
PAX_API uint16_t pax_get_position(uint16_t connect_no, uint16_t axis, long* pos);
PAX_API uint16_t pax_set_position(uint16_t connect_no, uint16_t axis, long pos);
PAX_API uint16_t pax_get_target_position(uint16_t connect_no, uint16_t axis, long* pos);
PAX_API double pax_read_current_speed(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_get_encoder(uint16_t connect_no, uint16_t axis, long* pos);
PAX_API uint16_t pax_set_encoder(uint16_t connect_no, uint16_t axis, long pos);
PAX_API uint16_t pax_set_profile(uint16_t connect_no, uint16_t axis, long Min_Vel, long Max_Vel, double Tacc,
                                 double Tdec, long Stop_Vel);
PAX_API uint16_t pax_get_profile(uint16_t connect_no, uint16_t axis, long* Min_Vel, long* Max_Vel, double* Tacc,
                                 double* Tdec, long* Stop_Vel);
PAX_API uint16_t pax_set_softlimit(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t source_sel,
                                   uint16_t SL_action, long N_limit, long P_limit);
PAX_API uint16_t pax_get_softlimit(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* source_sel,
                                   uint16_t* SL_action, long* N_limit, long* P_limit);
PAX_API uint16_t pax_set_backlash(uint16_t connect_no, uint16_t axis, long backlash);
PAX_API uint16_t pax_get_backlash(uint16_t connect_no, uint16_t axis, long* backlash);

/* ==== Homing ==== */

/* Homing mode (home_mode 0 to 254, stored + 1), direction (non-zero: 1), speed mode (x 1000,
 * local axes only) and latch source (local axes only). Extension (the module keeps no speed
 * mode: not sent, read back as 0). Network axes read vel_mode and pos_source as 0. */
PAX_API uint16_t pax_set_homemode(uint16_t connect_no, uint16_t axis, uint16_t home_dir, double vel_mode,
                                  uint16_t home_mode, uint16_t pos_source);
PAX_API uint16_t pax_get_homemode(uint16_t connect_no, uint16_t axis, uint16_t* home_dir, double* vel_mode,
                                  uint16_t* home_mode, uint16_t* pos_source);
/* Homing speed in (0, 4294967] (else 2). */
PAX_API uint16_t pax_set_homespeed_unit(uint16_t connect_no, uint16_t axis, double home_speed);
PAX_API uint16_t pax_get_homespeed_unit(uint16_t connect_no, uint16_t axis, double* home_speed);
/* Homing profile (f32 or f64 by the controller). Extension. */
PAX_API uint16_t pax_set_home_profile_unit(uint16_t connect_no, uint16_t axis, double Low_Vel, double High_Vel,
                                           double Tacc, double Tdec);
PAX_API uint16_t pax_get_home_profile_unit(uint16_t connect_no, uint16_t axis, double* Low_Vel, double* High_Vel,
                                           double* Tacc, double* Tdec);
/* Starts homing; idle axis (4). Extension. */
PAX_API uint16_t pax_home_move(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_get_home_result(uint16_t connect_no, uint16_t axis, uint16_t* state);
/* Home position (enable above 255: 2). */
PAX_API uint16_t pax_set_home_position_unit(uint16_t connect_no, uint16_t axis, uint16_t enable, double position);
PAX_API uint16_t pax_get_home_position_unit(uint16_t connect_no, uint16_t axis, uint16_t* enable, double* position);
/* Input that stands for the index pulse, and the homing-finished input. */
PAX_API uint16_t pax_set_ez_map_input(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t mode,
                                      uint16_t index, uint16_t sub_index);
PAX_API uint16_t pax_get_ez_map_input(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* mode,
                                      uint16_t* index, uint16_t* sub_index);
PAX_API uint16_t pax_set_home_finish_map(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t mode,
                                         uint16_t index, uint16_t sub_index, uint16_t bit_index,
                                         uint16_t bit_logic);
PAX_API uint16_t pax_get_home_finish_map(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* mode,
                                         uint16_t* index, uint16_t* sub_index, uint16_t* bit_index,
                                         uint16_t* bit_logic);
/* Index-pulse count of homing. */
PAX_API uint16_t pax_set_ez_count(uint16_t connect_no, uint16_t axis, uint16_t ez_count);
PAX_API uint16_t pax_get_ez_count(uint16_t connect_no, uint16_t axis, uint16_t* ez_count);
/* Maps the axis's home input onto a limit-switch function through the axis IO map: type 0,
 * 1, 2 (others: 2). No trace of its own. */
PAX_API uint16_t pax_set_el_home(uint16_t connect_no, uint16_t axis, uint16_t type);

PAX_EXTERN_C_END

#endif
