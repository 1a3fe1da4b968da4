/* libpax inputs and outputs: digital bits and 32-bit ports, output pulses, counting inputs,
 * the virtual input map, analog inputs and outputs, PWM outputs (also following the axis or
 * path speed), PWM bursts and delayed reversal on digital outputs, the laser output and the
 * dispensing profile.
 *
 * Numbering: bits and ports count from 0 across the whole controller. A bit at or above the
 * card record's input_count / output_count belongs to the register-mapped extension module
 * (pax_can.h) and is reached there as bitno - count; ports follow the rule given at
 * pax_read_inport.
 *
 * Unless a comment says otherwise a call returns a code: 0 success; 2 a bad argument (a
 * number above 255 where it travels as one byte, a NaN or infinite or unrepresentable time,
 * voltage, duty or frequency, a missing required pointer, an extension bit or port without a
 * module); 9 connect_no above 254 or not open; 503 a reply shorter than the fields it must
 * carry (outputs untouched); a transport code (1, 3, 10, 501..505, 510, 520 + x); or the
 * controller's result (17 not supported, ...). A non-zero result whose low 16 bits are 0 is
 * returned as 65535. Outputs are written only on success and only where a pointer is given.
 * Mode, action and selector codes pass through to the controller unchecked (above 255 where
 * they travel as one byte: 2).
 *
 * Threading: any thread may call; exchanges on one connection run one after the other.
 * Calls that send several packets (port reads across the module) are not atomic. Do not open
 * or close a connect_no while other threads use it. */
#ifndef PAX_IO_H
#define PAX_IO_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* ---- Command layer: digital IO packets ---- */

/* Command 63: output bit, level (above 255: 2). */
PAX_API int RVPAXWriteOutBit(uint16_t connect_no, uint16_t bit, uint16_t level);
/* Commands 64 / 66: the level of one output / input bit; level must not be NULL (2). */
PAX_API int RVPAXReadOutBit(uint16_t connect_no, uint16_t bit, uint8_t* level);
PAX_API int RVPAXReadInBit(uint16_t connect_no, uint16_t bit, uint8_t* level);
/* Commands 65 / 67: one 32-bit output / input port; value must not be NULL (2). */
PAX_API int RVPAXReadOutPort(uint16_t connect_no, uint32_t port, uint32_t* value);
PAX_API int RVPAXReadInPort(uint16_t connect_no, uint32_t port, uint32_t* value);
/* Command 68: one 32-bit output port. */
PAX_API int RVPAXWriteOutPort(uint16_t connect_no, uint32_t port, uint32_t value);
/* Output bit led + 60: level 1 when flag is 0, else 0 (led + 60 above 65535: 2). */
PAX_API int RVPAXWriteLed(uint16_t connect_no, uint16_t led, uint16_t flag);
/* Command 136: the controller inverts the output and inverts it back after time_ms
 * (bit above 255: 2). */
PAX_API int RVPAXTurnOutDelay(uint16_t connect_no, uint16_t bit, int32_t time_ms);
/* Command 137: sets the counter of a counting input (bit above 255: 2). */
PAX_API int RVPAXSetIoCountValue(uint16_t connect_no, uint16_t bit, int32_t count);
/* Command 138: returns the count itself, 0 when the exchange fails or bit is above 255. */
PAX_API int RVPAXGetIoCountValue(uint16_t connect_no, uint16_t bit);
/* Command 506: the level of a signal of an axis (signal numbers of the axis configuration),
 * or with signal 255 of virtual input `number`. signal or number above 255: 2; level must
 * not be NULL (2). */
PAX_API int RVPAX_GetAxisIoPinState(uint16_t connect_no, uint16_t signal, uint16_t number, uint8_t* level);
/* Command 133, short form: map index one byte. Every argument but filter_ms travels as one
 * byte (above 255: 2); map_type is the wire value. */
