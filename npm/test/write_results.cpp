// Writes the native library's results for boundary and random inputs as JSON,
// for the npm package's tests to hold the WebAssembly build to: codes at
// every digit-count edge of both signs and random 64-bit codes with their
// texts, random byte and UTF-16 texts (surrogates and over-long ones among
// them) with their codes, and codes written as text with what they read as.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vorlask5/textforms.h"
#include "vorlask5/vorlask5.h"

namespace {

// Shared by every random draw below, so adding, removing or reordering a call of next() changes
// all the inputs drawn after it.
std::uint64_t state = 0x9E3779B97F4A7C15u;
std::uint64_t next() { // splitmix64: the same inputs on every run
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// Writes v[0..n) as a JSON array of numbers, "[]" when n is 0. The cast lets bytes and UTF-16
// units share one "%u".
template <typename T> void list(std::FILE *f, const T *v, std::size_t n) {
  std::fputc('[', f);
  for (std::size_t k = 0; k < n; ++k) {
    std::fprintf(f, k ? ",%u" : "%u", static_cast<unsigned>(v[k]));
  }
  std::fputc(']', f);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_results OUT.json\n");
    return 2;
  }
  std::FILE *f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  // INT64_MIN has to be listed by hand: the loops below get negatives by negating an int64_t,
  // which can't reach it.
  std::vector<std::int64_t> codes = {INT64_MIN, INT64_MIN + 1, INT64_MAX, INT64_MAX - 1, 0, -1};
  std::int64_t p = 1;
  // p is 10^(digits - 1). For digits = 3 the values are 99, 100, 101, 199 and 999, each with its
  // negative; repeats such as 0 and -0 stay in the list.
  for (int digits = 1; digits <= 19; ++digits) {
    // 10^19 - 1 is past INT64_MAX, which is in the list already.
    std::int64_t top = digits < 19 ? 9 * p + (p - 1) : INT64_MAX;
    for (std::int64_t c : {p - 1, p, p + 1, 2 * p - 1, top}) {
      codes.push_back(c);
      codes.push_back(-c);
    }
    // p stops at 10^18, since 10^19 would overflow int64_t.
    if (digits < 19)
      p *= 10;
  }
  for (int k = 0; k < 3000; ++k) {
    // % binds tighter than >>, so r is first cut below 10^18 and then loses 0 to 59 bits. As 10^18
    // is under 2^60, the largest shift leaves 0 or 1, and m always fits int64_t with either sign.
    std::uint64_t r = next();
    // Every digit count alike, not mostly nineteen-digit codes.
    std::uint64_t m = r % 1000000000000000000u >> (next() % 60);
    codes.push_back((next() & 1) ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m));
    codes.push_back(static_cast<std::int64_t>(r));
  }

