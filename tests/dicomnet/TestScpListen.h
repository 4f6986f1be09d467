#pragma once
// A library SCP that stands in for a peer in the tests: on a port of the
// test's, answering one SOP class in either little-endian syntax, waking
// every second so that its loop sees the test's stop.

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/scp.h"

namespace peertest {

inline bool ListenAsTestPeer(DcmSCP& scp, int port, const char* aeTitle, const char* sopClass)
{
    DcmSCPConfig& cfg = scp.getConfig();
    cfg.setPort(static_cast<Uint16>(port));
    cfg.setAETitle(aeTitle);
    cfg.setConnectionBlockingMode(DUL_NOBLOCK);
    cfg.setConnectionTimeout(1);
    cfg.setHostLookupEnabled(OFFalse);
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    cfg.addPresentationContext(sopClass, syntaxes);
    return scp.openListenPort().good();
}

}  // namespace peertest
