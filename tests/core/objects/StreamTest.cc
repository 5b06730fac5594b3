/*
 * Tests the stream classes from plain byte sources up to chains of filters. Contents are written
 * to a temporary file or held in memory, read back through a stream, and compared as bytes,
 * positions and reported messages. Several streams can share one FILE, so the tests also fix when
 * they may be mixed: without a cache an inner stream is finished and deleted before the outer one
 * goes on, while with a cache attached they are read in turns. The last part encodes sample data
 * for several filters and checks that bulk reads match single-byte reads.
 */
#include "Stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "Error.h"
#include "Lexer.h"
#include "Parser.h"
#include "support/ErrorCapture.h"
#include "support/LzwEncoder.h"
#include "support/MemStream.h"
#include "support/PdfObjects.h"
#include "support/TempFile.h"

// A temporary file opened for reading, closed at the end of the test.
class OpenFile {
public:
  explicit OpenFile(const std::string &contents) : file(contents), f(fopen(file.c_str(), "rb")) {}
  ~OpenFile() { fclose(f); }
  FILE *get() const { return f; }
  // A new FileStream over the file, with a null dictionary.
  FileStream *stream(int start = 0, int length = -1) const {
    // The caller owns the returned stream and deletes it while this OpenFile still holds the file
    // open.
    Object none;
    none.initNull();
    return new FileStream(f, start, length, &none);
  }

private:
  // Must stay declared before f: members are initialized in this order, and fopen() needs the file
  // to exist. On destruction f is closed first, then the TempFile goes.
  TempFile file;
  FILE *f;
};

// The byte at offset i is the last decimal digit of i, so an expected byte can be read off its
// position: offset 597 holds '7'.
static std::string digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += (char)('0' + i % 10);
  }
  return s;
}

TEST(Stream, GetLineEndsAtCrLfCrOrLf) {
  // CR LF counts as one line end, two LFs in a row give an empty line, and the last line is
  // returned although nothing ends it.
  MemStream str("abc\r\ndef\rg\n\nh");
  char buf[16];
  std::vector<std::string> lines;
  while (str.getLine(buf, sizeof(buf))) {
    lines.push_back(buf);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"abc", "def", "g", "", "h"}));
}

TEST(Stream, GetLineSplitsLongLines) {
  MemStream str("abcdefg\n");
  // Room for three characters and the terminating zero, so a longer line comes back in pieces; the
  // rest "g" still ends at the LF without an extra empty line.
  char buf[4];
  std::vector<std::string> lines;
  while (str.getLine(buf, sizeof(buf))) {
    lines.push_back(buf);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"abc", "def", "g"}));
}

TEST(Stream, DefaultOperationsReportInternalMessages) {
  ErrorCapture errors;
  MemStream str("x");
  EXPECT_EQ(str.getRawChar(), EOF);
  // On a stream that is not a FileStream this reports a message and leaves the position alone, so
  // 'x' can still be read.
  str.setPos(5);
  EXPECT_EQ(str.getChar(), 'x');
  EXPECT_EQ(errors.lines(), (std::vector<std::string>{
                                "Error: Internal: called getRawChar() on non-predictor stream",
                                "Error: Internal: called setPos() on non-FileStream"}));
}

TEST(FileStream, RangeDeliversExactlyLengthBytes) {
  OpenFile file(digits(2000));
  FileStream *str = file.stream(1000, 10);
  str->reset();
  // Passing false makes decodeAll() go on from the current position instead of resetting the
  // stream first.
  EXPECT_EQ(decodeAll(str, false), "0123456789");
  EXPECT_EQ(str->getChar(), EOF);
  EXPECT_EQ(str->getPos(), 1010);
  delete str;
}

TEST(FileStream, RangeAcrossSeveralBuffers) {
  std::string data = digits(1500);
  OpenFile file(data);
  // The range starts at an uneven offset and is long enough to need refilling; the second stream
  // has no length and runs to the end of the file.
  FileStream *str = file.stream(3, 700);
  EXPECT_EQ(decodeAll(str), data.substr(3, 700));
  delete str;
  str = file.stream(1400);
  EXPECT_EQ(decodeAll(str), data.substr(1400));
  delete str;
}

