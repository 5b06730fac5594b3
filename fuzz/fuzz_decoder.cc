// Fuzz target: one decoder at a time. The first byte chooses the filter and
// the lines up to the first blank line give its decode parameters (as PDF
// dictionary text); the rest is the encoded data. Past the filters, the
// first byte chooses a decryption method instead: the data starts with the
// key (16 bytes, 32 for AES-256). Reads with getChar and lookChar mixed,
// then resets and reads again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "DecryptStream.h"
#include "FuzzInput.h"
#include "Lexer.h"
#include "Object.h"
#include "Parser.h"
#include "Stream.h"
#include "XRef.h"
#include "support/MemStream.h"

static const char *const filterNames[] = {
    "ASCIIHexDecode", "ASCII85Decode", "LZWDecode",  "RunLengthDecode",
    "CCITTFaxDecode", "DCTDecode",     "FlateDecode"};

static void readAll(Stream *str, size_t limit) {
  str->reset();
  for (size_t i = 0; i < limit; ++i) {
    if ((i & 7) == 3 && str->lookChar() == EOF) {
      break;
    }
    if (str->getChar() == EOF) {
      break;
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  quietErrors();
  xref = nullptr;
  if (size < 1) {
    return 0;
  }
  const size_t nFilters = sizeof(filterNames) / sizeof(filterNames[0]);
  size_t kind = data[0] % (nFilters + 3);
  std::string rest((const char *)data + 1, size - 1);
  if (kind >= nFilters) {
    static const CryptMethod methods[3] = {cryptRC4, cryptAES128, cryptAES256};
    CryptMethod method = methods[kind - nFilters];
    size_t keyLen = method == cryptAES256 ? 32 : 16;
    if (rest.size() < keyLen) {
      return 0;
    }
    Stream *str = new DecryptStream(new MemStream(rest.substr(keyLen)), method,
                                    (const unsigned char *)rest.data(), (int)keyLen);
    readAll(str, 1 << 22);
    readAll(str, 1 << 16);
    delete str;
    return 0;
  }
  const char *name = filterNames[kind];
  std::string paramText;
  size_t sep = rest.find("\n\n");
  if (sep != std::string::npos && sep < 512) {
    paramText = rest.substr(0, sep);
    rest = rest.substr(sep + 2);
  }
  Object params;
  if (!paramText.empty()) {
    Parser parser(new Lexer(new MemStream(paramText)));
    parser.getObj(&params);
  } else {
    params.initNull();
  }
  MemStream *src = new MemStream(rest);
  Stream *str = src->makeFilter(name, src, &params);
  params.free();
  // Output is bounded so that a decompression bomb costs the fuzzer time,
  // not memory.
  readAll(str, 1 << 22);
  readAll(str, 1 << 16);
  delete str;
  return 0;
}
