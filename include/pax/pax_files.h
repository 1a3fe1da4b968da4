/* libpax controller files and programs: file transfer (download, upload, program images,
 * firmware images, listing, deletion, USB disk), control of the controller's program, G-code
 * files and the PLC program.
 *
 * Results (besides the controller's own codes, passed through):
 *   0 done; 2 bad argument (a required pointer missing, a size of 0, a name containing '>'
 *   where two names are joined, a text too long for its packet, a host file that cannot be
 *   opened or created, a download whose sequence numbers would wrap); 6 host memory or a host
 *   file read failed; 9 connect_no above 254 or not open; 12 a program or firmware image failed
 *   its integrity check; 13 a name in the controller longer than 1024 characters; 14 an image
 *   made for another controller; 15 the caller's buffer is smaller than the uploaded file;
 *   24 obsolete entry point; 100 a reply longer than the caller's area; 503 a malformed or
 *   short reply, or an upload that ended before the announced size; transport codes
 *   (1, 3, 10, 501..510, 520 + x) unchanged. The pax_ calls return the code as 16 bits.
 *
 * Threading: any thread may call any of these. A transfer runs in the calling thread, one
 * exchange per packet under the connection's request lock, so other requests may interleave
 * between its packets; two transfers on one connection at the same time are not supported.
 * The transfer's progress (0..1, reset to 0 when it ends) can be polled from another thread
 * with pax_get_progress; it is an atomic value.
 *
 * Host files written by an upload are replaced through a temporary file in the same
 * directory, so a failed upload never leaves a truncated file; a replaced file keeps its
 * permission bits, a new one gets 0666 less the umask. */
#ifndef PAX_FILES_H
#define PAX_FILES_H

#include <stdint.h>

#include "pax/pax_board.h"
#include "pax/pax_export.h"

PAX_EXTERN_C_BEGIN

/* Size of the caller's areas filled by calls that take no size argument. */
#define PAX_FILE_NAME_SIZE 1025     /* listing names: 1024 characters and the NUL */
#define PAX_CUR_LINE_SIZE 1032      /* current program line: 1031 characters and the NUL */
#define PAX_UDISK_NAME_SIZE 93      /* USB disk names: 92 characters and the NUL */
#define PAX_GCODE_LINE_SIZE 100     /* G-code line text: 99 characters and the NUL */
#define PAX_GCODE_ID_NAME_SIZE 393  /* name of pax_gcode_check_file_id: 392 characters, NUL */
#define PAX_SUB_LINE_SIZE 200       /* sub-program line: 199 characters and the NUL */
#define PAX_PLC_VAR_SIZE 1000       /* PLC force, watch and memory variable areas, bytes */
#define PAX_PLC_BREAK_LINES 100     /* PLC break lines per call */

/* ==== File transfer: command layer ====
 * command: the transfer command used for every packet (99 plain file, 302 program, 304 safe
 * program, 301 program to RAM and run, 79/342 firmware; upload: 100 plain, 306 program).
 * file_type travels as its low byte. name: the name in the controller, NUL-terminated, at
 * most 1024 characters; NULL sends no name. */

/* Download from memory. 9, 2 (null data, size 0, more than 65535 packets: 131070000 bytes over
 * TCP, 13107000 over a serial line), 13, else the first failing packet's result. */
PAX_API int RVPAX_DownMemFile(uint16_t connect_no, uint16_t command, const uint8_t* data, uint32_t size, const char* name, uint16_t file_type);
/* Download of a whole host file (2: cannot be opened, not a regular file, 4 GiB or more; 6:
 * memory or a short read). */
PAX_API int RVPAX_DownFile(uint16_t connect_no, uint16_t command, const char* path, const char* name, uint16_t file_type);
/* Plain file (command 99). */
PAX_API int RVPAXDownMemFile(uint16_t connect_no, const uint8_t* data, uint32_t size, const char* name, uint16_t file_type);
PAX_API int RVPAXDownFile(uint16_t connect_no, const char* path, const char* name, uint16_t file_type);
/* Program download. File type 222 is a headed file: bytes 0..17 the decimal hardware id of
 * the controller it is for, 18..19 the CRC-16/XMODEM (low byte first) of the text from byte
 * 20 to its first NUL; 12 when 20 bytes or shorter or the CRC differs, 14 for another
 * controller; the data from byte 20 is sent. Other types are sent unchanged. */
