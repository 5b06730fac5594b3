// TextPage: runs, the gap split, reading order, merging and the three passes
// of dump. Characters are 5 units wide at font size 10 unless said otherwise,
// so a run is 13 units high (1.3 times the size): its top 9.5 above the
// baseline, its bottom 3.5 below.
#include "TextOutputDev.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <cstdio>
#include <string>
#include <vector>

#include "support/ErrorCapture.h"
#include "text/TextTestFont.h"

namespace {

static const double lineHeight = 13;

class TextPageTest : public testing::Test {
protected:
  void SetUp() override {
    state = makeTestState();
    font = makeTestFont({{1, "ffi"}});
  }
  void TearDown() override {
    delete state;
    delete font;
  }

  // One text-showing operation at (x, y) in user space; a '\t' in s moves
  // the text position by jump without drawing anything.
  void show(TextPage &page, double x, double y, const std::string &s, double jump = 0,
            double w = 5, double size = 10) {
    state->setFont(font, size);
    state->setTextMat(1, 0, 0, 1, x, y);
    state->textMoveTo(0, 0);
    double cs = state->getCharSpace();
    page.beginString(state, nullptr, gFalse);
    for (char c : s) {
      if (c == '\t') {
        state->textShift(jump);
        continue;
      }
      page.addChar(state, state->getCurX(), state->getCurY(), w + cs, 0, (Guchar)c);
      state->textShift(w + cs);
    }
    page.endString();
  }

  static std::string dump(TextPage &page) {
    page.coalesce();
    FILE *f = tmpfile();
    page.dump(f);
    std::string out;
    rewind(f);
    int c;
    while ((c = fgetc(f)) != EOF) {
      out += (char)c;
    }
    fclose(f);
    return out;
  }

  // A page of runs at random places: edges and tops drawn from small sets, so
  // that equal left edges, equal tops, touching and overlapping runs, runs of
  // zero or negative width and runs in every order all occur.
  void randomPage(TextPage &page, unsigned seed, int runs) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    static const double widths[] = {5, 5, 5, 0, -3, 7.3, 0.5, 12};
    static const double sizes[] = {10, 10, 12, 5, 20};
    for (int i = 0; i < runs; ++i) {
      double x = 100 + 5 * pick(40) + (pick(4) == 0 ? 0.37 * pick(7) : 0);
      double y = 700 - 6.5 * pick(30);
      std::string s;
      for (int k = 1 + pick(6); k > 0; --k) s += (char)('a' + pick(26));
      double jump = pick(5) == 0 ? 20.0 * pick(3) : 0;
      if (jump) s.insert(s.size() / 2, 1, '\t');
      show(page, x, y, s, jump, widths[pick(8)], sizes[pick(5)]);
    }
  }

  // A run's box and text as a page of its own holds it.
  struct Box {
    double top, bottom, left, right;
    std::string text;
  };
  Box boxOf(double x, double y, const std::string &s, double size) {
    TextPage alone(gFalse, gTrue);
    show(alone, x, y, s, 0, 5, size);
    const TextString *r = alone.getFirstYX();
    EXPECT_TRUE(r && !r->getNextYX());
    if (!r) return {0, 0, 0, 0, ""};
    return {r->getTop(), r->getBottom(), r->getLeft(), r->getRight(), r->getText()->getCString()};
  }

  // The reading order of runs shown in turn (indices into shown), each
  // placed by the cursors or else by a walk from the head of the list,
  // worked out on their boxes.
  static std::vector<int> placedOrder(const std::vector<Box> &shown) {
    auto goesBefore = [&](int a, int b) {
      const Box &s = shown[a], &p = shown[b];
      double h = s.bottom - s.top;
      return s.top + 0.5 * h < p.top || (s.top + 0.8 * h < p.bottom && p.left > s.right);
    };
    std::vector<int> order;
    int after = -1, before = -1;  // the cursors, -1: none
    for (int i = 0; i < (int)shown.size(); ++i) {
      size_t at;
      if ((after < 0 || !goesBefore(i, after)) && (before < 0 || goesBefore(i, before))) {
        at = after < 0 ? 0 : std::find(order.begin(), order.end(), after) - order.begin() + 1;
      } else {
        for (at = 0; at < order.size() && !goesBefore(i, order[at]); ++at) {
        }
        before = at < order.size() ? order[at] : -1;
      }
      order.insert(order.begin() + at, i);
      after = i;
    }
    return order;
  }

  // Whether the page's list holds the runs shown in order.
  static testing::AssertionResult listReads(const TextPage &page, const std::vector<Box> &shown,
                                            const std::vector<int> &order) {
    size_t k = 0;
    for (const TextString *r = page.getFirstYX(); r; r = r->getNextYX(), ++k) {
      if (k == order.size()) return testing::AssertionFailure() << "more runs than shown";
      const Box &b = shown[order[k]];
      if (!(r->getTop() == b.top && r->getLeft() == b.left && r->getRight() == b.right &&
            r->getText()->getCString() == b.text)) {
        return testing::AssertionFailure() << "place " << k;
      }
    }
    if (k != order.size()) return testing::AssertionFailure() << k << " runs of " << order.size();
    return testing::AssertionSuccess();
  }

