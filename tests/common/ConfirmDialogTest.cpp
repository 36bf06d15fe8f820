// The switchable yes/no question: its look, its answers, the tick box and the
// one-question-at-a-time rule.
#include "support/ConfirmAnswer.h"
#include "common/ConfirmDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using pv::test::WhenAsked;

// Fails the test (and answers "No") if a question shows up at all.
void ExpectNoQuestion()
{
    // A zero timer fires the next time events are handled. If a question opens, that happens
    // inside its own wait, and the reject lets the blocked caller return; otherwise the caller has
    // to handle events later for the check to run.
    QTimer::singleShot(0, [] {
        if (OpenConfirmation()) {
            ADD_FAILURE() << "a question was shown";
            OpenConfirmation()->reject();
        }
    });
}

void ClickButton(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

enum class Answer { Yes, No, Esc, Enter, CloseWindow };

// One way of answering, with or without the tick, and the result the caller must get.
struct AnswerCase {
    const char *name;
    Answer answer;
    bool tick;
    bool expectedResult;
};

// Answers as a user would, through mouse, keyboard or window, and not by calling accept or reject,
// so the connections of the buttons are tested too. Enter goes to the dialog itself and therefore
// depends on which button is the default.
void Give(TfrmConfirm &dialog, Answer answer)
{
    switch (answer) {
    case Answer::Yes:
        ClickButton(dialog.OKBtn);
        break;
    case Answer::No:
        ClickButton(dialog.CancelBtn);
        break;
    case Answer::Esc:
        QTest::keyClick(&dialog, Qt::Key_Escape);
        break;
    case Answer::Enter:
        QTest::keyClick(&dialog, Qt::Key_Return);
        break;
    case Answer::CloseWindow:
        dialog.close();
        break;
    }
}

TEST(AskConfirmation, AnswersAndTheTickBox)
{
    // The tick is reported for each kind of answer, also for No, Esc and a closed window. Whether
    // it then counts is left to the caller.
    const std::vector<AnswerCase> cases = {
        {"Yes", Answer::Yes, false, true},
        {"Yes, don't ask again", Answer::Yes, true, true},
        {"No", Answer::No, false, false},
        {"No, don't ask again", Answer::No, true, false},
        {"Esc", Answer::Esc, false, false},
        {"Esc, don't ask again", Answer::Esc, true, false},
        {"Enter (Yes is the default)", Answer::Enter, false, true},
        {"window closed, don't ask again", Answer::CloseWindow, true, false},
    };
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set up before the question is asked, because AskConfirmation does not return
        // until the dialog is answered.
        WhenAsked([&c](TfrmConfirm &dialog) {
            if (c.tick)
                ClickButton(dialog.cbAskAgain);
            EXPECT_EQ(dialog.cbAskAgain->isChecked(), c.tick);
            Give(dialog, c.answer);
        });
        // Start from the opposite value to see that the box is always read.
        bool dontAskAgain = !c.tick;
        EXPECT_EQ(AskConfirmation(QStringLiteral("Exit Pinvale?"), dontAskAgain), c.expectedResult);
        EXPECT_EQ(dontAskAgain, c.tick);
        EXPECT_EQ(OpenConfirmation(), nullptr) << "the dialog outlives its question";
    }
}

TEST(AskConfirmation, DialogLooksAsDesigned)
{
    const QString question = QStringLiteral("Close all notes! Are you sure?");
    // The look is checked from inside the callback, since the dialog exists only while its
    // question is open.
    WhenAsked([&question](TfrmConfirm &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Confirm"));
        EXPECT_EQ(dialog.size(), QSize(314, 106));
        EXPECT_TRUE(dialog.isModal());
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        // Found by their names, as every caller's test does.
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("Label1"));
        auto *yes = dialog.findChild<QPushButton *>(QStringLiteral("OKBtn"));
        auto *no = dialog.findChild<QPushButton *>(QStringLiteral("CancelBtn"));
        auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("cbAskAgain"));
        auto *image = dialog.findChild<QLabel *>(QStringLiteral("Image"));
        ASSERT_TRUE(label && yes && no && box && image);

        EXPECT_EQ(label->text(), question);
        EXPECT_EQ(label->geometry(), QRect(62, 17, 242, 45));
        EXPECT_TRUE(label->wordWrap());
        EXPECT_EQ(yes->text(), QStringLiteral("Yes"));
        EXPECT_EQ(yes->geometry(), QRect(148, 73, 75, 23));
        EXPECT_TRUE(yes->isDefault());
        EXPECT_EQ(no->text(), QStringLiteral("No"));
        EXPECT_EQ(no->geometry(), QRect(229, 73, 75, 23));
        EXPECT_FALSE(no->isDefault());
        EXPECT_EQ(box->text(), QStringLiteral("Don't ask again"));
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(box->font().pointSize(), 7);
        EXPECT_EQ(box->pos(), QPoint(6, 85));
        EXPECT_LE(box->geometry().right(), yes->geometry().left());
        EXPECT_FALSE(image->pixmap().isNull());
        // A question shows the question icon, not the information one.
        const auto iconImage = [&dialog](QStyle::StandardPixmap which) {
            return dialog.style()->standardIcon(which, nullptr, &dialog).pixmap(32, 32).toImage();
        };
        // If the style drew both icons alike, the comparison after this one could not tell them
        // apart.
        ASSERT_NE(iconImage(QStyle::SP_MessageBoxQuestion), iconImage(QStyle::SP_MessageBoxInformation));
        EXPECT_EQ(image->pixmap().toImage(), iconImage(QStyle::SP_MessageBoxQuestion));

        // Centred on the screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_EQ(dialog.pos(), QPoint(screen.left() + (screen.width() - dialog.width()) / 2,
                                       screen.top() + (screen.height() - dialog.height()) / 2));
        // Answering comes last, after the dialog has been examined, and lets the waiting call
        // below return.
        ClickButton(no);
    });
    bool dontAskAgain = false;
    EXPECT_FALSE(AskConfirmation(question, dontAskAgain));
}

