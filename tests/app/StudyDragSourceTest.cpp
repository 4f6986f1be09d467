// Images dragged onto a study: the view's in-process drag data leads through
// the view's windows to the document form that shows it; data from another
// program and a view that is gone carry nothing.

#include "StudyDragSource.h"

#include "container/RQComponentContainer.h"
#include "container/StudyManagerPorts.h"
#include "shell/ShellFakes.h"
#include "support/qt/QtTestSupport.h"
#include "view/qt/UberImage.h"

#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A document window: a widget that is a document form and takes drops of
// its own view only.
class CFormWindow : public QWidget, public CFakeForm {
public:
    bool CanDropToStudy(const IRQOwnedComponent* source, const CSafePtr<CStudy>&, const CSafePtr<CPatient>&) override
    {
        return TRQFormManager::FindOwnerImageForm(source) == this;
    }
    void DropToStudy(const IRQOwnedComponent*, TRQStudyGuidList& changed, const CSafePtr<CStudy>&,
                     const CSafePtr<CPatient>&) override
    {
        changed.insert("moved-to");
        ++Drops;
    }
    int Drops = 0;
};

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
    std::vector<std::string> Updated;
};

}  // namespace

TEST(StudyDragSource, ADraggedViewReachesTheStudyThroughItsDocumentWindow)
{
    qttest::EnsureQtApplication();
    CFormWindow window;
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
    CStudies* studies = nullptr;
    container.Creators.StudyManager = [&](TRQComponentContainer&, const TRQComponentKeys&) {
        auto s = std::make_unique<CStudies>();
        studies = s.get();
        return std::unique_ptr<IRQStudyManager>(std::move(s));
    };
    container.CreateStudyManager();
    bool accept = false;
    studies->OnDragOverStudy(studies, source.get(), accept, CSafePtr<CStudy>(), CSafePtr<CPatient>());
    EXPECT_TRUE(accept);
    studies->OnDragDropToStudy(studies, source.get(), CSafePtr<CStudy>(), CSafePtr<CPatient>());
    EXPECT_EQ(window.Drops, 1);
    EXPECT_EQ(studies->Updated, std::vector<std::string>({"moved-to"}));

    // Once the view is gone the drag carries nothing and nothing is dropped.
    delete view;
    EXPECT_EQ(source->GetControl(), nullptr);
    studies->OnDragOverStudy(studies, source.get(), accept, CSafePtr<CStudy>(), CSafePtr<CPatient>());
    EXPECT_FALSE(accept);
    studies->OnDragDropToStudy(studies, source.get(), CSafePtr<CStudy>(), CSafePtr<CPatient>());
    EXPECT_EQ(window.Drops, 1);
}

TEST(StudyDragSource, ForeignDataAndGoneViewsCarryNothing)
{
    qttest::EnsureQtApplication();
    QMimeData foreign;
    foreign.setData(TRQUberImageMimeData::Format, QByteArray("from another program"));
    EXPECT_EQ(TRQStudyDragSource::FromMimeData(&foreign), nullptr);
    EXPECT_EQ(TRQStudyDragSource::FromMimeData(nullptr), nullptr);

    auto* view = new TRQUberImage();
    TRQUberImageMimeData data(view);
    delete view;
    EXPECT_EQ(TRQStudyDragSource::FromMimeData(&data), nullptr);
}
