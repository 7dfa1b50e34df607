// Another X client that drags files, as a file manager does: press in its window and move
// out of it; the drag carries the files given as arguments.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

class TDragSource : public QLabel {
public:
    explicit TDragSource(QList<QUrl> Urls) : QLabel(QStringLiteral("drag me")), FUrls(std::move(Urls)) { }

protected:
    void mousePressEvent(QMouseEvent* event) override { FPressed = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - FPressed).manhattanLength() < QApplication::startDragDistance())
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(FUrls);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        // The script reads whether the drop was taken.
        fprintf(stdout, "drop %s\n", action == Qt::CopyAction ? "accepted" : "ignored");
        fflush(stdout);
    }

private:
    QList<QUrl> FUrls;
    QPoint FPressed;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString& file : app.arguments().mid(1))
        urls << QUrl::fromLocalFile(file);
    TDragSource source(urls);
    source.setWindowTitle(QStringLiteral("drag source"));
    source.setAlignment(Qt::AlignCenter);
    source.setGeometry(10, 10, 160, 80);
    source.show();
    return app.exec();
}
