// The algorithm object: every device operation of a job, on up to four sockets at once. The class
// is spread over this folder, a source file for each operation; each group below names its file.
#pragma once

#include "module/bbm/BadBlockMgr.h"
#include "module/frame/FirmwareBuffer.h"
#include "module/frame/HeapArray.h"
#include "module/include/FlashAlg64.h"
#include "module/nandapi/NANDAPI.h"
#include "module/stdnand/BlockWindow.h"
#include "module/stdnand/NandCommands.h"

#include <array>
#include <optional>

class StdNand : public FlashAlg64 {
public:
    using DEV_OP_E = AlgorithmTypes::DEV_OP_E;

    // Build the object in the pool; null when the pool is exhausted. The first form is obsolete.
    static StdNand* CreateObj(DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                              const StdNandParams* params, bool use_8bit_mark);
    static StdNand* CreateObj(DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                              const StdNandParamsPins* params, uint32_t die_area_start,
                              uint32_t die_img_start, uint32_t die_area_end, uint32_t die_img_end,
                              uint32_t dev_area_size, bool use_8bit_mark);
    static StdNand* CreateObj(DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                              const StdNandParamsPins* params, const NAND_OTP_Info* otp,
                              uint32_t die_area_start, uint32_t die_img_start,
                              uint32_t die_area_end, uint32_t die_img_end, uint32_t dev_area_size,
                              bool use_8bit_mark);
    static StdNand* CreateObj(DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                              const StdNandParamsPins* params, const NAND_OTP_Info* otp,
                              const NandDieInfo* dies, uint32_t die_area_start,
                              uint32_t die_img_start, uint32_t die_area_end, uint32_t die_img_end,
                              uint32_t dev_area_size, bool use_8bit_mark);
    static StdNand* CreateObj(DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORGROUPS* groups,
                              const StdNandParamsPins* params, const NAND_OTP_Info* otp,
                              const NandDieInfo* dies, DEVPARMS_64* parms64,
                              AlgorithmTypes::ALGO_TYPE_E type, uint64_t die_area_start,
                              uint64_t die_img_start, uint64_t die_area_end, uint64_t die_img_end,
                              uint64_t dev_area_size, bool use_8bit_mark);

    using FlashAlg64::EraseBlock;
    using FlashAlg64::Program;
    using FlashAlg64::Read;
    using FlashAlg64::Verify;

    ~StdNand() override;
    int Program(ImagePageInfo& window) override;
    int Verify(ImagePageInfo& window) override;
    int VerifySecProt() override;
    int Read(ImagePageInfo& window) override;
    bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) override;
    int ReadSecProt() override;

    // The object's own virtual operations, in the order of its table. Only it calls them.
    virtual bool IDCheckNoDieSwitch(const char* prefix);
    virtual void SetUpPrePowerUp();
    virtual void SetUpPostPowerUp();
    virtual int ProgStatusCheck();
    virtual int GetProgResult(uint32_t block, const uint32_t* die_blocks, uint32_t page);
    virtual int EraseBlock(uint32_t block, const uint32_t* die_blocks, const uint32_t* phys);
    virtual int ProgramBlock_Std(ImagePageInfo& window, uint32_t block, const uint32_t* die_blocks);
    virtual int ProgramBlock_SM(ImagePageInfo& window, uint32_t block, const uint32_t* die_blocks);
    virtual int VerifyBlock_Std(ImagePageInfo& window, uint32_t block, const uint32_t* die_blocks);
    virtual int VerifyBlock_SM(ImagePageInfo& window, uint32_t block, const uint32_t* die_blocks);
    virtual int PreProgVeriBlocks();
    virtual void PreProgVeriBlocksFlagRestore();
    virtual int BlankCheckOTP();
    virtual int ProgramOTP(ImagePageInfo& window);
    virtual int VerifyOTP(ImagePageInfo& window);
    virtual int ReadOTP(ImagePageInfo& window);
    virtual int BlockNumTranslate(uint32_t block, uint32_t* phys, uint32_t* die_blocks,
                                  uint32_t* dies);
    // Fails the sockets. 0: none is left, and the operation stops.
    virtual uint8_t MisCompare(DEV_OP_E op, uint8_t sockets, uint32_t address, uint16_t data);
    virtual bool CheckDieExist(uint32_t die, const uint32_t* dies);
    virtual bool SwitchToDie(uint32_t die, const uint32_t* dies = nullptr);
    virtual int GetBBMarkPages(int block);
    virtual int GetRealBBMarkPage(int block, int index);

    void Initialize() override;
    uint32_t AlgoTypeGet() override { return m_AlgoType & AlgorithmTypes::ALGO_TYPE_MASK; }
    void PowerUp() override;
    void PowerDown() override;
    bool IDCheck() override;
    int BlankCheck() override;
    int Erase() override;
    int Protect() override;

