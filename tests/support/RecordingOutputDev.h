// RecordingOutputDev: an output device that writes one line of text per call
// it receives, so that tests can compare the interpreter's device calls and
// their order exactly. Numbers are printed with %g. Paths are printed as
// their points, subpaths separated by " |".
//
//   RecordingOutputDev dev;
//   ... run a page ...
//   EXPECT_EQ(dev.calls[i], "drawChar 100 200 6 0 65");
#ifndef TESTS_SUPPORT_RECORDINGOUTPUTDEV_H
#define TESTS_SUPPORT_RECORDINGOUTPUTDEV_H

#include <string>
#include <vector>

#include "OutputDev.h"

class RecordingOutputDev : public OutputDev {
public:
  RecordingOutputDev();

  // What the device answers.
  GBool upsideDownAnswer = gTrue;
  GBool useDrawCharAnswer = gTrue;
  // Inline image data: -1 leaves it to the base operations, which skip
  // exactly the image's bytes; n >= 0 resets the stream and reads at most n
  // bytes, recorded in hex as "data=...".
  int inlineImageRead = -1;
  // True: updateAll is recorded as one line and calls no other update;
  // false: the base updateAll records its nine updates.
  GBool recordUpdateAll = gTrue;

  std::vector<std::string> calls;

  // Number of calls whose first word is name.
  int count(const std::string &name) const;
  // The lines whose first word is name, in order.
  std::vector<std::string> named(const std::string &name) const;
  // The lines after the first "updateAll" (so a crop clip is included),
  // up to and excluding the first "endPage".
  std::vector<std::string> content() const;

  GBool upsideDown() override { return upsideDownAnswer; }
  GBool useDrawChar() override { return useDrawCharAnswer; }
  void setDefaultCTM(double *ctm) override;
  void startPage(int pageNum, GfxState *state) override;
  void endPage() override;
  void dump() override;
  void saveState(GfxState *state) override;
  void restoreState(GfxState *state) override;
  void updateAll(GfxState *state) override;
  void updateCTM(GfxState *state, double m11, double m12, double m21, double m22, double m31,
                 double m32) override;
  void updateLineDash(GfxState *state) override;
  void updateFlatness(GfxState *state) override;
  void updateLineJoin(GfxState *state) override;
  void updateLineCap(GfxState *state) override;
  void updateMiterLimit(GfxState *state) override;
  void updateLineWidth(GfxState *state) override;
  void updateFillColor(GfxState *state) override;
  void updateStrokeColor(GfxState *state) override;
  void updateFont(GfxState *state) override;
  void updateTextMat(GfxState *state) override;
  void updateCharSpace(GfxState *state) override;
  void updateRender(GfxState *state) override;
  void updateRise(GfxState *state) override;
  void updateWordSpace(GfxState *state) override;
  void updateHorizScaling(GfxState *state) override;
  void updateTextPos(GfxState *state) override;
  void updateTextShift(GfxState *state, double shift) override;
  void stroke(GfxState *state) override;
  void fill(GfxState *state) override;
  void eoFill(GfxState *state) override;
  void clip(GfxState *state) override;
  void eoClip(GfxState *state) override;
  void beginString(GfxState *state, GString *s) override;
  void endString(GfxState *state) override;
  void drawChar(GfxState *state, double x, double y, double dx, double dy, Guchar c) override;
  void drawChar16(GfxState *state, double x, double y, double dx, double dy, int c) override;
  void drawString(GfxState *state, GString *s) override;
  void drawString16(GfxState *state, GString *s) override;
  void drawImageMask(GfxState *state, Stream *str, int width, int height, GBool invert,
                     GBool inlineImg) override;
  void drawImage(GfxState *state, Stream *str, int width, int height,
                 GfxImageColorMap *colorMap, GBool inlineImg) override;

private:
  void add(const std::string &line) { calls.push_back(line); }
  std::string readInline(Stream *str);
};

// %g of v.
std::string fmtNum(double v);
// The six numbers of m, blank-separated, in brackets.
std::string fmtMatrix(const double *m);
// The points of the state's path: "x,y x,y | x,y ...".
std::string fmtPath(GfxState *state);

#endif
