/*
 * Sorts parameters by prefix into folder, mask and recursion, and collects the rest.
 */
#include "shell/CommandLine.h"

bool ParseCommandLine(const std::vector<std::string>& parameters, TRQCommandLine& result)
{
    bool ok = true;
    for (const std::string& parameter : parameters) {
        if (parameter.rfind("-p", 0) == 0) {
            result.ImageFolder = parameter.substr(2);
        } else if (parameter.rfind("-m", 0) == 0) {
            // A bare "-m" replaces the default mask with an empty text.
            result.FileMask = parameter.substr(2);
        } else if (parameter == "-r") {
            result.Recursive = true;
        } else {
            ok = false;
            result.Unknown.push_back(parameter);
        }
    }
    return ok;
}
