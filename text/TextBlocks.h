// TextBlocks: the reading layout's order of a page. The lines of text (boxes
// in device space, y growing downwards) are cut into bands at the white space
// that crosses the page, bands that share a gutter are joined, a joined band
// whose parts all read as columns of text is cut at its gutters and each
// column cut again the same way; what is left are blocks, which come band by
// band from the top and, within a band, column by column from the left.
#ifndef TEXTBLOCKS_H
#define TEXTBLOCKS_H

#include <vector>

// One line of text, or a piece of one: its box and its character count.
struct TextBox {
  double left, right;
  double top, bottom;
  int chars;
};

class TextBlocks {
public:
  // Orders boxes, which must have finite coordinates with left <= right
  // and top <= bottom.
  explicit TextBlocks(const std::vector<TextBox> &boxesA);

  // The blocks in reading order, each the indices of its boxes in ascending
  // order; every box is in exactly one block.
  const std::vector<std::vector<int>> &getBlocks() const { return blocks; }

private:
  // Cuts the region of boxes ids (a band or a column), depth cuts deep.
  void cutRegion(std::vector<int> &ids, int depth);
  // Handles one joined band of a region: cut into columns, or a leaf that
  // joins the region's open block when it follows it closely.
  void takeBand(std::vector<int> &ids, int depth);
  // The gutters of ids (sorted by left edge on return): the gaps of at least
  // minGap between the boxes' spans, as their x ranges.
  void findGutters(std::vector<int> &ids, std::vector<double> &gapLeft,
                   std::vector<double> &gapRight);
  // Whether the boxes ids[from..to) read as a column of text.
  bool isTextColumn(const std::vector<int> &ids, int from, int to) const;

  const std::vector<TextBox> &boxes;
  double lineHeight;      // the median height of the boxes
  double minGap;          // narrowest gutter
  double minColumnWidth;  // narrowest column of text
  std::vector<std::vector<int>> blocks;

  // The open block of the region being cut: the last leaf band, which the
  // next leaf band joins when the gap between them is small.
  int openBlock;
  double openBottom;
  double openHeight;
};

#endif
