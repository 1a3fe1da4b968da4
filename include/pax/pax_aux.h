/* libpax auxiliary motion options and pass-through services: the distance-to-start query and
 * its flag, the trajectory-displacement follower's axis list, tangent following, axis-conflict
 * protection of a pair of axes, acute-angle deceleration of a coordinate system, dispensing
 * and jog profiles, a user library on the controller, and the controller's own serial ports.
 * Every value is the controller's to interpret; these calls place values in packets and take
 * them out of replies. Profile words are 32-bit floats handed back unchanged; the 24-byte
 * records are passed through as they are.
 *
 * Result codes (16-bit): 0 success; 2 a bad argument (a missing pointer the call needs, a
 * value above 255 where it travels as one byte, a NaN or infinite double, a list or length
 * above its limit as noted, a start-distance flag above 1, and connect_no above 254 for the
 * start-distance flag calls); 9 connect_no above 254 or not open; 24 an entry point kept for
 * older applications that does nothing; 100 more data than the caller's size (a size of 0
 * takes no data at all) or a reply longer than the fixed record a call reads, nothing copied;
 * 503 a reply shorter than the fields or words the call reads, outputs untouched; a transport
 * code (1, 3, 10, 501..505, 510, 520 + x); the controller's result (17, ...). A non-zero result
 * whose low 16 bits are 0 is returned as 65535.
 * Outputs are written on success only and only where a pointer is given, except: the acute-
 * angle getter sets *enable to 0 before its exchange; the start-distance flag and conflict
 * enable getters write 255 when their read fails and return that read's code.
 *
 * Traces: one trace line per call when the trace mode asks for it, except the distance to
 * start, the start-distance flag, tangent following and serial port calls (no trace), and the
 * follower calls refused for a bad list (no trace).
 *
 * Threading: any thread may call; exchanges on one connection run one after the other. */
#ifndef PAX_AUX_H
#define PAX_AUX_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* ---- distance to start ---- */
/* The controller's two values (thousandths) as *first / 1000 and *second / 1000. */
PAX_API uint16_t pax_get_distance_to_start(uint16_t ConnectNo, uint16_t selector, double* first, double* second,
                                           int32_t parameter);
/* flag 0 or 1; a one-byte setting at index. */
PAX_API uint16_t pax_set_start_distance_flag(uint16_t ConnectNo, uint16_t index, uint16_t flag);
PAX_API uint16_t pax_get_start_distance_flag(uint16_t ConnectNo, uint16_t index, int16_t* flag);

/* ---- trajectory-displacement follower ---- */
/* num axes (at most 63) of axislist follow coordinate system crd. */
PAX_API uint16_t pax_set_axis_follow_trajectory_displacement(uint16_t ConnectNo, uint16_t crd, uint16_t num,
                                                             const uint16_t* axislist);
/* axislist must hold 64 entries: it receives min(count, values received - 1, 64) axes and
 * *num that number. */
PAX_API uint16_t pax_get_axis_follow_trajectory_displacement(uint16_t ConnectNo, uint16_t crd, uint16_t* num,
                                                             uint16_t* axislist);

/* ---- tangent following: follower names the entry, the three values travel as bytes ---- */
PAX_API int RVPAX_Motion_Set_Tangent_Follow(uint16_t ConnectNo, uint16_t follower, uint16_t value1, uint16_t value2,
                                            uint16_t value3, double value);
PAX_API int RVPAX_Motion_Get_Tangent_Follow_Param(uint16_t ConnectNo, uint16_t follower, int16_t* value1,
                                                  int16_t* value2, int16_t* value3, double* value);
PAX_API uint16_t pax_set_tangent_follow(uint16_t ConnectNo, uint16_t follower, uint16_t value1, uint16_t value2,
                                        uint16_t value3, double value);
PAX_API uint16_t pax_get_tangent_follow_param(uint16_t ConnectNo, uint16_t follower, int16_t* value1,
                                              int16_t* value2, int16_t* value3, double* value);
PAX_API uint16_t pax_disable_follow_move(uint16_t ConnectNo, uint16_t follower);

/* ---- axis-conflict protection of the two axes of axis_list[2] (axis_depart_dir[2]) ---- */
PAX_API int RVPAX_Motion_Set_Axis_Conflict_Config(uint16_t ConnectNo, const uint16_t* axis_list,
                                                  const uint16_t* axis_depart_dir, uint16_t stop_mode,
                                                  double home_dist, double conflict_dist);
PAX_API int RVPAX_Motion_Get_Axis_Conflict_Config(uint16_t ConnectNo, uint16_t* axis_list, uint16_t* axis_depart_dir,
                                                  double* home_dist, double* conflict_dist, uint16_t* stop_mode);
