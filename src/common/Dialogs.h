#pragma once
// Every dialog, message box and file chooser of the program opens through
// these. The notes mostly stay on top of other windows, so a dialog that is
// an ordinary window would open underneath them: these give it the
// stay-on-top hint before it is shown, bring it to the front and give it the
// focus, whichever window it is opened from. File choosers start in the last
// folder used (else the user's documents) at a size that shows their columns.
#include <QMessageBox>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace pv {

// Gives `window` the stay-on-top hint; call before it is first shown.
void PrepareAboveNotes(QWidget *window);
// Shows `window` above the notes (modeless), in front and with the focus.
void ShowAboveNotes(QWidget *window);
// Runs `dialog` modally above the notes, in front and with the focus, and
// returns its result.
int ExecAboveNotes(QDialog &dialog);

// A Yes/No question with the question icon (the warning icon where the
// answer replaces or loses something); the title is the product title and
// the text is shown as it is, never as markup. True for Yes.
bool AskYesNo(QWidget *parent, const QString &question, bool warning = false,
              QMessageBox::StandardButton defaultButton = QMessageBox::Yes);
// A message with one OK button.
void ShowMessage(QWidget *parent, QMessageBox::Icon icon, const QString &text);

// File choosers. Qt's own dialog rather than the desktop's, which could not
// be kept above the notes. Empty (or an empty list) on Cancel.
QString ChooseOpenFile(QWidget *parent, const QString &title, const QString &filter);
QStringList ChooseOpenFiles(QWidget *parent, const QString &title, const QString &filter);
QString ChooseSaveFile(QWidget *parent, const QString &title, const QStringList &filters,
                       const QString &fileName);
QString ChooseFolder(QWidget *parent, const QString &title);

// The folder a chooser opens in: the last folder a chooser was confirmed in
// during this run while it exists, else the user's documents folder, else home.
QString FileDialogStartFolder();
// Remembers the folder of a confirmed choice (a file's folder, or the folder).
void RememberFileDialogFolder(const QString &chosenPath, bool isFolder);
// Forgets it again (tests).
void ForgetFileDialogFolder();

// The size a chooser opens at on a screen whose free area is `available`:
// wide and tall enough for the name, size, type and date columns, never
// larger than 90 percent of the free area.
QSize FileDialogSize(const QRect &available);

} // namespace pv
