// Samsung GBBM2 (GbbmScheme.h) for images that bring control pages of their own.
//
// On 2048-byte pages both UPCBs are written, each naming the other, and the second half of all
// three header pages is the image's. "LPCB location in image file" says where the LPCB's lies: 1 is
// the last block of a picture of the whole device, anything else the block after UPCB#2. The
// generated sectors get no code. The control blocks are verified and read like the others.
#include "module/bbm/Registration.h"
#include "module/schemes/samsung/GbbmScheme.h"
#include "platform/console.h"

namespace {

class BBMgr_GBBM2_UPCB final : public GbbmScheme {
public:
    explicit BBMgr_GBBM2_UPCB(const BB_SCHEME_PARAMS& params)
        : GbbmScheme(params, {.needs_os_settings = true,
                              .last_special_page = UPCB2_HEADER,
                              .wide_small_page = WideSmallPage::NARROW_BUS_SPARE,
                              .serves_2048_words = true,
                              .large_blank_mode = DATA_MODE_GANG})
    {}

    ~BBMgr_GBBM2_UPCB() override { dbgprintf("BBMgr_GBBM2_UPCB: dtor\n"); }

    void Initialize() override
    {
        m_FetchedPage = Allocate<uint8_t>(PageBytes());
        GbbmScheme::Initialize();
    }

    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    // The LPCB goes back to where it came from, if this window reaches that far.
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data,
                         ImagePageInfo& window) override
    {
        if (!ComesFromLastBlock(block))
            return GbbmScheme::PageDataGetRead(block, page, data, window);
        const uint32_t last = m_dev_blocks - 1;
        data = WindowHolds(last, page, window) ? PageInWindow(last, page, window) : nullptr;
    }

private:
    static constexpr const char* m_LPCB_location_str = "LPCB location in image file";

    enum LpcbLocation : uint32_t { AFTER_UPCB2 = 0, LAST_BLOCK = 1, MOVED_BY_THE_HOST = 2 };

    void ReadFurtherSettings() override
    {
        const uint32_t location = RequiredSetting(m_LPCB_location_str);
        if (location == AFTER_UPCB2)
            Log("m_LPCB_Location=0, Next block after UPCB#2");
        else if (location == LAST_BLOCK)
            Log("m_LPCB_Location=1, Last block of device image");
        else if (location == MOVED_BY_THE_HOST)
            Log("m_LPCB_Location=2, Last block of device image (DLL handle)");
        else
            Log("Error: m_LPCB_Location = %d is larger than 2", location);
        m_LPCB_Location = location == LAST_BLOCK ? LAST_BLOCK : AFTER_UPCB2;
    }

    bool ComesFromLastBlock(uint32_t block)
    {
        return m_LPCB_Location == LAST_BLOCK && block == NumBlocksProgGet() - 1;
    }

    bool WritesSecondUpcb() const override { return true; }

    ConstBytes HeaderBackground(uint32_t block, ImagePageInfo& window) override
    {
        return ComesFromLastBlock(block) ? PageDataGetExtra(m_dev_blocks - 1, window)
                                         : ImagePage(block, 0, window);
    }

    // Page 0 of an image block, inside the window or not.
    Bytes PageDataGetExtra(uint32_t block, const ImagePageInfo& window) const
    {
        RequireInRange(block < m_img_blocks);
        if (WindowHolds(block, 0, window))
            return {PageInWindow(block, 0, window), PageBytes()};
        RequireInRange(ReadImagePadded(ImageOffset(block), m_FetchedPage) == PageBytes());
        return m_FetchedPage;
    }

    LpcbLocation m_LPCB_Location = AFTER_UPCB2;
    FirmwareBuffer<uint8_t> m_FetchedPage;
};

} // namespace

REGISTER_BB_SCHEME(28, "Samsung GBBM2_UPCB", "BBMgr_GBBM2_UPCB", BBMgr_GBBM2_UPCB);
