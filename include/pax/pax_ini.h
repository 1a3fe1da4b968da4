/* INI files for libpax: the in-memory INI store, one-call profile access by
 * file path, the line-based reader and writer, and the small text routines. */
#ifndef PAX_INI_H
#define PAX_INI_H

#include <stddef.h>

#include "pax/pax_export.h"

#if defined(__GNUC__)
#define PAX_INI_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define PAX_INI_PRINTF(fmt, args)
#endif

PAX_EXTERN_C_BEGIN

/* ------------------------------------------------------------------------
 * INI store
 *
 * An INI object holds the pairs that stand before the first section and a
 * set of sections, each with its pairs. Section names and keys are matched
 * without regard to ASCII letter case; values are texts. Every text in the
 * object is a private copy.
 *
 * Threading: an object is used by one thread at a time; different objects
 * may be used from different threads at once. No call keeps state between
 * calls.
 *
 * Result codes (the err output of ini_read/ini_parse, the result of
 * ini_write), with their texts from ini_errstr:
 *    1  "Success"
 *    0  "New INI object created"           (ini_read/ini_parse without text)
 *   -1  "Unable to open file"              the file exists but cannot be read
 *   -2  "Out of memory"
 *   -3  "Missing ']' at end of section"
 *   -4  "Empty [] for section"
 *   -5  "Expected an '='/':'"
 *   -6  "Expected an end of string"        unterminated quoted text
 *   -7  "Unable to open file"              ini_write could not replace the file
 *   -8  "Bad symbol"                       control byte, byte 0x80..0xFF or NUL
 *                                          where a token starts
 *   -9  "Expected a parameter (or section)"
 *  -10  "Expected a value"
 * ---------------------------------------------------------------------- */

typedef struct INI INI;
typedef struct INI_SECTION INI_SECTION;
typedef struct INI_PAIR INI_PAIR;

/* Reads and parses the file at path. *line (when given) is the line where
 * parsing stopped, counted from 1. A file that does not exist gives an empty
 * object with err 1; any other read failure gives NULL with err -1. A NULL
 * path gives a new empty object with err 0 and line 0. On a syntax error the
 * result is NULL and err is the code above. err and line may be NULL. */
PAX_API INI *ini_read(const char *path, int *err, int *line);

/* Parses a NUL-terminated text; otherwise as ini_read. A NULL text gives a
 * new empty object with err 0. */
PAX_API INI *ini_parse(const char *text, int *err, int *line);

/* Writes the object as INI text to path (NULL: standard output). The file is
 * replaced as a whole through a temporary file in the same directory; an
 * existing file keeps its permission bits. Returns 1, or -7 on any failure
 * (then the old file is left as it was). A NULL object gives -7. */
PAX_API int ini_write(INI *ini, const char *path);

/* Releases the object and everything in it. NULL is allowed. */
PAX_API void ini_free(INI *ini);

/* The value of key in section (NULL section: the pairs before the first
 * section). The pointer stays valid until that value is replaced or the
 * object freed. A missing key gives NULL when def is NULL; otherwise def is
 * stored under section and key and def itself is returned. A NULL object or
 * key gives def without storing anything. */
PAX_API const char *ini_get(INI *ini, const char *section, const char *key, const char *def);

/* Sets key in section to a copy of value, adding the section and the key as
 * needed. Returns 1, or 0 when ini, key or value is NULL or memory runs out
 * (the object then stays as it was, apart from a section already added). */
PAX_API int ini_put(INI *ini, const char *section, const char *key, const char *value);

/* Formats the value printf-style (at most 1023 characters are kept) and
 * stores it as ini_put does. Returns as ini_put; 0 on a formatting error. */
PAX_API int ini_putf(INI *ini, const char *section, const char *key, const char *fmt, ...)
    PAX_INI_PRINTF(4, 5);

/* 1 when a section of that name exists, else 0 (also for NULL arguments). */
PAX_API int ini_has_section(INI *ini, const char *name);

/* The text of a result code of the table above; "Unknown" for any other. */
PAX_API const char *ini_errstr(int code);

/* Compares two texts with A..Z folded to a..z, bytes taken as signed 8-bit
 * values: the difference of the first two folded bytes that differ; a text
 * that is a prefix of the other compares less. NULL compares less than any
 * text. Independent of the locale. */
PAX_API int my_stricmp(const char *a, const char *b);

/* A malloc'd copy of text (release with free), or NULL for NULL or when
 * memory runs out. */
PAX_API char *my_strdup(const char *text);

/* Reads the whole file at path in binary mode into a malloc'd buffer with a
 * NUL appended (release with free). *err (when given): 1 read, 0 the file
 * does not exist, -1 it cannot be opened or read, -2 out of memory; the
 * result is NULL unless *err is 1. */
