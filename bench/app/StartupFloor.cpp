// The floor of the start-up benchmark: the same shape as the program's
// notes written as plainly as Qt allows. N frameless, stay-on-top tool
// windows of 225 x 160, each painting one pixmap shared by all of them and
// holding one label, placed at random on a 1024 x 768 screen. Whatever the
// real program costs beyond this is its own.
//
//   bench_app_startup_floor N
#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 225;
constexpr int kHeight = 160;

class FloorWindow : public QWidget
{
public:
    FloorWindow(const QPixmap &body, const QString &text)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        , m_body(body)
    {
        resize(kWidth, kHeight);
        auto *label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setGeometry(12, 25, 203, 114);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_body);
    }

private:
    QPixmap m_body;
};

QPixmap SharedBody()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, kHeight);
    gradient.setColorAt(0, QColor(246, 226, 144));
    gradient.setColorAt(1, QColor(217, 198, 120));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    const QPixmap body = SharedBody();
    QRandomGenerator random(20241215);
    std::vector<std::unique_ptr<FloorWindow>> windows;
    windows.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        auto window = std::make_unique<FloorWindow>(body, QStringLiteral("note %1 line 0 with some words").arg(i));
        window->move(random.bounded(1024 - kWidth), random.bounded(768 - kHeight));
        window->show();
        windows.push_back(std::move(window));
    }
    return app.exec();
}
