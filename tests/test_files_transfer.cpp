// File transfer through the fake controller: chunking, sequence numbers and progress of a
// download; the upload data phase with its abort rules; host files written whole or not at
// all; listing, deletion and the USB disk calls.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "test_files_helpers.h"

namespace paxtest {
namespace {

// Drives file downloads, uploads, listing, deletion and USB disk calls against a scripted fake
// controller, and checks both the return codes and the exact packets sent. A test installs
// handlers for a command number, makes the library call, then reads the recorded requests back
// from the fake. One-shot handlers are used up in order before the standing handler of the same
// command, which is how a failure is placed at a chosen step. Progress is sampled inside the
// handlers, while the caller waits for its reply. Calls refused for their arguments are expected
// to leave the request list empty.
constexpr uint16_t kPlainDown = 99;
constexpr uint16_t kPlainUp = 100;
constexpr uint16_t kProgramUp = 306;
// Marks the final data packet of a download and the final piece of an upload. In an upload request
// the same value is the abort, so it can never serve as an ordinary sequence number.
constexpr uint16_t kLast = 0xFFFF;

// The fields of one download data packet's payload.
struct DataPacket {
  uint8_t type;
  uint16_t seq;
  uint16_t len;
  Bytes data;
};

// Splits a payload into type at byte 0, sequence at 1, length at 3 and data from 5. The two-byte
// fields sit at odd offsets, hence memcpy. A payload below five bytes gives an all-zero packet,
// which then fails the caller's comparisons.
DataPacket parse_data(const Bytes& p) {
  DataPacket d{};
  if (p.size() < 5) return d;
  d.type = p[0];
  std::memcpy(&d.seq, &p[1], 2);
  std::memcpy(&d.len, &p[3], 2);
  d.data.assign(p.begin() + 5, p.end());
  return d;
}

// Reads the sequence number that follows the type byte. The opening request carries 0 there, and a
// payload too short to hold the field also gives 0.
uint16_t seq_of(const Bytes& upload_request) {
  uint16_t seq = 0;
  if (upload_request.size() >= 3) std::memcpy(&seq, &upload_request[1], 2);
  return seq;
}

using TransferTest = FilesTest;

// ---- download ----

struct DownRow {
  uint32_t size;
  std::vector<uint16_t> lens;
  std::vector<uint16_t> seqs;
};

// Walks the chunk boundaries at 2000 bytes. Each row lists the expected data packets, not counting
// the opening one.
TEST_F(TransferTest, DownloadChunksSequencesAndProgressOverTcp) {
  // Sequences count from 1 and the final packet carries the mark in place of its number: 4001
  // bytes go out as 2000, 2000 and 1 with sequences 1, 2 and 0xFFFF. An exact multiple such as
  // 4000 ends on a full chunk, with no empty packet after it.
  const DownRow rows[] = {
      {1, {1}, {kLast}},
      {1999, {1999}, {kLast}},
      {2000, {2000}, {kLast}},
      {2001, {2000, 1}, {1, kLast}},
      {4000, {2000, 2000}, {1, kLast}},
      {4001, {2000, 2000, 1}, {1, 2, kLast}},
      {10000, {2000, 2000, 2000, 2000, 2000}, {1, 2, 3, 4, kLast}},
  };
  for (const DownRow& row : rows) {
    SCOPED_TRACE(row.size);
    fake.clear_requests();
    std::mutex m;
    std::vector<float> seen;  // progress as another thread sees it while each packet is in flight
    // Installed anew for each row, because the handler refers to that row's own mutex and sample
    // list.
    fake.on(kPlainDown, [&](const Request& r) {
      std::lock_guard lock(m);
      seen.push_back(progress());
      return reply_ok(r);
    });
    const Bytes data = pattern(row.size);
    // The type argument is 0x105 but only its low byte, 5, is expected in the packets.
    ASSERT_EQ(RVPAXDownMemFile(kConn, data.data(), row.size, "prog.bas", 0x105), 0);

    const auto reqs = fake.requests_for(kPlainDown);
    ASSERT_EQ(reqs.size(), row.lens.size() + 1);
    // The length field covers what follows it: four bytes of file size, eight of name and one NUL,
    // 13 in all.
    const Bytes opening = cat(le(uint8_t{5}, uint16_t{0}, uint16_t{8 + 5}, row.size), text_bytes(std::string("prog.bas") + '\0'));
    EXPECT_EQ(unstamped(reqs[0].packet), packet(kPlainDown, opening));
    std::lock_guard lock(m);
    ASSERT_EQ(seen.size(), reqs.size());
    EXPECT_EQ(seen[0], 0.0f);
    size_t done = 0;
    for (size_t i = 0; i < row.lens.size(); ++i) {
      const DataPacket d = parse_data(reqs[i + 1].payload());
      // Eleven bytes come before the data: six of packet header and five of type, sequence and
      // length.
      EXPECT_EQ(reqs[i + 1].packet.size(), 11u + row.lens[i]);
      EXPECT_EQ(d.type, 5);
      EXPECT_EQ(d.seq, row.seqs[i]);
      EXPECT_EQ(d.len, row.lens[i]);
      EXPECT_EQ(d.data, Bytes(data.begin() + static_cast<long>(done), data.begin() + static_cast<long>(done + row.lens[i])));
      // The sample for a packet excludes that packet's own bytes. For 4001 bytes the data packets
      // see 0, 2000/4001 and 4000/4001.
      EXPECT_FLOAT_EQ(seen[i + 1], static_cast<float>(done) / static_cast<float>(row.size));
      done += row.lens[i];
    }
    // The figure returns to 0 after a completed transfer, so 1.0 is not what a later reader sees.
    EXPECT_EQ(progress(), 0.0f);
  }
}

// Covers the smallest opening packet, the argument limits and the largest size accepted.
TEST_F(TransferTest, DownloadOpeningWithoutNameAndTheRefusals) {
  const Bytes one{0x42};
  ASSERT_EQ(RVPAXDownMemFile(kConn, one.data(), 1, nullptr, 2), 0);
  const auto reqs = fake.requests_for(kPlainDown);
  ASSERT_EQ(reqs.size(), 2u);
  // A null name travels as a lone NUL, so the length field is 4 + 1 = 5 and the packet is 6 + 5 +
  // 5 = 16 bytes.
  EXPECT_EQ(unstamped(reqs[0].packet), packet(kPlainDown, le(uint8_t{2}, uint16_t{0}, uint16_t{5}, uint32_t{1}, uint8_t{0})));
  EXPECT_EQ(reqs[0].packet.size(), 16u);

  fake.clear_requests();
  const std::string name1024(1024, 'n');
  const std::string name1025(1025, 'n');
  Bytes chunk = pattern(2000);
  // Names may have up to 1024 characters. This one is a single character too long and gives 13,
  // while the 1024-character name is accepted further down.
  EXPECT_EQ(RVPAXDownMemFile(kConn, chunk.data(), 10, name1025.c_str(), 1), 13);
  EXPECT_EQ(RVPAXDownMemFile(kConn, nullptr, 10, "a", 1), 2);
  EXPECT_EQ(RVPAXDownMemFile(kConn, chunk.data(), 0, "a", 1), 2);
  // 65535 data packets is the most the sequence numbers can count; the refusal comes
  // before the opening packet (the data beyond the first chunk is never read).
  EXPECT_EQ(RVPAXDownMemFile(kConn, chunk.data(), 2000u * 65535u + 1u, "a", 1), 2);
  EXPECT_EQ(RVPAXDownMemFile(255, chunk.data(), 10, "a", 1), 9);
  EXPECT_TRUE(fake.requests().empty());

  // The largest file is accepted; a controller error on its first data packet ends it.
  fake.once(kPlainDown, [](const Request& r) { return reply_ok(r); });
  // The one-shot handler above accepts the opening, so this standing one meets the first data
  // packet.
  fake.on(kPlainDown, [](const Request& r) { return reply(r, 7); });
  // The buffer holds only 2000 bytes although 131,070,000 are claimed. The error on the first data
  // packet is what keeps the call from reading past it, so the handlers must not accept that
  // packet.
  EXPECT_EQ(RVPAXDownMemFile(kConn, chunk.data(), 2000u * 65535u, name1024.c_str(), 1), 7);
  const auto sent = fake.requests_for(kPlainDown);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].packet.size(), 16u + 1024u);
  // The first packet of a longer file carries 1, not the final mark.
  EXPECT_EQ(parse_data(sent[1].payload()).seq, 1);
  EXPECT_EQ(progress(), 0.0f);
}

