#pragma once
#include <QAccessible>
#include <QLatin1String>
#include <QObject>
#include <QWidget>

namespace verandel {

// Gives every widget of class TWidget the accessible interface TAccessible, from the first call on
// (once a process, however many widgets call it).
template <class TWidget, class TAccessible>
void InstallAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& ClassName, QObject* Object) -> QAccessibleInterface* {
            if (ClassName == QLatin1String(TWidget::staticMetaObject.className()) && Object && Object->isWidgetType())
                return new TAccessible(static_cast<QWidget*>(Object));
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace verandel
