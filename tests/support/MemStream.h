// MemStream: an in-memory Stream over a std::string, for feeding decoders,
// the lexer and the parser in unit tests without a file. decodeAll reads a
// stream to its end.
#ifndef TESTS_SUPPORT_MEMSTREAM_H
#define TESTS_SUPPORT_MEMSTREAM_H

#include <string>

#include "Object.h"
#include "Stream.h"

class MemStream : public Stream {
public:
  // getPos() reports startPos + bytes consumed, so that messages carry
  // realistic file offsets. dict (may be null) is taken over.
  explicit MemStream(std::string data, int startPos = 0, Object *dict = nullptr);
  ~MemStream() override;

  FilterKind getKind() override { return filterNone; }
  void reset() override { pos = 0; ++resetCount; }
  int getPos() override { return startPos + (int)pos; }
  GBool isBinary(GBool last = gTrue) override { return last; }
  Stream *getBaseStream() override { return this; }
  FILE *getFile() override { return nullptr; }
  Dict *getDict() override { return dict.isDict() ? dict.getDict() : nullptr; }

  // How often reset() was called (decoders must reset their source).
  int getResetCount() const { return resetCount; }

protected:
  // Byte by byte, with the buffer left empty, as a decoder that keeps no
  // output buffer.
  int refill(GBool advance) override {
    if (pos >= data.size()) {
      return EOF;
    }
    return data[advance ? pos++ : pos] & 0xff;
  }

private:
  std::string data;
  size_t pos = 0;
  int startPos;
  int resetCount = 0;
  Object dict;
};

// The same bytes handed out through the base class's buffer, chunk bytes at
// a time, as a decoder that fills the buffer does: readers take their paths
// over buffered bytes and meet the buffer's end at every chunk boundary.
class BufferedMemStream : public Stream {
public:
  BufferedMemStream(std::string data, int chunk, int startPos = 0);

  FilterKind getKind() override { return filterNone; }
  void reset() override { clearBuf(); next = 0; }
  int getPos() override;
  GBool isBinary(GBool last = gTrue) override { return last; }
  Stream *getBaseStream() override { return this; }
  FILE *getFile() override { return nullptr; }
  Dict *getDict() override { return nullptr; }

protected:
  int refill(GBool advance) override;

private:
  std::string data;
  int chunk;
  int startPos;
  size_t next = 0;  // the first byte not yet in the buffer
};

// Resets str (unless reset is false) and reads it with getChar() until -1.
// Stops after maxBytes bytes so that a decoder that never ends cannot hang a
// test. Does not delete str.
std::string decodeAll(Stream *str, bool reset = true, size_t maxBytes = 64u << 20);

#endif
