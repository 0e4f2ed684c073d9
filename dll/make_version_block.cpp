// Build-time generator of Vorlask5.dll's version block (VS_VERSIONINFO):
// make_version_block MAKER-ADDRESS OUT-FILE. Runs on the build machine.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "version_info.h"

namespace v = vorlask5::dll::version;

namespace {

// Builds a tree of version nodes in one growing byte vector and writes it to a file in one go.
// Each node is opened, filled with its value and children, then closed after its last child,
// because its length is known only then. The arguments are checked before anything is built, so a
// bad address leaves the output file untouched.
struct Block {
  std::vector<std::uint8_t> bytes;

  // Low byte first whatever the build machine's own order: 0x1234 becomes 34 12.
  void u16(std::uint16_t x) {
    bytes.push_back(static_cast<std::uint8_t>(x));
    bytes.push_back(static_cast<std::uint8_t>(x >> 8));
  }
  void u32(std::uint32_t x) {
    u16(static_cast<std::uint16_t>(x));
    u16(static_cast<std::uint16_t>(x >> 16));
  }
  void text(const std::u16string &s) { // with its terminator
    for (char16_t c : s) {
      u16(c);
    }
    u16(0);
  }
  void align() {
    while (bytes.size() % 4 != 0) {
      bytes.push_back(0);
    }
  }
  // Every node: length, value length, type (1 text, 0 binary), key, padding.
  std::size_t open(std::uint16_t value_length, std::uint16_t type, const std::u16string &key) {
    // Padding goes in before start is taken, so it counts towards the parent's length but not this
    // node's or the previous sibling's.
    align();
    std::size_t start = bytes.size();
    u16(0); // length, set by close()
    u16(value_length);
    u16(type);
    text(key);
    align();
    // An index rather than a pointer, because later appends may move the vector's storage.
    return start;
  }
  // A node's length runs to the end of its last child, without padding after it.
  void close(std::size_t start) {
    // The field has 16 bits, so a node must stay below 65536 bytes.
    auto length = static_cast<std::uint16_t>(bytes.size() - start);
    bytes[start] = static_cast<std::uint8_t>(length);
    bytes[start + 1] = static_cast<std::uint8_t>(length >> 8);
  }
};

// For {1, 2, 3, 4}, half 0 gives 0x00010002 and half 1 gives 0x00030004.
std::uint32_t high_low(const std::uint16_t (&v4)[4], int half) {
  return static_cast<std::uint32_t>(v4[2 * half]) << 16 | v4[2 * half + 1];
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_version_block MAKER-ADDRESS OUT-FILE\n");
    return 2;
  }
  std::u16string maker;
  for (const char *p = argv[1]; *p != 0; ++p) {
    // Bytes above 0x7E fail whether char is signed or not: as negative values they fall below
    // 0x20.
    if (*p < 0x20 || *p > 0x7E) {
      std::fprintf(stderr, "make_version_block: the maker's address must be printable ASCII\n");
      return 2;
    }
    maker.push_back(static_cast<char16_t>(*p));
  }
  Block b;
  // 52 is the byte size of the thirteen 32-bit fields that follow.
  std::size_t root = b.open(52, 0, u"VS_VERSION_INFO");
  b.u32(v::kSignature);
  b.u32(v::kStructureVersion);
  b.u32(high_low(v::kFileVersion, 0));
  b.u32(high_low(v::kFileVersion, 1));
  b.u32(high_low(v::kProductVersion, 0));
  b.u32(high_low(v::kProductVersion, 1));
  b.u32(v::kFlagsMask);
  b.u32(v::kFlags);
  b.u32(v::kOs);
  b.u32(v::kFileType);
  b.u32(v::kFileSubtype);
  b.u32(0); // date, high
  b.u32(0); // date, low

  std::size_t sfi = b.open(0, 1, u"StringFileInfo");
  std::size_t table = b.open(0, 1, v::kStringTableKey);
  for (const auto &e : v::kStrings) {
    std::u16string value = e.value == v::kMakerAddress ? maker : std::u16string(e.value);
    // Text values are measured in 16-bit units with the terminator, so "abc" gives 4; the binary
    // nodes give bytes.
    std::size_t s = b.open(static_cast<std::uint16_t>(value.size() + 1), 1, e.key);
    b.text(value);
    b.close(s);
  }
  b.close(table);
  b.close(sfi);

  std::size_t vfi = b.open(0, 1, u"VarFileInfo");
  std::size_t var = b.open(4, 0, u"Translation");
  b.u16(v::kLanguage);
  b.u16(v::kCodePage);
  b.close(var);
  b.close(vfi);
  b.close(root);

  std::FILE *f = std::fopen(argv[2], "wb");
  // Closing is checked too, since buffered bytes may fail to reach the disk only then.
  if (f == nullptr || std::fwrite(b.bytes.data(), 1, b.bytes.size(), f) != b.bytes.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "make_version_block: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
