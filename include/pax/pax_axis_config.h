/* libpax axis configuration: the dedicated signals of each axis (limit switches, home,
 * alarm, emergency stop, index pulse, in-position, servo ready, decelerate-stop input, and
 * the servo-on, error-counter-clear and servo-enable outputs), the axis IO map, axis pins and
 * status words; the handwheel; the latches; the host watchdog and the IO check. The
 * controller evaluates the signals and runs the supervision; these calls configure and read.
 *
 * Axes: axis counts from 0 and travels as one byte (above 255: 2). Calls marked "extension"
 * route an axis at or above the card record's axis_count to the register-mapped module
 * (pax_can.h) as axis - axis_count; without a module they answer 2. Settings indexed by axis
 * accept axes 0 to 63, and 255 (all axes) only where a comment says so; any other axis
 * gives 2 before anything is sent.
 *
 * Signal numbers (pins and IO map): 0 positive limit, 1 negative limit, 2 home, 3 emergency
 * stop, 4 decelerate-stop input, 5 alarm, 6 servo ready, 7 in-position, 9 index pulse,
 * 10 servo-on output, 11 error-counter clear output, 13 servo enable output.
 *
 * Result codes (16-bit) unless a comment says otherwise: 0 success; 2 a bad argument (see
 * above; a value above 255 where it travels as one byte, except the watchdog event mask and the
 * handwheel start value, whose high byte is not sent; a NaN, infinite or unrepresentable
 * double; a missing required pointer; a list longer than its limit); 9 connect_no above 254 or
 * not open; 24 an entry point kept for older applications that does nothing; 100 a reply longer
 * than the fixed record the call reads; 503 a reply shorter than the fields the call must read
 * (outputs untouched); a transport code (1, 3, 10, 501..505, 510, 520 + x); the controller's
 * result (17 not supported, ...); the module's codes (pax_can.h). A non-zero result whose low
 * 16 bits are 0 is returned as 65535. Outputs are written only on success and only where a
 * pointer is given, except the getters of settings: they write every output they were given
 * even when a read fails (255 for a one-byte setting, 65535 for two bytes, 4294967295 for four)
 * and return the first failing read's code. Modes, levels, sources, actions and directions pass
 * through to the controller unchecked (above 255 where they travel as one byte: 2).
 * Multi-setting configurations write one setting per exchange in the order given and stop at
 * the first failure (the settings already written stay).
 *
 * Traces: each call writes one trace line when the trace mode asks for it, except where a
 * comment says "no trace".
 *
 * Threading: any thread may call; exchanges on one connection run one after the other.
 * Calls made of several exchanges are not atomic. Do not open or close a connect_no while
 * other threads use it. */
#ifndef PAX_AXIS_CONFIG_H
#define PAX_AXIS_CONFIG_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* ==== Axis signals: command layer (int codes) ==== */

/* Command 69, the axis state block: states[0] = axis, states[1..13] = reply bytes 10..22.
 * states must hold 14 bytes (NULL: 2). */
PAX_API int RVPAXReadAxisStates(uint16_t connect_no, uint16_t axis, uint8_t* states);
/* Command 69: states[0] = axis, states[1..6] = reply bytes 10..15, then bytes 20, 22, 21, 23,
 * 24 into states[7..11], states[12] = 0, states[13] = byte 26. */
PAX_API int RVPAXReadAxisStates_HOVQ(uint16_t connect_no, uint16_t axis, uint8_t* states);
/* One or two bytes of the state block: home switch (reply byte 10), alarm (11), slow-down
 * input (12), in-position (13), the limit-switch pair (14, 15), the handwheel pair (16, 17).
 * Every output is required (NULL: 2). */
PAX_API int RVPAXReadHomeState(uint16_t connect_no, uint16_t axis, uint8_t* state);
PAX_API int RVPAXReadAlarmState(uint16_t connect_no, uint16_t axis, uint8_t* state);
PAX_API int RVPAXReadSdStates(uint16_t connect_no, uint16_t axis, uint8_t* state);
PAX_API int RVPAXReadInpStates(uint16_t connect_no, uint16_t axis, uint8_t* state);
PAX_API int RVPAXReadElStates(uint16_t connect_no, uint16_t axis, uint8_t* first, uint8_t* second);
PAX_API int RVPAXReadHandWheelStates(uint16_t connect_no, uint16_t axis, uint8_t* first, uint8_t* second);
/* Command 442 / 443: return-from-limit deviation (u8 axis, u8 enable, f64 deviation). */
PAX_API int RVPAX_Motion_Set_El_Ret_Deviation(uint16_t connect_no, uint16_t axis, uint16_t enable, double deviation);
PAX_API int RVPAX_Motion_Get_El_Ret_Deviation(uint16_t connect_no, uint16_t axis, uint16_t* enable, double* deviation);
/* Command 453: error protection (u8 axis, u8 value, two f64 limits). */
PAX_API int RVPAX_Motion_set_grant_error_protect_unit(uint16_t connect_no, uint16_t axis, uint16_t value, double limit1,
                                                      double limit2);

