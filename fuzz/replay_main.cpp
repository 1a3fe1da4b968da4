// Driver for the fuzz targets where the compiler has no libFuzzer: runs each file named on the
// command line once, then -runs=N generated inputs (random bytes, and mutations of the one
// before) from -seed=S. A crash or abort in the target fails the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr size_t kMaxLen = 4096;

bool flag_value(const char* arg, const char* name, unsigned long& out) {
  const size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0) return false;
  out = std::strtoul(arg + n, nullptr, 10);
  return true;
}

void mutate(std::vector<uint8_t>& in, std::mt19937_64& rng) {
  const unsigned edits = 1 + rng() % 8;
  for (unsigned i = 0; i < edits; ++i) {
    const size_t at = in.empty() ? 0 : rng() % in.size();
    switch (rng() % 4) {
      case 0:
        if (!in.empty()) in[at] = static_cast<uint8_t>(rng());
        break;
      case 1:
        if (in.size() < kMaxLen) in.insert(in.begin() + static_cast<long>(at), static_cast<uint8_t>(rng()));
        break;
      case 2:
        if (!in.empty()) in.erase(in.begin() + static_cast<long>(at));
        break;
      default:
        if (!in.empty()) in[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long runs = 0;
  unsigned long seed = 1;
  for (int i = 1; i < argc; ++i) {
    if (flag_value(argv[i], "-runs=", runs) || flag_value(argv[i], "-seed=", seed)) continue;
    std::ifstream f(argv[i], std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  std::mt19937_64 rng(seed);
  std::vector<uint8_t> input;
  for (unsigned long r = 0; r < runs; ++r) {
    if (r % 4 == 0) {
      input.resize(rng() % kMaxLen);
      for (uint8_t& b : input) b = static_cast<uint8_t>(rng());
    } else {
      mutate(input, rng);
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%lu inputs run\n", runs);
  return 0;
}
