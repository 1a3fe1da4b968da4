// The shared object exports plain C names only, and every one of them is declared in a
// public header, so nothing internal leaks and nothing exported is undocumented.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Runs nm on the dynamic symbol table and keeps the names the library defines itself, leaving out
// those it imports. If nm cannot be started or prints nothing, the set is empty; no error is
// raised here, so callers have to notice that through their own checks.
std::set<std::string> exported_symbols() {
  std::set<std::string> names;
  const std::string cmd = std::string("nm -D --defined-only ") + PAX_SHARED_LIB;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return names;
  char line[1024];
  // One symbol is expected per line, and the buffer leaves room for long mangled names.
  while (fgets(line, sizeof line, p) != nullptr) {
    std::istringstream in(line);
    std::string addr, type, name;
    // A defined symbol prints as address, type letter and name. A line with fewer than three
    // fields, such as a blank one, fails the extraction and is skipped.
    if (in >> addr >> type >> name) names.insert(name);
  }
  pclose(p);
  return names;
}

// Every identifier that appears in the public headers.
std::set<std::string> public_header_words() {
  std::set<std::string> words;
  // Looks at the entries of the include directory itself and does not descend into subdirectories,
  // so a header moved into one would make its functions count as undeclared.
  for (const auto& e : std::filesystem::directory_iterator(PAX_INCLUDE_DIR)) {
    std::ifstream f(e.path());
    const std::string text{std::istreambuf_iterator<char>(f), {}};
    // Declared inside the loop, so the characters at the end of one header cannot join those at
    // the start of the next.
    std::string word;
    for (char ch : text) {
      // The cast is required: isalnum is undefined for negative values, and a byte above 127, as
      // in UTF-8 text in a comment, is negative where char is signed.
      if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') {
        word.push_back(ch);
      } else if (!word.empty()) {
        words.insert(word);
        word.clear();
      }
    }
  }
  return words;
}

// A C identifier that does not start with an underscore (mangled names start with _Z).
bool is_plain_name(const std::string& n) {
  if (n.empty() || !std::isalpha(static_cast<unsigned char>(n[0]))) return false;
  for (char ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
  }
  return true;
}

// Goes from the library to the headers: each exported name needs a plain spelling and an
// appearance in a header. The checks inside the loop do not stop the test, so one run lists all
// offending symbols.
TEST(Exports, OnlyPlainNamesAllDeclared) {
  const auto names = exported_symbols();
  // Without this floor an empty symbol set would pass, since the loop below would have nothing to
  // check. It has to be fatal and stand before the loop.
  ASSERT_GT(names.size(), 100u) << "nm found too few symbols in " << PAX_SHARED_LIB;
  const auto declared = public_header_words();
  for (const auto& n : names) {
    // Linker-provided markers of the object itself.
    if (n == "_init" || n == "_fini" || n == "_edata" || n == "_end") continue;
    // Names reserved to the toolchain (the sanitizers add __odr_asan.* markers, say).
    if (n.rfind("__", 0) == 0) continue;
    // Both checks run for each name, so a mangled symbol is normally reported twice, once for its
    // form and once for being absent from the headers.
    EXPECT_TRUE(is_plain_name(n)) << "internal or mangled symbol exported: " << n;
    EXPECT_TRUE(declared.count(n)) << "exported but not declared in include/pax: " << n;
  }
}

