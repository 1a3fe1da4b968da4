// Fuzz target for the device catalogue: the input is a catalogue file, merged into an empty
// table; then the table is checked against what pax_eni.h promises of its rows, merged again
// (nothing may change), looked up row by row, and fed to the ENI and mapping writers, whose
// files go into a directory of this process, so a bad row cannot hide.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/eni.h"
#include "pax/pax.h"
#include "scratch_dir.h"
#include "support/ini.h"
#include "support/text.h"

namespace {

constexpr uint32_t kMaxAxes = 64;
constexpr uint32_t kMaxDigital = 65535;
// The mapping writes a section per channel, and a section costs more the more there are:
// rows are mapped while their channels stay under this, so one input stays short.
constexpr uint64_t kMappedChannels = 128;
const pax::OwnChannels kOwn{2, 3, 1, 1, 1};

ScratchDir& dir() {
  static ScratchDir d("eni");
  return d;
}

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "eni catalogue: %s\n", what);
  std::abort();
}

bool is_free(const DeviceInfo& d) { return d.VendorId == 0 && d.ProductCode == 0; }

// memcmp against zeros, so the check is not a coverage-counted byte loop.
bool all_zero(const void* p, size_t n) {
  static const DeviceInfo kZeros[PAX_DEVICE_ROWS] = {};
  return std::memcmp(p, kZeros, n) == 0;
}

// Rows the merge may leave: in bounds, named, maps used only up to their counts, each
// device once, and after the first free row nothing (the lookup stops there, and a merge
// writes a row whole or not at all). Returns the number of used rows.
size_t check_rows() {
  size_t used = 0;
  while (used < PAX_DEVICE_ROWS && !is_free(DeviceInfoList[used])) ++used;
  require(all_zero(DeviceInfoList + used, (PAX_DEVICE_ROWS - used) * sizeof(DeviceInfo)),
          "data after the first free row");
  for (size_t i = 0; i < used; ++i) {
    const DeviceInfo& d = DeviceInfoList[i];
    require(std::memchr(d.DeviceName, '\0', sizeof d.DeviceName) != nullptr, "a name without its NUL");
    require(d.MaxAxisNum <= kMaxAxes && d.MaxInput <= kMaxDigital && d.MaxOutput <= kMaxDigital,
            "a count out of bounds");
    require(d.MaxADInput <= PAX_DEVICE_MAPS && d.MaxDAOutput <= PAX_DEVICE_MAPS, "an analog count past its maps");
    require(all_zero(d.InputMap + 1, sizeof d.InputMap - sizeof d.InputMap[0]) &&
                all_zero(d.OutputMap + 1, sizeof d.OutputMap - sizeof d.OutputMap[0]) &&
                all_zero(d.ADInputMap + d.MaxADInput, (PAX_DEVICE_MAPS - d.MaxADInput) * sizeof(uint32_t)) &&
                all_zero(d.DAOutputMap + d.MaxDAOutput, (PAX_DEVICE_MAPS - d.MaxDAOutput) * sizeof(uint32_t)),
            "a map entry beyond its count");
    for (size_t j = 0; j < i; ++j) {
      require(DeviceInfoList[j].VendorId != d.VendorId || DeviceInfoList[j].ProductCode != d.ProductCode,
              "a device twice");
    }
  }
  return used;
}

// Every row comes from its own "Device<i>" section and the count from "Device0": the input
// must name a section that often.
size_t device_mentions(const std::string& text) {
  size_t n = 0;
  for (size_t at = 0; at + 6 <= text.size(); ++at) {
    n += strncasecmp(text.data() + at, "device", 6) == 0;
  }
  return n;
}

size_t count_of(const std::string& text, char c) {
  size_t n = 0;
  for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, c, text.data() + text.size() - p)));
       ++p) {
    ++n;
  }
  return n;
}

// Per-slave counts of a character in the ENI templates: the file head and end, one slave,
// and a slave's previous-port block.
struct TemplateCounts {
  size_t base, per_slave, previous;
  explicit TemplateCounts(char c) {
    const size_t empty = count_of(pax::eni_text({}), c);
    const size_t one = count_of(pax::eni_text({pax::BusSlave{}}), c);
    const size_t two = count_of(pax::eni_text({pax::BusSlave{}, pax::BusSlave{0, 0, 0, 5}}), c);
    base = empty, per_slave = one - empty, previous = two - one - per_slave;
  }
  size_t expected(const std::vector<pax::BusSlave>& slaves) const {
    size_t n = base + slaves.size() * per_slave;
    for (const pax::BusSlave& s : slaves) n += pax::phys_addr(s.station) >= 1002 ? previous : 0;
    return n;
  }
};

// The ENI file of slaves: text without line feeds or control bytes other than CR and TAB,
// the templates' quotes and brackets only (a name cannot open a tag or end an
// attribute), one slave element each.
void check_eni(const std::vector<pax::BusSlave>& slaves) {
  const std::string text = pax::eni_text(slaves);
  for (unsigned char c : text) require(c >= 0x20 || c == '\r' || c == '\t', "a control byte in the ENI file");
  static const TemplateCounts lt('<'), gt('>'), quote('"');
  require(count_of(text, '<') == lt.expected(slaves), "a name opened a tag");
  require(count_of(text, '>') == gt.expected(slaves), "a name closed a tag");
  require(count_of(text, '"') == quote.expected(slaves), "a name ended an attribute");
  require(pax::replace_file((dir() / "eni.xml").c_str(), text), "the ENI file was not written");
  size_t size = 0;
  int code = 0;
  std::unique_ptr<char, decltype(&std::free)> back(pax::read_file((dir() / "eni.xml").c_str(), &size, &code), std::free);
  require(back && size == text.size() && std::memcmp(back.get(), text.data(), size) == 0, "the ENI file differs");
}