TEST_F(TransferTest, DownloadFailuresStopTheTransferAndResetProgress) {
  const Bytes data = pattern(5000);
  // Refused opening: no data phase, the progress figure is not touched.
  set_progress(0.5f);
  fake.on(kPlainDown, [](const Request& r) { return reply(r, 17); });
  EXPECT_EQ(RVPAXDownMemFile(kConn, data.data(), 5000, "x", 1), 17);
  // Only the opening was sent. The 0.5 set beforehand must survive, since progress belongs to the
  // data phase that never began.
  EXPECT_EQ(fake.requests_for(kPlainDown).size(), 1u);
  EXPECT_EQ(progress(), 0.5f);

  // Refused second data packet: nothing after it, progress back to 0.
  fake.clear_requests();
  fake.once(kPlainDown, [](const Request& r) { return reply_ok(r); });
  // Two one-shot replies accept the opening and the first chunk, so the third request, bytes 2000
  // to 3999, is the one refused with 33.
  fake.once(kPlainDown, [](const Request& r) { return reply_ok(r); });
  fake.on(kPlainDown, [](const Request& r) { return reply(r, 33); });
  EXPECT_EQ(RVPAXDownMemFile(kConn, data.data(), 5000, "x", 1), 33);
  EXPECT_EQ(fake.requests_for(kPlainDown).size(), 3u);
  EXPECT_EQ(progress(), 0.0f);
}

