// File transfer with the controller: the chunked download and upload protocols with their
// progress figure, program and firmware images, listing, deletion and the USB disk calls.
#include "api/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "api/common.h"
#include "api/errors.h"
#include "pax/pax_files.h"
#include "pax/pax_transport.h"
#include "support/trace.h"
#include "transport/connection.h"

namespace pax::files {
namespace {

// These numbers go out as the command of each opening or data packet. A download or upload uses
// one number for its opening, its data packets and its abort, so the two phases of a transfer must
// be given the same one.
enum : uint16_t {
  kCmdFirmware = 79,
  kCmdPlainDown = 99,
  kCmdPlainUp = 100,
  kCmdRamAndRun = 301,
  kCmdProgramDown = 302,
  kCmdSafeProgramDown = 304,
  kCmdProgramUp = 306,
  kCmdListProgram = 312,
  kCmdListFile = 322,
  kCmdDeleteByType = 323,
  kCmdFirmware2 = 342,
  kCmdUdiskCheck = 5400,
  kCmdUdiskFirst = 5401,
  kCmdUdiskNext = 5402,
  kCmdUdiskCopy = 5403,
  kCmdUdiskState = 5404,
};

constexpr uint16_t kSeqLast = 0xFFFF;  // last data packet, last piece, and the abort request
constexpr size_t kControllerNameMax = 1024;
// At most 0xFFFF packets of this size fit one download: 65535 * 2000 = 131,070,000 bytes. The
// serial chunk of 200 lowers that limit to 13,107,000 bytes.
constexpr uint32_t kChunkTcp = 2000;
constexpr uint32_t kChunkSerial = 200;
constexpr uint8_t kLinkSerial = 1;
// Data packets carry 1 .. 0xFFFE and then the last mark: one more and a sequence number
// would read as the end of the file.
constexpr uint64_t kMaxDataPackets = 0xFFFF;
constexpr size_t kUpSizeAt = 14;   // announced size in the upload opening's reply
constexpr size_t kUpSeqAt = 10;    // piece reply: u16 sequence, u16 length, data
constexpr size_t kUpLenAt = 12;
constexpr size_t kUpDataAt = 14;
constexpr size_t kUpReserveMax = size_t{16} << 20;  // a host-file image grows beyond this only as data arrives

// The file type travels as a single byte, so 222 still fits. Types 3 and 222 also select special
// handling on the host before anything is sent; other program types are passed through as they
// are.
constexpr uint16_t kTypeFirmware = 2;
constexpr uint16_t kTypeCombined = 3;
constexpr uint16_t kTypeHeaded = 222;

// Headed program file: decimal hardware id in bytes 0..17, CRC at 18, data from 20.
constexpr size_t kHeadedIdField = 18;
constexpr size_t kHeadedCrcAt = 18;
constexpr size_t kHeadedHead = 20;

// Combined program image: model number text in bytes 0..5, i32 part-one length at 6, part
// one from 10; optional trailer of a mark and the CRC of everything before it.
constexpr size_t kModelField = 6;
// This offset is not a multiple of four, which is why the length is read through le32 and not
// through a cast pointer.
constexpr size_t kPartOneLenAt = 6;
constexpr size_t kCombinedHead = 10;
constexpr size_t kTrailer = 6;
constexpr uint8_t kTrailerMark[4] = {0x0F, 0x0E, 0x0F, 0x0E};
constexpr const char* kRuntimeLibraryName = "libbasic.so";

// Firmware image head.
constexpr size_t kFirmwareHead = 28;
constexpr size_t kFirmwareIdAt = 0;
constexpr size_t kFirmwareKindAt = 8;
constexpr size_t kFirmwareLenAAt = 12;
constexpr size_t kFirmwareLenBAt = 16;
constexpr uint32_t kFirmwarePlainKind = 4;
constexpr uint32_t kFirmwareShiftedKind = 5;

// The position values tell the controller which entry to return. The next and current requests
// carry no earlier name, so the library itself keeps no place in a listing.
constexpr int16_t kListFirst = 0;
constexpr int16_t kListNext = -1;
constexpr int16_t kListCurrent = -2;

constexpr size_t kUdiskReply = 100;     // reply area of the listing calls
constexpr size_t kUdiskNameAt = 8;
constexpr size_t kUdiskJoinedMax = 112;  // "source>destination" and its NUL

// Zeroes the progress figure when a data phase ends, however it ends.
class ProgressScope {
 public:
  // Holds a reference only, so the connection must outlive the scope. Create it after the opening
  // packet has succeeded: a call refused earlier then leaves the figure alone.
  explicit ProgressScope(strModbusMConnect& conn) : conn_(conn) {}
  ~ProgressScope() { conn_.m_fProgress.store(0.0f, std::memory_order_relaxed); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  // The total must not be zero; the callers refuse empty data, empty buffers and announced sizes
  // of 0 before they reach a data phase. The figure is set before each packet, so it shows what is
  // already done and stays below 1.0. For 4500 bytes in chunks of 2000 it reads 0, 0.44 and 0.89,
  // then drops back to 0.
  void set(uint64_t done, uint64_t total) {
    // Relaxed order is enough because the figure stands alone: a thread that reads it learns
    // nothing about other data from it.
    conn_.m_fProgress.store(static_cast<float>(done) / static_cast<float>(total), std::memory_order_relaxed);
  }

 private:
  strModbusMConnect& conn_;
};

// The name of an opening packet: none, or at most 1024 characters (13 beyond).
int controller_name(const char* name, size_t& len) {
  // A null name is valid and gives length 0. The packet then holds just the terminating NUL, the
  // same bytes as for an empty name.
  len = 0;
  if (name == nullptr) return PAX_OK;
  // The scan stops one character past the limit, so a text without an end is not followed further,
  // and a result of 1025 is enough to tell that the name is too long.
  len = strnlen(name, kControllerNameMax + 1);
  return len > kControllerNameMax ? PAX_ERR_NAME_TOO_LONG : PAX_OK;
}

// Both the packet count check and the send loop of a download depend on this value, so
// down_mem_file reads it once and keeps it for the whole transfer.
uint32_t chunk_size(const strModbusMConnect& conn) {
  return conn.m_Modbus.m_ucLinkType == kLinkSerial ? kChunkSerial : kChunkTcp;
}

// The copy lets the value start at any offset, aligned or not. The bytes are taken in the order of
// the host.
uint32_t le32(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// CRC16Ex takes an int length; a run it cannot cover is no valid image.
bool image_crc(const uint8_t* data, size_t n, uint16_t& crc) {
  // Without this test the cast below could turn a large size into a negative or shortened length,
  // and the CRC would cover the wrong bytes.
  if (n > static_cast<size_t>(INT_MAX)) return false;
  crc = CRC16Ex(data, static_cast<int>(n));
  return true;
}

// The decimal number a text field begins with (blanks and a sign allowed); the scan stays
// inside the field, and a field of at most 18 bytes cannot overflow.
int64_t leading_decimal(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\t')) ++i;
  bool negative = false;
  // Only one sign is taken, and the index moves past it in the same step. A field such as "  -12x"
  // therefore gives -12, and a field without digits gives 0.
  if (i < n && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
  int64_t v = 0;
  // The scan ends at the first character that is not a digit, so padding or a NUL after the number
  // does no harm. Eighteen digits stay below 10^18, well inside int64_t.
  for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
  return negative ? -v : v;
}

// The model number a software id stands for: the firmware number of the card record.
int64_t model_number(uint32_t soft_id) {
  // Two tests pick the first form: the top bit is set and bits 16 to 19 hold 1. The low 16 bits
  // then become the upper digits of a hexadecimal number that ends in E. For example 0x80011234
  // gives 0x1234E, which is 74574 in decimal.
  if ((soft_id & 0x80000000u) != 0 && ((soft_id >> 16) & 0xF) == 1) {
    return ((static_cast<int64_t>(soft_id) << 4) & 0xFFFF0) | 0xE;
  }
  // Any other id is represented by its low 12 bits alone: 0x20130464 gives 0x464, which is 1124 in
  // decimal.
  return soft_id & 0xFFF;
}

class Fd {
 public:
  // Takes ownership of the descriptor. A negative value from a failed open is accepted, and the
  // destructor skips it, so the caller can test the result after construction.
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice, and the second close could hit a descriptor
  // opened by someone else in between.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads a whole regular host file. 2: cannot be opened, not a regular file, or 4 GiB or
// more (sizes travel as u32); 6: no memory or a short read.
int read_host_file(const char* path, std::vector<uint8_t>& out) {
  if (path == nullptr) return PAX_ERR_ARG;
  // Without O_NONBLOCK a named pipe would hold the call in open() until a writer comes; reads
  // of a regular file ignore the flag.
  const Fd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return PAX_ERR_ARG;
  struct stat st {};
  // The check is made on the open descriptor, so the file examined is the very one that is read,
  // even if the path is changed meanwhile.
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return PAX_ERR_ARG;
  if (static_cast<uint64_t>(st.st_size) > UINT32_MAX) return PAX_ERR_ARG;
  try {
    // An empty file is no error here: the vector stays empty and the function returns 0. The later
    // size checks of the download paths refuse it.
    out.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    return PAX_ERR_RESOURCE;
  }
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
    // A signal can interrupt the read before any byte arrives; the loop then simply asks again for
    // the same range.
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 means the file became shorter after its size was taken. Accepting it would
    // leave zero bytes at the end of the image as if they were file content.
    if (n <= 0) return PAX_ERR_RESOURCE;
    got += static_cast<size_t>(n);
  }
  return PAX_OK;
}

// ---- download ----

int down_mem_file(uint16_t c, uint16_t command, const uint8_t* data, uint32_t size, const char* name,
                  uint16_t file_type) {
  // All checks come before the opening packet, so a refused call sends nothing. The order also
  // decides the result when several arguments are bad: the connection first, then the data, the
  // name and the size.
  strModbusMConnect* conn = open_connection(c);
  if (conn == nullptr) return PAX_ERR_NO_CONNECTION;
  if (data == nullptr || size == 0) return PAX_ERR_ARG;
  size_t name_len = 0;
  if (const int rc = controller_name(name, name_len)) return rc;
  const uint32_t chunk = chunk_size(*conn);
  // Rounds up to whole packets in 64 bits, since adding the chunk to a size near 4 GiB would wrap
  // in 32 bits. With a chunk of 2000, 4500 bytes need (4500 + 1999) / 2000 = 3 packets.
  if ((uint64_t{size} + chunk - 1) / chunk > kMaxDataPackets) return PAX_ERR_ARG;

  const auto type = static_cast<uint8_t>(file_type);
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter open(request, sizeof request, command);
  // The length field counts what follows it: the 4 bytes of the size, the name and its NUL, hence
  // name_len + 5. A change to the fields behind it must change this sum too.
  open.put(type).put(uint16_t{0}).put(static_cast<uint16_t>(name_len + 5)).put(size);
  open.bytes(name, name_len).put(uint8_t{0});
  if (const int rc = send_packet(c, open, reply)) return rc;

  ProgressScope progress(*conn);
  uint32_t done = 0;
  // The counter cannot reach the last mark by itself, because the packet count was limited above.
  // For 4500 bytes over TCP the packets are number 1 with 2000 bytes, number 2 with 2000 and the
  // last mark with 500.
  for (uint16_t k = 1; done < size; ++k) {
    progress.set(done, size);
    const uint32_t left = size - done;
    const uint32_t n = std::min(left, chunk);
    PacketWriter w(request, sizeof request, command);
    // The last mark replaces the number when the rest fits one chunk. The comparison must stay
    // strict: with 4000 bytes left in two chunks of 2000, the second chunk is full and still has
    // to be marked as last, or the controller would never see an end.
    w.put(type).put(left > chunk ? k : kSeqLast).put(static_cast<uint16_t>(n)).bytes(data + done, n);
    // The bytes count as done only after their exchange has succeeded. A failure ends the download
    // at once, and the destructor of the progress scope resets the figure.
    if (const int rc = send_packet(c, w, reply)) return rc;
    done += n;
  }
  return PAX_OK;
}

// The headed program file's checks: length, CRC of its text, the controller it is for.
int check_headed(uint16_t c, const uint8_t* data, uint32_t size) {
  // At least one byte must follow the head. This also keeps the subtraction below from wrapping
  // and the reads at offsets 0 to 19 inside the data.
  if (size <= kHeadedHead) return PAX_ERR_FILE_CHECK;
  const uint8_t* text = data + kHeadedHead;
  const size_t room = size - kHeadedHead;
  // The CRC covers the text up to the first NUL, or up to the end of the data when there is none.
  // The search is bounded because the text need not be terminated.
  const void* nul = std::memchr(text, 0, room);
  const size_t text_len = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - text) : room;
  uint16_t crc = 0;
  if (!image_crc(text, text_len, crc)) return PAX_ERR_ARG;
  if (crc != le16(data + kHeadedCrcAt)) return PAX_ERR_FILE_CHECK;
  uint32_t hardware_id = 0;
  // The controller is asked only after the CRC has matched, so a damaged file costs no exchange.
  if (const int rc = RVPAXGetHardwareId(c, &hardware_id)) return rc;
  return leading_decimal(data, kHeadedIdField) == int64_t{hardware_id} ? PAX_OK : PAX_ERR_WRONG_CONTROLLER;
}

int down_mem_program_file(uint16_t c, uint16_t command, const uint8_t* data, uint32_t size, const char* name,
                          uint16_t file_type) {
  if (open_connection(c) == nullptr) return PAX_ERR_NO_CONNECTION;
  if (data == nullptr || size == 0) return PAX_ERR_ARG;
  // The head checks apply to type 222 alone; other types go out unchanged, head bytes included.
  if (file_type != kTypeHeaded) return down_mem_file(c, command, data, size, name, file_type);
  if (const int rc = check_headed(c, data, size)) return rc;
  // The 20 bytes of the head serve the host-side checks and are not sent. A file of 1020 bytes is
  // announced and sent as 1000.
  return down_mem_file(c, command, data + kHeadedHead, size - static_cast<uint32_t>(kHeadedHead), name, kTypeHeaded);
}

// Usable length of a combined image: the trailer, when its mark is there, must carry the
// CRC of all bytes before it (12 otherwise).
int combined_usable_length(const std::vector<uint8_t>& image, int64_t& usable) {
  const size_t size = image.size();
  usable = static_cast<int64_t>(size);
  // An image this short cannot hold a trailer. Returning early also keeps the pointer and the
  // subtractions below from going under the start; the caller then refuses any image shorter than
  // its 10-byte head.
  if (size <= kTrailer) return PAX_OK;
  const uint8_t* tail = image.data() + size - kTrailer;
  if (std::memcmp(tail, kTrailerMark, sizeof kTrailerMark) != 0) {
    // The usable length is always 6 less than the bytes that belong to the image, and the caller
    // takes off another 4, which together make up the 10-byte head. For 100 bytes without a
    // trailer this gives 94, and with a part one of 40 the caller finds 94 - 40 - 4 = 50 bytes for
    // part two.
    usable = static_cast<int64_t>(size - kTrailer);
    return PAX_OK;
  }
  uint16_t crc = 0;
  if (!image_crc(image.data(), size - kTrailer, crc) || crc != le16(tail + sizeof kTrailerMark)) {
    return PAX_ERR_FILE_CHECK;
  }
  // Here 6 bytes go for the trailer and 6 as in the case without one. The same 100-byte image with
  // its trailer has 106 bytes and again yields 94, so the caller needs just one formula.
  usable = static_cast<int64_t>(size) - 2 * static_cast<int64_t>(kTrailer);
  return PAX_OK;
}

// The result depends on the card record of this connection, so it must be chosen after the
// connection number has been checked. The returned texts are literals and need no release.
const char* control_program_name(uint16_t c) {
  switch (card(c).bus_kind) {
    case 1:
      return "pax_etc_control";
    case 2:
      return "pax_rtex_control";
    default:
      return "pax_control";
  }
}

// The combined image: the controller program and the program runtime library in one file.
// Every length is checked against the file before anything is sent.
int down_combined(uint16_t c, const char* path) {
  std::vector<uint8_t> image;
  if (const int rc = read_host_file(path, image)) return rc;
  int64_t usable = 0;
  if (const int rc = combined_usable_length(image, usable)) return rc;
  // Ensures that the model number field and the part-one length can be read. It has to stand
  // before the first access to the head.
  if (image.size() < kCombinedHead) return PAX_ERR_FILE_CHECK;
  const auto part_one = static_cast<int32_t>(le32(image.data() + kPartOneLenAt));
  // The arithmetic runs in 64 bits, so neither a negative part-one length nor one near the 32-bit
  // limit can overflow before the test below rejects it.
  const int64_t part_two = usable - part_one - 4;
  if (part_one < 0 || part_one + int64_t{kCombinedHead} > static_cast<int64_t>(image.size()) || part_two < 0) {
    return PAX_ERR_FILE_CHECK;
  }
  uint32_t soft_id = 0;
  if (const int rc = RVPAXGetSoftwareId(c, &soft_id)) return rc;
  // The text in the image is decimal while the id is packed in bits, so both sides are brought to
  // a plain number first. An image for another model is refused with nothing sent.
  if (leading_decimal(image.data(), kModelField) != model_number(soft_id)) return PAX_ERR_WRONG_CONTROLLER;

  const uint8_t* first = image.data() + kCombinedHead;
  // The parts are two complete downloads, each with its own opening packet and numbering. The
  // second starts only if the first succeeded; if it then fails, part one has already been
  // transferred.
  const int rc = down_mem_file(c, kCmdProgramDown, first, static_cast<uint32_t>(part_one), control_program_name(c),
                               kTypeCombined);
  if (rc != PAX_OK) return rc;
  return down_mem_file(c, kCmdProgramDown, first + part_one, static_cast<uint32_t>(part_two), kRuntimeLibraryName,
                       kTypeCombined);
}

// Firmware payloads are stored with their 4-bit halves exchanged, kind 5 also shifted by one.
void restore_firmware(uint8_t* p, size_t n, bool shifted) {
  for (size_t i = 0; i < n; ++i) {
    // For kind 5 the subtraction must come before the halves are exchanged. A stored 0x13 becomes
    // 0x12 and then 0x21; as kind 4 it becomes 0x31. The cast makes a stored 0x00 wrap to 0xFF.
    const auto b = static_cast<uint8_t>(shifted ? p[i] - 1 : p[i]);
    p[i] = static_cast<uint8_t>(b << 4 | b >> 4);
  }
}

// Both firmware forms: the first skips a block of length A behind the head and sends the
// payload of length B; the second sends the payload of length A that follows the head.
int down_firmware(uint16_t c, const char* path, bool second_form) {
  if (open_connection(c) == nullptr) return PAX_ERR_NO_CONNECTION;
  std::vector<uint8_t> image;
  if (const int rc = read_host_file(path, image)) return rc;
  // Guards the reads of all head fields, the furthest of which ends at byte 20.
  if (image.size() < kFirmwareHead) return PAX_ERR_FILE_CHECK;
  const uint32_t len_a = le32(image.data() + kFirmwareLenAAt);
  const uint32_t len_b = le32(image.data() + kFirmwareLenBAt);
  // Both lengths and the head must account for the file exactly. The sum is taken in 64 bits, so
  // two huge lengths cannot wrap round to a matching size. This equality is what keeps the payload
  // pointer and length below inside the image.
  if (uint64_t{len_a} + len_b + kFirmwareHead != image.size()) return PAX_ERR_FILE_CHECK;
  uint32_t hardware_id = 0;
  if (const int rc = RVPAXGetHardwareId(c, &hardware_id)) return rc;
  if (le32(image.data() + kFirmwareIdAt) != hardware_id) return PAX_ERR_WRONG_CONTROLLER;
  const uint32_t kind = le32(image.data() + kFirmwareKindAt);
  if (kind != kFirmwarePlainKind && kind != kFirmwareShiftedKind) return PAX_ERR_FILE_CHECK;

  // With A = 100 and B = 5000 the file has 5128 bytes. The first form sends 5000 bytes from offset
  // 128, the second sends 100 bytes from offset 28.
  uint8_t* payload = image.data() + kFirmwareHead + (second_form ? 0 : len_a);
  const uint32_t len = second_form ? len_a : len_b;
  // Works in place on the image just read, so it must run once only: a second pass would exchange
  // the halves back. All checks are done by now, and the block that is not sent stays as stored.
  restore_firmware(payload, len, kind == kFirmwareShiftedKind);
  return down_mem_file(c, second_form ? kCmdFirmware2 : kCmdFirmware, payload, len, nullptr, kTypeFirmware);
}

// ---- upload ----

int start_up_file(uint16_t c, uint16_t command, uint32_t* size, const char* name, uint16_t file_type) {
  // On success the controller has an upload open for this command and type. The caller has to
  // carry it on with up_data_phase or end it with send_abort, using the same two values.
  if (open_connection(c) == nullptr) return PAX_ERR_NO_CONNECTION;
  if (size == nullptr) return PAX_ERR_ARG;
  size_t name_len = 0;
  if (const int rc = controller_name(name, name_len)) return rc;
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  w.put(static_cast<uint8_t>(file_type)).put(uint16_t{0}).bytes(name, name_len).put(uint8_t{0});
  if (const int rc = send_packet(c, w, reply)) return rc;
  uint32_t announced = 0;
  // A reply too short to hold the size gives 503, and the caller's variable keeps its old value.
  if (!ReplyReader(reply).get(kUpSizeAt, announced)) return PAX_ERR_REPLY;
  *size = announced;
  return PAX_OK;
}

// Ends an upload the controller still thinks is running; its result changes nothing.
void send_abort(uint16_t c, uint16_t command, uint16_t file_type) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  // The abort looks like a request for a piece, but with the last mark in place of a piece number.
  // That is why up_data_phase must never ask for a piece with this number.
  w.put(static_cast<uint8_t>(file_type)).put(kSeqLast);
  send_packet(c, w, reply);
}

// Where the pieces of an upload go: the caller's area, or a host-file image that grows only
// as data arrives (so a lying size cannot make the library allocate it up front).
struct UpTarget {
  // Exactly one of area and image is set, and neither is owned. The capacity is the size of the
  // area, or the announced size for an image.
  uint8_t* area = nullptr;
  std::string* image = nullptr;
  uint32_t capacity = 0;

