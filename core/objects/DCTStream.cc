// DCTStream: the DCTDecode filter. Decodes JPEG data (ITU-T T.81: Huffman
// coding, 8-bit samples) of baseline and extended sequential frames (one
// interleaved scan one row of MCUs at a time, or one scan per component) and
// progressive frames (spectral selection and successive approximation),
// with an integer 8x8 inverse DCT, up-sampling by replication and
// YCbCr/YCCK conversion in 16.16 fixed point. Lossless, hierarchical,
// arithmetic-coded and 12-bit frames are refused. Owns its source stream.
#include "DCTStream.h"

#include <cstring>

#include "Error.h"
#include "GString.h"
#include "gmem.h"

// ---- Tables ----

// T.81 Figure A.6: natural (row-major) index of each position of the
// zig-zag order
static const int dctZigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Clipping to 0-255 of the values -256 to 511 (index value + 256); built by
// the first DCTStream constructed.
static Guchar dctClip[768];
static GBool dctClipInit = gFalse;

// The chroma terms of the 16.16 conversion by sample value (Cb or Cr +
// 128): red (32768 + 91881 x Cr) >> 16 and blue (32768 + 116130 x Cb) >> 16
// whole; green (32768 - 22553 x Cb - 46802 x Cr) >> 16 as its two parts
// before the shift. Built with dctClip.
static short dctRedTerm[256], dctBlueTerm[256];
static int dctGreenCb[256], dctGreenCr[256];

static void initTables() {
  for (int i = -256; i < 512; ++i) {
    dctClip[i + 256] = (Guchar)(i < 0 ? 0 : i > 255 ? 255 : i);
  }
  for (int v = 0; v < 256; ++v) {
    dctRedTerm[v] = (short)((32768 + 91881 * (v - 128)) >> 16);
    dctBlueTerm[v] = (short)((32768 + 116130 * (v - 128)) >> 16);
    dctGreenCb[v] = 32768 - 22553 * (v - 128);
    dctGreenCr[v] = -46802 * (v - 128);
  }
  dctClipInit = gTrue;
}

// A colour value of the 16.16 conversion (plus 0.5), descaled and clipped:
// the conversions of 8-bit samples always fall within the table.
static inline Guchar descale(int v) { return dctClip[(v >> 16) + 256]; }

// Why reading ahead in the entropy-coded data stopped.
enum { dataStopNone, dataStopEOF, dataStopMarker };

// Failure value of readHuffSym.
static const int dctFail = 9999;

// Coefficients kept for an image in several scans: at most this many bytes,
// because the frame's size comes from the file and a few bytes of data can
// claim a picture of 65535 x 65535 (beyond 512 MiB the image is refused).
static const long long dctMaxCoefBytes = 512LL << 20;

// Scans of one image: a progressive image has ten or so, the format allows
// no more than a few hundred useful ones; each scan visits every block of
// its components, so more are not read.
static const int dctMaxScans = 256;

// ---- Inverse DCT ----

// Every intermediate value of the transform below stays within 32 bits when
// no coefficient of the block exceeds this in magnitude (worked out by
// interval arithmetic over the two passes); blocks with larger coefficients,
// which only damaged data has, are transformed in 64 bits.
static const int dctSmallCoef = 6400;

// The one-dimensional transform of in[0], in[is], ... in[7 * is] into
// out[0], out[os], ...: rows with P = 8, R = 128, S = 16; columns with
// P = 12, R = 2048, S = 1. The flow graph is that of Loeffler, Ligtenberg and
// Moschytz, with 12-bit constants.
// n: in[n * is] and after are known to be 0 (not read), which lets the
// compiler drop their terms (the same values: every dropped term is 0).
template <typename T, int P, int R, int S, int n = 8>
static inline void idct1D(const T *in, int is, T *out, int os) {
  T i1 = n > 1 ? in[is] : 0;
  T i2 = n > 2 ? in[2 * is] : 0;
  T i3 = n > 3 ? in[3 * is] : 0;
  T i4 = n > 4 ? in[4 * is] : 0;
  T i5 = n > 5 ? in[5 * is] : 0;
  T i6 = n > 6 ? in[6 * is] : 0;
  T i7 = n > 7 ? in[7 * is] : 0;
  T a0 = (5793 * in[0] + R) >> P;
  T a4 = (5793 * i4 + R) >> P;
  T a7 = (2896 * (i1 - i7) + R) >> P;
  T a1 = (2896 * (i1 + i7) + R) >> P;
  T a3 = S * i3;
  T a5 = S * i5;
  T a2 = i2;
  T a6 = i6;

  T b0 = (a0 + a4 + 1) >> 1;
  T b4 = (a0 - a4 + 1) >> 1;
  T b2 = (3784 * a2 + 1567 * a6 + R) >> P;
  T b6 = (1567 * a2 - 3784 * a6 + R) >> P;
  T b7 = (a7 + a5 + 1) >> 1;
  T b5 = (a7 - a5 + 1) >> 1;
  T b1 = (a1 + a3 + 1) >> 1;
  T b3 = (a1 - a3 + 1) >> 1;

  T c0 = (b0 + b2 + 1) >> 1;
  T c3 = (b0 - b2 + 1) >> 1;
  T c1 = (b4 + b6 + 1) >> 1;
  T c2 = (b4 - b6 + 1) >> 1;
  T c7 = (3406 * b1 + 2276 * b7 + 2048) >> 12;
  T c4 = (3406 * b7 - 2276 * b1 + 2048) >> 12;
  T c6 = (4017 * b5 + 799 * b3 + 2048) >> 12;
  T c5 = (4017 * b3 - 799 * b5 + 2048) >> 12;

  out[0] = c0 + c7;
  out[7 * os] = c0 - c7;
  out[os] = c1 + c6;
  out[6 * os] = c1 - c6;
  out[2 * os] = c2 + c5;
  out[5 * os] = c2 - c5;
  out[3 * os] = c3 + c4;
  out[4 * os] = c3 - c4;
}

// What idct1D gives for every output when only in[0] is non-zero: every
// other term of the flow graph rounds to 0.
template <typename T, int P, int R>
static inline T idctDCOnly(T i0) {
  return (((((5793 * i0 + R) >> P) + 1) >> 1) + 1) >> 1;
}

// An output value of the column pass as a sample, clipped to 0 ... 255 with
// masks (which vectorise where comparisons of 32-bit values do not).
template <typename T>
static inline Guchar idctSample(T o) {
  const int signBit = (int)sizeof(T) * 8 - 1;
  T v = ((o + 8) >> 4) + 128;
  v &= ~(v >> signBit);     // below 0: 0
  v |= (255 - v) >> signBit;  // above 255: all ones, whose low byte is 255
  return (Guchar)v;
}

// The column pass of the eight columns of blk, rows n and below known to
// be 0, into 8 rows of 8 samples (the loop over the columns is one the
// compiler turns into vector operations).
template <typename T, int n>
static inline void idctColumns(const T *blk, Guchar *out, int stride) {
  T o[64];
  for (int k = 0; k < 8; ++k) {
    idct1D<T, 12, 2048, 1, n>(blk + k, 8, o + k, 8);
  }
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < 8; ++k) {
      out[r * stride + k] = idctSample<T>(o[8 * r + k]);
    }
  }
}

