// Five-axis tool centre point: the kinematic model of a coordinate system, forward and inverse
// kinematics and the tool position from axis positions, plus tool length compensation,
// normal direction control and gap compare. The controller computes; this unit packs doubles
// into packets and unpacks records, always with byte copies (the fields are unaligned).
#include <algorithm>
#include <cstring>
#include <iterator>

#include "api/common.h"
#include "api/fiveaxis_commands.h"
#include "api/fixed_reply.h"
#include "command/settings.h"
#include "pax/pax_fiveaxis.h"
#include "pax/pax_motion.h"
#include "pax/pax_settings.h"
#include "support/trace.h"

namespace pax {
namespace {

using namespace fiveaxis;

// Counts elements, not bytes. It is also the default N of Shown, so a trace line built without an
// explicit size shows three values even where the array holds five.
constexpr size_t kVector = 3;  // direction vectors, joint offsets, gap compare source
// Arrays of this length come straight from callers as bare pointers with no size, so a caller's
// shorter array would be read or written past its end. kMaxAxisNum must not exceed this value,
// because tool_position fills a joints array of kJoints from the axis list.
constexpr size_t kJoints = 5;  // positions, offsets, joint directions
constexpr uint16_t kMaxAxisNum = 5;
// Gap compare record behind the crd: five u16, the i32 gap, three f64.
constexpr size_t kGapWords = 5;
// Byte offset of the gap: five u16 take 10 bytes, so the gap starts at 10, its source vector at 10
// + 4 = 14, and the record ends at 14 + 24 = 38. Offset 14 is not a multiple of eight, which is
// why the doubles are copied out and not read through a pointer.
constexpr size_t kGapAt = 2 * kGapWords;
constexpr size_t kGapSourceAt = kGapAt + sizeof(int32_t);
constexpr size_t kGapRecord = kGapSourceAt + kVector * sizeof(double);

// The first n values of an array for a trace line: zeros for a missing one.
template <size_t N = kVector>
struct Shown {
  // Zeroed first, so the format arguments are defined even when the constructor gets no array.
  double v[N] = {};
  // A non-null array must hold at least N elements. Output arrays are passed here only after a
  // successful call, or replaced by null, so that a trace never prints values the call did not
  // produce.
  explicit Shown(const double* a) {
    if (a != nullptr) std::copy_n(a, N, v);
  }
};

// Dereferences v without a null test, so callers check the pointer first in the same condition.
// One NaN or infinity among the n values is enough to make it false.
bool finite_all(const double* v, size_t n) { return std::all_of(v, v + n, [](double x) { return all_finite(x); }); }

// Request of crd followed by n doubles.
int send_doubles(uint16_t connect_no, uint16_t command, uint16_t crd, const double* v, size_t n) {
  // The null test has to stay on the left, since finite_all reads the array. A refused array costs
  // no exchange: the function returns before a packet is built.
  if (v == nullptr || !finite_all(v, n)) return kErrArg;
  // Request and reply live on the stack of each call, so nothing is shared between calls through
  // these buffers.
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  // The crd goes first as 16 bits and the doubles follow directly, with no padding between them.
  // For a three-element vector that makes 2 + 24 = 26 bytes of fields.
  w.put(crd).array(v, n);
  // The reply buffer is needed for the exchange, but a setter has no values to take from it, so
  // just the return code is passed on.
  return send_packet(connect_no, w, reply);
}

// Reads n doubles of crd into a zeroed local record.
FixedRead read_doubles(uint16_t connect_no, uint16_t command, uint16_t crd, double* rec, size_t n) {
  // The size is passed in bytes: three doubles ask for a 24 byte record. Callers hand in a zeroed
  // rec because, after a failed exchange, they may copy it to the user as the reported zeros.
  return read_record(connect_no, command, rec, n * sizeof(double), crd);
}

// Getters documented to report zeros after a failed exchange write their (zeroed) record then
// too; a malformed reply leaves the outputs untouched.
bool reported(const FixedRead& r) { return r.rc == kOk || r.exchange_failed; }

// ---- one-value codes (machine type, enable, position type) ----

uint16_t set_code(const char* name, const char* label, uint16_t command, uint16_t connect_no, uint16_t crd,
                  uint16_t value) {
  // The connection number is tested before anything is sent, and a failure still reaches the trace
  // below. The value is forwarded as given; its range is not checked on this side.
  const int rc = bad_connect(connect_no) ? kErrNoConnection : send_fields(connect_no, command, crd, value);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,%s:%d,return:%d\r\n", kTraceSrc, __LINE__, name, connect_no, crd, label,
        value, rc);
  // Inside this unit codes are plain int. api_result turns them into the 16-bit code of the public
  // interface, after the trace has printed the internal one.
  return api_result(rc);
}

// Shared getter for the one-value codes. Unlike get_vector it does not use reported(): after a
// failed exchange the caller's variable keeps its old value and is not set to zero.
uint16_t get_code(const char* name, const char* label, uint16_t command, uint16_t connect_no, uint16_t crd,
                  uint16_t* out) {
  // Read into a local so that the trace has something defined to print when out is null or the
  // read fails.
  uint16_t value = 0;
  // The order decides which error wins: with a bad connection and a null pointer together, the
  // caller gets kErrNoConnection.
  int rc = bad_connect(connect_no) ? kErrNoConnection : out == nullptr ? kErrArg : kOk;
  if (rc == kOk) rc = read_record(connect_no, command, &value, sizeof value, crd).rc;
  if (rc == kOk) *out = value;
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,%s:%d,return:%d\r\n", kTraceSrc, __LINE__, name, connect_no, crd, label,
        value, rc);
  return api_result(rc);
}

