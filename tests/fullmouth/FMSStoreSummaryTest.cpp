// The summary lines after storing a full-mouth series' images.

#include "fullmouth/FMSStoreSummary.h"

#include <gtest/gtest.h>

// The counts stand for sent, already stored, read-only and failed images, in that order. Each
// count above zero gives one line, and a null translator leaves the English text.
TEST(FMSStoreSummary, LinesOnlyForCountsAboveZero)
{
    EXPECT_EQ(FMSStoreSummary(3, 0, 0, 0, nullptr), "3 image(s) were sent to storage queue.");
    // The read-only count is 0, so its line is left out whole: CR LF stands between the remaining
    // lines, with no blank line and none at the end.
    EXPECT_EQ(FMSStoreSummary(2, 1, 0, 4, nullptr),
              "2 image(s) were sent to storage queue.\r\n"
              "1 image(s) were not stored because they had already been stored earlier.\r\n"
              "4 image(s) could not be stored because of errors.");
    EXPECT_EQ(FMSStoreSummary(0, 0, 2, 0, nullptr),
              "2 image(s) could not be stored because they were in read-only state.");
    EXPECT_EQ(FMSStoreSummary(0, 0, 0, 0, nullptr), "");
}

TEST(FMSStoreSummary, TranslationIsFilledNeverUsedAsAFormat)
{
    // A translation with other conversions in it stays text; only the first
    // "%d" takes the count.
    const TRQTranslate translate = [](const std::string& text) {
        // Finding the text at position 0 is a prefix test, so the other summary texts come back
        // untranslated.
        return text.rfind("%d image(s) were sent", 0) == 0 ? "%s %n %d Bilder %d gesendet" : text;
    };
    EXPECT_EQ(FMSStoreSummary(5, 0, 0, 0, translate), "%s %n 5 Bilder %d gesendet");
    // Without a "%d" the count has nowhere to go and the text stays as it is.
    EXPECT_EQ(FillCount("no count", 3), "no count");
}

TEST(FMSStoreSummary, NothingToStore)
{
    // The first number is the total. When all 4 are stored already, one sentence replaces the
    // counted lines; with 3 stored and 1 read-only, each cause gets its own line.
    EXPECT_EQ(FMSNothingToStoreText(4, 4, 0, nullptr), "All images in this FMS have already been stored.");
    EXPECT_EQ(FMSNothingToStoreText(4, 3, 1, nullptr),
              "3 image(s) were not stored because they had already been stored earlier.\r\n"
              "1 image(s) could not be stored because they were in read-only state.");
}
