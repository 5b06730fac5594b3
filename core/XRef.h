// XRef: the cross-reference table of the open document.
#ifndef XREF_H
#define XREF_H

#include "Object.h"

class XRef {
public:
  // Fetches object num/gen into obj; null when it cannot be resolved.
  Object *fetch(int num, int gen, Object *obj);
};

// The open document's table; null while no document is open.
extern XRef *xref;

#endif
