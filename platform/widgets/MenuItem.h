#pragma once
#include <QAction>

namespace verandel {

// A menu item with the integer Tag that settings and handlers read.
class TMenuItem : public QAction {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
public:
    explicit TMenuItem(const QString& Text, QObject* Parent = nullptr) : QAction(Text, Parent) { }
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }

private:
    int FTag = 0;
};

} // namespace verandel
