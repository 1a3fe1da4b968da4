// Turning an internal result into the 16-bit code the pax_ calls return.
#ifndef PAX_API_ERRORS_H
#define PAX_API_ERRORS_H

#include <cstdint>

#include "pax/pax_errors.h"
#include "support/result.h"

#endif
