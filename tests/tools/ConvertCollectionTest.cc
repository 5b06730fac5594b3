// tools/convert-collection (installed as vellix-convert) over a folder of
// documents, run on this machine through GNU parallel (-S :): the summary,
// the job log's statuses, the files written, and a resumed run that
// converts only what failed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempFile.h"

namespace {

const std::string script = std::string(SOURCE_DIR) + "/tools/convert-collection";

std::string data(const std::string &name) { return std::string(TEST_DATA_DIR) + "/" + name; }

// The ASSERT macros need a function returning void, and a failure leaves this helper only, so the
// caller carries on. Called from SetUp, a fatal failure still keeps the test body from running;
// called from a test body, the rest of that test runs on.
void copyInto(const std::string &from, const std::string &to) {
  bool ok = false;
  std::string bytes = readFile(from, &ok);
  ASSERT_TRUE(ok) << from;
  ASSERT_TRUE(writeFile(to, bytes)) << to;
}

// Sequence number -> the exit status of the job's latest line in the log,
// and how many lines the log holds.
struct JobLog {
  std::map<int, int> status;
  int lines = 0;
};

// Reads the tab-separated job log that GNU parallel writes: column 0 is the sequence number,
// column 6 the exit value. An empty log gives an empty map and no lines.
JobLog readJobLog(const std::string &path) {
  JobLog log;
  std::istringstream in(readFile(path));
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::istringstream fields(line);
    std::string col;
    while (std::getline(fields, col, '\t')) {
      cols.push_back(col);
    }
    // A full record has nine columns. Anything shorter is skipped before std::stoi, which throws
    // on text that is no number.
    if (cols.size() < 9) {
      continue;
    }
    // Assigning lets a later line replace an earlier one for the same job, so after a resumed run
    // the map holds the newest status while lines counts both.
    log.status[std::stoi(cols[0])] = std::stoi(cols[6]);
    ++log.lines;
  }
  return log;
}

