// Bus management: master parameters and bus timing, node lists and NMT, EtherCAT slave
// states and registers, axes on the bus and synchronous moves, remote IO nodes, the RTEX
// slave information, drive parameters and logs with the bus scan, and the PDO extras.
#include <cmath>
#include <cstring>

#include "api/fieldbus.h"
#include "command/settings.h"
#include "pax/pax_motion.h"
#include "support/trace.h"

namespace pax {

// The count passed on is in words, not bytes. The list lives in the caller's expression until this
// call returns, so the pointer from begin() is good for the length of the exchange and no longer.
int send_words(uint16_t connect_no, uint16_t command, std::initializer_list<uint16_t> words) {
  return RVPAX_SendData16NMsg(connect_no, command, words.begin(), static_cast<uint16_t>(words.size()));
}

namespace {

// These numbers go out as the packet's command, so they are part of the protocol and cannot be
// renumbered. The fixed uint16_t base lets them pass as the command argument without a cast.
enum : uint16_t {
  kCmdSyncMove = 113,
  kCmdNmt = 110,
  kCmdLostHeartbeat = 108,
  kCmdEmergency = 109,
  kCmdSlaveNodes = 219,
  kCmdSetMasterPara = 220,
  kCmdGetMasterPara = 221,
  kCmdWriteRemote = 222,
  kCmdReadRemoteOut = 223,
  kCmdReadRemoteIn = 224,
  kCmdSetRemoteDa = 225,
  kCmdGetRemoteDa = 226,
  kCmdGetRemoteAd = 227,
  kCmdSetCycleTime = 1005,
  kCmdGetCycleTime = 1006,
  kCmdAxisStateMachine = 1007,
  kCmdStopEtc = 1008,
  kCmdAxisType = 1009,
  kCmdClearConsumeTime = 1016,
  kCmdConsumeTime = 1018,
  kCmdGetWorkMode = 1019,
  kCmdSetWorkMode = 1020,
  kCmdTotalSlaves = 1021,
  kCmdAxisNodeAddress = 1022,
  kCmdGetAxisIoOut = 1023,
  kCmdSetAxisIoOut = 1024,
  kCmdGetAxisIoIn = 1025,
  kCmdPerLineTime = 1030,
  kCmdWriteRxPdoExtra = 1034,
  kCmdReadRxPdoExtra = 1035,
  kCmdReadTxPdoExtra = 1036,
  kCmdStartConnect = 1037,
  kCmdVendorInfo = 1039,
  kCmdSlaveTypeInfo = 1040,
  kCmdSlaveNameInfo = 1041,
  kCmdSlaveVersionInfo = 1042,
  kCmdWriteParameter = 1044,
  kCmdReadParameter = 1045,
  kCmdReadParameterAttributes = 1046,
  kCmdWriteSlaveEeprom = 1047,
  kCmdConfigAutoLog = 1048,
  kCmdStartLog = 1049,
  kCmdGetLog = 1050,
  kCmdSetCmdCycleTime = 1051,
  kCmdGetCmdCycleTime = 1052,
  kCmdLogState = 1053,
  kCmdElStopMode = 1084,
  kCmdSetSlaveState = 1090,
  kCmdGetSlaveState = 1091,
  kCmdReadSlaveRegister = 1096,
  kCmdWriteSlaveRegister = 1097,
};

// As an axis argument, 255 asks for the whole axis list in get_axis_words and get_node_address, so
// axis number 255 cannot be read on its own there.
constexpr uint16_t kAllAxesSelector = 255;
constexpr uint16_t kMaxAxisWords = 64;        // one word per axis in an all-axes list
// Two words per axis, a port and a node, which gives room for 66 axes.
constexpr uint16_t kMaxNodeAddressWords = 132;
constexpr uint16_t kSlaveNodesCapacity = 16;
// Counted in reply bytes. A lost-heartbeat byte is one entry, whereas an emergency entry takes
// four, so the same 256 bytes carry 64 emergency entries.
constexpr uint16_t kMonitorListCapacity = 256;
constexpr size_t kEmergencyEntry = 4;
// Both register limits count bytes, although the data crosses in 16-bit words.
constexpr uint16_t kRegisterReadMax = 1000;
constexpr uint16_t kRegisterWriteMax = 500;
constexpr uint16_t kSyncMoveMaxAxes = 33;
// The highest port number that leaves bit 7 of the port byte free for kWholePort.
constexpr uint16_t kRemotePortMax = 127;
constexpr uint8_t kWholePort = 0x80;  // port byte flag: the request names a port, not a bit
// With this selector the count in the start_connect reply means 24-byte records; with other
// selectors it means plain bytes.
constexpr size_t kScanSelector = 2;
constexpr size_t kScanRecord = 24;
// Limits the data behind the count. For a scan this leaves room for 84 whole records, as 84 * 24 =
// 2016 and 85 * 24 = 2040.
constexpr size_t kConnectDataMax = 2032;
constexpr size_t kTextMax = 1000;            // caller's room for a node text, terminator included
constexpr size_t kTextReplyMax = 1010;       // longest reply the type, name and version texts take
constexpr size_t kLogBytes = 32;

// ---- helpers ----

// Average time, maximum time and cycle count at reply bytes 10, 14, 18.
int take_times(const uint8_t* reply, uint64_t* average, uint64_t* max, uint64_t* cycles) {
  // The three values are read into locals first, so a reply that is too short yields kErrReply and
  // leaves the caller's variables untouched. The offsets follow the field widths: two 32-bit
  // times, then a 64-bit cycle count.
  const ReplyReader r(reply);
  uint32_t a = 0;
  uint32_t m = 0;
  uint64_t n = 0;
  if (!r.field(0, a) || !r.field(4, m) || !r.field(8, n)) return kErrReply;
  *average = a;
  *max = m;
  *cycles = n;
  return kOk;
}

// The trailing arguments become the request fields, each as wide as its type.
// zels_get_consume_time_fieldbus passes none, zels_get_perline_time one 16-bit selector.
template <class... In>
int get_times(uint16_t connect_no, uint16_t command, uint64_t* average, uint64_t* max, uint64_t* cycles, In... in) {
  // Checked before the exchange, because take_times writes through the three pointers without
  // looking at them again.
  if (average == nullptr || max == nullptr || cycles == nullptr) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(connect_no, command, reply, in...);
  return rc != kOk ? rc : take_times(reply, average, max, cycles);
}

// A byte list where each reply byte becomes one 16-bit entry.
template <class Send>
int get_byte_list(uint16_t capacity, int16_t* list, uint16_t* count, Send&& send) {
  if (list == nullptr) return kErrArg;
  uint8_t bytes[kPacketBuffer];
  uint16_t n = 0;
  // send performs the exchange with at most capacity bytes and sets n to the number received, so
  // the callers differ only in the lambda they hand in.
  const int rc = send(bytes, capacity, n);
  if (rc != kOk) return rc;
  // The bytes are unsigned, so node 200 becomes 200 in the signed 16-bit entry and not -56.
  for (uint16_t i = 0; i < n; ++i) list[i] = bytes[i];
  deliver(count, n);
  return kOk;
}

// Per-axis words of the bus axes: one axis, or all of them (255) into axis_count entries.
int get_axis_words(uint16_t connect_no, uint16_t command, uint16_t axis, uint16_t* value) {
  if (bad_connect(connect_no) || value == nullptr) return kErrNoConnection;
  // A single axis is written straight to value. The list goes through a local buffer instead, so
  // that its length can be checked before the caller's array is touched.
  if (axis != kAllAxesSelector) return RVPAX_Send16GetData16Msg(connect_no, command, axis, value);
  uint16_t words[kMaxAxisWords];
  uint16_t n = 0;
  const int rc = RVPAX_Send16GetData16NMsg(connect_no, command, kAllAxesSelector, words, kMaxAxisWords, &n);
  if (rc != kOk) return rc;
  const uint16_t count = card(connect_no).axis_count;
  // The reply may hold more words than the card has axes, in which case the extra ones are
  // dropped; fewer would leave entries without data and counts as a bad reply. With axis 255 the
  // caller provides room for axis_count entries.
  if (n < count) return kErrReply;
  std::memcpy(value, words, size_t{count} * sizeof(uint16_t));
  return kOk;
}

// Fills ports and nodes for one axis or, with 255, for the card's axis_count axes, in which case
// both arrays need that many entries.
int get_node_address(uint16_t connect_no, uint16_t axis, int16_t* ports, int16_t* nodes) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (ports == nullptr || nodes == nullptr) return kErrArg;
  const bool all = axis == kAllAxesSelector;
  uint16_t words[kMaxNodeAddressWords];
  uint16_t n = 0;
  // One axis needs two reply words, its port and its node; the list form asks for as many as the
  // buffer holds.
  const int rc = RVPAX_Send16GetData16NMsg(connect_no, kCmdAxisNodeAddress, axis, words,
                                           all ? kMaxNodeAddressWords : 2, &n);
  if (rc != kOk) return rc;
  const size_t count = all ? card(connect_no).axis_count : 1;
  if (n < 2 * count) return kErrReply;
  // The ports come as one block with the nodes behind it, not in pairs. With 3 axes, words 0 to 2
  // are the ports and words 3 to 5 the nodes, so axis 1 takes words[1] and words[4]. The split
  // lies at axis_count, not at half the received length.
  for (size_t i = 0; i < count; ++i) {
    ports[i] = static_cast<int16_t>(words[i]);
    nodes[i] = static_cast<int16_t>(words[count + i]);
  }
  return kOk;
}

// Builds one packet holding the whole move: a count byte, then six bytes per axis made of the
// axis, the mode and a 32-bit float position. The full 33 axes take 1 + 33 * 6 = 199 bytes behind
// the packet head.
int syn_move(uint16_t connect_no, uint16_t n, const uint16_t* axes, const double* positions, const uint16_t* modes) {
  if (bad_connect(connect_no)) return kErrNoConnection;
  if (n > kSyncMoveMaxAxes) return kErrArg;
  // The lists may be null when n is 0; such a call still sends a packet with a count of zero.
  if (n > 0 && (axes == nullptr || positions == nullptr || modes == nullptr)) return kErrArg;
  const uint16_t axis_count = card(connect_no).axis_count;
  for (uint16_t i = 0; i < n; ++i) {
    // An axis has to exist on the card and also fit the one-byte field it travels in.
    if (axes[i] >= axis_count || !fit_bytes(axes[i])) return kErrArg;
    // Compares each axis with those before it, so an axis cannot receive two targets in one
    // packet. At 33 axes the quadratic search is at most 528 comparisons.
    for (uint16_t j = 0; j < i; ++j) {
      if (axes[j] == axes[i]) return kErrArg;
    }
  }
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdSyncMove);
  w.put(u8(n));
  for (uint16_t i = 0; i < n; ++i) {
    float pos = 0;
    // A position that cannot be turned into a float ends the call here. The packet has not been
    // sent yet, so no part of the move starts.
    if (!to_f32(positions[i], pos)) return kErrArg;
    // Only the low byte of the mode is sent; a larger mode is cut, not refused as an axis number
    // would be.
    w.put(u8(axes[i])).put(static_cast<uint8_t>(modes[i] & 0xFFu)).put(pos);
  }
  return send_packet(connect_no, w, reply);
}

