// Fuzz target for the INI store: any bytes parse or fail cleanly, and what
// parses writes out as text that parses back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pax/pax_ini.h"
#include "support/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    int err = 0, line = 0;
    INI *ini = pax::ini_parse_text(text.c_str(), text.size(), &err, &line);
    if ((ini != nullptr) != (err == 1) || line < 1) std::abort();
    if (!ini) return 0;
    // A lookup with texts taken from the input exercises the walks.
    ini_get(ini, text.substr(0, size / 2).c_str(), text.substr(size / 2).c_str(), nullptr);
    std::string written;
    pax::ini_write_text(*ini, written);
    INI *back = pax::ini_parse_text(written.c_str(), written.size(), &err, &line);
    if (!back) std::abort();
    std::string again;
    pax::ini_write_text(*back, again);
    if (again != written) std::abort();
    ini_free(back);
    ini_free(ini);
    return 0;
}
