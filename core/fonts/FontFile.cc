// FontFile: the name and built-in encoding of a font program in memory.
// Type 1: the cleartext header of a PFA/PFB program (/FontName and the
// /Encoding array). CFF (Adobe Technical Note 5176): the Name INDEX, the
// first Top DICT, the charset and the encoding. Glyph outlines, private
// dictionaries and subroutines are never read. Every offset, count and SID
// is checked against the data and the tables before use.
#include "FontFile.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Error.h"
#include "Stream.h"
#include "gmem.h"

// The encodings a font program may name, over FontFileTables.cc.
FontEncoding type1StdEncoding(type1StdEncodingNames, 256);
FontEncoding type1ExpertEncoding(type1ExpertEncodingNames, 256);

// CFF real numbers: the character of each nibble (0xC is "e-", 0xF ends).
static const char nybChars[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                  '8', '9', '.', 'e', 'e', ' ', '-', '\0'};

FontFile::~FontFile() {}

//------------------------------------------------------------------------
// Type1FontFile
//------------------------------------------------------------------------

// Lines examined for /FontName and /Encoding, and lines of an encoding array.
#define type1MaxHeaderLines 100
#define type1MaxEncodingLines 300
// Bytes of a line that are examined.
#define type1MaxLineLen 255

// The start of the line after the one at p: a line ends at CR or LF, and
// every CR and LF after it is skipped. Null at the end of the data.
static const char *nextLine(const char *p, const char *end) {
  while (p < end && *p != '\r' && *p != '\n') {
    ++p;
  }
  while (p < end && (*p == '\r' || *p == '\n')) {
    ++p;
  }
  return p < end ? p : nullptr;
}

// Copies the line at p, without its line end and cut at type1MaxLineLen
// bytes, into buf (of type1MaxLineLen + 1 bytes).
static void copyLine(const char *p, const char *end, char *buf) {
  int n = 0;
  while (p + n < end && n < type1MaxLineLen && p[n] != '\r' && p[n] != '\n') {
    buf[n] = p[n];
    ++n;
  }
  buf[n] = '\0';
}

// Splits the next token off *s at any of the delimiter bytes; null when
// none is left.
static char *nextToken(char **s, const char *delims) {
  char *p = *s + strspn(*s, delims);
  if (!*p) {
    *s = p;
    return nullptr;
  }
  char *q = p + strcspn(p, delims);
  if (*q) {
    *q++ = '\0';
  }
  *s = q;
  return p;
}

// A decimal code at the start of s (optional sign, then digits), as in
// "dup 65 /A put"; false when s does not start with one.
static GBool parseCode(const char *s, int *code) {
  const char *p = s;
  if (*p == '-' || *p == '+') {
    ++p;
  }
  if (*p < '0' || *p > '9') {
    return gFalse;
  }
  long v = 0;
  while (*p >= '0' && *p <= '9' && v < 100000) {
    v = v * 10 + (*p++ - '0');
  }
  *code = (int)(s[0] == '-' ? -v : v);
  return gTrue;
}

static GBool lineStartsWith(const char *line, const char *end, const char *key) {
  size_t n = strlen(key);
  return (size_t)(end - line) >= n && !strncmp(line, key, n);
}

Type1FontFile::Type1FontFile(const char *file, int len) {
  fontName = nullptr;
  builtinEncoding = nullptr;
  ownsEncoding = gTrue;
  parse(file, len);
}

// The parser examines lines 0 to 398 at most (an encoding array found at
// line 99 runs for 300 lines from there), and of each its first 255 bytes.
// Those lines are copied as the parser sees them: each cut at 255 bytes
// and ended by one LF, the run of CR and LF bytes after it being one line
// end already. A program that starts with a line end starts with an empty
// line, as it does in memory.
#define type1MaxLines (type1MaxHeaderLines + type1MaxEncodingLines)

// A bound given to a stream reader, within 0..maxProgramBytes.
static int programBound(long long maxBytes) {
  return maxBytes >= 0 && maxBytes < FontFile::maxProgramBytes ? (int)maxBytes
                                                                : FontFile::maxProgramBytes;
}

