/*
 * Opens the DICOM info dialog on a small image and checks what the form shows, what OK and Cancel
 * store in the image and which window size is kept. The fixture replaces the export of the data
 * set with fixed XML and the message box with a recorder that answers at once. Execute does not
 * return while the form is open, so a test that works on the form sets up a ModalDialogDriver
 * first, whose callback closes it with a button.
 */
#ifdef QL_DICOMNET_WITH_QT

#include <gtest/gtest.h>

// Before the Qt headers: the dictionary has a member named like a Qt keyword.
#include "dicom/DicomDictionary.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomnet/DcmNetMessages.h"
#include "dicomnet/qt/DcmInfoComponent.h"
#include "dicomnet/qt/DcmInfoForm.h"
#include "dicomnet/qt/DcmXmlViewer.h"
#include "image/Image.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Three attributes, the count the tests expect as top level rows of the viewer. The patient name
// and the ID at (0010,0020) are also looked up by text or tag, so a change here reaches those
// tests.
const char* kExported = "<dicom_item>"
                        "<dicom_tag group=\"0x0010\" element=\"0x0010\" vr=\"PN\">INFO^PATIENT</dicom_tag>"
                        "<dicom_tag group=\"0x0010\" element=\"0x0020\" vr=\"LO\">I-1</dicom_tag>"
                        "<dicom_tag group=\"0x0008\" element=\"0x0060\" vr=\"CS\">DX</dicom_tag>"
                        "</dicom_item>";

class InfoDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        EnsureDefaultDcmDictionaryLoaded();
        image = CSafePtr<CImage>(new CImage(2, 2, 8, 1, CImage::TypeGrey));
        dialog.SetImage(image);
        dialog.CreateImageDataSet = [](const CSafePtr<CImage>&, const CSafePtr<CImageSeries>&, const CSafePtr<CStudy>&,
                                       const CSafePtr<CPatient>&, std::string& xml) {
            xml = kExported;
            return true;
        };
        BindDcmInfoForm(dialog);
        dcmnetmsg::SetMessageFunction([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
            questions.push_back(text);
            return answer;
        });
    }
    // The function set in SetUp captures this fixture and would outlive it if it were left in
    // place.
    void TearDown() override { dcmnetmsg::SetMessageFunction(nullptr); }

    std::string Override()
    {
        // "" when the image has no override layer.
        std::string xml;
        return GetDefaultDcmDataUtils()->GetImageDicomOverrideData(xml, image->GetInfoForSave()) ? xml : "";
    }

    CSafePtr<CImage> image;
    TDcmInfoDialog dialog;
    std::vector<std::string> questions;
    int answer = mrYes;
};

TEST_F(InfoDialog, OkWithoutChangesStoresNoOverrideLayer)
{
    int busyEnds = 0;
    dialog.OnBusyEnd = [&](TDcmInfoDialog*) { ++busyEnds; };
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        auto* form = qobject_cast<TFormDcmInfo*>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Viewer->topLevelItemCount(), 3);
        form->ButtonOK->click();
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(busyEnds, 1);
    EXPECT_EQ(Override(), "");
    std::string data;
    // OK stores the exported data set itself even though nothing was changed; just the override
    // layer is left out.
    GetDefaultDcmDataUtils()->GetImageDicomData(data, image->GetInfoForSave());
    EXPECT_NE(data.find("INFO^PATIENT"), std::string::npos);
}

