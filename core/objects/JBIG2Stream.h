#ifndef JBIG2STREAM_H
#define JBIG2STREAM_H

#include <vector>

#include "Object.h"
#include "Stream.h"

// The largest page or region bitmap decoded, in bytes (1 bit a pixel): the
// most image data the image device writes for one image (4 GiB). A larger
// page or region is reported and left out.
static const long long jbig2MaxBitmapBytes = 4LL << 30;

// The JBIG2Decode filter: the embedded form of JBIG2 data that PDF uses (a
// sequence of segments without a file header, optionally preceded by the
// segments of /JBIG2Globals) decoded into the rows of its page, 1 bit a
// pixel, 8 to a byte, most significant first, each row starting on a byte
// boundary. A 0 bit is a black pixel and 1 a white one, as for a DeviceGray
// image. Only the first page of the data is delivered. Owns its source.
class JBIG2Stream : public FilterStream {
public:
  // Takes ownership of str. globals is the value of /JBIG2Globals (a stream
  // object, or anything else for none); the stream is shared, not taken.
  JBIG2Stream(Stream *str, Object *globals);
  ~JBIG2Stream() override;
  FilterKind getKind() override { return filterJBIG2; }
  void reset() override;
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gTrue); }

  // The page's size after reset(), 0 x 0 when there was none.
  int getPageWidth() const { return pageW; }
  int getPageHeight() const { return pageH; }

  // Lowers the bitmap bound (for fuzzing, where memory is scarce); returns
  // the bound in force before.
  static long long setMaxBitmapBytes(long long bytes);

protected:
  // The page is the stream's buffer: past it there is nothing.
  int refill(GBool) override { return EOF; }

private:
  Object globals;
  std::vector<Guchar> out;
  int pageW, pageH;
};

#endif
