// Fuzz target, differential: the Flate decoder read straight from a file
// (where it decodes ahead) and over another stream (one symbol at a time)
// must give the same bytes, the same positions and the same messages.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FlateStream.h"
#include "FuzzInput.h"
#include "Object.h"
#include "Stream.h"
#include "XRef.h"

// Forwards to a FileStream without being one.
class PassStream : public FilterStream {
public:
  explicit PassStream(Stream *s) : FilterStream(s) {}
  FilterKind getKind() override { return filterOther; }
  void reset() override { str->reset(); }
  GString *getPSFilter(const char *) override { return nullptr; }
  GBool isBinary(GBool = gTrue) override { return gTrue; }

protected:
  int refill(GBool advance) override { return advance ? str->getChar() : str->lookChar(); }
};

// Bytes and positions, with the message count after each byte.
static std::string trace(Stream *str) {
  std::string out;
  str->reset();
  for (int i = 0; i < (1 << 20); ++i) {
    long before = errCount;
    int pos = str->getPos();
    int c = (i % 5 == 2) ? str->lookChar() : str->getChar();
    out += std::to_string(c) + "@" + std::to_string(pos) + "#" + std::to_string(errCount - before) + " ";
    if (c == EOF) {
      break;
    }
  }
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  quietErrors();
  xref = nullptr;
  FuzzFile file(data, size);
  if (!file.ok()) {
    return 0;
  }
  FILE *f = fopen(file.name().c_str(), "rb");
  if (!f) {
    return 0;
  }
  Object none;
  none.initNull();
  Stream *direct = new FlateStream(new FileStream(f, 0, (int)size, &none));
  none.initNull();
  Stream *indirect =
      new FlateStream(new PassStream(new FileStream(f, 0, (int)size, &none)));
  std::string a = trace(direct);
  std::string b = trace(indirect);
  delete direct;
  delete indirect;
  fclose(f);
  if (a != b) {
    abort();
  }
  return 0;
}
