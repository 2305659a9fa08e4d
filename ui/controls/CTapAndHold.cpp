/*
 * Watches the widget through an event filter: a left press arms a single-shot timer, a long move,
 * a release or a double click disarms it, and only a timer that runs out sets m_bHeld and emits
 * Held.
 */
#include "ui/controls/CTapAndHold.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

CTapAndHold::CTapAndHold(QWidget* pWatched) : QObject(pWatched) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(kHoldMs);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    m_bHeld = true;
    emit Held(m_point);
  });
  pWatched->installEventFilter(this);
}

bool CTapAndHold::eventFilter(QObject* pWatched, QEvent* pEvent) {
  switch (pEvent->type()) {
    case QEvent::MouseButtonPress: {
      auto* pMouse = static_cast<QMouseEvent*>(pEvent);
      if (pMouse->button() != Qt::LeftButton) break;
      m_bHeld = false;
      m_point = pMouse->position().toPoint();
      m_timer.start();
      break;
    }
    case QEvent::MouseMove: {
      const QPoint point = static_cast<QMouseEvent*>(pEvent)->position().toPoint();
      // Measured from the press point, not from the last move, so slow drift adds up and also ends
      // the wait.
      if ((point - m_point).manhattanLength() > QApplication::startDragDistance()) m_timer.stop();
      break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      m_timer.stop();
      break;
    default:
      break;
  }
  return QObject::eventFilter(pWatched, pEvent);
}
