// The sequencer's turn on the bus, for one block. It works on a page from one of its two slots
// while the CPU fills the other, so a page's result is collected only when the next is ready.
// However the turn ends, an error too, the sequencer finishes its page before it loses the bus: a
// part whose lines are taken in the middle of a program is left with half a page.
#pragma once

#include "module/stdnand/StdNand.h"

#include <optional>
#include <utility>

class StdNand::Pipeline {
public:
    // `engine` says where the page data come from: the CPU or the stream.
    Pipeline(StdNand& nand, ENGINE_E engine);
    ~Pipeline(); // gives the bus back, once the page that runs is done
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Loads the page's address into the free slot.
    void LoadAddress(const PageAt& at) const;
    // The same with the data of a page that is alike on all sockets.
    void Load(const PageAt& at, const PageData& content) const;

    bool SecondSlot() const { return m_second_slot; }
    void SwitchSlot() { m_second_slot = !m_second_slot; }

    // The page whose result is still to be collected.
    void SetPending(uint32_t page) { m_pending = page; }
    std::optional<uint32_t> TakePending() { return std::exchange(m_pending, std::nullopt); }

    // The sequencer sends the same data to all sockets, so a page that differs between them is
    // served by CPU cycles: `step`, on the sockets that take the page.
    template <typename Step>
    int LendToCpu(const PageData& content, Step step)
    {
        m_nand.GiveBusToCpu();
        const int result = m_nand.OnSocketsOf(content, step);
        TakeBus();
        return result;
    }

private:
    void TakeBus();

    StdNand& m_nand;
    bool m_streams = false;
    bool m_second_slot = false;
    std::optional<uint32_t> m_pending;
};
