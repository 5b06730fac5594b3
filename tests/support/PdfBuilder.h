// PdfBuilder: writes PDF files for tests from readable source. The caller
// gives the objects as text; the builder lays out the header, the body, the
// cross-reference table with computed offsets, the trailer and startxref.
// Broken files are made by switching single parts off or giving them wrong
// values, and by raw bytes wherever needed.
//
//   PdfBuilder b;
//   b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>")
//    .addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
//    .addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>")
//    .addStream(4, "", "BT /F1 12 Tf (Hi) Tj ET");
//   std::string pdf = b.build();          // or: TempFile f = b.writeTemp();
//
// Layout: junk, header line, body items in the order added, then per
// section the xref table ("xref", subsections, 20-byte entries), "trailer"
// with << /Size /Root [/Prev] extra >>, "startxref", the offset, "%%EOF".
// The first section lists 0..max with gaps as free entries; an update
// section (beginUpdate) lists only its own objects.
#ifndef TESTS_SUPPORT_PDFBUILDER_H
#define TESTS_SUPPORT_PDFBUILDER_H

#include <map>
#include <string>
#include <vector>

#include "support/TempFile.h"

class PdfBuilder {
public:
  PdfBuilder();

  // A ready document: catalog 1, page tree 2, font 3 (Helvetica, resource
  // name F1), then per entry of contents a page (4, 6, ...) of 612 x 792
  // with its unfiltered content stream (5, 7, ...). More objects can be
  // added from number 4 + 2 * contents.size() on.
  static PdfBuilder simpleDocument(const std::vector<std::string> &contents);

  // ---- File start ----
  // The first line, default "%PDF-1.3"; an empty line writes no header.
  PdfBuilder &setHeader(const std::string &line);
  // Bytes written before the header line (the offsets count them).
  PdfBuilder &setJunkBeforeHeader(const std::string &bytes);

  // ---- Body of the current section ----
  // "num gen obj\n" body "\nendobj\n".
  PdfBuilder &addObject(int num, const std::string &body, int gen = 0);
  // A stream object: "<< /Length n entries >>\nstream\n" data
  // "\nendstream"; n is data's size. entries may be empty.
  PdfBuilder &addStream(int num, const std::string &entries, const std::string &data, int gen = 0);
  // The same with the /Length value written as given ("999", "9 0 R").
  PdfBuilder &addStreamWithLength(int num, const std::string &lengthText, const std::string &entries,
                                  const std::string &data, int gen = 0);
  // Raw bytes at this point of the body.
  PdfBuilder &addRaw(const std::string &bytes);

  // ---- Cross-reference and trailer of the current section ----
  // Writes offset into num's entry instead of its real offset (an entry is
  // made even if num was never added).
  PdfBuilder &setOffset(int num, long offset);
  // Writes a free entry ("f") for num.
  PdfBuilder &setFree(int num, int gen = 0);
  // Writes text instead of the computed table (from "xref" up to, not
  // including, "trailer").
  PdfBuilder &setXrefText(const std::string &text);
  // The two bytes that end every entry, default " \n".
  PdfBuilder &setEntryEnd(const std::string &twoBytes);
  PdfBuilder &omitXref();
  PdfBuilder &omitTrailer();
  // Written instead of the whole trailer dictionary "<< ... >>".
  PdfBuilder &setTrailerText(const std::string &text);
  // Extra trailer entries, e.g. "/Info 5 0 R" or "/Encrypt 6 0 R".
  PdfBuilder &setTrailerExtra(const std::string &entries);
  // /Root num gen R (default 1 0); num <= 0 leaves /Root out.
  PdfBuilder &setRoot(int num, int gen = 0);
  // /Size value (default: highest object number so far + 1); < 0 leaves it out.
  PdfBuilder &setSize(int size);
  // /Prev value of an update section (default: the previous table's offset);
  // < 0 leaves it out.
  PdfBuilder &setPrev(long prev);
  // The value after "startxref" (default: this section's "xref" offset).
  PdfBuilder &setStartxref(long value);
  PdfBuilder &omitStartxref();
  PdfBuilder &omitEOFMarker();

  // ---- Incremental update ----
  // Starts a new section; later calls above apply to it.
  PdfBuilder &beginUpdate();

  // ---- File end ----
  // Raw bytes after everything else.
  PdfBuilder &appendRaw(const std::string &bytes);

  // ---- Output ----
  std::string build();
  TempFile writeTemp(const std::string &suffix = ".pdf");
  bool writeTo(const std::string &path);

  // ---- After build() ----
  // Real offset of "num gen obj" (its latest copy); -1 if absent.
  long offsetOf(int num) const;
  // Real offset of section's "xref" keyword (-1: the last section); where
  // the table is omitted, the offset of what stands there instead.
  long xrefOffset(int section = -1) const;

private:
  struct Item {
    bool isObject;
    int num, gen;
    std::string text;  // whole object text, or raw bytes
  };
  struct Entry {
    long offset = 0;
    int gen = 0;
    bool inUse = false;
  };
  struct Section {
    std::vector<Item> items;
    std::map<int, long> offsetOverride;
    std::map<int, int> freeEntries;
    bool haveXrefText = false;
    std::string xrefText;
    bool omitXref = false, omitTrailer = false, omitStartxref = false, omitEOF = false;
    bool haveTrailerText = false;
    std::string trailerText;
    std::string trailerExtra;
    int rootNum = 1, rootGen = 0;
    bool haveSize = false;
    int size = 0;
    bool havePrev = false;
    long prev = 0;
    bool haveStartxref = false;
    long startxref = 0;
  };

  Section &cur() { return sections.back(); }

  std::string header = "%PDF-1.3";
  std::string junk;
  std::string entryEnd = " \n";
  std::string tail;
  std::vector<Section> sections;

  std::map<int, long> realOffsets;
  std::vector<long> xrefOffsets;
};

#endif