TEST_F(TransferTest, DownloadFromHostFile) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const Bytes data = pattern(2500, 9);
  write_file(dir.file("f.bin"), data);
  ASSERT_EQ(RVPAXDownFile(kConn, dir.file("f.bin").c_str(), "f", 4), 0);
  const auto reqs = fake.requests_for(kPlainDown);
  // 2500 bytes need the opening plus chunks of 2000 and 500.
  ASSERT_EQ(reqs.size(), 3u);
  Bytes sent;
  for (size_t i = 1; i < reqs.size(); ++i) {
    const Bytes d = parse_data(reqs[i].payload()).data;
    sent.insert(sent.end(), d.begin(), d.end());
  }
  // Joining the chunks in order must give back the host file byte for byte.
  EXPECT_EQ(sent, data);

  fake.clear_requests();
  EXPECT_EQ(RVPAXDownFile(kConn, dir.file("missing").c_str(), "f", 4), 2);
  EXPECT_EQ(RVPAXDownFile(kConn, dir.file("").c_str(), "f", 4), 2);  // a directory
  EXPECT_EQ(RVPAXDownFile(kConn, nullptr, "f", 4), 2);
  write_file(dir.file("empty"), {});
  EXPECT_EQ(RVPAXDownFile(kConn, dir.file("empty").c_str(), "f", 4), 2);
  // 4 GiB or more cannot be described by the opening packet (a sparse file, nothing is read).
  {
    std::ofstream big(dir.file("big"), std::ios::binary);
  }
  // 4294967296 bytes is one more than the four-byte size field can express.
  ASSERT_EQ(truncate(dir.file("big").c_str(), off_t{1} << 32), 0);
  EXPECT_EQ(RVPAXDownFile(kConn, dir.file("big").c_str(), "f", 4), 2);
  EXPECT_TRUE(fake.requests().empty());
}

// A named pipe is no file to send: refused at once, not waited on until a writer comes.
TEST_F(TransferTest, DownloadOfANamedPipeIsRefusedWithoutWaiting) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  using Call = int (*)(const std::string&);
  // The three lambdas capture nothing, so they convert to plain function pointers and can share
  // one loop.
  const Call calls[] = {
      [](const std::string& p) { return RVPAXDownFile(kConn, p.c_str(), "f", 4); },
      [](const std::string& p) { return RVPAXDownProgram(kConn, p.c_str(), "f", 3); },
      [](const std::string& p) { return RVPAXDownFirmWare(kConn, p.c_str()); },
  };
  for (const Call call : calls) {
    // Runs on its own thread so that a blocked call shows up as a timeout and not as a hung test.
    auto result = std::async(std::launch::async, call, fifo);
    if (result.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
      ADD_FAILURE() << "the call waits for a writer on the pipe";
      // Opening the write end releases a reader stuck in open. Without it result.get() would wait
      // for ever; O_NONBLOCK keeps this open from blocking in turn when no reader is there.
      const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets the call go on
      if (writer >= 0) close(writer);
    }
    EXPECT_EQ(result.get(), 2);
  }
  EXPECT_TRUE(fake.requests().empty());
}

// The file and memory variants must both use command 301 and send identical packets.
TEST_F(TransferTest, DownloadToRamAndRunSendsNoName) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const Bytes data = pattern(30);
  write_file(dir.file("ram.bas"), data);
  ASSERT_EQ(pax_download_file_to_ram(kConn, dir.file("ram.bas").c_str(), 6), 0);
  ASSERT_EQ(pax_download_memfile_to_ram(kConn, reinterpret_cast<const char*>(data.data()), 30, 6), 0);
  const auto reqs = fake.requests_for(301);
  ASSERT_EQ(reqs.size(), 4u);
  // Requests 0 and 2 are the two openings, each followed by its single data packet.
  for (size_t i : {0u, 2u}) {
    EXPECT_EQ(unstamped(reqs[i].packet), packet(301, le(uint8_t{6}, uint16_t{0}, uint16_t{5}, uint32_t{30}, uint8_t{0})));
    EXPECT_EQ(parse_data(reqs[i + 1].payload()).data, data);
  }
  EXPECT_EQ(pax_download_memfile_to_ram(kConn, nullptr, 30, 6), 2);
  EXPECT_EQ(pax_download_file_to_ram(255, dir.file("ram.bas").c_str(), 6), 9);
}

// ---- upload ----

struct Piece {
  uint16_t seq;
  Bytes data;
  int len_field = -1;  // -1: the data's length; -2: data is the whole reply payload
};

