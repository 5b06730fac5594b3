// Gfx: the content-stream interpreter. One Gfx lives for one page: it reads
// the page's content as a sequence of objects, collects operands, finds each
// operator in the sorted table opTab, checks the operands against it and runs
// the handler, which changes the graphics state and calls the output device.
// Form XObjects run recursively on the same Gfx with a resource level of
// their own. Owns its graphics-state chain, its resource levels, the fonts
// of the page's resource dictionaries (built once per page, shared by the
// levels that name them) and the parser of the content run in progress;
// the output device is borrowed.
#ifndef GFX_H
#define GFX_H

#include <string>
#include <unordered_map>

#include "Object.h"
#include "gtypes.h"

class GString;
class Array;
class Dict;
class Stream;
class Parser;
class OutputDev;
class GfxFont;
class GfxFontDict;
class GfxFontCache;
class GfxState;
struct GfxFontEncoding16;
class Gfx;

//------------------------------------------------------------------------
// Operator table
//------------------------------------------------------------------------

// The kind an operand must have.
enum TchkType {
  argBool,          // boolean
  argInt,           // integer
  argNumber,        // integer or real
  argString,        // string
  argName,          // name
  argArray,         // array
  argDictOrName,    // dictionary or name
  argNumberOrName,  // integer, real or name
  argNone           // never passes; fills operators without operands
};

// Operands held before an operator.
#define maxArgs 8

struct Operator {
  char name[4];        // up to three characters
  int numArgs;         // >= 0: exactly this many; < 0: at most -numArgs
  TchkType tchk[maxArgs];
  void (Gfx::*func)(Object args[], int numArgs);
};

//------------------------------------------------------------------------
// GfxResources: one level of the resource stack (the page, or a form).
//------------------------------------------------------------------------

class GfxResources {
public:
  // No fonts, both dictionaries of type none.
  explicit GfxResources(GfxResources *next1);
  // Releases both objects and ownFonts (not fonts, nor the next level).
  ~GfxResources();
  GfxResources(const GfxResources &) = delete;
  GfxResources &operator=(const GfxResources &) = delete;

  GfxFontDict *fonts;     // the page's (Gfx::fontDictFor), may be null
  // Fonts built for this level alone (fonts written directly in a resource
  // dictionary that no reference identifies); owned, may be null.
  GfxFontDict *ownFonts;
  Object xObjDict;        // "XObject": a dictionary, or null/none
  Object colorSpaceDict;  // "ColorSpace": a dictionary, or null/none
  GfxResources *next;     // enclosing level; null at the page level
};

//------------------------------------------------------------------------
// Gfx
//------------------------------------------------------------------------

class Gfx {
public:
  // Starts a page on out: (x1, y1, x2, y2) is the page box mapped onto the
  // device; when crop is true the crop rectangle is clipped. resDict (may
  // be null) is the page's resource dictionary; every font in it is loaded,
  // through fontCache (the open document's, may be null) when there is one.
  Gfx(OutputDev *out1, int pageNum, Dict *resDict, int dpi, double x1, double y1, double x2,
      double y2, GBool crop, double cropX1, double cropY1, double cropX2, double cropY2,
      int rotate, GfxFontCache *fontCache = nullptr);
  // Unwinds the saved states (telling the device), ends the page, releases
  // the resource levels and the state.
  ~Gfx();
  Gfx(const Gfx &) = delete;
  Gfx &operator=(const Gfx &) = delete;

  // Runs a content object: a stream or an array of streams.
  void display(Object *obj);

  // Draws an annotation's appearance after the page's content: str is a
  // form stream (ref, may be null, its reference), drawn so that its /BBox,
  // as its /Matrix transforms it, fills the rectangle (xMin, yMin)-(xMax,
  // yMax) of the page's default user space. The first call brings the page
  // back to its initial graphics state, whatever its content left. An
  // appearance whose box or rectangle encloses no area draws nothing.
  void drawAnnot(Object *str, const Ref *ref, double xMin, double yMin, double xMax,
                 double yMax);

  // The table record of an operator, or null.
  static const Operator *findOp(const char *name);
  // Does the operand pass the kind?
  static GBool checkArg(Object *arg, TchkType type);

