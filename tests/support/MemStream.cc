/*
 * Sets up and frees an in-memory stream's dictionary, and drains a stream into a string.
 */
#include "support/MemStream.h"

MemStream::MemStream(std::string dataA, int startPosA, Object *dictA)
    : data(std::move(dataA)), startPos(startPosA) {
  if (dictA) {
    dict = *dictA;
  } else {
    dict.initNull();
  }
}

MemStream::~MemStream() { dict.free(); }

std::string decodeAll(Stream *str, bool reset, size_t maxBytes) {
  std::string out;
  if (reset) {
    str->reset();
  }
  int c;
  // The limit is tested first, so no byte beyond it is consumed.
  while (out.size() < maxBytes && (c = str->getChar()) != EOF) {
    out += (char)c;
  }
  return out;
}
