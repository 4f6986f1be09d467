#pragma once
// The viewer's command line: -p<folder>, -m<mask> and -r.

#include <string>
#include <vector>

struct TRQCommandLine {
    std::string ImageFolder;
    std::string FileMask = "*.*";
    bool Recursive = false;
    // Parameters that are none of the three, in order.
    std::vector<std::string> Unknown;
};

// Reads the parameters (without the program name) over the defaults given;
// false when one was unknown. Parsing goes on after an unknown parameter.
bool ParseCommandLine(const std::vector<std::string>& parameters, TRQCommandLine& result);
