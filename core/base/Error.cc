#include "Error.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

GBool errQuiet = gFalse;
FILE *errFile = nullptr;
long errCount = 0;
long errRaised = 0;
ErrorHold *errHold = nullptr;

// The bounds on what is written, all counted here. Identical messages (the
// same text, whatever the position) written per page: the first
// errRepeatLimit of them keep their lines; the next one is replaced by one
// note and the rest of the page's are dropped, so that a small page
// repeating one fault millions of times cannot flood the stream. The same
// per document with errDocRepeatLimit, so that a document of many pages
// with the same fault cannot either. At most maxTrackedMessages different
// texts are counted per page and maxTrackedDocMessages per document
// (further texts are always written), which bounds the tables. Whatever
// gets through, the run writes at most errRunLineLimit lines; the messages
// beyond are counted and errorFinish() reports their number.
static const int maxTrackedMessages = 1024;
static const int maxTrackedDocMessages = 16384;
static std::unordered_map<std::string, int> pageMessageCounts;
static std::unordered_map<std::string, int> docMessageCounts;
static long runLinesWritten = 0;
static long runMessagesDropped = 0;

// The sink and, for it, the messages of each text met on this page, for the
// first maxTrackedMessages texts. A message is counted here for every
// occurrence, written or not; the writer's own count of a text on a page
// (reached only by occurrences within the document's limit) is never
// higher. So the occurrences after the first errRepeatLimit + 1 of a
// counted text are those that the writer drops without changing any count:
// the first errRepeatLimit + 1 either are written, bring the note, or meet
// the document's limit, and after them the page's limit of the text has
// been passed (no further line, the document's count stays as it is) or the
// document's limit has (a note only at the first message beyond it, which
// was handed over). A text that is not among the first maxTrackedMessages
// of the page may be counted by the writer or not: all of its messages are
// handed over.
static ErrorSink errSink = nullptr;
static void *errSinkData = nullptr;
static std::unordered_map<std::string, int> sinkPageCounts;

void errorInit() {
  errFile = errQuiet ? nullptr : stderr;
  errorStartRun();
}

void errorStartRun() {
  runLinesWritten = 0;
  runMessagesDropped = 0;
  errorStartDocument();
}

void errorStartPage() {
  pageMessageCounts.clear();
  sinkPageCounts.clear();
}

void errorSetSink(ErrorSink sink, void *data) {
  errSink = sink;
  errSinkData = data;
  sinkPageCounts.clear();
}

void errorStartDocument() {
  docMessageCounts.clear();
  errorStartPage();
}

// Writes one whole line (with its newline) and counts it for the run.
static void writeLine(const char *prefix, const std::string &text, const char *suffix) {
  // Write failures are ignored: reporting must never disturb the run.
  ++runLinesWritten;
  fputs(prefix, errFile);
  fwrite(text.data(), 1, text.size(), errFile);
  fputs(suffix, errFile);
  fputc('\n', errFile);
  fflush(errFile);
}

// Counts one more message of text on this page and in this document; false
// if it is not to be written (a note is written in its place the first time
// a limit is passed).
static GBool countMessage(const std::string &text) {
  auto doc = docMessageCounts.find(text);
  if (doc != docMessageCounts.end() && doc->second >= errDocRepeatLimit) {
    if (doc->second == errDocRepeatLimit) {
      ++doc->second;
      char suffix[96];
      snprintf(suffix, sizeof(suffix),
               "' repeated %d times in this document; further ones are not reported",
               errDocRepeatLimit);
      writeLine("Error: Message '", text, suffix);
    }
    return gFalse;
  }
  auto it = pageMessageCounts.find(text);
  if (it == pageMessageCounts.end()) {
    if ((int)pageMessageCounts.size() < maxTrackedMessages) {
      pageMessageCounts.emplace(text, 1);
    }
  } else if (it->second > errRepeatLimit) {
    return gFalse;
  } else if (++it->second > errRepeatLimit) {
    char suffix[96];
    snprintf(suffix, sizeof(suffix),
             "' repeated %d times on this page; further ones are not reported", errRepeatLimit);
    writeLine("Error: Message '", text, suffix);
    return gFalse;
  }
  if (doc != docMessageCounts.end()) {
    ++doc->second;
  } else if ((int)docMessageCounts.size() < maxTrackedDocMessages) {
    docMessageCounts.emplace(text, 1);
  }
  return gTrue;
}