PAX_API int RVPAX_Motion_Set_AxisIoMap(uint16_t connect_no, uint16_t axis, uint16_t io_type, uint16_t index,
                                       uint16_t map_type, uint16_t map_index, uint32_t filter_ms);
/* Command 133, extended form: map index u16. */
PAX_API int RVPAX_Motion_Set_AxisIoMap_Extern(uint16_t connect_no, uint16_t axis, uint16_t io_type,
                                              uint16_t index, uint16_t map_type, uint16_t map_index,
                                              uint32_t filter_ms);
/* Command 134 in the short / extended form: the wire map type, map index and filter (ms) of
 * one entry. None of the outputs may be NULL (2); the reply must carry the fields (503). */
PAX_API int RVPAX_Motion_Get_AxisIoMap(uint16_t connect_no, uint16_t axis, uint16_t io_type, uint16_t index,
                                       uint8_t* map_type, uint8_t* map_index, uint32_t* filter_ms);
PAX_API int RVPAX_Motion_Get_AxisIoMap_Extern(uint16_t connect_no, uint16_t axis, uint16_t io_type,
                                              uint16_t index, uint8_t* map_type, uint16_t* map_index,
                                              uint32_t* filter_ms);

/* ---- Command layer: float IO slots, PWM packets ---- */

/* Command 328: one float slot (40 + n PWM duty, 50 + n DA output, 70 + n PWM frequency).
 * A NaN or infinite value: 2. */
PAX_API int RVPAX_SetFloatIo(uint16_t connect_no, uint16_t slot, float value);
/* Commands 329 / 330: read one float slot; value must not be NULL (2). */
PAX_API int RVPAX_GetFloatIo(uint16_t connect_no, uint16_t slot, float* value);
PAX_API int RVPAX_GetFloatOut(uint16_t connect_no, uint16_t slot, float* value);
/* Slot wrappers: PWM duty of PWM 0..9, DA output 0..19 and PWM frequency of PWM n (n beyond
 * its slot range: 2, so that no number reaches a neighbouring slot). Writes go through 328,
 * reads through 330. */
PAX_API int RVPAXWritePwmDuty(uint16_t connect_no, uint16_t pwm, float duty);
PAX_API int RVPAXWritePwmFreqency(uint16_t connect_no, uint16_t pwm, float frequency);
PAX_API int RVPAXWriteDaOut(uint16_t connect_no, uint16_t channel, float voltage);
PAX_API int RVPAXReadPwmDuty(uint16_t connect_no, uint16_t pwm, float* duty);
PAX_API int RVPAXReadPwmFreqency(uint16_t connect_no, uint16_t pwm, float* frequency);
PAX_API int RVPAXReadDaOut(uint16_t connect_no, uint16_t channel, float* voltage);
/* PWM output (code 180 immediate, 176 on a path): coordinate system and PWM number one byte
 * each, duty as f32, frequency in thousandths of a hertz rounded to nearest. */
PAX_API int RVPAX_SetPwm(uint16_t connect_no, uint16_t code, uint16_t crd, uint16_t pwm, double duty,
                         double frequency);
/* PWM output read-back (code 181): the coordinate system is not sent. */
PAX_API int RVPAX_GetPwm(uint16_t connect_no, uint16_t code, uint16_t crd, uint16_t pwm, double* duty,
                         double* frequency);
/* PWM following the speed (command 178) of coordinate system crd (255: the single axes).
 * In mode 4 OutValue travels as f32 and |MaxValue| x 1000 as u32; in every other mode
 * MaxValue as f32 and |OutValue| x 1000; |MaxVel| x 1000 always as u32. */
PAX_API int motion_set_pwm_follow_speed(uint16_t connect_no, uint16_t crd, uint16_t pwm, uint16_t mode,
                                        double MaxVel, double MaxValue, double OutValue);
/* Command 179: writes the mode; for modes 3 and 4 also MaxVel, MaxValue and OutValue (the
 * other modes carry no values). */
