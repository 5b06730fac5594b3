// Gfx: the interpreter core (construction, main loop, dispatch, resource
// lookups), then the operator handlers in the order graphics state, colour,
// paths, text, XObjects and images, marked content.
#include "Gfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Array.h"
#include "CMap.h"
#include "Dict.h"
#include "Error.h"
#include "GString.h"
#include "GfxFont.h"
#include "GfxState.h"
#include "JPXStream.h"
#include "Lexer.h"
#include "OutputDev.h"
#include "Parser.h"
#include "Stream.h"

//------------------------------------------------------------------------
// Operator table
//------------------------------------------------------------------------

#define N argNumber
#define I argInt
#define S argString
#define Nm argName
#define A argArray
#define P argDictOrName
#define NN argNumberOrName
// X fills the operand column of operators that take none. execOp has already compared the count
// with 0 by then, so checkArg does not get to see this type for them.
#define X argNone

// Sorted by name in byte order (strcmp).
const Operator Gfx::opTab[] = {
    {"\"", 3, {N, N, S}, &Gfx::opMoveSetShowText},
    {"'", 1, {S}, &Gfx::opMoveShowText},
    {"B", 0, {X}, &Gfx::opFillStroke},
    {"B*", 0, {X}, &Gfx::opEOFillStroke},
    {"BDC", 2, {Nm, P}, &Gfx::opBeginMarkedContent},
    {"BI", 0, {X}, &Gfx::opBeginImage},
    {"BMC", 1, {Nm}, &Gfx::opBeginMarkedContent},
    {"BT", 0, {X}, &Gfx::opBeginText},
    {"BX", 0, {X}, &Gfx::opBeginIgnoreUndef},
    {"CS", 1, {Nm}, &Gfx::opSetStrokeColorSpace},
    {"DP", 2, {Nm, P}, &Gfx::opMarkPoint},
    {"Do", 1, {Nm}, &Gfx::opXObject},
    {"EI", 0, {X}, &Gfx::opEndImage},
    {"EMC", 0, {X}, &Gfx::opEndMarkedContent},
    {"ET", 0, {X}, &Gfx::opEndText},
    {"EX", 0, {X}, &Gfx::opEndIgnoreUndef},
    {"F", 0, {X}, &Gfx::opFill},
    {"G", 1, {N}, &Gfx::opSetStrokeGray},
    {"ID", 0, {X}, &Gfx::opImageData},
    {"J", 1, {I}, &Gfx::opSetLineCap},
    {"K", 4, {N, N, N, N}, &Gfx::opSetStrokeCMYKColor},
    {"M", 1, {N}, &Gfx::opSetMiterLimit},
    {"MP", 1, {Nm}, &Gfx::opMarkPoint},
    {"Q", 0, {X}, &Gfx::opRestore},
    {"RG", 3, {N, N, N}, &Gfx::opSetStrokeRGBColor},
    {"S", 0, {X}, &Gfx::opStroke},
    {"SC", -4, {N, N, N, N}, &Gfx::opSetStrokeColor},
    {"SCN", -5, {NN, NN, NN, NN, NN}, &Gfx::opSetStrokeColorN},
    {"T*", 0, {X}, &Gfx::opTextNextLine},
    {"TD", 2, {N, N}, &Gfx::opTextMoveSet},
    {"TJ", 1, {A}, &Gfx::opShowSpaceText},
    {"TL", 1, {N}, &Gfx::opSetTextLeading},
    {"Tc", 1, {N}, &Gfx::opSetCharSpacing},
    {"Td", 2, {N, N}, &Gfx::opTextMove},
    {"Tf", 2, {Nm, N}, &Gfx::opSetFont},
    {"Tj", 1, {S}, &Gfx::opShowText},
    {"Tm", 6, {N, N, N, N, N, N}, &Gfx::opSetTextMatrix},
    {"Tr", 1, {I}, &Gfx::opSetTextRender},
    {"Ts", 1, {N}, &Gfx::opSetTextRise},
    {"Tw", 1, {N}, &Gfx::opSetWordSpacing},
    {"Tz", 1, {N}, &Gfx::opSetHorizScaling},
    {"W", 0, {X}, &Gfx::opClip},
    {"W*", 0, {X}, &Gfx::opEOClip},
    {"b", 0, {X}, &Gfx::opCloseFillStroke},
    {"b*", 0, {X}, &Gfx::opCloseEOFillStroke},
    {"c", 6, {N, N, N, N, N, N}, &Gfx::opCurveTo},
    {"cm", 6, {N, N, N, N, N, N}, &Gfx::opConcat},
    {"cs", 1, {Nm}, &Gfx::opSetFillColorSpace},
    {"d", 2, {A, N}, &Gfx::opSetDash},
    {"d0", 2, {N, N}, &Gfx::opSetCharWidth},
    {"d1", 6, {N, N, N, N, N, N}, &Gfx::opSetCacheDevice},
    {"f", 0, {X}, &Gfx::opFill},
    {"f*", 0, {X}, &Gfx::opEOFill},
    {"g", 1, {N}, &Gfx::opSetFillGray},
    {"gs", 1, {Nm}, &Gfx::opSetExtGState},
    {"h", 0, {X}, &Gfx::opClosePath},
    {"i", 1, {N}, &Gfx::opSetFlat},
    {"j", 1, {I}, &Gfx::opSetLineJoin},
    {"k", 4, {N, N, N, N}, &Gfx::opSetFillCMYKColor},
    {"l", 2, {N, N}, &Gfx::opLineTo},
    {"m", 2, {N, N}, &Gfx::opMoveTo},
    {"n", 0, {X}, &Gfx::opEndPath},
    {"q", 0, {X}, &Gfx::opSave},
    {"re", 4, {N, N, N, N}, &Gfx::opRectangle},
    {"rg", 3, {N, N, N}, &Gfx::opSetFillRGBColor},
    {"ri", 1, {Nm}, &Gfx::opSetRenderingIntent},
    {"s", 0, {X}, &Gfx::opCloseStroke},
    {"sc", -4, {N, N, N, N}, &Gfx::opSetFillColor},
    {"scn", -5, {NN, NN, NN, NN, NN}, &Gfx::opSetFillColorN},
    {"sh", 1, {Nm}, &Gfx::opShFill},
    {"v", 4, {N, N, N, N}, &Gfx::opCurveTo1},
    {"w", 1, {N}, &Gfx::opSetLineWidth},
    {"y", 4, {N, N, N, N}, &Gfx::opCurveTo2},
};

#undef N
#undef I
#undef S
#undef Nm
#undef A
#undef P
#undef NN
#undef X

// Follows the table, so a new row needs no change here. findOp's hash table must keep at least one
// empty slot, or its search for an unknown name would not end.
const int Gfx::numOps = (int)(sizeof(opTab) / sizeof(Operator));

// Operators between two calls of the device's dump().
static const int opsPerDump = 200;

//------------------------------------------------------------------------
// GfxResources
//------------------------------------------------------------------------

GfxResources::GfxResources(GfxResources *next1)
    : fonts(nullptr), ownFonts(nullptr), next(next1) {}

// fonts is not deleted: it points either to ownFonts or to a dictionary in Gfx::fontDicts, which
// several levels may share and which ~Gfx frees.
GfxResources::~GfxResources() {
  delete ownFonts;
  xObjDict.free();
  colorSpaceDict.free();
}

//------------------------------------------------------------------------
// Construction and destruction
//------------------------------------------------------------------------

Gfx::Gfx(OutputDev *out1, int pageNum, Dict *resDict, int dpi, double x1, double y1,
         double x2, double y2, GBool crop, double cropX1, double cropY1, double cropX2,
         double cropY2, int rotate, GfxFontCache *fontCacheA) {
  // The font cache and the null end of the resource chain must be set before pushResources, which
  // hands the cache to new font dictionaries and links the new level to res.
  fontCache = fontCacheA;
  res = nullptr;
  pushResources(resDict);

  out = out1;
  state = new GfxState(dpi, x1, y1, x2, y2, rotate, out->upsideDown());
  fontChanged = gFalse;
  pendingClip = clipNone;
  ignoreUndef = 0;
  // Without a parser getPos() gives -1, so errors reported before display() carry no position.
  parser = nullptr;
  formDepth = 0;
  nestedFormsRun = 0;
  saveDepth = 0;
  ignoredSaves = 0;
  // The page's geometry is kept because drawAnnot builds a second initial state from it after the
  // content has run.
  pageDpi = dpi;
  pageBox[0] = x1;
  pageBox[1] = y1;
  pageBox[2] = x2;
  pageBox[3] = y2;
  pageCrop = crop;
  cropBox[0] = cropX1;
  cropBox[1] = cropY1;
  cropBox[2] = cropX2;
  cropBox[3] = cropY2;
  pageRotate = rotate;
  annotsStarted = gFalse;

  // The device learns of the page first, then of the default matrix and the complete state; the
  // crop clip comes last, because it is a path in the coordinates of that state.
  out->startPage(pageNum, state);
  out->setDefaultCTM(state->getCTM());
  out->updateAll(state);
  clipToCropBox();
}

