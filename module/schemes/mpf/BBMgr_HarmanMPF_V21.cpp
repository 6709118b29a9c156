// The Qualcomm partition scheme under the id that Harman's version 2.1 jobs use.
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/BBMgr_QualcommMPF.h"

REGISTER_BB_SCHEME(167, "Harman Multiple Partition V2.1", "BBMgr_HarmanMPF_V21", BBMgr_QualcommMPF);
