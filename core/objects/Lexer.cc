#include "Lexer.h"

#include <cstring>

#include "Error.h"
#include "gconvert.h"

// Bytes that end a name or a command: tab, LF, CR, blank and the PDF
// delimiters % ( ) / < > [ ] { }. Form feed, vertical tab and the zero byte
// do not; bytes of 128 and above never do.
static const char endOfNameChars[128] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0,  // 0x00
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x10
    1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1,  // 0x20  ' ' % ( ) /
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0,  // 0x30  < >
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x40
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0,  // 0x50  [ ]
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x60
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0,  // 0x70  { }
};

// c is a byte (0..255) or -1.
static inline GBool continuesName(int c) { return c >= 128 || (c >= 0 && !endOfNameChars[c]); }

static inline GBool isDigit(int c) { return c >= '0' && c <= '9'; }

// The commands of content streams and of the file syntax. A command token
// spelled like one of them points at this table instead of a copy of its
// own, so that reading an operator allocates nothing.
static const char *const commandNames[] = {
    "\"",  "'",   "B",   "B*",  "BDC", "BI",  "BMC", "BT",  "BX",  "CS",  "DP",  "Do",  "EI",
    "EMC", "ET",  "EX",  "F",   "G",   "ID",  "J",   "K",   "M",   "MP",  "Q",   "RG",  "S",
    "SC",  "SCN", "T*",  "TD",  "TJ",  "TL",  "Tc",  "Td",  "Tf",  "Tj",  "Tm",  "Tr",  "Ts",
    "Tw",  "Tz",  "W",   "W*",  "b",   "b*",  "c",   "cm",  "cs",  "d",   "d0",  "d1",  "f",
    "f*",  "g",   "gs",  "h",   "i",   "j",   "k",   "l",   "m",   "n",   "q",   "re",  "rg",
    "ri",  "s",   "sc",  "scn", "sh",  "v",   "w",   "y",   "R",   "obj", "endobj", "stream",
    "endstream", "xref", "trailer", "startxref"};

// Open addressing over a hash of the spelling; 256 slots for 81 names.
static const int commandSlots = 256;

static unsigned commandHash(const char *s, int n) {
  unsigned h = (unsigned)n;
  for (int i = 0; i < n; ++i) {
    h = h * 31 + (unsigned char)s[i];
  }
  return h & (commandSlots - 1);
}

// The slots: each name with its length.
struct CommandSlot {
  const char *name;  // null: empty slot
  int length;
};

static const CommandSlot *commandTable() {
  static CommandSlot table[commandSlots];
  static bool built = false;
  if (!built) {
    for (const char *name : commandNames) {
      int n = (int)strlen(name);
      unsigned h = commandHash(name, n);
      while (table[h].name && strcmp(table[h].name, name)) {
        h = (h + 1) & (commandSlots - 1);
      }
      table[h].name = name;
      table[h].length = n;
    }
    built = true;
  }
  return table;
}

// The table's copy of the command s (n bytes, n < 16), or null.
static const char *findCommandName(const char *s, int n) {
  const CommandSlot *table = commandTable();
  for (unsigned h = commandHash(s, n); table[h].name; h = (h + 1) & (commandSlots - 1)) {
    // The token may hold zero bytes: lengths first, then the bytes.
    if (table[h].length == n) {
      int i = 0;
      while (i < n && table[h].name[i] == s[i]) {
        ++i;
      }
      if (i == n) {
        return table[h].name;
      }
    }
  }
  return nullptr;
}

const char *const *Lexer::getCommandNames(int *n) {
  *n = (int)(sizeof(commandNames) / sizeof(commandNames[0]));
  return commandNames;
}

Lexer::Lexer(Stream *str) : strPtr(0), freeArray(gTrue), curStream(nullptr) {
  Object obj;
  streams = new Array();
  streams->add(obj.initStream(str));
  openCurrent();
}

Lexer::Lexer(Object *obj) : strPtr(0), curStream(nullptr) {
  if (obj->isArray()) {
    streams = obj->getArray();
    freeArray = gFalse;
  } else {
    streams = new Array();
    freeArray = gTrue;
    if (obj->isStream()) {
      Object copy;
      streams->add(obj->copy(&copy));
    }
  }
  openCurrent();
}

Lexer::~Lexer() {
  for (int i = 0; i < numSpareStrings; ++i) {
    delete spareStrings[i];
  }
  curStr.free();
  if (freeArray) {
    delete streams;
  }
}

// Makes element strPtr (or the first stream after it) current and resets it.
void Lexer::openCurrent() {
  while (strPtr < streams->getLength()) {
    streams->get(strPtr, &curStr);
    if (curStr.isStream()) {
      curStream = curStr.getStream();
      curStream->reset();
      return;
    }
    // An element that is not a stream is skipped, because reading it
    // as one would crash; content-stream callers report such elements.
    curStr.free();
    ++strPtr;
  }
  curStream = nullptr;
}

