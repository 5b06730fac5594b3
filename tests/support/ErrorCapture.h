// Capturing what the system writes: ErrorCapture points the error channel at
// a temporary file; StderrCapture / StdoutCapture redirect the process's
// file descriptor 2 / 1 (for printUsage and other direct writes). All restore
// the previous state when destroyed.
#ifndef TESTS_SUPPORT_ERRORCAPTURE_H
#define TESTS_SUPPORT_ERRORCAPTURE_H

#include <cstdio>
#include <string>
#include <vector>

#include "gtypes.h"

// While alive: errFile is a temporary file, messages are counted afresh
// for every limit (as in a new run) and errQuiet is off (pass
// quiet = true to test the "-q" path with errQuiet on).
class ErrorCapture {
public:
  explicit ErrorCapture(bool quiet = false);
  ~ErrorCapture();
  ErrorCapture(const ErrorCapture &) = delete;
  ErrorCapture &operator=(const ErrorCapture &) = delete;

  // Everything written (and flushed) so far, byte for byte.
  std::string text() const;
  // The lines written so far, without their "\n". A last line without a
  // newline is returned as well.
  std::vector<std::string> lines() const;
  // The lines without their "Error (pos): " or "Error: " prefix.
  std::vector<std::string> messages() const;

private:
  FILE *file;
  FILE *savedFile;
  GBool savedQuiet;
};

// Redirects a file descriptor (1 or 2) into a temporary file.
class FdCapture {
public:
  explicit FdCapture(int fd);
  ~FdCapture();
  FdCapture(const FdCapture &) = delete;
  FdCapture &operator=(const FdCapture &) = delete;

  // Ends the redirection (once) and returns everything written meanwhile.
  std::string finish();

private:
  int fd;
  int savedFd;
  FILE *tmp;
  std::string captured;
  bool done = false;
};

class StderrCapture : public FdCapture {
public:
  StderrCapture() : FdCapture(2) {}
};

class StdoutCapture : public FdCapture {
public:
  StdoutCapture() : FdCapture(1) {}
};

// Splits text into lines at "\n" (see ErrorCapture::lines).
std::vector<std::string> splitLines(const std::string &text);

#endif
