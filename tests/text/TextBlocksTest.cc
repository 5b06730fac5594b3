// TextBlocks: the order of blocks on pages laid out in bands, columns,
// tables and figures. Lines are 13 units high (a font size of 10), lines of
// one paragraph 12 apart, so their boxes overlap; a character is 5 wide.
#include "TextBlocks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A page being drawn: lines get numbers in the order they are added, which
// is the index of their box.
struct Page {
  std::vector<TextBox> boxes;

  int line(double x, double y, double width) {
    boxes.push_back({x, x + width, y, y + 13, (int)(width / 5)});
    return (int)boxes.size() - 1;
  }
  // n lines of a paragraph from y down, each width wide; returns the
  // numbers of its lines.
  std::vector<int> para(double x, double y, double width, int n) {
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) {
      ids.push_back(line(x, y + 12 * i, width));
    }
    return ids;
  }
};

// Lines of columns drawn side by side, as a producer draws them line by line
// across the page: two columns' lines in turn.
static void sideBySide(Page &p, double y, int n, std::vector<int> &left, std::vector<int> &right,
                       double leftX = 50, double rightX = 270, double width = 200) {
  for (int i = 0; i < n; ++i) {
    left.push_back(p.line(leftX, y + 12 * i, width));
    right.push_back(p.line(rightX, y + 12 * i, width));
  }
}

struct BlockCase {
  const char *name;
  Page page;
  std::vector<std::vector<int>> blocks;
};

