/*
 * Tests the stack window from creation by the factory to closing without a question, with real
 * sub-windows in an MDI area. One test loads a grouped series directly and lets the factory's
 * resolver find its records. The other starts windows from a view source, which passes a whole
 * series or a live layer, and gets the records as arguments. A quarter turn of a 120 x 60 image
 * serves as a visible mark: width 60 means that the turned state is shown, width 120 the untouched
 * image.
 */
#include "documents/qt/ShellStackForm.h"
#include "documents/qt/ShellFormBindings.h"

#ifdef QL_DOCUMENTS_HAVE_SHELL_PORT

#include "../DocumentFixtures.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "image/Guid.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "support/qt/QtTestSupport.h"
#if __has_include("view/RQImageStubInterface.h")
#include "view/RQImageStubInterface.h"
#endif

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace {

TEST(ShellStackForm, TheFactoryMakesAStackWindowThatOpensAGroupedSeries)
{
    qttest::EnsureQtApplication();
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    SetGlobalMDIParent(&area);
    auto patient = docfix::MakePatient();
    auto study = docfix::MakeStudy();
    TRQDocumentFormFactory factory;
    int resolved = 0;
    // Counts its calls as well as filling in the records, so the test can tell that opening one
    // series asks for them exactly once.
    factory.ResolveRecords = [&](const CSafePtr<CImageSeries>&, CSafePtr<CPatient>& p, CSafePtr<CStudy>& s) {
        p = patient;
        s = study;
        ++resolved;
    };
    IRQDocumentForm* form = factory.CreateForm(rqfkImageStack);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(dynamic_cast<TRQShellStackForm*>(form), nullptr);
    EXPECT_EQ(form->GetFormKind(), rqfkImageStack);

    const std::string group = CGuid().GetString();
    auto image = docfix::MakeImage("panorama", 120, 60);
    // The group is written into the image's info before the series is made and loaded, because the
    // window reports its group GUID from what it opened.
    SetImageGroup(image->info, group, 1, 3);
    auto series = docfix::MakeSeries(image);
    // The mode is chosen before loading, so that the load itself already runs in mode 0 and shows
    // one item.
    form->Perform("SetViewMode", 0);
    ASSERT_TRUE(form->LoadSeries(series, false));
    factory.ShowForm(form);
    QApplication::processEvents();

    // The area finds the port on its sub-window's widget; the records came
    // from the resolver.
    ASSERT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(dynamic_cast<IRQDocumentForm*>(area.subWindowList()[0]->widget()), form);
    EXPECT_EQ(resolved, 1);
    EXPECT_EQ(form->GetPatientGuid(), patient->GetGuid().GetString());
    EXPECT_TRUE(form->ShowsItem(series->GetGuid().GetString()));
    EXPECT_TRUE(form->ShowsStudy(study->GetGuid().GetString()));
    // Its own image only (individual mode), of its group.
    auto* stack = dynamic_cast<TRQShellStackForm*>(form);
    EXPECT_EQ(stack->GetItemCount(), 1);
    EXPECT_EQ(form->GetViewMode(), 0);
    EXPECT_FALSE(form->GetDisplayProperty("ViewMode"));
    EXPECT_TRUE(GuidTextEqual(form->GetGroupGuid(), group));
    EXPECT_EQ(form->GetImageSize().Width, 120);
    std::vector<CSafePtr<CImageSeries>> shown;
    ASSERT_TRUE(form->GetSeriesList(shown));
    ASSERT_EQ(shown.size(), 1u);
    // Compares pointers, not GUIDs: the list must hand back the very series object that was
    // loaded.
    EXPECT_EQ(shown.front().Get(), series.Get());
    EXPECT_GT(form->GetSizeForZoom(100, 0, 1, 1).Width, 120);
    // Operations reach the shown layer.
    form->Perform("RotateRight", 0);
    EXPECT_EQ(form->GetImageSize().Width, 60);
    EXPECT_NE(form->GetFormState(), nullptr);

    // The rotation is an unsaved change: closing without the question.
    EXPECT_TRUE(form->CloseFormWithoutQuery());
    QApplication::processEvents();
    // Either outcome counts as closed: the sub-window is gone or merely hidden. The isEmpty() test
    // must come first, as it keeps the index 0 from being used on an empty list.
    EXPECT_TRUE(area.subWindowList().isEmpty() || !area.subWindowList()[0]->isVisible());
    SetGlobalMDIParent(nullptr);
    for (QMdiSubWindow* sub : area.subWindowList())
        delete sub;
    docmsg::SetMessageFunction({});
    docmsg::SetOptionsFunction({});
}

// What a full-mouth slot hands the manager: the series only.
class CSeriesOnlySource : public IRQImageViewSource {
public:
    explicit CSeriesOnlySource(CSafePtr<CImageSeries> series) : Series(std::move(series)) {}
    // The one override of this source. It offers no view, which leaves the window nothing to start
    // from but the series.
    CSafePtr<CImageSeries> GetImageSeries() const override { return Series; }

private:
    CSafePtr<CImageSeries> Series;
};

// A stack window started from another window's view: from a layer view it
// takes the view's state (here its turned image); from any other source it
// opens the series, one window per image.
TEST(ShellStackForm, AWindowStartedFromAViewTakesTheLayerOrOpensTheSeries)
{
    qttest::EnsureQtApplication();
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    SetGlobalMDIParent(&area);
    auto patient = docfix::MakePatient();
    auto study = docfix::MakeStudy();
    // No ResolveRecords is set on this factory; InitializeFromView receives the study and patient
    // directly.
    TRQDocumentFormFactory factory;
    const std::string group = CGuid().GetString();
    auto image = docfix::MakeImage("panorama", 120, 60);
    SetImageGroup(image->info, group, 0, 2);
    auto series = docfix::MakeSeries(image);

    IRQDocumentForm* first = factory.CreateForm(rqfkImageStack);
    ASSERT_NE(first, nullptr);
    const CSeriesOnlySource plain(series);
    ASSERT_TRUE(first->InitializeFromView(&plain, study, patient));
    factory.ShowForm(first);
    auto* firstStack = dynamic_cast<TRQShellStackForm*>(first);
    ASSERT_EQ(firstStack->GetItemCount(), 1);
    // No SetViewMode was performed on this window, so mode 0 comes from starting it from a view.
    EXPECT_EQ(first->GetViewMode(), 0);
    EXPECT_TRUE(first->ShowsItem(series->GetGuid().GetString()));
    first->Perform("RotateRight", 0);
    ASSERT_EQ(first->GetImageSize().Width, 60);
    // Its windowing changed (where the views are the full image views).
    TRQCustomImageInterface* firstFace = firstStack->GetItem(0).View->GetCustomImageInterface();
    int brightness = 0;
    if (firstFace) {
        // The step is relative to the current brightness, so the value to look for is not simply
        // the one a new view starts with. It is read back after Update, and the later comparison
        // therefore uses what the view really holds instead of the requested sum.
        firstFace->SetBrightness(firstFace->GetBrightness() + 25);
        firstFace->Update();
        brightness = firstFace->GetBrightness();
    }

    IRQDocumentForm* second = factory.CreateForm(rqfkImageStack);
    ASSERT_NE(second, nullptr);
    // The source wraps the view inside the first window, so that window has to stay open until the
    // second has been initialized.
    const TRQDocumentViewSource layer(firstStack->GetItem(0).View);
    ASSERT_TRUE(second->InitializeFromView(&layer, study, patient));
    factory.ShowForm(second);
    auto* secondStack = dynamic_cast<TRQShellStackForm*>(second);
    ASSERT_EQ(secondStack->GetItemCount(), 1);
    EXPECT_EQ(second->GetViewMode(), 0);
    EXPECT_EQ(secondStack->GetItem(0).Series.Get(), series.Get());
    // Opening the series afresh would give 120; 60 shows that the turned layer was taken over.
    EXPECT_EQ(second->GetImageSize().Width, 60);
    if (firstFace) {
        // The layer view's windowing came along.
        ASSERT_NE(secondStack->GetItem(0).View->GetCustomImageInterface(), nullptr);
        // The state is carried over but the interface object is not shared: the second window
        // needs its own, or a change in one would show in the other.
        EXPECT_NE(secondStack->GetItem(0).View->GetCustomImageInterface(), firstFace);
        EXPECT_EQ(secondStack->GetItem(0).View->GetCustomImageInterface()->GetBrightness(), brightness);
    }

    IRQDocumentForm* third = factory.CreateForm(rqfkImageStack);
    // A null source is refused with false. The form exists all the same, so it still has to be
    // closed, and that succeeds although nothing was loaded.
    EXPECT_FALSE(third->InitializeFromView(nullptr, study, patient));
    EXPECT_TRUE(third->CloseFormWithoutQuery());
    EXPECT_TRUE(first->CloseFormWithoutQuery());
    EXPECT_TRUE(second->CloseFormWithoutQuery());
    QApplication::processEvents();
    SetGlobalMDIParent(nullptr);
    for (QMdiSubWindow* sub : area.subWindowList())
        delete sub;
    docmsg::SetMessageFunction({});
    docmsg::SetOptionsFunction({});
}

}  // namespace

#endif
