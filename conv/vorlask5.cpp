// The native C API of include/vorlask5/vorlask5.h, over the encoders and
// decoders of conv/codec.h.
#include "vorlask5/vorlask5.h"

#include "conv/codec.h"

extern "C" {

int64_t vorlask5_number5(const unsigned char *text, size_t length) {
  return vorlask5::conv::encode<vorlask5::conv::ByteText>(text, length);
}

int64_t vorlask5_number3(const uint16_t *units, size_t length) {
  return vorlask5::conv::encode<vorlask5::conv::WideText>(units, length);
}

size_t vorlask5_desnumber5(int64_t code, unsigned char *out) {
  return vorlask5::conv::decode<vorlask5::conv::ByteText>(code, out);
}

size_t vorlask5_desnumber3(int64_t code, uint16_t *out) {
  return vorlask5::conv::decode<vorlask5::conv::WideText>(code, out);
}

const char *vorlask5_version(void) {
  return VORLASK5_VERSION_STRING;
}

} // extern "C"
