#include "Page.h"

#include <algorithm>

#include "Dict.h"
#include "Error.h"
#include "Gfx.h"
#include "OutputDev.h"
#include "Params.h"

//------------------------------------------------------------------------
// PageAttrs
//------------------------------------------------------------------------

PageAttrs::PageAttrs(PageAttrs *attrs, Dict *dict) {
  if (attrs) {
    x1 = attrs->x1;
    y1 = attrs->y1;
    x2 = attrs->x2;
    y2 = attrs->y2;
    cropX1 = attrs->cropX1;
    cropY1 = attrs->cropY1;
    cropX2 = attrs->cropX2;
    cropY2 = attrs->cropY2;
    rotate = attrs->rotate;
    attrs->resources.copy(&resources);
  } else {
    // A US Letter page in points; no crop box.
    x1 = 0;
    y1 = 0;
    x2 = 612;
    y2 = 792;
    cropX1 = cropY1 = cropX2 = cropY2 = 0;
    rotate = 0;
    resources.initNull();
  }
  limitToCropBox = gFalse;
  if (!dict) {
    return;
  }

  double media[4] = {x1, y1, x2, y2};
  readBox(dict, "MediaBox", media);
  x1 = media[0];
  y1 = media[1];
  x2 = media[2];
  y2 = media[3];
  double crop[4] = {cropX1, cropY1, cropX2, cropY2};
  readBox(dict, "CropBox", crop);
  cropX1 = crop[0];
  cropY1 = crop[1];
  cropX2 = crop[2];
  cropY2 = crop[3];

  // A crop box well inside the media box (on some side by more than a
  // quarter of its own extent) becomes the page box; one that only trims a
  // margin leaves the media box as the page box.
  if (cropX2 > cropX1) {
    double w = 0.25 * (cropX2 - cropX1);
    double h = 0.25 * (cropY2 - cropY1);
    if (cropX1 - x1 > w || x2 - cropX2 > w || cropY1 - y1 > h || y2 - cropY2 > h) {
      limitToCropBox = gTrue;
    }
  }

  Object obj;
  if (dict->lookup("Rotate", &obj)->isInt()) {
    rotate = obj.getInt() % 360;
    if (rotate < 0) {
      rotate += 360;
    }
  }
  obj.free();

  if (dict->lookup("Resources", &obj)->isDict()) {
    resources.free();
    obj.copy(&resources);
  }
  obj.free();
}

PageAttrs::~PageAttrs() { resources.free(); }

void PageAttrs::readBox(Dict *dict, const char *key, double *box) {
  Object obj;
  if (dict->lookup(key, &obj)->isArray() && obj.arrayGetLength() == 4) {
    for (int i = 0; i < 4; ++i) {
      Object elem;
      if (obj.arrayGet(i, &elem)->isNum()) {
        box[i] = elem.getNum();
      }
      elem.free();
    }
  }
  obj.free();
}

//------------------------------------------------------------------------
// Page
//------------------------------------------------------------------------

Page::Page(int num1, Dict *pageDict, PageAttrs *attrs1) {
  num = num1;
  attrs = attrs1;
  ok = gTrue;

  pageDict->lookupNF("Annots", &annots);
  if (!(annots.isRef() || annots.isArray() || annots.isNull())) {
    error(-1, "Page annotations object (page %d) is wrong type (%s)", num,
          annots.getTypeName());
    annots.free();
    annots.initNull();
    contents.initNull();
    ok = gFalse;
    return;
  }

  pageDict->lookupNF("Contents", &contents);
  if (!(contents.isRef() || contents.isArray() || contents.isNull())) {
    error(-1, "Page contents object (page %d) is wrong type (%s)", num,
          contents.getTypeName());
    contents.free();
    contents.initNull();
    ok = gFalse;
  }
}

Page::~Page() {
  delete attrs;
  annots.free();
  contents.free();
}