// Clips to the crop box by running its four corners through the current path. The path is cleared
// afterwards, or the box would become part of the first path the content paints. Does nothing when
// cropping is off.
void Gfx::clipToCropBox() {
  if (pageCrop) {
    state->moveTo(cropBox[0], cropBox[1]);
    state->lineTo(cropBox[2], cropBox[1]);
    state->lineTo(cropBox[2], cropBox[3]);
    state->lineTo(cropBox[0], cropBox[3]);
    state->closePath();
    out->clip(state);
    state->clearPath();
  }
}

// Undoes the saves that the content left open and reports each one, so that the device's own stack
// is balanced before endPage(). The font dictionaries go after the resource levels, which still
// point to them.
Gfx::~Gfx() {
  while (state->hasSaves()) {
    state = state->restore();
    out->restoreState(state);
  }
  out->endPage();
  while (res) {
    popResources();
  }
  for (auto &d : fontDicts) {
    delete d.second;
  }
  delete state;
}

// Puts a new level in front of the chain; the lookups start there and fall back to the older
// levels. owner is the reference of the object holding the resources, or null, and serves only to
// tell font dictionaries apart.
void Gfx::pushResources(Dict *resDict, const Ref *owner) {
  res = new GfxResources(res);
  if (resDict) {
    Object objNF, obj;
    Ref fontRef;
    // A font dictionary with a reference of its own is identified by that rather than by the
    // caller's owner. fontRef lives at this scope because owner points to it until fontDictFor
    // returns.
    if (resDict->lookupNF("Font", &objNF)->isRef()) {
      fontRef = objNF.getRef();
      owner = &fontRef;
    }
    if (objNF.fetch(&obj)->isDict()) {
      res->fonts = fontDictFor(obj.getDict(), owner);
    }
    obj.free();
    objNF.free();
    // Whatever is found is stored unchecked; the lookups test isDict() first, so an entry of
    // another type counts as an empty level.
    resDict->lookup("XObject", &res->xObjDict);
    resDict->lookup("ColorSpace", &res->colorSpaceDict);
  } else {
    // Set to null so that the isDict() tests of the lookups and the free() calls of the destructor
    // work on a level without resources.
    res->xObjDict.initNull();
    res->colorSpaceDict.initNull();
  }
}

// Returns a font dictionary shared by equal resource dictionaries, so that a form drawn many times
// does not build its fonts again. The map key is made of bytes: a kind letter, then each tag and
// its reference. A dictionary holding only /F1 5 0 R gives 'R', "F1" with its final zero byte, and
// the two ints 5 and 0.
GfxFontDict *Gfx::fontDictFor(Dict *fontDict, const Ref *owner) {
  // 'R': references only; 'D' and the holder's reference: fonts written
  // directly in the dictionary.
  std::string entries(1, 'R');
  Object val;
  for (int i = 0; i < fontDict->getLength(); ++i) {
    const char *key = fontDict->getKey(i);
    // The terminating zero is part of the key, so that the end of a tag cannot be confused with
    // the reference bytes after it.
    entries.append(key, strlen(key) + 1);
    // -1 marks a value that is neither a reference nor a dictionary, and -2 a font written
    // directly. Real references overwrite both numbers.
    int ref[2] = {-1, -1};
    if (fontDict->getValNF(i, &val)->isRef()) {
      ref[0] = val.getRefNum();
      ref[1] = val.getRefGen();
    } else if (val.isDict()) {
      // The key holds nothing of a direct font's contents, so two different fonts would look alike
      // here. The letter 'D' makes the code below add the holder's reference.
      ref[0] = ref[1] = -2;
      entries[0] = 'D';
    }
    val.free();
    entries.append((const char *)ref, sizeof(ref));
  }
  if (entries[0] == 'D') {
    // Direct fonts without a known holder cannot be matched with those of another dictionary, so
    // they are built for this level alone and deleted with it.
    if (!owner) {
      delete res->ownFonts;
      res->ownFonts = new GfxFontDict(fontDict, fontCache);
      return res->ownFonts;
    }
    int ref[2] = {owner->num, owner->gen};
    // Goes right behind the letter 'D', ahead of the entries, so the same tags in two different
    // holders give two keys.
    entries.insert(1, (const char *)ref, sizeof(ref));
  }
  // A new key comes with a null pointer, and the reference lets the line below fill it in place.
  // The map owns the result until ~Gfx.
  GfxFontDict *&fonts = fontDicts[entries];
  if (!fonts) {
    fonts = new GfxFontDict(fontDict, fontCache);
  }
  return fonts;
}

// Needs a level to remove: res must not be null. The next pointer is read before the delete, since
// it is stored in the level itself.
void Gfx::popResources() {
  GfxResources *next = res->next;
  delete res;
  res = next;
}

//------------------------------------------------------------------------
// Main loop and dispatch
//------------------------------------------------------------------------

void Gfx::display(Object *obj) {
  // An array is checked completely before anything runs, so one element that is not a stream keeps
  // the whole content from being drawn rather than leaving half a page.
  if (obj->isArray()) {
    for (int i = 0; i < obj->arrayGetLength(); ++i) {
      Object elem;
      GBool isStream = obj->arrayGet(i, &elem)->isStream();
      elem.free();
      if (!isStream) {
        error(-1, "Weird page contents");
        return;
      }
    }
  } else if (!obj->isStream()) {
    error(-1, "Weird page contents");
    return;
  }
  // Replaces parser without keeping the old one, and go() deletes the new one at its end. A caller
  // that is itself being interpreted, such as doForm, has to save its parser and put it back.
  parser = new Parser(new Lexer(obj));
  go();
}

// Operands come before their operator, so objects are collected until a command arrives. For "1 0
// 0 rg" three numbers fill args[0] to args[2], then execOp runs with numArgs 3, and the count goes
// back to 0.
void Gfx::go() {
  Object obj;
  Object args[maxArgs];
  int numArgs = 0;
  int numCmds = 0;

  parser->getObj(&obj);
  while (!obj.isEOF()) {
    if (obj.isCmd()) {
      // The operands are dropped afterwards whether or not the operator was carried out, so a
      // refused operator cannot leave its operands to the next one.
      execOp(&obj, args, numArgs);
      obj.free();
      // The operands' strings are kept for the next ones.
      for (int i = 0; i < numArgs; ++i) {
        parser->freeObj(&args[i]);
      }
      numArgs = 0;
      // Counts commands, unknown ones included, and lets the device show its progress after each
      // 200 of them.
      if (++numCmds == opsPerDump) {
        out->dump();
        numCmds = 0;
      }
    } else if (numArgs < maxArgs) {
      args[numArgs++] = obj;  // ownership moves to the array
    } else {
      // The surplus object is dropped and the first maxArgs stay, so the array cannot overflow.
      // The operator that follows still goes through the checks of execOp.
      error(getPos(), "Too many args in content stream");
      obj.free();
    }
    parser->getObj(&obj);
  }
  obj.free();

  if (numArgs > 0) {
    // Operands with no operator after them at the end of the content; they are freed here because
    // no command will do it.
    error(getPos(), "Leftover args in content stream");
    for (int i = 0; i < numArgs; ++i) {
      args[i].free();
    }
  }
  // Shows what was drawn since the last full batch. Content of exactly 200 commands has been
  // dumped already and is not dumped twice.
  if (numCmds > 0) {
    out->dump();
  }

  // Cleared as well as deleted, since getPos() may be called after the content has ended.
  delete parser;
  parser = nullptr;
}

// Looks the operator up, checks the number of operands and then their types, and only then calls
// the handler. The handlers rely on this and read args without tests of their own. An operator
// that fails a check is skipped and the content goes on.
void Gfx::execOp(Object *cmd, Object args[], int numArgs) {
  const char *name = cmd->getCmd();
  const Operator *op = findOp(name);
  if (!op) {
    // Between BX and EX unknown operators are skipped without a message.
    if (ignoreUndef == 0) {
      error(getPos(), "Unknown operator '%s'", name);
    }
    return;
  }
  // A count of 0 or more must be met exactly. A negative one is an upper limit: -4 for "sc"
  // accepts 0 to 4 operands, so its handler also needs numArgs.
  if (op->numArgs >= 0) {
    if (numArgs != op->numArgs) {
      error(getPos(), "Wrong number (%d) of args to '%s' operator", numArgs, name);
      return;
    }
  } else if (numArgs > -op->numArgs) {
    error(getPos(), "Too many (%d) args to '%s' operator", numArgs, name);
    return;
  }
  // The count check has already kept i within the operand types that the table row lists.
  for (int i = 0; i < numArgs; ++i) {
    if (!checkArg(&args[i], op->tchk[i])) {
      error(getPos(), "Arg #%d to '%s' operator is wrong type (%s)", i, name,
            args[i].getTypeName());
      return;
    }
  }
  (this->*op->func)(args, numArgs);
}

