/* libpax bus description files: the device catalogue, the ENI XML file of the scanned
 * EtherCAT slaves, the process-image bit offset query and the mapping file that places the
 * controller's logical axes and IO channels on the bus.
 *
 * Threading: merging into the catalogue and every lookup in it hold one library-wide
 * lock, so generators may run from several threads; the application must not write
 * DeviceInfoList while a generator runs. */
#ifndef PAX_ENI_H
#define PAX_ENI_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

#define PAX_DEVICE_ROWS 1024
#define PAX_DEVICE_NAME 256
#define PAX_DEVICE_MAPS 10

/* One catalogue row; a row whose VendorId and ProductCode are both 0 is free. A PDO map
 * entry holds the object index in bits 31..16 and the sub-index in bits 15..8. */
typedef struct DeviceInfo {
  char DeviceName[PAX_DEVICE_NAME]; /* NUL-terminated */
  uint32_t VendorId;
  uint32_t ProductCode;
  uint32_t MaxAxisNum;
  uint32_t MaxInput;
  uint32_t MaxOutput;
  uint32_t MaxADInput;  /* at most 10 */
  uint32_t MaxDAOutput; /* at most 10 */
  uint32_t InputMap[PAX_DEVICE_MAPS];  /* the generators use the first */
  uint32_t OutputMap[PAX_DEVICE_MAPS]; /* the generators use the first */
  uint32_t ADInputMap[PAX_DEVICE_MAPS];
  uint32_t DAOutputMap[PAX_DEVICE_MAPS];
} DeviceInfo;

/* The catalogue. It ships without built-in rows: every row comes from a catalogue file. */
PAX_API extern DeviceInfo DeviceInfoList[PAX_DEVICE_ROWS];
/* Not used by the library. */
PAX_API extern uint32_t DeviceNum;

/* The ENI templates, lines ending in CR: the head (318 bytes), per slave its head
 * (physical address, name, physical address), description (vendor id, product code,
 * revision), previous-port block (physical address - 1) and end (13 bytes), and the file
 * end (21 bytes, no line end after "</Config>"). */
PAX_API extern const char EniFileHead[];
PAX_API extern const char EniFileSlaveInfoHead[];
PAX_API extern const char EniFileSlaveInfoFomat[];
PAX_API extern const char EniFileSlaveInfoFomat2[];
PAX_API extern const char EniFileSlaveInfoEnd[];
PAX_API extern const char EniFileEnd[];

/* Merges the catalogue file at path (INI: "Device0" "DeviceNum" N, then "Device1".."DeviceN"
 * with VendorId, ProductCode, DeviceName, MaxAxisNum, MaxInput, MaxOutput, MaxADInput,
 * MaxDAOutput, InputMap0, OutputMap0, ADInputMap<j>, DAOutputMap<j>; numbers decimal or 0x
 * hexadecimal) into free rows. A device already present (same vendor id and product code)
 * is left as it is, so merging twice changes nothing. A device with more than 64 axes, more
 * than 65535 digital or more than 10 analog channels of a kind is skipped. A file that
 * cannot be read or parsed merges nothing. Always returns 0 (also for a NULL path). */
PAX_API uint16_t zels_load_device_info_list(const char* path);

/* Writes the ENI file of the slaves the bus scan reports (at most 128) to xml_path. The
 * catalogue file is merged first unless that same file was merged since the last board
 * start. Slave names are XML-escaped. The file is written whole through a temporary file
 * and renamed into place (a replaced file keeps its permission bits).
 * Results: 0 done, or 0 at once for a NULL catalogue path; -1 a NULL xml_path; the scan's
 * result (9 connect_no above 254, 503 a scan reply shorter than its count); -2 the file
 * could not be written (nothing is left at xml_path then, an older file stays). */
PAX_API int16_t zels_generate_eni_config_file(uint16_t ConnectNo, const char* device_list_path,
                                              const char* xml_path);

/* Asks the controller (command 1080) for the process-image bit offset of object
 * Index:SubIndex of slave NodeId on port PortNum in its TxPDO (PdoType 0, inputs) or RxPDO
 * (1, outputs). *BitOffset (may be NULL) is written on success only.
 * Results: 0; 9 connect_no above 254; 100 a reply longer than 4 bytes; 503 a shorter one;
 * or the controller's result. */
PAX_API uint16_t zels_get_pdo_bitoffset(uint16_t ConnectNo, uint16_t PortNum, uint16_t NodeId, uint16_t Index,
                                        uint16_t SubIndex, uint16_t PdoType, int32_t* BitOffset);

/* Writes the mapping file (INI) to map_path: "STRUCT_ETC_MAP" (fw, ts, tri, tro and the
 * running totals ta, ti, to, tai, tao), then one section per own axis, output, input, DA
 * and AD channel, then those of every slave found in the catalogue. When eni_path is given
 * that file is first downloaded to the controller (file type 200). The file is built from
 * nothing (no section of an older file survives) and written once, through a temporary
 * file renamed into place. Results: 0; -1 a NULL map_path; the first failing result of
 * the scan, the download, a bit-offset query or a count query (nothing written then);
 * -2 the file could not be written (an older file stays). */
PAX_API int16_t zels_generate_ecat_config_file(uint16_t ConnectNo, const char* device_list_path,
                                               const char* eni_path, const char* map_path);

PAX_EXTERN_C_END

#endif
