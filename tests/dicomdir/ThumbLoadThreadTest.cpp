// The series thumbnail thread of the DICOMDIR dialog: reports in slot order
// on copies, Stop and restart, files, errors, and destruction mid-pass.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "coretal/XmlTreeNode.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomTag.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomconv/DcmValueAccess.h"
#include "dicomdir/ThumbLoadThread.h"
#include "image/ImageSeries.h"
#include "ThreadGate.h"

namespace thumb_load_thread_test {

using TImagePtr = CSafePtr<CImage>;
using dcmdirtest::TGate;

namespace {

TImagePtr Grey(int value)
{
    TImagePtr image(new CImage(8, 8, 8, 1, CImage::TypeGrey));
    image->Fill(static_cast<unsigned char>(value));
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    return image;
}

// A series of n images whose DICOM data names its description.
TSeriesPtr Series(int n, const std::string& description)
{
    TSeriesPtr series(new CImageSeries(CGuid(0)));
    for (int i = 0; i < n; ++i)
        series->AddImage(Grey(10 * (i + 1)));
    TDcmXmlInfo data;
    WriteDicomValue(data, TDicomTag(0x0008, 0x103E), description);
    GetDefaultDcmDataUtils()->SetSeriesDicomData(data.GetXml(), series->GetInfo());
    return series;
}

struct TReport {
    int Index;
    TImagePtr Image;
    TSeriesPtr Series;
    std::string FileName;
};

struct TThumbThreadFixture : ::testing::Test {
    std::shared_ptr<CQueuedMainThreadInvoker> invoker = std::make_shared<CQueuedMainThreadInvoker>();
    std::unique_ptr<TThumbLoadThread> thread = std::make_unique<TThumbLoadThread>(invoker);
    std::vector<TReport> reports;
    std::vector<std::string> errors;

    TThumbThreadFixture()
    {
        thread->OnFileReady = [this](TThumbLoadThread*, const TImagePtr& image, int index, const std::string& name,
                                     const TSeriesPtr& series) {
            reports.push_back({index, image, series, name});
        };
        thread->OnError = [this](TThumbLoadThread*, const std::string& message) { errors.push_back(message); };
    }

