// Parameter files and the mapping file, parsed once and written once, beside the same work
// done key by key through the profile calls (each call rereading and rewriting the whole
// file): upload and download of a 64-axis parameter file against the in-process virtual
// controller, and a mapping file of 64 axes and 2,048 IO channels. Prints milliseconds, the
// speed-up, and whether both ways gave the same bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

#include "api/common.h"
#include "api/eni.h"
#include "api/parafile.h"
#include "pax/pax.h"
#include "sim.h"
#include "sim_core.h"
#include "support/ini.h"

namespace {

// main runs the virtual controller in this process, connects to it as card kConn over loopback and
// times each job twice through best_ms: once with the single-parse way, once key by key. The two
// ways write separate files in a temporary directory, which slurp reads back for the comparison
// that report prints. Order matters: the downloads read the files the uploads left, and the
// mapping part needs the global DeviceInfoList that mapping_bus fills. A failing call ends the
// program through must, so a printed result means its calls reported success.
constexpr uint16_t kConn = 41;
constexpr size_t kAxes = 64;
constexpr int kRounds = 3;      // the single-parse ways: best of three
constexpr int kKeyRounds = 1;   // key by key takes seconds: one round

// A file that cannot be opened gives an empty string, so a comparison means something only after
// the writes were checked with must.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Best of rounds, in milliseconds; prepare runs before each round, untimed.
double best_ms(const std::function<void()>& prepare, const std::function<void()>& work, int rounds = kRounds) {
  // Far above a real timing, so the first round replaces it.
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    prepare();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

// The speed-up is keys_ms over once_ms: 2000 ms against 10 ms prints 200.0 x. A difference between
// the files is printed but does not change the exit status.
void report(const char* what, double once_ms, double keys_ms, bool same) {
  std::printf("%-34s %10.2f ms   key by key %10.2f ms   %6.1f x   files %s\n", what, once_ms, keys_ms,
              keys_ms / once_ms, same ? "identical" : "DIFFER");
}

// std::exit does not unwind main, so after a failure the temporary directory and its files stay on
// disk.
void must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench_paramfile: %s failed\n", what);
    std::exit(1);
  }
}

// Every key read anew from the file, as a profile call would.
pax::ParaStore file_store(const std::string& path) {
  pax::ParaStore s;
  // The lambdas hold their own copy of path, so the store does not depend on the caller's string.
  s.put = [path](const char* section, const char* key, const std::string& text) {
    return WritePrivateProfileString(section, key, text.c_str(), path.c_str()) == 1;
  };
  s.get = [path](const char* section, const char* key, std::string& text) {
    // Getting this default back means that the key is absent; with an empty default, an absent key
    // would look like one without text.
    static const char kMissing[] = "\x01";
    char buf[256];
    if (GetPrivateProfileStringA(section, key, kMissing, buf, sizeof buf, path.c_str()) != 1) return false;
    if (std::strcmp(buf, kMissing) == 0) return false;
    text = buf;
    return true;
  };
  s.has_section = [path](const char* section) {
    // The file is parsed again on each call and ini_free runs on return; a null result counts as
    // no section.
    std::unique_ptr<INI, decltype(&ini_free)> ini(ini_read(path.c_str(), nullptr, nullptr), ini_free);
    return ini && ini_has_section(ini.get(), section) == 1;
  };
  return s;
}

// At most four coordinate systems: a card with 6 gives 4, one with 2 gives 2. Upload and download
// share this limit, and the files can only match if the library's own upload covers the same
// systems.
uint16_t liners() { return std::min<uint16_t>(pax::card(kConn).coord_count, 4); }

