// The DICOM settings dialog on screen: pages, bindings to the model, Apply.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "dicomconv/qt/FormDcmConfig.h"
#include "support/qt/QtTestSupport.h"

namespace {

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
    TPagesOnly* pages = net.get();
    config.SetNetConfig(std::move(net));
    int created = 0;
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
    const int other = form.SopClassBox(1)->currentIndex() == 0 ? 1 : 0;
    form.SopClassBox(1)->setCurrentIndex(other);
    form.ApplyButton()->click();
    EXPECT_TRUE(config.GetStoreImagesAfterSave());
    EXPECT_EQ(config.GetModalityExportMapping(1),
              form.Model().SopClassRows[0].Offered[static_cast<std::size_t>(other)]);
    EXPECT_EQ(pages->Saves, 4);
    EXPECT_FALSE(form.ApplyButton()->isEnabled());
    EXPECT_FALSE(form.DeleteCommittedSeriesBox()->isHidden());
    qttest::SaveScreenshot(&form, "dicom_settings");
}
