// Blocks that a scheme wants in the parts before all others, such as those of its bad-block table.
// They are fetched from the image, programmed and verified by CPU cycles whatever the engine, and
// then deselected until the next power-up, so that the program pass leaves them alone. One that
// lies beyond the image stays selected: the pass writes it again, and where it is one of its
// scheme's own on a bad socket, erases it there again first.
#include "module/frame/Text.h"
#include "module/stdnand/StdNand.h"
#include "platform/console.h"

#include <cstdlib>

int StdNand::PreProgVeriBlocks()
{
    if (m_bb_mgr_p->GetNumBlocksPreProg() <= 0)
        return ALG_RESULT_OK;
    dbgprintf("STDNAND::PreProgVeriBlocks()\n");

    // Writing into bad blocks may have left a failed status behind, or the parts deselected.
    if (ResetDevice() != 0)
        return ALG_RESULT_PROGRAM_FAIL;
    ChipSelect();

    if (const int result = PreProgramListedBlocks())
        return result;

    if (ResetDevice() != 0)
        return ALG_RESULT_PROGRAM_FAIL;
    ChipSelect();
    return ALG_RESULT_OK;
}

int StdNand::PreProgramListedBlocks()
{
    const char* size_text = m_FlashAPI_p->ParamStrGet(PARAM_IMAGE_SIZE);
    const uint32_t image_size = size_text != nullptr ? std::strtoul(size_text, nullptr, 10) : 0;
    const BlockWindow buffer = TakeBlockWindow();

    int result = ALG_RESULT_OK;
    for (int index = 0; index < m_bb_mgr_p->GetNumBlocksPreProg() && result == ALG_RESULT_OK;
         ++index)
        result = PreProgramListedBlock(index, buffer, image_size);
    return result;
}

int StdNand::PreProgramListedBlock(uint32_t index, const BlockWindow& buffer, uint32_t image_size)
{
    uint32_t phys[MAX_SOCKET_NUM] = {NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK};
    const uint32_t block = m_bb_mgr_p->GetPreProgBlock(index, phys);
    PostEvent(*m_FlashAPI_p, "PreProgVeriBlocks() LogicBlock %d, ImageSize 0x%X", block,
              image_size);

    // Beyond the image a block holds only what the scheme puts there, and stays selected.
    const SectorInfo sector = SectorGet(block);
    const bool in_image = sector.offset + sector.size <= image_size;
    if (!in_image)
        buffer.Buffer().Fill(ERASED_BYTE);
    else if (m_FlashAPI_p->SectorEnableGet(SECTOR_PROGRAM, block) != 0)
        ReadImageBlock(sector, buffer.Buffer());
    else
        return ALG_RESULT_OK;

    if (StopRequested())
        return ALG_RESULT_ABORTED;

    ImagePageInfo window = buffer.At(block);
    const int result = ProgramAndVerifyBlock(window, block, PlaceOfPhysical(phys));
    if (result == ALG_RESULT_OK && in_image) {
        m_FlashAPI_p->SectorEnableSet(SECTOR_PROGRAM, block, 0);
        if (index < m_pPreProgBlockDisabled.size())
            m_pPreProgBlockDisabled[index] = 1;
    }
    return result;
}

// The sector table counts in bus words.
void StdNand::ReadImageBlock(const SectorInfo& sector, const FirmwareBuffer<uint8_t>& buffer) const
{
    uint64_t offset = sector.offset * m_DataWidth / 8;
    if (m_DataWidth % 8 != 0) {
        dbgprintf(
            "%s",
            "STDNAND::PreProgVeriBlocks() (m_DataWidth % 0x08) != 0x00, maybe cause problem\n");
        offset = sector.offset / 8 * m_DataWidth;
    }
    if (m_FlashAPI_p->ImageBufGet(static_cast<uint32_t>(offset), buffer.data(), buffer.size()) <
        buffer.size())
        Raise(ALG_ERROR_INCOMPATIBLE, ThisLine(), "ImageBufGet Failed");
}

// Where the block is one of its scheme's own on a bad socket, it is erased here, within the first
// call's work, once the program's steps have run on its pages. Every die then holds its pages
// before any is read back: whatever the verify asks of the scheme, its budgets among it, it asks
// once the block is written wherever it was erased.
int StdNand::ProgramAndVerifyBlock(ImagePageInfo& window, uint32_t block, const BlockPlace& place)
{
    SetChipECC(QueryExpOnChipECCState(block));
    const auto check_pages = [&] { CheckBeforeErase(window, block, place, ENGINE_CPU); };
    if (EraseOwnBlock(block, place, ENGINE_CPU, check_pages) != ALG_RESULT_OK ||
        !RejectUnmappedData(AlgorithmTypes::PROGRAM, window, block, place))
        return ALG_RESULT_PROGRAM_FAIL;

    // The last page's status must be read before the die changes or a verify's read replaces it.
    return ForEachDieOfInTurn(
        place,
        [&] {
            const bool programmed =
                ProgramBlock_Std(window, block, place.die_blocks) == ALG_RESULT_OK &&
                ProgStatusCheck() == ALG_RESULT_OK;
            return programmed ? ALG_RESULT_OK : ALG_RESULT_PROGRAM_FAIL;
        },
        [&] {
            return VerifyBlock_Std(window, block, place.die_blocks) == ALG_RESULT_OK
                       ? ALG_RESULT_OK
                       : ALG_RESULT_VERIFY_FAIL;
        });
}

void StdNand::PreProgVeriBlocksFlagRestore()
{
    for (int index = 0; index < m_bb_mgr_p->GetNumBlocksPreProg(); ++index) {
        uint32_t phys[MAX_SOCKET_NUM] = {};
        const uint32_t block = m_bb_mgr_p->GetPreProgBlock(index, phys);
        const bool deselected = static_cast<uint32_t>(index) < m_pPreProgBlockDisabled.size() &&
                                m_pPreProgBlockDisabled[index] == 1;
        if (deselected && block < m_ImgBlocks) {
            m_FlashAPI_p->SectorEnableSet(SECTOR_PROGRAM, block, 1);
            m_pPreProgBlockDisabled[index] = 0;
        }
    }
}
