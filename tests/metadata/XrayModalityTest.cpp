#include "MetadataTestUtil.h"

#include "metadata/ImageInfo.h"
#include "metadata/XrayModality.h"

using namespace mdtest;

namespace {

struct Fields
{
    TRQImageType type;
    const char* zorv = nullptr;
    const char* cbct = nullptr;
    const char* vkt = nullptr;
    const char* zudazuduz = nullptr;
    const char* deviceType = nullptr;
    const char* code = nullptr;
    const char* programName = nullptr;
};

tXmlTreeNodePtr Make(const Fields& f)
{
    auto xml = NewXml();
    SetImageModality(xml, f.type);
    const std::pair<const char*, const char*> fields[] = {
        {"zorv_source_id", f.zorv}, {"cbct_source_id", f.cbct}, {"vkt_source_id", f.vkt},
        {"zudazuduz_source_id", f.zudazuduz}, {"device_type", f.deviceType}, {"program_code", f.code},
        {"program_name", f.programName}};
    for (const auto& [name, value] : fields)
        if (value)
            PutAttr(xml, {"device_data"}, name, value);
    return xml;
}

} // namespace

TEST(XrayModality, Derivation)
{
    struct Case { Fields fields; TRQXrayModality model; };
    const Case cases[] = {
        {{rqitIntra}, rqxmIntra},
        {{rqitIntra, "11", nullptr, "4"}, rqxmZentaMIntra},
        {{rqitIntra, "17"}, rqxmFlarixIntra},
        {{rqitIntra, "19"}, rqxmPiloIntra},
        {{rqitIntra, nullptr, nullptr, "4", nullptr, "Cendro Lumat"}, rqxmCendroLumat},
        {{rqitIntra, nullptr, nullptr, "4", nullptr, "cendro"}, rqxmVistrel},
        {{rqitIntra, nullptr, nullptr, "4", nullptr, "Quibo"}, rqxmQuibo},
        {{rqitIntra, nullptr, nullptr, "2"}, rqxmXQV},
        {{rqitIntra, nullptr, nullptr, nullptr, "10"}, rqxmTRM450},
        {{rqitCephalo, "14"}, rqxmMorrantCeph},
        {{rqitCephalo, nullptr, "6", nullptr, nullptr, "VQ30", "378"}, rqxmVQ30CephPAAP},
        {{rqitCephalo, nullptr, "6", nullptr, nullptr, "Pantrovaplus", "379"}, rqxmPantrovaplusCarpus},
        {{rqitCephalo, nullptr, "6", nullptr, nullptr, "Morrant3D", "1"}, rqxmMorrant3DCephLat},
        {{rqitCephalo, nullptr, "6", nullptr, nullptr, "Morrant3D", "578"}, rqxmMorrant3DCephPAAP},
        {{rqitCephalo, nullptr, "6", nullptr, nullptr, "Other unit"}, rqxmCephalometric},
        {{rqitCephalo, nullptr, "6", "7", nullptr, "Other unit"}, rqxmBrisa},
        {{rqitCephalo, nullptr, nullptr, "9", nullptr, "VQ3"}, rqxmVQ3},
        {{rqitCephalo, nullptr, nullptr, "9"}, rqxmPantrova},
        {{rqitCephalo, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "cephalostatic pa/ap"}, rqxmPA},
        {{rqitPanorama, "13"}, rqxmMorrantPan},
        {{rqitPanorama, nullptr, "5", nullptr, nullptr, "Pantrovaplus", "370"}, rqxmPantrovaplusPATMJ},
        {{rqitPanorama, nullptr, "5", nullptr, nullptr, "Pantrovaplus", " 370"}, rqxmPantrovaplusPATMJ},
        {{rqitPanorama, nullptr, "2", nullptr, nullptr, "VQ30", "369"}, rqxmVQ30LatTMJ},
        {{rqitPanorama, nullptr, "2", nullptr, nullptr, "Morrant3D", "567"}, rqxmMorrant3DPATMJ},
        {{rqitPanorama, nullptr, "2", nullptr, nullptr, "VQ300"}, rqxmVQ300Pan},
        {{rqitPanorama, nullptr, "2", nullptr, nullptr, "QUENTAR3Dx"}, rqxmQuentar3DxPan},
        {{rqitPanorama, nullptr, "2", nullptr, nullptr, "quentar3dx"}, rqxmQuentar3DPan},
        {{rqitPanorama, nullptr, "6"}, rqxmPanoramic},
        {{rqitPanorama, nullptr, nullptr, "11"}, rqxmBrisaE},
        {{rqitProjection}, rqxmProjection},
        {{rqitReconstruction}, rqxmReconstruction},
        {{rqitCBCTVolume, nullptr, nullptr, nullptr, nullptr, "VQ30"}, rqxmVQ30Scout},
        {{rqitCBCTScout, nullptr, nullptr, nullptr, nullptr, "VQ30"}, rqxmVQ30Scout},
        {{rqitCBCTScout}, rqxmQuentar3DScout},
    };
    for (const auto& c : cases)
    {
        TRQXrayModality model = static_cast<TRQXrayModality>(99);
        EXPECT_TRUE(GetXrayModality(Make(c.fields), model)) << int(c.fields.type);
        EXPECT_EQ(model, c.model) << int(c.fields.type) << " expected " << int(c.model);
    }
}

