// paxctl path: a picture (SVG) or a list (CSV) of the segments a path generator would send,
// computed on the host without a controller.
#pragma once

#include <string>
#include <vector>

#include "cli.h"

namespace paxctl {

// The words after "path": the shape and its own options (it parses them itself).
int run_path(const Options& options);

// The SVG drawing of a rect or spiral path from the same words (no -o, no files read);
// throws UsageError for words the command would refuse.
std::string path_svg(const std::vector<std::string>& words);

}  // namespace paxctl
