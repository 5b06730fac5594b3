/*
 * Creates uniquely named files and directories under one base directory and deletes them when
 * their owner is destroyed. The path string doubles as the ownership mark of a TempFile: an empty
 * one has nothing to delete. Failure to create one aborts the test program, while cleanup ignores
 * errors.
 */
#include "support/TempFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static std::string tempBase() {
  const char *t = getenv("TMPDIR");
  return (t && *t) ? t : "/tmp";
}

TempFile::TempFile(const std::string &contents, const std::string &suffix) {
  std::string tmpl = tempBase() + "/vellix-test-XXXXXX" + suffix;
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // The X's are replaced inside buf, hence the writable copy; the suffix length tells where they
  // end. The file now exists, and writeFile reopens it by name.
  int fd = mkstemps(buf.data(), (int)suffix.size());
  if (fd < 0) {
    abort();
  }
  close(fd);
  p = buf.data();
  if (!writeFile(p, contents)) {
    abort();
  }
}

TempFile::~TempFile() {
  if (!p.empty()) {
    unlink(p.c_str());
  }
}

// Clearing the source matters: a moved-from string may keep its text, and its destructor would
// then delete the file now owned here.
TempFile::TempFile(TempFile &&other) noexcept : p(std::move(other.p)) { other.p.clear(); }

TempFile &TempFile::operator=(TempFile &&other) noexcept {
  if (this != &other) {
    if (!p.empty()) {
      unlink(p.c_str());
    }
    p = std::move(other.p);
    other.p.clear();
  }
  return *this;
}

TempDir::TempDir() {
  std::string tmpl = tempBase() + "/vellix-test-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    abort();
  }
  p = buf.data();
}

static void removeTree(const std::string &path) {
  struct stat st;
  // lstat does not follow links, so a link to a directory is itself unlinked and its target stays
  // untouched.
  if (lstat(path.c_str(), &st) < 0) {
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    if (DIR *d = opendir(path.c_str())) {
      while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) {
          removeTree(path + "/" + e->d_name);
        }
      }
      closedir(d);
    }
    // rmdir takes only an empty directory, so the entries go first.
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

TempDir::~TempDir() { removeTree(p); }

std::vector<std::string> TempDir::list() const { return listDirectory(p); }

std::vector<std::string> listDirectory(const std::string &path) {
  std::vector<std::string> names;
  if (DIR *d = opendir(path.c_str())) {
    while (struct dirent *e = readdir(d)) {
      if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) {
        names.push_back(e->d_name);
      }
    }
    closedir(d);
  }
  // readdir returns names in no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFile(const std::string &path, bool *ok) {
  std::string out;
  FILE *f = fopen(path.c_str(), "rb");
  // An empty file and one that cannot be opened both give ""; only ok tells them apart.
  if (ok) {
    *ok = f != nullptr;
  }
  if (!f) {
    return out;
  }
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
    out.append(buf, n);
  }
  fclose(f);
  return out;
}

bool writeFile(const std::string &path, const std::string &contents) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) {
    return false;
  }
  bool ok = fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  // fclose comes first so that the file is closed even after a short write; it also reports errors
  // from flushing buffered bytes.
  return fclose(f) == 0 && ok;
}

bool fileExists(const std::string &path) {
  struct stat st;
  // stat follows links: a directory counts as existing, a dangling link does not.
  return stat(path.c_str(), &st) == 0;
}
