// Parameter files: the number rule and the result bases, then upload and download against
// the virtual controller (golden files, round trips, reordered files, values refused before
// anything is sent) and a failing setter on the fake controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "api/parafile.h"
#include "command/settings.h"
#include "pax/pax.h"
#include "support/ini.h"
#include "test_card_fixture.h"
#include "sim_core.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

namespace fs = std::filesystem;

// The golden files are found through PAX_TEST_DATA_DIR, a string literal that the build has to
// define.
const std::string kData = std::string(PAX_TEST_DATA_DIR) + "/parafile/";

// Binary mode keeps line endings as they are, so comparing two results is a byte-for-byte
// comparison. A file that cannot be opened reads as an empty string.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the next statement reads it. An existing file is replaced.
void spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Owns a fresh directory for its lifetime and deletes it with its contents afterwards, so files of
// one test cannot reach another.
struct Scratch {
  fs::path dir;
  Scratch() {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // rather than a pointer to a literal.
    char tmpl[] = "/tmp/pax_para_XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~Scratch() { fs::remove_all(dir); }
  std::string operator/(const char* name) const { return (dir / name).string(); }
};

using IniPtr = std::unique_ptr<INI, decltype(&ini_free)>;

// The returned pointer owns the tree and releases it through ini_free. Callers keep it alive while
// they look at strings from ini_get.
IniPtr parse(const std::string& text) { return IniPtr(ini_parse(text.c_str(), nullptr, nullptr), ini_free); }

TEST(ParaNumbers, ThreeDecimalsWhenExactElseShortest) {
  const struct {
    double v;
    // Set when the value counts as a 32-bit float. The text then has to read back to the same
    // float, not the same double, so 1234.5678 may become "1234.5677".
    bool f32;
    const char* text;
  } rows[] = {
      {1.5, false, "1.500"},        {100, false, "100.000"},       {-0.001, false, "-0.001"},
      {0.0004, false, "0.0004"},    {0.0004, true, "0.0004"},      {1234.5678, false, "1234.5678"},
      {1234.5678, true, "1234.5677"}, {0.1, true, "0.100"},          {0.1, false, "0.100"},
      {1e-7, false, "0.0000001"},       {0, true, "0.000"},            {1e-300, false, "1e-300"},            {1.0 / 3, false, "0.3333333333333333"},
  };
  // Three decimals are used when they lose nothing: 0.1 gives "0.100". For 0.0004 they would give
  // "0.000", so the shortest exact text is expected instead.
  for (const auto& r : rows) {
    const std::string text = pax::para_double_text(r.v, r.f32);
    EXPECT_EQ(text, r.text) << r.v;
    // The second check does not depend on the expected strings: whatever the text looks like,
    // parsing it must give the starting value again, at float or double precision.
    const double back = std::strtod(text.c_str(), nullptr);
    if (r.f32) {
      EXPECT_EQ(static_cast<float>(back), static_cast<float>(r.v)) << text;
    } else {
      EXPECT_EQ(back, r.v) << text;
    }
  }
  EXPECT_EQ(pax::para_int_text(-3), "-3");
}

// Results share 16 bits, so a plain sum could turn a failure into 0, which means success. 40000 +
// 25535 = 65535 still fits; 40000 + 25536 would wrap to 0, so the answer is the base plus 999,
// here 40999.
TEST(ParaNumbers, BasePlusResultNeverWrapsToZero) {
  EXPECT_EQ(pax::with_base(15000, 3), 15003);
  EXPECT_EQ(pax::with_base(40000, 25535), 65535);
  EXPECT_EQ(pax::with_base(40000, 25536), 40999);
  EXPECT_EQ(pax::with_base(51000, 65535), 51999);
}

// The output buffer needs 256 bytes, 255 characters and the terminator. A longer name is cut and
// still answers 0, while a null pointer on either side answers 2.
TEST(ParaNames, PathToAbsCopiesAtMost255Characters) {
  char out[256];
  EXPECT_EQ(Path_To_Abs("a/b.ini", out), 0);
  EXPECT_STREQ(out, "a/b.ini");
  const std::string long_name(300, 'x');
  EXPECT_EQ(Path_To_Abs(long_name.c_str(), out), 0);
  EXPECT_EQ(std::string(out), std::string(255, 'x'));
  EXPECT_EQ(Path_To_Abs(nullptr, out), 2);
  EXPECT_EQ(Path_To_Abs("a", nullptr), 2);
}

// A connection that was never opened has an empty card record: no axis to read and
// nothing to apply would otherwise pass for a completed upload or download.
TEST(ParaFileClosed, AConnectionThatIsNotOpenGivesNineAndWritesNothing) {
  constexpr uint16_t kClosed = 200;
  Scratch s;
  const std::string f = s / "p.ini";
  EXPECT_EQ(pax_upload_parafile(kClosed, f.c_str()), 9);
  EXPECT_FALSE(fs::exists(f));
  // The file carries a valid completion mark and an axis section, so the 9 has to come from the
  // closed connection and not from the contents.
  spit(f, "[CardInf]\nFileValid = 65278\n[ParaAxis0]\nPulseUnit = 2\n");
  EXPECT_EQ(pax_download_parafile(kClosed, f.c_str()), 9);
}

// A virtual controller with a chosen number of axes.
class ParaFileSim : public ::testing::Test {
 protected:
  static constexpr uint16_t kSim = 7;

