/* libpax position compare: compare queues of single axes and the two-axis ("extern") queue
 * with action and cycle points, and the high-speed compare channels (hcmp) in one- and
 * two-axis form with single points, linear series, FIFO batches, progress, the compare
 * output pin and the position ratio of the two-axis compare FIFO.
 *
 * Positions are user units. Queue points travel as i64 thousandths rounded half away from
 * zero (1.0005 -> 1001, -1.0005 -> -1001), the single-axis cycle point as the double itself;
 * high-speed one-axis points and two-axis single points as f32, two-axis FIFO points as f64.
 *
 * Unless a comment says otherwise a call returns: 0 success; 2 a bad argument (an axis not
 * below the card's axis_count, a number above 255 where it travels as one byte, a position
 * or tolerance that is not finite or does not fit its field, a missing array, a time or
 * count wider than its u32 field, too many points); 9 connect_no above 254 or not open;
 * 503 a reply shorter than its fields or a counted reply with another count (outputs
 * untouched); 100 a reply with more bytes than its field; a transport code; or the
 * controller's result. Outputs are written only on success and only where a pointer is
 * given, except where a comment says "always". Codes of sources, modes, directions, actions
 * and levels pass through to the controller unchanged.
 *
 * Threading: any thread may call; multi-packet calls (batch loads, multi-setting writes) are
 * not atomic, and writes before a failed one stay in effect. */
#ifndef PAX_COMPARE_H
#define PAX_COMPARE_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* ---- Command layer: compare queues (target = axis, or 255 for the two-axis queue) ---- */

PAX_API int RVPAX_Motion_Compare_Config(uint16_t connect_no, uint16_t target, uint16_t enable, uint16_t cmp_source);
PAX_API int RVPAX_Motion_Compare_GetConfig(uint16_t connect_no, uint16_t target, uint8_t* enable,
                                           uint8_t* cmp_source);
PAX_API int RVPAX_Motion_Compare_ClearAllPoint(uint16_t connect_no, uint16_t target);
/* 87: pos in thousandths. */
PAX_API int RVPAX_Motion_Compare_AddPoint(uint16_t connect_no, uint16_t axis, int64_t pos, int32_t actpara,
                                          uint16_t dir, uint16_t action);
/* 1054: pos as the double itself. */
PAX_API int RVPAX_Motion_Compare_AddPoint_3016_new(uint16_t connect_no, uint16_t cmp, double pos, uint16_t dir,
                                                   int32_t bitno, int32_t cycle, uint16_t level);
/* 111 and 206: axis, pos and dir hold two entries each (NULL: 2); positions in thousandths. */
PAX_API int RVPAX_Motion_Compare_AddPoint_ex(uint16_t connect_no, const uint16_t* axis, const int64_t* pos,
                                             int32_t actpara, const uint16_t* dir, uint16_t action);
PAX_API int RVPAX_Motion_Compare_AddPoint_2d_Cycle(uint16_t connect_no, const uint16_t* axis, const int64_t* pos,
                                                   const uint16_t* dir, uint16_t level, int16_t bitno,
                                                   int32_t cycle);
/* 88: both positions of the current point in thousandths (pos holds 2; NULL: skipped). */
PAX_API int RVPAX_Motion_Compare_GetCurPoint(uint16_t connect_no, uint16_t target, int64_t* pos);
/* 89 / 90: points done / free point slots. *count is 0 after a failed exchange. */
PAX_API int RVPAX_Motion_Compare_GetPointsRunned(uint16_t connect_no, uint16_t target, uint32_t* count);
PAX_API int RVPAX_Motion_Compare_GetPointsSpace(uint16_t connect_no, uint16_t target, uint32_t* count);
/* 135: count values in packets of at most 30 (the low 32 bits of each); count 0 sends one
 * empty packet. values may be NULL only for count 0 (else 2). */
