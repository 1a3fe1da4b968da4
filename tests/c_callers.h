/* C callers of the library that declare its functions from their documented types alone, as
 * an application written in C does. The C++ tests drive them against the fake controller. */
#ifndef PAX_TESTS_C_CALLERS_H
#define PAX_TESTS_C_CALLERS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The six IO check outputs as one-byte and two-byte variables; a guard byte sits right behind
 * each one-byte output, so a two-byte store through it shows. */
struct PaxCIoCheck {
  uint16_t v1;
  uint8_t v2;
  uint8_t guard2;
  uint16_t v3;
  uint16_t v4;
  uint16_t v5;
  uint8_t v6;
  uint8_t guard6;
};

enum { PAX_C_GUARD = 0xA5 };

/* pax_set_io_check_control (rvpax 0) or RVPAX_Motion_Set_Io_Check_Control (rvpax 1) with
 * 0x0102, second, 0x0405, 0x0607, 0x0809, sixth. */
int pax_c_set_io_check(uint16_t connect_no, int rvpax, uint8_t second, uint8_t sixth);
/* The same setter with the one-byte arguments' registers holding junk above their low byte,
 * which the calling convention allows; 0 where the platform's convention is not known. */
int pax_c_set_io_check_dirty(uint16_t connect_no, uint8_t second, uint8_t sixth);
/* The getter pair into out; the guards are set to PAX_C_GUARD first. */
int pax_c_get_io_check(uint16_t connect_no, int rvpax, struct PaxCIoCheck* out);
/* RVPAXRunProgramFile with its three arguments. */
int pax_c_run_program_file(uint16_t connect_no, uint8_t task, const char* name);

#ifdef __cplusplus
}
#endif

#endif