TEST(AskConfirmation, QuestionIsShownAsWritten)
{
    // Contains tags and an ampersand, which a label with automatic text format could treat as
    // markup instead of showing them.
    const QString question = QStringLiteral("Alarm is active! <b>12:00</b> & more Close anyway?");
    WhenAsked([&question](TfrmConfirm &dialog) {
        EXPECT_EQ(dialog.Label1->text(), question);
        EXPECT_EQ(dialog.Label1->textFormat(), Qt::PlainText);
        ClickButton(dialog.CancelBtn);
    });
    bool dontAskAgain = false;
    AskConfirmation(question, dontAskAgain);
}

TEST(AskConfirmation, LongQuestionMovesTheButtonsDownInsteadOfBeingCut)
{
    QString question;
    // Twelve times 38 characters make 456, far more than the label of 242 by 45 pixels from the
    // normal layout can hold.
    for (int i = 0; i < 12; ++i)
        question += QStringLiteral("All attachment files will be deleted! ");
    WhenAsked([](TfrmConfirm &dialog) {
        const QRect label = dialog.Label1->geometry();
        // The label must be at least as high as its wrapped text needs at the width it really has.
        EXPECT_GE(label.height(), dialog.Label1->heightForWidth(label.width()));
        EXPECT_GT(dialog.OKBtn->geometry().top(), label.bottom());
        EXPECT_GT(dialog.cbAskAgain->geometry().top(), label.bottom());
        // 106 is the height of the dialog with a short question.
        EXPECT_GT(dialog.height(), 106);
        EXPECT_LE(dialog.OKBtn->geometry().bottom(), dialog.height());
        ClickButton(dialog.OKBtn);
    });
    // Starts as true although the box is left clear, so the false at the end must have been
    // written by the call.
    bool dontAskAgain = true;
    EXPECT_TRUE(AskConfirmation(question, dontAskAgain));
    EXPECT_FALSE(dontAskAgain);
}

TEST(AskConfirmation, SecondQuestionIsRefusedWithoutASecondDialog)
{
    // Starts as true, so only a real refusal can turn it false.
    bool innerResult = true;
    bool innerDontAskAgain = true; // must stay as it was
    TfrmConfirm *innerOpen = nullptr;
    int dialogsOpen = 0;
    WhenAsked([&](TfrmConfirm &dialog) {
        // Should a second dialog appear after all, it is answered, so the
        // fault fails the test instead of hanging it.
        QTimer::singleShot(500, &dialog, [&dialog] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *other = qobject_cast<TfrmConfirm *>(window);
                if (other && other != &dialog && other->isVisible()) {
                    ADD_FAILURE() << "a second question was shown";
                    other->reject();
                }
            }
        });
        // Asked while the outer question is still waiting. It must return false at once and leave
        // its flag alone, because nobody saw a tick box for it.
        innerResult = AskConfirmation(QStringLiteral("Close all notes! Are you sure?"), innerDontAskAgain);
        // Compared with null after the dialog has closed, but not followed then.
        innerOpen = OpenConfirmation();
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (qobject_cast<TfrmConfirm *>(window) && window->isVisible())
                ++dialogsOpen;
        }
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Exit Pinvale?"));
        // Ticked and accepted after the refusal, to show that the first question still works and
        // reports its own answer.
        ClickButton(dialog.cbAskAgain);
        ClickButton(dialog.OKBtn);
    });
    bool dontAskAgain = false;
    EXPECT_TRUE(AskConfirmation(QStringLiteral("Exit Pinvale?"), dontAskAgain));
    EXPECT_TRUE(dontAskAgain);

    EXPECT_FALSE(innerResult);
    EXPECT_TRUE(innerDontAskAgain);
    EXPECT_NE(innerOpen, nullptr) << "the open question must stay";
    EXPECT_EQ(dialogsOpen, 1);
}

