// Apart from the tables, so that only the tests which load the module need all of it.
#include "module/stdnand/StdNand.h"
#include "tests/support/TestDevice.h"

KQAlgorithm* DeviceTables::CreateAlgorithm()
{
    // The factory is given a null pointer instead of an OTP description without entries.
    const NAND_OTP_Info* const otp_info = otp.entries != nullptr ? &otp : nullptr;
    // data() of an empty vector need not be null, so the case without dies is spelt out.
    const NandDieInfo* const die_info = dies.empty() ? nullptr : dies.data();
    // AddSectors fills one of the two lists, and the one in use picks the overload.
    if (groups.empty()) {
        return StdNand::CreateObj(&parms, pins.data(), sectors.data(), &params, otp_info, die_info,
                                  die_area_start, die_img_start, die_area_end, die_img_end,
                                  dev_area_size, use_8bit_mark);
    }
    return StdNand::CreateObj(&parms, pins.data(), groups.data(), &params, otp_info, die_info,
                              nullptr, AlgorithmTypes::ALGO_TYPE_FLASH64, die_area_start,
                              die_img_start, die_area_end, die_img_end, dev_area_size,
                              use_8bit_mark);
}
