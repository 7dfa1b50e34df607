#pragma once
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/Unit1.h"
#include "platform/Dialogs.h"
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

inline QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace verandel::test
