/* libpax register-mapped command path: axes and IO of an extension module that is driven
 * through Modbus holding registers and coils (slave address 8) instead of command packets.
 *
 * Board init decides per connection whether a module answers (holding register 0 reads
 * 0xFEFE); m_IfUseCanModle[connect_no] is then 1. The API calls route an axis, bit or port
 * number at or above the card record's count here after subtracting that count.
 *
 * Register map: 0 state, 1.. command block (code at 1, parameters from 2; after a command 1
 * holds 0 = done or bit 15 set = failed, results from 3), 100 + axis done flag,
 * 200 + 2 axis position (f32 pair), 400 + 2 axis IO status (u32 pair); coils 0 + bit inputs,
 * 1000 + bit outputs. A 32-bit value occupies two registers, low half first. Doubles are
 * narrowed to f32 on the way out and f32 results widened on the way back.
 *
 * Result codes of every int operation: 0 done; 2 no module on this connection, a module axis
 * of 100 or more, or a bit or port outside the coil map; 3 the module did not finish within
 * 5 s; 9 connect_no above 254 or not open; 65535 the module reported a failure with error
 * code 0; any other code of a failed register exchange (501..505, 510, 520 + x) or the
 * module's error code (its status with bit 15 cleared). Outputs are written only on 0 and
 * only where a pointer is given.
 *
 * Threading: command blocks of all connections run one after the other under one library
 * lock; each register exchange also takes its connection's request lock, so command packets
 * of other threads may run between the block write and the polls. The direct reads take no
 * library lock. */
#ifndef PAX_CAN_H
#define PAX_CAN_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* 1 when the connection of that number has a register-mapped module (written by board init). */
PAX_API extern uint32_t m_IfUseCanModle[255];

/* Decides the flag of connect_no: 1 only when register 0 reads 0xFEFE. Returns the read's
 * code (9 above 254). */
PAX_API int Can_InitializeCriticalSection(uint16_t connect_no);
/* Polls register 1 until the command in the block finished (see result codes above). */
PAX_API int WaitForFinishAction(uint16_t connect_no);

/* Command blocks: setters write [code, axis, parameters] from register 1 and wait; getters
 * write [code, axis], wait, then read their results from register 3. */