  // tweak changes the controller before anything connects.
  bool open(size_t axes = 6, uint16_t model = 1542, const std::function<void(paxsim::Core&)>& tweak = {}) {
    std::string error;
    paxsim::Options options = sim_options();
    options.model = model;
    if (!sim_.start(options, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    {
      // The server is already running, so its state is changed under its lock. The per-axis
      // vectors must keep the same length as the axis count that the model reports.
      paxsim::State& st = sim_.core().state();
      std::lock_guard<std::mutex> lock(st.mu);
      st.board.model.axes = static_cast<uint8_t>(axes);
      st.axes.resize(axes);
      st.config.levels.resize(axes);
      st.config.input_latch.resize(axes);
      st.config.latch_input.resize(axes);
    }
    // Runs after the lock is released and after the resize, so a tweak sees the final number of
    // axes. It must come before pax_board_init for the connection to meet the changed controller.
    if (tweak) tweak(sim_.core());
    const std::string address = "127.0.0.1:" + std::to_string(sim_.port());
    // Remembered so that TearDown closes the connection only if it was opened.
    opened_ = pax_board_init(kSim, 2, address.c_str(), 0) == 0;
    EXPECT_TRUE(opened_);
    pax_set_debug_mode(2);
    return opened_;
  }
  // A home mode and a stop time on every axis: the controller starts with values its
  // setters do not take (no home mode, a stop time of 0).
  void set_home_modes() {
    // The count comes from the connection record, so open() has to succeed first. An ASSERT in a
    // helper like this one leaves the helper but not the test that called it.
    for (uint16_t axis = 0; axis < card().axis_count; ++axis) {
      ASSERT_EQ(pax_set_homemode(kSim, axis, 1, 0, 2, 0), 0);
      ASSERT_EQ(pax_set_dec_stop_time(kSim, axis, 0.25), 0);
    }
  }
  // The connection is closed while the simulator still runs, then the simulator stops. The debug
  // mode is global to the library and goes back to 0 for the tests that follow.
  void TearDown() override {
    pax_set_debug_mode(0);
    if (opened_) pax_board_close(kSim);
    sim_.stop();
  }
  strCardHandle& card() { return pax::card(kSim); }

  // Settings that differ from the controller's start values, on axis 0.
  void set_values() {
    set_home_modes();
    // 0.0004 and the 1234.5678 below do not fit in three decimals, so a round trip also exercises
    // the longer number format.
    ASSERT_EQ(pax_set_equiv(kSim, 0, 0.0004), 0);
    ASSERT_EQ(pax_set_profile_unit(kSim, 0, 10, 1234.5678, 0.25, 0.5, 5), 0);
    ASSERT_EQ(pax_set_softlimit_unit(kSim, 0, 1, 0, 1, -50.5, 50.25), 0);
    ASSERT_EQ(pax_set_home_profile_unit(kSim, 0, 7, 70, 0.125, 0.125), 0);
    ASSERT_EQ(pax_set_axis_io_map(kSim, 0, 2, 3, 9, 0.002), 0);
    ASSERT_EQ(pax_set_el_mode(kSim, 0, 1, 1, 1), 0);
    ASSERT_EQ(pax_set_vector_profile_unit(kSim, 1, 5, 321.125, 0.2, 0.3, 2), 0);
    ASSERT_EQ(pax_set_vector_s_profile(kSim, 1, 0, 0.05), 0);
  }
  // Settings changed away from set_values.
  void scramble() {
    // Tests use this 5 on axis 0 as a marker: if it still reads 5 after a download, the download
    // did not touch that axis.
    ASSERT_EQ(pax_set_equiv(kSim, 0, 5), 0);
    ASSERT_EQ(pax_set_profile_unit(kSim, 0, 1, 2, 3, 4, 1), 0);
    ASSERT_EQ(pax_set_softlimit_unit(kSim, 0, 0, 1, 0, -1, 1), 0);
    ASSERT_EQ(pax_set_axis_io_map(kSim, 0, 2, 2, 0, 0), 0);
    ASSERT_EQ(pax_set_el_mode(kSim, 0, 0, 0, 0), 0);
    ASSERT_EQ(pax_set_vector_profile_unit(kSim, 1, 1, 50, 1, 1, 1), 0);
  }

  paxsim::Simulator sim_;
  Scratch scratch;

 private:
  bool opened_ = false;
};

// Uses the controller's start values without any setter, so the golden file also pins those values
// and the key order.
TEST_F(ParaFileSim, GoldenOneAxis) {
  ASSERT_TRUE(open(1));
  ASSERT_EQ(card().axis_count, 1);
  const std::string file = scratch / "one.ini";
  ASSERT_EQ(pax_upload_parafile(kSim, file.c_str()), 0);
  EXPECT_EQ(slurp(file), slurp(kData + "one_axis.ini"));
}

TEST_F(ParaFileSim, GoldenTwelveAxesInTreeOrder) {
  ASSERT_TRUE(open(12));
  ASSERT_EQ(card().axis_count, 12);
  const std::string file = scratch / "twelve.ini";
  ASSERT_EQ(pax_upload_parafile_ex(kSim, file.c_str()), 0);
  const std::string text = slurp(file);
  EXPECT_EQ(text, slurp(kData + "twelve_axes.ini"));
  // Sections as the unbalanced tree writes them: 10 and 11 hang below 2 on its "other"
  // side, after everything greater than 2; "CardInf" sorts first and comes last.
  EXPECT_LT(text.find("[ParaAxis9]"), text.find("[ParaAxis10]"));
  EXPECT_LT(text.find("[ParaAxis11]"), text.find("[CardInf]"));
  // Keys follow their own tree: "PulseUnit" before "StartVel" before "BackLash".
  EXPECT_LT(text.find("PulseUnit"), text.find("StartVel"));
  EXPECT_LT(text.find("StartVel"), text.find("BackLash"));
}

TEST_F(ParaFileSim, BusAxesHaveNoLocalKeys) {
  ASSERT_TRUE(open(6));
  set_home_modes();
  // Lowering the local count in the connection record alone turns axes 4 and 5 into bus axes; the
  // controller still has six.
  card().local_axis_count = 4;
  const std::string file = scratch / "bus.ini";
  ASSERT_EQ(pax_upload_parafile(kSim, file.c_str()), 0);
  IniPtr ini = parse(slurp(file));
  for (const char* section : {"ParaAxis4", "ParaAxis5"}) {
    for (const char* key : {"PulseMode", "BackLash", "PelMsgMapIoType", "NelMsgMapIoFilter", "OrgMsgMapIoIndex",
                            "AlmMsgMapIoType", "InpMsgMapIoType", "HomingLatchSrc", "ElValid"}) {
      EXPECT_EQ(ini_get(ini.get(), section, key, nullptr), nullptr) << section << " " << key;
    }
    for (const char* key : {"PulseUnit", "EmgMsgMapIoType", "DstpMsgMapIoFilter", "SlValid"}) {
      EXPECT_NE(ini_get(ini.get(), section, key, nullptr), nullptr) << section << " " << key;
    }
  }
  // Axis 3 is the last local axis, which checks the boundary from the other side.
  EXPECT_NE(ini_get(ini.get(), "ParaAxis3", "PulseMode", nullptr), nullptr);
  // Such a file downloads again.
  EXPECT_EQ(pax_download_parafile(kSim, file.c_str()), 0);
}

TEST_F(ParaFileSim, RoundTripIsByteIdentical) {
  ASSERT_TRUE(open());
  set_values();
  const std::string a = scratch / "a.ini", b = scratch / "b.ini";
  ASSERT_EQ(pax_upload_parafile(kSim, a.c_str()), 0);
  IniPtr ini = parse(slurp(a));
  EXPECT_STREQ(ini_get(ini.get(), "ParaAxis0", "PulseUnit", nullptr), "0.0004");
  EXPECT_STREQ(ini_get(ini.get(), "ParaAxis0", "RunVel", nullptr), "1234.5678");
  EXPECT_STREQ(ini_get(ini.get(), "ParaAxis0", "HomeTacc", nullptr), "0.125");
  EXPECT_STREQ(ini_get(ini.get(), "CardInf", "FileValid", nullptr), "65278");
  EXPECT_STREQ(ini_get(ini.get(), "ParaLiner1", "RunVel", nullptr), "321.125");
  EXPECT_STREQ(ini_get(ini.get(), "ParaLiner1", "Tspara", nullptr), "0.050");
  // Vector sections run from 0 to 3, so there is no section 4.
  EXPECT_EQ(ini_get(ini.get(), "ParaLiner4", "RunVel", nullptr), nullptr);
  // Without this step the download could do nothing at all and the second upload would still match
  // the first.
  scramble();
  ASSERT_EQ(pax_download_parafile(kSim, a.c_str()), 0);
  ASSERT_EQ(pax_upload_parafile(kSim, b.c_str()), 0);
  EXPECT_EQ(slurp(b), slurp(a));
  double equiv = 0;
  ASSERT_EQ(pax_get_equiv(kSim, 0, &equiv), 0);
  // Compared as floats because the unit travels as an f32; the double read back need not equal
  // 0.0004 exactly.
  EXPECT_FLOAT_EQ(static_cast<float>(equiv), 0.0004f);
}

// The file with its sections in reverse order and every key in alternating letter case.
std::string reordered(const std::string& text) {
  std::vector<std::string> sections;
  std::string current;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line[0] == '[') {
      if (!current.empty()) sections.push_back(current);
      current = line + "\n";
      continue;
    }
    if (line.empty()) continue;
    // Stops at the first space, so the key changes case but the value does not: "PulseUnit = 2"
    // becomes "PuLsEuNiT = 2". Section headers were handled above and keep their case.
    for (size_t i = 0; i < line.size() && line[i] != ' '; ++i) {
      line[i] = static_cast<char>(i % 2 ? std::tolower(line[i]) : std::toupper(line[i]));
    }
    // Inserts the line directly below the header, ahead of the keys already there, so the keys of
    // a section end up reversed too.
    current = current.substr(0, current.find('\n') + 1) + line + "\n" + current.substr(current.find('\n') + 1);
  }
  // A section is stored when the next header appears, so the last one has to be added after the
  // loop.
  sections.push_back(current);
  std::reverse(sections.begin(), sections.end());
  std::string out;
  for (const auto& s : sections) out += s + "\n";
  return out;
}

TEST_F(ParaFileSim, ReorderedMixedCaseFileAppliesTheSameValues) {
  ASSERT_TRUE(open());
  set_values();
  const std::string a = scratch / "a.ini", hand = scratch / "hand.ini", c = scratch / "c.ini";
  ASSERT_EQ(pax_upload_parafile(kSim, a.c_str()), 0);
  spit(hand, reordered(slurp(a)));
  // Guards the test itself: had the reordering changed nothing, the rest would prove nothing.
  ASSERT_NE(slurp(hand), slurp(a));
  scramble();
  ASSERT_EQ(pax_download_parafile(kSim, hand.c_str()), 0);
  ASSERT_EQ(pax_upload_parafile(kSim, c.c_str()), 0);
  EXPECT_EQ(slurp(c), slurp(a));
}

TEST_F(ParaFileSim, BadValuesAreRefusedBeforeAnySetter) {
  ASSERT_TRUE(open());
  set_values();
  const std::string a = scratch / "a.ini", bad = scratch / "bad.ini";
  ASSERT_EQ(pax_upload_parafile(kSim, a.c_str()), 0);
  const std::string good = slurp(a);
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } rows[] = {
      {"ParaAxis5", "PulseUnit", "0"},        {"ParaAxis5", "PulseUnit", "nan"},
      {"ParaAxis5", "PulseUnit", "1e-50"},    {"ParaAxis5", "PulseUnit", "-1e-46"},  // 0 as the f32 sent
      {"ParaAxis5", "RunVel", "inf"},         {"ParaAxis5", "HomeMode", "abc"},
      {"ParaAxis5", "HomeMode", "70000"},     {"ParaAxis5", "HomeMode", "-1"},
      {"ParaAxis5", "Tacc", "1.5x"},          {"ParaAxis5", "SlNlimitValue", "60"},
      {"ParaAxis5", "Tacc", "+-1"},           {"ParaAxis5", "Tacc", "1,5"},
      {"ParaLiner2", "RunVel", "nan"},        {"ParaLiner3", "Tspara", "x"},
  };
  // The bad values sit in axis 5 or a vector section, behind axis 0. A download that checked while
  // applying would already have changed axis 0 from 5 to 0.0004. Values such as 1e-50 are nonzero
  // as doubles but become 0 as f32, and 70000 exceeds the 16-bit range.
  for (const auto& r : rows) {
    scramble();
    // Parsed afresh for each row, so the file holds one bad value at a time.
    IniPtr ini = parse(good);
    ASSERT_EQ(ini_put(ini.get(), r.section, r.key, r.value), 1);
    ASSERT_EQ(ini_write(ini.get(), bad.c_str()), 1);
    EXPECT_EQ(pax_download_parafile(kSim, bad.c_str()), 2) << r.key << "=" << r.value;
    double equiv = 0;
    ASSERT_EQ(pax_get_equiv(kSim, 0, &equiv), 0);
    EXPECT_EQ(equiv, 5.0) << "axis 0 was applied before the bad value of " << r.key;
  }
}

