// PredictorStream: the PNG and TIFF row predictors as a stage of their own
// over an LZW or Flate decoder (the work is StreamPredictor's). Each row is
// read whole from the source when the previous one is used up, exactly as a
// predictor a byte at a time reads it; owns its source.
#include "PredictorStream.h"

PredictorStream::PredictorStream(Stream *strA, int predictor, int columns, int colors, int bits)
    : FilterStream(strA), pred(this, predictor, columns, colors, bits) {}

void PredictorStream::reset() {
  str->reset();
  pred.reset();
  clearBuf();
}

// A row's bytes have no effect when they are handed out: the reading of the
// row (and whatever the source reports meanwhile) is done by then.
int PredictorStream::refill(GBool advance) {
  const Guchar *row;
  int n = pred.nextRow(&row);
  if (n == 0) {
    clearBuf();
    return EOF;
  }
  bufPtr = row;
  bufEnd = row + n;
  if (advance) {
    return *bufPtr++;
  }
  lookPtr = bufPtr;
  return *bufPtr;
}