void Page::display(OutputDev *out, int dpi, int rotate, GfxFontCache *fontCache) {
  // Repeated messages are limited per page.
  errorStartPage();
  rotate += getRotate();
  if (rotate >= 360) {
    rotate -= 360;
  } else if (rotate < 0) {
    rotate += 360;
  }
  Gfx *gfx = new Gfx(out, num, attrs->getResourceDict(), dpi, getX1(), getY1(), getX2(), getY2(),
                     isCropped(), getCropX1(), getCropY1(), getCropX2(), getCropY2(), rotate, fontCache);
  Object obj;
  contents.fetch(&obj);
  if (!obj.isNull()) {
    gfx->display(&obj);
  }
  obj.free();
  if (drawAnnotations) {
    drawAnnots(gfx);
  }
  delete gfx;
}

void Page::drawAnnots(Gfx *gfx) {
  Object arr;
  annots.fetch(&arr);
  if (arr.isArray()) {
    for (int i = 0; i < arr.arrayGetLength(); ++i) {
      Object annot;
      if (arr.arrayGet(i, &annot)->isDict()) {
        drawAnnot(gfx, annot.getDict());
      } else {
        error(-1, "Annotation is wrong type (%s)", annot.getTypeName());
      }
      annot.free();
    }
  } else if (!arr.isNull()) {
    error(-1, "Page annotations object (page %d) is wrong type (%s)", num, arr.getTypeName());
  }
  arr.free();
}

// The normal appearance of an annotation, fetched into str with its
// reference in ref (object number -1 when it has none). False when there is
// none to draw: no /AP or /N (links and pop-ups mostly have none), or a set
// of appearances by state whose /AS state is missing or has no appearance
// (a check box that is off draws nothing). A value that is not an
// appearance is reported.
static GBool getAppearance(Dict *annot, Object *str, Ref *ref) {
  Object ap, nNF, n;
  str->initNull();
  *ref = Ref{-1, -1};
  if (annot->lookup("AP", &ap)->isNull()) {
    ap.free();
    return gFalse;
  }
  if (!ap.isDict()) {
    ap.free();
    error(-1, "Annotation appearance is not a stream");
    return gFalse;
  }
  ap.dictLookupNF("N", &nNF)->fetch(&n);
  ap.free();
  if (n.isDict()) {
    Object states = n;  // ownership moves
    Object state;
    nNF.free();
    if (annot->lookup("AS", &state)->isName()) {
      states.dictLookupNF(state.getName(), &nNF)->fetch(&n);
    } else {
      nNF.initNull();
      n.initNull();
    }
    state.free();
    states.free();
  }
  if (n.isNull()) {
    nNF.free();
    return gFalse;
  }
  if (!n.isStream()) {
    n.free();
    nNF.free();
    error(-1, "Annotation appearance is not a stream");
    return gFalse;
  }
  if (nNF.isRef()) {
    *ref = nNF.getRef();
  }
  nNF.free();
  *str = n;
  return gTrue;
}

void Page::drawAnnot(Gfx *gfx, Dict *annot) {
  Object obj;
  const GBool hidden = annot->lookup("F", &obj)->isInt() &&
                       (obj.getInt() & (annotFlagHidden | annotFlagNoView)) != 0;
  obj.free();
  Object str;
  Ref ref;
  if (hidden || !getAppearance(annot, &str, &ref)) {
    return;
  }
  double rect[4];
  GBool ok = annot->lookup("Rect", &obj)->isArray() && obj.arrayGetLength() >= 4;
  for (int i = 0; ok && i < 4; ++i) {
    Object elem;
    ok = obj.arrayGet(i, &elem)->isNum();
    rect[i] = ok ? elem.getNum() : 0;
    elem.free();
  }
  obj.free();
  if (!ok) {
    error(-1, "Bad annotation rectangle");
  } else {
    // The rectangle's corners may come in either order.
    gfx->drawAnnot(&str, ref.num >= 0 ? &ref : nullptr, std::min(rect[0], rect[2]),
                   std::min(rect[1], rect[3]), std::max(rect[0], rect[2]),
                   std::max(rect[1], rect[3]));
  }
  str.free();
}
