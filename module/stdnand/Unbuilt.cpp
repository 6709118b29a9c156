// The program and verify passes are not built yet.
#include "module/stdnand/StdNand.h"

int StdNand::Program(ImagePageInfo& window)
{
    return FlashAlg64::Program(window);
}
int StdNand::Verify(ImagePageInfo& window)
{
    return FlashAlg64::Verify(window);
}
int StdNand::ProgStatusCheck()
{
    return ALG_RESULT_NOT_SUPPORTED;
}
int StdNand::GetProgResult(uint32_t, const uint32_t*, uint32_t)
{
    return ALG_RESULT_NOT_SUPPORTED;
}
int StdNand::ProgramBlock_Std(ImagePageInfo&, uint32_t, const uint32_t*)
{
    return ALG_RESULT_NOT_SUPPORTED;
}
int StdNand::ProgramBlock_SM(ImagePageInfo&, uint32_t, const uint32_t*)
{
    return ALG_RESULT_NOT_SUPPORTED;
}
int StdNand::VerifyBlock_Std(ImagePageInfo&, uint32_t, const uint32_t*)
{
    return ALG_RESULT_NOT_SUPPORTED;
}
int StdNand::VerifyBlock_SM(ImagePageInfo&, uint32_t, const uint32_t*)
{
    return ALG_RESULT_NOT_SUPPORTED;
}
int StdNand::PreProgVeriBlocks()
{
    return ALG_RESULT_NOT_SUPPORTED;
}
void StdNand::PreProgVeriBlocksFlagRestore() {}
