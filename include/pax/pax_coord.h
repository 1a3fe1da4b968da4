/* libpax coordinated motion: the vector profile of a coordinate system and its settings,
 * line, arc, circle and ellipse path commands in every packet form, single interpolated
 * moves, the continuous list of each coordinate system with its host-side segment FIFO,
 * the coordinate-system state, and the path-synchronised IO, PWM and DA entries.
 *
 * Coordinate systems: crd 0 to 15 (above 15: 2, before any host table is touched). A card
 * record whose coord_count is above 16 is refused with 2 by every call that checks crd; the
 * calls marked "card guard" also refuse crd at or above coord_count.
 *
 * Axes: an axis list names AxisNum axes, each below min(axis_count, 64) and none repeated
 * (else 2). Position arrays hold one double per listed axis in user units; only the first
 * AxisNum entries are read. A packet form holds at most 8 axes (scaled-integer line,
 * float-8 forms), 16 (the other forms), 3 (ellipse) or 6 (FIFO line): more gives 2 before
 * any traffic or flush. An AxisNum of 0 sends nothing and gives 0 for the path segments.
 * posi_mode: 0 relative, 1 absolute (others: 2). mark: a number the controller reports back
 * while the entry runs; long arguments travel as their low 32 bits (outside i32: 2).
 *
 * Values: a NaN or infinite double gives 2 before any traffic. Values carried as integer
 * thousandths are truncated toward zero (a product within 1e-6 of an integer is taken as
 * that integer first); out of range: 2. One-byte fields refuse values above 255 with 2.
 *
 * Segment FIFO: with pax_conti_fifo_list_enable(crd, 1) lines (up to 6 axes), gear segments,
 * vector profiles and the digital-output actions of crd are collected on the host, per
 * connection and coordinate system, and sent 50 at a time in one command 279. Every entry of
 * the list that is not queued sends the pending records first, so the controller sees the
 * entries in the order given. When such a flush fails the calling operation returns its code
 * without sending its own entry, and the list is "broken": every append and the close return
 * that code and send nothing until pax_conti_open_list opens it again. Board start-up and
 * pax_board_close clear the modes and stores of their connection.
 *
 * Known position: the host follows the absolute end position of each axis of a list (seeded
 * by pax_conti_open_list, advanced by lines, centre, radius, three-point and circle arcs);
 * after an entry whose end it cannot know (angle arcs, ellipse, single-axis, gear and buffer
 * entries) the positions of that coordinate system are unknown until the list is reopened.
 *
 * Result codes (16-bit) unless a comment says otherwise: 0 success; 2 a bad argument (see
 * above, a missing required pointer); 9 connect_no above 254 or not open; 24 an entry point
 * kept for older applications that does nothing; 503 a reply shorter than the fields it must
 * carry (outputs untouched); a transport code (1, 3, 10, 501..505, 510, 520 + x); the
 * controller's result (17 not supported, 10000 busy, ...). A non-zero result whose low 16
 * bits are 0 is returned as 65535. Outputs are written only on success and only where a
 * pointer is given. Direction, type, option, mode, action and state codes pass through.
 *
 * Traces: each pax_ call writes one trace line (and one per listed axis where it takes an
 * axis list) when the trace mode asks for it, except where a comment says "no trace".
 *
 * Threading: exchanges on one connection run one after the other, but the FIFO and the
 * known positions of one coordinate system have no lock: calls that touch the same
 * connection and coordinate system must come from one thread at a time. Different
 * coordinate systems or connections are independent. */
#ifndef PAX_COORD_H
#define PAX_COORD_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* ==== Command layer (int codes) ==== */

/* Line segment (174) in the scaled-integer (positions x 1000, at most 8 axes), float-8 (8),
 * float-16 (16) and double (16) layouts; _new is the single line 59 (double layout, mark 0),
 * _online the on-line line 645 (double layout, posi_mode 1). */
PAX_API int RVPAX_Motion_Liner_LineN_unit(uint16_t connect_no, uint16_t crd, uint16_t axis_num,
                                          const uint16_t* axis_list, const double* pos, uint16_t posi_mode,
                                          int32_t mark);
PAX_API int RVPAX_Motion_Liner_LineN_unit_copy(uint16_t connect_no, uint16_t crd, uint16_t axis_num,
                                               const uint16_t* axis_list, const double* pos, uint16_t posi_mode,
                                               int32_t mark);
PAX_API int RVPAX_Motion_Liner_LineN_unit_copy2(uint16_t connect_no, uint16_t crd, uint16_t axis_num,
                                                const uint16_t* axis_list, const double* pos, uint16_t posi_mode,
                                                int32_t mark);
PAX_API int RVPAX_Motion_Liner_LineN_unit_copy_new(uint16_t connect_no, uint16_t crd, uint16_t axis_num,
                                                   const uint16_t* axis_list, const double* pos,
                                                   uint16_t posi_mode, int32_t mark);
PAX_API int RVPAX_Motion_Liner_LineN_unit_new(uint16_t connect_no, uint16_t crd, uint16_t axis_num,
                                              const uint16_t* axis_list, const double* pos, uint16_t posi_mode);
PAX_API int RVPAX_Motion_Liner_LineN_unit_online(uint16_t connect_no, uint16_t crd, uint16_t axis_num,
                                                 const uint16_t* axis_list, const double* pos, int32_t mark);