PAX_API int motion_get_pwm_follow_speed(uint16_t connect_no, uint16_t crd, uint16_t pwm, uint16_t* mode,
                                        double* MaxVel, double* MaxValue, double* OutValue);

/* ---- Digital bits ---- */

/* Input level 0 or 1, not a code: 1 when the read fails or connect_no is above 254. */
PAX_API uint16_t pax_read_inbit(uint16_t connect_no, uint16_t bitno);
/* *state (when given) = the level, 1 when the read fails: written in every case. */
PAX_API uint16_t pax_read_inbit_ex(uint16_t connect_no, uint16_t bitno, uint16_t* state);
/* on_off above 255: 2. */
PAX_API uint16_t pax_write_outbit(uint16_t connect_no, uint16_t bitno, uint16_t on_off);
/* Output level 0 or 1, not a code: 1 when the read fails or connect_no is above 254. */
PAX_API uint16_t pax_read_outbit(uint16_t connect_no, uint16_t bitno);
/* *state (when given) = the level, 1 when the read fails: written in every case. */
PAX_API uint16_t pax_read_outbit_ex(uint16_t connect_no, uint16_t bitno, uint16_t* state);

/* ---- Ports ---- */

/* Input port value, not a code: 0 when a read fails, 0xFFFFFFFF for connect_no above 254.
 * Port p holds bits 32p .. 32p + 31. Controllers whose basic_version is 20160811 or less
 * number ports separately: p below input_port_count is the controller's, the others are
 * module port p - input_port_count. Later controllers count the bits as one row, the
 * controller's input_count bits first and the module's after them; a port that straddles
 * the boundary sees the module's bits as 0 when there is no module. */
PAX_API uint32_t pax_read_inport(uint16_t connect_no, uint16_t portno);
/* As pax_read_inport, returning the first failing read's code (2 for a port that lies
 * wholly in a missing module). */
PAX_API uint16_t pax_read_inport_ex(uint16_t connect_no, uint16_t portno, uint64_t* value);
/* The output twins (output_count, output_port_count). */
PAX_API uint32_t pax_read_outport(uint16_t connect_no, uint16_t portno);
PAX_API uint16_t pax_read_outport_ex(uint16_t connect_no, uint16_t portno, uint64_t* value);
/* Controller output ports only: portno at or above output_port_count gives 2. */
PAX_API uint16_t pax_write_outport(uint16_t connect_no, uint16_t portno, uint32_t outport_val);

/* ---- Pulses and counting inputs ---- */

/* Inverts the output for reverse_time seconds (ms truncated); negative: 2, no trace line;
 * bitno above 255: 2. */
PAX_API uint16_t pax_reverse_outbit(uint16_t connect_no, uint16_t bitno, double reverse_time);
/* Counting mode, then the filter time (s, ms truncated); the first failure is returned. */
PAX_API uint16_t pax_set_io_count_mode(uint16_t connect_no, uint16_t bitno, uint16_t mode, double filter);
/* On a failed read the output receives the all-ones value (mode 255, filter 4294967.295)
 * and the read's code is returned; a failed mode read skips the filter. */
PAX_API uint16_t pax_get_io_count_mode(uint16_t connect_no, uint16_t bitno, uint16_t* mode, double* filter);
/* bitno above 255: 2. */
PAX_API uint16_t pax_set_io_count_value(uint16_t connect_no, uint16_t bitno, int32_t CountValue);
PAX_API uint16_t pax_get_io_count_value(uint16_t connect_no, uint16_t bitno, uint64_t* CountValue);

/* ---- Virtual inputs ---- */

/* Maps virtual input bitno (0..255) to a source: MapIoType 0..6 (above: 2), MapIoIndex
 * (above 255 on controllers with the short map form: 2), Filter in s (ms truncated). */
PAX_API uint16_t pax_set_io_map_virtual(uint16_t connect_no, uint16_t bitno, uint16_t MapIoType,
                                        uint16_t MapIoIndex, double Filter);
