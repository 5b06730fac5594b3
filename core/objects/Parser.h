// Parser: builds complete PDF objects (arrays, dictionaries, references,
// stream objects) from a Lexer's tokens, with two tokens of look-ahead.
// After an inline image's ID keyword it stops reading ahead so that the
// caller can read the image data raw from getStream().
#ifndef PARSER_H
#define PARSER_H

#include "Lexer.h"
#include "Object.h"

class SecurityHandler;

class Parser {
public:
  // Takes over lexer and reads the first two tokens.
  explicit Parser(Lexer *lexer);
  // Frees both tokens and deletes the lexer (which releases its streams).
  ~Parser();
  Parser(const Parser &) = delete;
  Parser &operator=(const Parser &) = delete;

  // The next complete object into obj (the caller frees it). Stream objects
  // are made only over a FileStream (input read from the file itself).
  Object *getObj(Object *obj);

  // From here on the strings and streams parsed are those of object num gen
  // of an encrypted document: handler (not owned) decrypts them.
  void setDecryption(SecurityHandler *handler, int num, int gen) {
    decrypt = handler;
    decryptNum = num;
    decryptGen = gen;
  }

  // Frees obj, an object that getObj gave: the storage of a string, and of
  // an array that nothing else holds and its strings, is kept for the
  // strings and the array read next.
  void freeObj(Object *obj);

  // The lexer's position; -1 when its input is exhausted.
  int getPos() { return lexer->getPos(); }
  // The lexer's current stream (null when exhausted).
  Stream *getStream() { return lexer->getStream(); }

private:
  Object *getObj(Object *obj, int depth);
  // Turns the dictionary just parsed (current token ">>", look-ahead
  // "stream") into a stream object; null when none can be made.
  Stream *makeStream(Object *dict);
  // Advances by one token.
  void shift();
  void skipNested();

  Lexer *lexer;
  Object buf1;    // the current token
  Object buf2;    // the look-ahead token
  int inlineImg;  // 0 normal; 1 current token is ID; 2 image data being read raw
  Array *spareArray = nullptr;  // an empty array given back by freeObj, owned
  SecurityHandler *decrypt = nullptr;  // null: nothing is decrypted
  int decryptNum = 0, decryptGen = 0;
};

#endif
