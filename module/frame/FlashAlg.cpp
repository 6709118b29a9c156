#include "module/include/FlashAlg.h"

namespace {

// A setting and the field of the device record that it replaces, which has one of two widths.
struct Override {
    const char* setting;
    uint16_t DEVPARMS::*narrow;
    uint32_t DEVPARMS::*wide;
};

constexpr Override OVERRIDES[] = {
    {"SFSPCFY: manufacturer_id", &DEVPARMS::manufacturer_id},
    {"SFSPCFY: device_id", &DEVPARMS::device_id},
    {"SFSPCFY: voltage_vcc", &DEVPARMS::voltage_vcc},
    {"SFSPCFY: voltage_vpp", &DEVPARMS::voltage_vpp},
    {"SFSPCFY: voltage_vih", &DEVPARMS::voltage_vih},
    {"SFSPCFY: voltage_ref", &DEVPARMS::voltage_ref},
    {"SFSPCFY: reserved1", nullptr, &DEVPARMS::reserved1},
    {"SFSPCFY: reserved2", nullptr, &DEVPARMS::reserved2},
    {"SFSPCFY: reserved3", nullptr, &DEVPARMS::reserved3},
    {"SFSPCFY: reserved4", nullptr, &DEVPARMS::reserved4},
    {"SFSPCFY: voltage_vcc_high", &DEVPARMS::voltage_vcc_high},
    {"SFSPCFY: voltage_vpp_high", &DEVPARMS::voltage_vpp_high},
    {"SFSPCFY: voltage_vih_high", &DEVPARMS::voltage_vih_high},
    {"SFSPCFY: voltage_vcc_low", &DEVPARMS::voltage_vcc_low},
    {"SFSPCFY: voltage_vpp_low", &DEVPARMS::voltage_vpp_low},
    {"SFSPCFY: voltage_vih_low", &DEVPARMS::voltage_vih_low},
    {"SFSPCFY: voltage_vcc_prog", &DEVPARMS::voltage_vcc_prog},
    {"SFSPCFY: voltage_vpp_prog", &DEVPARMS::voltage_vpp_prog},
    {"SFSPCFY: voltage_vih_prog", &DEVPARMS::voltage_vih_prog},
};

} // namespace

void FlashAlg::ProgApiPtrSet(ProgAPI* api)
{
    KQAlgorithm::ProgApiPtrSet(api);
    m_FlashAPI_p = static_cast<FlashProgAPI*>(api);
}

void FlashAlg::Initialize()
{
    KQAlgorithm::Initialize();
    if (m_FlashAPI_p == nullptr)
        return;
    m_FlashAPI_p->EvtLogPost("FlashAlg:Initialize()\n");

    bool any_found = false;
    uint32_t value = 0xA5A51234;
    for (const Override& field : OVERRIDES) {
        if (!m_FlashAPI_p->SFValueGet(field.setting, &value))
            continue;
        any_found = true;
        if (field.narrow != nullptr)
            m_DevParms_p->*field.narrow = static_cast<uint16_t>(value);
        else
            m_DevParms_p->*field.wide = value;
    }
    if (any_found)
        m_FlashAPI_p->EvtLogPost("FlashAlg:Initialize(), some SFSPCFY value found\n");
}
