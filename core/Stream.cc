#include "Stream.h"

#include <cstdlib>
#include <cstring>

#include "Error.h"

// ---- Stream ----

Stream::~Stream() {}

int Stream::getRawChar() {
  error(-1, "Internal: called getRawChar() on non-predictor stream");
  return EOF;
}

char *Stream::getLine(char *buf, int size) {
  if (lookChar() == EOF) {
    return nullptr;
  }
  int i;
  // A line longer than size - 1 bytes is returned in pieces: the rest stays unread for the next
  // call.
  for (i = 0; i < size - 1; ++i) {
    int c = getChar();
    if (c == EOF || c == '\n') {
      break;
    }
    if (c == '\r') {
      if (lookChar() == '\n') {
        getChar();
      }
      break;
    }
    buf[i] = (char)c;
  }
  buf[i] = '\0';
  return buf;
}

void Stream::setPos(int) { error(-1, "Internal: called setPos() on non-FileStream"); }

GString *Stream::getPSFilter(const char *) { return new GString(); }

Stream *Stream::addFilters(Object *dict) {
  Stream *str = this;
  if (!dict->isDict()) {
    return str;
  }
  Object filter, params;
  dict->dictLookup("Filter", &filter);
  if (filter.isNull()) {
    filter.free();
    dict->dictLookup("F", &filter);
  }
  dict->dictLookup("DecodeParms", &params);
  if (params.isNull()) {
    params.free();
    dict->dictLookup("DP", &params);
  }
  if (filter.isName()) {
    str = makeFilter(filter.getName(), str, &params);
  } else if (filter.isArray()) {
    for (int i = 0; i < filter.arrayGetLength(); ++i) {
      Object name, params1;
      filter.arrayGet(i, &name);
      if (params.isArray() && i < params.arrayGetLength()) {
        params.arrayGet(i, &params1);
      } else {
        params1.initNull();
      }
      if (name.isName()) {
        str = makeFilter(name.getName(), str, &params1);
      } else {
        error(getPos(), "Bad filter name");
        str = new EOFStream(str);
      }
      name.free();
      params1.free();
    }
  } else if (!filter.isNull()) {
    error(getPos(), "Bad 'Filter' attribute in stream");
  }
  filter.free();
  params.free();
  return str;
}

// A decode parameter is taken only when its (fetched) value has the right
// type; anything else leaves the default.
static int intParam(Object *params, const char *key, int def) {
  if (!params->isDict()) {
    return def;
  }
  Object obj;
  int val = params->dictLookup(key, &obj)->isInt() ? obj.getInt() : def;
  obj.free();
  return val;
}

[[maybe_unused]] static GBool boolParam(Object *params, const char *key, GBool def) {
  if (!params->isDict()) {
    return def;
  }
  Object obj;
  GBool val = params->dictLookup(key, &obj)->isBool() ? obj.getBool() : def;
  obj.free();
  return val;
}

Stream *Stream::makeFilter(const char *name, Stream *str, Object *params) {
  if (!strcmp(name, "FlateDecode") || !strcmp(name, "Fl")) {
    int predictor = intParam(params, "Predictor", 1);
    int columns = intParam(params, "Columns", 1);
    int colors = intParam(params, "Colors", 1);
    int bits = intParam(params, "BitsPerComponent", 8);
    return new FlateStream(str, predictor, columns, colors, bits);
  }
  if (!strcmp(name, "LZWDecode") || !strcmp(name, "LZW")) {
    // Parameters (Predictor 1, Columns 1, Colors 1, BitsPerComponent 8,
    // EarlyChange 1) go to the LZW decoder; this build has none, so the
    // data reads as empty.
    return new EOFStream(str);
  }
  if (!strcmp(name, "CCITTFaxDecode") || !strcmp(name, "CCF")) {
    // Parameters (K 0, EndOfLine false, EncodedByteAlign false, Columns 1728,
    // Rows 0, EndOfBlock true, BlackIs1 false) go to the fax decoder; this
    // build has none, so the data reads as empty.
    return new EOFStream(str);
  }
  if (!strcmp(name, "ASCIIHexDecode") || !strcmp(name, "AHx")) {
    return new ASCIIHexStream(str);
  }
  if (!strcmp(name, "ASCII85Decode") || !strcmp(name, "A85")) {
    return new ASCII85Stream(str);
  }
  if (!strcmp(name, "RunLengthDecode") || !strcmp(name, "RL")) {
    return new RunLengthStream(str);
  }
  if (!strcmp(name, "DCTDecode") || !strcmp(name, "DCT")) {
    // Known filters without a decoder in this build read as empty.
    return new EOFStream(str);
  }
  error(getPos(), "Unknown filter '%s'", name);
  return new EOFStream(str);
}