TEST(AskConfirmation, TickBoxStartsClearEveryTime)
{
    WhenAsked([](TfrmConfirm &dialog) {
        ClickButton(dialog.cbAskAgain);
        ClickButton(dialog.CancelBtn);
    });
    bool dontAskAgain = false;
    EXPECT_FALSE(AskConfirmation(QStringLiteral("Exit Pinvale?"), dontAskAgain));
    EXPECT_TRUE(dontAskAgain);

    // dontAskAgain is still true from the first round. The new dialog must ignore that, start
    // clear and write false back.
    WhenAsked([](TfrmConfirm &dialog) {
        EXPECT_FALSE(dialog.cbAskAgain->isChecked());
        ClickButton(dialog.CancelBtn);
    });
    EXPECT_FALSE(AskConfirmation(QStringLiteral("Exit Pinvale?"), dontAskAgain));
    EXPECT_FALSE(dontAskAgain);
}

// The callers' rule: what reaches the configuration and when.
struct SwitchableCase {
    const char *name;
    bool askBefore;
    // Chooses the helper: answer the dialog, or fail if one appears.
    bool showsDialog;
    Answer answer;
    bool tick;
    bool expectedProceed;
    // The caller's flag after the call; it changes only when Yes comes with the tick.
    bool askAfter;
    // The values handed to the store callback, in order. Empty means that it was not called at
    // all.
    std::vector<bool> stored;
};

TEST(ConfirmSwitchable, StoresOnlyOnYes)
{
    // Yes stores the flag even when it has not changed, hence {true} in the second case. With the
    // tick, ask goes in as true, comes out as false, and false is stored once. No and Esc throw
    // the tick away, so a user who declines is asked again next time.
    const std::vector<SwitchableCase> cases = {
        {"switched off: not asked, goes ahead", false, false, Answer::Yes, false, true, false, {}},
        {"Yes keeps asking", true, true, Answer::Yes, false, true, true, {true}},
        {"Yes with don't ask again switches off", true, true, Answer::Yes, true, true, false, {false}},
        {"No stores nothing", true, true, Answer::No, false, false, true, {}},
        {"No with don't ask again stores nothing", true, true, Answer::No, true, false, true, {}},
        {"Esc with don't ask again stores nothing", true, true, Answer::Esc, true, false, true, {}},
    };
    for (const SwitchableCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.showsDialog) {
            WhenAsked([&c](TfrmConfirm &dialog) {
                if (c.tick)
                    ClickButton(dialog.cbAskAgain);
                Give(dialog, c.answer);
            });
        } else {
            ExpectNoQuestion();
        }
        // A copy, because ConfirmSwitchable changes the flag it is given and the case has to stay
        // as written.
        bool ask = c.askBefore;
        std::vector<bool> stored;
        EXPECT_EQ(pv::ConfirmSwitchable(QStringLiteral("Close all notes! Are you sure?"), ask,
                                        [&stored](bool value) { stored.push_back(value); }),
                  c.expectedProceed);
        EXPECT_EQ(ask, c.askAfter);
        EXPECT_EQ(stored, c.stored);
        // Let a stray timer of this case run out before the next one.
        QTest::qWait(1);
    }
}

TEST(ConfirmSwitchable, RefusedWhileAnotherQuestionIsOpen)
{
    // Starts as true, so the false expected at the end must come from the refused call.
    bool proceed = true;
    bool ask = true;
    int stores = 0;
    WhenAsked([&](TfrmConfirm &dialog) {
        // A refusal counts like No: the action does not go ahead, ask keeps its value and nothing
        // is stored.
        proceed = pv::ConfirmSwitchable(QStringLiteral("All attachment files will be deleted! Close anyway?"),
                                        ask, [&stores](bool) { ++stores; });
        ClickButton(dialog.CancelBtn);
    });
    bool dontAskAgain = false;
    // Its result does not matter; it is there to keep a question open while the callback asks the
    // second one.
    AskConfirmation(QStringLiteral("Exit Pinvale?"), dontAskAgain);
    EXPECT_FALSE(proceed);
    EXPECT_TRUE(ask);
    EXPECT_EQ(stores, 0);
}

} // namespace
