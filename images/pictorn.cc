// pictorn: writes every image drawn on a range of pages of a PDF document
// into a numbered file of its own.
//
// Exit status: 0 when the document was read and every image file written;
// 1 after the usage listing (and when memory runs out); 2 when the PDF file
// cannot be opened or read; 3 when an image file cannot be created or
// written (the other images are still written).
#include <csignal>
#include <cstdio>
#include <cstring>

#include "Error.h"
#include "GString.h"
#include "ImageOutputDev.h"
#include "Object.h"
#include "PDFDoc.h"
#include "Params.h"
#include "XRef.h"
#include "gmem.h"
#include "parseargs.h"

// Pages count from 1. The 0 here stands for "up to the last page", because main replaces a last
// page below 1 by the page count.
static int firstPage = 1;
static int lastPage = 0;
static GBool dumpJPEG = gFalse;
static GBool printHelp = gFalse;

static ArgSpec argDesc[] = {
    {"-f", optInt, &firstPage, 0, "first page to convert"},
    {"-l", optInt, &lastPage, 0, "last page to convert"},
    {"-j", optFlag, &dumpJPEG, 0, "write JPEG images as JPEG files"},
    {"-q", optFlag, &errQuiet, 0, "don't print any messages or errors"},
    {"-h", optFlag, &printHelp, 0, "print usage information"},
    {"-help", optFlag, &printHelp, 0, "print usage information"},
    {nullptr, optFlag, nullptr, 0, nullptr}};

static const char *versionString = "0.90";

int main(int argc, char *argv[]) {
  setOutOfMemoryHandler();
  // "--help" and "--version" as most programs know them; the listing names
  // only the table's options.
  for (int i = 1; i < argc && strcmp(argv[i], "--"); ++i) {
    if (!strcmp(argv[i], "--version")) {
      printf("pictorn version %s\n", versionString);
      return 0;
    }
    if (!strcmp(argv[i], "--help")) {
      printHelp = gTrue;
    }
  }
  GBool ok = parseArgs(argDesc, &argc, argv);
  if (!ok || argc != 3 || printHelp) {
    fprintf(stderr, "pictorn version %s\n", versionString);
    printUsage("pictorn", "<PDF-file> <image-root>", argDesc);
    return 1;
  }
  GString *fileName = new GString(argv[1]);
  const char *imageRoot = argv[2];
  // A file-size limit then makes a write fail with its reason instead of
  // ending the program.
  signal(SIGXFSZ, SIG_IGN);
  errorInit();
  initParams(".vellixrc");

  // The document takes over the file name.
  xref = nullptr;
  PDFDoc *doc = new PDFDoc(fileName);
  int status = 0;
  if (!doc->isOk()) {
    status = 2;
  } else {
    int numPages = doc->getNumPages();
    if (firstPage < 1) {
      firstPage = 1;
    }
    if (lastPage < 1 || lastPage > numPages) {
      lastPage = numPages;
    }
    ImageOutputDev *imgOut = new ImageOutputDev(imageRoot, dumpJPEG);
    if (imgOut->isOk()) {
      doc->displayPages(imgOut, firstPage, lastPage, 72, 0);
    }
    if (imgOut->writeFailed()) {
      status = 3;
    }
    delete imgOut;
  }

  delete doc;
  freeParams();
  Object::memCheck(stderr);
  errorFinish();
  return status;
}
