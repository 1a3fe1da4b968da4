// Line, arc and ellipse path commands in every packet form, the rule that picks the form,
// the angle split of arcs, the line and arc segments of a continuous list and the single
// interpolated moves built on them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "api/coord.h"
#include "command/senders.h"
#include "command/settings.h"
#include "pax/pax_coord.h"
#include "support/trace.h"

namespace pax {
namespace {

// Commands 59, 60 and 645 act on their own, while 174 and 175 add a segment to a continuous list.
// The ellipse has one code for both uses: send_ellipse appends a mark for the list entry and
// leaves it out for the immediate move.
enum : uint16_t {
  kCmdSingleLine = 59,
  kCmdSingleArc = 60,
  kCmdListLine = 174,
  kCmdListArc = 175,
  kCmdEllipse = 437,
  kCmdOnlineLine = 645,
};

// The form fixes both the type of the coordinate fields and the number of axis slots. kFloat8 and
// kFloat16 write the same float values and differ in the slot count alone, which form_axes gives.
enum class Form : uint8_t { kScaled, kFloat8, kFloat16, kDouble };

// The test looks at the low twelve bits, so an id of 0x2104 matches as well as 0x104.
constexpr uint32_t kScaledModel = 0x104;  // firmware_id & 0xFFF: the scaled-integer packets
constexpr uint32_t kModelMask = 0xFFF;
// Here bits 8 to 11 decide, so 0x6A3 belongs to the family. The scaled model 0x104 gives 0x100
// under this mask and therefore is not part of it.
constexpr uint32_t kLookaheadFamily = 0x600;  // firmware_id & 0xF00: single moves preset look-ahead
constexpr uint32_t kFamilyMask = 0xF00;
constexpr uint8_t kLookaheadPreset = 2;
constexpr uint8_t kExponent = 3;  // positions x 10^3 in the scaled-integer form
constexpr double kScale = 1000.0;
constexpr uint16_t kEllipseAxes = 3;
// An arc on five axes in a float or double form sends its first three auxiliary values and writes
// 0 for the other two. The scaled form sends all five.
constexpr uint16_t kAuxCarried = 3;  // auxiliary values carried by the float and double forms
// One full turn in thousandths of a degree, the unit in which the angle helpers count turns.
constexpr int32_t kMilliTurn = 360000;

// The type byte tells how the auxiliary array and the value field of an arc are to be read: the
// array holds the centre or the middle point, and the value holds the radius or the angle. Types
// that need no value send 0 there.
enum : uint8_t { kArcCentre = 0, kArcMiddle = 1, kArcRadius = 2, kArcAngle = 3, kArcCircle = 4 };

// This is both the axis limit and the number of axis bytes in the packet, so the check against n
// and the call of put_axes must use the same arguments. The scaled form has 8 slots for a line but
// 16 for an arc.
uint16_t form_axes(Form f, bool line) {
  if (f == Form::kFloat8) return 8;
  if (f == Form::kScaled && line) return 8;
  return 16;
}

// The scaled model is tested before everything else in path_form, so such a controller gets
// integer packets for lines and known-end arcs whatever its level or bus.
bool scaled_model(uint16_t c) { return (card(c).firmware_id & kModelMask) == kScaledModel; }

// The form of list segments on this controller, after the scaled-integer model.
Form float_or_double(uint16_t c) {
  // The level decides first. The bus kind matters only on controllers that are not above this
  // level, where kinds 1 and 2 get 16 axis slots and the others 8.
  if (level_is_newer(c, PAX_PROFILE_LEVEL)) return Form::kDouble;
  const uint32_t bus = card(c).bus_kind;
  return bus == 1 || bus == 2 ? Form::kFloat16 : Form::kFloat8;
}

// Used for lines and for arcs whose end is known. Angle arcs pick their form in conti_angle_arc,
// and the online line and the ellipse have a fixed layout.
Form path_form(uint16_t c) { return scaled_model(c) ? Form::kScaled : float_or_double(c); }

// One coordinate value in the form's field. False for what the field cannot hold.
bool put_value(PacketWriter& w, Form f, double v) {
  switch (f) {
    // A position of 12.5 goes out as 12500. The i32 field therefore ends near 2147483 units, and a
    // larger position is refused instead of wrapping.
    case Form::kScaled: {
      int32_t i = 0;
      if (!to_i32(v, kScale, i)) return false;
      w.put(i);
      return true;
    }
    case Form::kFloat8:
    case Form::kFloat16: {
      float x = 0;
      if (!to_f32(v, x)) return false;
      w.put(x);
      return true;
    }
    // The double form takes the value as it is, with no test for infinity or NaN, so the callers
    // must have run their finite checks before.
    case Form::kDouble:
      w.put(v);
      return true;
  }
  return false;
}

// Unused slots are filled with 0, which is also how an axis number 0 looks. The count byte written
// earlier is what separates the two. The caller must keep n within slots, because entries beyond
// that would be dropped while the count still included them.
void put_axes(PacketWriter& w, uint16_t n, const uint16_t* list, uint16_t slots) {
  for (uint16_t i = 0; i < slots; ++i) w.put(static_cast<uint8_t>(i < n ? list[i] : 0));
}

// The pointers are borrowed from the caller and must stay valid until send_line returns. The
// struct is filled by position in braces at its call sites, so a change in the field order has to
// be made there too; crd and n, or posi_mode and mark, would swap without an error from the
// compiler.
struct LineArgs {
  uint16_t crd, n;
  const uint16_t* list;
  const double* pos;
  uint16_t posi_mode;
  int32_t mark;
};

// Builds one line packet from the checked arguments and returns the result of the exchange. All
// refusals happen before send_packet, so a failed check leaves the controller untouched. It
// neither flushes queued records nor follows the position; conti_line and online_line add that
// around it.
int send_line(uint16_t c, uint16_t command, Form f, const LineArgs& a) {
  if (bad_connect(c)) return kErrNoConnection;
  // An empty line succeeds without a packet, and since this comes before the argument checks, a
  // null list or position array does not matter then.
  if (a.n == 0) return kOk;
  if (a.list == nullptr || !finite_array(a.pos, a.n) || a.n > form_axes(f, true) ||
      !fit_bytes(a.crd, a.posi_mode)) {
    return kErrArg;
  }
  // Axis numbers travel as single bytes. Without this test the cast in put_axes would turn 256
  // into axis 0 and move the wrong axis.
  for (uint16_t i = 0; i < a.n; ++i) {
    if (!fit_bytes(a.list[i])) return kErrArg;
  }
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  w.put(static_cast<uint8_t>(a.crd)).put(static_cast<uint8_t>(a.posi_mode)).put(static_cast<uint8_t>(a.n));
  put_axes(w, a.n, a.list, form_axes(f, true));
  // The exponent tells the controller how the positions are scaled: 3 for the integers, 0 for
  // float and double values, which go out unscaled.
  w.put(a.mark).put(static_cast<uint8_t>(f == Form::kScaled ? kExponent : 0));
  // Positions are not padded as the axis list is. Two axes in the float-8 form give eight axis
  // bytes but only two values, so the packet length depends on n.
  for (uint16_t i = 0; i < a.n; ++i) {
    if (!put_value(w, f, a.pos[i])) return kErrArg;
  }
  return send_packet(c, w, reply);
}

// What aux and value mean depends on type: aux is the centre or middle point, value the radius or
// the angle, and circle the number of extra turns. As with LineArgs, the arrays are borrowed and
// the call sites fill the fields by position.
struct ArcArgs {
  uint16_t crd, n;
  const uint16_t* list;
  const double* end;
  const double* aux;
  uint8_t type;
  uint16_t dir;
  uint16_t posi_mode;
  double value;
  int32_t circle;
  int32_t mark;
};

// Builds one arc packet for the immediate and the list command alike; the two differ only in the
// command code passed in. Flushing and position tracking are left to conti_arc and
// conti_angle_arc.
int send_arc(uint16_t c, uint16_t command, Form f, const ArcArgs& a) {
  if (bad_connect(c)) return kErrNoConnection;
  if (a.n == 0) return kOk;
  // Only the auxiliary values that will be sent are checked. With n 5 this is 5 in the scaled form
  // and 3 in the others, so there the entries from index 3 on are never read.
  const uint16_t aux_n = f == Form::kScaled ? a.n : std::min(a.n, kAuxCarried);
  if (a.list == nullptr || !finite_array(a.end, a.n) || !finite_array(a.aux, aux_n) || !std::isfinite(a.value) ||
      a.n > form_axes(f, false) || !fit_bytes(a.crd, a.dir, a.posi_mode)) {
    return kErrArg;
  }
  for (uint16_t i = 0; i < a.n; ++i) {
    if (!fit_bytes(a.list[i])) return kErrArg;
  }
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  w.put(static_cast<uint8_t>(a.crd)).put(static_cast<uint8_t>(a.n));
  put_axes(w, a.n, a.list, form_axes(f, false));
  // The arc header carries the exponent 3 in every form, unlike the line header, which sends 0 for
  // float and double.
  w.put(a.mark).put(a.type).put(static_cast<uint8_t>(a.dir)).put(static_cast<uint8_t>(a.posi_mode)).put(kExponent);
  // The radius or the angle uses the same field type as the coordinates, so in the scaled form it
  // is also limited to what an i32 of thousandths can hold.
  if (!put_value(w, f, a.value)) return kErrArg;
  // This zero field is four bytes wide in every form. Going through put_value in the double form
  // would write eight bytes and shift the circle count and all coordinates after it. In the other
  // forms zero fits the field, so the result needs no test.
  if (f == Form::kDouble) {
    w.put(int32_t{0});
  } else {
    put_value(w, f, 0.0);
  }
  w.put(a.circle);
  for (uint16_t i = 0; i < a.n; ++i) {
    if (!put_value(w, f, a.end[i])) return kErrArg;
  }
  // The auxiliary block has n entries, the same as the end block, even where only three are
  // carried. The zeros keep the block at its full length.
  for (uint16_t i = 0; i < a.n; ++i) {
    if (!put_value(w, f, i < aux_n ? a.aux[i] : 0.0)) return kErrArg;
  }
  return send_packet(c, w, reply);
}

// The ellipse, immediate (no mark) or as a list entry.
int send_ellipse(uint16_t c, bool list_form, uint16_t crd, uint16_t n, const uint16_t* axes, const double* pos1,
                 const double* pos2, double v1, double v2, uint16_t o1, uint16_t o2, int32_t mark) {
  // Unlike a line or an arc, an ellipse with n 0 is not answered early; it passes on to the checks
  // and the packet.
  if (bad_connect(c)) return kErrNoConnection;
  if (n > kEllipseAxes || (n > 0 && axes == nullptr) || !finite_array(pos1, n) || !finite_array(pos2, n) ||
      !all_finite(v1, v2) || !fit_bytes(crd, o1, o2)) {
    return kErrArg;
  }
  for (uint16_t i = 0; i < n; ++i) {
    if (!fit_bytes(axes[i])) return kErrArg;
  }
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdEllipse);
  // The wire order is not the parameter order: o2 goes before o1 here, and pos2 before pos1 below.
  w.put(static_cast<uint8_t>(crd)).put(static_cast<uint8_t>(o2)).put(static_cast<uint8_t>(o1));
  w.put(static_cast<uint8_t>(n));
  put_axes(w, n, axes, kEllipseAxes);
  w.put(v1).put(v2);
  // Both position blocks are padded to three entries, so the length of an ellipse packet does not
  // depend on n. It varies only by the mark at the end.
  for (uint16_t i = 0; i < kEllipseAxes; ++i) w.put(i < n ? pos2[i] : 0.0);
  for (uint16_t i = 0; i < kEllipseAxes; ++i) w.put(i < n ? pos1[i] : 0.0);
  // The trailing mark is the one difference between the list entry and the immediate move, since
  // both use the same command code.
  if (list_form) w.put(mark);
  return send_packet(c, w, reply);
}

// ---- angles ----

struct AngleSplit {
  // The value is in degrees, from 0 up to but not including 360, and has no sign. The sign of the
  // angle moves into dir, and the turns beyond the started one go into turns.
  double value;
  uint8_t dir;
  int32_t turns;
};

// Millidegrees of an angle, truncated; false for 0 or what i32 cannot hold.
bool milli_angle(double angle, int32_t& a) {
  // Truncation drops everything below a thousandth of a degree, so 0.0005 becomes 0 and is refused
  // like a zero angle.
  if (!truncate_to(angle * kScale, a)) return false;
  // INT32_MIN has no positive counterpart in an i32, and both callers take std::abs of the result.
  return a != 0 && a != INT32_MIN;
}

// The remainder keeps the fraction of the angle; a whole number of turns is value 0 with
// one turn fewer, which the controller reads as that many whole turns.
bool split_angle(double angle, AngleSplit& out) {
  // An angle of 450 gives m 450000 and k 2, so value 90 and turns 1. An angle of 720 also gives k
  // 2, but value 0 and turns 1. An angle of -90 gives value 90, dir 0 and turns 0.
  int32_t a = 0;
  if (!milli_angle(angle, a)) return false;
  const int32_t m = std::abs(a);
  // This rounds the turns up, so a started turn counts as one. The sum needs 64 bits because m may
  // be close to INT32_MAX before nearly a full turn is added.
  const int32_t k = static_cast<int32_t>((static_cast<int64_t>(m) + kMilliTurn - 1) / kMilliTurn);
  out.value = (m % kMilliTurn) / kScale;
  out.dir = a > 0 ? 1 : 0;
  out.turns = k > 0 ? k - 1 : 0;
  return true;
}

// Turns of a centre-angle arc: Circle plus the started turns less one.
bool centre_angle_turns(double angle, long circle, int32_t& turns) {
  int32_t a = 0;
  // The direction comes from a separate argument for this kind of arc, so a negative angle is
  // refused here, whereas split_angle reads it as the other direction.
  if (angle < 0 || circle < 0 || !milli_angle(angle, a)) return false;
  // With an angle of 450 and a circle of 2, k is 2 and the result is 3 turns. With 360 and 0, k is
  // 1 and the result is 0. The angle itself is not reduced; the callers send it whole next to this
  // count.
  const int64_t k = (static_cast<int64_t>(std::abs(a)) + kMilliTurn - 1) / kMilliTurn;
  const int64_t t = k > 0 ? circle + k - 1 : circle;
  // The sum is formed in 64 bits because a large circle count can pass the i32 limit once the
  // turns of the angle are added.
  if (t > INT32_MAX) return false;
  turns = static_cast<int32_t>(t);
  return true;
}

// Marks and circle counts come in as long but travel as i32. Where long has 64 bits, a plain cast
// would cut large values silently; where it has 32 bits, the test passes for every value.
bool long_to_i32(long v, int32_t& out) {
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// ---- list segments ----

int list_guards(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list, uint16_t posi_mode) {
  const int rc = check_crd(c, crd);
  if (rc != kOk) return rc;
  if (posi_mode > 1) return kErrArg;
  return check_axis_list(c, n, list, PAX_MAX_AXES);
}

// A FIFO line record: kind, crd, n, six axis bytes, six f32 positions, relative flag.
int queue_line(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list, const double* pos, uint16_t posi_mode) {
  if (n > kFifoLineAxes || !finite_array(pos, n)) return kErrArg;
  // Zeroing the record keeps the unused axis and position fields at 0. The axis bytes fill offsets
  // 3 to 8, the positions 9 to 32, and the flag sits at 33.
  uint8_t record[kFifoRecord] = {};
  record[0] = kRecordLine;
  record[1] = static_cast<uint8_t>(crd);
  record[2] = static_cast<uint8_t>(n);
  for (uint16_t i = 0; i < n; ++i) {
    float f = 0;
    // A position outside the float range ends the call before conti_queue, so no half-filled
    // record gets into the queue.
    if (!to_f32(pos[i], f)) return kErrArg;
    record[3 + i] = static_cast<uint8_t>(list[i]);
    // The positions start at offset 9, which is not aligned for a float, so the bytes are copied
    // rather than stored through a float pointer.
    std::memcpy(record + 9 + 4 * i, &f, sizeof f);
  }
  // The flag has the opposite sense of posi_mode: mode 0 is relative and sets it to 1, mode 1 is
  // absolute and leaves it 0.
  record[33] = posi_mode == 0 ? 1 : 0;
  const int rc = conti_queue(c, crd, record);
  // The host follows the end position only when the record was accepted. It is given the caller's
  // doubles, not the values rounded to float for the record.
  if (rc == kOk) conti_advance(c, crd, n, list, pos, posi_mode);
  return rc;
}

// Adds a line to the list by one of two ways, as a FIFO record when the FIFO is on for this crd,
// or as a direct packet in the form of the controller. Both advance the host's position after
// success, so later segments can build on it.
int conti_line(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list, const double* pos, uint16_t posi_mode,
               long mark) {
  int rc = list_guards(c, crd, n, list, posi_mode);
  if (rc != kOk) return rc;
  int32_t m = 0;
  // The mark is checked on both ways, although a FIFO record has no field for it and only the
  // direct packet carries it.
  if (!long_to_i32(mark, m) || !finite_array(pos, n)) return kErrArg;
  if (n == 0) return kOk;  // an empty line moves nothing, queued or not
  if (conti_fifo_on(c, crd)) return queue_line(c, crd, n, list, pos, posi_mode);
  const Form f = path_form(c);
  // send_line would refuse this too, but testing it here keeps a bad call from flushing the queue
  // first.
  if (n > form_axes(f, true)) return kErrArg;
  // Records may be waiting even with the FIFO off, since pax_conti_line_unit_fifo queues without
  // asking for that switch. They are flushed before the direct packet so that the segments keep
  // the order of the calls, and a failed flush stops the line.
  rc = conti_flush(c, crd);
  if (rc != kOk) return rc;
  rc = send_line(c, kCmdListLine, f, {crd, n, list, pos, posi_mode, m});
  if (rc == kOk) conti_advance(c, crd, n, list, pos, posi_mode);
  return rc;
}

// Arcs whose end the host knows (centre, radius, three points, circles).
int conti_arc(uint16_t c, const ArcArgs& a, long circle, long mark) {
  int rc = list_guards(c, a.crd, a.n, a.list, a.posi_mode);
  if (rc != kOk) return rc;
  ArcArgs args = a;
  if (!long_to_i32(circle, args.circle) || !long_to_i32(mark, args.mark)) return kErrArg;
  const Form f = path_form(c);
  if (a.n > form_axes(f, false)) return kErrArg;
  rc = conti_flush(c, a.crd);
  if (rc != kOk) return rc;
  rc = send_arc(c, kCmdListArc, f, args);
  // The end position is known for these arc types, so the host can follow it exactly as it does
  // for a line.
  if (rc == kOk) conti_advance(c, a.crd, a.n, a.list, a.end, a.posi_mode);
  return rc;
}

// Angle arcs: the double form or float-8 only; their end is not followed on the host.
int conti_angle_arc(uint16_t c, const ArcArgs& a, long mark) {
  int rc = list_guards(c, a.crd, a.n, a.list, a.posi_mode);
  if (rc != kOk) return rc;
  ArcArgs args = a;
  if (!long_to_i32(mark, args.mark)) return kErrArg;
  // path_form is not used here. A scaled-integer model or a controller on bus kind 1 or 2 also
  // gets the float-8 form unless its level is newer, which limits an angle arc to 8 axes there.
  const Form f = level_is_newer(c, PAX_PROFILE_LEVEL) ? Form::kDouble : Form::kFloat8;
  if (a.n > form_axes(f, false)) return kErrArg;
  rc = conti_flush(c, a.crd);
  if (rc != kOk) return rc;
  rc = send_arc(c, kCmdListArc, f, args);
  // The position is marked unknown whether or not the send succeeded. With n 0 send_arc sends
  // nothing, so the known position stays valid.
  if (a.n > 0) conti_mark_unknown(c, a.crd);
  return rc;
}

// The ellipse has a single layout in doubles for all controllers, so no form is chosen. Its end is
// not worked out on the host, which is why the position becomes unknown afterwards.
int conti_ellipse(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list, const double* p1, const double* p2,
                  double v1, double v2, uint16_t o1, uint16_t o2, long mark) {
  int rc = check_crd(c, crd);
  if (rc != kOk) return rc;
  int32_t m = 0;
  if (n > kEllipseAxes || !long_to_i32(mark, m)) return kErrArg;
  rc = check_axis_list(c, n, list, kEllipseAxes);
  if (rc != kOk) return rc;
  // send_ellipse repeats these checks. Doing them here as well means that bad arguments are
  // refused before the queue is flushed.
  if (!finite_array(p1, n) || !finite_array(p2, n) || !all_finite(v1, v2) || !fit_bytes(o1, o2)) return kErrArg;
  rc = conti_flush(c, crd);
  if (rc != kOk) return rc;
  rc = send_ellipse(c, true, crd, n, list, p1, p2, v1, v2, o1, o2, m);
  // This runs after every attempt, also after an error from the send and with n 0, because
  // send_ellipse sends a packet in that case too.
  conti_mark_unknown(c, crd);
  return rc;
}

// The online line has no mode argument: it is absolute, so 1 is passed to the guards, the packet
// and the position tracking. It is sent in the double form on every controller, which allows up to
// 16 axes.
int online_line(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list, const double* pos, long mark) {
  int rc = list_guards(c, crd, n, list, 1);
  if (rc != kOk) return rc;
  int32_t m = 0;
  if (!long_to_i32(mark, m) || !finite_array(pos, n) || n > form_axes(Form::kDouble, true)) return kErrArg;
  // With n 0 the flush still takes place and send_line then returns without a packet, whereas
  // conti_line returns before its flush.
  rc = conti_flush(c, crd);
  if (rc != kOk) return rc;
  rc = send_line(c, kCmdOnlineLine, Form::kDouble, {crd, n, list, pos, 1, m});
  if (rc == kOk) conti_advance(c, crd, n, list, pos, 1);
  return rc;
}

// ---- single moves ----

struct SingleMove {
  bool lookahead;            // preset look-ahead mode 2 on the 0x600 family
  uint16_t n;
  const uint16_t* list;
  // The two callables are alternatives: run_single calls at most one of them, and does so before
  // it returns. That is why the entry points can capture their arguments and local structs by
  // reference.
  std::function<int()> immediate;
  std::function<int()> segment;
};

// Immediate form on newer controllers, else a one-segment list closed in every case.
int run_single(uint16_t c, uint16_t crd, const SingleMove& m) {
  // On this way no list is opened and the look-ahead setting is left as it is.
  if (level_is_newer(c, PAX_INTERP_LEVEL)) return m.immediate();
  if (m.lookahead && (card(c).firmware_id & kFamilyMask) == kLookaheadFamily) {
    // The preset has to be written before the list is opened for the move. The move goes on
    // whatever this write returns.
    RVPAX_SetSettinguint8(c, setting::kLookaheadEnable, crd, kLookaheadPreset);
  }
  // Each step runs only if the one before it succeeded, and rc keeps the first error. The segment
  // callables return codes that have already passed api_result, so on this way a code passes it a
  // second time in the caller.
  int rc = pax_conti_open_list(c, crd, m.n, m.list);
  if (rc == kOk) rc = pax_conti_start_list(c, crd);
  if (rc == kOk) rc = m.segment();
  // The close also runs after a failed open, start or segment, so no list stays open because of an
  // error. Its own result is dropped in favour of rc.
  pax_conti_close_list(c, crd);
  return rc;
}

// Everything a single move checks before its first exchange.
int single_guards(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list, uint16_t posi_mode,
                  bool arc) {
  // These checks run before run_single, so a refused move neither changes the look-ahead setting
  // nor opens and closes a list.
  int rc = list_guards(c, crd, n, list, posi_mode);
  if (rc != kOk) return rc;
  // The limit must match the packet that will really be sent: immediate moves use the double form,
  // and moves through a list use the form of the controller. Ten axes in a line pass on a newer
  // controller but fail where the form is float-8.
  const Form f = level_is_newer(c, PAX_INTERP_LEVEL) ? Form::kDouble : path_form(c);
  if (n > form_axes(f, !arc)) return kErrArg;
  // With the FIFO on, conti_line would turn the segment into a record with room for kFifoLineAxes
  // axes. Immediate moves skip the FIFO and arcs have no record, so neither is bound by this
  // limit.
  if (!arc && conti_fifo_on(c, crd) && !level_is_newer(c, PAX_INTERP_LEVEL) && n > kFifoLineAxes) return kErrArg;
  return kOk;
}

// ---- trace lines of the axis arrays ----

double at_or_zero(const double* v, uint16_t i, uint16_t n) { return v != nullptr && i < n ? v[i] : 0.0; }
// Together with at_or_zero this lets the trace calls print a first element even when the call was
// refused for a null array or an axis count of 0; the log then shows 0.
int axis_at(const uint16_t* list, uint16_t i, uint16_t n) { return list != nullptr && i < n ? list[i] : 0; }

void trace_axes(int rc, unsigned line, const char* name, uint16_t n, const uint16_t* list, const char* l1,
                const double* v1) {
  // Asking once before the loop saves the per-axis work when nothing will be logged for this
  // result.
  if (!trace_wanted(rc) || list == nullptr) return;
  for (uint16_t i = 0; i < n; ++i) {
    trace(rc, "%s,L:%u,%s:i:%d,AxisList[i]:%d,%s[i]:%f\r\n", kTraceSrc, line, name, i, list[i], l1,
          at_or_zero(v1, i, n));
  }
}

// The auxiliary value printed from index 4 on is 0.
void trace_axes2(int rc, unsigned line, const char* name, uint16_t n, const uint16_t* list, const char* l1,
                 const double* v1, const char* l2, const double* v2) {
  // The first array is printed for every index, the second only up to index 3. The angle-arc entry
  // points pass the centre first and the target second, so there it is the target that reads 0 in
  // the log from index 4 on.
  if (!trace_wanted(rc) || list == nullptr) return;
  for (uint16_t i = 0; i < n; ++i) {
    trace(rc, "%s,L:%u,%s:i:%d,AxisList[i]:%d,%s[i]:%f,%s[i]:%f\r\n", kTraceSrc, line, name, i, list[i], l1,
          at_or_zero(v1, i, n), l2, i < 4 ? at_or_zero(v2, i, n) : 0.0);
  }
}

}  // namespace
}  // namespace pax

