// JBIG2Stream: the JBIG2Decode filter. Decodes ITU-T T.88 segments as PDF
// embeds them (no file header; /JBIG2Globals first) into the first page's
// bitmap: generic regions (arithmetic, templates 0-3, typical prediction;
// MMR through CCITTFaxStream), refinement, symbol dictionaries and text
// regions, pattern dictionaries and halftone regions, standard and custom
// Huffman tables. Colour extensions are not decoded. Owns its source.
//
// Everything is decoded at reset() from the whole data held in memory; the
// page's rows are then handed out byte by byte.
#include "JBIG2Stream.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "CCITTFaxStream.h"
#include "Error.h"

// ---- Tables ----

// T.88 Table E.1: probability estimates of the arithmetic decoder.
struct QeEntry {
  Guint qe;
  Guchar nmps, nlps, switchMps;
};
static const QeEntry qeTable[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0}};

// One line of a Huffman table: prefix length, range length and the lowest
// value of the range. Kinds: an ordinary range, the lower range (values
// rangeLow - offset), the upper range, the out-of-band value.
enum HuffKind { huffRange, huffLower, huffUpper, huffOOB };
struct HuffLine {
  int prefLen;
  int rangeLen;
  long long rangeLow;
  HuffKind kind;
};

#define R(p, r, l) {p, r, l, huffRange}
#define LO(p, l) {p, 32, l, huffLower}
#define UP(p, l) {p, 32, l, huffUpper}
#define OOB(p) {p, 0, 0, huffOOB}
// T.88 Annex B, Tables B.1 to B.15: the standard Huffman tables.
static const HuffLine stdTable1[] = {R(1, 4, 0), R(2, 8, 16), R(3, 16, 272), UP(3, 65808)};
static const HuffLine stdTable2[] = {R(1, 0, 0),  R(2, 0, 1),  R(3, 0, 2), R(4, 3, 3),
                                     R(5, 6, 11), UP(6, 75),   OOB(6)};
static const HuffLine stdTable3[] = {R(8, 8, -256), R(1, 0, 0),   R(2, 0, 1),
                                     R(3, 0, 2),    R(4, 3, 3),   R(5, 6, 11),
                                     LO(8, -257),   UP(7, 75),    OOB(6)};
static const HuffLine stdTable4[] = {R(1, 0, 1), R(2, 0, 2),  R(3, 0, 3),
                                     R(4, 3, 4), R(5, 6, 12), UP(5, 76)};
static const HuffLine stdTable5[] = {R(7, 8, -255), R(1, 0, 1),  R(2, 0, 2),  R(3, 0, 3),
                                     R(4, 3, 4),    R(5, 6, 12), LO(7, -256), UP(6, 76)};
static const HuffLine stdTable6[] = {
    R(5, 10, -2048), R(4, 9, -1024), R(4, 8, -512), R(4, 7, -256), R(5, 6, -128),
    R(5, 5, -64),    R(4, 5, -32),   R(2, 7, 0),    R(3, 7, 128),  R(3, 8, 256),
    R(4, 9, 512),    R(4, 10, 1024), LO(6, -2049),  UP(6, 2048)};
static const HuffLine stdTable7[] = {
    R(4, 9, -1024), R(3, 8, -512), R(4, 7, -256), R(5, 6, -128), R(5, 5, -64),
    R(4, 5, -32),   R(4, 5, 0),    R(5, 5, 32),   R(5, 6, 64),   R(4, 7, 128),
    R(3, 8, 256),   R(3, 9, 512),  R(3, 10, 1024), LO(5, -1025), UP(5, 2048)};
static const HuffLine stdTable8[] = {
    R(8, 3, -15), R(9, 1, -7),   R(8, 1, -5),   R(9, 0, -3),   R(7, 0, -2),  R(4, 0, -1),
    R(2, 1, 0),   R(5, 0, 2),    R(6, 0, 3),    R(3, 4, 4),    R(6, 1, 20),  R(4, 4, 22),
    R(4, 5, 38),  R(5, 6, 70),   R(5, 7, 134),  R(6, 7, 262),  R(7, 8, 390), R(6, 10, 646),
    LO(9, -16),   UP(9, 1670),   OOB(2)};
static const HuffLine stdTable9[] = {
    R(8, 4, -31),  R(9, 2, -15),  R(8, 2, -11),  R(9, 1, -7),    R(7, 1, -5),   R(4, 1, -3),
    R(3, 1, -1),   R(3, 1, 1),    R(5, 1, 3),    R(6, 1, 5),     R(3, 5, 7),    R(6, 2, 39),
    R(4, 5, 43),   R(4, 6, 75),   R(5, 7, 139),  R(5, 8, 267),   R(6, 8, 523),  R(7, 9, 779),
    R(6, 11, 1291), LO(9, -32),   UP(9, 3339),   OOB(2)};
static const HuffLine stdTable10[] = {
    R(7, 4, -21), R(8, 0, -5),  R(7, 0, -4),   R(5, 0, -3),   R(2, 2, -2),   R(5, 0, 2),
    R(6, 0, 3),   R(7, 0, 4),   R(8, 0, 5),    R(2, 6, 6),    R(5, 5, 70),   R(6, 5, 102),
    R(6, 6, 134), R(6, 7, 198), R(6, 8, 326),  R(6, 9, 582),  R(6, 10, 1094), R(7, 11, 2118),
    LO(8, -22),   UP(8, 4166),  OOB(2)};
static const HuffLine stdTable11[] = {R(1, 0, 1),  R(2, 1, 2),  R(4, 0, 4),  R(4, 1, 5),
                                      R(5, 1, 7),  R(5, 2, 9),  R(6, 2, 13), R(7, 2, 17),
                                      R(7, 3, 21), R(7, 4, 29), R(7, 5, 45), R(7, 6, 77),
                                      UP(7, 141)};
static const HuffLine stdTable12[] = {R(1, 0, 1),  R(2, 0, 2),  R(3, 1, 3),  R(5, 0, 5),
                                      R(5, 1, 6),  R(6, 1, 8),  R(7, 0, 10), R(7, 1, 11),
                                      R(7, 2, 13), R(7, 3, 17), R(7, 4, 25), R(8, 5, 41),
                                      UP(8, 73)};
static const HuffLine stdTable13[] = {R(1, 0, 1),  R(3, 0, 2),  R(4, 0, 3),  R(5, 0, 4),
                                      R(4, 1, 5),  R(3, 3, 7),  R(6, 1, 15), R(6, 2, 17),
                                      R(6, 3, 21), R(6, 4, 29), R(6, 5, 45), R(7, 6, 77),
                                      UP(7, 141)};
static const HuffLine stdTable14[] = {R(3, 0, -2), R(3, 0, -1), R(1, 0, 0), R(3, 0, 1),
                                      R(3, 0, 2)};
static const HuffLine stdTable15[] = {R(7, 4, -24), R(6, 2, -8), R(5, 1, -4), R(4, 0, -2),
                                      R(3, 0, -1),  R(1, 0, 0),  R(3, 0, 1),  R(4, 0, 2),
                                      R(5, 1, 3),   R(6, 2, 5),  R(7, 4, 9),  LO(7, -25),
                                      UP(7, 25)};
#undef R
#undef LO
#undef UP
#undef OOB

// Segment types.
enum {
  segSymbolDict = 0,
  segTextIntermediate = 4,
  segTextImmediate = 6,
  segTextLossless = 7,
  segPatternDict = 16,
  segHalftoneIntermediate = 20,
  segHalftoneImmediate = 22,
  segHalftoneLossless = 23,
  segGenericIntermediate = 36,
  segGenericImmediate = 38,
  segGenericLossless = 39,
  segRefineIntermediate = 40,
  segRefineImmediate = 42,
  segRefineLossless = 43,
  segPageInfo = 48,
  segEndOfPage = 49,
  segEndOfStripe = 50,
  segEndOfFile = 51,
  segProfiles = 52,
  segTables = 53,
  segColourPalette = 54,
  segExtension = 62
};

// Combination operators.
enum { opOr, opAnd, opXor, opXnor, opReplace };

// The problems reported, each once per reset(): the message texts.
enum Problem {
  probHeaderCut,
  probDataCut,
  probNoPage,
  probPageTooLarge,
  probRegionTooLarge,
  probMissingRef,
  probSymbolID,
  probTooManySymbols,
  probTooManyInstances,
  probHuffCode,
  probBadTable,
  probMMR,
  probExportCount,
  probPattern,
  probBadStripe,
  probSecondPage,
  probUnknownSegment,
  probBadRegion,
  probBadSymbolDict,
  probBadHalftone,
  probUnknownLength,
  probExtraInstances,
  probWorkLimit,
  probTooManyPatterns,
  probCount
};
static const char *const problemText[probCount] = {
    "JBIG2 segment header cut short",
    "JBIG2 segment data cut short",
    "JBIG2 region before page information",
    "JBIG2 page too large",
    "JBIG2 region too large",
    "JBIG2 segment refers to a missing segment",
    "JBIG2 symbol ID out of range",
    "JBIG2 more symbols than the data can hold",
    "JBIG2 more symbol instances than the data can hold",
    "JBIG2 bad Huffman code",
    "JBIG2 bad Huffman table",
    "JBIG2 bad MMR data",
    "JBIG2 wrong number of exported symbols",
    "JBIG2 pattern index out of range",
    "JBIG2 bad end of stripe",
    "JBIG2 data of a second page ignored",
    "JBIG2 unknown segment type",
    "JBIG2 bad region segment",
    "JBIG2 bad symbol dictionary",
    "JBIG2 bad halftone region",
    "JBIG2 region of unknown length without an end",
    "JBIG2 more symbol instances than the region declares",
    "JBIG2 decoding work limit reached: the rest of the page is left out",
    "JBIG2 more than 65536 patterns: the rest are left out"};

static long long maxBitmapBytes = jbig2MaxBitmapBytes;

long long JBIG2Stream::setMaxBitmapBytes(long long bytes) {
  long long old = maxBitmapBytes;
  maxBitmapBytes = bytes;
  return old;
}

// ---- Bitmaps ----

namespace {

// A bilevel bitmap, 1 = black, rows packed most significant bit first.
struct Bitmap {
  int w = 0, h = 0, stride = 0;
  std::vector<Guchar> data;

  // Whether a w x h bitmap may be made (sizes from the file are untrusted).
  static bool sizeOK(long long w, long long h) {
    return w >= 0 && h >= 0 && w <= 0x7fffffffLL && h <= 0x7fffffffLL &&
           ((w + 7) >> 3) * h <= maxBitmapBytes;
  }
  void init(int wA, int hA, int fill) {
    w = wA;
    h = hA;
    stride = (w + 7) >> 3;
    data.assign((size_t)stride * (size_t)h, fill ? 0xff : 0);
  }
  Guchar *row(int y) { return data.data() + (size_t)y * stride; }
  const Guchar *row(int y) const { return data.data() + (size_t)y * stride; }
  int get(long long x, long long y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) {
      return 0;
    }
    return (data[(size_t)y * stride + (size_t)(x >> 3)] >> (7 - (x & 7))) & 1;
  }
  void set(int x, int y) { data[(size_t)y * stride + (x >> 3)] |= (Guchar)(0x80 >> (x & 7)); }
  // Grows the bitmap downwards to h rows, new rows filled with fill.
  void growTo(int hA, int fill) {
    if (hA > h) {
      data.resize((size_t)stride * (size_t)hA, fill ? 0xff : 0);
      h = hA;
    }
  }
};
typedef std::shared_ptr<const Bitmap> BitmapPtr;