// Operators by a hash of their names: open addressing, 256 slots for 73.
static const int opSlots = 256;

// The mask works as a remainder because opSlots is a power of two, and must stay one. For "cm" the
// sum is 99 * 31 + 109 = 3178, which gives slot 106.
static unsigned opHash(const char *s) {
  unsigned h = 0;
  for (; *s; ++s) {
    h = h * 31 + (unsigned char)*s;
  }
  return h & (opSlots - 1);
}

// strcmp(opName, name) == 0 for a table name of at most three characters,
// without a call: name is read only as far as it matches.
static inline bool sameOpName(const char *opName, const char *name) {
  // Comparing "BT" with "BTx" fails at the third character, where one name has ended and the other
  // has not. Equal short names leave the loop at their common zero byte.
  for (int i = 0; i < 3; ++i) {
    if (opName[i] != name[i]) {
      return false;
    }
    if (!opName[i]) {
      return true;
    }
  }
  // Reached only when three characters agreed and none of them was the zero byte, so name[3] can
  // be read. It must end the name: "BDCx" is not "BDC".
  return name[3] == '\0';
}

// The hash table is filled at the first call and then shared by all Gfx objects, since it only
// points into the constant opTab. Returns null for an unknown name.
const Operator *Gfx::findOp(const char *name) {
  static const Operator *table[opSlots];
  static bool built = false;
  if (!built) {
    for (int i = 0; i < numOps; ++i) {
      unsigned h = opHash(opTab[i].name);
      // A taken slot passes the entry on to the next one, with slot 255 followed by slot 0.
      while (table[h]) {
        h = (h + 1) & (opSlots - 1);
      }
      table[h] = &opTab[i];
    }
    built = true;
  }
  // Follows the same sequence of slots as the filling loop. The first empty slot proves that the
  // name is not in the table, because filling would have used that slot.
  for (unsigned h = opHash(name); table[h]; h = (h + 1) & (opSlots - 1)) {
    if (sameOpName(table[h]->name, name)) {
      return table[h];
    }
  }
  return nullptr;
}

// Tells whether an operand has the type its table row asks for. A type that covers two kinds of
// object leaves the handler to find out which one it got.
GBool Gfx::checkArg(Object *arg, TchkType type) {
  switch (type) {
  case argBool:
    return arg->isBool();
  case argInt:
    return arg->isInt();
  case argNumber:
    return arg->isNum();
  case argString:
    return arg->isString();
  case argName:
    return arg->isName();
  case argArray:
    return arg->isArray();
  case argDictOrName:
    // Marked content takes its properties either written out as a dictionary or as a name.
    return arg->isDict() || arg->isName();
  case argNumberOrName:
    // For "scn" and "SCN", whose operands may include the name of a pattern.
    return arg->isNum() || arg->isName();
  case argNone:
    return gFalse;
  }
  return gFalse;
}

// The position is only used in messages; -1 means that no content is being read.
int Gfx::getPos() { return parser ? parser->getPos() : -1; }

//------------------------------------------------------------------------
// Resource lookups
//------------------------------------------------------------------------

GfxFont *Gfx::lookupFont(const char *tag) {
  // Searches from the innermost level outwards, so a form's own font hides one of the page with
  // the same tag, and a form without fonts can use those of the page.
  for (GfxResources *r = res; r; r = r->next) {
    if (r->fonts) {
      GfxFont *font = r->fonts->lookup(tag);
      if (font) {
        return font;
      }
    }
  }
  error(getPos(), "unknown font tag '%s'", tag);
  return nullptr;
}

// On success the caller owns obj and has to free it; on failure there is nothing left to free and
// the error has been reported. ref may be null when the caller does not need the reference.
GBool Gfx::lookupXObject(const char *name, Object *obj, Ref *ref) {
  for (GfxResources *r = res; r; r = r->next) {
    if (r->xObjDict.isDict()) {
      Object objNF;
      r->xObjDict.dictLookupNF(name, &objNF);
      // Set anew for each level tried, so on success it belongs to the level where the object was
      // found. -1 stands for an object that was not given by reference.
      if (ref) {
        *ref = objNF.isRef() ? objNF.getRef() : Ref{-1, -1};
      }
      objNF.fetch(obj);
      objNF.free();
      // An entry whose value is null counts as missing, and the search goes on in the outer
      // levels.
      if (!obj->isNull()) {
        return gTrue;
      }
      obj->free();
    }
  }
  error(getPos(), "XObject '%s' is unknown", name);
  return gFalse;
}

// Unlike the other lookups this one reports nothing, because a device space such as DeviceRGB is
// normally not listed in the resources. obj is null then.
void Gfx::lookupColorSpace(const char *name, Object *obj) {
  for (GfxResources *r = res; r; r = r->next) {
    if (r->colorSpaceDict.isDict()) {
      if (!r->colorSpaceDict.dictLookup(name, obj)->isNull()) {
        return;
      }
      obj->free();
    }
  }
  obj->initNull();
}

//------------------------------------------------------------------------
// Graphics state
//------------------------------------------------------------------------

void Gfx::opSave(Object *, int) {
  // Saves beyond the limit are only counted, so that the matching Q operators do not restore a
  // state that belongs to an earlier q. After two ignored saves the next two Q only lower the
  // count, and the third restores again.
  if (saveDepth >= maxSaveDepth) {
    ++ignoredSaves;
    return;
  }
  ++saveDepth;
  // The device saves first, while state is still the one that is being saved; save() then returns
  // the state to go on with.
  out->saveState(state);
  state = state->save();
}

void Gfx::opRestore(Object *, int) {
  if (ignoredSaves > 0) {
    --ignoredSaves;
    return;
  }
  // The depth stops at 0 when there are more Q than q, since a negative depth would let later
  // saves pass the limit.
  if (saveDepth > 0) {
    --saveDepth;
  }
  // The state goes back before the device is told, because the device receives the restored state.
  state = state->restore();
  out->restoreState(state);
}

// The device gets both the new state and the bare operator matrix, so it can use either the
// complete matrix or the change.
void Gfx::opConcat(Object args[], int) {
  double m[6];
  for (int i = 0; i < 6; ++i) {
    m[i] = args[i].getNum();
  }
  state->concatCTM(m[0], m[1], m[2], m[3], m[4], m[5]);
  out->updateCTM(state, m[0], m[1], m[2], m[3], m[4], m[5]);
  // The matrix affects how glyphs come out, so the device has to set up its font again. doShowText
  // does that when text is next shown, so several changes in a row cost one update.
  fontChanged = gTrue;
}

// An empty array gives a null pointer and length 0, which means a solid line. The buffer is handed
// to the state and not freed here.
void Gfx::opSetDash(Object args[], int) {
  Array *a = args[0].getArray();
  int length = a->getLength();
  double *dash = nullptr;
  if (length > 0) {
    dash = (double *)gmalloc(length * (int)sizeof(double));
    for (int i = 0; i < length; ++i) {
      Object elem;
      a->get(i, &elem);
      // A dash element that is not a number counts as 0, because
      // a default keeps the rest of the array usable.
      dash[i] = elem.isNum() ? elem.getNum() : 0;
      elem.free();
    }
  }
  state->setLineDash(dash, length, args[1].getNum());
  out->updateLineDash(state);
}

void Gfx::opSetFlat(Object args[], int) {
  // The fraction is cut off toward zero; values beyond int saturate.
  double f = args[0].getNum();
  // Converting a double outside the int range is undefined in C++, so the range is tested first.
  // 2.9 gives 2, -0.5 gives 0 and 3e9 gives 2147483647; NaN fails both comparisons and gives the
  // lowest int. That value is written as a difference because 2147483648 does not fit an int.
  int flat = f >= 2147483647.0 ? 2147483647 : f > -2147483648.0 ? (int)f : (-2147483647 - 1);
  state->setFlatness(flat);
  out->updateFlatness(state);
}

void Gfx::opSetLineJoin(Object args[], int) {
  // The state changes first and the device is notified second, here as in the other setters,
  // because the device is given only the state and has to find the new value in it.
  state->setLineJoin(args[0].getInt());
  out->updateLineJoin(state);
}