PAX_API char *my_readfile(const char *path, int *err);

/* ------------------------------------------------------------------------
 * Profile access: one call reads (and, for the writers, rewrites) the whole
 * file at path through the INI store. Section and key names are matched
 * without regard to case; a NULL section addresses the pairs before the
 * first section. Numbers are written and read in the C locale whatever
 * locale the application has set.
 *
 * Results of the string calls: 1 success; 0 a NULL path (or, for the
 * writers, a NULL key or value): nothing read or written; -1 the file exists
 * but cannot be read; -2 out of memory; -3..-10 the file has a syntax error
 * (nothing written, buffer untouched); -7 the file could not be replaced.
 * A file that does not exist reads as empty.
 *
 * Threading: no call keeps state, so calls on different files may run in
 * parallel. Calls that write the same file from several threads or
 * processes at once replace it whole each time (no torn file), but the last
 * one wins: keys written by the others may be lost.
 * ---------------------------------------------------------------------- */

/* Stores value under section and key and rewrites the file. */
PAX_API int WritePrivateProfileString(const char *section, const char *key, const char *value,
                                      const char *path);

/* Copies the value of section and key (or def when the key is missing; ""
 * for a NULL def) into buf, at most size - 1 bytes and a NUL. A size of 0 or
 * less, or a NULL buf, copies nothing. After any result other than 1 the
 * buffer is untouched. */
PAX_API int GetPrivateProfileStringA(const char *section, const char *key, const char *def,
                                     char *buf, int size, const char *path);

/* Writes value as a decimal integer ("%d"). Returns as
 * WritePrivateProfileString. */
PAX_API int WritePrivateProfileInt(const char *section, const char *key, int value,
                                   const char *path);

/* Writes value with three decimals ("%.3f"). Note the order: path before
 * value. Returns as WritePrivateProfileString. */
PAX_API int WritePrivateProfileDouble(const char *section, const char *key, const char *path,
                                      double value);

/* The integer stored under section and key: decimal, or hexadecimal when the
 * text begins "0x" or "0X". A missing key or a file that cannot be read or
 * parsed gives def. */
PAX_API long GetPrivateProfileInt(const char *section, const char *key, int def,
                                  const char *path);

/* The double stored under section and key. A missing key or a file that
 * cannot be read or parsed gives def as it reads back from its
 * three-decimal text (0.0004 gives 0.0). */
PAX_API double GetPrivateProfileDouble(const char *section, const char *key, const char *path,
                                       double def);

/* ------------------------------------------------------------------------
 * Line-based access: scans the text lines of the file itself; it never adds
 * a section or a key. A section is found as the first line that begins with
 * its header text ("[name]"); a key line is the key, optional blanks and
 * '='. Diagnostics are printed on standard output. A key or value that
 * contains CR or LF is refused (result 0). No state is kept: calls on
 * different files may run in parallel.
 * ---------------------------------------------------------------------- */

/* Reads the value of key in the section whose header line begins with
 * header. The last matching line of the section wins; its value (the rest of
 * the line after '=', without the line end) is copied into value, at most
 * size - 1 bytes and a NUL (nothing for size <= 0). Returns 1 when the key
 * was found, else 0 (value untouched). def is not used. */
PAX_API int IniReadValue(const char *header, const char *key, const char *def, char *value,
                         int size, const char *path);

/* IniReadValue with the header "[section]". */
PAX_API int IniReadStringValue(const char *section, const char *key, const char *def,
                               char *value, int size, const char *path);

/* Replaces the first line of key in the section whose header line begins
 * with header by "key=value", keeping every other line, and rewrites the
 * file through a temporary file. Returns 1 when the line was rewritten,
 * else 0 (the file unchanged). */
PAX_API int IniWriteValue(const char *header, const char *key, const char *value,
                          const char *path);

/* IniWriteValue with the header "[section]". */
PAX_API int IniWriteStringValue(const char *section, const char *key, const char *value,
                                const char *path);

/* ------------------------------------------------------------------------
 * Text routines (ASCII, independent of the locale; NULL gives NULL).
 * ---------------------------------------------------------------------- */

/* Converts text to lower / upper case in place and returns it. */
PAX_API char *my_strlower(char *text);
PAX_API char *my_strupper(char *text);

/* Splits text at delimiters, reentrantly. With a NULL text it continues at
 * *cursor. An empty text is stored as the cursor and gives NULL. Otherwise
 * the text is cut at its first delimiter (which becomes a NUL), the cursor
 * is set just after it (or to the text's end when there is none), and the
 * start of the text is returned. Leading delimiters are not skipped, so two
 * adjacent delimiters give an empty token. */
PAX_API char *my_strtok_r(char *text, const char *delimiters, char **cursor);

PAX_EXTERN_C_END

#undef PAX_INI_PRINTF

#endif
