/*
 * Turns device calls into lines of text and appends them to calls through add, so the vector keeps
 * them in the order they were recorded. The overrides format their arguments, or values read from
 * the graphics state, with the fmt helpers, which fix the number and path layout that tests
 * compare against. Image calls and updateAll branch on the public settings, so set these before
 * the page is run. Tests read calls directly or through count, named and content, which return
 * copies or a number and leave the record unchanged.
 */
#include "support/RecordingOutputDev.h"

#include <cstdio>

#include "GString.h"
#include "GfxFont.h"
#include "GfxState.h"
#include "Stream.h"

// %g keeps six significant digits: 0.1 + 0.2 prints as 0.3 and 1234567 as 1.23457e+06, so smaller
// differences do not show in a comparison.
std::string fmtNum(double v) {
  char buf[64];
  snprintf(buf, sizeof(buf), "%g", v == 0 ? 0.0 : v);  // no "-0"
  return buf;
}

std::string fmtMatrix(const double *m) {
  std::string s = "[";
  for (int i = 0; i < 6; ++i) {
    s += (i ? " " : "") + fmtNum(m[i]);
  }
  return s + "]";
}

// Only coordinates are printed, so nothing tells a curve's control points from the ends of lines.
// Subpaths (0,0 10,0) and (5,5) give "0,0 10,0 | 5,5"; a path without subpaths gives an empty
// string.
std::string fmtPath(GfxState *state) {
  std::string s;
  GfxPath *path = state->getPath();
  for (int i = 0; i < path->getNumSubpaths(); ++i) {
    GfxSubpath *sub = path->getSubpath(i);
    if (i > 0) {
      s += " |";
    }
    for (int j = 0; j < sub->getNumPoints(); ++j) {
      // The blank depends on s, not on j, so that the first point after " |" is set apart too.
      s += (s.empty() ? "" : " ") + fmtNum(sub->getX(j)) + "," + fmtNum(sub->getY(j));
    }
  }
  return s;
}

static std::string fmtColor(GfxColor *c) {
  return fmtNum(c->getR()) + " " + fmtNum(c->getG()) + " " + fmtNum(c->getB());
}

static std::string hex(const char *p, int n) {
  std::string s;
  char buf[4];
  for (int i = 0; i < n; ++i) {
    // The mask undoes sign extension: where char is signed, byte e9 would otherwise print as
    // ffffffe9 and be cut to "fff" by the small buffer.
    snprintf(buf, sizeof(buf), "%02x", p[i] & 0xff);
    s += buf;
  }
  return s;
}

RecordingOutputDev::RecordingOutputDev() {}

int RecordingOutputDev::count(const std::string &name) const { return (int)named(name).size(); }

// The name must be followed by a blank or the end of the line, so "drawChar" does not pick up
// "drawChar16 ...". A line shorter than name already fails the compare, so the index after it
// stays in range.
std::vector<std::string> RecordingOutputDev::named(const std::string &name) const {
  std::vector<std::string> out;
  for (const std::string &line : calls) {
    if (line.compare(0, name.size(), name) == 0 &&
        (line.size() == name.size() || line[name.size()] == ' ')) {
      out.push_back(line);
    }
  }
  return out;
}

std::vector<std::string> RecordingOutputDev::content() const {
  std::vector<std::string> out;
  bool started = false;
  for (const std::string &line : calls) {
    if (!started) {
      // With recordUpdateAll false there is no "updateAll" line, so the first updateFont line
      // marks the start instead. The marker itself is left out, and without one the result is
      // empty.
      started = line == "updateAll" || line.compare(0, 10, "updateFont") == 0;
      continue;
    }
    if (line == "endPage") {
      break;
    }
    out.push_back(line);
  }
  return out;
}

void RecordingOutputDev::setDefaultCTM(double *ctm) {
  add("setDefaultCTM " + fmtMatrix(ctm));
  // The base class still gets the matrix; the override adds a line without replacing the base
  // handling.
  OutputDev::setDefaultCTM(ctm);
}

void RecordingOutputDev::startPage(int pageNum, GfxState *) {
  add("startPage " + std::to_string(pageNum));
}

void RecordingOutputDev::endPage() { add("endPage"); }

void RecordingOutputDev::dump() { add("dump"); }

