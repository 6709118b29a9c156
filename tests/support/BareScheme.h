// A scheme on a firmware object, with no algorithm above it. The test tells it the bad blocks:
//
//     BareScheme bare({.blocks = 4096, .max_bad = 80});
//     bare.Build(1);
//     bare.Scan({{{2, 3}, {}, {}, {}}});
//     EXPECT_EQ(bare.Translate(2), (SocketBlocks{4, 2, 2, 2}));
//
// Nothing is programmed, so a full-size device costs nothing.
#pragma once

#include "module/bbm/Registration.h"
#include "tests/support/BareSite.h"
#include "tests/support/TestImage.h"

using SocketBlocks = std::array<uint32_t, MAX_SOCKET_NUM>;
using BadBlockLists = std::array<std::vector<uint32_t>, MAX_SOCKET_NUM>;

class BareScheme : public BareSite {
public:
    // Starts with an empty image and all blocks selected.
    explicit BareScheme(const TestDevice& device = {});
    ~BareScheme();

    BadBlockMgr::BB_SCHEME_PARAMS params;
    const std::shared_ptr<TestImage> image;
    BadBlockMgr* scheme = nullptr;

    // Constructs and initializes a registered scheme, or one of the test's own.
    BadBlockMgr& Build(uint32_t id);
    template <typename Scheme>
    Scheme& Build()
    {
        return static_cast<Scheme&>(Adopt(ConstructScheme<Scheme>(params, "BBMgr_Test")));
    }

    // A power-up with new parts. Answers what BadBlocksReadNotify does.
    bool Scan(const BadBlockLists& bad_blocks = {});

    SocketBlocks Translate(uint32_t block) const;

    // What each socket would be given for a page; empty where it is left out.
    std::array<PageBytes, MAX_SOCKET_NUM> PagesFor(uint32_t block, uint32_t page) const;

    // The runs of selected blocks, as in "0-89 100-479".
    std::string Selected(SECTOR_KIND_E kind = SECTOR_PROGRAM);

    uint8_t FailedSockets() const { return ALL_SOCKETS & ~firmware.sockets.Remaining(); }

private:
    BadBlockMgr& Adopt(BadBlockMgr* constructed);
};