// ---- direction vectors ----

uint16_t set_vector(const char* name, const char* label, uint16_t command, uint16_t connect_no, uint16_t crd,
                    const double* v) {
  // A null v needs no test here, because send_doubles refuses it with kErrArg and Shown prints it
  // as zeros.
  const int rc = bad_connect(connect_no) ? kErrNoConnection : send_doubles(connect_no, command, crd, v, kVector);
  const Shown s(v);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,%s:%f,%f,%f,return:%d\r\n", kTraceSrc, __LINE__, name, connect_no, crd,
        label, s.v[0], s.v[1], s.v[2], rc);
  return api_result(rc);
}

uint16_t get_vector(const char* name, const char* label, uint16_t command, uint16_t connect_no, uint16_t crd,
                    double* out) {
  // The reply lands in this local and not in out, so the decision whether the caller's array may
  // change can wait until the outcome is known.
  double rec[kVector] = {};
  int rc = bad_connect(connect_no) ? kErrNoConnection : out == nullptr ? kErrArg : kOk;
  if (rc == kOk) {
    const FixedRead r = read_doubles(connect_no, command, crd, rec, kVector);
    // Three outcomes: success copies the values, a failed exchange copies zeros, and a malformed
    // reply skips the copy so that out keeps its old contents. The return code is nonzero in the
    // last two cases only if r.rc is taken over below, so both lines belong together.
    if (reported(r)) std::copy_n(rec, kVector, out);
    rc = r.rc;
  }
  const Shown s(rec);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,%s:%f,%f,%f,return:%d\r\n", kTraceSrc, __LINE__, name, connect_no, crd,
        label, s.v[0], s.v[1], s.v[2], rc);
  return api_result(rc);
}

// ---- kinematics ----

// crd and five doubles out, exactly five doubles back.
int kinematics(uint16_t connect_no, uint16_t command, uint16_t crd, const double* in, double* out) {
  // All five inputs must be finite, though the trace in kinematics_call shows just the first
  // three. A refusal caused by the fourth or fifth value is therefore not visible in the traced
  // numbers.
  if (in == nullptr || out == nullptr || !finite_all(in, kJoints)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  // The input is packed here and out is first written after the reply has been checked, so in and
  // out may be the same array. The trace would then show the result under both labels.
  w.put(crd).array(in, kJoints);
  const int rc = send_packet(connect_no, w, reply);
  // Returns with out untouched. The kinematics calls do not report zeros after a failed exchange,
  // unlike the getters that use reported().
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  // Lower and upper bound are the same, 5 * 8 = 40 bytes, so a shorter or longer run of data is
  // refused.
  const int shape = check_run(r, kJoints * sizeof(double), kJoints * sizeof(double));
  // The values start behind the reply head. They are copied as bytes, and only once the length is
  // known to match.
  if (shape == kOk) r.copy(kReplyHead, out, kJoints * sizeof(double));
  return shape;
}

// Common wrapper of the forward and inverse calls. The command picks the direction on the
// controller, and the two labels name the input and output arrays in the trace.
uint16_t kinematics_call(const char* name, const char* in_label, const char* out_label, uint16_t command,
                         uint16_t connect_no, uint16_t crd, const double* in, double* out) {
  const int rc = bad_connect(connect_no) ? kErrNoConnection : kinematics(connect_no, command, crd, in, out);
  const Shown a(in);
  // out may be null or hold old data after a failure. Passing null instead prints zeros; on
  // success kinematics has already proved that out is not null.
  const Shown b(rc == kOk ? out : nullptr);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,%s:%f,%f,%f,%s:%f,%f,%f,return:%d\r\n", kTraceSrc, __LINE__, name,
        connect_no, crd, in_label, a.v[0], a.v[1], a.v[2], out_label, b.v[0], b.v[1], b.v[2], rc);
  return api_result(rc);
}

using PositionRead = uint16_t (*)(uint16_t, uint16_t, double*);