using namespace pax;

// ---- command layer ----

namespace {

// The exported command functions go straight to send_line with a fixed form. They do not consult
// the controller's model, flush the queue or advance the host's position, so the caller must
// choose the variant that suits the controller.
int line_form(uint16_t c, uint16_t command, Form f, uint16_t crd, uint16_t n, const uint16_t* list, const double* pos,
              uint16_t posi_mode, int32_t mark) {
  return send_line(c, command, f, {crd, n, list, pos, posi_mode, mark});
}

int arc_form(uint16_t c, uint16_t command, Form f, uint16_t crd, uint16_t n, const uint16_t* list, const double* end,
             const double* aux, uint16_t type, uint16_t dir, uint16_t posi_mode, double value, int32_t circle,
             int32_t mark) {
  // The type is tested before it is narrowed, since 256 would otherwise become 0 and be sent as a
  // centre arc.
  if (!fit_bytes(type)) return kErrArg;
  return send_arc(c, command, f, {crd, n, list, end, aux, static_cast<uint8_t>(type), dir, posi_mode, value, circle, mark});
}

}  // namespace

// The four list-line functions share command 174 and differ only in the form: this one scales to
// integers, _copy uses float-8, _copy2 float-16 and _copy_new doubles. Like the other functions of
// this layer they return the internal code, without api_result.
PAX_API int RVPAX_Motion_Liner_LineN_unit(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list,
                                          const double* pos, uint16_t posi_mode, int32_t mark) {
  return line_form(c, kCmdListLine, Form::kScaled, crd, n, list, pos, posi_mode, mark);
}
PAX_API int RVPAX_Motion_Liner_LineN_unit_copy(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list,
                                               const double* pos, uint16_t posi_mode, int32_t mark) {
  return line_form(c, kCmdListLine, Form::kFloat8, crd, n, list, pos, posi_mode, mark);
}
PAX_API int RVPAX_Motion_Liner_LineN_unit_copy2(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list,
                                                const double* pos, uint16_t posi_mode, int32_t mark) {
  return line_form(c, kCmdListLine, Form::kFloat16, crd, n, list, pos, posi_mode, mark);
}
PAX_API int RVPAX_Motion_Liner_LineN_unit_copy_new(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list,
                                                   const double* pos, uint16_t posi_mode, int32_t mark) {
  return line_form(c, kCmdListLine, Form::kDouble, crd, n, list, pos, posi_mode, mark);
}
// The immediate line has no mark parameter, but the packet still has the field, so 0 fills it.
PAX_API int RVPAX_Motion_Liner_LineN_unit_new(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list,
                                              const double* pos, uint16_t posi_mode) {
  return line_form(c, kCmdSingleLine, Form::kDouble, crd, n, list, pos, posi_mode, 0);
}
// The mode is fixed at 1, so the positions are absolute, as in online_line.
PAX_API int RVPAX_Motion_Liner_LineN_unit_online(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list,
                                                 const double* pos, int32_t mark) {
  return line_form(c, kCmdOnlineLine, Form::kDouble, crd, n, list, pos, 1, mark);
}
// The list-arc functions follow the same scheme as the lines. In this scaled form all auxiliary
// values are sent, while the three variants below carry the first three.
PAX_API int RVPAX_Motion_Liner_Arc_unit(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list,
                                        const double* end, const double* aux, uint16_t type, uint16_t dir,
                                        uint16_t posi_mode, double value, int32_t circle, int32_t mark) {
  return arc_form(c, kCmdListArc, Form::kScaled, crd, n, list, end, aux, type, dir, posi_mode, value, circle, mark);
}
PAX_API int RVPAX_Motion_Liner_Arc_unit_copy(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list,
                                             const double* end, const double* aux, uint16_t type, uint16_t dir,
                                             uint16_t posi_mode, double value, int32_t circle, int32_t mark) {
  return arc_form(c, kCmdListArc, Form::kFloat8, crd, n, list, end, aux, type, dir, posi_mode, value, circle, mark);
}
PAX_API int RVPAX_Motion_Liner_Arc_unit_copy2(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list,
                                              const double* end, const double* aux, uint16_t type, uint16_t dir,
                                              uint16_t posi_mode, double value, int32_t circle, int32_t mark) {
  return arc_form(c, kCmdListArc, Form::kFloat16, crd, n, list, end, aux, type, dir, posi_mode, value, circle, mark);
}
PAX_API int RVPAX_Motion_Liner_Arc_unit_copy_new(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list,
                                                 const double* end, const double* aux, uint16_t type, uint16_t dir,
                                                 uint16_t posi_mode, double value, int32_t circle, int32_t mark) {
  return arc_form(c, kCmdListArc, Form::kDouble, crd, n, list, end, aux, type, dir, posi_mode, value, circle, mark);
}
PAX_API int RVPAX_Motion_Liner_Arc_unit_new(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list,
                                            const double* end, const double* aux, uint16_t type, uint16_t dir,
                                            uint16_t posi_mode, double value, int32_t circle) {
  return arc_form(c, kCmdSingleArc, Form::kDouble, crd, n, list, end, aux, type, dir, posi_mode, value, circle, 0);
}
// The final 0 is not sent, because an immediate ellipse packet ends without a mark.
PAX_API int RVPAX_Motion_Ellipse_Move(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list, const double* pos1,
                                      const double* pos2, double v1, double v2, uint16_t o1, uint16_t o2) {
  return send_ellipse(c, false, crd, n, list, pos1, pos2, v1, v2, o1, o2, 0);
}
PAX_API int RVPAX_Motion_Conti_Ellipse_Move(uint16_t c, uint16_t crd, uint16_t n, const uint16_t* list,
                                            const double* pos1, const double* pos2, double v1, double v2,
                                            uint16_t o1, uint16_t o2, int32_t mark) {
  return send_ellipse(c, true, crd, n, list, pos1, pos2, v1, v2, o1, o2, mark);
}