void RecordingOutputDev::saveState(GfxState *) { add("saveState"); }

void RecordingOutputDev::restoreState(GfxState *state) {
  add("restoreState ctm=" + fmtMatrix(state->getCTM()));
}

void RecordingOutputDev::updateAll(GfxState *state) {
  if (recordUpdateAll) {
    add("updateAll");
  } else {
    // The base version calls the single update methods, which arrive at the overrides below and
    // record a line each.
    OutputDev::updateAll(state);
  }
}

void RecordingOutputDev::updateCTM(GfxState *state, double m11, double m12, double m21,
                                   double m22, double m31, double m32) {
  double m[6] = {m11, m12, m21, m22, m31, m32};
  // Records both the matrix passed in and the CTM the state holds at the time of the call.
  add("updateCTM " + fmtMatrix(m) + " ctm=" + fmtMatrix(state->getCTM()));
}

void RecordingOutputDev::updateLineDash(GfxState *state) {
  double *dash;
  int length;
  double start;
  state->getLineDash(&dash, &length, &start);
  std::string s = "updateLineDash [";
  for (int i = 0; i < length; ++i) {
    s += (i ? " " : "") + fmtNum(dash[i]);
  }
  // The suffix tells a null dash pointer from an array of length 0. Dashes 3 and 2 with start 0
  // give "updateLineDash [3 2] 0"; a null pointer with length 0 gives "updateLineDash [] 0 null".
  add(s + "] " + fmtNum(start) + (dash ? "" : " null"));
}

void RecordingOutputDev::updateFlatness(GfxState *state) {
  add("updateFlatness " + std::to_string(state->getFlatness()));
}

void RecordingOutputDev::updateLineJoin(GfxState *state) {
  add("updateLineJoin " + std::to_string(state->getLineJoin()));
}

void RecordingOutputDev::updateLineCap(GfxState *state) {
  add("updateLineCap " + std::to_string(state->getLineCap()));
}

void RecordingOutputDev::updateMiterLimit(GfxState *state) {
  add("updateMiterLimit " + fmtNum(state->getMiterLimit()));
}

void RecordingOutputDev::updateLineWidth(GfxState *state) {
  add("updateLineWidth " + fmtNum(state->getLineWidth()));
}

void RecordingOutputDev::updateFillColor(GfxState *state) {
  add("updateFillColor " + fmtColor(state->getFillColor()));
}

void RecordingOutputDev::updateStrokeColor(GfxState *state) {
  add("updateStrokeColor " + fmtColor(state->getStrokeColor()));
}

void RecordingOutputDev::updateFont(GfxState *state) {
  GfxFont *font = state->getFont();
  // A state without a font is recorded as "none" in place of the tag, still followed by the font
  // size.
  add("updateFont " + std::string(font ? font->getTag()->getCString() : "none") + " " +
      fmtNum(state->getFontSize()));
}

void RecordingOutputDev::updateTextMat(GfxState *state) {
  add("updateTextMat " + fmtMatrix(state->getTextMat()));
}

void RecordingOutputDev::updateCharSpace(GfxState *state) {
  add("updateCharSpace " + fmtNum(state->getCharSpace()));
}

void RecordingOutputDev::updateRender(GfxState *state) {
  add("updateRender " + std::to_string(state->getRender()));
}

void RecordingOutputDev::updateRise(GfxState *state) {
  add("updateRise " + fmtNum(state->getRise()));
}

void RecordingOutputDev::updateWordSpace(GfxState *state) {
  add("updateWordSpace " + fmtNum(state->getWordSpace()));
}

void RecordingOutputDev::updateHorizScaling(GfxState *state) {
  add("updateHorizScaling " + fmtNum(state->getHorizScaling()));
}

void RecordingOutputDev::updateTextPos(GfxState *state) {
  add("updateTextPos " + fmtNum(state->getCurX()) + " " + fmtNum(state->getCurY()));
}

void RecordingOutputDev::updateTextShift(GfxState *state, double shift) {
  add("updateTextShift " + fmtNum(shift) + " pos=" + fmtNum(state->getCurX()) + "," +
      fmtNum(state->getCurY()));
}

void RecordingOutputDev::stroke(GfxState *state) { add("stroke " + fmtPath(state)); }

