#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

class QWidget;

// Recognises tap-and-hold on a widget: the stylus stays down, without
// moving further than a drag, for kHoldMs (lifting it, as the second tap
// of a double tap does, stops the wait). The widget's own handling of the
// stylus goes on; the recogniser only watches.
class CTapAndHold : public QObject {
  Q_OBJECT

 public:
  static constexpr int kHoldMs = 500;

  // Watches pWatched (and lives as long as it does).
  explicit CTapAndHold(QWidget* pWatched);

  // Whether the stylus now down was held: a tap then ends without a tap's
  // action. Cleared at the next stylus-down.
  bool WasHeld() const { return m_bHeld; }

 signals:
  // Where the stylus was put down, in the watched widget's coordinates.
  void Held(QPoint point);

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  QTimer m_timer;
  QPoint m_point;
  bool m_bHeld = false;
};