/* ==== Axis signals: modes ==== */

/* Limit switches: settings 39 enable, 37 level, 17 stop mode (each 0..3, else 2); axis 255
 * writes all axes; extension. */
PAX_API uint16_t pax_set_el_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t el_logic,
                                 uint16_t el_mode);
/* Settings 39, 37, 17; extension. */
PAX_API uint16_t pax_get_el_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* el_logic,
                                 uint16_t* el_mode);
/* Alarm: settings 32 enable, then 31 level; axis 255 writes all axes. alm_action reaches only
 * the module (extension). */
PAX_API uint16_t pax_set_alm_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t alm_logic,
                                  uint16_t alm_action);
/* Settings 32, 31; alm_action is written only for an extension axis. */
PAX_API uint16_t pax_get_alm_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* alm_logic,
                                  uint16_t* alm_action);
/* Emergency stop: settings 38 level, then 43 enable; axis 255 writes all axes; extension. */
PAX_API uint16_t pax_set_emg_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t emg_logic);
PAX_API uint16_t pax_get_emg_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* emg_logic);
/* Home switch level: setting 26; axis 255 writes all axes; extension. filter is kept by
 * neither the controller nor the module: not sent, read back as 0. */
PAX_API uint16_t pax_set_home_pin_logic(uint16_t connect_no, uint16_t axis, uint16_t org_logic, double filter);
PAX_API uint16_t pax_get_home_pin_logic(uint16_t connect_no, uint16_t axis, uint16_t* org_logic, double* filter);
/* Index pulse: settings 49 mode, then 50 level; filter not sent, read back as 0. */
PAX_API uint16_t pax_set_ez_mode(uint16_t connect_no, uint16_t axis, uint16_t ez_logic, uint16_t ez_mode,
                                 double filter);
PAX_API uint16_t pax_get_ez_mode(uint16_t connect_no, uint16_t axis, uint16_t* ez_logic, uint16_t* ez_mode,
                                 double* filter);
/* In-position: settings 28 enable, then 27 level. */
PAX_API uint16_t pax_set_inp_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t inp_logic);
PAX_API uint16_t pax_get_inp_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* inp_logic);
/* Servo ready: setting 80 = first, then 79 = second (meaning the controller's). No trace. */
PAX_API uint16_t pax_set_rdy_mode(uint16_t connect_no, uint16_t axis, uint16_t first, uint16_t second);
PAX_API uint16_t pax_get_rdy_mode(uint16_t connect_no, uint16_t axis, uint16_t* first, uint16_t* second);
/* Decelerate-stop input: settings 83 level, then 84 enable. */
PAX_API uint16_t pax_set_io_dstp_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t logic);
PAX_API uint16_t pax_get_io_dstp_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* logic);

/* ==== Axis signals: servo parameters ==== */

/* Command 620 / 621: in-position check (u16 axis, u16 enable, f64 error band, f64 time in s).
 * The reply must be the 18-byte record. */
PAX_API uint16_t pax_set_sinp_param_unit(uint16_t connect_no, uint16_t axis, uint16_t enable, double inp_error,
                                         double inp_time_s);
PAX_API uint16_t pax_get_sinp_param_unit(uint16_t connect_no, uint16_t axis, uint16_t* enable, double* inp_error,
                                         double* inp_time_s);
/* Command 622 / 623: following-error band (u16 axis, f64 band, u16 cycles). The reply must be
 * the 10-byte record. */
PAX_API uint16_t pax_set_axis_err_band_unit(uint16_t connect_no, uint16_t axis, double err_band, uint16_t set_cycle);
PAX_API uint16_t pax_get_axis_err_band_unit(uint16_t connect_no, uint16_t axis, double* err_band, uint16_t* set_cycle);
/* Return-from-limit deviation: commands 442 / 443. */
PAX_API uint16_t pax_set_el_ret_deviation_unit(uint16_t connect_no, uint16_t axis, uint16_t enable, double deviation);
PAX_API uint16_t pax_get_el_ret_deviation_unit(uint16_t connect_no, uint16_t axis, uint16_t* enable, double* deviation);
/* Error protection: commands 453 / 454 (a one-byte value and two limits). No trace. */
PAX_API uint16_t pax_set_grant_error_protect_unit(uint16_t connect_no, uint16_t axis, uint16_t value, double limit1,
                                                  double limit2);