TEST_F(ParaFileSim, AbsentSectionsAndKeysAndTheCompletionMark) {
  ASSERT_TRUE(open());
  const std::string f = scratch / "f.ini";
  spit(f, "[ParaAxis0]\nPulseUnit = 2.5\n");
  pax_set_debug_mode(1);
  testing::internal::CaptureStdout();
  // The file has a good axis section but no [CardInf] mark, and that alone gives 2104. A file that
  // does not exist gives the same code below.
  EXPECT_EQ(pax_download_parafile(kSim, f.c_str()), 2104);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the refusal writes no line
  pax_set_debug_mode(2);
  EXPECT_EQ(pax_download_parafile(kSim, (scratch / "missing.ini").c_str()), 2104);
  scramble();
  // Axis 1 only, with two keys; the other keys of its section take their defaults and the
  // other axes are left alone.
  spit(f, "[CardInf]\nFileValid = 0xFEFE\n[ParaAxis1]\nPulseUnit = 2.5\nRunVel = 42\n");
  // 0xFEFE is 65278, the mark in hexadecimal, so both spellings are accepted.
  ASSERT_EQ(pax_download_parafile(kSim, f.c_str()), 0);
  double equiv = 0, start = 0, max = 0, tacc = 0, tdec = 0, stop = 0;
  ASSERT_EQ(pax_get_equiv(kSim, 1, &equiv), 0);
  EXPECT_EQ(equiv, 2.5);
  ASSERT_EQ(pax_get_profile_unit(kSim, 1, &start, &max, &tacc, &tdec, &stop), 0);
  EXPECT_EQ(max, 42);
  // Tacc is absent from the file, so the axis takes the default of 0.001 and does not keep its
  // earlier value.
  EXPECT_NEAR(tacc, 0.001, 1e-9);
  ASSERT_EQ(pax_get_equiv(kSim, 0, &equiv), 0);
  EXPECT_EQ(equiv, 5.0);
}

