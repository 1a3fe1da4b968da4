// Homing: mode, direction, speeds and profile, start and result, home position, the inputs
// that stand for the index pulse and for the end of homing, and the home-as-limit mapping.
#include <cmath>
#include <cstring>
#include <iterator>

#include "api/errors.h"
#include "api/motion.h"
#include "command/settings.h"
#include "pax/pax_axis_config.h"
#include "pax/pax_can.h"
#include "pax/pax_motion.h"
#include "support/trace.h"

namespace pax {
namespace {

enum : uint16_t {
  kCmdHomeFindOrigin = 36,
  kCmdHomeIfHoming = 37,
  kCmdHomeResult = 370,
  kCmdSetHomeProfile = 371,
  kCmdGetHomeProfile = 372,
  kCmdSetHomePosition = 373,
  kCmdGetHomePosition = 374,
  kCmdSetEzMap = 552,
  kCmdGetEzMap = 553,
  kCmdSetHomeFinishMap = 642,
  kCmdGetHomeFinishMap = 643,
};

constexpr uint16_t kHomeModeMax = 254;        // stored + 1 in one byte
constexpr double kHomeSpeedMax = 4294967;     // the largest speed whose thousandths fit a u32
constexpr size_t kHomeProfileValues = 4;
constexpr size_t kHomePositionBytes = 9;      // u8 enable, f64 position
constexpr size_t kEzMapWords = 4;
constexpr size_t kFinishMapWords = 6;
// Axis IO map of the home input as a limit switch: IO type and the map type of each type.
constexpr uint16_t kHomeIoType = 2;
constexpr uint16_t kElHomeMapType[] = {2, 0, 1};

bool local_axis(uint16_t connect_no, uint16_t axis) { return axis < card(connect_no).local_axis_count; }
uint16_t module_axis(uint16_t connect_no, uint16_t axis) {
  return static_cast<uint16_t>(axis - card(connect_no).axis_count);
}

// Everything is checked before the first setting is written.
int set_homemode(uint16_t connect_no, uint16_t axis, uint16_t home_dir, double vel_mode, uint16_t home_mode,
                 uint16_t pos_source) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (home_mode > kHomeModeMax) return kErrArg;
  if (is_extension_axis(connect_no, axis)) {
    return RVPAXSetHomeMode(connect_no, module_axis(connect_no, axis), home_dir, home_mode, pos_source);
  }
  const bool local = local_axis(connect_no, axis);
  uint32_t vel = 0;
  if (bad_axis_index(axis) || (local && (!fit_bytes(pos_source) || !to_u32(vel_mode, kThousand, vel)))) {
    return kErrArg;
  }
  int rc = RVPAX_SetSettinguint8(connect_no, setting::kZeroMode, axis, static_cast<uint8_t>(home_mode + 1));
  if (rc != kOk) return rc;
  rc = RVPAX_SetSettinguint8(connect_no, setting::kZeroDir, axis, home_dir != 0 ? 1 : 0);
  if (rc != kOk || !local) return rc;
  // Network axes keep their speed mode and latch source.
  rc = RVPAX_SetSettinguint32(connect_no, setting::kZeroSpeedMode, axis, vel);
  if (rc != kOk) return rc;
  return RVPAX_SetSettinguint8(connect_no, setting::kHomingLatchSource, axis, static_cast<uint8_t>(pos_source));
}

struct HomeMode {
  uint16_t dir = 0;
  double vel_mode = 0;
  uint16_t mode = 0;
  uint16_t source = 0;
};

// Every setting is read; the first failing read's code is returned. delivered tells
// whether m holds values (read, or those of the all-ones values of failed settings).
int read_homemode(uint16_t connect_no, uint16_t axis, HomeMode& m, bool& delivered) {
  delivered = false;
  if (is_extension_axis(connect_no, axis)) {
    // The module keeps no speed mode.
    const int rc = RVPAXGetHomeMode(connect_no, module_axis(connect_no, axis), &m.dir, &m.mode, &m.source);
    delivered = rc == kOk;
    return rc;
  }
  if (bad_axis_index(axis)) return kErrArg;
  uint8_t mode = 0;
  uint8_t dir = 0;
  int first = get_setting_u8(connect_no, setting::kZeroMode, axis, mode);
  const int rc_dir = get_setting_u8(connect_no, setting::kZeroDir, axis, dir);
  if (first == kOk) first = rc_dir;
  m.mode = static_cast<uint8_t>(mode - 1);
  m.dir = dir != 0 ? 1 : 0;
  delivered = true;
  if (!local_axis(connect_no, axis)) return first;
  uint32_t vel = 0;
  uint8_t source = 0;
  const int rc_vel = get_setting_u32(connect_no, setting::kZeroSpeedMode, axis, vel);
  const int rc_src = get_setting_u8(connect_no, setting::kHomingLatchSource, axis, source);
  m.vel_mode = vel / kThousand;
  m.source = source;
  if (first == kOk) first = rc_vel;
  return first != kOk ? first : rc_src;
}

int get_homemode(uint16_t connect_no, uint16_t axis, HomeMode& m, uint16_t* home_dir, double* vel_mode,
                 uint16_t* home_mode, uint16_t* pos_source) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  bool delivered = false;
  const int rc = read_homemode(connect_no, axis, m, delivered);
  if (!delivered) return rc;
  if (home_dir != nullptr) *home_dir = m.dir;
  if (vel_mode != nullptr) *vel_mode = m.vel_mode;
  if (home_mode != nullptr) *home_mode = m.mode;
  if (pos_source != nullptr) *pos_source = m.source;
  return rc;
}