    void WaitIdle()
    {
        invoker->WaitServing([this] { return thread->IsIdle() && thread->IsResting(); });
        invoker->ProcessPending();
    }
};

std::string SeriesDescription(const TImagePtr& image)
{
    CSafePtr<TDcmXmlInfo> data;
    if (!GetDefaultDcmDataUtils()->GetImageDcmXmlInfo(image->info, data) || !data.Get())
        return "";
    return ReadDicomValue(*data, TDicomTag(0x0008, 0x103E));
}


TEST_F(TThumbThreadFixture, ReportsEverySeriesInOrderOnCopies)
{
    dcmdir::TSeriesList list = {Series(5, "first"), Series(2, "second"), Series(0, "empty")};
    std::vector<std::string> xmlBefore;
    // Held, not just their addresses: a series without images answers with a
    // placeholder made for each call, whose address the heap may give again.
    std::vector<TImagePtr> previewBefore;
    for (const TSeriesPtr& s : list) {
        xmlBefore.push_back(s->GetInfo()->GetXml());
        previewBefore.push_back(s->GetPreviewImage());
    }
    thread->SetSeriesList(list);
    ASSERT_TRUE(thread->Start());
    WaitIdle();
    ASSERT_EQ(reports.size(), 3u);
    std::size_t k = 0;
    for (const TSeriesPtr& s : list) {
        EXPECT_EQ(reports[k].Index, static_cast<int>(k));
        // The owner's series, not the thread's copy.
        EXPECT_EQ(reports[k].Series.Get(), s.Get());
        ASSERT_TRUE(reports[k].Image.Get());
        // Never the series' own preview, and the series' XML is untouched.
        EXPECT_NE(reports[k].Image.Get(), previewBefore[k].Get());
        EXPECT_EQ(s->GetInfo()->GetXml(), xmlBefore[k]);
        if (s->GetImageCount() > 0) {
            EXPECT_EQ(s->GetPreviewImage().Get(), previewBefore[k].Get());
        } else {
            // Still no preview of its own: the placeholder again, never the report.
            TImagePtr after = s->GetPreviewImage();
            ASSERT_TRUE(after.Get());
            EXPECT_NE(after.Get(), reports[k].Image.Get());
            EXPECT_EQ(after->width, previewBefore[k]->width);
            EXPECT_EQ(after->height, previewBefore[k]->height);
        }
        ++k;
    }
    EXPECT_EQ(SeriesDescription(reports[0].Image), "first");
    EXPECT_EQ(SeriesDescription(reports[1].Image), "second");
    // The default thumbnail is the middle image (index 2 of 5: value 30).
    unsigned char pixel = 0;
    reports[0].Image->ReadRowPixels(0, 0, &pixel, 1);
    EXPECT_EQ(pixel, 30);
    EXPECT_TRUE(errors.empty());
}

// A grey picture of 16 bits whose values lie in a narrow band, dark on its
// left half and bright on its right, shows in the thumbnail as the display's
// window over its values shows it, not as the top 8 bits of its samples
// (which would make all of it black).
TEST_F(TThumbThreadFixture, DeepGreyPictureShowsAsTheDisplayShowsIt)
{
    TImagePtr deep(new CImage(64, 32, 16, 2, CImage::TypeGrey));
    deep->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    auto* words = reinterpret_cast<std::uint16_t*>(deep->GetFrameBuffer(0));
    for (unsigned y = 0; y < deep->height; ++y)
        for (unsigned x = 0; x < deep->width; ++x)
            words[y * deep->width + x] = static_cast<std::uint16_t>(x < deep->width / 2 ? 1000 : 1100);
    TSeriesPtr series(new CImageSeries(CGuid(0)));
    series->AddImage(deep);
    thread->SetSeriesList({series});
    ASSERT_TRUE(thread->Start());
    WaitIdle();
    ASSERT_EQ(reports.size(), 1u);
    const TImagePtr preview = reports[0].Image;
    ASSERT_TRUE(preview.Get());
    ASSERT_EQ(preview->bytesPerPixel, 1u);
    // The picture fills the middle rows of the wider than high preview.
    std::vector<unsigned char> row(preview->width);
    preview->ReadRowPixels(0, preview->height / 2, row.data(), preview->width);
    EXPECT_LT(row[preview->width / 8], 20) << "the dark half";
    EXPECT_GT(row[preview->width - 1 - preview->width / 8], 235) << "the bright half";
}

TEST_F(TThumbThreadFixture, StopSuppressesTheItemInHandAndRestartBeginsTheNewList)
{
    TGate gate;
    std::atomic<int> made{0};
    thread->MakeThumbnail = [&](const CSafePtr<CImageSeries>& s) {
        if (made++ == 0)
            gate.Wait();
        s->SetPreviewFromImage(s->GetImage(0));
        return true;
    };
    TSeriesPtr a = Series(1, "a"), b = Series(1, "b"), c = Series(1, "c");
    thread->SetSeriesList({a, b, c});
    ASSERT_TRUE(thread->Start());
    gate.WaitUntilWaiting(1);
    // A pass under way: Start answers false.
    EXPECT_FALSE(thread->Start());
    TSeriesPtr x = Series(1, "x"), y = Series(1, "y");
    thread->Stop();
    thread->SetSeriesList({x, y});
    ASSERT_TRUE(thread->Start());
    gate.Release();
    WaitIdle();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].Series.Get(), x.Get());
    EXPECT_EQ(reports[0].Index, 0);
    EXPECT_EQ(reports[1].Series.Get(), y.Get());
    EXPECT_EQ(reports[1].Index, 1);
}

