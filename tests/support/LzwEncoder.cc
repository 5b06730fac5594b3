/*
 * Compresses bytes into variable-width LZW codes by longest match, and packs ready-made codes for
 * hand-written sequences. lzwEncode holds the string table, Emitter tracks the decoder's progress
 * to choose each code's width, and CodeWriter turns codes into bytes. Encoder and decoder tables
 * are counted separately, so both counts must restart together.
 */
#include "support/LzwEncoder.h"

#include <algorithm>
#include <unordered_map>

namespace {

class CodeWriter {
public:
  void put(int code, int width) {
    // Fewer than 8 bits remain between calls, and stale higher bits are masked off on output.
    // Putting 256 at width 9 writes 0x80 and keeps one zero bit.
    acc = (acc << width) | (unsigned)code;
    bits += width;
    while (bits >= 8) {
      out += (char)((acc >> (bits - 8)) & 0xff);
      bits -= 8;
    }
  }
  std::string finish() {
    if (bits > 0) {
      out += (char)((acc << (8 - bits)) & 0xff);
      bits = 0;
    }
    return out;
  }

private:
  unsigned long long acc = 0;
  int bits = 0;
  std::string out;
};

// The decoder's side: its next table entry, whether the next code is the
// first after a clear, and the width it reads the next code at.
class Emitter {
public:
  Emitter(CodeWriter &w, int early, bool implicitRestart)
      : w(w), early(early), implicitRestart(implicitRestart) {}
  void emit(int code) {
    if (implicitRestart && decoderTableFull()) {
      restart();
    }
    w.put(code, width);
    if (code == 256) {
      next = 258;
      first = true;
      width = 9;
      return;
    }
    if (first) {
      // The first code after a clear adds no decoder entry, as there is no previous string to
      // extend.
      first = false;
    } else {
      ++next;
    }
    int n = next + early;
    // With early 1 the width becomes 10 when next reaches 511, with early 0 when it reaches 512.
    width = n >= 2048 ? 12 : n >= 1024 ? 11 : n >= 512 ? 10 : 9;
  }
  // The decoder starts a new table before its next code without reading one.
  bool decoderTableFull() const { return next + early > 4097; }
  void restart() {
    next = 258;
    first = true;
    width = 9;
  }

private:
  CodeWriter &w;
  int early;
  bool implicitRestart;
  int next = 258;
  bool first = true;
  int width = 9;
};

}  // namespace

std::string lzwEncode(const std::string &data, const LzwOptions &options) {
  CodeWriter writer;
  Emitter em(writer, options.earlyChange, !options.clearWhenFull);
  std::unordered_map<unsigned, int> table;  // (prefix code << 8 | byte) -> code
  int nextFree = 258;
  auto restartTable = [&] {
    table.clear();
    nextFree = 258;
  };
  for (int i = 0; i < options.leadingClears; ++i) {
    em.emit(256);
  }
  int w = -1;  // the code of the string matched so far, -1 for none
  for (size_t i = 0; i < data.size(); ++i) {
    if (std::find(options.clearBefore.begin(), options.clearBefore.end(), i) !=
        options.clearBefore.end()) {
      // The pending string was matched with the old table, so its code must go out before the
      // clear.
      if (w >= 0) {
        em.emit(w);
        w = -1;
      }
      em.emit(256);
      restartTable();
    }
    int c = (unsigned char)data[i];
    if (w < 0) {
      w = c;
      continue;
    }
    unsigned key = ((unsigned)w << 8) | (unsigned)c;
    auto it = table.find(key);
    if (it != table.end()) {
      w = it->second;
      continue;
    }
    // For "aaa" this writes 97 and stores "aa" as 258; the last two bytes then match and leave as
    // 258.
    em.emit(w);
    if (nextFree < 4096) {
      table[key] = nextFree++;
    }
    w = c;
    // w is a single byte here, so it stays valid after the table is emptied.
    if (options.clearWhenFull && nextFree == 4096) {
      em.emit(256);
      restartTable();
    } else if (!options.clearWhenFull && em.decoderTableFull()) {
      em.restart();
      restartTable();
    }
  }
  if (w >= 0) {
    em.emit(w);
  }
  if (options.endCode) {
    em.emit(257);
  }
  return writer.finish();
}

std::string packCodes(const std::vector<std::pair<int, int>> &codesAndWidths) {
  CodeWriter writer;
  for (const auto &cw : codesAndWidths) {
    writer.put(cw.first, cw.second);
  }
  return writer.finish();
}
