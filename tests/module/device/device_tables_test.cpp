// What the firmware and the programmer's tools read from the built module.
#include "module/include/FlashAlg64.h"
#include "site/firmware/Site.h"
#include "tests/support/Errors.h"

using namespace testing;

extern "C" const char algo_signature[1052];

namespace {

TEST(DeviceTables, DescribeAFourGigabitPart)
{
    site::Site site;
    FlashAlg64& algorithm = site.Algorithm();
    EXPECT_EQ(algorithm.AlgoTypeGet(), 5u);
    EXPECT_EQ(algorithm.APITypeGet(), 2u);

    EXPECT_THAT(*algorithm.GetDevParms(),
                AllOf(Field(&DEVPARMS::adapter_number, 917),
                      Field(&DEVPARMS::manufacturer_id, 0x01), Field(&DEVPARMS::device_id, 0xDC),
                      Field(&DEVPARMS::data_width, 8), Field(&DEVPARMS::device_size, 0x21000000),
                      Field(&DEVPARMS::pin_count, 48), Field(&DEVPARMS::reserved1, 0x8000),
                      Field(&DEVPARMS::reserved2, 1)));
    EXPECT_EQ(algorithm.GetNumSectors(), 4096u);
    EXPECT_THAT(algorithm.GetDevSectors()[0], FieldsAre(0, 135167));
    EXPECT_THAT(algorithm.GetDevSectors()[4095], FieldsAre(553512960, 553648127));
}

TEST(DeviceTables, NameEveryPinOfThePackage)
{
    const std::map<uint32_t, std::pair<uint32_t, uint32_t>> connected = {
        {7, {15, 1}},   {8, {167, 4}},  {9, {0x100A0, 1}}, {12, {1, 10}}, {13, {3, 11}},
        {16, {164, 1}}, {17, {165, 1}}, {18, {166, 4}},    {19, {12, 1}}, {29, {32, 4}},
        {30, {33, 4}},  {31, {34, 4}},  {32, {35, 4}},     {36, {3, 11}}, {37, {1, 10}},
        {41, {36, 4}},  {42, {37, 4}},  {43, {38, 4}},     {44, {39, 4}},
    };
    site::Site site;
    const DEVPINS* pins = site.Algorithm().GetDevPins();
    for (uint32_t number = 1; number <= 48; ++number) {
        const auto [name, kind] = connected.contains(number) ? connected.at(number)
                                                             : std::pair<uint32_t, uint32_t>{31, 0};
        EXPECT_THAT(pins[number - 1], FieldsAre(name, kind)) << "pin " << number;
    }
}

TEST(DeviceTables, AnOverrideLastsUntilTheModuleIsUnloaded)
{
    site::Site site({.engine = site::Engine::Cpu});
    site.firmware.settings = {{"Bad block handling type", 1}, {"SFSPCFY: device_id", 0x101DC}};
    EXPECT_EQ(ErrorOf([&] { site.Initialize(); }), std::nullopt);
    EXPECT_EQ(site.Algorithm().GetDevParms()->device_id, 0x01DC);

    site.Unload();
    EXPECT_EQ(site.Algorithm().GetDevParms()->device_id, 0xDC);
}

TEST(HeaderRecord, HasItsTitleAndLinesPaddedWithZeros)
{
    const std::string record(algo_signature, sizeof algo_signature);
    std::string title = "Varnholt Corporation Algorithm";
    title.resize(40);
    EXPECT_EQ(record.substr(0, 40), title);

    const std::string lines = record.c_str() + 40;
    EXPECT_THAT(lines, MatchesRegex("OS=OSE 4\\.3\\.1\n"
                                    "Compiler=[^\n]+\n"
                                    "Builddate=[A-Z][a-z]{2} +[0-9]+ [0-9]{4} [0-9:]{8}\n"
                                    "Encryption=1\n"
                                    "Signature=[0-9A-Fa-f]{44}"));
    EXPECT_THAT(record.substr(40 + lines.size()), Each('\0'));
}

} // namespace