TEST_F(ParaFileSim, Model260CarriesNoSignalMapsPlanOrInPositionKeys) {
  ASSERT_TRUE(open(4, 260));
  set_home_modes();
  // Set to 1 on the controller so that the "0" expected in the file shows that the setting was not
  // read.
  ASSERT_EQ(pax_set_counter_reverse(kSim, 0, 1), 0);
  const std::string f = scratch / "f.ini";
  ASSERT_EQ(pax_upload_parafile(kSim, f.c_str()), 0);
  IniPtr ini = parse(slurp(f));
  // Read from the controller only for other models: written with their upload defaults.
  const struct {
    const char* key;
    const char* value;
  } rows[] = {{"EncoderCountReverse", "0"}, {"DstpTime", "1.000"}, {"AlmMsgMapIoType", "3"},
              {"InpMsgMapIoType", "5"},     {"EmgMsgMapIoType", "6"}, {"PlanMode", "0"}};
  for (const auto& r : rows) EXPECT_STREQ(ini_get(ini.get(), "ParaAxis0", r.key, nullptr), r.value) << r.key;
  // Download ends after the ALM mode: the signal map in the file is not applied.
  ASSERT_EQ(ini_put(ini.get(), "ParaAxis0", "OrgMsgMapIoType", "3"), 1);
  ASSERT_EQ(ini_write(ini.get(), f.c_str()), 1);
  ASSERT_EQ(pax_download_parafile(kSim, f.c_str()), 0);
  uint16_t type = 0, index = 0;
  double filter = 0;
  // The file asks for type 3 in this map; reading back another type shows that the download
  // stopped before it.
  ASSERT_EQ(pax_get_axis_io_map(kSim, 0, 2, &type, &index, &filter), 0);
  EXPECT_NE(type, 3);
}

