// Object: the tagged PDF value (number, name, string, array, dictionary,
// stream, reference, content-stream command and three markers). A plain
// value: whoever fills an Object releases it with free(). Arrays,
// dictionaries and streams are shared by reference count.
#ifndef OBJECT_H
#define OBJECT_H

#include <cstdio>
#include <cstring>

#include "GString.h"
#include "gmem.h"
#include "gtypes.h"

class Array;
class Dict;
class Stream;

// An indirect reference: object number and generation number.
struct Ref {
  int num;
  int gen;
};

enum ObjectType {
  typeBoolean,
  typeInteger,
  typeReal,
  typeString,
  typeName,
  typeNull,
  typeArray,
  typeDictionary,
  typeStream,
  typeRef,
  typeCmd,
  typeError,
  typeEOF,
  typeNone
};

#define numObjTypes 14

// Printable type names, indexed by ObjectType.
extern const char *objTypeNames[numObjTypes];

class Object {
public:
  Object() : type(typeNone) {}

  Object *initBool(GBool b) { type = typeBoolean; booln = b; return this; }
  Object *initInt(int i) { type = typeInteger; intg = i; return this; }
  Object *initReal(double r) { type = typeReal; real = r; return this; }
  // Takes ownership of s.
  Object *initString(GString *s) { type = typeString; string = s; return this; }
  // Stores a copy of n.
  Object *initName(const char *n) { type = typeName; name = copyString(n); return this; }
  Object *initNull() { type = typeNull; return this; }
  Object *initArray();
  // Takes over the caller's reference to a.
  Object *initArray(Array *a) { type = typeArray; array = a; return this; }
  Object *initDict();
  // Takes over the caller's reference to d.
  Object *initDict(Dict *d) { type = typeDictionary; dict = d; return this; }
  // Takes over the caller's reference to s.
  Object *initStream(Stream *s) { type = typeStream; stream = s; return this; }
  Object *initRef(int num, int gen) { type = typeRef; ref.num = num; ref.gen = gen; return this; }
  // Stores a copy of c.
  Object *initCmd(const char *c) {
    type = typeCmd;
    cmd = copyString(c);
    cmdShared = gFalse;
    return this;
  }
  // Points at c, a string that outlives every object (a table of command
  // names), instead of copying it.
  Object *initCmdShared(const char *c) {
    type = typeCmd;
    cmd = (char *)c;
    cmdShared = gTrue;
    return this;
  }
  Object *initError() { type = typeError; return this; }
  Object *initEOF() { type = typeEOF; return this; }

  // Makes obj an independent copy: strings, names and commands are
  // duplicated; arrays, dictionaries and streams are shared.
  Object *copy(Object *obj);
  // A reference is resolved through the global xref (when set); anything
  // else is copied.
  Object *fetch(Object *obj);
  // Releases the payload; the tag becomes typeNone. Harmless twice.
  void free() {
    // Numbers, booleans, references, the markers and shared commands own
    // nothing: only the others go through freePayload().
    if ((type >= typeString && type <= typeStream && type != typeNull) ||
        (type == typeCmd && !cmdShared)) {
      freePayload();
    }
    type = typeNone;
  }

  ObjectType getType() const { return type; }
  GBool isBool() const { return type == typeBoolean; }
  GBool isInt() const { return type == typeInteger; }
  GBool isReal() const { return type == typeReal; }
  GBool isNum() const { return type == typeInteger || type == typeReal; }
  GBool isString() const { return type == typeString; }
  GBool isName() const { return type == typeName; }
  GBool isNull() const { return type == typeNull; }
  GBool isArray() const { return type == typeArray; }
  GBool isDict() const { return type == typeDictionary; }
  GBool isStream() const { return type == typeStream; }
  GBool isRef() const { return type == typeRef; }
  GBool isCmd() const { return type == typeCmd; }
  GBool isError() const { return type == typeError; }
  GBool isEOF() const { return type == typeEOF; }
  GBool isNone() const { return type == typeNone; }

  GBool isName(const char *n) const { return type == typeName && !strcmp(name, n); }
  GBool isCmd(const char *c) const { return type == typeCmd && !strcmp(cmd, c); }
  GBool isDict(const char *dictType) const;
  GBool isStream(const char *dictType) const;

