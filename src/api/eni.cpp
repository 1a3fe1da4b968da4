// Device catalogue, ENI file, process-image bit offsets and the mapping file: each file is
// built whole in memory and then replaced in one step, so a failure leaves no partial file.
#include "api/eni.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "api/common.h"
#include "pax/pax_command.h"
#include "pax/pax_fieldbus.h"
#include "pax/pax_files.h"
#include "pax/pax_init.h"
#include "support/ini.h"
#include "support/profile.h"
#include "support/text.h"
#include "support/trace.h"

extern "C" {

// Scans the bus for slaves, looks each one up in a shared device table, and writes the result as
// an ENI file in XML or as a mapping file in INI form. merge_catalogue fills the table from a
// device list file and find_device reads it, both under catalogue_mutex. Both generators scan
// first, then see that the table is loaded, then build their output in memory. The mapping run
// also asks the controller for its own channel counts and for the bit offsets of the slaves'
// channels. The exported functions that allocate memory catch exceptions, so none crosses the C
// boundary.
DeviceInfo DeviceInfoList[PAX_DEVICE_ROWS] = {};
uint32_t DeviceNum = 0;

const char EniFileHead[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r"
    "<Config>\r"
    "  <Info>\r"
    "    <EniFileName>ENI/eni.xml</EniFileName>\r"
    "    <FileFormatVersion>1.1</FileFormatVersion>\r"
    "  </Info>\r"
    "  <Master Name=\"Class-A Master\">\r"
    "    <CycleTime>1000</CycleTime>\r"
    "    <Dc Mode=\"BusShift\" SyncWindowMonitoring=\"1\" SystemTime64Bit=\"0\" />\r"
    "  </Master> \r"
    "  <Slaves>\r";
const char EniFileSlaveInfoHead[] = "\t<Slave Name=\"Slave_%d [%s]\" PhysAddr=\"%d\">\r";
const char EniFileSlaveInfoFomat[] =
    "      <Description>\r"
    "        <VendorId>%d</VendorId>\r"
    "        <ProductCode>#x%x</ProductCode>\r"
    "        <RevisionNo>#x%x</RevisionNo>\r"
    "      </Description>\r";
const char EniFileSlaveInfoFomat2[] =
    "\t  <PreviousPort>\r"
    "        <PhysAddr>%d</PhysAddr>\r"
    "        <Port>B</Port>\r"
    "\t  </PreviousPort>\r";
const char EniFileSlaveInfoEnd[] = "    </Slave>\r";
const char EniFileEnd[] = "  </Slaves>\r</Config>";

}  // extern "C"

namespace pax {
namespace {

constexpr uint16_t kScanSlaves = 2;
constexpr size_t kScanData = 2032;  // what zels_start_connect may deliver
constexpr size_t kScanRecord = 24;
constexpr uint16_t kCmdPdoBitOffset = 1080;
constexpr uint16_t kBusPort = 2;
constexpr uint16_t kEniFileType = 200;
constexpr uint32_t kPhysBase = 1000;
constexpr uint32_t kFirstWithPrevious = 1002;  // the first slave has no port before it
constexpr int kNullPath = -1;
constexpr int kWriteFailed = -2;

// The mapping writes one section per axis and channel, so these limits also bound the work and
// output that one device row can cause.
constexpr uint32_t kMaxDeviceAxes = 64;
constexpr uint32_t kMaxDigital = 65535;
constexpr const char* kUnknownName = "UnKnown";

// One lock for the catalogue rows and for which file was merged last.
std::mutex catalogue_mutex;
// Set only after a successful merge and compared as text, so the same file under another spelling
// of its path is merged again.
std::string merged_path;

using IniPtr = std::unique_ptr<INI, decltype(&ini_free)>;

// The same description as EniFileSlaveInfoFomat, with the vendor id unsigned.
constexpr const char* kDescription =
    "      <Description>\r"
    "        <VendorId>%u</VendorId>\r"
    "        <ProductCode>#x%x</ProductCode>\r"
    "        <RevisionNo>#x%x</RevisionNo>\r"
    "      </Description>\r";

// Formats twice: the first vsnprintf only measures, the second writes into the grown string. If
// measuring fails or the text is empty, out stays as it was. The attribute lets the compiler check
// arguments against literal formats.
__attribute__((format(printf, 2, 3))) void append_format(std::string& out, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list again;
  // The first vsnprintf uses up args, so the second pass needs a copy taken beforehand.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  va_end(args);
  if (n > 0) {
    const size_t at = out.size();
    // One byte more than the text, for the terminator vsnprintf writes. The resize after it cuts
    // that byte off again, or the next append would land behind a zero byte.
    out.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, fmt, again);
    out.resize(at + static_cast<size_t>(n));
  }
  va_end(again);
}

// Length of the valid UTF-8 sequence at text[0] (a character XML allows), or 0.
size_t utf8_length(std::string_view text) {
  // The text must not be empty, which the loop in xml_escape ensures. As an example, E2 82 AC
  // starts with cp = 2, becomes 0x82 and then 0x20AC, and gives length 3.
  const auto b0 = static_cast<unsigned char>(text[0]);
  size_t n = 0;
  uint32_t cp = 0;
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, cp = b0 & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, and the loop below must not read past
  // that end.
  if (text.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  // Indexed by length: the smallest code point that needs so many bytes. This rejects overlong
  // forms; E0 80 80 decodes to 0, which is below 0x800. Surrogates, FFFE and FFFF are no XML
  // characters either.
  constexpr uint32_t kMinOf[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinOf[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
  return n;
}

// Quotes are included because the escaped name lands inside an attribute. Tab and line ends become
// character references, since an XML parser would otherwise turn them into spaces there. Null
// means the character has no entity and xml_escape must judge it.
const char* entity_of(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    case '\r': return "&#13;";
    case '\n': return "&#10;";
    case '\t': return "&#9;";
    default: return nullptr;
  }
}

// The analog limits are the ones that keep put_bus_channels inside the map arrays, as it reads one
// entry per analog channel.
bool counts_in_bounds(const DeviceInfo& d) {
  return d.MaxAxisNum <= kMaxDeviceAxes && d.MaxInput <= kMaxDigital && d.MaxOutput <= kMaxDigital &&
         d.MaxADInput <= PAX_DEVICE_MAPS && d.MaxDAOutput <= PAX_DEVICE_MAPS;
}

// Two zero ids mark an empty row, so a device with both ids zero cannot be stored.
bool is_free(const DeviceInfo& d) { return d.VendorId == 0 && d.ProductCode == 0; }

// GetPrivateProfileInt on an object already parsed.
long profile_int(INI* ini, const char* section, const char* key, long def) {
  // The default applies only if the key is missing; a value that is present goes through
  // profile_long whatever it contains.
  const char* text = ini_get(ini, section, key, nullptr);
  return text != nullptr ? profile_long(text) : def;
}

// A count of the file: false when it is negative or above max.
bool read_count(INI* ini, const char* section, const char* key, uint32_t max, uint32_t& out) {
  const long v = profile_int(ini, section, key, 0);
  // The negative case is tested first, because the cast would turn -1 into a huge number. A
  // missing key reads as 0 and is accepted.
  if (v < 0 || static_cast<unsigned long>(v) > max) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

const char* name_or_unknown(const char* name) { return name != nullptr ? name : kUnknownName; }

// Returns false as soon as one count is out of range. The row is then only partly filled and must
// not be used; merge_catalogue drops it.
bool read_device(INI* ini, const char* section, DeviceInfo& d) {
  d = DeviceInfo{};
  d.VendorId = static_cast<uint32_t>(profile_int(ini, section, "VendorId", 0));
  d.ProductCode = static_cast<uint32_t>(profile_int(ini, section, "ProductCode", 0));
  copy_bounded(d.DeviceName, sizeof d.DeviceName, name_or_unknown(ini_get(ini, section, "DeviceName", nullptr)));
  if (!read_count(ini, section, "MaxAxisNum", kMaxDeviceAxes, d.MaxAxisNum) ||
      !read_count(ini, section, "MaxInput", kMaxDigital, d.MaxInput) ||
      !read_count(ini, section, "MaxOutput", kMaxDigital, d.MaxOutput) ||
      !read_count(ini, section, "MaxADInput", PAX_DEVICE_MAPS, d.MaxADInput) ||
      !read_count(ini, section, "MaxDAOutput", PAX_DEVICE_MAPS, d.MaxDAOutput)) {
    return false;
  }
  d.InputMap[0] = static_cast<uint32_t>(profile_int(ini, section, "InputMap0", 0));
  d.OutputMap[0] = static_cast<uint32_t>(profile_int(ini, section, "OutputMap0", 0));
  char key[32];
  // The counts were checked against PAX_DEVICE_MAPS above, so j stays inside the map array. For
  // digital channels only map entry 0 is read, because one entry serves them all.
  for (uint32_t j = 0; j < d.MaxADInput; ++j) {
    std::snprintf(key, sizeof key, "ADInputMap%u", j);
    d.ADInputMap[j] = static_cast<uint32_t>(profile_int(ini, section, key, 0));
  }
  for (uint32_t j = 0; j < d.MaxDAOutput; ++j) {
    std::snprintf(key, sizeof key, "DAOutputMap%u", j);
    d.DAOutputMap[j] = static_cast<uint32_t>(profile_int(ini, section, key, 0));
  }
  return true;
}

// Adds a device not yet in the table to its first free row; the lock is held.
void add_device(const DeviceInfo& d) {
  DeviceInfo* free_row = nullptr;
  for (DeviceInfo& row : DeviceInfoList) {
    // The first description of a device wins; a later one with the same ids changes nothing. The
    // scan must therefore pass over the whole table before a free row is used.
    if (row.VendorId == d.VendorId && row.ProductCode == d.ProductCode) return;
    if (free_row == nullptr && is_free(row)) free_row = &row;
  }
  // With no free row left the device is dropped without a message.
  if (free_row != nullptr) *free_row = d;
}

// Writes one Slave element. A device that is not in the table still gets one, under the name
// UnKnown, so no scanned slave is missing from the file.
void append_slave(std::string& out, const BusSlave& s) {
  DeviceInfo row{};
  const std::string name = xml_escape(find_device(s.vendor, s.product, row) ? row.DeviceName : kUnknownName);
  const uint32_t phys = phys_addr(s.station);
  append_format(out, EniFileSlaveInfoHead, static_cast<int>(phys), name.c_str(), static_cast<int>(phys));
  append_format(out, kDescription, s.vendor, s.product, s.revision);
  // The previous port is taken to be the slave with the next lower address: 1002 refers to 1001,
  // while 1001 has no such block.
  if (phys >= kFirstWithPrevious) append_format(out, EniFileSlaveInfoFomat2, static_cast<int>(phys - 1));
  out += EniFileSlaveInfoEnd;
}

// The scan's slaves, at most 128; the scan refuses a count its records do not fill.
int scan_bus(uint16_t connect_no, uint32_t& count, std::vector<BusSlave>& slaves) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint8_t data[kScanData] = {};
  uint16_t reported = 0;
  const int rc = zels_start_connect(connect_no, kScanSlaves, data, &reported);
  if (rc != kOk) return rc;
  // 2032 bytes hold 84 whole records of 24 bytes, so the loop cannot run past the buffer even if
  // more are reported. The limited number is also what the mapping file gets as its slave count.
  count = static_cast<uint32_t>(std::min({size_t{reported}, sizeof data / kScanRecord, kMaxScanSlaves}));
  slaves.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = data + i * kScanRecord;
    BusSlave s;
    // Copied byte by byte, because the buffer of uint8_t has no guaranteed alignment for 32-bit
    // reads. The offsets 4, 8, 12 and 20 are fixed by the record layout.
    std::memcpy(&s.vendor, record + 4, sizeof s.vendor);
    std::memcpy(&s.product, record + 8, sizeof s.product);
    std::memcpy(&s.revision, record + 12, sizeof s.revision);
    std::memcpy(&s.station, record + 20, sizeof s.station);
    slaves.push_back(s);
  }
  return kOk;
}

void put_int(const MapSink& sink, const std::string& section, const char* key, long long value) {
  sink(section, key, value);
}

std::string numbered(const char* prefix, uint64_t n) { return prefix + std::to_string(n); }

// The keys of one own channel section ("iib"/"ft"/"fc"/"it"/"sa"/"o").
void put_own_channel(const MapSink& sink, const char* prefix, uint32_t n, int kind) {
  // A channel of the controller itself has station 0 and its own number as offset, so no bit
  // offset query is needed for it.
  const std::string section = numbered(prefix, n);
  put_int(sink, section, "iib", n);
  put_int(sink, section, "ft", 3);
  put_int(sink, section, "fc", 0);
  put_int(sink, section, "it", kind);
  put_int(sink, section, "sa", 0);
  put_int(sink, section, "o", n);
}

// One bus channel section; index_key is "iib" and kind_key "it" for digital channels,
// "aib" and "at" for analog ones.
struct BusChannel {
  const char* prefix;
  const char* index_key;
  const char* kind_key;
  int kind;
};

void put_bus_channel(const MapSink& sink, const BusChannel& c, uint64_t n, uint32_t phys, long long offset) {
  const std::string section = numbered(c.prefix, n);
  put_int(sink, section, c.index_key, static_cast<long long>(n));
  put_int(sink, section, "ft", 1);
  put_int(sink, section, "fc", 2);
  put_int(sink, section, c.kind_key, c.kind);
  put_int(sink, section, "sa", phys);
  put_int(sink, section, "o", offset);
}

// In each pair kind 0 is the output and 1 the input direction. Own channels are written to the
// same section names, so the numbering has to run on across both.
constexpr BusChannel kBusOut{"STRUCT_BUS_OUTIO_MAP", "iib", "it", 0};
constexpr BusChannel kBusIn{"STRUCT_BUS_INIO_MAP", "iib", "it", 1};
constexpr BusChannel kBusDa{"STRUCT_BUS_DAC_MAP", "aib", "at", 0};
constexpr BusChannel kBusAd{"STRUCT_BUS_ADC_MAP", "aib", "at", 1};

// count channels of one kind, numbered up to total, each at the offset of map entries
// (one entry for all when digital) plus its number inside the slave.
int put_bus_channels(const MapSink& sink, const BusChannel& c, uint32_t count, uint64_t total, uint32_t phys,
                     const uint32_t* maps, bool one_map, uint16_t pdo_type, const BitOffsetQuery& query) {
  // Kept outside the loop, since a digital group asks once and uses the answer for all its
  // channels. With count 0 no query is sent at all.
  int32_t offset = 0;
  for (uint32_t k = 0; k < count; ++k) {
    if (k == 0 || !one_map) {
      const int rc = query(phys, maps[one_map ? 0 : k], pdo_type, offset);
      // Stops at the first failing query. Sections already sent to the sink stay there, and the
      // caller has to discard the whole result.
      if (rc != kOk) return rc;
    }
    // total already includes this slave's channels, so total - count is its first number. With 16
    // earlier outputs and a slave of 8, total is 24 and the sections run from 16 to 23. A digital
    // group at bit offset 40 then gets the offsets 40 to 47.
    put_bus_channel(sink, c, total - count + k, phys, static_cast<long long>(offset) + k);
  }
  return kOk;
}

// Running counts over the controller and the slaves handled so far, 64 bits wide so that adding
// slaves does not overflow them. The next free number of each kind is its current total.
struct Totals {
  uint64_t ta = 0, ti = 0, to = 0, tai = 0, tao = 0;
};

void put_totals(const MapSink& sink, const Totals& t) {
  const std::string section = "STRUCT_ETC_MAP";
  put_int(sink, section, "ta", static_cast<long long>(t.ta));
  put_int(sink, section, "ti", static_cast<long long>(t.ti));
  put_int(sink, section, "to", static_cast<long long>(t.to));
  put_int(sink, section, "tai", static_cast<long long>(t.tai));
  put_int(sink, section, "tao", static_cast<long long>(t.tao));
}

// Adds the slave's counts to the totals first and then derives its channel numbers by subtracting
// them again. The totals are sent after every slave, so the last call carries the final sums.
int put_slave(const MapSink& sink, const DeviceInfo& r, uint32_t phys, Totals& t, const BitOffsetQuery& query) {
  t.ta += r.MaxAxisNum;
  t.ti += r.MaxInput;
  t.to += r.MaxOutput;
  t.tai += r.MaxADInput;
  t.tao += r.MaxDAOutput;
  put_totals(sink, t);
  for (uint32_t k = 0; k < r.MaxAxisNum; ++k) {
    const uint64_t n = t.ta - r.MaxAxisNum + k;
    const std::string section = numbered("STRUCT_BUS_AXIS_MAP", n);
    put_int(sink, section, "aib", static_cast<long long>(n));
    put_int(sink, section, "ft", 1);
    put_int(sink, section, "fc", 2);
    put_int(sink, section, "sa", phys);
    put_int(sink, section, "ssa", k);
  }
  // Each later group runs only if the ones before it succeeded. The pdo type passed to the query
  // is 1 for outputs and 0 for inputs, the reverse of the kind values written to the sections.
  int rc = put_bus_channels(sink, kBusOut, r.MaxOutput, t.to, phys, r.OutputMap, true, 1, query);
  if (rc == kOk) rc = put_bus_channels(sink, kBusIn, r.MaxInput, t.ti, phys, r.InputMap, true, 0, query);
  if (rc == kOk) rc = put_bus_channels(sink, kBusDa, r.MaxDAOutput, t.tao, phys, r.DAOutputMap, false, 1, query);
  if (rc == kOk) rc = put_bus_channels(sink, kBusAd, r.MaxADInput, t.tai, phys, r.ADInputMap, false, 0, query);
  return rc;
}

// The controller's own counts; the first failing query's result.
int read_own_channels(uint16_t connect_no, OwnChannels& own) {
  // Starting from zeros gives the queries that are skipped after a failure a defined count; own is
  // assigned in either case, but is meant to be used only with kOk.
  uint64_t axes = 0;
  uint16_t in = 0, out = 0, ad = 0, da = 0;
  int rc = pax_get_total_axes(connect_no, &axes);
  if (rc == kOk) rc = pax_get_total_ionum(connect_no, &in, &out);
  if (rc == kOk) rc = pax_get_total_adcnum(connect_no, &ad, &da);
  own = {static_cast<uint32_t>(axes), in, out, ad, da};
  return rc;
}

int16_t as_result16(int rc) { return static_cast<int16_t>(api_result(rc)); }

}  // namespace

// Numbers up to 1000 are moved up by 1000 and larger ones stand: 1 gives 1001, 1000 gives 2000,
// and 1001 stays 1001. Both generators use this function, so a slave has the same address in both
// files.
uint32_t phys_addr(uint16_t station) { return station <= kPhysBase ? station + kPhysBase : station; }

// Makes text fit for XML content and attributes: entities where needed, valid characters
// unchanged, and one question mark for each byte that cannot stand.
std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const char c = text[0];
    if (const char* entity = entity_of(c)) {
      out += entity;
      text.remove_prefix(1);
      continue;
    }
    const auto b = static_cast<unsigned char>(c);
    // Tab, carriage return and line feed were handled as entities before this point, so what
    // remains below 0x20 is not allowed in XML and is replaced.
    const size_t n = b < 0x20 || b == 0x7F ? 0 : utf8_length(text);
    if (n == 0) {
      out += '?';
      // Only one byte is skipped after an error, so a valid character directly behind a broken
      // sequence is still recognised.
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, n));
      text.remove_prefix(n);
    }
  }
  return out;
}