Type1FontFile::Type1FontFile(Stream *str, long long maxBytes) {
  const int bound = programBound(maxBytes);
  fontName = nullptr;
  builtinEncoding = nullptr;
  ownsEncoding = gTrue;
  char *buf = (char *)gmalloc(type1MaxLines * (type1MaxLineLen + 1));
  int n = 0, lines = 0, lineLen = 0;
  GBool inLineEnd = gFalse;
  long long scanned = 0;
  int c;
  while (lines < type1MaxLines && (c = str->getChar()) != EOF) {
    if (++scanned > bound) {
      error(-1, "Font program too large: only its first %d bytes are read", bound);
      break;
    }
    if (c == '\r' || c == '\n') {
      if (!inLineEnd) {
        buf[n++] = '\n';
        ++lines;
        lineLen = 0;
        inLineEnd = gTrue;
      }
    } else {
      inLineEnd = gFalse;
      if (lineLen < type1MaxLineLen) {
        buf[n++] = (char)c;
        ++lineLen;
      }
    }
  }
  parse(buf, n);
  gfree(buf);
}

void Type1FontFile::parse(const char *file, int len) {
  if (!file || len <= 0) {
    return;
  }
  const char *end = file + len;
  char buf[type1MaxLineLen + 1];
  const char *line = file;
  for (int i = 0; line && i < type1MaxHeaderLines && !builtinEncoding; ++i) {
    if (lineStartsWith(line, end, "/FontName")) {
      // Only the line's first 255 bytes are looked at, so a longer
      // name is cut there, because no line is examined beyond that limit.
      copyLine(line, end, buf);
      char *p = strchr(buf + 9, '/');
      if (p) {
        ++p;
        char *tok = nextToken(&p, " \t\r\n");
        if (tok) {
          gfree(fontName);
          fontName = copyString(tok);
        }
      }
    } else if (lineStartsWith(line, end, "/Encoding StandardEncoding def")) {
      builtinEncoding = type1StdEncoding.copy();
    } else if (lineStartsWith(line, end, "/Encoding 256 array")) {
      builtinEncoding = new FontEncoding();
      for (int j = 0; line && j < type1MaxEncodingLines; ++j) {
        copyLine(line, end, buf);
        char *p = buf;
        char *tok = nextToken(&p, " \t");
        if (tok && !strcmp(tok, "dup")) {
          int code;
          char *codeTok = nextToken(&p, " \t");
          if (codeTok && parseCode(codeTok, &code) && code >= 0 && code < 256) {
            char *nameTok = nextToken(&p, " \t");
            if (nameTok && nameTok[0] == '/') {
              builtinEncoding->addChar(code, copyString(nameTok + 1));
            }
          }
        } else {
          char *next = nextToken(&p, " \t\r\n");
          if (next && !strcmp(next, "def")) {
            break;
          }
        }
        line = nextLine(line, end);
      }
      break;
    }
    line = nextLine(line, end);
  }
}

Type1FontFile::~Type1FontFile() {
  gfree(fontName);
  if (ownsEncoding) {
    delete builtinEncoding;
  }
}

FontEncoding *Type1FontFile::getEncoding(GBool taken) {
  if (taken) {
    ownsEncoding = gFalse;
  }
  return builtinEncoding;
}

//------------------------------------------------------------------------
// Type1CFontFile
//------------------------------------------------------------------------

// Longest name or string taken from the program.
#define type1CMaxString 255
// Operands held by the DICT parser.
#define type1CMaxOperands 48

namespace {

// A bounds-checked view of the program's bytes: all of them in memory, or
// those of a stream pulled as the reader asks for them. Of a stream, the
// first maxHeld bytes are kept; bytes beyond are only counted,
// and asking for them is reported once. A program is taken to end short of
// the 32-bit limit, as offsets and sizes are ints.
class CFFData {
public:
  CFFData(const Guchar *dataA, int lenA)
      : data(dataA), held(lenA), seen(lenA), maxHeld(lenA), str(nullptr), buf(nullptr),
        bufSize(0), atEnd(gTrue), reported(gFalse) {}
  CFFData(Stream *strA, int maxHeldA)
      : data(nullptr), held(0), seen(0), maxHeld(maxHeldA), str(strA), buf(nullptr), bufSize(0),
        atEnd(gFalse), reported(gFalse) {}
  ~CFFData() { gfree(buf); }
  CFFData(const CFFData &) = delete;
  CFFData &operator=(const CFFData &) = delete;

