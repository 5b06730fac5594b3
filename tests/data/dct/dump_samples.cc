// Writes the samples that DCTStream delivers for a JPEG file: the pinned
// outputs beside the pinned-*.jpg fixtures (make_pinned.sh builds and runs
// this over the decoder of a build tree).
#include <cstdio>
#include <string>

#include "DCTStream.h"
#include "support/MemStream.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: dump_samples in.jpg out.raw\n");
    return 2;
  }
  FILE *in = fopen(argv[1], "rb");
  FILE *out = fopen(argv[2], "wb");
  if (!in || !out) {
    return 1;
  }
  std::string jpeg;
  int c;
  while ((c = fgetc(in)) != EOF) {
    jpeg.push_back((char)c);
  }
  fclose(in);
  DCTStream str(new MemStream(jpeg));
  str.reset();
  while ((c = str.getChar()) != EOF) {
    fputc(c, out);
  }
  return fclose(out) != 0;
}
