// ToUnicodeMap: a font's /ToUnicode CMap, which gives the Unicode text of
// its character codes. Reads the codespace ranges (the byte length of the
// codes) and the bfchar and bfrange blocks (single values, incrementing
// ranges and ranges with one value per code); values are UTF-16BE, with
// surrogate pairs. Shared by reference count between copies of a font.
#ifndef TOUNICODEMAP_H
#define TOUNICODEMAP_H

#include <memory>
#include <vector>

#include "Object.h"
#include "gtypes.h"

class Stream;

// The most code points one code maps to; longer values are cut there (and
// reported), since no single glyph stands for more text than that.
#define maxUnicodeLen 32

// The memory that the ToUnicode maps of one document may hold at once.
// Each map takes its share as it is read and gives it back when it is
// deleted; a map that finds the budget spent keeps the entries read so
// far, and the first such map reports it. Shared by the document's maps.
struct ToUnicodeBudget {
  explicit ToUnicodeBudget(long long bytes) : bytesLeft(bytes), limit(bytes) {}
  long long bytesLeft;
  long long limit;
  GBool reported = gFalse;
};

class ToUnicodeMap {
public:
  // Reads the CMap in str from its start to its end. Problems are reported
  // through error() (each kind once per map) and the entries read so far
  // are kept. Never null; the map may be empty. The caller holds the one
  // reference. With a budget, the map's memory is taken from it.
  static ToUnicodeMap *parse(Stream *str, const std::shared_ptr<ToUnicodeBudget> &budget = nullptr);
  // The same over bytes in memory.
  static ToUnicodeMap *parse(const char *data, int len,
                             const std::shared_ptr<ToUnicodeBudget> &budget = nullptr);

  void incRefCnt() { ++refCnt; }
  // Deletes the map with its last reference.
  void decRefCnt();

  GBool isEmpty() const { return ranges.empty(); }
  // Number of codespace ranges read.
  int getNumCodeSpaces() const { return (int)codeSpaces.size(); }
  // The byte length of a code that starts with byte b: that of the first
  // codespace range whose first bytes include b; 0 when none does.
  int getCodeLen(int b) const;

  // Stores the code points of code in u (room for maxUnicodeLen) and
  // returns their number; 0 when the map has no value for the code.
  int mapToUnicode(Guint code, Guint *u) const;

  // The bytes the map holds.
  long long getMemSize() const;

private:
  ToUnicodeMap() : refCnt(1), charged(0) {}
  ~ToUnicodeMap();
  ToUnicodeMap(const ToUnicodeMap &) = delete;
  ToUnicodeMap &operator=(const ToUnicodeMap &) = delete;

  friend class ToUnicodeParser;

  // Codes first..last; the value of code c is the len code points at pool,
  // the last of them raised by c - base when inc is set (the same for every
  // code otherwise). Neighbouring codes whose values follow on, or repeat,
  // share one range.
  struct Range {
    Guint first, last;
    Guint base;
    Guint pool;
    int order;  // definition order: a later definition wins
    unsigned char len;
    bool inc;
  };
  struct CodeSpace {
    int len;        // bytes per code
    Guint lo, hi;   // inclusive bounds
  };

  // Sorts the ranges and splits overlapping ones, so that every code lies
  // in at most one range.
  void finish();
  const Range *find(Guint code) const;

  // Takes bytes from the budget; false (reported once per budget) when it
  // has not as many left.
  GBool charge(long long bytes);

  int refCnt;
  std::shared_ptr<ToUnicodeBudget> budget;  // null: no bound
  long long charged;                        // taken from the budget
  std::vector<Range> ranges;  // sorted by first after finish()
  std::vector<Guint> pool;
  std::vector<CodeSpace> codeSpaces;
};

#endif