inline int combineBits(int op, int dst, int src) {
  switch (op) {
  case opOr: return dst | src;
  case opAnd: return dst & src;
  case opXor: return dst ^ src;
  case opXnor: return ~(dst ^ src);
  default: return src;
  }
}

// Draws src into dst with its top left corner at (x, y), clipped to dst.
void compose(Bitmap &dst, const Bitmap &src, long long x, long long y, int op) {
  if (x >= dst.w || y >= dst.h || x + src.w <= 0 || y + src.h <= 0) {
    return;
  }
  int y0 = y < 0 ? (int)-y : 0;
  int y1 = y + src.h > dst.h ? (int)(dst.h - y) : src.h;
  if (x < 0) {
    // Rare (a symbol over the left edge): pixel by pixel.
    int x0 = (int)-x;
    int x1 = x + src.w > dst.w ? (int)(dst.w - x) : src.w;
    for (int sy = y0; sy < y1; ++sy) {
      Guchar *d = dst.row((int)(y + sy));
      for (int sx = x0; sx < x1; ++sx) {
        int dx = (int)(x + sx);
        int mask = 0x80 >> (dx & 7);
        int s = src.get(sx, sy) ? mask : 0;
        d[dx >> 3] = (Guchar)((d[dx >> 3] & ~mask) | (combineBits(op, d[dx >> 3], s) & mask));
      }
    }
    return;
  }
  int shift = (int)(x & 7);
  int dxByte = (int)(x >> 3);
  int xEnd = x + src.w > dst.w ? dst.w : (int)(x + src.w);  // last dst column + 1
  int lastByte = (xEnd - 1) >> 3;
  int lastMask = 0xff << (7 - ((xEnd - 1) & 7)) & 0xff;
  int srcBytes = src.stride;
  for (int sy = y0; sy < y1; ++sy) {
    const Guchar *s = src.row(sy);
    Guchar *d = dst.row((int)(y + sy));
    unsigned carry = 0;
    int firstMask = 0xff >> shift;
    for (int db = dxByte, i = 0; db <= lastByte; ++db, ++i) {
      unsigned sb = i < srcBytes ? s[i] : 0;
      if (i == srcBytes - 1 && (src.w & 7)) {
        sb &= 0xff << (8 - (src.w & 7));
      }
      unsigned v = ((carry << 8) | sb) >> shift & 0xff;
      carry = sb;
      int mask = 0xff;
      if (db == dxByte) {
        mask &= firstMask;
      }
      if (db == lastByte) {
        mask &= lastMask;
      }
      // Bits beyond the source's right edge.
      long long srcEndBit = x + src.w - (long long)db * 8;
      if (srcEndBit < 8) {
        mask &= srcEndBit <= 0 ? 0 : (0xff << (8 - srcEndBit)) & 0xff;
      }
      d[db] = (Guchar)((d[db] & ~mask) | (combineBits(op, d[db], (int)v) & mask));
    }
  }
}

// ---- Data readers ----

// Bytes in memory with a read position; reads past the end give 0 and set
// the flag.
struct ByteReader {
  const Guchar *p = nullptr;
  size_t len = 0, pos = 0;
  bool cut = false;
  ByteReader() = default;
  ByteReader(const Guchar *pA, size_t lenA) : p(pA), len(lenA) {}
  size_t left() const { return pos < len ? len - pos : 0; }
  int byte() {
    if (pos >= len) {
      cut = true;
      return 0;
    }
    return p[pos++];
  }
  Guint u16() { int a = byte(); return (Guint)(a << 8 | byte()); }
  Guint u32() {
    Guint v = 0;
    for (int i = 0; i < 4; ++i) {
      v = v << 8 | (Guint)byte();
    }
    return v;
  }
  int s8() { return (signed char)byte(); }
};

// Bits, most significant first, for the Huffman-coded parts.
struct BitReader {
  const Guchar *p;
  size_t len;
  size_t pos = 0;  // byte
  int bit = 0;     // bits used of p[pos]
  bool cut = false;
  BitReader(const Guchar *pA, size_t lenA) : p(pA), len(lenA) {}
  int readBit() {
    if (pos >= len) {
      cut = true;
      return 0;
    }
    int b = (p[pos] >> (7 - bit)) & 1;
    if (++bit == 8) {
      bit = 0;
      ++pos;
    }
    return b;
  }
  long long readBits(int n) {
    long long v = 0;
    for (int i = 0; i < n; ++i) {
      v = v << 1 | readBit();
    }
    return v;
  }
  void align() {
    if (bit) {
      bit = 0;
      ++pos;
    }
  }
  size_t bytePos() const { return pos; }
  void skipBytes(size_t n) { pos = n > len - (pos < len ? pos : len) ? len : pos + n; }
};

// ---- Arithmetic decoding ----

// The MQ decoder over a byte range; past the end it reads 0xFF bytes, as the
// end marker 0xFF 0xAC leads it to.
struct MQDecoder {
  const Guchar *p = nullptr;
  size_t end = 0, pos = 0;
  Guint c = 0, a = 0;
  int ct = 0;

  int byteAt(size_t i) const { return i < end ? p[i] : 0xff; }
  void init(const Guchar *pA, size_t len) {
    p = pA;
    end = len;
    pos = 0;
    c = (Guint)(byteAt(0) ^ 0xff) << 16;
    byteIn();
    c <<= 7;
    ct -= 7;
    a = 0x8000;
  }
  void byteIn() {
    if (byteAt(pos) == 0xff) {
      if (byteAt(pos + 1) > 0x8f) {
        ct = 8;
      } else {
        ++pos;
        c += 0xfe00 - ((Guint)byteAt(pos) << 9);
        ct = 7;
      }
    } else {
      ++pos;
      c += 0xff00 - ((Guint)byteAt(pos) << 8);
      ct = 8;
    }
  }
  // One decision in context cx, which holds (state index << 1) | MPS.
  int decode(Guchar &cx) {
    int i = cx >> 1, mps = cx & 1;
    const QeEntry &e = qeTable[i];
    a -= e.qe;
    int d;
    if ((c >> 16) < a) {
      if (a & 0x8000) {
        return mps;
      }
      if (a < e.qe) {
        d = 1 - mps;
        if (e.switchMps) {
          mps = 1 - mps;
        }
        i = e.nlps;
      } else {
        d = mps;
        i = e.nmps;
      }
    } else {
      c -= a << 16;
      if (a < e.qe) {
        a = e.qe;
        d = mps;
        i = e.nmps;
      } else {
        a = e.qe;
        d = 1 - mps;
        if (e.switchMps) {
          mps = 1 - mps;
        }
        i = e.nlps;
      }
    }
    do {
      if (ct == 0) {
        byteIn();
      }
      a <<= 1;
      c <<= 1;
      --ct;
    } while (!(a & 0x8000));
    cx = (Guchar)(i << 1 | mps);
    return d;
  }
};

// Integer decoding contexts (IADH, IADW, ...), 512 each.
struct IntContexts {
  Guchar cx[512];
  IntContexts() { memset(cx, 0, sizeof(cx)); }
};

// Decodes one integer; false for OOB.
bool decodeInt(MQDecoder &mq, IntContexts &ic, long long &val) {
  int prev = 1;
  auto bit = [&]() {
    int d = mq.decode(ic.cx[prev]);
    prev = prev < 256 ? (prev << 1) | d : (((prev << 1) | d) & 511) | 256;
    return d;
  };
  int s = bit();
  int nBits, offset;
  if (!bit()) {
    nBits = 2, offset = 0;
  } else if (!bit()) {
    nBits = 4, offset = 4;
  } else if (!bit()) {
    nBits = 6, offset = 20;
  } else if (!bit()) {
    nBits = 8, offset = 84;
  } else if (!bit()) {
    nBits = 12, offset = 340;
  } else {
    nBits = 32, offset = 4436;
  }
  long long v = 0;
  for (int i = 0; i < nBits; ++i) {
    v = v << 1 | bit();
  }
  v += offset;
  if (s && v == 0) {
    return false;
  }
  val = s ? -v : v;
  return true;
}

// Symbol ID decoding (IAID) with codeLen bits.
long long decodeIAID(MQDecoder &mq, std::vector<Guchar> &cx, int codeLen) {
  size_t prev = 1;
  for (int i = 0; i < codeLen; ++i) {
    prev = prev << 1 | (size_t)mq.decode(cx[prev]);
  }
  return (long long)(prev - ((size_t)1 << codeLen));
}

// ---- Huffman tables ----

struct HuffTable {
  std::vector<HuffLine> lines;
  // Canonical codes: per length, the first code and the index into order.
  std::vector<int> order;
  Guint firstCode[33];
  int firstIndex[33];
  int count[33];
  bool ok = false;

  // Assigns the prefix codes, shortest first and in line order within a
  // length; false for lengths over 32 or codes that overflow their length.
  bool build() {
    memset(count, 0, sizeof(count));
    for (const HuffLine &l : lines) {
      if (l.prefLen < 0 || l.prefLen > 32 || l.rangeLen < 0 || l.rangeLen > 32) {
        return ok = false;
      }
      if (l.prefLen) {
        ++count[l.prefLen];
      }
    }
    unsigned long long code = 0;
    int placed = 0;
    for (int len = 1; len <= 32; ++len) {
      code <<= 1;
      firstCode[len] = (Guint)code;
      firstIndex[len] = placed;
      placed += count[len];
      code += (unsigned long long)count[len];
      if (code > (1ULL << len)) {
        return ok = false;
      }
    }
    // The lines of each length in their order, in one pass (a table may
    // have a line for every symbol).
    order.assign((size_t)placed, 0);
    int next[33] = {0};
    for (int len = 1; len <= 32; ++len) {
      next[len] = firstIndex[len];
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].prefLen) {
        order[(size_t)next[lines[i].prefLen]++] = (int)i;
      }
    }
    return ok = true;
  }
  void setStandard(const HuffLine *l, size_t n) {
    lines.assign(l, l + n);
    build();
  }
  // 1: a value; 0: OOB; -1: no code matches (or the data ends).
  int decode(BitReader &br, long long &val) const {
    if (!ok) {
      return -1;
    }
    Guint code = 0;
    for (int len = 1; len <= 32; ++len) {
      code = code << 1 | (Guint)br.readBit();
      if (br.cut) {
        return -1;
      }
      if (count[len] && code - firstCode[len] < (Guint)count[len]) {
        const HuffLine &l = lines[order[firstIndex[len] + (int)(code - firstCode[len])]];
        if (l.kind == huffOOB) {
          return 0;
        }
        long long off = br.readBits(l.rangeLen);
        val = l.kind == huffLower ? l.rangeLow - off : l.rangeLow + off;
        return br.cut ? -1 : 1;
      }
    }
    return -1;
  }
};

