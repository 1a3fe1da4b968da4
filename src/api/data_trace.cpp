// Data trace and acquisition: the object trace (configuration, objects, run control, flags,
// state and recorded bytes), the axis trace with its records of four values, and the
// acquisition buffer.
#include <cstring>
#include <iterator>

#include "api/common.h"
#include "api/fixed_reply.h"
#include "pax/pax_trace_daq.h"
#include "support/trace.h"

namespace pax {
namespace {

// Turns the C entry points for tracing and acquisition into request and reply exchanges with a
// controller, converting between typed parameters and the words or bytes of the packets. The
// object trace and acquisition calls test the connection number first, run a helper, hand outputs
// back only when it returned kOk, and write one trace line whatever the result. The axis trace
// calls leave out that test and the trace line. Results are int codes inside, and api_result makes
// the uint16_t the caller sees. Nothing is kept here between calls, so the order of configuring,
// starting and reading is up to the caller.
enum : uint16_t {
  kCmdReadTraceData = 191,
  kCmdTraceSetConfig = 730,
  kCmdTraceGetConfig = 731,
  kCmdTraceResetObjects = 732,
  kCmdTraceAddObject = 733,
  kCmdTraceGetObject = 734,
  kCmdTraceStart = 735,
  kCmdTraceStop = 736,
  kCmdTraceGetFlag = 737,
  kCmdTraceGetState = 738,
  kCmdTraceGetData = 739,
  kCmdTraceResetLost = 740,
  kCmdTraceReset = 741,
  kCmdDaqGetData = 3000,
  kCmdDaqGetDataSmaller = 3001,
  kCmdAxisTrace = 5300,
  kCmdAxisTraceSource = 5301,
};

constexpr uint32_t kConfigRoom = 8;  // the reply has room for the condition words too
constexpr uint32_t kConfigWords = 6;
constexpr uint32_t kObjectWords = 5;
constexpr uint32_t kFlagWords = 3;
constexpr uint32_t kStateWords = 4;
// Start and stop share one command and differ in the first value and its width: start sends this
// as 16 bits with a list behind it, stop sends a single byte.
constexpr uint16_t kAxisTraceStart = 1;
constexpr uint8_t kAxisTraceStop = 0;
constexpr uint16_t kMaxTraceAxes = 18;  // the request area holds 40 bytes
constexpr size_t kRecordSize = 16;     // i32, three f32
constexpr size_t kRecordsAt = 4;       // payload offset of the first record, behind the count

// A 16-bit value travels sign-extended in a 32-bit word.
constexpr uint32_t word(int16_t v) { return static_cast<uint32_t>(int32_t{v}); }

int set_config(uint16_t connect_no, int16_t cycle, int16_t lost, int16_t type, int16_t trigger_index,
               int16_t trigger_type, int32_t mask, uint64_t condition) {
  // The order of the words is the packet layout, and pax_trace_get_config reads the first six back
  // in the same order. A 16-bit -1 goes out as 0xFFFFFFFF. The condition is split low half first:
  // 0x1122334455667788 becomes 0x55667788, then 0x11223344.
  const uint32_t words[] = {word(cycle),
                            word(lost),
                            word(type),
                            word(trigger_index),
                            word(trigger_type),
                            static_cast<uint32_t>(mask),
                            static_cast<uint32_t>(condition),
                            static_cast<uint32_t>(condition >> 32)};
  // The length is a count of words, eight here, and not of bytes.
  return RVPAX_SendData32NMsg(connect_no, kCmdTraceSetConfig, words, static_cast<uint16_t>(std::size(words)));
}

// A request without payload whose counted reply must carry need words.
int read_words(uint16_t connect_no, uint16_t command, uint32_t* words, uint32_t need, uint32_t room) {
  return read_counted(connect_no, command, words, need, room);
}

// The reply of a request carrying a u16 size: its bytes into buffer, at most size of them.
int get_bytes(uint16_t connect_no, uint16_t command, uint16_t size, uint8_t* buffer, size_t& n) {
  // Cleared before the first return, because the callers print n in their trace line on failure
  // too.
  n = 0;
  // A null buffer is accepted only together with size 0, where no byte can be stored.
  if (buffer == nullptr && size != 0) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(connect_no, command, reply, size);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  size_t got = 0;
  const int taken = take_run(r, buffer, size, got);
  // The count is handed out only when take_run succeeded, so n stays 0 for a reply that was
  // refused.
  if (taken == kOk) n = got;
  return taken;
}

int axis_trace_start(uint16_t connect_no, uint16_t count, const int16_t* axes) {
  // Refused before anything is sent. Start value and count take 2 bytes each and every axis 2
  // more, so 18 axes fill 4 + 36 = 40 bytes exactly. A null list is fine when count is 0.
  if (count > kMaxTraceAxes || (axes == nullptr && count != 0)) return kErrArg;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdAxisTrace);
  w.put(kAxisTraceStart).put(count);
  // The cast keeps the bit pattern, so an axis value of -1 travels as 0xFFFF.
  for (uint16_t i = 0; i < count; ++i) w.put(static_cast<uint16_t>(axes[i]));
  return send_packet(connect_no, w, reply);
}

// The first min(count, n) records, which must all have arrived, into the four arrays.
int read_trace_data(uint16_t connect_no, uint8_t selector, uint32_t count, double* const (&data)[4],
                    uint64_t* records) {
  // The arrays are needed only if records are wanted. With count 0 they may be null, and the call
  // still reports how many records the reply announced.
  if (count != 0) {
    for (double* d : data) {
      if (d == nullptr) return kErrArg;
    }
  }
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(connect_no, kCmdReadTraceData, reply, selector, count);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint32_t n = 0;
  if (!r.field(0, n)) return kErrReply;
  // The count in the reply comes from outside and may exceed the arrays, so the smaller of the two
  // numbers limits the copying.
  const uint32_t take = n < count ? n : count;
  // Checked before any record is read, so a short reply leaves the arrays untouched. With count 10
  // and n 3, the count field must be followed by 3 * 16 = 48 bytes. This offset includes the reply
  // head, whereas the payload pointer used below already lies behind it.
  if (!r.has(kReplyHead + kRecordsAt, size_t{take} * kRecordSize)) return kErrReply;
  for (uint32_t i = 0; i < take; ++i) {
    const uint8_t* rec = r.payload() + kRecordsAt + size_t{i} * kRecordSize;
    // The first value is a 32-bit integer, the other three are floats at offsets 4, 8 and 12. A
    // double holds either kind exactly, so the conversion loses nothing.
    data[0][i] = record_field<int32_t>(rec, 0);
    for (size_t k = 1; k < 4; ++k) data[k][i] = record_field<float>(rec, 4 * k);
  }
  // Receives the number the reply announced, not the number stored: with count 20 and n 50, 20
  // records are copied and 50 is reported.
  if (records != nullptr) *records = n;
  return kOk;
}

// Common body of both acquisition reads, which differ only in command and name. The name has to be
// passed in because the source line printed in the trace is the same for both.
uint16_t daq(const char* name, uint16_t command, uint16_t connect_no, uint16_t buf_size, uint8_t* buffer,
             uint64_t* length) {
  size_t n = 0;
  // The connection number is tested first, so a bad one gives kErrNoConnection even if the buffer
  // argument is wrong as well.
  const int rc = bad_connect(connect_no) ? kErrNoConnection : get_bytes(connect_no, command, buf_size, buffer, n);
  // On failure the caller's length keeps its old value, while the trace line shows 0.
  if (rc == kOk && length != nullptr) *length = n;
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,BufSize:%d,RecvSize:%d,return:%d\r\n", kTraceSrc, __LINE__, name, connect_no,
        buf_size, static_cast<int>(n), rc);
  return api_result(rc);
}

