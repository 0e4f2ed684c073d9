// What Vorlask5.dll's version resource states. The DLL keeps this version
// whatever the release of the project: callers check it.
#ifndef VORLASK5_DLL_VERSION_INFO_H
#define VORLASK5_DLL_VERSION_INFO_H

#include <cstdint>

namespace vorlask5::dll::version {

inline constexpr std::uint16_t kFileVersion[4] = {1, 1, 4, 2};
inline constexpr std::uint16_t kProductVersion[4] = {1, 1, 4, 2};
inline constexpr std::uint16_t kLanguage = 0x040A; // Spanish, traditional sort
inline constexpr std::uint16_t kCodePage = 0;

// The fixed part. The structure version is 0x42, not the customary 0x10000
// that resource compilers write, which is why the block is built here.
inline constexpr std::uint32_t kSignature = 0xFEEF04BD;
inline constexpr std::uint32_t kStructureVersion = 0x42;
inline constexpr std::uint32_t kFlagsMask = 0x3F;
inline constexpr std::uint32_t kFlags = 0x1;    // debug build
inline constexpr std::uint32_t kOs = 0x4;       // 32-bit Windows
inline constexpr std::uint32_t kFileType = 0x2; // DLL
inline constexpr std::uint32_t kFileSubtype = 0;

inline constexpr char16_t kStringTableKey[] = u"040A0000";

// Where the maker's web address goes; the generator substitutes it.
inline constexpr char16_t kMakerAddress[] = u"@MAKER@";

struct Entry {
  const char16_t *key;
  const char16_t *value;
};

inline constexpr Entry kStrings[] = {
    {u"Comments", u"Programa Freeware"},
    {u"CompanyName", kMakerAddress},
    {u"FileDescription", u"Vorlask code"},
    {u"FileVersion", u"VerNum 1.14"},
    {u"InternalName", u"Privado"},
    {u"LegalCopyright", kMakerAddress},
    {u"LegalTrademarks", kMakerAddress},
    {u"OriginalFilename", u"Vorlask5.dll"},
    {u"PrivateBuild", u"Informaci\u00f3n Privada"},
    {u"ProductName", u"Vorlask code"},
    {u"ProductVersion", u"Versi\u00f3n Producto 1.14"},
    {u"SpecialBuild", u"Informaci\u00f3n Especial"},
};

} // namespace vorlask5::dll::version

#endif
