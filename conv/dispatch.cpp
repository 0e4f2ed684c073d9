// The dispatcher: which table of kernels the batch forms use, picked once
// per process, and the batch forms' entry points over it.
#include <atomic>
#include <cstdlib>
#include <iterator>

#include "conv/batch.h"
#include "conv/kernels.h"
#include "conv/portable.h"
#include "vorlask5/vorlask5.h"

// Vorlask5.dll reads no environment variable, and the WebAssembly module
// imports nothing: there the best path the CPU runs is the only choice.
#if !defined(_WIN32) && !defined(__wasm__)
#define VORLASK5_FORCE_FROM_ENVIRONMENT 1
#endif

namespace vorlask5::conv {
namespace {

constexpr const Kernels *kBuilt[] = {
#ifdef VORLASK5_X86_KERNELS
    &x86::kAvx512,       &x86::kAvx2, &x86::kSse2,
#endif
#ifdef VORLASK5_ARM_KERNELS
    &arm::kNeon,
#endif
    &portable::kKernels,
};

// Where the portable table is the only one (WebAssembly, 32-bit x86), the
// batch forms call its kernels directly, so that a module that exports only
// them links nothing else of the table.
constexpr bool kOneTable = std::size(kBuilt) == 1;
constexpr Kernels kPortable = {"portable",
                               nullptr,
                               portable::encode5,
                               portable::encode3,
                               portable::decode5,
                               portable::decode3,
                               nullptr,
                               nullptr,
                               portable::encode5_checked,
                               portable::encode3_checked};

const Kernels *best_here() {
  for (const Kernels *k : kBuilt) {
    if (k->runs_here()) {
      return k;
    }
  }
  return &portable::kKernels;
}

// The best table, or the one VORLASK5_FORCE_IMPLEMENTATION names where the
// CPU runs it; a name it cannot run (or does not know) gives the best.
const Kernels *choose() {
#ifdef VORLASK5_FORCE_FROM_ENVIRONMENT
  const char *forced = std::getenv("VORLASK5_FORCE_IMPLEMENTATION");
  if (forced != nullptr) {
    if (const Kernels *k = kernels_named(forced)) {
      return k;
    }
  }
#endif
  return best_here();
}

// The tables are constants: a relaxed load of the pointer is enough.
constinit std::atomic<const Kernels *> g_active{nullptr};

} // namespace

const Kernels &active_kernels() {
  const Kernels *k = g_active.load(std::memory_order_relaxed);
  if (k == nullptr) [[unlikely]] {
    // Only before the initializer below has run (another library's
    // initializer calling in): the same choice, made early.
    k = choose();
    g_active.store(k, std::memory_order_relaxed);
  }
  return *k;
}

const LineKernels &lines_of(const Kernels &k) {
  return k.lines != nullptr ? *k.lines : portable::kLines;
}

CopyOffsets copy_offsets_of(const Kernels &k) {
  return k.copy_offsets != nullptr ? k.copy_offsets : portable::copy_offsets;
}

std::span<const Kernels *const> built_kernels() {
  return kBuilt;
}

const Kernels *kernels_named(std::string_view name) {
  for (const Kernels *k : kBuilt) {
    if (name == k->name) {
      return k->runs_here() ? k : nullptr;
    }
  }
  return nullptr;
}

#if !defined(__wasm__)
namespace {
// Chosen when the library is loaded (for Vorlask5.dll, at process attach,
// before DllMain), so that no call fills the table lazily.
[[maybe_unused]] const Kernels &g_chosen_at_load = active_kernels();
} // namespace
#endif

template <typename Kind>
void encode_batch(const std::int64_t *offsets, const typename Kind::Unit *data, std::size_t n,
                  std::int64_t *codes) {
  if constexpr (kOneTable) {
    encoder<Kind>(kPortable)(offsets, data, n, codes);
  } else {
    encoder<Kind>(active_kernels())(offsets, data, n, codes);
  }
}

template <typename Kind>
std::size_t encode_batch_checked(const std::int64_t *offsets, const typename Kind::Unit *data,
                                 std::size_t n, std::int64_t *codes, unsigned char *marks) {
  if constexpr (kOneTable) {
    return checked_encoder<Kind>(kPortable)(offsets, data, n, codes, marks);
  } else {
    return checked_encoder<Kind>(active_kernels())(offsets, data, n, codes, marks);
  }
}

template <typename Kind>
std::int64_t decode_batch(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                          typename Kind::Unit *data) {
  if constexpr (kOneTable) {
    return decoder<Kind>(kPortable)(codes, n, offsets, data);
  } else {
    return decoder<Kind>(active_kernels())(codes, n, offsets, data);
  }
}

template void encode_batch<ByteKind>(const std::int64_t *, const unsigned char *, std::size_t,
                                     std::int64_t *);
template void encode_batch<UnitKind>(const std::int64_t *, const std::uint16_t *, std::size_t,
                                     std::int64_t *);
template std::size_t encode_batch_checked<ByteKind>(const std::int64_t *, const unsigned char *,
                                                    std::size_t, std::int64_t *, unsigned char *);
template std::size_t encode_batch_checked<UnitKind>(const std::int64_t *, const std::uint16_t *,
                                                    std::size_t, std::int64_t *, unsigned char *);
template std::int64_t decode_batch<ByteKind>(const std::int64_t *, std::size_t, std::int64_t *,
                                             unsigned char *);
template std::int64_t decode_batch<UnitKind>(const std::int64_t *, std::size_t, std::int64_t *,
                                             std::uint16_t *);

} // namespace vorlask5::conv

extern "C" int vorlask5_copy_offsets(const int64_t *from, size_t n, int64_t *to) {
  return vorlask5::conv::copy_offsets_of(vorlask5::conv::active_kernels())(from, n, to) ? 1 : 0;
}

extern "C" const char *vorlask5_implementation(void) {
  return vorlask5::conv::active_kernels().name;
}