  static int countRuns(TextPage &page) {
    int n = 0;
    for (TextString *s = page.getFirstYX(); s; s = s->getNextYX()) {
      ++n;
    }
    return n;
  }

  GfxState *state;
  GfxFont *font;
};

TEST_F(TextPageTest, EmptyPageWritesNothing) {
  TextPage page(gFalse, gFalse);
  page.clear();
  EXPECT_EQ(dump(page), "");
}

TEST_F(TextPageTest, RunBoxFollowsTextPositionAndFontSize) {
  TextPage page(gFalse, gFalse);
  show(page, 100, 700, "ab", 0, 6, 20);
  TextString *s = page.getFirstYX();
  ASSERT_NE(s, nullptr);
  EXPECT_DOUBLE_EQ(s->getLeft(), 100);
  EXPECT_DOUBLE_EQ(s->getRight(), 112);
  EXPECT_DOUBLE_EQ(s->getTop(), 92 - 19);
  EXPECT_DOUBLE_EQ(s->getBottom(), 92 + 7);
  EXPECT_EQ(std::string(s->getText()->getCString()), "ab");
  EXPECT_DOUBLE_EQ(s->getCharRight(0), 106);
  EXPECT_DOUBLE_EQ(s->getCharRight(1), 112);
}

TEST_F(TextPageTest, MultiByteCharacterSpreadsItsWidth) {
  TextPage page(gFalse, gFalse);
  show(page, 100, 700, "\x01", 0, 9);
  TextString *s = page.getFirstYX();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(std::string(s->getText()->getCString()), "ffi");
  EXPECT_DOUBLE_EQ(s->getCharRight(0), 103);
  EXPECT_DOUBLE_EQ(s->getCharRight(1), 106);
  EXPECT_DOUBLE_EQ(s->getCharRight(2), 109);
}

TEST_F(TextPageTest, EachRunConvertsWithItsOwnFont) {
  // Code 1 is "ffi" in one font and "A" in the other; the page switches
  // between them without a font update, as a restored state does.
  GfxFont *other = makeTestFont({{1, "A"}});
  TextPage page(gFalse, gFalse);
  show(page, 100, 700, "\x01");
  GfxFont *saved = font;
  font = other;
  show(page, 100, 687, "\x01");
  font = saved;
  show(page, 100, 674, "\x01");
  EXPECT_EQ(dump(page), "ffi\nA\nffi\n");
  delete other;
}

TEST_F(TextPageTest, HexNamesFlagOfRunSelectsConversion) {
  GfxFont *hexFont = makeTestFont({{1, "C41"}});
  TextPage page(gFalse, gFalse);
  for (GBool hex : {gTrue, gFalse, gTrue}) {
    state->setFont(hexFont, 10);
    page.beginString(state, nullptr, hex);
    page.addChar(state, 100, 700, 5, 0, 1);
    page.endString();
  }
  TextString *s = page.getFirstYX();
  ASSERT_EQ(countRuns(page), 3);
  EXPECT_STREQ(s->getText()->getCString(), "A");
  EXPECT_STREQ(s->getNextYX()->getText()->getCString(), ")");
  EXPECT_STREQ(s->getNextYX()->getNextYX()->getText()->getCString(), "A");
  delete hexFont;
}

TEST_F(TextPageTest, RunWithoutCharactersIsDropped) {
  TextPage page(gFalse, gFalse);
  show(page, 100, 700, "");
  EXPECT_EQ(page.getFirstYX(), nullptr);
  EXPECT_EQ(dump(page), "");
}

