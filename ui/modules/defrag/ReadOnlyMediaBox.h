#pragma once

#include <string>

class QWidget;

// The warning that a card lies on read-only media, named by its raw
// device, where the defragmenter moves nothing: shown by the pages that
// would defragment it, in place of their run.
void ShowReadOnlyMediaBox(const std::string& strVolume, QWidget* pParent);
