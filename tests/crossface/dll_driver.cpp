// The cross-face test's way into Vorlask5.dll: reads one request a line and
// answers each on a line of its own, through the DLL's exports as a Windows
// caller reaches them (LoadLibrary, BSTRs, zero-terminated UTF-16).
//   n5 HEX      number5 of the bytes        -> the code, as the double returned
//   n3 U,U,...  number3 of the units        -> the same
//   d5 CODE     desnumber5                  -> the bytes, comma-separated
//   d3 CODE     desnumber3                  -> the units, comma-separated
// A request it cannot read is answered "bad request".
#include <windows.h>

#include <oleauto.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "Vorlask5.h"

namespace {

// Turns lines of text into calls on a loaded library and prints what comes back. main loads the
// module named by its first argument, or Vorlask5.dll, fills this table through find before it
// reads a request, and passes the table with each line to answer. A false from answer becomes the
// refusal text and the loop goes on. The exit status is 2 when loading or a lookup fails, 1 when
// the final flush fails and 0 otherwise.
struct Dll {
  vorlask5_number5_fn number5;
  vorlask5_number3_fn number3;
  vorlask5_desnumber_fn desnumber5;
  vorlask5_desnumber_fn desnumber3;
};

// Ends the process with status 2 on a missing name, so the table never holds a null pointer.
template <typename F> F find(HMODULE module, const char *name) {
  FARPROC p = GetProcAddress(module, name);
  if (p == nullptr) {
    std::fprintf(stderr, "dll_driver: %s is not exported\n", name);
    std::exit(2);
  }
  return reinterpret_cast<F>(reinterpret_cast<void *>(p));
}

// An empty string gives an empty list, so n3 without units asks for the empty text.
bool read_list(const std::string &s, unsigned max, std::vector<unsigned> &out) {
  std::size_t k = 0;
  while (k < s.size()) {
    char *end = nullptr;
    unsigned long v = std::strtoul(s.c_str() + k, &end, 10);
    std::size_t next = static_cast<std::size_t>(end - s.c_str());
    // No digits leave next at k; a number too big for strtoul comes back as ULONG_MAX and fails
    // the test against 65535.
    if (next == k || v > max) {
      return false;
    }
    out.push_back(static_cast<unsigned>(v));
    k = next;
    if (k < s.size() && s[k++] != ',') {
      return false;
    }
  }
  return true;
}

bool read_hex(const std::string &s, std::vector<unsigned> &out) {
  if (s.size() % 2 != 0) {
    return false;
  }
  for (std::size_t k = 0; k < s.size(); k += 2) {
    char *end = nullptr;
    // A two-character copy keeps strtoul from running into the next byte's digits: 4142 gives 65,
    // then 66.
    std::string pair = s.substr(k, 2);
    out.push_back(static_cast<unsigned>(std::strtoul(pair.c_str(), &end, 16)));
    if (end != pair.c_str() + 2) {
      return false;
    }
  }
  return true;
}

void print_list(const std::vector<unsigned> &v) {
  for (std::size_t k = 0; k < v.size(); ++k) {
    std::printf(k ? ",%u" : "%u", v[k]);
  }
  std::printf("\n");
}

bool answer(const Dll &dll, const std::string &line) {
  std::string op = line.substr(0, line.find(' '));
  std::string arg = op.size() < line.size() ? line.substr(op.size() + 1) : std::string();
  std::vector<unsigned> text;
  if (op == "n5" && read_hex(arg, text)) {
    std::string bytes(text.begin(), text.end());
    // By BSTR convention a null pointer stands for the empty string, and SysFreeString accepts it.
    BSTR s = bytes.empty() ? nullptr
                           : SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
    std::printf("%.17g\n", dll.number5(&s));
    SysFreeString(s);
    return true;
  }
  if (op == "n3" && read_list(arg, 65535, text)) {
    std::vector<OLECHAR> units(text.begin(), text.end());
    units.push_back(0);
    std::printf("%.17g\n", dll.number3(units.data()));
    return true;
  }
  // An empty argument is refused here because strtoll would read it as 0.
  if ((op == "d5" || op == "d3") && !arg.empty()) {
    char *end = nullptr;
    errno = 0;
    std::int64_t code = std::strtoll(arg.c_str(), &end, 10);
    if (*end != '\0' || errno != 0) {
      return false;
    }
    BSTR s = (op == "d5" ? dll.desnumber5 : dll.desnumber3)(&code);
    if (s == nullptr) {
      std::printf("null\n");
      return true;
    }
    if (op == "d5") {
      // The length comes from the BSTR's own prefix, so zero bytes inside the text are kept.
      const auto *p = reinterpret_cast<const unsigned char *>(s);
      text.assign(p, p + SysStringByteLen(s));
    } else {
      text.assign(s, s + SysStringLen(s));
    }
    SysFreeString(s);
    print_list(text);
    return true;
  }
  return false;
}

} // namespace

int main(int argc, char **argv) {
  HMODULE module = LoadLibraryA(argc > 1 ? argv[1] : "Vorlask5.dll");
  if (module == nullptr) {
    std::fprintf(stderr, "dll_driver: cannot load the DLL (error %lu)\n", GetLastError());
    return 2;
  }
  Dll dll{find<vorlask5_number5_fn>(module, "number5"),
          find<vorlask5_number3_fn>(module, "number3"),
          find<vorlask5_desnumber_fn>(module, "desnumber5"),
          find<vorlask5_desnumber_fn>(module, "desnumber3")};
  std::string line;
  while (std::getline(std::cin, line)) {
    // getline removes the line feed alone, and a carriage return left behind would make a code
    // unreadable.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!answer(dll, line)) {
      std::printf("bad request\n");
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
