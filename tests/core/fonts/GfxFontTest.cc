/*
 * Checks how a font is built from a PDF font dictionary, from its type, flags, encoding, widths
 * and font program, and how a dictionary of fonts is filled, searched and shared between pages.
 * The first tests parse dictionary text into a TestFont with no document open, so references
 * resolve to nothing. The later ones assemble a small PDF with docWith, open it through OpenDoc
 * and build fonts by object number. The font path and the xref table are global, so a
 * FontPathGuard or an OpenDoc has to be alive while fonts are constructed. Messages are given
 * during construction, so an ErrorCapture comes before the font it watches.
 */
#include "GfxFont.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "FontFile.h"
#include "GString.h"
#include "Params.h"
#include "Stream.h"
#include "XRef.h"
#include "support/PdfObjects.h"
#include "support/TestFont.h"
#include "support/ErrorCapture.h"
#include "support/PdfBuilder.h"
#include "support/TempFile.h"

namespace {


// Points the configured font path at the given directories while alive.
class FontPathGuard {
public:
  // The directories are copied because fontPath takes plain pointers, which must stay good as long
  // as the guard lives. The old path is saved before the body replaces it.
  explicit FontPathGuard(const std::vector<std::string> &dirsA) : saved(fontPath), dirs(dirsA) {
    // Pointers are taken only once dirs is complete; growing it later could move the strings and
    // leave ptrs dangling.
    for (std::string &d : dirs) {
      ptrs.push_back(&d[0]);
    }
    // The path carries no count, so a null pointer marks its end.
    ptrs.push_back(nullptr);
    fontPath = ptrs.data();
  }
  // Puts back whatever path was set at construction, so guards that overlap must end in the
  // reverse order of their making.
  ~FontPathGuard() { fontPath = saved; }

private:
  // Borrowed from the global, not owned.
  char **saved;
  std::vector<std::string> dirs;
  // Points into dirs. The vector must not change after the constructor, since fontPath holds the
  // address of its first element.
  std::vector<char *> ptrs;
};

// Turns a missing name into "(null)", so that tests can compare it as text and no std::string is
// made from a null pointer.
std::string nameAt(GfxFont *f, int code) {
  const char *n = f->getCharName(code);
  return n ? n : "(null)";
}

// The width a built-in font's own table gives a glyph.
double builtinWidth(const char *fontName, const char *glyph) {
  // The table ends with an entry whose name is null, which BuiltinFontTable checks as well.
  for (int i = 0; builtinFonts[i].name; ++i) {
    if (!strcmp(builtinFonts[i].name, fontName)) {
      // The width table is indexed by code, so the glyph name goes through the font's own encoding
      // first. Widths are stored in thousandths: 667 comes back as 0.667.
      int code = builtinFonts[i].encoding->getCharCode(glyph);
      return code < 0 ? -1 : builtinFonts[i].widths[code] * 0.001;
    }
  }
  // An unknown font and an unknown glyph both give -1, which stays apart from the 0 of a code
  // without a name.
  return -1;
}

//------------------------------------------------------------------------
// Built-in tables

struct WidthFact {
  const char *name;
  const char *font;
  const char *glyph;
  // In thousandths, as the tables store it; -1 stands for a glyph the font's encoding does not
  // know.
  int width;
};

const WidthFact widthFacts[] = {
    {"HelveticaA", "Helvetica", "A", 667},
    {"TimesRomanA", "Times-Roman", "A", 722},
    {"TimesItalicA", "Times-Italic", "A", 611},
    {"HelveticaFraction", "Helvetica", "fraction", 167},
    {"HelveticaBoldFraction", "Helvetica-Bold", "fraction", 167},
    {"CourierA", "Courier", "A", 600},
    {"CourierBoldObliqueAacute", "Courier-BoldOblique", "Aacute", 600},
    {"SymbolAlpha", "Symbol", "alpha", 631},
    {"SymbolApple", "Symbol", "apple", 790},
    {"ZapfA1", "ZapfDingbats", "a1", 974},
    {"ZapfA205", "ZapfDingbats", "a205", 509},
    {"TimesBoldItalicEurosign", "Times-BoldItalic", "Euro", -1},
    {"HelveticaObliqueSpace", "Helvetica-Oblique", "space", 278},
    {"TimesBoldZcaron", "Times-Bold", "zcaron", 444},
};

class BuiltinFontWidths : public testing::TestWithParam<WidthFact> {};

TEST_P(BuiltinFontWidths, Width) {
  const WidthFact &f = GetParam();
  double w = builtinWidth(f.font, f.glyph);
  // The 0.5 rounds to the nearest integer: a product a hair under 667 would otherwise be cut to
  // 666. The -1 is passed through apart, as scaling would make it -1000.
  EXPECT_EQ(w < 0 ? -1 : (int)(w * 1000 + 0.5), f.width);
}

// The row's name becomes part of the test name, so names must be unique within a table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BuiltinFontWidths, testing::ValuesIn(widthFacts),
                         [](const auto &i) { return std::string(i.param.name); });

// Pins down positions as well as contents. The fixed indexes used below rest on the order checked
// first: 4 is Helvetica, 8 Symbol and 13 ZapfDingbats.
TEST(GfxFont, BuiltinFontTable) {
  const char *order[] = {"Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique",
                         "Helvetica", "Helvetica-Bold", "Helvetica-BoldOblique",
                         "Helvetica-Oblique", "Symbol", "Times-Bold", "Times-BoldItalic",
                         "Times-Italic", "Times-Roman", "ZapfDingbats"};
  // The loop reads one expected name for each font in the table, so a font added there needs its
  // name here at the same place.
  for (int i = 0; i < numBuiltinFonts; ++i) {
    EXPECT_STREQ(builtinFonts[i].name, order[i]);
  }
  EXPECT_EQ(builtinFonts[numBuiltinFonts].name, nullptr);
  EXPECT_EQ(builtinFonts[8].encoding, &symbolEncoding);
  EXPECT_EQ(builtinFonts[13].encoding, &zapfDingbatsEncoding);
  EXPECT_EQ(builtinFonts[4].widths, helveticaWidths);
  // Named codes have widths, unnamed ones 0, in every table.
  for (int i = 0; i < numBuiltinFonts; ++i) {
    const FontEncoding *enc = builtinFonts[i].encoding;
    for (int c = 0; c < enc->getSize(); ++c) {
      // Both sides are reduced to yes or no: a code has a name exactly when its width is not 0.
      // This is why a width of 0 can mean "no glyph".
      EXPECT_EQ(enc->getCharName(c) != nullptr, builtinFonts[i].widths[c] != 0)
          << builtinFonts[i].name << " " << c;
    }
  }
  // Four tables for each family, in the order upright, italic, bold, bold italic. The index is
  // family * 4 + bold * 2 + italic, so Times bold italic is 2 * 4 + 2 + 1 = 11.
  const Gushort *defOrder[] = {courierWidths,        courierObliqueWidths,
                               courierBoldWidths,    courierBoldObliqueWidths,
                               helveticaWidths,      helveticaObliqueWidths,
                               helveticaBoldWidths,  helveticaBoldObliqueWidths,
                               timesRomanWidths,     timesItalicWidths,
                               timesBoldWidths,      timesBoldItalicWidths};
  for (int i = 0; i < 12; ++i) {
    // Compares addresses, not widths: the entry must be the very same array.
    EXPECT_EQ(defCharWidths[i], defOrder[i]) << i;
  }
}

TEST(GfxFont, CFFTables) {
  EXPECT_STREQ(type1CStdStrings[0], ".notdef");
  EXPECT_STREQ(type1CStdStrings[1], "space");
  EXPECT_STREQ(type1CStdStrings[34], "A");
  EXPECT_STREQ(type1CStdStrings[390], "Semibold");
  // In this charset glyph i has string number i, for all 229 glyphs. The two expert charsets below
  // leave that rule: glyph 2 is string 229 in one and 231 in the other.
  for (int i = 0; i < 229; ++i) {
    EXPECT_EQ(type1CISOAdobeCharset[i], i);
  }
  EXPECT_EQ(type1CExpertCharset[2], 229);
  EXPECT_EQ(type1CExpertCharset[165], 378);
  EXPECT_EQ(type1CExpertSubsetCharset[2], 231);
  EXPECT_EQ(type1CExpertSubsetCharset[86], 346);
}