// ---- list segments ----

PAX_API uint16_t pax_conti_line_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                     const double* pPosList, uint16_t posi_mode, long mark) {
  // The work is done first and traced afterwards, so the log line can carry the result. The other
  // list entry points keep this order, and api_result turns the code into the public one at the
  // end.
  const int rc = conti_line(ConnectNo, Crd, AxisNum, AxisList, pPosList, posi_mode, mark);
  trace(rc,
        "%s,L:%u,pax_conti_line_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,pPosList[0]:%f,posi_mode:%d,"
        "mark:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum), at_or_zero(pPosList, 0, AxisNum),
        posi_mode, mark, rc);
  trace_axes(rc, __LINE__, "pax_conti_line_unit", AxisNum, AxisList, "pPosList", pPosList);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_line_unit_fifo(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                          const uint16_t* AxisList, const double* pPosList, uint16_t posi_mode,
                                          long mark) {
  // This entry point queues the line without asking conti_fifo_on. The axis limit is that of the
  // record, and there is no early return for an empty line as in conti_line.
  int rc = list_guards(ConnectNo, Crd, AxisNum, AxisList, posi_mode);
  int32_t m = 0;
  // The mark must fit an i32 although it goes no further than this test and the trace; the queued
  // record has no place for it.
  if (rc == kOk && !long_to_i32(mark, m)) rc = kErrArg;
  if (rc == kOk) rc = queue_line(ConnectNo, Crd, AxisNum, AxisList, pPosList, posi_mode);
  trace(rc,
        "%s,L:%u,pax_conti_line_unit_fifo:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,pPosList[0]:%f,"
        "posi_mode:%d,mark:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum), at_or_zero(pPosList, 0, AxisNum),
        posi_mode, mark, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_arc_move_center_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                const uint16_t* AxisList, const double* Target_Pos,
                                                const double* Cen_Pos, uint16_t Arc_Dir, long Circle,
                                                uint16_t posi_mode, long mark) {
  // The last three values of the struct are the unused value field and the placeholders for circle
  // and mark, which conti_arc fills from the arguments that follow.
  const int rc = conti_arc(ConnectNo, {Crd, AxisNum, AxisList, Target_Pos, Cen_Pos, kArcCentre, Arc_Dir, posi_mode, 0.0, 0, 0},
                           Circle, mark);
  trace(rc,
        "%s,L:%u,pax_conti_arc_move_center_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,Target_Pos[0]:%f,"
        "Cen_Pos[0]:%f,Arc_Dir:%d,Circle:%ld,posi_mode:%d,mark:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum),
        at_or_zero(Target_Pos, 0, AxisNum), at_or_zero(Cen_Pos, 0, AxisNum), Arc_Dir, Circle, posi_mode, mark, rc);
  trace_axes2(rc, __LINE__, "pax_conti_arc_move_center_unit", AxisNum, AxisList, "Target_Pos", Target_Pos,
              "Cen_Pos", Cen_Pos);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_arc_move_radius_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                const uint16_t* AxisList, const double* Target_Pos,
                                                double Arc_Radius, uint16_t Arc_Dir, long Circle,
                                                uint16_t posi_mode, long mark) {
  // A radius arc has no auxiliary point, but send_arc checks and sends that array for every type,
  // so the target is passed a second time to fill it.
  const int rc = conti_arc(ConnectNo,
                           {Crd, AxisNum, AxisList, Target_Pos, Target_Pos, kArcRadius, Arc_Dir, posi_mode, Arc_Radius, 0, 0},
                           Circle, mark);
  trace(rc,
        "%s,L:%u,pax_conti_arc_move_radius_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,Target_Pos[0]:%f,"
        "Arc_Radius:%f,Arc_Dir:%d,Circle:%ld,posi_mode:%d,mark:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum),
        at_or_zero(Target_Pos, 0, AxisNum), Arc_Radius, Arc_Dir, Circle, posi_mode, mark, rc);
  trace_axes(rc, __LINE__, "pax_conti_arc_move_radius_unit", AxisNum, AxisList, "Target_Pos", Target_Pos);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_arc_move_3points_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                 const uint16_t* AxisList, const double* Target_Pos,
                                                 const double* Mid_Pos, long Circle, uint16_t posi_mode, long mark) {
  // There is no direction argument because the middle point already determines which way the arc
  // runs; the dir byte is sent as 0.
  const int rc =
      conti_arc(ConnectNo, {Crd, AxisNum, AxisList, Target_Pos, Mid_Pos, kArcMiddle, 0, posi_mode, 0.0, 0, 0}, Circle, mark);
  trace(rc,
        "%s,L:%u,pax_conti_arc_move_3points_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,Target_Pos[0]:%f,"
        "Mid_Pos[0]:%f,Circle:%ld,posi_mode:%d,mark:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum),
        at_or_zero(Target_Pos, 0, AxisNum), at_or_zero(Mid_Pos, 0, AxisNum), Circle, posi_mode, mark, rc);
  trace_axes2(rc, __LINE__, "pax_conti_arc_move_3points_unit", AxisNum, AxisList, "Target_Pos", Target_Pos,
              "Mid_Pos", Mid_Pos);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_circle_move_center_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                   const uint16_t* AxisList, const double* Target_Pos,
                                                   const double* Cen_Pos, uint16_t Arc_Dir, long Circle,
                                                   uint16_t posi_mode, long mark) {
  // The coordinate system is checked ahead of the circle count, so its error is reported first
  // when both are wrong. conti_arc checks it again through list_guards.
  int rc = check_crd(ConnectNo, Crd);
  // A full circle needs a count of at least 1, whereas the arc entry points also accept 0.
  if (rc == kOk && Circle <= 0) rc = kErrArg;
  if (rc == kOk) {
    rc = conti_arc(ConnectNo, {Crd, AxisNum, AxisList, Target_Pos, Cen_Pos, kArcCircle, Arc_Dir, posi_mode, 0.0, 0, 0},
                   Circle, mark);
  }
  trace(rc,
        "%s,L:%u,pax_conti_circle_move_center_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,Target_Pos[0]:%f,"
        "Cen_Pos[0]:%f,Arc_Dir:%d,Circle:%ld,posi_mode:%d,mark:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum),
        at_or_zero(Target_Pos, 0, AxisNum), at_or_zero(Cen_Pos, 0, AxisNum), Arc_Dir, Circle, posi_mode, mark, rc);
  trace_axes2(rc, __LINE__, "pax_conti_circle_move_center_unit", AxisNum, AxisList, "Target_Pos", Target_Pos,
              "Cen_Pos", Cen_Pos);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_arc_move_angle_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                               const uint16_t* AxisList, const double* Cen_Pos,
                                               const double* Target_Pos, double Angle, uint16_t posi_mode,
                                               long mark) {
  int rc = check_crd(ConnectNo, Crd);
  AngleSplit s{};
  // The direction comes from the sign of the angle. An angle of -450 is sent as value 90 with dir
  // 0 and one extra turn.
  if (rc == kOk && !split_angle(Angle, s)) rc = kErrArg;
  if (rc == kOk) {
    // The public parameters name the centre before the target, the reverse of the other arcs. The
    // struct restores the usual order, with the target as end and the centre as auxiliary point.
    rc = conti_angle_arc(ConnectNo,
                         {Crd, AxisNum, AxisList, Target_Pos, Cen_Pos, kArcAngle, s.dir, posi_mode, s.value, s.turns, 0},
                         mark);
  }
  trace(rc,
        "%s,L:%u,pax_conti_arc_move_angle_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,Cen_Pos[0]:%f,"
        "Target_Pos[0]:%f,Angle:%f,posi_mode:%d,mark:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum), at_or_zero(Cen_Pos, 0, AxisNum),
        at_or_zero(Target_Pos, 0, AxisNum), Angle, posi_mode, mark, rc);
  trace_axes2(rc, __LINE__, "pax_conti_arc_move_angle_unit", AxisNum, AxisList, "Cen_Pos", Cen_Pos, "Target_Pos",
              Target_Pos);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_arc_move_center_angle_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                      const uint16_t* AxisList, const double* Target_Pos,
                                                      const double* Cen_Pos, double Angle, uint16_t Arc_Dir,
                                                      long Circle, uint16_t posi_mode, long mark) {
  int rc = check_crd(ConnectNo, Crd);
  int32_t turns = 0;
  // Here the angle goes out unreduced. With Angle 450 and Circle 0 the packet carries 450 and one
  // turn, where the plain angle arc would carry 90 and one turn.
  if (rc == kOk && !centre_angle_turns(Angle, Circle, turns)) rc = kErrArg;
  if (rc == kOk) {
    rc = conti_angle_arc(ConnectNo,
                         {Crd, AxisNum, AxisList, Target_Pos, Cen_Pos, kArcAngle, Arc_Dir, posi_mode, Angle, turns, 0},
                         mark);
  }
  trace(rc,
        "%s,L:%u,pax_conti_arc_move_center_angle_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,"
        "Target_Pos[0]:%f,Cen_Pos[0]:%f,Angle:%f,Arc_Dir:%d,Circle:%ld,posi_mode:%d,mark:%ld,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum),
        at_or_zero(Target_Pos, 0, AxisNum), at_or_zero(Cen_Pos, 0, AxisNum), Angle, Arc_Dir, Circle, posi_mode, mark,
        rc);
  trace_axes2(rc, __LINE__, "pax_conti_arc_move_center_angle_unit", AxisNum, AxisList, "Target_Pos", Target_Pos,
              "Cen_Pos", Cen_Pos);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_ellipse_move_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                             const uint16_t* AxisList, const double* Pos1, const double* Pos2,
                                             double Value1, double Value2, uint16_t Option1, uint16_t Option2,
                                             long mark) {
  // The ellipse entry points write no trace of their own, unlike the lines and arcs.
  return api_result(conti_ellipse(ConnectNo, Crd, AxisNum, AxisList, Pos1, Pos2, Value1, Value2, Option1, Option2, mark));
}

PAX_API uint16_t pax_conti_line_change_pos_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                const uint16_t* AxisList, const double* pPosList, long mark) {
  // The trace below uses the name pax_conti_line_unit_online, so calls through either of the two
  // entry points look the same in the log.
  const int rc = online_line(ConnectNo, Crd, AxisNum, AxisList, pPosList, mark);
  trace(rc,
        "%s,L:%u,pax_conti_line_unit_online:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,pPosList[0]:%f,mark:%ld,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum), at_or_zero(pPosList, 0, AxisNum),
        mark, rc);
  trace_axes(rc, __LINE__, "pax_conti_line_unit_online", AxisNum, AxisList, "pPosList", pPosList);
  return api_result(rc);
}

PAX_API uint16_t pax_conti_line_unit_online(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                            const uint16_t* AxisList, const double* pPosList, long mark) {
  // Forwarding to the other entry point also yields its trace and its public result code, so
  // nothing is added here.
  return pax_conti_line_change_pos_unit(ConnectNo, Crd, AxisNum, AxisList, pPosList, mark);
}

// ---- single moves ----

PAX_API uint16_t pax_line_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                               const double* Dist, uint16_t posi_mode) {
  int rc = single_guards(ConnectNo, Crd, AxisNum, AxisList, posi_mode, false);
  // This is checked before run_single so that a bad distance is found while no list is open yet.
  if (rc == kOk && !finite_array(Dist, AxisNum)) rc = kErrArg;
  if (rc == kOk) {
    // On the list way the segment is added through the public entry point, which writes its own
    // trace before the one below. The immediate way calls send_line directly and has just the one
    // trace.
    rc = run_single(ConnectNo, Crd,
                    {true, AxisNum, AxisList,
                     [&] { return send_line(ConnectNo, kCmdSingleLine, Form::kDouble, {Crd, AxisNum, AxisList, Dist, posi_mode, 0}); },
                     [&] { return pax_conti_line_unit(ConnectNo, Crd, AxisNum, AxisList, Dist, posi_mode, 0); }});
  }
  trace(rc,
        "%s,L:%u,pax_line_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,Dist[0]:%f,posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum), at_or_zero(Dist, 0, AxisNum),
        posi_mode, rc);
  trace_axes(rc, __LINE__, "pax_line_unit", AxisNum, AxisList, "Dist", Dist);
  return api_result(rc);
}