void Gfx::opSetLineCap(Object args[], int) {
  state->setLineCap(args[0].getInt());
  out->updateLineCap(state);
}

void Gfx::opSetMiterLimit(Object args[], int) {
  state->setMiterLimit(args[0].getNum());
  out->updateMiterLimit(state);
}

void Gfx::opSetLineWidth(Object args[], int) {
  state->setLineWidth(args[0].getNum());
  out->updateLineWidth(state);
}

// Empty handlers like this one keep the operator in the table: it is known and its operands are
// checked, but it draws nothing and causes no unknown operator message.
void Gfx::opSetExtGState(Object *, int) {}

void Gfx::opSetRenderingIntent(Object *, int) {}

//------------------------------------------------------------------------
// Colour
//------------------------------------------------------------------------

void Gfx::opSetFillGray(Object args[], int) {
  // The space has to be set before the colour, since the components only mean something within it.
  // The device is told once, after both are in place.
  state->setFillColorSpace(new GfxColorSpace(colorModeGray));
  state->setFillGray(args[0].getNum());
  out->updateFillColor(state);
}

void Gfx::opSetStrokeGray(Object args[], int) {
  state->setStrokeColorSpace(new GfxColorSpace(colorModeGray));
  state->setStrokeGray(args[0].getNum());
  out->updateStrokeColor(state);
}

void Gfx::opSetFillCMYKColor(Object args[], int) {
  // "k" selects the CMYK space as a side effect, so a later "sc" is read as CMYK components too.
  state->setFillColorSpace(new GfxColorSpace(colorModeCMYK));
  state->setFillCMYK(args[0].getNum(), args[1].getNum(), args[2].getNum(), args[3].getNum());
  out->updateFillColor(state);
}

void Gfx::opSetStrokeCMYKColor(Object args[], int) {
  state->setStrokeColorSpace(new GfxColorSpace(colorModeCMYK));
  state->setStrokeCMYK(args[0].getNum(), args[1].getNum(), args[2].getNum(), args[3].getNum());
  out->updateStrokeColor(state);
}

void Gfx::opSetFillRGBColor(Object args[], int) {
  // As with "g" and "k", the space chosen earlier with "cs" is replaced, not just the colour.
  state->setFillColorSpace(new GfxColorSpace(colorModeRGB));
  state->setFillRGB(args[0].getNum(), args[1].getNum(), args[2].getNum());
  out->updateFillColor(state);
}

void Gfx::opSetStrokeRGBColor(Object args[], int) {
  state->setStrokeColorSpace(new GfxColorSpace(colorModeRGB));
  state->setStrokeRGB(args[0].getNum(), args[1].getNum(), args[2].getNum());
  out->updateStrokeColor(state);
}

// The colour space named by a "cs"/"CS" operand: a resource of that name,
// or else the name itself (a device space written directly). Null when it
// is not usable (already reported).
static GfxColorSpace *makeColorSpace(Gfx *gfx, Object *nameObj) {
  // Resources come first, so a name defined there wins over a device space of the same name. On
  // success the caller receives a new object and passes it to the state.
  Object obj;
  gfx->lookupColorSpace(nameObj->getName(), &obj);
  GfxColorSpace *colorSpace;
  if (obj.isNull()) {
    colorSpace = new GfxColorSpace(nameObj);
  } else {
    colorSpace = new GfxColorSpace(&obj);
  }
  obj.free();
  if (!colorSpace->isOk()) {
    // An unusable space is deleted here, so callers only have to test for null.
    delete colorSpace;
    error(gfx->getPos(), "Bad colorspace");
    return nullptr;
  }
  return colorSpace;
}

// A space that cannot be used leaves the old one in place, but the colour is reset in both cases.
void Gfx::opSetFillColorSpace(Object args[], int) {
  GfxColorSpace *colorSpace = makeColorSpace(this, &args[0]);
  if (colorSpace) {
    state->setFillColorSpace(colorSpace);
  }
  // Four zeros, as many as the largest number of components kept, so no component of the previous
  // colour survives the change of space.
  double x[4] = {0, 0, 0, 0};
  state->setFillColor(x);
  out->updateFillColor(state);
}

// The stroking twin of opSetFillColorSpace; it leaves the fill colour alone.
void Gfx::opSetStrokeColorSpace(Object args[], int) {
  GfxColorSpace *colorSpace = makeColorSpace(this, &args[0]);
  if (colorSpace) {
    state->setStrokeColorSpace(colorSpace);
  }
  double x[4] = {0, 0, 0, 0};
  state->setStrokeColor(x);
  out->updateStrokeColor(state);
}

void Gfx::opSetFillColor(Object args[], int numArgs) {
  // Operands that are not given stay 0, so "0.5 sc" sets 0.5, 0, 0, 0. The number of operands is
  // not compared with the number of components in the space.
  double x[4] = {0, 0, 0, 0};
  for (int i = 0; i < numArgs && i < 4; ++i) {
    x[i] = args[i].getNum();
  }
  state->setFillColor(x);
  out->updateFillColor(state);
}

void Gfx::opSetStrokeColor(Object args[], int numArgs) {
  double x[4] = {0, 0, 0, 0};
  for (int i = 0; i < numArgs && i < 4; ++i) {
    x[i] = args[i].getNum();
  }
  state->setStrokeColor(x);
  out->updateStrokeColor(state);
}

// The components of an "scn"/"SCN": the leading numbers, at most four; a
// pattern name or a fifth operand ends them.
static void getColorN(Object args[], int numArgs, double x[4]) {
  // "0.2 0.7 /P1 scn" gives 0.2, 0.7, 0, 0, and a pattern name alone gives four zeros. The loop
  // stops at the name because getNum() must only be called on numbers.
  x[0] = x[1] = x[2] = x[3] = 0;
  for (int i = 0; i < numArgs && i < 4; ++i) {
    if (!args[i].isNum()) {
      break;
    }
    x[i] = args[i].getNum();
  }
}

// The pattern itself is not looked up; what follows is painted with the plain colour made from the
// numbers.
void Gfx::opSetFillColorN(Object args[], int numArgs) {
  double x[4];
  getColorN(args, numArgs, x);
  state->setFillColor(x);
  out->updateFillColor(state);
}

void Gfx::opSetStrokeColorN(Object args[], int numArgs) {
  double x[4];
  getColorN(args, numArgs, x);
  state->setStrokeColor(x);
  out->updateStrokeColor(state);
}

//------------------------------------------------------------------------
// Path construction
//------------------------------------------------------------------------

void Gfx::opMoveTo(Object args[], int) { state->moveTo(args[0].getNum(), args[1].getNum()); }

// A segment needs a start. Without a current point the operator is reported and dropped, and the
// path stays as it was; the curve operators do the same.
void Gfx::opLineTo(Object args[], int) {
  if (!state->isCurPt()) {
    error(getPos(), "No current point in lineto");
    return;
  }
  state->lineTo(args[0].getNum(), args[1].getNum());
}

void Gfx::opCurveTo(Object args[], int) {
  if (!state->isCurPt()) {
    error(getPos(), "No current point in curveto");
    return;
  }
  state->curveTo(args[0].getNum(), args[1].getNum(), args[2].getNum(), args[3].getNum(),
                 args[4].getNum(), args[5].getNum());
}

void Gfx::opCurveTo1(Object args[], int) {
  if (!state->isCurPt()) {
    error(getPos(), "No current point in curveto1");
    return;
  }
  // For "v" the current point doubles as the first control point, so only the second one and the
  // end point are operands.
  state->curveTo(state->getCurX(), state->getCurY(), args[0].getNum(), args[1].getNum(),
                 args[2].getNum(), args[3].getNum());
}

void Gfx::opCurveTo2(Object args[], int) {
  if (!state->isCurPt()) {
    error(getPos(), "No current point in curveto2");
    return;
  }
  // For "y" the end point doubles as the second control point, which is why it is passed twice.
  double x3 = args[2].getNum();
  double y3 = args[3].getNum();
  state->curveTo(args[0].getNum(), args[1].getNum(), x3, y3, x3, y3);
}

// "10 20 30 40 re" gives the corners (10,20), (40,20), (40,60) and (10,60). Keep this order: it
// sets the direction of the outline, which counts when overlapping paths are filled by the nonzero
// winding rule. A negative width or height reverses it.
void Gfx::opRectangle(Object args[], int) {
  double x = args[0].getNum();
  double y = args[1].getNum();
  double w = args[2].getNum();
  double h = args[3].getNum();
  state->moveTo(x, y);
  state->lineTo(x + w, y);
  state->lineTo(x + w, y + h);
  state->lineTo(x, y + h);
  state->closePath();
}