/* Unknown map types read back as 0. */
PAX_API uint16_t pax_get_io_map_virtual(uint16_t connect_no, uint16_t bitno, uint16_t* MapIoType,
                                        uint16_t* MapIoIndex, double* Filter);
/* Virtual input level, not a code: 1 when the read fails. */
PAX_API uint16_t pax_read_inbit_virtual(uint16_t connect_no, uint16_t bitno);

/* ---- Analog inputs ---- */

/* Voltage of AD channel (0..255), not a code: 0.0 when the read fails. */
PAX_API double pax_get_ain(uint16_t connect_no, uint16_t channel);
PAX_API uint16_t pax_get_ain_extern(uint16_t connect_no, uint16_t channel, double* Value);
/* Action of the controller when the channel crosses fvoltage. */
PAX_API uint16_t pax_set_ain_action(uint16_t connect_no, uint16_t channel, uint16_t mode, double fvoltage,
                                    uint16_t action, double actpara);
PAX_API uint16_t pax_get_ain_action(uint16_t connect_no, uint16_t channel, uint16_t* mode, double* fvoltage,
                                    uint16_t* action, double* actpara);
/* State byte of the channel, not a code: 0 when the read fails or connect_no is above 254. */
PAX_API uint16_t pax_get_ain_state(uint16_t connect_no, uint16_t channel);
/* Sends the low byte of ain_state (command 353); no trace line. */
PAX_API uint16_t pax_set_ain_state(uint16_t connect_no, uint16_t ain_state);

/* ---- Analog outputs, laser, dispensing ---- */

/* Vout in volts, sent as mV truncated toward zero. */
PAX_API uint16_t pax_set_da_output(uint16_t connect_no, uint16_t channel, double Vout);
/* The controller answers two words, the first the output in mV as an unsigned value; a
 * reply of fewer words gives 503, of more 100. */
PAX_API uint16_t pax_get_da_output(uint16_t connect_no, uint16_t channel, double* Vout);
PAX_API uint16_t pax_laser_set_output(uint16_t connect_no, uint16_t Enable, uint16_t Width);
/* Each output receives the low 16 bits of its reply word. */
PAX_API uint16_t pax_laser_get_output(uint16_t connect_no, uint16_t* Enable, uint16_t* Width);
/* Dispensing profile of selector: P[3], Q[5] as f32, T[2] in s (ms truncated). The arrays
 * must not be NULL (2). */
PAX_API uint16_t pax_glue_set_profile(uint16_t connect_no, uint8_t selector, uint8_t value1, uint8_t value2,
                                      const double* P, const double* Q, const double* T);
/* Arrays of 3, 5 and 2 values; a NULL array or value is skipped. */
PAX_API uint16_t pax_glue_get_profile(uint16_t connect_no, uint8_t selector, uint16_t* value1, uint16_t* value2,
                                      double* P, double* Q, double* T);

/* ---- PWM ---- */

PAX_API uint16_t pax_set_pwm_enable(uint16_t connect_no, uint16_t pwm, uint16_t enable);
/* On a failed read *enable is 255 and the read's code is returned. */
PAX_API uint16_t pax_get_pwm_enable(uint16_t connect_no, uint16_t pwm, uint16_t* enable);
/* Duty (0..1 as the controller defines) and frequency in Hz, rounded to 0.001 Hz. */
PAX_API uint16_t pax_set_pwm_output(uint16_t connect_no, uint16_t PwmNo, double fDuty, double fFre);
PAX_API uint16_t pax_get_pwm_output(uint16_t connect_no, uint16_t PwmNo, double* fDuty, double* fFre);
/* num periods of the given duty and frequency (both f32). */
PAX_API uint16_t pax_set_pwm_output_num(uint16_t connect_no, uint16_t PwmNo, double fDuty, double fFre,
                                        uint16_t num);
PAX_API uint16_t pax_force_pwm_output_level(uint16_t connect_no, uint16_t PwmNo, uint16_t level);
PAX_API uint16_t pax_get_pwm_output_state(uint16_t connect_no, uint16_t PwmNo, uint16_t* state, uint16_t* level,
                                          uint16_t* num);
