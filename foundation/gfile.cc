/*
 * Builds and edits paths purely as text: appendToPath never asks the file system, so links are not
 * resolved and nothing need exist. The home lookup hands out a new string, while joining changes
 * the caller's own.
 */
#include "gfile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "GString.h"

GString *getHomeDir() {
  const char *s = getenv("HOME");
  if (s) {
    return new GString(s);
  }
  struct passwd *pw;
  if ((s = getenv("USER"))) {
    pw = getpwnam(s);
  } else {
    pw = getpwuid(getuid());
  }
  if (pw && pw->pw_dir) {
    return new GString(pw->pw_dir);
  }
  return new GString(".");
}

GString *appendToPath(GString *path, const char *fileName) {
  if (!strcmp(fileName, ".")) {
    return path;
  }
  if (!strcmp(fileName, "..")) {
    // Searching from the second-to-last character skips a trailing "/".
    int i;
    for (i = path->getLength() - 2; i >= 0; --i) {
      if (path->getChar(i) == '/') {
        break;
      }
    }
    // "/a/b/" is cut at index 2 to "/a", separator included; in "/a" the slash found at 0 is the
    // root and stays, giving "/".
    if (i > 0) {
      path->del(i, path->getLength() - i);
    } else if (path->getLength() > 0 && path->getChar(0) == '/') {
      path->del(1, path->getLength() - 1);
    } else {
      path->clear();
      path->append("..");
    }
    return path;
  }
  if (path->getLength() > 0 && path->getChar(path->getLength() - 1) != '/') {
    path->append('/');
  }
  path->append(fileName);
  return path;
}
