// Serial line: the helpers the connection object uses to open, wait on and close the port
// of one connection (the exported uart_ and _tty calls are declared in pax/pax_transport.h).
#ifndef PAX_TRANSPORT_SERIAL_LINE_H
#define PAX_TRANSPORT_SERIAL_LINE_H

#include <termios.h>

#include "pax/pax_transport.h"

namespace pax {

// Opens and sets up a port for one connection (line codes as uart_init). The port becomes
// uart_fd1, the one reported by get_serial_opt. Returns the descriptor, or -1 (nothing left
// open).
int serial_open(const char* path, int baud, int data_bits, int parity, int stop_bits);
// Closes a connection's port; uart_fd1 forgets it when it names that port.
void serial_close(int fd);
// The terminal settings set_opt applies: raw mode, the speed of the baud table (9600 for an
// unlisted rate), 7 or 8 data bits (else 5), parity letter N/E/O, stop code 2 = two bits.
termios line_settings(int baud, int data_bits, char parity, int stop_bits);
// Waits up to timeout_ms for input: 1 readable, 0 nothing, -1 the port reports an error or
// hang-up (tested before readability: a hung-up line also reports readable).
int serial_wait_readable(int fd, int timeout_ms);

}  // namespace pax

#endif
