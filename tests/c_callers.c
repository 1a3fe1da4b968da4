/* C callers that declare the functions they call from the documented argument types, without
 * the library's headers: what such a caller passes must arrive, and what the library writes
 * must stay inside the caller's variables. */
#include "c_callers.h"

#include <stddef.h>

uint16_t pax_set_io_check_control(uint16_t connect_no, uint16_t para1, uint8_t para2, uint16_t para3, uint16_t para4,
                                  uint16_t para5, uint8_t para6);
uint16_t pax_get_io_check_control(uint16_t connect_no, uint16_t* para1, uint8_t* para2, uint16_t* para3,
                                  uint16_t* para4, uint16_t* para5, uint8_t* para6);
int RVPAX_Motion_Set_Io_Check_Control(uint16_t connect_no, uint16_t para1, uint8_t para2, uint16_t para3,
                                      uint16_t para4, uint16_t para5, uint8_t para6);
int RVPAX_Motion_Get_Io_Check_Control(uint16_t connect_no, uint16_t* para1, uint8_t* para2, uint16_t* para3,
                                      uint16_t* para4, uint16_t* para5, uint8_t* para6);
int RVPAXRunProgramFile(uint16_t connect_no, uint8_t task, const char* name);

int pax_c_set_io_check(uint16_t connect_no, int rvpax, uint8_t second, uint8_t sixth) {
  if (rvpax) return RVPAX_Motion_Set_Io_Check_Control(connect_no, 0x0102, second, 0x0405, 0x0607, 0x0809, sixth);
  return pax_set_io_check_control(connect_no, 0x0102, second, 0x0405, 0x0607, 0x0809, sixth);
}

int pax_c_set_io_check_dirty(uint16_t connect_no, uint8_t second, uint8_t sixth) {
#if defined(__x86_64__) && defined(__GNUC__)
  /* On x86-64 a one-byte argument is only its register's low byte; the bits above are the
   * caller's leftovers. Call through the 64-bit register view to leave leftovers there. */
  typedef uint16_t (*Wide)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t);
  typedef uint16_t (*Narrow)(uint16_t, uint16_t, uint8_t, uint16_t, uint16_t, uint16_t, uint8_t);
  Narrow narrow = pax_set_io_check_control;
  Wide wide = (Wide)(void (*)(void))narrow;
  return wide(connect_no, 0x0102, 0x4700u | second, 0x0405, 0x0607, 0x0809, 0x4700u | sixth);
#else
  (void)connect_no;
  (void)second;
  (void)sixth;
  return 0;
#endif
}

int pax_c_get_io_check(uint16_t connect_no, int rvpax, struct PaxCIoCheck* out) {
  out->guard2 = PAX_C_GUARD;
  out->guard6 = PAX_C_GUARD;
  if (rvpax) {
    return RVPAX_Motion_Get_Io_Check_Control(connect_no, &out->v1, &out->v2, &out->v3, &out->v4, &out->v5, &out->v6);
  }
  return pax_get_io_check_control(connect_no, &out->v1, &out->v2, &out->v3, &out->v4, &out->v5, &out->v6);
}

int pax_c_run_program_file(uint16_t connect_no, uint8_t task, const char* name) {
  return RVPAXRunProgramFile(connect_no, task, name);
}