#define STD(n) stdTable##n, sizeof(stdTable##n) / sizeof(HuffLine)

// The fifteen standard tables, built once.
const HuffTable &standardTable(int n) {
  static HuffTable tables[16];
  static bool built = false;
  if (!built) {
    tables[1].setStandard(STD(1));
    tables[2].setStandard(STD(2));
    tables[3].setStandard(STD(3));
    tables[4].setStandard(STD(4));
    tables[5].setStandard(STD(5));
    tables[6].setStandard(STD(6));
    tables[7].setStandard(STD(7));
    tables[8].setStandard(STD(8));
    tables[9].setStandard(STD(9));
    tables[10].setStandard(STD(10));
    tables[11].setStandard(STD(11));
    tables[12].setStandard(STD(12));
    tables[13].setStandard(STD(13));
    tables[14].setStandard(STD(14));
    tables[15].setStandard(STD(15));
    built = true;
  }
  return tables[n];
}
#undef STD

// ---- Region parameters ----

struct GenericParams {
  int w = 0, h = 0;
  bool mmr = false;
  int tmpl = 0;
  bool tpgdon = false;
  signed char at[8] = {3, -1, -3, -1, 2, -2, -2, -2};
  const Bitmap *skip = nullptr;
};

struct RefineParams {
  int w = 0, h = 0;
  int tmpl = 0;
  bool tpgron = false;
  signed char at[4] = {-1, -1, -1, -1};
  const Bitmap *ref = nullptr;
  long long dx = 0, dy = 0;
};

// Arithmetic contexts of the text region procedure.
struct TextContexts {
  IntContexts dt, fs, ds, it, ri, rdw, rdh, rdx, rdy;
  std::vector<Guchar> iaid;
  std::vector<Guchar> gr = std::vector<Guchar>(1 << 13);
};

struct TextParams {
  bool huff = false, refine = false;
  int w = 0, h = 0;
  long long numInstances = 0;
  int logStrips = 0;
  int refCorner = 1;
  bool transposed = false;
  int combOp = opOr;
  int defPixel = 0;
  int dsOffset = 0;
  int rtmpl = 0;
  signed char rat[4] = {-1, -1, -1, -1};
  const std::vector<BitmapPtr> *syms = nullptr;
  int symCodeLen = 0;
  const HuffTable *fs = nullptr, *ds = nullptr, *dt = nullptr, *rdw = nullptr, *rdh = nullptr,
                  *rdx = nullptr, *rdy = nullptr, *rsize = nullptr;
  const HuffTable *symCodes = nullptr;  // null: fixed symCodeLen-bit IDs
};

struct SymbolDict {
  std::vector<BitmapPtr> exported;
  // Contexts kept for a later dictionary that reuses them.
  bool retained = false;
  std::vector<Guchar> gb, gr;
  IntContexts dh, dw, ex, ai;
  std::shared_ptr<TextContexts> text;
  int tmpl = 0, rtmpl = 0;
};

struct PatternDict {
  std::vector<BitmapPtr> patterns;
  int pw = 0, ph = 0;
};

struct Segment {
  Guint number = 0;
  int type = 0;
  std::vector<Guint> refs;
  Guint page = 0;
  const Guchar *data = nullptr;
  size_t len = 0;
  bool unknownLength = false;  // data ends with its end marker and row count
};

// In-memory source for the MMR decoder.
class BytesStream : public Stream {
public:
  BytesStream(const Guchar *pA, size_t lenA) : p(pA), len(lenA) { reset(); }
  FilterKind getKind() override { return filterNone; }
  // The bytes are the stream's buffer.
  void reset() override {
    bufPtr = p;
    bufEnd = p + len;
  }
  int getPos() override { return (int)(bufPtr - p); }
  GBool isBinary(GBool last = gTrue) override { return last; }
  Stream *getBaseStream() override { return this; }
  FILE *getFile() override { return nullptr; }
  Dict *getDict() override { return nullptr; }

protected:
  int refill(GBool) override { return EOF; }

private:
  const Guchar *p;
  size_t len;
};

// ---- The decoder proper ----

class Decoder {
public:
  explicit Decoder(int posA) : pos(posA) { memset(reported, 0, sizeof(reported)); }
  void run(const std::vector<Guchar> &data, bool globals);
  bool hasPage() const { return pageOK; }
  Bitmap page;

private:
  void problem(Problem p) {
    if (!reported[p]) {
      reported[p] = true;
      error(pos, "%s", problemText[p]);
    }
  }
  bool readSegmentHeader(ByteReader &r, Segment &seg, bool &unknownLength);
  bool findUnknownLength(ByteReader &r, Segment &seg);
  void doSegment(const Segment &seg);
  void doPageInfo(const Segment &seg);
  void doEndOfStripe(const Segment &seg);
  bool readRegionInfo(ByteReader &r, int &w, int &h, long long &x, long long &y, int &op);
  void placeRegion(const Segment &seg, Bitmap &bm, long long x, long long y, int op);
  void doGenericRegion(const Segment &seg);
  void doRefinementRegion(const Segment &seg);
  void doTextRegion(const Segment &seg);
  void doSymbolDict(const Segment &seg);
  void doPatternDict(const Segment &seg);
  void doHalftoneRegion(const Segment &seg);
  void doTables(const Segment &seg);

  bool decodeGeneric(MQDecoder &mq, std::vector<Guchar> &cx, const GenericParams &gp,
                     Bitmap &bm);
  bool decodeMMR(const Guchar *p, size_t len, int w, int h, Bitmap &bm, size_t *used);
  void decodeRefinement(MQDecoder &mq, std::vector<Guchar> &cx, const RefineParams &rp,
                        Bitmap &bm);
  bool decodeText(const TextParams &tp, MQDecoder *mq, TextContexts *tc, BitReader *br,
                  Bitmap &bm);
  void userTables(const Segment &seg, std::vector<const HuffTable *> &out);

  // Pixels decoded, drawn, copied or cleared (each row counting one more,
  // so that bitmaps without width still cost their height; a symbol, a
  // symbol instance, an export run, a grid cell or a symbol list entry
  // counts as well),
  // against a budget of sixteen times the page's pixels plus 2^28 (or 64
  // times the largest bitmap's bytes, if that is less): a page draws each
  // of its pixels a few times, and its dictionaries hold far fewer, so that
  // only data built to waste time reaches it (2^28 pixels take about a
  // second). Dictionaries together have no more than the 2^28 (or 64
  // times the bitmap bound) part: what they hold does not grow with the
  // page, and global ones come before it. false once it is spent. A bitmap
  // is paid for before it is made: one that cannot be paid for stays empty.
  bool spend(long long pixels) {
    long long base = maxBitmapBytes * 64 < (1LL << 28) ? maxBitmapBytes * 64 : (1LL << 28);
    long long budget = (pageOK ? 16 * (long long)page.w * page.h : 0) + base;
    if (work + pixels > budget || (inDictionary && dictionaryWork + pixels > base)) {
      work = budget;
      if (inDictionary) {
        dictionaryWork = base;
      }
      problem(probWorkLimit);
      return false;
    }
    work += pixels;
    if (inDictionary) {
      dictionaryWork += pixels;
    }
    return true;
  }
  // Gathers the symbols exported by the dictionaries among refs; false (with
  // a report) when the lists would hold more entries than allowed.
  bool gatherSymbols(const std::vector<Guint> &refs, std::vector<BitmapPtr> &syms,
                     std::shared_ptr<SymbolDict> *last);

  // What a symbol, a height class, a symbol instance or an export run costs
  // besides its pixels: the integers coding it take up to a few dozen
  // decisions, as many as a row of 32 pixels.
  static const long long symbolCost = 32;

  int pos;
  long long work = 0;
  long long dictionaryWork = 0;
  bool inDictionary = false;  // a symbol or pattern dictionary is decoded
  // Symbols decoded so far and entries in all symbol lists kept: lists are
  // concatenations of others, so their total is held to four times the
  // symbols made (at least 2^20), which no dictionary chain needs.
  long long symbolsMade = 0;
  long long symbolRefs = 0;
  bool reported[probCount];
  bool pageOK = false;
  bool pageDone = false;
  bool pageDrawn = false;  // a region has been drawn on the page
  bool heightUnknown = false;
  int pageDefPixel = 0;
  std::map<Guint, std::shared_ptr<SymbolDict>> symbolDicts;
  std::map<Guint, std::shared_ptr<PatternDict>> patternDicts;
  std::map<Guint, std::shared_ptr<HuffTable>> tables;
  std::map<Guint, std::shared_ptr<Bitmap>> regions;
};

void Decoder::run(const std::vector<Guchar> &data, bool globals) {
  ByteReader r(data.data(), data.size());
  while (r.left() > 0 && !pageDone) {
    Segment seg;
    bool unknownLength = false;
    if (!readSegmentHeader(r, seg, unknownLength)) {
      problem(probHeaderCut);
      return;
    }
    if (unknownLength) {
      seg.unknownLength = true;
      if (!findUnknownLength(r, seg)) {
        problem(probUnknownLength);
        return;
      }
    } else if (seg.len > r.left()) {
      problem(probDataCut);
      seg.len = r.left();
    }
    seg.data = r.p + r.pos;
    r.pos += seg.len;
    if (globals && seg.type >= segTextIntermediate && seg.type != segTables &&
        seg.type != segPatternDict && seg.type != segExtension && seg.type != segProfiles) {
      // Global data holds dictionaries and tables only.
      continue;
    }
    doSegment(seg);
    if (seg.type == segEndOfFile) {
      return;
    }
  }
}

bool Decoder::readSegmentHeader(ByteReader &r, Segment &seg, bool &unknownLength) {
  seg.number = r.u32();
  int flags = r.byte();
  seg.type = flags & 0x3f;
  int refByte = r.byte();
  long long nRefs = refByte >> 5;
  if (nRefs == 7) {
    r.pos -= 1;
    nRefs = r.u32() & 0x1fffffff;
    if ((size_t)((nRefs + 8) / 8) > r.left()) {
      return false;
    }
    r.pos += (size_t)((nRefs + 8) / 8);
  } else if (nRefs > 4) {
    return false;
  }
  int refSize = seg.number <= 256 ? 1 : seg.number <= 65536 ? 2 : 4;
  if ((size_t)(nRefs * refSize) > r.left()) {
    return false;
  }
  for (long long i = 0; i < nRefs; ++i) {
    seg.refs.push_back(refSize == 1 ? (Guint)r.byte() : refSize == 2 ? r.u16() : r.u32());
  }
  seg.page = (flags & 0x40) ? r.u32() : (Guint)r.byte();
  Guint len = r.u32();
  if (r.cut) {
    return false;
  }
  unknownLength = len == 0xffffffff;
  seg.len = len;
  return true;
}