namespace {

// The immediate arc 60 with the same fields as the list segment.
int single_arc(uint16_t c, const ArcArgs& a) { return send_arc(c, kCmdSingleArc, Form::kDouble, a); }

// The auxiliary array is checked up to three values, which is what the double and float forms
// carry. Where the list segment uses the scaled form, send_arc checks the remaining ones.
bool arc_arrays_finite(uint16_t n, const double* end, const double* aux) {
  return finite_array(end, n) && finite_array(aux, std::min(n, kAuxCarried));
}

}  // namespace

PAX_API uint16_t pax_arc_move_center_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                          const uint16_t* AxisList, const double* Target_Pos, const double* Cen_Pos,
                                          uint16_t Arc_Dir, long Circle, uint16_t posi_mode) {
  // Passing true selects the arc limits: 16 slots in the scaled form instead of 8, and no FIFO
  // limit.
  int rc = single_guards(ConnectNo, Crd, AxisNum, AxisList, posi_mode, true);
  int32_t turns = 0;
  // The converted count is used by the immediate packet. The list segment receives the original
  // long and converts it again, so both ways accept the same range.
  if (rc == kOk && (!long_to_i32(Circle, turns) || !arc_arrays_finite(AxisNum, Target_Pos, Cen_Pos))) rc = kErrArg;
  if (rc == kOk) {
    // The immediate callable refers to this struct, which stays alive because run_single finishes
    // before the block ends.
    const ArcArgs a{Crd, AxisNum, AxisList, Target_Pos, Cen_Pos, kArcCentre, Arc_Dir, posi_mode, 0.0, turns, 0};
    rc = run_single(ConnectNo, Crd,
                    {true, AxisNum, AxisList, [&] { return single_arc(ConnectNo, a); },
                     [&] {
                       return pax_conti_arc_move_center_unit(ConnectNo, Crd, AxisNum, AxisList, Target_Pos, Cen_Pos,
                                                             Arc_Dir, Circle, posi_mode, 0);
                     }});
  }
  trace(rc,
        "%s,L:%u,pax_arc_move_center_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,Target_Pos[0]:%f,"
        "Cen_Pos[0]:%f,Arc_Dir:%d,Circle:%ld,posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum),
        at_or_zero(Target_Pos, 0, AxisNum), at_or_zero(Cen_Pos, 0, AxisNum), Arc_Dir, Circle, posi_mode, rc);
  trace_axes2(rc, __LINE__, "pax_arc_move_center_unit", AxisNum, AxisList, "Target_Pos", Target_Pos, "Cen_Pos",
              Cen_Pos);
  return api_result(rc);
}