int set_homespeed(uint16_t connect_no, uint16_t axis, double speed) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (!(speed > 0 && speed <= kHomeSpeedMax) || bad_axis_index(axis)) return kErrArg;
  return set_setting_scaled_u32(connect_no, setting::kZeroSpeed, axis, speed, kThousand);
}

int get_homespeed(uint16_t connect_no, uint16_t axis, double* speed, double& value) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (bad_axis_index(axis)) return kErrArg;
  uint32_t v = 0;
  const int rc = get_setting_u32(connect_no, setting::kZeroSpeed, axis, v);
  value = v / kThousand;
  if (speed != nullptr) *speed = value;
  return rc;
}

int set_home_profile(uint16_t connect_no, uint16_t axis, const double (&v)[kHomeProfileValues]) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  for (double d : v) {
    if (!std::isfinite(d)) return kErrArg;
  }
  if (is_extension_axis(connect_no, axis)) {
    return RVPAXSetHomeProfileUnit(connect_no, module_axis(connect_no, axis), v[0], v[1], v[2], v[3]);
  }
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdSetHomeProfile);
  w.put(uint32_t{axis});
  if (level_is_newer(connect_no, PAX_PROFILE_LEVEL)) {
    w.array(v, kHomeProfileValues);
  } else {
    for (double d : v) {
      float f = 0;
      if (!to_f32(d, f)) return kErrArg;
      w.put(f);
    }
  }
  return send_packet(connect_no, w, reply);
}

int get_home_profile(uint16_t connect_no, uint16_t axis, double (&v)[kHomeProfileValues]) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (is_extension_axis(connect_no, axis)) {
    return RVPAXGetHomeProfileUnit(connect_no, module_axis(connect_no, axis), &v[0], &v[1], &v[2], &v[3]);
  }
  if (!fit_bytes(axis)) return kErrArg;
  const bool doubles = level_is_newer(connect_no, PAX_PROFILE_LEVEL);
  const uint32_t room = doubles ? 2 * kHomeProfileValues : kHomeProfileValues;
  uint32_t words[2 * kHomeProfileValues] = {};
  uint32_t n = 0;
  int rc = RVPAX_Send8GetData32NMsg(connect_no, kCmdGetHomeProfile, static_cast<uint8_t>(axis), words, room, &n);
  if (rc == kOk && n < room) rc = kErrReply;
  if (rc != kOk) return rc;
  for (size_t i = 0; i < kHomeProfileValues; ++i) {
    if (doubles) {
      std::memcpy(&v[i], &words[2 * i], sizeof v[i]);
    } else {
      float f = 0;
      std::memcpy(&f, &words[i], sizeof f);
      v[i] = f;
    }
  }
  return kOk;
}

