// Bus description files: catalogue merging, the ENI file against its golden bytes and
// xmllint, name escaping, the bit-offset query's reply rules and the mapping file's
// sections in the order the tree writes them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "api/eni.h"
#include "pax/pax.h"
#include "support/ini.h"
#include "test_card_fixture.h"

namespace paxtest {
namespace {

namespace fs = std::filesystem;

// The catalogue path is built from kData during static initialisation. Objects in one source file
// are initialised in order of definition, so kData has to stay above it.
const std::string kData = std::string(PAX_TEST_DATA_DIR) + "/eni/";
const std::string kCatalogue = kData + "catalogue.ini";

// Binary mode keeps carriage returns as they are on disk, which the byte comparison with the
// golden files depends on. A file that cannot be opened reads as an empty string.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the text is on disk before the caller's next line reads it.
void spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A scratch directory per test.
struct Scratch {
  fs::path dir;
  Scratch() {
    char tmpl[] = "/tmp/pax_eni_XXXXXX";
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    dir = mkdtemp(tmpl);
  }
  // The object owns its directory: whatever a test left in it goes too, so the tests need no
  // clean-up of their own files.
  ~Scratch() { fs::remove_all(dir); }
  // Returns a string by value. Taking c_str() of the result inside a call is fine because the
  // temporary lives until that call is over, but keeping the pointer needs a named string.
  std::string operator/(const char* name) const { return (dir / name).string(); }
};

// The list and its load flag are globals that outlive a test, so both are reset together. With the
// rows zeroed but the flag still set, ensure_catalogue could skip a file it had already read and
// leave the list empty.
void clear_catalogue() {
  std::memset(DeviceInfoList, 0, sizeof DeviceInfoList);
  DeviceInfoListIfLoad = 0;
}

// A row counts as used when either id is non-zero. The loop covers the whole table and does not
// stop at a gap, unlike find_device, so it also counts rows that a lookup would not reach.
size_t used_rows() {
  size_t n = 0;
  for (const DeviceInfo& d : DeviceInfoList) n += d.VendorId != 0 || d.ProductCode != 0;
  return n;
}

// One scan record is 24 bytes: five 32-bit words and two 16-bit ones. The filler words are
// non-zero and differ from each other, so a parser reading at the wrong offset gets a visibly
// wrong id or station instead of a harmless 0.
Bytes slave_record(uint32_t vendor, uint32_t product, uint32_t revision, uint16_t station) {
  return le(uint32_t{0xEEEEEEEE}, vendor, product, revision, uint32_t{0xDDDDDDDD}, station, uint16_t{0xCCCC});
}

// The golden bus: stations 1, 2, 0 and 1500; the last device is in no catalogue.
Bytes golden_scan(uint16_t count = 4) {
  // Only the leading count follows the argument; four records are appended whatever it says. Tests
  // that want count and length to disagree, or to match at fewer records, resize the result
  // themselves.
  Bytes p = le(count);
  p = cat(p, slave_record(0xab01, 0x20001, 0x10, 1));
  p = cat(p, slave_record(0xab01, 0x1f0, 0x2a, 2));
  // This vendor id is above the largest signed 32-bit value, so it shows up any signed handling.
  // Station 0 becomes address 1000 in the file.
  p = cat(p, slave_record(2882400001u, 77, 0, 0));
  p = cat(p, slave_record(5, 6, 0xffffffffu, 1500));
  return p;
}

// Gives each bus test an empty catalogue and a scratch directory on top of the card fixture. The
// catalogue is cleared on both sides of a test, so neither earlier plain tests nor later ones see
// rows loaded here.
class EniTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    clear_catalogue();
    pax_set_debug_mode(2);
  }
  // Undoes SetUp in reverse: the list and debug mode are put back first, and the base fixture is
  // taken down last.
  void TearDown() override {
    clear_catalogue();
    pax_set_debug_mode(0);
    CardTest::TearDown();
  }
  Scratch scratch;
};

