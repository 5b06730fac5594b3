/*
 * Keeps the entries in one array that add extends at the end and find scans from the front, so a
 * lookup takes time in proportion to length. The other lookups by key go through find, while
 * getVal and getValNF index the array directly and need i from 0 to length - 1.
 */
#include "Dict.h"

#include <climits>

Dict::Dict() : entries(nullptr), size(0), length(0), ref(1) {}

Dict::~Dict() {
  for (int i = 0; i < length; ++i) {
    gfree(entries[i].key);
    entries[i].val.free();
  }
  gfree(entries);
}

void Dict::add(char *key, Object *val) {
  if (length + 1 > size) {
    // Doubling keeps adding n elements linear in n.
    size = size < 8 ? 8 : (size > INT_MAX / 2 ? INT_MAX : 2 * size);
    entries = (DictEntry *)greallocn(entries, size, sizeof(DictEntry));
  }
  entries[length].key = key;
  // The entry now owns what val refers to and the destructor frees it, so the caller must not.
  memcpy((void *)&entries[length].val, (const void *)val, sizeof(Object));
  ++length;
}

DictEntry *Dict::find(const char *key) {
  for (int i = 0; i < length; ++i) {
    if (!strcmp(key, entries[i].key)) {
      return &entries[i];
    }
  }
  return nullptr;
}

GBool Dict::is(const char *dictType) {
  DictEntry *e = find("Type");
  return e && e->val.isName(dictType);
}

Object *Dict::lookup(const char *key, Object *obj) {
  DictEntry *e = find(key);
  return e ? e->val.fetch(obj) : obj->initNull();
}

Object *Dict::lookupNF(const char *key, Object *obj) {
  DictEntry *e = find(key);
  return e ? e->val.copy(obj) : obj->initNull();
}

Object *Dict::getVal(int i, Object *obj) { return entries[i].val.fetch(obj); }

Object *Dict::getValNF(int i, Object *obj) { return entries[i].val.copy(obj); }
