// Type 0 fonts: the descendant checks, CID metrics and built-in CMaps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CMap.h"
#include "Dict.h"
#include "GfxFont.h"
#include "support/DecodeCID.h"
#include "support/PdfObjects.h"
#include "support/TestFont.h"
#include "support/ErrorCapture.h"

namespace {


// A Type 0 font over an Adobe-Japan1 descendant with the given entries.
std::string type0(const std::string &descEntries, const std::string &encoding = "/Identity-H") {
  // descEntries goes inside the descendant dictionary, after CIDSystemInfo, so /W, /DW and the
  // like apply to the CID font. encoding is pasted in unchanged, so a name needs its own slash,
  // and a reference such as "7 0 R" works too.
  return "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding " + encoding +
         " /DescendantFonts [ << /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 "
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> " +
         descEntries + " >> ] >>";
}

// Decodes one code as the interpreter does; *n gets the bytes consumed.
int decode(const GfxFontEncoding16 *enc, const std::string &s, int *n) {
  // The casts keep bytes above 0x7F from turning negative where char is signed. A one-byte string
  // passes 0 as the second byte, so *n tells whether that byte was used.
  return decodeCID(enc, (unsigned char)s[0], s.size() > 1 ? (unsigned char)s[1] : 0, n);
}

// Linear search of the Japanese table, which ends at the entry with a null name. Returns nullptr
// for a name not in it, so a caller that takes its name from a table of cases checks the result
// before use.
const GfxFontEncoding16 *cmap(const char *name) {
  for (int i = 0; gfxFontEnc16Tab[i].name; ++i) {
    if (!strcmp(gfxFontEnc16Tab[i].name, name)) {
      return gfxFontEnc16Tab[i].enc;
    }
  }
  return nullptr;
}

//------------------------------------------------------------------------
// Built-in CMaps

TEST(GfxFont16, EncodingTable) {
  // The order matters: names[i] is compared with entry i of the table, so a CMap added there must
  // be added here at the same position.
  const char *names[] = {
      "78-EUC-H",      "78-EUC-V",       "78-H",           "78-RKSJ-H",    "78-RKSJ-V",
      "78-V",          "78ms-RKSJ-H",    "78ms-RKSJ-V",    "83pv-RKSJ-H",  "90ms-RKSJ-H",
      "90ms-RKSJ-V",   "90msp-RKSJ-H",   "90msp-RKSJ-V",   "90pv-RKSJ-H",  "90pv-RKSJ-V",
      "Add-H",         "Add-RKSJ-H",     "Add-RKSJ-V",     "Add-V",        "Adobe-Japan1-0",
      "Adobe-Japan1-1", "Adobe-Japan1-2", "EUC-H",         "EUC-V",        "Ext-H",
      "Ext-RKSJ-H",    "Ext-RKSJ-V",     "Ext-V",          "H",            "Hankaku",
      "Hiragana",      "Katakana",       "NWP-H",          "NWP-V",        "RKSJ-H",
      "RKSJ-V",        "Roman",          "UniJIS-UCS2-H",  "UniJIS-UCS2-V", "V",
      "WP-Symbol",     "Identity-H",     "Identity-V"};
  // ASSERT rather than EXPECT, because the loop below indexes names with the table's count and
  // would read past the end if the two differed.
  ASSERT_EQ(sizeof(names) / sizeof(names[0]), (size_t)numGfxFontEnc16);
  for (int i = 0; i < numGfxFontEnc16; ++i) {
    EXPECT_STREQ(gfxFontEnc16Tab[i].name, names[i]);
    const GfxFontEncoding16 *e = gfxFontEnc16Tab[i].enc;
    const char *n = names[i];
    // The writing mode follows from the last letter of the name: "EUC-V" and plain "V" are
    // vertical (1), while "EUC-H" and "Hiragana" are horizontal (0).
    EXPECT_EQ(e->wMode, n[strlen(n) - 1] == 'V' ? 1 : 0) << n;
    // The range list: from (0, 0) to the sentinel, sorted.
    ASSERT_GE(e->map2Len, 2) << n;
    // map2 is a flat array of pairs, start code then CID. map2Len counts pairs, so pair k sits at
    // 2k and 2k + 1, and the last one starts at 2 * (map2Len - 1).
    EXPECT_EQ(e->map2[0], 0) << n;
    EXPECT_EQ(e->map2[1], 0) << n;
    EXPECT_EQ(e->map2[2 * (e->map2Len - 1)], 0xFFFF) << n;
    EXPECT_EQ(e->map2[2 * (e->map2Len - 1) + 1], 0) << n;
    for (int k = 1; k < e->map2Len; ++k) {
      // Strictly less, so two ranges can't start at the same code. The ASSERT stops at the first
      // bad pair instead of reporting every one after it.
      ASSERT_LT(e->map2[2 * (k - 1)], e->map2[2 * k]) << n << " " << k;
    }
    for (int b = 0; b < 256; ++b) {
      ASSERT_TRUE(e->codeLen[b] == 1 || e->codeLen[b] == 2) << n;
      if (e->codeLen[b] == 2) {
        // A byte that leads a two-byte code has no CID of its own, so its slot in map1 must stay
        // 0.
        EXPECT_EQ(e->map1[b], 0) << n;
      }
    }
  }
  // The null name right after the last counted entry is what ends the loop in cmap() and in the
  // other tests that walk this table.
  EXPECT_EQ(gfxFontEnc16Tab[numGfxFontEnc16].name, nullptr);
  // These compare pointers, not contents. Identity-H and Adobe-Japan1-2 are the same object.
  // Identity-V is a separate one, because its wMode is 1, but it points at the same map2 ranges.
  EXPECT_EQ(cmap("Identity-H"), cmap("Adobe-Japan1-2"));
  EXPECT_EQ(cmap("Identity-V")->map2, cmap("Adobe-Japan1-2")->map2);
  EXPECT_EQ(cmap("Identity-V")->wMode, 1);
}

// One code and the CID it must give. bytes is a std::string so that it can hold zero bytes, but a
// literal containing one needs the constructor with a length, as in the UnicodeA row.
struct CMapFact {
  const char *name;
  const char *cmap;
  std::string bytes;
  int cid;
};

// Within a range the CID rises with the code: Roman maps 0x20 to 231, so 0x7e gives 231 + (0x7e -
// 0x20) = 325. Codes that aren't mapped give CID 0. A V map replaces only some codes of its H map:
// 0x2122 changes from 634 to 7887, while 0x2121 stays 633. For the identity maps the two-byte code
// is the CID, so 03 e8 gives 1000.
const CMapFact cmapFacts[] = {
    {"H2121", "H", "\x21\x21", 633},
    {"H2122", "H", "\x21\x22", 634},
    {"VOverridesH", "V", "\x21\x22", 7887},
    {"VKeepsH", "V", "\x21\x21", 633},
    {"Roman20", "Roman", "\x20", 231},
    {"Roman7E", "Roman", "\x7e", 325},
    {"RomanUnlisted", "Roman", "\x1f", 0},
    {"Katakana20", "Katakana", "\x20", 326},
    {"RKSJ20", "90ms-RKSJ-H", "\x20", 231},
    {"RKSJ82A0", "90ms-RKSJ-H", "\x82\xa0", 843},
    {"RKSJHalfwidthKana", "90ms-RKSJ-H", "\xb1", 343},
    {"EUCKanji", "EUC-H", "\xb0\xa1", 1125},
    {"IdentityTwoBytes", "Identity-H", "\x03\xe8", 1000},
    {"IdentityOneByte", "Identity-H", "\x41", 0},
    {"IdentityLast", "Adobe-Japan1-2", "\x22\xff", 0x22ff},
    {"Japan10Last", "Adobe-Japan1-0", "\x20\xff", 0x20ff},
    {"Japan10OneByte", "Adobe-Japan1-0", "\x21", 0},
    {"UnicodeA", "UniJIS-UCS2-H", std::string("\x00\x41", 2), 34},
    {"UnicodeHiraganaA", "UniJIS-UCS2-H", "\x30\x42", 843},
    {"UnicodeVertical", "UniJIS-UCS2-V", "\x30\x01", 7887},
};

class GfxFont16CMaps : public testing::TestWithParam<CMapFact> {};

TEST_P(GfxFont16CMaps, Decode) {
  const GfxFontEncoding16 *e = cmap(GetParam().cmap);
  // A misspelt CMap name in the table ends the test here instead of crashing in decode().
  ASSERT_NE(e, nullptr);
  int n;
  EXPECT_EQ(decode(e, GetParam().bytes, &n), GetParam().cid);
  // The bytes consumed must equal the whole string, so each row has to hold exactly one code.
  EXPECT_EQ(n, (int)GetParam().bytes.size());
}

// The row's name becomes the test's suffix. googletest wants these unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, GfxFont16CMaps, testing::ValuesIn(cmapFacts),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxFont16, NoCIDBeyondTheCollection) {
  for (int i = 0; gfxFontEnc16Tab[i].name; ++i) {
    const GfxFontEncoding16 *e = gfxFontEnc16Tab[i].enc;
    // These maps pass the code through as the CID, so they can exceed the limit: 0x22ff in
    // Adobe-Japan1-2 gives 8959, which is above 8719.
    if (!strncmp(gfxFontEnc16Tab[i].name, "Adobe", 5) ||
        !strncmp(gfxFontEnc16Tab[i].name, "Identity", 8)) {
      continue;
    }
    for (int k = 0; k < e->map2Len; ++k) {
      EXPECT_LE(e->map2[2 * k + 1], 8719) << gfxFontEnc16Tab[i].name;
    }
    for (int b = 0; b < 256; ++b) {
      EXPECT_LE(e->map1[b], 8719) << gfxFontEnc16Tab[i].name;
    }
  }
}

