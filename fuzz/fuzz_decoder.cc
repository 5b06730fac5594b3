// Fuzz target: one decoder at a time. The first byte chooses the filter and
// the lines up to the first blank line give its decode parameters (as PDF
// dictionary text); the rest is the encoded data. Reads with getChar and
// lookChar mixed, then resets and reads again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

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
  const char *name = filterNames[data[0] % (sizeof(filterNames) / sizeof(filterNames[0]))];
  std::string rest((const char *)data + 1, size - 1);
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