// Adds a scripted upload to the common fixture: the handlers feed the pieces and sample progress,
// and the test then reads back the sequence numbers the library asked for.
class UploadTest : public FilesTest {
 protected:
  // The opening reply announces `announced`; each piece answers one request in order;
  // anything after (the abort) gets result 0. Progress is sampled at every piece request.
  void script(uint16_t command, uint32_t announced, const std::vector<Piece>& pieces) {
    // The opening reply has a four-byte zero first and the announced size after it.
    fake.once(command, [announced](const Request& r) { return reply_ok(r, le(uint32_t{0}, announced)); });
    for (const Piece& p : pieces) {
      // The piece is captured by value because the handler runs after script() has returned and
      // its vector may be gone.
      fake.once(command, [this, p](const Request& r) {
        sample();
        if (p.len_field == -2) return reply_ok(r, p.data);
        // A negative len_field gives the true data length. Any other value is sent as it is, which
        // lets a row claim more bytes than it delivers.
        const auto len = static_cast<uint16_t>(p.len_field < 0 ? p.data.size() : p.len_field);
        return reply_ok(r, cat(le(p.seq, len), p.data));
      });
    }
    fake.on(command, [](const Request& r) { return reply_ok(r); });
  }
  void sample() {
    std::lock_guard lock(m_);
    seen_.push_back(progress());
  }
  std::vector<float> seen() {
    std::lock_guard lock(m_);
    return seen_;
  }
  // Lists the sequence numbers requested for a command in sending order, starting with the
  // opening's 0.
  std::vector<uint16_t> seqs(uint16_t command) const {
    std::vector<uint16_t> out;
    for (const Bytes& p : payloads(command)) out.push_back(seq_of(p));
    return out;
  }

 private:
  std::mutex m_;
  std::vector<float> seen_;
};

// Copies n bytes starting at from. The range must lie inside b, as nothing is checked here.
Bytes part(const Bytes& b, size_t from, size_t n) {
  return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + n));
}

// One upload scenario: what the controller announces and sends, how large the caller's buffer is,
// and the result, stored size and request sequence expected.
struct UpRow {
  const char* what;
  uint32_t announced;
  uint32_t buffer;
  std::vector<Piece> pieces;
  int rc;
  int64_t size;  // -1: not checked
  std::vector<uint16_t> seqs;
};

// Runs the data phase through its normal ends, overflow and malformed replies, using one buffer
// layout for them all.
TEST_F(UploadTest, DataPhaseRows) {
  const Bytes file = pattern(6000, 3);
  const Bytes lie = part(file, 0, 50);
  // Request n asks for piece n, and a piece marked 0xFFFF ends the upload with no further packet.
  // Any other end makes the library send an abort. With 5001 bytes for a 5000-byte buffer, the
  // third piece brings 1001 bytes where 1000 fit, so the result is 15, 5000 bytes are kept and the
  // requests read 0, 1, 2, 3, 0xFFFF. A full buffer with everything announced also aborts, yet
  // returns 0.
  const std::vector<UpRow> rows = {
      {"whole file", 5000, 5000, {{1, part(file, 0, 2000)}, {2, part(file, 2000, 2000)}, {kLast, part(file, 4000, 1000)}},
       0, 5000, {0, 1, 2, 3}},
      {"one byte more than the buffer", 5001, 5000,
       {{1, part(file, 0, 2000)}, {2, part(file, 2000, 2000)}, {kLast, part(file, 4000, 1001)}}, 15, 5000,
       {0, 1, 2, 3, kLast}},
      {"exact fill, all announced", 4000, 4000, {{1, part(file, 0, 2000)}, {2, part(file, 2000, 2000)}}, 0, 4000,
       {0, 1, 2, kLast}},
      {"exact fill, more announced", 6000, 4000, {{1, part(file, 0, 2000)}, {2, part(file, 2000, 2000)}}, 15, 4000,
       {0, 1, 2, kLast}},
      {"empty last piece", 2000, 4000, {{1, part(file, 0, 2000)}, {kLast, {}}}, 0, 2000, {0, 1, 2}},
      {"zero-length piece without the mark", 100, 100, {{1, {}}}, 503, -1, {0, 1, kLast}},
      {"length field beyond the reply", 100, 100, {{1, lie, 100}}, 503, -1, {0, 1, kLast}},
      {"sequence out of order", 4000, 4000, {{2, part(file, 0, 2000)}}, 503, -1, {0, 1, kLast}},
      {"reply without a piece head", 100, 100, {{0, Bytes{1, 0}, -2}}, 503, -1, {0, 1, kLast}},
      {"empty file", 0, 100, {}, 0, 0, {0, kLast}},
  };
  for (const UpRow& row : rows) {
    SCOPED_TRACE(row.what);
    fake.clear_requests();
    script(kPlainUp, row.announced, row.pieces);
    // Sixteen extra bytes of 0xEE behind the usable area reveal a write past its end.
    Bytes buffer(row.buffer + 16, 0xEE);
    uint32_t size = 0xDEADBEEF;
    EXPECT_EQ(RVPAXUpFileToMem(kConn, buffer.data(), row.buffer, "up.txt", &size, 7), row.rc);
    if (row.size >= 0) {
      EXPECT_EQ(size, static_cast<uint32_t>(row.size));
      // Checked for result 15 too: the part that did fit must be the true beginning of the file.
      EXPECT_EQ(part(buffer, 0, size), part(file, 0, size));
    }
    EXPECT_EQ(part(buffer, row.buffer, 16), Bytes(16, 0xEE));  // nothing past the buffer
    EXPECT_EQ(seqs(kPlainUp), row.seqs);
    EXPECT_EQ(progress(), 0.0f);
    const auto opening = fake.requests_for(kPlainUp);
    ASSERT_FALSE(opening.empty());
    EXPECT_EQ(unstamped(opening[0].packet), packet(kPlainUp, cat(le(uint8_t{7}, uint16_t{0}), text_bytes(std::string("up.txt") + '\0'))));
  }
}

