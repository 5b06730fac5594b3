// TextPage: the page layout of the text device. Gathers the runs of a page
// in reading order (or content-stream order), merges the runs of each line
// and writes the page as lines of text; the reading layout writes its
// blocks column by column (TextBlocks).
#include "TextPage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include <sys/mman.h>

#include "Error.h"
#include "TextBlocks.h"
#include "TextConversion.h"
#include "TextUnicode.h"
#include "gconvert.h"
#include "gmem.h"

//------------------------------------------------------------------------
// TextPage
//------------------------------------------------------------------------

// Runs are kept for later pages: the 4096 of the first keptRunChunks
// chunks, each with buffers of at most 4096 bytes, so the kept memory stays
// small. A chunk (64 KiB) is small enough to come from the heap rather than
// a mapping of its own.
static const int runChunkSize = 512;
static const int keptRunChunks = 8;
static const std::align_val_t runAlign = std::align_val_t(alignof(TextString));
static_assert(sizeof(void *) != 8 || sizeof(TextString) == 128,
              "a run takes two cache lines");
#define maxFreeRunBytes 4096

// Past the first runRegionsFrom chunks (16384 runs, 2 MiB), chunks come
// from regions of runRegionChunks chunks (2 MiB, aligned to their size)
// mapped for the page, which the system is asked to back with large pages:
// a page of hundreds of thousands of runs then costs a few page faults
// instead of one per 4 KiB. Smaller pages never map one, so they keep
// their memory as it was.
static const int runRegionsFrom = 32;
static const int runRegionChunks = 32;
static const size_t runRegionBytes = (size_t)runRegionChunks * runChunkSize * sizeof(TextString);

// A region of runRegionBytes for runs or for the boxes of the index;
// *mapped tells how to release it.
static void *newRunRegion(GBool *mapped) {
#ifdef MAP_ANONYMOUS
  // Twice the size, trimmed to the aligned part, so that the region can be
  // backed by large pages of its size.
  size_t len = 2 * runRegionBytes;
  void *p = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p != MAP_FAILED) {
    uintptr_t start = (uintptr_t)p;
    uintptr_t aligned = (start + runRegionBytes - 1) & ~(uintptr_t)(runRegionBytes - 1);
    if (aligned > start) {
      munmap(p, aligned - start);
    }
    if (aligned + runRegionBytes < start + len) {
      munmap((void *)(aligned + runRegionBytes), start + len - aligned - runRegionBytes);
    }
#ifdef MADV_HUGEPAGE
    madvise((void *)aligned, runRegionBytes, MADV_HUGEPAGE);
#endif
    *mapped = gTrue;
    return (void *)aligned;
  }
#endif
  *mapped = gFalse;
  return ::operator new(runRegionBytes, runAlign);
}

static void deleteRunRegion(void *p, GBool mapped) {
#ifdef MAP_ANONYMOUS
  if (mapped) {
    munmap(p, runRegionBytes);
    return;
  }
#endif
  ::operator delete(p, runAlign);
}

TextPage::TextPage(GBool useASCII7A, GBool rawOrderA)
    : TextPage(useASCII7A ? textEncodingASCII7 : textEncodingLatin1, rawOrderA) {}

TextPage::TextPage(TextEncoding enc, GBool rawOrderA, TextLayout layout) {
  useASCII7 = enc == textEncodingASCII7;
  useUTF8 = enc == textEncodingUTF8;
  rawOrder = rawOrderA;
  // Content-stream order has no layout to read blocks from.
  readingOrder = layout == textLayoutReading && !rawOrder;
  current = nullptr;
  firstYX = firstXY = nullptr;
  insertAfter = insertBefore = nullptr;
  beforeBox = {0, 0, 0, nullptr};
  lastYX = nullptr;
  searchSteps = 0;
  numRuns = 0;
  afterBlock = afterPos = 0;
  linksPending = gFalse;
  indexPastWalk = gFalse;
  numRunsUsed = numKeptMade = 0;
  freeRuns = nullptr;
  numBoxSlotsUsed = 0;
  convCache = new FontConversions[convCacheSize];
  resetConversions();
}

TextPage::~TextPage() {
  clear();
  for (int i = 0; i < numKeptMade; ++i) {
    runChunks[i / runChunkSize][i % runChunkSize].~TextString();
  }
  for (TextString *chunk : runChunks) {
    ::operator delete(chunk, runAlign);
  }
  for (TextRunBox *chunk : boxChunks) {
    ::operator delete(chunk);
  }
  delete[] convCache;
}

void TextPage::resetConversions() {
  for (int i = 0; i < convCacheSize; ++i) {
    convCache[i].fontSerial = -1;
  }
  conv = nullptr;
}


TextString *TextPage::newRun(GfxState *state, double curX, double curY, GBool hexNames) {
  TextString *s;
  if (freeRuns) {
    s = freeRuns;
    freeRuns = s->nextYX;
    s->init(state, curX, curY, hexNames);
    return s;
  }
  int chunk = numRunsUsed / runChunkSize, slot = numRunsUsed % runChunkSize;
  if (chunk == (int)runChunks.size()) {
    runChunks.push_back(newRunChunk(chunk));
  }
  s = runChunks[chunk] + slot;
  if (numRunsUsed < numKeptMade) {
    ++numRunsUsed;
    s->init(state, curX, curY, hexNames);
    return s;
  }
  if (chunk < keptRunChunks) {
    ++numKeptMade;
  }
  ++numRunsUsed;
  new (s) TextString();
  s->init(state, curX, curY, hexNames);
  return s;
}

TextString *TextPage::newRunChunk(int chunk) {
  if (chunk < runRegionsFrom) {
    return (TextString *)::operator new(runChunkSize * sizeof(TextString), runAlign);
  }
  int k = (chunk - runRegionsFrom) % runRegionChunks;
  return (TextString *)regionSlot(runRegions, k, runChunkSize * sizeof(TextString));
}

void *TextPage::regionSlot(std::vector<RunRegion> &regions, int k, size_t slotBytes) {
  if (k == 0) {
    RunRegion r;
    r.start = newRunRegion(&r.mapped);
    regions.push_back(r);
  }
  return (char *)regions.back().start + (size_t)k * slotBytes;
}

