/* Uses the installed library the way an application does: the umbrella header, a call that
 * needs no controller and one that must refuse a connection number out of range. Built as C99
 * with every warning an error, through CMake and through pkg-config. */
#include <stdio.h>

#include <pax/pax.h>

int main(void) {
  uint64_t version = 0;
  uint16_t state = 0;
  if (pax_get_card_lib_version(&version) != 0 || version != 20221117u) {
    fprintf(stderr, "pax_get_card_lib_version gave %llu\n", (unsigned long long)version);
    return 1;
  }
  if (pax_check_done_ex(300, 0, &state) != PAX_ERR_NO_CONNECTION) {
    fprintf(stderr, "connection number 300 was not refused with 9\n");
    return 1;
  }
  printf("libpax %llu\n", (unsigned long long)version);
  return 0;
}