PAX_API uint16_t pax_arc_move_radius_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                          const uint16_t* AxisList, const double* Target_Pos, double Arc_Radius,
                                          uint16_t Arc_Dir, long Circle, uint16_t posi_mode) {
  int rc = single_guards(ConnectNo, Crd, AxisNum, AxisList, posi_mode, true);
  int32_t turns = 0;
  // There is no auxiliary point to check, but the radius must be finite, as it goes into the value
  // field.
  if (rc == kOk && (!long_to_i32(Circle, turns) || !finite_array(Target_Pos, AxisNum) || !std::isfinite(Arc_Radius))) {
    rc = kErrArg;
  }
  if (rc == kOk) {
    // As in the list version, the target also takes the place of the auxiliary point.
    const ArcArgs a{Crd, AxisNum, AxisList, Target_Pos, Target_Pos, kArcRadius, Arc_Dir, posi_mode, Arc_Radius, turns, 0};
    rc = run_single(ConnectNo, Crd,
                    {true, AxisNum, AxisList, [&] { return single_arc(ConnectNo, a); },
                     [&] {
                       return pax_conti_arc_move_radius_unit(ConnectNo, Crd, AxisNum, AxisList, Target_Pos, Arc_Radius,
                                                             Arc_Dir, Circle, posi_mode, 0);
                     }});
  }
  trace(rc,
        "%s,L:%u,pax_arc_move_radius_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,Target_Pos[0]:%f,"
        "Arc_Radius:%f,Arc_Dir:%d,Circle:%ld,posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum),
        at_or_zero(Target_Pos, 0, AxisNum), Arc_Radius, Arc_Dir, Circle, posi_mode, rc);
  trace_axes(rc, __LINE__, "pax_arc_move_radius_unit", AxisNum, AxisList, "Target_Pos", Target_Pos);
  return api_result(rc);
}