void Gfx::opClosePath(Object *, int) {
  // Closing needs a path and not merely a current point, so the test differs from that of the line
  // and curve operators.
  if (!state->isPath()) {
    error(getPos(), "No current point in closepath");
    return;
  }
  state->closePath();
}

//------------------------------------------------------------------------
// Path painting and clipping
//------------------------------------------------------------------------

void Gfx::opEndPath(Object *, int) { doEndPath(); }

// The painting operators share this form. Without a current point they do nothing; with one but
// without a path nothing is drawn, yet doEndPath() still clears the path and the pending clip.
void Gfx::opStroke(Object *, int) {
  if (!state->isCurPt()) {
    return;
  }
  if (state->isPath()) {
    out->stroke(state);
  }
  doEndPath();
}

void Gfx::opCloseStroke(Object *, int) {
  if (!state->isCurPt()) {
    return;
  }
  if (state->isPath()) {
    // Closed before it is drawn, so the stroke includes the line back to the start.
    state->closePath();
    out->stroke(state);
  }
  doEndPath();
}

void Gfx::opFill(Object *, int) {
  if (!state->isCurPt()) {
    return;
  }
  if (state->isPath()) {
    out->fill(state);
  }
  doEndPath();
}

// Differs from opFill only in the rule: a point is inside when a ray from it crosses the outline
// an odd number of times, so a hole does not depend on the direction of its outline.
void Gfx::opEOFill(Object *, int) {
  if (!state->isCurPt()) {
    return;
  }
  if (state->isPath()) {
    out->eoFill(state);
  }
  doEndPath();
}

void Gfx::opFillStroke(Object *, int) {
  if (!state->isCurPt()) {
    return;
  }
  if (state->isPath()) {
    // Fill first, stroke second: the inner half of the line would otherwise be covered by the
    // fill.
    out->fill(state);
    out->stroke(state);
  }
  doEndPath();
}

void Gfx::opCloseFillStroke(Object *, int) {
  if (!state->isCurPt()) {
    return;
  }
  if (state->isPath()) {
    // The path is closed for the sake of the stroke; a fill closes its outline anyway.
    state->closePath();
    out->fill(state);
    out->stroke(state);
  }
  doEndPath();
}

void Gfx::opEOFillStroke(Object *, int) {
  if (!state->isCurPt()) {
    return;
  }
  if (state->isPath()) {
    // The even-odd rule applies to the fill only; a stroke has no inside to decide on.
    out->eoFill(state);
    out->stroke(state);
  }
  doEndPath();
}

void Gfx::opCloseEOFillStroke(Object *, int) {
  if (!state->isCurPt()) {
    return;
  }
  if (state->isPath()) {
    // The same order as in opCloseFillStroke: close, fill, stroke.
    state->closePath();
    out->eoFill(state);
    out->stroke(state);
  }
  doEndPath();
}

void Gfx::opShFill(Object *, int) {}

// Ends the path for the painting operators and for "n". The clip is applied here, after painting,
// so in "W f" the fill still uses the old clip and only what follows is cut to the path.
void Gfx::doEndPath() {
  if (state->isPath()) {
    if (pendingClip == clipNormal) {
      out->clip(state);
    } else if (pendingClip == clipEO) {
      out->eoClip(state);
    }
  }
  // Reset even when there was no path to clip to, so that an old W cannot act on a later path.
  pendingClip = clipNone;
  state->clearPath();
}

// Only remembered: the path is still needed by the painting operator that comes next, and
// doEndPath() applies the clip after it.
void Gfx::opClip(Object *, int) { pendingClip = clipNormal; }

void Gfx::opEOClip(Object *, int) { pendingClip = clipEO; }

//------------------------------------------------------------------------
// Text
//------------------------------------------------------------------------

void Gfx::opBeginText(Object *, int) {
  // Each text object starts with the identity matrix and the line start at the origin; nothing
  // carries over from the previous one. Font, size and spacing are not touched.
  state->setTextMat(1, 0, 0, 1, 0, 0);
  state->textMoveTo(0, 0);
  out->updateTextMat(state);
  out->updateTextPos(state);
  fontChanged = gTrue;
}

void Gfx::opEndText(Object *, int) {}

void Gfx::opSetCharSpacing(Object args[], int) {
  state->setCharSpace(args[0].getNum());
  out->updateCharSpace(state);
}

// An unknown tag keeps the previous font and size, so the text after it can still be shown. The
// device hears of a new font only when doShowText runs.
void Gfx::opSetFont(Object args[], int) {
  GfxFont *font = lookupFont(args[0].getName());
  if (!font) {
    return;
  }
  state->setFont(font, args[1].getNum());
  fontChanged = gTrue;
}

// The device is not told, because the leading is only used in this code, to work out the line
// moves of T*, ' and ".
void Gfx::opSetTextLeading(Object args[], int) { state->setLeading(args[0].getNum()); }

void Gfx::opSetTextRender(Object args[], int) {
  state->setRender(args[0].getInt());
  out->updateRender(state);
}

void Gfx::opSetTextRise(Object args[], int) {
  state->setRise(args[0].getNum());
  out->updateRise(state);
}

void Gfx::opSetWordSpacing(Object args[], int) {
  state->setWordSpace(args[0].getNum());
  out->updateWordSpace(state);
}

void Gfx::opSetHorizScaling(Object args[], int) {
  state->setHorizScaling(args[0].getNum());
  out->updateHorizScaling(state);
}

// The offset counts from the start of the current line and not from the end of the text shown on
// it. With the line starting at (72, 700), "0 -14 Td" moves to (72, 686).
void Gfx::opTextMove(Object args[], int) {
  state->textMoveTo(state->getLineX() + args[0].getNum(), state->getLineY() + args[1].getNum());
  out->updateTextPos(state);
}

// Also sets the leading to the move downwards: "0 -14 TD" makes it 14, so a following T* moves
// down by another 14.
void Gfx::opTextMoveSet(Object args[], int) {
  double ty = args[1].getNum();
  state->setLeading(-ty);
  state->textMoveTo(state->getLineX() + args[0].getNum(), state->getLineY() + ty);
  out->updateTextPos(state);
}

void Gfx::opSetTextMatrix(Object args[], int) {
  // Replaces the text matrix instead of multiplying it. The line start goes back to (0, 0), since
  // the new matrix already contains the position.
  state->setTextMat(args[0].getNum(), args[1].getNum(), args[2].getNum(), args[3].getNum(),
                    args[4].getNum(), args[5].getNum());
  state->textMoveTo(0, 0);
  out->updateTextMat(state);
  out->updateTextPos(state);
  fontChanged = gTrue;
}

// The leading is subtracted because lines run downwards while y grows upwards.
void Gfx::opTextNextLine(Object *, int) {
  state->textMoveTo(state->getLineX(), state->getLineY() - state->getLeading());
  out->updateTextPos(state);
}

void Gfx::opShowText(Object args[], int) {
  // doShowText uses the font without a test, so each operator that calls it has to make sure there
  // is one.
  if (!state->getFont()) {
    error(getPos(), "No font in show");
    return;
  }
  doShowText(args[0].getString());
}

void Gfx::opMoveShowText(Object args[], int) {
  // Tested before the move, so that a refused operator leaves the position unchanged.
  if (!state->getFont()) {
    error(getPos(), "No font in move/show");
    return;
  }
  state->textMoveTo(state->getLineX(), state->getLineY() - state->getLeading());
  out->updateTextPos(state);
  doShowText(args[0].getString());
}

void Gfx::opMoveSetShowText(Object args[], int) {
  if (!state->getFont()) {
    error(getPos(), "No font in move/set/show");
    return;
  }
  // The two numbers are the word spacing and then the character spacing. Both stay in force for
  // the strings after this one.
  state->setWordSpace(args[0].getNum());
  state->setCharSpace(args[1].getNum());
  state->textMoveTo(state->getLineX(), state->getLineY() - state->getLeading());
  out->updateWordSpace(state);
  out->updateCharSpace(state);
  out->updateTextPos(state);
  doShowText(args[2].getString());
}