void TextPage::freeRegions(std::vector<RunRegion> &regions) {
  for (const RunRegion &r : regions) {
    deleteRunRegion(r.start, r.mapped);
  }
  regions.clear();
}

GBool TextPage::isKept(const TextString *s) const {
  int n = std::min((int)runChunks.size(), keptRunChunks);
  for (int i = 0; i < n; ++i) {
    if ((uintptr_t)s - (uintptr_t)runChunks[i] < runChunkSize * sizeof(TextString)) {
      return gTrue;
    }
  }
  return gFalse;
}

void TextPage::dropBuffers(TextString *s) {
  s->~TextString();
  new (s) TextString();
}

void TextPage::freeRun(TextString *s) {
  if (isKept(s) ? s->text->getCapacity() > maxFreeRunBytes + 1 ||
                            s->charRightSize > maxFreeRunBytes
                      : s->holdsBuffers()) {
    dropBuffers(s);
  }
  s->nextYX = freeRuns;
  freeRuns = s;
}

void TextPage::beginString(GfxState *state, GString * /*s*/, GBool hexNames) {
  // A run still open is finished first, because its characters
  // would otherwise be lost.
  endString();
  current = newRun(state, hexNames);
}

void TextPage::prepareChar(GfxState *state, double x, double y, double dx,
                           double dy, double *x1, double *y1, double *w,
                           double *h) {
  double *ctm = state->getCTM();
  double *tm = state->getTextMat();
  *x1 = ctm[0] * x + ctm[2] * y + ctm[4];
  *y1 = ctm[1] * x + ctm[3] * y + ctm[5];
  double cs = state->getCharSpace();
  double dx2 = dx - cs * tm[0];
  double dy2 = dy - cs * tm[1];
  *w = ctm[0] * dx2 + ctm[2] * dy2;
  *h = ctm[1] * dx2 + ctm[3] * dy2;
  if (!current) {
    // A character outside beginString/endString starts a run of its
    // own, because there is nothing else to add it to.
    current = newRun(state, gFalse);
    return;
  }
  int n = current->text->getLength();
  if ((n > 0 &&
       *x1 - current->charRight[n - 1] > 0.1 * (current->bottom - current->top)) ||
      n > maxRunBytes - maxCharBytes) {
    GBool hexNames = current->hexNames;
    endString();
    beginString(state, nullptr, hexNames);
  }
}

void TextPage::addChar(GfxState *state, double x, double y, double dx,
                       double dy, Guchar c) {
  double x1, y1, w, h;
  prepareChar(state, x, y, dx, dy, &x1, &y1, &w, &h);
  if (fabs(h) > fabs(w)) {
    current->vertical = gTrue;
  }
  // The same as current->addChar, with each code of a font converted once.
  GfxFont *font = state->getFont();
  FontConversions *cv = conversionsFor(font, current->hexNames);
  if (!cv->len[c]) {
    convertCode(cv, font, c);
  }
  current->addBytes(x1, w, cv->bytes[c], cv->len[c], useUTF8);
}

TextPage::FontConversions *TextPage::conversionsFor(GfxFont *font, GBool hexNames) {
  long long fontSerial = font ? font->getSerial() : 0;
  if (!conv || conv->fontSerial != fontSerial || conv->hexNames != hexNames) {
    // Fonts with one serial have the same glyph names, so what was worked
    // out for a serial holds for the whole run of the program.
    conv = &convCache[(fontSerial * 2 + (hexNames ? 1 : 0)) & (convCacheSize - 1)];
    if (conv->fontSerial != fontSerial || conv->hexNames != hexNames) {
      conv->fontSerial = fontSerial;
      conv->hexNames = hexNames;
      memset(conv->len, 0, sizeof(conv->len));
    }
  }
  return conv;
}

void TextPage::convertCode(FontConversions *cv, GfxFont *font, Guchar c) {
  const char *name = font ? font->getCharName(c) : nullptr;
  if (useUTF8) {
    cv->len[c] = (Guchar)convertChar8UTF8(font, c, name, cv->hexNames, cv->bytes[c]);
  } else {
    cv->len[c] = (Guchar)convertChar8Output(font, c, name, cv->hexNames, useASCII7, cv->bytes[c]);
  }
}

// addChar for each character, with what is the same for all of them (the
// matrices, the character spacing through the text matrix, the font's
// conversions and the gap allowed in the current run) taken once: the same
// operations on the same values. The device y of the origin is not needed.
// The run's byte count and last right edge are followed here, and the bytes
// of one-byte characters go into the run's text a piece at a time: each run
// ends as addChar leaves it.
void TextPage::addChars(GfxState *state, const TextGlyph *glyphs, int n, double riseX,
                        double riseY) {
  const double *ctm = state->getCTM();
  const double *tm = state->getTextMat();
  double c0 = ctm[0], c1 = ctm[1], c2 = ctm[2], c3 = ctm[3], c4 = ctm[4];
  double cs = state->getCharSpace();
  double csX = cs * tm[0], csY = cs * tm[1];
  GfxFont *font = state->getFont();
  if (!current) {
    // A character outside beginString/endString starts a run of its
    // own, because there is nothing else to add it to.
    current = newRun(state, glyphs[0].curX, glyphs[0].curY, gFalse);
  }
  FontConversions *cv = conversionsFor(font, current->hexNames);
  TextString *run = current;
  double maxGap = 0.1 * (run->bottom - run->top);
  int len = run->text->getLength();
  double lastRight = len > 0 ? run->charRight[len - 1] : 0;
  char pending[256];  // bytes of run not yet in its text
  int numPending = 0;
  for (int i = 0; i < n; ++i) {
    const TextGlyph &g = glyphs[i];
    double x = g.curX + riseX, y = g.curY + riseY;
    double x1 = c0 * x + c2 * y + c4;
    double dx2 = g.dx - csX;
    double dy2 = g.dy - csY;
    double w = c0 * dx2 + c2 * dy2;
    double h = c1 * dx2 + c3 * dy2;
    if ((len > 0 && x1 - lastRight > maxGap) || len > maxRunBytes - maxCharBytes) {
      run->text->append(pending, numPending);
      numPending = 0;
      GBool hexNames = run->hexNames;
      endString();
      current = run = newRun(state, g.curX, g.curY, hexNames);
      maxGap = 0.1 * (run->bottom - run->top);
      len = 0;
    }
    if (fabs(h) > fabs(w)) {
      run->vertical = gTrue;
    }
    Guchar c = g.c;
    if (!cv->len[c]) {
      convertCode(cv, font, c);
    }
    if (cv->len[c] == 1) {
      // TextString::addByte (one byte is one character in every encoding);
      // len is at most maxRunBytes - maxCharBytes here, so the byte fits.
      if (len + 1 > run->charRightSize) {
        run->reserveCharRight(len + 1);
      }
      if (len == 0) {
        run->left = x1;
      }
      if (numPending == (int)sizeof(pending)) {
        run->text->append(pending, numPending);
        numPending = 0;
      }
      pending[numPending++] = cv->bytes[c][0];
      double r = x1 + w;
      run->charRight[len++] = r;
      run->right = r;
      lastRight = r;
    } else {
      run->text->append(pending, numPending);
      numPending = 0;
      run->addBytes(x1, w, cv->bytes[c], cv->len[c], useUTF8);
      len = run->text->getLength();
      lastRight = len > 0 ? run->charRight[len - 1] : 0;
    }
  }
  run->text->append(pending, numPending);
}