// The 8x8 inverse DCT of blk (natural order, transformed in place by the
// row pass) into 8 rows of 8 samples, row r at out + r * stride. Bit r of
// rowMask is set when row r of blk may hold a non-zero coefficient; the
// other rows are all 0 and stay so.
template <typename T>
static void idct8x8(T *blk, int rowMask, Guchar *out, int stride) {
  int lowerRows = 0;  // some row below the first has a non-zero output
  for (int r = 0; r < 8; ++r) {
    if (!((rowMask >> r) & 1)) {
      continue;
    }
    T *p = blk + 8 * r;
    if ((p[1] | p[2] | p[3] | p[4] | p[5] | p[6] | p[7]) == 0) {
      T v = idctDCOnly<T, 8, 128>(p[0]);
      for (int k = 0; k < 8; ++k) {
        p[k] = v;
      }
      lowerRows |= r > 0 && v != 0;
    } else if ((p[4] | p[5] | p[6] | p[7]) == 0) {
      idct1D<T, 8, 128, 16, 4>(p, 1, p, 1);
      lowerRows |= r > 0;
    } else {
      idct1D<T, 8, 128, 16>(p, 1, p, 1);
      lowerRows |= r > 0;
    }
  }
  if (!lowerRows) {
    for (int k = 0; k < 8; ++k) {
      Guchar s = idctSample<T>(idctDCOnly<T, 12, 2048>(blk[k]));
      for (int r = 0; r < 8; ++r) {
        out[r * stride + k] = s;
      }
    }
    return;
  }
  // Rows from the last that may hold a non-zero value on are 0.
  switch (31 - __builtin_clz((unsigned)rowMask)) {
  case 0:
  case 1:
    idctColumns<T, 2>(blk, out, stride);
    break;
  case 2:
    idctColumns<T, 3>(blk, out, stride);
    break;
  case 3:
    idctColumns<T, 4>(blk, out, stride);
    break;
  default:
    idctColumns<T, 8>(blk, out, stride);
    break;
  }
}

// The transform of coefs into out; afterwards coefs is all 0 again. big:
// some coefficient may exceed dctSmallCoef in magnitude.
static void idctBlock(int *coefs, int rowMask, GBool big, Guchar *out, int stride) {
  if (big) {
    long long wide[64];
    for (int i = 0; i < 64; ++i) {
      wide[i] = coefs[i];
    }
    idct8x8<long long>(wide, 0xff, out, stride);
  } else if (rowMask == 1 && (coefs[1] | coefs[2] | coefs[3] | coefs[4] | coefs[5] | coefs[6] |
                              coefs[7]) == 0) {
    // DC only: one value for the whole block
    Guchar s = idctSample<int>(idctDCOnly<int, 12, 2048>(idctDCOnly<int, 8, 128>(coefs[0])));
    for (int r = 0; r < 8; ++r) {
      memset(out + r * stride, s, 8);
    }
  } else {
    idct8x8<int>(coefs, rowMask, out, stride);
  }
  for (int r = 0; r < 8; ++r) {
    if ((rowMask >> r) & 1 || big) {
      memset(coefs + 8 * r, 0, 8 * sizeof(int));
    }
  }
}

// ---- Construction ----

DCTStream::DCTStream(Stream *strA)
    : FilterStream(strA), width(0), height(0), mcuWidth(0), mcuHeight(0), numComps(0),
      colorXform(0), gotAdobeMarker(gFalse), restartInterval(0), numQuantTables(0),
      numDCHuffTables(0), numACHuffTables(0), quantDefined(0), dcDefined(0), acDefined(0),
      bufWidth(0), regularMCU(gTrue), packedChroma(gFalse), chromaH(1),
      chromaV(1), hRep{1, 1, 1, 1}, vRep{1, 1, 1, 1}, y(0), dy(0), restartCtr(0), restartMarker(0xd0),
      progressive(gFalse), multiScan(gFalse), scansDone(gFalse), eoiSeen(gFalse),
      numScanComps(0), ss(0), se(63), ah(0), al(0), eobrun(0), numScans(0), mcusAcross(0),
      mcusDown(0), mcuRow(0),
      bitBuf(0), bitCnt(0), stop(dataStopNone), stopMarker(0), rawCount(0), fetched(0),
      lineBuf(nullptr), lineEnd(nullptr) {
  if (!dctClipInit) {
    initTables();
  }
  memset(comps, 0, sizeof(comps));
  memset(quantTables, 0, sizeof(quantTables));
  memset(dcHuffTables, 0, sizeof(dcHuffTables));
  memset(acHuffTables, 0, sizeof(acHuffTables));
  memset(acFast, 0, sizeof(acFast));
  memset(rowBuf, 0, sizeof(rowBuf));
  memset(compBuf, 0, sizeof(compBuf));
  memset(rawAfter, 0, sizeof(rawAfter));
  memset(scanComps, 0, sizeof(scanComps));
  memset(mcuBlocksX, 0, sizeof(mcuBlocksX));
  memset(mcuBlocksY, 0, sizeof(mcuBlocksY));
  memset(blocksAcross, 0, sizeof(blocksAcross));
  memset(blocksDown, 0, sizeof(blocksDown));
  memset(coefBuf, 0, sizeof(coefBuf));
}

DCTStream::~DCTStream() { freeBuffers(); }

void DCTStream::freeBuffers() {
  for (int c = 0; c < 4; ++c) {
    gfree(compBuf[c]);
    compBuf[c] = nullptr;
    gfree(coefBuf[c]);
    coefBuf[c] = nullptr;
    for (int r = 0; r < 32; ++r) {
      rowBuf[c][r] = nullptr;
    }
  }
  gfree(lineBuf);
  lineBuf = nullptr;
  clearBuf();
  lineEnd = nullptr;
}

void DCTStream::reset() {
  str->reset();
  freeBuffers();
  bitBuf = 0;
  bitCnt = 0;
  stop = dataStopNone;
  rawCount = 0;
  fetched = 0;
  if (!readHeader()) {
    y = height;
    return;
  }
  restartMarker = 0xd0;
  restart();
}

GString *DCTStream::getPSFilter(const char *indent) {
  GString *s = str->getPSFilter(indent);
  if (s) {
    s->append(indent)->append("<< >> /DCTDecode filter\n");
  }
  return s;
}

// ---- Delivering samples ----

int DCTStream::getCharSlow() {
  if (bufPtr >= lineEnd && !fillLine()) {
    return EOF;
  }
  int c = *bufPtr++;
  if (bufPtr == lineEnd && y == height) {
    // The image's last sample: the data must end with EOI (which the scans
    // of an image in several scans have already reached).
    if (multiScan ? !eoiSeen : dataMarker() != 0xd9) {
      error(str->getPos(), "Bad DCT trailer");
    }
  }
  return c;
}

int DCTStream::lookCharSlow() {
  if (bufPtr >= lineEnd && !fillLine()) {
    return EOF;
  }
  return *bufPtr;
}

// Makes image row y the current line (decoding the next MCU row when the
// current one is used up), interleaving its components.
GBool DCTStream::fillLine() {
  if (y >= height) {
    return gFalse;
  }
  if (dy >= mcuHeight) {
    if (!readMCURow()) {
      y = height;
      return gFalse;
    }
    dy = 0;
  }
  Guchar *p = lineBuf;
  if (colorXform && regularMCU && numComps >= 3) {
    // (chromaH and chromaV are 1 unless components 1 and 2 are packed)
    if (numComps == 3) {
      chromaH == 2 ? convertLine<3, 2>(p) : convertLine<3, 1>(p);
    } else {
      chromaH == 2 ? convertLine<4, 2>(p) : convertLine<4, 1>(p);
    }
  } else if (numComps == 1) {
    memcpy(p, rowBuf[0][dy], width);
  } else {
    for (int c = 0; c < numComps; ++c) {
      const Guchar *src = rowBuf[c][dy];
      for (int x = 0; x < width; ++x) {
        p[x * numComps + c] = src[x];
      }
    }
  }
  ++y;
  ++dy;
  bufPtr = lineBuf;
  lineEnd = lineBuf + (long)width * numComps;
  bufEnd = y == height ? lineEnd - 1 : lineEnd;
  return gTrue;
}

