// paxctl serve in a build without the HTTP and JSON packages: says what is missing.
#include "report.h"
#include "serve.h"

namespace paxctl {

int run_serve(const Options&) {
  throw ToolFailed("this paxctl was built without the console: install libcpp-httplib-dev and nlohmann-json3-dev "
                   "and build again");
}

}  // namespace paxctl
