#include "database/ExportedImages.h"

#include <cstdio>
#include <ctime>

#include "database/Patient.h"
#include "database/RecordXml.h"

namespace {

tXmlTreeNodePtr CopyNode(const tXmlTreeNodePtr& source)
{
    return tXmlTreeNodePtr(new CXmlTreeNode(*source));
}

}  // namespace

tXmlTreeNodePtr GetChildPath(const tXmlTreeNodePtr& node, const std::string& path)
{
    // The way down goes through the nodes themselves; only the node found is
    // handed out as a pointer (each copy joins the node's ring under its lock).
    const CXmlTreeNode* current = node.Get();
    const tXmlTreeNodePtr* found = &node;
    std::string step;
    std::size_t begin = 0;
    while (current && begin <= path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string::npos) {
            end = path.size();
        }
        step.assign(path, begin, end - begin);
        std::size_t pos = 0;
        if (!current->FindChildBySpecifier(step, 0, pos)) {
            return tXmlTreeNodePtr();
        }
        found = &(*current->GetChildren())[pos];
        current = found->Get();
        begin = end + 1;
    }
    return current ? *found : tXmlTreeNodePtr();
}

namespace {

bool CopyChildPath(const tXmlTreeNodePtr& node, const char* path, tXmlTreeNodePtr& result)
{
    result.Reset();
    if (!node.Get()) {
        return false;
    }
    tXmlTreeNodePtr child = GetChildPath(node, path);
    if (!child.Get()) {
        return false;
    }
    result = CopyNode(child);
    return true;
}

}  // namespace

void DeleteExportedImagesXml(const tXmlTreeNodePtr& node)
{
    if (!node.Get()) {
        return;
    }
    node->RemoveMatchingChildren("exported_images");
}

bool GetExportType(const tXmlTreeNodePtr& node, TRQExportType& type)
{
    type = rqetNone;
    if (!node.Get()) {
        return false;
    }
    tXmlTreeNodePtr exported = node->GetChild("exported_images");
    if (!exported.Get()) {
        return false;
    }
    const std::string text = TrimBlanks(exported->AttributeValue("export_type"));
    static const char* const names[] = {"single", "fms", "vt", "image_stack", "patient"};
    for (int i = 0; i < 5; ++i) {
        if (SameTextNoCase(text, names[i])) {
            type = static_cast<TRQExportType>(i + 1);
            return true;
        }
    }
    if (text.empty()) {
        if (exported->GetChild("vt_study_guid").Get()) {
            type = rqetVT;
        } else if (exported->GetChild("series").Get()) {
            type = rqetFMS;
        } else {
            type = rqetSingle;
        }
    }
    return type != rqetNone;
}

bool GetExportedCurrentSeries(const tXmlTreeNodePtr& node, tXmlTreeNodePtr& result)
{
    return CopyChildPath(node, "exported_images/current_series/image_series", result);
}

bool GetExportedFullMouthSeries(const tXmlTreeNodePtr& node, tXmlTreeNodePtr& result)
{
    return CopyChildPath(node, "exported_images/full_mouth_series", result);
}

bool GetExportedStudy(const tXmlTreeNodePtr& node, tXmlTreeNodePtr& result)
{
    return CopyChildPath(node, "exported_images/current_series/study", result);
}

bool GetExportedPatient(const tXmlTreeNodePtr& node, tXmlTreeNodePtr& result)
{
    return CopyChildPath(node, "exported_images/current_series/patient", result);
}

bool GetExportedSliceScoutFile(const tXmlTreeNodePtr& node, std::string& result)
{
    result.clear();
    if (!node.Get()) {
        return false;
    }
    tXmlTreeNodePtr current = GetChildPath(node, "exported_images/current_series");
    if (!current.Get()) {
        return false;
    }
    for (const tXmlTreeNodePtr& temp : current->GetMatchingChildren("temp_image")) {
        if (SameTextNoCase(temp->AttributeValue("modality"), "VT_slicescout")) {
            tXmlTreeNodePtr file = temp->GetChild("file");
            if (file.Get()) {
                result = TrimBlanks(file->GetValue());
            }
        }
        if (!result.empty()) {
            break;
        }
    }
    return !result.empty();
}

std::vector<std::string> GetExportedEntryFiles(const CXmlTreeNode& entry, bool firstOnly)
{
    std::vector<std::string> files;
    const std::size_t count = entry.GetChildCount();
    for (int index = 0;; ++index) {
        // An entry cannot name more files than it has children; this bounds a
        // damaged index however its numbers run.
        if (static_cast<std::size_t>(index) >= count) {
            break;
        }
        tXmlTreeNodePtr file = entry.GetChildByAttribute("file", "index", std::to_string(index));
        if (!file.Get()) {
            break;
        }
        files.push_back(file->GetValue());
        if (firstOnly) {
            break;
        }
    }
    return files;
}

