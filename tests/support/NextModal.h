#pragma once
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace verandel::test {

// Hands the next modal dialog that Wanted takes to check once it shows; check must close it as
// a user would.
inline void OnNextModalOf(QObject* context, std::function<bool(QWidget*)> wanted, std::function<void(QWidget*)> check)
{
    auto* timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, wanted, check] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !wanted(modal))
            return;
        timer->stop();
        timer->deleteLater();
        check(modal);
    });
    timer->start();
}

// The same for any modal dialog.
inline void OnNextModal(QObject* context, std::function<void(QWidget*)> check)
{
    OnNextModalOf(
        context, [](QWidget*) { return true; }, std::move(check));
}

} // namespace verandel::test