void TextPage::addChar16(GfxState *state, double x, double y, double dx,
                         double dy, int c, GfxFontCharSet16 charSet, long long code) {
  double x1, y1, w, h;
  prepareChar(state, x, y, dx, dy, &x1, &y1, &w, &h);
  if (fabs(h) > fabs(w)) {
    current->vertical = gTrue;
  }
  current->addChar16(state, x1, y1, w, h, c, charSet,
                     useUTF8     ? textEncodingUTF8
                     : useASCII7 ? textEncodingASCII7
                                 : textEncodingLatin1,
                     code);
}

GBool TextPage::goesBefore(const TextString *s, const TextString *p) {
  double h = s->bottom - s->top;
  double yMid = s->top + 0.5 * h;
  double y80 = s->top + 0.8 * h;
  return yMid < p->top || (y80 < p->bottom && p->left > s->right);
}

GBool TextPage::goesBefore(const TextString *s, const TextRunBox &p) {
  double h = s->bottom - s->top;
  double yMid = s->top + 0.5 * h;
  double y80 = s->top + 0.8 * h;
  return yMid < p.top || (y80 < p.bottom && p.left > s->right);
}

// The most tests a page makes while searching the reading order for the
// places of runs: 2^26 (a fraction of a second), summed over the page. A
// test compares the new run with one run of the list, or with the maxima of
// a block or a group of blocks of the index; while the list is short (up to
// runWalkCount runs) a search counts the runs that a walk from the head
// passes, whether or not the index is used. Placing runs that arrive out of
// order costs a few hundred tests each on long lists, and a page of a
// million runs in random order stays well within the budget; pages whose
// runs defeat the index cost up to the list's length per run. Once the page has spent its budget (reported
// once), later runs that the cursors do not place are appended in
// content-stream order, so that every run is kept.
#define maxSearchSteps (1 << 26)

// The most runs one page keeps: 2^21 (about 700 MB of runs). Valid pages hold
// far fewer; a content stream that shows millions of strings (a decompression
// bomb) would otherwise hold all of them until the page ends. The runs beyond
// are dropped, reported once.
#define maxPageRuns (1 << 21)

// Runs per block as the index is made; a block that reaches twice as many
// is split in two. Blocks are tested in groups of runGroupSize consecutive
// ones, by the maxima over the group. A search tests each group once, the
// blocks of the groups that may hold the place and the runs of the blocks
// that may: on a long list some (length / 4096 + 2 x 64) tests, where a walk
// from the head costs the list's length up to the place.
static const int runBlockSize = 64;
static const int runGroupSize = 64;
// Lists up to this long are walked from the head, as the index would not
// pay for itself.
static const int runIndexFrom = 512;
// Lists up to this long count a search as a walk from the head.
static const int runWalkCount = 2048;

// The runs ahead of a walk over a long list are fetched this many places
// early: the list's order has little to do with the runs' places in memory.
static const size_t fetchAhead = 16;

// Asks for the cache lines of s that placing and merging use (s may be
// null).
static inline void fetchRun(const TextString *s) {
#if defined(__GNUC__)
  __builtin_prefetch(s, 1);
  __builtin_prefetch((const char *)s + 64, 1);
#else
  (void)s;
#endif
}

void TextPage::endString() {
  TextString *s = current;
  if (!s) {
    return;
  }
  current = nullptr;
  if (s->text->getLength() == 0) {
    freeRun(s);
    return;
  }
  if (numRuns >= maxPageRuns) {
    if (numRuns == maxPageRuns) {
      error(-1, "Too many text runs on the page; the rest are dropped");
      ++numRuns;
    }
    freeRun(s);
    return;
  }
  ++numRuns;
  TextString *prev, *next;
  // The place of s in the index: right after insertAfter, unless searched.
  int placeBlock = afterBlock, placePos = afterPos + 1;
  if (rawOrder) {
    prev = insertAfter;
    next = nullptr;
  } else if ((!insertAfter || !goesBefore(s, insertAfter)) &&
             (!insertBefore || goesBefore(s, beforeBox))) {
    prev = insertAfter;
    next = insertBefore;
  } else if (searchSteps >= maxSearchSteps) {
    prev = lastYX;
    next = nullptr;
    insertBefore = nullptr;
  } else {
    TextRunBox nextBox = {0, 0, 0, nullptr};
    // Past runWalkCount runs the index is made afresh once, so that its
    // blocks, and the tests counted against the budget, are those of an
    // index made from the list at that point.
    if (numRuns > runIndexFrom &&
        (blocks.empty() || (numRuns > runWalkCount && !indexPastWalk))) {
      buildRunIndex();
    }
    if (!blocks.empty()) {
      next = searchRunIndex(s, &prev, &placeBlock, &placePos, &nextBox,
                            numRuns <= runWalkCount);
    } else {
      prev = nullptr;
      for (next = firstYX; next && !goesBefore(s, next); next = next->nextYX) {
        prev = next;
        ++searchSteps;
      }
      if (next) {
        nextBox = {next->top, next->bottom, next->left, next};
      }
    }
    if (searchSteps >= maxSearchSteps) {
      error(-1, "Too many text runs out of order on the page; "
                "later ones are kept in content stream order");
    }
    insertBefore = next;
    beforeBox = nextBox;
  }
  if (!blocks.empty()) {
    if (searchSteps >= maxSearchSteps) {
      // No run is searched for any more on this page.
      dropRunIndex();
    } else {
      addToRunIndex(placeBlock, placePos, s);
      linksPending = gTrue;
    }
  }
  insertAfter = s;
  if (prev) {
    if (!linksPending) {
      prev->nextYX = s;
    }
  } else {
    firstYX = s;
  }
  s->nextYX = next;
  if (!next) {
    lastYX = s;
  }
}

