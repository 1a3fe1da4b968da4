// paxctl: meanings of the result codes, keyed by the codes of the library's error header.
#include "report.h"

#include <iterator>

#include "pax/pax_errors.h"

namespace paxctl {
namespace {

// Turns a numeric result code into a sentence for the user and packs it into the exception that a
// failed library call raises. result_meaning tries the fixed table first, then the range of Modbus
// exception codes, and otherwise falls back to a general text, so it has an answer for any int.
// CallFailed calls it while building its message, which therefore already holds the call, the
// number and the meaning.
struct Meaning {
  int code;
  const char* text;
};

// The library's own text table holds only "NO ERR" and "UNKOWN ERR", so the tool keeps the
// meanings a user needs to act on a failure.
constexpr Meaning kMeanings[] = {
    {PAX_OK, "success"},
    {PAX_ERR_NO_SOCKET, "the TCP send path found no socket"},
    {PAX_ERR_ARG,
     "bad argument: a number out of range (axis, bit, port, ...), a malformed address, data too long "
     "for one packet, a missing output, or an extension-module number without a module"},
    {PAX_ERR_TIMEOUT, "time-out: no accepted reply within the request time-out, or the TCP connect not made in 5 s"},
    {PAX_ERR_AXIS_BUSY, "the axis is not stopped and the call needs a stopped axis"},
    {PAX_ERR_RESOURCE, "a resource was not obtained: socket, socket option, lock, thread, memory, or a file read"},
    {PAX_ERR_SERIAL, "opening or setting up the serial port failed"},
    {PAX_ERR_NO_CONNECTION, "no such connection: the number is above 254 or its connection is not open"},
    {PAX_ERR_SEND, "a TCP send failed; the connection has been closed"},
    {PAX_ERR_ALREADY_OPEN, "the connection of this number is already open"},
    {PAX_ERR_FILE_CHECK, "a program file failed its integrity check (too short or CRC mismatch)"},
    {PAX_ERR_NAME_TOO_LONG, "a file name longer than 1024 characters"},
    {PAX_ERR_WRONG_CONTROLLER, "a program file made for another controller"},
    {PAX_ERR_BUFFER_SMALL, "the caller's buffer is too small for the data read"},
    {PAX_ERR_NOT_SUPPORTED, "the command is not supported by this controller or firmware"},
    {PAX_ERR_AXIS_STATE, "the axis state refuses the operation"},
    {PAX_ERR_OBSOLETE, "the function is not supported (obsolete entry point)"},
    {PAX_ERR_TOO_MUCH_DATA, "the reply carries more data than the caller's capacity"},
    {PAX_ERR_FRAME, "frame not built: bad argument, packet too long, too many coils or registers"},
    {PAX_ERR_NO_REPLY, "a wait ended without an accepted reply"},
    {PAX_ERR_REPLY, "reply message error: its length, byte count or command code does not match the request"},
    {PAX_ERR_BYTE, "byte not accepted or CRC mismatch"},
    {PAX_ERR_OVERRUN, "more bytes than the frame announced"},
    {PAX_ERR_FUNCTION, "the reply's function code differs from the request's"},
    {PAX_ERR_CONTROLLER_WIDE, "a controller result whose low 16 bits are 0"},
};

// Standard Modbus exception codes, for 520 + x.
constexpr const char* kExceptions[] = {
    nullptr, "illegal function", "illegal data address", "illegal data value", "slave device failure",
};

}  // namespace

std::string result_meaning(int code) {
  // The table is searched before the exception range, so a code listed there keeps its own text
  // even if it also lies in that range.
  for (const Meaning& meaning : kMeanings)
    if (meaning.code == code) return meaning.text;
  int exception = code - PAX_ERR_EXCEPTION;
  // Zero is left out because entry 0 of kExceptions is null and must not be joined to a string.
  if (exception > 0 && exception < 256) {
    std::string text = "Modbus exception reply with exception code " + std::to_string(exception);
    // Only numbers with a table entry get a name: PAX_ERR_EXCEPTION + 2 adds "(illegal data
    // address)", while + 11 gives the bare number, as the table ends at 4.
    if (exception < static_cast<int>(std::size(kExceptions))) text += std::string(" (") + kExceptions[exception] + ")";
    return text;
  }
  // Reached by negative codes and by those beyond the exception range as well.
  return "the controller's own result for the command";
}

// The base class gets the finished message; the call and the code are also kept apart, so a
// handler can use them without parsing the text.
CallFailed::CallFailed(const std::string& call, int code)
    : std::runtime_error(call + " returned " + std::to_string(code) + ": " + result_meaning(code)),
      call_(call),
      code_(code) {}

}  // namespace paxctl
