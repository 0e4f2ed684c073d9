// The command's calls that differ between POSIX and Windows: binary
// standard streams, the arguments in UTF-8, unbuffered reads and writes.
// platform.cpp is the command's Windows layer: every Windows call of the
// command is made there, and nothing else in tools/ sees a Windows type.
#ifndef VORLASK5_TOOLS_PLATFORM_H
#define VORLASK5_TOOLS_PLATFORM_H

#include <cstddef>

namespace vorlask5::platform {

// Puts standard input and output in binary mode where there is a text mode.
void binary_streams();

// Points argv at the arguments in UTF-8: on Windows they are taken from the
// UTF-16 command line (argv holds them in the ANSI code page); elsewhere they
// are left as they are. Returns false when they cannot be had.
bool utf8_arguments(int &argc, char **&argv);

// Reads at most n bytes of standard input into buf, retrying interrupted
// reads; returns the count, 0 at the end, or -1 with errno set.
long read_input(char *buf, std::size_t n);

// Writes all of data[0..n) to standard output; returns false with errno set
// when a write fails.
bool write_output(const char *data, std::size_t n);

} // namespace vorlask5::platform

#endif
