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

int Stream::getRawChars(Guchar *dst, int n) {
  int got = 0;
  int c;
  while (got < n && (c = getRawChar()) != EOF) {
    dst[got++] = (Guchar)c;
  }
  return got;
}

char *Stream::getLine(char *buf, int size) {
  if (lookChar() == EOF) {
    return nullptr;
  }
  int i;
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

// ---- FileStream ----

FileStream::FileStream(FILE *fA, int startA, int lengthA, Object *dictA)
    : f(fA), start(startA), length(lengthA), bufPtr(buf), bufEnd(buf), bufPos(startA),
      savePos(-1), dict(*dictA) {}

FileStream::~FileStream() {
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
  start += i;
  char version[1025];
  int n = 0;
  // The version token also ends where the file's data ends, because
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
  // Every structure of versions up to 1.7 that text and images need is
  // read (cross-reference and object streams among them).
  if (!(c0 >= '0' && c0 <= '9') || v > 1.7001) {
    error(getPos(), "PDF version %s -- vellix supports version %s (continuing anyway)", version,
          "1.7");
    return gFalse;
  }
  return gTrue;
}

// ---- SubStream ----

SubStream::SubStream(Stream *strA, Object *dictA) : str(strA), dict(*dictA) {}

SubStream::~SubStream() { dict.free(); }

GString *SubStream::getPSFilter(const char *) { return new GString(); }

// ---- FilterStream ----

FilterStream::~FilterStream() { delete str; }
