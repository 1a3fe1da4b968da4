/* libpax path geometry: shapes the host cuts into segments of a continuous list (rectangle
 * raster and spiral, planar spiral of half circles, cubic B-spline), the single moves that
 * run each of them in a list of their own, the extended lines that overshoot each end, the
 * B-spline calculator, the point that extends a line beyond its end, and the B-spline
 * parameter upload of the command layer. The lists, their segments and the known list
 * position are those of pax_coord.h.
 *
 * Units: positions in user units of the listed axes; posi_mode 0 relative, 1 absolute
 * (others: 2). Generated points always travel as absolute segments; where a generator takes
 * relative input it adds the list's known position, and gives 2 when the host does not know
 * it (the list was not opened by this library, or an entry of unknown end followed).
 * mark is put on every generated segment.
 *
 * Result codes (16-bit for the pax_ and calculator calls, int for RVPAX_ calls): 0 success;
 * 2 a bad argument (missing array, bad count, non-finite value, a shape without extent, an
 * unknown current position); 3 a full list whose free space did not change for 60 s
 * (rectangle); 9 connect_no above 254 or not open; 24 an entry point that does nothing; 51
 * the list stopped (run state 4) while the rectangle waited for space; a transport code (1,
 * 3, 10, 501..505, 510, 520 + x); the first refused segment's result (17 not supported,
 * ...). Segments accepted before a refusal stay in the list. A non-zero result whose low 16
 * bits are 0 is returned as 65535.
 *
 * Traces: the pax_ generators and single moves write one trace line when the trace mode asks
 * for it (the spiral one more per listed axis), except where a comment says "no trace".
 *
 * Threading: the calculators are pure and may run on any thread. The generators block the
 * calling thread while they send (the rectangle also while it waits for list space); nothing
 * else may append to the same coordinate system meanwhile, and the extended-line state of a
 * coordinate system has no lock: one thread per connection and coordinate system. */
#ifndef PAX_PATH_H
#define PAX_PATH_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* Clamped uniform cubic B-spline of the PosNum control points (PosX[i], PosY[i]), sampled
 * InsertNum times per window by forward differences (the end values count three times, so
 * there are PosNum + 1 windows), followed by the last control point. Writes
 * (PosNum + 1) x InsertNum + 1 points to out_x and out_y, which must hold that many values,
 * and that count to out_count. 0; 2 for PosNum below 3, a null pointer, or a count that
 * does not fit 64 bits (nothing written). Sends nothing. */
PAX_API uint16_t RVPAXBSpline3_Calculate(const double* PosX, const double* PosY, uint64_t PosNum, uint64_t InsertNum,
                                         double* out_x, double* out_y, uint64_t* out_count);

/* The point length beyond end on the ray from start through end, in n coordinates (arrays of
 * n values; out may not overlap them): out_i = end_i + (end_i - start_i) x length / L with
 * L the distance start-end. 0; 2 for n 0, a null array, start at end, or a non-finite
 * length or distance (out untouched). */
PAX_API uint16_t Calculate_NewPoint(uint16_t n, const double* start, const double* end, double* out, double length);

/* Command 214: uploads count B-spline parameter points (point i = array1[i], array2[i],
 * array3[i], array4[i]) for coordinate system crd and its axis_num axes (axis_list, at most
 * 12, each below 256) with param and d1, d2, d3, in packets of at most 30 points, in order;
 * the packet with the last point carries 0xFF in its flag byte. Each packet waits for the
 * one before to answer 0; the first non-zero result is returned at once (the points before
 * it stay sent). 2 before anything is sent for axis_num above 12, a null array, count 0 or
 * above 2147483647, an axis above 255, or a non-finite value. The meaning of the values is
 * the controller's. */
PAX_API int RVPAX_Motion_Send_BSplineParam(uint16_t connect_no, uint8_t crd, uint8_t axis_num, const uint16_t* axis_list,
                                           int32_t param, uint32_t count, double d1, double d2, double d3,
                                           const double* array1, const double* array2, const double* array3,
                                           const double* array4);

/* ==== Generators appending to an open list ==== */

/* Rectangle over the known current position S of the two axes (AxisNum must be 2), the
 * direction point Mark_Pos (base line S-M) and the far corner Target_Pos (offsets from S
 * unless posi_mode is 1). rect_mode 0: serpentine raster of Count rows parallel to the base
 * line (2 Count - 1 lines); 1: inward spiral of Count turns, each one step inside the last
 * (4 Count lines). Count below 2, or a mark or target within 0.0032 of S: one line to
 * Target_Pos with posi_mode as given. Before each line it waits (polling every 1 ms) until
 * the list has more than one free slot. 2 without a trace line for connect_no above 254,
 * AxisNum other than 2, crd at or above coord_count (or above 15) or a null array; 2 for
 * rect_mode above 1, a side shorter than 1e-9 or an unknown S; 51, 3 or a failed poll's code
 * from the wait; else the first refused line's result. */
