// FlateStream: the FlateDecode filter. Inflates zlib-wrapped deflate data
// (RFC 1950 header; RFC 1951 stored, fixed-code and dynamic-code blocks).
// Preset dictionaries are refused and the Adler-32 checksum is not read.
// Owns its source stream.
//
// Over a FileStream, or decoders that read one, decoding runs ahead of the
// reader in batches, but what a reader can see is that of a decoder that
// decodes one symbol whenever its output is used up: the same bytes, every
// message at the same moment, and getPos() at the same source position
// (worked out by replaying the batch when asked). A decoder below is read
// ahead too, its positions logged and its messages held until the bytes that
// raised them are used. Over any other source it is such a decoder.
#include "FlateStream.h"

#include <cstring>

#include "Error.h"
#include "PredictorStream.h"
#include "gmem.h"

// ---- Tables ----

// RFC 1951 3.2.7: the order in which code length code lengths are stored
static const int codeLenCodeMap[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15};

struct FlateDecode {
  int bits;  // extra bits
  int first; // base value
};

// RFC 1951 3.2.5: extra bits and base length of literal/length symbols
// 257-285; 286 and 287 (which no encoder uses) copy nothing.
static const FlateDecode lengthDecode[31] = {
    {0, 3},   {0, 4},   {0, 5},   {0, 6},   {0, 7},   {0, 8},   {0, 9},   {0, 10},
    {1, 11},  {1, 13},  {1, 15},  {1, 17},  {2, 19},  {2, 23},  {2, 27},  {2, 31},
    {3, 35},  {3, 43},  {3, 51},  {3, 59},  {4, 67},  {4, 83},  {4, 99},  {4, 115},
    {5, 131}, {5, 163}, {5, 195}, {5, 227}, {0, 258}, {0, 0},   {0, 0}};

// RFC 1951 3.2.5: extra bits and base distance of distance symbols 0-29
static const FlateDecode distDecode[30] = {
    {0, 1},     {0, 2},     {0, 3},      {0, 4},      {1, 5},      {1, 7},
    {2, 9},     {2, 13},    {3, 17},     {3, 25},     {4, 33},     {4, 49},
    {5, 65},    {5, 97},    {6, 129},    {6, 193},    {7, 257},    {7, 385},
    {8, 513},   {8, 769},   {9, 1025},   {9, 1537},   {10, 2049},  {10, 3073},
    {11, 4097}, {11, 6145}, {12, 8193},  {12, 12289}, {13, 16385}, {13, 24577}};

// Window layout: the history a match may reach back into (the largest
// distance is 32768), the area that a batch fills, and room for the last
// match of a batch plus the 8-byte overrun of its copy.
static const int flateHistory = 32768;
static const int flateArea = 65536;
static const int flateWindowSize = flateHistory + flateArea + 258 + 16;
// A stored block is copied in pieces of at most this many bytes.
static const int flateStoredPiece = 32768;
// Input read ahead from a FileStream, and the level below which it is
// topped up before a batch.
static const int flateInSize = 16384;
static const int flateInLow = 4096;

static const int lookupMask = (1 << flateLookupBits) - 1;

// Bit state of a batch, kept in locals while it runs.
struct FlateFastState {
  unsigned long long bits;
  int bitCount;
  int inIdx;
  int out;      // window index of the next output byte
  int symStart; // window index where the last decoded symbol's output began
};

