// PDFDoc: the open document. Opens the file (under the name as given, then
// in lower case, then in upper case; "-" reads the standard input stream
// into memory), checks its header, builds the cross-reference table and the
// catalog with its pages, and displays a range of pages through an output
// device. Owns the file name, the file (and the data read from standard
// input), the table, the catalog and the cache of what the document's fonts
// gave when they were built, which it hands to every page it displays.
#ifndef PDFDOC_H
#define PDFDOC_H

#include <cstdio>

#include "gtypes.h"

class GString;
class XRef;
class Catalog;
class OutputDev;
class GfxFontCache;

class PDFDoc {
public:
  // Takes over fileName. Check isOk() afterwards; when it is false, the
  // reason has been reported.
  explicit PDFDoc(GString *fileName1);
  // Deletes the catalog (and its pages), the table (clearing the global
  // xref), closes the file and releases the name.
  ~PDFDoc();
  PDFDoc(const PDFDoc &) = delete;
  PDFDoc &operator=(const PDFDoc &) = delete;

  GBool isOk() const { return ok; }
  // Only valid when isOk().
  int getNumPages();
  // Displays the pages firstPage ... lastPage (1 ... getNumPages()) in
  // increasing order; nothing when firstPage > lastPage.
  void displayPages(OutputDev *out, int firstPage, int lastPage, int dpi, int rotate);

  // For a process forked after opening, which otherwise shares the
  // position in the file with its parent: openFileAgain() opens the file
  // once more under the name it was opened with, at the same position, into
  // *fd (-1 for a document read from the standard input stream, which is in
  // memory and needs nothing); false when the file cannot be opened again or
  // is no longer the same file. useFileAgain(fd) puts such a descriptor in
  // the place of the open one (what the stream has buffered stays valid)
  // and closes fd; nothing for -1.
  GBool openFileAgain(int *fd);
  void useFileAgain(int fd);

  // Still owned by the document.
  Catalog *getCatalog() { return catalog; }
  GString *getFileName() { return fileName; }

private:
  // Opens the file into `file`; false (reported) when it cannot be read.
  GBool openFile();
  // Reads all of the standard input stream into memData and opens it as
  // `file`; false (reported) when it cannot be read.
  GBool openStandardInput();
  // Reads the catalog and its page tree through the table; null when
  // there is no usable one.
  Catalog *readCatalog();

  GString *fileName;
  GString *openedName;  // owned: the name the file was opened under
  FILE *file;
  char *memData;  // owned (gmalloc): the document read from standard input
  XRef *xrefTable;
  Catalog *catalog;
  GfxFontCache *fontCache;
  GBool ok;
};

#endif