  // Whether the program is at least n bytes long.
  GBool reaches(long long n) {
    pullTo(n);
    return n <= seen;
  }

  // Whether the bytes [pos, end) are inside the program and kept, so that
  // data may be read there.
  GBool holds(long long pos, long long end) {
    if (pos < 0 || end < pos || !reaches(end)) {
      return gFalse;
    }
    if (end > held) {
      if (!reported) {
        error(-1, "Font program too large: only its first %d bytes are read", maxHeld);
        reported = gTrue;
      }
      return gFalse;
    }
    return gTrue;
  }

  // The n bytes (1-4) at pos as a big-endian unsigned value; false when
  // they are not all inside the data.
  GBool getWord(long long pos, int n, Guint *val) {
    if (n < 1 || n > 4 || !holds(pos, pos + n)) {
      return gFalse;
    }
    Guint v = 0;
    for (int i = 0; i < n; ++i) {
      v = (v << 8) | data[pos + i];
    }
    *val = v;
    return gTrue;
  }

  const Guchar *data;  // the bytes kept, [0, held)
  long long held;

private:
  // Reads on until the program's first n bytes have been seen, or its end.
  void pullTo(long long n) {
    static const long long maxLen = INT_MAX - 2 * 4096;
    if (n > maxLen) {
      n = maxLen;
    }
    while (!atEnd && seen < n) {
      if (seen < maxHeld) {
        if (seen == bufSize) {
          long long size = bufSize ? 2 * bufSize : 65536;
          if (size > maxHeld) {
            size = maxHeld;
          }
          buf = (Guchar *)grealloc(buf, (int)size);
          bufSize = size;
          data = buf;
        }
        int c = str->getChar();
        if (c == EOF) {
          atEnd = gTrue;
        } else {
          buf[seen++] = (Guchar)c;
          held = seen;
        }
      } else if (str->getChar() == EOF) {
        atEnd = gTrue;
      } else {
        ++seen;
      }
    }
  }