//------------------------------------------------------------------------
// Construction

TEST(GfxFont, BasicFields) {
  TestFont f("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "F12");
  EXPECT_TRUE(f->matches("F12"));
  // "F1" is the beginning of "F12", so this fails if the tag is compared only as far as the
  // shorter text goes.
  EXPECT_FALSE(f->matches("F1"));
  EXPECT_STREQ(f->getTag()->getCString(), "F12");
  // The dictionary text holds no object number. The id is handed to the font's constructor from
  // outside, here by TestFont.
  EXPECT_EQ(f->getID().num, 7);
  EXPECT_STREQ(f->getName()->getCString(), "Helvetica");
  EXPECT_EQ(f->getType(), formatType1);
  EXPECT_FALSE(f->is16Bit());
  // Without a descriptor a Type 1 font counts as serif, which later decides its default widths.
  EXPECT_EQ(f->getFlags(), fontSerif);
  EXPECT_TRUE(f->isSerif());
  EXPECT_FALSE(f->isFixedWidth());
  Ref emb;
  EXPECT_FALSE(f->getEmbeddedFontID(&emb));
  // The out argument is set even when the answer is false, and -1 is no object number a file can
  // use.
  EXPECT_EQ(emb.num, -1);
  EXPECT_EQ(f->getEmbeddedFontName(), nullptr);
  EXPECT_EQ(f->getExtFontFile(), nullptr);
  // Without a /FontMatrix the font reports the identity matrix.
  double *m = f->getFontMatrix();
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(m[2], 0);
  EXPECT_EQ(m[3], 1);
  EXPECT_EQ(m[4], 0);
  EXPECT_EQ(m[5], 0);
}

struct SubtypeCase {
  const char *name;
  // The value as PDF text, with its slash if it is a name; empty leaves the whole entry out.
  const char *subtype;
  FontFormat type;
};

// A subtype that is not recognised, is missing or is a string instead of a name does not stop the
// build; the font just gets formatUnknown.
const SubtypeCase subtypeCases[] = {
    {"Type1", "/Type1", formatType1},       {"Type1C", "/Type1C", formatType1C},
    {"Type3", "/Type3", formatType3},       {"TrueType", "/TrueType", formatTrueType},
    {"MMType1", "/MMType1", formatUnknown}, {"Missing", "", formatUnknown},
    {"NotAName", "(Type1)", formatUnknown},
};

class GfxFontSubtypes : public testing::TestWithParam<SubtypeCase> {};

TEST_P(GfxFontSubtypes, Type) {
  // Tests the first character, so an empty subtype adds no /Subtype key at all rather than a key
  // without a value, which would shift the entries after it.
  std::string sub = *GetParam().subtype ? std::string("/Subtype ") + GetParam().subtype : "";
  TestFont f("<< /Type /Font " + sub + " /BaseFont /X >>");
  EXPECT_EQ(f->getType(), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Table, GfxFontSubtypes, testing::ValuesIn(subtypeCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxFont, DescriptorFlagsNameAndProgramReferences) {
  // Flags 6 is 4 + 2, symbolic and serif. Both program entries are present, so the font's type has
  // to decide which one counts.
  TestFont t1("<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /Flags 6 "
              "/FontName /ABCDEF+X /FontFile 12 0 R /FontFile2 13 0 R >> >>");
  EXPECT_EQ(t1->getFlags(), 6);
  EXPECT_TRUE(t1->isSymbolic());
  EXPECT_STREQ(t1->getEmbeddedFontName()->getCString(), "ABCDEF+X");
  Ref r;
  EXPECT_TRUE(t1->getEmbeddedFontID(&r));
  EXPECT_EQ(r.num, 12);

  // FontFile only counts for Type 1, FontFile2 only for TrueType.
  TestFont tt("<< /Subtype /TrueType /BaseFont /X /FontDescriptor << /FontFile 12 0 R "
              "/FontFile2 13 0 R >> >>");
  EXPECT_TRUE(tt->getEmbeddedFontID(&r));
  EXPECT_EQ(r.num, 13);
  // A Type 3 font has neither kind of program, so both references are passed over.
  TestFont t3("<< /Subtype /Type3 /FontDescriptor << /FontFile 12 0 R /FontFile2 13 0 R >> >>");
  EXPECT_FALSE(t3->getEmbeddedFontID(&r));

  // A direct program is no reference; flags that are not integers are kept.
  TestFont direct("<< /Subtype /Type1 /FontDescriptor << /FontFile << >> /Flags 4.0 >> >>");
  EXPECT_FALSE(direct->getEmbeddedFontID(&r));
  // 4.0 is a real, so /Flags is ignored and the Type 1 default, serif, stays in force.
  EXPECT_EQ(direct->getFlags(), fontSerif);
}

// Without a descriptor, a TrueType font has its flags judged by its name: Arial gets none, which
// means sans, and CourierNew gets fixed width. The same name on a Type 1 font changes nothing, and
// /Flags in a descriptor wins over the name.
TEST(GfxFont, TrueTypeNameFlags) {
  TestFont arial("<< /Subtype /TrueType /BaseFont /Arial >>");
  EXPECT_EQ(arial->getFlags(), 0);
  TestFont courierNew("<< /Subtype /TrueType /BaseFont /CourierNew >>");
  EXPECT_EQ(courierNew->getFlags(), fontFixedWidth);
  TestFont arialT1("<< /Subtype /Type1 /BaseFont /Arial >>");
  EXPECT_EQ(arialT1->getFlags(), fontSerif);
  TestFont described("<< /Subtype /TrueType /BaseFont /Arial /FontDescriptor << /Flags 32 >> >>");
  EXPECT_EQ(described->getFlags(), 32);
}

TEST(GfxFont, FontMatrix) {
  // The string at index 2 reads as 0 and does not shift the entries after it: the 2 still lands at
  // index 3. The array has four entries, and the fifth place reads 0.
  TestFont f("<< /Subtype /Type3 /FontMatrix [0.5 1 (x) 2] >>");
  double *m = f->getFontMatrix();
  EXPECT_EQ(m[0], 0.5);
  EXPECT_EQ(m[1], 1);
  EXPECT_EQ(m[2], 0);
  EXPECT_EQ(m[3], 2);
  EXPECT_EQ(m[4], 0);
  // A matrix has six places, so the 7 and the 8 must be dropped and not written past its end.
  TestFont g("<< /Subtype /Type3 /FontMatrix [1 2 3 4 5 6 7 8] >>");
  EXPECT_EQ(g->getFontMatrix()[5], 6);
}

//------------------------------------------------------------------------
// Encodings

TEST(GfxFont, BaseEncodingsByName) {
  TestFont win("<< /Subtype /Type1 /BaseFont /X /Encoding /WinAnsiEncoding >>");
  // Code 0x27 tells the encodings apart: quotesingle in WinAnsi and MacRoman, quoteright in
  // Standard. Many tests below use it to see which base a font got.
  EXPECT_EQ(nameAt(win.get(), 0x27), "quotesingle");
  EXPECT_EQ(nameAt(win.get(), 0x80), "bullet");
  TestFont mac(
      "<< /Subtype /Type1 /BaseFont /X /Encoding << /BaseEncoding /MacRomanEncoding >> >>");
  EXPECT_EQ(nameAt(mac.get(), 0xCA), "space");
  // MacRoman has space at 0x20 as well. A name that stands at two codes is found at the higher
  // one.
  EXPECT_EQ(mac->getCharCode("space"), 0xCA);
  TestFont std1("<< /Subtype /TrueType /BaseFont /X /Encoding /StandardEncoding >>");
  EXPECT_EQ(nameAt(std1.get(), 0x27), "quoteright");
  // An encoding name that is not recognised falls back to the font's default, which for Type 1 is
  // Standard.
  TestFont unknown("<< /Subtype /Type1 /BaseFont /X /Encoding /PDFDocEncoding >>");
  EXPECT_EQ(nameAt(unknown.get(), 0x27), "quoteright");
}

TEST(GfxFont, DefaultEncodings) {
  TestFont tt("<< /Subtype /TrueType /BaseFont /X >>");
  EXPECT_EQ(nameAt(tt.get(), 0x27), "quotesingle");  // MacRoman
  EXPECT_EQ(nameAt(tt.get(), 0xDB), "currency");
  TestFont t3("<< /Subtype /Type3 >>");
  EXPECT_EQ(nameAt(t3.get(), 0x27), "quoteright");  // Standard
  // Without a subtype the font is of unknown format and gets the Standard encoding too.
  TestFont unknown("<< /BaseFont /X >>");
  EXPECT_EQ(nameAt(unknown.get(), 0x60), "quoteleft");
  TestFont symbol("<< /Subtype /Type1 /BaseFont /Symbol >>");
  EXPECT_EQ(nameAt(symbol.get(), 0x61), "alpha");
  // The built-in name decides before the subtype does, or this font would get MacRoman like the
  // TrueType font above.
  TestFont zapf("<< /Subtype /TrueType /BaseFont /ZapfDingbats >>");
  EXPECT_EQ(nameAt(zapf.get(), 0x21), "a1");
  // Only codes 0-255 are reachable through a font.
  EXPECT_EQ(t3->getCharName(256), nullptr);
  EXPECT_EQ(t3->getCharName(-1), nullptr);
}

TEST(GfxFont, DifferencesOnStandardBase) {
  TestFont f("<< /Subtype /Type1 /BaseFont /Times-Roman "
             "/Encoding << /Differences [ 39 /quotesingle 96 /grave ] >> >>");
  EXPECT_EQ(nameAt(f.get(), 39), "quotesingle");
  EXPECT_EQ(nameAt(f.get(), 96), "grave");
  // Each other code must keep its Standard name, or its lack of one.
  for (int c = 0; c < 256; ++c) {
    if (c != 39 && c != 96) {
      const char *want = standardEncoding.getCharName(c);
      EXPECT_EQ(nameAt(f.get(), c), want ? want : "(null)") << c;
    }
  }
  // The old names are gone from the index.
  EXPECT_EQ(f->getCharCode("quoteright"), -1);
  EXPECT_EQ(f->getCharCode("quotesingle"), 39);
  // Widths still come from Times-Roman by the new names.
  EXPECT_DOUBLE_EQ(f->getWidth(39), builtinWidth("Times-Roman", "quotesingle"));
  EXPECT_DOUBLE_EQ(f->getWidth(96), builtinWidth("Times-Roman", "grave"));
}

struct DiffCase {
  const char *name;
  const char *diffs;
  std::vector<std::pair<int, const char *>> names;  // code, name (null: none)
  // The complete list of messages expected; an empty one demands that none is given.
  std::vector<std::string> errors;
};

// A number sets the current code, and each name takes that code and moves it on by one. Codes
// outside 0 to 255 are counted but dropped, not wrapped: [ -1 /a /b ] loses a and puts b at 0.
// After 2147483647 the count must not overflow, and the later 1 starts a new run. A value of a
// wrong type gives a message and leaves the code alone: in [ 65 /A 66.0 /B ], A takes 65 and moves
// the code to 66, which B gets.
const DiffCase diffCases[] = {
    {"LastCode", "[ 255 /a /b ]", {{255, "a"}, {0, "(null)"}}, {}},
    {"NegativeStart", "[ -1 /a /b ]", {{0, "b"}, {255, "(null)"}}, {}},
    {"StartsAtZero", "[ /x /y ]", {{0, "x"}, {1, "y"}}, {}},
    {"CodeAbove255", "[ 256 /a 300 /b ]", {{0, "(null)"}}, {}},
    {"HugeCode", "[ 2147483647 /a /b /c 1 /d ]", {{1, "d"}}, {}},
    {"RealIsWrongType",
     "[ 65 /A 66.0 /B ]",
     {{65, "A"}, {66, "B"}},
     {"Error: Wrong type in font encoding resource differences (real)"}},
    {"StringIsWrongType",
     "[ 65 (A) /B ]",
     {{65, "B"}},
     {"Error: Wrong type in font encoding resource differences (string)"}},
};

class GfxFontDifferences : public testing::TestWithParam<DiffCase> {};

TEST_P(GfxFontDifferences, Names) {
  // Made before the font, because the messages come while the differences are read in the
  // constructor.
  ErrorCapture errs;
  TestFont f(std::string("<< /Subtype /Type3 /Encoding << /BaseEncoding /None /Differences ") +
             GetParam().diffs + " >> >>");
  for (const auto &cn : GetParam().names) {
    EXPECT_EQ(nameAt(f.get(), cn.first), cn.second) << cn.first;
  }
  EXPECT_EQ(errs.lines(), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(Table, GfxFontDifferences, testing::ValuesIn(diffCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxFont, DifferencesNeedAnEncodingDictionary) {
  // With /Differences on a base of Standard, code 0 gets a name.
  TestFont f("<< /Subtype /Type3 /Encoding << /Differences [ 0 /zero ] >> >>");
  EXPECT_EQ(nameAt(f.get(), 0), "zero");
  // A /Differences that is no array is ignored, and code 0 stays without a name as in Standard.
  TestFont g("<< /Subtype /Type3 /Encoding << /Differences /zero >> >>");
  EXPECT_EQ(nameAt(g.get(), 0), "(null)");
}

//------------------------------------------------------------------------
// Widths

TEST(GfxFont, BuiltinFontIgnoresWidthsArray) {
  TestFont f(
      "<< /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 65 /Widths [ 1000 ] >>");
  // The font's own table wins over the 1000 given in /Widths.
  EXPECT_DOUBLE_EQ(f->getWidth(65), 0.667);
  EXPECT_DOUBLE_EQ(f->getWidth(32), 0.278);
  EXPECT_EQ(f->getWidth(0), 0);
}

// A built-in font is recognised by its exact name. A subset prefix, or a small first letter as in
// the second font, makes it an ordinary font that takes /Widths or the defaults by flags.
TEST(GfxFont, SubsetNameIsNoBuiltinFont) {
  TestFont f("<< /Subtype /Type1 /BaseFont /ABCDEF+Helvetica /FirstChar 65 /LastChar 66 "
             "/Widths [ 500 250.5 ] >>");
  EXPECT_DOUBLE_EQ(f->getWidth(65), 0.5);
  // Reals are accepted as widths: 250.5 thousandths are 0.2505.
  EXPECT_DOUBLE_EQ(f->getWidth(66), 0.2505);
  EXPECT_EQ(f->getWidth(67), 0);
  TestFont g("<< /Subtype /Type1 /BaseFont /helvetica >>");  // no /Widths: by flags (serif)
  EXPECT_DOUBLE_EQ(g->getWidth(65), 0.722);
}

struct FlagsCase {
  const char *name;
  int flags;
  const char *table;  // the built-in font whose widths apply
};

// The family is chosen first: fixed width, then serif, otherwise sans. Italic and bold then choose
// one of its four tables. Flags 0x1 | 0x2 | 0x40 therefore give Courier-Oblique, as fixed width is
// asked before serif. The symbolic bit has no say. Together the rows reach all twelve default
// tables.
const FlagsCase flagsCases[] = {
    {"Serif", 0x2, "Times-Roman"},
    {"SerifItalic", 0x2 | 0x40, "Times-Italic"},
    {"SerifBold", 0x2 | 0x40000, "Times-Bold"},
    {"SerifBoldItalic", 0x2 | 0x40 | 0x40000, "Times-BoldItalic"},
    {"FixedWidth", 0x1, "Courier"},
    {"FixedBeatsSerif", 0x1 | 0x2 | 0x40, "Courier-Oblique"},
    {"FixedBold", 0x1 | 0x40000, "Courier-Bold"},
    {"FixedBoldItalic", 0x1 | 0x40 | 0x40000, "Courier-BoldOblique"},
    {"Sans", 0, "Helvetica"},
    {"SansSymbolic", 0x4, "Helvetica"},
    {"SansItalic", 0x40, "Helvetica-Oblique"},
    {"SansBold", 0x40000, "Helvetica-Bold"},
    {"SansBoldItalic", 0x40 | 0x40000, "Helvetica-BoldOblique"},
};

class GfxFontDefaultWidths : public testing::TestWithParam<FlagsCase> {};

TEST_P(GfxFontDefaultWidths, TableByFlags) {
  // The name is not a built-in one and there is no /Widths, so only the flags can supply widths.
  // WinAnsi is set so that the codes are the same in each row.
  TestFont f("<< /Subtype /Type1 /BaseFont /NotBuiltin /Encoding /WinAnsiEncoding "
             "/FontDescriptor << /Flags " +
             std::to_string(GetParam().flags) + " >> >>");
  for (int c = 0; c < 256; ++c) {
    const char *n = winAnsiEncoding.getCharName(c);
    double want = n ? builtinWidth(GetParam().table, n) : 0;
    // builtinWidth gives -1 for a glyph the table lacks; the font reports 0 for such a code.
    EXPECT_DOUBLE_EQ(f->getWidth(c), want < 0 ? 0 : want) << c;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GfxFontDefaultWidths, testing::ValuesIn(flagsCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxFont, DefaultWidthFacts) {
  // 66 is 0x40 + 0x2, serif and italic, so the widths are those of Times-Italic.
  TestFont italic("<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /Flags 66 >> >>");
  EXPECT_DOUBLE_EQ(italic->getWidth('A'), 0.611);
  TestFont fixed("<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /Flags 1 >> >>");
  for (int c = 0; c < 256; ++c) {
    // Even in a fixed-width font a code without a name has width 0, not 0.6.
    EXPECT_DOUBLE_EQ(fixed->getWidth(c), fixed->getCharName(c) ? 0.6 : 0) << c;
  }
  TestFont arial("<< /Subtype /TrueType /BaseFont /Arial >>");
  EXPECT_DOUBLE_EQ(arial->getWidth('A'), 0.667);  // Helvetica
  // A name that the Standard encoding does not know keeps width 0.
  TestFont odd("<< /Subtype /Type1 /BaseFont /X /Encoding << /Differences [ 65 /g65 ] >> >>");
  EXPECT_EQ(odd->getWidth(65), 0);
  // An extended-code name finds its width: "Aacute" is code 256 of Standard.
  TestFont ext("<< /Subtype /Type1 /BaseFont /X /Encoding << /Differences [ 65 /Aacute ] >> >>");
  EXPECT_DOUBLE_EQ(ext->getWidth(65), 0.722);
}

struct WidthsCase {
  const char *name;
  std::string entries;
  // Pairs of code and expected width, already scaled to 1 per em: 500 in /Widths is 0.5 here.
  std::vector<std::pair<int, double>> widths;
};

// Width 100 + i goes to code 32 + i, so each code has a value of its own and a shift by one shows:
// code 126 is i = 94 and gets 194.
std::string widths95() {
  std::string s = "/FirstChar 32 /LastChar 126 /Widths [";
  for (int i = 0; i < 95; ++i) {
    s += " " + std::to_string(100 + i);
  }
  return s + " ]";
}

// Entry i of /Widths belongs to code FirstChar + i, and codes outside 0 to 255 are skipped without
// moving the others: with FirstChar -2 the entries 1 and 2 fall away and code 0 gets 3. Codes past
// the end of the array keep 0, even below LastChar. A FirstChar that is no integer counts as
// missing, so 65.0 starts at 0. In ExtremeRange LastChar - FirstChar does not fit an int, and the
// single width belongs to a code far below 0.
const WidthsCase widthsCases[] = {
    {"FirstToLast", widths95(), {{31, 0}, {32, 0.1}, {126, 0.194}, {127, 0}}},
    {"ShortArray", "/FirstChar 65 /LastChar 70 /Widths [ 500 600 ]",
     {{65, 0.5}, {66, 0.6}, {67, 0}}},
    {"LastCharAbove255", "/FirstChar 254 /LastChar 300 /Widths [ 1 2 3 4 ]",
     {{254, 0.001}, {255, 0.002}}},
    {"NegativeFirstChar", "/FirstChar -2 /LastChar 1 /Widths [ 1 2 3 4 ]",
     {{0, 0.003}, {1, 0.004}}},
    {"DefaultFirstAndLast", "/Widths [ 7 8 ]", {{0, 0.007}, {1, 0.008}, {2, 0}}},
    {"NonNumbersKeepZero", "/FirstChar 0 /Widths [ /x 8 (s) ]", {{0, 0}, {1, 0.008}, {2, 0}}},
    {"LastBeforeFirst", "/FirstChar 10 /LastChar 5 /Widths [ 1 ]", {{10, 0}, {5, 0}}},
    {"ExtremeRange", "/FirstChar -2147483647 /LastChar 2147483647 /Widths [ 1 ]", {{0, 0}}},
    {"RealFirstCharIgnored", "/FirstChar 65.0 /Widths [ 9 ]", {{0, 0.009}, {65, 0}}},
};

class GfxFontWidthsArray : public testing::TestWithParam<WidthsCase> {};

TEST_P(GfxFontWidthsArray, Widths) {
  TestFont f("<< /Subtype /TrueType /BaseFont /X " + GetParam().entries + " >>");
  for (const auto &cw : GetParam().widths) {
    EXPECT_DOUBLE_EQ(f->getWidth((Guchar)cw.first), cw.second) << cw.first;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GfxFontWidthsArray, testing::ValuesIn(widthsCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxFont, Type3WidthsUseFontMatrix) {
  // A Type 3 font scales its widths by its own matrix instead of by 0.001: 50 * 0.01 is 0.5.
  TestFont f("<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 65 /LastChar 65 "
             "/Widths [50] >>");
  EXPECT_DOUBLE_EQ(f->getWidth(65), 0.5);
}

TEST(GfxFont, StringWidthSumsUnsignedBytes) {
  TestFont f("<< /Subtype /TrueType /BaseFont /X /FirstChar 0 /Widths [ 1 2 ] >>");
  // The length is given because the first byte is zero and would end a C string. The sum is 1 + 2
  // + 2 thousandths, and 0xE9 adds nothing. Read as a signed char it would be -23, an index before
  // the table.
  GString s("\x00\x01\x01\xe9", 4);
  EXPECT_DOUBLE_EQ(f->getWidth(&s), 0.005);
  GString empty;
  EXPECT_EQ(f->getWidth(&empty), 0);
  TestFont h("<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  GString e("\xe9", 1);  // eacute
  EXPECT_DOUBLE_EQ(h->getWidth(&e), 0.556);
}

//------------------------------------------------------------------------
// Font programs in the font directories

const char type1Program[] =
    "%!PS-AdobeFont-1.0: Prog\n"
    "/FontName /ProgName def\n"
    "/Encoding 256 array\n"
    "dup 65 /Alpha put\n"
    "readonly def\n";

// The path is searched when a font is constructed, so files added halfway are seen by the fonts
// built after them. The program written here names itself ProgName and encodes only code 65, as
// Alpha; this shows whether it was read.
TEST(GfxFont, FontDirectorySearch) {
  TempDir d1, d2;
  ASSERT_TRUE(writeFile(d2.file("Prog.pfa"), type1Program));
  ASSERT_TRUE(writeFile(d2.file("Prog.pfb"), type1Program));
  ASSERT_TRUE(writeFile(d2.file("Other"), type1Program));
  FontPathGuard guard({d1.path(), d2.path()});
  {
    TestFont f("<< /Subtype /Type1 /BaseFont /Prog >>");
    ASSERT_NE(f->getExtFontFile(), nullptr);
    // The first directory is empty at this point, so the search goes on to the second. There .pfb
    // is taken before .pfa.
    EXPECT_EQ(std::string(f->getExtFontFile()->getCString()), d2.file("Prog.pfb"));
    EXPECT_STREQ(f->getEmbeddedFontName()->getCString(), "ProgName");
    EXPECT_EQ(nameAt(f.get(), 65), "Alpha");
    EXPECT_EQ(nameAt(f.get(), 66), "(null)");
  }
  {
    TestFont f("<< /Subtype /Type1 /BaseFont /Other /FontDescriptor << /FontName /Desc >> >>");
    EXPECT_EQ(std::string(f->getExtFontFile()->getCString()), d2.file("Other"));
    // The name inside the program replaces the /FontName of the descriptor.
    EXPECT_STREQ(f->getEmbeddedFontName()->getCString(), "ProgName");
  }
  // The first directory wins; the bare name before the suffixes.
  ASSERT_TRUE(writeFile(d1.file("Prog.pfa"), "%!\n"));
  // This bare name in the second directory would win if names were tried one by one over all
  // directories. The .pfa in the first directory is still chosen, so each directory is finished
  // before the next.
  ASSERT_TRUE(writeFile(d2.file("Prog"), "%!\n"));
  {
    TestFont f("<< /Subtype /Type1 /BaseFont /Prog >>");
    EXPECT_EQ(std::string(f->getExtFontFile()->getCString()), d1.file("Prog.pfa"));
    // The new file has no /FontName, and the descriptor is missing too, so there is no name to
    // report.
    EXPECT_EQ(f->getEmbeddedFontName(), nullptr);
    EXPECT_EQ(nameAt(f.get(), 0x27), "quoteright");  // no program encoding: Standard
  }
  // Only Type 1 fonts are looked for.
  TestFont tt("<< /Subtype /TrueType /BaseFont /Prog >>");
  EXPECT_EQ(tt->getExtFontFile(), nullptr);
  TestFont none("<< /Subtype /Type1 /BaseFont /Missing >>");
  EXPECT_EQ(none->getExtFontFile(), nullptr);
}

TEST(GfxFont, EncodingEntryBeatsProgramEncoding) {
  TempDir d;
  ASSERT_TRUE(writeFile(d.file("Prog"), type1Program));
  FontPathGuard guard({d.path()});
  // The program is still read although /Encoding settles the names, since its own name is wanted.
  TestFont f("<< /Subtype /Type1 /BaseFont /Prog /Encoding /WinAnsiEncoding >>");
  EXPECT_EQ(nameAt(f.get(), 65), "A");
  EXPECT_EQ(nameAt(f.get(), 0x27), "quotesingle");
  EXPECT_STREQ(f->getEmbeddedFontName()->getCString(), "ProgName");
  // Differences apply on top of the program's encoding.
  TestFont g("<< /Subtype /Type1 /BaseFont /Prog /Encoding << /Differences [ 66 /Beta ] >> >>");
  EXPECT_EQ(nameAt(g.get(), 65), "Alpha");
  EXPECT_EQ(nameAt(g.get(), 66), "Beta");
}

TEST(GfxFont, BuiltinNameFoundInFontDirectory) {
  // A built-in font keeps its metrics, but its program's encoding is used.
  TempDir d;
  ASSERT_TRUE(writeFile(d.file("Helvetica"), type1Program));
  FontPathGuard guard({d.path()});
  TestFont f("<< /Subtype /Type1 /BaseFont /Helvetica >>");
  EXPECT_EQ(nameAt(f.get(), 65), "Alpha");
  // Widths go by name, and Helvetica has no "Alpha"; the other codes have no
  // name at all.
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(f->getWidth(c), 0) << c;
  }
}

// Names that could leave a font directory are never opened.
class GfxFontUnsafeNames : public testing::TestWithParam<const char *> {};

TEST_P(GfxFontUnsafeNames, NotFound) {
  TempDir root;
  // The font directory is a level below root, so that files can be put next to it, outside the
  // path. In a PDF name #2F is a slash, so "..#2Foutside" would lead from the directory to a file
  // that does exist.
  std::string dir = root.file("fonts");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_TRUE(writeFile(dir + "/sub", type1Program));
  ASSERT_TRUE(writeFile(root.file("outside"), type1Program));
  // The same file with a suffix, as the search also tries the name with endings added.
  ASSERT_TRUE(writeFile(root.file("outside.pfb"), type1Program));
  FontPathGuard guard({dir});
  TestFont f(std::string("<< /Subtype /Type1 /BaseFont /") + GetParam() + " >>");
  EXPECT_EQ(f->getExtFontFile(), nullptr);
  EXPECT_EQ(f->getEmbeddedFontName(), nullptr);
}

// "." and ".." name directories, and the empty name would leave only the directory itself with
// nothing to look for in it.
INSTANTIATE_TEST_SUITE_P(Table, GfxFontUnsafeNames,
                         testing::Values("..#2Foutside", "..", ".", "sub#2F..", "#2Fetc#2Fpasswd",
                                         ""));

}  // namespace

namespace {

TEST(GfxFontDict, EntriesThatAreNoFontsStayNull) {
  ErrorCapture errs;
  Object d;
  // No document is open here, so the reference cannot be resolved; the
  // direct dictionary is a font all the same.
  parseObj("<< /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> /F2 5 0 R "
                     "/F3 /Helvetica >>",
                     &d);
  {
    GfxFontDict fonts(d.getDict());
    // Entries that are no fonts keep their place as null, so the count and the indexes follow the
    // dictionary. Callers of getFont must expect null.
    ASSERT_EQ(fonts.getNumFonts(), 3);
    ASSERT_NE(fonts.lookup("F1"), nullptr);
    EXPECT_EQ(fonts.getFont(1), nullptr);
    EXPECT_EQ(fonts.getFont(2), nullptr);
  }
  // One message for each refused entry, here F2 and F3.
  std::vector<std::string> want(2, "Error: font resource is not a dictionary");
  EXPECT_EQ(errs.lines(), want);
  d.free();
}

TEST(GfxFontDict, EmptyDictionary) {
  Object d;
  parseObj("<< >>", &d);
  GfxFontDict fonts(d.getDict());
  EXPECT_EQ(fonts.getNumFonts(), 0);
  EXPECT_EQ(fonts.lookup("F1"), nullptr);
  d.free();
}

}  // namespace

namespace {

TEST(GfxFont, EmbeddedProgramThatIsNoStream) {
  // Without a document the reference resolves to nothing.
  ErrorCapture errs;
  TestFont f("<< /Subtype /Type1 /BaseFont /X /FontDescriptor << /FontFile 12 0 R >> >>");
  EXPECT_EQ(errs.lines(), std::vector<std::string>{"Error: Embedded font file is not a stream"});
  // The font is still built; without a readable program it falls back to the Standard encoding.
  EXPECT_EQ(nameAt(f.get(), 0x27), "quoteright");
  // TrueType programs are never read.
  ErrorCapture errs2;
  TestFont tt("<< /Subtype /TrueType /BaseFont /X /FontDescriptor << /FontFile2 12 0 R >> >>");
  EXPECT_TRUE(errs2.lines().empty());
}

}  // namespace

//------------------------------------------------------------------------
// Fonts of an open document

namespace {

// A document opened from a built file; its table is the global xref while
// alive.
class OpenDoc {
public:
  // Writes the file first, then opens it, puts a stream on it and reads the table from that
  // stream. Each step needs the one before it.
  explicit OpenDoc(PdfBuilder &b) : file(b.writeTemp()) {
    f = fopen(file.c_str(), "rb");
    Object dict;
    dict.initNull();
    str = new FileStream(f, 0, -1, &dict);
    table = new XRef(str);
  }
  ~OpenDoc() {
    // Takes things down in the reverse order of use: the fonts in the cache, the table, the stream
    // the table reads from, and last the FILE under it. The temporary file is a member, so it goes
    // only after this body, when it is closed.
    delete cache;
    delete table;
    delete str;
    fclose(f);
  }
  // The second half matters as much as the first: fonts resolve references through the global
  // xref, so another table there would answer for the wrong document.
  bool ok() const { return table->isOk() && xref == table; }
  // What the document's fonts gave, as an open document keeps it.
  GfxFontCache *fontCache() { return cache; }
  // The font dictionary object num, as a font of tag tag.
  GfxFont *font(int num, const char *tag = "F1") {
    Object obj;
    table->fetch(num, 0, &obj);
    Ref r = {num, 0};
    GfxFont *font = obj.isDict() ? new GfxFont(tag, r, obj.getDict()) : nullptr;
    obj.free();
    return font;
  }

private:
  GfxFontCache *cache = new GfxFontCache();
  TempFile file;
  FILE *f;
  FileStream *str;
  XRef *table;
};

// Objects 1 and 2 are the catalog and an empty page tree, so callers must number theirs from 3 on.
// The tests fetch fonts by object number and need no pages.
PdfBuilder docWith(const std::vector<std::pair<int, std::string>> &objects) {
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  for (const auto &o : objects) {
    b.addObject(o.first, o.second);
  }
  return b;
}

TEST(GfxFontDict, FontsByReference) {
  PdfBuilder b = docWith({
      {4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      {5, "<< /Subtype /Type1 /BaseFont /Times-Roman >>"},
      {6, "42"},
      {7, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>"},
  });
  OpenDoc doc(b);
  ASSERT_TRUE(doc.ok());
  // Starts after the document is open, so that only messages about fonts are collected.
  ErrorCapture errs;
  Object d;
  // F3 leads to a number and F4 to an object the file does not have; both are refused with a
  // message. F5 stands twice, and the parser keeps both entries.
  parseObj("<< /F1 4 0 R /F2 5 0 R /F3 6 0 R /F4 9 0 R /F5 7 0 R /F5 4 0 R >>", &d);
  {
    GfxFontDict fonts(d.getDict());
    ASSERT_EQ(fonts.getNumFonts(), 6);
    GfxFont *f1 = fonts.lookup("F1");
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->getID().num, 4);
    EXPECT_DOUBLE_EQ(f1->getWidth('A'), 0.667);
    GfxFont *f2 = fonts.lookup("F2");  // without /Type
    ASSERT_NE(f2, nullptr);
    EXPECT_EQ(f2->getID().num, 5);
    EXPECT_DOUBLE_EQ(f2->getWidth('A'), 0.722);
    EXPECT_EQ(fonts.lookup("F3"), nullptr);
    EXPECT_EQ(fonts.lookup("F4"), nullptr);
    GfxFont *f5 = fonts.lookup("F5");  // the first of two
    ASSERT_NE(f5, nullptr);
    EXPECT_EQ(f5->getID().num, 7);
    // The second F5 is built and reachable by index, though lookup stops at the first.
    EXPECT_EQ(fonts.getFont(5)->getID().num, 4);
  }
  std::vector<std::string> want(2, "Error: font resource is not a dictionary");
  EXPECT_EQ(errs.lines(), want);
  d.free();
}

// Entries of a /Font dictionary in an open document: fonts written directly
// or by reference, with /Type /Font or none, and what is refused.
struct FontEntryCase {
  const char *name;
  // PDF text, put as it stands after the key.
  const char *value;  // the entry of /F
  int idNum;          // of the font built; 0: no font
  double widthA;
};
// Found by the test library through the namespace of the argument, so a failure prints the row's
// name and not the bytes of the struct.
void PrintTo(const FontEntryCase &c, std::ostream *os) { *os << c.name; }

// A missing /Type is accepted, but one that is there must be the name /Font: a different name or a
// string is refused, directly or behind a reference. An idNum of -1 marks a font written directly,
// which has no object number. Width 0.667 is A in Helvetica, 0.722 in Times-Roman, so it also
// shows which object was read.
const FontEntryCase fontEntryCases[] = {
    {"DirectWithType", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", -1, 0.667},
    {"DirectWithoutType", "<< /Subtype /Type1 /BaseFont /Times-Roman >>", -1, 0.722},
    {"DirectWithWidths", "<< /Subtype /Type1 /BaseFont /X /FirstChar 65 /LastChar 65 /Widths [300] >>",
     -1, 0.3},
    {"IndirectWithType", "4 0 R", 4, 0.667},
    {"IndirectWithoutType", "5 0 R", 5, 0.722},
    {"DirectWrongType", "<< /Type /FontDescriptor /BaseFont /Helvetica >>", 0, 0},
    {"DirectTypeNotAName", "<< /Type (Font) /BaseFont /Helvetica >>", 0, 0},
    {"IndirectWrongType", "8 0 R", 0, 0},
    {"IndirectNumber", "6 0 R", 0, 0},
    {"IndirectMissing", "9 0 R", 0, 0},
    {"Name", "/Helvetica", 0, 0},
    {"Array", "[<< /Subtype /Type1 /BaseFont /Helvetica >>]", 0, 0},
};

class GfxFontDictEntryTest : public testing::TestWithParam<FontEntryCase> {};

TEST_P(GfxFontDictEntryTest, BuildsOrRefuses) {
  PdfBuilder b = docWith({
      {4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      {5, "<< /Subtype /Type1 /BaseFont /Times-Roman >>"},
      {6, "42"},
      {8, "<< /Type /FontDescriptor /FontName /Helvetica >>"},
  });
  OpenDoc doc(b);
  ASSERT_TRUE(doc.ok());
  ErrorCapture errs;
  Object d;
  parseObj(std::string("<< /F ") + GetParam().value + " >>", &d);
  {
    GfxFontDict fonts(d.getDict(), doc.fontCache());
    GfxFont *f = fonts.lookup("F");
    if (GetParam().idNum == 0) {
      EXPECT_EQ(f, nullptr);
      // Exactly one message, whatever the reason for the refusal.
      EXPECT_EQ(errs.lines(), std::vector<std::string>{"Error: font resource is not a dictionary"});
    } else {
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->getID().num, GetParam().idNum);
      EXPECT_DOUBLE_EQ(f->getWidth('A'), GetParam().widthA);
      EXPECT_TRUE(errs.lines().empty());
    }
  }
  d.free();
}

INSTANTIATE_TEST_SUITE_P(Table, GfxFontDictEntryTest, testing::ValuesIn(fontEntryCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Direct fonts have no reference: each gets an id of its own that no
// reference has, and none is kept in the document's cache, so the same tag
// in another dictionary gives that dictionary's font.
TEST(GfxFontDict, DirectFontsAreToldApartAndNotCached) {
  PdfBuilder b = docWith({});
  OpenDoc doc(b);
  ASSERT_TRUE(doc.ok());
  Object d1, d2;
  parseObj("<< /F << /Subtype /Type1 /BaseFont /Helvetica >> "
           "/G << /Subtype /Type1 /BaseFont /Helvetica >> >>",
           &d1);
  parseObj("<< /F << /Subtype /Type1 /BaseFont /Courier >> >>", &d2);
  {
    GfxFontDict fonts1(d1.getDict(), doc.fontCache());
    GfxFontDict fonts2(d2.getDict(), doc.fontCache());
    // With num -1 for each of them, only gen tells direct fonts apart; code that compares ids has
    // to compare both fields.
    Ref f = fonts1.lookup("F")->getID(), g = fonts1.lookup("G")->getID();
    Ref f2 = fonts2.lookup("F")->getID();
    EXPECT_EQ(f.num, -1);
    EXPECT_EQ(g.num, -1);
    EXPECT_EQ(f2.num, -1);
    EXPECT_NE(f.gen, g.gen);
    EXPECT_NE(f.gen, f2.gen);
    // F and G have equal dictionaries, yet they are two fonts and get two serials, so nothing
    // worked out for one is taken for the other.
    EXPECT_NE(fonts1.lookup("F")->getSerial(), fonts1.lookup("G")->getSerial());
    EXPECT_DOUBLE_EQ(fonts1.lookup("F")->getWidth('A'), 0.667);
    // Courier's width. Helvetica's 0.667 here would mean that the tag F had been answered with the
    // font of the first dictionary.
    EXPECT_DOUBLE_EQ(fonts2.lookup("F")->getWidth('A'), 0.6);
    EXPECT_EQ(doc.fontCache()->findFont(f), nullptr);
    EXPECT_EQ(doc.fontCache()->findFont(f2), nullptr);
  }
  d1.free();
  d2.free();
}

TEST(GfxFont, EmbeddedType1Program) {
  PdfBuilder b = docWith({
      {4, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Prog /FontDescriptor 5 0 R >>"},
      {5, "<< /Type /FontDescriptor /FontName /ABCDEF+Prog /Flags 4 /FontFile 6 0 R >>"},
  });
  b.addStream(6, "/Length1 100 /Length2 0 /Length3 0", type1Program);
  OpenDoc doc(b);
  ASSERT_TRUE(doc.ok());
  ErrorCapture errs;
  GfxFont *f = doc.font(4);
  ASSERT_NE(f, nullptr);
  Ref r;
  EXPECT_TRUE(f->getEmbeddedFontID(&r));
  EXPECT_EQ(r.num, 6);
  EXPECT_EQ(f->getType(), formatType1);
  // The descriptor says ABCDEF+Prog, but the name found in the program takes its place.
  EXPECT_STREQ(f->getEmbeddedFontName()->getCString(), "ProgName");
  EXPECT_EQ(nameAt(f, 65), "Alpha");
  // A code the program leaves out has no name; the Standard encoding does not fill the gap.
  EXPECT_EQ(nameAt(f, 66), "(null)");
  EXPECT_TRUE(errs.lines().empty());
  delete f;
}

TEST(GfxFont, EmbeddedCFFProgram) {
  bool ok = false;
  std::string cff = readFile(std::string(TEST_DATA_DIR) + "/fonts/nimbusroman-subset.cff", &ok);
  // Stops the test if the data file cannot be read, since an empty program would make the checks
  // below fail for another reason.
  ASSERT_TRUE(ok);
  PdfBuilder b = docWith({
      {4, "<< /Type /Font /Subtype /Type1 /BaseFont /ONXDYJ+NimbusRoman-Regular "
          "/FontDescriptor 5 0 R >>"},
      {5, "<< /Type /FontDescriptor /FontName /ONXDYJ+NimbusRoman-Regular /Flags 4 "
          "/FontFile3 6 0 R >>"},
      {7, "<< /Type /Font /Subtype /Type1 /BaseFont /X /Encoding /WinAnsiEncoding "
          "/FontDescriptor << /FontFile3 6 0 R >> >>"},
      {8, "<< /Type /Font /Subtype /TrueType /BaseFont /X "
          "/FontDescriptor << /FontFile3 9 0 R >> >>"},
      {10, "<< /Type /Font /Subtype /Type1 /BaseFont /X /FontDescriptor << /FontFile 11 0 R >> >>"},
  });
  // The stream's subtype turns the font's format from Type 1 into formatType1C, as checked below
  // for fonts 4 and 7.
  b.addStream(6, "/Subtype /Type1C", cff);
  b.addStream(9, "/Subtype /OpenType", cff);
  b.addStream(11, "", "");
  OpenDoc doc(b);
  ASSERT_TRUE(doc.ok());
  ErrorCapture errs;

  GfxFont *f = doc.font(4);
  EXPECT_EQ(f->getType(), formatType1C);
  EXPECT_STREQ(f->getEmbeddedFontName()->getCString(), "NimbusRoman-Regular");
  EXPECT_EQ(nameAt(f, 0xE9), "Oslash");
  EXPECT_EQ(nameAt(f, 'H'), "H");
  // The subset does not encode this code, so no name is found, although Standard would have one.
  EXPECT_EQ(nameAt(f, 'I'), "(null)");
  // Widths by the flags (symbolic, sans): Helvetica's.
  EXPECT_DOUBLE_EQ(f->getWidth('H'), 0.722);
  EXPECT_DOUBLE_EQ(f->getWidth(0xE9), 0.778);
  delete f;

  // /Encoding wins over the program's encoding; the name still comes from it.
  f = doc.font(7);
  EXPECT_EQ(f->getType(), formatType1C);
  EXPECT_EQ(nameAt(f, 0xE9), "eacute");
  EXPECT_STREQ(f->getEmbeddedFontName()->getCString(), "NimbusRoman-Regular");
  delete f;

  // A subtype that is none of the font kinds changes nothing, and a
  // TrueType program is not read.
  f = doc.font(8);
  EXPECT_EQ(f->getType(), formatTrueType);
  Ref r;
  // The reference is reported although the program is not read here: finding the program and
  // reading it are separate steps.
  EXPECT_TRUE(f->getEmbeddedFontID(&r));
  EXPECT_EQ(r.num, 9);
  EXPECT_EQ(f->getEmbeddedFontName(), nullptr);
  delete f;

  // An empty program is no program.
  f = doc.font(10);
  // No bytes also means no message: the font goes on with the Standard encoding, as if it had no
  // program.
  EXPECT_EQ(f->getEmbeddedFontName(), nullptr);
  EXPECT_EQ(nameAt(f, 0x27), "quoteright");
  delete f;
  EXPECT_TRUE(errs.lines().empty());
}

// Every page builds the fonts of its resources again; a font the document
// has already built without any message is copied, and must not differ from
// a fresh one in anything, nor lose messages a fresh build would give.
TEST(GfxFontDict, FontsBuiltAgainAreTheSame) {
  PdfBuilder b = docWith({
      {4, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Prog /FontDescriptor 5 0 R "
          "/Encoding << /Differences [66 /Beta] >> /FirstChar 65 /LastChar 66 /Widths [500 600] >>"},
      {5, "<< /Type /FontDescriptor /FontName /ABCDEF+Prog /Flags 4 /FontFile 6 0 R >>"},
  });
  b.addStream(6, "/Length1 100 /Length2 0 /Length3 0", type1Program);
  OpenDoc doc(b);
  ASSERT_TRUE(doc.ok());
  ErrorCapture errs;
  Object d1, d2;
  parseObj("<< /F1 4 0 R >>", &d1);
  parseObj("<< /G7 4 0 R >>", &d2);
  // Round 0 builds the font, round 1 asks for it under another tag and round 2 under the first
  // again. The last round shows that the copy made as G7 has not changed the tag of what is kept.
  // Each round's dictionary is gone before the next begins, so what is kept cannot depend on it.
  for (int round = 0; round < 3; ++round) {
    GfxFontDict fonts(round == 1 ? d2.getDict() : d1.getDict());
    GfxFont *f = fonts.getFont(0);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->getTag()->getCString(), round == 1 ? "G7" : "F1");
    EXPECT_EQ(f->getID().num, 4);
    EXPECT_STREQ(f->getName()->getCString(), "ABCDEF+Prog");
    EXPECT_STREQ(f->getEmbeddedFontName()->getCString(), "ProgName");
    EXPECT_EQ(f->getFlags(), 4);
    // Alpha comes from the program and Beta from /Differences, so both layers of the encoding have
    // to survive the copy.
    EXPECT_EQ(nameAt(f, 65), "Alpha");
    EXPECT_EQ(nameAt(f, 66), "Beta");
    EXPECT_EQ(f->getCharCode("Beta"), 66);
    EXPECT_DOUBLE_EQ(f->getWidth('A'), 0.5);
    EXPECT_DOUBLE_EQ(f->getWidth('B'), 0.6);
  }
  EXPECT_TRUE(errs.lines().empty());
  d1.free();
  d2.free();
}

TEST(GfxFontDict, FontsWithMessagesReportThemEveryTime) {
  PdfBuilder b = docWith({
      {4, "<< /Type /Font /Subtype /Type1 /BaseFont /X /Encoding << /Differences [32 (x)] >> >>"},
      {5, "<< /Type /Font /Subtype /Type1 /BaseFont /X /FontDescriptor << /FontFile 9 0 R >> >>"},
  });
  OpenDoc doc(b);
  ASSERT_TRUE(doc.ok());
  ErrorCapture errs;
  Object d;
  parseObj("<< /F1 4 0 R /F2 5 0 R >>", &d);
  for (int round = 0; round < 2; ++round) {
    GfxFontDict fonts(d.getDict());
    EXPECT_NE(fonts.getFont(0), nullptr);
    EXPECT_NE(fonts.getFont(1), nullptr);
  }
  // In the order of the entries: F1 has a string in its differences, F2 a program that is missing.
  std::vector<std::string> once = {"Error: Wrong type in font encoding resource differences (string)",
                                   "Error: Embedded font file is not a stream"};
  // A second vector is used because a vector cannot be given a range of its own elements to
  // insert.
  std::vector<std::string> want = once;
  want.insert(want.end(), once.begin(), once.end());
  EXPECT_EQ(errs.lines(), want);
  d.free();
}

TEST(GfxFontDict, AnotherDocumentBuildsItsOwnFonts) {
  Object d;
  parseObj("<< /F1 4 0 R >>", &d);
  const char *const faces[] = {"Helvetica", "Courier", "Helvetica"};
  const double widthsOfA[] = {0.667, 0.6, 0.667};
  // Each round uses the reference 4 0 R, but in a new document with another font there. A font
  // remembered by object number alone would give Helvetica in the second round. The third goes
  // back to Helvetica, so an answer left from Courier shows as well.
  for (int i = 0; i < 3; ++i) {
    PdfBuilder b = docWith({{4, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") +
                                    faces[i] + " >>"}});
    OpenDoc doc(b);
    ASSERT_TRUE(doc.ok());
    // Declared after the document, so the fonts are destroyed while it is still open.
    GfxFontDict fonts(d.getDict());
    ASSERT_NE(fonts.getFont(0), nullptr);
    EXPECT_STREQ(fonts.getFont(0)->getName()->getCString(), faces[i]);
    EXPECT_DOUBLE_EQ(fonts.getFont(0)->getWidth('A'), widthsOfA[i]);
  }
  d.free();
}

// Copies share what a font holds: the encoding is the same object, the
// serial is kept (devices may keep what they worked out for it), and a font
// whose /Differences change its base encoding works on a copy of its own.
TEST(GfxFontDict, CopiesShareTheEncodingAndKeepTheSerial) {
  PdfBuilder b = docWith({
      {4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
      {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
          "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /Beta] >> >>"},
  });
  OpenDoc doc(b);
  ASSERT_TRUE(doc.ok());
  Object d;
  parseObj("<< /F1 4 0 R /F2 5 0 R >>", &d);
  // Both pages name the same objects and share one cache. The second page meets each font again.
  GfxFontDict page1(d.getDict(), doc.fontCache());
  GfxFontDict page2(d.getDict(), doc.fontCache());
  GfxFont *a1 = page1.getFont(0), *a2 = page2.getFont(0);
  GfxFont *b1 = page1.getFont(1), *b2 = page2.getFont(1);
  ASSERT_TRUE(a1 && a2 && b1 && b2);
  // The page that built the font and the next page hold different objects. Only what hangs on them
  // is shared, so fonts that are equal need not have equal pointers.
  EXPECT_NE(a1, a2);
  EXPECT_EQ(a1->getEncoding(), a2->getEncoding());
  EXPECT_EQ(a1->getSerial(), a2->getSerial());
  EXPECT_EQ(b1->getSerial(), b2->getSerial());
  EXPECT_NE(a1->getSerial(), b1->getSerial());
  EXPECT_EQ(nameAt(b2, 65), "Beta");
  EXPECT_EQ(nameAt(a2, 65), "A");
  // The shared WinAnsi table must be untouched by the /Differences of object 5, or Beta would
  // appear in each font that uses it. The std::string makes this a comparison of text, not of
  // pointers.
  EXPECT_EQ(winAnsiEncoding.getCharName(65), std::string("A"));
  // The index from name to code must be unchanged too.
  EXPECT_EQ(winAnsiEncoding.getCharCode("Beta"), -1);
  d.free();
}

// Pages that name a cached font under its own tag share the cache's font;
// under another tag they get a copy. A shared font lives while any holder
// does, whichever lets go first.
TEST(GfxFontDict, PagesShareTheCachedFontUnderItsTag) {
  PdfBuilder b = docWith({
      {4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}});
  OpenDoc doc(b);
  ASSERT_TRUE(doc.ok());
  Object d, other;
  parseObj("<< /F1 4 0 R >>", &d);
  parseObj("<< /G9 4 0 R >>", &other);
  GfxFontDict page1(d.getDict(), doc.fontCache());
  // Made with new so that it can be destroyed in the middle of the test, while page3 still holds
  // the same font.
  auto *page2 = new GfxFontDict(d.getDict(), doc.fontCache());
  GfxFontDict page3(d.getDict(), doc.fontCache());
  GfxFontDict page4(other.getDict(), doc.fontCache());
  // The font of page1 is not compared: it is the page that built the font. The second and third
  // page get one common object.
  GfxFont *f2 = page2->getFont(0), *f3 = page3.getFont(0), *f4 = page4.getFont(0);
  ASSERT_TRUE(f2 && f3 && f4);
  EXPECT_EQ(f2, f3);
  EXPECT_NE(f3, f4);
  EXPECT_STREQ(f4->getTag()->getCString(), "G9");
  // The copy under another tag keeps the serial, since it is the same font apart from its tag.
  EXPECT_EQ(f4->getSerial(), f3->getSerial());
  // Lets go of one holder. If this freed the font, f3 would dangle and the checks below would read
  // freed memory.
  delete page2;
  EXPECT_STREQ(f3->getTag()->getCString(), "F1");
  EXPECT_DOUBLE_EQ(f3->getWidth('A'), 0.667);
  // WinAnsi has space at 0x20 too; the search by name gives the higher code.
  EXPECT_EQ(f3->getCharCode("space"), 0xA0);
  EXPECT_EQ(page3.lookup("F1"), f3);
  d.free();
  other.free();
}

// Large dictionaries are looked up through a hash: the answers must be
// those of the scan, the first font of each tag, null entries skipped.
TEST(GfxFontDict, LookupInLargeDictionariesFindsTheFirstFontOfATag) {
  std::vector<std::pair<int, std::string>> objects;
  for (int i = 0; i < 40; ++i) {
    objects.push_back({10 + i, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  }
  // A number, for the entry that must end up without a font.
  objects.push_back({60, "42"});
  PdfBuilder b = docWith(objects);
  OpenDoc doc(b);
  ASSERT_TRUE(doc.ok());
  ErrorCapture errs;
  // F0..F39 by object 10..49; then Dup twice (the first is no font), F3
  // again and G once.
  std::string text = "<<";
  for (int i = 0; i < 40; ++i) {
    text += " /F" + std::to_string(i) + " " + std::to_string(10 + i) + " 0 R";
  }
  // The first Dup is null and must be passed over, so lookup has to give object 45. The second F3
  // leads to object 46, but the first, object 13, has to win.
  text += " /Dup 60 0 R /Dup 45 0 R /F3 46 0 R /G 47 0 R >>";
  Object d;
  parseObj(text, &d);
  GfxFontDict fonts(d.getDict());
  // Makes sure that the dictionary is large enough for the hash. If the limit is raised above
  // these 44 entries, the test has to grow as well, or it would only check the scan.
  ASSERT_GT(fonts.getNumFonts(), GfxFontDict::maxScannedFonts);
  for (int i = 0; i < 40; ++i) {
    std::string tag = "F" + std::to_string(i);
    ASSERT_NE(fonts.lookup(tag.c_str()), nullptr) << tag;
    EXPECT_EQ(fonts.lookup(tag.c_str())->getID().num, 10 + i) << tag;
  }
  ASSERT_NE(fonts.lookup("Dup"), nullptr);
  EXPECT_EQ(fonts.lookup("Dup")->getID().num, 45);
  EXPECT_EQ(fonts.lookup("G")->getID().num, 47);
  // "F" begins many of the tags and "F40" is one past the last. Neither is a tag here, so only a
  // match of the whole tag may count.
  EXPECT_EQ(fonts.lookup("F"), nullptr);
  EXPECT_EQ(fonts.lookup("F40"), nullptr);
  EXPECT_EQ(fonts.lookup(""), nullptr);
  // Only the first Dup gives a message. Here the texts come without the "Error: " that lines()
  // puts in front.
  EXPECT_EQ(errs.messages(), std::vector<std::string>{"font resource is not a dictionary"});
  d.free();
}

}  // namespace