int home_move(uint16_t connect_no, uint16_t axis) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  const int rc = require_idle(connect_no, axis);
  if (rc != kOk) return rc;
  if (is_extension_axis(connect_no, axis)) return RVPAXHmove(connect_no, module_axis(connect_no, axis));
  return RVPAX_Motion_Home_FindOrigin(connect_no, axis);
}

int get_home_result(uint16_t connect_no, uint16_t axis, uint16_t* state) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint8_t v = 0;
  const int rc = read_axis_u8(connect_no, kCmdHomeResult, axis, v);
  if (rc == kOk && state != nullptr) *state = v;
  return rc;
}

int set_home_position(uint16_t connect_no, uint16_t axis, uint16_t enable, double position) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (!fit_bytes(axis, enable) || !std::isfinite(position)) return kErrArg;
  return send_fields(connect_no, kCmdSetHomePosition, static_cast<uint8_t>(axis), static_cast<uint8_t>(enable),
                     position);
}

int get_home_position(uint16_t connect_no, uint16_t axis, uint16_t* enable, double* position) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (!fit_bytes(axis)) return kErrArg;
  uint8_t data[kHomePositionBytes] = {};
  uint16_t n = 0;
  int rc = RVPAX_Send8GetDataNMsg(connect_no, kCmdGetHomePosition, static_cast<uint8_t>(axis), data,
                                  kHomePositionBytes, &n);
  if (rc == kOk && n < kHomePositionBytes) rc = kErrReply;
  if (rc != kOk) return rc;
  if (enable != nullptr) *enable = data[0];
  if (position != nullptr) std::memcpy(position, &data[1], sizeof *position);
  return kOk;
}

// A map of u16 words after the axis: set sends them, get reads them back.
int get_map(uint16_t connect_no, uint16_t command, uint16_t axis, uint16_t* const* out, uint16_t words) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  uint16_t values[kFinishMapWords] = {};
  uint16_t n = 0;
  int rc = RVPAX_Send16GetData16NMsg(connect_no, command, axis, values, words, &n);
  if (rc == kOk && n < words) rc = kErrReply;
  if (rc != kOk) return rc;
  for (uint16_t i = 0; i < words; ++i) {
    if (out[i] != nullptr) *out[i] = values[i];
  }
  return kOk;
}

template <class... W>
int set_map(uint16_t connect_no, uint16_t command, uint16_t axis, W... words) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  const uint16_t values[] = {axis, words...};
  return RVPAX_SendData16NMsg(connect_no, command, values, sizeof...(W) + 1);
}

uint16_t out_or_zero(const uint16_t* p, int rc) { return rc == kOk && p != nullptr ? *p : 0; }

constexpr AxisSetting kEzCount{setting::kEzCount, 2, IndexForm::kAxis, Guard::kConn, "pax_set_ez_count",
                               "pax_get_ez_count", "axis", "ez_count"};

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::kErrArg;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace;