  // Byte position of the content being read, or -1.
  int getPos();

  // The font of a font resource name, or null (reported).
  GfxFont *lookupFont(const char *tag);
  // An XObject resource fetched into obj; false (reported) if absent. When
  // ref is given, it receives the resource's reference, or object number
  // -1 when the resource is written directly.
  GBool lookupXObject(const char *name, Object *obj, Ref *ref = nullptr);
  // A colour-space resource fetched into obj; a null object if absent.
  void lookupColorSpace(const char *name, Object *obj);

  // The current graphics state (for tests and devices), still owned.
  GfxState *getState() { return state; }

  // The sorted operator table and its size.
  static const Operator opTab[];
  static const int numOps;

  // Forms nested deeper than this are not run.
  static constexpr int maxFormDepth = 16;
  // "q" saves at most this many states at a time (the page's
  // own and its forms' together); a "q" beyond is ignored together with
  // the "Q" that matches it, because each saved state takes memory and a
  // few bytes of compressed content can hold millions of "q".
  static constexpr int maxSaveDepth = 1 << 16;
  // A page starts at most this many forms from inside other forms
  // (refused ones included), and says so once, because forms that each draw
  // others several times multiply the work at every level of nesting (3
  // draws per level and 16 levels: 3^16 runs). Forms drawn by the page's
  // own content are not counted: their number is bounded by its length.
  static constexpr int maxNestedFormsPerPage = 1 << 12;

private:
  // Pushes a resource level filled from resDict (may be null). owner (may
  // be null) is the reference of the object that holds resDict directly:
  // /Resources itself, or the form stream.
  void pushResources(Dict *resDict, const Ref *owner = nullptr);
  // The fonts of a /Font resource dictionary, built at most once per page:
  // a form drawn again, or another level that names the same fonts under
  // the same tags, gets the fonts built the first time. Owned by the Gfx.
  // A font written directly in fontDict is told apart from others by owner,
  // the reference of the object that holds fontDict; without one, the
  // fonts are built for the level alone (GfxResources::ownFonts).
  GfxFontDict *fontDictFor(Dict *fontDict, const Ref *owner);
  void popResources();
  // Clips to the crop box given at construction, if any.
  void clipToCropBox();

  void go();
  void execOp(Object *cmd, Object args[], int numArgs);

  // Graphics state.
  void opSave(Object args[], int numArgs);
  void opRestore(Object args[], int numArgs);
  void opConcat(Object args[], int numArgs);
  void opSetDash(Object args[], int numArgs);
  void opSetFlat(Object args[], int numArgs);
  void opSetLineJoin(Object args[], int numArgs);
  void opSetLineCap(Object args[], int numArgs);
  void opSetMiterLimit(Object args[], int numArgs);
  void opSetLineWidth(Object args[], int numArgs);
  void opSetExtGState(Object args[], int numArgs);
  void opSetRenderingIntent(Object args[], int numArgs);

  // Colour.
  void opSetFillGray(Object args[], int numArgs);
  void opSetStrokeGray(Object args[], int numArgs);
  void opSetFillCMYKColor(Object args[], int numArgs);
  void opSetStrokeCMYKColor(Object args[], int numArgs);
  void opSetFillRGBColor(Object args[], int numArgs);
  void opSetStrokeRGBColor(Object args[], int numArgs);
  void opSetFillColorSpace(Object args[], int numArgs);
  void opSetStrokeColorSpace(Object args[], int numArgs);
  void opSetFillColor(Object args[], int numArgs);
  void opSetStrokeColor(Object args[], int numArgs);
  void opSetFillColorN(Object args[], int numArgs);
  void opSetStrokeColorN(Object args[], int numArgs);

  // Path construction.
  void opMoveTo(Object args[], int numArgs);
  void opLineTo(Object args[], int numArgs);
  void opCurveTo(Object args[], int numArgs);
  void opCurveTo1(Object args[], int numArgs);
  void opCurveTo2(Object args[], int numArgs);
  void opRectangle(Object args[], int numArgs);
  void opClosePath(Object args[], int numArgs);