// ---- FileStream ----

FileStream::FileStream(FILE *fA, int startA, int lengthA, Object *dictA)
    : f(fA), start(startA), length(lengthA), bufPtr(buf), bufEnd(buf), bufPos(startA),
      savePos(-1), dict(*dictA) {}

FileStream::~FileStream() {
  // Puts the file back where the latest reset() found it; savePos is still -1 if there was none.
  if (savePos >= 0) {
    fseek(f, savePos, SEEK_SET);
  }
  dict.free();
}

void FileStream::reset() {
  savePos = (int)ftell(f);
  fseek(f, start, SEEK_SET);
  bufPtr = bufEnd = buf;
  bufPos = start;
}

GBool FileStream::fillBuf() {
  // bufPos is the file offset of buf[0], so it moves on by the bytes just used: 100 becomes 356
  // after a full buffer. At the end the buffer is left empty, so further calls add nothing.
  bufPos += (int)(bufEnd - buf);
  bufPtr = bufEnd = buf;
  int n;
  if (length >= 0) {
    long long left = (long long)start + length - bufPos;
    if (left <= 0) {
      return gFalse;
    }
    n = left < (long long)sizeof(buf) ? (int)left : (int)sizeof(buf);
  } else {
    n = (int)sizeof(buf);
  }
  n = (int)fread(buf, 1, n, f);
  bufEnd = buf + n;
  return n > 0;
}

int FileStream::getBytes(Guchar *dst, int n) {
  int got = 0;
  while (got < n && (bufPtr < bufEnd || fillBuf())) {
    int k = (int)(bufEnd - bufPtr);
    if (k > n - got) {
      k = n - got;
    }
    memcpy(dst + got, bufPtr, k);
    bufPtr += k;
    got += k;
  }
  return got;
}

void FileStream::setPos(int pos) {
  if (pos >= 0) {
    fseek(f, pos, SEEK_SET);
    bufPos = pos;
  } else {
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    // Reaching back past the beginning stops at offset 0: in a 500-byte file, -1024 becomes -500.
    if (pos < -size) {
      pos = (int)-size;
    }
    fseek(f, pos, SEEK_END);
    bufPos = (int)ftell(f);
  }
  bufPtr = bufEnd = buf;
}

GString *FileStream::getPSFilter(const char *) { return new GString(); }

GBool FileStream::checkHeader() {
  // Bytes past the end of the file read as 0xFF.
  char hdrBuf[1025];
  int dataLen = 0;
  for (int i = 0; i < 1024; ++i) {
    int c = getChar();
    hdrBuf[i] = (char)c;
    if (c != EOF) {
      dataLen = i + 1;
    }
  }
  hdrBuf[1024] = '\0';
  int i;
  for (i = 0; i < 1024 - 5; ++i) {
    if (!strncmp(&hdrBuf[i], "%PDF-", 5)) {
      break;
    }
  }
  if (i >= 1024 - 5) {
    error(-1, "May not be a PDF file (continuing anyway)");
    return gFalse;
  }
  // Junk before the header is skipped by later resets: with 10 bytes of it, start goes from 0 to
  // 10.
  start += i;
  char version[1025];
  int n = 0;
  // Chosen: the version token also ends where the file's data ends, because
  // the 0xFF filler behind a header at the very end is not part of the file.
  for (int j = i + 5; j < dataLen; ++j) {
    char c = hdrBuf[j];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0') {
      break;
    }
    version[n++] = c;
  }
  version[n] = '\0';
  double v = atof(version);
  char c0 = hdrBuf[i + 5];
  // atof() gives 0 for text that is no number, which would pass the version limit, hence the digit
  // test. The margin above 1.3 absorbs rounding, while 1.4 is still reported.
  if (!(c0 >= '0' && c0 <= '9') || v > 1.3001) {
    error(getPos(), "PDF version %s -- vellix supports version %s (continuing anyway)", version,
          "1.3");
    return gFalse;
  }
  return gTrue;
}

// ---- SubStream ----

SubStream::SubStream(Stream *strA, Object *dictA) : str(strA), dict(*dictA) {}

SubStream::~SubStream() { dict.free(); }

GString *SubStream::getPSFilter(const char *) { return new GString(); }

// ---- EOFStream ----

EOFStream::EOFStream(Stream *strA) : str(strA) {}

EOFStream::~EOFStream() { delete str; }

// ---- ASCIIHexStream ----

ASCIIHexStream::ASCIIHexStream(Stream *strA) : str(strA), buf(EOF), eof(gFalse) {}

ASCIIHexStream::~ASCIIHexStream() { delete str; }

void ASCIIHexStream::reset() {
  str->reset();
  buf = EOF;
  eof = gFalse;
}

