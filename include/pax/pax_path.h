/* libpax path geometry: shapes the host cuts into segments (rectangle raster and spiral,
 * planar spiral of half circles, cubic B-spline), the B-spline calculator, the point that
 * extends a line beyond its end, and the B-spline parameter upload of the command layer.
 *
 * Units: positions in user units of the listed axes. Result codes (16-bit for the pax_ and
 * calculator calls, int for RVPAX_ calls): 0 success; 2 a bad argument (missing array, bad
 * count, non-finite value, a shape without extent); 9 connect_no above 254 or not open; 24
 * an entry point that does nothing; a transport code (1, 3, 10, 501..505, 510, 520 + x); the
 * controller's result (17 not supported, ...). A non-zero result whose low 16 bits are 0 is
 * returned as 65535.
 *
 * Threading: the calculators are pure and may run on any thread. The packet senders hold the
 * connection's request lock per exchange only; a sequence of packets is not atomic. */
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

/* Arc-length calculators that are not provided: each returns 24 and writes nothing. */
PAX_API uint16_t pax_calculate_arclength_radius(const double* StartPos, const double* TargetPos, double Arc_Radius,
                                                uint16_t Arc_Dir, long Circle, double* ArcLength);
PAX_API uint16_t pax_calculate_arclength_center(const double* StartPos, const double* TargetPos, const double* Cen_Pos,
                                                uint16_t Arc_Dir, long Circle, double* ArcLength);
PAX_API uint16_t pax_calculate_arclength_3point(const double* StartPos, const double* Mid_Pos, const double* TargetPos,
                                                long Circle, double* ArcLength);

PAX_EXTERN_C_END

#endif