  long long seen;  // bytes of the program read so far
  int maxHeld;     // bytes kept at most
  Stream *str;     // or null
  Guchar *buf;     // owned, of bufSize bytes
  long long bufSize;
  GBool atEnd;
  GBool reported;
};

// One INDEX: count, then entry i spanning [start(i), start(i + 1)).
struct CFFIndex {
  int pos;       // of the count
  int count;
  int offSize;
  int dataBase;  // the byte before the data: offsets start at 1
  int end;       // first byte after the INDEX
};

// Reads the INDEX at pos; false when its header, offsets or data do not lie
// inside the data.
GBool readIndex(CFFData &d, long long pos, CFFIndex *idx) {
  Guint count, offSize, last;
  if (!d.getWord(pos, 2, &count)) {
    return gFalse;
  }
  idx->pos = (int)pos;
  idx->count = (int)count;
  if (count == 0) {
    // An empty INDEX is the count alone.
    idx->offSize = 0;
    idx->dataBase = (int)pos + 1;
    idx->end = (int)pos + 2;
    return gTrue;
  }
  if (!d.getWord(pos + 2, 1, &offSize) || offSize < 1 || offSize > 4) {
    return gFalse;
  }
  long long offsets = pos + 3;
  long long dataBase = offsets + (long long)(count + 1) * offSize - 1;
  // The data itself need not be kept: only where it ends matters.
  if (!d.getWord(offsets + (long long)count * offSize, (int)offSize, &last) ||
      !d.reaches(dataBase + last)) {
    return gFalse;
  }
  idx->offSize = (int)offSize;
  idx->dataBase = (int)dataBase;
  idx->end = (int)(dataBase + last);
  return gTrue;
}

// The bounds of entry i; false when i is no entry or its offsets are
// out of order or outside the data.
GBool getIndexEntry(CFFData &d, const CFFIndex &idx, int i, int *start, int *end) {
  Guint off0, off1;
  if (i < 0 || i >= idx.count) {
    return gFalse;
  }
  long long offsets = (long long)idx.pos + 3;
  if (!d.getWord(offsets + (long long)i * idx.offSize, idx.offSize, &off0) ||
      !d.getWord(offsets + (long long)(i + 1) * idx.offSize, idx.offSize, &off1)) {
    return gFalse;
  }
  long long s = (long long)idx.dataBase + off0;
  long long e = (long long)idx.dataBase + off1;
  if (off0 < 1 || s > e || !d.holds(s, e)) {
    return gFalse;
  }
  *start = (int)s;
  *end = (int)e;
  return gTrue;
}

// A copy of the bytes [start, end), at most type1CMaxString of them.
char *copyBytes(const CFFData &d, int start, int end) {
  int n = end - start;
  if (n > type1CMaxString) {
    n = type1CMaxString;
  }
  char *s = (char *)gmalloc(n + 1);
  memcpy(s, d.data + start, n);
  s[n] = '\0';
  return s;
}

// One DICT operand starting at *pos (before end); advances *pos. False when
// the operand runs past end.
GBool getNum(const CFFData &d, int *pos, int end, double *val) {
  int p = *pos;
  int b0 = d.data[p++];
  if (b0 == 28) {
    if (p + 2 > end) {
      return gFalse;
    }
    *val = (d.data[p] << 8) | d.data[p + 1];
    p += 2;
  } else if (b0 == 29) {
    if (p + 4 > end) {
      return gFalse;
    }
    Guint v = ((Guint)d.data[p] << 24) | ((Guint)d.data[p + 1] << 16) |
              ((Guint)d.data[p + 2] << 8) | d.data[p + 3];
    *val = (double)(int)v;
    p += 4;
  } else if (b0 == 30) {
    char buf[65];
    int n = 0;
    GBool done = gFalse;
    while (!done) {
      if (p >= end) {
        return gFalse;
      }
      int byte = d.data[p++];
      for (int k = 0; k < 2 && !done; ++k) {
        int nyb = k == 0 ? byte >> 4 : byte & 0x0f;
        if (nyb == 0xf) {
          done = gTrue;
        } else if (n < 64) {
          buf[n++] = nybChars[nyb];
          if (nyb == 0xc && n < 64) {
            buf[n++] = '-';
          }
        }
      }
    }
    buf[n] = '\0';
    *val = atof(buf);
  } else if (b0 >= 32 && b0 <= 246) {
    *val = b0 - 139;
  } else if (b0 >= 247 && b0 <= 250) {
    if (p >= end) {
      return gFalse;
    }
    *val = (b0 - 247) * 256 + d.data[p++] + 108;
  } else {
    if (p >= end) {
      return gFalse;
    }
    *val = -(b0 - 251) * 256 - d.data[p++] - 108;
  }
  *pos = p;
  return gTrue;
}

// An offset operand; -1 for a value that is no offset inside a file.
int toOffset(double v) {
  return (v >= 0 && v < 2147483647.0) ? (int)v : -1;
}

}  // namespace

// The name of SID sid (newly allocated), or null when the SID is neither a
// standard string nor an entry of the String INDEX.
static char *getString(CFFData &d, const CFFIndex *strings, long long sid) {
  if (sid < 0) {
    return nullptr;
  }
  if (sid < type1CNumStdStrings) {
    return copyString(type1CStdStrings[sid]);
  }
  int start, end;
  if (!strings || sid - type1CNumStdStrings >= strings->count ||
      !getIndexEntry(d, *strings, (int)(sid - type1CNumStdStrings), &start, &end)) {
    return nullptr;
  }
  return copyBytes(d, start, end);
}

