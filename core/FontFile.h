// FontFile: readers that take the font name and the built-in encoding out
// of a font program held in memory. Type1FontFile reads the cleartext part
// of a Type 1 program, Type1CFontFile a Compact Font Format program. Neither
// interprets glyph outlines nor keeps the program's bytes.
#ifndef FONTFILE_H
#define FONTFILE_H

#include "FontEncoding.h"
#include "gtypes.h"

class GString;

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
};

class Type1FontFile : public FontFile {
public:
  // Parses the program at once; file is not kept.
  Type1FontFile(const char *file, int len);
  ~Type1FontFile() override;
  char *getName() override { return fontName; }
  FontEncoding *getEncoding(GBool taken) override;

private:
  char *fontName;
  FontEncoding *builtinEncoding;
  GBool ownsEncoding;
};

class Type1CFontFile : public FontFile {
public:
  // Parses the program at once; file is not kept.
  Type1CFontFile(const char *file, int len);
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
