// The "New computer" question: its texts, one answer for every way it ends.
#include "net/NewComputerWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using pv::NewComputerAnswer;
using pv::TfrmNewComputer;

namespace {

// Shared by the tests here. The texts are given by position, so their order must follow the
// members of NewComputerQuestion. The fourth one comes back in the label for the pairing code, the
// other four in the question label.
const pv::NewComputerQuestion Question{QStringLiteral("LAPTOP"), QStringLiteral("BOB"), QStringLiteral("127.0.0.3"),
                                       QStringLiteral("4821 9073"), QStringLiteral("ABCD EFGH")};

// Keeps a list rather than a single value, so a missing answer shows as an empty list and a second
// one as a longer list.
struct Answers
{
    QList<NewComputerAnswer> got;
    // The callback holds a pointer to this object, so an Answers must outlive the window it is
    // given to. A window that dies unanswered still calls it.
    std::function<void(NewComputerAnswer)> sink()
    {
        return [this](NewComputerAnswer a) { got << a; };
    }
};

bool WaitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Without a running event loop deleteLater needs a push.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Asked once more after the loop, so a condition that turned true in the last pass counts
    // although the time is up.
    return done();
}

} // namespace

TEST(NewComputerWindow, TextsAndButtons)
{
    Answers answers;
    // 60000 is far longer than the test runs, so an answer cannot come from the time-out.
    auto *w = new TfrmNewComputer(Question, 60000, answers.sink());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New computer"));
    EXPECT_EQ(w->btnTrust->text(), QStringLiteral("&Trust this computer"));
    EXPECT_EQ(w->btnOnce->text(), QStringLiteral("Accept &once"));
    EXPECT_EQ(w->btnRefuse->text(), QStringLiteral("&Refuse"));
    EXPECT_EQ(w->lblCode->text(), QStringLiteral("Pairing code: 4821 9073"));
    for (const char *part : {"LAPTOP", "BOB", "127.0.0.3", "ABCD EFGH"})
        EXPECT_TRUE(w->lblQuestion->text().contains(QLatin1String(part))) << part;
    EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
    delete w;
    EXPECT_EQ(answers.got, QList<NewComputerAnswer>{NewComputerAnswer::Refuse}) << "its end refuses";
}

TEST(NewComputerWindow, EveryEndGivesExactlyOneAnswer)
{
    struct Case
    {
        const char *what;
        std::function<void(TfrmNewComputer *)> act;
        NewComputerAnswer expected;
    };
    // Trust and Once come from their own buttons; the three other ways must all give Refuse,
    // though two of them press no button.
    const Case cases[] = {
        {"trust", [](TfrmNewComputer *w) { w->btnTrust->click(); }, NewComputerAnswer::Trust},
        {"once", [](TfrmNewComputer *w) { w->btnOnce->click(); }, NewComputerAnswer::Once},
        {"refuse", [](TfrmNewComputer *w) { w->btnRefuse->click(); }, NewComputerAnswer::Refuse},
        {"escape", [](TfrmNewComputer *w) { QTest::keyClick(w, Qt::Key_Escape); }, NewComputerAnswer::Refuse},
        {"close", [](TfrmNewComputer *w) { w->close(); }, NewComputerAnswer::Refuse},
    };
    for (const Case &c : cases) {
        Answers answers;
        // The test does not delete the window. The pointer turns null once the window has deleted
        // itself, which guards the second press and ends the wait below.
        QPointer<TfrmNewComputer> w = new TfrmNewComputer(Question, 60000, answers.sink());
        w->show();
        c.act(w);
        // A second press does nothing more.
        if (w)
            w->btnTrust->click();
        EXPECT_TRUE(WaitFor([&] { return w.isNull(); })) << c.what << ": the window goes";
        // Compared after the window is gone, so late answers count too. For "once" the list must
        // be {Once}: neither Trust from the second press nor Refuse from the window's end may
        // follow.
        EXPECT_EQ(answers.got, QList<NewComputerAnswer>{c.expected}) << c.what;
    }
}

TEST(NewComputerWindow, TimeOutRefuses)
{
    Answers answers;
    // 200 ms is well inside the 5000 ms that WaitFor allows.
    QPointer<TfrmNewComputer> w = new TfrmNewComputer(Question, 200, answers.sink());
    w->show();
    ASSERT_TRUE(WaitFor([&] { return !answers.got.isEmpty(); }));
    EXPECT_EQ(answers.got, QList<NewComputerAnswer>{NewComputerAnswer::Refuse});
    EXPECT_TRUE(WaitFor([&] { return w.isNull(); }));
}

TEST(NewComputerWindow, DoesNotTakeTheFocusFromANoteBeingEdited)
{
    // The offscreen platform activates every window it shows; a window
    // manager honours "show without activating".
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "the offscreen platform activates every window it shows";
    QWidget note;
    auto *edit = new QLineEdit(&note);
    note.show();
    note.activateWindow();
    edit->setFocus();
    if (!QTest::qWaitForWindowActive(&note))
        GTEST_SKIP() << "this platform does not activate windows";
    Answers answers;
    auto *w = new TfrmNewComputer(Question, 60000, answers.sink());
    w->show();
    // Gives an activation caused by show() the chance to arrive before the two checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &note);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    delete w;
}
