// The Qualcomm partition scheme for parts whose bad blocks are marked in the main area. When "bad
// block detection" asks for the scheme's scan, a block is bad if any checked byte is not 0xFF.
//
//   "BBM location Page within Block" (0)   the first page checked
//   "BBM location Pages" (2)               how many
//   "BBM location in Main Area" (0)        the first bus word checked
//   "BBM bytes in Main Area" (one word)    how many bytes
//
// A value that reaches past the block or the main area gives way to its default.
#include "module/bbm/Registration.h"
#include "module/schemes/mpf/BBMgr_QualcommMPF.h"
#include "platform/console.h"

#include <algorithm>

namespace {

constexpr uint32_t USUAL_MARK_PAGES = 2;

// A set bit of a mask is not compared.
constexpr uint16_t COMPARE_NOTHING = 0xFFFF;
constexpr uint16_t COMPARE_LOW_BYTE = 0xFF00;
constexpr uint16_t COMPARE_WORD = 0x0000;
constexpr uint16_t ERASED_WORD = 0xFFFF;
constexpr uint16_t SOCKET_BITS = (1 << MAX_SOCKET_NUM) - 1;

class BBMgr_QMP_spBBM final : public BBMgr_QualcommMPF {
public:
    explicit BBMgr_QMP_spBBM(const BB_SCHEME_PARAMS& params) : BBMgr_QualcommMPF(params)
    {
        dbgprintf("BBMgr_QMP_spBBM construct\n");
    }

    ~BBMgr_QMP_spBBM() override { dbgprintf("BBMgr_QMP_spBBM Destruct()\n"); }

    void Initialize() override
    {
        dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
        BBMgr_QualcommMPF::Initialize();
        m_BBTable = FirmwareBuffer<uint8_t>(*m_flashapi_p, m_dev_blocks);
        if (!m_BBTable)
            RaiseInPlaceOfFile(ThisLine(), "Not Enough Available Memory., NULL == m_BBTable\n");
        ReadMarkSettings();
        PostMarkSettings();
    }

    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }

    int BB_InitialHandleBBMark() override
    {
        m_BBTable.Fill(0);
        return 1;
    }

    int BB_MarkGetNumPages(int) override { return m_MarkPages; }

    int BB_MarkQueryPage(int check, int, int& page, uint16_t* expected, uint16_t* mask) override
    {
        page = m_MarkFirstPage + check;
        const uint32_t page_words = m_mainarea_sz_words + m_spare_sz_words;
        std::fill_n(expected, page_words, ERASED_WORD);
        std::fill_n(mask, page_words, COMPARE_NOTHING);

        const uint32_t whole_words = IsWideBus() ? m_MarkBytes / WordBytes() : 0;
        for (uint32_t word = 0; word < MarkWords(); ++word)
            mask[m_MarkPos + word] = word < whole_words ? COMPARE_WORD : COMPARE_LOW_BYTE;
        return 1;
    }

    uint16_t BB_MarkAnalyzePageResult(int, int block, uint16_t* result) override
    {
        uint16_t marked = 0;
        for (uint32_t word = 0; word < MarkWords(); ++word)
            marked |= result[m_MarkPos + word] & SOCKET_BITS;
        m_BBTable[block] |= marked;
        return marked;
    }

    int BB_GetBadBlockInfo(uint8_t* info) override
    {
        std::ranges::copy(m_BBTable, info);
        return 1;
    }

private:
    // These errors carry their text where others name their file, and have no message.
    void RaiseInPlaceOfFile(SourceLine line, const char* text) const
    {
        m_flashapi_p->ExceptionThrow(ALG_ERROR_SETUP, line, text, nullptr);
    }

    uint32_t SettingUpTo(const char* name, uint32_t most, uint32_t preset) const
    {
        const uint32_t value = Setting(name, preset);
        return value <= most ? value : std::min(preset, most);
    }

    void ReadMarkSettings()
    {
        m_MarkFirstPage = SettingUpTo("BBM location Page within Block", m_pages_per_blk - 1, 0);
        m_MarkPages =
            SettingUpTo("BBM location Pages", m_pages_per_blk - m_MarkFirstPage, USUAL_MARK_PAGES);
        m_MarkPos = SettingUpTo("BBM location in Main Area", m_mainarea_sz_words - 1, 0);
        m_MarkBytes = SettingUpTo("BBM bytes in Main Area",
                                  (m_mainarea_sz_words - m_MarkPos) * WordBytes(), WordBytes());
    }

    void PostMarkSettings() const
    {
        Log("If use the BBM specified BBM detection, then:\n");
        Log("BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n",
            m_MarkPos, m_MarkBytes);
        Log("In page #%d to #%d, (0 based) of each block\n", m_MarkFirstPage,
            m_MarkFirstPage + m_MarkPages - 1);
        Log("----------------------------------------------\n");
    }

    uint32_t MarkWords() const
    {
        if (!IsKnownBus())
            RaiseInPlaceOfFile(ThisLine(), "DEVICE WIDTH not supported!\n");
        return DivideRoundingUp(m_MarkBytes, WordBytes());
    }

    FirmwareBuffer<uint8_t> m_BBTable; // a socket mask for each device block
    uint16_t m_MarkFirstPage = 0;
    uint16_t m_MarkPages = USUAL_MARK_PAGES;
    uint16_t m_MarkPos = 0;
    uint16_t m_MarkBytes = 0;
};

} // namespace

REGISTER_BB_SCHEME(219, "QMP with Special BB Mark", "BBMgr_QMPwithSpecialBBM", BBMgr_QMP_spBBM);
