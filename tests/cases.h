// The documented cases of the four conversions, shared by the native tests
// and the tests of the DLL under Wine.
#pragma once

#include <cstdint>
#include <vector>

namespace cases {

using Codes = std::vector<unsigned>;

struct Encode {
  Codes text;
  std::int64_t code;
};

struct Decode {
  std::int64_t code;
  Codes text;
};

inline constexpr std::int64_t kMin = INT64_MIN;
inline constexpr std::int64_t kMax = INT64_MAX;

inline const Encode kNumber5[] = {
    {{'1', '2', '3', '4', '5'}, 49050051052053},
    {{'1'}, 49},
    {{'A', 'B'}, 65066},
    {{'a', 'b', 'c', 'd', 'e'}, 97098099100101},
    {{}, -1},
    {{'1', '2', '3', '4', '5', '6'}, 0},
    {{0}, 0},
    {{0, 0, 0, 0, 0}, 0},
    {{0, 'A'}, 65},
    {{'A', 0}, 65000},
    {{'A', 0, 'A'}, 65000065},
    {{255, 255, 255, 255, 255}, 255255255255255},
};

// Texts without a unit 0, which would end a zero-terminated text.
inline const Encode kNumber3[] = {
    {{'A'}, 65},
    {{'A', 'B'}, 6500066},
    {{'A', 'B', 'C'}, 650006600067},
    {{}, -1},
    {{'A', 'B', 'C', 'D'}, 0},
    {{8364}, 8364},
    {{55357, 56832}, 5535756832},
    {{65535, 65535, 65535}, 655356553565535},
};

inline const Decode kDesnumber5[] = {
    {49050051052053, {'1', '2', '3', '4', '5'}},
    {65, {65}},
    {65066067, {'A', 'B', 'C'}},
    {65000, {65, 0}},
    {0, {0}},
    {-1, {0, 1}},
    {256, {0}},
    {999, {231}},
    {1000, {1, 0}},
    {255255255255255, {255, 255, 255, 255, 255}},
    {999999999999999, {231, 231, 231, 231, 231}},
    {1000000000000000, {100, 0, 0, 0, 0, 0}},
    {1234567890123456, {0, 1, 234, 55, 122, 123, 200}},
    {kMax, {9, 223, 116, 36, 86, 7, 42}},
    {-65, {250, 5}},
    {-12345, {234, 5}},
    // "-009223372036854775810": eight pieces, the most there can be.
    {kMin, {0, 154, 81, 203, 173, 221, 69, 0}},
};

inline const Decode kDesnumber3[] = {
    {650006600067, {'A', 'B', 'C'}},
    {65, {65}},
    {0, {0}},
    {-1, {0, 1}},
    {65536, {0}},
    {99999, {34463}},
    {655356553565535, {65535, 65535, 65535}},
    {5535756832, {55357, 56832}},
    {1000000000000000, {10000, 0, 0, 0}},
    {-65, {65530, 5}},
    {-1234, {65413, 4}},
    // d = 21, padded to 25 digits: "-0000009223372036854775810" read in
    // fives: "-0000", "00922", "33720", "36854", "77581" (wraps), "0".
    {kMin, {0, 922, 33720, 36854, 77581 & 0xFFFF, 0}},
};

} // namespace cases
