// Helpers shared by the INI tests: a scratch directory, whole-file I/O and
// readable dumps of an INI object.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/ini.h"

namespace ini_test {

// Gives tests a self-deleting scratch directory, byte-exact file access and two text forms of a
// parsed INI tree. TempDir's constructor lets mkdtemp fill in the X's in place and leaves path
// empty if that fails; its destructor swallows removal errors, because an exception leaving a
// destructor ends the program. dump() flattens a tree into one line of entries, while shape() also
// keeps the links between nodes; both print keys, values and section names through repr().
struct TempDir {
    std::string path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pax_ini_XXXXXX").string();
        path = mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string &name) const { return path + "/" + name; }
};

inline std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void spit(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Bytes outside printable ASCII as \xHH; the dump's own separators escaped.
inline std::string repr(const char *text) {
    std::string out;
    for (const char *p = text; *p; ++p) {
        // The unsigned cast keeps a byte such as 0xE9 at 233; as a negative char it would print as
        // \xFFFFFFE9.
        auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            if (c == '\\' || c == '|' || c == '=' || c == '[' || c == ']') out += '\\';
            out += static_cast<char>(c);
        }
    }
    return out;
}

inline void dump_pairs(const INI_PAIR *pair, std::string &out) {
    if (!pair) return;
    out += "|" + repr(pair->key) + "=" + repr(pair->value);
    // A node comes before its greater subtree, and that before its other one; this is the order
    // dump() reports.
    dump_pairs(pair->greater, out);
    dump_pairs(pair->other, out);
}

inline void dump_sections(const INI_SECTION *section, std::string &out) {
    if (!section) return;
    out += "|[" + repr(section->name) + "]";
    dump_pairs(section->pairs.root, out);
    dump_sections(section->greater, out);
    dump_sections(section->other, out);
}

// Every pair and section in write order: "a=1|[s]|x=2". Null: "(null)".
inline std::string dump(const INI *ini) {
    if (!ini) return "(null)";
    std::string out;
    dump_pairs(ini->pairs.root, out);
    dump_sections(ini->sections.root, out);
    // Each entry starts with '|', so the first one is cut; on an empty text substr(1) would throw.
    return out.empty() ? out : out.substr(1);
}

template <class Node, class Text>
void shape_of(const Node *node, Text text, std::string &out) {
    if (!node) {
        // The dot for a missing child tells links apart: b as a's greater gives (a=1 (b=2 ..).),
        // as its other (a=1 .(b=2 ..)), while dump() shows a=1|b=2 for both.
        out += '.';
        return;
    }
    out += '(' + text(node) + ' ';
    shape_of(node->greater, text, out);
    shape_of(node->other, text, out);
    out += ')';
}

// The trees themselves, children included: equal shapes give equal texts.
inline std::string shape(const INI *ini) {
    std::string out;
    auto pair_text = [](const INI_PAIR *p) { return repr(p->key) + "=" + repr(p->value); };
    shape_of(ini->pairs.root, pair_text, out);
    auto section_text = [&](const INI_SECTION *s) {
        std::string pairs;
        shape_of(s->pairs.root, pair_text, pairs);
        return "[" + repr(s->name) + "]" + pairs;
    };
    shape_of(ini->sections.root, section_text, out);
    return out;
}

}  // namespace ini_test