// The white space that may stand between hexadecimal digits.
static inline bool isHexSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

static int hexDigitValue(int c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

int ASCIIHexStream::refill() {
  int c1, c2;
  do {
    c1 = str->getChar();
  } while (isHexSpace(c1));
  if (c1 == '>' || c1 == EOF) {
    eof = gTrue;
    return EOF;
  }
  do {
    c2 = str->getChar();
  } while (isHexSpace(c2));
  // A digit left alone at the end of the data is completed with 0.
  if (c2 == '>' || c2 == EOF) {
    eof = gTrue;
    c2 = '0';
  }
  int x1 = hexDigitValue(c1);
  if (x1 < 0) {
    error(getPos(), "Illegal character <%02x> in ASCIIHex stream", c1);
    x1 = 0;
  }
  int x2 = hexDigitValue(c2);
  if (x2 < 0) {
    error(getPos(), "Illegal character <%02x> in ASCIIHex stream", c2);
    x2 = 0;
  }
  buf = (x1 << 4) | x2;
  return buf;
}

GString *ASCIIHexStream::getPSFilter(const char *indent) {
  GString *s = str->getPSFilter(indent);
  if (s) {
    s->append(indent)->append("/ASCIIHexDecode filter\n");
  }
  return s;
}

// ---- ASCII85Stream ----

ASCII85Stream::ASCII85Stream(Stream *strA) : str(strA), c(), b(), index(0), n(0), eof(gFalse) {}

ASCII85Stream::~ASCII85Stream() { delete str; }

void ASCII85Stream::reset() {
  str->reset();
  index = n = 0;
  eof = gFalse;
}

// Line ends may fall anywhere in the data; every other byte is a digit.
int ASCII85Stream::getGroupChar() {
  int ch;
  do {
    ch = str->getChar();
  } while (ch == '\r' || ch == '\n');
  return ch;
}

int ASCII85Stream::refill() {
  if (eof) {
    return EOF;
  }
  index = n = 0;
  c[0] = getGroupChar();
  if (c[0] == '~' || c[0] == EOF) {
    eof = gTrue;
    return EOF;
  }
  if (c[0] == 'z') {
    b[0] = b[1] = b[2] = b[3] = 0;
    n = 4;
    return b[0];
  }
  int k;
  for (k = 1; k < 5; ++k) {
    c[k] = getGroupChar();
    if (c[k] == '~' || c[k] == EOF) {
      break;
    }
  }
  // A short last group of k digits gives k - 1 bytes: the missing digits
  // count as "u", the largest, so that the kept bytes come out right.
  n = k - 1;
  if (k < 5) {
    for (int i = k; i < 5; ++i) {
      c[i] = 'u';
    }
    eof = gTrue;
  }
  // Digits outside "!".."u" are not refused; unsigned arithmetic wraps.
  Guint t = 0;
  for (int i = 0; i < 5; ++i) {
    t = t * 85 + (Guint)(c[i] - 33);
  }
  for (int i = 3; i >= 0; --i) {
    b[i] = (int)(t & 0xff);
    t >>= 8;
  }
  return n > 0 ? b[0] : EOF;
}

GString *ASCII85Stream::getPSFilter(const char *indent) {
  GString *s = str->getPSFilter(indent);
  if (s) {
    s->append(indent)->append("/ASCII85Decode filter\n");
  }
  return s;
}

// ---- RunLengthStream ----

RunLengthStream::RunLengthStream(Stream *strA)
    : str(strA), buf(), bufPtr(buf), bufEnd(buf), eof(gFalse) {}

RunLengthStream::~RunLengthStream() { delete str; }

void RunLengthStream::reset() {
  str->reset();
  bufPtr = bufEnd = buf;
  eof = gFalse;
}

GBool RunLengthStream::fillBuf() {
  if (eof) {
    return gFalse;
  }
  int len = str->getChar();
  if (len == 0x80 || len == EOF) {
    eof = gTrue;
    return gFalse;
  }
  // Bytes missing at the end of the source read as 0xff.
  int count;
  if (len < 0x80) {
    count = len + 1;
    for (int i = 0; i < count; ++i) {
      int ch = str->getChar();
      buf[i] = ch == EOF ? 0xff : (Guchar)ch;
    }
  } else {
    count = 0x101 - len;
    int ch = str->getChar();
    memset(buf, ch == EOF ? 0xff : ch, count);
  }
  bufPtr = buf;
  bufEnd = buf + count;
  return gTrue;
}

GString *RunLengthStream::getPSFilter(const char *indent) {
  GString *s = str->getPSFilter(indent);
  if (s) {
    s->append(indent)->append("/RunLengthDecode filter\n");
  }
  return s;
}
