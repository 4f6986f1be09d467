#pragma once
// The outcome of a request to an outside program: success (Code 0) or the
// failure with its translated and untranslated message, where it was raised,
// detail lines, and the earlier failures that a later, more general message
// superseded (oldest first, one level deep).

#include <string>
#include <vector>

// Values for the placeholders of a message; pass them as this type so that a
// braced list is never taken for a source file.
using TRQResultArguments = std::vector<std::string>;

class TRQResult {
public:
    int Code = 0;
    std::string Message;
    std::string Text;
    std::string SourceFile;
    std::string Method;
    std::vector<std::string> Details;
    std::vector<TRQResult> PreviousResults;

    bool Succeeded() const { return Code == 0; }

    // Records a failure; the message's "%s" placeholders take the arguments in
    // order ("%%" gives "%"). Any earlier content moves to PreviousResults.
    void SetError(int code, const std::string& message, const std::string& method, const std::string& sourceFile,
                  const TRQResultArguments& arguments = {});
    void SetError(int code, const std::string& message, const std::vector<std::string>& details,
                  const std::string& method, const std::string& sourceFile,
                  const TRQResultArguments& arguments = {});
    void SetError(int code, const std::string& message, const std::string& detail, const std::string& method,
                  const std::string& sourceFile, const TRQResultArguments& arguments = {});

    // Keeps the current content as an earlier result when there is any.
    void SavePrevious();

    // Replaces "%s" in order by the arguments and "%%" by "%".
    static std::string FormatText(const std::string& format, const std::vector<std::string>& arguments);
};
