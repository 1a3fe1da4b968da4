// Profile calls, the line-based reader and writer with their printed
// diagnostics, and the exported text routines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pax/pax_ini.h"
#include "support/profile.h"
#include "test_ini_util.h"

using ini_test::slurp;
using ini_test::spit;
using ini_test::TempDir;

namespace {

// --- profile calls ----------------------------------------------------------

TEST(IniProfile, WriteCreatesTheFileAndKeepsTheRest) {
    TempDir dir;
    const std::string path = dir.file("para.ini");
    EXPECT_EQ(WritePrivateProfileInt("ParaAxis0", "PulseMode", 3, path.c_str()), 1);
    // A new section is written with a blank line before it, even when it is the first thing in the
    // file.
    EXPECT_EQ(slurp(path), "\n[ParaAxis0]\nPulseMode = 3\n");
    EXPECT_EQ(WritePrivateProfileDouble("ParaAxis0", "Tacc", path.c_str(), 0.0105), 1);
    EXPECT_EQ(WritePrivateProfileString(nullptr, "Top", "two words", path.c_str()), 1);
    EXPECT_EQ(WritePrivateProfileInt("paraaxis0", "pulsemode", -7, path.c_str()), 1);
    // The call without a section put its key ahead of the first header, and the text was quoted
    // because it holds a blank. Names match without regard to case, so the last write replaced the
    // value of PulseMode and kept the spelling already in the file. Doubles are stored with three
    // decimals, which turns 0.0105 into 0.011.
    EXPECT_EQ(slurp(path), "Top = \"two words\"\n\n[ParaAxis0]\nPulseMode = -7\nTacc = 0.011\n");
}

TEST(IniProfile, WriteRefusals) {
    TempDir dir;
    const std::string bad = dir.file("bad.ini");
    spit(bad, "[ParaAxis0\nx=1\n");
    // The header lacks its closing bracket, so the existing text cannot be parsed. The write must
    // then leave the file as it was; saving a partly read file would lose the rest of its
    // contents.
    EXPECT_EQ(WritePrivateProfileInt("ParaAxis0", "PulseMode", 3, bad.c_str()), -3);
    EXPECT_EQ(slurp(bad), "[ParaAxis0\nx=1\n");
    // Different failures keep different codes: -1 for a path that is a directory, -7 for a file
    // whose parent directory does not exist. Missing arguments give 0, so callers have to test for
    // 1 and not just for a negative value.
    EXPECT_EQ(WritePrivateProfileInt("s", "k", 1, dir.path.c_str()), -1);
    EXPECT_EQ(WritePrivateProfileInt("s", "k", 1, dir.file("no/dir.ini").c_str()), -7);
    EXPECT_EQ(WritePrivateProfileString("s", "k", "v", nullptr), 0);
    EXPECT_EQ(WritePrivateProfileString("s", nullptr, "v", bad.c_str()), 0);
    EXPECT_EQ(WritePrivateProfileString("s", "k", nullptr, bad.c_str()), 0);
    EXPECT_EQ(slurp(bad), "[ParaAxis0\nx=1\n");
}

TEST(IniProfile, GetString) {
    TempDir dir;
    const std::string path = dir.file("a.ini");
    spit(path, "top = 1\n[S]\nname = \"long value\"\n");
    char buf[32] = "untouched";
    // Section and key are found in spite of their different case, and the quotes around the stored
    // value are removed before it is copied.
    EXPECT_EQ(GetPrivateProfileStringA("s", "NAME", "d", buf, sizeof buf, path.c_str()), 1);
    EXPECT_STREQ(buf, "long value");
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, "top", "d", buf, sizeof buf, path.c_str()), 1);
    EXPECT_STREQ(buf, "1");
    EXPECT_EQ(GetPrivateProfileStringA("s", "missing", "dflt", buf, sizeof buf, path.c_str()), 1);
    EXPECT_STREQ(buf, "dflt");
    // Without a default, a missing key yields an empty string, so the buffer is still written and
    // its old contents are gone.
    EXPECT_EQ(GetPrivateProfileStringA("s", "missing", nullptr, buf, sizeof buf, path.c_str()), 1);
    EXPECT_STREQ(buf, "");
    // The size includes the terminator, so 5 leaves room for four characters. The result is still
    // 1, which means a caller cannot tell from it that the value was cut.
    EXPECT_EQ(GetPrivateProfileStringA("s", "name", "d", buf, 5, path.c_str()), 1);
    EXPECT_STREQ(buf, "long");
    std::strcpy(buf, "untouched");
    // With a size of 0 there is no room even for the terminator, so the buffer must stay untouched
    // although the call reports 1.
    EXPECT_EQ(GetPrivateProfileStringA("s", "name", "d", buf, 0, path.c_str()), 1);
    EXPECT_STREQ(buf, "untouched");
    // The default is not written to the file.
    EXPECT_EQ(slurp(path), "top = 1\n[S]\nname = \"long value\"\n");
    // A file that does not exist is treated like a missing key: the default is delivered and the
    // call succeeds.
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "d", buf, sizeof buf, dir.file("none.ini").c_str()), 1);
    EXPECT_STREQ(buf, "d");

    spit(path, "k = two words\n");
    std::strcpy(buf, "untouched");
    // Two words without quotes are a syntax error. In that case not even the default is copied, so
    // the buffer holds what it held before and the caller must look at the result first.
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, "k", "d", buf, sizeof buf, path.c_str()), -5);
    EXPECT_STREQ(buf, "untouched");
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, "k", "d", buf, sizeof buf, dir.path.c_str()), -1);
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, "k", "d", buf, sizeof buf, nullptr), 0);
    EXPECT_STREQ(buf, "untouched");
}

