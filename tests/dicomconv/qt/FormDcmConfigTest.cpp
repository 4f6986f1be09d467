// The DICOM settings dialog on screen: pages, bindings to the model, Apply.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/qt/RQHint.h"
#include "dicomconv/qt/FormDcmConfig.h"
#include "settings/IniWrapper.h"
#include "support/qt/QtTestSupport.h"

namespace {

// Runs the settings form against a stub net configuration and checks what Apply saves and
// restarts. The first test clicks controls and reads the result back from the configuration and
// from the stub's save counter. The second puts a logging systemctl on the search path and a
// recording hook in place of the program restart, then compares commands, programs and hint texts.
// The search path and the hint's application check are process-wide, so both are put back once the
// form is gone.
class TPagesOnly : public TDcmNetConfig {
public:
    bool HasPage(TDcmConfigComponent page) const override { return page != dccPrint && page != dccQueryRetrieve; }
    bool SavePage(TDcmConfigComponent) override
    {
        ++Saves;
        return true;
    }
    int GetLocalPort(TDcmConfigComponent page) const override { return page == dccStorage ? 105 : 104; }
    bool GetUseCommitment() const override { return true; }
    TDcmNetRegistrySettings ReadRegistrySettings() const override { return {}; }
    bool WriteRegistrySettings(const TDcmNetRegistrySettings&) override { return true; }
    int Saves = 0;
};

}  // namespace

TEST(FormDcmConfig, PagesControlsAndApply)
{
    qttest::EnsureQtApplication();
    TDcmConfig config;
    auto net = std::make_unique<TPagesOnly>();
    // The raw pointer is taken before the move, because the configuration owns the stub
    // afterwards; Saves is read through it while config is alive.
    TPagesOnly* pages = net.get();
    config.SetNetConfig(std::move(net));
    int created = 0;
    // The counter rises on each call, also when the factory returns null, so it counts pages asked
    // for and not widgets made. The label gets the panel as parent, and Qt deletes it with the
    // panel.
    TFormDcmConfig form(config, [&created](TDcmConfigComponent page, QWidget* panel) -> QWidget* {
        ++created;
        return page == dccWorklist ? new QLabel("worklist page", panel) : nullptr;
    });
    form.show();
    EXPECT_EQ(form.windowTitle(), "DICOM settings");
    EXPECT_EQ(form.size(), QSize(572, 656));
    EXPECT_EQ(form.PageIndex(dccPrint), -1);
    EXPECT_EQ(form.PageIndex(dccQueryRetrieve), -1);
    EXPECT_EQ(form.PageIndex(dccSopClasses), 1);
    EXPECT_EQ(form.PageIndex(dccWorklist), 2);
    EXPECT_EQ(created, 6);
    EXPECT_FALSE(form.ApplyButton()->isEnabled());

    // A click marks the storage settings and enables Apply.
    form.StoreOnSaveBox()->setChecked(true);
    EXPECT_TRUE(form.ApplyButton()->isEnabled());
    ASSERT_TRUE(form.SopClassBox(1));
    // Picks an entry that differs from the current one (0 gives 1, anything else gives 0), because
    // a combo box emits no index change when the same index is set again.
    const int other = form.SopClassBox(1)->currentIndex() == 0 ? 1 : 0;
    form.SopClassBox(1)->setCurrentIndex(other);
    form.ApplyButton()->click();
    EXPECT_TRUE(config.GetStoreImagesAfterSave());
    // Box 1 belongs to row 0 of the model, and the combo index is the position in that row's
    // Offered list.
    EXPECT_EQ(config.GetModalityExportMapping(1),
              form.Model().SopClassRows[0].Offered[static_cast<std::size_t>(other)]);
    EXPECT_EQ(pages->Saves, 4);
    EXPECT_FALSE(form.ApplyButton()->isEnabled());
    // isHidden() tells only whether the box itself was hidden. isVisible() would also be false
    // when the box lies on a tab that is not in front.
    EXPECT_FALSE(form.DeleteCommittedSeriesBox()->isHidden());
    qttest::SaveScreenshot(&form, "dicom_settings");
}

