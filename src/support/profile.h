// Profile-style access to one key of an INI file by path, and the line-based
// reader and writer; the exported calls are declared in pax/pax_ini.h.
#pragma once

#include <cstddef>
#include <string_view>

#include "pax/pax_ini.h"

namespace pax {

// True when line is key, optional blanks and '='; value_at is then the offset
// just after the '='.
bool is_key_line(std::string_view line, std::string_view key, std::size_t &value_at) noexcept;

// Offset of the line after the first line that begins with header (blank
// lines and ';' lines are passed over), or npos.
std::size_t find_section_line(std::string_view text, std::string_view header) noexcept;

// The number texts of the profile calls, in the C locale: an integer is decimal, or
// hexadecimal after "0x"/"0X"; a double reads as strtod does.
long profile_long(const char *text) noexcept;
double profile_double(const char *text) noexcept;

}  // namespace pax