/* Arc segment (175) in the four layouts; _new is the single arc 60 (double layout, mark 0).
 * type: 0 centre, 1 point on the arc, 2 radius, 3 angle, 4 full circles; aux holds one
 * value per axis (the float and double forms carry the first three). */
PAX_API int RVPAX_Motion_Liner_Arc_unit(uint16_t connect_no, uint16_t crd, uint16_t axis_num,
                                        const uint16_t* axis_list, const double* end, const double* aux,
                                        uint16_t type, uint16_t dir, uint16_t posi_mode, double value,
                                        int32_t circle, int32_t mark);
PAX_API int RVPAX_Motion_Liner_Arc_unit_copy(uint16_t connect_no, uint16_t crd, uint16_t axis_num,
                                             const uint16_t* axis_list, const double* end, const double* aux,
                                             uint16_t type, uint16_t dir, uint16_t posi_mode, double value,
                                             int32_t circle, int32_t mark);
PAX_API int RVPAX_Motion_Liner_Arc_unit_copy2(uint16_t connect_no, uint16_t crd, uint16_t axis_num,
                                              const uint16_t* axis_list, const double* end, const double* aux,
                                              uint16_t type, uint16_t dir, uint16_t posi_mode, double value,
                                              int32_t circle, int32_t mark);
PAX_API int RVPAX_Motion_Liner_Arc_unit_copy_new(uint16_t connect_no, uint16_t crd, uint16_t axis_num,
                                                 const uint16_t* axis_list, const double* end, const double* aux,
                                                 uint16_t type, uint16_t dir, uint16_t posi_mode, double value,
                                                 int32_t circle, int32_t mark);
PAX_API int RVPAX_Motion_Liner_Arc_unit_new(uint16_t connect_no, uint16_t crd, uint16_t axis_num,
                                            const uint16_t* axis_list, const double* end, const double* aux,
                                            uint16_t type, uint16_t dir, uint16_t posi_mode, double value,
                                            int32_t circle);
/* Ellipse 437: immediate (length 77) and list form (81, with the mark); at most 3 axes. */
PAX_API int RVPAX_Motion_Ellipse_Move(uint16_t connect_no, uint16_t crd, uint16_t axis_num, const uint16_t* axis_list,
                                      const double* pos1, const double* pos2, double value1, double value2,
                                      uint16_t option1, uint16_t option2);
PAX_API int RVPAX_Motion_Conti_Ellipse_Move(uint16_t connect_no, uint16_t crd, uint16_t axis_num,
                                            const uint16_t* axis_list, const double* pos1, const double* pos2,
                                            double value1, double value2, uint16_t option1, uint16_t option2,
                                            int32_t mark);
/* Circular zone limit 282 (length 44; the first min(axis, 3) axes and centres). */
PAX_API int RVPAX_Motion_Set_Arc_Zone_Limit_Config(uint16_t connect_no, const uint16_t* axis_list, uint16_t axis,
                                                   const double* center, uint16_t stop_mode, uint16_t axis_num,
                                                   double radius);
/* Continuous list commands: 161 open (n axes), 162 start, 163 pause, 166 close, 167 free
 * slots, 168 current mark, 169 run state, 171 delay (ms), 56 vector speed (f64). The readers
 * write their output only on success. */
PAX_API int RVPAX_Motion_Liner_Enter_Continue(uint16_t connect_no, uint16_t crd, uint16_t axis_num,
                                              const uint8_t* axes);
PAX_API int RVPAX_Motion_Liner_Start(uint16_t connect_no, uint16_t crd);
PAX_API int RVPAX_Motion_Liner_Pause(uint16_t connect_no, uint16_t crd);
PAX_API int RVPAX_Motion_Liner_AddEnd(uint16_t connect_no, uint16_t crd);
PAX_API int RVPAX_Motion_Liner_GetRemainBufferSpace(uint16_t connect_no, uint16_t crd, int32_t* space);
PAX_API int RVPAX_Motion_Liner_GetCurMark(uint16_t connect_no, uint16_t crd, int32_t* mark);
PAX_API int RVPAX_Motion_Liner_GetState(uint16_t connect_no, uint16_t crd, uint8_t* state);
PAX_API int RVPAX_Motion_Liner_Delay(uint16_t connect_no, uint16_t crd, int32_t mark, int32_t delay_ms);
PAX_API int RVPAX_Motion_GetVectorSpeed(uint16_t connect_no, uint16_t crd, double* speed);
/* Single-axis entry of a list (command 182, or 245 for a gear segment), length 25: the
 * distance as f32 when profile_level is at most 4096, else as i32 thousandths. */
PAX_API int RVPAX_ContiAddPmove(uint16_t connect_no, uint16_t command, uint16_t crd, uint16_t axis, double dist,
                                uint16_t posi_mode, uint16_t mode, int32_t imark);
/* 491 velocity entry (length 29); 492 / 498 stop of that axis (length 20). */
PAX_API int RVPAX_ContiAddVmove(uint16_t connect_no, uint16_t crd, uint16_t axis, double vel, double acc,
                                uint16_t dir, int32_t imark);