// The documents of the run in the order of their sequence numbers.
std::vector<std::string> readList(const std::string &path) {
  std::vector<std::string> names;
  std::string bytes = readFile(path);
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Names end in a NUL because a file name may itself hold a newline, as one of the fixture's
    // does. Bytes after the last NUL are dropped.
    if (bytes[i] == '\0') {
      names.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  return names;
}

std::map<std::string, int> statusByName(const std::string &dest) {
  std::vector<std::string> names = readList(dest + "/vellix-convert.list");
  JobLog log = readJobLog(dest + "/vellix-convert.joblog");
  std::map<std::string, int> byName;
  for (size_t i = 0; i < names.size(); ++i) {
    // Sequence numbers start at 1 and the names at index 0, so names[0] is looked up as job 1. A
    // listed document with no line in the log gets -1, which no expected map holds.
    auto it = log.status.find(static_cast<int>(i + 1));
    byName[names[i]] = it == log.status.end() ? -1 : it->second;
  }
  return byName;
}

class ConvertCollection : public testing::Test {
protected:
  void SetUp() override {
    sh = findProgram("sh");
    ASSERT_FALSE(sh.empty());
    ASSERT_FALSE(findProgram("parallel").empty()) << "GNU parallel is needed (tools/prereqs.sh --tests)";
    ASSERT_EQ(mkdir(src.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(src.file("with space").c_str(), 0755), 0);
    copyInto(data("text/pages.pdf"), src.file("a.pdf"));
    // A space, a quote and a newline in one name show whether it passes through the shell and the
    // list unsplit.
    copyInto(data("text/pages.pdf"), src.file("with space/it's\nnew.pdf"));
    // The leading dash would read as an option if the bare file name reached a tool.
    copyInto(data("text/pages.pdf"), src.file("sub/-dash.pdf"));
    // Damaged but readable: the table is rebuilt by scanning.
    copyInto(data("xref/truncated.pdf"), src.file("damaged.pdf"));
    ASSERT_TRUE(writeFile(src.file("not-a-pdf.pdf"), "this is no PDF file\n"));
    // The link is counted as a document although its target does not exist, so its job ends with
    // status 2.
    ASSERT_EQ(symlink("nowhere.pdf", src.file("dangling.pdf").c_str()), 0);
    ASSERT_TRUE(writeFile(src.file("notes.txt"), "not a document\n"));
  }

  // Options for the script go before the tool's name, toolOptions after the two folders. Any tool
  // name other than "scrivlet" runs with the pictorn binary.
  RunResult convert(const std::vector<std::string> &options, const char *tool,
                    const std::vector<std::string> &toolOptions) {
    std::vector<std::string> args = {script, "-S", ":", "--jobs", "2", "--tool",
                                      std::string(tool) == "scrivlet" ? SCRIVLET_PATH : PICTORN_PATH};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(tool);
    args.push_back(src.path());
    args.push_back(dest.path());
    args.insert(args.end(), toolOptions.begin(), toolOptions.end());
    return runProgram(sh, args);
  }

  std::string sh;
  TempDir src;
  TempDir dest;
};

TEST_F(ConvertCollection, CountsEachStatusAndResumesOnlyWhatFailed) {
  // A file where a folder of the destination must go: that document's
  // output cannot be written.
  ASSERT_TRUE(writeFile(dest.file("sub"), ""));
  RunResult first = convert({}, "scrivlet", {"-q"});
  EXPECT_EQ(first.exitStatus, 1) << first.err;
  std::string log = dest.file("vellix-convert.joblog");
  EXPECT_NE(first.out.find("vellix-convert: 6 documents: 3 converted, 2 unreadable (status 2), "
                           "1 output failures (status 3), 0 other failures or not run; job log: " +
                           log + "\n"),
            std::string::npos)
      << first.out;
  std::map<std::string, int> expected = {
      {"./a.pdf", 0},         {"./damaged.pdf", 0}, {"./dangling.pdf", 2},
      {"./not-a-pdf.pdf", 2}, {"./sub/-dash.pdf", 3}, {"./with space/it's\nnew.pdf", 0},
  };
  EXPECT_EQ(statusByName(dest.path()), expected);

  // The same PDF converted without the script, to standard output, is the reference for the files
  // the script writes.
  RunResult direct = runProgram(SCRIVLET_PATH, {"-q", data("text/pages.pdf"), "-"});
  ASSERT_EQ(direct.exitStatus, 0);
  EXPECT_EQ(readFile(dest.file("a.txt")), direct.out);
  EXPECT_EQ(readFile(dest.file("with space/it's\nnew.txt")), direct.out);
  EXPECT_FALSE(fileExists(dest.file("notes.txt")));

  // Fixed destination: the failed three run again, the converted three not.
  ASSERT_EQ(unlink(dest.file("sub").c_str()), 0);
  RunResult again = convert({"--resume-failed"}, "scrivlet", {"-q"});
  // Still 1, since the two unreadable documents fail again.
  EXPECT_EQ(again.exitStatus, 1) << again.err;
  EXPECT_NE(again.out.find(": 6 documents: 4 converted, 2 unreadable (status 2), 0 output failures"),
            std::string::npos)
      << again.out;
  // The resumed run appends to the log: 6 lines from the first run and 3 for the repeated jobs
  // make 9.
  EXPECT_EQ(readJobLog(log).lines, 9);
  expected["./sub/-dash.pdf"] = 0;
  EXPECT_EQ(statusByName(dest.path()), expected);
  EXPECT_EQ(readFile(dest.file("sub/-dash.txt")), direct.out);
}

TEST_F(ConvertCollection, PictornWritesAFolderPerDocument) {
  // A seventh document beside the fixture's six. Nothing blocks the sub folder here, so only the
  // two unreadable ones fail and 5 convert.
  copyInto(data("images/images.pdf"), src.file("sub/images.pdf"));
  RunResult r = convert({}, "pictorn", {"-q"});
  EXPECT_NE(r.out.find(": 7 documents: 5 converted, 2 unreadable (status 2), 0 output failures"),
            std::string::npos)
      << r.out << r.err;
  EXPECT_TRUE(fileExists(dest.file("sub/images/images-000.ppm")) ||
              fileExists(dest.file("sub/images/images-000.pbm")));
}

TEST_F(ConvertCollection, AllConvertedExitsZero) {
  // Without the two unreadable documents, 4 of the fixture's 6 remain and each can be converted.
  ASSERT_EQ(unlink(src.file("not-a-pdf.pdf").c_str()), 0);
  ASSERT_EQ(unlink(src.file("dangling.pdf").c_str()), 0);
  RunResult r = convert({}, "scrivlet", {"-q", "-raw"});
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(": 4 documents: 4 converted, 0 unreadable"), std::string::npos) << r.out;
}

TEST(ConvertCollectionSetup, WithoutGnuParallelSaysHowToInstallIt) {
  std::string sh = findProgram("sh");
  ASSERT_FALSE(sh.empty());
  TempDir src, dest;
  RunOptions opts;
  // Only the child gets this PATH; sh was already looked up with the test's own.
  opts.env.push_back({"PATH", "/nonexistent"});
  RunResult r = runProgram(sh, {script, "scrivlet", src.path(), dest.path()}, opts);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("GNU parallel is needed but not installed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("apt-get install parallel"), std::string::npos) << r.err;
}

TEST(ConvertCollectionSetup, BadCommandLinesPrintTheUsage) {
  std::string sh = findProgram("sh");
  ASSERT_FALSE(sh.empty());
  // The cases are no arguments, a request for help, an unknown tool and a job count that is no
  // number. Each list is taken by value because the script's path is inserted at its front, so the
  // size printed on failure counts that too.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {}, {"--help"}, {"cat", "a", "b"}, {"--jobs", "x", "scrivlet", "a", "b"}}) {
    args.insert(args.begin(), script);
    RunResult r = runProgram(sh, args);
    EXPECT_EQ(r.exitStatus, 1) << args.size();
    EXPECT_NE(r.err.find("Usage: vellix-convert"), std::string::npos) << r.err;
  }
}

}  // namespace