// Each sample shows the bytes stored before that piece was requested: 0, 2000/5000 and 4000/5000.
TEST_F(UploadTest, ProgressIsSampledBeforeEachPiece) {
  const Bytes file = pattern(5000);
  script(kProgramUp, 5000, {{1, part(file, 0, 2000)}, {2, part(file, 2000, 2000)}, {kLast, part(file, 4000, 1000)}});
  Bytes buffer(5000);
  uint32_t size = 0;
  ASSERT_EQ(RVPAXUpProgramToMem(kConn, buffer.data(), 5000, nullptr, &size, 1), 0);
  EXPECT_EQ(seen(), (std::vector<float>{0.0f, 0.4f, 0.8f}));
  // Without a name the opening packet is 10 bytes.
  EXPECT_EQ(fake.requests_for(kProgramUp).front().packet.size(), 10u);
}

// The public call is expected to use the program upload command, the one scripted here.
TEST_F(UploadTest, PublicUploadIntoMemory) {
  const Bytes file = pattern(120);
  script(kProgramUp, 120, {{kLast, file}});
  std::vector<char> buffer(200);
  uint32_t size = 0;
  ASSERT_EQ(pax_upload_memfile(kConn, buffer.data(), 200, "m.bas", &size, 2), 0);
  EXPECT_EQ(size, 120u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 120), file);
  // The size output is mandatory, since the caller could not otherwise tell how much of the buffer
  // was filled.
  EXPECT_EQ(pax_upload_memfile(kConn, buffer.data(), 200, "m.bas", nullptr, 2), 2);
}

// Wrong arguments must be caught before the opening packet; otherwise the controller would be left
// with an upload nobody continues.
TEST_F(UploadTest, ArgumentsAreCheckedBeforeAnyTraffic) {
  Bytes buffer(10);
  uint32_t size = 0;
  const std::string name1025(1025, 'n');
  EXPECT_EQ(RVPAXUpFileToMem(kConn, buffer.data(), 10, name1025.c_str(), &size, 1), 13);
  EXPECT_EQ(RVPAXUpFileToMem(kConn, nullptr, 10, "a", &size, 1), 2);
  EXPECT_EQ(RVPAXUpFileToMem(kConn, buffer.data(), 0, "a", &size, 1), 2);
  EXPECT_EQ(RVPAXUpFileToMem(kConn, buffer.data(), 10, "a", nullptr, 1), 2);
  EXPECT_EQ(RVPAX_StartUpFile(kConn, kPlainUp, nullptr, "a", 1), 2);
  EXPECT_EQ(RVPAX_ContinueUpFileToMem(kConn, kPlainUp, nullptr, 10, &size, 1), 2);
  EXPECT_EQ(RVPAXUpFile(kConn, nullptr, "a", 1), 2);
  EXPECT_EQ(RVPAXUpFileToMem(255, buffer.data(), 10, "a", &size, 1), 9);
  EXPECT_TRUE(fake.requests().empty());
}

// The two halves of an upload used on their own: the first returns the announced size, so that a
// caller can allocate before the second fetches the pieces.
TEST_F(UploadTest, StartAndContinueSeparately) {
  const Bytes file = pattern(300);
  script(kPlainUp, 300, {{kLast, file}});
  uint32_t announced = 0;
  ASSERT_EQ(RVPAX_StartUpFile(kConn, kPlainUp, &announced, "a", 1), 0);
  EXPECT_EQ(announced, 300u);
  Bytes buffer(300);
  uint32_t got = 0;
  ASSERT_EQ(RVPAX_ContinueUpFileToMem(kConn, kPlainUp, buffer.data(), 300, &got, 1), 0);
  EXPECT_EQ(got, 300u);
  EXPECT_EQ(buffer, file);

  // An opening reply too short to carry the size.
  fake.once(kPlainUp, [](const Request& r) { return reply_ok(r, le(uint32_t{0})); });
  EXPECT_EQ(RVPAX_StartUpFile(kConn, kPlainUp, &announced, "a", 1), 503);
}