// Two words shown by separate operations on one baseline; the second starts
// gap line heights after the end of the first.
struct GapCase {
  const char *name;
  double gap;
  const char *out;
};
static const GapCase gapCases[] = {
    {"FiveHundredthsJoinWithoutSpace", 0.05, "abcd\n"},
    {"TwoTenthsJoinWithOneSpace", 0.2, "ab cd\n"},
    {"OneAndAHalfMakeTwoColumns", 1.5, "ab    cd\n"},
    {"OverlapOfFourTenthsJoins", -0.4, "abcd\n"},
    {"OverlapOfSixTenthsStartsNewLine", -0.6, "ab\ncd\n"},
};
class TextPageGapTest : public TextPageTest, public testing::WithParamInterface<GapCase> {};
TEST_P(TextPageGapTest, MergesOrSeparates) {
  TextPage page(gFalse, gFalse);
  show(page, 100, 700, "ab");
  show(page, 110 + GetParam().gap * lineHeight, 700, "cd");
  EXPECT_EQ(dump(page), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Table, TextPageGapTest, testing::ValuesIn(gapCases),
                         [](const auto &i) { return std::string(i.param.name); });

// A jump of the text position inside one operation.
struct SplitCase {
  const char *name;
  double jump;
  int runs;
  const char *out;
};
static const SplitCase splitCases[] = {
    {"RightJumpOfTwoTenthsSplits", 0.2 * lineHeight, 2, "ab cd\n"},
    {"RightJumpOfFiveHundredthsKeepsOneRun", 0.05 * lineHeight, 1, "abcd\n"},
    {"LeftJumpNeverSplits", -20, 1, "abcd\n"},
    {"WideRightJumpGivesColumns", 3 * lineHeight, 2, "ab    cd\n"},
};
class TextPageSplitTest : public TextPageTest, public testing::WithParamInterface<SplitCase> {};
TEST_P(TextPageSplitTest, SplitsOnlyOnGapToTheRight) {
  TextPage page(gFalse, gFalse);
  show(page, 100, 700, "ab\tcd", GetParam().jump);
  EXPECT_EQ(countRuns(page), GetParam().runs);
  EXPECT_EQ(dump(page), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Table, TextPageSplitTest, testing::ValuesIn(splitCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(TextPageTest, SplitRunKeepsHexNamesFlag) {
  TextPage page(gFalse, gFalse);
  state->setFont(font, 10);
  state->setTextMat(1, 0, 0, 1, 100, 700);
  state->textMoveTo(0, 0);
  page.beginString(state, nullptr, gTrue);
  page.addChar(state, 100, 700, 5, 0, 'a');
  page.addChar(state, 200, 700, 5, 0, 'b');
  page.endString();
  ASSERT_EQ(countRuns(page), 2);
  EXPECT_TRUE(page.getFirstYX()->getHexNames());
  EXPECT_TRUE(page.getFirstYX()->getNextYX()->getHexNames());
}

// A string given to addChars in batches must make the runs that addChar
// makes for its characters one by one, with the text position at each.
struct BatchCase {
  const char *name;
  double tm[6];
  double ctm[6];  // concatenated onto the page's matrix
  double charSpace, rise;
  std::vector<double> advances;  // in text space, one per character
  int batch;                     // characters per addChars call
  bool ligatures = true;         // every other character is "ffi" (3 bytes)
};
static const BatchCase batchCases[] = {
    {"Plain", {1, 0, 0, 1, 100, 700}, {1, 0, 0, 1, 0, 0}, 0, 0, {5, 5, 5, 5}, 4},
    {"GapSplitsInsideABatch", {1, 0, 0, 1, 100, 700}, {1, 0, 0, 1, 0, 0}, 0, 0,
     {5, 30, 5, 0.3, 5}, 5},
    {"SpacingRiseAndScaledMatrix", {1.5, 0.2, -0.3, 1.1, 50.25, 600.5},
     {0.7, 0.1, 0.05, 0.9, 3.3, -7.1}, 1.25, 2.5, {4.1, 7.7, 0.2, 12.5, 3.3, 9.9}, 6},
    {"RotatedTextIsVertical", {0, 1, -1, 0, 300, 300}, {1, 0, 0, 1, 0, 0}, 0.5, 0,
     {5, 5, 5}, 3},
    {"SeveralBatchesWithSplits", {1, 0, 0, 1, 10, 500}, {1, 0, 0, 1, 0, 0}, 0, 1,
     {5, 5, 40, 5, 5, 5, 60, 5, 5}, 2},
    {"LongBatchOfOneByteCharacters", {1, 0, 0, 1, 10, 500}, {1, 0, 0, 1, 0, 0}, 0.25, 0,
     std::vector<double>(700, 0.75), 700, false},
};
class TextPageBatchTest : public TextPageTest, public testing::WithParamInterface<BatchCase> {
protected:
  // The page's runs, every value written out exactly.
  static std::string runs(TextPage &page) {
    std::string out;
    char buf[64];
    for (TextString *s = page.getFirstYX(); s; s = s->getNextYX()) {
      snprintf(buf, sizeof(buf), "%a %a %a %a %d [", s->getLeft(), s->getRight(), s->getTop(),
               s->getBottom(), s->isVertical() ? 1 : 0);
      out += buf;
      out += s->getText()->getCString();
      out += "]";
      for (int i = 0; i < s->getText()->getLength(); ++i) {
        snprintf(buf, sizeof(buf), " %a", s->getCharRight(i));
        out += buf;
      }
      out += "\n";
    }
    return out;
  }
  // The string "a\1b\1c..." (code 1 is "ffi") shown with addChar or addChars.
  std::string showAll(GBool batched) {
    const BatchCase &bc = GetParam();
    GfxState st(72, 0, 0, 612, 792, 0, 1);
    st.concatCTM(bc.ctm[0], bc.ctm[1], bc.ctm[2], bc.ctm[3], bc.ctm[4], bc.ctm[5]);
    st.setFont(font, 10);
    st.setCharSpace(bc.charSpace);
    st.setTextMat(bc.tm[0], bc.tm[1], bc.tm[2], bc.tm[3], bc.tm[4], bc.tm[5]);
    st.textMoveTo(0, 0);
    double riseX, riseY;
    st.textTransformDelta(0, bc.rise, &riseX, &riseY);
    std::vector<TextGlyph> glyphs;
    for (size_t i = 0; i < bc.advances.size(); ++i) {
      TextGlyph g;
      g.curX = st.getCurX();
      g.curY = st.getCurY();
      st.textTransformDelta(bc.advances[i], 0, &g.dx, &g.dy);
      g.c = (Guchar)(bc.ligatures && i % 2 ? 1 : 'a' + i % 26);
      glyphs.push_back(g);
      st.textShift(bc.advances[i]);
    }
    TextPage page(gFalse, gFalse);
    st.textMoveTo(0, 0);
    page.beginString(&st, nullptr, gFalse);
    for (size_t i = 0; i < glyphs.size();) {
      const TextGlyph &g = glyphs[i];
      if (batched) {
        int n = (int)std::min(glyphs.size() - i, (size_t)bc.batch);
        page.addChars(&st, &glyphs[i], n, riseX, riseY);
        i += n;
      } else {
        st.setCurPos(g.curX, g.curY);
        page.addChar(&st, g.curX + riseX, g.curY + riseY, g.dx, g.dy, g.c);
        ++i;
      }
    }
    page.endString();
    return runs(page);
  }
};
TEST_P(TextPageBatchTest, AddCharsMakesTheRunsOfAddChar) {
  EXPECT_EQ(showAll(gTrue), showAll(gFalse));
}
INSTANTIATE_TEST_SUITE_P(Table, TextPageBatchTest, testing::ValuesIn(batchCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(TextPageTest, CharacterSpacingIsLeftOutOfTheWidth) {
  // Each letter is 5 wide and followed by the character spacing: 2 units
  // exceed a tenth of the line height and become word gaps, 1 unit does not.
  TextPage spaced(gFalse, gFalse);
  state->setCharSpace(2);
  show(spaced, 100, 700, "abc");
  EXPECT_EQ(dump(spaced), "a b c\n");
  TextPage tight(gFalse, gFalse);
  state->setCharSpace(1);
  show(tight, 100, 700, "abc");
  EXPECT_EQ(dump(tight), "abc\n");
}

// Two lines; the second line's top lies distance line heights below the
// bottom of the first (line 1: baseline 92 in device space, bottom 95.5).
struct LineCase {
  const char *name;
  GBool raw;
  double distance;
  double secondX;
  const char *out;
};
static const LineCase lineCases[] = {
    {"OneAndAHalfGiveTwoBlankLines", gFalse, 1.5, 100, "ab\n\n\ncd\n"},
    {"OneAndFourTenthsGiveOne", gFalse, 1.4, 100, "ab\n\ncd\n"},
    {"TouchingLinesGiveNone", gFalse, 0, 100, "ab\ncd\n"},
    {"TenLineHeightsGiveTen", gFalse, 10, 100, "ab\n\n\n\n\n\n\n\n\n\n\ncd\n"},
    {"RawOrderGivesAtMostTwo", gTrue, 10, 100, "ab\n\n\ncd\n"},
    {"IndentsToColumn", gFalse, 0, 300, "ab\n      cd\n"},
    {"RawOrderNeverIndentsLineStart", gTrue, 0, 300, "ab\ncd\n"},
    {"PartialOverlapGivesProportionalColumn", gFalse, 0, 105, "ab\n cd\n"},
};
class TextPageLineTest : public TextPageTest, public testing::WithParamInterface<LineCase> {};
TEST_P(TextPageLineTest, WritesLines) {
  const LineCase &c = GetParam();
  TextPage page(gFalse, c.raw);
  show(page, 100, 700, "ab");
  double top2 = 95.5 + c.distance * lineHeight;
  show(page, c.secondX, 792 - (top2 + 9.5), "cd");
  EXPECT_EQ(dump(page), c.out);
}
INSTANTIATE_TEST_SUITE_P(Table, TextPageLineTest, testing::ValuesIn(lineCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Runs shown in an order other than the reading order.
struct OrderCase {
  const char *name;
  GBool raw;
  const char *out;
};

TEST_F(TextPageTest, LowerLineShownFirstIsSortedUnlessRaw) {
  static const OrderCase cases[] = {
      {"Sorted", gFalse, "ab\n\n\n\n\n\n\n\ncd\n"},
      {"Raw", gTrue, "cd\nab\n"},
  };
  for (const OrderCase &c : cases) {
    TextPage page(gFalse, c.raw);
    show(page, 100, 600, "cd");
    show(page, 100, 700, "ab");
    EXPECT_EQ(dump(page), c.out) << c.name;
  }
}

TEST_F(TextPageTest, RightWordShownFirstIsSortedUnlessRaw) {
  // In raw order the successor starts to the left of the run on the same
  // baseline, so it begins a new output line.
  static const OrderCase cases[] = {
      {"Sorted", gFalse, "ab    cd\n"},
      {"Raw", gTrue, "cd\nab\n"},
  };
  for (const OrderCase &c : cases) {
    TextPage page(gFalse, c.raw);
    show(page, 200, 700, "cd");
    show(page, 100, 700, "ab");
    EXPECT_EQ(dump(page), c.out) << c.name;
  }
}

TEST_F(TextPageTest, CoalesceSwallowsSeveralRuns) {
  TextPage page(gFalse, gFalse);
  show(page, 100, 700, "ab");
  show(page, 110.5, 700, "cd");
  show(page, 123.5, 700, "ef");
  show(page, 133.6, 700, "gh");
  page.coalesce();
  ASSERT_EQ(countRuns(page), 1);
  TextString *s = page.getFirstYX();
  EXPECT_EQ(std::string(s->getText()->getCString()), "abcd efgh");
  // The inserted space has the next run's left edge as its right edge, and
  // the merged array holds exactly one entry per byte.
  EXPECT_DOUBLE_EQ(s->getCharRight(4), 123.5);
  EXPECT_DOUBLE_EQ(s->getCharRight(8), 143.6);
  EXPECT_DOUBLE_EQ(s->getRight(), 143.6);
}

TEST_F(TextPageTest, EqualLeftAndTopKeepReadingOrderLeftToRight) {
  TextPage page(gFalse, gFalse);
  show(page, 100, 700, "abcdef");
  show(page, 100, 700, "gh");
  EXPECT_EQ(dump(page), "abcdef\ngh\n");
  TextString *first = page.getFirstXY();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->getNextXY(), nullptr);
  EXPECT_EQ(std::string(first->getText()->getCString()), "abcdef");
  EXPECT_EQ(std::string(first->getNextXY()->getText()->getCString()), "gh");
}

TEST_F(TextPageTest, TwoColumnsOfLines) {
  TextPage page(gFalse, gFalse);
  // Left column first, then the right one, as a typesetter would emit them.
  show(page, 100, 700, "left one");
  show(page, 100, 687, "left two");
  show(page, 300, 700, "right one");
  show(page, 300, 687, "right two");
  EXPECT_EQ(dump(page), "left one    right one\nleft two    right two\n");
}

// The reading layout: columns one after another, full-width lines where
// they stand, a blank line between blocks, lines inside a block as in the
// physical layout.
TEST_F(TextPageTest, ReadingLayoutWritesColumnsOneAfterAnother) {
  TextPage page(textEncodingLatin1, gFalse, textLayoutReading);
  show(page, 150, 740, "a title across both columns of the page");
  const char *left[] = {"the left column starts here and", "goes on down the page for a few",
                        "lines of text to the end."};
  const char *right[] = {"the right column comes after it", "and ends the text of this page of",
                         "text, as it should."};
  // Drawn line by line across the page, as many producers do.
  for (int i = 0; i < 3; ++i) {
    show(page, 100, 700 - 12 * i, left[i]);
    show(page, 300, 700 - 12 * i, right[i]);
  }
  EXPECT_EQ(dump(page),
            "a title across both columns of the page\n\n"
            "the left column starts here and\ngoes on down the page for a few\n"
            "lines of text to the end.\n\n"
            "the right column comes after it\nand ends the text of this page of\n"
            "text, as it should.\n");
}

TEST_F(TextPageTest, ReadingLayoutJoinsWordsOfALineAsThePhysicalOne) {
  // Gaps of 0.05, 0.2, 0.7 and 1.5 line heights between words of one line.
  for (TextLayout layout : {textLayoutPhysical, textLayoutReading}) {
    TextPage page(textEncodingLatin1, gFalse, layout);
    show(page, 100, 700, "aa");
    show(page, 110 + 0.05 * lineHeight, 700, "bb");
    show(page, 120 + 0.25 * lineHeight, 700, "cc");
    show(page, 130 + 0.95 * lineHeight, 700, "dd");
    show(page, 140 + 2.45 * lineHeight, 700, "ee");
    EXPECT_EQ(dump(page), "aabb cc dd    ee\n") << layout;
  }
}

TEST_F(TextPageTest, ReadingLayoutSetsVerticalTextAsideInItsOwnBlock) {
  TextPage page(textEncodingLatin1, gFalse, textLayoutReading);
  show(page, 100, 700, "first line");
  // Characters going down the page, between the two lines.
  page.beginString(state, nullptr, gFalse);
  for (int i = 0; i < 3; ++i) {
    page.addChar(state, 400, 700 - 10 * i, 0, -10, (Guchar)('x' + i));
  }
  page.endString();
  show(page, 100, 688, "second line");
  EXPECT_EQ(dump(page), "first line\nsecond line\n\nxyz\n");
}

TEST_F(TextPageTest, ReadingLayoutOfRotatedPageIsThePhysicalOne) {
  // A page turned by a quarter: every string runs down the device page.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    std::string out[2];
    for (int k = 0; k < 2; ++k) {
      rng.seed(seed);
      TextPage page(textEncodingLatin1, gFalse, k ? textLayoutReading : textLayoutPhysical);
      for (int i = 0; i < 40; ++i) {
        double x = 100 + 13.0 * (rng() % 30) + (rng() % 3) * 3.1, y = 700 - 5.0 * (rng() % 100);
        state->setTextMat(1, 0, 0, 1, x, y);
        state->textMoveTo(0, 0);
        page.beginString(state, nullptr, gFalse);
        for (int j = 0; j < 1 + (int)(rng() % 6); ++j) {
          page.addChar(state, x + 0.01 * j, y - 6 * j, 0.01, -6, (Guchar)('a' + rng() % 26));
        }
        page.endString();
      }
      out[k] = dump(page);
    }
    ASSERT_EQ(out[1], out[0]) << "seed " << seed;
  }
}

TEST_F(TextPageTest, ReadingLayoutKeepsEveryCharacterOnRandomPages) {
  // Also pages with NaN and infinite positions, which are set aside.
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::string out[2];
    for (int k = 0; k < 2; ++k) {
      TextPage page(textEncodingLatin1, gFalse, k ? textLayoutReading : textLayoutPhysical);
      randomPage(page, seed, 1 + (int)(seed % 97) * (seed % 3 == 0 ? 4 : 1));
      if (seed % 10 == 0) {
        show(page, NAN, 700, "nan");
        show(page, 100, HUGE_VAL, "inf");
      }
      out[k] = dump(page);
      out[k].erase(std::remove_if(out[k].begin(), out[k].end(),
                                  [](char c) { return c == ' ' || c == '\n'; }),
                   out[k].end());
      std::sort(out[k].begin(), out[k].end());
      page.clear();
      EXPECT_EQ(countRuns(page), 0);
    }
    ASSERT_EQ(out[1], out[0]) << "seed " << seed;
  }
}

TEST_F(TextPageTest, RawOrderIsNotReadIntoBlocks) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::string out[2];
    for (int k = 0; k < 2; ++k) {
      TextPage page(textEncodingLatin1, gTrue, k ? textLayoutReading : textLayoutPhysical);
      randomPage(page, seed, 50);
      out[k] = dump(page);
    }
    ASSERT_EQ(out[1], out[0]) << "seed " << seed;
  }
}

TEST_F(TextPageTest, ClearDropsOpenRunAndList) {
  TextPage page(gFalse, gFalse);
  show(page, 100, 700, "ab");
  state->setTextMat(1, 0, 0, 1, 100, 600);
  state->textMoveTo(0, 0);
  page.beginString(state, nullptr, gFalse);
  page.addChar(state, 100, 600, 5, 0, 'x');
  page.clear();
  EXPECT_EQ(page.getFirstYX(), nullptr);
  show(page, 100, 700, "cd");
  EXPECT_EQ(dump(page), "cd\n");
}

TEST_F(TextPageTest, ZeroFontSizeStaysBounded) {
  // A zero line height makes the blank-line count infinite; the output
  // stays small.
  TextPage page(gFalse, gFalse);
  show(page, 100, 700, "ab", 0, 5, 0);
  show(page, 100, 600, "cd", 0, 5, 0);
  std::string out = dump(page);
  EXPECT_EQ(out.substr(0, 3), "ab\n");
  EXPECT_EQ(out.substr(out.size() - 3), "cd\n");
  EXPECT_LE(out.size(), 2000u);
}

// The left-to-right order and columns of a page, as text.
static std::string layoutOf(TextPage &page, GBool pairwise) {
  page.layoutColumns(pairwise);
  std::string out;
  for (TextString *s = page.getFirstXY(); s; s = s->getNextXY()) {
    char buf[64];
    snprintf(buf, sizeof(buf), "%p:%d ", (void *)s, s->getColumn());
    out += buf;
  }
  return out;
}

// dump's third pass as a direct walk over the reading order (every line end
// walks the runs that follow closely), written against the getters.
static std::string linesOf(TextPage &page, GBool rawOrder) {
  std::string out;
  TextString *s = page.getFirstYX();
  if (!s) return out;
  int pos = 0;
  double lineBottom = s->getBottom();
  while (1) {
    if (rawOrder && pos == 0) {
      pos = s->getColumn();
    } else {
      for (; pos < s->getColumn(); ++pos) out += ' ';
    }
    out.append(s->getText()->getCString(), s->getText()->getLength());
    pos += s->getNumChars();
    lineBottom = std::max(lineBottom, s->getBottom());
    TextString *n = s->getNextYX();
    if (n && !(rawOrder && s->getTop() > n->getBottom()) &&
        n->getTop() < 0.2 * s->getTop() + 0.8 * s->getBottom() && s->getRight() <= n->getLeft()) {
      s = n;
      continue;
    }
    out += '\n';
    if (!n) break;
    double nextTop = n->getTop();
    for (TextString *m = n; m->getNextYX(); m = m->getNextYX()) {
      TextString *m2 = m->getNextYX();
      if (!(m->getBottom() > m2->getTop() && m->getRight() <= m2->getLeft())) break;
      if (m2->getTop() < nextTop) nextTop = m2->getTop();
    }
    double q = (nextTop - lineBottom) / (s->getBottom() - s->getTop()) + 0.5;
    int b = 0;
    if (q >= 1) b = q < 1000 ? (int)q : 1000;
    if (rawOrder && b > 2) b = 2;
    out.append(b, '\n');
    pos = 0;
    lineBottom = n->getBottom();
    s = n;
  }
  return out;
}

TEST_F(TextPageTest, SortedLayoutMatchesPairwiseOnRandomPages) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    for (GBool raw : {gFalse, gTrue}) {
      TextPage page(gFalse, raw);
      randomPage(page, seed, 1 + (int)(seed % 97) * (seed % 3 == 0 ? 4 : 1));
      page.coalesce();
      std::string pairwise = layoutOf(page, gTrue);
      std::string lines = linesOf(page, raw);
      ASSERT_EQ(layoutOf(page, gFalse), pairwise) << "seed " << seed << " raw " << raw;
      FILE *f = tmpfile();
      page.dump(f);
      std::string out;
      rewind(f);
      for (int c; (c = fgetc(f)) != EOF;) out += (char)c;
      fclose(f);
      ASSERT_EQ(out, lines) << "seed " << seed << " raw " << raw;
    }
  }
}

TEST_F(TextPageTest, SortedLayoutMatchesPairwiseOnLongOverlappingRuns) {
  // Long runs whose left edges step by fractions of a character, so that
  // each starts inside many earlier ones and the share of their bytes to
  // its left changes from run to run.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    TextPage page(gFalse, gFalse);
    for (int i = 0; i < 150; ++i) {
      std::string s(1 + rng() % 60, 'a' + (char)(rng() % 26));
      show(page, 100 + (rng() % 4000) / 13.0, 700 - 13.0 * (rng() % 50), s, 0,
             0.5 + (rng() % 100) / 10.0);
    }
    page.coalesce();
    std::string pairwise = layoutOf(page, gTrue);
    ASSERT_EQ(layoutOf(page, gFalse), pairwise) << "seed " << seed;
  }
}

