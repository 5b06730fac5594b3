// TextString: one run of characters of one text-showing operation, as
// output bytes with its box in device space.
#ifndef TEXTSTRING_H
#define TEXTSTRING_H

#include "GString.h"
#include "GfxFont.h"
#include "GfxState.h"
#include "Params.h"
#include "gtypes.h"

// The most bytes a run holds: 64 MiB, so that its right-edge array stays
// well within the int sizes of the memory functions. A page starts a new
// run where a character would pass it, and does not merge runs beyond it,
// so no text is lost; a run used on its own drops such characters.
#define maxRunBytes (1 << 26)

//------------------------------------------------------------------------
// TextString
//------------------------------------------------------------------------

// One run of output bytes with its box in device space (y grows downwards)
// and the right edge of the character behind each byte.
class alignas(64) TextString {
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
  // ToUnicode map or the Unicode values of their collection. code is the
  // character code that gave c, by which the ToUnicode map is asked (-1:
  // the same as c).
  void addChar16(GfxState *state, double x, double y, double dx, double dy,
                 int c, GfxFontCharSet16 charSet,
                 TextEncoding enc = textEncodingLatin1, long long code = -1);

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
  // Whether a character of the run advanced more up or down the page than
  // across it (rotated or vertical text).
  GBool isVertical() const { return vertical; }

private:
  // An empty run with no box, holding no memory beyond the object; init()
  // places it.
  TextString();
  // Empties the run (keeping its buffers) and places it at the current text
  // position of state.
  void init(GfxState *state, GBool hexNamesA) {
    init(state, state->getCurX(), state->getCurY(), hexNamesA);
  }
  // The same at the text position (curX, curY) in user space.
  void init(GfxState *state, double curX, double curY, GBool hexNamesA);
  // Makes room in charRight for n entries (the capacity at least doubles).
  void reserveCharRight(int n);
  // Appends the k bytes of one 8-bit character at x with advance dx; in
  // UTF-8 text the advance is spread over the characters, not the bytes.
  void addBytes(double x, double dx, const char *buf, int k, GBool utf8 = gFalse);
  // addBytes for a character of one byte.
  void addByte(double x, double dx, char b) {
    int i = text->getLength();
    if (i + 1 > maxRunBytes) {
      return;
    }
    if (i + 1 > charRightSize) {
      reserveCharRight(i + 1);
    }
    if (i == 0) {
      left = x;
    }
    text->append(b);
    charRight[i] = x + dx;
    right = x + dx;
  }
  // Appends the k bytes of one 16-bit character, all with the right edge
  // x + dx.
  void addBytes16(double x, double dx, const char *buf, int k);

  // Whether the run holds memory beyond its object.
  GBool holdsBuffers() const {
    return charRight != charRightStore ||
           (size_t)(text->getCString() - (const char *)text) >= sizeof(GString);
  }

  // The fields that placing and merging runs read come first: in an object
  // aligned to a cache line they share its first line, and the bytes and
  // right edges of a short run follow in the second.
  double left, right;
  double top, bottom;
  TextString *nextYX;
  double *charRight;  // charRightStore while its entries do
  GString textStore;
  GString *text;  // &textStore
  TextString *nextXY;
  int column;
  int charRightSize;  // capacity of charRight
  int numChars;       // characters of text, counted by TextPage::dump
  bool hexNames;
  bool vertical;
  // Room for the right edges of a run of one or two bytes, which keeps the
  // object at two cache lines, 128 bytes on 64-bit systems (a page of
  // glyphs drawn one at a time has hundreds of thousands of such runs);
  // longer runs hold theirs in memory of their own, which a page keeps with
  // the run for later pages.
  double charRightStore[2];

  friend class TextPage;
};

#endif
