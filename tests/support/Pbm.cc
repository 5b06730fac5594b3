/*
 * Splits a P4 file into its size and pixel bytes.
 */
#include "support/Pbm.h"

#include <cstdio>

#include "support/TempFile.h"

Pbm loadPbm(const std::string &path) {
  std::string data = readFile(path);
  Pbm p;
  int used = 0;
  if (sscanf(data.c_str(), "P4 %d %d%n", &p.width, &p.height, &used) == 2) {
    // used ends after the height; one more byte, the separator, is skipped.
    p.rows = data.substr(used + 1);
  }
  return p;
}
