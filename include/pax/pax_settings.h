/* libpax settings registry: the controller's flat table of small typed values, each
 * addressed by a u16 setting identifier and a u16 index (an axis, 0x80 + coordinate
 * system, a port, a channel, or 0 for controller-wide settings).
 *
 * Command 2 writes one value (14-byte packet: id, index, 4 value bytes; 18 bytes for the
 * 64-bit form), command 1 reads one (10-byte packet; the value comes back from reply byte 10).
 * Nothing is cached on the host: every call is one exchange on the caller's thread under the
 * connection's request lock, so any thread may call; a read-modify-write by two threads is
 * not protected. The accessors check no identifier, index or value: the API calls do.
 *
 * Results of the writes, the raw read and the _ex / float reads: 0 success, 9 connect_no
 * above 254 or not open, 503 a reply carrying fewer value bytes than 4, a transport code
 * (1, 3, 10, 501..505, 510, 520 + x) or the controller's result (17 not supported, ...). */
#ifndef PAX_SETTINGS_H
#define PAX_SETTINGS_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* Raw accessors. value points to 4 bytes (little-endian); out is written only on success. */
PAX_API int RVPAX_SetSetting(uint16_t connect_no, uint16_t id, uint16_t index, const void* value);
PAX_API int RVPAX_GetSetting(uint16_t connect_no, uint16_t id, uint16_t index, uint32_t* out);

/* Typed setters: the value fills the first bytes of the 4-byte field, the rest are zero.
 * The 64-bit setter sends an 18-byte packet (8 value bytes, low word first). */
PAX_API int RVPAX_SetSettinguint8(uint16_t connect_no, uint16_t id, uint16_t index, uint8_t value);
PAX_API int RVPAX_SetSettinguint16(uint16_t connect_no, uint16_t id, uint16_t index, uint16_t value);
PAX_API int RVPAX_SetSettinguint32(uint16_t connect_no, uint16_t id, uint16_t index, uint32_t value);
PAX_API int RVPAX_SetSettingint32(uint16_t connect_no, uint16_t id, uint16_t index, int32_t value);
PAX_API int RVPAX_SetSettingfloat(uint16_t connect_no, uint16_t id, uint16_t index, float value);
PAX_API int RVPAX_SetSettinguint64(uint16_t connect_no, uint16_t id, uint16_t index, uint64_t value);

/* Value-returning getters: they cannot report why a read failed. On any failure they
 * return -1 (all 32 bits set: 255 once masked to 8 bits, 4294967295 as u32); the 64-bit
 * getter returns 4294967295 (the 32-bit all-ones value, zero-extended). int8 returns the
 * byte unsigned (200, not -56). A 64-bit reply of 4 to 7 value bytes is zero-extended. */
PAX_API int RVPAX_GetSettinguint8(uint16_t connect_no, uint16_t id, uint16_t index);
PAX_API int RVPAX_GetSettingint8(uint16_t connect_no, uint16_t id, uint16_t index);
PAX_API int RVPAX_GetSettinguint16(uint16_t connect_no, uint16_t id, uint16_t index);
PAX_API uint32_t RVPAX_GetSettinguint32(uint16_t connect_no, uint16_t id, uint16_t index);
PAX_API int32_t RVPAX_GetSettingint32(uint16_t connect_no, uint16_t id, uint16_t index);
PAX_API uint64_t RVPAX_GetSettinguint64(uint16_t connect_no, uint16_t id, uint16_t index);

/* Code-returning getters. uint8_ex: out untouched on failure, skipped when NULL.
 * int32_ex: out always written (-1 on failure) and must not be NULL (2).
 * float: out untouched on failure, skipped when NULL (the read still happens). */
PAX_API int RVPAX_GetSettinguint8_ex(uint16_t connect_no, uint16_t id, uint16_t index, uint8_t* out);
PAX_API int RVPAX_GetSettingint32_ex(uint16_t connect_no, uint16_t id, uint16_t index, uint32_t* out);
PAX_API int RVPAX_GetSettingfloat(uint16_t connect_no, uint16_t id, uint16_t index, float* out);

/* New speed of a running single-axis move: setting 5 as an 18-byte packet carrying
 * new_speed and taccdec as two f32. */
PAX_API int RVPAX_MSetting_SetMotionAxisNewSpeed(uint16_t connect_no, uint8_t axis, double new_speed, double taccdec);