TEST(IniProfile, GetInt) {
    TempDir dir;
    const std::string path = dir.file("a.ini");
    spit(path, "[s]\nhex = 0x1F\nHEX2 = 0X10\nneg = -12\ntext = abc\nbig = 0xFFFFFFFF\n");
    // A value that is present but not a number gives 0; the default of 77 is kept for a key that
    // is absent. Both 0x and 0X are read as hexadecimal. The largest row, 0xFFFFFFFF, needs a long
    // wider than 32 bits to come back as 4294967295 instead of a negative number.
    const struct {
        const char *key;
        long want;
    } rows[] = {{"hex", 31}, {"hex2", 16}, {"neg", -12}, {"text", 0}, {"big", 4294967295L}, {"missing", 77}};
    for (const auto &row : rows) EXPECT_EQ(GetPrivateProfileInt("s", row.key, 77, path.c_str()), row.want) << row.key;
    spit(path, "[s\nhex = 0x1F\n");
    // The key is there, but the broken header spoils the whole file, so the default comes back.
    // Unlike the string call, this one has no separate result in which to report the failure.
    EXPECT_EQ(GetPrivateProfileInt("s", "hex", 77, path.c_str()), 77);
    EXPECT_EQ(GetPrivateProfileInt("s", "hex", -5, nullptr), -5);
}

TEST(IniProfile, GetDoubleAndTheThreeDecimalDefault) {
    TempDir dir;
    const std::string path = dir.file("a.ini");
    spit(path, "[s]\nv = 1.250\nsci = 2e3\n");
    EXPECT_DOUBLE_EQ(GetPrivateProfileDouble("s", "v", path.c_str(), 9.0), 1.25);
    EXPECT_DOUBLE_EQ(GetPrivateProfileDouble("s", "sci", path.c_str(), 9.0), 2000.0);
    // The default passes through the same three-decimal text as a stored value: 0.0004 becomes
    // 0.000 and comes back as 0, and 2.0006 comes back as 2.001. A caller cannot rely on getting
    // its default back unchanged.
    EXPECT_EQ(GetPrivateProfileDouble("s", "missing", path.c_str(), 0.0004), 0.0);
    EXPECT_DOUBLE_EQ(GetPrivateProfileDouble("s", "missing", path.c_str(), 2.0006), 2.001);
    // Very large values are neither cut on the way out nor on the way back.
    EXPECT_EQ(GetPrivateProfileDouble("s", "missing", path.c_str(), 1e300), 1e300);
    // In fixed notation this number has 301 digits before the decimal point, so any text buffer on
    // the way must have room for them. Comparing exactly shows that no digit was lost.
    ASSERT_EQ(WritePrivateProfileDouble("s", "huge", path.c_str(), -1.5e300), 1);
    EXPECT_EQ(GetPrivateProfileDouble("s", "huge", path.c_str(), 0.0), -1.5e300);
}

