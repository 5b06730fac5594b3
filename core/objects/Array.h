// Array: a reference-counted, growable sequence of Objects. Storage grows
// in steps of 8 elements and never shrinks.
// Object.h includes this header at its end, so it comes first: the class
// below then always sees a complete Object.
#include "Object.h"

#ifndef ARRAY_H
#define ARRAY_H

class Array {
public:
  Array();
  ~Array();
  Array(const Array &) = delete;
  Array &operator=(const Array &) = delete;

  int getLength() const { return length; }
  // Takes over elem (bitwise); the caller must not free it.
  void add(Object *elem);
  // The element at i, fetched (i is not checked).
  Object *get(int i, Object *obj);
  // The element at i, copied (a reference stays a reference).
  Object *getNF(int i, Object *obj);
  // The element at i itself, still the array's (i is not checked).
  Object *getElem(int i) { return &elems[i]; }

  int incRef() { return ++ref; }
  int decRef() { return --ref; }
  // How many hold the array.
  int getRefCount() const { return ref; }
  // Element slots allocated.
  int getCapacity() const { return size; }
  // Frees every element; the array is empty and keeps its storage.
  void clear();

private:
  Object *elems;
  int size;    // capacity
  int length;  // elements in use
  int ref;
};

#endif