PAX_API int RVPAX_ContiStopVmove(uint16_t connect_no, uint16_t crd, uint16_t axis, double dec, int32_t imark);
PAX_API int RVPAX_ContiStopAxis(uint16_t connect_no, uint16_t crd, uint16_t axis, double dec, int32_t imark);
/* 790 (length 70): at most 6 axes. */
PAX_API int RVPAX_conti_force_set_position(uint16_t connect_no, uint16_t crd, uint16_t axis_num,
                                           const uint16_t* axis_list, const double* position);
/* 484 (length 64): params = TargetPos, Min_Vel, Max_Vel, stop_Vel, acc, dec, Param7. */
PAX_API int RVPAX_Motion_Pmove_When_Axis_In_Crd(uint16_t connect_no, uint16_t axis, uint16_t posi_mode,
                                                const double* params);
/* IO action entries: 172 digital, 159 PWM; compact (length 24, one-byte output) and wide
 * (length 27, i32 output). value travels as f32. */
PAX_API int RVPAX_ContiAddIo(uint16_t connect_no, uint16_t crd, uint16_t kind, uint16_t output, uint16_t on_off,
                             uint16_t axis, uint16_t source, uint32_t param, double value);
PAX_API int RVPAX_ContiAddIoEx(uint16_t connect_no, uint16_t crd, uint16_t kind, int32_t output, uint16_t on_off,
                               uint16_t axis, uint16_t source, uint32_t param, double value);
PAX_API int RVPAX_ContiAddPwm(uint16_t connect_no, uint16_t crd, uint16_t kind, uint16_t output, uint16_t on_off,
                              uint16_t axis, uint16_t source, uint32_t param, double value);
PAX_API int RVPAX_ContiAddPwmEx(uint16_t connect_no, uint16_t crd, uint16_t kind, int32_t output, uint16_t on_off,
                                uint16_t axis, uint16_t source, uint32_t param, double value);
/* Wait-input entry 173: compact (length 17) and wide (length 20, i32 bit). */
PAX_API int RVPAX_ContiWaitInput(uint16_t connect_no, uint16_t crd, int32_t mark, uint16_t bitno, uint16_t on_off,
                                 int32_t timeout_ms);
PAX_API int RVPAX_ContiWaitInputEx(uint16_t connect_no, uint16_t crd, int32_t mark, int32_t bitno, uint16_t on_off,
                                   int32_t timeout_ms);
/* DA entries: 521 output (Vout x 1000 as i16), 531 enable. */
PAX_API int RVPAX_Motion_SetDaOutput_Conti(uint16_t connect_no, uint16_t crd, uint16_t channel, double Vout);
PAX_API int RVPAX_Motion_SetDaEnable_Conti(uint16_t connect_no, uint16_t crd, uint16_t channel, uint16_t enable,
                                           int32_t mark);

/* ==== Vector profile and settings ==== */

/* Times in s (Tacc, Tdec) or rates (acc, dec) in units/s^2. Max_Vel <= 0: 2 (also when the
 * FIFO of crd is on: then the profile is queued once, an identical repeat is dropped).
 * profile_level above 4096 sends f64 (394 / 396), else f32 with the settings fallback of
 * motion target 0x80 + crd after 17. */
PAX_API uint16_t pax_set_vector_profile_unit(uint16_t ConnectNo, uint16_t Crd, double Min_Vel, double Max_Vel,
                                             double Tacc, double Tdec, double Stop_Vel);
PAX_API uint16_t pax_set_vector_profile_unit_acc(uint16_t ConnectNo, uint16_t Crd, double Min_Vel, double Max_Vel,
                                                 double acc, double dec, double Stop_Vel);
/* Queues a profile record (form 0 times, 1 rates) in the FIFO of crd whatever its mode. */
PAX_API uint16_t pax_set_vector_profile_unit_fifo(uint16_t ConnectNo, uint16_t Crd, uint16_t form, double Min_Vel,
                                                  double Max_Vel, double Tacc, double Tdec, double Stop_Vel);
/* 395 / 397; after 17 on the f32 form the settings are read and 0 returned. */
PAX_API uint16_t pax_get_vector_profile_unit(uint16_t ConnectNo, uint16_t Crd, double* Min_Vel, double* Max_Vel,
                                             double* Tacc, double* Tdec, double* Stop_Vel);
PAX_API uint16_t pax_get_vector_profile_unit_acc(uint16_t ConnectNo, uint16_t Crd, double* Min_Vel,
                                                 double* Max_Vel, double* acc, double* dec, double* Stop_Vel);
/* s_mode other than 0: 2. Smoothing time setting 63 in ms. */
PAX_API uint16_t pax_set_vector_s_profile(uint16_t ConnectNo, uint16_t Crd, uint16_t s_mode, double s_para);
PAX_API uint16_t pax_get_vector_s_profile(uint16_t ConnectNo, uint16_t Crd, uint16_t s_mode, double* s_para);
/* 802 / 803: three doubles. */
PAX_API uint16_t pax_set_vector_profile_limit_unit(uint16_t ConnectNo, uint16_t Crd, double Limit_Max_Vel,
                                                   double Limit_Max_Acc, double EvenTime);
PAX_API uint16_t pax_get_vector_profile_limit_unit(uint16_t ConnectNo, uint16_t Crd, double* Limit_Max_Vel,
                                                   double* Limit_Max_Acc, double* EvenTime);
