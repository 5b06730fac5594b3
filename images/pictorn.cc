// pictorn: writes every image drawn on a range of pages of a PDF document
// into a numbered file of its own.
#include <cstdio>

#include "Error.h"
#include "GString.h"
#include "ImageOutputDev.h"
#include "Object.h"
#include "PDFDoc.h"
#include "Params.h"
#include "XRef.h"
#include "gmem.h"
#include "parseargs.h"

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
  GBool ok = parseArgs(argDesc, &argc, argv);
  if (!ok || argc != 3 || printHelp) {
    fprintf(stderr, "pictorn version %s\n", versionString);
    printUsage("pictorn", "<PDF-file> <image-root>", argDesc);
    return 1;
  }
  GString *fileName = new GString(argv[1]);
  const char *imageRoot = argv[2];
  errorInit();
  initParams(".vellixrc");

  // The document takes over the file name.
  xref = nullptr;
  PDFDoc *doc = new PDFDoc(fileName);
  if (doc->isOk()) {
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
    delete imgOut;
  }

  delete doc;
  freeParams();
  Object::memCheck(stderr);
  return 0;
}
