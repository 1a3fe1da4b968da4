/* Export macro of libpax: the library is built with hidden visibility and
 * only what carries PAX_API leaves the shared object. */
#ifndef PAX_EXPORT_H
#define PAX_EXPORT_H

#if defined(PAX_BUILDING_LIBRARY)
#define PAX_API __attribute__((visibility("default")))
#else
#define PAX_API
#endif

#ifdef __cplusplus
#define PAX_EXTERN_C_BEGIN extern "C" {
#define PAX_EXTERN_C_END }
#else
#define PAX_EXTERN_C_BEGIN
#define PAX_EXTERN_C_END
#endif

#endif
