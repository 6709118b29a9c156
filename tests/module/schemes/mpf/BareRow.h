// A row's scheme alone, built and initialized with the row's device and settings.
#pragma once

#include "tests/module/schemes/SchemeRow.h"
#include "tests/support/BareScheme.h"

struct BareRow : BareScheme {
    explicit BareRow(const SchemeRow& row) : BareScheme(row.device)
    {
        firmware.settings = row.settings;
        Build(row.id);
    }

    const std::string& LastLogLine() const { return firmware.event_log.back(); }
};
