// Vorlask5.dll as a file: export names, ordinals and directory name, the
// imported DLLs, and every field of the version resource.
// pe_test DLL MAKER-ADDRESS
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"

namespace {

// Checks a DLL as raw bytes, without loading it. main reads the whole file into g_file, follows
// the PE header to the section table and fills g_sections; the export, import and resource checks
// then turn RVAs into file offsets through that table, so it must be complete before they run.
// Reads past the end give zero, so a truncated file shows up as failed checks and not as a stray
// access.
std::vector<unsigned char> g_file;

// Little-endian. The top byte is widened to unsigned before its shift, because 0x80 << 24 does not
// fit in an int.
std::uint32_t u32(std::size_t at) {
  if (at + 4 > g_file.size()) {
    return 0;
  }
  return static_cast<std::uint32_t>(g_file[at] | g_file[at + 1] << 8 | g_file[at + 2] << 16 |
                                    static_cast<std::uint32_t>(g_file[at + 3]) << 24);
}

std::uint16_t u16(std::size_t at) {
  return at + 2 > g_file.size() ? 0 : static_cast<std::uint16_t>(g_file[at] | g_file[at + 1] << 8);
}

struct Section {
  std::uint32_t rva, size, raw;
};
std::vector<Section> g_sections;

// A section at RVA 0x1000 with raw offset 0x400 maps 0x1234 to 0x634. An RVA outside the sections
// gives the file size, from which u16 and u32 read zero and c_string returns an empty string.
std::size_t offset_of(std::uint32_t rva) {
  for (const auto &s : g_sections) {
    if (rva >= s.rva && rva < s.rva + s.size) {
      return rva - s.rva + s.raw;
    }
  }
  return g_file.size();
}

std::string c_string(std::uint32_t rva) {
  std::string s;
  for (std::size_t at = offset_of(rva); at < g_file.size() && g_file[at] != 0; ++at) {
    s.push_back(static_cast<char>(g_file[at]));
  }
  return s;
}

// Changes ASCII letters only, which lets import names match whatever their case.
std::string lower(std::string s) {
  for (auto &c : s) {
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  return s;
}

// UTF-16 text at a file offset, to its terminator; returns its end, aligned.
std::u16string wide(std::size_t at, std::size_t &end) {
  std::u16string s;
  while (at + 2 <= g_file.size() && u16(at) != 0) {
    s.push_back(static_cast<char16_t>(u16(at)));
    at += 2;
  }
  // Steps over the two-byte terminator and rounds up to a multiple of four. For the root key, 15
  // characters from offset 6 put the terminator at 36, so the value starts at 40.
  end = (at + 2 + 3) & ~std::size_t{3};
  return s;
}

std::string narrow(const std::u16string &s) { // for messages
  std::string out;
  for (char16_t c : s) {
    out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return out;
}

// One node of the version block: checks its header, returns where its
// value starts (aligned) and where it ends.
struct Node {
  std::size_t start, value, end;
  std::uint16_t value_length, type;
  std::u16string key;
};

// The header is three 16-bit fields followed by the key. The length covers the node itself but not
// the padding after it, so callers must round end up to reach the next sibling.
Node node(std::size_t at) {
  Node n;
  n.start = at;
  n.end = at + u16(at);
  n.value_length = u16(at + 2);
  n.type = u16(at + 4);
  n.key = wide(at + 6, n.value);
  return n;
}

void check_exports(std::uint32_t rva) {
  std::size_t at = offset_of(rva);
  CHECK(c_string(u32(at + 12)) == "Vorlask5.dll", "export directory name is Vorlask5.dll (%s)",
        c_string(u32(at + 12)).c_str());
  CHECK(u32(at + 16) == 1, "ordinal base 1");
  CHECK(u32(at + 20) == 4, "four functions (%u)", u32(at + 20));
  CHECK(u32(at + 24) == 4, "four names (%u)", u32(at + 24));
  // The name table is sorted, as the loader's lookup by name requires, so the expected names are
  // in alphabetical order too.
  const char *names[] = {"desnumber3", "desnumber5", "number3", "number5"};
  std::size_t name_table = offset_of(u32(at + 32));
  std::size_t ordinal_table = offset_of(u32(at + 36));
  for (std::uint32_t i = 0; i < 4 && i < u32(at + 24); ++i) {
    std::string name = c_string(u32(name_table + 4 * i));
    CHECK(name == names[i], "export %u is %s (%s)", i, names[i], name.c_str());
    // The ordinal table holds indexes without the base: entry 0 plus base 1 is ordinal 1.
    CHECK(u16(ordinal_table + 2 * i) + u32(at + 16) == i + 1, "%s has ordinal %u", names[i], i + 1);
  }
}

void check_imports(std::uint32_t rva) {
  bool kernel32 = false, oleaut32 = false;
  // Descriptors are 20 bytes long and the list ends at a zero name field. A bad RVA also reads as
  // zero there, so the loop stops and the check after it fails.
  for (std::size_t at = offset_of(rva); u32(at + 12) != 0; at += 20) {
    std::string name = lower(c_string(u32(at + 12)));
    kernel32 = kernel32 || name == "kernel32.dll";
    oleaut32 = oleaut32 || name == "oleaut32.dll";
    CHECK(name == "kernel32.dll" || name == "oleaut32.dll" || name == "msvcrt.dll",
          "imports only system DLLs, not %s", name.c_str());
  }
  CHECK(kernel32 && oleaut32, "imports KERNEL32 and OLEAUT32");
}

// The single entry of a resource directory level; checks there is one and
// that its id is `id`. Returns the offset field of the entry.
std::uint32_t only_entry(std::size_t dir, std::uint32_t id, const char *level) {
  // Entries of 8 bytes follow a 16-byte header, named ones before numbered ones. Other entries at
  // the level do not fail here; where exactly one is wanted, check_resources compares the counts
  // itself.
  std::uint16_t named = u16(dir + 12), ids = u16(dir + 14);
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(named + ids); ++i) {
    if (u32(dir + 16 + 8 * i) == id) {
      return u32(dir + 16 + 8 * i + 4);
    }
  }
  CHECK(false, "no %s %u in the resources", level, id);
  return 0;
}

void check_version_block(std::size_t at, std::uint32_t size, const std::string &maker) {
  Node root = node(at);
  // The resource size may include up to three bytes of padding: a block of 701 bytes is accepted
  // with sizes 701 to 704.
  CHECK(root.end - root.start <= size && root.end - root.start + 3 >= size,
        "block length %zu fits the resource size %u", root.end - root.start, size);
  CHECK(root.key == u"VS_VERSION_INFO", "root key");
  CHECK(root.value_length == 52 && root.type == 0, "fixed part of 52 bytes");
  std::size_t f = root.value;
  // Versions pack two 16-bit numbers into each word, high half first, so 0x00010001 and 0x00040002
  // read as 1.1.4.2.
  const std::uint32_t fixed[13] = {0xFEEF04BD, 0x42, 0x00010001, 0x00040002, 0x00010001,
                                   0x00040002, 0x3F, 0x1,        0x4,        0x2,
                                   0,          0,    0};
  const char *names[13] = {"signature",
                           "structure version",
                           "file version MS",
                           "file version LS",
                           "product version MS",
                           "product version LS",
                           "flags mask",
                           "flags",
                           "OS",
                           "file type",
                           "file subtype",
                           "date MS",
                           "date LS"};
  for (int i = 0; i < 13; ++i) {
    CHECK(u32(f + 4 * static_cast<std::size_t>(i)) == fixed[i], "%s is 0x%X (0x%X)", names[i],
          fixed[i], u32(f + 4 * static_cast<std::size_t>(i)));
  }
  // Children begin after the 52 fixed bytes, aligned to four: a value at 40 puts the first child
  // at 92.
  std::size_t child = (f + 52 + 3) & ~std::size_t{3};

  Node sfi = node(child);
  CHECK(sfi.key == u"StringFileInfo" && sfi.type == 1 && sfi.value_length == 0, "StringFileInfo");
  Node table = node(sfi.value);
  CHECK(table.key == u"040A0000" && table.end == sfi.end, "one string table 040A0000 (%s)",
        narrow(table.key).c_str());
  // Widens byte by byte, which is correct for an ASCII address.
  std::u16string m(maker.begin(), maker.end());
  const std::u16string strings[12][2] = {
      {u"Comments", u"Programa Freeware"},
      {u"CompanyName", m},
      {u"FileDescription", u"Vorlask code"},
      {u"FileVersion", u"VerNum 1.14"},
      {u"InternalName", u"Privado"},
      {u"LegalCopyright", m},
      {u"LegalTrademarks", m},
      {u"OriginalFilename", u"Vorlask5.dll"},
      {u"PrivateBuild", u"Informaci\u00f3n Privada"},
      {u"ProductName", u"Vorlask code"},
      {u"ProductVersion", u"Versi\u00f3n Producto 1.14"},
      {u"SpecialBuild", u"Informaci\u00f3n Especial"},
  };
  std::size_t s = table.value;
  int count = 0;
  // The strings must come in the order listed. The count limit also ends the loop if a damaged
  // node has length zero and s stops advancing; a thirteenth string leaves s short of table.end
  // and fails the check below.
  while (s < table.end && count < 12) {
    Node str = node(s);
    std::size_t value_end;
    std::u16string value = wide(str.value, value_end);
    CHECK(str.key == strings[count][0], "string %d is %s (%s)", count,
          narrow(strings[count][0]).c_str(), narrow(str.key).c_str());
    CHECK(value == strings[count][1], "%s value (%s)", narrow(str.key).c_str(),
          narrow(value).c_str());
    // For text, the value length is in 16-bit units including the terminator: "Privado" has 7
    // characters and a length of 8.
    CHECK(str.type == 1 && str.value_length == value.size() + 1, "%s is text of %zu units",
          narrow(str.key).c_str(), value.size() + 1);
    ++count;
    s = (str.end + 3) & ~std::size_t{3};
  }
  CHECK(count == 12 && s >= table.end, "twelve strings and nothing else (%d)", count);

  // VarFileInfo is the sibling after StringFileInfo, so the search starts at that node's end,
  // rounded up.
  Node vfi = node((sfi.end + 3) & ~std::size_t{3});
  CHECK(vfi.key == u"VarFileInfo" && vfi.type == 1, "VarFileInfo");
  Node var = node(vfi.value);
  // Type 0 marks binary data, whose length is in bytes: 4 bytes hold one pair of language and code
  // page.
  CHECK(var.key == u"Translation" && var.value_length == 4 && var.type == 0, "Translation");
  CHECK(u16(var.value) == 0x040A && u16(var.value + 2) == 0, "translation 0x040A, code page 0");
  CHECK(var.end == vfi.end && vfi.end == root.end, "nothing after the translation");
}

// Descends three levels: type 16 (version), id 1, then the language. Directory offsets count from
// the start of the resource section, and the high bit marks a subdirectory, so it is masked off
// before use.
void check_resources(std::uint32_t rva, const std::string &maker) {
  std::size_t base = offset_of(rva);
  std::uint32_t types = u16(base + 12) + u16(base + 14);
  std::uint32_t name_dir = only_entry(base, 16, "type");
  CHECK(name_dir & 0x80000000u, "type 16 is a directory");
  std::size_t names = base + (name_dir & 0x7FFFFFFF);
  CHECK(u16(names + 12) + u16(names + 14) == 1, "one version resource");
  std::uint32_t lang_dir = only_entry(names, 1, "version id");
  std::size_t langs = base + (lang_dir & 0x7FFFFFFF);
  CHECK(u16(langs + 12) + u16(langs + 14) == 1, "in one language");
  std::uint32_t data = only_entry(langs, 0x040A, "language");
  std::size_t entry = base + data;
  std::printf("resource types: %u; version block of %u bytes\n", types, u32(entry + 4));
  // Unlike the directory offsets, the data entry's first field is an RVA, so it has to go through
  // offset_of.
  check_version_block(offset_of(u32(entry)), u32(entry + 4), maker);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::printf("usage: pe_test DLL MAKER-ADDRESS\n");
    return 2;
  }
  std::FILE *f = std::fopen(argv[1], "rb");
  CHECK(f != nullptr, "open %s", argv[1]);
  if (f == nullptr) {
    return check_summary("pe_test");
  }
  unsigned char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    g_file.insert(g_file.end(), buf, buf + n);
  }
  std::fclose(f);