// Returns the first nonzero code, or 2 if the last write fails. FileValid is written last, so a
// fresh file gets it only after all axes and coordinate systems went through.
int upload_key_by_key(const std::string& path) {
  const pax::ParaStore store = file_store(path);
  for (uint16_t axis = 0; axis < pax::card(kConn).axis_count; ++axis) {
    if (const int rc = pax::upload_axis(kConn, axis, store)) return rc;
  }
  for (uint16_t crd = 0; crd < liners(); ++crd) {
    if (const int rc = pax::upload_liner(kConn, crd, store)) return rc;
  }
  return WritePrivateProfileInt("CardInf", "FileValid", 65278, path.c_str()) == 1 ? 0 : 2;
}

// Refuses with 2104 a file without the FileValid value that the upload writes.
int download_key_by_key(const std::string& path) {
  if (GetPrivateProfileInt("CardInf", "FileValid", 0, path.c_str()) != 65278) return 2104;
  const pax::ParaStore store = file_store(path);
  // The whole file is gone through with apply false before the first call with apply true, so an
  // error found in the first pass returns before anything is applied.
  for (bool apply : {false, true}) {
    for (uint16_t axis = 0; axis < pax::card(kConn).axis_count; ++axis) {
      if (const int rc = pax::download_axis(kConn, axis, store, apply)) return rc;
    }
    for (uint16_t crd = 0; crd < liners(); ++crd) {
      if (const int rc = pax::download_liner(kConn, crd, store, apply)) return rc;
    }
  }
  return 0;
}

// 8 own axes, 512 inputs and 512 outputs, then 28 two-axis drives and 64 modules of 8 inputs
// and 8 outputs: 64 axes and 2,048 IO channels.
std::vector<pax::BusSlave> mapping_bus() {
  std::memset(DeviceInfoList, 0, sizeof DeviceInfoList);
  DeviceInfo drive{};
  std::strcpy(drive.DeviceName, "Drive");
  drive.VendorId = 1, drive.ProductCode = 2, drive.MaxAxisNum = 2;
  DeviceInfo io{};
  std::strcpy(io.DeviceName, "IO");
  io.VendorId = 1, io.ProductCode = 3, io.MaxInput = 8, io.MaxOutput = 8;
  io.InputMap[0] = 0x60000101, io.OutputMap[0] = 0x70000101;
  DeviceInfoList[0] = drive;
  DeviceInfoList[1] = io;
  std::vector<pax::BusSlave> bus;
  // The vendor and product numbers repeat those of the two entries above. The totals are 8 + 28 *
  // 2 = 64 axes and 512 + 512 + 64 * 16 = 2,048 channels.
  for (uint16_t k = 0; k < 92; ++k) bus.push_back({1, k < 28 ? 2u : 3u, 0, static_cast<uint16_t>(k + 1)});
  return bus;
}

// Plain arithmetic, so both ways get the same offsets at almost no cost: phys 1001 with pdo_type 1
// gives 1 * 16 + 8 = 24.
int offset_of(uint32_t phys, uint32_t, uint16_t pdo_type, int32_t& offset) {
  offset = static_cast<int32_t>((phys - 1000) * 16 + pdo_type * 8);
  return 0;
}

}  // namespace