// YCbCr to RGB (nComps 3) or YCCK to CMYK (nComps 4) of row dy into p,
// interleaved, with components 1 and 2 at their own resolution (hRep
// pixels per sample across, chromaV rows per sample down). The 16.16
// conversion of Y (shifted left by 16) plus a chroma term t, descaled, is
// Y + (t >> 16) (Y << 16 is a whole multiple of 1 << 16): the chroma terms
// are taken once per chroma sample (from tables), and each pixel adds its Y.
template <int nComps, int hRep>
void DCTStream::convertLine(Guchar *p) {
  const Guchar *yRow = rowBuf[0][dy];
  const Guchar *cbRow = rowBuf[1][dy / chromaV], *crRow = rowBuf[2][dy / chromaV];
  const Guchar *kRow = nComps == 4 ? rowBuf[3][dy] : nullptr;
  // Y + a term lies within -256 ... 511 for every sample value.
  const Guchar *clip = dctClip + 256;
  const int inv = nComps == 4 ? 255 : 0;  // CMY: 255 minus the value
  // The clipping table moved by each term, indexed by Y.
  auto pixel = [&](Guchar *q, int x, int rt, int gt, int bt) {
    int yv = yRow[x];
    const Guchar *rc = clip + rt, *gc = clip + gt, *bc = clip + bt;
    q[0] = (Guchar)(inv ^ rc[yv]);
    q[1] = (Guchar)(inv ^ gc[yv]);
    q[2] = (Guchar)(inv ^ bc[yv]);
    if (nComps == 4) {
      q[3] = kRow[x];
    }
  };
  const int n = width / hRep;  // whole chroma samples
  for (int i = 0; i < n; ++i, p += hRep * nComps) {
    int cbv = cbRow[i], crv = crRow[i];
    int rt = dctRedTerm[crv];
    int gt = (dctGreenCb[cbv] + dctGreenCr[crv]) >> 16;
    int bt = dctBlueTerm[cbv];
    for (int j = 0; j < hRep; ++j) {
      pixel(p + j * nComps, i * hRep + j, rt, gt, bt);
    }
  }
  for (int x = n * hRep; x < width; ++x, p += nComps) {
    // the last pixels, sharing a sample of their own
    int cbv = cbRow[n], crv = crRow[n];
    pixel(p, x, dctRedTerm[crv], (dctGreenCb[cbv] + dctGreenCr[crv]) >> 16, dctBlueTerm[cbv]);
  }
}

// ---- Header ----

// Skips to the next marker and returns its code, or -1 at the end.
int DCTStream::readMarker() {
  int c;
  do {
    do {
      c = str->getChar();
    } while (c != 0xff && c != EOF);
    if (c == EOF) {
      return EOF;
    }
    do {
      c = str->getChar();
    } while (c == 0xff);
  } while (c == 0x00);
  return c;
}

int DCTStream::read16() {
  int c1 = str->getChar();
  if (c1 == EOF) {
    return EOF;
  }
  int c2 = str->getChar();
  if (c2 == EOF) {
    return EOF;
  }
  return (c1 << 8) | c2;
}

GBool DCTStream::readHeader() {
  width = height = numComps = 0;
  numQuantTables = numDCHuffTables = numACHuffTables = 0;
  colorXform = 0;
  gotAdobeMarker = gFalse;
  restartInterval = 0;
  progressive = multiScan = scansDone = eoiSeen = gFalse;
  numScans = 0;
  mcuRow = 0;
  // A table that no segment of this data defines reads as zeros; the scan
  // may not use one (finishHeader).
  quantDefined = dcDefined = acDefined = 0;
  memset(quantTables, 0, sizeof(quantTables));
  memset(dcHuffTables, 0, sizeof(dcHuffTables));
  memset(acHuffTables, 0, sizeof(acHuffTables));
  memset(acFast, 0, sizeof(acFast));
  for (;;) {
    int c = readMarker();
    switch (c) {
    case 0xd8:  // SOI
      break;
    case 0xc0:  // SOF0: baseline
    case 0xc1:  // SOF1: extended sequential
    case 0xc2:  // SOF2: progressive
      progressive = c == 0xc2;
      if (!readFrameInfo()) {
        return gFalse;
      }
      break;
    case 0xc4:  // DHT
      if (!readHuffmanTables()) {
        return gFalse;
      }
      break;
    case 0xdb:  // DQT
      if (!readQuantTables()) {
        return gFalse;
      }
      break;
    case 0xdd:  // DRI
      if (!readRestartInterval()) {
        return gFalse;
      }
      break;
    case 0xee:  // APP14
      if (!readAdobeMarker()) {
        return gFalse;
      }
      break;
    case 0xda:  // SOS
      if (!readScanInfo()) {
        return gFalse;
      }
      if (numComps == 0 || numScanComps == 0) {
        // a scan before any frame, or of no component
        error(str->getPos(), "Bad DCT header");
        return gFalse;
      }
      // One interleaved sequential scan of every component is decoded as
      // it is read; anything else is kept as coefficients first.
      multiScan = progressive || numScanComps < numComps;
      if (multiScan) {
        return checkScan() && setUpFrame() && allocCoefs();
      }
      return finishHeader();
    case EOF:
      error(str->getPos(), "Bad DCT header");
      return gFalse;
    default:
      if (c >= 0xe0) {
        // APPn, COM, ...: skipped
        int n = read16() - 2;
        for (int i = 0; i < n && str->getChar() != EOF; ++i) {
        }
      } else {
        error(str->getPos(), "Unknown DCT marker <%02x>", c);
        return gFalse;
      }
      break;
    }
  }
}

GBool DCTStream::readFrameInfo() {
  read16();  // length
  int prec = str->getChar();
  if (prec != 8) {
    error(str->getPos(), "Bad DCT precision %d", prec);
    return gFalse;
  }
  height = read16();
  width = read16();
  numComps = str->getChar();
  // At most 4 components fit comps; a size of 0 (to be set by a DNL
  // segment) is not supported.
  if (width <= 0 || height <= 0 || numComps < 1 || numComps > 4) {
    error(str->getPos(), "Bad DCT header");
    return gFalse;
  }
  for (int i = 0; i < numComps; ++i) {
    DCTComponentInfo *ci = &comps[i];
    ci->id = str->getChar();
    int s = str->getChar();
    ci->hSample = (s >> 4) & 0x0f;
    ci->vSample = s & 0x0f;
    ci->quantTable = str->getChar();
    ci->inScan = 0;
    ci->dcHuffTable = ci->acHuffTable = 0;
    ci->prevDC = 0;
    // Factors of 1-4 keep an MCU within 32 rows and columns per component.
    if (ci->hSample < 1 || ci->hSample > 4 || ci->vSample < 1 || ci->vSample > 4) {
      error(str->getPos(), "Bad DCT header");
      return gFalse;
    }
    if (ci->quantTable < 0 || ci->quantTable > 3) {
      error(str->getPos(), "Bad DCT quantization table");
      return gFalse;
    }
  }
  return gTrue;
}

