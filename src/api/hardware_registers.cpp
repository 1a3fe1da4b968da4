// Raw access to the controller's logic registers through the two hardware-register settings,
// whose index is the register address.
#include "api/common.h"
#include "command/settings.h"
#include "pax/pax_settings.h"
#include "support/trace.h"

namespace {

using pax::api_result;
using pax::bad_connect;
using pax::kErrNoConnection;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace;
namespace setting = pax::setting;

template <class T>
int read_register(uint16_t connect_no, uint16_t id, uint16_t addr, T* value, T& shown) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  T v = 0;
  int rc;
  if constexpr (sizeof(T) == 2) {
    rc = pax::get_setting_u16(connect_no, id, addr, v);
  } else {
    rc = pax::get_setting_u32(connect_no, id, addr, v);
  }
  if (rc != kOk) return rc;
  shown = v;
  if (value != nullptr) *value = v;
  return kOk;
}

}  // namespace

extern "C" {

PAX_API uint16_t pax_fpga_set_uint16(uint16_t connect_no, uint16_t addr, uint16_t value) {
  const int rc = bad_connect(connect_no) ? kErrNoConnection
                                         : RVPAX_SetSettinguint16(connect_no, setting::kFpgaU16, addr, value);
  trace(rc, "%s,L:%u,pax_fpga_set_uint16:ConnectNo:%d,addr:%d,value:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, addr, value, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_fpga_get_uint16(uint16_t connect_no, uint16_t addr, uint16_t* value) {
  uint16_t shown = 0;
  const int rc = read_register(connect_no, setting::kFpgaU16, addr, value, shown);
  trace(rc, "%s,L:%u,pax_fpga_get_uint16:ConnectNo:%d,addr:%d,value:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, addr, shown, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_fpga_set_uint32(uint16_t connect_no, uint16_t addr, uint32_t value) {
  const int rc = bad_connect(connect_no) ? kErrNoConnection
                                         : RVPAX_SetSettinguint32(connect_no, setting::kFpgaU32, addr, value);
  trace(rc, "%s,L:%u,pax_fpga_set_uint32:ConnectNo:%d,addr:%d,value:%u,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, addr, value, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_fpga_get_uint32(uint16_t connect_no, uint16_t addr, uint32_t* value) {
  uint32_t shown = 0;
  const int rc = read_register(connect_no, setting::kFpgaU32, addr, value, shown);
  trace(rc, "%s,L:%u,pax_fpga_get_uint32:ConnectNo:%d,addr:%d,value:%u,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, addr, shown, rc);
  return api_result(rc);
}

}  // extern "C"