// Spreads one profile over three controller calls and stops at the first failure. The steps
// already taken are not rolled back, so after an error the new home mode may stand beside the old
// speeds.
int set_home_profile(uint16_t c, uint16_t axis, uint16_t mode, double high, double low, double tacc, double tdec,
                     double offset) {
  int rc = pax_set_homemode(c, axis, 0, 0.0, mode, 0);
  // This call takes the low speed before the high one, the reverse of this function's own
  // parameters.
  if (rc == kOk) rc = pax_set_home_profile_unit(c, axis, low, high, tacc, tdec);
  // The 1 is the enable argument, the same slot get_home_profile reads into enable.
  if (rc == kOk) rc = pax_set_home_position_unit(c, axis, 1, offset);
  return rc;
}

// Counterpart of set_home_profile, reading the same three groups. The direction, velocity mode,
// source and enable values have to be fetched because the calls return them, but they are not
// passed on.
int get_home_profile(uint16_t c, uint16_t axis, uint16_t* mode, double* high, double* low, double* tacc,
                     double* tdec, double* offset) {
  uint16_t dir = 0, home_mode = 0, source = 0, enable = 0;
  double vel_mode = 0, lo = 0, hi = 0, acc = 0, dec = 0, pos = 0;
  int rc = pax_get_homemode(c, axis, &dir, &vel_mode, &home_mode, &source);
  if (rc == kOk) rc = pax_get_home_profile_unit(c, axis, &lo, &hi, &acc, &dec);
  if (rc == kOk) rc = pax_get_home_position_unit(c, axis, &enable, &pos);
  // The outputs are delivered after the three reads have succeeded, so the caller does not get a
  // mix of new and old values.
  if (rc != kOk) return rc;
  deliver(mode, home_mode);
  deliver(high, hi);
  deliver(low, lo);
  deliver(tacc, acc);
  deliver(tdec, dec);
  deliver(offset, pos);
  return kOk;
}

// ---- remote IO ----

