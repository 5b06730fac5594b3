// Fonts and their ToUnicode maps: which fonts read them, and Type 0 fonts
// of other collections than Adobe-Japan1 whose codes are their CIDs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dict.h"
#include "GfxFont.h"
#include "Params.h"
#include "ToUnicodeMap.h"
#include "support/DecodeCID.h"
#include "support/EncodingGuard.h"
#include "support/ErrorCapture.h"
#include "support/PdfObjects.h"
#include "support/TestFont.h"

namespace {

// Loads fonts from dictionary text with a ToUnicode CMap beside them, then checks whether the map
// is kept, how codes decode and what is reported. The loaded font's map is queried through lookup.
// ErrorCapture and EncodingGuard objects are constructed ahead of the font, because loading
// reports the messages and decides whether the map is read. The last test uses the cache alone,
// where a map that is handed out has to be released by the caller.
static const char *const identityUCS =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "2 beginbfchar <0003> <0041> <0024> <00E9> endbfchar\n"
    "1 beginbfrange <0100> <0102> <4E00> endbfrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// encoding is pasted in as it stands, so it may be a name with its slash or a whole dictionary,
// while registry and ordering always become strings. descEntries lands in the descendant font,
// where /W, /DW and /DW2 belong.
static std::string type0(const char *registry, const char *ordering, const char *encoding,
                         const std::string &descEntries = "") {
  return std::string("<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Sans /Encoding ") +
         encoding +
         " /DescendantFonts [ << /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Sans "
         "/CIDSystemInfo << /Registry (" +
         registry + ") /Ordering (" + ordering + ") /Supplement 0 >> " + descEntries + " >> ] >>";
}

static const char *const simpleFont =
    "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Sans /FirstChar 32 /LastChar 40 "
    "/Widths [ 278 278 278 278 278 278 278 278 278 ] >>";

// The font must have a map, since the pointer is used unchecked. The map is borrowed from the
// font, so no reference is released here.
static std::vector<Guint> lookup(GfxFont *font, Guint code) {
  Guint u[maxUnicodeLen];
  int n = font->getToUnicode()->mapToUnicode(code, u);
  return std::vector<Guint>(u, u + n);
}

TEST(GfxFontToUnicode, IdentityFontOfOtherCollectionIsSixteenBit) {
  ErrorCapture errors;
  // /W gives CID 3 the width 600 and CIDs 36 to 40 the width 700; CID 4 is in neither and takes
  // /DW. In units of 1/1000 these are the 0.6, 0.7 and 0.5 below.
  ToUnicodeFont f(type0("Adobe", "Identity", "/Identity-H", "/DW 500 /W [ 3 [ 600 ] 36 40 700 ]"),
             identityUCS);
  EXPECT_TRUE(f->is16Bit());
  EXPECT_EQ(f->getCharSet16(), charSetUnicodeMap);
  EXPECT_EQ(f->getWMode16(), 0);
  EXPECT_EQ(f->getEncoding(), nullptr);
  EXPECT_DOUBLE_EQ(f->getWidth16(3), 0.6);
  EXPECT_DOUBLE_EQ(f->getWidth16(38), 0.7);
  EXPECT_DOUBLE_EQ(f->getWidth16(4), 0.5);
  // Every code is two bytes and is its CID, above 0x22FF as well.
  const GfxFontEncoding16 *enc = f->getEncoding16();
  ASSERT_NE(enc, nullptr);
  EXPECT_EQ(decodeCID(enc, 0x00, 0x03), 3);
  EXPECT_EQ(decodeCID(enc, 0x4E, 0x00), 0x4E00);
  EXPECT_EQ(decodeCID(enc, 0xFF, 0xFE), 0xFFFE);
  EXPECT_EQ(decodeCID(enc, 0xFF, 0xFF), 0xFFFF);
  ASSERT_NE(f->getToUnicode(), nullptr);
  // 0x24 has its own bfchar entry; 0x101 is one past the start of the range at 0x100, so it gives
  // 0x4E00 + 1.
  EXPECT_EQ(lookup(f.get(), 0x24), std::vector<Guint>{0xE9});
  EXPECT_EQ(lookup(f.get(), 0x101), std::vector<Guint>{0x4E01});
  EXPECT_EQ(errors.messages(),
            std::vector<std::string>{"Uknown Type 0 character set: Adobe-Identity"});
}

TEST(GfxFontToUnicode, IdentityVIsVertical) {
  ToUnicodeFont f(type0("Adobe", "GB1", "/Identity-V", "/DW2 [ 880 -1000 ]"), identityUCS);
  EXPECT_TRUE(f->is16Bit());
  EXPECT_EQ(f->getWMode16(), 1);
  EXPECT_DOUBLE_EQ(f->getHeight16(3), -1.0);
  // Without /W or /DW the width is the PDF default of 1000, and the origin lies at half of it.
  EXPECT_DOUBLE_EQ(f->getOriginX16(3), 0.5);
}

TEST(GfxFontToUnicode, CopySharesTheMap) {
  ToUnicodeFont f(type0("Adobe", "Identity", "/Identity-H"), identityUCS);
  GfxFont *copy = new GfxFont(f.get(), "F9");
  EXPECT_EQ(copy->getToUnicode(), f->getToUnicode());
  EXPECT_EQ(copy->getCharSet16(), charSetUnicodeMap);
  // The copy goes first, so the lookup below shows that the original's map outlives it.
  delete copy;
  EXPECT_EQ(lookup(f.get(), 3), std::vector<Guint>{0x41});
}

struct FallbackCase {
  const char *name;
  std::string dict;
  const char *toUnicode;
  std::vector<std::string> messages;
};
// Each row breaks one condition for two-byte codes: a map, entries in it, an Identity encoding
// given by name, or an ordering that is a string. With no ordering string to print, the last row
// gets the message without a collection.
static const FallbackCase fallbackCases[] = {
    {"NoToUnicode", type0("Adobe", "Identity", "/Identity-H", "/DW 500"), nullptr,
     {"Uknown Type 0 character set: Adobe-Identity"}},
    {"EmptyToUnicode", type0("Adobe", "Identity", "/Identity-H"), "% nothing\n",
     {"Uknown Type 0 character set: Adobe-Identity"}},
    {"OtherCMap", type0("Adobe", "Tibetan1", "/UniGB-UCS2-H"), identityUCS,
     {"Uknown Type 0 character set: Adobe-Tibetan1"}},
    {"EncodingStream", type0("Adobe", "Identity", "<< /CMapName /Identity-H >>"), identityUCS,
     {"Uknown Type 0 character set: Adobe-Identity"}},
    {"OrderingNotString",
     "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [ << /Type /Font "
     "/Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering /Identity >> >> ] >>",
     identityUCS, {"Unknown Type 0 character set"}},
};
class GfxFontToUnicodeFallbackTest : public testing::TestWithParam<FallbackCase> {};
TEST_P(GfxFontToUnicodeFallbackTest, StaysEightBitWithoutWidths) {
  ErrorCapture errors;
  ToUnicodeFont f(GetParam().dict, GetParam().toUnicode);
  EXPECT_FALSE(f->is16Bit());
  EXPECT_EQ(f->getToUnicode(), nullptr);
  EXPECT_EQ(f->getEncoding16(), nullptr);
  ASSERT_NE(f->getEncoding(), nullptr);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(f->getCharName(c), nullptr);
    // Zero holds for the row with /DW 500 too: the descendant's default width does not reach the
    // one-byte font.
    EXPECT_EQ(f->getWidth(c), 0);
  }
  EXPECT_EQ(errors.messages(), GetParam().messages);
}
INSTANTIATE_TEST_SUITE_P(Table, GfxFontToUnicodeFallbackTest, testing::ValuesIn(fallbackCases),
                         [](const auto &i) { return std::string(i.param.name); });

