// Speed of Vorlask5.dll as a Windows program sees it, in one process: each
// export called through its pointer in a loop over a mix of inputs, and
// beside each decoder its floor, the allocator pair alone
// (SysAllocStringByteLen or SysAllocStringLen, then SysFreeString) for the
// same sizes in the same order; beside the encoders, the same loop around a
// no-op. Repetitions alternate export and floor; the ratio is taken per
// repetition and the median printed.
// dll_bench [DLL [CALLS [REPETITIONS]]]; the ctest run is a smoke run with
// few calls. The results on the mix are checked against the core linked in
// here first, so a wrong DLL fails even the smoke run; the times are only
// printed.
#include <windows.h>

#include <oleauto.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Vorlask5.h"
#include "check.h"
#include "vorlask5/vorlask5.h"

namespace {

constexpr std::size_t kMix = 256; // inputs cycled through, a power of two

struct Inputs {
  std::vector<BSTR> bytes;                // number5: 1 to 5 random bytes
  std::vector<std::vector<OLECHAR>> wide; // number3: 1 to 3 units, terminated
  std::vector<std::int64_t> codes5;       // desnumber5: the codes of bytes
  std::vector<std::int64_t> codes3;       // desnumber3: the codes of wide
  std::vector<UINT> lengths5, lengths3;   // their results' lengths
};

Inputs make_inputs() {
  Inputs in;
  std::mt19937 rng(5);
  for (std::size_t i = 0; i < kMix; ++i) {
    unsigned char b[VORLASK5_NUMBER5_CAPACITY];
    std::size_t n5 = 1 + rng() % VORLASK5_NUMBER5_CAPACITY;
    b[0] = static_cast<unsigned char>(1 + rng() % 255); // a leading 0 would not come back
    for (std::size_t k = 1; k < n5; ++k) {
      b[k] = static_cast<unsigned char>(rng());
    }
    in.bytes.push_back(
        SysAllocStringByteLen(reinterpret_cast<const char *>(b), static_cast<UINT>(n5)));
    in.codes5.push_back(vorlask5_number5(b, n5));
    in.lengths5.push_back(static_cast<UINT>(n5));

    std::uint16_t u[VORLASK5_NUMBER3_CAPACITY];
    std::size_t n3 = 1 + rng() % VORLASK5_NUMBER3_CAPACITY;
    for (std::size_t k = 0; k < n3; ++k) {
      u[k] = static_cast<std::uint16_t>(1 + rng() % 65535);
    }
    in.wide.emplace_back(u, u + n3);
    in.wide.back().push_back(0);
    in.codes3.push_back(vorlask5_number3(u, n3));
    in.lengths3.push_back(static_cast<UINT>(n3));
  }
  return in;
}

void *find(HMODULE dll, const char *name) {
  return reinterpret_cast<void *>(GetProcAddress(dll, name));
}

// A stand-in for an encoder that does nothing, called the same way: the
// encoders' loop alone. On x86 that loop's sum passes through memory (the
// x87 stack holds nothing across a call), a chain of some 20 cycles a call.
double VORLASK5_CALL no_encoder(const BSTR *) {
  return 1.0;
}
vorlask5_number5_fn volatile g_no_encoder = no_encoder; // read once, called through

// What the timed loops compute goes here, so that no call is left out.
volatile double g_code_sink;
volatile UINT g_length_sink;

double now_ns() {
  static const double ns_per_tick = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1e9 / static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * ns_per_tick;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One timed loop of CALLS calls: ns per call. body(i) makes call i.
template <typename Body> double time_loop(std::size_t calls, Body body) {
  double start = now_ns();
  for (std::size_t i = 0; i < calls; ++i) {
    body(i & (kMix - 1));
  }
  return (now_ns() - start) / static_cast<double>(calls);
}

struct Row {
  const char *name;
  std::vector<double> ns, floor_ns;
};

void print(const Row &r) {
  if (r.floor_ns.empty()) {
    std::printf("%-16s %7.2f ns\n", r.name, median(r.ns));
    return;
  }
  std::vector<double> ratios;
  for (std::size_t i = 0; i < r.ns.size(); ++i) {
    ratios.push_back(r.ns[i] / r.floor_ns[i]);
  }
  std::printf("%-16s %7.2f ns   allocator floor %7.2f ns   ratio %.3f\n", r.name, median(r.ns),
              median(r.floor_ns), median(ratios));
}

} // namespace

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "Vorlask5.dll";
  const std::size_t calls = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000;
  const int repetitions = argc > 3 ? std::atoi(argv[3]) : 3;
  HMODULE dll = LoadLibraryA(path);
  CHECK(dll != nullptr, "LoadLibrary(%s) failed: %lu", path, GetLastError());
  if (dll == nullptr) {
    return check_summary("dll_bench");
  }
  auto number5 = reinterpret_cast<vorlask5_number5_fn>(find(dll, "number5"));
  auto number3 = reinterpret_cast<vorlask5_number3_fn>(find(dll, "number3"));
  auto desnumber5 = reinterpret_cast<vorlask5_desnumber_fn>(find(dll, "desnumber5"));
  auto desnumber3 = reinterpret_cast<vorlask5_desnumber_fn>(find(dll, "desnumber3"));
  CHECK(number5 && number3 && desnumber5 && desnumber3, "the four exports are found");
  if (!(number5 && number3 && desnumber5 && desnumber3)) {
    return check_summary("dll_bench");
  }