TEST(XrayModality, NoModelForPhotosAndUnknownTypes)
{
    TRQXrayModality model = rqxmTRM450;
    EXPECT_FALSE(GetXrayModality(Make({rqitPhoto}), model));
    EXPECT_FALSE(GetXrayModality(Make({rqitUnknown}), model));
    EXPECT_FALSE(GetXrayModality(tXmlTreeNodePtr(), model));
    EXPECT_EQ(model, rqxmTRM450);
}

TEST(XrayModality, Substitution)
{
    EXPECT_EQ(FindSubstituteXrayModality(rqxmCendroLumat, TRQXrayModalities{rqxmCendro, rqxmIntra}), rqxmCendro);
    EXPECT_EQ(FindSubstituteXrayModality(rqxmCendroLumat, TRQXrayModalities()), rqxmCendroLumat);
    EXPECT_EQ(FindSubstituteXrayModality(rqxmCendroLumat, TRQXrayModalities{rqxmCendroLumat, rqxmCendro}),
              rqxmCendroLumat);
    EXPECT_EQ(FindSubstituteXrayModality(rqxmReconstruction, TRQXrayModalities{rqxmIntra, rqxmProjection}),
              rqxmProjection);
    // A value outside the table is never used as a row index.
    EXPECT_EQ(FindSubstituteXrayModality(static_cast<TRQXrayModality>(200), TRQXrayModalities{rqxmIntra}), 200);

    TRQXrayModalities all;
    GetAvailableXrayModalities(false, all);
    for (int m = 0; m < kXrayModalityCount; ++m)
        EXPECT_EQ(FindSubstituteXrayModality(static_cast<TRQXrayModality>(m), all), m);
}

TEST(XrayModality, AvailableModelsFollowTheEdition)
{
    TRQXrayModalities models;
    const TRQXrayModalities all = GetAvailableXrayModalities(false, models);
    for (int m = 0; m < kXrayModalityCount; ++m)
        EXPECT_TRUE(all.Contains(static_cast<TRQXrayModality>(m)));

    {
        EditionFlags requant(false, true, false, false, false);
        GetAvailableXrayModalities(true, models);
    }
    EXPECT_TRUE(models.Contains(rqxmVQ30Scout));
    EXPECT_TRUE(models.Contains(rqxmCendro));
    EXPECT_FALSE(models.Contains(rqxmPiloIntra));
    EXPECT_FALSE(models.Contains(rqxmQuibo));

    {
        EditionFlags quentar(true, false, true, false, false);
        GetAvailableXrayModalities(true, models);
    }
    EXPECT_FALSE(models.Contains(rqxmVQ30Scout));
    EXPECT_TRUE(models.Contains(rqxmPiloIntra));
    EXPECT_TRUE(models.Contains(rqxmMorrant3DScout));
    EXPECT_FALSE(models.Contains(rqxmTRM450));
    EditionFlags lomvarVendral(false, false, false, true, true);
    GetAvailableXrayModalities(true, models);
    EXPECT_TRUE(models.Contains(rqxmTRM450));
    EXPECT_TRUE(models.Contains(rqxmQuibo));
    EXPECT_FALSE(models.Contains(rqxmIntra));
}

TEST(XrayModality, Keys)
{
    std::string key;
    EXPECT_TRUE(XrayModalityToKey(rqxmQuentar3DPan, key));
    EXPECT_EQ(key, "cbctPanorama");
    EXPECT_FALSE(XrayModalityToKey(static_cast<TRQXrayModality>(50), key));
    EXPECT_EQ(key, "");
    TRQXrayModality model = rqxmIntra;
    EXPECT_TRUE(KeyToXrayModality("CENDROLUMAT", model));
    EXPECT_EQ(model, rqxmCendroLumat);
    EXPECT_FALSE(KeyToXrayModality("nothing", model));
    EXPECT_EQ(model, rqxmCendroLumat);
    for (int m = 0; m < kXrayModalityCount; ++m)
    {
        ASSERT_TRUE(XrayModalityToKey(static_cast<TRQXrayModality>(m), key));
        ASSERT_TRUE(KeyToXrayModality(key, model));
        EXPECT_EQ(model, m);
    }
}