PAX_API int RVPAX_DownMemProgramFile(uint16_t connect_no, uint16_t command, const uint8_t* data, uint32_t size, const char* name, uint16_t file_type);
PAX_API int RVPAXDownMemProgram(uint16_t connect_no, const uint8_t* data, uint32_t size, const char* name, uint16_t file_type);
PAX_API int RVPAXDownSafeProgram(uint16_t connect_no, const uint8_t* data, uint32_t size, const char* name, uint16_t file_type);
/* Program download from a host file. File type 3 is the combined image (model number text,
 * i32 length n at byte 6, part one of n bytes from byte 10, part two, optional trailer
 * 0F 0E 0F 0E + CRC): 12 for a bad trailer CRC or lengths that do not fit the file, 14 for
 * another model; part one goes under the controller program's name, part two as
 * "libbasic.so". */
PAX_API int RVPAXDownProgram(uint16_t connect_no, const char* path, const char* name, uint16_t file_type);
PAX_API int RVPAXDownProgramToRamAndRun(uint16_t connect_no, const char* path, uint16_t file_type);
PAX_API int RVPAXDownMemProgramToRamAndRun(uint16_t connect_no, const uint8_t* data, uint32_t size, uint16_t file_type);
/* Firmware images (28-byte head; 12 for a bad length, kind or a file shorter than its head;
 * 14 for another controller). Command 79 / 342. */
PAX_API int RVPAXDownFirmWare(uint16_t connect_no, const char* path);
PAX_API int RVPAXDownFirmWare2(uint16_t connect_no, const char* path);

/* Upload opening: *size receives the file size the controller announces (2 when size is
 * NULL, 13, 503 for a reply without it). */
PAX_API int RVPAX_StartUpFile(uint16_t connect_no, uint16_t command, uint32_t* size, const char* name, uint16_t file_type);
/* Upload data phase after RVPAX_StartUpFile; buffer_size is taken as the announced size.
 * *received (may be NULL) gets the bytes stored. 2 for a null buffer or size 0; 15 when the
 * controller sends more than buffer_size (the buffer holds the first part, the transfer is
 * aborted); 503 (transfer aborted) for a piece whose length exceeds its reply, an empty piece
 * or a sequence number out of order. */
PAX_API int RVPAX_ContinueUpFileToMem(uint16_t connect_no, uint16_t command, uint8_t* buffer, uint32_t buffer_size, uint32_t* received, uint16_t file_type);
/* Upload into a host file, which is written only when the whole announced size arrived
 * (503 otherwise; 2 when it cannot be created). A file of 0 bytes gives an empty host file. */
PAX_API int RVPAX_UpFile(uint16_t connect_no, uint16_t command, const char* path, const char* name, uint16_t file_type);
/* Upload into memory; *size (required) ends as the bytes stored; 15 when the file is larger
 * than buffer_size. */
PAX_API int RVPAX_UpFileToMem(uint16_t connect_no, uint16_t command, uint8_t* buffer, uint32_t buffer_size, const char* name, uint32_t* size, uint16_t file_type);
PAX_API int RVPAXUpProgram(uint16_t connect_no, const char* path, const char* name, uint16_t file_type);
PAX_API int RVPAXUpProgramToMem(uint16_t connect_no, uint8_t* buffer, uint32_t buffer_size, const char* name, uint32_t* size, uint16_t file_type);
PAX_API int RVPAXUpFile(uint16_t connect_no, const char* path, const char* name, uint16_t file_type);
PAX_API int RVPAXUpFileToMem(uint16_t connect_no, uint8_t* buffer, uint32_t buffer_size, const char* name, uint32_t* size, uint16_t file_type);

/* Listing: position 0 first, -1 next, -2 current. name (PAX_FILE_NAME_SIZE bytes) and value
 * may each be NULL; the name is cut at 1024 characters and always NUL-terminated. */
