#ifndef STREAMPREDICTOR_H
#define STREAMPREDICTOR_H

#include "Stream.h"

// The row predictors that LZW and Flate data may carry: the PNG predictors
// (10-15; every row carries its own method tag) and the TIFF predictor (2).
// Pulls the raw bytes a row at a time through getRawChar() and
// getRawChars() of the stream it serves (PredictorStream, the stage of the
// filter chain, gives it its source's bytes); does not own that stream.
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
  // Reads and decodes the next row (whatever is left of the current one is
  // dropped) and points *row at its bytes: their number, or 0 at the end.
  // The bytes stay as they are until the next row is read.
  int nextRow(const Guchar **row) {
    if (!getNextRow()) {
      return 0;
    }
    *row = curRow + pixBytes;
    rowIdx = rowLen;
    return rowLen - pixBytes;
  }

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

#endif