TEST_F(UploadTest, SequenceThatWouldReachTheAbortMarkIsRefused) {
  // One byte per piece: after piece 0xFFFE the next request would carry 0xFFFF.
  fake.once(kPlainUp, [](const Request& r) { return reply_ok(r, le(uint32_t{0}, uint32_t{70000})); });
  fake.on(kPlainUp, [](const Request& r) {
    const uint16_t seq = seq_of(r.payload());
    // Echoes the requested number with a single byte of data and never marks a piece as last.
    return seq == kLast ? reply_ok(r) : reply_ok(r, le(seq, uint16_t{1}, uint8_t{0x5A}));
  });
  Bytes buffer(70000);
  uint32_t size = 0;
  EXPECT_EQ(RVPAXUpFileToMem(kConn, buffer.data(), 70000, "big", &size, 1), 503);
  const auto s = seqs(kPlainUp);
  // The opening, 65534 piece requests and the abort make 65536 packets.
  ASSERT_EQ(s.size(), 1u + 0xFFFEu + 1u);
  EXPECT_EQ(s[s.size() - 2], 0xFFFE);
  EXPECT_EQ(s.back(), kLast);
}

// ---- upload into host files ----

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Goes through new, replaced, incomplete, failed, oversized and empty uploads in one directory.
// The steps depend on each other, since the entry counts and the old contents come from earlier
// ones.
TEST_F(UploadTest, HostFileIsWrittenWholeOrNotAtAll) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  // Fixed so the expected mode does not depend on the environment: 0666 without 027 is 0640. The
  // mask belongs to the whole process, so it is put back at the end.
  const mode_t old_mask = umask(027);
  const Bytes file = pattern(3000, 5);
  const std::string path = dir.file("out.bin");

  // New file: the data, mode 0666 less the umask.
  script(kProgramUp, 3000, {{1, part(file, 0, 2000)}, {kLast, part(file, 2000, 1000)}});
  ASSERT_EQ(RVPAXUpProgram(kConn, path.c_str(), "p", 1), 0);
  EXPECT_EQ(read_file(path), file);
  EXPECT_EQ(mode_of(path), 0640u);

  // Replaced file keeps its permission bits.
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  const Bytes second = pattern(10, 77);
  script(kProgramUp, 10, {{kLast, second}});
  ASSERT_EQ(RVPAXUpProgram(kConn, path.c_str(), "p", 1), 0);
  EXPECT_EQ(read_file(path), second);
  // With the umask alone the mode would be 0640, so 0600 shows that it was taken over from the old
  // file.
  EXPECT_EQ(mode_of(path), 0600u);

  // Fewer bytes than announced: 503, the old file stays as it was, nothing left behind.
  script(kProgramUp, 3000, {{1, part(file, 0, 2000)}, {kLast, part(file, 2000, 10)}});
  // Only 2010 of the 3000 announced bytes arrive, and even a properly marked last piece does not
  // make that a success.
  EXPECT_EQ(RVPAXUpProgram(kConn, path.c_str(), "p", 1), 503);
  EXPECT_EQ(read_file(path), second);
  script(kProgramUp, 3000, {{1, part(file, 0, 2000)}, {kLast, part(file, 2000, 10)}});
  EXPECT_EQ(RVPAXUpProgram(kConn, dir.file("new.bin").c_str(), "p", 1), 503);
  // The one entry is out.bin. A second would mean a partial or temporary file was left behind.
  EXPECT_EQ(dir.entries(), 1u);

  // A controller error in the data phase: no file either.
  fake.once(kProgramUp, [](const Request& r) { return reply_ok(r, le(uint32_t{0}, uint32_t{3000})); });
  fake.once(kProgramUp, [](const Request& r) { return reply(r, 21); });
  EXPECT_EQ(RVPAXUpProgram(kConn, dir.file("new.bin").c_str(), "p", 1), 21);
  EXPECT_EQ(dir.entries(), 1u);

  // More data than announced: 15, no file.
  script(kProgramUp, 5, {{kLast, part(file, 0, 6)}});
  // Five bytes were announced and six came.
  EXPECT_EQ(RVPAXUpProgram(kConn, dir.file("new.bin").c_str(), "p", 1), 15);
  EXPECT_EQ(dir.entries(), 1u);

  // An empty file: abort packet, empty host file.
  fake.clear_requests();
  script(kPlainUp, 0, {});
  EXPECT_EQ(RVPAXUpFile(kConn, dir.file("empty.bin").c_str(), "e", 1), 0);
  EXPECT_EQ(read_file(dir.file("empty.bin")), Bytes{});
  // A size of 0 skips the piece requests: the abort directly follows the opening.
  EXPECT_EQ(seqs(kPlainUp), (std::vector<uint16_t>{0, kLast}));

  // A path that cannot be created.
  script(kPlainUp, 1, {{kLast, {1}}});
  EXPECT_EQ(RVPAXUpFile(kConn, dir.file("no/such/dir").c_str(), "e", 1), 2);
  umask(old_mask);
}