// An immediate generic region of unknown length ends with 0xFF 0xAC (MMR:
// 0x00 0x00) and a four-byte row count.
bool Decoder::findUnknownLength(ByteReader &r, Segment &seg) {
  if (seg.type != segGenericImmediate && seg.type != segGenericLossless) {
    return false;
  }
  const Guchar *p = r.p + r.pos;
  size_t n = r.left();
  if (n < 18) {
    return false;
  }
  bool mmr = p[17] & 1;
  size_t start = 18 + (mmr ? 0 : (p[17] & 6) ? 2 : 8);
  for (size_t i = start; i + 6 <= n; ++i) {
    if (mmr ? (p[i] == 0 && p[i + 1] == 0) : (p[i] == 0xff && p[i + 1] == 0xac)) {
      seg.len = i + 6;
      return true;
    }
  }
  return false;
}

void Decoder::doSegment(const Segment &seg) {
  switch (seg.type) {
  case segPageInfo: doPageInfo(seg); break;
  case segEndOfStripe: doEndOfStripe(seg); break;
  case segEndOfPage:
    if (pageOK) {
      pageDone = true;
    }
    break;
  case segEndOfFile: break;
  case segGenericIntermediate:
  case segGenericImmediate:
  case segGenericLossless: doGenericRegion(seg); break;
  case segRefineIntermediate:
  case segRefineImmediate:
  case segRefineLossless: doRefinementRegion(seg); break;
  case segTextIntermediate:
  case segTextImmediate:
  case segTextLossless: doTextRegion(seg); break;
  case segSymbolDict:
    inDictionary = true;
    doSymbolDict(seg);
    inDictionary = false;
    break;
  case segPatternDict:
    inDictionary = true;
    doPatternDict(seg);
    inDictionary = false;
    break;
  case segHalftoneIntermediate:
  case segHalftoneImmediate:
  case segHalftoneLossless: doHalftoneRegion(seg); break;
  case segTables: doTables(seg); break;
  case segProfiles:
  case segColourPalette:
  case segExtension: break;
  default: problem(probUnknownSegment); break;
  }
}

void Decoder::doPageInfo(const Segment &seg) {
  if (pageOK) {
    problem(probSecondPage);
    pageDone = true;
    return;
  }
  ByteReader r(seg.data, seg.len);
  Guint w = r.u32(), h = r.u32();
  r.u32();
  r.u32();
  int flags = r.byte();
  r.u16();
  if (r.cut) {
    problem(probDataCut);
    return;
  }
  pageDefPixel = (flags >> 2) & 1;
  heightUnknown = h == 0xffffffff;
  long long hh = heightUnknown ? 0 : h;
  if (!Bitmap::sizeOK(w, hh)) {
    problem(probPageTooLarge);
    return;
  }
  page.init((int)w, (int)hh, pageDefPixel);
  pageOK = true;
}

void Decoder::doEndOfStripe(const Segment &seg) {
  ByteReader r(seg.data, seg.len);
  long long y = r.u32();
  if (r.cut || !pageOK) {
    problem(probBadStripe);
    return;
  }
  if (heightUnknown && y + 1 > page.h) {
    if (!Bitmap::sizeOK(page.w, y + 1)) {
      problem(probPageTooLarge);
      return;
    }
    page.growTo((int)(y + 1), pageDefPixel);
  }
}

bool Decoder::readRegionInfo(ByteReader &r, int &w, int &h, long long &x, long long &y,
                             int &op) {
  Guint ww = r.u32(), hh = r.u32();
  x = (int)r.u32();
  y = (int)r.u32();
  op = r.byte() & 7;
  if (r.cut) {
    problem(probDataCut);
    return false;
  }
  if (!Bitmap::sizeOK(ww, hh)) {
    problem(probRegionTooLarge);
    return false;
  }
  if (op > opReplace) {
    op = opOr;
  }
  w = (int)ww;
  h = (int)hh;
  return true;
}

// Immediate regions go onto the page, intermediate ones are kept for a
// refinement that refers to them.
void Decoder::placeRegion(const Segment &seg, Bitmap &bm, long long x, long long y, int op) {
  bool intermediate = seg.type == segGenericIntermediate || seg.type == segRefineIntermediate ||
                      seg.type == segTextIntermediate || seg.type == segHalftoneIntermediate;
  if (intermediate) {
    regions[seg.number] = std::make_shared<Bitmap>(std::move(bm));
    return;
  }
  if (!pageOK) {
    problem(probNoPage);
    return;
  }
  if (heightUnknown && y + bm.h > page.h) {
    if (!Bitmap::sizeOK(page.w, y + bm.h)) {
      problem(probPageTooLarge);
    } else {
      page.growTo((int)(y + bm.h), pageDefPixel);
    }
  }
  // A region that covers a blank page exactly becomes the page.
  if (!pageDrawn && pageDefPixel == 0 && x == 0 && y == 0 && bm.w == page.w && bm.h == page.h &&
      (op == opOr || op == opXor || op == opReplace)) {
    page.data.swap(bm.data);
  } else {
    compose(page, bm, x, y, op);
  }
  pageDrawn = true;
}

// ---- Generic regions ----

// Context of a pixel: windows of the rows above and of the current row,
// with the adaptive pixels at their default places (the windows' ends);
// other places replace those bits. Bit layouts (most significant first):
//   template 0: y-2 x-2..x+2 | y-1 x-3..x+3 | y x-4..x-1
//   template 1: y-2 x-1..x+2 | y-1 x-2..x+3 | y x-3..x-1
//   template 2: y-2 x-1..x+1 | y-1 x-2..x+2 | y x-2..x-1
//   template 3:                y-1 x-3..x+2 | y x-4..x-1
struct TemplateShape {
  int right2, bits2, right1, bits1, bits0;
  Guint ltpContext;
};
static const TemplateShape templateShapes[4] = {
    {2, 5, 3, 7, 4, 0x9b25}, {2, 4, 3, 6, 3, 0x0795}, {1, 3, 2, 5, 2, 0x00e5},
    {0, 0, 2, 6, 4, 0x0195}};

