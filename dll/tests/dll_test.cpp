// Vorlask5.dll as a Windows program sees it: loaded with LoadLibrary, every
// export called through a thunk that checks the calling convention, results
// compared with the core linked into this program, ownership and allocation
// watched through the DLL's import table, and calls from many threads.
// dll_test [DLL [--no-sse2] [GROUP...]] runs the named groups, or all of them
// in order; each group sets up and puts back what it touches, so any one runs
// alone. --no-sse2 (32-bit) loads the DLL as on a processor without SSE2.
#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "Vorlask5.h"
#include "cases.h"
#include "check.h"
#include "harness.h"
#include "import_watch.h"
#include "vorlask5/vorlask5.h"
#include "x87.h"

namespace {

// Each group calls the DLL through the pointers that dll() holds and judges the answers with
// CHECK, whose counters become the exit status. main turns the arguments into a list of groups
// first, loads the DLL second and runs the list last, since the groups need dll() filled in. Most
// calls go through encode_call and decode_call or the call_ helpers, and main checks
// convention_failures once all groups are done. The control word and thread groups call the
// exports directly instead, so that nothing but the call itself runs between their steps.
constexpr std::int64_t kMin = INT64_MIN;
constexpr std::int64_t kMax = INT64_MAX;

// Names and ordinals, and names that must not be exported.
void test_exports() {
  struct {
    const char *name;
    int ordinal;
    void *found;
  } const exports[] = {
      {"desnumber3", VORLASK5_ORDINAL_DESNUMBER3, dll().desnumber3},
      {"desnumber5", VORLASK5_ORDINAL_DESNUMBER5, dll().desnumber5},
      {"number3", VORLASK5_ORDINAL_NUMBER3, dll().number3},
      {"number5", VORLASK5_ORDINAL_NUMBER5, dll().number5},
  };
  HMODULE module = dll().module;
  for (const auto &e : exports) {
    // MAKEINTRESOURCEA puts the ordinal where the name pointer would go, and GetProcAddress then
    // looks it up by number. Name and ordinal must lead to the same address, so exports that had
    // swapped ordinals would fail here.
    auto *by_ordinal =
        reinterpret_cast<void *>(GetProcAddress(module, MAKEINTRESOURCEA(e.ordinal)));
    CHECK(e.found != nullptr, "%s is exported", e.name);
    CHECK(e.found == by_ordinal, "%s is ordinal %d", e.name, e.ordinal);
  }
  // The forms with @4 are what stdcall decoration makes of a function with four bytes of
  // arguments. Export lookup is case-sensitive, so "Number5" is a different name from "number5".
  for (const char *absent : {"_number5@4", "number5@4", "Number5", "DllMain", "DllMain@12"}) {
    CHECK(GetProcAddress(module, absent) == nullptr, "%s is not exported", absent);
  }
  CHECK(GetProcAddress(module, MAKEINTRESOURCEA(5)) == nullptr, "no ordinal 5");
}

void test_encoders() {
  for (const auto &c : cases::kNumber5) {
    BSTR s = byte_string(c.text);
    // A copy of the content is taken before the call, because the encoder gets the caller's own
    // string and must leave both its bytes and its byte count as they were.
    std::vector<char> before(reinterpret_cast<char *>(s),
                             reinterpret_cast<char *>(s) + SysStringByteLen(s));
    CHECK(call_number5(s) == static_cast<double>(c.code), "number5 of %zu bytes", c.text.size());
    CHECK(std::memcmp(before.data(), s, before.size()) == 0 && SysStringByteLen(s) == before.size(),
          "number5 changed the text");
    SysFreeString(s);
  }
  for (const auto &c : cases::kNumber3) {
    CHECK(call_number3(c.text) == static_cast<double>(c.code), "number3 of %zu units",
          c.text.size());
  }
  CHECK(call_number3({'A', 0, 'B'}) == 65.0, "the text ends at its first unit 0");

  // The boundary cases of the handle forms.
  CHECK(call_number5(nullptr) == -1.0, "null handle is the empty text");
  BSTR empty = SysAllocStringByteLen("", 0);
  CHECK(call_number5(empty) == -1.0, "byte count 0");
  SysFreeString(empty);
  BSTR wide = SysAllocString(L"AB");
  // The four bytes are 65, 0, 66, 0. Each takes three decimal digits, which gives 65 000 066 000;
  // the byte count decides the length here, so the zeros do not end the text.
  CHECK(call_number5(wide) == 65000066000.0, "a wide BSTR's content is read as bytes");
  SysFreeString(wide);
  CHECK(encode_call(dll().number3, nullptr) == -1.0, "number3 of a null pointer");
  // Three units of five digits each give 65535 65535 65535. That is below 2^53 (9007199254740992),
  // so a double holds it without rounding and the cast back gives the same integer.
  double top = call_number3({65535, 65535, 65535});
  CHECK(top == 655356553565535.0 && static_cast<std::int64_t>(top) == 655356553565535,
        "largest code exact as a double");
}

void test_decoders() {
  for (const auto &c : cases::kDesnumber5) {
    CHECK(call_desnumber5(c.code) == c.text, "desnumber5 of %lld", static_cast<long long>(c.code));
  }
  for (const auto &c : cases::kDesnumber3) {
    CHECK(call_desnumber3(c.code) == c.text, "desnumber3 of %lld", static_cast<long long>(c.code));
  }

  // 65066 splits into groups of three digits from the right: 65 and 066, the bytes of "AB".
  std::int64_t ab = 65066;
  BSTR s = decode_call(dll().desnumber5, &ab);
  CHECK(s != nullptr && SysStringByteLen(s) == 2 && std::memcmp(s, "AB", 2) == 0,
        "desnumber5 of 65066 is a handle of byte count 2");
  // The second call is made while s is still held. Had s been released first, the allocator could
  // rightly hand out the same address again and the comparison would prove nothing.
  BSTR t = decode_call(dll().desnumber5, &ab);
  CHECK(t != nullptr && t != s, "two calls give two handles");
  SysFreeString(s);
  SysFreeString(t);
  // Here the groups have five digits: 65 and 00066. Two units of two bytes each make the byte
  // count 4.
  std::int64_t wide_ab = 6500066;
  BSTR w = decode_call(dll().desnumber3, &wide_ab);
  CHECK(w != nullptr && SysStringByteLen(w) == 4 && w[0] == 65 && w[1] == 66,
        "desnumber3 of 6500066 is a handle of byte count 4");
  SysFreeString(w);
}

// Many random and boundary inputs of all four, against the core itself.
void test_differential() {
  // The fixed seed makes every run use the same inputs, so a reported mismatch can be repeated.
  std::mt19937_64 rng(3);
  std::vector<std::int64_t> codes = {kMin, kMin + 1, kMax, kMax - 1, 0, -1};
  for (unsigned digits = 1; digits <= 19; ++digits) {
    std::uint64_t low = 1;
    for (unsigned i = 1; i < digits; ++i) {
      low *= 10;
    }
    for (int i = 0; i < 400; ++i) {
      // low is the smallest number with this many digits, so v covers the whole range of that
      // length, for instance 100 to 999 for three digits. With 19 digits the factor is 8, which
      // keeps v below 9 * 10^18 and so within int64; a factor of 9 could pass INT64_MAX.
      auto v = static_cast<std::int64_t>(low + rng() % (digits == 19 ? 8 * low : 9 * low));
      codes.push_back(v);
      codes.push_back(-v);
      // Cycles through low - 1, low and low + 1, such as 999, 1000 and 1001, where the number of
      // digits and at times the number of groups changes.
      codes.push_back(static_cast<std::int64_t>(low) - 1 + i % 3);
    }
  }
  int mismatches = 0;
  for (std::int64_t code : codes) {
    if (call_desnumber5(code) != native5(code) || call_desnumber3(code) != native3(code)) {
      // The count goes on past five, but only the first five are printed. The encoder loop below
      // shares the counter, so the limit holds for both together.
      if (++mismatches <= 5) {
        CHECK(false, "decoders differ from the core at %lld", static_cast<long long>(code));
      }
    }
  }
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 0 to 6 bytes and from 1 to 4 units. The longest of each is one more than an
    // encoder accepts, so the over-long answer is compared with the core too, as is the empty byte
    // text.
    Codes t5(static_cast<std::size_t>(rng() % 7)), t3(static_cast<std::size_t>(1 + rng() % 4));
    for (auto &c : t5) {
      c = static_cast<unsigned>(rng() % 256);
    }
    for (auto &c : t3) {
      c = 1 + static_cast<unsigned>(rng() % 65535); // no unit 0: it would end the text
    }
    std::vector<unsigned char> b(t5.begin(), t5.end());
    std::vector<std::uint16_t> u(t3.begin(), t3.end());
    BSTR s = byte_string(t5);
    bool same5 = call_number5(s) == static_cast<double>(vorlask5_number5(b.data(), b.size()));
    SysFreeString(s);
    bool same3 = call_number3(t3) == static_cast<double>(vorlask5_number3(u.data(), u.size()));
    if ((!same5 || !same3) && ++mismatches <= 5) {
      CHECK(false, "encoders differ from the core on random text %d", i);
    }
  }
  CHECK(mismatches == 0, "%d mismatches against the core", mismatches);
}

