/* The public headers are plain C: this file only has to compile as strict C11. */
#include "pax/pax.h"

int pax_c_header_check(void) { return PAX_CONNECT_COUNT; }
