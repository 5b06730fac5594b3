// Dict: a reference-counted list of key/value entries in the order they
// were added. Keys are not unique; lookups take the first match.
// Object.h includes this header at its end, so it comes first: the class
// below then always sees a complete Object.
#include "Object.h"

#ifndef DICT_H
#define DICT_H

struct DictEntry {
  char *key;  // gmalloc'ed, owned
  Object val;
};

class Dict {
public:
  Dict();
  ~Dict();
  Dict(const Dict &) = delete;
  Dict &operator=(const Dict &) = delete;

  int getLength() const { return length; }
  // Takes over key (gmalloc'ed) and val (bitwise).
  void add(char *key, Object *val);
  // True if the first "Type" entry, as stored, is the name dictType.
  GBool is(const char *dictType);
  // The value fetched / copied; null when the key is absent.
  Object *lookup(const char *key, Object *obj);
  Object *lookupNF(const char *key, Object *obj);
  char *getKey(int i) { return entries[i].key; }
  Object *getVal(int i, Object *obj);
  Object *getValNF(int i, Object *obj);
  // The first entry with that key, or null.
  DictEntry *find(const char *key);

  int incRef() { return ++ref; }
  int decRef() { return --ref; }

private:

  DictEntry *entries;
  int size;    // capacity
  int length;  // entries in use
  int ref;
};

#endif
