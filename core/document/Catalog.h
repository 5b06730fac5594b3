// Catalog: the document catalog. Walks the page tree once, when the document
// is opened, into a flat list of pages numbered from 1 in tree order, handing
// the inheritable attributes down each level. Keeps the destinations and the
// base address for link handling. Owns its pages.
#ifndef CATALOG_H
#define CATALOG_H

#include <set>
#include <utility>

#include "Object.h"
#include "gtypes.h"

class Dict;
class GString;
class Page;
class PageAttrs;

class Catalog {
public:
  // Builds the catalog from the fetched catalog object (the caller keeps
  // and frees it). Check isOk() afterwards.
  explicit Catalog(Object *catDict);
  // Deletes every page, both arrays, the destinations and the base address.
  ~Catalog();
  Catalog(const Catalog &) = delete;
  Catalog &operator=(const Catalog &) = delete;

  GBool isOk() const { return ok; }
  int getNumPages() const { return numPages; }
  // Page i, 1 <= i <= getNumPages(); never null.
  Page *getPage(int i) { return pages[i - 1]; }
  // The reference through which page i was named in its parent's Kids, or
  // -1, -1.
  Ref *getPageRef(int i) { return &pageRefs[i - 1]; }
  // The Base string of the URI dictionary, or null; owned by the catalog.
  GString *getBaseURI() { return baseURI; }

  // Page-tree levels read below the root before a subtree is skipped.
  static constexpr int maxPageTreeDepth = 256;
  // Pages a Count may claim beyond the objects of the table (pages given
  // directly in Kids arrays need no object of their own).
  static constexpr int maxDirectPages = 65536;

private:
  // Reads the node pagesDict into the page slots from index start; returns
  // the index after the last page read, or -1 on failure (ok then false).
  int readPageTree(Dict *pagesDict, PageAttrs *attrs, int start, int depth);
  // Has the intermediate node ref been read already? Records it if not.
  GBool visitNode(Ref ref);

  Page **pages;      // owned, numPages slots (gmalloc)
  Ref *pageRefs;     // owned, numPages slots (gmalloc)
  int numPages;
  Object dests;      // the catalog's Dests entry, fetched
  Object nameTree;   // the Dests entry of the catalog's Names dictionary
  GString *baseURI;  // owned, may be null
  GBool ok;

  // Intermediate nodes (object, generation) read so far by the walk.
  std::set<std::pair<int, int>> visited;
  // A page object listed again in the tree has been reported.
  GBool repeatedPageReported = gFalse;
};

#endif
