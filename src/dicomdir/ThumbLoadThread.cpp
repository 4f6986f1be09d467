#include "dicomdir/ThumbLoadThread.h"

#include <vector>

#include "coretal/XmlTreeNode.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "image/ImageSeries.h"
#include "processing/DisplayGrey.h"

namespace {

TDcmDataUtils& Utils() { return *GetDefaultDcmDataUtils(); }

bool DefaultThumbnail(const CSafePtr<CImageSeries>& series)
{
    const unsigned count = series->GetImageCount();
    if (count == 0)
        return false;
    CSafePtr<CImage> image = series->GetImage(count / 2);
    if (!image.Get())
        return false;
    // A grey picture of more than 8 bits as the display shows it.
    const std::vector<unsigned char> shown = DisplayGreyBytes(image);
    series->SetPreviewImage(BuildPreviewImage(image, shown.empty() ? nullptr : shown.data()));
    return true;
}

}  // namespace

TThumbLoadThread::TThumbLoadThread(std::shared_ptr<IRQMainThreadInvoker> invoker)
    : Invoker(invoker ? std::move(invoker) : GetMainThreadInvokerPtr())
{
    MakeThumbnail = DefaultThumbnail;
    Worker = std::thread([this] { Loop(); });
}

TThumbLoadThread::~TThumbLoadThread()
{
    Stop();
    // Reports still queued for the main thread find the thread gone.
    *Alive = false;
    {
        std::lock_guard<std::mutex> guard(Lock);
        Terminated = true;
    }
    Wake.notify_all();
    // The worker may wait in a report: serve the invoker until it has ended
    // (a report then finds the thread stopped and reaches nobody).
    if (Invoker->IsMainThread())
        Invoker->WaitServing([this] { return Finished.load(); });
    Worker.join();
}

void TThumbLoadThread::SetSeriesList(const dcmdir::TSeriesList& list)
{
    std::vector<TItem> items;
    for (const TSeriesPtr& series : list) {
        TItem item;
        item.Original = series;
        if (series.Get()) {
            item.Copy = TSeriesPtr(new CImageSeries(*series));
            // The copy's XML is its own: nothing the pass writes reaches the
            // series' stored XML.
            if (series->GetInfo().Get())
                item.Copy->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*series->GetInfo()));
        }
        items.push_back(item);
    }
    std::lock_guard<std::mutex> guard(Lock);
    Items = std::move(items);
}

void TThumbLoadThread::SetFileList(const std::vector<std::string>& files)
{
    std::vector<TItem> items;
    for (const std::string& file : files) {
        TItem item;
        item.IsFile = true;
        item.FileName = file;
        items.push_back(item);
    }
    std::lock_guard<std::mutex> guard(Lock);
    Items = std::move(items);
}

dcmdir::TSeriesList TThumbLoadThread::GetSeriesList() const
{
    std::lock_guard<std::mutex> guard(Lock);
    dcmdir::TSeriesList list;
    for (const TItem& item : Items)
        if (!item.IsFile)
            list.push_back(item.Copy);
    return list;
}

bool TThumbLoadThread::Start()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (!Idle.load())
            return false;
        Idle = false;
    }
    Wake.notify_all();
    return true;
}

bool TThumbLoadThread::Stop()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        CurrentIndex = -1;
        ++StopCount;
        Idle = true;
    }
    Wake.notify_all();
    return true;
}

bool TThumbLoadThread::IsResting() const { return Resting.load(); }

void TThumbLoadThread::Loop()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(Lock);
            Resting = true;
            Invoker->Notify();
            Wake.wait(guard, [this] { return Terminated.load() || !Idle.load(); });
            if (Terminated.load())
                break;
            Resting = false;
        }
        RunPass();
    }
    Finished = true;
    Invoker->Notify();
}

CSafePtr<CImage> TThumbLoadThread::MakeImage(const TSeriesPtr& copy)
{
    if (MakeThumbnail)
        MakeThumbnail(copy);
    CSafePtr<CImage> preview = copy->GetPreviewImage();
    if (!preview.Get())
        return preview;
    // A copy with an XML of its own: the series' preview is never changed.
    CSafePtr<CImage> image = preview->Clone();
    image->info = preview->info.Get() ? CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*preview->info))
                                      : CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    CSafePtr<TDcmXmlInfo> data;
    if (!Utils().GetImageDcmXmlInfo(image->info, data) || !data.Get())
        data = CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo());
    CSafePtr<TDcmXmlInfo> seriesData;
    if (Utils().GetSeriesDcmXmlInfo(copy->GetInfo(), seriesData) && seriesData.Get())
        data->Merge(seriesData, TDcmXmlInfoFlags());
    Utils().SetImageDicomData(data->GetXml(), image->info);
    return image;
}

void TThumbLoadThread::RunPass()
{
    bool stopped = false;
    std::string error;
    try {
        unsigned pass = 0;
        std::vector<TItem> items;
        {
            std::lock_guard<std::mutex> guard(Lock);
            pass = StopCount.load();
            items = Items;
        }
        auto wanted = [this, pass] { return !Idle.load() && StopCount.load() == pass && !Terminated.load(); };
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!wanted())
                break;
            CurrentIndex = static_cast<int>(i);
            CSafePtr<CImage> image;
            if (items[i].IsFile) {
                if (!items[i].FileName.empty() && LoadFile) {
                    try {
                        image = LoadFile(items[i].FileName);
                    } catch (...) {
                        // An unreadable file is reported as an empty image.
                        image = CSafePtr<CImage>();
                    }
                }
            } else if (items[i].Copy.Get()) {
                image = MakeImage(items[i].Copy);
            }
            const TSeriesPtr series = items[i].Original;
            const std::string fileName = items[i].FileName;
            const int index = static_cast<int>(i);
            // Posted, not waited for: the next item is made while the main
            // thread shows this one. The report checks on the main thread
            // that its pass was not stopped meanwhile.
            Invoker->Post([this, alive = Alive, pass, image, index, fileName, series] {
                // A stopped pass reports nothing, not even the item in hand,
                // and a destroyed thread nothing at all.
                if (!alive->load() || Terminated.load() || StopCount.load() != pass)
                    return;
                if (OnFileReady)
                    OnFileReady(this, image, index, fileName, series);
            });
        }
        std::lock_guard<std::mutex> guard(Lock);
        stopped = StopCount.load() != pass;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "Unknown error while making a series thumbnail.";
    }
    if (!error.empty())
        Invoker->Invoke([this, error] {
            if (OnError && !Terminated.load())
                OnError(this, error);
        });
    std::lock_guard<std::mutex> guard(Lock);
    // A pass that ended by itself (or failed) leaves the thread idle; a pass
    // stopped and started again goes on with a new pass at once.
    if (!stopped || !error.empty())
        Idle = true;
}
