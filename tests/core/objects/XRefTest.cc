/*
 * Checks how a cross-reference table is read from a file, rebuilt when damaged, or refused, and
 * what fetching through it yields. A test composes a PDF with PdfBuilder or reads a fixture, and
 * OpenedXRef writes it to a temporary file and opens a table over it. The assertions then look at
 * table entries, at fetched objects printed as text and at the captured messages. The tests share
 * the global xref, which a successfully opened table sets and its deletion clears, so tables here
 * live in local scopes. An ErrorCapture must be created before the OpenedXRef if messages from
 * opening are to be seen.
 */
#include "XRef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Stream.h"
#include "support/ErrorCapture.h"
#include "support/MemStream.h"
#include "support/PdfBuilder.h"
#include "support/TempFile.h"

static const char *damagedMsg =
    "Error (0): PDF file is damaged - attempting to reconstruct xref table...";

// Opens contents as the document does: a FileStream over the whole file, the
// header check, the table, then the main stream is deleted.
class OpenedXRef {
public:
  // The order matters: file is initialised first so that its path exists for fopen, and
  // checkHeader runs before the table is built, so a version warning comes ahead of the table's
  // own messages. Later fetches happen after str is gone, so the table must not depend on that
  // stream object.
  explicit OpenedXRef(const std::string &contents) : file(contents) {
    f = fopen(file.c_str(), "rb");
    Object none;
    none.initNull();
    FileStream *str = new FileStream(f, 0, -1, &none);
    str->checkHeader();
    table = new XRef(str);
    delete str;
  }
  // The table is deleted while f is still open. The TempFile member is destroyed after this body
  // has run, so it outlives both.
  ~OpenedXRef() {
    delete table;
    fclose(f);
  }
  // A copy would delete the same table and close the same FILE a second time.
  OpenedXRef(const OpenedXRef &) = delete;
  OpenedXRef &operator=(const OpenedXRef &) = delete;

  XRef *operator->() const { return table; }
  XRef *get() const { return table; }

  // Object num/gen printed ("null" when it cannot be fetched).
  std::string fetched(int num, int gen = 0) const {
    // The text is copied out before the object is freed, so callers compare plain strings and have
    // nothing to release.
    Object obj;
    table->fetch(num, gen, &obj);
    std::string out = text(&obj);
    obj.free();
    return out;
  }

  // Prints through a memory-backed FILE. buf and len are dependable only after fclose has flushed
  // the stream, so the string is built after it; the buffer comes from malloc and is released with
  // free.
  static std::string text(Object *obj) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *mf = open_memstream(&buf, &len);
    obj->print(mf);
    fclose(mf);
    std::string out(buf, len);
    free(buf);
    return out;
  }

private:
  // Declared before f because the constructor opens f by this file's name.
  TempFile file;
  FILE *f;
  XRef *table;
};