PAX_API uint16_t pax_get_grant_error_protect_unit(uint16_t connect_no, uint16_t axis, uint16_t* value, double* limit1,
                                                  double* limit2);
/* Command 260: exact stop on up to 32 inputs (ioNum above 32: 2; 0: nothing sent, 0).
 * ioList holds ioNum input numbers, each 0..255 (NULL with ioNum above 0: 2). */
PAX_API uint16_t pax_set_io_exactstop(uint16_t connect_no, uint16_t axis, uint16_t ioNum, const uint16_t* ioList,
                                      uint16_t enable, uint16_t valid_logic, uint16_t action, uint16_t move_dir);

/* ==== Axis signals: IO map ==== */

/* Takes signal IoType of axis from another input: map type MapIoType 0..7 (above 7: 2, no
 * trace), index MapIoIndex within that type, filter time Filter in s (sent in ms, truncated).
 * Controllers whose io_map_level is 4096 or less take the short form, whose map index is one
 * byte (above 255: 2); newer ones the extended form with a 16-bit index. */
PAX_API uint16_t pax_set_axis_io_map(uint16_t connect_no, uint16_t axis, uint16_t IoType, uint16_t MapIoType,
                                     uint16_t MapIoIndex, double Filter);
/* Reads the map of one signal. A map type the controller reports outside the table gives
 * the signal's default type (0, 1, 2 for signals 0, 1, 2; 4 for 5; 5 for 6; 6 for 3, 4, 7)
 * and for a signal above 7 leaves *MapIoType as it was. */
PAX_API uint16_t pax_get_axis_io_map(uint16_t connect_no, uint16_t axis, uint16_t IoType, uint16_t* MapIoType,
                                     uint16_t* MapIoIndex, double* Filter);

/* ==== Axis signals: pins ==== */

/* Command 505: servo-on (10), error-counter clear (11) and servo enable (13) outputs. */
PAX_API uint16_t pax_write_sevon_pin(uint16_t connect_no, uint16_t axis, uint16_t on_off);
PAX_API uint16_t pax_write_erc_pin(uint16_t connect_no, uint16_t axis, uint16_t on_off);
PAX_API uint16_t pax_write_sen_pin(uint16_t connect_no, uint16_t axis, uint16_t on_off);
/* Command 506: the level of one signal of axis, returned itself (not a code); 1 when the
 * read fails. pax_read_sevon_pin returns 9 for connect_no above 254. No trace. */
PAX_API uint16_t pax_read_sevon_pin(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_read_rdy_pin(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_read_erc_pin(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_read_sen_pin(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_read_alarm_pin(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_read_inp_pin(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_read_org_pin(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_read_elp_pin(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_read_eln_pin(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_read_emg_pin(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_read_ez_pin(uint16_t connect_no, uint16_t axis);
/* The same reads returning a code; the level goes to *state. On a fieldbus controller
 * (bus_kind 1 or 2) pax_read_sevon_pin_ex reports the servo-on level inverted. No trace. */
PAX_API uint16_t pax_read_sevon_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state);
PAX_API uint16_t pax_read_rdy_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state);
PAX_API uint16_t pax_read_erc_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state);
PAX_API uint16_t pax_read_alarm_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state);
PAX_API uint16_t pax_read_inp_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state);
PAX_API uint16_t pax_read_org_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state);
PAX_API uint16_t pax_read_elp_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state);
PAX_API uint16_t pax_read_eln_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state);
PAX_API uint16_t pax_read_emg_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state);
PAX_API uint16_t pax_read_ez_pin_ex(uint16_t connect_no, uint16_t axis, uint16_t* state);

/* ==== Axis signals: status words ==== */

/* The IO status word (bits 0..11: alarm, second limit, first limit, -, home, slow-down, -, -,
 * in-position, -, -, -; a bit is 1 when its state byte is 0), returned itself; 0 when
 * connect_no is above 254 or the read fails. Firmware 0x132 (low 12 bits of firmware_id)
 * answers the word directly; extension. No trace. */
PAX_API uint32_t pax_axis_io_status(uint16_t connect_no, uint16_t axis);
/* The same returning a code (9 for connect_no above 254) and the word in *state. */
PAX_API uint16_t pax_axis_io_status_ex(uint16_t connect_no, uint16_t axis, uint64_t* state);
/* The enable status word (the same bits; 1 when the enable byte is 1), returned itself;
 * 0xFFFFFFFF when connect_no is above 254, axis is not below axis_count or the read fails.
 * No module path. No trace. */
PAX_API uint32_t pax_axis_io_enable_status(uint16_t connect_no, uint16_t axis);
/* The same returning a code: 2 for connect_no above 254 or an axis not below axis_count. */
PAX_API uint16_t pax_axis_io_enable_status_ex(uint16_t connect_no, uint16_t axis, uint64_t* state);

/* Kept for older applications: they send nothing and return 24. */
PAX_API uint16_t pax_set_erc_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t erc_logic,
                                  uint16_t erc_width, uint16_t erc_off_time);
