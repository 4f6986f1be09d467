/*
 * Drives the shell port of the image window and the Qt message functions against a real
 * QApplication. The first test makes a window through the factory, loads a series into it and then
 * checks it purely through the IRQDocumentForm interface, by name and by action number. The second
 * answers real dialogs from a callback while the call that opened them is still blocked. The MDI
 * parent and the message functions are global state, so they are reset at the end of the tests
 * that touch them.
 */
#include "documents/qt/ShellImageForm.h"

#ifdef QL_DOCUMENTS_HAVE_SHELL_PORT

#include "../DocumentFixtures.h"
#include "documents/DocumentMessages.h"
#include "documents/qt/QtDocumentMessages.h"
#include "support/qt/QtTestSupport.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/ImageSeries.h"
#include "metadata/TempData.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

TEST(ShellImageForm, OpensASeriesThroughThePortAndAnswersByName)
{
    qttest::EnsureQtApplication();
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    SetGlobalMDIParent(&area);
    auto patient = docfix::MakePatient();
    auto study = docfix::MakeStudy();
    TRQDocumentFormFactory factory;
    // The resolver supplies the patient and study that the series alone does not carry here; the
    // GUID checks below compare against these same two objects.
    factory.ResolveRecords = [&](const CSafePtr<CImageSeries>&, CSafePtr<CPatient>& p, CSafePtr<CStudy>& s) {
        p = patient;
        s = study;
    };
    EXPECT_EQ(factory.CreateForm(rqfkFMS), nullptr);
    IRQDocumentForm* form = factory.CreateForm(rqfkImage);
    ASSERT_NE(form, nullptr);
    auto series = docfix::MakeSeries(docfix::MakeImage("intra", 60, 40));
    ASSERT_TRUE(form->LoadSeries(series, true));
    factory.ShowForm(form);
    QApplication::processEvents();

    // The MDI area finds the port on its sub-window's widget.
    ASSERT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(dynamic_cast<IRQDocumentForm*>(area.subWindowList()[0]->widget()), form);
    EXPECT_EQ(form->GetFormKind(), rqfkImage);
    EXPECT_EQ(form->GetImageType(), rqitIntra);
    EXPECT_EQ(form->GetPatientGuid(), patient->GetGuid().GetString());
    EXPECT_TRUE(form->ShowsItem(series->GetGuid().GetString()));
    EXPECT_TRUE(form->ShowsStudy(study->GetGuid().GetString()));
    EXPECT_TRUE(IsSeriesReadOnly(series->GetInfo()));
    EXPECT_EQ(form->GetImageSize().Width, 60);
    EXPECT_TRUE(form->GetFormActions().test(0));
    EXPECT_FALSE(form->GetFormActions().test(3));  // read-only: not savable

    EXPECT_TRUE(form->GetDisplayProperty("FitToView"));
    // Order matters here: the window starts fitted, and action 73 is expected after fitting is
    // switched off.
    form->SetDisplayProperty("FitToView", false);
    EXPECT_FALSE(form->GetDisplayProperty("FitToView"));
    EXPECT_TRUE(form->GetFormActions().test(73));  // pan tool once not fitted
    EXPECT_FALSE(form->GetDisplayProperty("NoSuchProperty"));
    form->SetDisplayProperty("Inverted", true);
    EXPECT_TRUE(form->GetDisplayProperty("Inverted"));
    // A quarter turn swaps the sides, so the 60 x 40 image now reports a width of 40.
    form->Perform("RotateRight", 0);
    EXPECT_EQ(form->GetImageSize().Width, 40);
    const TRQFormSize size = form->GetSizeForZoom(100, 1, 1, 1);
    EXPECT_GT(size.Width, 40);
    EXPECT_TRUE(form->QuerySave());  // read-only: nothing to ask
    form->CloseForm();
    QApplication::processEvents();
    SetGlobalMDIParent(nullptr);
    // subWindowList() returns a list by value, so deleting sub-windows inside the loop does not
    // disturb the iteration. The global parent is cleared first because the area is a local that
    // dies with the test.
    for (QMdiSubWindow* sub : area.subWindowList())
        delete sub;
    docmsg::SetMessageFunction({});
    docmsg::SetOptionsFunction({});
}

TEST(QtDocumentMessages, QuestionsShowAsMessageBoxes)
{
    qttest::EnsureQtApplication();
    InstallQtDocumentMessages();
    int answer = -1;
    {
        // The driver must exist before Show is called, since Show does not return until the box
        // has been answered.
        qttest::ModalDialogDriver driver([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "Save?");
            box->button(QMessageBox::No)->click();
        });
        answer = docmsg::Show("Save?", docmsg::Warning, docmsg::Yes | docmsg::No | docmsg::Cancel);
    }
    EXPECT_EQ(answer, docmsg::ResultNo);
    // Starts at the first option, so a final value of 1 proves that the selection was written
    // back.
    int chosen = 0;
    {
        qttest::ModalDialogDriver driver([](QWidget* modal) {
            const auto radios = modal->findChildren<QRadioButton*>();
            ASSERT_EQ(radios.size(), 2);
            radios[1]->setChecked(true);
            static_cast<QDialog*>(modal)->accept();
        });
        answer = docmsg::ShowWithOptions("What?", docmsg::Confirmation, docmsg::Ok | docmsg::Cancel, chosen,
                                         {"Only active image", "All images in the stack"});
    }
    EXPECT_EQ(answer, docmsg::ResultOk);
    EXPECT_EQ(chosen, 1);
    docmsg::SetMessageFunction({});
    docmsg::SetOptionsFunction({});
}

}  // namespace

#endif
