// The print picture record: its initial values, and the picture freed once,
// by the last holder of the shared record.

#include <gtest/gtest.h>

#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "shell/DocumentFormPort.h"

namespace {

// A picture that counts its destruction.
class CountedImage : public CImage
{
public:
    explicit CountedImage(int& destroyed) : CImage(2, 2, 8, 1, CImage::TypeGrey), Destroyed(destroyed) {}
    ~CountedImage() override { ++Destroyed; }
    int& Destroyed;
};

}  // namespace

TEST(PrintBitmap, StartsEmpty)
{
    const TRQPrintBitmap record;
    EXPECT_EQ(record.Kind, 0);
    EXPECT_EQ(record.Xml, "");
    EXPECT_EQ(record.Bitmap.Get(), nullptr);
    EXPECT_EQ(record.Label, "");
    EXPECT_EQ(record.Number, 0);
}

TEST(PrintBitmap, TheSharedRecordFreesItsPictureOnceWithTheLastHolder)
{
    int destroyed = 0;
    std::vector<CSafePtr<TRQPrintBitmap>> list;
    {
        CSafePtr<TRQPrintBitmap> record(new TRQPrintBitmap());
        record->Kind = 4;
        record->Number = 2;
        record->Label = "Grid";
        record->Bitmap = CSafePtr<CImage>(new CountedImage(destroyed));
        list.push_back(record);
        CSafePtr<TRQPrintBitmap> copy = record;
        EXPECT_EQ(copy.Get(), record.Get());
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(list.front()->Number, 2);
    list.clear();
    EXPECT_EQ(destroyed, 1);
    // A record without a picture goes without one.
    CSafePtr<TRQPrintBitmap> empty(new TRQPrintBitmap());
    empty.Reset();
    EXPECT_EQ(destroyed, 1);
}
