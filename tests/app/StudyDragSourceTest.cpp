// Images dragged onto a study: the view's in-process drag data leads through
// the view's windows to the document form that shows it; data from another
// program and a view that is gone carry nothing.

#include "StudyDragSource.h"

#include "container/RQComponentContainer.h"
#include "container/StudyManagerPorts.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "view/qt/UberImage.h"

#include <algorithm>

#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

#if defined(QL_APP_WITH_TOMO_FORMS)
#include "database/Patient.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "documents/RQImageDocument.h"
#include "documents/qt/RQCustomImageForm.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "support/database/SyntheticImages.h"
#include "tomo/qt/ZQMShellForms.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#endif

namespace {

// A document window: a widget that is a document form and takes drops of
// its own view only.
class CFormWindow : public QWidget, public CFakeForm {
public:
    // Accepts only a drag whose chain of owners ends at this very window, so a view from another
    // window or one without any is refused.
    bool CanDropToStudy(const IRQOwnedComponent* source, const CSafePtr<CStudy>&, const CSafePtr<CPatient>&) override
    {
        return TRQFormManager::FindOwnerImageForm(source) == this;
    }
    // Reports one changed study under a made-up guid. The test looks for that guid in
    // CStudies::Updated, which shows that the caller hands the changed list on to the study
    // manager.
    void DropToStudy(const IRQOwnedComponent*, TRQStudyGuidList& changed, const CSafePtr<CStudy>&,
                     const CSafePtr<CPatient>&) override
    {
        changed.insert("moved-to");
        ++Drops;
    }
    int Drops = 0;
};

// A study manager with no studies: its lookups return false or empty text, and its commands do
// nothing. Only UpdateStudyStatus keeps a record, so a test can see which studies were refreshed
// after a drop.
class CStudies : public IRQStudyManager, public IRQStudyManagerEvents, public IRQStudyManagerStudies {
public:
    void SetVisible(bool) override {}
    bool GetVisible() const override { return true; }
    bool HasUsableButton(Button) const override { return true; }
    void ActivateDefaultStudy() override {}
    std::string GetSelectedStudyGuid() const override { return ""; }
    void NewStudy() override {}
    void EditStudy(const std::string&) override {}
    void DeleteStudy(const std::string&) override {}
    void ActivateStudy(const std::string&) override {}
    void MoveStudy(const std::string&) override {}
    void EditColumns() override {}
    void RefreshStudies() override {}
    void SetPatient(const CSafePtr<CPatient>&) override {}
    void ReleasePatient() override {}
    void UpdateAllStudyStatuses() override {}
    void UpdateStudyStatus(const std::string& guid) override { Updated.push_back(guid); }
    bool GetStudy(const std::string&, CSafePtr<CStudy>&) override { return false; }
    bool GetDefaultStudy(CSafePtr<CStudy>&) override { return false; }
    std::string GetActiveStudyGuid() const override { return ""; }
    bool GetActiveStudyReadOnly() const override { return false; }
    void UpdateStudy(const CSafePtr<CStudy>&, bool) override {}
    // Guids in the order of the calls, duplicates kept, so a study refreshed twice would show up
    // as two entries.
    std::vector<std::string> Updated;
};

}  // namespace

// Follows one drag from the view up to its window, then through the container's drag handlers,
// first with the view alive and then after its deletion.
TEST(StudyDragSource, ADraggedViewReachesTheStudyThroughItsDocumentWindow)
{
    qttest::EnsureQtApplication();
    CFormWindow window;
    // The panel puts one more widget between view and window, so the search for the owning form
    // has to climb more than one level.
    auto* panel = new QWidget(&window);
    auto* view = new TRQUberImage(panel);
    TRQUberImageMimeData data(view);

    std::unique_ptr<TRQStudyDragSource> source = TRQStudyDragSource::FromMimeData(&data);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetView(), view);
    EXPECT_EQ(TRQFormManager::FindOwnerImageForm(source->GetControl()), &window);
    // The dragged control names the view, its owners their widgets.
    EXPECT_EQ(source->GetControl()->GetItem(), static_cast<const QObject*>(view));
    EXPECT_EQ(source->GetControl()->GetOwner()->GetItem(), static_cast<const QObject*>(panel));

    TRQComponentContainer container;
    // The container owns the manager; this plain pointer is taken before ownership passes on and
    // is valid only while the container keeps it.
    CStudies* studies = nullptr;
    container.Creators.StudyManager = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto s = std::make_unique<CStudies>();
        studies = s.get();
        return std::unique_ptr<IRQStudyManager>(std::move(s));
    };
    container.CreateStudyManager();
    // Starts as false, so a true afterwards can only have been written by the handler.
    bool accept = false;
    studies->OnDragOverStudy(studies, source.get(), accept, CSafePtr<CStudy>(), CSafePtr<CPatient>());
    EXPECT_TRUE(accept);
    studies->OnDragDropToStudy(studies, source.get(), CSafePtr<CStudy>(), CSafePtr<CPatient>());
    EXPECT_EQ(window.Drops, 1);
    // Exactly one entry: one drop reported one changed guid, and it was passed on once.
    EXPECT_EQ(studies->Updated, std::vector<std::string>({"moved-to"}));

    // Once the view is gone the drag carries nothing and nothing is dropped.
    delete view;
    // The source object outlives the view here, so it has to notice the deletion itself and return
    // null instead of a stale pointer.
    EXPECT_EQ(source->GetControl(), nullptr);
    // accept still holds true from the first drag, so the false expected below proves that the
    // handler resets it.
    studies->OnDragOverStudy(studies, source.get(), accept, CSafePtr<CStudy>(), CSafePtr<CPatient>());
    EXPECT_FALSE(accept);
    studies->OnDragDropToStudy(studies, source.get(), CSafePtr<CStudy>(), CSafePtr<CPatient>());
    EXPECT_EQ(window.Drops, 1);
}

