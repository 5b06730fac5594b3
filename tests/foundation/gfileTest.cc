/*
 * Checks how appendToPath joins a name to a path, with ".." going up one level, and where
 * getHomeDir looks for the home directory. The path cases run from a table. The home tests change
 * HOME and USER inside an EnvGuard and read the result through homeDir(), and together they fix
 * the order: HOME if set, then the account named by USER, then the account of the current user,
 * and "." when no entry is found.
 */
#include "gfile.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "GString.h"
#include "support/EnvGuard.h"

namespace {

struct PathCase {
  const char *name;
  const char *path;
  const char *fileName;
  const char *result;
};

// Test names in listings show just the row name.
void PrintTo(const PathCase &c, std::ostream *os) { *os << c.name; }

// In the ".." rows the last name is dropped: "a/b/" loses its trailing slash and "b" to give "a".
// A relative path with nothing left becomes "..", while a rooted one stops at "/".
const PathCase pathCases[] = {
    {"JoinAddsSlash", "/home/u", ".vellixrc", "/home/u/.vellixrc"},
    {"JoinAfterTrailingSlash", "/home/u/", ".vellixrc", "/home/u/.vellixrc"},
    {"JoinToDot", ".", ".vellixrc", "./.vellixrc"},
    {"JoinToEmpty", "", ".vellixrc", ".vellixrc"},
    {"JoinToRoot", "/", "etc", "/etc"},
    {"JoinKeepsDotsAndSlashesInName", "a", "./b//../c", "a/./b//../c"},
    {"JoinAbsoluteNameStillAppended", "/usr", "/lib", "/usr//lib"},
    {"JoinDoubledSlashesKept", "a//", "b", "a//b"},
    {"DotKeepsPath", "/usr/lib", ".", "/usr/lib"},
    {"DotKeepsTrailingSlash", "a/b/", ".", "a/b/"},
    {"DotKeepsEmpty", "", ".", ""},
    {"UpFromTwoLevels", "/usr/lib", "..", "/usr"},
    {"UpFromOneLevelGivesRoot", "/usr", "..", "/"},
    {"UpFromRootStaysRoot", "/", "..", "/"},
    {"UpSkipsTrailingSlash", "a/b/", "..", "a"},
    {"UpFromRelative", "a/b", "..", "a"},
    {"UpFromSingleName", "foo", "..", ".."},
    {"UpFromDot", ".", "..", ".."},
    {"UpFromEmpty", "", "..", ".."},
    {"UpFromNameWithTrailingSlash", "foo/", "..", ".."},
    {"UpFromRootedTrailingSlash", "/usr/", "..", "/"},
    {"UpKeepsDoubledSlashBefore", "/a//b", "..", "/a/"},
    {"DotDotInsideNameIsJustAName", "/a", "../b", "/a/../b"},
};

class AppendToPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(AppendToPathTest, Joins) {
  const PathCase &c = GetParam();
  GString path(c.path);
  EXPECT_EQ(appendToPath(&path, c.fileName), &path);
  EXPECT_STREQ(path.getCString(), c.result);
  EXPECT_EQ(path.getLength(), (int)strlen(c.result));
}

INSTANTIATE_TEST_SUITE_P(Table, AppendToPathTest, testing::ValuesIn(pathCases),
                         [](const auto &i) { return std::string(i.param.name); });

std::string homeDir() {
  GString *h = getHomeDir();
  std::string s(h->getCString(), h->getLength());
  // The caller owns the string getHomeDir returns.
  delete h;
  return s;
}

TEST(GetHomeDir, HomeWins) {
  EnvGuard env;
  env.set("HOME", "/some/where");
  env.set("USER", "root");
  EXPECT_EQ(homeDir(), "/some/where");
  env.set("HOME", "");  // set, though empty
  EXPECT_EQ(homeDir(), "");
}

TEST(GetHomeDir, WithoutHomeUsesAccountOfUser) {
  struct passwd *pw = getpwuid(getuid());
  if (!pw || !pw->pw_name) GTEST_SKIP() << "no account entry for this user";
  // getpwuid returns static storage that a later lookup may overwrite, so the fields are copied
  // before homeDir() runs.
  std::string name = pw->pw_name, dir = pw->pw_dir ? pw->pw_dir : "";
  EnvGuard env;
  env.unset("HOME");
  env.set("USER", name);
  EXPECT_EQ(homeDir(), dir);
}

TEST(GetHomeDir, WithoutHomeOrUserUsesCurrentAccount) {
  struct passwd *pw = getpwuid(getuid());
  std::string expected = (pw && pw->pw_dir) ? pw->pw_dir : ".";
  EnvGuard env;
  env.unset("HOME");
  env.unset("USER");
  EXPECT_EQ(homeDir(), expected);
}

TEST(GetHomeDir, NoAccountEntryGivesDot) {
  EnvGuard env;
  env.unset("HOME");
  env.set("USER", "no-such-user-vellix-2f9c");
  // Guards the premise: an account of this name could give another directory.
  ASSERT_EQ(getpwnam("no-such-user-vellix-2f9c"), nullptr);
  EXPECT_EQ(homeDir(), ".");
}

TEST(GetHomeDir, EnvironmentIsRestored) {
  const char *before = getenv("HOME");
  // Copied because changing the environment may invalidate the pointer from getenv.
  std::string saved = before ? before : "";
  {
    EnvGuard env;
    env.unset("HOME");
    env.set("HOME", "/x");
  }
  const char *after = getenv("HOME");
  // An unset HOME must end up unset again, not empty.
  EXPECT_EQ(after != nullptr, before != nullptr);
  if (after) {
    EXPECT_EQ(saved, after);
  }
}

}  // namespace
