#pragma once
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace verandel::test {

// Hands the next modal dialog to check once it shows; check must close it as a user would.
inline void OnNextModal(QObject* context, std::function<void(QWidget*)> check)
{
    auto* timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, check] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        check(modal);
    });
    timer->start();
}

} // namespace verandel::test
