// Helpers shared by the single-axis units (moves, units and positions, homing): axis-state
// guards, one-byte and axis-index checks, the value-plus-axis packet, and the table of
// plain axis settings with their guards and trace names.
#ifndef PAX_API_MOTION_H
#define PAX_API_MOTION_H

#include <cmath>
#include <cstdint>

#include "api/common.h"
#include "command/senders.h"

namespace pax {

inline constexpr uint16_t kAllAxes = 255;
// Settings indexed by axis reach only axes 0..63: higher indexes name coordinate systems,
// extra encoders and the acceleration forms.
inline constexpr uint16_t kAxisIndexLimit = PAX_MAX_AXES;
inline bool bad_axis_index(uint16_t axis) { return axis >= kAxisIndexLimit; }

inline constexpr double kThousand = 1000.0;

// True when every value is a finite double (a NaN or infinite target must never travel).
template <class... T>
bool all_finite(T... v) {
  return (std::isfinite(v) && ...);
}

// Done state of an axis: 255 asks the controller about all axes, an extension axis asks the
// module, any other axis the controller. state is 1 when idle, else 0 (0 on failure).
int read_done_state(uint16_t connect_no, uint16_t axis, uint16_t& state);
// 0 when the axis is idle, busy_code (4, or 22 for some configuration changes) when it
// moves, or the code of the failed done-state read.
int require_idle(uint16_t connect_no, uint16_t axis, int busy_code = PAX_ERR_AXIS_BUSY);
// 0 when the axis moves, 22 when it is idle, or the code of the failed done-state read.
int require_moving(uint16_t connect_no, uint16_t axis);

// The axis byte out, one u8 or u32 back at reply byte 10 (out written only on success).
inline int read_axis_u8(uint16_t connect_no, uint16_t command, uint16_t axis, uint8_t& out) {
  if (!fit_bytes(axis)) return kErrArg;
  return RVPAX_Send8GetData8Msg(connect_no, command, static_cast<uint8_t>(axis), &out);
}
inline int read_axis_u32(uint16_t connect_no, uint16_t command, uint16_t axis, uint32_t& out) {
  if (!fit_bytes(axis)) return kErrArg;
  return RVPAX_Send8GetData32Msg(connect_no, command, static_cast<uint8_t>(axis), &out);
}

// A 15-byte packet: the 8-byte value at offset 6, the axis byte at offset 14.
template <class T>
int send_value_axis(uint16_t connect_no, uint16_t command, uint16_t axis, T value) {
  static_assert(sizeof(T) == 8);
  if (!fit_bytes(axis)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  w.put(value).put(static_cast<uint8_t>(axis));
  return send_packet(connect_no, w, reply);
}

// ---- plain axis settings ----

enum class IndexForm : uint8_t {
  kAxis,          // index = axis, axis below 64
  kExtra,         // index = 0x80 + axis, axis below 64 (extra encoder)
  kExtraKeepHigh  // index = axis | 0x80, high byte kept, low byte below 64
};
enum class Guard : uint8_t {
  kNone,    // no check of its own: the exchange answers 9 for a closed connection
  kConn,    // connect_no above 254: 9
  kIdle4,   // kConn, and the setter needs an idle axis (else 4)
  kIdle22,  // kConn, and the setter needs an idle axis (else 22)
};

// One u8 or u16 setting per axis with its API names; trace names of null skip the line.
struct AxisSetting {
  uint16_t id;
  uint8_t width;  // 1 or 2 bytes
  IndexForm form;
  Guard guard;
  const char* set_name;
  const char* get_name;
  const char* axis_label;
  const char* value_label;
};

int set_axis_setting(const AxisSetting& s, unsigned line, uint16_t connect_no, uint16_t axis, uint16_t value);
int get_axis_setting(const AxisSetting& s, unsigned line, uint16_t connect_no, uint16_t axis, uint16_t* value);

}  // namespace pax

#endif
