// For TI DaVinci targets. The first two partitions hold redundant boot images at fixed blocks, and
// need one good block each; the others skip their bad blocks. No table is written. Image block 1
// must start with the signature that the boot ROM looks for.
//
// Settings: those of DaVinciScheme.h, and "Kernel Block #" (50). Below that block lies the boot
// area, where what is meant for a bad block is dropped.
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/DaVinciScheme.h"

namespace {

constexpr uint32_t BOOT_PARTITIONS = 2;

// The UBL's magic number, A1ACEDxx, little-endian; its first byte is a boot mode.
constexpr uint32_t UBL_BLOCK = 1;
constexpr uint32_t UBL_SIGNATURE_OFFSET = 1;
constexpr uint8_t UBL_SIGNATURE[] = {0xED, 0xAC, 0xA1};

} // namespace

class BBMgr_MPF_DaVinci final : public DaVinciScheme {
public:
    using DaVinciScheme::DaVinciScheme;

    void Initialize() override
    {
        m_kernel_block = Setting("Kernel Block #", m_kernel_block);
        PostBanner("BBMgr_MPF_DaVinci was built on %s %s    Bbt-P?:%d dbg:%d", m_kernel_block);
        DaVinciScheme::Initialize();
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        if (block >= m_kernel_block)
            return;
        if (block == UBL_BLOCK && page == 0)
            CheckSignature({data[0], PageBytes()});

        for (const uint32_t socket : SOCKETS) {
            if (!IsListedBad(socket, m_dwBlockMap.Get(socket, block)))
                continue;
            LeaveOut(socket, mode, data);
            if (page == 0)
                LogAt(1, "Device bad block igored DUT %x block#: %x", Shown(socket), block);
        }
    }

    int BBMDisturbBlankCheck() override { return 1; }

private:
    // A zero passes: the blank check asks for pages through a window of zeros.
    void CheckSignature(ConstBytes page) const
    {
        const ConstBytes found = page.subspan(UBL_SIGNATURE_OFFSET);
        const ConstBytes tested = found.first(std::size(UBL_SIGNATURE));
        if (std::ranges::count(tested, 0) != 0 || std::ranges::equal(tested, UBL_SIGNATURE))
            return;
        Log("Image does not have proper Signature- %2X %2X %2X %2X!", found[0], found[1], found[2],
            found[3]);
        Raise(ALG_ERROR_INCOMPATIBLE, "Signature missing in image.");
    }

    void MapPartition(uint32_t socket, uint32_t index) override
    {
        if (index >= BOOT_PARTITIONS)
            return DaVinciScheme::MapPartition(socket, index);

        const Partition& partition = m_partitions[index];
        if (m_partitions.CountBadBlocks(socket, index) >= partition.Size()) {
            FailSocket(socket, Text("Not enough good blocks in partition %d on DUT%d \n", index,
                                    Shown(socket)));
        }
        for (uint32_t listed = 0; const BadBlkTable& entry : BadBlocks(socket)) {
            ++listed;
            if (!partition.Holds(entry.bad_block))
                continue;
            LogAt(2, "BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d",
                  Shown(socket), index, listed, entry.bad_block, entry.bad_block, partition.end);
        }
    }

    void PrintMappedBlock(uint32_t socket, uint32_t block) const override
    {
        if (m_dwBlockMap.Get(socket, block) != block)
            DaVinciScheme::PrintMappedBlock(socket, block);
        else
            LogAt(2, "SKT:%d, Blocks mapped %d --> Not used", Shown(socket), block);
    }

    uint32_t m_kernel_block = 50;
};

REGISTER_BB_SCHEME(284, "MPF - Davinci", "BBMgr_MPF_DaVinci", BBMgr_MPF_DaVinci);