PAX_API int RVPAXSetEquiv(uint16_t connect_no, uint16_t axis, double equiv);
PAX_API int RVPAXGetEquiv(uint16_t connect_no, uint16_t axis, double* equiv);
PAX_API int RVPAXSetProfileUnit(uint16_t connect_no, uint16_t axis, double Min_Vel, double Max_Vel, double Tacc, double Tdec, double Stop_Vel);
PAX_API int RVPAXGetProfileUnit(uint16_t connect_no, uint16_t axis, double* Min_Vel, double* Max_Vel, double* Tacc, double* Tdec, double* Stop_Vel);
/* s_mode is accepted but not carried by the module's block. */
PAX_API int RVPAXSetSprofile(uint16_t connect_no, uint16_t axis, uint16_t s_mode, double s_para);
PAX_API int RVPAXGetSprofile(uint16_t connect_no, uint16_t axis, uint16_t s_mode, double* s_para);
PAX_API int RVPAXSetHomeMode(uint16_t connect_no, uint16_t axis, uint16_t home_dir, uint16_t home_mode, uint16_t pos_source);
PAX_API int RVPAXGetHomeMode(uint16_t connect_no, uint16_t axis, uint16_t* home_dir, uint16_t* home_mode, uint16_t* pos_source);
PAX_API int RVPAXSetHomePinLogic(uint16_t connect_no, uint16_t axis, uint16_t org_logic);
PAX_API int RVPAXGetHomePinLogic(uint16_t connect_no, uint16_t axis, uint16_t* org_logic);
PAX_API int RVPAXSetHomeProfileUnit(uint16_t connect_no, uint16_t axis, double Low_Vel, double High_Vel, double Tacc, double Tdec);
PAX_API int RVPAXGetHomeProfileUnit(uint16_t connect_no, uint16_t axis, double* Low_Vel, double* High_Vel, double* Tacc, double* Tdec);
PAX_API int RVPAXPmoveUnit(uint16_t connect_no, uint16_t axis, double Dist, uint16_t posi_mode);
PAX_API int RVPAXVmove(uint16_t connect_no, uint16_t axis, uint16_t dir);
PAX_API int RVPAXHmove(uint16_t connect_no, uint16_t axis);
PAX_API int RVPAXStopAxis(uint16_t connect_no, uint16_t axis, uint16_t stop_mode);
/* The block is the code alone: stops every axis of the module. */
PAX_API int RVPAXEmgStop(uint16_t connect_no);
PAX_API int RVPAXSetElMode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t el_logic, uint16_t el_mode);
PAX_API int RVPAXGetElMode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* el_logic, uint16_t* el_mode);
PAX_API int RVPAXSetEmgMode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t emg_logic);
PAX_API int RVPAXGetEmgMode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* emg_logic);
PAX_API int RVPAXSetSoftlimitUnit(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t source_sel, uint16_t SL_action, double N_limit, double P_limit);
PAX_API int RVPAXGetSoftlimitUnit(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* source_sel, uint16_t* SL_action, double* N_limit, double* P_limit);
/* Module output bit and 32-bit output port (bit is the module's own number). */
PAX_API int RVPAXWriteOutBitEx(uint16_t connect_no, uint16_t bit, uint16_t on_off);
PAX_API int RVPAXWriteOutPortEx(uint16_t connect_no, uint16_t port, uint32_t value);
PAX_API int RVPAXSetPositionUnit(uint16_t connect_no, uint16_t axis, double pos);
PAX_API int RVPAXSetPulseMode(uint16_t connect_no, uint16_t axis, uint16_t outmode);
/* The module offers no block that reads the pulse mode without changing it: returns 24 and
 * sends nothing. */
PAX_API int RVPAXGetPulseMode(uint16_t connect_no, uint16_t axis, uint16_t* outmode);
PAX_API int RVPAXSetBacklash(uint16_t connect_no, uint16_t axis, double backlash);
PAX_API int RVPAXGetBacklash(uint16_t connect_no, uint16_t axis, double* backlash);
PAX_API int RVPAXSetAlmMode(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t alm_logic, uint16_t alm_action);
PAX_API int RVPAXGetAlmMode(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* alm_logic, uint16_t* alm_action);

/* Direct register reads (no command block, no library lock). */
PAX_API int RVPAXGetPositionUnit(uint16_t connect_no, uint16_t axis, double* pos);
/* The done register's value itself; 0 without module, for a bad axis or a failed read. */
PAX_API int RVPAXCheckDone(uint16_t connect_no, uint16_t axis);
/* *done = 1 when the register holds 1, else 0. */
PAX_API int RVPAXCheckDone_ex(uint16_t connect_no, uint16_t axis, short* done);
/* The IO status word itself; 0 without module, for a bad axis or a failed read. */
PAX_API uint32_t RVPAXAxisIoStatus(uint16_t connect_no, uint16_t axis);
PAX_API int RVPAXAxisIoStatus_ex(uint16_t connect_no, uint16_t axis, uint64_t* status);
/* Module input bits 0..999 and output bits 0..64535; level may be NULL. */
PAX_API int RVPAXReadInBitEx(uint16_t connect_no, uint16_t bit, uint8_t* level);
PAX_API int RVPAXReadOutBitEx(uint16_t connect_no, uint16_t bit, uint8_t* level);
/* Module input ports 0..30 and output ports 0..2015: 32 coils, the first one in bit 0. */
PAX_API int RVPAXReadInPortEx(uint16_t connect_no, uint16_t port, int32_t* value);
PAX_API int RVPAXReadOutPortEx(uint16_t connect_no, uint16_t port, int32_t* value);

PAX_EXTERN_C_END

#endif
