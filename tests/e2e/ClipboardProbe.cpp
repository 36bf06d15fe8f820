// Test tool: prints the text of the X clipboard of its display and ends. A
// test reads what a window says by copying it.
#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString text = QGuiApplication::clipboard()->text();
    std::fputs(text.toUtf8().constData(), stdout);
    return 0;
}
