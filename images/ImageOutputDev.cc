// ImageOutputDev: writes image masks as PBM (P4) files exactly as their
// samples come, other images as PPM (P6) files of RGB bytes through the
// image's colour map, and with -j the undecoded data of DCT-encoded images
// as JPEG files (JPEG 2000 data as .jp2 files). Pixels become bytes through tables built once per image
// from the colour map; output goes through a buffer, and no more than a
// piece of one row of samples is held at a time.
#include "ImageOutputDev.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "DCTStream.h"
#include "Error.h"
#include "GfxState.h"
#include "ImageStream.h"
#include "JPXStream.h"
#include "Stream.h"
#include "gmem.h"

namespace {

// Buffered writing to an open file. The first failed write is kept with
// its reason; nothing more is written after it.
class FileWriter {
public:
  explicit FileWriter(FILE *fA) : f(fA), n(0), err(0) {}
  ~FileWriter() { flush(); }
  FileWriter(const FileWriter &) = delete;
  FileWriter &operator=(const FileWriter &) = delete;

  void put(int c) {
    if (n == bufSize) {
      flush();
    }
    buf[n++] = (Guchar)c;
  }
  // Room for at least k bytes (k <= bufSize) at the returned pointer; the
  // caller then reports what it wrote with advance().
  Guchar *room(int k) {
    if (bufSize - n < k) {
      flush();
    }
    return buf + n;
  }
  void advance(int k) { n += k; }
  void flush() {
    if (n > 0 && !err && fwrite(buf, 1, n, f) != (size_t)n) {
      err = errno ? errno : EIO;
    }
    n = 0;
  }
  // The reason of the first failed write; 0: none.
  int getError() const { return err; }

