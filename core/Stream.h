// Stream: a forward-reading byte source with one byte of look-ahead, shared
// by reference count. FileStream reads a range of the open file; every
// decoder is a Stream over the Stream it owns.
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
  filterOther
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
  int getChar() override { return str->getChar(); }
  int lookChar() override { return str->lookChar(); }
  int getPos() override { return str->getPos(); }
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool last = gTrue) override { return last; }
  Stream *getBaseStream() override { return this; }
  FILE *getFile() override { return str->getFile(); }
  Dict *getDict() override { return dict.isDict() ? dict.getDict() : nullptr; }

private:
  Stream *str;
  Object dict;
};

// Stands in for a filter that cannot be built: always at its end. Owns
// its source.
class EOFStream : public Stream {
public:
  explicit EOFStream(Stream *str);
  ~EOFStream() override;
  FilterKind getKind() override { return filterOther; }
  void reset() override {}
  int getChar() override { return EOF; }
  int lookChar() override { return EOF; }
  int getPos() override { return str->getPos(); }
  GString *getPSFilter(const char *) override { return nullptr; }
  GBool isBinary(GBool = gTrue) override { return gFalse; }
  Stream *getBaseStream() override { return str->getBaseStream(); }
  FILE *getFile() override { return str->getFile(); }
  Dict *getDict() override { return str->getDict(); }

private:
  Stream *str;
};

// ---- ASCII and RunLength decoders ----

// The ASCIIHexDecode filter: pairs of hexadecimal digits, white space
// between them skipped, ended by ">". An odd last digit is completed with 0.
// Illegal digits are reported and count as 0. Owns its source.
class ASCIIHexStream : public Stream {
public:
  // Takes ownership of str.
  explicit ASCIIHexStream(Stream *str);
  ~ASCIIHexStream() override;
  FilterKind getKind() override { return filterASCIIHex; }
  void reset() override;
  int getChar() override {
    int c = ASCIIHexStream::lookChar();
    buf = EOF;
    return c;
  }
  int lookChar() override { return (buf == EOF && !eof) ? refill() : buf; }
  int getPos() override { return str->getPos(); }
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gFalse); }
  Stream *getBaseStream() override { return str->getBaseStream(); }
  FILE *getFile() override { return str->getFile(); }
  Dict *getDict() override { return str->getDict(); }

private:
  int refill();

  Stream *str;
  int buf;    // the pending byte, or -1
  GBool eof;
};

// The ASCII85Decode filter: groups of five base-85 digits ("!" to "u") give
// four bytes, "z" four zero bytes, "~" ends the data (its ">" is left in the
// source). Line ends are skipped; nothing else is checked. Owns its source.
class ASCII85Stream : public Stream {
public:
  // Takes ownership of str.
  explicit ASCII85Stream(Stream *str);
  ~ASCII85Stream() override;
  FilterKind getKind() override { return filterASCII85; }
  void reset() override;
  int getChar() override {
    return (index < n || refill() != EOF) ? b[index++] : EOF;
  }
  int lookChar() override { return index < n ? b[index] : refill(); }
  int getPos() override { return str->getPos(); }
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gFalse); }
  Stream *getBaseStream() override { return str->getBaseStream(); }
  FILE *getFile() override { return str->getFile(); }
  Dict *getDict() override { return str->getDict(); }

private:
  int refill();
  int getGroupChar();

  Stream *str;
  int c[5];   // the digits of the current group
  int b[4];   // its decoded bytes
  int index;  // next byte of b to hand out
  int n;      // bytes of b available
  GBool eof;
};

// The RunLengthDecode filter: a length byte 0-127 is followed by that many
// plus one literal bytes, 129-255 by one byte repeated 257 - length times;
// 128 ends the data. Owns its source.
class RunLengthStream : public Stream {
public:
  // Takes ownership of str.
  explicit RunLengthStream(Stream *str);
  ~RunLengthStream() override;
  FilterKind getKind() override { return filterRunLength; }
  void reset() override;
  int getChar() override { return (bufPtr < bufEnd || fillBuf()) ? *bufPtr++ : EOF; }
  int lookChar() override { return (bufPtr < bufEnd || fillBuf()) ? *bufPtr : EOF; }
  int getPos() override { return str->getPos(); }
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gTrue); }
  Stream *getBaseStream() override { return str->getBaseStream(); }
  FILE *getFile() override { return str->getFile(); }
  Dict *getDict() override { return str->getDict(); }

