// The study the form manager asks for when it opens a stored series or
// full-mouth series: the study manager's, else the study among the folder
// database's own records; the database itself is never asked (it answers no
// study questions).

#include <gtest/gtest.h>

#include "HandlerFixture.h"
#include "image/Guid.h"
#include "shell/RQFormManager.h"

using namespace handlertest;

namespace {

CSafePtr<CImageSeries> FirstSeriesOf(CHandlerFixture& f, CSafePtr<CPatient>& owner)
{
    owner = f.PatientWithSeries();
    std::list<CSafePtr<CImageSeries>> series;
    if (owner.Get()) {
        f.database->GetSeries(series, owner, false);
    }
    return series.empty() ? CSafePtr<CImageSeries>() : series.front();
}

}  // namespace

TEST(FormManagerStudy, TheStudyManagersStudyFirstThenTheDatabaseRecordsNeverTheDatabasesQuestion)
{
    CHandlerFixture f;
    TRQFormManager* manager = f.container.GetFormManager();
    ASSERT_NE(manager, nullptr);
    CSafePtr<CPatient> owner;
    CSafePtr<CImageSeries> series = FirstSeriesOf(f, owner);
    ASSERT_TRUE(series.Get());
    const std::string guid = series->GetInfoValue("study_guid");
    ASSERT_FALSE(guid.empty());

    // The study manager knows it: its record.
    CSafePtr<CStudy> held(new CStudy(owner->GetGuid()));
    f.studies->Held[guid] = held;
    EXPECT_EQ(manager->GetStudyOfSeries(series).Get(), held.Get());

    // It does not (and has no default study): the database's own record.
    f.studies->Held.clear();
    CSafePtr<CStudy> found = manager->GetStudyOfSeries(series);
    ASSERT_TRUE(found.Get());
    EXPECT_TRUE(GuidTextEqual(found->GetGuid().GetString(), guid));

    // A study nobody has: none.
    series->SetInfoValue("study_guid", CGuid().GetString());
    EXPECT_FALSE(manager->GetStudyOfSeries(series).Get());

    // The folder database was never asked a question it refuses.
    for (const auto& message : f.sink.GetMessages()) {
        EXPECT_EQ(message.Text.find("not been implemented"), std::string::npos) << message.Text;
    }
    EXPECT_TRUE(f.errors.empty());
}
