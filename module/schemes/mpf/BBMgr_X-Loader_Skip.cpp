// The generic partition scheme under the id that X-Loader jobs use.
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/BBMgr_GenericMPF.h"

namespace {

class BBMgr_XLoader_Skip final : public BBMgr_GenericMPF {
public:
    using BBMgr_GenericMPF::BBMgr_GenericMPF;
};

} // namespace

REGISTER_BB_SCHEME(114, "X-Loader Skip", "BBMgr_X-Loader_Skip", BBMgr_XLoader_Skip);
