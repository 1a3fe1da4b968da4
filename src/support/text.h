// Text routines shared by the INI store and the profile calls, and the
// whole-file replacement both writers use.
#pragma once

#include <string_view>

#include "pax/pax_ini.h"

namespace pax {

constexpr char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char ascii_upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Fuzzing builds leave this comparison uninstrumented: its branches say nothing
// about an input, and tracing every byte of every tree walk costs most of the
// time a file or a controller's reply with many sections takes.
#if defined(__clang__) && __clang_major__ >= 13
#define PAX_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define PAX_NO_COVERAGE
#endif

// my_stricmp without the null checks, inline for the tree walks: exact bytes
// are skipped fast and only a mismatch is folded.
PAX_NO_COVERAGE inline int text_compare(const char *a, const char *b) noexcept {
    for (;; ++a, ++b) {
        const char ca = *a, cb = *b;
        if (ca == cb) {
            if (!ca) return 0;
            continue;
        }
        if (!ca || !cb) return (ca != '\0') - (cb != '\0');
        const auto fa = static_cast<signed char>(ascii_lower(ca));
        const auto fb = static_cast<signed char>(ascii_lower(cb));
        if (fa != fb) return fa - fb;
    }
}

// Replaces the file at path with data: written to a temporary file in the
// same directory, closed, then renamed over the target, so readers see the
// old or the new contents and never a torn file. An existing file keeps its
// permission bits; a new one gets 0666 less the umask. A symbolic link is
// written through. Returns false (old file untouched) on any failure; *write_failed, when
// given, then tells whether the temporary file was created and writing or placing it failed.
bool replace_file(const char *path, std::string_view data, bool *write_failed = nullptr) noexcept;

// Copies text into buf of size bytes, cut to size - 1 bytes and NUL-ended;
// nothing for size <= 0 or a null buffer.
void copy_bounded(char *buf, int size, std::string_view text) noexcept;

}  // namespace pax
