// LZWStream: the LZWDecode filter. Rewrites PDF LZW codes (9 to 12 bits,
// most significant bit first, clear code 256, end code 257, EarlyChange 0
// or 1) into the Unix compress code layout (9 to 12 bits, least significant
// bit first, block mode, no end code) and decodes that layout in process.
// Owns its source.
#include "LZWStream.h"

#include <cstring>

#include "Error.h"
#include "GString.h"
#include "PredictorStream.h"

// EarlyChange only ever meets next-code values of 258 to 4098: any value
// beyond +-8192 acts as the bound does (the table is full at once, or the
// width never changes), and the bound keeps every sum far from overflow.
static const int earlyChangeBound = 8192;

// compress: the clear code, the first free code after a start, and the
// table size at 12 bits.
static const int zClear = 256;
static const int zFirst = 257;
static const int zTableSize = 4096;

LZWStream::LZWStream(Stream *strA, int earlyChange)
    : FilterStream(strA), front(gFalse), early(earlyChange), ready(gFalse), inputBuf(0),
      inputBits(0), inCodeBits(9), outCodeBits(9), nextCode(258), first(gTrue), pdfEnd(gTrue),
      group(), groupLen(0), groupPos(0), zBitBuf(0), zBitCount(0), zBitsSinceGroupStart(0),
      zCodeBits(9), zMaxCode(511), freeEnt(zFirst), oldCode(-1), finChar(0), zEnd(gTrue),
      prefix(), suffix(), stack(), buf(), outEnd(buf) {
  if (early > earlyChangeBound) {
    early = earlyChangeBound;
  } else if (early < -earlyChangeBound) {
    early = -earlyChangeBound;
  }
  for (int i = 0; i < 256; ++i) {
    suffix[i] = (Guchar)i;
  }
}

LZWStream::LZWStream(Stream *strA, int predictor, int columns, int colors, int bits, int earlyChange)
    : LZWStream(strA, earlyChange) {
  if (predictor != 1) {
    str = new PredictorStream(new LZWStream(strA, earlyChange), predictor, columns, colors, bits);
    front = gTrue;
  }
}

// Checks the whole code sequence first: damaged data reads as empty, so it
// must be known before a byte is handed out.
void LZWStream::reset() {
  clearBuf();
  if (front) {
    str->reset();
    return;
  }
  ready = gFalse;
  str->reset();
  start();
  CodeResult r;
  do {
    r = decodeCode(gFalse);
  } while (r == codeOutput);
  if (r == codeDamaged) {
    error(getPos(), "Bad LZW stream");
    return;
  }
  str->reset();
  start();
  ready = gTrue;
}

int LZWStream::refill(GBool advance) {
  if (front) {
    return advance ? str->getChar() : str->lookChar();
  }
  if (!decodeMore()) {
    return EOF;
  }
  if (advance) {
    return *bufPtr++;
  }
  lookPtr = bufPtr;
  return *bufPtr;
}

GString *LZWStream::getPSFilter(const char *indent) {
  GString *s = str->getPSFilter(indent);
  if (s) {
    s->append(indent)->append("/LZWDecode filter\n");
  }
  return s;
}

// Both sides back to the start of the data.
void LZWStream::start() {
  inputBuf = 0;
  inputBits = 0;
  inCodeBits = 9;
  outCodeBits = 9;
  nextCode = 258;
  first = gTrue;
  pdfEnd = gFalse;
  groupLen = groupPos = 0;
  zBitBuf = 0;
  zBitCount = 0;
  zBitsSinceGroupStart = 0;
  zCodeBits = 9;
  zMaxCode = (1 << zCodeBits) - 1;
  freeEnt = zFirst;
  oldCode = -1;
  finChar = 0;
  zEnd = gFalse;
}

// Decodes codes while a string of the longest length still fits.
GBool LZWStream::decodeMore() {
  clearBuf();
  if (!ready) {
    return gFalse;
  }
  outEnd = buf;
  while (!zEnd && (size_t)(outEnd - buf) + sizeof(stack) <= sizeof(buf)) {
    if (decodeCode(gTrue) != codeOutput) {
      zEnd = gTrue;
    }
  }
  bufPtr = buf;
  bufEnd = outEnd;
  return bufPtr < bufEnd;
}

// Reads compress codes up to one that gives a string, and (when expand is
// set) appends the string to the output buffer. A code that names an entry
// not yet made is damaged data; so is a first code that is no byte.
LZWStream::CodeResult LZWStream::decodeCode(GBool expand) {
  for (;;) {
    if (freeEnt > zMaxCode) {
      // The table has outgrown the width: the codes widen at the next group.
      alignZGroup();
      ++zCodeBits;
      zMaxCode = zCodeBits == 12 ? zTableSize : (1 << zCodeBits) - 1;
      continue;
    }
    int code = readZCode();
    if (code < 0) {
      return codeEnd;
    }
    if (oldCode == -1) {
      if (code >= 256) {
        return codeDamaged;
      }
      oldCode = finChar = code;
      if (expand) {
        *outEnd++ = (Guchar)code;
      }
      return codeOutput;
    }
    if (code == zClear) {
      // The rest of the group is filler; the table starts afresh (the entry
      // that the next code makes, 256, is never named).
      alignZGroup();
      freeEnt = zFirst - 1;
      zCodeBits = 9;
      zMaxCode = (1 << zCodeBits) - 1;
      continue;
    }
    int inCode = code;
    Guchar *sp = stack + sizeof(stack);
    if (code >= freeEnt) {
      if (code > freeEnt) {
        return codeDamaged;
      }
      // The entry being made: the previous string and its own first byte.
      *--sp = (Guchar)finChar;
      code = oldCode;
    }
    if (expand) {
      while (code >= 256) {
        *--sp = suffix[code];
        code = prefix[code];
      }
      finChar = suffix[code];
      *--sp = (Guchar)finChar;
      size_t n = stack + sizeof(stack) - sp;
      memcpy(outEnd, sp, n);
      outEnd += n;
    }
    if (freeEnt < zTableSize) {
      prefix[freeEnt] = (unsigned short)oldCode;
      suffix[freeEnt] = (Guchar)finChar;
      ++freeEnt;
    }
    oldCode = inCode;
    return codeOutput;
  }
}

