// The viewer's save dialog gives the information frames the tomography
// readers: a projection series shows its total angle from the images'
// projection positions, and an image's positioning names its area.

#include "SaveDialogComponent.h"

#include "container/RQComponentContainer.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "support/qt/QtTestSupport.h"

#if defined(QL_APP_WITH_OPTIONS)
#include "options/ImageInfoFrameModels.h"

#include <gtest/gtest.h>

namespace {

// Builds the XML of one image of a five-image series. The expected angles fit center + delta *
// (number - 3), with 3 the middle of five: images 1 to 5 stand at 25, 15, 5, -5 and -15 degrees.
tXmlTreeNodePtr Projection(int number, const char* side, const char* area)
{
    tXmlTreeNodePtr xml(new CXmlTreeNode());
    const std::string text = std::string("<image><device_data>"
                                         "<Attribute name=\"projection_delta\">-10</Attribute>"
                                         "<Attribute name=\"projection_center\">5</Attribute>"
                                         "<Attribute name=\"patient_positioning_jaw\">maxilla</Attribute>"
                                         "<Attribute name=\"patient_positioning_side\">") +
                             side + "</Attribute><Attribute name=\"patient_positioning_area\">" + area +
                             "</Attribute><Attribute name=\"number_in_series\">" + std::to_string(number) +
                             "</Attribute><Attribute name=\"series_image_count\">5</Attribute>"
                             "</device_data></image>";
    // A parse failure is recorded but does not stop the helper, so the caller still gets a tree.
    EXPECT_TRUE(xml->ParseXml(text));
    return xml;
}

}  // namespace

TEST(TomographyLookups, TheViewersSaveDialogReadsAnglesAndAreasFromTheImageXml)
{
    qttest::EnsureQtApplication();
    // The lookups are shared by the whole program. They are copied, then emptied, so that the
    // entries found below must have been set by creating the save dialog.
    const TRQTomographyLookups saved = TomographyLookups();
    TomographyLookups() = TRQTomographyLookups();
    TRQComponentContainer container;
    std::unique_ptr<IRQComponent> dialog = CreateViewerSaveDialog(container, TRQComponentKeys{});
    ASSERT_NE(dialog, nullptr);
    const TRQTomographyLookups& lookups = TomographyLookups();
    ASSERT_TRUE(lookups.AreaOf && lookups.AreaText && lookups.ProjectionAngleOf);

    // Five projections 10 degrees apart on the left side: 40 degrees in all.
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    for (int n = 1; n <= 5; ++n) {
        CSafePtr<CImage> image(new CImage(2, 2, 8, 1, CImage::TypeGrey));
        image->info = Projection(n, "left", "molar");
        series->AddImage(image);
    }
    TRQSeriesInfo info;
    info.SetModality(rqitProjection);
    // The two trees describe the first and the last image: from 25 to -15 degrees makes the 40
    // expected below.
    info.SetSeries(series, Projection(1, "left", "molar"), Projection(5, "left", "molar"));
    EXPECT_EQ(info.Info1Caption, "Total angle");
    EXPECT_EQ(info.Info1Text, "40\u00b0");
    EXPECT_EQ(info.AreaText, "Maxillary Left Molar") << "the area comes from the first image's positioning";

    // A single projection shows its own angle.
    CSafePtr<CImageSeries> single(new CImageSeries(CGuid(0)));
    CSafePtr<CImage> image(new CImage(2, 2, 8, 1, CImage::TypeGrey));
    image->info = Projection(1, "right", "incisor");
    single->AddImage(image);
    TRQSeriesInfo one;
    one.SetModality(rqitProjection);
    // First and last are the same image, so there is no span to show. The series holds one image
    // but its XML still says five, and 5 - 10 * (1 - 3) gives 25; a count of one would have given
    // 5.
    one.SetSeries(single, Projection(1, "right", "incisor"), Projection(1, "right", "incisor"));
    EXPECT_EQ(one.Info1Caption, "Image angle");
    EXPECT_EQ(one.Info1Text, "25\u00b0");
    EXPECT_EQ(one.AreaText, "Maxillary Right Incisor");
    // Puts the earlier lookups back for the tests that run after this one.
    TomographyLookups() = saved;
}
#endif
