/*
 * Checks the format of error() lines and three limits on how many are written: per page, per
 * document and per run. Identical texts are counted until errorStartPage() or errorStartDocument()
 * begins a new count, and one note replaces the rest once a limit is passed. Messages can also be
 * parked in an ErrorHold and let out later, and errorFinish() reports how many the run limit
 * dropped. The stream, quiet flag, hold pointer and message count are globals, so a test that
 * redirects them has to put them back.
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

TEST(Error, IdenticalMessagesBeyondTheLimitAreSuppressedForThePage) {
  ErrorCapture cap;
  errorStartPage();
  // The position changes on each round but the text does not, and the messages still count as the
  // same one. With a limit of 100 this makes 150 calls, 50 of them too many.
  for (int i = 0; i < errRepeatLimit + 50; ++i) {
    error(1000 + i, "No font in show");
    if (i % 10 == 0) {
      // Fifteen of these are mixed in, 8 with "bar" and 7 with "foo", so they stay below the limit
      // and must keep appearing after the other text is cut off.
      error(-1, "Unknown operator '%s'", i % 20 ? "foo" : "bar");
    }
  }
  std::vector<std::string> lines = cap.lines();
  std::vector<std::string> expected;
  for (int i = 0; i < errRepeatLimit; ++i) {
    expected.push_back("Error (" + std::to_string(1000 + i) + "): No font in show");
    if (i % 10 == 0) {
      expected.push_back(std::string("Error: Unknown operator '") + (i % 20 ? "foo" : "bar") + "'");
    }
  }
  // The note is written in place of the 101st message, at i = 100, so it comes before the "bar"
  // line of that same round.
  expected.push_back("Error: Message 'No font in show' repeated 100 times on this page; "
                     "further ones are not reported");
  for (int i = errRepeatLimit; i < errRepeatLimit + 50; i += 10) {
    expected.push_back(std::string("Error: Unknown operator '") + (i % 20 ? "foo" : "bar") + "'");
  }
  EXPECT_EQ(lines, expected);
}

TEST(Error, ExactlyTheLimitWritesNoNote) {
  ErrorCapture cap;
  errorStartPage();
  for (int i = 0; i < errRepeatLimit; ++i) {
    error(-1, "Bad %s", "image");
  }
  EXPECT_EQ(cap.lines(), std::vector<std::string>(errRepeatLimit, "Error: Bad image"));
}

TEST(Error, ANewPageCountsAfresh) {
  ErrorCapture cap;
  errorStartPage();
  long before = errCount;
  for (int i = 0; i < 3 * errRepeatLimit; ++i) {
    error(7, "%d%%", 50);
  }
  // errCount includes the suppressed messages: 300 calls raise it by 300, though only 100 lines
  // and the note are written.
  EXPECT_EQ(errCount - before, 3 * errRepeatLimit);
  EXPECT_EQ(cap.lines().size(), (size_t)errRepeatLimit + 1);
  errorStartPage();
  error(7, "%d%%", 50);
  EXPECT_EQ(cap.lines().size(), (size_t)errRepeatLimit + 2);
  EXPECT_EQ(cap.lines().back(), "Error (7): 50%");
}

TEST(Error, HeldMessagesCountTowardsTheLimitWhenLetOut) {
  ErrorCapture cap;
  ErrorHold hold;
  errHold = &hold;
  for (int i = 0; i < errRepeatLimit + 5; ++i) {
    hold.setTag(i);
    error(50 + i, "Bad %s", "block");
  }
  // While errHold points at hold, nothing reaches the stream. The pointer is global and hold is a
  // local, so it must be cleared before the test returns.
  errHold = nullptr;
  EXPECT_EQ(cap.text(), "");
  // The tags run from 0 to 104, and this call lets all of them out. The limit applies only now,
  // which leaves 100 lines and the note.
  hold.release(errRepeatLimit + 5);
  std::vector<std::string> lines = cap.lines();
  ASSERT_EQ(lines.size(), (size_t)errRepeatLimit + 1);
  EXPECT_EQ(lines[0], "Error (50): Bad block");
  EXPECT_EQ(lines[errRepeatLimit - 1], "Error (" + std::to_string(49 + errRepeatLimit) + "): Bad block");
  EXPECT_EQ(lines[errRepeatLimit],
            "Error: Message 'Bad block' repeated 100 times on this page; further ones are not reported");
}

TEST(Error, LongMessagesAreWrittenWhole) {
  ErrorCapture cap;
  errorStartPage();
  std::string name(1000, 'n');
  error(3, "Unknown font '%s' at %d", name.c_str(), 12);
  EXPECT_EQ(cap.lines(), std::vector<std::string>{"Error (3): Unknown font '" + name + "' at 12"});
}

// The page limit lets errRepeatLimit lines through per page; the document
// limit stops the text after errDocRepeatLimit lines however many pages
// carry it, and a new document counts afresh.
TEST(Error, IdenticalMessagesBeyondTheDocumentLimitAreSuppressed) {
  ErrorCapture cap;
  errorStartDocument();
  // With limits of 1000 and 100 this is 20 pages. Pages 0 to 9 use up the document's share without
  // passing the page limit, page 10 brings the note, and pages 11 to 19 show only their "Page"
  // line.
  const int pages = 2 * errDocRepeatLimit / errRepeatLimit;
  for (int p = 0; p < pages; ++p) {
    errorStartPage();
    for (int i = 0; i < errRepeatLimit; ++i) {
      error(i, "No font in show");
    }
    error(-1, "Page %d", p);
  }
  std::vector<std::string> lines = cap.lines();
  std::vector<std::string> expected;
  for (int p = 0; p < pages; ++p) {
    for (int i = 0; p < errDocRepeatLimit / errRepeatLimit && i < errRepeatLimit; ++i) {
      expected.push_back("Error (" + std::to_string(i) + "): No font in show");
    }
    if (p == errDocRepeatLimit / errRepeatLimit) {
      expected.push_back("Error: Message 'No font in show' repeated 1000 times in this document; "
                         "further ones are not reported");
    }
    expected.push_back("Error: Page " + std::to_string(p));
  }
  EXPECT_EQ(lines, expected);
  errorStartDocument();
  error(5, "No font in show");
  EXPECT_EQ(cap.lines().back(), "Error (5): No font in show");
}

// After errRunLineLimit lines the rest are dropped, and errorFinish() says
// how many in one line; the lines written are the first ones, in order.
TEST(Error, MessagesBeyondTheRunLimitAreCountedNotWritten) {
  ErrorCapture cap;
  // Each text carries its own number, so none repeats and only the run limit of 100000 lines can
  // stop them. The last 7 calls are dropped.
  for (int i = 0; i < errRunLineLimit + 7; ++i) {
    if (i % errRepeatLimit == 0) {
      errorStartPage();
    }
    error(i, "Bad token %d", i);
  }
  errorFinish();
  std::vector<std::string> lines = cap.lines();
  ASSERT_EQ(lines.size(), (size_t)errRunLineLimit + 1);
  EXPECT_EQ(lines[0], "Error (0): Bad token 0");
  EXPECT_EQ(lines[errRunLineLimit - 1], "Error (99999): Bad token 99999");
  EXPECT_EQ(lines.back(),
            "Error: 7 more messages were not reported (a run writes at most 100000 lines)");
  // Said once.
  errorFinish();
  EXPECT_EQ(cap.lines().size(), (size_t)errRunLineLimit + 1);
}

}  // namespace