/* PWM following the single-axis speed (see motion_set_pwm_follow_speed). */
PAX_API uint16_t pax_set_pwm_follow_speed(uint16_t connect_no, uint16_t pwm_no, uint16_t mode, double MaxVel,
                                          double MaxValue, double OutValue);
PAX_API uint16_t pax_get_pwm_follow_speed(uint16_t connect_no, uint16_t pwm_no, uint16_t* mode, double* MaxVel,
                                          double* MaxValue, double* OutValue);
PAX_API uint16_t pax_set_pwm_follow_onoff(uint16_t connect_no, uint16_t PwmNo, uint16_t Crd, uint16_t on_off);
/* Each output receives the low 16 bits of its reply word. */
PAX_API uint16_t pax_get_pwm_follow_onoff(uint16_t connect_no, uint16_t PwmNo, uint16_t* Crd, uint16_t* on_off);
PAX_API uint16_t pax_set_pwm_onoff_duty(uint16_t connect_no, uint16_t PwmNo, double fOnDuty, double fOffDuty);
PAX_API uint16_t pax_get_pwm_onoff_duty(uint16_t connect_no, uint16_t PwmNo, double* fOnDuty, double* fOffDuty);
PAX_API uint16_t pax_set_pwm_fix_high_width(uint16_t connect_no, uint16_t pwm_no, uint16_t enable,
                                            double high_width_s);
/* Both outputs are required (2). */
PAX_API uint16_t pax_get_pwm_fix_high_width(uint16_t connect_no, uint16_t pwm_no, uint16_t* enable,
                                            double* high_width_s);

/* ---- Digital output functions ---- */

/* counts bursts of time1 (s) on, time2 (s) off on output outbit (times as f32). */
PAX_API uint16_t pax_set_io_pwmoutput(uint16_t connect_no, uint16_t outbit, double time1, double time2,
                                      uint16_t counts);
PAX_API uint16_t pax_clear_io_pwmoutput(uint16_t connect_no, uint16_t outbit);
/* Output outbit goes to outlevel for outtime (s, ms truncated; negative travels as its
 * 32-bit pattern); outmode, para1, para2 and para_time (ms) are the controller's. */
PAX_API uint16_t pax_set_outbit_delay_reverse(uint16_t connect_no, uint16_t channel, uint16_t outbit,
                                              uint16_t outlevel, double outtime, uint16_t outmode, uint16_t para1,
                                              uint16_t para2, double para_time);

/* ---- Obsolete: these do nothing, send nothing and return 24 ---- */

PAX_API uint16_t pax_set_input_filter(uint16_t connect_no, double filter);
PAX_API uint16_t pax_set_special_input_filter(uint16_t connect_no, double filter);
PAX_API uint16_t pax_set_can_state(uint16_t connect_no, uint16_t node_count, uint16_t state, uint16_t mode);
PAX_API uint16_t pax_get_can_state(uint16_t connect_no, uint16_t* node_count, uint16_t* state);
PAX_API uint16_t pax_write_can_outbit(uint16_t connect_no, uint16_t node, uint16_t bitno, uint16_t on_off);
PAX_API uint16_t pax_read_can_outbit(uint16_t connect_no, uint16_t node, uint16_t bitno);
PAX_API uint16_t pax_read_can_inbit(uint16_t connect_no, uint16_t node, uint16_t bitno);
PAX_API uint16_t pax_write_can_outport(uint16_t connect_no, uint16_t node, uint16_t portno, uint32_t outport_val);
PAX_API uint16_t pax_read_can_outport(uint16_t connect_no, uint16_t node, uint16_t portno);
PAX_API uint16_t pax_read_can_inport(uint16_t connect_no, uint16_t node, uint16_t portno);
PAX_API uint16_t pax_get_can_errcode(uint16_t connect_no, uint16_t* errcode);

PAX_EXTERN_C_END

#endif
