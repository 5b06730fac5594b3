// TextPage: the page layout of the text device. It gathers the runs
// (TextString) of a page in reading order, merges the runs of each line and
// writes the page as lines of ISO Latin-1, 7-bit ASCII or EUC-JP text, or
// of UTF-8.
#ifndef TEXTPAGE_H
#define TEXTPAGE_H

#include <cstdio>
#include <vector>

#include "GString.h"
#include "GfxState.h"
#include "OutputDev.h"
#include "Params.h"
#include "TextConversion.h"
#include "TextString.h"
#include "gtypes.h"

//------------------------------------------------------------------------
// TextPage
//------------------------------------------------------------------------

// The reading-order index of a page: the list cut into blocks of
// consecutive runs, each with the box of every run (as placing tests it) in
// list order and the largest top, bottom and left among them (NaN left
// out), and groups of consecutive blocks with the largest values of their
// blocks. A run that goes before none of a block's or a group's runs is
// passed over by one test of the maxima.
struct TextRunBox {
  double top, bottom, left;
  TextString *run;
};

struct TextRunBlock {
  TextRunBox *runs;  // numRuns of them, in one of the page's slots (room for twice the block size)
  int numRuns;
  int start;  // where runs stands in its slot
  double maxTop, maxBottom, maxLeft;
};

struct TextRunGroup {
  double maxTop, maxBottom, maxLeft;
  int firstBlock;
  int numBlocks;
  int numRuns;  // in its blocks
};

// The runs of one page. Per page: clear(), then beginString / addChar or
// addChar16 / endString groups, then coalesce() and dump().
class TextPage {
public:
  TextPage(GBool useASCII7A, GBool rawOrderA);
  // A page whose text is written in encoding enc and laid out as layout
  // says (the reading layout applies only without rawOrder).
  TextPage(TextEncoding enc, GBool rawOrderA,
           TextLayout layout = textLayoutPhysical);
  ~TextPage();
  TextPage(const TextPage &) = delete;
  TextPage &operator=(const TextPage &) = delete;

  // Starts a run at the current text position; s is not used.
  void beginString(GfxState *state, GString *s, GBool hexNames);
  // Adds one character, in user space as the interpreter reports it; a gap
  // to the right wider than a tenth of the run's height splits the run.
  void addChar(GfxState *state, double x, double y, double dx, double dy,
               Guchar c);
  // Adds the next n characters of the string begun with beginString, each
  // at its position moved by (riseX, riseY): the same as addChar for each
  // of them with the state's text position at the character's.
  void addChars(GfxState *state, const TextGlyph *glyphs, int n, double riseX, double riseY);
  // code: as for TextString::addChar16.
  void addChar16(GfxState *state, double x, double y, double dx, double dy,
                 int c, GfxFontCharSet16 charSet, long long code = -1);
  // Finishes the current run and links it into reading order.
  void endString();
  // Merges neighbouring runs of one line; once per page, after the last run.
  void coalesce();
  // Writes the page's text to f: its lines where they stand, or, in the
  // reading layout, its blocks one after another.
  void dump(FILE *f);
  // dump's first two passes: the left-to-right list and every run's column.
  // pairwise: the direct forms, which compare every pair of runs (the
  // reference the faster sorted forms are tested against; also used for
  // pages with NaN coordinates, which have no total order).
  void layoutColumns(GBool pairwise);
  // Drops every run, the current one included.
  void clear();
  // Forgets the characters converted so far (otherwise they are kept per
  // font serial, across pages).
  void resetConversions();

  // Head of the reading-order list (runs linked by getNextYX).
  TextString *getFirstYX() const {
    if (linksPending) {
      linkRuns();
    }
    return firstYX;
  }
  // Head of the left-to-right list; valid between dump() and clear().
  TextString *getFirstXY() const { return firstXY; }

private:
  // Memory mapped for a page (2 MiB) or, where mapping fails, from the heap.
  struct RunRegion {
    void *start;
    GBool mapped;  // mapped (unmapped on release) or from the heap
  };
  // Slot k (of slotBytes) of the newest of regions; slot 0 starts a new
  // region.
  static void *regionSlot(std::vector<RunRegion> &regions, int k, size_t slotBytes);
  // Releases every region and empties the list.
  static void freeRegions(std::vector<RunRegion> &regions);

