// GfxColor, GfxColorSpace and GfxImageColorMap. Every PDF
// colour space is reduced to gray, RGB or CMYK, optionally indexed through
// a lookup table, optionally preceded by a tint function (Separation,
// DeviceN). ICCBased spaces are read as their alternate space (the profile
// itself is not read); Lab and plain Pattern spaces are not usable.
#include "GfxColorSpace.h"

#include <cstring>

#include "Error.h"
#include "Function.h"
#include "gmem.h"

// Element i of an array object, fetched; a null object when the array is
// shorter.
static Object *arrayElem(Object *arr, int i, Object *obj) {
  if (i < arr->arrayGetLength()) {
    return arr->arrayGet(i, obj);
  }
  return obj->initNull();
}

// True if obj is an array whose first element is the name n1 (or n2).
static GBool arrayStartsWith(Object *obj, const char *n1, const char *n2 = nullptr) {
  if (!obj->isArray() || obj->arrayGetLength() < 1) {
    return gFalse;
  }
  Object first;
  obj->arrayGet(0, &first);
  GBool res = first.isName(n1) || (n2 && first.isName(n2));
  first.free();
  return res;
}

//------------------------------------------------------------------------
// GfxColor
//------------------------------------------------------------------------

void GfxColor::setCMYK(double c, double m, double y, double k) {
  if ((r = 1 - (c + k)) < 0) {
    r = 0;
  }
  if ((g = 1 - (m + k)) < 0) {
    g = 0;
  }
  if ((b = 1 - (y + k)) < 0) {
    b = 0;
  }
}

//------------------------------------------------------------------------
// GfxColorSpace
//------------------------------------------------------------------------

static int numCompsOfMode(GfxColorMode mode) {
  switch (mode) {
  case colorModeCMYK:
    return 4;
  case colorModeRGB:
    return 3;
  default:
    return 1;
  }
}

GfxColorSpace::GfxColorSpace(GfxColorMode mode1) {
  func = nullptr;
  mode = mode1;
  indexed = gFalse;
  numComps = numCompsOfMode(mode);
  colorants = 0;
  indexHigh = 0;
  lookup = nullptr;
  ok = gTrue;
}

GfxColorSpace::GfxColorSpace(Object *colorSpace) {
  Object work, obj;

  func = nullptr;
  mode = colorModeGray;
  indexed = gFalse;
  numComps = 1;
  colorants = 0;
  indexHigh = 0;
  lookup = nullptr;
  ok = gTrue;
  GBool badColorants = gFalse;

  // Separation and DeviceN: the alternate space, behind a tint transform.
  // An image in such a space has one component per colourant: one for
  // Separation, one per name of the DeviceN names array.
  if (arrayStartsWith(colorSpace, "Separation", "DeviceN")) {
    if (arrayStartsWith(colorSpace, "Separation")) {
      colorants = 1;
    } else {
      arrayElem(colorSpace, 1, &obj);
      if (obj.isArray() && obj.arrayGetLength() >= 1 &&
          obj.arrayGetLength() <= maxColorants) {
        colorants = obj.arrayGetLength();
      } else {
        // Without names there is no component count; more than PDF's
        // limit of 32 colourants is not a usable space either.
        badColorants = gTrue;
      }
      obj.free();
    }
    arrayElem(colorSpace, 2, &work);
    arrayElem(colorSpace, 3, &obj);
    func = new Function(&obj);
    obj.free();
    if (!func->isOk()) {
      delete func;
      func = nullptr;
    }
  } else if (arrayStartsWith(colorSpace, "Pattern")) {
    arrayElem(colorSpace, 1, &work);
  } else {
    colorSpace->copy(&work);
  }

  if (work.isName()) {
    setMode(&work);
  } else if (arrayStartsWith(&work, "Indexed", "I")) {
    indexed = gTrue;
    arrayElem(&work, 1, &obj);
    setMode(&obj);
    obj.free();
  } else if (work.isArray()) {
    setMode(&work);
  } else {
    ok = gFalse;
  }
  if (badColorants) {
    ok = gFalse;
  }

  if (ok && indexed) {
    arrayElem(&work, 2, &obj);
    if (!obj.isInt()) {
      ok = gFalse;
    } else {
      indexHigh = obj.getInt();
    }
    obj.free();
    // A high index below 0 or above maxIndexHigh makes the space
    // not ok, because the table would be empty or could be made to demand
    // gigabytes; PDF itself allows at most 255.
    if (ok && (indexHigh < 0 || indexHigh > maxIndexHigh)) {
      indexHigh = 0;
      ok = gFalse;
    }
    if (ok) {
      int entries = indexHigh + 1;
      lookup = (Guchar *)gmalloc(entries * 4);
      memset(lookup, 0, entries * 4);
      arrayElem(&work, 3, &obj);
      // A table shorter than (indexHigh + 1) x numComps bytes (some
      // writers give a 16-colour palette under a high index of 255) keeps
      // what it has; the missing bytes are 0.
      long long want = (long long)entries * numComps;
      long long have = 0;
      if (obj.isStream()) {
        obj.streamReset();
        for (; have < want; ++have) {
          int c = obj.streamGetChar();
          if (c == EOF) {
            break;
          }
          lookup[4 * (have / numComps) + have % numComps] = (Guchar)c;
        }
      } else if (obj.isString()) {
        GString *s = obj.getString();
        const char *p = s->getCString();
        for (; have < want && have < s->getLength(); ++have) {
          lookup[4 * (have / numComps) + have % numComps] = (Guchar)p[have];
        }
      } else {
        ok = gFalse;
      }
      if (ok && have < want) {
        error(-1, "Indexed color space lookup table is short");
      }
      obj.free();
    }
  }

  work.free();
}