int main() {
  paxsim::Options options;
  options.listen = "127.0.0.1:0";
  options.instant = true;
  paxsim::Simulator sim;
  std::string error;
  must(sim.start(options, &error), "starting the virtual controller");
  {
    // The per-axis arrays grow together with the axis count, under the state's mutex and before
    // pax_board_init, so the library meets a controller that already has 64 axes. The inner scope
    // releases the mutex before requests arrive.
    paxsim::State& st = sim.core().state();
    std::lock_guard<std::mutex> lock(st.mu);
    st.board.model.axes = kAxes;
    st.axes.resize(kAxes);
    st.config.levels.resize(kAxes);
    st.config.input_latch.resize(kAxes);
    st.config.latch_input.resize(kAxes);
  }
  const std::string address = "127.0.0.1:" + std::to_string(sim.port());
  must(pax_board_init(kConn, 2, address.c_str(), 0) == 0, "pax_board_init");
  pax_set_debug_mode(2);
  // The equiv differs per axis, from 0.0004 on axis 0 to 0.0256 on axis 63, so values swapped
  // between axes would show in the files.
  for (uint16_t axis = 0; axis < kAxes; ++axis) {
    must(pax_set_homemode(kConn, axis, 1, 0, 2, 0) == 0 && pax_set_dec_stop_time(kConn, axis, 0.25) == 0 &&
             pax_set_equiv(kConn, axis, 0.0004 * (axis + 1)) == 0,
         "preparing the axes");
  }
  std::printf("parameter file: %u axes, %u coordinate systems on the controller\n", pax::card(kConn).axis_count,
              pax::card(kConn).coord_count);

  // mkdtemp replaces the X characters in place, so this must be a writable array.
  char dir_template[] = "/tmp/bench_paramfile_XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string once = dir + "/once.ini", keys = dir + "/keys.ini";
  // Makes a prepare step that removes the file, so that each round writes from nothing; in the
  // first round there is no file yet and the failed unlink is ignored.
  const auto fresh = [](const std::string& path) { return [path] { unlink(path.c_str()); }; };

  const double up_once = best_ms(fresh(once), [&] { must(pax_upload_parafile(kConn, once.c_str()) == 0, "upload"); });
  const double up_keys = best_ms(fresh(keys), [&] { must(upload_key_by_key(keys) == 0, "key-by-key upload"); }, kKeyRounds);
  report("upload, 64 axes, 4 crd", up_once, up_keys, slurp(once) == slurp(keys));

  const auto nothing = [] {};
  const double down_once =
      best_ms(nothing, [&] { must(pax_download_parafile(kConn, once.c_str()) == 0, "download"); });
  const double down_keys = best_ms(nothing, [&] { must(download_key_by_key(keys) == 0, "key-by-key download"); }, kKeyRounds);
  // Uploading once more shows what the controller holds after both downloads; it should equal the
  // first upload.
  const std::string after = dir + "/after.ini";
  unlink(after.c_str());
  must(pax_upload_parafile(kConn, after.c_str()) == 0, "upload after the downloads");
  report("download, 64 axes, 4 crd", down_once, down_keys, slurp(after) == slurp(once));

  const std::vector<pax::BusSlave> bus = mapping_bus();
  const pax::OwnChannels own{8, 512, 512, 0, 0};
  const std::string map_once = dir + "/map_once.ini", map_keys = dir + "/map_keys.ini";
  const double map_once_ms = best_ms(fresh(map_once), [&] {
    // The keys gather in one object in memory, and the file is written once, only if build_mapping
    // returned 0.
    std::unique_ptr<INI, decltype(&ini_free)> ini(ini_read(nullptr, nullptr, nullptr), ini_free);
    must(pax::build_mapping(pax::object_sink(ini.get()), static_cast<uint32_t>(bus.size()), bus, own, offset_of) == 0 &&
             ini_write(ini.get(), map_once.c_str()) == 1,
         "mapping file");
  });
  // The same build_mapping call feeds this sink, but here each value is a profile write of its
  // own.
  const pax::MapSink key_sink = [&](const std::string& section, const char* key, long long value) {
    must(WritePrivateProfileInt(section.c_str(), key, static_cast<int>(value), map_keys.c_str()) == 1, "profile write");
  };
  const double map_keys_ms = best_ms(fresh(map_keys), [&] {
    must(pax::build_mapping(key_sink, static_cast<uint32_t>(bus.size()), bus, own, offset_of) == 0,
         "key-by-key mapping file");
  }, kKeyRounds);
  report("mapping file, 64 axes, 2048 IO", map_once_ms, map_keys_ms, slurp(map_once) == slurp(map_keys));

  std::memset(DeviceInfoList, 0, sizeof DeviceInfoList);
  pax_board_close(kConn);
  sim.stop();
  // rmdir removes only an empty directory, so each file created in it has to be in this list.
  for (const std::string& p : {once, keys, after, map_once, map_keys}) unlink(p.c_str());
  rmdir(dir.c_str());
  return 0;
}
