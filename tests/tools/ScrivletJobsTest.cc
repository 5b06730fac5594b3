// scrivlet with the configuration file's "jobs" line: the same text file,
// messages and exit status as one process, for page ranges, each output
// encoding, -raw, -q, a document on standard input and a failed write; and
// a worker killed while the run goes on.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <thread>
#include <vector>

#include "support/PdfBuilder.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"

namespace {

// Forty pages of text (more than stay in one process), each with a fault
// of its own and one that every page repeats, in Latin-1 and in Japanese
// the Latin-1 way.
std::string fortyPages() {
  std::vector<std::string> pages;
  for (int i = 0; i < 40; ++i) {
    std::string content;
    for (int k = 0; k < 3 + i % 4; ++k) {
      content += "(x) Tj\n";
    }
    content += "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i + 1) +
               " caf\\351 na\\357ve) Tj 0 -14 Td (second line) Tj ET\nop" + std::to_string(i) +
               "\n";
    pages.push_back(content);
  }
  return PdfBuilder::simpleDocument(pages).build();
}

struct Jobs {
  TempDir home;
  explicit Jobs(const std::string &line) { writeFile(home.file(".vellixrc"), line + "\n"); }
};

RunResult runScrivlet(const Jobs &jobs, const std::vector<std::string> &args, RunOptions options) {
  options.env.push_back({"HOME", jobs.home.path().c_str()});
  return runProgram(SCRIVLET_PATH, args, options);
}

struct JobsCase {
  const char *name;
  std::vector<std::string> options;
  std::string vellixrc;  // further lines of the configuration file
  bool viaStdin;
  long long fileSizeLimit;
  bool toStdout = false;
};

void PrintTo(const JobsCase &c, std::ostream *os) { *os << c.name; }

const JobsCase jobsCases[] = {
    {"AllPages", {}, "", false, -1},
    {"PageRange", {"-f", "3", "-l", "38"}, "", false, -1},
    {"RangeOfOneChunk", {"-f", "5", "-l", "12"}, "", false, -1},
    {"FirstBeyondLast", {"-f", "30", "-l", "20"}, "", false, -1},
    {"Raw", {"-raw"}, "", false, -1},
    {"Ascii7", {"-ascii7"}, "", false, -1},
    {"EucJp", {"-eucjp"}, "", false, -1},
    {"Utf8", {}, "textEncoding UTF-8", false, -1},
    {"ReadingLayout", {}, "textLayout reading", false, -1},
    {"Annotations", {}, "drawAnnotations yes", false, -1},
    {"Quiet", {"-q"}, "", false, -1},
    {"StandardInput", {}, "", true, -1},
    {"StandardOutput", {}, "", false, -1, true},
    {"StandardInputAndOutput", {"-f", "2"}, "", true, -1, true},
    {"WriteFails", {}, "", false, 1000},
    {"WriteFailsQuiet", {"-q"}, "", false, 1000},
};

class ScrivletJobsTest : public testing::TestWithParam<JobsCase> {};

TEST_P(ScrivletJobsTest, SameAsOneProcess) {
  const JobsCase &c = GetParam();
  TempFile pdf(fortyPages());
  std::vector<std::string> args = c.options;
  RunOptions options;
  options.fileSizeLimit = c.fileSizeLimit;
  if (c.viaStdin) {
    options.stdinData = readFile(pdf.path());
    args.push_back("-");
  } else {
    args.push_back(pdf.path());
  }
  TempDir outDir;
  args.push_back(c.toStdout ? "-" : outDir.file("out.txt"));
  RunResult one;
  std::string oneText;
  for (const char *count : {"1", "2", "4", "0"}) {
    Jobs jobs(c.vellixrc + "\njobs " + count);
    unlink(outDir.file("out.txt").c_str());
    RunResult r = runScrivlet(jobs, args, options);
    std::string text = c.toStdout ? r.out : readFile(outDir.file("out.txt"));
    if (std::string(count) == "1") {
      one = r;
      oneText = text;
      ASSERT_NE(one.exitStatus, -1);
      continue;
    }
    EXPECT_EQ(r.exitStatus, one.exitStatus) << "jobs " << count;
    EXPECT_EQ(r.err, one.err) << "jobs " << count;
    EXPECT_EQ(text, oneText) << "jobs " << count;
  }
  EXPECT_EQ(one.exitStatus, c.fileSizeLimit >= 0 ? 3 : 0);
  if (one.exitStatus == 0 && std::string(c.name) != "FirstBeyondLast") {
    EXPECT_NE(oneText.find("second line"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ScrivletJobsTest, testing::ValuesIn(jobsCases),
                         [](const auto &i) { return std::string(i.param.name); });

// The processes whose parent is pid.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  DIR *d = opendir("/proc");
  if (!d) {
    return children;
  }
  while (struct dirent *e = readdir(d)) {
    pid_t p = atoi(e->d_name);
    if (p <= 0) {
      continue;
    }
    std::string stat = readFile("/proc/" + std::string(e->d_name) + "/stat");
    // pid (comm) state ppid ...: the name may hold spaces, not ')'.
    size_t close = stat.rfind(')');
    int ppid = 0;
    char state = 0;
    if (close != std::string::npos &&
        sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid) {
      children.push_back(p);
    }
  }
  closedir(d);
  return children;
}

TEST(ScrivletJobs, KilledWorkerIsReportedAndFailsTheRun) {
  // 400 pages of 8 KB of text: more than the pipes hold, so that the
  // workers are still at work while the text file is not read.
  std::vector<std::string> pages;
  std::string line(100, 'w');
  for (int i = 0; i < 400; ++i) {
    std::string content = "BT /F1 10 Tf 20 780 Td 11 TL (Page " + std::to_string(i + 1) + ") Tj\n";
    for (int k = 0; k < 80; ++k) {
      content += "(" + line + ") '\n";
    }
    pages.push_back(content + "ET\n");
  }
  TempFile pdf(PdfBuilder::simpleDocument(pages).build());
  Jobs jobs("jobs 2");
  TempDir dir;
  std::string fifo = dir.file("text.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string errPath = dir.file("err");
  std::string tmp = dir.file("tmp");
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    setenv("HOME", jobs.home.path().c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    execl(SCRIVLET_PATH, SCRIVLET_PATH, pdf.c_str(), fifo.c_str(), (char *)nullptr);
    _exit(127);
  }
  // Opening the pipe waits for scrivlet to open its text file.
  int fd = open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<pid_t> workers;
  for (int i = 0; i < 1000 && workers.size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    workers = childrenOf(pid);
  }
  ASSERT_EQ(workers.size(), 2u);
  ASSERT_EQ(kill(workers[1], SIGKILL), 0);

  std::string text;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof(buf))) > 0) {
    text.append(buf, (size_t)n);
  }
  close(fd);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::string err = readFile(errPath);
  EXPECT_NE(err.find("Error: Worker process " + std::to_string(workers[1]) +
                     " ended by signal 9; the text after it is not written\n"),
            std::string::npos)
      << err;
  // Both workers are gone: waited for, not left running.
  for (pid_t w : workers) {
    EXPECT_TRUE(kill(w, 0) != 0 && errno == ESRCH) << w;
  }
  // No temporary file is left behind.
  EXPECT_EQ(listDirectory(tmp), std::vector<std::string>{});

  // What was written is the text of the first pages, page by page.
  TempDir outDir;
  RunResult one = runScrivlet(Jobs("jobs 1"), {pdf.path(), outDir.file("one.txt")}, RunOptions());
  ASSERT_EQ(one.exitStatus, 0);
  std::string oneText = readFile(outDir.file("one.txt"));
  ASSERT_LT(text.size(), oneText.size());
  EXPECT_EQ(oneText.compare(0, text.size(), text), 0);
  EXPECT_TRUE(text.empty() || (text.size() >= 4 && text.compare(text.size() - 4, 4, "\n\f\n\n") == 0));
}

}  // namespace
