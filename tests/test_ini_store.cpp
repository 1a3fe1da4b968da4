// INI store: tokenizer and grammar golden tables, write order and quoting,
// parse/write round trips, deep (sorted) trees, lookup, update and files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pax/pax_ini.h"
#include "support/ini.h"
#include "test_ini_util.h"

using ini_test::dump;
using ini_test::shape;
using ini_test::slurp;
using ini_test::spit;
using ini_test::TempDir;

namespace {

// One golden case: the text handed to the parser and what must come back from it. A row that
// expects a code other than 1 also expects no object.
struct ParseRow {
    const char *text;
    int err;
    int line;
    // Items are joined with '|'. Control and non-ASCII bytes appear as \xNN and a backslash is
    // doubled, so escapes that were decoded can be told from those that were not.
    const char *dump;
};

// Each row: text in, then the code, the line reached and the object's pairs
// and sections in write order ("(null)" when the parse failed).
const ParseRow kParseRows[] = {
    {"", 1, 1, ""},
    {"a=1", 1, 1, "a=1"},
    {"[Axis0]\nspeed = 10\nSPEED = 20\n", 1, 4, "[Axis0]|speed=10|SPEED=20"},
    {"[a]\n[A]\nx=1", 1, 3, "[a]|x=1"},
    {"[a]\nx=1\n[b]\ny=2\n[A]\nz=3", 1, 6, "[a]|x=1|z=3|[b]|y=2"},
    {"a=1\n[s]\nb=2", 1, 3, "a=1|[s]|b=2"},
    {"a=1\na=2", 1, 2, "a=1|a=2"},
    {"key : value", 1, 1, "key=value"},
    {"a:b = c", 1, 1, "a:b=c"},
    {"k = \"two words\"", 1, 1, "k=two words"},
    {"; c\n# d\nk=1 ; trailing\n", 1, 4, "k=1"},
    {"k=v;c\nz=2#d", 1, 2, "k=v|z=2"},
    {"#only a comment", 1, 1, ""},
    {"k=v\n\n\n", 1, 4, "k=v"},
    {"k1=1\r\nk2=2\r\n", 1, 3, "k1=1|k2=2"},
    {"\tk\v=\fv\r", 1, 1, "k=v"},
    {R"(k = "a\"b\\c\nd\te\rf\'g")", 1, 1, R"(k=a"b\\c\x0Ad\x09e\x0Df'g)"},
    {R"(k = a\tb\qc)", 1, 1, R"(k=a\x09bc)"},
    {R"(k = "a\0b")", 1, 1, "k=a"},
    {R"(k=abc\)", 1, 1, "k=abc"},
    {R"(k = 'a\'b')", 1, 1, "k=a'b"},
    {"k = \"a\\\nb\"\nz=1", 1, 3, "k=ab|z=1"},
    {"k = \"\"\"line1\nline2\"\"\"\nz=1", 1, 3, R"(k=line1\x0Aline2|z=1)"},
    {"k='''a'b'''", 1, 1, "k=a'b"},
    {"k=\"\"\"\"\"\"", 1, 1, "k="},
    {"\"\" = \"\"", 1, 1, "="},
    {"k=\"\"", 1, 1, "k="},
    {"[ \"sec one\" ]\nk=1", 1, 2, "[sec one]|k=1"},
    {"[\"\"]\nk=1", 1, 2, "[]|k=1"},
    {"[s]\n\"quoted key\" : 'single \"q\"'", 1, 2, "[s]|quoted key=single \"q\""},
    {"k=\"\xC3\xA9\"", 1, 1, R"(k=\xC3\xA9)"},
    {"key:value", -5, 1, "(null)"},
    // A colon inside a word belongs to it; only one that starts a token separates.
    {"k:=v", 1, 1, "k:=v"},
    {"k :v", 1, 1, "k=v"},
    {"[a:b]\nk=1", 1, 2, "[a:b]|k=1"},
    {"key: value", -5, 1, "(null)"},
    {"k = :x", -10, 1, "(null)"},
    {"[:]", -4, 1, "(null)"},
    // Comments and line ends may stand between any two tokens.
    {"[;c\nname\n]\nk=1", 1, 4, "[name]|k=1"},
    {"k=v\rz=1", 1, 1, "k=v|z=1"},
    // A backslash in a bare word escapes nothing beyond the word: the quote
    // after it opens a string.
    {"k=a\\\nb=1", 1, 2, "k=a|b=1"},
    {R"(k=a\"b")", -5, 1, "(null)"},
    {"[a\\0b]\nk=1", 1, 2, "[a]|k=1"},
    {"k=''", 1, 1, "k="},
    {"k=\"\x01\t\v\"", 1, 1, R"(k=\x01\x09\x0B)"},
    {"k=\"a\"b", -5, 1, "(null)"},
    {"k=v]", -9, 1, "(null)"},
    {"[a]\n[", -4, 2, "(null)"},
    // Three quotes open a long string even when a fourth follows; it ends at
    // the first three, so a quote after them opens another string.
    {"k=\"\"\"\"", -6, 1, "(null)"},
    {"k=\"\"\"a\"\"\"\"", -6, 1, "(null)"},
    {"k='''a\nb'''\n\n]", -9, 4, "(null)"},
    {"k = two words", -5, 1, "(null)"},
    {"k = 'it''s'", -5, 1, "(null)"},
    {"k", -5, 1, "(null)"},
    {"[]", -4, 1, "(null)"},
    {"[\n]", -4, 2, "(null)"},
    {"[name", -3, 1, "(null)"},
    {"[a b]", -3, 1, "(null)"},
    {"a=1\nb=2\n\n[x\n", -3, 5, "(null)"},
    {"=x", -9, 1, "(null)"},
    {":=1", -9, 1, "(null)"},
    {"[a]]", -9, 1, "(null)"},
    {"a = b = c", -9, 1, "(null)"},
    {"key =", -10, 1, "(null)"},
    {"k\n=", -10, 2, "(null)"},
    {"k = [x]", -10, 1, "(null)"},
    {"k = 'abc", -6, 1, "(null)"},
    {"k = \"abc\nd\"", -6, 1, "(null)"},
    {"k=\"abc\\", -6, 1, "(null)"},
    {"k = \"\"\"abc", -6, 1, "(null)"},
    {"k=\"\"\"a\nb", -6, 2, "(null)"},
    {"\xEF\xBB\xBFk=1", -8, 1, "(null)"},
    {"k=\x01", -8, 1, "(null)"},
    {"k=\x7F", -8, 1, "(null)"},
    {"a=1\nk=v\x80", -8, 2, "(null)"},
};

// EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and SCOPED_TRACE names
// the row that failed.
TEST(IniParse, GoldenTable) {
    for (const ParseRow &row : kParseRows) {
        SCOPED_TRACE(row.text);
        // No row expects 99, so a parse that leaves either output unwritten fails the comparison.
        int err = 99, line = 99;
        INI *ini = ini_parse(row.text, &err, &line);
        EXPECT_EQ(err, row.err);
        EXPECT_EQ(line, row.line);
        EXPECT_EQ(dump(ini), row.dump);
        EXPECT_EQ(ini != nullptr, row.err == 1);
        // Rows that failed to parse pass null here, which ini_free must accept.
        ini_free(ini);
    }
}

// Uses the entry point that takes a length, since ini_parse gets a plain C string and could not be
// told of bytes after a NUL.
TEST(IniParse, NulBeforeTheEndIsABadSymbolNotTheEnd) {
    const char text[] = "a=1\nb=2\0c=3";
    // The lengths are spelled out because a string_view built from a bare literal stops at the
    // first NUL, which would cut off the very byte under test.
    for (std::string_view t : {std::string_view(text, sizeof text - 1), std::string_view("k=\"a\0b\"", 7),
                               std::string_view("; x\0y\nk=1", 10)}) {
        int err = 0, line = 0;
        EXPECT_EQ(pax::ini_parse_text(t.data(), t.size(), &err, &line), nullptr);
        EXPECT_EQ(err, -8);
    }
}

// Null text is a request for an empty object and reports 0 for both code and line. Empty text, by
// contrast, counts as a successful parse and reports 1 and 1 in the golden table.
TEST(IniParse, OutputsAreOptionalAndNullTextGivesNewObject) {
    INI *ini = ini_parse("[a]\nx=1", nullptr, nullptr);
    ASSERT_NE(ini, nullptr);
    EXPECT_STREQ(ini_get(ini, "A", "X", nullptr), "1");
    ini_free(ini);
    // The failure path has to cope with missing outputs as well, not just the successful one.
    EXPECT_EQ(ini_parse("[", nullptr, nullptr), nullptr);
    int err = 9, line = 9;
    ini = ini_parse(nullptr, &err, &line);
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(dump(ini), "");
    ini_free(ini);
}

TEST(IniErrstr, Table) {
    // -1 and -7 share one message: ini_read gives the first for a path it cannot read, ini_write
    // the second for one it cannot write. The codes 2 and -11 lie just outside the known range on
    // either side.
    const std::pair<int, const char *> rows[] = {
        {1, "Success"}, {0, "New INI object created"}, {-1, "Unable to open file"}, {-2, "Out of memory"},
        {-3, "Missing ']' at end of section"}, {-4, "Empty [] for section"}, {-5, "Expected an '='/':'"},
        {-6, "Expected an end of string"}, {-7, "Unable to open file"}, {-8, "Bad symbol"},
        {-9, "Expected a parameter (or section)"}, {-10, "Expected a value"}, {2, "Unknown"}, {-11, "Unknown"},
    };
    for (auto [code, text] : rows) EXPECT_STREQ(ini_errstr(code), text) << code;
}

std::string write_text(const INI *ini) {
    std::string out;
    pax::ini_write_text(*ini, out);
    return out;
}

// Each node is written before its subtrees, the greater one first. With b as root, c hangs on the
// greater side and a on the other, which gives b, c, a. Pairs without a section come before the
// sections.
TEST(IniWrite, PreOrderFollowsTheTree) {
    INI *ini = ini_parse(nullptr, nullptr, nullptr);
    ini_put(ini, nullptr, "b", "1");
    ini_put(ini, nullptr, "a", "2");
    ini_put(ini, nullptr, "c", "3");
    EXPECT_EQ(write_text(ini), "b = 1\nc = 3\na = 2\n");
    ini_put(ini, "s", "y", "4");
    EXPECT_EQ(write_text(ini), "b = 1\nc = 3\na = 2\n\n[s]\ny = 4\n");
    ini_free(ini);
}

// Names compare as text, so ParaAxis10 sorts between ParaAxis1 and ParaAxis2 and hangs on the
// other side of 2. Sections 0 to 9 form the greater chain and are written first. The walk then
// backs out from the deep end: 60 to 63 below 7, 50 to 59 below 6, and so on down to 10 to 19
// below 2.
TEST(IniWrite, SixtyFourNumberedSectionsInTreeOrder) {
    INI *ini = ini_parse(nullptr, nullptr, nullptr);
    for (int i = 0; i < 64; ++i) ini_putf(ini, ("ParaAxis" + std::to_string(i)).c_str(), "PulseMode", "%d", i);
    const int order[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  60, 61, 62, 63, 50, 51, 52, 53, 54, 55, 56, 57,
                         58, 59, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                         20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    std::string expected;
    for (int i : order) expected += "\n[ParaAxis" + std::to_string(i) + "]\nPulseMode = " + std::to_string(i) + "\n";
    EXPECT_EQ(write_text(ini), expected);
    ini_free(ini);
}

// A colon inside a word may stay bare, but a leading one would read back as a separator. Bytes
// such as \x01 or \xC3 are bad symbols in a bare word yet legal inside quotes, so they are quoted
// and written raw, while tab, newline, quote and backslash become escapes.
TEST(IniWrite, BareOnlyWhenItReadsBackAsTheSameWord) {
    const std::pair<const char *, const char *> rows[] = {
        {"1.000", "1.000"},
        {"-1000.000", "-1000.000"},
        {"0x1F", "0x1F"},
        {"a:b", "a:b"},
        {"Axis_0.x-y/z", "Axis_0.x-y/z"},
        {"", R"("")"},
        {"two words", R"("two words")"},
        {":x", R"(":x")"},
        {"a;b", R"("a;b")"},
        {"a#b", R"("a#b")"},
        {"a=b", R"("a=b")"},
        {"[x]", R"("[x]")"},
        {"it's", R"("it's")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"tab\t", R"("tab\t")"},
        {"nl\r\n", R"("nl\r\n")"},
        {"\xC3\xA9", "\"\xC3\xA9\""},
        {"\x01\x7F", "\"\x01\x7F\""},
    };
    for (auto [text, written] : rows) {
        SCOPED_TRACE(text);
        INI *ini = ini_parse(nullptr, nullptr, nullptr);
        // The same text serves as section, key and value, which shows that one quoting rule holds
        // in all three places.
        ini_put(ini, text, text, text);
        std::string w = written;
        EXPECT_EQ(write_text(ini), "\n[" + w + "]\n" + w + " = " + w + "\n");
        int err = 0;
        INI *back = ini_parse(write_text(ini).c_str(), &err, nullptr);
        EXPECT_EQ(err, 1);
        EXPECT_EQ(shape(back), shape(ini));
        ini_free(back);
        ini_free(ini);
    }
}

TEST(IniWrite, FixtureGolden) {
    const std::string dir = PAX_TEST_DATA_DIR "/ini/";
    int err = 0, line = 0;
    INI *ini = ini_read((dir + "params.ini").c_str(), &err, &line);
    ASSERT_EQ(err, 1) << line;
    EXPECT_EQ(write_text(ini), slurp(dir + "params.expected"));
    ini_free(ini);
}

// Errors met while reading a file must carry the same codes and line numbers that parsing the text
// directly would give.
TEST(IniRead, FixtureErrors) {
    const std::string dir = PAX_TEST_DATA_DIR "/ini/";
    const struct {
        const char *file;
        int err, line;
    } rows[] = {{"bom.ini", -8, 1}, {"bad_section.ini", -3, 5}, {"unclosed_value.ini", -6, 3}};
    for (const auto &row : rows) {
        int err = 0, line = 0;
        EXPECT_EQ(ini_read((dir + row.file).c_str(), &err, &line), nullptr) << row.file;
        EXPECT_EQ(err, row.err) << row.file;
        EXPECT_EQ(line, row.line) << row.file;
    }
}

// --- round trip -----------------------------------------------------------

std::string random_text(std::mt19937 &rng) {
    // Mixes separators, quotes, comment starters, line ends, control bytes and high bytes with
    // ordinary characters. NUL is absent because ini_put takes C strings and would see a shorter
    // text.
    static const char kBytes[] = {'a', 'Z', '0', '9', '.', '-', '_', ':', ' ', '"', '\'', ';', '#', '=', '[', ']',
                                  '\\', '\n', '\r', '\t', '\v', '\x01', '\x7F', '\x80', '\xC3', '\xFF', 'x', 'K'};
    std::uniform_int_distribution<int> length(0, 7), pick(0, sizeof kBytes - 1), plain(0, 2);
    std::string text;
    int n = length(rng);
    // About one character in three comes from the whole byte list and the rest from 'a' to 'f'.
    // Short texts over few letters make repeated names likely, so some puts replace a value
    // instead of adding a pair.
    for (int i = 0; i < n; ++i) text += plain(rng) == 0 ? kBytes[pick(rng)] : static_cast<char>('a' + pick(rng) % 6);
    return text;
}

// Writing in pre-order puts each parent ahead of its children, so inserting the pairs again in
// that order rebuilds the same tree. That is why the second write must match the first byte for
// byte.
TEST(IniRoundTrip, ParseOfWriteGivesBackTheObject) {
    // A fixed seed makes a failing round come up again on the next run.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 400; ++round) {
        INI *ini = ini_parse(nullptr, nullptr, nullptr);
        std::uniform_int_distribution<int> count(0, 12), where(0, 4);
        for (int i = count(rng); i > 0; --i) {
            // Drawing the three texts in separate statements fixes their order. As arguments of
            // one call they could be evaluated in any order, and the same seed would then give
            // different data.
            std::string section = random_text(rng);
            std::string key = random_text(rng);
            std::string value = random_text(rng);
            // About one pair in five goes outside the sections; its section text is drawn all the
            // same and left unused.
            ASSERT_EQ(ini_put(ini, where(rng) == 0 ? nullptr : section.c_str(), key.c_str(), value.c_str()), 1);
        }
        std::string text = write_text(ini);
        int err = 0, line = 0;
        INI *back = ini_parse(text.c_str(), &err, &line);
        ASSERT_EQ(err, 1) << "round " << round << " line " << line << "\n" << text;
        EXPECT_EQ(shape(back), shape(ini)) << text;
        EXPECT_EQ(write_text(back), text);
        ini_free(back);
        ini_free(ini);
    }
}

// --- deep trees -------------------------------------------------------------

std::string sorted_text(int keys, bool descending) {
    // The layout is exactly what the writer produces, blank line first, so the caller can compare
    // the written result with this text directly.
    std::string text = "\n[s]\n";
    char line[64];
    for (int i = 0; i < keys; ++i) {
        int n = descending ? keys - 1 - i : i;
        // snprintf has filled the buffer by the time append reads it, since arguments are
        // evaluated before the call. Its result is the length without the terminator, 13 for
        // "k0000005 = 5\n". Zero padding makes text order equal numeric order.
        text.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "k%07d = %d\n", n, n)));
    }
    return text;
}

