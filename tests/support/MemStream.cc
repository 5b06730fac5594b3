/*
 * Serves bytes held in memory as streams, unbuffered or in chunks, and drains a stream into a
 * string.
 */
#include "support/MemStream.h"

#include <algorithm>

MemStream::MemStream(std::string dataA, int startPosA, Object *dictA)
    : data(std::move(dataA)), startPos(startPosA) {
  if (dictA) {
    dict = *dictA;
  } else {
    dict.initNull();
  }
}

// Frees the dictionary taken over in the constructor, so the caller must not free it too.
MemStream::~MemStream() { dict.free(); }

BufferedMemStream::BufferedMemStream(std::string dataA, int chunkA, int startPosA)
    : data(std::move(dataA)), chunk(chunkA), startPos(startPosA) {}

int BufferedMemStream::getPos() {
  const Guchar *base = (const Guchar *)data.data();
  // next is already the chunk's end, so bufPtr gives the true position: two bytes into a first
  // chunk of four is 2.
  return startPos + (bufPtr ? (int)(bufPtr - base) : (int)next);
}

int BufferedMemStream::refill(GBool advance) {
  if (next >= data.size()) {
    return EOF;
  }
  const Guchar *base = (const Guchar *)data.data();
  bufPtr = base + next;
  next = std::min(data.size(), next + (size_t)chunk);
  bufEnd = base + next;
  return advance ? *bufPtr++ : *(lookPtr = bufPtr);
}

std::string decodeAll(Stream *str, bool reset, size_t maxBytes) {
  std::string out;
  if (reset) {
    str->reset();
  }
  int c;
  // The size is tested first, so no byte beyond the limit is consumed.
  while (out.size() < maxBytes && (c = str->getChar()) != EOF) {
    out += (char)c;
  }
  return out;
}
