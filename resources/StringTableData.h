#pragma once

// The string table as compiled in: lines of "id<TAB>text".
extern const char* const kStringTableText;