TEST_F(TextPageTest, TwoHundredThousandRunsComeOutWhole) {
  // 2,000 lines of 100 characters, each character placed on its own.
  TextPage page(gFalse, gFalse);
  const int lines = 2000, perLine = 100;
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < perLine; ++i) {
      show(page, 100 + 5 * i, 700 - 13 * l, std::string(1, (char)('a' + l % 26)));
    }
  }
  std::string out = dump(page);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), lines);
  for (int l = 0; l < lines; l += 97) {
    EXPECT_EQ(std::count(out.begin(), out.end(), (char)('a' + l % 26)),
              perLine * (lines / 26 + (l % 26 < lines % 26)));
  }
}

TEST_F(TextPageTest, LongListsPlaceRunsAsAWalkFromTheHead) {
  // Pages long enough to be searched through the block index: every run
  // lands where the cursors, or else a walk from the head of the list, put
  // it.
  static const double sizes[] = {10, 10, 12, 5, 20};
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::mt19937 rng(seed);
    TextPage page(gFalse, gFalse);
    std::vector<Box> shown;
    for (int i = 0; i < 5000; ++i) {
      // Mostly in order, line by line, with runs out of order among them.
      bool inOrder = rng() % 3 != 0;
      double x = inOrder ? 100 + 5 * (i % 90) : 100 + 5 * (rng() % 90);
      double y = 700 - 6.5 * (inOrder ? (i / 90) % 100 : rng() % 100);
      std::string s(1 + rng() % 4, (char)('a' + rng() % 26));
      double size = sizes[rng() % 5];
      show(page, x, y, s, 0, 5, size);
      shown.push_back(boxOf(x, y, s, size));
    }
    EXPECT_TRUE(listReads(page, shown, placedOrder(shown))) << "seed " << seed;
  }
}

