// The programming firmware's interface object, as far as the module uses it. It answers calls;
// Site makes the firmware's own calls into the module.
#pragma once

#include "site/firmware/Image.h"
#include "site/firmware/Job.h"
#include "site/firmware/Memory.h"
#include "site/firmware/Sectors.h"
#include "site/firmware/Sockets.h"

#include <functional>
#include <set>

namespace site {

// Calls are counted from 1, over the firmware's whole life; 0 is never.
struct FirmwareFaults {
    uint32_t refused_buffer = 0;            // this BufAlloc answers null
    uint32_t stop_at_check = 0;             // from this SysEvtChk on the answer is "stop"
    uint32_t image_read_limit = UINT32_MAX; // ImageBufGet delivers no more bytes than this
    uint64_t stream_fails_at = UINT64_MAX;  // the stream cannot be read from here on
    uint32_t work_space_bytes = WorkSpace::FULL_BYTES;
    bool stream_not_ready = false;
    bool seek_refused = false;
};

// One call of SocketFailSet.
struct FailureReport {
    AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::NONE;
    uint8_t sockets = 0;
    uint32_t address = 0;
    uint16_t data = 0;

    bool operator==(const FailureReport&) const = default;
};

class Firmware final : public FlashProgAPI {
public:
    static constexpr int CURRENT_OP_OTHER = 0;

    explicit Firmware(Fpga& fpga) : sockets(fpga), m_fpga(fpga) {}
    Firmware(const Firmware&) = delete;
    Firmware& operator=(const Firmware&) = delete;

    // The job.
    Settings settings;
    std::shared_ptr<const Image> image = std::make_shared<SparseImage>();
    bool program_job = true;
    bool byte_swap = false; // only an answer: the image is taken to be in the order delivered
    int current_op = CURRENT_OP_OTHER;
    FirmwareFaults faults;

    // For erasing, programming and reading. A scheme changes the first two, never the job's own.
    void Select(const Selection& selection);
    const Selection& JobSelection() const { return m_job_selection; }

    // Takes the device's sectors and pins. Without them the image's padding has no end.
    void LearnDevice(FlashAlg64& algorithm);
    const SectorMap& Sectors() const { return m_sectors; }

    // A request to stop stands until it is withdrawn. `stop_button` is polled for one.
    std::function<bool()> stop_button;
    void RequestStop(bool on) { m_stop_requested = on; }
    bool StopRequested();

    // Whatever the module has left on.
    void CutPower();

    // What the module has done.
    Sockets sockets;
    BufferPool buffers;
    std::vector<FailureReport> failures;
    std::vector<std::string> event_log;
    std::function<void(std::string_view)> on_event;
    std::function<void(std::string_view name)> on_setting_asked; // number or text
    std::set<std::string> settings_found;
    uint32_t buffer_requests = 0;
    uint32_t stop_checks = 0;
    uint32_t stops_answered = 0;
    uint32_t exceptions_thrown = 0; // caught by the module or not

    // While tracing, the calls that set or tell something, as in "VccSet(330, 0)".
    bool tracing = false;
    std::vector<std::string> calls;

    void VccSet(uint16_t level, int apply) override;
    void VppSet(uint16_t level, int apply) override;
    void VihSet(uint16_t level, int apply) override;
    void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level, int, int) override;
    int SysEvtChk() override;
    void PinModeSet(PIN_NAME_E pin, PIN_KIND_E kind, PIN_LEVEL_E idle) override;
    void DelayFine(uint32_t microseconds) override;
    void DelayCoarse(uint32_t milliseconds) override;
    platform::Address SktBaseAddrGet() override;
    platform::Address GangSktBaseAddrGet() override;
    platform::Address GangSktCompareAddrGet() override;
    platform::Address GangSktMaskAddrGet() override;

    const char* ParamStrGet(int id) override;
    int JobOptionGet(int option) override;
    platform::Address SingleSktBaseAddrGet() override;
    void PinGroupInit(int group) override;
    uint8_t SocketFailSet(AlgorithmTypes::DEV_OP_E op, uint8_t mask, uint32_t address,
                          uint16_t data) override;
    int SectorEnableGet(SECTOR_KIND_E kind, uint32_t sector) override;
    void SectorEnableSet(SECTOR_KIND_E kind, uint32_t sector, int on) override;
    void BusTimingSet(int timing) override;
    void* BufAlloc(uint32_t bytes) override;
    void BufFree(void* buffer) override;
    int SFValueGet(const char* name, uint32_t* value) override;
    int SFStringGet(const char* name, const char** text) override;
    void EvtLogPost(const char* text) override;
    int PinExists(PIN_NAME_E pin) override;
    [[noreturn]] void ExceptionThrow(uint32_t code, uint16_t line, const char* file,
                                     const char* message) override;
    void SocketStateSet(SOCKET_STATE_E state, uint16_t socket) override;
    const int* CurrentOpGet() override { return &current_op; }
    int SocketStateGet(uint16_t socket) override;
    uint32_t WorkSpaceGet(uint8_t** area) override;
    uint32_t ImageBufGet(uint32_t offset, uint8_t* buffer, uint32_t length) override;
    void ReadPhaseNotify(READ_PHASE_E phase) override;
    void BBScanNotify(BB_SCAN_PHASE_E phase) override;
    void PowerStateNotify(int on) override;
    platform::Address RegisterAddrGet(int id) override;
    void SectorEnableCommit() override;
    int JobTypeGet() override { return program_job ? JOB_TYPE_PROGRAM : 0; }
    int MassStorageCtrl(MASS_STORAGE_CMD_E command, uint64_t* state, uint64_t* position,
                        uint64_t* extra) override;

private:
    void Trace(const char* operation, std::initializer_list<int64_t> arguments = {});
    void ApplySupplies(int apply);
    void SeekStream(uint64_t position);

    Fpga& m_fpga;
    SectorMap m_sectors;
    std::vector<uint32_t> m_pins;
    Selection m_job_selection;
    std::array<Selection, 2> m_selections; // by SECTOR_KIND_E
    WorkSpace m_work_space;
    std::string m_image_size_text;
    uint64_t m_stream_position = 0;
    uint16_t m_vcc = 0;
    bool m_stop_requested = false;
};

} // namespace site
