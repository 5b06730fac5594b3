/*
 * Checks FontEncoding in both directions, from code to glyph name and from name to code. Tables of
 * known facts and name counts pin down the built-in encodings, and further tests exercise the
 * hashed name index behind getCharCode: shared probe chains, vacated slots, replaced names and the
 * rule that the highest code wins. The built-in encodings are globals shared by the tests, so
 * changes are made to copies or to fresh encodings. Names given to addChar are made with
 * copyString because the encoding takes them over and frees them.
 */
#include "FontEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FontFile.h"
#include "GfxFont.h"
#include "gmem.h"

namespace {

// A std::string cannot be made from a null pointer, so a code without a name becomes "(null)",
// which also lets two gaps compare equal.
std::string nameOf(const FontEncoding &enc, int code) {
  const char *n = enc.getCharName(code);
  return n ? n : "(null)";
}

// ---- The built-in encodings ----

struct EncodingFact {
  const char *name;
  const FontEncoding *enc;
  // May go past one byte: standardEncoding runs on to 334, symbolEncoding to 256 and
  // zapfDingbatsEncoding to 269.
  int code;
  const char *glyph;  // null: no name
};

// Picks the spots where the encodings differ or have gaps. Code 0x27, for instance, is quoteright
// in standardEncoding, suchthat in symbolEncoding and quotesingle in the Mac and Windows
// encodings. First and last extended codes are there to catch a table that is shifted or cut
// short.
const EncodingFact encodingFacts[] = {
    {"StdQuoteright", &standardEncoding, 0x27, "quoteright"},
    {"StdQuoteleft", &standardEncoding, 0x60, "quoteleft"},
    {"StdQuotesingle", &standardEncoding, 0xA9, "quotesingle"},
    {"StdGrave", &standardEncoding, 0xC1, "grave"},
    {"StdAE", &standardEncoding, 0xE1, "AE"},
    {"StdGermandbls", &standardEncoding, 0xFB, "germandbls"},
    {"StdEmpty1F", &standardEncoding, 0x1F, nullptr},
    {"StdEmpty7F", &standardEncoding, 0x7F, nullptr},
    {"StdEmptyA0", &standardEncoding, 0xA0, nullptr},
    {"StdExtFirst", &standardEncoding, 256, "Aacute"},
    {"StdExtLast", &standardEncoding, 334, "zcaron"},
    {"SymUniversal", &symbolEncoding, 0x22, "universal"},
    {"SymSuchthat", &symbolEncoding, 0x27, "suchthat"},
    {"SymRadicalex", &symbolEncoding, 0x60, "radicalex"},
    {"SymUpsilon1", &symbolEncoding, 0xA1, "Upsilon1"},
    {"SymBracerightbt", &symbolEncoding, 0xFE, "bracerightbt"},
    {"SymNoEuro", &symbolEncoding, 0xA0, nullptr},
    {"SymEmptyF0", &symbolEncoding, 0xF0, nullptr},
    {"SymApple", &symbolEncoding, 256, "apple"},
    {"ZapfA1", &zapfDingbatsEncoding, 0x21, "a1"},
    {"ZapfA191", &zapfDingbatsEncoding, 0xFE, "a191"},
    {"ZapfEmpty80", &zapfDingbatsEncoding, 0x80, nullptr},
    {"ZapfEmpty8D", &zapfDingbatsEncoding, 0x8D, nullptr},
    {"ZapfExtA205", &zapfDingbatsEncoding, 256, "a205"},
    {"ZapfExtA206", &zapfDingbatsEncoding, 257, "a206"},
    {"ZapfExtA85", &zapfDingbatsEncoding, 258, "a85"},
    {"ZapfExtA96", &zapfDingbatsEncoding, 269, "a96"},
    {"MacQuotesingle", &macRomanEncoding, 0x27, "quotesingle"},
    {"MacGrave", &macRomanEncoding, 0x60, "grave"},
    {"MacSecondSpace", &macRomanEncoding, 0xCA, "space"},
    {"MacCurrency", &macRomanEncoding, 0xDB, "currency"},
    {"MacEmptyBD", &macRomanEncoding, 0xBD, nullptr},
    {"MacEmptyF0", &macRomanEncoding, 0xF0, nullptr},
    {"WinQuotesingle", &winAnsiEncoding, 0x27, "quotesingle"},
    {"WinGrave", &winAnsiEncoding, 0x60, "grave"},
    {"Win7FBullet", &winAnsiEncoding, 0x7F, "bullet"},
    {"Win80NotEuro", &winAnsiEncoding, 0x80, "bullet"},
    {"Win8ENotZcaron", &winAnsiEncoding, 0x8E, "bullet"},
    {"Win9ENotZcaron", &winAnsiEncoding, 0x9E, "bullet"},
    {"Win9FYdieresis", &winAnsiEncoding, 0x9F, "Ydieresis"},
    {"WinA0Space", &winAnsiEncoding, 0xA0, "space"},
    {"WinADHyphen", &winAnsiEncoding, 0xAD, "hyphen"},
    {"T1StdQuoteright", &type1StdEncoding, 0x27, "quoteright"},
    {"ExpertSpace", &type1ExpertEncoding, 0x20, "space"},
    {"ExpertExclamsmall", &type1ExpertEncoding, 0x21, "exclamsmall"},
    {"ExpertHungarumlautsmall", &type1ExpertEncoding, 0x22, "Hungarumlautsmall"},
    {"ExpertYdieresissmall", &type1ExpertEncoding, 0xFF, "Ydieresissmall"},
};

class BuiltinEncodingFacts : public testing::TestWithParam<EncodingFact> {};

TEST_P(BuiltinEncodingFacts, NameAtCode) {
  const EncodingFact &f = GetParam();
  EXPECT_EQ(nameOf(*f.enc, f.code), f.glyph ? f.glyph : "(null)");
}

INSTANTIATE_TEST_SUITE_P(Table, BuiltinEncodingFacts, testing::ValuesIn(encodingFacts),
                         [](const auto &i) { return std::string(i.param.name); });

// Counts codes, not distinct names: a name that stands at two codes, such as space in
// winAnsiEncoding, counts twice.
int countNames(const FontEncoding &enc) {
  int n = 0;
  for (int i = 0; i < enc.getSize(); ++i) {
    n += enc.getCharName(i) != nullptr;
  }
  return n;
}

TEST(FontEncoding, BuiltinSizesAndNameCounts) {
  EXPECT_EQ(standardEncoding.getSize(), 335);
  // 149 names lie at codes 0 to 255, and the 79 codes from 256 to 334 are all named.
  EXPECT_EQ(countNames(standardEncoding), 149 + 79);
  EXPECT_EQ(symbolEncoding.getSize(), 257);
  EXPECT_EQ(countNames(symbolEncoding), 189);
  EXPECT_EQ(zapfDingbatsEncoding.getSize(), 270);
  EXPECT_EQ(countNames(zapfDingbatsEncoding), 202);
  EXPECT_EQ(macRomanEncoding.getSize(), 256);
  EXPECT_EQ(countNames(macRomanEncoding), 208);
  EXPECT_EQ(winAnsiEncoding.getSize(), 256);
  EXPECT_EQ(countNames(winAnsiEncoding), 224);
  EXPECT_EQ(type1ExpertEncoding.getSize(), 256);
  EXPECT_EQ(countNames(type1ExpertEncoding), 165);
  ASSERT_EQ(type1StdEncoding.getSize(), 256);
  // type1StdEncoding must agree with the one-byte part of standardEncoding, gaps included; the
  // extended names have no counterpart in it.
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(nameOf(type1StdEncoding, c), nameOf(standardEncoding, c)) << c;
  }
}

