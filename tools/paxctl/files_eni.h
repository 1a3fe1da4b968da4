// paxctl: the bus description files (ENI and mapping file) and the parameter files.
#pragma once

#include "cli.h"

namespace paxctl {

int run_eni(const Options& options);
int run_map(const Options& options);
int run_para_upload(const Options& options);
int run_para_download(const Options& options);

}  // namespace paxctl
