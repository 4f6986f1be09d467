// The panorama association of a VT window, reached as the user reaches it:
// the action handler's "ActionAssociateWithPan" goes to the active window,
// which asks the form manager how many reconstruction tasks use its VT study
// (the database's task record: the first two counters are the waiting and
// the running tasks) and refuses while there are any.

#include "tomo/qt/ZQMShellForms.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include <QApplication>
#include <QMdiArea>

#include <gtest/gtest.h>

#include "database/Patient.h"
#include "database/RQLiteDatabase.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "shell/RQActionContainer.h"
#include "shell/RQActionHandler.h"
#include "shell/RQFormManager.h"
#include "ZQMWindowHost.h"
#include "support/database/SyntheticImages.h"
#include "support/qt/QtTestSupport.h"

namespace {

using zqmtest::CArea;
using zqmtest::CMetrics;

// The folder database with the queue's task counts of one VT study.
class CCountingDatabase : public TRQLiteDatabase
{
public:
    bool GetVTStudyTaskCounts(std::string guid, TRQVTStudyTaskCounts& counts) override
    {
        Asked.push_back(guid);
        counts = Counts;
        return true;
    }
    TRQVTStudyTaskCounts Counts;
    std::vector<std::string> Asked;
};

}  // namespace

TEST(ZQMAssociationRoute, TheActionIsRefusedWhileTasksInTheQueueUseTheStudy)
{
    qttest::EnsureQtApplication();
    QMdiArea mdi;
    mdi.resize(900, 700);
    SetGlobalMDIParent(&mdi);
    CSafePtr<CPatient> patient(new CPatient());
    CSafePtr<CStudy> study(new CStudy());
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    if (!series->GetInfo().Get()) {
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
    }
    SetSeriesModality(series->GetInfo(), rqitProjection);
    SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
    series->SetInfoValue("vt_study_guid", "{5A5A5A5A-1111-2222-3333-444455556666}");
    for (unsigned i = 0; i < 2; ++i) {
        CSafePtr<CImage> image = dbsample::MakePanoramicImage(64, 32, 1 + i);
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        series->AddImage(image);
    }

    TRQTomoFormFactory factory;
    factory.ResolveRecords = [&](const CSafePtr<CImageSeries>&, CSafePtr<CPatient>& p, CSafePtr<CStudy>& s) {
        p = patient;
        s = study;
    };
    CArea area;
    CMetrics metrics;
    CCountingDatabase database;
    TRQFormManager manager(&area, nullptr, &metrics);
    manager.Tomography.GetDatabase = [&database] { return static_cast<TRQDatabaseInterface*>(&database); };
    IRQDocumentForm* form = factory.CreateForm(rqfkProjSeries);
    ASSERT_NE(form, nullptr);
    area.Forms = {form};
    form->BindFormEvents(&manager);
    ASSERT_TRUE(form->LoadSeries(series, true));

    TRQShellComponents components;
    components.FormManager = &manager;
    TRQActionHandler handler(components);
    const std::string refusal =
        "Panoramic image cannot be associated while there are any VT reconstruction tasks in the queue using this VT "
        "study.";
    struct Case {
        int waiting;
        int running;
        int later;  // a counter without a stated meaning
        bool refused;
    };
    for (const Case c : {Case{1, 0, 0, true}, Case{0, 2, 0, true}, Case{0, 0, 5, false}}) {
        SCOPED_TRACE(std::to_string(c.waiting) + "/" + std::to_string(c.running));
        database.Counts = TRQVTStudyTaskCounts();
        database.Counts.Counts[0] = c.waiting;
        database.Counts.Counts[1] = c.running;
        database.Counts.Counts[2] = c.later;
        database.Asked.clear();
        std::vector<std::string> asked;
        docmsg::SetMessageFunction([&](const std::string& text, int, int) {
            asked.push_back(text);
            return static_cast<int>(docmsg::ResultOk);
        });
        TRQAction action(nullptr, "ActionAssociateWithPan");
        handler.HandleAction(&action);
        docmsg::SetMessageFunction({});
        EXPECT_EQ(database.Asked, std::vector<std::string>{"{5A5A5A5A-1111-2222-3333-444455556666}"});
        EXPECT_EQ(asked, c.refused ? std::vector<std::string>{refusal} : std::vector<std::string>{});
        // No study manager here: nothing gets associated either way.
        EXPECT_FALSE(dynamic_cast<TRQShellProjSeriesForm*>(form)->GetPanoramaAssociated());
    }
    form->CloseFormWithoutQuery();
    QApplication::processEvents();
    SetGlobalMDIParent(nullptr);
}

#endif
