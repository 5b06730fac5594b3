/*
 * Assembles the text of a PDF from sections, one for the original file and one for each
 * incremental update. The setters mostly record objects, overrides and omissions for the current
 * section, and build() writes it all in one pass, noting byte offsets as the output grows. Table
 * entries therefore match real positions unless a test overrides them. offsetOf() and xrefOffset()
 * answer from the latest build(), so call that first.
 */
#include "support/PdfBuilder.h"

#include <cstdio>

PdfBuilder::PdfBuilder() { sections.emplace_back(); }

PdfBuilder PdfBuilder::simpleDocument(const std::vector<std::string> &contents) {
  PdfBuilder b;
  std::string kids;
  for (size_t i = 0; i < contents.size(); ++i) {
    // Page i is object 4 + 2i and its content stream the number after it: two contents give pages
    // 4 and 6, streams 5 and 7.
    kids += (i ? " " : "") + std::to_string(4 + 2 * i) + " 0 R";
  }
  b.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.addObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) +
                     " >>");
  b.addObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (size_t i = 0; i < contents.size(); ++i) {
    int page = (int)(4 + 2 * i);
    b.addObject(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]"
                      " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(page + 1) + " 0 R >>");
    b.addStream(page + 1, "", contents[i]);
  }
  return b;
}

PdfBuilder &PdfBuilder::setHeader(const std::string &line) {
  header = line;
  return *this;
}

PdfBuilder &PdfBuilder::setJunkBeforeHeader(const std::string &bytes) {
  junk = bytes;
  return *this;
}

PdfBuilder &PdfBuilder::addObject(int num, const std::string &body, int gen) {
  std::string text = std::to_string(num) + " " + std::to_string(gen) + " obj\n" + body + "\nendobj\n";
  cur().items.push_back({true, num, gen, text});
  return *this;
}

PdfBuilder &PdfBuilder::addStream(int num, const std::string &entries, const std::string &data, int gen) {
  // The length covers data alone, not the newline that is added before endstream.
  return addStreamWithLength(num, std::to_string(data.size()), entries, data, gen);
}

PdfBuilder &PdfBuilder::addStreamWithLength(int num, const std::string &lengthText,
                                            const std::string &entries, const std::string &data,
                                            int gen) {
  // lengthText goes in verbatim, so it can be a wrong number or a reference such as "9 0 R".
  std::string body = "<< /Length " + lengthText + (entries.empty() ? "" : " " + entries) +
                     " >>\nstream\n" + data + "\nendstream";
  return addObject(num, body, gen);
}

PdfBuilder &PdfBuilder::addRaw(const std::string &bytes) {
  // Marked as no object, so the bytes shift later offsets but get no table entry and do not affect
  // /Size.
  cur().items.push_back({false, 0, 0, bytes});
  return *this;
}

PdfBuilder &PdfBuilder::setOffset(int num, long offset) {
  cur().offsetOverride[num] = offset;
  return *this;
}

PdfBuilder &PdfBuilder::setFree(int num, int gen) {
  cur().freeEntries[num] = gen;
  return *this;
}

PdfBuilder &PdfBuilder::setXrefText(const std::string &text) {
  // The flag lets an empty text count as a replacement, distinct from no replacement at all.
  cur().haveXrefText = true;
  cur().xrefText = text;
  return *this;
}

PdfBuilder &PdfBuilder::setEntryEnd(const std::string &twoBytes) {
  // Kept for the whole builder, so it applies to the tables of all sections.
  entryEnd = twoBytes;
  return *this;
}

PdfBuilder &PdfBuilder::omitXref() {
  cur().omitXref = true;
  return *this;
}

PdfBuilder &PdfBuilder::omitTrailer() {
  cur().omitTrailer = true;
  return *this;
}

PdfBuilder &PdfBuilder::setTrailerText(const std::string &text) {
  cur().haveTrailerText = true;
  cur().trailerText = text;
  return *this;
}

PdfBuilder &PdfBuilder::setTrailerExtra(const std::string &entries) {
  cur().trailerExtra = entries;
  return *this;
}

PdfBuilder &PdfBuilder::setRoot(int num, int gen) {
  cur().rootNum = num;
  cur().rootGen = gen;
  return *this;
}

PdfBuilder &PdfBuilder::setSize(int size) {
  cur().haveSize = true;
  cur().size = size;
  return *this;
}

PdfBuilder &PdfBuilder::setPrev(long prev) {
  cur().havePrev = true;
  cur().prev = prev;
  return *this;
}

PdfBuilder &PdfBuilder::setStartxref(long value) {
  cur().haveStartxref = true;
  cur().startxref = value;
  return *this;
}

PdfBuilder &PdfBuilder::omitStartxref() {
  cur().omitStartxref = true;
  return *this;
}

PdfBuilder &PdfBuilder::omitEOFMarker() {
  cur().omitEOF = true;
  return *this;
}

PdfBuilder &PdfBuilder::beginUpdate() {
  // Only the root carries over; other overrides and omissions belong to the section they were set
  // in.
  Section next;
  next.rootNum = cur().rootNum;
  next.rootGen = cur().rootGen;
  sections.push_back(next);
  return *this;
}

PdfBuilder &PdfBuilder::appendRaw(const std::string &bytes) {
  // Written after the last section, even if beginUpdate() is called later.
  tail += bytes;
  return *this;
}

