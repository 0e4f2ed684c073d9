// Fuzz target: the first byte picks an operation, the rest is its input;
// every result must equal the literal model's.
#include <cstdint>
#include <cstdlib>
#include <vector>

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
  const std::uint8_t op = data[0] % 4;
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
  default: {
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
  }
  return 0;
}
