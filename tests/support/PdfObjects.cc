/*
 * Turns PDF source text into objects and streams, and objects back into text. The stream makers
 * parse their dictionary with parseObj and hand it to a MemStream, which frees it.
 */
#include "support/PdfObjects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Lexer.h"
#include "Parser.h"
#include "support/MemStream.h"

Object *parseObj(const std::string &text, Object *obj) {
  Parser parser(new Lexer(new MemStream(text)));
  parser.getObj(obj);
  return obj;
}

std::string printed(Object *obj) {
  char *text = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&text, &len);
  obj->print(f);
  // Closing flushes and settles text and len, so it must precede their use; the buffer is then
  // ours to free.
  fclose(f);
  std::string out(text, len);
  free(text);
  return out;
}

Object *makeStream(const std::string &dictText, const std::string &data, Object *obj) {
  Object dict;
  parseObj(dictText, &dict);
  return obj->initStream(new MemStream(data, 0, &dict));
}

Stream *makeFilteredStream(const std::string &dictText, const std::string &data) {
  Object dict;
  parseObj(dictText, &dict);
  EXPECT_TRUE(dict.isDict());
  Stream *base = new MemStream(data, 500, &dict);
  return base->addFilters(&dict);
}
