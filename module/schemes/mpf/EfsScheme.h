// The core of the schemes for Qualcomm modems that look for their file system (EFS) at a fixed
// device block. No table is written and no page generated.
//
//   image blocks                    device blocks
//   0 .. boot size - 1              the good blocks from 0 on; they may run into the padding
//   boot size .. image start - 1    padding, never programmed
//   image start ..                  the good blocks from the device start on
//
// Settings: "EFS: Device Start block" (1023), "EFS: Image Start block" (1023) and
// "EFS: Boot/Code Partition Size" (900).
#pragma once

#include "module/bbm/BBMgr_Qualcomm.h"
#include "module/bbm/BlockMap.h"

class EfsScheme : public BBMgr_Qualcomm {
public:
    using BBMgr_Qualcomm::BBMgr_Qualcomm;

    void Initialize() override;
    bool BadBlocksReadNotify() override;

    // NO_BLOCK for padding that has no place. Past the device: error 40, for an active socket.
    void BlockNumTranslate(uint32_t block, uint32_t phys[MAX_SOCKET_NUM]) override;

protected:
    // Fails the socket unless the padding makes up for the bad blocks up to the device start.
    virtual void CheckBadBlocks(uint32_t socket);
    // `first_phys` follows the boot area. Without an override the padding has no place.
    virtual void MapPadding(uint32_t /*socket*/, uint32_t /*first_phys*/) {}

    uint32_t ImagePaddingBlocks() const;

    uint32_t m_ImgFSStart = 1023;
    uint32_t m_DevFSStart = 1023;
    uint32_t m_PadBlocks = 0; // in the device
    uint32_t m_BootBlocks = 900;
    BlockMap m_dwBlockMap;

private:
    void ReadSettings();
    void MapBlocks(uint32_t socket);
};
