// GfxColor, GfxColorSpace and GfxImageColorMap: the colour machinery every
// colour ends up in: colour spaces reduced to gray, RGB or CMYK (through a
// tint Function for Separation and DeviceN), and the sample-to-RGB table of
// an image. Implemented in GfxColorSpace.cc.
#ifndef GFXCOLORSPACE_H
#define GFXCOLORSPACE_H

#include "Object.h"
#include "gtypes.h"

//------------------------------------------------------------------------
// GfxColor: an RGB colour, each component nominally 0 ... 1.
//------------------------------------------------------------------------

class GfxColor {
public:
  GfxColor() : r(0), g(0), b(0) {}

  void setGray(double gray) { r = g = b = gray; }
  void setRGB(double r1, double g1, double b1) { r = r1; g = g1; b = b1; }
  // Naive conversion: 1 - (colour + black), clamped below at 0 only.
  void setCMYK(double c, double m, double y, double k);

  double getR() const { return r; }
  double getG() const { return g; }
  double getB() const { return b; }
  double getGray() const { return 0.299 * r + 0.587 * g + 0.114 * b; }

  double r, g, b;
};

//------------------------------------------------------------------------
// GfxColorSpace
//------------------------------------------------------------------------

enum GfxColorMode {
  colorModeGray = 0,  // 1 component
  colorModeCMYK = 1,  // 4 components
  colorModeRGB = 2    // 3 components
};

class Function;

class GfxColorSpace {
public:
  // A device space of the given mode.
  explicit GfxColorSpace(GfxColorMode mode1);
  // Parses a colour-space name or array; check isOk() afterwards. Reads
  // colorSpace without taking it over.
  explicit GfxColorSpace(Object *colorSpace);
  // Deep copy (function and lookup table included).
  explicit GfxColorSpace(GfxColorSpace *colorSpace);
  ~GfxColorSpace();
  GfxColorSpace(const GfxColorSpace &) = delete;
  GfxColorSpace &operator=(const GfxColorSpace &) = delete;

  GfxColorSpace *copy() { return new GfxColorSpace(this); }

  // Sets mode and numComps from a device name (or abbreviation), a
  // calibrated array or an ICCBased array; anything else clears ok.
  void setMode(Object *colorSpace);

  // The RGB colour of the four component values x[0..3] (unused ones 0).
  void getColor(double *x, GfxColor *color);

  GBool isOk() const { return ok; }
  GfxColorMode getMode() const { return mode; }
  GBool isIndexed() const { return indexed; }
  int getNumColorComps() const { return numComps; }
  // Components of one pixel of an image in this space: 1 when indexed,
  // one per colourant for Separation (1) and DeviceN (the number of its
  // colourant names), the device model's count otherwise.
  int getNumPixelComps() const {
    return indexed ? 1 : colorants > 0 ? colorants : numComps;
  }
  // Colourants of a Separation (1) or DeviceN space; 0 for other spaces.
  int getNumColorants() const { return colorants; }
  int getIndexHigh() const { return indexHigh; }
  // The numComps component bytes of entry i (clamped to 0 ... indexHigh);
  // null for a space without a lookup table.
  Guchar *getLookupVal(int i);
  // The tint transform, or null.
  Function *getFunction() const { return func; }

  // Largest accepted high index of an Indexed space.
  static const int maxIndexHigh = 65535;
  // Largest accepted number of DeviceN colourants (the limit PDF sets).
  static const int maxColorants = 32;

private:
  void setICCMode(Object *colorSpace);

  Function *func;      // owned; may be null
  GfxColorMode mode;
  GBool indexed;
  int numComps;
  int colorants;       // Separation 1, DeviceN its names; 0 otherwise
  int indexHigh;
  Guchar *lookup;      // owned; 4 bytes per entry; may be null
  GBool ok;
};

//------------------------------------------------------------------------
// GfxImageColorMap: image sample values to RGB through a table computed
// once for every possible sample value.
//------------------------------------------------------------------------

class GfxImageColorMap {
public:
  // Takes over colorSpace (also when construction fails). decode is the
  // image's Decode array or a null object (a null pointer counts as one).
  GfxImageColorMap(int bits1, Object *decode, GfxColorSpace *colorSpace1);
  ~GfxImageColorMap();
  GfxImageColorMap(const GfxImageColorMap &) = delete;
  GfxImageColorMap &operator=(const GfxImageColorMap &) = delete;

  GBool isOk() const { return ok; }
  GfxColorSpace *getColorSpace() { return colorSpace; }
  int getNumPixelComps() const { return nComps; }
  int getBits() const { return bits; }
  // Highest sample value the table is defined for.
  int getMaxPixel() const { return maxPixel; }
  double getDecodeLow(int i) const { return decodeLow[i]; }
  double getDecodeHigh(int i) const { return decodeLow[i] + decodeRange[i]; }

  // The RGB colour of one pixel given its nComps sample values.
  void getColor(Guchar *x, GfxColor *color);
  // True when a pixel's colour depends on its first sample only and the
  // table holds RGB (indexed spaces, and Separation or one-colourant
  // DeviceN spaces with a usable tint function).
  GBool isRGBTable() const { return rgbTable; }

  // Accepted BitsPerComponent values are 1 ... maxBits.
  static const int maxBits = 16;

private:
  GfxColorSpace *colorSpace;  // owned
  int bits;
  int nComps;
  GBool indexed;
  // Entries hold RGB: indexed, or every sample value already taken
  // through the space's tint function.
  GBool rgbTable;
  GfxColorMode mode;
  int modeComps;              // components of mode (1, 3 or 4)
  double (*lookup)[4];        // owned (gmalloc); see lookupEntries
  int lookupEntries;          // at least 256 and at least maxPixel + 1
  int maxPixel;
  double decodeLow[4];
  double decodeRange[4];
  GBool ok;
};

#endif