GBool DCTStream::readHuffmanTables() {
  int length = read16() - 2;
  while (length > 0) {
    int index = str->getChar();
    if ((index & 0x0f) >= 4) {
      error(str->getPos(), "Bad DCT Huffman table");
      return gFalse;
    }
    DCTHuffTable *tbl;
    GBool isAC = (index & 0x10) != 0;
    if (isAC) {
      index &= 0x0f;
      if (index >= numACHuffTables) {
        numACHuffTables = index + 1;
      }
      acDefined |= 1 << index;
      tbl = &acHuffTables[index];
    } else {
      index &= 0x0f;
      if (index >= numDCHuffTables) {
        numDCHuffTables = index + 1;
      }
      dcDefined |= 1 << index;
      tbl = &dcHuffTables[index];
    }
    int total = 0, code = 0;
    for (int len = 1; len <= 16; ++len) {
      int c = str->getChar();
      if (c == EOF) {
        error(str->getPos(), "Bad DCT header");
        return gFalse;
      }
      tbl->firstSym[len] = (Guchar)total;
      tbl->firstCode[len] = (Gushort)code;
      tbl->numCodes[len] = (Gushort)c;
      code = (code + c) << 1;
      total += c;
    }
    // A symbol is a byte: more than 256 codes cannot all have one.
    if (total > 256) {
      error(str->getPos(), "Bad DCT Huffman table");
      return gFalse;
    }
    for (int i = 0; i < total; ++i) {
      tbl->sym[i] = (Guchar)str->getChar();
    }
    // The look-up table gives for each run of dctLookupBits bits what
    // bit-by-bit decoding finds in its first 1..dctLookupBits bits.
    for (int v = 0; v < (1 << dctLookupBits); ++v) {
      tbl->lookup[v] = 0;
      for (int len = 1; len <= dctLookupBits; ++len) {
        int d = (v >> (dctLookupBits - len)) - tbl->firstCode[len];
        if (d >= 0 && d < tbl->numCodes[len]) {
          tbl->lookup[v] = (Gushort)((len << 8) | tbl->sym[tbl->firstSym[len] + d]);
          break;
        }
      }
    }
    if (isAC) {
      short *fast = acFast[index];
      for (int v = 0; v < (1 << dctLookupBits); ++v) {
        int e = tbl->lookup[v], len = e >> 8, size = e & 0x0f;
        fast[v] = 0;
        if (e && (e & 0xff) == 0) {
          fast[v] = (short)len;  // end of block
        } else if (e && size > 0 && len + size <= dctLookupBits) {
          int amp = (v >> (dctLookupBits - len - size)) & ((1 << size) - 1);
          if (amp < (1 << (size - 1))) {
            amp -= (1 << size) - 1;  // EXTEND
          }
          if (amp >= -128 && amp <= 127) {
            fast[v] = (short)(amp * 256 + (((e & 0xff) >> 4) << 4) + len + size);
          }
        }
      }
    }
    length -= 17 + total;
  }
  return gTrue;
}

GBool DCTStream::readQuantTables() {
  int length = read16() - 2;
  while (length > 0) {
    int index = str->getChar();
    // Precision 0: 8-bit values; 1: 16-bit values (extended frames).
    int prec = (index >> 4) & 0x0f;
    index &= 0x0f;
    if (index < 0 || prec > 1 || index >= 4 || length < (prec ? 129 : 65)) {
      error(str->getPos(), "Bad DCT quantization table");
      return gFalse;
    }
    for (int i = 0; i < 64; ++i) {
      int v = prec ? read16() : str->getChar();
      quantTables[index][dctZigZag[i]] = (Gushort)(v < 0 ? 0 : v);
    }
    if (index == numQuantTables) {
      numQuantTables = index + 1;
    }
    quantDefined |= 1 << index;
    length -= prec ? 129 : 65;
  }
  return gTrue;
}

GBool DCTStream::readRestartInterval() {
  if (read16() != 4) {
    error(str->getPos(), "Bad DCT restart interval");
    return gFalse;
  }
  restartInterval = read16();
  return gTrue;
}

GBool DCTStream::readAdobeMarker() {
  char buf[12];
  if (read16() != 14) {
    error(str->getPos(), "Bad DCT Adobe APP14 marker");
    return gFalse;
  }
  for (int i = 0; i < 12; ++i) {
    int c = str->getChar();
    if (c == EOF) {
      error(str->getPos(), "Bad DCT Adobe APP14 marker");
      return gFalse;
    }
    buf[i] = (char)c;
  }
  if (strncmp(buf, "Adobe", 5)) {
    error(str->getPos(), "Bad DCT Adobe APP14 marker");
    return gFalse;
  }
  colorXform = buf[11] & 0xff;
  gotAdobeMarker = gTrue;
  return gTrue;
}

GBool DCTStream::readScanInfo() {
  int length = read16();
  int n = str->getChar();
  if (length != 2 * n + 6 || n > 4) {
    error(str->getPos(), "Bad DCT scan info block");
    return gFalse;
  }
  for (int j = 0; j < numComps; ++j) {
    comps[j].inScan = 0;
  }
  numScanComps = n;
  for (int i = 0; i < n; ++i) {
    int id = str->getChar();
    int j;
    for (j = 0; j < numComps; ++j) {
      if (id == comps[j].id) {
        break;
      }
    }
    if (j == numComps) {
      error(str->getPos(), "Bad DCT component ID in scan info block");
      return gFalse;
    }
    if (comps[j].inScan) {
      error(str->getPos(), "Bad DCT scan info block");
      return gFalse;
    }
    comps[j].inScan = 1;
    scanComps[i] = j;
    int c = str->getChar();
    comps[j].dcHuffTable = (c >> 4) & 0x0f;
    comps[j].acHuffTable = c & 0x0f;
  }
  // spectral selection, successive approximation
  ss = str->getChar();
  se = str->getChar();
  int a = str->getChar();
  ah = (a >> 4) & 0x0f;
  al = a & 0x0f;
  return gTrue;
}

GBool DCTStream::finishHeader() {
  // Every component is decoded, so every table it selects must exist.
  for (int i = 0; i < numComps; ++i) {
    DCTComponentInfo *ci = &comps[i];
    if (ci->dcHuffTable > 3 || ci->acHuffTable > 3 || !((dcDefined >> ci->dcHuffTable) & 1) ||
        !((acDefined >> ci->acHuffTable) & 1)) {
      error(str->getPos(), "Bad DCT Huffman table");
      return gFalse;
    }
    if (!((quantDefined >> ci->quantTable) & 1)) {
      error(str->getPos(), "Bad DCT quantization table");
      return gFalse;
    }
  }
  return setUpFrame();
}