// ---- The reading-order index ----

static inline void grow(double *maxTop, double *maxBottom, double *maxLeft, double top,
                        double bottom, double left) {
  // NaN fails every comparison, so it never becomes a maximum.
  if (top > *maxTop) {
    *maxTop = top;
  }
  if (bottom > *maxBottom) {
    *maxBottom = bottom;
  }
  if (left > *maxLeft) {
    *maxLeft = left;
  }
}

static inline void growBlock(TextRunBlock *b, const TextRunBox &r) {
  grow(&b->maxTop, &b->maxBottom, &b->maxLeft, r.top, r.bottom, r.left);
}

static void resetMaxima(TextRunBlock *b) {
  b->maxTop = b->maxBottom = b->maxLeft = -INFINITY;
  for (int k = 0; k < b->numRuns; ++k) {
    growBlock(b, b->runs[k]);
  }
}

// The index's blocks hold their boxes in slots of maxBlockRuns: a block is
// split when it reaches that many. The first keptBoxSlots slots (in chunks
// of boxChunkSlots, 64 KiB) are kept for later pages, so that pages of a
// few thousand runs map nothing; the rest come from regions as the runs'
// do, released with the index.
static const int maxBlockRuns = 2 * runBlockSize;
static const int boxChunkSlots = 16;
static const int keptBoxSlots = 8 * boxChunkSlots;
// A block starts (and starts again after a split) in the middle of its
// slot, so that an insertion can move the shorter side of it.
static const int blockStart = (maxBlockRuns - runBlockSize) / 2;
static const int regionBoxSlots = (int)(runRegionBytes / (maxBlockRuns * sizeof(TextRunBox)));

TextRunBox *TextPage::newBoxSlot() {
  int i = numBoxSlotsUsed++;
  if (i < keptBoxSlots) {
    int chunk = i / boxChunkSlots;
    if (chunk == (int)boxChunks.size()) {
      boxChunks.push_back(
          (TextRunBox *)::operator new(boxChunkSlots * maxBlockRuns * sizeof(TextRunBox)));
    }
    return boxChunks[chunk] + (size_t)(i % boxChunkSlots) * maxBlockRuns;
  }
  int k = (i - keptBoxSlots) % regionBoxSlots;
  return (TextRunBox *)regionSlot(boxRegions, k, maxBlockRuns * sizeof(TextRunBox));
}

// An empty block of the index.
TextRunBlock TextPage::newRunBlock() {
  TextRunBlock b;
  b.start = blockStart;
  b.runs = newBoxSlot() + b.start;
  b.numRuns = 0;
  b.maxTop = b.maxBottom = b.maxLeft = -INFINITY;
  return b;
}

void TextPage::buildRunIndex() {
  dropRunIndex();
  for (TextString *p = firstYX; p; p = p->nextYX) {
    if (blocks.empty() || blocks.back().numRuns == runBlockSize) {
      blocks.push_back(newRunBlock());
    }
    TextRunBlock &b = blocks.back();
    if (p == insertAfter) {
      afterBlock = (int)blocks.size() - 1;
      afterPos = b.numRuns;
    }
    b.runs[b.numRuns] = {p->top, p->bottom, p->left, p};
    growBlock(&b, b.runs[b.numRuns++]);
  }
  rebuildRunGroups(0);
  indexPastWalk = numRuns > runWalkCount;
}

// The maxima of every group from the one of block from on, from its blocks.
void TextPage::rebuildRunGroups(int from) {
  int n = (int)blocks.size();
  groups.resize((n + runGroupSize - 1) / runGroupSize);
  for (int g = from / runGroupSize; g < (int)groups.size(); ++g) {
    TextRunGroup &grp = groups[g];
    grp.firstBlock = g * runGroupSize;
    grp.numBlocks = std::min(n - grp.firstBlock, runGroupSize);
    // The blocks' maxima are never NaN.
    double top = -INFINITY, bottom = -INFINITY, left = -INFINITY;
    int numRunsIn = 0;
    for (int i = grp.firstBlock; i < grp.firstBlock + grp.numBlocks; ++i) {
      const TextRunBlock &b = blocks[i];
      numRunsIn += b.numRuns;
      top = b.maxTop > top ? b.maxTop : top;
      bottom = b.maxBottom > bottom ? b.maxBottom : bottom;
      left = b.maxLeft > left ? b.maxLeft : left;
    }
    grp.maxTop = top;
    grp.maxBottom = bottom;
    grp.maxLeft = left;
    grp.numRuns = numRunsIn;
  }
}

void TextPage::dropRunIndex() {
  if (linksPending) {
    linkRuns();
  }
  blocks.clear();
  groups.clear();
  indexPastWalk = gFalse;
  freeRegions(boxRegions);
  numBoxSlotsUsed = 0;
}

