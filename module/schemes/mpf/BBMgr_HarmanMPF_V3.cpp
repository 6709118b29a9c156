// The Qualcomm partition scheme under the id that Harman's version 3 jobs use.
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/BBMgr_QualcommMPF.h"

REGISTER_BB_SCHEME(256, "Harman Multiple Partition V3 Qoros", "BBMgr_HarmanMPF_V3",
                   BBMgr_QualcommMPF);
