// TextOutputDev: the text device. It converts the characters the
// interpreter reports into runs of its page (TextPage), which lays them out
// and writes them to the device's file at the end of each page.
#ifndef TEXTOUTPUTDEV_H
#define TEXTOUTPUTDEV_H

#include <cstdio>

#include "GString.h"
#include "GfxState.h"
#include "OutputDev.h"
#include "Params.h"
#include "TextPage.h"
#include "gtypes.h"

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
  // The same with the text written in encoding enc and laid out as layout
  // says.
  TextOutputDev(const char *fileName, TextEncoding enc, GBool rawOrderA,
                TextLayout layout = textLayoutPhysical);
  // The same writing to the open stream file, which stays the caller's (it
  // is flushed, never closed); name is the file's name for messages.
  TextOutputDev(FILE *file, const char *name, TextEncoding enc, GBool rawOrderA,
                TextLayout layout = textLayoutPhysical);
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
  // All n to the page in one call (the state's text position is not used).
  void drawChars(GfxState *state, const TextGlyph *glyphs, int n, double riseX,
                 double riseY) override;
  void drawChar16(GfxState *state, double x, double y, double dx, double dy,
                  int c) override;
  void drawChar16Code(GfxState *state, double x, double y, double dx, double dy, int c,
                      Guint code) override;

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
