// Both tools on encrypted documents (tests/data/crypt, made by
// make_crypt_fixtures.py): every revision and method of the standard
// security handler that opens with the empty user password gives the text
// and the images of the unencrypted original, byte for byte; a document
// that needs a user password is refused with its reason, as a document that
// cannot be opened (exit status 2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempFile.h"

namespace {

const char *const variants[] = {
    "rc4-40", "rc4-128", "rc4-128-clear-metadata", "aes-128",
    "aes-128-objstm", "aes-256-r5", "aes-256", "aes-256-objstm",
};

std::string dataPath(const std::string &name) { return std::string(TEST_DATA_DIR) + "/" + name; }

RunResult runIn(const TempDir &dir, const char *program, const std::vector<std::string> &args) {
  RunOptions opts;
  opts.workDir = dir.path();
  opts.env = {{"HOME", dir.path().c_str()}};
  opts.timeoutSeconds = 20;
  return runProgram(program, args, opts);
}

// The messages, without the header's version warning, which these files
// draw by their version alone.
std::vector<std::string> messages(const RunResult &r) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < r.err.size()) {
    size_t end = r.err.find('\n', start);
    if (end == std::string::npos) {
      end = r.err.size();
    }
    std::string line = r.err.substr(start, end - start);
    if (line.find("PDF version") == std::string::npos) {
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

class EncryptedDocument : public testing::TestWithParam<const char *> {};

TEST_P(EncryptedDocument, TextAsTheOriginal) {
  TempDir work;
  RunResult r = runIn(work, SCRIVLET_PATH,
                      {dataPath(std::string("crypt/rl-report-") + GetParam() + ".pdf"), "out.txt"});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(messages(r), std::vector<std::string>{});
  EXPECT_EQ(readFile(work.file("out.txt")), readFile(dataPath("regression/rl-report.txt")));
}

// Every image file, in both modes (PPM/PBM, and JPEG data copied raw).
TEST_P(EncryptedDocument, ImagesAsTheOriginal) {
  for (const char *mode : {"", "-j"}) {
    TempDir plain, encrypted;
    std::vector<std::string> args;
    if (*mode) {
      args.push_back(mode);
    }
    std::vector<std::string> plainArgs = args, encryptedArgs = args;
    plainArgs.insert(plainArgs.end(), {dataPath("images/images.pdf"), "img"});
    encryptedArgs.insert(encryptedArgs.end(),
                         {dataPath(std::string("crypt/images-") + GetParam() + ".pdf"), "img"});
    RunResult r0 = runIn(plain, PICTORN_PATH, plainArgs);
    RunResult r1 = runIn(encrypted, PICTORN_PATH, encryptedArgs);
    EXPECT_EQ(r1.exitStatus, 0);
    EXPECT_EQ(messages(r1), messages(r0)) << mode;
    ASSERT_EQ(encrypted.list(), plain.list()) << mode;
    ASSERT_FALSE(plain.list().empty());
    for (const std::string &name : plain.list()) {
      EXPECT_EQ(readFile(encrypted.file(name)), readFile(plain.file(name))) << mode << " " << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Crypt, EncryptedDocument, testing::ValuesIn(variants),
                         [](const auto &i) {
                           std::string name;
                           for (const char *p = i.param; *p; ++p) {
                             if (*p != '-') {
                               name += *p;
                             }
                           }
                           return name;
                         });

TEST(EncryptedDocument, UserPasswordNeeded) {
  for (const char *program : {SCRIVLET_PATH, PICTORN_PATH}) {
    TempDir work;
    RunResult r = runIn(work, program, {dataPath("crypt/rl-report-user-password.pdf"), "out"});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 2) << program;
    EXPECT_EQ(messages(r), (std::vector<std::string>{
                               "Error: PDF file is encrypted and cannot be displayed",
                               "Error: * a user password is needed to read it",
                               "Error: Couldn't read xref table"}))
        << program;
    EXPECT_TRUE(work.list().empty()) << program;
  }
}

// With startxref pointing nowhere the table is rebuilt by scanning: the
// encryption dictionary is found through the trailer, and the object streams
// are decrypted before their objects are registered.
TEST(EncryptedDocument, RebuiltTableIsDecrypted) {
  for (const char *variant : {"rc4-40", "aes-128-objstm", "aes-256-objstm"}) {
    TempDir work;
    std::string pdf = readFile(dataPath(std::string("crypt/rl-report-") + variant + ".pdf"));
    size_t at = pdf.rfind("startxref");
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(writeFile(work.file("in.pdf"), pdf.substr(0, at) + "startxref\n0\n%%EOF\n"));
    RunResult r = runIn(work, SCRIVLET_PATH, {"in.pdf", "out.txt"});
    EXPECT_EQ(messages(r), std::vector<std::string>{
                               "Error (0): PDF file is damaged - attempting to reconstruct xref table..."})
        << variant;
    EXPECT_EQ(readFile(work.file("out.txt")), readFile(dataPath("regression/rl-report.txt"))) << variant;
  }
}

}  // namespace