PAX_API uint16_t pax_set_axis_conflict_config_unit(uint16_t ConnectNo, const uint16_t* axis_list,
                                                   const uint16_t* axis_depart_dir, uint16_t stop_mode,
                                                   double home_dist, double conflict_dist);
PAX_API uint16_t pax_get_axis_conflict_config_unit(uint16_t ConnectNo, uint16_t* axis_list, uint16_t* axis_depart_dir,
                                                   double* home_dist, double* conflict_dist, uint16_t* stop_mode);
/* The enable is a one-byte setting. */
PAX_API uint16_t pax_axis_conflict_config_en(uint16_t ConnectNo, uint16_t enable);
PAX_API uint16_t pax_get_axis_conflict_config_en(uint16_t ConnectNo, int16_t* enable);

/* ---- acute-angle deceleration of coordinate system Crd (enable travels as one byte) ---- */
PAX_API int RVPAX_set_acuate_angle_config_params(uint16_t ConnectNo, uint16_t Crd, uint16_t enable,
                                                 double acuate_angle, double angle_trans_speed);
PAX_API int RVPAX_get_acuate_angle_config_params(uint16_t ConnectNo, uint16_t Crd, double* acuate_angle,
                                                 double* angle_trans_speed, uint16_t* enable);
PAX_API uint16_t pax_set_acuate_angle_config_params(uint16_t ConnectNo, uint16_t Crd, uint16_t enable,
                                                    double acuate_angle, double angle_trans_speed);
PAX_API uint16_t pax_get_acuate_angle_config_params(uint16_t ConnectNo, uint16_t Crd, double* acuate_angle,
                                                    double* angle_trans_speed, uint16_t* enable);

/* ---- dispensing profiles ---- */
PAX_API uint16_t pax_glue_set_process_profile(uint16_t ConnectNo, uint32_t index, float value1, float value2,
                                              float value3, float value4, float value5, float value6, float value7);
PAX_API uint16_t pax_glue_get_process_profile(uint16_t ConnectNo, uint32_t index, float* value1, float* value2,
                                              float* value3, float* value4, float* value5, float* value6,
                                              float* value7);
PAX_API uint16_t pax_glue_set_speed_profile(uint16_t ConnectNo, uint32_t index, float value1, float value2,
                                            float value3, float value4, float value5, float value6);
PAX_API uint16_t pax_glue_get_speed_profile(uint16_t ConnectNo, uint32_t index, float* value1, float* value2,
                                            float* value3, float* value4, float* value5, float* value6);
/* record: 24 bytes, must be given. */
PAX_API uint16_t pax_glue_set_drop_profile(uint16_t ConnectNo, uint16_t index, const void* record, float value1,
                                           float value2, float value3);
/* *index: the profile's index (16 bits); record: 24 bytes. */
PAX_API uint16_t pax_glue_get_drop_profile(uint16_t ConnectNo, int16_t* index, float* value1, float* value2,
                                           float* value3, void* record);

/* ---- jog profile: two 24-byte records and a float ---- */
PAX_API uint16_t pax_sys_set_jog_profile(uint16_t ConnectNo, uint16_t index, const void* record_a,
                                         const void* record_b, float value);
PAX_API uint16_t pax_sys_get_jog_profile(uint16_t ConnectNo, uint16_t index, void* record_a, void* record_b,
                                         float* value);

/* Kept for older applications: sends nothing, returns 24. */
PAX_API uint16_t pax_config_can_profile(uint16_t ConnectNo, const char* path1, const char* path2);

/* ---- user library on the controller ---- */
PAX_API uint16_t pax_userlib_loadlibrary(uint16_t ConnectNo, const char* pLibname);
/* length bytes of pParameter (at most 2034; pParameter must be given when length is not 0). */
PAX_API uint16_t pax_userlib_set_parameter(uint16_t ConnectNo, uint32_t type, const uint8_t* pParameter,
                                           uint32_t length);
/* The reply bytes into pParameter, at most length of them. */
PAX_API uint16_t pax_userlib_get_parameter(uint16_t ConnectNo, uint32_t type, uint8_t* pParameter, uint32_t length);

/* ---- the controller's serial ports (no connection check of their own, no trace) ---- */
PAX_API uint16_t pax_com_set_mode(uint16_t ConnectNo, uint16_t port, uint16_t mode);
/* At most count (at most 512) bytes into data; *received = their number. */
PAX_API uint16_t pax_com_read(uint16_t ConnectNo, uint16_t port, uint16_t count, uint8_t* data, uint16_t* received);
/* length (at most 512) bytes out; the controller's answer (at most 2 bytes) into *answer. */
PAX_API uint16_t pax_com_write(uint16_t ConnectNo, uint16_t port, uint16_t length, const uint8_t* data,
                               uint16_t* answer);

PAX_EXTERN_C_END

#endif
