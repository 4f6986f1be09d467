#include "patients/qt/PatientEditorViewer.h"

#include "controls/qt/RQDialogs.h"
#include "patients/PatientEditorMessages.h"
#include "patients/qt/FormPatientEditor.h"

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
    editor->RequiredFields = FieldBit(pefLastName);
    editor->SettingsPath = settingsPath;
    editor->SaveSettingsTo = rqiwXml;
    editor->DictionaryName = dictionaryName;
    editor->FormFactory = PatientEditorWindowFactory();
    return editor;
}
