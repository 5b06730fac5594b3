#ifndef LZWSTREAM_H
#define LZWSTREAM_H

#include <cstdio>

#include "Stream.h"

class StreamPredictor;

// The LZWDecode filter. Does not decode LZW itself: reset() translates the
// whole code sequence of its source into a file in the Unix compress (.Z)
// format, has "gzip -d -q" decompress it, and the decompressed file is then
// served through a 256-byte buffer. Owns its source and its predictor.
//
// The temporary files live in a directory of their own, made with mkdtemp
// under $TMPDIR (/tmp when unset) and readable by the user alone; gzip is
// started without a shell, with its arguments as a vector, its standard
// input and error streams on /dev/null. The directory and everything in it
// go away when the decompressed file has been read to its end, on every
// failure, on the next reset(), when the stream is deleted and, for a
// stream never deleted, when the process exits normally.
class LZWStream : public FilterStream {
public:
  // Takes ownership of str. A predictor other than 1 reads every byte
  // through a StreamPredictor with columns, colors and bits; earlyChange 1
  // widens the codes one code early, 0 does not.
  LZWStream(Stream *str, int predictor, int columns, int colors, int bits, int earlyChange);
  ~LZWStream() override;
  FilterKind getKind() override { return filterLZW; }
  void reset() override;
  int getChar() override;
  int lookChar() override;
  int getRawChar() override { return (bufPtr < bufEnd || fillBuf()) ? *bufPtr++ : EOF; }
  int getRawChars(Guchar *dst, int n) override;
  GString *getPSFilter(const char *indent) override;
  GBool isBinary(GBool = gTrue) override { return str->isBinary(gTrue); }

private:
  GBool fillBuf();
  GBool makeTempDir();
  void dumpFile(FILE *f);
  int getCode();
  GBool runDecompressor();
  void removeTempFiles();
  static void removeAllTempFiles();

  StreamPredictor *pred;
  int early;
  // "gzip -d -q", a blank and the .Z file's name: the text that messages
  // show. Allocated to fit the name (the temporary directory's name may be
  // long); null until the first reset().
  char *cmd;
  FILE *zPipe;     // the decompressed file, or null
  char *zName;     // the temporary file's name, inside cmd after the blank
  char *tmpDir;    // the private directory, or null when there is none

  // Reading PDF LZW codes from the source, most significant bit first.
  unsigned int inputBuf;
  int inputBits;
  int inCodeBits;  // 9 to 12

  Guchar buf[256];
  Guchar *bufPtr;
  Guchar *bufEnd;

  // Streams that hold a temporary directory, for the clean-up at exit.
  LZWStream *prevLive;
  LZWStream *nextLive;

  // Whether DJSYSFLAGS has been set for the process (once per process).
  static GBool setDJSYSFLAGS;
};

#endif