static std::vector<BlockCase> blockCases() {
  std::vector<BlockCase> cases;
  {
    // Paragraphs of one column, the second half a line height below the
    // first: two blocks.
    BlockCase c{"ParagraphsApartAreBlocks", {}, {}};
    c.blocks.push_back(c.page.para(50, 100, 400, 3));
    c.blocks.push_back(c.page.para(50, 157, 400, 2));
    cases.push_back(c);
  }
  {
    // Paragraphs closer than half a line height: one block.
    BlockCase c{"CloseParagraphsAreOneBlock", {}, {}};
    std::vector<int> a = c.page.para(50, 100, 400, 3);
    std::vector<int> b = c.page.para(50, 141, 400, 2);
    a.insert(a.end(), b.begin(), b.end());
    c.blocks.push_back(a);
    cases.push_back(c);
  }
  {
    BlockCase c{"TwoColumnsLeftThenRight", {}, {}};
    std::vector<int> l, r;
    sideBySide(c.page, 100, 6, l, r);
    c.blocks = {l, r};
    cases.push_back(c);
  }
  {
    // Lines of the two columns on baselines of their own, a narrow gutter.
    BlockCase c{"ColumnsWithOffsetBaselinesAndNarrowGutter", {}, {}};
    std::vector<int> l = c.page.para(50, 100, 200, 6);
    std::vector<int> r = c.page.para(257, 105, 200, 7);
    c.blocks = {l, r};
    cases.push_back(c);
  }
  {
    // Title across the page, two columns, a caption across both, two more.
    BlockCase c{"TitleAndCaptionAcrossColumns", {}, {}};
    int title = c.page.line(150, 40, 200);
    std::vector<int> ul, ur, ll, lr;
    sideBySide(c.page, 80, 5, ul, ur);
    int caption = c.page.line(100, 160, 300);
    sideBySide(c.page, 200, 4, ll, lr);
    c.blocks = {{title}, ul, ur, {caption}, ll, lr};
    cases.push_back(c);
  }
  {
    // A figure without text across the page: what is below it comes after
    // everything above it.
    BlockCase c{"FigureAcrossColumnsSplitsThem", {}, {}};
    std::vector<int> ul, ur, ll, lr;
    sideBySide(c.page, 80, 5, ul, ur);
    sideBySide(c.page, 250, 4, ll, lr);
    c.blocks = {ul, ur, ll, lr};
    cases.push_back(c);
  }
  {
    BlockCase c{"ThreeColumns", {}, {}};
    std::vector<int> a, b, d;
    for (int i = 0; i < 6; ++i) {
      a.push_back(c.page.line(50, 100 + 12 * i, 150));
      b.push_back(c.page.line(215, 100 + 12 * i, 150));
      if (i < 4) {
        d.push_back(c.page.line(380, 100 + 12 * i, 150));
      }
    }
    c.blocks = {a, b, d};
    cases.push_back(c);
  }
  {
    // The left column starts with a heading and ends early.
    BlockCase c{"ShortHeadingAndShortColumnStayInTheirColumn", {}, {}};
    std::vector<int> l{c.page.line(50, 86, 60)};
    std::vector<int> r;
    sideBySide(c.page, 100, 4, l, r);
    r.push_back(c.page.line(270, 148, 200));
    r.push_back(c.page.line(270, 160, 150));
    c.blocks = {l, r};
    cases.push_back(c);
  }
  {
    // A title of larger type, centred above three columns, fits between
    // their gutters; it still comes first.
    BlockCase c{"LargerTitleBetweenGuttersComesFirst", {}, {}};
    c.page.boxes.push_back({240, 340, 60, 81, 20});
    std::vector<int> a, b, d;
    for (int i = 0; i < 4; ++i) {
      a.push_back(c.page.line(50, 100 + 12 * i, 150));
      b.push_back(c.page.line(215, 100 + 12 * i, 150));
      d.push_back(c.page.line(380, 100 + 12 * i, 150));
    }
    c.blocks = {{0}, a, b, d};
    cases.push_back(c);
  }
  {
    // A line centred above three columns, between their gutters.
    BlockCase c{"CentredLineBetweenGuttersComesFirst", {}, {}};
    int authors = c.page.line(250, 80, 80);
    std::vector<int> a, b, d;
    for (int i = 0; i < 4; ++i) {
      a.push_back(c.page.line(50, 100 + 12 * i, 150));
      b.push_back(c.page.line(215, 100 + 12 * i, 150));
      d.push_back(c.page.line(380, 100 + 12 * i, 150));
    }
    c.blocks = {{authors}, a, b, d};
    cases.push_back(c);
  }
  {
    // A heading of larger type in the left column, beside the white space
    // under the end of the right column, stays in the left column.
    BlockCase c{"HeadingBesideWhiteSpaceStaysInItsColumn", {}, {}};
    std::vector<int> l, r;
    sideBySide(c.page, 100, 4, l, r);
    c.page.boxes.push_back({50, 170, 160, 180, 24});
    std::vector<int> rest{(int)c.page.boxes.size() - 1};
    for (int i = 0; i < 3; ++i) {
      rest.push_back(c.page.line(50, 185 + 12 * i, 200));
    }
    c.blocks = {l, rest, r};
    cases.push_back(c);
  }
  {
    // Rows of a table of short cells stay together.
    BlockCase c{"TableOfShortCellsIsOneBlock", {}, {}};
    std::vector<int> all;
    for (int row = 0; row < 5; ++row) {
      for (int col = 0; col < 4; ++col) {
        all.push_back(c.page.line(50 + 100 * col, 100 + 14 * row, col == 0 ? 60 : 25));
      }
    }
    c.blocks = {all};
    cases.push_back(c);
  }
  {
    // Numbers down the margin beside a column of text are no column.
    BlockCase c{"LineNumbersBesideTextAreOneBlock", {}, {}};
    std::vector<int> all;
    for (int i = 0; i < 6; ++i) {
      all.push_back(c.page.line(20, 100 + 12 * i, 10));
      all.push_back(c.page.line(50, 100 + 12 * i, 400));
    }
    c.blocks = {all};
    cases.push_back(c);
  }
  {
    // One line with a wide gap is not two columns.
    BlockCase c{"OneLineWithWideGapIsOneBlock", {}, {}};
    int a = c.page.line(50, 100, 200);
    int b = c.page.line(260, 100, 200);
    c.blocks = {{a, b}};
    cases.push_back(c);
  }
  {
    // A page number that sits in the gutter below the columns.
    BlockCase c{"FooterInTheGutterFollowsTheColumns", {}, {}};
    std::vector<int> l, r;
    sideBySide(c.page, 100, 5, l, r, 50, 300);
    int footer = c.page.line(262, 700, 20);
    c.blocks = {l, r, {footer}};
    cases.push_back(c);
  }
  {
    BlockCase c{"EmptyPage", {}, {}};
    cases.push_back(c);
  }
  {
    // Text of no height has no white space to cut at: one block.
    BlockCase c{"NoHeightIsOneBlock", {}, {}};
    c.page.boxes = {{50, 100, 10, 10, 5}, {300, 350, 10, 10, 5}, {50, 100, 30, 30, 5}};
    c.blocks = {{0, 1, 2}};
    cases.push_back(c);
  }
  return cases;
}