  Inputs in = make_inputs();
  for (std::size_t i = 0; i < kMix; ++i) {
    CHECK(number5(&in.bytes[i]) == static_cast<double>(in.codes5[i]), "number5 of input %zu", i);
    CHECK(number3(in.wide[i].data()) == static_cast<double>(in.codes3[i]), "number3 of input %zu",
          i);
    BSTR t5 = desnumber5(&in.codes5[i]);
    CHECK(t5 != nullptr && SysStringByteLen(t5) == in.lengths5[i] &&
              std::memcmp(t5, in.bytes[i], in.lengths5[i]) == 0,
          "desnumber5 of input %zu", i);
    SysFreeString(t5);
    BSTR t3 = desnumber3(&in.codes3[i]);
    CHECK(t3 != nullptr && SysStringLen(t3) == in.lengths3[i] &&
              std::memcmp(t3, in.wide[i].data(), 2 * in.lengths3[i]) == 0,
          "desnumber3 of input %zu", i);
    SysFreeString(t3);
  }

  // The core linked into this program, for what the DLL adds to it.
  std::vector<std::size_t> counts;
  for (BSTR b : in.bytes) {
    counts.push_back(SysStringByteLen(b));
  }
  Row rows[] = {
      {"number5", {}, {}},         {"number3", {}, {}},         {"desnumber5", {}, {}},
      {"desnumber3", {}, {}},      {"core number5", {}, {}},    {"core number3", {}, {}},
      {"core desnumber5", {}, {}}, {"core desnumber3", {}, {}}, {"no-op encoder", {}, {}}};
  for (int r = 0; r < repetitions; ++r) {
    double s = 0;
    rows[0].ns.push_back(time_loop(calls, [&](std::size_t i) { s += number5(&in.bytes[i]); }));
    rows[1].ns.push_back(time_loop(calls, [&](std::size_t i) { s += number3(in.wide[i].data()); }));
    const vorlask5_number5_fn none = g_no_encoder;
    rows[8].ns.push_back(time_loop(calls, [&](std::size_t i) { s += none(&in.bytes[i]); }));
    g_code_sink = s;
    // A decoder's result and its floor's are looked at the same way.
    UINT n = 0;
    auto take = [&n](BSTR t) {
      n += SysStringByteLen(t);
      SysFreeString(t);
    };
    rows[2].ns.push_back(time_loop(calls, [&](std::size_t i) { take(desnumber5(&in.codes5[i])); }));
    rows[2].floor_ns.push_back(time_loop(
        calls, [&](std::size_t i) { take(SysAllocStringByteLen(nullptr, in.lengths5[i])); }));
    rows[3].ns.push_back(time_loop(calls, [&](std::size_t i) { take(desnumber3(&in.codes3[i])); }));
    rows[3].floor_ns.push_back(
        time_loop(calls, [&](std::size_t i) { take(SysAllocStringLen(nullptr, in.lengths3[i])); }));
    g_length_sink = n;

    std::int64_t c = 0;
    rows[4].ns.push_back(time_loop(calls, [&](std::size_t i) {
      c += vorlask5_number5(reinterpret_cast<const unsigned char *>(in.bytes[i]), counts[i]);
    }));
    rows[5].ns.push_back(time_loop(calls, [&](std::size_t i) {
      c += vorlask5_number3(reinterpret_cast<const std::uint16_t *>(in.wide[i].data()),
                            in.lengths3[i]);
    }));
    unsigned char out5[VORLASK5_DESNUMBER5_MAX];
    std::uint16_t out3[VORLASK5_DESNUMBER3_MAX];
    std::size_t m = 0;
    rows[6].ns.push_back(
        time_loop(calls, [&](std::size_t i) { m += vorlask5_desnumber5(in.codes5[i], out5); }));
    rows[7].ns.push_back(
        time_loop(calls, [&](std::size_t i) { m += vorlask5_desnumber3(in.codes3[i], out3); }));
    g_code_sink = static_cast<double>(c);
    g_length_sink = static_cast<UINT>(m + out5[0] + out3[0]);
  }

  std::printf("%s, %u-bit, %zu calls a repetition, median of %d\n", path,
              static_cast<unsigned>(sizeof(void *) * 8), calls, repetitions);
  for (const Row &r : rows) {
    print(r);
  }
  for (BSTR b : in.bytes) {
    SysFreeString(b);
  }
  FreeLibrary(dll);
  return check_summary("dll_bench");
}