  std::fprintf(f, "{\"version\":\"%s\",\n\"codes\":[\n", vorlask5_version());
  for (std::size_t k = 0; k < codes.size(); ++k) {
    unsigned char bytes[VORLASK5_DESNUMBER5_MAX];
    std::uint16_t units[VORLASK5_DESNUMBER3_MAX];
    std::size_t n5 = vorlask5_desnumber5(codes[k], bytes);
    std::size_t n3 = vorlask5_desnumber3(codes[k], units);
    // Codes go out as strings because a JavaScript number holds integers exactly only up to 2^53.
    // An entry looks like ["code",[bytes],[units]].
    std::fprintf(f, "%s[\"%lld\",", k ? ",\n" : "", static_cast<long long>(codes[k]));
    list(f, bytes, n5);
    std::fputc(',', f);
    list(f, units, n3);
    std::fputc(']', f);
  }
  std::fprintf(f, "],\n\"bytes\":[\n");
  for (int k = 0; k < 3000; ++k) {
    unsigned char text[7];
    // Lengths run from 0 to 7, the size of text: 0 gives the empty code -1, and 6 and 7 are over
    // the capacity of 5 and give 0. The modulus and the array size must change together.
    std::size_t n = next() % 8;
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t r = next();
      text[i] = static_cast<unsigned char>(r % 4 == 0 ? r % 3 * 127 : r >> 8); // 0, 127, 254 often
    }
    std::fprintf(f, "%s[", k ? ",\n" : "");
    list(f, text, n);
    std::fprintf(f, ",\"%lld\"]", static_cast<long long>(vorlask5_number5(text, n)));
  }
  std::fprintf(f, "],\n\"units\":[\n");
  for (int k = 0; k < 3000; ++k) {
    std::uint16_t text[5];
    // Lengths 0 to 5 against a capacity of 3, so 4 and 5 are the over-long ones.
    std::size_t n = next() % 6;
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t r = next();
      // About a third of the units fall in 0xD800 to 0xDFFF, so surrogates turn up alone as well
      // as in pairs.
      text[i] = static_cast<std::uint16_t>(r % 3 == 0 ? 0xD800 + (r >> 8) % 0x800 : r >> 8);
    }
    std::fprintf(f, "%s[", k ? ",\n" : "");
    list(f, text, n);
    std::fprintf(f, ",\"%lld\"]", static_cast<long long>(vorlask5_number3(text, n)));
  }
  // Codes written as text, in forms of the grammar and out of it.
  std::fprintf(f, "],\n\"texts\":[\n");
  // These strings are printed between quotes without escaping, so an entry must not hold a quote,
  // a backslash or a control character.
  std::vector<std::string> texts = {"",
                                    " 65",
                                    "65 ",
                                    "0x41",
                                    "1e",
                                    "-",
                                    "+",
                                    ".",
                                    "e5",
                                    "1.5",
                                    "1e19",
                                    "nan",
                                    "inf",
                                    "1,0",
                                    "65e-1",
                                    "+-65",
                                    "-0",
                                    "+0",
                                    ".0",
                                    "0.",
                                    "1e-999999999",
                                    "1e999999999",
                                    "9223372036854775808",
                                    "-9223372036854775809",
                                    "9223372036854775807.0",
                                    "922337203685477580.7e1"};
  for (std::size_t k = 0; k < codes.size(); k += 7) {
    // Negating in unsigned arithmetic also covers INT64_MIN, whose magnitude 9223372036854775808
    // doesn't fit int64_t.
    const std::uint64_t m = codes[k] < 0 ? 0 - static_cast<std::uint64_t>(codes[k])
                                         : static_cast<std::uint64_t>(codes[k]);
    const std::string d = std::to_string(m);
    const std::string sign = codes[k] < 0 ? "-" : "";
    // For -65 these include "-65", "+65", "-.65e2", "-650e-1" and "-00065". "+" + d drops the
    // minus, so it reads as 65. The ".5" form is never whole, and the last is whole only when d
    // ends in 0.
    for (const std::string &t :
         {sign + d, "+" + d, sign + d + ".", sign + d + ".000", sign + d + "e0",
          sign + "." + d + "e" + std::to_string(d.size()), sign + d + "0e-1", sign + "000" + d,
          sign + d + ".5", sign + d + "e-1"}) {
      texts.push_back(t);
    }
  }
  for (std::size_t k = 0; k < texts.size(); ++k) {
    std::int64_t code = 0;
    const vorlask5_status status = vorlask5_read_code(texts[k].data(), texts[k].size(), &code);
    // A refused text is closed here as ["1.5",null]; an accepted one gets only the opening quote,
    // and the branch below adds the code and the bracket.
    std::fprintf(f, "%s[\"%s\",%s", k ? ",\n" : "", texts[k].c_str(),
                 status == VORLASK5_OK ? "\"" : "null]");
    if (status == VORLASK5_OK) {
      std::fprintf(f, "%lld\"]", static_cast<long long>(code));
    }
  }
  std::fprintf(f, "]}\n");
  // fclose writes out what is still buffered, so its failure also has to end in exit status 1.
  return std::fclose(f) == 0 ? 0 : 1;
}
