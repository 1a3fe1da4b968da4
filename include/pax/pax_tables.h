/* libpax table and gearing motion: PVT, PTS, PVTS and PT tables loaded per axis and started
 * together, cam tables, cam start and stop, electronic gears and the master-follow setting.
 *
 * Tables: times are seconds, sent as u32 milliseconds (x 1000, truncated); positions are user
 * units, sent as i32 thousandths (truncated) to controllers whose conti_io_level is at most
 * 4096 and as doubles to the others. A table goes out as a setup packet and then packets of
 * 15 (PVT, PTS), 10 (PVTS) or 30 (PT, cam) points with sequence numbers 0, 1, ... and -1 on
 * the last; each packet is sent only after the previous one was answered with 0.
 *
 * Unless a comment says otherwise a call returns: 0 success; 2 a bad argument (a point count
 * outside the kind's range, a missing array, an axis not below the card's axis_count, a number
 * above 255 where it travels as one byte, a time, position or velocity that is not finite or
 * does not fit its field, a negative time); 9 connect_no above 254 or not open; 503 a reply
 * shorter than its fields (outputs untouched); a transport code; or the controller's result.
 * Every point of a table is checked before the first packet, so a bad point sends nothing;
 * a refused packet ends the load at once and leaves the table partly loaded. Outputs are
 * written only on success and only where a pointer is given. Option bytes, modes and states
 * pass through to the controller unchanged.
 *
 * Threading: any thread may call; another thread must not load a table for the same axis at
 * the same time (a load is several exchanges). */
#ifndef PAX_TABLES_H
#define PAX_TABLES_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* ---- Command layer: table packets ---- */

/* Setup packets 124 (PVT, PTS, PVTS) and 120 (PT): axis, point count of the whole table. */
PAX_API int RVPAX_PvtEnter(uint16_t connect_no, uint16_t axis, int32_t count);
PAX_API int RVPAX_PtEnter(uint16_t connect_no, uint16_t axis, int32_t count);
/* One table packet of n points (at most 15, 10 or 30 by kind; more: 2). The arrays hold n
 * entries and may be NULL only for n = 0 (else 2); slots past n are sent as zero. Compact
 * forms take i32 thousandths, the Ex forms doubles; times are milliseconds. Velocities,
 * percentages and the start and end velocities travel as the doubles given. */
PAX_API int RVPAX_PvtTable(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n, const int32_t* pos,
                           const uint32_t* time_ms, const double* vel);
PAX_API int RVPAX_PvtTableEx(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n, const double* pos,
                             const uint32_t* time_ms, const double* vel);
PAX_API int RVPAX_PvtTablePercent(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n,
                                  const int32_t* pos, const uint32_t* time_ms, const double* percent);
PAX_API int RVPAX_PvtTablePercentEx(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n,
                                    const double* pos, const uint32_t* time_ms, const double* percent);
PAX_API int RVPAX_PvtTableComplete(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n,
                                   const int32_t* pos, const uint32_t* time_ms, double start_vel, double end_vel);
PAX_API int RVPAX_PvtTableCompleteEx(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n,
                                     const double* pos, const uint32_t* time_ms, double start_vel,
                                     double end_vel);
PAX_API int RVPAX_PtTable(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n, const int32_t* pos,
                          const uint32_t* time_ms);
PAX_API int RVPAX_PtTableEx(uint16_t connect_no, int16_t sequence, uint16_t axis, uint16_t n, const double* pos,
                            const uint32_t* time_ms);

/* Cam setup (385) and one cam packet of at most 30 point pairs (386, f32 values; n above 30
 * or a NULL array with n above 0: 2). src_mode travels as one byte. */
PAX_API int RVPAX_CamEnter(uint16_t connect_no, int16_t master_axis, int16_t slave_axis, uint16_t src_mode,
                           int32_t count);
PAX_API int RVPAX_CamTable(uint16_t connect_no, int16_t sequence, int16_t slave_axis, uint16_t n,
                           const float* master, const float* slave);

/* ---- Command layer: gears ---- */

/* 541: three option bytes and five doubles (vals must hold 5; NULL: 2). */
PAX_API int RVPAX_Motion_Gear_In(uint16_t connect_no, uint16_t axis, uint16_t opt1, uint16_t opt2, uint16_t opt3,
                                 const double* vals);
/* 542: the parameters of 541 back; vals must hold 5. NULL outputs are skipped. */
PAX_API int RVPAX_Motion_Get_Gear_In(uint16_t connect_no, uint16_t axis, uint8_t* opt1, uint8_t* opt2,
                                     uint8_t* opt3, double* vals);
/* 543: five doubles (NULL: 2). */
PAX_API int RVPAX_Motion_Update_Gear_Scale(uint16_t connect_no, uint16_t axis, const double* vals);
/* 544: three option bytes, eight doubles (NULL: 2) and one 64-bit value. */
PAX_API int RVPAX_Motion_Gear_In_Pos(uint16_t connect_no, uint16_t axis, uint16_t opt1, uint16_t opt2,
                                     uint16_t opt3, const double* vals, uint64_t val9);
/* 545: the parameters of 544 back; vals must hold 8. NULL outputs are skipped. */
PAX_API int RVPAX_Motion_Get_Gear_In_Pos(uint16_t connect_no, uint16_t axis, uint8_t* opt1, uint8_t* opt2,
                                         uint8_t* opt3, double* vals, uint64_t* val9);
/* A 25-byte path single-axis packet with the distance already an integer: command code,
 * coordinate system (0..15, else 2; 9 for connect_no above 254), axis, distance, mode,
 * option and mark. Segments the host still holds for that list are sent first (their failure
 * is returned and the packet is not sent). */
