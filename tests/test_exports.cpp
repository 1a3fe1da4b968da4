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

std::set<std::string> exported_symbols() {
  std::set<std::string> names;
  const std::string cmd = std::string("nm -D --defined-only ") + PAX_SHARED_LIB;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return names;
  char line[1024];
  while (fgets(line, sizeof line, p) != nullptr) {
    std::istringstream in(line);
    std::string addr, type, name;
    if (in >> addr >> type >> name) names.insert(name);
  }
  pclose(p);
  return names;
}

// Every identifier that appears in the public headers.
std::set<std::string> public_header_words() {
  std::set<std::string> words;
  for (const auto& e : std::filesystem::directory_iterator(PAX_INCLUDE_DIR)) {
    std::ifstream f(e.path());
    const std::string text{std::istreambuf_iterator<char>(f), {}};
    std::string word;
    for (char ch : text) {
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

TEST(Exports, OnlyPlainNamesAllDeclared) {
  const auto names = exported_symbols();
  ASSERT_GT(names.size(), 100u) << "nm found too few symbols in " << PAX_SHARED_LIB;
  const auto declared = public_header_words();
  for (const auto& n : names) {
    // Linker-provided markers of the object itself.
    if (n == "_init" || n == "_fini" || n == "_edata" || n == "_end") continue;
    // Names reserved to the toolchain (the sanitizers add __odr_asan.* markers, say).
    if (n.rfind("__", 0) == 0) continue;
    EXPECT_TRUE(is_plain_name(n)) << "internal or mangled symbol exported: " << n;
    EXPECT_TRUE(declared.count(n)) << "exported but not declared in include/pax: " << n;
  }
}

}  // namespace
