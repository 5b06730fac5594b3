/*
 * Checks the lines that error() writes. A position of zero or more is shown in parentheses, a
 * negative one is left out, and the message is formatted as in printf. The first three tests read
 * the output through an ErrorCapture; the last one sets the globals errFile and errQuiet itself
 * and puts them back at the end.
 */
#include "Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ErrorCapture.h"

namespace {

TEST(Error, PositionFormats) {
  ErrorCapture cap;
  error(1234, "Illegal character '%c'", ')');
  error(0, "at the very start");
  error(-1, "Couldn't open file '%s'", "x.pdf");
  error(-5, "any negative position counts as none");
  error(7, "%d%%", 50);
  EXPECT_EQ(cap.text(),
            "Error (1234): Illegal character ')'\n"
            "Error (0): at the very start\n"
            "Error: Couldn't open file 'x.pdf'\n"
            "Error: any negative position counts as none\n"
            "Error (7): 50%\n");
}

TEST(Error, EachMessageIsFlushedAtOnce) {
  ErrorCapture cap;  // reads the file descriptor, past the stdio buffer
  error(3, "first");
  EXPECT_EQ(cap.lines(), std::vector<std::string>{"Error (3): first"});
  error(-1, "second");
  EXPECT_EQ(cap.lines(), (std::vector<std::string>{"Error (3): first", "Error: second"}));
}

TEST(Error, QuietWritesNothing) {
  ErrorCapture cap(true);
  error(5, "hidden");
  error(-1, "hidden too");
  EXPECT_EQ(cap.text(), "");
}

TEST(Error, InitChoosesStream) {
  FILE *savedFile = errFile;
  GBool savedQuiet = errQuiet;
  // errorInit() chooses the stream from errQuiet, so the flag has to be set before each call:
  // quiet gives a null errFile, otherwise it is stderr.
  errQuiet = gTrue;
  errorInit();
  EXPECT_EQ(errFile, nullptr);
  {
    // Quiet with no stream: nothing written anywhere, no crash.
    StderrCapture cap;
    error(1, "nowhere");
    EXPECT_EQ(cap.finish(), "");
  }
  errQuiet = gFalse;
  errorInit();
  EXPECT_EQ(errFile, stderr);
  {
    StderrCapture cap;
    error(42, "to %s", "stderr");
    EXPECT_EQ(cap.finish(), "Error (42): to stderr\n");
  }
  errFile = savedFile;
  errQuiet = savedQuiet;
}

}  // namespace