struct WhoReadsCase {
  const char *name;
  std::string dict;
  TextEncoding enc;
  bool reads;
};
// Simple fonts read the map under all three encodings listed. Japan1 fonts read it only for UTF-8
// and an Identity encoding, while the other collection reads it for Latin-1 as well.
static const WhoReadsCase whoReadsCases[] = {
    {"SimpleLatin1", simpleFont, textEncodingLatin1, true},
    {"SimpleAscii7", simpleFont, textEncodingASCII7, true},
    {"SimpleUtf8", simpleFont, textEncodingUTF8, true},
    {"Japan1IdentityLatin1", type0("Adobe", "Japan1", "/Identity-H"), textEncodingLatin1, false},
    {"Japan1IdentityUtf8", type0("Adobe", "Japan1", "/Identity-H"), textEncodingUTF8, true},
    {"Japan1IdentityVUtf8", type0("Adobe", "Japan1", "/Identity-V"), textEncodingUTF8, true},
    {"Japan1OtherCMapUtf8", type0("Adobe", "Japan1", "/90ms-RKSJ-H"), textEncodingUTF8, false},
    {"OtherCollectionLatin1", type0("Adobe", "Identity", "/Identity-H"), textEncodingLatin1,
     true},
};
class GfxFontToUnicodeWhoReadsTest : public testing::TestWithParam<WhoReadsCase> {};
TEST_P(GfxFontToUnicodeWhoReadsTest, ReadsMapWhereTextNeedsIt) {
  ErrorCapture errors;
  EncodingGuard guard(GetParam().enc);
  ToUnicodeFont f(GetParam().dict, identityUCS);
  // A map is supplied in every row, so a null pointer means that the font chose not to read it.
  EXPECT_EQ(f->getToUnicode() != nullptr, GetParam().reads);
}
INSTANTIATE_TEST_SUITE_P(Table, GfxFontToUnicodeWhoReadsTest, testing::ValuesIn(whoReadsCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxFontToUnicode, BrokenMapOfSimpleFontIsReported) {
  ErrorCapture errors;
  EncodingGuard guard(textEncodingUTF8);
  ToUnicodeFont f(simpleFont, "1 beginbfchar <20> /space endbfchar");
  ASSERT_NE(f->getToUnicode(), nullptr);
  // /space is a name where a string is needed, so the entry is dropped. The simple font still
  // keeps the empty map, unlike the Type 0 font of the EmptyToUnicode row.
  EXPECT_TRUE(f->getToUnicode()->isEmpty());
  EXPECT_EQ(errors.messages(), std::vector<std::string>{"Bad bfchar entry in ToUnicode CMap"});
}

}  // namespace