PAX_API uint16_t pax_get_erc_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* erc_logic,
                                  uint16_t* erc_width, uint16_t* erc_off_time);
PAX_API uint16_t pax_set_sd_mode(uint16_t connect_no, uint16_t axis, uint16_t sd_logic, uint16_t sd_mode);
PAX_API uint16_t pax_get_sd_mode(uint16_t connect_no, uint16_t axis, uint16_t* sd_logic, uint16_t* sd_mode);
PAX_API uint16_t pax_write_sevrst_pin(uint16_t connect_no, uint16_t axis, uint16_t on_off);
PAX_API uint16_t pax_read_sevrst_pin(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_set_dstp_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t logic, uint32_t time);
PAX_API uint16_t pax_get_dstp_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* logic,
                                   uint32_t* time);
PAX_API uint16_t pax_set_dstp_time(uint16_t connect_no, uint16_t axis, uint32_t time);
PAX_API uint16_t pax_get_dstp_time(uint16_t connect_no, uint16_t axis, uint32_t* time);
PAX_API uint16_t pax_set_io_dstp_bitno(uint16_t connect_no, uint16_t axis, uint16_t bitno, double filter);
PAX_API uint16_t pax_get_io_dstp_bitno(uint16_t connect_no, uint16_t axis, uint16_t* bitno, double* filter);

/* ==== Handwheel: command layer (int codes) ==== */

/* Command 354 / 355: the axis list of one selector position, one byte per axis (at most 255
 * entries). The getter needs AxisNum (NULL: 2); AxisList must hold 255 entries (NULL: only
 * the count is reported); the reply must carry the count it announces (503). */
PAX_API int RVPAX_HWSetAxisList(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t AxisNum, const uint16_t* AxisList);
PAX_API int RVPAX_HWGetAxisList(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t* AxisNum, uint16_t* AxisList);
/* Command 356 / 357: RatioNum ratios (x 100, at most 255) of one selector pair. The getter's
 * reply must carry all of them (503). */
PAX_API int RVPAX_HWSetRatioList(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t RatioSelIndex, uint16_t RatioNum,
                                 const int32_t* RatioList);
PAX_API int RVPAX_HWGetRatioList(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t RatioSelIndex, uint16_t RatioNum,
                                 int32_t* RatioList);
/* Commands 358 / 359: the two mode values; 360 / 361: the selector and multiplier indices. */
PAX_API int RVPAX_HWSetMode(uint16_t connect_no, uint16_t mode, uint16_t submode);
PAX_API int RVPAX_HWGetMode(uint16_t connect_no, uint16_t* mode, uint16_t* submode);
PAX_API int RVPAX_HWSetIndex(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t MultiIndex);
PAX_API int RVPAX_HWGetIndex(uint16_t connect_no, uint16_t* AxisSelIndex, uint16_t* MultiIndex);
/* Command 362: start handwheel motion; 363: stop it. */
PAX_API int RVPAX_HWMove(uint16_t connect_no, uint8_t value);
PAX_API int RVPAX_HWStop(uint16_t connect_no);
/* Older handwheel commands: 40 (u8, u8, u16), 39 (u16 and u8 back), 41 (one byte). */
PAX_API int RVPAX_Motion_HandWheel_Set(uint16_t connect_no, uint16_t first, uint16_t second, uint16_t third);
PAX_API int RVPAX_Motion_HandWheel_GetConfig(uint16_t connect_no, uint16_t selector, uint16_t* value, uint8_t* flag);
PAX_API int RVPAX_Motion_HandWheel_Enter(uint16_t connect_no, uint8_t value);