// A command without payload and its trace line of the connection number alone.
uint16_t plain(const char* name, uint16_t command, uint16_t connect_no) {
  // Either result goes through the same trace call, so a refused connection number is logged like
  // a failed send.
  const int rc = bad_connect(connect_no) ? kErrNoConnection : RVPAX_SendNoDataMsg(connect_no, command);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,return:%d\r\n", kTraceSrc, __LINE__, name, connect_no, rc);
  return api_result(rc);
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::bad_connect;
using pax::deliver;
using pax::kErrNoConnection;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace;

extern "C" {

// ---- object trace ----

PAX_API uint16_t pax_trace_set_config(uint16_t ConnectNo, int16_t trace_cycle, int16_t lost_handle,
                                      int16_t trace_type, int16_t trigger_object_index, int16_t trigger_type,
                                      int32_t mask, uint64_t condition) {
  // The connection is tested before set_config packs the words, so nothing is sent on a bad
  // number.
  const int rc = bad_connect(ConnectNo) ? kErrNoConnection
                                        : pax::set_config(ConnectNo, trace_cycle, lost_handle, trace_type,
                                                          trigger_object_index, trigger_type, mask, condition);
  trace(rc,
        "%s,L:%u,%s:ConnectNo:%d,trace_cycle:%d,lost_handle:%d,trace_type:%d,trigger_object_index:%d,trigger_type:%d,"
        "mask:%d,condition:%X,return:%d\r\n",
        kTraceSrc, __LINE__, "pax_trace_set_config", ConnectNo, trace_cycle, lost_handle, trace_type,
        trigger_object_index, trigger_type, mask, static_cast<unsigned>(condition), rc);  // the line shows the low word
  return api_result(rc);
}

PAX_API uint16_t pax_trace_get_config(uint16_t ConnectNo, int16_t* trace_cycle, int16_t* lost_handle,
                                      int16_t* trace_type, int16_t* trigger_object_index, int16_t* trigger_type,
                                      int32_t* mask) {
  // Starts as zeros because the trace line below prints the words after a failure too.
  uint32_t w[pax::kConfigWords] = {};
  const int rc = bad_connect(ConnectNo)
                     ? kErrNoConnection
                     : pax::read_words(ConnectNo, pax::kCmdTraceGetConfig, w, pax::kConfigWords, pax::kConfigRoom);
  // Outputs are written only after a complete reply; after an error the caller's variables keep
  // their values.
  if (rc == kOk) {
    deliver(trace_cycle, w[0]);
    deliver(lost_handle, w[1]);
    deliver(trace_type, w[2]);
    deliver(trigger_object_index, w[3]);
    deliver(trigger_type, w[4]);
    deliver(mask, w[5]);
  }
  // The casts undo the sign extension of the packet words: 0xFFFFFFFF is printed as -1.
  trace(rc,
        "%s,L:%u,%s:ConnectNo:%d,trace_cycle:%d,lost_handle:%d,trace_type:%d,trigger_object_index:%d,trigger_type:%d,"
        "mask:%d,return:%d\r\n",
        kTraceSrc, __LINE__, "pax_trace_get_config", ConnectNo, static_cast<int16_t>(w[0]),
        static_cast<int16_t>(w[1]), static_cast<int16_t>(w[2]), static_cast<int16_t>(w[3]),
        static_cast<int16_t>(w[4]), static_cast<int32_t>(w[5]), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_trace_reset_config_object(uint16_t ConnectNo) {
  return pax::plain("pax_trace_reset_config_object", pax::kCmdTraceResetObjects, ConnectNo);
}

PAX_API uint16_t pax_trace_add_config_object(uint16_t ConnectNo, int16_t data_type, uint32_t data_index,
                                             uint32_t data_sub_index, int16_t slave_id, int16_t data_bytes) {
  // These five words have the same order in which pax_trace_get_config_object takes them apart; a
  // change to one needs the same change in the other. The signed 16-bit values are widened, the
  // two indexes are already full words.
  const uint32_t words[] = {pax::word(data_type), data_index, data_sub_index, pax::word(slave_id),
                            pax::word(data_bytes)};
  const int rc = bad_connect(ConnectNo) ? kErrNoConnection
                                        : RVPAX_SendData32NMsg(ConnectNo, pax::kCmdTraceAddObject, words,
                                                               static_cast<uint16_t>(std::size(words)));
  // The unsigned indexes are printed through %d, so values from 0x80000000 up appear negative in
  // the trace, though they are sent unchanged.
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,data_type:%d,data_index:%d,data_sub_index:%d,slave_id:%d,data_bytes:%d,return:%d\r\n",
        kTraceSrc, __LINE__, "pax_trace_add_config_object", ConnectNo, data_type, static_cast<int32_t>(data_index),
        static_cast<int32_t>(data_sub_index), slave_id, data_bytes, rc);
  return api_result(rc);
}

PAX_API uint16_t pax_trace_get_config_object(uint16_t ConnectNo, int16_t object_index, int16_t* data_type,
                                             int32_t* data_index, int32_t* data_sub_index, int16_t* slave_id,
                                             int16_t* data_bytes) {
  uint32_t w[pax::kObjectWords] = {};
  // The object index is the request's only payload, sent sign-extended as one word. The reply must
  // hold all five words, or no output is written.
  const int rc = bad_connect(ConnectNo) ? kErrNoConnection
                                        : pax::read_counted(ConnectNo, pax::kCmdTraceGetObject, w, pax::kObjectWords,
                                                            pax::kObjectWords, pax::word(object_index));
  if (rc == kOk) {
    deliver(data_type, w[0]);
    deliver(data_index, w[1]);
    deliver(data_sub_index, w[2]);
    deliver(slave_id, w[3]);
    deliver(data_bytes, w[4]);
  }
  trace(rc,
        "%s,L:%u,%s:ConnectNo:%d,object_index:%d,data_type:%d,data_index:%d,data_sub_index:%d,slave_id:%d,"
        "data_bytes:%d,return:%d\r\n",
        kTraceSrc, __LINE__, "pax_trace_get_config_object", ConnectNo, object_index, static_cast<int16_t>(w[0]),
        static_cast<int32_t>(w[1]), static_cast<int32_t>(w[2]), static_cast<int16_t>(w[3]),
        static_cast<int16_t>(w[4]), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_trace_data_start(uint16_t ConnectNo) {
  return pax::plain("pax_trace_data_start", pax::kCmdTraceStart, ConnectNo);
}
PAX_API uint16_t pax_trace_data_stop(uint16_t ConnectNo) {
  return pax::plain("pax_trace_data_stop", pax::kCmdTraceStop, ConnectNo);
}

PAX_API uint16_t pax_trace_get_flag(uint16_t ConnectNo, int16_t* start_flag, int16_t* triggered_flag,
                                    int16_t* lost_flag) {
  uint32_t w[pax::kFlagWords] = {};
  const int rc = bad_connect(ConnectNo)
                     ? kErrNoConnection
                     : pax::read_words(ConnectNo, pax::kCmdTraceGetFlag, w, pax::kFlagWords, pax::kFlagWords);
  // All three flags come from one reply, so they belong to the same answer of the controller.
  if (rc == kOk) {
    deliver(start_flag, w[0]);
    deliver(triggered_flag, w[1]);
    deliver(lost_flag, w[2]);
  }
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,start_flag:%d,triggered_flag:%d,lost_flag:%d,return:%d\r\n", kTraceSrc, __LINE__,
        "pax_trace_get_flag", ConnectNo, static_cast<int16_t>(w[0]), static_cast<int16_t>(w[1]),
        static_cast<int16_t>(w[2]), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_trace_get_state(uint16_t ConnectNo, int32_t* valid_num, int32_t* free_num,
                                     int32_t* object_total_bytes, int32_t* object_total_num) {
  uint32_t w[pax::kStateWords] = {};
  const int rc = bad_connect(ConnectNo)
                     ? kErrNoConnection
                     : pax::read_words(ConnectNo, pax::kCmdTraceGetState, w, pax::kStateWords, pax::kStateWords);
  // The four words are full 32-bit values here, so they are not narrowed as the flags are.
  if (rc == kOk) {
    deliver(valid_num, w[0]);
    deliver(free_num, w[1]);
    deliver(object_total_bytes, w[2]);
    deliver(object_total_num, w[3]);
  }
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,valid_num:%d,free_num:%d,object_total_bytes:%d,object_total_num:%d,return:%d\r\n",
        kTraceSrc, __LINE__, "pax_trace_get_state", ConnectNo, static_cast<int32_t>(w[0]), static_cast<int32_t>(w[1]),
        static_cast<int32_t>(w[2]), static_cast<int32_t>(w[3]), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_trace_get_data(uint16_t ConnectNo, uint16_t bufsize, uint8_t* buffer, int32_t* byte_size) {
  size_t n = 0;
  const int rc = bad_connect(ConnectNo) ? kErrNoConnection
                                        : pax::get_bytes(ConnectNo, pax::kCmdTraceGetData, bufsize, buffer, n);
  // byte_size is the number of bytes placed in buffer, never above bufsize, and is left alone on
  // failure.
  if (rc == kOk) deliver(byte_size, n);
  trace(rc, "%s,L:%u,%s:ConnectNo:%d,bufsize:%d,byte_size:%d,return:%d\r\n", kTraceSrc, __LINE__, "pax_trace_get_data",
        ConnectNo, bufsize, static_cast<int>(n), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_trace_reset_lost_flag(uint16_t ConnectNo) {
  return pax::plain("pax_trace_reset_lost_flag", pax::kCmdTraceResetLost, ConnectNo);
}
PAX_API uint16_t pax_trace_data_reset(uint16_t ConnectNo) {
  return pax::plain("pax_trace_data_reset", pax::kCmdTraceReset, ConnectNo);
}

// ---- axis trace: no connection check of its own, no trace line ----

PAX_API uint16_t pax_trace_set_source(uint16_t ConnectNo, uint8_t source) {
  return api_result(RVPAX_SendData8Msg(ConnectNo, pax::kCmdAxisTraceSource, source));
}

PAX_API uint16_t pax_trace_start(uint16_t ConnectNo, uint16_t count, const int16_t* axis_list) {
  // A list that is too long or missing is refused in the helper, before the send.
  return api_result(pax::axis_trace_start(ConnectNo, count, axis_list));
}

PAX_API uint16_t pax_trace_stop(uint16_t ConnectNo) {
  // Uses the same command number as the start, with the one byte 0 as its whole payload.
  return api_result(RVPAX_SendData8Msg(ConnectNo, pax::kCmdAxisTrace, pax::kAxisTraceStop));
}

PAX_API uint16_t pax_read_trace_data(uint16_t ConnectNo, uint8_t selector, uint32_t count, double* data1,
                                     double* data2, double* data3, double* data4, uint64_t* records) {
  // Collects the pointers so that the helper can check and fill them in loops; the order fixes
  // which record value goes to which parameter.
  double* const data[4] = {data1, data2, data3, data4};
  return api_result(pax::read_trace_data(ConnectNo, selector, count, data, records));
}

// ---- acquisition buffer ----

PAX_API uint16_t pax_daq_get_data(uint16_t ConnectNo, uint16_t buf_size, uint8_t* buffer, uint64_t* length) {
  return pax::daq("pax_daq_get_data", pax::kCmdDaqGetData, ConnectNo, buf_size, buffer, length);
}
PAX_API uint16_t pax_daq_get_data_smaller(uint16_t ConnectNo, uint16_t buf_size, uint8_t* buffer, uint64_t* length) {
  return pax::daq("pax_daq_get_data_smaller", pax::kCmdDaqGetDataSmaller, ConnectNo, buf_size, buffer, length);
}

}  // extern "C"