PAX_API int RVPAX_ListFile(uint16_t connect_no, uint16_t command, int16_t position, char* name, int32_t* value);
PAX_API int RVPAXFindFirstProgramFile(uint16_t connect_no, char* name, int32_t* value);
PAX_API int RVPAXFindNextProgramFile(uint16_t connect_no, char* name, int32_t* value);
PAX_API int RVPAXGetCurProgramFile(uint16_t connect_no, char* name, int32_t* value);
PAX_API int RVPAXFindFirstFile(uint16_t connect_no, char* name, int32_t* value);
PAX_API int RVPAXFindNextFile(uint16_t connect_no, char* name, int32_t* value);
/* Deletes the files of one type (command 323). */
PAX_API int RVPAX_delete_file(uint16_t connect_no, uint16_t file_type);

/* ==== File transfer: public calls ==== */

/* RVPAXDownProgram. */
PAX_API uint16_t pax_download_file(uint16_t ConnectNo, const char* pfilename, const char* pfilenameinControl, uint16_t filetype);
/* RVPAXDownMemProgram. */
PAX_API uint16_t pax_download_memfile(uint16_t ConnectNo, const char* pbuffer, uint32_t buffsize, const char* pfilenameinControl, uint16_t filetype);
PAX_API uint16_t pax_download_file_to_ram(uint16_t ConnectNo, const char* pfilename, uint16_t filetype);
PAX_API uint16_t pax_download_memfile_to_ram(uint16_t ConnectNo, const char* pbuffer, uint32_t buffsize, uint16_t filetype);
/* RVPAXUpProgram. */
PAX_API uint16_t pax_upload_file(uint16_t ConnectNo, const char* pfilename, const char* pfilenameinControl, uint16_t filetype);
/* RVPAXUpProgramToMem; *puifilesize (required) ends as the bytes stored. */
PAX_API uint16_t pax_upload_memfile(uint16_t ConnectNo, char* pbuffer, uint32_t buffsize, const char* pfilenameinControl, uint32_t* puifilesize, uint16_t filetype);
PAX_API uint16_t pax_delete_file(uint16_t CardNo, uint16_t FileType);
/* Obsolete: return 24 and send nothing. */
PAX_API uint16_t pax_download_configfile(uint16_t ConnectNo, const char* pfilename);
PAX_API uint16_t pax_download_firmware(uint16_t ConnectNo, const char* pfilename);

/* USB disk of the controller. selector: its low byte is sent, meaning the controller's. */
PAX_API uint16_t pax_udisk_get_state(uint16_t ConnectNo, int16_t* state);
/* *value (may be NULL) is stored whatever the result: the reply's i32, 0 when none came. */
PAX_API uint16_t pax_udisk_check_file(uint16_t ConnectNo, const char* filename, int32_t* value, uint16_t selector);
/* filename: PAX_UDISK_NAME_SIZE bytes; each output may be NULL. */
PAX_API uint16_t pax_udisk_get_first_file(uint16_t ConnectNo, char* filename, int32_t* first, int32_t* second, uint16_t selector);
PAX_API uint16_t pax_udisk_get_next_file(uint16_t ConnectNo, char* filename, int32_t* first, int32_t* second, uint16_t selector);
/* 2 for a null name, a name containing '>' or names longer than 110 characters together. */
PAX_API uint16_t pax_udisk_copy_file(uint16_t ConnectNo, const char* SrcFileName, const char* DstFileName, uint16_t SrcSelector, uint16_t DstSelector);

/* ==== Program control (task 0 is the controller's own program) ==== */

/* Current line of a task (command 334): *line and text (PAX_CUR_LINE_SIZE bytes) are
 * required (2); the text is cut at 1031 characters and always NUL-terminated. */
PAX_API int RVPAX_ReadCurRunLine(uint16_t connect_no, uint8_t task, uint32_t* line, char* text);
/* Program limits (command 324); 2 for a null record, 503 for a reply shorter than 32 bytes. */
PAX_API int RVPAXGetSysMaxSpecs(uint16_t connect_no, PaxSysMaxInfo* max_info);