// The named wrappers of the settings table and the API calls of the settings that no other
// unit serves.
const char* const kSettingWrappers[] = {
    "RVPAX_MSetting_SetIfSoftLimitionFromEncoder", "RVPAX_MSetting_GetIfSoftLimitionFromEncoder",
    "RVPAX_MSetting_SetCompensation", "RVPAX_MSetting_GetCompensation", "RVPAX_MSetting_SetAcceleration",
    "RVPAX_MSetting_GetAcceleration", "RVPAX_MSetting_SetDeceleration", "RVPAX_MSetting_GetDeceleration",
    "RVPAX_MSetting_SetMotionAxisSpeed", "RVPAX_MSetting_GetMotionAxisSpeed", "RVPAX_MSetting_SetZeroSpeedMode",
    "RVPAX_MSetting_GetZeroSpeedMode", "RVPAX_MSetting_SetZeroSpeed", "RVPAX_MSetting_GetZeroSpeed",
    "RVPAX_MSetting_SetSCurveSet", "RVPAX_MSetting_GetSCurveSet", "RVPAX_MSetting_SetIfSoftLimition",
    "RVPAX_MSetting_GetIfSoftLimition", "RVPAX_MSetting_SetMotionSoftLimitionPlus",
    "RVPAX_MSetting_GetMotionSoftLimitionPlus", "RVPAX_MSetting_SetMotionSoftLimitionPlusEx",
    "RVPAX_MSetting_GetMotionSoftLimitionPlusEx", "RVPAX_MSetting_SetMotionSoftLimitionDec",
    "RVPAX_MSetting_GetMotionSoftLimitionDec", "RVPAX_MSetting_SetMotionSoftLimitionDecEx",
    "RVPAX_MSetting_GetMotionSoftLimitionDecEx", "RVPAX_MSetting_SetZeroDir", "RVPAX_MSetting_GetZeroDir",
    "RVPAX_MSetting_SetZeroMode", "RVPAX_MSetting_GetZeroMode", "RVPAX_MSetting_SetPulseOutSet",
    "RVPAX_MSetting_GetPulseOutSet", "RVPAX_MSetting_SetEncoderSet", "RVPAX_MSetting_GetEncoderSet",
    "RVPAX_MSetting_SetIfDecStopWhenSoftLimit", "RVPAX_MSetting_GetIfDecStopWhenSoftLimit",
    "RVPAX_MSetting_SetIfDecStopWhenEl", "RVPAX_MSetting_GetIfDecStopWhenEl", "RVPAX_MSetting_SetLinerSpeedRatio",
    "RVPAX_MSetting_GetLinerSpeedRatio", "RVPAX_MSetting_SetLinerSpeedVariable",
    "RVPAX_MSetting_GetLinerSpeedVariable", "RVPAX_MSetting_SetLinerSpeed", "RVPAX_MSetting_GetLinerSpeed",
    "RVPAX_MSetting_SetLinerAcceleration", "RVPAX_MSetting_GetLinerAcceleration",
    "RVPAX_MSetting_SetLinerDeceleration", "RVPAX_MSetting_GetLinerDeceleration", "RVPAX_MSetting_SetIfLinerScurve",
    "RVPAX_MSetting_GetIfLinerScurve", "RVPAX_MSetting_SetLinerSCurveSet", "RVPAX_MSetting_GetLinerSCurveSet",
    "RVPAX_MSetting_SetIfHOMEHighValid", "RVPAX_MSetting_GetIfHOMEHighValid", "RVPAX_MSetting_SetIfINPHighValid",
    "RVPAX_MSetting_GetIfINPHighValid", "RVPAX_MSetting_SetIfINPValid", "RVPAX_MSetting_GetIfINPValid",
    "RVPAX_MSetting_SetIfSDHighValid", "RVPAX_MSetting_GetIfSDHighValid", "RVPAX_MSetting_SetIfSDValid",
    "RVPAX_MSetting_GetIfSDValid", "RVPAX_MSetting_SetIfAlarmHighValid", "RVPAX_MSetting_GetIfAlarmHighValid",
    "RVPAX_MSetting_SetIfAlarmValid", "RVPAX_MSetting_GetIfAlarmValid", "RVPAX_MSetting_SetIfERCHighValid",
    "RVPAX_MSetting_GetIfERCHighValid", "RVPAX_MSetting_SetIfERCValid", "RVPAX_MSetting_GetIfERCValid",
    "RVPAX_MSetting_SetERCValidTimeus", "RVPAX_MSetting_GetERCValidTimeus", "RVPAX_MSetting_SetERCOffTimeus",
    "RVPAX_MSetting_GetERCOffTimeus", "RVPAX_MSetting_SetIfELHighValid", "RVPAX_MSetting_GetIfELHighValid",
    "RVPAX_MSetting_SetIfEMGHighValid", "RVPAX_MSetting_GetIfEMGHighValid", "RVPAX_MSetting_SetIfELValid",
    "RVPAX_MSetting_GetIfELValid", "RVPAX_MSetting_SetIfMELValid", "RVPAX_MSetting_GetIfMELValid",
    "RVPAX_MSetting_SetHandWheelSet", "RVPAX_MSetting_GetHandWheelSet", "RVPAX_MSetting_SetGeneralInputFilterSet",
    "RVPAX_MSetting_GetGeneralInputFilterSet", "RVPAX_MSetting_SetIfEMGValid", "RVPAX_MSetting_GetIfEMGValid",
    "RVPAX_MSetting_SetSecialInFilterSet", "RVPAX_MSetting_GetSecialInFilterSet", "RVPAX_MSetting_SetStartSpeed",
    "RVPAX_MSetting_GetStartSpeed", "RVPAX_MSetting_SetHomeEzTimes", "RVPAX_MSetting_GetHomeEzTimes",
    "RVPAX_MSetting_SetIfEzValid", "RVPAX_MSetting_GetIfEzValid", "RVPAX_MSetting_SetIfEzHighValid",
    "RVPAX_MSetting_GetIfEzHighValid", "RVPAX_MSetting_SetIfLatchHighValid", "RVPAX_MSetting_GetIfLatchHighValid",
    "RVPAX_MSetting_SetLatchSel", "RVPAX_MSetting_GetLatchSel", "RVPAX_MSetting_SetIfOutSpeakHighValid",
    "RVPAX_MSetting_GetIfOutSpeakHighValid", "RVPAX_MSetting_SetIfLatchAll", "RVPAX_MSetting_GetIfLatchAll",
    "RVPAX_MSetting_SetIfMELHighValid", "RVPAX_MSetting_GetIfMELHighValid", "RVPAX_MSetting_SetIfDecStopWhenMEl",
    "RVPAX_MSetting_GetIfDecStopWhenMEl", "RVPAX_MSetting_SetEndSpeed", "RVPAX_MSetting_GetEndSpeed",
    "RVPAX_MSetting_SetSmoothTime", "RVPAX_MSetting_GetSmoothTime", "RVPAX_MSetting_GetTotalIn",
    "RVPAX_MSetting_GetTotalOut", "RVPAX_MSetting_SetIoCountMode", "RVPAX_MSetting_GetIoCountMode",
    "RVPAX_MSetting_SetIoCountFilter", "RVPAX_MSetting_GetIoCountFilter", "RVPAX_MSetting_SetLtcOutValid",
    "RVPAX_MSetting_GetLtcOutValid", "RVPAX_MSetting_SetLtcOutIoNum", "RVPAX_MSetting_GetLtcOutIoNum",
    "RVPAX_MSetting_SetDecStopTime", "RVPAX_MSetting_GetDecStopTime", "RVPAX_MSetting_SetIfHomeLatchValid",
    "RVPAX_MSetting_GetIfHomeLatchValid", "RVPAX_MSetting_SetIfHOMELatchHighValid",
    "RVPAX_MSetting_GetIfHOMELatchHighValid", "RVPAX_MSetting_SetIfHOMELatchSource",
    "RVPAX_MSetting_GetIfHOMELatchSource", "RVPAX_MSetting_SetPulseEquPara", "RVPAX_MSetting_GetPulseEquPara",
    "RVPAX_MSetting_SetEzCount", "RVPAX_MSetting_GetEzCount", "RVPAX_MSetting_SetDecStopDist",
    "RVPAX_MSetting_GetDecStopDist", "RVPAX_MSetting_SetDecStopDistUnit", "RVPAX_MSetting_GetDecStopDistUnit",
    "RVPAX_MSetting_SetHomingLatchSource", "RVPAX_MSetting_GetHomingLatchSource", "RVPAX_MSetting_SetIfCMPValid_2D",
    "RVPAX_MSetting_GetIfCMPValid_2D", "RVPAX_MSetting_SetVectorDecStopTime", "RVPAX_MSetting_GetVectorDecStopTime",
    "RVPAX_MSetting_SetMotionAxisNewSpeed", "RVPAX_MSetting_GetIfScurve", "RVPAX_MSetting_SetIfScurve",
    "RVPAX_MSetting_GetIfCounterEnable", "RVPAX_MSetting_SetIfCounterEnable", "pax_fpga_set_uint16",
    "pax_fpga_get_uint16", "pax_fpga_set_uint32", "pax_fpga_get_uint32",
};

// Goes the opposite way to the test above. That one cannot notice a wrapper that has disappeared
// from both library and headers, because it starts from what is exported; here the fixed list is
// the reference. A wrapper that is added or removed on purpose needs the same change in the list.
TEST(Exports, EverySettingWrapperIsExportedAndDeclared) {
  const auto names = exported_symbols();
  const auto declared = public_header_words();
  // Names are compared exactly, so the unusual spellings in the list, such as Limition and Secial,
  // are part of the interface. Correcting one only here, or only in the library, fails the test.
  for (const char* n : kSettingWrappers) {
    // The two checks are separate so that the message tells which side lacks the name. If nm
    // delivered nothing, the first one fails for every entry of the list.
    EXPECT_TRUE(names.count(n)) << "not exported: " << n;
    EXPECT_TRUE(declared.count(n)) << "not declared in include/pax: " << n;
  }
}

}  // namespace
