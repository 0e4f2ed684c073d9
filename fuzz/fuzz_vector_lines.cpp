// Fuzz target: the line forms of every path this CPU runs against the
// library's whole-text functions and the lines model. The first byte picks
// what to check, the second the room; the rest is the line, or the texts.
// Every result must be the model's, and nothing may be read or written
// past its room.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conv/kernels.h"
#include "lines_model.h"
#include "vorlask5/textforms.h"

namespace {

using vorlask5::conv::LineKernels;

// The first input byte modulo count picks the operation, so 10 % 8 = 2 gives unit_codes. count has
// to stay last, and moving or inserting an enumerator changes what a saved input checks.
enum class Op : unsigned {
  code,
  byte_codes,
  unit_codes,
  utf8,
  unit_writers,
  byte_writers,
  ends,
  blocks,
  count
};

void check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

// The line with the bytes the readers may read around it, digits and
// commas, so that a read outside the line would show.
std::vector<char> placed(const std::string &line) {
  std::vector<char> buf(VORLASK5_LINE_BEFORE + line.size() + VORLASK5_LINE_AFTER);
  for (std::size_t i = 0; i < buf.size(); ++i) {
    // The filler runs 1, 2, comma over the whole buffer before the line is copied in, so the bytes
    // on both sides could pass for more of a list of codes.
    buf[i] = "12,"[i % 3];
  }
  std::memcpy(buf.data() + VORLASK5_LINE_BEFORE, line.data(), line.size());
  return buf;
}

// Runs the path's reader and the whole-text reader on the same padded line and compares what they
// left behind. Both outputs begin with the same fill and are compared whole on success, so the
// slots past count and the two past room must match as well. On failure only the status and the
// count have to agree.
template <typename Unit, typename Fast, typename Slow>
void check_reader(const std::string &line, std::size_t room, Fast fast, Slow slow) {
  std::vector<char> buf = placed(line);
  const char *text = buf.data() + VORLASK5_LINE_BEFORE;
  std::vector<Unit> got(room + 2, 0xAB);
  std::vector<Unit> want(room + 2, 0xAB);
  std::size_t gc = 7;
  std::size_t wc = 7;
  vorlask5_status gs = fast(text, line.size(), got.data(), room, &gc);
  vorlask5_status ws = slow(text, line.size(), want.data(), room, &wc);
  check(gs == ws && gc == wc && (ws != VORLASK5_OK || got == want));
}

// Texts of 0 to 8 units (now and then 20), their lengths from the bytes
// in turn.
template <typename Unit> struct Texts {
  std::vector<Unit> data;
  // Holds one entry more than status: text i is the range from offsets[i] to offsets[i + 1]. The
  // leading 0 makes back() valid even when there are no texts.
  std::vector<std::int64_t> offsets{0};
  std::vector<vorlask5_status> status;
  explicit Texts(const std::string &s) {
    std::size_t i = 0;
    while (i < s.size()) {
      const auto lead = static_cast<unsigned char>(s[i]);
      // A lead of 13 gives 13 % 9 = 4 units, while 31 or 63 gives the long text of 20.
      std::size_t n = lead % 32 == 31 ? 20 : lead % 9;
      // A text marked bad still keeps its units in data, so the offsets run on without a gap and a
      // writer has to step over them. Lead 255 is both bad and long, as 255 % 32 = 31.
      bool bad = lead >= 240;
      ++i;
      // Input that runs out cuts the last text short. With two-byte units a single byte left over
      // is not lost: the outer loop takes it as the lead of one more, empty text.
      for (std::size_t k = 0; k < n && i + sizeof(Unit) <= s.size(); ++k, i += sizeof(Unit)) {
        Unit u;
        std::memcpy(&u, s.data() + i, sizeof(Unit));
        data.push_back(u);
      }
      offsets.push_back(static_cast<std::int64_t>(data.size()));
      status.push_back(bad ? VORLASK5_CODE_SYNTAX : VORLASK5_OK);
    }
    // Filler that belongs to no text, so data.size() is more than the number of units; take that
    // number from offsets.back().
    data.resize(data.size() + VORLASK5_LINES_DATA_PAST, 0x41);
  }
  std::size_t n() const { return status.size(); }
};

// Every form of the path's writer against the model, into exactly the
// documented room with guards after it; for UTF-16, the UTF-8 column too.
template <typename Unit> void check_writers(const LineKernels &k, const std::string &s) {
  const Texts<Unit> t(s);
  const auto units = static_cast<std::size_t>(t.offsets.back());
  const std::size_t room = VORLASK5_LINES_MAX(t.n(), units);
  for (vorlask5_form form : {VORLASK5_FORM_RAW, VORLASK5_FORM_CODES, VORLASK5_FORM_ESCAPE}) {
    // The eight bytes past room are guards, and a changed one means the writer went beyond the
    // documented size.
    std::vector<char> out(room + 8, '\x5A');
    std::size_t n;
    if constexpr (sizeof(Unit) == 1) {
      n = k.write_byte_lines(form, t.data.data(), t.offsets.data(), t.status.data(), t.n(),
                             out.data());
    } else {
      n = k.write_unit_lines(form, t.data.data(), t.offsets.data(), t.status.data(), t.n(),
                             out.data());
    }
    for (std::size_t i = room; i < out.size(); ++i) {
      check(out[i] == '\x5A');
    }
    const std::string want =
        lines_model::lines(form, t.data.data(), t.offsets.data(), t.status.data(), t.n());
    // VORLASK5_LINES_APART is a marker and not a length, so it must be tested before a string is
    // built from n. The model says the same thing with the text "apart".
    check(n == VORLASK5_LINES_APART ? want == "apart" : std::string(out.data(), n) == want);
  }
  if constexpr (sizeof(Unit) == 2) {
    // The column as UTF-8 against the one-text writer, text by text, up to
    // the first with a lone surrogate.
    const std::size_t utf8_room = VORLASK5_UTF8_MAX(units) + VORLASK5_LINES_OUT_PAST;
    std::vector<char> out(utf8_room + 8, '\x5A');
    // Filled with -1 so that an offset the writer never set cannot pass for a real one.
    std::vector<std::int64_t> at(t.n() + 1, -1);
    std::size_t lone = 0;
    const std::size_t got =
        k.utf16_to_utf8_batch(t.data.data(), t.offsets.data(), t.n(), out.data(), at.data(), &lone);
    for (std::size_t i = utf8_room; i < out.size(); ++i) {
      check(out[i] == '\x5A');
    }
    check(at[0] == 0);
    // Sized for 20 units, the longest text that Texts makes; a longer one there needs more room
    // here.
    std::vector<char> one(VORLASK5_UTF8_MAX(20) + 8);
    for (std::size_t i = 0; i < t.n(); ++i) {
      std::size_t count = 0;
      const auto length = static_cast<std::size_t>(t.offsets[i + 1] - t.offsets[i]);
      if (vorlask5_utf16_to_utf8(t.data.data() + t.offsets[i], length, one.data(), &count) !=
          VORLASK5_OK) {
        // The batch call returns the index of the text it stopped at and sets lone to the unit
        // within that text. If the second text has its first lone surrogate at unit 2, got is 1
        // and lone is 2. Later texts have no output to compare, hence the return.
        check(got == i && lone == count);
        return;
      }
      check(at[i + 1] - at[i] == static_cast<std::int64_t>(count) &&
            std::memcmp(out.data() + at[i], one.data(), count) == 0);
    }
    check(got == t.n());
  }
}

// The input cut at its "\n" into a block of lines, read by the block
// readers and one line at a time by the whole-text readers: the same.
void check_blocks(const LineKernels &k, std::size_t form_pick, const std::string &s) {
  const auto form = static_cast<vorlask5_form>(form_pick % 3);
  std::string text(VORLASK5_LINE_BEFORE, '9');
  std::vector<std::uint32_t> start, length;
  std::size_t at = 0;
  // The bound is inclusive so that what follows the last "\n" counts as a line even when empty:
  // "a\n" gives "a" and "", and empty input gives one empty line. So n is at least 1.
  while (at <= s.size()) {
    std::size_t end = s.find('\n', at);
    end = end == std::string::npos ? s.size() : end;
    // Starts count from the front of text, padding included, so they index text and not s.
    start.push_back(static_cast<std::uint32_t>(text.size()));
    length.push_back(static_cast<std::uint32_t>(end - at));
    text.append(s, at, end - at);
    text += '\n';
    at = end + 1;
  }
  text.append(VORLASK5_LINE_AFTER, '9');
  const std::size_t n = start.size();
  // One number sets both choices: 5 gives form 5 % 3 = 2 and keep 6, and 7 gives form 1 and keep
  // 1. keep is never 0.
  const std::size_t keep = 1 + form_pick % 7;
  std::vector<std::int64_t> codes(n);
  std::vector<vorlask5_status> status(n);
  k.read_code_lines(text.data(), start.data(), length.data(), n, codes.data(), status.data());
  for (std::size_t i = 0; i < n; ++i) {
    std::int64_t code = 0;
    const vorlask5_status want = vorlask5_read_code(text.data() + start[i], length[i], &code);
    check(status[i] == want && (want != VORLASK5_OK || codes[i] == code));
  }
  std::vector<unsigned char> bytes(n * keep + 8);
  std::vector<std::uint16_t> units(n * keep);
  std::vector<std::int64_t> offsets(n + 1), unit_offsets(n + 1);
  std::vector<std::size_t> counts(n), unit_counts(n);
  std::vector<vorlask5_status> unit_status(n);
  // This call overwrites status, so the code results have to be compared before it.
  k.read_byte_lines(form, text.data(), start.data(), length.data(), n, keep, bytes.data(),
                    offsets.data(), counts.data(), status.data());
  k.read_unit_lines(form, text.data(), start.data(), length.data(), n, keep, units.data(),
                    unit_offsets.data(), unit_counts.data(), unit_status.data());
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<unsigned char> b(keep);
    std::vector<std::uint16_t> u(keep);
    std::size_t count = 0;
    vorlask5_status want =
        vorlask5_read_bytes(form, text.data() + start[i], length[i], b.data(), keep, &count);
    // A failed line contributes nothing to the packed output, though its count must still match.
    // With keep 3, a good line of 5 units stores 3 and one of 2 stores 2.
    std::size_t kept = want != VORLASK5_OK ? 0 : count < keep ? count : keep;
    check(status[i] == want && counts[i] == count &&
          offsets[i + 1] - offsets[i] == static_cast<std::int64_t>(kept) &&
          std::memcmp(bytes.data() + offsets[i], b.data(), kept) == 0);
    want = vorlask5_read_units(form, text.data() + start[i], length[i], u.data(), keep, &count);
    kept = want != VORLASK5_OK ? 0 : count < keep ? count : keep;
    check(unit_status[i] == want && unit_counts[i] == count &&
          unit_offsets[i + 1] - unit_offsets[i] == static_cast<std::int64_t>(kept) &&
          std::memcmp(units.data() + unit_offsets[i], u.data(), kept * 2) == 0);
  }
}