class TextBlocksTest : public testing::TestWithParam<BlockCase> {};

TEST_P(TextBlocksTest, OrdersBlocks) {
  TextBlocks blocks(GetParam().page.boxes);
  EXPECT_EQ(blocks.getBlocks(), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(Table, TextBlocksTest, testing::ValuesIn(blockCases()),
                         [](const auto &i) { return std::string(i.param.name); });

// Every box lands in exactly one block, whatever the page.
TEST(TextBlocks, RandomPagesKeepEveryBoxOnce) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    std::vector<TextBox> boxes;
    int n = 1 + (int)(rng() % 300);
    for (int i = 0; i < n; ++i) {
      double x = 5.0 * (rng() % 100), y = 6.0 * (rng() % 100);
      double w = 5.0 * (rng() % 60), h = (double)(rng() % 20);
      boxes.push_back({x, x + w, y, y + h, (int)(w / 5)});
    }
    TextBlocks blocks(boxes);
    std::vector<int> seen(n, 0);
    for (const std::vector<int> &b : blocks.getBlocks()) {
      EXPECT_FALSE(b.empty());
      for (size_t k = 0; k < b.size(); ++k) {
        ASSERT_GE(b[k], 0);
        ASSERT_LT(b[k], n);
        ++seen[b[k]];
        if (k > 0) {
          EXPECT_LT(b[k - 1], b[k]);
        }
      }
    }
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(seen[i], 1) << "seed " << seed << " box " << i;
    }
  }
}

// Columns nested in columns, past the cut depth: each level is a column
// of two lines beside a region headed by a line across it, holding the next
// level. Every box is kept, the levels past the bound in one block.
TEST(TextBlocks, DeepNestingStaysBounded) {
  std::vector<TextBox> boxes;
  const int levels = 30;
  double x = 0, width = 1099511627776.0;  // 2^40
  double y = 0;
  for (int level = 0; level < levels; ++level) {
    for (int i = 0; i < 2; ++i) {
      boxes.push_back({x, x + 0.45 * width, y + 12 * i, y + 12 * i + 13, 0});
    }
    x += 0.5 * width;
    width *= 0.5;
    // The heading outweighs everything below it, so its region reads as a
    // column of text.
    boxes.push_back({x, x + width, y, y + 13, 1 << (levels - level)});
    y += 14;
  }
  TextBlocks blocks(boxes);
  size_t total = 0;
  for (const std::vector<int> &b : blocks.getBlocks()) {
    total += b.size();
  }
  EXPECT_EQ(total, boxes.size());
  // Two blocks per level cut (its column and its heading) down to the
  // bound, then one for the rest.
  EXPECT_GT(blocks.getBlocks().size(), 20u);
  EXPECT_LT(blocks.getBlocks().size(), (size_t)(2 * levels));
}

}  // namespace
