#pragma once
// One request to reconstruct a projection series with a program. Its identity
// is a GUID; every value lives in one "VTRecoTask" element tree, children
// appended in the order they are first read or written ("Guid" first), the
// program embedded as "VTRecoTaskParameters"/"VTRecoProgram".

#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "database/VTRecoProgram.h"
#include "image/Guid.h"

class CVTRecoTask
{
public:
    CVTRecoTask();
    virtual ~CVTRecoTask();

    virtual CGuid& GetGuid();
    virtual std::string GetProjectionSeriesGuid();
    // A new program record holding the embedded name and settings under a new
    // GUID; empty when the task embeds none.
    virtual TVTRecoProgramPtr GetVTRecoProgram();
    virtual std::string GetPatientGuid();
    virtual std::string GetStudyGuid();
    virtual std::string GetZuzaZerazuGuid();
    // The text of "Guid" (SetXmlGuid may have changed it; GetGuid stays).
    virtual std::string GetXmlGuid();
    virtual void SetProjectionSeriesGuid(const CGuid& guid);
    // Embeds a deep copy of the program's element; an empty pointer removes it.
    virtual void SetVTRecoProgram(const TVTRecoProgramPtr& program);
    virtual void SetPatientGuid(const CGuid& guid);
    virtual void SetZuzaZerazuGuid(const CGuid& guid);
    virtual void SetXmlGuid(const CGuid& guid);
    virtual void SetStudyGuid(const CGuid& guid);
    virtual std::string GetOwner();
    virtual int GetProgress();
    virtual std::string GetCreationTime();
    virtual std::string GetCompletionTime();
    virtual int GetZuzaZerazuForced();
    virtual int GetPriority();
    virtual std::string GetState();
    virtual double GetWorkEstimate();
    virtual double GetPreProcessingWorkEstimate();
    virtual double GetPostProcessingWorkEstimate();
    virtual std::string GetDescription();
    virtual int GetErrorCode();
    virtual std::string GetErrorDescription();
    virtual void SetOwner(const std::string& owner);
    // Written as a whole number; read back also from the exponent form older
    // writers left ("1e+06").
    virtual void SetProgress(const int& progress);
    virtual void SetCreationTime(const std::string& time);
    virtual void SetCompletionTime(const std::string& time);
    virtual void SetZuzaZerazuForced(const int& forced);
    virtual void SetPriority(const int& priority);
    virtual void SetState(const std::string& state);
    virtual void SetWorkEstimate(const double& estimate);
    virtual void SetPreProcessingWorkEstimate(const double& estimate);
    virtual void SetPostProcessingWorkEstimate(const double& estimate);
    virtual void SetDescription(const std::string& description);
    virtual void SetErrorCode(const int& code);
    virtual void SetErrorDescription(const std::string& description);

    const tXmlTreeNodePtr& GetXmlNode() const { return m_Xml; }

private:
    CGuid m_Guid;
    tXmlTreeNodePtr m_Xml;
};

using TVTRecoTaskPtr = CSafePtr<CVTRecoTask>;