void TextPage::linkRuns() const {
  // A second walk fetchAhead runs ahead asks for the runs to be linked.
  size_t leadBlock = 0, leadPos = 0;
  auto lead = [&]() {
    if (leadBlock < blocks.size()) {
      fetchRun(blocks[leadBlock].runs[leadPos].run);
      if (++leadPos == (size_t)blocks[leadBlock].numRuns) {
        ++leadBlock;
        leadPos = 0;
      }
    }
  };
  for (size_t i = 0; i < fetchAhead; ++i) {
    lead();
  }
  TextString *prev = nullptr;
  for (const TextRunBlock &b : blocks) {
    for (int k = 0; k < b.numRuns; ++k) {
      lead();
      if (prev) {
        prev->nextYX = b.runs[k].run;
      }
      prev = b.runs[k].run;
    }
  }
  if (prev) {
    prev->nextYX = nullptr;
  }
  linksPending = gFalse;
}

// A group or block may hold a run that s goes before only when s goes
// before a run made of its maxima: each part of goesBefore holds for a run
// only if it holds for the maxima. Every test counts against the page's
// budget.
TextString *TextPage::searchRunIndex(TextString *s, TextString **prev, int *block, int *pos,
                                     TextRunBox *box, GBool walkCount) {
  double h = s->bottom - s->top;
  double yMid = s->top + 0.5 * h;
  double y80 = s->top + 0.8 * h;
  double right = s->right;
  auto mayHold = [&](double maxTop, double maxBottom, double maxLeft) {
    return yMid < maxTop || (y80 < maxBottom && maxLeft > right);
  };
  int nBlocks = (int)blocks.size();
  long long tests = 0;
  long long passed = 0;  // runs before the group or block being looked at
  for (const TextRunGroup &grp : groups) {
    ++tests;
    if (!mayHold(grp.maxTop, grp.maxBottom, grp.maxLeft)) {
      passed += grp.numRuns;
      continue;
    }
    int end = grp.firstBlock + grp.numBlocks;
    for (int i = grp.firstBlock; i < end; ++i) {
      const TextRunBlock &b = blocks[i];
      ++tests;
      int n = b.numRuns;
      if (!mayHold(b.maxTop, b.maxBottom, b.maxLeft)) {
        passed += n;
        continue;
      }
      const TextRunBox *r = b.runs;
      for (int k = 0; k < n; ++k) {
        // goesBefore(s, r[k].run), on the copy of its box.
        if (yMid < r[k].top || (y80 < r[k].bottom && r[k].left > right)) {
          // The run before it: in the same block, or the last of the block
          // before (blocks are never empty).
          *prev = k > 0 ? r[k - 1].run
                  : i > 0 ? blocks[i - 1].runs[blocks[i - 1].numRuns - 1].run
                          : nullptr;
          *block = i;
          *pos = k;
          *box = r[k];
          searchSteps += walkCount ? passed + k : tests + k + 1;
          return r[k].run;
        }
      }
      tests += n;
      passed += n;
    }
  }
  searchSteps += walkCount ? passed : tests;
  const TextRunBlock &last = blocks[nBlocks - 1];
  *prev = last.runs[last.numRuns - 1].run;
  *block = nBlocks - 1;
  *pos = last.numRuns;
  return nullptr;
}

void TextPage::addToRunIndex(int block, int pos, TextString *s) {
  TextRunBlock &b = blocks[block];
  TextRunBox r = {s->top, s->bottom, s->left, s};
  // The boxes before pos move down a slot, or those from pos on move up:
  // the fewer of them where there is room (a block of fewer than
  // maxBlockRuns always has room on one side).
  if ((pos < b.numRuns - pos && b.start > 0) || b.start + b.numRuns == maxBlockRuns) {
    memmove(b.runs - 1, b.runs, (size_t)pos * sizeof(TextRunBox));
    --b.runs;
    --b.start;
  } else {
    memmove(b.runs + pos + 1, b.runs + pos, (size_t)(b.numRuns - pos) * sizeof(TextRunBox));
  }
  b.runs[pos] = r;
  ++b.numRuns;
  growBlock(&b, r);
  TextRunGroup &grp = groups[block / runGroupSize];
  grow(&grp.maxTop, &grp.maxBottom, &grp.maxLeft, r.top, r.bottom, r.left);
  ++grp.numRuns;
  afterBlock = block;
  afterPos = pos;
  if (b.numRuns < maxBlockRuns) {
    return;
  }
  // Split in two: the blocks after it move along, and the groups are cut
  // afresh.
  TextRunBlock nb = newRunBlock();
  memcpy(nb.runs, b.runs + runBlockSize, (size_t)(b.numRuns - runBlockSize) * sizeof(TextRunBox));
  nb.numRuns = b.numRuns - runBlockSize;
  b.numRuns = runBlockSize;
  // A full block fills its slot; the half it keeps moves to the middle.
  memmove(b.runs + blockStart - b.start, b.runs, (size_t)runBlockSize * sizeof(TextRunBox));
  b.runs += blockStart - b.start;
  b.start = blockStart;
  resetMaxima(&b);
  resetMaxima(&nb);
  blocks.insert(blocks.begin() + block + 1, nb);
  if (afterPos >= runBlockSize) {
    ++afterBlock;
    afterPos -= runBlockSize;
  }
  // The groups before this block's keep their blocks.
  rebuildRunGroups(block);
}

// Whether the reading layout reads run s into blocks: text that runs left to
// right across the page, in a finite box.
static inline GBool isReadable(const TextString *s) {
  return !s->isVertical() && s->getLeft() <= s->getRight() && s->getTop() <= s->getBottom() &&
         std::isfinite(s->getLeft()) && std::isfinite(s->getRight()) &&
         std::isfinite(s->getTop()) && std::isfinite(s->getBottom());
}

