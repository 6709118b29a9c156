// The sequencer's turn on the bus.
#include "module/stdnand/Pipeline.h"

StdNand::Pipeline::Pipeline(StdNand& nand, ENGINE_E engine)
    : m_nand(nand), m_streams(engine == ENGINE_STREAM)
{
    m_nand.m_CpuPageFailures = 0;
    TakeBus();
}

StdNand::Pipeline::~Pipeline()
{
    m_nand.AwaitRunningPage();
    m_nand.GiveBusToCpu();
}

void StdNand::Pipeline::LoadAddress(const PageAt& at) const
{
    uint32_t cycles[MAX_ADDRESS_CYCLES] = {};
    m_nand.GenerateDevAddr(at.die_blocks, at.page, cycles);
    m_nand.m_NandAPI_p->SM_SetNandAddr(cycles, m_second_slot);
}

void StdNand::Pipeline::Load(const PageAt& at, const PageData& content) const
{
    LoadAddress(at);
    if (content.IsGang())
        m_nand.m_NandAPI_p->CopyData2BRAM(content.data[0], m_second_slot,
                                          m_nand.BytesOf(content.words));
}

void StdNand::Pipeline::TakeBus()
{
    m_nand.m_NandAPI_p->SM_SetSwitchMask(NANDHardwareAPI::BRAM_MUX_SEQUENCER,
                                         m_streams ? NANDHardwareAPI::DATA_INPUT_STREAM
                                                   : NANDHardwareAPI::DATA_INPUT_CPU);
    m_nand.SetCompareMask(m_nand.m_DataCompMask);
    m_nand.m_bSequencerHasBus = true;
}