  // Whether run s goes before run p in reading order.
  static GBool goesBefore(const TextString *s, const TextString *p);
  // The same on a copy of p's box.
  static GBool goesBefore(const TextString *s, const TextRunBox &p);
  // Maps the origin and advance to device space, checks for a gap and makes
  // sure there is a current run; fills in the device values.
  void prepareChar(GfxState *state, double x, double y, double dx, double dy,
                   double *x1, double *y1, double *w, double *h);
  // A run from the page's storage, and back to it.
  TextString *newRun(GfxState *state, GBool hexNames) {
    return newRun(state, state->getCurX(), state->getCurY(), hexNames);
  }
  // The same at the text position (curX, curY).
  TextString *newRun(GfxState *state, double curX, double curY, GBool hexNames);
  void freeRun(TextString *s);
  // Room for the chunk of runChunkSize runs numbered chunk.
  TextString *newRunChunk(int chunk);
  // Whether s lies in the chunks of the run storage kept for later pages.
  GBool isKept(const TextString *s) const;
  // Gives up the buffers that s holds beyond its object (it stays a valid,
  // empty run).
  static void dropBuffers(TextString *s);
  // The reading-order index, made for long lists when a run has to be
  // searched for, and kept up to date as runs are linked in until the
  // page's search budget is spent.
  void buildRunIndex();
  // A slot for the boxes of a block, and an empty block in a new slot.
  TextRunBox *newBoxSlot();
  TextRunBlock newRunBlock();
  // Drops the index, linking the runs first if their links are pending.
  void dropRunIndex();
  // Sets every run's nextYX from the index's order.
  void linkRuns() const;
  // The first run of the list that s goes before (null: none) and the run
  // before it in *prev, as a walk from the head finds them, and the place
  // of s in the index (block, position), with the found run's box in *box;
  // counts its tests in searchSteps, or with walkCount the runs a walk from
  // the head passes.
  TextString *searchRunIndex(TextString *s, TextString **prev, int *block, int *pos,
                             TextRunBox *box, GBool walkCount);
  // Enters s at position pos of block.
  void addToRunIndex(int block, int pos, TextString *s);
  // Cuts the blocks into groups afresh from the group of block from on.
  void rebuildRunGroups(int from);
  void sortXYPairwise();
  void sortXY();
  void assignColumnsPairwise();
  void assignColumns();
  // Merges the runs of one line in the list that starts at head, where the
  // gap between two is below maxSpace times the height of the first; order,
  // if given, holds the list's first n runs in order (only fetched ahead).
  void coalesceList(TextString *head, double maxSpace, TextString *const *order = nullptr,
                    size_t n = 0);
  // dump's three passes over the list that starts at firstYX.
  void dumpLines(FILE *f);
  // The reading layout of dump (TextPageReading.cc).
  void dumpReading(FILE *f);

  GBool useASCII7;
  GBool useUTF8;  // layout counts characters instead of bytes
  GBool rawOrder;
  GBool readingOrder;  // reading layout: blocks column by column
  TextString *current;
  TextString *firstYX;
  TextString *firstXY;
  TextString *insertAfter;
  TextString *insertBefore;
  TextRunBox beforeBox;  // insertBefore's box, so that the cursor test need not fetch it
  TextString *lastYX;  // last run of the reading-order list
  long long searchSteps;  // tests made while searching for places
  int numRuns;            // runs kept on the page
  // The reading-order index (blocks, in list order, and their groups), and
  // where insertAfter stands in it.
  std::vector<TextRunBlock> blocks;
  std::vector<TextRunGroup> groups;
  int afterBlock, afterPos;
  // The blocks' slots: handed out in order (numBoxSlotsUsed so far), all
  // taken back when the index is dropped; the first chunks are kept for
  // later pages, the regions past them released with the index.
  std::vector<TextRunBox *> boxChunks;
  std::vector<RunRegion> boxRegions;
  int numBoxSlotsUsed;
  GBool indexPastWalk;  // the index was made with more than runWalkCount runs
  // While the index is kept, runs placed through it are not linked into the
  // list at once (the run before the place lies anywhere in memory): their
  // links are set from the index when it is dropped, or when the list is
  // asked for. firstYX and lastYX are always up to date.
  mutable GBool linksPending;

  // Scratch of dump, kept for the next page: the runs, and the smallest top
  // of the chain of closely following runs from each.
  std::vector<TextString *> runs;
  std::vector<double> chainTop;

  // The storage of the page's runs: chunks of runChunkSize runs, handed
  // out in order (numRunsUsed so far on this page); a run given back during
  // the page goes onto freeRuns (linked by nextYX) and is handed out first.
  // clear() takes every run back at once and keeps only the first chunks,
  // whose numKeptMade constructed runs keep their buffers for later pages.
  // A run outside them holds no memory beyond its object once it is given
  // back, so later chunks are released without a walk. The chunks of a
  // long page past the first lie in regions of their own (runRegions),
  // released at clear().
  std::vector<TextString *> runChunks;
  std::vector<RunRegion> runRegions;
  int numRunsUsed;
  int numKeptMade;
  TextString *freeRuns;

  // The bytes of each code of a font (for runs with one hexNames flag),
  // filled as the codes are met: a length of 0 means not yet converted.
  // A small table indexed by font serial and flag; a font that meets
  // another's entry takes it over.
  struct FontConversions {
    long long fontSerial;  // 0 for no font, -1 for an unused entry
    GBool hexNames;
    Guchar len[256];
    char bytes[256][maxCharBytes];
  };
  static const int convCacheSize = 32;
  FontConversions *convCache;
  FontConversions *conv;  // the entry used last, or null
  // The entry for font and runs with flag hexNames, made current (conv).
  FontConversions *conversionsFor(GfxFont *font, GBool hexNames);
  // Fills in the bytes of code c in cv.
  void convertCode(FontConversions *cv, GfxFont *font, Guchar c);
};

#endif