PAX_API uint16_t pax_basic_run(uint16_t ConnectNo);
PAX_API uint16_t pax_basic_pause(uint16_t ConnectNo);
PAX_API uint16_t pax_basic_stop(uint16_t ConnectNo);
PAX_API uint16_t pax_basic_continue_run(uint16_t ConnectNo);
/* *State (may be NULL): the controller's state byte. */
PAX_API uint16_t pax_basic_state(uint16_t ConnectNo, int16_t* State);
PAX_API uint16_t pax_basic_delete_file(uint16_t ConnectNo);
/* Break-point lines (low 16 bits of each entry); 2 for a null list or more than 255. */
PAX_API uint16_t pax_basic_break_info(uint16_t ConnectNo, const int32_t* lines, uint32_t count);
PAX_API uint16_t pax_basic_step_over(uint16_t ConnectNo);
PAX_API uint16_t pax_basic_step_run(uint16_t ConnectNo);
/* *line (may be NULL): the current line number. */
PAX_API uint16_t pax_basic_current_line(uint16_t ConnectNo, uint32_t* line);
/* Messages printed by the program (not NUL-terminated); *count (may be NULL) the bytes. 15
 * when they do not fit. */
PAX_API uint16_t pax_basic_message(uint16_t ConnectNo, char* buffer, uint32_t size, uint32_t* count);
/* Immediate command text; the answer goes to reply (size bytes, NUL-terminated; 100 when it
 * does not fit). */
PAX_API uint16_t pax_basic_command(uint16_t ConnectNo, const char* command, char* reply, uint32_t size);
/* 2 for a null record. */
PAX_API uint16_t pax_basic_get_maxspecs(uint16_t ConnectNo, PaxSysMaxInfo* max_info);
/* buffer: PAX_SUB_LINE_SIZE bytes, NUL-terminated. */
PAX_API uint16_t pax_basic_get_sub_program_line(uint16_t ConnectNo, const char* name, char* buffer);

/* ==== G-code files (task 1) ==== */

PAX_API uint16_t pax_gcode_check_file(uint16_t ConnectNo, const char* name, uint8_t* exists, int32_t* value);
PAX_API uint16_t pax_gcode_delete_file(uint16_t ConnectNo, const char* name);
PAX_API uint16_t pax_gcode_clear_file(uint16_t ConnectNo);
/* name: PAX_FILE_NAME_SIZE bytes; both outputs may be NULL. */
PAX_API uint16_t pax_gcode_get_first_file(uint16_t ConnectNo, char* name, int32_t* value);
PAX_API uint16_t pax_gcode_get_next_file(uint16_t ConnectNo, char* name, int32_t* value);
PAX_API uint16_t pax_gcode_get_current_file(uint16_t ConnectNo, char* name, int16_t* value);
PAX_API uint16_t pax_gcode_set_current_file(uint16_t ConnectNo, const char* name);
/* name: PAX_GCODE_ID_NAME_SIZE bytes; each output may be NULL; 503 for fewer than 2 words. */
PAX_API uint16_t pax_gcode_check_file_id(uint16_t ConnectNo, uint8_t file_id, char* name, int32_t* first, int32_t* second);
/* Outputs (each may be NULL) stored whatever the result; 0 where the reply had none. */
PAX_API uint16_t pax_gcode_check_file_name(uint16_t ConnectNo, const char* name, int16_t* first, int32_t* second, int32_t* third);
/* values: 3 words; 2 unless the reply holds exactly 3. */
PAX_API uint16_t pax_gcode_get_file_profile(uint16_t ConnectNo, int32_t* values);

PAX_API uint16_t pax_gcode_start(uint16_t ConnectNo);
PAX_API uint16_t pax_gcode_pause(uint16_t ConnectNo);
PAX_API uint16_t pax_gcode_stop(uint16_t ConnectNo);
PAX_API uint16_t pax_gcode_state(uint16_t ConnectNo, int16_t* state);
PAX_API uint16_t pax_gcode_get_step_state(uint16_t ConnectNo, int16_t* step_state);
PAX_API uint16_t pax_gcode_set_step_state(uint16_t ConnectNo, uint8_t step_state);
/* line and text (PAX_CUR_LINE_SIZE bytes) are required. */
PAX_API uint16_t pax_gcode_current_line(uint16_t ConnectNo, uint32_t* line, char* text);
PAX_API uint16_t pax_gcode_get_current_line(uint16_t ConnectNo, uint32_t* line, char* text);
/* text: PAX_GCODE_LINE_SIZE bytes, NUL-terminated; 100 for a longer reply. */
PAX_API uint16_t pax_gcode_get_line(uint16_t ConnectNo, uint16_t line, char* text);
/* Sends nothing; returns 0 (9 above 254). */
PAX_API uint16_t pax_gcode_stop_reason(uint16_t ConnectNo);