// Texts placed right before a page that may not be read.
void test_reads_stay_inside() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  std::size_t page = si.dwPageSize;
  // Room for 16777216 units of two bytes, rounded up to whole pages, plus one page. With pages of
  // 4096 bytes that is 33554432 + 4096. It must be a multiple of the page size, because protection
  // changes apply to whole pages and the no-access page has to begin exactly at area + big.
  std::size_t big = (std::size_t{16777216} * 2 + page - 1) / page * page + page;
  auto *area = static_cast<unsigned char *>(
      VirtualAlloc(nullptr, big + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  CHECK(area != nullptr, "VirtualAlloc");
  if (area == nullptr) {
    return;
  }
  DWORD old;
  VirtualProtect(area + big, page, PAGE_NOACCESS, &old);
  unsigned char *end = area + big;

  // An over-long byte text whose content lies on the no-access page.
  auto *count = reinterpret_cast<UINT *>(end - 4);
  *count = 6;
  CHECK(call_number5(reinterpret_cast<BSTR>(end)) == 0.0, "over-long answered from the count");
  *count = 0x7FFFFFF0;
  CHECK(call_number5(reinterpret_cast<BSTR>(end)) == 0.0, "huge count answered from the count");

  // A wide text ending with its terminator at the very end of readable memory.
  auto *units = reinterpret_cast<OLECHAR *>(end) - 4;
  units[0] = 'A', units[1] = 'B', units[2] = 'C', units[3] = 0;
  CHECK(encode_call(dll().number3, units) == 650006600067.0, "reads no further than the zero");
  // With the zero overwritten, nothing ends the text any more. Four units are already too many,
  // and the encoder has to answer from these alone.
  units[3] = 'D';
  CHECK(encode_call(dll().number3, units) == 0.0, "four units before the page: over-long");

  // 16777216 units without a zero, then the no-access page.
  auto *all = reinterpret_cast<OLECHAR *>(end) - 16777216;
  for (std::size_t i = 0; i < 16777216; ++i) {
    all[i] = 'x';
  }
  CHECK(encode_call(dll().number3, all) == 0.0, "no zero in the search: over-long");
  VirtualFree(area, 0, MEM_RELEASE);
}

// The results do not depend on the caller's x87 control word: precision
// and rounding are set oddly around the calls, and the checks come after.
void test_any_control_word() {
  const std::uint16_t saved = control_word();
  BSTR text = byte_string({255, 255, 255, 255, 255});
  const OLECHAR wide[] = {65535, 65535, 65535, 0};
  std::int64_t code = 655356553565535;
  // 24-bit precision with each rounding mode, and 53-bit toward zero.
  for (std::uint16_t cw : {std::uint16_t{0x007F}, std::uint16_t{0x047F}, std::uint16_t{0x087F},
                           std::uint16_t{0x0C7F}, std::uint16_t{0x0E7F}}) {
    set_control_word(cw);
    BSTR variable = text;
    double five = reinterpret_cast<vorlask5_number5_fn>(dll().number5)(&variable);
    double three = reinterpret_cast<vorlask5_number3_fn>(dll().number3)(wide);
    BSTR back = reinterpret_cast<vorlask5_desnumber_fn>(dll().desnumber3)(&code);
    // Restored before the comparisons and the printing, so that these run under the usual settings
    // and only the three calls see the odd ones.
    set_control_word(saved);
    CHECK(five == 255255255255255.0 && three == 655356553565535.0,
          "encoders exact under control word 0x%04X", cw);
    CHECK(back != nullptr && SysStringLen(back) == 3 && back[0] == 65535 && back[1] == 65535 &&
              back[2] == 65535,
          "decoder under control word 0x%04X", cw);
    SysFreeString(back);
  }
  SysFreeString(text);
}

// The entry point with thread notifications, called directly; the control
// word is put back afterwards.
void test_thread_notifications() {
  // A module handle is the address at which the image is mapped. The DOS header there gives the
  // offset of the PE headers, and the entry point is stored as an offset from the same base.
  auto *base = reinterpret_cast<unsigned char *>(dll().module);
  auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(
      base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
  using Entry = BOOL(WINAPI *)(HINSTANCE, DWORD, LPVOID);
  auto entry = reinterpret_cast<Entry>(base + nt->OptionalHeader.AddressOfEntryPoint);
  const std::uint16_t saved = control_word();
  // 0x027F selects 53-bit precision. It differs from 0x037F, the value FNINIT loads, so an entry
  // point that reset the x87 unit would be noticed below.
  set_control_word(0x027F);
  CHECK(entry(dll().module, DLL_THREAD_ATTACH, nullptr) == TRUE, "thread attach returns 1");
  CHECK(entry(dll().module, DLL_THREAD_DETACH, nullptr) == TRUE, "thread detach returns 1");
  CHECK(control_word() == 0x027F, "thread notifications leave the control word alone");
  set_control_word(saved);
}

// The input and results of one run. codes is shared by all threads and only read, and must outlive
// them; the other fields belong to a single thread, so no lock is needed. The control word is
// recorded by the thread itself, since each thread has its own.
struct ThreadWork {
  const std::vector<std::int64_t> *codes;
  std::vector<Codes> out5, out3;
  std::vector<double> enc5, enc3;
  std::uint16_t cw_before = 0, cw_after = 0;
};

// Plain calls, no thunk and no checks: safe from any thread.
Codes plain_desnumber(void *fn, std::int64_t code, bool wide) {
  BSTR s = reinterpret_cast<vorlask5_desnumber_fn>(fn)(&code);
  Codes text;
  UINT n = s == nullptr ? 0 : SysStringByteLen(s);
  for (UINT i = 0; i < (wide ? n / 2 : n); ++i) {
    // The byte goes through unsigned char so that values above 127 stay positive: 200 must not
    // become a huge unsigned number through sign extension.
    text.push_back(wide ? s[i] : reinterpret_cast<const unsigned char *>(s)[i]);
  }
  SysFreeString(s);
  return text;
}

// Decodes each code with both decoders, then encodes the decoded texts again. The work is the same
// for the same codes, so the results of two runs can be compared element by element.
void run_work(ThreadWork &w) {
  w.cw_before = control_word();
  auto number5_fn = reinterpret_cast<vorlask5_number5_fn>(dll().number5);
  auto number3_fn = reinterpret_cast<vorlask5_number3_fn>(dll().number3);
  for (std::int64_t code : *w.codes) {
    w.out5.push_back(plain_desnumber(dll().desnumber5, code, false));
    w.out3.push_back(plain_desnumber(dll().desnumber3, code, true));
    std::vector<char> bytes(w.out5.back().begin(), w.out5.back().end());
    BSTR s = SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
    w.enc5.push_back(number5_fn(&s));
    SysFreeString(s);
    std::vector<OLECHAR> u(w.out3.back().begin(), w.out3.back().end());
    // number3 finds the end of its text by the zero unit, which the decoded units in w.out3 do not
    // include.
    u.push_back(0);
    w.enc3.push_back(number3_fn(u.data()));
  }
  w.cw_after = control_word();
}

DWORD WINAPI thread_main(LPVOID p) {
  run_work(*static_cast<ThreadWork *>(p));
  return 0;
}

// One run on this thread gives the reference, whose decoded texts are compared with the core;
// eight threads then do the same work at once and must match it. The CHECKs stay on this thread,
// because their counters are plain ints that concurrent updates could spoil.
void test_threads() {
  std::mt19937_64 rng(11);
  std::vector<std::int64_t> codes;
  for (int i = 0; i < 2000; ++i) {
    // The shift varies the size of the codes while keeping the sign: by 0 the full 64 bits remain,
    // by 49 only values from -16384 to 16383.
    codes.push_back(static_cast<std::int64_t>(rng()) >> (rng() % 50));
  }
  ThreadWork single;
  single.codes = &codes;
  run_work(single);
  int wrong = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    wrong += single.out5[i] != native5(codes[i]) || single.out3[i] != native3(codes[i]);
  }
  CHECK(wrong == 0, "%d plain calls differ from the core", wrong);
  constexpr int kThreads = 8;
  ThreadWork work[kThreads];
  HANDLE threads[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    work[i].codes = &codes;
    threads[i] = CreateThread(nullptr, 0, thread_main, &work[i], 0, nullptr);
  }
  // work and codes live on this function's stack and the threads hold pointers to them, so nothing
  // may be read, and the function may not return, before all threads have ended.
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
  for (int i = 0; i < kThreads; ++i) {
    CloseHandle(threads[i]);
    CHECK(work[i].out5 == single.out5 && work[i].out3 == single.out3 &&
              work[i].enc5 == single.enc5 && work[i].enc3 == single.enc3,
          "thread %d gives the same results as one thread", i);
    CHECK(work[i].cw_after == work[i].cw_before, "thread %d: its control word is unchanged", i);
  }
}

// What the calls allocate, seen through the import table: the watch puts
// every slot back when the group ends.
void test_allocations() {
  ImportWatch watch(dll().module);
  BSTR text = byte_string({'A', 'B'});
  BSTR six = byte_string({'1', '2', '3', '4', '5', '6'});
  std::int64_t code = 65066;
  long before = watch.allocations();
  // The four calls cover an ordinary text, an over-long one, the null handle and a wide text, so
  // the early answers are watched as well as the full path.
  call_number5(text);
  call_number5(six);
  call_number5(nullptr);
  call_number3({'A'});
  CHECK(watch.allocations() == before, "encoders allocate nothing (%ld)",
        watch.allocations() - before);
  for (int i = 0; i < 3; ++i) {
    // The count is read anew before each call, so every call must add exactly one, the first as
    // well as the repeated ones.
    before = watch.allocations();
    SysFreeString(decode_call(dll().desnumber5, &code));
    CHECK(watch.allocations() == before + 1, "desnumber5 allocates once");
    before = watch.allocations();
    SysFreeString(decode_call(dll().desnumber3, &code));
    CHECK(watch.allocations() == before + 1, "desnumber3 allocates once");
  }
  // The SysFreeString calls in the loop are this program's own and do not go through the DLL's
  // import table, so they are not counted here.
  CHECK(watch.frees() == 0, "the DLL releases nothing itself (%ld)", watch.frees());
  CHECK(watch.crt_allocations() == 0, "no C runtime allocation (%ld)", watch.crt_allocations());

  watch.fail_allocations(true);
  // The decoders receive the address of this copy, and code keeps the value to compare with once
  // both have failed.
  std::int64_t argument = code;
  CHECK(decode_call(dll().desnumber5, &argument) == nullptr,
        "desnumber5: null when allocation fails");
  CHECK(decode_call(dll().desnumber3, &argument) == nullptr,
        "desnumber3: null when allocation fails");
  CHECK(argument == code, "argument unchanged");
  CHECK(call_number5(text) == 65066.0, "encoders do not need the allocator");
  // Has to come before the next check, which needs a decoder to get its string again.
  watch.fail_allocations(false);
  CHECK(call_desnumber5(code) == (Codes{'A', 'B'}), "works again after a failed allocation");
  SysFreeString(text);
  SysFreeString(six);
}

// Each decoder's string as the allocator hands it over, fenced (see
// ImportWatch): every unit of the text written with the core's value, the
// terminator zero, nothing before the count touched and nothing past the
// terminator (that would fault). Two fills, so that a unit left unwritten
// shows whatever its value.
void test_fenced_results() {
  std::vector<std::int64_t> codes = {kMin, kMin + 1, kMax, 0, -1};
  std::mt19937_64 rng(13);
  std::uint64_t p = 1;
  for (unsigned digits = 1; digits <= 19; ++digits, p *= 10) {
    // p is a power of ten, so p - 1 and p + 1 lie on either side of a change in the number of
    // digits. The factor 8 for 19 digits keeps the sum below 9 * 10^18, and the negated values fit
    // int64 too.
    for (std::uint64_t v : {p - 1, p, p + 1, p + rng() % (digits == 19 ? 8 * p : 9 * p)}) {
      codes.push_back(static_cast<std::int64_t>(v));
      codes.push_back(-static_cast<std::int64_t>(v));
    }
  }
  for (int i = 0; i < 2000; ++i) {
    codes.push_back(static_cast<std::int64_t>(rng()) >> (rng() % 64));
  }
  ImportWatch watch(dll().module);
  // Marks the text lengths seen, indexed by the length itself, hence the one extra element. The
  // loops at the end require each length from 1 to the maximum, so the group cannot pass without
  // having fenced every size of result.
  bool lengths5[VORLASK5_DESNUMBER5_MAX + 1] = {}, lengths3[VORLASK5_DESNUMBER3_MAX + 1] = {};
  int wrong = 0;
  for (unsigned char fill : {std::uint8_t{0x00}, std::uint8_t{0xA5}}) {
    watch.fence_allocations(true, fill);
    for (std::int64_t code : codes) {
      for (bool wide : {false, true}) {
        BSTR s = decode_call(wide ? dll().desnumber3 : dll().desnumber5, &code);
        const Codes expected = wide ? native3(code) : native5(code);
        Codes text;
        bool intact = watch.fenced_intact(s);
        // The text is read only when the fence check holds, because the byte count that limits the
        // loop is one of the things that check covers.
        if (intact) {
          const UINT bytes = SysStringByteLen(s);
          for (UINT i = 0; i < (wide ? bytes / 2 : bytes); ++i) {
            text.push_back(wide ? s[i] : reinterpret_cast<const unsigned char *>(s)[i]);
          }
          (wide ? lengths3 : lengths5)[text.size()] = true;
        }
        if ((!intact || text != expected) && ++wrong <= 5) {
          CHECK(false, "desnumber%c of %lld into a fenced string: %s", wide ? '3' : '5',
                static_cast<long long>(code),
                intact ? "wrong text"
                       : "count, terminator or "
                         "the bytes before changed");
        }
      }
    }
  }
  watch.fence_allocations(false);
  CHECK(wrong == 0, "%d fenced results wrong", wrong);
  for (std::size_t n = 1; n <= VORLASK5_DESNUMBER5_MAX; ++n) {
    CHECK(lengths5[n], "a desnumber5 result of %zu bytes was fenced", n);
  }
  for (std::size_t n = 1; n <= VORLASK5_DESNUMBER3_MAX; ++n) {
    CHECK(lengths3[n], "a desnumber3 result of %zu units was fenced", n);
  }
}

#if defined(__i386__)
// --no-sse2: the DLL loads believing the processor has no SSE2, so that its
// encoders take the plain path to the x87 register. IsProcessorFeaturePresent
// answers FALSE while the DLL loads: its first bytes jump to no_sse2 and are
// put back afterwards.
int g_feature_queries = 0;

// Entered by the jump in place of the real function, on the stack its caller prepared. It must
// therefore keep the same signature and WINAPI, under which the called function removes the
// argument.
BOOL WINAPI no_sse2(DWORD) {
  ++g_feature_queries;
  return FALSE;
}

// The patch is in place only around load_dll, but during that time it answers every caller in the
// process. Returns what load_dll returned, or false if the function to patch is not found.
bool load_without_sse2(const char *path) {
  auto *entry = reinterpret_cast<unsigned char *>(reinterpret_cast<void *>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsProcessorFeaturePresent")));
  CHECK(entry != nullptr, "IsProcessorFeaturePresent is found");
  if (entry == nullptr) {
    return false;
  }
  unsigned char saved[5];
  std::memcpy(saved, entry, sizeof saved);
  // 0xE9 is the near jump with a 32-bit displacement: one byte of opcode and four of offset, which
  // is why five bytes are saved and replaced.
  unsigned char jump[5] = {0xE9};
  // The displacement counts from the instruction after the jump. With entry at 0x1000 and no_sse2
  // at 0x3000 it is 0x3000 - 0x1005 = 0x1FFB. Addresses wrap at 32 bits, so any distance can be
  // reached.
  const auto offset = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&no_sse2) -
                                                reinterpret_cast<std::uintptr_t>(entry + 5));
  std::memcpy(jump + 1, &offset, sizeof offset);
  DWORD old;
  // Code pages are normally not writable, so the copy would fault without this. Execution stays
  // allowed because other code on the same page may be needed meanwhile.
  VirtualProtect(entry, sizeof jump, PAGE_EXECUTE_READWRITE, &old);
  std::memcpy(entry, jump, sizeof jump);
  FlushInstructionCache(GetCurrentProcess(), entry, sizeof jump);
  bool loaded = load_dll(path);
  std::memcpy(entry, saved, sizeof saved);
  FlushInstructionCache(GetCurrentProcess(), entry, sizeof saved);
  // The old protection returns only after the saved bytes are back, as writing them needs the page
  // writable. The last argument may not be null, so old serves for it as well.
  VirtualProtect(entry, sizeof saved, old, &old);
  // If the DLL never asked, the patch had no effect on it and the run would not test the path that
  // the option is for.
  CHECK(g_feature_queries > 0, "the DLL asked whether the processor has SSE2");
  return loaded;
}
#endif