// The in-position setting answers 17: the routines pass over it and go on with every axis.
std::optional<int32_t> read_17(paxsim::State&, double, uint16_t, uint8_t (&)[8]) { return 17; }
std::optional<int32_t> write_17(paxsim::State&, double, uint16_t, const uint8_t*, size_t) { return 17; }

TEST_F(ParaFileSim, ToleratedCodesGoOnWithTheNextAxis) {
  ASSERT_TRUE(open(6, 1542, [](paxsim::Core& core) {
    core.add_setting(pax::setting::kIfINPValid, {read_17, write_17});
  }));
  set_values();
  uint16_t enable = 0, logic = 0;
  // Confirms that the replaced setting is in effect and that a direct call hands 17 to its caller,
  // unlike the file routines.
  ASSERT_EQ(pax_get_inp_mode(kSim, 0, &enable, &logic), 17);
  const std::string f = scratch / "f.ini";
  ASSERT_EQ(pax_upload_parafile(kSim, f.c_str()), 0);
  IniPtr ini = parse(slurp(f));
  // Axis 5 is the last one, so its section shows that the loop went through to the end, and the
  // unread value is written as 0.
  EXPECT_STREQ(ini_get(ini.get(), "ParaAxis5", "InpValid", nullptr), "0");
  EXPECT_NE(ini_get(ini.get(), "ParaLiner0", "RunVel", nullptr), nullptr);
  scramble();
  ASSERT_EQ(pax_download_parafile(kSim, f.c_str()), 0);
  double equiv = 0;
  ASSERT_EQ(pax_get_equiv(kSim, 0, &equiv), 0);
  EXPECT_FLOAT_EQ(static_cast<float>(equiv), 0.0004f);
}