/* Setting 450, card guard (connect_no above 254: 2). */
PAX_API uint16_t pax_set_vector_profile_limit_by_axis(uint16_t ConnectNo, uint16_t Crd, uint16_t enable);
PAX_API uint16_t pax_get_vector_profile_limit_by_axis(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable);
/* Setting 89 of 0x80 + crd in ms (below 1 ms: 1). */
PAX_API uint16_t pax_set_vector_dec_stop_time(uint16_t ConnectNo, uint16_t Crd, double time);
PAX_API uint16_t pax_get_vector_dec_stop_time(uint16_t ConnectNo, uint16_t Crd, double* time);
/* Setting 137; the doubles only appear in the trace line (the getter leaves them alone). */
PAX_API uint16_t pax_set_arc_limit(uint16_t ConnectNo, uint16_t Crd, uint16_t enable, double MaxCenAcc,
                                   double MaxArcError);
PAX_API uint16_t pax_get_arc_limit(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable, double* MaxCenAcc,
                                   double* MaxArcError);
/* Kept for older applications: do nothing, return 24 (pax_read_vector_speed: 24.0). */
PAX_API uint16_t pax_set_vector_speed_unit(uint16_t ConnectNo, uint16_t Crd, double speed);
PAX_API uint16_t pax_get_vector_speed_unit(uint16_t ConnectNo, uint16_t Crd, double* speed);
PAX_API uint16_t pax_set_vector_tacc(uint16_t ConnectNo, uint16_t Crd, double tacc);
PAX_API uint16_t pax_get_vector_tacc(uint16_t ConnectNo, uint16_t Crd, double* tacc);
PAX_API uint16_t pax_set_vector_acc(uint16_t ConnectNo, uint16_t Crd, double acc);
PAX_API uint16_t pax_get_vector_acc(uint16_t ConnectNo, uint16_t Crd, double* acc);
PAX_API uint16_t pax_set_vector_profile_multicoor(uint16_t ConnectNo, uint16_t Crd, double Min_Vel, double Max_Vel,
                                                  double Tacc, double Tdec, double Stop_Vel);
PAX_API uint16_t pax_get_vector_profile_multicoor(uint16_t ConnectNo, uint16_t Crd, double* Min_Vel,
                                                  double* Max_Vel, double* Tacc, double* Tdec, double* Stop_Vel);
PAX_API double pax_read_vector_speed(uint16_t ConnectNo, uint16_t Crd);

/* ==== Single interpolated moves ==== */

/* Immediate command when interp_level is above 4096, else a one-segment list (open, start,
 * segment, close; the first failure of open, start or segment is returned). */
PAX_API uint16_t pax_line_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                               const double* Dist, uint16_t posi_mode);
PAX_API uint16_t pax_arc_move_center_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                          const uint16_t* AxisList, const double* Target_Pos, const double* Cen_Pos,
                                          uint16_t Arc_Dir, long Circle, uint16_t posi_mode);
PAX_API uint16_t pax_arc_move_radius_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                          const uint16_t* AxisList, const double* Target_Pos, double Arc_Radius,
                                          uint16_t Arc_Dir, long Circle, uint16_t posi_mode);
PAX_API uint16_t pax_arc_move_3points_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                           const uint16_t* AxisList, const double* Target_Pos, const double* Mid_Pos,
                                           long Circle, uint16_t posi_mode);
/* trunc(Angle x 1000) = 0: 2. */
PAX_API uint16_t pax_arc_move_angle_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                         const uint16_t* AxisList, const double* Cen_Pos, const double* Target_Pos,
                                         double Angle, uint16_t posi_mode);
/* Angle < 0, Circle < 0 or trunc(Angle x 1000) = 0: 2. */
PAX_API uint16_t pax_arc_move_center_angle_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                const uint16_t* AxisList, const double* Target_Pos,
                                                const double* Cen_Pos, double Angle, uint16_t Arc_Dir, long Circle,
                                                uint16_t posi_mode);
/* Circle < 1: 2. */
PAX_API uint16_t pax_circle_move_center_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                             const uint16_t* AxisList, const double* Target_Pos,
                                             const double* Cen_Pos, uint16_t Arc_Dir, long Circle,
                                             uint16_t posi_mode);
/* At most 3 axes; no trace. */
PAX_API uint16_t pax_ellipse_move(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                  const double* Pos1, const double* Pos2, double Value1, double Value2,
                                  uint16_t Option1, uint16_t Option2);
/* Kept for older applications: do nothing, return 24. */
PAX_API uint16_t pax_line_multicoor(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                    const double* Dist, uint16_t posi_mode);
PAX_API uint16_t pax_arc_move_multicoor(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                        const uint16_t* AxisList, const double* Target_Pos, const double* Cen_Pos,
                                        uint16_t Arc_Dir, uint16_t posi_mode);
PAX_API uint16_t pax_line_unit1(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                const double* Dist, uint16_t posi_mode);
PAX_API uint16_t pax_arc_move_center_unit1(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                           const uint16_t* AxisList, const double* Target_Pos,
                                           const double* Cen_Pos, uint16_t Arc_Dir, long Circle,
                                           uint16_t posi_mode);
PAX_API uint16_t pax_arc_move_radius_unit1(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                           const uint16_t* AxisList, const double* Target_Pos, double Arc_Radius,
                                           uint16_t Arc_Dir, long Circle, uint16_t posi_mode);
PAX_API uint16_t pax_arc_move_3points_unit1(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                            const uint16_t* AxisList, const double* Target_Pos,
                                            const double* Mid_Pos, long Circle, uint16_t posi_mode);