// Called when the current stream (if any) has answered -1.
int Lexer::nextStreamChar(GBool advance) {
  while (curStream) {
    curStr.free();
    curStream = nullptr;
    ++strPtr;
    openCurrent();
    if (curStream) {
      int c = advance ? curStream->getChar() : curStream->lookChar();
      if (c != EOF) {
        return c;
      }
    }
  }
  return EOF;
}

void Lexer::skipToNextLine() {
  for (;;) {
    int c = getChar();
    if (c == EOF || c == '\n') {
      return;
    }
    if (c == '\r') {
      if (lookChar() == '\n') {
        getChar();
      }
      return;
    }
  }
}

Object *Lexer::getObj(Object *obj) {
  int c;
  GBool comment = gFalse;
  for (;;) {
    if ((c = getChar()) == EOF) {
      return obj->initEOF();
    }
    if (comment) {
      if (c == '\r' || c == '\n') {
        comment = gFalse;
      }
    } else if (c == '%') {
      comment = gTrue;
    } else if (!isSpace(c)) {
      break;
    }
  }

  switch (c) {
  case '0': case '1': case '2': case '3': case '4':
  case '5': case '6': case '7': case '8': case '9':
  case '-': case '.':
    return getNumber(c, obj);
  case '(':
    return getString(obj);
  case '/':
    return getName(obj);
  case '<':
    if (lookChar() == '<') {
      getChar();
      return obj->initCmdShared("<<");
    }
    return getHexString(obj);
  case '>':
    if (lookChar() == '>') {
      getChar();
      return obj->initCmdShared(">>");
    }
    error(getPos(), "Illegal character '>'");
    return obj->initError();
  case '[':
    return obj->initCmdShared("[");
  case ']':
    return obj->initCmdShared("]");
  case ')':
  case '{':
  case '}':
    error(getPos(), "Illegal character '%c'", c);
    return obj->initError();
  default:
    return getCommand(c, obj);
  }
}

// No exponent and no '+': "1e5" is the integer 1 and the command e5. The
// integer part wraps modulo 2^32 (kept unsigned so that wrapping is defined).
Object *Lexer::getNumber(int c, Object *obj) {
  GBool neg = gFalse;
  unsigned int xi = 0;
  GBool real = gFalse;
  if (c == '-') {
    neg = gTrue;
  } else if (c == '.') {
    real = gTrue;
  } else {
    xi = (unsigned int)(c - '0');
  }
  if (!real) {
    for (;;) {
      c = lookChar();
      if (isDigit(c)) {
        getChar();
        xi = xi * 10u + (unsigned int)(c - '0');
      } else if (c == '.') {
        getChar();
        real = gTrue;
        break;
      } else {
        break;
      }
    }
    if (!real) {
      return obj->initInt((int)(neg ? 0u - xi : xi));
    }
  }
  double xf = (double)(int)xi;
  double scale = 0.1;
  while (isDigit(c = lookChar())) {
    getChar();
    xf = xf + scale * (c - '0');
    scale *= 0.1;
  }
  return obj->initReal(neg ? -xf : xf);
}

// The first n bytes of tokBuf appended to s; a new string when s is null.
GString *Lexer::appendToken(GString *s, int n) {
  if (!s) {
    s = newString();
  }
  return s->append(tokBuf, n);
}

// Recycled strings are kept while they are small (1 KiB of buffer at most),
// 32 of them, so that what a lexer keeps stays small.
static const int maxSpareCapacity = 1024;

void Lexer::recycleString(GString *s) {
  if (numSpareStrings < maxSpareStrings && s->getCapacity() <= maxSpareCapacity) {
    spareStrings[numSpareStrings++] = s;
  } else {
    delete s;
  }
}

GString *Lexer::newString() {
  if (numSpareStrings > 0) {
    return spareStrings[--numSpareStrings]->clear();
  }
  return new GString();
}

// The bytes a literal string takes as they are: all but the parentheses,
// the backslash and the line ends.
static const bool plainStringByte[256] = {
#define R16(v) v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1,  // 0x00: LF, CR
    R16(1),
    1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1,  // 0x20: ( )
    R16(1), R16(1),
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1,  // 0x50: backslash
    R16(1), R16(1), R16(1), R16(1), R16(1), R16(1), R16(1), R16(1), R16(1), R16(1),
#undef R16
};

// The most bytes one string token keeps: 64 MiB. Later bytes of the string
// are read (so that the token still ends where it should) but dropped, with
// one message; the string and each copy of it stay well within the int
// sizes of the memory functions.
static const int maxStringBytes = 64 << 20;