struct Group {
  const char *name;
  void (*run)();
};

// In the order of a full run: from the exports to the allocator.
constexpr Group kGroups[] = {
    {"exports", test_exports},
    {"encoders", test_encoders},
    {"decoders", test_decoders},
    {"differential", test_differential},
    {"reads", test_reads_stay_inside},
    {"control_word", test_any_control_word},
    {"thread_notifications", test_thread_notifications},
    {"threads", test_threads},
    {"allocations", test_allocations},
    {"fenced", test_fenced_results},
};

// The match is exact, and null means no such group. The pointer leads into kGroups and stays valid
// for the whole run.
const Group *find_group(const char *name) {
  for (const auto &g : kGroups) {
    if (std::strcmp(g.name, name) == 0) {
      return &g;
    }
  }
  return nullptr;
}

} // namespace

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "Vorlask5.dll";
  int first_group = 2;
  // The option is recognised only directly after the DLL path, as in "dll_test Vorlask5.dll
  // --no-sse2 reads"; the group names then start at index 3 instead of 2.
  bool without_sse2 = argc > 2 && std::strcmp(argv[2], "--no-sse2") == 0;
  if (without_sse2) {
    ++first_group;
  }
  std::vector<const Group *> run;
  for (int i = first_group; i < argc; ++i) {
    const Group *g = find_group(argv[i]);
    // Names are resolved before the DLL is loaded, so a misspelt one ends the run with a failing
    // status and no group is run.
    CHECK(g != nullptr, "no test group named %s", argv[i]);
    if (g == nullptr) {
      return check_summary("dll_test");
    }
    run.push_back(g);
  }
  if (run.empty()) {
    for (const auto &g : kGroups) {
      run.push_back(&g);
    }
  }
#if defined(__i386__)
  bool loaded = without_sse2 ? load_without_sse2(path) : load_dll(path);
#else
  CHECK(!without_sse2, "--no-sse2 is for the 32-bit DLL");
  // With the option given, the short circuit leaves the DLL unloaded and the run ends below with
  // the failure just counted.
  bool loaded = !without_sse2 && load_dll(path);
#endif
  if (!loaded) {
    return check_summary("dll_test");
  }
  for (const Group *g : run) {
    std::printf("group %s\n", g->name);
    g->run();
  }
  CHECK(convention_failures() == 0, "%d calls broke the calling convention", convention_failures());
  // Comes last because the groups use the module and its export pointers up to their end.
  CHECK(FreeLibrary(dll().module) == TRUE, "FreeLibrary");
  return check_summary("dll_test");
}
