#pragma once
// What the program does when one step the user took (a click, a drag, a mark, a page shown)
// cannot read or write its row: the user is told in one sentence, the step is abandoned and
// the program goes on. The stop window, which ends the program, is kept for a start that
// cannot go on (a table that cannot be made).
#include <QString>

namespace vrt {

// Why a statement or a file operation failed, as far as the user can do something about it.
enum class Fault {
    RowGone,  // another program or user deleted the row meanwhile
    DiskFull, // the database's disk has no room
    Busy,     // another program held the database past the wait
    Damaged,  // the database is damaged
    Other,    // anything else the database refused
};

// From the runtime's error code (ERRORCODE) and the database's own words.
Fault faultOf(int errorCode, const QString& errorText);

// Whether the step only read (a mail to reply to) or would have changed a row.
enum class StepKind { Change, Read };

// The sentence the user is told, in the program's base language (the message hook gives it
// in the user's); empty for a damaged database whose damage has been told already.
QString faultSentence(Fault fault, StepKind kind = StepKind::Change);

// A step after the start failed with `errorCode` and `errorText`: tells the sentence for its
// fault in one message and returns the fault; the caller abandons the step. `where` names the
// step for whoever looks into the fault (standard error) and never reaches the screen.
Fault stepFailed(const QString& where, int errorCode, const QString& errorText, StepKind kind = StepKind::Change);

} // namespace vrt