  static const int bufSize = 65536;

private:
  FILE *f;
  int n;
  int err;
  Guchar buf[bufSize];
};

// A colour component (nominally 0 ... 1) as a byte: the integer part of
// v x 255 + 0.5. Values outside 0 ... 1, which unusual decode ranges give,
// are clamped to 0 and 255 (NaN counts as 0).
inline Guchar toByte(double v) {
  if (!(v > 0)) {
    return 0;
  }
  if (v >= 1) {
    return 255;
  }
  return (Guchar)(int)(v * 255 + 0.5);
}

// Copies str until its end, or at most limit bytes when limit >= 0, and
// returns the bytes copied. A stream of its own (limit < 0) is not read
// further once a write has failed; an inline image's bytes are read to
// their end all the same, so that the content stream goes on after them.
long long copyStream(Stream *str, long long limit, FileWriter &w) {
  long long i = 0;
  for (; limit < 0 || i < limit; ++i) {
    int c = str->getChar();
    if (c == EOF || (limit < 0 && w.getError())) {
      break;
    }
    w.put(c);
  }
  return i;
}

inline GBool isWhite(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

// Copies the data of an inline image straight from the content stream up
// to the end-of-image keyword: "EI" after white space (the white space
// after "ID" has been read already, so "EI" at the very start ends the
// data too). The white space byte right before "EI" separates it from the
// data and is not written. The "E" is given back to the stream, so the
// interpreter finds the keyword where the data ended; the end of the
// content stream ends the data as well.
void copyInlineData(SubStream *str, FileWriter &w) {
  GBool afterWhite = gTrue;
  int pendingWhite = -1;  // a white space byte not yet known to be data
  int c;
  while ((c = str->getChar()) != EOF) {
    if (afterWhite && c == 'E' && str->lookChar() == 'I') {
      str->putBackChar(c);
      return;
    }
    if (pendingWhite >= 0) {
      w.put(pendingWhite);
      pendingWhite = -1;
    }
    afterWhite = isWhite(c);
    if (afterWhite) {
      pendingWhite = c;
    } else {
      w.put(c);
    }
  }
  if (pendingWhite >= 0) {
    w.put(pendingWhite);
  }
}

// JPEG markers that stand alone, without a length: SOI, EOI, RST0-7, TEM.
inline GBool isStandaloneMarker(int m) {
  return m == 0xd8 || m == 0xd9 || (m >= 0xd0 && m <= 0xd7) || m == 0x01;
}

// Copies JPEG data from str up to and including its end-of-image marker,
// following the file's own structure: marker segments are skipped by their
// lengths and entropy-coded data (after each start-of-scan) up to the next
// marker that is not a restart or a stuffed 0xFF, so that bytes inside
// segments or scans never end the copy. Bytes that stand where a marker
// should are copied while the next marker is looked for. Also ends at the
// end of str, and after limit bytes (true is returned then).
GBool copyJPEG(Stream *str, long long limit, FileWriter &w) {
  long long n = 0;
  // Reads, writes and counts one byte; EOF at the end or at the limit.
  GBool cut = gFalse;
  auto next = [&]() -> int {
    if (n >= limit) {
      cut = str->lookChar() != EOF;
      return EOF;
    }
    int c = str->getChar();
    if (c != EOF) {
      w.put(c);
      ++n;
    }
    return c;
  };
  GBool inScan = gFalse;
  int c = next();
  while (c != EOF) {
    if (c != 0xff) {
      // Entropy-coded data, or stray bytes between segments.
      c = next();
      continue;
    }
    // 0xFF: fill bytes may repeat it before the marker code.
    do {
      c = next();
    } while (c == 0xff);
    if (c == EOF) {
      break;
    }
    if (c == 0x00 && inScan) {
      // A stuffed 0xFF data byte.
      c = next();
      continue;
    }
    if (c == 0xd9) {
      break;
    }
    if (isStandaloneMarker(c) || c == 0x00) {
      c = next();
      continue;
    }
    // A marker segment: its length counts its own two bytes.
    int marker = c;
    int hi = next();
    int lo = hi == EOF ? EOF : next();
    if (lo == EOF) {
      break;
    }
    long long len = ((hi << 8) | lo) - 2;
    while (len > 0 && next() != EOF) {
      --len;
    }
    if (len > 0) {
      break;
    }
    inScan = marker == 0xda;
    c = next();
  }
  return cut;
}

// Width and height from the file, negative ones counted as 0.
inline long long dim(int v) { return v > 0 ? v : 0; }

}  // namespace

ImageOutputDev::ImageOutputDev(const char *fileRoot, GBool dumpJPEGA) {
  rootName = copyString(fileRoot);
  nameBuffer = (char *)gmalloc((int)strlen(rootName) + 20);
  dumpJPEG = dumpJPEGA;
  imageCount = 0;
  ok = gTrue;
  failed = gFalse;
}

FILE *ImageOutputDev::openImageFile() {
  FILE *f = fopen(nameBuffer, "wb");
  if (!f) {
    error(-1, "Couldn't open image file '%s': %s", nameBuffer, strerror(errno));
    failed = gTrue;
  }
  return f;
}

void ImageOutputDev::closeImageFile(FILE *f, int writeErr) {
  int err = writeErr;
  if ((fflush(f) != 0 || ferror(f)) && !err) {
    err = errno ? errno : EIO;
  }
  if (fclose(f) != 0 && !err) {
    err = errno ? errno : EIO;
  }
  if (err) {
    error(-1, "Couldn't write image file '%s': %s", nameBuffer, strerror(err));
    failed = gTrue;
  }
}

ImageOutputDev::~ImageOutputDev() {
  gfree(nameBuffer);
  gfree(rootName);
}

GBool ImageOutputDev::nextName(const char *ext) {
  // The last number is INT_MAX; after it no file can get a name of its own.
  if (imageCount == INT_MAX) {
    error(-1, "Too many images: no more image files are written");
    imageCount = -1;
  }
  if (imageCount < 0) {
    return gFalse;
  }
  // 20 bytes hold "-", up to ten digits, the extension and the terminator.
  snprintf(nameBuffer, strlen(rootName) + 20, "%s-%03d.%s", rootName, imageCount, ext);
  ++imageCount;
  return gTrue;
}

GBool ImageOutputDev::writeEncoded(Stream *str, int width, int height, int nComps,
                                   GBool inlineImg) {
  DCTStream *dct = dumpJPEG ? dynamic_cast<DCTStream *>(str) : nullptr;
  JPXStream *jpx = dynamic_cast<JPXStream *>(str);
  if (!dct && !jpx) {
    return gFalse;
  }
  // The encoded data of an image is at most a small multiple of its
  // samples (a JPEG of noise at the highest quality stays below twice
  // them) plus room for tables, profiles and thumbnails: anything longer
  // is not the image's and is cut (reported), so that a few kilobytes of
  // compressed zeros behind the image cannot fill the disk.
  long long limit = 4 * dim(width) * dim(height) * (nComps > 0 ? nComps : 1) + (16LL << 20);
  if (limit > maxImageData) {
    limit = maxImageData;
  }
  if (dct) {
    if (nextName("jpg")) {
      writeRaw(dct->getRawStream(), gTrue, inlineImg, limit);
    }
  } else if (dumpJPEG) {
    if (nextName("jp2")) {
      writeRaw(jpx->getRawStream(), gFalse, inlineImg, limit);
    }
  } else if (nextName("jp2")) {
    // JPEG 2000 is not decoded: the image keeps its number and no file is
    // written.
    error(-1, "Image '%s' is JPEG 2000 data, which is written only with -j", nameBuffer);
  }
  return gTrue;
}

void ImageOutputDev::drawImageMask(GfxState *, Stream *str, int width, int height, GBool,
                                   GBool inlineImg) {
  if (writeEncoded(str, width, height, 1, inlineImg)) {
    return;
  }
  // An image that is not written is not read either, as when its file
  // cannot be opened: the end of an inline image is then found from the
  // start of its data.
  if (!nextName("pbm")) {
    return;
  }
  long long dataSize = dim(height) * ((dim(width) + 7) / 8);
  if (dataSize > maxImageData) {
    error(-1, "Image file '%s' would be larger than 4 GiB: not written", nameBuffer);
    return;
  }
  FILE *f = openImageFile();
  if (!f) {
    return;
  }
  fprintf(f, "P4\n");
  fprintf(f, "%d %d\n", width, height);
  int err;
  {
    FileWriter w(f);
    str->reset();
    // Exactly the mask's own bytes: an inline mask's stream reads on into
    // the content stream, and a stream may hold more or fewer rows than the
    // header says; missing bytes are 0.
    long long n = copyStream(str, dataSize, w);
    for (; n < dataSize && !w.getError(); ++n) {
      w.put(0);
    }
    w.flush();
    err = w.getError();
  }
  closeImageFile(f, err);
}

void ImageOutputDev::drawImage(GfxState *, Stream *str, int width, int height,
                               GfxImageColorMap *colorMap, GBool inlineImg) {
  if (writeEncoded(str, width, height, colorMap->getNumPixelComps(), inlineImg)) {
    return;
  }
  if (!nextName("ppm")) {
    return;
  }
  long long w = dim(width), h = dim(height);
  if (w * h > maxImageData / 3) {
    error(-1, "Image file '%s' would be larger than 4 GiB: not written", nameBuffer);
    return;
  }
  int nComps = colorMap->getNumPixelComps();
  FILE *f = openImageFile();
  if (!f) {
    return;
  }
  fprintf(f, "P6\n");
  fprintf(f, "%d %d\n", width, height);
  fprintf(f, "255\n");
  if (w == 0 || h == 0) {
    closeImageFile(f, 0);
    return;
  }

  // Every colour map in the system gives a pixel's red, green and blue
  // either from its first sample alone (one component per pixel, or a
  // gray model), or red, green and blue from samples 0, 1 and 2 each alone
  // (an RGB model; a missing sample gives a constant), or, for a CMYK model
  // with several samples, from all of them together. The first two are
  // tables over the 256 byte values; the third is converted per pixel,
  // reusing the last result while the pixel repeats.
  Guchar rTab[256], gTab[256], bTab[256];
  Guchar pix[GfxColorSpace::maxColorants];
  Guchar probe[GfxColorSpace::maxColorants];
  if (nComps < 1 || nComps > GfxColorSpace::maxColorants) {
    // No colour space gives such a count; the image stays black.
    nComps = 1;
  }
  GfxColorMode mode = colorMap->getColorSpace()->getMode();
  GBool firstOnly = nComps == 1 || mode == colorModeGray;
  GBool perPixel = !firstOnly && mode == colorModeCMYK;
  GfxColor color;
  if (!perPixel) {
    for (int i = 0; i < 256; ++i) {
      memset(probe, i, nComps);
      colorMap->getColor(probe, &color);
      rTab[i] = toByte(color.getR());
      gTab[i] = toByte(color.getG());
      bTab[i] = toByte(color.getB());
    }
  }
  int gIdx = firstOnly ? 0 : 1;
  int bIdx = firstOnly ? 0 : nComps > 2 ? 2 : nComps - 1;
  // Three samples that are the red, green and blue bytes as they are.
  GBool identity = !perPixel && nComps == 3 && gIdx == 1 && bIdx == 2;
  for (int i = 0; identity && i < 256; ++i) {
    identity = rTab[i] == i && gTab[i] == i && bTab[i] == i;
  }

  ImageStream *imgStr = new ImageStream(str, width, nComps, colorMap->getBits());
  imgStr->reset();
  int err;
  {
    FileWriter out(f);
    Guchar last[GfxColorSpace::maxColorants];
    Guchar lastRGB[3] = {0, 0, 0};
    GBool haveLast = gFalse;
    const int chunk = FileWriter::bufSize / 3;
    // Once a write has failed, an image of its own is not read further; an
    // inline one is, so that the content stream goes on after it.
    for (long long y = 0; y < h && (inlineImg || !out.getError()); ++y) {
      if (imgStr->atEnd()) {
        // Every pixel left is the one that missing data gives: the rest of
        // the image is written as that pixel, without unpacking each.
        imgStr->getPixel(pix);
        Guchar rgb[3];
        if (!perPixel) {
          rgb[0] = rTab[pix[0]];
          rgb[1] = gTab[pix[gIdx]];
          rgb[2] = bTab[pix[bIdx]];
        } else {
          colorMap->getColor(pix, &color);
          rgb[0] = toByte(color.getR());
          rgb[1] = toByte(color.getG());
          rgb[2] = toByte(color.getB());
        }
        std::vector<Guchar> run(3 * (size_t)chunk);
        for (size_t i = 0; i < run.size(); i += 3) {
          memcpy(&run[i], rgb, 3);
        }
        for (long long left = (h - y) * w; left > 0 && !out.getError();) {
          int k = left < chunk ? (int)left : chunk;
          memcpy(out.room(3 * k), run.data(), 3 * (size_t)k);
          out.advance(3 * k);
          left -= k;
        }
        break;
      }
      for (long long x = 0; x < w;) {
        int k = w - x < chunk ? (int)(w - x) : chunk;
        Guchar *p = out.room(3 * k);
        if (!perPixel) {
          // The pixels of the row a piece at a time, straight from the
          // unpacked samples.
          for (int i = 0; i < k;) {
            int got;
            const Guchar *src = imgStr->getPixels(k - i, &got);
            if (!src) {
              imgStr->getPixel(pix);
              src = pix;
              got = 1;
            }
            if (identity) {
              memcpy(p, src, 3 * got);
              p += 3 * got;
            } else {
              for (int j = 0; j < got; ++j, p += 3, src += nComps) {
                p[0] = rTab[src[0]];
                p[1] = gTab[src[gIdx]];
                p[2] = bTab[src[bIdx]];
              }
            }
            i += got;
          }
          out.advance(3 * k);
          x += k;
          continue;
        }
        for (int i = 0; i < k; ++i, p += 3) {
          imgStr->getPixel(pix);
          if (!haveLast || memcmp(pix, last, nComps) != 0) {
            colorMap->getColor(pix, &color);
            lastRGB[0] = toByte(color.getR());
            lastRGB[1] = toByte(color.getG());
            lastRGB[2] = toByte(color.getB());
            memcpy(last, pix, nComps);
            haveLast = gTrue;
          }
          p[0] = lastRGB[0];
          p[1] = lastRGB[1];
          p[2] = lastRGB[2];
        }
        out.advance(3 * k);
        x += k;
      }
    }
    out.flush();
    err = out.getError();
  }
  delete imgStr;
  closeImageFile(f, err);
}

void ImageOutputDev::writeRaw(Stream *raw, GBool jpeg, GBool inlineImg, long long limit) {
  FILE *f = openImageFile();
  if (!f) {
    return;
  }
  // The decoder itself is never run: its source holds the encoded data
  // (the image's file range, or what the filters before the decoder give).
  raw->reset();
  GBool cut = gFalse;
  int err;
  {
    FileWriter w(f);
    // Straight from the content stream, which does not end where the
    // image does, JPEG 2000 data and data that does not begin as a JPEG
    // does end at "EI".
    SubStream *sub = inlineImg ? dynamic_cast<SubStream *>(raw) : nullptr;
    if (sub && (!jpeg || sub->lookChar() != 0xff)) {
      copyInlineData(sub, w);
    } else if (jpeg) {
      cut = copyJPEG(raw, limit, w);
    } else {
      cut = copyStream(raw, limit, w) == limit && raw->getChar() != EOF;
    }
    w.flush();
    err = w.getError();
  }
  closeImageFile(f, err);
  if (cut) {
    error(-1, "Image file '%s' is longer than its image allows: cut", nameBuffer);
  }
}
