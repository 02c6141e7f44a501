// Answers a modal dialog that the code under test is about to open, from a zero-delay timer.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace zarbex {

// Calls answer with the modal widget once it is open. If none opens within a few seconds the
// open modal widget is closed, so a failing test ends instead of hanging.
inline void AnswerNextModal(std::function<void(QWidget*)> answer) {
  auto* poll = new QTimer;
  auto* guard = new QTimer;
  guard->setSingleShot(true);
  QObject::connect(poll, &QTimer::timeout, [poll, guard, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    poll->deleteLater();
    guard->deleteLater();
    poll->stop();
    guard->stop();
    answer(modal);
  });
  QObject::connect(guard, &QTimer::timeout, [poll, guard] {
    poll->deleteLater();
    guard->deleteLater();
    poll->stop();
    ADD_FAILURE() << "no modal dialog opened";
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  poll->start(0);
  guard->start(5000);
}

}  // namespace zarbex