PAX_API int RVPAX_ContiGear(uint16_t connect_no, uint16_t command, uint16_t Crd, uint16_t axis, int32_t distance,
                            uint8_t mode, uint8_t option, int32_t mark);

/* ---- Tables ---- */

/* Point counts: PVT and PVTS 2..5000, PTS and PT 2..1000. Times must be finite and not
 * negative; the arrays hold count entries. One trace line each. */
PAX_API uint16_t pax_pvt_table_unit(uint16_t ConnectNo, uint16_t axis, uint64_t count, const double* pTime,
                                    const double* pPos, const double* pVel);
PAX_API uint16_t pax_pts_table_unit(uint16_t ConnectNo, uint16_t axis, uint64_t count, const double* pTime,
                                    const double* pPos, const double* pPercent);
PAX_API uint16_t pax_pvts_table_unit(uint16_t ConnectNo, uint16_t axis, uint64_t count, const double* pTime,
                                     const double* pPos, double StartVel, double EndVel);
PAX_API uint16_t pax_ptt_table_unit(uint16_t ConnectNo, uint16_t axis, uint64_t count, const double* pTime,
                                    const double* pPos);
/* Command 128: starts the loaded tables of AxisNum axes (at most 9, else 2) at once. No trace
 * line. */
PAX_API uint16_t pax_pvt_move(uint16_t ConnectNo, uint16_t AxisNum, const uint16_t* AxisList);

/* ---- Cam ---- */

/* Count 2..1000 master/slave pairs (values must fit f32); a bad count gives 2 without a
 * trace line, every other outcome writes one. */
PAX_API uint16_t pax_cam_table_unit(uint16_t ConnectNo, uint16_t MasterAxisNo, uint16_t SlaveAxisNo, uint64_t Count,
                                    const double* pMasterPos, const double* pSlavePos, uint16_t SrcMode);
/* Commands 387 (once) and 388 (cyclic): start the cam of the slave axis (an axis of the card,
 * else 2). No trace line. */
PAX_API uint16_t pax_cam_move(uint16_t ConnectNo, uint16_t axis);
PAX_API uint16_t pax_cam_move_cycle(uint16_t ConnectNo, uint16_t axis);

/* ---- Gear: connect_no above 254 gives 2; no trace lines ---- */

PAX_API uint16_t pax_gear_in(uint16_t ConnectNo, uint16_t axis, uint16_t opt1, uint16_t opt2, uint16_t opt3,
                             double val1, double val2, double val3, double val4, double val5);
PAX_API uint16_t pax_gear_in_read(uint16_t ConnectNo, uint16_t axis, uint16_t* opt1, uint16_t* opt2, double* val1,
                                  double* val2, double* val3, double* val4, double* val5, uint16_t* opt3);
PAX_API uint16_t pax_gear_update_scale(uint16_t ConnectNo, uint16_t axis, double val1, double val2, double val3,
                                       double val4, double val5);
/* unused is not read. */
PAX_API uint16_t pax_gear_in_pos(uint16_t ConnectNo, uint16_t axis, uint16_t opt1, uint16_t opt2, uint16_t opt3,
                                 void* unused, double val1, double val2, double val3, double val4, double val5,
                                 double val6, double val7, double val8, uint64_t val9);
PAX_API uint16_t pax_gear_in_pos_read(uint16_t ConnectNo, uint16_t axis, uint16_t* opt1, uint16_t* opt2,
                                      double* val1, double* val2, double* val3, double* val4, double* val5,
                                      double* val6, double* val7, double* val8, uint64_t* val9, uint16_t* opt3);
PAX_API uint16_t pax_gear_in_state(uint16_t ConnectNo, uint16_t axis, uint16_t* state);
PAX_API uint16_t pax_get_gear_aborted_state(uint16_t ConnectNo, uint16_t axis, uint16_t* state);
PAX_API uint16_t pax_gear_out(uint16_t ConnectNo, uint16_t axis);

/* ---- Master follow ---- */

/* Command 192. The ratio is not carried to the controller: any ratio other than 1.0 gives 2.
 * One trace line. */
PAX_API uint16_t pax_set_gear_follow_profile(uint16_t ConnectNo, uint16_t axis, uint16_t enable,
                                             uint16_t master_axis, double ratio);
/* Command 193: enable and master_axis of the axis; ratio (when given) is always 1.0. One trace
 * line. */
PAX_API uint16_t pax_get_gear_follow_profile(uint16_t ConnectNo, uint16_t axis, uint16_t* enable,
                                             uint16_t* master_axis, double* ratio);

/* ---- Obsolete: do nothing and return 24 ---- */

PAX_API uint16_t pax_PvtTable(uint16_t ConnectNo, uint16_t iaxis, uint64_t count, double* pTime, long* pPos,
                              double* pVel);
PAX_API uint16_t pax_PtsTable(uint16_t ConnectNo, uint16_t iaxis, uint64_t count, double* pTime, long* pPos,
                              double* pPercent);
PAX_API uint16_t pax_PvtsTable(uint16_t ConnectNo, uint16_t iaxis, uint64_t count, double* pTime, long* pPos,
                               double velBegin, double velEnd);
PAX_API uint16_t pax_PttTable(uint16_t ConnectNo, uint16_t iaxis, uint64_t count, double* pTime, long* pPos);
PAX_API uint16_t pax_PvtMove(uint16_t ConnectNo, uint16_t AxisNum, uint16_t* AxisList);

PAX_EXTERN_C_END

#endif