void TextPage::coalesce() {
  // Merging changes the list; no run is placed after it. The index holds
  // the list in order, so that merging can fetch the runs ahead of it.
  runs.clear();
  // One allocation for the whole list (a long page's would otherwise be
  // copied at each doubling).
  size_t indexed = 0;
  for (const TextRunBlock &b : blocks) {
    indexed += (size_t)b.numRuns;
  }
  runs.reserve(indexed);
  for (const TextRunBlock &b : blocks) {
    for (int k = 0; k < b.numRuns; ++k) {
      runs.push_back(b.runs[k].run);
    }
  }
  dropRunIndex();
  // The reading layout keeps runs apart at gaps of half a line height or
  // more, which may be gutters between columns; the runs of each of its
  // blocks are merged again as below with the full limit. Runs that it does
  // not read into blocks are merged with the full limit at once.
  coalesceList(firstYX, readingOrder ? 0.5 : 1, runs.data(), runs.size());
}

void TextPage::coalesceList(TextString *head, double maxSpace, TextString *const *order,
                            size_t n) {
  TextString *s1 = head;
  // order[k] is the k-th run from head; s2 steps along it one at a time.
  size_t k = 0;
  while (s1 && s1->nextYX) {
    TextString *s2 = s1->nextYX;
    if (++k + fetchAhead < n) {
      fetchRun(order[k + fetchAhead]);
    }
    double space = s2->left - s1->right;
    double h = s1->bottom - s1->top;
    GBool sameLine;
    if (rawOrder) {
      sameLine = (s1->top <= s2->top && s2->top <= s1->bottom) ||
                 (s1->top <= s2->bottom && s2->bottom <= s1->bottom);
    } else {
      sameLine = s1->bottom > s2->top;
    }
    int n1 = s1->text->getLength();
    GBool addSpace = space > 0.1 * h;
    double limit = maxSpace == 1 || (isReadable(s1) && isReadable(s2)) ? maxSpace : 1;
    if (!(sameLine && -0.5 * h < space && space < limit * h) ||
        n1 + addSpace + s2->text->getLength() > maxRunBytes) {
      s1 = s2;
      continue;
    }
    if (addSpace) {
      s1->text->append(' ');
    }
    s1->text->append(s2->text);
    int n = s1->text->getLength();
    s1->reserveCharRight(n);
    if (addSpace) {
      s1->charRight[n1++] = s2->left;
    }
    memcpy(s1->charRight + n1, s2->charRight,
           s2->text->getLength() * sizeof(double));
    if (s2->right > s1->right) {
      s1->right = s2->right;
    }
    if (s2->bottom > s1->bottom) {
      s1->bottom = s2->bottom;
    }
    s1->vertical = s1->vertical || s2->vertical;
    s1->nextYX = s2->nextYX;
    // The cursors only matter while runs are inserted, but keep them from
    // pointing at a deleted run.
    if (insertAfter == s2) {
      insertAfter = s1;
    }
    if (insertBefore == s2) {
      insertBefore = s1->nextYX;
    }
    if (lastYX == s2) {
      lastYX = s1;
    }
    freeRun(s2);
  }
}

// The largest column a run is set at.
// It is 4096, because runs that each stand to the right of the one
// before would otherwise push the column, and the spaces written on every
// line, up with their number.
#define maxColumn 4096

// The most blank lines written between two output lines.
// At most 1000, because a run of a tiny (or zero) font size would
// otherwise turn a page's height into an unbounded number of newlines.
#define maxBlankLines 1000

// Where run s starts relative to an earlier run p in left-to-right order:
// the column after p and four blanks when p ends at or before s's left
// edge, p's column plus the share of p's characters left of that edge when
// s starts inside p, and -1 otherwise.
static inline int columnAfter(const TextString *p, double sLeft) {
  int len = p->getNumChars();
  if (p->getRight() <= sLeft) {
    return p->getColumn() + len + 4;
  }
  if (p->getLeft() < sLeft) {
    return p->getColumn() + truncToInt((sLeft - p->getLeft()) /
                                       (p->getRight() - p->getLeft()) * len);
  }
  return -1;
}

void TextPage::layoutColumns(GBool pairwise) {
  runs.clear();
  GBool ordered = gTrue;  // no NaN, so that the orders below are total
  for (TextString *s = firstYX; s; s = s->nextYX) {
    // Columns count characters, which in UTF-8 text may take several bytes
    // each.
    int nBytes = s->text->getLength();
    s->numChars = useUTF8 ? countUTF8Chars(s->text->getCString(), nBytes) : nBytes;
    runs.push_back(s);
    if (s->left != s->left || s->top != s->top || s->right != s->right) {
      ordered = gFalse;
    }
  }
  if (pairwise || !ordered) {
    sortXYPairwise();
    assignColumnsPairwise();
  } else {
    sortXY();
    assignColumns();
  }
}

// Pass 1 as an insertion: each run goes before the first one to its right
// (or at the same left edge and lower).
void TextPage::sortXYPairwise() {
  firstXY = nullptr;
  for (TextString *s = firstYX; s; s = s->nextYX) {
    TextString *prev = nullptr;
    TextString *p = firstXY;
    while (p && !(p->left > s->left || (p->left == s->left && p->top > s->top))) {
      prev = p;
      p = p->nextXY;
    }
    s->nextXY = p;
    if (prev) {
      prev->nextXY = s;
    } else {
      firstXY = s;
    }
  }
}

// Pass 1 as a stable sort on (left, top): with no NaN the insertion above
// places each run after every earlier one that is not greater, which is
// exactly the order of a stable sort. runs holds the reading order.
void TextPage::sortXY() {
  std::stable_sort(runs.begin(), runs.end(), [](const TextString *a, const TextString *b) {
    return a->left < b->left || (a->left == b->left && a->top < b->top);
  });
  firstXY = runs.empty() ? nullptr : runs[0];
  for (size_t i = 0; i < runs.size(); ++i) {
    runs[i]->nextXY = i + 1 < runs.size() ? runs[i + 1] : nullptr;
  }
}

// Pass 2 over every pair of runs.
void TextPage::assignColumnsPairwise() {
  for (TextString *s = firstXY; s; s = s->nextXY) {
    int col = 0;
    for (TextString *p = firstXY; p != s; p = p->nextXY) {
      int c = columnAfter(p, s->left);
      if (c > col) {
        col = c;
      }
    }
    s->column = col < maxColumn ? col : maxColumn;
  }
}