TEST(StudyDragSource, ForeignDataAndGoneViewsCarryNothing)
{
    qttest::EnsureQtApplication();
    QMimeData foreign;
    // The format name is the right one but the object is a plain QMimeData, so a matching name
    // alone must not be enough to yield a source.
    foreign.setData(TRQUberImageMimeData::Format, QByteArray("from another program"));
    EXPECT_EQ(TRQStudyDragSource::FromMimeData(&foreign), nullptr);
    EXPECT_EQ(TRQStudyDragSource::FromMimeData(nullptr), nullptr);

    auto* view = new TRQUberImage();
    TRQUberImageMimeData data(view);
    // Here the view goes before the source is made, while in the test above it went afterwards;
    // both orders have to be handled.
    delete view;
    EXPECT_EQ(TRQStudyDragSource::FromMimeData(&data), nullptr);

    // A drag whose named source control is gone carries nothing either.
    TRQUberImage kept;
    TRQUberImageMimeData hosted(&kept);
    auto* host = new QWidget();
    // With a source control named, the drag depends on that widget as well as on the view. The
    // view stays alive to the end, so the nulls below come from the host's deletion alone.
    hosted.SourceControl = host;
    ASSERT_NE(TRQStudyDragSource::FromMimeData(&hosted), nullptr);
    std::unique_ptr<TRQStudyDragSource> source = TRQStudyDragSource::FromMimeData(&hosted);
    delete host;
    EXPECT_EQ(source->GetControl(), nullptr);
    EXPECT_EQ(TRQStudyDragSource::FromMimeData(&hosted), nullptr);
}

#if defined(QL_APP_WITH_TOMO_FORMS)

