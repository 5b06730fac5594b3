/*
 * Keeps Objects in a growing block and frees them with it.
 */
#include "Array.h"

Array::Array() : elems(nullptr), size(0), length(0), ref(1) {}

Array::~Array() {
  for (int i = 0; i < length; ++i) {
    elems[i].free();
  }
  gfree(elems);
}

// The destructor frees the payload, so the caller must not.
void Array::add(Object *elem) {
  if (length + 1 > size) {
    size += 8;
    elems = (Object *)grealloc(elems, size * (int)sizeof(Object));
  }
  // Objects are plain values: a bitwise copy hands over the payload.
  memcpy((void *)&elems[length], (const void *)elem, sizeof(Object));
  ++length;
}

// As in getNF(), i must lie in 0 to length - 1.
Object *Array::get(int i, Object *obj) { return elems[i].fetch(obj); }

Object *Array::getNF(int i, Object *obj) { return elems[i].copy(obj); }
