#include "Stream.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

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

int Stream::read(Guchar *dst, int n) {
  int got = 0;
  while (got < n) {
    int k = (int)(bufEnd - bufPtr);
    if (k > 0) {
      if (k > n - got) {
        k = n - got;
      }
      memcpy(dst + got, bufPtr, k);
      bufPtr += k;
      got += k;
      continue;
    }
    int c = refill(gTrue);
    if (c == EOF) {
      break;
    }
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

// ---- FileBlockCache ----

// The most recently used blocks of one file: 16 of 4096 bytes. Objects of a
// document are fetched from all over the file, many from the same few
// blocks (the pages, their resources, the cross-reference data), so each
// block is read from the file about once instead of once per object.
class FileBlockCache {
public:
  explicit FileBlockCache(FILE *fA) : f(fA) {
    for (int i = 0; i < slots; ++i) {
      blockNum[i] = -1;
      blockLen[i] = 0;
      used[i] = 0;
    }
  }

  // Up to max bytes of the file from pos (within pos's block) into dst;
  // the number copied, 0 at the end of the file.
  int read(long long pos, Guchar *dst, int max) {
    long long blk = pos >> blockBits;
    int slot = find(blk);
    int off = (int)(pos - (blk << blockBits));
    int k = blockLen[slot] - off;
    if (k <= 0) {
      return 0;
    }
    if (k > max) {
      k = max;
    }
    memcpy(dst, data[slot] + off, k);
    return k;
  }

  FILE *getFile() const { return f; }

private:
  static const int blockBits = 12;
  static const int slots = 8;

  // The slot of block blk, read into the least recently used slot first
  // if it is not there.
  int find(long long blk) {
    int lru = 0;
    for (int i = 0; i < slots; ++i) {
      if (blockNum[i] == blk) {
        used[i] = ++clock;
        return i;
      }
      if (used[i] < used[lru]) {
        lru = i;
      }
    }
    blockNum[lru] = blk;
    blockLen[lru] = readBlock(blk, data[lru]);
    used[lru] = ++clock;
    return lru;
  }

  // Block blk of the file into dst: its length (less than a block at the
  // end). A file with a descriptor is read at the block's offset, which
  // leaves the descriptor's own offset alone; a file in memory through the
  // stream functions.
  int readBlock(long long blk, Guchar *dst) {
    const int size = 1 << blockBits;
    int fd = fileno(f);
    if (fd < 0) {
      if (fseek(f, (long)(blk << blockBits), SEEK_SET) != 0) {
        return 0;
      }
      return (int)fread(dst, 1, size, f);
    }
    int got = 0;
    while (got < size) {
      ssize_t k = pread(fd, dst + got, size - got, (off_t)(blk << blockBits) + got);
      if (k < 0 && errno == EINTR) {
        continue;
      }
      if (k <= 0) {
        break;
      }
      got += (int)k;
    }
    return got;
  }

  FILE *f;
  long long blockNum[slots];  // -1: empty
  int blockLen[slots];        // bytes read (fewer at the end of the file)
  unsigned long long used[slots];
  unsigned long long clock = 0;
  Guchar data[slots][1 << blockBits];
};

// The caches of the files that have one; a process has few documents open.
static std::vector<FileBlockCache *> fileCaches;

void FileStream::attachCache(FILE *f) {
  detachCache(f);
  fileCaches.push_back(new FileBlockCache(f));
}

void FileStream::detachCache(FILE *f) {
  for (size_t i = 0; i < fileCaches.size(); ++i) {
    if (fileCaches[i]->getFile() == f) {
      delete fileCaches[i];
      fileCaches.erase(fileCaches.begin() + i);
      return;
    }
  }
}

// ---- FileStream ----

FileStream::FileStream(FILE *fA, int startA, int lengthA, Object *dictA)
    : f(fA), cache(nullptr), start(startA), length(lengthA), bufPos(startA), savePos(-1),
      dict(*dictA) {
  bufPtr = bufEnd = buf;
  for (FileBlockCache *c : fileCaches) {
    if (c->getFile() == f) {
      cache = c;
    }
  }
}

FileStream::~FileStream() {
  if (savePos >= 0) {
    fseek(f, savePos, SEEK_SET);
  }
  dict.free();
}

void FileStream::reset() {
  if (!cache) {
    savePos = (int)ftell(f);
    fseek(f, start, SEEK_SET);
  }
  bufPtr = bufEnd = buf;
  bufPos = start;
}

int FileStream::refill(GBool advance) {
  if (!fillBuf()) {
    return EOF;
  }
  return advance ? *bufPtr++ : *(lookPtr = bufPtr);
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
  n = cache ? cache->read(bufPos, buf, n) : (int)fread(buf, 1, n, f);
  bufEnd = buf + n;
  return n > 0;
}

void FileStream::setPos(int pos) {
  if (pos >= 0) {
    if (!cache) {
      fseek(f, pos, SEEK_SET);
    }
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
