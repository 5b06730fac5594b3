// TextBlocks: bands, gutters and columns of a page's lines, in reading
// order. Every step sorts or walks the boxes of one region, and regions nest
// at most maxCutDepth deep, so the work is O(n log n) in the boxes.
#include "TextBlocks.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

// Regions are cut at most 16 levels deep (a page, its columns, their bands,
// their columns, ...): real pages nest a few levels, and the bound keeps the
// recursion and the work per box bounded on any page. A region at the
// bound is one block.
static const int maxCutDepth = 16;

// A band with more than 8 gutters is a table or a scatter of words, not
// columns of text: it stays one block, which also bounds the passes that
// test its columns.
static const int maxGutters = 8;

namespace {

// The x spans covered by a set of boxes, with the number of gaps of at least
// minGap between neighbouring spans. Inserting merges spans in O(log n)
// amortised.
class SpanSet {
public:
  explicit SpanSet(double minGapA) : minGap(minGapA), wideGaps(0) {}

  void clear() {
    spans.clear();
    wideGaps = 0;
  }

  void insert(double l, double r) {
    auto first = spans.lower_bound(l);
    if (first != spans.begin()) {
      auto p = std::prev(first);
      if (p->second >= l) {
        first = p;
      }
    }
    auto last = first;
    double nl = l, nr = r;
    while (last != spans.end() && last->first <= r) {
      nl = std::min(nl, last->first);
      nr = std::max(nr, last->second);
      ++last;
    }
    // The neighbour pairs from the span before the merged ones to the span
    // after them are replaced.
    auto pred = first == spans.begin() ? spans.end() : std::prev(first);
    auto prevIt = pred;
    for (auto it = first; it != last; ++it) {
      if (prevIt != spans.end()) {
        wideGaps -= isWide(prevIt, it);
      }
      prevIt = it;
    }
    if (prevIt != spans.end() && last != spans.end()) {
      wideGaps -= isWide(prevIt, last);
    }
    spans.erase(first, last);
    auto it = spans.emplace(nl, nr).first;
    if (pred != spans.end()) {
      wideGaps += isWide(pred, it);
    }
    if (last != spans.end()) {
      wideGaps += isWide(it, last);
    }
  }

  bool hasWideGap() const { return wideGaps > 0; }

private:
  typedef std::map<double, double>::iterator Iter;
  int isWide(Iter a, Iter b) const { return b->first - a->second >= minGap ? 1 : 0; }

  std::map<double, double> spans;  // left -> right
  double minGap;
  long long wideGaps;
};

}  // namespace

TextBlocks::TextBlocks(const std::vector<TextBox> &boxesA) : boxes(boxesA) {
  openBlock = -1;
  openBottom = openHeight = 0;
  lineHeight = minGap = minColumnWidth = 0;
  int n = (int)boxes.size();
  if (n == 0) {
    return;
  }
  std::vector<double> heights(n);
  for (int i = 0; i < n; ++i) {
    heights[i] = boxes[i].bottom - boxes[i].top;
  }
  std::nth_element(heights.begin(), heights.begin() + n / 2, heights.end());
  lineHeight = heights[n / 2];
  // Runs of one line are kept apart from half a line height on, so a
  // gutter is at least that wide. A column of text holds some 20
  // characters or more.
  minGap = 0.5 * lineHeight;
  minColumnWidth = 8 * lineHeight;
  std::vector<int> ids(n);
  for (int i = 0; i < n; ++i) {
    ids[i] = i;
  }
  if (!(lineHeight > 0 && lineHeight < HUGE_VAL)) {
    // Text of no height has no white space to cut at.
    blocks.push_back(ids);
    return;
  }
  cutRegion(ids, 0);
  for (std::vector<int> &b : blocks) {
    std::sort(b.begin(), b.end());
  }
}

void TextBlocks::cutRegion(std::vector<int> &ids, int depth) {
  openBlock = -1;
  if (depth >= maxCutDepth) {
    blocks.push_back(ids);
    return;
  }
  std::sort(ids.begin(), ids.end(), [this](int a, int b) {
    const TextBox &p = boxes[a], &q = boxes[b];
    if (p.top != q.top) {
      return p.top < q.top;
    }
    if (p.left != q.left) {
      return p.left < q.left;
    }
    return a < b;
  });
  // Slices: runs of boxes, top-down, without white space across the region
  // inside them. Consecutive slices join one band while the band's spans
  // keep a gutter between them and no white space of two line heights or
  // more crosses the region between them (as above and below a figure, or
  // above a page's footer): what stands below such white space is read
  // after everything above it. Text without a gutter (a title, a heading)
  // joins the columns below it only where it starts at the left edge of
  // one of them: a title or a line of authors centred between the gutters
  // of the text below comes before all of it.
  SpanSet spans(minGap);
  std::vector<int> band;
  double bandBottom = 0, bandLeft = 0;
  size_t i = 0;
  while (i < ids.size()) {
    size_t j = i;
    double bottom = boxes[ids[i]].bottom;
    for (++j; j < ids.size() && boxes[ids[j]].top < bottom; ++j) {
      bottom = std::max(bottom, boxes[ids[j]].bottom);
    }
    // Slice ids[i..j).
    bool hadGutter = spans.hasWideGap();
    for (size_t k = i; k < j; ++k) {
      spans.insert(boxes[ids[k]].left, boxes[ids[k]].right);
    }
    bool aligned = true;
    if (!band.empty() && !hadGutter && spans.hasWideGap()) {
      aligned = false;
      for (size_t k = i; k < j && !aligned; ++k) {
        aligned = fabs(boxes[ids[k]].left - bandLeft) <= lineHeight;
      }
    }
    if (!band.empty() && (!spans.hasWideGap() || !aligned ||
                          boxes[ids[i]].top - bandBottom >= 2 * lineHeight)) {
      // The band before the slice ends here.
      takeBand(band, depth);
      band.clear();
      spans.clear();
      for (size_t k = i; k < j; ++k) {
        spans.insert(boxes[ids[k]].left, boxes[ids[k]].right);
      }
    }
    if (band.empty()) {
      bandBottom = bottom;
      bandLeft = HUGE_VAL;
    }
    bandBottom = std::max(bandBottom, bottom);
    for (size_t k = i; k < j; ++k) {
      bandLeft = std::min(bandLeft, boxes[ids[k]].left);
    }
    band.insert(band.end(), ids.begin() + (long)i, ids.begin() + (long)j);
    i = j;
  }
  if (!band.empty()) {
    takeBand(band, depth);
  }
  openBlock = -1;
}

