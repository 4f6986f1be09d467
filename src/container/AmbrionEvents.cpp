// The connection to the outside 3D program in the container: the shell's two
// actions reach it through the components, and the container answers its
// events from the database and the message dialogs.

#include "container/RQComponentContainer.h"

#include "database/Patient.h"
#include "database/Study.h"
#include "image/ImageSeries.h"

void TRQComponentContainer::SetAmbrionConnection(std::unique_ptr<IRQAmbrionConnection> connection)
{
    AmbrionConnection = std::move(connection);
    Components.AmbrionConnection = AmbrionConnection.get();
    if (!AmbrionConnection) {
        return;
    }
    IRQAmbrionConnection& link = *AmbrionConnection;
    link.OnGetImageSeries = [this](void*, std::list<CSafePtr<CImageSeries>>& series,
                                   const CSafePtr<CPatient>& patient, bool& ok) {
        series.clear();
        ok = Database && patient.Get() && Database->GetSeries(series, patient, true);
    };
    link.OnSeriesImported = [this](void*, bool& ok, const CSafePtr<CPatient>&, const CSafePtr<CStudy>& study,
                                   const CSafePtr<CImageSeries>& series) {
        CSafePtr<CImageSeries> stored = series;
        ok = Database && study.Get() && stored.Get() && Database->InsertSeries(stored, study);
    };
    link.OnError = [this](void*, TRQError& error) { DoError(error); };
    link.ShowInformation = [this](const std::string& text) {
        if (Components.Messages) {
            Components.Messages->ShowMessageDialog(text, rqmtInformation, rqmbOK);
        }
    };
}
