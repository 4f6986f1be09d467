/*
 * Installs a factory that builds the file manager, readies its file formats, attaches the Qt
 * windows and then points the tomography import dialog at the container's settings.
 */
#include "exchange/qt/FileManagerCreator.h"

#include "container/RQComponentContainer.h"
#include "exchange/FileManager.h"
#include "exchange/qt/QtExportBindings.h"
#include "exchange/qt/QtVTImportDialog.h"
#include "options/qt/ImportExportFileDialogs.h"

void SetFileManagerCreator(TRQComponentCreators& creators)
{
    creators.FileManager = [](TRQComponentContainer&,
                              const TRQComponentKeys& keys) -> std::unique_ptr<IRQFileManagerComponent> {
        auto manager = std::make_unique<TRQFileManager>();
        manager->FileFormatManager.Initialize();
        BindFileManagerToQt(*manager, nullptr);
        // Works only after the Qt binding above, which is what fills VTImportDialog.
        if (auto* vt = dynamic_cast<TRQQtVTImportDialog*>(manager->VTImportDialog.get())) {
            TRQVTImportSettings& settings = vt->GetDialog().Settings;
            // The saver takes sections below its own root (the settings
            // file); the keys name the file manager's section in full.
            std::string section = keys.Path + "VTImportDialog\\";
            const std::string root = keys.Saver.Get() ? keys.Saver->GetRootPath() + "\\" : std::string();
            // With root "A\" the section "A\B\VTImportDialog\" becomes "B\VTImportDialog\". A root
            // of size 1 is a lone separator from an empty root path and strips nothing.
            if (root.size() > 1 && section.compare(0, root.size(), root) == 0) {
                section.erase(0, root.size());
            }
            settings.SettingsPath = section;
            settings.Saver = keys.Saver;
        }
        return manager;
    };
}
