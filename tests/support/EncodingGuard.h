// EncodingGuard: sets the text encoding for one test and puts back the
// previous one when destroyed.
#ifndef TESTS_SUPPORT_ENCODINGGUARD_H
#define TESTS_SUPPORT_ENCODINGGUARD_H

#include "Params.h"

class EncodingGuard {
public:
  explicit EncodingGuard(TextEncoding enc) : saved(textEncoding) { textEncoding = enc; }
  ~EncodingGuard() { textEncoding = saved; }
  EncodingGuard(const EncodingGuard &) = delete;
  EncodingGuard &operator=(const EncodingGuard &) = delete;

private:
  TextEncoding saved;
};

#endif