TEST_F(TextPageTest, ListAskedForWhileRunsArePlacedIsTheListSoFar) {
  // Runs in random order, placed through the index, which links them into
  // the list only when the list is asked for: the list read between two runs
  // holds the runs so far as the cursors, or else a walk from the head, put
  // them, and reading it changes no later place.
  std::mt19937 rng(11);
  TextPage page(gFalse, gFalse);
  std::vector<Box> shown;
  static const int askAt[] = {2100, 2101, 3000, 4500, 6000};
  int i = 0;
  for (int n : askAt) {
    for (; i < n; ++i) {
      double x = 100 + 5 * (rng() % 90), y = 700 - 6.5 * (rng() % 100);
      std::string s(1 + rng() % 3, (char)('a' + rng() % 26));
      show(page, x, y, s);
      shown.push_back(boxOf(x, y, s, 10));
    }
    EXPECT_TRUE(listReads(page, shown, placedOrder(shown))) << "after " << n;
  }
}

TEST_F(TextPageTest, RightToLeftLinesArePlacedWhole) {
  // Lines written right to left, a unit apart: each character goes before
  // the one shown just before it, which the cursors cannot see, so each is
  // searched for; the index finds every place within the page's budget.
  ErrorCapture errors;
  TextPage page(gFalse, gFalse);
  const int lines = 200, perLine = 100;
  for (int l = 0; l < lines; ++l) {
    for (int i = perLine - 1; i >= 0; --i) {
      show(page, 100 + 6 * i, 700 - 13 * l, "x");
    }
  }
  std::string line = std::string(perLine, 'x') + "\n";
  std::string expected;
  for (int l = 0; l < lines; ++l) {
    expected += line;
  }
  EXPECT_EQ(dump(page), expected);
  EXPECT_EQ(errors.messages(), std::vector<std::string>{});
}