/* ==== Continuous list: path segments ==== */

/* Form: FIFO record when the FIFO of crd is on (at most 6 axes); scaled-integer when
 * firmware_id & 0xFFF is 0x104; double when profile_level is above 4096; float-16 when
 * bus_kind is 1 or 2; float-8 otherwise. */
PAX_API uint16_t pax_conti_line_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                     const double* pPosList, uint16_t posi_mode, long mark);
/* Queues a line record in the FIFO of crd whatever its mode (at most 6 axes). */
PAX_API uint16_t pax_conti_line_unit_fifo(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                          const uint16_t* AxisList, const double* pPosList, uint16_t posi_mode,
                                          long mark);
PAX_API uint16_t pax_conti_arc_move_center_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                const uint16_t* AxisList, const double* Target_Pos,
                                                const double* Cen_Pos, uint16_t Arc_Dir, long Circle,
                                                uint16_t posi_mode, long mark);
PAX_API uint16_t pax_conti_arc_move_radius_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                const uint16_t* AxisList, const double* Target_Pos,
                                                double Arc_Radius, uint16_t Arc_Dir, long Circle,
                                                uint16_t posi_mode, long mark);
PAX_API uint16_t pax_conti_arc_move_3points_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                 const uint16_t* AxisList, const double* Target_Pos,
                                                 const double* Mid_Pos, long Circle, uint16_t posi_mode, long mark);
/* Circle < 1: 2. */
PAX_API uint16_t pax_conti_circle_move_center_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                   const uint16_t* AxisList, const double* Target_Pos,
                                                   const double* Cen_Pos, uint16_t Arc_Dir, long Circle,
                                                   uint16_t posi_mode, long mark);
/* trunc(Angle x 1000) = 0: 2. Makes the known positions unknown. */
PAX_API uint16_t pax_conti_arc_move_angle_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                               const uint16_t* AxisList, const double* Cen_Pos,
                                               const double* Target_Pos, double Angle, uint16_t posi_mode,
                                               long mark);
/* Angle < 0, Circle < 0 or trunc(Angle x 1000) = 0: 2. Makes the known positions unknown. */
PAX_API uint16_t pax_conti_arc_move_center_angle_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                      const uint16_t* AxisList, const double* Target_Pos,
                                                      const double* Cen_Pos, double Angle, uint16_t Arc_Dir,
                                                      long Circle, uint16_t posi_mode, long mark);
/* At most 3 axes; no trace. Makes the known positions unknown. */
PAX_API uint16_t pax_conti_ellipse_move_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                             const uint16_t* AxisList, const double* Pos1, const double* Pos2,
                                             double Value1, double Value2, uint16_t Option1, uint16_t Option2,
                                             long mark);
/* On-line line 645 to absolute positions; pax_conti_line_unit_online is the same call. */
PAX_API uint16_t pax_conti_line_change_pos_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                const uint16_t* AxisList, const double* pPosList, long mark);
PAX_API uint16_t pax_conti_line_unit_online(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                            const uint16_t* AxisList, const double* pPosList, long mark);
/* Kept for older applications: do nothing, return 24. */
PAX_API uint16_t pax_conti_line_unit1(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                      const double* pPosList, uint16_t posi_mode, long mark);
PAX_API uint16_t pax_conti_arc_move_center_unit1(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                 const uint16_t* AxisList, const double* Target_Pos,
                                                 const double* Cen_Pos, uint16_t Arc_Dir, long Circle,
                                                 uint16_t posi_mode, long mark);
PAX_API uint16_t pax_conti_arc_move_radius_unit1(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                 const uint16_t* AxisList, const double* Target_Pos,
                                                 double Arc_Radius, uint16_t Arc_Dir, long Circle,
                                                 uint16_t posi_mode, long mark);
PAX_API uint16_t pax_conti_arc_move_3points_unit1(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                  const uint16_t* AxisList, const double* Target_Pos,
                                                  const double* Mid_Pos, long Circle, uint16_t posi_mode,
                                                  long mark);

/* ==== Continuous list: lifecycle and state ==== */

/* At most 64 axes; resets the FIFO store of crd, clears a broken list, seeds the known
 * positions by reading each axis position (a failed read returns its code; the list stays
 * open and the positions are unknown). With soft_id_bit12 a busy answer (10000) is retried,
 * at most 20 sends in all. */
PAX_API uint16_t pax_conti_open_list(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList);
/* Sends the pending FIFO records first (a broken list: its code, nothing sent), then 166. */
PAX_API uint16_t pax_conti_close_list(uint16_t ConnectNo, uint16_t Crd);
/* Sends the pending FIFO records first, then 162. */
PAX_API uint16_t pax_conti_start_list(uint16_t ConnectNo, uint16_t Crd);
PAX_API uint16_t pax_conti_pause_list(uint16_t ConnectNo, uint16_t Crd);
/* stop_mode 0 decelerates, 1 stops at once, others: 2. */
PAX_API uint16_t pax_conti_stop_list(uint16_t ConnectNo, uint16_t Crd, uint16_t stop_mode);
/* 158: stop_mode passes through. Guard failures: no trace. */
PAX_API uint16_t pax_conti_stop_list_by_vel(uint16_t ConnectNo, uint16_t Crd, uint16_t stop_mode, double stop_vel);
/* Free slots of the list (not a code; 0 on any failure; negative reads as 0). With the FIFO
 * on: 100 less from 100 upwards, else less the pending records (not below 0). No trace. */
