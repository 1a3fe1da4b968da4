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

TEST_F(SimEni, EniAndMappingFilesOfTheVirtualBus) {
  ASSERT_TRUE(open());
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
