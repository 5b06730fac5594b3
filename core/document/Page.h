// Page: one page of the document with the attributes it inherits from the
// page tree (PageAttrs: media box, crop box, rotation, resources) and its
// still unresolved Contents and Annots entries. Displaying a page runs its
// content through a Gfx onto an output device.
#ifndef PAGE_H
#define PAGE_H

#include "Object.h"
#include "gtypes.h"

class Dict;
class Gfx;
class OutputDev;
class GfxFontCache;

//------------------------------------------------------------------------
// PageAttrs
//------------------------------------------------------------------------

class PageAttrs {
public:
  // The attributes of a node or page: those inherited from attrs (null at
  // the root: the defaults) overridden by the entries of dict (may be null).
  PageAttrs(PageAttrs *attrs, Dict *dict);
  // Frees the resources object.
  ~PageAttrs();
  PageAttrs(const PageAttrs &) = delete;
  PageAttrs &operator=(const PageAttrs &) = delete;

  // The page box: the crop box when it limits the page, else the media box.
  double getX1() const { return limitToCropBox ? cropX1 : x1; }
  double getY1() const { return limitToCropBox ? cropY1 : y1; }
  double getX2() const { return limitToCropBox ? cropX2 : x2; }
  double getY2() const { return limitToCropBox ? cropY2 : y2; }
  // Is there a crop box at all?
  GBool isCropped() const { return cropX2 > cropX1; }
  double getCropX1() const { return cropX1; }
  double getCropY1() const { return cropY1; }
  double getCropX2() const { return cropX2; }
  double getCropY2() const { return cropY2; }
  // Degrees, 0 ... 359.
  int getRotate() const { return rotate; }
  // The resource dictionary, or null; still owned by the attributes.
  Dict *getResourceDict() { return resources.isDict() ? resources.getDict() : nullptr; }

private:
  // Replaces each of the four coordinates by the matching number of a
  // four-element array entry key of dict.
  static void readBox(Dict *dict, const char *key, double *box);

  double x1, y1, x2, y2;                  // media box
  double cropX1, cropY1, cropX2, cropY2;  // crop box; all 0 when there is none
  GBool limitToCropBox;
  int rotate;
  Object resources;
};

//------------------------------------------------------------------------
// Page
//------------------------------------------------------------------------

class Page {
public:
  // Page num (from 1) built from its dictionary; takes over attrs. Check
  // isOk() afterwards.
  Page(int num1, Dict *pageDict, PageAttrs *attrs1);
  // Deletes the attributes, frees the annotations and contents.
  ~Page();
  Page(const Page &) = delete;
  Page &operator=(const Page &) = delete;

  GBool isOk() const { return ok; }
  int getNum() const { return num; }

  double getX1() const { return attrs->getX1(); }
  double getY1() const { return attrs->getY1(); }
  double getX2() const { return attrs->getX2(); }
  double getY2() const { return attrs->getY2(); }
  GBool isCropped() const { return attrs->isCropped(); }
  double getCropX1() const { return attrs->getCropX1(); }
  double getCropY1() const { return attrs->getCropY1(); }
  double getCropX2() const { return attrs->getCropX2(); }
  double getCropY2() const { return attrs->getCropY2(); }
  double getWidth() const { return attrs->getX2() - attrs->getX1(); }
  double getHeight() const { return attrs->getY2() - attrs->getY1(); }
  int getRotate() const { return attrs->getRotate(); }
  Dict *getResourceDict() { return attrs->getResourceDict(); }

  // The stored entries, fetched into obj (the caller frees it).
  Object *getContents(Object *obj) { return contents.fetch(obj); }
  Object *getAnnots(Object *obj) { return annots.fetch(obj); }

  // Interprets the page onto out at dpi, rotated by rotate more degrees;
  // with drawAnnotations (Params.h) on, the normal appearances of its
  // annotations follow the content.
  void display(OutputDev *out, int dpi, int rotate, GfxFontCache *fontCache = nullptr);

  // Annotation flags (/F) whose annotations are not drawn.
  static constexpr int annotFlagHidden = 1 << 1;
  static constexpr int annotFlagNoView = 1 << 5;

private:
  // Draws, in array order, the normal appearance of each annotation of
  // /Annots that has one and is not flagged hidden.
  void drawAnnots(Gfx *gfx);
  void drawAnnot(Gfx *gfx, Dict *annot);

  int num;
  PageAttrs *attrs;  // owned
  Object annots;     // as stored: a reference, an array or null
  Object contents;   // as stored: a reference, an array or null
  GBool ok;
};

#endif