GfxColorSpace::GfxColorSpace(GfxColorSpace *colorSpace) {
  func = colorSpace->func ? colorSpace->func->copy() : nullptr;
  mode = colorSpace->mode;
  indexed = colorSpace->indexed;
  numComps = colorSpace->numComps;
  colorants = colorSpace->colorants;
  indexHigh = colorSpace->indexHigh;
  if (indexed && colorSpace->lookup) {
    lookup = (Guchar *)gmalloc((indexHigh + 1) * 4);
    memcpy(lookup, colorSpace->lookup, (indexHigh + 1) * 4);
  } else {
    lookup = nullptr;
  }
  // The flag is carried over: only usable spaces are ever copied, and a
  // copy of an unusable one must not pass for usable.
  ok = colorSpace->ok;
}

GfxColorSpace::~GfxColorSpace() {
  delete func;
  gfree(lookup);
}

void GfxColorSpace::setMode(Object *colorSpace) {
  if (colorSpace->isName("DeviceGray") || colorSpace->isName("G")) {
    mode = colorModeGray;
  } else if (colorSpace->isName("DeviceRGB") || colorSpace->isName("RGB")) {
    mode = colorModeRGB;
  } else if (colorSpace->isName("DeviceCMYK") || colorSpace->isName("CMYK")) {
    mode = colorModeCMYK;
  } else if (arrayStartsWith(colorSpace, "CalGray")) {
    mode = colorModeGray;
  } else if (arrayStartsWith(colorSpace, "CalRGB")) {
    mode = colorModeRGB;
  } else if (arrayStartsWith(colorSpace, "CalCMYK")) {
    mode = colorModeCMYK;
  } else if (arrayStartsWith(colorSpace, "ICCBased")) {
    setICCMode(colorSpace);
    return;
  } else {
    ok = gFalse;
    return;
  }
  numComps = numCompsOfMode(mode);
}

// An ICCBased space: the device model of its /Alternate space when that
// is a usable space with /N components, else the model that /N names (1
// gray, 3 RGB, 4 CMYK). The profile stream is not read beyond its
// dictionary. An alternate that is itself ICCBased is not followed, so that
// a profile naming itself cannot recurse.
void GfxColorSpace::setICCMode(Object *colorSpace) {
  Object profile;
  arrayElem(colorSpace, 1, &profile);
  Dict *dict = profile.isStream() ? profile.streamGetDict()
               : profile.isDict() ? profile.getDict()
                                  : nullptr;
  if (!dict) {
    profile.free();
    ok = gFalse;
    return;
  }
  Object obj;
  int nComps = dict->lookup("N", &obj)->isInt() ? obj.getInt() : 0;
  obj.free();
  dict->lookup("Alternate", &obj);
  GBool haveAlt = gFalse;
  if ((obj.isName() || obj.isArray()) && !arrayStartsWith(&obj, "ICCBased")) {
    setMode(&obj);
    haveAlt = ok && (nComps == 0 || numComps == nComps);
    ok = gTrue;
  }
  obj.free();
  profile.free();
  if (haveAlt) {
    return;
  }
  switch (nComps) {
  case 1:
    mode = colorModeGray;
    break;
  case 3:
    mode = colorModeRGB;
    break;
  case 4:
    mode = colorModeCMYK;
    break;
  default:
    ok = gFalse;
    return;
  }
  numComps = numCompsOfMode(mode);
}