private:
    static constexpr const char* SOURCE = "stdnand";
    static constexpr const char* strSFVerfiyAfterProg = "Verify After Programming";
    static constexpr const char* strSFVerfiyLevel = "Verify Level";

    static constexpr int SCHEME_NONE = 0;
    static constexpr int SCHEME_SKIP = 1;
    static constexpr uint32_t NO_DIE = 0xFFFFFFFF;
    static constexpr int NO_ERROR_BIT_LIMIT = 0x0FFFFFFF;
    static constexpr uint64_t NO_STREAM_POS = ~uint64_t{0};
    static constexpr uint32_t NO_BLOCK = ~uint32_t{0};
    static constexpr uint16_t NO_FREE_RUN = 0xFFFF;
    static constexpr uint8_t CHIP_ECC_UNKNOWN = 0xF0;
    static constexpr uint8_t FIRST_PROGRAM = 0x01; // bits of m_FirstCallFlags
    static constexpr uint8_t FIRST_VERIFY = 0x02;
    static constexpr uint8_t NO_CALL_YET = 0xFF;          // all of them
    static constexpr uint32_t ALL_WRITTEN = ~uint32_t{0}; // of a writer into bad blocks
    static constexpr uint32_t HISTOGRAM_BITS = 4;
    static constexpr uint32_t MAX_EXTRA_IDS = 10;
    static constexpr uint32_t MAX_ADDRESS_CYCLES = NANDHardwareAPI::SM_ADDRESS_WORDS;
    static constexpr uint32_t SMALL_PAGE_LIMIT = 1024;    // a small page has fewer
    static constexpr uint32_t SMALL_PAGE_MARK_CODES = 33; // with the end code

    // ---- The object (StdNand.cpp)

    struct Definition;
    struct SectorInfo {
        uint64_t offset = 0;
        uint32_t size = 0; // 0: the device has no such sector
    };

    explicit StdNand(const Definition& device);
    static StdNand* Create(const Definition& device);
    void CtorInit();

    [[noreturn]] static void Raise(ALG_ERROR_E code, SourceLine line,
                                   const char* message = nullptr);
    // Posts the message to the event log, then raises it. It is formatted in this call's frame.
    [[noreturn, gnu::format(printf, 4, 5)]] void PostAndRaise(ALG_ERROR_E code, SourceLine line,
                                                              const char* format, ...) const;
    uint32_t Setting(const char* name, uint32_t absent = 0) const;
    SectorInfo SectorGet(uint32_t index);

    // Raises 553 with the message when the firmware has no memory.
    template <typename T>
    FirmwareBuffer<T> TakeBuffer(uint64_t count, T fill, const char* message = "No Enough Memory!",
                                 SourceLine line = ThisLine()) const
    {
        FirmwareBuffer<T> buffer(*m_FlashAPI_p, count, fill);
        if (!buffer)
            Raise(ALG_ERROR_SETUP, line, message);
        return buffer;
    }
    BlockWindow TakeBlockWindow() const; // filled with zeros

    bool HasFlag2(uint32_t flag) const { return (m_DevParms_p->reserved2 & flag) != 0; }
    bool HasFlag3(uint32_t flag) const { return (m_DevParms_p->reserved3 & flag) != 0; }
    bool HasFlag4(uint32_t flag) const { return (m_DevParms_p->reserved4 & flag) != 0; }
    bool IsLargePage() const { return HasFlag2(RSV2_LARGE_PAGE | RSV2_IRQ_OFF_DATA); }
    bool IsWideBus() const { return m_DataWidth == 16; }
    bool IsWideSmallPage() const { return IsWideBus() && m_MainWords < SMALL_PAGE_LIMIT; }
    uint32_t DieCount() const { return FlagField(m_DevParms_p->reserved4, RSV4_DIE_COUNT) + 1; }
    uint32_t BytesOf(uint32_t words) const { return words * m_DataWidth / 8; }
    bool UsesSequencer() const;

    // Bus word `index` of a buffer; a 16-bit word lies there high byte first.
    uint16_t WordAt(const uint8_t* data, uint32_t index) const
    {
        return IsWideBus() ? (data[2 * index] << 8) | data[2 * index + 1] : data[index];
    }

    // ---- Sockets, dies and failures (Sockets.cpp)

    // Where a block lies on each socket.
    struct BlockPlace {
        uint32_t phys[MAX_SOCKET_NUM] = {};
        uint32_t die_blocks[MAX_SOCKET_NUM] = {};
        uint32_t dies[MAX_SOCKET_NUM] = {}; // NO_DIE: the block is outside the device

        uint8_t SocketsOn(uint32_t die) const;
        uint8_t Unmapped() const { return SocketsOn(NO_DIE); }
    };

    // Keeps the sockets outside a mask suspended while it lives. It only ever narrows: scopes
    // nest, and neither a die switch nor the end of an inner scope resumes what it holds.
    class SocketScope {
    public:
        SocketScope(StdNand& nand, uint8_t keep);
        ~SocketScope();
        SocketScope(const SocketScope&) = delete;
        SocketScope& operator=(const SocketScope&) = delete;

        // True when the sockets that are still in the job are all suspended.
        bool Empty() const;

    private:
        void Allow(uint8_t sockets);

        StdNand& m_nand;
        uint8_t m_outer;
    };

    // Who works on a page whose status has not been read yet: the parts, from a program's confirm,
    // or the sequencer, from its start. A status read that finds every part as expected, or the
    // sequencer's result, ends it.
    enum RUNNER_E : uint8_t { RUNS_NOTHING, RUNS_ON_PARTS, RUNS_ON_SEQUENCER };

    // Waits, wherever an operation is left, by an error too, for a page that runs. The reset or the
    // power-off that follows would stop a busy part with half a page programmed, and so would
    // taking the sequencer's lines.
    class Running {
    public:
        explicit Running(StdNand& nand) : m_nand(nand) {}
        ~Running() { m_nand.AwaitRunningPage(); }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        StdNand& m_nand;
    };

    static constexpr uint32_t DeviceAddrCompute(uint32_t block, uint32_t page)
    {
        return block << 12 | page;
    }
    static constexpr bool HasSocket(uint32_t mask, uint32_t s) { return ((mask >> s) & 1) != 0; }
    static uint16_t GetSocketEnumFromWord(uint32_t number);
    static uint16_t SocketNumber(uint32_t s); // as the firmware and the event log count
    static uint8_t ActiveSockets();
    uint8_t LiveSockets() const; // also those that the algorithm has suspended
    void GetDutsValue(uint16_t values[MAX_SOCKET_NUM]) const;

    bool SetDutsState(uint8_t keep);
    bool ApplySocketStates(bool reselect);
    void DisableAllDutsExcept(int keep, bool* suspended);
    void EnableDutsExcept(int keep, const bool* suspended);

    // The sockets that take a page: 0xFF for all that are active.
    static uint8_t CheckDutlife(BadBlockMgr::DATA_MODE_E mode, uint8_t* const* data);

    BlockPlace PlaceOf(uint32_t block);                   // an image block, by the scheme
    BlockPlace PlaceOfPhysical(const uint32_t* phys);     // a device block for each socket
    BlockPlace PlaceOfDeviceBlock(uint32_t device_block); // the same on all

    // Program and verify call this before a block's dies. A socket on which the block lies outside
    // the device fails if the scheme has data for it that is not all 0xFF. False when no socket is
    // left.
    bool RejectUnmappedData(DEV_OP_E op, ImagePageInfo& window, uint32_t block,
                            const BlockPlace& place);
    bool FailUnmapped(DEV_OP_E op, uint32_t block, uint8_t sockets);

    // Runs `step` on each die that holds the block, until one answers nonzero, which is the result.
    // Only the sockets whose block is on that die take part, so a block outside the device is never
    // addressed; if that leaves no socket, `step` does not run. All are resumed afterwards.
    template <typename Step>
    int ForEachDieOf(const BlockPlace& place, Step step)
    {
        int result = ALG_RESULT_OK;
        for (uint32_t die = 0; die < DieCount() && result == ALG_RESULT_OK; ++die) {
            if (!CheckDieExist(die, place.dies))
                continue;
            const SocketScope sockets(*this, place.SocketsOn(die));
            if (!sockets.Empty() && SwitchToDie(die))
                result = step();
        }
        return result;
    }

    // Runs `first` on each die that holds the block, and only then `then` on each, once all have
    // answered 0. On a part with one die both run within the one choice of sockets, as one step.
    template <typename First, typename Then>
    int ForEachDieOfInTurn(const BlockPlace& place, First first, Then then)
    {
        const auto both = [&] {
            const int result = first();
            return result != ALG_RESULT_OK ? result : then();
        };
        if (DieCount() == 1)
            return ForEachDieOf(place, both);
        const int result = ForEachDieOf(place, first);
        return result != ALG_RESULT_OK ? result : ForEachDieOf(place, then);
    }

    // The same for every device block: `step` takes its number, with its die selected.
    template <typename Step>
    int ForEachDeviceBlock(Step step)
    {
        int result = ALG_RESULT_OK;
        for (uint32_t die = 0; die < DieCount() && result == ALG_RESULT_OK; ++die) {
            SwitchToDie(die);
            const NandDieInfo& range = m_DieInfo_p[die];
            for (uint32_t block = range.first_block;
                 block <= range.last_block && result == ALG_RESULT_OK; ++block)
                result = step(block);
        }
        return result;
    }

    // ---- Bus cycles (Cycles.cpp). Where an int is answered, nonzero means: no socket is left.

    enum READ_OPTION_E : uint32_t {
        READ_PLAIN = 0,
        READ_CONFIRM_AGAIN = 0x1, // honour RSV2_IRQ_OFF_DATA's second 30h
        READ_IRQ_OFF = 0x2,       // honour RSV4_IRQ_OFF_READ_DATA
    };
    enum READ_RESULT_E : int { READ_READY = 0, READ_BUSY_AT_ADDRESS, READ_BUSY_AT_CONFIRM };
    enum PAGE_PROGRAM_E : int { PAGE_WRITTEN = 0, PAGE_STOPPED = 1, PAGE_BUSY = 2 };

    void ChipSelect() const;
    void ChipDeselect() const;
    void ChipPulse() const; // high, then low
    void Command(uint8_t command) const { m_NandAPI_p->CommandCycle(command); }

    // One read cycle; answers the sockets that differ from the compare register.
    uint16_t GangRead() const { return m_NandAPI_p->GangRead(); }
    void SetCompare(uint16_t value) const { platform::Write16(m_CompareReg_p, value); }
    uint16_t CompareValue() const { return platform::Read16(m_CompareReg_p); }
    void SetCompareMask(uint16_t mask) const { platform::Write16(m_CompareMaskReg_p, mask); }
    void ReadData(uint8_t* data, uint32_t words) const; // from the single-socket window
    void WriteData(const uint8_t* data, uint32_t words) const;
    void PageProgramGang(const uint8_t* data, uint32_t words) const;

    uint32_t ColumnCycles() const;
    uint32_t AddressCycles() const;
    void AddressCycle(uint32_t lanes) const; // byte s goes to socket s
    void GenerateDevAddr(const uint32_t* die_blocks, uint32_t page,
                         uint32_t words[MAX_ADDRESS_CYCLES]) const;
    void CommandWithAddress(uint8_t command, const uint32_t* die_blocks, uint32_t page,
                            uint32_t column = 0, bool row_only = false) const;
    int BlkAddSet(uint8_t command, bool again, uint32_t block, uint32_t page, int polls,
                  bool row_only);
    int BlkAddSet(uint8_t command, bool again, uint32_t block, const uint32_t* die_blocks,
                  uint32_t page, int polls, bool row_only = false);

    // Sets the compare up for the status of a program or erase that has ended well.
    void ExpectGoodStatus() const;
    // 70h, then up to `polls` reads; answers the sockets whose status still differs. A read that
    // finds every part as expected ends the page that runs on the parts: its status is read.
    uint8_t PollStatus(int polls);
    uint8_t PollStatus(int polls, bool reissue, uint32_t pause_turns);
    int BusyWait(int polls, DEV_OP_E op, uint32_t address, bool report = true);
    void ConfirmProgram(); // leaves the parts programming

    void PageStarted(RUNNER_E runner) { m_PageRunsOn = runner; }
    void PageCollected(RUNNER_E runner)
    {
        if (m_PageRunsOn == runner)
            m_PageRunsOn = RUNS_NOTHING;
    }
    // The one wait for a page that runs: within the program poll limit, and reporting nothing, for
    // it may come while an error unwinds. When no page runs it reads nothing: a part whose chip is
    // deselected would only read as busy.
    void AwaitRunningPage();
    void GiveBusToCpu(); // from the sequencer

    // Leaves the parts ready to put the page out from column 0. `options`: READ_OPTION_E bits.
    READ_RESULT_E ReadPage(uint32_t block, const uint32_t* die_blocks, uint32_t page,
                           uint32_t options);
    void ResumeDataOutput(bool confirm_again) const;

    int ResetCommand();
    int ResetDie();
    int ResetDevice(); // every die; ends with die 0 current and deselected

    // `insist`: takes no stop request, and fails a part that stays busy afterwards.
    int PageProgramDut(int socket, uint32_t block, const uint32_t* die_blocks, uint32_t page,
                       const uint8_t* data, uint32_t words, bool insist = false);

    void SetChipECC(uint8_t state) { m_ChipECCState = state; }
    uint8_t QueryExpOnChipECCState(int block);

    // ---- Settings (Initialize.cpp)

    void InitEngine();
    void ReadMarkSettings();
    void ReadMarkPosition();
    void MaskSmallPageMarkCodes(uint16_t mask);
    void SetUpBusyPollDelay();
    void SetUpStatusReading();
    void SetUpEngineAndPins();
    void InitAPIParams(NAND_API_PARMS* parms) const;
    void BuildScheme();
    void ReadErrorBitSettings();
    void ReadJobSettings();
    void ReadVerifySettings();
    void SetUpFreePageTables();
    void ReadDetectionSettings();
    void PrintModes();
    void SetUpDies();
    void SetUpPreProgramming();
    void ReadSafetySettings();
    void DecideOnStreaming();
    bool AnyBlockNeedsChipECC();
    void ReadExtraIDs();
    void LogExtraIDs() const;

    // ---- Identification (IDCheck.cpp)

    void IDCheckLoop(int repetitions);
    void StartReadID() const;

    // ---- The bad-block scan (BadBlockScan.cpp, BadBlockScanByScheme.cpp)

    struct Scan {
        uint8_t* table = nullptr;
        bool bytes_swapped = false;
        bool timed_out = false;
        bool bad_mark_seen = false; // since the last ID check that was left out
    };
    enum SCHEME_SCAN_E { SCHEME_SCAN_DONE, SCHEME_SCAN_FALL_BACK, SCHEME_SCAN_FAILED };

    int BadBlockMemUpdate(uint8_t* table);
    bool RunScan(Scan& scan);
    bool ScanIDCheck(Scan& scan, const char* prefix, bool pulse_first);
    void PrechargeDataLines() const;
    bool ScanBlockMarks(Scan& scan, uint32_t block);
    const uint16_t* MarkCodes();
    bool SeekMark(const uint32_t* die_blocks, uint32_t page);
    uint8_t CompareMark(const Scan& scan, uint8_t active);
    void PrintBadMarks(uint8_t sockets, uint32_t block, uint32_t page) const;
    void ZeroMarkPages(uint32_t block, const uint32_t* die_blocks, uint8_t sockets);
    uint16_t SpecialBBmarkCompare(const uint16_t* codes);
    bool ExpectSpecialFlag() const;
    void RequireDeviceBlock(uint32_t block) const;
    uint8_t BadSockets(uint32_t block) const;
    bool IsBlockBad(uint32_t socket, uint32_t block) const;
    SCHEME_SCAN_E ScanByScheme(Scan& scan);
    void ScanTablePages();
    bool ReadTablePage(int index, uint16_t* const* pages);
    bool ReadScanPage(uint32_t block, const BlockPlace& place, uint32_t page,
                      const char* busy_line);
    void ScanCheckPages(Scan& scan);
    bool CheckBlockPages(Scan& scan, uint32_t block, uint16_t* expected, uint16_t* masks,
                         uint16_t* results);

    // ---- Power (Power.cpp)

    void SetIdlePins(PIN_LEVEL_E write_protect) const;
    void ResetDeviceOrRaise();
    void FindBadBlocks();
    void ReportBadBlocks();
    void PostBitErrorHistogram() const;
    void FinishPowerCycle();
    void CheckMarksUnchanged();
    void ClearBadBlockInfo();
    void SwitchOff();

    // ---- Blank check (BlankCheck.cpp), erase (Erase.cpp), read (Read.cpp)

    using PageCheck = int (StdNand::*)(uint32_t block, const uint32_t* die_blocks, uint32_t page);

    int BlankCheck_Std();
    int BlankCheck_SM();
    std::optional<BlockWindow> BlankCheckSteering() const;
    uint8_t SocketsToBlankCheck(const BlockWindow& steering, uint32_t block);
    int BlankCheckBlocks(const std::optional<BlockWindow>& steering, uint32_t first_sector,
                         uint32_t pages, PageCheck check);
    int BlankCheckPage_Std(uint32_t block, const uint32_t* die_blocks, uint32_t page);
    int BlankCheckPage_SM(uint32_t block, const uint32_t* die_blocks, uint32_t page);
    int CompareWithBlank(uint32_t address, uint32_t words);
    void ArmBlankCheckSequencer();

    int EraseFullDevice();
    int EraseUsingBBM();
    int EraseDeviceBlock(uint32_t block);
    int EraseOnSockets(uint32_t block, const BlockPlace& place, uint8_t sockets);
    uint8_t BadSocketsAt(const BlockPlace& place) const;
    uint8_t SocketsLeftToProgram(const BlockPlace& place) const;
    bool StartErase(uint32_t block, const uint32_t* die_blocks);
    int EndErasePass(int result);

    int ReadBlock(ImagePageInfo& window, uint32_t block, const uint32_t* die_blocks);
    void ReadIfTakingPart(uint8_t* data, uint32_t words) const;

    // ---- Writing into bad blocks (BadBlockMarking.cpp)

    void WriteNewBadBlocks();
    void WriteNewBadBlock(uint32_t socket, uint32_t block);
    void FillBadBlock();
    void MarkBadBlock();
    // Goes on from the block `written` counts, and counts on: see m_BadBlocksWritten.
    void WriteIntoBadBlocks(const uint8_t* data, uint32_t pages, bool may_erase, uint32_t& written);
    // False when a page was left without data.
    bool WriteIntoBadBlock(uint32_t block, uint8_t sockets, const uint8_t* data, uint32_t pages,
                           bool may_erase);
    void AddNewBadBlocksToTable(uint8_t* table) const;
    std::span<const uint32_t> NewBadBlocks(uint32_t socket) const;

    // ---- The one-time-programmable area (Otp.cpp)

    enum OTP_ACCESS_E { OTP_BLANK_CHECK, OTP_PROGRAM, OTP_VERIFY, OTP_READ };

    int ServeOTP(OTP_ACCESS_E access, const ImagePageInfo* window);
    bool IsOTPSelected(const NAND_OTP_Entry& entry, const ImagePageInfo* window) const;
    uint8_t* OTPData(const ImagePageInfo& window, const SectorInfo& sector);
    int ServeOTPSector(OTP_ACCESS_E access, int index, const ImagePageInfo* window);
    int AccessOTP(OTP_ACCESS_E access, int index, const uint32_t* die_blocks, uint8_t* data,
                  uint32_t words);
    void AddressOTP(uint8_t command, const NAND_OTP_Entry& entry, const uint32_t* die_blocks) const;
    int CompareOTP(uint32_t address, const uint8_t* data, uint32_t words);

    // ---- What the program and verify passes share (Passes.cpp)

    // A block's result when every remaining part stayed busy around a page.
    static constexpr int RESULT_PARTS_BUSY = 2;

    enum ENGINE_E { ENGINE_CPU, ENGINE_SEQUENCER, ENGINE_STREAM };

    // The blocks of a window that a pass works on.
    struct BlockRange {
        uint32_t first = 0;
        uint32_t end = 0; // cut at the scheme's count
        uint32_t window_end = 0;

        BlockRange(const ImagePageInfo& window, uint32_t limit);
        bool Empty() const { return end <= first; }
    };

    // The scheme's content for one page.
    struct PageData {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        uint8_t* data[MAX_SOCKET_NUM] = {};
        uint32_t words = 0;

        bool IsGang() const { return mode == BadBlockMgr::DATA_MODE_GANG; }
        uint8_t Sockets() const { return CheckDutlife(mode, data) & ALL_SOCKETS; }
        // Those of `sockets` whose bytes are not all 0xFF.
        uint8_t SocketsWithData(uint8_t sockets, uint32_t bytes) const;
    };

    // One page of the block in hand.
    struct PageAt {
        uint32_t block = 0; // of the image
        const uint32_t* die_blocks = nullptr;
        uint32_t page = 0;

        uint32_t Address() const { return DeviceAddrCompute(block, page); }
    };

    class Pipeline;

    ENGINE_E EngineFor(const ImagePageInfo& window);
    bool IsCurrentOp(int code) const { return *m_FlashAPI_p->CurrentOpGet() == code; }
    bool StopRequested() const { return m_FlashAPI_p->SysEvtChk() != 0; }
    bool IsBlockSelected(uint32_t block, ENGINE_E engine) const;
    uint32_t ComparableBlocks() const;
    PageData FetchPage(ImagePageInfo& window, uint32_t block, uint32_t page) const;
    int OpenSequencerPass(int failure);
    int ClosePass(int result, int failure);

    // What a pass does for a block and for each of its pages before it touches the parts for them:
    // whatever of the image, the settings or the scheme refuses a page does so in these steps. A
    // program pass runs them on every page of a block that it erases itself before that erase
    // (CheckBeforeErase), so that no such refusal comes between the erase and the block's pages.
    struct PageSteps {
        ENGINE_E engine = ENGINE_CPU;
        bool image_marks = false; // looks for bad-block marks in the image
    };

    // Where the block lies, and the part's on-chip ECC for it.
    BlockPlace OpenBlock(uint32_t block);
    // The steps of a program by CPU cycles or by the sequencer: the one place they come from.
    PageSteps ProgramSteps(ENGINE_E engine) const;
    // The same engines' steps for a block, before its pages: the free pages, and the budgets of a
    // program that verifies. They ask only the scheme.
    void PrepareBlockPages(ImagePageInfo& window, uint32_t block, const PageSteps& steps);
    // The same engines' step for a page: its content; nothing for a page that the pass leaves out.
    std::optional<PageData> PreparePage(ImagePageInfo& window, const PageAt& at,
                                        const PageSteps& steps);

    // The page loop of the passes that write or read a block page by page: runs `step` on each
    // page that `prepare` gives content for, in order; a nonzero answer ends the loop and is the
    // result. Verify and blank check walk their pages by their own stride.
    template <typename Prepare, typename Step>
    int ForEachPage(uint32_t block, const uint32_t* die_blocks, Prepare prepare, Step step)
    {
        int result = ALG_RESULT_OK;
        for (uint32_t page = 0; page < m_PagesPerBlk && result == ALG_RESULT_OK; ++page) {
            const PageAt at{block, die_blocks, page};
            if (const std::optional<PageData> content = prepare(at))
                result = step(at, *content);
        }
        return result;
    }

    // By CPU cycles or by the sequencer.
    template <typename Step>
    int ForEachPageToWrite(ImagePageInfo& window, uint32_t block, const uint32_t* die_blocks,
                           const PageSteps& steps, Step step)
    {
        return ForEachPage(
            block, die_blocks, [&](const PageAt& at) { return PreparePage(window, at, steps); },
            step);
    }

    // A program of the block by CPU cycles or by the sequencer: its steps, and `step` on each page
    // that it writes.
    template <typename Step>
    int ForEachPageToProgram(ImagePageInfo& window, uint32_t block, const uint32_t* die_blocks,
                             ENGINE_E engine, Step step)
    {
        const PageSteps steps = ProgramSteps(engine);
        PrepareBlockPages(window, block, steps);
        return ForEachPageToWrite(window, block, die_blocks, steps, step);
    }

    // On the stream, which carries every page: its own step for a page is the fetch, and the probe
    // of a socket's own page. `probe`: a socket's own page is still to be probed.
    template <typename Step>
    int ForEachStreamedPage(ImagePageInfo& window, uint32_t block, const uint32_t* die_blocks,
                            bool probe, Step step)
    {
        return ForEachPage(
            block, die_blocks,
            [&](const PageAt& at) {
                return std::optional(FetchStreamedPage(window, at.block, at.page, probe));
            },
            step);
    }

    // In Erase.cpp: the blocks that a program pass erases itself, just before it writes them.
    uint8_t OwnBadSockets(uint32_t block, const BlockPlace& place, ENGINE_E engine) const;
    bool ErasesToProgram(uint32_t block, ENGINE_E engine) const;
    // The steps of a program pass by CPU cycles or by the sequencer on the block's pages; those of
    // the stream's.
    void CheckBeforeErase(ImagePageInfo& window, uint32_t block, const BlockPlace& place,
                          ENGINE_E engine);
    void CheckStreamedBeforeErase(ImagePageInfo& window, uint32_t block, const BlockPlace& place);
    int EraseOwnBlockOn(uint32_t block, const BlockPlace& place, uint8_t sockets, ENGINE_E engine);

    // Erases such a block where it is bad, once `check_pages` has run the pass's steps on its
    // pages. The program pass calls this as it comes to the block, with every page before it
    // written and the one-time work of the first call done; the pre-program calls it within that
    // work, for a block that it writes before the pass, and before any page of the pass. Either
    // way whatever is asked between the erase and the block's pages on its last die, the check has
    // asked: whatever the image, the settings or the scheme refuse, they refuse while the block
    // still has its mark, or once it holds its own pages. A pre-programmed block beyond the image
    // stays selected, so the pass erases it there again and writes it once more. Only what the
    // controller alone refuses may still come between: a buffer, or the stream. Each engine's
    // check is a call of its own, so that a pass reaches no other engine's steps.
    template <typename Check>
    int EraseOwnBlock(uint32_t block, const BlockPlace& place, ENGINE_E engine, Check check_pages)
    {
        const uint8_t bad = OwnBadSockets(block, place, engine);
        if (bad == 0)
            return ALG_RESULT_OK;
        check_pages();
        return EraseOwnBlockOn(block, place, bad, engine);
    }
    // For each device block, the sockets on which it is the home of such a block. Empty when
    // there is none.
    FirmwareBuffer<uint8_t> OwnBlockHomes();

    // Runs `step` with the sockets that take nothing of the page suspended. Whatever is pending
    // must have been collected before: a suspended part neither works nor answers.
    template <typename Step>
    int OnSocketsOf(const PageData& content, Step step)
    {
        const uint8_t sockets = content.Sockets();
        if (sockets == ALL_SOCKETS)
            return step();
        const SocketScope scope(*this, sockets);
        return scope.Empty() ? ALG_RESULT_OK : step();
    }

    // ---- Programming (Program.cpp, ProgramCpu.cpp, ProgramSequencer.cpp)

    int PrepareFirstProgram();
    int ProgramWindow(ImagePageInfo& window);
    int Program_Std(ImagePageInfo& window);
    int Program_SM(ImagePageInfo& window);
    int ProgramBlocks(ImagePageInfo& window, const BlockRange& range, ENGINE_E engine);
    int ProgramOnDies_Std(ImagePageInfo& window, uint32_t block, const BlockPlace& place);
    int ProgramOnDies_SM(ImagePageInfo& window, uint32_t block, const BlockPlace& place);

    int ProgramPage_Std(const PageAt& at, const PageData& content);
    int WritePage(const PageAt& at, const PageData& content);
    void PageProgramSet(const uint8_t* const* data, uint32_t words) const;
    NANDHardwareAPI::SocketUnits SocketWordsAt(const uint8_t* const* data, uint32_t index) const;
    int ProgramPolls() const { return static_cast<int>(m_DevParms_p->program_timeout); }
    int ReportProgramFailure(uint8_t sockets, uint32_t address);

    int ProgramPage_SM(Pipeline& pipeline, const PageAt& at, const PageData& content);
    void ProgramPageBetween(const PageAt& at, const PageData& content);
    bool VerifiesWhileProgramming() const;

    // ---- Bad-block marks in the image (ImageMarks.cpp)

    // Refuses a page of a block's mark pages whose data carry a mark, unless the job asks not to.
    void CheckImageMarks(const PageAt& at, const PageData& content);
    void CheckImageBadBlkmark(uint32_t words, const uint8_t* const* data,
                              BadBlockMgr::DATA_MODE_E mode, uint32_t block, uint32_t page,
                              const uint16_t* codes);
    void CheckStandardMark(std::span<const uint8_t> spare, uint32_t block, uint32_t page) const;

    // ---- Free pages (FreePages.cpp) and pre-programmed blocks (PreProgram.cpp)

    bool SkipsFreePages() const { return m_bSkipFreePages || m_bSkipLastFreeSpace; }
    void CheckBlockFreePages(ImagePageInfo& window, uint32_t block);
    void CheckPageFree(const uint8_t* data, uint32_t block, uint32_t page, uint32_t words);
    bool IsPageFree(uint32_t block, uint32_t page) const;
    bool SkipPageAsFree(uint32_t block, uint32_t page) const;

    int PreProgramListedBlocks();
    int PreProgramListedBlock(uint32_t index, const BlockWindow& buffer, uint32_t image_size);
    void ReadImageBlock(const SectorInfo& sector, const FirmwareBuffer<uint8_t>& buffer) const;
    int ProgramAndVerifyBlock(ImagePageInfo& window, uint32_t block, const BlockPlace& place);

    // ---- Verifying (Verify.cpp, VerifyCpu.cpp, VerifySequencer.cpp)

    int VerifyWindow(ImagePageInfo& window);
    int Verify_Std(ImagePageInfo& window);
    int Verify_SM(ImagePageInfo& window);
    int VerifyBlocks(ImagePageInfo& window, const BlockRange& range, ENGINE_E engine);
    uint32_t ComparedWords(const PageData& content) const;

    int ReadAndCompare(const PageAt& at, const PageData& content, uint32_t read_options);
    int PageVerifyGang(uint32_t block, uint32_t page, const uint8_t* data, uint32_t words);
    int PageVerifySet(uint32_t block, uint32_t page, const uint8_t* const* data, uint32_t words);
    int FailPerSocketPage(uint32_t block, uint32_t page, uint32_t unit, uint8_t sockets,
                          int counts[MAX_SOCKET_NUM]);

    uint32_t VerifiedPages() const { return m_PagesPerBlk / m_VerifyStride; }
    int VerifyPage_SM(Pipeline& pipeline, const PageAt& at, const PageData& content);
    int CollectCompare(Pipeline& pipeline, uint32_t block);

    // ---- Bit-error budgets (BitErrors.cpp)

    void SetPageBudget(uint32_t block);
    void SetPageAndBlockBudgets(uint32_t block);
    bool IsWithinBudgets(uint32_t s, int errors) const;
    uint16_t ProcessVerifyBitFail(uint32_t block, uint32_t page, uint16_t sockets,
                                  const int* counts);
    uint16_t JudgeEngineResult(uint32_t block, uint32_t page, uint16_t sockets);
    bool JudgeSocket(uint32_t block, uint32_t page, uint32_t s, int errors);
    void ChargeBudgets(uint32_t block, uint32_t page, uint32_t s, int errors);

    // ---- Streaming (TurboWeave.cpp, TurboWeaveProbe.cpp)

    struct StreamPass;

    int PV_TW(ImagePageInfo& window, DEV_OP_E op);
    void TW_Seek(uint64_t position);
    int StreamBlocks(StreamPass& pass, const BlockRange& range, int result);
    int StreamBlock(StreamPass& pass, uint32_t block);
    int StreamPages(StreamPass& pass, bool probe, uint32_t block, const uint32_t* die_blocks);
    int StartStreamedPage(StreamPass& pass, Pipeline& pipeline, const PageAt& at,
                          const PageData& content);
    int CollectStreamedPage(StreamPass& pass, Pipeline& pipeline, uint32_t block, bool last);
    void FinishStreamedBlock(StreamPass& pass, uint32_t block);

    uint64_t ImageOffsetOf(uint32_t block, uint32_t page) const;
    PageData FetchStreamedPage(ImagePageInfo& window, uint32_t block, uint32_t page, bool probe);
    void ProbePerSocketPage(uint32_t block, uint32_t page, const PageData& content);
    FirmwareBuffer<uint8_t> CreatePseudoImagePageInfo(ImagePageInfo& probe, uint32_t block,
                                                      uint32_t page) const;
    static void DestroyPseudoImagePageInfo(ImagePageInfo& probe, FirmwareBuffer<uint8_t> buffer);
    uint32_t Fingerprint(const PageData& content) const;

    bool m_bSequencerHasBus = false;
    RUNNER_E m_PageRunsOn = RUNS_NOTHING;
    uint8_t m_CpuPageFailures = 0; // of a page written between the sequencer's; not yet reported

    // ---- The device

    BadBlockMgr* m_bb_mgr_p = nullptr;
    NANDHardwareAPI* m_NandAPI_p = nullptr;
    int m_AleStyle = 0;
    uint32_t m_DevBlocks = 0;
    uint32_t m_ImgBlocks = 0;
    uint32_t m_BlkBadMax = 0;
    uint32_t m_DefaultBlkBadMax = 0;
    uint32_t m_DefaultMarkOffset = 0; // the device record's, or the scheme's
    uint64_t m_DieAreaStart = 0;
    uint64_t m_DieImgStart = 0;
    uint64_t m_DevAreaSize = 0;
    uint64_t m_DieAreaEnd = 0;
    uint64_t m_DieImgEnd = 0;
    uint64_t m_StartBlock = 0; // added to the sector queries of the CPU-driven paths
    const NAND_OTP_Info* m_OTPInfo_p = nullptr;
    const NandDieInfo* m_DieInfo_p = nullptr;
    uint32_t m_DieInfoEntries = 1;
    NandDieInfo m_OnlyDie; // the table of a device that brings none
    uint32_t m_PagesPerBlk = 0;
    uint32_t m_MainWords = 0;
    uint32_t m_SpareWords = 0;
    uint32_t m_PageWords = 0;
    uint32_t m_PageBytes = 0;
    uint32_t m_read_timeout = 0;
    uint32_t m_reset_timeout = 0;
    uint32_t m_WaitStates = 0;
    uint32_t m_uSdelayBusyPoll = 0;
    PIN_NAME_E m_pinCE = PIN_NC; // of the current die
    PIN_NAME_E m_pinWE = PIN_NC;
    PIN_NAME_E m_pinOE = PIN_NC;
    PIN_NAME_E m_pinALE = PIN_NC;
    PIN_NAME_E m_pinCLE = PIN_NC;
    PIN_NAME_E m_pinSE = PIN_NC;
    const char* m_BBSchemeSFName = nullptr;
    uint16_t m_DataCompMask = 0;
    uint16_t m_ReadyBitMask = 0;
    uint8_t m_DataWidth = 0;
    bool m_bUse8BitBadBlockMarking = false;
    bool m_bLegacyAdapter = false;
    bool m_bResetBeforeProgram = false;
    bool m_bResetBeforeRead = false;
    platform::Address m_DutReadReg_p[MAX_SOCKET_NUM] = {};

    // ---- The job's settings

    bool m_bSchemeReady = false;
    bool m_bInitialized = false; // the last Initialize ran to its end
    int m_BBSchemeId = 0;
    uint32_t m_BadBlkmarkOffset = 0;
    uint16_t m_BBMarkCompMask = 0;
    std::array<uint16_t, SMALL_PAGE_MARK_CODES> default_BBmark_16bitsmallpage = {};
    BBMARK_STYLE_E m_BBMarkStyle = BBMARK_DEFAULT;
    uint32_t m_BBDetection = 0;
    uint32_t m_PageErrorBitsAllowed = 0;
    int m_ErrorBitsAllowedPerChip = NO_ERROR_BIT_LIMIT;
    uint8_t m_VerifyStride = 1;
    bool m_bCheckBBMarkerInDataFile = false;
    bool m_bVerifyAfterProg = false;
    bool m_bForceOTPBlankCheck = false;
    bool m_bFill00InitialBB = false;
    bool m_bSkipFreePages = false;
    bool m_bSkipLastFreeSpace = false;
    bool m_bHardwareECC = false;
    bool m_bSafetyIDCheckClosed = false;
    bool bDisable_TW = false; // never cleared
    int m_ExtraIDCount = 0;
    uint16_t m_ExtraIDs[MAX_EXTRA_IDS] = {};

    // ---- The power cycle

    bool m_bPowered = false;
    bool m_bBadBlocksKnown = false;
    bool m_bReadDone = false;
    bool m_bImageMarkChecked = false;
    bool m_bMarkedBlocksLeftToProgram = false; // by the erase, to the program
    uint8_t m_FirstCallFlags = 0;
    // How far the fill of bad blocks with zeros and the marking of bad blocks have come this power
    // cycle: how many device blocks, from the first in the order in which the writer goes through
    // them, have all their pages written one after another; ALL_WRITTEN once every block has them,
    // or there is nothing to write. A stop leaves the pages after it without data, and a first
    // program call made again goes on from there: a block that has all its pages is not written
    // again, so that an own block that the pre-program has written since keeps them.
    struct BadBlockWriting {
        uint32_t filled = 0;
        uint32_t marked = 0;
    };
    BadBlockWriting m_BadBlocksWritten;
    uint8_t m_ChipECCState = CHIP_ECC_UNKNOWN;
    uint64_t m_TWStreamPos = 0;
    uint32_t m_DisabledDutMask = 0;         // suspended by the algorithm
    uint8_t m_WantedDutMask = ALL_SOCKETS;  // by SetDutsState and SwitchToDie
    uint8_t m_AllowedDutMask = ALL_SOCKETS; // by the SocketScopes

    uint32_t m_PageErrorBitsLimit = 0;
    int m_pdwErrorBitsAllowLeftInBlock[MAX_SOCKET_NUM] = {};
    int m_pErrorBitsAllowLeftPerChip[MAX_SOCKET_NUM] = {};
    int m_BitErrorHistogram[HISTOGRAM_BITS][MAX_SOCKET_NUM] = {}; // [bit errors - 1][socket]

    // A byte for each device block: the sockets on which it is bad.
    FirmwareBuffer<uint8_t> m_PrimaryBadBlockInfo_p;   // at power-up
    FirmwareBuffer<uint8_t> m_SecondaryBadBlockInfo_p; // at power-down
    HeapArray<uint8_t> m_InitialBadBlockInfo_p;        // without the scheme's new bad blocks

    int m_NewBadBlocksMode = NEW_BAD_BLOCKS_NONE;
    int m_NewBadBlockCount_p[MAX_SOCKET_NUM] = {};
    uint32_t* m_NewBadBlockList_p[MAX_SOCKET_NUM] = {}; // the lists are the scheme's
    FirmwareBuffer<uint8_t> m_NewBadBlockMarkData_p;
    int m_NewBadBlockMarkPages = 0;

    FirmwareBuffer<uint8_t> m_pPageFreeStatus; // a bit for each page of the image
    FirmwareBuffer<uint16_t> m_pBlockLastFreeSpaceBgnPage;
    FirmwareBuffer<uint8_t> m_pPreProgBlockDisabled;
};
