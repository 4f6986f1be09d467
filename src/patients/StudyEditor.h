#pragma once
// The study editor: edits the attributes of one study of one patient (date,
// time, modality, accession number, study ID, instance UID, description,
// referring physician, comments and further DICOM attributes) in a modal
// window. On success the values are in the same study record; storing it is
// the caller's business.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "container/StudyManagerPorts.h"
#include "coretal/SafePtr.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "dicom/DicomTag.h"
#include "settings/IniWrapper.h"
#include "settings/SizeInfo.h"
#include "shell/RoutinePorts.h"
#include "shell/ShellPorts.h"

class TRQStudyEditor;

// Kinds of nodes of the tag viewer, as its delete question names them.
enum TRQTagNodeKind { tnkSequence = 0, tnkItem = 1, tnkAttribute = 2, tnkOther = 3 };

// The "Additional Tags" viewer as the editor uses it: the data set as
// dicom_item XML, and the two questions it asks the editor.
class IRQStudyTagViewer {
public:
    virtual ~IRQStudyTagViewer() = default;
    virtual std::string GetXml() const = 0;
    virtual void SetXml(const std::string& xml) = 0;
    virtual void SetDictionaryName(const std::string& name) = 0;
    // Set by the editor: may the tag be added or given a value; may the node
    // be deleted.
    std::function<bool(TDicomTag tag)> OnValidateTag;
    std::function<bool(TRQTagNodeKind kind)> OnAllowDelete;
};

// The editor window as the component runs it.
class IRQStudyEditorForm {
public:
    virtual ~IRQStudyEditorForm() = default;
    // Shows the window modally; true when it closed with Save.
    virtual bool ShowModal() = 0;
    virtual void SetBounds(const TRQSizeInfo& bounds) = 0;
};

using TRQStudyEditorFormFactory = std::function<std::unique_ptr<IRQStudyEditorForm>(TRQStudyEditor& owner)>;

// The ten tags the edit boxes own.
const std::vector<TDicomTag>& StudyEditorReservedTags();
// The referring physician as one DICOM person-name text: the trimmed parts
// last, first, middle, prefix, suffix joined by "^", trailing empty parts
// left out.
std::string StudyPersonNameText(const std::string& last, const std::string& first, const std::string& middle,
                                const std::string& prefix, const std::string& suffix);

class TRQStudyEditor : public IRQComponent, public IRQStudyEditor, public IRQStudyEditorEvents {
public:
    TRQStudyEditor();
    ~TRQStudyEditor() override = default;
    TRQStudyEditor(const TRQStudyEditor&) = delete;
    TRQStudyEditor& operator=(const TRQStudyEditor&) = delete;

    TRQStudyEditorFormFactory FormFactory;
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;
    std::string DictionaryName = "Dictionary1";
    std::vector<std::string> Modalities;

    // IRQComponent / IRQStudyEditor
    void LoadSettings() override { LoadEditorSettings(); }
    bool LoadEditorSettings();
    void SetPatient(const CSafePtr<CPatient>& patient) override;
    void SetStudy(const CSafePtr<CStudy>& study) override;
    bool Execute() override;
    void ReleaseStudy() override;

    bool AllowStudyUid(const std::string& uid);
    void SetBusy(bool busy);
    void SetDialogPlacement(int left, int top, int width, int height, bool maximized);

    CSafePtr<CPatient> GetPatient() const { return Patient; }
    CSafePtr<CStudy> GetStudy() const { return Study; }
    const TRQSizeInfo& GetSizeInfo() const { return SizeInfo; }
    bool IsOpen() const { return Form != nullptr; }

private:
    IRQStudyEditorForm* Form = nullptr;
    TRQSizeInfo SizeInfo;
    CSafePtr<CPatient> Patient;
    CSafePtr<CStudy> Study;
    bool Busy = false;
};

// The editor window's logic: the controls' values, loading, the checks and
// the writing.
class TRQStudyEditorModel {
public:
    explicit TRQStudyEditorModel(TRQStudyEditor& owner);

    // The controls.
    std::string PatientName, PatientID;
    std::string DateText, DateIso;  // the typed text; the date when valid ("" otherwise)
    std::string TimeText, TimeIso;
    std::string Modality, AccessionNumber, StudyID, StudyUID, Description;
    // Referring physician: last, first, middle, prefix, suffix.
    std::array<std::string, 5> Physician;
    std::string Comments;
    // The tag viewer (set by the window; without one the data set is kept here).
    IRQStudyTagViewer* Viewer = nullptr;

    std::function<std::string(const std::string&)> Translate;
    // The window: focus a control ("date", "time", "modality", "accession",
    // "studyid", "uid", "description", "physician", "comments"), show the
    // comments page, put the values into the controls.
    std::function<void(const std::string& control)> OnFocus;
    std::function<void()> OnShowComments;
    std::function<void()> OnFieldsChanged;

    void LoadFromStudy();
    bool CheckAndSave();
    void WriteToStudy(CStudy& study);
    // The tag viewer's questions.
    bool ValidateTag(TDicomTag tag);
    bool AllowDelete(TRQTagNodeKind kind);

    std::string GetTagsXml() const;
    void SetTagsXml(const std::string& xml);

private:
    std::string Tr(const std::string& text) const { return Translate ? Translate(text) : text; }
    bool Refuse(const std::string& message, const std::string& control);

    TRQStudyEditor& owner_;
    std::string tagsXml_;
};
