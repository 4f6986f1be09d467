/*
 * Holds the series identities of one study in two single roles and three lists, with the all-zero
 * identity standing for "none". Setters and adders store what they are given without checks; the
 * zero entries are filtered out only when GetVTStudySeriesGuids collects the series. Removal and
 * clearing work on the fields directly, whereas the searches read the lists through the virtual
 * getters, so a subclass that overrides those changes what is found but not what is erased.
 */
#include "database/VTStudy.h"

#include <algorithm>

namespace {

// One shared instance, built on first use; the argument 1 selects the all-zero identity, as in the
// constructors below.
const CGuid& ZeroGuid()
{
    static const CGuid zero(1);
    return zero;
}

CGuid EntryOrZero(const std::vector<CGuid>& list, int index)
{
    // With two entries, index 1 gives the last one, while 2 and -1 both give the zero identity.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        return ZeroGuid();
    }
    return list[static_cast<std::size_t>(index)];
}

// The guid must not refer to an entry of this list: remove_if moves entries while it still
// compares against it. The remaining entries keep their order.
void EraseEqual(std::vector<CGuid>& list, const CGuid& guid)
{
    list.erase(std::remove_if(list.begin(), list.end(), [&](const CGuid& entry) { return entry == guid; }),
               list.end());
}

}  // namespace

// The argument 0 makes a new identity for the study, 1 the zero identity for the two empty roles.
CVTStudy::CVTStudy() : m_Guid(0), m_PanoramaSeriesGuid(1), m_ProjectionSeriesGuid(1) {}

CVTStudy::CVTStudy(const CGuid& guid) : m_Guid(guid), m_PanoramaSeriesGuid(1), m_ProjectionSeriesGuid(1) {}

CVTStudy::~CVTStudy() = default;

// The reference lets a caller replace the study's identity in place; the series getters return
// copies, so roles change only through the setters.
CGuid& CVTStudy::GetGuid() { return m_Guid; }
CGuid CVTStudy::GetPanoramaSeriesGuid() const { return m_PanoramaSeriesGuid; }
CGuid CVTStudy::GetProjectionSeriesGuid() const { return m_ProjectionSeriesGuid; }

int CVTStudy::GetReconstructionSeriesCount() const { return static_cast<int>(m_ReconstructionSeriesGuids.size()); }
// A zero result does not mark the end of the list, since a zero identity may have been added; loop
// up to the count instead.
CGuid CVTStudy::GetReconstructionSeriesGuid(int index) const { return EntryOrZero(m_ReconstructionSeriesGuids, index); }

int CVTStudy::GetSingleFrameProjectionSeriesCount() const
{
    return static_cast<int>(m_SingleFrameProjectionSeriesGuids.size());
}
CGuid CVTStudy::GetSingleFrameProjectionSeriesGuid(int index) const
{
    return EntryOrZero(m_SingleFrameProjectionSeriesGuids, index);
}

int CVTStudy::GetSingleFrameReconstructionSeriesCount() const
{
    return static_cast<int>(m_SingleFrameReconstructionSeriesGuids.size());
}
CGuid CVTStudy::GetSingleFrameReconstructionSeriesGuid(int index) const
{
    return EntryOrZero(m_SingleFrameReconstructionSeriesGuids, index);
}

void CVTStudy::SetPanoramaSeriesGuid(const CGuid& guid) { m_PanoramaSeriesGuid = guid; }
void CVTStudy::SetProjectionSeriesGuid(const CGuid& guid) { m_ProjectionSeriesGuid = guid; }
void CVTStudy::AddReconstructionSeriesGuid(const CGuid& guid) { m_ReconstructionSeriesGuids.push_back(guid); }
void CVTStudy::AddSingleFrameProjectionSeriesGuid(const CGuid& guid)
{
    m_SingleFrameProjectionSeriesGuids.push_back(guid);
}
void CVTStudy::AddSingleFrameReconstructionSeriesGuid(const CGuid& guid)
{
    m_SingleFrameReconstructionSeriesGuids.push_back(guid);
}

// An identity can sit in several places at once, so every role and list is visited without
// stopping at the first match. Removing the zero identity leaves empty roles as they are and drops
// zero entries from the lists.
void CVTStudy::RemoveSeriesGuid(const CGuid& guid)
{
    // The argument may be one of this record's own fields: compare against a copy.
    const CGuid target(guid);
    if (m_PanoramaSeriesGuid == target) {
        m_PanoramaSeriesGuid = ZeroGuid();
    }
    if (m_ProjectionSeriesGuid == target) {
        m_ProjectionSeriesGuid = ZeroGuid();
    }
    EraseEqual(m_ReconstructionSeriesGuids, target);
    EraseEqual(m_SingleFrameProjectionSeriesGuids, target);
    EraseEqual(m_SingleFrameReconstructionSeriesGuids, target);
}

void CVTStudy::ClearPanoramaSeriesGuid() { m_PanoramaSeriesGuid = ZeroGuid(); }

// Afterwards GetVTStudySeriesGuids gives an empty vector for this class, while ContainsSeriesGuid
// still finds the zero identity in both roles.
void CVTStudy::Clear()
{
    m_PanoramaSeriesGuid = ZeroGuid();
    m_ProjectionSeriesGuid = ZeroGuid();
    m_ReconstructionSeriesGuids.clear();
    m_SingleFrameProjectionSeriesGuids.clear();
    m_SingleFrameReconstructionSeriesGuids.clear();
}

bool CVTStudy::ContainsSeriesGuid(const CGuid& guid) const
{
    // The roles are compared as fields, so overridden role getters have no effect here.
    if (m_PanoramaSeriesGuid == guid || m_ProjectionSeriesGuid == guid) {
        return true;
    }
    for (int i = 0; i < GetReconstructionSeriesCount(); ++i) {
        if (GetReconstructionSeriesGuid(i) == guid) {
            return true;
        }
    }
    for (int i = 0; i < GetSingleFrameProjectionSeriesCount(); ++i) {
        if (GetSingleFrameProjectionSeriesGuid(i) == guid) {
            return true;
        }
    }
    for (int i = 0; i < GetSingleFrameReconstructionSeriesCount(); ++i) {
        if (GetSingleFrameReconstructionSeriesGuid(i) == guid) {
            return true;
        }
    }
    return false;
}

std::vector<CGuid> GetVTStudySeriesGuids(const CVTStudy& study)
{
    // The two roles are read directly, the lists through the virtual counts
    // and getters, which a subclass may answer.
    const CVTStudy& record = study;
    std::vector<CGuid> result;
    const CGuid& zero = ZeroGuid();
    // Skips empty roles and zero list entries alike: panorama A, no projection and reconstructions
    // B, zero, B give A, B, B.
    auto keep = [&](const CGuid& guid) {
        if (!(guid == zero)) {
            result.push_back(guid);
        }
    };
    // These are private fields, which is why the header declares this function a friend.
    keep(study.m_PanoramaSeriesGuid);
    keep(study.m_ProjectionSeriesGuid);
    for (int i = 0; i < record.GetReconstructionSeriesCount(); ++i) {
        keep(record.GetReconstructionSeriesGuid(i));
    }
    for (int i = 0; i < record.GetSingleFrameProjectionSeriesCount(); ++i) {
        keep(record.GetSingleFrameProjectionSeriesGuid(i));
    }
    for (int i = 0; i < record.GetSingleFrameReconstructionSeriesCount(); ++i) {
        keep(record.GetSingleFrameReconstructionSeriesGuid(i));
    }
    return result;
}
