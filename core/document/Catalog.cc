#include "Catalog.h"

#include "Array.h"
#include "Dict.h"
#include "Error.h"
#include "GString.h"
#include "Page.h"
#include "XRef.h"

Catalog::Catalog(Object *catDict) {
  ok = gTrue;
  pages = nullptr;
  pageRefs = nullptr;
  numPages = 0;
  baseURI = nullptr;
  // Until the page tree has been read, a catalog given up has neither.
  dests.initNull();
  nameTree.initNull();

  if (!catDict->isDict("Catalog")) {
    error(-1, "Catalog object is wrong type (%s)", catDict->getTypeName());
    ok = gFalse;
    return;
  }

  ScopedObject pagesDict;
  catDict->dictLookup("Pages", &pagesDict);
  if (!pagesDict.isDict("Pages")) {
    error(-1, "Top-level pages object is wrong type (%s)", pagesDict.getTypeName());
    ok = gFalse;
    return;
  }
  ScopedObject count;
  pagesDict.dictLookup("Count", &count);
  if (!count.isInt()) {
    error(-1, "Page count in top-level pages object is wrong type (%s)", count.getTypeName());
    ok = gFalse;
    return;
  }
  numPages = count.getInt();
  // A Count beyond both the number of objects in the table and
  // maxDirectPages is cut to the larger of the two, because every page is
  // an object of its own or a dictionary written directly into a Kids
  // array, and a larger Count would only ask for slots (and empty pages)
  // without end.
  int maxPages = maxDirectPages;
  if (xref && xref->getSize() > maxPages) {
    maxPages = xref->getSize();
  }
  if (numPages > maxPages) {
    numPages = maxPages;
  }
  if (numPages < 0) {
    numPages = 0;
  }
  pages = (Page **)gmalloc(numPages * (int)sizeof(Page *));
  pageRefs = (Ref *)gmalloc(numPages * (int)sizeof(Ref));
  for (int i = 0; i < numPages; ++i) {
    pages[i] = nullptr;
    pageRefs[i].num = -1;
    pageRefs[i].gen = -1;
  }
  // The root counts as read, so that a Kids entry naming it is caught.
  ScopedObject rootRef;
  if (catDict->dictLookupNF("Pages", &rootRef)->isRef()) {
    visitNode(rootRef.getRef());
  }
  readPageTree(pagesDict.getDict(), nullptr, 0, 0);
  visited.clear();

  // A page number up to the page count that the tree did not
  // supply is an empty page, because the tools show every number in their
  // range (the text tool still writes the page's separator).
  for (int i = 0; i < numPages; ++i) {
    if (!pages[i]) {
      ScopedObject emptyDict;
      emptyDict.initDict();
      pages[i] = new Page(i + 1, emptyDict.getDict(), new PageAttrs(nullptr, nullptr));
    }
  }

  catDict->dictLookup("Dests", &dests);
  ScopedObject names;
  if (catDict->dictLookup("Names", &names)->isDict()) {
    names.dictLookup("Dests", &nameTree);
  }
  ScopedObject uri;
  if (catDict->dictLookup("URI", &uri)->isDict()) {
    ScopedObject base;
    if (uri.dictLookup("Base", &base)->isString()) {
      baseURI = base.getString()->copy();
    }
  }
}

Catalog::~Catalog() {
  for (int i = 0; i < numPages; ++i) {
    delete pages[i];
  }
  gfree(pages);
  gfree(pageRefs);
  dests.free();
  nameTree.free();
  delete baseURI;
}

GBool Catalog::visitNode(Ref ref) {
  return !visited.insert(std::make_pair(ref.num, ref.gen)).second;
}

int Catalog::readPageTree(Dict *pagesDict, PageAttrs *attrs, int start, int depth) {
  PageAttrs *attrs1 = new PageAttrs(attrs, pagesDict);
  Object kids;
  pagesDict->lookup("Kids", &kids);
  if (!kids.isArray()) {
    error(-1, "Kids object (page %d) is wrong type (%s)", start + 1, kids.getTypeName());
    goto err;
  }
  for (int i = 0; i < kids.arrayGetLength(); ++i) {
    Object kid, kidRef;
    kids.arrayGet(i, &kid);
    kids.arrayGetNF(i, &kidRef);
    if (kid.isDict("Page")) {
      // A page has one parent: a page object that the tree lists again is
      // an empty page from its second listing on, reported once, so that a
      // page listed thousands of times is not interpreted thousands of times.
      Page *page;
      if (kidRef.isRef() && visitNode(kidRef.getRef())) {
        if (!repeatedPageReported) {
          error(-1, "Page object (page %d) is listed more than once in the page tree", start + 1);
          repeatedPageReported = gTrue;
        }
        Object emptyDict;
        emptyDict.initDict();
        page = new Page(start + 1, emptyDict.getDict(), new PageAttrs(nullptr, nullptr));
        emptyDict.free();
      } else {
        PageAttrs *attrs2 = new PageAttrs(attrs1, kid.getDict());
        page = new Page(start + 1, kid.getDict(), attrs2);
      }
      if (!page->isOk()) {
        delete page;
        kid.free();
        kidRef.free();
        goto err;
      }
      if (start < numPages) {
        pages[start] = page;
        if (kidRef.isRef()) {
          pageRefs[start] = kidRef.getRef();
        }
      } else {
        // Beyond the page count: not stored.
        delete page;
      }
      ++start;
    } else if (kid.isDict()) {
      // Any other dictionary is an intermediate node, whatever its Type.
      // A node reached a second time (a Kids entry leading back to
      // an ancestor, or a shared subtree) and a node nested deeper than
      // maxPageTreeDepth are reported and skipped, because the walk would
      // otherwise repeat or recurse without bound.
      if (kidRef.isRef() && visitNode(kidRef.getRef())) {
        error(-1, "Kids object (page %d) leads back into the page tree", start + 1);
      } else if (depth >= maxPageTreeDepth) {
        error(-1, "Page tree is nested too deeply (page %d)", start + 1);
      } else if ((start = readPageTree(kid.getDict(), attrs1, start, depth + 1)) < 0) {
        kid.free();
        kidRef.free();
        goto err;
      }
    } else {
      error(-1, "Kid object (page %d) is wrong type (%s)", start + 1, kid.getTypeName());
      kid.free();
      kidRef.free();
      goto err;
    }
    kid.free();
    kidRef.free();
  }
  kids.free();
  delete attrs1;
  return start;

err:
  kids.free();
  delete attrs1;
  ok = gFalse;
  return -1;
}
