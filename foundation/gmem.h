// Raw memory that never reports failure to its caller: running out of memory
// writes "Out of memory" to the standard error stream and exits with status 1.
#ifndef GMEM_H
#define GMEM_H

// A null pointer for a size of 0 (or less); otherwise a malloc'ed block.
void *gmalloc(int size);

// Size 0 releases p and returns null; otherwise resizes (or allocates) p.
void *grealloc(void *p, int size);

// Releases p; null is ignored.
void gfree(void *p);

// A gmalloc'ed copy of the zero-terminated string s. The caller frees it.
char *copyString(const char *s);

#endif
