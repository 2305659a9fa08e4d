#pragma once

#include <QString>

#include <cstdint>

// How the slack pages and their report write sizes.

// "512 bytes" for 512 bytes, any other size as a short size text ("4.00 KB").
QString ClusterSizeText(uint32_t dwSize);
// The exact count with its short form: "12288 bytes (12.00 KB)".
QString SizedAmountText(uint64_t qwBytes);