PAX_API int RVPAX_CmpFifoTable(uint16_t connect_no, uint8_t cmp, uint32_t count, const int64_t* values);

/* ---- Command layer: high-speed compare ---- */

/* 114: current compare position (thousandths), remaining points and a third state value. */
PAX_API int RVPAX_HcmpGetCurrentState(uint16_t connect_no, uint16_t hcmp, int64_t* position, int32_t* remained,
                                      int32_t* third);
/* 529 read as packed fields (a reply of at least 26 bytes, else 503). */
PAX_API int RVPAX_HcmpGetCurrentState_2D(uint16_t connect_no, uint8_t hcmp, int32_t* remained_points, double* x,
                                         double* y, int32_t* runned_points, uint16_t* current_state,
                                         uint16_t* current_outbit);
PAX_API int RVPAX_Motion_Hcmp_Config_2D(uint16_t connect_no, uint16_t hcmp, uint16_t cmp_mode, uint16_t x_axis,
                                        uint16_t x_cmp_source, float x_cmp_error, uint16_t y_axis,
                                        uint16_t y_cmp_source, float y_cmp_error, uint16_t cmp_logic,
                                        uint32_t time);
PAX_API int RVPAX_Motion_Hcmp_GetConfig_2D(uint16_t connect_no, uint16_t hcmp, uint8_t* cmp_mode, uint8_t* x_axis,
                                           uint8_t* x_cmp_source, float* x_cmp_error, uint8_t* y_axis,
                                           uint8_t* y_cmp_source, float* y_cmp_error, uint8_t* cmp_logic,
                                           uint32_t* time);
PAX_API int RVPAX_Motion_Hcmp_AddPoint_2D(uint16_t connect_no, uint16_t hcmp, float x_cmp_pos, float y_cmp_pos,
                                          uint16_t cmp_outbit);
PAX_API int RVPAX_Motion_Hcmp_ClearAllPoint_2D(uint16_t connect_no, uint16_t hcmp);

/* ---- Compare queues ---- */

/* axis: an axis of the card or 255 (the two-axis queue). One trace line each. */
PAX_API uint16_t pax_compare_set_config(uint16_t ConnectNo, uint16_t axis, uint16_t enable, uint16_t cmp_source);
PAX_API uint16_t pax_compare_get_config(uint16_t ConnectNo, uint16_t axis, uint16_t* enable, uint16_t* cmp_source);
PAX_API uint16_t pax_compare_clear_points(uint16_t ConnectNo, uint16_t axis);
/* actpara travels as its low 32 bits. */
PAX_API uint16_t pax_compare_add_point_unit(uint16_t ConnectNo, uint16_t axis, double pos, uint16_t dir,
                                            uint16_t action, long actpara);
/* bitno and cycle travel as their low 32 bits. */
PAX_API uint16_t pax_compare_add_point_cycle(uint16_t ConnectNo, uint16_t cmp, double pos, uint16_t dir, long bitno,
                                             long cycle, uint16_t level);
/* No trace line: the first position of the current point / 1000. */
PAX_API uint16_t pax_compare_get_current_point_unit(uint16_t ConnectNo, uint16_t axis, double* pos);
/* No trace line: points done / free point slots; the exchange's code, and *count 0 when it
 * fails. */
PAX_API uint16_t pax_compare_get_points_runned(uint16_t ConnectNo, uint16_t axis, uint32_t* count);
PAX_API uint16_t pax_compare_get_points_remained(uint16_t ConnectNo, uint16_t axis, uint32_t* count);
PAX_API uint16_t pax_compare_set_config_extern(uint16_t ConnectNo, uint16_t enable, uint16_t cmp_source);
PAX_API uint16_t pax_compare_get_config_extern(uint16_t ConnectNo, uint16_t* enable, uint16_t* cmp_source);
PAX_API uint16_t pax_compare_clear_points_extern(uint16_t ConnectNo);
/* axis, pos, dir hold two entries (NULL: 2); the two axes must differ (else 2). */
PAX_API uint16_t pax_compare_add_point_extern_unit(uint16_t ConnectNo, const uint16_t* axis, const double* pos,
                                                   const uint16_t* dir, uint16_t action, long actpara);
