// Version 2.1 of the Qualcomm partition scheme under a second id.
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/BBMgr_QualcommMPF_21.h"

REGISTER_BB_SCHEME(266, "QMP v2.1 Enhance", "BBMgr_QualcommMPF_21_Enhance", BBMgr_QualcommMPF_21);
