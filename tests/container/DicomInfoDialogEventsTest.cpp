#include "container/RQComponentContainer.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "shell/DicomInfoDialogPort.h"
#include "shell/ShellFakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Records the records of every run and answers as told.
class CRecordingDicomInfo : public IRQDicomInfoDialog {
public:
    bool Answer = true;
    int Runs = 0;
    CSafePtr<CImage> Image;
    CSafePtr<CImageSeries> Series;
    CSafePtr<CStudy> Study;
    CSafePtr<CPatient> Patient;
    bool Execute(const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>& study,
                 const CSafePtr<CPatient>& patient) override
    {
        ++Runs;
        Image = image;
        Series = series;
        Study = study;
        Patient = patient;
        return Answer;
    }
};

// A component that is no DICOM information dialog.
class CPlainComponent : public IRQComponent {};

}  // namespace

TEST(DicomInfoDialogEvents, AFormsRequestRunsTheContainersDialogWithTheFourRecords)
{
    CFakeArea area;
    TRQComponentContainer container;
    CRecordingDicomInfo* dialog = nullptr;
    container.Creators.DicomInfoDialog = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto made = std::make_unique<CRecordingDicomInfo>();
        dialog = made.get();
        return std::unique_ptr<IRQComponent>(std::move(made));
    };
    // The manager may come first: the dialog is looked up at each request.
    container.CreateFormManager(&area, nullptr, nullptr);
    TRQFormManager* manager = container.GetFormManager();
    ASSERT_NE(manager, nullptr);
    CSafePtr<CImage> image(new CImage(2, 2, 8, 1, CImage::TypeGrey));
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    CSafePtr<CStudy> study(new CStudy());
    CSafePtr<CPatient> patient(new CPatient());

    bool result = true;
    manager->FormShowDicomInfo(nullptr, result, image, series, study, patient);
    EXPECT_FALSE(result);  // no dialog yet

    container.CreateDicomInfoDialog();
    ASSERT_NE(dialog, nullptr);
    manager->FormShowDicomInfo(nullptr, result, image, series, study, patient);
    EXPECT_TRUE(result);
    EXPECT_EQ(dialog->Runs, 1);
    EXPECT_EQ(dialog->Image.Get(), image.Get());
    EXPECT_EQ(dialog->Series.Get(), series.Get());
    EXPECT_EQ(dialog->Study.Get(), study.Get());
    EXPECT_EQ(dialog->Patient.Get(), patient.Get());

    // Cancel in the dialog is the form's false.
    dialog->Answer = false;
    manager->FormShowDicomInfo(nullptr, result, image, series, study, patient);
    EXPECT_FALSE(result);
    EXPECT_EQ(dialog->Runs, 2);
}

TEST(DicomInfoDialogEvents, AComponentThatIsNoDicomInformationDialogAnswersFalse)
{
    CFakeArea area;
    TRQComponentContainer container;
    container.Creators.DicomInfoDialog = [](TRQComponentContainer&, const TRQComponentKeys&) {
        return std::unique_ptr<IRQComponent>(std::make_unique<CPlainComponent>());
    };
    container.CreateDicomInfoDialog();
    container.CreateFormManager(&area, nullptr, nullptr);
    bool result = true;
    container.GetFormManager()->FormShowDicomInfo(
        nullptr, result, CSafePtr<CImage>(new CImage(1, 1, 8, 1, CImage::TypeGrey)), {}, {}, {});
    EXPECT_FALSE(result);
}
