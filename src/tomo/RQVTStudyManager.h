#pragma once
// Keeps the tomography (VT) studies consistent with the series the user
// opens, creates, saves and discards. It holds the studies it had to create
// because none is stored yet, and pending associations (a series belongs to
// a study) for series whose membership is not stored yet. Saving a series
// turns its associations into entries of its study, which is then stored;
// discarding an unsaved series removes its traces. The store is reached only
// through the four events, which the owner answers.
//
// GUID texts of studies and series compare without letter case.

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "database/VTStudy.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "shell/FormRequestPorts.h"
#include "shell/ShellPorts.h"

using TSeriesPtr = CSafePtr<CImageSeries>;

// A pending association: the series belongs to the study.
struct TVTStudyPanAssoc
{
    std::string SeriesGuid;
    TRQImageType Modality = rqitUnknown;
    std::string StudyGuid;
};

class TRQVTStudyManager : public IRQComponent, public IRQVTStudyAssociations
{
public:
    TRQVTStudyManager() = default;
    ~TRQVTStudyManager() override;

    // Drops every pending study and association without raising events.
    void Clear();

    // ---- Events (one handler each) ----
    // Load the stored study with that GUID into study and set ok.
    std::function<void(const std::string& vtStudyGuid, TVTStudyPtr& study, bool& ok)> OnOpenVTStudy;
    // Store the study as a new one / over the stored one and set ok.
    std::function<void(TVTStudyPtr& study, bool& ok)> OnInsertVTStudy;
    std::function<void(TVTStudyPtr& study, bool& ok)> OnUpdateVTStudy;
    // Load the stored series with that GUID into series and set ok.
    std::function<void(const std::string& seriesGuid, TSeriesPtr& series, bool& ok)> OnOpenSeries;
    // Where a failed store is reported (once per commit); unset: the
    // program's message sink.
    std::function<void(const std::string& text)> OnStoreFailed;

    // ---- Operations of the forms and the shell ----
    // A VT series was opened or created in a form; false for other modalities.
    bool AssociateSeries(const TSeriesPtr& series);
    // Makes sure the series' study is known (pending or stored); a study is
    // created and stored only when neither exists, and its GUID is written
    // into the series only when it was stored.
    void EnsureSeriesStudy(const TSeriesPtr& series);
    // An unsaved series is being discarded.
    void ForgetUnsavedSeries(const TSeriesPtr& series);
    // A series was saved: its associations become entries of their studies.
    void CommitSeriesAssociations(const TSeriesPtr& series);
    std::string GetPanoramaSeriesGuid(const std::string& studyGuid);
    bool SetPanoramaSeries(const std::string& panoramaGuid, const std::string& studyGuid);
    bool RemovePanoramaSeries(const std::string& studyGuid);
    // Null lists are skipped; true when at least one series was reported.
    bool GetStudySeries(const std::string& studyGuid, std::string& panorama, std::string& projection,
                        std::vector<std::string>* reconstructions, std::vector<std::string>* singleProjections,
                        std::vector<std::string>* singleReconstructions);

    // ---- The form manager's view ----
    bool GetPanoramaAssociation(const std::string& vtStudyGuid, std::string& panoramaGuid,
                                std::string& referenceSeriesGuid) override;
    bool AssociatePanorama(const std::string& vtStudyGuid, const std::string& panoramaGuid) override;
    bool RemovePanoramaAssociation(const std::string& vtStudyGuid) override;
    bool GetStudyInfo(const std::string& vtStudyGuid, std::vector<std::string>& first,
                      std::vector<std::string>& second, std::vector<std::string>& third,
                      std::string& referenceSeriesGuid, std::string& panoramaGuid) override;

    // ---- State, for the owner and tests ----
    const TVTStudyList& GetStudies() const { return FStudies; }
    const std::vector<TVTStudyPanAssoc>& GetAssociations() const { return FAssociations; }

    // ---- Parts ----
    bool FindStudy(const std::string& studyGuid, TVTStudyPtr& study) const;
    TVTStudyPtr AddNewStudy();
    bool DoOpenVTStudy(const std::string& studyGuid, TVTStudyPtr& study);
    bool DoOpenSeries(const std::string& seriesGuid, TSeriesPtr& series);
    bool DoInsertVTStudy(TVTStudyPtr& study);
    bool DoUpdateVTStudy(TVTStudyPtr& study);
    void AddAssociation(const std::string& seriesGuid, TRQImageType modality, const std::string& studyGuid);
    void RemoveAssociation(const std::string& seriesGuid, const std::string& studyGuid);
    void RemoveSeriesAssociations(const std::string& seriesGuid);
    bool TakeAssociation(const std::string& seriesGuid, std::string& studyGuid);
    std::string FindAssociatedSeries(TRQImageType modality, const std::string& studyGuid) const;
    int GetAssociatedSeries(TRQImageType modality, const std::string& studyGuid, std::vector<std::string>* list) const;
    void RemoveSeriesFromStudies(const std::string& seriesGuid);
    void RemoveEmptyStudies();
    // Stores the pending studies that contain the series; a study the store
    // refused stays pending. False when a store failed.
    bool StoreStudiesOfSeries(const std::string& seriesGuid);

private:
    // The study in memory or, failing that, from the store.
    bool FindOrOpenStudy(const std::string& studyGuid, TVTStudyPtr& study, bool& fromStore);
    void ReportStoreFailure();

    TVTStudyList FStudies;
    std::vector<TVTStudyPanAssoc> FAssociations;
};
