#pragma once
// The patient editor, study manager and study editor as this program sets
// them up, with their windows and the message dialog installed.

#include <memory>
#include <string>

#include "patients/RQPatientEditor.h"

// Shows the components' messages and questions in the program's message dialog.
void InstallPatientMessageDialog();

// Select mode, only the last name required, the window installed.
std::unique_ptr<TRQPatientEditor> MakeViewerPatientEditor(const std::string& settingsPath,
                                                          const std::string& dictionaryName);

class TRQStudyManager;
// Created hidden with the close button, the default study kept on top, new
// studies activated, empty studies cleaned up too, no Clean up button, fixed
// at the screen's lower left corner until the program places it.
std::unique_ptr<TRQStudyManager> MakeViewerStudyManager(const std::string& settingsPath,
                                                        const std::string& dictionaryName);

class TRQStudyEditor;
// The modality list "PX", "DX", "IO", "XC", "CT", the window installed.
std::unique_ptr<TRQStudyEditor> MakeViewerStudyEditor(const std::string& settingsPath,
                                                      const std::string& dictionaryName);