TEST_F(UploadTest, HostFileThatCannotBeWrittenWholeGives6) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const Bytes file = pattern(3000, 9);
  const std::string path = dir.file("big.bin");
  script(kProgramUp, 3000, {{1, part(file, 0, 2000)}, {kLast, part(file, 2000, 1000)}});
  // A file size limit makes the host write fail half-way, as a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again.
  struct rlimit small = saved;
  small.rlim_cur = 100;
  // Exceeding the limit raises SIGXFSZ, which by default ends the process. When it is ignored, the
  // write fails with an error the library can report.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int rc = RVPAXUpProgram(kConn, path.c_str(), "p", 1);
  // Limit and handler are restored before the checks, because the limit would also apply to files
  // the test program itself writes.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(rc, 6);
  EXPECT_EQ(dir.entries(), 0u);
}

// ---- listing, deletion ----

TEST_F(TransferTest, ListingNamesAreBoundedAndTerminated) {
  struct Row {
    int (*call)(uint16_t, char*, int32_t*);
    uint16_t command;
    int16_t position;
  };
  const Row rows[] = {{RVPAXFindFirstProgramFile, 312, 0}, {RVPAXFindNextProgramFile, 312, -1},
                      {RVPAXGetCurProgramFile, 312, -2},   {RVPAXFindFirstFile, 322, 0},
                      {RVPAXFindNextFile, 322, -1}};
  for (const Row& row : rows) {
    fake.clear_requests();
    fake.on(row.command, [](const Request& r) { return reply_ok(r, cat(le(int32_t{-5}), text_bytes("main.bas"))); });
    char name[PAX_FILE_NAME_SIZE];
    int32_t value = 0;
    ASSERT_EQ(row.call(kConn, name, &value), 0);
    EXPECT_STREQ(name, "main.bas");
    EXPECT_EQ(value, -5);
    EXPECT_EQ(unstamped(fake.requests().at(0).packet), packet(row.command, le(row.position)));
  }

  // A name longer than the area is cut at 1024 characters; the NUL is always there.
  fake.on(312, [](const Request& r) { return reply_ok(r, cat(le(int32_t{1}), Bytes(2000, 'x'))); });
  // The eight extra characters act as a guard behind the name area.
  std::string name(PAX_FILE_NAME_SIZE + 8, '#');
  ASSERT_EQ(RVPAXFindFirstProgramFile(kConn, name.data(), nullptr), 0);
  EXPECT_EQ(std::strlen(name.c_str()), 1024u);
  EXPECT_EQ(name[PAX_FILE_NAME_SIZE], '#');
  // Both outputs may be dropped; a reply without the value is malformed.
  EXPECT_EQ(RVPAXFindFirstProgramFile(kConn, nullptr, nullptr), 0);
  // Two bytes cannot hold the leading four-byte value, so the reply is refused although no value
  // was asked for.
  fake.on(312, [](const Request& r) { return reply_ok(r, Bytes{1, 2}); });
  EXPECT_EQ(RVPAXFindFirstProgramFile(kConn, name.data(), nullptr), 503);
}

TEST_F(TransferTest, DeleteByTypeAndTheObsoleteCalls) {
  ASSERT_EQ(pax_delete_file(kConn, 0x0203), 0);
  // Here the type travels as a full 16-bit value, unlike the downloads, which send its low byte
  // only.
  EXPECT_EQ(unstamped(fake.requests().at(0).packet), packet(323, le(uint16_t{0x0203})));
  fake.clear_requests();
  // The obsolete calls answer 24 without any traffic, even on a usable connection.
  EXPECT_EQ(pax_download_configfile(kConn, "x"), 24);
  EXPECT_EQ(pax_download_firmware(kConn, "x"), 24);
  EXPECT_EQ(pax_download_file(255, "x", "y", 1), 9);
  EXPECT_EQ(pax_upload_file(255, "x", "y", 1), 9);
  EXPECT_EQ(pax_download_memfile(255, "x", 1, "y", 1), 9);
  EXPECT_TRUE(fake.requests().empty());
}

// ---- USB disk ----

