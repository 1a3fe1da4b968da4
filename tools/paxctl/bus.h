// paxctl: the fieldbus command (the bus scan with each slave's identity and state).
#pragma once

#include "cli.h"

namespace paxctl {

int run_bus(const Options& options);

}  // namespace paxctl