PAX_API uint16_t pax_arc_move_3points_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                           const uint16_t* AxisList, const double* Target_Pos, const double* Mid_Pos,
                                           long Circle, uint16_t posi_mode) {
  int rc = single_guards(ConnectNo, Crd, AxisNum, AxisList, posi_mode, true);
  int32_t turns = 0;
  if (rc == kOk && (!long_to_i32(Circle, turns) || !arc_arrays_finite(AxisNum, Target_Pos, Mid_Pos))) rc = kErrArg;
  if (rc == kOk) {
    // The direction is 0 as in the list version, since the middle point fixes the path.
    const ArcArgs a{Crd, AxisNum, AxisList, Target_Pos, Mid_Pos, kArcMiddle, 0, posi_mode, 0.0, turns, 0};
    rc = run_single(ConnectNo, Crd,
                    {true, AxisNum, AxisList, [&] { return single_arc(ConnectNo, a); },
                     [&] {
                       return pax_conti_arc_move_3points_unit(ConnectNo, Crd, AxisNum, AxisList, Target_Pos, Mid_Pos,
                                                              Circle, posi_mode, 0);
                     }});
  }
  trace(rc,
        "%s,L:%u,pax_arc_move_3points_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,Target_Pos[0]:%f,"
        "Mid_Pos[0]:%f,Circle:%ld,posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum),
        at_or_zero(Target_Pos, 0, AxisNum), at_or_zero(Mid_Pos, 0, AxisNum), Circle, posi_mode, rc);
  trace_axes2(rc, __LINE__, "pax_arc_move_3points_unit", AxisNum, AxisList, "Target_Pos", Target_Pos, "Mid_Pos",
              Mid_Pos);
  return api_result(rc);
}