// The MCU geometry, the row buffers and the colour transform of the frame.
GBool DCTStream::setUpFrame() {
  int maxH = comps[0].hSample, maxV = comps[0].vSample;
  int minH = maxH, minV = maxV;
  for (int i = 1; i < numComps; ++i) {
    maxH = comps[i].hSample > maxH ? comps[i].hSample : maxH;
    maxV = comps[i].vSample > maxV ? comps[i].vSample : maxV;
    minH = comps[i].hSample < minH ? comps[i].hSample : minH;
    minV = comps[i].vSample < minV ? comps[i].vSample : minV;
  }
  regularMCU = gTrue;
  mcuWidth = (maxH / minH) * 8;
  mcuHeight = (maxV / minV) * 8;
  for (int i = 0; i < numComps; ++i) {
    comps[i].hSample /= minH;
    comps[i].vSample /= minV;
    int hs = mcuWidth / comps[i].hSample, vs = mcuHeight / comps[i].vSample;
    if (hs * comps[i].hSample != mcuWidth || vs * comps[i].vSample != mcuHeight || hs % 8 ||
        vs % 8) {
      regularMCU = gFalse;
    }
  }

  bufWidth = ((width + mcuWidth - 1) / mcuWidth) * mcuWidth;
  for (int i = 0; i < numComps; ++i) {
    // Zeroed: samples that irregular sampling factors leave unwritten
    // read as 0.
    compBuf[i] = (Guchar *)gmalloc(mcuHeight * bufWidth);
    memset(compBuf[i], 0, (size_t)mcuHeight * bufWidth);
    for (int r = 0; r < mcuHeight; ++r) {
      rowBuf[i][r] = compBuf[i] + r * bufWidth;
    }
  }
  lineBuf = (Guchar *)gmalloc(width * numComps);

  if (!gotAdobeMarker && numComps == 3 && comps[0].id == 1 && comps[1].id == 2 &&
      comps[2].id == 3) {
    colorXform = 1;
  }
  // Replication of each component's samples across and down.
  for (int i = 0; i < 4; ++i) {
    hRep[i] = vRep[i] = 1;
  }
  for (int i = 0; i < numComps; ++i) {
    hRep[i] = mcuWidth / comps[i].hSample / 8;
    vRep[i] = mcuHeight / comps[i].vSample / 8;
  }
  packedChroma = regularMCU && colorXform && numComps >= 3 && hRep[0] == 1 && vRep[0] == 1 &&
                 hRep[3] == 1 && vRep[3] == 1 && hRep[1] == hRep[2] && vRep[1] == vRep[2] &&
                 hRep[1] <= 2 && vRep[1] <= 2;
  chromaH = packedChroma ? hRep[1] : 1;
  chromaV = packedChroma ? vRep[1] : 1;
  y = 0;
  dy = mcuHeight;
  return gTrue;
}

// ---- Entropy-coded data ----

void DCTStream::restart() {
  // the rest of the current byte
  int drop = bitCnt & 7;
  bitBuf <<= drop;
  bitCnt -= drop;
  restartCtr = restartInterval;
  for (int i = 0; i < numComps; ++i) {
    comps[i].prevDC = 0;
  }
}

GBool DCTStream::readMCURow() {
  if (multiScan) {
    return outputMCURow();
  }
  int coefs[64];
  Guchar block[64];
  memset(coefs, 0, sizeof(coefs));
  for (int x1 = 0; x1 < width; x1 += mcuWidth) {
    if (restartInterval > 0 && restartCtr == 0) {
      int c = dataMarker();
      if (c != restartMarker) {
        error(str->getPos(), "Bad DCT data: incorrect restart marker");
        return gFalse;
      }
      if (++restartMarker == 0xd8) {
        restartMarker = 0xd0;
      }
      restart();
    }
    for (int cc = 0; cc < numComps; ++cc) {
      DCTComponentInfo *ci = &comps[cc];
      int hs = mcuWidth / ci->hSample, vs = mcuHeight / ci->vSample;
      for (int y2 = 0; y2 < mcuHeight; y2 += vs) {
        for (int x2 = 0; x2 < mcuWidth; x2 += hs) {
          int rowMask;
          GBool big;
          if (!readDataUnit(ci, coefs, &rowMask, &big)) {
            return gFalse;
          }
          placeBlock(cc, coefs, rowMask, big, x1, x2, y2, block);
        }
      }
    }
    --restartCtr;
    if (colorXform && !regularMCU) {
      colorConvertMCU(x1);
    }
  }
  return gTrue;
}

// Transforms the block coefs of component cc (then all 0 again) and puts
// its samples into the row buffer: the block at x2, y2 of the MCU at
// column x1, replicated by the component's sampling factors. block: room
// for 64 samples.
void DCTStream::placeBlock(int cc, int *coefs, int rowMask, GBool big, int x1, int x2, int y2,
                           Guchar *block) {
  int hr = hRep[cc], vr = vRep[cc];
  if (regularMCU && hr == 1 && vr == 1) {
    idctBlock(coefs, rowMask, big, rowBuf[cc][y2] + x1 + x2, bufWidth);
    return;
  }
  if (packedChroma && (cc == 1 || cc == 2)) {
    // At the component's own resolution (convertLine replicates); hr and
    // vr are 1 or 2.
    idctBlock(coefs, rowMask, big, rowBuf[cc][y2 >> (vr - 1)] + ((x1 + x2) >> (hr - 1)),
              bufWidth);
    return;
  }
  idctBlock(coefs, rowMask, big, block, 8);
  if (regularMCU && hr == 2 && vr <= 2) {
    for (int r = 0; r < 8; ++r) {
      const Guchar *src = block + 8 * r;
      for (int j = 0; j < vr; ++j) {
        Guchar *dst = rowBuf[cc][y2 + r * vr + j] + x1 + x2;
        for (int k = 0; k < 8; ++k) {
          dst[2 * k] = dst[2 * k + 1] = src[k];
        }
      }
    }
  } else if (regularMCU) {
    for (int r = 0; r < 8; ++r) {
      const Guchar *src = block + 8 * r;
      for (int j = 0; j < vr; ++j) {
        Guchar *dst = rowBuf[cc][y2 + r * vr + j] + x1 + x2;
        for (int k = 0; k < 8; ++k) {
          for (int i = 0; i < hr; ++i) {
            dst[k * hr + i] = src[k];
          }
        }
      }
    }
  } else {
    // Blocks may reach past the MCU: what falls outside the row
    // buffer is dropped.
    for (int r = 0; r < 8; ++r) {
      for (int j = 0; j < vr; ++j) {
        int row = y2 + r * vr + j;
        if (row >= mcuHeight) {
          continue;
        }
        for (int k = 0; k < 8; ++k) {
          for (int i = 0; i < hr; ++i) {
            int col = x1 + x2 + k * hr + i;
            if (col < bufWidth) {
              rowBuf[cc][row][col] = block[8 * r + k];
            }
          }
        }
      }
    }
  }
}

// YCbCr to RGB (3 components) or YCCK to CMYK (4 components) in the row
// buffer, for the MCU at column x1. Regular frames are converted as their
// rows are delivered instead (fillLine), with the same arithmetic.
void DCTStream::colorConvertMCU(int x1) {
  if (numComps != 3 && numComps != 4) {
    return;
  }
  for (int r = 0; r < mcuHeight; ++r) {
    Guchar *p0 = rowBuf[0][r], *p1 = rowBuf[1][r], *p2 = rowBuf[2][r];
    for (int x = x1; x < x1 + mcuWidth; ++x) {
      int yv = (p0[x] << 16) + 32768, cb = p1[x] - 128, cr = p2[x] - 128;
      int rv = descale(yv + 91881 * cr);
      int gv = descale(yv - 22553 * cb - 46802 * cr);
      int bv = descale(yv + 116130 * cb);
      if (numComps == 4) {
        rv = 255 - rv;
        gv = 255 - gv;
        bv = 255 - bv;
      }
      p0[x] = (Guchar)rv;
      p1[x] = (Guchar)gv;
      p2[x] = (Guchar)bv;
    }
  }
}

