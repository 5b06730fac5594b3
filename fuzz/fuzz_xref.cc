// Fuzz target: the cross-reference table of a file (read or rebuilt), then
// every object it lists fetched once.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "FuzzInput.h"
#include "Object.h"
#include "Stream.h"
#include "XRef.h"

// Each input gets a table of its own, and the stream that served the header check and table
// building is deleted before the first fetch.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  quietErrors();
  FuzzFile file(data, size);
  if (!file.ok()) {
    return 0;
  }
  FILE *f = fopen(file.name().c_str(), "rb");
  if (!f) {
    return 0;
  }
  xref = nullptr;
  Object none;
  none.initNull();
  FileStream *str = new FileStream(f, 0, -1, &none);
  str->checkHeader();
  XRef *table = new XRef(str);
  delete str;
  if (table->isOk()) {
    // The caps bound the work per input: at most 4096 objects, and 65536 bytes read from each
    // stream.
    int n = table->getSize() < 4096 ? table->getSize() : 4096;
    for (int i = 0; i < n; ++i) {
      Object obj;
      table->fetch(i, 0, &obj);
      if (obj.isStream()) {
        obj.streamReset();
        for (int k = 0; k < 65536 && obj.streamGetChar() != EOF; ++k) {
        }
      }
      obj.free();
    }
  }
  delete table;
  // The global must not keep pointing at the table just deleted.
  if (xref == table) {
    xref = nullptr;
  }
  fclose(f);
  return 0;
}
