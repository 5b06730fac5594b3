// The manual pages against the programs they describe, the install rules,
// and the prerequisite check behind `make run` and `make test`.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempFile.h"

// A file that cannot be opened gives an empty string and no error, so a caller that needs the text
// must check for that itself.
static std::string readText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

static std::string manPage(const std::string &name) {
  return std::string(SOURCE_DIR) + "/man/" + name;
}

// The options of a usage listing: the first word of every line that starts
// with two spaces and a "-".
static std::vector<std::string> usageOptions(const std::string &usage) {
  std::vector<std::string> opts;
  std::istringstream in(usage);
  std::string line;
  while (std::getline(in, line)) {
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test.
    if (line.rfind("  -", 0) == 0) {
      std::istringstream words(line);
      std::string opt;
      words >> opt;
      opts.push_back(opt);
    }
  }
  return opts;
}

// A program found on PATH, or empty.
struct ToolPage {
  const char *name;
  const char *program;
  const char *page;
};
static const ToolPage toolPages[] = {
    {"Scrivlet", SCRIVLET_PATH, "scrivlet.1"},
    {"Pictorn", PICTORN_PATH, "pictorn.1"},
};

class ManualPageTest : public testing::TestWithParam<ToolPage> {};

TEST_P(ManualPageTest, DocumentsEveryOptionOfTheUsageListing) {
  // The usage listing goes to the error stream and ends with status 1, so the options are taken
  // from r.err.
  RunResult r = runProgram(GetParam().program, {"-h"});
  ASSERT_EQ(r.exitStatus, 1);
  std::vector<std::string> opts = usageOptions(r.err);
  // Without a lower bound, a listing whose layout no longer matches usageOptions would give no
  // options, and the loop below would pass with nothing checked.
  ASSERT_GE(opts.size(), 5u) << r.err;
  std::string page = readText(manPage(GetParam().page));
  ASSERT_FALSE(page.empty());
  for (const std::string &opt : opts) {
    // Options stand in the page as \-name, with the hyphen escaped.
    std::string escaped = "\\" + opt;
    EXPECT_NE(page.find(escaped), std::string::npos) << opt << " missing from " << GetParam().page;
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, ManualPageTest, testing::ValuesIn(toolPages),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(ManualPage, EveryPageRendersWithoutWarnings) {
  std::string groff = findProgram("groff");
  if (groff.empty()) {
    GTEST_SKIP() << "groff is not installed: the manual pages were not rendered";
  }
  for (const char *page : {"scrivlet.1", "pictorn.1", "vellix-convert.1", "vellixrc.5"}) {
    // -ww turns on all warnings and -z drops the formatted page, so whatever reaches the error
    // stream is a complaint about the page.
    RunResult r = runProgram(groff, {"-man", "-ww", "-z", manPage(page)});
    EXPECT_EQ(r.exitStatus, 0) << page;
    EXPECT_EQ(r.err, "") << page;
  }
}

// Collects the non-directories below root + rel as paths relative to root. rel is empty or starts
// with "/": at the top, "opt" becomes "/opt", and the next level adds "/opt/vx". Directories are
// only walked, so an empty one leaves no entry, and one that cannot be opened adds nothing.
static void listFiles(const std::string &root, const std::string &rel, std::set<std::string> *out) {
  DIR *d = opendir((root + rel).c_str());
  if (!d) {
    return;
  }
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") {
      continue;
    }
    struct stat st;
    std::string p = rel + "/" + n;
    // lstat does not follow links, so a link to a directory is listed as an entry instead of being
    // walked out of the tree or round in a loop.
    if (lstat((root + p).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      listFiles(root, p, out);
    } else {
      out->insert(p);
    }
  }
  closedir(d);
}

TEST(Install, PutsProgramsAndManualPagesUnderDestdirAndPrefix) {
  std::string cmake = findProgram("cmake");
  ASSERT_FALSE(cmake.empty());
  TempDir dest;
  RunOptions opts;
  // DESTDIR is put in front of the prefix, so the files land in the temporary directory under
  // /opt/vx and not in the system's own /opt.
  opts.env.push_back({"DESTDIR", dest.path().c_str()});
  RunResult r = runProgram(cmake, {"--install", BUILD_DIR, "--prefix", "/opt/vx"}, opts);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  std::set<std::string> files;
  listFiles(dest.path(), "", &files);
  std::set<std::string> expected = {
      "/opt/vx/bin/scrivlet", "/opt/vx/bin/pictorn", "/opt/vx/bin/vellix-convert",
      "/opt/vx/share/man/man1/scrivlet.1", "/opt/vx/share/man/man1/pictorn.1",
      "/opt/vx/share/man/man1/vellix-convert.1", "/opt/vx/share/man/man5/vellixrc.5"};
  // Comparing whole sets makes a file installed by mistake fail the test just as a missing one
  // does. The set holds names only, so the execute permission is checked separately below.
  EXPECT_EQ(files, expected);
  EXPECT_EQ(access((dest.path() + "/opt/vx/bin/scrivlet").c_str(), X_OK), 0);
  EXPECT_EQ(access((dest.path() + "/opt/vx/bin/vellix-convert").c_str(), X_OK), 0);
}

// A directory of links to every program on PATH except the hidden ones.
static void pathWithout(const TempDir &dir, const std::set<std::string> &hidden) {
  const char *path = getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string d;
  while (std::getline(dirs, d, ':')) {
    DIR *dp = opendir(d.c_str());
    // PATH may name directories that do not exist; they are skipped.
    if (!dp) {
      continue;
    }
    while (dirent *e = readdir(dp)) {
      std::string n = e->d_name;
      if (n == "." || n == ".." || hidden.count(n)) {
        continue;
      }
      std::string link = dir.file(n);
      // The first directory on PATH that has a name keeps it, as in a shell's own search; later
      // ones of the same name are not linked.
      if (access(link.c_str(), F_OK) != 0) {
        (void)!symlink((d + "/" + n).c_str(), link.c_str());
      }
    }
    closedir(dp);
  }
}

TEST(Prerequisites, DryRunNamesOnlyWhatIsMissing) {
  std::string sh = findProgram("sh");
  ASSERT_FALSE(sh.empty());
  std::string script = std::string(SOURCE_DIR) + "/tools/prereqs.sh";

  // On this machine everything is present: nothing would be installed.
  RunResult all = runProgram(sh, {script, "--tests", "--dry-run"});
  ASSERT_EQ(all.exitStatus, 0) << all.err;
  // The second half relies on this: if another prerequisite were missing here, its line would also
  // turn up in the output compared at the end.
  EXPECT_EQ(all.out, "");

  TempDir bin;
  pathWithout(bin, {"cmake"});
  RunOptions opts;
  opts.env.push_back({"PATH", bin.path().c_str()});
  RunResult hidden = runProgram(sh, {script, "--tests", "--dry-run"}, opts);
  ASSERT_EQ(hidden.exitStatus, 0) << hidden.err;
  EXPECT_EQ(hidden.out, "would install: cmake (CMake 3.16 or later)\n");
}
