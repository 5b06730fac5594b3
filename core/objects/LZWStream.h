#ifndef LZWSTREAM_H
#define LZWSTREAM_H

#include "Stream.h"

// The LZWDecode filter, decoded in process. The PDF codes of the source are
// first rewritten, a group of eight codes at a time, into the Unix compress
// (.Z) code layout (least significant bit first, block mode, no end code),
// and that layout is decoded as the compress format defines it: the bytes
// are those a compress decompressor gives for the rewritten data, for valid
// and damaged input alike. Owns its source (a Predictor in the DecodeParms
// is a stage of its own over it, PredictorStream).
//
// reset() reads the source's codes once to check them (no string is built,
// so this costs time in proportion to the encoded data); damaged data (a
// code that names no table entry) is reported once and the stream reads as
// empty, as a compress decompressor gives nothing for it. The source is then
// read again as the decoded bytes are asked for. No file, no process.
class LZWStream : public FilterStream {
public:
  // Takes ownership of str. earlyChange 1 widens the codes one code early,
  // 0 does not.
  LZWStream(Stream *str, int earlyChange);
  // Takes ownership of str. A predictor other than 1 makes this stream the
  // front of a PredictorStream (with columns, colors and bits) over an
  // LZWStream of its own: it hands out the predicted bytes, and
  // getRawChar() those before prediction. The filter chain builds the
  // stage itself and uses the two-argument form.
  LZWStream(Stream *str, int predictor, int columns, int colors, int bits, int earlyChange);
  FilterKind getKind() override { return filterLZW; }
  void reset() override;
  int getRawChar() override { return front ? str->getRawChar() : getChar(); }
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gTrue); }

protected:
  // Decodes more into buf, the stream's buffer.
  int refill(GBool advance) override;

private:
  // What one compress code did (decodeCode's result).
  enum CodeResult { codeOutput, codeEnd, codeDamaged };

  void start();
  GBool decodeMore();
  CodeResult decodeCode(GBool expand);
  int readZCode();
  void alignZGroup();
  GBool pullZByte();
  GBool translateGroup();
  int getCode();

  // The front of a predictor stage (str is the PredictorStream, which does
  // the work): every call is passed on, and the buffer stays empty.
  GBool front;
  int early;
  GBool ready;     // reset() has run and the data checked out

  // The PDF side: reading codes from the source, most significant bit first.
  unsigned int inputBuf;
  int inputBits;
  int inCodeBits;  // 9 to 12

  // The rewriting into compress codes, a group of up to eight codes at a
  // time: at most eight 12-bit codes (12 bytes) and a byte of spare bits.
  int outCodeBits;
  int nextCode;
  GBool first;     // the next code after a start or a clear makes no entry
  GBool pdfEnd;    // the end of the PDF codes has been met
  Guchar group[16];
  int groupLen;
  int groupPos;

  // The compress side: codes least significant bit first, grouped.
  unsigned long long zBitBuf;
  int zBitCount;
  unsigned long long zBitsSinceGroupStart;  // bits read since the codes last changed width
  int zCodeBits;   // 9 to 12
  int zMaxCode;    // the last code of this width; 4096 at 12 bits
  int freeEnt;     // the next table entry
  int oldCode;     // the previous code; -1 before the first
  int finChar;     // the first byte of the previous string
  GBool zEnd;

  // The string table: each entry is a prefix entry and a last byte.
  unsigned short prefix[4096];
  Guchar suffix[4096];
  // One string, built backwards: at most 4096 bytes.
  Guchar stack[4097];

  // The decoded bytes, handed out as the Stream buffer: decodeMore()
  // decodes codes while a whole string fits. Handing them out has no other
  // effect (the source is read, and every message given, in reset() and
  // decodeMore()).
  Guchar buf[8192];
  Guchar *outEnd;  // where decodeCode() appends
};

#endif