// The Chinese and Korean CMaps, each list as PDF names them.
struct CJKTable {
  const char *collection;
  const GfxFontEnc16Entry *tab;
  std::vector<std::string> names;
};
// Each names list is in table order, since the test compares it with the table as a whole.
static const CJKTable cjkTables[] = {
    {"GB1", gb1Enc16Tab,
     {"GB-EUC-H", "GB-EUC-V", "GBpc-EUC-H", "GBpc-EUC-V", "GBK-EUC-H", "GBK-EUC-V",
      "UniGB-UCS2-H", "UniGB-UCS2-V", "UniGB-UTF16-H", "UniGB-UTF16-V"}},
    {"CNS1", cns1Enc16Tab,
     {"B5pc-H", "B5pc-V", "ETen-B5-H", "ETen-B5-V", "HKscs-B5-H", "HKscs-B5-V", "UniCNS-UCS2-H",
      "UniCNS-UCS2-V", "UniCNS-UTF16-H", "UniCNS-UTF16-V"}},
    {"Korea1", korea1Enc16Tab,
     {"KSC-EUC-H", "KSC-EUC-V", "KSCms-UHC-H", "KSCms-UHC-V", "KSCpc-EUC-H", "UniKS-UCS2-H",
      "UniKS-UCS2-V", "UniKS-UTF16-H", "UniKS-UTF16-V"}},
};