struct LookupFact {
  const char *name;
  const FontEncoding *enc;
  const char *glyph;
  // The value is -1 when no code has the name. Bullet in winAnsiEncoding, for example, stands at
  // 0x7F, 0x80, 0x8E and 0x9E, so 0x9E is expected.
  int code;
};

// Where a name stands at several codes the highest wins.
const LookupFact lookupFacts[] = {
    {"WinSpace", &winAnsiEncoding, "space", 0xA0},
    {"WinHyphen", &winAnsiEncoding, "hyphen", 0xAD},
    {"WinBullet", &winAnsiEncoding, "bullet", 0x9E},
    {"MacSpace", &macRomanEncoding, "space", 0xCA},
    {"StdA", &standardEncoding, "A", 0x41},
    {"StdAacuteExtended", &standardEncoding, "Aacute", 256},
    {"StdUnknown", &standardEncoding, "Euro", -1},
    {"SymApple", &symbolEncoding, "apple", 256},
    {"ZapfA96", &zapfDingbatsEncoding, "a96", 269},
    {"EmptyName", &standardEncoding, "", -1},
};

class BuiltinEncodingLookups : public testing::TestWithParam<LookupFact> {};

TEST_P(BuiltinEncodingLookups, CodeOfName) {
  EXPECT_EQ(GetParam().enc->getCharCode(GetParam().glyph), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Table, BuiltinEncodingLookups, testing::ValuesIn(lookupFacts),
                         [](const auto &i) { return std::string(i.param.name); });

// Every named code of every built-in encoding is found again by its name,
// at that code or a higher one with the same name.
TEST(FontEncoding, EveryBuiltinNameIsIndexed) {
  const FontEncoding *encs[] = {&standardEncoding, &symbolEncoding, &zapfDingbatsEncoding,
                                &macRomanEncoding, &winAnsiEncoding, &type1StdEncoding,
                                &type1ExpertEncoding};
  for (const FontEncoding *enc : encs) {
    for (int c = 0; c < enc->getSize(); ++c) {
      const char *n = enc->getCharName(c);
      if (!n) {
        continue;
      }
      int found = enc->getCharCode(n);
      // Stops the test on a miss too, as -1 is below every code; found can then be used as a code
      // in the lines that follow.
      ASSERT_GE(found, c) << n;
      EXPECT_STREQ(enc->getCharName(found), n);
      // Looks above the code found for the same name, which proves that the index gave the highest
      // one and not just a later one.
      for (int d = found + 1; d < enc->getSize(); ++d) {
        ASSERT_FALSE(enc->getCharName(d) && !strcmp(enc->getCharName(d), n)) << n;
      }
    }
  }
}

// An encoding over a static table makes its index in one go, when first
// asked; it must be the index that entering its names one by one makes
// (FontEncoding's own addChar over an empty encoding). Both are asked for
// every name of every table, so that misses walk the probe chains too,
// and again after names are replaced, which vacates slots where they
// stand.
TEST(FontEncoding, StaticTableIndexIsTheIndexOfItsNamesEnteredOneByOne) {
  struct Table {
    const char *const *names;
    int size;
  };
  const Table tables[] = {
      {standardEncodingNames, 335}, {symbolEncodingNames, 257},
      {zapfDingbatsEncodingNames, 270}, {macRomanEncodingNames, 256},
      {winAnsiEncodingNames, 256}, {type1StdEncodingNames, 256},
      {type1ExpertEncodingNames, 256}};
  // The first four are queries beyond the glyph tables, to try misses. The names of all seven
  // tables are then added, so each encoding is also asked for the names of the others.
  std::vector<const char *> queries = {"", "nosuchglyph", "a9999", "spacex"};
  for (const Table &t : tables) {
    for (int c = 0; c < t.size; ++c) {
      if (t.names[c]) {
        queries.push_back(t.names[c]);
      }
    }
  }
  for (const Table &t : tables) {
    // Codes 0-255, the ones an encoding made at run time can hold.
    FontEncoding fromTable(t.names, 256);
    // Built by addChar alone, this one is the reference that the index made from the table has to
    // match.
    FontEncoding entered;
    for (int c = 0; c < 256; ++c) {
      if (t.names[c]) {
        entered.addChar(c, copyString(t.names[c]));
      }
    }
    // Taken before fromTable is first asked for a name, hence before its index is made; the copy
    // must nevertheless answer correctly after the changes below.
    FontEncoding *copy = fromTable.copy();
    for (const char *q : queries) {
      ASSERT_EQ(fromTable.getCharCode(q), entered.getCharCode(q)) << t.names << " " << q;
    }
    // Apart from zzz these are names found in the tables, so entering them also creates
    // duplicates, for which the highest code must still win.
    static const char *const replacements[] = {"A", "space", "a1", "zzz", "alpha", "a205"};
    for (int i = 0; i < 6; ++i) {
      // The codes are 32, 69, 106, 143, 180 and 217, spread over the table and all below 256.
      int code = 0x20 + 37 * i;
      // Both encodings get a string of their own, since each of them frees the names it holds.
      copy->addChar(code, copyString(replacements[i]));
      entered.addChar(code, copyString(replacements[i]));
    }
    for (const char *q : queries) {
      ASSERT_EQ(copy->getCharCode(q), entered.getCharCode(q)) << t.names << " " << q;
    }
    delete copy;
  }
}

// ---- The class ----

TEST(FontEncoding, EmptyEncodingKnowsNoName) {
  // Encodings made at run time have 256 codes from the start, and both ends of that range can be
  // asked for before a name is entered.
  FontEncoding enc;
  EXPECT_EQ(enc.getSize(), 256);
  EXPECT_EQ(enc.getCharName(0), nullptr);
  EXPECT_EQ(enc.getCharName(255), nullptr);
  EXPECT_EQ(enc.getCharCode("A"), -1);
  EXPECT_EQ(enc.getCharCode("space"), -1);
}

TEST(FontEncoding, OutOfRangeCodesHaveNoName) {
  // The two nearest codes outside the range, -1 and the size itself, must give null instead of
  // reading beside the table.
  EXPECT_EQ(standardEncoding.getCharName(-1), nullptr);
  EXPECT_EQ(standardEncoding.getCharName(335), nullptr);
  FontEncoding enc;
  enc.addChar(256, copyString("A"));  // ignored, name freed
  enc.addChar(-1, copyString("B"));
  EXPECT_EQ(enc.getCharCode("A"), -1);
  EXPECT_EQ(enc.getCharCode("B"), -1);
}

TEST(FontEncoding, ReplacingANameMovesItsIndexEntry) {
  FontEncoding *enc = standardEncoding.copy();
  enc->addChar(0x41, copyString("Aacute"));
  EXPECT_STREQ(enc->getCharName(0x41), "Aacute");
  // 0x41 was the only code of A, so its entry has to go from the index along with the name. Aacute
  // now stands at 0x41 and at 256, and the higher one is reported.
  EXPECT_EQ(enc->getCharCode("A"), -1);
  EXPECT_EQ(enc->getCharCode("Aacute"), 256);
  // The source is untouched.
  EXPECT_STREQ(standardEncoding.getCharName(0x41), "A");
  EXPECT_EQ(standardEncoding.getCharCode("A"), 0x41);
  delete enc;
}

TEST(FontEncoding, SameNameKeepsHigherCodeWhateverTheOrder) {
  // Entering the lower code last must not overwrite the index entry of the higher one, so both
  // orders give 20.
  FontEncoding up, down;
  up.addChar(10, copyString("x"));
  up.addChar(20, copyString("x"));
  down.addChar(20, copyString("x"));
  down.addChar(10, copyString("x"));
  EXPECT_EQ(up.getCharCode("x"), 20);
  EXPECT_EQ(down.getCharCode("x"), 20);
}

TEST(FontEncoding, VacatedSlotsArePassedOver) {
  // "A" (65) and "Ab" (65 * 61 + 98 = 4063, 4063 % 419 = 292) differ, but
  // "A" and a name hashing to 65 share a probe chain: "\x01\x04" gives
  // 61 + 4 = 65.
  FontEncoding enc;
  // Takes slot 65, the slot where "A" will start its search.
  enc.addChar(1, copyString("\x01\x04"));
  enc.addChar(2, copyString("A"));  // probes past slot 65 to 66
  enc.addChar(1, copyString("z"));  // vacates slot 65
  // The search begins at the vacated slot 65 and has to go on to 66. If a vacated slot ended the
  // chain as an unused one does, "A" would be lost.
  EXPECT_EQ(enc.getCharCode("A"), 2);
  EXPECT_EQ(enc.getCharCode("\x01\x04"), -1);
  EXPECT_EQ(enc.getCharCode("z"), 1);
  // A new name may reuse the vacated slot.
  enc.addChar(3, copyString("\x01\x04"));
  // The name starts at slot 65 again; taking that slot must not disturb "A" behind it in the
  // chain.
  EXPECT_EQ(enc.getCharCode("\x01\x04"), 3);
  EXPECT_EQ(enc.getCharCode("A"), 2);
}

TEST(FontEncoding, HighBytesHashInsideTheIndex) {
  FontEncoding enc;
  // As unsigned bytes this hashes to 255 * 61 + 255 = 15810, and 15810 % 419 = 307. With bytes
  // read as negative chars the sum would be -62, which is no valid slot.
  enc.addChar(1, copyString("\xff\xff"));
  enc.addChar(2, copyString("\xff"));
  enc.addChar(3, copyString("\x80x"));
  EXPECT_EQ(enc.getCharCode("\xff\xff"), 1);
  EXPECT_EQ(enc.getCharCode("\xff"), 2);
  EXPECT_EQ(enc.getCharCode("\x80x"), 3);
  EXPECT_EQ(enc.getCharCode("\xfe"), -1);
}

TEST(FontEncoding, OnlyTheFirstTwoBytesHash) {
  // Names that collide on their first two bytes are told apart in full.
  FontEncoding enc;
  // All three names hash to 115 * 61 + 112 = 7127, and 7127 % 419 = 4, so they queue up in one
  // chain from slot 4.
  enc.addChar(1, copyString("space"));
  enc.addChar(2, copyString("spade"));
  enc.addChar(3, copyString("sp"));
  EXPECT_EQ(enc.getCharCode("space"), 1);
  EXPECT_EQ(enc.getCharCode("spade"), 2);
  EXPECT_EQ(enc.getCharCode("sp"), 3);
  // Starts at the same slot as the others but equals none of them, so the whole chain is walked
  // and the answer is still -1.
  EXPECT_EQ(enc.getCharCode("spa"), -1);
}

TEST(FontEncoding, ReplacedNamesGiveBackTheirSlots) {
  FontEncoding enc;
  // 256 distinct names fill 256 of the 419 slots; replacing names vacates
  // slots, which are reused, so the index never overflows here: every name
  // stays reachable.
  char buf[8];
  // The three rounds enter 768 names, more than the 419 slots, so the test depends on reuse. Only
  // the first two bytes hash, so the 256 names of one round all start at the same slot and form
  // one long chain, which makes this a hard case for probing.
  for (int round = 0; round < 3; ++round) {
    for (int c = 0; c < 256; ++c) {
      snprintf(buf, sizeof(buf), "g%d_%d", round, c);
      enc.addChar(c, copyString(buf));
    }
  }
  for (int c = 0; c < 256; ++c) {
    snprintf(buf, sizeof(buf), "g2_%d", c);
    EXPECT_EQ(enc.getCharCode(buf), c);
    // Names of the first round were replaced twice over and must not be found through entries left
    // behind.
    snprintf(buf, sizeof(buf), "g0_%d", c);
    EXPECT_EQ(enc.getCharCode(buf), -1);
  }
}

TEST(FontEncoding, CopyAnswersLikeItsSource) {
  FontEncoding *copy = winAnsiEncoding.copy();
  ASSERT_EQ(copy->getSize(), winAnsiEncoding.getSize());
  for (int c = 0; c < copy->getSize(); ++c) {
    EXPECT_EQ(nameOf(*copy, c), nameOf(winAnsiEncoding, c));
    const char *n = winAnsiEncoding.getCharName(c);
    if (n) {
      EXPECT_EQ(copy->getCharCode(n), winAnsiEncoding.getCharCode(n));
      // Compares the pointers, not the text: a shared string would be freed twice or changed
      // through the other encoding.
      EXPECT_NE(copy->getCharName(c), n);  // duplicated, not shared
    }
  }
  copy->addChar(0x20, copyString("A"));
  // A now stands at 0x20 and 0x41, and the higher code is the one reported.
  EXPECT_EQ(copy->getCharCode("A"), 0x41);
  EXPECT_STREQ(winAnsiEncoding.getCharName(0x20), "space");
  // A copy of a copy has to own its names as well; that is tested by deleting its source and
  // reading the name again.
  FontEncoding copy2(copy);
  EXPECT_STREQ(copy2.getCharName(0x20), "A");
  delete copy;
  EXPECT_STREQ(copy2.getCharName(0x20), "A");
}

TEST(FontEncoding, OverStaticTableBorrowsIt) {
  static const char *const names[3] = {"a", nullptr, "a"};
  {
    // The inner block makes the destructor run before the table is looked at once more.
    FontEncoding enc(names, 3);
    EXPECT_EQ(enc.getSize(), 3);
    // The same pointer comes back, which shows that the table is used in place and its names are
    // not duplicated.
    EXPECT_EQ(enc.getCharName(0), names[0]);
    EXPECT_EQ(enc.getCharCode("a"), 2);
  }
  EXPECT_STREQ(names[0], "a");  // nothing freed (ASan would object)
}

}  // namespace
