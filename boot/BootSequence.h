#pragma once

// The start-up and shut-down sequences of the program. They start and stop
// every layer, from the log and the settings up to the raw devices, the
// volume table and the FAT engine, so they sit above all of them.

// The boot sequence; false when the storage layers could not start.
[[nodiscard]] bool BootApplication();
// The shut-down sequence; always succeeds.
bool ShutdownApplication();

// Binds the FAT engine to the raw devices and hands it the cache settings:
// part of the boot, and for callers that open volumes without booting.
void StartFATEngine();
// Hands the FAT engine the cache settings again after they changed.
void ApplyFATSettings();
