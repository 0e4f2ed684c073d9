/* version.h -- the one place that states the library's release version. */
#ifndef VORLASK5_VERSION_H
#define VORLASK5_VERSION_H

#define VORLASK5_VERSION_MAJOR 2
#define VORLASK5_VERSION_MINOR 0
#define VORLASK5_VERSION_PATCH 0

/* The C ABI's own number, the soname's: 2.0.0 changed the faces' defaults,
   not a call or a struct of the C API, so libvorlask5.so.1 stays. */
#define VORLASK5_ABI_VERSION 1

/* The # operator takes its argument unexpanded, so VORLASK5_STRINGIFY expands it first; directly,
   this would give "VORLASK5_VERSION_MAJOR", not "1". */
#define VORLASK5_STRINGIFY_(x) #x
#define VORLASK5_STRINGIFY(x) VORLASK5_STRINGIFY_(x)
/* "2.0.0" */
#define VORLASK5_VERSION_STRING                                                                    \
  VORLASK5_STRINGIFY(VORLASK5_VERSION_MAJOR)                                                       \
  "." VORLASK5_STRINGIFY(VORLASK5_VERSION_MINOR) "." VORLASK5_STRINGIFY(VORLASK5_VERSION_PATCH)

#endif