// Offsets the mapping asks for: only entries of the slave's own maps, within their counts.
struct Query {
  const std::vector<const DeviceInfo*>* rows;
  int operator()(uint32_t phys, uint32_t entry, uint16_t pdo_type, int32_t& offset) const {
    const DeviceInfo* d = (*rows)[phys - 1000];
    bool known = pdo_type == 0 ? entry == d->InputMap[0] : entry == d->OutputMap[0];
    const uint32_t* maps = pdo_type == 0 ? d->ADInputMap : d->DAOutputMap;
    const uint32_t count = pdo_type == 0 ? d->MaxADInput : d->MaxDAOutput;
    for (uint32_t k = 0; k < count; ++k) known = known || entry == maps[k];
    require(pdo_type <= 1 && known, "a bit offset asked for an entry the row has not");
    offset = static_cast<int32_t>(phys * 16 + pdo_type);
    return 0;
  }
};

void check_mapping(const std::vector<pax::BusSlave>& slaves, const std::vector<const DeviceInfo*>& rows) {
  using IniPtr = std::unique_ptr<INI, decltype(&ini_free)>;
  IniPtr ini(ini_read(nullptr, nullptr, nullptr), ini_free);
  require(ini != nullptr, "no mapping object");
  const int rc = pax::build_mapping(pax::object_sink(ini.get()), static_cast<uint32_t>(slaves.size()), slaves, kOwn,
                                    Query{&rows});
  require(rc == 0, "the mapping failed");
  uint64_t ta = kOwn.axes, ti = kOwn.inputs, to = kOwn.outputs, tai = kOwn.ad, tao = kOwn.da;
  bool any = false;  // the totals are written with the first slave found, 0 until then
  for (const DeviceInfo* d : rows) {
    if (d == nullptr) continue;
    any = true;
    ta += d->MaxAxisNum, ti += d->MaxInput, to += d->MaxOutput, tai += d->MaxADInput, tao += d->MaxDAOutput;
  }
  require(ini_write(ini.get(), (dir() / "map.ini").c_str()) == pax::kIniSuccess, "the mapping file was not written");
  int err = 0;
  IniPtr back(ini_read((dir() / "map.ini").c_str(), &err, nullptr), ini_free);
  require(back != nullptr, "the mapping file does not parse");
  const struct {
    const char* key;
    const char* prefix;
    uint64_t total;
  } totals[] = {{"ta", "STRUCT_BUS_AXIS_MAP", ta},
                {"ti", "STRUCT_BUS_INIO_MAP", ti},
                {"to", "STRUCT_BUS_OUTIO_MAP", to},
                {"tai", "STRUCT_BUS_ADC_MAP", tai},
                {"tao", "STRUCT_BUS_DAC_MAP", tao}};
  for (const auto& t : totals) {
    const char* v = ini_get(back.get(), "STRUCT_ETC_MAP", t.key, nullptr);
    require(v != nullptr && std::strtoull(v, nullptr, 10) == (any ? t.total : 0), "a total of the mapping");
    const std::string last = t.prefix + std::to_string(t.total - 1);
    const std::string past = t.prefix + std::to_string(t.total);
    require(t.total == 0 || ini_has_section(back.get(), last.c_str()) == 1, "a channel section missing");
    require(ini_has_section(back.get(), past.c_str()) != 1, "a channel section past the total");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::memset(DeviceInfoList, 0, sizeof DeviceInfoList);
  DeviceInfoListIfLoad = 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string path = dir() / "catalogue.ini";
  require(pax::replace_file(path.c_str(), text), "the catalogue file was not written");

  require(zels_load_device_info_list(path.c_str()) == 0, "the merge gave a code");
  const size_t used = check_rows();
  require(used == 0 || used + 1 <= device_mentions(text), "more rows than sections");

  // Merging again, as a generator does after board start-up, changes nothing.
  static DeviceInfo first[PAX_DEVICE_ROWS];
  std::memcpy(first, DeviceInfoList, sizeof first);
  pax::ensure_catalogue(path.c_str());
  require(std::memcmp(first, DeviceInfoList, sizeof first) == 0, "a second merge changed rows");
  require(used == 0 || DeviceInfoListIfLoad == 1, "rows merged from a file counted as unread");

  // Each row is found as it is; the slaves are the rows in order, then one that is in no row.
  std::vector<pax::BusSlave> slaves;
  std::vector<const DeviceInfo*> mapped(1, nullptr);  // by station; station 0 is unused
  uint64_t channels = 0;
  for (size_t i = 0; i < used && slaves.size() + 1 < pax::kMaxScanSlaves; ++i) {
    const DeviceInfo& d = DeviceInfoList[i];
    DeviceInfo found{};
    require(pax::find_device(d.VendorId, d.ProductCode, found), "a row is not found");
    require(std::memcmp(&found, &d, sizeof d) == 0, "a lookup differs from its row");
    const uint64_t n = uint64_t{d.MaxAxisNum} + d.MaxInput + d.MaxOutput + d.MaxADInput + d.MaxDAOutput;
    if (channels + n > kMappedChannels) continue;
    channels += n;
    slaves.push_back({d.VendorId, d.ProductCode, static_cast<uint32_t>(i), static_cast<uint16_t>(mapped.size())});
    mapped.push_back(&d);
  }
  pax::BusSlave stranger{0xFFFFFFFF, 0xFFFFFFFF, 0, static_cast<uint16_t>(mapped.size())};
  DeviceInfo none{};
  if (!pax::find_device(stranger.vendor, stranger.product, none)) {
    slaves.push_back(stranger);
    mapped.push_back(nullptr);
  }
  check_eni(slaves);
  check_mapping(slaves, mapped);
  return 0;
}