// Decodes one data unit into coefs (dequantised, natural order), which
// must be all 0 before. Bit r of *rowMask is set when row r may hold a
// non-zero coefficient; *big when some coefficient may exceed dctSmallCoef
// in magnitude.
GBool DCTStream::readDataUnit(DCTComponentInfo *ci, int *coefs, int *rowMask, GBool *big) {
  const DCTHuffTable *dcTable = &dcHuffTables[ci->dcHuffTable];
  const DCTHuffTable *acTable = &acHuffTables[ci->acHuffTable];
  const Gushort *quant = quantTables[ci->quantTable];

  // The DC code and its amplitude straight from the bit buffer while 32
  // bits stand ahead (a code of the look-up table and an amplitude of up to
  // 16 bits), else through readHuffSym and readAmp.
  if (bitCnt < 32) {
    fillBits();
  }
  int e = bitCnt >= 32 ? dcTable->lookup[bitBuf >> (64 - dctLookupBits)] : 0;
  int s;
  if (e) {
    bitBuf <<= e >> 8;
    bitCnt -= e >> 8;
    s = e & 0xff;
  } else {
    s = readHuffSym(dcTable);
    if (s == dctFail) {
      return gFalse;
    }
  }
  // 8-bit samples have DC differences of at most 11 bits; a size above 16
  // cannot be read into a coefficient.
  if (s > 16) {
    error(dataPos(), "Bad Huffman code in DCT stream");
    return gFalse;
  }
  int dcAmp = 0;
  if (s > 0 && e) {
    dcAmp = (int)(bitBuf >> (64 - s));
    bitBuf <<= s;
    bitCnt -= s;
    if (dcAmp < (1 << (s - 1))) {
      dcAmp -= (1 << s) - 1;
    }
  } else if (s > 0 && !readAmp(s, &dcAmp)) {
    return gFalse;
  }
  // Damaged data may drive the predictor without bound: it wraps.
  ci->prevDC = (int)((unsigned)ci->prevDC + (unsigned)dcAmp);
  long long dc = (long long)ci->prevDC * quant[0];
  coefs[0] = (int)(unsigned)dc;
  GBool large = dc > dctSmallCoef || dc < -dctSmallCoef;
  int mask = 1;

  // The AC codes, with the bit buffer in locals; near the end of the data
  // (fewer than 32 bits read ahead) through readHuffSym and readAmp.
  unsigned long long bb = bitBuf;
  int bc = bitCnt;
  const short *fast = acFast[ci->acHuffTable];
  for (int i = 1; i <= 63;) {
    if (bc < dctLookupBits) {
      bitBuf = bb;
      bitCnt = bc;
      fillBits();
      bb = bitBuf;
      bc = bitCnt;
    }
    // A code and its amplitude at once, as the steps below read them (all
    // of its bits stand ahead).
    int f = bc >= dctLookupBits ? fast[bb >> (64 - dctLookupBits)] : 0;
    int run = 0, amp;
    if (f) {
      int len = f & 0x0f;
      bb <<= len;
      bc -= len;
      if ((unsigned)f < 0x100) {
        break;  // end of block
      }
      run = (f >> 4) & 0x0f;
      amp = f >> 8;
    } else {
      int c;
      for (;;) {
        if (bc < 32) {
          bitBuf = bb;
          bitCnt = bc;
          fillBits();
          bb = bitBuf;
          bc = bitCnt;
        }
        // The lookup table when 32 bits stand ahead and it holds the code,
        // else readHuffSym.
        int e = bc >= 32 ? acTable->lookup[bb >> (64 - dctLookupBits)] : 0;
        if (e) {
          int len = e >> 8;
          bb <<= len;
          bc -= len;
          c = e & 0xff;
        } else {
          bitBuf = bb;
          bitCnt = bc;
          c = readHuffSym(acTable);
          bb = bitBuf;
          bc = bitCnt;
        }
        if (c == dctFail) {
          return gFalse;
        }
        if (c != 0xf0 || run > 47) {
          break;
        }
        run += 16;
      }
      if (c == 0) {
        break;  // end of block
      }
      run += c >> 4;
      int n = c & 0x0f;
      if (n == 0) {
        amp = 0;
      } else if (bc >= n) {
        amp = (int)(bb >> (64 - n));
        bb <<= n;
        bc -= n;
        if (amp < (1 << (n - 1))) {
          amp -= (1 << n) - 1;
        }
      } else {
        bitBuf = bb;
        bitCnt = bc;
        if (!readAmp(n, &amp)) {
          return gFalse;
        }
        bb = bitBuf;
        bc = bitCnt;
      }
    }
    i += run;
    // A run may not carry the position past the last coefficient.
    if (i > 63) {
      bitBuf = bb;
      bitCnt = bc;
      error(dataPos(), "Bad Huffman code in DCT stream");
      return gFalse;
    }
    int k = dctZigZag[i];
    int v = amp * quant[k];
    coefs[k] = v;
    mask |= 1 << (k >> 3);
    large |= v > dctSmallCoef || v < -dctSmallCoef;
    ++i;
  }
  bitBuf = bb;
  bitCnt = bc;
  *rowMask = mask;
  *big = large;
  return gTrue;
}

// Reads data bytes ahead into bitBuf, unstuffing 0xFF 0x00, until it holds
// more than 56 bits or something stops it.
void DCTStream::fillBits() {
  while (bitCnt <= 56 && stop == dataStopNone) {
    int c = str->getChar();
    if (c == EOF) {
      stop = dataStopEOF;
      return;
    }
    ++rawCount;
    if (c == 0xff) {
      int c2;
      do {
        c2 = str->getChar();
        if (c2 != EOF) {
          ++rawCount;
        }
      } while (c2 == 0xff);
      if (c2 != 0x00) {
        stop = dataStopMarker;
        stopMarker = c2;
        return;
      }
    }
    bitBuf |= (unsigned long long)c << (56 - bitCnt);
    bitCnt += 8;
    rawAfter[fetched & 15] = rawCount;
    ++fetched;
  }
}

// The bits ran out: at a marker (or a 0xFF at the end) this is reported; at
// the end of the data it is not.
GBool DCTStream::bitsFailed() {
  bitBuf = 0;
  bitCnt = 0;
  if (stop == dataStopMarker) {
    error(str->getPos(), "Bad DCT data: missing 00 after ff");
  }
  return gFalse;
}

// The source position just past the last data byte whose bits have been
// used, where a decoder reading one byte at a time would stand.
int DCTStream::dataPos() {
  int started = fetched - bitCnt / 8;
  int after = started > 0 ? rawAfter[(started - 1) & 15] : 0;
  return str->getPos() - (rawCount - after);
}

// The next marker after the data decoded so far (the bytes read ahead are
// entropy-coded data, which a search for a marker skips).
int DCTStream::dataMarker() {
  bitBuf = 0;
  bitCnt = 0;
  int s = stop;
  stop = dataStopNone;
  if (s == dataStopMarker) {
    return stopMarker;
  }
  return readMarker();
}

int DCTStream::readHuffSym(const DCTHuffTable *table) {
  if (bitCnt < 16) {
    fillBits();
  }
  if (bitCnt >= 16) {
    int e = table->lookup[bitBuf >> (64 - dctLookupBits)];
    if (e) {
      int len = e >> 8;
      bitBuf <<= len;
      bitCnt -= len;
      return e & 0xff;
    }
    for (int len = dctLookupBits + 1; len <= 16; ++len) {
      int d = (int)(bitBuf >> (64 - len)) - table->firstCode[len];
      if (d >= 0 && d < table->numCodes[len]) {
        bitBuf <<= len;
        bitCnt -= len;
        return table->sym[table->firstSym[len] + d];
      }
    }
    bitBuf <<= 16;
    bitCnt -= 16;
    error(dataPos(), "Bad Huffman code in DCT stream");
    return dctFail;
  }
  // Fewer than 16 bits before the data stops: one bit at a time.
  for (int len = 1; len <= bitCnt; ++len) {
    int d = (int)(bitBuf >> (64 - len)) - table->firstCode[len];
    if (d >= 0 && d < table->numCodes[len]) {
      bitBuf <<= len;
      bitCnt -= len;
      return table->sym[table->firstSym[len] + d];
    }
  }
  bitsFailed();
  return dctFail;
}

