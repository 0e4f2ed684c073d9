// The command's Windows layer, and its POSIX counterpart: POSIX read and
// write, or on Windows the C runtime's _read and _write on streams switched
// to binary mode, so that bytes pass unchanged, and the arguments in UTF-8
// from the UTF-16 command line. No other file of the command includes a
// Windows header.
#include "platform.h"

#include <cerrno>

#ifdef _WIN32
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <shellapi.h> // after windows.h, which it needs
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vorlask5::tool::platform {

namespace {

// Keeps each call's count well inside what every read and write accepts.
constexpr std::size_t kCallMax = std::size_t{1} << 20;

bool g_message_failed = false;

} // namespace

#ifdef _WIN32

void binary_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

bool utf8_arguments(int &argc, char **&argv) {
  int n = 0;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) {
    return false;
  }
  // Kept for the life of the process, like argv itself.
  auto **args = static_cast<char **>(std::calloc(static_cast<std::size_t>(n) + 1, sizeof(char *)));
  for (int i = 0; args != nullptr && i < n; ++i) {
    int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    args[i] = size > 0 ? static_cast<char *>(std::malloc(static_cast<std::size_t>(size))) : nullptr;
    if (args[i] == nullptr ||
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, args[i], size, nullptr, nullptr) != size) {
      return false;
    }
  }
  LocalFree(wide);
  if (args == nullptr) {
    return false;
  }
  argc = n;
  argv = args;
  return true;
}

long read_input(char *buf, std::size_t n) {
  return _read(0, buf, static_cast<unsigned>(n < kCallMax ? n : kCallMax));
}

// Writes up to n bytes of data to fd once; returns how many, or -1 with errno.
static long write_some(int fd, const char *data, std::size_t n) {
  return _write(fd, data, static_cast<unsigned>(n < kCallMax ? n : kCallMax));
}

// Opens a UTF-8 path with _wopen; returns the descriptor or -1 with errno.
static int open_utf8(const char *path, int flags) {
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  wchar_t *wide =
      n > 0 ? static_cast<wchar_t *>(std::calloc(static_cast<std::size_t>(n), sizeof(wchar_t)))
            : nullptr;
  if (wide == nullptr || MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, n) != n) {
    std::free(wide);
    errno = EINVAL;
    return -1;
  }
  const int fd = _wopen(wide, flags | _O_BINARY, _S_IREAD | _S_IWRITE);
  std::free(wide);
  return fd;
}

bool input_from(const char *path) {
  const int fd = open_utf8(path, _O_RDONLY);
  if (fd < 0) {
    return false;
  }
  const bool ok = _dup2(fd, 0) == 0;
  _close(fd);
  return ok;
}

bool is_input(const char *) {
  return false;
}

int create_file(const char *path) {
  return open_utf8(path, _O_WRONLY | _O_CREAT | _O_TRUNC);
}

bool close_file(int fd) {
  return _close(fd) == 0;
}

#else

void binary_streams() {}

bool utf8_arguments(int &, char **&) {
  return true;
}

long read_input(char *buf, std::size_t n) {
  for (;;) {
    ssize_t r = ::read(STDIN_FILENO, buf, n < kCallMax ? n : kCallMax);
    if (r >= 0 || errno != EINTR) {
      return static_cast<long>(r);
    }
  }
}

static long write_some(int fd, const char *data, std::size_t n) { // interrupted: again
  for (;;) {
    ssize_t w = ::write(fd, data, n < kCallMax ? n : kCallMax);
    if (w >= 0 || errno != EINTR) {
      return static_cast<long>(w);
    }
  }
}

bool input_from(const char *path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool ok = ::dup2(fd, STDIN_FILENO) == STDIN_FILENO;
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

bool is_input(const char *path) {
  struct stat in {};
  struct stat other {};
  if (::fstat(STDIN_FILENO, &in) != 0 || !S_ISREG(in.st_mode)) {
    return false;
  }
  const int got = path != nullptr ? ::stat(path, &other) : ::fstat(STDOUT_FILENO, &other);
  return got == 0 && other.st_dev == in.st_dev && other.st_ino == in.st_ino;
}

int create_file(const char *path) {
  return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

bool close_file(int fd) {
  return ::close(fd) == 0;
}

#endif

bool write_output(const char *data, std::size_t n) {
  return write_file(1, data, n);
}

void write_message(const char *data, std::size_t n) {
  if (!write_file(2, data, n)) {
    g_message_failed = true;
  }
}

bool message_failed() {
  return g_message_failed;
}

bool write_file(int fd, const char *data, std::size_t n) {
  while (n > 0) {
    const long w = write_some(fd, data, n);
    if (w <= 0) {
      if (w == 0) {
        errno = EIO;
      }
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

} // namespace vorlask5::tool::platform
