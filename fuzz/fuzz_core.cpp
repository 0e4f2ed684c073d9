// Fuzz target: the first byte picks an operation, the rest is its input;
// every result must equal the literal model's, and every batch result the
// per-call one, on every path this CPU runs.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "conv/kernels.h"
#include "model.h"
#include "numtext/decimal.h"
#include "vorlask5/vorlask5.h"

namespace {

void check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

std::int64_t read_code(const std::uint8_t *data, std::size_t size) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < size && i < 8; ++i) {
    v |= std::uint64_t{data[i]} << (8 * i);
  }
  return static_cast<std::int64_t>(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t op = data[0] % 6;
  ++data;
  --size;
  switch (op) {
  case 0: {
    std::vector<unsigned> codes(data, data + (size < 16 ? size : 16));
    check(vorlask5_number5(data, codes.size()) == model::number5(codes));
    break;
  }
  case 1: {
    std::size_t n = size / 2 < 8 ? size / 2 : 8;
    std::vector<std::uint16_t> units(n);
    for (std::size_t i = 0; i < n; ++i) { // no memcpy: units.data() is null when n is 0
      units[i] = static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    check(vorlask5_number3(units.data(), n) ==
          model::number3(std::vector<unsigned>(units.begin(), units.end())));
    break;
  }
  case 4: {
    // A column of codes, eight bytes each, into buffers of exactly the
    // documented room, so that a store past it is an ASan finding.
    const std::size_t n = size / 8 < 64 ? size / 8 : 64;
    std::vector<std::int64_t> codes(n);
    for (std::size_t i = 0; i < n; ++i) {
      codes[i] = read_code(data + 8 * i, 8);
    }
    for (const auto *path : vorlask5::conv::built_kernels()) {
      if (!path->runs_here()) {
        continue;
      }
      std::vector<std::int64_t> offsets(n + 1);
      std::vector<unsigned char> bytes(n * VORLASK5_DESNUMBER5_MAX);
      std::vector<std::uint16_t> units(n * VORLASK5_DESNUMBER3_MAX);
      const std::int64_t total5 = path->decode5(codes.data(), n, offsets.data(), bytes.data());
      check(offsets[0] == 0 && offsets[n] == total5);
      for (std::size_t i = 0; i < n; ++i) {
        unsigned char one[VORLASK5_DESNUMBER5_MAX];
        const std::size_t k = vorlask5_desnumber5(codes[i], one);
        check(offsets[i + 1] - offsets[i] == static_cast<std::int64_t>(k) &&
              std::equal(one, one + k, bytes.begin() + offsets[i]));
      }
      const std::int64_t total3 = path->decode3(codes.data(), n, offsets.data(), units.data());
      check(offsets[0] == 0 && offsets[n] == total3);
      for (std::size_t i = 0; i < n; ++i) {
        std::uint16_t one[VORLASK5_DESNUMBER3_MAX];
        const std::size_t k = vorlask5_desnumber3(codes[i], one);
        check(offsets[i + 1] - offsets[i] == static_cast<std::int64_t>(k) &&
              std::equal(one, one + k, units.begin() + offsets[i]));
      }
    }
    break;
  }
  case 5: {
    // Texts cut from the input, each led by a length byte (0 to 7), as one
    // column of bytes and as one of units.
    std::vector<std::int64_t> offsets = {0};
    std::vector<unsigned char> bytes;
    std::vector<std::uint16_t> units;
    for (std::size_t at = 0; at < size;) {
      const std::size_t length = data[at++] % 8;
      for (std::size_t k = 0; k < length && at < size; ++k, ++at) {
        bytes.push_back(data[at]);
        units.push_back(static_cast<std::uint16_t>(data[at] * 257u));
      }
      offsets.push_back(static_cast<std::int64_t>(bytes.size()));
    }
    // Exactly the texts' room, so that the sanitizer sees a word read that
    // reaches past the last one.
    bytes.shrink_to_fit();
    units.shrink_to_fit();
    const std::size_t n = offsets.size() - 1;
    for (const auto *path : vorlask5::conv::built_kernels()) {
      if (!path->runs_here()) {
        continue;
      }
      std::vector<std::int64_t> codes(n);
      path->encode5(offsets.data(), bytes.data(), n, codes.data());
      for (std::size_t i = 0; i < n; ++i) {
        const auto from = static_cast<std::size_t>(offsets[i]);
        check(codes[i] == vorlask5_number5(bytes.data() + from,
                                           static_cast<std::size_t>(offsets[i + 1]) - from));
      }
      path->encode3(offsets.data(), units.data(), n, codes.data());
      for (std::size_t i = 0; i < n; ++i) {
        const auto from = static_cast<std::size_t>(offsets[i]);
        check(codes[i] == vorlask5_number3(units.data() + from,
                                           static_cast<std::size_t>(offsets[i + 1]) - from));
      }
      // The checked forms: the same codes, each text too long marked, the
      // first of them returned.
      std::vector<std::int64_t> checked(n);
      std::vector<unsigned char> marks(n);
      for (const bool wide : {false, true}) {
        const std::size_t capacity = wide ? VORLASK5_NUMBER3_CAPACITY : VORLASK5_NUMBER5_CAPACITY;
        const std::size_t first = wide ? path->encode3_checked(offsets.data(), units.data(), n,
                                                               checked.data(), marks.data())
                                       : path->encode5_checked(offsets.data(), bytes.data(), n,
                                                               checked.data(), marks.data());
        if (wide) {
          path->encode3(offsets.data(), units.data(), n, codes.data());
        } else {
          path->encode5(offsets.data(), bytes.data(), n, codes.data());
        }
        std::size_t want = n;
        for (std::size_t i = 0; i < n; ++i) {
          const bool over = static_cast<std::size_t>(offsets[i + 1] - offsets[i]) > capacity;
          check(checked[i] == codes[i] && marks[i] == (over ? 1 : 0));
          want = over && want == n ? i : want;
        }
        check(first == want);
      }
    }
    break;
  }
  case 2:
  case 3: { // one code through the decoders: two of the six numbers, a third of the inputs
    std::int64_t code = read_code(data, size);
    char text[vorlask5::numtext::kCompactTextMax];
    std::size_t n = vorlask5::numtext::compact_text(code, text);
    check(model::compact_text(code) == std::string(text, n));
    unsigned char bytes[VORLASK5_DESNUMBER5_MAX];
    std::size_t n5 = vorlask5_desnumber5(code, bytes);
    check(model::desnumber5(code) == std::vector<unsigned>(bytes, bytes + n5));
    std::uint16_t units[VORLASK5_DESNUMBER3_MAX];
    std::size_t n3 = vorlask5_desnumber3(code, units);
    check(model::desnumber3(code) == std::vector<unsigned>(units, units + n3));
    break;
  }
  default:
    std::abort(); // op is below 6
  }
  return 0;
}
