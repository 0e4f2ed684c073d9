// A slow, literal model of the conversions: every step is done on strings,
// exactly as the rules are worded, and no code is shared with the library.
#ifndef VORLASK5_TESTS_MODEL_H
#define VORLASK5_TESTS_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

namespace model {

std::string working_magnitude(std::int64_t v);
std::string compact_text(std::int64_t v);
std::string zero_mask_format(std::int64_t v, const std::string &mask);
std::int64_t parse_leading(const std::string &text);

// codes are character codes; capacity and width pick the text kind.
std::int64_t encode(const std::vector<unsigned> &codes, std::size_t capacity, unsigned width);
std::vector<unsigned> decode(std::int64_t code, unsigned width);

inline std::int64_t number5(const std::vector<unsigned> &codes) {
  return encode(codes, 5, 3);
}
inline std::int64_t number3(const std::vector<unsigned> &codes) {
  return encode(codes, 3, 5);
}
inline std::vector<unsigned> desnumber5(std::int64_t code) {
  return decode(code, 3);
}
inline std::vector<unsigned> desnumber3(std::int64_t code) {
  return decode(code, 5);
}

} // namespace model

#endif