// The lengths pin the exported templates byte for byte. For EniFileEnd, two spaces, nine
// characters of closing tag, one carriage return and nine more make 21.
TEST(EniTemplates, SizesAndLineEnds) {
  EXPECT_EQ(std::strlen(EniFileHead), 318u);
  EXPECT_EQ(std::strlen(EniFileSlaveInfoEnd), 13u);
  EXPECT_EQ(std::strlen(EniFileEnd), 21u);
  // Lines end in a lone carriage return, so a line feed in any template would break the golden
  // comparison further down.
  for (const char* t : {EniFileHead, EniFileSlaveInfoHead, EniFileSlaveInfoFomat, EniFileSlaveInfoFomat2,
                        EniFileSlaveInfoEnd, EniFileEnd}) {
    EXPECT_EQ(std::strchr(t, '\n'), nullptr) << t;
  }
  EXPECT_STREQ(EniFileEnd, "  </Slaves>\r</Config>");
  EXPECT_STREQ(EniFileSlaveInfoHead, "\t<Slave Name=\"Slave_%d [%s]\" PhysAddr=\"%d\">\r");
}

TEST(EniNames, EscapedForXml) {
  // Bytes that cannot stand in XML turn into one question mark each, not one per character: the
  // three-byte surrogate gives three. Carriage return, line feed and tab become character
  // references because an XML parser would otherwise normalise them to spaces inside the Name
  // attribute.
  const struct {
    std::string in, out;
  } cases[] = {
      {"Plain Name 8/8-X_1.0", "Plain Name 8/8-X_1.0"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"cr\rlf\ntab\t", "cr&#13;lf&#10;tab&#9;"},
      {std::string("nul\x01\x1f\x7fz"), "nul???z"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xff\xc3", "??"},                    // invalid byte, truncated sequence
      {"\xc0\xaf", "??"},                    // overlong '/'
      {"\xed\xa0\x80", "???"},               // surrogate
      {"\xef\xbf\xbe", "???"},               // U+FFFE is no XML character
      {"\xf4\x90\x80\x80", "????"},          // above U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(pax::xml_escape(c.in), c.out) << c.in;
}

// Values up to and including 1000 are shifted by 1000, larger ones pass unchanged. The edge lies
// between 1000, which gives 2000, and 1001, which stays 1001.
TEST(EniAddress, PhysicalAddressEdges) {
  EXPECT_EQ(pax::phys_addr(0), 1000u);
  EXPECT_EQ(pax::phys_addr(1), 1001u);
  EXPECT_EQ(pax::phys_addr(1000), 2000u);
  EXPECT_EQ(pax::phys_addr(1001), 1001u);
  EXPECT_EQ(pax::phys_addr(1500), 1500u);
}

TEST(EniCatalogue, MergeSkipsDuplicatesAndOutOfBoundsRowsAndIsIdempotent) {
  clear_catalogue();
  DeviceInfo builtin{};
  std::strcpy(builtin.DeviceName, "Kept");
  builtin.VendorId = 0xab01;
  builtin.ProductCode = 0x20001;
  builtin.MaxAxisNum = 1;
  // Occupies the first row with the same vendor and product pair as the catalogue's drive, but
  // another name and axis count. If the merge overwrote existing rows, the checks for Kept and 1
  // would fail.
  DeviceInfoList[0] = builtin;
  EXPECT_EQ(zels_load_device_info_list(kCatalogue.c_str()), 0);
  EXPECT_EQ(used_rows(), 3u);  // the duplicate and the two out-of-bounds devices are skipped
  EXPECT_STREQ(DeviceInfoList[0].DeviceName, "Kept");
  EXPECT_EQ(DeviceInfoList[0].MaxAxisNum, 1u);
  const DeviceInfo& io = DeviceInfoList[1];
  EXPECT_STREQ(io.DeviceName, "IO 8/8 <in&out>");
  EXPECT_EQ(io.VendorId, 0xab01u);
  EXPECT_EQ(io.ProductCode, 0x1f0u);
  // A map entry packs the object index in the high 16 bits, then the sub-index, then the length in
  // bits. 0x60000101 is object 0x6000, sub-index 1, 1 bit; 0x60100210 below is object 0x6010,
  // sub-index 2, 16 bits.
  EXPECT_EQ(io.InputMap[0], 0x60000101u);
  EXPECT_EQ(io.OutputMap[0], 0x70000101u);
  const DeviceInfo& analog = DeviceInfoList[2];
  EXPECT_EQ(analog.VendorId, 2882400001u);
  EXPECT_EQ(analog.ADInputMap[1], 0x60100210u);
  EXPECT_EQ(analog.DAOutputMap[0], 0x70100110u);
  EXPECT_EQ(analog.DAOutputMap[1], 0u);
  // A copy of the three rows lets the second load be compared byte for byte, which catches a
  // changed field that the row count alone would not show.
  const DeviceInfo before[3] = {DeviceInfoList[0], DeviceInfoList[1], DeviceInfoList[2]};
  EXPECT_EQ(zels_load_device_info_list(kCatalogue.c_str()), 0);
  EXPECT_EQ(used_rows(), 3u);
  EXPECT_EQ(std::memcmp(before, DeviceInfoList, sizeof before), 0);
  EXPECT_EQ(zels_load_device_info_list(nullptr), 0);
  clear_catalogue();
}

TEST(EniCatalogue, LoadFlagSetOnlyAfterAFileWasParsedAndANewPathMergesAgain) {
  clear_catalogue();
  Scratch s;
  pax::ensure_catalogue((s / "missing.ini").c_str());
  EXPECT_EQ(DeviceInfoListIfLoad, 0);
  // The section header lacks its closing bracket, so parsing fails and the flag has to stay 0,
  // just as for the file that does not exist.
  spit(s / "broken.ini", "[Device0\nDeviceNum = 1\n");
  pax::ensure_catalogue((s / "broken.ini").c_str());
  EXPECT_EQ(DeviceInfoListIfLoad, 0);
  const std::string one = s / "one.ini";
  // Device0 carries only the count and takes no row, so this file adds one. Device1 has no name,
  // which is why the row gets the default UnKnown.
  spit(one, "[Device0]\nDeviceNum=1\n[Device1]\nVendorId=1\nProductCode=2\n");
  pax::ensure_catalogue(one.c_str());
  EXPECT_EQ(DeviceInfoListIfLoad, 1);
  EXPECT_EQ(used_rows(), 1u);
  EXPECT_STREQ(DeviceInfoList[0].DeviceName, "UnKnown");
  // The same file is not read again until the flag is cleared (board start-up does that).
  spit(one, "[Device0]\nDeviceNum=1\n[Device1]\nVendorId=3\nProductCode=4\n");
  pax::ensure_catalogue(one.c_str());
  EXPECT_EQ(used_rows(), 1u);
  // A different path is merged although the flag is already 1. The catalogue adds its three
  // acceptable devices to the one present, giving four.
  pax::ensure_catalogue(kCatalogue.c_str());
  EXPECT_EQ(used_rows(), 4u);
  // With the flag cleared, the rewritten file is read at last and its new pair 3 and 4 becomes the
  // fifth row.
  DeviceInfoListIfLoad = 0;
  pax::ensure_catalogue(one.c_str());
  EXPECT_EQ(used_rows(), 5u);
  clear_catalogue();
}

TEST(EniCatalogue, LookupStopsAtTheFirstFreeRowAndRefusesRowsOutOfBounds) {
  clear_catalogue();
  DeviceInfoList[0].VendorId = 1;
  DeviceInfoList[0].ProductCode = 1;
  DeviceInfoList[0].MaxADInput = 11;  // written by the application, past the map
  // Row 1 is left zeroed on purpose. The search ends there, so the valid device in row 2 is not
  // found: rows must be filled without gaps.
  DeviceInfoList[2].VendorId = 2;
  DeviceInfoList[2].ProductCode = 2;
  DeviceInfo row{};
  EXPECT_FALSE(pax::find_device(1, 1, row));
  EXPECT_FALSE(pax::find_device(2, 2, row));
  // Ten is the largest accepted count. The same row that was refused with 11 is now found, so the
  // bound was the only reason for the refusal.
  DeviceInfoList[0].MaxADInput = 10;
  EXPECT_TRUE(pax::find_device(1, 1, row));
  clear_catalogue();
}

// Returns false both when the tool is not installed and when it rejects the file, so a machine
// without xmllint fails the test instead of passing it unchecked. The quotes keep the shell from
// splitting the path.
bool xmllint_accepts(const std::string& path) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return false;
  return std::system(("xmllint --noout '" + path + "'").c_str()) == 0;
}

TEST_F(EniTest, GoldenEniFile) {
  fake.on_reply(1037, 0, golden_scan());
  const std::string out = scratch / "eni.xml";
  ASSERT_EQ(zels_generate_eni_config_file(kConn, kCatalogue.c_str(), out.c_str()), 0);
  const auto reqs = fake.requests_for(1037);
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(unstamped(reqs[0].packet), packet(1037, le(uint16_t{2})));
  const std::string text = slurp(out);
  EXPECT_EQ(text, slurp(kData + "golden.xml"));
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.compare(0, 318, EniFileHead), 0);
  ASSERT_GE(text.size(), 9u);
  EXPECT_EQ(text.substr(text.size() - 9), "</Config>");
  // The drive's block as the exported templates print it.
  char expected[512];
  // The first length written into n is replaced before use; this call only builds the header that
  // must be absent.
  int n = std::snprintf(expected, sizeof expected, EniFileSlaveInfoHead, 1002, "UnKnown", 1002);
  EXPECT_EQ(text.find(expected), std::string::npos);  // station 2 is the IO module
  n = std::snprintf(expected, sizeof expected, EniFileSlaveInfoHead, 1001, "Drive 2X", 1001);
  // Continues right after the slave header by using the length the previous call returned, so the
  // search covers header, ids and end tag as one unbroken block.
  std::snprintf(expected + n, sizeof expected - static_cast<size_t>(n), EniFileSlaveInfoFomat, 0xab01, 0x20001, 0x10);
  EXPECT_NE(text.find(std::string(expected) + EniFileSlaveInfoEnd), std::string::npos);
  EXPECT_TRUE(xmllint_accepts(out)) << "xmllint missing or refused " << out;
  EXPECT_EQ(DeviceInfoListIfLoad, 1);
}