/* ==== Handwheel (no trace unless a comment says so) ==== */

/* Axis list of selector position AxisSelIndex. Traces its line and one "AxisList[i]:v" line
 * per entry. */
PAX_API uint16_t pax_handwheel_set_axislist(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t AxisNum,
                                            const uint16_t* AxisList);
/* AxisNum is required; AxisList must hold 255 entries. */
PAX_API uint16_t pax_handwheel_get_axislist(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t* AxisNum,
                                            uint16_t* AxisList);
/* Ratios with two decimals (x 100 truncated toward zero; read back / 100), RatioNum at most
 * 255; a NaN or out-of-range ratio: 2. */
PAX_API uint16_t pax_handwheel_set_ratiolist(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t RatioSelIndex,
                                             uint16_t RatioNum, const double* RatioList);
PAX_API uint16_t pax_handwheel_get_ratiolist(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t RatioSelIndex,
                                             uint16_t RatioNum, double* RatioList);
PAX_API uint16_t pax_handwheel_set_mode(uint16_t connect_no, uint16_t mode, uint16_t submode);
PAX_API uint16_t pax_handwheel_get_mode(uint16_t connect_no, uint16_t* mode, uint16_t* submode);
PAX_API uint16_t pax_handwheel_set_index(uint16_t connect_no, uint16_t AxisSelIndex, uint16_t MultiIndex);
PAX_API uint16_t pax_handwheel_get_index(uint16_t connect_no, uint16_t* AxisSelIndex, uint16_t* MultiIndex);
/* Emergency-stop level of the handwheel (setting 97, bit 0 only); a failed read reports 1. */
PAX_API uint16_t pax_handwheel_set_emg_logic(uint16_t connect_no, uint16_t emg_logic);
PAX_API uint16_t pax_handwheel_get_emg_logic(uint16_t connect_no, uint16_t* emg_logic);
/* Command 368: three input bytes; every output is required (NULL: 2); the reply must carry
 * exactly three bytes (fewer: 503, more: 100). */
PAX_API uint16_t pax_handwheel_get_input(uint16_t connect_no, uint16_t* input1, uint16_t* input2, uint16_t* input3);
/* Start handwheel motion with the low byte of value (command 362); stop (363). */
PAX_API uint16_t pax_handwheel_move(uint16_t connect_no, uint16_t value);
PAX_API uint16_t pax_handwheel_stop(uint16_t connect_no);
/* Single-axis set-up: mode (inmode, 0), axis list [axis] of selector 0, ratio multi (second
 * selector 255); every argument is checked before the first packet, and the set-up stops at
 * the first failure. reserved is not used. */
PAX_API uint16_t pax_set_handwheel_inmode_decimals(uint16_t connect_no, uint16_t axis, uint16_t inmode, double multi,
                                                   uint16_t reserved);
/* Reads mode, axis list and ratio (all three, even after a failure) and returns the first
 * failure; *reserved is set to 0 in every case. axis is not used. */
PAX_API uint16_t pax_get_handwheel_inmode_decimals(uint16_t connect_no, uint16_t axis, uint16_t* inmode, double* multi,
                                                   double* reserved);
/* The same with an integer multiplier (read back truncated toward zero). */
PAX_API uint16_t pax_set_handwheel_inmode(uint16_t connect_no, uint16_t axis, uint16_t inmode, int32_t multi,
                                          uint16_t reserved);
PAX_API uint16_t pax_get_handwheel_inmode(uint16_t connect_no, uint16_t axis, uint16_t* inmode, int32_t* multi,
                                          double* reserved);
/* Multi-axis set-up: at most 64 axes (else 2), checked before the first packet; then mode,
 * axis list of selector 0 and the ratios, stopping at the first failure. */
PAX_API uint16_t pax_set_handwheel_inmode_extern_decimals(uint16_t connect_no, uint16_t inmode, uint16_t AxisNum,
                                                          const uint16_t* AxisList, const double* multi);
/* Reads mode, the axis list of selector 0 (at most 64 entries kept) and as many ratios;
 * AxisList and multi must hold 64 entries. */
PAX_API uint16_t pax_get_handwheel_inmode_extern_decimals(uint16_t connect_no, uint16_t* inmode, uint16_t* AxisNum,
                                                          uint16_t* AxisList, double* multi);
PAX_API uint16_t pax_set_handwheel_inmode_extern(uint16_t connect_no, uint16_t inmode, uint16_t AxisNum,
                                                 const uint16_t* AxisList, const int32_t* multi);
