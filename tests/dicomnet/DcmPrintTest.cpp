/*
 * Checks film printing and page set-up without a printer. The print tests hand TDcmPrint a control
 * that records its calls, properties and image records in a log owned by the test, and then
 * compare bytes and call order. A successful Execute sends properties 256, 257 and 272, starts
 * printing and finally clears the job; a refusal or an exception becomes one OnError call and a
 * false answer. The page set-up tests work on the form model directly or through a ShowDialog
 * function that plays the user.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dicomnet/DcmPageSetup.h"
#include "dicomnet/DcmPrint.h"
#include "settings/IniWrapper.h"

namespace {

// Kept outside the control because TDcmPrint owns and destroys that one. Tests declare the log
// before the printer, so the control's reference stays valid for its whole life.
struct PrintLog {
    std::vector<std::pair<int, std::vector<std::uint8_t>>> properties;
    std::vector<TDcmImageRecord> images;
    std::vector<std::string> calls;
};

class RecordingPrintControl : public IDcmPrintControl {
public:
    explicit RecordingPrintControl(PrintLog& log) : Log(log) {}
    bool AddImage(const TDcmBitmapPixels&, const TDcmImageRecord& record) override
    {
        Log.images.push_back(record);
        Log.calls.push_back("AddImage");
        return true;
    }
    bool SetPrintProperty(int property, const std::vector<std::uint8_t>& value) override
    {
        Log.properties.emplace_back(property, value);
        Log.calls.push_back("SetPrintProperty " + std::to_string(property));
        // The property is logged before it is judged, so a refused one still appears in the log.
        // The default of -1 matches none of the three properties sent.
        return property != RefuseProperty;
    }
    bool StartPrinting() override
    {
        Log.calls.push_back("StartPrinting");
        // Lets an exception leave the control, to show that Execute turns it into a message and a
        // false answer.
        if (ThrowOnStart)
            throw std::runtime_error("lost");
        return true;
    }
    bool ClearPrintJob() override
    {
        Log.calls.push_back("ClearPrintJob");
        return true;
    }
    PrintLog& Log;
    int RefuseProperty = -1;
    bool ThrowOnStart = false;
};

// Reads four bytes in the host's byte order; memcpy avoids an unaligned access. The caller must
// make sure that at + 4 does not pass the end, as nothing is checked here.
std::int32_t Int32At(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(DcmPrint, FilmRecordBytesFollowTheLayoutAndTextsAreCutToTheirField)
{
    PrintLog log;
    TDcmPrint print(std::make_unique<RecordingPrintControl>(log));
    TDcmPageSetupInfo info;
    info.NumberOfCopies = 3;
    info.PrintPriority = "HIGH";
    info.MediumType = "BLUE FILM";
    info.FilmDestination = "MAGAZINE";
    // 68 characters for a field of 64, so the last four must be cut without running into the
    // orientation behind it.
    info.FilmSessionLabel = std::string(64, 'L') + "TAIL";
    info.FilmOrientation = "LANDSCAPE";
    info.FilmSizeID = "14INX17IN";
    info.BorderDensity = "BLACK";
    info.EmptyImageDensity = "WHITE";
    info.ColorPrinting = true;
    print.SetPageSetup(info);
    ASSERT_TRUE(print.Execute());
    ASSERT_EQ(log.properties.size(), 3u);
    EXPECT_EQ(log.properties[0].first, 256);
    EXPECT_EQ(Int32At(log.properties[0].second, 0), 1);  // without the layout flag 1 and 1
    EXPECT_EQ(log.properties[1].first, 257);
    EXPECT_EQ(Int32At(log.properties[1].second, 0), 1);
    EXPECT_EQ(log.properties[2].first, 272);
    const auto& film = log.properties[2].second;
    // Two 4-byte numbers, then texts of 16 bytes, except the label with 64: 8 + 3 x 16 = 56, 56 +
    // 64 = 120, and 120 + 4 x 16 = 184.
    ASSERT_EQ(film.size(), 184u);
    EXPECT_EQ(Int32At(film, 0), 0);
    EXPECT_EQ(Int32At(film, 4), 3);
    auto text = [&](std::size_t at, std::size_t size) {
        // A full field has no terminating zero, so strnlen stops at the field's size instead of
        // reading on into the next one.
        return std::string(reinterpret_cast<const char*>(film.data() + at),
                           strnlen(reinterpret_cast<const char*>(film.data() + at), size));
    };
    EXPECT_EQ(text(8, 16), "HIGH");
    EXPECT_EQ(text(24, 16), "BLUE FILM");
    EXPECT_EQ(text(40, 16), "MAGAZINE");
    EXPECT_EQ(text(56, 64), std::string(64, 'L'));  // full field, no terminator, tail cut
    EXPECT_EQ(film[120], 'L');                      // orientation starts right after
    EXPECT_EQ(text(120, 16), "LANDSCAPE");
    EXPECT_EQ(text(136, 16), "14INX17IN");
    EXPECT_EQ(text(152, 16), "BLACK");
    EXPECT_EQ(text(168, 16), "WHITE");
    EXPECT_EQ(film[183], 0);
    EXPECT_EQ(log.calls.back(), "ClearPrintJob");
    EXPECT_EQ(log.calls[log.calls.size() - 2], "StartPrinting");
}

TEST(DcmPrint, LayoutCountsAndImageRecords)
{
    PrintLog log;
    TDcmPrint print(std::make_unique<RecordingPrintControl>(log));
    // With this flag the counts 3 and 2 are sent; the test above leaves it off and gets 1 and 1.
    print.SetUseLayout(true);
    print.SetLayoutCountA(3);
    print.SetLayoutCountB(2);
    TDcmBitmapPtr bitmap(new TDcmBitmap);
    bitmap->Bitmap = new TDcmBitmapPixels(4, 2);
    bitmap->Position = TPoint{2, 1};
    // 80.5 has an exact float form, so narrowing it from double in the record loses nothing.
    bitmap->RequestedImageSize = 80.5;
    ASSERT_TRUE(print.AddImage(bitmap));
    ASSERT_EQ(log.images.size(), 1u);
    const TDcmImageRecord& r = log.images[0];
    std::int32_t size = 0;
    float scale = 0, x = 0, y = 0;
    std::memcpy(&size, r.data(), 4);
    std::memcpy(&scale, r.data() + 8, 4);
    std::memcpy(&x, r.data() + 20, 4);
    std::memcpy(&y, r.data() + 24, 4);
    // The record begins with its own length, 68, which makes index 67 below its last byte.
    EXPECT_EQ(size, 68);
    EXPECT_FLOAT_EQ(scale, 80.5f);
    EXPECT_FLOAT_EQ(x, 2.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    for (std::size_t i : {4u, 12u, 16u, 28u, 67u})
        EXPECT_EQ(r[i], 0) << i;
    ASSERT_TRUE(print.Execute());
    EXPECT_EQ(Int32At(log.properties[0].second, 0), 3);
    EXPECT_EQ(Int32At(log.properties[1].second, 0), 2);
    // The DICOM form is STANDARD\C,R, with columns first: 3 columns and 2 rows.
    EXPECT_EQ(DcmImageDisplayFormat(3, 2), "STANDARD\\3,2");
}

TEST(DcmPrint, FailuresReportTheirMessageAndAnswerFalse)
{
    struct Case {
        int refuse;
        bool throwOnStart;
        const char* message;
    };
    // The first three cases refuse one property each; the last refuses none and throws on start.
    // Both layout properties share one message.
    for (const Case& c :
         {Case{256, false, "Failed to configure DICOM layout. Please check the version of DICOM components."},
          Case{257, false, "Failed to configure DICOM layout. Please check the version of DICOM components."},
          Case{272, false, "DICOM parameters for printing could not be set."},
          Case{-1, true, "Printing failed for unknown reason."}}) {
        PrintLog log;
        auto* control = new RecordingPrintControl(log);
        control->RefuseProperty = c.refuse;
        control->ThrowOnStart = c.throwOnStart;
        TDcmPrint print{std::unique_ptr<IDcmPrintControl>(control)};
        std::vector<TRQError> errors;
        print.OnError = [&](TDcmPrint*, TRQError& e) { errors.push_back(e); };
        EXPECT_FALSE(print.Execute());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].ErrorMessage.Message, c.message);
        EXPECT_EQ(errors[0].ErrorMessage.Component, "TDcmPrint");
        EXPECT_EQ(errors[0].ErrorMessage.Function, "Execute");
        EXPECT_EQ(errors[0].ErrorMessage.Type, 2);
        // The printing state must be reset on the failing paths too, including the one left by an
        // exception.
        EXPECT_FALSE(print.IsPrinting());
    }
    PrintLog log;
    TDcmPrint print(std::make_unique<RecordingPrintControl>(log));
    std::vector<TRQError> errors;
    print.OnError = [&](TDcmPrint*, TRQError& e) { errors.push_back(e); };
    // A null bitmap and a bitmap object without pixels are both refused, with one error each.
    EXPECT_FALSE(print.AddImage(TDcmBitmapPtr()));
    EXPECT_FALSE(print.AddImage(TDcmBitmapPtr(new TDcmBitmap)));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].ErrorMessage.Message, "Cannot print image. Image data is missing.");
    // Without a control, and with no OnError set, both calls simply answer false.
    TDcmPrint none(nullptr);
    EXPECT_FALSE(none.Execute());
    EXPECT_FALSE(none.ClearPrintJob());
}

TEST(DcmPageSetup, NewFormDefaultsAndPageSizes)
{
    TDcmPageSetupFormModel form;
    TDcmPageSetupInfo info;
    // Empty texts stand for a new installation; the form model replaces them with its own
    // defaults.
    info.FilmSizeID = "";
    info.MediumType = "";
    form.GetPageSetup(info);
    EXPECT_EQ(info.FilmSizeID, "A4");
    EXPECT_EQ(info.MediumType, "PAPER");
    EXPECT_EQ(info.FilmOrientation, "PORTRAIT");
    EXPECT_EQ(info.NumberOfCopies, 1);
    EXPECT_FALSE(info.ColorPrinting);
    ASSERT_EQ(DcmFilmSizes().size(), 12u);
    // 14 x 17 inches landscape.
    form.SizeIndex = 7;
    // Portrait and Landscape are two separate flags, so both have to be changed to turn the page.
    form.Portrait = false;
    form.Landscape = true;
    double w = 0, h = 0;
    ASSERT_TRUE(form.GetPageSize(w, h));
    EXPECT_DOUBLE_EQ(w, 431.8);
    EXPECT_DOUBLE_EQ(h, 355.6);
    // -1 means no size is selected, so there is no page size to give.
    form.SizeIndex = -1;
    EXPECT_FALSE(form.GetPageSize(w, h));
    // Copies are held within 1 to 20: 25 becomes 20 and 0 becomes 1.
    form.SetCopies(25);
    EXPECT_EQ(form.Copies, 20);
    form.SetCopies(0);
    EXPECT_EQ(form.Copies, 1);
}

TEST(DcmPageSetup, UnknownStoredSizeShowsA4AndCancelKeepsSettingsButNotPlacement)
{
    TDcmPageSetup setup;
    EXPECT_EQ(setup.SizeInfo.Width, 352);
    EXPECT_EQ(setup.SizeInfo.Height, 256);
    // An unknown size leaves the form on its A4 default, and confirming the dialog then writes A4
    // over the stored text.
    setup.Info.FilmSizeID = "WHATEVER";
    setup.ShowDialog = [](TDcmPageSetup*, TDcmPageSetupFormModel& form, TRQSizeInfo& placement) {
        EXPECT_EQ(form.SizeIndex, 10);  // A4 stays selected
        placement.Left = 5;
        return true;
    };
    ASSERT_TRUE(setup.Execute());
    EXPECT_EQ(setup.Info.FilmSizeID, "A4");
    EXPECT_EQ(setup.SizeInfo.Left, 5);
    setup.ShowDialog = [](TDcmPageSetup*, TDcmPageSetupFormModel& form, TRQSizeInfo& placement) {
        form.SizeIndex = 7;
        form.Landscape = true;
        form.Portrait = false;
        placement.Left = 9;
        // Answering false is Cancel: the film size and the 210 mm page width stay as they were,
        // but the window placement is taken over, so Left becomes 9.
        return false;
    };
    EXPECT_FALSE(setup.Execute());
    EXPECT_EQ(setup.Info.FilmSizeID, "A4");
    EXPECT_DOUBLE_EQ(setup.PageWidth, 210.0);
    EXPECT_EQ(setup.SizeInfo.Left, 9);
    EXPECT_FALSE(setup.LoadSettings());  // no settings path
}

}  // namespace
