// Calls a one-argument export through an assembly thunk that records what
// the calling convention promises: the stack pointer after the return, the
// callee-saved registers, and the x87 register stack (popped by the thunk).
#ifndef VORLASK5_DLL_TESTS_THUNK_H
#define VORLASK5_DLL_TESTS_THUNK_H

#include <cstddef>
#include <cstdint>

struct ThunkRecord {
  std::uint64_t result;    // integer/pointer result register
  std::uint64_t sp_before; // stack pointer before the call
  std::uint64_t sp_after;  // stack pointer after it
  std::uint64_t saved[8];  // callee-saved general registers after the call
  std::uint64_t xmm_ok;    // x64: whether xmm6..xmm15 came back unchanged
  std::uint32_t x87_depth; // values the callee left on the x87 stack
  std::uint32_t pad;
  double st0;             // x86: the top one; x64: the xmm0 result
  unsigned char fenv[32]; // x86: fnstenv right after the return
};

// thunk_x86.S and thunk_x64.S write the record by these raw offsets.
static_assert(offsetof(ThunkRecord, result) == 0);
static_assert(offsetof(ThunkRecord, sp_before) == 8);
static_assert(offsetof(ThunkRecord, sp_after) == 16);
static_assert(offsetof(ThunkRecord, saved) == 24);
static_assert(offsetof(ThunkRecord, xmm_ok) == 88);
static_assert(offsetof(ThunkRecord, x87_depth) == 96);
static_assert(offsetof(ThunkRecord, st0) == 104);
static_assert(offsetof(ThunkRecord, fenv) == 112); // its tag word at 120

// Values the thunk loads into the callee-saved registers before the call.
inline constexpr std::uint64_t kThunkSentinels[8] = {
    0x1111111111111111, 0x2222222222222222, 0x3333333333333333, 0x4444444444444444,
    0x5555555555555555, 0x6666666666666666, 0x7777777777777777, 0x1212121212121212};
#if defined(__i386__)
inline constexpr int kThunkSaved = 4; // ebx, esi, edi, ebp
inline constexpr std::uint64_t kThunkMask = 0xFFFFFFFF;
#else
inline constexpr int kThunkSaved = 8; // rbx, rbp, rdi, rsi, r12..r15
inline constexpr std::uint64_t kThunkMask = ~0ull;
#endif

extern "C" void thunk_call(const void *fn, const void *arg, ThunkRecord *record);

#endif
