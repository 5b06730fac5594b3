#include "SecurityHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GString.h"
#include "Stream.h"
#include "XRef.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"
#include "support/PdfObjects.h"

namespace {

const std::string zeros32 = "<" + std::string(64, '0') + ">";
const std::string zeros48 = "<" + std::string(96, '0') + ">";
const std::string zeros31 = "<" + std::string(62, '0') + ">";
const std::string rev2 = "/Filter /Standard /V 1 /R 2 /P -4 ";
const std::string rev4 = "/Filter /Standard /V 4 /R 4 /P -4 /O " + zeros32 + " /U " + zeros32;
const std::string rev6 =
    "/Filter /Standard /V 5 /R 6 /P -4 /O " + zeros48 + " /U " + zeros48 + " /OE " + zeros32;

struct RefuseCase {
  const char *name;
  std::string dict;
  const char *reason;  // the line after "PDF file is encrypted and cannot be displayed"
};

const RefuseCase refuseCases[] = {
    {"NotADictionary", "5", "* its encryption dictionary is damaged: not a dictionary"},
    {"NoFilter", "<< /V 1 /R 2 >>", "* its encryption dictionary is damaged: no /Filter name"},
    {"OtherHandler", "<< /Filter /PubSec /V 1 /R 2 >>",
     "* its security handler ('PubSec', revision 2) is not supported"},
    {"OtherHandlerWithoutRevision", "<< /Filter /PubSec >>",
     "* its security handler ('PubSec', revision 0) is not supported"},
    {"NoRevision", "<< /Filter /Standard /V 1 >>", "* its encryption dictionary is damaged: no /R"},
    {"RevisionSeven", "<< /Filter /Standard /V 5 /R 7 >>",
     "* its security handler ('Standard', revision 7) is not supported"},
    {"UnpublishedAlgorithmThree", "<< /Filter /Standard /V 3 /R 3 >>",
     "* its security handler ('Standard', revision 3) is not supported"},
    {"NoO", "<< " + rev2 + "/U " + zeros32 + " >>",
     "* its encryption dictionary is damaged: no /O string of 32 bytes"},
    {"ShortU", "<< " + rev2 + "/O " + zeros32 + " /U " + zeros31 + " >>",
     "* its encryption dictionary is damaged: no /U string of 32 bytes"},
    {"UNotAString", "<< " + rev2 + "/O " + zeros32 + " /U 5 >>",
     "* its encryption dictionary is damaged: no /U string of 32 bytes"},
    {"NoP", "<< /Filter /Standard /V 1 /R 2 /O " + zeros32 + " /U " + zeros32 + " >>",
     "* its encryption dictionary is damaged: no /P"},
    {"AbsurdLength", "<< /Filter /Standard /V 2 /R 3 /P -4 /Length 1000000 /O " + zeros32 + " /U " + zeros32 + " >>",
     "* its encryption dictionary is damaged: /Length 1000000 is not a key length"},
    {"LengthNotWholeBytes", "<< /Filter /Standard /V 2 /R 3 /P -4 /Length 44 /O " + zeros32 + " /U " + zeros32 + " >>",
     "* its encryption dictionary is damaged: /Length 44 is not a key length"},
    {"NegativeLength", "<< /Filter /Standard /V 2 /R 3 /P -4 /Length -128 /O " + zeros32 + " /U " + zeros32 + " >>",
     "* its encryption dictionary is damaged: /Length -128 is not a key length"},
    {"CryptFilterNotDefined", "<< " + rev4 + " /StmF /StdCF /StrF /StdCF >>",
     "* its encryption dictionary is damaged: crypt filter 'StdCF' is not defined"},
    {"CryptFilterNameNotAName", "<< " + rev4 + " /StmF (StdCF) >>",
     "* its encryption dictionary is damaged: /StmF is not a name"},
    {"UnknownCryptFilterMethod", "<< " + rev4 + " /CF << /StdCF << /CFM /FooCrypt >> >> /StmF /StdCF >>",
     "* its crypt filter method ('FooCrypt') is not supported"},
    {"AES256InRevision4", "<< " + rev4 + " /CF << /StdCF << /CFM /AESV3 >> >> /StmF /StdCF >>",
     "* its crypt filter method ('AESV3') is not supported"},
    {"AES128WithA40BitKey", "<< " + rev4 + " /Length 40 /CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF >>",
     "* its encryption dictionary is damaged: /Length 40 is not a key length of AESV2"},
    {"Revision6ShortU", "<< /Filter /Standard /V 5 /R 6 /P -4 /O " + zeros48 + " /U " + zeros32 + " >>",
     "* its encryption dictionary is damaged: no /U string of 48 bytes"},
    {"Revision6NoUE", "<< " + rev6 + " >>", "* its encryption dictionary is damaged: no /UE string of 32 bytes"},
    // Well formed, but the empty password does not give /U.
    {"Revision2WrongPassword", "<< " + rev2 + "/O " + zeros32 + " /U " + zeros32 + " >>",
     "* a user password is needed to read it"},
    {"Revision4WrongPassword",
     "<< " + rev4 + " /CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF /StrF /StdCF >>",
     "* a user password is needed to read it"},
    {"Revision6WrongPassword",
     "<< " + rev6 + " /UE " + zeros32 + " /CF << /StdCF << /CFM /AESV3 >> >> /StmF /StdCF >>",
     "* a user password is needed to read it"},
};

class SecurityHandlerRefuses : public testing::TestWithParam<RefuseCase> {};

TEST_P(SecurityHandlerRefuses, WithItsReason) {
  Object dict;
  parseObj(GetParam().dict, &dict);
  GString id("0123456789abcdef");
  ErrorCapture errs;
  SecurityHandler *h = SecurityHandler::make(&dict, &id);
  EXPECT_EQ(h, nullptr);
  delete h;
  dict.free();
  EXPECT_EQ(errs.messages(), (std::vector<std::string>{"PDF file is encrypted and cannot be displayed",
                                                       GetParam().reason}));
  EXPECT_EQ(errs.lines().size(), 2u);
  EXPECT_EQ(errs.lines()[0].rfind("Error: ", 0), 0u) << "reported without a position";
}

INSTANTIATE_TEST_SUITE_P(SecurityHandler, SecurityHandlerRefuses, testing::ValuesIn(refuseCases),
                         [](const auto &i) { return std::string(i.param.name); });

// The handler of a fixture in tests/data/crypt, from its trailer.
SecurityHandler *handlerOf(const char *name) {
  std::string path = std::string(TEST_DATA_DIR) + "/crypt/" + name;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) {
    ADD_FAILURE() << "cannot open " << path;
    return nullptr;
  }
  Object none;
  none.initNull();
  FileStream str(f, 0, -1, &none);
  SecurityHandler *h = nullptr;
  {
    XRef x(&str);
    Object encrypt, id, id0;
    x.getTrailerDict()->dictLookup("Encrypt", &encrypt);
    x.getTrailerDict()->dictLookup("ID", &id);
    id.arrayGet(0, &id0);
    h = SecurityHandler::make(&encrypt, id0.getString());
    encrypt.free();
    id.free();
    id0.free();
  }
  fclose(f);
  return h;
}