// The returned function holds the bare pointer, so the INI object must outlive it.
MapSink object_sink(INI* ini) {
  return [ini](const std::string& section, const char* key, long long value) {
    // A MapSink has no result to report failure with, so a failed write leaves as an exception and
    // ends the whole build.
    if (!ini_putf(ini, section.c_str(), key, "%lld", value)) throw std::bad_alloc();
  };
}

void merge_catalogue(INI* ini) {
  // Section Device0 holds the number of devices and Device1 onwards the devices. A count that is
  // not positive or exceeds the table makes the whole file be ignored.
  const long n = profile_int(ini, "Device0", "DeviceNum", 0);
  if (n <= 0 || n > PAX_DEVICE_ROWS) return;
  // Held over the entire merge, so a lookup never sees a row half copied. The mutex is not
  // recursive; callers must not hold it.
  std::lock_guard<std::mutex> lock(catalogue_mutex);
  for (long i = 1; i <= n; ++i) {
    const std::string section = numbered("Device", static_cast<uint64_t>(i));
    DeviceInfo d;
    // A device with a count out of range is skipped alone, and the ones after it are still merged.
    if (read_device(ini, section.c_str(), d)) add_device(d);
  }
}

// True means the file was read and parsed, not that any device was added. Both owners release
// their memory on every return.
bool merge_catalogue_file(const char* path) {
  if (path == nullptr) return false;
  size_t size = 0;
  int code = 0;
  std::unique_ptr<char, decltype(&std::free)> text(read_file(path, &size, &code), std::free);
  if (code != kIniSuccess || !text) return false;
  int err = 0;
  IniPtr ini(ini_parse_text(text.get(), size, &err, nullptr), ini_free);
  if (!ini) return false;
  merge_catalogue(ini.get());
  return true;
}

