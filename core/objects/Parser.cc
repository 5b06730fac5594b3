#include "Parser.h"

#include <climits>

#include "Error.h"
#include "SecurityHandler.h"

// Arrays and dictionaries nested deeper than 200 levels are reported
// and skipped to their balancing close as one error object, because every
// level recurses and the input sets no limit.
static const int maxNestingDepth = 200;

// An array or dictionary keeps at most 2^23 elements (128 MiB of objects);
// the file format's own readers stop far below that. The elements beyond
// are still read, so that the input stays in step, and dropped, reported
// once per array or dictionary.
static const int maxElements = 1 << 23;

Parser::Parser(Lexer *lexerA) : lexer(lexerA), inlineImg(0) {
  lexer->getObj(&buf1);
  lexer->getObj(&buf2);
}

Parser::~Parser() {
  delete spareArray;
  buf1.free();
  buf2.free();
  delete lexer;
}

Object *Parser::getObj(Object *obj) { return getObj(obj, 0); }

Object *Parser::getObj(Object *obj, int depth) {
  // The caller has read the inline image's data: the lexer now stands after
  // it, and both tokens are read afresh.
  if (inlineImg == 2) {
    buf1.free();
    buf2.free();
    lexer->getObj(&buf1);
    lexer->getObj(&buf2);
    inlineImg = 0;
  }

  if (depth >= maxNestingDepth && (buf1.isCmd("[") || buf1.isCmd("<<"))) {
    error(getPos(), "Arrays and dictionaries nested too deeply");
    skipNested();
    return obj->initError();
  }

  if (buf1.isCmd("[")) {
    shift();
    if (spareArray) {
      obj->initArray(spareArray);
      spareArray = nullptr;
    } else {
      obj->initArray();
    }
    long long n = 0;
    while (!buf1.isCmd("]") && !buf1.isEOF()) {
      Object elem;
      getObj(&elem, depth + 1);
      if (n < maxElements) {
        obj->arrayAdd(&elem);
      } else {
        if (n == maxElements) {
          error(getPos(), "Array has too many elements; the rest are dropped");
        }
        elem.free();
      }
      ++n;
    }
    if (buf1.isEOF()) {
      error(getPos(), "End of file inside array");
    }
    shift();

  } else if (buf1.isCmd("<<")) {
    shift();
    obj->initDict();
    long long n = 0;
    while (!buf1.isCmd(">>") && !buf1.isEOF()) {
      if (!buf1.isName()) {
        // Skipped one token at a time, so that the rest pairs up anew.
        error(getPos(), "Dictionary key must be a name object");
        shift();
      } else {
        // The key's name is taken over from the token.
        char *key = buf1.getName();
        buf1.initNull();
        shift();
        if (buf1.isEOF() || buf1.isError()) {
          gfree(key);
          break;
        }
        Object val;
        getObj(&val, depth + 1);
        if (n < maxElements) {
          obj->dictAdd(key, &val);
        } else {
          if (n == maxElements) {
            error(getPos(), "Dictionary has too many entries; the rest are dropped");
          }
          gfree(key);
          val.free();
        }
        ++n;
      }
    }
    if (buf1.isEOF()) {
      error(getPos(), "End of file inside dictionary");
    }
    if (buf2.isCmd("stream")) {
      Stream *str = makeStream(obj);
      if (str) {
        // The dictionary's reference has passed into the stream.
        obj->initStream(str);
      } else {
        obj->free();
        obj->initError();
      }
    } else {
      shift();
    }

  } else if (buf1.isInt()) {
    int num = buf1.getInt();
    shift();
    if (buf1.isInt() && buf2.isCmd("R")) {
      obj->initRef(num, buf1.getInt());
      shift();
      shift();
    } else {
      // The token after num is current now.
      obj->initInt(num);
    }

  } else {
    // The token itself is handed over, so that no string is copied.
    *obj = buf1;
    buf1.initNull();
    shift();
    if (decrypt && obj->isString()) {
      decrypt->decryptString(obj->getString(), decryptNum, decryptGen);
    }
  }
  return obj;
}

void Parser::freeObj(Object *obj) {
  if (obj->isString()) {
    GString *s = obj->getString();
    obj->initNull();
    lexer->recycleString(s);
  } else if (obj->isArray() && obj->getArray()->getRefCount() == 1) {
    Array *a = obj->getArray();
    for (int i = 0; i < a->getLength(); ++i) {
      Object *elem = a->getElem(i);
      if (elem->isString()) {
        GString *s = elem->getString();
        elem->initNull();
        lexer->recycleString(s);
      }
    }
    // One array of at most 64 slots is kept (a TJ array and the like).
    if (!spareArray && a->getCapacity() <= 64) {
      a->clear();
      spareArray = a;
      obj->initNull();
    }
  }
  obj->free();
}

// Drops the array or dictionary that starts at the current token, up to its
// balancing close or the end of input.
void Parser::skipNested() {
  int level = 0;
  do {
    if (buf1.isCmd("[") || buf1.isCmd("<<")) {
      ++level;
    } else if (buf1.isCmd("]") || buf1.isCmd(">>")) {
      --level;
    }
    shift();
  } while (level > 0 && !buf1.isEOF());
}

Stream *Parser::makeStream(Object *dict) {
  lexer->skipToNextLine();
  Stream *cur = lexer->getStream();
  // The data is read from the file itself, so the current stream must be a
  // FileStream. Over any other stream (a decoded content stream) no
  // stream object is made, because its position is not a file offset.
  if (!cur || cur->getKind() != filterNone || !cur->getFile()) {
    return nullptr;
  }
  int pos = lexer->getPos();

  Object obj;
  dict->dictLookup("Length", &obj);
  // A negative Length is bad like a missing one, because -1 would
  // mean "to the end of the file" to the FileStream.
  if (!obj.isInt() || obj.getInt() < 0) {
    error(getPos(), "Bad 'Length' attribute in stream");
    obj.free();
    return nullptr;
  }
  int length = obj.getInt();
  obj.free();
  if ((long long)pos + length > INT_MAX) {
    length = INT_MAX - pos;
  }

  // The FileStream takes over the dictionary object.
  // Decryption comes first, before the decoders of the Filter entry.
  Stream *str = new FileStream(cur->getFile(), pos, length, dict);
  if (decrypt) {
    str = decrypt->decryptStream(str, dict->getDict(), decryptNum, decryptGen);
  }
  str = str->addFilters(dict);

  // The extent comes from Length alone, never from where endstream stands.
  lexer->setPos(pos + length);
  shift();
  shift();
  if (buf1.isCmd("endstream")) {
    shift();
  } else {
    error(getPos(), "Missing 'endstream'");
  }
  return str;
}

void Parser::shift() {
  if (inlineImg >= 2) {
    // Parsing goes on inside a structure without the caller having read the
    // image data: read on from where the lexer stands, so that the state
    // cannot grow without end.
    buf1.free();
    buf2.free();
    lexer->getObj(&buf1);
    lexer->getObj(&buf2);
    inlineImg = 0;
    return;
  }
  if (inlineImg > 0) {
    ++inlineImg;
  } else if (buf2.isCmd("ID")) {
    // Stop the lexer at the first byte of the image data.
    lexer->skipChar();
    inlineImg = 1;
  }
  buf1.free();
  buf1 = buf2;
  if (inlineImg > 0) {
    buf2.initNull();
  } else {
    lexer->getObj(&buf2);
  }
}
