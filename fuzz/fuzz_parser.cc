// Fuzz target: the lexer and parser over arbitrary bytes, object after
// object, as content streams are read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "Lexer.h"
#include "Object.h"
#include "Parser.h"
#include "XRef.h"
#include "support/MemStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  quietErrors();
  xref = nullptr;
  Parser parser(new Lexer(new MemStream(std::string((const char *)data, size))));
  for (int i = 0; i < 100000; ++i) {
    Object obj;
    parser.getObj(&obj);
    bool end = obj.isEOF();
    if (obj.isArray() || obj.isDict()) {
      // Printing walks the whole structure.
      FILE *null = fopen("/dev/null", "w");
      if (null) {
        obj.print(null);
        fclose(null);
      }
    }
    obj.free();
    if (end) {
      break;
    }
  }
  return 0;
}