// Reads an n-bit amplitude (n <= 16) into *amp, extended to its signed
// value (T.81 F.2.2.1, EXTEND).
GBool DCTStream::readAmp(int n, int *amp) {
  if (n == 0) {
    *amp = 0;
    return gTrue;
  }
  if (bitCnt < n) {
    fillBits();
    if (bitCnt < n) {
      return bitsFailed();
    }
  }
  int a = (int)(bitBuf >> (64 - n));
  bitBuf <<= n;
  bitCnt -= n;
  if (a < (1 << (n - 1))) {
    a -= (1 << n) - 1;
  }
  *amp = a;
  return gTrue;
}

// ---- Images in several scans ----

// Coefficient buffers for every block of every component, after the size
// check.
GBool DCTStream::allocCoefs() {
  mcusAcross = bufWidth / mcuWidth;
  mcusDown = (height + mcuHeight - 1) / mcuHeight;
  long long total = 0;
  for (int c = 0; c < numComps; ++c) {
    int hs = mcuWidth / comps[c].hSample, vs = mcuHeight / comps[c].vSample;
    mcuBlocksX[c] = (mcuWidth + hs - 1) / hs;
    mcuBlocksY[c] = (mcuHeight + vs - 1) / vs;
    blocksAcross[c] = mcusAcross * mcuBlocksX[c];
    blocksDown[c] = mcusDown * mcuBlocksY[c];
    total += (long long)blocksAcross[c] * blocksDown[c] * 64 * (long long)sizeof(short);
  }
  if (total > dctMaxCoefBytes) {
    error(str->getPos(), "DCT image too large to decode (%lld bytes of coefficients)", total);
    return gFalse;
  }
  for (int c = 0; c < numComps; ++c) {
    size_t n = (size_t)blocksAcross[c] * blocksDown[c] * 64;
    coefBuf[c] = (short *)gmalloc((int)(n * sizeof(short)));
    memset(coefBuf[c], 0, n * sizeof(short));
  }
  return gTrue;
}

// Decodes every scan from the current one (whose header has been read) to
// EOI. A damaged scan ends the decoding: the coefficients decoded so far
// make the image.
void DCTStream::decodeScans() {
  scansDone = gTrue;
  for (;;) {
    if (++numScans > dctMaxScans) {
      error(str->getPos(), "Too many DCT scans");
      return;
    }
    if (!checkScan() || !decodeScan()) {
      return;
    }
    // The segments between this scan and the next.
    int c = dataMarker();
    for (;;) {
      GBool ok = gTrue;
      switch (c) {
      case 0xd9:  // EOI
        eoiSeen = gTrue;
        return;
      case EOF:
        return;
      case 0xc4:  // DHT
        ok = readHuffmanTables();
        break;
      case 0xdb:  // DQT
        ok = readQuantTables();
        break;
      case 0xdd:  // DRI
        ok = readRestartInterval();
        break;
      case 0xda:  // SOS
        ok = readScanInfo();
        break;
      default:
        if (c >= 0xe0) {
          int n = read16() - 2;
          for (int i = 0; i < n && str->getChar() != EOF; ++i) {
          }
        } else {
          error(str->getPos(), "Unknown DCT marker <%02x>", c);
          ok = gFalse;
        }
        break;
      }
      if (!ok) {
        return;
      }
      if (c == 0xda) {
        break;
      }
      c = readMarker();
    }
  }
}

// The scan's parameters and the Huffman tables it uses.
GBool DCTStream::checkScan() {
  if (progressive) {
    // DC scans may interleave components; AC scans hold one component.
    if (ss > se || se > 63 || ah > 13 || al > 13 || (ss == 0 && se != 0) ||
        (ss > 0 && numScanComps != 1)) {
      error(str->getPos(), "Bad DCT scan info block");
      return gFalse;
    }
  } else {
    // Sequential scans hold all coefficients whatever they say.
    ss = 0;
    se = 63;
    ah = al = 0;
  }
  GBool needDC = !progressive || (ss == 0 && ah == 0);
  GBool needAC = !progressive || ss > 0;
  for (int i = 0; i < numScanComps; ++i) {
    DCTComponentInfo *ci = &comps[scanComps[i]];
    if ((needDC && (ci->dcHuffTable > 3 || !((dcDefined >> ci->dcHuffTable) & 1))) ||
        (needAC && (ci->acHuffTable > 3 || !((acDefined >> ci->acHuffTable) & 1)))) {
      error(str->getPos(), "Bad DCT Huffman table");
      return gFalse;
    }
  }
  return gTrue;
}

GBool DCTStream::decodeScan() {
  restartMarker = 0xd0;
  restart();
  eobrun = 0;
  // A scan of one component has one block per MCU, over the blocks that
  // the component's samples cover; an interleaved scan has whole MCUs.
  GBool single = numScanComps == 1;
  int c0 = scanComps[0];
  int hs = mcuWidth / comps[c0].hSample, vs = mcuHeight / comps[c0].vSample;
  int nx = single ? (width + hs - 1) / hs : mcusAcross;
  int ny = single ? (height + vs - 1) / vs : mcusDown;
  if (single) {
    nx = nx < blocksAcross[c0] ? nx : blocksAcross[c0];
    ny = ny < blocksDown[c0] ? ny : blocksDown[c0];
  }
  for (int my = 0; my < ny; ++my) {
    for (int mx = 0; mx < nx; ++mx) {
      if (restartInterval > 0 && restartCtr == 0) {
        int c = dataMarker();
        if (c != restartMarker) {
          error(str->getPos(), "Bad DCT data: incorrect restart marker");
          return gFalse;
        }
        if (++restartMarker == 0xd8) {
          restartMarker = 0xd0;
        }
        restart();
        eobrun = 0;
      }
      if (single) {
        short *blk = coefBuf[c0] + ((long long)my * blocksAcross[c0] + mx) * 64;
        if (!decodeBlock(&comps[c0], blk)) {
          return gFalse;
        }
      } else {
        for (int i = 0; i < numScanComps; ++i) {
          int c = scanComps[i];
          for (int v = 0; v < mcuBlocksY[c]; ++v) {
            for (int h = 0; h < mcuBlocksX[c]; ++h) {
              long long row = (long long)my * mcuBlocksY[c] + v;
              long long col = (long long)mx * mcuBlocksX[c] + h;
              if (!decodeBlock(&comps[c], coefBuf[c] + (row * blocksAcross[c] + col) * 64)) {
                return gFalse;
              }
            }
          }
        }
      }
      --restartCtr;
    }
  }
  return gTrue;
}

// One block of the current scan into blk (quantised, natural order).
GBool DCTStream::decodeBlock(DCTComponentInfo *ci, short *blk) {
  if (progressive) {
    if (ss == 0) {
      return ah == 0 ? decodeDCFirst(ci, blk) : decodeDCRefine(blk);
    }
    return ah == 0 ? decodeACFirst(ci, blk) : decodeACRefine(ci, blk);
  }
  // Sequential: the DC difference, then the AC codes up to end of block.
  if (!decodeDCFirst(ci, blk)) {
    return gFalse;
  }
  const DCTHuffTable *acTable = &acHuffTables[ci->acHuffTable];
  for (int k = 1; k <= 63;) {
    int rs = readHuffSym(acTable);
    if (rs == dctFail) {
      return gFalse;
    }
    int r = rs >> 4, s = rs & 0x0f;
    if (s == 0) {
      if (r != 15) {
        break;  // end of block
      }
      k += 16;
      continue;
    }
    k += r;
    if (k > 63) {
      error(dataPos(), "Bad Huffman code in DCT stream");
      return gFalse;
    }
    int amp;
    if (!readAmp(s, &amp)) {
      return gFalse;
    }
    blk[dctZigZag[k]] = (short)amp;
    ++k;
  }
  return gTrue;
}

