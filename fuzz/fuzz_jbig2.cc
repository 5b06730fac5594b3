// Fuzz target: the JBIG2 decoder. The first two bytes (most significant
// first) give the length of the global segments that follow them; the rest
// is the page's segment data. Bitmaps are held to 64 KiB, and with them the
// decoding work, so that the fuzzer's time and memory limits are not the
// first bounds reached.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "JBIG2Stream.h"
#include "Object.h"
#include "support/MemStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  quietErrors();
  static bool init = false;
  if (!init) {
    JBIG2Stream::setMaxBitmapBytes(1 << 16);
    init = true;
  }
  if (size < 2) {
    return 0;
  }
  size_t globalLen = (size_t)data[0] << 8 | data[1];
  if (globalLen > size - 2) {
    globalLen = size - 2;
  }
  Object globals;
  if (globalLen) {
    globals.initStream(new MemStream(std::string((const char *)data + 2, globalLen)));
  } else {
    globals.initNull();
  }
  JBIG2Stream str(new MemStream(std::string((const char *)data + 2 + globalLen,
                                            size - 2 - globalLen)),
                  &globals);
  globals.free();
  for (int pass = 0; pass < 2; ++pass) {
    str.reset();
    for (size_t i = 0; i < (1u << 21) && str.getChar() != EOF; ++i) {
    }
  }
  return 0;
}