PAX_API int32_t pax_conti_remain_space(uint16_t ConnectNo, uint16_t Crd);
/* Mark of the running entry (0 on failure). No trace. */
PAX_API int32_t pax_conti_read_current_mark(uint16_t ConnectNo, uint16_t Crd);
/* Run state byte (0 on failure). No trace. */
PAX_API uint16_t pax_conti_get_run_state(uint16_t ConnectNo, uint16_t Crd);
/* 1 when the coordinate system is done (idle), else 0 (also on failure): not a code. */
PAX_API uint16_t pax_conti_check_done(uint16_t ConnectNo, uint16_t Crd);
PAX_API uint16_t pax_check_done_multicoor(uint16_t ConnectNo, uint16_t Crd);
PAX_API uint16_t pax_check_done_crd(uint16_t ConnectNo, uint16_t Crd);
/* *state = 1 when done, else 0; returns the exchange code (connect_no above 254: 0, nothing
 * written). */
PAX_API uint16_t pax_check_done_multicoor_ex(uint16_t ConnectNo, uint16_t Crd, uint16_t* state);
/* stop_mode 0 decelerates, 1 stops at once, others: 2. */
PAX_API uint16_t pax_stop_multicoor(uint16_t ConnectNo, uint16_t Crd, uint16_t stop_mode);
PAX_API uint16_t pax_stop_crd(uint16_t ConnectNo, uint16_t Crd, uint16_t stop_mode);
/* 56: current vector speed in units/s. */
PAX_API uint16_t pax_read_vector_speed_unit(uint16_t ConnectNo, uint16_t Crd, double* speed);
/* 119: total and remaining path length; both pointers required (2). */
PAX_API uint16_t pax_read_vector_length_unit(uint16_t ConnectNo, uint16_t Crd, double* total_length,
                                             double* left_length);
/* Setting 306 of the axis (axis below 64). */
PAX_API uint16_t pax_axis_follow_line_enable(uint16_t ConnectNo, uint16_t axis, uint16_t enable);
PAX_API uint16_t pax_get_axis_follow_line_enable(uint16_t ConnectNo, uint16_t axis, uint16_t* enable);
/* Kept for older applications: return 24. */
PAX_API uint16_t pax_conti_reset_list(uint16_t ConnectNo, uint16_t Crd);

/* ==== Continuous list: segment FIFO ==== */

/* enable != 0 turns the FIFO of crd on; turning it off sends what is pending (its code is
 * returned and the list is broken when that fails). No trace. */
PAX_API uint16_t pax_conti_fifo_list_enable(uint16_t ConnectNo, uint16_t Crd, uint16_t enable);
/* Sends the pending records (279); the store is emptied whatever the result, and a failure
 * breaks the list like any failed flush (a broken list returns its code). No trace. */
PAX_API uint16_t pax_conti_send_list_fifo(uint16_t ConnectNo, uint16_t Crd);
/* Drops the pending records and the remembered profile. No trace. */
PAX_API uint16_t pax_conti_reset_list_fifo(uint16_t ConnectNo, uint16_t Crd);

/* ==== Continuous list: other entries ==== */

/* 182: single-axis move inside the path (mode passes through). */
PAX_API uint16_t pax_conti_pmove_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t axis, double dist,
                                      uint16_t posi_mode, uint16_t mode, long imark);
/* Gear segment: a FIFO record when the FIFO is on, else 245. */
PAX_API uint16_t pax_conti_gear_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t axis, double dist,
                                     uint16_t follow_mode, long imark);
/* Queues a gear record in the FIFO of crd whatever its mode. */
PAX_API uint16_t pax_conti_gear_unit_fifo(uint16_t ConnectNo, uint16_t Crd, uint16_t axis, uint16_t follow_mode,
                                          long imark, double dist);
PAX_API uint16_t pax_conti_vmove_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t axis, double vel, double acc,
                                      uint16_t dir, long imark);
PAX_API uint16_t pax_conti_vmove_stop(uint16_t ConnectNo, uint16_t Crd, uint16_t axis, double dec, long imark);
PAX_API uint16_t pax_conti_stop_axis(uint16_t ConnectNo, uint16_t Crd, uint16_t axis, double dec, long imark);
/* 171: |delay_time| in whole ms. */
PAX_API uint16_t pax_conti_delay(uint16_t ConnectNo, uint16_t Crd, double delay_time, long mark);
/* 790: at most 6 axes; the known positions take the given values. */
PAX_API uint16_t pax_conti_force_set_position(uint16_t ConnectNo, uint16_t Crd, uint16_t axis_num,
                                              const uint16_t* axis_list, const double* position);
/* 484: move of one axis of a paused coordinate system. */
PAX_API uint16_t pax_conti_pmove_unit_pausemode(uint16_t ConnectNo, uint16_t axis, double TargetPos, double Min_Vel,
                                                double Max_Vel, double stop_Vel, double acc, double dec,
                                                double Param7, uint16_t posi_mode);
/* 485. */
PAX_API uint16_t pax_conti_return_pausemode(uint16_t ConnectNo, uint16_t Crd, uint16_t mode);
/* Raw point buffers 638 (16-byte records, at most 90) and 639 (32-byte records, at most 45),
 * copied unchanged; records must not be NULL when pack_num > 0 (2). */