void SetExportedCurrentSeries(const tXmlTreeNodePtr& image, const tXmlTreeNodePtr& series)
{
    if (!image.Get() || !series.Get()) {
        return;
    }
    tXmlTreeNodePtr& target = image->GetOrAddChild("exported_images")->GetOrAddChild("current_series")
                                  ->GetOrAddChild("image_series");
    target->ParseXml(series->GetXml(), false);
}

tXmlTreeNodePtr GetOrAddExportedImages(const tXmlTreeNodePtr& image) { return image->GetOrAddChild("exported_images"); }

void SetExportTypeText(const tXmlTreeNodePtr& image, const std::string& text)
{
    GetOrAddExportedImages(image)->AttributeValueRef("export_type") = text;
}

tXmlTreeNodePtr AddExportedEntry(const tXmlTreeNodePtr& image, bool current, const std::string& modality,
                                 int singleImage, const std::vector<std::string>& files)
{
    tXmlTreeNodePtr exported = GetOrAddExportedImages(image);
    tXmlTreeNodePtr entry = exported->GetChildAt(exported->AppendChild(current ? "current_series" : "series"));
    entry->AttributeValueRef("modality") = modality;
    if (singleImage >= 0) {
        entry->AttributeValueRef("single_image").assign(1, singleImage ? '1' : '0');
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        tXmlTreeNodePtr file = entry->GetChildAt(entry->AppendChild("file"));
        file->AttributeValueRef("index") = std::to_string(i);
        file->SetText(files[i]);
    }
    return entry;
}

void AddExportedRecordCopy(const tXmlTreeNodePtr& entry, const std::string& recordXml)
{
    tXmlTreeNodePtr copy(new CXmlTreeNode());
    copy->ParseXml(recordXml, false);
    entry->AppendNode(copy);
}

void AddExportedText(const tXmlTreeNodePtr& parent, const std::string& name, const std::string& text)
{
    parent->GetChildAt(parent->AppendChild(name))->SetText(text);
}

namespace {

bool ParseIsoDate(const std::string& text, int& y, int& m, int& d)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) {
        return false;
    }
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > days[m - 1]) {
        return false;
    }
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return !(m == 2 && d == 29 && !leap);
}

bool ParseIsoTime(const std::string& text, int& h, int& n, int& s)
{
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') {
        return false;
    }
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d", &h, &n, &s) != 3) {
        return false;
    }
    return h >= 0 && h < 24 && n >= 0 && n < 60 && s >= 0 && s < 60;
}

}  // namespace

std::string MakePatientFileNamePrefix(const CSafePtr<CPatient>& patient)
{
    if (!patient.Get()) {
        return {};
    }
    const std::string name =
        TrimBlanks(patient->GetLastName() + " " + patient->GetFirstName() + " " + patient->GetMiddleInitials());
    std::string prefix;
    for (char c : name) {
        switch (c) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|': case ' ':
            prefix += '_';
            break;
        case '.':
            break;
        default:
            prefix += c;
        }
    }
    // Long names would make file names longer than file systems take; the
    // cut never splits a UTF-8 character.
    if (prefix.size() > kMaxFileNamePrefixBytes) {
        std::size_t cut = kMaxFileNamePrefixBytes;
        while (cut > 0 && (static_cast<unsigned char>(prefix[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        prefix.resize(cut);
    }
    return prefix + "_";
}

std::string MakeExportFileName(const CSafePtr<CPatient>& patient, const tXmlTreeNodePtr& node, bool anonymous)
{
    const std::string prefix = anonymous ? std::string() : MakePatientFileNamePrefix(patient);
    std::string date, time;
    if (node.Get()) {
        if (node->GetName() == "image") {
            tXmlTreeNodePtr general = node->GetChild("general");
            if (general.Get()) {
                date = general->GetAttributeChildValue("date_of_image");
                time = general->GetAttributeChildValue("time_of_image");
            }
        } else if (node->GetName() == "image_series") {
            date = node->GetAttributeChildValue("date_of_series");
            time = node->GetAttributeChildValue("time_of_series");
        } else if (node->GetName() == "full_mouth_series") {
            date = TrimBlanks(node->GetAttributeChildValue("date"));
            time = TrimBlanks(node->GetAttributeChildValue("time"));
        }
    }
    int y = 0, m = 0, d = 0, h = 12, n = 0, s = 0;
    if (ParseIsoDate(date, y, m, d)) {
        if (!ParseIsoTime(time, h, n, s)) {
            h = 12;
            n = 0;
            s = 0;
        }
    } else {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        y = local.tm_year + 1900;
        m = local.tm_mon + 1;
        d = local.tm_mday;
        h = local.tm_hour;
        n = local.tm_min;
        s = local.tm_sec;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d%02d%04d_%02d%02d%02d", d, m, y, h, n, s);
    return prefix + buffer;
}
