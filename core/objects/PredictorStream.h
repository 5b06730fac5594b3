#ifndef PREDICTORSTREAM_H
#define PREDICTORSTREAM_H

#include "Stream.h"
#include "StreamPredictor.h"

// The row predictor of LZW and Flate data as a stage of the filter chain:
// the filter chain puts it over the decoder whose DecodeParms name a
// Predictor other than 1. It answers as that decoder would (kind, binary,
// no PostScript text) and hands out the decoded rows from the Stream buffer,
// a row at a time. Owns its source.
class PredictorStream : public FilterStream {
public:
  // Takes ownership of str. Columns, Colors and BitsPerComponent come from
  // the file: an absurd row size is reported here, and the stream then reads
  // as empty (after resetting its source as any decoder does).
  PredictorStream(Stream *str, int predictor, int columns, int colors, int bits);
  FilterKind getKind() override { return str->getKind(); }
  void reset() override;
  // The bytes before prediction: the source's.
  int getRawChar() override { return str->getChar(); }
  int getRawChars(Guchar *dst, int n) override { return str->read(dst, n); }
  GString *getPSFilter(const char *) override { return nullptr; }
  GBool isBinary(GBool last = gTrue) override { return str->isBinary(last); }

protected:
  // Decodes the next row into the buffer.
  int refill(GBool advance) override;

private:
  StreamPredictor pred;
};

#endif
