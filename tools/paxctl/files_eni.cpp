// paxctl: ENI and mapping files from the controller's bus scan and the device catalogue, and
// the axis parameter files read out of and written into the controller.
#include "files_eni.h"

#include <cstdio>
#include <memory>
#include <string>

#include "report.h"

namespace paxctl {
namespace {

// Section count and a short summary of the mapping file just written.
void print_map_summary(const std::string& path) {
  int err = 0;
  // The parsed file is owned through ini_free, which also runs if building a string below throws.
  // A null result skips the deleter, and err then holds the reason.
  std::unique_ptr<INI, decltype(&ini_free)> ini(ini_read(path.c_str(), &err, nullptr), ini_free);
  if (!ini) throw ToolFailed("cannot read back " + path + ": " + ini_errstr(err));
  auto value = [&](const char* key) {
    // A missing key yields the null default, which must not reach std::string, so a question mark
    // is shown instead.
    const char* v = ini_get(ini.get(), "STRUCT_ETC_MAP", key, nullptr);
    return std::string(v != nullptr ? v : "?");
  };
  // The strings made by value() live until the whole printf call ends, which keeps their c_str()
  // pointers valid.
  std::printf("mapping file %s: %s slaves, %s axes, %s inputs, %s outputs, %s AD, %s DA\n", path.c_str(),
              value("ts").c_str(), value("ta").c_str(), value("ti").c_str(), value("to").c_str(),
              value("tai").c_str(), value("tao").c_str());
}

}  // namespace

int run_eni(const Options& options) {
  // Both arguments exist because the command table demands exactly two and main checks that before
  // calling.
  const std::string& catalogue = options.args[0];
  const std::string& xml = options.args[1];
  Board board(link_from(options));
  check(zels_generate_eni_config_file(kConnectNo, catalogue.c_str(), xml.c_str()), "zels_generate_eni_config_file",
        kConnectNo, catalogue, xml);
  std::printf("ENI file %s written from the bus scan\n", xml.c_str());
  return 0;
}

int run_map(const Options& options) {
  const std::string& catalogue = options.args[0];
  const std::string& map = options.args[1];
  // An absent --eni is passed as a null pointer, not as an empty path; the failure report below
  // still gets the plain string.
  const char* eni = options.eni.empty() ? nullptr : options.eni.c_str();
  Board board(link_from(options));
  check(zels_generate_ecat_config_file(kConnectNo, catalogue.c_str(), eni, map.c_str()),
        "zels_generate_ecat_config_file", kConnectNo, catalogue, options.eni, map);
  // Reached after the library's result was checked, and reads the finished file from disk, so the
  // figures are those actually written.
  print_map_summary(map);
  return 0;
}

int run_para_upload(const Options& options) {
  const std::string& file = options.args[0];
  Board board(link_from(options));
  check(pax_upload_parafile(kConnectNo, file.c_str()), "pax_upload_parafile", kConnectNo, file);
  // The axis count comes from the card record of the open board, not from the file.
  std::printf("parameters of %u axes read into %s\n", board.card().axis_count, file.c_str());
  return 0;
}

int run_para_download(const Options& options) {
  const std::string& file = options.args[0];
  Board board(link_from(options));
  check(pax_download_parafile(kConnectNo, file.c_str()), "pax_download_parafile", kConnectNo, file);
  // As above, the count is the controller's; the parameter file is not opened here to see how many
  // axes it describes.
  std::printf("parameters of %s applied to %u axes\n", file.c_str(), board.card().axis_count);
  return 0;
}

}  // namespace paxctl
