/*
 * Builds the patient editor, study manager and study editor with this program's settings. Each
 * maker installs the message dialog first, then creates its component, sets its options and stores
 * the factories through which the component gets its Qt windows. The caller owns the result
 * through the unique_ptr.
 */
#include "patients/qt/PatientEditorViewer.h"

#include "controls/qt/RQDialogs.h"
#include "patients/PatientEditorMessages.h"
#include "patients/qt/FormPatientEditor.h"
#include "patients/qt/FormStudyEditor.h"
#include "patients/qt/FormStudyManager.h"

// All three makers call this, so it can run several times. The lambda captures nothing, so
// installing it again only sets an equivalent handler and ties it to no object's lifetime.
void InstallPatientMessageDialog()
{
    SetPatientMessageDialog([](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
        return ShowMessageDialog(text, type, buttons);
    });
}

std::unique_ptr<TRQPatientEditor> MakeViewerPatientEditor(const std::string& settingsPath,
                                                          const std::string& dictionaryName)
{
    InstallPatientMessageDialog();
    auto editor = std::make_unique<TRQPatientEditor>();
    editor->EditorMode = rqemSelect;
    // RequiredFields takes a bit mask; FieldBit turns the one field into its bit.
    editor->RequiredFields = FieldBit(pefLastName);
    editor->SettingsPath = settingsPath;
    editor->SaveSettingsTo = rqiwXml;
    editor->DictionaryName = dictionaryName;
    editor->FormFactory = PatientEditorWindowFactory();
    return editor;
}

std::unique_ptr<TRQStudyManager> MakeViewerStudyManager(const std::string& settingsPath,
                                                        const std::string& dictionaryName)
{
    InstallPatientMessageDialog();
    auto manager = std::make_unique<TRQStudyManager>();
    manager->SaveSettingsTo = rqiwXml;
    manager->SettingsPath = settingsPath;
    manager->SetDictionaryName(dictionaryName);
    manager->SetShowCloseButton(true);
    manager->SetKeepDefaultOnTop(true);
    manager->ActivateNewStudy = true;
    manager->DeleteEmptyOnClean = true;
    manager->SetColors(TRQStudyManagerColors());
    manager->SetFixed(false);
    // The place is left 0 and top at the full screen height, so a screen 1080 high gives (0,
    // 1080).
    manager->SetFixedPlace(0, GetRQScreenInfo().GetScreenHeight());
    manager->SetShowCleanUpButton(false);
    manager->FormFactory = StudyManagerWindowFactory();
    manager->ColumnsEditor = StudyManagerColumnsChooser();
    return manager;
}

std::unique_ptr<TRQStudyEditor> MakeViewerStudyEditor(const std::string& settingsPath,
                                                      const std::string& dictionaryName)
{
    InstallPatientMessageDialog();
    auto editor = std::make_unique<TRQStudyEditor>();
    editor->SaveSettingsTo = rqiwXml;
    editor->SettingsPath = settingsPath;
    editor->DictionaryName = dictionaryName;
    editor->Modalities = {"PX", "DX", "IO", "XC", "CT"};
    editor->FormFactory = StudyEditorWindowFactory();
    return editor;
}