PAX_API uint16_t pax_get_handwheel_inmode_extern(uint16_t connect_no, uint16_t* inmode, uint16_t* AxisNum,
                                                 uint16_t* AxisList, int32_t* multi);

/* ==== Latch: command layer (int) ==== */

/* Latched values in thousandths of a user unit: one i64 for an axis (503 when the reply lacks
 * it), or for axis 255 one per axis the connection reported at open, as many as the reply
 * carries, at most 64 (values must hold 64; a reply without any value: 503). values NULL: 2. */
PAX_API int RVPAX_Motion_GetHomeLatchValue(uint16_t connect_no, uint16_t axis, int64_t* values);
PAX_API int RVPAX_Motion_Encoder_GetLatchPos(uint16_t connect_no, uint16_t axis, int64_t* values);
PAX_API int RVPAX_Motion_GetEzLatchValue(uint16_t connect_no, uint16_t axis, int64_t* values);
/* Flags, returned themselves (0 when the read fails): home latch (35), axis latch (93, 16
 * bits), encoder index pulse (95), counter (97). */
PAX_API int RVPAX_Motion_GetHomeLatchState(uint16_t connect_no, uint16_t axis);
PAX_API int RVPAX_Motion_Encoder_GetLatchFlag(uint16_t connect_no, uint16_t axis);
PAX_API int RVPAX_Motion_Encoder_GetEzFlag(uint16_t connect_no, uint16_t axis);
PAX_API int RVPAX_Motion_Encoder_GetCounterFlag(uint16_t connect_no, uint16_t axis);
/* Clear the axis latch flag (94), the index-pulse flag (96), reset the counter flag (98). */
PAX_API int RVPAX_Motion_Encoder_ClearLatchFlag(uint16_t connect_no, uint16_t axis);
PAX_API int RVPAX_Motion_Encoder_ClearEzFlag(uint16_t connect_no, uint16_t axis);
PAX_API int RVPAX_Motion_Encoder_ResetCounterFlag(uint16_t connect_no, uint16_t axis);

/* ==== Latch ==== */

/* Axis latch: all_enable 0 or 2 (else 2) as setting 54 (0 or 1), then source setting 74;
 * triger_chunnel is not sent. */
PAX_API uint16_t pax_set_latch_mode(uint16_t connect_no, uint16_t axis, uint16_t all_enable, uint16_t latch_source,
                                    uint16_t triger_chunnel);
/* all_enable 2 when setting 54 holds 1, else 0; triger_chunnel untouched. No trace. */
PAX_API uint16_t pax_get_latch_mode(uint16_t connect_no, uint16_t axis, uint16_t* all_enable, uint16_t* latch_source,
                                    uint16_t* triger_chunnel);
/* Latch input level: setting 51; ltc_mode and filter are not sent and read back as 0. */
PAX_API uint16_t pax_set_ltc_mode(uint16_t connect_no, uint16_t axis, uint16_t ltc_logic, uint16_t ltc_mode,
                                  double filter);
PAX_API uint16_t pax_get_ltc_mode(uint16_t connect_no, uint16_t axis, uint16_t* ltc_logic, uint16_t* ltc_mode,
                                  double* filter);
/* The axis latch flag itself (0 when the read fails). No trace. */
PAX_API uint16_t pax_get_latch_flag(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_reset_latch_flag(uint16_t connect_no, uint16_t axis);
/* Latched position in user units: axis 0..63 fills pos[0] (503, pos untouched, when the reply
 * lacks it); axis 255 fills axis_count entries, or fewer when the reply carries fewer, never
 * more than 64 (pos must hold 64; a reply without any value: 503); axes 64..254: 2 before any
 * exchange. The same for the home and index-pulse latches below. */
PAX_API uint16_t pax_get_latch_value_unit(uint16_t connect_no, uint16_t axis, double* pos);
/* Latch stop time: setting 95, unscaled. */
PAX_API uint16_t pax_set_latch_stop_time(uint16_t connect_no, uint16_t axis, uint32_t time);
PAX_API uint16_t pax_get_latch_stop_time(uint16_t connect_no, uint16_t axis, uint32_t* time);
/* Home latch: settings 93 level, 94 source, 92 enable; the getter reads 92, 93, 94 (no
 * trace). */
PAX_API uint16_t pax_set_homelatch_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t logic,
                                        uint16_t source);
PAX_API uint16_t pax_get_homelatch_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* logic,
                                        uint16_t* source);
