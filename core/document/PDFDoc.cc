#include "PDFDoc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "Catalog.h"
#include "Error.h"
#include "GString.h"
#include "GfxFont.h"
#include "Object.h"
#include "Page.h"
#include "Stream.h"
#include "XRef.h"
#include "gmem.h"

// Opens name for binary reading; a directory is refused (errno EISDIR),
// since reading it would fail only later and without a reason.
static FILE *openForReading(const char *name) {
  FILE *f = fopen(name, "rb");
  struct stat st;
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

// Largest document read from standard input: offsets in the file are
// 32-bit, so a larger one could not be read anyway.
static const long long maxStdinBytes = INT_MAX;

PDFDoc::PDFDoc(GString *fileName1) {
  fileName = fileName1;
  openedName = nullptr;
  file = nullptr;
  memData = nullptr;
  xrefTable = nullptr;
  catalog = nullptr;
  fontCache = new GfxFontCache();
  ok = gFalse;
  errorStartDocument();

  GBool opened = fileName->cmp("-") == 0 ? openStandardInput() : openFile();
  if (!opened) {
    return;
  }

  FileStream::attachCache(file);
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

  // A table that parses but points to the wrong objects reads no catalog
  // or page tree; the scan that repairs damaged tables finds them.
  catalog = readCatalog();
  if (!catalog && !xrefTable->isReconstructed() && xrefTable->reconstruct()) {
    catalog = readCatalog();
  }
  if (!catalog) {
    error(-1, "Couldn't read page catalog");
    return;
  }
  ok = gTrue;
}

GBool PDFDoc::openFile() {
  // Names written in the wrong case are common on file systems that keep
  // case: try the whole path in lower case, then in upper case. The reason
  // reported is that of the name as given.
  file = openForReading(fileName->getCString());
  if (file) {
    openedName = fileName->copy();
    return gTrue;
  }
  int err = errno;
  GString *name = fileName->copy()->lowerCase();
  file = openForReading(name->getCString());
  if (!file) {
    name->upperCase();
    file = openForReading(name->getCString());
  }
  if (file) {
    openedName = name;
  } else {
    delete name;
  }
  if (!file) {
    error(-1, "Couldn't open file '%s': %s", fileName->getCString(), strerror(err));
    return gFalse;
  }
  return gTrue;
}

GBool PDFDoc::openStandardInput() {
  long long len = 0, cap = 0;
  int err = 0;
  for (;;) {
    if (len == cap) {
      if (cap == maxStdinBytes) {
        err = EFBIG;
        break;
      }
      cap = cap ? cap * 2 : 65536;
      if (cap > maxStdinBytes) {
        cap = maxStdinBytes;
      }
      memData = (char *)grealloc(memData, (int)cap);
    }
    size_t n = fread(memData + len, 1, (size_t)(cap - len), stdin);
    len += (long long)n;
    if (n == 0) {
      if (ferror(stdin)) {
        err = errno ? errno : EIO;
      }
      break;
    }
  }
  if (!err) {
    // Room for one byte, so that an empty input has a buffer too.
    if (!memData) {
      memData = (char *)gmalloc(1);
    }
    file = fmemopen(memData, (size_t)len, "rb");
    if (!file) {
      err = errno;
    }
  }
  if (err) {
    error(-1, "Couldn't open file '%s': %s", fileName->getCString(), strerror(err));
    return gFalse;
  }
  return gTrue;
}

GBool PDFDoc::openFileAgain(int *fd) {
  *fd = -1;
  if (memData || !file) {
    return gTrue;
  }
  int oldFd = fileno(file);
  struct stat st, st2;
  off_t pos = lseek(oldFd, 0, SEEK_CUR);
  int newFd = openedName ? open(openedName->getCString(), O_RDONLY) : -1;
  if (newFd < 0) {
    return gFalse;
  }
  if (fstat(oldFd, &st) != 0 || fstat(newFd, &st2) != 0 || st.st_dev != st2.st_dev ||
      st.st_ino != st2.st_ino || pos < 0 || lseek(newFd, pos, SEEK_SET) != pos) {
    close(newFd);
    return gFalse;
  }
  *fd = newFd;
  return gTrue;
}

void PDFDoc::useFileAgain(int fd) {
  if (fd >= 0 && file) {
    dup2(fd, fileno(file));
    close(fd);
  }
}

Catalog *PDFDoc::readCatalog() {
  Object catObj;
  Catalog *cat = new Catalog(xrefTable->getCatalog(&catObj));
  catObj.free();
  if (!cat->isOk()) {
    delete cat;
    return nullptr;
  }
  return cat;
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
    FileStream::detachCache(file);
    fclose(file);
  }
  gfree(memData);
  delete openedName;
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
