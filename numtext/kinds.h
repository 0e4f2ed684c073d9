// The two kinds of text, the one vocabulary inside the library: ByteKind
// (number5, desnumber5) and UnitKind (number3, desnumber3), each naming its
// unit, its bounds and how the text forms write it. Each builds on the
// public kind of include/vorlask5/kinds.h, which the faces use, so the unit
// and the bounds are stated once.
#ifndef VORLASK5_NUMTEXT_KINDS_H
#define VORLASK5_NUMTEXT_KINDS_H

#include <cstddef>
#include <cstdint>

#include "vorlask5/kinds.h"
#include "vorlask5/textforms.h"
#include "vorlask5/vorlask5.h"

namespace vorlask5 {

struct ByteKind : ByteTexts {
  static constexpr unsigned kGroupWidth = VORLASK5_NUMBER5_GROUP_WIDTH;
  // In the text forms: the largest code of a code list, and the escape.
  static constexpr std::uint32_t kCodeMax = 255;
  static constexpr char kEscapeMark = 'x';
  static constexpr unsigned char kHexDigits = 2;
  static constexpr vorlask5_status kRangeError = VORLASK5_BYTE_CODE_RANGE;
  static constexpr vorlask5_status kEscapeError = VORLASK5_BAD_BYTE_ESCAPE;
};

struct UnitKind : UnitTexts {
  static constexpr unsigned kGroupWidth = VORLASK5_NUMBER3_GROUP_WIDTH;
  static constexpr std::uint32_t kCodeMax = 65535;
  static constexpr char kEscapeMark = 'u';
  static constexpr unsigned char kHexDigits = 4;
  static constexpr vorlask5_status kRangeError = VORLASK5_UNIT_CODE_RANGE;
  static constexpr vorlask5_status kEscapeError = VORLASK5_BAD_UNIT_ESCAPE;
};

} // namespace vorlask5

#endif