TEST_F(ParaFileSim, VectorProfileFailuresAreNotPassedOver) {
  ASSERT_TRUE(open());
  set_values();
  const std::string f = scratch / "f.ini";
  spit(f, "[CardInf]\nFileValid = 65278\n[ParaAxis0]\nPulseUnit = 3\n[ParaLiner2]\nRunVel = 0\n");
  // A vector speed of 0 gets past the check made before sending and fails at the setter, so the
  // axis values are already applied by then.
  EXPECT_EQ(pax_download_parafile(kSim, f.c_str()), 50002);
  double equiv = 0;
  ASSERT_EQ(pax_get_equiv(kSim, 0, &equiv), 0);
  EXPECT_EQ(equiv, 3.0);  // the axes came first
  spit(f, "[ParaLiner3]\nRunVel = 7\nTspara = 0.01\n");
  // This file has no completion mark: reading a single vector section does not ask for one.
  EXPECT_EQ(ReadLinerParaFromFileToCard(kSim, 3, f.c_str()), 0);
  double start = 0, max = 0, tacc = 0, tdec = 0, stop = 0, s_para = 0;
  ASSERT_EQ(pax_get_vector_profile_unit(kSim, 3, &start, &max, &tacc, &tdec, &stop), 0);
  EXPECT_EQ(max, 7);
  EXPECT_NEAR(tacc, 0.002, 1e-9);
  ASSERT_EQ(pax_get_vector_s_profile(kSim, 3, 0, &s_para), 0);
  EXPECT_NEAR(s_para, 0.01, 1e-9);
  // Valid numbers are 0 to 3, so 4 is the first one refused, for reading and for writing.
  EXPECT_EQ(ReadLinerParaFromFileToCard(kSim, 4, f.c_str()), 2);
  EXPECT_EQ(WriteLinerParaToFileFromCard(kSim, 4, f.c_str()), 2);
  ASSERT_EQ(WriteLinerParaToFileFromCard(kSim, 3, f.c_str()), 0);
  IniPtr ini = parse(slurp(f));
  EXPECT_STREQ(ini_get(ini.get(), "ParaLiner3", "RunVel", nullptr), "7.000");
}