TEST(FileStream, SetPosFromEndIsClampedToStart) {
  OpenFile file(digits(600));
  FileStream *str = file.stream();
  // A negative position counts back from the end. 600 - 1024 lies before the file and becomes 0,
  // while -3 gives 597.
  str->setPos(-1024);
  EXPECT_EQ(str->getPos(), 0);
  EXPECT_EQ(str->getChar(), '0');
  str->setPos(-3);
  EXPECT_EQ(str->getPos(), 597);
  EXPECT_EQ(str->getChar(), '7');
  str->setPos(10);
  EXPECT_EQ(str->getChar(), '0');
  EXPECT_EQ(str->getPos(), 11);
  delete str;
}

TEST(FileStream, NestedStreamRestoresSharedFilePosition) {
  std::string data = digits(5000);
  OpenFile file(data);
  // Both streams move the same FILE position. The inner one must put it back by the time it is
  // deleted, or the outer one would go on from around offset 4500 instead of its own place.
  FileStream *outer = file.stream(0, 4000);
  outer->reset();
  std::string got;
  for (int i = 0; i < 300; ++i) {
    got += (char)outer->getChar();
  }
  // An inner stream is reset, read and deleted in the middle.
  FileStream *inner = file.stream(4500, 20);
  EXPECT_EQ(decodeAll(inner), data.substr(4500, 20));
  delete inner;
  got += decodeAll(outer, false);
  EXPECT_EQ(got, data.substr(0, 4000));
  delete outer;
}

struct HeaderCase {
  const char *name;
  std::string contents;
  bool ok;
  int start;
  std::vector<std::string> errors;
};

// Makes a file longer than the 1024 bytes that the header check reads, which is why padded cases
// report position 1024 and the short ones their own size, 8 or 5. It has to be defined before
// headerCases, which copies it during static initialization.
static const std::string pad(1100, ' ');

// A header is found up to offset 1018 and missed at 1019. Junk before it moves the stream's start
// to the header, as with 100 in JunkBeforeHeader. Versions up to 1.7001 pass, while 1.7002 is
// reported. A failed check leaves the start at 0 and gives one message.
static const HeaderCase headerCases[] = {
    {"Version13", "%PDF-1.3\n" + pad, true, 0, {}},
    {"Version13001", "%PDF-1.3001\n" + pad, true, 0, {}},
    {"Version12", "%PDF-1.2\r" + pad, true, 0, {}},
    {"JunkBeforeHeader", std::string(100, 'j') + "%PDF-1.2\n" + pad, true, 100, {}},
    {"HeaderAtLastOffset", std::string(1018, 'j') + "%PDF-1.2\n", true, 1018, {}},
    {"HeaderPastLastOffset", std::string(1019, 'j') + "%PDF-1.2\n", false, 0,
     {"Error: May not be a PDF file (continuing anyway)"}},
    {"Version14", "%PDF-1.4\n" + pad, true, 0, {}},
    {"Version17", "%PDF-1.7\n" + pad, true, 0, {}},
    {"Version17001", "%PDF-1.7001\n" + pad, true, 0, {}},
    {"Version17002", "%PDF-1.7002\n" + pad, false, 0,
     {"Error (1024): PDF version 1.7002 -- vellix supports version 1.7 (continuing anyway)"}},
    {"Version20", "%PDF-2.0\n" + pad, false, 0,
     {"Error (1024): PDF version 2.0 -- vellix supports version 1.7 (continuing anyway)"}},
    {"VersionWithoutLeadingDigit", "%PDF-.9\n" + pad, false, 0,
     {"Error (1024): PDF version .9 -- vellix supports version 1.7 (continuing anyway)"}},
    {"VersionMissing", "%PDF-\n" + pad, false, 0,
     {"Error (1024): PDF version  -- vellix supports version 1.7 (continuing anyway)"}},
    {"ShortFileVersion", "%PDF-1.8", false, 0,
     {"Error (8): PDF version 1.8 -- vellix supports version 1.7 (continuing anyway)"}},
    {"HeaderAtEndOfShortFile", "%PDF-", false, 0,
     {"Error (5): PDF version  -- vellix supports version 1.7 (continuing anyway)"}},
    {"NoHeader", "%PDF1.3\n" + pad, false, 0, {"Error: May not be a PDF file (continuing anyway)"}},
    {"EmptyFile", "", false, 0, {"Error: May not be a PDF file (continuing anyway)"}},
};

class FileStreamHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(FileStreamHeader, Checks) {
  const HeaderCase &c = GetParam();
  ErrorCapture errors;
  OpenFile file(c.contents);
  FileStream *str = file.stream();
  EXPECT_EQ((bool)str->checkHeader(), c.ok);
  EXPECT_EQ(str->getStart(), c.start);
  EXPECT_EQ(errors.lines(), c.errors);
  delete str;
}

INSTANTIATE_TEST_SUITE_P(FileStream, FileStreamHeader, testing::ValuesIn(headerCases),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- Filter chains ----

struct FilterCase {
  const char *name;
  // Parsed as PDF source, so #20 in a name turns into a blank before the filter is looked up.
  std::string dict;
  std::string data;  // what the chain reads
  std::vector<std::string> errors;
};

// Two kinds of failure differ in what can still be read. An unknown or malformed filter name makes
// the whole chain deliver nothing, whereas a Filter value that is neither name nor array is
// reported and the data passes through undecoded. The short key F counts when Filter is absent; a
// Filter of the wrong type still hides it.
static const FilterCase filterCases[] = {
    {"NoFilter", "<< /Length 3 >>", "abc", {}},
    {"NullFilter", "<< /Filter null >>", "abc", {}},
    {"UnknownInArray", "<< /Filter [/AHx /Bogus /Fl] >>", "", {"Error (500): Unknown filter 'Bogus'"}},
    {"BadFilterName", "<< /Filter [/AHx 5] >>", "", {"Error (500): Bad filter name"}},
    {"FilterNotNameOrArray", "<< /Filter 7 >>", "abc", {"Error (500): Bad 'Filter' attribute in stream"}},
    {"TrailingBlankInName", "<< /Filter /FlateDecode#20 >>", "", {"Error (500): Unknown filter 'FlateDecode '"}},
    {"LowerCaseName", "<< /Filter /flatedecode >>", "", {"Error (500): Unknown filter 'flatedecode'"}},
    {"AbbreviatedKeyF", "<< /F /Bogus >>", "", {"Error (500): Unknown filter 'Bogus'"}},
    {"FilterWinsOverF", "<< /Filter 7 /F /Bogus >>", "abc", {"Error (500): Bad 'Filter' attribute in stream"}},
    {"EmptyArray", "<< /Filter [] >>", "abc", {}},
};

class StreamFilters : public testing::TestWithParam<FilterCase> {};

TEST_P(StreamFilters, Chain) {
  const FilterCase &c = GetParam();
  ErrorCapture errors;
  Stream *str = makeFilteredStream(c.dict, "abc");
  EXPECT_EQ(decodeAll(str), c.data);
  EXPECT_EQ(errors.lines(), c.errors);
  delete str;  // the whole chain, down to the MemStream
}

INSTANTIATE_TEST_SUITE_P(Stream, StreamFilters, testing::ValuesIn(filterCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(Stream, FilterNamesAndAbbreviationsAreKnown) {
  ErrorCapture errors;
  for (const char *name :
       {"ASCIIHexDecode", "AHx", "ASCII85Decode", "A85", "LZWDecode", "LZW", "RunLengthDecode",
        "RL", "CCITTFaxDecode", "CCF", "DCTDecode", "DCT", "FlateDecode", "Fl"}) {
    Object params;
    params.initNull();
    MemStream *base = new MemStream("x");
    Stream *str = base->makeFilter(name, base, &params);
    // A result other than base means that something was put on top of it. An unknown name would
    // also be reported, so the empty error list at the end is what shows that the names were
    // recognized.
    EXPECT_NE(str, base) << name;
    EXPECT_EQ(str->getBaseStream(), base) << name;
    delete str;
  }
  EXPECT_TRUE(errors.lines().empty());
}

TEST(Stream, FlateFilterIsFlateKindWithParametersOfAnyType) {
  ErrorCapture errors;
  // A real number for Predictor and a string for Columns have the wrong types, yet building the
  // filter must neither fail nor report anything. The second stream gives its parameters under the
  // short key DP.
  Stream *str = makeFilteredStream("<< /Filter [/Fl] /DecodeParms [<< /Predictor 1.0 /Columns (x) >>] >>", "");
  EXPECT_EQ(str->getKind(), filterFlate);
  delete str;
  str = makeFilteredStream("<< /Filter /FlateDecode /DP << /Colors 1 >> >>", "");
  EXPECT_EQ(str->getKind(), filterFlate);
  delete str;
  EXPECT_TRUE(errors.lines().empty());
}

TEST(Stream, EOFStreamAndSubStreamForwardToSource) {
  Object dict;
  dict.initDict();
  MemStream *base = new MemStream("abc", 70);
  EOFStream *eof = new EOFStream(base);
  EXPECT_EQ(eof->getKind(), filterOther);
  // EOF comes back although the source still holds "abc", while the position is the source's own
  // 70.
  EXPECT_EQ(eof->getChar(), EOF);
  EXPECT_EQ(eof->getPos(), 70);
  EXPECT_EQ(eof->getBaseStream(), base);
  EXPECT_EQ(eof->getPSFilter(""), nullptr);

  // On the stack, so the SubStream must not delete its source. One byte is taken first, which puts
  // the position at 11 and lets the check below notice a reset() that rewinds.
  MemStream content("xyz", 10);
  content.reset();
  content.getChar();
  SubStream sub(&content, &dict);
  EXPECT_EQ(sub.getKind(), filterNone);
  EXPECT_EQ(sub.getDict(), dict.getDict());
  EXPECT_EQ(sub.getBaseStream(), &sub);
  sub.reset();  // does not move its source
  EXPECT_EQ(sub.getPos(), 11);
  EXPECT_EQ(sub.getChar(), 'y');
  delete eof;
}

TEST(FileStream, StreamsOverACachedFileReadInTurns) {
  // More blocks than the cache keeps, ranges across block boundaries and
  // past the end, read a few bytes at a time in turns, each as if alone.
  std::string data;
  for (int i = 0; i < 100000; ++i) {
    // Without the i / 251 part the data would repeat every 256 bytes, and a block taken from the
    // wrong place could pass unnoticed. With it, offset 0 holds 0 and offset 4096 holds 16.
    data += (char)(i * 7 + i / 251);
  }
  OpenFile file(data);
  // Attached before the first stream is made and detached after the last is deleted, so the cache
  // covers every read in the test.
  FileStream::attachCache(file.get());
  struct Range {
    int start, length;  // length -1: to the end of the file
  };
  // The odd ones are 99000 with 5000, which is cut to 1000 bytes at the end of the file, 120000,
  // which starts past the end, and 12288 with length 0. The last two deliver nothing.
  const Range ranges[] = {{0, 300},      {4000, 200},  {4090, 20},    {99990, -1},
                          {50000, 30000}, {8191, 4098}, {99000, 5000}, {120000, 10},
                          {12288, 0},     {1, -1}};
  std::vector<FileStream *> streams;
  std::vector<std::string> got(std::size(ranges));
  for (const Range &r : ranges) {
    streams.push_back(file.stream(r.start, r.length));
    streams.back()->reset();
  }
  // Ends after a round in which no stream gave a byte. Streams that are already finished are asked
  // again each round and must keep returning EOF, or extra bytes would show up in got.
  for (bool more = true; more;) {
    more = false;
    for (size_t i = 0; i < streams.size(); ++i) {
      for (int k = 0; k < 97; ++k) {
        int c = streams[i]->getChar();
        if (c == EOF) {
          break;
        }
        got[i] += (char)c;
        more = true;
      }
    }
  }
  for (size_t i = 0; i < streams.size(); ++i) {
    const Range &r = ranges[i];
    // A start past the end is handled first because substr() would throw there. A length running
    // past the end needs no care, since substr() cuts it.
    std::string want = r.start >= (int)data.size() ? ""
                       : r.length < 0        ? data.substr(r.start)
                                             : data.substr(r.start, r.length);
    // Compared as a bool, so that a failure prints the range number and not up to 100000 binary
    // bytes.
    EXPECT_TRUE(got[i] == want) << "range " << i;
    EXPECT_EQ(streams[i]->getPos(), r.start + (int)want.size()) << "range " << i;
    delete streams[i];
  }
  // Positions from the end, as the cross-reference reader looks for them.
  FileStream *tail = file.stream();
  tail->setPos(-10);
  // Read without a reset, which would undo the setPos() and start from the beginning.
  EXPECT_EQ(decodeAll(tail, false), data.substr(data.size() - 10));
  delete tail;
  FileStream::detachCache(file.get());
}

// ---- read(dst, n): n calls of getChar() in one ----

static std::string deflated(const std::string &data) {
  // n goes in as the buffer size, large enough for the worst case, and comes back as the
  // compressed size, to which the string is then cut.
  uLongf n = compressBound((uLong)data.size());
  std::string z(n, '\0');
  compress2((Bytef *)&z[0], &n, (const Bytef *)data.data(), (uLong)data.size(), 6);
  z.resize(n);
  return z;
}

// Hexadecimal digits, a line end every 64 and an illegal digit every badEvery
// digits (none when 0).
static std::string hexEncoded(const std::string &data, size_t badEvery) {
  static const char hex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < data.size(); ++i) {
    unsigned char c = (unsigned char)data[i];
    // The illegal digit takes the place of a high digit, counted in data bytes: with 997 it hits
    // bytes 996, 1993 and so on. A decoder that skips it pairs the digits after it differently,
    // which is harmless here because two readers of the same input are compared.
    s += badEvery && i % badEvery == badEvery - 1 ? 'g' : hex[c >> 4];
    s += hex[c & 15];
    if (i % 32 == 31) {
      s += '\n';
    }
  }
  return s + ">";
}

static std::string a85Encoded(const std::string &data) {
  std::string s;
  for (size_t i = 0; i < data.size(); i += 4) {
    size_t k = data.size() - i < 4 ? data.size() - i : 4;
    Guint t = 0;
    for (size_t j = 0; j < 4; ++j) {
      t = (t << 8) | (j < k ? (unsigned char)data[i + j] : 0);
    }
    // The short form z stands for four zero bytes, so a shorter last group of zeros has to be
    // written out in digits.
    if (k == 4 && t == 0) {
      s += 'z';
      continue;
    }
    char g[5];
    // Digits come out lowest first and fill the group from its end. A last group of k bytes is
    // padded with zeros and keeps k + 1 digits: the single byte 0x41 becomes 0x41000000, whose
    // first two digits, 20 and 75, are written as "5l".
    for (int j = 4; j >= 0; --j) {
      g[j] = (char)('!' + t % 85);
      t /= 85;
    }
    s.append(g, k + 1);
  }
  return s + "~>";
}

// Literal runs of up to 128 bytes, and repeated runs where a byte repeats.
static std::string runLengthEncoded(const std::string &data) {
  std::string s;
  size_t i = 0;
  while (i < data.size()) {
    size_t r = 1;
    while (i + r < data.size() && r < 128 && data[i + r] == data[i]) {
      ++r;
    }
    // A run of 3 to 128 bytes gets a length byte of 254 down to 129, and a literal of 1 to 128
    // bytes gets 0 to 127. The end mark 128 therefore cannot appear as a length.
    if (r >= 3) {
      s += (char)(257 - r);
      s += data[i];
      i += r;
      continue;
    }
    // Takes the next 128 bytes without looking for runs inside them, so a repeat that starts
    // within a literal is copied as it is.
    size_t k = data.size() - i < 128 ? data.size() - i : 128;
    s += (char)(k - 1);
    s.append(data, i, k);
    i += k;
  }
  return s + "\x80";
}

// Text with runs in it, long enough to cross every buffer boundary.
static std::string readTestData() {
  std::string s;
  for (int i = 0; s.size() < 100000; ++i) {
    s += "BT /F1 12 Tf 72 " + std::to_string(700 - i % 600) + " Td (line " + std::to_string(i) +
         ") Tj ET\n";
    // The repeated byte changes with i, beginning with zeros at i = 0, so the sample also holds
    // bytes that are not text.
    if (i % 50 == 0) {
      s += std::string(300, (char)(i & 0xff));
    }
  }
  return s;
}

struct ReadCase {
  const char *name;
  const char *filter;  // the stream dictionary's Filter value, or null
  std::string encoded;
};

static std::vector<ReadCase> readCases() {
  std::string data = readTestData();
  // Rows of 7 bytes, each after the tag of the Up predictor.
  std::string rows;
  // Makes 1000 rows. The seven bytes are plain text and not real differences, which is enough
  // because the two ways of reading are compared with each other and not with the original.
  for (size_t i = 0; i + 7 <= 7000; i += 7) {
    rows += '\x02' + data.substr(i, 7);
  }
  return {
      {"File", nullptr, data},
      {"Flate", "/FlateDecode", deflated(data)},
      {"ASCIIHexWithIllegalDigits", "/ASCIIHexDecode", hexEncoded(data.substr(0, 20000), 997)},
      {"ASCII85", "/ASCII85Decode", a85Encoded(data)},
      {"RunLength", "/RunLengthDecode", runLengthEncoded(data)},
      {"FlateOverASCIIHexWithIllegalDigits", "[/ASCIIHexDecode /FlateDecode]",
       hexEncoded(deflated(data), 1499)},
      {"FlateWithPredictor", "/FlateDecode /DecodeParms << /Predictor 12 /Columns 7 >>",
       deflated(rows)},
      {"LZW", "/LZWDecode", lzwEncode(data)},
      {"LZWWithPredictor", "/LZWDecode /DecodeParms << /Predictor 12 /Columns 7 >>",
       lzwEncode(rows)},
  };
}

// What a reader sees: each byte, with the position and the message count
// after each call that took bytes.
struct ReadTrace {
  std::string bytes;
  std::vector<int> pos;       // after the call that ended at each point
  std::vector<long> messages; // likewise
};

TEST(Stream, ReadGivesWhatGetCharGives) {
  for (const ReadCase &c : readCases()) {
    SCOPED_TRACE(c.name);
    // A file each: streams over one file must not be read in turns.
    OpenFile fileOne(c.encoded), fileBulk(c.encoded);
    // Builds the file stream and its filters from the case and resets the result, so both readers
    // start from the same state. The range length is the encoded size.
    auto open = [&](const OpenFile &file) {
      Object dict;
      dict.initDict();
      if (c.filter) {
        Object obj;
        // The filter text is pasted in after the key, which lets a case add further entries such
        // as DecodeParms. The empty dictionary is freed before the parsed one takes its place.
        parseObj(std::string("<< /Filter ") + c.filter + " >>", &obj);
        dict.free();
        dict = obj;
      }
      Object none;
      none.initNull();
      Stream *str = new FileStream(file.get(), 0, (int)c.encoded.size(), &none);
      Stream *top = str->addFilters(&dict);
      dict.free();
      top->reset();
      return top;
    };
    // Chunk sizes, in turn; a lookChar() before every third chunk.
    static const int chunks[] = {1, 5, 700, 4096, 2, 70000, 300};
    ErrorCapture errors;
    Stream *one = open(fileOne);
    Stream *bulk = open(fileBulk);
    std::string bytesOne, bytesBulk;
    size_t step = 0;
    for (;;) {
      int n = chunks[step % 7];
      if (step % 3 == 0) {
        // Both streams are peeked, so they stay in step, and the following read has to deliver the
        // peeked byte first.
        ASSERT_EQ(bulk->lookChar(), one->lookChar());
      }
      // Counted after the peek, and for one reader at a time, because errCount is shared by both
      // streams.
      long before = errCount;
      std::string got(n, '\0');
      int k = bulk->read((Guchar *)&got[0], n);
      long bulkMessages = errCount - before;
      got.resize(k);
      before = errCount;
      std::string want;
      int ch;
      // The size is tested before getChar() is called; the other way round, one byte too many
      // would be taken and lost at the end of each full chunk.
      while ((int)want.size() < n && (ch = one->getChar()) != EOF) {
        want += (char)ch;
      }
      ASSERT_EQ(got, want) << "chunk " << step;
      EXPECT_EQ(bulk->getPos(), one->getPos()) << "chunk " << step;
      EXPECT_EQ(bulkMessages, errCount - before) << "chunk " << step;
      bytesBulk += got;
      // A short read means the end of the data. If the data ends exactly with a chunk, the next
      // round reads 0 bytes and stops here.
      if (k < n) {
        break;
      }
      ++step;
    }
    // Two streams that both deliver nothing would also agree, so a minimum amount of output is
    // required.
    EXPECT_GT(bytesBulk.size(), 1000u);
    EXPECT_EQ(bulk->getChar(), EOF);
    delete one;
    delete bulk;
  }
}
