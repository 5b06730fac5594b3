// FontEncoding: maps character codes to glyph names and, through a small
// open-addressing index, glyph names back to codes. Where one name stands at
// several codes, the index answers with the highest of them.
#ifndef FONTENCODING_H
#define FONTENCODING_H

#include "gtypes.h"

// Slots of the name index.
#define fontEncHashSize 419

class FontEncoding {
public:
  // 256 codes without names; owns its names.
  FontEncoding();
  // Over a static table of size names (entries may be null). The table is
  // borrowed, never written and never freed.
  FontEncoding(const char *const *encoding, int size);
  // A deep copy: owns duplicates of every name, index copied as it stands.
  explicit FontEncoding(const FontEncoding *fontEnc);
  ~FontEncoding();
  FontEncoding(const FontEncoding &) = delete;
  FontEncoding &operator=(const FontEncoding &) = delete;

  // A new, owning deep copy; the caller deletes it.
  FontEncoding *copy() const { return new FontEncoding(this); }

  // Reference counting, for an encoding that several holders share and
  // none changes (fonts built from one dictionary share theirs, and fonts
  // that use a base encoding unchanged share the global one). A new
  // encoding holds one reference, which whoever made it owns; decRefCnt
  // releases one and deletes the encoding with the last. The global
  // encodings keep their own reference, so they are never deleted.
  FontEncoding *incRefCnt() const {
    ++refCnt;
    return const_cast<FontEncoding *>(this);
  }
  void decRefCnt() {
    if (--refCnt == 0) {
      delete this;
    }
  }
  // An encoding that the caller alone holds and that owns its names, so
  // that addChar may change it: this one if so, otherwise an owning copy
  // (and one reference to this one is released).
  FontEncoding *unshare();

  int getSize() const { return size; }

  // The name of code (borrowed), or null when the code has none or lies
  // outside 0..size-1.
  char *getCharName(int code) const {
    return (code >= 0 && code < size) ? glyphNames[code] : nullptr;
  }

  // The highest code indexed under name, or -1.
  int getCharCode(const char *name) const;

  // Gives code the name name (gmalloc'ed; the encoding takes it over). A
  // code outside 0..size-1 is ignored and name freed. Only for an encoding
  // that owns its names.
  void addChar(int code, char *name);

private:
  static int hash(const char *name);
  // Enters code, whose name is already stored, into the index. nameHashes
  // (may be null) holds a hash of the whole name of every code in the
  // index, which spares comparing names whose hashes differ.
  void addChar1(int code, const char *name, const unsigned *nameHashes = nullptr) const;
  // An encoding over a static table makes its index when it is first
  // asked for (the built-in encodings that are never looked up by name
  // cost nothing): every code with a name, in increasing order.
  void makeIndex() const {
    if (!indexed) {
      indexStaticTable();
    }
  }
  void indexStaticTable() const;

  char **glyphNames;
  int size;
  GBool ownsNames;
  mutable GBool indexed;  // nameIndex holds every code with a name
  mutable short nameIndex[fontEncHashSize];
  mutable int refCnt;
};

// Static name tables of the base encodings (FontEncodingTables.cc). Codes 256
// and up name glyphs of the built-in fonts that have no code of their own.
extern const char *const standardEncodingNames[335];
extern const char *const symbolEncodingNames[257];
extern const char *const zapfDingbatsEncodingNames[270];
extern const char *const macRomanEncodingNames[256];
extern const char *const winAnsiEncodingNames[256];

#endif
