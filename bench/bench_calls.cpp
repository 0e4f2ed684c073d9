// Calls one operation N times, for counting instructions per call with
// valgrind --tool=callgrind: bench_calls OP N [FIRST-CODE]. The decoders take
// the codes FIRST-CODE - i (default: 15 digits), the encoders texts of full
// capacity. Two runs with different N give the cost of one call as the
// difference of their totals over the difference of N.
//
// The batch forms: bench_calls OP_batch N MIX runs the batch form N times
// over the 65,536 inputs of a mix of bench_batch (0: texts of random length
// and their codes; 1: general codes, or texts of 0 to capacity + 1 units),
// so the cost of one code is the difference of two totals over 65,536
// times the difference of N. OP_calls does the same with a loop of per-call
// calls in place of the batch form: the per-call cost on those mixes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mixes.h"
#include "vorlask5/vorlask5.h"

namespace {

template <typename Unit, typename Encode>
std::vector<std::int64_t> mixed_codes(long mix, std::size_t capacity, Encode encode) {
  if (mix == 1) {
    return mixes::general_codes();
  }
  std::vector<std::int64_t> v;
  for (const auto &t : mixes::mixed_texts<Unit>(1, capacity)) {
    v.push_back(encode(t.data(), t.size()));
  }
  return v;
}

template <typename Unit, typename Decode>
std::uint64_t run_decode_batch(long n, long mix, std::size_t capacity, std::size_t max,
                               std::int64_t (*encode)(const Unit *, std::size_t), Decode batch) {
  const auto codes = mixed_codes<Unit>(mix, capacity, encode);
  std::vector<Unit> data(codes.size() * max);
  std::vector<std::int64_t> offsets(codes.size() + 1);
  std::uint64_t sink = 0;
  for (long i = 0; i < n; ++i) {
    sink +=
        static_cast<std::uint64_t>(batch(codes.data(), codes.size(), offsets.data(), data.data()));
  }
  return sink;
}

template <typename Unit, typename Encode>
std::uint64_t run_encode_batch(long n, long mix, std::size_t capacity, Encode batch) {
  std::vector<std::int64_t> offsets = {0};
  std::vector<Unit> data;
  for (const auto &t :
       mixes::mixed_texts<Unit>(mix == 0 ? 1 : 0, capacity + static_cast<std::size_t>(mix), 7)) {
    data.insert(data.end(), t.begin(), t.end());
    offsets.push_back(static_cast<std::int64_t>(data.size()));
  }
  std::vector<std::int64_t> codes(offsets.size() - 1);
  std::uint64_t sink = 0;
  for (long i = 0; i < n; ++i) {
    batch(offsets.data(), data.data(), codes.size(), codes.data());
    sink += static_cast<std::uint64_t>(codes[static_cast<std::size_t>(i) % codes.size()]);
  }
  return sink;
}

// Loops of per-call calls in the batch forms' shape.
template <typename Unit, std::int64_t (*Encode)(const Unit *, std::size_t)>
void encode_calls(const std::int64_t *offsets, const Unit *data, std::size_t n,
                  std::int64_t *codes) {
  for (std::size_t i = 0; i < n; ++i) {
    codes[i] = Encode(data + offsets[i], static_cast<std::size_t>(offsets[i + 1] - offsets[i]));
  }
}

template <typename Unit, std::size_t (*Decode)(std::int64_t, Unit *)>
std::int64_t decode_calls(const std::int64_t *codes, std::size_t n, std::int64_t *offsets,
                          Unit *data) {
  std::int64_t at = 0;
  offsets[0] = 0;
  for (std::size_t i = 0; i < n; ++i) {
    at += static_cast<std::int64_t>(Decode(codes[i], data + at));
    offsets[i + 1] = at;
  }
  return at;
}

std::uint64_t run_number5(long n, long long) {
  std::uint64_t sink = 0;
  unsigned char text[VORLASK5_NUMBER5_CAPACITY] = {'1', '2', '3', '4', '5'};
  for (long i = 0; i < n; ++i) {
    text[4] = static_cast<unsigned char>(i);
    sink += static_cast<std::uint64_t>(vorlask5_number5(text, sizeof text));
  }
  return sink;
}

std::uint64_t run_number3(long n, long long) {
  std::uint64_t sink = 0;
  std::uint16_t text[VORLASK5_NUMBER3_CAPACITY] = {65535, 8364, 65};
  for (long i = 0; i < n; ++i) {
    text[2] = static_cast<std::uint16_t>(i);
    sink += static_cast<std::uint64_t>(vorlask5_number3(text, 3));
  }
  return sink;
}

std::uint64_t run_desnumber5(long n, long long first) {
  std::uint64_t sink = 0;
  unsigned char out[VORLASK5_DESNUMBER5_MAX];
  for (long i = 0; i < n; ++i) {
    sink += vorlask5_desnumber5(first - i, out) + out[0];
  }
  return sink;
}

std::uint64_t run_desnumber3(long n, long long first) {
  std::uint64_t sink = 0;
  std::uint16_t out[VORLASK5_DESNUMBER3_MAX];
  for (long i = 0; i < n; ++i) {
    sink += vorlask5_desnumber3(first - i, out) + out[0];
  }
  return sink;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: bench_calls number5|number3|desnumber5|desnumber3 N [FIRST-CODE]\n"
                         "       bench_calls number5_batch|number3_batch|desnumber5_batch|"
                         "desnumber3_batch N MIX\n"
                         "       bench_calls number5_calls|number3_calls|desnumber5_calls|"
                         "desnumber3_calls N MIX\n");
    return 2;
  }
  const char *op = argv[1];
  long n = std::atol(argv[2]);
  long long first = argc == 4 ? std::atoll(argv[3]) : 0;
  const long mix = static_cast<long>(first);
  std::uint64_t sink;
  if (std::strcmp(op, "number5_batch") == 0) {
    sink =
        run_encode_batch<unsigned char>(n, mix, VORLASK5_NUMBER5_CAPACITY, vorlask5_number5_batch);
  } else if (std::strcmp(op, "number3_batch") == 0) {
    sink =
        run_encode_batch<std::uint16_t>(n, mix, VORLASK5_NUMBER3_CAPACITY, vorlask5_number3_batch);
  } else if (std::strcmp(op, "desnumber5_batch") == 0) {
    sink =
        run_decode_batch<unsigned char>(n, mix, VORLASK5_NUMBER5_CAPACITY, VORLASK5_DESNUMBER5_MAX,
                                        vorlask5_number5, vorlask5_desnumber5_batch);
  } else if (std::strcmp(op, "desnumber3_batch") == 0) {
    sink =
        run_decode_batch<std::uint16_t>(n, mix, VORLASK5_NUMBER3_CAPACITY, VORLASK5_DESNUMBER3_MAX,
                                        vorlask5_number3, vorlask5_desnumber3_batch);
  } else if (std::strcmp(op, "number5_calls") == 0) {
    sink = run_encode_batch<unsigned char>(n, mix, VORLASK5_NUMBER5_CAPACITY,
                                           encode_calls<unsigned char, vorlask5_number5>);
  } else if (std::strcmp(op, "number3_calls") == 0) {
    sink = run_encode_batch<std::uint16_t>(n, mix, VORLASK5_NUMBER3_CAPACITY,
                                           encode_calls<std::uint16_t, vorlask5_number3>);
  } else if (std::strcmp(op, "desnumber5_calls") == 0) {
    sink = run_decode_batch<unsigned char>(n, mix, VORLASK5_NUMBER5_CAPACITY,
                                           VORLASK5_DESNUMBER5_MAX, vorlask5_number5,
                                           decode_calls<unsigned char, vorlask5_desnumber5>);
  } else if (std::strcmp(op, "desnumber3_calls") == 0) {
    sink = run_decode_batch<std::uint16_t>(n, mix, VORLASK5_NUMBER3_CAPACITY,
                                           VORLASK5_DESNUMBER3_MAX, vorlask5_number3,
                                           decode_calls<std::uint16_t, vorlask5_desnumber3>);
  } else if (std::strcmp(op, "number5") == 0) {
    sink = run_number5(n, first);
  } else if (std::strcmp(op, "number3") == 0) {
    sink = run_number3(n, first);
  } else if (std::strcmp(op, "desnumber5") == 0) {
    sink = run_desnumber5(n, argc == 4 ? first : 255255255255255);
  } else {
    sink = run_desnumber3(n, argc == 4 ? first : 655356553565535);
  }
  std::printf("%llu\n", static_cast<unsigned long long>(sink));
  return 0;
}
