// paxctl path: a picture (SVG) or a list (CSV) of the segments a path generator would send,
// computed on the host without a controller.
#pragma once

#include "cli.h"

namespace paxctl {

// The words after "path": the shape and its own options (it parses them itself).
int run_path(const Options& options);

}  // namespace paxctl
