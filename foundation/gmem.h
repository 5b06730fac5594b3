// Raw memory that never reports failure to its caller: running out of memory
// writes "Out of memory" to the standard error stream and exits with status 1.
#ifndef GMEM_H
#define GMEM_H

// A null pointer for a size of 0; otherwise a malloc'ed block. A negative
// size (an overflowed computation) cannot be met: "Out of memory".
void *gmalloc(int size);

// Size 0 releases p and returns null; otherwise resizes (or allocates) p.
// A negative size is "Out of memory", as for gmalloc.
void *grealloc(void *p, int size);

// grealloc for n elements of elemSize bytes, the product worked out in 64
// bits: a size beyond what an int can hold (or a negative count) is "Out of
// memory", never a smaller block.
void *greallocn(void *p, long long n, long long elemSize);

// Releases p; null is ignored.
void gfree(void *p);

// A gmalloc'ed copy of the zero-terminated string s. The caller frees it.
char *copyString(const char *s);

// Makes a failing operator new end the process as gmalloc does ("Out of
// memory", status 1) instead of throwing std::bad_alloc, which nothing
// catches (the process would abort). The tools call it first thing.
void setOutOfMemoryHandler();

#endif
