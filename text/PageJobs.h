// PageJobs: displays a range of pages of an open document into a text
// device with worker processes forked after the document was opened. Each
// worker takes chunks of pages in turn (chunk i goes to worker i modulo
// their number) and sends each page's messages and text through a pipe of
// its own; the parent takes the pages in page order, lets the messages
// through every message limit (errorReplay) and writes the text through the
// device, so that the text file and the messages are those of displaying
// the pages in this process. Processes rather than threads, because the
// core keeps process-wide state (the current table, message counts, font
// serials, the caches of the open document).
//
// What a worker cannot do as the one process would, it reports with the
// page: an object stream that reported a message when it was fetched or
// decoded (how often that happens depends on which pages came before), the
// document's object-stream decode budget spent, or the workers together
// having decoded half of what was left of it (the one process might then
// spend it all); and the parent does not hold a page of more than 64 MiB of
// messages and text. From the first such page on, the parent stops the workers
// and displays the remaining pages itself, after displaying the earlier
// ones once more with their text and messages dropped, which brings the
// document to the state of having displayed them; no message says so.
#ifndef PAGEJOBS_H
#define PAGEJOBS_H

#include <cstddef>

#include "Params.h"
#include "gtypes.h"

class PDFDoc;
class TextOutputDev;

class PageJobs {
public:
  // Documents with fewer pages to display than this stay in one process:
  // starting the workers would cost more than it brings.
  static const int minPages = 32;
  // Pages per chunk: enough for a worker's pipe to keep it busy, few enough
  // that the workers finish close together.
  static const int chunkPages = 8;
  // At most this many workers; more would only take memory.
  static const int maxJobs = 64;
  // A page whose messages and text come to more than this is not held by
  // the parent: from that page on it displays the pages itself (as after a
  // page that cannot be displayed elsewhere), so that a page with millions
  // of messages, almost all of them beyond the run's limit, takes no more
  // memory than in one process.
  static const size_t maxHeldPageBytes = 64u << 20;

  // The document and the device stay the caller's; enc, rawOrder and
  // layout are the device's.
  PageJobs(PDFDoc *docA, TextOutputDev *outA, TextEncoding encA, GBool rawOrderA,
           TextLayout layoutA = textLayoutPhysical);
  PageJobs(const PageJobs &) = delete;
  PageJobs &operator=(const PageJobs &) = delete;

  // The number of workers for a "jobs" count (0: one per online
  // processor), at most maxJobs.
  static int workersFor(int jobsCount);

  // Displays pages firstPage ... lastPage (within the page count) into the
  // device with numJobs workers taking chunks of chunk pages; with one
  // worker or one chunk, in this process. maxHeld: see maxHeldPageBytes. Stops after the page whose text
  // could not be written. Returns false when a worker ended before its
  // last page (reported; the pages after the last complete one are not
  // written). No worker outlives the call.
  GBool display(int firstPage, int lastPage, int numJobs, int chunk = chunkPages,
                size_t maxHeld = maxHeldPageBytes);

private:
  struct Worker;
  struct PageRecords;

  // Displays pages first ... last in this process into the device; stops
  // after a failed write.
  void displayHere(int first, int last);
  // The body of worker w, reading the document through fileFd (see
  // PDFDoc::openFileAgain) and writing into writeFd: never returns.
  void runWorker(int w, int fileFd, int writeFd, int firstPage, int lastPage, int numWorkers,
                 int chunk);
  // Reads the records of page pg from worker w into page, or those of
  // its first maxHeld bytes; false at the end of the pipe or a damaged
  // record.
  GBool readPage(Worker *w, int pg, size_t maxHeld, PageRecords *page);

  PDFDoc *doc;
  TextOutputDev *out;
  TextEncoding enc;
  GBool rawOrder;
  TextLayout layout;
};

#endif
