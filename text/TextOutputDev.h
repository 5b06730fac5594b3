// TextOutputDev: the text device and its page layout. TextString is one run
// of characters of one text-showing operation; TextPage gathers the runs of a
// page in reading order, merges the runs of each line and writes the page as
// lines of ISO Latin-1, 7-bit ASCII or EUC-JP text, or of UTF-8.
#ifndef TEXTOUTPUTDEV_H
#define TEXTOUTPUTDEV_H

#include <cstdio>
#include <vector>

#include "FontEncoding.h"
#include "GString.h"
#include "GfxFont.h"
#include "GfxState.h"
#include "OutputDev.h"
#include "Params.h"
#include "gtypes.h"

// Glyph names of the output encodings (TextEncodingTables.cc), by code; a
// null entry has no name. Latin-1 codes 256-278 and 7-bit codes 128-210 are
// written as replacement strings.
extern const char *const isoLatin1EncodingNames[279];
extern const char *const ascii7EncodingNames[211];
// Name-to-code lookups over the two tables (for getCharCode only).
extern FontEncoding isoLatin1Encoding;
extern FontEncoding ascii7Encoding;

// The most bytes one character is written as: in Latin-1, 7-bit and EUC-JP
// text the Roman numeral "VIII" in four full-width letters of two bytes
// each; in UTF-8 text the longest ToUnicode value, each code point in up to
// four bytes.
#define maxCharBytes 128

//------------------------------------------------------------------------
// TextString
//------------------------------------------------------------------------

// One run of output bytes with its box in device space (y grows downwards)
// and the right edge of the character behind each byte.
class TextString {
public:
  // An empty run at the current text position of state.
  TextString(GfxState *state, GBool hexNamesA);
  ~TextString();
  TextString(const TextString &) = delete;
  TextString &operator=(const TextString &) = delete;

  // Adds one character of an 8-bit font; (x, y) is its origin and (dx, dy)
  // its advance, both already in device space.
  void addChar(GfxState *state, double x, double y, double dx, double dy,
               Guchar c, GBool useASCII7);
  // The same for one character (CID) of a 16-bit font; enc matters only
  // for UTF-8 text and for fonts whose characters come from their
  // ToUnicode map.
  void addChar16(GfxState *state, double x, double y, double dx, double dy,
                 int c, GfxFontCharSet16 charSet,
                 TextEncoding enc = textEncodingLatin1);

  double getLeft() const { return left; }
  double getRight() const { return right; }
  double getTop() const { return top; }
  double getBottom() const { return bottom; }
  int getColumn() const { return column; }
  // Characters of the text (bytes, or UTF-8 sequences); set by
  // TextPage::layoutColumns.
  int getNumChars() const { return numChars; }
  GString *getText() const { return text; }
  // Right edge of byte i of the text, 0 <= i < text length.
  double getCharRight(int i) const { return charRight[i]; }
  TextString *getNextYX() const { return nextYX; }
  TextString *getNextXY() const { return nextXY; }
  GBool getHexNames() const { return hexNames; }

private:
  // Empties the run (keeping its buffers) and places it at the current text
  // position of state.
  void init(GfxState *state, GBool hexNamesA);
  // Makes room in charRight for n entries (the capacity at least doubles).
  void reserveCharRight(int n);
  // Appends the k bytes of one 8-bit character at x with advance dx; in
  // UTF-8 text the advance is spread over the characters, not the bytes.
  void addBytes(double x, double dx, const char *buf, int k, GBool utf8 = gFalse);
  // Appends the k bytes of one 16-bit character, all with the right edge
  // x + dx.
  void addBytes16(double x, double dx, const char *buf, int k);

  double left, right;
  double top, bottom;
  int column;
  GString *text;
  double *charRight;
  int charRightSize;  // capacity of charRight
  int numChars;       // characters of text, counted by TextPage::dump
  TextString *nextYX;
  TextString *nextXY;
  GBool hexNames;

  friend class TextPage;
};

//------------------------------------------------------------------------
// TextPage
//------------------------------------------------------------------------

// The runs of one page. Per page: clear(), then beginString / addChar or
// addChar16 / endString groups, then coalesce() and dump().
class TextPage {
public:
  TextPage(GBool useASCII7A, GBool rawOrderA);
  // A page whose text is written in encoding enc.
  TextPage(TextEncoding enc, GBool rawOrderA);
  ~TextPage();
  TextPage(const TextPage &) = delete;
  TextPage &operator=(const TextPage &) = delete;

  // Starts a run at the current text position; s is not used.
  void beginString(GfxState *state, GString *s, GBool hexNames);
  // Adds one character, in user space as the interpreter reports it; a gap
  // to the right wider than a tenth of the run's height splits the run.
  void addChar(GfxState *state, double x, double y, double dx, double dy,
               Guchar c);
  void addChar16(GfxState *state, double x, double y, double dx, double dy,
                 int c, GfxFontCharSet16 charSet);
  // Finishes the current run and links it into reading order.
  void endString();
  // Merges neighbouring runs of one line; once per page, after the last run.
  void coalesce();
  // Writes the page's text to f.
  void dump(FILE *f);
  // dump's first two passes: the left-to-right list and every run's column.
  // pairwise: the direct forms, which compare every pair of runs (the
  // reference the faster sorted forms are tested against; also used for
  // pages with NaN coordinates, which have no total order).
  void layoutColumns(GBool pairwise);
  // Drops every run, the current one included.
  void clear();
  // Forgets the characters converted so far (otherwise they are kept per
  // font serial, across pages).
  void resetConversions();