  std::size_t pe = u32(0x3C);
  CHECK(u32(pe) == 0x4550, "PE signature");
  std::uint16_t machine = u16(pe + 4);
  std::uint16_t sections = u16(pe + 6);
  std::uint16_t optional_size = u16(pe + 20);
  std::size_t opt = pe + 24;
  // 0x10B marks a 32-bit optional header. The 64-bit one is 16 bytes longer before the data
  // directories, hence 96 or 112.
  bool pe32 = u16(opt) == 0x10B;
  CHECK((pe32 && machine == 0x14C) || (!pe32 && machine == 0x8664), "machine 0x%X", machine);
  CHECK(u16(pe + 22) & 0x2000, "the file is a DLL");
  std::size_t dirs = opt + (pe32 ? 96 : 112);
  for (std::size_t i = 0; i < sections; ++i) {
    std::size_t s = opt + optional_size + 40 * i;
    // Takes the larger of the virtual and raw sizes, because either can exceed the other through
    // file padding or zero-filled data.
    g_sections.push_back(
        {u32(s + 12), u32(s + 8) > u32(s + 16) ? u32(s + 8) : u32(s + 16), u32(s + 20)});
  }
  // Directory entries are 8 bytes each: exports first, then imports, then resources.
  check_exports(u32(dirs + 0));
  check_imports(u32(dirs + 8));
  check_resources(u32(dirs + 16), argv[2]);
  return check_summary("pe_test");
}