void ensure_catalogue(const char* path) {
  {
    // The lock ends with this block, because merge_catalogue takes it itself and would block on it
    // otherwise.
    std::lock_guard<std::mutex> lock(catalogue_mutex);
    if (DeviceInfoListIfLoad != 0 && path != nullptr && merged_path == path) return;
  }
  // After a failed merge the path is not noted, so the next call tries the file again; rows loaded
  // earlier stay usable.
  if (!merge_catalogue_file(path)) return;
  // Two threads may both get here for one file. The later merge finds the devices present and adds
  // nothing.
  std::lock_guard<std::mutex> lock(catalogue_mutex);
  merged_path = path;
  DeviceInfoListIfLoad = 1;
}

// Copies the row out under the lock, so the caller can work with it while another thread merges.
// out is written only when true is returned.
bool find_device(uint32_t vendor, uint32_t product, DeviceInfo& out) {
  std::lock_guard<std::mutex> lock(catalogue_mutex);
  for (const DeviceInfo& row : DeviceInfoList) {
    // add_device takes the first free row, so the used rows lie together and the first empty one
    // ends the search.
    if (is_free(row)) return false;
    if (row.VendorId == vendor && row.ProductCode == product) {
      // The table is a writable global with external linkage, so a row need not have passed
      // read_device; the counts are checked again before anything loops over them.
      if (!counts_in_bounds(row)) return false;
      out = row;
      out.DeviceName[PAX_DEVICE_NAME - 1] = '\0';
      return true;
    }
  }
  return false;
}

