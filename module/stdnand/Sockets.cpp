// Which sockets and which die an operation addresses, and how a socket fails.
//
// A socket takes part when the firmware has it active. The algorithm suspends sockets for a block
// or a page that is not theirs, and only ever resumes those that it has suspended itself.
#include "module/stdnand/StdNand.h"

#include "module/frame/LM_Phapi.h"
#include "module/frame/Text.h"

#include <algorithm>

namespace {

constexpr uint8_t EVERY_ACTIVE_SOCKET = 0xFF;

const uint8_t* DataOf(BadBlockMgr::DATA_MODE_E mode, uint8_t* const* data, uint32_t socket)
{
    return data[mode == BadBlockMgr::DATA_MODE_GANG ? 0 : socket];
}

uint8_t SocketsWith(const uint32_t* dies, uint32_t die)
{
    uint8_t sockets = 0;
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        sockets |= (dies[s] == die) << s;
    return sockets;
}

} // namespace

uint16_t StdNand::GetSocketEnumFromWord(uint32_t number)
{
    return number <= MAX_SOCKET_NUM ? number : 0;
}

uint16_t StdNand::SocketNumber(uint32_t s)
{
    return GetSocketEnumFromWord(BadBlockMgr::SocketNumChange(s + 1));
}

uint8_t StdNand::ActiveSockets()
{
    return LM_Phapi::Instance().ActiveDUTMaskGet();
}

uint8_t StdNand::LiveSockets() const
{
    return ActiveSockets() | m_DisabledDutMask;
}

void StdNand::GetDutsValue(uint16_t values[MAX_SOCKET_NUM]) const
{
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        values[s] = platform::Read16(m_DutReadReg_p[s]);
}

// The firmware may not count suspended sockets as left, but they will be back.
uint8_t StdNand::MisCompare(DEV_OP_E op, uint8_t sockets, uint32_t address, uint16_t data)
{
    uint8_t any_left = 0;
    if (sockets != 0) {
        LM_Phapi::Instance().SocketFailStatusSet(op, sockets, address);
        any_left = m_FlashAPI_p->SocketFailSet(op, sockets, address, data);
    }
    return m_DisabledDutMask != 0 ? 1 : any_left;
}

bool StdNand::SetDutsState(uint8_t keep)
{
    m_WantedDutMask = keep;
    return ApplySocketStates(m_bLegacyAdapter);
}

// In legacy pin mode each socket has a chip enable of its own, and the engine lowers only those of
// the active sockets: `reselect` makes them follow the change.
bool StdNand::ApplySocketStates(bool reselect)
{
    if (HasFlag3(RSV3_FF_BEFORE_DUT_CHANGE))
        m_NandAPI_p->GangWrite(ERASED_BYTE);

    const uint8_t keep = m_WantedDutMask & m_AllowedDutMask;
    uint8_t active = ActiveSockets();
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const uint8_t bit = 1 << s;
        if (!HasSocket(keep, s) && HasSocket(active, s)) {
            m_FlashAPI_p->SocketStateSet(SOCKET_SUSPENDED, SocketNumber(s));
            m_DisabledDutMask |= bit;
            active &= ~bit;
            if (reselect)
                ChipPulse();
        } else if (HasSocket(keep & ~active & m_DisabledDutMask, s)) {
            m_FlashAPI_p->SocketStateSet(SOCKET_ACTIVE, SocketNumber(s));
            m_DisabledDutMask &= ~bit;
            active |= bit;
            if (reselect)
                ChipSelect();
        }
    }
    return active != 0;
}

StdNand::SocketScope::SocketScope(StdNand& nand, uint8_t keep)
    : m_nand(nand), m_outer(nand.m_AllowedDutMask)
{
    Allow(m_outer & keep);
}

StdNand::SocketScope::~SocketScope()
{
    Allow(m_outer);
}

bool StdNand::SocketScope::Empty() const
{
    return m_nand.m_DisabledDutMask != 0 && ActiveSockets() == 0;
}

void StdNand::SocketScope::Allow(uint8_t sockets)
{
    if (std::exchange(m_nand.m_AllowedDutMask, sockets) != sockets)
        m_nand.ApplySocketStates(m_nand.m_bLegacyAdapter);
}

void StdNand::DisableAllDutsExcept(int keep, bool* suspended)
{
    for (int s = 0; s < static_cast<int>(MAX_SOCKET_NUM); ++s) {
        suspended[s] = s != keep && m_FlashAPI_p->SocketStateGet(SocketNumber(s)) == SOCKET_ACTIVE;
        if (suspended[s])
            m_FlashAPI_p->SocketStateSet(SOCKET_SUSPENDED, SocketNumber(s));
    }
}

void StdNand::EnableDutsExcept(int keep, const bool* suspended)
{
    for (int s = 0; s < static_cast<int>(MAX_SOCKET_NUM); ++s) {
        if (s != keep && suspended[s])
            m_FlashAPI_p->SocketStateSet(SOCKET_ACTIVE, SocketNumber(s));
    }
}

