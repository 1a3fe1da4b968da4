// Reading trace output in tests: the time stamp's shape, and the messages of captured lines.
#ifndef PAX_TESTS_TEST_TRACE_LINES_H
#define PAX_TESTS_TEST_TRACE_LINES_H

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace paxtest {

// Shape of the stamp before each message: '0' stands for a digit, anything else for itself.
inline constexpr const char* kStampShape = "00/00/0000  00:00:00:000 ";

// True when s starts with text of the given shape.
inline bool starts_with_shape(const std::string& s, const std::string& shape) {
  if (s.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(s[i])) != 0;
    if (shape[i] == '0' ? !digit : s[i] != shape[i]) return false;
  }
  return true;
}

// "L:<digits>," becomes "L:n," so lines compare without their statement numbers.
inline std::string without_line_numbers(std::string s) {
  for (size_t at = s.find("L:"); at != std::string::npos; at = s.find("L:", at + 2)) {
    size_t end = at + 2;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end])) != 0) ++end;
    if (end > at + 2 && end < s.size() && s[end] == ',') s.replace(at + 2, end - at - 2, "n");
  }
  return s;
}

// The messages of captured trace output, one per line, stamp removed and statement numbers
// neutralised; the empty line after each message's own "\r\n" is skipped. A line without
// a stamp is kept whole, so it shows up in a comparison.
inline std::vector<std::string> trace_messages(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  const size_t stamp = std::string(kStampShape).size();
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    lines.push_back(without_line_numbers(starts_with_shape(line, kStampShape) ? line.substr(stamp) : line));
  }
  return lines;
}

}  // namespace paxtest

#endif
