/* libpax parameter files: the configuration of every axis ("ParaAxis<n>") and of
 * coordinate systems 0 to 3 ("ParaLiner<n>") read out of a controller into an INI file
 * and written back from one. Every value travels through the ordinary axis and vector
 * profile calls; "CardInf" "FileValid" = 65278 marks a completed upload.
 *
 * Numbers: integers "%d"; a double "%.3f" when that text reads back as the same value (for
 * the pulse equivalent and the backlash: as the same f32), else the shortest text that
 * reads back exactly.
 *
 * Coordinate systems: the first four the controller has (coord_count); vector profile
 * failures are never passed over.
 *
 * Failures inside an axis or coordinate-system routine come back as a base + the call's
 * result (added in 32 bits; a sum above 65535 gives base + 999): 14000 pulse mode,
 * 15000 equivalent, 16000 backlash, 17000 encoder mode, 18000 encoder reverse, 19000 axis
 * profile, 20000 S-profile, 21000 home profile, 22000 home mode, 23000 home pin logic,
 * 24000 home position, 25000 EZ mode, 26000 soft limit, 27000 stop input, 28000 stop time,
 * 29000 EL mode, 30000 EMG mode, 31000 ALM mode, 32000..38000 signal maps 0, 1, 2, 3, 4, 5,
 * 7, 39000 in-position mode, 40000 plan mode, 50000 vector profile, 51000 vector
 * S-profile. Axis calls answering 17 or 1010 are passed over (the routine goes on and
 * returns 0); an upload then writes the key's upload default.
 *
 * Threading: calls on different files may run in parallel; the controller calls run as
 * any other calls on the connection. */
#ifndef PAX_PARAFILE_H
#define PAX_PARAFILE_H

#include <stdint.h>

#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* Reads every axis and coordinate system out of the controller and writes the file once,
 * through a temporary file renamed into place, only when all of it was read; keys and
 * sections of an existing file that are not rewritten stay. Results: 0; 9 ConnectNo above
 * 254 or a connection that is not open (nothing written); 2 a NULL name, a name longer
 * than 255 characters, an existing file that cannot be read or parsed (nothing sent), or a
 * file that cannot be created; 6 a short write; or base + result (the old file is then
 * untouched). */
PAX_API uint16_t pax_upload_parafile(uint16_t ConnectNo, const char* FileName);
PAX_API uint16_t pax_upload_parafile_ex(uint16_t ConnectNo, const char* FileName);

/* Applies the file to the controller. Every value of the file is checked before the first
 * setter runs: a value that is not a number, an integer outside 0..65535, a double that is
 * not finite, a pulse equivalent of 0 (also one that is 0 as the f32 it is sent as) or a soft
 * limit pair whose negative limit is not below the positive one gives 2 with nothing sent.
 * Sections absent from the file are passed over, keys absent from a section take their
 * defaults; a soft limit pair of 0 and 0 leaves the controller's soft limit as it is.
 * Results: 0; 9 as above (nothing applied); 2 as above; 2104 the file lacks "CardInf"
 * "FileValid" = 65278 (also for a missing or unreadable file); base + result. */
PAX_API uint16_t pax_download_parafile(uint16_t ConnectNo, const char* FileName);
PAX_API uint16_t pax_download_parafile_ex(uint16_t ConnectNo, const char* FileName);

/* Reads one axis out of the controller into section "ParaAxis<axis>" of the file at path
 * (written only on success). Results as pax_upload_parafile. */
PAX_API uint16_t WriteParaToFileFromCard(uint16_t connect_no, uint16_t axis, const char* path);
/* Applies section "ParaAxis<axis>" of the file at path (0 when the section is absent).
 * Results as pax_download_parafile, without the 2104 check. */
PAX_API uint16_t RVPAXReadParaFromFileToCard(uint16_t connect_no, uint16_t axis, const char* path);

/* Reads the vector profile of coordinate system crd (0 to 3) into section
 * "ParaLiner<crd>" (written only on success). Results as pax_upload_parafile; 2 for a crd
 * above 3. */
PAX_API uint16_t WriteLinerParaToFileFromCard(uint16_t connect_no, uint16_t crd, const char* path);
/* Applies section "ParaLiner<crd>" (0 when absent). Results as pax_download_parafile,
 * without the 2104 check; 2 for a crd above 3. */
PAX_API uint16_t ReadLinerParaFromFileToCard(uint16_t connect_no, uint16_t crd, const char* path);

/* Copies name into path, which must hold 256 bytes: at most 255 characters and a NUL.
 * Returns 0; 2 for a NULL argument (nothing copied). */
PAX_API uint16_t Path_To_Abs(const char* name, char* path);

PAX_EXTERN_C_END

#endif
