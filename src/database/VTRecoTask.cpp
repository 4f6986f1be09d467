/*
 * Keeps a task's values as texts in one element tree and converts them on each call through the
 * vtrecord helpers; only m_Guid is stored beside it. Reading is not passive: a plain value getter
 * appends an empty child for an absent value, which also fixes that child's place in the element
 * order. The program is copied in both directions, so changes to a fetched program reach the task
 * only through SetVTRecoProgram.
 */
#include "database/VTRecoTask.h"

#include <climits>
#include <cmath>

#include "database/VTRecordValues.h"

using namespace vtrecord;

// WriteGuid needs both members, so it runs in the body; as the first write to the empty tree it
// puts "Guid" in front.
CVTRecoTask::CVTRecoTask() : m_Guid(), m_Xml(new CXmlTreeNode("VTRecoTask")) { WriteGuid(*m_Xml, "Guid", m_Guid); }

CVTRecoTask::~CVTRecoTask() = default;

// Hands out the field, not the "Guid" text: an assignment through the reference leaves the tree as
// it was.
CGuid& CVTRecoTask::GetGuid() { return m_Guid; }
std::string CVTRecoTask::GetProjectionSeriesGuid() { return ReadText(*m_Xml, "ProjectionSeriesGuid"); }
std::string CVTRecoTask::GetPatientGuid() { return ReadText(*m_Xml, "PatientGuid"); }
std::string CVTRecoTask::GetStudyGuid() { return ReadText(*m_Xml, "StudyGuid"); }
std::string CVTRecoTask::GetZuzaZerazuGuid() { return ReadText(*m_Xml, "ZuzaZerazuGuid"); }
std::string CVTRecoTask::GetXmlGuid() { return ReadText(*m_Xml, "Guid"); }

TVTRecoProgramPtr CVTRecoTask::GetVTRecoProgram()
{
    tXmlTreeNodePtr parameters = m_Xml->GetChild("VTRecoTaskParameters");
    // GetChild may answer an empty pointer, unlike GetOrAddChild, so each level is tested before
    // it is used.
    tXmlTreeNodePtr embedded = parameters.Get() ? parameters->GetChild("VTRecoProgram") : tXmlTreeNodePtr();
    if (!embedded.Get()) {
        return TVTRecoProgramPtr();
    }
    TVTRecoProgramPtr program(new CVTRecoProgram());
    // With false the fresh GUID from the constructor replaces the embedded one in the copy, while
    // the task's tree keeps the embedded text. Two calls therefore give two programs with
    // different GUIDs.
    program->LoadFromXml(embedded->GetXml(), false);
    return program;
}

void CVTRecoTask::SetProjectionSeriesGuid(const CGuid& guid) { WriteGuid(*m_Xml, "ProjectionSeriesGuid", guid); }

void CVTRecoTask::SetVTRecoProgram(const TVTRecoProgramPtr& program)
{
    // Runs for an empty pointer too, so removing the program from a task without parameters leaves
    // an empty "VTRecoTaskParameters" behind.
    CXmlTreeNode& parameters = *m_Xml->GetOrAddChild("VTRecoTaskParameters", 0);
    if (program.Get()) {
        *parameters.GetOrAddChild("VTRecoProgram", 0) = *program->GetXmlNode();
        return;
    }
    // The position counts only when FindChild succeeds; with no embedded program there is nothing
    // to remove.
    std::size_t pos = 0;
    if (parameters.FindChild("VTRecoProgram", false, nullptr, 0, pos)) {
        parameters.RemoveNode(parameters.GetChildAt(pos));
    }
}

void CVTRecoTask::SetPatientGuid(const CGuid& guid) { WriteGuid(*m_Xml, "PatientGuid", guid); }
void CVTRecoTask::SetZuzaZerazuGuid(const CGuid& guid) { WriteGuid(*m_Xml, "ZuzaZerazuGuid", guid); }
void CVTRecoTask::SetXmlGuid(const CGuid& guid) { WriteGuid(*m_Xml, "Guid", guid); }
void CVTRecoTask::SetStudyGuid(const CGuid& guid) { WriteGuid(*m_Xml, "StudyGuid", guid); }

