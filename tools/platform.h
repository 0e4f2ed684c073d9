// The command's calls that differ between POSIX and Windows: binary
// standard streams, the arguments in UTF-8, unbuffered reads and writes.
// platform.cpp is the command's Windows layer: every Windows call of the
// command is made there, and nothing else in tools/ sees a Windows type.
#ifndef VORLASK5_TOOLS_PLATFORM_H
#define VORLASK5_TOOLS_PLATFORM_H

#include <cstddef>

namespace vorlask5::tool::platform {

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

// Writes one message line to standard error; a failed write is remembered
// for message_failed(), since a warning nobody saw must not pass for success.
void write_message(const char *data, std::size_t n);
bool message_failed();

// Makes the file at path (UTF-8) standard input; returns false with errno set.
bool input_from(const char *path);

// Whether the file at path (UTF-8), or standard output when path is null,
// is the regular file that standard input reads: writing it would destroy
// the input before it is read. (Windows builds cannot tell, and say no.)
bool is_input(const char *path);

// Creates or empties the file at path (UTF-8) for writing; returns its
// descriptor, or -1 with errno set.
int create_file(const char *path);

// Writes all of data[0..n) to the descriptor fd; returns false with errno set.
bool write_file(int fd, const char *data, std::size_t n);

// Closes fd; returns false with errno set when what was written is lost.
bool close_file(int fd);

} // namespace vorlask5::tool::platform

#endif
