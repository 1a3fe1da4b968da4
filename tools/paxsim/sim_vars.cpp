// Controller variables and arrays of the virtual controller: named element lists in 32.32
// fixed point, read and written whole, by range and in chunks, plus the live variables that
// show controller state (names are matched without regard to case).
#include <algorithm>
#include <cctype>
#include <cmath>

#include "sim_core.h"

namespace paxsim {
namespace {

enum : uint16_t {
  kCmdReadVar = 335,
  kCmdModifyVar = 336,
  kCmdGetStringType = 337,
  kCmdReadStructSet = 338,
  kCmdReadStruct = 339,
  kCmdModifyStruct = 340,
  kCmdWriteStructChunked = 341,
};

constexpr size_t kMaxName = 64;
constexpr size_t kMaxElements = 65536;
constexpr size_t kElement = sizeof(int64_t);
constexpr uint16_t kLastChunk = 0xFFFF;
constexpr int32_t kTypeUnknown = 0;
constexpr int32_t kTypeVariable = 1;
constexpr int32_t kTypeArray = 2;
constexpr double kRawScale = 4294967296.0;

// Upper-cased name; empty when it is no usable name.
std::string name_of(const std::string& text) {
  if (text.empty() || text.size() > kMaxName) return {};
  std::string name = text;
  for (char& ch : name) {
    if (ch <= ' ' || ch > '~') return {};
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  return name;
}

int64_t to_raw(double v) {
  const double p = std::trunc(v * kRawScale);
  if (!(p > -9.2e18 && p < 9.2e18)) return 0;
  return static_cast<int64_t>(p);
}
double from_raw(int64_t raw) { return static_cast<double>(raw) / kRawScale; }

// Counted element reply: u32 count, then as many of the elements as fit.
void put_elements(Reply& reply, const int64_t* elements, size_t n) {
  const size_t fit = (reply.room() - sizeof(uint32_t)) / kElement;
  if (n > fit) n = fit;
  reply.put(static_cast<uint32_t>(n)).bytes(elements, n * kElement);
}

// Copies n elements that stand in the request at payload offset at, when they are there.
bool take_elements(const Request& req, size_t at, size_t n, std::vector<int64_t>& out) {
  if (at > req.payload_size() || n > (req.payload_size() - at) / kElement) return false;
  out.resize(n);
  if (n > 0) std::memcpy(out.data(), req.payload() + at, n * kElement);
  return true;
}

// Writes elements into an array from start, growing it; false past the largest array.
bool write_range(std::vector<int64_t>& array, size_t start, const std::vector<int64_t>& values) {
  if (start > kMaxElements || values.size() > kMaxElements - start) return false;
  if (array.size() < start + values.size()) array.resize(start + values.size());
  std::copy(values.begin(), values.end(), array.begin() + static_cast<long>(start));
  return true;
}

int32_t read_var(Call& c) {
  const std::string name = name_of(c.req.text(0));
  if (name.empty()) return kBadArg;
  unsigned index = 0;
  if (const LiveVar* live = c.core.live_var(name, index)) {
    double v = 0;
    if (!live->read(c.st, c.now, index, v)) return kBadArg;
    const int64_t raw = to_raw(v);
    put_elements(c.reply, &raw, 1);
    return kOk;
  }
  const auto it = c.st.vars.find(name);
  if (it == c.st.vars.end()) return kBadArg;
  put_elements(c.reply, it->second.data(), it->second.size());
  return kOk;
}

int32_t modify_var(Call& c) {
  uint32_t count = 0;
  std::vector<int64_t> values;
  if (!c.req.get(0, count) || count == 0 || !take_elements(c.req, 4, count, values)) return kBadArg;
  const std::string name = name_of(c.req.text(4 + size_t{count} * kElement));
  if (name.empty()) return kBadArg;
  unsigned index = 0;
  if (const LiveVar* live = c.core.live_var(name, index)) {
    return live->write(c.st, c.now, index, from_raw(values[0])) ? kOk : kBadArg;
  }
  c.st.vars[name] = std::move(values);
  return kOk;
}

int32_t string_type(Call& c) {
  const std::string name = name_of(c.req.text(0));
  if (name.empty()) return kBadArg;
  int32_t type = kTypeUnknown;
  uint32_t elements = 0;
  unsigned index = 0;
  if (c.core.live_var(name, index) != nullptr) {
    type = kTypeVariable;
    elements = 1;
  } else if (const auto it = c.st.vars.find(name); it != c.st.vars.end()) {
    elements = static_cast<uint32_t>(it->second.size());
    type = elements > 1 ? kTypeArray : kTypeVariable;
  }
  c.reply.put(type).put(elements);
  return kOk;
}

int32_t read_struct_set(Call& c) {
  const std::string name = name_of(c.req.text(0));
  return !name.empty() && c.st.vars.count(name) ? kOk : kBadArg;
}

int32_t read_struct(Call& c) {
  uint32_t start = 0;
  if (!c.req.get(0, start)) return kBadArg;
  const auto it = c.st.vars.find(name_of(c.req.text(4)));
  if (it == c.st.vars.end() || start > it->second.size()) return kBadArg;
  put_elements(c.reply, it->second.data() + start, it->second.size() - start);
  return kOk;
}

int32_t modify_struct(Call& c) {
  uint32_t start = 0;
  uint32_t count = 0;
  std::vector<int64_t> values;
  if (!c.req.fields(start, count) || count == 0 || !take_elements(c.req, 8, count, values)) return kBadArg;
  const std::string name = name_of(c.req.text(8 + size_t{count} * kElement));
  if (name.empty()) return kBadArg;
  return write_range(c.st.vars[name], start, values) ? kOk : kBadArg;
}

// Opening packet (sequence 0) names the array; data packets carry index, count, elements;
// sequence 0xFFFF closes the transfer.
int32_t write_struct_chunked(Call& c) {
  uint16_t seq = 0;
  if (!c.req.get(0, seq)) return kBadArg;
  Session& s = c.session;
  if (seq == 0) {
    const std::string name = name_of(c.req.text(2));
    if (name.empty()) return kBadArg;
    s.chunk_array = name;
    s.chunk_open = true;
    c.st.vars[name];
    return kOk;
  }
  uint16_t index = 0;
  uint16_t n = 0;
  std::vector<int64_t> values;
  if (!s.chunk_open || !c.req.get(2, index) || !c.req.get(4, n) || !take_elements(c.req, 6, n, values)) return kBadArg;
  if (seq == kLastChunk) s.chunk_open = false;
  return write_range(c.st.vars[s.chunk_array], index, values) ? kOk : kBadArg;
}

}  // namespace

void install_vars(Core& core, State&) {
  core.add({
      {kCmdReadVar, read_var},
      {kCmdModifyVar, modify_var},
      {kCmdGetStringType, string_type},
      {kCmdReadStructSet, read_struct_set},
      {kCmdReadStruct, read_struct},
      {kCmdModifyStruct, modify_struct},
      {kCmdWriteStructChunked, write_struct_chunked},
  });
}

}  // namespace paxsim