extern "C" {

// ---- command layer ----

PAX_API int RVPAX_Motion_Home_FindOrigin(uint16_t connect_no, uint16_t axis) {
  if (!pax::fit_bytes(axis)) return kErrArg;
  return RVPAX_SendData8Msg(connect_no, pax::kCmdHomeFindOrigin, static_cast<uint8_t>(axis));
}

PAX_API int RVPAX_Motion_Home_IfHoming(uint16_t connect_no, uint16_t axis) {
  uint8_t v = 0;
  return pax::read_axis_u8(connect_no, pax::kCmdHomeIfHoming, axis, v) == kOk ? v : 0;
}

// ---- homing ----

PAX_API uint16_t pax_set_homemode(uint16_t connect_no, uint16_t axis, uint16_t home_dir, double vel_mode,
                                  uint16_t home_mode, uint16_t pos_source) {
  const int rc = pax::set_homemode(connect_no, axis, home_dir, vel_mode, home_mode, pos_source);
  trace(rc, "%s,L:%u,pax_set_homemode:ConnectNo:%d,axis:%d,home_dir:%d,vel_mode:%f,home_mode:%d,pos_source:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, home_dir, vel_mode, home_mode, pos_source, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_homemode(uint16_t connect_no, uint16_t axis, uint16_t* home_dir, double* vel_mode,
                                  uint16_t* home_mode, uint16_t* pos_source) {
  pax::HomeMode m;
  const int rc = pax::get_homemode(connect_no, axis, m, home_dir, vel_mode, home_mode, pos_source);
  trace(rc, "%s,L:%u,pax_get_homemode:ConnectNo:%d,axis:%d,home_dir:%d,vel_mode:%f,home_mode:%d,pos_source:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, m.dir, m.vel_mode, m.mode, m.source, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_homespeed_unit(uint16_t connect_no, uint16_t axis, double home_speed) {
  const int rc = pax::set_homespeed(connect_no, axis, home_speed);
  trace(rc, "%s,L:%u,pax_set_homespeed_unit:ConnectNo:%d,axis:%d,home_speed:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, home_speed, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_homespeed_unit(uint16_t connect_no, uint16_t axis, double* home_speed) {
  double value = 0;
  const int rc = pax::get_homespeed(connect_no, axis, home_speed, value);
  trace(rc, "%s,L:%u,pax_get_homespeed_unit:ConnectNo:%d,axis:%d,home_speed:%f,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, value, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_home_profile_unit(uint16_t connect_no, uint16_t axis, double Low_Vel, double High_Vel,
                                           double Tacc, double Tdec) {
  const int rc = pax::set_home_profile(connect_no, axis, {Low_Vel, High_Vel, Tacc, Tdec});
  trace(rc,
        "%s,L:%u,pax_set_home_profile_unit:ConnectNo:%d,axis:%d,Low_Vel:%f,High_Vel:%f,Tacc:%f,Tdec:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, Low_Vel, High_Vel, Tacc, Tdec, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_home_profile_unit(uint16_t connect_no, uint16_t axis, double* Low_Vel, double* High_Vel,
                                           double* Tacc, double* Tdec) {
  double v[pax::kHomeProfileValues] = {};
  const int rc = pax::get_home_profile(connect_no, axis, v);
  if (rc == kOk) {
    double* const out[] = {Low_Vel, High_Vel, Tacc, Tdec};
    for (size_t i = 0; i < pax::kHomeProfileValues; ++i) {
      if (out[i] != nullptr) *out[i] = v[i];
    }
  }
  trace(rc,
        "%s,L:%u,pax_get_home_profile_unit:ConnectNo:%d,axis:%d,Low_Vel:%f,High_Vel:%f,Tacc:%f,Tdec:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, v[0], v[1], v[2], v[3], rc);
  return api_result(rc);
}

PAX_API uint16_t pax_home_move(uint16_t connect_no, uint16_t axis) {
  const int rc = pax::home_move(connect_no, axis);
  trace(rc, "%s,L:%u,pax_home_move:ConnectNo:%d,axis:%d,return:%d\r\n", kTraceSrc, __LINE__, connect_no, axis, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_home_result(uint16_t connect_no, uint16_t axis, uint16_t* state) {
  const int rc = pax::get_home_result(connect_no, axis, state);
  trace(rc, "%s,L:%u,pax_get_home_result:ConnectNo:%d,axis:%d,state:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, axis, pax::out_or_zero(state, rc), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_home_position_unit(uint16_t connect_no, uint16_t axis, uint16_t enable, double position) {
  const int rc = pax::set_home_position(connect_no, axis, enable, position);
  trace(rc, "%s,L:%u,pax_set_home_position_unit:ConnectNo:%d,axis:%d,enable:%d,position:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, enable, position, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_home_position_unit(uint16_t connect_no, uint16_t axis, uint16_t* enable, double* position) {
  const int rc = pax::get_home_position(connect_no, axis, enable, position);
  trace(rc, "%s,L:%u,pax_get_home_position_unit:ConnectNo:%d,axis:%d,enable:%d,position:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, pax::out_or_zero(enable, rc),
        rc == kOk && position != nullptr ? *position : 0.0, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_ez_map_input(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t mode,
                                      uint16_t index, uint16_t sub_index) {
  const int rc = pax::set_map(connect_no, pax::kCmdSetEzMap, axis, enable, mode, index, sub_index);
  trace(rc, "%s,L:%u,pax_set_ez_map_input:ConnectNo:%d,axis:%d,enable:%d,mode:%d,index:%d,sub_index:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, enable, mode, index, sub_index, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_ez_map_input(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* mode,
                                      uint16_t* index, uint16_t* sub_index) {
  uint16_t* const out[] = {enable, mode, index, sub_index};
  const int rc = pax::get_map(connect_no, pax::kCmdGetEzMap, axis, out, pax::kEzMapWords);
  trace(rc, "%s,L:%u,pax_get_ez_map_input:ConnectNo:%d,axis:%d,enable:%d,mode:%d,index:%d,sub_index:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, pax::out_or_zero(enable, rc), pax::out_or_zero(mode, rc),
        pax::out_or_zero(index, rc), pax::out_or_zero(sub_index, rc), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_home_finish_map(uint16_t connect_no, uint16_t axis, uint16_t enable, uint16_t mode,
                                         uint16_t index, uint16_t sub_index, uint16_t bit_index,
                                         uint16_t bit_logic) {
  const int rc = pax::set_map(connect_no, pax::kCmdSetHomeFinishMap, axis, enable, mode, index, sub_index, bit_index,
                              bit_logic);
  trace(rc,
        "%s,L:%u,pax_set_home_finish_map:ConnectNo:%d,axis:%d,enable:%d,mode:%d,index:%d,sub_index:%d,bit_index:%d,"
        "bit_logic:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, enable, mode, index, sub_index, bit_index, bit_logic, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_home_finish_map(uint16_t connect_no, uint16_t axis, uint16_t* enable, uint16_t* mode,
                                         uint16_t* index, uint16_t* sub_index, uint16_t* bit_index,
                                         uint16_t* bit_logic) {
  uint16_t* const out[] = {enable, mode, index, sub_index, bit_index, bit_logic};
  const int rc = pax::get_map(connect_no, pax::kCmdGetHomeFinishMap, axis, out, pax::kFinishMapWords);
  trace(rc,
        "%s,L:%u,pax_get_home_finish_map:ConnectNo:%d,axis:%d,enable:%d,mode:%d,index:%d,sub_index:%d,bit_index:%d,"
        "bit_logic:%d,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, pax::out_or_zero(enable, rc), pax::out_or_zero(mode, rc),
        pax::out_or_zero(index, rc), pax::out_or_zero(sub_index, rc), pax::out_or_zero(bit_index, rc),
        pax::out_or_zero(bit_logic, rc), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_ez_count(uint16_t connect_no, uint16_t axis, uint16_t ez_count) {
  return api_result(pax::set_axis_setting(pax::kEzCount, __LINE__, connect_no, axis, ez_count));
}

PAX_API uint16_t pax_get_ez_count(uint16_t connect_no, uint16_t axis, uint16_t* ez_count) {
  return api_result(pax::get_axis_setting(pax::kEzCount, __LINE__, connect_no, axis, ez_count));
}

// The IO map call writes the trace line.
PAX_API uint16_t pax_set_el_home(uint16_t connect_no, uint16_t axis, uint16_t type) {
  if (type >= std::size(pax::kElHomeMapType)) return kErrArg;
  return pax_set_axis_io_map(connect_no, axis, pax::kHomeIoType, pax::kElHomeMapType[type], axis, 0.0);
}


}  // extern "C"