// Shows the strings of the array in turn and moves the position by the numbers between them. An
// element of another type is reported and skipped, and the rest is still shown.
void Gfx::opShowSpaceText(Object args[], int) {
  if (!state->getFont()) {
    error(getPos(), "No font in show/space");
    return;
  }
  Array *a = args[0].getArray();
  for (int i = 0; i < a->getLength(); ++i) {
    // An element that is no reference is read where it stands: fetching
    // it would only copy it.
    Object fetched;
    // Points into the array, which keeps the element; only a fetched object belongs to this loop
    // and is freed at its end.
    Object *elem = a->getElem(i);
    if (elem->isRef()) {
      elem = a->get(i, &fetched);
    }
    // A number counts thousandths of the font size and is taken away from the position: 250 at
    // size 12 shifts by -3, back towards the text before it. The device receives the number as it
    // was written.
    if (elem->isNum()) {
      // Not scaled by the horizontal scaling.
      state->textShift(-elem->getNum() * 0.001 * state->getFontSize());
      out->updateTextShift(state, elem->getNum());
    } else if (elem->isString()) {
      doShowText(elem->getString());
    } else {
      error(getPos(), "Element of show/space array must be number or string");
    }
    fetched.free();
  }
}

// Characters of an 8-bit string handed to the device in one call.
static const int glyphBatch = 256;

// Draws one string and moves the text position behind it. A font has 8-bit or 16-bit codes, and a
// device takes single characters or whole strings, which makes four ways through the code; each
// one has to leave the position after the last character, because the next string starts there.
void Gfx::doShowText(GString *s) {
  GfxFont *font = state->getFont();

  // Catches up on the font update put off by Tf, Tm, BT and cm. It must come before the first
  // drawing call.
  if (fontChanged) {
    out->updateFont(state);
    fontChanged = gFalse;
  }

  double riseX, riseY;
  // The rise is added only to the places where glyphs are drawn. The state's position stays on the
  // baseline, so changing the rise leaves no trace in the line.
  state->textTransformDelta(0, state->getRise(), &riseX, &riseY);
  double fontSize = state->getFontSize();
  double horizScaling = state->getHorizScaling();
  double charSpace = state->getCharSpace();
  double wordSpace = state->getWordSpace();
  Guchar *p = (Guchar *)s->getCString();
  // The length comes from the string object, so zero bytes within the string are characters like
  // others.
  int len = s->getLength();

  if (!font->is16Bit()) {
    if (out->useDrawChar()) {
      out->beginString(state, s);
      // Each character's advance and the text position after it, with the
      // products that every character shares computed once: the same
      // operations on the same values as textTransformDelta(dx, 0) and
      // textShift(dx) per character.
      const double *tm = state->getTextMat();
      double scale = fontSize * horizScaling;
      double tm0 = tm[0], tm1 = tm[1];
      // The products with zero are computed rather than left out, so that the sums come out the
      // same as in textTransformDelta even when an entry of the matrix is not finite.
      double zeroX = tm[2] * 0.0, zeroY = tm[3] * 0.0;
      // The position runs along in these locals; the state only receives it at the start of each
      // batch and at the end.
      double curX = state->getCurX(), curY = state->getCurY();
      // The device takes the characters a batch at a time.
      TextGlyph glyphs[glyphBatch];
      // A string of 600 characters goes out in batches of 256, 256 and 88. An empty one makes no
      // batch, but beginString and endString are still called.
      for (int i = 0; i < len;) {
        int n = len - i < glyphBatch ? len - i : glyphBatch;
        for (int j = 0; j < n; ++j) {
          Guchar c = p[i + j];
          // With width 0.5, size 12, scaling 1 and character spacing 0.2 the advance is 6.2. A
          // space adds the word spacing to that.
          double dx = scale * font->getWidth(c) + charSpace;
          if (c == ' ') {
            dx += wordSpace;
          }
          TextGlyph &g = glyphs[j];
          // The glyph records the position before its own advance; curX and curY move on only
          // after that.
          g.curX = curX;
          g.curY = curY;
          g.dx = tm0 * dx + zeroX;
          g.dy = tm1 * dx + zeroY;
          g.c = c;
          curX += g.dx;
          curY += g.dy;
        }
        // Puts the state at the first character of the batch, so the device finds the state and
        // the glyphs in agreement.
        state->setCurPos(glyphs[0].curX, glyphs[0].curY);
        out->drawChars(state, glyphs, n, riseX, riseY);
        i += n;
      }
      state->setCurPos(curX, curY);
      out->endString(state);
    } else {
      // Drawn before the shift below, because the state's position still has to be the start of
      // the string.
      out->drawString(state, s);
      int numSpaces = 0;
      for (int i = 0; i < len; ++i) {
        if (p[i] == ' ') {
          ++numSpaces;
        }
      }
      // The whole string's advance in one sum: "a b" counts three character spacings and one word
      // spacing.
      double dx = font->getWidth(s) * fontSize * horizScaling + len * charSpace +
                  numSpaces * wordSpace;
      state->textShift(dx);
    }
    return;
  }

  // A 16-bit font.
  const GfxFontEncoding16 *enc = font->getEncoding16();
  const CMap *cmap = font->getCMap();
  GBool vertical = font->getWMode16() == 1;
  GString *s16 = nullptr;
  if (out->useDrawChar()) {
    out->beginString(state, s);
  } else {
    // One two-byte string, rewritten for each character. It stays null for a device that takes
    // characters, and the delete at the end then does nothing.
    s16 = new GString("  ");
  }
  int n = len;
  while (n > 0) {
    int c16;
    Guint code;
    // Takes the next code off the string: m is the number of bytes used, c16 the character and
    // code its code. A font with a CMap is decoded by that, others by their 16-bit encoding. The
    // loop relies on m being at least 1 to get on.
    int m = cmap ? cmap->decode(p, n, &code, &c16) : decodeCode16(enc, p, n, &code, &c16);
    double dx, dy;
    // In vertical writing the advance lies along y, and horizontal scaling has no part in it.
    if (vertical) {
      dx = 0;
      dy = font->getHeight16(c16) * fontSize;
    } else {
      dx = font->getWidth16(c16) * fontSize * horizScaling + charSpace;
      if (c16 == ' ') {
        dx += wordSpace;
      }
      dy = 0;
    }
    if (out->useDrawChar()) {
      // The transformed advance is for the device only. textShift below gets the plain dx and dy
      // and applies the text matrix itself.
      double tdx, tdy;
      state->textTransformDelta(dx, dy, &tdx, &tdy);
      out->drawChar16Code(state, state->getCurX() + riseX, state->getCurY() + riseY, tdx, tdy,
                          c16, code);
    } else {
      // High byte first: character 0x3042 becomes the bytes 0x30 and 0x42.
      s16->setChar(0, (char)(c16 >> 8));
      s16->setChar(1, (char)c16);
      out->drawString16(state, s16);
    }
    state->textShift(dx, dy);
    // A code cut off by the end of the string takes the bytes that remain.
    n -= m;
    p += m;
  }
  if (out->useDrawChar()) {
    out->endString(state);
  }
  delete s16;
}


//------------------------------------------------------------------------
// XObjects, forms and images
//------------------------------------------------------------------------

void Gfx::opXObject(Object args[], int) {
  // Finds the named object, checks that it is a stream of the right type and hands it to doImage
  // or doForm. obj is kept until they return, since they work on its stream and dictionary.
  const char *name = args[0].getName();
  Object obj;
  Ref ref;
  if (!lookupXObject(name, &obj, &ref)) {
    return;
  }
  // Null for anything that is not a stream. The test below covers that case together with a wrong
  // /Type, so there is one message and one way out.
  Dict *dict = obj.isStream() ? obj.streamGetDict() : nullptr;
  // The /Type entry is optional for XObjects (common producers leave it
  // out); only one that is present and says otherwise is refused.
  Object typeObj;
  if (dict) {
    dict->lookup("Type", &typeObj);
  }
  if (!dict || (!typeObj.isNull() && !typeObj.isName("XObject"))) {
    error(getPos(), "XObject '%s' is wrong type", name);
    typeObj.free();
    obj.free();
    return;
  }
  typeObj.free();
  Object subtype;
  dict->lookup("Subtype", &subtype);
  if (subtype.isName("Image")) {
    doImage(obj.getStream(), gFalse);
  } else if (subtype.isName("Form")) {
    // A form not given by reference has -1 here and is passed on without an owner.
    doForm(&obj, ref.num >= 0 ? &ref : nullptr);
  } else if (subtype.isName()) {
    error(getPos(), "Unknown XObject subtype '%s'", subtype.getName());
  } else {
    error(getPos(), "XObject subtype is missing or wrong type");
  }
  subtype.free();
  obj.free();
}

// An image dictionary entry under its full name or, when that is absent,
// its abbreviation.
static Object *lookupImageKey(Dict *dict, const char *key, const char *abbrev, Object *obj) {
  // Inline images may shorten their keys, such as W for Width. The full name wins when both are
  // present, and obj holds null when neither is.
  if (dict->lookup(key, obj)->isNull()) {
    obj->free();
    dict->lookup(abbrev, obj);
  }
  return obj;
}

