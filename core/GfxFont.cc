// GfxFont and GfxFontDict: font resources of a page or form.
#include "GfxFont.h"

//------------------------------------------------------------------------
// The base encodings, over the static tables of FontEncodingTables.cc.

FontEncoding standardEncoding(standardEncodingNames, 335);
FontEncoding symbolEncoding(symbolEncodingNames, 257);
FontEncoding zapfDingbatsEncoding(zapfDingbatsEncodingNames, 270);
FontEncoding macRomanEncoding(macRomanEncodingNames, 256);
FontEncoding winAnsiEncoding(winAnsiEncodingNames, 256);