// Searches the three tables in turn and returns the first match, or nullptr. The Japanese CMaps
// and the Identity ones aren't covered here; cmap() finds those.
const GfxFontEncoding16 *cjkCMap(const char *name) {
  for (const CJKTable &t : cjkTables) {
    for (int i = 0; t.tab[i].name; ++i) {
      if (!strcmp(t.tab[i].name, name)) {
        return t.tab[i].enc;
      }
    }
  }
  return nullptr;
}

TEST(GfxFont16, CJKEncodingTables) {
  for (const CJKTable &t : cjkTables) {
    std::vector<std::string> names;
    for (int i = 0; t.tab[i].name; ++i) {
      // Names are collected and compared after the loop, so a missing, extra or misplaced entry
      // shows up as one difference between two lists.
      names.push_back(t.tab[i].name);
      const GfxFontEncoding16 *e = t.tab[i].enc;
      const std::string n = t.tab[i].name;
      EXPECT_EQ(e->wMode, n.back() == 'V' ? 1 : 0) << n;
      ASSERT_GE(e->map2Len, 2) << n;
      EXPECT_EQ(e->map2[2 * (e->map2Len - 1)], 0xFFFF) << n;
      for (int k = 1; k < e->map2Len; ++k) {
        ASSERT_LT(e->map2[2 * (k - 1)], e->map2[2 * k]) << n << " " << k;
      }
      // Exceptions sorted, disjoint, each within one code length.
      for (int k = 0; k < e->numExceps; ++k) {
        // Each exception takes three slots, starting with its first and last code. They may be
        // equal, for an exception of a single code.
        ASSERT_LE(e->exceps[3 * k], e->exceps[3 * k + 1]) << n << " " << k;
        if (k > 0) {
          // Slot 3k - 2 is the last code of the previous exception. For k = 1 this compares slot 1
          // with slot 3, so neighbours can neither overlap nor touch on the same code.
          ASSERT_LT(e->exceps[3 * k - 2], e->exceps[3 * k]) << n << " " << k;
        }
      }
      for (int b = 0; b < 256; ++b) {
        // Unlike the Japanese maps, these may also have four-byte codes, which the UTF-16 maps
        // need for surrogate pairs.
        ASSERT_TRUE(e->codeLen[b] == 1 || e->codeLen[b] == 2 || e->codeLen[b] == 4) << n;
      }
    }
    EXPECT_EQ(names, t.names) << t.collection;
  }
}

