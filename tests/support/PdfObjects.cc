#include "support/PdfObjects.h"

#include "Lexer.h"
#include "Parser.h"
#include "support/MemStream.h"

Object *parseObj(const std::string &text, Object *obj) {
  Parser parser(new Lexer(new MemStream(text)));
  parser.getObj(obj);
  return obj;
}

Object *makeStream(const std::string &dictText, const std::string &data, Object *obj) {
  Object dict;
  parseObj(dictText, &dict);
  return obj->initStream(new MemStream(data, 0, &dict));
}