  // Path painting and clipping.
  void opEndPath(Object args[], int numArgs);
  void opStroke(Object args[], int numArgs);
  void opCloseStroke(Object args[], int numArgs);
  void opFill(Object args[], int numArgs);
  void opEOFill(Object args[], int numArgs);
  void opFillStroke(Object args[], int numArgs);
  void opCloseFillStroke(Object args[], int numArgs);
  void opEOFillStroke(Object args[], int numArgs);
  void opCloseEOFillStroke(Object args[], int numArgs);
  void opShFill(Object args[], int numArgs);
  void doEndPath();
  void opClip(Object args[], int numArgs);
  void opEOClip(Object args[], int numArgs);

  // Text.
  void opBeginText(Object args[], int numArgs);
  void opEndText(Object args[], int numArgs);
  void opSetCharSpacing(Object args[], int numArgs);
  void opSetFont(Object args[], int numArgs);
  void opSetTextLeading(Object args[], int numArgs);
  void opSetTextRender(Object args[], int numArgs);
  void opSetTextRise(Object args[], int numArgs);
  void opSetWordSpacing(Object args[], int numArgs);
  void opSetHorizScaling(Object args[], int numArgs);
  void opTextMove(Object args[], int numArgs);
  void opTextMoveSet(Object args[], int numArgs);
  void opSetTextMatrix(Object args[], int numArgs);
  void opTextNextLine(Object args[], int numArgs);
  void opShowText(Object args[], int numArgs);
  void opMoveShowText(Object args[], int numArgs);
  void opMoveSetShowText(Object args[], int numArgs);
  void opShowSpaceText(Object args[], int numArgs);
  void doShowText(GString *s);

  // XObjects and images.
  void opXObject(Object args[], int numArgs);
  void doImage(Stream *str, GBool inlineImg);
  // ref (may be null) is the form stream's reference. annotRect (may be
  // null) is the rectangle of an annotation whose appearance str is.
  void doForm(Object *str, const Ref *ref = nullptr, const double *annotRect = nullptr);
  void opBeginImage(Object args[], int numArgs);
  Stream *buildImageStream();
  void opImageData(Object args[], int numArgs);
  void opEndImage(Object args[], int numArgs);

  // Type 3 glyph operators, marked content and compatibility sections.
  void opSetCharWidth(Object args[], int numArgs);
  void opSetCacheDevice(Object args[], int numArgs);
  void opBeginIgnoreUndef(Object args[], int numArgs);
  void opEndIgnoreUndef(Object args[], int numArgs);
  void opBeginMarkedContent(Object args[], int numArgs);
  void opEndMarkedContent(Object args[], int numArgs);
  void opMarkPoint(Object args[], int numArgs);

  enum ClipType { clipNone = 0, clipNormal = 1, clipEO = 2 };

  OutputDev *out;        // not owned
  GfxResources *res;     // top of the resource stack, owned
  GfxState *state;       // owned, with its saved states
  GBool fontChanged;     // the device must hear of the font before the next string
  ClipType pendingClip;  // clip requested by "W" / "W*" for the current path
  int ignoreUndef;       // nesting depth of "BX" ... "EX"
  Parser *parser;        // parser of the content run in progress, owned
  int formDepth;         // forms now running
  int saveDepth;         // states saved by "q" and not yet restored
  int ignoredSaves;      // "q" beyond maxSaveDepth awaiting their "Q"
  int nestedFormsRun;    // forms started inside other forms on this page
  // The page's geometry, kept to restore the initial state for annotations.
  int pageDpi;
  double pageBox[4];
  GBool pageCrop;
  double cropBox[4];
  int pageRotate;
  GBool annotsStarted;   // drawAnnot has restored the initial state
  // The page's font dictionaries (owned), by their entries: each key with
  // the reference it holds, or a mark for a value that is none, and for a
  // dictionary that holds fonts directly, the reference of its holder
  // first. Fonts are built from references and from the dictionaries
  // written in fontDict, so the entries and the holder decide the fonts.
  std::unordered_map<std::string, GfxFontDict *> fontDicts;
  GfxFontCache *fontCache;  // the open document's, not owned; may be null
};

#endif