// Depends only on its argument and the device table, without touching the controller. Slaves
// beyond kMaxScanSlaves are left out.
std::string eni_text(const std::vector<BusSlave>& slaves) {
  std::string out = EniFileHead;
  const size_t n = std::min(slaves.size(), kMaxScanSlaves);
  for (size_t i = 0; i < n; ++i) append_slave(out, slaves[i]);
  out += EniFileEnd;
  return out;
}

// Writes the controller's own sections first and the slaves' after them, so own channels get the
// lowest numbers. All output goes through sink and all offsets come from query; no file or
// connection is used directly.
int build_mapping(const MapSink& sink, uint32_t reported_slaves, const std::vector<BusSlave>& slaves, const OwnChannels& own,
                  const BitOffsetQuery& query) {
  const std::string head = "STRUCT_ETC_MAP";
  put_int(sink, head, "fw", 0);
  put_int(sink, head, "ts", reported_slaves);
  put_int(sink, head, "tri", 0);
  put_int(sink, head, "tro", 0);
  put_totals(sink, Totals{});
  for (uint32_t i = 0; i < own.axes; ++i) {
    const std::string section = numbered("STRUCT_BUS_AXIS_MAP", i);
    put_int(sink, section, "aib", i);
    put_int(sink, section, "ft", 3);
    put_int(sink, section, "fc", 0);
    put_int(sink, section, "sa", 0);
    put_int(sink, section, "ssa", 0);
  }
  for (uint32_t i = 0; i < own.outputs; ++i) put_own_channel(sink, "STRUCT_BUS_OUTIO_MAP", i, 0);
  for (uint32_t i = 0; i < own.inputs; ++i) put_own_channel(sink, "STRUCT_BUS_INIO_MAP", i, 1);
  for (uint32_t j = 0; j < own.da; ++j) put_own_channel(sink, "STRUCT_BUS_DAC_MAP", j, 0);
  for (uint32_t j = 0; j < own.ad; ++j) put_own_channel(sink, "STRUCT_BUS_ADC_MAP", j, 1);
  // The slaves continue the numbering from the own counts: with 4 own axes, the first slave axis
  // becomes section STRUCT_BUS_AXIS_MAP4.
  Totals t{own.axes, own.inputs, own.outputs, own.ad, own.da};
  const size_t n = std::min(slaves.size(), kMaxScanSlaves);
  for (size_t i = 0; i < n; ++i) {
    DeviceInfo row{};
    // A slave that is not in the table adds no channels and uses up no numbers, although it is
    // still part of the reported slave count.
    if (!find_device(slaves[i].vendor, slaves[i].product, row)) continue;
    const int rc = put_slave(sink, row, phys_addr(slaves[i].station), t, query);
    if (rc != kOk) return rc;
  }
  return kOk;
}

}  // namespace pax

