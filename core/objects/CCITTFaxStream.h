#ifndef CCITTFAXSTREAM_H
#define CCITTFAXSTREAM_H

#include "Stream.h"

// One entry of a code lookup table: bits is the length of the code that the
// index begins with, or -1 where it begins none; value is the run length,
// the two-dimensional mode (0 pass, 1 horizontal, 2 vertical 0, 3/4 vertical
// right/left 1, 5/6 right/left 2, 7/8 right/left 3), or -2 for EOL.
struct CCITTCodeEntry {
  short bits;
  short value;
};

// The code tables (CCITTFaxTables.cc, generated), each indexed by the next
// bits of the data; every index that begins with a code holds its entry.
extern const CCITTCodeEntry twoDimTab1[128]; // next 7 bits: mode codes
extern const CCITTCodeEntry whiteTab1[32];   // next 12 bits, first 7 zero
extern const CCITTCodeEntry whiteTab2[512];  // next 9 bits, one of first 7 set
extern const CCITTCodeEntry blackTab1[128];  // next 13 bits, first 6 zero
extern const CCITTCodeEntry blackTab2[192];  // next 12 bits minus 64
extern const CCITTCodeEntry blackTab3[64];   // next 6 bits, one of first 4 set

// The /DecodeParms of CCITTFaxDecode with their defaults.
struct CCITTFaxParams {
  int encoding = 0;          // /K: < 0 Group 4, 0 one-dimensional, > 0 mixed
  GBool endOfLine = gFalse;  // /EndOfLine
  GBool byteAlign = gFalse;  // /EncodedByteAlign
  int columns = 1728;        // /Columns
  int rows = 0;              // /Rows
  GBool endOfBlock = gTrue;  // /EndOfBlock
  GBool black = gFalse;      // /BlackIs1
};

// Widest row accepted: a larger /Columns is refused (reported; the stream
// reads as empty), so that a few bytes of data cannot demand huge line
// buffers. 131072 pixels is 109 inches at 1200 dpi.
static const int ccittMaxColumns = 1 << 17;

// The CCITTFaxDecode filter: ITU-T T.4 one- and two-dimensional and T.6
// (Group 4) data decoded into rows of 1-bit pixels, 8 to a byte, most
// significant first, each row starting on a byte boundary (white is 1
// unless /BlackIs1). Owns its source.
class CCITTFaxStream : public FilterStream {
public:
  // Takes ownership of str.
  CCITTFaxStream(Stream *str, int encoding, GBool endOfLine, GBool byteAlign, int columns,
                 int rows, GBool endOfBlock, GBool black);
  ~CCITTFaxStream() override;
  FilterKind getKind() override { return filterCCITTFax; }
  void reset() override;
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gTrue); }
  // Bits of the source used since reset(), padding after its end included.
  long long getBitsUsed() const { return consumedBits(); }

protected:
  // Decodes the next row into rowBuf, the stream's buffer.
  int refill(GBool advance) override;

private:
  GBool readRow();
  int decodeTwoDimRow();
  int decodeOneDimRow();
  GBool addChange(int idx, int pos);
  void closeRow(GBool report);
  int tooManyChanges();
  int endOfDataInRow(long long rowStart);
  void endRow();
  // Consumes an EOL that stands next, plain or (with EncodedByteAlign, in
  // Group 3) after the fill bits that make it end on a byte boundary.
  GBool eatEOL();
  // Consumes an EOL whose fill bits start here and which ends on the next
  // byte boundary but one at most (EncodedByteAlign, Group 3 only).
  GBool eatFilledEOL();
  void packRow();
  int getTwoDimCode();
  int getWhiteCode();
  int getBlackCode();
  int getRun(GBool white);
  int lookBits(int n);
  void eatBits(int n);
  GBool readTagBit();
  GBool atFill();
  // Bits used since reset.
  long long consumedBits() const { return bytesRead * 8 - inputBits; }

  int encoding;
  GBool endOfLine;
  GBool byteAlign;
  int columns;
  int rows;
  GBool endOfBlock;
  GBool black;

  GBool refused;     // /Columns out of range: the stream reads as empty
  GBool eof;         // no further row will be decoded
  GBool nextLine2D;  // the next row is coded two-dimensionally
  int row;           // rows decoded
  Guint inputBuf;    // bits read from the source, newest lowest
  int inputBits;     // how many of them are not yet used
  int inputPad;      // 0 bits added after the data's end; the newest bits
  GBool inputEnd;    // a code was needed where the data had no bits left
  GBool codeFailed;  // the last run ended in a code that matched nothing
  long long bytesRead; // bytes put into inputBuf since reset, added ones too

  // Changing elements of the reference (previous) row and of the current
  // row: codingLine[0] is 0, odd entries end white runs, even entries end
  // black runs, up to the first entry >= columns. A row may hold up to
  // columns + 2 changes (a row starting black, a change at every pixel and
  // an empty last run); both lists have room for columns + 5 entries, so the
  // two end marks copied after them and a closing run always fit.
  int *refLine;
  int b1;
  int *codingLine;
  int a0;
  int maxChange;     // highest index a decoded change may take

  // The current row, packed; bufPtr and bufEnd hand it out.
  Guchar *rowBuf;
  int rowBytes;
};

#endif
