// Writes the V310 remark page, and tells fresh parts from those that have one.
#include "module/schemes/mtk_icera/V310Remark.h"

#include "platform/console.h"

#include <algorithm>
#include <climits>

namespace {

constexpr uint32_t BI_OFFSET = 512;
constexpr const char* REMARK_PATTERN = "REMARKED BLOCK";

// Compare masks name the bits to ignore.
constexpr uint16_t WHOLE_WORD = 0x0000;
constexpr uint16_t LOW_BYTE_ONLY = 0xFF00;

} // namespace

V310Remark::V310Remark(const BadBlockMgr& scheme, FlashProgAPI& api)
    : m_scheme_p(&scheme), m_api_p(&api), m_remarkPattern(scheme.Allocate(BI_OFFSET, ERASED_BYTE))
{
    for (FirmwareBuffer<uint8_t>& map : m_biMap)
        map = scheme.Allocate<uint8_t>(scheme.DeviceBlocks());
    ReadSettings();
}

void V310Remark::ReadSettings()
{
    std::string_view text = REMARK_PATTERN;
    if (const char* given = m_scheme_p->TextSetting("MTK: Rmark pattern")) {
        dbgprintf("MTK: Rmark pattern: %s\n", given);
        text = given;
    }
    PutText(m_remarkPattern, 0, text.substr(0, BI_OFFSET));

    if (const auto indicator = m_scheme_p->FindSetting("MTK: Rmark pattern BI")) {
        GOOD_BI[REMARKED] = static_cast<uint16_t>(*indicator);
        dbgprintf("MTK: Rmark pattern BI: 0x%X\n", GOOD_BI[REMARKED]);
    }
}

void V310Remark::Put(Bytes page) const
{
    PutBytes(page, 0, m_remarkPattern);
    PutLe16(page, BI_OFFSET, GOOD_BI[REMARKED]);
    m_scheme_p->SwapIfWideBus(page);
}

uint32_t V310Remark::IndicatorWord() const
{
    m_scheme_p->Require(m_scheme_p->IsKnownBus(), "Unsupported data width");
    return BI_OFFSET / m_scheme_p->WordBytes();
}

// The algorithm masks all the other words.
void V310Remark::Expect(int check, uint16_t* expected, uint16_t* mask) const
{
    const uint32_t word = IndicatorWord();
    const uint16_t indicator = GOOD_BI[check % CHECKS];
    if (m_scheme_p->IsWideBus()) {
        expected[word] = indicator;
        mask[word] = WHOLE_WORD;
    } else {
        expected[word] = static_cast<uint8_t>(indicator);
        expected[word + 1] = indicator >> CHAR_BIT;
        mask[word] = mask[word + 1] = LOW_BYTE_ONLY;
    }
}

// On an 8-bit bus an indicator differs only when both of its bytes do.
uint16_t V310Remark::Analyze(int check, int block, const uint16_t* result)
{
    m_scheme_p->Require(static_cast<uint32_t>(block) < m_scheme_p->DeviceBlocks(),
                        "Parament Error");
    const uint32_t word = IndicatorWord();
    const uint16_t differing =
        m_scheme_p->IsWideBus() ? result[word] : result[word] & result[word + 1];
    m_biMap[check % CHECKS][block] = static_cast<uint8_t>(differing);
    return differing;
}

bool V310Remark::GetBadBlockInfo(uint8_t* info)
{
    uint8_t fresh = 0;
    uint8_t reprogrammed = 0;
    uint8_t unknown = 0;
    for (const uint32_t socket : SchemeKit::SOCKETS) {
        const auto number = static_cast<uint16_t>(SchemeKit::Shown(socket));
        if (m_api_p->SocketStateGet(number) != SOCKET_ACTIVE) {
            dbgprintf("Socket %d is not active !\n", number);
            continue;
        }
        const Part part = Recognize(socket);
        uint8_t& alike = part == Part::FRESH     ? fresh
                         : part == Part::UNKNOWN ? unknown
                                                 : reprogrammed;
        alike |= 1 << socket;
    }

    if (fresh != 0 && reprogrammed != 0)
        FailReprogrammed(reprogrammed, unknown);
    if (fresh != 0 || unknown != 0)
        return false;
    std::ranges::copy(m_biMap[UNWRITTEN], info);
    return true;
}

// The highest block that is not bad decides. A remark block counts as good from here on.
V310Remark::Part V310Remark::Recognize(uint32_t socket)
{
    const auto bit = static_cast<uint8_t>(1 << socket);
    for (uint32_t block = m_scheme_p->DeviceBlocks(); block-- > 0;) {
        if (!(m_biMap[UNWRITTEN][block] & bit))
            return Part::FRESH;
        if (!(m_biMap[REMARKED][block] & bit)) {
            m_biMap[UNWRITTEN][block] &= ~bit;
            return Part::REPROGRAMMED;
        }
    }
    m_scheme_p->Log(
        "BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %d\n",
        SchemeKit::Shown(socket));
    return Part::UNKNOWN;
}

// The fresh parts need the scan for factory marks, which would misread the others.
void V310Remark::FailReprogrammed(uint8_t reprogrammed, uint8_t unknown) const
{
    for (const uint32_t socket : SchemeKit::SOCKETS) {
        if (unknown >> socket & 1)
            dbgprintf("we are exception here,Exception of disable re-program socket %d\n", socket);
    }
    m_scheme_p->Log("BYTE %d will to disable re-program ones\n", reprogrammed);
    constexpr FailReport REPORT = {.op = AlgorithmTypes::PROGRAM};
    if (m_api_p->SocketFailSet(REPORT.op, reprogrammed, REPORT.address, REPORT.data) == 0)
        dbgprintf("Exception\n ");
}