/* bitno travels as its low 16 bits, cycle as its low 32. */
PAX_API uint16_t pax_compare_add_point_cycle_2d(uint16_t ConnectNo, const uint16_t* axis, const double* pos,
                                                const uint16_t* dir, long bitno, long cycle, uint16_t level);
/* No trace line: pos holds two entries. */
PAX_API uint16_t pax_compare_get_current_point_extern_unit(uint16_t ConnectNo, double* pos);
/* No trace line: as the single-axis forms on the two-axis queue, *count 0 when the exchange
 * fails; a null count sends nothing and returns 0. */
PAX_API uint16_t pax_compare_get_points_runned_extern(uint16_t ConnectNo, uint32_t* count);
PAX_API uint16_t pax_compare_get_points_remained_extern(uint16_t ConnectNo, uint32_t* count);

/* ---- High-speed compare, one axis ---- */

/* Setting-based calls: the settings of channel hcmp. Getters return the real code of the
 * first failed read (outputs read before it keep their values, the rest untouched) and
 * skip NULL outputs. */
PAX_API uint16_t pax_hcmp_set_mode(uint16_t ConnectNo, uint16_t hcmp, uint16_t cmp_mode);
PAX_API uint16_t pax_hcmp_get_mode(uint16_t ConnectNo, uint16_t hcmp, uint16_t* cmp_mode);
/* Writes axis, time, cmp_source and cmp_logic in this order; the first failure is returned. */
PAX_API uint16_t pax_hcmp_set_config(uint16_t ConnectNo, uint16_t hcmp, uint16_t axis, uint16_t cmp_source,
                                     uint16_t cmp_logic, long time);
PAX_API uint16_t pax_hcmp_get_config(uint16_t ConnectNo, uint16_t hcmp, uint16_t* axis, uint16_t* cmp_source,
                                     uint16_t* cmp_logic, long* time);
PAX_API uint16_t pax_hcmp_add_point_unit(uint16_t ConnectNo, uint16_t hcmp, double cmp_pos);
PAX_API uint16_t pax_hcmp_add_point_logic(uint16_t ConnectNo, uint16_t hcmp, uint16_t cmp_pos_logic);
PAX_API uint16_t pax_hcmp_set_liner_unit(uint16_t ConnectNo, uint16_t hcmp, double Increment, long Count);
PAX_API uint16_t pax_hcmp_get_liner_unit(uint16_t ConnectNo, uint16_t hcmp, double* Increment, long* Count);
/* hcmp above 3 or connect_no above 254: 2. No trace line. */
PAX_API uint16_t pax_hcmp_get_current_state_unit(uint16_t ConnectNo, uint16_t hcmp, long* remained_points,
                                                 double* current_point, long* current_state);
PAX_API uint16_t pax_hcmp_clear_points(uint16_t ConnectNo, uint16_t hcmp);

/* ---- High-speed compare, one-axis FIFO ---- */

PAX_API uint16_t pax_hcmp_fifo_set_mode(uint16_t ConnectNo, uint16_t hcmp, uint16_t fifo_mode);
PAX_API uint16_t pax_hcmp_fifo_get_mode(uint16_t ConnectNo, uint16_t hcmp, uint16_t* fifo_mode);
/* Free FIFO places; *remained_points is 0 after a failed exchange. */
PAX_API uint16_t pax_hcmp_fifo_get_state(uint16_t ConnectNo, uint16_t hcmp, long* remained_points);
/* At most 100 positions (else 2). */
PAX_API uint16_t pax_hcmp_fifo_add_point_unit(uint16_t ConnectNo, uint16_t hcmp, uint16_t num, const double* cmp_pos);
PAX_API uint16_t pax_hcmp_fifo_clear_points(uint16_t ConnectNo, uint16_t hcmp);
/* Reads the free places once, refuses more points than that (2) and sends batches of 100;
 * a failed batch is returned and later ones are not sent. No trace line of its own. */