TEST_F(TextPageTest, OutOfOrderRunsPastTheSearchBudgetAreKeptAndReportedOnce) {
  // Runs that the index cannot pass over: pairs of a tall run at the left
  // edge (reaching below the lines that follow) and a small run far right
  // above them, so every block and group holds a run low enough and one far
  // enough right, but none that a later character goes before. Then lines
  // written right to left below the small runs: each character is searched
  // for through all the pairs. Past the page's budget the rest are
  // appended; all text is kept and the budget is reported once.
  ErrorCapture errors;
  TextPage page(gFalse, gFalse);
  const int pairs = 15000, lines = 22, perLine = 134;
  for (int k = 0; k < pairs; ++k) {
    show(page, 0, 56, "T", 0, 5, 400);
    show(page, 1000, 412, "F");
  }
  for (int l = 0; l < lines; ++l) {
    for (int i = perLine - 1; i >= 0; --i) {
      show(page, 100 + 6 * i, 392 - 13 * l, "x");
    }
  }
  std::string out = dump(page);
  EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), lines * perLine);
  EXPECT_EQ(std::count(out.begin(), out.end(), 'T'), pairs);
  EXPECT_EQ(errors.messages(),
            std::vector<std::string>{"Too many text runs out of order on the page; "
                                     "later ones are kept in content stream order"});
  // The lines placed before the budget ran out read as lines.
  size_t at = out.find(std::string(perLine, 'x'));
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(out[at + perLine], 'x');
}

