// The one channel through which every layer reports a problem in the input or
// the environment. No message is fatal: the caller goes on with a default.
#ifndef ERROR_H
#define ERROR_H

#include <cstdio>
#include <string>
#include <vector>

#include "gtypes.h"

// Suppresses every message (the "-q" option).
extern GBool errQuiet;
// Where messages go; set by errorInit(). Null: nowhere.
extern FILE *errFile;

// Messages reported so far in the run, suppressed ones included. Lets a
// caller tell whether some work reported anything.
extern long errCount;
// Calls of error() so far in the run, held messages included (see
// ErrorHold) whether they are let out later or dropped.
extern long errRaised;

// Chooses the message stream once the options are known, and starts the
// run's counts (errorStartRun).
void errorInit();

// Starts counting afresh for every limit below, as at the start of a run.
void errorStartRun();

// Identical messages (the same text at any position) written per page: the
// next one after these is replaced by one note that the rest of the page's
// are not reported.
#define errRepeatLimit 100

// Starts a new page for the repeat limit; called before each page is
// displayed.
void errorStartPage();

// Identical messages written per document: the next one after these is
// replaced by one note that the rest of the document's are not reported.
#define errDocRepeatLimit 1000

// Starts a new document for both repeat limits; called when a document is
// opened.
void errorStartDocument();

// Message lines written per run (notes included); further messages are
// dropped and counted, and errorFinish() says how many.
#define errRunLineLimit 100000

// Ends the run's messages: writes one line with the number of messages that
// the run's line limit dropped, if any. Called once before a tool exits.
void errorFinish();

// Messages of pages displayed in another process. While a sink is set,
// error() hands each message (its position and text) to sink instead of
// writing it, dropping only those that the per-page repeat limit drops
// whatever the counts of other pages are; none is counted for the document
// or the run. Null: messages are written. errorReplay() later writes each
// handed-over message through every limit, so that the messages of pages
// replayed in page order are exactly those of the same pages displayed here.
typedef void (*ErrorSink)(void *data, int pos, const std::string &text);
void errorSetSink(ErrorSink sink, void *data);
void errorReplay(int pos, const std::string &text);

// Writes "Error (pos): msg\n", or "Error: msg\n" for a negative pos, to
// errFile and flushes it (unless the page has had errRepeatLimit messages
// of the same text already, the document errDocRepeatLimit, or the run
// errRunLineLimit lines).
void error(int pos, const char *msg, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Messages held back. A decoder that reads its source ahead installs its
// hold around those reads: the source's messages are kept, each with the
// tag set when it was raised, and let out (written and counted) when reading
// byte by byte would have raised them. Messages still held when the hold is
// cleared are dropped: they belong to bytes that were never used.
class ErrorHold {
public:
  void setTag(long long t) { tag = t; }
  GBool isEmpty() const { return first == held.size(); }
  // Lets out the messages whose tag is below upTo, oldest first, as error()
  // would write them now (into the hold installed at this moment, if any).
  void release(long long upTo);
  void clear();
  // Used by error().
  void add(std::string text);

private:
  struct Held {
    long long tag;
    std::string text;
  };
  std::vector<Held> held;
  size_t first = 0;
  long long tag = 0;
};

// The hold that error() fills instead of writing; null: none.
extern ErrorHold *errHold;

#endif