// Switches the whole process to a locale that writes 1,5 for 1.5 and reports whether that worked.
// On success the locale stays set, and LOCPATH may be set as well, so the caller has to undo both.
// A locale built here lives in dir.
bool decimal_comma_locale(const TempDir &dir) {
    // setlocale returns null when the name is not available. The separator is checked as well,
    // because a locale that loads but uses a point would make the test prove nothing.
    auto comma = [](const char *name) {
        return std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',';
    };
    if (comma("de_DE.UTF-8")) return true;
    // Build one from the system's locale sources when none is installed.
    const std::string command = "localedef -i de_DE -f UTF-8 " + dir.path + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    // The C library looks in this directory for the locale that was just built, which is why the
    // second attempt under the same name can succeed.
    setenv("LOCPATH", dir.path.c_str(), 1);
    return comma("de_DE.UTF-8");
}

TEST(IniProfile, NumbersIgnoreTheApplicationLocale) {
    TempDir dir;
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!decimal_comma_locale(dir)) GTEST_SKIP() << "no locale with a decimal comma can be had";
    const std::string path = dir.file("a.ini");
    // These calls run while the decimal comma is in force. A plain strtod would stop at the point
    // in 1.500 and return 1, and a plain printf would write 1,500 to the file.
    EXPECT_EQ(WritePrivateProfileDouble("s", "v", path.c_str(), 1.5), 1);
    EXPECT_DOUBLE_EQ(GetPrivateProfileDouble("s", "v", path.c_str(), 0.0), 1.5);
    EXPECT_DOUBLE_EQ(GetPrivateProfileDouble("s", "missing", path.c_str(), 2.25), 2.25);
    // Restored before the final check because the locale belongs to the process and would carry
    // over into later tests.
    std::setlocale(LC_ALL, saved.c_str());
    unsetenv("LOCPATH");
    EXPECT_EQ(slurp(path), "\n[s]\nv = 1.500\n");
}

TEST(IniProfile, CallsOnDifferentFilesRunInParallel) {
    TempDir dir;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing t while the
        // thread runs. The directory can be captured by reference, since the threads are joined
        // before it goes out of scope.
        threads.emplace_back([&dir, t] {
            const std::string path = dir.file("t" + std::to_string(t) + ".ini");
            for (int i = 0; i < 50; ++i) {
                WritePrivateProfileInt("s", ("k" + std::to_string(i)).c_str(), i * t, path.c_str());
                char buf[16];
                GetPrivateProfileStringA("s", "k0", "x", buf, sizeof buf, path.c_str());
            }
        });
    }
    for (auto &thread : threads) thread.join();
    // Each file must hold its own thread's last value, such as 49 * 3 = 147 for thread 3. Mixed-up
    // files or a lost write would show as another number or as the default of -1.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(GetPrivateProfileInt("s", "k49", -1, dir.file("t" + std::to_string(t) + ".ini").c_str()), 49 * t);
}

// --- line-based calls -------------------------------------------------------

struct Printed {
    int result;
    std::string out;
};

// Runs a call and returns its result together with what it printed. The flush matters because text
// still waiting in the C library's buffer would otherwise be missing from the captured output.
template <class Fn>
Printed capture(Fn fn) {
    testing::internal::CaptureStdout();
    int result = fn();
    std::fflush(stdout);
    return {result, testing::internal::GetCapturedStdout()};
}

