// Fuzz target: a whole document through the text device, in the physical
// and the reading layout and in raw order, all pages, with and without the
// annotations' appearances.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "GString.h"
#include "PDFDoc.h"
#include "Params.h"
#include "TextOutputDev.h"
#include "XRef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  quietErrors();
  FuzzFile file(data, size);
  if (!file.ok()) {
    return 0;
  }
  xref = nullptr;
  // Every combination of the three choices by size comes with some length
  // modulo 12.
  drawAnnotations = (size / 6) % 2 == 1;
  PDFDoc *doc = new PDFDoc(new GString(file.name().c_str()));
  if (doc->isOk()) {
    // Raw order for inputs with an odd length, the reading layout for half
    // of the others, so that all three layouts are reached.
    TextOutputDev *out =
        new TextOutputDev((char *)"/dev/null",
                          size % 3 == 1 ? textEncodingASCII7 : textEncodingLatin1,
                          size % 2 == 1, size % 4 == 2 ? textLayoutReading : textLayoutPhysical);
    if (out->isOk()) {
      int n = doc->getNumPages();
      doc->displayPages(out, 1, n < 64 ? n : 64, 72, 0);
    }
    delete out;
  }
  delete doc;
  return 0;
}
