#pragma once

#include <cstdint>
#include <functional>

class QWidget;

// Lays a placed control out by its text's real width in this screen's
// fonts. A label, check box, button or choice list whose text is wider than
// its room takes the next smaller faces of the font table, down to the
// smallest that stays readable (6 points); a label that fits in none of
// them wraps within its height when the lines fit there. A control that
// fits in its own face keeps it.
void FitTextToControl(QWidget* pControl, uint32_t dwPackedFont);

// Gives the control its face, or the next smaller ones down to the
// smallest readable, until fits() holds; false (the smallest set) when it
// never does, which leaves the text as whole as it can be.
bool FitFace(QWidget* pControl, uint32_t dwPackedFont, const std::function<bool()>& fits);
