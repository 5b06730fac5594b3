// LZWStream: the LZWDecode filter. Translates PDF LZW codes (9 to 12 bits,
// most significant bit first, clear code 256, end code 257, EarlyChange 0
// or 1) into the Unix compress format (codes of 9 to 12 bits, least
// significant bit first, block mode, no end code) and leaves the
// decompression to the outside program gzip. Owns its source and predictor.
#include "LZWStream.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Error.h"
#include "GString.h"
#include "StreamPredictor.h"
#include "gmem.h"

extern char **environ;

// The compress header: magic bytes, then block mode with codes of at most
// 12 bits.
static const unsigned char compressHeader[3] = {0x1f, 0x9d, 0x8c};

// The decompressing program and its options; the .Z file's name follows.
static const char *const gzipCommand = "gzip -d -q";

// Inside the private directory the names need not be unpredictable.
static const char *const tmpDirPattern = "vellix-lzw-XXXXXX";
static const char *const zFileName = "data.Z";

GBool LZWStream::setDJSYSFLAGS = gFalse;

// Streams that hold a temporary directory, so that a normal exit removes
// the directories of streams that were never deleted.
static LZWStream *liveStreams = nullptr;
static GBool exitHandlerSet = gFalse;

LZWStream::LZWStream(Stream *strA, int predictor, int columns, int colors, int bits,
                     int earlyChange)
    : FilterStream(strA), pred(nullptr), early(earlyChange), cmd(nullptr), zPipe(nullptr),
      zName(nullptr), tmpDir(nullptr), inputBuf(0), inputBits(0), inCodeBits(9), buf(),
      bufPtr(buf), bufEnd(buf), prevLive(nullptr), nextLive(nullptr) {
  if (predictor != 1) {
    pred = new StreamPredictor(this, predictor, columns, colors, bits);
  }
}

LZWStream::~LZWStream() {
  removeTempFiles();
  gfree(cmd);
  delete pred;
}

void LZWStream::reset() {
  str->reset();
  if (pred) {
    pred->reset();
  }
  bufPtr = bufEnd = buf;
  removeTempFiles();

  // DJSYSFLAGS governs how a DOS extender runs commands; elsewhere it is
  // inert. A value already set is kept.
  if (!setDJSYSFLAGS) {
    setenv("DJSYSFLAGS", "0x0002", 0);
    setDJSYSFLAGS = gTrue;
  }

  if (!makeTempDir()) {
    return;
  }
  std::string text = std::string(gzipCommand) + " " + tmpDir + "/" + zFileName;
  gfree(cmd);
  cmd = copyString(text.c_str());
  zName = cmd + strlen(gzipCommand) + 1;

  int fd = open(zName, O_WRONLY | O_CREAT | O_EXCL, 0600);
  FILE *f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!f) {
    if (fd >= 0) {
      close(fd);
    }
    error(getPos(), "Couldn't open temporary file '%s'", zName);
    removeTempFiles();
    return;
  }
  dumpFile(f);
  // A .Z file that could not be written in full (a full disk) would be
  // decompressed into silently shortened data.
  GBool written = !ferror(f);
  if (fclose(f) != 0 || !written) {
    error(getPos(), "Couldn't open temporary file '%s'", zName);
    removeTempFiles();
    return;
  }

  if (!runDecompressor()) {
    error(getPos(), "Couldn't execute '%s'", cmd);
    removeTempFiles();
    return;
  }

  // gzip replaces the .Z file by the file of the name without ".Z".
  zName[strlen(zName) - 2] = '\0';
  if (!(zPipe = fopen(zName, "rb"))) {
    error(getPos(), "Couldn't open uncompress file '%s'", zName);
    removeTempFiles();
  }
}

int LZWStream::getChar() {
  if (pred) {
    return pred->getChar();
  }
  return (bufPtr < bufEnd || fillBuf()) ? *bufPtr++ : EOF;
}

int LZWStream::lookChar() {
  if (pred) {
    return pred->lookChar();
  }
  return (bufPtr < bufEnd || fillBuf()) ? *bufPtr : EOF;
}

