// The site's parts, the life of the module, and the course of a job.
#include "site/firmware/Site.h"

#include <algorithm>
#include <stdexcept>

using platform::host::LoadModule;

namespace site {
namespace {

// Null if the module does not answer.
platform::Signal* Ask(platform::Signal* request)
{
    const platform::SignalNumber reply[] = {1, request->number};
    platform::send(&request, LoadModule::ENTRY_PROCESS);
    return platform::receive(reply);
}

AlgorithmTypes::DEV_OP_E ReportCodeOf(Operation operation)
{
    using namespace AlgorithmTypes;
    constexpr DEV_OP_E BY_OPERATION[] = {IDCHECK, ERASE, BLANKCHECK, PROGRAM, VERIFY, READ};
    return BY_OPERATION[static_cast<size_t>(operation)];
}

} // namespace

FpgaConfig FpgaFor(Engine engine)
{
    switch (engine) {
    case Engine::Cpu:
        return {.version = FpgaConfig::STANDARD};
    case Engine::Sequencer:
        return {.version = FpgaConfig::ACCELERATED_WITH_RECORDS};
    default:
        return {.version = FpgaConfig::STREAMING_WITH_RECORDS};
    }
}

Site::Site(SiteConfig config)
    : fpga(config.fpga.value_or(FpgaFor(config.engine))), m_config(std::move(config)),
      m_listener(m_config.on_console ? m_config.on_console
                                     : [this](std::string_view text) { m_console += text; })
{}

Site::~Site()
{
    Unload();
}

NandPart& Site::Insert(uint32_t socket, NandConfig config)
{
    Exchange(socket, std::make_shared<NandPart>(std::move(config), m_store));
    return Part(socket);
}

void Site::Exchange(uint32_t socket, std::shared_ptr<NandPart> part)
{
    fpga.Insert(socket, part.get());
    firmware.sockets.SetFilled(socket, part != nullptr);
    m_parts.at(socket) = std::move(part);
}

std::shared_ptr<NandPart> Site::TakeOut(uint32_t socket)
{
    std::shared_ptr<NandPart> part = m_parts.at(socket);
    Exchange(socket, nullptr);
    return part;
}

FlashAlg64& Site::Algorithm()
{
    if (m_algorithm == nullptr)
        Load();
    return *m_algorithm;
}

void Site::Load()
{
    m_module.emplace(m_config.entry);
    platform::Signal* const request = platform::alloc(sizeof(CreateRequest), SIGNAL_CREATE);
    static_cast<CreateRequest*>(request)->api = &firmware;
    platform::Signal* reply = Ask(request);
    if (reply == nullptr)
        throw std::runtime_error("the module could not build its algorithm");

    m_algorithm = static_cast<FlashAlg64*>(static_cast<CreateReply*>(reply)->algorithm);
    platform::free_buf(&reply);
    firmware.LearnDevice(*m_algorithm);
}

void Site::Unload()
{
    if (std::exchange(m_algorithm, nullptr) != nullptr) {
        if (platform::Signal* reply =
                Ask(platform::alloc(sizeof(platform::Signal), SIGNAL_DESTROY)))
            platform::free_buf(&reply);
    }
    m_module.reset();
    m_initialized = false;
    m_cycle.open = false;
    firmware.Select(firmware.JobSelection());
}

JobResult Site::RunJob(const Operations& operations)
{
    firmware.program_job = std::ranges::count(operations, Operation::Program) != 0;
    std::exception_ptr trouble; // not the module's: the image's file, say
    const auto attempt = [&](const std::function<void()>& steps) {
        try {
            steps();
        } catch (const ProgException&) {
            // Call has noted it for the result.
        } catch (...) {
            trouble = std::current_exception();
        }
    };

    attempt([&] { RunOperations(operations); });
    attempt([&] { PowerDown(); });
    if (trouble)
        std::rethrow_exception(trouble);
    return Result();
}

void Site::RunOperations(const Operations& operations)
{
    PowerUp();
    for (const Operation operation : operations) {
        if (firmware.sockets.Remaining() == 0)
            return;
        if (m_cycle.stopped || firmware.StopRequested()) {
            m_cycle.stopped = true;
            return;
        }
        Run(operation);
    }
}

// What a scheme holds against a socket while it initializes belongs to the first power cycle.
void Site::OpenCycle()
{
    if (m_cycle.open)
        return;
    m_cycle = {.open = true};
    firmware.RequestStop(false);
    firmware.sockets.Restart();
}

void Site::Initialize()
{
    OpenCycle();
    m_initialized = false;
    Call([&] { Algorithm().Initialize(); });
    m_initialized = true;
}

void Site::PowerUp()
{
    OpenCycle();
    if (!m_initialized)
        Initialize();
    m_cycle.powered = true;
    Call([&] { Algorithm().PowerUp(); });
}

void Site::PowerDown()
{
    m_cycle.open = false;
    if (!std::exchange(m_cycle.powered, false))
        return;

    // After an error the first bad-block scan may be unfinished, and a second one would fail
    // sound parts for differing from it. Asked to stop, the module leaves it out.
    if (m_cycle.broken)
        firmware.RequestStop(true);
    try {
        Call([&] { Algorithm().PowerDown(); });
    } catch (...) {
        firmware.CutPower();
        throw;
    }
}

int Site::Run(Operation operation)
{
    return Judge(operation, [&] { return Dispatch(operation); });
}

int Site::RunWindow(Operation operation, BlockRange blocks)
{
    return Judge(operation, [&] {
        if (operation == Operation::Read)
            ChooseReadSocket();
        return CallWithWindow(operation, blocks);
    });
}

int Site::Dispatch(Operation operation)
{
    if (m_config.on_progress)
        m_config.on_progress(operation, 0);

    switch (operation) {
    case Operation::IdCheck:
        return Algorithm().IDCheck() ? ALG_RESULT_OK : ID_CHECK_FAILED;
    case Operation::Erase:
        return Algorithm().Erase();
    case Operation::BlankCheck:
        return Algorithm().BlankCheck();
    case Operation::Read:
        return CollectImage();
    default:
        return DeliverImage(operation);
    }
}

// Every call into the module goes through here, so that no exception and no stop goes unnoticed.
void Site::Call(const std::function<void()>& step)
{
    const uint32_t stops_before = firmware.stops_answered;
    try {
        step();
    } catch (const ProgException& error) {
        m_cycle.broken = true;
        m_cycle.error = m_cycle.error.value_or(error);
        throw;
    } catch (...) {
        m_cycle.broken = true;
        throw;
    }
    if (firmware.stops_answered != stops_before && !m_cycle.broken)
        m_cycle.stopped = true;
}

// An operation that did not succeed did not succeed for anyone, whichever sockets it has named.
int Site::Judge(Operation operation, const std::function<int()>& run)
{
    int result = ALG_RESULT_OK;
    Call([&] { result = run(); });
    if (result == ALG_RESULT_ABORTED)
        m_cycle.stopped = true;
    else if (result != ALG_RESULT_OK)
        firmware.sockets.Fail(ALL_SOCKETS, {Verdict::Fail, ReportCodeOf(operation)});
    return result;
}

JobResult Site::Result() const
{
    JobResult result = {firmware.sockets.SoFar(), m_cycle.error, m_cycle.stopped};
    for (Verdict& verdict : result.verdicts) {
        if (verdict.state == Verdict::Pass && (m_cycle.broken || m_cycle.stopped))
            verdict.state = Verdict::Incomplete;
    }
    return result;
}

} // namespace site
