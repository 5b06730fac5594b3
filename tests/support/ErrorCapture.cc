/*
 * Points the error globals, or a descriptor switched with dup2, at a temporary file and reads that
 * file back through its descriptor. Constructors save the old state and destructors restore it, so
 * nested captures must end in reverse order.
 */
#include "support/ErrorCapture.h"

#include <unistd.h>

#include <cstdlib>

#include "Error.h"

// Reads the file through its descriptor, bypassing the stdio buffer: only
// what was really written (flushed) is seen.
static std::string readWholeFile(FILE *f) {
  std::string out;
  char buf[4096];
  ssize_t n;
  off_t pos = 0;
  // pread leaves the file offset alone, so reading in mid-capture does not move the place of the
  // next write.
  while ((n = pread(fileno(f), buf, sizeof(buf), pos)) > 0) {
    out.append(buf, (size_t)n);
    pos += n;
  }
  return out;
}

std::vector<std::string> splitLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // "a\n\nb\n" gives "a", "", "b": empty lines are kept, but a final newline adds none.
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

ErrorCapture::ErrorCapture(bool quiet) : savedFile(errFile), savedQuiet(errQuiet) {
  file = tmpfile();
  if (!file) {
    abort();
  }
  errFile = file;
  errQuiet = quiet ? gTrue : gFalse;
  // Each capture sees its messages counted from zero for every limit.
  errorStartRun();
}

ErrorCapture::~ErrorCapture() {
  errFile = savedFile;
  errQuiet = savedQuiet;
  fclose(file);
}

std::string ErrorCapture::text() const { return readWholeFile(file); }

std::vector<std::string> ErrorCapture::lines() const { return splitLines(text()); }

FdCapture::FdCapture(int fdA) : fd(fdA) {
  // Text buffered earlier must go to the old target, not into the capture.
  fflush(fd == 1 ? stdout : stderr);
  tmp = tmpfile();
  savedFd = dup(fd);
  if (!tmp || savedFd < 0 || dup2(fileno(tmp), fd) < 0) {
    abort();
  }
}

FdCapture::~FdCapture() {
  finish();
  fclose(tmp);
}

std::string FdCapture::finish() {
  if (!done) {
    done = true;
    // Flushed while fd still leads to tmp; after the dup2 the buffered text would miss the
    // capture.
    fflush(fd == 1 ? stdout : stderr);
    dup2(savedFd, fd);
    close(savedFd);
    captured = readWholeFile(tmp);
  }
  return captured;
}

std::vector<std::string> ErrorCapture::messages() const {
  std::vector<std::string> out;
  for (const std::string &line : lines()) {
    // Only the first ": " cuts, so "Error (12): bad: x" gives "bad: x".
    size_t p = line.find(": ");
    out.push_back(p == std::string::npos ? line : line.substr(p + 2));
  }
  return out;
}