PAX_API uint16_t pax_arc_move_angle_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                         const uint16_t* AxisList, const double* Cen_Pos, const double* Target_Pos,
                                         double Angle, uint16_t posi_mode) {
  int rc = single_guards(ConnectNo, Crd, AxisNum, AxisList, posi_mode, true);
  AngleSplit s{};
  if (rc == kOk && (!split_angle(Angle, s) || !arc_arrays_finite(AxisNum, Target_Pos, Cen_Pos))) rc = kErrArg;
  // single_guards measured n against path_form, which can allow 16 axes, but below both levels the
  // angle arc is sent in the float-8 form. Ten axes on a scaled-integer model pass the first check
  // and are refused here, before a list is opened.
  if (rc == kOk && !level_is_newer(ConnectNo, PAX_INTERP_LEVEL) && !level_is_newer(ConnectNo, PAX_PROFILE_LEVEL) &&
      AxisNum > form_axes(Form::kFloat8, false)) {
    rc = kErrArg;
  }
  if (rc == kOk) {
    const ArcArgs a{Crd, AxisNum, AxisList, Target_Pos, Cen_Pos, kArcAngle, s.dir, posi_mode, s.value, s.turns, 0};
    // The false flag leaves the look-ahead setting alone, even on the 0x600 family. The
    // centre-angle arc and the full circle below do the same, while the other single moves request
    // the preset.
    rc = run_single(ConnectNo, Crd,
                    {false, AxisNum, AxisList, [&] { return single_arc(ConnectNo, a); },
                     [&] {
                       return pax_conti_arc_move_angle_unit(ConnectNo, Crd, AxisNum, AxisList, Cen_Pos, Target_Pos,
                                                            Angle, posi_mode, 0);
                     }});
  }
  trace(rc,
        "%s,L:%u,pax_arc_move_angle_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,Cen_Pos[0]:%f,"
        "Target_Pos[0]:%f,Angle:%f,posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum), at_or_zero(Cen_Pos, 0, AxisNum),
        at_or_zero(Target_Pos, 0, AxisNum), Angle, posi_mode, rc);
  trace_axes2(rc, __LINE__, "pax_arc_move_angle_unit", AxisNum, AxisList, "Cen_Pos", Cen_Pos, "Target_Pos",
              Target_Pos);
  return api_result(rc);
}