private:
  GBool fillBuf();

  Stream *str;
  Guchar buf[128];
  Guchar *bufPtr;
  Guchar *bufEnd;
  GBool eof;
};

// ---- Flate decoder, row predictor and image sample unpacker ----
// (FlateStream.cc, StreamPredictor.cc, ImageStream.cc)

// The row predictors that the LZW and Flate decoders apply to their output:
// the PNG predictors (10-15; every row carries its own method tag) and the
// TIFF predictor (2). Pulls the decoder's bytes through getRawChar(); does
// not own the decoder.
class StreamPredictor {
public:
  // Columns, Colors and BitsPerComponent come from the file: a row size
  // that is absurd is reported, and the predictor then reads as empty.
  StreamPredictor(Stream *str, int predictor, int width, int nComps, int nBits);
  ~StreamPredictor();
  StreamPredictor(const StreamPredictor &) = delete;
  StreamPredictor &operator=(const StreamPredictor &) = delete;

  // Back to the state after construction: previous row zero, no row held.
  void reset();
  // The next byte of the current row (a new row is read first when the
  // current one is used up), or -1 at the end.
  int getChar() { return (rowIdx < rowLen || getNextRow()) ? curRow[rowIdx++] : EOF; }
  int lookChar() { return (rowIdx < rowLen || getNextRow()) ? curRow[rowIdx] : EOF; }

private:
  GBool getNextRow();
  void undoTIFF();

  Stream *str;
  int predictor;
  int width;
  int nComps;
  int nBits;
  int nVals;     // values per row
  int pixBytes;  // bytes per pixel, at least 1
  int rowLen;    // pixBytes leading zero bytes, then the row's bytes; 0 when refused
  // The row being handed out and the one before it (the "up" neighbours);
  // both start with pixBytes zero bytes, so the first pixel's left
  // neighbours read as zero.
  Guchar *curRow;
  Guchar *prevRow;
  int rowIdx;    // next byte of curRow; rowLen means no row is held
  GBool atEnd;
};

// Unpacks image samples of 1, 2, 4 or 8 bits into one byte per component,
// pixel by pixel. Rows start on byte boundaries. Does not own its source.
class ImageStream {
public:
  ImageStream(Stream *str, int width, int nComps, int nBits);
  ~ImageStream();
  ImageStream(const ImageStream &) = delete;
  ImageStream &operator=(const ImageStream &) = delete;

  // Resets the source.
  void reset();
  // Stores the next pixel's nComps components into pix, one byte each.
  // Past the end of the data the samples are taken from 0xFF bytes. Always
  // true.
  GBool getPixel(Guchar *pix);
  // Reads and drops the source bytes of one row.
  void skipLine();

private:
  void readLine();

  Stream *str;
  int width;
  int nComps;
  int nBits;
  long long nVals;   // values per row (64-bit: width and nComps are untrusted)
  // One byte per value of the current row, or of the current piece of a
  // very wide row.
  Guchar *imgLine;
  int lineSize;      // values that imgLine holds
  int lineVals;      // values in imgLine now
  int imgIdx;        // next value of imgLine; lineVals means none is held
  long long rowLeft; // values of the current row not yet read into imgLine
};

// One Huffman code of a deflate block. The canonical code ranges per length
// decode bit by bit, exactly as far as the bits read so far allow; a lookup
// table of flateLookupBits bits serves the common case in one step.
static const int flateLookupBits = 10;

struct FlateHuffmanTab {
  // Builds the canonical code of n code lengths (each 0-15; 0 means
  // unused). Complete, incomplete and over-subscribed sets are all
  // accepted; a code value that does not fit in its length never matches.
  void build(const Guchar *lengths, int n);
  // Decodes the code at the start of bits (the next bit is the least
  // significant one), of which avail are valid and the rest zero: returns
  // the symbol of the shortest matching code and sets *len to its length,
  // or returns -1 when none of up to min(avail, 15) bits matches.
  int decode(Guint bits, int avail, int *len) const;
  // The entry for codes longer than flateLookupBits: (symbol << 4) | length
  // of the shortest code of up to 15 bits matching bits (all 15 valid), or 0.
  int decodeLong(Guint bits) const;