struct OpenCase {
  const char *name;
  const char *fixture;
  int revision;
  CryptMethod method;
};

const OpenCase openCases[] = {
    {"Rc4Key40", "rl-report-rc4-40.pdf", 2, cryptRC4},
    {"Rc4Key128", "rl-report-rc4-128.pdf", 3, cryptRC4},
    {"Rc4CryptFilter", "rl-report-rc4-128-clear-metadata.pdf", 4, cryptRC4},
    {"Aes128", "rl-report-aes-128.pdf", 4, cryptAES128},
    {"Aes256Revision5", "rl-report-aes-256-r5.pdf", 5, cryptAES256},
    {"Aes256Revision6", "rl-report-aes-256.pdf", 6, cryptAES256},
};

class SecurityHandlerOpens : public testing::TestWithParam<OpenCase> {};

TEST_P(SecurityHandlerOpens, WithTheEmptyPassword) {
  ErrorCapture errs;
  SecurityHandler *h = handlerOf(GetParam().fixture);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->getRevision(), GetParam().revision);
  EXPECT_EQ(h->getStreamMethod(), GetParam().method);
  EXPECT_EQ(h->getStringMethod(), GetParam().method);
  delete h;
  EXPECT_EQ(errs.lines(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(SecurityHandler, SecurityHandlerOpens, testing::ValuesIn(openCases),
                         [](const auto &i) { return std::string(i.param.name); });

struct BadStringCase {
  const char *name;
  std::string in;
  size_t outLen;
  const char *message;
};

const BadStringCase badStringCases[] = {
    {"EmptyStaysEmpty", "", 0, nullptr},
    {"ShorterThanTheIV", "short", 0, "Error: Bad encrypted string: shorter than its initialization vector"},
    {"OnlyTheIV", std::string(16, 'i'), 0,
     "Error: Bad encrypted string: no data after its initialization vector"},
    {"PartialBlock", std::string(16, 'i') + std::string(21, 'x'), 16,
     "Error: Bad encrypted string: length not a multiple of 16 bytes"},
};

class SecurityHandlerBadString : public testing::TestWithParam<BadStringCase> {};

TEST_P(SecurityHandlerBadString, KeepsWhatDecrypts) {
  SecurityHandler *h = handlerOf("rl-report-aes-128.pdf");
  ASSERT_NE(h, nullptr);
  ErrorCapture errs;
  GString s(GetParam().in.data(), (int)GetParam().in.size());
  h->decryptString(&s, 7, 0);
  delete h;
  EXPECT_EQ((size_t)s.getLength(), GetParam().outLen);
  EXPECT_EQ(errs.lines(), GetParam().message ? std::vector<std::string>{GetParam().message}
                                             : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(SecurityHandler, SecurityHandlerBadString, testing::ValuesIn(badStringCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Cross-reference streams are never encrypted, metadata is when the
// dictionary does not say /EncryptMetadata false, everything else is.
TEST(SecurityHandler, StreamsLeftInTheClear) {
  SecurityHandler *aes = handlerOf("rl-report-aes-128.pdf");
  SecurityHandler *clearMetadata = handlerOf("rl-report-rc4-128-clear-metadata.pdf");
  ASSERT_TRUE(aes && clearMetadata);
  struct {
    SecurityHandler *h;
    const char *dict;
    bool decrypted;
  } cases[] = {
      {aes, "<< /Type /XRef >>", false},
      {aes, "<< /Type /Metadata /Subtype /XML >>", true},
      {clearMetadata, "<< /Type /Metadata /Subtype /XML >>", false},
      {clearMetadata, "<< /Length 5 >>", true},
      {aes, "<< /Type /EmbeddedFile >>", true},
  };
  for (const auto &c : cases) {
    Object dict;
    parseObj(c.dict, &dict);
    Stream *base = new MemStream("");
    Stream *str = c.h->decryptStream(base, dict.getDict(), 5, 0);
    EXPECT_EQ(str != base, c.decrypted) << c.dict;
    delete str;
    dict.free();
  }
  delete aes;
  delete clearMetadata;
}

}  // namespace