// The surrogate row shows a four-byte code: d840 dc87 is U+20087, and all four bytes must be
// consumed. The Katakana-like one-byte case is "A", which GB-EUC-H takes as a single byte. The V
// rows come in pairs again, one code replaced and one inherited from the H map.
const CMapFact cjkFacts[] = {
    {"GbEucHanzi", "GB-EUC-H", "\xb0\xa1", 940},
    {"GbEucOneByte", "GB-EUC-H", "A", 846},
    {"GbEucVOverridesH", "GB-EUC-V", "\xa1\xa2", 575},
    {"GbEucVKeepsH", "GB-EUC-V", "\xa1\xa1", 96},
    {"GbkExtendsGb", "GBK-EUC-H", "\xb0\xa1", 940},
    {"GbkEucVExtendsGbkH", "GBK-EUC-V", "\xb0\xa1", 940},
    {"UniGbUtf16Surrogates", "UniGB-UTF16-H", "\xd8\x40\xdc\x87", 22048},
    {"UniGbUcs2Hanzi", "UniGB-UCS2-H", "\x55\x4a", 940},
    {"HkscsIdeographicComma", "HKscs-B5-H", "\xa1\x40", 99},
    {"UniKsUtf16VOverridesH", "UniKS-UTF16-V", "\x20\x16", 8061},
    {"UniKsUtf16H", "UniKS-UTF16-H", "\x20\x16", 111},
};
class GfxFont16CJKCMaps : public testing::TestWithParam<CMapFact> {};
TEST_P(GfxFont16CJKCMaps, Decode) {
  const GfxFontEncoding16 *e = cjkCMap(GetParam().cmap);
  ASSERT_NE(e, nullptr);
  Guint code;
  int cid;
  // decodeCode16 takes the string with its length, so it can read four-byte codes; decode() above
  // passes on two bytes at most.
  int n = decodeCode16(e, (const Guchar *)GetParam().bytes.data(), (int)GetParam().bytes.size(),
                       &code, &cid);
  EXPECT_EQ(cid, GetParam().cid);
  EXPECT_EQ(n, (int)GetParam().bytes.size());
}
INSTANTIATE_TEST_SUITE_P(Table, GfxFont16CJKCMaps, testing::ValuesIn(cjkFacts),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxFont16, CodeCutOffByEndOfString) {
  // The missing bytes read as 0; only the bytes there are taken.
  Guint code;
  int cid;
  EXPECT_EQ(decodeCode16(cjkCMap("UniCNS-UTF16-H"), (const Guchar *)"\xd8\x40", 2, &code, &cid),
            2);
  // d8 announces a four-byte code, so the two bytes present fill the top half and zeros the rest.
  // The return value is still 2, which keeps a caller that advances by it from stepping past the
  // end of the string.
  EXPECT_EQ(code, 0xD8400000u);
  EXPECT_EQ(cid, 0);
  EXPECT_EQ(decodeCode16(cmap("H"), (const Guchar *)"\x21", 1, &code, &cid), 1);
  EXPECT_EQ(code, 0x2100u);
}

//------------------------------------------------------------------------
// Type 0 fonts

TEST(GfxFont16, IdentityFontWithDefaults) {
  // Must exist before the font is built, since the errors of interest are reported during
  // construction.
  ErrorCapture errs;
  TestFont f(type0(""));
  EXPECT_TRUE(f->is16Bit());
  EXPECT_EQ(f->getType(), formatType0);
  EXPECT_EQ(f->getCharSet16(), charSetAdobeJapan12);
  EXPECT_EQ(f->getEncoding16(), cmap("Identity-H"));
  EXPECT_EQ(f->getWMode16(), 0);
  // A 16-bit font has no simple encoding, so the calls meant for 8-bit fonts give null.
  EXPECT_EQ(f->getEncoding(), nullptr);
  EXPECT_EQ(f->getCharName(65), nullptr);
  // Without metrics in the file, every CID tried, even one as high as 20000, gets the defaults in
  // text space units: 1000 / 1000 = 1.0 wide, the vertical origin at half that width and 0.88 up,
  // and a downward advance of 1.0.
  for (int cid : {0, 1, 1000, 8719, 20000}) {
    EXPECT_DOUBLE_EQ(f->getWidth16(cid), 1.0);
    EXPECT_DOUBLE_EQ(f->getHeight16(cid), -1.0);
    EXPECT_DOUBLE_EQ(f->getOriginX16(cid), 0.5);
    EXPECT_DOUBLE_EQ(f->getOriginY16(cid), 0.88);
  }
  EXPECT_TRUE(errs.lines().empty());
}

