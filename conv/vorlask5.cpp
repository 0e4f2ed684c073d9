// The native C API of include/vorlask5/vorlask5.h, over the encoders and
// decoders of conv/codec.h.
#include "vorlask5/vorlask5.h"

#include "vorlask5/textforms.h"

#include "conv/batch.h"
#include "conv/codec.h"

namespace vorlask5::conv {
namespace {

// The errors rule of textforms.h over the encoders: a text too long is
// told by its length alone, and never read.
template <class Kind>
vorlask5_status encode_checked(const typename Kind::Unit *text, std::size_t length,
                               vorlask5_errors errors, std::int64_t *code) {
  // The limit is inclusive, and errors is not looked at for a text that fits, so even an unknown
  // word passes here.
  if (length <= Kind::kCapacity) {
    *code = encode<Kind>(text, length);
    return VORLASK5_OK;
  }
  // Any word but ZERO, the NULL one included, ends in TOO_LONG with *code left as it was.
  if (errors != VORLASK5_ERRORS_ZERO) {
    return VORLASK5_TOO_LONG;
  }
  *code = VORLASK5_OVERLONG_CODE;
  return VORLASK5_OK;
}

// The errors rule over the checked batch kernels.
template <class Kind>
vorlask5_status batch_by_rule(const std::int64_t *offsets, const typename Kind::Unit *data,
                              std::size_t n, vorlask5_errors errors, std::int64_t *codes,
                              unsigned char *marks, std::size_t *first) {
  // Checked before any kernel runs, so a bad word leaves codes, marks and first untouched.
  if (errors != VORLASK5_ERRORS_RAISE && errors != VORLASK5_ERRORS_ZERO &&
      errors != VORLASK5_ERRORS_NULL) {
    return VORLASK5_BAD_ERRORS_WORD;
  }
  // With ZERO and neither output asked for, nobody would learn which texts were too long, so the
  // unchecked kernel is enough.
  if (errors == VORLASK5_ERRORS_ZERO && marks == nullptr && first == nullptr) {
    encode_batch<Kind>(offsets, data, n, codes);
    return VORLASK5_OK;
  }
  // at is the index of the first text too long, or n when there is none. The codes are written for
  // the whole batch under every rule, RAISE included.
  const std::size_t at = encode_batch_checked<Kind>(offsets, data, n, codes, marks);
  if (first != nullptr) {
    *first = at;
  }
  // With n = 4 and text 2 too long, at is 2: RAISE gives TOO_LONG, while ZERO and NULL give OK and
  // leave the news to marks and first. An empty batch has at = n = 0 and is OK.
  return errors == VORLASK5_ERRORS_RAISE && at < n ? VORLASK5_TOO_LONG : VORLASK5_OK;
}

} // namespace
} // namespace vorlask5::conv

extern "C" {

// Bytes are digits in base 1000, the last one lowest: {1, 2} gives 1 * 1000 + 2 = 1002.
int64_t vorlask5_number5(const unsigned char *text, size_t length) {
  return vorlask5::conv::encode<vorlask5::ByteKind>(text, length);
}

// Here the base is 100000, so {1, 2} gives 100002.
int64_t vorlask5_number3(const uint16_t *units, size_t length) {
  return vorlask5::conv::encode<vorlask5::UnitKind>(units, length);
}

// out must have room for ByteKind::kDecodedMax bytes, which is 8 and so more than the encoder
// takes back. 1002 gives the bytes 1, 2 and returns 2.
size_t vorlask5_desnumber5(int64_t code, unsigned char *out) {
  return vorlask5::conv::decode<vorlask5::ByteKind>(code, out);
}

// The length returned counts 16-bit units, not bytes.
size_t vorlask5_desnumber3(int64_t code, uint16_t *out) {
  return vorlask5::conv::decode<vorlask5::UnitKind>(code, out);
}

vorlask5_status vorlask5_number5_checked(const unsigned char *text, size_t length,
                                         vorlask5_errors errors, int64_t *code) {
  return vorlask5::conv::encode_checked<vorlask5::ByteKind>(text, length, errors, code);
}

vorlask5_status vorlask5_number3_checked(const uint16_t *units, size_t length,
                                         vorlask5_errors errors, int64_t *code) {
  return vorlask5::conv::encode_checked<vorlask5::UnitKind>(units, length, errors, code);
}

const char *vorlask5_version(void) {
  return VORLASK5_VERSION_STRING;
}

} // extern "C"

// The batch forms, over conv/batch.h.
extern "C" {

// offsets holds n + 1 entries, text i being data[offsets[i], offsets[i + 1]).
void vorlask5_number5_batch(const int64_t *offsets, const unsigned char *data, size_t n,
                            int64_t *codes) {
  vorlask5::conv::encode_batch<vorlask5::ByteKind>(offsets, data, n, codes);
}

void vorlask5_number3_batch(const int64_t *offsets, const uint16_t *units, size_t n,
                            int64_t *codes) {
  vorlask5::conv::encode_batch<vorlask5::UnitKind>(offsets, units, n, codes);
}

// marks, when given, takes one byte per text, 1 where it is too long and 0 elsewhere; marks and
// first may each be null.
vorlask5_status vorlask5_number5_batch_checked(const int64_t *offsets, const unsigned char *data,
                                               size_t n, vorlask5_errors errors, int64_t *codes,
                                               unsigned char *marks, size_t *first) {
  return vorlask5::conv::batch_by_rule<vorlask5::ByteKind>(offsets, data, n, errors, codes, marks,
                                                           first);
}

vorlask5_status vorlask5_number3_batch_checked(const int64_t *offsets, const uint16_t *units,
                                               size_t n, vorlask5_errors errors, int64_t *codes,
                                               unsigned char *marks, size_t *first) {
  return vorlask5::conv::batch_by_rule<vorlask5::UnitKind>(offsets, units, n, errors, codes, marks,
                                                           first);
}

// Writes n + 1 offsets starting with 0, so offsets needs one entry even when n is 0. The return
// value is the end of the last text, the total length in units.
int64_t vorlask5_desnumber5_batch(const int64_t *codes, size_t n, int64_t *offsets,
                                  unsigned char *data) {
  return vorlask5::conv::decode_batch<vorlask5::ByteKind>(codes, n, offsets, data);
}

int64_t vorlask5_desnumber3_batch(const int64_t *codes, size_t n, int64_t *offsets,
                                  uint16_t *units) {
  return vorlask5::conv::decode_batch<vorlask5::UnitKind>(codes, n, offsets, units);
}

} // extern "C"
