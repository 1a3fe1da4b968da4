/* libpax five-axis tool centre point: the kinematic model of a coordinate system (machine
 * type, rotary axis vectors, joint offsets and directions, tool length, position type,
 * rotation limits, workpiece offsets), forward and inverse kinematics, the tool position from
 * axis positions, and the neighbouring coordinate-system features: tool length compensation
 * per axis, normal direction control and gap compare. The controller computes; these calls
 * pack the values and unpack the replies. Meanings of types, modes and codes are the
 * controller's and pass through unchecked.
 *
 * Arrays: position vectors (joint_pos, axis_pos, the result, actual_pos, command_pos, offset)
 * hold 5 doubles, direction vectors (a/b/c offset) and the gap compare source 3 doubles, dir
 * 5 int32 values. Every pointer a call takes must be given.
 *
 * Result codes (16-bit): 0 success; 2 a bad argument (a missing pointer, AxisNum outside 1..5,
 * a NaN or infinite double to send, a value above 255 where it travels as one byte); 9
 * connect_no above 254 or not open; 100 a reply longer than the fixed record the call reads;
 * 503 a reply shorter than it (counted replies: fewer words than the call reads); a transport
 * code (1, 3, 10, 501..505, 510, 520 + x); the controller's result (17 not supported, ...).
 * A non-zero result whose low 16 bits are 0 is returned as 65535.
 * Outputs: written on success only, with these exceptions: after a failed exchange (a
 * transport or controller failure, not a malformed reply) the vector, joint offset, joint
 * direction, tool length, rotation limit, normal direction and gap compare getters write
 * zeros; the settings getters (the three *_enable getters below) write 65535 (255 for the gap
 * compare enable) when their read fails and return that read's code.
 *
 * Traces: every call writes one trace line when the trace mode asks for it, except the tool
 * length compensation parameter calls for a connect_no above 254.
 *
 * Threading: any thread may call; the tool position reads are several exchanges, not atomic. */
#ifndef PAX_FIVEAXIS_H
#define PAX_FIVEAXIS_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* ---- the kinematic model of coordinate system Crd ---- */
PAX_API uint16_t pax_rtcp_set_kinematic_type(uint16_t ConnectNo, uint16_t Crd, uint16_t machine_type);
PAX_API uint16_t pax_rtcp_get_kinematic_type(uint16_t ConnectNo, uint16_t Crd, uint16_t* machine_type);
PAX_API uint16_t pax_rtcp_set_enable(uint16_t ConnectNo, uint16_t Crd, uint16_t enable);
PAX_API uint16_t pax_rtcp_get_enable(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable);
PAX_API uint16_t pax_rtcp_set_position_type(uint16_t ConnectNo, uint16_t Crd, uint16_t position_type);
PAX_API uint16_t pax_rtcp_get_position_type(uint16_t ConnectNo, uint16_t Crd, uint16_t* position_type);
/* Direction vectors of the rotary axes: 3 doubles each. */
PAX_API uint16_t pax_rtcp_set_vector_a(uint16_t ConnectNo, uint16_t Crd, const double* a_offset);
PAX_API uint16_t pax_rtcp_get_vector_a(uint16_t ConnectNo, uint16_t Crd, double* a_offset);
PAX_API uint16_t pax_rtcp_set_vector_b(uint16_t ConnectNo, uint16_t Crd, const double* b_offset);
PAX_API uint16_t pax_rtcp_get_vector_b(uint16_t ConnectNo, uint16_t Crd, double* b_offset);
PAX_API uint16_t pax_rtcp_set_vector_c(uint16_t ConnectNo, uint16_t Crd, const double* c_offset);
PAX_API uint16_t pax_rtcp_get_vector_c(uint16_t ConnectNo, uint16_t Crd, double* c_offset);
PAX_API uint16_t pax_rtcp_set_rotate_joint_offset(uint16_t ConnectNo, uint16_t Crd, double A, double B, double C);
PAX_API uint16_t pax_rtcp_get_rotate_joint_offset(uint16_t ConnectNo, uint16_t Crd, double* A, double* B, double* C);
/* Joint directions: 5 int32 values. The getter's Crd travels as one byte. */
PAX_API uint16_t pax_rtcp_set_joints_direction(uint16_t ConnectNo, uint16_t Crd, const int32_t* dir);
PAX_API uint16_t pax_rtcp_get_joints_direction(uint16_t ConnectNo, uint16_t Crd, int32_t* dir);
PAX_API uint16_t pax_rtcp_set_tool_length(uint16_t ConnectNo, uint16_t Crd, double tool);
PAX_API uint16_t pax_rtcp_get_tool_length(uint16_t ConnectNo, uint16_t Crd, double* tool);
/* Forward kinematics (two forms of the controller) and inverse kinematics: 5 doubles in,
 * 5 doubles out. */
