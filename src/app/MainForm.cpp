#include "app/MainForm.h"

#include "platform/GlobalHotKeys.h"
#include "platform/Globals.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSessionManager>
#include <QSystemTrayIcon>

TfrmStickerMain *frmStickerMain = nullptr;

TfrmStickerMain::TfrmStickerMain(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmStickerMain"));
    frmStickerMain = this;
    FormCreate();
}

TfrmStickerMain::~TfrmStickerMain()
{
    FormDestroy();
}

QIcon TfrmStickerMain::NoteIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal margin = size / 16.0;
        const QRectF note(margin, margin, size - 2 * margin, size - 2 * margin);
        const qreal fold = note.width() / 3.5;
        // A yellow note with its lower right corner folded over.
        QPainterPath body;
        body.moveTo(note.topLeft());
        body.lineTo(note.topRight());
        body.lineTo(note.right(), note.bottom() - fold);
        body.lineTo(note.right() - fold, note.bottom());
        body.lineTo(note.bottomLeft());
        body.closeSubpath();
        painter.setPen(QPen(QColor(0x8a, 0x6d, 0x00), qMax(1.0, size / 24.0)));
        painter.setBrush(QColor(0xff, 0xe0, 0x4d));
        painter.drawPath(body);
        QPainterPath corner;
        corner.moveTo(note.right(), note.bottom() - fold);
        corner.lineTo(note.right() - fold, note.bottom() - fold);
        corner.lineTo(note.right() - fold, note.bottom());
        corner.closeSubpath();
        painter.setBrush(QColor(0xd9, 0xb4, 0x00));
        painter.drawPath(corner);
        // Two lines of "writing".
        painter.setPen(QPen(QColor(0x49, 0x00, 0x82), qMax(1.0, size / 16.0)));
        const qreal left = note.left() + note.width() / 5;
        for (int line = 1; line <= 2; ++line) {
            const qreal y = note.top() + note.height() * line / 3.2;
            painter.drawLine(QPointF(left, y), QPointF(note.right() - note.width() / 5, y));
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void TfrmStickerMain::FormCreate()
{
    setWindowTitle(ProductTitle());
    setWindowIcon(NoteIcon());
    Closing = false;
    EndingSession = false;

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Exit1 = PopupMenu1->addAction(QStringLiteral("Exit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    connect(Exit1, &QAction::triggered, this, &TfrmStickerMain::Exit1Click);

    RzTrayIcon1 = new QSystemTrayIcon(NoteIcon(), this);
    RzTrayIcon1->setObjectName(QStringLiteral("RzTrayIcon1"));
    RzTrayIcon1->setToolTip(ProductTitle());
    RzTrayIcon1->setContextMenu(PopupMenu1);
    RzTrayIcon1->show();

    HotKeys = new pv::GlobalHotKeys(this);
    connect(HotKeys, &pv::GlobalHotKeys::hotKey, this, &TfrmStickerMain::WMHotKey);
    RegisterGlobalHotKey(HotKeyNewNote, HotKey);
    RegisterGlobalHotKey(HotKeyManager, ManagerHotKey);

    // The desktop session ending saves like a signal does: no exit question.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { WMEndSession(); });
}

void TfrmStickerMain::FormDestroy()
{
    if (frmStickerMain == this)
        frmStickerMain = nullptr;
}

bool TfrmStickerMain::RegisterGlobalHotKey(int id, QKeyCombination shortcut)
{
    return HotKeys->RegisterGlobalHotKey(id, shortcut);
}

void TfrmStickerMain::WMHotKey(int id)
{
    switch (id) {
    case HotKeyNewNote:
        HotKeyNewNotePressed();
        break;
    case HotKeyManager:
        HotKeyManagerPressed();
        break;
    default:
        break;
    }
}

void TfrmStickerMain::HotKeyNewNotePressed()
{
    // Creates a note zooming from the tray once sticker windows exist.
}

void TfrmStickerMain::HotKeyManagerPressed()
{
    // Opens the manager window once it exists.
}

void TfrmStickerMain::ComeForward()
{
    // The form itself is never shown; the sticker windows will come forward here.
}

void TfrmStickerMain::Exit1Click()
{
    close();
}

void TfrmStickerMain::WMEndSession()
{
    EndingSession = true;
    close();
}

void TfrmStickerMain::closeEvent(QCloseEvent *event)
{
    bool closeAllowed = true;
    FormClose(closeAllowed);
    if (!closeAllowed) {
        event->ignore();
        return;
    }
    event->accept();
    emit programEnded();
}

void TfrmStickerMain::FormClose(bool &closeAllowed)
{
    // The exit question (skipped when EndingSession is set), saving the notes and
    // stopping the server join here as those parts arrive.
    Closing = true;
    closeAllowed = true;
}
