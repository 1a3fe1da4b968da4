// paxctl: what a result code means, and the failures the commands raise (a library call that
// did not succeed, a check of the tool's own, a bad command line).
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace paxctl {

// The meaning of a library or controller result code, as the return-code table gives it.
std::string result_meaning(int code);

// A library call returned a code other than 0.
class CallFailed : public std::runtime_error {
 public:
  CallFailed(const std::string& call, int code);
  const std::string& call() const { return call_; }
  int code() const { return code_; }

 private:
  std::string call_;
  int code_;
};

// A check of the tool itself failed: a value read back differs, a wait ran out.
class ToolFailed : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The command line cannot be run as given.
class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace detail {
inline void put_argument(std::ostringstream& out, std::string_view text) { out << '"' << text << '"'; }
inline void put_argument(std::ostringstream& out, const char* text) { put_argument(out, std::string_view(text)); }
inline void put_argument(std::ostringstream& out, const std::string& text) { put_argument(out, std::string_view(text)); }
template <typename T>
void put_argument(std::ostringstream& out, const T& value) {
  if constexpr (sizeof(T) == 1 && std::is_integral_v<T>)
    out << static_cast<int>(value);  // a byte reads better as a number than as a character
  else
    out << value;
}
}  // namespace detail

// "name(arg, arg, ...)" with texts quoted: how a failed call is named in the error message.
template <typename... Args>
std::string describe_call(std::string_view name, const Args&... args) {
  std::ostringstream out;
  out << name << '(';
  const char* separator = "";
  ((out << separator, detail::put_argument(out, args), separator = ", "), ...);
  out << ')';
  return out.str();
}

// Throws CallFailed unless code is 0; args are the inputs the message shows.
template <typename... Args>
void check(int code, std::string_view name, const Args&... args) {
  if (code != 0) throw CallFailed(describe_call(name, args...), code);
}

}  // namespace paxctl