// The 18 characters formatted here plus a two-byte end make the fixed 20-byte entry; offset 15,
// generation 0, in use, gives "0000000015 00000 n".
static std::string entryLine(long offset, int gen, bool inUse, const std::string &end) {
  char buf[64];
  snprintf(buf, sizeof(buf), "%010ld %05d %c", offset, gen, inUse ? 'n' : 'f');
  return buf + end;
}

std::string PdfBuilder::build() {
  // Offsets count from the first byte of out, so junk before the header shifts them too.
  std::string out = junk;
  if (!header.empty()) {
    out += header + "\n";
  }
  // Cleared so that a repeated build() does not mix in positions from the previous one.
  realOffsets.clear();
  xrefOffsets.clear();
  // Runs across sections, so an update's default /Size also covers objects from earlier ones.
  int maxNum = 0;
  for (size_t si = 0; si < sections.size(); ++si) {
    Section &sec = sections[si];
    bool first = si == 0;
    std::map<int, Entry> entries;
    for (const Item &item : sec.items) {
      if (item.isObject) {
        // A number added twice is written twice, but the later copy's offset replaces the earlier
        // one.
        realOffsets[item.num] = (long)out.size();
        entries[item.num] = {(long)out.size(), item.gen, true};
        if (item.num > maxNum) {
          maxNum = item.num;
        }
      }
      out += item.text;
    }
    // Overrides come after the real offsets so that they win, and can create entries for objects
    // never written.
    for (const auto &o : sec.offsetOverride) {
      Entry &e = entries[o.first];
      e.offset = o.second;
      e.inUse = true;
      if (o.first > maxNum) {
        maxNum = o.first;
      }
    }
    // Applied last, so setFree() beats both an added object and setOffset() for the same number.
    for (const auto &f : sec.freeEntries) {
      entries[f.first] = {0, f.second, false};
    }
    // Entry 0 heads the free list with generation 65535, unless the test supplied its own.
    if (first && !entries.count(0)) {
      entries[0] = {0, 65535, false};
    }

    long xrefPos = (long)out.size();
    // Recorded even when the table is replaced or left out, so startxref and a later /Prev still
    // have a position.
    xrefOffsets.push_back(xrefPos);
    if (sec.haveXrefText) {
      out += sec.xrefText;
    } else if (!sec.omitXref) {
      out += "xref\n";
      if (first) {
        // One subsection from 0: numbers never added are free.
        int last = entries.empty() ? 0 : entries.rbegin()->first;
        // Objects 1 and 3 give "0 4", with entry 2 written as free.
        out += "0 " + std::to_string(last + 1) + "\n";
        for (int n = 0; n <= last; ++n) {
          auto it = entries.find(n);
          out += it == entries.end() ? entryLine(0, 0, false, entryEnd)
                                     : entryLine(it->second.offset, it->second.gen, it->second.inUse,
                                                 entryEnd);
        }
      } else {
        // One subsection per run of consecutive numbers.
        for (auto it = entries.begin(); it != entries.end();) {
          auto runEnd = it;
          int count = 0;
          // Entries 4, 5 and 9 give the headers "4 2" and "9 1".
          while (runEnd != entries.end() && runEnd->first == it->first + count) {
            ++runEnd;
            ++count;
          }
          out += std::to_string(it->first) + " " + std::to_string(count) + "\n";
          // Moves it up to runEnd, which is also how the outer loop advances.
          for (; it != runEnd; ++it) {
            out += entryLine(it->second.offset, it->second.gen, it->second.inUse, entryEnd);
          }
        }
      }
    }
    if (!sec.omitTrailer) {
      out += "trailer\n";
      if (sec.haveTrailerText) {
        out += sec.trailerText;
      } else {
        std::string dict = "<<";
        // With 5 as the highest number the default is 6; a negative setSize() value drops the key.
        int size = sec.haveSize ? sec.size : maxNum + 1;
        if (size >= 0) {
          dict += " /Size " + std::to_string(size);
        }
        if (sec.rootNum > 0) {
          dict += " /Root " + std::to_string(sec.rootNum) + " " + std::to_string(sec.rootGen) + " R";
        }
        if (!first) {
          // By default this links to the section just before; a negative setPrev() value leaves
          // the key out.
          long prev = sec.havePrev ? sec.prev : xrefOffsets[si - 1];
          if (prev >= 0) {
            dict += " /Prev " + std::to_string(prev);
          }
        }
        if (!sec.trailerExtra.empty()) {
          dict += " " + sec.trailerExtra;
        }
        out += dict + " >>";
      }
      out += "\n";
    }
    if (!sec.omitStartxref) {
      out += "startxref\n" + std::to_string(sec.haveStartxref ? sec.startxref : xrefPos) + "\n";
    }
    if (!sec.omitEOF) {
      out += "%%EOF\n";
    }
  }
  out += tail;
  return out;
}

TempFile PdfBuilder::writeTemp(const std::string &suffix) { return TempFile(build(), suffix); }

bool PdfBuilder::writeTo(const std::string &path) { return writeFile(path, build()); }

long PdfBuilder::offsetOf(int num) const {
  auto it = realOffsets.find(num);
  // Gives the position where the object was really written, whatever setOffset() put in the table.
  return it == realOffsets.end() ? -1 : it->second;
}

long PdfBuilder::xrefOffset(int section) const {
  if (xrefOffsets.empty()) {
    return -1;
  }
  // A section number out of range, such as -1, selects the last section.
  if (section < 0 || section >= (int)xrefOffsets.size()) {
    return xrefOffsets.back();
  }
  return xrefOffsets[section];
}
