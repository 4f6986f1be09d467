// Numbers in the image XML are written and read without the locale: a process
// whose numeric locale uses a decimal comma (as a Qt program inherits it from
// a German environment) must write and read the same texts.

#include "MetadataTestUtil.h"

#include "metadata/DeviceData.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageStorage.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <locale>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace mdtest;

namespace {

// Switches the C and C++ numeric locale to one with a decimal comma. An
// installed German locale is used when there is one; otherwise a locale that
// defines only the German numeric conventions is compiled into a private folder.
class CommaLocale
{
public:
    CommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_NUMERIC, name))
            {
                active = true;
                break;
            }
        if (!active)
            active = CompilePrivateLocale() && std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        if (active)
            std::locale::global(std::locale(std::locale::classic(), std::setlocale(LC_NUMERIC, nullptr),
                                            std::locale::numeric));
    }
    ~CommaLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        std::locale::global(std::locale::classic());
        if (!folder.empty())
        {
            unsetenv("LOCPATH");
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    }
    bool active = false;

private:
    bool CompilePrivateLocale()
    {
        char pattern[] = "/tmp/ql-metadata-locale-XXXXXX";
        if (!mkdtemp(pattern))
            return false;
        folder = pattern;
        const std::string source = folder + "/comma.src";
        std::ofstream(source) << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                                 "grouping 3;3\nEND LC_NUMERIC\n";
        const std::string target = folder + "/de_DE.UTF-8";
        const char* argv[] = {"localedef", "-c", "-i", source.c_str(), "-f", "UTF-8", target.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, "localedef", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            return false;
        int status = 0;
        waitpid(pid, &status, 0);
        if (!std::filesystem::exists(target + "/LC_NUMERIC"))
            return false;
        setenv("LOCPATH", folder.c_str(), 1);
        return true;
    }
    std::string folder;
};

} // namespace

TEST(Locale, DecimalCommaLocaleChangesNoNumberText)
{
    CommaLocale locale;
    if (!locale.active)
        GTEST_SKIP() << "no locale with a decimal comma could be made";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the numeric locale is not in effect";

    auto xml = NewXml();
    SetPixelSize(xml, 0.125, 2.5, true);
    EXPECT_EQ(xml->GetChild("calibration")->GetAttributeChildValue("pixel_width"), "0.125");
    EXPECT_EQ(xml->GetChild("calibration")->GetAttributeChildValue("pixel_height"), "2.5");
    double w = 0, h = 0;
    bool calibrated = false;
    EXPECT_TRUE(GetPixelSize(xml, w, h, calibrated));
    EXPECT_DOUBLE_EQ(w, 0.125);
    EXPECT_DOUBLE_EQ(h, 2.5);

    SetHounsfieldRescale(xml, 1.0, -1024.5);
    EXPECT_EQ(xml->GetChild("device_data")->GetAttributeChildValue("hounsfield_rescale_intercept"), "-1024.5");
    double slope = 0, intercept = 0;
    EXPECT_TRUE(GetHounsfieldRescale(xml, slope, intercept));
    EXPECT_DOUBLE_EQ(intercept, -1024.5);

    std::string shown;
    EXPECT_TRUE(FormatSignedOneDecimal("1.75", shown));
    EXPECT_EQ(shown, "+1.7");
    EXPECT_TRUE(FormatSignedOneDecimal("1,75", shown));
    EXPECT_EQ(shown, "+1.7");
}
