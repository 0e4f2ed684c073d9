/* Vorlask5.h -- the four exports of Vorlask5.dll, for C and C++ callers on
 * 32-bit and 64-bit Windows.
 *
 * number5    the byte text held in the caller's BSTR variable -> code number
 * number3    a zero-terminated UTF-16 text (or NULL)          -> code number
 * desnumber5 a 64-bit code number -> new byte BSTR; free it with SysFreeString
 * desnumber3 a 64-bit code number -> new UTF-16 BSTR; free it with SysFreeString
 *
 * Code numbers come back as a double: every encoder result lies between -1
 * and 655356553565535, so it is exact. The decoders return NULL only when
 * memory for the result cannot be had.
 */
#ifndef VORLASK5_DLL_H
#define VORLASK5_DLL_H

#include <stdint.h>
#include <wtypes.h> /* BSTR, OLECHAR */

/* The one place that fixes the calling convention: stdcall on 32-bit x86
 * (the callee removes its one 4-byte argument); the x64 convention has only
 * one. */
#if defined(_M_IX86) || defined(__i386__)
#define VORLASK5_CALL __stdcall
#else
#define VORLASK5_CALL
#endif

/* Ordinals of the exports, alphabetical. */
#define VORLASK5_ORDINAL_DESNUMBER3 1
#define VORLASK5_ORDINAL_DESNUMBER5 2
#define VORLASK5_ORDINAL_NUMBER3 3
#define VORLASK5_ORDINAL_NUMBER5 4

#ifdef __cplusplus
extern "C" {
#endif

BSTR VORLASK5_CALL desnumber3(const int64_t *code);
BSTR VORLASK5_CALL desnumber5(const int64_t *code);
double VORLASK5_CALL number3(const OLECHAR *text);
double VORLASK5_CALL number5(const BSTR *text);

/* The same as pointer types, for callers that use GetProcAddress. */
typedef BSTR(VORLASK5_CALL *vorlask5_desnumber_fn)(const int64_t *code);
typedef double(VORLASK5_CALL *vorlask5_number3_fn)(const OLECHAR *text);
typedef double(VORLASK5_CALL *vorlask5_number5_fn)(const BSTR *text);

#ifdef __cplusplus
}
#endif

#endif