// Writes one message: its prefix (for pos) and its text, unless a limit
// holds it back.
static void writeMessage(int pos, const std::string &text) {
  ++errCount;
  if (errQuiet || !errFile) {
    return;
  }
  if (errSink) {
    auto it = sinkPageCounts.find(text);
    if (it == sinkPageCounts.end()) {
      if ((int)sinkPageCounts.size() < maxTrackedMessages) {
        sinkPageCounts.emplace(text, 1);
      }
    } else if (it->second > errRepeatLimit) {
      return;
    } else {
      ++it->second;
    }
    errSink(errSinkData, pos, text);
    return;
  }
  if (runLinesWritten >= errRunLineLimit) {
    ++runMessagesDropped;
    return;
  }
  if (!countMessage(text)) {
    return;
  }
  char prefix[32];
  if (pos >= 0) {
    snprintf(prefix, sizeof(prefix), "Error (%d): ", pos);
  } else {
    snprintf(prefix, sizeof(prefix), "Error: ");
  }
  writeLine(prefix, text, "");
}

void errorReplay(int pos, const std::string &text) { writeMessage(pos, text); }

void errorFinish() {
  if (runMessagesDropped > 0 && !errQuiet && errFile) {
    fprintf(errFile,
            "Error: %ld more messages were not reported (a run writes at most %d lines)\n",
            runMessagesDropped, errRunLineLimit);
    fflush(errFile);
  }
  runMessagesDropped = 0;
}

// One finished message line (with its newline) as error() writes it.
static void emit(const std::string &line) {
  if (errHold) {
    errHold->add(line);
    return;
  }
  // Lines are "Error (pos): text\n" or "Error: text\n" (made by error()).
  int pos = -1;
  size_t start = 0;
  if (!line.compare(0, 7, "Error (")) {
    pos = atoi(line.c_str() + 7);
    size_t close = line.find("): ");
    start = close == std::string::npos ? 0 : close + 3;
  } else if (!line.compare(0, 7, "Error: ")) {
    start = 7;
  }
  size_t end = line.size() && line.back() == '\n' ? line.size() - 1 : line.size();
  writeMessage(pos, line.substr(start, end - start));
}

// The message formatted into text.
static void formatMessage(std::string *text, const char *msg, va_list args) {
  if (!strchr(msg, '%')) {
    *text = msg;
    return;
  }
  char buf[256];
  va_list args2;
  va_copy(args2, args);
  int n = vsnprintf(buf, sizeof(buf), msg, args);
  if (n < 0) {
    n = 0;
  }
  if (n < (int)sizeof(buf)) {
    text->assign(buf, n);
  } else {
    text->resize(n + 1);
    vsnprintf(&(*text)[0], n + 1, msg, args2);
    text->resize(n);
  }
  va_end(args2);
}

void error(int pos, const char *msg, ...) {
  ++errRaised;
  if (!errHold && (errQuiet || !errFile)) {
    ++errCount;
    return;
  }
  // The message is formatted first, so that repeats can be recognised.
  std::string text;
  va_list args;
  va_start(args, msg);
  formatMessage(&text, msg, args);
  va_end(args);
  if (errHold) {
    char prefix[32];
    if (pos >= 0) {
      snprintf(prefix, sizeof(prefix), "Error (%d): ", pos);
    } else {
      snprintf(prefix, sizeof(prefix), "Error: ");
    }
    errHold->add(prefix + text + '\n');
    return;
  }
  writeMessage(pos, text);
}

void ErrorHold::add(std::string text) { held.push_back({tag, std::move(text)}); }

void ErrorHold::release(long long upTo) {
  while (first < held.size() && held[first].tag < upTo) {
    std::string text = std::move(held[first].text);
    ++first;
    emit(text);
  }
  if (first == held.size()) {
    held.clear();
    first = 0;
  }
}

void ErrorHold::clear() {
  held.clear();
  first = 0;
}