TEST(IniLines, ReadFindsTheExactKeyAndTheLastLineWins) {
    TempDir dir;
    const std::string path = dir.file("a.ini");
    // The text holds traps for a loose match: SpeedMax begins with the wanted key, a bare Speed
    // has no equals sign, and the same keys occur in other sections. Line ends are mixed, and one
    // value has a carriage return in its middle.
    spit(path, "; head\n\n[Other]\nSpeed=1\n[Axis]\nSpeedMax=5\nSpeed=7\r\nSpeed\nAcc = 2\n[Next]\nAcc=3\n[Cr]\nv=1\r2\r\n");
    char value[16] = "x";
    EXPECT_EQ(IniReadStringValue("Axis", "Speed", nullptr, value, sizeof value, path.c_str()), 1);
    EXPECT_STREQ(value, "7");
    EXPECT_EQ(IniReadStringValue("Axis", "Acc", nullptr, value, sizeof value, path.c_str()), 1);
    // Blanks before the equals sign are ignored, but those after it belong to the value, so the
    // result starts with a blank. The profile calls differ, since they return 1 for a key written
    // as "top = 1".
    EXPECT_STREQ(value, " 2");
    // This variant takes the section with its brackets, while IniReadStringValue takes the bare
    // name.
    EXPECT_EQ(IniReadValue("[Other]", "Speed", nullptr, value, sizeof value, path.c_str()), 1);
    EXPECT_STREQ(value, "1");
    EXPECT_EQ(IniReadStringValue("Axis", "SpeedMax", nullptr, value, 2, path.c_str()), 1);
    EXPECT_STREQ(value, "5");
    EXPECT_EQ(IniReadStringValue("Axis", "SpeedMax", nullptr, value, 1, path.c_str()), 1);
    EXPECT_STREQ(value, "");
    // The value ends at the first carriage return, so the 2 after it is dropped together with the
    // line end.
    EXPECT_EQ(IniReadStringValue("Cr", "v", nullptr, value, sizeof value, path.c_str()), 1);
    EXPECT_STREQ(value, "1");
}

TEST(IniLines, ReadsWholeLongLinesWithinTheSize) {
    TempDir dir;
    const std::string path = dir.file("a.ini");
    // The header is 302 characters long and the value 1000, so a reader with a short fixed line
    // buffer would split them and miss the section or cut the value. With a size of 11, ten
    // characters and the terminator fit.
    const std::string long_value(1000, 'v');
    spit(path, "[" + std::string(300, 's') + "]\nk=" + long_value + "\n");
    std::vector<char> value(2000);
    EXPECT_EQ(IniReadStringValue(std::string(300, 's').c_str(), "k", nullptr, value.data(), 2000, path.c_str()), 1);
    EXPECT_EQ(std::string(value.data()), long_value);
    EXPECT_EQ(IniReadStringValue(std::string(300, 's').c_str(), "k", nullptr, value.data(), 11, path.c_str()), 1);
    EXPECT_EQ(std::string(value.data()), std::string(10, 'v'));
}

TEST(IniLines, ReadDiagnostics) {
    TempDir dir;
    const std::string path = dir.file("a.ini");
    spit(path, "[Axis]\nSpeed=7\n[Next]\nAcc=3\n");
    char value[16] = "keep";
    const std::string missing = dir.file("none.ini");
    // Each row is a failing read with the exact text it prints. Acc does exist under the next
    // header, so the first row shows that the search ends where the section ends. The last row, a
    // key containing a line break, fails without printing anything.
    const struct {
        std::function<int()> call;
        std::string printed;
    } rows[] = {
        {[&] { return IniReadStringValue("Axis", "Acc", nullptr, value, 16, path.c_str()); }, "No key = Acc\n"},
        {[&] { return IniReadStringValue("Nope", "Acc", nullptr, value, 16, path.c_str()); }, "No section = [Nope]\n"},
        {[&] { return IniReadStringValue("Axis", "Speed", nullptr, value, 16, missing.c_str()); },
         "src/IniFile: Open file " + missing + " failed.\n"},
        {[&] { return IniReadStringValue(nullptr, "Speed", nullptr, value, 16, path.c_str()); },
         "IniReadStringValue: input parameter(s) is NULL!\n"},
        {[&] { return IniReadStringValue("Axis", "Speed", nullptr, nullptr, 16, path.c_str()); },
         "IniReadStringValue: input parameter(s) is NULL!\n"},
        {[&] { return IniReadValue("[Axis]", "Speed", nullptr, value, 16, nullptr); },
         "IniReadValue: input parameter(s) is NULL!\n"},
        {[&] { return IniReadStringValue("Axis", "Spe\ned", nullptr, value, 16, path.c_str()); }, ""},
    };
    for (const auto &row : rows) {
        Printed got = capture(row.call);
        EXPECT_EQ(got.result, 0);
        EXPECT_EQ(got.out, row.printed);
    }
    // None of the failing calls may write to the buffer, not even a terminator, so a caller can
    // fill in its own default beforehand.
    EXPECT_STREQ(value, "keep");
}

