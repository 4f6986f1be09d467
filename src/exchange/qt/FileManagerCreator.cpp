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
        if (auto* vt = dynamic_cast<TRQQtVTImportDialog*>(manager->VTImportDialog.get())) {
            TRQVTImportSettings& settings = vt->GetDialog().Settings;
            settings.SettingsPath = keys.Path + "VTImportDialog\\";
            settings.Saver = keys.Saver;
        }
        return manager;
    };
}
