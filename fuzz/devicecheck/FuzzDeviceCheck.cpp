// libFuzzer harness of the device check results: the input's first byte
// chooses what the rest is. 0 in its low bit: the result file the check
// leaves in its storage folder, taken into a "results" node as the database
// keeps it and written back, which must give the same bytes. 1: the
// "results" node's XML as the database gives it back, written as the file;
// a file so written, read again and written, must give the same bytes. A
// file above the limit is refused (checked once at the start).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "container/DeviceCheckResults.h"
#include "coretal/XmlTreeNode.h"
#include "d32/LoaderFuzz.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Read then write: the bytes of FROM again in TO; aborts when they differ.
void RoundTrip(const std::string& from, const std::string& to)
{
    tXmlTreeNodePtr node;
    if (!ReadDeviceCheckResultFile(from, node)) return;
    const std::string bytes = ReadAll(from);
    if (WriteDeviceCheckResultFile(to, node) != !bytes.empty() || (!bytes.empty() && ReadAll(to) != bytes))
        std::abort();
}

void MakeSeeds(const std::string& folder)
{
    loaderfuzz::WriteSeed(folder, "file", std::string(1, '\0') + "<monitorcheck><result ok=\"1\"/></monitorcheck>\r\n");
    loaderfuzz::WriteSeed(folder, "node",
                          std::string(1, '\1') + "<results><result>3C6D3E</result><result>0A0d</result></results>");
    loaderfuzz::WriteSeed(folder, "odd", std::string(1, '\1') + "<results><result>ABC</result></results>");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    const std::string& path = loaderfuzz::InputPath("devicecheck_limit");
    const std::string over(kDeviceCheckResultFileLimit + 1, 'x');
    tXmlTreeNodePtr node;
    if (!loaderfuzz::WriteBytes(path, over.data(), over.size()) || ReadDeviceCheckResultFile(path, node) || node.IsValid())
        std::abort(); // a file above the limit is taken
    std::remove(path.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string& in = loaderfuzz::InputPath("devicecheck_in");
    const std::string& out = loaderfuzz::InputPath("devicecheck_out");
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        if (loaderfuzz::WriteBytes(in, rest.data(), rest.size())) RoundTrip(in, out);
    } else {
        tXmlTreeNodePtr node(new CXmlTreeNode());
        node->ParseXml(rest);
        if (WriteDeviceCheckResultFile(in, node)) RoundTrip(in, out);
    }
    return 0;
}