void TextBlocks::findGutters(std::vector<int> &ids, std::vector<double> &gapLeft,
                             std::vector<double> &gapRight) {
  std::sort(ids.begin(), ids.end(), [this](int a, int b) {
    const TextBox &p = boxes[a], &q = boxes[b];
    if (p.left != q.left) {
      return p.left < q.left;
    }
    return a < b;
  });
  gapLeft.clear();
  gapRight.clear();
  double right = boxes[ids[0]].right;
  for (size_t k = 1; k < ids.size(); ++k) {
    const TextBox &b = boxes[ids[k]];
    if (b.left - right >= minGap) {
      gapLeft.push_back(right);
      gapRight.push_back(b.left);
    }
    right = std::max(right, b.right);
  }
}

bool TextBlocks::isTextColumn(const std::vector<int> &ids, int from, int to) const {
  // Lines of a column of text mostly fill its width; the cells of a table
  // column, or its numbers, leave much of it empty or are narrow.
  if (to - from < 2) {
    return false;
  }
  double left = boxes[ids[from]].left, right = boxes[ids[from]].right;
  long long chars = 0;
  for (int k = from; k < to; ++k) {
    left = std::min(left, boxes[ids[k]].left);
    right = std::max(right, boxes[ids[k]].right);
    chars += boxes[ids[k]].chars;
  }
  double width = right - left;
  if (width < minColumnWidth) {
    return false;
  }
  long long filled = 0;
  for (int k = from; k < to; ++k) {
    if (boxes[ids[k]].right - boxes[ids[k]].left >= 0.6 * width) {
      filled += boxes[ids[k]].chars;
    }
  }
  return 2 * filled >= chars;
}

void TextBlocks::takeBand(std::vector<int> &ids, int depth) {
  std::vector<double> gapLeft, gapRight;
  findGutters(ids, gapLeft, gapRight);
  // ids are now sorted by left edge: column c holds the boxes between
  // gutter c - 1 and gutter c.
  std::vector<int> colStart;
  if (!gapLeft.empty() && (int)gapLeft.size() <= maxGutters) {
    while (!gapLeft.empty()) {
      colStart.assign(1, 0);
      size_t g = 0;
      for (size_t k = 0; k < ids.size() && g < gapLeft.size(); ++k) {
        if (boxes[ids[k]].left >= gapRight[g]) {
          colStart.push_back((int)k);
          ++g;
        }
      }
      colStart.push_back((int)ids.size());
      int cols = (int)colStart.size() - 1;
      int bad = -1;
      for (int c = 0; c < cols && bad < 0; ++c) {
        if (!isTextColumn(ids, colStart[c], colStart[c + 1])) {
          bad = c;
        }
      }
      if (bad < 0) {
        break;
      }
      // A part that is no column of text joins its neighbour across the
      // narrower of its gutters.
      int drop;
      if (bad == 0) {
        drop = 0;
      } else if (bad == cols - 1) {
        drop = bad - 1;
      } else {
        double wl = gapRight[bad - 1] - gapLeft[bad - 1];
        double wr = gapRight[bad] - gapLeft[bad];
        drop = wl <= wr ? bad - 1 : bad;
      }
      gapLeft.erase(gapLeft.begin() + drop);
      gapRight.erase(gapRight.begin() + drop);
    }
  } else {
    gapLeft.clear();
  }

  if (!gapLeft.empty()) {
    int cols = (int)colStart.size() - 1;
    for (int c = 0; c < cols; ++c) {
      std::vector<int> col(ids.begin() + colStart[c], ids.begin() + colStart[c + 1]);
      cutRegion(col, depth + 1);
    }
    openBlock = -1;
    return;
  }

  // A leaf: one block, or the end of the open one when it follows that
  // closely (less than half a line height below it, where the lines would
  // be written without a blank line between them).
  double top = boxes[ids[0]].top, bottom = boxes[ids[0]].bottom;
  double height = bottom - top;
  for (int id : ids) {
    const TextBox &b = boxes[id];
    top = std::min(top, b.top);
    if (b.bottom > bottom) {
      bottom = b.bottom;
      height = b.bottom - b.top;
    }
  }
  if (openBlock >= 0 && top - openBottom < 0.5 * openHeight) {
    blocks[openBlock].insert(blocks[openBlock].end(), ids.begin(), ids.end());
    if (bottom > openBottom) {
      openBottom = bottom;
      openHeight = height;
    }
    return;
  }
  blocks.push_back(ids);
  openBlock = (int)blocks.size() - 1;
  openBottom = bottom;
  openHeight = height;
}
