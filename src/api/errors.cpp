// The exported error text table and the error description call.
#include "api/errors.h"

extern "C" {

const strErrString command_m_errstring[2] = {{0, "NO ERR"}, {1, "UNKOWN ERR"}};

PAX_API int RVPAXGetErrcodeDescription(int errcode, char* description) {
  (void)errcode;
  if (description != nullptr) description[0] = '\0';
  return PAX_OK;
}

}  // extern "C"
