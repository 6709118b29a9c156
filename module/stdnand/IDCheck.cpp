// Identification: the parts' ID bytes against the device record.
#include "module/stdnand/StdNand.h"

#include "module/frame/Text.h"
#include "platform/console.h"

namespace {

// The address of a failure tells which ID byte was wrong.
constexpr uint32_t MAKER_ID_ADDRESS = 0;
constexpr uint32_t DEVICE_ID_ADDRESS = 1;
constexpr uint32_t EXTRA_ID_ADDRESS = 0xED00;

} // namespace

bool StdNand::IDCheck()
{
    dbgprintf("StdNand::IDCheck()\n");
    SwitchToDie(0);
    for (uint32_t die = 0; die < DieCount(); ++die) {
        SwitchToDie(die);
        if (!IDCheckNoDieSwitch(nullptr))
            return false;
    }
    return ResetDevice() == 0;
}

// A part with a poor contact must show before its bad blocks are believed.
void StdNand::IDCheckLoop(int repetitions)
{
    SwitchToDie(0);
    SetCompareMask(m_DataCompMask);
    bool any_left = true;
    for (uint32_t die = 0; die < DieCount() && any_left; ++die) {
        SwitchToDie(die);
        for (int i = 0; i < repetitions && any_left; ++i) {
            any_left = IDCheckNoDieSwitch("StdNand::IDCheckLoop(): failed on socket(s): ");
            if (any_left && HasFlag3(RSV3_RESET_IN_ID_LOOP))
                any_left = ResetDie() == 0;
            ChipDeselect();
        }
    }
    ChipDeselect();
    ResetDevice();
}

void StdNand::StartReadID() const
{
    Command(READ_ID);
    AddressCycle(0);
}

// Without a prefix the extra IDs count too; with one, the wrong sockets are logged after it.
bool StdNand::IDCheckNoDieSwitch(const char* prefix)
{
    uint8_t wrong = 0;
    const auto next_is = [&](uint16_t expected, uint32_t address) {
        SetCompare(expected);
        const auto differing = static_cast<uint8_t>(GangRead());
        wrong |= differing;
        return differing == 0 ||
               MisCompare(AlgorithmTypes::IDCHECK, differing, address, CompareValue()) != 0;
    };

    ChipSelect();
    if (HasFlag4(RSV4_REISSUE_CMD))
        StartReadID();
    StartReadID();
    SetCompareMask(HasFlag2(RSV2_ID_LOW_BYTE) ? COMPARE_LOW_BYTE : m_DataCompMask);

    bool any_left = next_is(m_DevParms_p->manufacturer_id, MAKER_ID_ADDRESS) &&
                    next_is(m_DevParms_p->device_id, DEVICE_ID_ADDRESS);
    for (int i = 0; prefix == nullptr && i < m_ExtraIDCount && any_left; ++i)
        any_left = next_is(m_ExtraIDs[i], EXTRA_ID_ADDRESS + i);

    if (prefix != nullptr && wrong != 0) {
        Text line("%s", prefix);
        for (uint32_t s = MAX_SOCKET_NUM; s-- > 0;) {
            if (HasSocket(wrong, s))
                line.Append("%d, ", SocketNumber(s));
        }
        m_FlashAPI_p->EvtLogPost(line);
    }
    if (HasFlag2(RSV2_ID_LOW_BYTE))
        SetCompareMask(m_DataCompMask);
    return any_left;
}
