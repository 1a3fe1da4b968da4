// paxctl serve: the browser console of one controller (HTTP, server-sent events and the
// embedded page); paxctl record: the console's scope written to a CSV file without a browser.
#pragma once

#include "cli.h"

namespace paxctl {

// Built without the HTTP and JSON packages, serve says so and fails.
int run_serve(const Options& options);
int run_record(const Options& options);

}  // namespace paxctl
