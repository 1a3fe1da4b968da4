// paxctl: the demo, a short tour of the library against a virtual controller it starts itself.
#pragma once

#include "cli.h"

namespace paxctl {

int run_demo(const Options& options);

}  // namespace paxctl
