#pragma once
// The volumetric tomography (VT) study record: the study's identity and the
// identities of the series that belong to it, by role. It holds identities
// only, never the series, and has no XML form. An empty role holds the
// all-zero identity.

#include <list>
#include <string>
#include <vector>

#include "coretal/SafePtr.h"
// The reconstruction records that cross the database interface beside the study.
#include "database/VTRecoProgram.h"
#include "database/VTRecoTask.h"
#include "database/VTZuzaZerazu.h"
#include "image/Guid.h"

class CVTStudy {
public:
    // A new study identity.
    CVTStudy();
    explicit CVTStudy(const CGuid& guid);
    virtual ~CVTStudy();

    virtual CGuid& GetGuid();
    const CGuid& GetGuid() const { return m_Guid; }
    virtual CGuid GetPanoramaSeriesGuid() const;
    virtual CGuid GetProjectionSeriesGuid() const;
    // The list getters answer the all-zero identity for an index outside the list.
    virtual int GetReconstructionSeriesCount() const;
    virtual CGuid GetReconstructionSeriesGuid(int index) const;
    virtual int GetSingleFrameProjectionSeriesCount() const;
    virtual CGuid GetSingleFrameProjectionSeriesGuid(int index) const;
    virtual int GetSingleFrameReconstructionSeriesCount() const;
    virtual CGuid GetSingleFrameReconstructionSeriesGuid(int index) const;
    virtual void SetPanoramaSeriesGuid(const CGuid& guid);
    virtual void SetProjectionSeriesGuid(const CGuid& guid);
    // The lists keep duplicates and zero identities as they are added.
    virtual void AddReconstructionSeriesGuid(const CGuid& guid);
    virtual void AddSingleFrameProjectionSeriesGuid(const CGuid& guid);
    virtual void AddSingleFrameReconstructionSeriesGuid(const CGuid& guid);
    // Empties the roles that hold the identity and erases every list entry equal to it.
    virtual void RemoveSeriesGuid(const CGuid& guid);
    virtual void ClearPanoramaSeriesGuid();
    // Back to the state of a new record; the study's own identity stays.
    virtual void Clear();
    // True when a role or list entry equals the identity (an empty role holds
    // the zero identity, so the zero identity is found whenever a role is empty).
    virtual bool ContainsSeriesGuid(const CGuid& guid) const;

    // Names that the folder database's record building uses for the same roles.
    void SetPanoramaSeries(const CGuid& guid) { SetPanoramaSeriesGuid(guid); }
    void SetProjectionSeries(const CGuid& guid) { SetProjectionSeriesGuid(guid); }
    void AddReconstructionSeries(const CGuid& guid) { AddReconstructionSeriesGuid(guid); }
    void AddSingleProjectionSeries(const CGuid& guid) { AddSingleFrameProjectionSeriesGuid(guid); }
    void AddSingleReconstructionSeries(const CGuid& guid) { AddSingleFrameReconstructionSeriesGuid(guid); }
    std::string GetProjectionSeries() const { return m_ProjectionSeriesGuid.GetString(); }
    const std::vector<CGuid>& GetReconstructionSeries() const { return m_ReconstructionSeriesGuids; }
    const std::vector<CGuid>& GetSingleReconstructionSeries() const { return m_SingleFrameReconstructionSeriesGuids; }

private:
    friend std::vector<CGuid> GetVTStudySeriesGuids(const CVTStudy& study);

    CGuid m_Guid;
    CGuid m_PanoramaSeriesGuid;
    CGuid m_ProjectionSeriesGuid;
    std::vector<CGuid> m_ReconstructionSeriesGuids;
    std::vector<CGuid> m_SingleFrameProjectionSeriesGuids;
    std::vector<CGuid> m_SingleFrameReconstructionSeriesGuids;
};

using TVTStudyPtr = CSafePtr<CVTStudy>;
using TVTStudyList = std::list<TVTStudyPtr>;

// Every non-zero series identity of the study: panorama, projection, then the
// reconstruction, single-frame projection and single-frame reconstruction
// lists in order. Duplicates stay.
std::vector<CGuid> GetVTStudySeriesGuids(const CVTStudy& study);