// Catalog, an empty page tree and the string object 3.
static PdfBuilder baseDocument() {
  // Returned by value, so each test changes its own builder and no state carries over between
  // cases.
  PdfBuilder b;
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .addObject(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .addObject(3, "(three)");
  return b;
}

// The same without /Type /Catalog, so that a rebuild finds no catalog by
// its type either.
static PdfBuilder untypedCatalogDocument() {
  // Pairs with the refused cases: damage that baseDocument survives through its typed catalog is
  // fatal here, because neither the trailer nor a type names a catalog.
  PdfBuilder b;
  b.addObject(1, "<< /Pages 2 0 R >>")
      .addObject(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .addObject(3, "(three)");
  return b;
}

// The baseline for the damaged variants: no message, and the new table becomes the global one. The
// highest object number is 5, so the size is 6, counting entry 0. Object 5 is written with
// generation 2 and has to be fetched with that generation. /Info points to a string to show that
// getDocInfo just resolves the reference.
TEST(XRef, ValidFileReadsWithoutMessages) {
  ErrorCapture errors;
  PdfBuilder b = baseDocument();
  b.addObject(4, "[3 0 R /X]").addObject(5, "(five)", 2).setTrailerExtra("/Info 3 0 R");
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  EXPECT_TRUE(errors.lines().empty());
  EXPECT_EQ(xref, x.get());
  EXPECT_EQ(x->getSize(), 6);
  EXPECT_EQ(x->getEntry(3).offset, b.offsetOf(3));
  EXPECT_TRUE(x->getEntry(3).used);
  EXPECT_FALSE(x->getEntry(0).used);

  Object obj, elem;
  EXPECT_TRUE(x->getCatalog(&obj)->isDict("Catalog"));
  obj.free();
  EXPECT_EQ(OpenedXRef::text(x->getDocInfo(&obj)), "(three)");
  obj.free();
  // References inside fetched objects resolve through the global table.
  x->fetch(4, 0, &obj);
  EXPECT_EQ(OpenedXRef::text(obj.arrayGet(0, &elem)), "(three)");
  elem.free();
  obj.free();
  EXPECT_EQ(x.fetched(5, 2), "(five)");
}

struct FetchCase {
  // The name becomes the suffix of the test's name; num and gen are what is asked of a file
  // holding objects 1, 2, 3 and 5.
  const char *name;
  int num, gen;
};

// Object 5 exists with generation 0, so asking for generation 1 must miss. The file's size is 6,
// which makes 6 the first number past the table. Entry 0 is asked for with 65535, the generation
// its free entry carries, so that being free, and not a generation mismatch, is what yields null.
static const FetchCase nullFetches[] = {
    {"WrongGeneration", 5, 1}, {"Negative", -1, 0},   {"PastSize", 6, 0},
    {"FreeEntry", 0, 65535},   {"NoEntry", 2000, 0},
};

class XRefNullFetch : public testing::TestWithParam<FetchCase> {};

TEST_P(XRefNullFetch, YieldsNull) {
  // Null results are ordinary here, so the test also requires that neither opening nor fetching
  // prints a message.
  ErrorCapture errors;
  PdfBuilder b = baseDocument();
  b.addObject(5, "(five)");
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  EXPECT_EQ(x.fetched(GetParam().num, GetParam().gen), "null");
  EXPECT_TRUE(errors.lines().empty());
}

// The generator's result becomes part of the test name, so row names must be unique and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(XRef, XRefNullFetch, testing::ValuesIn(nullFetches),
                         [](const auto &i) { return std::string(i.param.name); });

// The first build fixes the offsets, so that offsetOf(2) can be read and then written into the
// entry of object 3. Fetching 3 now lands on the header of object 2; the number does not match and
// null results. Object 2 itself still reads, so the bad entry does no harm to its neighbour.
TEST(XRef, FetchChecksTheObjectHeader) {
  PdfBuilder b = baseDocument();
  b.build();
  long off2 = b.offsetOf(2);
  b.setOffset(3, off2);
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  EXPECT_EQ(x.fetched(3), "null");
  EXPECT_EQ(x.fetched(2), "<< /Type /Pages /Kids [] /Count 0 >>");
}

// ---- Files read from their table, and damaged files rebuilt ----

struct OpenCase {
  // Captureless lambdas convert to the plain function pointer modify, which lets the rows sit in a
  // static table. When rebuilt is true, exactly the one damage message is expected; otherwise
  // none.
  const char *name;
  void (*modify)(PdfBuilder &b);
  std::string junk;  // written before the built file (offsets count from the header)
  bool rebuilt;
};

// Some numbers behind the rows: SubsectionPastEnd promises 99999999 entries, at 20 bytes each
// nearly 2 GB, in a tiny file. EntryRunsIntoTrailer promises two entries but stops six digits into
// the second. StartxrefHuge exceeds 32 bits, so cutting it down to an int would give some other
// offset. PrevToNoSection points at offset 3, inside the header line. The last four rows work
// because baseDocument types its catalog; the refused cases apply three of the same changes to an
// untyped one.
static const OpenCase openCases[] = {
    {"Valid", [](PdfBuilder &) {}, "", false},
    {"EntriesEndInCrLf", [](PdfBuilder &b) { b.setEntryEnd("\r\n"); }, "", false},
    {"EntriesEndInBlankLf", [](PdfBuilder &b) { b.setEntryEnd(" \n"); }, "", false},
    {"EntryEndBytesNotExamined", [](PdfBuilder &b) { b.setEntryEnd("xy"); }, "", false},
    {"JunkBeforeHeader", [](PdfBuilder &) {}, std::string(100, 'j') + "\n", false},
    {"EncryptReferenceToMissingObject", [](PdfBuilder &b) { b.setTrailerExtra("/Encrypt 9 0 R"); },
     "", false},
    {"EncryptNull", [](PdfBuilder &b) { b.setTrailerExtra("/Encrypt null"); }, "", false},
    {"VersionWarningOnly", [](PdfBuilder &b) { b.setHeader("%PDF-1.4"); }, "", false},
    {"EntryTypeX", [](PdfBuilder &b) { b.setXrefText("xref\n0 1\n0000000000 65535 x \n"); }, "",
     true},
    {"StartxrefZero", [](PdfBuilder &b) { b.setStartxref(0); }, "", true},
    {"StartxrefNegative", [](PdfBuilder &b) { b.setStartxref(-40); }, "", true},
    {"StartxrefPastEnd", [](PdfBuilder &b) { b.setStartxref(99999); }, "", true},
    {"StartxrefHuge", [](PdfBuilder &b) { b.setStartxref(99999999999L); }, "", true},
    {"NoStartxref", [](PdfBuilder &b) { b.omitStartxref(); }, "", true},
    {"NoXrefKeyword", [](PdfBuilder &b) { b.omitXref(); }, "", true},
    {"SubsectionPastEnd", [](PdfBuilder &b) { b.setXrefText("xref\n0 99999999\n"); }, "", true},
    {"EntryRunsIntoTrailer",
     [](PdfBuilder &b) { b.setXrefText("xref\n0 2\n0000000000 65535 f \n000000\n"); }, "", true},
    {"SubsectionWithoutNumber", [](PdfBuilder &b) { b.setXrefText("xref\n-1 2\n"); }, "", true},
    {"TrailerWithoutSize", [](PdfBuilder &b) { b.setSize(-1); }, "", true},
    {"PrevToNoSection", [](PdfBuilder &b) { b.beginUpdate().addObject(4, "4").setPrev(3); }, "", true},
    {"JunkWithAbsoluteOffsets", [](PdfBuilder &b) { b.setJunkBeforeHeader("junk\n"); }, "", true},
    {"RebuiltWithJunk", [](PdfBuilder &b) { b.setStartxref(0); }, std::string(50, 'j'), true},
    // Without a trailer naming it, the object of /Type /Catalog is the catalog.
    {"NoTrailerCatalogByType", [](PdfBuilder &b) { b.omitTrailer(); }, "", true},
    {"TrailerWithoutRootCatalogByType", [](PdfBuilder &b) { b.setRoot(0); }, "", true},
    {"TrailerNotADictionaryCatalogByType",
     [](PdfBuilder &b) { b.setTrailerText("[/Size 4 /Root 1 0 R]"); }, "", true},
    {"CutBeforeTheTable", [](PdfBuilder &b) { b.omitXref().omitTrailer().omitStartxref(); }, "",
     true},
};

class XRefOpen : public testing::TestWithParam<OpenCase> {};

// Whatever was changed, the same objects must resolve, so a table read as written and a rebuilt
// one are held to the same result. The junk is put in front of the finished file, after the
// builder has computed its offsets.
TEST_P(XRefOpen, ObjectsResolve) {
  const OpenCase &c = GetParam();
  PdfBuilder b = baseDocument();
  c.modify(b);
  std::string pdf = c.junk + b.build();
  ErrorCapture errors;
  OpenedXRef x(pdf);
  ASSERT_TRUE(x->isOk());
  std::vector<std::string> lines = errors.lines();
  // The header check runs before the table is read, so its warning can only be the first line.
  // Removing just that one keeps the comparison below exact for everything the table reports.
  if (!lines.empty() && lines[0].find("PDF version") != std::string::npos) {
    lines.erase(lines.begin());
  }
  EXPECT_EQ(lines, c.rebuilt ? std::vector<std::string>{damagedMsg} : std::vector<std::string>{});
  EXPECT_EQ(x.fetched(3), "(three)");
  EXPECT_EQ(x.fetched(2), "<< /Type /Pages /Kids [] /Count 0 >>");
  Object cat;
  EXPECT_TRUE(x->getCatalog(&cat)->isDict("Catalog"));
  cat.free();
}

INSTANTIATE_TEST_SUITE_P(XRef, XRefOpen, testing::ValuesIn(openCases),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- Files refused ----

static const char *encryptLines[] = {
    "Error: PDF file is encrypted and cannot be displayed",
    "Error: * its encryption dictionary is damaged: no /R",
    "Error: * its encryption dictionary is damaged: not a dictionary",
};

// Unlike OpenCase, each row gives the full list of messages in the order they must appear.
struct RefuseCase {
  const char *name;
  void (*modify)(PdfBuilder &b);
  std::vector<std::string> errors;
};

// A dictionary with just /Filter lacks /R, hence the second encryption line, whether it is given
// directly or by reference. /Encrypt 1 is neither null nor a dictionary and gets the third; as
// startxref 0 forces a rebuild first, the damage message leads. RootNotAReference drops the normal
// root and adds the integer 1 instead, which cannot name an object.
static const RefuseCase refuseCases[] = {
    {"EncryptDictionary",
     [](PdfBuilder &b) { b.setTrailerExtra("/Encrypt << /Filter /Standard >>"); },
     {encryptLines[0], encryptLines[1]}},
    {"EncryptReferenceToDictionary",
     [](PdfBuilder &b) { b.addObject(6, "<< /Filter /Standard >>").setTrailerExtra("/Encrypt 6 0 R"); },
     {encryptLines[0], encryptLines[1]}},
    {"EncryptInRebuiltFile",
     [](PdfBuilder &b) { b.setTrailerExtra("/Encrypt 1").setStartxref(0); },
     {damagedMsg, encryptLines[0], encryptLines[2]}},
    {"NoTrailer", [](PdfBuilder &b) { b.omitTrailer(); },
     {damagedMsg, "Error: Couldn't find trailer dictionary"}},
    {"TrailerWithoutRoot", [](PdfBuilder &b) { b.setRoot(0); },
     {damagedMsg, "Error: Couldn't find trailer dictionary"}},
    {"TrailerNotADictionary", [](PdfBuilder &b) { b.setTrailerText("[/Size 4 /Root 1 0 R]"); },
     {damagedMsg, "Error: Couldn't find trailer dictionary"}},
    {"RootNotAReference", [](PdfBuilder &b) { b.setRoot(0).setTrailerExtra("/Root 1"); },
     {damagedMsg, "Error: Couldn't find trailer dictionary"}},
};

class XRefRefuse : public testing::TestWithParam<RefuseCase> {};

// The global is expected to be null because no other table is open at this point, so there is no
// earlier one to return to. With an earlier table open, that one comes back, as the next test
// shows.
TEST_P(XRefRefuse, IsNotOk) {
  PdfBuilder b = untypedCatalogDocument();
  GetParam().modify(b);
  ErrorCapture errors;
  OpenedXRef x(b.build());
  EXPECT_FALSE(x->isOk());
  EXPECT_EQ(xref, nullptr);
  EXPECT_EQ(errors.lines(), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(XRef, XRefRefuse, testing::ValuesIn(refuseCases),
                         [](const auto &i) { return std::string(i.param.name); });

// The global is compared twice: inside the block, where the failed constructor must already have
// put the good table back, and after it, once the failed table's destructor has run. A destructor
// that cleared the global unconditionally would pass the first check and fail the second.
TEST(XRef, FailedTableRestoresThePreviousGlobal) {
  ErrorCapture errors;
  OpenedXRef good(baseDocument().build());
  ASSERT_EQ(xref, good.get());
  {
    PdfBuilder bad = untypedCatalogDocument();
    bad.omitTrailer();
    OpenedXRef x(bad.build());
    EXPECT_FALSE(x->isOk());
    EXPECT_EQ(xref, good.get());
  }
  // Deleting a table that is not the global one leaves the global alone.
  EXPECT_EQ(xref, good.get());
}

TEST(XRef, DeletingTheTableClearsTheGlobal) {
  {
    // The inner scope ends the table's life before the final check, which needs x to be destroyed.
    OpenedXRef x(baseDocument().build());
    EXPECT_EQ(xref, x.get());
  }
  EXPECT_EQ(xref, nullptr);
}

// ---- Cross-reference chains ----

TEST(XRef, IncrementalUpdateNewestEntryWins) {
  // The oldest section still lists object 3 as in use at a valid offset. The free entry of the
  // update must hide it, otherwise "(three)" would come back. Object 5 appears in the old section
  // alone and still resolves, so older sections do fill numbers the newer ones leave out. Numbers
  // 0 to 6 make the size 7.
  ErrorCapture errors;
  PdfBuilder b = baseDocument();
  b.addObject(4, "(old four)").addObject(5, "(five)");
  // The update replaces 4 and frees 3 (with the next generation).
  b.beginUpdate().addObject(4, "(new four)").setFree(3, 1).addObject(6, "(six)");
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  EXPECT_TRUE(errors.lines().empty());
  EXPECT_EQ(x->getSize(), 7);
  EXPECT_EQ(x.fetched(4), "(new four)");
  EXPECT_EQ(x.fetched(5), "(five)");
  EXPECT_EQ(x.fetched(6), "(six)");
  EXPECT_FALSE(x->getEntry(3).used);
  EXPECT_EQ(x->getEntry(3).gen, 1);
  EXPECT_EQ(x.fetched(3), "null");
}

// Each object proves one link: 4 is in all three sections and must come from the last, 5 exists
// just in the middle one, and 3 just in the first.
TEST(XRef, ThreeSectionsChainedByPrev) {
  PdfBuilder b = baseDocument();
  b.addObject(4, "(a)");
  b.beginUpdate().addObject(4, "(b)").addObject(5, "(five)");
  b.beginUpdate().addObject(4, "(c)");
  ErrorCapture errors;
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  EXPECT_EQ(x.fetched(4), "(c)");
  EXPECT_EQ(x.fetched(5), "(five)");
  EXPECT_EQ(x.fetched(3), "(three)");
  EXPECT_TRUE(errors.lines().empty());
}

// The build before setPrev is needed to learn where the second section (index 1) starts. Following
// /Prev there again would loop without end unless the reader notices the repeat. That counts as
// the end of the chain, not as damage: no message and no rebuild, even though the entries of
// objects 1 to 3 are not read.
TEST(XRef, PrevBackToTheSameSectionEndsTheChain) {
  PdfBuilder b = baseDocument();
  b.beginUpdate().addObject(4, "(four)");
  b.build();
  b.setPrev(b.xrefOffset(1));  // the update names itself
  std::string pdf = b.build();
  ErrorCapture errors;
  OpenedXRef x(pdf);
  ASSERT_TRUE(x->isOk());
  EXPECT_TRUE(errors.lines().empty());
  EXPECT_EQ(x.fetched(4), "(four)");
  // The older section is never reached.
  EXPECT_EQ(x.fetched(3), "null");
}

// ---- Rebuild ----

TEST(XRef, RebuildPrefersHigherGenerationThenLaterCopy) {
  // For object 8 the lower generation comes later in the file and must still lose; for object 7
  // the generations are equal, so position decides. Asking for 8 with generation 0 gives null
  // because the table holds one entry per number, and that entry now has generation 1.
  PdfBuilder b = baseDocument();
  b.addObject(8, "(eight gen 1)", 1).addObject(8, "(eight gen 0)");
  b.addObject(7, "(first)").addObject(7, "(second)").setStartxref(0);
  ErrorCapture errors;
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  EXPECT_EQ(errors.lines(), std::vector<std::string>{damagedMsg});
  EXPECT_EQ(x.fetched(7), "(second)");
  EXPECT_EQ(x.fetched(8, 1), "(eight gen 1)");
  EXPECT_EQ(x.fetched(8, 0), "null");
}

// Object 300 needs 301 entries, so the table grows from 256 to 512. The number 2147483647 is the
// largest int, so one more for the size would overflow, and the twenty-digit number does not fit
// even 64 bits. Both must be ignored, which the size of 512 shows. The malformed "3 0obj" stands
// after the real object 3 and must not replace it as a later copy.
TEST(XRef, RebuildGrowsTableInStepsOf256AndBoundsObjectNumbers) {
  PdfBuilder b = baseDocument();
  b.addObject(300, "(three hundred)")
      .addRaw("2147483647 0 obj\n(max)\nendobj\n")
      .addRaw("99999999999999999999 0 obj\n(huge)\nendobj\n")
      .addRaw("12x 0 obj\n3 0obj\n")
      .setStartxref(0);
  ErrorCapture errors;
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  EXPECT_EQ(x->getSize(), 512);
  EXPECT_EQ(x.fetched(300), "(three hundred)");
  EXPECT_EQ(x.fetched(3), "(three)");
  EXPECT_EQ(x.fetched(2147483647), "null");
}

// The last trailer keyword supplies the trailer object even though it holds a string, while the
// root found in the earlier trailer survives. getDocInfo therefore has to answer null when there
// is no dictionary to look in.
TEST(XRef, RebuildKeepsRootOfEarlierTrailerWhenALaterOneIsNoDictionary) {
  PdfBuilder b = baseDocument();
  b.setStartxref(0).appendRaw("trailer\n(no dictionary)\n");
  ErrorCapture errors;
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  EXPECT_EQ(errors.lines(), std::vector<std::string>{damagedMsg});
  EXPECT_FALSE(x->getTrailerDict()->isDict());
  Object obj;
  EXPECT_TRUE(x->getCatalog(&obj)->isDict("Catalog"));
  obj.free();
  EXPECT_TRUE(x->getDocInfo(&obj)->isNull());
}

// The declared /Size is 2000000000 for a handful of objects. The size must stay within 8388608,
// which is 2^23, whatever the file claims, and the real objects must still read.
TEST(XRef, HugeSizeIsBounded) {
  PdfBuilder b = baseDocument();
  b.setSize(2000000000);
  ErrorCapture errors;
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  EXPECT_LE(x->getSize(), 8388608);
  EXPECT_EQ(x.fetched(3), "(three)");
}

// ---- Streams through the table ----

TEST(XRef, StreamLengthByReferenceIsFetched) {
  // Object 6 holds the length 10 and stands after the stream in the file. Reading object 4 thus
  // needs a nested fetch that moves elsewhere in the file and then returns to the stream's data.
  PdfBuilder b = baseDocument();
  b.addStreamWithLength(4, "6 0 R", "", "0123456789").addObject(6, "10");
  ErrorCapture errors;
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  Object str;
  x->fetch(4, 0, &str);
  ASSERT_TRUE(str.isStream());
  EXPECT_EQ(decodeAll(str.getStream()), "0123456789");
  str.free();
  EXPECT_TRUE(errors.lines().empty());
}

// Both streams and the plain fetch read the same open file. After 1000 characters the next one due
// is index 12 of the alphabet, 'm', since 1000 = 38 * 26 + 12; a position disturbed by the fetches
// in between would show up in the final comparison with data.
TEST(XRef, FetchWhileReadingAStreamKeepsItsPosition) {
  std::string data;
  for (int i = 0; i < 3000; ++i) {
    data += (char)('a' + i % 26);
  }
  PdfBuilder b = baseDocument();
  b.addStream(4, "", data);
  OpenedXRef x(b.build());
  Object str;
  x->fetch(4, 0, &str);
  ASSERT_TRUE(str.isStream());
  str.streamReset();
  std::string got;
  for (int i = 0; i < 1000; ++i) {
    got += (char)str.streamGetChar();
  }
  // Fetching another stream (and reading it) in the middle.
  Object other;
  x->fetch(4, 0, &other);
  EXPECT_EQ(decodeAll(other.getStream()), data);
  other.free();
  EXPECT_EQ(x.fetched(3), "(three)");
  int c;
  while ((c = str.streamGetChar()) != EOF) {
    got += (char)c;
  }
  EXPECT_EQ(got, data);
  str.free();
}

// Finding the length of object 4 means fetching object 4 again, so the nesting has to be cut off.
// The outer result is an error object, and each message must concern the Length. A later test with
// the same input pins the number of messages to one.
TEST(XRef, StreamWhoseLengthRefersToItselfEnds) {
  PdfBuilder b = baseDocument();
  b.addStreamWithLength(4, "4 0 R", "", "abc");
  ErrorCapture errors;
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  Object obj;
  EXPECT_TRUE(x->fetch(4, 0, &obj)->isError());
  obj.free();
  std::vector<std::string> lines = errors.lines();
  ASSERT_FALSE(lines.empty());
  for (const std::string &line : lines) {
    EXPECT_NE(line.find("Bad 'Length' attribute in stream"), std::string::npos) << line;
  }
}

// An unknown filter still gives a stream object, but one that delivers no data.
TEST(XRef, FiltersOfStreamObjectsAreAppliedAndReported) {
  PdfBuilder b = baseDocument();
  b.addStream(4, "/Filter /Bogus", "abc");
  ErrorCapture errors;
  OpenedXRef x(b.build());
  Object str;
  x->fetch(4, 0, &str);
  ASSERT_TRUE(str.isStream());
  EXPECT_EQ(decodeAll(str.getStream()), "");
  str.free();
  // Reported at the offset of the stream's data.
  long dataPos = b.offsetOf(4) + (long)std::string("4 0 obj\n<< /Length 3 /Filter /Bogus >>\nstream\n").size();
  EXPECT_EQ(errors.lines(),
            std::vector<std::string>{"Error (" + std::to_string(dataPos) + "): Unknown filter 'Bogus'"});
}

// ---- Cross-reference streams and object streams (tests/data/xref, made by
// make_xref_fixtures.py) ----

static std::string xrefFixture(const char *name) {
  // Returns the file's bytes; OpenedXRef writes them to its own temporary file, so a fixture is
  // not opened in place.
  return readFile(std::string(TEST_DATA_DIR) + "/xref/" + name);
}

// The messages without the header's version warning.
static std::vector<std::string> withoutVersion(const std::vector<std::string> &lines) {
  // Drops matching lines wherever they stand and keeps the others in order, so message sequences
  // can still be compared exactly.
  std::vector<std::string> out;
  for (const std::string &line : lines) {
    if (line.find("PDF version") == std::string::npos) {
      out.push_back(line);
    }
  }
  return out;
}

// For a compressed entry the two fields change meaning: offset holds the number of the containing
// object stream and gen the index inside it, counted from 0. Object 3 therefore has offset 10 and
// gen 2. That 2 is not a generation, which is why fetching 3 with generation 2 must give null. The
// messages are checked again at the end because decoding the object stream happens during the
// fetches.
TEST(XRefStream, EntriesOfAllThreeTypes) {
  ErrorCapture errors;
  OpenedXRef x(xrefFixture("xref-stream.pdf"));
  ASSERT_TRUE(x->isOk());
  EXPECT_TRUE(withoutVersion(errors.lines()).empty());
  EXPECT_EQ(x->getSize(), 12);
  EXPECT_TRUE(x->getTrailerDict()->isDict("XRef"));
  EXPECT_EQ(x->getRootNum(), 1);
  // Object 3 (the font) is the third object of object stream 10.
  EXPECT_TRUE(x->getEntry(3).compressed);
  EXPECT_EQ(x->getEntry(3).offset, 10);
  EXPECT_EQ(x->getEntry(3).gen, 2);
  EXPECT_FALSE(x->getEntry(5).compressed);
  EXPECT_TRUE(x->getEntry(5).used);
  EXPECT_FALSE(x->getEntry(0).used);
  EXPECT_EQ(x.fetched(3),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  // A compressed object has generation 0.
  EXPECT_EQ(x.fetched(3, 2), "null");
  Object cat;
  EXPECT_TRUE(x->getCatalog(&cat)->isDict("Catalog"));
  cat.free();
  EXPECT_TRUE(withoutVersion(errors.lines()).empty());
}

// With a first field width of 0 no type is stored, and each entry counts as type 1, an
// uncompressed object. Entries 10 and 12 show two unusable offsets, -1 and 0; the file's start
// cannot hold an object, so fetching 12 gives null. The highest number, 12, makes the size 13.
TEST(XRefStream, FirstWidthZeroMeansTypeOneAndIndexHasSubsections) {
  ErrorCapture errors;
  OpenedXRef x(xrefFixture("direct-first-width-0.pdf"));
  ASSERT_TRUE(x->isOk());
  EXPECT_EQ(x->getSize(), 13);
  for (int num = 1; num <= 7; ++num) {
    EXPECT_TRUE(x->getEntry(num).used) << num;
    EXPECT_FALSE(x->getEntry(num).compressed) << num;
  }
  EXPECT_EQ(x->getEntry(10).offset, -1);
  EXPECT_EQ(x->getEntry(12).offset, 0);
  EXPECT_EQ(x.fetched(12), "null");
  EXPECT_EQ(x.fetched(2), "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>");
  EXPECT_TRUE(withoutVersion(errors.lines()).empty());
}

// The trailer is the classic one, not a stream's dictionary, yet entry 1 is compressed. A classic
// table cannot express that, so the entry must have come from the stream. Entry 0 stays free.
TEST(XRefStream, HybridFileFillsFreeEntriesFromXRefStm) {
  ErrorCapture errors;
  OpenedXRef x(xrefFixture("hybrid.pdf"));
  ASSERT_TRUE(x->isOk());
  EXPECT_TRUE(withoutVersion(errors.lines()).empty());
  EXPECT_FALSE(x->getTrailerDict()->isDict("XRef"));
  EXPECT_TRUE(x->getEntry(1).compressed);
  EXPECT_FALSE(x->getEntry(5).compressed);
  EXPECT_FALSE(x->getEntry(0).used);
  EXPECT_EQ(x.fetched(2), "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>");
}

// Entry 4 must name object stream 20, the newer one, while page 6 still shows its original
// contents, so the update replaces one object without disturbing the rest.
TEST(XRefStream, UpdateReplacesACompressedObjectWithOneOfANewerObjectStream) {
  for (const char *name : {"update-stream.pdf", "update-mixed.pdf"}) {
    ErrorCapture errors;
    OpenedXRef x(xrefFixture(name));
    ASSERT_TRUE(x->isOk()) << name;
    EXPECT_TRUE(withoutVersion(errors.lines()).empty()) << name;
    EXPECT_TRUE(x->getEntry(4).compressed) << name;
    EXPECT_EQ(x->getEntry(4).offset, 20) << name;
    EXPECT_NE(x.fetched(4).find("/Contents 21 0 R"), std::string::npos) << name;
    EXPECT_NE(x.fetched(6).find("/Contents 7 0 R"), std::string::npos) << name;
  }
}

// The file ends inside its cross-reference stream, hence the missing endstream message after the
// damage message. The stream's dictionary still serves as trailer, and entry 2 is compressed
// because the rebuild looks into object streams too.
TEST(XRefStream, RebuildTakesTheStreamDictionaryAsTrailer) {
  ErrorCapture errors;
  OpenedXRef x(xrefFixture("cut-in-xref-stream.pdf"));
  ASSERT_TRUE(x->isOk());
  EXPECT_EQ(withoutVersion(errors.lines()),
            (std::vector<std::string>{damagedMsg, "Error: Missing 'endstream'"}));
  EXPECT_TRUE(x->getTrailerDict()->isDict("XRef"));
  EXPECT_TRUE(x->getEntry(2).compressed);
  EXPECT_EQ(x.fetched(2), "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>");
}

// The bad Size is reported before the damage message, as it is what triggers the rebuild. The
// rebuilt size is 256, a single growth step, and owes nothing to the declared value.
TEST(XRefStream, AbsurdSizeLeadsToABoundedRebuild) {
  ErrorCapture errors;
  OpenedXRef x(xrefFixture("huge-size.pdf"));
  ASSERT_TRUE(x->isOk());
  EXPECT_EQ(withoutVersion(errors.lines()),
            (std::vector<std::string>{"Error (705): Cross-reference stream has a bad Size", damagedMsg}));
  EXPECT_EQ(x->getSize(), 256);
}

// ---- The rebuild of damaged files with object streams ----

// Object stream num with the objects (number, text) in this order, without
// a filter, or through ASCIIHexDecode with one illegal character at the end
// (reported once each time the stream is decoded).
static void addObjStm(PdfBuilder &b, int num, const std::vector<std::pair<int, std::string>> &objs,
                      bool hexWithReport = false) {
  // The header lists number and offset pairs, with offsets counted from the start of the body. For
  // objects 4 "(new four)", 5 "[5 0 R]" and 10, the first text takes 11 bytes with its newline and
  // the second 8, so the header is "4 0 5 11 10 19 ", /N is 3 and /First is 15.
  std::string header, body;
  for (const auto &o : objs) {
    header += std::to_string(o.first) + " " + std::to_string(body.size()) + " ";
    body += o.second + "\n";
  }
  std::string data = header + body;
  std::string entries = "/Type /ObjStm /N " + std::to_string(objs.size()) + " /First " +
                        std::to_string(header.size());
  if (hexWithReport) {
    static const char hex[] = "0123456789abcdef";
    // The loop variable is unsigned so that a byte above 127 cannot give a negative index into
    // hex.
    std::string h;
    for (unsigned char c : data) {
      h += hex[c >> 4];
      h += hex[c & 15];
    }
    // The illegal 'z' follows the last complete digit pair, so the objects themselves decode
    // intact and the report serves purely as a decode counter.
    data = h + "z0>";
    entries += " /Filter /ASCIIHexDecode";
  }
  b.addStream(num, entries, data);
}

// Object 4 exists plainly before the stream and again inside it, and the later copy wins. The
// stream also lists number 10, its own; taking that entry would make reading the stream depend on
// the stream itself, so entry 10 must keep pointing at the plain object.
TEST(XRef, RebuildRegistersTheObjectsOfObjectStreams) {
  PdfBuilder b = baseDocument();
  b.addObject(4, "(old four)");
  addObjStm(b, 10, {{4, "(new four)"}, {5, "[5 0 R]"}, {10, "(the stream itself)"}});
  b.addObject(6, "(six)").setStartxref(0);
  ErrorCapture errors;
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  EXPECT_EQ(errors.lines(), std::vector<std::string>{damagedMsg});
  // Later in the file wins over an earlier plain copy.
  EXPECT_EQ(x.fetched(4), "(new four)");
  EXPECT_EQ(x.fetched(5), "[5 0 R]");
  EXPECT_EQ(x.fetched(6), "(six)");
  // An object stream is never inside an object stream, not even its own.
  EXPECT_FALSE(x->getEntry(10).compressed);
}

// Position in the file decides, not the object number: in the first file 8 follows the stream that
// holds 9, so 8 wins. In the second the stream comes last, and its catalog 11 beats the plain 8.
TEST(XRef, RebuildWithoutRootTakesTheNewestCatalog) {
  PdfBuilder b = baseDocument();
  b.addObject(7, "<< /Type /Catalog /Pages 2 0 R /Which /Newer >>");
  addObjStm(b, 10, {{9, "<< /Type /Catalog /Pages 2 0 R /Which /Compressed >>"}});
  b.addObject(8, "<< /Type /Catalog /Pages 2 0 R /Which /Newest >>").omitTrailer();
  ErrorCapture errors;
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  EXPECT_EQ(errors.lines(), std::vector<std::string>{damagedMsg});
  EXPECT_EQ(x->getRootNum(), 8);

  // Newest in the file: here the compressed one.
  PdfBuilder c = baseDocument();
  c.addObject(8, "<< /Type /Catalog /Pages 2 0 R >>");
  addObjStm(c, 10, {{9, "(nine)"}, {11, "<< /Type /Catalog /Pages 2 0 R >>"}});
  c.omitTrailer();
  OpenedXRef y(c.build());
  ASSERT_TRUE(y->isOk());
  EXPECT_EQ(y->getRootNum(), 11);
}

TEST(XRef, DecodedObjectStreamsAreKeptForTheFewMostRecentlyUsed) {
  PdfBuilder b = baseDocument();
  // Object stream 10 holds objects 20 and 21; streams 11 to 14 hold one object each, 22 to 25. The
  // hexadecimal form makes each decoding leave one message that can be counted.
  addObjStm(b, 10, {{20, "(twenty)"}, {21, "(twenty-one)"}}, true);
  for (int i = 1; i <= 4; ++i) {
    addObjStm(b, 10 + i, {{21 + i, "(" + std::to_string(21 + i) + ")"}}, true);
  }
  b.setStartxref(0);
  ErrorCapture errors;
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  auto decodes = [&errors]() {
    int n = 0;
    for (const std::string &line : errors.lines()) {
      n += line.find("Illegal character") != std::string::npos;
    }
    return n;
  };
  // The rebuild decodes object streams on its own, so later counts are taken relative to this one.
  int atOpen = decodes();
  EXPECT_EQ(x.fetched(20), "(twenty)");
  EXPECT_EQ(x.fetched(21), "(twenty-one)");
  EXPECT_EQ(x.fetched(20), "(twenty)");
  EXPECT_EQ(decodes(), atOpen + 1);
  for (int num = 22; num <= 24; ++num) {
    EXPECT_EQ(x.fetched(num), "(" + std::to_string(num) + ")");
  }
  EXPECT_EQ(decodes(), atOpen + 4);
  // Besides being served without decoding, this use makes stream 10 the most recent of the four
  // kept, leaving 11 as the oldest. That is why stream 14 pushes out 11, why 20 is then still free
  // of charge, and why 22 costs a sixth decoding.
  EXPECT_EQ(x.fetched(21), "(twenty-one)");
  EXPECT_EQ(decodes(), atOpen + 4);
  // A fifth stream replaces the least recently used one (object stream 11).
  EXPECT_EQ(x.fetched(25), "(25)");
  EXPECT_EQ(decodes(), atOpen + 5);
  EXPECT_EQ(x.fetched(20), "(twenty)");
  EXPECT_EQ(decodes(), atOpen + 5);
  EXPECT_EQ(x.fetched(22), "(22)");
  EXPECT_EQ(decodes(), atOpen + 6);
}

// ---- Bounds on one fetch ----

TEST(XRef, StreamWhoseLengthRefersToItselfIsReportedOnce) {
  PdfBuilder b = baseDocument();
  b.addStreamWithLength(4, "4 0 R", "", "abc");
  ErrorCapture errors;
  OpenedXRef x(b.build());
  Object obj;
  EXPECT_TRUE(x->fetch(4, 0, &obj)->isError());
  obj.free();
  EXPECT_EQ(errors.lines().size(), 1u);
}

// Each of objects 10 to 17 holds twelve streams whose Length refers to the
// next object; reading object 10 would parse 12^7 objects.
TEST(XRef, LengthsThatFanOutAreBoundedPerFetch) {
  // Objects 11 to 17 are arrays and so unusable as lengths; just the streams in 17 refer to a real
  // number, object 18, whose value 2 covers "x" and its newline.
  PdfBuilder b = baseDocument();
  for (int num = 10; num <= 17; ++num) {
    std::string body = "[";
    for (int i = 0; i < 12; ++i) {
      body += "<< /Length " + std::to_string(num + 1) + " 0 R >>\nstream\nx\nendstream\n";
    }
    b.addObject(num, body + "]");
  }
  b.addObject(18, "2");
  ErrorCapture errors;
  OpenedXRef x(b.build());
  ASSERT_TRUE(x->isOk());
  Object obj;
  x->fetch(10, 0, &obj);
  EXPECT_TRUE(obj.isArray());
  obj.free();
  std::vector<std::string> lines = errors.lines();
  int bounded = 0;
  for (const std::string &line : lines) {
    // The comparison adds 1 or 0, so this counts exact matches. The notice must appear once per
    // outer fetch, not once for each reference refused after the limit.
    bounded += line == "Error: Too many objects fetched to read object 10; the rest read as null";
  }
  EXPECT_EQ(bounded, 1);
  // At most 65 objects parsed, each reporting its twelve bad Lengths.
  EXPECT_LE(lines.size(), 65u * 12 + 1);
  // The next fetch has its own allowance.
  EXPECT_EQ(x.fetched(18), "2");
  EXPECT_EQ(x.fetched(3), "(three)");
}
