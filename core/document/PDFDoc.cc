#include "PDFDoc.h"

#include "Catalog.h"
#include "Error.h"
#include "GString.h"
#include "GfxFont.h"
#include "Object.h"
#include "Page.h"
#include "Stream.h"
#include "XRef.h"

PDFDoc::PDFDoc(GString *fileName1) {
  fileName = fileName1;
  file = nullptr;
  xrefTable = nullptr;
  catalog = nullptr;
  fontCache = new GfxFontCache();
  ok = gFalse;

  // Names written in the wrong case are common on file systems that keep
  // case: try the whole path in lower case, then in upper case.
  file = fopen(fileName->getCString(), "rb");
  if (!file) {
    GString *name = fileName->copy()->lowerCase();
    file = fopen(name->getCString(), "rb");
    if (!file) {
      name->upperCase();
      file = fopen(name->getCString(), "rb");
    }
    delete name;
  }
  if (!file) {
    error(-1, "Couldn't open file '%s'", fileName->getCString());
    return;
  }

  Object nullObj;
  nullObj.initNull();
  FileStream *str = new FileStream(file, 0, -1, &nullObj);
  str->checkHeader();
  xrefTable = new XRef(str);
  delete str;
  if (!xrefTable->isOk()) {
    error(-1, "Couldn't read xref table");
    return;
  }

  Object catObj;
  catalog = new Catalog(xrefTable->getCatalog(&catObj));
  catObj.free();
  if (!catalog->isOk()) {
    error(-1, "Couldn't read page catalog");
    return;
  }
  ok = gTrue;
}

PDFDoc::~PDFDoc() {
  delete catalog;
  // Before the table whose objects the cached fonts were read from.
  delete fontCache;
  if (xref == xrefTable) {
    xref = nullptr;
  }
  delete xrefTable;
  if (file) {
    fclose(file);
  }
  delete fileName;
}

int PDFDoc::getNumPages() { return catalog ? catalog->getNumPages() : 0; }

void PDFDoc::displayPages(OutputDev *out, int firstPage, int lastPage, int dpi, int rotate) {
  if (!catalog) {
    return;
  }
  for (int i = firstPage; i <= lastPage; ++i) {
    // The caller keeps the range within the page count; pages outside it
    // do not exist.
    if (i >= 1 && i <= catalog->getNumPages()) {
      catalog->getPage(i)->display(out, dpi, rotate, fontCache);
    }
  }
}
