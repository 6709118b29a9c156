#include "module/schemes/mpf/BBMgr_QualcommMPF.h"

#include "module/bbm/Registration.h"

constexpr PartitionScheme::Style STYLE = {.dtor_line = "BBMgr_QualcommMPF: dtor\n"};

BBMgr_QualcommMPF::BBMgr_QualcommMPF(const BB_SCHEME_PARAMS& params)
    : PartitionScheme(params, STYLE)
{}

REGISTER_BB_SCHEME(26, "Qualcomm Multiple Partition style", "BBMgr_QualcommMPF", BBMgr_QualcommMPF);