TEST(IniLines, WriteRewritesOnlyTheExactKeyLine) {
    TempDir dir;
    const std::string path = dir.file("a.ini");
    spit(path, "[Other]\r\nSpeed=1\r\n[Axis]\r\nSpeedMax=5\r\nSpeed = 7\r\nSpeed=8\r\n; note\r\n[Next]\nSpeed=3");
    // A mode other than the common 0644 is set on purpose, so that a rewrite which creates a fresh
    // file with default permissions would normally be noticed.
    chmod(path.c_str(), 0640);
    Printed got = capture([&] { return IniWriteStringValue("Axis", "Speed", "9", path.c_str()); });
    EXPECT_EQ(got.result, 1);
    EXPECT_EQ(got.out, "Speed=9");
    // Only the first matching line in the section changes; the later Speed=8 stays. The line is
    // rebuilt as key, equals sign and value, which drops the old blanks, but it keeps its own
    // carriage return and newline.
    EXPECT_EQ(slurp(path), "[Other]\r\nSpeed=1\r\n[Axis]\r\nSpeedMax=5\r\nSpeed=9\r\nSpeed=8\r\n; note\r\n[Next]\nSpeed=3");
    got = capture([&] { return IniWriteValue("[Next]", "Speed", "4", path.c_str()); });
    EXPECT_EQ(got.result, 1);
    // The last line had no newline before the write and must not gain one.
    EXPECT_EQ(slurp(path), "[Other]\r\nSpeed=1\r\n[Axis]\r\nSpeedMax=5\r\nSpeed=9\r\nSpeed=8\r\n; note\r\n[Next]\nSpeed=4");
    struct stat st {};
    stat(path.c_str(), &st);
    // The mask removes the file type from st_mode, leaving just the permission bits for
    // comparison.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(IniLines, WriteNeverAddsAndRefusesLineBreaks) {
    TempDir dir;
    const std::string path = dir.file("a.ini");
    const std::string text = "[Axis]\nSpeed=7\n[Next]\nAcc=3\n";
    spit(path, text);
    const std::string missing = dir.file("none.ini");
    // Unlike the profile calls, these writers add neither a key, a section nor a file. A line
    // break in the value would put a new section header into the file, and one in the key would
    // split the line, so both are refused without a message.
    const struct {
        std::function<int()> call;
        std::string printed;
    } rows[] = {
        {[&] { return IniWriteStringValue("Axis", "Acc", "1", path.c_str()); }, "No key = Acc\n"},
        {[&] { return IniWriteStringValue("Nope", "Acc", "1", path.c_str()); }, "No section = [Nope]\n"},
        {[&] { return IniWriteStringValue("Axis", "Speed", "1", missing.c_str()); },
         "src/IniFile: Open file " + missing + " failed.\n"},
        {[&] { return IniWriteStringValue("Axis", nullptr, "1", path.c_str()); },
         "IniWriteStringValue: input parameter(s) is NULL!\n"},
        {[&] { return IniWriteValue("[Axis]", "Speed", nullptr, path.c_str()); },
         "IniWriteValue: input parameter(s) is NULL!\n"},
        {[&] { return IniWriteStringValue("Axis", "Speed", "1\n[Evil]", path.c_str()); }, ""},
        {[&] { return IniWriteStringValue("Axis", "Speed\r", "1", path.c_str()); }, ""},
    };
    for (const auto &row : rows) {
        Printed got = capture(row.call);
        EXPECT_EQ(got.result, 0);
        EXPECT_EQ(got.out, row.printed);
    }
    // Checked once after all the refusals, so any row that touched the file fails here.
    EXPECT_EQ(slurp(path), text);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(IniLines, KeyLineAndSectionHelpers) {
    std::size_t at = 0;
    EXPECT_TRUE(pax::is_key_line("Speed=7", "Speed", at));
    EXPECT_EQ(at, 6u);
    EXPECT_TRUE(pax::is_key_line("Speed \t= 7", "Speed", at));
    // The position returned is the one right after the equals sign: 5 letters, a blank, a tab and
    // the sign make 8. The blank at that position is kept as the start of the value.
    EXPECT_EQ(at, 8u);
    // The key must be followed by optional blanks and an equals sign, and it must begin in the
    // first column. That rules out a longer name, a bare word and an indented line.
    EXPECT_FALSE(pax::is_key_line("SpeedMax=5", "Speed", at));
    EXPECT_FALSE(pax::is_key_line("Speed", "Speed", at));
    EXPECT_FALSE(pax::is_key_line(" Speed=1", "Speed", at));
    // The result is the offset of the line after the header, where the search for keys begins.
    // Here the newline, the 5 characters of the comment line and the 6 of the header line add up
    // to 12. The commented header does not match, while text after the closing bracket is
    // tolerated.
    EXPECT_EQ(pax::find_section_line("\n;[a]\n[a] x\nk=1", "[a]"), 12u);
    EXPECT_EQ(pax::find_section_line("[b]\n", "[a]"), std::string_view::npos);
    EXPECT_EQ(pax::find_section_line("\n\r\n;c\nfirst\n", ""), 12u);
}

// --- text routines ----------------------------------------------------------

TEST(IniText, StricmpFoldsOnlyAsciiAndComparesSignedBytes) {
    // Bytes compare as signed, so 0x80 is -128 and sorts before any ASCII letter. Folding goes to
    // lower case: Z becomes z (122) and sorts after the bracket (91), whereas folding to upper
    // case would reverse that. The end of a string ranks below every byte, so "abc" comes before
    // "abc\x80" although -128 is less than the terminator.
    const struct {
        const char *a, *b;
        int sign;
    } rows[] = {
        {"abc", "ABC", 0},  {"a", "b", -1},       {"ab", "a", 1},         {"a", "ab", -1},
        {"", "", 0},        {"", "a", -1},        {"\x80", "a", -1},      {"a", "\x80", 1},
        {"abc", "abc\x80", -1}, {"Z", "[", 1},    {"\xC0", "\xE0", -1},   {"_", "a", -1},
    };
    for (const auto &row : rows) {
        int c = my_stricmp(row.a, row.b);
        // Reduces the result to -1, 0 or 1, because the table fixes only the order. The exact
        // differences are checked separately below, for instance -128 - 97 = -225.
        EXPECT_EQ((c > 0) - (c < 0), row.sign) << row.a << " vs " << row.b;
    }
    EXPECT_EQ(my_stricmp("a", "b"), -1);
    EXPECT_EQ(my_stricmp("\x80", "a"), -128 - 'a');
    EXPECT_LT(my_stricmp(nullptr, "a"), 0);
    EXPECT_EQ(my_stricmp(nullptr, nullptr), 0);
}

TEST(IniText, DupLowerUpper) {
    // The copy must come from malloc, since it is released with std::free. The blank after \xC4
    // ends the escape; a digit directly behind it would be read as part of the number. That byte
    // is not ASCII and so has to survive both conversions.
    char *copy = my_strdup("MiXed \xC4 1");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(my_strlower(copy), "mixed \xC4 1");
    EXPECT_STREQ(my_strupper(copy), "MIXED \xC4 1");
    std::free(copy);
    EXPECT_EQ(my_strdup(nullptr), nullptr);
    EXPECT_EQ(my_strlower(nullptr), nullptr);
    EXPECT_EQ(my_strupper(nullptr), nullptr);
}

TEST(IniText, StrtokKeepsEmptyTokens) {
    char text[] = "a,,b;c";
    char *cursor = nullptr;
    std::vector<std::string> tokens;
    // The first call passes the text, and later ones pass null and go on from cursor. Two
    // delimiters in a row give an empty token, where the standard strtok_r would skip them, so the
    // position of a field is kept.
    for (char *t = my_strtok_r(text, ",;", &cursor); t; t = my_strtok_r(nullptr, ",;", &cursor)) tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "", "b", "c"}));
    EXPECT_EQ(*cursor, '\0');
    char empty[] = "";
    EXPECT_EQ(my_strtok_r(empty, ",", &cursor), nullptr);
    EXPECT_EQ(cursor, empty);
    // A delimiter at the very end does not produce a final empty token: after x the next call
    // returns null. Empty tokens therefore appear between delimiters but not after the last one.
    char trailing[] = "x,";
    EXPECT_STREQ(my_strtok_r(trailing, ",", &cursor), "x");
    EXPECT_EQ(my_strtok_r(nullptr, ",", &cursor), nullptr);
    EXPECT_EQ(my_strtok_r(trailing, ",", nullptr), nullptr);
}

}  // namespace
