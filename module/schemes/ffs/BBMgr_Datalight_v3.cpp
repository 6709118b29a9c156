// How FlashFX Pro 3.0 shares out the reserved area.
#include "module/schemes/ffs/BBMgr_Datalight_v3.h"

#include "module/bbm/Registration.h"
#include "platform/console.h"

#include <algorithm>

namespace {

constexpr const char* SOURCE = "BBMgr_Datalight_v3";

bool IsFreePair(BmpMap reserve, uint32_t entry)
{
    return reserve[entry] == BMP_ENTRY_FREE && reserve[entry + 1] == BMP_ENTRY_FREE;
}

} // namespace

BBMgrDatalight_v3::BBMgrDatalight_v3(const BB_SCHEME_PARAMS& params) : BmpScheme(params)
{
    m_file_name = SOURCE; // the derived schemes raise no errors of their own
}

BBMgrDatalight_v3::~BBMgrDatalight_v3()
{
    dbgprintf("BBMgrDatalight_v3: dtor\n");
}

uint32_t BBMgrDatalight_v3::BlockMapGenerate(uint32_t socket, BmpMap reserve)
{
    EnterBadReservedBlocks(socket, reserve);
    const uint32_t pair = PlaceBmpPair(socket, reserve);
    PlaceReplacements(socket, reserve);
    return BlockOf(pair);
}

void BBMgrDatalight_v3::EnterBadReservedBlocks(uint32_t socket, BmpMap reserve)
{
    for (uint32_t entry = 0; entry < m_RBABlocks; ++entry) {
        if (!IsListedBad(socket, BlockOf(entry)))
            continue;
        Log("RBA area bad blocks - Skt:%X Index:%X", socket, entry);
        if (entry < reserve.size())
            reserve[entry] = BMP_ENTRY_BAD;
        else
            FailForLackOfEntries(socket);
    }
}

// Answers the pair's first entry.
uint32_t BBMgrDatalight_v3::PlaceBmpPair(uint32_t socket, BmpMap reserve)
{
    // The search leaves out the lowest reserved block.
    const uint32_t searched = std::min<uint32_t>(reserve.size(), m_RBABlocks - 1);
    for (uint32_t entry = 0; entry + BMP_COPIES <= searched; ++entry) {
        if (IsFreePair(reserve, entry)) {
            std::fill_n(&reserve[entry], BMP_COPIES, BMP_ENTRY_BMP);
            return entry;
        }
    }

    // That leaves the top blocks, without entries, which will only do in a reserve of two.
    if (!IsFreePair(reserve, 0))
        FailForLackOfEntries(socket);
    return 0;
}

void BBMgrDatalight_v3::PlaceReplacements(uint32_t socket, BmpMap reserve)
{
    for (BadBlkTable& bad : BadBlocks(socket)) {
        if (bad.bad_block >= m_RBAStartBlock)
            continue;
        const auto entry = std::find(reserve.begin(), reserve.end(), BMP_ENTRY_FREE);
        if (entry == reserve.end()) {
            // A part with too many bad blocks has failed already, and must not end the others' job.
            Require(HasFailed(socket), "BlockMapGenerate found too many blocks!\n");
            return;
        }
        *entry = BMP_ENTRY_REPLACES | bad.bad_block;
        bad.replace_block = BlockOf(entry - reserve.begin());
    }
}

REGISTER_BB_SCHEME(76, "Datalight FlashFX Pro 3.0", SOURCE, BBMgrDatalight_v3);
