// extractText: the text of every page of a document held in memory, as the
// text device writes it in a given output encoding (the global encoding is
// set to it meanwhile, so that fonts are built for it as the text tool does).
#ifndef TESTS_SUPPORT_EXTRACTTEXT_H
#define TESTS_SUPPORT_EXTRACTTEXT_H

#include <string>

#include "Params.h"

std::string extractText(const std::string &pdf, TextEncoding enc);

#endif