namespace {

// A folder with a stand-in for systemctl at the front of the search path:
// it writes its arguments into a log and answers "active".
class CFakeSystemctl {
public:
    CFakeSystemctl()
    {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/ql-systemctl-XXXXXX";
        if (mkdtemp(folder))
            Folder = folder;
        Log = Folder + "/calls.log";
        std::ofstream script(Folder + "/systemctl");
        // Each call appends one line with its arguments. Exit status 0 is what "is-active --quiet"
        // reports for a running unit, and it makes stop and start succeed too.
        script << "#!/bin/sh\necho \"$@\" >> '" << Log << "'\nexit 0\n";
        // Closed before use: the text must be on disk, and Linux refuses to execute a file that is
        // still open for writing.
        script.close();
        // A stream creates the file without the execute bit, and the path search would pass over
        // it.
        std::filesystem::permissions(Folder + "/systemctl", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        // getenv returns null for an unset variable, which a std::string must not be built from.
        SavedPath = path ? path : "";
        setenv("PATH", (Folder + ":" + SavedPath).c_str(), 1);
    }
    ~CFakeSystemctl()
    {
        setenv("PATH", SavedPath.c_str(), 1);
        std::error_code error;
        // The error_code overload reports failure without throwing, as a destructor must not
        // throw.
        std::filesystem::remove_all(Folder, error);
    }
    // Gives the logged calls in order, and an empty list when the log does not exist because
    // nothing was called.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        std::ifstream in(Log);
        for (std::string line; std::getline(in, line);)
            calls.push_back(line);
        return calls;
    }

    std::string Folder;
    std::string Log;
    std::string SavedPath;
};

TEST(FormDcmConfig, ApplyRestartsTheServicesAndProgramsTheSettingsNameUnderTheHint)
{
    qttest::EnsureQtApplication();
    const std::function<bool()> active = TRQHint::ApplicationActive();
    TRQHint::ApplicationActive() = [] { return true; };
    CFakeSystemctl systemctl;
    ASSERT_FALSE(systemctl.Folder.empty());
    TDcmConfig config;
    // The file path comes first, then the section inside it, separated by backslashes. The file
    // lies in the temporary folder and is removed with it.
    const std::string section = systemctl.Folder + "/settings.xml\\Settings\\Dicom";
    config.SetSettingsPath(section);
    GetIniWrapper(rqiwXml)->WriteString(section, "worklist_service_unit", "ql-worklist.service");
    ASSERT_TRUE(SaveIniWrapper());
    auto net = std::make_unique<TPagesOnly>();
    config.SetNetConfig(std::move(net));
    std::vector<std::string> programs;
    // Records the request and starts nothing: "Telvor.exe:500:30" is the program, intervalMs 500
    // and tries 30. Returning true reports success, so errors stays empty.
    config.SetServiceProgramRestart([&programs](const std::string& program, int intervalMs, int tries) {
        programs.push_back(program + ":" + std::to_string(intervalMs) + ":" + std::to_string(tries));
        return true;
    });
    std::vector<std::string> errors;
    config.OnError = [&errors](TDcmConfig*, TRQError* error) { errors.push_back(error->ErrorMessage.Message); };
    {
        TFormDcmConfig form(config);
        // The hint as the dialog creates it.
        TRQHint& hint = form.RestartHint().Hint();
        EXPECT_EQ(hint.GetPositionType(), hptCenter);
        EXPECT_FALSE(hint.GetAutoHide());
        EXPECT_TRUE(hint.GetShowProgressBar());
        EXPECT_EQ(hint.GetProgressMax(), 10000);
        EXPECT_TRUE(hint.GetAutoProgress());
        EXPECT_EQ(hint.GetAutoProgressStyle(), apsDeccelerating);
        std::vector<std::string> shown;
        hint.OnHintShow = [&shown](TRQHint* sender) { shown.push_back(sender->GetHintText().toStdString()); };
        form.show();
        // A change on the General page restarts every service that runs
        // and every program of the table.
        config.GetNetConfig()->OnConfigControlChanged(dccGeneral);
        // A click on a disabled button does nothing, so the later checks would fail without
        // showing the cause.
        ASSERT_TRUE(form.ApplyButton()->isEnabled());
        form.ApplyButton()->click();
        EXPECT_TRUE(errors.empty());
        // Only the worklist service has a unit: it alone is asked, stopped
        // and started; the others count as not running.
        EXPECT_EQ(systemctl.Calls(), (std::vector<std::string>{"is-active --quiet ql-worklist.service",
                                                               "stop ql-worklist.service",
                                                               "start ql-worklist.service"}));
        EXPECT_EQ(programs, (std::vector<std::string>{"Telvor.exe:500:30", "Fendrel.exe:500:30", "Ombrik.exe:500:30",
                                                      "Marvex.exe:500:30"}));
        // One text for the single running service, then one for all four programs together.
        EXPECT_EQ(shown, (std::vector<std::string>{"Restarting worklist service", "Restarting applications"}));
        EXPECT_FALSE(hint.GetHintVisible());
        // The handler refers to shown, which is destroyed before the form and its hint at the end
        // of this block.
        hint.OnHintShow = nullptr;
    }
    TRQHint::ApplicationActive() = active;
}

}  // namespace
