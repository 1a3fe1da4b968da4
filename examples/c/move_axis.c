/* Opens a controller, moves one axis and reads where it stopped.
 * Usage: move_axis ADDRESS   (for example 192.168.0.11, or 127.0.0.1:5020 for paxsim) */
#include <math.h>
#include <stdio.h>
#include <time.h>

#include <pax/pax.h>

enum { kConn = 0, kAxis = 0 };

static int fail(const char* call, unsigned code) {
  fprintf(stderr, "%s failed with %u\n", call, code);
  pax_board_close(kConn);
  return 1;
}

/* Polls the done state until the axis is idle or about 30 s have passed. */
static uint16_t wait_done(uint16_t axis) {
  const struct timespec pause = {0, 10 * 1000 * 1000};
  for (int i = 0; i < 3000; ++i) {
    uint16_t idle = 0;
    const uint16_t rc = pax_check_done_ex(kConn, axis, &idle);
    if (rc != 0 || idle == 1) return rc;
    nanosleep(&pause, NULL);
  }
  return PAX_ERR_TIMEOUT;
}

int main(int argc, char** argv) {
  const char* address = argc > 1 ? argv[1] : "127.0.0.1:5020";
  uint16_t rc = pax_board_init(kConn, PAX_LINK_TCP, address, 0);
  if (rc != 0) {
    fprintf(stderr, "pax_board_init(%s) failed with %u\n", address, rc);
    return 1;
  }
  /* Start at 0, run at up to 50 units/s with 0.1 s ramps, and move 20 units. */
  if ((rc = pax_set_position_unit(kConn, kAxis, 0.0)) != 0) return fail("pax_set_position_unit", rc);
  if ((rc = pax_set_profile_unit(kConn, kAxis, 0.0, 50.0, 0.1, 0.1, 0.0)) != 0) return fail("pax_set_profile_unit", rc);
  if ((rc = pax_pmove_unit(kConn, kAxis, 20.0, 0)) != 0) return fail("pax_pmove_unit", rc);
  if ((rc = wait_done(kAxis)) != 0) return fail("waiting for the axis", rc);

  double pos = 0.0;
  if ((rc = pax_get_position_unit(kConn, kAxis, &pos)) != 0) return fail("pax_get_position_unit", rc);
  printf("axis %d stopped at %.3f\n", kAxis, pos);
  pax_board_close(kConn);
  return fabs(pos - 20.0) < 1e-3 ? 0 : 1;
}