// The offsets that the first Top DICT gives; 0 where it gives none.
struct CFFTopDict {
  int charsetOffset = 0;
  int encodingOffset = 0;
  int charStringsOffset = 0;
};

// Top DICT, the bytes [start, end): only charset (15), Encoding (16) and
// CharStrings (17) matter. An offset operator without operands changes
// nothing: there is no value to take.
static CFFTopDict readTopDict(const CFFData &d, int start, int end) {
  CFFTopDict top;
  double ops[type1CMaxOperands];
  int nOps = 0;
  for (int pos = start; pos < end;) {
    int b0 = d.data[pos];
    if (b0 == 28 || b0 == 29 || b0 == 30 || b0 >= 32) {
      double v;
      if (!getNum(d, &pos, end, &v)) {
        break;
      }
      if (nOps < type1CMaxOperands) {
        ops[nOps++] = v;
      }
      continue;
    }
    int op = b0;
    ++pos;
    if (b0 == 12) {
      if (pos >= end) {
        break;
      }
      op = 0x0c00 + d.data[pos++];
    }
    if (nOps > 0) {
      if (op == 15) {
        top.charsetOffset = toOffset(ops[0]);
      } else if (op == 16) {
        top.encodingOffset = toOffset(ops[0]);
      } else if (op == 17) {
        top.charStringsOffset = toOffset(ops[0]);
      }
    }
    nOps = 0;
  }
  return top;
}

// Charset: the SID of each of the nGlyphs glyphs (an array the caller frees
// with gfree), -1 where a glyph has none: glyphs beyond a predefined charset
// or a truncated custom one have no SID and so no name, as nothing is known
// of them.
static int *readCharset(CFFData &d, int charsetOffset, int nGlyphs) {
  int *charset = (int *)gmalloc((nGlyphs > 0 ? nGlyphs : 1) * (int)sizeof(int));
  for (int g = 0; g < nGlyphs; ++g) {
    charset[g] = -1;
  }
  if (nGlyphs > 0) {
    charset[0] = 0;
  }
  if (charsetOffset >= 0 && charsetOffset <= 2) {
    const Gushort *table = charsetOffset == 0   ? type1CISOAdobeCharset
                           : charsetOffset == 1 ? type1CExpertCharset
                                                : type1CExpertSubsetCharset;
    int tableLen = charsetOffset == 0 ? 229 : charsetOffset == 1 ? 166 : 87;
    for (int g = 0; g < nGlyphs && g < tableLen; ++g) {
      charset[g] = table[g];
    }
    return charset;
  }
  Guint format, v, nLeft;
  long long pos = charsetOffset;
  if (!d.getWord(pos++, 1, &format)) {
    return charset;
  }
  if (format == 0) {
    for (int g = 1; g < nGlyphs && d.getWord(pos, 2, &v); ++g, pos += 2) {
      charset[g] = (int)v;
    }
  } else if (format == 1 || format == 2) {
    int nLeftSize = format == 1 ? 1 : 2;
    int g = 1;
    while (g < nGlyphs && d.getWord(pos, 2, &v) && d.getWord(pos + 2, nLeftSize, &nLeft)) {
      pos += 2 + nLeftSize;
      for (Guint k = 0; k <= nLeft && g < nGlyphs; ++k) {
        charset[g++] = (int)(v + k);
      }
    }
  }
  return charset;
}

