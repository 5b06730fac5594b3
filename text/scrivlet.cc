// scrivlet: extracts the text of a range of pages of a PDF document into a
// text file (or the standard output stream).
//
// Exit status: 0 when the document was read and all of its text written;
// 1 after the usage listing (and when memory runs out); 2 when the PDF file
// cannot be opened or read; 3 when the text file cannot be created or
// written.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "Error.h"
#include "GString.h"
#include "Object.h"
#include "PDFDoc.h"
#include "PageJobs.h"
#include "Params.h"
#include "TextOutputDev.h"
#include "XRef.h"
#include "gmem.h"
#include "parseargs.h"

static int firstPage = 1;
static int lastPage = 0;
static GBool useASCII7 = gFalse;
static GBool useEUCJP = gFalse;
static GBool rawOrder = gFalse;
static GBool printHelp = gFalse;

static ArgSpec argDesc[] = {
    {"-f", optInt, &firstPage, 0, "first page to convert"},
    {"-l", optInt, &lastPage, 0, "last page to convert"},
    {"-ascii7", optFlag, &useASCII7, 0, "convert to 7-bit ASCII (default is 8-bit ISO Latin-1)"},
    {"-eucjp", optFlag, &useEUCJP, 0, "convert Japanese text to EUC-JP"},
    {"-raw", optFlag, &rawOrder, 0, "keep strings in content stream order"},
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
      printf("scrivlet version %s\n", versionString);
      return 0;
    }
    if (!strcmp(argv[i], "--help")) {
      printHelp = gTrue;
    }
  }
  GBool ok = parseArgs(argDesc, &argc, argv);
  if (!ok || argc < 2 || argc > 3 || printHelp) {
    fprintf(stderr, "scrivlet version %s\n", versionString);
    printUsage("scrivlet", "<PDF-file> [<text-file>]", argDesc);
    return 1;
  }
  GString *fileName = new GString(argv[1]);
  // A file-size limit then makes a write fail with its reason instead of
  // ending the program.
  signal(SIGXFSZ, SIG_IGN);

  errorInit();
  initParams(".vellixrc");

  // The document takes over the file name.
  xref = nullptr;
  PDFDoc *doc = new PDFDoc(fileName);
  GString *textFileName = nullptr;
  TextOutputDev *textOut = nullptr;
  int status = 0;
  if (!doc->isOk()) {
    status = 2;
  } else {
    // Text of a document read from the standard input stream goes to the
    // standard output stream unless a text file is named.
    textFileName = argc == 3            ? new GString(argv[2])
                   : fileName->cmp("-") ? makeTextFileName(fileName)
                                        : new GString("-");

    // A first page beyond the last one displays nothing; the text file is
    // still created.
    int numPages = doc->getNumPages();
    if (firstPage < 1) {
      firstPage = 1;
    }
    if (lastPage < 1 || lastPage > numPages) {
      lastPage = numPages;
    }

    // Japanese text is always written as EUC-JP, so -eucjp only adds 7-bit
    // output. Either option wins over the configuration file's encoding,
    // which the fonts consult too.
    useASCII7 = useASCII7 || useEUCJP;
    if (useASCII7) {
      textEncoding = textEncodingASCII7;
    }

    textOut = new TextOutputDev(textFileName->getCString(), textEncoding, rawOrder,
                                textLayout);
    if (textOut->isOk()) {
      // After a failed write no page is interpreted for nothing (in either
      // way of displaying the pages).
      PageJobs pageJobs(doc, textOut, textEncoding, rawOrder, textLayout);
      int workers = lastPage - firstPage + 1 >= PageJobs::minPages ? PageJobs::workersFor(jobs) : 1;
      if (!pageJobs.display(firstPage, lastPage, workers)) {
        status = 2;
      }
    }
    if (!textOut->close()) {
      status = 3;
    }
  }

  delete textOut;
  delete textFileName;
  delete doc;
  freeParams();
  Object::memCheck(stderr);
  errorFinish();
  return status;
}