int LZWStream::getRawChars(Guchar *dst, int n) {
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

// A read shorter than the buffer is the end of the decompressed file: the
// file goes away at once, and the bytes read are still handed out.
GBool LZWStream::fillBuf() {
  if (!zPipe) {
    return gFalse;
  }
  size_t n = fread(buf, 1, sizeof(buf), zPipe);
  bufPtr = buf;
  bufEnd = buf + n;
  if (n < sizeof(buf)) {
    removeTempFiles();
  }
  return n > 0;
}

GString *LZWStream::getPSFilter(const char *indent) {
  if (pred) {
    return nullptr;
  }
  GString *s = str->getPSFilter(indent);
  if (s) {
    s->append(indent)->append("/LZWDecode filter\n");
  }
  return s;
}

// Makes the private directory under $TMPDIR (or /tmp) and enters this
// stream in the list that the exit handler clears. A relative $TMPDIR is
// given a leading "./", so that no name handed to gzip starts with "-".
GBool LZWStream::makeTempDir() {
  const char *base = getenv("TMPDIR");
  if (!base || !*base) {
    base = "/tmp";
  }
  std::string pattern = std::string(base[0] == '/' ? "" : "./") + base + "/" + tmpDirPattern;
  char *dir = copyString(pattern.c_str());
  if (!mkdtemp(dir)) {
    gfree(dir);
    error(getPos(), "Couldn't open temporary file '%s'", (pattern + "/" + zFileName).c_str());
    return gFalse;
  }
  tmpDir = dir;
  if (!exitHandlerSet) {
    atexit(removeAllTempFiles);
    exitHandlerSet = gTrue;
  }
  prevLive = nullptr;
  nextLive = liveStreams;
  if (liveStreams) {
    liveStreams->prevLive = this;
  }
  liveStreams = this;
  return gTrue;
}

// Closes the decompressed file and removes the private directory with
// every file in it (gzip may have left a partial output behind).
void LZWStream::removeTempFiles() {
  if (zPipe) {
    fclose(zPipe);
    zPipe = nullptr;
  }
  if (!tmpDir) {
    return;
  }
  if (DIR *d = opendir(tmpDir)) {
    while (struct dirent *ent = readdir(d)) {
      if (strcmp(ent->d_name, ".") && strcmp(ent->d_name, "..")) {
        unlink((std::string(tmpDir) + "/" + ent->d_name).c_str());
      }
    }
    closedir(d);
  }
  rmdir(tmpDir);
  gfree(tmpDir);
  tmpDir = nullptr;
  if (prevLive) {
    prevLive->nextLive = nextLive;
  } else {
    liveStreams = nextLive;
  }
  if (nextLive) {
    nextLive->prevLive = prevLive;
  }
  prevLive = nextLive = nullptr;
}

void LZWStream::removeAllTempFiles() {
  while (liveStreams) {
    liveStreams->removeTempFiles();
  }
}

// Runs gzip -d -q on the .Z file: found through PATH, started without a
// shell, standard input and error on /dev/null (the decompressed data goes
// to a file, and gzip's own complaints must not reach the tool's error
// stream). True when it ran and exited with status 0.
GBool LZWStream::runDecompressor() {
  char arg0[] = "gzip", arg1[] = "-d", arg2[] = "-q";
  char *argv[] = {arg0, arg1, arg2, zName, nullptr};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    return gFalse;
  }
  pid_t pid;
  int rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0) {
    rc = posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  if (rc == 0) {
    rc = posix_spawnp(&pid, "gzip", &actions, nullptr, argv, environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    return gFalse;
  }
  int status;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return gFalse;
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Translates the source's codes into the .Z file. Both formats grow their
// code width as the table fills, but compress changes width only at the end
// of a group of eight codes (its decoder skips to the group's end when it
// widens, and after a clear code): the output is therefore written in
// blocks of eight codes, and its width follows the input's after a block.
void LZWStream::dumpFile(FILE *f) {
  fwrite(compressHeader, 1, sizeof(compressHeader), f);

  inCodeBits = 9;
  inputBuf = 0;
  inputBits = 0;
  int outCodeBits = 9;
  int nextCode = 258;
  GBool first = gTrue;  // the first code after a start or a clear makes no entry
  GBool eof = gFalse;
  GBool clear = gFalse;
  int outBuf[8];

  do {
    int i;
    for (i = 0; i < 8; ++i) {
      int inCode;
      if (nextCode + early > 0x1001) {
        // The table is full: the data goes on as after a clear code. Right
        // after a clear the table cannot be full again; an EarlyChange
        // large enough to make it so would repeat clears without reading
        // the source, so the data ends there instead.
        if (first) {
          eof = gTrue;
          inCode = 0;
        } else {
          inCode = 256;
        }
      } else {
        do {
          inCode = getCode();
          if (inCode == EOF) {
            eof = gTrue;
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
        eof = gTrue;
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

      if (eof) {
        break;
      }
      if (clear) {
        // The decompressor skips the rest of the group after a clear code.
        for (int j = i + 1; j < 8; ++j) {
          outBuf[j] = 0;
        }
        i = 8;
        break;
      }
    }

    // The codes least significant bit first; the last byte takes the bits
    // left over. Eight codes fill exactly outCodeBits bytes.
    unsigned int outData = 0;
    int outBits = 0;
    int j = 0;
    while (j < i || outBits > 0) {
      if (outBits < 8 && j < i) {
        outData |= (unsigned int)outBuf[j++] << outBits;
        outBits += outCodeBits;
      }
      fputc(outData & 0xff, f);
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
      clear = gFalse;
    }
  } while (!eof);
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
