#pragma once
// The file manager's import dialog: the options folder's import window over
// the exchange folder's file browser (desktop, drives, folders, network),
// with previews read through the image-format container.

#include <memory>
#include <string>

class IRQImportDialog;
class IRQImportBrowser;

// A browser over the system's own folders, drives and shares.
std::unique_ptr<IRQImportBrowser> CreateSystemImportBrowser();
// The import dialog as the file manager reaches it; null when the options'
// windows are not part of this build.
std::unique_ptr<IRQImportDialog> CreateImportDialog(const std::string& settingsPath);