PAX_API uint16_t pax_conti_dxXYZLineBuff(uint16_t ConnectNo, uint16_t Crd, const void* records, uint16_t pack_num);
PAX_API uint16_t pax_conti_dfXYZLineBuff(uint16_t ConnectNo, uint16_t Crd, const void* records, uint16_t pack_num);

/* ==== Continuous list: settings ==== */

PAX_API uint16_t pax_conti_set_blend(uint16_t ConnectNo, uint16_t Crd, uint16_t enable);
PAX_API uint16_t pax_conti_get_blend(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable);
/* Settings 119, 120, 121 (f32), 96 (f32), stopping at the first failure. */
PAX_API uint16_t pax_conti_set_lookahead_mode(uint16_t ConnectNo, uint16_t Crd, uint16_t enable,
                                              uint32_t LookaheadSegments, double PathError, double LookaheadAcc);
PAX_API uint16_t pax_conti_get_lookahead_mode(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable,
                                              uint32_t* LookaheadSegments, double* PathError, double* LookaheadAcc);
/* 810 / 811; the getter needs both pointers (2). */
PAX_API uint16_t pax_conti_set_fairing_enable(uint16_t ConnectNo, uint16_t Crd, uint16_t enable,
                                              double fairing_length);
PAX_API uint16_t pax_conti_get_fairing_enable(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable,
                                              double* fairing_length);
PAX_API uint16_t pax_conti_set_involute_mode(uint16_t ConnectNo, uint16_t Crd, uint16_t mode);
PAX_API uint16_t pax_conti_get_involute_mode(uint16_t ConnectNo, uint16_t Crd, uint16_t* mode);
/* Float setting 125. */
PAX_API uint16_t pax_conti_set_override(uint16_t ConnectNo, uint16_t Crd, double Percent);
/* Setting 18 = trunc(percent x 100). */
PAX_API uint16_t pax_conti_change_speed_ratio(uint16_t ConnectNo, uint16_t Crd, double percent);
PAX_API uint16_t pax_conti_set_pause_output(uint16_t ConnectNo, uint16_t Crd, uint16_t enable, int32_t mask,
                                            int32_t state);
PAX_API uint16_t pax_conti_get_pause_output(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable, int32_t* mask,
                                            int32_t* state);
/* Kept for older applications: do nothing, return 24. */
PAX_API uint16_t pax_conti_set_profile_unit(uint16_t ConnectNo, uint16_t Crd, double Min_Vel, double Max_Vel,
                                            double Tacc, double Tdec, double Stop_Vel);
PAX_API uint16_t pax_conti_get_profile_unit(uint16_t ConnectNo, uint16_t Crd, double* Min_Vel, double* Max_Vel,
                                            double* Tacc, double* Tdec, double* Stop_Vel);
PAX_API uint16_t pax_conti_set_taccdec(uint16_t ConnectNo, uint16_t Crd, double Tacc, double Tdec);
PAX_API uint16_t pax_conti_set_speed_unit(uint16_t ConnectNo, uint16_t Crd, double speed);
PAX_API uint16_t pax_conti_set_s_profile(uint16_t ConnectNo, uint16_t Crd, uint16_t s_mode, double s_para);
PAX_API uint16_t pax_conti_get_s_profile(uint16_t ConnectNo, uint16_t Crd, uint16_t s_mode, double* s_para);

/* ==== Circular zone limit ==== */

/* 282: no checks beyond the one-byte fields and finite values. */
PAX_API uint16_t pax_set_arc_zone_limit_config_unit(uint16_t ConnectNo, const uint16_t* AxisList, uint16_t axis,
                                                    const double* Center, uint16_t StopMode, uint16_t AxisNum,
                                                    double Radius);
/* 283: AxisList and Center receive min(count, 3) entries; every pointer required (2). */
PAX_API uint16_t pax_get_arc_zone_limit_config_unit(uint16_t ConnectNo, uint16_t* AxisList, uint16_t* axis,
                                                    double* Center, double* Radius, uint16_t* StopMode,
                                                    uint16_t* AxisNum);
/* The signed setting 312 of the axis as a value (0 on failure), not a code. */
PAX_API int16_t pax_get_arc_zone_limit_axis_status(uint16_t ConnectNo, uint16_t axis);
PAX_API uint16_t pax_set_arc_zone_limit_enable(uint16_t ConnectNo, uint16_t enable);
PAX_API uint16_t pax_get_arc_zone_limit_enable(uint16_t ConnectNo, uint16_t* enable);

/* ==== Path-synchronised outputs ==== */

/* Digital-output actions (172): queued as FIFO records when the FIFO of crd is on, else the
 * wide form when conti_io_level is above 4096 (write_outbit: conti_path_io_level).
 * ReverseTime in s travels as trunc(x 1000) ms; delay_mode / ahead_mode 0 or 1 (else 2, no
 * trace). */
PAX_API uint16_t pax_conti_delay_outbit_to_start(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                                 double delay_value, uint16_t delay_mode, double ReverseTime);
PAX_API uint16_t pax_conti_delay_outbit_to_stop(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                                double delay_time, double ReverseTime);
PAX_API uint16_t pax_conti_ahead_outbit_to_stop(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                                double ahead_value, uint16_t ahead_mode, double ReverseTime);
/* Compare-triggered output: always the compact form; ReverseTime x 1000 in both forms. */
PAX_API uint16_t pax_conti_accurate_outbit_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t cmp_no, uint16_t on_off,
                                                uint16_t axis, double delay_dist, uint16_t pos_source,
                                                double ReverseTime);