/* Kept for older applications: they send nothing and return 0. */
PAX_API int RVPAX_MSetting_GetIfScurve(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfScurve(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfCounterEnable(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfCounterEnable(uint16_t connect_no, uint8_t index, uint8_t value);

/* Named wrappers: one setting each, index passed as its low byte (axis 300 sends index 44)
 * unless the wrapper takes a u16 index (IfCMPValid_2D) or none (controller-wide settings,
 * index 0). Setters return the exchange's result; getters return the value by the
 * convention of the typed getter of their width (-1 / 4294967295 on failure). */
PAX_API int RVPAX_MSetting_SetIfSoftLimitionFromEncoder(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfSoftLimitionFromEncoder(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetCompensation(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetCompensation(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetAcceleration(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetAcceleration(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetDeceleration(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetDeceleration(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetMotionAxisSpeed(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetMotionAxisSpeed(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetZeroSpeedMode(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetZeroSpeedMode(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetZeroSpeed(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetZeroSpeed(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetSCurveSet(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetSCurveSet(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfSoftLimition(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfSoftLimition(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetMotionSoftLimitionPlus(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetMotionSoftLimitionPlus(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetMotionSoftLimitionPlusEx(uint16_t connect_no, uint8_t index, uint64_t value);
PAX_API uint64_t RVPAX_MSetting_GetMotionSoftLimitionPlusEx(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetMotionSoftLimitionDec(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetMotionSoftLimitionDec(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetMotionSoftLimitionDecEx(uint16_t connect_no, uint8_t index, uint64_t value);
PAX_API uint64_t RVPAX_MSetting_GetMotionSoftLimitionDecEx(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetZeroDir(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetZeroDir(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetZeroMode(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetZeroMode(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetPulseOutSet(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetPulseOutSet(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetEncoderSet(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetEncoderSet(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfDecStopWhenSoftLimit(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfDecStopWhenSoftLimit(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfDecStopWhenEl(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfDecStopWhenEl(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetLinerSpeedRatio(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetLinerSpeedRatio(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetLinerSpeedVariable(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetLinerSpeedVariable(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetLinerSpeed(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetLinerSpeed(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetLinerAcceleration(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetLinerAcceleration(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetLinerDeceleration(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetLinerDeceleration(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfLinerScurve(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfLinerScurve(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetLinerSCurveSet(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetLinerSCurveSet(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfHOMEHighValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfHOMEHighValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfINPHighValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfINPHighValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfINPValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfINPValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfSDHighValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfSDHighValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfSDValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfSDValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfAlarmHighValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfAlarmHighValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfAlarmValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfAlarmValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfERCHighValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfERCHighValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfERCValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfERCValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetERCValidTimeus(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetERCValidTimeus(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetERCOffTimeus(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetERCOffTimeus(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfELHighValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfELHighValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfEMGHighValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfEMGHighValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfELValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfELValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfMELValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfMELValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetHandWheelSet(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetHandWheelSet(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetGeneralInputFilterSet(uint16_t connect_no, uint8_t value);
PAX_API int RVPAX_MSetting_GetGeneralInputFilterSet(uint16_t connect_no);
PAX_API int RVPAX_MSetting_SetIfEMGValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfEMGValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetSecialInFilterSet(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetSecialInFilterSet(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetStartSpeed(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetStartSpeed(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetHomeEzTimes(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetHomeEzTimes(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfEzValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfEzValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfEzHighValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfEzHighValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfLatchHighValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfLatchHighValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetLatchSel(uint16_t connect_no, uint8_t value);
PAX_API int RVPAX_MSetting_GetLatchSel(uint16_t connect_no);
PAX_API int RVPAX_MSetting_SetIfOutSpeakHighValid(uint16_t connect_no, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfOutSpeakHighValid(uint16_t connect_no);
PAX_API int RVPAX_MSetting_SetIfLatchAll(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfLatchAll(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfMELHighValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfMELHighValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfDecStopWhenMEl(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfDecStopWhenMEl(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetEndSpeed(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetEndSpeed(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetSmoothTime(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetSmoothTime(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_GetTotalIn(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_GetTotalOut(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIoCountMode(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIoCountMode(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIoCountFilter(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetIoCountFilter(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetLtcOutValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetLtcOutValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetLtcOutIoNum(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetLtcOutIoNum(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetDecStopTime(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetDecStopTime(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfHomeLatchValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfHomeLatchValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfHOMELatchHighValid(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfHOMELatchHighValid(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfHOMELatchSource(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfHOMELatchSource(uint16_t connect_no, uint8_t index);
/* Setting 106 travels as f32; the getter widens it into *out (skipped when NULL) and
 * returns the read's result. */
PAX_API int RVPAX_MSetting_SetPulseEquPara(uint16_t connect_no, uint8_t index, double equiv);
PAX_API int RVPAX_MSetting_GetPulseEquPara(uint16_t connect_no, uint8_t index, double* out);
PAX_API int RVPAX_MSetting_SetEzCount(uint16_t connect_no, uint8_t index, uint16_t value);
PAX_API int RVPAX_MSetting_GetEzCount(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetDecStopDist(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetDecStopDist(uint16_t connect_no, uint8_t index);
/* Setting 155 holds dist x 1000 as u32: NaN, infinity or a product outside u32 gives 2
 * and sends nothing. The getter returns the u32 / 1000 (4294967.295 on failure). */
PAX_API int RVPAX_MSetting_SetDecStopDistUnit(uint16_t connect_no, uint8_t index, double dist);
PAX_API double RVPAX_MSetting_GetDecStopDistUnit(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetHomingLatchSource(uint16_t connect_no, uint8_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetHomingLatchSource(uint16_t connect_no, uint8_t index);
PAX_API int RVPAX_MSetting_SetIfCMPValid_2D(uint16_t connect_no, uint16_t index, uint8_t value);
PAX_API int RVPAX_MSetting_GetIfCMPValid_2D(uint16_t connect_no, uint16_t index);
PAX_API int RVPAX_MSetting_SetVectorDecStopTime(uint16_t connect_no, uint8_t index, uint32_t value);
PAX_API uint32_t RVPAX_MSetting_GetVectorDecStopTime(uint16_t connect_no, uint8_t index);

/* The controller's logic registers: setting 1000 holds a 16-bit and setting 1001 a 32-bit
 * register, the full 16-bit addr being the setting's index. Result: 0, 9 for connect_no
 * above 254 or not open, else the exchange's code (503 for a reply without its 4 value
 * bytes). The getters write *value (2 or 4 bytes; NULL skips it) only on success. */
PAX_API uint16_t pax_fpga_set_uint16(uint16_t connect_no, uint16_t addr, uint16_t value);
PAX_API uint16_t pax_fpga_get_uint16(uint16_t connect_no, uint16_t addr, uint16_t* value);
PAX_API uint16_t pax_fpga_set_uint32(uint16_t connect_no, uint16_t addr, uint32_t value);
PAX_API uint16_t pax_fpga_get_uint32(uint16_t connect_no, uint16_t addr, uint32_t* value);

PAX_EXTERN_C_END

#endif
