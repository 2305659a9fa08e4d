#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every page a user meets, each in the states that matter, on the open
// device (the demo device, turned to a screen of nWidth by nHeight): the
// launcher, the controls, the settings sheet, every module's pages and
// reports, the volume chooser and the message boxes. Each is handed to
// visit, shown, with a name that ends in the screen's size. The modules
// run for real: the demo cards are defragmented, and the cleanup deletes
// what its rule sets find. Last, the device is opened again with its
// second card on read-only media.
using PageVisitor = std::function<void(QWidget& page, const QString& name)>;
void TourPages(int nWidth, int nHeight, const PageVisitor& visit);
