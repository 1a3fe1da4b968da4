// Parameter files: the per-axis and per-coordinate-system routines over any key store, so
// the file can be parsed once and written once (or, for comparison, key by key).
#ifndef PAX_API_PARAFILE_H
#define PAX_API_PARAFILE_H

#include <cstdint>
#include <functional>
#include <string>

#include "pax/pax_parafile.h"

namespace pax {

// The text a value is written as: "%d" for integers; for doubles "%.3f" when that reads
// back as the same value (compared as f32 when f32 is set), else the shortest exact text.
std::string para_int_text(long value);
std::string para_double_text(double value, bool f32);

// Where the routines put and find key texts.
struct ParaStore {
  std::function<bool(const char* section, const char* key, const std::string& text)> put;  // false: no memory
  std::function<bool(const char* section, const char* key, std::string& text)> get;        // false: missing
  std::function<bool(const char* section)> has_section;
};

// Reads axis out of the controller into the store; 0 or base + result.
int upload_axis(uint16_t connect_no, uint16_t axis, const ParaStore& store);
// Checks the axis section of the store (2 on a bad value) and, when apply is set, runs the
// setters; 0 when the section is absent.
int download_axis(uint16_t connect_no, uint16_t axis, const ParaStore& store, bool apply);

// The same for coordinate system crd (0 to 3) and its section "ParaLiner<crd>".
int upload_liner(uint16_t connect_no, uint16_t crd, const ParaStore& store);
int download_liner(uint16_t connect_no, uint16_t crd, const ParaStore& store, bool apply);

// Base + result in 32 bits; above 65535 base + 999.
int with_base(int base, int rc);

}  // namespace pax

#endif