TEST_F(EniTest, ScanCountBeyondTheRecordsDeliveredIsRefused) {
  Bytes scan = golden_scan(3);
  // Leaves 2 + 48 + 10 = 60 bytes, while a count of 3 needs 2 + 72 = 74. The whole reply is
  // refused with 503 and the two complete records are not used.
  scan.resize(2 + 2 * 24 + 10);  // two whole records and a torn third
  fake.on_reply(1037, 0, scan);
  const std::string out = scratch / "eni.xml";
  EXPECT_EQ(zels_generate_eni_config_file(kConn, kCatalogue.c_str(), out.c_str()), 503);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(zels_generate_ecat_config_file(kConn, kCatalogue.c_str(), nullptr, out.c_str()), 503);
  EXPECT_FALSE(fs::exists(out));
  // The count of whole records is what is listed.
  scan = golden_scan(2);
  // Cuts the four appended records to the two that the count announces. Stations 1 and 2 become
  // 1001 and 1002; Slave_1000 would come from the third record, which is gone.
  scan.resize(2 + 2 * 24);
  fake.on_reply(1037, 0, scan);
  ASSERT_EQ(zels_generate_eni_config_file(kConn, kCatalogue.c_str(), out.c_str()), 0);
  const std::string text = slurp(out);
  EXPECT_NE(text.find("Slave_1002"), std::string::npos);
  EXPECT_EQ(text.find("Slave_1000"), std::string::npos);
}

