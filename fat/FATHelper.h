#pragma once

#include <string_view>

#include "fat/BootSector.h"
#include "fat/ChainMover.h"
#include "fat/DirWalker.h"
#include "fat/FATFindData.h"
#include "fat/FATVolume.h"

// The FAT engine: reads and changes a FAT12, FAT16 or FAT32 volume
// directly on the raw device of its storage card, past the system's own
// FAT driver. It has no instance data: each open volume lives in the
// FATVOLUME of its owner, who calls FATInit once and FATClose at the end.
// Only one volume can be open at a time, because the raw-device layer
// binds one device. The operations come from its parts: the boot sector,
// the FAT and its cache, the cluster cache, the directory walker and the
// chain mover.
class CFATHelper : public CBootSector, public CDirWalker, public CChainMover {
 public:
  // strResource: a raw device name ("DSK1:") or a volume's folder name,
  // whose sector device the binder (SetDeviceBinder) finds and binds.
  [[nodiscard]] static bool FATInit(FATVOLUME* pVol, std::string_view strResource);
  // The result of releasing the device.
  [[nodiscard]] static bool FATClose(FATVOLUME* pVol);
  static bool InitCaches(FATVOLUME* pVol);

 private:
  static void ReadHealthBits(FATVOLUME* pVol);
};
