#pragma once
// Functions over image series: new series for one image or for empty slots,
// a series XML copied as a new series, ordering newest first, and the project
// file of the outside 3D viewer kept as an extra file.

#include <list>
#include <string>

#include "coretal/SafePtr.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "settings/DateTimeConv.h"

CSafePtr<CImageSeries> CreateImageSeries(const std::string& studyGuid, const CSafePtr<CImage>& image);
CSafePtr<CImageSeries> CreateEmptyImageSeries(TRQImageType modality, const std::string& studyGuid, int slotCount);
void CopySeriesInfo(const tXmlTreeNodePtr& source, const tXmlTreeNodePtr& destination);
void GetSeriesFirstImageDateTime(const CSafePtr<CImageSeries>& series, std::string& date, std::string& time);
bool GetSeriesFirstImageDate(const CSafePtr<CImageSeries>& series, TDateTime& date);
bool GetSeriesFirstImageTime(const CSafePtr<CImageSeries>& series, TDateTime& time);
bool SeriesIsNotOlder(const CSafePtr<CImageSeries>& first, const CSafePtr<CImageSeries>& second);
void SortSeriesNewestFirst(std::list<CSafePtr<CImageSeries>>& series);
bool FindDefaultDavuvUdorProject(CSafePtr<CExtraFile>& file, const CSafePtr<CImageSeries>& series);
bool EnsureDefaultDavuvUdorProject(const CSafePtr<CImageSeries>& series);
