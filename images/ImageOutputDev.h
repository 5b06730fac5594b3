// ImageOutputDev: the image device of pictorn. Writes every image the
// interpreter draws into a file of its own, numbered in drawing order
// across the whole run: root-NNN.pbm for image masks, root-NNN.ppm for all
// other images and, when asked, root-NNN.jpg holding the undecoded data of
// DCT-encoded images and root-NNN.jp2 that of JPEG 2000 images (which are
// not decoded, so without -j they are only counted and reported).
// Everything else drawn is ignored. Owns its file-name
// strings; each file is closed before the drawing call returns.
#ifndef IMAGEOUTPUTDEV_H
#define IMAGEOUTPUTDEV_H

#include <cstdio>

#include "OutputDev.h"
#include "gtypes.h"

class ImageOutputDev : public OutputDev {
public:
  // fileRoot (copied) starts every file name and may hold a directory
  // part. dumpJPEG: write images whose last filter is DCTDecode as their
  // undecoded JPEG data.
  ImageOutputDev(const char *fileRoot, GBool dumpJPEGA);
  ~ImageOutputDev() override;

  GBool upsideDown() override { return gTrue; }
  GBool useDrawChar() override { return gFalse; }

  void drawImageMask(GfxState *state, Stream *str, int width, int height, GBool invert,
                     GBool inlineImg) override;
  void drawImage(GfxState *state, Stream *str, int width, int height,
                 GfxImageColorMap *colorMap, GBool inlineImg) override;

  virtual GBool isOk() { return ok; }

  // The number the next file gets.
  int getImageCount() const { return imageCount; }
  // Whether some image file could not be created or written (each such
  // file is reported with the reason; the run goes on with the next image).
  GBool writeFailed() const { return failed; }

  // Largest pixel data of a PBM or PPM file (width x height x 3 bytes for a
  // PPM): 4 GiB. A larger image is reported and not written.
  static const long long maxImageData = 4LL << 30;

private:
  // Formats the next file name with extension ext into nameBuffer and uses
  // up its number; false (reported once) when the numbers have run out.
  GBool nextName(const char *ext);
  // Writes the encoded data raw (what feeds the decoder) into the file
  // nameBuffer, at most limit bytes: JPEG data (jpeg) up to its
  // end-of-image marker, JPEG 2000 data to its end.
  void writeRaw(Stream *raw, GBool jpeg, GBool inlineImg, long long limit);
  // Handles an image whose last filter is DCTDecode (with -j) or
  // JPXDecode; nComps: components per pixel. False for any other image.
  GBool writeEncoded(Stream *str, int width, int height, int nComps, GBool inlineImg);
  // Creates the file nameBuffer; null (reported) when it cannot be created.
  FILE *openImageFile();
  // Closes f, the file nameBuffer, reporting the first failure of its
  // writes (writeErr: that of the buffered ones, 0 if none) or its close.
  void closeImageFile(FILE *f, int writeErr);

  char *rootName;     // owned (copyString)
  char *nameBuffer;   // owned (gmalloc), root length + 20 bytes
  GBool dumpJPEG;
  int imageCount;
  GBool ok;
  GBool failed;
};

#endif
