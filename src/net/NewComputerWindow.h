#pragma once
// "New computer": the question a note from a key that is not pinned asks of
// the user. It names the sender's computer and user, the address and the
// pairing code both sides show, and says what trusting means. It is shown
// without taking the keyboard focus from a note being edited, and refuses
// by itself after PairingQuestionMs.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace pv {

enum class NewComputerAnswer { Trust, Once, Refuse };

inline const QString NewComputerCaption = QStringLiteral("New computer");
inline const QString TrustComputerText = QStringLiteral("&Trust this computer");
inline const QString AcceptOnceText = QStringLiteral("Accept &once");
inline const QString RefuseText = QStringLiteral("&Refuse");

struct NewComputerQuestion
{
    QString ComputerName;
    QString UserName;
    QString Address;
    QString PairingCode; // "4821 9073"
    QString Fingerprint; // grouped
};

class TfrmNewComputer : public QDialog
{
    Q_OBJECT
public:
    // `answer` is called exactly once: a button, Esc or the close button
    // (Refuse), the time-out (Refuse), or the window's end (Refuse).
    TfrmNewComputer(const NewComputerQuestion &question, int timeoutMs, std::function<void(NewComputerAnswer)> answer,
                    QWidget *parent = nullptr);
    ~TfrmNewComputer() override;

    // ---- Controls (objectName = member name) -----------------------------------------
    QLabel *lblQuestion = nullptr;
    QLabel *lblCode = nullptr;
    QLabel *lblMeaning = nullptr;
    QPushButton *btnTrust = nullptr;
    QPushButton *btnOnce = nullptr;
    QPushButton *btnRefuse = nullptr;

    void reject() override;

private:
    void finish(NewComputerAnswer answer);

    std::function<void(NewComputerAnswer)> m_answer;
    QTimer *m_timeout = nullptr;
};

} // namespace pv