TEST_F(TextPageTest, ManyFontsInTurnEachConvertWithTheirOwnNames) {
  // More fonts than the page keeps conversions for, each naming code 1
  // differently, shown in turn on several pages: every character comes out
  // as its own font names it.
  static const char *const names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
  std::vector<GfxFont *> fonts;
  for (int i = 0; i < 70; ++i) {
    fonts.push_back(makeTestFont({{1, names[i % 10]}}));
  }
  GfxFont *saved = font;
  TextPage page(gFalse, gFalse);
  for (int pass = 0; pass < 3; ++pass) {
    page.clear();
    std::string expected;
    for (int i = 0; i < 70; ++i) {
      int f = (i * 37 + pass * 11) % 70;
      font = fonts[f];
      show(page, 100, 700 - 13 * i, "\x01");
      expected += std::string(names[f % 10]) + "\n";
    }
    EXPECT_EQ(dump(page), expected) << "pass " << pass;
  }
  font = saved;
  for (GfxFont *f : fonts) delete f;
}

TEST_F(TextPageTest, RunsReusedFromEarlierPagesStartEmpty) {
  // A page of many runs, then a smaller one: the second reads as it does
  // on a fresh page.
  TextPage page(gFalse, gFalse);
  for (int i = 0; i < 300; ++i) {
    show(page, 100 + 7 * (i % 40), 700 - 13 * (i / 40), "xyzzy");
  }
  dump(page);
  page.clear();
  TextPage fresh(gFalse, gFalse);
  for (TextPage *p : {&page, &fresh}) {
    show(*p, 100, 700, "ab");
    show(*p, 300, 700, "cd");
    show(*p, 100, 687, "ef");
  }
  EXPECT_EQ(dump(page), dump(fresh));
  EXPECT_EQ(dump(fresh), "ab    cd\nef\n");
}

