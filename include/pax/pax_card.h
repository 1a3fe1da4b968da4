/* libpax card records: what board start-up learned about each controller (model, versions,
 * counts, capability levels) plus the per-axis host tables. One record per connect_no.
 * Records are written by pax_board_init and read without locks by every call; do not init
 * or close a connection number while other threads use it. */
#ifndef PAX_CARD_H
#define PAX_CARD_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

#define PAX_CONNECT_COUNT 255
#define PAX_MAX_AXES 64
#define PAX_MAX_CRD 16
#define PAX_CARD_INFO_WORDS 19

typedef struct strCardHandle {
  uint8_t link_type;        /* 1 serial, 2 TCP; 0 = free slot */
  uint32_t firmware_id;     /* low 16 bits of the software id */
  uint8_t soft_id_bit12;
  uint32_t bus_kind;        /* 1 EtherCAT, 2 RTEX, 3 none */
  int32_t basic_version;    /* "g_Version", -1 when unreadable */
  uint32_t hardware_id;
  uint16_t axis_count;      /* local plus network, at most 64 */
  uint16_t input_count;
  uint16_t output_count;
  uint16_t input_port_count;
  uint16_t output_port_count;
  uint16_t coord_count;
  uint32_t firmware_date;
  uint16_t local_axis_count;
  uint16_t net_axis_count;
  int16_t net_input_count;
  int16_t net_output_count;
  double axis_factor[PAX_MAX_AXES];
  double axis_error_band[PAX_MAX_AXES];
  uint8_t check_done_busy[PAX_MAX_AXES];
  uint32_t card_info[PAX_CARD_INFO_WORDS];
  uint8_t conti_fifo_mode[PAX_MAX_CRD];
  double conti_last_pos[PAX_MAX_CRD][PAX_MAX_AXES];
} strCardHandle;

/* Capability levels: words of card_info; above 4096 selects the newer command forms. */
enum {
  PAX_IO_MAP_LEVEL = 11,
  PAX_PROFILE_LEVEL = 12,
  PAX_EXTRA_ENCODER_LEVEL = 13,
  PAX_CONTI_IO_LEVEL = 14,
  PAX_CONTI_PATH_IO_LEVEL = 15,
  PAX_INTERP_LEVEL = 17,
  PAX_EXT_CARD_LEVEL = 18
};

PAX_API extern strCardHandle RVPaxDll_m_CardHandle[PAX_CONNECT_COUNT];
PAX_API extern int m_CardNum;

PAX_EXTERN_C_END

#endif