TEST_F(TThumbThreadFixture, StopAloneReportsNothingMore)
{
    TGate gate;
    thread->MakeThumbnail = [&](const CSafePtr<CImageSeries>&) {
        gate.Wait();
        return false;
    };
    thread->SetSeriesList({Series(1, "a"), Series(1, "b")});
    ASSERT_TRUE(thread->Start());
    gate.WaitUntilWaiting(1);
    thread->Stop();
    gate.Release();
    WaitIdle();
    EXPECT_TRUE(reports.empty());
    // An empty list: the pass ends at once.
    thread->SetSeriesList({});
    ASSERT_TRUE(thread->Start());
    WaitIdle();
    EXPECT_TRUE(reports.empty());
}

TEST_F(TThumbThreadFixture, FilesAreLoadedInOrderAndFailuresArriveEmpty)
{
    thread->LoadFile = [](const std::string& name) -> TImagePtr {
        if (name == "bad")
            throw std::runtime_error("unreadable");
        return Grey(name == "one" ? 1 : 2);
    };
    thread->SetFileList({"one", "", "bad", "two"});
    ASSERT_TRUE(thread->Start());
    WaitIdle();
    ASSERT_EQ(reports.size(), 4u);
    const bool loaded[] = {true, false, false, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reports[static_cast<std::size_t>(i)].Index, i);
        EXPECT_EQ(reports[static_cast<std::size_t>(i)].Image.Get() != nullptr, loaded[i]) << i;
    }
    EXPECT_EQ(reports[3].FileName, "two");
}

TEST_F(TThumbThreadFixture, AnExceptionEndsThePassAsOneError)
{
    thread->MakeThumbnail = [](const CSafePtr<CImageSeries>&) -> bool { throw std::runtime_error("broken"); };
    thread->SetSeriesList({Series(1, "a"), Series(1, "b")});
    ASSERT_TRUE(thread->Start());
    WaitIdle();
    EXPECT_TRUE(reports.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "broken");
    EXPECT_TRUE(thread->IsIdle());
}

TEST_F(TThumbThreadFixture, DestructionDuringAPassWaitsAndReportsNothing)
{
    TGate gate;
    thread->MakeThumbnail = [&](const CSafePtr<CImageSeries>&) {
        gate.Wait();
        return false;
    };
    thread->SetSeriesList({Series(1, "a"), Series(1, "b")});
    ASSERT_TRUE(thread->Start());
    gate.WaitUntilWaiting(1);
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.Release();
    });
    thread.reset();
    opener.join();
    invoker->ProcessPending();
    EXPECT_TRUE(reports.empty());
}

// The worker does not wait for the main thread: a pass ends while its
// reports are still queued, they arrive in order when the main thread runs
// them, and a Stop (or the thread's end) before that drops them.
TEST_F(TThumbThreadFixture, APassRunsAheadOfItsQueuedReports)
{
    thread->LoadFile = [](const std::string& name) -> TImagePtr { return Grey(name == "b" ? 2 : 1); };
    auto endedWithoutServing = [this] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!(thread->IsIdle() && thread->IsResting()))
            if (std::chrono::steady_clock::now() > until)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    };
    for (const char* end : {"delivered", "stopped", "destroyed"}) {
        reports.clear();
        thread->SetFileList({"a", "b", "c"});
        ASSERT_TRUE(thread->Start()) << end;
        ASSERT_TRUE(endedWithoutServing()) << end;
        EXPECT_TRUE(reports.empty()) << end;
        if (std::string(end) == "stopped")
            thread->Stop();
        if (std::string(end) == "destroyed")
            thread.reset();
        invoker->ProcessPending();
        if (std::string(end) != "delivered") {
            EXPECT_TRUE(reports.empty()) << end;
            continue;
        }
        ASSERT_EQ(reports.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(reports[static_cast<std::size_t>(i)].Index, i);
            ASSERT_TRUE(reports[static_cast<std::size_t>(i)].Image.Get());
        }
        EXPECT_EQ(reports[1].FileName, "b");
    }
}

}  // namespace

}  // namespace thumb_load_thread_test
