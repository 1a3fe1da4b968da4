// ENI and mapping files from the virtual controller's bus.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pax/pax.h"
#include "test_sim_fixture.h"

namespace paxtest {
namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(PAX_TEST_DATA_DIR) + "/eni/";

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class SimEni : public SimBoard {
 protected:
  void SetUp() override {
    std::memset(DeviceInfoList, 0, sizeof DeviceInfoList);
    char tmpl[] = "/tmp/pax_sim_eni_XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    SimBoard::TearDown();
    std::memset(DeviceInfoList, 0, sizeof DeviceInfoList);
    fs::remove_all(dir_);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// A two-axis drive, an 8-in/8-out module, an analog module with 2 inputs and 1 output, and a
// device that no catalogue knows (the catalogue fixture names the first three).
paxsim::Options bus_options() {
  paxsim::Options o = sim_options();
  o.slaves = {{0x0000ab01, 0x00020001, 0x10, 1}, {0x0000ab01, 0x000001f0, 0x2a, 2}, {0xabcdef01, 77, 0, 3}, {5, 6, 1, 4}};
  return o;
}

TEST_F(SimEni, EniAndMappingFilesOfTheVirtualBus) {
  ASSERT_TRUE(open(bus_options()));
  EXPECT_EQ(DeviceInfoListIfLoad, 0);  // board start-up clears it
  const std::string catalogue = kData + "catalogue.ini";
  const std::string eni = path("eni.xml"), map = path("map.ini");
  ASSERT_EQ(zels_generate_eni_config_file(kConn, catalogue.c_str(), eni.c_str()), 0);
  EXPECT_EQ(slurp(eni), slurp(kData + "sim_eni.xml"));
  ASSERT_EQ(zels_generate_ecat_config_file(kConn, catalogue.c_str(), nullptr, map.c_str()), 0);
  EXPECT_EQ(slurp(map), slurp(kData + "sim_map.ini"));
}

}  // namespace
}  // namespace paxtest