TEST_F(TransferTest, UdiskCalls) {
  fake.on(5404, [](const Request& r) { return reply_ok(r, Bytes{3}); });
  int16_t state = -1;
  ASSERT_EQ(pax_udisk_get_state(kConn, &state), 0);
  // The reply is a single byte, widened into the caller's 16-bit variable.
  EXPECT_EQ(state, 3);

  fake.on(5400, [](const Request& r) { return reply_ok(r, le(int32_t{4096})); });
  int32_t value = -1;
  ASSERT_EQ(pax_udisk_check_file(kConn, "a.txt", &value, 0x102), 0);
  EXPECT_EQ(value, 4096);
  // Type 0x102 is reduced to the byte 2 and is followed by the name with its NUL.
  EXPECT_EQ(fake.requests_for(5400).back().payload(), cat(Bytes{2}, text_bytes(std::string("a.txt") + '\0')));
  // The value is stored whatever the result: 0 when no answer came.
  fake.on(5400, [](const Request& r) { return reply(r, 5); });
  value = -1;
  EXPECT_EQ(pax_udisk_check_file(kConn, "a.txt", &value, 0), 5);
  EXPECT_EQ(value, 0);
  value = -1;
  // A null name is refused before sending, yet the output is still cleared.
  EXPECT_EQ(pax_udisk_check_file(kConn, nullptr, &value, 0), 2);
  EXPECT_EQ(value, 0);

  // Listing: two i32, then a name that may fill the whole reply area without a NUL.
  fake.on(5401, [](const Request& r) { return reply_ok(r, cat(le(int32_t{10}, int32_t{-2}), Bytes(92, 'q'))); });
  char name[PAX_UDISK_NAME_SIZE + 4];
  std::memset(name, '#', sizeof name);
  int32_t first = 0;
  int32_t second = 0;
  ASSERT_EQ(pax_udisk_get_first_file(kConn, name, &first, &second, 1), 0);
  EXPECT_EQ(first, 10);
  EXPECT_EQ(second, -2);
  EXPECT_EQ(std::string(name), std::string(92, 'q'));
  EXPECT_EQ(name[PAX_UDISK_NAME_SIZE], '#');
  EXPECT_EQ(fake.requests_for(5401).back().payload(), Bytes{1});
  fake.on(5402, [](const Request& r) { return reply_ok(r, Bytes(101, 'z')); });
  // One byte more than the 100-byte reply accepted above is refused with 100.
  EXPECT_EQ(pax_udisk_get_next_file(kConn, name, &first, nullptr, 1), 100);
  fake.on(5402, [](const Request& r) { return reply_ok(r, cat(le(int32_t{1}, int32_t{2}), text_bytes("b"))); });
  ASSERT_EQ(pax_udisk_get_next_file(kConn, name, nullptr, nullptr, 4), 0);
  EXPECT_STREQ(name, "b");
}

TEST_F(TransferTest, UdiskCopyJoinsNamesAndRefusesWhatCannotBeJoined) {
  ASSERT_EQ(pax_udisk_copy_file(kConn, "a.txt", "b.txt", 0x101, 2), 0);
  // Both names travel in one string with '>' between them, after the low byte of 0x101 and the
  // second type.
  EXPECT_EQ(fake.requests_for(5403).back().payload(), cat(Bytes{1, 2}, text_bytes(std::string("a.txt>b.txt") + '\0')));
  const std::string fifty_five(55, 's');
  EXPECT_EQ(pax_udisk_copy_file(kConn, fifty_five.c_str(), fifty_five.c_str(), 0, 0), 0);
  // Two type bytes, 110 characters of names, the separator and the NUL give 114 bytes.
  EXPECT_EQ(fake.requests_for(5403).back().payload().size(), 2u + 110u + 2u);

  fake.clear_requests();
  const std::string fifty_six(56, 's');
  // One character more than the pair just accepted, so this marks the limit.
  EXPECT_EQ(pax_udisk_copy_file(kConn, fifty_six.c_str(), fifty_five.c_str(), 0, 0), 2);
  // A name that contains the separator would make the joined string ambiguous.
  EXPECT_EQ(pax_udisk_copy_file(kConn, "a>b", "c", 0, 0), 2);
  EXPECT_EQ(pax_udisk_copy_file(kConn, "a", "b>c", 0, 0), 2);
  EXPECT_EQ(pax_udisk_copy_file(kConn, nullptr, "c", 0, 0), 2);
  EXPECT_EQ(pax_udisk_copy_file(kConn, "a", nullptr, 0, 0), 2);
  EXPECT_TRUE(fake.requests().empty());
}

// ---- trace lines ----

TEST_F(TransferTest, TraceLinesNeverPrintANullText) {
  // Trace lines go to standard output, so the mode is switched on before the capture and off again
  // before the checks. That way a failed check cannot leave it on for later tests.
  pax_set_debug_mode(1);
  testing::internal::CaptureStdout();
  pax_download_file(kConn, nullptr, "x", 1);
  pax_upload_file(kConn, nullptr, nullptr, 1);
  pax_delete_file(kConn, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  pax_set_debug_mode(0);
  // The null path must appear as the text (null), since handing a null pointer to a %s conversion
  // is undefined.
  EXPECT_NE(out.find("pax_download_file: ConnectNo:12,pfilename:(null)\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("pax_upload_file: ConnectNo:12,pfilename:(null),pfilenameinControl:(null),iret:2\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("pax_delete_file:CardNo:12,FileType3,return:0\r\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace paxtest