PAX_API uint16_t pax_hcmp_fifo_add_table(uint16_t ConnectNo, uint16_t hcmp, uint16_t num, const double* cmp_pos);

/* ---- High-speed compare, two axes ---- */

PAX_API uint16_t pax_hcmp_2d_set_enable(uint16_t ConnectNo, uint16_t hcmp, uint16_t cmp_enable);
PAX_API uint16_t pax_hcmp_2d_get_enable(uint16_t ConnectNo, uint16_t hcmp, uint16_t* cmp_enable);
PAX_API uint16_t pax_hcmp_2d_set_config_unit(uint16_t ConnectNo, uint16_t hcmp, uint16_t cmp_mode, uint16_t x_axis,
                                             uint16_t x_cmp_source, double x_cmp_error, uint16_t y_axis,
                                             uint16_t y_cmp_source, double y_cmp_error, uint16_t cmp_logic,
                                             uint32_t time);
PAX_API uint16_t pax_hcmp_2d_get_config_unit(uint16_t ConnectNo, uint16_t hcmp, uint16_t* cmp_mode,
                                             uint16_t* x_axis, uint16_t* x_cmp_source, double* x_cmp_error,
                                             uint16_t* y_axis, uint16_t* y_cmp_source, double* y_cmp_error,
                                             uint16_t* cmp_logic, uint32_t* time);
PAX_API uint16_t pax_hcmp_2d_set_pwmoutput(uint16_t ConnectNo, uint16_t hcmp, uint16_t pwm_enable, double duty,
                                           double freq, uint16_t pwm_number);
/* Always: every given output is written, 0 after a failed exchange. */
PAX_API uint16_t pax_hcmp_2d_get_pwmoutput(uint16_t ConnectNo, uint16_t hcmp, uint16_t* pwm_enable, double* duty,
                                           double* freq, uint16_t* pwm_number);
PAX_API uint16_t pax_hcmp_2d_add_point_unit(uint16_t ConnectNo, uint16_t hcmp, double x_cmp_pos, double y_cmp_pos,
                                            uint16_t cmp_outbit);
/* Command 529 as six words (another count: 503). */
PAX_API uint16_t pax_hcmp_2d_get_current_state_unit(uint16_t ConnectNo, uint16_t hcmp, int32_t* remained_points,
                                                    double* current_point_x, double* current_point_y,
                                                    int32_t* runned_points, uint16_t* current_state,
                                                    uint16_t* current_outbit);
PAX_API uint16_t pax_hcmp_2d_get_current_state(uint16_t ConnectNo, uint16_t hcmp, int32_t* remained_points,
                                               double* current_point_x, double* current_point_y,
                                               int32_t* runned_points, uint16_t* current_state,
                                               uint16_t* current_outbit);
PAX_API uint16_t pax_hcmp_2d_clear_points(uint16_t ConnectNo, uint16_t hcmp);
PAX_API uint16_t pax_hcmp_2d_force_output(uint16_t ConnectNo, uint16_t hcmp, uint16_t enable);

/* ---- High-speed compare, two-axis FIFO ---- */

PAX_API uint16_t pax_hcmp_2d_fifo_set_mode(uint16_t ConnectNo, uint16_t hcmp, uint16_t fifo_mode);
PAX_API uint16_t pax_hcmp_2d_fifo_get_mode(uint16_t ConnectNo, uint16_t hcmp, uint16_t* fifo_mode);
/* Free FIFO places; *remained_points is 0 after a failed exchange. */
PAX_API uint16_t pax_hcmp_2d_fifo_get_state(uint16_t ConnectNo, uint16_t hcmp, long* remained_points);
/* At most 50 points (else 2); the arrays hold num entries. */
PAX_API uint16_t pax_hcmp_2d_fifo_add_point_unit(uint16_t ConnectNo, uint16_t hcmp, uint16_t num,
                                                 const double* x_cmp_pos, const double* y_cmp_pos,
                                                 const uint16_t* cmp_outbit);