PAX_API uint16_t pax_rtcp_kinematics_forward(uint16_t ConnectNo, uint16_t Crd, const double* joint_pos,
                                             double* axis_pos);
PAX_API uint16_t pax_rtcp_kinematics_forward_ex(uint16_t ConnectNo, uint16_t Crd, const double* joint_pos,
                                                double* axis_pos);
PAX_API uint16_t pax_rtcp_kinematics_inverse(uint16_t ConnectNo, uint16_t Crd, const double* axis_pos,
                                             double* joint_pos);
PAX_API uint16_t pax_rtcp_set_max_rotate_param(uint16_t ConnectNo, uint16_t Crd, double rotate_speed,
                                               double rotate_acc);
PAX_API uint16_t pax_rtcp_get_max_rotate_param(uint16_t ConnectNo, uint16_t Crd, double* rotate_speed,
                                               double* rotate_acc);
PAX_API uint16_t pax_rtcp_set_workpiece_mode(uint16_t ConnectNo, uint16_t Crd, uint16_t enable,
                                             uint16_t workpiece_index);
PAX_API uint16_t pax_rtcp_get_workpiece_mode(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable,
                                             uint16_t* workpiece_index);
/* Workpiece offset: 5 doubles. */
PAX_API uint16_t pax_rtcp_set_workpiece_offset(uint16_t ConnectNo, uint16_t Crd, uint16_t workpiece_index,
                                               const double* offset);
PAX_API uint16_t pax_rtcp_get_workpiece_offset(uint16_t ConnectNo, uint16_t Crd, uint16_t workpiece_index,
                                               double* offset);
/* Tool position (5 doubles) from the encoder (actual) or command positions of AxisNum (1..5)
 * axes of AxisList: each axis position is read (pax_get_encoder_unit / pax_get_position_unit),
 * the joints from AxisNum on are 0, then forward kinematics. A listed axis of 255 (all axes,
 * which would fill more than one joint) or above gives 2 before any read. The first failing
 * read ends the call with its result; the inner calls write their own trace lines. */
PAX_API uint16_t pax_rtcp_get_actual_pos(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                         double* actual_pos);
PAX_API uint16_t pax_rtcp_get_command_pos(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                          const uint16_t* AxisList, double* command_pos);

/* ---- neighbouring features ---- */
/* Tool length compensation of an axis: the length and its enable (enable: a u16 setting). */
PAX_API uint16_t pax_set_tool_length_compensation_param(uint16_t ConnectNo, uint16_t axis, double length);
PAX_API uint16_t pax_get_tool_length_compensation_param(uint16_t ConnectNo, uint16_t axis, double* length);
PAX_API uint16_t pax_set_tool_length_compensation_enable(uint16_t ConnectNo, uint16_t axis, uint16_t enable);
PAX_API uint16_t pax_get_tool_length_compensation_enable(uint16_t ConnectNo, uint16_t axis, uint16_t* enable);
/* Normal direction control of a coordinate system (enable: a u16 setting). */
PAX_API uint16_t pax_set_normal_direction_control(uint16_t ConnectNo, uint16_t crd, uint16_t axis, uint16_t mode);
PAX_API uint16_t pax_get_normal_direction_control(uint16_t ConnectNo, uint16_t crd, uint16_t* axis, uint16_t* mode);
PAX_API uint16_t pax_set_normal_direction_control_enable(uint16_t ConnectNo, uint16_t crd, uint16_t enable);
PAX_API uint16_t pax_get_normal_direction_control_enable(uint16_t ConnectNo, uint16_t crd, uint16_t* enable);
/* Gap compare of a coordinate system; source holds 3 doubles; the getter's gap is the
 * controller's i32 sign-extended. The enable is a one-byte setting (above 255: 2). */
PAX_API uint16_t pax_set_gap_cmp_param(uint16_t ConnectNo, uint16_t crd, uint16_t pin, uint16_t logic, uint16_t mode,
                                       uint16_t auxi_axis, uint16_t rev_time, uint32_t gap, const double* source);
PAX_API uint16_t pax_get_gap_cmp_param(uint16_t ConnectNo, uint16_t crd, uint16_t* pin, uint16_t* logic,
                                       uint16_t* mode, uint16_t* auxi_axis, uint16_t* rev_time, long* gap,
                                       double* source);
PAX_API uint16_t pax_set_gap_cmp_enable(uint16_t ConnectNo, uint16_t crd, uint16_t enable);
PAX_API uint16_t pax_get_gap_cmp_enable(uint16_t ConnectNo, uint16_t crd, uint16_t* enable);

PAX_EXTERN_C_END

#endif
