// Partitions and a bad-block table (see GmpfScheme.h) for the first-generation i.MX controller,
// whose page is in GmpfHammingScheme.h. The image brings the table block: page 0 of its last block
// must start with the main signature. That page is rebuilt for each part, and keeps the image's
// bytes behind the codes. The block goes to the table area's highest good block, before all else.
// There is no mirror.
//
//   "Debug Messages in Eventlog" (0)
#include "module/bbm/Registration.h"
#include "module/frame/BuildTime.h"
#include "module/schemes/controller/GmpfHammingScheme.h"

namespace {

constexpr uint32_t TABLE_COPIES = 1;
constexpr MtdBbtPage IMAGE_MARKER = {.signature_column = 0};

class BBMgr_GMPF_NFC_IMX_ECC_BBT final : public GmpfHammingScheme {
public:
    explicit BBMgr_GMPF_NFC_IMX_ECC_BBT(const BB_SCHEME_PARAMS& params)
        : GmpfHammingScheme(params, TABLE_COPIES)
    {}

    void Initialize() override
    {
        Log("BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s", BUILD_DATE, BUILD_TIME);
        GmpfHammingScheme::Initialize();
    }

    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                     uint8_t* data[MAX_SOCKET_NUM], ImagePageInfo& window) override
    {
        GmpfHammingScheme::PageDataGet(block, page, mode, data, window);
        if (page != 0 || !IsGeneratedTable(block))
            return;

        const ConstBytes image = {data[0], PageBytes()};
        if (IMAGE_MARKER.CopyIn(image) != BBT_MAIN) {
            Log("BB-TABLE not found in image.bin - %d", page);
            Raise(ALG_ERROR_INCOMPATIBLE, "Bbt0 Signature not found in image.bin");
        }
        const uint32_t kept_from = Layout().signature_column;
        for (const uint32_t socket : SOCKETS) {
            PutBytes(m_page_buf.Fresh(socket), kept_from, image.subspan(kept_from));
            BuildTable(socket, BBT_MAIN);
        }
        m_page_buf.HandOut(mode, data);
    }

private:
    void SelectTableBlocks() const override
    {
        if (HasTableArea())
            Select(TableArea().start, TableArea().length);
    }

    // Only a Length that takes in the whole area selects the table. The area's blank blocks are its
    // reserve then, so a part fails only if the table or a bad block displaces data.
    void CheckTableAreaReserve(uint32_t socket) override
    {
        if (TableArea().length < TableArea().Size())
            GmpfHammingScheme::CheckTableAreaReserve(socket);
    }

    void PlaceTables(uint32_t socket) override
    {
        if (HasTableArea())
            PlaceMainTableBelowEnd(socket);
    }

    void PrintMaps() const override
    {
        if (m_debug_level == 0)
            return;
        m_partitions.PrintPartitionTables();
        PrintBlockMaps(false);
    }
};

} // namespace

REGISTER_BB_SCHEME(173, "Generic MPF NFC_IMX_ECC & BBT", "BBMgr_GMPF_NFC_IMX_ECC_BBT",
                   BBMgr_GMPF_NFC_IMX_ECC_BBT);
