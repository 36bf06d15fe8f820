/*
 * Builds lists of StoredNote whose fields are computed from the loop index and the caller's tag
 * alone, so separate processes get equal lists for the same arguments. The tag goes only into the
 * note text, so two lists of one length and different tags differ only there. Each field follows
 * its own modulus, which mixes the combinations along the list.
 */
#pragma once
// Realistic stored notes for the note store tests and the saver helper: texts
// of several lines, received notes and some alarms.
#include "core/NoteStore.h"

#include <QDate>
#include <QTime>

namespace pv::test {

// Deterministic: the same count and tag always give the same notes.
inline QList<StoredNote> SampleNotes(int count, const QString &tag)
{
    QList<StoredNote> notes;
    notes.reserve(count);
    for (int i = 0; i < count; ++i) {
        StoredNote n;
        n.Note = QStringLiteral("%1 note %2\nBuy milk, call the office about the report\n"
                                "Meeting room 4 at 10:30 ^^ bring slides")
                     .arg(tag)
                     .arg(i);
        n.FormStatus = 1 + i % 2;
        n.PosStatus = 1 + (i % 7 == 0 ? 1 : 0);
        n.VisibleStatus = i % 5 == 0 ? 1 : 0;
        n.Left = 40 + (i * 37) % 800;
        n.Top = 10 + (i * 23) % 600;
        n.Created = QStringLiteral("14.12.2024 (17:%1)").arg(i % 60, 2, 10, QLatin1Char('0'));
        n.ColorIndex = (i * 5) % 255;
        // The ID starts with the colour: index 7 has colour 35 and ID 35141224171407.
        n.ID = QString::number(n.ColorIndex) + QStringLiteral("1412241714%1").arg(i % 60, 2, 10, QLatin1Char('0'));
        n.AlphaBlend = i % 3 != 0;
        n.StayOnTop = i % 6 != 5;
        if (i % 4 == 0) {
            n.Alarm.AlarmEnabled = true;
            n.Alarm.AlarmTime = EncodeDateTime(QDate(2025, 1, 1 + i % 28), QTime(9, i % 60, 0));
            n.Alarm.ExpiredTime = i % 8 == 0 ? 0 : EncodeDateTime(QDate(2025, 2, 1), QTime(18, 0, 0));
            n.Alarm.NoticeCount = quint16(i % 10);
            n.Alarm.PlaySound = true;
            n.Alarm.SoundFile = QStringLiteral("sounds/alarm.wav");
            n.Alarm.ScreenCenter = i % 8 == 0;
            n.Alarm.BlinkIcon = true;
            n.ExpIndex = i % 7;
        }
        // Such an index is odd and alarms sit on multiples of 4, so no sample has both a sender
        // and an alarm.
        if (i % 10 == 3) {
            n.RemoteIP = QStringLiteral("192.168.1.%1").arg(i % 250);
            n.FromUser = QStringLiteral("alice on DESK-%1").arg(i % 9);
        }
        notes.append(n);
    }
    return notes;
}

} // namespace pv::test