PAX_API uint16_t pax_conti_write_outbit(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                        double ReverseTime);
/* Io_Mask travels unchanged (low 32 bits). */
PAX_API uint16_t pax_conti_clear_io_action(uint16_t ConnectNo, uint16_t Crd, long Io_Mask);
/* Path forms: card guard, never queued (they flush first); wide form when
 * conti_path_io_level is above 4096. */
PAX_API uint16_t pax_conti_delay_outbit_to_start_path(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno,
                                                      uint16_t on_off, double delay_value, uint16_t delay_mode,
                                                      double ReverseTime);
PAX_API uint16_t pax_conti_delay_outbit_to_stop_path(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno,
                                                     uint16_t on_off, double delay_time, double ReverseTime);
PAX_API uint16_t pax_conti_ahead_outbit_to_stop_path(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno,
                                                     uint16_t on_off, double ahead_value, uint16_t ahead_mode,
                                                     double ReverseTime);
/* PWM actions (159), wide when conti_io_level is above 4096. */
PAX_API uint16_t pax_conti_delay_pwm_to_start(uint16_t ConnectNo, uint16_t Crd, uint16_t pwmno, uint16_t on_off,
                                              double delay_value, uint16_t delay_mode, double ReverseTime);
PAX_API uint16_t pax_conti_ahead_pwm_to_stop(uint16_t ConnectNo, uint16_t Crd, uint16_t pwmno, uint16_t on_off,
                                             double ahead_value, uint16_t ahead_mode, double ReverseTime);
PAX_API uint16_t pax_conti_write_pwm(uint16_t ConnectNo, uint16_t Crd, uint16_t pwmno, uint16_t on_off,
                                     double ReverseTime);
/* Queues one action record (kind 2) in the FIFO of crd whatever its mode: 0 while the batch
 * is not full, else the batch result. */
PAX_API uint16_t pax_conti_add_io_action(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                         uint16_t kind, uint16_t pos_source, double value, double ReverseTime);
/* Wait for an input (173; TimeOut in s travels as ms). */
PAX_API uint16_t pax_conti_wait_input(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                      double TimeOut, long mark);
/* 160, after 17 the plain wait (the action is dropped). */
PAX_API uint16_t pax_conti_wait_input_action(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                             double TimeOut, uint16_t action, long mark);
/* DA entries of the list (521, 531). */
PAX_API uint16_t pax_conti_set_da_output(uint16_t ConnectNo, uint16_t Crd, uint16_t channel, double Vout);
PAX_API uint16_t pax_conti_set_da_enable(uint16_t ConnectNo, uint16_t Crd, uint16_t enable, uint16_t channel,
                                         long mark);
/* PWM output entry of the list (176): frequency trunc(|fFre| x 1000 + 0.5). */
PAX_API uint16_t pax_conti_set_pwm_output(uint16_t ConnectNo, uint16_t Crd, uint16_t PwmNo, double fDuty,
                                          double fFre);
/* Speed-following PWM (178 / 179) and DA (524 / 525) of the coordinate system. */
PAX_API uint16_t pax_conti_set_pwm_follow_speed(uint16_t ConnectNo, uint16_t Crd, uint16_t pwm_no, uint16_t mode,
                                                double MaxVel, double MaxValue, double OutValue);
PAX_API uint16_t pax_conti_get_pwm_follow_speed(uint16_t ConnectNo, uint16_t Crd, uint16_t pwm_no, uint16_t* mode,
                                                double* MaxVel, double* MaxValue, double* OutValue);
PAX_API uint16_t pax_conti_set_da_follow_speed(uint16_t ConnectNo, uint16_t Crd, uint16_t da_no, double MaxVel,
                                               double MaxValue, double acc_offset, double dec_offset,
                                               double acc_time, double dec_time);
PAX_API uint16_t pax_conti_get_da_follow_speed(uint16_t ConnectNo, uint16_t Crd, uint16_t da_no, double* MaxVel,
                                               double* MaxValue, double* acc_offset, double* dec_offset,
                                               double* acc_time, double* dec_time);
/* Line with IO in one block (279, length 80 - 4 x AxisNum): at most 6 axes. */
PAX_API uint16_t pax_conti_line_io_union(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                         const uint16_t* AxisList, const double* pPosList, uint16_t posi_mode,
                                         double io_value, double io_time, uint16_t io_kind, long io_param,
                                         uint16_t bitno, uint16_t on_off, uint16_t axis, uint16_t source);
/* Kept for older applications: do nothing, return 24. */
PAX_API uint16_t pax_conti_reverse_outbit(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, double reverse_time);
PAX_API uint16_t pax_conti_delay_outbit(uint16_t ConnectNo, uint16_t Crd, uint16_t bitno, uint16_t on_off,
                                        double delay_time);
PAX_API uint16_t pax_conti_delay_pwm_to_stop(uint16_t ConnectNo, uint16_t Crd, uint16_t pwmno, uint16_t on_off,
                                             double delay_time, double ReverseTime);

PAX_EXTERN_C_END

#endif