// Pass 2 as a sweep over runs (in left-to-right order, so s->left never
// falls). Among the runs before s:
// - those with right <= s->left are closed: they stay closed for every
//   later run, and the largest of their columnAfter values is kept;
// - those with left < s->left < right are open: columnAfter is
//   column + trunc(((x - left) / (right - left)) * len), which never falls
//   as x grows (each rounding step is monotonic), so each open run keeps
//   its current value and the first x at which the value grows; the
//   largest current value comes from a heap;
// - those with left == s->left count for nothing (unless closed).
// The work is O((runs + steps) log runs), where the steps (value changes
// met by some later left edge) are at most the page's bytes.
namespace {
struct SweepEntry {
  double key;
  int value;
  int index;
};
struct LaterKey {
  bool operator()(const SweepEntry &a, const SweepEntry &b) const { return a.key > b.key; }
};
struct SmallerValue {
  bool operator()(const SweepEntry &a, const SweepEntry &b) const { return a.value < b.value; }
};
}  // namespace

// Doubles mapped to unsigned integers in the same order (NaN aside), so that
// a search can halve the doubles between two bounds.
static inline unsigned long long orderedBits(double d) {
  unsigned long long u;
  memcpy(&u, &d, sizeof(u));
  return (u >> 63) ? ~u : (u | (1ULL << 63));
}

static inline double fromOrderedBits(unsigned long long u) {
  u = (u >> 63) ? (u & ~(1ULL << 63)) : ~u;
  double d;
  memcpy(&d, &u, sizeof(d));
  return d;
}

