// Bus description files from slave records: the ENI text, the mapping object and the
// catalogue lookups behind them, apart from the controller exchanges that feed them.
#ifndef PAX_API_ENI_H
#define PAX_API_ENI_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pax/pax_eni.h"
#include "pax/pax_ini.h"

namespace pax {

inline constexpr size_t kMaxScanSlaves = 128;

// What the bus scan reports for one slave.
struct BusSlave {
  uint32_t vendor = 0;
  uint32_t product = 0;
  uint32_t revision = 0;
  uint16_t station = 0;
};

// Station address 1000 or less: + 1000; above: itself.
uint32_t phys_addr(uint16_t station);

// Text for an XML attribute: & < > " ' as entities, CR LF TAB as character references,
// other control bytes and bytes that are not valid UTF-8 as '?'.
std::string xml_escape(std::string_view text);

// Merges the parsed catalogue into DeviceInfoList (lock held inside).
void merge_catalogue(INI* ini);
// Reads and merges the catalogue file; false when it could not be read or parsed.
bool merge_catalogue_file(const char* path);
// Merges path unless this same file was merged since the load flag was last cleared.
void ensure_catalogue(const char* path);
// The first row with the slave's ids before the first free row; false when none (or when
// the row's counts are out of bounds).
bool find_device(uint32_t vendor, uint32_t product, DeviceInfo& out);

// The whole ENI file for these slaves (the first 128).
std::string eni_text(const std::vector<BusSlave>& slaves);

// The controller's own channel counts.
struct OwnChannels {
  uint32_t axes = 0, inputs = 0, outputs = 0, ad = 0, da = 0;
};

// Bit offset of the object of a PDO map entry on the slave at phys (pdo_type 0 inputs,
// 1 outputs); 0 or a result code.
using BitOffsetQuery = std::function<int(uint32_t phys, uint32_t map_entry, uint16_t pdo_type, int32_t& offset)>;

// Takes one integer key of the mapping file; throws std::bad_alloc when it cannot.
using MapSink = std::function<void(const std::string& section, const char* key, long long value)>;
// A sink that puts the keys into an object.
MapSink object_sink(INI* ini);

// Writes the mapping keys, in the order the file is written, to sink (an empty object for
// the file); reported_slaves is the scan's count ("ts"). 0, or the first failing query.
int build_mapping(const MapSink& sink, uint32_t reported_slaves, const std::vector<BusSlave>& slaves,
                  const OwnChannels& own, const BitOffsetQuery& query);

}  // namespace pax

#endif
