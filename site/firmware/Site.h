// A programming site: up to four parts, the FPGA and the firmware, with the module on top. Site
// makes the firmware's calls into the module, for a whole job or step by step.
//
// The bus is attached for as long as the site lives, and the module is loaded only when a step
// needs it: until then this is just a firmware object on a bus. Only one module can be loaded at a
// time. Sockets go by index.
#pragma once

#include "module/include/FlashAlg64.h"
#include "module/include/ModuleEntry.h"
#include "platform/host/Console.h"
#include "platform/host/LoadModule.h"
#include "site/firmware/Firmware.h"
#include "site/fpga/Fpga.h"

namespace site {

FpgaConfig FpgaFor(Engine engine);

struct SiteConfig {
    Engine engine = Engine::Sequencer;
    std::optional<FpgaConfig> fpga; // in place of the engine's own
    std::function<void()> entry = lm_alg_main;
    uint32_t window_blocks = 16;

    // Where these are given, they take what Console() and ReadBack() would keep.
    std::function<void(std::string_view)> on_console;
    std::function<void(uint64_t offset, std::span<const uint8_t>)> on_read;

    // Before each operation, and before each of its windows.
    std::function<void(Operation, uint32_t block)> on_progress;
};

class Site {
public:
    // What Run answers when IDCheck answers false.
    static constexpr int ID_CHECK_FAILED = -1;

    explicit Site(SiteConfig config = {});
    ~Site();

    Fpga fpga;
    Firmware firmware{fpga};

    // Between power cycles. A part may come from another site; null empties the socket.
    NandPart& Insert(uint32_t socket, NandConfig config = {});
    void Exchange(uint32_t socket, std::shared_ptr<NandPart> part);
    NandPart& Part(uint32_t socket) const { return *m_parts.at(socket); }
    std::shared_ptr<NandPart> TakeOut(uint32_t socket);

    // One power cycle, initializing first if that is still to do. It ends at an error of the
    // module, at a stop request or when no socket is left, and always with the power off.
    JobResult RunJob(const Operations& operations = DEFAULT_OPERATIONS);

    // The steps of a job. An error of the module leaves them as a ProgException.
    void Initialize();
    void PowerUp();
    int Run(Operation operation); // answers the module's ALG_RESULT_E
    int RunWindow(Operation operation, BlockRange blocks);
    void PowerDown();

    // Of the power cycle under way, or of the last one.
    JobResult Result() const;

    // Loads the module if it is not loaded.
    FlashAlg64& Algorithm();

    // Has the module destroy its algorithm object. No buffer should be in use afterwards.
    void Unload();

    const std::string& Console() const { return m_console; }

    // The last read: the blocks that the job selects, from the lowest-numbered socket that had not
    // failed. ReadSource names that socket, unless the read was cut short.
    const SparseImage& ReadBack() const { return m_read_back; }
    std::optional<uint32_t> ReadSource() const { return m_cycle.read_source; }

private:
    struct Cycle {
        bool open = false;
        bool powered = false;
        bool programmed = false;
        bool stopped = false;
        bool broken = false; // by any exception
        std::optional<ProgException> error;
        std::optional<uint32_t> read_source;
    };

    void Load();
    void OpenCycle();
    void RunOperations(const Operations& operations);
    void Call(const std::function<void()>& step);
    int Judge(Operation operation, const std::function<int()>& run);
    int Dispatch(Operation operation);
    int DeliverImage(Operation operation);
    int CollectImage();
    int CallWithWindow(Operation operation, BlockRange blocks);
    int ReadInto(ImagePageInfo& window, uint64_t offset);
    uint32_t ChooseReadSocket();

    SiteConfig m_config;
    platform::host::BusAttachment m_bus{fpga};
    std::string m_console;
    platform::host::ConsoleListener m_listener;
    std::shared_ptr<PageStore> m_store = std::make_shared<PageStore>();
    PerSocket<std::shared_ptr<NandPart>> m_parts;

    std::optional<platform::host::LoadModule> m_module;
    FlashAlg64* m_algorithm = nullptr;
    bool m_initialized = false;

    Cycle m_cycle;
    std::vector<uint8_t> m_window;
    SparseImage m_read_back;
};

} // namespace site
