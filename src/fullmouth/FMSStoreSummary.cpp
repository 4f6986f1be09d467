/*
 * Composes the message shown after images were stored, or when there was nothing to store. Both
 * functions collect their lines through AddLine, which skips counts of 0 or less, and trim the
 * result at the end.
 */
#include "fullmouth/FMSStoreSummary.h"

#include "settings/ValueConversions.h"

namespace {

// An empty function means no translation; calling it would throw.
std::string Tr(const TRQTranslate& translate, const std::string& text) { return translate ? translate(text) : text; }

void AddLine(std::string& text, const TRQTranslate& translate, const std::string& message, int count)
{
    if (count > 0) {
        // Translated before the count goes in, because the look-up needs the text with its "%d".
        // Each line starts with CR LF, and the callers' TrimText removes the one in front of the
        // first.
        text += "\r\n" + FillCount(Tr(translate, message), count);
    }
}

}  // namespace

std::string FMSStoreSummary(int stored, int alreadyStored, int readOnly, int failed, const TRQTranslate& translate)
{
    std::string text;
    AddLine(text, translate, "%d image(s) were sent to storage queue.", stored);
    AddLine(text, translate, "%d image(s) were not stored because they had already been stored earlier.",
            alreadyStored);
    AddLine(text, translate, "%d image(s) could not be stored because they were in read-only state.", readOnly);
    AddLine(text, translate, "%d image(s) could not be stored because of errors.", failed);
    return TrimText(text);
}

std::string FMSNothingToStoreText(int imageCount, int alreadyStored, int readOnly, const TRQTranslate& translate)
{
    // Of 5 images with 3 stored and 2 read-only, the two lines below are given; with all 5 stored,
    // this single sentence.
    if (alreadyStored == imageCount) {
        return Tr(translate, "All images in this FMS have already been stored.");
    }
    std::string text;
    AddLine(text, translate, "%d image(s) were not stored because they had already been stored earlier.",
            alreadyStored);
    AddLine(text, translate, "%d image(s) could not be stored because they were in read-only state.", readOnly);
    return TrimText(text);
}