// Runs of plain bytes are taken straight from the stream's buffer; every
// other byte goes through getChar() one at a time.
Object *Lexer::getString(Object *obj) {
  GString *s = newString();
  int kept = 0;  // bytes stored so far
  int depth = 1;
  GBool done = gFalse;
  while (!done) {
    if (curStream && kept < maxStringBytes) {
      int avail;
      const Guchar *p = curStream->getBuffered(&avail);
      if (avail > maxStringBytes - kept) {
        avail = maxStringBytes - kept;
      }
      int k = 0;
      while (k < avail && plainStringByte[p[k]]) {
        ++k;
      }
      if (k > 0) {
        s->append((const char *)p, k);
        curStream->skipBuffered(k);
        kept += k;
        continue;
      }
    }
    int c = getChar();
    int out = EOF;
    switch (c) {
    case EOF:
    case '\r':
    case '\n':
      // Only an escaped line end continues a string onto the next line.
      error(getPos(), "Unterminated string");
      done = gTrue;
      break;
    case '(':
      ++depth;
      out = c;
      break;
    case ')':
      if (--depth == 0) {
        done = gTrue;
      } else {
        out = c;
      }
      break;
    case '\\':
      c = getChar();
      switch (c) {
      case 'n':
        out = '\n';
        break;
      case 'r':
        out = '\r';
        break;
      case 't':
        out = '\t';
        break;
      case 'b':
        out = '\b';
        break;
      case 'f':
        out = '\f';
        break;
      case '0': case '1': case '2': case '3':
      case '4': case '5': case '6': case '7':
        out = c - '0';
        for (int i = 0; i < 2 && (c = lookChar()) >= '0' && c <= '7'; ++i) {
          getChar();
          out = (out << 3) + (c - '0');
        }
        out &= 0xff;
        break;
      case '\r':
        if (lookChar() == '\n') {
          getChar();
        }
        break;
      case '\n':
        break;
      case EOF:
        error(getPos(), "Unterminated string");
        done = gTrue;
        break;
      default:
        out = c;
        break;
      }
      break;
    default:
      out = c;
      break;
    }
    if (out != EOF && keepStringByte(&kept)) {
      s->append((char)out);
    }
  }
  return obj->initString(s);
}

// Counts one more byte of a string token; false (reported at the first one)
// once the token holds maxStringBytes.
GBool Lexer::keepStringByte(int *kept) {
  if (*kept < maxStringBytes) {
    ++*kept;
    return gTrue;
  }
  if (*kept == maxStringBytes) {
    error(getPos(), "String token too long");
    ++*kept;
  }
  return gFalse;
}

Object *Lexer::getName(Object *obj) {
  int n = 0;
  int c;
  while (continuesName(c = lookChar())) {
    getChar();
    if (c == '#') {
      int hi = hexDigitValue(lookChar());
      if (hi >= 0) {
        getChar();
        int lo = hexDigitValue(getChar());
        if (lo >= 0) {
          c = (hi << 4) | lo;
        } else {
          // The byte after the first digit is lost.
          error(getPos(), "Illegal digit in hex char in name");
          c = hi << 4;
        }
      }
    }
    if (n == tokBufSize - 1) {
      error(getPos(), "Name token too long");
      break;
    }
    tokBuf[n++] = (char)c;
  }
  tokBuf[n] = '\0';
  return obj->initName(tokBuf);
}

Object *Lexer::getHexString(Object *obj) {
  GString *s = nullptr;  // made when tokBuf first fills
  int n = 0;
  int kept = 0;
  int hi = -1;
  for (;;) {
    int c = getChar();
    if (c == '>') {
      break;
    }
    if (c == EOF) {
      error(getPos(), "Unterminated hex string");
      break;
    }
    if (isSpace(c)) {
      continue;
    }
    int d = hexDigitValue(c);
    if (d < 0) {
      error(getPos(), "Illegal character <%02x> in hex string", c);
      d = 0;
    }
    if (hi < 0) {
      hi = d;
      continue;
    }
    if (!keepStringByte(&kept)) {
      hi = -1;
      continue;
    }
    if (n == tokBufSize) {
      s = appendToken(s, n);
      n = 0;
    }
    tokBuf[n++] = (char)((hi << 4) | d);
    hi = -1;
  }
  if (hi >= 0 && keepStringByte(&kept)) {
    // An odd final digit gets 0 as its low digit.
    if (n == tokBufSize) {
      s = appendToken(s, n);
      n = 0;
    }
    tokBuf[n++] = (char)(hi << 4);
  }
  return obj->initString(appendToken(s, n));
}

Object *Lexer::getCommand(int c, Object *obj) {
  int n = 0;
  tokBuf[n++] = (char)c;
  while (continuesName(c = lookChar())) {
    getChar();
    if (n == tokBufSize - 1) {
      error(getPos(), "Command token too long");
      break;
    }
    tokBuf[n++] = (char)c;
  }
  tokBuf[n] = '\0';
  // Whole-text matches only: "trueX" (or "true" and a zero byte) is a command.
  if (n == 4 && !memcmp(tokBuf, "true", 4)) {
    return obj->initBool(gTrue);
  }
  if (n == 5 && !memcmp(tokBuf, "false", 5)) {
    return obj->initBool(gFalse);
  }
  if (n == 4 && !memcmp(tokBuf, "null", 4)) {
    return obj->initNull();
  }
  if (n < 16) {
    if (const char *name = findCommandName(tokBuf, n)) {
      return obj->initCmdShared(name);
    }
  }
  return obj->initCmd(tokBuf);
}
