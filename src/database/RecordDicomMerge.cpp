/*
 * Merges the data sets of two records through member pointers, so the caller decides which
 * TDcmDataUtils functions read, store and refresh them.
 */
#include "database/RecordDicomMerge.h"

#include "dicom/DcmXmlInfo.h"

void MergeRecordDicomData(TDcmRecordAccess* destination, TDcmRecordAccess* source, TDcmRecordDataReader read,
                          TDcmRecordDataWriter write, TDcmRecordToDataSet recordToDataSet)
{
    const TDcmDataUtils* utils = GetDefaultDcmDataUtils();
    CSafePtr<TDcmXmlInfo> destinationData;
    CSafePtr<TDcmXmlInfo> sourceData;
    const bool destinationHadData = (utils->*read)(destination, destinationData);
    const bool sourceHadData = (utils->*read)(source, sourceData);
    if (!destinationHadData && !sourceHadData) {
        return;
    }
    // The caller merges the records' plain values beforehand, because the last step copies the
    // destination's values into this result.
    destinationData->Merge(sourceData, TDcmXmlInfoFlags());
    (utils->*write)(destinationData->GetXml(), destination);
    (utils->*recordToDataSet)(destination);
}
