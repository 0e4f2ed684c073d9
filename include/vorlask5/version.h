/* version.h -- the one place that states the library's release version. */
#ifndef VORLASK5_VERSION_H
#define VORLASK5_VERSION_H

#define VORLASK5_VERSION_MAJOR 1
#define VORLASK5_VERSION_MINOR 0
#define VORLASK5_VERSION_PATCH 0
#define VORLASK5_VERSION_STRING "1.0.0"

#endif