// room means something different to each operation: the units a reader may store, the start and
// cap for ends, the form and keep for blocks. The code and writer checks ignore it.
void check_path(const LineKernels &k, Op op, std::size_t room, const std::string &s) {
  switch (op) {
  case Op::code: {
    std::vector<char> buf = placed(s);
    std::int64_t got = 1;
    std::int64_t want = 1;
    vorlask5_status gs = k.read_code(buf.data() + VORLASK5_LINE_BEFORE, s.size(), &got);
    vorlask5_status ws = vorlask5_read_code(buf.data() + VORLASK5_LINE_BEFORE, s.size(), &want);
    check(gs == ws && (ws != VORLASK5_OK || got == want));
    break;
  }
  case Op::byte_codes:
  case Op::unit_codes:
  case Op::utf8: {
    // utf8 is the raw form read into 16-bit units, so it shares the unit reader's branch below
    // with unit_codes.
    vorlask5_form form = op == Op::utf8 ? VORLASK5_FORM_RAW : VORLASK5_FORM_CODES;
    if (op == Op::byte_codes) {
      check_reader<unsigned char>(
          s, room,
          [&](const char *t, std::size_t n, unsigned char *o, std::size_t r, std::size_t *c) {
            return k.read_bytes(form, t, n, o, r, c);
          },
          [&](const char *t, std::size_t n, unsigned char *o, std::size_t r, std::size_t *c) {
            return vorlask5_read_bytes(form, t, n, o, r, c);
          });
    } else {
      check_reader<std::uint16_t>(
          s, room,
          [&](const char *t, std::size_t n, std::uint16_t *o, std::size_t r, std::size_t *c) {
            return k.read_units(form, t, n, o, r, c);
          },
          [&](const char *t, std::size_t n, std::uint16_t *o, std::size_t r, std::size_t *c) {
            return vorlask5_read_units(form, t, n, o, r, c);
          });
    }
    break;
  }
  case Op::unit_writers:
    check_writers<std::uint16_t>(k, s);
    break;
  case Op::byte_writers:
    check_writers<unsigned char>(k, s);
    break;
  case Op::ends: {
    // In an exact buffer: a read past it is a finding.
    const std::unique_ptr<char[]> exact(new char[s.size() + 1]);
    std::memcpy(exact.get(), s.data(), s.size());
    // from can be s.size() itself, which leaves nothing to search. With 4 bytes and room 7 it is 7
    // % 5 = 2.
    const std::size_t from = s.empty() ? 0 : room % (s.size() + 1);
    std::vector<std::size_t> ends(s.size() + 1);
    // Room 0 stands for a cap that cannot cut the list, since ends has one slot more than the text
    // has bytes; 1 to 7 try stopping early.
    const std::size_t cap = room == 0 ? ends.size() : room;
    const std::size_t found = k.line_ends(exact.get(), from, s.size(), ends.data(), cap);
    ends.resize(found);
    check(ends == lines_model::line_ends(s.data(), from, s.size(), cap));
    break;
  }
  case Op::blocks:
    check_blocks(k, room, s);
    break;
  case Op::count:
    break;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  auto op = static_cast<Op>(data[0] % static_cast<unsigned>(Op::count));
  std::size_t room = data[1] % 8;
  std::string s(reinterpret_cast<const char *>(data) + 2, size - 2);
  for (const auto *path : vorlask5::conv::built_kernels()) {
    // A path built for instructions this CPU lacks must be skipped before any of its functions is
    // called. Those that remain all get the same operation, room and text.
    if (path->runs_here()) {
      check_path(vorlask5::conv::lines_of(*path), op, room, s);
    }
  }
  return 0;
}