static inline unsigned long long load64le(const Guchar *p) {
  unsigned long long v;
  memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

// The len-bit code value whose bits are read least significant first.
static inline int reverseBits(int code, int len) {
  int r = 0;
  for (int i = 0; i < len; ++i) {
    r = (r << 1) | ((code >> i) & 1);
  }
  return r;
}

// Copies a match of len bytes from dist bytes back. 8-byte pieces never
// overlap when dist >= 8; the last may run up to 7 bytes past the match,
// into window space not yet written. A shorter distance repeats its bytes
// one at a time.
static inline void copyMatch(Guchar *dst, int dist, int len) {
  const Guchar *src = dst - dist;
  if (dist >= 8) {
    Guchar *end = dst + len;
    do {
      memcpy(dst, src, 8);
      dst += 8;
      src += 8;
    } while (dst < end);
  } else if (dist == 1) {
    memset(dst, *src, len);
  } else {
    for (int k = 0; k < len; ++k) {
      dst[k] = src[k];
    }
  }
}

// ---- FlateHuffmanTab ----

void FlateHuffmanTab::build(const Guchar *lengths, int n) {
  if (n == builtN && !memcmp(lengths, builtLengths, n)) {
    return;
  }
  builtN = n;
  memcpy(builtLengths, lengths, n);
  int len, i;

  for (len = 0; len < 16; ++len) {
    count[len] = 0;
  }
  for (i = 0; i < n; ++i) {
    ++count[lengths[i]];
  }
  start[0] = 0;
  for (len = 1; len <= 16; ++len) {
    start[len] = start[len - 1] + count[len - 1];
  }
  // RFC 1951 3.2.2, with unused symbols (length 0) not counted.
  int code = 0;
  firstCode[0] = 0;
  for (len = 1; len < 16; ++len) {
    code = (code + (len > 1 ? count[len - 1] : 0)) << 1;
    firstCode[len] = code;
  }
  int next[16];
  for (len = 0; len < 16; ++len) {
    next[len] = start[len];
  }
  for (i = 0; i < n; ++i) {
    values[next[lengths[i]]++] = (Gushort)i;
  }

  // Longest lengths first, so that where an over-subscribed set gives a
  // bit pattern several codes, the shortest one is left in the table.
  // When no code is longer than some p < flateLookupBits bits, an entry
  // depends on its low p bits only: the first 2^p entries are filled and
  // then copied up.
  int p = flateLookupBits;
  while (p > 0 && !count[p]) {
    --p;
  }
  if (p < flateLookupBits) {
    for (len = flateLookupBits + 1; len < 16; ++len) {
      if (count[len]) {
        p = flateLookupBits;
        break;
      }
    }
  }
  int fill = 1 << p;
  memset(lookup, 0, fill * sizeof(lookup[0]));
  for (len = p; len >= 1; --len) {
    for (i = 0; i < count[len]; ++i) {
      code = firstCode[len] + i;
      if (code >= (1 << len)) {
        break;
      }
      Gushort entry = (Gushort)((values[start[len] + i] << 4) | len);
      for (int idx = reverseBits(code, len); idx < fill; idx += 1 << len) {
        lookup[idx] = entry;
      }
    }
  }
  for (; fill <= lookupMask; fill *= 2) {
    memcpy(lookup + fill, lookup, fill * sizeof(lookup[0]));
  }
}

int FlateHuffmanTab::decode(Guint bits, int avail, int *len) const {
  int entry = lookup[bits & lookupMask];
  if (entry) {
    if ((entry & 15) > avail) {
      return -1;
    }
    *len = entry & 15;
    return entry >> 4;
  }
  if (avail <= flateLookupBits) {
    return -1;
  }
  int maxLen = avail < 15 ? avail : 15;
  int code = 0;
  for (int l = 1; l <= maxLen; ++l) {
    code = (code << 1) | ((bits >> (l - 1)) & 1);
    if (l > flateLookupBits && code >= firstCode[l] && code < firstCode[l] + count[l]) {
      *len = l;
      return values[start[l] + code - firstCode[l]];
    }
  }
  return -1;
}

int FlateHuffmanTab::decodeLong(Guint bits) const {
  int len;
  int sym = decode(bits, 15, &len);
  return sym < 0 ? 0 : (sym << 4) | len;
}

// ---- FlateStream ----

FlateStream::FlateStream(Stream *strA)
    : FilterStream(strA), window(nullptr), wr(0), front(gFalse), bitBuf(0), bitCount(0),
      fileStr(nullptr), decoderSource(gFalse), ahead(gFalse), inPos(nullptr), posBase(0), hold(nullptr), posEOF(0), eofUsed(gFalse),
      inBuf(nullptr),
      inIdx(0), inLen(0), inBase(0), pos0(0), srcEOF(gFalse), fixedLoaded(gFalse),
      compressedBlock(gFalse), storedLeft(0), endOfBlock(gTrue), noMoreBlocks(gTrue),
      batchActive(gFalse), batchOut(0), batchBits(0), batchBitCount(0), batchInIdx(0),
      replayFrom(0), replayTo(0), replayBits(0), replayBitCount(0), replayInIdx(0) {}

FlateStream::FlateStream(Stream *strA, int predictor, int columns, int colors, int bits)
    : FlateStream(strA) {
  if (predictor != 1) {
    str = new PredictorStream(new FlateStream(strA), predictor, columns, colors, bits);
    front = gTrue;
  }
}

FlateStream::~FlateStream() {
  gfree(window);
  gfree(inBuf);
  gfree(inPos);
  delete hold;
}

void FlateStream::reset() {
  str->reset();
  if (front) {
    return;
  }
  // Until the header has been accepted the stream is empty.
  endOfBlock = noMoreBlocks = gTrue;

  // Reading ahead is safe over a FileStream and over decoders that read
  // one (their positions are logged and their messages held), not over a
  // SubStream, which reads on in a content stream after the data.
  fileStr = dynamic_cast<FileStream *>(str);
  decoderSource = !fileStr && dynamic_cast<FileStream *>(str->getBaseStream()) != nullptr;
  ahead = fileStr || decoderSource;
  if (!window) {
    window = (Guchar *)gmalloc(flateWindowSize);
  }
  // A distance reaching back before the first byte of the data
  // copies zero bytes, because the window holds nothing else there.
  memset(window, 0, flateHistory);
  wr = flateHistory;
  bufPtr = bufEnd = window + wr;
  lookPtr = nullptr;
  if (ahead && !inBuf) {
    inBuf = (Guchar *)gmalloc(flateInSize);
  }
  if (decoderSource && !inPos) {
    inPos = (int *)gmalloc(flateInSize * (int)sizeof(int));
  }
  if (decoderSource && !hold) {
    hold = new ErrorHold();
  }
  if (hold) {
    hold->clear();
  }
  inIdx = inLen = 0;
  inBase = 0;
  pos0 = posBase = str->getPos();
  eofUsed = gFalse;
  srcEOF = gFalse;
  bitBuf = 0;
  bitCount = 0;
  batchActive = gFalse;
  fixedLoaded = gFalse;

  int cmf = getSrcByte();
  int flg = getSrcByte();
  if (cmf == EOF || flg == EOF) {
    return;
  }
  if ((cmf & 0x0f) != 0x08) {
    error(getPos(), "Unknown compression method in flate stream");
    return;
  }
  if (((cmf << 8) + flg) % 31 != 0) {
    error(getPos(), "Bad FCHECK in flate stream");
    return;
  }
  if (flg & 0x20) {
    error(getPos(), "FDICT bit set in flate stream");
    return;
  }
  compressedBlock = gFalse;
  endOfBlock = gTrue;
  noMoreBlocks = gFalse;
}

int FlateStream::refill(GBool advance) {
  if (front) {
    return advance ? str->getChar() : str->lookChar();
  }
  if (!decodeMore()) {
    return EOF;
  }
  int c = *bufPtr;
  if (advance) {
    ++bufPtr;
  } else {
    lookPtr = bufPtr;
  }
  if (hasHeld()) {
    releaseDue();
  }
  return c;
}

GBool FlateStream::hasHeld() const { return hold && !hold->isEmpty(); }

// Lets out the source's messages raised by the bytes that one-symbol-at-a-
// time decoding would have read by now.
void FlateStream::releaseDue() {
  hold->release(bytewiseInputUsed());
  setOutEnd();
}

// While source messages are held, every byte goes through the slow path,
// which lets them out when they are due.
void FlateStream::setOutEnd() { bufEnd = hasHeld() ? window : window + wr; }

// Decodes until there is output to hand out or the data has ended.
GBool FlateStream::decodeMore() {
  while (bufPtr >= window + wr) {
    if (endOfBlock && noMoreBlocks) {
      setOutEnd();
      return gFalse;
    }
    readSome();
  }
  setOutEnd();
  return gTrue;
}

// Decodes the next piece of output: a batch of symbols, one symbol, or one
// piece of a stored block. Called only when all output has been handed out.
void FlateStream::readSome() {
  batchActive = gFalse;
  if (hasHeld()) {
    hold->release(inBase + inIdx);
  }
  if (endOfBlock && !startBlock()) {
    return;
  }
  if (wr > flateHistory + flateArea - flateStoredPiece) {
    memmove(window, window + wr - flateHistory, flateHistory);
    wr = flateHistory;
    bufPtr = window + wr;
    lookPtr = nullptr;
  }
  if (!compressedBlock) {
    readStored();
    return;
  }
  if (ahead) {
    if (inLen - inIdx < flateInLow) {
      fillInput();
    }
    FlateFastState st = {bitBuf, bitCount, inIdx, wr, wr};
    decodeFast<false>(&st, flateHistory + flateArea);
    if (st.out > wr) {
      batchActive = gTrue;
      batchOut = wr;
      batchBits = bitBuf;
      batchBitCount = bitCount;
      batchInIdx = inIdx;
      replayFrom = replayTo = 0;
      wr = st.out;
    }
    // Whole bytes in the bit buffer go back to the input, so that only the
    // bits of a partly used byte stay there.
    inIdx = st.inIdx - (st.bitCount >> 3);
    bitCount = st.bitCount & 7;
    bitBuf = st.bits & ((1ULL << bitCount) - 1);
    if (batchActive) {
      return;
    }
  }
  decodeSymbol();
}

// Reads a block header; false (after its message) ends the data.
GBool FlateStream::startBlock() {
  int blockHdr = getCodeWord(3);
  if (blockHdr < 0) {
    goto err;
  }
  if (blockHdr & 1) {
    noMoreBlocks = gTrue;
  }
  switch (blockHdr >> 1) {
  case 0: {
    compressedBlock = gFalse;
    // A stored block starts on a byte boundary: the rest of this byte is
    // padding.
    bitBuf = 0;
    bitCount = 0;
    int c1 = getSrcByte();
    int c2 = getSrcByte();
    int c3 = getSrcByte();
    int c4 = getSrcByte();
    if (c1 == EOF || c2 == EOF || c3 == EOF || c4 == EOF) {
      goto err;
    }
    storedLeft = c1 | (c2 << 8);
    if ((c3 | (c4 << 8)) != (storedLeft ^ 0xffff)) {
      error(getPos(), "Bad uncompressed block length in flate stream");
    }
    break;
  }
  case 1:
    compressedBlock = gTrue;
    loadFixedCodes();
    break;
  case 2:
    compressedBlock = gTrue;
    if (!readDynamicCodes()) {
      goto err;
    }
    break;
  default:
    goto err;
  }
  endOfBlock = gFalse;
  return gTrue;

err:
  error(getPos(), "Bad block header in flate stream");
  endOfBlock = noMoreBlocks = gTrue;
  return gFalse;
}

void FlateStream::loadFixedCodes() {
  if (fixedLoaded) {
    return;
  }
  Guchar lengths[288];
  int i;
  for (i = 0; i < 144; ++i) {
    lengths[i] = 8;
  }
  for (; i < 256; ++i) {
    lengths[i] = 9;
  }
  for (; i < 280; ++i) {
    lengths[i] = 7;
  }
  for (; i < 288; ++i) {
    lengths[i] = 8;
  }
  litCodeTab.build(lengths, 288);
  for (i = 0; i < 30; ++i) {
    lengths[i] = 5;
  }
  distCodeTab.build(lengths, 30);
  fixedLoaded = gTrue;
}

GBool FlateStream::readDynamicCodes() {
  fixedLoaded = gFalse;
  int numLitCodes = getCodeWord(5);
  int numDistCodes = getCodeWord(5);
  int numCodeLenCodes = getCodeWord(4);
  if (numLitCodes < 0 || numDistCodes < 0 || numCodeLenCodes < 0) {
    goto err;
  }
  numLitCodes += 257;
  numDistCodes += 1;
  numCodeLenCodes += 4;
  if (numLitCodes > 288 || numDistCodes > 30 || numCodeLenCodes > 19) {
    goto err;
  }
  {
    Guchar codeLenLengths[19];
    memset(codeLenLengths, 0, sizeof(codeLenLengths));
    for (int i = 0; i < numCodeLenCodes; ++i) {
      int len = getCodeWord(3);
      if (len < 0) {
        goto err;
      }
      codeLenLengths[codeLenCodeMap[i]] = (Guchar)len;
    }
    codeLenCodeTab.build(codeLenLengths, 19);

    // Literal/length lengths, then distance lengths; a repeat may cross
    // from the first into the second.
    Guchar lengths[288 + 30];
    int total = numLitCodes + numDistCodes;
    int prev = 0;
    int i = 0;
    while (i < total) {
      int code = getHuffmanCodeWord(&codeLenCodeTab);
      if (code < 0) {
        goto err;
      }
      if (code < 16) {
        lengths[i++] = (Guchar)code;
        prev = code;
        continue;
      }
      int repeat, value;
      if (code == 16) {
        repeat = getCodeWord(2);
        repeat = repeat < 0 ? -1 : repeat + 3;
        value = prev;
      } else if (code == 17) {
        repeat = getCodeWord(3);
        repeat = repeat < 0 ? -1 : repeat + 3;
        value = prev = 0;
      } else {
        repeat = getCodeWord(7);
        repeat = repeat < 0 ? -1 : repeat + 11;
        value = prev = 0;
      }
      // A repeat that runs past the last length rejects the table,
      // because the header is corrupt and nothing may be written beyond it.
      if (repeat < 0 || i + repeat > total) {
        goto err;
      }
      memset(lengths + i, value, repeat);
      i += repeat;
    }
    litCodeTab.build(lengths, numLitCodes);
    distCodeTab.build(lengths + numLitCodes, numDistCodes);
  }
  return gTrue;

err:
  error(getPos(), "Bad dynamic code table in flate stream");
  return gFalse;
}

// Copies the next piece of a stored block into the window.
void FlateStream::readStored() {
  int n = storedLeft < flateStoredPiece ? storedLeft : flateStoredPiece;
  int got = readSrc(window + wr, n);
  wr += got;
  if (got < n) {
    endOfBlock = noMoreBlocks = gTrue;
    return;
  }
  storedLeft -= n;
  if (storedLeft == 0) {
    endOfBlock = gTrue;
  }
}

// Decodes one symbol of a compressed block, reading no more input than the
// symbol needs. Every message that a compressed block can give comes from
// here.
void FlateStream::decodeSymbol() {
  int code = getHuffmanCodeWord(&litCodeTab);
  if (code >= 0 && code < 256) {
    window[wr++] = (Guchar)code;
    return;
  }
  if (code == 256) {
    endOfBlock = gTrue;
    return;
  }
  if (code > 256) {
    const FlateDecode &ld = lengthDecode[code - 257];
    int len = ld.bits > 0 ? getCodeWord(ld.bits) : 0;
    int distCode = len >= 0 ? getHuffmanCodeWord(&distCodeTab) : -1;
    if (distCode >= 0) {
      len += ld.first;
      const FlateDecode &dd = distDecode[distCode];
      int dist = dd.bits > 0 ? getCodeWord(dd.bits) : 0;
      if (dist >= 0) {
        dist += dd.first;
        if (len > 0) {
          copyMatch(window + wr, dist, len);
        }
        wr += len;
        return;
      }
    }
  }
  error(getPos(), "Unexpected end of file in flate stream");
  endOfBlock = noMoreBlocks = gTrue;
}

// Decodes symbols from the input buffer while st->out < limit and enough
// input remains for any symbol. Stops before the end of the
// block, a symbol 286 or 287, and any code that does not decode: those are
// left to decodeSymbol(), so that their effects and messages come when a
// reader asks for the next byte. countOnly replays a batch without writing
// (for getPos()); it decodes exactly the same symbols.
template <bool countOnly> void FlateStream::decodeFast(FlateFastState *st, int limit) {
  unsigned long long b = st->bits;
  int n = st->bitCount;
  int ii = st->inIdx;
  int out = st->out;
  int symStart = st->symStart;
  // A symbol is decoded only while at least 16 input bytes lie beyond those
  // used so far (ceil(bits used / 8) = ii - n / 8): enough for the 8-byte
  // refill. The test depends on what has been used, not on how the bits
  // were fetched, so a replay stops at the same symbols as the batch.
  const int inLim = inLen - 16;
  const Gushort *litLookup = litCodeTab.lookup;
  const Gushort *distLookup = distCodeTab.lookup;
  const Guchar *in = inBuf;
  Guchar *win = window;

  while (out < limit && ii - (n >> 3) <= inLim) {
    // Refill to at least 56 bits; a symbol with its extra bits uses 48 at
    // most.
    b |= load64le(in + ii) << n;
    ii += (63 - n) >> 3;
    n |= 56;

    int entry = litLookup[b & lookupMask];
    if (!entry && !(entry = litCodeTab.decodeLong((Guint)b))) {
      break;
    }
    int sym = entry >> 4;
    if (sym < 256) {
      b >>= entry & 15;
      n -= entry & 15;
      if (!countOnly) {
        win[out] = (Guchar)sym;
      }
      symStart = out++;
      // At least 41 bits are left: enough for a second literal (a code in
      // the table) without refilling.
      entry = litLookup[b & lookupMask];
      if (entry && entry < (256 << 4) && out < limit && ii - (n >> 3) <= inLim) {
        b >>= entry & 15;
        n -= entry & 15;
        if (!countOnly) {
          win[out] = (Guchar)(entry >> 4);
        }
        symStart = out++;
      }
      continue;
    }
    if (sym == 256 || sym > 285) {
      break;
    }
    unsigned long long bb = b >> (entry & 15);
    int nn = n - (entry & 15);
    const FlateDecode &ld = lengthDecode[sym - 257];
    int len = ld.first + (int)(bb & ((1U << ld.bits) - 1));
    bb >>= ld.bits;
    nn -= ld.bits;

    entry = distLookup[bb & lookupMask];
    if (!entry && !(entry = distCodeTab.decodeLong((Guint)bb))) {
      break;
    }
    const FlateDecode &dd = distDecode[entry >> 4];
    bb >>= entry & 15;
    nn -= entry & 15;
    int dist = dd.first + (int)(bb & ((1U << dd.bits) - 1));
    b = bb >> dd.bits;
    n = nn - dd.bits;

    if (!countOnly) {
      copyMatch(win + out, dist, len);
    }
    symStart = out;
    out += len;
  }
  st->bits = b;
  st->bitCount = n;
  st->inIdx = ii;
  st->out = out;
  st->symStart = symStart;
}

// Bit-by-bit decoding as far as the bits already read allow; a byte is read
// only when no code of the bits so far matches.
int FlateStream::getHuffmanCodeWord(const FlateHuffmanTab *tab) {
  for (;;) {
    int len;
    int sym = tab->decode((Guint)bitBuf, bitCount, &len);
    if (sym >= 0) {
      bitBuf >>= len;
      bitCount -= len;
      return sym;
    }
    if (bitCount >= 15) {
      error(getPos(), "Bad code (%04x) in flate stream", reverseBits((int)(bitBuf & 0x7fff), 15));
      return -1;
    }
    int c = getSrcByte();
    if (c == EOF) {
      return -1;
    }
    bitBuf |= (unsigned long long)c << bitCount;
    bitCount += 8;
  }
}

int FlateStream::getCodeWord(int bits) {
  while (bitCount < bits) {
    int c = getSrcByte();
    if (c == EOF) {
      return -1;
    }
    bitBuf |= (unsigned long long)c << bitCount;
    bitCount += 8;
  }
  int code = (int)(bitBuf & ((1U << bits) - 1));
  bitBuf >>= bits;
  bitCount -= bits;
  return code;
}

// ---- Source input ----

// Read ahead, a byte lets out the source's messages that reading it raised;
// at the end, those raised by the read that found the end.
int FlateStream::getSrcByte() {
  if (!ahead) {
    return str->getChar();
  }
  if (inIdx >= inLen) {
    fillInput();
    if (inIdx >= inLen) {
      eofUsed = gTrue;
      if (hasHeld()) {
        hold->release(inBase + inLen + 1);
      }
      return EOF;
    }
  }
  int c = inBuf[inIdx++];
  if (hasHeld()) {
    hold->release(inBase + inIdx);
  }
  return c;
}

// Reads up to n bytes into dst; fewer only at the end of the source.
int FlateStream::readSrc(Guchar *dst, int n) {
  int got = 0;
  if (!ahead) {
    int c;
    while (got < n && (c = str->getChar()) != EOF) {
      dst[got++] = (Guchar)c;
    }
    return got;
  }
  if (decoderSource) {
    while (got < n) {
      if (inIdx >= inLen) {
        fillInput();
        if (inIdx >= inLen) {
          break;
        }
      }
      int k = inLen - inIdx < n - got ? inLen - inIdx : n - got;
      memcpy(dst + got, inBuf + inIdx, k);
      inIdx += k;
      got += k;
    }
    if (got < n) {
      eofUsed = gTrue;
    }
    if (hasHeld()) {
      hold->release(inBase + inIdx + (got < n ? 1 : 0));
    }
    return got;
  }
  got = inLen - inIdx < n ? inLen - inIdx : n;
  memcpy(dst, inBuf + inIdx, got);
  inIdx += got;
  if (got < n && !srcEOF) {
    // The buffer is used up: the rest comes straight from the file.
    inBase += inLen;
    inIdx = inLen = 0;
    int k = fileStr->read(dst + got, n - got);
    inBase += k;
    srcEOF = got + k < n;
    got += k;
  }
  return got;
}

// Drops the used bytes of inBuf and reads ahead until it is full.
void FlateStream::fillInput() {
  if (srcEOF) {
    return;
  }
  if (inIdx > 0) {
    memmove(inBuf, inBuf + inIdx, inLen - inIdx);
    if (decoderSource) {
      posBase = inPos[inIdx - 1];
      memmove(inPos, inPos + inIdx, (inLen - inIdx) * sizeof(int));
    }
    inBase += inIdx;
    inLen -= inIdx;
    inIdx = 0;
  }
  if (decoderSource) {
    // A decoder below at its end stays there, silently.
    ErrorHold *saved = errHold;
    errHold = hold;
    while (inLen < flateInSize) {
      hold->setTag(inBase + inLen);
      int c = str->getChar();
      if (c == EOF) {
        srcEOF = gTrue;
        posEOF = str->getPos();
        break;
      }
      inBuf[inLen] = (Guchar)c;
      inPos[inLen++] = str->getPos();
    }
    errHold = saved;
    return;
  }
  int want = flateInSize - inLen;
  int got = fileStr->read(inBuf + inLen, want);
  inLen += got;
  srcEOF = got < want;
}

// ---- Position ----

// Straight from a FileStream the position is its start plus the bytes that
// one-symbol-at-a-time decoding would have taken; over a decoder it is the
// decoder's position logged after that many bytes (or after the read that
// found the end, once decoding has asked for a byte past it).
int FlateStream::getPos() {
  if (front) {
    return str->getPos();
  }
  if (fileStr) {
    return pos0 + (int)bytewiseInputUsed();
  }
  if (decoderSource) {
    long long used = bytewiseInputUsed();
    if (eofUsed && used == inBase + inLen) {
      return posEOF;
    }
    return used > inBase ? inPos[used - 1 - inBase] : posBase;
  }
  return str->getPos();
}

// Source bytes that one-symbol-at-a-time decoding would have read by now.
// Inside a batch that is the input of the symbol that produced the last
// byte handed out (or the byte just looked at), found by replaying the
// batch from its start; the cursor makes a series of calls cost one replay.
long long FlateStream::bytewiseInputUsed() {
  int rd = (int)(bufPtr - window);
  if (!batchActive || rd >= wr) {
    return inBase + inIdx;
  }
  int target = lookPtr == bufPtr ? rd : rd - 1;
  if (target < batchOut) {
    return inBase + batchInIdx;
  }
  FlateFastState st;
  if (replayTo > replayFrom && target >= replayFrom) {
    if (target < replayTo) {
      return inBase + replayInIdx - (replayBitCount >> 3);
    }
    st = {replayBits, replayBitCount, replayInIdx, replayTo, replayFrom};
  } else {
    st = {batchBits, batchBitCount, batchInIdx, batchOut, batchOut};
  }
  decodeFast<true>(&st, target + 1);
  replayBits = st.bits;
  replayBitCount = st.bitCount;
  replayInIdx = st.inIdx;
  replayFrom = st.symStart;
  replayTo = st.out;
  return inBase + st.inIdx - (st.bitCount >> 3);
}