  GBool getBool() const { return booln; }
  int getInt() const { return intg; }
  double getReal() const { return real; }
  double getNum() const { return type == typeInteger ? (double)intg : real; }
  GString *getString() const { return string; }
  char *getName() const { return name; }
  Array *getArray() const { return array; }
  Dict *getDict() const { return dict; }
  Stream *getStream() const { return stream; }
  Ref getRef() const { return ref; }
  int getRefNum() const { return ref.num; }
  int getRefGen() const { return ref.gen; }
  char *getCmd() const { return cmd; }
  const char *getTypeName() const { return objTypeNames[type]; }

  // Arrays.
  int arrayGetLength();
  void arrayAdd(Object *elem);
  Object *arrayGet(int i, Object *obj);
  Object *arrayGetNF(int i, Object *obj);

  // Dictionaries.
  int dictGetLength();
  void dictAdd(char *key, Object *val);
  GBool dictIs(const char *dictType);
  Object *dictLookup(const char *key, Object *obj);
  Object *dictLookupNF(const char *key, Object *obj);
  char *dictGetKey(int i);
  Object *dictGetVal(int i, Object *obj);
  Object *dictGetValNF(int i, Object *obj);

  // Streams.
  GBool streamIs(const char *dictType);
  void streamReset();
  int streamGetChar();
  int streamLookChar();
  char *streamGetLine(char *buf, int size);
  int streamGetPos();
  void streamSetPos(int pos);
  FILE *streamGetFile();
  Dict *streamGetDict();

  // Writes the object in PDF-like syntax; containers print their members
  // unfetched, so printing never follows references.
  void print(FILE *f = stdout);
  // End-of-run check of the object layer; no counts are kept, so it writes
  // nothing.
  static void memCheck(FILE *f);

private:
  void freePayload();

  ObjectType type;
  GBool cmdShared;  // typeCmd only: cmd is not owned
  union {
    GBool booln;
    int intg;
    double real;
    GString *string;
    char *name;
    Array *array;
    Dict *dict;
    Stream *stream;
    Ref ref;
    char *cmd;
  };
};

// An Object freed when it goes out of scope, for functions that read
// several values and give up at many points. It is an Object in every other
// way (free() leaves the null-like empty tag, so freeing it by hand as well
// does no harm); it is not copied.
class ScopedObject : public Object {
public:
  ScopedObject() {}
  ~ScopedObject() { free(); }
  ScopedObject(const ScopedObject &) = delete;
  ScopedObject &operator=(const ScopedObject &) = delete;
};

#include "Array.h"
#include "Dict.h"
#include "Stream.h"

inline int Object::arrayGetLength() { return array->getLength(); }
inline void Object::arrayAdd(Object *elem) { array->add(elem); }
inline Object *Object::arrayGet(int i, Object *obj) { return array->get(i, obj); }
inline Object *Object::arrayGetNF(int i, Object *obj) { return array->getNF(i, obj); }

inline int Object::dictGetLength() { return dict->getLength(); }
inline void Object::dictAdd(char *key, Object *val) { dict->add(key, val); }
inline GBool Object::dictIs(const char *dictType) { return dict->is(dictType); }
inline GBool Object::isDict(const char *dictType) const {
  return type == typeDictionary && dict->is(dictType);
}
inline Object *Object::dictLookup(const char *key, Object *obj) { return dict->lookup(key, obj); }
inline Object *Object::dictLookupNF(const char *key, Object *obj) {
  return dict->lookupNF(key, obj);
}
inline char *Object::dictGetKey(int i) { return dict->getKey(i); }
inline Object *Object::dictGetVal(int i, Object *obj) { return dict->getVal(i, obj); }
inline Object *Object::dictGetValNF(int i, Object *obj) { return dict->getValNF(i, obj); }

inline GBool Object::streamIs(const char *dictType) {
  Dict *d = stream->getDict();
  return d && d->is(dictType);
}
inline GBool Object::isStream(const char *dictType) const {
  return type == typeStream && stream->getDict() && stream->getDict()->is(dictType);
}
inline void Object::streamReset() { stream->reset(); }
inline int Object::streamGetChar() { return stream->getChar(); }
inline int Object::streamLookChar() { return stream->lookChar(); }
inline char *Object::streamGetLine(char *buf, int size) { return stream->getLine(buf, size); }
inline int Object::streamGetPos() { return stream->getPos(); }
inline void Object::streamSetPos(int pos) { stream->setPos(pos); }
inline FILE *Object::streamGetFile() { return stream->getFile(); }
inline Dict *Object::streamGetDict() { return stream->getDict(); }

#endif
