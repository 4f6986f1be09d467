#include "database/LiteReadAhead.h"

#include <algorithm>

#include "database/LiteDatabaseTypes.h"

TRQLiteReadAhead::TRQLiteReadAhead(std::vector<TRQLiteDBImage*> images, unsigned threads)
    : Images(std::move(images)), Results(Images.size())
{
    for (std::size_t k = 0; k < Images.size(); ++k) {
        Images[k]->SetReadAhead(Results[k].get_future().share());
    }
    const std::size_t count = std::min<std::size_t>(std::max(1u, threads), Images.size());
    Workers.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        Workers.emplace_back([this] { Work(); });
    }
}

TRQLiteReadAhead::~TRQLiteReadAhead()
{
    Stop = true;
    for (std::thread& worker : Workers) {
        worker.join();
    }
    for (TRQLiteDBImage* image : Images) {
        image->DropReadAhead();
    }
    // Promises never kept now break: a load that still waits on one reads
    // the file itself.
}

void TRQLiteReadAhead::Work()
{
    for (;;) {
        if (Stop) {
            return;
        }
        const std::size_t k = Next++;
        if (k >= Images.size()) {
            return;
        }
        // ReadFile answers empty on any failure; the load reports it.
        Results[k].set_value(Images[k]->ReadFile());
    }
}