TEST_F(ParaFileSim, FailedUploadLeavesTheOldFile) {
  ASSERT_TRUE(open());
  const std::string f = scratch / "f.ini";
  spit(f, "[Keep]\nx = 1\n");
  // The record now claims one axis more than the controller has, so axes 0 to 5 read well and the
  // failure comes late, when a careless upload could already have written part of the file.
  card().axis_count = 7;  // axis 6 is refused by the controller
  // In mode 0 a failing call prints a line with its arguments and result, which the capture below
  // checks.
  pax_set_debug_mode(0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(pax_upload_parafile(kSim, f.c_str()), 19002);
  const std::string printed = testing::internal::GetCapturedStdout();
  pax_set_debug_mode(2);
  EXPECT_NE(printed.find("pax_upload_parafile(ConnectNo:7,FileName:" + f + ")=19002\n"), std::string::npos)
      << printed;
  EXPECT_EQ(slurp(f), "[Keep]\nx = 1\n");
  card().axis_count = 6;
  // An upload merges into the file that is already there, so a file that does not parse ends it
  // with 2 and stays as it was.
  spit(f, "[Broken\n");
  EXPECT_EQ(pax_upload_parafile(kSim, f.c_str()), 2);
  EXPECT_EQ(slurp(f), "[Broken\n");
  // A kept section of an earlier file survives a completed upload.
  spit(f, "[Keep]\nx = 1\n");
  ASSERT_EQ(pax_upload_parafile(kSim, f.c_str()), 0);
  IniPtr ini = parse(slurp(f));
  EXPECT_STREQ(ini_get(ini.get(), "Keep", "x", nullptr), "1");
  EXPECT_EQ(pax_upload_parafile(kSim, (scratch / "no/such/dir.ini").c_str()), 2);
  // Longer than the 255 characters a path may have. Upload and download refuse it, whereas
  // Path_To_Abs would cut it and could name a different file.
  const std::string long_name = scratch / "x" + std::string(300, 'y');
  EXPECT_EQ(pax_upload_parafile(kSim, long_name.c_str()), 2);
  EXPECT_EQ(pax_download_parafile(kSim, long_name.c_str()), 2);
  EXPECT_EQ(pax_upload_parafile(kSim, nullptr), 2);
  EXPECT_EQ(pax_upload_parafile(255, f.c_str()), 9);
  EXPECT_EQ(pax_download_parafile(255, f.c_str()), 9);
}

// The fake controller answers everything with success and idle axes, except one setter.
class ParaFileFake : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    // No pax_board_init runs for these fields, so the record is filled by hand: four local axes
    // and a model that has the full set of keys.
    pax::card(kConn) = strCardHandle{};
    pax::card(kConn).axis_count = 4;
    pax::card(kConn).local_axis_count = 4;
    pax::card(kConn).firmware_id = 1542;
    pax_set_debug_mode(2);
  }
  void TearDown() override {
    // The record is global and outlives the fixture, so it is emptied before the base class tears
    // down.
    pax::card(kConn) = strCardHandle{};
    pax_set_debug_mode(0);
    CardTest::TearDown();
  }
  Scratch scratch;
};