// encoding is written without its slash, which the test adds, so that the same string can be used
// to look up the expected CMap.
struct CollectionCase {
  const char *name;
  const char *ordering;
  const char *encoding;
  GfxFontCharSet16 charSet;
  int wMode;
};
static const CollectionCase collectionCases[] = {
    {"Gb1", "GB1", "GBK-EUC-H", charSetAdobeGB1, 0},
    {"Gb1Identity", "GB1", "Identity-V", charSetAdobeGB1, 1},
    {"Cns1", "CNS1", "HKscs-B5-V", charSetAdobeCNS1, 1},
    {"Korea1", "Korea1", "UniKS-UCS2-H", charSetAdobeKorea1, 0},
    {"Korea1Identity", "Korea1", "Identity-H", charSetAdobeKorea1, 0},
};
class GfxFont16Collections : public testing::TestWithParam<CollectionCase> {};
TEST_P(GfxFont16Collections, BuiltWithCMapAndWidths) {
  ErrorCapture errs;
  const CollectionCase &c = GetParam();
  TestFont f(std::string("<< /Type /Font /Subtype /Type0 /BaseFont /Song /Encoding /") +
             c.encoding +
             " /DescendantFonts [ << /Type /Font /Subtype /CIDFontType0 /BaseFont /Song "
             "/CIDSystemInfo << /Registry (Adobe) /Ordering (" +
             c.ordering + ") /Supplement 0 >> /DW 800 /W [ 1 [ 250 ] 814 907 500 ] >> ] >>");
  EXPECT_TRUE(errs.lines().empty());
  ASSERT_TRUE(f->is16Bit());
  EXPECT_EQ(f->getCharSet16(), c.charSet);
  EXPECT_EQ(f->getWMode16(), c.wMode);
  // strncmp is nonzero when the name does not start with "Identity". The Identity maps aren't in
  // the CJK tables, so for them the expected object comes from identityEncoding16 with the row's
  // writing mode.
  const GfxFontEncoding16 *expected =
      strncmp(c.encoding, "Identity", 8) ? cjkCMap(c.encoding) : identityEncoding16(c.wMode);
  EXPECT_EQ(f->getEncoding16(), expected);
  // One CID for each source of a width: 1 from the list form, 846 from the range 814 to 907, and
  // 2000 from /DW because /W doesn't mention it.
  EXPECT_DOUBLE_EQ(f->getWidth16(1), 0.25);
  EXPECT_DOUBLE_EQ(f->getWidth16(846), 0.5);
  EXPECT_DOUBLE_EQ(f->getWidth16(2000), 0.8);
}
INSTANTIATE_TEST_SUITE_P(Table, GfxFont16Collections, testing::ValuesIn(collectionCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxFont16, EmbeddedCMapFont) {
  ErrorCapture errs;
  Object dict, cmapStr;
  std::string text = type0("/DW 500", "/Placeholder");
  // "/Encoding /Placeholder" is 22 characters. It is cut out so that the stream added below is the
  // dictionary's only Encoding entry.
  text.replace(text.find("/Encoding /Placeholder"), 22, "");
  parseObj(text, &dict);
  makeStream("<< /Type /CMap /WMode 1 >>",
             "1 begincodespacerange <00> <FF> endcodespacerange\n"
             "1 begincidrange <20> <7E> 231 endcidrange\n",
             &cmapStr);
  // The key is a fresh copy because the dictionary takes ownership of it. The stream goes in with
  // it, so only dict is freed at the end.
  dict.getDict()->add(copyString("Encoding"), &cmapStr);
  Ref r = {3, 0};
  GfxFont *f = new GfxFont("F0", r, dict.getDict());
  EXPECT_TRUE(errs.lines().empty());
  ASSERT_TRUE(f->is16Bit());
  EXPECT_EQ(f->getCharSet16(), charSetAdobeJapan12);
  // With an embedded CMap there is no built-in table: getEncoding16 is null and getCMap is set, so
  // code using the font has to check which of the two it has.
  EXPECT_EQ(f->getEncoding16(), nullptr);
  ASSERT_NE(f->getCMap(), nullptr);
  EXPECT_EQ(f->getWMode16(), 1);
  Guint code;
  int cid;
  EXPECT_EQ(f->getCMap()->decode((const Guchar *)"A", 1, &code, &cid), 1);
  // "A" is 0x41, which is 33 past the start of the range at 0x20, so the CID is 231 + 33 = 264.
  EXPECT_EQ(cid, 264);
  // A copy shares the CMap.
  GfxFont *copy = new GfxFont(f, "F1");
  EXPECT_EQ(copy->getCMap(), f->getCMap());
  delete f;
  // The original font is gone by now, so the shared CMap has to stay alive until the last font
  // using it is deleted.
  EXPECT_EQ(copy->getWMode16(), 1);
  delete copy;
  dict.free();
}

TEST(GfxFont16, VerticalEncodingAndDefaults) {
  TestFont f(type0("/DW 500 /DW2 [ 900 -1100 ]", "/90ms-RKSJ-V"));
  EXPECT_EQ(f->getWMode16(), 1);
  EXPECT_DOUBLE_EQ(f->getWidth16(10), 0.5);
  // The default origin follows /DW, as half of 500. In /DW2 the first number is the origin's
  // height and the second the vertical advance.
  EXPECT_DOUBLE_EQ(f->getOriginX16(10), 0.25);
  EXPECT_DOUBLE_EQ(f->getOriginY16(10), 0.9);
  EXPECT_DOUBLE_EQ(f->getHeight16(10), -1.1);
  // Reals and arrays of another length are ignored.
  TestFont g(type0("/DW 500.0 /DW2 [ 900.0 -1100 ]"));
  EXPECT_DOUBLE_EQ(g->getWidth16(10), 1.0);
  EXPECT_DOUBLE_EQ(g->getOriginY16(10), 0.88);
  EXPECT_DOUBLE_EQ(g->getHeight16(10), -1.1);
  TestFont h(type0("/DW2 [ 900 -1100 0 ]"));
  EXPECT_DOUBLE_EQ(h->getOriginY16(10), 0.88);
}

TEST(GfxFont16, HorizontalWidths) {
  ErrorCapture errs;
  // Both forms of /W: "1 [500 600]" gives CIDs 1 and 2 a width each, and "10 20 1000" gives one
  // width to 10 through 20, both ends included.
  TestFont f(type0("/W [ 1 [500 600] 10 20 1000 ]"));
  EXPECT_DOUBLE_EQ(f->getWidth16(1), 0.5);
  EXPECT_DOUBLE_EQ(f->getWidth16(2), 0.6);
  EXPECT_DOUBLE_EQ(f->getWidth16(3), 1.0);
  EXPECT_DOUBLE_EQ(f->getWidth16(10), 1.0);
  EXPECT_DOUBLE_EQ(f->getWidth16(20), 1.0);
  EXPECT_DOUBLE_EQ(f->getWidth16(0), 1.0);
  // The entries are out of order on purpose. CID 45 lies in a gap and 61 just after a range, so
  // both get /DW. Unlike /DW, a width in /W may be a real.
  TestFont g(type0("/DW 250 /W [ 50 60 700 1 [ 100 ] 30 40 300.5 ]"));
  EXPECT_DOUBLE_EQ(g->getWidth16(1), 0.1);
  EXPECT_DOUBLE_EQ(g->getWidth16(35), 0.3005);
  EXPECT_DOUBLE_EQ(g->getWidth16(55), 0.7);
  EXPECT_DOUBLE_EQ(g->getWidth16(45), 0.25);
  EXPECT_DOUBLE_EQ(g->getWidth16(61), 0.25);
  EXPECT_TRUE(errs.lines().empty());
}

TEST(GfxFont16, ManyWidthsAreSortedAndFound) {
  std::string w = "/W [";
  // Builds the groups from CID 990 down to 0, so a lookup that relies on sorted entries fails
  // unless the font sorts them first. For c = 5 the group is "50 [ 5 6 ]": CID 50 is 0.005, 51 is
  // 0.006 and 52 falls in the gap and gets 1.0.
  for (int c = 99; c >= 0; --c) {
    w += " " + std::to_string(c * 10) + " [ " + std::to_string(c) + " " + std::to_string(c + 1) +
         " ]";
  }
  TestFont f(type0(w + " ]"));
  for (int c = 0; c < 100; ++c) {
    EXPECT_DOUBLE_EQ(f->getWidth16(c * 10), c * 0.001);
    EXPECT_DOUBLE_EQ(f->getWidth16(c * 10 + 1), (c + 1) * 0.001);
    EXPECT_DOUBLE_EQ(f->getWidth16(c * 10 + 2), 1.0);
  }
}

TEST(GfxFont16, VerticalMetrics) {
  // Each CID in the list form takes three numbers: advance, origin x, origin y. Six numbers
  // therefore cover CIDs 100 and 101, and 102 is back to the defaults. The range form puts the
  // same three after the first and last CID.
  TestFont f(type0("/W2 [ 100 [ -1000 500 880 -900 500 880 ] 200 210 -500 250 800 ]"));
  EXPECT_DOUBLE_EQ(f->getHeight16(100), -1.0);
  EXPECT_DOUBLE_EQ(f->getOriginX16(100), 0.5);
  EXPECT_DOUBLE_EQ(f->getOriginY16(100), 0.88);
  EXPECT_DOUBLE_EQ(f->getHeight16(101), -0.9);
  EXPECT_DOUBLE_EQ(f->getHeight16(102), -1.0);  // default
  EXPECT_DOUBLE_EQ(f->getHeight16(205), -0.5);
  EXPECT_DOUBLE_EQ(f->getOriginX16(205), 0.25);
  EXPECT_DOUBLE_EQ(f->getOriginY16(205), 0.8);
  EXPECT_DOUBLE_EQ(f->getOriginX16(211), 0.5);
}

// Metrics expected after reading a faulty array. CIDs that were never reached are listed with
// their defaults, 1.0 for widths and -1.0 for heights.
struct BadWidthsCase {
  const char *name;
  std::string entries;
  std::vector<std::pair<int, double>> widths;   // CID, width
  std::vector<std::pair<int, double>> heights;  // CID, height
  std::vector<std::string> errors;
};

const char badW[] = "Error: Bad widths array in Type 0 font";
const char badW2[] = "Error: Bad widths (W2) array in Type 0 font";

// A bad element between entries ends the whole array but keeps what came before: after "/x" CID 9
// stays at 1.0 while 5 has 0.3. A bad element inside a nested list ends only that list, so in "1 [
// 100 /x 300 ] 5 [ 500 ]" CIDs 2 and 3 get defaults and 5 is still read. A lone trailing element
// is dropped silently. In the last row the second width would belong to a CID beyond the largest
// int.
const BadWidthsCase badWidthsCases[] = {
    {"RangeWithoutWidth", "/W [ 5 [ 300 ] 1 2 ]", {{5, 0.3}, {1, 1.0}}, {}, {badW}},
    {"OddTrailingElementIgnored", "/W [ 5 [ 300 ] 7 ]", {{5, 0.3}, {7, 1.0}}, {}, {}},
    {"FirstNotInteger", "/W [ 5 [ 300 ] /x [ 400 ] 9 [ 500 ] ]", {{5, 0.3}, {9, 1.0}}, {}, {badW}},
    {"RangeWidthNotNumber", "/W [ 1 2 /x 5 [ 300 ] ]", {{1, 1.0}, {5, 1.0}}, {}, {badW}},
    {"SecondNeitherIntNorArray", "/W [ 1 2.5 300 5 [ 300 ] ]", {{1, 1.0}, {5, 1.0}}, {}, {badW}},
    {"BadElementEndsOnlyItsArray",
     "/W [ 1 [ 100 /x 300 ] 5 [ 500 ] ]",
     {{1, 0.1}, {2, 1.0}, {3, 1.0}, {5, 0.5}},
     {},
     {badW}},
    {"W2RangeShort", "/W2 [ 5 [ -500 1 2 ] 1 2 -600 7 ]", {}, {{5, -0.5}, {1, -1.0}}, {badW2}},
    {"W2RangeNotNumber", "/W2 [ 1 2 -600 (x) 7 5 [ -500 1 2 ] ]", {}, {{1, -1.0}, {5, -1.0}},
     {badW2}},
    {"W2FirstNotInteger", "/W2 [ /a [ -500 1 2 ] ]", {}, {{0, -1.0}}, {badW}},
    {"W2SecondBad", "/W2 [ 1 /a 5 [ -500 1 2 ] ]", {}, {{1, -1.0}, {5, -1.0}}, {badW}},
    {"W2IncompleteGroupDropped",
     "/W2 [ 5 [ -500 1 2 -600 1 ] 9 [ -700 1 2 ] ]",
     {},
     {{5, -0.5}, {6, -1.0}, {9, -0.7}},
     {badW2}},
    {"W2BadGroupEndsOnlyItsArray",
     "/W2 [ 5 [ -500 1 2 -600 /x 2 -800 1 2 ] 9 [ -700 1 2 ] ]",
     {},
     {{5, -0.5}, {6, -1.0}, {7, -1.0}, {9, -0.7}},
     {badW2}},
    {"NotArraysIgnored", "/W 5 /W2 (x)", {{5, 1.0}}, {{5, -1.0}}, {}},
    {"HugeFirstCID", "/W [ 2147483647 [ 100 200 ] ]", {{2147483647, 0.1}}, {}, {}},
};

class GfxFont16BadWidths : public testing::TestWithParam<BadWidthsCase> {};

TEST_P(GfxFont16BadWidths, KeepsWhatWasRead) {
  ErrorCapture errs;
  TestFont f(type0(GetParam().entries));
  EXPECT_TRUE(f->is16Bit());
  for (const auto &cw : GetParam().widths) {
    EXPECT_DOUBLE_EQ(f->getWidth16(cw.first), cw.second) << cw.first;
  }
  for (const auto &ch : GetParam().heights) {
    EXPECT_DOUBLE_EQ(f->getHeight16(ch.first), ch.second) << ch.first;
  }
  // Compares the full list, so a repeated or extra message fails too, and an empty list means the
  // input must be accepted silently.
  EXPECT_EQ(errs.lines(), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(Table, GfxFont16BadWidths, testing::ValuesIn(badWidthsCases),
                         [](const auto &i) { return std::string(i.param.name); });

struct FallbackCase {
  const char *name;
  std::string dict;
  std::string error;
};

// Has to stay above fallbackCases, which copies it while being initialised; within a file, such
// objects are initialised in order of definition.
const std::string japanDesc =
    "<< /Type /Font /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) >> >>";

// The rows follow the steps of building the font: the DescendantFonts array, the descendant
// itself, its CIDSystemInfo, the character set, then the encoding. UniGB-UCS2-H is a valid CMap,
// but for GB1, so a Japan1 font must reject it: names are looked up per collection.
const FallbackCase fallbackCases[] = {
    {"TwoDescendants",
     "<< /Subtype /Type0 /Encoding /H /DescendantFonts [ " + japanDesc + " " + japanDesc + " ] >>",
     "Error: Bad DescendantFonts entry for Type 0 font"},
    {"NoDescendants", "<< /Subtype /Type0 /Encoding /H >>",
     "Error: Bad DescendantFonts entry for Type 0 font"},
    {"DescendantsNotArray", "<< /Subtype /Type0 /Encoding /H /DescendantFonts " + japanDesc + " >>",
     "Error: Bad DescendantFonts entry for Type 0 font"},
    {"DescendantNotFont",
     "<< /Subtype /Type0 /Encoding /H /DescendantFonts [ << /Type /FontDescriptor "
     "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) >> >> ] >>",
     "Error: Bad descendant font of Type 0 font"},
    {"DescendantNotDict", "<< /Subtype /Type0 /Encoding /H /DescendantFonts [ /F ] >>",
     "Error: Bad descendant font of Type 0 font"},
    {"NoCIDSystemInfo",
     "<< /Subtype /Type0 /Encoding /H /DescendantFonts [ << /Type /Font >> ] >>",
     "Error: Bad CIDSystemInfo in Type 0 font descendant"},
    {"RegistryName",
     "<< /Subtype /Type0 /Encoding /H /DescendantFonts [ << /Type /Font /CIDSystemInfo "
     "<< /Registry /Adobe /Ordering (Japan1) >> >> ] >>",
     "Error: Unknown Type 0 character set"},
    {"NoOrdering",
     "<< /Subtype /Type0 /Encoding /H /DescendantFonts [ << /Type /Font /CIDSystemInfo "
     "<< /Registry (Adobe) >> >> ] >>",
     "Error: Unknown Type 0 character set"},
    {"OtherOrdering",
     "<< /Subtype /Type0 /Encoding /H /DescendantFonts [ << /Type /Font /CIDSystemInfo "
     "<< /Registry (Adobe) /Ordering (Tibetan1) >> /W [ 1 [ 500 ] ] >> ] >>",
     "Error: Uknown Type 0 character set: Adobe-Tibetan1"},
    {"OtherRegistry",
     "<< /Subtype /Type0 /Encoding /GBK-EUC-H /DescendantFonts [ << /Type /Font "
     "/CIDSystemInfo << /Registry (Acme) /Ordering (GB1) >> >> ] >>",
     "Error: Uknown Type 0 character set: Acme-GB1"},
    {"EncodingStream",
     type0("/W [ 1 [ 500 ] ]", "7 0 R"), "Error: Bad encoding for Type 0 font"},
    {"EncodingMissing",
     "<< /Subtype /Type0 /DescendantFonts [ " + japanDesc + " ] >>",
     "Error: Bad encoding for Type 0 font"},
    {"UnknownEncoding", type0("/W2 [ 1 [ -500 1 2 ] ]", "/UniGB-UCS2-H"),
     "Error: Unknown encoding 'UniGB-UCS2-H' for Adobe-Japan1-2 font"},
    {"EncodingCaseMatters", type0("", "/identity-h"),
     "Error: Unknown encoding 'identity-h' for Adobe-Japan1-2 font"},
};

class GfxFont16Fallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(GfxFont16Fallback, BecomesSimpleFontWithZeroWidths) {
  ErrorCapture errs;
  TestFont f(GetParam().dict);
  // Exactly one message: the font gives up at the first problem and doesn't report later ones.
  EXPECT_EQ(errs.lines(), std::vector<std::string>{GetParam().error});
  EXPECT_FALSE(f->is16Bit());
  // The type still says Type 0 after the fallback, so is16Bit() is the call that tells how the
  // strings are to be read.
  EXPECT_EQ(f->getType(), formatType0);
  ASSERT_NE(f->getEncoding(), nullptr);
  EXPECT_EQ(f->getEncoding()->getSize(), 256);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(f->getCharName(c), nullptr);
    // Metrics of the descendant must not leak into the simple font: the OtherOrdering row has /W
    // with 500 for CID 1, yet the width of code 1 is 0.
    EXPECT_EQ(f->getWidth(c), 0) << c;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GfxFont16Fallback, testing::ValuesIn(fallbackCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(GfxFont16, FallbackKeepsWidthsArray) {
  ErrorCapture errs;
  // Position 2 is just after the opening "<<", so the keys land in the Type 0 dictionary itself
  // and not in the descendant. The unknown encoding forces the fallback, which then reads /Widths
  // as for a simple font: 500 for code 65 and nothing for 66.
  TestFont f(type0("", "/Bogus").insert(2, " /FirstChar 65 /Widths [ 500 ] ").c_str());
  EXPECT_FALSE(f->is16Bit());
  EXPECT_DOUBLE_EQ(f->getWidth(65), 0.5);
  EXPECT_EQ(f->getWidth(66), 0);
}

}  // namespace