/* Editing: texts NUL-terminated; word arrays passed unchanged. */
PAX_API uint16_t pax_gcode_add_line(uint16_t ConnectNo, const char* text);
PAX_API uint16_t pax_gcode_add_line_array(uint16_t ConnectNo, uint32_t count, const uint32_t* words);
PAX_API uint16_t pax_gcode_insert_line(uint16_t ConnectNo, uint32_t line, const char* text);
PAX_API uint16_t pax_gcode_insert_line_array(uint16_t ConnectNo, uint32_t line, uint32_t count, const uint32_t* words);
PAX_API uint16_t pax_gcode_modify_line(uint16_t ConnectNo, uint32_t line, const char* text);
PAX_API uint16_t pax_gcode_modify_line_array(uint16_t ConnectNo, uint32_t line, uint32_t count, const uint32_t* words);
PAX_API uint16_t pax_gcode_delete_line(uint16_t ConnectNo, uint32_t line);
/* words: 100 words; 2 for a longer reply. */
PAX_API uint16_t pax_gcode_get_line_array(uint16_t ConnectNo, uint32_t line, uint32_t* count, uint32_t* words);
PAX_API uint16_t pax_gcode_create_file(uint16_t ConnectNo, const char* name);
PAX_API uint16_t pax_gcode_save_file(uint16_t ConnectNo, const char* name);
/* 2 for a null name, a name containing '>' or names longer than 102 characters together. */
PAX_API uint16_t pax_gcode_copy_file(uint16_t ConnectNo, const char* source, const char* destination);
PAX_API uint16_t pax_gcode_rename_file(uint16_t ConnectNo, const char* old_name, const char* new_name);
PAX_API uint16_t pax_gcode_delete_fileid(uint16_t ConnectNo, uint32_t file_id);
/* data: 100 bytes; *length (may be NULL) the bytes stored; 100 for a longer reply. */
PAX_API uint16_t pax_gcode_get_fileid(uint16_t ConnectNo, uint16_t file_id, uint8_t* data, uint16_t* length);
/* record: six 32-bit words (24 bytes), passed unchanged. */
PAX_API uint16_t pax_gcode_set_start_position(uint16_t ConnectNo, uint32_t selector, const void* record);
/* record (may be NULL): 24 bytes; 2 unless the reply holds exactly 6 words. */
PAX_API uint16_t pax_gcode_get_start_position(uint16_t ConnectNo, uint32_t selector, void* record);
PAX_API uint16_t pax_gcode_set_speed_profile(uint16_t ConnectNo, uint32_t selector, float v1, float v2, float v3, float v4, float v5, float v6);
/* Each output may be NULL; 2 unless the reply holds exactly 6 words. */
PAX_API uint16_t pax_gcode_get_speed_profile(uint16_t ConnectNo, uint32_t selector, float* v1, float* v2, float* v3, float* v4, float* v5, float* v6);

/* ==== PLC program ====
 * None checks connect_no itself; the exchange gives 9. Outputs may be NULL unless noted. */

PAX_API uint16_t pax_plc_get_runstate(uint16_t ConnectNo, uint16_t* RunState, int32_t* RunTime);
PAX_API uint16_t pax_plc_get_debug_runstate(uint16_t ConnectNo, uint16_t* RunState);
PAX_API uint16_t pax_plc_set_circletime(uint16_t ConnectNo, uint32_t CircleTime);
PAX_API uint16_t pax_plc_get_circletime(uint16_t ConnectNo, int32_t* CircleTime);
PAX_API uint16_t pax_plc_run(uint16_t ConnectNo, uint32_t CircleTime);
PAX_API uint16_t pax_plc_pause(uint16_t ConnectNo);
PAX_API uint16_t pax_plc_stop(uint16_t ConnectNo);
PAX_API uint16_t pax_plc_continue_run(uint16_t ConnectNo);
PAX_API uint16_t pax_plc_set_runmode(uint16_t ConnectNo, uint8_t plcRunMode);
PAX_API uint16_t pax_plc_step_run(uint16_t ConnectNo);
PAX_API uint16_t pax_plc_step_over(uint16_t ConnectNo);
PAX_API uint16_t pax_plc_delete_program_file(uint16_t ConnectNo);
PAX_API uint16_t pax_plc_get_filecrc(uint16_t ConnectNo, uint16_t* value);
PAX_API uint16_t pax_plc_set_forcevar(uint16_t ConnectNo, uint32_t index, uint16_t varForce);
PAX_API uint16_t pax_plc_get_forcevar(uint16_t ConnectNo, uint8_t index, uint16_t* varForce);
PAX_API uint16_t pax_plc_set_forcemode(uint16_t ConnectNo, uint8_t mode);
PAX_API uint16_t pax_plc_init_forcevar(uint16_t ConnectNo);
PAX_API uint16_t pax_plc_get_forcevar_count(uint16_t ConnectNo, int32_t* ForcevarCount);
/* varnum bytes of var; 2 above 1000 or for a null var with varnum > 0. */
PAX_API uint16_t pax_plc_set_forcevar_info(uint16_t ConnectNo, uint32_t offset, const uint8_t* var, uint32_t varnum);
/* var: PAX_PLC_VAR_SIZE bytes; *varnum the bytes stored; 2 for a count above 1000 or above
 * what arrived. */