std::string CVTRecoTask::GetOwner() { return ReadText(*m_Xml, "Owner"); }

int CVTRecoTask::GetProgress()
{
    // Read as a real and truncated, so "1e+06" gives 1000000.
    const double value = ReadDouble(*m_Xml, "Progress");
    // The limits come before the cast because converting a double outside the int range is
    // undefined. "1e+10" gives INT_MAX, "-2.7" gives -2.
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(std::trunc(value));
}

std::string CVTRecoTask::GetCreationTime() { return ReadText(*m_Xml, "CreationTime"); }
std::string CVTRecoTask::GetCompletionTime() { return ReadText(*m_Xml, "CompletionTime"); }
int CVTRecoTask::GetZuzaZerazuForced() { return ReadInt(*m_Xml, "ZuzaZerazuForced"); }
int CVTRecoTask::GetPriority() { return ReadInt(*m_Xml, "Priority"); }
std::string CVTRecoTask::GetState() { return ReadText(*m_Xml, "State"); }
double CVTRecoTask::GetWorkEstimate() { return ReadDouble(*m_Xml, "WorkEstimate"); }
double CVTRecoTask::GetPreProcessingWorkEstimate() { return ReadDouble(*m_Xml, "PreProcessingWorkEstimate"); }
double CVTRecoTask::GetPostProcessingWorkEstimate() { return ReadDouble(*m_Xml, "PostProcessingWorkEstimate"); }
std::string CVTRecoTask::GetDescription() { return ReadText(*m_Xml, "Description"); }
int CVTRecoTask::GetErrorCode() { return ReadInt(*m_Xml, "ErrorCode"); }
std::string CVTRecoTask::GetErrorDescription() { return ReadText(*m_Xml, "ErrorDescription"); }

void CVTRecoTask::SetOwner(const std::string& owner) { WriteText(*m_Xml, "Owner", owner); }
// Whole numbers: the six digits of "%g" would cut one million to "1e+06".
void CVTRecoTask::SetProgress(const int& progress) { WriteInt(*m_Xml, "Progress", progress); }
void CVTRecoTask::SetCreationTime(const std::string& time) { WriteText(*m_Xml, "CreationTime", time); }
void CVTRecoTask::SetCompletionTime(const std::string& time) { WriteText(*m_Xml, "CompletionTime", time); }
void CVTRecoTask::SetZuzaZerazuForced(const int& forced) { WriteInt(*m_Xml, "ZuzaZerazuForced", forced); }
void CVTRecoTask::SetPriority(const int& priority) { WriteInt(*m_Xml, "Priority", priority); }
void CVTRecoTask::SetState(const std::string& state) { WriteText(*m_Xml, "State", state); }
// Estimates keep six significant digits: 1234567 is stored as "1.23457e+06" and read back as
// 1234570.
void CVTRecoTask::SetWorkEstimate(const double& estimate) { WriteDouble(*m_Xml, "WorkEstimate", estimate); }
void CVTRecoTask::SetPreProcessingWorkEstimate(const double& estimate)
{
    WriteDouble(*m_Xml, "PreProcessingWorkEstimate", estimate);
}
void CVTRecoTask::SetPostProcessingWorkEstimate(const double& estimate)
{
    WriteDouble(*m_Xml, "PostProcessingWorkEstimate", estimate);
}
void CVTRecoTask::SetDescription(const std::string& description) { WriteText(*m_Xml, "Description", description); }
void CVTRecoTask::SetErrorCode(const int& code) { WriteInt(*m_Xml, "ErrorCode", code); }
void CVTRecoTask::SetErrorDescription(const std::string& description)
{
    WriteText(*m_Xml, "ErrorDescription", description);
}
