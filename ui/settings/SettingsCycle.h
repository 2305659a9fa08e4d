#pragma once

#include <cstdint>

class QWidget;

// The launcher's Settings command: runs the settings sheet over pParent
// with a cleared change mask, then carries out what the result asks. OK
// reopens the log, resets the FAT engine's caches, rebuilds the sound
// table and empties the font cache as the changed groups require, and
// saves every setting; Cancel reads the settings back from the registry
// (the log values stay as edited: the log reads them itself).
// Returns the change mask that was carried out, 0 after Cancel or when
// nothing changed; the caller redraws what its own bits concern.
uint32_t RunSettingsCycle(QWidget* pParent);
