// The workstation's file manager with its Qt export dialog, for the
// main-window tests of exports the viewer edition leaves out. A unit of its
// own: the file manager's headers and the image dialog's name one record
// list alike.

#include "container/RQComponentContainer.h"
#include "exchange/FileManager.h"
#include "exchange/qt/QtExportBindings.h"

namespace apptest {

void AddQtFileManager(TRQComponentCreators& creators)
{
    creators.FileManager = [](TRQComponentContainer&, const TRQComponentKeys&) {
        auto manager = std::make_unique<TRQFileManager>();
        BindFileManagerToQt(*manager, nullptr);
        return std::unique_ptr<IRQFileManagerComponent>(std::move(manager));
    };
}

}  // namespace apptest
