#include "Array.h"

#include <climits>

Array::Array() : elems(nullptr), size(0), length(0), ref(1) {}

Array::~Array() {
  for (int i = 0; i < length; ++i) {
    elems[i].free();
  }
  gfree(elems);
}

void Array::clear() {
  for (int i = 0; i < length; ++i) {
    elems[i].free();
  }
  length = 0;
}

void Array::add(Object *elem) {
  if (length + 1 > size) {
    // Doubling keeps adding n elements linear in n.
    size = size < 8 ? 8 : (size > INT_MAX / 2 ? INT_MAX : 2 * size);
    elems = (Object *)greallocn(elems, size, sizeof(Object));
  }
  // Objects are plain values: a bitwise copy hands over the payload.
  memcpy((void *)&elems[length], (const void *)elem, sizeof(Object));
  ++length;
}

Object *Array::get(int i, Object *obj) { return elems[i].fetch(obj); }

Object *Array::getNF(int i, Object *obj) { return elems[i].copy(obj); }