// The next compress code of the current width, or -1 when no whole code is
// left.
int LZWStream::readZCode() {
  while (zBitCount < zCodeBits) {
    if (!pullZByte()) {
      return -1;
    }
  }
  int code = (int)(zBitBuf & ((1u << zCodeBits) - 1));
  zBitBuf >>= zCodeBits;
  zBitCount -= zCodeBits;
  zBitsSinceGroupStart += zCodeBits;
  return code;
}

// compress writes codes in groups of eight, as many bytes as the width: a
// change of width, and a clear code, skip to the end of the current group.
void LZWStream::alignZGroup() {
  unsigned long long groupBits = (unsigned long long)zCodeBits * 8;
  unsigned long long skip = (groupBits - zBitsSinceGroupStart % groupBits) % groupBits;
  while (skip > 0) {
    if (zBitCount == 0 && !pullZByte()) {
      break;
    }
    int k = skip < (unsigned long long)zBitCount ? (int)skip : zBitCount;
    zBitBuf >>= k;
    zBitCount -= k;
    skip -= k;
  }
  zBitsSinceGroupStart = 0;
}

// One byte of the rewritten data into the compress bit buffer.
GBool LZWStream::pullZByte() {
  if (groupPos >= groupLen && !translateGroup()) {
    return gFalse;
  }
  zBitBuf |= (unsigned long long)group[groupPos++] << zBitCount;
  zBitCount += 8;
  return gTrue;
}

// Rewrites the next group of up to eight PDF codes into compress codes.
// Both formats grow their code width as the table fills, but compress
// changes width only at the end of a group of eight codes (its decoder skips
// to the group's end when it widens, and after a clear code): the output is
// therefore made in groups of eight codes, and its width follows the
// input's after a group. False at the end of the data.
GBool LZWStream::translateGroup() {
  groupLen = groupPos = 0;
  if (pdfEnd) {
    return gFalse;
  }
  GBool clear = gFalse;
  int outBuf[8];
  int i;
  for (i = 0; i < 8; ++i) {
    int inCode;
    if (nextCode + early > 0x1001) {
      // The table is full: the data goes on as after a clear code. Right
      // after a clear the table cannot be full again; an EarlyChange large
      // enough to make it so would repeat clears without reading the
      // source, so the data ends there instead.
      if (first) {
        pdfEnd = gTrue;
        inCode = 0;
      } else {
        inCode = 256;
      }
    } else {
      do {
        inCode = getCode();
        if (inCode == EOF) {
          pdfEnd = gTrue;
          inCode = 0;
        }
      } while (first && inCode == 256);
    }

    // compress has no end code, so its first free code is 257.
    int outCode;
    if (inCode < 256) {
      outCode = inCode;
    } else if (inCode == 256) {
      outCode = 256;
      clear = gTrue;
    } else if (inCode == 257) {
      outCode = 0;
      pdfEnd = gTrue;
    } else {
      outCode = inCode - 1;
    }
    outBuf[i] = outCode;

    if (first) {
      first = gFalse;
    } else {
      ++nextCode;
    }
    if (nextCode + early == 0x200) {
      inCodeBits = 10;
    } else if (nextCode + early == 0x400) {
      inCodeBits = 11;
    } else if (nextCode + early == 0x800) {
      inCodeBits = 12;
    }

    if (pdfEnd) {
      break;
    }
    if (clear) {
      // The decoder skips the rest of the group after a clear code.
      for (int j = i + 1; j < 8; ++j) {
        outBuf[j] = 0;
      }
      i = 8;
      break;
    }
  }

  // The codes least significant bit first; the last byte takes the bits
  // left over. Eight codes fill exactly outCodeBits bytes. A code read at a
  // width above the output width (damaged data) spills its high bits into
  // the next code, as the rewriting has always done.
  unsigned int outData = 0;
  int outBits = 0;
  int j = 0;
  while (j < i || outBits > 0) {
    if (outBits < 8 && j < i) {
      outData |= (unsigned int)outBuf[j++] << outBits;
      outBits += outCodeBits;
    }
    group[groupLen++] = (Guchar)(outData & 0xff);
    outData >>= 8;
    outBits -= 8;
  }

  if (nextCode - 1 == 512 || nextCode - 1 == 1024 || nextCode - 1 == 2048 ||
      nextCode - 1 == 4096) {
    outCodeBits = inCodeBits;
  }

  if (clear) {
    inCodeBits = outCodeBits = 9;
    first = gTrue;
    nextCode = 258;
  }
  return groupLen > 0;
}

// The next code of the current input width, or -1 at the end of the source.
int LZWStream::getCode() {
  while (inputBits < inCodeBits) {
    int c = str->getChar();
    if (c == EOF) {
      return EOF;
    }
    inputBuf = (inputBuf << 8) | (c & 0xff);
    inputBits += 8;
  }
  int code = (int)((inputBuf >> (inputBits - inCodeBits)) & ((1u << inCodeBits) - 1));
  inputBits -= inCodeBits;
  return code;
}