// T.81 G.1.2.1: the DC difference, scaled by the point transform.
GBool DCTStream::decodeDCFirst(DCTComponentInfo *ci, short *blk) {
  int s = readHuffSym(&dcHuffTables[ci->dcHuffTable]);
  if (s == dctFail) {
    return gFalse;
  }
  if (s > 16) {
    error(dataPos(), "Bad Huffman code in DCT stream");
    return gFalse;
  }
  int amp = 0;
  if (s > 0 && !readAmp(s, &amp)) {
    return gFalse;
  }
  // Damaged data may drive the predictor without bound: it wraps.
  ci->prevDC = (int)((unsigned)ci->prevDC + (unsigned)amp);
  blk[0] = (short)(unsigned short)((unsigned)ci->prevDC << al);
  return gTrue;
}

// T.81 G.1.2.1: one more bit of the DC coefficient.
GBool DCTStream::decodeDCRefine(short *blk) {
  int bit;
  if (!readBits(1, &bit)) {
    return gFalse;
  }
  if (bit) {
    blk[0] = (short)(unsigned short)((unsigned)(unsigned short)blk[0] | (1u << al));
  }
  return gTrue;
}

// T.81 G.1.2.2: the first pass over the band ss ... se, with end-of-band
// runs that cover whole blocks.
GBool DCTStream::decodeACFirst(DCTComponentInfo *ci, short *blk) {
  if (eobrun > 0) {
    --eobrun;
    return gTrue;
  }
  const DCTHuffTable *acTable = &acHuffTables[ci->acHuffTable];
  for (int k = ss; k <= se;) {
    int rs = readHuffSym(acTable);
    if (rs == dctFail) {
      return gFalse;
    }
    int r = rs >> 4, s = rs & 0x0f;
    if (s == 0) {
      if (r < 15) {
        // EOBn: this block and 2^r - 1 + (r more bits) blocks end here.
        eobrun = (1 << r) - 1;
        if (r > 0) {
          int extra;
          if (!readBits(r, &extra)) {
            return gFalse;
          }
          eobrun += extra;
        }
        break;
      }
      k += 16;
      continue;
    }
    k += r;
    if (k > se) {
      error(dataPos(), "Bad Huffman code in DCT stream");
      return gFalse;
    }
    int amp;
    if (!readAmp(s, &amp)) {
      return gFalse;
    }
    blk[dctZigZag[k]] = (short)(unsigned short)((unsigned)amp << al);
    ++k;
  }
  return gTrue;
}

// T.81 G.1.2.3: a refinement pass over the band ss ... se: one correction
// bit for each coefficient that is already non-zero, and new coefficients
// of magnitude 1 << al placed among the zero ones.
GBool DCTStream::decodeACRefine(DCTComponentInfo *ci, short *blk) {
  const int p1 = 1 << al, m1 = -p1;
  const DCTHuffTable *acTable = &acHuffTables[ci->acHuffTable];
  int k = ss;
  // The correction bit of a non-zero coefficient: its magnitude grows by p1.
  auto refine = [&](short *coef) -> GBool {
    int bit;
    if (!readBits(1, &bit)) {
      return gFalse;
    }
    if (bit && (*coef & p1) == 0) {
      *coef = (short)(*coef >= 0 ? *coef + p1 : *coef + m1);
    }
    return gTrue;
  };
  if (eobrun == 0) {
    for (; k <= se; ++k) {
      int rs = readHuffSym(acTable);
      if (rs == dctFail) {
        return gFalse;
      }
      int r = rs >> 4, s = rs & 0x0f;
      int value = 0;
      if (s != 0) {
        // A new coefficient is always of magnitude 1 (s = 1).
        int bit;
        if (!readBits(1, &bit)) {
          return gFalse;
        }
        value = bit ? p1 : m1;
      } else if (r != 15) {
        eobrun = 1 << r;
        if (r > 0) {
          int extra;
          if (!readBits(r, &extra)) {
            return gFalse;
          }
          eobrun += extra;
        }
        break;
      }
      // Skip r zero coefficients (refining the non-zero ones on the way),
      // then place the new one at the next zero position.
      for (; k <= se; ++k) {
        short *coef = &blk[dctZigZag[k]];
        if (*coef != 0) {
          if (!refine(coef)) {
            return gFalse;
          }
        } else {
          if (r == 0) {
            break;
          }
          --r;
        }
      }
      if (value != 0) {
        if (k > se) {
          error(dataPos(), "Bad Huffman code in DCT stream");
          return gFalse;
        }
        blk[dctZigZag[k]] = (short)value;
      }
    }
  }
  if (eobrun > 0) {
    // Inside an end-of-band run only the non-zero coefficients are refined.
    for (; k <= se; ++k) {
      short *coef = &blk[dctZigZag[k]];
      if (*coef != 0 && !refine(coef)) {
        return gFalse;
      }
    }
    --eobrun;
  }
  return gTrue;
}

// Reads n raw bits (n <= 16) into *bits.
GBool DCTStream::readBits(int n, int *bits) {
  if (bitCnt < n) {
    fillBits();
    if (bitCnt < n) {
      return bitsFailed();
    }
  }
  *bits = (int)(bitBuf >> (64 - n));
  bitBuf <<= n;
  bitCnt -= n;
  return gTrue;
}

// Transforms the blocks of the next MCU row from the kept coefficients
// into the row buffer, decoding all scans first.
GBool DCTStream::outputMCURow() {
  if (!scansDone) {
    decodeScans();
    for (int c = 0; c < numComps; ++c) {
      if (!((quantDefined >> comps[c].quantTable) & 1)) {
        // The blocks of this component come out flat (every coefficient 0).
        error(str->getPos(), "Bad DCT quantization table");
        break;
      }
    }
  }
  if (mcuRow >= mcusDown) {
    return gFalse;
  }
  int coefs[64];
  Guchar block[64];
  memset(coefs, 0, sizeof(coefs));
  for (int mx = 0; mx < mcusAcross; ++mx) {
    int x1 = mx * mcuWidth;
    for (int c = 0; c < numComps; ++c) {
      DCTComponentInfo *ci = &comps[c];
      const Gushort *quant = quantTables[ci->quantTable];
      int hs = mcuWidth / ci->hSample, vs = mcuHeight / ci->vSample;
      for (int v = 0; v < mcuBlocksY[c]; ++v) {
        for (int h = 0; h < mcuBlocksX[c]; ++h) {
          long long row = (long long)mcuRow * mcuBlocksY[c] + v;
          long long col = (long long)mx * mcuBlocksX[c] + h;
          const short *blk = coefBuf[c] + (row * blocksAcross[c] + col) * 64;
          // Dequantised exactly as the one-scan path does, so that the same
          // coefficients give the same samples.
          int rowMask = 1;
          GBool big = gFalse;
          for (int k = 0; k < 64; ++k) {
            if (blk[k] != 0) {
              long long q = (long long)blk[k] * quant[k];
              coefs[k] = (int)q;
              rowMask |= 1 << (k >> 3);
              big |= q > dctSmallCoef || q < -dctSmallCoef;
            }
          }
          placeBlock(c, coefs, rowMask, big, x1, h * hs, v * vs, block);
        }
      }
    }
    if (colorXform && !regularMCU) {
      colorConvertMCU(x1);
    }
  }
  ++mcuRow;
  return gTrue;
}