uint8_t StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E mode, uint8_t* const* data)
{
    uint8_t with_data = 0;
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        with_data |= (DataOf(mode, data, s) != nullptr) << s;
    if (with_data == 0)
        return 0;
    if (with_data == ALL_SOCKETS)
        return EVERY_ACTIVE_SOCKET;

    const uint8_t active = ActiveSockets();
    return (active & with_data) == active ? EVERY_ACTIVE_SOCKET : active & with_data;
}

bool StdNand::CheckDieExist(uint32_t die, const uint32_t* dies)
{
    return DieCount() == 1 || dies == nullptr || SocketsWith(dies, die) != 0;
}

bool StdNand::SwitchToDie(uint32_t die, const uint32_t* dies)
{
    if (DieCount() == 1)
        return true;

    // The old die stays deselected while the sockets change, or both would take the next command.
    ChipDeselect();
    m_WantedDutMask = dies == nullptr ? ALL_SOCKETS : SocketsWith(dies, die);
    if (!ApplySocketStates(false))
        return false;

    m_pinCE = m_DieInfo_p[die].pin_ce;
    ChipSelect();
    m_DevParms_p->device_id = static_cast<uint16_t>(m_DieInfo_p[die].device_id);
    return true;
}

int StdNand::BlockNumTranslate(uint32_t block, uint32_t* phys, uint32_t* die_blocks, uint32_t* dies)
{
    // With NO_BLOCK the caller brings the device blocks itself.
    uint32_t blocks[MAX_SOCKET_NUM] = {block, block, block, block};
    if (phys != nullptr) {
        const bool in_image =
            block < m_bb_mgr_p->NumBlocksProgGet() || block < m_bb_mgr_p->NumBlocksReadGet();
        if (in_image || block == NO_BLOCK)
            std::copy_n(phys, MAX_SOCKET_NUM, blocks);
        if (in_image)
            m_bb_mgr_p->BlockNumTranslate(block, blocks);
        std::copy_n(blocks, MAX_SOCKET_NUM, phys);
    }

    const std::span table(m_DieInfo_p, DieCount());
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const auto die = std::ranges::find_if(table, [&](const NandDieInfo& entry) {
            return entry.first_block <= blocks[s] && blocks[s] <= entry.last_block;
        });
        const bool mapped = die != table.end() && blocks[s] < m_DevBlocks;
        die_blocks[s] = blocks[s] - (mapped && HasFlag4(SUBTRACT_STARTBLK) ? die->first_block : 0);
        if (dies != nullptr)
            dies[s] = mapped ? static_cast<uint32_t>(die - table.begin()) : NO_DIE;
    }
    return 1;
}

uint8_t StdNand::BlockPlace::SocketsOn(uint32_t die) const
{
    return SocketsWith(dies, die);
}

// A scheme that has no place for the block may leave an entry as it is.
StdNand::BlockPlace StdNand::PlaceOf(uint32_t block)
{
    BlockPlace place;
    std::ranges::fill(place.phys, NO_BLOCK);
    BlockNumTranslate(block, place.phys, place.die_blocks, place.dies);
    return place;
}

StdNand::BlockPlace StdNand::PlaceOfPhysical(const uint32_t* phys)
{
    BlockPlace place;
    std::copy_n(phys, MAX_SOCKET_NUM, place.phys);
    BlockNumTranslate(NO_BLOCK, place.phys, place.die_blocks, place.dies);
    return place;
}

StdNand::BlockPlace StdNand::PlaceOfDeviceBlock(uint32_t device_block)
{
    BlockPlace place;
    std::ranges::fill(place.phys, device_block);
    BlockNumTranslate(device_block, nullptr, place.die_blocks, place.dies);
    return place;
}

uint8_t StdNand::PageData::SocketsWithData(uint8_t sockets, uint32_t bytes) const
{
    uint8_t with_data = 0;
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const uint8_t* const own = DataOf(mode, data, s);
        if (HasSocket(sockets, s) && own != nullptr && !IsBlank({own, bytes}))
            with_data |= 1 << s;
    }
    return with_data;
}

bool StdNand::RejectUnmappedData(DEV_OP_E op, ImagePageInfo& window, uint32_t block,
                                 const BlockPlace& place)
{
    const uint8_t unmapped = place.Unmapped() & LiveSockets();
    uint8_t losing_data = 0;
    for (uint32_t page = 0; page < m_PagesPerBlk && losing_data != unmapped; ++page) {
        const PageData content = FetchPage(window, block, page);
        losing_data |= content.SocketsWithData(unmapped, BytesOf(content.words));
    }
    return FailUnmapped(op, block, losing_data);
}

bool StdNand::FailUnmapped(DEV_OP_E op, uint32_t block, uint8_t sockets)
{
    for (uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (HasSocket(sockets, s))
            PostEvent(*m_FlashAPI_p, "Block %d has data but no place in the device on Skt%d\n",
                      block, SocketNumber(s));
    }
    return sockets == 0 || MisCompare(op, sockets, DeviceAddrCompute(block, 0), 0) != 0;
}