/* The flag itself (0 when the read fails). No trace. */
PAX_API uint16_t pax_get_homelatch_flag(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_reset_homelatch_flag(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_get_homelatch_value_unit(uint16_t connect_no, uint16_t axis, double* pos);
/* Index-pulse latch: settings 200 enable, 201 level, 202 source (getter: no trace). */
PAX_API uint16_t pax_set_ezlatch_mode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t logic,
                                      uint16_t source);
PAX_API uint16_t pax_get_ezlatch_mode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* logic,
                                      uint16_t* source);
/* The flag itself (0 when the read fails). No trace. */
PAX_API uint16_t pax_get_ezlatch_flag(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_reset_ezlatch_flag(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_get_ezlatch_value_unit(uint16_t connect_no, uint16_t axis, double* pos);

/* Latch channels (commands 400..406): mode with the filter as f32 (the read's reply must be
 * the 6-byte record), the source of each axis, reset, the number of values latched for an
 * axis and the latched value (f32, user units). */
PAX_API uint16_t pax_ltc_set_mode(uint16_t connect_no, uint16_t latch, uint16_t ltc_mode, uint16_t ltc_source,
                                  double filter);
PAX_API uint16_t pax_ltc_get_mode(uint16_t connect_no, uint16_t latch, uint16_t* ltc_mode, uint16_t* ltc_logic,
                                  double* filter);
PAX_API uint16_t pax_ltc_set_source(uint16_t connect_no, uint16_t latch, uint16_t axis, uint16_t ltc_source);
PAX_API uint16_t pax_ltc_get_source(uint16_t connect_no, uint16_t latch, uint16_t axis, uint16_t* ltc_source);
PAX_API uint16_t pax_ltc_reset(uint16_t connect_no, uint16_t latch);
PAX_API uint16_t pax_ltc_get_number(uint16_t connect_no, uint16_t latch, uint16_t axis, int32_t* number);
PAX_API uint16_t pax_ltc_get_value_unit(uint16_t connect_no, uint16_t latch, uint16_t axis, double* value);
/* Axes that stop when a latch fires (command 407): num below 64 (else 2), axislist required. */
PAX_API uint16_t pax_set_latch_stop_axis(uint16_t connect_no, uint16_t latch, uint16_t num, const uint16_t* axislist);
/* Command 408: num = entries received; both outputs required (2); axislist must hold 64
 * entries (a longer reply: 100). */
PAX_API uint16_t pax_get_latch_stop_axis(uint16_t connect_no, uint16_t latch, uint16_t* num, uint16_t* axislist);
/* Soft latch channels fed by input ltc_inbit (commands 410..416; the mode read's reply must
 * be the 9-byte record). */
PAX_API uint16_t pax_softltc_set_mode(uint16_t connect_no, uint16_t latch, uint16_t ltc_enable, uint16_t ltc_mode,
                                      uint16_t ltc_inbit, uint16_t ltc_logic, double filter);
PAX_API uint16_t pax_softltc_get_mode(uint16_t connect_no, uint16_t latch, uint16_t* ltc_enable, uint16_t* ltc_mode,
                                      uint16_t* ltc_inbit, uint16_t* ltc_logic, double* filter);
PAX_API uint16_t pax_softltc_set_source(uint16_t connect_no, uint16_t latch, uint16_t axis, uint16_t ltc_source);
PAX_API uint16_t pax_softltc_get_source(uint16_t connect_no, uint16_t latch, uint16_t axis, uint16_t* ltc_source);
PAX_API uint16_t pax_softltc_reset(uint16_t connect_no, uint16_t latch);
PAX_API uint16_t pax_softltc_get_number(uint16_t connect_no, uint16_t latch, uint16_t axis, int32_t* number);
PAX_API uint16_t pax_softltc_get_value_unit(uint16_t connect_no, uint16_t latch, uint16_t axis, double* value);

/* Kept for older applications: they send nothing and return 24. */
PAX_API uint16_t pax_get_latch_value(uint16_t connect_no, uint16_t axis, int64_t* pos);
PAX_API uint16_t pax_get_latch_flag_extern(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_get_latch_value_extern(uint16_t connect_no, uint16_t axis, int64_t* pos);
PAX_API uint16_t pax_set_latch_mode_extern(uint16_t connect_no, uint16_t axis, uint16_t all_enable,
                                           uint16_t latch_source, uint16_t triger_chunnel);
PAX_API uint16_t pax_get_latch_mode_extern(uint16_t connect_no, uint16_t axis, uint16_t* all_enable,
                                           uint16_t* latch_source, uint16_t* triger_chunnel);
PAX_API uint16_t pax_reset_latch_flag_extern(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_get_counter_flag(uint16_t connect_no, uint16_t axis, uint16_t* flag);
PAX_API uint16_t pax_reset_counter_flag(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_reset_clear_flag(uint16_t connect_no, uint16_t axis);
PAX_API uint16_t pax_SetLtcOutMode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t bitno);
PAX_API uint16_t pax_GetLtcOutMode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* bitno);
PAX_API uint16_t pax_get_homelatch_value(uint16_t connect_no, uint16_t axis, int64_t* pos);

/* ==== Watchdog and IO check: command layer (int codes) ==== */

/* Command 438 / 439: the host watchdog (f64 period in s, u8 enable). */
PAX_API int RVPAX_Motion_Set_Watchdog_Enable(uint16_t connect_no, double timer_period, uint16_t enable);
PAX_API int RVPAX_Motion_Get_Watchdog_Enable(uint16_t connect_no, double* timer_period, uint16_t* enable);
/* Command 418 / 419: watchdog number index. */
PAX_API int RVPAX_Motion_Set_Watchdog_Enable_Extern(uint16_t connect_no, uint16_t index, double timer_period,
                                                    uint16_t enable);
PAX_API int RVPAX_Motion_Get_Watchdog_Enable_Extern(uint16_t connect_no, uint16_t index, double* timer_period,
                                                    uint16_t* enable);
/* Command 440 / 441: the six IO check values (u16, u8, u16, u16, u16, u8 on the wire; meaning
 * the controller's). */
PAX_API int RVPAX_Motion_Set_Io_Check_Control(uint16_t connect_no, uint16_t para1, uint8_t para2, uint16_t para3,
                                              uint16_t para4, uint16_t para5, uint8_t para6);
/* Outputs (each may be NULL) are written only on success: para2 and para6 one byte each,
 * the others two bytes. 503 for a reply shorter than its ten value bytes. */
PAX_API int RVPAX_Motion_Get_Io_Check_Control(uint16_t connect_no, uint16_t* para1, uint8_t* para2, uint16_t* para3,
                                              uint16_t* para4, uint16_t* para5, uint8_t* para6);

/* ==== Watchdog and IO check ==== */

/* The controller takes the action of event_mask when the host does not reset the timer
 * within timer_period seconds; the library sends no reset by itself. */
PAX_API uint16_t pax_set_watchdog_enable(uint16_t connect_no, double timer_period, uint16_t enable);
PAX_API uint16_t pax_get_watchdog_enable(uint16_t connect_no, double* timer_period, uint16_t* enable);
/* Event mask: setting 174 (index 0), one byte (bits above 7 are not sent). */
PAX_API uint16_t pax_set_watchdog_action_event(uint16_t connect_no, uint16_t event_mask);
PAX_API uint16_t pax_get_watchdog_action_event(uint16_t connect_no, uint16_t* event_mask);
/* Setting 175 = 0 (index 0). */
PAX_API uint16_t pax_reset_watchdog_timer(uint16_t connect_no);
/* The indexed watchdogs: the same with watchdog number index. */
PAX_API uint16_t pax_set_watchdog_enable_extern(uint16_t connect_no, uint16_t index, double timer_period,
                                                uint16_t enable);
PAX_API uint16_t pax_get_watchdog_enable_extern(uint16_t connect_no, uint16_t index, double* timer_period,
                                                uint16_t* enable);
PAX_API uint16_t pax_set_watchdog_action_event_extern(uint16_t connect_no, uint16_t index, uint16_t event_mask);
PAX_API uint16_t pax_get_watchdog_action_event_extern(uint16_t connect_no, uint16_t index, uint16_t* event_mask);
PAX_API uint16_t pax_reset_watchdog_timer_extern(uint16_t connect_no, uint16_t index);
/* The IO check: its six values as above; stop = setting 176 = 0. */
PAX_API uint16_t pax_set_io_check_control(uint16_t connect_no, uint16_t para1, uint8_t para2, uint16_t para3,
                                          uint16_t para4, uint16_t para5, uint8_t para6);
PAX_API uint16_t pax_get_io_check_control(uint16_t connect_no, uint16_t* para1, uint8_t* para2, uint16_t* para3,
                                          uint16_t* para4, uint16_t* para5, uint8_t* para6);
PAX_API uint16_t pax_stop_io_check_control(uint16_t connect_no);

PAX_EXTERN_C_END

#endif