// Sorted input turns the tree into a single chain, on the greater side when ascending and on the
// other side when descending. A walk that recursed once per node would go 200000 calls deep.
// Pre-order over a chain is insertion order, so the output equals the input in both directions.
TEST(IniDeep, TwoHundredThousandSortedKeysParseWriteAndFree) {
    for (bool descending : {false, true}) {
        const std::string text = sorted_text(200000, descending);
        int err = 0, line = 0;
        INI *ini = ini_parse(text.c_str(), &err, &line);
        ASSERT_EQ(err, 1);
        // Two newlines come from the heading and 200000 from the keys, and counting starts at 1.
        EXPECT_EQ(line, 200003);
        EXPECT_STREQ(ini_get(ini, "s", "k0000000", nullptr), "0");
        EXPECT_STREQ(ini_get(ini, "S", "K0123456", nullptr), "123456");
        EXPECT_STREQ(ini_get(ini, "s", "k0199999", nullptr), "199999");
        EXPECT_EQ(ini_get(ini, "s", "k0200000", nullptr), nullptr);
        EXPECT_EQ(write_text(ini), text);
        ini_free(ini);
    }
}

// Six-digit numbers keep the section names in sorted order, so this time the tree of sections is
// the deep one. The text is already in the writer's form and must come back unchanged from the
// file.
TEST(IniDeep, SortedSectionsAndFileWrite) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 30000; ++i) text += "\n[s" + std::to_string(100000 + i) + "]\nk = " + std::to_string(i) + "\n";
    INI *ini = ini_parse(text.c_str(), nullptr, nullptr);
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(ini_has_section(ini, "S129999"), 1);
    EXPECT_EQ(ini_has_section(ini, "s130000"), 0);
    ASSERT_EQ(ini_write(ini, dir.file("deep.ini").c_str()), 1);
    EXPECT_EQ(slurp(dir.file("deep.ini")), text);
    ini_free(ini);
}