// A slice dragged out of a cell of a reconstruction window's matrix onto
// another study moves the window's series there; a drag of another window's
// cell, or of a lone view, moves nothing.
TEST(StudyDragSource, ACellDraggedOutOfTheSliceMatrixMovesTheSeries)
{
    qttest::EnsureQtApplication();
    // The document questions of this test, whatever a main window of an
    // earlier test installed (its message boxes would wait for a user): none
    // is expected, each is counted and cancelled.
    std::vector<std::string> questions;
    // The function holds a reference to the local list of questions, so it must be uninstalled
    // before that list is destroyed.
    docmsg::SetMessageFunction([&questions](const std::string& text, int, int) {
        questions.push_back(text);
        return docmsg::ResultCancel;
    });
    // Declared after the list, so it is destroyed first, and it also runs when a failed ASSERT
    // leaves the test early.
    struct QuestionsOff {
        ~QuestionsOff() { docmsg::SetMessageFunction(nullptr); }
    } questionsOff;
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    SetGlobalMDIParent(&area);
    CSafePtr<CPatient> patient(new CPatient());
    CSafePtr<CStudy> own(new CStudy());
    own->GetGuid() = CGuid("11111111-2222-3333-4444-555555555555");
    CSafePtr<CStudy> other(new CStudy());
    other->GetGuid() = CGuid("99999999-2222-3333-4444-555555555555");
    TRQTomoFormFactory factory;
    // Both windows get the same patient and the same study, so after the drop a difference between
    // them can only come from the move.
    factory.ResolveRecords = [&](const CSafePtr<CImageSeries>&, CSafePtr<CPatient>& p, CSafePtr<CStudy>& s) {
        p = patient;
        s = own;
    };
    // Series in the order their windows were opened: index 0 belongs to the dragged window, index
    // 1 to the bystander. studyOf below relies on this order.
    std::vector<CSafePtr<CImageSeries>> shown;
    // Builds an unsaved one-volume series, opens it in a new window and returns that window, or
    // null when the form cannot be created or refuses the series; the callers check for null.
    auto openReconstruction = [&]() -> TRQShellRecoSeriesForm* {
        CSafePtr<CImage> volume = dbsample::MakeVolume(48, 48, 6, 3);
        volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        SetImageModality(volume->info, rqitReconstruction);
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
        // The setters below write into the info tree, so one is supplied if the new series came
        // without it.
        if (!series->GetInfo().Get()) {
            series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
        }
        SetSeriesModality(series->GetInfo(), rqitReconstruction);
        SetSeriesSaveStatus(series->GetInfo(), rqsvUnsaved);
        series->AddImage(volume);
        shown.push_back(series);
        IRQDocumentForm* form = factory.CreateForm(rqfkRecoSeries);
        if (!form || !form->LoadSeries(series, false)) {
            return nullptr;
        }
        dynamic_cast<TRQCustomImageForm*>(form)->ShowForm();
        // Handling an event can post further ones, so several rounds are run to let the window
        // settle.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        return dynamic_cast<TRQShellRecoSeriesForm*>(form);
    };
    TRQShellRecoSeriesForm* dragged = openReconstruction();
    TRQShellRecoSeriesForm* bystander = openReconstruction();
    ASSERT_NE(dragged, nullptr);
    ASSERT_NE(bystander, nullptr);
    TZQMMatrixImageViewer* viewer = dragged->GetMatrixViewer();
    ASSERT_NE(viewer, nullptr);
    // Cell 1 is dragged below, so at least two cells must exist.
    ASSERT_GE(viewer->UberImages().size(), 2u);

    TRQComponentContainer container;
    CStudies* studies = nullptr;
    container.Creators.StudyManager = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto s = std::make_unique<CStudies>();
        studies = s.get();
        return std::unique_ptr<IRQStudyManager>(std::move(s));
    };
    container.CreateStudyManager();

    // What a drag started in a cell carries onto the study.
    auto dragOut = [](TRQUberImage* cell) {
        std::unique_ptr<TRQStudyDragSource> source;
        cell->DragExecutor = [&source](QMimeData* data) { source = TRQStudyDragSource::FromMimeData(data); };
        cell->DoStartDrag();
        // The executor refers to the local source, so it is removed before this function returns.
        cell->DragExecutor = nullptr;
        return source;
    };
    auto studyOf = [&](std::size_t window) { return shown[window]->GetInfoValue("study_guid"); };
    const std::string before = studyOf(1);

    // A lone view is no window's viewer: nothing accepts it.
    TRQUberImage lone;
    std::unique_ptr<TRQStudyDragSource> loneSource = dragOut(&lone);
    // A source is made even for a view without a window; the refusal comes later, when no owning
    // form is found.
    ASSERT_NE(loneSource, nullptr);
    // Starts as true, so that the refusal is seen to be written.
    bool accept = true;
    studies->OnDragOverStudy(studies, loneSource.get(), accept, other, patient);
    EXPECT_FALSE(accept);

    std::unique_ptr<TRQStudyDragSource> source = dragOut(viewer->UberImages()[1]);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetView(), viewer->UberImages()[1]);
    // The control is the whole matrix viewer and not the dragged cell, unlike the single view of
    // the first test, whose control was the view itself.
    EXPECT_EQ(source->GetControl()->GetItem(), static_cast<const QObject*>(viewer));
    accept = false;
    studies->OnDragOverStudy(studies, source.get(), accept, other, patient);
    EXPECT_TRUE(accept);
    studies->OnDragDropToStudy(studies, source.get(), other, patient);
    EXPECT_EQ(studyOf(0), RecordGuidText(other));
    EXPECT_EQ(studyOf(1), before);
    // The status of both studies is brought up to date.
    std::vector<std::string> updated = studies->Updated;
    // Sorted on both sides because the order of the two updates does not matter; a missing or
    // repeated one still fails the comparison.
    std::sort(updated.begin(), updated.end());
    std::vector<std::string> expected{RecordGuidText(own), RecordGuidText(other)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(updated, expected);

    // Both windows close without the save question (their series are unsaved).
    QPointer<QWidget> draggedWindow = dynamic_cast<QWidget*>(static_cast<IRQDocumentForm*>(dragged));
    EXPECT_TRUE(dragged->CloseFormWithoutQuery());
    EXPECT_TRUE(bystander->CloseFormWithoutQuery());
    QApplication::processEvents();
    EXPECT_TRUE(questions.empty()) << "asked: " << (questions.empty() ? std::string() : questions.front());
    // The QPointer turns null if closing deletes the window, so both a deleted and a merely hidden
    // window count as closed.
    EXPECT_TRUE(!draggedWindow || !draggedWindow->isVisible()) << "the window did not close";
    // The area is a local of this test, so the global parent must not go on pointing to it.
    SetGlobalMDIParent(nullptr);
}

#endif
