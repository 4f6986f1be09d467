// Writes the program's translation dictionary: English, the source language,
// with no further languages, so every text shows as written.
//
//   ql_make_translations OUTPUT.mld

#include <cstdio>

#include "tools/MldWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.mld\n", argv[0]);
        return 2;
    }
    CMldWriter writer; // the source language record as the reader expects it
    if (!CMldWriter::WriteFile(argv[1], writer.Build())) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
