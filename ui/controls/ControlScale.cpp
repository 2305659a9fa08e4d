/*
 * Holds one process-wide flag; while it is false, which is the initial state, Scaled returns n
 * unchanged.
 */
#include "ui/controls/ControlScale.h"

bool CControlScale::s_bHighResolution = false;

void CControlScale::SetHighResolution(bool bHighResolution) { s_bHighResolution = bHighResolution; }

bool CControlScale::IsHighResolution() { return s_bHighResolution; }

int CControlScale::Scaled(int n) { return s_bHighResolution ? 2 * n : n; }