// Tool position: read the positions of the listed axes into the joints (the rest stay 0),
// then forward kinematics into the caller's array.
int tool_position(uint16_t connect_no, uint16_t crd, uint16_t axis_num, const uint16_t* axis_list, double* pos,
                  PositionRead read) {
  // Tested before the arguments, as in the other calls, so a bad connection takes precedence over
  // a bad axis list.
  if (bad_connect(connect_no)) return kErrNoConnection;
  // The upper bound of five protects the joints array below. The list is not checked for
  // duplicates: naming an axis twice puts its position into two joints.
  if (pos == nullptr || axis_list == nullptr || axis_num < 1 || axis_num > kMaxAxisNum) return kErrArg;
  // Axis 255 asks the position readers for every axis at once: more than one joint holds.
  // An axis above it cannot travel; both are refused before the first read.
  if (std::any_of(axis_list, axis_list + axis_num, [](uint16_t a) { return a >= kAllAxes; })) return kErrArg;
  // Joint i belongs to the i-th entry of the list, not to axis number i. With the list {4, 2}
  // joints[0] gets axis 4, joints[1] gets axis 2, and the other three stay 0.
  double joints[kJoints] = {};
  for (uint16_t i = 0; i < axis_num; ++i) {
    // One reader call per listed axis, each handed the address of a single double. The first
    // failure ends the loop, before forward kinematics has run, so pos is unchanged.
    const uint16_t rc = read(connect_no, axis_list[i], &joints[i]);
    if (rc != kOk) return rc;
  }
  // Goes through the public function, so its own checks apply to the positions just read, for
  // example that they are finite. It also writes its own trace line ahead of the one from
  // tool_position_call.
  return pax_rtcp_kinematics_forward(connect_no, crd, joints, pos);
}

// Adds trace and result conversion to tool_position. The read argument is the one thing that
// separates actual from commanded positions.
uint16_t tool_position_call(const char* name, const char* label, uint16_t connect_no, uint16_t crd,
                            uint16_t axis_num, const uint16_t* axis_list, double* pos, PositionRead read) {
  const int rc = tool_position(connect_no, crd, axis_num, axis_list, pos, read);
  // The size is given explicitly because the format prints all five values; the default of three
  // would leave s.v[3] and s.v[4] out of range.
  const Shown<kJoints> s(rc == kOk ? pos : nullptr);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,AxisNum:%d,%s:%f,%f,%f,%f,%f,return:%d\r\n", kTraceSrc, __LINE__, name,
        connect_no, crd, axis_num, label, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], rc);
  return api_result(rc);
}

// ---- joint directions ----

int set_directions(uint16_t connect_no, uint16_t crd, const int32_t* dir) {
  if (dir == nullptr) return kErrArg;
  // This message is made of 32-bit words, so the crd is widened to fill the first one. The five
  // remaining words start at zero and are filled by the copy below, six words in all.
  uint32_t words[1 + kJoints] = {crd};
  // Copies the bit patterns, so signs survive the unsigned array: a direction of -1 travels as
  // 0xFFFFFFFF. dir must hold five values.
  std::memcpy(words + 1, dir, kJoints * sizeof *dir);
  return RVPAX_SendData32NMsg(connect_no, kCmdSetJointsDirection, words, static_cast<uint16_t>(std::size(words)));
}