inline Guint padPixel(const Guchar *row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

bool Decoder::decodeGeneric(MQDecoder &mqState, std::vector<Guchar> &cx,
                            const GenericParams &gp, Bitmap &bm) {
  // A local copy of the decoder's state stays in registers: stores to the
  // context bytes could otherwise alias it.
  MQDecoder mq = mqState;
  struct Back {
    MQDecoder &to;
    const MQDecoder &from;
    ~Back() { to = from; }
  } back{mqState, mq};
  if (gp.w == 0 || gp.h == 0) {
    bm.init(gp.w, gp.h, 0);
    return true;
  }
  if (!spend(((long long)gp.w + 1) * gp.h)) {
    return false;
  }
  bm.init(gp.w, gp.h, 0);
  const TemplateShape &ts = templateShapes[gp.tmpl];
  // Adaptive pixels: their bit in the context and their default place.
  struct AT {
    int bit, dx, dy;
  };
  static const AT atDefaults[4][4] = {{{4, 3, -1}, {10, -3, -1}, {11, 2, -2}, {15, -2, -2}},
                                      {{3, 3, -1}},
                                      {{2, 2, -1}},
                                      {{4, 2, -1}}};
  int nAT = gp.tmpl == 0 ? 4 : 1;
  AT at[4];
  int nMoved = 0;
  Guint movedMask = 0;
  for (int i = 0; i < nAT; ++i) {
    const AT &d = atDefaults[gp.tmpl][i];
    if (gp.at[2 * i] != d.dx || gp.at[2 * i + 1] != d.dy) {
      at[nMoved++] = {d.bit, gp.at[2 * i], gp.at[2 * i + 1]};
      movedMask |= 1u << d.bit;
    }
  }
  int shift2 = ts.bits1 + ts.bits0, shift1 = ts.bits0;
  Guint mask2 = (1u << ts.bits2) - 1, mask1 = (1u << ts.bits1) - 1, mask0 = (1u << ts.bits0) - 1;
  int ltp = 0;
  int w = gp.w;
  std::vector<Guchar> pad1((size_t)bm.stride + 2, 0), pad2((size_t)bm.stride + 2, 0);
  for (int y = 0; y < gp.h; ++y) {
    Guchar *row = bm.row(y);
    if (gp.tpgdon) {
      ltp ^= mq.decode(cx[ts.ltpContext]);
      if (ltp) {
        if (y > 0) {
          memcpy(row, bm.row(y - 1), bm.stride);
        }
        continue;
      }
    }
    // The rows above, copied with two zero bytes after them so that the
    // windows read past the right edge without a test (the bits after a
    // row's last pixel are 0).
    if (y >= 1) {
      memcpy(pad1.data(), bm.row(y - 1), bm.stride);
    }
    if (y >= 2) {
      memcpy(pad2.data(), bm.row(y - 2), bm.stride);
    }
    const Guchar *r1 = pad1.data(), *r2 = pad2.data();
    Guint w2 = 0, w1 = 0, w0 = 0;
    for (int i = 0; i < ts.right2; ++i) {
      w2 = (w2 << 1) | padPixel(r2, i);
    }
    for (int i = 0; i < ts.right1; ++i) {
      w1 = (w1 << 1) | padPixel(r1, i);
    }
    if (!nMoved && !gp.skip) {
      for (int x = 0; x < w; ++x) {
        w2 = ((w2 << 1) | padPixel(r2, x + ts.right2)) & mask2;
        w1 = ((w1 << 1) | padPixel(r1, x + ts.right1)) & mask1;
        int pix = mq.decode(cx[(w2 << shift2) | (w1 << shift1) | w0]);
        row[x >> 3] |= (Guchar)(pix << (7 - (x & 7)));
        w0 = ((w0 << 1) | (Guint)pix) & mask0;
      }
    } else {
      for (int x = 0; x < w; ++x) {
        w2 = ((w2 << 1) | padPixel(r2, x + ts.right2)) & mask2;
        w1 = ((w1 << 1) | padPixel(r1, x + ts.right1)) & mask1;
        int pix = 0;
        if (!(gp.skip && gp.skip->get(x, y))) {
          Guint ctx = (w2 << shift2) | (w1 << shift1) | w0;
          if (nMoved) {
            ctx &= ~movedMask;
            for (int i = 0; i < nMoved; ++i) {
              ctx |= (Guint)bm.get((long long)x + at[i].dx, (long long)y + at[i].dy)
                     << at[i].bit;
            }
          }
          pix = mq.decode(cx[ctx]);
          row[x >> 3] |= (Guchar)(pix << (7 - (x & 7)));
        }
        w0 = ((w0 << 1) | (Guint)pix) & mask0;
      }
    }
  }
  return true;
}

// MMR data through the Group 4 decoder; used (if not null) receives the
// bytes taken, an end-of-block code included.
bool Decoder::decodeMMR(const Guchar *p, size_t len, int w, int h, Bitmap &bm, size_t *used) {
  if (used) {
    *used = 0;
  }
  if (w == 0 || h == 0) {
    bm.init(w, h, 0);
    return true;
  }
  if (w > ccittMaxColumns) {
    bm.init(w, h, 0);
    problem(probMMR);
    return false;
  }
  if (!spend(((long long)w + 1) * h)) {
    return false;
  }
  bm.init(w, h, 0);
  CCITTFaxStream fax(new BytesStream(p, len), -1, gFalse, gFalse, w, h, gTrue, gTrue);
  fax.reset();
  bool ok = true;
  for (int y = 0; y < h && ok; ++y) {
    Guchar *row = bm.row(y);
    for (int i = 0; i < bm.stride; ++i) {
      int c = fax.getChar();
      if (c == EOF) {
        problem(probMMR);
        ok = false;
        break;
      }
      row[i] = (Guchar)c;
    }
  }
  if (used) {
    long long bits = fax.getBitsUsed();
    // A following end-of-block code, two EOLs, belongs to this bitmap.
    BitReader br(p, len);
    br.pos = (size_t)(bits >> 3);
    br.bit = (int)(bits & 7);
    if (br.pos < len && br.readBits(24) == 0x001001 && !br.cut) {
      bits += 24;
    }
    size_t n = (size_t)((bits + 7) >> 3);
    *used = n > len ? len : n;
  }
  return ok;
}

void Decoder::doGenericRegion(const Segment &seg) {
  ByteReader r(seg.data, seg.len);
  int w, h, op;
  long long x, y;
  if (!readRegionInfo(r, w, h, x, y, op)) {
    return;
  }
  int flags = r.byte();
  GenericParams gp;
  gp.w = w;
  gp.h = h;
  gp.mmr = flags & 1;
  gp.tmpl = (flags >> 1) & 3;
  gp.tpgdon = (flags >> 3) & 1;
  if (!gp.mmr) {
    int n = gp.tmpl == 0 ? 8 : 2;
    for (int i = 0; i < n; ++i) {
      gp.at[i] = (signed char)r.s8();
    }
  }
  if (r.cut) {
    problem(probDataCut);
    return;
  }
  size_t dataLen = r.left();
  if (seg.unknownLength) {
    // The data ends with the number of rows actually coded.
    dataLen -= 4;
    ByteReader rows(r.p + r.pos + dataLen, 4);
    Guint n = rows.u32();
    if (n < (Guint)h) {
      gp.h = h = (int)n;
    }
  }
  Bitmap bm;
  if (gp.mmr) {
    decodeMMR(r.p + r.pos, dataLen, w, h, bm, nullptr);
  } else {
    MQDecoder mq;
    mq.init(r.p + r.pos, dataLen);
    std::vector<Guchar> cx((size_t)1 << 16);
    decodeGeneric(mq, cx, gp, bm);
  }
  placeRegion(seg, bm, x, y, op);
}

// ---- Refinement ----

// Context layouts (least significant first): the current bitmap's pixels
// (x-1,y), (x+1,y-1), (x,y-1), then A1 (template 0) or (x-1,y-1); then the
// reference's, around (x-dx, y-dy): (+1,+1), (0,+1), (-1,+1) (template 0
// only), (+1,0), (0,0), (-1,0), then (+1,-1), (0,-1), A2 for template 0 and
// (0,-1) for template 1.
void Decoder::decodeRefinement(MQDecoder &mq, std::vector<Guchar> &cx, const RefineParams &rp,
                               Bitmap &bm) {
  if (!spend(((long long)rp.w + 1) * rp.h)) {
    return;
  }
  bm.init(rp.w, rp.h, 0);
  const Bitmap &ref = *rp.ref;
  int ltp = 0;
  // Typical prediction's flag shares the context of one pixel pattern:
  // only the reference pixel (0,0) black (template 0), or only (+1,0).
  Guint ltpCtx = rp.tmpl == 0 ? 0x0100 : 0x0040;
  for (int y = 0; y < rp.h; ++y) {
    if (rp.tpgron) {
      ltp ^= mq.decode(cx[ltpCtx]);
    }
    long long ry = y - rp.dy;
    for (int x = 0; x < rp.w; ++x) {
      long long rx = x - rp.dx;
      if (ltp) {
        // Typical prediction: a pixel whose reference neighbourhood is all
        // one colour takes that colour.
        int v = ref.get(rx - 1, ry - 1);
        bool same = true;
        for (int j = -1; j <= 1 && same; ++j) {
          for (int i = -1; i <= 1; ++i) {
            if (ref.get(rx + i, ry + j) != v) {
              same = false;
              break;
            }
          }
        }
        if (same) {
          if (v) {
            bm.set(x, y);
          }
          continue;
        }
      }
      Guint ctx;
      if (rp.tmpl == 0) {
        ctx = (Guint)bm.get(x - 1, y) | (Guint)bm.get(x + 1, y - 1) << 1 |
              (Guint)bm.get(x, y - 1) << 2 |
              (Guint)bm.get((long long)x + rp.at[0], (long long)y + rp.at[1]) << 3 |
              (Guint)ref.get(rx + 1, ry + 1) << 4 | (Guint)ref.get(rx, ry + 1) << 5 |
              (Guint)ref.get(rx - 1, ry + 1) << 6 | (Guint)ref.get(rx + 1, ry) << 7 |
              (Guint)ref.get(rx, ry) << 8 | (Guint)ref.get(rx - 1, ry) << 9 |
              (Guint)ref.get(rx + 1, ry - 1) << 10 | (Guint)ref.get(rx, ry - 1) << 11 |
              (Guint)ref.get(rx + rp.at[2], ry + rp.at[3]) << 12;
      } else {
        ctx = (Guint)bm.get(x - 1, y) | (Guint)bm.get(x + 1, y - 1) << 1 |
              (Guint)bm.get(x, y - 1) << 2 | (Guint)bm.get(x - 1, y - 1) << 3 |
              (Guint)ref.get(rx + 1, ry + 1) << 4 | (Guint)ref.get(rx, ry + 1) << 5 |
              (Guint)ref.get(rx + 1, ry) << 6 | (Guint)ref.get(rx, ry) << 7 |
              (Guint)ref.get(rx - 1, ry) << 8 | (Guint)ref.get(rx, ry - 1) << 9;
      }
      if (mq.decode(cx[ctx])) {
        bm.set(x, y);
      }
    }
  }
}

void Decoder::doRefinementRegion(const Segment &seg) {
  ByteReader r(seg.data, seg.len);
  int w, h, op;
  long long x, y;
  if (!readRegionInfo(r, w, h, x, y, op)) {
    return;
  }
  int flags = r.byte();
  RefineParams rp;
  rp.w = w;
  rp.h = h;
  rp.tmpl = flags & 1;
  rp.tpgron = (flags >> 1) & 1;
  if (rp.tmpl == 0) {
    for (int i = 0; i < 4; ++i) {
      rp.at[i] = (signed char)r.s8();
    }
  }
  if (r.cut) {
    problem(probDataCut);
    return;
  }
  // The reference: the intermediate region referred to, or else the page
  // under the region.
  Bitmap pagePart;
  const Bitmap *ref = nullptr;
  for (Guint n : seg.refs) {
    auto it = regions.find(n);
    if (it != regions.end()) {
      ref = it->second.get();
      break;
    }
  }
  if (!ref) {
    if (!seg.refs.empty()) {
      problem(probMissingRef);
    }
    if (!pageOK) {
      problem(probNoPage);
      return;
    }
    if (!spend(((long long)w + 1) * h)) {
      return;
    }
    pagePart.init(w, h, 0);
    // Only the part over the page has pixels to copy.
    int xx0 = x < 0 ? (int)std::min<long long>(-x, w) : 0;
    int yy0 = y < 0 ? (int)std::min<long long>(-y, h) : 0;
    int xx1 = (int)std::max<long long>(xx0, std::min<long long>(w, page.w - x));
    int yy1 = (int)std::max<long long>(yy0, std::min<long long>(h, page.h - y));
    for (int yy = yy0; yy < yy1; ++yy) {
      for (int xx = xx0; xx < xx1; ++xx) {
        if (page.get(x + xx, y + yy)) {
          pagePart.set(xx, yy);
        }
      }
    }
    ref = &pagePart;
  }
  rp.ref = ref;
  MQDecoder mq;
  mq.init(r.p + r.pos, r.left());
  std::vector<Guchar> cx(1 << 13);
  Bitmap bm;
  decodeRefinement(mq, cx, rp, bm);
  placeRegion(seg, bm, x, y, op);
}

// ---- Text regions ----

// SBNUMINSTANCES instances, each at least a bit of the data (or, coded
// arithmetically, a decision): a larger count cannot be in the data.
static long long instanceBound(size_t dataBytes) { return (long long)dataBytes * 8 + 64; }

bool Decoder::decodeText(const TextParams &tp, MQDecoder *mq, TextContexts *tc, BitReader *br,
                         Bitmap &bm) {
  if (!spend(((long long)tp.w + 1) * tp.h)) {
    return false;
  }
  bm.init(tp.w, tp.h, tp.defPixel);
  const std::vector<BitmapPtr> &syms = *tp.syms;
  long long strips = 1LL << tp.logStrips;
  // Each integer: false when none could be read (Huffman data bad or cut).
  auto getInt = [&](IntContexts &ic, const HuffTable *t, long long &v, bool &oob) -> bool {
    oob = false;
    if (!tp.huff) {
      oob = !decodeInt(*mq, ic, v);
      return true;
    }
    int res = t->decode(*br, v);
    if (res < 0) {
      problem(probHuffCode);
      return false;
    }
    oob = res == 0;
    return true;
  };
  bool oob;
  long long dt;
  if (!getInt(tc->dt, tp.dt, dt, oob) || oob) {
    return false;
  }
  long long stripT = -dt * strips;
  long long firstS = 0;
  long long nInst = 0;
  while (nInst < tp.numInstances) {
    if (!getInt(tc->dt, tp.dt, dt, oob) || oob) {
      return false;
    }
    stripT += dt * strips;
    long long dfs;
    if (!getInt(tc->fs, tp.fs, dfs, oob) || oob) {
      return false;
    }
    firstS += dfs;
    long long curS = firstS;
    // A strip ends with an out-of-band S step, the last strip as well.
    bool first = true;
    for (;;) {
      if (!first) {
        long long ids;
        if (!getInt(tc->ds, tp.ds, ids, oob)) {
          return false;
        }
        if (oob) {
          break;
        }
        curS += ids + tp.dsOffset;
        if (nInst >= tp.numInstances) {
          problem(probExtraInstances);
          return false;
        }
      }
      first = false;
      long long curT = 0;
      if (strips > 1) {
        if (tp.huff) {
          curT = br->readBits(tp.logStrips);
        } else {
          decodeInt(*mq, tc->it, curT);
        }
      }
      long long t = stripT + curT;
      long long id;
      if (tp.huff) {
        if (tp.symCodes) {
          if (tp.symCodes->decode(*br, id) <= 0) {
            problem(probHuffCode);
            return false;
          }
        } else {
          id = br->readBits(tp.symCodeLen);
        }
      } else {
        id = decodeIAID(*mq, tc->iaid, tp.symCodeLen);
      }
      if (tp.huff && br->cut) {
        problem(probDataCut);
        return false;
      }
      if (id < 0 || id >= (long long)syms.size() || !syms[(size_t)id]) {
        problem(probSymbolID);
        return false;
      }
      long long ri = 0;
      if (tp.refine) {
        if (tp.huff) {
          ri = br->readBit();
        } else {
          decodeInt(*mq, tc->ri, ri);
        }
      }
      BitmapPtr ib = syms[(size_t)id];
      if (ri) {
        long long rdw, rdh, rdx, rdy;
        if (!getInt(tc->rdw, tp.rdw, rdw, oob) || oob || !getInt(tc->rdh, tp.rdh, rdh, oob) ||
            oob || !getInt(tc->rdx, tp.rdx, rdx, oob) || oob ||
            !getInt(tc->rdy, tp.rdy, rdy, oob) || oob) {
          return false;
        }
        RefineParams rp;
        long long gw = ib->w + rdw, gh = ib->h + rdh;
        if (gw < 0 || gh < 0 || !Bitmap::sizeOK(gw, gh)) {
          problem(probRegionTooLarge);
          return false;
        }
        rp.w = (int)gw;
        rp.h = (int)gh;
        rp.tmpl = tp.rtmpl;
        memcpy(rp.at, tp.rat, 4);
        rp.ref = ib.get();
        rp.dx = (rdw >> 1) + rdx;
        rp.dy = (rdh >> 1) + rdy;
        auto refined = std::make_shared<Bitmap>();
        if (tp.huff) {
          long long bmSize;
          if (tp.rsize->decode(*br, bmSize) <= 0) {
            problem(probHuffCode);
            return false;
          }
          br->align();
          size_t start = br->bytePos();
          size_t n = start >= br->len ? 0 : br->len - start;
          if (bmSize >= 0 && (unsigned long long)bmSize < n) {
            n = (size_t)bmSize;
          }
          MQDecoder rmq;
          rmq.init(br->p + (start < br->len ? start : br->len), n);
          decodeRefinement(rmq, tc->gr, rp, *refined);
          br->skipBytes(bmSize < 0 ? 0 : (size_t)bmSize);
        } else {
          decodeRefinement(*mq, tc->gr, rp, *refined);
        }
        ib = refined;
      }
      long long wi = ib->w, hi = ib->h;
      // The reference corner: 0 bottom left, 1 top left, 2 bottom right,
      // 3 top right.
      bool right = tp.refCorner == 2 || tp.refCorner == 3;
      bool bottom = tp.refCorner == 0 || tp.refCorner == 2;
      if (!tp.transposed) {
        if (right) {
          curS += wi - 1;
        }
      } else if (bottom) {
        curS += hi - 1;
      }
      long long s = curS;
      long long x, y;
      if (!tp.transposed) {
        x = right ? s - wi + 1 : s;
        y = bottom ? t - hi + 1 : t;
      } else {
        x = right ? t - wi + 1 : t;
        y = bottom ? s - hi + 1 : s;
      }
      if (!spend(((long long)ib->w + 1) * ib->h + symbolCost)) {
        return false;
      }
      compose(bm, *ib, x, y, tp.combOp);
      if (!tp.transposed) {
        if (!right) {
          curS += wi - 1;
        }
      } else if (!bottom) {
        curS += hi - 1;
      }
      ++nInst;
    }
  }
  return true;
}

bool Decoder::gatherSymbols(const std::vector<Guint> &refs, std::vector<BitmapPtr> &syms,
                            std::shared_ptr<SymbolDict> *last) {
  long long limit = symbolsMade * 4 > (1 << 20) ? symbolsMade * 4 : (1 << 20);
  for (Guint n : refs) {
    auto it = symbolDicts.find(n);
    if (it == symbolDicts.end()) {
      continue;
    }
    const std::vector<BitmapPtr> &ex = it->second->exported;
    if (symbolRefs + (long long)syms.size() + (long long)ex.size() > limit) {
      problem(probTooManySymbols);
      return false;
    }
    // Every region and dictionary makes its own list: each entry costs.
    if (!spend((long long)ex.size())) {
      return false;
    }
    syms.insert(syms.end(), ex.begin(), ex.end());
    if (last) {
      *last = it->second;
    }
  }
  return true;
}

static int ceilLog2(unsigned long long n) {
  int bits = 0;
  while (bits < 63 && (1ULL << bits) < n) {
    ++bits;
  }
  return bits;
}

// The custom tables among the segments referred to, in order.
void Decoder::userTables(const Segment &seg, std::vector<const HuffTable *> &out) {
  for (Guint n : seg.refs) {
    auto it = tables.find(n);
    if (it != tables.end()) {
      out.push_back(it->second.get());
    }
  }
}

// Picks the table a two-bit selector names among the standard ones given,
// or the next user table; null when there is none.
static const HuffTable *pickTable(int sel, const int *std, int nStd,
                                  const std::vector<const HuffTable *> &user, size_t &next) {
  if (sel < nStd && std[sel]) {
    return &standardTable(std[sel]);
  }
  if (sel == 3 || (nStd == 1 && sel == 1)) {
    return next < user.size() ? user[next++] : nullptr;
  }
  return nullptr;
}

void Decoder::doTextRegion(const Segment &seg) {
  ByteReader r(seg.data, seg.len);
  int w, h, op;
  long long x, y;
  if (!readRegionInfo(r, w, h, x, y, op)) {
    return;
  }
  int flags = (int)r.u16();
  TextParams tp;
  tp.w = w;
  tp.h = h;
  tp.huff = flags & 1;
  tp.refine = (flags >> 1) & 1;
  tp.logStrips = (flags >> 2) & 3;
  tp.refCorner = (flags >> 4) & 3;
  tp.transposed = (flags >> 6) & 1;
  tp.combOp = (flags >> 7) & 3;
  tp.defPixel = (flags >> 9) & 1;
  tp.dsOffset = (flags >> 10) & 0x1f;
  if (tp.dsOffset > 15) {
    tp.dsOffset -= 32;
  }
  tp.rtmpl = (flags >> 15) & 1;
  int hflags = tp.huff ? (int)r.u16() : 0;
  if (tp.refine && tp.rtmpl == 0) {
    for (int i = 0; i < 4; ++i) {
      tp.rat[i] = (signed char)r.s8();
    }
  }
  tp.numInstances = r.u32();
  if (r.cut) {
    problem(probDataCut);
    return;
  }
  // The symbols of the dictionaries referred to, in order.
  std::vector<BitmapPtr> syms;
  if (!gatherSymbols(seg.refs, syms, nullptr)) {
    return;
  }
  tp.syms = &syms;
  if (tp.numInstances > instanceBound(r.left())) {
    problem(probTooManyInstances);
    tp.numInstances = instanceBound(r.left());
  }
  Bitmap bm;
  if (tp.huff) {
    std::vector<const HuffTable *> user;
    userTables(seg, user);
    size_t next = 0;
    static const int fsStd[] = {6, 7}, dsStd[] = {8, 9, 10}, dtStd[] = {11, 12, 13},
                     rStd[] = {14, 15}, sizeStd[] = {1};
    tp.fs = pickTable(hflags & 3, fsStd, 2, user, next);
    tp.ds = pickTable((hflags >> 2) & 3, dsStd, 3, user, next);
    tp.dt = pickTable((hflags >> 4) & 3, dtStd, 3, user, next);
    tp.rdw = pickTable((hflags >> 6) & 3, rStd, 2, user, next);
    tp.rdh = pickTable((hflags >> 8) & 3, rStd, 2, user, next);
    tp.rdx = pickTable((hflags >> 10) & 3, rStd, 2, user, next);
    tp.rdy = pickTable((hflags >> 12) & 3, rStd, 2, user, next);
    tp.rsize = pickTable((hflags >> 14) & 1, sizeStd, 1, user, next);
    if (!tp.fs || !tp.ds || !tp.dt || !tp.rdw || !tp.rdh || !tp.rdx || !tp.rdy || !tp.rsize) {
      problem(probBadTable);
      return;
    }
    // The symbol ID code lengths, themselves run-length coded.
    BitReader br(r.p + r.pos, r.left());
    HuffTable runTable;
    for (int i = 0; i < 35; ++i) {
      runTable.lines.push_back({(int)br.readBits(4), 0, i, huffRange});
    }
    HuffTable symTable;
    if (!runTable.build() || br.cut) {
      problem(probBadTable);
      return;
    }
    std::vector<int> lens;
    while (lens.size() < syms.size()) {
      long long code;
      if (runTable.decode(br, code) <= 0) {
        problem(probBadTable);
        return;
      }
      long long rep = 0;
      int len = 0;
      if (code < 32) {
        lens.push_back((int)code);
        continue;
      }
      if (code == 32) {
        if (lens.empty()) {
          problem(probBadTable);
          return;
        }
        len = lens.back();
        rep = 3 + br.readBits(2);
      } else if (code == 33) {
        rep = 3 + br.readBits(3);
      } else {
        rep = 11 + br.readBits(7);
      }
      for (long long i = 0; i < rep && lens.size() < syms.size(); ++i) {
        lens.push_back(len);
      }
    }
    br.align();
    for (size_t i = 0; i < lens.size(); ++i) {
      symTable.lines.push_back({lens[i], 0, (long long)i, huffRange});
    }
    if (!symTable.build()) {
      problem(probBadTable);
      return;
    }
    tp.symCodes = &symTable;
    TextContexts tc;
    decodeText(tp, nullptr, &tc, &br, bm);
  } else {
    tp.symCodeLen = ceilLog2(syms.size());
    MQDecoder mq;
    mq.init(r.p + r.pos, r.left());
    TextContexts tc;
    tc.iaid.assign((size_t)2 << tp.symCodeLen, 0);
    decodeText(tp, &mq, &tc, nullptr, bm);
  }
  placeRegion(seg, bm, x, y, op);
}

// ---- Symbol dictionaries ----

void Decoder::doSymbolDict(const Segment &seg) {
  ByteReader r(seg.data, seg.len);
  int flags = (int)r.u16();
  bool huff = flags & 1, refAgg = (flags >> 1) & 1;
  int selDH = (flags >> 2) & 3, selDW = (flags >> 4) & 3, selBMSize = (flags >> 6) & 1,
      selAggInst = (flags >> 7) & 1;
  bool ctxUsed = (flags >> 8) & 1, ctxRetained = (flags >> 9) & 1;
  int tmpl = (flags >> 10) & 3, rtmpl = (flags >> 12) & 1;
  GenericParams gp;
  gp.tmpl = tmpl;
  if (!huff) {
    int n = tmpl == 0 ? 8 : 2;
    for (int i = 0; i < n; ++i) {
      gp.at[i] = (signed char)r.s8();
    }
  }
  signed char rat[4] = {-1, -1, -1, -1};
  if (refAgg && rtmpl == 0) {
    for (int i = 0; i < 4; ++i) {
      rat[i] = (signed char)r.s8();
    }
  }
  long long numEx = r.u32(), numNew = r.u32();
  if (r.cut) {
    problem(probDataCut);
    return;
  }
  std::vector<BitmapPtr> inSyms;
  std::shared_ptr<SymbolDict> lastRef;
  if (!gatherSymbols(seg.refs, inSyms, &lastRef)) {
    return;
  }
  // Every new symbol takes at least a bit (or a decision) of the data.
  long long bound = instanceBound(r.left());
  if (numNew > bound) {
    problem(probTooManySymbols);
    numNew = bound;
  }
  auto dict = std::make_shared<SymbolDict>();
  dict->tmpl = tmpl;
  dict->rtmpl = rtmpl;
  // Contexts, taken over from the last dictionary referred to when asked.
  if (ctxUsed && lastRef && lastRef->retained) {
    dict->gb = lastRef->gb;
    dict->gr = lastRef->gr;
    dict->dh = lastRef->dh;
    dict->dw = lastRef->dw;
    dict->ex = lastRef->ex;
    dict->ai = lastRef->ai;
    dict->text = std::make_shared<TextContexts>(*lastRef->text);
  } else {
    dict->gb.assign((size_t)1 << 16, 0);
    dict->gr.assign((size_t)1 << 13, 0);
    dict->text = std::make_shared<TextContexts>();
  }
  TextContexts &tc = *dict->text;
  long long totalSyms = (long long)inSyms.size() + numNew;
  int symCodeLen = ceilLog2((unsigned long long)totalSyms);
  if (symCodeLen > 30) {
    problem(probTooManySymbols);
    return;
  }
  if (tc.iaid.size() != ((size_t)2 << symCodeLen)) {
    tc.iaid.assign((size_t)2 << symCodeLen, 0);
  }
  tc.gr.swap(dict->gr);

  const HuffTable *tDH = nullptr, *tDW = nullptr, *tBMSize = nullptr, *tAggInst = nullptr;
  if (huff) {
    std::vector<const HuffTable *> user;
    userTables(seg, user);
    size_t next = 0;
    static const int dhStd[] = {4, 5}, dwStd[] = {2, 3}, oneStd[] = {1};
    tDH = pickTable(selDH, dhStd, 2, user, next);
    tDW = pickTable(selDW, dwStd, 2, user, next);
    tBMSize = pickTable(selBMSize, oneStd, 1, user, next);
    tAggInst = pickTable(selAggInst, oneStd, 1, user, next);
    if (!tDH || !tDW || !tBMSize || !tAggInst) {
      problem(probBadTable);
      return;
    }
  }

  const Guchar *data = r.p + r.pos;
  size_t dataLen = r.left();
  MQDecoder mq;
  BitReader br(data, dataLen);
  if (!huff) {
    mq.init(data, dataLen);
  }
  auto getInt = [&](IntContexts &ic, const HuffTable *t, long long &v, bool &oob) -> bool {
    oob = false;
    if (!huff) {
      oob = !decodeInt(mq, ic, v);
      return true;
    }
    int res = t->decode(br, v);
    if (res < 0) {
      problem(probHuffCode);
      return false;
    }
    oob = res == 0;
    return true;
  };

  std::vector<BitmapPtr> all = inSyms;
  all.reserve((size_t)totalSyms);
  std::vector<long long> widths;
  long long hcHeight = 0;
  long long decoded = 0;
  long long totalBytes = 0;
  bool failed = false;
  // Every height class takes at least a bit (or a decision) of the data.
  long long classesLeft = bound;
  while (decoded < numNew && !failed && classesLeft-- > 0) {
    long long dh, dw;
    bool oob;
    if (!spend(symbolCost) || !getInt(dict->dh, tDH, dh, oob) || oob) {
      failed = true;
      break;
    }
    hcHeight += dh;
    long long symWidth = 0, totWidth = 0;
    widths.clear();
    if (hcHeight < 0 || hcHeight > 0x7fffffff) {
      problem(probBadSymbolDict);
      failed = true;
      break;
    }
    for (;;) {
      if (!getInt(dict->dw, tDW, dw, oob)) {
        failed = true;
        break;
      }
      if (oob) {
        break;
      }
      if (decoded >= numNew) {
        problem(probBadSymbolDict);
        failed = true;
        break;
      }
      if (!spend(symbolCost)) {
        failed = true;
        break;
      }
      symWidth += dw;
      totWidth += symWidth;
      if (symWidth < 0 || !Bitmap::sizeOK(symWidth, hcHeight) ||
          !Bitmap::sizeOK(totWidth, hcHeight) ||
          (totalBytes += ((symWidth + 7) >> 3) * hcHeight) > maxBitmapBytes) {
        problem(probRegionTooLarge);
        failed = true;
        break;
      }
      if (!huff || refAgg) {
        auto sym = std::make_shared<Bitmap>();
        if (!refAgg) {
          gp.w = (int)symWidth;
          gp.h = (int)hcHeight;
          decodeGeneric(mq, dict->gb, gp, *sym);
        } else {
          long long nInst;
          if (!getInt(dict->ai, tAggInst, nInst, oob) || oob) {
            failed = true;
            break;
          }
          if (nInst == 1) {
            long long id, rdx, rdy;
            if (huff) {
              id = br.readBits(symCodeLen);
              if (standardTable(15).decode(br, rdx) <= 0 ||
                  standardTable(15).decode(br, rdy) <= 0) {
                problem(probHuffCode);
                failed = true;
                break;
              }
            } else {
              id = decodeIAID(mq, tc.iaid, symCodeLen);
              decodeInt(mq, tc.rdx, rdx);
              decodeInt(mq, tc.rdy, rdy);
            }
            if (id < 0 || id >= (long long)all.size()) {
              problem(probSymbolID);
              failed = true;
              break;
            }
            RefineParams rp;
            rp.w = (int)symWidth;
            rp.h = (int)hcHeight;
            rp.tmpl = rtmpl;
            memcpy(rp.at, rat, 4);
            rp.ref = all[(size_t)id].get();
            rp.dx = rdx;
            rp.dy = rdy;
            if (huff) {
              long long bmSize;
              if (standardTable(1).decode(br, bmSize) <= 0) {
                problem(probHuffCode);
                failed = true;
                break;
              }
              br.align();
              size_t start = br.bytePos() < dataLen ? br.bytePos() : dataLen;
              size_t n = dataLen - start;
              if ((unsigned long long)bmSize < n) {
                n = (size_t)bmSize;
              }
              MQDecoder rmq;
              rmq.init(data + start, n);
              decodeRefinement(rmq, tc.gr, rp, *sym);
              br.skipBytes((size_t)bmSize);
            } else {
              decodeRefinement(mq, tc.gr, rp, *sym);
            }
          } else {
            TextParams tp;
            tp.huff = huff;
            tp.refine = true;
            tp.w = (int)symWidth;
            tp.h = (int)hcHeight;
            tp.numInstances = nInst;
            if (nInst < 0 || nInst > instanceBound(dataLen)) {
              problem(probTooManyInstances);
              failed = true;
              break;
            }
            tp.rtmpl = rtmpl;
            memcpy(tp.rat, rat, 4);
            tp.syms = &all;
            tp.symCodeLen = symCodeLen;
            tp.fs = &standardTable(6);
            tp.ds = &standardTable(8);
            tp.dt = &standardTable(11);
            tp.rdw = tp.rdh = tp.rdx = tp.rdy = &standardTable(15);
            tp.rsize = &standardTable(1);
            if (!decodeText(tp, huff ? nullptr : &mq, &tc, huff ? &br : nullptr, *sym)) {
              failed = true;
              break;
            }
          }
        }
        all.push_back(sym);
      } else {
        widths.push_back(symWidth);
      }
      ++decoded;
    }
    if (failed) {
      break;
    }
    if (huff && !refAgg) {
      // The height class as one bitmap, split at the symbols' widths.
      long long bmSize;
      if (tBMSize->decode(br, bmSize) <= 0) {
        problem(probHuffCode);
        failed = true;
        break;
      }
      br.align();
      size_t start = br.bytePos() < dataLen ? br.bytePos() : dataLen;
      Bitmap coll;
      if (bmSize == 0) {
        coll.init((int)totWidth, (int)hcHeight, 0);
        size_t need = coll.data.size();
        if (need > dataLen - start) {
          problem(probDataCut);
          failed = true;
          break;
        }
        if (need) {
          memcpy(coll.data.data(), data + start, need);
        }
        br.skipBytes(need);
      } else {
        size_t n = dataLen - start;
        if ((unsigned long long)bmSize < n) {
          n = (size_t)bmSize;
        }
        decodeMMR(data + start, n, (int)totWidth, (int)hcHeight, coll, nullptr);
        br.skipBytes((size_t)bmSize);
      }
      // Splitting the class into its symbols visits each of its pixels (and
      // each row of each symbol) once.
      if (!spend((totWidth + (long long)widths.size()) * hcHeight)) {
        failed = true;
        break;
      }
      long long xOff = 0;
      for (long long sw : widths) {
        auto sym = std::make_shared<Bitmap>();
        sym->init((int)sw, (int)hcHeight, 0);
        for (int yy = 0; yy < hcHeight; ++yy) {
          for (int xx = 0; xx < sw; ++xx) {
            if (coll.get(xOff + xx, yy)) {
              sym->set(xx, yy);
            }
          }
        }
        xOff += sw;
        all.push_back(sym);
      }
    }
  }
  // Symbols not decoded are left empty, so that later references stay in
  // range.
  if ((long long)all.size() < totalSyms) {
    BitmapPtr empty = std::make_shared<Bitmap>();
    all.resize((size_t)totalSyms, empty);
  }
  // The exported symbols: runs of alternately not exported and exported.
  long long exIndex = 0;
  int curFlag = 0;
  long long nExported = 0;
  // Runs of 0 are allowed, but not two in a row but at the start.
  long long runsLeft = 2 * totalSyms + 2;
  while (exIndex < totalSyms && !failed && runsLeft-- > 0) {
    long long run;
    bool oob;
    // A run's integer costs as a symbol's does; runs of 0 can make as
    // many of them as there are symbols in the list, received ones included.
    if (!spend(symbolCost)) {
      break;
    }
    if (!getInt(dict->ex, huff ? &standardTable(1) : nullptr, run, oob) || oob || run < 0 ||
        run > totalSyms - exIndex) {
      problem(probBadSymbolDict);
      break;
    }
    if (curFlag) {
      for (long long i = 0; i < run; ++i) {
        dict->exported.push_back(all[(size_t)(exIndex + i)]);
      }
      nExported += run;
    }
    exIndex += run;
    curFlag ^= 1;
  }
  if (nExported != numEx) {
    problem(probExportCount);
  }
  symbolsMade += numNew;
  symbolRefs += (long long)dict->exported.size();
  tc.gr.swap(dict->gr);
  if (ctxRetained) {
    dict->retained = true;
  } else {
    dict->gb.clear();
    dict->gr.clear();
    dict->text.reset();
  }
  symbolDicts[seg.number] = dict;
}

// ---- Patterns and halftones ----

void Decoder::doPatternDict(const Segment &seg) {
  ByteReader r(seg.data, seg.len);
  int flags = r.byte();
  int pw = r.byte(), ph = r.byte();
  long long grayMax = r.u32();
  if (r.cut) {
    problem(probDataCut);
    return;
  }
  long long collW = (grayMax + 1) * pw;
  if (pw == 0 || ph == 0 || !Bitmap::sizeOK(collW, ph)) {
    problem(probRegionTooLarge);
    return;
  }
  GenericParams gp;
  gp.w = (int)collW;
  gp.h = ph;
  gp.mmr = flags & 1;
  gp.tmpl = (flags >> 1) & 3;
  signed char at[8] = {(signed char)-pw, 0, -3, -1, 2, -2, -2, -2};
  memcpy(gp.at, at, 8);
  Bitmap coll;
  if (gp.mmr) {
    decodeMMR(r.p + r.pos, r.left(), gp.w, gp.h, coll, nullptr);
  } else {
    MQDecoder mq;
    mq.init(r.p + r.pos, r.left());
    std::vector<Guchar> cx((size_t)1 << 16);
    decodeGeneric(mq, cx, gp, coll);
  }
  auto dict = std::make_shared<PatternDict>();
  dict->pw = pw;
  dict->ph = ph;
  // Halftones use 256 gray levels or fewer; 2^16 patterns keep each
  // pattern's own bookkeeping small against the data.
  long long numPats = grayMax + 1;
  if (numPats > 65536) {
    problem(probTooManyPatterns);
    numPats = 65536;
  }
  // Patterns that the budget cannot pay for stay blank, all one bitmap.
  BitmapPtr blank;
  for (long long g = 0; g < numPats; ++g) {
    if (blank || !spend(((long long)pw + 1) * ph)) {
      if (!blank) {
        auto b = std::make_shared<Bitmap>();
        b->init(pw, ph, 0);
        blank = b;
      }
      dict->patterns.push_back(blank);
      continue;
    }
    auto pat = std::make_shared<Bitmap>();
    pat->init(pw, ph, 0);
    for (int yy = 0; yy < ph; ++yy) {
      for (int xx = 0; xx < pw; ++xx) {
        if (coll.get(g * pw + xx, yy)) {
          pat->set(xx, yy);
        }
      }
    }
    dict->patterns.push_back(pat);
  }
  patternDicts[seg.number] = dict;
}

void Decoder::doHalftoneRegion(const Segment &seg) {
  ByteReader r(seg.data, seg.len);
  int w, h, op;
  long long x, y;
  if (!readRegionInfo(r, w, h, x, y, op)) {
    return;
  }
  int flags = r.byte();
  bool mmr = flags & 1;
  int tmpl = (flags >> 1) & 3;
  bool enableSkip = (flags >> 3) & 1;
  int combOp = (flags >> 4) & 7;
  int defPixel = (flags >> 7) & 1;
  long long gw = r.u32(), gh = r.u32();
  long long gx = (int)r.u32(), gy = (int)r.u32();
  long long rx = r.u16(), ry = r.u16();
  if (r.cut) {
    problem(probDataCut);
    return;
  }
  if (combOp > opReplace) {
    combOp = opOr;
  }
  const PatternDict *pd = nullptr;
  for (Guint n : seg.refs) {
    auto it = patternDicts.find(n);
    if (it != patternDicts.end()) {
      pd = it->second.get();
      break;
    }
  }
  if (!pd || pd->patterns.empty()) {
    problem(probMissingRef);
    return;
  }
  // The grid is decoded cell by cell, a bitplane per bit of a value: it
  // must be no larger than a bitmap the decoder would make.
  if (!Bitmap::sizeOK(gw, gh)) {
    problem(probRegionTooLarge);
    return;
  }
  // The region is cleared and drawn; the grid is visited cell by cell.
  if (!spend(((long long)w + 1) * h) || !spend((gw + 1) * gh)) {
    return;
  }
  Bitmap region;
  region.init(w, h, defPixel);
  int pw = pd->pw, ph = pd->ph;
  Bitmap skip;
  if (enableSkip) {
    skip.init((int)gw, (int)gh, 0);
    for (long long mg = 0; mg < gh; ++mg) {
      for (long long ng = 0; ng < gw; ++ng) {
        long long xx = (gx + mg * ry + ng * rx) >> 8;
        long long yy = (gy + mg * rx - ng * ry) >> 8;
        if (xx + pw <= 0 || xx >= w || yy + ph <= 0 || yy >= h) {
          skip.set((int)ng, (int)mg);
        }
      }
    }
  }
  int bpp = ceilLog2(pd->patterns.size());
  std::vector<Bitmap> planes((size_t)bpp);
  GenericParams gp;
  gp.w = (int)gw;
  gp.h = (int)gh;
  gp.tmpl = tmpl;
  signed char at[8] = {(signed char)(tmpl <= 1 ? 3 : 2), -1, -3, -1, 2, -2, -2, -2};
  memcpy(gp.at, at, 8);
  gp.skip = enableSkip ? &skip : nullptr;
  const Guchar *data = r.p + r.pos;
  size_t dataLen = r.left();
  MQDecoder mq;
  std::vector<Guchar> cx;
  if (!mmr) {
    mq.init(data, dataLen);
    cx.assign((size_t)1 << 16, 0);
  }
  size_t off = 0;
  for (int j = bpp - 1; j >= 0; --j) {
    if (mmr) {
      size_t used = 0;
      decodeMMR(data + off, dataLen - off, gp.w, gp.h, planes[(size_t)j], &used);
      off += used;
    } else {
      decodeGeneric(mq, cx, gp, planes[(size_t)j]);
    }
    if (j < bpp - 1) {
      // Gray code: each plane is coded against the one above it.
      std::vector<Guchar> &d = planes[(size_t)j].data;
      const std::vector<Guchar> &u = planes[(size_t)j + 1].data;
      for (size_t i = 0; i < d.size() && i < u.size(); ++i) {
        d[i] ^= u[i];
      }
    }
  }
  long long numPats = (long long)pd->patterns.size();
  bool spent = false;
  for (long long mg = 0; mg < gh && !spent; ++mg) {
    for (long long ng = 0; ng < gw; ++ng) {
      long long xx = (gx + mg * ry + ng * rx) >> 8;
      long long yy = (gy + mg * rx - ng * ry) >> 8;
      if (xx + pw <= 0 || xx >= w || yy + ph <= 0 || yy >= h) {
        continue;
      }
      long long g = 0;
      for (int j = 0; j < bpp; ++j) {
        g |= (long long)planes[(size_t)j].get(ng, mg) << j;
      }
      if (g >= numPats) {
        problem(probPattern);
        g = numPats - 1;
      }
      if (!spend(((long long)pw + 1) * ph)) {
        spent = true;
        break;
      }
      compose(region, *pd->patterns[(size_t)g], xx, yy, combOp);
    }
  }
  placeRegion(seg, region, x, y, op);
}

// ---- Custom Huffman tables ----

void Decoder::doTables(const Segment &seg) {
  ByteReader r(seg.data, seg.len);
  int flags = r.byte();
  long long low = (int)r.u32(), high = (int)r.u32();
  if (r.cut) {
    problem(probDataCut);
    return;
  }
  bool hasOOB = flags & 1;
  int ps = ((flags >> 1) & 7) + 1, rs = ((flags >> 4) & 7) + 1;
  BitReader br(r.p + r.pos, r.left());
  auto table = std::make_shared<HuffTable>();
  long long cur = low;
  // Each line takes at least ps + rs bits of the data.
  while (cur < high) {
    int prefLen = (int)br.readBits(ps);
    int rangeLen = (int)br.readBits(rs);
    if (br.cut || rangeLen > 32) {
      problem(probBadTable);
      return;
    }
    table->lines.push_back({prefLen, rangeLen, cur, huffRange});
    cur += 1LL << rangeLen;
  }
  table->lines.push_back({(int)br.readBits(ps), 32, low - 1, huffLower});
  table->lines.push_back({(int)br.readBits(ps), 32, high, huffUpper});
  if (hasOOB) {
    table->lines.push_back({(int)br.readBits(ps), 0, 0, huffOOB});
  }
  if (br.cut || !table->build()) {
    problem(probBadTable);
    return;
  }
  tables[seg.number] = table;
}

}  // namespace