// An independent plain binary search tree to hold the store's trees against.
struct RefTree {
    struct Node {
        std::string key, value;
        // Indices into nodes, with -1 for no child. Unlike pointers they stay valid when the
        // vector grows. The greater side takes keys that compare greater, the other side takes
        // smaller and equal ones.
        int greater = -1, other = -1;
    };
    std::vector<Node> nodes;

    // Orders keys without regard to ASCII case. Where one key is a prefix of the other the shorter
    // comes first: "ab" against "abc" stops at i = 2 and returns 0 - 1 = -1.
    static int compare(const std::string &a, const std::string &b) {
        for (std::size_t i = 0;; ++i) {
            if (i == a.size() || i == b.size()) return (i < a.size()) - (i < b.size());
            // Bytes compare as signed, so those from 0x80 up sort before ASCII: 0xC3 counts as -61
            // and comes ahead of 'a'.
            auto fold = [](char c) { return static_cast<signed char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
            if (fold(a[i]) != fold(b[i])) return fold(a[i]) - fold(b[i]);
        }
    }
    // Equal keys are added as further nodes, not merged. They go to the other side, below the
    // earlier one, just as repeated keys in a parsed text are kept.
    void insert(const std::string &key, const std::string &value) {
        // The node is appended before the descent starts, because push_back may move the vector
        // and would leave the link reference below dangling.
        nodes.push_back({key, value});
        int n = static_cast<int>(nodes.size()) - 1;
        if (n == 0) return;
        for (int at = 0;;) {
            int &link = compare(nodes[at].key, key) < 0 ? nodes[at].greater : nodes[at].other;
            if (link < 0) {
                link = n;
                return;
            }
            at = link;
        }
    }
    // Stops at the topmost match, which is the first one inserted, since later equal keys sit
    // beneath it. The pointer returned leads into the vector and is good only until the next
    // insert.
    const Node *find(const std::string &key) const {
        for (int at = nodes.empty() ? -1 : 0; at >= 0;) {
            int c = compare(nodes[at].key, key);
            if (c == 0) return &nodes[at];
            at = c < 0 ? nodes[at].greater : nodes[at].other;
        }
        return nullptr;
    }
};

// Walks both trees side by side (no recursion: they are deep).
void expect_same_tree(const INI_PAIR *root, const RefTree &ref) {
    std::vector<std::pair<const INI_PAIR *, int>> stack{{root, ref.nodes.empty() ? -1 : 0}};
    std::size_t seen = 0;
    while (!stack.empty()) {
        auto [node, at] = stack.back();
        stack.pop_back();
        // Both trees must end at the same places. A failed ASSERT leaves only this function, so
        // the calling test carries on.
        ASSERT_EQ(node == nullptr, at < 0);
        if (!node) continue;
        ++seen;
        ASSERT_EQ(node->key, ref.nodes[at].key);
        ASSERT_EQ(node->value, ref.nodes[at].value);
        // The greater child is pushed last and so popped first, which makes the visit follow the
        // order in which the writer emits pairs.
        stack.emplace_back(node->other, ref.nodes[at].other);
        stack.emplace_back(node->greater, ref.nodes[at].greater);
    }
    EXPECT_EQ(seen, ref.nodes.size());
}

// Feeds the same keys in the same order to the store and to the plain tree, then compares them
// node by node. An index may speed up the search but must not change where a pair hangs or which
// duplicate a lookup finds.
TEST(IniDeep, IndexedTreeKeepsThePlainTreeShapeAndLookups) {
    std::mt19937 rng(7);
    RefTree ref;
    std::string text;
    std::vector<std::string> keys;
    auto add = [&](std::string key) {
        // The value is the insertion number, so nodes with equal keys can still be told apart.
        std::string value = std::to_string(ref.nodes.size());
        ref.insert(key, value);
        text += key + " = " + value + "\n";
        keys.push_back(key);
    };
    for (int run = 0; run < 60; ++run) {
        int len = std::uniform_int_distribution<int>(1, 120)(rng);
        int base = std::uniform_int_distribution<int>(0, 2000)(rng);
        // Ascending, descending, random, random with repeats of earlier keys,
        // and ascending with each key twice in a row in two spellings.
        int kind = run % 5;
        for (int i = 0; i < len; ++i) {
            // Kind 1 can run below zero: base 3 at i = 5 gives "k-2", which is still a bare word.
            // Kind 4 halves i, so base 40 yields k40, K40, k41, K41.
            int n = kind == 0 ? base + i
                  : kind == 1 ? base - i
                  : kind == 4 ? base + i / 2
                              : std::uniform_int_distribution<int>(0, 2000)(rng);
            std::string key = (kind == 3 || (kind == 4 && i % 2) ? "K" : "k") + std::to_string(n);
            // Every third key of a kind 3 run repeats one chosen from all runs so far, which
            // spreads duplicates over distant parts of the tree.
            if (kind == 3 && !keys.empty() && i % 3 == 0) key = keys[rng() % keys.size()];
            add(key);
        }
    }
    INI *ini = ini_parse(text.c_str(), nullptr, nullptr);
    ASSERT_NE(ini, nullptr);
    // Without an index the comparisons below would exercise only the plain walk and prove nothing
    // about indexed trees.
    ASSERT_NE(ini->pairs.index, nullptr) << "the runs should be deep enough to index";
    expect_same_tree(ini->pairs.root, ref);
    // Updates through the index land where the plain walk would put them.
    for (int i = 0; i < 500; ++i) {
        // Runs from 3000 to 3352, above the keys of the earlier runs, and meets itself again: i =
        // 1 and i = 350 both give k3007.
        std::string key = "k" + std::to_string(3000 + i % 50 * 7 + i / 50);
        // ini_put replaces an existing key whereas RefTree::insert would add a second node, so the
        // reference grows only for new keys. On a repeat the value already held is put back, and
        // the two trees stay equal.
        if (!ref.find(key)) ref.insert(key, "p" + std::to_string(i));
        ASSERT_EQ(ini_put(ini, nullptr, key.c_str(), ref.find(key)->value.c_str()), 1);
    }
    expect_same_tree(ini->pairs.root, ref);
    // The range covers keys from the runs, keys from the updates and gaps between them. The null
    // default matters: a missing key looked up with a real default would be added to the tree.
    for (int n = 0; n < 3600; n += 3) {
        for (std::string key : {"k" + std::to_string(n), "K" + std::to_string(n)}) {
            const RefTree::Node *want = ref.find(key);
            const char *got = ini_get(ini, nullptr, key.c_str(), nullptr);
            ASSERT_EQ(got == nullptr, want == nullptr) << key;
            if (want) {
                EXPECT_EQ(got, want->value) << key;
            }
        }
    }
    ini_free(ini);
}

// --- lookup and update ----------------------------------------------------

TEST(IniGetPut, CaseInsensitiveLookupFindsTheFirstOccurrence) {
    // Parsing keeps both spellings as separate pairs, and a lookup answers with the first one.
    INI *ini = ini_parse("[Axis0]\nspeed = 10\nSPEED = 20\n", nullptr, nullptr);
    EXPECT_STREQ(ini_get(ini, "axis0", "Speed", nullptr), "10");
    EXPECT_EQ(ini_has_section(ini, "AXIS0"), 1);
    EXPECT_EQ(ini_has_section(ini, "Axis1"), 0);
    EXPECT_EQ(ini_has_section(ini, nullptr), 0);
    EXPECT_EQ(ini_has_section(nullptr, "Axis0"), 0);
    ini_free(ini);
}

TEST(IniGetPut, DefaultIsStoredAndWritten) {
    INI *ini = ini_parse("a = 1\n", nullptr, nullptr);
    const char def[] = "7";
    // The lookup hands back the caller's own pointer, hence the pointer comparison, and also
    // stores the default, creating section and key as needed. With a null default, as on the next
    // line, nothing is added.
    EXPECT_EQ(ini_get(ini, "s", "k", def), def);
    EXPECT_EQ(ini_get(ini, nullptr, "missing", nullptr), nullptr);
    EXPECT_EQ(write_text(ini), "a = 1\n\n[s]\nk = 7\n");
    EXPECT_STREQ(ini_get(ini, "S", "K", nullptr), "7");
    EXPECT_EQ(ini_get(nullptr, "s", "k", def), def);
    EXPECT_EQ(ini_get(ini, "s", nullptr, def), def);
    ini_free(ini);
}

TEST(IniGetPut, ReplaceKeepsKeySpellingAndHandlesAnyLength) {
    INI *ini = ini_parse("[S]\nSpeed = 10\n", nullptr, nullptr);
    const std::string long_value(5000, 'x');
    // The values go from short to very long, to empty and to medium, so a replacement has to work
    // whether the new text is longer or shorter than the old.
    for (const char *value : {"7", long_value.c_str(), "", "12345"}) {
        ASSERT_EQ(ini_put(ini, "s", "speed", value), 1);
        EXPECT_STREQ(ini_get(ini, "S", "SPEED", nullptr), value);
    }
    // The value handed back may be stored again, even over itself.
    const char *own = ini_get(ini, "s", "speed", nullptr);
    EXPECT_EQ(ini_put(ini, "s", "other", own), 1);
    // The new value lies inside the one being replaced, so it has to be copied before the old text
    // is released or overwritten.
    EXPECT_EQ(ini_put(ini, "s", "speed", own + 1), 1);
    EXPECT_EQ(write_text(ini), "\n[S]\nSpeed = 2345\nother = 12345\n");
    ini_free(ini);
}

TEST(IniGetPut, NullArgumentsAreRefused) {
    INI *ini = ini_parse(nullptr, nullptr, nullptr);
    EXPECT_EQ(ini_put(nullptr, "s", "k", "v"), 0);
    EXPECT_EQ(ini_put(ini, "s", nullptr, "v"), 0);
    EXPECT_EQ(ini_put(ini, "s", "k", nullptr), 0);
    EXPECT_EQ(ini_putf(ini, "s", "k", nullptr), 0);
    // A refused call leaves no trace, not even an empty section "s".
    EXPECT_EQ(write_text(ini), "");
    ini_free(nullptr);
    ini_free(ini);
}

TEST(IniGetPut, PutfFormatsAndCutsAt1023) {
    INI *ini = ini_parse(nullptr, nullptr, nullptr);
    EXPECT_EQ(ini_putf(ini, "s", "k", "%d/%.3f/%s", 42, 1.25, "x"), 1);
    EXPECT_STREQ(ini_get(ini, "s", "k", nullptr), "42/1.250/x");
    // The format yields 1999 spaces and then the digit. The cut at 1023 characters drops the
    // digit, yet the call still reports success.
    EXPECT_EQ(ini_putf(ini, "s", "long", "%2000d", 1), 1);
    EXPECT_EQ(std::strlen(ini_get(ini, "s", "long", nullptr)), 1023u);
    ini_free(ini);
}

// --- files ------------------------------------------------------------------

TEST(IniFiles, ReadMissingNullAndDirectory) {
    TempDir dir;
    int err = 9, line = 9;
    INI *ini = ini_read(dir.file("none.ini").c_str(), &err, &line);
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(line, 1);
    ini_free(ini);
    ini = ini_read(nullptr, &err, &line);
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(line, 0);
    ini_free(ini);
    EXPECT_EQ(ini_read(dir.path.c_str(), &err, &line), nullptr);
    EXPECT_EQ(err, -1);
    EXPECT_EQ(line, 0);
}

// The code is 1 for a file that was read, 0 for one that does not exist and -1 for a failure. The
// caller owns the buffer and releases it with free.
TEST(IniFiles, MyReadfileReportsWhatHappened) {
    TempDir dir;
    spit(dir.file("a"), std::string("x\0y", 3));
    int err = 9;
    char *buf = my_readfile(dir.file("a").c_str(), &err);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(err, 1);
    // Compares four bytes: the three of the file, including its embedded NUL, and the terminator
    // added after them.
    EXPECT_EQ(std::memcmp(buf, "x\0y\0", 4), 0);
    std::free(buf);
    EXPECT_EQ(my_readfile(dir.file("none").c_str(), &err), nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(my_readfile(dir.path.c_str(), &err), nullptr);
    EXPECT_EQ(err, -1);
    EXPECT_EQ(my_readfile(nullptr, nullptr), nullptr);
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. If stat fails,
// the zeroed structure makes the result 0.
mode_t mode_of(const std::string &path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(IniFiles, WriteReplacesWholeAndKeepsPermissions) {
    TempDir dir;
    INI *ini = ini_parse("[s]\nk = v\n", nullptr, nullptr);
    const std::string path = dir.file("a.ini");
    // The mask makes the mode of a new file predictable: 0666 without 027 is 0640. It belongs to
    // the whole process, so it is put back right after the write.
    mode_t old_mask = umask(027);
    EXPECT_EQ(ini_write(ini, path.c_str()), 1);
    umask(old_mask);
    EXPECT_EQ(slurp(path), "\n[s]\nk = v\n");
    EXPECT_EQ(mode_of(path), 0640u);
    // 0604 differs from what the mask would give a new file, so finding it again after the write
    // shows that the mode was carried over from the old one.
    chmod(path.c_str(), 0604);
    ini_put(ini, "s", "k", "w");
    EXPECT_EQ(ini_write(ini, path.c_str()), 1);
    EXPECT_EQ(slurp(path), "\n[s]\nk = w\n");
    EXPECT_EQ(mode_of(path), 0604u);
    // Giving a file to another user normally needs root, so the ownership check is left out for
    // other users.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        EXPECT_EQ(ini_write(ini, path.c_str()), 1);
        struct stat owned {};
        stat(path.c_str(), &owned);
        EXPECT_EQ(owned.st_uid, 65534u);
        EXPECT_EQ(owned.st_gid, 65534u);
    }
    // Through a link the target is replaced and the link kept.
    const std::string link = dir.file("link.ini");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    ini_put(ini, "s", "k", "x");
    EXPECT_EQ(ini_write(ini, link.c_str()), 1);
    EXPECT_EQ(slurp(path), "\n[s]\nk = x\n");
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report the regular file behind it.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // No temporary file is left behind.
    std::size_t entries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path)) entries += entry.exists() ? 1 : 0;
    // The two entries are a.ini and the link to it.
    EXPECT_EQ(entries, 2u);
    ini_free(ini);
}

TEST(IniFiles, WriteFailuresReturnMinus7AndKeepTheOldFile) {
    TempDir dir;
    INI *ini = ini_parse("k = v\n", nullptr, nullptr);
    EXPECT_EQ(ini_write(ini, dir.file("no/such/dir.ini").c_str()), -7);
    EXPECT_EQ(ini_write(ini, dir.path.c_str()), -7);
    // The device could be opened for writing, but it is not a regular file that can be replaced,
    // so it is refused.
    EXPECT_EQ(ini_write(ini, "/dev/null"), -7);
    EXPECT_EQ(ini_write(nullptr, dir.file("x.ini").c_str()), -7);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.ini")));

    // A file size limit makes the data write itself fail half-way.
    const std::string path = dir.file("keep.ini");
    spit(path, "old = 1\n");
    for (int i = 0; i < 1000; ++i) ini_putf(ini, "s", ("k" + std::to_string(i)).c_str(), "%d", i);
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Only the soft limit is lowered. With the hard limit untouched, an unprivileged process may
    // raise the soft one again afterwards.
    small.rlim_cur = 64;
    // By default SIGXFSZ ends the process. Once it is ignored, the write past the limit fails with
    // an error that ini_write can report.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit is restored, because a failure message
    // written to a log file would itself run into the 64-byte limit.
    int result = ini_write(ini, path.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(result, -7);
    EXPECT_EQ(slurp(path), "old = 1\n");
    std::size_t entries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path)) entries += entry.exists() ? 1 : 0;
    // Only keep.ini remains, so the failed write has cleaned up its partial output.
    EXPECT_EQ(entries, 1u);
    ini_free(ini);
}

TEST(IniFiles, WriteWithoutPathGoesToStandardOutput) {
    INI *ini = ini_parse("b=1\na=2\n[x]\nk=\"two words\"", nullptr, nullptr);
    testing::internal::CaptureStdout();
    // The result is checked after the capture has ended; a failure message printed before that
    // would land in the captured text.
    int result = ini_write(ini, nullptr);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "b = 1\na = 2\n\n[x]\nk = \"two words\"\n");
    EXPECT_EQ(result, 1);
    ini_free(ini);
}

}  // namespace