// A custom encoding at encodingOffset: code to glyph (through charset to
// SIDs and their names), then supplements of code to SID. An encoding
// format other than 0 and 1 gives no codes: its layout is unknown.
static FontEncoding *readEncoding(CFFData &d, int encodingOffset, const int *charset,
                                  int nGlyphs, const CFFIndex *stringIndex) {
  FontEncoding *enc = new FontEncoding();
  Guint format, n, code, first, nLeft, sid;
  long long pos = encodingOffset;
  if (!d.getWord(pos++, 1, &format)) {
    return enc;
  }
  if ((format & 0x7f) == 0) {
    if (d.getWord(pos++, 1, &n)) {
      for (Guint i = 0; i < n && (int)i + 1 < nGlyphs && d.getWord(pos + i, 1, &code); ++i) {
        char *glyph = getString(d, stringIndex, charset[i + 1]);
        if (glyph) {
          enc->addChar((int)code, glyph);
        }
      }
      pos += n;
    }
  } else if ((format & 0x7f) == 1) {
    if (d.getWord(pos++, 1, &n)) {
      int g = 1;
      for (Guint i = 0; i < n; ++i, pos += 2) {
        if (!d.getWord(pos, 1, &first) || !d.getWord(pos + 1, 1, &nLeft)) {
          break;
        }
        for (Guint k = 0; k <= nLeft && g < nGlyphs; ++k, ++g) {
          char *glyph = first + k < 256 ? getString(d, stringIndex, charset[g]) : nullptr;
          if (glyph) {
            enc->addChar((int)(first + k), glyph);
          }
        }
      }
    }
  } else {
    return enc;
  }
  if ((format & 0x80) && d.getWord(pos++, 1, &n)) {
    for (Guint i = 0; i < n; ++i, pos += 3) {
      if (!d.getWord(pos, 1, &code) || !d.getWord(pos + 1, 2, &sid)) {
        break;
      }
      char *glyph = getString(d, stringIndex, sid);
      if (glyph) {
        enc->addChar((int)code, glyph);
      }
    }
  }
  return enc;
}

// The name and encoding of the program in d.
static void readCFF(CFFData &d, char **fontName, FontEncoding **builtinEncoding) {
  // Header, then the Name INDEX: the font's name is its first entry.
  Guint hdrSize;
  CFFIndex names, topDicts, strings;
  int start, end;
  if (!d.getWord(2, 1, &hdrSize) || !readIndex(d, hdrSize, &names)) {
    return;
  }
  if (getIndexEntry(d, names, 0, &start, &end)) {
    *fontName = copyBytes(d, start, end);
  }

  // Top DICT INDEX: the first DICT gives the offsets of the other tables.
  if (!readIndex(d, names.end, &topDicts) || !getIndexEntry(d, topDicts, 0, &start, &end)) {
    return;
  }
  CFFTopDict top = readTopDict(d, start, end);

  // A String INDEX that does not lie inside the data leaves only the
  // standard strings: the SIDs below 391 need no INDEX.
  const CFFIndex *stringIndex = readIndex(d, topDicts.end, &strings) ? &strings : nullptr;

  // A CharStrings INDEX that does not lie inside the data counts as no
  // glyphs: the number of glyphs bounds every later table.
  CFFIndex charStrings;
  int nGlyphs = readIndex(d, top.charStringsOffset, &charStrings) ? charStrings.count : 0;

  // Encoding: the predefined ones need neither glyphs nor charset.
  if (top.encodingOffset == 0) {
    *builtinEncoding = type1StdEncoding.copy();
  } else if (top.encodingOffset == 1) {
    *builtinEncoding = type1ExpertEncoding.copy();
  } else {
    int *charset = readCharset(d, top.charsetOffset, nGlyphs);
    *builtinEncoding = readEncoding(d, top.encodingOffset, charset, nGlyphs, stringIndex);
    gfree(charset);
  }
}

Type1CFontFile::Type1CFontFile(const char *file, int len) {
  fontName = nullptr;
  builtinEncoding = nullptr;
  ownsEncoding = gTrue;
  if (!file || len <= 0) {
    return;
  }
  CFFData d((const Guchar *)file, len);
  readCFF(d, &fontName, &builtinEncoding);
}

Type1CFontFile::Type1CFontFile(Stream *str, long long maxBytes) {
  fontName = nullptr;
  builtinEncoding = nullptr;
  ownsEncoding = gTrue;
  CFFData d(str, programBound(maxBytes));
  readCFF(d, &fontName, &builtinEncoding);
}

Type1CFontFile::~Type1CFontFile() {
  gfree(fontName);
  if (ownsEncoding) {
    delete builtinEncoding;
  }
}

FontEncoding *Type1CFontFile::getEncoding(GBool taken) {
  if (taken) {
    ownsEncoding = gFalse;
  }
  return builtinEncoding;
}
