#include "database/VTStudy.h"

CVTStudy::CVTStudy(const CGuid& g) : guid(g) {}
CVTStudy::~CVTStudy() = default;
void CVTStudy::SetPanoramaSeries(const CGuid& series) { panorama = series.GetString(); }
void CVTStudy::SetProjectionSeries(const CGuid& series) { projection = series.GetString(); }
void CVTStudy::AddSingleProjectionSeries(const CGuid& series) { singleProjections.push_back(series.GetString()); }
void CVTStudy::AddReconstructionSeries(const CGuid& series) { reconstructions.push_back(series.GetString()); }
void CVTStudy::AddSingleReconstructionSeries(const CGuid& series)
{
    singleReconstructions.push_back(series.GetString());
}