  // Head of the reading-order list (runs linked by getNextYX).
  TextString *getFirstYX() const { return firstYX; }
  // Head of the left-to-right list; valid between dump() and clear().
  TextString *getFirstXY() const { return firstXY; }

private:
  // Whether run s goes before run p in reading order.
  static GBool goesBefore(const TextString *s, const TextString *p);
  // Maps the origin and advance to device space, checks for a gap and makes
  // sure there is a current run; fills in the device values.
  void prepareChar(GfxState *state, double x, double y, double dx, double dy,
                   double *x1, double *y1, double *w, double *h);
  // A run from the kept ones (or a new one), and back.
  TextString *newRun(GfxState *state, GBool hexNames);
  void freeRun(TextString *s);
  void sortXYPairwise();
  void sortXY();
  void assignColumnsPairwise();
  void assignColumns();

  GBool useASCII7;
  GBool useUTF8;  // layout counts characters instead of bytes
  GBool rawOrder;
  TextString *current;
  TextString *firstYX;
  TextString *firstXY;
  TextString *insertAfter;
  TextString *insertBefore;
  TextString *lastYX;  // last run of the reading-order list
  long long searchSteps;  // runs compared while searching for places
  int numRuns;            // runs kept on the page

  // Scratch of dump, kept for the next page: the runs, and the smallest top
  // of the chain of closely following runs from each.
  std::vector<TextString *> runs;
  std::vector<double> chainTop;

  // Runs of earlier pages kept for reuse, linked by nextYX.
  TextString *freeRuns;
  int numFreeRuns;

  // The bytes of each code of a font (for runs with one hexNames flag),
  // filled as the codes are met: a length of 0 means not yet converted.
  // A small table indexed by font serial and flag; a font that meets
  // another's entry takes it over.
  struct FontConversions {
    long long fontSerial;  // 0 for no font, -1 for an unused entry
    GBool hexNames;
    Guchar len[256];
    char bytes[256][maxCharBytes];
  };
  static const int convCacheSize = 32;
  FontConversions *convCache;
  FontConversions *conv;  // the entry used last, or null
};

//------------------------------------------------------------------------
// TextOutputDev
//------------------------------------------------------------------------

class TextOutputDev : public OutputDev {
public:
  // Opens fileName for writing in text mode ("-": the standard output
  // stream, which is never closed). A file that cannot be created is
  // reported with the reason; isOk() is then false and the device has no
  // page. Every page's writing is checked: the first failure is reported
  // with its reason, and nothing more is written (writeFailed()).
  TextOutputDev(const char *fileName, GBool useASCII7, GBool rawOrderA);
  // The same with the text written in encoding enc.
  TextOutputDev(const char *fileName, TextEncoding enc, GBool rawOrderA);
  // The same writing to the open stream file, which stays the caller's (it
  // is flushed, never closed); name is the file's name for messages.
  TextOutputDev(FILE *file, const char *name, TextEncoding enc, GBool rawOrderA);
  // Closes the file if the device opened it (see close()).
  ~TextOutputDev() override;

  // Writes out what is buffered and closes the file (flushes the standard
  // output stream), reporting a failure as a write failure. Returns whether
  // the file was created and all of the text written. Later calls do
  // nothing and give the same answer.
  GBool close();
  // Whether a write has failed (reported); later pages are not written.
  GBool writeFailed() const { return failed; }
  // Writes len bytes that another device wrote for one page (its text and
  // the page separator), checked as the page's own text would be.
  void writePageText(const char *text, size_t len);

  GBool upsideDown() override { return gTrue; }
  GBool useDrawChar() override { return gTrue; }

  void startPage(int pageNum, GfxState *state) override;
  // Writes the page's text, then the page separator "\n\f\n\n".
  void endPage() override;

  // Notes whether the new font names its glyphs with hexadecimal codes.
  void updateFont(GfxState *state) override;

  void beginString(GfxState *state, GString *s) override;
  void endString(GfxState *state) override;
  void drawChar(GfxState *state, double x, double y, double dx, double dy,
                Guchar c) override;
  void drawChar16(GfxState *state, double x, double y, double dx, double dy,
                  int c) override;

  virtual GBool isOk() { return ok; }

private:
  // Reports the failure of a write to the file (once) with err's reason.
  void reportWriteError(int err);

  GString *outName;  // owned: the file name, for messages
  FILE *outFile;
  GBool ownsFile;
  GBool failed;
  TextPage *page;
  GBool rawOrder;
  GBool hexNames;
  GBool ok;
  // hexNames of recent fonts, by serial (-1: unused entry).
  static const int hexNamesCacheSize = 64;
  long long hexNamesSerial[hexNamesCacheSize];
  GBool hexNamesFlag[hexNamesCacheSize];
};

// The name of the text file beside the PDF file fileName: ".pdf" or ".PDF"
// at its end becomes ".txt", any other name gets ".txt" appended. The caller
// owns the result.
GString *makeTextFileName(GString *fileName);

#endif