TEST_F(TextPageTest, PagesOfEveryKindInTurnReadAsOnAFreshPage) {
  // One page object through pages that use fewer or more runs than it keeps
  // for later pages (4096) or than its heap chunks hold (16384, then
  // regions of 16384), hold long runs (buffers past what is kept) or end
  // with runs still open and links not yet set: each page reads as the
  // same page does on a fresh object.
  struct PageKind {
    const char *name;
    int runs;      // random runs (randomPage), or
    int longRuns;  // lines of 5000 characters
    bool abandon;  // cleared before it is written, inside a string
  };
  static const PageKind kinds[] = {
      {"Small", 12, 0, false},          {"PastTheKeptRuns", 9000, 0, false},
      {"LongRuns", 0, 6, false},        {"WithinTheKeptRuns", 3000, 0, false},
      {"Abandoned", 9000, 2, true},     {"SmallAfterAbandoned", 12, 0, false},
      {"PastTheKeptRunsAgain", 9000, 0, false},
      {"InTheRegions", 17000, 2, false},  {"AbandonedPastTwoRegions", 34000, 2, true},
      {"InTheRegionsAgain", 17000, 0, false},
  };
  auto fill = [&](TextPage &page, const PageKind &k, unsigned seed) {
    randomPage(page, seed, k.runs);
    for (int i = 0; i < k.longRuns; ++i) {
      show(page, 100, 700 - 13 * i, std::string(5000, (char)('a' + i)));
    }
  };
  TextPage page(gFalse, gFalse);
  unsigned seed = 40;
  for (const PageKind &k : kinds) {
    page.clear();
    fill(page, k, ++seed);
    if (k.abandon) {
      page.beginString(state, nullptr, gFalse);
      page.addChar(state, 0, 0, 5, 0, 'z');
      continue;
    }
    TextPage fresh(gFalse, gFalse);
    fill(fresh, k, seed);
    EXPECT_EQ(dump(page), dump(fresh)) << k.name;
  }
}

TEST_F(TextPageTest, StaircaseColumnsStayBounded) {
  // Each run stands right of and below the one before, so each column would
  // be 5 more than the last; the column stops at 4096.
  TextPage page(gFalse, gFalse);
  for (int i = 0; i < 1000; ++i) {
    show(page, 100 + 5 * i, 700 - 13 * i, "a");
  }
  dump(page);
  int maxCol = 0;
  for (TextString *s = page.getFirstXY(); s; s = s->getNextXY()) {
    maxCol = std::max(maxCol, s->getColumn());
  }
  EXPECT_EQ(page.getFirstYX()->getNextYX()->getColumn(), 5);
  EXPECT_EQ(maxCol, 4096);
}

}  // namespace
