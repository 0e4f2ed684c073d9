/* version.h -- the one place that states the library's release version. */
#ifndef VORLASK5_VERSION_H
#define VORLASK5_VERSION_H

/* An edit here also changes VORLASK5_VERSION_STRING, which is pasted together from these three
   numbers. */
#define VORLASK5_VERSION_MAJOR 1
#define VORLASK5_VERSION_MINOR 2
#define VORLASK5_VERSION_PATCH 0

/* The # operator takes its argument unexpanded, so VORLASK5_STRINGIFY expands it first; directly,
   this would give "VORLASK5_VERSION_MAJOR", not "1". */
#define VORLASK5_STRINGIFY_(x) #x
#define VORLASK5_STRINGIFY(x) VORLASK5_STRINGIFY_(x)
/* "1.2.0" */
#define VORLASK5_VERSION_STRING                                                                    \
  VORLASK5_STRINGIFY(VORLASK5_VERSION_MAJOR)                                                       \
  "." VORLASK5_STRINGIFY(VORLASK5_VERSION_MINOR) "." VORLASK5_STRINGIFY(VORLASK5_VERSION_PATCH)

#endif
