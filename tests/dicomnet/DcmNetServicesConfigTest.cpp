/*
 * Tests the object that connects the network settings to the general configuration and its dialog.
 * Edits go in through Pages().Change, which raises the matching dialog component, and SavePage
 * checks them and writes them to the store section. A second group of values, the registry
 * settings, is written and read directly without a page being saved. The tests build a new object
 * over the same store to tell what was stored from what was only held in memory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "dicomconv/DcmConfig.h"
#include "dicomconv/DcmConfigDialogModel.h"
#include "dicomnet/DcmNetServicesConfig.h"
#include "settings/IniWrapper.h"
#include "NetSettingsStore.h"

namespace {

}  // namespace

TEST(DcmNetServicesConfig, OffersTheSixNetworkPagesAndMapsEveryChangeToItsPage)
{
    TNetSettingsStore store;
    TDcmNetServicesConfig config(store, "Dicom");
    for (TDcmConfigComponent page : {dccGeneral, dccWorklist, dccStorage, dccPrint, dccQueryRetrieve, dccStorageScp})
        EXPECT_TRUE(config.HasPage(page)) << int(page);
    EXPECT_FALSE(config.HasPage(dccSopClasses));

    std::vector<TDcmConfigComponent> raised;
    config.OnConfigControlChanged = [&](TDcmConfigComponent page) { raised.push_back(page); };
    config.Pages().Change(dncPrint, [](TDcmNetPageSettings& s) { s.MaxPrintImageWidth = 1024; });
    config.Pages().Change(dncStorageScp, [](TDcmNetPageSettings& s) { s.Net.StorageScpPort = 11113; });
    config.Pages().Change(dncGeneral, [](TDcmNetPageSettings& s) { s.Net.AETitle = "WS2"; });
    // One notice for each change, in the order of the changes, with the page group translated to
    // the dialog's component.
    EXPECT_EQ(raised, (std::vector<TDcmConfigComponent>{dccPrint, dccStorageScp, dccGeneral}));
}

TEST(DcmNetServicesConfig, SavedPagesReachTheStoreAndAnInvalidEntrySavesNothing)
{
    TNetSettingsStore store;
    {
        TDcmNetServicesConfig config(store, "Dicom");
        // Both listeners off: no port, so the dialog sees no clash.
        EXPECT_EQ(config.GetLocalPort(dccStorageScp), -1);
        // The commitment port is asked for through the Storage component, the SCP port through
        // Storage SCP; -1 stands for a listener that is off.
        EXPECT_EQ(config.GetLocalPort(dccStorage), -1);
        EXPECT_FALSE(config.GetUseCommitment());
        config.Pages().Change(dncStorageScp, [](TDcmNetPageSettings& s) {
            s.Net.StorageScpPort = 11113;
            s.Net.CommitmentPort = 11114;
        });
        EXPECT_EQ(config.GetLocalPort(dccStorageScp), 11113);
        EXPECT_EQ(config.GetLocalPort(dccStorage), 11114);
        EXPECT_TRUE(config.GetUseCommitment());
        // Only the two components with a listener have a local port; asking for another one is an
        // error of the caller and throws.
        EXPECT_THROW(config.GetLocalPort(dccPrint), std::invalid_argument);
        ASSERT_TRUE(config.SavePage(dccStorageScp));
        EXPECT_EQ(config.GetSettings().StorageScpPort, 11113);

        // The same port twice is refused and leaves the store as it was.
        const auto before = store.Values;
        // The SCP port is 11113 already, so this makes both listeners claim the same port.
        config.Pages().Change(dncStorage, [](TDcmNetPageSettings& s) { s.Net.CommitmentPort = 11113; });
        EXPECT_FALSE(config.SavePage(dccStorage));
        EXPECT_EQ(store.Values, before);
        // A component without a network page is answered with false here, unlike the exception
        // from GetLocalPort.
        EXPECT_FALSE(config.SavePage(dccSopClasses));
    }
    TDcmNetServicesConfig reread(store, "Dicom");
    EXPECT_EQ(reread.GetSettings().StorageScpPort, 11113);
    // Both ports were edited under the Storage SCP page and saved with it, so 11114 is stored; the
    // refused 11113 is not.
    EXPECT_EQ(reread.GetSettings().CommitmentPort, 11114);
}

TEST(DcmNetServicesConfig, RegistrySettingsRoundTripAndOverlongNamesAreRefused)
{
    TNetSettingsStore store;
    TDcmNetServicesConfig config(store, "Dicom");
    TDcmNetRegistrySettings settings;
    settings.ItemVisibility = "HideOldStored";
    settings.SendInitiatorNameTag = "INITIATOR";
    settings.SendReceiverNameTag = "RECEIVER";
    // Two of the four switches are on and two stay off, in alternation, so a value read back under
    // its neighbour's name would be noticed.
    settings.SendRecognitionCodeTag = true;
    settings.SendPriorityTagInResponse = true;
    ASSERT_TRUE(config.WriteRegistrySettings(settings));
    const TDcmNetRegistrySettings read = config.ReadRegistrySettings();
    EXPECT_EQ(read.ItemVisibility, "HideOldStored");
    EXPECT_EQ(read.SendInitiatorNameTag, "INITIATOR");
    EXPECT_EQ(read.SendReceiverNameTag, "RECEIVER");
    EXPECT_FALSE(read.SendLengthToEndTag);
    EXPECT_TRUE(read.SendRecognitionCodeTag);
    EXPECT_FALSE(read.SendMessageIDTagInResponse);
    EXPECT_TRUE(read.SendPriorityTagInResponse);
    // A new object can know the name only from the store.
    EXPECT_EQ(TDcmNetServicesConfig(store, "Dicom").ReadRegistrySettings().SendInitiatorNameTag, "INITIATOR");

    TDcmNetRegistrySettings overlong = settings;
    // One character more than the 16 a name may have; the whole write is refused and the earlier
    // name stays.
    overlong.SendReceiverNameTag = std::string(17, 'R');
    EXPECT_FALSE(config.WriteRegistrySettings(overlong));
    EXPECT_EQ(config.ReadRegistrySettings().SendReceiverNameTag, "RECEIVER");
}

TEST(DcmNetServicesConfig, TheSettingsDialogModelShowsItsPagesAndRegistryValues)
{
    TNetSettingsStore store;
    auto net = std::make_unique<TDcmNetServicesConfig>(store, "Dicom");
    TDcmNetRegistrySettings settings;
    settings.ItemVisibility = "HideOld";
    settings.SendInitiatorNameTag = "WSINIT";
    // Written before the move below, after which net is empty and cannot be used.
    ASSERT_TRUE(net->WriteRegistrySettings(settings));
    TDcmConfig config;
    config.SetNetConfig(std::move(net));
    TDcmConfigDialogModel model(config);
    EXPECT_TRUE(model.HasPage(dccStorage));
    EXPECT_TRUE(model.HasPage(dccStorageScp));
    // The registry values are expected in the model's fields after this call.
    model.FormShow();
    // "HideOld" is item 1 of the visibility list.
    EXPECT_EQ(model.WorklistItemVisibility, 1);
    EXPECT_EQ(model.InitiatorName, "WSINIT");
}
