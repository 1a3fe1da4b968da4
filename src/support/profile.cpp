// Profile calls (one key of an INI file per call, through the INI store) and
// the line-based reader and writer that scan the file's lines themselves.
#include "support/profile.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <charconv>
#include <initializer_list>
#include <locale.h>
#include <memory>
#include <string>

#include "support/text.h"

namespace {

using IniPtr = std::unique_ptr<INI, decltype(&ini_free)>;

constexpr int kNoMemory = -2;

// Numbers in files are always C-locale text, whatever the application set.
locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

long text_to_long(const char *text) {
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (locale_t c = c_locale()) return hex ? strtol_l(text + 2, nullptr, 16, c) : strtol_l(text, nullptr, 10, c);
    return hex ? std::strtol(text + 2, nullptr, 16) : std::strtol(text, nullptr, 10);
}

double text_to_double(const char *text) {
    if (locale_t c = c_locale()) return strtod_l(text, nullptr, c);
    return std::strtod(text, nullptr);
}

// "%d" and "%.3f" without the locale; the largest double in fixed notation
// takes 309 digits, so no finite value is cut.
struct NumberText {
    char text[400];
};

// "%d" depends on no locale; std::to_chars for int would instantiate a
// libstdc++ template that the library then exports.
NumberText int_text(int value) {
    NumberText out{};
    std::snprintf(out.text, sizeof out.text, "%d", value);
    return out;
}

NumberText double_text(double value) {
    NumberText out{};
    auto result = std::to_chars(out.text, out.text + sizeof out.text - 1, value, std::chars_format::fixed, 3);
    *result.ptr = '\0';
    return out;
}

// Reads the file and looks the key up. Returns the read code; found is null
// when the key is missing or the file could not be read.
struct Lookup {
    int code = 0;
    std::string value;
    bool found = false;
};

Lookup look_up(const char *section, const char *key, const char *path) {
    Lookup out;
    if (!path) return out;
    IniPtr ini(ini_read(path, &out.code, nullptr), ini_free);
    if (!ini || out.code != 1) return out;
    if (const char *value = key ? ini_get(ini.get(), section, key, nullptr) : nullptr) {
        out.value = value;
        out.found = true;
    }
    return out;
}

template <class Fn, class Result>
Result guarded(Result on_failure, Fn fn) noexcept {
    try {
        return fn();
    } catch (...) {
        return on_failure;
    }
}

// ---------------------------------------------------------------- lines

bool has_line_break(const char *text) { return std::strpbrk(text, "\r\n") != nullptr; }

// The line starting at pos, without its LF (a CR before the LF stays).
std::string_view line_at(std::string_view text, std::size_t pos) {
    std::size_t end = text.find('\n', pos);
    return text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
}

std::size_t after_line(std::string_view text, std::size_t pos, std::string_view line) {
    std::size_t next = pos + line.size();
    return next < text.size() ? next + 1 : next;
}

std::string_view without_line_end(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// A value runs to the first CR or LF of its line, so a stray CR inside the
// line cuts it as a line end would.
std::string_view value_of(std::string_view line, std::size_t value_at) {
    std::string_view value = line.substr(value_at);
    return value.substr(0, value.find('\r'));
}

bool read_all(std::FILE *file, std::string &text) {
    char chunk[8192];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    return !std::ferror(file);
}

// Opens and reads the whole file, printing the library's message on failure.
bool load_lines(const char *path, const char *mode, std::string &text) {
    std::FILE *file = std::fopen(path, mode);
    bool ok = file && read_all(file, text);
    if (file) std::fclose(file);
    if (!ok) std::printf("%s: Open file %s failed.\n", "src/IniFile", path);
    return ok;
}

bool any_null(std::initializer_list<const void *> pointers) {
    for (const void *p : pointers)
        if (!p) return true;
    return false;
}

void print_null(const char *who) { std::printf("%s: input parameter(s) is NULL!\n", who); }

std::string header_of(const char *section) { return std::string("[") + section + "]"; }

// Finds key's line in the section starting at pos: the first match, or with
// last set the last one. Returns the line's offset or npos; a line beginning
// '[' ends the section.
std::size_t find_key_line(std::string_view text, std::size_t pos, std::string_view key, bool last,
                          std::size_t &value_at) {
    std::size_t match = std::string_view::npos;
    while (pos < text.size()) {
        std::string_view line = line_at(text, pos);
        if (!line.empty() && line[0] == '[') break;
        std::size_t at = 0;
        if (pax::is_key_line(line, key, at)) {
            match = pos;
            value_at = at;
            if (!last) break;
        }
        pos = after_line(text, pos, line);
    }
    return match;
}

// The file's text and the line of key in the section of header (the first
// match, or with last the last one); false after printing why not.
struct KeyLine {
    std::string text;
    std::size_t line = 0;
    std::size_t value_at = 0;
};

bool locate_key(const char *path, const char *mode, const char *header, const char *key, bool last,
                KeyLine &found) {
    if (!load_lines(path, mode, found.text)) return false;
    std::size_t pos = pax::find_section_line(found.text, header);
    if (pos == std::string::npos) {
        std::printf("No section = %s\n", header);
        return false;
    }
    found.line = find_key_line(found.text, pos, key, last, found.value_at);
    if (found.line == std::string::npos) {
        std::printf("No key = %s\n", key);
        return false;
    }
    return true;
}

}  // namespace

namespace pax {

bool is_key_line(std::string_view line, std::string_view key, std::size_t &value_at) noexcept {
    if (!line.starts_with(key)) return false;
    std::size_t pos = key.size();
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') return false;
    value_at = pos + 1;
    return true;
}

std::size_t find_section_line(std::string_view text, std::string_view header) noexcept {
    for (std::size_t pos = 0; pos < text.size();) {
        std::string_view line = line_at(text, pos);
        std::size_t next = after_line(text, pos, line);
        bool skipped = line.empty() || line[0] == '\r' || line[0] == ';';
        if (!skipped && line.starts_with(header)) return next;
        pos = next;
    }
    return std::string_view::npos;
}

long profile_long(const char *text) noexcept { return text_to_long(text); }
double profile_double(const char *text) noexcept { return text_to_double(text); }

}  // namespace pax

extern "C" {

PAX_API int WritePrivateProfileString(const char *section, const char *key, const char *value,
                                      const char *path) {
    if (!key || !value || !path) return 0;
    int code = 0;
    IniPtr ini(ini_read(path, &code, nullptr), ini_free);
    if (!ini || code != 1) return code;
    if (!ini_put(ini.get(), section, key, value)) return kNoMemory;
    return ini_write(ini.get(), path);
}

PAX_API int GetPrivateProfileStringA(const char *section, const char *key, const char *def, char *buf,
                                     int size, const char *path) {
    return guarded(kNoMemory, [&] {
        Lookup found = look_up(section, key, path);
        if (found.code != 1) return found.code;
        pax::copy_bounded(buf, size, found.found ? std::string_view(found.value) : def ? def : "");
        return 1;
    });
}

PAX_API int WritePrivateProfileInt(const char *section, const char *key, int value, const char *path) {
    return WritePrivateProfileString(section, key, int_text(value).text, path);
}

PAX_API int WritePrivateProfileDouble(const char *section, const char *key, const char *path, double value) {
    return WritePrivateProfileString(section, key, double_text(value).text, path);
}

PAX_API long GetPrivateProfileInt(const char *section, const char *key, int def, const char *path) {
    const NumberText fallback = int_text(def);
    return guarded(text_to_long(fallback.text), [&] {
        Lookup found = look_up(section, key, path);
        return text_to_long(found.found ? found.value.c_str() : fallback.text);
    });
}

PAX_API double GetPrivateProfileDouble(const char *section, const char *key, const char *path, double def) {
    const NumberText fallback = double_text(def);
    return guarded(text_to_double(fallback.text), [&] {
        Lookup found = look_up(section, key, path);
        return text_to_double(found.found ? found.value.c_str() : fallback.text);
    });
}

PAX_API int IniReadValue(const char *header, const char *key, const char *def, char *value, int size,
                         const char *path) {
    (void)def;
    if (any_null({header, key, value, path})) {
        print_null("IniReadValue");
        return 0;
    }
    if (has_line_break(key)) return 0;
    return guarded(0, [&] {
        KeyLine found;
        if (!locate_key(path, "r", header, key, true, found)) return 0;
        pax::copy_bounded(value, size, value_of(line_at(found.text, found.line), found.value_at));
        return 1;
    });
}

PAX_API int IniReadStringValue(const char *section, const char *key, const char *def, char *value, int size,
                               const char *path) {
    if (any_null({section, key, value, path})) {
        print_null("IniReadStringValue");
        return 0;
    }
    return guarded(0, [&] { return IniReadValue(header_of(section).c_str(), key, def, value, size, path); });
}

PAX_API int IniWriteValue(const char *header, const char *key, const char *value, const char *path) {
    if (any_null({header, key, value, path})) {
        print_null("IniWriteValue");
        return 0;
    }
    if (has_line_break(key) || has_line_break(value)) return 0;
    return guarded(0, [&] {
        const std::string built = std::string(key) + "=" + value;
        KeyLine found;
        if (!locate_key(path, "r+", header, key, false, found)) return 0;
        found.text.replace(found.line, without_line_end(line_at(found.text, found.line)).size(), built);
        std::printf("%s", built.c_str());
        if (!pax::replace_file(path, found.text)) {
            std::printf("%s err.\n", "IniWriteValue");
            return 0;
        }
        return 1;
    });
}

PAX_API int IniWriteStringValue(const char *section, const char *key, const char *value, const char *path) {
    if (any_null({section, key, value, path})) {
        print_null("IniWriteStringValue");
        return 0;
    }
    return guarded(0, [&] { return IniWriteValue(header_of(section).c_str(), key, value, path); });
}

}  // extern "C"
