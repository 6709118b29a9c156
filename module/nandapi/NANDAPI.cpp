// The driver object: its life, the register addresses, and which engine the site has.
#include "module/nandapi/NANDAPI.h"

#include "module/frame/LM_Phapi.h"
#include "module/frame/Text.h"
#include "module/nandapi/Registers.h"
#include "platform/console.h"

#include <new>

using namespace nandapi;
using namespace platform;

// Creates, sets up and tears down the driver object, and raises its errors. After CreateObj,
// Initialize collects the register addresses from the firmware, identifies the engine from its
// version word, and then runs the steps that depend on the result. What it finds stays in the
// version and revision fields, m_bSpeedUp and m_ERRB_RECORD_p, from which the capability queries
// and the teardown decide. DeleteObj runs the destructor, which restores the hardware through the
// firmware's API, so that API must still be usable then.
NANDHardwareAPI* NANDHardwareAPI::CreateObj()
{
    void* place = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI), alignof(NANDHardwareAPI));
    // The object is built inside a buffer from LM_Phapi, so it must end through DeleteObj and not
    // through delete. If there is no buffer, the caller gets null.
    return place != nullptr ? new (place) NANDHardwareAPI : nullptr;
}

void NANDHardwareAPI::DeleteObj(NANDHardwareAPI* driver)
{
    if (driver == nullptr)
        return;
    // The destructor still uses the register addresses held in the object, so it has to run before
    // the buffer is given back.
    driver->~NANDHardwareAPI();
    LM_Phapi::AlignedBufFree(driver);
}

NANDHardwareAPI::~NANDHardwareAPI()
{
    RestoreHWDefaults();
}

// Returns 1 for a null API and 0 on success. An unsuitable engine or setting is not returned but
// raised as an exception. After a null API the object can still be destroyed, since
// RestoreHWDefaults then returns at once.
int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool legacyX16)
{
    m_bLegacyX16 = legacyX16;
    m_FlashAPI_p = api;
    if (api == nullptr)
        return 1;

    // Addresses come first: recognition of a Turbo-Weave engine replaces two of them, and a later
    // fetch would undo that.
    FetchRegisterAddresses();
    RecogniseEngine();
    LM_Phapi::Instance().SetFPGAAccessWS(LM_Phapi::DEFAULT_WAIT_STATES);
    if (m_bSpeedUp)
        FPGARegisterTest();
    // Needs the recognised engine, because an error allowance is refused where the engine offers
    // no bit error records.
    ReadBitErrorSettings();
    return 0;
}

Address NANDHardwareAPI::Window() const
{
    // Depends on m_CTRL_REG, so it is meaningful only once that address has been fetched.
    return m_CTRL_REG & window::PAGE;
}