// Checks the parameters in order and draws only when they are all usable; a bad one is reported
// and the image left out. The values sit in ScopedObjects, which is why the early returns free
// nothing.
void Gfx::doImage(Stream *str, GBool inlineImg) {
  Dict *dict = str->getDict();
  if (!dict) {
    error(getPos(), "Bad image parameters");
    return;
  }

  ScopedObject widthObj, heightObj;
  if (!lookupImageKey(dict, "Width", "W", &widthObj)->isInt() ||
      !lookupImageKey(dict, "Height", "H", &heightObj)->isInt()) {
    error(getPos(), "Bad image parameters");
    return;
  }
  int width = widthObj.getInt();
  int height = heightObj.getInt();
  if (width < 1 || height < 1) {
    error(getPos(), "Bad image parameters");
    return;
  }

  GBool mask = gFalse;
  ScopedObject maskObj;
  lookupImageKey(dict, "ImageMask", "IM", &maskObj);
  // An absent entry means an ordinary image. A value of another type is refused, because mask and
  // image data are read quite differently.
  if (maskObj.isBool()) {
    mask = maskObj.getBool();
  } else if (!maskObj.isNull()) {
    error(getPos(), "Bad image parameters");
    return;
  }

  // JPEG 2000 data carries its own sample size and colour space, which the
  // dictionary may then leave out; the data is written undecoded.
  GBool jpx = dynamic_cast<JPXStream *>(str) != nullptr;
  // A mask's samples are always 1 bit, so its BitsPerComponent is optional.
  int bits;
  ScopedObject bitsObj;
  if (lookupImageKey(dict, "BitsPerComponent", "BPC", &bitsObj)->isInt()) {
    bits = bitsObj.getInt();
  } else if (bitsObj.isNull() && (mask || jpx)) {
    // Without an entry a mask gets 1 bit and JPEG 2000 data 8; other images without one are
    // refused below. mask is asked first, so a JPEG 2000 mask gets 1.
    bits = mask ? 1 : 8;
  } else {
    error(getPos(), "Bad image parameters");
    return;
  }

  ScopedObject decodeObj;
  if (mask) {
    // An entry that is present has to agree with the fixed size of a mask.
    if (bits != 1) {
      error(getPos(), "Bad image parameters");
      return;
    }
    GBool invert = gFalse;
    lookupImageKey(dict, "Decode", "D", &decodeObj);
    if (decodeObj.isArray()) {
      if (decodeObj.arrayGetLength() > 0) {
        ScopedObject elem;
        // Only the first element decides: [1 0] inverts the mask, while [0 1] or a missing array
        // does not.
        invert = decodeObj.arrayGet(0, &elem)->isInt() && elem.getInt() == 1;
      }
    } else if (!decodeObj.isNull()) {
      error(getPos(), "Bad image parameters");
      return;
    }
    // A mask is painted with the current fill colour, so it needs neither a colour space nor a
    // colour map and is finished here.
    out->drawImageMask(state, str, width, height, invert, inlineImg);
    return;
  }

  // A name is looked up in the resources first.
  ScopedObject csObj, resObj;
  lookupImageKey(dict, "ColorSpace", "CS", &csObj);
  // Points to the entry itself or to the resource it names. Both objects last until the end of the
  // method, so the pointer stays valid.
  Object *cs = &csObj;
  if (csObj.isName()) {
    lookupColorSpace(csObj.getName(), &resObj);
    // A name that the resources do not have is left as it is and taken for a device space.
    if (!resObj.isNull()) {
      cs = &resObj;
    }
  }
  GfxColorSpace *colorSpace =
      cs->isNull() && jpx ? new GfxColorSpace(colorModeRGB) : new GfxColorSpace(cs);
  if (!colorSpace->isOk()) {
    // No colour map exists yet, so the space has to be deleted here.
    delete colorSpace;
    error(getPos(), "Bad image parameters");
    return;
  }
  lookupImageKey(dict, "Decode", "D", &decodeObj);
  // From here on only the map is deleted, on failure as well as after drawing; a separate delete
  // of the colour space would free it twice.
  GfxImageColorMap *colorMap = new GfxImageColorMap(bits, &decodeObj, colorSpace);
  if (!colorMap->isOk()) {
    delete colorMap;
    error(getPos(), "Bad image parameters");
    return;
  }
  out->drawImage(state, str, width, height, colorMap, inlineImg);
  delete colorMap;
}

// Reads the first n elements of an array as numbers into v.
static void getNumbers(Object *arr, int n, double *v) {
  // The caller makes sure that the array has at least n elements; doForm tests the length before
  // each call. Further elements are ignored.
  for (int i = 0; i < n; ++i) {
    Object elem;
    arr->arrayGet(i, &elem);
    // An element that is not a number counts as 0, because a
    // default keeps the form usable.
    v[i] = elem.isNum() ? elem.getNum() : 0;
    elem.free();
  }
}

// Makes m, the matrix of an annotation's appearance with the box bbox,
// draw the appearance into the annotation's rectangle rect: the box as m
// transforms it is bounded by an upright rectangle, which is scaled and
// moved onto rect, and m becomes m followed by that mapping. False when
// either rectangle encloses no area (or the numbers overflow), so that
// there is nothing to draw.
static GBool mapOntoRect(double *m, const double *bbox, const double *rect) {
  // With the identity as m, a box of [0 0 100 50] and a rectangle of [10 20 60 45], both scales
  // are 0.5 and the shift is (10, 20). m becomes [0.5 0 0 0.5 10 20], which takes the corner (100,
  // 50) to (60, 45).
  double xs[4], ys[4];
  const double corners[4][2] = {
      {bbox[0], bbox[1]}, {bbox[2], bbox[1]}, {bbox[2], bbox[3]}, {bbox[0], bbox[3]}};
  // All four corners are transformed, because after a rotation or skew the extremes may come from
  // any of them.
  for (int i = 0; i < 4; ++i) {
    xs[i] = m[0] * corners[i][0] + m[2] * corners[i][1] + m[4];
    ys[i] = m[1] * corners[i][0] + m[3] * corners[i][1] + m[5];
  }
  double bx1 = xs[0], bx2 = xs[0], by1 = ys[0], by2 = ys[0];
  for (int i = 1; i < 4; ++i) {
    bx1 = std::min(bx1, xs[i]);
    bx2 = std::max(bx2, xs[i]);
    by1 = std::min(by1, ys[i]);
    by2 = std::max(by2, ys[i]);
  }
  // The widths may be zero here. The quotients are then infinite or NaN, and the test below
  // rejects them before they are used.
  double sx = (rect[2] - rect[0]) / (bx2 - bx1);
  double sy = (rect[3] - rect[1]) / (by2 - by1);
  // Chosen so that the left edge of the bounding rectangle lands on the left edge of rect, as bx1
  // * sx + tx = rect[0].
  double tx = rect[0] - bx1 * sx;
  double ty = rect[1] - by1 * sy;
  // Written so that NaN fails too.
  if (!(bx2 - bx1 > 0 && by2 - by1 > 0 && rect[2] - rect[0] > 0 && rect[3] - rect[1] > 0) ||
      !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(tx) || !std::isfinite(ty)) {
    return gFalse;
  }
  // m followed by the mapping: the entries that produce x are scaled by sx, those that produce y
  // by sy, and the shift is added to the last two only.
  const double a[6] = {m[0] * sx, m[1] * sy, m[2] * sx, m[3] * sy, m[4] * sx + tx, m[5] * sy + ty};
  for (int i = 0; i < 6; ++i) {
    // A failure here may leave m partly overwritten, so the caller must not use it after gFalse;
    // doForm returns at once.
    if (!std::isfinite(a[i])) {
      return gFalse;
    }
    m[i] = a[i];
  }
  return gTrue;
}

void Gfx::drawAnnot(Object *str, const Ref *ref, double xMin, double yMin, double xMax,
                    double yMax) {
  if (!annotsStarted) {
    // The page's content may leave states saved and parameters changed at
    // its outer level; annotations start from the page's initial state.
    while (state->hasSaves()) {
      state = state->restore();
      out->restoreState(state);
    }
    // The counters describe saves that have just been undone. An old ignoredSaves would make the
    // first appearance lose some of its Q operators.
    saveDepth = 0;
    ignoredSaves = 0;
    pendingClip = clipNone;
    fontChanged = gFalse;
    // Restoring gives back the outermost state, but not the values the content changed at that
    // level, so a new state is built with the same arguments as in the constructor.
    delete state;
    state = new GfxState(pageDpi, pageBox[0], pageBox[1], pageBox[2], pageBox[3], pageRotate,
                         out->upsideDown());
    out->updateAll(state);
    clipToCropBox();
    // Done once per page. Later annotations need no new state, because doForm saves the state
    // before an appearance and restores it afterwards.
    annotsStarted = gTrue;
  }
  const double rect[4] = {xMin, yMin, xMax, yMax};
  doForm(str, ref, rect);
}

