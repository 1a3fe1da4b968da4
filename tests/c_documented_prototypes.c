/* The documented prototypes of calls whose argument widths a C caller relies on, redeclared
 * after the headers: C refuses a redeclaration with other types, so a header that drifts
 * from them stops the build. */
#include "pax/pax.h"

/* Pins the argument and return types of the exported calls at compile time; the lines define
   nothing, call nothing and add no code to the program. The width behind a pointer counts as much
   as that of a value, because the callee stores that many bytes into the caller's variable. The
   check works only while the include and these lines share one translation unit. */
uint16_t pax_set_io_check_control(uint16_t connect_no, uint16_t para1, uint8_t para2, uint16_t para3, uint16_t para4,
                                  uint16_t para5, uint8_t para6);
uint16_t pax_get_io_check_control(uint16_t connect_no, uint16_t* para1, uint8_t* para2, uint16_t* para3,
                                  uint16_t* para4, uint16_t* para5, uint8_t* para6);
int RVPAX_Motion_Set_Io_Check_Control(uint16_t connect_no, uint16_t para1, uint8_t para2, uint16_t para3,
                                      uint16_t para4, uint16_t para5, uint8_t para6);
int RVPAX_Motion_Get_Io_Check_Control(uint16_t connect_no, uint16_t* para1, uint8_t* para2, uint16_t* para3,
                                      uint16_t* para4, uint16_t* para5, uint8_t* para6);
int RVPAXRunProgramFile(uint16_t connect_no, uint8_t task, const char* name);
int RVPAX_ReadCurRunLine(uint16_t connect_no, uint8_t task, uint32_t* line, char* text);
uint16_t pax_set_encoder_count_error_action_config(uint16_t connect_no, uint8_t action1, uint8_t action2);
uint16_t pax_get_encoder_count_error_action_config(uint16_t connect_no, uint8_t* action1, uint8_t* action2);
/* Parameter names take no part in the comparison, so ConnectNo here and connect_no elsewhere make
   no difference. */
uint16_t pax_gcode_set_step_state(uint16_t ConnectNo, uint8_t step_state);
uint16_t pax_glue_set_profile(uint16_t connect_no, uint8_t selector, uint8_t value1, uint8_t value2, const double* P,
                              const double* Q, const double* T);
/* The getter's value1 and value2 point to two-byte variables although the setter takes one byte
   for each; the address of a one-byte variable would let the store reach its neighbour. */
uint16_t pax_glue_get_profile(uint16_t connect_no, uint8_t selector, uint16_t* value1, uint16_t* value2, double* P,
                              double* Q, double* T);
uint16_t pax_get_com(uint16_t connect_no, uint8_t port, uint64_t* rate, int16_t* code1, int16_t* code2,
                     int16_t* code3);
int RVPAX_Send8GetData8Msg(uint16_t connect_no, uint16_t command, uint8_t value, uint8_t* out);
int RVPAX_SetSettinguint8(uint16_t connect_no, uint16_t id, uint16_t index, uint8_t value);
int RVPAXOpen(uint8_t type, const char* address, int32_t baud, int32_t data_bits, int32_t parity, int32_t stop_bits,
              uint16_t connect_no);
