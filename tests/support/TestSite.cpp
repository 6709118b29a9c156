/*
 * Sets up a simulated site around the real module and checks afterwards that it cleaned up. The
 * constructor wraps the device definition into the module's entry function, inserts a part in
 * every socket and attaches an empty image. Tests then compare stored blocks with image blocks,
 * while the destructor unloads the module before it looks for leftovers.
 */
#include "tests/support/TestSite.h"

#include "module/frame/LM_Phapi.h"
#include "module/frame/lm_alg.h"

#include <algorithm>

using namespace site;

namespace {

// Every load gets fresh tables, which last as long as the module's process.
SiteConfig WithEntryFor(const TestDevice& device, SiteConfig config)
{
    // The device is captured by copy, since the entry runs after the constructor's argument may be
    // gone. The inner lambda captures nothing, so it reaches the local tables through the static
    // pointer.
    config.entry = [device] {
        static thread_local DeviceTables* current = nullptr;
        DeviceTables tables(device);
        current = &tables;
        LmAlgInit([] { return current->CreateAlgorithm(); });
    };
    return config;
}

testing::AssertionResult BlockIs(const NandPart& part, uint32_t block, const TestImage& image,
                                 uint32_t image_block)
{
    for (uint32_t page = 0; page < part.Geometry().pages_per_block; ++page) {
        const PageBytes expected = image.Page(image_block, page);
        const Bytes found = part.Page(block, page);
        // This form of equal reads as many expected bytes as were found, so the image's pages must
        // be no shorter than the part's.
        if (std::equal(found.begin(), found.end(), expected.begin()))
            continue;
        // Runs only for a page that differs, to report its first wrong byte.
        const auto [is, should_be] = std::ranges::mismatch(found, expected);
        return testing::AssertionFailure()
               << "block " << block << " page " << page << " byte " << is - found.begin() << " is "
               << int{*is} << ", not " << int{*should_be};
    }
    return testing::AssertionSuccess();
}

} // namespace

TestSite::TestSite(const TestDevice& definition, Engine engine)
    : TestSite(definition, SiteConfig{.engine = engine})
{}

// The base is built before the members, so the entry is made from `definition`, not from `device`.
// The image can use `device`, which is declared ahead of it.
TestSite::TestSite(const TestDevice& definition, SiteConfig config)
    : Site(WithEntryFor(definition, std::move(config))), device(definition),
      image(std::make_shared<TestImage>(device))
{
    LM_Phapi::StartUp(); // whatever an earlier test has left in the pool
    for (uint32_t socket = 0; socket < MAX_SOCKET_NUM; ++socket)
        Insert(socket, device.Part());
    firmware.image = image;
    firmware.settings[SCHEME_SETTING] = 1;
}

// The exception count is taken before unloading and compared after it, so errors that the test
// itself provoked do not count. The leak checks must follow Unload, as the algorithm may hold
// buffers until then.
TestSite::~TestSite()
{
    // The entry process that destroys the algorithm has no stack for unwinding an exception.
    const uint32_t raised = firmware.exceptions_thrown;
    Unload();
    EXPECT_EQ(firmware.exceptions_thrown, raised) << "destroying the algorithm raised";
    ExpectBuffersReturned(firmware);
    EXPECT_EQ(LM_Phapi::PoolBuffersInUse(), 0u) << "objects were left in the pool";
    LM_Phapi::StartUp(); // it must not keep the firmware's address
}

void TestSite::Select(const std::vector<BlockRange>& blocks)
{
    firmware.Select(Selection(blocks));
}

PageBytes TestSite::PageOf(uint32_t socket, uint32_t block, uint32_t page) const
{
    const Bytes bytes = Part(socket).Page(block, page);
    return {bytes.begin(), bytes.end()};
}

testing::AssertionResult TestSite::Holds(uint32_t socket, uint32_t block,
                                         uint32_t image_block) const
{
    return BlockIs(Part(socket), block, *image, image_block);
}

testing::AssertionResult TestSite::IsErased(uint32_t socket, uint32_t block) const
{
    // The reference is an image that nothing was put into, so its block 0 stands for any erased
    // block.
    return BlockIs(Part(socket), block, TestImage(device), 0);
}

void site::PrintTo(Engine engine, std::ostream* out)
{
    *out << (engine == Engine::Cpu ? "Cpu" : engine == Engine::Sequencer ? "Sequencer" : "Stream");
}

// std::hex stays in force on a stream, so std::dec at the end keeps later numbers decimal.
void site::PrintTo(const FailureReport& report, std::ostream* out)
{
    *out << "{op " << report.op << std::hex << ", sockets 0x" << int{report.sockets}
         << ", address 0x" << report.address << ", data 0x" << report.data << std::dec << '}';
}