TEST_F(ParaFileFake, FailingSetterGivesItsBasePlusCode) {
  fake.on_default([](const Request& r) { return reply_ok(r, Bytes(64, 1)); });
  // Function 2 carries the setting writes. The payload starts with the setting number and the
  // axis, 16 bits each with the low byte first, so 106, 0, 2, 0 is setting 106, the pulse unit, on
  // axis 2.
  fake.on(2, [](const Request& r) {
    const Bytes p = r.payload();
    const bool equiv_of_axis_2 = p.size() >= 4 && p[0] == 106 && p[1] == 0 && p[2] == 2 && p[3] == 0;
    return reply(r, equiv_of_axis_2 ? 3 : 0);
  });
  const std::string f = scratch / "f.ini";
  std::string text = "[CardInf]\nFileValid = 65278\n";
  for (int axis = 0; axis < 4; ++axis) text += "[ParaAxis" + std::to_string(axis) + "]\nPulseUnit = 0.5\n";
  spit(f, text);
  // The controller's result 3 is added to the pulse unit's base of 15000.
  EXPECT_EQ(pax_download_parafile(kConn, f.c_str()), 15003);
  // Axes 0 and 1 went through every setter; axis 3 saw none.
  size_t axis3 = 0, equiv_writes = 0;
  for (const Request& r : fake.requests_for(2)) {
    const Bytes p = r.payload();
    if (p.size() >= 4 && p[2] == 3) ++axis3;
    if (p.size() >= 4 && p[0] == 106) ++equiv_writes;
  }
  EXPECT_EQ(axis3, 0u);
  // Axes 0, 1 and 2 each had their unit sent; the third write is the one that failed and ended the
  // download.
  EXPECT_EQ(equiv_writes, 3u);
}

}  // namespace
}  // namespace paxtest