  // Does not check the capacity: up_data_phase must cut the piece to the room left first. For an
  // image the offset is ignored and the piece is appended, so pieces have to arrive in order and
  // without gaps.
  bool store(const uint8_t* piece, uint32_t n, uint32_t at) {
    if (area != nullptr) {
      std::memcpy(area + at, piece, n);
      return true;
    }
    try {
      image->append(reinterpret_cast<const char*>(piece), n);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
};

// The data phase: requests pieces 1, 2, ... until the controller marks the last one. Any
// reply that does not fit the protocol aborts the transfer with 503; more data than the
// target holds aborts it with 15 (the target keeps what fitted). received is set on 0 and 15.
int up_data_phase(uint16_t c, strModbusMConnect& conn, uint16_t command, uint16_t file_type, UpTarget& target,
                  uint32_t announced, uint32_t& received) {
  // Sends the abort and hands the given code back, so a failed abort cannot hide the reason for
  // stopping. It is also used with code 0, when the target is full and the upload has to be
  // closed.
  const auto fail = [&](int rc) {
    send_abort(c, command, file_type);
    return rc;
  };
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  ProgressScope progress(conn);
  uint32_t got = 0;
  for (uint16_t k = 1;; ++k) {
    progress.set(got, target.capacity);
    PacketWriter w(request, sizeof request, command);
    w.put(static_cast<uint8_t>(file_type)).put(k);
    // When the exchange itself fails, the function returns its code without sending an abort, and
    // the received count stays unset.
    if (const int rc = send_packet(c, w, reply)) return rc;

    const ReplyReader r(reply);
    uint16_t seq = 0;
    uint16_t n = 0;
    // The length is checked against the bytes that really arrived before the piece is touched, so
    // a reply cannot make the copy run past its own end.
    if (!r.get(kUpSeqAt, seq) || !r.get(kUpLenAt, n) || !r.has(kUpDataAt, n)) return fail(PAX_ERR_REPLY);
    const bool last = seq == kSeqLast;
    // A last piece may be empty, which lets a file end exactly on a piece boundary. Any other
    // piece must carry the number asked for and at least one byte, since empty pieces would keep
    // the loop going without progress.
    if ((!last && seq != k) || (!last && n == 0)) return fail(PAX_ERR_REPLY);
    const uint8_t* piece = reply + kUpDataAt;
    // The subtraction cannot wrap, because got never exceeds the capacity. With a 3000-byte buffer
    // and pieces of 2000, the second piece finds room for 1000: that much is stored, 3000 is
    // reported and the result is 15.
    if (n > target.capacity - got) {
      target.store(piece, target.capacity - got, got);
      received = target.capacity;
      return fail(PAX_ERR_BUFFER_SMALL);
    }
    if (!target.store(piece, n, got)) return fail(PAX_ERR_RESOURCE);
    got += n;
    // Must be tested before the full-target case below: a file that fills the target exactly with
    // its last piece has ended by itself and needs no abort.
    if (last) {
      received = got;
      return PAX_OK;
    }
    if (got == target.capacity) {
      received = got;
      // The target is full but no last mark has come. If more was announced, the data is
      // incomplete and the result is 15: a 4000-byte buffer for a 5000-byte file ends here after
      // two pieces of 2000. Otherwise everything expected has arrived and the result is 0.
      return fail(announced > got ? PAX_ERR_BUFFER_SMALL : PAX_OK);
    }
    // The next request would carry the abort mark as its sequence number.
    if (k == kSeqLast - 1) return fail(PAX_ERR_REPLY);
  }
}

// The second step after start_up_file, with the same command and type. The count is written only
// on 0 and 15, the two results for which the buffer holds a valid beginning of the file.
int continue_up_file_to_mem(uint16_t c, uint16_t command, uint8_t* buffer, uint32_t buffer_size, uint32_t* received,
                            uint16_t file_type) {
  strModbusMConnect* conn = open_connection(c);
  if (conn == nullptr) return PAX_ERR_NO_CONNECTION;
  if (buffer == nullptr || buffer_size == 0) return PAX_ERR_ARG;
  UpTarget target{buffer, nullptr, buffer_size};
  uint32_t got = 0;
  // The announced size is not known in this call, so the buffer size stands in for it. A buffer
  // filled exactly before the last mark therefore counts as success, while a piece that does not
  // fit still gives 15.
  const int rc = up_data_phase(c, *conn, command, file_type, target, buffer_size, got);
  if ((rc == PAX_OK || rc == PAX_ERR_BUFFER_SMALL) && received != nullptr) *received = got;
  return rc;
}

int up_file_to_mem(uint16_t c, uint16_t command, uint8_t* buffer, uint32_t buffer_size, const char* name,
                   uint32_t* size, uint16_t file_type) {
  strModbusMConnect* conn = open_connection(c);
  if (conn == nullptr) return PAX_ERR_NO_CONNECTION;
  // Checked before the opening packet, so a bad call leaves no transfer open on the controller.
  if (size == nullptr || buffer == nullptr || buffer_size == 0) return PAX_ERR_ARG;
  uint32_t announced = 0;
  if (const int rc = start_up_file(c, command, &announced, name, file_type)) return rc;
  *size = announced;
  // Nothing is to be fetched, but the opening has been accepted, so the upload still has to be
  // closed. The caller sees size 0 and success.
  if (announced == 0) {
    send_abort(c, command, file_type);
    return PAX_OK;
  }
  UpTarget target{buffer, nullptr, buffer_size};
  uint32_t got = 0;
  const int rc = up_data_phase(c, *conn, command, file_type, target, announced, got);
  // Replaces the announced size with the bytes actually stored. After other errors of the data
  // phase the caller still finds the announced size here.
  if (rc == PAX_OK || rc == PAX_ERR_BUFFER_SMALL) *size = got;
  return rc;
}

// Upload into a host file: the file is replaced only once every announced byte arrived.
int up_file(uint16_t c, uint16_t command, const char* path, const char* name, uint16_t file_type) {
  strModbusMConnect* conn = open_connection(c);
  if (conn == nullptr) return PAX_ERR_NO_CONNECTION;
  if (path == nullptr) return PAX_ERR_ARG;
  uint32_t announced = 0;
  if (const int rc = start_up_file(c, command, &announced, name, file_type)) return rc;
  std::string image;
  // An empty file needs no data phase, only the abort that closes the upload. The empty image
  // still goes on to replace_file, so the host file ends up empty.
  if (announced == 0) {
    send_abort(c, command, file_type);
  } else {
    try {
      image.reserve(std::min<size_t>(announced, kUpReserveMax));
    } catch (const std::bad_alloc&) {
      // The opening has already succeeded at this point, so even a purely local failure must tell
      // the controller to stop.
      send_abort(c, command, file_type);
      return PAX_ERR_RESOURCE;
    }
    // The capacity equals the announced size, so the image can never grow beyond it, however much
    // the controller sends.
    UpTarget target{nullptr, &image, announced};
    uint32_t got = 0;
    if (const int rc = up_data_phase(c, *conn, command, file_type, target, announced, got)) return rc;
    // The controller may mark a last piece before all bytes have come, which the data phase
    // accepts. Writing such an image would replace a good file with a shortened one.
    if (got < announced) return PAX_ERR_REPLY;
  }
  // A file that cannot be created is a bad path (2); one that could not be written whole is
  // a resource failure (6). Either way the old file, if any, is untouched.
  bool write_failed = false;
  if (replace_file(path, image, &write_failed)) return PAX_OK;
  return write_failed ? PAX_ERR_RESOURCE : PAX_ERR_ARG;
}

// ---- listing, deletion ----

constexpr size_t kListValueAt = 10;
constexpr size_t kListNameAt = 14;

// Either output may be null when the caller does not want it. Both are written only after the
// reply has passed its check, so a failure leaves them as they were.
int list_file(uint16_t c, uint16_t command, int16_t position, char* name, int32_t* value) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, command);
  w.put(position);
  if (const int rc = send_packet(c, w, reply)) return rc;
  const ReplyReader r(reply);
  int32_t v = 0;
  // The zero-length test asks just that the reply reaches the start of the name. This keeps the
  // subtraction in the copy below from wrapping, while a reply without any name bytes is still
  // accepted.
  if (!r.get(kListValueAt, v) || !r.has(kListNameAt, 0)) return PAX_ERR_REPLY;
  if (value != nullptr) *value = v;
  if (name != nullptr) copy_cut(name, PAX_FILE_NAME_SIZE, reply + kListNameAt, r.size() - kListNameAt);
  return PAX_OK;
}

// Unlike in the transfer openings, the type is sent here as a full 16-bit value.
int delete_by_type(uint16_t c, uint16_t file_type) {
  uint8_t request[kPacketBuffer];
  uint8_t reply[kPacketBuffer];
  PacketWriter w(request, sizeof request, kCmdDeleteByType);
  w.put(file_type);
  return send_packet(c, w, reply);
}

// ---- USB disk ----

int udisk_list(uint16_t c, uint16_t command, char* name, int32_t* first, int32_t* second, uint16_t selector) {
  // One byte more than the reply may fill, so the name always ends inside the area.
  uint8_t area[kUdiskReply + 1] = {};
  // The selector travels as one byte, so only its low 8 bits have an effect.
  const auto sel = static_cast<uint8_t>(selector);
  uint16_t n = 0;
  const int rc = RVPAX_SendAndReceiveString(c, command, &sel, 1, area, kUdiskReply, &n);
  if (rc != PAX_OK) return rc;
  // The reply area holds two 32-bit values at offsets 0 and 4 and the name from offset 8, which
  // leaves 92 bytes for the name. The area starts zeroed, so bytes that the reply does not fill
  // read as 0.
  if (first != nullptr) std::memcpy(first, area, sizeof *first);
  if (second != nullptr) std::memcpy(second, area + 4, sizeof *second);
  if (name != nullptr) copy_cut(name, PAX_UDISK_NAME_SIZE, area + kUdiskNameAt, kUdiskReply - kUdiskNameAt);
  return PAX_OK;
}

int udisk_check_file(uint16_t c, const char* filename, int32_t* value, uint16_t selector) {
  uint8_t out[sizeof(int32_t)] = {};
  size_t len = 0;
  int rc = PAX_ERR_ARG;
  // A refused name leaves the result at 2 and nothing is sent, but the function still runs on to
  // write the output value.
  if (text_length(filename, kPacketBuffer, len)) {
    // Room for the selector byte, a text of up to kPacketBuffer characters and its NUL.
    uint8_t payload[kPacketBuffer + 2];
    payload[0] = static_cast<uint8_t>(selector);
    std::memcpy(payload + 1, filename, len + 1);
    uint16_t n = 0;
    rc = RVPAX_SendAndReceiveString(c, kCmdUdiskCheck, payload, static_cast<uint16_t>(len + 2), out, sizeof out, &n);
  }
  // Written on failure too. For a refused name the value is 0, because the output bytes start
  // zeroed; callers must look at the return code first.
  if (value != nullptr) std::memcpy(value, out, sizeof out);
  return rc;
}

int udisk_copy_file(uint16_t c, const char* source, const char* destination, uint16_t first, uint16_t second) {
  uint8_t payload[2 + kUdiskJoinedMax];
  payload[0] = static_cast<uint8_t>(first);
  payload[1] = static_cast<uint8_t>(second);
  size_t n = 0;
  // The names are written straight behind the two selector bytes, so a failed join returns before
  // anything is sent.
  if (const int rc = join_names(source, destination, reinterpret_cast<char*>(payload + 2), kUdiskJoinedMax, n)) {
    return rc;
  }
  return RVPAX_SendDataNMsg(c, kCmdUdiskCopy, payload, static_cast<uint16_t>(n + 2));
}

// The bytes belong to this function and are gone when it returns, so the callback must finish its
// work with the pointer before returning. It is not called when the file cannot be read.
template <class Fn>
int with_host_file(const char* path, Fn&& fn) {
  std::vector<uint8_t> data;
  if (const int rc = read_host_file(path, data)) return rc;
  return fn(data.data(), static_cast<uint32_t>(data.size()));
}

}  // namespace
}  // namespace pax::files

using namespace pax::files;
using pax::api_result;
using pax::kTraceSrc;
using pax::trace;
using pax::trace_text;

extern "C" {

// ---- command layer: download ----

PAX_API int RVPAX_DownMemFile(uint16_t connect_no, uint16_t command, const uint8_t* data, uint32_t size,
                              const char* name, uint16_t file_type) {
  return down_mem_file(connect_no, command, data, size, name, file_type);
}

PAX_API int RVPAX_DownFile(uint16_t connect_no, uint16_t command, const char* path, const char* name,
                           uint16_t file_type) {
  // Checked before the file is read, so a closed connection is reported even when the path is bad
  // too, and no large file is loaded in vain.
  if (pax::open_connection(connect_no) == nullptr) return PAX_ERR_NO_CONNECTION;
  return with_host_file(path, [&](const uint8_t* data, uint32_t size) {
    return down_mem_file(connect_no, command, data, size, name, file_type);
  });
}

PAX_API int RVPAXDownMemFile(uint16_t connect_no, const uint8_t* data, uint32_t size, const char* name,
                             uint16_t file_type) {
  return down_mem_file(connect_no, kCmdPlainDown, data, size, name, file_type);
}

PAX_API int RVPAXDownFile(uint16_t connect_no, const char* path, const char* name, uint16_t file_type) {
  return RVPAX_DownFile(connect_no, kCmdPlainDown, path, name, file_type);
}

PAX_API int RVPAX_DownMemProgramFile(uint16_t connect_no, uint16_t command, const uint8_t* data, uint32_t size,
                                     const char* name, uint16_t file_type) {
  return down_mem_program_file(connect_no, command, data, size, name, file_type);
}

PAX_API int RVPAXDownMemProgram(uint16_t connect_no, const uint8_t* data, uint32_t size, const char* name,
                                uint16_t file_type) {
  return down_mem_program_file(connect_no, kCmdProgramDown, data, size, name, file_type);
}

PAX_API int RVPAXDownSafeProgram(uint16_t connect_no, const uint8_t* data, uint32_t size, const char* name,
                                 uint16_t file_type) {
  return down_mem_program_file(connect_no, kCmdSafeProgramDown, data, size, name, file_type);
}

PAX_API int RVPAXDownProgram(uint16_t connect_no, const char* path, const char* name, uint16_t file_type) {
  // The combined image reads the card record, so the number is checked first.
  if (pax::open_connection(connect_no) == nullptr) return PAX_ERR_NO_CONNECTION;
  // For a combined image the caller's controller name is not used: the two parts go under fixed
  // names, the first chosen by the bus kind of the card.
  if (file_type == kTypeCombined) return down_combined(connect_no, path);
  return with_host_file(path, [&](const uint8_t* data, uint32_t size) {
    return down_mem_program_file(connect_no, kCmdProgramDown, data, size, name, file_type);
  });
}

PAX_API int RVPAXDownProgramToRamAndRun(uint16_t connect_no, const char* path, uint16_t file_type) {
  if (pax::open_connection(connect_no) == nullptr) return PAX_ERR_NO_CONNECTION;
  return with_host_file(path, [&](const uint8_t* data, uint32_t size) {
    // No name is passed, so the opening packet carries an empty one. The checks for the headed
    // type still apply.
    return down_mem_program_file(connect_no, kCmdRamAndRun, data, size, nullptr, file_type);
  });
}

PAX_API int RVPAXDownMemProgramToRamAndRun(uint16_t connect_no, const uint8_t* data, uint32_t size,
                                           uint16_t file_type) {
  return down_mem_program_file(connect_no, kCmdRamAndRun, data, size, nullptr, file_type);
}

PAX_API int RVPAXDownFirmWare(uint16_t connect_no, const char* path) { return down_firmware(connect_no, path, false); }
PAX_API int RVPAXDownFirmWare2(uint16_t connect_no, const char* path) { return down_firmware(connect_no, path, true); }

// ---- command layer: upload ----

PAX_API int RVPAX_StartUpFile(uint16_t connect_no, uint16_t command, uint32_t* size, const char* name,
                              uint16_t file_type) {
  return start_up_file(connect_no, command, size, name, file_type);
}

PAX_API int RVPAX_ContinueUpFileToMem(uint16_t connect_no, uint16_t command, uint8_t* buffer, uint32_t buffer_size,
                                      uint32_t* received, uint16_t file_type) {
  return continue_up_file_to_mem(connect_no, command, buffer, buffer_size, received, file_type);
}

PAX_API int RVPAX_UpFile(uint16_t connect_no, uint16_t command, const char* path, const char* name,
                         uint16_t file_type) {
  return up_file(connect_no, command, path, name, file_type);
}

PAX_API int RVPAX_UpFileToMem(uint16_t connect_no, uint16_t command, uint8_t* buffer, uint32_t buffer_size,
                              const char* name, uint32_t* size, uint16_t file_type) {
  return up_file_to_mem(connect_no, command, buffer, buffer_size, name, size, file_type);
}

PAX_API int RVPAXUpProgram(uint16_t connect_no, const char* path, const char* name, uint16_t file_type) {
  return up_file(connect_no, kCmdProgramUp, path, name, file_type);
}

PAX_API int RVPAXUpProgramToMem(uint16_t connect_no, uint8_t* buffer, uint32_t buffer_size, const char* name,
                                uint32_t* size, uint16_t file_type) {
  return up_file_to_mem(connect_no, kCmdProgramUp, buffer, buffer_size, name, size, file_type);
}

PAX_API int RVPAXUpFile(uint16_t connect_no, const char* path, const char* name, uint16_t file_type) {
  return up_file(connect_no, kCmdPlainUp, path, name, file_type);
}

PAX_API int RVPAXUpFileToMem(uint16_t connect_no, uint8_t* buffer, uint32_t buffer_size, const char* name,
                             uint32_t* size, uint16_t file_type) {
  return up_file_to_mem(connect_no, kCmdPlainUp, buffer, buffer_size, name, size, file_type);
}

// ---- command layer: listing, deletion ----

PAX_API int RVPAX_ListFile(uint16_t connect_no, uint16_t command, int16_t position, char* name, int32_t* value) {
  return list_file(connect_no, command, position, name, value);
}
// Starts a listing; the calls for the next entry follow on from it. Program files and other files
// are listed under different commands.
PAX_API int RVPAXFindFirstProgramFile(uint16_t connect_no, char* name, int32_t* value) {
  return list_file(connect_no, kCmdListProgram, kListFirst, name, value);
}
PAX_API int RVPAXFindNextProgramFile(uint16_t connect_no, char* name, int32_t* value) {
  return list_file(connect_no, kCmdListProgram, kListNext, name, value);
}
PAX_API int RVPAXGetCurProgramFile(uint16_t connect_no, char* name, int32_t* value) {
  return list_file(connect_no, kCmdListProgram, kListCurrent, name, value);
}
PAX_API int RVPAXFindFirstFile(uint16_t connect_no, char* name, int32_t* value) {
  return list_file(connect_no, kCmdListFile, kListFirst, name, value);
}
PAX_API int RVPAXFindNextFile(uint16_t connect_no, char* name, int32_t* value) {
  return list_file(connect_no, kCmdListFile, kListNext, name, value);
}
PAX_API int RVPAX_delete_file(uint16_t connect_no, uint16_t file_type) { return delete_by_type(connect_no, file_type); }

// ---- public calls ----

PAX_API uint16_t pax_download_file(uint16_t ConnectNo, const char* pfilename, const char* pfilenameinControl,
                                   uint16_t filetype) {
  // The number is checked before the command layer is entered. Both outcomes pass through one
  // code, so a refused call is traced like any other.
  const int rc = pax::bad_connect(ConnectNo) ? PAX_ERR_NO_CONNECTION
                                             : RVPAXDownProgram(ConnectNo, pfilename, pfilenameinControl, filetype);
  trace(rc, "%s,L:%u,pax_download_file: ConnectNo:%d,pfilename:%s\r\n", kTraceSrc, __LINE__, ConnectNo,
        trace_text(pfilename));
  return api_result(rc);
}

PAX_API uint16_t pax_download_memfile(uint16_t ConnectNo, const char* pbuffer, uint32_t buffsize,
                                      const char* pfilenameinControl, uint16_t filetype) {
  if (pax::bad_connect(ConnectNo)) return PAX_ERR_NO_CONNECTION;
  return api_result(RVPAXDownMemProgram(ConnectNo, reinterpret_cast<const uint8_t*>(pbuffer), buffsize,
                                        pfilenameinControl, filetype));
}

PAX_API uint16_t pax_download_file_to_ram(uint16_t ConnectNo, const char* pfilename, uint16_t filetype) {
  const int rc = pax::bad_connect(ConnectNo) ? PAX_ERR_NO_CONNECTION
                                             : RVPAXDownProgramToRamAndRun(ConnectNo, pfilename, filetype);
  trace(rc, "%s,L:%u,pax_download_file_to_ram: ConnectNo:%d,pfilename:%s\r\n", kTraceSrc, __LINE__, ConnectNo,
        trace_text(pfilename));
  return api_result(rc);
}

PAX_API uint16_t pax_download_memfile_to_ram(uint16_t ConnectNo, const char* pbuffer, uint32_t buffsize,
                                             uint16_t filetype) {
  const int rc = pax::bad_connect(ConnectNo)
                     ? PAX_ERR_NO_CONNECTION
                     : RVPAXDownMemProgramToRamAndRun(ConnectNo, reinterpret_cast<const uint8_t*>(pbuffer), buffsize,
                                                      filetype);
  trace(rc, "%s,L:%u,pax_download_memfile_to_ram: ConnectNo:%d\r\n", kTraceSrc, __LINE__, ConnectNo);
  return api_result(rc);
}

PAX_API uint16_t pax_upload_file(uint16_t ConnectNo, const char* pfilename, const char* pfilenameinControl,
                                 uint16_t filetype) {
  const int rc = pax::bad_connect(ConnectNo) ? PAX_ERR_NO_CONNECTION
                                             : RVPAXUpProgram(ConnectNo, pfilename, pfilenameinControl, filetype);
  trace(rc, "%s,L:%u,pax_upload_file: ConnectNo:%d,pfilename:%s,pfilenameinControl:%s,iret:%d\r\n", kTraceSrc,
        __LINE__, ConnectNo, trace_text(pfilename), trace_text(pfilenameinControl), rc);
  return api_result(rc);
}

// The caller's size variable is required and receives the stored byte count on success. On result
// 15 it holds the buffer size, and the buffer holds the beginning of the file.
PAX_API uint16_t pax_upload_memfile(uint16_t ConnectNo, char* pbuffer, uint32_t buffsize,
                                    const char* pfilenameinControl, uint32_t* puifilesize, uint16_t filetype) {
  const int rc = pax::bad_connect(ConnectNo)
                     ? PAX_ERR_NO_CONNECTION
                     : RVPAXUpProgramToMem(ConnectNo, reinterpret_cast<uint8_t*>(pbuffer), buffsize,
                                           pfilenameinControl, puifilesize, filetype);
  trace(rc, "%s,L:%u,pax_upload_memfile: ConnectNo:%d,pfilenameinControl:%s,iret:%d\r\n", kTraceSrc, __LINE__,
        ConnectNo, trace_text(pfilenameinControl), rc);
  return api_result(rc);
}

PAX_API uint16_t pax_delete_file(uint16_t CardNo, uint16_t FileType) {
  const int rc = RVPAX_delete_file(CardNo, FileType);
  trace(rc, "%s,L:%u,pax_delete_file:CardNo:%d,FileType%d,return:%d\r\n", kTraceSrc, __LINE__, CardNo, FileType, rc);
  return api_result(rc);
}

// Kept as an entry point that ignores its arguments and reports the call as obsolete without
// contacting the controller.
PAX_API uint16_t pax_download_configfile(uint16_t, const char*) { return PAX_ERR_OBSOLETE; }
PAX_API uint16_t pax_download_firmware(uint16_t, const char*) { return PAX_ERR_OBSOLETE; }

PAX_API uint16_t pax_udisk_get_state(uint16_t ConnectNo, int16_t* state) {
  uint8_t value = 0;
  const int rc = RVPAX_SendGetData8Msg(ConnectNo, kCmdUdiskState, &value);
  // The state arrives as an unsigned byte, so the caller gets 0 to 255 and never a negative value.
  // On failure the variable is left as it was.
  if (rc == PAX_OK && state != nullptr) *state = value;
  return api_result(rc);
}

PAX_API uint16_t pax_udisk_check_file(uint16_t ConnectNo, const char* filename, int32_t* value, uint16_t selector) {
  return api_result(udisk_check_file(ConnectNo, filename, value, selector));
}

PAX_API uint16_t pax_udisk_get_first_file(uint16_t ConnectNo, char* filename, int32_t* first, int32_t* second,
                                          uint16_t selector) {
  return api_result(udisk_list(ConnectNo, kCmdUdiskFirst, filename, first, second, selector));
}

PAX_API uint16_t pax_udisk_get_next_file(uint16_t ConnectNo, char* filename, int32_t* first, int32_t* second,
                                         uint16_t selector) {
  return api_result(udisk_list(ConnectNo, kCmdUdiskNext, filename, first, second, selector));
}

PAX_API uint16_t pax_udisk_copy_file(uint16_t ConnectNo, const char* SrcFileName, const char* DstFileName,
                                     uint16_t SrcSelector, uint16_t DstSelector) {
  return api_result(udisk_copy_file(ConnectNo, SrcFileName, DstFileName, SrcSelector, DstSelector));
}

}  // extern "C"
