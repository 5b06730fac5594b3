// Pbm: a binary PBM (P4) file as its size and packed rows, the form the
// fixtures of the bilevel decoders and pictorn's bilevel images take.
#ifndef TESTS_SUPPORT_PBM_H
#define TESTS_SUPPORT_PBM_H

#include <string>

struct Pbm {
  int width = 0;
  int height = 0;
  std::string rows;  // 1 is black, each row padded to a whole byte
};

// The image in the file at path; width and height 0 and no rows when the
// file is missing or its header is not a P4 one.
Pbm loadPbm(const std::string &path);

#endif
