/*
 * Wraps the BSTR calls so that std::string goes in and out, with a unique_ptr freeing each BSTR on
 * every return path.
 */
#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

#include "Vorlask5.h"

struct FreeBstr {
  void operator()(OLECHAR *s) const { SysFreeString(s); }
};
using OwnedBstr = std::unique_ptr<OLECHAR, FreeBstr>;

double encode_bytes(const std::string &bytes) {
  OwnedBstr text(SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size())));
  // get() returns a temporary, whose address can't be taken; handle only borrows, and text frees
  // the string after the call.
  BSTR handle = text.get();
  return number5(&handle);
}

std::string decode_bytes(std::int64_t code) {
  OwnedBstr text(desnumber5(&code));
  if (!text) {
    return {}; // out of memory
  }
  // The explicit length keeps zero bytes, and the copy is made before text frees the BSTR.
  return std::string(reinterpret_cast<const char *>(text.get()), SysStringByteLen(text.get()));
}

int main() {
  double code = encode_bytes("AB");
  std::cout << "number5 AB = " << static_cast<std::int64_t>(code) << "\n";
  std::cout << "desnumber5 = " << decode_bytes(static_cast<std::int64_t>(code)) << "\n";
  std::cout << "number3 ABC = " << static_cast<std::int64_t>(number3(L"ABC")) << "\n";
  return 0;
}