// The document's cache hands out the map it keeps (a reference of its own)
// and keeps no more than its bound.
TEST(GfxFontCache, KeepsToUnicodeMapsUpToItsBound) {
  GfxFontCache cache;
  const char cmap[] = "1 begincodespacerange <00> <FF> endcodespacerange\n"
                      "1 beginbfchar <41> <0061> endbfchar\n";
  Ref first = {10, 0};
  EXPECT_EQ(cache.findToUnicode(first), nullptr);
  // The loop runs once more than the bound, with object numbers from 10 to 10 + maxToUnicodeMaps.
  // The surplus map is the one turned away; earlier ones are not evicted for it.
  for (int i = 0; i <= GfxFontCache::maxToUnicodeMaps; ++i) {
    ToUnicodeMap *map = ToUnicodeMap::parse(cmap, (int)sizeof(cmap) - 1);
    cache.addToUnicode(Ref{10 + i, 0}, map);
    // This gives up the reference from parse; the cache holds its own to the maps it keeps.
    map->decRefCnt();
  }
  ToUnicodeMap *kept = cache.findToUnicode(first);
  ASSERT_NE(kept, nullptr);
  Guint u[maxUnicodeLen];
  ASSERT_EQ(kept->mapToUnicode(0x41, u), 1);
  EXPECT_EQ(u[0], 0x61u);
  kept->decRefCnt();
  // The generation is part of the key: object 10 is cached with generation 0 only.
  EXPECT_EQ(cache.findToUnicode(Ref{10, 1}), nullptr);
  ToUnicodeMap *last = cache.findToUnicode(Ref{10 + GfxFontCache::maxToUnicodeMaps - 1, 0});
  ASSERT_NE(last, nullptr);
  last->decRefCnt();
  EXPECT_EQ(cache.findToUnicode(Ref{10 + GfxFontCache::maxToUnicodeMaps, 0}), nullptr);
}