Guchar *GfxColorSpace::getLookupVal(int i) {
  if (!lookup) {
    return nullptr;
  }
  if (i < 0) {
    i = 0;
  } else if (i > indexHigh) {
    i = indexHigh;
  }
  return &lookup[4 * i];
}

void GfxColorSpace::getColor(double *x, GfxColor *color) {
  double y[4];

  if (func) {
    // Outputs the function does not have read as 0.
    y[0] = y[1] = y[2] = y[3] = 0;
    func->transform(x, y);
  } else {
    y[0] = x[0];
    y[1] = x[1];
    y[2] = x[2];
    y[3] = x[3];
  }

  if (indexed) {
    // An index outside 0 ... indexHigh (NaN counts as 0) uses the
    // nearest entry, because that stays inside the table and keeps the
    // colour of the nearest valid index.
    double v = y[0] + 0.5;
    int i;
    if (!(v >= 0)) {
      i = 0;
    } else if (v >= (double)indexHigh) {
      i = indexHigh;
    } else {
      i = (int)v;
    }
    Guchar *p = getLookupVal(i);
    if (!p) {
      color->setGray(0);
      return;
    }
    switch (mode) {
    case colorModeGray:
      color->setGray(p[0] / 255.0);
      break;
    case colorModeCMYK:
      color->setCMYK(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0);
      break;
    case colorModeRGB:
      color->setRGB(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
      break;
    }
  } else {
    switch (mode) {
    case colorModeGray:
      color->setGray(y[0]);
      break;
    case colorModeCMYK:
      color->setCMYK(y[0], y[1], y[2], y[3]);
      break;
    case colorModeRGB:
      color->setRGB(y[0], y[1], y[2]);
      break;
    }
  }
}

//------------------------------------------------------------------------
// GfxImageColorMap
//------------------------------------------------------------------------

GfxImageColorMap::GfxImageColorMap(int bits1, Object *decode, GfxColorSpace *colorSpace1) {
  colorSpace = colorSpace1;
  bits = bits1;
  mode = colorSpace->getMode();
  modeComps = numCompsOfMode(mode);
  indexed = gFalse;
  rgbTable = gFalse;
  nComps = colorSpace->getNumPixelComps();
  lookup = nullptr;
  lookupEntries = 0;
  maxPixel = 0;
  for (int i = 0; i < 4; ++i) {
    decodeLow[i] = 0;
    decodeRange[i] = 0;
  }
  ok = gTrue;

  // BitsPerComponent outside 1 ... maxBits makes the map not ok,
  // because the table holds 2^bits entries.
  if (bits < 1 || bits > maxBits) {
    ok = gFalse;
    return;
  }
  // Samples wider than 8 bits reach the table as their high byte (the
  // image unpacker keeps the top 8 bits), so the table is that of 8-bit
  // samples.
  int sampleBits = bits > 8 ? 8 : bits;
  int fullMax = (1 << sampleBits) - 1;
  maxPixel = fullMax;
  if (colorSpace->isIndexed() && colorSpace->getIndexHigh() < maxPixel) {
    maxPixel = colorSpace->getIndexHigh();
  }
  GBool indexDecode = gFalse;

  // No object at all counts as the null object. Only the first four
  // components' decode values are kept: no colour model reads more (the
  // components of a DeviceN image beyond its alternate space's are not
  // used), while every pair is still checked.
  if (!decode || decode->isNull() || decode->isNone()) {
    if (colorSpace->isIndexed()) {
      indexed = gTrue;
      nComps = 1;
      decodeLow[0] = 0;
      decodeRange[0] = maxPixel;
    } else {
      indexed = gFalse;
      nComps = colorSpace->getNumPixelComps();
      for (int i = 0; i < nComps && i < 4; ++i) {
        decodeLow[i] = 0;
        decodeRange[i] = 1;
      }
    }
  } else if (decode->isArray()) {
    nComps = decode->arrayGetLength() / 2;
    if (nComps != colorSpace->getNumPixelComps()) {
      ok = gFalse;
      return;
    }
    indexed = colorSpace->isIndexed();
    // A Decode array on an indexed image maps each sample to an index,
    // and every sample value can reach a valid index.
    if (indexed) {
      indexDecode = gTrue;
      maxPixel = fullMax;
    }
    for (int i = 0; i < nComps; ++i) {
      Object lowObj, highObj;
      decode->arrayGet(2 * i, &lowObj);
      decode->arrayGet(2 * i + 1, &highObj);
      GBool nums = lowObj.isNum() && highObj.isNum();
      if (nums && i < 4) {
        decodeLow[i] = lowObj.getNum();
        decodeRange[i] = highObj.getNum() - decodeLow[i];
      }
      lowObj.free();
      highObj.free();
      if (!nums) {
        ok = gFalse;
        return;
      }
    }
  } else {
    ok = gFalse;
    return;
  }

  // A Separation image (or a DeviceN image of one colourant) whose tint
  // function can run: each sample value goes through the function into
  // the alternate space, once per table entry. Without such a function the
  // components stand for the alternate space's first components.
  Function *func = colorSpace->getFunction();
  GBool tinted = !indexed && func && func->getInputSize() == 1 && nComps == 1 &&
                 colorSpace->getNumColorants() == 1;
  rgbTable = indexed || tinted;

  // The table has an entry for every byte value too, so that getColor can
  // index it with any sample without a check: values above maxPixel
  // repeat the entry of maxPixel.
  // A sample above maxPixel (an indexed image whose high index is
  // below 2^bits - 1) takes the colour of maxPixel, because that is the
  // nearest entry the image defines.
  lookupEntries = maxPixel + 1 < 256 ? 256 : maxPixel + 1;
  lookup = (double(*)[4])gmalloc(lookupEntries * (int)sizeof(*lookup));
  if (rgbTable) {
    double x[4] = {0, 0, 0, 0};
    GfxColor color;
    for (int i = 0; i <= maxPixel; ++i) {
      if (indexDecode) {
        // The index nearest to the decoded value (getColor rounds it).
        x[0] = decodeLow[0] + (i * decodeRange[0]) / fullMax;
      } else {
        x[0] = indexed ? i : decodeLow[0] + (i * decodeRange[0]) / maxPixel;
      }
      colorSpace->getColor(x, &color);
      lookup[i][0] = color.getR();
      lookup[i][1] = color.getG();
      lookup[i][2] = color.getB();
      lookup[i][3] = 0;
    }
  } else {
    for (int i = 0; i <= maxPixel; ++i) {
      for (int j = 0; j < 4; ++j) {
        lookup[i][j] = j < nComps ? decodeLow[j] + (i * decodeRange[j]) / maxPixel : 0;
      }
    }
  }
  for (int i = maxPixel + 1; i < lookupEntries; ++i) {
    memcpy(lookup[i], lookup[maxPixel], sizeof(*lookup));
  }
}

GfxImageColorMap::~GfxImageColorMap() {
  delete colorSpace;
  gfree(lookup);
}

void GfxImageColorMap::getColor(Guchar *x, GfxColor *color) {
  if (!lookup) {
    color->setGray(0);
    return;
  }
  if (rgbTable) {
    double *p = lookup[x[0]];
    color->setRGB(p[0], p[1], p[2]);
    return;
  }
  // Component j of the device model comes from sample j; a Separation or
  // DeviceN image with fewer samples than the model has components leaves
  // the missing ones 0.
  double v[4] = {0, 0, 0, 0};
  int n = nComps < modeComps ? nComps : modeComps;
  for (int j = 0; j < n; ++j) {
    v[j] = lookup[x[j]][j];
  }
  switch (mode) {
  case colorModeGray:
    color->setGray(v[0]);
    break;
  case colorModeCMYK:
    color->setCMYK(v[0], v[1], v[2], v[3]);
    break;
  case colorModeRGB:
    color->setRGB(v[0], v[1], v[2]);
    break;
  }
}
