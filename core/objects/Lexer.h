// Lexer: turns a byte stream into PDF tokens, each an Object: numbers,
// strings, names, true/false/null, and everything else as a command (the
// delimiters [ ] << >>, the file's keywords, content-stream operators).
// Reads one stream, or a list of streams as one continuous byte sequence.
#ifndef LEXER_H
#define LEXER_H

#include "Object.h"

#define tokBufSize 128

class Lexer {
public:
  // Reads str. Takes over the caller's reference to str; resets it.
  explicit Lexer(Stream *str);
  // A stream object: reads a copy of it (the caller keeps its own). An array
  // object of streams (or references to them): borrows the array, which the
  // caller keeps alive for the lexer's lifetime, and reads its streams in
  // order; each is reset as it becomes current.
  explicit Lexer(Object *obj);
  ~Lexer();
  Lexer(const Lexer &) = delete;
  Lexer &operator=(const Lexer &) = delete;

  // The next token into obj (the caller frees it); typeEOF at the end of
  // all input, and on every call after that.
  Object *getObj(Object *obj);

  // The next byte (0..255), -1 after the last stream. Moves on to the next
  // stream of the list when the current one ends.
  int getChar() {
    if (curStream) {
      int c = curStream->getChar();
      if (c != EOF) {
        return c;
      }
    }
    return nextStreamChar(gTrue);
  }
  int lookChar() {
    if (curStream) {
      int c = curStream->lookChar();
      if (c != EOF) {
        return c;
      }
    }
    return nextStreamChar(gFalse);
  }
  // Drops one byte (the one after an inline image's ID).
  void skipChar() { getChar(); }
  // Reads up to and including the next LF, CR, CR LF or the end of input.
  void skipToNextLine();

  // Position of the current stream; -1 once all input is exhausted.
  int getPos() { return curStream ? curStream->getPos() : -1; }
  void setPos(int pos) {
    if (curStream) {
      curStream->setPos(pos);
    }
  }
  // The current stream, or null once all input is exhausted.
  Stream *getStream() { return curStream; }

  // Takes s (a string token's string that its reader has done with) back
  // for a later string token to fill, so that the tokens of a content
  // stream reuse their storage; deletes it when enough are kept.
  void recycleString(GString *s);

  // Blank, tab, LF, VT, FF, CR.
  static GBool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  // The command names that command tokens share instead of copying (n set
  // to their number).
  static const char *const *getCommandNames(int *n);

private:
  int nextStreamChar(GBool advance);
  void openCurrent();
  Object *getNumber(int c, Object *obj);
  Object *getString(Object *obj);
  Object *getName(Object *obj);
  Object *getHexString(Object *obj);
  GString *appendToken(GString *s, int n);
  // An empty string for a token: a recycled one, or a new one.
  GString *newString();
  GBool keepStringByte(int *kept);
  Object *getCommand(int c, Object *obj);

  Array *streams;      // the list of stream objects (or references)
  int strPtr;          // index of the current stream in the list
  Object curStr;       // counted reference to the current stream, or none
  GBool freeArray;     // the lexer owns streams
  char tokBuf[tokBufSize];
  Stream *curStream;   // curStr's stream, null when curStr is none
  // Strings handed back by recycleString, owned.
  static const int maxSpareStrings = 32;
  GString *spareStrings[maxSpareStrings];
  int numSpareStrings = 0;
};

#endif