extern "C" {

// Returns 0 also for a null path or an unreadable file. It does not record the path, so a
// generator called later merges the same file again and finds its devices already there.
PAX_API uint16_t zels_load_device_info_list(const char* path) {
  try {
    pax::merge_catalogue_file(path);
  } catch (...) {
    // Out of memory merges what it could.
  }
  return 0;
}

PAX_API uint16_t zels_get_pdo_bitoffset(uint16_t ConnectNo, uint16_t PortNum, uint16_t NodeId, uint16_t Index,
                                        uint16_t SubIndex, uint16_t PdoType, int32_t* BitOffset) {
  int rc = pax::kErrNoConnection;
  if (!pax::bad_connect(ConnectNo)) {
    const uint16_t words[] = {PortNum, NodeId, Index, SubIndex, PdoType};
    uint16_t out[2] = {};
    uint16_t n = 0;
    rc = RVPAX_Send16NGetData16NMsg(ConnectNo, pax::kCmdPdoBitOffset, words, 5, out, 2, &n);
    // The returned length is compared in bytes: the offset needs both 16-bit words, thus 4. Any
    // other length gives kErrReply and leaves *BitOffset alone.
    if (rc == pax::kOk && n != sizeof out) rc = pax::kErrReply;
    // The two words are joined in memory order, so the first one is the low half on a
    // little-endian machine.
    if (rc == pax::kOk && BitOffset != nullptr) std::memcpy(BitOffset, out, sizeof out);
  }
  pax::trace(rc,
             "%s,L:%u,%s:ConnectNo:%d,PortNum:%d, NodeId:%d, Index:%d, SubIndex:%d, PdoType:%d, BitOffset:%d,"
             "return:%d\r\n",
             pax::kTraceSrc, __LINE__, "zels_get_pdo_bitoffset", ConnectNo, PortNum, NodeId, Index, SubIndex,
             PdoType, BitOffset != nullptr ? *BitOffset : 0, rc);
  return pax::api_result(rc);
}

PAX_API int16_t zels_generate_eni_config_file(uint16_t ConnectNo, const char* device_list_path,
                                              const char* xml_path) {
  if (device_list_path == nullptr) return 0;
  if (xml_path == nullptr) return pax::kNullPath;
  try {
    uint32_t count = 0;
    std::vector<pax::BusSlave> slaves;
    // The scan comes before the device list is read, so a bad connection or failed scan leaves
    // both the table and the target file untouched.
    const int rc = pax::scan_bus(ConnectNo, count, slaves);
    if (rc != pax::kOk) return pax::as_result16(rc);
    pax::ensure_catalogue(device_list_path);
    // The text is complete before replace_file is called, so an exception while building it cannot
    // touch the existing file.
    return pax::replace_file(xml_path, pax::eni_text(slaves)) ? 0 : pax::kWriteFailed;
  } catch (...) {
    // Running out of memory is reported with the same code as a failed write.
    return pax::kWriteFailed;
  }
}

PAX_API int16_t zels_generate_ecat_config_file(uint16_t ConnectNo, const char* device_list_path,
                                               const char* eni_path, const char* map_path) {
  if (map_path == nullptr) return pax::kNullPath;
  try {
    uint32_t count = 0;
    std::vector<pax::BusSlave> slaves;
    int rc = pax::scan_bus(ConnectNo, count, slaves);
    // The download is optional and runs only after a good scan. If it fails, the probe and
    // everything after it are skipped.
    if (rc == pax::kOk && eni_path != nullptr) rc = pax_download_file(ConnectNo, eni_path, "", pax::kEniFileType);
    // Needs a value because the called function prints *BitOffset in its trace line even when it
    // fails.
    int32_t probe = 0;
    // The answer itself is not used. The query only has to succeed, so that a controller refusing
    // it ends the run before the table and the mapping are worked on.
    if (rc == pax::kOk) rc = zels_get_pdo_bitoffset(ConnectNo, pax::kBusPort, 0, 0, 0, 0, &probe);
    if (rc != pax::kOk) return pax::as_result16(rc);
    pax::ensure_catalogue(device_list_path);
    pax::OwnChannels own;
    rc = pax::read_own_channels(ConnectNo, own);
    if (rc != pax::kOk) return pax::as_result16(rc);
    pax::IniPtr ini(ini_read(nullptr, nullptr, nullptr), ini_free);
    if (!ini) return pax::kWriteFailed;
    // Splits a map entry into index and subindex: 0x60000108 gives index 0x6000 and subindex 1,
    // and the low byte is not sent. The return code is passed on as int for the comparison with
    // kOk in put_bus_channels.
    const auto query = [ConnectNo](uint32_t phys, uint32_t entry, uint16_t pdo_type, int32_t& offset) {
      return static_cast<int>(zels_get_pdo_bitoffset(ConnectNo, pax::kBusPort, static_cast<uint16_t>(phys),
                                                     static_cast<uint16_t>(entry >> 16),
                                                     static_cast<uint16_t>((entry >> 8) & 0xFF), pdo_type, &offset));
    };
    rc = pax::build_mapping(pax::object_sink(ini.get()), count, slaves, own, query);
    // Leaving here discards the half-filled object, and the mapping file on disk is not touched.
    if (rc != pax::kOk) return pax::as_result16(rc);
    return ini_write(ini.get(), map_path) == pax::kIniSuccess ? 0 : pax::kWriteFailed;
  } catch (...) {
    return pax::kWriteFailed;
  }
}

}  // extern "C"
