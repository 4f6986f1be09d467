// The members of the DICOM library's SCU and SCP that it gives to no one:
// their association (read here with the program's own checked read) and
// their network (which takes the program's checked transport layer). A
// member pointer named in an explicit instantiation is not access-checked,
// which hands them out here and nowhere else.
#include "dicomnet/DcmtkCommandCheck.h"
#include "dicomnet/DcmtkPeerDataSet.h"

#include "dcmtk/dcmnet/scp.h"
#include "dcmtk/dcmnet/scu.h"

namespace {

template <class Tag, typename Tag::TMember Member>
struct TLibraryMember {
    friend typename Tag::TMember LibraryMember(Tag) { return Member; }
};

// One tag a member, naming its type.
#define QL_LIBRARY_MEMBER_TAG(Name, Owner, Value)          \
    struct Name {                                          \
        using TMember = Value Owner::*;                    \
        friend TMember LibraryMember(Name);                \
    }
QL_LIBRARY_MEMBER_TAG(TScuAssociation, DcmSCU, T_ASC_Association*);
QL_LIBRARY_MEMBER_TAG(TScpAssociation, DcmSCP, T_ASC_Association*);
QL_LIBRARY_MEMBER_TAG(TScuNetwork, DcmSCU, T_ASC_Network*);
QL_LIBRARY_MEMBER_TAG(TScpNetwork, DcmSCP, T_ASC_Network*);
#undef QL_LIBRARY_MEMBER_TAG

template struct TLibraryMember<TScuAssociation, &DcmSCU::m_assoc>;
template struct TLibraryMember<TScpAssociation, &DcmSCP::m_assoc>;
template struct TLibraryMember<TScuNetwork, &DcmSCU::m_net>;
template struct TLibraryMember<TScpNetwork, &DcmSCP::m_network>;

}  // namespace

T_ASC_Association* DcmtkAssociationOf(DcmSCU& scu) { return scu.*LibraryMember(TScuAssociation()); }

T_ASC_Association* DcmtkAssociationOf(DcmSCP& scp) { return scp.*LibraryMember(TScpAssociation()); }

T_ASC_Network* DcmtkNetworkOf(DcmSCU& scu) { return scu.*LibraryMember(TScuNetwork()); }

T_ASC_Network* DcmtkNetworkOf(DcmSCP& scp) { return scp.*LibraryMember(TScpNetwork()); }