PAX_API uint16_t pax_plc_get_forcevar_info(uint16_t ConnectNo, uint32_t offset, uint8_t* var, uint32_t* varnum);
/* *num: on entry the selector sent, on return the count of the reply (0 for a reply shorter
 * than 4 bytes or with more than 1000 data bytes, then nothing is copied); var:
 * PAX_PLC_VAR_SIZE bytes. num is required. */
PAX_API uint16_t pax_plc_get_watch_var(uint16_t ConnectNo, uint32_t* num, uint8_t* var);
/* *num: the count of the reply, as for the watch variables. num is required. */
PAX_API uint16_t pax_plc_get_var_by_mempos(uint16_t ConnectNo, uint32_t mempos, uint32_t* num, uint8_t* var);
PAX_API uint16_t pax_plc_get_current_pronetid(uint16_t ConnectNo, int32_t* proID, int32_t* networkID);
PAX_API uint16_t pax_plc_set_breakpoint(uint16_t ConnectNo, uint32_t proid, uint32_t networkid, uint16_t bFlag);
PAX_API uint16_t pax_plc_clear_all_breakpoint(uint16_t ConnectNo);
/* linenum lines; 2 above 100 or for a null list with linenum > 0. */
PAX_API uint16_t pax_plc_set_break_info(uint16_t ConnectNo, uint32_t linenum, const uint32_t* lines);
/* *linenum: the controller's line count, unchanged; lines (PAX_PLC_BREAK_LINES words) gets
 * at most 100 line numbers, never more than arrived. */
PAX_API uint16_t pax_plc_get_break_info(uint16_t ConnectNo, uint32_t* linenum, uint32_t* lines);
/* Registers by kind: VB, G, F bytes; VW 16 bits; VD 32 bits; VR double. */
PAX_API uint16_t pax_plc_set_reg_vb(uint16_t ConnectNo, uint32_t index, uint8_t value);
PAX_API uint16_t pax_plc_set_reg_vw(uint16_t ConnectNo, uint32_t index, int16_t value);
PAX_API uint16_t pax_plc_set_reg_vd(uint16_t ConnectNo, uint32_t index, int32_t value);
PAX_API uint16_t pax_plc_set_reg_vr(uint16_t ConnectNo, uint32_t index, double value);
PAX_API uint16_t pax_plc_set_reg_g(uint16_t ConnectNo, uint32_t index, uint8_t value);
PAX_API uint16_t pax_plc_set_reg_f(uint16_t ConnectNo, uint32_t index, uint8_t value);
PAX_API uint16_t pax_plc_get_reg_vb(uint16_t ConnectNo, uint32_t index, uint8_t* value);
PAX_API uint16_t pax_plc_get_reg_vw(uint16_t ConnectNo, uint32_t index, int16_t* value);
PAX_API uint16_t pax_plc_get_reg_vd(uint16_t ConnectNo, uint32_t index, int32_t* value);
PAX_API uint16_t pax_plc_get_reg_vr(uint16_t ConnectNo, uint32_t index, double* value);
PAX_API uint16_t pax_plc_get_reg_g(uint16_t ConnectNo, uint32_t index, uint8_t* value);
PAX_API uint16_t pax_plc_get_reg_f(uint16_t ConnectNo, uint32_t index, uint8_t* value);

PAX_EXTERN_C_END

#endif
