// Shared fixture of the fieldbus tests: the IO fixture's connection with a bus controller's
// card record, and the row every fieldbus call is tested as: the call with an image of its
// outputs, the request it must send, the scripted reply and the result and outputs it must
// give; readers are also fed the reply cut by one byte and an empty one.
#ifndef PAX_TESTS_TEST_FIELDBUS_FIXTURE_H
#define PAX_TESTS_TEST_FIELDBUS_FIXTURE_H

#include <functional>
#include <string>
#include <vector>

#include "pax/pax_fieldbus.h"
#include "test_command_link.h"
#include "test_io_fixture.h"

namespace paxtest {

struct BusRow {
  const char* name;
  uint16_t command;
  Bytes request;  // expected payload
  Bytes reply;    // reply payload sent with result 0
  // Makes the call on connection c with outputs filled with kFill; returns its result and
  // leaves the image of the outputs in out.
  std::function<int(uint16_t c, Bytes& out)> call;
  Bytes outputs;  // image of the outputs after the exact reply
  int expected = 0;
  // Readers: the result for the reply cut by one byte and for an empty reply (outputs must
  // then be those of a failure, unless the result is 0).
  bool reader = true;
  int short_rc = 503;
  int empty_rc = 503;
};

class FieldbusTest : public IoTest {
 protected:
  static constexpr int kRefused = 33;

  void SetUp() override {
    IoTest::SetUp();
    card().axis_count = 4;
    card().bus_kind = 1;
  }

  void check(const BusRow& row) {
    SCOPED_TRACE(row.name);
    // What a failure leaves: the controller refuses (not with 17, which some calls answer
    // with an older command).
    fake.on_reply(row.command, kRefused);
    Bytes untouched;
    EXPECT_EQ(row.call(kConn, untouched), kRefused);

    fake.on_reply(row.command, 0, row.reply);
    clear();
    Bytes out;
    EXPECT_EQ(row.call(kConn, out), row.expected);
    EXPECT_EQ(out, row.expected == 0 ? row.outputs : untouched);
    EXPECT_EQ(packets(), std::vector<Bytes>{packet(row.command, row.request)});
    if (!row.reader || row.reply.empty()) return;
    const struct {
      Bytes reply;
      int rc;
    } cut[] = {{Bytes(row.reply.begin(), row.reply.end() - 1), row.short_rc}, {Bytes{}, row.empty_rc}};
    for (const auto& c : cut) {
      SCOPED_TRACE(c.reply.size());
      fake.on_reply(row.command, 0, c.reply);
      Bytes bad;
      const int rc = row.call(kConn, bad);
      EXPECT_EQ(rc, c.rc);
      if (rc != 0) {
        EXPECT_EQ(bad, untouched);
      }
    }
  }
  void check(const std::vector<BusRow>& rows) {
    for (const BusRow& r : rows) check(r);
  }
};

}  // namespace paxtest

#endif