// Counterpart of set_directions, with a narrower request: the crd travels as one byte here and as
// a 32-bit word there.
int get_directions(uint16_t connect_no, uint16_t crd, int32_t* dir) {
  // A crd above 255 is refused because the cast below would cut it: 256 would become 0 and read
  // another coordinate system. dir is left alone in this case.
  if (dir == nullptr || !fit_bytes(crd)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(connect_no, kCmdGetJointsDirection, reply, static_cast<uint8_t>(crd));
  if (rc != kOk) {
    // After a failed exchange the caller gets five zeros along with the error, the same convention
    // that reported() gives the other getters.
    std::fill_n(dir, kJoints, 0);
    return rc;
  }
  // Taken into a local first, so a reply of the wrong shape leaves dir as it was.
  uint32_t words[kJoints] = {};
  const int shape = take_counted(ReplyReader(reply), words, kJoints, kJoints);
  // Reverses the copy in set_directions: 0xFFFFFFFF becomes -1 again.
  if (shape == kOk) std::memcpy(dir, words, sizeof words);
  return shape;
}

// ---- gap compare ----

struct GapCmp {
  // The order is that of the record on the wire, and pax_get_gap_cmp_param picks the values out by
  // index. Reordering needs a change in both places.
  uint16_t v[kGapWords] = {};  // pin, logic, mode, auxi_axis, rev_time
  int32_t gap = 0;
  double source[kVector] = {};
};

// g stays zero unless the read succeeds.
FixedRead get_gap_cmp(uint16_t connect_no, uint16_t crd, GapCmp& g) {
  // Received as raw bytes and not directly into GapCmp, whose members the compiler may pad for
  // alignment, while the record packs its 38 bytes without gaps.
  uint8_t rec[kGapRecord] = {};
  const FixedRead r = read_record(connect_no, kCmdGetGapCmp, rec, sizeof rec, crd);
  // Leaves g at its zeros. The caller relies on this when it reports zeros after a failed
  // exchange.
  if (r.rc != kOk) return r;
  // The first ten bytes are the five u16, followed by the gap at 10 and the three doubles at 14.
  std::memcpy(g.v, rec, sizeof g.v);
  g.gap = record_field<int32_t>(rec, kGapAt);
  std::memcpy(g.source, rec + kGapSourceAt, sizeof g.source);
  return r;
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::bad_connect;
using pax::kErrArg;
using pax::kErrNoConnection;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace;
namespace setting = pax::setting;

extern "C" {

// ---- model ----

PAX_API uint16_t pax_rtcp_set_kinematic_type(uint16_t ConnectNo, uint16_t Crd, uint16_t machine_type) {
  // The public functions for one-value codes hand over their own name and label, so the trace line
  // shows the function the user called and not the shared helper.
  return pax::set_code("pax_rtcp_set_kinematic_type", "machine_type", pax::kCmdSetKinematicType, ConnectNo, Crd,
                       machine_type);
}
PAX_API uint16_t pax_rtcp_get_kinematic_type(uint16_t ConnectNo, uint16_t Crd, uint16_t* machine_type) {
  // machine_type is written on success only; on an error it keeps the value the caller had in it.
  return pax::get_code("pax_rtcp_get_kinematic_type", "machine_type", pax::kCmdGetKinematicType, ConnectNo, Crd,
                       machine_type);
}
PAX_API uint16_t pax_rtcp_set_enable(uint16_t ConnectNo, uint16_t Crd, uint16_t enable) {
  // enable is not reduced to 0 or 1; the 16-bit value goes out as given.
  return pax::set_code("pax_rtcp_set_enable", "enable", pax::kCmdSetEnable, ConnectNo, Crd, enable);
}
PAX_API uint16_t pax_rtcp_get_enable(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable) {
  return pax::get_code("pax_rtcp_get_enable", "enable", pax::kCmdGetEnable, ConnectNo, Crd, enable);
}
PAX_API uint16_t pax_rtcp_set_position_type(uint16_t ConnectNo, uint16_t Crd, uint16_t position_type) {
  return pax::set_code("pax_rtcp_set_position_type", "position_type", pax::kCmdSetPositionType, ConnectNo, Crd,
                       position_type);
}
PAX_API uint16_t pax_rtcp_get_position_type(uint16_t ConnectNo, uint16_t Crd, uint16_t* position_type) {
  return pax::get_code("pax_rtcp_get_position_type", "position_type", pax::kCmdGetPositionType, ConnectNo, Crd,
                       position_type);
}

PAX_API uint16_t pax_rtcp_set_vector_a(uint16_t ConnectNo, uint16_t Crd, const double* a_offset) {
  // The array must hold three finite doubles. The vectors a, b and c share set_vector and
  // get_vector and differ in their command, name and label.
  return pax::set_vector("pax_rtcp_set_vector_a", "a_offset", pax::kCmdSetVectorA, ConnectNo, Crd, a_offset);
}
PAX_API uint16_t pax_rtcp_get_vector_a(uint16_t ConnectNo, uint16_t Crd, double* a_offset) {
  // After a failed exchange a_offset holds zeros, so a zero vector counts as a setting only
  // together with a successful return code.
  return pax::get_vector("pax_rtcp_get_vector_a", "a_offset", pax::kCmdGetVectorA, ConnectNo, Crd, a_offset);
}
PAX_API uint16_t pax_rtcp_set_vector_b(uint16_t ConnectNo, uint16_t Crd, const double* b_offset) {
  return pax::set_vector("pax_rtcp_set_vector_b", "b_offset", pax::kCmdSetVectorB, ConnectNo, Crd, b_offset);
}
PAX_API uint16_t pax_rtcp_get_vector_b(uint16_t ConnectNo, uint16_t Crd, double* b_offset) {
  return pax::get_vector("pax_rtcp_get_vector_b", "b_offset", pax::kCmdGetVectorB, ConnectNo, Crd, b_offset);
}
PAX_API uint16_t pax_rtcp_set_vector_c(uint16_t ConnectNo, uint16_t Crd, const double* c_offset) {
  return pax::set_vector("pax_rtcp_set_vector_c", "c_offset", pax::kCmdSetVectorC, ConnectNo, Crd, c_offset);
}
PAX_API uint16_t pax_rtcp_get_vector_c(uint16_t ConnectNo, uint16_t Crd, double* c_offset) {
  return pax::get_vector("pax_rtcp_get_vector_c", "c_offset", pax::kCmdGetVectorC, ConnectNo, Crd, c_offset);
}

PAX_API uint16_t pax_rtcp_set_rotate_joint_offset(uint16_t ConnectNo, uint16_t Crd, double A, double B, double C) {
  // Gathered into an array so that the three angles travel in one packet in the order A, B, C, and
  // a single NaN among them refuses all three.
  const double v[] = {A, B, C};
  const int rc =
      bad_connect(ConnectNo) ? kErrNoConnection : pax::send_doubles(ConnectNo, pax::kCmdSetJointOffset, Crd, v, 3);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,A:%f,B:%f,C:%f,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_rtcp_set_rotate_joint_offset", ConnectNo, Crd, A, B, C, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_rtcp_get_rotate_joint_offset(uint16_t ConnectNo, uint16_t Crd, double* A, double* B, double* C) {
  double v[3] = {};
  // All three pointers are required; there is no way to ask for a single offset by passing null
  // for the others.
  int rc = bad_connect(ConnectNo) ? kErrNoConnection : (!A || !B || !C) ? kErrArg : kOk;
  if (rc == kOk) {
    const pax::FixedRead r = pax::read_doubles(ConnectNo, pax::kCmdGetJointOffset, Crd, v, 3);
    // The comma expression makes one statement, so all three assignments depend on the if.
    // Splitting it at the commas into separate statements needs braces.
    if (pax::reported(r)) *A = v[0], *B = v[1], *C = v[2];
    rc = r.rc;
  }
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,A:%f,B:%f,C:%f,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_rtcp_get_rotate_joint_offset", ConnectNo, Crd, v[0], v[1], v[2], rc);
  return api_result(rc);
}

PAX_API uint16_t pax_rtcp_set_joints_direction(uint16_t ConnectNo, uint16_t Crd, const int32_t* dir) {
  const int rc = bad_connect(ConnectNo) ? kErrNoConnection : pax::set_directions(ConnectNo, Crd, dir);
  // Shows the first three of the five directions. The null test is repeated for each, because a
  // null dir has been refused by set_directions but still reaches this trace.
  const int32_t d[3] = {dir ? dir[0] : 0, dir ? dir[1] : 0, dir ? dir[2] : 0};
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,dir:%d,%d,%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_rtcp_set_joints_direction", ConnectNo, Crd, d[0], d[1], d[2], rc);
  return api_result(rc);
}

PAX_API uint16_t pax_rtcp_get_joints_direction(uint16_t ConnectNo, uint16_t Crd, int32_t* dir) {
  const int rc = bad_connect(ConnectNo) ? kErrNoConnection : pax::get_directions(ConnectNo, Crd, dir);
  // Guards the reads of dir in the trace: after an error it may be null. Its zeros are then
  // printed from the conditional and not from the array.
  const bool shown = rc == kOk;
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,dir:%d,%d,%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_rtcp_get_joints_direction", ConnectNo, Crd, shown ? dir[0] : 0, shown ? dir[1] : 0, shown ? dir[2] : 0,
        rc);
  return api_result(rc);
}

PAX_API uint16_t pax_rtcp_set_tool_length(uint16_t ConnectNo, uint16_t Crd, double tool) {
  // A single double is sent as an array of length one, which gives it the finite check of
  // send_doubles.
  const int rc =
      bad_connect(ConnectNo) ? kErrNoConnection : pax::send_doubles(ConnectNo, pax::kCmdSetToolLength, Crd, &tool, 1);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,tool:%f,return:%d\r\n", kTraceSrc, __LINE__, "pax_rtcp_set_tool_length",
        ConnectNo, Crd, tool, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_rtcp_get_tool_length(uint16_t ConnectNo, uint16_t Crd, double* tool) {
  double v = 0;
  int rc = bad_connect(ConnectNo) ? kErrNoConnection : tool == nullptr ? kErrArg : kOk;
  if (rc == kOk) {
    const pax::FixedRead r = pax::read_doubles(ConnectNo, pax::kCmdGetToolLength, Crd, &v, 1);
    // Writes zero after a failed exchange, so a length of 0 needs the return code to be told from
    // a real one.
    if (pax::reported(r)) *tool = v;
    rc = r.rc;
  }
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,tool:%f,return:%d\r\n", kTraceSrc, __LINE__, "pax_rtcp_get_tool_length",
        ConnectNo, Crd, v, rc);
  return api_result(rc);
}

// ---- kinematics and tool positions ----

PAX_API uint16_t pax_rtcp_kinematics_forward(uint16_t ConnectNo, uint16_t Crd, const double* joint_pos,
                                             double* axis_pos) {
  // Takes five joint values and returns five axis values; both arrays must have room for all five
  // although the trace shows three.
  return pax::kinematics_call("pax_rtcp_kinematics_forward", "joint_pos", "axis_pos", pax::kCmdForward, ConnectNo, Crd,
                              joint_pos, axis_pos);
}
PAX_API uint16_t pax_rtcp_kinematics_forward_ex(uint16_t ConnectNo, uint16_t Crd, const double* joint_pos,
                                                double* axis_pos) {
  // Same arguments, checks and reply layout as the plain forward call; the command sent to the
  // controller is what differs.
  return pax::kinematics_call("pax_rtcp_kinematics_forward_ex", "joint_pos", "axis_pos", pax::kCmdForwardEx, ConnectNo,
                              Crd, joint_pos, axis_pos);
}
PAX_API uint16_t pax_rtcp_kinematics_inverse(uint16_t ConnectNo, uint16_t Crd, const double* axis_pos,
                                             double* joint_pos) {
  // The arrays swap roles against the forward call: axis_pos is the input here and joint_pos
  // receives the result.
  return pax::kinematics_call("pax_rtcp_kinematics_inverse", "axis_pos", "joint_pos", pax::kCmdInverse, ConnectNo, Crd,
                              axis_pos, joint_pos);
}

PAX_API uint16_t pax_rtcp_get_actual_pos(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum, const uint16_t* AxisList,
                                         double* actual_pos) {
  // Uses the encoder reader for each listed axis. actual_pos needs room for five doubles even if
  // AxisNum is smaller, because forward kinematics fills the whole result.
  return pax::tool_position_call("pax_rtcp_get_actual_pos", "actual_pos", ConnectNo, Crd, AxisNum, AxisList,
                                 actual_pos, pax_get_encoder_unit);
}
PAX_API uint16_t pax_rtcp_get_command_pos(uint16_t ConnectNo, uint16_t Crd, uint16_t AxisNum,
                                          const uint16_t* AxisList, double* command_pos) {
  // Same path as pax_rtcp_get_actual_pos, but with pax_get_position_unit as the reader.
  return pax::tool_position_call("pax_rtcp_get_command_pos", "command_pos", ConnectNo, Crd, AxisNum, AxisList,
                                 command_pos, pax_get_position_unit);
}

// ---- rotation limits and workpiece ----

PAX_API uint16_t pax_rtcp_set_max_rotate_param(uint16_t ConnectNo, uint16_t Crd, double rotate_speed,
                                               double rotate_acc) {
  // Speed comes before acceleration on the wire, and the getter unpacks them in the same order.
  const double v[] = {rotate_speed, rotate_acc};
  const int rc =
      bad_connect(ConnectNo) ? kErrNoConnection : pax::send_doubles(ConnectNo, pax::kCmdSetRotateLimits, Crd, v, 2);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,rotate_speed:%f,rotate_acc:%f,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_rtcp_set_max_rotate_param", ConnectNo, Crd, rotate_speed, rotate_acc, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_rtcp_get_max_rotate_param(uint16_t ConnectNo, uint16_t Crd, double* rotate_speed,
                                               double* rotate_acc) {
  double v[2] = {};
  // Both outputs are required, since one record carries both values.
  int rc = bad_connect(ConnectNo) ? kErrNoConnection : (!rotate_speed || !rotate_acc) ? kErrArg : kOk;
  if (rc == kOk) {
    const pax::FixedRead r = pax::read_doubles(ConnectNo, pax::kCmdGetRotateLimits, Crd, v, 2);
    if (pax::reported(r)) *rotate_speed = v[0], *rotate_acc = v[1];
    rc = r.rc;
  }
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,rotate_speed:%f,rotate_acc:%f,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_rtcp_get_max_rotate_param", ConnectNo, Crd, v[0], v[1], rc);
  return api_result(rc);
}

PAX_API uint16_t pax_rtcp_set_workpiece_mode(uint16_t ConnectNo, uint16_t Crd, uint16_t enable,
                                             uint16_t workpiece_index) {
  // Three 16-bit fields go out in this order: crd, enable, index. No finite check is needed, as
  // there are no doubles.
  const int rc = bad_connect(ConnectNo) ? kErrNoConnection
                                        : pax::send_fields(ConnectNo, pax::kCmdSetWorkpieceMode, Crd, enable,
                                                           workpiece_index);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,enable:%d,workpiece_index:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_rtcp_set_workpiece_mode", ConnectNo, Crd, enable, workpiece_index, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_rtcp_get_workpiece_mode(uint16_t ConnectNo, uint16_t Crd, uint16_t* enable,
                                             uint16_t* workpiece_index) {
  uint16_t v[2] = {};
  int rc = bad_connect(ConnectNo) ? kErrNoConnection : (!enable || !workpiece_index) ? kErrArg : kOk;
  if (rc == kOk) rc = pax::read_record(ConnectNo, pax::kCmdGetWorkpieceMode, v, sizeof v, Crd).rc;
  // Written on success only. A failed exchange leaves both outputs alone, unlike
  // pax_rtcp_get_max_rotate_param.
  if (rc == kOk) *enable = v[0], *workpiece_index = v[1];
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,enable:%d,workpiece_index:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_rtcp_get_workpiece_mode", ConnectNo, Crd, v[0], v[1], rc);
  return api_result(rc);
}

PAX_API uint16_t pax_rtcp_set_workpiece_offset(uint16_t ConnectNo, uint16_t Crd, uint16_t workpiece_index,
                                               const double* offset) {
  // The same check as in send_doubles, repeated because this packet is built by hand.
  int rc = bad_connect(ConnectNo) ? kErrNoConnection : (!offset || !pax::finite_all(offset, pax::kJoints)) ? kErrArg
                                                                                                          : kOk;
  if (rc == kOk) {
    uint8_t request[pax::kPacketBuffer];
    uint8_t reply[pax::kPacketBuffer];
    pax::PacketWriter w(request, sizeof request, pax::kCmdSetWorkpieceOffset);
    // The index sits between the crd and the five doubles, a layout send_doubles cannot produce.
    // The fields take 2 + 2 + 40 = 44 bytes.
    w.put(Crd).put(workpiece_index).array(offset, pax::kJoints);
    rc = pax::send_packet(ConnectNo, w, reply);
  }
  const pax::Shown s(offset);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,workpiece_index:%d,offset:%f,%f,%f,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_rtcp_set_workpiece_offset", ConnectNo, Crd, workpiece_index, s.v[0], s.v[1], s.v[2], rc);
  return api_result(rc);
}

PAX_API uint16_t pax_rtcp_get_workpiece_offset(uint16_t ConnectNo, uint16_t Crd, uint16_t workpiece_index,
                                               double* offset) {
  int rc = bad_connect(ConnectNo) ? kErrNoConnection : offset == nullptr ? kErrArg : kOk;
  if (rc == kOk) {
    // Reads straight into the caller's array, with no local record in between, so offset must have
    // room for 5 * 8 = 40 bytes. The index is sent behind the crd to choose the workpiece.
    rc = pax::read_record(ConnectNo, pax::kCmdGetWorkpieceOffset, offset, pax::kJoints * sizeof(double), Crd,
                          workpiece_index)
             .rc;
  }
  // After an error the trace prints zeros and not the contents of the caller's array.
  const pax::Shown s(rc == kOk ? offset : nullptr);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,Crd:%d,workpiece_index:%d,offset:%f,%f,%f,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_rtcp_get_workpiece_offset", ConnectNo, Crd, workpiece_index, s.v[0], s.v[1], s.v[2], rc);
  return api_result(rc);
}

// ---- tool length compensation ----

PAX_API uint16_t pax_set_tool_length_compensation_param(uint16_t ConnectNo, uint16_t axis, double length) {
  // Returns at once, so a bad connection leaves no trace line here, whereas the pax_rtcp_
  // functions trace it.
  if (bad_connect(ConnectNo)) return kErrNoConnection;
  // Addressed by axis and not by crd. A NaN or infinite length is refused before anything is sent.
  const int rc = pax::all_finite(length)
                     ? RVPAX_Send16DataDoubleMsg(ConnectNo, pax::kCmdSetToolLengthComp, axis, &length, 1)
                     : kErrArg;
  trace(rc, "%s,L:%u,pax_set_tool_length_compensation_param:ConnectNo:%d,axis:%d,length=%f,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, axis, length, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_tool_length_compensation_param(uint16_t ConnectNo, uint16_t axis, double* length) {
  if (bad_connect(ConnectNo)) return kErrNoConnection;
  double v = 0;
  const int rc = length == nullptr ? kErrArg : pax::read_record(ConnectNo, pax::kCmdGetToolLengthComp, &v, sizeof v, axis).rc;
  // v is copied out on success only; the trace prints the local, so a null length does no harm
  // there.
  if (rc == kOk) *length = v;
  trace(rc, "%s,L:%u,pax_get_tool_length_compensation_param:ConnectNo:%d,axis:%d,length=%f,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, axis, v, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_tool_length_compensation_enable(uint16_t ConnectNo, uint16_t axis, uint16_t enable) {
  // Goes through the settings interface and not a command of its own. The setting number selects
  // the switch and the axis selects whose switch it is.
  const int rc = RVPAX_SetSettinguint16(ConnectNo, setting::kToolLengthCompEnable, axis, enable);
  trace(rc, "%s,L:%u,pax_set_tool_length_compensation_enable:ConnectNo:%d,axis:%d,enable=%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, axis, enable, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_tool_length_compensation_enable(uint16_t ConnectNo, uint16_t axis, uint16_t* enable) {
  uint16_t v = 0;
  const int rc = enable == nullptr ? kErrArg : pax::get_setting_u16(ConnectNo, setting::kToolLengthCompEnable, axis, v);
  // Runs after an error too, so the caller then gets v, which started at 0. Only the return code
  // tells a disabled axis from a failed read.
  if (enable != nullptr) *enable = v;
  trace(rc, "%s,L:%u,pax_get_tool_length_compensation_enable:ConnectNo:%d,axis:%d,enable=%d,return:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, axis, v, rc);
  return api_result(rc);
}

// ---- normal direction control ----

PAX_API uint16_t pax_set_normal_direction_control(uint16_t ConnectNo, uint16_t crd, uint16_t axis, uint16_t mode) {
  // Sends crd, axis and mode in this order; the getter sends the crd alone and gets axis and mode
  // back as a pair.
  const int rc =
      bad_connect(ConnectNo) ? kErrNoConnection : pax::send_fields(ConnectNo, pax::kCmdSetNormalDirection, crd, axis, mode);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,crd:%d,axis:%d,mode:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_set_normal_direction_control", ConnectNo, crd, axis, mode, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_normal_direction_control(uint16_t ConnectNo, uint16_t crd, uint16_t* axis, uint16_t* mode) {
  uint16_t v[2] = {};
  int rc = bad_connect(ConnectNo) ? kErrNoConnection : (!axis || !mode) ? kErrArg : kOk;
  if (rc == kOk) {
    const pax::FixedRead r = pax::read_record(ConnectNo, pax::kCmdGetNormalDirection, v, sizeof v, crd);
    // Zeros are stored after a failed exchange. Axis 0 and mode 0 therefore mean something only
    // when the call has succeeded.
    if (pax::reported(r)) *axis = v[0], *mode = v[1];
    rc = r.rc;
  }
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,crd:%d,axis:%d,mode:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_get_normal_direction_control", ConnectNo, crd, v[0], v[1], rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_normal_direction_control_enable(uint16_t ConnectNo, uint16_t crd, uint16_t enable) {
  // Keyed by crd, where the tool length switch is keyed by axis; the settings call is the same.
  const int rc = RVPAX_SetSettinguint16(ConnectNo, setting::kNormalDirectionEnable, crd, enable);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,crd:%d,enable:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_set_normal_direction_control_enable", ConnectNo, crd, enable, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_normal_direction_control_enable(uint16_t ConnectNo, uint16_t crd, uint16_t* enable) {
  uint16_t v = 0;
  const int rc = enable == nullptr ? kErrArg : pax::get_setting_u16(ConnectNo, setting::kNormalDirectionEnable, crd, v);
  // As with the tool length switch, the output is overwritten even when the read fails.
  if (enable != nullptr) *enable = v;
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,crd:%d,enable:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_get_normal_direction_control_enable", ConnectNo, crd, v, rc);
  return api_result(rc);
}

// ---- gap compare ----

PAX_API uint16_t pax_set_gap_cmp_param(uint16_t ConnectNo, uint16_t crd, uint16_t pin, uint16_t logic, uint16_t mode,
                                       uint16_t auxi_axis, uint16_t rev_time, uint32_t gap, const double* source) {
  // The source vector is needed in every mode: a null pointer or a value that is not finite
  // refuses the call whatever mode says.
  int rc = bad_connect(ConnectNo) ? kErrNoConnection
                                  : (!source || !pax::finite_all(source, pax::kVector)) ? kErrArg : kOk;
  if (rc == kOk) {
    uint8_t request[pax::kPacketBuffer];
    uint8_t reply[pax::kPacketBuffer];
    pax::PacketWriter w(request, sizeof request, pax::kCmdSetGapCmp);
    // Behind the crd this is the same 38 byte layout that get_gap_cmp unpacks, so a change in the
    // order or width of a field has to be made on both sides. gap is written as unsigned 32 bits,
    // while the reader decodes its four bytes as signed.
    w.put(crd).put(pin).put(logic).put(mode).put(auxi_axis).put(rev_time).put(gap).array(source, pax::kVector);
    rc = pax::send_packet(ConnectNo, w, reply);
  }
  const pax::Shown s(source);
  trace(rc,
        "%s,L:%u,%s:ConnectNo:%d,crd:%d,pin:%d,logic:%d,mode:%d,auxi_axis:%d,rev_time:%d,gap:%u,source:%f,%f,%f,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, "pax_set_gap_cmp_param", ConnectNo, crd, pin, logic, mode, auxi_axis, rev_time, gap,
        s.v[0], s.v[1], s.v[2], rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_gap_cmp_param(uint16_t ConnectNo, uint16_t crd, uint16_t* pin, uint16_t* logic,
                                       uint16_t* mode, uint16_t* auxi_axis, uint16_t* rev_time, long* gap,
                                       double* source) {
  // Starts zeroed and outlives the read, so it can feed both the outputs and the trace on each
  // path, including the refused ones.
  pax::GapCmp g;
  int rc = bad_connect(ConnectNo)                                                ? kErrNoConnection
           : (!pin || !logic || !mode || !auxi_axis || !rev_time || !gap || !source) ? kErrArg
                                                                                     : kOk;
  if (rc == kOk) {
    const pax::FixedRead r = pax::get_gap_cmp(ConnectNo, crd, g);
    rc = r.rc;
    // g is still zero after a failed exchange, so the seven outputs are cleared; a malformed reply
    // leaves them as they were. Storing the 32-bit gap in a long loses nothing, as long has at
    // least 32 bits.
    if (pax::reported(r)) {
      *pin = g.v[0], *logic = g.v[1], *mode = g.v[2], *auxi_axis = g.v[3], *rev_time = g.v[4];
      *gap = g.gap;
      std::copy_n(g.source, pax::kVector, source);
    }
  }
  trace(rc,
        "%s,L:%u,%s:ConnectNo:%d,crd:%d,pin:%d,logic:%d,mode:%d,auxi_axis:%d,rev_time:%d,gap:%d,source:%f,%f,%f,"
        "return:%d\r\n",
        kTraceSrc, __LINE__, "pax_get_gap_cmp_param", ConnectNo, crd, g.v[0], g.v[1], g.v[2], g.v[3], g.v[4], g.gap,
        g.source[0], g.source[1], g.source[2], rc);
  return api_result(rc);
}

PAX_API uint16_t pax_set_gap_cmp_enable(uint16_t ConnectNo, uint16_t crd, uint16_t enable) {
  // This setting is stored as one byte. Without the check the cast would turn 256 into 0 and
  // switch the function off instead of reporting an error.
  const int rc = pax::fit_bytes(enable)
                     ? RVPAX_SetSettinguint8(ConnectNo, setting::kGapCmpEnable, crd, static_cast<uint8_t>(enable))
                     : kErrArg;
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,crd:%d,enable:%d,return:%d\r\n", kTraceSrc, __LINE__, "pax_set_gap_cmp_enable",
        ConnectNo, crd, enable, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_get_gap_cmp_enable(uint16_t ConnectNo, uint16_t crd, uint16_t* enable) {
  uint8_t v = 0;
  const int rc = enable == nullptr ? kErrArg : pax::get_setting_u8(ConnectNo, setting::kGapCmpEnable, crd, v);
  // Widens the byte to the 16 bits of the interface. It is written after an error as well, so the
  // return code has to be checked first.
  if (enable != nullptr) *enable = v;
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,crd:%d,enable:%d,return:%d\r\n", kTraceSrc, __LINE__, "pax_get_gap_cmp_enable",
        ConnectNo, crd, v, rc);
  return api_result(rc);
}

}  // extern "C"
