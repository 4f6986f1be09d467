#pragma once
// Runs a program of the test machine to its end: looked up on PATH, the
// arguments passed as given (no shell, so no quoting is needed), standard
// output and standard error read together.

#include <string>
#include <vector>

namespace testprocess {

// False when the program could not be started (not installed, not
// executable); exitCode is then -1, as it is when the program did not end by
// itself (a signal).
bool RunProgram(const std::vector<std::string>& argv, std::string& output, int& exitCode);
// As above, for callers that look at the output only: true when it ran.
bool RunProgram(const std::vector<std::string>& argv, std::string& output);
// True when the name is an executable file in a folder of PATH (or the path
// given is one).
bool HasProgram(const std::string& name);

}  // namespace testprocess