// Bit 7 of the port byte selects whole-port access, so port numbers stay below 128.
bool bad_remote(uint16_t port, uint16_t channel = 0) { return port > kRemotePortMax || channel > kByteMax; }

// Serves both bit and port writes: flag 0 makes number a bit, kWholePort makes it a port. Port 3
// goes out as 0x03 in the first case and as 0x83 in the second.
int write_remote(uint16_t c, uint16_t port, uint8_t flag, uint16_t node, uint16_t number, uint32_t value) {
  if (bad_remote(port)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  // The cast back to uint8_t matters, since OR-ing two bytes yields an int and the field width
  // follows the argument type; without it the port would take four bytes and shift the fields
  // behind it.
  return exchange_fields(c, kCmdWriteRemote, reply, static_cast<uint8_t>(u8(port) | flag), node, number, value);
}

// The command chooses outputs or inputs and the flag chooses bit or port, so this one request
// covers the four digital reads. The reply value is 32 bits wide in each case.
int read_remote(uint16_t c, uint16_t command, uint16_t port, uint8_t flag, uint16_t node, uint16_t number,
                uint32_t& value) {
  if (bad_remote(port)) return kErrArg;
  return get_value(c, command, &value, static_cast<uint8_t>(u8(port) | flag), node, number);
}

int read_remote_bit(uint16_t c, uint16_t command, uint16_t port, uint16_t node, uint16_t bit, int16_t* out) {
  uint32_t v = 0;
  const int rc = read_remote(c, command, port, 0, node, bit, v);
  // Keeps the low 16 bits, the width of the caller's variable; on failure the caller's value is
  // left alone.
  if (rc == kOk) deliver(out, static_cast<int16_t>(v & 0xFFFFu));
  return rc;
}

int read_remote_port(uint16_t c, uint16_t command, uint16_t port, uint16_t node, uint16_t number, uint64_t* out) {
  uint32_t v = 0;
  const int rc = read_remote(c, command, port, kWholePort, node, number, v);
  // The unsigned value is widened with zeros, so 0xFFFFFFFF arrives as 4294967295.
  if (rc == kOk) deliver(out, v);
  return rc;
}

int read_remote_analog(uint16_t c, uint16_t command, uint16_t port, uint16_t node, uint16_t channel, uint64_t* out) {
  // The channel is checked here too, because it is sent as one byte, whereas the bit and port
  // numbers above go out as 16-bit fields.
  if (bad_remote(port, channel)) return kErrArg;
  uint16_t v = 0;
  const int rc = get_value(c, command, &v, u8(port), node, u8(channel));
  if (rc == kOk) deliver(out, v);
  return rc;
}

// ---- RTEX slaves and the scan ----

int start_connect(uint16_t c, uint16_t selector, uint8_t* data, uint16_t* count) {
  // The reply is a 16-bit count followed by data, and what the count measures depends on the
  // selector.
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(c, kCmdStartConnect, reply, selector);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  // An empty reply means nothing was found and counts as success. The first two data bytes are
  // cleared, so a non-null data needs room for at least two bytes even then.
  if (r.payload_size() == 0) {
    deliver(count, 0);
    if (data != nullptr) data[0] = data[1] = 0;
    return kOk;
  }
  uint16_t n = 0;
  // A payload of a single byte fails here, which also keeps the subtraction on the next line from
  // wrapping around.
  if (!r.field(0, n)) return kErrReply;
  const size_t bytes = r.payload_size() - sizeof n;
  if (bytes > kConnectDataMax) return kErrTooMuchData;
  // Shows whether the data backs up the count: 3 scan records need 72 bytes, while a count of 3
  // under another selector needs 3. More data than needed is accepted.
  const size_t need = selector == kScanSelector ? size_t{n} * kScanRecord : n;
  if (need > bytes) return kErrReply;
  // Copies everything behind the count, not just the needed part, so the caller has to provide up
  // to 2032 bytes whatever count turns out to be.
  if (data != nullptr) r.copy(kReplyHead + sizeof n, data, bytes);
  deliver(count, n);
  return kOk;
}

// A node text: the count at byte 10, the text behind it, cut to the caller's 1000 bytes.
int take_text(const ReplyReader& r, char* text, int16_t* count) {
  uint16_t n = 0;
  if (!r.field(0, n)) return kErrReply;
  const size_t bytes = r.payload_size() - sizeof n;
  // The count must be covered by the bytes received. What gets copied is nevertheless the whole
  // remainder, which can be longer than n.
  if (n > bytes) return kErrReply;
  // Leaves one byte for the terminator: 998 bytes are copied whole, 1005 are cut to 999 with the
  // zero at text[999].
  const size_t len = bytes < kTextMax ? bytes : kTextMax - 1;
  r.copy(kReplyHead + sizeof n, text, len);
  // The reply text is not relied on to end in a zero, so one is added behind the copied part.
  // count still reports the controller's number, also when the text was cut.
  text[len] = '\0';
  *count = static_cast<int16_t>(n);
  return kOk;
}

// Shared by the four node text calls. placeholder is set for type, name and version, where a
// missing or oversized reply becomes the text "0" instead of an error; the vendor call goes
// straight to take_text.
int get_text(uint16_t c, uint16_t command, uint16_t node, char* text, int16_t* count, bool placeholder) {
  if (text == nullptr || count == nullptr) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(c, command, reply, node);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  // size() includes the ten head bytes. A reply of 1010 bytes therefore holds a two-byte count and
  // 998 bytes of text, which still fits the caller's room uncut.
  if (placeholder && (r.size() <= kReplyHead || r.size() > kTextReplyMax)) {
    // The result is kOk in this case, so callers recognise the placeholder by the text "0"
    // together with a count of 0.
    text[0] = '0';
    text[1] = '\0';
    *count = 0;
    return kOk;
  }
  return take_text(r, text, count);
}

int read_parameter(uint16_t c, uint16_t command, uint16_t s1, uint16_t s2, uint16_t s3, int64_t* out) {
  // Read as a signed number so that widening keeps the sign: reply bits 0xFFFFFFFF become -1, not
  // 4294967295.
  int32_t v = 0;
  const int rc = get_value(c, command, &v, s1, s2, s3);
  if (rc == kOk) deliver(out, v);
  return rc;
}

int get_log(uint16_t c, uint16_t p1, uint16_t p2, uint8_t* data) {
  if (data == nullptr) return kErrArg;
  uint8_t reply[kPacketBuffer];
  // The request carries two unused bytes behind p1 and p2.
  const int rc = exchange_fields(c, kCmdGetLog, reply, p1, p2, Gap{2});
  if (rc != kOk) return rc;
  // There is no count in this reply: the log data starts right behind the head and has to be 32
  // bytes long, otherwise the result is kErrReply. data needs that much room.
  return ReplyReader(reply).copy(kReplyHead, data, kLogBytes) ? kOk : kErrReply;
}

// ---- registers ----

int read_register(uint16_t card_no, uint16_t slave, uint16_t offset, uint16_t len, uint8_t* data) {
  if (bad_connect(card_no)) return kErrNoConnection;
  // len is a number of bytes. A null data pointer is accepted together with length 0, in which
  // case the request is still sent.
  if (len > kRegisterReadMax || (data == nullptr && len > 0)) return kErrArg;
  const uint16_t words[] = {slave, offset, len};
  // Holds the largest permitted read, 1000 bytes in 500 words.
  uint16_t area[kRegisterReadMax / 2];
  uint16_t n = 0;
  const int rc = RVPAX_Send16NGetData16NMsg(card_no, kCmdReadSlaveRegister, words, 3, area, kRegisterReadMax / 2, &n);
  if (rc != kOk) return rc;
  if (n < len) return kErrReply;
  // Skipped for length 0, since data may be null then and memcpy does not permit a null pointer
  // even for zero bytes.
  if (len > 0) std::memcpy(data, area, len);
  return kOk;
}

int write_register(uint16_t card_no, uint16_t slave, uint16_t offset, uint16_t len, const uint8_t* data) {
  if (bad_connect(card_no)) return kErrNoConnection;
  if (len > kRegisterWriteMax || (data == nullptr && len > 0)) return kErrArg;
  // Three header words followed by up to 250 data words. The initialiser sets the remaining words
  // to zero, which the padding of an odd length depends on.
  uint16_t words[3 + kRegisterWriteMax / 2] = {slave, offset, len};
  if (len > 0) std::memcpy(words + 3, data, len);  // the odd last byte is padded with zero
  // Rounds the byte length up to whole words: 5 bytes take 3 words and make 6 with the header, 500
  // bytes make 253. The header keeps the exact length, so the padding byte is not counted as data.
  return RVPAX_SendData16NMsg(card_no, kCmdWriteSlaveRegister, words, static_cast<uint16_t>(3 + (len + 1) / 2));
}

int emergency_nodes(uint16_t c, uint16_t port, uint64_t* list, int16_t* count) {
  if (!fit_bytes(port)) return kErrArg;
  if (list == nullptr) return kErrArg;
  uint8_t bytes[kMonitorListCapacity];
  uint16_t n = 0;
  // The reply lands in a local buffer because four bytes at a time are combined into one list
  // entry.
  const int rc = RVPAX_Send8GetDataNMsg(c, kCmdEmergency, u8(port), bytes, kMonitorListCapacity, &n);
  if (rc != kOk) return rc;
  // A length that is not a multiple of four means an incomplete entry, so the whole list is
  // refused and the caller's array stays unchanged.
  if (n % kEmergencyEntry != 0) return kErrTooMuchData;
  for (size_t i = 0; i < n / kEmergencyEntry; ++i) {
    const uint8_t* b = bytes + i * kEmergencyEntry;
    // The first byte is the highest: 01 02 03 04 gives 0x01020304. Widening before the shift keeps
    // a first byte of 0x80 or more from running into the sign bit of an int.
    list[i] = uint64_t{b[0]} << 24 | uint64_t{b[1]} << 16 | uint64_t{b[2]} << 8 | b[3];
  }
  deliver(count, n / kEmergencyEntry);
  return kOk;
}

// Packs values of different types into five 32-bit words: axis, mode, two words for the double and
// one for para.
int el_stop_mode(uint16_t c, uint16_t axis, uint16_t mode, int32_t para, double diff_pos) {
  if (bad_connect(c)) return kErrNoConnection;
  // NaN and infinity are refused here because the bit copy below would pass them on unchanged.
  if (!std::isfinite(diff_pos)) return kErrArg;
  uint32_t words[5] = {axis, mode};
  // Copies the bit pattern and does not convert the number. The double fills words 2 and 3, so
  // para has to go to word 4.
  std::memcpy(&words[2], &diff_pos, sizeof diff_pos);
  std::memcpy(&words[4], &para, sizeof para);
  return RVPAX_SendData32NMsg(c, kCmdElStopMode, words, 5);
}

int write_rxpdo_extra(uint16_t c, uint16_t port, uint16_t address, uint16_t len, uint64_t value) {
  if (!fit_bytes(port)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  // Widened because the address field in the packet has 32 bits although the caller passes 16.
  const uint32_t addr = address;
  // The two branches differ in the width of the value field. With len 1 the value 0x12345678 goes
  // out as the 16-bit 0x5678, with len 2 as the full 32 bits.
  if (len < 2) return exchange_fields(c, kCmdWriteRxPdoExtra, reply, u8(port), addr, len, static_cast<uint16_t>(value));
  return exchange_fields(c, kCmdWriteRxPdoExtra, reply, u8(port), addr, len, static_cast<uint32_t>(value));
}

int read_pdo_extra(uint16_t c, uint16_t command, uint16_t port, uint16_t address, uint16_t len, uint8_t* data) {
  if (!fit_bytes(port)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(c, command, reply, u8(port), uint32_t{address}, len);
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  // len counts 16-bit words, so a length of 4 needs 8 reply bytes and the same room in data.
  const size_t n = size_t{len} * 2;
  // Checked even when data is null, so a call without a buffer still reports a reply that is too
  // short.
  if (!r.has(kReplyHead, n)) return kErrReply;
  if (data != nullptr) r.copy(kReplyHead, data, n);
  return kOk;
}

int get_master_para(uint16_t c, uint16_t port, int16_t* p1, uint64_t* p2, int16_t* p3) {
  if (!fit_bytes(port)) return kErrArg;
  uint8_t reply[kPacketBuffer];
  const int rc = exchange_fields(c, kCmdGetMasterPara, reply, u8(port), Gap{1});
  if (rc != kOk) return rc;
  const ReplyReader r(reply);
  uint8_t a = 0;
  uint16_t b = 0;
  uint8_t d = 0;
  // para2 is the two-byte field at offset 12, between the single bytes at 11 and 14. The three are
  // read before the first delivery, so a short reply changes none of the outputs.
  if (!r.get(11, a) || !r.get(12, b) || !r.get(14, d)) return kErrReply;
  deliver(p1, a);
  deliver(p2, b);
  deliver(p3, d);
  return kOk;
}

int set_manager_para(uint16_t c, uint16_t para, uint32_t value, uint16_t byte) {
  // Tested before the first write, so an oversized byte leaves both settings as they were.
  if (!fit_bytes(byte)) return kErrArg;
  const int rc = RVPAX_SetSettinguint32(c, setting::kManagerParaValue, para, value);
  // Written second and only after the value was accepted. If this step fails, the new value stays
  // in place beside the old byte.
  return rc != kOk ? rc : RVPAX_SetSettinguint8(c, setting::kManagerParaByte, para, u8(byte));
}

int set_byte_setting(uint16_t c, uint16_t id, uint16_t value) {
  // Refuses a value above 255 instead of cutting it, since 256 would otherwise be stored as 0.
  return fit_bytes(value) ? RVPAX_SetSettinguint8(c, id, setting::kIndexController, u8(value)) : kErrArg;
}

void get_byte_setting(uint16_t c, uint16_t id, uint16_t* out) {
  // The setting getter returns the value itself, so there is no result code to pass on; the
  // callers of this helper answer kOk.
  const int v = RVPAX_GetSettinguint8(c, id, setting::kIndexController);
  deliver(out, v & 0xFF);
}

}  // namespace
}  // namespace pax

using pax::api_result;
using pax::deliver;
using pax::fit_bytes;
using pax::kErrArg;
using pax::kErrNoConnection;
using pax::kOk;
using pax::kTraceSrc;
using pax::trace;
using pax::u8;

extern "C" {

// ---- master parameters and bus timing ----

PAX_API uint16_t zels_set_master_para(uint16_t connect_no, uint16_t PortNum, uint16_t para1, uint16_t para2,
                                      uint16_t para3) {
  // para2 is left out of the check because it is the one value sent with 16 bits.
  if (!fit_bytes(PortNum, para1, para3)) return kErrArg;
  uint8_t reply[pax::kPacketBuffer];
  return api_result(
      pax::exchange_fields(connect_no, pax::kCmdSetMasterPara, reply, u8(PortNum), u8(para1), para2, u8(para3)));
}

PAX_API uint16_t zels_get_master_para(uint16_t connect_no, uint16_t PortNum, int16_t* para1, uint64_t* para2,
                                      int16_t* para3) {
  return api_result(pax::get_master_para(connect_no, PortNum, para1, para2, para3));
}

PAX_API uint16_t zels_set_manager_para(uint16_t connect_no, uint16_t ParaNum, uint32_t Value, uint16_t ByteValue) {
  return api_result(pax::set_manager_para(connect_no, ParaNum, Value, ByteValue));
}

// Both pointers are optional, and a null one also saves its read. The result is kOk in every case,
// as the getters return the values themselves and no code.
PAX_API uint16_t zels_get_manager_para(uint16_t connect_no, uint16_t ParaNum, uint64_t* Value, int16_t* ByteValue) {
  if (Value != nullptr) *Value = RVPAX_GetSettinguint32(connect_no, pax::setting::kManagerParaValue, ParaNum);
  if (ByteValue != nullptr) {
    const int byte = RVPAX_GetSettinguint8(connect_no, pax::setting::kManagerParaByte, ParaNum);
    *ByteValue = static_cast<int16_t>(byte & 0xFF);
  }
  return kOk;
}

// The second argument is unnamed because it has no part in the request; the same holds for the
// other three cycle time calls.
PAX_API uint16_t zels_set_cycletime(uint16_t connect_no, uint16_t, uint32_t CycleTime) {
  return api_result(RVPAX_SendData32Msg(connect_no, pax::kCmdSetCycleTime, CycleTime));
}

PAX_API uint16_t zels_get_cycletime(uint16_t connect_no, uint16_t, uint32_t* CycleTime) {
  return api_result(RVPAX_SendGetData32Msg(connect_no, pax::kCmdGetCycleTime, CycleTime));
}

PAX_API uint16_t zels_set_cmdcycletime(uint16_t connect_no, uint16_t, uint32_t CycleRatio) {
  return api_result(RVPAX_SendData32Msg(connect_no, pax::kCmdSetCmdCycleTime, CycleRatio));
}

PAX_API uint16_t zels_get_cmdcycletime(uint16_t connect_no, uint16_t, uint32_t* CycleRatio) {
  uint32_t ratio = 0;
  const int rc = RVPAX_SendGetData32Msg(connect_no, pax::kCmdGetCmdCycleTime, &ratio);
  // The local ratio starts at 0 and is delivered on success only, which gives the trace line a
  // defined number after a failure as well.
  if (rc == kOk) deliver(CycleRatio, ratio);
  trace(rc, "%s,L:%u,zels_get_cmdcycletime:ConnectNo:%d,CycleRatio:%d\r\n", kTraceSrc, __LINE__, connect_no,
        static_cast<int>(ratio));
  return api_result(rc);
}

PAX_API uint16_t zels_get_consume_time_fieldbus(uint16_t connect_no, uint16_t PortNum, uint64_t* Average_time,
                                                uint64_t* Max_time, uint64_t* Cycles) {
  const int rc = pax::get_times(connect_no, pax::kCmdConsumeTime, Average_time, Max_time, Cycles);
  // A null output pointer makes get_times fail, so the pointers may be read for the trace only
  // when rc is kOk; otherwise zeros are printed.
  const bool got = rc == kOk;
  trace(rc,
        "%s,L:%u,rvzel_get_consume_time_fieldbus:ConnectNo:%d,PortNum:%d,Average_time:%d, Max_time:%d;Cycles:%d \r\n",
        kTraceSrc, __LINE__, connect_no, PortNum, got ? static_cast<int>(*Average_time) : 0,
        got ? static_cast<int>(*Max_time) : 0, got ? static_cast<int>(*Cycles) : 0);
  return api_result(rc);
}

PAX_API uint16_t zels_clear_consume_time_fieldbus(uint16_t connect_no) {
  return api_result(RVPAX_SendNoDataMsg(connect_no, pax::kCmdClearConsumeTime));
}

PAX_API uint16_t zels_get_perline_time(uint16_t connect_no, uint16_t selector, uint64_t* Average_time,
                                       uint64_t* Max_time, uint64_t* Cycles) {
  return api_result(pax::get_times(connect_no, pax::kCmdPerLineTime, Average_time, Max_time, Cycles, selector));
}

PAX_API uint16_t zels_get_controller_workmode(uint16_t connect_no, uint16_t* mode) {
  return api_result(RVPAX_SendGetData16Msg(connect_no, pax::kCmdGetWorkMode, mode));
}

PAX_API uint16_t zels_set_controller_workmode(uint16_t connect_no, uint16_t mode) {
  return api_result(RVPAX_SendData16Msg(connect_no, pax::kCmdSetWorkMode, mode));
}

PAX_API uint16_t zels_stop_etc(uint16_t connect_no, uint16_t* state) {
  return api_result(RVPAX_SendGetData16Msg(connect_no, pax::kCmdStopEtc, state));
}

PAX_API uint16_t zels_set_slave_output_retain(uint16_t connect_no, uint16_t enable) {
  return api_result(pax::set_byte_setting(connect_no, pax::setting::kSlaveOutputRetain, enable));
}

PAX_API uint16_t zels_get_slave_output_retain(uint16_t connect_no, uint16_t* enable) {
  pax::get_byte_setting(connect_no, pax::setting::kSlaveOutputRetain, enable);
  return kOk;
}

PAX_API uint16_t zels_set_dcm_mode(uint16_t connect_no, uint16_t mode) {
  return api_result(pax::set_byte_setting(connect_no, pax::setting::kDcmMode, mode));
}

PAX_API uint16_t zels_get_dcm_mode(uint16_t connect_no, uint16_t* mode) {
  pax::get_byte_setting(connect_no, pax::setting::kDcmMode, mode);
  return kOk;
}

PAX_API uint16_t zels_set_data_offset_time(uint16_t connect_no, int32_t offset_us) {
  const int rc = pax::bad_connect(connect_no)
                     ? kErrNoConnection
                     : RVPAX_SetSettingint32(connect_no, pax::setting::kDataOffsetTime, 0, offset_us);
  trace(rc, "%s,L:%u,zels_set_data_offset_time:ConnectNo:%d,offset_us:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, offset_us, rc);
  return api_result(rc);
}

PAX_API uint16_t zels_get_data_offset_time(uint16_t connect_no, uint32_t* offset_us) {
  // The connection is checked first, so a bad number does not reach the settings call. The trace
  // line below likewise leaves the output variable unread in that case.
  const int rc = pax::bad_connect(connect_no)
                     ? kErrNoConnection
                     : RVPAX_GetSettingint32_ex(connect_no, pax::setting::kDataOffsetTime, 0, offset_us);
  trace(rc, "%s,L:%u,zels_get_data_offset_time:ConnectNo:%d,offset_us:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, offset_us != nullptr && rc != kErrNoConnection ? static_cast<int>(*offset_us) : 0, rc);
  return api_result(rc);
}

PAX_API uint16_t zels_set_error_checktimes(uint16_t connect_no, uint16_t channel, uint32_t enable) {
  // channel serves as the index of the setting, so each channel has its own value.
  const int rc = RVPAX_SetSettinguint32(connect_no, pax::setting::kErrorCheckTimes, channel, enable);
  trace(rc, "%s,L:%u,zels_set_error_checktimes:ConnectNo:%d,channel:%d,enable:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, channel, static_cast<int>(enable), rc);
  return api_result(rc);
}

PAX_API uint16_t zels_get_error_checktimes(uint16_t connect_no, uint16_t channel, uint64_t* enable) {
  const uint32_t value = RVPAX_GetSettinguint32(connect_no, pax::setting::kErrorCheckTimes, channel);
  deliver(enable, value);
  trace(kOk, "%s,L:%u,zels_get_error_checktimes:ConnectNo:%d,channel:%d,enable:%d,return:%d\r\n", kTraceSrc,
        __LINE__, connect_no, channel, static_cast<int>(value), kOk);
  return kOk;
}

PAX_API uint16_t zels_set_etc_el_stop_mode(uint16_t connect_no, uint16_t axis, uint16_t el_control_mode,
                                           int32_t para, double diff_pos) {
  const int rc = pax::el_stop_mode(connect_no, axis, el_control_mode, para, diff_pos);
  trace(rc, "%s,L:%u,zels_set_etc_el_stop_mode:ConnectNo:%d,axis:%d,el_control_mode:%d,diff_pos:%f,return:%d\r\n",
        kTraceSrc, __LINE__, connect_no, axis, el_control_mode, diff_pos, rc);
  return api_result(rc);
}

// ---- nodes, NMT and monitoring lists ----

PAX_API uint16_t zels_get_slave_nodes(uint16_t connect_no, uint16_t PortNum, uint16_t selector, int16_t* NodeList,
                                      uint16_t* count) {
  if (!fit_bytes(PortNum, selector)) return kErrArg;
  // Selector in the high byte, port in the low one: selector 2 on port 1 gives 513, or 0x0201. The
  // check above keeps a large port from spilling into the selector and the sum within 65535.
  const auto word = static_cast<uint16_t>(selector * 256 + PortNum);
  return api_result(pax::get_byte_list(pax::kSlaveNodesCapacity, NodeList, count,
                                       [&](uint8_t* bytes, uint16_t cap, uint16_t& n) {
                                         return RVPAX_Send16GetDataNMsg(connect_no, pax::kCmdSlaveNodes, word, bytes,
                                                                        cap, &n);
                                       }));
}

PAX_API uint16_t zels_get_total_slaves(uint16_t connect_no, uint16_t PortNum, uint16_t* count) {
  if (pax::bad_connect(connect_no)) return kErrNoConnection;
  return api_result(RVPAX_Send16GetData16Msg(connect_no, pax::kCmdTotalSlaves, PortNum, count));
}

PAX_API uint16_t zels_SendNmtCommand(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t NmtCommand) {
  if (!fit_bytes(PortNum, NodeNum, NmtCommand)) return kErrArg;
  // The order port, node, command is what the controller receives, as the bytes are sent without
  // further packing.
  const uint8_t bytes[] = {u8(PortNum), u8(NodeNum), u8(NmtCommand)};
  return api_result(RVPAX_SendDataNMsg(connect_no, pax::kCmdNmt, bytes, sizeof bytes));
}

PAX_API uint16_t zels_get_LostHeartbeat_Nodes(uint16_t connect_no, uint16_t PortNum, int16_t* NodeList,
                                              uint16_t* count) {
  if (!fit_bytes(PortNum)) return kErrArg;
  return api_result(pax::get_byte_list(pax::kMonitorListCapacity, NodeList, count,
                                       [&](uint8_t* bytes, uint16_t cap, uint16_t& n) {
                                         return RVPAX_Send8GetDataNMsg(connect_no, pax::kCmdLostHeartbeat, u8(PortNum),
                                                                       bytes, cap, &n);
                                       }));
}

PAX_API uint16_t zels_get_EmergeneyMessege_Nodes(uint16_t connect_no, uint16_t PortNum, uint64_t* List,
                                                 int16_t* count) {
  return api_result(pax::emergency_nodes(connect_no, PortNum, List, count));
}

// ---- EtherCAT slave state and registers ----

PAX_API uint16_t zels_set_slave_state(uint16_t connect_no, uint16_t SlaveId, uint16_t SlaveState) {
  // The words go out in list order, the slave before its new state.
  const int rc = pax::send_words(connect_no, pax::kCmdSetSlaveState, {SlaveId, SlaveState});
  trace(rc, "%s,L:%u,zels_set_slave_state:ConnectNo:%d,SlaveId:%d,SlaveState:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, SlaveId, SlaveState, rc);
  return api_result(rc);
}

PAX_API uint16_t zels_get_slave_state(uint16_t connect_no, uint16_t SlaveId, uint16_t* SlaveState) {
  uint16_t state = 0;
  const int rc = RVPAX_Send16GetData16Msg(connect_no, pax::kCmdGetSlaveState, SlaveId, &state);
  if (rc == kOk) deliver(SlaveState, state);
  trace(rc, "%s,L:%u,zels_get_slave_state:ConnectNo:%d,SlaveId:%d,SlaveState:%d,return:%d\r\n", kTraceSrc, __LINE__,
        connect_no, SlaveId, state, rc);
  return api_result(rc);
}

PAX_API uint16_t zels_ecat_read_slave_register(uint16_t CardNo, uint16_t wSlaveAddress, uint16_t wRegisterOffset,
                                               uint16_t wLen, uint8_t* data) {
  const int rc = pax::read_register(CardNo, wSlaveAddress, wRegisterOffset, wLen, data);
  trace(rc, "%s,L:%u,zel_ecat_read_slave_register:CardNo:%d,wSlaveAddress:%d,wRegisterOffset:%d,wLen:%d,return:%d\r\n",
        kTraceSrc, __LINE__, CardNo, wSlaveAddress, wRegisterOffset, wLen, rc);
  return api_result(rc);
}

PAX_API uint16_t zels_ecat_write_slave_register(uint16_t CardNo, uint16_t wSlaveAddress, uint16_t wRegisterOffset,
                                                uint16_t wLen, const uint8_t* data) {
  const int rc = pax::write_register(CardNo, wSlaveAddress, wRegisterOffset, wLen, data);
  trace(rc,
        "%s,L:%u,zel_ecat_write_slave_register:CardNo:%d,wSlaveAddress:%d,wRegisterOffset:%d,wLen:%d,return:%d\r\n",
        kTraceSrc, __LINE__, CardNo, wSlaveAddress, wRegisterOffset, wLen, rc);
  return api_result(rc);
}

// ---- axes on the bus ----

PAX_API uint16_t zels_get_axis_type(uint16_t connect_no, uint16_t axis, uint16_t* value) {
  return api_result(pax::get_axis_words(connect_no, pax::kCmdAxisType, axis, value));
}

PAX_API uint16_t zels_get_axis_state_machine(uint16_t connect_no, uint16_t axis, uint16_t* value) {
  return api_result(pax::get_axis_words(connect_no, pax::kCmdAxisStateMachine, axis, value));
}

PAX_API uint16_t zels_get_axis_node_address(uint16_t connect_no, uint16_t axis, int16_t* PortList,
                                            int16_t* NodeList) {
  return api_result(pax::get_node_address(connect_no, axis, PortList, NodeList));
}

PAX_API uint16_t zels_syn_move_unit(uint16_t connect_no, uint16_t AxisNum, const uint16_t* AxisList,
                                    const double* PosList, const uint16_t* ModeList) {
  return api_result(pax::syn_move(connect_no, AxisNum, AxisList, PosList, ModeList));
}

PAX_API uint16_t zels_set_home_profile(uint16_t connect_no, uint16_t axis, uint16_t home_mode, double High_Vel,
                                       double Low_Vel, double Tacc, double Tdec, double offset) {
  return api_result(pax::set_home_profile(connect_no, axis, home_mode, High_Vel, Low_Vel, Tacc, Tdec, offset));
}

PAX_API uint16_t zels_get_home_profile(uint16_t connect_no, uint16_t axis, uint16_t* home_mode, double* High_Vel,
                                       double* Low_Vel, double* Tacc, double* Tdec, double* offset) {
  return api_result(pax::get_home_profile(connect_no, axis, home_mode, High_Vel, Low_Vel, Tacc, Tdec, offset));
}

PAX_API uint16_t zels_home_move(uint16_t connect_no, uint16_t axis) { return pax_home_move(connect_no, axis); }

// Returns the output word itself, not a code. A failed exchange gives 0, which looks the same as a
// word with no bit set, and a bad connection number returns kErrNoConnection through the same
// channel.
PAX_API uint32_t zels_get_axis_io_out(uint16_t connect_no, uint16_t axis) {
  if (pax::bad_connect(connect_no)) return kErrNoConnection;
  uint32_t word = 0;
  return RVPAX_Send16GetData32Msg(connect_no, pax::kCmdGetAxisIoOut, axis, &word) == kOk ? word : 0;
}

PAX_API uint32_t zels_get_axis_io_in(uint16_t connect_no, uint16_t axis) {
  if (pax::bad_connect(connect_no)) return kErrNoConnection;
  uint32_t word = 0;
  return RVPAX_Send16GetData32Msg(connect_no, pax::kCmdGetAxisIoIn, axis, &word) == kOk ? word : 0;
}

PAX_API int RVPAXWriteAxisOutPort(uint16_t connect_no, uint32_t axis, uint32_t value) {
  uint8_t reply[pax::kPacketBuffer];
  // Axis and value are both 32-bit fields, so narrowing axis to 16 bits here would move the value
  // within the packet. The result is returned as an int, and zels_set_axis_io_out turns it into
  // the 16-bit code.
  return pax::exchange_fields(connect_no, pax::kCmdSetAxisIoOut, reply, axis, value);
}

PAX_API uint16_t zels_set_axis_io_out(uint16_t connect_no, uint16_t axis, uint32_t value) {
  if (pax::bad_connect(connect_no)) return kErrNoConnection;
  return api_result(RVPAXWriteAxisOutPort(connect_no, axis, value));
}

PAX_API uint16_t zels_axis_io_status(uint16_t, uint16_t) { return pax::kErrObsolete; }

// ---- remote IO nodes ----

PAX_API uint16_t zels_write_outbit(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                   uint32_t IoValue) {
  // The value field stays 32 bits wide as in the port write; the mask only clears its upper half.
  return api_result(pax::write_remote(connect_no, PortNum, 0, NodeNum, IoBit, IoValue & 0xFFFFu));
}

PAX_API uint16_t zels_read_outbit(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                  int16_t* IoValue) {
  return api_result(pax::read_remote_bit(connect_no, pax::kCmdReadRemoteOut, PortNum, NodeNum, IoBit, IoValue));
}

PAX_API uint16_t zels_read_inbit(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoBit,
                                 int16_t* IoValue) {
  return api_result(pax::read_remote_bit(connect_no, pax::kCmdReadRemoteIn, PortNum, NodeNum, IoBit, IoValue));
}

PAX_API uint16_t zels_write_outport(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                    uint32_t IoValue) {
  return api_result(pax::write_remote(connect_no, PortNum, pax::kWholePort, NodeNum, IoPort, IoValue));
}

PAX_API uint16_t zels_read_outport(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                   uint64_t* IoValue) {
  return api_result(pax::read_remote_port(connect_no, pax::kCmdReadRemoteOut, PortNum, NodeNum, IoPort, IoValue));
}

PAX_API uint16_t zels_read_inport(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t IoPort,
                                  uint64_t* IoValue) {
  return api_result(pax::read_remote_port(connect_no, pax::kCmdReadRemoteIn, PortNum, NodeNum, IoPort, IoValue));
}

PAX_API uint16_t zels_set_da_output(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t channel,
                                    int32_t Value) {
  // Checked here because this write does not pass through write_remote. The port byte carries no
  // flag for analog channels, but the limit of 127 applies all the same.
  if (pax::bad_remote(PortNum, channel)) return kErrArg;
  uint8_t reply[pax::kPacketBuffer];
  return api_result(
      pax::exchange_fields(connect_no, pax::kCmdSetRemoteDa, reply, u8(PortNum), NodeNum, u8(channel), Value));
}

PAX_API uint16_t zels_get_da_output(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t channel,
                                    uint64_t* Value) {
  return api_result(pax::read_remote_analog(connect_no, pax::kCmdGetRemoteDa, PortNum, NodeNum, channel, Value));
}

PAX_API uint16_t zels_get_ad_input(uint16_t connect_no, uint16_t PortNum, uint16_t NodeNum, uint16_t channel,
                                   uint64_t* Value) {
  return api_result(pax::read_remote_analog(connect_no, pax::kCmdGetRemoteAd, PortNum, NodeNum, channel, Value));
}

// ---- RTEX slaves, drive parameters and logs; the bus scan ----

PAX_API uint16_t zels_start_connect(uint16_t connect_no, uint16_t selector, uint8_t* data, uint16_t* count) {
  return api_result(pax::start_connect(connect_no, selector, data, count));
}

PAX_API uint16_t zels_get_vendor_info(uint16_t connect_no, uint16_t node, char* text, int16_t* count) {
  return api_result(pax::get_text(connect_no, pax::kCmdVendorInfo, node, text, count, false));
}

PAX_API uint16_t zels_get_slave_type_info(uint16_t connect_no, uint16_t node, char* text, int16_t* count) {
  return api_result(pax::get_text(connect_no, pax::kCmdSlaveTypeInfo, node, text, count, true));
}

PAX_API uint16_t zels_get_slave_name_info(uint16_t connect_no, uint16_t node, char* text, int16_t* count) {
  return api_result(pax::get_text(connect_no, pax::kCmdSlaveNameInfo, node, text, count, true));
}

PAX_API uint16_t zels_get_slave_version_info(uint16_t connect_no, uint16_t node, char* text, int16_t* count) {
  return api_result(pax::get_text(connect_no, pax::kCmdSlaveVersionInfo, node, text, count, true));
}

PAX_API uint16_t zels_write_parameter(uint16_t connect_no, uint16_t selector1, uint16_t selector2,
                                      uint16_t selector3, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  // Sends ten words: the three selectors, the value with its low word first, and five zeros. A
  // value of -2 is split into 0xFFFE and 0xFFFF.
  return api_result(pax::send_words(connect_no, pax::kCmdWriteParameter,
                                    {selector1, selector2, selector3, pax::low_word(v), pax::high_word(v), 0, 0, 0, 0,
                                     0}));
}

PAX_API uint16_t zels_read_parameter(uint16_t connect_no, uint16_t selector1, uint16_t selector2, uint16_t selector3,
                                     int64_t* value) {
  return api_result(pax::read_parameter(connect_no, pax::kCmdReadParameter, selector1, selector2, selector3, value));
}

PAX_API uint16_t zels_read_parameter_attributes(uint16_t connect_no, uint16_t selector1, uint16_t selector2,
                                                uint16_t selector3, int64_t* value) {
  return api_result(
      pax::read_parameter(connect_no, pax::kCmdReadParameterAttributes, selector1, selector2, selector3, value));
}

PAX_API uint16_t zels_write_slave_eeprom(uint16_t connect_no, uint16_t value) {
  return api_result(pax::send_words(connect_no, pax::kCmdWriteSlaveEeprom, {value, 0}));
}

PAX_API uint16_t zels_config_atuo_log(uint16_t connect_no, uint16_t para1, uint16_t para2, uint16_t para3,
                                      uint16_t para4, uint16_t para5, uint32_t para6) {
  // Seven words, with the 32-bit para6 split low word first as in zels_write_parameter.
  return api_result(pax::send_words(connect_no, pax::kCmdConfigAutoLog,
                                    {para1, para2, para3, para4, para5, pax::low_word(para6), pax::high_word(para6)}));
}

PAX_API uint16_t zels_start_log(uint16_t connect_no, uint16_t para1, uint16_t para2, uint16_t para3) {
  return api_result(pax::send_words(connect_no, pax::kCmdStartLog, {para1, para2, para3}));
}

PAX_API uint16_t zels_get_log(uint16_t connect_no, uint16_t para1, uint16_t para2, uint8_t* data) {
  return api_result(pax::get_log(connect_no, para1, para2, data));
}

PAX_API uint16_t zels_get_log_state(uint16_t connect_no, uint16_t selector, uint32_t* state) {
  // The selector travels as one byte, so a larger one is refused rather than cut to a different
  // selector.
  if (!fit_bytes(selector)) return kErrArg;
  return api_result(RVPAX_Send8GetData32Msg(connect_no, pax::kCmdLogState, u8(selector), state));
}

// ---- PDO extras ----

PAX_API uint16_t zels_write_rxpdo_extra(uint16_t connect_no, uint16_t PortNum, uint16_t Address, uint16_t DataLength,
                                        uint64_t Value) {
  return api_result(pax::write_rxpdo_extra(connect_no, PortNum, Address, DataLength, Value));
}

PAX_API uint16_t zels_read_rxpdo_extra(uint16_t connect_no, uint16_t PortNum, uint16_t Address, uint16_t DataLength,
                                       uint8_t* data) {
  // Differs from the txpdo call below in the command alone. data may be null, which limits the
  // call to checking the reply length.
  return api_result(pax::read_pdo_extra(connect_no, pax::kCmdReadRxPdoExtra, PortNum, Address, DataLength, data));
}

PAX_API uint16_t zels_read_txpdo_extra(uint16_t connect_no, uint16_t PortNum, uint16_t Address, uint16_t DataLength,
                                       uint8_t* data) {
  return api_result(pax::read_pdo_extra(connect_no, pax::kCmdReadTxPdoExtra, PortNum, Address, DataLength, data));
}

}  // extern "C"
