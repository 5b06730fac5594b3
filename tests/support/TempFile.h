// Temporary files and directories that remove themselves, plus whole-file
// read and write helpers.
#ifndef TESTS_SUPPORT_TEMPFILE_H
#define TESTS_SUPPORT_TEMPFILE_H

#include <string>
#include <vector>

// A new file holding contents (in $TMPDIR or /tmp), removed on destruction.
class TempFile {
public:
  explicit TempFile(const std::string &contents = "", const std::string &suffix = ".pdf");
  ~TempFile();
  TempFile(TempFile &&other) noexcept;
  TempFile &operator=(TempFile &&other) noexcept;
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;

  const std::string &path() const { return p; }
  const char *c_str() const { return p.c_str(); }

private:
  std::string p;
};

// A new empty directory, removed with everything in it on destruction.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return p; }
  // path() + "/" + name
  std::string file(const std::string &name) const { return p + "/" + name; }
  // Names of the entries (not recursive), sorted.
  std::vector<std::string> list() const;

private:
  std::string p;
};

// Names of the entries of the directory at path (not recursive), sorted;
// none when it cannot be read.
std::vector<std::string> listDirectory(const std::string &path);

// The whole file; ok (if given) tells whether it could be read.
std::string readFile(const std::string &path, bool *ok = nullptr);
bool writeFile(const std::string &path, const std::string &contents);
bool fileExists(const std::string &path);

#endif