// Runs a form's stream as content within its own resources, matrix and clip, then puts everything
// back. annotRect is null for a form drawn by page content; for an annotation's appearance it is
// the rectangle to fill.
void Gfx::doForm(Object *str, const Ref *ref, const double *annotRect) {
  // Only forms inside other forms count towards the limit. The depth limit alone is not enough: if
  // each form draws two more, the number doubles with every level.
  if (formDepth > 0) {
    if (nestedFormsRun >= maxNestedFormsPerPage) {
      // The extra step takes the count past the limit, so the message appears once while later
      // forms are dropped silently.
      if (nestedFormsRun == maxNestedFormsPerPage) {
        error(getPos(), "Too many form XObjects on the page");
        ++nestedFormsRun;
      }
      return;
    }
    ++nestedFormsRun;
  }
  // A form that draws itself, directly or through other forms, would
  // otherwise recurse without end.
  if (formDepth >= maxFormDepth) {
    error(getPos(), "Form XObjects nested too deeply");
    return;
  }
  Dict *dict = str->streamGetDict();
  Object obj;

  // /FormType is optional, but the form XObjects of page content report
  // its absence; an appearance reports only a wrong one.
  dict->lookup("FormType", &obj);
  // A wrong type is only reported; the form is drawn all the same.
  if (!(obj.isInt() && obj.getInt() == 1) && !(annotRect && obj.isNull())) {
    error(getPos(), "Unknown form type");
  }
  obj.free();

  // /Matrix is optional and defaults to the identity.
  double m[6] = {1, 0, 0, 1, 0, 0};
  dict->lookup("Matrix", &obj);
  if (!obj.isNull()) {
    // Longer arrays are accepted and their first six elements used.
    if (!obj.isArray() || obj.arrayGetLength() < 6) {
      obj.free();
      error(getPos(), "Bad form matrix");
      return;
    }
    getNumbers(&obj, 6, m);
  }
  obj.free();

  double bbox[4];
  // Unlike the matrix the box has no default, so a form without it is not drawn.
  if (!dict->lookup("BBox", &obj)->isArray() || obj.arrayGetLength() < 4) {
    obj.free();
    error(getPos(), "Bad form bounding box");
    return;
  }
  getNumbers(&obj, 4, bbox);
  obj.free();

  // The returns up to this point come before anything is pushed or saved, so they have nothing to
  // undo. A new check that returns early belongs above pushResources.
  if (annotRect && !mapOntoRect(m, bbox, annotRect)) {
    return;
  }

  // The resources' holder: /Resources itself when it is a reference, else
  // the form.
  Object objNF;
  Ref resRef;
  // Forms that share one resource dictionary by reference then share its direct fonts as well.
  // resRef has to outlive the call of pushResources, since ref points to it.
  if (dict->lookupNF("Resources", &objNF)->isRef()) {
    resRef = objNF.getRef();
    ref = &resRef;
  }
  objNF.fetch(&obj);
  objNF.free();
  // A form without resources still gets a level, an empty one, so that popResources below always
  // removes the right one and lookups pass through to the page.
  pushResources(obj.isDict() ? obj.getDict() : nullptr, ref);
  obj.free();

  out->saveState(state);
  state = state->save();
  // display() replaces parser and go() leaves it null, so without this copy the content around the
  // form could not go on.
  Parser *oldParser = parser;

  // Must come before the box is drawn, because /BBox is given in the form's own coordinates.
  state->concatCTM(m[0], m[1], m[2], m[3], m[4], m[5]);
  out->updateCTM(state, m[0], m[1], m[2], m[3], m[4], m[5]);

  state->moveTo(bbox[0], bbox[1]);
  state->lineTo(bbox[2], bbox[1]);
  state->lineTo(bbox[2], bbox[3]);
  state->lineTo(bbox[0], bbox[3]);
  state->closePath();
  out->clip(state);
  // The form's content has to start with an empty path, without the box in it.
  state->clearPath();

  // Raised only while the content runs, so that forms drawn from inside see themselves as nested.
  ++formDepth;
  display(str);
  --formDepth;

  // Undone after the run: the parser, then the state before the device, and last the resource
  // level.
  parser = oldParser;
  state = state->restore();
  out->restoreState(state);
  popResources();
}

// Handles BI through to EI in one go: reads the dictionary, draws the image from the data that
// follows and skips to its end, so that the parser continues behind the image.
void Gfx::opBeginImage(Object *, int) {
  Stream *str = buildImageStream();
  if (!str) {
    return;
  }
  doImage(str, gTrue);

  // The data ends at the first "EI" after wherever the device stopped.
  Stream *base = str->getBaseStream();
  // Read from the base stream, below the filters, because "EI" stands in the raw content and not
  // in the decoded data.
  int c1 = base->getChar();
  int c2 = base->getChar();
  // A window of two bytes moves on one at a time, so "EEI" is found too. The test for EOF ends the
  // loop when the marker is missing.
  while (!(c1 == 'E' && c2 == 'I') && c2 != EOF) {
    c1 = c2;
    c2 = base->getChar();
  }
  delete str;
}

// Reads keys and values up to "ID" and returns the data behind it as a stream with its filters,
// which the caller deletes. Returns null when the content ends too early.
Stream *Gfx::buildImageStream() {
  Object dict;
  Object obj;
  dict.initDict();
  parser->getObj(&obj);
  while (!obj.isCmd("ID") && !obj.isEOF()) {
    if (!obj.isName()) {
      error(getPos(), "Inline image dictionary key must be a name object");
      // The next object is most likely the value of the bad key; leaving it in place would make
      // keys and values change roles from there on.
      obj.free();
      // The object after a bad key goes with it.
      if (parser->getObj(&obj)->isEOF()) {
        break;
      }
      obj.free();
    } else {
      // Copied because obj is about to be reused for the value.
      char *key = copyString(obj.getName());
      obj.free();
      parser->getObj(&obj);
      if (obj.isEOF() || obj.isError()) {
        // The key has not been given to the dictionary yet, so it is freed here.
        gfree(key);
        break;
      }
      // Key and value belong to the dictionary from now on; neither is freed here.
      dict.dictAdd(key, &obj);
    }
    parser->getObj(&obj);
  }
  if (obj.isEOF()) {
    error(getPos(), "End of file in inline image");
    // No stream has taken over the dictionary yet, so this way out has to free it, as does the
    // next one.
    obj.free();
    dict.free();
    return nullptr;
  }
  obj.free();

  Stream *content = parser->getStream();
  if (!content) {
    // The content ended right after "ID".
    error(getPos(), "End of file in inline image");
    dict.free();
    return nullptr;
  }
  // The SubStream takes over dict; dict still points to the same
  // dictionary while the filters are added.
  Stream *str = new SubStream(content, &dict);
  return str->addFilters(&dict);
}

// buildImageStream consumes the "ID" of an inline image, so one that arrives as an operator has no
// "BI" before it.
void Gfx::opImageData(Object *, int) { error(getPos(), "Internal: got 'ID' operator"); }

// Likewise, opBeginImage reads past the "EI" that ends its image.
void Gfx::opEndImage(Object *, int) { error(getPos(), "Internal: got 'EI' operator"); }

//------------------------------------------------------------------------
// Type 3 glyph operators, compatibility sections, marked content
//------------------------------------------------------------------------

void Gfx::opSetCharWidth(Object *, int) {
  // "d0" and "d1" belong in the glyph descriptions of Type 3 fonts. They are in the table so that
  // ordinary content using them gets this message and goes on.
  error(getPos(), "Encountered 'd0' operator in content stream");
}

void Gfx::opSetCacheDevice(Object *, int) {
  error(getPos(), "Encountered 'd1' operator in content stream");
}

// A counter rather than a flag, because these sections may be nested: the inner EX must not end
// the outer section.
void Gfx::opBeginIgnoreUndef(Object *, int) { ++ignoreUndef; }

void Gfx::opEndIgnoreUndef(Object *, int) {
  // A stray EX leaves the count at 0. At -1 the next BX would only bring it back to 0, and execOp
  // would report unknown operators inside that section.
  if (ignoreUndef > 0) {
    --ignoreUndef;
  }
}

// Marked content does not change what is drawn, so BMC, BDC and EMC are accepted without effect,
// and their nesting is not checked.
void Gfx::opBeginMarkedContent(Object *, int) {}

void Gfx::opEndMarkedContent(Object *, int) {}

void Gfx::opMarkPoint(Object *, int) {}
