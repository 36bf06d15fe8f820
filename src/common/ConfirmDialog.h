#pragma once
// The yes/no question with a "Don't ask again" box, used for the questions
// the user can switch off (exit, close all notes, close a note with an alarm
// or with attachments). Other questions are plain message boxes.
#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

class TfrmConfirm : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmConfirm(QWidget *parent = nullptr);
    ~TfrmConfirm() override;

    QLabel *Label1 = nullptr;       // the question
    QPushButton *OKBtn = nullptr;   // "Yes": default button, accepts
    QPushButton *CancelBtn = nullptr; // "No": Esc, rejects
    QCheckBox *cbAskAgain = nullptr;  // "Don't ask again", starts unticked
    QLabel *Image = nullptr;        // the question icon

private:
    void FormCreate();
};

// The open question, or null. At most one exists at a time (see
// AskConfirmation); it is found among the windows, not kept aside.
TfrmConfirm *OpenConfirmation();

// Asks `question` modally and returns true for "Yes". `dontAskAgain` gets the
// state of the tick box whichever way the dialog closed; it is left as it was
// when the dialog was not shown. While another question is open nothing is
// shown: the open one is brought to the front and the answer is false.
// Storing the answer is the caller's business (see pv::ConfirmSwitchable).
bool AskConfirmation(const QString &question, bool &dontAskAgain);

namespace pv {

// The rule shared by every question the user can switch off. `askSetting`
// is the in-memory "ask this" setting. Switched off: nothing is asked and
// the action goes ahead (true). "Yes": `askSetting` becomes the negation of
// "Don't ask again" and `store` receives that value at once, to write it to
// the configuration. "No", Esc, closing the dialog or a refused second
// question: false, and nothing changes.
bool ConfirmSwitchable(const QString &question, bool &askSetting,
                       const std::function<void(bool askSetting)> &store);

} // namespace pv