PAX_API uint16_t pax_conti_rectangle_move_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                               const uint16_t* AxisList, const double* Target_Pos,
                                               const double* Mark_Pos, long Count, uint16_t rect_mode,
                                               uint16_t posi_mode, int32_t mark);

/* Planar spiral of 2 Circle - 1 half circles (Circle 0 or less counts as 1) from StartPos to
 * TargetPos in the plane of the first two of AxisNum (2 to 64) axes, alternately about
 * StartPos + g/2 u and StartPos (g = distance / Circle, u the direction); further axes move
 * linearly. Centre arcs with Arc_Dir, absolute. It reads the free space once and, after
 * more arcs than that, restarts a list it finds stopped (run state 4; that result ignored).
 * 2 for AxisNum below 2 or above 64, a null array, start and target together in the plane,
 * Circle above 2^30, posi_mode above 1 or (posi_mode 0) an unknown current position. */
PAX_API uint16_t pax_conti_helix_move_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                           const uint16_t* AxisList, const double* StartPos,
                                           const double* TargetPos, uint16_t Arc_Dir, int32_t Circle,
                                           uint16_t posi_mode, int32_t mark);

/* The B-spline of RVPAXBSpline3_Calculate over the PosNum control points sent as
 * (PosNum + 1) x InsertNum + 1 absolute lines of AxisList[0] and AxisList[1], the last to
 * the last control point; with posi_mode 0 the control points are offsets from the known
 * current position. Stops at the first refused line with its result. 2 without a trace line
 * for PosNum below 3; 2 for a null array, a count beyond 64 bits, a non-finite point,
 * posi_mode above 1 or an unknown current position. Allocates nothing. */
PAX_API uint16_t pax_conti_nurbs_move_unit(uint16_t ConnectNo, uint16_t Crd, const uint16_t* AxisList,
                                           const double* PosX, const double* PosY, uint64_t PosNum,
                                           uint64_t InsertNum, uint16_t posi_mode, int32_t mark);

/* ==== Single moves: each runs one generator in a list of its own ==== */

/* Checks connect_no (9) and crd (2), opens the list with the axes, appends the spiral
 * (mark 0), starts the list and closes it; returns the first failure or the start's result
 * (the close's result is not returned). */
PAX_API uint16_t pax_helix_move_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                     const double* StartPos, const double* TargetPos, uint16_t Arc_Dir, int32_t Circle,
                                     uint16_t posi_mode);
/* 9 / 2 without a trace line for connect_no / crd at or above coord_count; opens, starts,
 * appends the rectangle (mark 0) and closes (also after a failed open or start); returns
 * the first failure of open, start and rectangle. */
PAX_API uint16_t pax_rectangle_move_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                         const double* Target_Pos, const double* Mark_Pos, int32_t Count,
                                         uint16_t rect_mode, uint16_t posi_mode);
/* Opens the list with AxisList[0] and AxisList[1], appends the curve, closes the list and
 * starts it only when open and append succeeded; returns the first failure. */
PAX_API uint16_t pax_nurbs_move_unit(uint16_t ConnectNo, uint16_t Crd, const uint16_t* AxisList, const double* PosX,
                                     const double* PosY, uint64_t PosNum, uint64_t InsertNum, uint16_t posi_mode,
                                     int32_t mark);

/* ==== Extended lines ==== */

/* pax_conti_open_list; on success the extended-line state of (connect_no, crd) takes the
 * axes and, as nominal and actual end of each, the position the open read. No trace. */
PAX_API uint16_t pax_conti_open_list_ex(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList);
/* A line to pPosList (offsets from the nominal end unless posi_mode is 1) that overshoots
 * its end by ExtendLength along the direction from the last actual end: two absolute lines,
 * to the nominal end and to the point beyond it. ExtendLength up to 0.00001: one line (to
 * the nominal end, absolute, when every axis was opened with pax_conti_open_list_ex; else as
 * given). Checks first: 2 without a trace line for an extension with AxisNum other than 2
 * or 3; 2 for an axis at or above axis_count or (extension) not opened with
 * pax_conti_open_list_ex for the list now open (a later open or board close ends that), a
 * non-finite value, or start and end together. The state changes
 * only when the first line is accepted: then nominal = end and actual = the point beyond,
 * or the end itself when the second line is refused (its result is returned). */
PAX_API uint16_t pax_conti_line_unit_ex(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                        const double* pPosList, uint16_t posi_mode, int32_t mark, double ExtendLength);

/* Arc-length calculators that are not provided: each returns 24 and writes nothing. */
PAX_API uint16_t pax_calculate_arclength_radius(const double* StartPos, const double* TargetPos, double Arc_Radius,
                                                uint16_t Arc_Dir, long Circle, double* ArcLength);
PAX_API uint16_t pax_calculate_arclength_center(const double* StartPos, const double* TargetPos, const double* Cen_Pos,
                                                uint16_t Arc_Dir, long Circle, double* ArcLength);
PAX_API uint16_t pax_calculate_arclength_3point(const double* StartPos, const double* Mid_Pos, const double* TargetPos,
                                                long Circle, double* ArcLength);

PAX_EXTERN_C_END

#endif