// ---- The stream ----

JBIG2Stream::JBIG2Stream(Stream *strA, Object *globalsA)
    : FilterStream(strA), pageW(0), pageH(0) {
  if (globalsA && globalsA->isStream()) {
    globalsA->copy(&globals);
  } else {
    globals.initNull();
  }
}

JBIG2Stream::~JBIG2Stream() { globals.free(); }

static void readWhole(Stream *s, std::vector<Guchar> &buf) {
  buf.clear();
  Guchar chunk[4096];
  int n;
  while ((n = s->read(chunk, (int)sizeof(chunk))) > 0) {
    buf.insert(buf.end(), chunk, chunk + n);
  }
}

void JBIG2Stream::reset() {
  clearBuf();
  out.clear();
  pageW = pageH = 0;
  // The globals are read through first: streams of one file are read one
  // after the other, never interleaved.
  std::vector<Guchar> globalData;
  if (globals.isStream()) {
    Stream *g = globals.getStream();
    g->reset();
    readWhole(g, globalData);
  }
  str->reset();
  Decoder dec(str->getPos());
  if (globals.isStream()) {
    dec.run(globalData, true);
  }
  std::vector<Guchar> data;
  readWhole(str, data);
  dec.run(data, false);
  if (!dec.hasPage()) {
    return;
  }
  Bitmap &page = dec.page;
  pageW = page.w;
  pageH = page.h;
  out.swap(page.data);
  // 1 is white on the way out; the bits after a row's last pixel are 0.
  size_t stride = (size_t)(pageW + 7) >> 3;
  Guchar lastMask = (Guchar)(pageW & 7 ? 0xff << (8 - (pageW & 7)) : 0xff);
  for (size_t r = 0; r + stride <= out.size() && stride; r += stride) {
    Guchar *p = out.data() + r;
    for (size_t i = 0; i < stride; ++i) {
      p[i] = (Guchar)~p[i];
    }
    p[stride - 1] &= lastMask;
  }
  bufPtr = out.data();
  bufEnd = out.data() + out.size();
}
