#pragma once
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <QtTest>

#include "app/Unit1.h"
#include "platform/Dialogs.h"
#include "tests/NextModal.h"
#include "ui_Unit1.h"

namespace verandel::test {

// Every dialog goes through the seam; each test gets its own settings file.
inline void InitAppTests()
{
    QApplication::setApplicationName(QStringLiteral("Verandel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Verandel"));
    DialogSeam::SetEnabled(true);
}

// A path as the program's fields hold it: "\" separators on Windows.
inline QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Writes the file; its path as the program's fields hold it.
inline QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return Native(path);
}

inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Presses the make button; the dialogs it showed.
inline QList<DialogSeam::Record> Make(TMainForm& form)
{
    DialogSeam::TakeRecords();
    form.bbtn_makeClick();
    return DialogSeam::TakeRecords();
}

// Clicks the widget's centre through its window, as the window system delivers a click.
inline void ClickOn(QWidget* widget, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(-1, -1))
{
    QWidget* window = widget->window();
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, widget->mapTo(window, at));
}

// Opens a menu of the window's menu bar with the mouse and clicks the item of that caption.
inline void ChooseMenu(QMainWindow* window, const QStringList& path)
{
    QMenuBar* bar = window->menuBar();
    QAction* title = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == path.at(0))
            title = a;
    QVERIFY(title && title->menu());
    ClickOn(bar, Qt::LeftButton, bar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    QTRY_VERIFY(menu->isVisible());
    for (qsizetype i = 1; i < path.size(); ++i) {
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == path.at(i))
                item = a;
        QVERIFY(item);
        const QPoint at = menu->actionGeometry(item).center();
        QTest::mouseMove(menu->windowHandle(), at);
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        if (item->menu()) {
            menu = item->menu();
            QTRY_VERIFY(menu->isVisible());
        }
    }
}

// Types ASCII text as key presses to the window, which hands them to its focus widget.
inline void TypeKeys(QWidget* window, const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

inline void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

inline QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace verandel::test
