// Path helpers: the user's home directory and joining a directory and a file
// name. "/" is the only separator.
#ifndef GFILE_H
#define GFILE_H

class GString;

// HOME, else the account entry of USER or of the current user, else ".".
// The caller deletes the returned string.
GString *getHomeDir();

// Appends fileName to path in place ("." keeps path, ".." goes up a level)
// and returns path.
GString *appendToPath(GString *path, const char *fileName);

#endif