void NANDHardwareAPI::FetchRegisterAddresses()
{
    FlashProgAPI& api = *m_FlashAPI_p;
    m_SINGLE_DATA_REG = api.SingleSktBaseAddrGet();
    m_DATA_REG = api.GangSktBaseAddrGet();
    m_COMPARE_REG = api.GangSktCompareAddrGet();
    m_CTRL_REG = api.RegisterAddrGet(REG_CONTROL);
    // The per-socket registers have consecutive ids: sockets 0 to 3 use 0 to 3 here and 13 to 16
    // for the read registers below.
    for (uint8_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
        m_DUT_DATA_REG[socket] = api.RegisterAddrGet(REG_DUT_DATA + socket);
    for (uint8_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
        m_DUT_READ_REG[socket] = api.RegisterAddrGet(REG_DUT_READ + socket);
    m_DUT_DATA_EN_REG = api.RegisterAddrGet(REG_DUT_DATA_ENABLE);
    m_MODE_REG = api.RegisterAddrGet(REG_MODE);
    m_PIN_ROUTE_REG = api.RegisterAddrGet(REG_PIN_ROUTE);
    m_DUT_CTRL_REG = api.RegisterAddrGet(REG_DUT_CONTROL);
    m_AUX_CTRL_REG = api.RegisterAddrGet(REG_AUX_CONTROL);
    m_EXT_PIN_CFG_REG = api.RegisterAddrGet(REG_SOCKET_MODE);

    // From here on the addresses are offsets within the page that holds the control register, not
    // answers from the firmware.
    const Address base = Window();
    m_EXT_PIN_REG = base + window::EXT_PIN;
    m_FPGA_BRAM_p = base + window::BRAM;
    m_SM_ADDR_p = base + window::SM_ADDR;
    m_FPGA_BRAM3_p = base + window::SECOND_BRAM;
    m_SM_CTRL_REG = base + window::SM_CTRL;
    SM_COUNT_REG = base + window::SM_COUNT;
    m_SM_START_ADDR_REG = base + window::SM_START_ADDR;
    m_SM_SWITCH_DATA_REG = base + window::SM_SWITCH_DATA;
    m_SM_SWITCH_ADX_REG = base + window::SM_SWITCH_ADX;
    m_SM_SWITCH_STROBE_REG = base + window::SM_SWITCH_STROBE;
    m_SM_PIN_MUX_REG = base + window::SM_PIN_MUX;
    SM_COMP_Q_REG = base + window::SM_COMP_Q;
    m_ERRB_REG = base + window::ERRB;
    m_SM_BUSYWAIT_REG = base + window::SM_BUSYWAIT;
    m_MS_BRAM_ADDR_REG = base + window::MS_BRAM_ADDR;
    m_TW_BRAM_ADDR_REG = base + window::TW_BRAM_ADDR;

    // These three are fixed addresses, independent of the window.
    m_MS_CTRL_REG = MS_CTRL;
    m_MS_COUNT_A_REG = MS_COUNT_A;
    m_MS_COUNT_B_REG = MS_COUNT_B;
}

void NANDHardwareAPI::RecogniseEngine()
{
    const uint32_t identity = Read32(m_FlashAPI_p->RegisterAddrGet(REG_VERSION));
    // One word carries both: the version is its low 16 bits, the revision the eight bits from
    // REVISION_SHIFT up.
    m_FpgaVersion = static_cast<uint16_t>(identity);
    m_FpgaRevision = static_cast<uint8_t>(identity >> REVISION_SHIFT);
    // Start from "no special engine", so that a repeated Initialize keeps nothing from an earlier
    // recognition. Branches that find no accelerator simply leave these values.
    m_TwRevision = 0;
    m_bSpeedUp = false;
    m_ERRB_RECORD_p = 0;

    const Text version("FPGA version (0x%X; revision %d)\n", m_FpgaVersion, m_FpgaRevision);
    dbgprintf("%s", version.c_str());
    m_FlashAPI_p->EvtLogPost(version);

    switch (m_FpgaVersion) {
    case VERSION_X16_TSOP:
        return PostEvent(*m_FlashAPI_p, "Using Nandx16 TSOP FPGA (0x%X)\n", m_FpgaVersion);
    case VERSION_ACCELERATED_A:
    case VERSION_ACCELERATED_B:
    case VERSION_ACCELERATED_RECORDS:
        return RecogniseAcceleratedEngine();
    case VERSION_TW:
    case VERSION_TW_RECORDS:
        return RecogniseTurboWeaveEngine();
    default:
        // An engine of an unknown family can still be driven cycle by cycle.
        if ((m_FpgaVersion & VERSION_FAMILY) == 0)
            RecogniseStandardEngine();
    }
}

void NANDHardwareAPI::RecogniseStandardEngine()
{
    if (m_FpgaVersion < OLDEST_STANDARD_VERSION) {
        PostEvent(*m_FlashAPI_p,
                  "I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n",
                  m_FpgaVersion);
        return Raise(ALG_ERROR_SETUP, FrozenLine(218), "wrong FPGA version");
    }
    PostEvent(*m_FlashAPI_p, "Using standard FPGA (0x%X)\n", m_FpgaVersion);
}

void NANDHardwareAPI::RecogniseAcceleratedEngine()
{
    PostEvent(*m_FlashAPI_p, "Using Nand accelerated FPGA (0x%X; revision %d)\n", m_FpgaVersion,
              m_FpgaRevision);

    // The version with error records is accepted at any revision; the others must reach the
    // minimum. A rejection throws before m_bSpeedUp is set, so the teardown of a rejected object
    // leaves the sequencer alone.
    if (m_FpgaVersion == VERSION_ACCELERATED_RECORDS)
        m_ERRB_RECORD_p = Window() + window::ERRB_RECORDS;
    else if (m_FpgaRevision < OLDEST_ACCELERATED_REVISION)
        return RejectObsoleteRevision(m_FpgaRevision, FrozenLine(247));
    m_bSpeedUp = true;
}

// This family counts its revisions anew, so none of the others' revision rules applies to it.
void NANDHardwareAPI::RecogniseTurboWeaveEngine()
{
    // An identity with revision 5 ends as m_TwRevision 5 and m_FpgaRevision 0. Code for this
    // family must therefore test m_TwRevision.
    m_TwRevision = m_FpgaRevision;
    m_FpgaRevision = 0;
    PostEvent(*m_FlashAPI_p, "Using Nand-TW FPGA (0x%X; revision %d)\n", m_FpgaVersion,
              m_TwRevision);
    m_bSpeedUp = true;

    if (m_FpgaVersion == VERSION_TW_RECORDS)
        m_ERRB_RECORD_p = Window() + window::ERRB_RECORDS;
    else if (m_TwRevision < OLDEST_TW_REVISION)
        return RejectObsoleteRevision(m_TwRevision, FrozenLine(268));

    // The second pointer must lie exactly half the page RAM after the first, so that the two
    // halves form one unbroken range.
    static_assert(
        window::TW_PAGE_RAM_SECOND_HALF - window::TW_PAGE_RAM == TW_PAGE_RAM_SIZE / 2,
        "assert failed: (DWORD)m_FPGA_BRAM3_p - (DWORD)m_FPGA_BRAM_p == TW_PAGE_RAM_SIZE/2");
    // Replaces the block RAM addresses that FetchRegisterAddresses stored for the other engines.
    m_FPGA_BRAM_p = Window() + window::TW_PAGE_RAM;
    m_FPGA_BRAM3_p = Window() + window::TW_PAGE_RAM_SECOND_HALF;
}

void NANDHardwareAPI::RejectObsoleteRevision(uint8_t revision, SourceLine line) const
{
    const Text message("obsolete FPGA revision 0x%X", revision);
    dbgprintf("%s\n", message.c_str());
    Raise(ALG_ERROR_ASSERT, line, message);
}

bool NANDHardwareAPI::IsTWSupported() const
{
    // m_TwRevision stays 0 for every other family. The version with records counts whatever its
    // revision, just as recognition accepts it.
    return m_TwRevision >= OLDEST_TW_REVISION || m_FpgaVersion == VERSION_TW_RECORDS;
}

bool NANDHardwareAPI::IsDUTSpecificCESupported() const
{
    // The revision is filled in for standard engines too, so it says nothing by itself; m_bSpeedUp
    // limits the test to engines recognised as accelerated.
    return m_bSpeedUp && m_FpgaRevision >= REVISION_EXT_PINS;
}

bool NANDHardwareAPI::HasSecondBlockRam() const
{
    return m_FpgaRevision >= REVISION_SECOND_BRAM;
}

// Brings the sequencer registers to zero and raises if one does not read back as zero.
void NANDHardwareAPI::SetFPGADefaults()
{
    for (const Address address :
         {SM_COUNT_REG, m_SM_START_ADDR_REG, m_SM_SWITCH_DATA_REG, m_SM_SWITCH_ADX_REG,
          m_SM_SWITCH_STROBE_REG, m_SM_START_ADDR_REG, m_SM_PIN_MUX_REG})
        Write32(address, 0);

    SM_Clear();
    if (IsDUTSpecificCESupported())
        ExtPinEnable(false);

    // Checked in a second pass, after SM_Clear and the external pins, so it also catches a
    // register that those steps left set. The first nonzero one raises.
    for (const Address address :
         {SM_COUNT_REG, m_SM_START_ADDR_REG, m_SM_SWITCH_DATA_REG, m_SM_SWITCH_STROBE_REG,
          m_SM_SWITCH_ADX_REG, m_SM_PIN_MUX_REG, m_SM_START_ADDR_REG}) {
        if (Read32(address) != 0)
            ExcErrorMsg(ALG_ERROR_ASSERT, FrozenLine(1778), SOURCE,
                        "SetFPGADefaults: Register reset fail");
    }
}

// Runs when the algorithm object ends, on the module's own process. Unwinding an exception needs
// more stack than that process has, and the firmware awaits the answer to its destroy request
// whatever the engine does: so nothing here raises, and a sequencer that does not reset is only
// reported on the debug console.
void NANDHardwareAPI::RestoreHWDefaults()
{
    // Before Initialize has found the registers, nothing can have been changed.
    if (m_FlashAPI_p == nullptr || m_MODE_REG == 0)
        return;

    // A set-up of LM_Phapi that never completed has changed neither the mode nor the wait states.
    if (LM_Phapi::m_initialized) {
        // Only a completed set-up is touched here; the timing and mode lines below go through this
        // object's own API and register address and run either way.
        theLM_Phapi.SetNandLegacyMode(false);
        theLM_Phapi.SetFPGAAccessWS(LM_Phapi::DEFAULT_WAIT_STATES);
    }
    m_FlashAPI_p->BusTimingSet(0);
    Modify16(m_MODE_REG, MODE_LEGACY_PINS, 0);

    if (m_bSpeedUp) {
        SM_ResetSwitchMask();
        // ResetSequencer hands a fault back as a value instead of raising it, which lets this path
        // print it and carry on to the end.
        if (const std::optional<Fault> fault = ResetSequencer())
            LM_Phapi::PrintError(fault->line, SOURCE, fault->message);
    }
}

// Does not return: the firmware's call throws. That is why callers can leave a function with it
// without handling what follows.
void NANDHardwareAPI::ExceptionThrow(uint32_t code, SourceLine line, const char* file,
                                     const char* message) const
{
    m_FlashAPI_p->ExceptionThrow(code, line, file, message);
}

// Adds this driver's own file name, which together with code and number identifies the error to
// the operators' tools.
void NANDHardwareAPI::Raise(ALG_ERROR_E code, SourceLine line, const char* message) const
{
    ExceptionThrow(code, line, SOURCE, message);
}