PAX_API uint16_t pax_arc_move_center_angle_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                                const uint16_t* AxisList, const double* Target_Pos,
                                                const double* Cen_Pos, double Angle, uint16_t Arc_Dir, long Circle,
                                                uint16_t posi_mode) {
  int rc = single_guards(ConnectNo, Crd, AxisNum, AxisList, posi_mode, true);
  int32_t turns = 0;
  if (rc == kOk && (!centre_angle_turns(Angle, Circle, turns) || !arc_arrays_finite(AxisNum, Target_Pos, Cen_Pos))) {
    rc = kErrArg;
  }
  // The same extra limit as for the plain angle arc, because the list segment of this move also
  // goes through conti_angle_arc.
  if (rc == kOk && !level_is_newer(ConnectNo, PAX_INTERP_LEVEL) && !level_is_newer(ConnectNo, PAX_PROFILE_LEVEL) &&
      AxisNum > form_axes(Form::kFloat8, false)) {
    rc = kErrArg;
  }
  if (rc == kOk) {
    // The whole angle is passed as the value, and turns already includes both Circle and the turns
    // within the angle.
    const ArcArgs a{Crd, AxisNum, AxisList, Target_Pos, Cen_Pos, kArcAngle, Arc_Dir, posi_mode, Angle, turns, 0};
    rc = run_single(ConnectNo, Crd,
                    {false, AxisNum, AxisList, [&] { return single_arc(ConnectNo, a); },
                     [&] {
                       return pax_conti_arc_move_center_angle_unit(ConnectNo, Crd, AxisNum, AxisList, Target_Pos,
                                                                   Cen_Pos, Angle, Arc_Dir, Circle, posi_mode, 0);
                     }});
  }
  trace(rc,
        "%s,L:%u,pax_arc_move_center_angle_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,Target_Pos[0]:%f,"
        "Cen_Pos[0]:%f,Angle:%f,Arc_Dir:%d,Circle:%ld,posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum),
        at_or_zero(Target_Pos, 0, AxisNum), at_or_zero(Cen_Pos, 0, AxisNum), Angle, Arc_Dir, Circle, posi_mode, rc);
  trace_axes2(rc, __LINE__, "pax_arc_move_center_angle_unit", AxisNum, AxisList, "Target_Pos", Target_Pos,
              "Cen_Pos", Cen_Pos);
  return api_result(rc);
}

PAX_API uint16_t pax_circle_move_center_unit(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                             const uint16_t* AxisList, const double* Target_Pos,
                                             const double* Cen_Pos, uint16_t Arc_Dir, long Circle,
                                             uint16_t posi_mode) {
  int rc = single_guards(ConnectNo, Crd, AxisNum, AxisList, posi_mode, true);
  int32_t turns = 0;
  // The lower limit of 1 matches the one in the list version, so the result does not depend on
  // which way the move takes.
  if (rc == kOk && (Circle < 1 || !long_to_i32(Circle, turns) || !arc_arrays_finite(AxisNum, Target_Pos, Cen_Pos))) {
    rc = kErrArg;
  }
  if (rc == kOk) {
    const ArcArgs a{Crd, AxisNum, AxisList, Target_Pos, Cen_Pos, kArcCircle, Arc_Dir, posi_mode, 0.0, turns, 0};
    rc = run_single(ConnectNo, Crd,
                    {false, AxisNum, AxisList, [&] { return single_arc(ConnectNo, a); },
                     [&] {
                       return pax_conti_circle_move_center_unit(ConnectNo, Crd, AxisNum, AxisList, Target_Pos, Cen_Pos,
                                                                Arc_Dir, Circle, posi_mode, 0);
                     }});
  }
  trace(rc,
        "%s,L:%u,pax_circle_move_center_unit:ConnectNo:%d,Crd:%d,AxisNum:%d,AxisList[0]:%d,Target_Pos[0]:%f,"
        "Cen_Pos[0]:%f,Arc_Dir:%d,Circle:%ld,posi_mode:%d,return:%d\r\n",
        kTraceSrc, __LINE__, ConnectNo, Crd, AxisNum, axis_at(AxisList, 0, AxisNum),
        at_or_zero(Target_Pos, 0, AxisNum), at_or_zero(Cen_Pos, 0, AxisNum), Arc_Dir, Circle, posi_mode, rc);
  trace_axes2(rc, __LINE__, "pax_circle_move_center_unit", AxisNum, AxisList, "Target_Pos", Target_Pos, "Cen_Pos",
              Cen_Pos);
  return api_result(rc);
}

PAX_API uint16_t pax_ellipse_move(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                  const double* Pos1, const double* Pos2, double Value1, double Value2,
                                  uint16_t Option1, uint16_t Option2) {
  // single_guards is not used, because an ellipse has no mode argument and its axis limit of three
  // does not depend on the packet form.
  int rc = check_crd(ConnectNo, Crd);
  if (rc == kOk) rc = check_axis_list(ConnectNo, AxisNum, AxisList, kEllipseAxes);
  if (rc == kOk && (!finite_array(Pos1, AxisNum) || !finite_array(Pos2, AxisNum) || !all_finite(Value1, Value2) ||
                    !fit_bytes(Option1, Option2))) {
    rc = kErrArg;
  }
  // This must come before run_single, so that bad arguments neither write the look-ahead preset
  // nor open a list.
  if (rc != kOk) return api_result(rc);
  rc = run_single(ConnectNo, Crd,
                  {true, AxisNum, AxisList,
                   [&] {
                     return send_ellipse(ConnectNo, false, Crd, AxisNum, AxisList, Pos1, Pos2, Value1, Value2, Option1,
                                         Option2, 0);
                   },
                   [&] {
                     return pax_conti_ellipse_move_unit(ConnectNo, Crd, AxisNum, AxisList, Pos1, Pos2, Value1, Value2,
                                                        Option1, Option2, 0);
                   }});
  return api_result(rc);
}

// ---- entry points kept for older applications ----

PAX_API uint16_t pax_line_multicoor(uint16_t, uint16_t, uint16_t, const uint16_t*, const double*, uint16_t) {
  // The functions from here on keep their exported names and signatures so that older applications
  // still link and load. The parameters are unnamed because they are not read: the error is
  // returned at once and nothing is sent.
  return kErrObsolete;
}
PAX_API uint16_t pax_arc_move_multicoor(uint16_t, uint16_t, uint16_t, const uint16_t*, const double*, const double*,
                                        uint16_t, uint16_t) {
  return kErrObsolete;
}
PAX_API uint16_t pax_line_unit1(uint16_t, uint16_t, uint16_t, const uint16_t*, const double*, uint16_t) {
  return kErrObsolete;
}
PAX_API uint16_t pax_arc_move_center_unit1(uint16_t, uint16_t, uint16_t, const uint16_t*, const double*,
                                           const double*, uint16_t, long, uint16_t) {
  return kErrObsolete;
}
PAX_API uint16_t pax_arc_move_radius_unit1(uint16_t, uint16_t, uint16_t, const uint16_t*, const double*, double,
                                           uint16_t, long, uint16_t) {
  return kErrObsolete;
}
PAX_API uint16_t pax_arc_move_3points_unit1(uint16_t, uint16_t, uint16_t, const uint16_t*, const double*,
                                            const double*, long, uint16_t) {
  return kErrObsolete;
}
// The list variants answer in the same way, so a call leaves an open list, its queue and the
// followed position unchanged.
PAX_API uint16_t pax_conti_line_unit1(uint16_t, uint16_t, uint16_t, const uint16_t*, const double*, uint16_t, long) {
  return kErrObsolete;
}
PAX_API uint16_t pax_conti_arc_move_center_unit1(uint16_t, uint16_t, uint16_t, const uint16_t*, const double*,
                                                 const double*, uint16_t, long, uint16_t, long) {
  return kErrObsolete;
}
PAX_API uint16_t pax_conti_arc_move_radius_unit1(uint16_t, uint16_t, uint16_t, const uint16_t*, const double*, double,
                                                 uint16_t, long, uint16_t, long) {
  return kErrObsolete;
}
PAX_API uint16_t pax_conti_arc_move_3points_unit1(uint16_t, uint16_t, uint16_t, const uint16_t*, const double*,
                                                  const double*, long, uint16_t, long) {
  return kErrObsolete;
}
