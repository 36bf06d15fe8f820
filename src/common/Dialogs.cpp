/*
 * Opens message boxes and file choosers so that they come up in front of the notes. A chooser goes
 * through three steps: its public function sets mode and filters, PrepareFileDialog adds start
 * folder, size and the stay-on-top hint, and RunFileDialog executes it and records where the
 * choice was made. Message boxes go straight to ExecAboveNotes. The state carried from one call to
 * the next is the folder string behind LastFolder(), which FileDialogStartFolder reads and
 * RememberFileDialogFolder writes.
 */
#include "common/Dialogs.h"

#include "core/Globals.h"
#include "platform/DataFolders.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The folder of the last confirmed choice in this run; empty: none yet.
QString &LastFolder()
{
    static QString folder;
    return folder;
}

// Qt's own dialog, above the notes, in the start folder, at a size that
// shows its columns.
void PrepareFileDialog(QFileDialog &dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setDirectory(pv::FileDialogStartFolder());
    dialog.setSizeGripEnabled(true);
    // The parent may be a child widget, so its top-level window decides the screen. Without a
    // parent the primary screen is used, and with no screen at all the dialog keeps its default
    // size.
    const QWidget *anchor = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    const QScreen *screen = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen)
        dialog.resize(pv::FileDialogSize(screen->availableGeometry()));
    pv::PrepareAboveNotes(&dialog);
}

// Runs a prepared chooser; its selection, remembered, or nothing on Cancel.
QStringList RunFileDialog(QFileDialog &dialog)
{
    if (pv::ExecAboveNotes(dialog) != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    // With several files the first one stands for all. In Directory mode the choice itself is the
    // folder to remember, not its parent.
    if (!chosen.isEmpty())
        pv::RememberFileDialogFolder(chosen.constFirst(), dialog.fileMode() == QFileDialog::Directory);
    return chosen;
}

} // namespace

namespace pv {

void PrepareAboveNotes(QWidget *window)
{
    // Changing a window flag hides a window that is already visible, so one that has the hint is
    // left untouched.
    if (window && !window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
}

void ShowAboveNotes(QWidget *window)
{
    if (!window)
        return;
    // Must precede show(), because setting the hint afterwards would hide the window again.
    PrepareAboveNotes(window);
    window->show();
    window->raise();
    window->activateWindow();
}

int ExecAboveNotes(QDialog &dialog)
{
    PrepareAboveNotes(&dialog);
    // exec() shows the dialog first; the front and the focus are asked for
    // once it is on screen.
    QMetaObject::invokeMethod(
        &dialog,
        [&dialog] {
            // Runs from the event loop that exec() starts. The dialog is also the context object,
            // so the call is dropped if the dialog is destroyed first.
            dialog.raise();
            dialog.activateWindow();
        },
        Qt::QueuedConnection);
    return dialog.exec();
}

bool AskYesNo(QWidget *parent, const QString &question, bool warning, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Question, ProductTitle(), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // A message box returns the button's value, not Accepted. Esc and the close button count as No
    // here.
    return ExecAboveNotes(box) == QMessageBox::Yes;
}

void ShowMessage(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, ProductTitle(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // Messages often name a file: it can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ExecAboveNotes(box);
}

QString ChooseOpenFile(QWidget *parent, const QString &title, const QString &filter)
{
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    PrepareFileDialog(dialog);
    // Cancel yields an empty list, which value(0) turns into an empty string.
    return RunFileDialog(dialog).value(0);
}

QStringList ChooseOpenFiles(QWidget *parent, const QString &title, const QString &filter)
{
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    PrepareFileDialog(dialog);
    return RunFileDialog(dialog);
}

QString ChooseSaveFile(QWidget *parent, const QString &title, const QStringList &filters, const QString &fileName)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(0));
    PrepareFileDialog(dialog);
    // Follows PrepareFileDialog so that the suggested name is selected in the start folder.
    dialog.selectFile(fileName);
    return RunFileDialog(dialog).value(0);
}

QString ChooseFolder(QWidget *parent, const QString &title)
{
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    PrepareFileDialog(dialog);
    return RunFileDialog(dialog).value(0);
}

QString FileDialogStartFolder()
{
    const QString last = LastFolder();
    // The folder may have been removed since it was remembered, so it is checked each time.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = DocumentsLocation();
    if (QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void RememberFileDialogFolder(const QString &chosenPath, bool isFolder)
{
    if (chosenPath.isEmpty())
        return;
    const QFileInfo info(chosenPath);
    // For "/home/a/x.txt" absolutePath() gives "/home/a". For a chosen folder it would give the
    // parent, hence the separate case.
    LastFolder() = isFolder ? info.absoluteFilePath() : info.absolutePath();
}

void ForgetFileDialogFolder()
{
    LastFolder().clear();
}

QSize FileDialogSize(const QRect &available)
{
    // Name, size, type and date columns side by side, and a dozen rows.
    constexpr int kWidth = 860;
    constexpr int kHeight = 540;
    // A free area of 1920 x 1080 gives the full 860 x 540, while 800 x 480 gives 720 x 432.
    return {qMin(kWidth, available.width() * 9 / 10), qMin(kHeight, available.height() * 9 / 10)};
}

} // namespace pv
