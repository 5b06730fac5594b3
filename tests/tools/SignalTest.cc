// Both tools stopped by a signal in the middle of a long document leave no
// file behind: they make no temporary file at all (LZW data is decoded in
// memory, a document on standard input is read into memory), so the
// default action of SIGINT, SIGTERM, SIGHUP and SIGPIPE ends them with
// nothing to clean up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/LzwEncoder.h"
#include "support/PdfBuilder.h"
#include "support/TempFile.h"

namespace {

// LZW codes for about total blanks, every code one byte longer than the
// last (EarlyChange 1), so that a little data decodes to a great deal.
std::string longLzwBlanks(long long total) {
  std::vector<std::pair<int, int>> codes;
  long long done = 0;
  int width = 9;
  while (done < total) {
    codes.push_back({256, width});
    width = 9;
    codes.push_back({' ', 9});
    done += 1;
    long long length = 1;
    for (int next = 258; next < 4094 && done < total;) {
      codes.push_back({next, width});
      done += ++length;
      ++next;
      width = next + 1 >= 2048 ? 12 : next + 1 >= 1024 ? 11 : next + 1 >= 512 ? 10 : 9;
    }
  }
  codes.push_back({257, width});
  return packCodes(codes);
}

std::string deflate(const std::string &data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2((Bytef *)&out[0], &size, (const Bytef *)data.data(), data.size(), 9);
  out.resize(size);
  return out;
}

// One page whose content is some gigabytes of blanks behind Flate and LZW.
std::string longDocument() {
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
  b.addStream(4, "/Filter [/FlateDecode /LZWDecode]", deflate(longLzwBlanks(8LL << 30)));
  return b.build();
}

struct SignalCase {
  const char *name;
  const char *tool;
  int sig;
  bool fromStdin = false;  // the document on standard input ("-")
};

void PrintTo(const SignalCase &c, std::ostream *os) { *os << c.name; }

const SignalCase signalCases[] = {
    {"ScrivletSigint", SCRIVLET_PATH, SIGINT},   {"ScrivletSigterm", SCRIVLET_PATH, SIGTERM},
    {"ScrivletSighup", SCRIVLET_PATH, SIGHUP},   {"ScrivletSigpipe", SCRIVLET_PATH, SIGPIPE},
    {"PictornSigint", PICTORN_PATH, SIGINT},     {"PictornSigterm", PICTORN_PATH, SIGTERM},
    {"PictornSighup", PICTORN_PATH, SIGHUP},     {"PictornSigpipe", PICTORN_PATH, SIGPIPE},
    {"ScrivletStdinSigterm", SCRIVLET_PATH, SIGTERM, true},
    {"PictornStdinSigint", PICTORN_PATH, SIGINT, true},
};

class SignalTest : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalTest, LeavesNoFileBehind) {
  const SignalCase &c = GetParam();
  static const std::string pdf = longDocument();
  TempDir work, tmp;
  std::string input = work.file("long.pdf");
  ASSERT_TRUE(writeFile(input, pdf));
  std::string output = work.file(c.tool == std::string(SCRIVLET_PATH) ? "out.txt" : "img");

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TMPDIR", tmp.path().c_str(), 1);
    // The test runner may ignore some of these; the tools get the defaults.
    signal(c.sig, SIG_DFL);
    if (c.fromStdin && !freopen(input.c_str(), "rb", stdin)) {
      _exit(126);
    }
    execl(c.tool, c.tool, c.fromStdin ? "-" : input.c_str(), output.c_str(), (char *)nullptr);
    _exit(127);
  }
  // Well into the content stream, then the signal.
  usleep(200 * 1000);
  ASSERT_EQ(kill(pid, c.sig), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), c.sig);
  EXPECT_TRUE(tmp.list().empty());
  // Only the input and, from scrivlet, its text file (opened at the start).
  std::vector<std::string> left = work.list();
  for (const std::string &name : left) {
    EXPECT_TRUE(name == "long.pdf" || name == "out.txt") << name << " left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SignalTest, testing::ValuesIn(signalCases),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
