#pragma once
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace verandel::test {

// Hands the next modal dialog that Wanted takes to check once it shows; check must close it as
// a user would.
inline void OnNextModalOf(QObject* Context, std::function<bool(QWidget*)> Wanted, std::function<void(QWidget*)> Check)
{
    auto* timer = new QTimer(Context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, Context, [timer, Wanted, Check] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !Wanted(modal))
            return;
        timer->stop();
        timer->deleteLater();
        Check(modal);
    });
    timer->start();
}

// The same for any modal dialog.
inline void OnNextModal(QObject* Context, std::function<void(QWidget*)> Check)
{
    OnNextModalOf(
        Context, [](QWidget*) { return true; }, std::move(Check));
}

} // namespace verandel::test