  int count[16];     // symbols per code length
  int firstCode[16]; // canonical code of each length's first symbol
  int start[17];     // index in values of each length's first symbol
  Gushort values[288]; // symbols sorted by code length, then by symbol
  // Indexed by the next flateLookupBits bits: (symbol << 4) | length of the
  // shortest code of at most flateLookupBits bits that matches them, or 0.
  Gushort lookup[1 << flateLookupBits];
};

struct FlateFastState;
class FileStream;

// The FlateDecode filter: zlib-wrapped deflate data (RFC 1950, RFC 1951).
// Owns its source and its predictor. Straight from a FileStream it decodes
// ahead into its window, while getPos() and every message answer exactly as
// a decoder that decodes one symbol at a time, when the previous output is
// used up, would; over any other source it is such a decoder.
class FlateStream : public Stream {
public:
  // Takes ownership of str. A predictor other than 1 reads every byte
  // through a StreamPredictor with the other three numbers.
  FlateStream(Stream *str, int predictor, int columns, int colors, int bits);
  ~FlateStream() override;
  FilterKind getKind() override { return filterFlate; }
  void reset() override;
  int getChar() override { return rdPtr < outEndPtr ? *rdPtr++ : getCharSlow(); }
  int lookChar() override { return rdPtr < outEndPtr ? *(lookedAt = rdPtr) : lookCharSlow(); }
  int getRawChar() override;
  int getPos() override;
  GString *getPSFilter(const char *) override { return nullptr; }
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gTrue); }
  Stream *getBaseStream() override { return str->getBaseStream(); }
  FILE *getFile() override { return str->getFile(); }
  Dict *getDict() override { return str->getDict(); }

private:
  int getCharSlow();
  int lookCharSlow();
  GBool refill();
  void readSome();
  GBool startBlock();
  void loadFixedCodes();
  GBool readDynamicCodes();
  void readStored();
  void decodeSymbol();
  template <bool countOnly> void decodeFast(FlateFastState *st, int limit);
  int getHuffmanCodeWord(const FlateHuffmanTab *tab);
  int getCodeWord(int bits);
  int getSrcByte();
  int readSrc(Guchar *dst, int n);
  void fillInput();
  long long lazyConsumed();

  Stream *str;
  StreamPredictor *pred;

  // The window: flateHistory bytes of history (zero before the data starts)
  // followed by the area that decoding fills. rdPtr is the next byte to
  // hand out, window + wr the next to write. outEndPtr is window + wr
  // without a predictor; with one it is window, so that getChar() and
  // lookChar() always go to the predictor through the slow path.
  Guchar *window;
  Guchar *rdPtr;
  Guchar *outEndPtr;
  Guchar *lookedAt;  // rdPtr at the last lookChar() from the window, or null
  int wr;

  // The bit buffer: bitCount bits, the next one least significant.
  unsigned long long bitBuf;
  int bitCount;

  // Source input. Straight from a FileStream, bytes are read ahead into
  // inBuf and the position is worked out from what has been used; from any
  // other source every byte is taken only when decoding needs it, and the
  // output is decoded one symbol at a time.
  FileStream *fileStr;   // str when it is a FileStream, else null
  Guchar *inBuf;
  int inIdx;
  int inLen;
  long long inBase;      // source bytes used before inBuf[0]
  int pos0;              // str->getPos() just after reset
  GBool srcEOF;

  // The current block.
  FlateHuffmanTab litCodeTab;
  FlateHuffmanTab distCodeTab;
  GBool fixedLoaded;     // litCodeTab and distCodeTab hold the fixed codes
  GBool compressedBlock;
  int storedLeft;
  GBool endOfBlock;
  GBool noMoreBlocks;

  // The last run of symbols decoded ahead: where it started (window index,
  // bit state) and a replay cursor that finds, for getPos(), how much input
  // one-symbol-at-a-time decoding would have used.
  GBool batchActive;
  int batchOut;
  unsigned long long batchBits;
  int batchBitCount;
  int batchInIdx;
  int replayFrom;        // output span [replayFrom, replayTo) of the cursor's
  int replayTo;          //   last symbol; replayTo <= replayFrom: no cursor
  unsigned long long replayBits;
  int replayBitCount;
  int replayInIdx;
};

#endif
