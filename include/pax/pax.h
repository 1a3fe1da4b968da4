/* libpax: host-side client library of a family of multi-axis motion controllers.
 * Umbrella header: include this one. Every exported function and datum is declared in the
 * headers it pulls in; all are plain C, usable from C and C++.
 *
 * Conventions: calls return a 16-bit result code (0 = success, see pax_errors.h) and write
 * outputs through pointers, only on success and only where a pointer is given. connect_no
 * names a controller (0 to 254); above 254 gives 9. Any number of threads may call on the
 * same connection (their exchanges run one after the other); do not open or close a
 * connection number while other threads use it. */
#ifndef PAX_H
#define PAX_H

#include "pax/pax_export.h"
#include "pax/pax_transport.h"
#include "pax/pax_errors.h"
#include "pax/pax_debug.h"
#include "pax/pax_command.h"
#include "pax/pax_modbus.h"
#include "pax/pax_slave.h"
#include "pax/pax_card.h"
#include "pax/pax_board.h"
#include "pax/pax_settings.h"
#include "pax/pax_can.h"
#include "pax/pax_vars.h"
#include "pax/pax_init.h"
#include "pax/pax_io.h"
#include "pax/pax_axis_config.h"
#include "pax/pax_motion.h"
#include "pax/pax_coord.h"
#include "pax/pax_files.h"
#include "pax/pax_ini.h"
#include "pax/pax_fiveaxis.h"
#include "pax/pax_trace_daq.h"
#include "pax/pax_aux.h"
#include "pax/pax_path.h"
#include "pax/pax_fieldbus.h"
#include "pax/pax_eni.h"
#include "pax/pax_parafile.h"
#include "pax/pax_tables.h"
#include "pax/pax_compare.h"

#endif