void RecordingOutputDev::fill(GfxState *state) { add("fill " + fmtPath(state)); }

void RecordingOutputDev::eoFill(GfxState *state) { add("eoFill " + fmtPath(state)); }

void RecordingOutputDev::clip(GfxState *state) { add("clip " + fmtPath(state)); }

void RecordingOutputDev::eoClip(GfxState *state) { add("eoClip " + fmtPath(state)); }

void RecordingOutputDev::beginString(GfxState *, GString *s) {
  // The explicit length keeps zero bytes inside the string, where a plain C string would end.
  add("beginString " + std::string(s->getCString(), s->getLength()));
}

void RecordingOutputDev::endString(GfxState *state) {
  add("endString pos=" + fmtNum(state->getCurX()) + "," + fmtNum(state->getCurY()));
}

void RecordingOutputDev::drawChar(GfxState *, double x, double y, double dx, double dy,
                                  Guchar c) {
  // std::to_string takes the character code as an integer, so the letter A is recorded as 65.
  add("drawChar " + fmtNum(x) + " " + fmtNum(y) + " " + fmtNum(dx) + " " + fmtNum(dy) + " " +
      std::to_string(c));
}

void RecordingOutputDev::drawChar16(GfxState *, double x, double y, double dx, double dy,
                                    int c) {
  add("drawChar16 " + fmtNum(x) + " " + fmtNum(y) + " " + fmtNum(dx) + " " + fmtNum(dy) + " " +
      std::to_string(c));
}

void RecordingOutputDev::drawString(GfxState *state, GString *s) {
  add("drawString " + std::string(s->getCString(), s->getLength()) + " pos=" +
      fmtNum(state->getCurX()) + "," + fmtNum(state->getCurY()));
}

void RecordingOutputDev::drawString16(GfxState *state, GString *s) {
  // Written in hex, since the bytes of 16-bit codes need not be printable; the bytes 00 41 become
  // "0041".
  add("drawString16 " + hex(s->getCString(), s->getLength()) + " pos=" +
      fmtNum(state->getCurX()) + "," + fmtNum(state->getCurY()));
}

// Reads at most inlineImageRead bytes and stops early at the end of the stream; later bytes are
// not consumed here. With a limit of 2, the data ff 00 80 gives " data=ff00"; with 0 the stream is
// still reset and " data=" stays empty. The leading blank lets the callers append the result
// directly.
std::string RecordingOutputDev::readInline(Stream *str) {
  str->reset();
  std::string data;
  for (int i = 0; i < inlineImageRead; ++i) {
    int c = str->getChar();
    if (c == EOF) {
      break;
    }
    data += (char)c;
  }
  return " data=" + hex(data.data(), (int)data.size());
}

void RecordingOutputDev::drawImageMask(GfxState *state, Stream *str, int width, int height,
                                       GBool invert, GBool inlineImg) {
  std::string line = "drawImageMask " + std::to_string(width) + " " + std::to_string(height) +
                     " invert=" + std::to_string(invert) + " inline=" + std::to_string(inlineImg) +
                     " ctm=" + fmtMatrix(state->getCTM());
  // Only inline images are read here, and only when a limit is set; other images, and inline ones
  // at -1, go to the base operation.
  if (inlineImg && inlineImageRead >= 0) {
    line += readInline(str);
  } else {
    OutputDev::drawImageMask(state, str, width, height, invert, inlineImg);
  }
  // Added last because the data read above belongs on the same line.
  add(line);
}

// Follows the same two routes as drawImageMask, but needs a non-null colorMap, which is asked for
// component count and bit depth before the stream is touched.
void RecordingOutputDev::drawImage(GfxState *state, Stream *str, int width, int height,
                                   GfxImageColorMap *colorMap, GBool inlineImg) {
  std::string line = "drawImage " + std::to_string(width) + " " + std::to_string(height) +
                     " comps=" + std::to_string(colorMap->getNumPixelComps()) +
                     " bits=" + std::to_string(colorMap->getBits()) +
                     " inline=" + std::to_string(inlineImg) + " ctm=" + fmtMatrix(state->getCTM());
  if (inlineImg && inlineImageRead >= 0) {
    line += readInline(str);
  } else {
    OutputDev::drawImage(state, str, width, height, colorMap, inlineImg);
  }
  add(line);
}