PAX_API uint16_t pax_hcmp_2d_fifo_clear_points(uint16_t ConnectNo, uint16_t hcmp);
/* As pax_hcmp_fifo_add_table with batches of 50, every point with the same output bit. */
PAX_API uint16_t pax_hcmp_2d_fifo_add_table_unit(uint16_t ConnectNo, uint16_t hcmp, uint16_t num,
                                                 const double* x_cmp_pos, const double* y_cmp_pos,
                                                 uint16_t cmp_outbit);

/* ---- Pin and position ratio ---- */

/* The level of the compare output of channel hcmp itself (not a code): 0 when the exchange
 * fails or hcmp is above 255. No trace line. */
PAX_API uint16_t pax_read_cmp_pin(uint16_t ConnectNo, uint16_t hcmp);
/* No trace line. */
PAX_API uint16_t pax_write_cmp_pin(uint16_t ConnectNo, uint16_t hcmp, uint16_t on_off);
/* Crd 0..15 (else 2). */
PAX_API uint16_t pax_cmp_fifo_set_hcmp2d_pos_ratio(uint16_t ConnectNo, uint16_t Crd, uint16_t hcmp2d,
                                                   double xpos_ratio, double ypos_ratio);
/* Either pointer NULL: 2 without a trace line. */
PAX_API uint16_t pax_cmp_fifo_get_hcmp2d_pos_ratio(uint16_t ConnectNo, uint16_t Crd, uint16_t hcmp2d,
                                                   double* xpos_ratio, double* ypos_ratio);

/* ---- Obsolete: do nothing and return 24 ---- */

PAX_API uint16_t pax_compare_add_point(uint16_t ConnectNo, uint16_t axis, long pos, uint16_t dir, uint16_t action,
                                       long actpara);
PAX_API uint16_t pax_compare_get_current_point(uint16_t ConnectNo, uint16_t axis, long* pos);
PAX_API uint16_t pax_compare_add_point_extern(uint16_t ConnectNo, uint16_t* axis, long* pos, uint16_t* dir,
                                              uint16_t action, long actpara);
PAX_API uint16_t pax_compare_get_state_extern(uint16_t ConnectNo, uint16_t* state);
PAX_API uint16_t pax_compare_get_current_point_extern(uint16_t ConnectNo, long* pos);
PAX_API uint16_t pax_set_cmp_config(uint16_t ConnectNo, uint16_t axis, uint16_t enable, uint16_t cmp_source);
PAX_API uint16_t pax_get_cmp_config(uint16_t ConnectNo, uint16_t axis, uint16_t* enable, uint16_t* cmp_source);
PAX_API uint16_t pax_set_cmp_enable(uint16_t ConnectNo, uint16_t axis, uint16_t enable);
PAX_API uint16_t pax_get_cmp_enable(uint16_t ConnectNo, uint16_t axis, uint16_t* enable);
PAX_API uint16_t pax_hcmp_add_point(uint16_t ConnectNo, uint16_t hcmp, long cmp_pos);
PAX_API uint16_t pax_hcmp_set_liner(uint16_t ConnectNo, uint16_t hcmp, long Increment, long Count);
PAX_API uint16_t pax_hcmp_get_liner(uint16_t ConnectNo, uint16_t hcmp, long* Increment, long* Count);
PAX_API uint16_t pax_hcmp_get_current_state(uint16_t ConnectNo, uint16_t hcmp, long* remained_points,
                                            long* current_point, long* current_state);

PAX_EXTERN_C_END

#endif
