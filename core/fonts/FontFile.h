// FontFile: readers that take the font name and the built-in encoding out
// of a font program, held in memory or read from a stream. Type1FontFile
// reads the cleartext part of a Type 1 program, Type1CFontFile a Compact
// Font Format program. Neither interprets glyph outlines nor keeps the
// program's bytes; from a stream, each reads only as far as it needs.
#ifndef FONTFILE_H
#define FONTFILE_H

#include "FontEncoding.h"
#include "gtypes.h"

class GString;
class Stream;

class FontFile {
public:
  FontFile() {}
  virtual ~FontFile();
  FontFile(const FontFile &) = delete;
  FontFile &operator=(const FontFile &) = delete;

  // The font's name as the program gives it (owned by the reader), or null.
  virtual char *getName() = 0;

  // The program's encoding (256 codes), or null. With taken true the caller
  // becomes its owner and deletes it.
  virtual FontEncoding *getEncoding(GBool taken) = 0;

  // A program read from a stream is looked at in its first maxProgramBytes
  // at most (a few bytes of a document can inflate to gigabytes, and no
  // font program needs that much before its tables); a reader that needs
  // more reports it once and keeps what it has. The readers take a lower
  // bound where one is given.
  static constexpr int maxProgramBytes = 64 << 20;
};

class Type1FontFile : public FontFile {
public:
  // Parses the program at once; file is not kept.
  Type1FontFile(const char *file, int len);
  // The same for the program in str (reset by the caller), of which only
  // the lines that can be examined are read: 400 at most, each kept in
  // its first 255 bytes.
  explicit Type1FontFile(Stream *str, long long maxBytes = maxProgramBytes);
  ~Type1FontFile() override;
  char *getName() override { return fontName; }
  FontEncoding *getEncoding(GBool taken) override;

private:
  void parse(const char *file, int len);

  char *fontName;
  FontEncoding *builtinEncoding;
  GBool ownsEncoding;
};

class Type1CFontFile : public FontFile {
public:
  // Parses the program at once; file is not kept.
  Type1CFontFile(const char *file, int len);
  // The same for the program in str (reset by the caller), read only as
  // far as the tables used lie: its bytes are kept up to the last one
  // looked at, and counted without being kept where only the program's
  // length matters (the CharStrings INDEX).
  explicit Type1CFontFile(Stream *str, long long maxBytes = maxProgramBytes);
  ~Type1CFontFile() override;
  char *getName() override { return fontName; }
  FontEncoding *getEncoding(GBool taken) override;

private:

  char *fontName;
  FontEncoding *builtinEncoding;
  GBool ownsEncoding;
};

// The encodings that a font program may name (FontFile.cc): StandardEncoding
// and the CFF Expert encoding, 256 codes each.
extern FontEncoding type1StdEncoding;
extern FontEncoding type1ExpertEncoding;

// Static tables of the CFF reader (FontFileTables.cc).
extern const char *const type1StdEncodingNames[256];
extern const char *const type1ExpertEncodingNames[256];
// The standard strings, SIDs 0-390.
#define type1CNumStdStrings 391
extern const char *const type1CStdStrings[type1CNumStdStrings];
// The predefined charsets: glyph index to SID.
extern const Gushort type1CISOAdobeCharset[229];
extern const Gushort type1CExpertCharset[166];
extern const Gushort type1CExpertSubsetCharset[87];

#endif