// The smallest x above 'after' and below p's right edge at which
// columnAfter(p, x) exceeds value, or +infinity if there is none. The value
// never falls as x grows, so the answer is bracketed by an estimate and
// then found by halving the doubles between the brackets.
static double nextStep(const TextString *p, double after, int value) {
  double left = p->getLeft(), right = p->getRight();
  int len = p->getNumChars();
  double width = right - left;
  if (!(width < HUGE_VAL) || !(right < HUGE_VAL) || !(left > -HUGE_VAL) ||
      value >= p->getColumn() + len) {
    // (x - left) / width is 0 or NaN for every finite x, or the value is
    // already the largest it can be: it never grows.
    return HUGE_VAL;
  }
  auto grows = [&](double x) { return x < right && columnAfter(p, x) > value; };
  unsigned long long lo = orderedBits(after);  // !grows
  unsigned long long hi = orderedBits(right);  // grows, or right itself
  double est = left + (double)(value - p->getColumn() + 1) / len * width;
  if (est > after && est < right) {
    // The estimate is within a few roundings of the answer: try a small
    // bracket around it first.
    unsigned long long e = orderedBits(est);
    unsigned long long below = e - 8 > lo && e - 8 < e ? e - 8 : lo;
    unsigned long long above = e + 8 < hi && e + 8 > e ? e + 8 : hi;
    if (grows(fromOrderedBits(e))) {
      hi = e;
      if (below != lo && !grows(fromOrderedBits(below))) {
        lo = below;
      }
    } else {
      lo = e;
      if (above != hi && grows(fromOrderedBits(above))) {
        hi = above;
      }
    }
  }
  while (hi - lo > 1) {
    unsigned long long mid = lo + (hi - lo) / 2;
    if (grows(fromOrderedBits(mid))) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  double t = fromOrderedBits(hi);
  return t < right ? t : HUGE_VAL;
}

void TextPage::assignColumns() {
  int n = (int)runs.size();
  std::vector<SweepEntry> closing, steps, open;  // heaps
  std::vector<int> value(n, 0);    // current columnAfter of each open run
  std::vector<Guchar> state(n, 0); // 0 waiting, 1 open, 2 closed
  std::vector<int> waiting;        // runs at the current left edge
  double waitingLeft = 0;
  int closedBest = 0;
  // Takes the value of open run j at x and schedules the x where it next grows.
  auto update = [&](int j, double x) {
    value[j] = columnAfter(runs[j], x);
    open.push_back({0, value[j], j});
    std::push_heap(open.begin(), open.end(), SmallerValue());
    if (value[j] < maxColumn) {
      double t = nextStep(runs[j], x, value[j]);
      if (t < HUGE_VAL) {
        steps.push_back({t, 0, j});
        std::push_heap(steps.begin(), steps.end(), LaterKey());
      }
    }
  };
  for (int i = 0; i < n; ++i) {
    TextString *s = runs[i];
    double x = s->left;
    while (!closing.empty() && closing.front().key <= x) {
      int j = closing.front().index;
      std::pop_heap(closing.begin(), closing.end(), LaterKey());
      closing.pop_back();
      state[j] = 2;
      int c = columnAfter(runs[j], x);
      if (c > closedBest) {
        closedBest = c;
      }
    }
    if (!waiting.empty() && waitingLeft < x) {
      for (int j : waiting) {
        if (state[j] == 0) {
          state[j] = 1;
          update(j, x);
        }
      }
      waiting.clear();
    }
    while (!steps.empty() && steps.front().key <= x) {
      int j = steps.front().index;
      std::pop_heap(steps.begin(), steps.end(), LaterKey());
      steps.pop_back();
      if (state[j] != 1) {
        continue;
      }
      update(j, x);
    }
    // Entries of closed runs and superseded values are dropped lazily.
    while (!open.empty() &&
           (state[open.front().index] != 1 || open.front().value != value[open.front().index])) {
      std::pop_heap(open.begin(), open.end(), SmallerValue());
      open.pop_back();
    }
    int col = closedBest;
    if (!open.empty() && open.front().value > col) {
      col = open.front().value;
    }
    s->column = col < maxColumn ? col : maxColumn;
    closing.push_back({s->right, 0, i});
    std::push_heap(closing.begin(), closing.end(), LaterKey());
    if (waiting.empty() || waitingLeft != x) {
      waiting.clear();
      waitingLeft = x;
    }
    waiting.push_back(i);
  }
}

void TextPage::dump(FILE *f) {
  if (readingOrder) {
    dumpReading(f);
  } else {
    dumpLines(f);
  }
}

void TextPage::dumpLines(FILE *f) {
  // Passes 1 and 2: the left-to-right list and the columns.
  layoutColumns(gFalse);

  // The smallest top over each chain of runs that follow one another
  // closely (each below the last one's bottom and right of its right edge),
  // from each run to the chain's end; a NaN top counts for nothing, as in a
  // walk that takes each smaller top. chainTop[i] is NaN if there is none.
  int n = (int)runs.size();
  chainTop.resize(n);
  {
    int i = 0;
    for (TextString *s = firstYX; s; s = s->nextYX) {
      runs[i++] = s;
    }
  }
  for (int i = n - 1; i >= 0; --i) {
    TextString *m = runs[i];
    double best = m->top;
    if (i + 1 < n) {
      TextString *m2 = runs[i + 1];
      if (m->bottom > m2->top && m->right <= m2->left) {
        double rest = chainTop[i + 1];
        if (best != best || rest < best) {
          best = rest;
        }
      }
    }
    chainTop[i] = best;
  }

  // Pass 3: lines.
  if (n == 0) {
    return;
  }
  int idx = 0;
  TextString *s = runs[0];
  int pos = 0;
  double lineBottom = s->bottom;
  while (1) {
    if (rawOrder && pos == 0) {
      pos = s->column;
    } else {
      while (pos < s->column) {
        static const char spaces[] =
            "                                                                ";
        int k = s->column - pos < 64 ? s->column - pos : 64;
        fwrite(spaces, 1, k, f);
        pos += k;
      }
    }
    fwrite(s->text->getCString(), 1, s->text->getLength(), f);
    pos += s->numChars;
    if (s->bottom > lineBottom) {
      lineBottom = s->bottom;
    }
    TextString *nx = s->nextYX;
    if (nx && !(rawOrder && s->top > nx->bottom) &&
        nx->top < 0.2 * s->top + 0.8 * s->bottom && s->right <= nx->left) {
      s = nx;
      ++idx;
      continue;
    }
    fputc('\n', f);
    if (!nx) {
      break;
    }
    ++idx;
    double nextTop = nx->top;
    if (nextTop == nextTop && idx + 1 < n) {
      TextString *m2 = runs[idx + 1];
      if (nx->bottom > m2->top && nx->right <= m2->left && chainTop[idx + 1] < nextTop) {
        nextTop = chainTop[idx + 1];
      }
    }
    double q = (nextTop - lineBottom) / (s->bottom - s->top) + 0.5;
    int b = 0;
    if (q >= 1) {
      b = q < maxBlankLines ? (int)q : maxBlankLines;
    }
    if (rawOrder && b > 2) {
      b = 2;
    }
    for (; b > 0; --b) {
      fputc('\n', f);
    }
    pos = 0;
    lineBottom = nx->bottom;
    s = nx;
  }
}

// The reading layout: the page's runs of left-to-right text are ordered into
// blocks (TextBlocks); each block is written as dump writes a page, after
// merging its runs of one line with the full limit, and a blank line
// separates the blocks. Rotated, vertical and right-to-left runs, and runs
// without a finite box, are not read into blocks: they follow in a block of
// their own, laid out as the physical layout lays them out.
void TextPage::dumpReading(FILE *f) {
  std::vector<TextString *> all;  // the page in reading-order list order
  std::vector<TextBox> boxes;
  std::vector<int> boxRun;  // index in all of each box
  std::vector<int> aside;
  for (TextString *s = firstYX; s; s = s->nextYX) {
    int i = (int)all.size();
    all.push_back(s);
    if (isReadable(s)) {
      boxes.push_back({s->left, s->right, s->top, s->bottom, s->text->getLength()});
      boxRun.push_back(i);
    } else {
      aside.push_back(i);
    }
  }
  std::vector<std::vector<int>> blocks;
  {
    TextBlocks order(boxes);
    blocks = order.getBlocks();
  }
  for (std::vector<int> &b : blocks) {
    for (int &k : b) {
      k = boxRun[k];
    }
  }
  if (!aside.empty()) {
    blocks.push_back(aside);
  }
  // The page's list is rebuilt block by block for clear().
  TextString *head = nullptr, *tail = nullptr;
  for (size_t bi = 0; bi < blocks.size(); ++bi) {
    const std::vector<int> &b = blocks[bi];
    for (size_t k = 0; k < b.size(); ++k) {
      all[b[k]]->nextYX = k + 1 < b.size() ? all[b[k + 1]] : nullptr;
    }
    firstYX = all[b[0]];
    coalesceList(firstYX, 1);
    if (bi > 0) {
      fputc('\n', f);
    }
    dumpLines(f);
    if (tail) {
      tail->nextYX = firstYX;
    } else {
      head = firstYX;
    }
    for (tail = firstYX; tail->nextYX; tail = tail->nextYX) {
    }
  }
  firstYX = head;
  lastYX = tail;
}

void TextPage::clear() {
  if (current) {
    freeRun(current);
    current = nullptr;
  }
  dropRunIndex();
  // Only the runs on the list may hold memory beyond their objects.
  TextString *next;
  for (TextString *s = firstYX; s; s = next) {
    next = s->nextYX;
    if (!isKept(s)) {
      s->~TextString();
    } else if (s->text->getCapacity() > maxFreeRunBytes + 1 ||
               s->charRightSize > maxFreeRunBytes) {
      dropBuffers(s);
    }
  }
  for (size_t i = keptRunChunks; i < runChunks.size() && i < (size_t)runRegionsFrom; ++i) {
    ::operator delete(runChunks[i], runAlign);
  }
  freeRegions(runRegions);
  if (runChunks.size() > (size_t)keptRunChunks) {
    runChunks.resize(keptRunChunks);
  }
  numRunsUsed = 0;
  freeRuns = nullptr;
  firstYX = firstXY = nullptr;
  insertAfter = insertBefore = nullptr;
  lastYX = nullptr;
  searchSteps = 0;
  numRuns = 0;
}

