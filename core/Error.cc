/*
 * Formats messages and either writes them to errFile or queues them in an ErrorHold. While errHold
 * is set, lines are stored uncounted; release() later hands them to emit(), which counts and
 * prints them.
 */
#include "Error.h"

#include <cstdarg>

GBool errQuiet = gFalse;
FILE *errFile = nullptr;
long errCount = 0;
ErrorHold *errHold = nullptr;

void errorInit() { errFile = errQuiet ? nullptr : stderr; }

// One finished message line (with its newline) as error() writes it.
static void emit(const std::string &text) {
  // errHold must not be the hold being released, or its lines would be queued again.
  if (errHold) {
    errHold->add(text);
    return;
  }
  ++errCount;
  if (errQuiet || !errFile) {
    return;
  }
  fwrite(text.data(), 1, text.size(), errFile);
  fflush(errFile);
}

void error(int pos, const char *msg, ...) {
  if (errHold) {
    char prefix[32];
    if (pos >= 0) {
      snprintf(prefix, sizeof(prefix), "Error (%d): ", pos);
    } else {
      snprintf(prefix, sizeof(prefix), "Error: ");
    }
    va_list args, args2;
    va_start(args, msg);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(args2, args);
    int n = vsnprintf(nullptr, 0, msg, args);
    va_end(args);
    std::string text(prefix);
    if (n > 0) {
      size_t at = text.size();
      // One extra byte takes vsnprintf's terminating null, which the second resize cuts off.
      text.resize(at + (size_t)n + 1);
      vsnprintf(&text[at], (size_t)n + 1, msg, args2);
      text.resize(at + (size_t)n);
    }
    va_end(args2);
    text += '\n';
    errHold->add(std::move(text));
    return;
  }
  ++errCount;
  if (errQuiet || !errFile) {
    return;
  }
  // Write failures are ignored: reporting must never disturb the run.
  if (pos >= 0) {
    fprintf(errFile, "Error (%d): ", pos);
  } else {
    fprintf(errFile, "Error: ");
  }
  va_list args;
  va_start(args, msg);
  vfprintf(errFile, msg, args);
  va_end(args);
  fputc('\n', errFile);
  fflush(errFile);
}

void ErrorHold::add(std::string text) { held.push_back({tag, std::move(text)}); }

void ErrorHold::release(long long upTo) {
  // Stops at the first tag not below upTo: with tags 1, 3, 2 and upTo 3, only the first line goes
  // out.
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