// Maximised and closed, the dialog opens again at the size it had before.
TEST_F(InfoDialog, AMaximisedDialogReopensAtItsFormerSize)
{
    dialog.SetSizeInfo(40, 30, 520, 380, false);
    QRect shown;
    qttest::ModalDialogDriver maximise([&](QWidget* modal) {
        auto* form = qobject_cast<TFormDcmInfo*>(modal);
        ASSERT_NE(form, nullptr);
        shown = form->geometry();
        form->showMaximized();
        // The window system applies the new state and size in its own time, so both are waited
        // for, up to two minutes. A width above the 520 it opened with shows that the resize has
        // arrived.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->isMaximized() && form->width() > 520; }, 120000));
        QApplication::processEvents();
        form->ButtonCancel->click();
    });
    EXPECT_FALSE(dialog.Execute());
    ASSERT_TRUE(maximise.Ran());
    EXPECT_EQ(shown.size(), QSize(520, 380));
    const TRQSizeInfo kept = dialog.GetSizeInfo();
    EXPECT_TRUE(kept.Maximized);
    // The size kept is the one before maximising, next to the Maximized flag, and it is kept
    // although Cancel closed the form.
    EXPECT_EQ(kept.Width, 520);
    EXPECT_EQ(kept.Height, 380);
    QSize reopened;
    qttest::ModalDialogDriver look([&](QWidget* modal) {
        reopened = modal->size();
        qobject_cast<TFormDcmInfo*>(modal)->ButtonCancel->click();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(reopened, QSize(520, 380));
}

TEST_F(InfoDialog, DeletionAsksThenIsStoredAndShowsMarkedNextTime)
{
    qttest::ModalDialogDriver driver([&](QWidget* modal) {
        auto* form = qobject_cast<TFormDcmInfo*>(modal);
        ASSERT_NE(form, nullptr);
        TDcmXmlViewerModel& model = form->Viewer->Model();
        TDcmXmlViewerNode* id = nullptr;
        for (const auto& node : model.GetTopLevel())
            if (node->Data.GetTag() == TDicomTag(0x0010, 0x0020))
                id = node.get();
        ASSERT_NE(id, nullptr);
        // The command works on the context node, so that is set first. Its question gets mrYes
        // from the fixture, which lets the deletion go on. The node is marked and stays in the
        // model, so id can still be read afterwards.
        model.SetContextNode(id);
        model.RunMenuCommand(vcDeleteAttribute);
        EXPECT_EQ(id->Data.Status, "deleted");
        form->ButtonOK->click();
    });
    EXPECT_TRUE(dialog.Execute());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Are you sure you want to delete selected attribute?");
    const std::string layer = Override();
    EXPECT_NE(layer.find("status=\"deleted\""), std::string::npos) << layer;
    // The second run shows the deletion marked (and opens where the first was left).
    qttest::ModalDialogDriver again([&](QWidget* modal) {
        auto* form = qobject_cast<TFormDcmInfo*>(modal);
        ASSERT_NE(form, nullptr);
        bool marked = false;
        for (const auto& node : form->Viewer->Model().GetTopLevel())
            if (node->Data.GetTag() == TDicomTag(0x0010, 0x0020))
                marked = node->Data.IsDeleted() && node->Data.IsOverridden();
        EXPECT_TRUE(marked);
        // Ctrl+Shift+C copies nothing; Ctrl+C copies the text listing.
        QApplication::clipboard()->setText("before");
        // The known text set above tells a clipboard left alone from one written anew.
        QTest::keyClick(form, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), "before");
        QTest::keyClick(form, Qt::Key_C, Qt::ControlModifier);
        EXPECT_NE(QApplication::clipboard()->text().toStdString().find("INFO^PATIENT"), std::string::npos);
        form->ButtonCancel->click();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(Override(), layer);  // Cancel stores nothing
}

TEST_F(InfoDialog, WithoutImageNothingIsShown)
{
    dialog.ClearRecords();
    bool shown = false;
    // Takes the place of the form and answers true as if OK were clicked, so a false from Execute
    // cannot come from here.
    dialog.ShowForm = [&](TDcmInfoDialog*) { return shown = true; };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_FALSE(shown);
    // No size was set and no form was shown, so this is the width the dialog starts with.
    EXPECT_EQ(dialog.GetSizeInfo().Width, 600);
}

TEST_F(InfoDialog, TheContainerComponentRunsTheDialogForARequestAndForgetsTheRecords)
{
    TRQDicomInfoDialogComponent component("Viewer\\DicomInfoDialog\\");
    // The component has a dialog of its own, so the fixture's replacement for the export has to be
    // handed to it too.
    component.Dialog().CreateImageDataSet = dialog.CreateImageDataSet;
    int starts = 0, ends = 0;
    component.OnBusyStart = [&](void* sender) {
        // The sender is the component, not the dialog inside it.
        EXPECT_EQ(sender, &component);
        ++starts;
    };
    component.OnBusyEnd = [&](void*) { ++ends; };
    qttest::ModalDialogDriver driver([](QWidget* modal) {
        auto* form = qobject_cast<TFormDcmInfo*>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Viewer->topLevelItemCount(), 3);
        form->ButtonOK->click();
    });
    EXPECT_TRUE(component.Execute(image, CSafePtr<CImageSeries>(), CSafePtr<CStudy>(), CSafePtr<CPatient>()));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(component.Dialog().Execute());  // records cleared: no image
}

}  // namespace

#endif
