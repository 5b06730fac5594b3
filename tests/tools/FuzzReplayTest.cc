// Inputs that the fuzz targets found to crash, hang or run slowly, kept in
// tests/data/fuzz and replayed on every test run: documents (.pdf) through
// both programs, raw content (.bin) through the lexer and parser.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Lexer.h"
#include "Object.h"
#include "Parser.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"
#include "support/RunProgram.h"
#include "support/TempFile.h"

namespace {

// Returns the full paths of entries whose names end in suffix and are longer than it, so a file
// named just ".pdf" is left out. A directory that cannot be opened gives an empty list: the
// documents test fails on that, while the content test then has nothing to loop over.
std::vector<std::string> fuzzInputs(const std::string &suffix) {
  std::vector<std::string> out;
  std::string dir = std::string(TEST_DATA_DIR) + "/fuzz";
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
        out.push_back(dir + "/" + n);
      }
    }
    closedir(d);
  }
  // readdir gives no fixed order; sorting makes runs replay the inputs in the same sequence.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FuzzReplay, DocumentsRunToTheEndInBothPrograms) {
  std::vector<std::string> docs = fuzzInputs(".pdf");
  ASSERT_FALSE(docs.empty());
  for (const std::string &doc : docs) {
    RunOptions opts;
    opts.timeoutSeconds = 30;
    RunResult text = runProgram(SCRIVLET_PATH, {"-q", doc, "-"}, opts);
    EXPECT_EQ(text.exitStatus, 0) << doc << " signal " << text.signal;
    TempDir dir;
    RunResult images = runProgram(PICTORN_PATH, {"-q", "-j", doc, dir.file("img")}, opts);
    EXPECT_EQ(images.exitStatus, 0) << doc << " signal " << images.signal;
  }
}

TEST(FuzzReplay, ContentParsesToTheEnd) {
  for (const std::string &path : fuzzInputs(".bin")) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    ErrorCapture errs;
    Parser parser(new Lexer(new MemStream(ss.str())));
    int objects = 0;
    for (;;) {
      Object obj;
      bool end = parser.getObj(&obj)->isEOF();
      // The end test is taken before free(), while the object still holds its type.
      obj.free();
      if (end) {
        break;
      }
      // Turns an endless stream of objects into a failure: 999,999 objects before the end pass,
      // the millionth stops the test.
      ASSERT_LT(++objects, 1000000) << path;
    }
  }
}

}  // namespace
