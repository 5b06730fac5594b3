// Stream: a forward-reading byte source with one byte of look-ahead, shared
// by reference count. FileStream reads a range of the open file; every
// decoder is a FilterStream over the Stream it owns, declared in a header
// named after its class (FlateStream.h, ASCIIHexStream.h, ...).
//
// Bytes are handed out from a buffer that the base class keeps (bufPtr,
// bufEnd): getChar() and lookChar() are inline and read it, and only when
// it is used up do they call the stream's one virtual refill(). A stream
// either points the buffer at output it has decoded or answers each byte
// from refill() itself, leaving the buffer empty; both are read the same
// way. The rule every stream that fills the buffer keeps: a byte in the
// buffer can be handed out with no other effect. Everything that has to
// happen when a byte is taken or looked at (a message let out, a position
// that moves, state for a check at the end of the data) happens in
// refill(), and while any such thing is pending the stream leaves the
// buffer empty, so that each byte goes through refill(). getPos() answers
// for the bytes taken from the buffer: lookPtr tells a stream which byte
// was looked at last.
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
  // Back to the beginning of the data; decoding starts afresh. Empties the
  // buffer.
  virtual void reset() = 0;
  // The next byte (0..255) and advance, or -1 at the end.
  int getChar() { return bufPtr < bufEnd ? *bufPtr++ : refill(gTrue); }
  // The next byte without advancing, or -1.
  int lookChar() { return bufPtr < bufEnd ? *(lookPtr = bufPtr) : refill(gFalse); }
  // Up to n bytes into dst, exactly as n calls of getChar() would give them
  // (every message, and the position after the last, the same); fewer only
  // at the end.
  int read(Guchar *dst, int n);
  // The next byte before prediction (the predictor stage, PredictorStream,
  // and the decoders it serves: LZW and Flate give their next byte).
  virtual int getRawChar();
  // Up to n bytes before prediction into dst, exactly as n calls of
  // getRawChar() would give them (every message, and the position after
  // each call, the same); fewer only at the end, after which nothing more
  // is read. StreamPredictor reads its rows through it.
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

protected:
  // Called by getChar() (advance true) and lookChar() when the buffer is
  // used up: the next byte, taken when advance is true, or -1 at the end.
  // The stream may point the buffer at further bytes, the one returned
  // first among them (already taken when advance is true).
  virtual int refill(GBool advance) = 0;
  // Empties the buffer (for reset() and setPos()).
  void clearBuf() { bufPtr = bufEnd = lookPtr = nullptr; }

  const Guchar *bufPtr = nullptr;   // the next byte to hand out
  const Guchar *bufEnd = nullptr;   // the end of the buffered bytes
  const Guchar *lookPtr = nullptr;  // bufPtr at the last lookChar() answered from the buffer

private:
  int ref;
};

class FileBlockCache;

// A byte range of the shared file, read through a 256-byte buffer. Over a
// file with a block cache (see attachCache) every stream reads at its own
// position through the cache; otherwise from the file's current position,
// which reset() sets and the destructor puts back.
class FileStream : public Stream {
public:
  // Keeps blocks of f in memory for the streams made over it from now on,
  // until detachCache(f), which must come before f is closed and after the
  // last of those streams is deleted.
  static void attachCache(FILE *f);
  static void detachCache(FILE *f);

  // length -1: to the end of the file. Takes over dict.
  FileStream(FILE *f, int start, int length, Object *dict);
  ~FileStream() override;
  FilterKind getKind() override { return filterNone; }
  void reset() override;
  int getPos() override { return bufPos + (int)(bufPtr - buf); }
  void setPos(int pos) override;
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool last = gTrue) override { return last; }
  Stream *getBaseStream() override { return this; }
  FILE *getFile() override { return f; }
  Dict *getDict() override { return dict.isDict() ? dict.getDict() : nullptr; }

  int getStart() const { return start; }
  // Finds "%PDF-" in the first 1024 bytes and checks the version; true when
  // the header is acceptable. Reading goes on either way.
  GBool checkHeader();

protected:
  int refill(GBool advance) override;

private:
  GBool fillBuf();

  FILE *f;
  FileBlockCache *cache;  // the block cache of f, or null
  int start;
  int length;
  Guchar buf[256];
  int bufPos;  // file position of buf[0]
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

protected:
  // Every byte comes from the source (or the byte given back), so that
  // the source stands right after the last byte read.
  int refill(GBool advance) override {
    if (pushedBack < 0) {
      return advance ? str->getChar() : str->lookChar();
    }
    int c = pushedBack;
    if (advance) {
      pushedBack = -1;
    }
    return c;
  }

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
  GString *getPSFilter(const char *) override { return nullptr; }
  GBool isBinary(GBool = gTrue) override { return gFalse; }

protected:
  int refill(GBool) override { return EOF; }
};

#endif
