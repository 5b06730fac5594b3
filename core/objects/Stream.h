// Stream: a forward-reading byte source with one byte of look-ahead, shared
// by reference count. FileStream reads a range of the open file; every
// decoder is a FilterStream over the Stream it owns, declared in a header
// named after its class (FlateStream.h, ASCIIHexStream.h, ...).
// Object.h includes this header at its end, so it comes first.
#include "Object.h"

#ifndef STREAM_H
#define STREAM_H

#include <cstdio>

#include "gtypes.h"

class GString;

enum FilterKind {
  filterNone,
  filterASCIIHex,
  filterASCII85,
  filterLZW,
  filterRunLength,
  filterCCITTFax,
  filterDCT,
  filterFlate,
  filterOther,
  filterJBIG2
};

class Stream {
public:
  Stream() : ref(1) {}
  virtual ~Stream();
  Stream(const Stream &) = delete;
  Stream &operator=(const Stream &) = delete;

  int incRef() { return ++ref; }
  int decRef() { return --ref; }

  virtual FilterKind getKind() = 0;
  // Back to the beginning of the data; decoding starts afresh.
  virtual void reset() = 0;
  // The next byte (0..255) and advance, or -1 at the end.
  virtual int getChar() = 0;
  // The next byte without advancing, or -1.
  virtual int lookChar() = 0;
  // The next byte before prediction (only predictor-fed decoders).
  virtual int getRawChar();
  // Up to n bytes before prediction into dst, exactly as n calls of
  // getRawChar() would give them (every message, and the position after
  // each call, the same); fewer only at the end, after which nothing more
  // is read. Decoders that keep their output in a buffer copy from it.
  virtual int getRawChars(Guchar *dst, int n);
  // One line into buf (at most size - 1 bytes, CR, LF or CR LF ends it,
  // not stored); null when at the end.
  virtual char *getLine(char *buf, int size);
  // Current absolute position in the file.
  virtual int getPos() = 0;
  // Moves in the file (FileStream only); negative counts from the end.
  virtual void setPos(int pos);
  // The chain as PostScript filter text, newly allocated; may be null.
  virtual GString *getPSFilter(const char *indent);
  virtual GBool isBinary(GBool last = gTrue) = 0;
  // The stream at the bottom of the chain (FileStream or SubStream).
  virtual Stream *getBaseStream() = 0;
  virtual FILE *getFile() = 0;
  // The dictionary of the stream object (or inline image).
  virtual Dict *getDict() = 0;
  virtual GBool isEncoder() { return gFalse; }

  // Wraps this stream in the decoders that the stream dictionary dict names
  // (Filter/F, DecodeParms/DP) and returns the outermost stream (this stream
  // itself when there are none). The result owns this stream.
  Stream *addFilters(Object *dict);
  // Builds the decoder called name (full name or abbreviation) over str,
  // with parameters from params when it is a dictionary. An unknown name is
  // reported and gives an EOFStream over str. The result owns str.
  Stream *makeFilter(const char *name, Stream *str, Object *params);

private:
  int ref;
};

// A byte range of the shared file, read through a 256-byte buffer.
class FileStream : public Stream {
public:
  // length -1: to the end of the file. Takes over dict.
  FileStream(FILE *f, int start, int length, Object *dict);
  ~FileStream() override;
  FilterKind getKind() override { return filterNone; }
  void reset() override;
  int getChar() override {
    return (bufPtr >= bufEnd && !fillBuf()) ? EOF : (*bufPtr++ & 0xff);
  }
  int lookChar() override {
    return (bufPtr >= bufEnd && !fillBuf()) ? EOF : (*bufPtr & 0xff);
  }
  int getPos() override { return bufPos + (int)(bufPtr - buf); }
  void setPos(int pos) override;
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool last = gTrue) override { return last; }
  Stream *getBaseStream() override { return this; }
  FILE *getFile() override { return f; }
  Dict *getDict() override { return dict.isDict() ? dict.getDict() : nullptr; }

  int getStart() const { return start; }
  // Up to n bytes into dst, as n calls of getChar() would give them; fewer
  // only at the end of the data. For decoders that read ahead in bulk.
  int getBytes(Guchar *dst, int n);
  // Finds "%PDF-" in the first 1024 bytes and checks the version; true when
  // the header is acceptable. Reading goes on either way.
  GBool checkHeader();

private:
  GBool fillBuf();

  FILE *f;
  int start;
  int length;
  char buf[256];
  char *bufPtr;
  char *bufEnd;
  int bufPos;
  int savePos;
  Object dict;
};

// Reads on wherever its source stands, under a dictionary of its own (an
// inline image inside a content stream). Does not own the source.
class SubStream : public Stream {
public:
  // Takes over dict.
  SubStream(Stream *str, Object *dict);
  ~SubStream() override;
  FilterKind getKind() override { return str->getKind(); }
  void reset() override {}
  int getChar() override {
    if (pushedBack < 0) {
      return str->getChar();
    }
    int c = pushedBack;
    pushedBack = -1;
    return c;
  }
  int lookChar() override { return pushedBack < 0 ? str->lookChar() : pushedBack; }
  // Makes c (a byte just read) the next byte again, one byte at most: a
  // reader that had to see two bytes ahead to find the end of its data
  // gives the first back, so the end marker is left for the interpreter.
  void putBackChar(int c) { pushedBack = c & 0xff; }
  int getPos() override { return str->getPos() - (pushedBack < 0 ? 0 : 1); }
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool last = gTrue) override { return last; }
  Stream *getBaseStream() override { return this; }
  FILE *getFile() override { return str->getFile(); }
  Dict *getDict() override { return dict.isDict() ? dict.getDict() : nullptr; }

private:
  Stream *str;
  Object dict;
  int pushedBack = -1;  // the byte putBackChar gave back, or -1
};

// The shared base of decoders: owns the stream it reads from and forwards
// to it what a decoder does not answer itself (the position, the file, the
// base stream, the stream dictionary).
class FilterStream : public Stream {
public:
  // Takes ownership of strA.
  explicit FilterStream(Stream *strA) : str(strA) {}
  ~FilterStream() override;
  int getPos() override { return str->getPos(); }
  Stream *getBaseStream() override { return str->getBaseStream(); }
  FILE *getFile() override { return str->getFile(); }
  Dict *getDict() override { return str->getDict(); }

protected:
  Stream *str;  // the source, first field of every decoder
};

// Stands in for a filter that cannot be built: always at its end. Owns
// its source.
class EOFStream : public FilterStream {
public:
  explicit EOFStream(Stream *strA) : FilterStream(strA) {}
  FilterKind getKind() override { return filterOther; }
  void reset() override {}
  int getChar() override { return EOF; }
  int lookChar() override { return EOF; }
  GString *getPSFilter(const char *) override { return nullptr; }
  GBool isBinary(GBool = gTrue) override { return gFalse; }
};

#endif
