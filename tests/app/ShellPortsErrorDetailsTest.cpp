// The details of the program's error box: what the layers below the message
// said, so that an image that cannot be loaded names its file and the reason
// first, then the component and function and the record's own details.
// (The texts pass through the shared translator: this file sorts after the
// main form's tests, whose first one must load the dictionary first.)

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QWidget>

#include "QtShellPorts.h"
#include "database/LiteDatabaseTypes.h"

TEST(ErrorDialogDetails, ALoadErrorShowsItsFileAndReason)
{
    try {
        throw MakeImageLoadError("/images/Almeida_1.d32", "No such file or directory");
    } catch (const std::exception& e) {
        const TRQError error(e, 2, "TRQComponentContainer", "OpenDatabaseSeriesToForm", "", false);
        EXPECT_EQ(error.ErrorMessage.Message, "Image file could not be loaded.");
        // The cause first: no name of the program's functions stands before it.
        EXPECT_EQ(ErrorDialogDetails(error), "File: /images/Almeida_1.d32\nReason: No such file or directory\n\n"
                                             "TRQComponentContainer::OpenDatabaseSeriesToForm");
    }
}

TEST(ErrorDialogDetails, AMessageRecordShowsItsOwnDetailsOnly)
{
    const TRQError error("Storing failed.", 2, "TRQStore", "Send", "Peer=PACS", false);
    EXPECT_EQ(ErrorDialogDetails(error), "TRQStore::Send\nPeer=PACS");
}