TEST_F(EniTest, EniResultsAndNoPartialFile) {
  const std::string out = scratch / "eni.xml";
  // A missing catalogue path returns 0 and a missing output path -1, and both return before
  // anything is sent, as the empty request list shows.
  EXPECT_EQ(zels_generate_eni_config_file(kConn, nullptr, out.c_str()), 0);
  EXPECT_EQ(zels_generate_eni_config_file(kConn, kCatalogue.c_str(), nullptr), -1);
  EXPECT_TRUE(fake.requests().empty());
  fake.on_reply(1037, 3);
  EXPECT_EQ(zels_generate_eni_config_file(kConn, kCatalogue.c_str(), out.c_str()), 3);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(zels_generate_eni_config_file(255, kCatalogue.c_str(), out.c_str()), 9);
  fake.on_reply(1037, 0, golden_scan());
  // The scan succeeds here, so -2 comes from writing: the parent directory does not exist and is
  // not created.
  EXPECT_EQ(zels_generate_eni_config_file(kConn, kCatalogue.c_str(), (scratch / "no/such/dir.xml").c_str()), -2);
  // A replaced file keeps its permission bits.
  spit(out, "old");
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  ASSERT_EQ(zels_generate_eni_config_file(kConn, kCatalogue.c_str(), out.c_str()), 0);
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  size_t entries = 0;
  // Counts what is left after the failed and the successful calls. Only the output file itself may
  // remain.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(scratch.dir)) ++entries;
  EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

TEST_F(EniTest, BitOffsetReadsExactlyFourBytes) {
  // Four bytes are accepted, six give 100, and two or none give 503. A card error is returned as
  // it is, even with a well-formed payload. In every failing row the caller's 99 has to survive,
  // so the output is written on success only.
  const struct {
    int32_t result;
    Bytes payload;
    uint16_t rc;
    int32_t stored;
  } rows[] = {
      {0, le(int32_t{-123456}), 0, -123456},
      {0, le(int32_t{7}, uint16_t{0}), 100, 99},
      {0, le(uint16_t{7}), 503, 99},
      {0, {}, 503, 99},
      {3, le(int32_t{7}), 3, 99},
  };
  for (const auto& row : rows) {
    // only_packet expects a single request, so those of the previous row have to go first.
    fake.clear_requests();
    fake.on_reply(1080, row.result, row.payload);
    int32_t offset = 99;
    EXPECT_EQ(zels_get_pdo_bitoffset(kConn, 2, 1001, 0x6000, 1, 1, &offset), row.rc);
    EXPECT_EQ(offset, row.stored);
    EXPECT_EQ(only_packet(), packet(1080, le(uint16_t{2}, uint16_t{1001}, uint16_t{0x6000}, uint16_t{1}, uint16_t{1})));
  }
  EXPECT_EQ(zels_get_pdo_bitoffset(255, 2, 0, 0, 0, 0, nullptr), 9);
  fake.on_reply(1080, 0, le(int32_t{5}));
  // The caller may pass no output pointer; the query still runs and returns 0.
  EXPECT_EQ(zels_get_pdo_bitoffset(kConn, 2, 0, 0, 0, 0, nullptr), 0);
}

// Bit offsets of the golden mapping: distinct per slave, object and PDO direction.
int golden_offset(uint32_t phys, uint32_t entry, uint16_t pdo_type, int32_t& offset) {
  offset = static_cast<int32_t>(phys * 1000 + (entry >> 16 & 0xFF) * 10 + (entry >> 8 & 0xFF) + pdo_type * 100000);
  return 0;
}

// Builds the mapping into an empty INI object, without a card or a file, and returns it as text.
// The text comes back even when the build fails, so a caller that cares must pass rc_out.
std::string mapping_text(const std::vector<pax::BusSlave>& slaves, const pax::OwnChannels& own,
                         const pax::BitOffsetQuery& query, int* rc_out = nullptr) {
  std::unique_ptr<INI, decltype(&ini_free)> ini(ini_read(nullptr, nullptr, nullptr), ini_free);
  const int rc = pax::build_mapping(pax::object_sink(ini.get()), static_cast<uint32_t>(slaves.size()), slaves, own, query);
  if (rc_out != nullptr) *rc_out = rc;
  std::string text;
  pax::ini_write_text(*ini, text);
  return text;
}

TEST(EniMapping, GoldenFiles) {
  clear_catalogue();
  // build_mapping gets only ids for each slave; the channel maps come from the global list, which
  // therefore has to be loaded first.
  zels_load_device_info_list(kCatalogue.c_str());
  // 4 own axes and a two-axis drive.
  EXPECT_EQ(mapping_text({{0xab01, 0x20001, 0, 1}}, {4, 0, 0, 0, 0}, golden_offset),
            slurp(kData + "map_axes.ini"));
  // 16 inputs and 8 outputs of its own, an 8-in/8-out module, an unknown slave and an
  // analog module; the unbalanced tree writes the sections in its own pre-order.
  const std::vector<pax::BusSlave> bus = {
      {0xab01, 0x1f0, 0, 2}, {5, 6, 0, 3}, {2882400001u, 77, 0, 1500}};
  const std::string io = mapping_text(bus, {0, 16, 8, 1, 1}, golden_offset);
  EXPECT_EQ(io, slurp(kData + "map_io.ini"));
  std::unique_ptr<INI, decltype(&ini_free)> ini(ini_parse(io.c_str(), nullptr, nullptr), ini_free);
  // Totals add own channels to those of the module: 16 + 8 inputs and 8 + 8 outputs. Section
  // numbers start at 0, so the module's input channel 7 is 16 + 7 = 23 and a section 24 must not
  // exist.
  EXPECT_STREQ(ini_get(ini.get(), "STRUCT_ETC_MAP", "ti", nullptr), "24");
  EXPECT_STREQ(ini_get(ini.get(), "STRUCT_ETC_MAP", "to", nullptr), "16");
  EXPECT_STREQ(ini_get(ini.get(), "STRUCT_BUS_INIO_MAP23", "o", nullptr), "1002008");  // 1002000 + sub-index 1 + channel 7
  EXPECT_FALSE(ini_has_section(ini.get(), "STRUCT_BUS_INIO_MAP24"));
  EXPECT_STREQ(ini_get(ini.get(), "STRUCT_BUS_DAC_MAP1", "sa", nullptr), "1500");
  // No slave recognised: the totals are there, as 0.
  const std::string none = mapping_text({{5, 6, 0, 3}}, {2, 1, 1, 0, 0}, golden_offset);
  ini.reset(ini_parse(none.c_str(), nullptr, nullptr));
  for (const char* key : {"ta", "ti", "to", "tai", "tao"}) EXPECT_STREQ(ini_get(ini.get(), "STRUCT_ETC_MAP", key, nullptr), "0");
  EXPECT_STREQ(ini_get(ini.get(), "STRUCT_ETC_MAP", "ts", nullptr), "1");
  clear_catalogue();
}

TEST(EniMapping, AFailingQueryEndsTheBuild) {
  clear_catalogue();
  zels_load_device_info_list(kCatalogue.c_str());
  int calls = 0;
  // Fails on the second call only. The module has more channels than that, so a final count of 2
  // proves that no query follows the failure and that its code is handed through unchanged.
  const auto failing = [&](uint32_t, uint32_t, uint16_t, int32_t&) { return ++calls == 2 ? 3 : 0; };
  int rc = 0;
  mapping_text({{0xab01, 0x1f0, 0, 2}}, {0, 0, 0, 0, 0}, failing, &rc);
  EXPECT_EQ(rc, 3);
  EXPECT_EQ(calls, 2);
  clear_catalogue();
}

TEST_F(EniTest, MappingStopsAtTheFirstFailureAndWritesNothing) {
  const std::string out = scratch / "map.ini";
  EXPECT_EQ(zels_generate_ecat_config_file(kConn, kCatalogue.c_str(), nullptr, nullptr), -1);
  fake.on_reply(1037, 0, golden_scan());
  fake.on_reply(1080, 3);
  EXPECT_EQ(zels_generate_ecat_config_file(kConn, kCatalogue.c_str(), nullptr, out.c_str()), 3);
  EXPECT_FALSE(fs::exists(out));
  // Lets the bit-offset query succeed so that the next step is reached; the 5 returned below then
  // comes from the axis count.
  fake.on_reply(1080, 0, le(int32_t{0}));
  fake.on_reply(76, 5);  // the own axis count
  EXPECT_EQ(zels_generate_ecat_config_file(kConn, kCatalogue.c_str(), nullptr, out.c_str()), 5);
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(EniTest, MappingDownloadsTheEniFileFirstAndProbesTheImage) {
  // Four zero bytes answer every command without a handler of its own, including the download.
  // Read as a scan reply they mean a count of 0, so the bus is empty and the only bit-offset query
  // expected is the probe.
  fake.on_default([](const Request& r) { return reply_ok(r, Bytes(4, 0)); });
  fake.on(76, [](const Request& r) { return reply_ok(r, Bytes(1, 0)); });
  fake.on(228, [](const Request& r) { return reply_ok(r, Bytes(2, 0)); });
  const std::string eni = scratch / "eni.xml", out = scratch / "map.ini";
  spit(eni, "<Config/>");
  ASSERT_EQ(zels_generate_ecat_config_file(kConn, kCatalogue.c_str(), eni.c_str(), out.c_str()), 0);
  std::vector<uint16_t> codes = fake.commands();
  ASSERT_GE(codes.size(), 4u);
  EXPECT_EQ(codes.front(), 1037);
  const auto probe = std::find(codes.begin(), codes.end(), 1080);
  ASSERT_NE(probe, codes.end());
  // The scan is at index 0. A probe at index 2 or later leaves room for at least one download
  // command in between.
  EXPECT_GT(probe - codes.begin(), 1);  // the download came between scan and probe
  EXPECT_EQ(unstamped(fake.requests_for(1080).front().packet),
            packet(1080, le(uint16_t{2}, uint16_t{0}, uint16_t{0}, uint16_t{0}, uint16_t{0})));
  // Request 1 is the first one after the scan, so its payload is the start of the download.
  const Bytes open = fake.requests()[1].payload();
  ASSERT_GE(open.size(), 1u);
  EXPECT_EQ(open[0], 200);  // file type of the ENI file
  // The search begins at the probe, so an axis count sent before it would not satisfy the check.
  EXPECT_NE(std::find(probe, codes.end(), 76), codes.end());  // counts after the probe
  EXPECT_TRUE(fs::exists(out));
}

}  // namespace
}  // namespace paxtest
